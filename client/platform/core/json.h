#pragma once

// JSON as the service speaks it. Objects keep their members in stored order: the
// ledger's settings tree goes back to the service in the order it came.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// A reply lacks a member or holds it with another type than the handler reads.
// The request client drops it silently after the handler stops.
class ReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Arrays and objects nested deeper than this are malformed: no reply comes near it, and
// copying or comparing a tree recurses once per level.
constexpr int MaxDepth = 64;

// Parses text as JSON; throws ReplyError on malformed text, nesting past MaxDepth included.
Json parse(const QString &text);
Json parse(const QByteArray &utf8);

// Compact standard serialisation (UTF-8, RFC 8259 escaping), members in stored order.
QString dump(const Json &value);

// The member `name` of object `object`; throws ReplyError when object is not an
// object or has no such member.
const Json &member(const Json &object, const char *name);
// The member `name`, or none when `object` is none, not an object or lacks it.
const Json *find(const Json *object, const char *name);

// The value read as text the way the reply handlers read it: a string as it is,
// a number as its shortest text, true/false as "True"/"False". Null, objects and
// arrays throw ReplyError.
QString text(const Json &value);
QString text(const Json &object, const char *name);

// Convenience: member that must be an object or an array.
const Json &object(const Json &object, const char *name);
const Json &array(const Json &object, const char *name);

// Integer member (a JSON number that is a whole number within qint64); throws ReplyError otherwise.
qint64 integer(const Json &object, const char *name);

QString fromStd(const std::string &s);

std::string toStd(const QString &s);

// Writes the UTF-8 form of the character `c` at `out`, which has room for four bytes;
// returns its end.
char *putUtf8(char *out, char32_t c);

class Reply;

// A reply's list of rows left as the reply's own UTF-8 text: a JSON array, found but
// not yet read (JsonToDataset reads it). It shares the reply's bytes, it copies none.
class RowList
{
public:
    RowList() = default;
    // The array's UTF-8 text, from "[" to "]"; empty for a list that holds no text. Its
    // bytes may hold ill-formed UTF-8, which the reader of the rows takes as U+FFFD.
    QByteArrayView text() const { return QByteArrayView(m_reply).sliced(m_begin, m_length); }
    // The number of elements of the list, objects or not. It is counted on the text as
    // it stands, so ask it of a list that JsonToDataset has read without a ReplyError.
    qsizetype size() const;
    // Elements that are objects, as the scan found them: room for the rows.
    qsizetype objectCount() const { return m_objects; }

private:
    friend class ReplyScanner;
    friend Reply parseReply(const QByteArray &utf8, std::initializer_list<const char *> rowsPath);
    QByteArray m_reply;
    qsizetype m_begin = 0;
    qsizetype m_length = 0;
    qsizetype m_objects = 0;
};

// A reply parsed for its handler, with one list of rows (say "data"."items") left as
// text: a large list costs no tree of values, only the dataset it fills. The rest
// is the usual tree, which holds an empty array in the list's place.
//
// Malformed text is a ReplyError, as with parse; inside the list it shows only when
// the list is read, so a handler may have acted on the reply rule (shown "msg") by then.
class Reply
{
public:
    const Json &root() const { return m_root; }
    // The list at the path given to parseReply; ReplyError when a member on the path
    // is missing or the list is not an array, as json::object and json::array read it.
    const RowList &rows() const;

private:
    friend Reply parseReply(const QByteArray &utf8, std::initializer_list<const char *> rowsPath);
    Json m_root;
    RowList m_rows;
    bool m_found = false;
    std::vector<std::string> m_path;
};

// Parses a reply's UTF-8 text, leaving the array at `rowsPath` (member names from the
// root, the last member the list) as text. Ill-formed UTF-8 reads as QString::fromUtf8
// reads it, each byte that begins no character as U+FFFD. ReplyError on malformed text.
Reply parseReply(const QByteArray &utf8, std::initializer_list<const char *> rowsPath);

} // namespace json
