#pragma once

// JSON as the service speaks it. Objects keep their members in stored order: the
// ledger's settings tree goes back to the service in the order it came.

#include <nlohmann/json.hpp>

#include <QString>

#include <stdexcept>

using Json = nlohmann::ordered_json;

// A reply lacks a member or holds it with another type than the handler reads.
// The request client drops it silently after the handler stops.
class ReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Parses text as JSON; throws ReplyError on malformed text.
Json parse(const QString &text);
Json parse(const QByteArray &utf8);

// Compact standard serialisation (UTF-8, RFC 8259 escaping), members in stored order.
QString dump(const Json &value);

// The member `name` of object `object`; throws ReplyError when object is not an
// object or has no such member.
const Json &member(const Json &object, const char *name);

// The value read as text the way the reply handlers read it: a string as it is,
// a number as its shortest text, true/false as "True"/"False". Null, objects and
// arrays throw ReplyError.
QString text(const Json &value);
QString text(const Json &object, const char *name);

// Convenience: member that must be an object or an array.
const Json &object(const Json &object, const char *name);
const Json &array(const Json &object, const char *name);

// Integer member (a JSON number that is a whole number); throws ReplyError otherwise.
qint64 integer(const Json &object, const char *name);

QString fromStd(const std::string &s);
std::string toStd(const QString &s);

} // namespace json
