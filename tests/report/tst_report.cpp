// The report loop against a recording backend: one statement per IDE, the rows, the messages and the
// failure path.

#include "common/conversion.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "report/firmwarereport.h"
#include "support/recordingbackend.h"

#include <QTest>

using namespace halvreton;
using report::ReportOutcome;
using test::RecordingBackend;

namespace {

// The settings every harness connects with; the failure test checks the auxiliary query still
// holds them after its connection is dropped.
const data::ConnectionSettings connection { "Orvik", "u", "p" };

// The exact text expected per IDE, with CR LF line ends: the padded IDE is inserted as is and the
// records come latest first.
QString statement(const QString& ide)
{
    return "SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm\r\nWHERE IDE=" + ide
        + "\r\nORDER BY FechHora DESC\r\n";
}

// Puts rows under the five column names the statement selects, in the same order.
data::QueryResult records(const QList<QVariantList>& rows)
{
    return { { "IDE", "IMEI", "SIM", "FechHora", "Obse" }, rows };
}

// Milliseconds are multiplied by 1000000 before the call, so 750 is passed as 750000000.
QVariant at(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return data::storedDateTime(y, mo, d, h, mi, s, std::uint32_t(ms) * 1000000, 3);
}
// A null QVariant, standing for a field the record does not have.
const QVariant null;

// The list checked, then the report run, as the window and the command line do; the list as it must
// read afterwards where the check rewrote it.
struct Run {
    // Holds the list only when the check changed the typed text.
    std::optional<QString> rewrittenList;
    report::ReportResult result;

    bool operator==(const Run&) const = default;
};
// A refused list is passed on too, and the refusal tests expect runReport then to send no
// statement.
Run reportOn(data::QuerySet& queries, const QString& typed, const report::ReportReceiver& receiver = {})
{
    const report::CheckedIdeList list = report::checkIdeList(typed);
    return { list.text != typed ? std::optional(list.text) : std::nullopt,
        report::runReport(list, queries, receiver) };
}

struct Harness {
    RecordingBackend backend;
    // The report on QryAux alone.
    data::QuerySet queries { backend, connection, { .reportConnections = 1 } };
    data::QueryObject& aux = queries.aux();
    QString ideList;
    QStringList listWrites;
    QStringList rows;
    QStringList errors;
    QStringList informations;

    // Notes what the window would show.
    ReportOutcome run(const QString& typed)
    {
        // The field shows the typed text, replaced by the rewritten list only when the check
        // changed it; listWrites counts those replacements.
        ideList = typed;
        const auto [rewrittenList, result] = reportOn(queries, typed);
        if (rewrittenList) {
            ideList = *rewrittenList;
            listWrites.append(ideList);
        }
        // Every row must end in a line break, so splitting leaves an empty last piece that is
        // dropped; an empty report gives only that piece and no rows.
        rows = result.rows.split('\n');
        if (rows.takeLast() != "")
            qFatal("a row without its line break");
        (result.outcome == ReportOutcome::Written ? informations : errors).append(result.message);
        return result.outcome;
    }
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one stored record and its expected line: number, IDE padded to seven digits,
    // IMEI, SIM, date-time to the second and the observation up to its first comma.
    void rows_data()
    {
        QTest::addColumn<QVariantList>("record");
        QTest::addColumn<QString>("row");
        // The IDE comes from the record, 123 giving 0000123, not from the 42 queried, and the 750
        // ms are dropped.
        QTest::newRow("full") << QVariantList {
            123, "350000000000123", "8934000000000000123", at(2012, 3, 5, 14, 7, 9, 750),
            "Inicialización correcta, reintento 1, señal débil"
        } << "1\t0000123\t350000000000123\t8934000000000000123\t2012/03/05 14:07:09\tInicialización correcta";
        // Only a SIM of exactly *00 is padded with blanks to 19 characters.
        QTest::newRow("*00 SIM widened")
            << QVariantList { 42, "350000000000042", "*00", at(2018, 4, 2, 0, 0, 0), "x" }
            << "1\t0000042\t350000000000042\t*00                \t2018/04/02 00:00:00\tx";
        QTest::newRow("SIM that only begins with *00") << QVariantList { 42, "1", "*001234",
            at(2018, 4, 2, 0, 0, 0), "x" } << "1\t0000042\t1\t*001234\t2018/04/02 00:00:00\tx";
        // An observation beginning with a comma is cut to nothing, and 23:59:59.999 is cut, not
        // rounded up.
        QTest::newRow("observation beginning with a comma")
            << QVariantList { 42, "1", "2", at(2018, 4, 2, 23, 59, 59, 999), ",arranque en frío" }
            << "1\t0000042\t1\t2\t2018/04/02 23:59:59\t";
        QTest::newRow("absent text fields") << QVariantList { 42, null, null, at(2018, 4, 2, 1, 2, 3), null }
                                            << "1\t0000042\t\t\t2018/04/02 01:02:03\t";
        // An absent date-time is written as 1899/12/30 00:00:00, and year 899 is padded to four
        // digits.
        QTest::newRow("absent date-time")
            << QVariantList { 42, "1", "2", QVariant(), "x" } << "1\t0000042\t1\t2\t1899/12/30 00:00:00\tx";
        QTest::newRow("early year") << QVariantList { 0, "1", "2", at(899, 1, 2, 3, 4, 5), "x" }
                                    << "1\t0000000\t1\t2\t0899/01/02 03:04:05\tx";
    }
    void rows()
    {
        QFETCH(QVariantList, record);
        QFETCH(QString, row);
        Harness h;
        h.backend.answer("WHERE IDE=", records({ record }));
        QCOMPARE(h.run("42"), ReportOutcome::Written);
        QCOMPARE(h.rows, QStringList { row });
    }

