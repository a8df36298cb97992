#include "platform/core/datasetjson.h"

#include "platform/core/dataset.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <locale.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace datasetjson {

namespace {

// The field a member fills: none for a name without a field or a calculated field.
int fieldFor(const Dataset &dataset, std::string_view name)
{
    const int f = dataset.fieldIndex(name);
    return f >= 0 && dataset.field(f).isCalculated() ? -1 : f;
}

// ---------------------------------------------------------------- the parsed form

// Every element of a reply lists its members in the same order: remember which field
// each position named and the lookup is one comparison.
class MemberFields
{
public:
    explicit MemberFields(const Dataset &dataset) : m_dataset(dataset) {}

    int at(size_t position, const std::string &name)
    {
        if (position >= m_names.size()) {
            m_names.resize(position + 1);
            m_fields.resize(position + 1, -1);
        } else if (m_names[position] == name) {
            return m_fields[position];
        }
        m_names[position] = name;
        return m_fields[position] = fieldFor(m_dataset, name);
    }

private:
    const Dataset &m_dataset;
    std::vector<std::string> m_names;
    std::vector<int> m_fields;
};

void loadValue(DatasetLoader &loader, int field, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        loader.setText(field, value.get_ref<const std::string &>());
        return;
    case Json::value_t::number_integer:
        loader.setInteger(field, value.get<qint64>());
        return;
    case Json::value_t::number_unsigned:
        if (value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
            loader.setInteger(field, qint64(value.get<quint64>()));
        else
            loader.setDouble(field, value.get<double>());
        return;
    case Json::value_t::number_float:
        loader.setDouble(field, value.get<double>());
        return;
    case Json::value_t::boolean:
        loader.setBool(field, value.get<bool>());
        return;
    default:
        loader.setNull(field);
        return;
    }
}

// ---------------------------------------------------------------- the text form

constexpr size_t kRoom = 64;

// Plain ASCII that a JSON text holds as it is: no control character, quote or backslash.
struct PlainTable
{
    bool plain[128];
    constexpr PlainTable() : plain()
    {
        for (int c = 0; c < 128; ++c)
            plain[c] = c >= 0x20 && c != '"' && c != '\\';
    }
};
constexpr PlainTable kPlain;

// Copies the plain ASCII at `in` to `out` up to the first other byte, `stop` or the
// room at `out` (which has `room` bytes); advances both.
inline __attribute__((always_inline)) void copyPlain(const char *&in, const char *stop, char *&out,
                                                     size_t room)
{
    const char *p = in;
    char *o = out;
    const char *end = p + std::min(size_t(stop - p), room);
#if defined(__SSE2__)
    // Sixteen bytes at a time: the texts of a reply are mostly short and mostly ASCII.
    // Bytes from 0x80 compare below the blank as signed bytes, as the controls do.
    const __m128i controls = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i printable = _mm_cmpgt_epi8(bytes, controls);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
        const unsigned plain = unsigned(_mm_movemask_epi8(_mm_andnot_si128(special, printable)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o), bytes);
        if (plain != 0xFFFF) {
            const int n = __builtin_ctz(~plain);
            in = p + n;
            out = o + n;
            return;
        }
        p += 16;
        o += 16;
    }
#endif
    while (p < end && uchar(*p) < 0x80 && kPlain.plain[uchar(*p)])
        *o++ = *p++;
    in = p;
    out = o;
}

