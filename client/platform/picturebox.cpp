/*
 * A clickable widget that paints one picture, either stretched over its whole rectangle or, when
 * keeping aspect, centred at the largest size with the picture's own proportions that fits. Both
 * setters store the value and ask for a repaint.
 */
#include "picturebox.h"

#include "picture.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QString &path)
{
    m_picture = path;
    update();
}

void PictureBox::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF target = rect();
    if (m_keepAspect) {
        const QSizeF natural = picture::naturalSize(m_picture);
        if (!natural.isEmpty()) {
            const QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
            // A 100x50 picture in a 200x200 box becomes 200x100, centred at y 50 to 150.
            target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        }
    }
    picture::draw(painter, target, m_picture);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // A press inside followed by a release outside the box emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
