/*
 * Keeps a ledger's receivables and payables and the receipts and payments that settle them, with
 * every amount handled as whole cents. Each method checks the caller's right, reads and cleans the
 * client's fields, looks the stored row up within the caller's ledger, and refuses with a message
 * at the first failed check. A record's fskmoney holds what its receipts have settled. Inserting,
 * changing or deleting a receipt rewrites that value from the stored amounts, and a record's own
 * amount may never fall below it. Records made from documents ("ck", "rk") count on the same sides
 * but cannot be changed or deleted here. The two lists share pagedList over SQL built from macros,
 * and module() registers the receipts table, the methods and the upgrade.
 */
#include "wmoney.h"

#include "amount.h"
#include "pagedquery.h"
#include "wfenlei.h"
#include "wreport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

namespace wmoney {

namespace {

namespace text {
// Refusal texts sent back to the client; DocumentMade and DocumentMadeTail are joined around an
// action by documentMadeRefusal.
const char NoRight[] = "您没有【应收应付权限】，请联系账本管理员。";
const char BadSide[] = "类型不正确，只能是应收款或应付款";
const char BadDate[] = "日期不正确，请按yyyy-mm-dd填写日期";
const char NoAmount[] = "请输入金额";
const char BadAmount[] = "金额必须是数字";
const char NotPositive[] = "金额必须大于0";
const char TooManyDigits[] = "金额不能超过15位有效数字";
const char NoParty[] = "单位不能为空";
const char NoName[] = "请输入名称";
const char NoClass[] = "请设置所属分类";
const char NoParent[] = "该应收应付款不存在或已被删除";
const char NotFound[] = "该记录不存在或已被删除";
const char OverCeiling[] = "金额不能大于未结清的欠款，目前欠款：";
const char BelowSettled[] = "金额不能小于已收付的金额：";
const char DocumentMade[] = "该条记录，由出入库单自动生成，不能在这里";
const char DocumentMadeTail[] = "，需要在出入库单管理里面，";
} // namespace text

// Amounts are whole cents (amount.h): 0.1 + 0.2 settles a receivable of 0.3, and a
// record of 999.99 takes no receipt of 0.004 once settled.
amount::Cents storedAmount(const Statement &row, int column)
{
    // The stored column is read as text and turned into cents by amount.h, so a REAL such as 860.5
    // becomes 86050.
    return amount::fromStored(row.text(column));
}

// An amount as typed, in cents; sets `refusal` when it is no decimal number or holds more
// digits than the service keeps.
amount::Cents readAmount(const std::string &typed, std::string &refusal)
{
    const std::string_view text = wfenlei::trimBlanks(typed);
    // Parsed before the checks, but only used when every check has passed, so a failed parse is
    // reported by the check that explains it.
    const std::optional<amount::Cents> cents = amount::parse(text);
    if (text.empty())
        refusal = text::NoAmount;
    else if (!wfenlei::isDecimalText(text))
        refusal = text::BadAmount;
    else if (wfenlei::significantDigits(text) > wfenlei::MaxSignificantDigits)
        refusal = text::TooManyDigits;
    else if (!cents)
        refusal = amount::tooLargeRefusal("金额");
    // When refusal was set, 0 is returned and `cents` is never dereferenced.
    return refusal.empty() ? *cents : 0;
}

bool isSide(const std::string &side)
{
    // "ys" is the receivable side and "yf" the payable side; any other value is refused by the
    // callers.
    return side == "ys" || side == "yf";
}

// The origin of the records on a side: the documents' kind and the hand-made side itself.
const char *documentKind(const std::string &side)
{
    // Receivables pair with "ck" documents and payables with "rk"; any side that is not "ys" maps
    // to "rk", so callers check isSide first.
    return side == "ys" ? "ck" : "rk";
}

std::string sideOf(const std::string &origin)
{
    // The reverse of documentKind: a document-made "ck" record counts as a receivable, and
    // anything else, including "rk", counts as a payable.
    return origin == "ck" || origin == "ys" ? "ys" : "yf";
}

bool mayUse(const Caller &caller)
{
    // Right "99" or right "3" opens every method of the module.
    return caller.hasRight("99") || caller.hasRight("3");
}

// A text field cleaned, with the longest text it takes.
struct TextField
{
    const char *name;
    const char *caption;
    // Counted in characters by wfenlei::characterCount, not in bytes.
    std::size_t limit;
};

// Reads each named field, cleans it and measures it in table order. At the first field that is too
// long it sets `refusal` and returns nothing; for example, a 61-character "fdh" gives
// "单号不能超过60个字".
template <std::size_t N>
std::optional<std::array<std::string, N>> readTexts(const Request &request, const TextField (&fields)[N],
                                                    std::string &refusal)
{
    std::array<std::string, N> values;
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = reply::cleanText(request.field(fields[i].name));
        if (wfenlei::characterCount(values[i]) > fields[i].limit) {
            refusal = std::string(fields[i].caption) + "不能超过" + std::to_string(fields[i].limit) + "个字";
            return std::nullopt;
        }
    }
    return values;
}

std::string makerName(const Request &request)
{
    std::string name = reply::cleanText(request.field("fname"));
    // An empty or blank-after-cleaning "fname" falls back to the caller's own name.
    return name.empty() ? request.caller.name : name;
}

Json changed(const char *marker, std::int64_t id)
{
    Json data = reply::done(marker);
    // The id goes to the client as a string, not a number.
    data["id"] = std::to_string(id);
    return data;
}

// ---------------------------------------------------------------- receivables and payables

struct Record
{
    std::int64_t id = 0;
    std::string fno;
    // The stored ftype: "ys" or "yf" for hand-made records, "ck" or "rk" for document-made ones.
    std::string origin;
    std::string user;
    std::string date;
    amount::Cents amount = 0;
    // The stored fskmoney: what the receipts or payments against this record add up to.
    amount::Cents settled = 0;
    std::string party;

