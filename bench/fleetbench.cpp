#include "fleetbench.h"

#include "data/odbcbackend.h"
#include "data/queryset.h"
#include "data/threads.h"
#include "lookup/terminallookup.h"
#include "plainodbc.h"
#include "report/firmwarereport.h"
#include "reportbench.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace halvreton::bench {

namespace {

using namespace std::chrono_literals;

// Two seconds of the benchmark are one minute of the working day, so that the idle interval of 30 s
// is one second.
constexpr auto minute = 2s;
constexpr auto measured = 30 * minute;
constexpr int reportIdes = 50;
constexpr int worksOutFor = 300;

// The ODBC backend, counting the logins the server sees.
class CountingBackend : public data::Backend {
public:
    std::unique_ptr<data::BackendConnection> connect(const data::ConnectionSettings& settings) override
    {
        ++logins;
        return m_real.connect(settings);
    }

    std::atomic_int logins = 0;

private:
    data::OdbcBackend m_real;
};

// Ends every desktop's day at once.
class EndOfDay {
public:
    // Waits that long, or less when the day ends; false when it has ended.
    template <typename Duration> bool wait(Duration duration)
    {
        std::unique_lock lock(m_mutex);
        return !m_ended.wait_for(lock, duration, [this] { return m_over; });
    }
    void end()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_ended.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_over = false;
};

// One operator's day at one desktop: lookups every three minutes on average, one in ten of them a
// report instead, and after one in twenty a pause of ten to twenty minutes. The same schedule for the
// same desktop in every run.
void workDay(data::QuerySet& queries, const QStringList& ides, unsigned seed, EndOfDay& day)
{
    std::mt19937 random(seed);
    std::exponential_distribution<double> betweenOperations(1.0 / 3.0); // minutes
    std::uniform_int_distribution<int> chance(0, 99);
    std::uniform_real_distribution<double> pause(10.0, 20.0); // minutes
    std::uniform_int_distribution<qsizetype> anIde(0, ides.size() - 1);
    const auto minutes
        = [](double count) { return std::chrono::duration_cast<std::chrono::milliseconds>(count * minute); };
    while (day.wait(minutes(betweenOperations(random)))) {
        if (chance(random) < 10) {
            QStringList list;
            for (int i = 0; i < reportIdes; ++i)
                list.append(ides.at(anIde(random)));
            report::runReport(report::checkIdeList(list.join(u'\n')), queries);
        } else {
            lookup::runLookup(queries, lookup::LookupKind::Ide, ides.at(anIde(random)));
        }
        if (chance(random) < 5 && !day.wait(minutes(pause(random))))
            break;
    }
}

QString perDesktop(double connections)
{
    return QStringLiteral("%L1").arg(connections, 0, 'f', 2);
}

} // namespace

void benchFleet(FigureTable& table, PlainOdbc& plain, int desktops)
{
    const QStringList ides = sampleIdes(plain, 1000, false);
    CountingBackend backend;
    const data::ConnectionPolicy policy { .idleTimeout = 1 }; // half a minute of the day
    std::vector<std::unique_ptr<data::QuerySet>> fleet;
    for (int i = 0; i < desktops; ++i)
        fleet.push_back(std::make_unique<data::QuerySet>(backend, benchAccount(), policy));

    // Every desktop's statements have sender threads of their own, as each desktop's process would: a
    // report's senders wait for its reader, which would wait for any sender left in the queue.
    data::reserveSenderThreads(desktops * data::ConnectionPolicy::mostReportConnections);
    // A full server is waited out in silence; anything else would be worth a line.
    QLoggingCategory::setFilterRules(QStringLiteral("halvreton.data.info=false"));
    EndOfDay day;
    std::vector<std::thread> operators;
    for (int i = 0; i < desktops; ++i)
        operators.emplace_back([&, i] { workDay(*fleet[std::size_t(i)], ides, unsigned(i + 1), day); });

    // The connections the fleet holds, sampled through the half hour; the idle clocks run on this
    // thread.
    QList<double> held;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        int open = 0;
        for (const std::unique_ptr<data::QuerySet>& queries : fleet)
            open += queries->openConnections();
        held.append(open);
    });
    sample.start(20);
    QEventLoop halfHour;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer::singleShot(measured, &halfHour, &QEventLoop::quit);
    halfHour.exec();
    sample.stop();
    day.end();
    for (std::thread& worker : operators)
        worker.join();
    const double minutes = elapsed.nsecsElapsed() / 1e9 / std::chrono::duration<double>(minute).count();
    QLoggingCategory::setFilterRules(QString());

    double sum = 0;
    double peak = 0;
    for (double open : std::as_const(held)) {
        sum += open;
        peak = std::max(peak, open);
    }
    const double mean = sum / double(held.size());
    double squares = 0;
    for (double open : std::as_const(held))
        squares += (open - mean) * (open - mean);
    // Desktops work independently: their connections add up, and so do the spreads of the sums.
    const double variancePerDesktop = squares / double(held.size()) / desktops;
    const double loginsPerMinute = backend.logins / minutes;
    const double scale = double(worksOutFor) / desktops;
    const double meanThere = mean * scale;
    // Four standard deviations above the mean: more is seen less than once in ten thousand samples.
    const double peakThere = meanThere + 4 * std::sqrt(variancePerDesktop * worksOutFor);

    table.add({ QStringLiteral("fleet of %1 desktops, half a working hour: connections held per desktop, "
                               "average and peak")
                    .arg(desktops),
        perDesktop(mean / desktops) + QStringLiteral(" and ") + perDesktop(peak / desktops)
            + QStringLiteral(" (%1 at once at most)").arg(peak),
        {}, {}, QStringLiteral("—") });
    table.add({ QStringLiteral("fleet of %1 desktops: logins a minute the server sees").arg(desktops),
        QStringLiteral("%L1").arg(loginsPerMinute, 0, 'f', 1), {}, {}, QStringLiteral("—") });
    table.add(
        { QStringLiteral("worked out for %1 desktops: connections held, average and peak").arg(worksOutFor),
            QStringLiteral("%L1 and %L2").arg(meanThere, 0, 'f', 0).arg(std::ceil(peakThere), 0, 'f', 0), {},
            {}, QStringLiteral("—") });
    table.add({ QStringLiteral("worked out for %1 desktops: logins a minute").arg(worksOutFor),
        QStringLiteral("%L1").arg(loginsPerMinute * scale, 0, 'f', 0), {}, {}, QStringLiteral("—") });
}

} // namespace halvreton::bench
