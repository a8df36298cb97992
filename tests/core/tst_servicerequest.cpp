// The request layer: what it adds to the fields, the reply rule it applies, the
// readers of the checked reply, and what never reaches a form. The replies come from
// canned replies through the real request client.

#include "cannedreplies.h"
#include "platform/core/checkedreply.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/core/usermessage.h"
#include "servicerequest.h"
#include "u_data.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

// Keeps the per-test rule selection usable: ReplyRule must be a declared metatype for
// replyRule_data to add it as a QTest column and for QFETCH to read it back.
Q_DECLARE_METATYPE(ReplyRule)

namespace {

// The start of both messages a failed transport produces; stepsBeforeTheHandler expects it
// followed directly by the failure reason, once on its own and once inside a longer text.
const QString NetworkText = QStringLiteral("网络可能开小差了，请检查一下网络1009");

// Splices its arguments raw into the envelope, so the caller picks each JSON type: ret "200"
// becomes a number and "\"200\"" a text, and msg must arrive already quoted. For example,
// reply("500", "{}", "\"x\"") gives {"ret":500,"msg":"x","data":{}}.
QByteArray reply(const QByteArray &ret, const QByteArray &data, const QByteArray &msg = "\"\"")
{
    return "{\"ret\":" + ret + ",\"msg\":" + msg + ",\"data\":" + data + "}";
}

// Arrays nested `levels` deep, or objects whose one member "a" holds the next.
QByteArray nested(int levels, bool objects = false)
{
    // The object form wraps levels - 1 times around an innermost {}, so both forms reach exactly
    // `levels` levels: nested(2) is [[]] and nested(2, true) is {"a":{}}.
    return objects ? QByteArray("{\"a\":").repeated(levels - 1) + "{}" + QByteArray("}").repeated(levels - 1)
                   : QByteArray("[").repeated(levels) + QByteArray("]").repeated(levels);
}

} // namespace

// Every slot shares one ordered event log. The state callback, the message sink and each handler
// append to m_events, so a test checks both what happened and its order with a single list
// comparison.
class TestServiceRequest : public QObject
{
    Q_OBJECT

private slots:
    // Sets the token to "tk-42", which tokenAndTimeAreAdded expects, and fixes the clock so "t"
    // can be predicted. It also routes messages and request states into m_events. The state
    // callback is bound to m_form, so states are still recorded when a test sends for another
    // form.
    void init();
    // Waits for outstanding requests before it destroys the canned replies. A late answer
    // therefore still finds its canned reply and its callbacks. Only after that are the callbacks
    // that capture `this` and the clock source unhooked.
    void cleanup();

    void tokenAndTimeAreAdded_data();
    void tokenAndTimeAreAdded();
    void replyRule_data();
    void replyRule();
    void stepsBeforeTheHandler_data();
    void stepsBeforeTheHandler();
    void missingMemberEndsQuietly();
    void handlerExceptionIsLoggedAndDropped();
    void replyAfterTheFormIsGoneIsDropped_data();
    void replyAfterTheFormIsGoneIsDropped();
    void readers_data();
    void readers();
    void rowsLoadIntoADataset();
    void hostileReplies_data();
    void hostileReplies();

private:
    // Sends one request for "X.test" answered with `body` and waits for its end.
    void sendAndWait(const QByteArray &body, ReplyHandler handler, RequestOptions options = {});

    // Made fresh in init for each test, so no answer, failure or unanswered request carries over
    // to the next test.
    std::unique_ptr<CannedReplies> m_canned;
    // Stands in as the form for most requests and is the context object of the state callback.
    QObject m_form;
    QStringList m_events; // states, messages and handler calls, in order
};

void TestServiceRequest::init()
{
    m_events.clear();
    m_canned = std::make_unique<CannedReplies>();
    sysmain.token = QStringLiteral("tk-42");
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    usermessage::setSink([this](const QString &text) { m_events << QStringLiteral("message ") + text; });
    setRequestStateCallback(HttpCallback(
        &m_form, [this](const QString &state) { m_events << QStringLiteral("state ") + state; }));
}

void TestServiceRequest::cleanup()
{
    QVERIFY(CannedReplies::waitForRequests());
    m_canned.reset();
    setRequestStateCallback({});
    usermessage::setSink({});
    Clock::setSource({});
}

