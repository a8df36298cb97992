// The baseline of bench_startup: an empty Qt Widgets program that shows one window.
// It writes "shown" when the window has been painted once, then ends.

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        std::printf("shown\n");
        std::fflush(stdout);
        QApplication::exit(0);
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