// The length of the well-formed UTF-8 character at `p`, from a byte 0x80 or above;
// 0 when none begins there. The rules are QString::fromUtf8's: no overlong form, no
// surrogate, nothing past U+10FFFF.
int characterLength(const char *p, const char *end)
{
    const uchar lead = uchar(*p);
    int length;
    char32_t least;
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const uchar next = uchar(p[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (next & 0x3F);
    }
    if (c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        return 0;
    return length;
}

// Where a decoded text goes: the buffer of a text field, in place.
struct FieldText
{
    FieldText(DatasetLoader &loader, int field)
        : loader(loader), field(field), out(loader.beginText(field, kRoom)), limit(out + kRoom)
    {}
    void grow(size_t bytes)
    {
        out = loader.growText(field, out, bytes);
        limit = out + bytes;
    }
    void finish() { loader.endText(field, out); }

    DatasetLoader &loader;
    int field;
    char *out;
    char *limit;
};

// Where a decoded text goes: a scratch buffer, for names, number fields and texts
// that no field takes.
struct Scratch
{
    void start()
    {
        if (!buffer)
            reallocate(256);
        out = buffer.get();
        limit = out + capacity;
    }
    void grow(size_t bytes)
    {
        const size_t used = size_t(out - buffer.get());
        reallocate(std::max(capacity * 2, used + bytes));
        out = buffer.get() + used;
    }
    void finish() {}
    std::string_view text() const { return std::string_view(buffer.get(), size_t(out - buffer.get())); }

    void reallocate(size_t size)
    {
        std::unique_ptr<char[]> grown(new char[size]);
        if (buffer)
            std::memcpy(grown.get(), buffer.get(), capacity);
        buffer = std::move(grown);
        capacity = size;
        limit = buffer.get() + capacity;
    }

    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    char *out = nullptr;
    char *limit = nullptr;
};

// A number's text as a double, read as strtod reads it in the C locale.
double decimalValue(const char *begin, const char *end)
{
    double value = 0;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc() && stop == end)
        return value;
    // Out of range: strtod gives the infinity or the tiny value, from_chars nothing.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, c);
}

// One pass over a JSON array of objects, straight into the loader. The grammar is
// JSON's (RFC 8259) to the letter, as the parser of whole replies reads it: what it
// refuses, this refuses.
class RowReader
{
public:
    RowReader(DatasetLoader &loader, QByteArrayView text)
        : m_loader(loader), m_dataset(loader.dataset()), m_begin(text.data()), m_p(m_begin),
          m_end(m_begin + text.size())
    {
        for (int f = 0; f < m_dataset.fieldCount(); ++f)
            m_isText.push_back(m_dataset.field(f).type() == Field::Type::Text);
    }

    // The number of elements, objects or not.
    qsizetype read()
    {
        blanks();
        expect('[', "\"[\" expected");
        blanks();
        qsizetype elements = 0;
        if (at() == ']') {
            ++m_p;
        } else {
            do {
                blanks();
                if (at() == '{')
                    row();
                else
                    skipValue();
                ++elements;
            } while (another(']'));
        }
        blanks();
        if (m_p != m_end)
            fail("text after the list");
        return elements;
    }

private:
    struct CachedName
    {
        std::string name; // as the text spells it, without escapes
        int field = -1;
    };

    [[noreturn]] void fail(const char *what) const
    {
        throw ReplyError(std::string("malformed list of rows at byte ") + std::to_string(m_p - m_begin) +
                         ": " + what);
    }
    // The end reads as NUL, which no place of the grammar takes.
    uchar at() const { return m_p < m_end ? uchar(*m_p) : 0; }
    void blanks()
    {
        // Most tokens follow each other without a blank: one comparison says so.
        while (m_p < m_end && uchar(*m_p) <= ' ' &&
               (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    void expect(char c, const char *what)
    {
        if (at() != uchar(c))
            fail(what);
        ++m_p;
    }

    // After an element or a member: true at a comma, false past the closing bracket.
    bool another(char close)
    {
        blanks();
        if (at() == ',') {
            ++m_p;
            return true;
        }
        expect(close, close == '}' ? "\",\" or \"}\" expected" : "\",\" or \"]\" expected");
        return false;
    }

    void row()
    {
        ++m_p;
        m_loader.beginRow();
        blanks();
        if (at() == '}') {
            ++m_p;
        } else {
            size_t position = 0;
            do {
                blanks();
                const int field = member(position++);
                blanks();
                expect(':', "\":\" expected");
                blanks();
                value(field);
            } while (another('}'));
        }
        m_loader.endRow();
    }

    // The name at m_p and the field it fills.
    int member(size_t position)
    {
        if (at() != '"')
            fail("member name expected");
        ++m_p;
        if (position < m_names.size()) {
            const CachedName &cached = m_names[position];
            const size_t n = cached.name.size();
            if (size_t(m_end - m_p) > n && m_p[n] == '"' && std::memcmp(m_p, cached.name.data(), n) == 0) {
                m_p += n + 1;
                return cached.field;
            }
        }
        const char *start = m_p;
        m_scratch.start();
        const bool plain = decode(m_scratch);
        const int field = fieldFor(m_dataset, m_scratch.text());
        if (plain) {
            if (position >= m_names.size())
                m_names.resize(position + 1);
            m_names[position] = CachedName{std::string(start, size_t(m_p - 1 - start)), field};
        }
        return field;
    }

    void value(int field)
    {
        const uchar c = at();
        if (c == '"') {
            ++m_p;
            if (field < 0) {
                m_scratch.start();
                decode(m_scratch);
            } else if (m_isText[size_t(field)]) {
                FieldText text(m_loader, field);
                decode(text);
            } else {
                m_scratch.start();
                decode(m_scratch);
                m_loader.setText(field, m_scratch.text());
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            number(field);
        } else if (c == 't' || c == 'f' || c == 'n') {
            const int kind = literal();
            if (field >= 0) {
                if (kind < 0)
                    m_loader.setNull(field);
                else
                    m_loader.setBool(field, kind == 1);
            }
        } else if (c == '{' || c == '[') {
            skipValue();
            if (field >= 0)
                m_loader.setNull(field);
        } else {
            fail("value expected");
        }
    }

    // true 1, false 0, null -1.
    int literal()
    {
        static const struct
        {
            std::string_view word;
            int kind;
        } words[] = {{"true", 1}, {"false", 0}, {"null", -1}};
        for (const auto &w : words) {
            if (size_t(m_end - m_p) >= w.word.size() && std::memcmp(m_p, w.word.data(), w.word.size()) == 0) {
                m_p += w.word.size();
                return w.kind;
            }
        }
        fail("value expected");
    }

    // The text after the opening quote up to and past the closing one, decoded; a byte
    // that begins no UTF-8 character becomes U+FFFD. Whether the text held no escape.
    template <class Out> bool decode(Out &out)
    {
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        bool plain = true;
        for (;;) {
            copyPlain(m_p, m_end, out.out, size_t(out.limit - out.out));
            const uchar c = at();
            if (c == '"') {
                ++m_p;
                out.finish();
                return plain;
            }
            if (out.limit - out.out < 8) {
                out.grow(kRoom);
                continue;
            }
            if (c == '\\') {
                plain = false;
                out.out = json::putUtf8(out.out, escape());
            } else if (c >= 0x80) {
                const int length = characterLength(m_p, m_end);
                if (length > 0) {
                    std::memcpy(out.out, m_p, size_t(length));
                    out.out += length;
                    m_p += length;
                } else {
                    std::memcpy(out.out, kReplacement, 3);
                    out.out += 3;
                    ++m_p;
                }
            } else {
                fail(m_p < m_end ? "control character in a text" : "text not closed");
            }
        }
    }

    // The character of the escape at m_p.
    char32_t escape()
    {
        ++m_p;
        const uchar c = at();
        ++m_p;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            return c;
        case 'b':
            return u'\b';
        case 'f':
            return u'\f';
        case 'n':
            return u'\n';
        case 'r':
            return u'\r';
        case 't':
            return u'\t';
        case 'u':
            break;
        default:
            --m_p;
            fail("unknown escape");
        }
        const char16_t unit = hex4();
        if (QChar::isLowSurrogate(unit))
            fail("low surrogate without a high one");
        if (!QChar::isHighSurrogate(unit))
            return unit;
        if (size_t(m_end - m_p) < 2 || m_p[0] != '\\' || m_p[1] != 'u')
            fail("high surrogate without a low one");
        m_p += 2;
        const char16_t low = hex4();
        if (!QChar::isLowSurrogate(low))
            fail("high surrogate without a low one");
        return QChar::surrogateToUcs4(unit, low);
    }

    char16_t hex4()
    {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const uchar c = at();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                fail("four hexadecimal digits expected");
            unit = char16_t(unit * 16 + digit);
            ++m_p;
        }
        return unit;
    }

    bool digit() const { return m_p < m_end && *m_p >= '0' && *m_p <= '9'; }
    void digits()
    {
        while (digit())
            ++m_p;
    }

    // A number as the parser of whole replies types it: whole numbers in the 64-bit
    // range as integers, the rest as doubles, which must be finite.
    void number(int field)
    {
        const char *start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        if (at() == '0')
            ++m_p;
        else if (digit())
            digits();
        else
            fail("digit expected");
        const char *integerEnd = m_p;
        bool whole = true;
        if (at() == '.') {
            ++m_p;
            if (!digit())
                fail("digit expected after the point");
            digits();
            whole = false;
            if (at() != 'e' && at() != 'E' && m_p - start - (negative ? 2 : 1) <= 15) {
                // Up to 15 digits: mantissa and power of ten are exact doubles, and one
                // division rounds correctly, as strtod does.
                static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                quint64 mantissa = 0;
                for (const char *d = start + (negative ? 1 : 0); d < m_p; ++d)
                    if (*d != '.')
                        mantissa = mantissa * 10 + quint64(*d - '0');
                const double value = double(mantissa) / kPowers[m_p - integerEnd - 1];
                if (field >= 0)
                    m_loader.setDouble(field, negative ? -value : value);
                return;
            }
        }
        if (at() == 'e' || at() == 'E') {
            ++m_p;
            if (at() == '+' || at() == '-')
                ++m_p;
            if (!digit())
                fail("digit expected in the exponent");
            digits();
            whole = false;
        }
        // Up to 19 digits fit 64 bits; the 64-bit integers have no more.
        const char *firstDigit = start + (negative ? 1 : 0);
        if (whole && integerEnd - firstDigit <= 19) {
            quint64 magnitude = 0;
            for (const char *d = firstDigit; d < integerEnd; ++d)
                magnitude = magnitude * 10 + quint64(*d - '0');
            const quint64 limit = negative ? quint64(1) << 63 : quint64(std::numeric_limits<qint64>::max());
            if (magnitude <= limit) {
                if (field >= 0)
                    m_loader.setInteger(field, negative ? qint64(0 - magnitude) : qint64(magnitude));
                return;
            }
        }
        const double value = decimalValue(start, m_p);
        if (!std::isfinite(value))
            fail("number out of range");
        if (field >= 0)
            m_loader.setDouble(field, value);
    }

    // Past one value of any kind, checked, with no field to fill. Nesting is kept on a
    // stack of its own, so no depth of nesting can exhaust the program's.
    void skipValue()
    {
        const size_t base = m_nesting.size();
        for (;;) {
            blanks();
            const uchar c = at();
            if (c == '{' || c == '[') {
                ++m_p;
                blanks();
                if (at() == (c == '{' ? '}' : ']')) {
                    ++m_p;
                } else {
                    m_nesting.push_back(char(c));
                    if (c == '{')
                        skipName();
                    continue;
                }
            } else if (c == '"') {
                ++m_p;
                m_scratch.start();
                decode(m_scratch);
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                number(-1);
            } else if (c == 't' || c == 'f' || c == 'n') {
                literal();
            } else {
                fail("value expected");
            }
            // After a value: close what ends here, then on to the next value.
            for (;;) {
                if (m_nesting.size() == base)
                    return;
                blanks();
                const char open = m_nesting.back();
                if (at() == ',') {
                    ++m_p;
                    if (open == '{')
                        skipName();
                    break;
                }
                expect(open == '{' ? '}' : ']', "\",\" or a closing bracket expected");
                m_nesting.pop_back();
            }
        }
    }

    void skipName()
    {
        blanks();
        expect('"', "member name expected");
        m_scratch.start();
        decode(m_scratch);
        blanks();
        expect(':', "\":\" expected");
    }

    DatasetLoader &m_loader;
    const Dataset &m_dataset;
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    std::vector<CachedName> m_names;
    std::vector<char> m_isText; // by field
    std::vector<char> m_nesting;
    Scratch m_scratch;
};

} // namespace

qsizetype load(DatasetLoader &loader, QByteArrayView rows)
{
    return RowReader(loader, rows).read();
}

void load(DatasetLoader &loader, const Json &rows)
{
    if (!rows.is_array())
        return;
    MemberFields fields(loader.dataset());
    for (const Json &item : rows) {
        if (!item.is_object())
            continue;
        loader.beginRow();
        size_t position = 0;
        for (auto member = item.begin(); member != item.end(); ++member, ++position) {
            const int f = fields.at(position, member.key());
            if (f >= 0)
                loadValue(loader, f, member.value());
        }
        loader.endRow();
    }
}

} // namespace datasetjson
