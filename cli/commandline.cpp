#include "cli/commandline.h"

#include "cli/consoleinput.h"
#include "cli/reportcommand.h"
#include "cli/setpassword.h"
#include "common/identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace halvreton::cli {

namespace {

const QString setPasswordOption = QStringLiteral("set-password");

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Looks up a call-metering terminal's history and reports firmware initialisations, read from the "
        "ODBC data source of its settings.\nWithout options it opens its window; \"halvreton report [FILE]\" "
        "writes the firmware report of an IDE list without it (halvreton report --help)."));
    // Qt's own options for the window are single-dash words (-reverse, -stylesheet): read as letters
    // they would ask for the version or the help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ setPasswordOption,
        QStringLiteral("Reads the database password from standard input (one line; never give it as an "
                       "argument) and stores it in the desktop's keyring for the data source and user name "
                       "of the settings.") });
}

// The arguments read, or the parser's reason on standard error and the program ended. Qt's own
// process() would do the same, but on Windows it shows its help, version and errors in a message box
// wherever it finds no console window, also for the console program whose output goes to a pipe (a
// script): what it says is written here instead.
void parseOrExit(QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.parse(arguments)) {
        writeText(stderr, QStringLiteral("halvreton: ") + parser.errorText() + u'\n');
        std::exit(1);
    }
}

} // namespace

bool asksForACommand(int argc, char** argv)
{
    // Read by the same parser as the command, before any application object: Qt's own options (for
    // the window) are unknown to it and ignored here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (asksForAReport(arguments))
        return true;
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
    if (asksForAReport(QCoreApplication::arguments()))
        return runReport(QCoreApplication::arguments());
    QCommandLineParser parser;
    describe(parser);
    // Where nothing can be written (the window program on Windows, started by its full name), Qt's
    // message box is the one way to answer.
    if (!isConnected(stdout))
        parser.process(application);
    parseOrExit(parser, QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version"))) {
        writeText(stdout,
            QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    // Qt's, which lists Qt's own options as well.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(application);
    if (parser.isSet(setPasswordOption) && !parser.isSet(QStringLiteral("help")))
        return setPassword(parser.positionalArguments());
    writeText(stdout, parser.helpText());
    return 0;
}

void refuseOtherArguments()
{
    QCommandLineParser parser;
    describe(parser);
    // Where nothing can be written (the window program on Windows, started by its full name), Qt's
    // message box is the one way to answer.
    if (!isConnected(stderr))
        parser.process(*QCoreApplication::instance());
    parseOrExit(parser, QCoreApplication::arguments());
    if (!parser.positionalArguments().isEmpty()) {
        writeText(stderr,
            QStringLiteral("halvreton: unknown argument: ") + parser.positionalArguments().first() + u'\n');
        std::exit(1);
    }
}

} // namespace halvreton::cli
