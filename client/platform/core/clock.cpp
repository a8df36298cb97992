/*
 * Keeps one process-wide source function in a function-local static. now calls that function when
 * one is set and falls back to the system's local date and time when it is empty.
 */
#include "platform/core/clock.h"

namespace {
Clock::Source &source()
{
    static Clock::Source current;
    return current;
}
} // namespace

QDateTime Clock::now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setSource(Source newSource)
{
    source() = std::move(newSource);
}

void Clock::setFixed(const QDateTime &moment)
{
    // The moment is captured by value, so every later reading gives that same instant until
    // another source is set.
    setSource([moment] { return moment; });
}
