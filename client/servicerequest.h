#pragma once

// The one road from a form to the service: the form gives its context, its fields and
// its handler; the request adds "token" and "t", is signed and posted by HttpPost, and
// its reply reaches the handler only while the context exists and only once it has
// passed the reply rule. Every request shows the busy window through the one state
// callback that the widget side installs.

#include "platform/core/checkedreply.h"
#include "xhttp.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>

// How "ret" and "data"."code" are read before the handler runs.
enum class ReplyRule
{
    Text,        // both as text (ReplyOk): every form but the template manager
    NumericCode, // "data"."code" as a number, "ret" as text (ReplyOkNumeric): the template list
    Numeric,     // both as numbers (ReplyOkNumeric): the template actions
};

class RequestOptions
{
public:
    // The login names its user in its own fields and sends no session token.
    RequestOptions &withoutToken()
    {
        m_token = false;
        return *this;
    }
    RequestOptions &rule(ReplyRule rule)
    {
        m_rule = rule;
        return *this;
    }
    // Runs once per request, however it ends, while the context exists: before a reply
    // that reaches the form is read, or when the request ends without one (a reply that
    // failed the reply test, shown as it came). A form that disabled its button for the
    // request enables it here, so that a refusal, a network failure or an unreadable
    // reply leaves it usable too.
    RequestOptions &beforeRule(std::function<void()> step)
    {
        m_beforeRule = std::move(step);
        return *this;
    }

    // Runs when "ret" says the service took the request, before "data"."code" is read: a
    // form that closes a panel on every accepted request, refused by the method or not.
    RequestOptions &whenAccepted(std::function<void()> step)
    {
        m_whenAccepted = std::move(step);
        return *this;
    }

    // A dialog that lives on after it closed (its opener frees it later) tells here
    // when it is closed: a reply that comes after that is dropped unread.
    RequestOptions &dropWhen(std::function<bool()> closed)
    {
        m_dropWhen = std::move(closed);
        return *this;
    }

    // Runs once the request has ended, whatever came of it (a handled reply, a refusal,
    // a reply that failed the reply test, a network failure), while the context exists:
    // a form that sends its requests one after another sends the next one here.
    RequestOptions &whenEnded(std::function<void()> step)
    {
        m_whenEnded = std::move(step);
        return *this;
    }

    bool token() const { return m_token; }
    ReplyRule replyRule() const { return m_rule; }
    const std::function<void()> &stepBeforeRule() const { return m_beforeRule; }
    const std::function<void()> &stepWhenAccepted() const { return m_whenAccepted; }
    bool dropped() const { return m_dropWhen && m_dropWhen(); }
    const std::function<void()> &stepWhenEnded() const { return m_whenEnded; }

private:
    bool m_token = true;
    ReplyRule m_rule = ReplyRule::Text;
    std::function<void()> m_beforeRule;
    std::function<void()> m_whenAccepted;
    std::function<bool()> m_dropWhen;
    std::function<void()> m_whenEnded;
};

using ReplyHandler = std::function<void(const CheckedReply &reply)>;

// Posts `fields` with "token" (unless the options say otherwise) and "t" added, to the
// session's address, and returns at once. A reply that fails the rule shows its
// message and ends there; a ReplyError of the parse or the handler (a member missing
// or of another type) ends the handler without a message; any other exception is
// logged and dropped by the request client. Main thread only.
void sendRequest(QObject *context, QStringList fields, ReplyHandler handler, RequestOptions options = {});

// The same with a handler of `form`, which is the context too.
template <class Form, class Base>
void sendRequest(Form *form, QStringList fields, void (Base::*handler)(const CheckedReply &),
                 RequestOptions options = {})
{
    static_assert(std::is_base_of_v<Base, Form> && std::is_base_of_v<QObject, Form>);
    sendRequest(
        static_cast<QObject *>(form), std::move(fields),
        [form, handler](const CheckedReply &reply) { (form->*handler)(reply); }, std::move(options));
}

// The state callback of every request ("star", "end"): the busy window. Installed once
// where the data module is made; unbound again when its receiver goes.
void setRequestStateCallback(HttpCallback state);
