/*
 * Builds frameless modal dialogs. The constructor adds a WindowMover for dragging and a
 * FrameOverlay child that paints PaintBorder's frame. event() keeps that overlay over the whole
 * dialog and above every later child, and showEvent places the dialog once, centred on its
 * opener's window or on a screen.
 */
#include "platform/widgets/borderlessdialog.h"

#include "platform/widgets/hotspotimage.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/windowmover.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace {

// Paints the frame above the dialog's own children, which would cover it otherwise.
class FrameOverlay : public QWidget
{
public:
    explicit FrameOverlay(QWidget *dialog) : QWidget(dialog)
    {
        // Presses pass through the overlay to the controls underneath, and no background is
        // filled, so only the frame lines cover them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        PaintBorder(this, painter);
    }
};

} // namespace

void PaintBorder(QWidget *form, QPainter &painter)
{
    painter.save();
    painter.setPen(QPen(QColor(BorderColor), 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // With a one-pixel pen and no antialiasing, a w-1 by h-1 rectangle lights exactly the
    // outermost row and column of pixels.
    painter.drawRect(0, 0, form->width() - 1, form->height() - 1);
    painter.restore();
}

BorderlessDialog::BorderlessDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    m_mover = new WindowMover(this);
    // The overlay is created last, so m_frame is still null while the children made before it, and
    // the overlay itself, are added; event() passes those events on unchanged.
    m_frame = new FrameOverlay(this);
}

void BorderlessDialog::addDragHandle(QWidget *handle)
{
    m_mover->addHandle(handle);
}

void BorderlessDialog::setupTitleStrip(QWidget *strip, QLabel *title, QAbstractButton *closeButton)
{
    if (auto *picture = qobject_cast<PictureBox *>(strip))
        picture->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    if (title) {
        title->setTextFormat(Qt::PlainText);
        title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        // The caption must take presses, because it is also a drag handle.
        title->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    if (auto *skinned = qobject_cast<HotSpotImage *>(closeButton)) {
        skinned->setPicture(QStringLiteral(":/zepo/close.svg"));
        skinned->setHoverPictures(QStringLiteral(":/zepo/close_hot.svg"), QString());
    }
    if (closeButton)
        connect(closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    addDragHandle(strip);
    addDragHandle(title);
}

void BorderlessDialog::showEvent(QShowEvent *event)
{
    // Centring happens only on the first show, so a dialog shown again stays where the user
    // dragged it.
    if (!m_placed) {
        m_placed = true;
        centreOnOpener();
    }
    m_frame->setGeometry(rect());
    m_frame->raise();
    QDialog::showEvent(event);
}

bool BorderlessDialog::event(QEvent *event)
{
    if (!m_frame)
        return QDialog::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        m_frame->setGeometry(rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // A child added or polished later would be stacked above the overlay, so the overlay is
        // raised again; its own events are skipped.
        if (static_cast<QChildEvent *>(event)->child() != m_frame)
            m_frame->raise();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void BorderlessDialog::centreOnOpener()
{
    const QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    // The opener's window frame counts only while it is visible; otherwise this dialog's screen,
    // or else the primary screen, gives the area.
    if (opener && opener->isVisible())
        area = opener->frameGeometry();
    else if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}
