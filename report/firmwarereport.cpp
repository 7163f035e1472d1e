#include "report/firmwarereport.h"

#include "common/conversion.h"
#include "common/text.h"
#include "data/dataerror.h"
#include "data/diagnostics.h"
#include "data/queryobject.h"
#include "data/queryset.h"
#include "data/senderthreads.h"
#include "data/sqltext.h"
#include "report/idelist.h"

#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace halvreton::report {

QStringList reportStatement(const QString& ide)
{
    return {
        QStringLiteral("SELECT IDE, IMEI, SIM, FechHora, Obse FROM HistInicFirm"),
        QStringLiteral("WHERE IDE=") + data::sqlValue(ide),
        QStringLiteral("ORDER BY FechHora DESC"),
    };
}

namespace {

// Wide enough to stand under the 19-character SIM title.
const QString unknownSim = QStringLiteral("*00");
const QString unknownSimWidened = QStringLiteral("*00                ");

FirmwareRecord readRecord(const data::QueryResult& result, const QString& queryName)
{
    const auto value = [&](const QString& column) -> const QVariant& {
        return data::firstRowValue(result, column, queryName);
    };
    return {
        data::valueText(value(QStringLiteral("IDE"))),
        data::valueText(value(QStringLiteral("IMEI"))),
        data::valueText(value(QStringLiteral("SIM"))),
        data::valueDateTime(value(QStringLiteral("FechHora"))),
        data::valueText(value(QStringLiteral("Obse"))),
    };
}

// One IDE's answer, or the reason it has none.
struct IdeAnswer {
    data::QueryResult result;
    bool failed = false;
    QString reason;
};

// The statements of a report's IDEs in flight on several connections at once: connection c sends
// the statements of IDEs c, c + n, c + 2n and so on, each once its previous answer is in and the
// answers of all but the last n - 1 IDEs before it have been read, in the list's order. So no more
// than n statements are ahead of the reading, and one connection sends as the report always did. A
// connection is used by its own thread alone. After a failure no statement of a later IDE goes out,
// while those of earlier IDEs still do, so that every IDE before the first failure has its answer.
class OverlappedStatements {
public:
    OverlappedStatements(const QList<data::QueryObject*>& queries, const QStringList& ides)
        : m_queries(queries)
        , m_ides(ides)
        , m_answers(ides.size())
        , m_answered(ides.size(), false)
        , m_last(ides.size() - 1)
    {
        QThreadPool& threads = data::senderThreads(int(queries.size()));
        for (qsizetype c = 0; c < queries.size(); ++c) {
            threads.start([this, c] {
                send(c);
                const std::lock_guard lock(m_mutex);
                --m_sending;
                m_changed.notify_all();
            });
        }
    }
    ~OverlappedStatements()
    {
        stopAfter(-1);
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_sending == 0; });
    }
    OverlappedStatements(const OverlappedStatements&) = delete;
    OverlappedStatements& operator=(const OverlappedStatements&) = delete;

    IdeAnswer take(qsizetype index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_answered[std::size_t(index)]; });
        return std::move(m_answers[std::size_t(index)]);
    }

    // The answer of the IDE has been read and its row written.
    void done(qsizetype index)
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = index + 1;
        }
        m_mayGo.notify_all();
    }

    // No statement of an IDE after `index` goes out from now on.
    void stopAfter(qsizetype index)
    {
        {
            std::lock_guard lock(m_mutex);
            m_last = std::min(m_last, index);
        }
        m_mayGo.notify_all();
    }

    QString queryName(qsizetype index) const { return m_queries.at(index % m_queries.size())->objectName(); }

private:
    void send(qsizetype connection)
    {
        data::QueryObject& query = *m_queries.at(connection);
        for (qsizetype i = connection; i < m_ides.size(); i += m_queries.size()) {
            {
                std::unique_lock lock(m_mutex);
                m_mayGo.wait(lock, [&] { return i > m_last || i < m_done + m_queries.size(); });
                if (i > m_last)
                    return;
            }
            IdeAnswer answer;
            try {
                answer.result = query.execute(data::statementText(reportStatement(m_ides.at(i))));
            } catch (...) {
                answer.failed = true;
                answer.reason = data::currentFailureReason();
            }
            {
                std::lock_guard lock(m_mutex);
                if (answer.failed)
                    m_last = std::min(m_last, i);
                m_answers[std::size_t(i)] = std::move(answer);
                m_answered[std::size_t(i)] = true;
            }
            m_changed.notify_all();
        }
    }

    const QList<data::QueryObject*>& m_queries;
    const QStringList& m_ides;
    std::vector<IdeAnswer> m_answers;
    std::vector<bool> m_answered;
    qsizetype m_last; // the last IDE whose statement may go out
    qsizetype m_done = 0; // the IDEs whose answers have been read
    std::mutex m_mutex;
    std::condition_variable m_changed; // an answer came, or a connection's sender ended
    std::condition_variable m_mayGo; // an answer was read, or the report stops
    qsizetype m_sending = m_queries.size(); // the connections' senders still at work
};

} // namespace

