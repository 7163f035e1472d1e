// The sandbox database's demo data, the same for the same seed and size, and the account that the
// program logs in with.
//
//   halvreton-demodata account            statements that create the read-only account (for the
//                                         socket and for the loopback address)
//   halvreton-demodata data DIR [--terminals N] [--seed S]
//                                         HistLine.tsv, HistPara.tsv and HistInicFirm.tsv in DIR
//
// Besides the generated terminals (IDEs from 1000000 up) the data holds these hand-made terminals,
// which the tests rely on:
//
//   IDE      line                 what it shows
//   123      910000123            one parameter record; firmware "5.0" (2011) and "7.2.1" (latest,
//                                 2012-03-05 14:07:09.750, observation with several commas)
//   0        900000000            firmware "5.9": not updated
//   9999999  999999999            firmware "A1": updated (a letter)
//   42       42                   no parameter and no firmware record
//   201,202  911111111            one line in two line records
//   301-303  -                    IMEI 350000000000300 / SIM 8934000000000000300 in three parameter
//                                 records; 302 has the latest ParaUC; 302 has line 913000302 and
//                                 firmware "6.1"
//   310      -                    IMEI and SIM stored as "123"
//   401      914000401            SIM "*00" in parameters and firmware
//   402      -                    firmware SIM "*001234"
//   403      -                    firmware with NULL IMEI, SIM and observation
//   404      -                    firmware with NULL FechHora
//   405,406  -                    firmware with NULL FV, with empty FV
//   407,408  -                    observation ",arranque en frío" and "sin comas"
//   501      915000501            two firmware records share the latest FechHora
//   502-507  -                    firmware "-", "0.9", "6.0", "9", "Z", "1.9.9"
//   601      916000601            no parameter and no firmware record
//   602      916000602            two parameter records
//   700      1234567890123456789  a line of 19 digits

#include "data/connectionsettings.h"
#include "settings/account.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <random>

using namespace halvreton;

namespace {

using Field = std::optional<QString>;
using Row = QList<Field>;
const Field null = std::nullopt;

QString tsvEscaped(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'\t', QStringLiteral("\\t"));
    escaped.replace(u'\n', QStringLiteral("\\n"));
    return escaped;
}

class TsvFile {
public:
    explicit TsvFile(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        m_stream.setDevice(&m_file);
        m_stream.setEncoding(QStringConverter::Utf8);
    }
    void write(const Row& row)
    {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i)
                m_stream << '\t';
            m_stream << (row.at(i) ? tsvEscaped(*row.at(i)) : QStringLiteral("\\N"));
        }
        m_stream << '\n';
    }

private:
    QFile m_file;
    QTextStream m_stream;
};

