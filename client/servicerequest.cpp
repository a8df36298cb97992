#include "servicerequest.h"

#include "u_data.h"

#include <utility>

namespace {

HttpCallback &stateCallback()
{
    static HttpCallback state;
    return state;
}

bool passesRule(const Json &reply, ReplyRule rule)
{
    switch (rule) {
    case ReplyRule::NumericCode:
        return ReplyOkNumeric(reply, false);
    case ReplyRule::Numeric:
        return ReplyOkNumeric(reply, true);
    case ReplyRule::Text:
        break;
    }
    return ReplyOk(reply);
}

} // namespace

void setRequestStateCallback(HttpCallback state)
{
    stateCallback() = std::move(state);
}

void sendRequest(QObject *context, QStringList fields, ReplyHandler handler, RequestOptions options)
{
    if (options.token())
        fields = WithSession(std::move(fields));
    else
        fields << QStringLiteral("t=") + UnixTimeStr();
    const auto received = [handler = std::move(handler), options = std::move(options)](const QString &text) {
        if (options.dropped())
            return;
        if (options.stepBeforeRule())
            options.stepBeforeRule()();
        try {
            json::Reply reply = json::parseReply(text, {"data", "items"});
            if (!passesRule(reply.root(), options.replyRule()))
                return;
            handler(CheckedReply(std::move(reply)));
        } catch (const ReplyError &) {
            // A member missing or of another type: the handler stops where it was, as designed.
        }
    };
    HttpPost(sysmain.url, {}, fields, HttpCallback(context, received), stateCallback());
}
