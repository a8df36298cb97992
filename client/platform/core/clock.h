#pragma once

// The wall clock of the PC. Time stamps and document numbers read it here, so
// that a test can stand it still or let it tick as it likes.

#include <QDateTime>

#include <functional>

class Clock
{
public:
    using Source = std::function<QDateTime()>;

    // The local date and time, from the test source when one is set.
    static QDateTime now();

    // An empty source goes back to the system clock.
    static void setSource(Source source);
    // Every reading gives `moment`.
    static void setFixed(const QDateTime &moment);
};
