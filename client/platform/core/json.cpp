#include "platform/core/json.h"

#include "platform/core/numberformat.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

Json parse(const QByteArray &utf8)
{
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::exception &e) {
        throw ReplyError(e.what());
    }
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
    if (m.is_number_integer() || m.is_number_unsigned())
        return m.get<qint64>();
    throw ReplyError(std::string("member \"") + name + "\" is not an integer");
}

QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString decodeReply(const QByteArray &utf8)
{
    constexpr qsizetype kHugePage = qsizetype(2) << 20;
    if (utf8.size() < 2 * kHugePage)
        return QString::fromUtf8(utf8);
    QString text(utf8.size(), Qt::Uninitialized);
#if defined(MADV_HUGEPAGE)
    // A fresh page costs a fault at its first touch: for a text of many megabytes the
    // faults of small pages took longer than the decoding.
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const auto mask = ~std::uintptr_t(kHugePage - 1);
    const std::uintptr_t first = (begin + std::uintptr_t(kHugePage) - 1) & mask;
    const std::uintptr_t last = (begin + std::uintptr_t(utf8.size()) * sizeof(QChar)) & mask;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
    // As QString::fromUtf8: a byte-order mark goes, bad bytes become U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QChar *end = decoder.appendToBuffer(text.data(), utf8);
    text.truncate(end - text.constData());
    return text;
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

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

// One bit per unit of 64: quotes, backslashes, opening and closing brackets.
struct Structure
{
    quint64 quotes = 0;
    quint64 backslashes = 0;
    quint64 opens = 0;
    quint64 closes = 0;
};

#if defined(__SSE2__)
// Units past 0xFF saturate to bytes that match none of the characters.
Structure structureOf(const char16_t *units)
{
    Structure s;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');  // '[' | 0x20
    const __m128i close = _mm_set1_epi8('}'); // ']' | 0x20
    for (int j = 0; j < 4; ++j) {
        const auto *at = reinterpret_cast<const __m128i *>(units + 16 * j);
        const __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        const __m128i folded = _mm_or_si128(bytes, caseBit);
        const int shift = 16 * j;
        s.quotes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)))) << shift;
        s.backslashes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash)))) << shift;
        s.opens |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)))) << shift;
        s.closes |= quint64(quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)))) << shift;
    }
    return s;
}
#else
Structure structureOf(const char16_t *units)
{
    Structure s;
    for (int i = 0; i < 64; ++i) {
        const char16_t c = units[i];
        const quint64 bit = quint64(1) << i;
        s.quotes |= c == u'"' ? bit : 0;
        s.backslashes |= c == u'\\' ? bit : 0;
        s.opens |= (c == u'[' || c == u'{') ? bit : 0;
        s.closes |= (c == u']' || c == u'}') ? bit : 0;
    }
    return s;
}
#endif

// Each bit the parity of the bits up to and including it: the units inside strings.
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
// escapes minded, 64 units at a time; nullptr when the text ends first. Nothing
// else is checked: the reader of the rows does that. Counts the objects directly inside.
const char16_t *skipContainer(const char16_t *p, const char16_t *end, qsizetype &objects)
{
    int depth = 0;
    bool escapePending = false;
    quint64 inString = 0; // all ones while a string runs on from the block before
    char16_t tail[64];
    for (const char16_t *block = p; block < end; block += 64) {
        const char16_t *units = block;
        if (end - block < 64) {
            const qsizetype n = end - block;
            std::copy(block, end, tail);
            std::fill(tail + n, tail + 64, u' ');
            units = tail;
        }
        const Structure s = structureOf(units);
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
                if (depth == 1 && units[i] == u'{')
                    ++objects;
                ++depth;
            } else if (--depth == 0) {
                return block + i + 1;
            }
        }
    }
    return nullptr;
}

} // namespace

// Walks a reply along one path of member names, skipping everything off the path, and
// finds the array at its end. Well-formedness outside the array is left to the
// parser that reads the rest, inside it to the reader of the rows.
class ReplyScanner
{
public:
    ReplyScanner(const QString &text, const std::vector<std::string> &path)
        : m_text(text), m_begin(reinterpret_cast<const char16_t *>(text.utf16())), m_p(m_begin),
          m_end(m_begin + text.size()), m_path(path)
    {}

