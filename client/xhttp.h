#pragma once

// The only road from the client to the service: one signed form POST per request,
// each on a worker thread of its own, with the reply and the busy states handed
// back to the main thread.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <type_traits>

namespace httpexchange {
class Client;
}

namespace xhttp {
// What tests put in place of the network (setTransportForTesting): the signed lines in,
// the reply body out; an exception it throws is a transport failure.
using Transport = std::function<QByteArray(const QStringList &signedLines)>;
} // namespace xhttp

// A reply or state callback bound to the lifetime of its receiver. Once the receiver
// is gone (a form closed while its request ran) the callback is never called again.
// A reply callback takes the reply as text, or as its UTF-8 bytes (ofUtf8): a large
// reply then never becomes UTF-16 text on its way to the JSON reader.
class HttpCallback
{
public:
    using Function = std::function<void(const QString &text)>;
    using Utf8Function = std::function<void(const QByteArray &utf8)>;

    HttpCallback() = default;
    HttpCallback(QObject *context, Function function)
        : m_context(context), m_function(context ? std::move(function) : Function())
    {}
    template <class Receiver, class Base>
    HttpCallback(Receiver *receiver, void (Base::*method)(const QString &))
        : HttpCallback(receiver, [receiver, method](const QString &text) { (receiver->*method)(text); })
    {
        static_assert(std::is_base_of_v<Base, Receiver> && std::is_base_of_v<QObject, Receiver>);
    }
    static HttpCallback ofUtf8(QObject *context, Utf8Function function)
    {
        HttpCallback callback;
        callback.m_context = context;
        if (context)
            callback.m_utf8 = std::move(function);
        return callback;
    }

    // True while the callback was given and its receiver still exists. Main thread only.
    bool isBound() const { return (m_function || m_utf8) && !m_context.isNull(); }
    // Calls the callback when it is bound; exceptions of the callback pass through (the
    // request client logs and drops them).
    void operator()(const QString &text) const
    {
        if (!isBound())
            return;
        if (m_function)
            m_function(text);
        else
            m_utf8(text.toUtf8());
    }
    // The same with UTF-8 text, made a QString only for a callback that takes one.
    void callWithUtf8(const QByteArray &utf8) const
    {
        if (!isBound())
            return;
        if (m_utf8)
            m_utf8(utf8);
        else
            m_function(QString::fromUtf8(utf8));
    }

private:
    QPointer<QObject> m_context;
    Function m_function;
    Utf8Function m_utf8;
};

// Signs a sorted copy of `params` and posts it to `url` on a new TSearchThread; returns
// at once. `OnState` receives "star" before the post and "end" when the request is over;
// `OnDone` the reply text, or the network-error reply when the transport failed.
// `headers` are extra name=value header lines; every caller passes none. Main thread only.
void HttpPost(const QString &url, const QStringList &headers, const QStringList &params, HttpCallback OnDone,
              HttpCallback OnState);

// Replaces each "\u" escape of a reply's UTF-8 text by the character it stands for, in
// UTF-8, in place (a surrogate pair gives one character; a lone half, which UTF-8
// cannot hold, "?" as QString::toUtf8 writes it). Escaped backslashes are skipped, and
// escapes of a quote, a backslash or a control character stay for the JSON reader,
// which would fail on the raw character. A text without escapes comes back as it is,
// uncopied. Throws xhttp::EscapeError when the four characters are not hexadecimal.
QByteArray UnescapeUnicode(QByteArray text);

// One request: created by HttpPost, runs Work on its own thread with a 4 MiB stack,
// deletes itself when done.
class TSearchThread : public QThread
{
public:
    TSearchThread(const QString &url, const QStringList &headers, const QStringList &params);
    ~TSearchThread() override;

