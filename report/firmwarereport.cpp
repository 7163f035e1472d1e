#include "report/firmwarereport.h"

#include "common/conversion.h"
#include "common/text.h"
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

QString dateTimeText(const data::DateTime& stamp)
{
    const QDate& d = stamp.date;
    const QTime& t = stamp.time;
    return formatDigits(d.year(), 4) + u'/' + formatDigits(d.month(), 2) + u'/' + formatDigits(d.day(), 2)
        + u' ' + formatDigits(t.hour(), 2) + u':' + formatDigits(t.minute(), 2) + u':'
        + formatDigits(t.second(), 2);
}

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

QString reportRow(int number, const FirmwareRecord& record)
{
    const QStringList fields = {
        QString::number(number),
        paddedIde(textToInt(record.ide)),
        record.imei,
        record.sim == unknownSim ? unknownSimWidened : record.sim,
        dateTimeText(record.fechHora),
        record.obse.section(u',', 0, 0),
    };
    return fields.join(u'\t');
}

ReportResult runFirmwareReport(
    data::QueryObject& aux, const data::ConnectionSettings& settings, const QString& typedList)
{
    ReportResult result;
    try {
        const IdeList list = normaliseIdeList(typedList);
        if (list.text != typedList)
            result.ideList = list.text;
        if (!list.accepted) {
            result.outcome = ReportOutcome::Refused;
            result.message = refusedListMessage;
            return result;
        }

        int number = 0;
        for (const QString& ide : list.ides) {
            data::issueStatement(aux, reportStatement(ide));
            if (aux.recordCount() <= 0)
                continue;
            // The first row is the latest record; the others are not read.
            result.rows += reportRow(++number, readRecord(aux));
            result.rows += u'\n';
        }
        result.message = reportDoneMessage;
        return result;
    } catch (...) {
        data::resetConnection(aux, settings);
        result.outcome = ReportOutcome::Failed;
        result.message = reportFailureMessage;
        return result;
    }
}

} // namespace halvreton::report
