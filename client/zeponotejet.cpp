// The client's main block: one copy per user, the data module and the main window,
// then the login; the message loop runs only after a confirmed login.

#include "fonts.h"
#include "messagebox.h"
#include "session/u_login.h"
#include "singleinstance.h"
#include "u_data.h"
#include "u_main.h"
#include "xhttp.h"

#include <QApplication>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The application title; as the name (not a display name) it is not appended to window titles.
    QApplication::setApplicationName(QStringLiteral("Zepo销售出库单打印软件"));
    fonts::install();
    MessageBox::installAsUserMessageSink();

    SingleInstance instance(QStringLiteral("Zepo销售出库单打印软件[电脑版]"));
    if (!instance.claim())
        return 0;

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
