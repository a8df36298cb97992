#pragma once

// The shared table of request lines in signing order (tests/data/signing/sortorder.txt),
// read by the client's and the stand-in's tests alike.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace signingorder {

struct Case
{
    QString name;
    QStringList lines; // in the order they are signed
};

inline QList<Case> cases()
{
    QFile file(QStringLiteral(ZEPO_TEST_DATA "/signing/sortorder.txt"));
    QList<Case> result;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    bool open = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty()) {
            open = false;
        } else if (line.startsWith(u'#')) {
            if (!open)
                result.append({line.mid(1).trimmed(), {}});
            open = true;
        } else if (!result.isEmpty()) {
            result.last().lines.append(line);
        }
    }
    result.removeIf([](const Case &c) { return c.lines.isEmpty(); });
    return result;
}

// Other orders of the same lines: reversed, and rotated by every step but none.
inline QList<QStringList> shuffledOrders(const QStringList &sorted)
{
    QList<QStringList> orders{QStringList(sorted.rbegin(), sorted.rend())};
    for (qsizetype step = 1; step < sorted.size(); ++step)
        orders.append(sorted.mid(step) + sorted.mid(0, step));
    return orders;
}

} // namespace signingorder
