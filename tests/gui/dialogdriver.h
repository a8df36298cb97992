#pragma once

// Drives the modal dialogs a test opens. A check that fails inside a timer's
// lambda only leaves the lambda, and the dialog's modal loop then waits for the
// CTest time-out; the driver instead fails the test and closes the dialog, so
// that the loop ends and the test goes on to its end.

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>

// Which dialog a test expects: by class, object name or window title.
class DialogMatch
{
public:
    template <class T> static DialogMatch ofClass()
    {
        return DialogMatch(QString::fromLatin1(T::staticMetaObject.className()),
                           [](const QWidget *widget) { return qobject_cast<const T *>(widget) != nullptr; });
    }
    static DialogMatch byObjectName(const QString &name);
    static DialogMatch byTitle(const QString &title);

    bool matches(const QWidget *widget) const { return m_test(widget); }
    const QString &description() const { return m_description; }

private:
    DialogMatch(QString description, std::function<bool(const QWidget *)> test);

    QString m_description;
    std::function<bool(const QWidget *)> m_test;
};

// Answers the modal dialogs in the order they are expected: runs the step's
// action on the dialog, then ends it as the step says. The test fails, and the
// dialog is closed, when a check inside the action fails, when the dialog is
// still open a time-out after its answer, or when a button to click is missing.
// A step whose dialog has not shown within the time-out, or by the end of the
// test, fails it too; so does any other modal dialog, which is closed at once.
//
// Make it on the test function's stack, after the dialogs the test opens itself:
// those it leaves alone.
class DialogDriver : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeout = 20000;

    using Action = std::function<void(QWidget *)>;

    class Step
    {
    public:
        // Without one of these the action or the form closes the dialog.
        Step &thenAccept();
        Step &thenReject();
        Step &thenClose();
        // A button's object name or its text, with or without the mnemonic's '&'.
        Step &thenClick(const QString &button);

    private:
        friend class DialogDriver;
        enum class Ending
        {
            ByAction,
            Accept,
            Reject,
            Close,
            Click
        };

        Step(DialogMatch match, Action action, const char *file, int line);

        DialogMatch m_match;
        Action m_action;
        Ending m_ending = Ending::ByAction;
        QString m_button;
        const char *m_file;
        int m_line;
    };

    explicit DialogDriver(int timeoutMs = DefaultTimeout, const char *file = __builtin_FILE(),
                          int line = __builtin_LINE());
    ~DialogDriver() override;

    Step &expect(DialogMatch match, Action action = {}, const char *file = __builtin_FILE(),
                 int line = __builtin_LINE());

    template <class T>
    Step &expect(std::function<void(T &)> action = {}, const char *file = __builtin_FILE(),
                 int line = __builtin_LINE())
    {
        Action untyped;
        if (action)
            untyped = [action](QWidget *dialog) { action(*static_cast<T *>(dialog)); };
        return expect(DialogMatch::ofClass<T>(), std::move(untyped), file, line);
    }

private:
    // A dialog being answered, or answered and not yet seen closed.
    struct Answered
    {
        QPointer<QWidget> dialog;
        QString what;
        const char *file;
        int line;
        bool answering = true;
        QDeadlineTimer closeBy = QDeadlineTimer(QDeadlineTimer::Forever);
    };

    void poll();
    void answer(QWidget *dialog);
    bool end(const Step &step, QWidget *dialog);
    void checkAnswered(bool finished);
    bool isOurs(const QWidget *widget) const;

    const int m_timeout;
    const char *m_file;
    int m_line;
    std::list<Step> m_steps;
    QDeadlineTimer m_nextDue; // for the first step waiting
    std::list<Answered> m_answered;
    QList<QPointer<QWidget>> m_before;
};
