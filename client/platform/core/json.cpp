#include "platform/core/json.h"

#include "platform/core/numberformat.h"

#include <algorithm>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

namespace {

[[noreturn]] void failTooDeep()
{
    throw ReplyError("JSON nested deeper than " + std::to_string(MaxDepth) + " levels");
}

// The library's own tree builder, stopped at the first array or object nested deeper
// than MaxDepth.
class DepthBoundBuilder
{
public:
    explicit DepthBoundBuilder(Json &result) : m_builder(result) {}

    bool tooDeep() const { return m_tooDeep; }

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_builder.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_builder.string(value); }
    bool binary(Json::binary_t &value) { return m_builder.binary(value); }
    bool key(Json::string_t &value) { return m_builder.key(value); }
    bool start_object(std::size_t size) { return deeper() && m_builder.start_object(size); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool start_array(std::size_t size) { return deeper() && m_builder.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }
    template <class Exception> bool parse_error(std::size_t at, const std::string &token, const Exception &e)
    {
        return m_builder.parse_error(at, token, e);
    }

private:
    bool deeper()
    {
        m_tooDeep = ++m_depth > MaxDepth;
        return !m_tooDeep;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

Json parse(const QByteArray &utf8)
{
    Json result;
    DepthBoundBuilder builder(result);
    try {
        Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const Json::exception &e) {
        throw ReplyError(e.what());
    }
    if (builder.tooDeep())
        failTooDeep();
    return result;
}

Json parse(const QString &text)
{
    return parse(text.toUtf8());
}

QString dump(const Json &value)
{
    return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json *find(const Json *object, const char *name)
{
    if (!object || !object->is_object())
        return nullptr;
    const auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

const Json &member(const Json &object, const char *name)
{
    if (!object.is_object())
        throw ReplyError(std::string("not an object where \"") + name + "\" was read");
    const auto it = object.find(name);
    if (it == object.end())
        throw ReplyError(std::string("member \"") + name + "\" missing");
    return *it;
}

QString text(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return floatToStr(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        throw ReplyError("value cannot be read as text");
    }
}

QString text(const Json &object, const char *name)
{
    return text(member(object, name));
}

const Json &object(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    if (!m.is_object())
        throw ReplyError(std::string("member \"") + name + "\" is not an object");
    return m;
}

const Json &array(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    if (!m.is_array())
        throw ReplyError(std::string("member \"") + name + "\" is not an array");
    return m;
}

qint64 integer(const Json &obj, const char *name)
{
    const Json &m = member(obj, name);
    if (m.is_number_unsigned() && m.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw ReplyError(std::string("member \"") + name + "\" is out of range");
    if (m.is_number_integer())
        return m.get<qint64>();
    throw ReplyError(std::string("member \"") + name + "\" is not an integer");
}

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

char *putUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

std::string toStd(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

} // namespace json

// ---------------------------------------------------------------- replies with rows as text

namespace json {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// One bit per byte of 64: quotes, backslashes, opening and closing brackets.
struct Structure
{
    quint64 quotes = 0;
    quint64 backslashes = 0;
    quint64 opens = 0;
    quint64 closes = 0;
};

#if defined(__SSE2__)
Structure structureOf(const char *bytes)
{
    Structure s;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');  // '[' | 0x20
    const __m128i close = _mm_set1_epi8('}'); // ']' | 0x20
    for (int j = 0; j < 4; ++j) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * j));
        const __m128i folded = _mm_or_si128(chunk, caseBit);
        const int shift = 16 * j;
        s.quotes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quote)))) << shift;
        s.backslashes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)))) << shift;
        s.opens |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)))) << shift;
        s.closes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)))) << shift;
    }
    return s;
}
#else
Structure structureOf(const char *bytes)
{
    Structure s;
    for (int i = 0; i < 64; ++i) {
        const char c = bytes[i];
        const quint64 bit = quint64(1) << i;
        s.quotes |= c == '"' ? bit : 0;
        s.backslashes |= c == '\\' ? bit : 0;
        s.opens |= (c == '[' || c == '{') ? bit : 0;
        s.closes |= (c == ']' || c == '}') ? bit : 0;
    }
    return s;
}
#endif

