// Logins per second that localservice answers to 8 clients at once on loopback.
// Every login opens its own TLS connection, as the client's requests do.

#include "servicefixture.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Clients = 8;
constexpr auto Duration = std::chrono::seconds(5);

struct Target
{
    std::string host;
    int port;
    std::string caFile;
    std::string body;
};

bool login(const Target &target)
{
    httplib::SSLClient client(target.host, target.port);
    client.set_ca_cert_path(target.caFile.c_str());
    client.enable_server_certificate_verification(true);
    httplib::Result result = client.Post("/", target.body, "application/x-www-form-urlencoded");
    return result && result->status == 200 && result->body.find(R"("code":200)") != std::string::npos;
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
    const Target target{url.host().toStdString(), url.port(), service.caFile().toStdString(),
                        ServiceFixture::signedBody({"s=wkuser.login", "ver=17", "u=demo01",
                                                    "p=" + ServiceFixture::md5Hex("demo123"), "t=1700000000"})
                            .toStdString()};
    if (!login(target)) {
        std::fprintf(stderr, "bench_service: the demo login fails\n");
        return 1;
    }

    std::atomic<bool> running{true};
    std::atomic<long> done{0};
    std::atomic<long> failed{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Clients; ++i) {
        clients.emplace_back([&] {
            while (running)
                ++(login(target) ? done : failed);
        });
    }
    std::this_thread::sleep_for(Duration);
    running = false;
    for (std::thread &client : clients)
        client.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (failed > 0)
        std::fprintf(stderr, "bench_service: %ld logins failed\n", failed.load());
    std::printf("logins_per_second: ours %.0f/s (%d clients)\n", double(done) / seconds, Clients);
    return failed > 0 ? 1 : 0;
}
