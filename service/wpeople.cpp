/*
 * Serves the ledger's customers and suppliers: listing with class and keyword filters, a paged
 * list of names, adding, editing, deleting and a bulk import. Each request checks the party type
 * and the caller's rights first. Values go through `partyValues` for cleaning and limits, and
 * `nameTaken` keeps names unique per ledger and type once blanks are trimmed. A rename carries the
 * new name into the documents, money rows, receipts and customer prices that name the party. A
 * delete is refused while documents or money rows name the party.
 */
#include "wpeople.h"

#include "jsonrows.h"
#include "wfenlei.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <set>

namespace wpeople {

namespace {

namespace text {
const char BadType[] = "类型不正确，只能是客户或供应商";
const char NoName[] = "请输入名称";
const char Duplicate[] = "该名称已存在，请换一个名称";
const char NotFound[] = "该记录不存在或已被删除";
const char OwnRowsOnly[] = "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
const char Listed[] = "查询成功";
const char CustomerInUse[] = "该客户已有单据或往来账使用，不能删除";
const char SupplierInUse[] = "该供应商已有单据或往来账使用，不能删除";
const char NoCustomerRight[] = "您没有【客户管理权限】，请联系账本管理员。";
const char NoSupplierRight[] = "您没有【供应商管理权限】，请联系账本管理员。";
const char NothingToImport[] = "没有可导入的数据";
const char BadImport[] = "导入数据格式不正确，请参照标准模板";
} // namespace text

// The fields of a party as the client sends them, with the longest text each takes.
struct PartyField
{
    const char *name;
    const char *title;
    // Compared with `wfenlei::characterCount` of the cleaned value, so the limit counts characters
    // as that function counts them.
    std::size_t maxLength;
};
const PartyField PartyFields[] = {
    {"pname", "名称", 100},    {"pclass", "所属分类", 80}, {"ppeople", "联系人", 80}, {"ptel", "电话", 60},
    {"paddress", "地址", 120}, {"pother1", "备用", 120},   {"pother2", "其它", 120},
};
// `partyValues` returns one value per entry in this order; index 0 is the name and index 1 the
// class, and every caller relies on that.
constexpr std::size_t FieldCount = std::size(PartyFields);

// The name lists ask for 18 a page; a larger page than the cap is served capped.
constexpr std::int64_t NamesPerPage = 18;
constexpr std::int64_t MaxNamesPerPage = 200;

struct Party
{
    std::int64_t id = 0;
    std::string type;
    std::string user;
    std::string name;
};

bool isPartyType(const std::string &type)
{
    return type == "ck" || type == "rk";
}

// Looks the party up within the caller's ledger only, so an id from another ledger reads as not
// found, just as an id that does not parse does.
std::optional<Party> findParty(Request &request)
{
    std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    if (!id)
        return std::nullopt;
    Statement row = request.db.query("SELECT ptype, fuser, pname FROM people WHERE ledger = ? AND id = ?",
                                     request.caller.ledger, *id);
    if (!row.next())
        return std::nullopt;
    return Party{*id, row.text(0), row.text(1), row.text(2)};
}

// The main account may change every party, a sub-account only those it entered.
bool mayChange(const Caller &caller, const Party &party)
{
    return caller.hasRight("99") || party.user == caller.login;
}

// The values in PartyFields order, member `name` read as value(name), cleaned; an empty
// class is "未分类". Sets `refusal` to the user's message when the values cannot be stored.
template <class Value>
std::array<std::string, FieldCount> partyValues(const Value &value, std::string &refusal)
{
    std::array<std::string, FieldCount> values;
    for (std::size_t i = 0; i < FieldCount; ++i) {
        const PartyField &field = PartyFields[i];
        values[i] = reply::cleanText(value(field.name));
        // Only the first field that is too long sets the refusal; the later fields are still
        // cleaned.
        if (refusal.empty() && wfenlei::characterCount(values[i]) > field.maxLength)
            refusal = std::string(field.title) + "不能超过" + std::to_string(field.maxLength) + "个字";
    }
    // An empty name overrides any length refusal: a blank name sent with a 90-character contact
    // reports the missing name, not the contact's limit.
    if (wfenlei::trimBlanks(values[0]).empty())
        refusal = text::NoName;
    // Only a class that is blank after trimming is replaced; any other class is stored as typed.
    if (wfenlei::trimBlanks(values[1]).empty())
        values[1] = wfenlei::Unclassified;
    return values;
}

std::array<std::string, FieldCount> sentValues(const Request &request, std::string &refusal)
{
    // Adapts `request.field` to the member lookup that `partyValues` takes; `impexcel` passes a
    // JSON row lookup instead.
    return partyValues([&request](const char *name) -> const std::string & { return request.field(name); },
                       refusal);
}

// Names are compared without their blanks; the people_name index holds them so.
constexpr char NameTakenSql[] =
    "SELECT 1 FROM people WHERE ledger = ? AND ptype = ? AND trim(pname) = ? AND id <> ?";

// Runs a prepared NameTakenSql and then resets it, so that `impexcel` can bind the same statement
// again for each row. Both sides are trimmed, so a name with a trailing blank clashes with the
// same name without it. `exceptId` is the row being edited, so keeping one's own name is no clash.
bool nameTaken(Statement &taken, std::int64_t ledger, const std::string &type, const std::string &name,
               std::int64_t exceptId)
{
    taken.bindAll(ledger, type, std::string(wfenlei::trimBlanks(name)), exceptId);
    const bool found = taken.next();
    taken.reset();
    return found;
}

bool nameTaken(Request &request, const std::string &type, const std::string &name, std::int64_t exceptId)
{
    Statement taken = request.db.query(NameTakenSql);
    return nameTaken(taken, request.caller.ledger, type, name, exceptId);
}

// The client reads the marker and this row id, which is sent as text.
Json changed(const char *marker, std::int64_t id)
{
    Json data = reply::done(marker);
    data["id"] = std::to_string(id);
    return data;
}

Json classList(Request &request, const std::string &type)
{
    // The ledger's own classes first, then any other class a party still carries ("未分类", say).
    Statement rows = request.db.query(
        R"(SELECT fname FROM (
               SELECT fname, 0 AS part, id AS pos FROM fenlei WHERE ledger = ?1 AND ftype = ?2
               UNION ALL
               SELECT DISTINCT pclass, 1, 0 FROM people
                WHERE ledger = ?1 AND ptype = ?2 AND pclass <> ''
                  AND pclass NOT IN (SELECT fname FROM fenlei WHERE ledger = ?1 AND ftype = ?2))
            ORDER BY part, pos, fname)",
        request.caller.ledger, type);
    Json classes = Json::array();
    while (rows.next())
        classes.push_back({{"fname", rows.text(0)}});
    return classes;
}

