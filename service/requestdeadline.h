#pragma once

// A deadline on reading a request: from the start of a connection's TLS handshake until
// its head and body have been read. A connection that is still sending then (idle, or
// one header line now and then) is shut down, so that it frees its worker and cannot
// hold logins back. Writing the reply is not timed.

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

class RequestDeadline
{
public:
    explicit RequestDeadline(std::chrono::milliseconds limit);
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
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<Connection *> m_open; // read not yet complete
    bool m_stopping = false;
    std::thread m_thread;
};