// The "s=X.test" field selects the canned answer set just before the send. A failed QVERIFY here
// leaves only this helper, so the caller's comparison still runs and reports what was recorded.
void TestServiceRequest::sendAndWait(const QByteArray &body, ReplyHandler handler, RequestOptions options)
{
    m_canned->answer(QStringLiteral("X.test"), body);
    sendRequest(&m_form, {QStringLiteral("s=X.test")}, std::move(handler), std::move(options));
    QVERIFY(CannedReplies::waitForRequests());
}

void TestServiceRequest::tokenAndTimeAreAdded_data()
{
    QTest::addColumn<bool>("withoutToken");
    QTest::newRow("every request") << false;
    QTest::newRow("the login") << true;
}

// The field "fname=a=b" checks that a field splits at its first '=' only.
void TestServiceRequest::tokenAndTimeAreAdded()
{
    QFETCH(bool, withoutToken);
    m_canned->answer(QStringLiteral("X.test"), CannedReplies::success());
    RequestOptions options;
    if (withoutToken)
        options.withoutToken();
    sendRequest(
        &m_form, {QStringLiteral("s=X.test"), QStringLiteral("fname=a=b")}, [](const CheckedReply &) {},
        options);
    QVERIFY(CannedReplies::waitForRequests());
    const QMap<QString, QString> sent = m_canned->lastFields(QStringLiteral("X.test"));
    // The value keeps its second '='.
    QCOMPARE(sent.value("fname"), QString("a=b"));
    // Compared with UnixTimeStr() under the clock fixed in init.
    QCOMPARE(sent.value("t"), UnixTimeStr());
    // The token is sent unless withoutToken() was set on the options, and then it is the one from
    // init.
    QCOMPARE(sent.contains("token"), !withoutToken);
    if (!withoutToken)
        QCOMPARE(sent.value("token"), QString("tk-42"));
    // Only the length of the signature is fixed here, at 32 characters.
    QCOMPARE(sent.value("sign").size(), 32);
}

void TestServiceRequest::replyRule_data()
{
    QTest::addColumn<ReplyRule>("rule");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");
    // A handled reply puts "handler" between the two states. A refused one puts the shown message
    // there and never calls the handler.
    const QStringList handled{"state star", "handler", "state end"};
    const auto shown = [](const QString &text) {
        return QStringList{"state star", "message " + text, "state end"};
    };
    // Three data members: a code as a number, a code as a text, and a code of 500 whose own msg is
    // the one shown.
    const QByteArray ok = R"({"code":200,"msg":""})";
    const QByteArray okText = R"({"code":"200","msg":""})";
    const QByteArray refused = R"({"code":500,"msg":"名称重复"})";

    // Text accepts "ret" and "code" either as numbers or as texts.
    QTest::newRow("text: numbers") << ReplyRule::Text << reply("200", ok) << handled;
    QTest::newRow("text: texts") << ReplyRule::Text << reply("\"200\"", okText) << handled;
    // A refused "ret" shows the top-level msg. The code inside data is never reached.
    QTest::newRow("text: ret refused")
        << ReplyRule::Text << reply("500", ok, "\"请重新登录\"") << shown("请重新登录");
    // "ret" passes, yet the code inside data still refuses, and the data's own msg is the message
    // shown.
    QTest::newRow("text: code refused") << ReplyRule::Text << reply("200", refused) << shown("名称重复");
    // NumericCode lets "ret" be a text, but "code" must be a number.
    QTest::newRow("numeric code: numbers") << ReplyRule::NumericCode << reply("\"200\"", ok) << handled;
    QTest::newRow("numeric code: code as text")
        << ReplyRule::NumericCode << reply("200", R"({"code":"200","msg":"不是数"})") << shown("不是数");
    // With no "code" at all the refusal still shows a message, but an empty one.
    QTest::newRow("numeric code: code missing") << ReplyRule::NumericCode << reply("200", "{}") << shown("");
    QTest::newRow("numeric: numbers") << ReplyRule::Numeric << reply("200", ok) << handled;
    // Numeric wants "ret" as a number. A text "200" is refused and its msg shown.
    QTest::newRow("numeric: ret as text")
        << ReplyRule::Numeric << reply("\"200\"", ok, "\"文本\"") << shown("文本");
    QTest::newRow("numeric: code refused")
        << ReplyRule::Numeric << reply("200", refused) << shown("名称重复");
    // Not JSON after all, or no "data": the handler never runs, and nothing is shown.
    QTest::newRow("malformed") << ReplyRule::Text << QByteArray(R"({"ret":200,})")
                               << QStringList{"state star", "state end"};
    QTest::newRow("data missing") << ReplyRule::Text << QByteArray(R"({"ret":200,"msg":""})")
                                  << QStringList{"state star", "state end"};
}

