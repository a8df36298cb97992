#include "platform/widgets/picture.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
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
#include <optional>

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

// The folder of this build's drawings made ahead. Its name stands for what the pixels
// depend on besides the picture and its size (the program, the Qt that draws, the byte
// order they lie in), so an updated program draws its face anew and drops the old ones.
QString buildFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(QStringLiteral("%1 %2 %3 %4")
                    .arg(QString::fromLatin1(qVersion()), QSysInfo::buildAbi())
                    .arg(program.size())
                    .arg(program.lastModified().toMSecsSinceEpoch())
                    .toUtf8());
    return cache + QStringLiteral("/pictures/") + QString::fromLatin1(key.result().toHex().left(16));
}

// One file per picture in the build's folder; its name also says the pixel size, so a
// drawing of another size is not taken for it.
QString pictureStem(const QByteArray &svg)
{
    return QString::fromLatin1(QCryptographicHash::hash(svg, QCryptographicHash::Sha1).toHex().left(16)) +
           QLatin1Char('-');
}

QString cacheFile(const QString &folder, const QByteArray &svg, const QSize &pixels)
{
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + pictureStem(svg) +
           QStringLiteral("%1x%2.argb32").arg(pixels.width()).arg(pixels.height());
}

bool readCached(const QString &file, QImage &image)
{
    QFile cached(file);
    return !file.isEmpty() && cached.open(QIODevice::ReadOnly) && cached.size() == image.sizeInBytes() &&
           cached.read(reinterpret_cast<char *>(image.bits()), image.sizeInBytes()) == image.sizeInBytes();
}

// Keeps `image` as `file` and drops what an earlier build or size of the picture left.
void keepForNextStart(const QString &file, const QByteArray &svg, const QImage &image)
{
    const QFileInfo kept(file);
    if (file.isEmpty() || !QDir().mkpath(kept.path()))
        return;
    QSaveFile cached(file);
    if (!cached.open(QIODevice::WriteOnly) ||
        cached.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()) !=
            image.sizeInBytes() ||
        !cached.commit())
        return;
    const QDir folder = kept.dir();
    for (const QString &other : folder.entryList({pictureStem(svg) + QLatin1Char('*')}, QDir::Files))
        if (other != kept.fileName())
            QFile::remove(folder.filePath(other));
    QDir pictures = folder;
    pictures.cdUp();
    for (const QFileInfo &entry : pictures.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == folder.dirName())
            continue;
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// `svg` drawn at `pixels` by the SVG image plugin, stretched, on a transparent ground.
QImage rasterise(const QByteArray &svg, const QSize &pixels)
{
    QByteArray text = svg;
    QBuffer buffer(&text);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(pixels);
    QImage drawn = reader.read();
    if (drawn.isNull())
        return {};
    drawn.convertTo(QImage::Format_ARGB32_Premultiplied);
    return drawn;
}

// On the worker. A face drawn at start-up is mostly text, which an SVG draws as
// outlines; reading the drawing of an earlier start back takes a fraction of that. The
// drawing is handed over before it is written, so the form never waits for the disk.
void prepare(std::promise<QImage> result, const QString &path, const QSize &size, qreal devicePixelRatio,
             const QString &folder)
{
    const SvgSource source = svgSource(path);
    if (!source.valid) {
        result.set_value({});
        return;
    }
    const QSize pixels = size * devicePixelRatio;
    const QString file = cacheFile(folder, source.text, pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    const bool cached = readCached(file, image);
    if (!cached)
        image = rasterise(source.text, pixels);
    image.setDevicePixelRatio(devicePixelRatio);
    result.set_value(image);
    if (!cached && !image.isNull())
        keepForNextStart(file, source.text, image);
}

// The drawings of this run, by picture and pixel size; kept in memory only.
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
    std::promise<QImage> result;
    const std::shared_future<QImage> image = result.get_future().share();
    m_worker = std::async(std::launch::async, prepare, std::move(result), path, size, devicePixelRatio,
                          buildFolder());
    const QMutexLocker lock(&preparedMutex());
    preparedPictures().insert(path, {size, devicePixelRatio, image});
}

Preparation::~Preparation()
{
    {
        const QMutexLocker lock(&preparedMutex());
        preparedPictures().remove(m_path);
    }
    if (m_worker.valid())
        m_worker.wait();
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