// Each bit the parity of the bits up to and including it: the bytes inside strings.
quint64 prefixXor(quint64 x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Just past the bracket that closes the array or object at `p`, strings and their
// escapes minded, 64 bytes at a time; nullptr when the text ends first. Nothing
// else is checked but that it nests no more than `levels` deep, itself counted: the
// reader of the rows checks the rest. Counts the objects directly inside.
const char *skipContainer(const char *p, const char *end, int levels, qsizetype &objects)
{
    int depth = 0;
    bool escapePending = false;
    quint64 inString = 0; // all ones while a string runs on from the block before
    char tail[64];
    for (const char *block = p; block < end; block += 64) {
        const char *bytes = block;
        if (end - block < 64) {
            const qsizetype n = end - block;
            std::copy(block, end, tail);
            std::fill(tail + n, tail + 64, ' ');
            bytes = tail;
        }
        const Structure s = structureOf(bytes);
        quint64 escaped = 0;
        if (s.backslashes || escapePending) {
            // Rare: walk the block so that "\\\\" escapes itself, not the quote after it.
            for (int i = 0; i < 64; ++i) {
                if (escapePending) {
                    escaped |= quint64(1) << i;
                    escapePending = false;
                } else if (s.backslashes >> i & 1) {
                    escapePending = true;
                }
            }
        }
        const quint64 strings = prefixXor(s.quotes & ~escaped) ^ inString;
        inString = quint64(0) - (strings >> 63);
        const quint64 opens = s.opens & ~strings;
        quint64 brackets = (opens | s.closes) & ~strings;
        while (brackets) {
            const int i = __builtin_ctzll(brackets);
            brackets &= brackets - 1;
            if (opens >> i & 1) {
                if (depth == 1 && bytes[i] == '{')
                    ++objects;
                if (++depth > levels)
                    failTooDeep();
            } else if (--depth == 0) {
                return block + i + 1;
            }
        }
    }
    return nullptr;
}

// The bytes read as QString::fromUtf8 reads them: ill-formed UTF-8 becomes U+FFFD.
// Only the small part of a reply around its rows comes here; the rows are read so
// by their own reader.
Json parseAsText(const QByteArray &utf8)
{
    return parse(utf8.isValidUtf8() ? utf8 : QString::fromUtf8(utf8).toUtf8());
}

} // namespace

// Walks a reply along one path of member names, skipping everything off the path, and
// finds the array at its end. It refuses nesting past MaxDepth, the array's own too;
// the rest of well-formedness outside the array is left to the parser that reads the
// rest, inside it to the reader of the rows.
class ReplyScanner
{
public:
    ReplyScanner(const QByteArray &utf8, const std::vector<std::string> &path)
        : m_text(utf8), m_begin(utf8.constData()), m_p(m_begin), m_end(m_begin + utf8.size()), m_path(path)
    {}

