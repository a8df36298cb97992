#include "ledgerusers.h"

#include "accounts.h"
#include "crypto.h"
#include "wfenlei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>

namespace ledgerusers {

const char *const RightNames[] = {"入库权限",     "出库权限",       "库存查询权限",
                                  "应收应付权限", "客户报价权限",   "统计分析权限",
                                  "客户管理权限", "供应商管理权限", "商品资料管理权限"};
const int RightCount = int(std::size(RightNames));

namespace {

namespace text {
const char LoginTaken[] = "该用户名已被注册，请换一个用户名";
const char BadLogin[] = "用户名仅限英文和数字，6到30位";
const char ShortPassword[] = "密码太短啦，至少要有6位！";
const char ReservedPassword[] = "“4.1-7.2”是系统保留的文字，表示不修改密码，不能用作密码，请换一个密码";
const char LongPassword[] = "密码太长啦，不能超过30位";
const char BlankPassword[] = "密码前后不能有空格";
const char BadEmail[] = "密保邮箱格式不正确";
const char NoSuchPair[] = "用户名或邮箱不正确";
const char MainOnly[] = "只有管理员账号有该权限，子账号没有权限";
const char NotYou[] = "只能修改自己的密码";
const char WrongOldPassword[] = "原密码不正确";
const char BadRights[] = "权限设置不正确";
const char NoSuchUser[] = "该用户不存在";
const char LongName[] = "姓名太长啦，不能超过80个字";
const char MailFailed[] = "邮件发送失败，请稍后再试";
} // namespace text

constexpr std::size_t MinLength = 6;
constexpr std::size_t MaxLogin = 30;
constexpr std::size_t MaxPassword = 30;
constexpr std::size_t MaxEmail = 80;
constexpr std::size_t MaxName = 80;

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool validLogin(const std::string &login)
{
    if (login.size() < MinLength || login.size() > MaxLogin)
        return false;
    for (char c : login)
        if (!isAsciiAlnum(c))
            return false;
    return true;
}

// The refusal for a plain password, or nothing when it can be stored. A password with
// blanks around it could never be typed again: login hashes what is typed.
const char *passwordRefusal(const std::string &password)
{
    if (wfenlei::trimBlanks(password).size() != password.size())
        return text::BlankPassword;
    const std::size_t length = wfenlei::characterCount(password);
    if (length < MinLength)
        return text::ShortPassword;
    if (length > MaxPassword)
        return text::LongPassword;
    return nullptr;
}

// Rights as a sub-account may hold them: "x" (none), or distinct indexes of RightNames
// separated by ",". Never "99": a modified client could otherwise make itself the main account.
bool validRights(const std::string &rights)
{
    if (rights == "x")
        return true;
    std::set<int> seen;
    std::size_t start = 0;
    while (start <= rights.size()) {
        std::size_t comma = rights.find(',', start);
        if (comma == std::string::npos)
            comma = rights.size();
        const std::string part = rights.substr(start, comma - start);
        if (part.size() != 1 || part[0] < '0' || part[0] >= '0' + RightCount ||
            !seen.insert(part[0] - '0').second)
            return false;
        start = comma + 1;
    }
    return true;
}

// "[name]" per right held, as the client shows them.
std::string rightsText(const std::string &rights)
{
    std::string shown;
    for (char c : rights)
        if (c >= '0' && c < '0' + RightCount)
            shown += std::string("[") + RightNames[c - '0'] + "]";
    return shown;
}

bool isMain(const Caller &caller)
{
    return caller.hasRight("99");
}

std::string verifierInput(const std::string &plain)
{
    return crypto::md5Hex(plain);
}

void setPassword(Database &db, std::int64_t user, const std::string &plain)
{
    accounts::setPassword(db, user, verifierInput(plain));
}

// Taken by another account, whatever the case of its letters, or kept for the service's own.
bool loginTaken(Database &db, const std::string &login)
{
    return accounts::loginReserved(login) || accounts::loginExists(db, login);
}

std::string timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// The stand-in's mail goes to the folder "outbox" beside its database.
std::string outboxFolder(Database &db)
{
    Statement row = db.query("PRAGMA database_list");
    const std::string file = row.next() ? row.text(2) : std::string();
    return (std::filesystem::absolute(file).parent_path() / "outbox").string();
}

// One file per message. The mail holds a password: only the service's own user may read
// the folder and its files.
bool writeMail(const std::string &folder, const std::string &to, const std::string &subject,
               const std::string &body)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && (errno != EEXIST || ::chmod(folder.c_str(), 0700) != 0))
        return false;
    const std::string file = folder + "/" + timestamp() + "-" + crypto::randomHex(4) + ".txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = "To: " + to + "\nSubject: " + subject + "\n\n" + body;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += std::size_t(n);
    }
    return ::close(fd) == 0 && written == text.size();
}

