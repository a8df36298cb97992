/*
 * Checkpoints on a background thread that sleeps until idle() signals, the interval passes or
 * destruction begins. The two flags are shared under m_mutex, which is released around each
 * checkpoint so idle() and the destructor never wait on one.
 */
#include "checkpointer.h"

#include <cstdio>

Checkpointer::Checkpointer(const std::string &path, std::chrono::milliseconds interval)
    : m_interval(interval), m_db(path)
{
    // Started in the body, after every member including m_db is built, so run() finds a ready
    // connection.
    m_thread = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void Checkpointer::idle()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle = true;
    }
    m_wake.notify_one();
}

void Checkpointer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // A timeout with neither flag set still falls through to a checkpoint.
        m_wake.wait_for(lock, m_interval, [this] { return m_idle || m_stopping; });
        if (m_stopping)
            break;
        m_idle = false;
        lock.unlock();
        try {
            m_db.checkpoint();
        } catch (const DatabaseError &error) {
            // The next turn tries again; the log only grows meanwhile.
            std::fprintf(stderr, "localservice: checkpoint: %s\n", error.what());
        }
        lock.lock();
    }
}
