#pragma once

#include "data/queryresult.h"
#include "data/threads.h"
#include "report/idelist.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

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

enum class ReportOutcome {
    Written, // every IDE answered, its rows written
    Refused, // the list was not accepted: nothing queried
    Failed, // a statement failed, or a login: the rows before it are kept
    Stopped, // asked to stop (the window closing): nothing to show
};

// What a report did, for the window and the command line to show.
struct ReportResult {
    ReportOutcome outcome = ReportOutcome::Written;
    // The rows written, each followed by a line break; a failure keeps those written before it.
    QString rows;
    // The information (written) or error (refused, failed) to show; none when stopped.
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
using ReportProgressFunction = std::function<void(const ReportProgress&)>;
using ReportRowsFunction = std::function<void(QStringView rows)>;

// Who follows a running report, on the thread it runs on.
struct ReportReceiver {
    // Told once before the first statement and after each IDE's answer, for whoever shows the
    // progress of a long report.
    ReportProgressFunction progress = {};
    // Told each row as it is written, in the list's order, for whoever shows the rows as they come;
    // the rows then go to it alone, and the result's rows stay empty.
    ReportRowsFunction rows = {};
    // Once requested, stops the report where it is: no message, no reset.
    data::StopToken stop = {};
};

// One report of a checked list. A refused list gets its message and nothing is queried. Otherwise
// one statement per IDE and a row for each one found, in the list's order. The statements go out on
// the connections lent to the query objects (QryAux first, then the grids', as many as the policy's
// reportConnections, the IDEs and the server give) in turn, the next IDE's as soon as a connection's
// last answer is in, so that as many are in flight as there are connections. Any failure resets QryAux
// alone and gets the failure message, keeping the rows of the IDEs before the one that failed and
// nothing after it.
ReportResult runReport(
    const CheckedIdeList& list, data::QuerySet& queries, const ReportReceiver& receiver = {});

// A running report's rows, handed from the thread that writes them to the thread that shows them,
// which takes what has come a few times a second.
class RowsHandOver {
public:
    // The receiver's rows function that hands them over.
    ReportRowsFunction receiver();
    // The rows come since the last time.
    QString take();

private:
    std::mutex m_mutex;
    QString m_rows;
};

} // namespace halvreton::report
