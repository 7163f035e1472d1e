#include "lookup/terminallookup.h"

#include "common/conversion.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/senderthreads.h"
#include "lookup/lookupstatements.h"

#include <exception>
#include <functional>
#include <vector>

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

// Statements on query objects of their own that go out together and are all waited for. The failure
// raised is the first in the order they were added, as if they had gone one after another.
class SideBySide {
public:
    void add(QueryObject& query, QStringList lines) { m_statements.push_back({ &query, std::move(lines) }); }

    void issue()
    {
        std::vector<std::exception_ptr> failures(m_statements.size());
        std::vector<std::function<void()>> tasks;
        for (std::size_t i = 0; i < m_statements.size(); ++i) {
            tasks.push_back([&, i] {
                try {
                    data::issueStatement(*m_statements[i].first, m_statements[i].second);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        data::runSideBySide(tasks);
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
    }

private:
    std::vector<std::pair<QueryObject*, QStringList>> m_statements;
};

class Lookup {
public:
    Lookup(const data::QuerySet& queries, const std::atomic_bool* cancelled)
        : aux(queries.aux())
        , histLine(queries.histLine())
        , histPara(queries.histPara())
        , histInicFirm(queries.histInicFirm())
        , m_cancelled(cancelled)
    {
    }

    bool cancelled() const { return m_cancelled && m_cancelled->load(); }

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
        data::issueStatement(aux, ideResolutionStatement(column, value));
        if (rowsOf(aux) >= 1)
            ids.ide = aux.fieldAsText(QStringLiteral("IDE"));
    }

    // The three views. Statements that do not need each other's answers go side by side: the line
    // history waits only where it is what finds the IDE (a lookup by line), and a placeholder row
    // only for the answer it stands in for.
    void showViews(std::optional<LookupKind> kind, bool keyGiven)
    {
        const bool byLine = keyGiven && kind == LookupKind::Line;
        const bool lineByIde = keyGiven && kind && !byLine && ids.ide != dashMarker;
        SideBySide first;
        if (byLine)
            first.add(histLine, lineHistoryByLineStatement(ids.line));
        else if (lineByIde)
            first.add(histLine, lineHistoryByIdeStatement(ids.ide));
        else
            first.add(histLine, lineHistoryPlaceholder(ids));
        if (!byLine)
            addHistories(first);
        first.issue();
        if (cancelled())
            return;

        // Only a single record identifies the terminal; none or several give the placeholder row.
        const bool lineFound = (byLine || lineByIde) && rowsOf(histLine) == 1;
        if (lineFound && byLine)
            ids.ide = histLine.fieldAsText(QStringLiteral("IDE"));
        SideBySide second;
        if ((byLine || lineByIde) && !lineFound)
            second.add(histLine, lineHistoryPlaceholder(ids));
        if (byLine)
            addHistories(second);
        else
            addPlaceholders(second);
        second.issue();

        if (byLine && !cancelled()) {
            SideBySide third;
            addPlaceholders(third);
            third.issue();
        }
    }

    // The parameter and firmware histories of a known terminal, or their placeholder rows.
    void addHistories(SideBySide& statements)
    {
        historiesSent = ids.ide != dashMarker;
        if (historiesSent) {
            statements.add(histPara, parameterHistoryStatement(ids.ide));
            statements.add(histInicFirm, firmwareHistoryStatement(ids.ide));
        } else {
            statements.add(histPara, parameterHistoryPlaceholder(ids));
            statements.add(histInicFirm, firmwareHistoryPlaceholder(ids));
        }
    }

    // Placeholder rows where the histories sent found nothing.
    void addPlaceholders(SideBySide& statements)
    {
        if (!historiesSent)
            return;
        if (rowsOf(histPara) == 0)
            statements.add(histPara, parameterHistoryPlaceholder(ids));
        if (rowsOf(histInicFirm) == 0)
            statements.add(histInicFirm, firmwareHistoryPlaceholder(ids));
    }

    FirmwareStatus verdict() const
    {
        // Several records of the latest date give no verdict.
        if (rowsOf(histInicFirm) != 1)
            return FirmwareStatus::Cleared;
        return firmwareVerdict(histInicFirm.fieldAsText(QStringLiteral("FV")));
    }

    QueryObject& aux;
    QueryObject& histLine;
    QueryObject& histPara;
    QueryObject& histInicFirm;
    IdentifierSet ids;
    bool historiesSent = false;

private:
    const std::atomic_bool* m_cancelled;
};

} // namespace

LookupResult runLookup(data::QuerySet& queries, std::optional<LookupKind> kind, const QString& typedKey,
    const std::atomic_bool* cancelled)
{
    LookupResult result;
    try {
        result.key = trimControlAndBlanks(typedKey);
        if (!isAllDecimalDigits(result.key)) {
            result.outcome = LookupOutcome::BadKey;
            result.message = badKeyMessage(kind, result.key);
            return result;
        }

        queries.histLine().close();
        queries.histPara().close();
        queries.histInicFirm().close();

        const data::Lease lease = queries.lend(
            { &queries.histLine(), &queries.histPara(), &queries.histInicFirm(), &queries.aux() }, 3,
            cancelled);
        Lookup lookup(queries, cancelled);
        if (lease.connections() == 0)
            return result;
        if (!result.key.isEmpty())
            lookup.fillFromKey(kind, result.key);
        if (lookup.cancelled())
            return result;
        lookup.showViews(kind, !result.key.isEmpty());
        result.verdict = lookup.verdict();
        return result;
    } catch (...) {
        qCWarning(data::lcData).noquote() << QStringLiteral("lookup failed: ") + data::currentFailureReason();
        for (QueryObject* query : queries.all())
            data::resetConnection(*query, queries.settings());
        result.outcome = LookupOutcome::Failed;
        // A valid key clears the verdict before anything can fail.
        result.verdict = FirmwareStatus::Cleared;
        result.message = lookupFailureMessage;
        return result;
    }
}

} // namespace halvreton::lookup
