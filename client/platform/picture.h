#pragma once

// Pictures of the forms: our own SVG (or PNG) files compiled into the program
// under ":/zepo/". SVG is drawn at the size it is shown, so scaled forms stay sharp.

#include <QRectF>
#include <QString>

class QPainter;
class QPixmap;
class QSize;
class QSizeF;

namespace picture {

// Draws the picture at `path` stretched into `target`; nothing when it cannot be loaded.
void draw(QPainter &painter, const QRectF &target, const QString &path);

// The picture rendered at `size` device-independent pixels (null when it cannot be loaded).
QPixmap pixmap(const QString &path, const QSize &size, qreal devicePixelRatio = 1.0);

// The size the picture was drawn at (empty when it cannot be loaded).
QSizeF naturalSize(const QString &path);

// Whether `path` names a picture that can be drawn.
bool exists(const QString &path);

} // namespace picture
