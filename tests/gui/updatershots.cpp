// Renders the updater's window to PNG, as it shows when the client starts it:
// updatershots OUTPUT_FOLDER. A program of its own, since the updater shares no
// code with the client; scripts/screenshots.sh runs it beside zeposhots.

#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: updatershots OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication::setApplicationDisplayName(QStringLiteral("zepo销售出库单打印软件升级和修复工具"));
    const QDir output(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));

    // A folder without product.ini: the maker's download address, as on a fresh installation.
    QTemporaryDir folder;
    Tf_update window(folder.path(), {});
    window.show();
    QApplication::processEvents();
    const QString file = output.filePath(QStringLiteral("updater.png"));
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "updatershots: could not write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}
