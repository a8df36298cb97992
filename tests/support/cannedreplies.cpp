/*
 * Replaces the client's transport for as long as the object lives. The constructor installs a hook
 * that hands each request's signed lines to reply(), and the destructor waits for running requests
 * before removing that hook. reply() splits the lines into fields and records the request. It then
 * answers from the table that answer() and fail() fill, keyed by the method "s", and throws
 * std::runtime_error for a failure or a method with no answer.
 */
#include "cannedreplies.h"

#include "xhttp.h"

#include <QTest>

#include <stdexcept>

CannedReplies::CannedReplies()
{
    xhttp::setTransportForTesting([this](const QStringList &lines) { return reply(lines); });
}

CannedReplies::~CannedReplies()
{
    // Requests still running call into this object: they end first.
    waitForRequests();
    // Cleared only after the wait returns, whether it finished or timed out.
    xhttp::setTransportForTesting({});
}

void CannedReplies::answer(const QString &method, const QByteArray &body)
{
    // A later call for the same method replaces the earlier answer or failure, since QHash::insert
    // overwrites.
    m_answers.insert(method, {body, QString()});
}

void CannedReplies::fail(const QString &method, const QString &message)
{
    m_answers.insert(method, {QByteArray(), message});
}

QByteArray CannedReplies::success(const QByteArray &members)
{
    // For example, success(R"("items":[])") gives
    // {"ret":200,"msg":"","data":{"code":200,"msg":"","items":[]}}.
    QByteArray data = R"("code":200,"msg":"")";
    if (!members.isEmpty())
        data += ',' + members;
    return R"({"ret":200,"msg":"","data":{)" + data + "}}";
}

void CannedReplies::addMalformedLists(const char *member)
{
    const QByteArray name = '"' + QByteArray(member) + "\":";
    QTest::addColumn<QByteArray>("members");
    QTest::newRow("not an array") << name + R"({"id":"9"})";
    QTest::newRow("a row not an object") << name + R"([{"id":"9"},7])";
    QTest::newRow("a number the reader refuses") << name + R"([{"id":"9","x":01}])";
    QTest::newRow("a broken literal") << name + R"([{"id":"9"},{"id":tru}])";
    // Far past the nesting any reply needs, in a row and beside the rows.
    const QByteArray deep = QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000);
    QTest::newRow("nested too deep in a row") << name + R"([{"id":"9","x":)" + deep + "}]";
    QTest::newRow("nested too deep beside the rows") << R"("x":)" + QByteArray("{\"a\":").repeated(100000) +
                                                            "0" + QByteArray("}").repeated(100000) + ',' +
                                                            name + R"([{"id":"9"}])";
}

QMap<QString, QString> CannedReplies::lastFields(const QString &method) const
{
    // Walks from the newest request, so the latest one for the method wins.
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (it->method == method)
            return it->fields;
    }
    return {};
}

bool CannedReplies::waitForRequests(int msecs)
{
    // qWaitFor keeps processing events while it polls, and returns false when msecs pass first.
    return QTest::qWaitFor([] { return xhttp::runningRequests() == 0; }, msecs);
}

QByteArray CannedReplies::reply(const QStringList &signedLines)
{
    Request request;
    for (const QString &line : signedLines) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        // A line without '=' gives at = -1, so left(-1) keeps the whole line as the name and the
        // value is empty; a repeated name keeps its last value.
        request.fields.insert(line.left(at), at < 0 ? QString() : line.mid(at + 1));
    }
    request.method = request.fields.value(QStringLiteral("s"));
    // Recorded before the lookup, so even an unanswered or failed request shows in requests().
    m_requests.append(request);
    const auto answer = m_answers.constFind(request.method);
    if (answer == m_answers.cend()) {
        m_unanswered.append(request.method);
        throw std::runtime_error("no canned reply for s=" + request.method.toStdString());
    }
    if (!answer->failure.isEmpty())
        throw std::runtime_error(answer->failure.toStdString());
    return answer->body;
}
