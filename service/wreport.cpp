/*
 * Keeps the print templates of the stock and money documents. Each module's system template is
 * read once per process from an .html file and stored once per database as a public row with no
 * ledger. Every caller sees the public rows and his own. A caller copies a visible template to
 * make his own; only his own copies, or any visible template for the template owner account, may
 * be renamed, rewritten or deleted. A caller may mark one own template per module as his default
 * in the ledger, and `defaultTemplate` returns it.
 */
#include "wreport.h"

#include "accounts.h"
#include "wfenlei.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace wreport {

namespace {

// Longest template name in characters, and longest template text in bytes.
constexpr std::size_t MaxTitleLength = 60;
// 2 MiB, that is 2097152 bytes, compared in `updatemob` with the byte size of the cleaned text.
constexpr std::size_t MaxTemplateBytes = 2 * 1024 * 1024;

namespace text {
const char BadModule[] = "模板类型不正确";
const char NotFound[] = "该模板不存在或已被删除";
const char NoTitle[] = "请填写模板名称";
const char TooLong[] = "模板名称不能超过60个字";
const char TooLarge[] = "模板内容太大，无法保存";
const char Unreadable[] = "模板内容含有无法保存的字符（\\u）";
const char NotOwn[] = "请复制为自定义模板后，操作自己的模板";
const char CopyFirst[] = "请复制为自定义模板后操作";
const char Done[] = "操作成功";
} // namespace text

const char SystemClass[] = "系统模板";
const char OwnClass[] = "自定义模板";

struct SystemTemplate
{
    const char *module;
    const char *title;
    const char *remark;
};

// The only modules `isModule` accepts. Each also names its template file: the module followed by
// .html.
const SystemTemplate SystemTemplates[] = {
    {"ck", "销售出库单", "241×140毫米，二等分纸"},
    {"rk", "入库单", "241×140毫米，二等分纸"},
    {"ysmoney", "收款单", "241×93毫米，三等分纸"},
    {"yfmoney", "付款单", "241×93毫米，三等分纸"},
};

bool isModule(const std::string &module)
{
    return std::any_of(std::begin(SystemTemplates), std::end(SystemTemplates),
                       [&](const SystemTemplate &t) { return module == t.module; });
}

std::string programFolder()
{
    std::vector<char> path(4096);
    // Reads the running program's path from /proc. `readlink` writes no terminating zero, so the
    // returned length bounds the string; on failure the current folder "." is used.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return ".";
    const std::string exe(path.data(), std::size_t(length));
    // Keeps the folder part: /opt/app/server gives /opt/app.
    return exe.substr(0, exe.rfind('/'));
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

std::optional<std::string> systemTemplateText(const std::string &module)
{
    // The folder next to the program is tried first, then the build's ZEPO_TEMPLATE_SOURCE. The
    // first readable file wins, so ysmoney comes from <folder>/ysmoney.html.
    for (const std::string &folder : {programFolder() + "/templates", std::string(ZEPO_TEMPLATE_SOURCE)}) {
        if (std::optional<std::string> content = readFile(folder + "/" + module + ".html"))
            return content;
    }
    return std::nullopt;
}

// The template files, read once per process.
const std::vector<std::pair<std::string, std::string>> &systemTemplateFiles()
{
    static std::vector<std::pair<std::string, std::string>> files;
    static std::once_flag once;
    // `call_once` makes concurrent first requests load the files only once. A missing file is left
    // out and is not looked for again while the process runs.
    std::call_once(once, [] {
        for (const SystemTemplate &t : SystemTemplates) {
            if (std::optional<std::string> content = systemTemplateText(t.module))
                files.emplace_back(t.module, reply::cleanText(*content));
        }
    });
    return files;
}

// Stores the system template of `module` once per database: one that the owner
// account deleted stays deleted.
void ensureSystemTemplate(Database &db, const std::string &module)
{
    // A row in report_seeds marks the module as seeded in this database, whatever has happened to
    // its template since.
    if (db.query("SELECT 1 FROM report_seeds WHERE rmodule = ?", module).next())
        return;
    const auto &files = systemTemplateFiles();
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const auto &f) { return f.first == module; });
    const auto design = std::find_if(std::begin(SystemTemplates), std::end(SystemTemplates),
                                     [&](const SystemTemplate &t) { return module == t.module; });
    // Without a file no seed row is written, so a later getlist tries again.
    if (file == files.end() || design == std::end(SystemTemplates))
        return;
    // A NULL ledger and public 1 make the template visible in every ledger; its fuser is the
    // template owner account.
    db.run("INSERT INTO reports (ledger, rtitle, rclass, rother, fuser, rmodule, rinfo, public)"
           " VALUES (NULL, ?, ?, ?, ?, ?, ?, 1)",
           design->title, SystemClass, design->remark, accounts::TemplateOwner, module, file->second);
    // Written after the template, so the mark is set only once the row exists.
    db.run("INSERT INTO report_seeds (rmodule) VALUES (?)", module);
}