    bool find(RowList &rows)
    {
        static constexpr char kMark[] = "\xEF\xBB\xBF"; // U+FEFF, which the parser skips too
        if (m_end - m_p >= 3 && std::equal(kMark, kMark + 3, m_p))
            m_p += 3;
        blanks();
        if (m_path.empty() || at() != '{')
            return false;
        object(0);
        if (!m_found)
            return false;
        rows.m_reply = m_text;
        rows.m_begin = m_rowsBegin - m_begin;
        rows.m_length = m_rowsEnd - m_rowsBegin;
        rows.m_objects = m_objects;
        return true;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        throw ReplyError(std::string("malformed reply at byte ") + std::to_string(m_p - m_begin) + ": " +
                         what);
    }
    char at() const { return m_p < m_end ? *m_p : 0; }
    void blanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }
    void expect(char c, const char *what)
    {
        blanks();
        if (at() != c)
            fail(what);
        ++m_p;
    }

    // The object at m_p, on the path so far as `matched` names, and so `matched` + 1
    // levels deep.
    void object(size_t matched)
    {
        const int levelsInside = MaxDepth - int(matched) - 1;
        ++m_p;
        blanks();
        if (at() == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            blanks();
            const bool onPath = key(m_path[matched]);
            expect(':', "\":\" expected");
            blanks();
            if (onPath) {
                // A later member of the same name replaces the earlier one, list and all.
                m_found = false;
                if (matched + 1 == m_path.size() && at() == '[')
                    rows(levelsInside);
                else if (matched + 1 < m_path.size() && at() == '{')
                    object(matched + 1);
                else
                    value(levelsInside);
            } else {
                value(levelsInside);
            }
            blanks();
            if (at() == ',') {
                ++m_p;
                continue;
            }
            if (at() == '}') {
                ++m_p;
                return;
            }
            fail("\",\" or \"}\" expected");
        }
    }

    // Reads the member name at m_p; whether it is `name`.
    bool key(const std::string &name)
    {
        if (at() != '"')
            fail("member name expected");
        const char *start = m_p;
        string();
        const std::string_view spelled(start + 1, size_t(m_p - 1 - (start + 1)));
        if (spelled.find('\\') != std::string_view::npos) {
            const Json decoded = parse(QString::fromUtf8(start, m_p - start));
            return decoded.is_string() && decoded.get_ref<const std::string &>() == name;
        }
        return spelled == name;
    }

    // Past the string at m_p.
    void string()
    {
        ++m_p;
        while (m_p < m_end && *m_p != '"')
            m_p += *m_p == '\\' ? 2 : 1;
        if (m_p >= m_end)
            fail("text not closed");
        ++m_p;
    }

    // Past the value at m_p, which may nest `levels` deep.
    void value(int levels)
    {
        const char c = at();
        if (c == '"') {
            string();
        } else if (c == '[' || c == '{') {
            qsizetype objects = 0;
            m_p = skipContainer(m_p, m_end, levels, objects);
            if (!m_p)
                fail("list or object not closed");
        } else {
            while (m_p < m_end && !isBlank(*m_p) && *m_p != ',' && *m_p != '}' && *m_p != ']')
                ++m_p;
        }
    }

    void rows(int levels)
    {
        m_rowsBegin = m_p;
        m_objects = 0;
        const char *after = skipContainer(m_p, m_end, levels, m_objects);
        if (!after)
            fail("list not closed");
        m_p = m_rowsEnd = after;
        m_found = true;
    }

    const QByteArray &m_text;
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    const std::vector<std::string> &m_path;
    bool m_found = false;
    const char *m_rowsBegin = nullptr;
    const char *m_rowsEnd = nullptr;
    qsizetype m_objects = 0;
};

qsizetype RowList::size() const
{
    const QByteArrayView t = text();
    qsizetype first = 1;
    while (first < t.size() && isBlank(t[first]))
        ++first;
    if (first >= t.size() || t[first] == ']')
        return 0;
    qsizetype commas = 0;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            ++commas;
        }
    }
    return commas + 1;
}

const RowList &Reply::rows() const
{
    if (m_found)
        return m_rows;
    if (m_path.empty())
        throw ReplyError("no list of rows was asked for");
    // Not found as a list: the tree holds whatever stands there, and reading it says why.
    const Json *at = &m_root;
    for (size_t i = 0; i + 1 < m_path.size(); ++i)
        at = &object(*at, m_path[i].c_str());
    array(*at, m_path.back().c_str());
    return m_rows;
}

Reply parseReply(const QByteArray &utf8, std::initializer_list<const char *> rowsPath)
{
    Reply reply;
    reply.m_path.assign(rowsPath.begin(), rowsPath.end());
    ReplyScanner scanner(utf8, reply.m_path);
    reply.m_found = scanner.find(reply.m_rows);
    if (!reply.m_found) {
        reply.m_root = parseAsText(utf8);
        return reply;
    }
    const qsizetype begin = reply.m_rows.m_begin;
    const qsizetype after = begin + reply.m_rows.m_length;
    QByteArray rest;
    rest.reserve(utf8.size() - reply.m_rows.m_length + 2);
    rest.append(utf8.constData(), begin);
    rest += "[]";
    rest.append(utf8.constData() + after, utf8.size() - after);
    reply.m_root = parseAsText(rest);
    return reply;
}

} // namespace json
