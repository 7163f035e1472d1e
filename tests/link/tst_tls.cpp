// The link to the server encrypted: the sandbox serves TLS with a certificate authority of its own, and
// a login through the link proxy is verified by the authority's file, the certificate's fingerprint or
// the data source, or refused where the certificate, the fingerprint or the server's word is wrong.

#include "data/datasource.h"
#include "data/odbcbackend.h"
#include "data/resulttablemodel.h"
#include "lookup/terminallookup.h"
#include "support/diagnosticrecorder.h"
#include "support/linkedsandbox.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace halvreton;
using namespace std::chrono_literals;
using test::lookUp;
using test::MessageRecorder;
namespace sandbox = halvreton::test::sandbox;

namespace {

QString tlsFile(const QString& name)
{
    return qEnvironmentVariable("HALVRETON_SANDBOX_DIR") + QStringLiteral("/tls/") + name;
}

// The SHA-1 fingerprint of a PEM certificate, as openssl writes it.
QString fingerprintOf(const QString& pemFile)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray pem = file.readAll();
    const qsizetype begin = pem.indexOf('\n', pem.indexOf("-----BEGIN CERTIFICATE-----")) + 1;
    const qsizetype end = pem.indexOf("-----END CERTIFICATE-----");
    const QByteArray der = QByteArray::fromBase64(pem.mid(begin, end - begin));
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex(':').toUpper());
}

// Every line of the program's own, for the password's absence.
QString allLines(const test::DiagnosticRecorder& lines)
{
    QStringList texts;
    for (const test::DiagnosticRecorder::Line& line : lines.lines)
        texts.append(line.text);
    return texts.join(u'\n');
}

} // namespace

class TestTls : public QObject {
    Q_OBJECT

