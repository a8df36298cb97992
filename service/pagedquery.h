#pragma once

// What every paged list method shares: the page and its size, the date range, the
// keyword, the two field conditions ("xkey1", "xkey2"), the reply with its sum, and
// the own-row rule of the methods that change a listed row.
//
// A list method names its searchable columns once (a Column table), reads the
// request into a Filter, counts and sums its hits, settles the page and reads it:
//
//     const pagedquery::Column Searchable[] = {{"fcom", false}, {"fmoney", true}};
//     std::string refusal;
//     std::optional<Filter> filter = pagedquery::readFilter(request, Searchable, refusal);
//     if (!filter)
//         return reply::failed(refusal);
//     Statement total = pagedquery::prepare(db, CountSql, *filter, {}, ledger, side);
//     total.next();
//     const Paging page = pagedquery::settle(request, total.integer(0));
//     Statement rows = pagedquery::prepare(db, PageSql, *filter, page, ledger, side);
//     ...
//     return pagedquery::listed(page, total sum, std::move(items));
//
// Values are bound, never written into the SQL. The statement's parameters:
//   ?1, ?2    first and last date, inclusive (yyyy-mm-dd; an open end is '' or '9999-12-31')
//   ?3..?7    first condition: column (1-based position in the Column table, 0: none),
//             numeric (1: compare as numbers), value, and the two comparison results
//             that pass (-1, 0, 1: (x > v) - (x < v) IN (?6, ?7))
//   ?8..?12   second condition, the same
//   ?13       the keyword as a LIKE pattern with ESCAPE '\', '' for none
//   ?14, ?15  rows of the page and the rows before it
//   ?16 on    the list's own values (ledger, side...)
// A condition reads in SQL, with x its column chosen by CASE ?3 WHEN 1 THEN ... END:
//   (?3 = 0 OR ((x > CASE ?4 WHEN 1 THEN CAST(?5 AS REAL) ELSE ?5 END)
//             - (x < CASE ?4 WHEN 1 THEN CAST(?5 AS REAL) ELSE ?5 END)) IN (?6, ?7))

#include "method.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pagedquery {

// A column that a condition may name, and how it compares.
struct Column
{
    const char *name;
    bool numeric;
};

struct Condition
{
    int column = 0; // 1-based position in the list's Column table; 0: no condition
    bool numeric = false;
    std::string value;
    int low = 0; // the comparison results that pass
    int high = 0;
};

struct Filter
{
    std::string firstDate;
    std::string lastDate;
    Condition keys[2];
    std::string like; // LIKE pattern, '' for no keyword
};

struct Paging
{
    std::int64_t page = 1;
    std::int64_t perpage = 20;
    std::int64_t total = 1; // pages, at least 1
    std::int64_t offset() const { return (page - 1) * perpage; }
};

constexpr int FirstOwnParameter = 16;
constexpr std::int64_t MaxPerPage = 500;

// A real calendar date written yyyy-mm-dd.
bool isDate(const std::string &text);
// The service's year and month, "yyyy-mm".
std::string currentMonth();

// "sdate", "edate", "xlike", "xkey1" and "xkey2" of the request; nothing, with the
// user's message in `refusal`, when a date is not one, a condition names a field
// that `columns` does not hold or compares a numeric column with a text.
std::optional<Filter> readFilter(const Request &request, const Column *columns, std::size_t count,
                                 std::string &refusal);
template <std::size_t N>
std::optional<Filter> readFilter(const Request &request, const Column (&columns)[N], std::string &refusal)
{
    return readFilter(request, columns, N, refusal);
}

// The page of the request ("page", "perpage") within `rows` hits: perpage 1..500 (20
// when it is no number), the page 1..total.
Paging settle(const Request &request, std::int64_t rows);

// Binds the filter and the page at their numbers and `own` from ?16 on.
void bindFilter(Statement &statement, const Filter &filter, const Paging &page);
template <typename... Own>
Statement prepare(Database &db, Sql sql, const Filter &filter, const Paging &page, const Own &...own)
{
    Statement statement = db.query(sql);
    bindFilter(statement, filter, page);
    [[maybe_unused]] int index = FirstOwnParameter;
    (statement.bind(index++, own), ...);
    return statement;
}

// The reply: "page" and "total" as numbers, "xsum" the sum rounded to cents, "items".
Json listed(const Paging &page, double sum, Json items);

// A sub-account (no "99") changes or deletes only its own rows of the service's
// current month; the refusal to show otherwise.
std::optional<std::string> ownRowRefusal(const Caller &caller, const std::string &rowUser,
                                         const std::string &rowDate);

// A stored number read from its text.
double number(const Statement &row, int column);

} // namespace pagedquery

// The two conditions of a list's hits, for its WHERE: the hits name the column of the
// first condition x1 and that of the second x2 (CASE ?3 ... END AS x1, CASE ?8 ... END AS x2).
#define PAGEDQUERY_CONDITIONS                                                                                \
    " (?3 = 0 OR ((x1 > CASE ?4 WHEN 1 THEN CAST(?5 AS REAL) ELSE ?5 END)"                                   \
    "           - (x1 < CASE ?4 WHEN 1 THEN CAST(?5 AS REAL) ELSE ?5 END)) IN (?6, ?7))"                     \
    " AND (?8 = 0 OR ((x2 > CASE ?9 WHEN 1 THEN CAST(?10 AS REAL) ELSE ?10 END)"                             \
    "               - (x2 < CASE ?9 WHEN 1 THEN CAST(?10 AS REAL) ELSE ?10 END)) IN (?11, ?12)) "
