// No outside text reaches a statement: hostile lookup keys and IDE lists are refused or sent as
// digits only, and every statement sent has the shape of one of the program's own.

#include "data/connectionsettings.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "lookup/terminallookup.h"
#include "report/firmwarereport.h"
#include "support/recordingbackend.h"
#include "support/statementshapes.h"

#include <QTest>

using namespace halvreton;
using test::RecordingBackend;

namespace {

const halvreton::data::ConnectionSettings connection { "Orvik", "u", "p" };

const QStringList hostileTexts = {
    "1\" OR \"1\"=\"1",
    "1; DROP TABLE HistLine; --",
    "1 -- comment",
    "1/* comment */",
    "1' OR 1=1 #",
    "1)",
    "\"",
    "';",
    "?",
    ":ide",
    "12\\",
    QString("12") + QChar(0) + "34",
    QString::fromUtf8("١٢٣"),
    QString::fromUtf8("１２３"),
    "0x2A",
    "+5",
    "-5",
    "9999999999999999999",
    "99999999999999999999999999999999999999",
    "   \t\r\n",
    "",
};

void checkEveryStatement(const RecordingBackend& backend)
{
    for (const QString& statement : backend.texts()) {
        QVERIFY2(
            test::programStatementShapes().contains(test::statementShape(statement)), qPrintable(statement));
        for (const char* fragment : { " OR ", "DROP", "--", "/*", "#", "'", ";", "?", ":ide", "\\" })
            QVERIFY2(!statement.contains(QLatin1String(fragment)), qPrintable(statement));
    }
}

} // namespace

class TestSql : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shapesAreKnown() { QVERIFY(test::programStatementShapes().size() > 10); }

    void hostileLookupKeys()
    {
        for (lookup::LookupKind kind : lookup::lookupKinds) {
            for (const QString& key : hostileTexts) {
                RecordingBackend backend;
                // Every lookup statement finds something, so that every statement gets sent.
                backend.answer("FROM HistPara\r\nWHERE IMEI", test::table({ "IDE" }, { { "0000123" } }));
                backend.answer("FROM HistPara\r\nWHERE SIM", test::table({ "IDE" }, { { "0000123" } }));
                backend.answer("FROM HistLine", test::table({ "IDE", "Line" }, { { "0000123", "5" } }));
                data::QuerySet queries(backend, connection);
                lookup::runLookup(queries, kind, key);
                checkEveryStatement(backend);
                if (QTest::currentTestFailed()) {
                    qWarning() << "kind" << lookup::lookupKindText(kind) << "key" << key;
                    return;
                }
            }
        }
    }

    void hostileIdeLists()
    {
        QStringList lists = hostileTexts;
        lists.append(QString(1000, '7'));
        lists.append("42\n" + hostileTexts.join('\n'));
        lists.append("$7FFFFFFF\n-1\n0x1F;--\n7");
        for (const QString& list : std::as_const(lists)) {
            RecordingBackend backend;
            data::QuerySet queries(backend, connection);
            report::runReport(report::checkIdeList(list), queries);
            checkEveryStatement(backend);
            if (QTest::currentTestFailed())
                return;
        }
        // A hostile line refuses the whole list: nothing at all is sent.
        RecordingBackend backend;
        data::QuerySet queries(backend, connection);
        QCOMPARE(report::runReport(report::checkIdeList("42\n1; DROP TABLE HistLine"), queries).outcome,
            report::ReportOutcome::Refused);
        QVERIFY(backend.statements().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
