/*
 * A plain-text label that is underlined while hovered. On a left-button release inside it, it
 * emits clicked and then opens its address, if it has one.
 */
#include "platform/widgets/linklabel.h"

#include "platform/widgets/urlopener.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget *parent) : LinkLabel(QString(), parent) {}

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    setUnderlined(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    setUnderlined(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label after pressing inside it counts as no click, so dragging off
    // cancels.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Emitted even when there is no address to open.
    emit clicked();
    if (!m_url.isEmpty())
        urlopener::open(m_url);
}

void LinkLabel::setUnderlined(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}
