#include "lookup/terminallookup.h"

#include "common/conversion.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/threads.h"
#include "lookup/lookupstatements.h"


namespace halvreton::lookup {

using data::QueryObject;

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
    Lookup(const data::QuerySet& queries, data::StopToken stop)
        : aux(queries.aux())
        , histLine(queries.histLine())
        , histPara(queries.histPara())
        , histInicFirm(queries.histInicFirm())
        , m_stop(stop)
    {
    }

    bool stopRequested() const { return m_stop.stopRequested(); }

    // The identifier set from the typed key; for an IMEI or a SIM, the terminal found first.
    void identifyFromKey(std::optional<LookupKind> kind, const QString& key)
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
            findTerminal(*kind, key);
            break;
        case LookupKind::Sim:
            ids.sim = key;
            findTerminal(*kind, key);
            break;
        }
    }

    // The terminal of the latest parameter record holding that IMEI or SIM.
    void findTerminal(LookupKind kind, const QString& value)
    {
        data::issueStatement(aux, ideResolutionStatement(kind, value));
        if (rowsOf(aux) >= 1)
            ids.ide = aux.fieldAsText(QStringLiteral("IDE"));
    }

    // The statements of the three views, in rounds. Statements that do not need each other's answers
    // go side by side: the line history waits only where it is what finds the IDE (a lookup by line),
    // and a placeholder row only for the answer it stands in for.
    //
    //   lookup               round 1              round 2                        round 3
    //   by line              line history         the histories of the IDE       placeholders where
    //                                             found, or their placeholders;  the histories
    //                                             the line's placeholder unless  found nothing
    //                                             one record came
    //   by IDE, or by IMEI   line history and     placeholders where they found  -
    //   or SIM, terminal     the two histories    nothing (the line history:
    //   found                                     unless one record came)
    //   empty key, or IMEI   the three            -                              -
    //   or SIM not found     placeholders
    void sendViewStatements(std::optional<LookupKind> kind, bool keyGiven)
    {
        const bool byLine = keyGiven && kind == LookupKind::Line;
        const bool lineByIde = keyGiven && kind && !byLine && ids.ide != dashMarker;
        data::StatementsSideBySide first;
        if (byLine)
            first.add(histLine, lineHistoryByLineStatement(ids.line));
        else if (lineByIde)
            first.add(histLine, lineHistoryByIdeStatement(ids.ide));
        else
            first.add(histLine, lineHistoryPlaceholder(ids));
        if (!byLine)
            addHistories(first);
        first.issue();
        if (stopRequested())
            return;

        // Only a single record identifies the terminal; none or several give the placeholder row.
        const bool lineFound = (byLine || lineByIde) && rowsOf(histLine) == 1;
        if (lineFound && byLine)
            ids.ide = histLine.fieldAsText(QStringLiteral("IDE"));
        data::StatementsSideBySide second;
        if ((byLine || lineByIde) && !lineFound)
            second.add(histLine, lineHistoryPlaceholder(ids));
        if (byLine)
            addHistories(second);
        else
            addPlaceholders(second);
        second.issue();

        if (byLine && !stopRequested()) {
            data::StatementsSideBySide third;
            addPlaceholders(third);
            third.issue();
        }
    }

    // The parameter and firmware histories of a known terminal, or their placeholder rows.
    void addHistories(data::StatementsSideBySide& statements)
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
    void addPlaceholders(data::StatementsSideBySide& statements)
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
    data::StopToken m_stop;
};

} // namespace

LookupResult runLookup(
    data::QuerySet& queries, std::optional<LookupKind> kind, const QString& typedKey, data::StopToken stop)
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
            { &queries.histLine(), &queries.histPara(), &queries.histInicFirm(), &queries.aux() }, 3, stop);
        Lookup lookup(queries, stop);
        if (lease.connections() == 0)
            return result;
        if (!result.key.isEmpty())
            lookup.identifyFromKey(kind, result.key);
        if (lookup.stopRequested())
            return result;
        lookup.sendViewStatements(kind, !result.key.isEmpty());
        result.verdict = lookup.verdict();
        return result;
    } catch (...) {
        // The window is closing: nothing of it is shown, and nothing failed for support to know.
        if (stop.stopRequested())
            return result;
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
