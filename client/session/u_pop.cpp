/*
 * Draws the small busy window and keeps it placed. BusyAnimation steps a frame counter on a timer
 * that runs only while the animation is shown, and paints a ring of dots from that counter. TF_pop
 * wraps the animation in a frameless, always-on-top tool window of fixed size. The window closes
 * on a left click anywhere on it, and each time it is shown it centres itself on the visible main
 * window, or else on the primary screen's free area.
 */
#include "session/u_pop.h"

#include "u_data.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {
const QColor cream(255, 251, 240);
const QColor dotColour(34, 124, 159);
constexpr int frameMsecs = 80;
} // namespace

BusyAnimation::BusyAnimation(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(frameMsecs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // With 12 frames the counter runs 0 to 11 and wraps back to 0. update() schedules a
        // repaint that reads the new value.
        m_frame = (m_frame + 1) % frameCount;
        update();
    });
}

void BusyAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal side = std::min(width(), height());
    // On the 100 by 100 window the ring's radius is 32 px and each dot's is 6.5 px, or 8.45 px for
    // the enlarged head.
    const qreal ring = side * 0.32;
    const qreal radius = side * 0.065;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < frameCount; ++i) {
        // The head is the current frame; the dots behind it fade out.
        const int behind = (m_frame - i + frameCount) % frameCount;
        QColor colour = dotColour;
        // Opacity drops by 1/9 for each step behind, with a floor of 0.15. Behind 0 gives 1.0,
        // behind 3 about 0.67, and behind 8 or more 0.15.
        colour.setAlphaF(std::max(0.15, 1.0 - behind / qreal(frameCount - 3)));
        // Dot 0 sits straight up, and the dots follow 30 degrees apart, clockwise on screen
        // because y grows downward.
        const qreal angle = 2 * M_PI * i / frameCount - M_PI / 2;
        const QPointF at(centre.x() + ring * std::cos(angle), centre.y() + ring * std::sin(angle));
        painter.setBrush(colour);
        painter.drawEllipse(at, radius * (behind == 0 ? 1.3 : 1.0), radius * (behind == 0 ? 1.3 : 1.0));
    }
}

void BusyAnimation::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    // The press still goes to the base handler after the signal.
    QWidget::mousePressEvent(event);
}

// It plays only while it can be seen.
void BusyAnimation::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusyAnimation::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

TF_pop::TF_pop(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      GIFViewer1(new BusyAnimation(this))
{
    setObjectName(QStringLiteral("TF_pop"));
    GIFViewer1->setObjectName(QStringLiteral("GIFViewer1"));
    // A request must not take the keyboard from the form that sent it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(100, 100);
    // 100/255 is about 0.39 opacity for the whole window.
    setWindowOpacity(100.0 / 255.0);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, cream);
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    // The animation covers the whole window, so every click lands on it.
    GIFViewer1->setGeometry(rect());
    connect(GIFViewer1, &BusyAnimation::clicked, this, &TF_pop::GIFViewer1Click);
    FormCreate();
}

void TF_pop::FormCreate()
{
    // The animation is drawn, not loaded, so there is nothing that could fail here.
    GIFViewer1->show();
}

void TF_pop::GIFViewer1Click()
{
    close();
}

void TF_pop::showEvent(QShowEvent *event)
{
    centreOnMainForm();
    QWidget::showEvent(event);
}

void TF_pop::centreOnMainForm()
{
    QRect area;
    if (const auto *main = qobject_cast<QWidget *>(MainWindow.data()); main && main->isVisible())
        area = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // If neither a main window nor a screen gave an area, the window keeps its position.
    if (!area.isEmpty())
        move(area.center() - rect().center());
}
