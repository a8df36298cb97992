/*
 * Installs an xhttp transport that turns each request's name=value lines into Fields for reply().
 * reply() counts the request and holds the one that matches holdWhen() until enough others have
 * been answered.
 */
#include "heldreplies.h"

#include "xhttp.h"

#include <QStringList>
#include <QTest>

HeldReplies::HeldReplies(Answer answer) : m_answer(std::move(answer))
{
    xhttp::setTransportForTesting([this](const QStringList &lines) {
        Fields fields;
        for (const QString &line : lines)
            fields.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1, -1));
        return reply(fields);
    });
}

HeldReplies::~HeldReplies()
{
    (void)QTest::qWaitFor([] { return xhttp::runningRequests() == 0; }, 10000);
    xhttp::setTransportForTesting({});
}

void HeldReplies::holdWhen(const QString &name, const QString &value, int later)
{
    m_name = name;
    m_value = value;
    m_later = later;
    m_holding = true;
    m_answered = 0;
}

QByteArray HeldReplies::reply(const Fields &fields)
{
    ++m_requests;
    // With holdWhen("sdate", "x", 2), a request with sdate=x waits until two other requests have
    // been answered.
    if (m_holding && fields.value(m_name) == m_value) {
        // The later requests may have been answered before this one came.
        (void)QTest::qWaitFor([&] { return m_answered >= m_later; }, 10000);
        QTest::qWait(200); // their replies reach the form
    } else {
        ++m_answered;
    }
    return m_answer(fields);
}
