// The terminal lookup against a recording backend: the exact statements, in order, and what the
// lookup does with their results.

#include "data/queryobject.h"
#include "data/queryset.h"
#include "lookup/terminallookup.h"
#include "support/recordingbackend.h"

#include <QTest>

using namespace halvreton;
using lookup::FirmwareStatus;
using lookup::LookupKind;
using lookup::LookupOutcome;
using lookup::LookupResult;
using test::RecordingBackend;
using test::table;

namespace halvreton::lookup {
// How QCOMPARE prints a result that differs.
char* toString(const LookupResult& result)
{
    // The verdict is optional: an absent one prints as "none", a present one as the integer of its
    // enum value, so a failing QCOMPARE shows which side had no verdict.
    const QString verdict = result.verdict ? QString::number(int(*result.verdict)) : QStringLiteral("none");
    // QTest::toString hands back a heap copy of the text, which QTest's printing of a failed
    // comparison takes over and deletes.
    return QTest::toString(QStringLiteral("outcome %1, key \"%2\", verdict %3, message \"%4\"")
                               .arg(int(result.outcome))
                               .arg(result.key, verdict, result.message));
}
} // namespace halvreton::lookup

namespace {

// The settings every Harness gives its query set and resets each query object to; the failure test
// checks that a failed lookup leaves them in place.
const data::ConnectionSettings connection { "Orvik", "u", "p" };

// The statements as the server receives them: each line followed by CR LF.
QString text(const QStringList& lines)
{
    // Lines are joined by CR LF and one more is appended, so { "A", "B" } gives "A\r\nB\r\n"; a
    // key such as "WHERE IDE=0000123\r\n" can therefore end at a line's end, which the firmware
    // statement, where " AND" follows the IDE, does not contain.
    return lines.join("\r\n") + "\r\n";
}

// The statement that turns an IMEI or SIM into IDEs: the value is quoted, and the IDE is padded to
// seven digits, e.g. 123 gives "0000000123", whose right seven are "0000123"; rows come newest
// ParaUC first.
QString resolution(const QString& column, const QString& value)
{
    return text({ "SELECT RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE FROM HistPara",
        "WHERE " + column + "=\"" + value + "\"", "ORDER BY ParaUC DESC" });
}
// The line goes in unquoted and exactly as typed, so "000910000123" keeps its zeros.
QString lineByLine(const QString& line)
{
    return text({ "SELECT RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE, Line FROM HistLine",
        "WHERE Line=" + line });
}
// The IDE goes in unquoted; the rows below pass it already padded, as "0000123".
QString lineByIde(const QString& ide)
{
    return text({ "SELECT RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE, Line FROM HistLine",
        "WHERE IDE=" + ide });
}
// A one-row select of literals from no table; "-" marks a field nothing is known of.
QString linePlaceholder(const QString& ide, const QString& line)
{
    return text({ "SELECT \"" + ide + "\" AS IDE, \"" + line + "\" AS Line" });
}
// Forty-eight columns, the count placeholderRowsShowTheIdentifierSet checks; Pwd5 is selected as
// the literal "*****", never as the stored value.
QString parameters(const QString& ide)
{
    // Only the list's elements become lines; adjacent literals inside one element join into a
    // single line.
    return text({
        "SELECT RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE, IMEI, SIM, NumeAbon, PrefZona, "
        "Mode, FV, TV, "
        "ATV, Pwd1, Pwd2, Pwd3, Pwd4, \"*****\" AS Pwd5,",
        "Dire485, TeleFijo, TeleFijoTono, TeleFijoAT3, TiemEspeInte, TonoCEM, TonoIL, TonoFL, TonoP, "
        "RegiSIM, "
        "TariBloq, EnviNume, ModoTari, TiemEspeTota,",
        "SupeAutoTota, ConsSaldNume, ConsSaldText, GPRSAccePoin, GPRSServIP, GPRSServPuer, ErrM00, ErrC01, "
        "TablRecu, "
        "ParaOk, TariOk, DestOk, FeriOk, FechHoraOk,",
        "ParaUC, TariUC, DestUC, FeriUC, FechHoraUC, SupeUC FROM HistPara",
        "WHERE IDE=" + ide,
    });
}
// The same 48 columns as parameters(), all "-" but IDE, IMEI and SIM, which echo what the lookup
// knows, e.g. the typed IMEI "0123" when it resolves to nothing.
QString parameterPlaceholder(const QString& ide, const QString& imei, const QString& sim)
{
    return text({
        "SELECT \"" + ide + "\" AS IDE, \"" + imei + "\" AS IMEI, \"" + sim
            + "\" AS SIM, \"-\" AS NumeAbon, \"-\" AS PrefZona, \"-\" AS Mode, \"-\" AS FV, \"-\" AS TV, "
              "\"-\" AS ATV, "
              "\"-\" AS Pwd1, \"-\" AS Pwd2, \"-\" AS Pwd3, \"-\" AS Pwd4, \"-\" AS Pwd5,",
        "\"-\" AS Dire485, \"-\" AS TeleFijo, \"-\" AS TeleFijoTono, \"-\" AS TeleFijoAT3, \"-\" AS "
        "TiemEspeInte, "
        "\"-\" AS TonoCEM, \"-\" AS TonoIL, \"-\" AS TonoFL, \"-\" AS TonoP, \"-\" AS RegiSIM, \"-\" AS "
        "TariBloq, "
        "\"-\" AS EnviNume, \"-\" AS ModoTari, \"-\" AS TiemEspeTota,",
        "\"-\" AS SupeAutoTota, \"-\" AS ConsSaldNume, \"-\" AS ConsSaldText, \"-\" AS GPRSAccePoin, "
        "\"-\" AS GPRSServIP, \"-\" AS GPRSServPuer, \"-\" AS ErrM00, \"-\" AS ErrC01, \"-\" AS TablRecu, "
        "\"-\" AS ParaOk, \"-\" AS TariOk, \"-\" AS DestOk, \"-\" AS FeriOk, \"-\" AS FechHoraOk,",
        "\"-\" AS ParaUC, \"-\" AS TariUC, \"-\" AS DestUC, \"-\" AS FeriUC, \"-\" AS FechHoraUC, \"-\" AS "
        "SupeUC",
    });
}
// Only rows at the latest FechHora of that IDE come back; two records sharing that time both do.
QString firmware(const QString& ide)
{
    return text({ "SELECT RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE, IMEI, SIM, NumeAbon, "
                  "PrefZona, Mode, "
                  "FV, TV, ATV, Obse, FechHora FROM HistInicFirm",
        "WHERE IDE=" + ide + " AND FechHora=(SELECT MAX(FechHora) FROM HistInicFirm WHERE IDE=" + ide
            + ")" });
}
// The 11 columns of firmwareColumns, with only the IDE known.
QString firmwarePlaceholder(const QString& ide)
{
    return text({ "SELECT \"" + ide
        + "\" AS IDE, \"-\" AS IMEI, \"-\" AS SIM, \"-\" AS NumeAbon, \"-\" AS PrefZona, \"-\" AS Mode, "
          "\"-\" AS FV, "
          "\"-\" AS TV, \"-\" AS ATV, \"-\" AS Obse, \"-\" AS FechHora" });
}

// In the order of firmware()'s select; index 6 is FV, the version that firmwareRow takes and
// anAbsentVersionKeepsTheViewsAndGivesNoVerdict overwrites.
const QStringList firmwareColumns
    = { "IDE", "IMEI", "SIM", "NumeAbon", "PrefZona", "Mode", "FV", "TV", "ATV", "Obse", "FechHora" };
// Fixed values but for the IDE and FV, so a test varies only what decides the verdict.
QStringList firmwareRow(const QString& ide, const QString& fv)
{
    return { ide, "350000000000123", "8934000000000000123", "1", "91", "0", fv, "2.1", "1.4", "ok",
        "2012-03-05 14:07:09" };
}

// A small world: IDE 123 on line 910000123 with one parameter and one firmware record; IMEI
// 350000000000300 resolves to 0000302; line 911111111 stands in two records.
void furnish(RecordingBackend& backend, const QString& firmwareVersion = "7.2.1")
{
    // Answers a line lookup of 910000123 with the single record of IDE 0000123.
    backend.answer("WHERE Line=910000123", table({ "IDE", "Line" }, { { "0000123", "910000123" } }));
    // The trailing CR LF keeps this from answering the firmware statement for 0000123, where "
    // AND" follows the IDE.
    backend.answer("WHERE IDE=0000123\r\n", table({ "IDE", "Line" }, { { "0000123", "910000123" } }));
    // Two records for one line: the line lookup takes neither and sends placeholders carrying the
    // line.
    backend.answer("WHERE Line=911111111",
        table({ "IDE", "Line" }, { { "0000201", "911111111" }, { "0000202", "911111111" } }));
    // Two IDEs for one IMEI, 0000302 first; the lookup goes on with 0000302, which has no further
    // records here, so placeholders follow.
    backend.answer("WHERE IMEI=\"350000000000300\"", table({ "IDE" }, { { "0000302" }, { "0000301" } }));
    backend.answer("WHERE SIM=\"8934000000000000300\"", table({ "IDE" }, { { "0000302" } }));
    // Only four columns, enough for the fields the tests read back.
    backend.answer("FROM HistPara\r\nWHERE IDE=0000123",
        table({ "IDE", "IMEI", "SIM", "Pwd5" },
            { { "0000123", "350000000000123", "8934000000000000123", "*****" } }));
    // The default version 7.2.1 gives the verdict Updated.
    backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000123",
        table(firmwareColumns, { firmwareRow("0000123", firmwareVersion) }));
}

