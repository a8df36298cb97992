#include "requestdeadline.h"

#include "workerpool.h"

#include <sys/socket.h>

#include <algorithm>

struct RequestDeadline::Connection
{
    RequestDeadline *owner;
    int socket;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::steady_clock::time_point silentDeadline; // until its first bytes come
    bool heard = false;                                   // written by its worker under the lock

    std::chrono::steady_clock::time_point due() const
    {
        return heard ? deadline : std::min(deadline, silentDeadline);
    }
};

namespace {

// The connection whose request the current worker reads: a worker serves one at a time.
thread_local RequestDeadline::Connection *current = nullptr;

int contextIndex = -1;    // SSL_CTX: the RequestDeadline
int connectionIndex = -1; // SSL: its Connection, freed with it

} // namespace

RequestDeadline::RequestDeadline(std::chrono::milliseconds limit, std::chrono::milliseconds silentLimit)
    : m_limit(limit), m_silentLimit(silentLimit), m_thread([this] { watchdog(); })
{}

RequestDeadline::~RequestDeadline()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void RequestDeadline::watch(SSL_CTX &context)
{
    static std::once_flag indexes;
    std::call_once(indexes, [] {
        contextIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        connectionIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &RequestDeadline::onFree);
    });
    SSL_CTX_set_ex_data(&context, contextIndex, this);
    SSL_CTX_set_info_callback(&context, &RequestDeadline::onInfo);
}

void RequestDeadline::met()
{
    Connection *connection = current;
    if (!connection)
        return;
    RequestDeadline &owner = *connection->owner;
    std::lock_guard<std::mutex> lock(owner.m_mutex);
    owner.m_open.erase(connection);
}

// The handshake starts before the client has sent anything, so an idle connection is timed
// too; it has been heard once the handshake has moved past waiting for the client's hello.
void RequestDeadline::onInfo(const SSL *ssl, int where, int)
{
    if (auto *known = static_cast<Connection *>(SSL_get_ex_data(ssl, connectionIndex))) {
        if (!known->heard && (where & SSL_CB_LOOP) && SSL_get_state(ssl) != TLS_ST_BEFORE) {
            std::lock_guard<std::mutex> lock(known->owner->m_mutex);
            known->heard = true;
        }
        return;
    }
    if (!(where & SSL_CB_HANDSHAKE_START))
        return;
    auto *owner = static_cast<RequestDeadline *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex));
    if (!owner)
        return;
    const auto now = std::chrono::steady_clock::now();
    auto *connection = new Connection{owner, SSL_get_fd(ssl), now + owner->m_limit,
                                      WorkerPool::queuedAt() + owner->m_silentLimit};
    SSL_set_ex_data(const_cast<SSL *>(ssl), connectionIndex, connection);
    // Silent all the while it waited for a worker: no need to wait any longer.
    char byte = 0;
    if (connection->silentDeadline <= now &&
        ::recv(connection->socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
        ::shutdown(connection->socket, SHUT_RDWR);
        return;
    }
    current = connection;
    {
        std::lock_guard<std::mutex> lock(owner->m_mutex);
        owner->m_open.insert(connection);
    }
    owner->m_changed.notify_one();
}

// The library frees the connection's SSL before it closes the socket: once this has
// run, the watchdog can no longer reach a socket number that is reused.
void RequestDeadline::onFree(void *, void *pointer, CRYPTO_EX_DATA *, int, long, void *)
{
    auto *connection = static_cast<Connection *>(pointer);
    if (!connection)
        return;
    {
        std::lock_guard<std::mutex> lock(connection->owner->m_mutex);
        connection->owner->m_open.erase(connection);
    }
    if (current == connection)
        current = nullptr;
    delete connection;
}

void RequestDeadline::watchdog()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto next = now + std::chrono::hours(1);
        for (auto it = m_open.begin(); it != m_open.end();) {
            if ((*it)->due() <= now) {
                // Ends the worker's wait for more bytes; the library then closes the connection.
                ::shutdown((*it)->socket, SHUT_RDWR);
                it = m_open.erase(it);
            } else {
                next = std::min(next, (*it)->due());
                ++it;
            }
        }
        m_changed.wait_until(lock, next);
    }
}
