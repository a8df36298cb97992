// The stand-in's worker threads: every connection handed to them is served exactly once,
// also when they are all busy and when the server stops meanwhile.

#include "workerpool.h"

#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds every job until it is opened.
class Gate
{
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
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
    bool m_open = false;
};

} // namespace

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyJobRunsOnce_data();
    void everyJobRunsOnce();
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
    std::vector<int> runs(std::size_t(jobs), 0);
    Gate gate;
    WorkerPool pool{std::size_t(workers)};
    for (int job = 0; job < jobs; ++job) {
        pool.enqueue([&, job] {
            gate.pass();
            std::lock_guard<std::mutex> lock(mutex);
            ++runs[std::size_t(job)];
        });
    }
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

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
