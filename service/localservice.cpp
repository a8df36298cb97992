#include "localservice.h"

#include "accounts.h"
#include "checkpointer.h"
#include "crypto.h"
#include "dispatcher.h"
#include "modules.h"
#include "reply.h"
#include "requestdeadline.h"
#include "wfstocklist.h"
#include "wmoney.h"
#include "workerpool.h"
#include "wpeople.h"
#include "wspbase.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The demo ledger of a local trial run; nothing else has a built-in password.
const char DemoLogin[] = "demo01";
const char DemoPassword[] = "demo123";
const char DemoName[] = "演示账号";
const char DemoLedger[] = "演示账套";

// Where the updater downloads the new client; the route is a regular expression.
const char UpdatePath[] = "/down/notejet.fmy";
const char UpdateRoute[] = R"(/down/notejet\.fmy)";

// Templates and imports are the largest posts; far above them, far below harm.
constexpr std::size_t MaxBodyBytes = 16 * 1024 * 1024;
// An import of some 40,000 products comes to this: the client shows it and keeps its rows.
const char TooLargeText[] = "提交的数据太多（超过16MB），请分批导入";

// From the TLS handshake to the last byte of the body; a loopback client needs a fraction.
constexpr std::chrono::seconds ReadDeadline{5};
// From the accept to the client's first bytes, which a client sends at once.
constexpr std::chrono::seconds SilentDeadline{1};
// A connection that is slow to send holds its worker until the deadline: enough workers
// that a few such connections leave the logins others to run on.
constexpr std::size_t Workers = 32;
// The longest the write-ahead log grows while requests never pause.
constexpr std::chrono::seconds CheckpointInterval{1};

// The library's default also sets SO_REUSEPORT, with which a second service could
// listen on a port that one already holds and take half of its requests.
void listenSocketOptions(int socket)
{
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

bool isLoopback(const std::string &host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool parseListen(const std::string &text, ServiceOptions &options)
{
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int number = std::stoi(port);
    if (number > 65535)
        return false;
    options.host = host;
    options.port = number;
    return true;
}

std::optional<std::string> readFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The password of the template owner account: the first line of its file.
std::optional<std::string> readOwnerPassword(const std::string &path, std::string &error)
{
    std::optional<std::string> content = readFile(path);
    std::string password = content ? content->substr(0, content->find_first_of("\r\n")) : std::string();
    if (password.empty()) {
        error = content ? "the template owner's password file " + path + " holds no password"
                        : "cannot read the template owner's password file " + path;
        return std::nullopt;
    }
    return password;
}

void seedTemplateOwner(Database &db, const std::optional<std::string> &password)
{
    Transaction transaction(db);
    const bool made =
        accounts::ensureTemplateOwner(db, password ? std::optional(crypto::md5Hex(*password)) : std::nullopt);
    transaction.commit();
    if (!made)
        std::fprintf(stderr,
                     "localservice: the login %s belongs to an ordinary account; no account may change the"
                     " system templates\n",
                     accounts::TemplateOwner);
}

bool parseVersion(const std::string &text, int &version)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    version = std::stoi(text);
    return version > 0;
}

void seedDemo(Database &db)
{
    Transaction transaction(db);
    if (!accounts::loginExists(db, DemoLogin)) {
        const std::int64_t ledger = accounts::createLedger(
            db, DemoLedger, {DemoLogin, DemoName, crypto::md5Hex(DemoPassword), accounts::MainRights, true});
        wpeople::seedDemo(db, ledger, DemoLogin);
        wspbase::seedDemo(db, ledger, DemoLogin);
        wfstocklist::seedDemo(db, ledger, DemoLogin, DemoName);
        wmoney::seedDemo(db, ledger, DemoLogin, DemoName);
    }
    transaction.commit();
    std::fprintf(stderr, "localservice: demo ledger: login %s, password %s\n", DemoLogin, DemoPassword);
}

} // namespace

