/*
 * Reads a list request's paging, date, keyword and condition fields into values that are bound,
 * never spliced, into the list's SQL, and shapes the list reply. A method calls readFilter with
 * its Column table and counts its hits. settle then fits the page to that count, and bindFilter
 * binds everything at positions 1 to 15. ownRowRefusal guards the methods that change a listed
 * row.
 */
#include "pagedquery.h"

#include "wfenlei.h"
#include "wpeople.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace pagedquery {

namespace {

namespace text {
// Messages for the user; UnknownField and NotANumber get the field name appended.
const char BadDate[] = "日期不正确，请按yyyy-mm-dd填写日期";
const char BadCondition[] = "查询条件不正确";
const char UnknownField[] = "不能按该字段查询：";
const char NotANumber[] = "该查询条件的值必须是数字：";
const char OwnRowsOnly[] = "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
const char ThisMonthOnly[] = "子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】";
} // namespace text

constexpr std::int64_t DefaultPerPage = 20;
// The end used for a blank "edate"; a blank "sdate" becomes the empty text, which compares below
// every date.
const char OpenEnd[] = "9999-12-31";

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The comparison results ((x > v) - (x < v)) that an operator lets pass.
struct Operator
{
    const char *text;
    int low;
    int high;
};
// Only these spellings are known, so "fmoney>=!*5" is refused: "=" passes 0, "<>" passes -1 and 1.
const Operator Operators[] = {{"=", 0, 0}, {"<>", -1, 1}, {">", 1, 1}, {"<", -1, -1}};

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "field" + operator + "!*" + value; an empty text is no condition.
bool readCondition(const std::string &key, const Column *columns, std::size_t count, Condition &condition,
                   std::string &refusal)
{
    if (key.empty())
        return true;
    const std::size_t mark = key.find("!*");
    if (mark == std::string::npos) {
        refusal = text::BadCondition;
        return false;
    }
    std::size_t nameEnd = 0;
    // The name is the leading run of letters, digits and underscores, and the operator is whatever
    // follows up to the first "!*": "fmoney>!*100" gives fmoney, ">" and "100".
    while (nameEnd < mark && isIdentifierChar(key[nameEnd]))
        ++nameEnd;
    const std::string name = key.substr(0, nameEnd);
    const std::string op = key.substr(nameEnd, mark - nameEnd);
    // Positions count from 1, since 0 means no condition. Only the first column with the name is
    // tried, and an unknown operator on it is refused at once.
    for (int position = 1; position <= int(count); ++position) {
        const Column &column = columns[position - 1];
        if (name != column.name)
            continue;
        for (const Operator &known : Operators) {
            if (op != known.text)
                continue;
            condition.column = position;
            condition.numeric = column.numeric;
            condition.value = key.substr(mark + 2);
            condition.low = known.low;
            condition.high = known.high;
            // Numeric values are checked and stored trimmed; text values keep their blanks.
            if (column.numeric) {
                const std::string_view number = wfenlei::trimBlanks(condition.value);
                if (!wfenlei::isDecimalText(number)) {
                    refusal = text::NotANumber + name;
                    return false;
                }
                condition.value = std::string(number);
            }
            return true;
        }
        refusal = text::BadCondition;
        return false;
    }
    refusal = text::UnknownField + name;
    return false;
}

bool readDate(const std::string &sent, const char *open, std::string &date, std::string &refusal)
{
    // Only blankness is judged on the trimmed text; a date with surrounding blanks then fails the
    // ten-character check.
    if (wfenlei::trimBlanks(sent).empty()) {
        date = open;
        return true;
    }
    if (!isDate(sent)) {
        refusal = text::BadDate;
        return false;
    }
    date = sent;
    return true;
}

// A whole number; beyond the range it saturates (strtoll), which the clamps then settle.
std::int64_t wholeNumber(const std::string &text, std::int64_t fallback)
{
    const std::string_view digits = wfenlei::trimBlanks(text);
    // An optional "-" and then digits only: "-", "+5" and "1.5" give the fallback.
    const std::size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() <= first || digits.find_first_not_of("0123456789", first) != std::string_view::npos)
        return fallback;
    return std::strtoll(std::string(digits).c_str(), nullptr, 10);
}

} // namespace

