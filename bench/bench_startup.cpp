// Start-up: time from starting the process to the login dialog painted, against an
// empty Qt Widgets program showing one window, both offscreen, in the same run.
//   bench_startup [runs]
// The client side runs this program again with "--client": the main block's steps
// up to the login dialog (application, fonts, single instance, data module, main
// window, login dialog), writing "shown" when the dialog has been painted once.

#include "fonts.h"
#include "messagebox.h"
#include "programfolder.h"
#include "session/u_login.h"
#include "singleinstance.h"
#include "u_data.h"
#include "u_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class PaintWatch : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::printf("shown\n");
            std::fflush(stdout);
            QApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

int runClient(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zepo销售出库单打印软件"));
    fonts::install();
    MessageBox::installAsUserMessageSink();
    QTemporaryDir folder;
    programfolder::setForTesting(folder.path());
    SingleInstance instance(
        QStringLiteral("Zepo销售出库单打印软件[电脑版] bench %1").arg(QCoreApplication::applicationPid()));
    if (!instance.claim())
        return 1;
    Tf_data data;
    Tf_main mainWindow;
    Tf_login login;
    PaintWatch watch;
    login.installEventFilter(&watch);
    login.show();
    return QApplication::exec();
}

// Milliseconds from starting `program` to its "shown" line; the median of `runs`.
double median(const QString &program, const QStringList &arguments, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        double shownAt = -1;
        while (process.waitForReadyRead(20000)) {
            if (process.readAllStandardOutput().contains("shown")) {
                shownAt = clock.nsecsElapsed() / 1e6;
                break;
            }
        }
        process.waitForFinished(10000);
        if (shownAt < 0) {
            std::fprintf(stderr, "bench_startup: %s never showed its window\n", qPrintable(program));
            return -1;
        }
        times.push_back(shownAt);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--client") == 0)
        return runClient(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ASAN_OPTIONS", "detect_leaks=0");
    const QString folder = QCoreApplication::applicationDirPath();
    // One start of each first, so that both find their libraries in the page cache.
    median(folder + QStringLiteral("/emptywindow"), {}, 1);
    median(QCoreApplication::applicationFilePath(), {QStringLiteral("--client")}, 1);
    const double baseline = median(folder + QStringLiteral("/emptywindow"), {}, runs);
    const double ours = median(QCoreApplication::applicationFilePath(), {QStringLiteral("--client")}, runs);
    if (baseline <= 0 || ours <= 0)
        return 1;
    std::printf("startup_to_login: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal 1.5)\n", ours, baseline,
                ours / baseline);
    return 0;
}
