#include "wspbaselog.h"

#include "pagedquery.h"
#include "wfenlei.h"

#include <iterator>

#include <optional>

namespace wspbaselog {

namespace {

namespace text {
const char NoRight[] = "您没有【库存查询权限】，请联系账本管理员。";
const char NotFound[] = "商品不存在或已被删除";
const char NotANumber[] = "调整后库存必须是数字";
const char ReasonTooLong[] = "调整原因不能超过120个字";
const char Edited[] = "kuedit";
} // namespace text

constexpr std::size_t MaxReasonLength = 120;

bool mayCorrect(const Caller &caller)
{
    return caller.hasRight("99") || caller.hasRight("2");
}

// The new stock as sent: a plain decimal (C locale) of at most 15 significant digits.
std::optional<std::string> stockText(const std::string &sent)
{
    const std::string_view text = wfenlei::trimBlanks(sent);
    if (!wfenlei::isDecimalText(text) || wfenlei::significantDigits(text) > wfenlei::MaxSignificantDigits)
        return std::nullopt;
    return std::string(text);
}

// The manual correction. The old stock logged is the service's own: the client's
// "poldstock" is what its list showed, which documents saved since may have changed.
Json insert(Request &request)
{
    if (!mayCorrect(request.caller))
        return reply::failed(text::NoRight);
    const std::int64_t ledger = request.caller.ledger;
    const std::optional<std::int64_t> id = wfenlei::parseRowId(request.field("id"));
    Statement product = request.db.query(
        "SELECT b_spno, b_spname, b_spxh, b_spdw, b_kunum FROM spbase WHERE ledger = ? AND id = ?", ledger,
        id.value_or(0));
    if (!id || !product.next())
        return reply::failed(text::NotFound);
    const std::optional<std::string> newStock = stockText(request.field("pnewstock"));
    if (!newStock)
        return reply::failed(text::NotANumber);
    const std::string reason = reply::cleanText(request.field("pother"));
    if (wfenlei::characterCount(reason) > MaxReasonLength)
        return reply::failed(text::ReasonTooLong);
    const Change change{
        *id, product.text(0), product.text(1), product.text(2), product.text(3), product.text(4), *newStock};
    logChange(request.db, ledger, change, reason, request.caller.login);
    request.db.run("UPDATE spbase SET b_kunum = ? WHERE ledger = ? AND id = ?", *newStock, ledger, *id);
    return reply::done(text::Edited);
}

// The log's rows: ?1..?15 as pagedquery says, ?16 the ledger. The CASE lists follow LogColumns.
// A row names its product as the product is called now, so that a renumbered product's rows
// stay under its number; the texts logged stand for a product that is gone.
#define LOG_ROWS                                                                                             \
    "SELECT l.id, l.ledger, l.pdatetime, COALESCE(p.b_spno, l.pspno) AS pspno,"                              \
    "       COALESCE(p.b_spname, l.pspname) AS pspname, COALESCE(p.b_spxh, l.pspxh) AS pspxh,"               \
    "       COALESCE(p.b_spdw, l.pspdw) AS pspdw, l.poldstock, l.pnewstock, l.pother, l.fuser"               \
    " FROM spbaselog l LEFT JOIN spbase p ON p.id = l.spid"
#define LOG_HITS                                                                                             \
    "SELECT id, pdatetime, pspno, pspname, pspxh, pspdw, poldstock, pnewstock, pother, fuser,"               \
    "       CASE ?3 WHEN 1 THEN pspno WHEN 2 THEN pspname WHEN 3 THEN pspxh WHEN 4 THEN pother"              \
    "               WHEN 5 THEN fuser WHEN 6 THEN poldstock WHEN 7 THEN pnewstock END AS x1,"                \
    "       CASE ?8 WHEN 1 THEN pspno WHEN 2 THEN pspname WHEN 3 THEN pspxh WHEN 4 THEN pother"              \
    "               WHEN 5 THEN fuser WHEN 6 THEN poldstock WHEN 7 THEN pnewstock END AS x2"                 \
    " FROM (" LOG_ROWS ")"                                                                                   \
    " WHERE ledger = ?16 AND substr(pdatetime, 1, 10) BETWEEN ?1 AND ?2"                                     \
    "   AND (?13 = '' OR pspno LIKE ?13 ESCAPE '\\' OR pspname LIKE ?13 ESCAPE '\\'"                         \
    "        OR pspxh LIKE ?13 ESCAPE '\\' OR pother LIKE ?13 ESCAPE '\\' OR fuser LIKE ?13 ESCAPE '\\')"

const Sql LogTotal = "SELECT COUNT(*) FROM (" LOG_HITS ") WHERE" PAGEDQUERY_CONDITIONS;
const Sql LogPage = "SELECT pdatetime, pspno, pspname, pspxh, pspdw, poldstock, pnewstock, pother, fuser"
                    " FROM (" LOG_HITS ") WHERE" PAGEDQUERY_CONDITIONS "ORDER BY pdatetime DESC, id DESC"
                    " LIMIT ?14 OFFSET ?15";

const pagedquery::Column LogColumns[] = {{"pspno", false},   {"pspname", false}, {"pspxh", false},
                                         {"pother", false},  {"fuser", false},   {"poldstock", true},
                                         {"pnewstock", true}};

// The ledger's log, newest first, a page at a time: the date range counts whole days, the
// keyword is a plain substring of the number, name, model, reason and account.
Json getlist(Request &request)
{
    if (!mayCorrect(request.caller))
        return reply::failed(text::NoRight);
    std::string refusal;
    const std::optional<pagedquery::Filter> filter = pagedquery::readFilter(request, LogColumns, refusal);
    if (!filter)
        return reply::failed(refusal);
    const std::int64_t ledger = request.caller.ledger;
    Statement hits = pagedquery::prepare(request.db, LogTotal, *filter, pagedquery::Paging{}, ledger);
    hits.next();
    const pagedquery::Paging paging = pagedquery::settle(request, hits.integer(0));
    Statement rows = pagedquery::prepare(request.db, LogPage, *filter, paging, ledger);
    static const char *const texts[] = {"pdatetime", "pspno", "pspname", "pspxh", "pspdw"};
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        for (int i = 0; i < int(std::size(texts)); ++i)
            item[texts[i]] = rows.text(i);
        item["poldstock"] = pagedquery::number(rows, 5);
        item["pnewstock"] = pagedquery::number(rows, 6);
        item["pother"] = rows.text(7);
        item["fuser"] = rows.text(8);
        items.push_back(std::move(item));
    }
    Json data = pagedquery::listed(paging, 0, std::move(items));
    data.erase("xsum");
    return data;
}

// Rows of an older service named their product by its number only.
void upgrade(Database &db, int version)
{
    if (version < 1 && !db.hasColumn("spbaselog", "spid")) {
        db.exec("ALTER TABLE spbaselog ADD COLUMN spid INTEGER");
        db.exec(R"(UPDATE spbaselog SET spid = (SELECT p.id FROM spbase p
                                                 WHERE p.ledger = spbaselog.ledger AND p.b_spno = spbaselog.pspno))");
    }
    // Deleting a product finds its rows here, to let go of its id.
    db.exec("CREATE INDEX IF NOT EXISTS spbaselog_product ON spbaselog(spid)");
}

} // namespace

