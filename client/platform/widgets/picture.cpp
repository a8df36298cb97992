#include "platform/widgets/picture.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QXmlStreamReader>

#include <future>
#include <memory>
#include <optional>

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

// A length of the root element in pixels; nothing for units other than pixels.
std::optional<qreal> pixels(QStringView length)
{
    length = length.trimmed();
    if (length.endsWith(QLatin1String("px")))
        length.chop(2);
    bool ok = false;
    const qreal value = length.trimmed().toDouble(&ok);
    return ok ? std::optional<qreal>(value) : std::nullopt;
}

// An SVG file as read once: its text and the size it is drawn at. Its pixels come from
// the picture cache, and only a picture not drawn before is handed to Qt's SVG image
// plugin: the SVG library is then never loaded at start-up.
struct SvgSource
{
    bool valid = false;
    QByteArray text;
    QSizeF naturalSize;
};

SvgSource readSvg(const QString &path)
{
    SvgSource source;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return source;
    source.text = file.readAll();
    QXmlStreamReader xml(source.text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("svg"))
        return source;
    source.valid = true;
    const QXmlStreamAttributes attributes = xml.attributes();
    const std::optional<qreal> width = pixels(attributes.value(QLatin1String("width")));
    const std::optional<qreal> height = pixels(attributes.value(QLatin1String("height")));
    QString box = attributes.value(QLatin1String("viewBox")).toString();
    box.replace(QLatin1Char(','), QLatin1Char(' '));
    const QStringList viewBox = box.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (width && height) {
        source.naturalSize = QSizeF(*width, *height);
    } else if (viewBox.size() == 4) {
        source.naturalSize = QSizeF(viewBox.at(2).toDouble(), viewBox.at(3).toDouble());
    } else {
        // Sizes in other units: as the SVG library reads them.
        QBuffer buffer(&source.text);
        source.naturalSize = QImageReader(&buffer, "svg").size();
    }
    return source;
}

QMutex &sourcesMutex()
{
    static QMutex mutex;
    return mutex;
}

SvgSource svgSource(const QString &path)
{
    static QHash<QString, SvgSource> sources;
    const QMutexLocker lock(&sourcesMutex());
    auto it = sources.find(path);
    if (it == sources.end())
        it = sources.insert(path, readSvg(path));
    return it.value();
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
    const auto plain = [&size] {
        QImage image(size, format);
        image.fill(Qt::transparent);
        return image;
    };
#ifdef MADV_HUGEPAGE
    constexpr size_t HugePage = size_t(2) << 20;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    // A small picture takes a few pages of the heap.
    if (bytes < HugePage / 2)
        return plain();
    const size_t length = (bytes + HugePage - 1) / HugePage * HugePage;
    // Mapped one huge page larger, so that an aligned run of them fits inside.
    void *mapped =
        mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return plain();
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
    return plain();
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

// `svg` drawn at `pixels`, stretched, on a transparent ground: read back from the picture
// cache, else drawn by the SVG image plugin and kept there.
QImage rasterise(const QByteArray &svg, const QSize &pixels)
{
    QImage image = blankImage(pixels);
    const QString cached = cacheFile(svg, pixels);
    if (readCached(cached, image))
        return image;
    QByteArray text = svg;
    QBuffer buffer(&text);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(pixels);
    QImage drawn = reader.read();
    if (drawn.isNull())
        return {};
    drawn.convertTo(QImage::Format_ARGB32_Premultiplied);
    writeCached(cached, drawn);
    return drawn;
}

// On the worker. What it draws is kept in the user's cache folder: a face drawn at
// start-up is mostly text, which an SVG draws as outlines, and reading it back takes a
// fraction of that.
QImage render(const QString &path, const QSize &size, qreal devicePixelRatio)
{
    const SvgSource source = svgSource(path);
    if (!source.valid)
        return {};
    QImage image = rasterise(source.text, size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// The drawings of this run, by picture and pixel size.
QImage rasterised(const QString &path, const QSize &pixels)
{
    static QCache<QString, QImage> drawings(64 << 20);
    static QMutex mutex;
    const QString key = path + QStringLiteral("@%1x%2").arg(pixels.width()).arg(pixels.height());
    {
        const QMutexLocker lock(&mutex);
        if (const QImage *drawn = drawings.object(key))
            return *drawn;
    }
    const SvgSource source = svgSource(path);
    QImage drawn = source.valid ? rasterise(source.text, pixels) : QImage();
    if (!drawn.isNull()) {
        const QMutexLocker lock(&mutex);
        drawings.insert(key, new QImage(drawn), qMax<qsizetype>(1, drawn.sizeInBytes()));
    }
    return drawn;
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
        // Drawn at the pixels it covers on the device, so it stays sharp when scaled.
        const QSize pixels = painter.deviceTransform().mapRect(target).size().toSize();
        if (pixels.isEmpty())
            return;
        const QImage drawn = rasterised(path, pixels);
        if (!drawn.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, drawn);
            painter.restore();
        }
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
    if (isSvg(path))
        return svgSource(path).naturalSize;
    return QSizeF(QPixmap(path).size());
}

bool exists(const QString &path)
{
    ensureResources();
    if (path.isEmpty())
        return false;
    return isSvg(path) ? svgSource(path).valid : QFile::exists(path);
}

} // namespace picture
