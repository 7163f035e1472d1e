// The terminal lookup against the sandbox's demo data, through ODBC.

#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "lookup/lookupstatements.h"
#include "lookup/terminallookup.h"

#include "support/sandbox.h"

#include <QTest>

using namespace halvreton;
namespace sandbox = test::sandbox;
using lookup::FirmwareStatus;
using lookup::LookupKind;
using lookup::LookupOutcome;

// Drives the terminal lookup against the sandbox server and checks what each history query holds
// afterwards, together with the firmware verdict and any error message.
class TestLookupSandbox : public QObject {
    Q_OBJECT

    data::OdbcBackend m_backend;
    // Declared after the backend and before the references, since members initialize in
    // declaration order and the references bind to the set's own query objects.
    data::QuerySet m_queries { m_backend, sandbox::account() };
    data::QueryObject& m_aux = m_queries.aux();
    data::QueryObject& m_histLine = m_queries.histLine();
    data::QueryObject& m_histPara = m_queries.histPara();
    data::QueryObject& m_histInicFirm = m_queries.histInicFirm();
    // Changed only by a lookup that gives a verdict, so a test reading it sees the latest verdict
    // given, which need not come from its own run.
    FirmwareStatus m_status = FirmwareStatus::Cleared;
    QStringList m_errors;

    // Clears the errors first so they hold only this run's message, but overwrites the status only
    // when a verdict is present.
    LookupOutcome run(LookupKind kind, const QString& key)
    {
        m_errors.clear();
        const lookup::LookupResult result = lookup::runLookup(m_queries, kind, key);
        if (result.verdict)
            m_status = *result.verdict;
        if (!result.message.isEmpty())
            m_errors.append(result.message);
        return result.outcome;
    }

    // Runs the statement lines on the auxiliary query and keeps only the result's column names, so
    // statements can be compared by shape.
    QStringList columnsOf(const QStringList& statement)
    {
        data::issueStatement(m_aux, statement);
        return m_aux.result().columns;
    }

    // Reads one named column of every row as text through data::valueText; the column must exist
    // in the result.
    QStringList column(const data::QueryObject& query, const QString& name)
    {
        QStringList values;
        const qsizetype index = query.result().columnIndex(name);
        for (const QVariantList& row : query.result().rows)
            values.append(data::valueText(row.at(index)));
        return values;
    }

private Q_SLOTS:
    // Points all four query objects at the sandbox account before the first test runs.
    void initTestCase()
    {
        for (auto* query : { &m_aux, &m_histLine, &m_histPara, &m_histInicFirm })
            data::resetConnection(*query, sandbox::account());
    }

    // Columns: the lookup kind and typed key, then the expected line-history IDE and line, the
    // parameter row count, the firmware version and the verdict; a dash is the placeholder where
    // no record answers.
    void findsTheTerminal_data()
    {
        QTest::addColumn<LookupKind>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ide");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("parameterRows");
        QTest::addColumn<QString>("firmwareVersion");
        QTest::addColumn<FirmwareStatus>("status");
        QTest::newRow("line") << LookupKind::Line << "910000123"
                              << "0000123"
                              << "910000123" << 1 << "7.2.1" << FirmwareStatus::Updated;
        QTest::newRow("line with leading zeros") << LookupKind::Line << "00042"
                                                 << "0000042"
                                                 << "42" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("line of 19 digits") << LookupKind::Line << "1234567890123456789"
                                           << "0000700"
                                           << "1234567890123456789" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("ide") << LookupKind::Ide << "0"
                             << "0000000"
                             << "900000000" << 1 << "5.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("largest padded ide") << LookupKind::Ide << "9999999"
                                            << "9999999"
                                            << "999999999" << 1 << "A1" << FirmwareStatus::Updated;
        // Of three records sharing the IMEI, or the SIM below, only the latest, IDE 0000302, is
        // expected.
        QTest::newRow("imei in three records takes the latest")
            << LookupKind::Imei << "350000000000300"
            << "0000302"
            << "913000302" << 1 << "6.1" << FirmwareStatus::Updated;
        QTest::newRow("sim in three records takes the latest")
            << LookupKind::Sim << "8934000000000000300"
            << "0000302"
            << "913000302" << 1 << "6.1" << FirmwareStatus::Updated;
        QTest::newRow("two parameter records") << LookupKind::Ide << "602"
                                               << "0000602"
                                               << "916000602" << 2 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("ide without any record") << LookupKind::Ide << "310"
                                                << "0000310"
                                                << "-" << 1 << "-" << FirmwareStatus::Cleared;
        // The IMEI is compared as text, so 0123 keeps its zero and is expected to find nothing.
        QTest::newRow("imei compared as text") << LookupKind::Imei << "0123"
                                               << "-"
                                               << "-" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("version dash") << LookupKind::Ide << "502"
                                      << "0000502"
                                      << "-" << 1 << "-" << FirmwareStatus::Cleared;
        // Version to verdict as expected here: 0.9 and 5.9 give NotUpdated; 6.0, 7.2.1, A1 and Z
        // give Updated; a dash, an absent or an empty version gives Cleared.
        QTest::newRow("version 0") << LookupKind::Ide << "503"
                                   << "0000503"
                                   << "-" << 1 << "0.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("version 6") << LookupKind::Ide << "504"
                                   << "0000504"
                                   << "-" << 1 << "6.0" << FirmwareStatus::Updated;
        QTest::newRow("version letter") << LookupKind::Ide << "506"
                                        << "0000506"
                                        << "-" << 1 << "Z" << FirmwareStatus::Updated;
        QTest::newRow("version absent") << LookupKind::Ide << "405"
                                        << "0000405"
                                        << "-" << 1 << "" << FirmwareStatus::Cleared;
        QTest::newRow("version empty") << LookupKind::Ide << "406"
                                       << "0000406"
                                       << "-" << 1 << "" << FirmwareStatus::Cleared;
    }
    // The line history must hold exactly the columns IDE and Line in one row, the parameter
    // history 48 columns with the expected row count, and the firmware history 11 columns with one
    // FV value.
    void findsTheTerminal()
    {
        QFETCH(LookupKind, kind);
        QFETCH(QString, key);
        QFETCH(QString, ide);
        QFETCH(QString, line);
        QFETCH(int, parameterRows);
        QFETCH(QString, firmwareVersion);
        QFETCH(FirmwareStatus, status);

        QCOMPARE(run(kind, key), LookupOutcome::Completed);
        QVERIFY(m_errors.isEmpty());
        QCOMPARE(m_histLine.result().columns, (QStringList { "IDE", "Line" }));
        QCOMPARE(column(m_histLine, "IDE"), QStringList { ide });
        QCOMPARE(column(m_histLine, "Line"), QStringList { line });
        QCOMPARE(m_histPara.result().columns.size(), 48);
        QCOMPARE(m_histPara.recordCount(), parameterRows);
        QCOMPARE(column(m_histPara, "IDE").first(), ide);
        QCOMPARE(m_histInicFirm.result().columns.size(), 11);
        QCOMPARE(column(m_histInicFirm, "FV"), QStringList { firmwareVersion });
        QCOMPARE(m_status, status);
    }