    bool find(RowList &rows)
    {
        if (m_p < m_end && *m_p == 0xFEFF)
            ++m_p;
        blanks();
        if (m_path.empty() || at() != u'{')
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
        throw ReplyError(std::string("malformed reply at unit ") + std::to_string(m_p - m_begin) + ": " +
                         what);
    }
    char16_t at() const { return m_p < m_end ? *m_p : 0; }
    void blanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }
    void expect(char16_t c, const char *what)
    {
        blanks();
        if (at() != c)
            fail(what);
        ++m_p;
    }

    // The object at m_p, on the path so far as `matched` names.
    void object(size_t matched)
    {
        ++m_p;
        blanks();
        if (at() == u'}') {
            ++m_p;
            return;
        }
        for (;;) {
            blanks();
            const bool onPath = key(m_path[matched]);
            expect(u':', "\":\" expected");
            blanks();
            if (onPath) {
                // A later member of the same name replaces the earlier one, list and all.
                m_found = false;
                if (matched + 1 == m_path.size() && at() == u'[')
                    rows();
                else if (matched + 1 < m_path.size() && at() == u'{')
                    object(matched + 1);
                else
                    value();
            } else {
                value();
            }
            blanks();
            if (at() == u',') {
                ++m_p;
                continue;
            }
            if (at() == u'}') {
                ++m_p;
                return;
            }
            fail("\",\" or \"}\" expected");
        }
    }

    // Reads the member name at m_p; whether it is `name`.
    bool key(const std::string &name)
    {
        if (at() != u'"')
            fail("member name expected");
        const char16_t *start = m_p;
        bool escapes = false;
        string();
        const char16_t *first = start + 1;
        const qsizetype length = m_p - 1 - first;
        for (const char16_t *c = first; c < m_p - 1; ++c)
            escapes = escapes || *c == u'\\';
        if (escapes) {
            const Json decoded = parse(QStringView(start, m_p - start).toString());
            return decoded.is_string() && decoded.get_ref<const std::string &>() == name;
        }
        if (size_t(length) != name.size())
            return false;
        for (qsizetype i = 0; i < length; ++i)
            if (first[i] != char16_t(static_cast<unsigned char>(name[size_t(i)])))
                return false;
        return true;
    }

    // Past the string at m_p.
    void string()
    {
        ++m_p;
        while (m_p < m_end && *m_p != u'"')
            m_p += *m_p == u'\\' ? 2 : 1;
        if (m_p >= m_end)
            fail("text not closed");
        ++m_p;
    }

    void value()
    {
        const char16_t c = at();
        if (c == u'"') {
            string();
        } else if (c == u'[' || c == u'{') {
            qsizetype objects = 0;
            m_p = skipContainer(m_p, m_end, objects);
            if (!m_p)
                fail("list or object not closed");
        } else {
            while (m_p < m_end && !isBlank(*m_p) && *m_p != u',' && *m_p != u'}' && *m_p != u']')
                ++m_p;
        }
    }

    void rows()
    {
        m_rowsBegin = m_p;
        m_objects = 0;
        const char16_t *after = skipContainer(m_p, m_end, m_objects);
        if (!after)
            fail("list not closed");
        m_p = m_rowsEnd = after;
        m_found = true;
    }

    const QString &m_text;
    const char16_t *m_begin;
    const char16_t *m_p;
    const char16_t *m_end;
    const std::vector<std::string> &m_path;
    bool m_found = false;
    const char16_t *m_rowsBegin = nullptr;
    const char16_t *m_rowsEnd = nullptr;
    qsizetype m_objects = 0;
};

qsizetype RowList::size() const
{
    const QStringView t = text();
    qsizetype first = 1;
    while (first < t.size() && isBlank(t[first].unicode()))
        ++first;
    if (first >= t.size() || t[first] == u']')
        return 0;
    qsizetype commas = 0;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u']' || c == u'}') {
            --depth;
        } else if (c == u',' && depth == 1) {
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

Reply parseReply(const QString &text, std::initializer_list<const char *> rowsPath)
{
    Reply reply;
    reply.m_path.assign(rowsPath.begin(), rowsPath.end());
    ReplyScanner scanner(text, reply.m_path);
    reply.m_found = scanner.find(reply.m_rows);
    if (!reply.m_found) {
        reply.m_root = parse(text);
        return reply;
    }
    const QStringView whole(text);
    const qsizetype begin = reply.m_rows.m_begin;
    QByteArray rest = whole.left(begin).toUtf8();
    rest += "[]";
    rest += whole.mid(begin + reply.m_rows.m_length).toUtf8();
    reply.m_root = parse(rest);
    return reply;
}

} // namespace json