    std::string side() const { return sideOf(origin); }
    // For example, 1000.00 with 600.00 settled leaves 40000 cents outstanding.
    amount::Cents outstanding() const { return amount - settled; }
};

std::optional<Record> findRecord(Request &request, std::int64_t id)
{
    // Scoped to the caller's ledger, so an id from another ledger finds nothing.
    Statement row = request.db.query(
        "SELECT id, fno, ftype, fuser, fdate, fmoney, fskmoney, fcom FROM money WHERE ledger = ? AND id = ?",
        request.caller.ledger, id);
    if (!row.next())
        return std::nullopt;
    return Record{row.integer(0), row.text(1),          row.text(2),          row.text(3),
                  row.text(4),    storedAmount(row, 5), storedAmount(row, 6), row.text(7)};
}

std::optional<Record> findRecord(Request &request)
{
    // An id that does not parse finds no record instead of reaching the query.
    const std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    return id ? findRecord(request, *id) : std::nullopt;
}

// The record a receipt of `side` settles, by its number.
std::optional<Record> findParent(Request &request, const std::string &fno, const std::string &side)
{
    // A receipt of one side can settle either a hand-made record of that side or a record made
    // from that side's documents.
    Statement row = request.db.query("SELECT id FROM money WHERE ledger = ? AND fno = ? AND ftype IN (?, ?)",
                                     request.caller.ledger, fno, side, documentKind(side));
    // An empty number is never matched, even though the query has already run.
    if (fno.empty() || !row.next())
        return std::nullopt;
    // The lookup is done again by id so the full Record is read in one place.
    return findRecord(request, row.integer(0));
}

bool isDocumentMade(const Record &record)
{
    return record.origin == "ck" || record.origin == "rk";
}

std::string documentMadeRefusal(const char *action)
{
    // For example, "删除" gives DocumentMade + "删除" + DocumentMadeTail + "删除".
    return std::string(text::DocumentMade) + action + text::DocumentMadeTail + action;
}

// readRecord relies on this order: index 0 is the party and index 2 the class, and both must be
// non-blank.
const TextField RecordTexts[] = {
    {"fcom", "往来单位", 150},
    {"fdh", "单号", 60},
    {"ysyfclass", "所属分类", 80},
    {"ysyftitle", "备注", 200},
};

struct RecordInput
{
    std::array<std::string, std::size(RecordTexts)> texts;
    std::string date;
    amount::Cents amount = 0;
};

std::optional<RecordInput> readRecord(const Request &request, std::string &refusal)
{
    std::optional<std::array<std::string, std::size(RecordTexts)>> texts =
        readTexts(request, RecordTexts, refusal);
    if (!texts)
        return std::nullopt;
    // The date is taken as sent and checked below; the amount starts at 0 and is only read once
    // the earlier checks pass.
    RecordInput input{std::move(*texts), request.field("fdate"), 0};
    // The first failing check wins, in the order party, class, date, amount. A record may have
    // amount 0, unlike a receipt.
    if (wfenlei::trimBlanks(input.texts[0]).empty())
        refusal = text::NoName;
    else if (wfenlei::trimBlanks(input.texts[2]).empty())
        refusal = text::NoClass;
    else if (!pagedquery::isDate(input.date))
        refusal = text::BadDate;
    else
        input.amount = readAmount(request.field("fmoney"), refusal);
    if (!refusal.empty())
        return std::nullopt;
    return input;
}

Json ysyfinsert(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::string &side = request.field("ftype");
    if (!isSide(side))
        return reply::failed(text::BadSide);
    std::string refusal;
    const std::optional<RecordInput> in = readRecord(request, refusal);
    if (!in)
        return reply::failed(refusal);
    const std::int64_t ledger = request.caller.ledger;
    // The number starts empty and is filled in once the row id is known.
    request.db.run(R"(INSERT INTO money (ledger, fno, ftype, fcom, fdh, ysyfclass, ysyftitle, fdate, fmoney,
                                         fskmoney, fuser, fname)
                      VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, 0, ?, ?))",
                   ledger, side, in->texts[0], in->texts[1], in->texts[2], in->texts[3], in->date,
                   amount::text(in->amount), request.caller.login, makerName(request));
    const std::int64_t id = request.db.lastInsertId();
    // The side and the row id: no document number ("ck…", "rk…") can take it.
    request.db.run("UPDATE money SET fno = ? WHERE id = ?", side + std::to_string(id), id);
    // On success the reply carries "add" and the new id.
    return changed("add", id);
}

