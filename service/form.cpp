#include "form.h"

#include "crypto.h"

#include <algorithm>

namespace {

const std::string Empty;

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

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Byte order after lower-casing ASCII letters, as std::string compares.
bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(lowered(x)) < static_cast<unsigned char>(lowered(y));
    });
}

} // namespace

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

std::string Form::signedText() const
{
    // Like the client's sort of whole lines ignoring case: by key, then by value. The
    // values, one of them the whole document, are compared only where keys are equal.
    std::vector<const Field *> lines;
    std::size_t size = 0;
    for (const Field &field : m_fields) {
        if (field.first != "sign") {
            lines.push_back(&field);
            size += field.second.size();
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Field *a, const Field *b) {
        if (lessIgnoringCase(a->first, b->first))
            return true;
        return !lessIgnoringCase(b->first, a->first) && lessIgnoringCase(a->second, b->second);
    });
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