    test::LinkedSandbox m_link;
    data::OdbcBackend m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_link.start());
        QVERIFY(QFile::exists(tlsFile("ca.pem")));
    }

    // Verified logins read the rows, and each login's line says how the link is encrypted.
    void aVerifiedLoginReadsTheRows_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("verifiedBySettings");
        QTest::newRow("the authority's file") << "" << tlsFile("ca.pem") << "" << true;
        QTest::newRow("the certificate's fingerprint") << ""
                                                       << "" << fingerprintOf(tlsFile("server.pem")) << true;
        QTest::newRow("the data source's own settings") << "OrvikTls"
                                                        << ""
                                                        << "" << false;
    }
    void aVerifiedLoginReadsTheRows()
    {
        QFETCH(QString, dataSource);
        QFETCH(QString, caFile);
        QFETCH(QString, fingerprint);
        QFETCH(bool, verifiedBySettings);
        data::ConnectionSettings settings = m_link.settings();
        if (!dataSource.isEmpty())
            settings.dataSource = dataSource;
        settings.tlsCaFile = caFile;
        settings.tlsFingerprint = fingerprint;
        test::DiagnosticRecorder lines;
        MessageRecorder messages;
        TFMain w(m_backend, settings);
        lookUp(w, 1, "123");
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(w.DataSourHistInicFirm->index(0, 0).data().toString(), "0000123");
        QCOMPARE(lines.warnings(), QStringList());
        // Said once nobody waits for the connections: start-up's three, and the lookup's, where
        // start-up had closed its own before the lookup began.
        QTRY_VERIFY(lines.logins().size() >= 3);
        for (const QString& login : lines.logins()) {
            QVERIFY2(login.contains(QRegularExpression("\\), encrypted: TLSv1\\.[23], [A-Z0-9_-]+")),
                qPrintable(login));
            QCOMPARE(login.endsWith(", certificate verified"), verifiedBySettings);
        }
        QVERIFY(!allLines(lines).contains(settings.password));
    }

    // A login in clear text says so, without asking the server.
    void aClearLoginSaysSo()
    {
        test::DiagnosticRecorder lines;
        const auto connection = m_backend.connect(m_link.settings());
        const QStringList logins = lines.logins();
        QCOMPARE(logins.size(), 1);
        QVERIFY2(
            logins.first().endsWith(": logged in (127.0.0.1), not encrypted"), qPrintable(logins.first()));
    }

    // Each refusal ends in the lookup's box and a line that names its cause; nothing is read.
    void aLinkThatCannotBeTrustedIsRefused_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("serverHidesTls");
        QTest::addColumn<QString>("cause");
        QTest::newRow("another authority")
            << tlsFile("other-ca.pem") << "" << false << false << "certificate";
        // The system's authorities did not sign the sandbox's certificate.
        QTest::newRow("required, the system's authorities") << ""
                                                            << "" << true << false << "certificate";
        QTest::newRow("another fingerprint")
            << "" << fingerprintOf(tlsFile("other-ca.pem")) << false << false << "Fingerprint verification";
        QTest::newRow("no TLS from the server, authority")
            << tlsFile("ca.pem") << "" << false << true << "TLS";
        QTest::newRow("no TLS from the server, fingerprint")
            << "" << fingerprintOf(tlsFile("server.pem")) << false << true << "TLS";
    }
    void aLinkThatCannotBeTrustedIsRefused()
    {
        QFETCH(QString, caFile);
        QFETCH(QString, fingerprint);
        QFETCH(bool, required);
        QFETCH(bool, serverHidesTls);
        QFETCH(QString, cause);
        m_link.proxy().hideEncryption(serverHidesTls);
        const auto shown = qScopeGuard([&] { m_link.proxy().hideEncryption(false); });
        data::ConnectionSettings settings = m_link.settings();
        settings.tlsCaFile = caFile;
        settings.tlsFingerprint = fingerprint;
        settings.tlsRequired = required;
        test::DiagnosticRecorder lines;
        MessageRecorder messages;
        TFMain w(m_backend, settings);
        QVERIFY2(
            messages.texts() == QStringList { lookup::lookupFailureMessage }, qPrintable(allLines(lines)));
        const QStringList warnings = lines.warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains("failed: ") && warnings.first().contains(cause),
            qPrintable(warnings.first()));
        QVERIFY(lines.logins().isEmpty());
        QVERIFY(!allLines(lines).contains(settings.password));
    }

    // A server that hides its TLS gets the clear login where the settings do not ask for encryption:
    // the proxy alters only what it should.
    void hidingTlsLeavesAClearLogin()
    {
        m_link.proxy().hideEncryption(true);
        const auto shown = qScopeGuard([&] { m_link.proxy().hideEncryption(false); });
        const auto connection = m_backend.connect(m_link.settings());
        QCOMPARE(connection->execute("SELECT 1").rows.size(), 1);
    }

    // What the program reads of a data source, for the warning at each start.
    void theDataSourceSaysWhereItsServerIs()
    {
        QTemporaryDir dir;
        QFile ini(dir.filePath("odbc.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        QFile sandboxIni(qEnvironmentVariable("ODBCINI"));
        QVERIFY(sandboxIni.open(QIODevice::ReadOnly));
        ini.write(sandboxIni.readAll());
        ini.write("\n[Remote]\nDriver=MariaDB Unicode\nSERVER=db.example.invalid\nPORT=3306\n"
                  "[RemoteTls]\nDriver=MariaDB Unicode\nSERVER=db.example.invalid\nFORCETLS=1\n"
                  "[RemoteNotForced]\nDriver=MariaDB "
                  "Unicode\nSERVER=db.example.invalid\nFORCETLS=no\nSSLCA=/ca.pem\n");
        ini.close();
        const QByteArray previous = qgetenv("ODBCINI");
        qputenv("ODBCINI", ini.fileName().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("ODBCINI", previous); });

        QVERIFY(data::registeredDataSource(sandbox::socketDataSource).local());
        QVERIFY(data::registeredDataSource(sandbox::tcpDataSource).local());
        QVERIFY(data::registeredDataSource("OrvikTls").tlsRequired);
        QVERIFY(!data::registeredDataSource("Remote").local());
        QVERIFY(!data::registeredDataSource("Remote").tlsRequired);
        QVERIFY(!data::registeredDataSource("Remote").tlsAsked);
        QVERIFY(data::registeredDataSource("RemoteTls").tlsRequired);
        QVERIFY(!data::registeredDataSource("RemoteNotForced").tlsRequired);
        QVERIFY(data::registeredDataSource("RemoteNotForced").tlsAsked);

        data::ConnectionSettings settings = sandbox::account();
        settings.dataSource = "Remote";
        test::DiagnosticRecorder lines;
        data::warnOfClearText(settings);
        QCOMPARE(lines.warnings().size(), 1);
        QVERIFY(lines.warnings().first().contains("db.example.invalid"));
        settings.tlsRequired = true;
        data::warnOfClearText(settings);
        settings = sandbox::account();
        data::warnOfClearText(settings);
        QCOMPARE(lines.warnings().size(), 1);
    }

    // What encryption costs at start-up over the link: the handshake's round trip, once, since the
    // logins go side by side, within the link's goal of eight. The server's word on the protocol and
    // cipher comes after, while nobody waits: start-up does not wait for it.
    void startUpOverTheLinkWithEncryption()
    {
        m_link.proxy().setRoundTrip(100ms);
        const auto fast = qScopeGuard([&] { m_link.proxy().setRoundTrip(0ms); });
        const auto startUp = [&](const data::ConnectionSettings& settings) {
            MessageRecorder messages;
            m_link.proxy().resetCount();
            TFMain w(m_backend, settings);
            const int waited = m_link.proxy().answeredRoundTrips();
            if (!messages.texts().isEmpty())
                return -1;
            return waited;
        };
        const auto login = [&](const data::ConnectionSettings& settings) {
            m_link.proxy().resetCount();
            const auto connection = m_backend.connect(settings);
            return m_link.proxy().answeredRoundTrips();
        };
        data::ConnectionSettings verified = m_link.settings();
        verified.tlsCaFile = tlsFile("ca.pem");
        qInfo(
            "a login: %d round trips in clear text, %d encrypted", login(m_link.settings()), login(verified));
        const int clear = startUp(m_link.settings());
        data::ConnectionSettings encrypted = m_link.settings();
        encrypted.tlsCaFile = tlsFile("ca.pem");
        const int tls = startUp(encrypted);
        qInfo("start-up: %d round trips in clear text, %d encrypted", clear, tls);
        QVERIFY(clear > 0);
        QVERIFY(tls > 0);
        QVERIFY(tls <= clear + 1);
        QVERIFY(tls <= 8);
    }
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
