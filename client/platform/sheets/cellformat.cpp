/*
 * Turns a spreadsheet number format code into sections, each a token list with flags for date,
 * time, digit and General content, and then renders numbers through them. The constructor splits
 * the code at unquoted semicolons and parses each section once. text picks a section by the
 * value's sign, then passes dates and times to dateTimeText and everything else to numberText.
 * numberText finds the integer, fraction and exponent placeholders, rounds through formatFloat and
 * fills the placeholders from the right. An empty section list stands for General.
 */
#include "platform/sheets/cellformat.h"

#include "platform/core/numberformat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Built-in ids that only need to mark a date or a time use these; dateTimeText looks only at
// whether a section has a date or time part, not at its pattern.
constexpr QStringView kDateCode = u"yyyy-mm-dd";
constexpr QStringView kTimeCode = u"hh:mm:ss";

// Serial 2958465 is 9999-12-31, the last day a spreadsheet can show.
constexpr double kLastSerial = 2958466.0;

bool startsWithNoCase(QStringView text, qsizetype at, QStringView word)
{
    return text.mid(at).startsWith(word, Qt::CaseInsensitive);
}

// Splits a format code into its sections at ';' outside quotes, escapes and brackets.
QList<QStringView> splitSections(QStringView code)
{
    // The skipping rules match parseSection, so `0;"a;b"` splits into `0` and `"a;b"`. An unclosed
    // quote or bracket runs to the end, so nothing after it splits.
    QList<QStringView> sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // These consume the next character, so `\;` stays part of its section.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == u';') {
            sections.append(code.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is always appended, so a code ending in ';' gets an empty final section.
    sections.append(code.mid(start));
    return sections;
}

// Digits of `value` rounded to `decimals` places: integer part ("" for zero) and fraction.
void roundedDigits(double value, int decimals, QString &intDigits, QString &fraction)
{
    // With decimals 2 the pattern is "0.00", and formatFloat does the rounding. If it returns
    // "0.46", intDigits becomes empty and fraction "46".
    QString pattern = QStringLiteral("0");
    if (decimals > 0)
        pattern += u'.' + QString(decimals, u'0');
    const QString text = formatFloat(pattern, value);
    const qsizetype point = text.indexOf(u'.');
    intDigits = point < 0 ? text : text.left(point);
    fraction = point < 0 ? QString() : text.mid(point + 1);
    // A lone zero is cleared so # placeholders can show nothing and numberText's zero test works;
    // 0 placeholders put the zero back.
    if (intDigits == u"0")
        intDigits.clear();
}

QString twoDigits(qint64 n)
{
    // Pads to at least two digits and never cuts, so 100 elapsed hours stay "100".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

CellFormat::CellFormat(QStringView code)
{
    // Blank or "General" in any case leaves m_sections empty, which text renders as General.
    if (code.trimmed().isEmpty() || code.trimmed().compare(u"General", Qt::CaseInsensitive) == 0)
        return;
    const QList<QStringView> parts = splitSections(code);
    for (const QStringView part : parts)
        m_sections.append(parseSection(part));
}

CellFormat CellFormat::builtin(int id)
{
    struct Builtin
    {
        int id;
        const char16_t *code;
    };
    // Ids whose look depends on the locale (dates, currency) are given in a locale-free form.
    static const Builtin table[] = {
        {1, u"0"},
        {2, u"0.00"},
        {3, u"#,##0"},
        {4, u"#,##0.00"},
        {5, u"#,##0"},
        {6, u"#,##0"},
        {7, u"#,##0.00"},
        {8, u"#,##0.00"},
        {9, u"0%"},
        {10, u"0.00%"},
        {11, u"0.00E+00"},
        {14, u"yyyy-mm-dd"},
        {15, u"d-mmm-yy"},
        {16, u"d-mmm"},
        {17, u"mmm-yy"},
        {18, u"h:mm AM/PM"},
        {19, u"h:mm:ss AM/PM"},
        {20, u"h:mm"},
        {21, u"h:mm:ss"},
        {22, u"yyyy-mm-dd h:mm"},
        {37, u"#,##0 ;(#,##0)"},
        {38, u"#,##0 ;[Red](#,##0)"},
        {39, u"#,##0.00;(#,##0.00)"},
        {40, u"#,##0.00;[Red](#,##0.00)"},
        {41, u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ "},
        {42, u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ "},
        {43, u"_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
        {44, u"_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
        {45, u"mm:ss"},
        {46, u"[h]:mm:ss"},
        {47, u"mm:ss.0"},
        {48, u"##0.0E+0"},
    };
    // A table hit wins over the ranges below. Any other id, 0 among them, gives a default
    // CellFormat, which is General.
    for (const Builtin &b : table)
        if (b.id == id)
            return CellFormat(QStringView(b.code));
    // The East Asian date and time ids.
    if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return CellFormat(kDateCode);
    if ((id >= 32 && id <= 35) || id == 55 || id == 56)
        return CellFormat(kTimeCode);
    return CellFormat();
}

bool CellFormat::isDateTime() const
{
    return !m_sections.isEmpty() && m_sections.first().isDateTime();
}

CellFormat::Section CellFormat::parseSection(QStringView code)
{
    Section s;
    // Adjacent literals merge into one token, so `"a"\b` becomes "ab". The fraction test below
    // relies on this, since it looks for '/' inside literal text.
    auto literal = [&s](const QString &text) {
        if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal)
            s.tokens.last().text += text;
        else
            s.tokens.append({Token::Literal, text});
    };
    auto add = [&s](Token::Kind kind, const QString &text = QString()) { s.tokens.append({kind, text}); };

    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            literal(code.mid(i + 1, end - i - 1).toString());
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < code.size())
                literal(code.at(++i));
        } else if (c == u'_') {
            ++i; // room for a character: one blank
            literal(QStringLiteral(" "));
        } else if (c == u'*') {
            ++i; // fill to the column width: nothing in a text
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            const QStringView inner = code.mid(i + 1, end - i - 1);
            if (!inner.isEmpty() && inner.at(0).toLower() == u'h')
                add(Token::ElapsedHour);
            else if (!inner.isEmpty() && inner.at(0).toLower() == u'm')
                add(Token::Minute);
            else if (!inner.isEmpty() && inner.at(0).toLower() == u's')
                add(Token::Second);
            else if (inner.startsWith(u'$')) // [$¥-804]: a currency symbol and a locale
                literal(inner.mid(1, inner.indexOf(u'-') < 0 ? -1 : inner.indexOf(u'-') - 1).toString());
            // colours, conditions and locales show nothing
            i = end;
        } else if (startsWithNoCase(code, i, u"General")) {
            add(Token::General);
            // Together with the loop's ++i, this skips all seven characters.
            i += 6;
        } else if (startsWithNoCase(code, i, u"AM/PM") || startsWithNoCase(code, i, u"上午/下午")) {
            add(Token::AmPm);
            i += 4;
        } else if (startsWithNoCase(code, i, u"A/P")) {
            add(Token::AmPm);
            i += 2;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            add(c == u'0' ? Token::Zero : c == u'#' ? Token::Hash : Token::Question);
        } else if (c == u'.') {
            add(Token::Point);
        } else if (c == u',') {
            add(Token::Comma);
        } else if (c == u'%') {
            add(Token::Percent);
        } else if (lower == u'e' && i + 1 < code.size() &&
                   (code.at(i + 1) == u'+' || code.at(i + 1) == u'-')) {
            add(Token::Exponent, code.at(++i));
        } else if (lower == u'y' || lower == u'e' || lower == u'm' || lower == u'd' || lower == u'h' ||
                   lower == u's') {
            // A run of one letter collapses into one token and its length is lost, so "m" and
            // "mmm" give the same token; output uses a fixed form anyway.
            while (i + 1 < code.size() && code.at(i + 1).toLower() == lower)
                ++i;
            add(lower == u'y' || lower == u'e' ? Token::Year
                : lower == u'm'                ? Token::Month
                : lower == u'd'                ? Token::Day
                : lower == u'h'                ? Token::Hour
                                               : Token::Second);
        } else if (c == u'@') {
            add(Token::General); // a number under the text format shows as General
        } else {
            literal(c);
        }
    }

    // An m next to an hour or a second is a minute.
    auto isDateTimeToken = [](const Token &t) { return t.kind >= Token::Year; };
    // The search skips non-date tokens such as ':' literals. In "h:mm" the Month follows an Hour
    // and in "mm:ss" it precedes a Second, so both become Minute; in "yyyy-mm-dd" it stays a
    // Month.
    for (qsizetype i = 0; i < s.tokens.size(); ++i) {
        if (s.tokens.at(i).kind != Token::Month)
            continue;
        qsizetype before = i - 1, after = i + 1;
        while (before >= 0 && !isDateTimeToken(s.tokens.at(before)))
            --before;
        while (after < s.tokens.size() && !isDateTimeToken(s.tokens.at(after)))
            ++after;
        const bool afterHour = before >= 0 && (s.tokens.at(before).kind == Token::Hour ||
                                               s.tokens.at(before).kind == Token::ElapsedHour);
        const bool beforeSecond = after < s.tokens.size() && s.tokens.at(after).kind == Token::Second;
        if (afterHour || beforeSecond)
            s.tokens[i].kind = Token::Minute;
    }

    // The flags are taken after the minute fix, so they see the final kinds.
    bool fraction = false;
    for (const Token &t : std::as_const(s.tokens)) {
        switch (t.kind) {
        case Token::Year:
        case Token::Month:
        case Token::Day:
            s.hasDate = true;
            break;
        case Token::Hour:
        case Token::Minute:
        case Token::Second:
        case Token::ElapsedHour:
        case Token::AmPm:
            s.hasTime = true;
            break;
        case Token::Zero:
        case Token::Hash:
        case Token::Question:
            s.hasDigits = true;
            break;
        case Token::General:
            s.hasGeneral = true;
            break;
        case Token::Literal:
            fraction = fraction || t.text.contains(u'/');
            break;
        default:
            break;
        }
    }
    // Fractions ("# ?/?") are beyond this reader: their numbers read as General.
    if (s.hasDigits && fraction && !s.isDateTime()) {
        s.tokens = {{Token::General, QString()}};
        s.hasDigits = false;
        s.hasGeneral = true;
    }
    return s;
}

const CellFormat::Section *CellFormat::sectionFor(double value, bool &showMinus) const
{
    const qsizetype n = m_sections.size();
    showMinus = false;
    // With one section it serves every value and negatives get a minus. With two, zero goes to the
    // first and negatives to the second without a minus, so "#,##0 ;(#,##0)" shows -5 as "(5)".
    // With three or more, zero takes the third. A fourth section is never chosen.
    if (n == 1 || value > 0 || (value == 0 && n < 3)) {
        showMinus = value < 0;
        return &m_sections.first();
    }
    return value < 0 ? &m_sections.at(1) : &m_sections.at(2);
}

QString CellFormat::text(double value, bool date1904) const
{
    // NaN and infinities bypass the sections and go through floatToStr, as General does.
    if (m_sections.isEmpty() || !std::isfinite(value))
        return floatToStr(value);
    bool showMinus = false;
    const Section *section = sectionFor(value, showMinus);
    if (section->isDateTime()) {
        // Negative serials and serials past the last day fall back to the plain number.
        if (value < 0 || value >= kLastSerial)
            return floatToStr(value);
        return dateTimeText(*section, value, date1904);
    }
    // The section sees the magnitude only; the sign comes back through showMinus.
    return numberText(*section, std::fabs(value), showMinus);
}

QString CellFormat::numberText(const Section &section, double value, bool showMinus)
{
    const QList<Token> &tokens = section.tokens;
    // With no digit placeholders, only literals, General and '%' are written. The value is not
    // multiplied for '%', and points, commas and exponents vanish. Id 41's zero section thus gives
    // "-" between blanks.
    if (!section.hasDigits) {
        QString out;
        for (const Token &t : tokens) {
            if (t.kind == Token::Literal)
                out += t.text;
            else if (t.kind == Token::General)
                out += floatToStr(value);
            else if (t.kind == Token::Percent)
                out += u'%';
        }
        return showMinus && value != 0 ? u'-' + out : out;
    }

    // Where the integer, fraction and exponent placeholders stand.
    const auto isDigit = [](const Token &t) {
        return t.kind == Token::Zero || t.kind == Token::Hash || t.kind == Token::Question;
    };
    // point is the first '.' before any exponent; exponent is the first E+ or E-.
    qsizetype point = -1, exponent = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).kind == Token::Point && point < 0 && exponent < 0)
            point = i;
        else if (tokens.at(i).kind == Token::Exponent && exponent < 0)
            exponent = i;
    }
    const qsizetype intEnd = point >= 0 ? point : exponent >= 0 ? exponent : tokens.size();
    const qsizetype fracEnd = exponent >= 0 ? exponent : tokens.size();

    QList<qsizetype> intSlots, fracSlots;
    int percent = 0, expZeros = 0;
    bool grouping = false, engineering = false;
    // Percent signs count wherever they stand. Only '0' placeholders after the exponent widen its
    // digits, and a '#' in the integer part turns on engineering steps, as in "##0.0E+0".
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        if (t.kind == Token::Percent)
            ++percent;
        if (!isDigit(t))
            continue;
        if (i < intEnd)
            intSlots.append(i), engineering = engineering || t.kind == Token::Hash;
        else if (i < fracEnd)
            fracSlots.append(i);
        else if (t.kind == Token::Zero)
            ++expZeros;
    }
    // A comma between integer digits groups thousands; one after the last digit divides by 1000.
    int scale = 0;
    // For "#,##0" the comma lies between the first and last integer slots and turns on grouping.
    // For "0,," each trailing comma has a digit before it and no digit after, so scale is 2 and
    // the value is divided by a million.
    for (qsizetype i = 0; i < fracEnd; ++i) {
        if (tokens.at(i).kind != Token::Comma)
            continue;
        if (!intSlots.isEmpty() && i > intSlots.first() && i < intSlots.last()) {
            grouping = true;
            continue;
        }
        qsizetype before = i - 1, after = i + 1;
        while (before >= 0 && tokens.at(before).kind == Token::Comma)
            --before;
        while (after < tokens.size() && tokens.at(after).kind == Token::Comma)
            ++after;
        if (before >= 0 && isDigit(tokens.at(before)) &&
            (after == tokens.size() || !isDigit(tokens.at(after))))
            ++scale;
    }

    // 0.125 under "0.0%" becomes 12.5 here.
    double x = value * std::pow(100.0, percent) / std::pow(1000.0, scale);
    const int decimals = int(fracSlots.size());
    int exp = 0;
    QString intDigits, fraction;
    // width is the number of integer placeholders. For 12345 under "0.00E+00", exp 4 gives
    // mantissa 1.2345 and "1.23E+04". Under "##0.0E+0" the step is 3, so exp floor(4/3)*3 = 3
    // gives "12.3E+3". For 0.00123, exp -3 gives "1.23E-03".
    if (exponent >= 0) {
        const int width = std::max<int>(1, int(intSlots.size()));
        const int step = engineering && width > 1 ? width : 1;
        if (x != 0) {
            exp = int(std::floor(std::log10(x)));
            exp = step > 1 ? int(std::floor(double(exp) / step)) * step : exp - (width - 1);
        }
        roundedDigits(x / std::pow(10.0, exp), decimals, intDigits, fraction);
        if (intDigits.size() > width && x != 0) { // 9.999 rounded up to 10.00
            // Adding step keeps engineering exponents at multiples of the width.
            exp += step;
            roundedDigits(x / std::pow(10.0, exp), decimals, intDigits, fraction);
        }
    } else {
        roundedDigits(x, decimals, intDigits, fraction);
    }
    // A value that rounds to nothing, such as -0.001 under "0.00", prints without a minus.
    const bool zero = intDigits.isEmpty() &&
                      std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == u'0'; });

    QList<QString> pieces(tokens.size());
    // Integer digits fill the placeholders from the right; what is left goes to the first one.
    if (grouping) {
        int zeros = 0;
        for (const qsizetype i : intSlots)
            zeros += tokens.at(i).kind == Token::Zero;
        QString digits = intDigits.rightJustified(zeros, u'0');
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
        pieces[intSlots.first()] = digits;
    } else if (!intSlots.isEmpty()) {
        // "000000" with 42 gives "000042"; "#" with 0 gives nothing.
        qsizetype d = intDigits.size() - 1;
        for (qsizetype k = intSlots.size() - 1; k >= 0; --k) {
            const Token &t = tokens.at(intSlots.at(k));
            QString &piece = pieces[intSlots.at(k)];
            if (d >= 0)
                piece = intDigits.at(d--);
            else if (t.kind == Token::Zero)
                piece = QStringLiteral("0");
            else if (t.kind == Token::Question)
                piece = QStringLiteral(" ");
        }
        // For 12345 under "00", the two slots take "4" and "5", and "123" is prepended to the
        // first.
        if (d >= 0)
            pieces[intSlots.first()].prepend(intDigits.left(d + 1));
    }
    // Fraction digits: trailing zeros of # and ? places are dropped or blank.
    qsizetype lastShown = decimals - 1;
    while (lastShown >= 0 && fraction.at(lastShown) == u'0' &&
           tokens.at(fracSlots.at(lastShown)).kind != Token::Zero)
        --lastShown;
    for (qsizetype k = 0; k < fracSlots.size(); ++k) {
        if (k <= lastShown)
            pieces[fracSlots.at(k)] = fraction.at(k);
        else if (tokens.at(fracSlots.at(k)).kind == Token::Question)
            pieces[fracSlots.at(k)] = QStringLiteral(" ");
    }

    QString out = showMinus && !zero ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            // With no integer placeholders, as in ".00", the integer digits go before the point.
            // 12.5 gives "12.50" and 0.5 gives ".50".
            if (intSlots.isEmpty() && i == point)
                out += intDigits;
            out += u'.';
            break;
        case Token::Percent:
            out += u'%';
            break;
        case Token::Exponent:
            out += u'E';
            // A negative exponent gets '-'; a positive one gets '+' only under "E+" and no sign
            // under "E-".
            out += exp < 0 ? QStringLiteral("-") : t.text == u"+" ? QStringLiteral("+") : QString();
            out += QString::number(std::abs(exp)).rightJustified(expZeros, u'0');
            break;
        // Commas print their empty pieces, since grouping already put the commas in the first
        // slot. Exponent digits lie past fracEnd and are written only by the Exponent case.
        default:
            if (i < fracEnd)
                out += pieces.at(i);
            break;
        }
    }
    return out;
}