    // 42, 5, 7, 42 is sorted to 5, 7, 42, 42 and queried once per line; 5 has no answer and writes
    // no row, yet numbering runs 1 to 3 without a gap, and for 42 only the first record, the
    // latest, is written each time.
    void oneStatementPerLineAndNoGapInTheNumbers()
    {
        Harness h;
        h.backend.answer(
            "WHERE IDE=0000007", records({ { 7, "i7", "s7", at(2020, 1, 1, 0, 0, 0), "siete" } }));
        h.backend.answer("WHERE IDE=0000042",
            records({ { 42, "i42", "s42", at(2021, 1, 1, 0, 0, 0), "nueva" },
                { 42, "old", "old", at(2019, 1, 1, 0, 0, 0), "vieja" } }));
        QCOMPARE(h.run("42\n5\n7\n42\n"), ReportOutcome::Written);
        QCOMPARE(h.backend.texts(),
            (QStringList {
                statement("0000005"), statement("0000007"), statement("0000042"), statement("0000042") }));
        QCOMPARE(h.rows,
            (QStringList { "1\t0000007\ti7\ts7\t2020/01/01 00:00:00\tsiete",
                "2\t0000042\ti42\ts42\t2021/01/01 00:00:00\tnueva",
                "3\t0000042\ti42\ts42\t2021/01/01 00:00:00\tnueva" }));
        // Rewritten once, keeping the final line break.
        QCOMPARE(h.ideList, "0000005\n0000007\n0000042\n0000042\n");
        QCOMPARE(h.listWrites.size(), 1);
        QCOMPARE(h.informations, QStringList { "Reporte generado satisfactoriamente." });
        QVERIFY(h.errors.isEmpty());
    }

    void aListTypedInOrderIsNotWrittenBack()
    {
        Harness h;
        QCOMPARE(reportOn(h.queries, "0000001\n0000002\n"),
            (Run { std::nullopt, { ReportOutcome::Written, {}, "Reporte generado satisfactoriamente." } }));
        // Already padded, sorted text leaves nothing to write back; 2 and 1 come back as 0000001
        // and 0000002, and with no answers set the rows stay empty.
        QCOMPARE(reportOn(h.queries, "2\n1"),
            (Run { "0000001\n0000002",
                { ReportOutcome::Written, {}, "Reporte generado satisfactoriamente." } }));
    }

    void noRecordAtAllStillEndsWithTheSuccessMessage()
    {
        Harness h;
        QCOMPARE(h.run("1\n2"), ReportOutcome::Written);
        QVERIFY(h.rows.isEmpty());
        QCOMPARE(h.informations, QStringList { "Reporte generado satisfactoriamente." });
    }

