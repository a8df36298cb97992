// The baseline of bench_startup: a plain Qt Widgets program doing the login dialog's
// visible work: a borderless dialog of the login's size on a 1920-pixel screen, its
// face the same SVG picture drawn by Qt's image reader at that size, and two line
// edits where the login's boxes are. It writes "shown" once the dialog has been
// painted, as the client does, then ends.

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>

#include <cstdio>

namespace {

class Dialog : public QDialog
{
public:
    Dialog()
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        resize(880, 590);
        for (const int y : {187, 249}) {
            auto *edit = new QLineEdit(this);
            edit->setGeometry(516, y, 286, 32);
            edit->setMaxLength(20);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_face.isNull()) {
            QImageReader reader(QStringLiteral(":/zepo/login_bg.svg"), "svg");
            reader.setScaledSize(size());
            m_face = reader.read();
        }
        QPainter(this).drawImage(QPointF(0, 0), m_face);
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
    QImage m_face;
    bool m_reported = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialog dialog;
    dialog.show();
    return QApplication::exec();
}
