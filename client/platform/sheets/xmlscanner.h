#pragma once

// A small pull reader for the XML parts of a spreadsheet package. A worksheet of a
// hundred thousand rows is tens of megabytes of XML; this reader goes through it
// many times faster than a general XML reader, reading its source in blocks and
// keeping only the current token. It knows elements, attributes, text, CDATA and
// the predefined and numeric entities, skips comments, processing instructions and
// the document type, and drops namespace prefixes. It checks no more than it needs:
// a tag or a file cut short is an error, a mismatched end tag is not.

#include <QtGlobal>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class XmlScanner
{
public:
    // Reads up to `size` bytes into `data`: how many it read, 0 at the end, negative on failure.
    using Source = std::function<qint64(char *data, qint64 size)>;

    enum class Token
    {
        StartElement,
        EndElement, // also right after the start of an empty element (<c/>)
        Characters,
        End,
        Error
    };

    explicit XmlScanner(Source source);

    Token next();
    bool hasError() const { return m_error; }

    // The current element's name without its prefix.
    std::string_view name() const { return m_name; }
    // An attribute of the current start element, by its name without prefix, entities
    // decoded; empty when there is none. Valid until the next call of next().
    std::string_view attribute(std::string_view name);
    // The decoded text of the current Characters token.
    const std::string &text() const { return m_text; }

    // At a start element: the text it holds, up to its end (nested elements skipped).
    std::string readElementText();
    // The same, appended to `text`.
    void appendElementText(std::string &text);
    // At a start element: goes past its end.
    void skipElement();

private:
    struct Attribute
    {
        std::string_view name;
        std::string_view raw;
    };

    bool fill();
    bool ensure(size_t count) { return m_buffer.size() - m_pos >= count || ensureMore(count); }
    bool ensureMore(size_t count);
    size_t find(std::string_view pattern, size_t from);
    size_t tagEnd(size_t from);
    Token fail();
    Token characters();
    Token markup();
    void parseStartTag(size_t begin, size_t end);

    Source m_source;
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_sourceDone = false;
    bool m_error = false;
    bool m_pendingEnd = false;
    std::string_view m_name;
    std::vector<Attribute> m_attributes;
    std::string m_text;
    std::string m_decoded;
};
