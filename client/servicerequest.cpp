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

// The form's step before the reply is read. When no reply reaches the form (a reply
// that failed the reply test is shown as it came and goes no further), it runs once
// the request is over: the reply callback that holds it is let go of then.
class StepBeforeRule
{
public:
    StepBeforeRule(QObject *context, std::function<void()> step, std::function<bool()> dropped)
        : m_context(context), m_step(std::move(step)), m_dropped(std::move(dropped))
    {}
    ~StepBeforeRule()
    {
        if (m_ran || !m_context || (m_dropped && m_dropped()))
            return;
        try {
            m_step();
        } catch (...) {
            qWarning("servicerequest: a step before the reply rule threw after an unread reply");
        }
    }
    StepBeforeRule(const StepBeforeRule &) = delete;
    StepBeforeRule &operator=(const StepBeforeRule &) = delete;

    void run()
    {
        m_ran = true;
        m_step();
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_step;
    std::function<bool()> m_dropped;
    bool m_ran = false;
};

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
    HttpCallback state = stateWithEndStep(context, options.stepWhenEnded());
    std::shared_ptr<StepBeforeRule> beforeRule;
    if (options.stepBeforeRule())
        beforeRule = std::make_shared<StepBeforeRule>(context, options.stepBeforeRule(),
                                                      [options] { return options.dropped(); });
    const auto received = [handler = std::move(handler), options = std::move(options),
                           beforeRule = std::move(beforeRule)](const QByteArray &utf8) {
        if (options.dropped())
            return;
        if (beforeRule)
            beforeRule->run();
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