void appendReportRow(QString& rows, int number, const FirmwareRecord& record)
{
    // The one step that can fail goes first, so that a failing record adds nothing to the rows.
    const std::int32_t ide = textToInt(record.ide);
    // Every field is written straight into the rows: a report of thousands of IDEs makes no text
    // per field.
    appendDigits(rows, number, 1);
    rows += u'\t';
    rows += paddedIde(ide);
    rows += u'\t';
    rows += record.imei;
    rows += u'\t';
    rows += record.sim == unknownSim ? unknownSimWidened : record.sim;
    rows += u'\t';
    appendDate(rows, record.fechHora.date, u'/');
    rows += u' ';
    appendTime(rows, record.fechHora.time);
    rows += u'\t';
    // Up to the first ",", or all of it.
    rows += QStringView(record.obse).left(record.obse.indexOf(u','));
    rows += u'\n';
}

ReportResult checkReportList(const QString& typedList, QStringList& ides)
{
    ReportResult result;
    try {
        IdeList list = normaliseIdeList(typedList);
        if (list.text != typedList)
            result.ideList = list.text;
        if (!list.accepted) {
            result.outcome = ReportOutcome::Refused;
            result.message = refusedListMessage;
            return result;
        }
        ides = std::move(list.ides);
    } catch (...) {
        qCWarning(data::lcData).noquote() << QStringLiteral("report failed: ") + data::currentFailureReason();
        result.outcome = ReportOutcome::Failed;
        result.message = reportFailureMessage;
    }
    return result;
}

void queryReportIdes(ReportResult& result, data::QuerySet& queries, const QStringList& ides,
    const ReportProgressFunction& progress, const ReportRowsFunction& rowsWritten,
    const std::atomic_bool* cancelled)
{
    // The IDE being queried, which a failure's diagnostic line names: the first while logging in.
    QString current = ides.value(0);
    try {
        ReportProgress sofar { 0, ides.size(), 0 };
        if (progress)
            progress(sofar);
        // No more connections than IDEs: each would log in for nothing.
        const int wanted
            = std::clamp(int(std::min<qsizetype>(queries.policy().reportConnections, ides.size())), 1,
                data::ConnectionPolicy::mostReportConnections);
        const QList<data::QueryObject*> all(queries.all().begin(), queries.all().end());
        const data::Lease lease = queries.lend(all.first(wanted), wanted, cancelled);
        if (lease.connections() == 0) {
            result.outcome = ReportOutcome::Failed; // cancelled while it waited
            return;
        }
        const QList<data::QueryObject*> senders = all.first(lease.connections());
        OverlappedStatements statements(senders, ides);
        for (qsizetype i = 0; i < ides.size(); ++i) {
            if (cancelled && cancelled->load()) {
                statements.stopAfter(i - 1);
                result.outcome = ReportOutcome::Failed;
                return;
            }
            current = ides.at(i);
            IdeAnswer answer = statements.take(i);
            if (answer.failed)
                throw data::DataError(answer.reason);
            // The first row is the latest record; the others are not read.
            if (!answer.result.rows.isEmpty()) {
                const qsizetype from = result.rows.size();
                appendReportRow(
                    result.rows, sofar.rows + 1, readRecord(answer.result, statements.queryName(i)));
                ++sofar.rows;
                if (rowsWritten) {
                    rowsWritten(QStringView(result.rows).sliced(from));
                    // Whoever is told keeps them: a long report's rows are not held twice.
                    result.rows.truncate(from);
                }
            }
            statements.done(i);
            ++sofar.done;
            if (progress)
                progress(sofar);
        }
        result.message = reportDoneMessage;
    } catch (...) {
        // The window is closing: no message, no reset.
        if (cancelled && cancelled->load()) {
            result.outcome = ReportOutcome::Failed;
            return;
        }
        qCWarning(data::lcData).noquote()
            << (!current.isNull() ? QStringLiteral("report failed at IDE ") + current + QStringLiteral(": ")
                                  : QStringLiteral("report failed: "))
                + data::currentFailureReason();
        data::resetConnection(queries.aux(), queries.settings());
        result.outcome = ReportOutcome::Failed;
        result.message = reportFailureMessage;
    }
}

ReportResult runFirmwareReport(
    data::QuerySet& queries, const QString& typedList, const ReportProgressFunction& progress)
{
    QStringList ides;
    ReportResult result = checkReportList(typedList, ides);
    if (result.outcome == ReportOutcome::Failed)
        data::resetConnection(queries.aux(), queries.settings());
    if (result.outcome != ReportOutcome::Done)
        return result;
    queryReportIdes(result, queries, ides, progress);
    return result;
}

} // namespace halvreton::report
