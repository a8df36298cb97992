#include "amount.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace amount {

std::optional<Cents> parse(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    Cents cents = 0;
    int decimals = -1; // digits after the point so far; -1 before the point
    bool digits = false;
    bool roundUp = false;
    for (const char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        digits = true;
        if (decimals >= 2) {
            // The third decimal decides; the ones after it cannot change a half away from zero.
            if (decimals == 2)
                roundUp = c >= '5';
            ++decimals;
            continue;
        }
        cents = cents * 10 + (c - '0');
        // Later digits and the missing decimals only make it larger: stopping here keeps
        // the scaling below from overflowing.
        if (cents >= Limit)
            return std::nullopt;
        if (decimals >= 0)
            ++decimals;
    }
    if (!digits)
        return std::nullopt;
    for (int i = decimals < 0 ? 0 : decimals; i < 2; ++i)
        cents *= 10;
    cents += roundUp ? 1 : 0;
    if (cents >= Limit)
        return std::nullopt;
    return negative ? -cents : cents;
}

Cents fromStored(const std::string &stored)
{
    const double value = std::strtod(stored.c_str(), nullptr);
    // 15 digits are what the column keeps; written without an exponent they parse as typed.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.15g", value);
    if (const std::optional<Cents> cents = parse(digits))
        return *cents;
    if (std::fabs(value) < 0.005)
        return 0;
    const double clamped = std::fmax(std::fmin(value * 100, double(Limit - 1)), double(1 - Limit));
    return Cents(std::llround(clamped));
}

std::string text(Cents cents)
{
    const bool negative = cents < 0;
    const Cents whole = negative ? -cents : cents;
    std::string result = (negative ? "-" : "") + std::to_string(whole / 100);
    const int fraction = int(whole % 100);
    if (fraction != 0) {
        result += '.';
        result += char('0' + fraction / 10);
        if (fraction % 10 != 0)
            result += char('0' + fraction % 10);
    }
    return result;
}

std::string tooLargeRefusal(const std::string &what)
{
    return what + "不能超过" + text(Limit - 1);
}

} // namespace amount
