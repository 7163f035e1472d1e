#pragma once

#include "benchsupport.h"

namespace halvreton::bench {

class PlainOdbc;
class QtSqlLoop;

// Lookups of found terminals, each of the four kinds, by the lookup button's handler of the real
// window next to the same statements sent by the plain ODBC loop and by Qt SQL alone. Adds the statements the
// program sent (found and not found, all kinds) to `sent`.
void benchLookups(FigureTable& table, PlainOdbc& plain, QtSqlLoop& qtSql, int rounds, QStringList& sent);

// The server's plan for each distinct statement: no statement may scan a whole table or index.
void explainStatements(FigureTable& table, PlainOdbc& plain, const QStringList& statements);

} // namespace halvreton::bench