    // A refused list is still rewritten where its lines are valid, but no statement is sent.
    void aRefusedListQueriesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bad line") << "7\nabc\n3"
                                  << "0000007\nabc\n0000003";
        QTest::newRow("eight digits") << "12345678"
                                      << "12345678";
    }
    void aRefusedListQueriesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Harness h;
        QCOMPARE(h.run(typed), ReportOutcome::Refused);
        QCOMPARE(h.ideList, after);
        QCOMPARE(h.errors, QStringList { "IDE(s) introducido(s) erróneo(s)." });
        QVERIFY(h.backend.statements().isEmpty());
        QVERIFY(h.informations.isEmpty());
    }

    // Every IDE answers except 3, whose statement fails: rows for 1 and 2 stand, 4 is never
    // queried, and the auxiliary query ends closed and disconnected while keeping its settings.
    void aFailureOnTheThirdLineKeepsTheRowsWritten()
    {
        Harness h;
        h.backend.answer("WHERE IDE=", records({ { 1, "i", "s", at(2020, 1, 1, 0, 0, 0), "o" } }));
        h.backend.failOn("WHERE IDE=0000003");
        QCOMPARE(h.run("1\n2\n3\n4"), ReportOutcome::Failed);
        QCOMPARE(h.rows.size(), 2);
        QCOMPARE(h.errors, QStringList { "Se produjo un error generando el reporte." });
        QVERIFY(h.informations.isEmpty());
        QVERIFY(!h.aux.isOpen());
        QVERIFY(!h.aux.hasConnection());
        QCOMPARE(h.aux.connectionSettings(), connection);
        QCOMPARE(h.backend.texts().size(), 3);
    }

    // The row of the failing record is not begun: the rows before it stand whole.
    void aRecordWhoseIdeIsNoIntegerFails()
    {
        Harness h;
        h.backend.answer("WHERE IDE=0000001", records({ { 1, "i", "s", at(2020, 1, 1, 0, 0, 0), "o" } }));
        // A stored IDE of 1.5 is no integer; the row of IDE 1 stands and IDE 3 is never queried.
        h.backend.answer("WHERE IDE=0000002", records({ { "1.5", "i", "s", at(2020, 1, 1, 0, 0, 0), "o" } }));
        QCOMPARE(h.run("1\n2\n3"), ReportOutcome::Failed);
        QCOMPARE(h.rows, QStringList { "1\t0000001\ti\ts\t2020/01/01 00:00:00\to" });
        QCOMPARE(h.errors, QStringList { "Se produjo un error generando el reporte." });
        QCOMPARE(h.backend.texts().size(), 2);
    }

    // Values stored as a date-time that are none: text, a date with month and day 0, and hour 24;
    // each fails the report before any row.
    void aDateTimeThatIsNotOneFails_data()
    {
        QTest::addColumn<QVariant>("fechHora");
        QTest::newRow("text") << QVariant("ayer");
        // A date the server keeps though no calendar has it, as a legacy row may hold.
        QTest::newRow("partial date") << data::storedDateTime(2012, 0, 0, 0, 0, 0);
        QTest::newRow("hour 24") << data::storedDateTime(2012, 1, 1, 24, 0, 0);
    }
    void aDateTimeThatIsNotOneFails()
    {
        QFETCH(QVariant, fechHora);
        Harness h;
        h.backend.answer("WHERE IDE=", records({ { 1, "i", "s", fechHora, "o" } }));
        QCOMPARE(h.run("1"), ReportOutcome::Failed);
        QVERIFY(h.rows.isEmpty());
    }

    // The six fractional digits, 123456 microseconds, are dropped from the written time.
    void aDateTimeIsWrittenToTheSecond()
    {
        Harness h;
        h.backend.answer("WHERE IDE=",
            records({ { 1, "i", "s", data::storedDateTime(2012, 3, 5, 14, 7, 9, 123456000, 6), "o" } }));
        QCOMPARE(h.run("1"), ReportOutcome::Written);
        QCOMPARE(h.rows, QStringList { "1\t0000001\ti\ts\t2012/03/05 14:07:09\to" });
    }

    // Told before the first statement and after each answer: IDEs done of all, rows written.
    void progressAfterEachIde()
    {
        // Typed 3, 2, 1 runs as 1, 2, 3; 1 and 3 answer with a row and 2 with none, so progress
        // reads 0,3,0 before the first statement, then 1,3,1, 2,3,1 and 3,3,2.
        Harness h;
        h.backend.answer("WHERE IDE=0000001", records({ { 1, "i", "s", at(2020, 1, 1, 0, 0, 0), "o" } }));
        h.backend.answer("WHERE IDE=0000003", records({ { 3, "i", "s", at(2020, 1, 1, 0, 0, 0), "o" } }));
        h.backend.failOn("WHERE IDE=0000004");
        QList<report::ReportProgress> told;
        const auto note = [&told](const report::ReportProgress& progress) { told.append(progress); };
        QCOMPARE(reportOn(h.queries, "3\n2\n1", { .progress = note }).result.outcome, ReportOutcome::Written);
        QCOMPARE(
            told, (QList<report::ReportProgress> { { 0, 3, 0 }, { 1, 3, 1 }, { 2, 3, 1 }, { 3, 3, 2 } }));

        // A failure tells nothing more; a refused list nothing at all.
        told.clear();
        // The answers set above still hold: 1 writes its row, then the failure on 4 ends the run
        // with nothing more told.
        QCOMPARE(reportOn(h.queries, "1\n4\n5", { .progress = note }).result.outcome, ReportOutcome::Failed);
        QCOMPARE(told, (QList<report::ReportProgress> { { 0, 3, 0 }, { 1, 3, 1 } }));
        told.clear();
        QCOMPARE(reportOn(h.queries, "1\nx", { .progress = note }).result.outcome, ReportOutcome::Refused);
        QVERIFY(told.isEmpty());
    }

    // The titles are padded to the widths the rows use: 2 + 7 + 15 + 19 + 19 + 11 characters and 5
    // tabs make 78, with the SIM title as wide as the widened *00.
    void headerLine()
    {
        QCOMPARE(report::reportHeaderLine.size(), 78);
        QCOMPARE(report::reportHeaderLine.count('\t'), 5);
        const QStringList titles = report::reportHeaderLine.split('\t');
        QCOMPARE(titles,
            (QStringList { "Nº", "IDE    ", "IMEI           ", "SIM                ", "Fecha              ",
                "Observación" }));
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
