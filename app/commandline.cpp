#include "app/commandline.h"

#include "app/application.h"
#include "app/consoleinput.h"
#include "app/passwordstore.h"
#include "app/startup.h"
#include "data/connectionsettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace halvreton::app {

namespace {

const QString setPasswordOption = QStringLiteral("set-password");
// How long storing waits for the keyring, which may first ask the user to unlock it.
constexpr std::chrono::milliseconds storeBound { 60000 };

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Looks up a call-metering terminal's history and reports firmware initialisations, read from the "
        "ODBC data source of its settings.\nWithout options it opens its window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ setPasswordOption,
        QStringLiteral("Reads the database password from standard input (one line) and stores it in the "
                       "desktop's keyring for the data source and user name of the settings.") });
}

void say(FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), stream);
}

int setPassword()
{
    // The password of the files does not matter here: the keyring entry is named after the account.
    const data::ConnectionSettings settings = data::connectionSettingsFromFiles(settingsFilePaths()).settings;
    const QString entry = keyringEntry(settings);
    const std::optional<QString> password = readSecretLine(QStringLiteral("Password of %1: ").arg(entry));
    if (!password || password->isEmpty()) {
        say(stderr, QStringLiteral("halvreton: no password given; nothing stored"));
        return 2;
    }
    data::ConnectionSettings account = settings;
    account.password = *password;
    if (const QString problem = data::credentialsProblem(account); !problem.isEmpty()) {
        say(stderr, QStringLiteral("halvreton: ") + problem + QStringLiteral("; nothing stored"));
        return 2;
    }
    if (const QString problem = storePassword(settings, *password, storeBound); !problem.isEmpty()) {
        say(stderr,
            QStringLiteral("halvreton: the desktop's keyring did not store the password: ") + problem);
        return 1;
    }
    say(stdout,
        QStringLiteral(
            "halvreton: stored the password of %1 in the desktop's keyring (service \"Halvreton\", "
            "entry \"%2\"); the program reads it from there when no settings file sets one")
            .arg(entry, entry));
    return 0;
}

} // namespace

bool asksForACommand(int argc, char** argv)
{
    // Read by the same parser as the command, before any application object: Qt's own options (for
    // the window) are unknown to it and ignored here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describe(parser);
    parser.parse(arguments);
    for (const QString& command : { QStringLiteral("help"), QStringLiteral("help-all"),
             QStringLiteral("version"), setPasswordOption }) {
        if (parser.isSet(command))
            return true;
    }
    return false;
}

int runCommand(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setApplicationIdentity();
    QCommandLineParser parser;
    describe(parser);
    parser.process(application);
    if (parser.isSet(setPasswordOption))
        return setPassword();
    parser.showHelp(0);
}

void refuseOtherArguments()
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(*QCoreApplication::instance());
    if (!parser.positionalArguments().isEmpty()) {
        say(stderr, QStringLiteral("halvreton: unknown argument: ") + parser.positionalArguments().first());
        std::exit(1);
    }
}

} // namespace halvreton::app
