#include "wfstock.h"

#include "amount.h"
#include "jsonrows.h"
#include "pagedquery.h"
#include "wfenlei.h"
#include "wmoney.h"
#include "wreport.h"
#include "wspbaselog.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

namespace wfstock {

namespace {

namespace text {
const char BadSide[] = "单据类型不正确，只能是出库单或入库单";
const char BadDate[] = "日期不正确，请按yyyy-mm-dd填写日期";
const char NoLines[] = "！！请填写上面的表格，至少要有一条商品信息！！";
const char BadLines[] = "商品明细格式不正确";
const char TooManyLines[] = "一张单据最多只能有2000条商品明细";
const char NotFound[] = "该单据不存在或已被删除";
const char NoRight[] = "您没有该操作的权限";
const char Loaded[] = "查询成功";
} // namespace text

constexpr std::size_t MaxLines = 2000;
constexpr std::size_t MaxHeaderLength = 60;
constexpr int HistoryRows = 13;

// The header texts as the client sends them, with the caption a refusal names.
struct HeaderField
{
    const char *name;
    const char *caption;
};
const HeaderField HeaderFields[] = {
    {"fdh", "单号"},      {"fcom", "往来单位"}, {"fpeople", "联系人"}, {"ftel", "电话"},
    {"faddress", "地址"}, {"fother1", "备用1"}, {"fother2", "备用2"},  {"fother3", "备用3"},
};
constexpr std::size_t HeaderCount = std::size(HeaderFields);

// The text members of a line, in their stored order, with the longest text each takes.
struct LineText
{
    const char *name;
    std::size_t limit; // characters
};
const LineText LineTexts[] = {
    {"d_spno", 60}, {"d_spname", 100}, {"d_spxh", 100},   {"d_other1", 100},
    {"d_spdw", 60}, {"d_other2", 100}, {"d_other3", 100},
};
constexpr std::size_t LineTextCount = std::size(LineTexts);

// The number members of a line; `optional` ones read an empty text as 0.
struct LineNumber
{
    const char *name;
    const char *caption;
    bool optional;
};
const LineNumber LineNumbers[] = {
    {"d_spnum", "数量", false},
    {"d_spprice", "单价", false},
    {"d_spmoney", "金额", false},
    {"d_cbprice", "成本单价", true},
};
constexpr std::size_t LineNumberCount = std::size(LineNumbers);

struct Line
{
    std::string texts[LineTextCount];
    double numbers[LineNumberCount] = {};

