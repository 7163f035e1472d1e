// The password never shows: not in any output of the program, not in an error text, not in a message
// box, when the login is refused at start-up, in a lookup and in a report.

#include "app/application.h"
#include "app/keyedit.h"
#include "data/connectionsettings.h"
#include "data/dataerror.h"
#include "data/odbcbackend.h"
#include "data/queryobject.h"
#include "settings/settingsfiles.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace halvreton;
using test::MessageRecorder;

namespace {

const QString secret = QStringLiteral("Secreto;De{Prueba}-91");

QStringList logged;
void recordLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    logged.append(message);
}

// Settings with the secret as the password, in the layout the program reads them from.
void writeSettings(const QString& configHome)
{
    QSettings settings(configHome + "/Halvreton/Halvreton.conf", QSettings::IniFormat);
    settings.setValue("database/password", secret);
}

} // namespace

class TestSecret : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(test::sandbox::start()); }

    void failurePathsInsideTheProgram()
    {
        QTemporaryDir dir;
        writeSettings(dir.path());
        const data::ConnectionSettings connection
            = settings::connectionSettingsFromFiles({ dir.path() + "/Halvreton/Halvreton.conf" }).settings;
        QCOMPARE(connection.password, secret);

        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordLog);
        data::OdbcBackend backend;
        MessageRecorder messages;
        {
            TFMain w(backend, connection);
            w.show();
            w.EdtItem->setText("123");
            w.BtnConsDato->click();
            w.MemoIDEs->setPlainText("123");
            w.BtnGeneRepo->click();
        }
        data::QueryObject query(backend, "QryAux");
        data::resetConnection(query, connection);
        query.addSql("SELECT \"1\" AS a");
        QString errorText;
        try {
            query.open();
        } catch (const data::DataError& error) {
            errorText = error.message();
        }
        qInstallMessageHandler(previous);

        QCOMPARE(messages.messages.size(), 3);
        QVERIFY(!errorText.isEmpty());
        QVERIFY2(!errorText.contains(secret), qPrintable(errorText));
        for (const QString& text : messages.texts() + logged)
            QVERIFY2(!text.contains(secret) && !text.contains("Secreto"), qPrintable(text));
    }

    void outputOfTheRealProgram()
    {
        QTemporaryDir dir;
        writeSettings(dir.path());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", dir.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_LOGGING_RULES", "*.debug=true");
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("HALVRETON_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        // The refused start-up lookup leaves its error box up; give it time to get there.
        QVERIFY(!program.waitForFinished(3000));
        program.kill();
        program.waitForFinished();
        const QString output
            = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        QVERIFY(!output.isEmpty()); // the debug log is on, so there is output to look through
        QVERIFY2(!output.contains(secret) && !output.contains("Secreto"), qPrintable(output));
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestSecret test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secret.moc"
