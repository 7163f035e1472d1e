// The real program's "halvreton report" against the sandbox server, with the sandbox's settings folder,
// its output compared byte for byte with what the real window saves from its report area after a
// report of the same list ("Guardar reporte…").

#include "app/application.h"
#include "data/odbcbackend.h"
#include "report/firmwarereport.h"
#include "report/reportfile.h"
#include "support/programonaterminal.h"
#include "support/sandbox.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace halvreton;
namespace sandbox = test::sandbox;

namespace {

QString program()
{
    return qEnvironmentVariable("HALVRETON_PROGRAM");
}

test::ProgramRun run(const QStringList& arguments, const QByteArray& input)
{
    return test::runWithPipes(program(), arguments, input, 120000);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Ten thousand IDEs typed in descending order, unpadded: every generated terminal of the sandbox,
// the hand-made ones, and thousands that have no record.
QString tenThousandIdes()
{
    QList<int> ides;
    for (int i = 0; i < 5000; ++i)
        ides.append(1000000 + (i * 7919 + 4242) % 8000000); // the demo data's generated IDEs
    for (int ide = 0; ide < 5000; ++ide)
        ides.append(ide);
    std::sort(ides.rbegin(), ides.rend());
    QStringList lines;
    for (int ide : ides)
        lines.append(QString::number(ide));
    return lines.join('\n') + '\n';
}

const QByteArray headerBytes = report::reportFileBytes(report::reportHeaderLine + '\n');

// What a terminal shows once the bytes are drawn: a carriage return goes back to the line's start, and
// what follows overwrites it.
QStringList drawnLines(const QByteArray& bytes)
{
    QStringList lines { QString() };
    qsizetype column = 0;
    for (const QChar c : QString::fromUtf8(bytes)) {
        if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            lines.append(QString());
            column = 0;
        } else {
            QString& line = lines.last();
            if (column < line.size())
                line[column] = c;
            else
                line.append(c);
            ++column;
        }
    }
    return lines;
}

} // namespace

class TestReportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QHash<QString, QByteArray> m_windowReports;

    // The real window's report of a list pasted into its IDE list, as "Guardar reporte…" writes it
    // (the header line alone when no IDE has a record, which leaves nothing to save).
    QByteArray windowReport(const QString& pasted)
    {
        if (const auto known = m_windowReports.constFind(pasted); known != m_windowReports.cend())
            return *known;
        data::OdbcBackend backend;
        test::MessageRecorder messages;
        QTemporaryDir folder;
        test::SaveDialogAnswer dialog(folder.filePath("reporte.tsv"));
        TFMain w(backend, sandbox::account());
        QGuiApplication::clipboard()->setText(pasted);
        w.MemoIDEs->paste();
        w.BtnGeneRepoClick(w.BtnGeneRepo);
        if (messages.texts() != QStringList { report::reportDoneMessage })
            return "<the window's report did not succeed: " + messages.texts().join(", ").toUtf8() + ">";
        w.findChild<QAction*>("saveReportAction")->trigger();
        const QByteArray saved = dialog.questions.isEmpty() && w.MemoRepo->document()->blockCount() == 2
            ? headerBytes
            : readFile(dialog.answer);
        m_windowReports.insert(pasted, saved);
        return saved;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString missingFolderFile() const { return path("missing-folder/report.tsv"); }
    QString withPaths(QString text) const
    {
        return text.replace("LIST", path("list.txt"))
            .replace("OUT", path("out.tsv"))
            .replace("MISSING", missingFolderFile());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(program()));
        QVERIFY(sandbox::start());
        // The program started by the test reads the sandbox's account, as the demo does.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox::configHome()));
    }

    // "LIST" stands for a file that holds the list (which standard input gets too), "OUT" for an
    // output file that holds an older report, "MISSING" for a file in a folder that does not exist.
    // `pasted` is the list as the window gets it; its report is the output expected.
    void commands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("errors"); // standard error holds them in this order; none: empty
        QTest::addColumn<bool>("serverDown");

        const QByteArray demo = "123\n401\n42\n0\n9999999\n";
        const QString none; // no window to compare with
        QTest::newRow("a list from a file") << QStringList { "report", "LIST" } << demo
                                            << QString::fromUtf8(demo) << 0 << QStringList() << false;
        QTest::newRow("a list from a pipe")
            << QStringList { "report" } << demo << QString::fromUtf8(demo) << 0 << QStringList() << false;
        QTest::newRow("- for standard input") << QStringList { "report", "-" } << QByteArray("401\n123")
                                              << "401\n123" << 0 << QStringList() << false;
        QTest::newRow("to a file") << QStringList { "report", "LIST", "--output", "OUT" } << demo
                                   << QString::fromUtf8(demo) << 0 << QStringList() << false;
        QTest::newRow("a list from Windows: byte-order mark, CR LF") << QStringList { "report", "LIST" }
                                                                     << QByteArray("\xEF\xBB\xBF"
                                                                                   "401\r\n123\r\n42\r\n")
                                                                     << "401\r\n123\r\n42\r\n"
                                                                     << 0 << QStringList() << false;
        const QString fromPowerShell = "407\r\n123\r\n";
        QByteArray utf16 = "\xFF\xFE";
        utf16.append(reinterpret_cast<const char*>(fromPowerShell.utf16()), fromPowerShell.size() * 2);
        QTest::newRow("a list from PowerShell: UTF-16")
            << QStringList { "report", "LIST" } << utf16 << fromPowerShell << 0 << QStringList() << false;
        QTest::newRow("an IDE without records")
            << QStringList { "report", "LIST" } << QByteArray("42\n") << "42\n"
            << 0 << QStringList() << false;
        QTest::newRow("--verbose: where the password came from, and the window's information")
            << QStringList { "report", "--verbose", "LIST" } << QByteArray("123") << "123" << 0
            << QStringList { "the password of Belvora-v3.0.0@Orvik comes from",
                   "halvreton: Reporte generado satisfactoriamente." }
            << false;
        const QString ides = tenThousandIdes();
        QTest::newRow("10,000 IDEs typed in descending order")
            << QStringList { "report", "LIST" } << ides.toUtf8() << ides << 0 << QStringList() << false;

        QTest::newRow("refused: bad lines")
            << QStringList { "report", "LIST" } << QByteArray("123\nabc\n7 \n") << none << 2
            << QStringList { "halvreton: IDE(s) introducido(s) erróneo(s).",
                   "halvreton: line 2 holds no IDE from 0 to 9999999 (2 bad lines in all)" }
            << false;
        QTest::newRow("refused: an empty list")
            << QStringList { "report" } << QByteArray() << none << 2
            << QStringList { "halvreton: IDE(s) introducido(s) erróneo(s).",
                   "halvreton: the list has no line" }
            << false;
        QTest::newRow("refused, with an output file: the older report stays")
            << QStringList { "report", "LIST", "--output", "OUT" } << QByteArray("12345678\n") << none << 2
            << QStringList { "halvreton: IDE(s) introducido(s) erróneo(s).",
                   "halvreton: line 1 holds no IDE from 0 to 9999999" }
            << false;
        QTest::newRow("a list that cannot be read")
            << QStringList { "report", "MISSING" } << demo << none << 2
            << QStringList { "halvreton: cannot read the IDE list MISSING: " } << false;
        QTest::newRow("a second list") << QStringList { "report", "LIST", "LIST" } << demo << none << 2
                                       << QStringList { "halvreton: one list at most" } << false;
        QTest::newRow("an unknown option") << QStringList { "report", "--lines", "LIST" } << demo << none << 2
                                           << QStringList { "halvreton: Unknown option 'lines'" } << false;
        QTest::newRow("an output file that cannot be written: said before any statement")
            << QStringList { "report", "LIST", "--output", "MISSING" } << demo << none << 1
            << QStringList { "halvreton: cannot write the report to MISSING: " } << false;
        QTest::newRow("the server down: the header line, the window's error text, then why")
            << QStringList { "report", "LIST" } << demo << none << 1
            << QStringList { "halvreton: Se produjo un error generando el reporte.",
                   "halvreton.data: report failed at IDE 0000000: QryAux: connecting to the data source "
                   "Orvik "
                   "failed" }
            << true;
        QTest::newRow("the server down, with an output file: the older report stays")
            << QStringList { "report", "LIST", "--output", "OUT" } << demo << none << 1
            << QStringList { "halvreton: nothing written to OUT",
                   "halvreton: Se produjo un error generando el reporte.",
                   "halvreton.data: report failed at IDE 0000000: QryAux: connecting to the data source "
                   "Orvik "
                   "failed" }
            << true;
    }
    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, list);
        QFETCH(QString, pasted);
        QFETCH(int, exitCode);
        QFETCH(QStringList, errors);
        QFETCH(bool, serverDown);
        const QByteArray older = "an older report\n";
        QVERIFY(writeFile(path("list.txt"), list));
        QVERIFY(writeFile(path("out.tsv"), older));
        const QByteArray expected = pasted.isEmpty() ? QByteArray() : windowReport(pasted);
        QVERIFY2(!expected.startsWith('<'), expected.constData());
        for (QString& argument : arguments)
            argument = withPaths(argument);

        sandbox::RunningOnExit restart;
        if (serverDown)
            QVERIFY(sandbox::stop());
        const qint64 logFrom = serverDown ? 0 : sandbox::generalLogSize();
        const test::ProgramRun command = run(arguments, list);

        QCOMPARE(command.exitCode, exitCode);
        const bool toFile = arguments.contains(path("out.tsv"));
        if (toFile) {
            QVERIFY(command.output.isEmpty());
            QCOMPARE(readFile(path("out.tsv")), exitCode == 0 ? expected : older);
        } else {
            // A failed report writes the rows found before the IDE that failed: here none.
            QCOMPARE(command.output, serverDown ? headerBytes : expected);
        }
        if (errors.isEmpty())
            QVERIFY2(command.errors.isEmpty(), qPrintable(command.errors));
        qsizetype at = 0;
        for (const QString& error : std::as_const(errors)) {
            at = command.errors.indexOf(withPaths(error), at);
            QVERIFY2(at >= 0, qPrintable(withPaths(error) + " in:\n" + command.errors));
        }
        // Nothing sent when nothing is to be queried or written.
        if (exitCode == 2 || command.errors.contains("cannot write"))
            QVERIFY(!sandbox::generalLog(logFrom).contains("HistInicFirm"));
        // No half-written file beside the output.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList { "list.txt", "out.tsv" }));
    }

    // Stopped in the middle: the rows found before the IDE that failed, byte for byte the window's,
    // then the window's error text and the line that names that IDE; on a terminal, a progress line
    // while it ran, gone when it ended.
    void theServerStoppedInTheMiddle()
    {
        const QString ides = tenThousandIdes();
        const QByteArray window = windowReport(ides);
        QVERIFY2(!window.startsWith('<'), window.constData());
        QVERIFY(writeFile(path("list.txt"), ides.toUtf8()));
        const QString output = path("middle.tsv");
        const QRegularExpression progress("halvreton: ([1-9][0-9]*) of 10000 IDEs, ([1-9][0-9]*) rows");

        // The program is stopped once it has written rows, and the server stopped under it; should the
        // whole report end first (a machine busy elsewhere), it runs again.
        sandbox::RunningOnExit restart;
        std::unique_ptr<test::ProgramOnATerminal> terminal;
        for (int attempt = 0; attempt < 3 && !terminal; ++attempt) {
            // Standard error (and input) on the terminal, standard output into a file, as a user at a
            // shell runs it with "> file".
            terminal = std::make_unique<test::ProgramOnATerminal>(program(),
                QStringList { "report", path("list.txt") }, test::ProgramOnATerminal::Redirects { output });
            QVERIFY(terminal->started());
            terminal->readUntil(
                [&](const QByteArray& shown) { return progress.match(shown).hasMatch(); }, 60000);
            QVERIFY(kill(terminal->pid(), SIGSTOP) == 0);
            if (terminal->hasEnded() || !progress.match(terminal->shown()).hasMatch())
                terminal.reset();
        }
        QVERIFY2(terminal, "the report ended each time before it could be stopped");
        QVERIFY(sandbox::stop());
        QVERIFY(kill(terminal->pid(), SIGCONT) == 0);
        QCOMPARE(terminal->exitCode(60000), 1);

        const QStringList drawn = drawnLines(terminal->shown());
        const QString shown = drawn.join('\n');
        for (const QString& line : drawn)
            QVERIFY2(!line.contains(" IDEs, "), qPrintable(shown));
        // The IDE in flight on whichever of the four connections it went out on.
        const QRegularExpression failedAt(
            "halvreton: Se produjo un error generando el reporte\\.\r?\nhalvreton\\.data: report failed at "
            "IDE ([0-9]{7}): (QryAux|QryHistLine|QryHistPara|QryHistInicFirm): ");
        const QRegularExpressionMatch failure = failedAt.match(shown);
        QVERIFY2(failure.hasMatch(), qPrintable(shown));

        // The header line, then the window's rows up to the IDE that failed.
        const QList<QByteArray> lines = window.split('\n');
        QByteArray expected = lines.first() + '\n';
        for (qsizetype i = 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            if (lines.at(i).split('\t').at(1) >= failure.captured(1).toLatin1())
                break;
            expected += lines.at(i) + '\n';
        }
        QVERIFY(expected.count('\n') > 1); // rows, not the header line alone
        QCOMPARE(readFile(output), expected);
    }
};

int main(int argc, char** argv)
{
    halvreton::app::Application application(argc, argv);
    TestReportCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportcommand.moc"
