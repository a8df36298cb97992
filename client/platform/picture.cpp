#include "picture.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <future>
#include <memory>

// Q_INIT_RESOURCE must stand outside any namespace; the pictures live in a static
// library whose resource initialiser the linker would otherwise drop.
static void initZepoResources()
{
    Q_INIT_RESOURCE(zepo);
}

namespace picture {
namespace {

void ensureResources()
{
    static const bool done = (initZepoResources(), true);
    Q_UNUSED(done);
}

bool isSvg(const QString &path)
{
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

QSvgRenderer *renderer(const QString &path)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, std::make_shared<QSvgRenderer>(path));
    return it.value()->isValid() ? it.value().get() : nullptr;
}

struct PreparedPicture
{
    QSize size;
    qreal devicePixelRatio;
    std::shared_future<QImage> image;
};

QMutex &preparedMutex()
{
    static QMutex mutex;
    return mutex;
}

// Guarded by preparedMutex.
QHash<QString, PreparedPicture> &preparedPictures()
{
    static QHash<QString, PreparedPicture> pictures;
    return pictures;
}

// On the worker: a renderer of its own, since the shared ones belong to the main thread.
QImage render(const QString &path, const QSize &size, qreal devicePixelRatio)
{
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

Preparation::Preparation(const QString &path, const QSize &size, qreal devicePixelRatio) : m_path(path)
{
    ensureResources();
    if (!isSvg(path) || size.isEmpty())
        return;
    const QMutexLocker lock(&preparedMutex());
    preparedPictures().insert(path,
                              {size, devicePixelRatio,
                               std::async(std::launch::async, render, path, size, devicePixelRatio).share()});
}

Preparation::~Preparation()
{
    std::shared_future<QImage> pending;
    {
        const QMutexLocker lock(&preparedMutex());
        pending = preparedPictures().take(m_path).image;
    }
    if (pending.valid())
        pending.wait();
}

QImage takePrepared(const QString &path, const QSize &size, qreal devicePixelRatio)
{
    std::shared_future<QImage> image;
    {
        const QMutexLocker lock(&preparedMutex());
        const auto it = preparedPictures().constFind(path);
        if (it == preparedPictures().constEnd() || it->size != size ||
            it->devicePixelRatio != devicePixelRatio)
            return {};
        image = preparedPictures().take(path).image;
    }
    return image.get();
}

void draw(QPainter &painter, const QRectF &target, const QString &path)
{
    ensureResources();
    if (path.isEmpty() || target.isEmpty())
        return;
    if (isSvg(path)) {
        if (QSvgRenderer *svg = renderer(path))
            svg->render(&painter, target);
        return;
    }
    const QPixmap raster(path);
    if (!raster.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, raster, raster.rect());
        painter.restore();
    }
}

QPixmap pixmap(const QString &path, const QSize &size, qreal devicePixelRatio)
{
    ensureResources();
    if (!exists(path) || size.isEmpty())
        return {};
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), path);
    return result;
}

QSizeF naturalSize(const QString &path)
{
    ensureResources();
    if (path.isEmpty())
        return {};
    if (isSvg(path)) {
        const QSvgRenderer *svg = renderer(path);
        return svg ? QSizeF(svg->defaultSize()) : QSizeF();
    }
    return QSizeF(QPixmap(path).size());
}

bool exists(const QString &path)
{
    ensureResources();
    if (path.isEmpty())
        return false;
    return isSvg(path) ? renderer(path) != nullptr : QFile::exists(path);
}

} // namespace picture
