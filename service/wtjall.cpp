/*
 * Answers five statistics methods for the caller's ledger: stock documents, receivables and
 * payables, and receipts and payments, each grouped by a column the client names; per-product
 * totals over a date range; and a day, month or year summary. The three grouped methods pass
 * through refusal, which checks the right and the dates and maps the client's expressions onto
 * fixed codes through ChoiceList. The SQL then selects the column by CASE on those codes. Rows
 * become JSON through itemsOf, or for product totals through sumsByKey, which sums in C++ and
 * returns groups in key order. getevery builds its reply from addDocumentsAndMoney, addReceipts
 * and two productList calls.
 */
#include "wtjall.h"

#include "pagedquery.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wtjall {

namespace {

namespace text {
const char NoRight[] = "您没有【统计分析权限】，请联系账本管理员。";
const char BadGroup[] = "统计方式不正确";
const char BadKey[] = "查询条件不正确";
const char BadDate[] = "日期不正确，请按yyyy-mm-dd填写日期";
const char BadSide[] = "类型不正确";
const char BadPeriod[] = "统计周期不正确";
const char Loaded[] = "查询成功";
} // namespace text

// One expression the client may send as `xgroup` or `xkeytype`, and the code by
// which the method's SQL picks its column. The code is bound, never spliced.
struct Choice
{
    // Matched byte for byte against the request field.
    std::string_view wire;
    // The CASE value the method's SQL tests for.
    const char *code;
};

// The code that stands for "no filter": it matches no CASE branch of a filter.
const char NoFilter[] = "none";

// The expressions one method knows for one purpose.
struct ChoiceList
{
    // A default list has count 0, which refusal reads as a method without grouping.
    const Choice *first = nullptr;
    std::size_t count = 0;

    constexpr ChoiceList() = default;
    // Taking the array by reference lets the size be deduced, so a Choice array converts
    // implicitly: DocumentGroups gives count 6.
    template <std::size_t N> constexpr ChoiceList(const Choice (&choices)[N]) : first(choices), count(N) {}

    // Linear scan in list order, returning a copy of the first matching code; an unknown
    // expression gives nothing.
    std::optional<std::string> codeOf(const std::string &wire) const
    {
        for (const Choice *c = first; c != first + count; ++c)
            if (c->wire == wire)
                return std::string(c->code);
        return std::nullopt;
    }
};

bool mayRead(const Caller &caller)
{
    // Right "99" or right "5" grants reading.
    return caller.hasRight("99") || caller.hasRight("5");
}

// An amount as the summary shows it, two decimals ("1234.50").
std::string amountText(double amount)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount + 0.0); // + 0.0: no "-0.00"
    // Rounding is printf's own, so 1234.5 becomes "1234.50".
    return buffer;
}

Json listReply(Json items)
{
    // Wraps already-built items in the success reply.
    Json data = reply::done(text::Loaded);
    data["items"] = std::move(items);
    return data;
}

// The codes a statistics request picked.
struct Picked
{
    std::string group;  // empty for a method without grouping
    std::string filter; // NoFilter for an empty "xkeytype"
};

// The refusal of a request that a statistics method cannot run, or nothing, with
// `picked` filled. A method without grouping passes no `groups`.
std::optional<Json> refusal(const Request &request, ChoiceList groups, ChoiceList filters, Picked &picked)
{
    // Checks run in order (right, dates, group, filter), and the first failure is the reply.
    if (!mayRead(request.caller))
        return reply::failed(text::NoRight);
    // Only the form of each date is checked. An sdate after edate is not refused; BETWEEN then
    // matches no rows.
    if (!pagedquery::isDate(request.field("sdate")) || !pagedquery::isDate(request.field("edate")))
        return reply::failed(text::BadDate);
    if (groups.count > 0) {
        const std::optional<std::string> group = groups.codeOf(request.field("xgroup"));
        if (!group)
            return reply::failed(text::BadGroup);
        picked.group = *group;
    }
    // An empty key type becomes the no-filter code, so "xkey" is then ignored. A non-empty type
    // must be in the list.
    const std::string &keyType = request.field("xkeytype");
    const std::optional<std::string> filter =
        keyType.empty() ? std::string(NoFilter) : filters.codeOf(keyType);
    if (!filter)
        return reply::failed(text::BadKey);
    picked.filter = *filter;
    return std::nullopt;
}