    double quantity() const { return numbers[0]; }
    double cost() const { return std::round(numbers[3] * numbers[0] * 100.0) / 100.0; }
};

struct Document
{
    std::string side;
    std::string date;
    std::string texts[HeaderCount];
    std::string maker; // display name of the user who saves
    amount::Cents total = 0;
    amount::Cents profit = 0;
    std::vector<Line> lines;
};

// An optional minus, digits and at most one point, with at least one digit.
bool decimal(std::string_view text, double &number)
{
    text = wfenlei::trimBlanks(text);
    if (!wfenlei::isDecimalText(text) || text.size() > 24)
        return false;
    number = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

bool tooManyDigits(std::string_view text)
{
    return wfenlei::significantDigits(wfenlei::trimBlanks(text)) > wfenlei::MaxSignificantDigits;
}

std::string tooManyDigitsRefusal(const std::string &what)
{
    return what + "不能超过" + std::to_string(wfenlei::MaxSignificantDigits) + "位有效数字";
}

bool isSide(const std::string &side)
{
    return side == "ck" || side == "rk";
}

// The stock a document's lines move per unit of quantity.
int stockFactor(const std::string &side)
{
    return side == "ck" ? -1 : 1;
}

// The stock log's reason for what a document's save, change or deletion moved, naming the
// document by the number the user sees ("出库单20261217-105412修改"), or by the service's
// number when it has none.
std::string stockReason(const std::string &side, const std::string &fdh, const std::string &fno,
                        const char *action)
{
    return std::string(side == "ck" ? "出库单" : "入库单") + (fdh.empty() ? fno : fdh) + action;
}

bool mayWrite(const Caller &caller, const std::string &side)
{
    return caller.hasRight("99") || caller.hasRight(side == "ck" ? "1" : "0");
}

// A member of a line as text: strings as they are, numbers as JSON writes them.
std::optional<std::string> memberText(const Json &line, const char *name)
{
    const auto it = line.find(name);
    if (it == line.end() || it->is_null())
        return std::string();
    if (it->is_string())
        return reply::cleanText(it->get<std::string>());
    if (it->is_number())
        return it->dump();
    return std::nullopt;
}

std::string lineRefusal(std::size_t position, const char *what)
{
    return "第" + std::to_string(position) + "行商品的" + what;
}

std::optional<Line> readLine(const Json &member, std::size_t position, std::string &refusal)
{
    if (!member.is_object()) {
        refusal = text::BadLines;
        return std::nullopt;
    }
    Line line;
    for (std::size_t i = 0; i < LineTextCount; ++i) {
        std::optional<std::string> value = memberText(member, LineTexts[i].name);
        if (!value || !reply::clientReadable(*value)) {
            refusal = text::BadLines;
            return std::nullopt;
        }
        if (wfenlei::characterCount(*value) > LineTexts[i].limit) {
            refusal = lineRefusal(position, "内容太长");
            return std::nullopt;
        }
        line.texts[i] = std::move(*value);
    }
    if (wfenlei::trimBlanks(line.texts[1]).empty()) {
        refusal = lineRefusal(position, "名称不能为空");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < LineNumberCount; ++i) {
        const LineNumber &number = LineNumbers[i];
        const std::optional<std::string> value = memberText(member, number.name);
        const bool blank = value && wfenlei::trimBlanks(*value).empty();
        if (!(value && decimal(*value, line.numbers[i])) && !(number.optional && blank)) {
            refusal = lineRefusal(position, number.caption) + "不是数字";
            return std::nullopt;
        }
        if (tooManyDigits(*value)) {
            refusal = tooManyDigitsRefusal(lineRefusal(position, number.caption));
            return std::nullopt;
        }
    }
    return line;
}

std::optional<std::vector<Line>> readLines(const std::string &sinfo, std::string &refusal)
{
    // A document is an array of flat objects: readLine refuses any other member.
    static const jsonrows::Shape shape{MaxLines, jsonrows::names(LineTexts, LineNumbers)};
    const jsonrows::Rows rows = jsonrows::read(sinfo, shape);
    if (rows.status != jsonrows::Status::Read) {
        refusal = rows.status == jsonrows::Status::TooManyRows ? text::TooManyLines : text::BadLines;
        return std::nullopt;
    }
    const Json &array = rows.array;
    if (array.empty()) {
        refusal = text::NoLines;
        return std::nullopt;
    }
    std::vector<Line> lines;
    lines.reserve(array.size());
    for (const Json &member : array) {
        std::optional<Line> line = readLine(member, lines.size() + 1, refusal);
        if (!line)
            return std::nullopt;
        lines.push_back(std::move(*line));
    }
    return lines;
}

// The document of the request, or the message that refuses it.
std::optional<Document> readDocument(const Request &request, std::string &refusal)
{
    Document doc;
    doc.side = request.field("ftype");
    if (!isSide(doc.side)) {
        refusal = text::BadSide;
        return std::nullopt;
    }
    doc.date = request.field("fdate");
    if (!pagedquery::isDate(doc.date)) {
        refusal = text::BadDate;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < HeaderCount; ++i) {
        doc.texts[i] = reply::cleanText(request.field(HeaderFields[i].name));
        if (wfenlei::characterCount(doc.texts[i]) > MaxHeaderLength) {
            refusal =
                std::string(HeaderFields[i].caption) + "不能超过" + std::to_string(MaxHeaderLength) + "个字";
            return std::nullopt;
        }
    }
    doc.maker = reply::cleanText(request.field("fname"));
    if (doc.maker.empty())
        doc.maker = request.caller.name;
    // Money is kept with two decimals.
    const struct
    {
        const char *name;
        const char *caption;
        amount::Cents &cents;
    } amounts[] = {{"fmoney", "合计金额", doc.total}, {"flirun", "利润", doc.profit}};
    for (const auto &a : amounts) {
        double typed = 0;
        if (!decimal(request.field(a.name), typed)) {
            refusal = std::string(a.caption) + "必须是数字";
            return std::nullopt;
        }
        if (tooManyDigits(request.field(a.name))) {
            refusal = tooManyDigitsRefusal(a.caption);
            return std::nullopt;
        }
        const std::optional<amount::Cents> cents = amount::parse(wfenlei::trimBlanks(request.field(a.name)));
        if (!cents) {
            refusal = amount::tooLargeRefusal(a.caption);
            return std::nullopt;
        }
        a.cents = *cents;
    }
    std::optional<std::vector<Line>> lines = readLines(request.field("sinfo"), refusal);
    if (!lines)
        return std::nullopt;
    doc.lines = std::move(*lines);
    return doc;
}

// What a stored document's lines moved goes back onto (factor -1) or off (1) the stock of
// the products they were saved for, logged with `reason` in the stock change log.
void moveStock(Database &db, std::int64_t ledger, std::int64_t doc, int factor, const std::string &reason,
               const std::string &user)
{
    wspbaselog::logDocumentMove(db, ledger, doc, factor, reason, user);
    db.run(R"(UPDATE spbase
              SET b_kunum = b_kunum + ?3 * (SELECT SUM(s.d_spnum) FROM stock s
                                            WHERE s.doc = ?2 AND s.spid = spbase.id)
              WHERE ledger = ?1 AND id IN (SELECT spid FROM stock WHERE doc = ?2))",
           ledger, doc, std::int64_t(factor));
}

// The product each number of a stored document's lines was saved for.
using LineProducts = std::unordered_map<std::string, std::int64_t>;

LineProducts lineProducts(Database &db, std::int64_t doc)
{
    LineProducts products;
    Statement rows = db.query("SELECT d_spno, spid FROM stock WHERE doc = ? AND spid IS NOT NULL", doc);
    while (rows.next())
        products.emplace(rows.text(0), rows.integer(1));
    return products;
}

// Each line belongs to the product its number names: in a changed document the product
// it was saved for (which may have been renumbered since), else the product that has the
// number now. A line whose number names no product moves no stock.
void storeLines(Database &db, std::int64_t ledger, std::int64_t doc, const std::vector<Line> &lines,
                const LineProducts &saved = {})
{
    Statement insert = db.query(
        R"(INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spxh, d_other1, d_spdw, d_other2,
                              d_other3, d_spnum, d_spprice, d_spmoney, d_cbprice, d_cbmoney, spid)
           VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,
                   COALESCE(NULLIF(?16, 0), (SELECT id FROM spbase WHERE ledger = ?1 AND b_spno = ?4 AND ?4 <> ''))))");
    std::int64_t position = 0;
    for (const Line &l : lines) {
        const auto product = saved.find(l.texts[0]);
        insert.bindAll(ledger, doc, ++position, l.texts[0], l.texts[1], l.texts[2], l.texts[3], l.texts[4],
                       l.texts[5], l.texts[6], std::to_string(l.numbers[0]), std::to_string(l.numbers[1]),
                       std::to_string(l.numbers[2]), std::to_string(l.numbers[3]), std::to_string(l.cost()),
                       product == saved.end() ? std::int64_t(0) : product->second);
        insert.next();
        insert.reset();
    }
}