Json getlist(Request &request)
{
    const std::string &type = request.field("ptype");
    if (!isPartyType(type))
        return reply::failed(text::BadType);
    // With isfenlei=yes the keyword is ignored. A pkey that is present, even an empty one, then
    // selects the parties of exactly that class.
    const bool byClass = request.field("isfenlei") == "yes";
    const bool oneClass = byClass && request.form.has("pkey");
    const std::string_view keyword =
        byClass ? std::string_view() : wfenlei::trimBlanks(request.field("pkey"));
    const bool isload = request.field("isload") == "yes";

    Json data = reply::done(text::Listed);
    data["isload"] = isload ? "yes" : "no";
    if (isload)
        data["fenlei"] = classList(request, type);
    data["items"] = Json::array();
    // Numbered parameters let ?5 stand in all six LIKE tests. ?3 is 0 when no class is chosen and
    // ?5 is empty when there is no keyword, and each of these turns its tests off.
    Statement rows = request.db.query(
        R"(SELECT id, pname, pclass, ppeople, ptel, paddress, pother1, pother2, fuser FROM people
            WHERE ledger = ?1 AND ptype = ?2
              AND (?3 = 0 OR pclass = ?4)
              AND (?5 = '' OR pname LIKE ?5 ESCAPE '\' OR ppeople LIKE ?5 ESCAPE '\'
                   OR ptel LIKE ?5 ESCAPE '\' OR paddress LIKE ?5 ESCAPE '\'
                   OR pother1 LIKE ?5 ESCAPE '\' OR pother2 LIKE ?5 ESCAPE '\')
            ORDER BY id)",
        request.caller.ledger, type, oneClass, oneClass ? request.field("pkey") : std::string(),
        keyword.empty() ? std::string() : containsPattern(keyword));
    // The order matches the SELECT, so `rows.text(i)` fills the key of the same index; every value
    // goes out as text, the id included.
    static const char *const columns[] = {"id",       "pname",   "pclass",  "ppeople", "ptel",
                                          "paddress", "pother1", "pother2", "fuser"};
    while (rows.next()) {
        Json item = Json::object();
        for (int i = 0; i < int(std::size(columns)); ++i)
            item[columns[i]] = rows.text(i);
        data["items"].push_back(std::move(item));
    }
    return data;
}