// Sign-up: a new ledger with its main account, the default settings tree and nothing else.
Json xreg(Request &request)
{
    const std::string &login = request.field("u");
    const std::string password(wfenlei::trimBlanks(request.field("p")));
    const std::string email(wfenlei::trimBlanks(request.field("e")));
    if (!validLogin(login))
        return reply::failed(text::BadLogin);
    if (const char *refusal = passwordRefusal(password))
        return reply::failed(refusal);
    if (email.size() < MinLength || email.size() > MaxEmail || email.find('@') == std::string::npos)
        return reply::failed(text::BadEmail);
    if (loginTaken(request.db, login))
        return reply::failed(text::LoginTaken);
    const std::int64_t ledger = accounts::createLedger(
        request.db, login, {login, login, verifierInput(password), accounts::MainRights, true});
    request.db.run("INSERT INTO account_contacts (user, email, channel)"
                   " SELECT id, ?, ? FROM users WHERE ledger = ? AND is_main = 1",
                   email, reply::cleanText(request.field("qd")), ledger);
    return reply::done("注册成功");
}

// Recovery: the service keeps no password it could send, so it sets a new one and mails that.
Json lost(Request &request)
{
    const std::string &login = request.field("u");
    const std::string email(wfenlei::trimBlanks(request.field("e")));
    if (email.empty())
        return reply::failed(text::NoSuchPair);
    // The name as the login finds it: whatever its case, the spelling typed first.
    Statement row =
        request.db.query("SELECT u.id, u.login FROM users u JOIN account_contacts c ON c.user = u.id"
                         " WHERE u.login = ? COLLATE NOCASE AND u.is_main = 1 AND c.email = ?"
                         " ORDER BY u.login = ? DESC, u.id LIMIT 1",
                         login, email, login);
    if (!row.next())
        return reply::failed(text::NoSuchPair);
    const std::int64_t user = row.integer(0);
    const std::string password = crypto::randomHex(5);
    setPassword(request.db, user, password);
    // Whoever signed in with the old password is signed out.
    accounts::endSessions(request.db, user);
    const std::string body = "您好，" + row.text(1) + "：\n\n您的账本管理员密码已重置为：" + password +
                             "\n请登陆后在“系统设置 - 修改密码”中修改为您自己的密码。\n";
    if (!writeMail(outboxFolder(request.db), email, "找回管理员密码", body))
        return reply::failed(text::MailFailed);
    return reply::done("新密码已发送到您的密保邮箱（本地服务：见数据库旁的 outbox 文件夹）");
}

Json repwd(Request &request)
{
    const Caller &caller = request.caller;
    if (!isMain(caller))
        return reply::failed(text::MainOnly);
    if (request.field("suser") != caller.login)
        return reply::failed(text::NotYou);
    if (!accounts::checkPassword(request.db, caller.login, verifierInput(request.field("pwdold"))))
        return reply::failed(text::WrongOldPassword);
    const std::string &password = request.field("pwdnew");
    if (const char *refusal = passwordRefusal(password))
        return reply::failed(refusal);
    setPassword(request.db, caller.user, password);
    // The other sessions were opened with the old password; this one stays.
    accounts::endSessions(request.db, caller.user, request.field("token"));
    return reply::done("密码修改成功");
}

Json getauths(Request &request)
{
    if (!isMain(request.caller))
        return reply::failed(text::MainOnly);
    Json data = reply::done("ok");
    data["items"] = Json::array();
    for (const char *name : RightNames)
        data["items"].push_back(name);
    return data;
}