Field num(qint64 value)
{
    return QString::number(value);
}
Field text(const char* value)
{
    return QString::fromUtf8(value);
}
Field stamp(const QDateTime& dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

struct ParaRecord {
    qint64 ide;
    Field imei;
    Field sim;
    QDateTime paraUC;
    Field fv;
    int variant = 0;
};

struct FirmRecord {
    qint64 ide;
    Field imei;
    Field sim;
    Field fv;
    Field obse;
    std::optional<QDateTime> fechHora;
    int variant = 0;
};

Row paraRow(const ParaRecord& p)
{
    const int v = p.variant;
    const QDateTime uc = p.paraUC;
    return {
        num(p.ide),
        p.imei,
        p.sim,
        num(9100000 + p.ide % 900000),
        text(v % 2 ? "91" : "93"),
        num(v % 3),
        p.fv,
        text("2.1"),
        text(v % 2 ? "1.4" : "1.5"),
        text("1111"),
        text("2222"),
        text("3333"),
        text("4444"),
        text("s3cr3t"),
        num(v % 32),
        num(910000000 + v % 90000),
        text("T1"),
        text("AT3-0"),
        num(30 + v % 30),
        num(v % 2),
        num(1),
        num(v % 4),
        num(2),
        num(1),
        num(0),
        num(v % 2),
        num(1),
        num(600),
        num(120),
        text("*111#"),
        text(v % 2 ? "Su saldo es" : "Saldo disponible"),
        text("movistar.es"),
        QStringLiteral("10.%1.%2.%3").arg(v % 250).arg((v / 7) % 250).arg((v / 13) % 250 + 1),
        num(5000 + v % 1000),
        num(0),
        num(v % 3),
        QStringLiteral("T%1").arg(v % 8, 2, 10, QChar(u'0')),
        num(1),
        num(1),
        num(v % 5 ? 1 : 0),
        num(1),
        num(1),
        stamp(uc),
        stamp(uc.addSecs(-3600)),
        stamp(uc.addSecs(-7200)),
        stamp(uc.addDays(-1)),
        stamp(uc.addSecs(60)),
        stamp(uc.addSecs(-60)),
    };
}

Row firmRow(const FirmRecord& f)
{
    const int v = f.variant;
    return {
        num(f.ide),
        f.imei,
        f.sim,
        num(9100000 + f.ide % 900000),
        text(v % 2 ? "91" : "93"),
        num(v % 3),
        f.fv,
        text("2.1"),
        text(v % 2 ? "1.4" : "1.5"),
        f.obse,
        f.fechHora ? stamp(*f.fechHora) : null,
    };
}

void writeFixtures(TsvFile& lines, TsvFile& paras, TsvFile& firms)
{
    const struct {
        qint64 ide;
        const char* line;
    } lineRecords[] = {
        { 123, "910000123" },
        { 0, "900000000" },
        { 9999999, "999999999" },
        { 42, "42" },
        { 201, "911111111" },
        { 202, "911111111" },
        { 302, "913000302" },
        { 401, "914000401" },
        { 501, "915000501" },
        { 601, "916000601" },
        { 602, "916000602" },
        { 700, "1234567890123456789" },
    };
    for (const auto& record : lineRecords)
        lines.write({ num(record.ide), text(record.line) });

    const Field imei300 = text("350000000000300");
    const Field sim300 = text("8934000000000000300");
    const ParaRecord paraRecords[] = {
        { 123, text("350000000000123"), text("8934000000000000123"), at(2012, 3, 1, 10), text("7.2.1"), 1 },
        { 0, text("350000000000000"), text("8934000000000000000"), at(2013, 1, 1, 9), text("5.9"), 2 },
        { 9999999, text("359999999999999"), text("8934000000009999999"), at(2014, 2, 2, 8), text("A1"), 3 },
        { 301, imei300, sim300, at(2020, 1, 1), text("6.0"), 4 },
        { 302, imei300, sim300, at(2023, 6, 1), text("6.1"), 5 },
        { 303, imei300, sim300, at(2021, 1, 1), text("6.0"), 6 },
        { 310, text("123"), text("123"), at(2019, 9, 9), text("6.0"), 7 },
        { 401, text("350000000000401"), text("*00"), at(2018, 4, 1), text("5.1"), 8 },
        { 602, text("350000000000602"), text("8934000000000000602"), at(2019, 1, 1), text("6.0"), 9 },
        { 602, text("350000000000602"), text("8934000000000000602"), at(2022, 1, 1), text("6.2"), 10 },
    };
    for (const auto& record : paraRecords)
        paras.write(paraRow(record));

    const FirmRecord firmRecords[] = {
        { 123, text("350000000000123"), text("8934000000000000123"), text("5.0"),
            text("Primera inicialización"), at(2011, 1, 1, 8), 1 },
        { 123, text("350000000000123"), text("8934000000000000123"), text("7.2.1"),
            text("Inicialización correcta, reintento 1, señal débil"), at(2012, 3, 5, 14, 7, 9, 750), 2 },
        { 0, text("350000000000000"), text("8934000000000000000"), text("5.9"), text("Sin incidencias"),
            at(2013, 1, 1), 3 },
        { 9999999, text("359999999999999"), text("8934000000009999999"), text("A1"),
            text("Versión de pruebas"), at(2014, 2, 2, 23, 59, 59, 999), 4 },
        { 302, text("350000000000300"), text("8934000000000000300"), text("6.1"),
            text("Actualización remota"), at(2023, 6, 2, 12), 5 },
        { 401, text("350000000000401"), text("*00"), text("5.1"), text("SIM sin número"), at(2018, 4, 2), 6 },
        { 402, text("350000000000402"), text("*001234"), text("6.3"), text("SIM con prefijo"), at(2018, 4, 3),
            7 },
        { 403, null, null, text("6.3"), null, at(2018, 4, 4), 8 },
        { 404, text("350000000000404"), text("8934000000000000404"), text("6.3"), text("Fecha perdida"),
            std::nullopt, 9 },
        { 405, text("350000000000405"), text("8934000000000000405"), null, text("Versión desconocida"),
            at(2018, 4, 5), 10 },
        { 406, text("350000000000406"), text("8934000000000000406"), text(""), text("Versión vacía"),
            at(2018, 4, 6), 11 },
        { 407, text("350000000000407"), text("8934000000000000407"), text("6.4"), text(",arranque en frío"),
            at(2018, 4, 7), 12 },
        { 408, text("350000000000408"), text("8934000000000000408"), text("6.4"), text("sin comas"),
            at(2018, 4, 8), 13 },
        { 501, text("350000000000501"), text("8934000000000000501"), text("4.0"), text("Anterior"),
            at(2019, 5, 5), 14 },
        { 501, text("350000000000501"), text("8934000000000000501"), text("7.0"), text("Doble, primera"),
            at(2020, 5, 5, 5, 5, 5), 15 },
        { 501, text("350000000000501"), text("8934000000000000501"), text("3.0"), text("Doble, segunda"),
            at(2020, 5, 5, 5, 5, 5), 16 },
        { 502, text("350000000000502"), text("8934000000000000502"), text("-"), text("Sin versión"),
            at(2018, 5, 2), 17 },
        { 503, text("350000000000503"), text("8934000000000000503"), text("0.9"), text("Antigua"),
            at(2018, 5, 3), 18 },
        { 504, text("350000000000504"), text("8934000000000000504"), text("6.0"), text("Límite"),
            at(2018, 5, 4), 19 },
        { 505, text("350000000000505"), text("8934000000000000505"), text("9"), text("Nueve"), at(2018, 5, 5),
            20 },
        { 506, text("350000000000506"), text("8934000000000000506"), text("Z"), text("Letra"), at(2018, 5, 6),
            21 },
        { 507, text("350000000000507"), text("8934000000000000507"), text("1.9.9"), text("Uno"),
            at(2018, 5, 7), 22 },
    };
    for (const auto& record : firmRecords)
        firms.write(firmRow(record));
}

void writeGenerated(TsvFile& lines, TsvFile& paras, TsvFile& firms, qint64 terminals, quint64 seed)
{
    std::mt19937_64 random(seed);
    auto pick = [&random](qint64 low, qint64 high) {
        return std::uniform_int_distribution<qint64>(low, high)(random);
    };
    auto digits = [&pick](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + int(pick(0, 9)));
        return text;
    };
    auto instant = [&pick](int fromYear, int toYear) {
        const qint64 from = at(fromYear, 1, 1).toMSecsSinceEpoch();
        const qint64 to = at(toYear + 1, 1, 1).toMSecsSinceEpoch() - 1;
        return QDateTime::fromMSecsSinceEpoch(pick(from, to), Qt::UTC);
    };
    static const char* const versions[] = { "4.1", "5.3", "5.9", "6.0", "6.2", "7.1", "7.4", "A2" };
    static const char* const observations[] = {
        "Inicialización correcta",
        "Inicialización correcta, sin reintentos",
        "Reinicio por corte de alimentación, tensión baja, recuperado",
        "Actualización remota",
        ",arranque en frío",
        "Cambio de SIM, nueva configuración APN",
        "Señal débil",
    };

    // A permutation of 1000000..8999999 (7919 is prime to 8000000), so every IDE is distinct.
    constexpr qint64 span = 8000000;
    for (qint64 i = 0; i < terminals; ++i) {
        const qint64 ide = 1000000 + (i * 7919 + 4242) % span;
        const QString imei = QStringLiteral("35") + digits(13);
        const QString sim = pick(0, 99) == 0 ? QStringLiteral("*00") : QStringLiteral("8934") + digits(15);
        const int variant = int(pick(0, 1 << 20));
        if (pick(0, 19) != 0)
            lines.write({ num(ide), num(600000000 + ide) });

        const int paraCount = pick(0, 9) == 0 ? 0 : int(pick(1, 3));
        for (int k = 0; k < paraCount; ++k) {
            paras.write(paraRow({ ide, pick(0, 49) ? Field(imei) : null, Field(sim), instant(2015, 2024),
                text(versions[pick(0, 7)]), variant + k }));
        }
        const int firmCount = pick(0, 7) == 0 ? 0 : int(pick(1, 4));
        for (int k = 0; k < firmCount; ++k) {
            firms.write(
                firmRow({ ide, pick(0, 49) ? Field(imei) : null, Field(sim), text(versions[pick(0, 7)]),
                    pick(0, 29) ? text(observations[pick(0, 6)]) : null, instant(2010, 2024), variant + k }));
        }
    }
}