// New parties come from their management and from the forms that offer one on the spot:
// stock in and out, receivables and payables, customer prices.
bool mayCreate(const Caller &caller)
{
    // Any one of these rights is enough.
    for (const char *right : {"99", "0", "1", "3", "4", "6", "7"})
        if (caller.hasRight(right))
            return true;
    return false;
}

Json insert(Request &request)
{
    const std::string &type = request.field("ptype");
    if (!isPartyType(type))
        return reply::failed(text::BadType);
    if (!mayCreate(request.caller))
        return reply::failed(type == "ck" ? text::NoCustomerRight : text::NoSupplierRight);
    std::string refusal;
    const std::array<std::string, FieldCount> v = sentValues(request, refusal);
    if (!refusal.empty())
        return reply::failed(refusal);
    // A new party has no row yet to skip, so 0 is passed.
    if (nameTaken(request, type, v[0], 0))
        return reply::failed(text::Duplicate);
    // `fuser` records the caller's login, which `mayChange` later compares for a sub-account.
    request.db.run(
        "INSERT INTO people (ledger, ptype, pname, pclass, ppeople, ptel, paddress, pother1, pother2,"
        " fuser) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        request.caller.ledger, type, v[0], v[1], v[2], v[3], v[4], v[5], v[6], request.caller.login);
    return changed("add", request.db.lastInsertId());
}

// Documents, receivables or payables and receipts or payments name their party, as do a
// customer's own prices: they follow a renamed party in the same transaction, so that its
// history stays its own and the in-use check finds what it has.
void followRename(Request &request, const Party &party, const std::string &name)
{
    const std::int64_t ledger = request.caller.ledger;
    // A customer's money rows carry "ck" when a document made them or "ys" when entered by hand; a
    // supplier's carry "rk" or "yf".
    const std::string money = party.type == "ck" ? "ys" : "yf";
    Database &db = request.db;
    // Matches the old stored name exactly, so only rows that named this party take the new name.
    db.run("UPDATE fstock SET fcom = ? WHERE ledger = ? AND ftype = ? AND fcom = ?", name, ledger, party.type,
           party.name);
    db.run("UPDATE money SET fcom = ? WHERE ledger = ? AND ftype IN (?, ?) AND fcom = ?", name, ledger,
           party.type, money, party.name);
    db.run("UPDATE moneyson SET mcom = ? WHERE ledger = ? AND mtype = ? AND mcom = ?", name, ledger, money,
           party.name);
    if (party.type == "ck")
        db.run("UPDATE OR REPLACE spbasekh SET kcom = ? WHERE ledger = ? AND kcom = ?", name, ledger,
               party.name);
}

Json update(Request &request)
{
    std::optional<Party> party = findParty(request);
    if (!party)
        return reply::failed(text::NotFound);
    if (!mayChange(request.caller, *party))
        return reply::failed(text::OwnRowsOnly);
    std::string refusal;
    const std::array<std::string, FieldCount> v = sentValues(request, refusal);
    if (!refusal.empty())
        return reply::failed(refusal);
    if (nameTaken(request, party->type, v[0], party->id))
        return reply::failed(text::Duplicate);
    request.db.run(
        "UPDATE people SET pname = ?, pclass = ?, ppeople = ?, ptel = ?, paddress = ?, pother1 = ?,"
        " pother2 = ? WHERE ledger = ? AND id = ?",
        v[0], v[1], v[2], v[3], v[4], v[5], v[6], request.caller.ledger, party->id);
    // Compared untrimmed, so a change only in the blanks around a name still moves every row that
    // names it.
    if (v[0] != party->name)
        followRename(request, *party, v[0]);
    return changed("edit", party->id);
}

// Whether a document or a receivable or payable names the party.
bool inUse(Request &request, const Party &party)
{
    const std::int64_t ledger = request.caller.ledger;
    const std::string money = party.type == "ck" ? "ys" : "yf";
    // LIMIT 1 lets each query stop at its first match; the second query runs only when the first
    // finds nothing.
    return request.db
               .query("SELECT 1 FROM fstock WHERE ledger = ? AND ftype = ? AND fcom = ? LIMIT 1", ledger,
                      party.type, party.name)
               .next() ||
           request.db
               .query("SELECT 1 FROM money WHERE ledger = ? AND ftype IN (?, ?) AND fcom = ? LIMIT 1", ledger,
                      party.type, money, party.name)
               .next();
}

// A whole number of at least 1 from a paging field; `fallback` for any other text.
std::int64_t pageNumber(const std::string &text, std::int64_t fallback)
{
    const std::optional<std::int64_t> n = wfenlei::parseRowId(text);
    // Zero, negatives and text that does not parse give the fallback: "0" with fallback 1 gives 1.
    return n && *n >= 1 ? *n : fallback;
}

// One page of names of one kind, for the lazily paged name lists: "pname" only, a
// page shorter than `perpage` is the last.
Json getListPageNames(Request &request)
{
    const std::string &type = request.field("ftype");
    if (!isPartyType(type))
        return reply::failed(text::BadType);
    const std::int64_t perpage =
        std::min<std::int64_t>(pageNumber(request.field("perpage"), NamesPerPage), MaxNamesPerPage);
    // Capping the page where its offset still fits keeps (page - 1) * perpage from overflowing.
    // With perpage 18, page 3 reads from offset 36, that is rows 37 to 54 in id order.
    const std::int64_t page = std::min<std::int64_t>(pageNumber(request.field("page"), 1),
                                                     std::numeric_limits<std::int64_t>::max() / perpage);
    // A blank filter lists every name of the type.
    const std::string filter(wfenlei::trimBlanks(request.field("xlike")));
    Statement rows = request.db.query(
        R"(SELECT pname FROM people
            WHERE ledger = ?1 AND ptype = ?2 AND (?3 = '' OR pname LIKE ?4 ESCAPE '\')
            ORDER BY id LIMIT ?5 OFFSET ?6)",
        request.caller.ledger, type, filter, filter.empty() ? std::string() : containsPattern(filter),
        perpage, (page - 1) * perpage);
    Json data = reply::done(text::Listed);
    data["page"] = page;
    data["items"] = Json::array();
    while (rows.next())
        data["items"].push_back({{"pname", rows.text(0)}});
    return data;
}

Json remove(Request &request)
{
    std::optional<Party> party = findParty(request);
    if (!party)
        return reply::failed(text::NotFound);
    if (!mayChange(request.caller, *party))
        return reply::failed(text::OwnRowsOnly);
    // The refusal message follows the party's type.
    if (inUse(request, *party))
        return reply::failed(party->type == "ck" ? text::CustomerInUse : text::SupplierInUse);
    request.db.run("DELETE FROM people WHERE ledger = ? AND id = ?", request.caller.ledger, party->id);
    // A customer's own prices go with it, as a product's do.
    if (party->type == "ck")
        request.db.run("DELETE FROM spbasekh WHERE ledger = ? AND kcom = ?", request.caller.ledger,
                       party->name);
    return changed("del", party->id);
}

bool mayImport(const Caller &caller, const std::string &type)
{
    // The main account, or the import right of this type: right 6 for customers and right 7 for
    // suppliers.
    return caller.hasRight("99") || caller.hasRight(type == "ck" ? "6" : "7");
}

std::string rowPrefix(std::size_t row)
{
    // Rows count from 1 for the user, so index 0 reads as row 1.
    return "第" + std::to_string(row + 1) + "行：";
}

// All rows or none: the request's one transaction rolls back on any refusal. A name
// that the file repeats, or that the ledger has, is refused as the editor refuses it.
Json impexcel(Request &request)
{
    const std::string &type = request.field("ptype");
    if (!isPartyType(type))
        return reply::failed(text::BadType);
    if (!mayImport(request.caller, type))
        return reply::failed(type == "ck" ? text::NoCustomerRight : text::NoSupplierRight);
    const std::string &pinfo = request.field("pinfo");
    // Built on the first import. It limits the rows to MaxImportRows and takes the PartyFields
    // names.
    static const jsonrows::Shape shape{jsonrows::MaxImportRows, jsonrows::names(PartyFields)};
    const jsonrows::Rows read = jsonrows::read(pinfo, shape);
    const Json &rows = read.array;
    // Checked first, so an overlong file gets its own message and not the format one.
    if (read.status == jsonrows::Status::TooManyRows)
        return reply::failed(jsonrows::TooManyImportRows);
    // An empty pinfo or an empty array is nothing to import. Any other failed read, or rows the
    // client could not read back, is a format error.
    if (pinfo.empty() || (read.status == jsonrows::Status::Read && rows.empty()))
        return reply::failed(text::NothingToImport);
    if (read.status != jsonrows::Status::Read || !reply::clientReadable(rows))
        return reply::failed(text::BadImport);
    // The trimmed names already seen in this file, so a repeat is caught before the ledger is
    // queried.
    std::set<std::string> names;
    // Both statements are prepared once and bound again for each row.
    Statement taken = request.db.query(NameTakenSql);
    Statement insert = request.db.query(
        "INSERT INTO people (ledger, ptype, pname, pclass, ppeople, ptel, paddress, pother1, pother2, fuser)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json &row = rows[i];
        // Cleared when the row is not an object or when any member is not a string; a missing
        // member is read as empty.
        bool texts = row.is_object();
        const std::string none;
        const auto value = [&](const char *name) -> const std::string & {
            const auto it = texts ? row.find(name) : row.end();
            if (!texts || it == row.end())
                return none;
            if (!it->is_string()) {
                texts = false;
                return none;
            }
            return it->get_ref<const std::string &>();
        };
        std::string refusal;
        const std::array<std::string, FieldCount> v = partyValues(value, refusal);
        // Checked before the value refusal, so a row holding a number reports the format and not a
        // length.
        if (!texts)
            return reply::failed(rowPrefix(i) + text::BadImport);
        if (!refusal.empty())
            return reply::failed(rowPrefix(i) + refusal);
        const std::string name(wfenlei::trimBlanks(v[0]));
        // Rows inserted earlier in this loop are already in the ledger, but the set catches a
        // repeat first, so the query does not run for it.
        if (!names.insert(name).second || nameTaken(taken, request.caller.ledger, type, v[0], 0))
            return reply::failed(rowPrefix(i) + "名称“" + name + "”已存在，或与表格中其它行重复");
        insert.bindAll(request.caller.ledger, type, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                       request.caller.login);
        // `next` executes the insert; `reset` readies the statement for the next row.
        insert.next();
        insert.reset();
    }
    return reply::done("add");
}

} // namespace

