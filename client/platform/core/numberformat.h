#pragma once

// Number-to-text the way the ledger has always shown numbers: values are first
// cut to 15 significant digits (which removes the noise of their base-2 form,
// 0.30000000000000004 -> 0.3), then rounded half away from zero (2.675 -> 2.68).
// RoundDec, the display formats and the plain text of float fields share it.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Plain text of a float: up to 15 significant digits, no trailing zeros, no
// exponent for ordinary amounts (12.5, 1000000, 0.0001); 1E20 and 1.5E-6 beyond.
QString floatToStr(double value);
// The same text as UTF-8 (ASCII), in `buffer` or a constant.
std::string_view floatToUtf8(double value, std::string &buffer);

// Formats with a display pattern: '0' a required digit, '#' an optional digit,
// '.' the decimal point (shown only when a digit follows it), ',' anywhere in the
// integer part turns on thousands grouping. "#0.00" -> "12.50", "#0." -> "13",
// "#.00" -> ".50", "#" of 0 -> "".
QString formatFloat(const QString &pattern, double value);

// Reads a number written with '.' as decimal point (C locale). Blanks around it
// are allowed; anything else, the empty text included, gives no value.
std::optional<double> strToFloat(const QString &text);
