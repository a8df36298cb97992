/*
 * Pulls tokens from XML that a Source delivers in blocks: next() looks at the byte at m_pos and
 * hands off to characters() for text or to markup() for tags, comments, processing instructions,
 * CDATA and document types. Unread input lives in m_buffer from m_pos on, and fill() drops the
 * consumed bytes before it reads another block, so every offset is counted from m_pos. Element
 * names and raw attribute values are views into that buffer and last only until the next read.
 * m_error is sticky: once it is set, next() returns Error. readElementText, appendElementText and
 * skipElement are built on next() and count depth to find the end of the current element.
 */
#include "platform/sheets/xmlscanner.h"

#include <algorithm>
#include <charconv>

namespace {

// Bytes asked of the source per fill; the buffer grows past this only while one token spans
// blocks.
constexpr size_t kBlock = 256 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Drops a namespace prefix: "x:row" gives "row", and a name without a colon comes back whole.
std::string_view localName(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Encodes one code point in one to four bytes by its range; for example, U+00E9 gives 0xC3 0xA9.
// The caller has already ruled out surrogates and values above U+10FFFF.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One entity at the start of `raw` ("&amp;..."); how many bytes it took, 0 when it is none.
size_t decodeEntity(std::string_view raw, std::string &out)
{
    // A semicolon more than ten bytes in is not taken as an entity end, so a stray '&' in long
    // text does not make the scan run far ahead.
    const size_t semicolon = raw.find(';');
    if (semicolon == std::string_view::npos || semicolon > 10)
        return 0;
    const std::string_view name = raw.substr(1, semicolon - 1);
    static const struct
    {
        std::string_view name;
        char c;
    } predefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &p : predefined) {
        if (name == p.name) {
            out += p.c;
            return semicolon + 1;
        }
    }
    // From here on only numeric references are left: "&#65;" or "&#x41;" both give 'A' and use 5
    // or 6 bytes.
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // A reference counts only when all its digits parse and it names a code point other than zero
    // or a surrogate; anything else is left as literal text by the caller.
    if (ec != std::errc() || end != digits.data() + digits.size() || code == 0 || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    appendUtf8(out, char32_t(code));
    return semicolon + 1;
}

// Text with its entities replaced and its line ends made "\n", as XML reads them.
void appendDecoded(std::string &out, std::string_view raw)
{
    size_t i = 0;
    while (i < raw.size()) {
        // Only '&' and '\r' need work; the runs between them are copied as they are.
        const size_t special = raw.find_first_of("&\r", i);
        if (special == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, special - i));
        i = special;
        if (raw[i] == '\r') {
            out += '\n';
            // "\r\n" and a lone "\r" both become one "\n", taking 2 or 1 bytes.
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        const size_t used = decodeEntity(raw.substr(i), out);
        // An '&' that starts no entity is kept literally and scanning resumes just after it.
        if (used == 0) {
            out += '&';
            ++i;
        } else {
            i += used;
        }
    }
}

} // namespace

XmlScanner::XmlScanner(Source source) : m_source(std::move(source)) {}

bool XmlScanner::fill()
{
    // After the source has ended or failed, no more reads are made.
    if (m_sourceDone)
        return false;
    // Consumed bytes are dropped first, so m_pos goes back to 0 and the offsets that callers hold
    // from m_pos stay valid.
    if (m_pos > 0) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    const size_t old = m_buffer.size();
    m_buffer.resize(old + kBlock);
    const qint64 n = m_source(m_buffer.data() + old, qint64(kBlock));
    // The buffer is trimmed to what was actually read; a negative count adds nothing.
    m_buffer.resize(old + size_t(std::max<qint64>(n, 0)));
    if (n <= 0) {
        m_sourceDone = true;
        // A failed read sets the sticky error, while a plain end of input leaves it as it was.
        m_error = m_error || n < 0;
        return false;
    }
    return true;
}

bool XmlScanner::ensureMore(size_t count)
{
    // Fills until `count` unread bytes are there, or returns false when the input ends first.
    while (m_buffer.size() - m_pos < count)
        if (!fill())
            return false;
    return true;
}

// Offsets here are counted from m_pos, which a fill moves to the buffer's start.
size_t XmlScanner::find(std::string_view pattern, size_t from)
{
    for (;;) {
        const std::string_view rest(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
        const size_t at = rest.find(pattern, from);
        if (at != std::string_view::npos)
            return at;
        // The next search starts `pattern.size() - 1` bytes before the old end, so a match split
        // across two blocks is still found. For example, with 10 bytes left and "-->", it resumes
        // at offset 8.
        from = std::max(from, rest.size() >= pattern.size() ? rest.size() - pattern.size() + 1 : 0);
        if (!fill())
            return std::string_view::npos;
    }
}

// The '>' that closes a tag, outside quoted attribute values.
size_t XmlScanner::tagEnd(size_t from)
{
    // `i` and `quote` carry over a fill, so a quoted value split across blocks is still tracked;
    // only `data` has to be taken again.
    size_t i = from;
    char quote = 0;
    for (;;) {
        const char *data = m_buffer.data() + m_pos;
        const size_t size = m_buffer.size() - m_pos;
        for (; i < size; ++i) {
            const char c = data[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            }
        }
        if (!fill())
            return std::string_view::npos;
    }
}

XmlScanner::Token XmlScanner::fail()
{
    m_error = true;
    return Token::Error;
}

XmlScanner::Token XmlScanner::next()
{
    // Once an error is set, no more input is read.
    if (m_error)
        return Token::Error;
    // The EndElement of an empty element like <c/> comes here with no reading, and it keeps the
    // start tag's name in m_name.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return Token::EndElement;
    }
    // Attributes belong only to the start element just returned.
    m_attributes.clear();
    if (!ensure(1))
        return m_error ? Token::Error : Token::End;
    if (m_buffer[m_pos] != '<')
        return characters();
    return markup();
}

XmlScanner::Token XmlScanner::characters()
{
    // Text runs up to the next '<', or to the end of input when there is none.
    const size_t end = find("<", 0);
    const size_t length = end == std::string_view::npos ? m_buffer.size() - m_pos : end;
    m_text.clear();
    appendDecoded(m_text, std::string_view(m_buffer.data() + m_pos, length));
    m_pos += length;
    return Token::Characters;
}

XmlScanner::Token XmlScanner::markup()
{
    const auto startsWith = [this](std::string_view s) {
        return ensure(s.size()) && std::string_view(m_buffer.data() + m_pos, s.size()) == s;
    };
    for (;;) {
        // A '<' that is the last byte of the input is a cut-off tag.
        if (!ensure(2))
            return fail();
        const char kind = m_buffer[m_pos + 1];
        size_t end = 0;
        if (kind == '/') {
            if ((end = tagEnd(2)) == std::string_view::npos)
                return fail();
            // The end tag's name is what lies between "</" and '>', with trailing blanks dropped;
            // it is not checked against the open element.
            std::string_view name(m_buffer.data() + m_pos + 2, end - 2);
            while (!name.empty() && isSpace(name.back()))
                name.remove_suffix(1);
            m_name = localName(name);
            m_pos += end + 1;
            return Token::EndElement;
        }
        // Anything other than "</", "<?" or "<!" is a start tag.
        if (kind != '?' && kind != '!') {
            if ((end = tagEnd(1)) == std::string_view::npos)
                return fail();
            parseStartTag(1, end);
            m_pos += end + 1;
            return Token::StartElement;
        }
        if (kind == '?') {
            if ((end = find("?>", 2)) == std::string_view::npos)
                return fail();
            m_pos += end + 2;
        } else if (startsWith("<!--")) {
            if ((end = find("-->", 4)) == std::string_view::npos)
                return fail();
            m_pos += end + 3;
        } else if (startsWith("<![CDATA[")) {
            if ((end = find("]]>", 9)) == std::string_view::npos)
                return fail();
            // CDATA text is taken raw, with no entity decoding or line-end change.
            m_text.assign(m_buffer.data() + m_pos + 9, end - 9);
            m_pos += end + 3;
            return Token::Characters;
        } else {
            // A document type, with its internal subset if it has one.
            if ((end = tagEnd(2)) == std::string_view::npos)
                return fail();
            // The first '>' outside quotes ends a document type unless an internal subset opened
            // with '['; then the type runs to "]>", and ++end moves onto its '>'.
            const std::string_view head(m_buffer.data() + m_pos, end);
            if (head.find('[') != std::string_view::npos) {
                if ((end = find("]>", 2)) == std::string_view::npos)
                    return fail();
                ++end;
            }
            m_pos += end + 1;
        }
        // Skipped markup returns no token, so the loop goes on to whatever follows it: more
        // markup, text, or the end of input.
        if (!ensure(1))
            return m_error ? Token::Error : Token::End;
        if (m_buffer[m_pos] != '<')
            return characters();
    }
}

void XmlScanner::parseStartTag(size_t begin, size_t end)
{
    std::string_view tag(m_buffer.data() + m_pos + begin, end - begin);
    // A trailing '/' marks an empty element; next() then reports its EndElement with no more
    // input.
    m_pendingEnd = !tag.empty() && tag.back() == '/';
    if (m_pendingEnd)
        tag.remove_suffix(1);
    size_t i = 0;
    while (i < tag.size() && !isSpace(tag[i]))
        ++i;
    m_name = localName(tag.substr(0, i));
    // Each round reads name, '=' and a quoted value; a value that is unquoted or has no closing
    // quote ends the attribute list there.
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        const size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]))
            ++i;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '='))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            break;
        const char quote = tag[i++];
        const size_t close = tag.find(quote, i);
        if (close == std::string_view::npos)
            break;
        m_attributes.push_back({localName(name), tag.substr(i, close - i)});
        i = close + 1;
    }
}