std::string containsPattern(std::string_view keyword)
{
    // Example: 50%_off becomes %50\%\_off%, so the % and _ inside it match only themselves.
    std::string pattern = "%";
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

void seedDemo(Database &db, std::int64_t ledger, const std::string &user)
{
    // Categories come first, since the parties below name their classes by text.
    wfenlei::seedDemo(db, ledger, user);
    static const struct
    {
        const char *type, *name, *pclass, *contact, *tel, *address;
    } demo[] = {
        {"ck", "华联超市", "批发客户", "王经理", "0571-88001234", "杭州市西湖区文三路88号"},
        {"ck", "张记便利店", "零售客户", "张三", "13800138000", "杭州市拱墅区湖墅南路12号"},
        {"ck", "李四", "零售客户", "李四", "13900139000", "杭州市上城区解放路5号"},
        {"rk", "宏达食品厂", "厂家", "赵厂长", "0571-86005678", "杭州市余杭区临平工业园"},
        {"rk", "鑫源商贸", "经销商", "钱经理", "13700137000", "杭州市滨江区江南大道66号"},
    };
    // Inserted without the name check and without pother1 and pother2, which take their empty
    // defaults.
    for (const auto &party : demo) {
        db.run("INSERT INTO people (ledger, ptype, pname, pclass, ppeople, ptel, paddress, fuser)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               ledger, party.type, party.name, party.pclass, party.contact, party.tel, party.address, user);
    }
}

const Module &module()
{
    // Built once. The schema statements create the table and its two indexes; people_name serves
    // the trimmed-name test. The method table maps request names to handlers, with getlist under
    // two spellings.
    static const Module wpeople{
        "Wpeople",
        {
            R"(CREATE TABLE IF NOT EXISTS people (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   ptype TEXT NOT NULL,
                   pname TEXT NOT NULL,
                   pclass TEXT NOT NULL DEFAULT '',
                   ppeople TEXT NOT NULL DEFAULT '',
                   ptel TEXT NOT NULL DEFAULT '',
                   paddress TEXT NOT NULL DEFAULT '',
                   pother1 TEXT NOT NULL DEFAULT '',
                   pother2 TEXT NOT NULL DEFAULT '',
                   fuser TEXT NOT NULL))",
            R"(CREATE INDEX IF NOT EXISTS people_ledger ON people(ledger, ptype, pclass))",
            R"(CREATE INDEX IF NOT EXISTS people_name ON people(ledger, ptype, trim(pname)))",
        },
        {
            {"Wpeople.getlist", Access::Token, getlist},
            {"Wpeople.getList", Access::Token, getlist},
            {"wpeople.insert", Access::Token, insert},
            {"wpeople.update", Access::Token, update},
            {"Wpeople.delete", Access::Token, remove},
            {"Wpeople.impexcel", Access::Token, impexcel},
            {"Wpeople.getListPageNames", Access::Token, getListPageNames},
        },
    };
    return wpeople;
}

} // namespace wpeople
