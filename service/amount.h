#pragma once

// Money in whole cents. Amounts are kept, compared and summed as cents, so a ceiling,
// the rows of a list and their sum always agree; the REAL columns hold them with two
// decimals, which they keep exactly below `Limit`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// SQL: a stored amount in whole cents. Stored amounts have two decimals (the upgrade of an
// older service's database rounds them), so the nearest whole number of cents is exact.
#define AMOUNT_CENTS(column) "CAST(ROUND(" column " * 100) AS INTEGER)"
// SQL: the sum of a column's amounts, added up in whole cents.
#define AMOUNT_SUM(column) "(COALESCE(SUM(" AMOUNT_CENTS(column) "), 0) / 100.0)"

namespace amount {

using Cents = std::int64_t;

// 10^15 cents: 15 significant digits, two of them the decimals.
constexpr Cents Limit = 1'000'000'000'000'000;

// A plain decimal (optional sign, digits, at most one point) rounded to cents, a half
// cent away from zero, on its digits rather than on a double's approximation of them.
// Nothing for any other text or for an amount of `Limit` or more.
std::optional<Cents> parse(std::string_view text);

// A stored amount as SQLite writes a REAL ("1.005", "80.0", "1.0e+15"), rounded to cents.
Cents fromStored(const std::string &text);

// "80", "80.5", "-0.05": the shortest form, as the client reads numbers.
std::string text(Cents cents);

// The refusal of an amount beyond what the service keeps: "金额不能超过9999999999999.99".
std::string tooLargeRefusal(const std::string &what);

} // namespace amount
