#include "cli/reportcommand.h"

#include "cli/consoleinput.h"
#include "data/datasource.h"
#include "data/diagnosticsfile.h"
#include "data/odbcbackend.h"
#include "data/queryset.h"
#include "report/firmwarereport.h"
#include "report/idelist.h"
#include "report/reportfile.h"
#include "settings/account.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace halvreton::cli {

namespace {

enum ExitStatus { Written = 0, Failed = 1, NothingQueried = 2 };

const QString reportWord = QStringLiteral("report");
const QString standardStream = QStringLiteral("-");
#ifdef Q_OS_WIN
const QString endOfInputKeys = QStringLiteral("Ctrl-Z and Enter");
#else
const QString endOfInputKeys = QStringLiteral("Ctrl-D");
#endif

// The report's bytes go out as they are: Windows' C library would write every LF as CR LF (and read
// the list's CR LF as LF).
void useBinaryStream(FILE* stream)
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stream), _O_BINARY);
#else
    Q_UNUSED(stream);
#endif
}

// Standard error while the command runs: its own lines, every diagnostic line (also where Qt would send
// them elsewhere, to the debugger in a Windows program without a console) and, on a terminal, one line
// of progress that any other line wipes first.
class StandardError {
public:
    StandardError()
        : m_terminal(isTerminal(stderr))
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&StandardError::handle);
    }
    ~StandardError()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    void say(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        writeLine(QStringLiteral("halvreton: ") + text);
    }

    // While the report runs its diagnostics wait, so that they follow its outcome, whose reason they
    // give.
    void holdDiagnostics()
    {
        QMutexLocker lock(&m_mutex);
        m_holding = true;
    }
    void releaseDiagnostics()
    {
        QMutexLocker lock(&m_mutex);
        m_holding = false;
        for (const QString& line : std::as_const(m_held))
            writeLine(line);
        m_held.clear();
    }

    void showProgress(const report::ReportProgress& progress)
    {
        // A terminal is drawn ten times a second at most: a report answers thousands of IDEs in one.
        constexpr int interval = 100;
        if (!m_terminal || (m_progressShown.isValid() && m_progressShown.elapsed() < interval))
            return;
        m_progressShown.start();
        const QString line = QStringLiteral("halvreton: %1 of %2 IDEs, %3 rows")
                                 .arg(progress.done)
                                 .arg(progress.total)
                                 .arg(progress.rows);
        QMutexLocker lock(&m_mutex);
        put(u'\r' + line.leftJustified(m_progressWidth));
        m_progressWidth = std::max(m_progressWidth, line.size());
    }
    void endProgress()
    {
        QMutexLocker lock(&m_mutex);
        wipeProgress();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        StandardError* self = s_current;
        // Where the program keeps a diagnostics file (Windows), the lines go there too: a scheduled
        // report's standard error reaches nobody.
        data::writeToDiagnosticsFile(type, context, text);
        const QString line = qFormatLogMessage(type, context, text);
        QMutexLocker lock(&self->m_mutex);
        if (self->m_holding)
            self->m_held.append(line);
        else
            self->writeLine(line);
    }

    void wipeProgress()
    {
        if (m_progressWidth == 0)
            return;
        put(u'\r' + QString(m_progressWidth, u' ') + u'\r');
        m_progressWidth = 0;
    }
    void writeLine(const QString& line)
    {
        wipeProgress();
        put(line + u'\n');
    }
    static void put(const QString& text) { writeText(stderr, text); }

    static inline StandardError* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    const bool m_terminal;
    QMutex m_mutex;
    bool m_holding = false;
    QStringList m_held;
    QElapsedTimer m_progressShown;
    qsizetype m_progressWidth = 0;
};

