#include "servicerequest.h"

#include "u_data.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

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

// The state callback, followed on "end" by the request's own end step while its context
// exists. The state callback runs whether or not the context still exists: the busy
// window must close either way.
HttpCallback stateWithEndStep(QObject *context, std::function<void()> ended)
{
    if (!ended)
        return stateCallback();
    return HttpCallback(QCoreApplication::instance(),
                        [state = stateCallback(), context = QPointer<QObject>(context),
                         ended = std::move(ended)](const QString &text) {
                            state(text);
                            if (text == QLatin1String("end") && context)
                                ended();
                        });
}

// A step that runs at most once, whichever of its two places comes first.
std::function<void()> once(std::function<void()> step)
{
    if (!step)
        return {};
    return [step = std::move(step), ran = std::make_shared<bool>(false)] {
        if (!std::exchange(*ran, true))
            step();
    };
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
    const std::function<void()> beforeRule = once(options.stepBeforeRule());
    const auto ended = [beforeRule, whenEnded = options.stepWhenEnded(), options] {
        if (beforeRule && !options.dropped())
            beforeRule();
        if (whenEnded)
            whenEnded();
    };
    HttpCallback state =
        stateWithEndStep(context, beforeRule || options.stepWhenEnded() ? ended : std::function<void()>());
    const auto received = [handler = std::move(handler), options = std::move(options),
                           beforeRule](const QByteArray &utf8) {
        if (options.dropped())
            return;
        if (beforeRule)
            beforeRule();
        try {
            json::Reply reply = json::parseReply(utf8, {"data", "items"});
            if (options.stepWhenAccepted() && json::text(reply.root(), "ret") == QLatin1String("200"))
                options.stepWhenAccepted()();
            if (!passesRule(reply.root(), options.replyRule()))
                return;
            handler(CheckedReply(std::move(reply)));
        } catch (const ReplyError &) {
            // A member missing or of another type: the handler stops where it was, as designed.
        }
    };
    HttpPost(sysmain.url, {}, fields, HttpCallback::ofUtf8(context, received), std::move(state));
}
