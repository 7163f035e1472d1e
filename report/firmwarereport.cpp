#include "report/firmwarereport.h"

#include "common/conversion.h"
#include "common/text.h"
#include "data/dataerror.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/sqltext.h"
#include "data/threads.h"
#include "report/idelist.h"

#include <algorithm>

namespace halvreton::report {

QStringList reportStatement(const QString& ide)
{
    return {
        QStringLiteral("SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm"),
        QStringLiteral("WHERE IDE=") + data::sqlValue(ide),
        QStringLiteral("ORDER BY FechHora DESC"),
    };
}

namespace {

// Wide enough to stand under the 19-character SIM title.
const QString unknownSim = QStringLiteral("*00");
const QString unknownSimWidened = QStringLiteral("*00                ");

FirmwareRecord readRecord(const data::QueryResult& result, const QString& queryName)
{
    const auto value = [&](const QString& column) -> const QVariant& {
        return data::firstRowValue(result, column, queryName);
    };
    return {
        data::valueText(value(QStringLiteral("IDE"))),
        data::valueText(value(QStringLiteral("IMEI"))),
        data::valueText(value(QStringLiteral("SIM"))),
        data::valueDateTime(value(QStringLiteral("FechHora"))),
        data::valueText(value(QStringLiteral("Obse"))),
    };
}

} // namespace

void appendReportRow(QString& rows, int number, const FirmwareRecord& record)
{
    // The one step that can fail goes first, so that a failing record adds nothing to the rows.
    const std::int32_t ide = textToInt(record.ide);
    // Every field is written straight into the rows: a report of thousands of IDEs makes no text
    // per field.
    appendDigits(rows, number, 1);
    rows += u'\t';
    rows += paddedIde(ide);
    rows += u'\t';
    rows += record.imei;
    rows += u'\t';
    rows += record.sim == unknownSim ? unknownSimWidened : record.sim;
    rows += u'\t';
    appendDate(rows, record.fechHora.date, u'/');
    rows += u' ';
    appendTime(rows, record.fechHora.time);
    rows += u'\t';
    // Up to the first ",", or all of it.
    rows += QStringView(record.obse).left(record.obse.indexOf(u','));
    rows += u'\n';
}

ReportResult runReport(const CheckedIdeList& list, data::QuerySet& queries, const ReportReceiver& receiver)
{
    ReportResult result;
    if (!list.accepted) {
        result.outcome = ReportOutcome::Refused;
        result.message = refusedListMessage;
        return result;
    }
    const QStringList& ides = list.ides;
    // The IDE being queried, which a failure's diagnostic line names: the first while logging in.
    QString current = ides.value(0);
    try {
        ReportProgress sofar { 0, ides.size(), 0 };
        if (receiver.progress)
            receiver.progress(sofar);
        // No more connections than IDEs: each would log in for nothing.
        const int wanted
            = std::clamp(int(std::min<qsizetype>(queries.policy().reportConnections, ides.size())), 1,
                data::ConnectionPolicy::mostReportConnections);
        const QList<data::QueryObject*> all(queries.all().begin(), queries.all().end());
        const data::Lease lease = queries.lend(all.first(wanted), wanted, receiver.stop);
        if (lease.connections() == 0) {
            result.outcome = ReportOutcome::Stopped; // while it waited
            return result;
        }
        data::StatementsInTurn statements(all.first(lease.connections()), ides.size(),
            [&ides](qsizetype i) { return data::statementText(reportStatement(ides.at(i))); });
        for (qsizetype i = 0; i < ides.size(); ++i) {
            if (receiver.stop.stopRequested()) {
                statements.stopAfter(i - 1);
                result.outcome = ReportOutcome::Stopped;
                return result;
            }
            current = ides.at(i);
            data::Answer answer = statements.take(i);
            if (answer.failed)
                throw data::DataError(answer.reason);
            // The first row is the latest record; the others are not read.
            if (!answer.result.rows.isEmpty()) {
                const qsizetype from = result.rows.size();
                appendReportRow(
                    result.rows, sofar.rows + 1, readRecord(answer.result, statements.queryName(i)));
                ++sofar.rows;
                if (receiver.rows) {
                    receiver.rows(QStringView(result.rows).sliced(from));
                    // Whoever is told keeps them: a long report's rows are not held twice.
                    result.rows.truncate(from);
                }
            }
            statements.done(i);
            ++sofar.done;
            if (receiver.progress)
                receiver.progress(sofar);
        }
        result.message = reportDoneMessage;
    } catch (...) {
        // The window is closing: no message, no reset.
        if (receiver.stop.stopRequested()) {
            result.outcome = ReportOutcome::Stopped;
            return result;
        }
        qCWarning(data::lcData).noquote()
            << (!current.isNull() ? QStringLiteral("report failed at IDE ") + current + QStringLiteral(": ")
                                  : QStringLiteral("report failed: "))
                + data::currentFailureReason();
        data::resetConnection(queries.aux(), queries.settings());
        result.outcome = ReportOutcome::Failed;
        result.message = reportFailureMessage;
    }
    return result;
}

ReportRowsFunction RowsHandOver::receiver()
{
    return [this](QStringView rows) {
        const std::lock_guard lock(m_mutex);
        m_rows += rows;
    };
}

QString RowsHandOver::take()
{
    QString rows;
    const std::lock_guard lock(m_mutex);
    rows.swap(m_rows);
    return rows;
}

} // namespace halvreton::report