// How itemsOf writes a column: Text as a string, Count as an integer, Number through
// pagedquery::number.
enum class Kind
{
    Text,
    Number,
    Count
};

// A member of the items, read from the statement's column of the same position.
struct Member
{
    const char *name;
    Kind kind;
};

// Members pair with columns by position, so the list must follow the SELECT's column order.
Json itemsOf(Statement &rows, std::initializer_list<Member> members)
{
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        int column = 0;
        for (const Member &m : members) {
            if (m.kind == Kind::Text)
                item[m.name] = rows.text(column);
            else if (m.kind == Kind::Count)
                item[m.name] = rows.integer(column);
            else
                item[m.name] = pagedquery::number(rows, column);
            ++column;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The lines' numbers summed by their text key, one group a key in key order. One pass over the
// lines: SQLite's GROUP BY sorts every line of the period first, which outgrows its memory on a
// year of a large ledger. `lines` gives `keyCount` text columns, then `sumCount` number columns.
// The statements read the period's documents in id order, as their lines are stored, rather than
// by date, which would visit the lines all over the table once for every day.
struct Group
{
    std::vector<std::string> keys;
    std::vector<double> sums;
};

std::vector<Group> sumsByKey(Statement &lines, int keyCount, int sumCount)
{
    std::vector<Group> groups;
    // Each key is followed by a NUL before the next, so ("ab","c") and ("a","bc") give distinct
    // keys "ab\0c\0" and "a\0bc\0". Because NUL sorts lowest, the map orders by the first key,
    // then the second.
    std::map<std::string, std::size_t> found; // the keys joined by NUL, which no stored text holds
    std::string key;
    while (lines.next()) {
        key.clear();
        for (int column = 0; column < keyCount; ++column) {
            // textView is used for the lookup; the keys are copied with text() only when a new
            // group starts.
            key += lines.textView(column);
            key += '\0';
        }
        // The map stores an index into groups, which stays valid when the vector grows; groups
        // themselves stay in arrival order.
        auto [at, added] = found.try_emplace(key, groups.size());
        if (added) {
            Group group;
            for (int column = 0; column < keyCount; ++column)
                group.keys.push_back(lines.text(column));
            group.sums.assign(std::size_t(sumCount), 0.0);
            groups.push_back(std::move(group));
        }
        Group &group = groups[at->second];
        for (int i = 0; i < sumCount; ++i)
            group.sums[std::size_t(i)] += lines.real(keyCount + i);
    }
    std::vector<Group> ordered;
    ordered.reserve(groups.size());
    // Each index appears once in the map, so each group is moved exactly once, now in key order.
    for (const auto &entry : found)
        ordered.push_back(std::move(groups[entry.second]));
    return ordered;
}

// `value` rounded to `digits` decimals as SQL's ROUND gives it.
double rounded(double value, int digits)
{
    char buffer[64];
    // For example, rounded(1.23456789, 6) prints "1.234568" and reads back 1.234568.
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return std::strtod(buffer, nullptr);
}

// -------------------------------------------------------------- documents

const Choice DocumentGroups[] = {
    {"fdate", "day"},        {"DATE_FORMAT(fdate,'%Y-%m')", "month"},
    {"YEAR(fdate)", "year"}, {"fother1", "fother1"},
    {"fother2", "fother2"},  {"fother3", "fother3"},
};
// The filter codes name the CASE branches in getfstocktj's WHERE; only the date groups translate
// an expression into a different code.
const Choice DocumentFilters[] = {
    {"fcom", "fcom"},       {"fpeople", "fpeople"}, {"fname", "fname"},
    {"fother1", "fother1"}, {"fother2", "fother2"}, {"fother3", "fother3"},
};

Json getfstocktj(Request &request)
{
    Picked p;
    if (std::optional<Json> refused = refusal(request, DocumentGroups, DocumentFilters, p))
        return *refused;
    const std::string &side = request.field("ftype");
    // Only sales ("ck") and purchase ("rk") documents are counted.
    if (side != "ck" && side != "rk")
        return reply::failed(text::BadSide);
    // Binds: ?1 group code, ?2 ledger, ?3 side, ?4 and ?5 dates, ?6 filter code, ?7 key. Month and
    // year groups take the first 7 or 4 characters of fdate.
    Statement rows = request.db.query(
        R"(SELECT CASE ?1 WHEN 'day' THEN fdate WHEN 'month' THEN substr(fdate, 1, 7)
                          WHEN 'year' THEN substr(fdate, 1, 4) WHEN 'fother1' THEN fother1
                          WHEN 'fother2' THEN fother2 WHEN 'fother3' THEN fother3 END AS xtitle,
                  ROUND(SUM(fmoney), 2), ROUND(SUM(flirun), 2), COUNT(*)
           FROM fstock
           WHERE ledger = ?2 AND ftype = ?3 AND fdate BETWEEN ?4 AND ?5
             AND (?6 = 'none' OR ?7 = CASE ?6 WHEN 'fcom' THEN fcom WHEN 'fpeople' THEN fpeople
                                              WHEN 'fname' THEN fname WHEN 'fother1' THEN fother1
                                              WHEN 'fother2' THEN fother2 WHEN 'fother3' THEN fother3 END)
           GROUP BY xtitle ORDER BY xtitle)",
        p.group, request.caller.ledger, side, request.field("sdate"), request.field("edate"), p.filter,
        request.field("xkey"));
    // Four members for the four selected columns, in the same order.
    return listReply(itemsOf(rows, {{"xtitle", Kind::Text},
                                    {"xfmoney", Kind::Number},
                                    {"xflirun", Kind::Number},
                                    {"xcount", Kind::Count}}));
}

// -------------------------------------------------------------- receivables and payables

// A side's money rows: those its documents made ("ck", "rk") and those entered by hand.
const char *originOf(const std::string &side)
{
    // Maps "ys" to "ck" and "yf" to "rk"; any other side gives null, which the callers refuse.
    return side == "ys" ? "ck" : side == "yf" ? "rk" : nullptr;
}

// Grouping by party or name is offered here besides the date groups.
const Choice MoneyGroups[] = {
    {"fcom", "fcom"},           {"fname", "fname"},
    {"fdate", "day"},           {"DATE_FORMAT(fdate,'%Y-%m')", "month"},
    {"YEAR(fdate)", "year"},    {"ysyfclass", "ysyfclass"},
    {"ysyftitle", "ysyftitle"},
};
const Choice MoneyFilters[] = {
    {"fcom", "fcom"},
    {"ysyfclass", "ysyfclass"},
    {"ysyftitle", "ysyftitle"},
    {"fname", "fname"},
};

Json getysyftj(Request &request)
{
    Picked p;
    if (std::optional<Json> refused = refusal(request, MoneyGroups, MoneyFilters, p))
        return *refused;
    const std::string &side = request.field("ftype");
    const char *origin = originOf(side);
    if (!origin)
        return reply::failed(text::BadSide);
    // The side and its origin are bound together, so receivables read rows typed "ys" or "ck". The
    // balance is rounded from its own sum, so it can differ by a cent from xfmoney minus
    // xfskmoney.
    Statement rows = request.db.query(
        R"(SELECT CASE ?1 WHEN 'fcom' THEN fcom WHEN 'fname' THEN fname WHEN 'day' THEN fdate
                          WHEN 'month' THEN substr(fdate, 1, 7) WHEN 'year' THEN substr(fdate, 1, 4)
                          WHEN 'ysyfclass' THEN ysyfclass WHEN 'ysyftitle' THEN ysyftitle END AS xtitle,
                  ROUND(SUM(fmoney), 2), ROUND(SUM(fskmoney), 2), COUNT(*), ROUND(SUM(fmoney - fskmoney), 2)
           FROM money
           WHERE ledger = ?2 AND ftype IN (?3, ?4) AND fdate BETWEEN ?5 AND ?6
             AND (?7 = 'none' OR ?8 = CASE ?7 WHEN 'fcom' THEN fcom WHEN 'ysyfclass' THEN ysyfclass
                                              WHEN 'ysyftitle' THEN ysyftitle WHEN 'fname' THEN fname END)
           GROUP BY xtitle ORDER BY xtitle)",
        p.group, request.caller.ledger, side, origin, request.field("sdate"), request.field("edate"),
        p.filter, request.field("xkey"));
    return listReply(itemsOf(rows, {{"xtitle", Kind::Text},
                                    {"xfmoney", Kind::Number},
                                    {"xfskmoney", Kind::Number},
                                    {"xcount", Kind::Count},
                                    {"xfqkmoney", Kind::Number}}));
}