// The handler only records that it ran, so each row's expected list alone decides whether the rule
// accepted, refused or dropped the reply.
void TestServiceRequest::replyRule()
{
    QFETCH(ReplyRule, rule);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    sendAndWait(
        body, [this](const CheckedReply &) { m_events << "handler"; }, RequestOptions().rule(rule));
    QCOMPARE(m_events, events);
}

void TestServiceRequest::stepsBeforeTheHandler_data()
{
    QTest::addColumn<QString>("answer"); // "fail" for a transport failure, "none" for no reply set
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");
    // "accepted" whenever "ret" is 200, the method's refusal too.
    QTest::newRow("accepted") << "" << CannedReplies::success()
                              << QStringList{"state star", "before", "accepted", "handler", "state end"};
    // "accepted" follows "ret" alone: here it is logged even though the code inside data then
    // refuses.
    QTest::newRow("refused") << "" << reply("200", R"({"code":500,"msg":"不行"})")
                             << QStringList{"state star", "before", "accepted", "message 不行", "state end"};
    // A refused "ret" still runs the beforeRule step, but not whenAccepted or the handler.
    QTest::newRow("refused by the service") << "" << QByteArray(R"({"ret":500,"msg":"忙"})")
                                            << QStringList{"state star", "before", "message 忙", "state end"};
    QTest::newRow("malformed") << "" << QByteArray(R"({"ret":200,"data":})")
                               << QStringList{"state star", "before", "state end"};
    // Shown as it came, never reaching the form: the step still runs, at the end.
    QTest::newRow("not a reply") << "" << QByteArray("<html>忙</html>")
                                 << QStringList{"state star", "message <html>忙</html>", "state end",
                                                "before"};
    // An empty body gets a fixed message, with "before" after "state end" as for a non-reply.
    QTest::newRow("empty body") << "" << QByteArray()
                                << QStringList{"state star", "message 服务器没有返回内容，请稍后再试",
                                               "state end", "before"};
    // The network-error reply: "end" first, then the form, then the network message.
    const auto failed = [](const QString &why) {
        // Each failure yields two messages: the prefix joined to the reason, then the prefix,
        // reason and an extra line separated by "\r".
        return QStringList{"state star", "state end", "before", "message " + NetworkText + why,
                           "message " + NetworkText + "\r" + why +
                               "\r【部分用户可以尝试 鼠标右键 以管理员权限运行软件】"};
    };
    QTest::newRow("transport failure") << "fail" << QByteArray() << failed("断开");
    // With no answer set, the reason is the canned replies' own text naming the unanswered fields.
    QTest::newRow("no canned reply") << "none" << QByteArray() << failed("no canned reply for s=X.test");
}

void TestServiceRequest::stepsBeforeTheHandler()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    // "fail" makes the transport fail with the given reason, an empty answer sets the body, and
    // "none" sets nothing.
    if (answer == "fail")
        m_canned->fail(QStringLiteral("X.test"), QStringLiteral("断开"));
    else if (answer.isEmpty())
        m_canned->answer(QStringLiteral("X.test"), body);
    sendRequest(
        &m_form, {QStringLiteral("s=X.test")}, [this](const CheckedReply &) { m_events << "handler"; },
        RequestOptions().beforeRule([this] { m_events << "before"; }).whenAccepted([this] {
            m_events << "accepted";
        }));
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_events, events);
    // Only the "none" row may leave X.test unanswered.
    QCOMPARE(m_canned->unanswered(), answer == "none" ? QStringList{"X.test"} : QStringList());
}