QString CellFormat::dateTimeText(const Section &section, double value, bool date1904)
{
    // Time is rounded to whole seconds. A fraction close enough to 1 rounds to 86400 and rolls
    // over to the next day at 00:00:00. 45000.75 gives 64800 seconds, "18:00:00".
    qint64 days = qint64(std::floor(value));
    qint64 seconds = std::llround((value - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    bool elapsed = false;
    for (const Token &t : section.tokens)
        elapsed = elapsed || t.kind == Token::ElapsedHour;

    // The time is always hh:mm:ss, and AM/PM tokens are ignored. Under [h]:mm:ss, 1.5 gives
    // "36:00:00".
    const QString time = twoDigits(elapsed ? days * 24 + seconds / 3600 : seconds / 3600) + u':' +
                         twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
    if (elapsed || !section.hasDate)
        return time;

    QString date;
    // In the 1904 system serial 0 is the first day. In the 1900 system serial 1 counts from the
    // last day of 1899. From serial 61 on, the base moves back one day to absorb the day shown for
    // 60, so 59 is the last day of February and 61 the first of March.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days).toString(u"yyyy-MM-dd");
    else if (days == 60) // the day the 1900 system has and the calendar does not
        date = QStringLiteral("1900-02-29");
    else
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(u"yyyy-MM-dd");
    // A date is shown alone unless the section also has time tokens.
    return section.hasTime ? date + u' ' + time : date;
}

QString CellFormat::isoDateTimeText(QStringView iso)
{
    // Tries a full date-time first, then a date alone, then a time alone. Text that none of them
    // accepts is returned trimmed but otherwise unchanged.
    const QString text = iso.trimmed().toString();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            return date.toString(u"yyyy-MM-dd");
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        return time.isValid() ? time.toString(u"hh:mm:ss") : text;
    }
    // A date-time at midnight shows only its date.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(u"yyyy-MM-dd");
    return dt.toString(u"yyyy-MM-dd hh:mm:ss");
}
