/*
 * Checks addresses and hands web addresses to QDesktopServices, or in test mode only records them
 * in a process-wide list. Both isWebAddress and open trim the address and parse it in strict mode,
 * so they agree on what counts.
 */
#include "platform/widgets/urlopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace urlopener {
namespace {
struct TestState
{
    bool on = false;
    QStringList opened;
};

TestState &testState()
{
    static TestState state;
    return state;
}
} // namespace

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A relative address or one without a host, such as "mailto:a@b", is refused before the scheme
    // is checked.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool open(const QString &address)
{
    if (!isWebAddress(address))
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (testState().on) {
        testState().opened.append(url.toString());
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void setTestMode(bool on)
{
    testState().on = on;
    testState().opened.clear();
}

QStringList opened()
{
    return testState().opened;
}

} // namespace urlopener