// The document's receivable (outbound) or payable (inbound); what was received or
// paid against it, and who entered it, stay when it is brought up to date.
void storeMoney(Database &db, std::int64_t ledger, const std::string &fno, const Document &d,
                const std::string &user)
{
    Statement before = db.query("SELECT fcom FROM money WHERE ledger = ? AND fno = ?", ledger, fno);
    const std::optional<std::string> oldParty = before.next() ? std::optional(before.text(0)) : std::nullopt;
    db.run(R"(INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fskmoney, fuser, fname)
              VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)
              ON CONFLICT (ledger, fno) DO UPDATE
              SET fdh = excluded.fdh, fcom = excluded.fcom, fdate = excluded.fdate, fmoney = excluded.fmoney)",
           ledger, fno, d.side, d.texts[0], d.texts[1], d.date, amount::text(d.total), user, d.maker);
    if (oldParty && *oldParty != d.texts[1])
        wmoney::receiptsFollowParty(db, ledger, fno, *oldParty);
}

Json saved(Request &request, const char *marker, const std::string &fno, const std::string &side)
{
    const std::optional<std::string> tpl =
        wreport::defaultTemplate(request.db, request.caller.ledger, request.caller.login, side);
    Json data = reply::done(marker);
    data["id"] = fno;
    data["isprint"] = request.field("isprint") == "yes" ? "yes" : "no";
    data["showprint"] = tpl ? "yes" : "no";
    data["jsonmob"] = tpl.value_or(std::string());
    return data;
}