Json ysyfupdate(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::optional<Record> old = findRecord(request);
    // side() maps a document kind back to its side, so an id sent with the other side's "ftype" is
    // treated as not found.
    if (!old || old->side() != request.field("ftype"))
        return reply::failed(text::NotFound);
    if (isDocumentMade(*old))
        return reply::failed(documentMadeRefusal("修改"));
    // The ownership rule from pagedquery is applied to the stored maker and date, not to the
    // client's fields.
    if (const std::optional<std::string> refusal =
            pagedquery::ownRowRefusal(request.caller, old->user, old->date))
        return reply::failed(*refusal);
    std::string refusal;
    const std::optional<RecordInput> in = readRecord(request, refusal);
    if (!in)
        return reply::failed(refusal);
    // What was received or paid already stays; the amount cannot fall below it.
    if (in->amount < old->settled)
        return reply::failed(belowSettledRefusal(old->settled));
    // The number, side, maker and settled amount are left as stored.
    request.db.run(R"(UPDATE money SET fcom = ?, fdh = ?, ysyfclass = ?, ysyftitle = ?, fdate = ?, fmoney = ?
                      WHERE id = ?)",
                   in->texts[0], in->texts[1], in->texts[2], in->texts[3], in->date, amount::text(in->amount),
                   old->id);
    // This runs after the UPDATE because receiptsFollowParty reads the new fcom from the record.
    // Receipts still naming the old party take on the new one.
    if (in->texts[0] != old->party)
        receiptsFollowParty(request.db, request.caller.ledger, old->fno, old->party);
    return changed("edit", old->id);
}

Json ysyfdelete(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::optional<Record> old = findRecord(request);
    if (!old)
        return reply::failed(text::NotFound);
    // Document-made records are refused here before the ownership check.
    if (isDocumentMade(*old))
        return reply::failed(documentMadeRefusal("删除"));
    if (const std::optional<std::string> refusal =
            pagedquery::ownRowRefusal(request.caller, old->user, old->date))
        return reply::failed(*refusal);
    // Its receipts or payments go with it (ON DELETE CASCADE).
    request.db.run("DELETE FROM money WHERE id = ?", old->id);
    return changed("del", old->id);
}

// ---------------------------------------------------------------- receipts and payments

const TextField ReceiptTexts[] = {
    {"mno", "单号", 60},
    {"mcom", "往来单位", 150},
    {"mother1", "自定义字段1", 60},
    {"mother2", "自定义字段2", 100},
    {"mother3", "自定义字段3", 100},
    {"mother4", "自定义字段4", 150},
};

// Holds the cleaned receipt fields in ReceiptTexts order, the date as sent and the amount in
// cents.
struct ReceiptInput
{
    std::array<std::string, std::size(ReceiptTexts)> texts;
    std::string date;
    amount::Cents amount = 0;
};

std::optional<ReceiptInput> readReceipt(const Request &request, std::string &refusal)
{
    std::optional<std::array<std::string, std::size(ReceiptTexts)>> texts =
        readTexts(request, ReceiptTexts, refusal);
    if (!texts)
        return std::nullopt;
    ReceiptInput input{std::move(*texts), request.field("mdate"), 0};
    input.amount = readAmount(request.field("mmoney"), refusal);
    // A receipt must be positive, while a record accepts 0. Each later check runs only if every
    // earlier one passed, so the first failure is the one reported.
    if (refusal.empty() && input.amount <= 0)
        refusal = text::NotPositive;
    // Index 1 is "mcom", the party.
    if (refusal.empty() && wfenlei::trimBlanks(input.texts[1]).empty())
        refusal = text::NoParty;
    if (refusal.empty() && !pagedquery::isDate(input.date))
        refusal = text::BadDate;
    if (!refusal.empty())
        return std::nullopt;
    return input;
}

