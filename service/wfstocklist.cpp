/*
 * Serves two paged lists of one side's stock documents (outbound "ck" or inbound "rk") for the
 * caller's ledger, and seeds a demo ledger with such documents. The first list gives document
 * headers with what was received or paid against them; the second gives document lines with their
 * document's party. pagedList checks the side and the caller's right, then reads the filter. It
 * runs the total query to count and sum the hits, settles the paging from that count, and then
 * reads the page's rows by position into named members. In the SQL, ?1/?2 bound fdate, ?13 is the
 * keyword pattern, ?14/?15 are LIMIT/OFFSET, ?16 is the ledger and ?17 the side.
 */
#include "wfstocklist.h"

#include "amount.h"
#include "pagedquery.h"
#include "wspbaselog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

namespace wfstocklist {

namespace {

using pagedquery::Column;
using pagedquery::Filter;
using pagedquery::Paging;

namespace text {
const char BadSide[] = "单据类型不正确，只能是出库单或入库单";
const char NoRight[] = "您没有该操作的权限";
} // namespace text

bool isSide(const std::string &side)
{
    // Any other ftype, the empty one included, is refused before a query runs.
    return side == "ck" || side == "rk";
}

// The side's right ("1" outbound, "0" inbound) or the main account's.
bool maySee(const Caller &caller, const std::string &side)
{
    // Right "99" sees both sides; otherwise "1" is needed for delivery notes and "0" for goods
    // received.
    return caller.hasRight("99") || caller.hasRight(side == "ck" ? "1" : "0");
}

// The document headers of the side. The CASE lists follow DocumentColumns.
#define DOCUMENT_HITS                                                                                        \
    "SELECT f.id, f.fno, f.fdh, f.fcom, f.fpeople, f.ftel, f.faddress, f.fother1, f.fother2, f.fother3,"     \
    "       f.fdate, f.fmoney, f.flirun, f.fname, f.fuser,"                                                  \
    "       CASE ?3 WHEN 1 THEN f.fcom WHEN 2 THEN f.fpeople WHEN 3 THEN f.ftel WHEN 4 THEN f.faddress"      \
    "               WHEN 5 THEN f.fother1 WHEN 6 THEN f.fmoney WHEN 7 THEN f.fother2 WHEN 8 THEN f.fother3"  \
    "               WHEN 9 THEN f.fname END AS x1,"                                                          \
    "       CASE ?8 WHEN 1 THEN f.fcom WHEN 2 THEN f.fpeople WHEN 3 THEN f.ftel WHEN 4 THEN f.faddress"      \
    "               WHEN 5 THEN f.fother1 WHEN 6 THEN f.fmoney WHEN 7 THEN f.fother2 WHEN 8 THEN f.fother3"  \
    "               WHEN 9 THEN f.fname END AS x2"                                                           \
    " FROM fstock f"                                                                                         \
    " WHERE f.ledger = ?16 AND f.ftype = ?17 AND f.fdate BETWEEN ?1 AND ?2"                                  \
    "   AND (?13 = '' OR f.fdh LIKE ?13 ESCAPE '\\' OR f.fcom LIKE ?13 ESCAPE '\\'"                          \
    "        OR f.fpeople LIKE ?13 ESCAPE '\\' OR f.ftel LIKE ?13 ESCAPE '\\' OR f.faddress LIKE ?13 "       \
    "ESCAPE '\\'"                                                                                            \
    "        OR f.fother1 LIKE ?13 ESCAPE '\\' OR f.fother2 LIKE ?13 ESCAPE '\\'"                            \
    "        OR f.fother3 LIKE ?13 ESCAPE '\\' OR f.fname LIKE ?13 ESCAPE '\\')"

// The count and the sum share DOCUMENT_HITS and PAGEDQUERY_CONDITIONS with DocumentPage, so the
// total describes exactly the rows the pages walk through.
const Sql DocumentTotal =
    "SELECT COUNT(*), " AMOUNT_SUM("fmoney") " FROM (" DOCUMENT_HITS ") WHERE" PAGEDQUERY_CONDITIONS;
// The page's ids come first, from the index, and only its rows are read and joined: a deep page
// costs what the first one does.
const Sql DocumentPage =
    "SELECT f.fno, f.fdh, f.fcom, f.fpeople, f.ftel, f.faddress, f.fother1, f.fother2,"
    "       f.fother3, f.fdate, f.fmoney, f.flirun, COALESCE(m.fskmoney, 0), f.fname, f.fuser"
    " FROM (SELECT id FROM (" DOCUMENT_HITS ") WHERE" PAGEDQUERY_CONDITIONS
    "       ORDER BY fdate DESC, id DESC LIMIT ?14 OFFSET ?15) p"
    " JOIN fstock f ON f.id = p.id"
    " LEFT JOIN money m ON m.ledger = ?16 AND m.fno = f.fno"
    " ORDER BY f.fdate DESC, f.id DESC";

// Entry k (from 1) is WHEN k in both CASE lists of DOCUMENT_HITS; for example, the sixth entry,
// fmoney, is WHEN 6 and is flagged as a number. Reordering here without the SQL would filter on
// the wrong column.
const Column DocumentColumns[] = {
    {"fcom", false},  {"fpeople", false}, {"ftel", false},    {"faddress", false}, {"fother1", false},
    {"fmoney", true}, {"fother2", false}, {"fother3", false}, {"fname", false},
};

// The members of a document row, in the order of DocumentPage; true for numbers.
const struct
{
    // The JSON key the column's value is stored under.
    const char *name;
    // True reads the column through pagedquery::number instead of as text.
    bool number;
} DocumentMembers[] = {
    {"fno", false},      {"fdh", false},     {"fcom", false},    {"fpeople", false}, {"ftel", false},
    {"faddress", false}, {"fother1", false}, {"fother2", false}, {"fother3", false}, {"fdate", false},
    {"fmoney", true},    {"flirun", true},   {"fskmoney", true}, {"fname", false},   {"fuser", false},
};

// The lines of the side's documents, with their document's party, number, date and maker.
// The CASE lists follow LineColumns.
#define LINE_HITS                                                                                            \
    "SELECT f.fdate AS fdate, f.id AS docid, s.position AS position, f.fcom AS d_com, f.fdh AS d_fdh,"       \
    "       s.d_spno, s.d_spname, s.d_spnum, s.d_spprice, s.d_spmoney, s.d_spxh, s.d_spdw,"                  \
    "       s.d_other1, s.d_other2, s.d_other3, f.fname AS fname,"                                           \
    "       CASE ?3 WHEN 1 THEN f.fcom WHEN 2 THEN s.d_spno WHEN 3 THEN s.d_spname WHEN 4 THEN s.d_spxh"     \
    "               WHEN 5 THEN s.d_other1 WHEN 6 THEN s.d_spnum WHEN 7 THEN s.d_spmoney"                    \
    "               WHEN 8 THEN s.d_other2 WHEN 9 THEN s.d_other3 WHEN 10 THEN f.fname END AS x1,"           \
    "       CASE ?8 WHEN 1 THEN f.fcom WHEN 2 THEN s.d_spno WHEN 3 THEN s.d_spname WHEN 4 THEN s.d_spxh"     \
    "               WHEN 5 THEN s.d_other1 WHEN 6 THEN s.d_spnum WHEN 7 THEN s.d_spmoney"                    \
    "               WHEN 8 THEN s.d_other2 WHEN 9 THEN s.d_other3 WHEN 10 THEN f.fname END AS x2"            \
    " FROM fstock f JOIN stock s ON s.doc = f.id"                                                            \
    " WHERE f.ledger = ?16 AND f.ftype = ?17 AND f.fdate BETWEEN ?1 AND ?2"                                  \
    "   AND (?13 = '' OR f.fcom LIKE ?13 ESCAPE '\\' OR f.fdh LIKE ?13 ESCAPE '\\'"                          \
    "        OR s.d_spno LIKE ?13 ESCAPE '\\' OR s.d_spname LIKE ?13 ESCAPE '\\' OR s.d_spxh LIKE ?13 "      \
    "ESCAPE '\\'"                                                                                            \
    "        OR s.d_other1 LIKE ?13 ESCAPE '\\' OR s.d_other2 LIKE ?13 ESCAPE '\\'"                          \
    "        OR s.d_other3 LIKE ?13 ESCAPE '\\' OR f.fname LIKE ?13 ESCAPE '\\')"

// TOTAL gives 0.0 rather than NULL when nothing matches, so an empty list still sums to a number.
const Sql LineTotal = "SELECT COUNT(*), TOTAL(d_spmoney) FROM (" LINE_HITS ") WHERE" PAGEDQUERY_CONDITIONS;
// Lines keep their entry order inside a document through position, after the newest date and
// document. Unlike DocumentPage, this reads the hits directly with LIMIT/OFFSET.
const Sql LinePage = "SELECT d_com, d_fdh, fdate, d_spno, d_spname, d_spnum, d_spprice, d_spmoney, d_spxh,"
                     "       d_spdw, d_other1, d_other2, d_other3, fname"
                     " FROM (" LINE_HITS ")"
                     " WHERE" PAGEDQUERY_CONDITIONS "ORDER BY fdate DESC, docid DESC, position"
                     " LIMIT ?14 OFFSET ?15";

// As with DocumentColumns, entry k is WHEN k of the CASE lists in LINE_HITS; d_com is f.fcom under
// its alias.
const Column LineColumns[] = {
    {"d_com", false},  {"d_spno", false},   {"d_spname", false}, {"d_spxh", false},   {"d_other1", false},
    {"d_spnum", true}, {"d_spmoney", true}, {"d_other2", false}, {"d_other3", false}, {"fname", false},
};

// The members of a line row, in the order of LinePage's 14 columns. The third is sent as "d_date"
// although the column is fdate.
const struct
{
    const char *name;
    bool number;
} LineMembers[] = {
    {"d_com", false},    {"d_fdh", false},    {"d_date", false},   {"d_spno", false}, {"d_spname", false},
    {"d_spnum", true},   {"d_spprice", true}, {"d_spmoney", true}, {"d_spxh", false}, {"d_spdw", false},
    {"d_other1", false}, {"d_other2", false}, {"d_other3", false}, {"fname", false},
};

// One paged list: the hits counted and summed, the page settled, its rows read by `members`.
template <std::size_t N, class Members>
Json pagedList(Request &request, Sql total, Sql page, const Column (&columns)[N], const Members &members)
{
    const std::string &side = request.field("ftype");
    if (!isSide(side))
        return reply::failed(text::BadSide);
    if (!maySee(request.caller, side))
        return reply::failed(text::NoRight);
    std::string refusal;
    // An empty optional means the filter was refused, with the reason written into refusal.
    const std::optional<Filter> filter = pagedquery::readFilter(request, columns, refusal);
    if (!filter)
        return reply::failed(refusal);
    const std::int64_t ledger = request.caller.ledger;
    // The total query has no LIMIT or OFFSET, so it gets a default Paging.
    Statement hits = pagedquery::prepare(request.db, total, *filter, Paging{}, ledger, side);
    // COUNT(*) without GROUP BY always yields one row, so next() is not checked.
    hits.next();
    // The paging is settled from the hit count before the page query runs, so that query is bound
    // with the LIMIT/OFFSET chosen here.
    const Paging paging = pagedquery::settle(request, hits.integer(0));
    const double sum = pagedquery::number(hits, 1);

    Statement rows = pagedquery::prepare(request.db, page, *filter, paging, ledger, side);
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        int column = 0;
        // column moves in step with the members, so the member table must list the page query's
        // columns in their order.
        for (const auto &member : members) {
            if (member.number)
                item[member.name] = pagedquery::number(rows, column);
            else
                item[member.name] = rows.text(column);
            ++column;
        }
        items.push_back(std::move(item));
    }
    return pagedquery::listed(paging, sum, std::move(items));
}

// "yyyy-mm-dd" of `daysAgo` days before today, and a document number of that day.
std::string dayText(int daysAgo, const char *format, int seconds = 0)
{
    // For example, daysAgo 2 and seconds -194 give two days before now, less 3 min 14 s; the
    // result is then formatted in local time.
    const std::time_t moment = std::time(nullptr) - std::time_t(daysAgo) * 86400 + seconds;
    std::tm local{};
    localtime_r(&moment, &local);
    // 32 bytes hold the longest format used, "%Y-%m-%d %H:%M:%S", which has 19 characters.
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// price is what an outbound line charges, purchase what an inbound line pays, and cost the cost an
// outbound line books.
struct DemoProduct
{
    const char *spno, *name, *spxh, *spdw;
    double price, cost, purchase;
};
const DemoProduct DemoProducts[] = {
    {"100001", "矿泉水", "550ml", "瓶", 2, 0.9, 1},
    {"100002", "绿茶", "500ml", "瓶", 3.5, 2.1, 2.2},
    {"100003", "苏打饼干", "200g", "袋", 6.5, 3.6, 3.8},
    {"100004", "牛肉干", "100g 五香", "袋", 19.9, 12, 12.5},
    {"100005", "抽纸", "3层 120抽", "提", 15.8, 9.8, 10},
    {"100006", "洗洁精", "1.29kg", "瓶", 12.9, 7.5, 7.8},
};

// A demo amount as a save keeps it, with two decimals.
std::string centsText(double value)
{
    // Rounds to whole cents first; for example, 3 × 19.9 = 59.7 becomes 5970 before amount::text
    // formats it.
    return amount::text(std::llround(value * 100));
}

// Moves a demo product's stock as a save would, with its line in the stock log dated `when`.
void moveDemoStock(Database &db, std::int64_t ledger, const DemoProduct &product, double delta,
                   const std::string &reason, const std::string &login, const std::string &when)
{
    Statement stock =
        db.query("SELECT b_kunum, id FROM spbase WHERE ledger = ? AND b_spno = ?", ledger, product.spno);
    // A product missing from spbase is neither moved nor logged.
    if (!stock.next())
        return;
    const std::string old = stock.text(0);
    // A stock text that does not read as a number counts as 0. For example, "50" with delta -3 is
    // written as "47.000000", the std::to_string form.
    const std::string now = std::to_string(std::strtod(old.c_str(), nullptr) + delta);
    // The log takes the old and new stock before spbase is changed, inside the caller's
    // transaction.
    wspbaselog::logChange(
        db, ledger, {stock.integer(1), product.spno, product.name, product.spxh, product.spdw, old, now},
        reason, login, when);
    db.run("UPDATE spbase SET b_kunum = ? WHERE id = ?", now, stock.integer(1));
}

const char *const DemoCustomers[] = {"华联超市", "张记便利店", "李四"};
const char *const DemoSuppliers[] = {"宏达食品厂", "鑫源商贸"};
const char *const DemoDelivery[] = {"自提", "送货上门"};

// One demo document as the entry forms would save it: header, lines, stock and its
// receivable or payable.
void seedDocument(Database &db, std::int64_t ledger, const std::string &login, const std::string &name,
                  const std::string &side, int daysAgo, int serial)
{
    const bool outbound = side == "ck";
    // serial picks the party in turn; serial 4 gives the second customer or the first supplier.
    const char *party = outbound ? DemoCustomers[serial % std::size(DemoCustomers)]
                                 : DemoSuppliers[serial % std::size(DemoSuppliers)];
    const std::string date = dayText(daysAgo, "%Y-%m-%d");
    // The time is serial × 97 seconds earlier, and the suffix is 10 + serial % 29. For example,
    // serial 5 gives 485 s earlier and "r15".
    const std::string fdh =
        dayText(daysAgo, "%Y%m%d-%H%M", -serial * 97) + "r" + std::to_string(10 + serial % 29);
    const std::string when = dayText(daysAgo, "%Y-%m-%d %H:%M:%S", -serial * 97);
    // From 1 to 4 lines, cycling with serial.
    const int lineCount = 1 + serial % 4;
    double total = 0;
    double cost = 0;
    struct Line
    {
        const DemoProduct *product;
        double quantity, price;
    };
    std::vector<Line> lines;
    for (int i = 0; i < lineCount; ++i) {
        // The index can repeat. For serial 1, i = 0, 1, 2 gives 7 % 6 = 1, 10 % 6 = 4 and 13 % 6 =
        // 1, so one product fills two lines.
        const DemoProduct &p = DemoProducts[(serial * 7 + i * 3) % std::size(DemoProducts)];
        // Goods come in by the carton and leave a few at a time, so the stock stays above 0.
        const double quantity = outbound ? 1 + (serial + i) % 5 : 24 + 12 * ((serial + i) % 3);
        const double price = outbound ? p.price : p.purchase;
        lines.push_back({&p, quantity, price});
        total += quantity * price;
        // Inbound documents book no cost, so their flirun equals their fmoney.
        cost += outbound ? quantity * p.cost : 0;
    }
    // fno is written empty and set below, because it is built from the row id that the insert
    // assigns.
    db.run(R"(INSERT INTO fstock (ledger, fno, ftype, fdh, fdate, fcom, fother1, fmoney, flirun, fuser, fname)
              VALUES (?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?))",
           ledger, side, fdh, date, party, outbound ? DemoDelivery[serial % 2] : "", centsText(total),
           centsText(total - cost), login, name);
    const std::int64_t id = db.lastInsertId();
    // For example, "ck" and id 42 give "ck42", the key the money row and the page's LEFT JOIN use.
    const std::string fno = side + std::to_string(id);
    db.run("UPDATE fstock SET fno = ? WHERE id = ?", fno, id);
    std::int64_t position = 0;
    for (const Line &l : lines) {
        // spid is looked up by product number in the same ledger; it stays NULL if the product is
        // missing.
        db.run(
            R"(INSERT INTO stock (ledger, doc, position, d_spno, d_spname, d_spxh, d_spdw, d_spnum, d_spprice,
                                     d_spmoney, d_cbprice, d_cbmoney, spid)
                  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,
                          (SELECT id FROM spbase WHERE ledger = ?1 AND b_spno = ?4)))",
            ledger, id, ++position, l.product->spno, l.product->name, l.product->spxh, l.product->spdw,
            std::to_string(l.quantity), std::to_string(l.price), std::to_string(l.quantity * l.price),
            std::to_string(outbound ? l.product->cost : 0),
            std::to_string(outbound ? l.quantity * l.product->cost : 0));
    }
    // One log row a product, as a save writes them, though a product may fill two lines.
    for (const DemoProduct &p : DemoProducts) {
        // The product's quantities over all its lines, so one log row carries the whole move.
        double quantity = 0;
        for (const Line &l : lines)
            quantity += l.product == &p ? l.quantity : 0;
        if (quantity != 0)
            moveDemoStock(db, ledger, p, outbound ? -quantity : quantity,
                          (outbound ? "出库单" : "入库单") + fdh + "保存", login, when);
    }
    // fskmoney starts at 0: nothing has been received or paid yet against this receivable or
    // payable.
    db.run(R"(INSERT INTO money (ledger, fno, ftype, fdh, fcom, fdate, fmoney, fskmoney, fuser, fname)
              VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?))",
           ledger, fno, side, fdh, party, date, centsText(total), login, name);
}

} // namespace

