#include "lookup/terminallookup.h"

#include "common/conversion.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "lookup/lookupstatements.h"

namespace halvreton::lookup {

using data::QueryObject;

QString lookupKindText(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Line:
        return QStringLiteral("Línea");
    case LookupKind::Ide:
        return QStringLiteral("IDE");
    case LookupKind::Imei:
        return QStringLiteral("IMEI");
    case LookupKind::Sim:
        return QStringLiteral("SIM");
    }
    return {};
}

FirmwareStatus firmwareVerdict(const QString& version)
{
    if (version.isEmpty() || version == dashMarker)
        return FirmwareStatus::Cleared;
    // Every character from "6" (code 54) on, letters and all non-ASCII characters included, counts
    // as an updated version.
    return version.front().unicode() < u'6' ? FirmwareStatus::NotUpdated : FirmwareStatus::Updated;
}

QString badKeyMessage(std::optional<LookupKind> kind, const QString& key)
{
    return QStringLiteral("Dato introducido erróneo (") + (kind ? lookupKindText(*kind) : QString())
        + QStringLiteral(": \"") + key + QStringLiteral("\").");
}

namespace {

int rowsOf(const QueryObject& query)
{
    return query.isOpen() ? query.recordCount() : 0;
}

class Lookup {
public:
    explicit Lookup(const LookupQueries& queries)
        : q(queries)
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
    }

    FirmwareStatus verdict() const
    {
        // Several records of the latest date give no verdict.
        if (rowsOf(q.histInicFirm) != 1)
            return FirmwareStatus::Cleared;
        return firmwareVerdict(q.histInicFirm.fieldAsText(QStringLiteral("FV")));
    }

    const LookupQueries& q;
    IdentifierSet ids;
};

} // namespace

LookupResult runLookup(const LookupQueries& queries, const data::ConnectionSettings& settings,
    std::optional<LookupKind> kind, const QString& typedKey)
{
    LookupResult result;
    try {
        result.key = trimControlAndBlanks(typedKey);
        if (!isAllDecimalDigits(result.key)) {
            result.outcome = LookupOutcome::BadKey;
            result.message = badKeyMessage(kind, result.key);
            return result;
        }

        queries.histLine.close();
        queries.histPara.close();
        queries.histInicFirm.close();

        Lookup lookup(queries);
        if (!result.key.isEmpty())
            lookup.fillFromKey(kind, result.key);
        lookup.showLineHistory(kind, !result.key.isEmpty());
        lookup.showHistoryViews();
        result.verdict = lookup.verdict();
        return result;
    } catch (...) {
        qCWarning(data::lcData).noquote() << QStringLiteral("lookup failed: ") + data::currentFailureReason();
        for (QueryObject* query :
            { &queries.aux, &queries.histLine, &queries.histPara, &queries.histInicFirm })
            data::resetConnection(*query, settings);
        result.outcome = LookupOutcome::Failed;
        // A valid key clears the verdict before anything can fail.
        result.verdict = FirmwareStatus::Cleared;
        result.message = lookupFailureMessage;
        return result;
    }
}

} // namespace halvreton::lookup
