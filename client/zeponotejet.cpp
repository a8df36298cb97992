// The client's main block: one copy per user, the data module and the main window,
// then the login; the message loop runs only after a confirmed login.

#include "fonts.h"
#include "messagebox.h"
#include "picture.h"
#include "session/u_login.h"
#include "singleinstance.h"
#include "u_data.h"
#include "u_main.h"
#include "xhttp.h"

#include <QApplication>

#include <cstdio>

namespace {

// The copy already running comes forward: the login dialog while it is open,
// else the main window, restored when minimised.
void comeForward(QWidget *mainWindow)
{
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : mainWindow;
    if (front->isMinimized())
        front->showNormal();
    front->raise();
    front->activateWindow();
}

// For the start-up benchmark: with ZEPO_REPORT_SHOWN set, the program writes "shown"
// once the login dialog has been painted in full, and ends.
class ShownReport : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The dialog is painted before its children, in one pass; the queued report runs after it.
        if (event->type() == QEvent::Paint && watched->inherits("Tf_login")) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::puts("shown");
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    fonts::ConfigurationLoad fontConfiguration;
    QApplication app(argc, argv);
    ShownReport shownReport;
    if (qEnvironmentVariableIsSet("ZEPO_REPORT_SHOWN"))
        app.installEventFilter(&shownReport);
    // The application title; as the name (not a display name) it is not appended to window titles.
    QApplication::setApplicationName(QStringLiteral("Zepo销售出库单打印软件"));
    fonts::install();
    MessageBox::installAsUserMessageSink();

    SingleInstance instance(QStringLiteral("Zepo销售出库单打印软件[电脑版]"));
    if (!instance.claim())
        return 0;

    fontConfiguration.wait();
    // The login's face is drawn on a worker while the data module and the main window are made.
    const std::unique_ptr<picture::Preparation> loginFace = PrepareLogin();
    Tf_data data;
    Tf_main mainWindow;
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow,
                     [&mainWindow] { comeForward(&mainWindow); });
    if (!ShowLogin()) {
        xhttp::finishRunningRequests(3000);
        return 0;
    }
    mainWindow.show();
    const int result = QApplication::exec();
    xhttp::finishRunningRequests(3000);
    return result;
}