void seedDemo(Database &db, std::int64_t ledger, const std::string &login, const std::string &name)
{
    // Four months of trade, oldest first: a delivery note most days, goods received twice a week.
    constexpr int Days = 120;
    // The products' initial stock opens their stock log, so that the log adds up.
    for (const DemoProduct &p : DemoProducts) {
        // These entries are dated Days + 1 days back, before any demo document, and they record
        // the move from "0" to the current stock.
        Statement stock =
            db.query("SELECT b_kunum, id FROM spbase WHERE ledger = ? AND b_spno = ?", ledger, p.spno);
        if (stock.next())
            wspbaselog::logChange(db, ledger,
                                  {stock.integer(1), p.spno, p.name, p.spxh, p.spdw, "0", stock.text(0)},
                                  "新增商品", login, dayText(Days + 1, "%Y-%m-%d %H:%M:%S"));
    }
    int serial = 0;
    // The loop runs 121 days. Inbound documents fall on daysAgo divisible by 4 (31 days); outbound
    // documents fall on every day except daysAgo % 3 == 1 (81 days). On a shared day the inbound
    // document comes first, and serial counts every document.
    for (int daysAgo = Days; daysAgo >= 0; --daysAgo) {
        if (daysAgo % 4 == 0)
            seedDocument(db, ledger, login, name, "rk", daysAgo, ++serial);
        if (daysAgo % 3 != 1)
            seedDocument(db, ledger, login, name, "ck", daysAgo, ++serial);
    }
}

Json getList(Request &request)
{
    return pagedList(request, DocumentTotal, DocumentPage, DocumentColumns, DocumentMembers);
}

Json getListson(Request &request)
{
    return pagedList(request, LineTotal, LinePage, LineColumns, LineMembers);
}

const Module &module()
{
    // A function-local static, built once on first call and shared by every caller after that.
    static const Module wfstocklist{
        "Wfstock",
        {},
        {
            {"Wfstock.getList", Access::Token, getList},
            // The line query's two spellings: keyword and paging, and the advanced query.
            {"Wstock.getlistson", Access::Token, getListson},
            {"Wstock.getListson", Access::Token, getListson},
        },
    };
    return wfstocklist;
}

} // namespace wfstocklist
