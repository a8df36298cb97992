#include "form.h"

#include "crypto.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const std::string Empty;

// Far above what any box of the client holds (150 characters at most); the methods give
// the limits of their own fields, with the field's caption in the message.
constexpr std::size_t DefaultLengthLimit = 1000;

// Fields that carry many texts at once, or one large one. Each is read by its method
// under a tighter bound: the settings tree (64 KiB), a print template (2 MiB), and the
// rows of a document or an import, whose count and members are bounded as they are
// parsed; here they are bounded by the request body only.
struct LengthLimit
{
    const char *name;
    std::size_t characters;
};
const LengthLimit LengthLimits[] = {
    {"jsonstr", 256 * 1024},    {"rinfo", 8 * 1024 * 1024}, {"sinfo", std::size_t(-1)},
    {"binfo", std::size_t(-1)}, {"pinfo", std::size_t(-1)},
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decodeComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += char(high << 4 | low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Punctuation in this order, then digits, then letters without case, then every other
// character by code point: the client's line sort. "=" comes first, so that a key sorts
// before every longer key it begins ("u=" < "u_x=").
constexpr char Punctuation[] = "= '-!\"#$%&()*,./:;?@[\\]^_`{|}~+<>";

std::uint32_t sortWeight(std::uint32_t c)
{
    if (c < 0x20)
        return c;
    if (c >= 0x80)
        return 0x10000 + c;
    if (c >= '0' && c <= '9')
        return 0x200 + (c - '0');
    if (c >= 'a' && c <= 'z')
        return 0x300 + (c - 'a');
    if (c >= 'A' && c <= 'Z')
        return 0x300 + (c - 'A');
    const char *at = std::strchr(Punctuation, int(c));
    return 0x100 + std::uint32_t(at ? at - Punctuation : sizeof Punctuation);
}

// The code points of "key=value" without building the line: values may be a whole document.
class LineReader
{
public:
    explicit LineReader(const Form::Field &field) : m_field(field) {}

    bool atEnd() const { return m_part == 2 && m_at >= m_field.second.size(); }

    std::uint32_t next()
    {
        if (m_part == 0 && m_at >= m_field.first.size()) {
            m_part = 1;
            return '=';
        }
        if (m_part == 1) {
            m_part = 2;
            m_at = 0;
        }
        const std::string &text = m_part == 0 ? m_field.first : m_field.second;
        return decodeUtf8(text, m_at);
    }

private:
    // One code point; a byte that starts no valid sequence stands for itself.
    static std::uint32_t decodeUtf8(const std::string &text, std::size_t &at)
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const std::uint32_t lead = byte(at);
        const int length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == 1 || at + length > text.size()) {
            ++at;
            return lead;
        }
        std::uint32_t c = lead & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) {
                ++at;
                return lead;
            }
            c = c << 6 | (byte(at + i) & 0x3F);
        }
        at += length;
        return c;
    }

    const Form::Field &m_field;
    int m_part = 0; // key, "=", value
    std::size_t m_at = 0;
};

// The client's order of whole lines ignoring case; lines equal but for case by their bytes.
bool lineLessThan(const Form::Field &a, const Form::Field &b)
{
    LineReader x(a);
    LineReader y(b);
    while (!x.atEnd() && !y.atEnd()) {
        const std::uint32_t wx = sortWeight(x.next());
        const std::uint32_t wy = sortWeight(y.next());
        if (wx != wy)
            return wx < wy;
    }
    if (x.atEnd() != y.atEnd())
        return x.atEnd();
    return a.first != b.first ? a.first < b.first : a.second < b.second;
}

} // namespace

std::size_t characterCount(std::string_view utf8)
{
    // Every byte but the continuation bytes (10xxxxxx) begins a character.
    return std::size_t(std::count_if(utf8.begin(), utf8.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<Form> Form::decode(std::string_view body)
{
    std::vector<Field> fields;
    while (!body.empty()) {
        std::size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (pair.empty())
            continue;
        std::size_t eq = pair.find('=');
        std::optional<std::string> name = decodeComponent(pair.substr(0, eq));
        std::optional<std::string> value =
            decodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value)
            return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return Form(std::move(fields));
}

bool Form::has(std::string_view name) const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [&](const Field &f) { return f.first == name; });
}

const std::string &Form::value(std::string_view name) const
{
    for (const Field &field : m_fields) {
        if (field.first == name)
            return field.second;
    }
    return Empty;
}

std::size_t Form::lengthLimit(std::string_view name)
{
    for (const LengthLimit &limit : LengthLimits) {
        if (name == limit.name)
            return limit.characters;
    }
    return DefaultLengthLimit;
}

const Form::Field *Form::overlongField() const
{
    for (const Field &field : m_fields) {
        // A text has at least as many bytes as characters: most are done without counting.
        const std::size_t limit = lengthLimit(field.first);
        if (field.second.size() > limit && characterCount(field.second) > limit)
            return &field;
    }
    return nullptr;
}

std::string Form::signedText() const
{
    std::vector<const Field *> lines;
    std::size_t size = 0;
    for (const Field &field : m_fields) {
        if (field.first != "sign") {
            lines.push_back(&field);
            size += field.second.size();
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Field *a, const Field *b) { return lineLessThan(*a, *b); });
    std::string text;
    text.reserve(size);
    for (const Field *line : lines)
        text += line->second;
    return text;
}

std::string Form::expectedSign() const
{
    return crypto::md5Hex(signedText());
}

bool Form::signatureValid() const
{
    return has("sign") && value("sign") == expectedSign();
}
