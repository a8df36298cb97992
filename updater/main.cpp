#include "messagebox.h"
#include "Unit1.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

// For the tests that run this program: press the download button once, print the messages that
// would have been shown, and exit with 0 when the client was replaced.
void runOnceForTest(QApplication &app, Tf_update &form)
{
    MessageBox::setTestMode(true);
    QObject::connect(&form, &Tf_update::finished, &app, [&app](bool replaced) {
        for (const QString &text : MessageBox::shownTexts())
            std::printf("%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        app.exit(replaced ? 0 : 1);
    });
    QTimer::singleShot(0, &form,
                       [&form] { form.findChild<QPushButton *>(QStringLiteral("Button2"))->click(); });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // The client's folder is where this program lies, whatever the working directory.
    Tf_update f_update(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
    const int stallTimeout = qEnvironmentVariableIntValue("NOTEJETUP_STALL_TIMEOUT_MS");
    if (stallTimeout > 0)
        f_update.setStallTimeout(stallTimeout);
    f_update.show();

    if (qEnvironmentVariableIntValue("NOTEJETUP_TEST_RUN") == 1)
        runOnceForTest(app, f_update);
    return app.exec();
}
