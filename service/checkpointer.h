#pragma once

// Copies the database's write-ahead log back into the database on a thread and a
// connection of its own, while no request waits, instead of inside the commit that
// happens to fill the log: the request connections have automatic checkpoints off.
// While requests never pause, it checkpoints at least every `interval` anyway, so the
// log stays bounded. A checkpoint never blocks a request, nor loses a commit: the log
// holds every committed change until it is copied.

#include "database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Checkpointer
{
public:
    Checkpointer(const std::string &path, std::chrono::milliseconds interval);
    ~Checkpointer();
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    // No request is being served: checkpoint now. Only signals, from any thread.
    void idle();

private:
    void run();

    const std::chrono::milliseconds m_interval;
    Database m_db;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_idle = false;
    bool m_stopping = false;
    std::thread m_thread;
};
