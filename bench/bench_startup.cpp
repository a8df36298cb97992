// Start-up: time from starting the process to the login dialog painted, against an
// empty Qt Widgets program showing one window, both offscreen, in the same run.
//   bench_startup [runs]
// The client is the real program of the program folder, with its libraries and its
// product.ini there; ZEPO_REPORT_SHOWN makes it write "shown" once the login dialog
// has been painted in full, and end. Its single-instance lock and socket go to a
// folder of their own, so that a client already running is left alone. Both draw on
// an offscreen screen of 1920 x 1080, where the login dialog has its design size.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Program
{
    QString path;
    QProcessEnvironment environment;
    std::vector<double> times;
};

// Milliseconds from starting the program to its "shown" line; below zero when it never came.
double timeToShown(const Program &program)
{
    QProcess process;
    process.setProcessEnvironment(program.environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, {});
    double shownAt = -1;
    QByteArray output;
    while (shownAt < 0 && process.waitForReadyRead(20000)) {
        output += process.readAllStandardOutput();
        if (output.contains("shown"))
            shownAt = clock.nsecsElapsed() / 1e6;
    }
    if (!process.waitForFinished(10000))
        process.kill();
    return shownAt;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString folder = QCoreApplication::applicationDirPath();
    QTemporaryDir runtime;
    if (!runtime.isValid())
        return 1;

    const QString screens = runtime.filePath(QStringLiteral("screens.json"));
    QFile screensFile(screens);
    if (!screensFile.open(QIODevice::WriteOnly) ||
        screensFile.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                          R"( "logicalDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    screensFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("TMPDIR"), runtime.path());
    QProcessEnvironment clientEnvironment = environment;
    clientEnvironment.insert(QStringLiteral("ZEPO_REPORT_SHOWN"), QStringLiteral("1"));
    Program baseline{folder + QStringLiteral("/emptywindow"), environment, {}};
    Program ours{folder + QStringLiteral("/zeponotejet"), clientEnvironment, {}};

    // Two starts of each first, so that both find their files in the page cache (and the
    // client its drawn login face in its picture cache, as from a user's second start on);
    // then the two take turns, so that a change in the machine's load meets both alike.
    for (int i = -2; i < runs; ++i) {
        for (Program *program : {&baseline, &ours}) {
            const double time = timeToShown(*program);
            if (time < 0) {
                std::fprintf(stderr, "bench_startup: %s never showed its window\n",
                             qPrintable(program->path));
                return 1;
            }
            if (i >= 0)
                program->times.push_back(time);
        }
    }
    const double oursMs = median(ours.times);
    const double baselineMs = median(baseline.times);
    std::printf("startup_to_login: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal 1.5)\n", oursMs,
                baselineMs, oursMs / baselineMs);
    return 0;
}