// -------------------------------------------------------------- receipts and payments

const Choice ReceiptGroups[] = {
    {"mdate", "day"},        {"DATE_FORMAT(mdate,'%Y-%m')", "month"},
    {"YEAR(mdate)", "year"}, {"mcom", "mcom"},
    {"fname", "fname"},      {"mother1", "mother1"},
    {"mother2", "mother2"},  {"mother3", "mother3"},
    {"mother4", "mother4"},
};
// Filter codes equal the wire names; each names a branch of the moneyson CASE.
const Choice ReceiptFilters[] = {
    {"mcom", "mcom"},       {"fname", "fname"},     {"mother1", "mother1"},
    {"mother2", "mother2"}, {"mother3", "mother3"}, {"mother4", "mother4"},
};

// Receipts and payments keep no discount: "xfyhmoney" is 0.
Json getysyfsontj(Request &request)
{
    Picked p;
    if (std::optional<Json> refused = refusal(request, ReceiptGroups, ReceiptFilters, p))
        return *refused;
    const std::string &side = request.field("ftype");
    // Here originOf only validates the side; mtype is compared with the side itself.
    if (!originOf(side))
        return reply::failed(text::BadSide);
    // Receipts live in moneyson and are dated by mdate, not fdate.
    Statement rows = request.db.query(
        R"(SELECT CASE ?1 WHEN 'day' THEN mdate WHEN 'month' THEN substr(mdate, 1, 7)
                          WHEN 'year' THEN substr(mdate, 1, 4) WHEN 'mcom' THEN mcom WHEN 'fname' THEN fname
                          WHEN 'mother1' THEN mother1 WHEN 'mother2' THEN mother2 WHEN 'mother3' THEN mother3
                          WHEN 'mother4' THEN mother4 END AS xtitle,
                  ROUND(SUM(mmoney), 2), COUNT(*), 0
           FROM moneyson
           WHERE ledger = ?2 AND mtype = ?3 AND mdate BETWEEN ?4 AND ?5
             AND (?6 = 'none' OR ?7 = CASE ?6 WHEN 'mcom' THEN mcom WHEN 'fname' THEN fname
                                              WHEN 'mother1' THEN mother1 WHEN 'mother2' THEN mother2
                                              WHEN 'mother3' THEN mother3 WHEN 'mother4' THEN mother4 END)
           GROUP BY xtitle ORDER BY xtitle)",
        p.group, request.caller.ledger, side, request.field("sdate"), request.field("edate"), p.filter,
        request.field("xkey"));
    return listReply(itemsOf(rows, {{"xtitle", Kind::Text},
                                    {"xfmoney", Kind::Number},
                                    {"xcount", Kind::Count},
                                    {"xfyhmoney", Kind::Number}}));
}

