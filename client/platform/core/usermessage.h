#pragma once

// The window-free road to a message box. The widget layer installs the real
// message box at start-up; tests install a recorder. Texts are always plain.

#include <QString>

#include <functional>

namespace usermessage {

using Sink = std::function<void(const QString &text)>;

// Shows `text` to the user (Pascal's ShowMessage). Main thread only.
void show(const QString &text);

// Replaces the sink; returns the previous one. Without a sink, messages go to stderr.
Sink setSink(Sink sink);

// What every writer says when it refuses to replace the file at `path`.
QString fileExists(const QString &path);

} // namespace usermessage
