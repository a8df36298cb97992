#pragma once

// Replies written by the test in place of the network, of which one is held back until
// later requests have been answered: the way to make an earlier request's reply arrive
// after a later one's.
//
//   HeldReplies replies([](const auto &fields) { return bodyFor(fields.value("sdate")); });
//   replies.holdWhen("sdate", "2026-01-01");
//   ... send the held query, then another; wait for both ...
//
// The transport runs on the main thread: a held request waits in an event loop of its
// own, in which the later requests are answered and their replies handled.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

class HeldReplies
{
public:
    using Fields = QMap<QString, QString>;
    using Answer = std::function<QByteArray(const Fields &fields)>;

    explicit HeldReplies(Answer answer);
    ~HeldReplies();
    HeldReplies(const HeldReplies &) = delete;
    HeldReplies &operator=(const HeldReplies &) = delete;

    // A request whose field `name` has `value` is answered only after `later` other
    // requests made since have been answered and their replies handled (at most 10 s).
    void holdWhen(const QString &name, const QString &value, int later = 1);
    int requestCount() const { return m_requests; }

private:
    QByteArray reply(const Fields &fields);

    Answer m_answer;
    QString m_name;
    QString m_value;
    int m_later = 0;
    bool m_holding = false;
    int m_requests = 0;
    int m_answered = 0; // requests not held, since holdWhen()
};
