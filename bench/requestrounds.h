#pragma once

// What the request benchmarks share: one timed HttpPost, and rounds of ours against
// a baseline with their medians, printed as the one line every benchmark prints.

#include "xhttp.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace requestrounds {

// The client's fixed pause before every post, which the goals leave aside.
constexpr double kPauseMs = 100.0;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from HttpPost to the reply callback, the pause taken off (`pauseMs`, as
// the client was set); -1 when no reply came or `accepted` refused it.
inline double timedPost(const QString &url, const QStringList &params,
                        const std::function<bool(const QString &reply)> &accepted, double pauseMs = kPauseMs)
{
    QObject receiver;
    QElapsedTimer timer;
    double elapsed = -1;
    timer.start();
    HttpPost(url, {}, params,
             HttpCallback(&receiver,
                          [&](const QString &reply) {
                              if (accepted(reply))
                                  elapsed = double(timer.nsecsElapsed()) / 1e6;
                          }),
             {});
    // An idle event loop, so that the main thread takes no processor from the request.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
        if (xhttp::runningRequests() == 0)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return elapsed < 0 ? -1 : elapsed - pauseMs;
}

struct Medians
{
    double ours = 0;
    double baseline = 0;
};

// Runs `ours` and then `baseline` for `warmUp` uncounted rounds and `rounds` counted
// ones; none when either gives a negative time.
inline std::optional<Medians> measure(int warmUp, int rounds, const std::function<double()> &ours,
                                      const std::function<double()> &baseline)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int round = 0; round < warmUp + rounds; ++round) {
        const double x = ours();
        const double y = baseline();
        if (x < 0 || y < 0)
            return std::nullopt;
        if (round >= warmUp) {
            a.push_back(x);
            b.push_back(y);
        }
    }
    return Medians{median(a), median(b)};
}

// "name: ours X ms, baseline Y ms, ratio R (goal G)"
inline void print(const char *name, const Medians &m, double goal)
{
    std::printf("%s: ours %.2f ms, baseline %.2f ms, ratio %.2f (goal %g)\n", name, m.ours, m.baseline,
                m.ours / m.baseline, goal);
}

} // namespace requestrounds