// A stored receipt or payment, with `parent` being the money row it settles.
struct Receipt
{
    std::int64_t id = 0;
    std::int64_t parent = 0;
    std::string side;
    std::string user;
    std::string date;
    amount::Cents amount = 0;
};

std::optional<Receipt> findReceipt(Request &request)
{
    const std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    if (!id)
        return std::nullopt;
    Statement row = request.db.query(
        "SELECT id, parent, mtype, fuser, mdate, mmoney FROM moneyson WHERE ledger = ? AND id = ?",
        request.caller.ledger, *id);
    if (!row.next())
        return std::nullopt;
    // The amount is read from the store, so the checks and the settled total never depend on what
    // the client sends.
    return Receipt{row.integer(0), row.integer(1), row.text(2),
                   row.text(3),    row.text(4),    storedAmount(row, 5)};
}

void setSettled(Request &request, const Record &record, amount::Cents settled)
{
    // Written as amount text from cents, so the stored value keeps two decimals.
    request.db.run("UPDATE money SET fskmoney = ? WHERE id = ?", amount::text(settled), record.id);
}

// The refusal of a receipt that would settle more than `record` is owed.
std::string overCeiling(const Record &record, amount::Cents alreadySettled)
{
    // For example, a record of 1000.00 with 600.00 already settled is refused with the message
    // ending in 400.00.
    return text::OverCeiling + amount::text(record.amount - alreadySettled);
}

Json saved(Request &request, const char *marker, std::int64_t id, const std::string &side)
{
    // The print template is looked up by side, for example "ysmoney" for a receipt. Its absence
    // hides the print option, and "jsonmob" is then empty.
    const std::optional<std::string> tpl =
        wreport::defaultTemplate(request.db, request.caller.ledger, request.caller.login, side + "money");
    Json data = changed(marker, id);
    // Any "isprint" value other than "yes" is sent back as "no".
    data["isprint"] = request.field("isprint") == "yes" ? "yes" : "no";
    data["showprint"] = tpl ? "yes" : "no";
    data["jsonmob"] = tpl.value_or(std::string());
    return data;
}

Json subinsert(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::string &side = request.field("mtype");
    if (!isSide(side))
        return reply::failed(text::BadSide);
    std::string refusal;
    const std::optional<ReceiptInput> in = readReceipt(request, refusal);
    if (!in)
        return reply::failed(refusal);
    const std::optional<Record> parent = findParent(request, request.field("mfno"), side);
    if (!parent)
        return reply::failed(text::NoParent);
    // For example, a record of 1000.00 with 600.00 settled refuses a receipt of 500.00, because
    // 1100.00 is more than the record's amount.
    const amount::Cents settled = parent->settled + in->amount;
    if (settled > parent->amount)
        return reply::failed(overCeiling(*parent, parent->settled));
    const auto &t = in->texts;
    // mysyf is what was outstanding before this receipt, as the service knows it.
    request.db.run(R"(INSERT INTO moneyson (ledger, parent, mno, mfno, mtype, mcom, mdate, mmoney, mysyf,
                                            mother1, mother2, mother3, mother4, fuser, fname)
                      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                   request.caller.ledger, parent->id, t[0], parent->fno, side, t[1], in->date,
                   amount::text(in->amount), amount::text(parent->outstanding()), t[2], t[3], t[4], t[5],
                   request.caller.login, makerName(request));
    // The settled total is written only after the receipt row exists.
    const std::int64_t id = request.db.lastInsertId();
    setSettled(request, *parent, settled);
    return saved(request, "add", id, side);
}

Json subupdate(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::optional<Receipt> old = findReceipt(request);
    // The stored side has to match "mtype", otherwise the receipt is treated as not found.
    if (!old || old->side != request.field("mtype"))
        return reply::failed(text::NotFound);
    if (const std::optional<std::string> refusal =
            pagedquery::ownRowRefusal(request.caller, old->user, old->date))
        return reply::failed(*refusal);
    std::string refusal;
    const std::optional<ReceiptInput> in = readReceipt(request, refusal);
    if (!in)
        return reply::failed(refusal);
    // The parent is the stored one; a receipt cannot be moved to another record.
    const std::optional<Record> parent = findRecord(request, old->parent);
    if (!parent)
        return reply::failed(text::NoParent);
    // The stored amounts decide, never the difference the client sends ("mxmoney").
    const amount::Cents others = parent->settled - old->amount;
    // For example, a record of 1000.00 with 700.00 settled, 300.00 of it by this receipt, leaves
    // others at 400.00. Changing this receipt to 650.00 would total 1050.00 and is refused, with
    // 600.00 quoted as the ceiling.
    const amount::Cents settled = others + in->amount;
    if (settled > parent->amount)
        return reply::failed(overCeiling(*parent, others));
    const auto &t = in->texts;
    request.db.run(R"(UPDATE moneyson SET mno = ?, mcom = ?, mdate = ?, mmoney = ?, mother1 = ?, mother2 = ?,
                                          mother3 = ?, mother4 = ?
                      WHERE id = ?)",
                   t[0], t[1], in->date, amount::text(in->amount), t[2], t[3], t[4], t[5], old->id);
    setSettled(request, *parent, settled);
    // The reply and its template follow the stored side.
    return saved(request, "edit", old->id, old->side);
}

