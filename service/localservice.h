#pragma once

// The stand-in service: HTTPS on a loopback address, form posts to "/" answered
// by the dispatcher, and the updater's download at "/down/notejet.fmy".

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ServiceOptions
{
    std::string host = "127.0.0.1";
    int port = 8443; // 0 picks a free port
    std::string certFile;
    std::string keyFile;
    std::string dbFile;
    bool demo = false;
    std::string updateFile;
    std::string updateNotes;
    int updateVersion = 0; // 0: not given
    std::string ownerPasswordFile;

    // Nothing, with `error` set, when the arguments are wrong.
    static std::optional<ServiceOptions> parse(const std::vector<std::string> &args, std::string &error);
    static const char Usage[];
};

class LocalService
{
public:
    explicit LocalService(ServiceOptions options);
    ~LocalService();

    // Opens the database, fills in the demo ledger when asked, loads the certificate
    // and binds the address. False, with `error` set, when any of that fails.
    bool start(std::string &error);
    // "https://HOST:PORT" with the port actually bound.
    std::string baseUrl() const;
    // Serves until stop(); any thread may call stop().
    void run();
    void stop();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
