// Start-up: time from starting the process to the login dialog painted, against a plain
// Qt Widgets program that shows a dialog of the login's size with the same face picture
// and two line edits (plaindialog), in the same run, taking turns. Measured under Xvfb
// (a real X server) and offscreen, each on a warm start (the client's drawn login face in
// its picture cache, as from a user's second start on) and on a first start (no cache).
//   bench_startup [runs]
// The client is the real program of the program folder with its product.ini there;
// ZEPO_REPORT_SHOWN makes it write "shown" once the login dialog has been painted in full,
// and end. Its single-instance lock, socket and caches go to a folder of their own, so
// that a client already running and the user's own cache are left alone. Both draw on a
// screen of 1920 x 1080, where the login dialog has its design size.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Everything the client keeps in the cache folder except fontconfig's own cache, which
// a user's first start of the client finds made already.
void clearPictureCache(const QString &cacheHome)
{
    const QDir cache(cacheHome);
    for (const QString &entry : cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("fontconfig"))
            QDir(cache.filePath(entry)).removeRecursively();
}

// One line of results; false when a program never showed its window.
bool measure(const char *name, Program baseline, Program ours, int runs, bool warm, const QString &cacheHome,
             const char *goal)
{
    // Two starts of each first, so that both find their files in the page cache; then the two
    // take turns, so that a change in the machine's load meets both alike.
    for (int i = -2; i < runs; ++i) {
        for (Program *program : {&baseline, &ours}) {
            if (!warm && program == &ours)
                clearPictureCache(cacheHome);
            const double time = timeToShown(*program);
            if (time < 0) {
                std::fprintf(stderr, "bench_startup: %s never showed its window (%s)\n",
                             qPrintable(program->path), name);
                return false;
            }
            if (i >= 0)
                program->times.push_back(time);
        }
    }
    const double oursMs = median(ours.times);
    const double baselineMs = median(baseline.times);
    std::printf("%s: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %s)\n", name, oursMs, baselineMs,
                oursMs / baselineMs, goal);
    std::fflush(stdout);
    return true;
}

// An X server of its own on a free display; its display name, empty when none started.
QString startXvfb(QProcess &server)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return {};
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    const QByteArray number = display.trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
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
    const QString cacheHome = runtime.filePath(QStringLiteral("cache"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    environment.insert(QStringLiteral("TMPDIR"), runtime.path());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    const auto programs = [&folder](const QProcessEnvironment &platform) {
        QProcessEnvironment client = platform;
        client.insert(QStringLiteral("ZEPO_REPORT_SHOWN"), QStringLiteral("1"));
        return std::pair{Program{folder + QStringLiteral("/plaindialog"), platform, {}},
                         Program{folder + QStringLiteral("/zeponotejet"), client, {}}};
    };

    QProcess server;
    const QString display = startXvfb(server);
    bool ok = true;
    if (display.isEmpty()) {
        std::fprintf(stderr, "bench_startup: no Xvfb; measuring offscreen only\n");
    } else {
        QProcessEnvironment x11 = environment;
        x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x11.insert(QStringLiteral("DISPLAY"), display);
        const auto [baseline, ours] = programs(x11);
        ok = measure("startup_to_login_xvfb_warm", baseline, ours, runs, true, cacheHome, "1.2") &&
             measure("startup_to_login_xvfb_first", baseline, ours, runs, false, cacheHome, "none, reported");
        server.terminate();
        server.waitForFinished(5000);
    }
    QProcessEnvironment offscreen = environment;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens);
    const auto [baseline, ours] = programs(offscreen);
    ok =
        ok && measure("startup_to_login_offscreen_warm", baseline, ours, runs, true, cacheHome, "1.2") &&
        measure("startup_to_login_offscreen_first", baseline, ours, runs, false, cacheHome, "none, reported");
    return ok ? 0 : 1;
}
