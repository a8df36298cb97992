#pragma once

// Replies written in a test, in place of the stand-in service, for a form test that
// needs only the form's handling of replies. While a CannedReplies exists, every
// request still goes through the client (fields, signing, worker, busy window,
// reply test, callbacks on the main thread), but its body comes from here:
//
//   CannedReplies canned;
//   canned.answer("Wfenlei.getlist", CannedReplies::success(R"("items":[{"id":1,"fname":"饮料"}])"));
//   dialog.show();
//   QVERIFY(canned.waitForRequests());
//   QCOMPARE(canned.lastFields("Wfenlei.getlist").value("ftype"), QString("spfl"));
//
// Requests are matched by their method "s". One without an answer ends as a transport
// failure (the form gets the network-error reply) and is listed by unanswered().

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class CannedReplies
{
public:
    struct Request
    {
        QString method;
        QMap<QString, QString> fields; // name → value of the signed lines, "sign" included
    };

    CannedReplies();
    ~CannedReplies();
    CannedReplies(const CannedReplies &) = delete;
    CannedReplies &operator=(const CannedReplies &) = delete;

    // Every later request for `method` gets `body` as the service's reply text.
    void answer(const QString &method, const QByteArray &body);
    // Every later request for `method` fails in the transport with `message`.
    void fail(const QString &method, const QString &message);

    // An accepted reply whose "data" holds code 200, an empty "msg" and `members`
    // (JSON member text without braces, may be empty).
    static QByteArray success(const QByteArray &members = QByteArray());
    // For a test's _data function: the column "members" (QByteArray, text for success())
    // and one row per way in which the list of rows `member` is malformed (not an array,
    // a row not an object, a number the reader refuses, a broken literal, nesting far too
    // deep in a row or beside the rows).
    static void addMalformedLists(const char *member = "items");

    const QList<Request> &requests() const { return m_requests; }
    // The fields of the last request for `method`; empty when there was none.
    QMap<QString, QString> lastFields(const QString &method) const;
    QStringList unanswered() const { return m_unanswered; }

    // Waits until every request has delivered its reply.
    static bool waitForRequests(int msecs = 5000);

private:
    QByteArray reply(const QStringList &signedLines);

    struct Answer
    {
        QByteArray body;
        QString failure;
    };
    QHash<QString, Answer> m_answers;
    QList<Request> m_requests;
    QStringList m_unanswered;
};