// Members initialise in declaration order: the backend before the query set built on it, the set
// before the references taken from it.
struct Harness {
    RecordingBackend backend;
    data::QuerySet queries { backend, connection };
    data::QueryObject& aux = queries.aux();
    data::QueryObject& histLine = queries.histLine();
    data::QueryObject& histPara = queries.histPara();
    data::QueryObject& histInicFirm = queries.histInicFirm();
    QStringList keysWritten;
    QList<FirmwareStatus> statuses;
    QStringList errors;

    // Each query object starts on the shared settings, the state the failure test expects to find
    // again.
    Harness()
    {
        for (auto* query : { &aux, &histLine, &histPara, &histInicFirm })
            data::resetConnection(*query, connection);
    }

    // Notes what the window would show.
    LookupOutcome run(LookupKind kind, const QString& key)
    {
        // runLookup gives the outcome with the key as written back, an optional verdict and a
        // message; run keeps each for later checks.
        const LookupResult result
            = lookup::runLookup(queries, kind, key);
        // Recorded on every run, bad keys included, so a trimmed key can be checked.
        keysWritten.append(result.key);
        if (result.verdict)
            statuses.append(*result.verdict);
        // An empty message means the window shows no box.
        if (!result.message.isEmpty())
            errors.append(result.message);
        return result.outcome;
    }
    // With no verdict yet this reads as Cleared; otherwise the last verdict stands, even after a
    // run that gave none.
    FirmwareStatus status() const { return statuses.isEmpty() ? FirmwareStatus::Cleared : statuses.last(); }
};

} // namespace