struct Stored
{
    std::int64_t id = 0;
    std::string side;
    std::string user;
    std::string date;
    std::string fdh;
};

std::optional<Stored> findDocument(Request &request)
{
    Statement row =
        request.db.query("SELECT id, ftype, fuser, fdate, fdh FROM fstock WHERE ledger = ? AND fno = ?",
                         request.caller.ledger, request.field("fno"));
    if (request.field("fno").empty() || !row.next())
        return std::nullopt;
    return Stored{row.integer(0), row.text(1), row.text(2), row.text(3), row.text(4)};
}

} // namespace

Json kucuninsert(Request &request)
{
    std::string refusal;
    std::optional<Document> d = readDocument(request, refusal);
    if (!d)
        return reply::failed(refusal);
    if (!mayWrite(request.caller, d->side))
        return reply::failed(text::NoRight);
    const std::int64_t ledger = request.caller.ledger;
    Database &db = request.db;
    db.run(R"(INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fpeople, ftel, faddress,
                                  fother1, fother2, fother3, fmoney, flirun, fuser, fname)
              VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
           ledger, d->side, d->texts[0], d->date, d->texts[1], d->texts[2], d->texts[3], d->texts[4],
           d->texts[5], d->texts[6], d->texts[7], amount::text(d->total), amount::text(d->profit),
           request.caller.login, d->maker);
    const std::int64_t id = db.lastInsertId();
    // The number is the side and the row id: unique, and never reused after a deletion.
    const std::string fno = d->side + std::to_string(id);
    db.run("UPDATE fstock SET fno = ? WHERE id = ?", fno, id);
    storeLines(db, ledger, id, d->lines);
    moveStock(db, ledger, id, stockFactor(d->side), stockReason(d->side, d->texts[0], fno, "保存"),
              request.caller.login);
    storeMoney(db, ledger, fno, *d, request.caller.login);
    return saved(request, "add", fno, d->side);
}

