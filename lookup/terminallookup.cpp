#include "lookup/terminallookup.h"

#include "common/conversion.h"
#include "data/queryobject.h"
#include "lookup/lookupstatements.h"

namespace halvreton::lookup {

using data::QueryObject;

std::optional<LookupKind> lookupKindFromText(const QString& text)
{
    static const LookupKind kinds[]
        = { LookupKind::Line, LookupKind::Ide, LookupKind::Imei, LookupKind::Sim };
    for (qsizetype i = 0; i < lookupKindTexts.size(); ++i) {
        if (text == lookupKindTexts.at(i))
            return kinds[i];
    }
    return std::nullopt;
}

FirmwareStatus firmwareVerdict(const QString& version)
{
    if (version.isEmpty() || version == dashMarker)
        return FirmwareStatus::Cleared;
    // Every character from "6" (code 54) on, letters and all non-ASCII characters included, counts
    // as an updated version.
    return version.front().unicode() < u'6' ? FirmwareStatus::NotUpdated : FirmwareStatus::Updated;
}

QString badKeyMessage(const QString& kindText, const QString& key)
{
    return QStringLiteral("Dato introducido erróneo (") + kindText + QStringLiteral(": \"") + key
        + QStringLiteral("\").");
}

namespace {

int rowsOf(const QueryObject& query)
{
    return query.isOpen() ? query.recordCount() : 0;
}

class Lookup {
public:
    Lookup(const LookupQueries& queries, const LookupCallbacks& callbacks)
        : q(queries)
        , callbacks(callbacks)
    {
    }

    void fillFromKey(std::optional<LookupKind> kind, const QString& key)
    {
        if (!kind)
            return;
        switch (*kind) {
        case LookupKind::Line:
            ids.line = key;
            break;
        case LookupKind::Ide:
            ids.ide = paddedIde(textToInt(key));
            break;
        case LookupKind::Imei:
            ids.imei = key;
            resolveIde(QStringLiteral("IMEI"), key);
            break;
        case LookupKind::Sim:
            ids.sim = key;
            resolveIde(QStringLiteral("SIM"), key);
            break;
        }
    }

    // The terminal of the latest parameter record holding that IMEI or SIM.
    void resolveIde(const QString& column, const QString& value)
    {
        data::issueStatement(q.aux, ideResolutionStatement(column, value));
        if (rowsOf(q.aux) >= 1)
            ids.ide = q.aux.fieldAsText(QStringLiteral("IDE"));
    }

    void showLineHistory(std::optional<LookupKind> kind, bool keyGiven)
    {
        bool sent = false;
        if (keyGiven && kind == LookupKind::Line) {
            data::issueStatement(q.histLine, lineHistoryByLineStatement(ids.line));
            sent = true;
        } else if (keyGiven && kind && ids.ide != dashMarker) {
            data::issueStatement(q.histLine, lineHistoryByIdeStatement(ids.ide));
            sent = true;
        }
        // Only a single record identifies the terminal; none or several give the placeholder row.
        if (sent && rowsOf(q.histLine) == 1) {
            if (kind == LookupKind::Line)
                ids.ide = q.histLine.fieldAsText(QStringLiteral("IDE"));
            return;
        }
        data::issueStatement(q.histLine, lineHistoryPlaceholder(ids));
    }

    void showHistoryViews()
    {
        const bool known = ids.ide != dashMarker;
        if (known) {
            data::issueStatement(q.histPara, parameterHistoryStatement(ids.ide));
            data::issueStatement(q.histInicFirm, firmwareHistoryStatement(ids.ide));
        }
        if (!known || rowsOf(q.histPara) == 0)
            data::issueStatement(q.histPara, parameterHistoryPlaceholder(ids));
        if (!known || rowsOf(q.histInicFirm) == 0)
            data::issueStatement(q.histInicFirm, firmwareHistoryPlaceholder(ids));

        // Several records of the latest date give no verdict.
        if (rowsOf(q.histInicFirm) == 1) {
            const FirmwareStatus status = firmwareVerdict(q.histInicFirm.fieldAsText(QStringLiteral("FV")));
            if (status != FirmwareStatus::Cleared)
                callbacks.setFirmwareStatus(status);
        }
    }

    const LookupQueries& q;
    const LookupCallbacks& callbacks;
    IdentifierSet ids;
};

} // namespace

LookupOutcome runLookup(const LookupQueries& queries, const data::ConnectionSettings& settings,
    const QString& kindText, const QString& typedKey, const LookupCallbacks& callbacks)
{
    try {
        const QString key = trimControlAndBlanks(typedKey);
        callbacks.writeBackKey(key);
        if (!isAllDecimalDigits(key)) {
            callbacks.showError(badKeyMessage(kindText, key));
            return LookupOutcome::BadKey;
        }

        queries.histLine.close();
        queries.histPara.close();
        queries.histInicFirm.close();
        callbacks.setFirmwareStatus(FirmwareStatus::Cleared);

        Lookup lookup(queries, callbacks);
        const std::optional<LookupKind> kind = lookupKindFromText(kindText);
        if (!key.isEmpty())
            lookup.fillFromKey(kind, key);
        lookup.showLineHistory(kind, !key.isEmpty());
        lookup.showHistoryViews();
        return LookupOutcome::Completed;
    } catch (...) {
        for (QueryObject* query :
            { &queries.aux, &queries.histLine, &queries.histPara, &queries.histInicFirm })
            data::resetConnection(*query, settings);
        callbacks.showError(lookupFailureMessage);
        return LookupOutcome::Failed;
    }
}

} // namespace halvreton::lookup
