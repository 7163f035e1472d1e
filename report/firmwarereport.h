#pragma once

#include "data/queryresult.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace halvreton::data {
class QuerySet;
} // namespace halvreton::data

namespace halvreton::report {

// The first line of the report area: six titles, tab-separated, padded to the widths of the values
// below them (2, 7, 15, 19, 19 and 11 characters).
inline const QString reportHeaderLine
    = QStringLiteral("Nº\tIDE    \tIMEI           \tSIM                \tFecha              \tObservación");

inline const QString refusedListMessage = QStringLiteral("IDE(s) introducido(s) erróneo(s).");
inline const QString reportDoneMessage = QStringLiteral("Reporte generado satisfactoriamente.");
inline const QString reportFailureMessage = QStringLiteral("Se produjo un error generando el reporte.");

// The latest firmware initialisation of one IDE, as read from the database.
struct FirmwareRecord {
    QString ide;
    QString imei;
    QString sim;
    data::DateTime fechHora;
    QString obse;
};

// The statement for one padded IDE of the list.
QStringList reportStatement(const QString& ide);

// Writes one report row at the end of `rows`, followed by a line break: running number, padded IDE,
// IMEI, SIM ("*00" widened to 19 characters), date-time "yyyy/MM/dd hh:mm:ss" and the observation up
// to its first ",". Throws ConversionError, having written nothing, when the record's IDE is not an
// integer.
void appendReportRow(QString& rows, int number, const FirmwareRecord& record);

enum class ReportOutcome { Done, Refused, Failed };

// What a report did, for the window to show.
struct ReportResult {
    ReportOutcome outcome = ReportOutcome::Done;
    // The IDE list as it must read afterwards; none when it stays as typed.
    std::optional<QString> ideList;
    // The rows written, each followed by a line break; a failure keeps those written before it.
    QString rows;
    // The information (done) or error (refused, failed) to show.
    QString message;

    bool operator==(const ReportResult&) const = default;
};

// How far a report has come: IDEs of the accepted list answered, of all, and rows written.
struct ReportProgress {
    qsizetype done = 0;
    qsizetype total = 0;
    int rows = 0;

    bool operator==(const ReportProgress&) const = default;
};
// Told once before the first statement and after each IDE's answer, for whoever shows the progress
// of a long report.
using ReportProgressFunction = std::function<void(const ReportProgress&)>;

// Told each row as it is written, in the list's order, for whoever shows the rows as they come; the
// rows then go to it alone, and the result's rows stay empty.
using ReportRowsFunction = std::function<void(QStringView row)>;

// The first half of a report: checks, rewrites and orders the typed IDE list. The result holds the
// list to write back and, for a refused list, its message; an accepted list's IDEs go to `ides`.
ReportResult checkReportList(const QString& typedList, QStringList& ides);

// The second half: one statement per IDE and a row for each one found, in the list's order. The
// statements go out on the connections lent to the query objects (QryAux first, then the grids',
// as many as the policy's reportConnections and the server give) in turn, the next IDE's as soon as
// a connection's last answer is in, so that as many are in flight as there are connections. Any
// failure resets QryAux alone and gets the failure message, keeping the rows of the IDEs before the
// one that failed and nothing after it. `cancelled`, once set, stops the report where it is (the
// window closing): no message, no reset.
void queryReportIdes(ReportResult& result, data::QuerySet& queries, const QStringList& ides,
    const ReportProgressFunction& progress = {}, const ReportRowsFunction& rowsWritten = {},
    const std::atomic_bool* cancelled = nullptr);

// Both halves. A refused list gets its message; any failure resets QryAux and gets the failure
// message, keeping the rows written.
ReportResult runFirmwareReport(
    data::QuerySet& queries, const QString& typedList, const ReportProgressFunction& progress = {});

} // namespace halvreton::report
