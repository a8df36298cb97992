#pragma once

// The updater's message boxes (ShowMessage: one OK button, the application title as caption).
// The title is not Qt's application display name, which X11 would append to the window's caption.
// In test mode nothing is shown: the texts are recorded for the test to read.

#include <QString>
#include <QStringList>

class QWidget;

class MessageBox
{
public:
    static void show(QWidget *parent, const QString &text);

    static void setTestMode(bool on);
    static QStringList shownTexts();
    static void clearShown();
};
