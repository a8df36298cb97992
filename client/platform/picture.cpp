#include "picture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QSysInfo>

#include <future>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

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

// A transparent image whose pixels lie in huge pages where the system has them. A
// fresh page costs a fault at its first touch, and a face of two megabytes has five
// hundred pages: drawn at start-up, those faults took longer than the drawing.
QImage blankImage(const QSize &size)
{
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
#ifdef MADV_HUGEPAGE
    constexpr size_t HugePage = size_t(2) << 20;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    const size_t length = (bytes + HugePage - 1) / HugePage * HugePage;
    // Mapped one huge page larger, so that an aligned run of them fits inside.
    void *mapped =
        mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage(size, format);
    auto *raw = static_cast<uchar *>(mapped);
    uchar *start = raw + (HugePage - reinterpret_cast<uintptr_t>(raw) % HugePage) % HugePage;
    if (start > raw)
        munmap(raw, size_t(start - raw));
    if (const size_t tail = size_t(raw + length + HugePage - (start + length)))
        munmap(start + length, tail);
    madvise(start, length, MADV_HUGEPAGE);
    struct Mapping
    {
        void *start;
        size_t length;
    };
    const auto unmap = [](void *mapping) {
        const std::unique_ptr<Mapping> owned(static_cast<Mapping *>(mapping));
        munmap(owned->start, owned->length);
    };
    // Fresh anonymous pages read as zero: the image starts transparent.
    return QImage(start, size.width(), size.height(), bytesPerLine, format, unmap,
                  new Mapping{start, length});
#else
    QImage image(size, format);
    image.fill(Qt::transparent);
    return image;
#endif
}

// Where a drawing made ahead is kept for the next start: the file's name stands for
// everything the pixels depend on, so a changed picture or size is simply drawn anew.
QString cacheFile(const QByteArray &svg, const QSize &pixels)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        return {};
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(svg);
    // The pixels are kept as they lie in memory: the processor's byte order is part of the key.
    key.addData(QStringLiteral("%1x%2 %3 %4")
                    .arg(pixels.width())
                    .arg(pixels.height())
                    .arg(QString::fromLatin1(qVersion()), QSysInfo::buildAbi())
                    .toUtf8());
    return folder + QStringLiteral("/pictures/") + QString::fromLatin1(key.result().toHex()) +
           QStringLiteral(".argb32");
}

bool readCached(const QString &file, QImage &image)
{
    QFile cached(file);
    return !file.isEmpty() && cached.open(QIODevice::ReadOnly) && cached.size() == image.sizeInBytes() &&
           cached.read(reinterpret_cast<char *>(image.bits()), image.sizeInBytes()) == image.sizeInBytes();
}

void writeCached(const QString &file, const QImage &image)
{
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        return;
    QSaveFile cached(file);
    if (cached.open(QIODevice::WriteOnly) && cached.write(reinterpret_cast<const char *>(image.constBits()),
                                                          image.sizeInBytes()) == image.sizeInBytes())
        cached.commit();
}

// On the worker: a renderer of its own, since the shared ones belong to the main thread.
// What it draws is kept in the user's cache folder: a face drawn at start-up is mostly
// text, which an SVG draws as outlines, and reading it back takes a fraction of that.
QImage render(const QString &path, const QSize &size, qreal devicePixelRatio)
{
    QFile source(path);
    const QByteArray svgText = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    const QSize pixels = size * devicePixelRatio;
    QImage image = blankImage(pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    const QString cached = cacheFile(svgText, pixels);
    if (readCached(cached, image))
        return image;
    QSvgRenderer svg(svgText);
    if (!svg.isValid())
        return {};
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    writeCached(cached, image);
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