const char ServiceOptions::Usage[] =
    "usage: localservice --cert FILE --key FILE --db FILE [--listen HOST:PORT] [--demo]\n"
    "                    [--update-file FILE] [--update-notes TEXT] [--update-version N]\n"
    "                    [--owner-password-file FILE]\n"
    "  --listen        loopback address to serve on (default 127.0.0.1:8443; port 0 picks a free one)\n"
    "  --cert, --key   PEM server certificate (with its chain) and private key\n"
    "  --db            SQLite database, created when missing\n"
    "  --demo          add the demo ledger (login demo01, password demo123)\n"
    "  --update-file   file served at /down/notejet.fmy\n"
    "  --update-notes  announce an update with these notes at login\n"
    "  --update-version  the login version of the client in the update file: the update is\n"
    "                  announced only to older clients (default: to every client)\n"
    "  --owner-password-file  file whose first line is the password of the account that owns\n"
    "                  the system print templates (without it, nobody can sign in as that account)\n";

std::optional<ServiceOptions> ServiceOptions::parse(const std::vector<std::string> &args, std::string &error)
{
    ServiceOptions options;
    struct Valued
    {
        const char *name;
        std::string ServiceOptions::*member;
    };
    static const Valued valued[] = {
        {"--cert", &ServiceOptions::certFile},
        {"--key", &ServiceOptions::keyFile},
        {"--db", &ServiceOptions::dbFile},
        {"--update-file", &ServiceOptions::updateFile},
        {"--update-notes", &ServiceOptions::updateNotes},
        {"--owner-password-file", &ServiceOptions::ownerPasswordFile},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--demo") {
            options.demo = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "missing value or unknown option: " + arg;
            return std::nullopt;
        }
        const std::string &value = args[++i];
        if (arg == "--update-version") {
            if (!parseVersion(value, options.updateVersion)) {
                error = "--update-version wants a whole number above 0, got " + value;
                return std::nullopt;
            }
            continue;
        }
        if (arg == "--listen") {
            if (!parseListen(value, options)) {
                error = "--listen wants HOST:PORT, got " + value;
                return std::nullopt;
            }
            continue;
        }
        auto option = std::find_if(std::begin(valued), std::end(valued),
                                   [&](const Valued &v) { return arg == v.name; });
        if (option == std::end(valued)) {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
        options.*(option->member) = value;
    }
    if (options.certFile.empty() || options.keyFile.empty() || options.dbFile.empty()) {
        error = "--cert, --key and --db are required";
        return std::nullopt;
    }
    // The demo account has a published password: never offer it beyond this machine.
    if (!isLoopback(options.host)) {
        error = "only loopback addresses are served, not " + options.host;
        return std::nullopt;
    }
    return options;
}

struct LocalService::Private
{
    ServiceOptions options;
    int port = 0;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> finished{false};
    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<Checkpointer> checkpointer;
    std::unique_ptr<Dispatcher> dispatcher;
    RequestDeadline deadline{ReadDeadline, SilentDeadline};
    std::unique_ptr<httplib::SSLServer> server;

    bool loadCertificate(SSL_CTX &context)
    {
        // Every request comes on a connection of its own and none resumes a session, so
        // session tickets would only add to each handshake.
        deadline.watch(context);
        return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
               SSL_CTX_set_num_tickets(&context, 0) == 1 &&
               SSL_CTX_use_certificate_chain_file(&context, options.certFile.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&context, options.keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&context) == 1;
    }

    void serveUpdate(httplib::Response &response) const
    {
        std::optional<std::string> content =
            options.updateFile.empty() ? std::nullopt : readFile(options.updateFile);
        if (!content) {
            response.status = 404;
            return;
        }
        response.set_content(*content, "application/octet-stream");
    }
};

LocalService::LocalService(ServiceOptions options) : d(std::make_unique<Private>())
{
    d->options = std::move(options);
}

LocalService::~LocalService() = default;

