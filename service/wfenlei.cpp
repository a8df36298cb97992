/*
 * Keeps a ledger's named category lists, one per kind, and answers the client's list, add, rename
 * and delete methods on them. Each handler checks the kind or finds the row by "id" within the
 * caller's ledger, checks the name by storedName and nameTaken, then runs its SQL and answers
 * through changed() with the same three members. A rename also carries the new name onto the
 * people or products that hold the old one. The free helpers parse ids, trim blanks and measure
 * decimal texts for other modules, and module() registers the table and the methods.
 */
#include "wfenlei.h"

#include <algorithm>
#include <optional>

namespace wfenlei {

namespace {

// The only kinds isKind accepts, so a list or insert of any other kind is refused before any query
// runs.
const char *const Kinds[] = {"spfl",    "ck",      "rk",      "ysyf",    "fother1", "fother2",
                             "fother3", "mother1", "mother2", "mother3", "mother4"};

namespace text {
const char BadKind[] = "分类类型不正确";
const char NoName[] = "请填写分类名称";
const char TooLong[] = "分类名称不能超过100个字";
const char Duplicate[] = "该分类已存在，请换一个名称";
const char NotFound[] = "该分类不存在或已被删除";
const char Done[] = "操作成功";
} // namespace text

struct Category
{
    std::int64_t id = 0;
    std::string kind;
    std::string name;
};

// Nothing both for an id that is not a whole number and for a row of another ledger, so either
// ends in the same NotFound refusal.
std::optional<Category> findCategory(Request &request)
{
    std::optional<std::int64_t> id = parseRowId(request.field("id"));
    if (!id)
        return std::nullopt;
    Statement row = request.db.query("SELECT ftype, fname FROM fenlei WHERE ledger = ? AND id = ?",
                                     request.caller.ledger, *id);
    if (!row.next())
        return std::nullopt;
    return Category{*id, row.text(0), row.text(1)};
}

// The typed name as stored: cleaned and trimmed. Sets `refusal` when it cannot be stored.
std::string storedName(const std::string &typed, const char *&refusal)
{
    // Cleaning comes before trimming, so blanks left at an end after cleaning are trimmed too.
    // `refusal` is only ever set, never cleared, so callers start it at nullptr.
    std::string name(trimBlanks(reply::cleanText(typed)));
    if (name.empty())
        refusal = text::NoName;
    else if (characterCount(name) > MaxNameLength)
        refusal = text::TooLong;
    return name;
}

bool nameTaken(Request &request, const std::string &kind, const std::string &name, std::int64_t exceptId)
{
    // `exceptId` skips the row being renamed, so keeping a category's own name is no duplicate;
    // the table's UNIQUE (ledger, ftype, fname) holds the same rule.
    return request.db
        .query("SELECT 1 FROM fenlei WHERE ledger = ? AND ftype = ? AND fname = ? AND id <> ?",
               request.caller.ledger, kind, name, exceptId)
        .next();
}

// Every change answers all three members, so no handler stops on a missing one.
Json changed(const char *status, std::int64_t id, const std::string &name)
{
    Json data = reply::done(text::Done);
    data["xstatus"] = status;
    // The id goes out as a string, as getlist's ids do.
    data["id"] = std::to_string(id);
    data["fname"] = name;
    return data;
}

Json getlist(Request &request)
{
    const std::string &kind = request.field("ftype");
    if (!isKind(kind))
        return reply::failed(text::BadKind);
    Json data = reply::done(text::Done);
    data["items"] = Json::array();
    // Every row of the kind, in id order, with each member read as text.
    Statement rows = request.db.query("SELECT id, fname, fuser FROM fenlei WHERE ledger = ? AND ftype = ?"
                                      " ORDER BY id",
                                      request.caller.ledger, kind);
    while (rows.next())
        data["items"].push_back({{"id", rows.text(0)}, {"fname", rows.text(1)}, {"fuser", rows.text(2)}});
    return data;
}

Json insert(Request &request)
{
    const std::string &kind = request.field("ftype");
    if (!isKind(kind))
        return reply::failed(text::BadKind);
    const char *refusal = nullptr;
    const std::string name = storedName(request.field("fname"), refusal);
    if (refusal)
        return reply::failed(refusal);
    // Insert passes 0 as its `exceptId`.
    if (nameTaken(request, kind, name, 0))
        return reply::failed(text::Duplicate);
    request.db.run("INSERT INTO fenlei (ledger, ftype, fname, fuser) VALUES (?, ?, ?, ?)",
                   request.caller.ledger, kind, name, request.caller.login);
    return changed("add", request.db.lastInsertId(), name);
}

Json update(Request &request)
{
    std::optional<Category> category = findCategory(request);
    if (!category)
        return reply::failed(text::NotFound);
    const char *refusal = nullptr;
    const std::string name = storedName(request.field("fname"), refusal);
    if (refusal)
        return reply::failed(refusal);
    if (nameTaken(request, category->kind, name, category->id))
        return reply::failed(text::Duplicate);
    // The old name in `category` is read before this UPDATE, so the statements below can still
    // match rows by it. Renaming "饮料" to "饮品" in "spfl" turns every product of the ledger classed
    // "饮料" into "饮品".
    request.db.run("UPDATE fenlei SET fname = ? WHERE ledger = ? AND id = ?", name, request.caller.ledger,
                   category->id);
    // Parties and products keep their class by name: a renamed class takes them along.
    if (category->kind == "ck" || category->kind == "rk") {
        request.db.run("UPDATE people SET pclass = ? WHERE ledger = ? AND ptype = ? AND pclass = ?", name,
                       request.caller.ledger, category->kind, category->name);
    } else if (category->kind == "spfl") {
        request.db.run("UPDATE spbase SET b_fenlei = ? WHERE ledger = ? AND b_fenlei = ?", name,
                       request.caller.ledger, category->name);
    }
    return changed("edit", category->id, name);
}

Json remove(Request &request)
{
    std::optional<Category> category = findCategory(request);
    if (!category)
        return reply::failed(text::NotFound);
    // Only the category row goes: people and products that hold its name keep it. The reply names
    // the deleted category by its stored name.
    request.db.run("DELETE FROM fenlei WHERE ledger = ? AND id = ?", request.caller.ledger, category->id);
    return changed("del", category->id, category->name);
}

} // namespace

std::optional<std::int64_t> parseRowId(const std::string &text)
{
    // At most 18 digits, so std::stoll cannot overflow: 999999999999999999 is below 2^63. A sign,
    // a blank or an empty text gives nothing, and "007" gives 7.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

bool isKind(std::string_view kind)
{
    return std::any_of(std::begin(Kinds), std::end(Kinds),
                       [kind](const char *known) { return kind == known; });
}

std::string_view trimBlanks(std::string_view text)
{
    // The unsigned cast keeps the bytes of multi-byte UTF-8 characters (0x80 and up) from counting
    // as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isDecimalText(std::string_view text)
{
    // A leading minus is skipped once. "-" and "." are refused for having no digit, while ".5" and
    // "5." pass.
    std::size_t i = !text.empty() && text.front() == '-' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digit = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

std::size_t significantDigits(std::string_view decimalText)
{
    std::string_view digits = decimalText;
    // Trailing zeros are stripped only from a fraction: "0012.50" becomes "0012.5", then the
    // leading zeros are skipped and 1, 2, 5 counted, giving 3. "1.0" becomes "1" after the point
    // goes too.
    if (digits.find('.') != std::string_view::npos) {
        while (digits.back() == '0')
            digits.remove_suffix(1);
        if (digits.back() == '.')
            digits.remove_suffix(1);
    }
    std::size_t count = 0;
    bool started = false;
    for (char c : digits) {
        if (c < '0' || c > '9')
            continue;
        started = started || c != '0';
        count += started ? 1 : 0;
    }
    return count;
}

void seedDemo(Database &db, std::int64_t ledger, const std::string &user)
{
    // These rows go straight in, with none of the name checks; each kind and name pair appears
    // once, as the UNIQUE constraint needs.
    static const struct
    {
        const char *kind;
        const char *name;
    } demo[] = {
        {"spfl", "饮料"},   {"spfl", "零食"},    {"spfl", "日用品"},      {"ck", "批发客户"},
        {"ck", "零售客户"}, {"rk", "厂家"},      {"rk", "经销商"},        {"ysyf", "货款"},
        {"ysyf", "运费"},   {"fother1", "自提"}, {"fother1", "送货上门"},
    };
    for (const auto &category : demo)
        db.run("INSERT INTO fenlei (ledger, ftype, fname, fuser) VALUES (?, ?, ?, ?)", ledger, category.kind,
               category.name, user);
}

const Module &module()
{
    // getlist answers under two spellings of its method name, and every method needs
    // Access::Token.
    static const Module wfenlei{
        "Wfenlei",
        {
            R"(CREATE TABLE IF NOT EXISTS fenlei (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   ftype TEXT NOT NULL,
                   fname TEXT NOT NULL,
                   fuser TEXT NOT NULL,
                   UNIQUE (ledger, ftype, fname)))",
        },
        {
            {"Wfenlei.getlist", Access::Token, getlist},
            {"Wfenlei.getList", Access::Token, getlist},
            {"Wfenlei.insert", Access::Token, insert},
            {"Wfenlei.update", Access::Token, update},
            {"Wfenlei.delete", Access::Token, remove},
        },
    };
    return wfenlei;
}

} // namespace wfenlei