std::optional<QByteArray> readList(const QString& path, QString& problem)
{
    if (path == standardStream) {
        // Read by the C library to its end: Qt's file over standard input takes the end of a pipe on
        // Windows for an error.
        useBinaryStream(stdin);
        QByteArray bytes;
        char buffer[64 * 1024];
        std::size_t read = 0;
        errno = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            bytes.append(buffer, qsizetype(read));
        if (std::ferror(stdin)) {
            problem
                = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("read error");
            return std::nullopt;
        }
        return bytes;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// A list written on Windows may begin with a byte-order mark, of UTF-16 where PowerShell's ">" wrote
// it; without one it is read as UTF-8, whose digits are those of every code page.
QString decodeList(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return decoder(bytes);
}

// Returns why the bytes could not be written, or an empty text.
QString writeToStandardOutput(const QByteArray& bytes)
{
    useBinaryStream(stdout);
    errno = 0;
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return {};
    return errno ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("write error");
}

void sayWhyRefused(StandardError& errors, const report::CheckedIdeList& checked)
{
    errors.say(report::refusedListMessage);
    if (checked.badLines == 0)
        errors.say(QStringLiteral("the list has no line"));
    else
        errors.say(QStringLiteral("line %1 holds no IDE from 0 to 9999999").arg(checked.firstBadLine + 1)
            + (checked.badLines > 1 ? QStringLiteral(" (%1 bad lines in all)").arg(checked.badLines)
                                    : QString()));
}

// The report as the report area shows it (the header line, then the rows) to the output file, or to
// standard output where `outputPath` is empty, and its outcome on standard error. Returns the exit
// status.
int writeOutcome(
    StandardError& errors, const report::ReportResult& result, const QString& outputPath, bool verbose)
{
    const QString text = report::reportHeaderLine + u'\n' + result.rows;
    if (result.outcome != report::ReportOutcome::Written) {
        // A file is written whole or not at all: the rows found go to standard output alone, which a
        // script reads with the exit status beside it.
        if (outputPath.isEmpty())
            writeToStandardOutput(report::reportFileBytes(text));
        else
            errors.say(QStringLiteral("nothing written to ") + outputPath);
        errors.say(result.message);
        return result.outcome == report::ReportOutcome::Refused ? NothingQueried : Failed;
    }
    const QString problem = outputPath.isEmpty() ? writeToStandardOutput(report::reportFileBytes(text))
                                                 : report::writeReportFile(outputPath, text);
    if (!problem.isEmpty()) {
        errors.say(QStringLiteral("cannot write the report to %1: %2")
                       .arg(outputPath.isEmpty() ? QStringLiteral("standard output") : outputPath, problem));
        return Failed;
    }
    if (verbose)
        errors.say(result.message);
    return Written;
}

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Writes the firmware report of a list of IDEs, one a line, as the window's report area shows it: "
        "the header line and one tab-separated row for each IDE that has a firmware initialisation. The "
        "list is checked, rewritten and sorted as the window does, and read from FILE, or from standard "
        "input when FILE is - or absent. The report is UTF-8, with LF line ends on Linux and with a "
        "byte-order mark and CR LF on Windows, as the platform's spreadsheets open it.\n"
        "Exit status: 0 written; 1 the report failed (the rows found before the IDE that failed are "
        "written, to standard output only) or could not be written; 2 nothing queried (the list refused "
        "or unreadable, or the command line wrong)."));
    parser.addHelpOption();
    parser.addPositionalArgument(reportWord, QStringLiteral("The report command."), reportWord);
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("The IDE list; standard input when - or absent."), QStringLiteral("[FILE]"));
}

} // namespace

bool asksForAReport(const QStringList& arguments)
{
    return arguments.size() > 1 && arguments.at(1) == reportWord;
}

int runReport(const QStringList& arguments)
{
    StandardError errors;
    QCommandLineParser parser;
    describe(parser);
    const QCommandLineOption output(QStringLiteral("output"),
        QStringLiteral("Writes the report to FILE instead of standard output: whole, or not at all (a file "
                       "already there stays as it was) when the report fails."),
        QStringLiteral("FILE"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
        QStringLiteral("Also says that the report is done, and where the password came from."));
    parser.addOptions({ output, verbose });
    if (!parser.parse(arguments)) {
        errors.say(parser.errorText() + QStringLiteral(" (see halvreton report --help)"));
        return NothingQueried;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Written here: Qt's showHelp() would show it in a message box on Windows wherever it finds
        // no console window. It is the one way to answer where nothing can be written.
        if (!isConnected(stdout))
            parser.showHelp(0);
        writeText(stdout, parser.helpText());
        std::exit(0);
    }
    const QStringList words = parser.positionalArguments(); // "report", then the list's file
    if (words.size() > 2) {
        errors.say(QStringLiteral("one list at most; unknown argument: ") + words.at(2));
        return NothingQueried;
    }
    // A successful run from a scheduler says nothing: the lines of what went as usual are for --verbose.
    if (!parser.isSet(verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("halvreton.*.info=false"));

    const QString listPath = words.value(1, standardStream);
    if (listPath == standardStream && isTerminal(stdin))
        errors.say(QStringLiteral("reading the IDE list from the terminal, one IDE a line; end it with ")
            + endOfInputKeys);
    QString problem;
    const std::optional<QByteArray> bytes = readList(listPath, problem);
    if (!bytes) {
        errors.say(
            QStringLiteral("cannot read the IDE list %1: %2")
                .arg(listPath == standardStream ? QStringLiteral("from standard input") : listPath, problem));
        return NothingQueried;
    }
    const QString list = report::ideListFromPastedText(decodeList(*bytes));

    // Refused before the settings are read: nothing of the account is needed to say so.
    const report::CheckedIdeList checked = report::checkIdeList(list);
    if (!checked.accepted) {
        sayWhyRefused(errors, checked);
        return NothingQueried;
    }

    // A file that cannot be written is said before the report runs, not after.
    const QString outputPath = parser.value(output);
    const bool toStandardOutput = outputPath.isEmpty() || outputPath == standardStream;
    if (!toStandardOutput) {
        QSaveFile probe(outputPath);
        if (!probe.open(QIODevice::WriteOnly)) {
            errors.say(
                QStringLiteral("cannot write the report to %1: %2").arg(outputPath, probe.errorString()));
            return Failed;
        }
        probe.cancelWriting();
    }

    // The account and the query objects as the window's start-up makes them: the report keeps several
    // IDEs in flight on their connections, as the window's does.
    const settings::AccountWithPassword account = settings::loadAccount();
    data::warnOfClearText(account.settings);
    data::OdbcBackend backend;
    data::QuerySet queries(backend, account.settings, account.policy);
    errors.holdDiagnostics();
    const report::ReportResult result = report::runReport(checked, queries,
        { .progress = [&errors](const report::ReportProgress& progress) { errors.showProgress(progress); } });
    errors.endProgress();

    const int status
        = writeOutcome(errors, result, toStandardOutput ? QString() : outputPath, parser.isSet(verbose));
    errors.releaseDiagnostics();
    return status;
}

} // namespace halvreton::cli
