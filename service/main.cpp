// localservice: the local stand-in of the hosted service.

#include "localservice.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

int main(int argc, char **argv)
{
    std::string error;
    std::optional<ServiceOptions> options = ServiceOptions::parse({argv + 1, argv + argc}, error);
    if (!options) {
        std::fprintf(stderr, "localservice: %s\n%s", error.c_str(), ServiceOptions::Usage);
        return 2;
    }

    // SIGINT and SIGTERM are taken by one thread with sigwait; every other thread,
    // the server's workers included, inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LocalService service(std::move(*options));
    if (!service.start(error)) {
        std::fprintf(stderr, "localservice: %s\n", error.c_str());
        return 1;
    }

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        service.stop();
    });

    std::printf("listening on %s\n", service.baseUrl().c_str());
    std::fflush(stdout);
    service.run();

    // Wakes the stopper when the server ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