Json subdelete(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::optional<Receipt> old = findReceipt(request);
    if (!old)
        return reply::failed(text::NotFound);
    if (const std::optional<std::string> refusal =
            pagedquery::ownRowRefusal(request.caller, old->user, old->date))
        return reply::failed(*refusal);
    // The stored amount and parent, not the "mmoney" and "mfno" the client sends.
    if (const std::optional<Record> parent = findRecord(request, old->parent))
        setSettled(request, *parent, parent->settled - old->amount);
    request.db.run("DELETE FROM moneyson WHERE id = ?", old->id);
    // If the parent is gone, only the receipt is deleted.
    return changed("del", old->id);
}

// ---------------------------------------------------------------- the lists

using pagedquery::Column;
using pagedquery::Filter;
using pagedquery::Paging;

// The records of one side (?17, ?18: the hand-made side and the documents' kind), by
// the settled filter ?19 (0 all, 1 settled, 2 still owed). The CASE lists follow RecordColumns.
#define RECORD_HITS                                                                                          \
    "SELECT m.id, m.fno, m.fdh, m.fcom, m.fdate, m.fmoney, m.fskmoney, m.ysyftitle, m.ysyfclass, m.fname,"   \
    "       m.fuser, m.ftype, " AMOUNT_CENTS("m.fmoney") " - " AMOUNT_CENTS(                                 \
        "m.fskmoney") " AS owed,"                                                                            \
                      "       CASE ?3 WHEN 1 THEN m.fcom WHEN 2 THEN m.fmoney WHEN 3 THEN m.fskmoney WHEN "  \
                      "4 THEN m.ysyfclass"                                                                   \
                      "               WHEN 5 THEN m.ysyftitle WHEN 6 THEN m.fname END AS x1,"                \
                      "       CASE ?8 WHEN 1 THEN m.fcom WHEN 2 THEN m.fmoney WHEN 3 THEN m.fskmoney WHEN "  \
                      "4 THEN m.ysyfclass"                                                                   \
                      "               WHEN 5 THEN m.ysyftitle WHEN 6 THEN m.fname END AS x2"                 \
                      " FROM money m"                                                                        \
                      " WHERE m.ledger = ?16 AND m.ftype IN (?17, ?18) AND m.fdate BETWEEN ?1 AND ?2"        \
                      "   AND (?19 = 0 OR (?19 = 1) = (" AMOUNT_CENTS("m.fmoney") " <= " AMOUNT_CENTS(       \
                          "m.fskmoney") "))"                                                                 \
                                        "   AND (?13 = '' OR m.fcom LIKE ?13 ESCAPE '\\' OR m.fdh LIKE ?13 " \
                                        "ESCAPE '\\'"                                                        \
                                        "        OR m.ysyftitle LIKE ?13 ESCAPE '\\' OR m.ysyfclass LIKE "   \
                                        "?13 ESCAPE '\\' OR m.fname LIKE ?13 "                               \
                                        "ESCAPE '\\')"

// Counts the matching records and sums what is still owed in cents, then divides by 100 so the
// total is in currency units.
const Sql RecordTotal =
    "SELECT COUNT(*), COALESCE(SUM(owed), 0) / 100.0 FROM (" RECORD_HITS ") WHERE" PAGEDQUERY_CONDITIONS;
// Records are listed newest date first, with the row id deciding between records on the same date.
const Sql RecordPage =
    "SELECT fno, fdh, fcom, fdate, fmoney, fskmoney, id, ysyftitle, ysyfclass, fname, fuser,"
    "       ftype FROM (" RECORD_HITS ")"
    " WHERE" PAGEDQUERY_CONDITIONS "ORDER BY fdate DESC, id DESC LIMIT ?14 OFFSET ?15";

// Position k (from 1) is the value k in the CASE lists of RECORD_HITS, and true marks number
// columns.
const Column RecordColumns[] = {
    {"fcom", false},      {"fmoney", true},     {"fskmoney", true},
    {"ysyfclass", false}, {"ysyftitle", false}, {"fname", false},
};

// The members of a listed row in the order the page reads them; true for numbers.
struct Member
{
    const char *name;
    bool number;
};
// Read by index, so this order has to match the columns selected by RecordPage.
const Member RecordMembers[] = {
    {"fno", false},       {"fdh", false},     {"fcom", false},  {"fdate", false},
    {"fmoney", true},     {"fskmoney", true}, {"id", false},    {"ysyftitle", false},
    {"ysyfclass", false}, {"fname", false},   {"fuser", false}, {"ftype", false},
};

