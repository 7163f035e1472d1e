#pragma once

#include "benchsupport.h"

namespace halvreton::bench {

class PlainOdbc;
class QtSqlLoop;

// IDEs of the large data set, from 1000000 up; with `withFirmware`, only IDEs that have a firmware
// record, so that each one gives a report row.
QStringList sampleIdes(PlainOdbc& plain, int count, bool withFirmware);

// The IDE list's pass and ordering as the report button's handler runs it, on lists typed in
// descending order.
void benchIdeListPass(FigureTable& table, int lines, int rounds);

// A whole report by the report button's handler of the real window, next to the plain loop over
// the same statements. Adds the report's statement for one IDE to `sent`.
void benchReport(
    FigureTable& table, PlainOdbc& plain, QtSqlLoop& qtSql, int ides, int rounds, QStringList& sent);

} // namespace halvreton::bench
