#include "xhttp.h"

#include "platform/core/json.h"
#include "platform/core/usermessage.h"
#include "platform/net/httpexchange.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

namespace {

const QString kNetworkMessage = QStringLiteral("网络可能开小差了，请检查一下网络1009");
const QString kAdminHint = QStringLiteral("【部分用户可以尝试 鼠标右键 以管理员权限运行软件】");

// The service reads these six lines as they are spelled here, blanks after the colon
// included or left out.
const char *const kRequestHeaders[] = {
    "content-type:application/x-www-form-urlencoded",
    "Connection: keep-alive",
    "User-Agent: winapi",
    "Accept: application/json,",
    "AcceptCharSet:UTF-8",
    "Accept-Language: zh-cn,zh;q=0.5",
};

constexpr int kStackSize = 4 * 1024 * 1024;
constexpr int kMaxRedirects = 10;

std::atomic<int> s_running{0};
std::atomic<bool> s_closing{false};
std::atomic<int> s_connectTimeout{23000};
std::atomic<int> s_pauseBeforePost{100};
// Main thread only: read when a request is made.
xhttp::Transport s_transport;

using CaSource = std::function<QByteArray()>;

struct TlsSettings
{
    QMutex mutex;
    CaSource extraCas;
    std::optional<QByteArray> extraCaPem;
};

TlsSettings &tlsSettings()
{
    static TlsSettings settings;
    return settings;
}

// The extra CA certificates of every request, read by the first one, on its worker:
// never at start-up.
QByteArray extraCaCertificates()
{
    TlsSettings &tls = tlsSettings();
    QMutexLocker lock(&tls.mutex);
    if (!tls.extraCaPem)
        tls.extraCaPem = tls.extraCas ? tls.extraCas() : QByteArray();
    return *tls.extraCaPem;
}

// The request leaves at `sendAt`, after the pause; the body, the TLS set-up, the
// connection and the handshake are made meanwhile, so they add nothing to the wait for
// the reply.
httpexchange::Options requestOptions(const QDeadlineTimer &sendAt)
{
    httpexchange::Options options;
    options.extraCaCertificates = extraCaCertificates();
    options.connectTimeout = s_connectTimeout;
    options.sendAt = sendAt;
    options.maxRedirects = kMaxRedirects;
    options.cancelled = [] { return s_closing.load(); };
    return options;
}

// Windows' locale comparison, as far as this protocol's lines need it: punctuation in
// this order, then digits, then letters without case, then everything else. "=" comes
// first, so that a key sorts before every longer key it begins ("u=" < "u_x=").
constexpr char kPunctuation[] = "= '-!\"#$%&()*,./:;?@[\\]^_`{|}~+<>";

uint sortWeight(char16_t unit)
{
    if (unit < 0x20)
        return unit;
    if (unit < 0x80) {
        const char c = char(unit);
        if (c >= '0' && c <= '9')
            return 0x200 + uint(c - '0');
        if (c >= 'a' && c <= 'z')
            return 0x300 + uint(c - 'a');
        if (c >= 'A' && c <= 'Z')
            return 0x300 + uint(c - 'A');
        const char *at = std::char_traits<char>::find(kPunctuation, sizeof kPunctuation - 1, c);
        return 0x100 + uint(at ? at - kPunctuation : sizeof kPunctuation);
    }
    // Code point order from UTF-16: surrogates stand for the planes above U+FFFF.
    const char16_t folded = QChar(unit).toCaseFolded().unicode();
    if (folded >= 0xD800 && folded < 0xE000)
        return 0x10000 + folded + 0x2000;
    if (folded >= 0xE000)
        return 0x10000 + folded - 0x800;
    return 0x10000 + folded;
}

QString valueOf(const QString &line)
{
    const qsizetype at = line.indexOf(QLatin1Char('='));
    return at < 0 ? QString() : line.mid(at + 1);
}

bool isUnreserved(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four characters at `from` as one UTF-16 unit; none when they are not hexadecimal.
std::optional<char16_t> hexUnit(QByteArrayView text, qsizetype from)
{
    if (text.size() - from < 4)
        return std::nullopt;
    int unit = 0;
    for (qsizetype i = from; i < from + 4; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + digit;
    }
    return char16_t(unit);
}

// The four characters after "\u" as one UTF-16 unit.
char16_t escapedUnit(QByteArrayView text, qsizetype from)
{
    if (const std::optional<char16_t> unit = hexUnit(text, from))
        return *unit;
    // The message names the four characters, not their bytes.
    const QString digits =
        QString::fromUtf8(text.sliced(from, std::min<qsizetype>(16, text.size() - from))).left(4);
    throw xhttp::EscapeError(("\"\\u" + digits + "\" is not a valid escape").toStdString());
}

// A character that may not stand raw inside a JSON string.
bool mustStayEscaped(char16_t unit)
{
    return unit < 0x20 || unit == u'"' || unit == u'\\';
}

// Where the next "\u" escape begins at or after `from`, an escaped backslash and the
// "u" after it being no escape; -1 when there is none.
qsizetype nextUnicodeEscape(QByteArrayView text, qsizetype from)
{
    while (from < text.size()) {
        const qsizetype slash = text.indexOf('\\', from);
        if (slash < 0 || slash + 1 >= text.size())
            return -1;
        if (text[slash + 1] == 'u')
            return slash;
        from = slash + 2;
    }
    return -1;
}

// Writes the character of the escape whose digits begin at `in` to `out` and returns
// the end of what was written; `in` goes past the escape, or past both escapes of a
// surrogate pair.
char *putEscaped(QByteArrayView text, qsizetype &in, char *out)
{
    const char16_t unit = escapedUnit(text, in);
    in += 4;
    if (mustStayEscaped(unit)) {
        std::memmove(out, text.data() + in - 6, 6);
        return out + 6;
    }
    char32_t c = unit;
    if (QChar::isHighSurrogate(unit)) {
        const std::optional<char16_t> low = in + 6 <= text.size() && text[in] == '\\' && text[in + 1] == 'u'
                                                ? hexUnit(text, in + 2)
                                                : std::nullopt;
        if (!low || !QChar::isLowSurrogate(*low)) {
            *out = '?';
            return out + 1;
        }
        c = QChar::surrogateToUcs4(unit, *low);
        in += 6;
    } else if (QChar::isLowSurrogate(unit)) {
        *out = '?';
        return out + 1;
    }
    return json::putUtf8(out, c);
}

} // namespace

// ---------------------------------------------------------------- signing and body

namespace xhttp {

bool lineLessThan(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint wa = sortWeight(a.at(i).unicode());
        const uint wb = sortWeight(b.at(i).unicode());
        if (wa != wb)
            return wa < wb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Lines equal but for case: any fixed order keeps the body independent of the caller's.
    return a < b;
}

QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString signature(const QStringList &sortedLines)
{
    QString values;
    for (const QString &line : sortedLines)
        values += valueOf(line);
    return md5Hex(values.toUtf8());
}

QStringList signedCopy(const QStringList &params)
{
    QStringList copy = params;
    std::stable_sort(copy.begin(), copy.end(), lineLessThan);
    copy.append(QStringLiteral("sign=") + signature(copy));
    return copy;
}

QByteArray formEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char byte : utf8) {
        const uchar c = uchar(byte);
        if (isUnreserved(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

QByteArray formBody(const QStringList &lines)
{
    QByteArray body;
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (!body.isEmpty())
            body += '&';
        body += formEncode(at < 0 ? line : line.left(at));
        body += '=';
        body += formEncode(valueOf(line));
    }
    return body;
}

bool passesReplyTest(const QByteArray &body)
{
    return body.size() >= 6 && body.left(6).compare("{\"ret\"", Qt::CaseInsensitive) == 0 &&
           body.endsWith('}');
}

QString replyExcerpt(const QByteArray &body, int status)
{
    if (body.trimmed().isEmpty()) {
        const QString text = status == 413 ? QStringLiteral("提交的数据太多，服务器没有接收，请分批提交")
                                           : QStringLiteral("服务器没有返回内容，请稍后再试");
        return status > 0 ? text + QStringLiteral("（HTTP %1）").arg(status) : text;
    }
    constexpr qsizetype kMaxBytes = 3 * 1024;
    constexpr qsizetype kMaxLines = 30;
    qsizetype end = std::min(body.size(), kMaxBytes);
    // Never in the middle of a character.
    while (end < body.size() && end > 0 && (uchar(body.at(end)) & 0xC0) == 0x80)
        --end;
    qsizetype lineEnd = -1;
    for (qsizetype line = 0; line < kMaxLines && lineEnd < end; ++line) {
        lineEnd = body.indexOf('\n', lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    if (lineEnd >= 0 && lineEnd < end && lineEnd + 1 < body.size())
        end = lineEnd;
    const QString text = QString::fromUtf8(body.constData(), end);
    return end < body.size() ? text + QStringLiteral("…") : text;
}

QByteArray replyText(QByteArray &&body)
{
    // A large reply is held once, not as bytes, text and unescaped text at once.
    return UnescapeUnicode(std::exchange(body, QByteArray()));
}

QString networkErrorReply(const QString &message)
{
    Json reply = Json::object();
    reply["ret"] = 404;
    reply["data"] = Json::object();
    reply["msg"] = json::toStd(kNetworkMessage + message);
    return json::dump(reply);
}

QString networkErrorMessage(const QString &message)
{
    return kNetworkMessage + QLatin1Char('\r') + message + QLatin1Char('\r') + kAdminHint;
}

void setExtraCaCertificates(const QByteArray &pem)
{
    setExtraCaCertificates([pem] { return pem; });
}

void setExtraCaCertificates(std::function<QByteArray()> source)
{
    TlsSettings &tls = tlsSettings();
    QMutexLocker lock(&tls.mutex);
    tls.extraCas = std::move(source);
    tls.extraCaPem.reset();
}

void prepareTls()
{
    QThreadPool::globalInstance()->start([] { httpexchange::prepareTls(extraCaCertificates()); });
}

void setPauseBeforePost(int msecs)
{
    s_pauseBeforePost = msecs;
}

void setConnectTimeout(int msecs)
{
    s_connectTimeout = msecs;
}
int connectTimeout()
{
    return s_connectTimeout;
}

void setTransportForTesting(Transport transport)
{
    s_transport = std::move(transport);
}

int runningRequests()
{
    return s_running;
}

bool finishRunningRequests(int msecs)
{
    // Each request looks at the flag between short waits and ends.
    s_closing = true;
    const QDeadlineTimer deadline(msecs);
    while (s_running > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (s_running > 0)
            QThread::msleep(2);
    }
    const bool finished = s_running == 0;
    if (finished)
        s_closing = false;
    return finished;
}

} // namespace xhttp

// ---------------------------------------------------------------- HttpPost

QByteArray UnescapeUnicode(QByteArray text)
{
    qsizetype escape = nextUnicodeEscape(text, 0);
    // Most replies hold no escape: they go on as they are, without a copy.
    if (escape < 0)
        return text;
    // An escape is never shorter than what it stands for, so the text shrinks in place.
    char *data = text.data();
    qsizetype in = 0;
    char *out = data;
    while (escape >= 0) {
        std::memmove(out, data + in, size_t(escape - in));
        out += escape - in;
        in = escape + 2;
        out = putEscaped(text, in, out);
        escape = nextUnicodeEscape(text, in);
    }
    std::memmove(out, data + in, size_t(text.size() - in));
    text.truncate(out - data + (text.size() - in));
    return text;
}

void HttpPost(const QString &url, const QStringList &headers, const QStringList &params, HttpCallback OnDone,
              HttpCallback OnState)
{
    auto *thread = new TSearchThread(url, headers, xhttp::signedCopy(params));
    thread->OnDone = std::move(OnDone);
    thread->OnState = std::move(OnState);
    thread->start();
}

// ---------------------------------------------------------------- TSearchThread

TSearchThread::TSearchThread(const QString &url, const QStringList &headers, const QStringList &params)
    : m_postAt(s_pauseBeforePost, Qt::PreciseTimer)
{
    this->url = url;
    this->headers = headers;
    this->params = params;
    m_transport = s_transport;
    ++s_running;
    // Callbacks are queued to this object, so it must belong to the main thread.
    moveToThread(QCoreApplication::instance()->thread());
    setStackSize(kStackSize);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TSearchThread::~TSearchThread()
{
    --s_running;
}

void TSearchThread::run()
{
    Work();
}

void TSearchThread::Work()
{
    DoState(QStringLiteral("star"));
    try {
        // Lives until the reply has been handed on: the connection's teardown waits for it.
        std::optional<httpexchange::Client> client;
        QByteArray body;
        int status = 0;
        if (m_transport) {
            body = answerOfTransport();
        } else {
            client.emplace(requestOptions(m_postAt));
            body = post(*client, status);
        }
        if (xhttp::passesReplyTest(body)) {
            DoDone(xhttp::replyText(std::move(body)));
        } else {
            showMessage(xhttp::replyExcerpt(body, status));
        }
        DoState(QStringLiteral("end"));
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        const bool wanted = replyWanted();
        // "end" comes first so that the busy window is gone before the message box.
        DoState(QStringLiteral("end"));
        if (wanted) {
            DoDone(xhttp::networkErrorReply(message).toUtf8());
            showMessage(xhttp::networkErrorMessage(message));
        }
    }
    params.clear();
}

QByteArray TSearchThread::post(httpexchange::Client &client, int &status)
{
    httpexchange::Request request{QUrl(url), {}, xhttp::formBody(params)};
    for (const char *line : kRequestHeaders) {
        const QByteArray header(line);
        const qsizetype colon = header.indexOf(':');
        request.headers.append(qMakePair(header.left(colon), header.mid(colon + 1)));
    }
    for (const QString &line : std::as_const(headers)) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        request.headers.append(qMakePair((at < 0 ? line : line.left(at)).toUtf8(), valueOf(line).toUtf8()));
    }
    headers.clear();
    try {
        // The HTTP status is not examined: any body the server sent is the reply.
        httpexchange::Response response = client.post(request);
        status = response.status;
        return std::move(response.body);
    } catch (const httpexchange::TransportError &) {
        // A failure is reported after the pause, as if the post itself had failed.
        while (!m_postAt.hasExpired() && !s_closing)
            QThread::usleep(ulong(std::min<qint64>(10000, m_postAt.remainingTimeNSecs() / 1000)));
        throw;
    }
}

QByteArray TSearchThread::answerOfTransport()
{
    QByteArray body;
    std::exception_ptr failure;
    if (!s_closing)
        QMetaObject::invokeMethod(
            this,
            [&] {
                try {
                    body = m_transport(params);
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return body;
}

template <class Function> void TSearchThread::onMainThread(Function &&function)
{
    if (s_closing)
        return;
    QMetaObject::invokeMethod(
        this,
        [&function] {
            if (s_closing)
                return;
            // Nothing a callback throws may cross the event loop; it is dropped, with a trace.
            try {
                function();
            } catch (const std::exception &e) {
                qWarning("xhttp: a request callback threw: %s", e.what());
            } catch (...) {
                qWarning("xhttp: a request callback threw an exception of unknown type");
            }
        },
        Qt::BlockingQueuedConnection);
}

bool TSearchThread::replyWanted()
{
    bool wanted = false;
    onMainThread([&] { wanted = OnDone.isBound(); });
    return wanted;
}

void TSearchThread::DoDone(QByteArray text)
{
    reply = std::move(text);
    onMainThread([this] { SyncDone(); });
    // The handler has read it: a large reply goes now, not with the thread.
    reply = QByteArray();
}

void TSearchThread::SyncDone()
{
    OnDone.callWithUtf8(reply);
}

void TSearchThread::DoState(const QString &text)
{
    state = text;
    onMainThread([this] { SyncState(); });
}

void TSearchThread::SyncState()
{
    OnState(state);
}

void TSearchThread::showMessage(const QString &text)
{
    onMainThread([&text] { usermessage::show(text); });
}
