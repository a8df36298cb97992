#pragma once

// The request as the client posts it: an application/x-www-form-urlencoded body
// of name=value pairs, signed with "sign".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