Json kucunupdate(Request &request)
{
    std::string refusal;
    std::optional<Document> d = readDocument(request, refusal);
    if (!d)
        return reply::failed(refusal);
    const Caller &caller = request.caller;
    if (!mayWrite(caller, d->side))
        return reply::failed(text::NoRight);
    std::optional<Stored> old = findDocument(request);
    if (!old || old->side != d->side)
        return reply::failed(text::NotFound);
    if (const std::optional<std::string> refusal = pagedquery::ownRowRefusal(caller, old->user, old->date))
        return reply::failed(*refusal);
    const std::int64_t ledger = caller.ledger;
    Database &db = request.db;
    const std::string &fno = request.field("fno");
    // What was received or paid against the document stays: its total cannot fall below it.
    const amount::Cents settled = wmoney::settledOf(db, ledger, fno);
    if (d->total < settled)
        return reply::failed(wmoney::belowSettledRefusal(settled));
    moveStock(db, ledger, old->id, -stockFactor(old->side), stockReason(old->side, old->fdh, fno, "修改前"),
              caller.login);
    const LineProducts products = lineProducts(db, old->id);
    db.run("DELETE FROM stock WHERE doc = ?", old->id);
    db.run(R"(UPDATE fstock SET fdh = ?, fdate = ?, fcom = ?, fpeople = ?, ftel = ?, faddress = ?,
                                fother1 = ?, fother2 = ?, fother3 = ?, fmoney = ?, flirun = ?
              WHERE id = ?)",
           d->texts[0], d->date, d->texts[1], d->texts[2], d->texts[3], d->texts[4], d->texts[5], d->texts[6],
           d->texts[7], amount::text(d->total), amount::text(d->profit), old->id);
    storeLines(db, ledger, old->id, d->lines, products);
    moveStock(db, ledger, old->id, stockFactor(d->side), stockReason(d->side, d->texts[0], fno, "修改"),
              caller.login);
    storeMoney(db, ledger, fno, *d, old->user);
    return saved(request, "edit", fno, d->side);
}

Json remove(Request &request)
{
    const Caller &caller = request.caller;
    const std::string &side = request.field("ftype");
    // Before the lookup: a caller without the right learns nothing of which numbers exist.
    if (!mayWrite(caller, side))
        return reply::failed(text::NoRight);
    std::optional<Stored> old = findDocument(request);
    if (!old || old->side != side)
        return reply::failed(text::NotFound);
    if (const std::optional<std::string> refusal = pagedquery::ownRowRefusal(caller, old->user, old->date))
        return reply::failed(*refusal);
    // One transaction (the request's): the stock goes back, the lines go with the
    // header, and the receivable or payable with its receipts or payments.
    Database &db = request.db;
    moveStock(db, caller.ledger, old->id, -stockFactor(old->side),
              stockReason(old->side, old->fdh, request.field("fno"), "删除"), caller.login);
    db.run("DELETE FROM money WHERE ledger = ? AND fno = ?", caller.ledger, request.field("fno"));
    db.run("DELETE FROM fstock WHERE id = ?", old->id);
    return reply::done("del");
}

namespace {

Json getlistfno(Request &request)
{
    const Caller &caller = request.caller;
    // Before the lookup, as the delete: a caller without the right learns nothing of which
    // numbers exist, and one with a single side's right nothing of the other side's.
    if (!mayWrite(caller, "ck") && !mayWrite(caller, "rk"))
        return reply::failed(text::NoRight);
    const std::int64_t ledger = caller.ledger;
    Statement head = request.db.query(R"(SELECT id, ftype, fcom, fdate, fdh, fother1, fother2, fpeople, ftel,
                                                faddress, fother3, fmoney, fuser, fname
                                         FROM fstock WHERE ledger = ? AND fno = ?)",
                                      ledger, request.field("fno"));
    if (request.field("fno").empty() || !head.next() || !mayWrite(caller, head.text(1)))
        return reply::failed(text::NotFound);
    static const char *const headTexts[] = {"fcom",    "fdate", "fdh",      "fother1", "fother2",
                                            "fpeople", "ftel",  "faddress", "fother3"};
    Json fitems = Json::object();
    fitems["fno"] = request.field("fno");
    fitems["ftype"] = head.text(1);
    for (int i = 0; i < int(std::size(headTexts)); ++i)
        fitems[headTexts[i]] = head.text(i + 2);
    fitems["fmoney"] = pagedquery::number(head, 11);
    fitems["fuser"] = head.text(12);
    fitems["fname"] = head.text(13);