// The receipts or payments of one side (?17). The CASE lists follow ReceiptColumns.
#define RECEIPT_HITS                                                                                         \
    "SELECT s.id, s.mcom, s.mdate, s.mmoney, s.mother1, s.mother2, s.mother3, s.mother4, s.mno, s.fuser,"    \
    "       s.fname, s.mfno, s.mysyf,"                                                                       \
    "       CASE ?3 WHEN 1 THEN s.mcom WHEN 2 THEN s.mmoney WHEN 3 THEN s.mother1 WHEN 4 THEN s.mother2"     \
    "               WHEN 5 THEN s.mother3 WHEN 6 THEN s.mother4 WHEN 7 THEN s.fname END AS x1,"              \
    "       CASE ?8 WHEN 1 THEN s.mcom WHEN 2 THEN s.mmoney WHEN 3 THEN s.mother1 WHEN 4 THEN s.mother2"     \
    "               WHEN 5 THEN s.mother3 WHEN 6 THEN s.mother4 WHEN 7 THEN s.fname END AS x2"               \
    " FROM moneyson s"                                                                                       \
    " WHERE s.ledger = ?16 AND s.mtype = ?17 AND s.mdate BETWEEN ?1 AND ?2"                                  \
    "   AND (?13 = '' OR s.mcom LIKE ?13 ESCAPE '\\' OR s.mno LIKE ?13 ESCAPE '\\'"                          \
    "        OR s.mother1 LIKE ?13 ESCAPE '\\' OR s.mother2 LIKE ?13 ESCAPE '\\' OR s.mother3 LIKE ?13 "     \
    "ESCAPE '\\'"                                                                                            \
    "        OR s.mother4 LIKE ?13 ESCAPE '\\' OR s.fname LIKE ?13 ESCAPE '\\')"

// The total here sums the receipt amounts themselves through AMOUNT_SUM.
const Sql ReceiptTotal =
    "SELECT COUNT(*), " AMOUNT_SUM("mmoney") " FROM (" RECEIPT_HITS ") WHERE" PAGEDQUERY_CONDITIONS;
const Sql ReceiptPage =
    "SELECT mcom, mdate, mmoney, id, mother4, mother1, mother2, mother3, mno, fuser, fname,"
    "       mfno, mysyf FROM (" RECEIPT_HITS ")"
    " WHERE" PAGEDQUERY_CONDITIONS "ORDER BY mdate DESC, id DESC LIMIT ?14 OFFSET ?15";

// Position k (from 1) is the value k in the CASE lists of RECEIPT_HITS.
const Column ReceiptColumns[] = {
    {"mcom", false},    {"mmoney", true},   {"mother1", false}, {"mother2", false},
    {"mother3", false}, {"mother4", false}, {"fname", false},
};

// This order has to match the columns selected by ReceiptPage, because pagedList reads them by
// index.
const Member ReceiptMembers[] = {
    {"mcom", false},    {"mdate", false},   {"mmoney", true},   {"id", false},  {"mother4", false},
    {"mother1", false}, {"mother2", false}, {"mother3", false}, {"mno", false}, {"fuser", false},
    {"fname", false},   {"mfno", false},    {"mysyf", true},
};

// One page of a list: the hits counted and summed, the page settled, its rows read by `members`.
template <std::size_t N, std::size_t M, typename... Own>
Json pagedList(Request &request, Sql total, Sql page, const Column (&columns)[N], const Member (&members)[M],
               const char *sumMember, const Own &...own)
{
    // The filter is read against `columns` and a bad filter is refused before any query runs.
    std::string refusal;
    const std::optional<Filter> filter = pagedquery::readFilter(request, columns, refusal);
    if (!filter)
        return reply::failed(refusal);
    // The total query runs first with default paging, because settling the page needs the number
    // of hits; the ledger and `own` are passed after it in the order the queries number them.
    Statement hits = pagedquery::prepare(request.db, total, *filter, Paging{}, request.caller.ledger, own...);
    hits.next();
    const Paging paging = pagedquery::settle(request, hits.integer(0));
    // Column 1 of the total query is the sum that the reply reports.
    const double sum = pagedquery::number(hits, 1);
    Statement rows = pagedquery::prepare(request.db, page, *filter, paging, request.caller.ledger, own...);
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        for (std::size_t i = 0; i < M; ++i) {
            // Number members are read through pagedquery::number and all others as text, following
            // the `number` flag of each member.
            if (members[i].number)
                item[members[i].name] = pagedquery::number(rows, int(i));
            else
                item[members[i].name] = rows.text(int(i));
        }
        items.push_back(std::move(item));
    }
    Json data = pagedquery::listed(paging, sum, std::move(items));
    // pagedquery::listed puts the sum under "xsum", and here it is renamed to the caller's member
    // name when that name is not "xsum".
    if (std::string_view(sumMember) != "xsum") {
        data[sumMember] = data["xsum"];
        data.erase("xsum");
    }
    return data;
}

