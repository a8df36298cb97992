// The client's main block: one copy per user, the data module and the main window,
// then the login; the message loop runs only after a confirmed login.

#include "platform/core/singleinstance.h"
#include "platform/widgets/chinese.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/messagebox.h"
#include "servicerequest.h"
#include "session/u_login.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "u_main.h"
#include "xhttp.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The copy already running comes forward: the login dialog while it is open,
// else the main window, restored when minimised.
void comeForward(QWidget *front)
{
    if (front->isMinimized())
        front->showNormal();
    front->raise();
    front->activateWindow();
}

// Runs its actions once the login dialog has been painted for the first time, after
// the frame has reached the screen and before any input to the dialog is handled.
class AfterLoginPainted : public QObject
{
public:
    void then(std::function<void()> action) { m_actions.push_back(std::move(action)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The dialog is painted before its children, in one pass; the queued actions run after it.
        if (event->type() == QEvent::Paint && watched->inherits("Tf_login")) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    for (const std::function<void()> &action : m_actions)
                        action();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<std::function<void()>> m_actions;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AfterLoginPainted afterLoginPainted;
    app.installEventFilter(&afterLoginPainted);
    // The application title; as the name (not a display name) it is not appended to window titles.
    QApplication::setApplicationName(QStringLiteral("Zepo销售出库单打印软件"));
    fonts::install();
    chinese::install();
    MessageBox::installAsUserMessageSink();

    SingleInstance instance(QStringLiteral("Zepo销售出库单打印软件[电脑版]"));
    if (!instance.claim())
        return 0;

    Tf_data data;
    // Every request shows the busy window while it runs.
    setRequestStateCallback(HttpCallback(&data, HttpState));
    // The login's face is drawn (or read back from the picture cache) on a worker, and a
    // remembered password is opened on another, while the dialog is made.
    const std::unique_ptr<LoginPreparation> loginPreparation = PrepareLogin();
    // The main window is made while the login dialog waits for the user, so that the
    // dialog comes up without waiting for it; it exists before the dialog handles any input.
    std::unique_ptr<Tf_main> mainWindow;
    const auto makeMainWindow = [&mainWindow] {
        if (!mainWindow)
            mainWindow = std::make_unique<Tf_main>();
    };
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&mainWindow] {
        if (QWidget *front =
                QApplication::activeModalWidget() ? QApplication::activeModalWidget() : mainWindow.get())
            comeForward(front);
    });
    // For the start-up benchmark: with ZEPO_REPORT_SHOWN set, the program writes "shown"
    // once the login dialog has been painted in full, and ends.
    if (qEnvironmentVariableIsSet("ZEPO_REPORT_SHOWN"))
        afterLoginPainted.then([] {
            std::puts("shown");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    // TLS is made ready meanwhile too: the first request would otherwise read every
    // system root, a few hundred milliseconds of the user's wait after Enter.
    afterLoginPainted.then(makeMainWindow);
    afterLoginPainted.then([] { xhttp::prepareTls(); });
    if (!ShowLogin()) {
        xhttp::finishRunningRequests(3000);
        return 0;
    }
    makeMainWindow();
    mainWindow->show();
    const int result = QApplication::exec();
    xhttp::finishRunningRequests(3000);
    return result;
}