struct Report
{
    std::int64_t id = 0;
    std::string fuser;
    std::string module;
    std::string rinfo;
    bool own = false; // made by the caller, in the caller's ledger
};

// The template `rid` names, when the caller may see it: a public one (the system
// templates are) or one of his own.
std::optional<Report> findVisible(Request &request)
{
    std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("rid"));
    if (!id)
        return std::nullopt;
    const Caller &caller = request.caller;
    // The fourth column computes `own` in SQL. For a system template the comparison with its NULL
    // ledger is NULL, never true.
    Statement row = request.db.query("SELECT fuser, rmodule, rinfo, ledger = ? AND fuser = ? FROM reports"
                                     " WHERE id = ? AND (public = 1 OR (ledger = ? AND fuser = ?))",
                                     caller.ledger, caller.login, *id, caller.ledger, caller.login);
    if (!row.next())
        return std::nullopt;
    return Report{*id, row.text(0), row.text(1), row.text(2), row.integer(3) != 0};
}

// The account the service made, not any account that bears its name.
bool isTemplateOwner(const Request &request)
{
    return request.caller.templateOwner;
}

bool mayChange(const Request &request, const Report &report)
{
    // The template owner account may change any template it can see, the system ones included; any
    // other caller may change only his own copies.
    return report.own || isTemplateOwner(request);
}

// A template name as stored; sets `refusal` when it cannot be.
std::string storedTitle(const std::string &typed, const char *&refusal)
{
    // Cleaned, then trimmed. The first failing check sets the refusal and skips the rest; when all
    // pass, `refusal` is left as it was, so callers start it at nullptr.
    std::string title(wfenlei::trimBlanks(reply::cleanText(typed)));
    if (title.empty())
        refusal = text::NoTitle;
    else if (wfenlei::characterCount(title) > MaxTitleLength)
        refusal = text::TooLong;
    else if (!reply::clientReadable(Json(title)))
        refusal = text::Unreadable;
    return title;
}

Json getlist(Request &request)
{
    const std::string &module = request.field("rtype");
    if (!isModule(module))
        return reply::failed(text::BadModule);
    // Seeds the module's system template the first time it is listed in this database.
    ensureSystemTemplate(request.db, module);
    Json data = reply::done(text::Done);
    data["items"] = Json::array();
    Statement rows = request.db.query(
        "SELECT r.id, r.rtitle, r.rclass, r.rother, r.fuser, r.rmodule, r.rinfo,"
        " EXISTS (SELECT 1 FROM report_defaults d WHERE d.report = r.id AND d.ledger = ? AND d.login = ?)"
        " FROM reports r WHERE r.rmodule = ? AND (r.public = 1 OR (r.ledger = ? AND r.fuser = ?))"
        " ORDER BY r.ledger IS NOT NULL, r.id",
        request.caller.ledger, request.caller.login, module, request.caller.ledger, request.caller.login);
    while (rows.next()) {
        data["items"].push_back({{"rtitle", rows.text(1)},
                                 {"id", rows.integer(0)},
                                 {"rclass", rows.text(2)},
                                 {"rother", rows.text(3)},
                                 {"fuser", rows.text(4)},
                                 {"rmodule", rows.text(5)},
                                 {"printid", rows.integer(7) ? request.caller.login : std::string()},
                                 {"rinfo", rows.text(6)}});
    }
    return data;
}

