/*
 * Builds the service's reply bodies as JSON text. done and failed make the data object, and
 * accepted and refused wrap it in the envelope with "ret", "data" and "msg". serialise cleans only
 * when isClean finds invalid UTF-8 or stray control bytes. List writes a long array straight into
 * text pieces, escaped as serialise escapes, and accepted splices them into the data object
 * without building them as a document.
 */
#include "reply.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace reply {

namespace {

// Written in place of each byte that does not start a valid sequence.
const char Replacement[] = "\xEF\xBF\xBD";

bool keptControl(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// Length of the valid UTF-8 sequence at text[i], or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length;
    unsigned int minimum;
    unsigned int code;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Overlong forms, values past the Unicode range and surrogate halves are refused: the bytes C0
    // 80 decode to 0, below the two-byte minimum of 0x80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

Json status(int code, std::string_view msg)
{
    Json data = Json::object();
    data["code"] = code;
    data["msg"] = std::string(msg);
    return data;
}

Json envelope(int ret, Json data)
{
    // msg is read before data moves into the body, and repeated at the top level.
    std::string msg = data.value("msg", "");
    Json body = Json::object();
    body["ret"] = ret;
    body["data"] = std::move(data);
    body["msg"] = std::move(msg);
    return body;
}

bool isCleanText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        // Control bytes other than tab, newline and carriage return make the text unclean, as
        // cleanText drops them.
        if (c < 0x20 && !keptControl(c))
            return false;
        const std::size_t length = sequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Whether cleanJson would give `value` back unchanged.
bool isClean(const Json &value)
{
    if (value.is_string())
        return isCleanText(value.get_ref<const std::string &>());
    if (value.is_array())
        return std::all_of(value.begin(), value.end(), isClean);
    if (value.is_object()) {
        for (const auto &[key, item] : value.items()) {
            if (!isCleanText(key) || !isClean(item))
                return false;
        }
    }
    return true;
}

// A piece of a written list grows to about this size before the next one starts: large enough
// to be written at once, small enough that its unused room does not count.
constexpr std::size_t PieceBytes = 1 << 20;

// `text` as a JSON string's content: cleaned, with the short escapes that serialise() writes.
void appendEscaped(std::string &out, std::string_view text)
{
    std::string cleaned;
    // Cleaning first removes every control byte but tab, newline and carriage return, so the five
    // cases below are the only characters that need an escape.
    if (!isCleanText(text)) {
        cleaned = cleanText(text);
        text = cleaned;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char *escape = nullptr;
        switch (text[i]) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        out.append(text.substr(written, i - written));
        out += escape;
        written = i + 1;
    }
    out.append(text.substr(written));
}

} // namespace

List &List::start(const char *name)
{
    m_name = name;
    m_pieces.clear();
    newPiece();
    m_pieces.back() += '[';
    return *this;
}

void List::newPiece()
{
    m_pieces.emplace_back();
    // Room for the item that crosses the size that ends a piece: no piece is copied to grow.
    m_pieces.back().reserve(PieceBytes + PieceBytes / 8);
}

void List::beginItem()
{
    std::string &piece = m_pieces.back();
    // Commas go before every item but the first, so no trailing comma needs removing.
    if (!m_firstItem)
        piece += ',';
    piece += '{';
    m_firstItem = false;
    m_firstMember = true;
}

void List::beginMember(const char *member)
{
    std::string &piece = m_pieces.back();
    if (!m_firstMember)
        piece += ',';
    piece += '"';
    piece += member;
    piece += "\":";
    m_firstMember = false;
}

void List::add(const char *member, std::string_view text)
{
    beginMember(member);
    std::string &piece = m_pieces.back();
    piece += '"';
    appendEscaped(piece, text);
    piece += '"';
}

void List::add(const char *member, double number)
{
    beginMember(member);
    std::string &piece = m_pieces.back();
    // Infinity and NaN, which JSON cannot hold, are written as null.
    if (!std::isfinite(number)) {
        piece += "null";
        return;
    }
    char digits[32];
    // to_chars gives the shortest text that reads back as the same double, so 0.1 is written as
    // "0.1" and 5 as "5", which then becomes "5.0".
    const std::string_view written(
        digits, std::size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
    piece += written;
    // A whole number keeps its point, as in a serialised document.
    if (written.find_first_of(".e") == std::string_view::npos)
        piece += ".0";
}

void List::endItem()
{
    m_pieces.back() += '}';
    // The piece ends only after a whole item, so an item never spans two pieces and at most one
    // item crosses the threshold.
    if (m_pieces.back().size() >= PieceBytes)
        newPiece();
}

std::vector<std::string> List::takePieces()
{
    // The closing bracket is added here, so takePieces comes once, after the last item; the pieces
    // are moved out.
    if (started())
        m_pieces.back() += ']';
    return std::move(m_pieces);
}

Json done(std::string_view msg)
{
    return status(Accepted, msg);
}

Json failed(std::string_view msg, int code)
{
    return status(code, msg);
}

bool succeeded(const Json &data)
{
    auto code = data.find("code");
    // Only an integer "code" equal to Accepted counts; a missing code or a failed status gives
    // false.
    return code != data.end() && code->is_number_integer() && code->get<int>() == Accepted;
}

std::string accepted(Json data)
{
    return serialise(envelope(Accepted, std::move(data)));
}

std::string accepted(Json data, List list)
{
    if (!list.started())
        return accepted(std::move(data));
    // msg is serialised on its own, so it gets the same cleaning and escaping as the other
    // members.
    const std::string msg = serialise(Json(data.value("msg", "")));
    const std::string members = serialise(data);
    std::vector<std::string> pieces = list.takePieces();
    // The full size is reserved up front, with 32 bytes covering the fixed texts, so the body
    // grows without reallocating.
    std::size_t size = members.size() + msg.size() + list.name().size() + 32;
    for (const std::string &piece : pieces)
        size += piece.size();
    std::string body;
    body.reserve(size);
    body += R"({"ret":200,"data":)";
    // The serialised data object without its closing brace, so the list becomes its last member; a
    // data of "{}" has size 2 and takes no comma.
    body.append(members, 0, members.size() - 1);
    if (members.size() > 2)
        body += ',';
    body += '"';
    body += list.name();
    body += "\":";
    for (std::string &piece : pieces) {
        body += piece;
        // Each piece's memory is released as soon as it is copied, so the pieces and the body are
        // not both held in full.
        std::string().swap(piece);
    }
    body += R"(},"msg":)";
    body += msg;
    body += '}';
    return body;
}

std::string refused(Ret ret, std::string_view msg)
{
    return serialise(envelope(ret, status(ret, msg)));
}

std::string cleanText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && !keptControl(c)) {
            ++i;
            continue;
        }
        std::size_t length = sequenceLength(text, i);
        // Each invalid byte becomes one replacement and scanning resumes at the next byte, so a
        // 3-byte sequence cut to 2 bytes becomes two replacements.
        if (length == 0) {
            out += Replacement;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

Json cleanJson(const Json &value)
{
    if (value.is_string())
        return cleanText(value.get_ref<const std::string &>());
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &item : value)
            out.push_back(cleanJson(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto &[key, item] : value.items())
            out[cleanText(key)] = cleanJson(item);
        return out;
    }
    return value;
}

bool clientReadable(const Json &value)
{
    // True only when no string or key anywhere holds a backslash followed by u; other values pass.
    auto readable = [](const std::string &text) { return text.find("\\u") == std::string::npos; };
    if (value.is_string())
        return readable(value.get_ref<const std::string &>());
    if (value.is_object()) {
        for (const auto &[key, item] : value.items()) {
            if (!readable(key) || !clientReadable(item))
                return false;
        }
    }
    if (value.is_array()) {
        for (const Json &item : value) {
            if (!clientReadable(item))
                return false;
        }
    }
    return true;
}

std::string serialise(const Json &value)
{
    // Most replies hold only clean text: they are written without a cleaned copy.
    if (isClean(value))
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return cleanJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace reply
