#pragma once

// The request as the client posts it: an application/x-www-form-urlencoded body
// of name=value pairs, signed with "sign".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Characters of a UTF-8 text, not bytes: what every length limit counts.
std::size_t characterCount(std::string_view utf8);

class Form
{
public:
    using Field = std::pair<std::string, std::string>;

    // Decodes a form body ("+" is a blank, %XX a byte). Nothing when a percent
    // escape is malformed.
    static std::optional<Form> decode(std::string_view body);

    explicit Form(std::vector<Field> fields = {}) : m_fields(std::move(fields)) {}

    const std::vector<Field> &fields() const { return m_fields; }
    bool has(std::string_view name) const;
    // The value of the first field of that name; empty when there is none.
    const std::string &value(std::string_view name) const;

    // The most characters a field of that name may hold: every field is stored as text
    // or read into stored texts, and none may be larger than the boxes it comes from need.
    static std::size_t lengthLimit(std::string_view name);
    // The first field longer than its limit; nullptr when every field fits.
    const Field *overlongField() const;

    // What the client signs: the values of every field but "sign", in the client's
    // order of whole "name=value" lines, joined with nothing between them. Lines compare
    // ignoring case, "=" first, then the other punctuation, digits and letters, so a key
    // sorts before every longer key it begins ("u" < "u_x" < "u1" < "ua").
    std::string signedText() const;
    // md5hex of signedText().
    std::string expectedSign() const;
    bool signatureValid() const;

private:
    std::vector<Field> m_fields;
};
