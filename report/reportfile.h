#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace halvreton::report {

// How the report is written to a file, so that the platform's spreadsheet opens it with its accents.
struct ReportFileFormat {
    bool byteOrderMark = false; // UTF-8's, at the start
    bool crlf = false; // CR LF at each line's end, instead of LF

    bool operator==(const ReportFileFormat&) const = default;
};

// Windows: Excel reads a text file that has no byte-order mark in the desktop's ANSI code page
// ("Nº" would read "NÂº"), and CR LF ends a line there. Linux: the desktop's character set is UTF-8,
// which LibreOffice takes, and LF ends a line for the tools that read the report in a script.
#ifdef Q_OS_WIN
inline constexpr ReportFileFormat platformReportFileFormat { true, true };
#else
inline constexpr ReportFileFormat platformReportFileFormat { false, false };
#endif

// The report as the report area holds it (the header line and the rows, each ending in "\n"), as the
// bytes of a file in UTF-8.
QByteArray reportFileBytes(QStringView text, ReportFileFormat format = platformReportFileFormat);

// Writes the report to `path` whole or not at all: into a temporary file in the same folder, which
// takes the place of any file at `path` only once complete. Returns why it could not, or an empty text.
QString writeReportFile(const QString& path, QStringView text);

} // namespace halvreton::report