    Statement rows =
        request.db.query(R"(SELECT d_spno, d_spname, d_spxh, d_other1, d_spdw, d_other2, d_other3,
                                                d_spnum, d_spprice, d_spmoney, d_cbprice
                                         FROM stock WHERE doc = ? ORDER BY position)",
                         head.integer(0));
    static const char *const lineNumbers[] = {"d_spnum", "d_spprice", "d_spmoney", "d_cbprice"};
    Json slist = Json::array();
    while (rows.next()) {
        Json line = Json::object();
        for (int i = 0; i < int(LineTextCount); ++i)
            line[LineTexts[i].name] = rows.text(i);
        for (int i = 0; i < int(std::size(lineNumbers)); ++i)
            line[lineNumbers[i]] = pagedquery::number(rows, int(LineTextCount) + i);
        slist.push_back(std::move(line));
    }
    Json data = reply::done(text::Loaded);
    data["fitems"] = std::move(fitems);
    data["slist"] = std::move(slist);
    return data;
}

// The newest purchase prices of one product number, of every supplier or ("isgys"
// "yes") only of the supplier `d_com`, where an empty `d_com` is the documents that
// name none. A product's lines count under the number it has now, whatever number they
// were saved with; a line of no product counts under its own. A line without a number
// is no product of its own: it has no history.
Json gethistory(Request &request)
{
    if (!mayWrite(request.caller, "rk"))
        return reply::failed(text::NoRight);
    const std::string &spno = request.field("d_spno");
    const bool ownSupplier = request.field("isgys") == "yes";
    Statement rows =
        request.db.query(R"(SELECT f.fdate, s.d_spprice FROM stock s JOIN fstock f ON f.id = s.doc
                                         WHERE f.ftype = 'rk' AND ?2 <> '' AND (?3 = 0 OR f.fcom = ?4)
                                               AND (s.spid = (SELECT id FROM spbase WHERE ledger = ?1 AND b_spno = ?2)
                                                    OR (s.ledger = ?1 AND s.d_spno = ?2 AND s.spid IS NULL))
                                         ORDER BY f.fdate DESC, s.id DESC LIMIT ?5)",
                         request.caller.ledger, spno, std::int64_t(ownSupplier), request.field("d_com"),
                         std::int64_t(HistoryRows));
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        item["d_date"] = rows.text(0);
        item["d_spprice"] = pagedquery::number(rows, 1);
        items.push_back(std::move(item));
    }
    Json data = reply::done(text::Loaded);
    data["items"] = std::move(items);
    return data;
}

void upgrade(Database &db, int version)
{
    if (version < 1) {
        // Lines found their product by its number's text, which a renumbered product no longer has.
        if (!db.hasColumn("stock", "spid")) {
            db.exec("ALTER TABLE stock ADD COLUMN spid INTEGER");
            db.exec(R"(UPDATE stock SET spid = (SELECT p.id FROM spbase p
                                                WHERE p.ledger = stock.ledger AND p.b_spno = stock.d_spno)
                       WHERE d_spno <> '')");
            db.exec("DROP INDEX IF EXISTS stock_doc_product");
        }
        db.exec(R"(UPDATE fstock SET fmoney = ROUND(fmoney, 2), flirun = ROUND(flirun, 2);
                   UPDATE money SET fmoney = ROUND(fmoney, 2))");
    }
    // The stock moves sum a document's lines by product; the in-use check asks for a product's lines.
    db.exec(R"(CREATE INDEX IF NOT EXISTS stock_doc_product_id ON stock(doc, spid);
               CREATE INDEX IF NOT EXISTS stock_product_id ON stock(spid))");
}

} // namespace

