#pragma once

// Pictures of the forms: our own SVG (or PNG) files compiled into the program
// under ":/zepo/". SVG is drawn at the size it is shown, so scaled forms stay sharp.

#include <QImage>
#include <QRectF>
#include <QString>

#include <future>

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

// A picture drawn ahead on a worker thread while a form is still being made: the
// PictureBox that shows `path` at exactly that size takes the result instead of
// drawing it itself. When this ends it waits for the worker and drops what no one took.
// Only these drawings are kept on disk (the user's cache folder, one folder per build,
// one file per picture), and the next start reads them back; all other pictures are
// kept in memory for the run.
class Preparation
{
public:
    Preparation(const QString &path, const QSize &size, qreal devicePixelRatio);
    ~Preparation();
    Preparation(const Preparation &) = delete;
    Preparation &operator=(const Preparation &) = delete;

private:
    QString m_path;
    std::future<void> m_worker;
};

// The prepared picture of `path` at `size` device-independent pixels, once it is drawn
// (waiting for it), and only once; null when none was prepared at that size.
QImage takePrepared(const QString &path, const QSize &size, qreal devicePixelRatio);

} // namespace picture
