#pragma once

// Module "Wfenlei": the named categories of a ledger, one list per kind. Product
// categories ("spfl"), customer and supplier classes ("ck", "rk"), receivable and
// payable classes ("ysyf") and the values of the documents' and money records'
// custom fields ("fother1".."fother3", "mother1".."mother4").

#include "method.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wfenlei {

const Module &module();

// Longest category name, in characters (the client's field holds 100).
constexpr std::size_t MaxNameLength = 100;

// The category of a product, customer or supplier saved without one.
inline constexpr char Unclassified[] = "未分类";

// Whether `kind` names one of the category lists.
bool isKind(std::string_view kind);

// A request's "id" as a row id; nothing for a text that is not a whole number.
std::optional<std::int64_t> parseRowId(const std::string &text);

// `text` without the blanks and control characters (up to U+0020) at both ends.
std::string_view trimBlanks(std::string_view text);
// Whether `text` is an optional minus, digits and at most one point, with at least one digit.
bool isDecimalText(std::string_view text);
// Numbers are stored as doubles, which hold 15 significant digits exactly: any more and
// a stock or an amount silently changes.
constexpr std::size_t MaxSignificantDigits = 15;
// The digits of a decimal text from its first non-zero digit, trailing zeros of the
// fraction left out ("0012.50" has 3, "100000" has 6).
std::size_t significantDigits(std::string_view decimalText);
using ::characterCount;

// A few categories for the demo ledger.
void seedDemo(Database &db, std::int64_t ledger, const std::string &user);

} // namespace wfenlei
