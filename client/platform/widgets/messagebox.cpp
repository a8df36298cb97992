/*
 * Every public box call ends in open, which either shows a real modal QMessageBox or, in test
 * mode, records the text and returns a queued answer without showing anything. The test state is
 * one function-local static shared by setTestMode, queueAnswer, shownTexts, lastText and
 * clearShown. setTestMode empties both the queue and the records, so answers must be queued after
 * test mode is switched on. show goes through information with the application display name as its
 * caption, and installAsUserMessageSink points the usermessage sink at show.
 */
#include "platform/widgets/messagebox.h"

#include "platform/core/usermessage.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace {
// One queued test answer; whileOpen, when set, runs before the button is returned.
struct TestAnswer
{
    MessageBox::Button button;
    std::function<void()> whileOpen;
};

struct TestState
{
    bool on = false;
    QList<TestAnswer> answers;
    QStringList shown;
};

// Created on first use and shared by every test call in the process.
TestState &testState()
{
    static TestState state;
    return state;
}

MessageBox::Button firstButton(MessageBox::Buttons buttons)
{
    // Walks single bits upward, so the lowest set flag wins: Ok|Cancel gives Ok. An empty set
    // gives NoButton.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons.testFlag(MessageBox::Button(bit)))
            return MessageBox::Button(bit);
    return QMessageBox::NoButton;
}
} // namespace

void MessageBox::show(const QString &text, QWidget *parent)
{
    // The active window may itself be null, which leaves the box without a parent.
    information(parent ? parent : QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                text);
}

MessageBox::Button MessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                           Buttons buttons, Button defaultButton)
{
    return open(QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                       Buttons buttons, Button defaultButton)
{
    return open(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                        Buttons buttons, Button defaultButton)
{
    return open(QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::confirm(QWidget *parent, const QString &caption, const QString &title,
                                       const QString &detail)
{
    // Here the caption becomes the window title, the title becomes the main text and the detail
    // becomes the informative text.
    return open(QMessageBox::Question, parent, caption, title, QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel, detail);
}

MessageBox::Button MessageBox::open(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                    const QString &text, Buttons buttons, Button defaultButton,
                                    const QString &detail)
{
    TestState &state = testState();
    if (state.on) {
        state.shown.append(detail.isEmpty() ? text : text + QLatin1Char('\n') + detail);
        if (!state.answers.isEmpty()) {
            // Answers are used in the order they were queued, each only once.
            const TestAnswer answer = state.answers.takeFirst();
            if (answer.whileOpen)
                answer.whileOpen();
            return answer.button;
        }
        // With nothing queued, the default button is used if one is set, else the lowest button in
        // the set.
        return defaultButton != QMessageBox::NoButton ? defaultButton : firstButton(buttons);
    }

    // On the heap and watched: a parent deleted while the box is up takes its children
    // with it, the box among them, which then reads as unanswered.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    // Markup in the text is shown literally instead of being rendered.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(detail);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // exec runs a nested event loop, so replies, clicks and deletions can all happen before it
    // returns.
    const int answer = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    // Deleted here explicitly, since a box with a parent would otherwise live until that parent
    // dies.
    delete box;
    // With standard buttons, exec returns the value of the StandardButton that was pressed.
    return Button(answer);
}

void MessageBox::installAsUserMessageSink()
{
    // No parent is passed, so each message picks whatever window is active when it is shown.
    usermessage::setSink([](const QString &text) { MessageBox::show(text); });
}

// Toggling in either direction drops all queued answers and recorded texts.
void MessageBox::setTestMode(bool on)
{
    testState().on = on;
    testState().answers.clear();
    testState().shown.clear();
}

void MessageBox::queueAnswer(Button answer)
{
    testState().answers.append(TestAnswer{answer, {}});
}

void MessageBox::queueAnswer(Button answer, std::function<void()> whileOpen)
{
    testState().answers.append(TestAnswer{answer, std::move(whileOpen)});
}

QStringList MessageBox::shownTexts()
{
    return testState().shown;
}

QString MessageBox::lastText()
{
    // Returns an empty string when nothing has been recorded.
    return testState().shown.isEmpty() ? QString() : testState().shown.last();
}

void MessageBox::clearShown()
{
    testState().shown.clear();
}
