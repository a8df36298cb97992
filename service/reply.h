#pragma once

// Replies as the client reads them: {"ret":...,"data":{"code":...,"msg":...,...},"msg":...},
// "ret" and "code" JSON numbers, the body starting with {"ret" and ending with }.
//
// The client turns every \uXXXX of the body into its character before it parses
// the JSON, so an escaped quote, backslash or control character would break the
// reply. Bodies are written in raw UTF-8, and control characters other than tab,
// line feed and carriage return (which have short escapes) never reach them.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

using Json = nlohmann::ordered_json;

namespace reply {

enum Ret
{
    Accepted = 200,
    BadRequest = 400,
    NotSignedIn = 401,
    BadSign = 403,
    UnknownMethod = 404,
    TooLarge = 413,
    ServerError = 500,
};

// The "data" of a method that succeeded; the handler adds its members.
Json done(std::string_view msg);
// The "data" of a method that refused: "code" other than 200 with the user's message.
Json failed(std::string_view msg, int code = 400);
bool succeeded(const Json &data);

// A list of a reply written as JSON text while its rows are read, so that a long list is never
// held as a document: the reply places it in "data" as the member `name`, after the members
// the handler set. Texts are cleaned and numbers written as serialise() writes them.
//
//     reply::List &items = request.list.start("items");
//     while (rows.next()) {
//         items.beginItem();
//         items.add("b_spname", rows.text(1));
//         items.add("b_kunum", number(rows, 2));
//         items.endItem();
//     }
class List
{
public:
    List &start(const char *name);
    bool started() const { return !m_name.empty(); }
    const std::string &name() const { return m_name; }

    void beginItem();
    void add(const char *member, std::string_view text);
    void add(const char *member, double number);
    void endItem();

    // The list's text, "[...]", in pieces; empty before start().
    std::vector<std::string> takePieces();

private:
    void newPiece();
    void beginMember(const char *member);

    std::string m_name;
    std::vector<std::string> m_pieces;
    bool m_firstItem = true;
    bool m_firstMember = true;
};

// A whole reply body for accepted requests and for refused ones; `list`, when started, joins
// the data.
std::string accepted(Json data);
std::string accepted(Json data, List list);
std::string refused(Ret ret, std::string_view msg);

// Text with the control characters removed that JSON could only write as \u00XX,
// and invalid UTF-8 replaced. Use it on every text that is stored.
std::string cleanText(std::string_view text);
// The same for every key and string inside a JSON value, keeping member order.
Json cleanJson(const Json &value);

// False when a key or a text holds a backslash followed by "u": the client would
// read it as an escape, so such a text can never reach it intact. Refuse it on input.
bool clientReadable(const Json &value);

// Serialises compactly in raw UTF-8 after cleaning.
std::string serialise(const Json &value);

} // namespace reply
