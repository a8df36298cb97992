// Logins that localservice answers to 8 clients at once on loopback. Every login opens its
// own TLS connection with Nagle's algorithm off, as the client's transport does.
// Ours: the stand-in's "wkuser.login", which checks the password hash and opens a session.
// Baseline: a server of the same make (cpp-httplib over TLS, one request per connection, no
// Nagle, as many workers) that checks the same password hash and answers with the bytes of
// ours' reply. Both are given as the milliseconds one login takes out of the clients' time.

#include "crypto.h"
#include "replyserver.h"
#include "servicefixture.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Clients = 8;
constexpr auto Duration = std::chrono::seconds(5);
constexpr double Goal = 1.5;
// The stand-in's worker threads.
constexpr std::size_t Workers = 32;

struct Target
{
    std::string host;
    int port;
    std::string caFile;
    std::string body;
};

// One login on its own connection; its reply body, empty on a failure.
std::string login(const Target &target)
{
    httplib::SSLClient client(target.host, target.port);
    client.set_ca_cert_path(target.caFile.c_str());
    client.enable_server_certificate_verification(true);
    client.set_tcp_nodelay(true);
    httplib::Result result = client.Post("/", target.body, "application/x-www-form-urlencoded");
    const bool accepted =
        result && result->status == 200 && result->body.find(R"("code":200)") != std::string::npos;
    return accepted ? result->body : std::string();
}

// Logins per second that `Clients` clients get from the target; -1 when one failed.
double loginsPerSecond(const Target &target)
{
    std::atomic<bool> running{true};
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Clients; ++i) {
        clients.emplace_back([&] {
            while (running)
                ++(login(target).empty() ? failed : done);
        });
    }
    std::this_thread::sleep_for(Duration);
    running = false;
    for (std::thread &client : clients)
        client.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed > 0)
        std::fprintf(stderr, "bench_service: %ld logins failed\n", failed.load());
    return failed > 0 ? -1 : double(done) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "bench_service: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    const QUrl url(service.url());
    const std::string password = ServiceFixture::md5Hex("demo123").toStdString();
    const Target ours{url.host().toStdString(), url.port(), service.caFile().toStdString(),
                      ServiceFixture::signedBody({"s=wkuser.login", "ver=17", "u=demo01",
                                                  "p=" + QString::fromStdString(password), "t=1700000000"})
                          .toStdString()};
    const std::string reply = login(ours);
    if (reply.empty()) {
        std::fprintf(stderr, "bench_service: the demo login fails\n");
        return 1;
    }

    // The stand-in's certificate lies beside its CA.
    const QDir certs = QFileInfo(service.caFile()).dir();
    const crypto::PasswordHash stored = crypto::PasswordHash::make(password);
    ReplyServer bare(
        certs.filePath(QStringLiteral("server.pem")), certs.filePath(QStringLiteral("server.key")),
        [&] { (void)stored.matches(password); }, Workers);
    bare.setReply(reply);
    Target baseline = ours;
    baseline.port = bare.port();

    const double oursRate = loginsPerSecond(ours);
    const double baselineRate = loginsPerSecond(baseline);
    if (oursRate <= 0 || baselineRate <= 0)
        return 1;
    std::printf("login_%d_clients: ours %.2f ms, baseline %.2f ms, ratio %.2f (goal %g); %.0f against %.0f "
                "logins/s\n",
                Clients, 1000.0 / oursRate, 1000.0 / baselineRate, baselineRate / oursRate, Goal, oursRate,
                baselineRate);
    return 0;
}
