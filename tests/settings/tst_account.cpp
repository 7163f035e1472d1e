// Where start-up finds the account's password: the user's settings file, the machine's, then the
// desktop's keyring, a real Secret Service (gnome-keyring) on a private session bus that the test
// runs on (dbus-run-session).

#include "settings/account.h"
#include "support/diagnosticrecorder.h"
#include "support/testkeyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace halvreton;
using namespace std::chrono_literals;
using test::DiagnosticRecorder;

namespace {

// What a slow machine may add to a bound before the wait counts as a hang.
constexpr qint64 marginMs = 2000;

void writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// What start-up read, how long it took and what it said, the keyring asked with a bound.
struct StartUp {
    settings::AccountWithPassword account;
    qint64 ms;
    QStringList warnings;
    QStringList infos;

    bool withinBound(std::chrono::milliseconds bound) const { return ms < bound.count() + marginMs; }
};

StartUp startUp(std::chrono::milliseconds bound)
{
    DiagnosticRecorder diagnostics;
    QElapsedTimer timer;
    timer.start();
    settings::AccountWithPassword account = settings::loadAccount(bound);
    return { std::move(account), timer.elapsed(), diagnostics.warnings(), diagnostics.infos() };
}

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto groupToo = ownerOnly | QFileDevice::ReadGroup;

} // namespace

