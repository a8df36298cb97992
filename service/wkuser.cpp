#include "wkuser.h"

#include "accounts.h"

#include <ctime>
#include <optional>

namespace wkuser {

namespace {

// Deeper than any settings tree; keeps the recursive cleaning and writing of a stored tree shallow.
constexpr int MaxJsonsetDepth = 16;

const char *const HelpLinks[] = {
    "使用帮助=https://www.example.com/notejet/help",
    "常见问题=https://www.example.com/notejet/faq",
};

std::string today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

Json storedTree(Database &db, std::int64_t ledger)
{
    Statement row = db.query("SELECT jsonset FROM ledgers WHERE id = ?", ledger);
    Json tree = row.next() ? Json::parse(row.text(0), nullptr, false) : Json();
    return tree.is_object() ? tree : Json::parse(accounts::defaultJsonset());
}

// The tree sent, when it is a JSON object no deeper than a settings tree needs.
std::optional<Json> parseTree(const std::string &text)
{
    bool tooDeep = false;
    Json tree = Json::parse(
        text,
        [&tooDeep](int depth, Json::parse_event_t, Json &) {
            tooDeep = tooDeep || depth > MaxJsonsetDepth;
            return !tooDeep;
        },
        false);
    if (tooDeep || !tree.is_object())
        return std::nullopt;
    return tree;
}

// Whether the client that sends this login "ver" is older than the one offered. A version
// that is no whole number is taken as older: the update mends such a client.
bool olderThanOffered(const std::string &ver, int offered)
{
    if (offered <= 0)
        return true;
    if (ver.empty() || ver.size() > 9 || ver.find_first_not_of("0123456789") != std::string::npos)
        return true;
    return std::stoi(ver) < offered;
}

Json login(Request &request)
{
    const Caller &caller = request.caller;
    const ServiceConfig &config = request.config;
    const bool announced =
        !config.updateNotes.empty() && olderThanOffered(request.field("ver"), config.updateVersion);
    Json data = reply::done("登录成功");
    data["sname"] = caller.name;
    data["suser"] = caller.login;
    data["token"] = accounts::openSession(request.db, caller);
    // The forced update uses the address whether or not an update is announced.
    data["upurl"] = config.updateUrl;
    data["svermsg"] = announced ? config.updateNotes : std::string("0");
    data["xdate"] = today();
    data["jsonset"] = storedTree(request.db, caller.ledger);
    data["sauth"] = caller.rights;
    data["help"] = Json::array();
    for (const char *link : HelpLinks)
        data["help"].push_back(link);
    return data;
}

Json jsonset(Request &request)
{
    const std::string &text = request.field("jsonstr");
    if (text.size() > MaxJsonsetBytes)
        return reply::failed("设置内容太长，不能超过64KB");
    std::optional<Json> tree = parseTree(text);
    if (!tree)
        return reply::failed("设置内容格式不正确");
    Json stored = reply::cleanJson(*tree);
    if (!reply::clientReadable(stored))
        return reply::failed("设置内容不能包含反斜杠紧跟字母u");

    // The decimal places are the main account's to change.
    if (!request.caller.hasRight("99")) {
        Json current = storedTree(request.db, request.caller.ledger);
        if (current.contains("mainset"))
            stored["mainset"] = current["mainset"];
        else
            stored.erase("mainset");
    }
    // Kept as sent, unless something had to be taken out of it.
    request.db.run("UPDATE ledgers SET jsonset = ? WHERE id = ?",
                   stored == *tree ? text : reply::serialise(stored), request.caller.ledger);
    return reply::done("设置成功");
}

} // namespace

const Module &module()
{
    static const Module wkuser{
        "wkuser",
        {},
        {
            {"wkuser.login", Access::Password, login},
            {"wkuser.jsonset", Access::Token, jsonset},
        },
    };
    return wkuser;
}

} // namespace wkuser