Json getListpagemain(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::string &side = request.field("ftype");
    if (!isSide(side))
        return reply::failed(text::BadSide);
    const std::string &settled = request.field("ftiaojian");
    // "1" lists settled records, "2" lists records still owed, and any other value lists all of
    // them.
    const std::int64_t filter = settled == "1" ? 1 : settled == "2" ? 2 : 0;
    // Records report their total under "qkmoney", and side, kind and settled filter are passed in
    // the order ?17, ?18, ?19.
    return pagedList(request, RecordTotal, RecordPage, RecordColumns, RecordMembers, "qkmoney", side,
                     std::string(documentKind(side)), filter);
}

Json getListpagesub(Request &request)
{
    if (!mayUse(request.caller))
        return reply::failed(text::NoRight);
    const std::string &side = request.field("ftype");
    if (!isSide(side))
        return reply::failed(text::BadSide);
    // Only the side is passed, as ?17.
    return pagedList(request, ReceiptTotal, ReceiptPage, ReceiptColumns, ReceiptMembers, "xsum", side);
}

} // namespace

std::int64_t settledOf(Database &db, std::int64_t ledger, const std::string &fno)
{
    // This looks up the record by its number within the ledger.
    Statement row = db.query("SELECT fskmoney FROM money WHERE ledger = ? AND fno = ?", ledger, fno);
    // Returns the settled amount in cents, or 0 when no record has that number.
    return row.next() ? storedAmount(row, 0) : 0;
}

std::string belowSettledRefusal(std::int64_t settledCents)
{
    // The settled amount is given in cents and is shown as amount text after the message.
    return text::BelowSettled + amount::text(settledCents);
}

void receiptsFollowParty(Database &db, std::int64_t ledger, const std::string &fno,
                         const std::string &oldParty)
{
    // Only receipts whose party still equals `oldParty` take on the record's current party, so a
    // receipt already naming someone else keeps that name. An unknown number matches no parent,
    // and nothing changes.
    db.run(R"(UPDATE moneyson SET mcom = (SELECT fcom FROM money WHERE id = moneyson.parent)
              WHERE parent = (SELECT id FROM money WHERE ledger = ?1 AND fno = ?2) AND mcom = ?3)",
           ledger, fno, oldParty);
}

// Fills a ledger with example data. First it adds three hand-made records numbered like ysyfinsert
// does, then it settles the ledger's records in a repeating pattern with numbered receipts, and
// finally it writes each record's settled total.
void seedDemo(Database &db, std::int64_t ledger, const std::string &login, const std::string &name)
{
    // Two receivables and a payable from before the ledger kept documents.
    static const struct
    {
        // `amount` is decimal text and `daysAgo` sets the date relative to today in local time.
        const char *side, *party, *number, *category, *remark, *amount;
        int daysAgo;
    } manual[] = {
        {"ys", "李四", "QC-001", "期初欠款", "上年结转", "1200", 40},
        {"ys", "华联超市", "QC-002", "期初欠款", "", "860.5", 25},
        {"yf", "鑫源商贸", "QC-101", "运费", "十月运费", "350", 18},
    };
    // Each record gets its side and row id as its number, as in ysyfinsert.
    for (const auto &m : manual) {
        db.run(
            R"(INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fskmoney, ysyftitle, ysyfclass,
                                     fuser, fname)
                  VALUES (?, '', ?, ?, ?, date('now', 'localtime', ?), ?, 0, ?, ?, ?, ?))",
            ledger, m.side, m.number, m.party, "-" + std::to_string(m.daysAgo) + " days", m.amount, m.remark,
            m.category, login, name);
        const std::int64_t id = db.lastInsertId();
        // The number is written after the insert because it needs the new row id.
        db.run("UPDATE money SET fno = ? WHERE id = ?", m.side + std::to_string(id), id);
    }
    // Of the records on each side, every third is settled in full, the one after it in
    // part (with two receipts), and the rest still owed.
    struct Settle
    {
        std::int64_t id;
        std::string fno, side, party, date;
        amount::Cents amount;
    };
    // The records are all read into memory first and then written, so the query has finished
    // before any receipt is inserted.
    std::vector<Settle> settles;
    {
        Statement records = db.query(
            "SELECT id, fno, ftype, fcom, fdate, fmoney FROM money WHERE ledger = ? ORDER BY id", ledger);
        // Every record of the ledger is taken in id order, including records made from documents,
        // and each origin is reduced to its side.
        while (records.next())
            settles.push_back({records.integer(0), records.text(1), sideOf(records.text(2)), records.text(3),
                               records.text(4), storedAmount(records, 5)});
    }
    int position = 0;
    int number = 0;
    for (const Settle &r : settles) {
        // Position 0, 3, 6 and so on is settled in full, 1, 4 and so on in part, and 2, 5 and so
        // on not at all.
        const int kind = position++ % 3;
        std::vector<amount::Cents> receipts;
        if (kind == 0)
            receipts = {r.amount};
        else if (kind == 1) // whole yuan
            receipts = {r.amount * 3 / 1000 * 100, r.amount * 2 / 1000 * 100};
        amount::Cents settled = 0;
        for (const amount::Cents paid : receipts) {
            // A part payment that rounds down to 0, for example 30% of 3.00, is left out.
            if (paid <= 0)
                continue;
            char mno[32];
            // The counter only moves for written receipts, giving SK0001 and so on for receivables
            // and FK0001 and so on for payables across the whole ledger.
            std::snprintf(mno, sizeof mno, "%s%04d", r.side == "ys" ? "SK" : "FK", ++number);
            db.run(
                R"(INSERT INTO moneyson (ledger, parent, mno, mfno, mtype, mcom, mdate, mmoney, mysyf, mother1,
                                            mother2, mother3, mother4, fuser, fname)
                      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?))",
                ledger, r.id, std::string(mno), r.fno, r.side, r.party, r.date, amount::text(paid),
                amount::text(r.amount - settled), number % 2 ? "现金" : "银行转账", name, login, name);
            settled += paid;
        }
        // This is also written for unsettled records, so each one ends with fskmoney equal to its
        // seeded receipts, or 0 when there are none.
        db.run("UPDATE money SET fskmoney = ? WHERE id = ?", amount::text(settled), r.id);
    }
}

