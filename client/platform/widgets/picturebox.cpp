/*
 * Paint prefers an image drawn ahead, taken once through takePrepared at the widget's size and
 * ratio. Otherwise it draws through picture::draw, either stretched over the widget or fitted and
 * centred. setPicture and resizeEvent drop the held image, so the next paint takes a matching one
 * or draws directly.
 */
#include "platform/widgets/picturebox.h"

#include "platform/widgets/picture.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QString &path)
{
    m_picture = path;
    m_prepared = QImage();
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
    // Only a stretched picture uses this path, since a prepared image covers the whole widget. The
    // result is null unless a Preparation matches the size and ratio exactly.
    if (!m_keepAspect && m_prepared.isNull())
        m_prepared = picture::takePrepared(m_picture, size(), devicePixelRatioF());
    if (!m_prepared.isNull()) {
        // Drawn unscaled; the image's device pixel ratio makes it cover the widget.
        painter.drawImage(QPointF(0, 0), m_prepared);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF target = rect();
    if (m_keepAspect) {
        const QSizeF natural = picture::naturalSize(m_picture);
        if (!natural.isEmpty()) {
            // A 200x100 picture in a 50x50 widget becomes 50x25, placed at y 12.5.
            const QSizeF fitted = natural.scaled(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        }
    }
    picture::draw(painter, target, m_picture);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    m_prepared = QImage();
    QWidget::resizeEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
