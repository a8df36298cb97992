#pragma once

// Opens web addresses in the desktop's browser. Only http and https addresses are
// opened: help links come from the service and must never open a local file or
// start a program. Tests switch on the test mode and read what would have opened.

#include <QString>
#include <QStringList>

namespace urlopener {

// Whether `address` is an absolute http or https address with a host.
bool isWebAddress(const QString &address);

// Opens `address` when it is a web address; returns whether it was handed on.
bool open(const QString &address);

void setTestMode(bool on);
QStringList opened();

} // namespace urlopener
