/*
 * Runs the pool's jobs on its own threads. `enqueue` hands a job straight to the worker that went
 * idle last, or queues it when no worker is idle. Each worker loops in `work`: it takes its handed
 * job or the oldest queued one, and otherwise parks on the idle stack. One mutex guards the idle
 * stack, the queue, the running count and the stop flag.
 */
#include "workerpool.h"

#include <algorithm>
#include <optional>

namespace {

// Set only while a pool thread runs a job, so `queuedAt` on any other thread falls back to the
// current time.
thread_local std::optional<WorkerPool::Clock::time_point> runningSince;

} // namespace

WorkerPool::WorkerPool(std::size_t threads, std::function<void()> idle) : m_onIdle(std::move(idle))
{
    for (std::size_t i = 0; i < threads; ++i)
        m_workers.push_back(std::make_unique<Worker>());
    for (const std::unique_ptr<Worker> &worker : m_workers)
        m_threads.emplace_back([this, &self = *worker] { work(self); });
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

WorkerPool::Clock::time_point WorkerPool::queuedAt()
{
    return runningSince.value_or(Clock::now());
}

void WorkerPool::enqueue(std::function<void()> run)
{
    Job job{std::move(run), Clock::now()};
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_idle.empty()) {
        m_queued.push_back(std::move(job));
        return;
    }
    Worker *worker = m_idle.back();
    m_idle.pop_back();
    worker->job = std::move(job);
    // Counted here and not in `work`, because a worker takes a handed job without touching the
    // count.
    ++m_running;
    lock.unlock();
    worker->wake.notify_one();
}

void WorkerPool::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    for (const std::unique_ptr<Worker> &worker : m_workers)
        worker->wake.notify_one();
    for (std::thread &thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

void WorkerPool::work(Worker &self)
{
    bool ran = false;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The count drops only after a job this worker ran; the first pass of the loop has
            // none.
            if (ran) {
                --m_running;
                if (m_running == 0 && m_queued.empty() && m_onIdle)
                    m_onIdle();
            }
            if (m_queued.empty() && !m_stopping) {
                m_idle.push_back(&self);
                self.wake.wait(lock, [&] { return self.job.run || m_stopping; });
                // Woken by the stop flag rather than by a job, so it must leave the idle stack,
                // where `enqueue` would otherwise hand it work.
                if (!self.job.run)
                    m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &self));
            }
            if (self.job.run) {
                job = std::move(self.job);
                self.job = Job();
            } else if (!m_queued.empty()) {
                job = std::move(m_queued.front());
                m_queued.pop_front();
                ++m_running;
            } else {
                return; // stopping, and nothing is left to do
            }
        }
        runningSince = job.queuedAt;
        job.run();
        runningSince.reset();
        ran = true;
    }
}