Json insertone(Request &request)
{
    // Any visible template may be copied: a system one, another caller's public one, or one's own.
    std::optional<Report> source = findVisible(request);
    if (!source)
        return reply::failed(text::NotFound);
    const char *refusal = nullptr;
    const std::string title = storedTitle(request.field("rtitle"), refusal);
    if (refusal)
        return reply::failed(refusal);
    // The copy takes the stored text and module of its source, never the client's.
    request.db.run("INSERT INTO reports (ledger, rtitle, rclass, rother, fuser, rmodule, rinfo, public)"
                   " VALUES (?, ?, ?, '', ?, ?, ?, 0)",
                   request.caller.ledger, title, OwnClass, request.caller.login, source->module,
                   source->rinfo);
    Json data = reply::done("add");
    data["id"] = request.db.lastInsertId();
    data["rtitle"] = title;
    data["rclass"] = OwnClass;
    data["rmodule"] = source->module;
    return data;
}

// The template of a change that needs the owner or the owner account; sets `refusal` otherwise.
std::optional<Report> changeable(Request &request, const char *&refusal, const char *notAllowed)
{
    std::optional<Report> report = findVisible(request);
    if (!report)
        refusal = text::NotFound;
    else if (!mayChange(request, *report))
        refusal = notAllowed;
    // `refusal` is set exactly when nullopt is returned, and the callers test `refusal`.
    return refusal ? std::nullopt : report;
}

Json updatetitle(Request &request)
{
    const char *refusal = nullptr;
    std::optional<Report> report = changeable(request, refusal, text::NotOwn);
    // The title is checked only when the template passed, so a not-found or not-allowed refusal is
    // not overwritten by a title refusal.
    const std::string title = refusal ? std::string() : storedTitle(request.field("rtitle"), refusal);
    if (refusal)
        return reply::failed(refusal);
    request.db.run("UPDATE reports SET rtitle = ? WHERE id = ?", title, report->id);
    return reply::done("edit");
}

Json updatemob(Request &request)
{
    const char *refusal = nullptr;
    std::optional<Report> report = changeable(request, refusal, text::NotOwn);
    if (refusal)
        return reply::failed(refusal);
    const std::string rinfo = reply::cleanText(request.field("rinfo"));
    // Cleaned before the size test, so the limit applies to the text that is stored.
    if (rinfo.size() > MaxTemplateBytes)
        return reply::failed(text::TooLarge);
    if (!reply::clientReadable(Json(rinfo)))
        return reply::failed(text::Unreadable);
    request.db.run("UPDATE reports SET rinfo = ? WHERE id = ?", rinfo, report->id);
    // A marker of its own: the client's markers would rename, add or delete a row.
    return reply::done("mob");
}

Json remove(Request &request)
{
    const char *refusal = nullptr;
    // A caller who may not change the template gets the copy-first message.
    std::optional<Report> report = changeable(request, refusal, text::CopyFirst);
    if (refusal)
        return reply::failed(refusal);
    request.db.run("DELETE FROM reports WHERE id = ?", report->id);
    return reply::done("del");
}

// The caller's own template `rid`; sets `refusal` otherwise.
std::optional<Report> own(Request &request, const char *&refusal)
{
    std::optional<Report> report = findVisible(request);
    if (!report)
        refusal = text::NotFound;
    else if (!report->own)
        refusal = text::CopyFirst;
    return refusal ? std::nullopt : report;
}

