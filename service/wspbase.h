#pragma once

// Module "Wspbase": the ledger's products, and the picker's list that prices each
// product for one customer. Customer prices live in "spbasekh" (ledger, customer
// name, product number, price); the picker falls back to the sale price.

#include "method.h"

#include <cstdint>
#include <string>

namespace wspbase {

const Module &module();

// Most rows the picker lists at once.
constexpr int PickerRows = 100;

// The picker's keyword search: ?1 ledger, ?2 side ("ck" takes the customer's price),
// ?3 customer name, ?4 the keyword (empty lists all), ?5 its LIKE pattern. At most
// 100 rows, oldest first. The benchmark runs this very text inside SQLite.
inline constexpr char PickerSearchSql[] = R"(
SELECT p.id, p.b_fenlei, p.b_spno, p.b_spname, p.b_spxh, p.b_spother1, p.b_spdw, p.b_spother2, p.b_spother3,
       p.b_sp2num, p.b_cbprice, p.b_spprice, p.b_kunum, p.b_cgprice,
       CASE WHEN ?2 = 'ck' THEN COALESCE(k.price, p.b_spprice) ELSE p.b_spprice END
FROM spbase p LEFT JOIN spbasekh k ON k.ledger = p.ledger AND k.kcom = ?3 AND k.b_spno = p.b_spno
WHERE p.ledger = ?1
  AND (?4 = '' OR p.b_spno LIKE ?5 ESCAPE '\' OR p.b_spname LIKE ?5 ESCAPE '\' OR p.b_spxh LIKE ?5 ESCAPE '\'
       OR p.b_sp2num LIKE ?5 ESCAPE '\' OR p.b_spother1 LIKE ?5 ESCAPE '\' OR p.b_spother2 LIKE ?5 ESCAPE '\'
       OR p.b_spother3 LIKE ?5 ESCAPE '\')
ORDER BY p.id LIMIT 100)";

// The picker's category filter: ?4 whether a category is given, ?5 the category.
inline constexpr char PickerCategorySql[] = R"(
SELECT p.id, p.b_fenlei, p.b_spno, p.b_spname, p.b_spxh, p.b_spother1, p.b_spdw, p.b_spother2, p.b_spother3,
       p.b_sp2num, p.b_cbprice, p.b_spprice, p.b_kunum, p.b_cgprice,
       CASE WHEN ?2 = 'ck' THEN COALESCE(k.price, p.b_spprice) ELSE p.b_spprice END
FROM spbase p LEFT JOIN spbasekh k ON k.ledger = p.ledger AND k.kcom = ?3 AND k.b_spno = p.b_spno
WHERE p.ledger = ?1 AND (?4 = 0 OR p.b_fenlei = ?5)
ORDER BY p.id LIMIT 100)";

// The categories that products use and the category list lacks, ?1 the ledger, by name.
// One seek on spbase_fenlei per name, each the least above the one before: reading every
// product's category would cost about 90 ms on 100,000 products.
inline constexpr char UsedCategoriesSql[] = R"(
WITH RECURSIVE used(name) AS (
    SELECT (SELECT MIN(b_fenlei) FROM spbase WHERE ledger = ?1 AND b_fenlei > '')
    UNION ALL
    SELECT (SELECT MIN(b_fenlei) FROM spbase WHERE ledger = ?1 AND b_fenlei > used.name)
    FROM used WHERE used.name IS NOT NULL)
SELECT name FROM used
WHERE name IS NOT NULL AND name NOT IN (SELECT fname FROM fenlei WHERE ledger = ?1 AND ftype = 'spfl'))";

// A demo customer (of the Wpeople demo rows) with prices of its own.
inline constexpr char DemoCustomer[] = "张记便利店";

// A handful of products and two customer prices for the demo ledger (after its categories).
void seedDemo(Database &db, std::int64_t ledger, const std::string &user);

} // namespace wspbase
