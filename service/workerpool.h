#pragma once

// The server's worker threads. The worker that became idle last takes the next
// connection: its caches, its core and its memory arena are still warm. The library's
// own pool wakes the worker that has waited longest, so one request after another runs
// on a cold thread. `idle`, when given, is called each time the last running job ends and
// none is queued: then no connection waits for the server. It runs under the pool's lock,
// so it should only signal.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool : public httplib::TaskQueue
{
public:
    explicit WorkerPool(std::size_t threads, std::function<void()> idle = {});
    ~WorkerPool() override;
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    using Clock = std::chrono::steady_clock;

    void enqueue(std::function<void()> job) override;
    // When the job running on this thread was handed to the pool (for the server: when its
    // connection was accepted); the current time on a thread of no pool.
    static Clock::time_point queuedAt();
    // Runs the jobs still queued, then joins the workers.
    void shutdown() override;

private:
    struct Job
    {
        std::function<void()> run;
        Clock::time_point queuedAt;
    };
    struct Worker
    {
        std::condition_variable wake;
        Job job;
    };

    void work(Worker &self);

    const std::function<void()> m_onIdle;
    std::mutex m_mutex;
    std::size_t m_running = 0;    // handed to a worker and not yet done
    std::vector<Worker *> m_idle; // the last one became idle last
    std::deque<Job> m_queued;
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::thread> m_threads;
};