void TestServiceRequest::missingMemberEndsQuietly()
{
    // Any warning at all fails this test, so the ReplyError thrown by array() on a text must end
    // the handler silently. A std::runtime_error, by contrast, is logged, as in the next test.
    QTest::failOnWarning(QRegularExpression(".*"));
    sendAndWait(CannedReplies::success(R"("id":"7","fenlei":"不是数组")"), [this](const CheckedReply &reply) {
        m_events << "id " + reply.text("id");
        reply.array("fenlei");
        // Must never appear: the read on the line above ends the handler.
        m_events << "not reached";
    });
    QCOMPARE(m_events, (QStringList{"state star", "id 7", "state end"}));
}

void TestServiceRequest::handlerExceptionIsLoggedAndDropped()
{
    // The warning is required as well as allowed. ignoreMessage fails the test if no matching
    // warning appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("threw: the form broke"));
    sendAndWait(CannedReplies::success(),
                [](const CheckedReply &) { throw std::runtime_error("the form broke"); });
    QCOMPARE(m_events, (QStringList{"state star", "state end"}));
    // The client goes on as before.
    m_events.clear();
    // A second send, after the exception, must run its handler normally.
    sendAndWait(CannedReplies::success(), [this](const CheckedReply &) { m_events << "handler"; });
    QCOMPARE(m_events, (QStringList{"state star", "handler", "state end"}));
}

void TestServiceRequest::replyAfterTheFormIsGoneIsDropped_data()
{
    QTest::addColumn<bool>("deleted"); // else closed, told by dropWhen
    QTest::newRow("form deleted") << true;
    QTest::newRow("dialog closed") << false;
}

void TestServiceRequest::replyAfterTheFormIsGoneIsDropped()
{
    QFETCH(bool, deleted);
    // A refusal, which the rule would show.
    m_canned->answer(QStringLiteral("X.test"), reply("500", "{}", "\"拒绝\""));
    auto form = std::make_unique<QObject>();
    bool closed = false;
    // dropWhen captures `closed` by reference. That is valid because this function waits for the
    // request before returning.
    sendRequest(
        form.get(), {QStringLiteral("s=X.test")}, [this](const CheckedReply &) { m_events << "handler"; },
        RequestOptions().beforeRule([this] { m_events << "before"; }).dropWhen([&closed] { return closed; }));
    // The form goes away right after the send, before the answer arrives. The expected list then
    // holds neither "before" nor the refusal's message, only the states recorded through m_form.
    if (deleted)
        form.reset();
    else
        closed = true;
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_events, (QStringList{"state star", "state end"}));
}

void TestServiceRequest::readers_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("expected"); // "ReplyError" when the reader throws it

    QTest::newRow("text of a text") << QByteArray(R"("fname":"饮料")") << "text fname"
                                    << "饮料";
    // A number read as text gives its JSON text: 12.5 becomes "12.5".
    QTest::newRow("text of a number") << QByteArray(R"("id":12.5)") << "text id"
                                      << "12.5";
    // null counts as missing, not as an empty text.
    QTest::newRow("text of null") << QByteArray(R"("id":null)") << "text id"
                                  << "ReplyError";
    QTest::newRow("text missing") << QByteArray() << "text id"
                                  << "ReplyError";
    QTest::newRow("number") << QByteArray(R"("n":2.5)") << "number n"
                            << "2.5";
    // number() refuses a text, even one that holds a number.
    QTest::newRow("number of a text") << QByteArray(R"("n":"2.5")") << "number n"
                                      << "ReplyError";
    QTest::newRow("integer") << QByteArray(R"("n":7)") << "integer n"
                             << "7";
    // integer() refuses a number with a fraction rather than truncating it.
    QTest::newRow("integer of a fraction") << QByteArray(R"("n":7.5)") << "integer n"
                                           << "ReplyError";
    // 18446744073709551615 is 2^64 - 1, above the signed 64-bit range, and is refused rather than
    // wrapped.
    QTest::newRow("integer past 64 bits") << QByteArray(R"("n":18446744073709551615)") << "integer n"
                                          << "ReplyError";
    QTest::newRow("object of an array") << QByteArray(R"("fitems":[])") << "object fitems"
                                        << "ReplyError";
    QTest::newRow("array of an object") << QByteArray(R"("slist":{})") << "array slist"
                                        << "ReplyError";
    // page() and total() both return text. They accept a number ("page":1) as well as a text
    // ("total":"3").
    QTest::newRow("page") << QByteArray(R"("page":1,"total":"3")") << "page"
                          << "1";
    QTest::newRow("total as text") << QByteArray(R"("page":1,"total":"3")") << "total"
                                   << "3";
    QTest::newRow("sum") << QByteArray(R"("xsum":1234.5)") << "sum xsum"
                         << "1234.5";
    QTest::newRow("sum as text") << QByteArray(R"("qkmoney":"88.00")") << "sum qkmoney"
                                 << "88.00";
    // Unlike text(), sum() gives an empty text for null or a missing member instead of throwing.
    QTest::newRow("sum null") << QByteArray(R"("xsum":null)") << "sum xsum"
                              << "";
    QTest::newRow("sum missing") << QByteArray() << "sum xsum"
                                 << "";
    // rows() throws when "items" is absent.
    QTest::newRow("rows missing") << QByteArray() << "rows"
                                  << "ReplyError";
}