Json setprintid(Request &request)
{
    const char *refusal = nullptr;
    std::optional<Report> report = own(request, refusal);
    if (refusal)
        return reply::failed(refusal);
    // The rtype sent must be the template's module, so a default cannot be filed under another
    // module.
    if (report->module != request.field("rtype"))
        return reply::failed(text::BadModule);
    // The upsert keeps one default per ledger, login and module, replacing any earlier one.
    request.db.run("INSERT INTO report_defaults (ledger, login, rmodule, report) VALUES (?, ?, ?, ?)"
                   " ON CONFLICT (ledger, login, rmodule) DO UPDATE SET report = excluded.report",
                   request.caller.ledger, request.caller.login, report->module, report->id);
    return reply::done("setdefault");
}

Json qxprintid(Request &request)
{
    const char *refusal = nullptr;
    std::optional<Report> report = own(request, refusal);
    if (refusal)
        return reply::failed(refusal);
    // Removes the default only when it is this template; a different default of the same module
    // stays.
    request.db.run("DELETE FROM report_defaults WHERE ledger = ? AND login = ? AND report = ?",
                   request.caller.ledger, request.caller.login, report->id);
    return reply::done("qxdefault");
}

Json setpublic(Request &request)
{
    // Only the template owner account may publish; any other caller gets the copy-first message.
    if (!isTemplateOwner(request))
        return reply::failed(text::CopyFirst);
    std::optional<Report> report = findVisible(request);
    if (!report)
        return reply::failed(text::NotFound);
    // Through `findVisible`, only a template the owner account can see is published.
    request.db.run("UPDATE reports SET public = 1 WHERE id = ?", report->id);
    return reply::done("setpublic");
}

} // namespace

std::optional<std::string> defaultTemplate(Database &db, std::int64_t ledger, const std::string &login,
                                           const std::string &module)
{
    // The default set by setprintid for this login in this ledger. Returns nullopt when none is
    // set or when its template no longer exists, since the join then finds no row.
    Statement row = db.query("SELECT r.rinfo FROM report_defaults d JOIN reports r ON r.id = d.report"
                             " WHERE d.ledger = ? AND d.login = ? AND d.rmodule = ?",
                             ledger, login, module);
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

const Module &module()
{
    // report_seeds has one row per seeded module and no ledger column, so seeding happens once per
    // database. The report_defaults key allows each login at most one default per module in a
    // ledger.
    static const Module wreport{
        "Wreport",
        {
            // ledger is NULL for the system templates, which every ledger sees.
            R"(CREATE TABLE IF NOT EXISTS reports (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER REFERENCES ledgers(id) ON DELETE CASCADE,
                   rtitle TEXT NOT NULL,
                   rclass TEXT NOT NULL,
                   rother TEXT NOT NULL,
                   fuser TEXT NOT NULL,
                   rmodule TEXT NOT NULL,
                   rinfo TEXT NOT NULL,
                   public INTEGER NOT NULL DEFAULT 0))",
            R"(CREATE INDEX IF NOT EXISTS reports_module ON reports (rmodule, fuser))",
            R"(CREATE TABLE IF NOT EXISTS report_seeds (rmodule TEXT PRIMARY KEY))",
            R"(CREATE TABLE IF NOT EXISTS report_defaults (
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   login TEXT NOT NULL,
                   rmodule TEXT NOT NULL,
                   report INTEGER NOT NULL REFERENCES reports(id) ON DELETE CASCADE,
                   PRIMARY KEY (ledger, login, rmodule)))",
        },
        {
            {"Wreport.getlist", Access::Token, getlist},
            {"Wreport.updatetitle", Access::Token, updatetitle},
            {"Wreport.insertone", Access::Token, insertone},
            {"Wreport.delete", Access::Token, remove},
            {"Wreport.setprintid", Access::Token, setprintid},
            {"Wreport.qxprintid", Access::Token, qxprintid},
            {"Wreport.setpublic", Access::Token, setpublic},
            {"Wreport.updatemob", Access::Token, updatemob},
        },
    };
    return wreport;
}

} // namespace wreport
