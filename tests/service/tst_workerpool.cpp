// The stand-in's worker threads: every connection handed to them is served exactly once,
// also when they are all busy and when the server stops meanwhile; the idle hook comes only
// when no connection is being served.

#include "workerpool.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds every job until it is opened.
class Gate
{
public:
    // Blocks the calling job until open() has been called; the predicate form rechecks m_open
    // after every wakeup, so a job that reaches the gate after it opened returns at once.
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    // Sets the flag under the mutex before notifying, so a job cannot check m_open and then sleep
    // past the notification.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    // Never reset, so one Gate serves a single test row.
    bool m_open = false;
};

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyJobRunsOnce_data();
    void everyJobRunsOnce();
    void idleOnlyWhenNoJobRuns_data();
    void idleOnlyWhenNoJobRuns();
};

void TestWorkerPool::everyJobRunsOnce_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("stopWhileBusy");
    QTest::newRow("fewer jobs than workers") << 4 << 2 << false;
    QTest::newRow("jobs wait for a worker") << 2 << 40 << false;
    QTest::newRow("one worker") << 1 << 10 << false;
    QTest::newRow("queued jobs run before the stop") << 2 << 40 << true;
}

void TestWorkerPool::everyJobRunsOnce()
{
    QFETCH(int, workers);
    QFETCH(int, jobs);
    QFETCH(bool, stopWhileBusy);

    std::mutex mutex;
    // One counter per job index; each must end at exactly 1, where 0 means a job was dropped and 2
    // means it ran twice.
    std::vector<int> runs(std::size_t(jobs), 0);
    Gate gate;
    WorkerPool pool{std::size_t(workers)};
    // Every job blocks at the gate, so with 2 workers and 40 jobs, 38 jobs stay queued until the
    // gate opens.
    for (int job = 0; job < jobs; ++job) {
        pool.enqueue([&, job] {
            gate.pass();
            std::lock_guard<std::mutex> lock(mutex);
            ++runs[std::size_t(job)];
        });
    }
    // shutdown() is called from another thread while the workers are still held at the gate, and
    // the gate opens only afterwards; the comparison below then requires the queued jobs to have
    // run before shutdown returned.
    if (stopWhileBusy) {
        std::thread stopper([&] { pool.shutdown(); });
        gate.open();
        stopper.join();
    } else {
        gate.open();
        pool.shutdown();
    }
    QCOMPARE(runs, std::vector<int>(std::size_t(jobs), 1));
}

void TestWorkerPool::idleOnlyWhenNoJobRuns_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("jobs");
    QTest::newRow("jobs wait for a worker") << 2 << 40;
    QTest::newRow("fewer jobs than workers") << 8 << 3;
}

void TestWorkerPool::idleOnlyWhenNoJobRuns()
{
    QFETCH(int, workers);
    QFETCH(int, jobs);

    std::atomic<int> running{0};
    std::atomic<int> done{0};
    std::atomic<int> idleCalls{0};
    std::atomic<int> idleWhileBusy{0};
    Gate gate;
    // The idle hook counts its calls and records any call made while a job was running or not
    // every job had finished.
    WorkerPool pool{std::size_t(workers), [&] {
                        ++idleCalls;
                        if (running > 0 || done < jobs)
                            ++idleWhileBusy;
                    }};
    for (int job = 0; job < jobs; ++job) {
        pool.enqueue([&] {
            // Counted as running before blocking, so a job held at the gate counts as busy for the
            // idle hook.
            ++running;
            gate.pass();
            --running;
            ++done;
        });
    }
    // All jobs are still held at the gate, so the idle hook must not have fired yet.
    QCOMPARE(idleCalls.load(), 0);
    gate.open();
    // Polls until the hook has fired once; with 40 jobs on 2 workers that is still one call, not
    // one per worker or per job.
    QTRY_COMPARE(idleCalls.load(), 1);
    pool.shutdown();
    QCOMPARE(idleCalls.load(), 1);
    QCOMPARE(idleWhileBusy.load(), 0);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