// -------------------------------------------------------------- products

// The page sends the receipts' party field "mcom" for the document's party.
const Choice ProductFilters[] = {
    {"mcom", "fcom"},         {"fname", "fname"},       {"d_other1", "d_other1"},
    {"d_other2", "d_other2"}, {"d_other3", "d_other3"},
};

Json getsptj(Request &request)
{
    Picked p;
    // The empty list skips the group check; product totals always group by product name.
    if (std::optional<Json> refused = refusal(request, {}, ProductFilters, p))
        return *refused;
    // Filters can test a document field (fcom, fname) or a line field (d_other1 to d_other3). Each
    // line puts its money and quantity in either the rk or the ck columns and 0 in the other, so
    // four sums split the sides.
    Statement lines = request.db.query(
        R"(WITH f AS MATERIALIZED (
               SELECT id, ftype, fcom, fname FROM fstock
               WHERE ledger = ?1 AND ftype IN ('ck', 'rk') AND fdate BETWEEN ?2 AND ?3 ORDER BY id)
           SELECT s.d_spname,
                  CASE f.ftype WHEN 'rk' THEN s.d_spmoney ELSE 0 END,
                  CASE f.ftype WHEN 'ck' THEN s.d_spmoney ELSE 0 END,
                  CASE f.ftype WHEN 'rk' THEN s.d_spnum ELSE 0 END,
                  CASE f.ftype WHEN 'ck' THEN s.d_spnum ELSE 0 END
           FROM f JOIN stock s ON s.doc = f.id
           WHERE ?4 = 'none' OR ?5 = CASE ?4 WHEN 'fcom' THEN f.fcom WHEN 'fname' THEN f.fname
                                             WHEN 'd_other1' THEN s.d_other1 WHEN 'd_other2' THEN s.d_other2
                                             WHEN 'd_other3' THEN s.d_other3 END)",
        request.caller.ledger, request.field("sdate"), request.field("edate"), p.filter,
        request.field("xkey"));
    Json items = Json::array();
    // One key (d_spname) and four sums, so products sharing a name but differing in model or unit
    // merge.
    for (const Group &product : sumsByKey(lines, 1, 4)) {
        Json item = Json::object();
        item["xtitle"] = product.keys[0];
        item["rkmoney"] = rounded(product.sums[0], 2);
        item["ckmoney"] = rounded(product.sums[1], 2);
        // Quantities keep 6 decimals; money keeps 2.
        item["rknum"] = rounded(product.sums[2], 6);
        item["cknum"] = rounded(product.sums[3], 6);
        items.push_back(std::move(item));
    }
    return listReply(std::move(items));
}

