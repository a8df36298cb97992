/*
 * A button drawn entirely from pictures: a highlight or blank background chosen by a hover count,
 * then its face icon and caption. The count rises on entering and falls on leaving, both for this
 * widget and for each widget passed to addHoverSource, whose events arrive through the event
 * filter. The spot therefore stays lit while the pointer is over any of them. Every change
 * repaints.
 */
#include "platform/widgets/hotspotimage.h"

#include "platform/widgets/picture.h"

#include <QEnterEvent>
#include <QPainter>

HotSpotImage::HotSpotImage(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // It never takes keyboard focus; it is pressed by the mouse or by code.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void HotSpotImage::setPicture(const QString &path)
{
    m_face = path;
    update();
}

void HotSpotImage::setHoverPictures(const QString &highlight, const QString &blank)
{
    m_highlight = highlight;
    m_blank = blank;
    update();
}

void HotSpotImage::setCaptionColor(const QColor &color)
{
    m_captionColor = color;
    update();
}

void HotSpotImage::addHoverSource(QWidget *other)
{
    if (!other || other == this)
        return;
    // Each call installs one more filter. A widget added twice is filtered twice, so each of its
    // enters counts two.
    m_hoverSources.append(other);
    other->installEventFilter(this);
}

QSize HotSpotImage::sizeHint() const
{
    return {64, 64};
}

void HotSpotImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = rect();
    // A button that cannot be pressed must look so: faded, and never lit.
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The background goes first; the face and caption are painted over it.
    picture::draw(painter, area, isHighlighted() && isEnabled() ? m_highlight : m_blank);

    const QString caption = text();
    if (caption.isEmpty()) {
        picture::draw(painter, area, m_face);
        return;
    }
    QRectF captionArea = area;
    if (!m_face.isEmpty()) {
        // Icon in the upper part, caption under it, as the drawn top bar has them.
        const qreal side = qMin(area.width(), area.height()) * 0.52;
        const QRectF icon(area.center().x() - side / 2, area.top() + area.height() * 0.1, side, side);
        picture::draw(painter, icon, m_face);
        captionArea.setTop(icon.bottom() + area.height() * 0.04);
    }
    painter.setPen(isDown() ? m_captionColor.darker(125) : m_captionColor);
    painter.setFont(font());
    const int flags =
        Qt::AlignHCenter | (m_face.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextSingleLine;
    painter.drawText(captionArea, flags, caption);
}

void HotSpotImage::enterEvent(QEnterEvent *event)
{
    changeHover(+1);
    QAbstractButton::enterEvent(event);
}

void HotSpotImage::leaveEvent(QEvent *event)
{
    changeHover(-1);
    QAbstractButton::leaveEvent(event);
}

bool HotSpotImage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter)
        changeHover(+1);
    else if (event->type() == QEvent::Leave)
        changeHover(-1);
    // The filter only watches: it never consumes the event, so the source widget still gets it.
    return QAbstractButton::eventFilter(watched, event);
}

void HotSpotImage::changeHover(int delta)
{
    // Clamped at zero, so an unmatched leave cannot push the count below zero and delay the next
    // highlight.
    m_hoverCount = qMax(0, m_hoverCount + delta);
    update();
}