std::string_view XmlScanner::attribute(std::string_view name)
{
    for (const Attribute &a : m_attributes) {
        if (a.name != name)
            continue;
        // A value with nothing to decode is returned as a view into the buffer; otherwise the
        // decoded copy lives in m_decoded, which the next call that has to decode overwrites.
        if (a.raw.find_first_of("&\r") == std::string_view::npos)
            return a.raw;
        m_decoded.clear();
        appendDecoded(m_decoded, a.raw);
        return m_decoded;
    }
    return {};
}

std::string XmlScanner::readElementText()
{
    std::string text;
    appendElementText(text);
    return text;
}

void XmlScanner::appendElementText(std::string &text)
{
    // Only text directly inside the starting element (depth 1) is kept. End of input or an error
    // stops the loop, leaving the text read so far.
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case Token::Characters:
            if (depth == 1)
                text += m_text;
            break;
        case Token::StartElement:
            ++depth;
            break;
        case Token::EndElement:
            --depth;
            break;
        default:
            return;
        }
    }
}

void XmlScanner::skipElement()
{
    // Text is passed over; End or Error stops the skip early.
    for (int depth = 1; depth > 0;) {
        const Token t = next();
        if (t == Token::StartElement)
            ++depth;
        else if (t == Token::EndElement)
            --depth;
        else if (t != Token::Characters)
            return;
    }
}
