/*
 * Serves two token-guarded methods over customer-specific product prices. The list returns every
 * product of the caller's ledger with its sale price, the price the named customer pays, and
 * whether that customer has a price of its own. The store sets or replaces one such price. It
 * checks the price text first, then that the product number and the customer name exist in the
 * ledger, and only then upserts into spbasekh. Both methods check the quoting right before
 * anything else.
 */
#include "wspbasekh.h"

#include "wfenlei.h"
#include "wpeople.h"

#include <cstdlib>
#include <iterator>

namespace wspbasekh {

namespace {

namespace text {
const char NoRight[] = "您没有【客户报价权限】，请联系账本管理员。";
const char NotAPrice[] = "客户报价必须是数字";
const char UnknownProduct[] = "商品不存在或已被删除";
const char UnknownCustomer[] = "客户不存在或已被删除";
const char Stored[] = "add";
} // namespace text

bool mayQuote(const Caller &caller)
{
    // Either right is enough.
    return caller.hasRight("99") || caller.hasRight("4");
}

// ?1 ledger, ?2 customer, ?3 keyword (empty lists all), ?4 its LIKE pattern. Every product, oldest first.
constexpr char QuotesSql[] = R"(
SELECT p.id, p.b_spno, p.b_spname, p.b_spxh, p.b_spother1, p.b_spother2, p.b_spother3, p.b_spdw, p.b_fenlei,
       p.b_spprice, COALESCE(k.price, p.b_spprice), k.price IS NOT NULL
FROM spbase p LEFT JOIN spbasekh k ON k.ledger = p.ledger AND k.kcom = ?2 AND k.b_spno = p.b_spno
WHERE p.ledger = ?1
  AND (?3 = '' OR p.b_spno LIKE ?4 ESCAPE '\' OR p.b_spname LIKE ?4 ESCAPE '\' OR p.b_spxh LIKE ?4 ESCAPE '\'
       OR p.b_sp2num LIKE ?4 ESCAPE '\' OR p.b_fenlei LIKE ?4 ESCAPE '\' OR p.b_spother1 LIKE ?4 ESCAPE '\'
       OR p.b_spother2 LIKE ?4 ESCAPE '\' OR p.b_spother3 LIKE ?4 ESCAPE '\')
ORDER BY p.id)";

Json getlistcom(Request &request)
{
    if (!mayQuote(request.caller))
        return reply::failed(text::NoRight);
    // The trimmed keyword feeds both the empty test, where empty lists every product, and the LIKE
    // pattern, so a keyword of blanks alone lists all.
    const std::string key(wfenlei::trimBlanks(request.field("xlike")));
    Statement rows = request.db.query(QuotesSql, request.caller.ledger, request.field("kcom"), key,
                                      wpeople::containsPattern(key));
    static const char *const texts[] = {"id",         "b_spno",     "b_spname", "b_spxh",  "b_spother1",
                                        "b_spother2", "b_spother3", "b_spdw",   "b_fenlei"};
    Json items = Json::array();
    while (rows.next()) {
        Json item = Json::object();
        for (int i = 0; i < int(std::size(texts)); ++i)
            item[texts[i]] = rows.text(i);
        // Prices arrive as text and are parsed with strtod; text holding no number gives 0.
        item["b_spprice"] = std::strtod(rows.text(9).c_str(), nullptr);
        item["k_price"] = std::strtod(rows.text(10).c_str(), nullptr);
        // "1" only when spbasekh holds a row for this customer and product, even if it equals the
        // sale price.
        item["k"] = rows.integer(11) ? "1" : "0";
        items.push_back(std::move(item));
    }
    Json data = reply::done("");
    data["items"] = std::move(items);
    return data;
}

// Sets one customer's price for one product, replacing the price it had.
Json insert(Request &request)
{
    if (!mayQuote(request.caller))
        return reply::failed(text::NoRight);
    const std::int64_t ledger = request.caller.ledger;
    const std::string_view price = wfenlei::trimBlanks(request.field("kprice"));
    // The price is judged after trimming blanks, and the trimmed text is what gets stored.
    if (!wfenlei::isDecimalText(price) || wfenlei::significantDigits(price) > wfenlei::MaxSignificantDigits)
        return reply::failed(text::NotAPrice);
    const std::string &product = request.field("kspno");
    // An empty product number is refused without a query.
    if (product.empty() ||
        !request.db.query("SELECT 1 FROM spbase WHERE ledger = ? AND b_spno = ?", ledger, product).next())
        return reply::failed(text::UnknownProduct);
    const std::string &customer = request.field("kcom");
    // Prices are keyed by name, so the customer must be a "ck" person of the ledger with exactly
    // this name.
    if (customer.empty() ||
        !request.db
             .query("SELECT 1 FROM people WHERE ledger = ? AND ptype = 'ck' AND pname = ?", ledger, customer)
             .next())
        return reply::failed(text::UnknownCustomer);
    // SQLite casts the text to REAL. A second price for the same ledger, customer and product
    // overwrites the first, which needs a unique key on those three columns.
    request.db.run(R"(INSERT INTO spbasekh (ledger, kcom, b_spno, price) VALUES (?, ?, ?, CAST(? AS REAL))
                      ON CONFLICT (ledger, kcom, b_spno) DO UPDATE SET price = excluded.price)",
                   ledger, customer, product, std::string(price));
    return reply::done(text::Stored);
}

} // namespace

const Module &module()
{
    // Built on first call. The empty list creates no tables, and both methods need a token.
    static const Module wspbasekh{
        "Wspbasekh",
        {},
        {
            {"Wspbasekh.getlistcom", Access::Token, getlistcom},
            {"Wspbasekh.insert", Access::Token, insert},
        },
    };
    return wspbasekh;
}

} // namespace wspbasekh