Json getusers(Request &request)
{
    if (!isMain(request.caller))
        return reply::failed(text::MainOnly);
    Json data = reply::done("ok");
    data["items"] = Json::array();
    Statement row = request.db.query("SELECT id, login, name, rights FROM users"
                                     " WHERE ledger = ? AND is_main = 0 ORDER BY id",
                                     request.caller.ledger);
    while (row.next()) {
        const std::string rights = row.text(3);
        data["items"].push_back(Json{{"id", row.integer(0)},
                                     {"suser", row.text(1)},
                                     {"sname", row.text(2)},
                                     {"sauth", rights},
                                     {"xauths", rightsText(rights)}});
    }
    return data;
}

// A sub-account of the caller's ledger: by id, or by login name for a row the list
// added since it was loaded (it has no id yet). Never the main account.
std::optional<std::int64_t> subAccount(Request &request, const std::string &id, const std::string &login)
{
    Statement row = id.empty() ? request.db.query("SELECT id FROM users WHERE ledger = ? AND is_main = 0"
                                                  " AND login = ?",
                                                  request.caller.ledger, login)
                               : request.db.query("SELECT id FROM users WHERE ledger = ? AND is_main = 0"
                                                  " AND CAST(id AS TEXT) = ?",
                                                  request.caller.ledger, id);
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

// What useradd and useredit check alike; the refusal, or nothing.
const char *accountRefusal(Request &request)
{
    if (!isMain(request.caller))
        return text::MainOnly;
    if (!validRights(request.field("a")))
        return text::BadRights;
    if (wfenlei::characterCount(request.field("n")) > MaxName)
        return text::LongName;
    return nullptr;
}

Json useradd(Request &request)
{
    if (const char *refusal = accountRefusal(request))
        return reply::failed(refusal);
    const std::string &login = request.field("u");
    const std::string &password = request.field("p");
    if (!validLogin(login))
        return reply::failed(text::BadLogin);
    if (password == KeepPassword)
        return reply::failed(text::ReservedPassword);
    if (const char *refusal = passwordRefusal(password))
        return reply::failed(refusal);
    if (loginTaken(request.db, login))
        return reply::failed(text::LoginTaken);
    const std::int64_t id =
        accounts::addUser(request.db, request.caller.ledger,
                          {login, request.field("n"), verifierInput(password), request.field("a"), false});
    Json data = reply::done("保存成功");
    data["id"] = id;
    return data;
}

Json useredit(Request &request)
{
    if (const char *refusal = accountRefusal(request))
        return reply::failed(refusal);
    const std::optional<std::int64_t> user = subAccount(request, request.field("sid"), request.field("u"));
    if (!user)
        return reply::failed(text::NoSuchUser);
    const std::string &password = request.field("p");
    if (password != KeepPassword) {
        if (const char *refusal = passwordRefusal(password))
            return reply::failed(refusal);
        setPassword(request.db, *user, password);
        accounts::endSessions(request.db, *user);
    }
    // The login name stays: it is what the account signs in with.
    request.db.run("UPDATE users SET name = ?, rights = ? WHERE id = ?", reply::cleanText(request.field("n")),
                   request.field("a"), *user);
    return reply::done("保存成功");
}

Json userdelete(Request &request)
{
    if (!isMain(request.caller))
        return reply::failed(text::MainOnly);
    const std::optional<std::int64_t> user = subAccount(request, std::string(), request.field("u"));
    if (!user)
        return reply::failed(text::NoSuchUser);
    request.db.run("DELETE FROM sessions WHERE user = ?", *user);
    request.db.run("DELETE FROM users WHERE id = ?", *user);
    return reply::done("del");
}

} // namespace

const Module &module()
{
    static const Module users{
        "ledgerusers",
        {
            // The main account's security e-mail and the channel it signed up through.
            R"(CREATE TABLE IF NOT EXISTS account_contacts (
                   user INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
                   email TEXT NOT NULL,
                   channel TEXT NOT NULL DEFAULT ''))",
        },
        {
            {"wkuser.xreg", Access::Open, xreg},
            {"Wkuser.lost", Access::Open, lost},
            {"wkuser.repwd", Access::Token, repwd},
            {"wkuser.getusers", Access::Token, getusers},
            {"wkuser.getauths", Access::Token, getauths},
            {"wkuser.useradd", Access::Token, useradd},
            {"wkuser.useredit", Access::Token, useredit},
            {"wkuser.userdelete", Access::Token, userdelete},
        },
    };
    return users;
}

} // namespace ledgerusers
