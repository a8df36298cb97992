/*
 * Polls every PollInterval ms for the top modal widget. It answers the widget when it matches the
 * first expected Step, and otherwise fails the test and closes it. Answered dialogs stay in
 * m_answered until they are seen closed, each with a deadline after which checkAnswered() fails
 * and force-closes it. Modal windows already visible when the driver is made are kept in m_before
 * and left alone. The destructor runs a final check and fails every step still waiting.
 */
#include "dialogdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <utility>

namespace {

// Often enough that a test hardly waits, seldom enough to cost nothing.
constexpr int PollInterval = 10;

// Joins the class, the object name and the quoted title, leaving out the empty parts; for example,
// QMessageBox confirm "Delete".
QString describe(const QWidget *widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" ") + widget->objectName();
    if (!widget->windowTitle().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(widget->windowTitle());
    return text;
}

void fail(const QString &message, const char *file, int line)
{
    // The file and line are those of the expect() call or the driver's construction, so the
    // failure points at the test's own line.
    QTest::qFail(qPrintable(QStringLiteral("DialogDriver: ") + message), file, line);
}

// Ends the modal loop whatever the dialog thinks of it: a message box without
// an escape button ignores a close, but not being hidden.
void forceClose(QWidget *widget)
{
    // reject() ends a QDialog's exec() with Rejected; other widgets only get close().
    if (auto *dialog = qobject_cast<QDialog *>(widget))
        dialog->reject();
    else
        widget->close();
    if (widget->isVisible())
        widget->hide();
}

// Returns the first button, in findChildren order, whose object name or text equals name, or whose
// text does once every '&' is removed. So thenClick("Save") finds "&Save"; nested children are
// searched too.
QAbstractButton *findButton(QWidget *dialog, const QString &name)
{
    const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->objectName() == name || button->text() == name ||
            QString(button->text()).remove(u'&') == name)
            return button;
    }
    return nullptr;
}

} // namespace

DialogMatch::DialogMatch(QString description, std::function<bool(const QWidget *)> test)
    : m_description(std::move(description)), m_test(std::move(test))
{}

DialogMatch DialogMatch::byObjectName(const QString &name)
{
    return DialogMatch(QStringLiteral("a dialog named %1").arg(name),
                       [name](const QWidget *widget) { return widget->objectName() == name; });
}

DialogMatch DialogMatch::byTitle(const QString &title)
{
    return DialogMatch(QStringLiteral("a dialog titled \"%1\"").arg(title),
                       [title](const QWidget *widget) { return widget->windowTitle() == title; });
}

DialogDriver::Step::Step(DialogMatch match, Action action, const char *file, int line)
    : m_match(std::move(match)), m_action(std::move(action)), m_file(file), m_line(line)
{}

DialogDriver::Step &DialogDriver::Step::thenAccept()
{
    m_ending = Ending::Accept;
    return *this;
}

DialogDriver::Step &DialogDriver::Step::thenReject()
{
    m_ending = Ending::Reject;
    return *this;
}

DialogDriver::Step &DialogDriver::Step::thenClose()
{
    m_ending = Ending::Close;
    return *this;
}

DialogDriver::Step &DialogDriver::Step::thenClick(const QString &button)
{
    m_ending = Ending::Click;
    m_button = button;
    return *this;
}

DialogDriver::DialogDriver(int timeoutMs, const char *file, int line)
    : m_timeout(timeoutMs), m_file(file), m_line(line)
{
    // Only windows that are visible and modal at this moment count as the test's own; any later
    // one is answered or failed.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->isModal())
            m_before.append(window);
    }
    // The timer fires only once the test runs an event loop, such as a modal exec() or a wait.
    QTimer::singleShot(PollInterval, this, &DialogDriver::poll);
}

DialogDriver::~DialogDriver()
{
    // With finished set, every answered dialog still open fails, whether or not its deadline has
    // passed.
    checkAnswered(true);
    for (const Step &step : m_steps)
        fail(step.m_match.description() + QStringLiteral(" was expected and never shown"), step.m_file,
             step.m_line);
}

DialogDriver::Step &DialogDriver::expect(DialogMatch match, Action action, const char *file, int line)
{
    // The time-out starts when the first step is queued; queuing further steps does not restart
    // it, but answer() does after each answered step.
    if (m_steps.empty())
        m_nextDue = QDeadlineTimer(m_timeout);
    m_steps.push_back(Step(std::move(match), std::move(action), file, line));
    return m_steps.back();
}