class TestAccount : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    test::TestKeyring m_keyring { m_home.path() };

    QString userFile() const { return m_home.filePath("config/Halvreton/Halvreton.conf"); }
    QString machineFile() const { return m_home.filePath("etc-xdg/Halvreton/Halvreton.conf"); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("etc-xdg").toLocal8Bit());
        QCOMPARE(settings::settingsFilePaths(), (QStringList { userFile(), machineFile() }));
        QVERIFY2(
            !test::secretServiceOnTheBus(), "the test needs a session bus of its own (dbus-run-session)");
    }
    void cleanup()
    {
        QFile::remove(userFile());
        QFile::remove(machineFile());
        m_keyring.resume();
    }

    // Runs first: nothing answers for the keyring on this bus yet.
    void withNoKeyringOnTheBusStartUpFallsThrough()
    {
        const StartUp started = startUp(3s);
        QVERIFY(started.withinBound(3s));
        QCOMPARE(started.account.settings.password, "");
        QVERIFY(!started.account.lateAnswer);
        QCOMPARE(started.warnings.size(), 1);
        QVERIFY2(
            started.warnings.first().startsWith("no password is set for the account Belvora-v3.0.0@Orvik"),
            qPrintable(started.warnings.first()));
        QVERIFY(started.warnings.first().contains("halvreton --set-password"));
    }

    void aStoredPasswordReadsBack()
    {
        QVERIFY(m_keyring.start());
        writeFile(machineFile(), "[database]\nuserName=operador\ndataSource=Central\n", groupToo);
        data::ConnectionSettings account;
        account.userName = "operador";
        account.dataSource = "Central";
        const QString password = QStringLiteral("Clave de prueba;1}%1ñ");
        QCOMPARE(
            settings::storePassword(account, password, 5s).outcome, settings::KeyringStore::Outcome::Stored);

        // Start-up finds it there when no file sets a password, under the account of the files, and
        // says where it came from without saying it.
        const StartUp started = startUp(3s);
        QCOMPARE(started.account.settings.password, password);
        QCOMPARE(started.account.settings.userName, "operador");
        QVERIFY(started.warnings.isEmpty());
        QCOMPARE(started.infos.size(), 1);
        QVERIFY2(started.infos.first().contains("operador@Central comes from the desktop's keyring"),
            qPrintable(started.infos.first()));
        QVERIFY(!started.infos.first().contains(password));

        // Another account of the same data source has none of it.
        writeFile(userFile(), "[database]\nuserName=otro\n", ownerOnly);
        QCOMPARE(settings::loadAccount(3s).settings.password, "");
    }

    // First found wins: the user's file, the machine's file, the keyring; the info line names it.
    void theSourcesInTheirOrder_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("source"); // "user", "machine" or "keyring"
        QTest::newRow("the user's file") << QByteArray("[database]\npassword=de-usuario\n")
                                         << QByteArray("[database]\npassword=de-maquina\n") << "de-usuario"
                                         << "user";
        QTest::newRow("the machine's file") << QByteArray("[database]\nstatementTimeout=5\n")
                                            << QByteArray("[database]\npassword=de-maquina\n") << "de-maquina"
                                            << "machine";
        QTest::newRow("the keyring") << QByteArray("[database]\nstatementTimeout=5\n") << QByteArray()
                                     << "del-llavero"
                                     << "keyring";
        QTest::newRow("an empty password hides nothing")
            << QByteArray("[database]\npassword=\n") << QByteArray() << "del-llavero"
            << "keyring";
    }
    void theSourcesInTheirOrder()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, machine);
        QFETCH(QString, password);
        QFETCH(QString, source);
        QVERIFY(m_keyring.start());
        QCOMPARE(settings::storePassword(data::ConnectionSettings {}, "del-llavero", 5s).outcome,
            settings::KeyringStore::Outcome::Stored);
        writeFile(userFile(), user, ownerOnly);
        if (!machine.isNull())
            writeFile(machineFile(), machine, groupToo);
        const StartUp started = startUp(3s);
        QCOMPARE(started.account.settings.password, password);
        const QString from = source == "user" ? userFile()
            : source == "machine"             ? machineFile()
                                              : QStringLiteral("the desktop's keyring");
        QCOMPARE(started.infos.size(), 1);
        QVERIFY2(started.infos.first().contains("comes from " + from), qPrintable(started.infos.first()));
        for (const QString& line : started.infos + started.warnings)
            QVERIFY(!line.contains(password));
    }

    // A keyring that does not answer (a locked one waiting for its unlock prompt) lets start-up go on
    // within the bound; its answer, when it comes, is taken up.
    void aLateKeyringAnswerIsTakenUp()
    {
        QVERIFY(m_keyring.start());
        QCOMPARE(settings::storePassword(data::ConnectionSettings {}, "tardia", 5s).outcome,
            settings::KeyringStore::Outcome::Stored);
        QVERIFY(m_keyring.pause());
        StartUp started = startUp(1s);
        QVERIFY(started.withinBound(1s));
        QCOMPARE(started.account.settings.password, "");
        QCOMPARE(started.warnings.size(), 1);
        QVERIFY2(started.warnings.first().contains(
                     "did not answer within 1000 ms; its answer is taken when it comes"),
            qPrintable(started.warnings.first()));
        QVERIFY(started.account.lateAnswer);

        DiagnosticRecorder diagnostics;
        QSignalSpy arrived(started.account.lateAnswer.get(), &settings::LateKeyringAnswer::passwordArrived);
        QVERIFY(m_keyring.resume());
        QVERIFY(arrived.wait(10000));
        QCOMPARE(arrived.first().first().toString(), "tardia");
        QCOMPARE(started.account.lateAnswer->password(), std::optional<QString>("tardia"));
        QCOMPARE(diagnostics.infos().size(), 1);
        QVERIFY2(
            diagnostics.infos().first().contains("answered late"), qPrintable(diagnostics.infos().first()));
    }

    // A store the keyring does not confirm within the bound is not called a failure: it may still
    // complete.
    void anUnconfirmedStoreIsToldApart()
    {
        QVERIFY(m_keyring.start());
        QVERIFY(m_keyring.pause());
        QElapsedTimer timer;
        timer.start();
        const settings::KeyringStore store = settings::storePassword(data::ConnectionSettings {}, "x", 1s);
        QVERIFY(timer.elapsed() < 1000 + marginMs);
        QCOMPARE(store.outcome, settings::KeyringStore::Outcome::Unconfirmed);
        QVERIFY(store.problem.contains("did not answer"));
    }

    // A blank at an end of the password is named at start-up, as the driver would drop it.
    void aBlankAtAnEndOfThePasswordIsNamed()
    {
        writeFile(userFile(), "[database]\npassword=\" clave\"\n", ownerOnly);
        const StartUp started = startUp(1s);
        QCOMPARE(started.account.settings.password, " clave");
        QCOMPARE(started.warnings.size(), 1);
        QVERIFY(started.warnings.first().contains("database/password begins or ends with a blank"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestAccount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_account.moc"
