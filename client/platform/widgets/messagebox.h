#pragma once

// Every message box of the client goes through here, so that tests can read what
// would have been shown and answer questions without a real modal box.
// Texts are always shown as plain text, never as rich text.

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class MessageBox
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    // An information box with one OK button (ShowMessage). The caption is the application title.
    static void show(const QString &text, QWidget *parent = nullptr);
    static Button information(QWidget *parent, const QString &title, const QString &text,
                              Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget *parent, const QString &title, const QString &text,
                          Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget *parent, const QString &title, const QString &text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);

    // The deletion confirmations (a task dialog): `caption` on the window, `title` as
    // the main text, `detail` (may be empty) beneath it, OK and Cancel; Cancel is the
    // default. Tests see "title" or "title\ndetail".
    static Button confirm(QWidget *parent, const QString &caption, const QString &title,
                          const QString &detail);
    // Routes the window-free usermessage::show to these boxes.
    static void installAsUserMessageSink();

    // Testing: no real box is shown; each box records its text and takes the next
    // queued answer, or its default (else first) button when none is queued.
    static void setTestMode(bool on);
    static void queueAnswer(Button answer);
    // The same, running `whileOpen` before the box answers, as the event loop of a real
    // box would run a reply that arrives or a click meanwhile.
    static void queueAnswer(Button answer, std::function<void()> whileOpen);
    static QStringList shownTexts();
    static QString lastText();
    static void clearShown();

private:
    static Button open(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                       Buttons buttons, Button defaultButton, const QString &detail = QString());
};