// -------------------------------------------------------------- day, month and year summary

struct Period
{
    std::string first; // yyyy-mm-dd, both ends included
    std::string last;
};

// Empty text is refused, as well as any non-digit.
bool digits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

// "day" yyyy-mm-dd, "month" yyyy-mm, "year" yyyy; nothing for anything else.
std::optional<Period> periodOf(const std::string &type, const std::string &key)
{
    if (type == "day" && pagedquery::isDate(key))
        return Period{key, key};
    // A month ends at "-31" for every month. Compared as text, it is at or above every real day of
    // that month and below the next month's first day.
    if (type == "month" && key.size() == 7 && pagedquery::isDate(key + "-01"))
        return Period{key + "-01", key + "-31"};
    // Four digits, with year zero refused explicitly.
    if (type == "year" && key.size() == 4 && digits(key) && key != "0000")
        return Period{key + "-01-01", key + "-12-31"};
    return std::nullopt;
}

// The figures of one line of the summary: an amount and a count.
struct Figure
{
    // Zero defaults let a side with no rows report "0.00" and 0.
    double amount = 0;
    std::int64_t count = 0;
};

void addFigure(Json &items, const char *amountName, const char *countName, const Figure &figure)
{
    items[amountName] = amountText(figure.amount);
    items[countName] = figure.count;
}

// The documents of each side, and the receivables and payables each side owes.
void addDocumentsAndMoney(Request &request, const Period &p, Json &items)
{
    // Indexed by the 0 or 1 that ftype = 'ck' gives: rk at 0, ck at 1.
    Figure documents[2]; // rk, ck
    Statement docs = request.db.query(R"(SELECT ftype = 'ck', ROUND(SUM(fmoney), 2), COUNT(*) FROM fstock
                                         WHERE ledger = ? AND ftype IN ('ck', 'rk') AND fdate BETWEEN ? AND ?
                                         GROUP BY ftype)",
                                      request.caller.ledger, p.first, p.last);
    // A side with no documents keeps its zero figure.
    while (docs.next())
        documents[docs.integer(0)] = {pagedquery::number(docs, 1), docs.integer(2)};
    Figure money[2]; // ys, yf
    // Rows split by ftype IN ('rk','yf'): 0 gathers "ck" and "ys" rows as receivable, 1 gathers
    // "rk" and "yf" as payable.
    Statement owed =
        request.db.query(R"(SELECT ftype IN ('rk', 'yf'), ROUND(SUM(fmoney), 2), COUNT(*) FROM money
                                         WHERE ledger = ? AND ftype IN ('ck', 'ys', 'rk', 'yf')
                                           AND fdate BETWEEN ? AND ?
                                         GROUP BY ftype IN ('rk', 'yf'))",
                         request.caller.ledger, p.first, p.last);
    while (owed.next())
        money[owed.integer(0)] = {pagedquery::number(owed, 1), owed.integer(2)};
    addFigure(items, "rkmoney", "rknum", documents[0]);
    addFigure(items, "ckmoney", "cknum", documents[1]);
    addFigure(items, "ysmoney", "ysnum", money[0]);
    addFigure(items, "yfmoney", "yfnum", money[1]);
}

