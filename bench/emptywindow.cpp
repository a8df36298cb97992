// The baseline of bench_startup: an empty Qt Widgets program that shows one window.
// It writes "shown" once the window has been painted, as the client does, then ends.

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {
class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_reported)
            return;
        m_reported = true;
        QMetaObject::invokeMethod(
            this,
            [] {
                std::puts("shown");
                std::fflush(stdout);
                QApplication::exit(0);
            },
            Qt::QueuedConnection);
    }

private:
    bool m_reported = false;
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
