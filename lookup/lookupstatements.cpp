#include "lookup/lookupstatements.h"

#include "data/sqltext.h"
#include "lookup/terminallookup.h"

namespace halvreton::lookup {

using data::sqlValue;

namespace {

const QString paddedIdeColumn = QStringLiteral("RIGHT(CONCAT(\"0000000\", CAST(IDE AS CHAR)), 7) AS IDE");

// A placeholder line: every column "-" except those given a value; `last` ends the select list.
QString placeholderLine(const QStringList& columns, const QList<QPair<QString, QString>>& values, bool last)
{
    QStringList items;
    for (const QString& column : columns) {
        QString value = QStringLiteral("-");
        for (const auto& [name, given] : values) {
            if (name == column)
                value = sqlValue(given);
        }
        items.append(u'"' + value + QStringLiteral("\" AS ") + column);
    }
    return items.join(QStringLiteral(", ")) + (last ? QString() : QStringLiteral(","));
}

// The parameter view's columns, in the four groups that make its four select-list lines.
const QList<QStringList> parameterColumnLines = {
    { "IDE", "IMEI", "SIM", "NumeAbon", "PrefZona", "Mode", "FV", "TV", "ATV", "Pwd1", "Pwd2", "Pwd3", "Pwd4",
        "Pwd5" },
    { "Dire485", "TeleFijo", "TeleFijoTono", "TeleFijoAT3", "TiemEspeInte", "TonoCEM", "TonoIL", "TonoFL",
        "TonoP", "RegiSIM", "TariBloq", "EnviNume", "ModoTari", "TiemEspeTota" },
    { "SupeAutoTota", "ConsSaldNume", "ConsSaldText", "GPRSAccePoin", "GPRSServIP", "GPRSServPuer", "ErrM00",
        "ErrC01", "TablRecu", "ParaOk", "TariOk", "DestOk", "FeriOk", "FechHoraOk" },
    { "ParaUC", "TariUC", "DestUC", "FeriUC", "FechHoraUC", "SupeUC" },
};

const QStringList firmwareColumns
    = { "IDE", "IMEI", "SIM", "NumeAbon", "PrefZona", "Mode", "FV", "TV", "ATV", "Obse", "FechHora" };

} // namespace

QStringList ideResolutionStatement(const QString& column, const QString& value)
{
    return {
        QStringLiteral("SELECT ") + paddedIdeColumn + QStringLiteral(" FROM HistPara"),
        QStringLiteral("WHERE ") + column + QStringLiteral("=\"") + sqlValue(value) + u'"',
        QStringLiteral("ORDER BY ParaUC DESC"),
    };
}

QStringList lineHistoryByLineStatement(const QString& line)
{
    return {
        QStringLiteral("SELECT ") + paddedIdeColumn + QStringLiteral(", Line FROM HistLine"),
        QStringLiteral("WHERE Line=") + sqlValue(line),
    };
}

QStringList lineHistoryByIdeStatement(const QString& ide)
{
    return {
        QStringLiteral("SELECT ") + paddedIdeColumn + QStringLiteral(", Line FROM HistLine"),
        QStringLiteral("WHERE IDE=") + sqlValue(ide),
    };
}

QStringList lineHistoryPlaceholder(const IdentifierSet& ids)
{
    return { QStringLiteral("SELECT ")
        + placeholderLine({ "IDE", "Line" }, { { "IDE", ids.ide }, { "Line", ids.line } }, true) };
}

QStringList parameterHistoryStatement(const QString& ide)
{
    return {
        QStringLiteral("SELECT ") + paddedIdeColumn
            + QStringLiteral(", IMEI, SIM, NumeAbon, PrefZona, Mode, FV, TV, ATV, Pwd1, Pwd2, Pwd3, Pwd4, "
                             "\"*****\" AS Pwd5,"),
        QStringLiteral(
            "Dire485, TeleFijo, TeleFijoTono, TeleFijoAT3, TiemEspeInte, TonoCEM, TonoIL, TonoFL, TonoP, "
            "RegiSIM, TariBloq, EnviNume, ModoTari, TiemEspeTota,"),
        QStringLiteral(
            "SupeAutoTota, ConsSaldNume, ConsSaldText, GPRSAccePoin, GPRSServIP, GPRSServPuer, ErrM00, "
            "ErrC01, TablRecu, ParaOk, TariOk, DestOk, FeriOk, FechHoraOk,"),
        QStringLiteral("ParaUC, TariUC, DestUC, FeriUC, FechHoraUC, SupeUC FROM HistPara"),
        QStringLiteral("WHERE IDE=") + sqlValue(ide),
    };
}

QStringList parameterHistoryPlaceholder(const IdentifierSet& ids)
{
    const QList<QPair<QString, QString>> values
        = { { "IDE", ids.ide }, { "IMEI", ids.imei }, { "SIM", ids.sim } };
    QStringList lines;
    for (qsizetype i = 0; i < parameterColumnLines.size(); ++i) {
        const bool last = i == parameterColumnLines.size() - 1;
        lines.append((i == 0 ? QStringLiteral("SELECT ") : QString())
            + placeholderLine(parameterColumnLines.at(i), values, last));
    }
    return lines;
}

QStringList firmwareHistoryStatement(const QString& ide)
{
    return {
        QStringLiteral("SELECT ") + paddedIdeColumn
            + QStringLiteral(
                ", IMEI, SIM, NumeAbon, PrefZona, Mode, FV, TV, ATV, Obse, FechHora FROM HistInicFirm"),
        QStringLiteral("WHERE IDE=") + sqlValue(ide)
            + QStringLiteral(" AND FechHora=(SELECT MAX(FechHora) FROM HistInicFirm WHERE IDE=")
            + sqlValue(ide) + u')',
    };
}

QStringList firmwareHistoryPlaceholder(const IdentifierSet& ids)
{
    // Only the IDE is known here: the firmware view never shows the typed IMEI or SIM.
    return { QStringLiteral("SELECT ") + placeholderLine(firmwareColumns, { { "IDE", ids.ide } }, true) };
}

} // namespace halvreton::lookup