// Each test builds its own Harness, so no backend answers or recorded statements pass from one
// test to the next.
class TestLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The statements in the waves they go out in: those of a wave side by side, on query objects of
    // their own, so in any order; a wave after the answers of the one before.
    void statementSequences_data()
    {
        using Waves = QList<QStringList>;
        // Optional kinds are tested in whatTheLookupReturns; here each row names one.
        QTest::addColumn<LookupKind>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Waves>("waves");

        // An empty key searches nothing: a single wave of the three placeholders.
        QTest::newRow("empty key") << LookupKind::Line << ""
                                   << Waves { { linePlaceholder("-", "-"),
                                          parameterPlaceholder("-", "-", "-"), firmwarePlaceholder("-") } };
        QTest::newRow("line found") << LookupKind::Line << "910000123"
                                    << Waves { { lineByLine("910000123") },
                                           { parameters("0000123"), firmware("0000123") } };
        QTest::newRow("line with leading zeros stays as typed")
            << LookupKind::Line << "000910000123"
            << Waves { { lineByLine("000910000123") },
                   { linePlaceholder("-", "000910000123"), parameterPlaceholder("-", "-", "-"),
                       firmwarePlaceholder("-") } };
        QTest::newRow("line missing")
            << LookupKind::Line << "42"
            << Waves { { lineByLine("42") },
                   { linePlaceholder("-", "42"), parameterPlaceholder("-", "-", "-"),
                       firmwarePlaceholder("-") } };
        QTest::newRow("line in two records")
            << LookupKind::Line << "911111111"
            << Waves { { lineByLine("911111111") },
                   { linePlaceholder("-", "911111111"), parameterPlaceholder("-", "-", "-"),
                       firmwarePlaceholder("-") } };
        // An IDE needs no resolution: all three statements go out in the first wave, padded to
        // seven digits.
        QTest::newRow("ide found") << LookupKind::Ide << "123"
                                   << Waves { { lineByIde("0000123"), parameters("0000123"),
                                          firmware("0000123") } };
        // Eleven characters shrink to the seven-digit "0000123": zeros beyond seven are dropped.
        QTest::newRow("ide with leading zeros")
            << LookupKind::Ide << "00000000123"
            << Waves { { lineByIde("0000123"), parameters("0000123"), firmware("0000123") } };
        // IDEs with no records: 42 is padded to 0000042, 12345678 keeps all eight digits, and
        // 2147483647 is the largest int; the second wave echoes the IDE in each placeholder.
        for (const QString ide : { "0000042", "12345678", "2147483647" }) {
            const char* name = ide == "0000042" ? "ide without records"
                : ide == "12345678"             ? "ide above seven digits keeps them"
                                                : "largest ide";
            // Only 0000042 is typed differently, as "42", to show the padding.
            QTest::newRow(name) << LookupKind::Ide << (ide == "0000042" ? "42" : ide)
                                << Waves { { lineByIde(ide), parameters(ide), firmware(ide) },
                                       { linePlaceholder(ide, "-"), parameterPlaceholder(ide, "-", "-"),
                                           firmwarePlaceholder(ide) } };
        }
        // Three waves: the resolution, the three statements for 0000302, then placeholders with
        // that IDE and the typed IMEI, since furnish gives 0000302 no records.
        QTest::newRow("imei in several records")
            << LookupKind::Imei << "350000000000300"
            << Waves { { resolution("IMEI", "350000000000300") },
                   { lineByIde("0000302"), parameters("0000302"), firmware("0000302") },
                   { linePlaceholder("0000302", "-"), parameterPlaceholder("0000302", "350000000000300", "-"),
                       firmwarePlaceholder("0000302") } };
        // No IDE comes back, so the second wave is already the placeholders, carrying the typed
        // IMEI.
        QTest::newRow("imei missing")
            << LookupKind::Imei << "0123"
            << Waves { { resolution("IMEI", "0123") },
                   { linePlaceholder("-", "-"), parameterPlaceholder("-", "0123", "-"),
                       firmwarePlaceholder("-") } };
        QTest::newRow("sim found") << LookupKind::Sim << "8934000000000000300"
                                   << Waves { { resolution("SIM", "8934000000000000300") },
                                          { lineByIde("0000302"), parameters("0000302"),
                                              firmware("0000302") },
                                          { linePlaceholder("0000302", "-"),
                                              parameterPlaceholder("0000302", "-", "8934000000000000300"),
                                              firmwarePlaceholder("0000302") } };
        QTest::newRow("sim missing") << LookupKind::Sim << "77"
                                     << Waves { { resolution("SIM", "77") },
                                            { linePlaceholder("-", "-"), parameterPlaceholder("-", "-", "77"),
                                                firmwarePlaceholder("-") } };
    }
    void statementSequences()
    {
        QFETCH(LookupKind, kind);
        QFETCH(QString, key);
        QFETCH(QList<QStringList>, waves);
        Harness h;
        furnish(h.backend);
        QCOMPARE(h.run(kind, key), LookupOutcome::Completed);
        // Each wave's statements, in the order they came, are the wave's in some order.
        const QStringList sent = h.backend.texts();
        // from walks the sent statements wave by wave: a wave of three compares sent[from] to
        // sent[from + 2], each side sorted.
        qsizetype from = 0;
        // Each wave is taken by value, so sorting it leaves the row's data alone.
        for (QStringList wave : waves) {
            QStringList came = sent.mid(from, wave.size());
            came.sort();
            wave.sort();
            QCOMPARE(came, wave);
            from += wave.size();
        }
        // Nothing may be sent after the last wave.
        QCOMPARE(sent.size(), from);
        QVERIFY(h.errors.isEmpty());
        // Every valid lookup ends with all three views open.
        QVERIFY(h.histLine.isOpen() && h.histPara.isOpen() && h.histInicFirm.isOpen());
    }

    void lineLookupTakesTheIdeOfTheSingleRecord()
    {
        Harness h;
        furnish(h.backend);
        h.run(LookupKind::Line, "910000123");
        QCOMPARE(h.histLine.fieldAsText("IDE"), "0000123");
        QCOMPARE(h.histLine.fieldAsText("Line"), "910000123");
        // The mask comes from the select itself, not from a stored value.
        QCOMPARE(h.histPara.fieldAsText("Pwd5"), "*****");
        // Version 7.2.1 from furnish.
        QCOMPARE(h.status(), FirmwareStatus::Updated);
    }

    void placeholderRowsShowTheIdentifierSet()
    {
        Harness h;
        furnish(h.backend);
        h.run(LookupKind::Imei, "0123");
        QCOMPARE(h.histLine.result().columns, (QStringList { "IDE", "Line" }));
        // The 48 columns of parameters(), so the views keep their shape when nothing is found.
        QCOMPARE(h.histPara.result().columns.size(), 48);
        QCOMPARE(h.histPara.fieldAsText("IMEI"), "0123");
        QCOMPARE(h.histPara.fieldAsText("SIM"), "-");
        QCOMPARE(h.histPara.fieldAsText("Pwd5"), "-");
        QCOMPARE(h.histInicFirm.result().columns, firmwareColumns);
        // A lookup that finds nothing gives no verdict and leaves the status Cleared.
        QCOMPARE(h.status(), FirmwareStatus::Cleared);
    }

    void trimsAndWritesTheKeyBackFirst()
    {
        Harness h;
        furnish(h.backend);
        // Blanks on both sides are trimmed before the key is written back and padded.
        h.run(LookupKind::Ide, "   123  ");
        QCOMPARE(h.keysWritten, QStringList { "123" });
        QVERIFY(h.backend.texts().contains(lineByIde("0000123")));

        // No answers are furnished: a blank key trims to empty and sends only placeholders.
        Harness blanks;
        QCOMPARE(blanks.run(LookupKind::Ide, "    "), LookupOutcome::Completed);
        QCOMPARE(blanks.keysWritten, QStringList { "" });
        QVERIFY(blanks.backend.texts().contains(linePlaceholder("-", "-")));
    }

    // Each message names the kind as lookupKindText gives it and quotes the trimmed key.
    void badKeySendsNothingAndChangesNothing_data()
    {
        QTest::addColumn<LookupKind>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank inside") << LookupKind::Line << " 12 34 "
                                      << "Dato introducido erróneo (Línea: \"12 34\").";
        QTest::newRow("sign") << LookupKind::Ide << "-5"
                              << "Dato introducido erróneo (IDE: \"-5\").";
        QTest::newRow("letter") << LookupKind::Imei << "35a"
                                << "Dato introducido erróneo (IMEI: \"35a\").";
        // A key with quotes is refused before any statement is built from it.
        QTest::newRow("quote") << LookupKind::Sim << "1\" OR \"1\"=\"1"
                               << "Dato introducido erróneo (SIM: \"1\" OR \"1\"=\"1\").";
        QTest::newRow("comment") << LookupKind::Line << "1;--"
                                 << "Dato introducido erróneo (Línea: \"1;--\").";
    }
    void badKeySendsNothingAndChangesNothing()
    {
        QFETCH(LookupKind, kind);
        QFETCH(QString, key);
        QFETCH(QString, message);
        Harness h;
        furnish(h.backend);
        // A good lookup first, so there are views and a verdict for the bad key to leave alone.
        h.run(LookupKind::Ide, "123");
        const int sent = h.backend.statements().size();
        // Cleared so that any verdict from the bad run would show.
        h.statuses.clear();

        QCOMPARE(h.run(kind, key), LookupOutcome::BadKey);
        QCOMPARE(h.errors, QStringList { message });
        QCOMPARE(h.backend.statements().size(), sent);
        QVERIFY(h.statuses.isEmpty()); // the status is not even cleared
        QVERIFY(h.histLine.isOpen() && h.histPara.isOpen() && h.histInicFirm.isOpen());
        QCOMPARE(h.histLine.fieldAsText("IDE"), "0000123");
    }

    // 2147483648 is one above the largest int, which row "largest ide" still sends.
    void anIdeTooLargeForAnIntegerTakesTheFailurePath()
    {
        Harness h;
        furnish(h.backend);
        h.run(LookupKind::Ide, "123");
        const int connectsBefore = h.backend.connectCount();
        h.backend.clearStatements();

        QCOMPARE(h.run(LookupKind::Ide, "2147483648"), LookupOutcome::Failed);
        QVERIFY(h.backend.statements().isEmpty());
        QCOMPARE(h.errors, QStringList { "Se produjo un error durante la consulta." });
        // After the failure each query object is closed and disconnected, yet keeps its settings
        // for the next lookup.
        for (auto* query : { &h.aux, &h.histLine, &h.histPara, &h.histInicFirm }) {
            QVERIFY(!query->isOpen());
            QVERIFY(!query->hasConnection());
            QCOMPARE(query->connectionSettings(), connection);
        }
        QCOMPARE(h.backend.liveConnections(), 0);
        QCOMPARE(h.status(), FirmwareStatus::Cleared);

        // The next lookup connects afresh for each query object it opens.
        h.run(LookupKind::Ide, "123");
        // An IDE lookup opens three query objects in one wave and leaves aux unused, hence three
        // connections.
        QCOMPARE(h.backend.connectCount(), connectsBefore + 3);
    }

    // Each substring picks out one statement of the IMEI lookup for 350000000000300 to fail on.
    void aFailedStatementEmptiesEveryView_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("resolution") << "FROM HistPara\r\nWHERE IMEI";
        QTest::newRow("line history") << "FROM HistLine";
        QTest::newRow("parameters") << "FROM HistPara\r\nWHERE IDE";
        QTest::newRow("firmware") << "FROM HistInicFirm";
        QTest::newRow("firmware placeholder") << "\"-\" AS Obse";
    }
    void aFailedStatementEmptiesEveryView()
    {
        QFETCH(QString, failing);
        Harness h;
        furnish(h.backend);
        h.backend.answer("WHERE IDE=0000302\r\n", table({ "IDE", "Line" }, { { "0000302", "913000302" } }));
        h.backend.failOn(failing);
        QCOMPARE(h.run(LookupKind::Imei, "350000000000300"), LookupOutcome::Failed);
        QCOMPARE(h.errors, QStringList { "Se produjo un error durante la consulta." });
        QVERIFY(!h.histLine.isOpen() && !h.histPara.isOpen() && !h.histInicFirm.isOpen() && !h.aux.isOpen());
        QCOMPARE(h.backend.liveConnections(), 0);
        QCOMPARE(h.status(), FirmwareStatus::Cleared);
    }

    // The first character decides: 0 to 5 or a blank gives NotUpdated, 6 to 9 or any letter
    // Updated, a dash followed by digits NotUpdated, and a lone dash or empty version no verdict.
    void firmwareVerdicts_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<FirmwareStatus>("status");
        QTest::newRow("0") << "0.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("1 whatever follows") << "1.9.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("5") << "5.9" << FirmwareStatus::NotUpdated;
        QTest::newRow("6") << "6.0" << FirmwareStatus::Updated;
        QTest::newRow("9") << "9" << FirmwareStatus::Updated;
        QTest::newRow("letter") << "A1" << FirmwareStatus::Updated;
        QTest::newRow("lower letter") << "v7" << FirmwareStatus::Updated;
        QTest::newRow("accented letter") << "É1" << FirmwareStatus::Updated;
        QTest::newRow("blank first") << " 7" << FirmwareStatus::NotUpdated;
        QTest::newRow("dash alone") << "-" << FirmwareStatus::Cleared;
        QTest::newRow("dash then digits") << "-7" << FirmwareStatus::NotUpdated;
        QTest::newRow("empty gives no verdict") << "" << FirmwareStatus::Cleared;
    }
    void firmwareVerdicts()
    {
        QFETCH(QString, version);
        QFETCH(FirmwareStatus, status);
        // Checked alone, then through a whole lookup whose firmware row carries the version.
        QCOMPARE(lookup::firmwareVerdict(version), status);

        Harness h;
        furnish(h.backend, version);
        QCOMPARE(h.run(LookupKind::Ide, "123"), LookupOutcome::Completed);
        QCOMPARE(h.status(), status);
        QVERIFY(h.errors.isEmpty());
    }

    void anAbsentVersionKeepsTheViewsAndGivesNoVerdict()
    {
        Harness h;
        furnish(h.backend);
        QStringList row = firmwareRow("0000123", "");
        // Index 6 is FV; "\\N" in C++ is the two characters backslash and N.
        row[6] = "\\N";
        h.backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000123", table(firmwareColumns, { row }));
        QCOMPARE(h.run(LookupKind::Ide, "123"), LookupOutcome::Completed);
        QVERIFY(h.errors.isEmpty());
        QCOMPARE(h.status(), FirmwareStatus::Cleared);
        QVERIFY(h.histInicFirm.isOpen());
        QCOMPARE(h.histInicFirm.fieldAsText("IDE"), "0000123");
    }

    // Two rows at the latest time give no verdict, though both are shown.
    void twoLatestFirmwareRecordsGiveNoVerdict()
    {
        Harness h;
        furnish(h.backend);
        h.backend.answer("FROM HistInicFirm\r\nWHERE IDE=0000123",
            table(firmwareColumns, { firmwareRow("0000123", "7.0"), firmwareRow("0000123", "3.0") }));
        h.run(LookupKind::Ide, "123");
        QCOMPARE(h.histInicFirm.recordCount(), 2);
        QCOMPARE(h.status(), FirmwareStatus::Cleared);
    }

    void aVerdictIsClearedByTheNextLookup()
    {
        Harness h;
        furnish(h.backend);
        h.run(LookupKind::Ide, "123");
        QCOMPARE(h.status(), FirmwareStatus::Updated);
        // IDE 42 has no records, so its placeholders clear the verdict of 123.
        h.run(LookupKind::Ide, "42");
        QCOMPARE(h.status(), FirmwareStatus::Cleared);
    }

    void anIdeFromTheDatabaseThatIsNotDigitsIsNeverWrittenIntoAStatement()
    {
        Harness h;
        h.backend.answer("WHERE Line=5", table({ "IDE", "Line" }, { { "0\" OR 1=1 --", "5" } }));
        QCOMPARE(h.run(LookupKind::Line, "5"), LookupOutcome::Failed);
        for (const QString& statement : h.backend.texts())
            QVERIFY2(!statement.contains("OR 1=1"), qPrintable(statement));
    }

    // lookupKinds gives the list's order, and the kinds' texts appear in the bad-key messages.
    void kindsAsTheListShowsThem()
    {
        QStringList texts;
        for (LookupKind kind : lookup::lookupKinds)
            texts.append(lookup::lookupKindText(kind));
        QCOMPARE(texts, (QStringList { "Línea", "IDE", "IMEI", "SIM" }));
    }

    void whatTheLookupReturns_data()
    {
        QTest::addColumn<std::optional<LookupKind>>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<LookupResult>("result");
        using K = std::optional<LookupKind>;
        // Tabs are trimmed like spaces.
        QTest::newRow("found, updated")
            << K(LookupKind::Ide) << " 123\t"
            << "" << LookupResult { LookupOutcome::Completed, "123", FirmwareStatus::Updated, "" };
        QTest::newRow("not found") << K(LookupKind::Sim) << "77"
                                   << ""
                                   << LookupResult { LookupOutcome::Completed, "77", FirmwareStatus::Cleared,
                                          "" };
        // A bad key gives no verdict at all, so the window keeps the one it shows.
        QTest::newRow("bad key keeps the verdict")
            << K(LookupKind::Imei) << " 35a "
            << ""
            << LookupResult { LookupOutcome::BadKey, "35a", std::nullopt,
                   "Dato introducido erróneo (IMEI: \"35a\")." };
        // With no kind the message has nothing before the colon.
        QTest::newRow("bad key, no kind selected") << K() << "x"
                                                   << ""
                                                   << LookupResult { LookupOutcome::BadKey, "x", std::nullopt,
                                                          "Dato introducido erróneo (: \"x\")." };
        // No kind with a valid key searches nothing and sends the placeholders, clearing the
        // verdict.
        QTest::newRow("no kind selected sends the placeholders")
            << K() << "123"
            << "" << LookupResult { LookupOutcome::Completed, "123", FirmwareStatus::Cleared, "" };
        // A failure clears the verdict outright, unlike a bad key's absent one.
        QTest::newRow("failure clears the verdict")
            << K(LookupKind::Ide) << "123"
            << "FROM HistInicFirm"
            << LookupResult { LookupOutcome::Failed, "123", FirmwareStatus::Cleared,
                   "Se produjo un error durante la consulta." };
    }
    void whatTheLookupReturns()
    {
        QFETCH(std::optional<LookupKind>, kind);
        QFETCH(QString, key);
        QFETCH(QString, failing);
        QFETCH(LookupResult, result);
        Harness h;
        furnish(h.backend);
        if (!failing.isEmpty())
            h.backend.failOn(failing);
        // The whole result is compared; toString above prints both sides when they differ.
        QCOMPARE(lookup::runLookup(h.queries, kind, key),
            result);
    }
};

// No QApplication is made: these tests build no widgets.
QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