void TestServiceRequest::readers()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, reader);
    QFETCH(QString, expected);
    // Builds the checked reply straight from a parsed success body, with no request involved.
    const CheckedReply checked(json::parseReply(CannedReplies::success(members), {"data", "items"}));
    // Each reader string is a reader word optionally followed by a member name. For "page",
    // "total" and "rows", words.value(1) is empty.
    const QStringList words = reader.split(' ');
    const QByteArray member = words.value(1).toLatin1();
    // `name` points into `member`, which lives until the end of the function, so the lambdas below
    // can use it.
    const char *name = member.constData();
    // Each reader turns its result into a QString, so one "expected" column covers every type.
    const std::map<QString, std::function<QString()>> readers{
        {"text", [&] { return checked.text(name); }},
        {"number", [&] { return QString::number(checked.number(name)); }},
        {"integer", [&] { return QString::number(checked.integer(name)); }},
        {"object", [&] { return json::dump(checked.object(name)); }},
        {"array", [&] { return json::dump(checked.array(name)); }},
        {"page", [&] { return checked.page(); }},
        {"total", [&] { return checked.total(); }},
        {"sum", [&] { return checked.sum(name); }},
        {"rows", [&] { return QString::fromUtf8(checked.rows().text()); }},
    };
    QString read;
    try {
        // Only ReplyError becomes the marker text. Any other exception, including out_of_range
        // from at() on an unknown word, escapes and fails the test.
        read = readers.at(words.first())();
    } catch (const ReplyError &) {
        read = QStringLiteral("ReplyError");
    }
    QCOMPARE(read, expected);
}

void TestServiceRequest::rowsLoadIntoADataset()
{
    // Two text fields, id and fname, in the order the rows' members fill them.
    Dataset rows;
    rows.addTextField(QStringLiteral("id"), 10);
    rows.addTextField(QStringLiteral("fname"), 20);
    sendAndWait(CannedReplies::success(R"("items":[{"id":1,"fname":"饮料"},{"id":2,"fname":"零食"}])"),
                [&rows](const CheckedReply &reply) { JsonToDataset(&rows, reply.rows()); });
    QCOMPARE(rows.recordCount(), 2);
    // Indexes count from zero: record 1, field 1 is the second row's fname.
    QCOMPARE(rows.text(1, 1), QString("零食"));
}

