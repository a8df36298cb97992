/*
 * Turns doubles into text and back. Each output path first cuts a value to 15 significant digits
 * with digitsOf. floatToUtf8 lays those digits out directly, while formatFloat copies them into a
 * Decimal, rounds it with roundTo to the pattern's places and splits it around the point with
 * split. strToFloat goes the other way: it checks the characters itself before handing them to
 * std::from_chars.
 */
#include "platform/core/numberformat.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A finite value as 15 significant decimal digits: value = 0.d1d2...d15 * 10^(exponent+1).
struct Decimal
{
    bool negative = false;
    QByteArray digits; // no trailing zeros; empty for zero
    int exponent = 0;  // power of ten of the first digit
};

// The 15 significant digits of a finite value other than 0, in chars: an export writes
// one plain text for every number cell.
struct Digits
{
    bool negative = false;
    char digits[15];
    int count = 0;    // no trailing zeros
    int exponent = 0; // power of ten of the first digit
};

// to_chars in scientific form with 14 places after the point gives 15 significant digits already
// rounded. For example, 0.30000000000000004 prints as 3.00000000000000e-01, leaving digits "3",
// count 1 and exponent -1. Only a finite value other than zero fits the comment on Digits.
Digits digitsOf(double value)
{
    char scientific[32]; // "-d.dddddddddddddde-308"
    const char *end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14)
            .ptr;
    Digits d;
    const char *p = scientific;
    d.negative = *p == '-';
    p += d.negative;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    // The first digit is never dropped, so count stays at least 1.
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+'), end, d.exponent);
    return d;
}

Decimal toDecimal(double value)
{
    Decimal d;
    // Zero and non-finite values keep empty digits, which the later steps read as zero.
    if (value == 0 || !std::isfinite(value))
        return d;
    const Digits digits = digitsOf(value);
    d.negative = digits.negative;
    d.digits = QByteArray(digits.digits, digits.count);
    d.exponent = digits.exponent;
    return d;
}

// Rounds to `decimals` places after the point, halves away from zero.
void roundTo(Decimal &d, int decimals)
{
    // Example: 2.675 gives digits "2675" with exponent 0, so keep is 3 for two decimals, and the
    // dropped '5' rounds up to "268".
    const int keep = d.exponent + 1 + decimals; // digits that stay
    if (d.digits.isEmpty() || keep >= d.digits.size())
        return;
    // The value lies wholly below the last kept place, e.g. 0.0004 to two places (keep -1), and
    // becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With keep 0 the truncate empties the digits, and rounding up then prepends '1' one place
    // higher. So 0.006 to two places becomes digits "1" with exponent -2, i.e. 0.01.
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits.at(i) == '9') {
            d.digits[i] = '0';
            --i;
        }
        // Every kept digit was a 9: 9.995 to two places becomes "000", then "1000" with exponent
        // 1, which the trailing-zero chop leaves as "1".
        if (i < 0) {
            d.digits.prepend('1');
            ++d.exponent;
        } else {
            d.digits[i] = char(d.digits.at(i) + 1);
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
}

// Integer and fraction digit strings of a rounded decimal.
void split(const Decimal &d, QByteArray &intPart, QByteArray &fraction)
{
    intPart.clear();
    fraction.clear();
    if (d.digits.isEmpty())
        return;
    // Example: digits "5" with exponent -3 give pointAt -2 and fraction "005"; digits "1" with
    // exponent 5 give intPart "100000".
    const int pointAt = d.exponent + 1;
    if (pointAt <= 0) {
        fraction = QByteArray(-pointAt, '0') + d.digits;
    } else if (pointAt >= d.digits.size()) {
        intPart = d.digits + QByteArray(pointAt - d.digits.size(), '0');
    } else {
        intPart = d.digits.left(pointAt);
        fraction = d.digits.mid(pointAt);
    }
}

} // namespace