bool LocalService::start(std::string &error)
{
    try {
        // The requests' connections leave checkpoints to the checkpointer.
        d->pool = std::make_unique<ConnectionPool>(d->options.dbFile, /*automaticCheckpoints=*/false);
        {
            std::optional<std::string> ownerPassword;
            if (!d->options.ownerPasswordFile.empty()) {
                ownerPassword = readOwnerPassword(d->options.ownerPasswordFile, error);
                if (!ownerPassword)
                    return false;
            }
            ConnectionPool::Lease db = d->pool->acquire();
            Dispatcher::createSchema(*db, serviceModules());
            seedTemplateOwner(*db, ownerPassword);
            if (d->options.demo)
                seedDemo(*db);
        }
        d->checkpointer = std::make_unique<Checkpointer>(d->options.dbFile, CheckpointInterval);
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }

    d->server = std::make_unique<httplib::SSLServer>(
        [this](SSL_CTX &context) { return d->loadCertificate(context); });
    if (!d->server->is_valid()) {
        error = "cannot load the certificate " + d->options.certFile + " with the key " + d->options.keyFile;
        return false;
    }
    // SQLite would checkpoint inside the commit that fills the log, tens of milliseconds
    // of that request: the checkpointer does it once no connection is being served.
    d->server->new_task_queue = [this] {
        return new WorkerPool(Workers, [this] { d->checkpointer->idle(); });
    };
    d->server->set_socket_options(listenSocketOptions);
    d->server->set_payload_max_length(MaxBodyBytes);
    // The client sends one request per connection; a second one would not be under the deadline.
    d->server->set_keep_alive_max_count(1);
    // Replies are small and written in pieces: without this, Nagle's algorithm and the
    // client's delayed ACK hold every reply back by about 40 ms.
    d->server->set_tcp_nodelay(true);
    // The body is read here rather than by the library, which would refuse any form post over 8 KiB.
    d->server->Post("/", [this](const httplib::Request &request, httplib::Response &response,
                                const httplib::ContentReader &reader) {
        // The client never compresses; an encoded body could inflate far beyond the limit.
        if (request.has_header("Content-Encoding")) {
            RequestDeadline::met();
            response.status = 415;
            return;
        }
        // The library checks a Content-Length only: a chunked body is counted here, as it is decoded.
        std::string body;
        bool tooLarge = false;
        const bool whole = reader([&](const char *data, std::size_t length) {
            tooLarge = length > MaxBodyBytes - body.size();
            if (!tooLarge)
                body.append(data, length);
            return !tooLarge;
        });
        RequestDeadline::met();
        if (!whole) {
            // The library has set 413 already when a Content-Length was too large.
            if (tooLarge || response.status == 413) {
                response.status = 413;
                response.set_content(reply::refused(reply::TooLarge, TooLargeText),
                                     "application/json; charset=utf-8");
            }
            return;
        }
        response.set_content(d->dispatcher->handle(body), "application/json; charset=utf-8");
    });
    d->server->Get(UpdateRoute, [this](const httplib::Request &, httplib::Response &response) {
        RequestDeadline::met();
        d->serveUpdate(response);
    });

    errno = 0;
    if (d->options.port == 0) {
        d->port = d->server->bind_to_any_port(d->options.host);
    } else {
        d->port = d->server->bind_to_port(d->options.host, d->options.port) ? d->options.port : -1;
    }
    if (d->port <= 0) {
        const int cause = errno;
        error = "cannot listen on " + d->options.host + ":" + std::to_string(d->options.port);
        if (cause == EADDRINUSE)
            error += ": the address is in use, another program (another localservice?) listens there";
        else if (cause != 0)
            error += std::string(": ") + std::strerror(cause);
        return false;
    }
    const ServiceConfig config{d->options.updateNotes,
                               d->options.updateFile.empty() ? std::string() : baseUrl() + UpdatePath,
                               d->options.updateVersion};
    d->dispatcher = std::make_unique<Dispatcher>(*d->pool, config, serviceModules());
    return true;
}

std::string LocalService::baseUrl() const
{
    bool v6 = d->options.host.find(':') != std::string::npos;
    std::string host = v6 ? "[" + d->options.host + "]" : d->options.host;
    return "https://" + host + ":" + std::to_string(d->port);
}

void LocalService::run()
{
    if (!d->stopRequested)
        d->server->listen_after_bind();
    d->finished = true;
}

void LocalService::stop()
{
    d->stopRequested = true;
    if (!d->server)
        return;
    // The server only stops once it runs: a stop that comes just before run() waits for it.
    while (!d->finished && !d->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d->server->stop();
}
