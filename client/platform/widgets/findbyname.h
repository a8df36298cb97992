#pragma once

// Navigation by component name: other forms press the main window's menu items and
// hidden buttons by name, compared ignoring case ("mchukulist" finds `Mchukulist`).
// QObject::findChild compares case-sensitively, so it is not used here.

#include <QString>

class QObject;

namespace findbyname {

// The first object named `name` (ignoring case) among `root` and its descendants.
QObject *find(QObject *root, const QString &name);

// Runs the click of the object named `name`: QAction::trigger or
// QAbstractButton::click. Returns false when there is none or it cannot be pressed.
// The caller may be freed by what the click opens: it touches nothing afterwards.
bool press(QObject *root, const QString &name);

} // namespace findbyname