void DialogDriver::poll()
{
    // Scheduled first: an answer may run a nested modal loop, in which the
    // next dialog (a message box over this one) must be answered too.
    QTimer::singleShot(PollInterval, this, &DialogDriver::poll);
    checkAnswered(false);
    // The topmost modal widget, so a message box over an answered dialog is seen before the dialog
    // under it.
    QWidget *top = QApplication::activeModalWidget();
    // isOurs() skips the dialogs from before and the answered ones, so a dialog still open after
    // its answer is not taken for a new, unexpected one.
    if (top && !isOurs(top)) {
        // Only the front step is compared: a dialog shown before the one expected ahead of it
        // counts as unexpected.
        if (!m_steps.empty() && m_steps.front().m_match.matches(top)) {
            answer(top);
            return;
        }
        fail(QStringLiteral("unexpected modal dialog %1, closed").arg(describe(top)), m_file, m_line);
        forceClose(top);
    }
    if (!m_steps.empty() && m_nextDue.hasExpired()) {
        const Step &step = m_steps.front();
        fail(QStringLiteral("%1 not shown within %2 ms").arg(step.m_match.description()).arg(m_timeout),
             step.m_file, step.m_line);
        // The rest would follow it: waiting for them only repeats the failure.
        m_steps.clear();
    }
}

void DialogDriver::answer(QWidget *dialog)
{
    // Taken off the queue before the action runs, so a dialog the action opens is matched against
    // the next step.
    const Step step = std::move(m_steps.front());
    m_steps.pop_front();
    m_nextDue = QDeadlineTimer(m_timeout);
    // Recorded with answering set before the action runs, so checkAnswered() in nested loops
    // leaves it alone and isOurs() treats it as known.
    const auto answered =
        m_answered.insert(m_answered.end(), Answered{dialog, describe(dialog), step.m_file, step.m_line});
    const bool failedBefore = QTest::currentTestFailed();
    if (step.m_action)
        step.m_action(dialog);
    answered->answering = false;
    // The close deadline starts only after the action returns, so a long action does not use it
    // up.
    answered->closeBy = QDeadlineTimer(m_timeout);
    // The QPointer is null if the action deleted the dialog.
    if (!answered->dialog || !answered->dialog->isVisible())
        return; // the action has closed it
    if (QTest::currentTestFailed() && !failedBefore) {
        // A check in the action has failed the test already: the steps
        // after it would only wait for dialogs that will not come.
        m_steps.clear();
        forceClose(answered->dialog);
        return;
    }
    // A failed ending leaves the dialog open, so the later steps could never be reached.
    if (!end(step, answered->dialog)) {
        m_steps.clear();
        forceClose(answered->dialog);
    }
}

bool DialogDriver::end(const Step &step, QWidget *dialog)
{
    // Null for widgets not derived from QDialog; only Accept and Reject need it.
    auto *asDialog = qobject_cast<QDialog *>(dialog);
    switch (step.m_ending) {
    case Step::Ending::ByAction:
        break;
    case Step::Ending::Accept:
    case Step::Ending::Reject:
        if (!asDialog) {
            fail(QStringLiteral("%1 is no QDialog to accept or reject").arg(describe(dialog)), step.m_file,
                 step.m_line);
            return false;
        }
        if (step.m_ending == Step::Ending::Accept)
            asDialog->accept();
        else
            asDialog->reject();
        break;
    case Step::Ending::Close:
        // The dialog may refuse the close; checkAnswered() then fails it once closeBy expires.
        dialog->close();
        break;
    case Step::Ending::Click:
        if (QAbstractButton *button = findButton(dialog, step.m_button)) {
            button->click();
        } else {
            fail(QStringLiteral("%1 has no button %2").arg(describe(dialog), step.m_button), step.m_file,
                 step.m_line);
            return false;
        }
        break;
    }
    return true;
}

// Forgets the answered dialogs that have closed; closes, as a failure, those
// still open past their time or, when the driver finishes, at all.
void DialogDriver::checkAnswered(bool finished)
{
    QList<Answered> leftOpen;
    for (auto it = m_answered.begin(); it != m_answered.end();) {
        const bool open = it->dialog && it->dialog->isVisible();
        // Kept while the answer is still running, or while the dialog is open and its deadline has
        // not passed during the driver's run.
        if (it->answering || (open && !finished && !it->closeBy.hasExpired())) {
            ++it;
            continue;
        }
        if (open)
            leftOpen.append(*it);
        // erase() returns the next element, so the loop goes on without skipping one.
        it = m_answered.erase(it);
    }
    // Closed only after the list has been pruned, away from the iteration over m_answered.
    for (const Answered &open : leftOpen) {
        fail(QStringLiteral("%1 still open after its answer, closed").arg(open.what), open.file, open.line);
        if (open.dialog)
            forceClose(open.dialog);
    }
}

bool DialogDriver::isOurs(const QWidget *widget) const
{
    // A window deleted since then has a null QPointer and matches no live widget.
    for (const QPointer<QWidget> &before : m_before) {
        if (before == widget)
            return true;
    }
    for (const Answered &answered : m_answered) {
        if (answered.dialog == widget)
            return true;
    }
    return false;
}