QString floatToStr(double value)
{
    std::string buffer;
    const std::string_view text = floatToUtf8(value, buffer);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::string_view floatToUtf8(double value, std::string &buffer)
{
    // These texts are constants and are not written into buffer. Any other result views buffer, so
    // buffer must outlive the returned view.
    if (std::isnan(value))
        return "Nan";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    // Negative zero also lands here and prints without a sign.
    if (value == 0)
        return "0";
    const Digits d = digitsOf(value);
    const char *digits = d.digits;
    const int count = d.count;
    const int exponent = d.exponent;
    buffer.clear();
    if (d.negative)
        buffer += '-';
    // Exponent form is used below 1E-5 and from 1E15 on; 1.5e-6 has exponent -6 and prints
    // "1.5E-6".
    if (exponent >= 15 || exponent < -5) {
        buffer += digits[0];
        if (count > 1)
            buffer.append(".").append(digits + 1, size_t(count - 1));
        buffer += 'E';
        buffer += std::to_string(exponent);
        return buffer;
    }
    const int pointAt = exponent + 1;
    if (pointAt <= 0) {
        buffer.append("0.").append(size_t(-pointAt), '0').append(digits, size_t(count));
    } else if (pointAt >= count) {
        buffer.append(digits, size_t(count)).append(size_t(pointAt - count), '0');
    } else {
        buffer.append(digits, size_t(pointAt)).append(".").append(digits + pointAt, size_t(count - pointAt));
    }
    return buffer;
}

QString formatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return floatToStr(value);

    int minIntDigits = 0, requiredDecimals = 0, optionalDecimals = 0;
    bool grouping = false, afterPoint = false;
    // Characters other than the four pattern signs are skipped. A '0' after the point makes every
    // '#' before it required, so "#.#0" needs two decimals. A ',' after the point has no effect.
    for (const QChar c : pattern) {
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            grouping = grouping || !afterPoint;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint)
                requiredDecimals = requiredDecimals + optionalDecimals + 1, optionalDecimals = 0;
            else
                ++minIntDigits;
        } else if (c == QLatin1Char('#')) {
            if (afterPoint)
                ++optionalDecimals;
        }
    }
    const int decimals = requiredDecimals + optionalDecimals;

    Decimal d = toDecimal(value);
    roundTo(d, decimals);
    QByteArray intPart, fraction;
    split(d, intPart, fraction);

    // Padding comes before grouping, so leading zeros are grouped too. Example: "#,##0.00" of
    // 1234.5 turns intPart "1234" into "1,234" and fraction "5" into "50".
    if (intPart.size() < minIntDigits)
        intPart.prepend(QByteArray(minIntDigits - intPart.size(), '0'));
    if (grouping) {
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, ',');
    }
    if (fraction.size() < requiredDecimals)
        fraction.append(QByteArray(requiredDecimals - fraction.size(), '0'));

    QByteArray out;
    // A negative value that rounded to zero prints without a sign.
    if (d.negative && !d.digits.isEmpty())
        out += '-';
    out += intPart;
    if (!fraction.isEmpty())
        out += '.' + fraction;
    return QString::fromLatin1(out);
}

std::optional<double> strToFloat(const QString &text)
{
    // Only blanks up to U+0020 count as blanks, as in the ledger's other tools.
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    if (from == to)
        return std::nullopt;
    // Characters outside Latin-1 become '?' here and so fail the check below. The check also
    // rejects "inf", "nan" and hex forms.
    const QByteArray bytes = text.mid(from, to - from).toLatin1();
    for (const char c : bytes) {
        const bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed)
            return std::nullopt;
    }
    // from_chars takes no "+": it is skipped here, but a second sign after it stays an error.
    if (bytes.startsWith("+-") || bytes.startsWith("++"))
        return std::nullopt;
    // from_chars ignores the process locale, which Qt sets from the environment.
    const char *first = bytes.constData() + (bytes.startsWith('+') ? 1 : 0);
    const char *last = bytes.constData() + bytes.size();
    double v = 0;
    // A value out of double's range makes from_chars report an error and so gives no value. end
    // must reach the last byte, so trailing text such as "1.5.2" also fails.
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return v;
}