    HttpCallback OnDone;
    HttpCallback OnState;

protected:
    void run() override;

private:
    void Work();
    // The reply body; `status` gets its HTTP status (0 from a test's transport).
    QByteArray post(httpexchange::Client &client, int &status);
    QByteArray answerOfTransport();
    void DoDone(QByteArray text);
    void SyncDone();
    void DoState(const QString &text);
    void SyncState();
    void showMessage(const QString &text);
    bool replyWanted();
    template <class Function> void onMainThread(Function &&function);

    QString url;
    QStringList params;
    QStringList headers;
    QByteArray reply; // UTF-8
    QString state;
    // The pause runs from the request's making, so the thread's start is part of it.
    QDeadlineTimer m_postAt;
    xhttp::Transport m_transport;
};

namespace xhttp {

// "\u" followed by four characters that are not a hexadecimal number.
class EscapeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The order of the signed copy: whole lines ignoring case, punctuation (with "=") before
// digits before letters, other characters after them by code point. So a key that begins
// another key comes first: "p=" < "page=" < "perpage=".
bool lineLessThan(const QString &a, const QString &b);

// The sorted copy of `params` with "sign=" + MD5 of the concatenated values as last line.
QStringList signedCopy(const QStringList &params);

// MD5 of the UTF-8 bytes of the values of `sortedLines`, in order, as lower-case hex.
QString signature(const QStringList &sortedLines);

// Lower-case hexadecimal MD5 digest (RFC 1321) of `data`.
QString md5Hex(const QByteArray &data);

// Percent-encodes the UTF-8 bytes of `text`; only A-Z a-z 0-9 - . _ ~ stay as they are.
QByteArray formEncode(const QString &text);

// The application/x-www-form-urlencoded body of `lines`, in list order.
QByteArray formBody(const QStringList &lines);

// A reply begins with {"ret" (letters in any case) and ends with }, nothing trimmed.
bool passesReplyTest(const QByteArray &body);

// What the user is shown of a reply that fails the test: its beginning, at most a
// few KB and 30 lines, with "…" when there was more, so that the box fits the screen.
// A body with nothing to show (empty, or blanks only) is told by its HTTP `status`
// (0: not known) instead, so that the box never stands empty.
QString replyExcerpt(const QByteArray &body, int status = 0);

// The reply text handed to OnDone, in UTF-8: `body` unescaped (UnescapeUnicode) in its
// own buffer, which it takes over; `body` is left empty.
QByteArray replyText(QByteArray &&body);

// What the asking form receives, and what the user is shown, when the transport failed.
QString networkErrorReply(const QString &message);
QString networkErrorMessage(const QString &message);

// CA certificates (PEM) trusted besides the system's roots (the product setting `cafile`).
// Certificate and host-name checks always stay on. Only recorded here: the TLS library
// and the CA list are made ready by the first request, on its worker thread.
void setExtraCaCertificates(const QByteArray &pem);
// The same with certificates still to be read: `source` runs once, on first use.
void setExtraCaCertificates(std::function<QByteArray()> source);

// Makes TLS ready for the first request on a worker of its own, once the login dialog
// is up: the system's roots and the extra CA file take a few hundred milliseconds to
// read. Returns at once; a request made before it is done waits for it.
void prepareTls();

// The pause before every post, 100 ms unless changed; the request benchmark sets 0 to
// time the connection and the handshake, which the pause otherwise hides.
void setPauseBeforePost(int msecs);

// The connect time-out of every request, 23000 ms unless changed.
void setConnectTimeout(int msecs);
int connectTimeout();

// While set, each request made from then on hands its signed lines to `transport` on
// the main thread, in place of the post and its pause, and takes what it returns as
// the reply body. States, reply test and callbacks run as for a reply from the
// service. An empty transport goes back to the network. Main thread only.
void setTransportForTesting(Transport transport);

// Requests whose thread has not yet been deleted.
int runningRequests();

// At exit: cancels the running requests, drops their remaining callbacks and messages,
// and lets their threads end. Returns false when some are still running after `msecs`.
bool finishRunningRequests(int msecs);

} // namespace xhttp
