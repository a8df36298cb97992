/*
 * Checks a reply's status before a handler reads it. ReplyOk compares "ret" and then "data"."code"
 * as text. ReplyOkNumeric compares them as numbers (or "ret" as text). Either function shows the
 * failing level's message and returns false at the first failed check.
 */
#include "u_data_reply.h"

#include "platform/core/usermessage.h"

namespace {

const char networkText[] = "网络开小差啦！请换电脑测试一下，是不是网络不好用！";

bool numberIs200(const Json *value)
{
    // Any number equal to 200 passes, 200.0 included; the text "200" does not.
    return value && value->is_number() && value->get<double>() == 200;
}

QString textOr(const Json *value, const QString &fallback)
{
    // Only an absent member takes the fallback; a member that is present is read by json::text
    // whatever its type.
    return value ? json::text(*value) : fallback;
}

// "ret" read as text; a failure shows the reply's "msg".
bool retTextIs200(const Json &reply)
{
    // The "msg" shown is the top-level one, not the one under "data".
    if (json::text(reply, "ret") == QLatin1String("200"))
        return true;
    usermessage::show(json::text(reply, "msg"));
    return false;
}

} // namespace

bool ReplyOk(const Json &reply)
{
    if (!retTextIs200(reply))
        return false;
    const Json &data = json::object(reply, "data");
    if (json::text(data, "code") != QLatin1String("200")) {
        usermessage::show(json::text(data, "msg"));
        return false;
    }
    return true;
}

bool ReplyOkNumeric(const Json &reply, bool retAsNumber)
{
    if (!retAsNumber) {
        if (!retTextIs200(reply))
            return false;
    } else if (!numberIs200(json::find(&reply, "ret"))) {
        usermessage::show(textOr(json::find(&reply, "msg"), QString::fromUtf8(networkText)));
        return false;
    }
    const Json *data = json::find(&reply, "data");
    if (!numberIs200(json::find(data, "code"))) {
        usermessage::show(textOr(json::find(data, "msg"), QString()));
        return false;
    }
    return true;
}
