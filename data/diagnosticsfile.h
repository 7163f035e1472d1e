#pragma once

#include <QMessageLogContext>
#include <QString>

namespace halvreton::data {

// A window program on Windows has no standard error: Qt hands its lines to the debugger, where
// support never looks. There the program's diagnostic lines (categories halvreton.*) also go to a
// file of the user's own; every line still goes where Qt sends it as well.

// Where that file is: halvreton.log beside the user's settings file, in the user's local application
// data folder, which only that user (and the machine's administrators) can read. Empty where
// standard error reaches a journal (Linux).
QString diagnosticsFilePath();

// Appends every line of the program's own categories to the file at `path`, one line each with its
// time and level, from now on. A file that would grow beyond `maxBytes` is moved to `path` + ".1",
// which replaces the one before only once the move is done; where a move is refused (another process
// writing its line) the file grows up to twice the bound, and lines beyond go only where Qt sends
// them. Several processes may write the same file: they take turns through a lock file beside it.
void writeDiagnosticsToFile(const QString& path, qint64 maxBytes = 1024 * 1024);

// For a message handler installed after that one, which does not hand its lines on: writes a line of
// the program's own categories to the file, where one is written.
void writeToDiagnosticsFile(QtMsgType type, const QMessageLogContext& context, const QString& text);

} // namespace halvreton::data