bool isDate(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = std::atoi(text.substr(0, 4).c_str());
    const int month = std::atoi(text.substr(5, 2).c_str());
    const int day = std::atoi(text.substr(8, 2).c_str());
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month 13, day 00 and year 0000 fail; day 29 of month 02 passes only in a leap year.
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= days[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

std::string currentMonth()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The month follows the service machine's local time zone.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m", &local);
    return text;
}

std::optional<Filter> readFilter(const Request &request, const Column *columns, std::size_t count,
                                 std::string &refusal)
{
    Filter filter;
    if (!readDate(request.field("sdate"), "", filter.firstDate, refusal) ||
        !readDate(request.field("edate"), OpenEnd, filter.lastDate, refusal))
        return std::nullopt;
    if (!readCondition(request.field("xkey1"), columns, count, filter.keys[0], refusal) ||
        !readCondition(request.field("xkey2"), columns, count, filter.keys[1], refusal))
        return std::nullopt;
    const std::string_view keyword = wfenlei::trimBlanks(request.field("xlike"));
    // A blank keyword leaves like empty, the SQL's value for no keyword.
    if (!keyword.empty())
        filter.like = wpeople::containsPattern(keyword);
    return filter;
}

Paging settle(const Request &request, std::int64_t rows)
{
    Paging paging;
    paging.perpage =
        std::clamp<std::int64_t>(wholeNumber(request.field("perpage"), DefaultPerPage), 1, MaxPerPage);
    // Ceiling division, at least one page: 45 rows at 20 per page give 3 pages and 0 rows give 1;
    // a "page" of 9 is then clamped to 3.
    paging.total = std::max<std::int64_t>(1, (rows + paging.perpage - 1) / paging.perpage);
    paging.page = std::clamp<std::int64_t>(wholeNumber(request.field("page"), 1), 1, paging.total);
    return paging;
}

void bindFilter(Statement &statement, const Filter &filter, const Paging &page)
{
    statement.bind(1, filter.firstDate);
    statement.bind(2, filter.lastDate);
    // Each condition fills five positions, 3..7 then 8..12, leaving index at 13 for the keyword;
    // this order must match PAGEDQUERY_CONDITIONS.
    int index = 3;
    for (const Condition &key : filter.keys) {
        statement.bind(index++, key.column);
        statement.bind(index++, key.numeric);
        statement.bind(index++, key.value);
        statement.bind(index++, key.low);
        statement.bind(index++, key.high);
    }
    statement.bind(13, filter.like);
    statement.bind(14, page.perpage);
    statement.bind(15, page.offset());
}

Json listed(const Paging &page, double sum, Json items)
{
    Json data = reply::done("查询成功");
    data["page"] = page.page;
    data["total"] = page.total;
    data["xsum"] = std::round(sum * 100.0) / 100.0;
    data["items"] = std::move(items);
    return data;
}

std::optional<std::string> ownRowRefusal(const Caller &caller, const std::string &rowUser,
                                         const std::string &rowDate)
{
    // Ownership is checked before the month, so another user's row is refused as not own even
    // within the current month. The date's first seven characters are compared as text.
    if (caller.hasRight("99"))
        return std::nullopt;
    if (rowUser != caller.login)
        return std::string(text::OwnRowsOnly);
    if (rowDate.substr(0, 7) != currentMonth())
        return std::string(text::ThisMonthOnly);
    return std::nullopt;
}

double number(const Statement &row, int column)
{
    // Text that does not begin with a number reads as 0.
    return std::strtod(row.text(column).c_str(), nullptr);
}

} // namespace pagedquery
