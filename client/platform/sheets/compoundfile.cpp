/*
 * Reads and writes the compound file container: a header sector followed by fixed-size sectors
 * linked into chains through a FAT, with streams under 4096 bytes kept in 64-byte mini sectors
 * inside the root entry's own stream. readStream builds a Reader, whose load checks the header,
 * then fills the FAT from the header's list and any DIFAT chain, then the mini FAT. stream then
 * walks the directory by sibling links to the first stream entry whose name matches
 * case-insensitively, and gathers its chain. writeSingleStream lays out a file with one stream of
 * at least 4096 bytes: FAT, DIFAT, one directory sector, then the stream.
 */
#include "platform/sheets/compoundfile.h"

#include <QIODevice>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace compoundfile {

namespace {

// Special sector numbers that mark free sectors, chain ends, FAT and DIFAT sectors; kNoStream
// marks an absent directory link.
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifatEntries = 109;
constexpr int kEntrySize = 128;
// Streams smaller than this live in the mini stream.
constexpr quint32 kMiniStreamCutoff = 4096;
constexpr int kMiniSectorSize = 64;

// The bytes every container must start with; load checks them and writeSingleStream writes them.
const QByteArray kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// No bounds check: callers must keep the bytes read inside b.
quint16 u16At(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32At(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Read access to the sectors of one file; every chain is checked against the file's size.
class Reader
{
public:
    // Holds a reference, so the byte array must outlive the Reader.
    explicit Reader(const QByteArray &file) : m_file(file) {}

    bool load()
    {
        if (m_file.size() < 512 || !m_file.startsWith(kSignature))
            return false;
        // Shift 9 means 512-byte sectors and 12 means 4096-byte sectors.
        const quint16 shift = u16At(m_file, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sectorSize = 1 << shift;
        if (m_file.size() < m_sectorSize)
            return false;
        // Only whole sectors are read: a cut last sector is not part of the file.
        m_sectorCount = quint32(
            std::min<qsizetype>((m_file.size() - m_sectorSize) / m_sectorSize, qsizetype(kEndOfChain) - 1));
        // The FAT must be loaded first, because the mini FAT is itself a chain in the FAT.
        return loadFat() && loadMiniFat();
    }

    std::optional<QByteArray> stream(QStringView name) const
    {
        const std::optional<QByteArray> directory = chainData(u32At(m_file, 0x30), m_fat, false);
        if (!directory || directory->size() < kEntrySize)
            return std::nullopt;
        const qsizetype entries = directory->size() / kEntrySize;
        auto entryAt = [&](quint32 i) { return directory->mid(qsizetype(i) * kEntrySize, kEntrySize); };

        // The root's children form a tree through their left and right siblings.
        std::vector<quint32> pending{u32At(*directory, 76)};
        std::vector<bool> seen(size_t(entries), false);
        while (!pending.empty()) {
            const quint32 i = pending.back();
            pending.pop_back();
            if (i == kNoStream || i >= quint32(entries) || seen[i])
                continue;
            seen[i] = true;
            const QByteArray entry = entryAt(i);
            pending.push_back(u32At(entry, 68));
            pending.push_back(u32At(entry, 72));
            // The stored length is in bytes and includes the terminating null, so 18 means eight
            // characters. It is capped at the 64-byte name field.
            const int nameBytes = std::min<int>(u16At(entry, 64), 64);
            const QString entryName = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(entry.constData()), std::max(0, nameBytes / 2 - 1));
            // Only entries of type 2, streams, can match.
            if (entry.at(66) != 2 || entryName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 size = u32At(entry, 120);
            if (size < kMiniStreamCutoff)
                return miniStreamData(u32At(entry, 116), size, entryAt(0));
            // A chain shorter than the recorded size is refused; whole sectors beyond it are
            // truncated away.
            std::optional<QByteArray> data = chainData(u32At(entry, 116), m_fat, false, nullptr, size);
            if (!data || quint32(data->size()) < size)
                return std::nullopt;
            data->truncate(size);
            return data;
        }
        return std::nullopt;
    }

private:
    bool loadFat()
    {
        const quint32 fatCount = u32At(m_file, 0x2C);
        if (fatCount > m_sectorCount)
            return false;
        std::vector<quint32> fatSectors;
        // The first 109 FAT sector numbers sit in the header.
        for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32At(m_file, 0x4C + 4 * i));
        // The rest of the list is in a chain of DIFAT sectors, each ending with the next one's number.
        quint32 difat = u32At(m_file, 0x44);
        const int perDifat = m_sectorSize / 4 - 1;
        // Each DIFAT sector holds sectorSize/4 - 1 numbers plus the next DIFAT's number. The hop
        // limit stops a cycle.
        for (quint32 hops = 0; fatSectors.size() < fatCount; ++hops) {
            if (difat >= m_sectorCount || hops > m_sectorCount)
                return false;
            const qsizetype at = offsetOf(difat);
            for (int i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32At(m_file, at + 4 * i));
            difat = u32At(m_file, at + 4 * perDifat);
        }
        m_fat.reserve(size_t(fatCount) * size_t(m_sectorSize / 4));
        for (const quint32 s : fatSectors) {
            if (s >= m_sectorCount)
                return false;
            const qsizetype at = offsetOf(s);
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32At(m_file, at + 4 * i));
        }
        return true;
    }

    bool loadMiniFat()
    {
        // No mini FAT sectors; a small stream then fails chainData's range check.
        if (u32At(m_file, 0x40) == 0)
            return true;
        const std::optional<QByteArray> data = chainData(u32At(m_file, 0x3C), m_fat, false);
        if (!data)
            return false;
        for (qsizetype at = 0; at + 4 <= data->size(); at += 4)
            m_miniFat.push_back(u32At(*data, at));
        return true;
    }

    // Sector n lies one sector past the header.
    qsizetype offsetOf(quint32 sector) const { return qsizetype(sector + 1) * m_sectorSize; }

    // The sectors of a chain one after the other, each a whole sector of its source;
    // `expected` bytes, as the directory says, get room at once.
    std::optional<QByteArray> chainData(quint32 start, const std::vector<quint32> &fat, bool mini,
                                        const QByteArray *container = nullptr, quint32 expected = 0) const
    {
        const int size = mini ? kMiniSectorSize : m_sectorSize;
        const QByteArray &source = mini ? *container : m_file;
        const qsizetype sectors = mini ? source.size() / size : qsizetype(m_sectorCount);
        QByteArray data;
        // A size beyond the file is a lie of the directory: the chain check refuses it below.
        if (expected <= quint64(sectors) * quint64(size))
            data.reserve(qsizetype(expected) + size);
        // fat[s] is read only after s has passed the range checks. Special values such as
        // kFreeSector fail them, and the hop limit breaks cycles.
        for (quint32 s = start, hops = 0; s != kEndOfChain; s = fat[s], ++hops) {
            if (s >= fat.size() || qsizetype(s) >= sectors || hops > fat.size())
                return std::nullopt;
            const qsizetype at = mini ? qsizetype(s) * size : offsetOf(s);
            data.append(source.constData() + at, size);
        }
        return data;
    }

    std::optional<QByteArray> miniStreamData(quint32 start, quint32 size, const QByteArray &root) const
    {
        // The mini stream is the root entry's own chain in the regular FAT; the small stream's
        // chain then runs through the mini FAT within it.
        const std::optional<QByteArray> container = chainData(u32At(root, 116), m_fat, false);
        if (!container)
            return std::nullopt;
        std::optional<QByteArray> data = chainData(start, m_miniFat, true, &*container);
        if (!data || quint32(data->size()) < size)
            return std::nullopt;
        data->truncate(size);
        return data;
    }

    const QByteArray &m_file;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
};

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray &b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

QByteArray directoryEntry(QStringView name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(kEntrySize, '\0');
    // Names are cut to 31 units; the zero terminator is already in the buffer.
    for (qsizetype i = 0; i < name.size() && i < 31; ++i)
        put16(e, 2 * i, name.at(i).unicode());
    // "Root Entry" has 10 characters, so 22 bytes.
    put16(e, 64, quint16(2 * (std::min<qsizetype>(name.size(), 31) + 1)));
    e[66] = char(type);
    e[67] = 1; // black: a tree of one node
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

// Padding entries with every link set to kNoStream.
QByteArray unusedEntry()
{
    QByteArray e(kEntrySize, '\0');
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, kNoStream);
    return e;
}

} // namespace

std::optional<QByteArray> readStream(const QByteArray &file, QStringView name)
{
    Reader reader(file);
    if (!reader.load())
        return std::nullopt;
    return reader.stream(name);
}

bool writeSingleStream(QIODevice &out, QStringView name, const QByteArray &stream)
{
    constexpr quint32 sectorSize = 512;
    constexpr quint32 perFat = sectorSize / 4;
    constexpr quint32 perDifat = perFat - 1;
    // No mini stream is written, so streams below the cutoff are refused.
    if (quint32(stream.size()) < kMiniStreamCutoff || quint64(stream.size()) > 0x7FFFFFFF)
        return false;

    // Sectors: the FAT, then the DIFAT, one directory sector, then the stream.
    const quint32 streamSectors = quint32((quint64(stream.size()) + sectorSize - 1) / sectorSize);
    quint32 fatSectors = 0, difatSectors = 0;
    // The FAT must also cover its own and the DIFAT's sectors, so the counts are recomputed until
    // stable. A 10000-byte stream takes 20 sectors: the first pass gives 21 in all and 1 FAT
    // sector, the second 22 and still 1.
    for (;;) {
        const quint32 total = fatSectors + difatSectors + 1 + streamSectors;
        const quint32 needFat = (total + perFat - 1) / perFat;
        const quint32 needDifat = needFat > quint32(kHeaderDifatEntries)
                                      ? (needFat - kHeaderDifatEntries + perDifat - 1) / perDifat
                                      : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstDifat = fatSectors;
    const quint32 directorySector = fatSectors + difatSectors;
    const quint32 firstStream = directorySector + 1;

    // 0xFF marks every other slot as free. The directory is a one-sector chain and the stream's
    // sectors chain in order.
    QByteArray fat(qsizetype(fatSectors) * sectorSize, '\xFF');
    for (quint32 i = 0; i < fatSectors; ++i)
        put32(fat, 4 * i, kFatSector);
    for (quint32 i = 0; i < difatSectors; ++i)
        put32(fat, 4 * (firstDifat + i), kDifatSector);
    put32(fat, 4 * directorySector, kEndOfChain);
    for (quint32 i = 0; i < streamSectors; ++i)
        put32(fat, 4 * (firstStream + i), i + 1 < streamSectors ? firstStream + i + 1 : kEndOfChain);

    QByteArray header(sectorSize, '\0');
    header.replace(0, kSignature.size(), kSignature);
    put16(header, 0x18, 0x003E); // minor version
    put16(header, 0x1A, 0x0003); // major version: 512-byte sectors
    put16(header, 0x1C, 0xFFFE); // little-endian
    put16(header, 0x1E, 9);
    // Mini sectors are 2^6 = 64 bytes.
    put16(header, 0x20, 6);
    put32(header, 0x2C, fatSectors);
    put32(header, 0x30, directorySector);
    put32(header, 0x38, kMiniStreamCutoff);
    put32(header, 0x3C, kEndOfChain);
    put32(header, 0x44, difatSectors ? firstDifat : kEndOfChain);
    put32(header, 0x48, difatSectors);
    // FAT sectors are numbered from 0, so the header lists 0 up to 108.
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        put32(header, 0x4C + 4 * i, quint32(i) < fatSectors ? quint32(i) : kFreeSector);

    // These continue the list from FAT index 109, 127 per sector, with the last slot linking the
    // next DIFAT sector or ending the chain.
    QByteArray difat(qsizetype(difatSectors) * sectorSize, '\xFF');
    for (quint32 k = 0; k < difatSectors; ++k) {
        for (quint32 i = 0; i < perDifat; ++i) {
            const quint32 fatIndex = kHeaderDifatEntries + k * perDifat + i;
            if (fatIndex < fatSectors)
                put32(difat, (k * perFat + i) * 4, fatIndex);
        }
        put32(difat, (k * perFat + perDifat) * 4, k + 1 < difatSectors ? firstDifat + k + 1 : kEndOfChain);
    }

    // Type 5 is the root; its child 1 is the stream entry, and start kEndOfChain with size 0 means
    // no mini stream.
    QByteArray directory = directoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0);
    directory += directoryEntry(name, 2, kNoStream, firstStream, quint32(stream.size()));
    // Two unused entries fill the 512-byte directory sector.
    directory += unusedEntry();
    directory += unusedEntry();

    // Zero bytes when the stream already fills whole sectors.
    const QByteArray padding((sectorSize - stream.size() % sectorSize) % sectorSize, '\0');
    // The write order matches the sector numbering; any short write returns false.
    const QByteArray *parts[] = {&header, &fat, &difat, &directory, &stream, &padding};
    for (const QByteArray *part : parts)
        if (out.write(*part) != part->size())
            return false;
    return true;
}

} // namespace compoundfile
