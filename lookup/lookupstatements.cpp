#include "lookup/lookupstatements.h"

#include "data/sqltext.h"

#include <stdexcept>

namespace halvreton::lookup {

using data::sqlValue;

namespace {

// A column of a view: its name and, where the statement does not select the stored column of that
// name, the expression it selects instead.
struct Column {
    const char* name;
    const char* expression = nullptr;
};

// A view's columns in the groups that make the lines of its select list, and the table they come
// from. The statement and its placeholder row are both built from this, so that a placeholder row
// always names the statement's columns in the statement's order.
struct View {
    QList<QList<Column>> lines;
    const char* table;
};

// The IDE as the database pads it to seven digits.
constexpr const char* paddedIde = "RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7)";

const View ideResolution { { { { "IDE", paddedIde } } }, "HistPara" };

const View lineView { { { { "IDE", paddedIde }, { "Line" } } }, "HistLine" };

// The fifth password is selected as a mask: the stored one never leaves the server.
const View parameterView {
    {
        { { "IDE", paddedIde }, { "IMEI" }, { "SIM" }, { "NumeAbon" }, { "PrefZona" }, { "Mode" }, { "FV" },
            { "TV" }, { "ATV" }, { "Pwd1" }, { "Pwd2" }, { "Pwd3" }, { "Pwd4" }, { "Pwd5", "\"*****\"" } },
        { { "Dire485" }, { "TeleFijo" }, { "TeleFijoTono" }, { "TeleFijoAT3" }, { "TiemEspeInte" },
            { "TonoCEM" }, { "TonoIL" }, { "TonoFL" }, { "TonoP" }, { "RegiSIM" }, { "TariBloq" },
            { "EnviNume" }, { "ModoTari" }, { "TiemEspeTota" } },
        { { "SupeAutoTota" }, { "ConsSaldNume" }, { "ConsSaldText" }, { "GPRSAccePoin" }, { "GPRSServIP" },
            { "GPRSServPuer" }, { "ErrM00" }, { "ErrC01" }, { "TablRecu" }, { "ParaOk" }, { "TariOk" },
            { "DestOk" }, { "FeriOk" }, { "FechHoraOk" } },
        { { "ParaUC" }, { "TariUC" }, { "DestUC" }, { "FeriUC" }, { "FechHoraUC" }, { "SupeUC" } },
    },
    "HistPara",
};

const View firmwareView {
    { { { "IDE", paddedIde }, { "IMEI" }, { "SIM" }, { "NumeAbon" }, { "PrefZona" }, { "Mode" }, { "FV" },
        { "TV" }, { "ATV" }, { "Obse" }, { "FechHora" } } },
    "HistInicFirm",
};

// The select-list lines of a view: "SELECT " before the first, "," after every line but the last,
// `end` after the last. `item` writes one column.
template <typename Item> QStringList selectLines(const View& view, Item item, const QString& end)
{
    QStringList lines;
    for (qsizetype i = 0; i < view.lines.size(); ++i) {
        QStringList items;
        for (const Column& column : view.lines.at(i))
            items.append(item(column));
        const bool last = i == view.lines.size() - 1;
        lines.append((i == 0 ? QStringLiteral("SELECT ") : QString()) + items.join(QStringLiteral(", "))
            + (last ? end : QStringLiteral(",")));
    }
    return lines;
}

// The view's columns as its statement selects them, from its table. Each statement function keeps
// its select list: it is sent at every lookup and never changes.
QStringList selectFrom(const View& view)
{
    const auto item = [](const Column& column) {
        const QString name = QLatin1String(column.name);
        return column.expression ? QLatin1String(column.expression) + QStringLiteral(" AS ") + name : name;
    };
    return selectLines(view, item, QStringLiteral(" FROM ") + QLatin1String(view.table));
}

// A placeholder row: every column of the view "-", except those given a value.
QStringList placeholderLines(const View& view, const QList<QPair<QLatin1String, QString>>& values)
{
    const auto item = [&values](const Column& column) {
        QString value = QStringLiteral("-");
        for (const auto& [name, given] : values) {
            if (name == QLatin1String(column.name))
                value = sqlValue(given);
        }
        return u'"' + value + QStringLiteral("\" AS ") + QLatin1String(column.name);
    };
    return selectLines(view, item, QString());
}

// The statement's select lines followed by its conditions.
QStringList withConditions(QStringList lines, std::initializer_list<QString> conditions)
{
    for (const QString& condition : conditions)
        lines.append(condition);
    return lines;
}

} // namespace

QStringList ideResolutionStatement(LookupKind kind, const QString& value)
{
    static const QStringList select = selectFrom(ideResolution);
    const auto column = [kind] {
        switch (kind) {
        case LookupKind::Imei:
            return QStringLiteral("WHERE IMEI=\"");
        case LookupKind::Sim:
            return QStringLiteral("WHERE SIM=\"");
        case LookupKind::Line:
        case LookupKind::Ide:
            break;
        }
        throw std::logic_error("a line or an IDE needs no search for its terminal");
    };
    return withConditions(
        select, { column() + sqlValue(value) + u'"', QStringLiteral("ORDER BY ParaUC DESC") });
}

QStringList lineHistoryByLineStatement(const QString& line)
{
    static const QStringList select = selectFrom(lineView);
    return withConditions(select, { QStringLiteral("WHERE Line=") + sqlValue(line) });
}

QStringList lineHistoryByIdeStatement(const QString& ide)
{
    static const QStringList select = selectFrom(lineView);
    return withConditions(select, { QStringLiteral("WHERE IDE=") + sqlValue(ide) });
}

QStringList lineHistoryPlaceholder(const IdentifierSet& ids)
{
    return placeholderLines(
        lineView, { { QLatin1String("IDE"), ids.ide }, { QLatin1String("Line"), ids.line } });
}

QStringList parameterHistoryStatement(const QString& ide)
{
    static const QStringList select = selectFrom(parameterView);
    return withConditions(select, { QStringLiteral("WHERE IDE=") + sqlValue(ide) });
}

QStringList parameterHistoryPlaceholder(const IdentifierSet& ids)
{
    return placeholderLines(parameterView,
        { { QLatin1String("IDE"), ids.ide }, { QLatin1String("IMEI"), ids.imei },
            { QLatin1String("SIM"), ids.sim } });
}

QStringList firmwareHistoryStatement(const QString& ide)
{
    static const QStringList select = selectFrom(firmwareView);
    const QString value = sqlValue(ide);
    return withConditions(select,
        { QStringLiteral("WHERE IDE=") + value
            + QStringLiteral(" AND FechHora=(SELECT MAX(FechHora) FROM HistInicFirm WHERE IDE=") + value
            + u')' });
}

QStringList firmwareHistoryPlaceholder(const IdentifierSet& ids)
{
    // Only the IDE is known here: the firmware view never shows the typed IMEI or SIM.
    return placeholderLines(firmwareView, { { QLatin1String("IDE"), ids.ide } });
}

} // namespace halvreton::lookup
