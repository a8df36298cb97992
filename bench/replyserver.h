#pragma once

// A server of the same make as the stand-in (cpp-httplib over TLS, one request per
// connection, no Nagle, its worker pool) that answers every post with the reply it was
// last given, after the work it was given, if any: the baseline's transport, so that a
// benchmark's ratio is what the service adds to it.

#include "workerpool.h"

#include <httplib.h>

#include <QString>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ReplyServer
{
public:
    // `work` runs for every post before the reply is written, on one of `workers` threads.
    ReplyServer(const QString &certFile, const QString &keyFile, std::function<void()> work = {},
                std::size_t workers = 4)
        : m_server(certFile.toLocal8Bit().constData(), keyFile.toLocal8Bit().constData()),
          m_work(std::move(work))
    {
        m_server.new_task_queue = [workers] { return new WorkerPool(workers); };
        m_server.set_keep_alive_max_count(1);
        m_server.set_tcp_nodelay(true);
        // The body is read here, as the stand-in reads it: the library refuses a form post over 8 KiB.
        m_server.Post("/", [this](const httplib::Request &, httplib::Response &response,
                                  const httplib::ContentReader &reader) {
            std::string body;
            reader([&body](const char *data, std::size_t length) {
                body.append(data, length);
                return true;
            });
            if (m_work)
                m_work();
            std::lock_guard<std::mutex> lock(m_mutex);
            response.set_content(m_reply, "application/json; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ReplyServer()
    {
        m_server.stop();
        m_thread.join();
    }
    ReplyServer(const ReplyServer &) = delete;
    ReplyServer &operator=(const ReplyServer &) = delete;

    QString url() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }
    int port() const { return m_port; }
    void setReply(std::string reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply = std::move(reply);
    }

private:
    httplib::SSLServer m_server;
    std::function<void()> m_work;
    int m_port = -1;
    std::mutex m_mutex;
    std::string m_reply;
    std::thread m_thread;
};
