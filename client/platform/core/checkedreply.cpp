/*
 * Reads the members of a checked reply's "data" object through the json helpers. number checks its
 * type here, so a value that is not a number throws ReplyError naming the member. sum alone
 * returns an empty text instead of throwing when the member is missing or null.
 */
#include "platform/core/checkedreply.h"

#include <utility>

CheckedReply::CheckedReply(json::Reply reply) : m_reply(std::move(reply)) {}

const Json &CheckedReply::data() const
{
    return json::object(root(), "data");
}

QString CheckedReply::text(const char *name) const
{
    return json::text(data(), name);
}

double CheckedReply::number(const char *name) const
{
    const Json &value = json::member(data(), name);
    if (!value.is_number())
        throw ReplyError(std::string("member \"") + name + "\" is not a number");
    return value.get<double>();
}

qint64 CheckedReply::integer(const char *name) const
{
    return json::integer(data(), name);
}

const Json &CheckedReply::object(const char *name) const
{
    return json::object(data(), name);
}

const Json &CheckedReply::array(const char *name) const
{
    return json::array(data(), name);
}

QString CheckedReply::sum(const char *name) const
{
    const Json *value = json::find(&data(), name);
    return value && !value->is_null() ? json::text(*value) : QString();
}