namespace {

// Amounts of an older service may have more than two decimals: kept in cents, what was
// received or paid against a record is the sum of its receipts or payments again.
void upgrade(Database &db, int version)
{
    // Only a store below version 1 is changed; later versions return at once.
    if (version >= 1)
        return;
    // Receipt amounts are rounded first, and each record's settled value is then rebuilt from
    // them; a record with no receipts gets 0.
    db.exec(R"(UPDATE moneyson SET mmoney = ROUND(mmoney, 2), mysyf = ROUND(mysyf, 2);
               UPDATE money SET fskmoney = ROUND(COALESCE((SELECT SUM(mmoney) FROM moneyson
                                                           WHERE parent = money.id), 0), 2))");
}

} // namespace

const Module &module()
{
    // Registers the receipts table and its two indexes, eight methods that all need a token, and
    // upgrade, all built once and then shared.
    static const Module wmoney{
        "Wmoney",
        {
            // Receipts ("ys") and payments ("yf"): `parent` is the money row they settle
            // (its `fno` is `mfno`); deleting that row deletes them.
            R"(CREATE TABLE IF NOT EXISTS moneyson (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   parent INTEGER NOT NULL REFERENCES money(id) ON DELETE CASCADE,
                   mno TEXT NOT NULL DEFAULT '',
                   mfno TEXT NOT NULL,
                   mtype TEXT NOT NULL,
                   mcom TEXT NOT NULL DEFAULT '',
                   mdate TEXT NOT NULL,
                   mmoney REAL NOT NULL DEFAULT 0,
                   mysyf REAL NOT NULL DEFAULT 0,
                   mother1 TEXT NOT NULL DEFAULT '',
                   mother2 TEXT NOT NULL DEFAULT '',
                   mother3 TEXT NOT NULL DEFAULT '',
                   mother4 TEXT NOT NULL DEFAULT '',
                   fuser TEXT NOT NULL,
                   fname TEXT NOT NULL DEFAULT ''))",
            R"(CREATE INDEX IF NOT EXISTS moneyson_list ON moneyson(ledger, mtype, mdate))",
            R"(CREATE INDEX IF NOT EXISTS moneyson_parent ON moneyson(parent))",
        },
        {
            {"Wmoney.getListpagemain", Access::Token, getListpagemain},
            {"Wmoney.getListpagesub", Access::Token, getListpagesub},
            {"wmoney.subinsert", Access::Token, subinsert},
            {"wmoney.subupdate", Access::Token, subupdate},
            {"Wmoney.subdelete", Access::Token, subdelete},
            {"wmoney.ysyfinsert", Access::Token, ysyfinsert},
            {"wmoney.ysyfupdate", Access::Token, ysyfupdate},
            {"Wmoney.ysyfdelete", Access::Token, ysyfdelete},
        },
        upgrade,
    };
    // The same static Module is returned on every call.
    return wmoney;
}

} // namespace wmoney