// Whatever a reply holds, it reaches the form as a checked tree or not at all: nesting
// past any reply's depth is malformed, wherever it stands, and a member of another
// type ends the handler at its read.
void TestServiceRequest::hostileReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("events");
    // The handler never runs, and the rule shows no message.
    const QStringList quiet{"state star", "state end"};
    // The handler ran, and `reads` lists what it recorded before it stopped or finished.
    const auto handled = [](const QStringList &reads) {
        return QStringList{"state star", "handler"} + reads + QStringList{"state end"};
    };
    const auto data = [](const QByteArray &members) { return CannedReplies::success(members); };
    const QByteArray row = R"({"id":1,"fname":"饮料"})";
    // The root is level 1, "data" 2, "items" 3 and a row 4.
    const int besideRows = json::MaxDepth - 2;
    // A row is level 4, so an "x" inside it starts at level 5, and nested(MaxDepth - 4) reaches
    // MaxDepth.
    const int inRow = json::MaxDepth - 4;

    // 100000 levels, far past any limit. The whole reply is dropped, not just the member "x".
    QTest::newRow("deep arrays beside the rows")
        << data("\"x\":" + nested(100000) + R"(,"page":1,"items":[)" + row + "]") << quiet;
    QTest::newRow("deep objects beside the rows")
        << data("\"x\":" + nested(100000, true) + R"(,"page":1,"items":[)" + row + "]") << quiet;
    QTest::newRow("deep in a row") << data(R"("page":1,"items":[{"id":1,"x":)" + nested(100000) + "}]")
                                   << quiet;
    // Depth outside "data" also rejects the whole reply.
    QTest::newRow("deep outside data")
        << QByteArray(R"({"ret":200,"msg":"","x":)" + nested(100000) + R"(,"data":{"code":200}})") << quiet;
    QTest::newRow("deep rows") << QByteArray(R"({"ret":200,"msg":"","data":{"code":200,"items":)" +
                                             nested(100000) + "}}")
                               << quiet;
    QTest::newRow("as deep as allowed beside the rows")
        << data("\"x\":" + nested(besideRows) + R"(,"page":1,"items":[)" + row + "]")
        << handled({"rows 1", "page 1"});
    // One level past the limit, built from objects this time, and the reply is again dropped.
    QTest::newRow("a level deeper beside the rows")
        << data("\"x\":" + nested(besideRows + 1, true) + R"(,"page":1,"items":[)" + row + "]") << quiet;
    QTest::newRow("as deep as allowed in a row")
        << data(R"("page":1,"items":[{"id":1,"x":)" + nested(inRow) + "}]") << handled({"rows 1", "page 1"});
    QTest::newRow("a level deeper in a row")
        << data(R"("page":1,"items":[{"id":1,"x":)" + nested(inRow + 1) + "}]") << quiet;

    // The handler starts, but rows() throws on an object, so nothing after "handler" is recorded.
    QTest::newRow("rows an object") << data(R"("page":1,"items":{"id":1})") << handled({});
    // rows() succeeds and page() throws on an array, so only "rows 1" is recorded.
    QTest::newRow("page an array") << data(R"("page":[1],"items":[)" + row + "]") << handled({"rows 1"});
    // A "data" that is not an object, or a "ret" that is not a number or text, never reaches the
    // handler.
    QTest::newRow("data an array") << QByteArray(R"({"ret":200,"msg":"","data":[{"code":200}]})") << quiet;
    QTest::newRow("ret an object") << QByteArray(R"({"ret":{"code":200},"msg":"","data":{"code":200}})")
                                   << quiet;

    // 16 << 20 is 16777216 characters. The page text must come back at exactly that length.
    const QByteArray huge(16 << 20, 'x');
    QTest::newRow("a huge text is read whole")
        << data(R"("page":")" + huge + R"(","items":[)" + row + "]")
        << handled({"rows 1", "page of " + QString::number(huge.size()) + " characters"});
    // 1e999 is beyond the double range, so the whole reply is refused before the handler.
    QTest::newRow("a number past any double") << data(R"("page":1e999,"items":[)" + row + "]") << quiet;
}

// Every row uses the same handler: load the rows into a two-field dataset, then read the page. A
// ReplyError at either step ends the handler there, which is why rows can stop part-way.
void TestServiceRequest::hostileReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, events);
    sendAndWait(body, [this](const CheckedReply &reply) {
        m_events << "handler";
        Dataset rows;
        rows.addTextField(QStringLiteral("id"), 10);
        rows.addTextField(QStringLiteral("fname"), 20);
        JsonToDataset(&rows, reply.rows());
        m_events << "rows " + QString::number(rows.recordCount());
        const QString page = reply.page();
        // Pages longer than 20 characters are logged by length, so the huge-text row compares a
        // short line.
        m_events << (page.size() > 20 ? "page of " + QString::number(page.size()) + " characters"
                                      : "page " + page);
    });
    QCOMPARE(m_events, events);
}

QTEST_MAIN(TestServiceRequest)
#include "tst_servicerequest.moc"