const Module &module()
{
    static const Module wfstock{
        "Wfstock",
        {
            // AUTOINCREMENT: a deleted document's number is never given to another.
            R"(CREATE TABLE IF NOT EXISTS fstock (
                   id INTEGER PRIMARY KEY AUTOINCREMENT,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   fno TEXT NOT NULL,
                   ftype TEXT NOT NULL,
                   fdh TEXT NOT NULL DEFAULT '',
                   fdate TEXT NOT NULL,
                   fcom TEXT NOT NULL DEFAULT '',
                   fpeople TEXT NOT NULL DEFAULT '',
                   ftel TEXT NOT NULL DEFAULT '',
                   faddress TEXT NOT NULL DEFAULT '',
                   fother1 TEXT NOT NULL DEFAULT '',
                   fother2 TEXT NOT NULL DEFAULT '',
                   fother3 TEXT NOT NULL DEFAULT '',
                   fmoney REAL NOT NULL DEFAULT 0,
                   flirun REAL NOT NULL DEFAULT 0,
                   fuser TEXT NOT NULL,
                   fname TEXT NOT NULL DEFAULT '',
                   UNIQUE (ledger, fno)))",
            R"(CREATE INDEX IF NOT EXISTS fstock_list ON fstock(ledger, ftype, fdate))",
            // The lines of a document, in the order the user wrote them.
            R"(CREATE TABLE IF NOT EXISTS stock (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   doc INTEGER NOT NULL REFERENCES fstock(id) ON DELETE CASCADE,
                   position INTEGER NOT NULL,
                   d_spno TEXT NOT NULL DEFAULT '',
                   d_spname TEXT NOT NULL,
                   d_spxh TEXT NOT NULL DEFAULT '',
                   d_other1 TEXT NOT NULL DEFAULT '',
                   d_spdw TEXT NOT NULL DEFAULT '',
                   d_other2 TEXT NOT NULL DEFAULT '',
                   d_other3 TEXT NOT NULL DEFAULT '',
                   d_spnum REAL NOT NULL,
                   d_spprice REAL NOT NULL,
                   d_spmoney REAL NOT NULL,
                   d_cbprice REAL NOT NULL DEFAULT 0,
                   d_cbmoney REAL NOT NULL DEFAULT 0,
                   spid INTEGER))",
            R"(CREATE INDEX IF NOT EXISTS stock_doc ON stock(doc, position))",
            R"(CREATE INDEX IF NOT EXISTS stock_product ON stock(ledger, d_spno))",
            // Receivables ("ck" documents, "ys" by hand) and payables ("rk", "yf"):
            // `fno` links a document's record and the receipts or payments against it.
            R"(CREATE TABLE IF NOT EXISTS money (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   fno TEXT NOT NULL,
                   ftype TEXT NOT NULL,
                   fdh TEXT NOT NULL DEFAULT '',
                   fcom TEXT NOT NULL DEFAULT '',
                   fdate TEXT NOT NULL,
                   fmoney REAL NOT NULL DEFAULT 0,
                   fskmoney REAL NOT NULL DEFAULT 0,
                   ysyftitle TEXT NOT NULL DEFAULT '',
                   ysyfclass TEXT NOT NULL DEFAULT '',
                   fuser TEXT NOT NULL,
                   fname TEXT NOT NULL DEFAULT '',
                   UNIQUE (ledger, fno)))",
            R"(CREATE INDEX IF NOT EXISTS money_list ON money(ledger, ftype, fdate))",
        },
        {
            {"Wfstock.getlistfno", Access::Token, getlistfno},
            {"wfstock.getlistfno", Access::Token, getlistfno},
            {"Wfstock.kucuninsert", Access::Token, kucuninsert},
            {"Wfstock.kucunupdate", Access::Token, kucunupdate},
            {"Wfstock.delete", Access::Token, remove},
            // The inbound lines' prices, read from this module's tables.
            {"Wstock.gethistory", Access::Token, gethistory},
        },
        upgrade,
    };
    return wfstock;
}

} // namespace wfstock