void logChange(Database &db, std::int64_t ledger, const Change &change, const std::string &reason,
               const std::string &user, const std::string &when)
{
    db.run(R"(INSERT INTO spbaselog (ledger, pdatetime, pspno, pspname, pspxh, pspdw, poldstock, pnewstock,
                                     pother, fuser, spid)
              VALUES (?, COALESCE(NULLIF(?, ''), datetime('now', 'localtime')), ?, ?, ?, ?, CAST(? AS REAL),
                      CAST(? AS REAL), ?, ?, NULLIF(?, 0)))",
           ledger, when, change.spno, change.spname, change.spxh, change.spdw, change.oldStock,
           change.newStock, reason, user, change.spid);
}

void logDocumentMove(Database &db, std::int64_t ledger, std::int64_t doc, int factor,
                     const std::string &reason, const std::string &user)
{
    // Led by the document's lines, each finding its product by id: a join on a summed
    // subquery let the planner walk the whole ledger in id order instead.
    db.run(R"(INSERT INTO spbaselog (ledger, pdatetime, pspno, pspname, pspxh, pspdw, poldstock, pnewstock,
                                     pother, fuser, spid)
              SELECT p.ledger, datetime('now', 'localtime'), p.b_spno, p.b_spname, p.b_spxh, p.b_spdw,
                     p.b_kunum, p.b_kunum + ?3 * SUM(s.d_spnum), ?4, ?5, p.id
              FROM stock s JOIN spbase p ON p.id = s.spid AND p.ledger = ?1
              WHERE s.doc = ?2
              GROUP BY p.id HAVING SUM(s.d_spnum) <> 0
              ORDER BY p.id)",
           ledger, doc, std::int64_t(factor), reason, user);
}

const Module &module()
{
    static const Module wspbaselog{
        "Wspbaselog",
        {
            R"(CREATE TABLE IF NOT EXISTS spbaselog (
                   id INTEGER PRIMARY KEY,
                   ledger INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE CASCADE,
                   pdatetime TEXT NOT NULL,
                   pspno TEXT NOT NULL,
                   pspname TEXT NOT NULL DEFAULT '',
                   pspxh TEXT NOT NULL DEFAULT '',
                   pspdw TEXT NOT NULL DEFAULT '',
                   poldstock REAL NOT NULL,
                   pnewstock REAL NOT NULL,
                   pother TEXT NOT NULL DEFAULT '',
                   fuser TEXT NOT NULL,
                   spid INTEGER))",
            R"(CREATE INDEX IF NOT EXISTS spbaselog_list ON spbaselog(ledger, pdatetime))",
        },
        {
            {"Wspbaselog.insert", Access::Token, insert},
            {"Wspbaselog.getlist", Access::Token, getlist},
        },
        upgrade,
    };
    return wspbaselog;
}

} // namespace wspbaselog
