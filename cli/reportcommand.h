#pragma once

#include <QStringList>

namespace halvreton::cli {

// Whether the program's arguments (its name first) ask for the report: "report" as the first word.
bool asksForAReport(const QStringList& arguments);

// halvreton report [FILE] [--output FILE] [--verbose]: the firmware report of the IDE list in FILE
// (standard input when absent or "-"), checked, ordered and queried as the window does, written as the
// header line and the rows to standard output or to the output file. Returns the exit status: 0
// written; 1 the report failed, or could not be written; 2 nothing queried (the list refused or
// unreadable, or the command line wrong).
int runReport(const QStringList& arguments);

} // namespace halvreton::cli