    // Expected for a line held by two records: one line-history row with the placeholder IDE
    // beside the typed line, and the placeholder IDE in the parameter history.
    void aLineInTwoRecordsGivesThePlaceholder()
    {
        run(LookupKind::Line, "911111111");
        QCOMPARE(m_histLine.recordCount(), 1);
        QCOMPARE(m_histLine.fieldAsText("IDE"), "-");
        QCOMPARE(m_histLine.fieldAsText("Line"), "911111111");
        QCOMPARE(m_histPara.fieldAsText("IDE"), "-");
    }

    // Pwd5 is expected as five asterisks while Pwd1 reads as stored.
    void storedPasswordFiveIsNeverShown()
    {
        run(LookupKind::Ide, "123");
        QCOMPARE(m_histPara.fieldAsText("Pwd5"), "*****");
        QCOMPARE(m_histPara.fieldAsText("Pwd1"), "1111");
        QCOMPARE(m_histPara.fieldAsText("IMEI"), "350000000000123");
    }

    // Two records tied as latest are both shown, and the verdict expected is Cleared.
    void twoLatestFirmwareRecordsAreBothShown()
    {
        run(LookupKind::Line, "915000501");
        QCOMPARE(m_histInicFirm.recordCount(), 2);
        QCOMPARE(m_status, FirmwareStatus::Cleared);
    }

    // A placeholder row stands for its statement's result: the grid must show the same columns.
    void placeholderRowsNameTheStatementsColumns()
    {
        // The set's values only fill the placeholder rows; column names alone are compared, here
        // on the sandbox server through the auxiliary query.
        const lookup::IdentifierSet ids { "5", "0000123", "7", "8" };
        QCOMPARE(columnsOf(lookup::lineHistoryPlaceholder(ids)),
            columnsOf(lookup::lineHistoryByIdeStatement("0000123")));
        QCOMPARE(columnsOf(lookup::lineHistoryPlaceholder(ids)),
            columnsOf(lookup::lineHistoryByLineStatement("5")));
        QCOMPARE(columnsOf(lookup::parameterHistoryPlaceholder(ids)),
            columnsOf(lookup::parameterHistoryStatement("0000123")));
        QCOMPARE(columnsOf(lookup::firmwareHistoryPlaceholder(ids)),
            columnsOf(lookup::firmwareHistoryStatement("0000123")));
        QCOMPARE(columnsOf(lookup::parameterHistoryPlaceholder(ids)).size(), 48);
        QCOMPARE(columnsOf(lookup::firmwareHistoryPlaceholder(ids)).size(), 11);
    }

    // 2147483648 is one above the largest 32-bit signed integer: the lookup must fail with the
    // standard message and leave the line history closed, while 2147483647 completes and shows
    // unpadded, being longer than seven digits.
    void anIdeTooLargeFails()
    {
        QCOMPARE(run(LookupKind::Ide, "2147483648"), LookupOutcome::Failed);
        QCOMPARE(m_errors, QStringList { lookup::lookupFailureMessage });
        QVERIFY(!m_histLine.isOpen());
        QCOMPARE(run(LookupKind::Ide, "2147483647"), LookupOutcome::Completed);
        QCOMPARE(m_histLine.fieldAsText("IDE"), "2147483647");
    }
};

// QTEST_GUILESS_MAIN builds main on a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLookupSandbox)
#include "tst_lookupsandbox.moc"
