#pragma once

// Deadlines on reading a request. A connection that has sent nothing a short while after
// it was accepted is shut down: an idle connection frees its worker at once, and one that
// waited in the queue that long is shut down as soon as a worker takes it, so a crowd of
// idle connections costs the requests behind them no more than that short while. Once it
// has sent its first bytes, a connection has from the start of its TLS handshake until the
// longer deadline to send its head and body; one that is still sending then (one header
// line now and then) is shut down too. Writing the reply is not timed.

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

class RequestDeadline
{
public:
    RequestDeadline(std::chrono::milliseconds limit, std::chrono::milliseconds silentLimit);
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline &) = delete;
    RequestDeadline &operator=(const RequestDeadline &) = delete;

    // Times every connection that `context` accepts from now on.
    void watch(SSL_CTX &context);
    // The connection of this thread has its request read whole.
    static void met();

    struct Connection;

private:
    static void onInfo(const SSL *ssl, int where, int ret);
    static void onFree(void *parent, void *pointer, CRYPTO_EX_DATA *data, int index, long argl, void *argp);
    void watchdog();

    const std::chrono::milliseconds m_limit;
    const std::chrono::milliseconds m_silentLimit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<Connection *> m_open; // read not yet complete
    bool m_stopping = false;
    std::thread m_thread;
};
