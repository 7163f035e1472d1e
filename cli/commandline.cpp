#include "cli/commandline.h"

#include "cli/reportcommand.h"
#include "cli/setpassword.h"
#include "common/identity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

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
    parser.process(application);
    if (parser.isSet(setPasswordOption))
        return setPassword(parser.positionalArguments());
    parser.showHelp(0);
}

void refuseOtherArguments()
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(*QCoreApplication::instance());
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs(qPrintable(QStringLiteral("halvreton: unknown argument: ")
                       + parser.positionalArguments().first() + u'\n'),
            stderr);
        std::exit(1);
    }
}

} // namespace halvreton::cli