int usage()
{
    std::fputs("usage: halvreton-demodata account SETTINGSFILE\n"
               "       halvreton-demodata data DIR [--terminals N] [--seed S]\n",
        stderr);
    return 2;
}

QString sqlQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"account") {
        // The sandbox's account as its settings file names it, the password included; the same
        // statements again leave it as it is.
        if (args.size() != 2)
            return usage();
        const data::ConnectionSettings account
            = settings::resolveAccount({ args.at(1) }).settings;
        if (account.password.isEmpty()) {
            std::fputs("halvreton-demodata: the settings file sets no password\n", stderr);
            return 2;
        }
        // One account for the socket and one for the loopback address: with names unresolved, the
        // server tells them apart by host, and nothing beyond the machine gets one.
        const QString password = sqlQuoted(account.password);
        QTextStream out(stdout);
        for (const char* host : { "'localhost'", "'127.0.0.1'" }) {
            const QString user = sqlQuoted(account.userName) + u'@' + QLatin1String(host);
            out << "CREATE USER IF NOT EXISTS " << user << " IDENTIFIED BY " << password << ";\n"
                << "ALTER USER " << user << " IDENTIFIED BY " << password << ";\n"
                << "GRANT SELECT ON orvik.* TO " << user << ";\n";
        }
        return 0;
    }
    if (args.value(0) != u"data" || args.size() < 2)
        return usage();

    qint64 terminals = 2000;
    quint64 seed = 20121212;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        if (args.at(i) == u"--terminals")
            terminals = args.at(i + 1).toLongLong(&ok);
        else if (args.at(i) == u"--seed")
            seed = args.at(i + 1).toULongLong(&ok);
        if (!ok || terminals < 0 || terminals > 8000000)
            return usage();
    }

    const QDir dir(args.at(1));
    TsvFile lines(dir.filePath(QStringLiteral("HistLine.tsv")));
    TsvFile paras(dir.filePath(QStringLiteral("HistPara.tsv")));
    TsvFile firms(dir.filePath(QStringLiteral("HistInicFirm.tsv")));
    writeFixtures(lines, paras, firms);
    writeGenerated(lines, paras, firms, terminals, seed);
    return 0;
}
