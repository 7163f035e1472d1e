// The terminal lookup against the sandbox's demo data, through ODBC.

#include "data/connectionsettings.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "lookup/terminallookup.h"

#include <QTest>

using namespace halvreton;
using lookup::FirmwareStatus;
using lookup::LookupOutcome;

class TestLookupSandbox : public QObject {
    Q_OBJECT

    data::OdbcBackend m_backend;
    data::QueryObject m_aux { m_backend, "QryAux" };
    data::QueryObject m_histLine { m_backend, "QryHistLine" };
    data::QueryObject m_histPara { m_backend, "QryHistPara" };
    data::QueryObject m_histInicFirm { m_backend, "QryHistInicFirm" };
    FirmwareStatus m_status = FirmwareStatus::Cleared;
    QStringList m_errors;

    LookupOutcome run(const QString& kind, const QString& key)
    {
        m_errors.clear();
        return lookup::runLookup({ m_aux, m_histLine, m_histPara, m_histInicFirm },
            data::ConnectionSettings {}, kind, key,
            { [](const QString&) {}, [this](FirmwareStatus s) { m_status = s; },
                [this](const QString& e) { m_errors.append(e); } });
    }

    QStringList column(const data::QueryObject& query, const QString& name)
    {
        QStringList values;
        const qsizetype index = query.result().columnIndex(name);
        for (const QVariantList& row : query.result().rows)
            values.append(data::valueText(row.at(index)));
        return values;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (auto* query : { &m_aux, &m_histLine, &m_histPara, &m_histInicFirm })
            data::resetConnection(*query, data::ConnectionSettings {});
    }

    void findsTheTerminal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("ide");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("parameterRows");
        QTest::addColumn<QString>("firmwareVersion");
        QTest::addColumn<FirmwareStatus>("status");
        QTest::newRow("line") << "Línea"
                              << "910000123"
                              << "0000123"
                              << "910000123" << 1 << "7.2.1" << FirmwareStatus::Updated;
        QTest::newRow("line with leading zeros") << "Línea"
                                                 << "00042"
                                                 << "0000042"
                                                 << "42" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("line of 19 digits") << "Línea"
                                           << "1234567890123456789"
                                           << "0000700"
                                           << "1234567890123456789" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("ide") << "IDE"
                             << "0"
                             << "0000000"
                             << "900000000" << 1 << "5.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("largest padded ide") << "IDE"
                                            << "9999999"
                                            << "9999999"
                                            << "999999999" << 1 << "A1" << FirmwareStatus::Updated;
        QTest::newRow("imei in three records takes the latest")
            << "IMEI"
            << "350000000000300"
            << "0000302"
            << "913000302" << 1 << "6.1" << FirmwareStatus::Updated;
        QTest::newRow("sim in three records takes the latest")
            << "SIM"
            << "8934000000000000300"
            << "0000302"
            << "913000302" << 1 << "6.1" << FirmwareStatus::Updated;
        QTest::newRow("two parameter records") << "IDE"
                                               << "602"
                                               << "0000602"
                                               << "916000602" << 2 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("ide without any record") << "IDE"
                                                << "310"
                                                << "0000310"
                                                << "-" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("imei compared as text") << "IMEI"
                                               << "0123"
                                               << "-"
                                               << "-" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("version dash") << "IDE"
                                      << "502"
                                      << "0000502"
                                      << "-" << 1 << "-" << FirmwareStatus::Cleared;
        QTest::newRow("version 0") << "IDE"
                                   << "503"
                                   << "0000503"
                                   << "-" << 1 << "0.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("version 6") << "IDE"
                                   << "504"
                                   << "0000504"
                                   << "-" << 1 << "6.0" << FirmwareStatus::Updated;
        QTest::newRow("version letter") << "IDE"
                                        << "506"
                                        << "0000506"
                                        << "-" << 1 << "Z" << FirmwareStatus::Updated;
        QTest::newRow("version absent") << "IDE"
                                        << "405"
                                        << "0000405"
                                        << "-" << 1 << "" << FirmwareStatus::Cleared;
        QTest::newRow("version empty") << "IDE"
                                       << "406"
                                       << "0000406"
                                       << "-" << 1 << "" << FirmwareStatus::Cleared;
    }
    void findsTheTerminal()
    {
        QFETCH(QString, kind);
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

    void aLineInTwoRecordsGivesThePlaceholder()
    {
        run("Línea", "911111111");
        QCOMPARE(m_histLine.recordCount(), 1);
        QCOMPARE(m_histLine.fieldAsText("IDE"), "-");
        QCOMPARE(m_histLine.fieldAsText("Line"), "911111111");
        QCOMPARE(m_histPara.fieldAsText("IDE"), "-");
    }

    void storedPasswordFiveIsNeverShown()
    {
        run("IDE", "123");
        QCOMPARE(m_histPara.fieldAsText("Pwd5"), "*****");
        QCOMPARE(m_histPara.fieldAsText("Pwd1"), "1111");
        QCOMPARE(m_histPara.fieldAsText("IMEI"), "350000000000123");
    }

    void twoLatestFirmwareRecordsAreBothShown()
    {
        run("Línea", "915000501");
        QCOMPARE(m_histInicFirm.recordCount(), 2);
        QCOMPARE(m_status, FirmwareStatus::Cleared);
    }

    void anIdeTooLargeFails()
    {
        QCOMPARE(run("IDE", "2147483648"), LookupOutcome::Failed);
        QCOMPARE(m_errors, QStringList { lookup::lookupFailureMessage });
        QVERIFY(!m_histLine.isOpen());
        QCOMPARE(run("IDE", "2147483647"), LookupOutcome::Completed);
        QCOMPARE(m_histLine.fieldAsText("IDE"), "2147483647");
    }
};

QTEST_GUILESS_MAIN(TestLookupSandbox)
#include "tst_lookupsandbox.moc"
