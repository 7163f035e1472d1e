#include "report/firmwarereport.h"

#include "common/conversion.h"
#include "common/text.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "data/sqltext.h"
#include "report/idelist.h"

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

FirmwareRecord readRecord(const data::QueryObject& aux)
{
    return {
        aux.fieldAsText(QStringLiteral("IDE")),
        aux.fieldAsText(QStringLiteral("IMEI")),
        aux.fieldAsText(QStringLiteral("SIM")),
        aux.fieldAsDateTime(QStringLiteral("FechHora")),
        aux.fieldAsText(QStringLiteral("Obse")),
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

ReportResult runFirmwareReport(data::QueryObject& aux, const data::ConnectionSettings& settings,
    const QString& typedList, const ReportProgressFunction& progress)
{
    ReportResult result;
    // The IDE being queried, which a failure's diagnostic line names: a copy, since the list is gone
    // by the time the failure is handled.
    QString current;
    try {
        const IdeList list = normaliseIdeList(typedList);
        if (list.text != typedList)
            result.ideList = list.text;
        if (!list.accepted) {
            result.outcome = ReportOutcome::Refused;
            result.message = refusedListMessage;
            return result;
        }

        ReportProgress sofar { 0, list.ides.size(), 0 };
        if (progress)
            progress(sofar);
        for (const QString& ide : list.ides) {
            current = ide;
            data::issueStatement(aux, reportStatement(ide));
            // The first row is the latest record; the others are not read.
            if (aux.recordCount() > 0) {
                appendReportRow(result.rows, sofar.rows + 1, readRecord(aux));
                ++sofar.rows;
            }
            ++sofar.done;
            if (progress)
                progress(sofar);
        }
        result.message = reportDoneMessage;
        return result;
    } catch (...) {
        qCWarning(data::lcData).noquote()
            << (!current.isNull() ? QStringLiteral("report failed at IDE ") + current + QStringLiteral(": ")
                                  : QStringLiteral("report failed: "))
                + data::currentFailureReason();
        data::resetConnection(aux, settings);
        result.outcome = ReportOutcome::Failed;
        result.message = reportFailureMessage;
        return result;
    }
}

} // namespace halvreton::report