// The receipts and payments of the period.
void addReceipts(Request &request, const Period &p, Json &items)
{
    // mtype = 'yf' gives 1, so receipts ("ys") sit at 0 and payments at 1.
    Figure receipts[2]; // ys, yf
    Statement rows = request.db.query(R"(SELECT mtype = 'yf', ROUND(SUM(mmoney), 2), COUNT(*) FROM moneyson
                                         WHERE ledger = ? AND mtype IN ('ys', 'yf') AND mdate BETWEEN ? AND ?
                                         GROUP BY mtype)",
                                      request.caller.ledger, p.first, p.last);
    while (rows.next())
        receipts[rows.integer(0)] = {pagedquery::number(rows, 1), rows.integer(2)};
    addFigure(items, "skmoney", "sknum", receipts[0]);
    addFigure(items, "fkmoney", "fknum", receipts[1]);
}

// The products of one side's documents in the period.
Json productList(Request &request, const Period &p, const char *side)
{
    // Groups by name, model and unit together, summing money then quantity.
    Statement lines = request.db.query(
        R"(WITH f AS MATERIALIZED (
               SELECT id FROM fstock WHERE ledger = ? AND ftype = ? AND fdate BETWEEN ? AND ? ORDER BY id)
           SELECT s.d_spname, s.d_spxh, s.d_spdw, s.d_spmoney, s.d_spnum
           FROM f JOIN stock s ON s.doc = f.id)",
        request.caller.ledger, side, p.first, p.last);
    Json items = Json::array();
    for (const Group &product : sumsByKey(lines, 3, 2)) {
        Json item = Json::object();
        // keys follow the SELECT: 0 name, 1 model, 2 unit.
        item["d_spxh"] = product.keys[1];
        item["d_spname"] = product.keys[0];
        item["spmoney"] = rounded(product.sums[0], 2);
        item["spnum"] = rounded(product.sums[1], 6);
        item["d_spdw"] = product.keys[2];
        items.push_back(std::move(item));
    }
    return items;
}

Json getevery(Request &request)
{
    if (!mayRead(request.caller))
        return reply::failed(text::NoRight);
    // Needs no dates or choices: the period comes from qtype and qkey alone.
    const std::optional<Period> period = periodOf(request.field("qtype"), request.field("qkey"));
    if (!period)
        return reply::failed(text::BadPeriod);
    Json items = Json::object();
    addDocumentsAndMoney(request, *period, items);
    addReceipts(request, *period, items);
    Json data = reply::done(text::Loaded);
    data["items"] = std::move(items);
    // Each list runs its own query over the same period.
    data["rklist"] = productList(request, *period, "rk");
    data["cklist"] = productList(request, *period, "ck");
    return data;
}

} // namespace

const Module &module()
{
    // Creates no tables; all five methods need a token.
    static const Module wtjall{
        "Wtjall",
        {},
        {
            {"Wtjall.getfstocktj", Access::Token, getfstocktj},
            {"Wtjall.getysyftj", Access::Token, getysyftj},
            {"Wtjall.getysyfsontj", Access::Token, getysyfsontj},
            {"Wtjall.getsptj", Access::Token, getsptj},
            {"Wtjall.getevery", Access::Token, getevery},
        },
    };
    return wtjall;
}

} // namespace wtjall
