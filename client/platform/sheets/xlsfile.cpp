/*
 * Writes a worksheet as a BIFF8 workbook stream inside a compound file, and reads the first
 * worksheet of such a stream back as rows of texts. Writing makes one pass over the cells into a
 * StringTable. BiffWriter then emits the globals substream, with fonts, XFs, a BOUNDSHEET and the
 * shared strings, and the worksheet substream of LABELSST records. The BOUNDSHEET offset is
 * patched once the sheet's position is known. Reading walks records with RecordReader and joins
 * CONTINUE records through ContinuedData. WorkbookReader collects formats, XFs and shared strings
 * from the globals before it turns each cell record of the sheet into text.
 */
#include "platform/sheets/xlsfile.h"

#include "platform/sheets/cellformat.h"
#include "platform/sheets/compoundfile.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace xlsfile {

namespace {

// BIFF8 record types.
enum : quint16
{
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// The largest data part of a record. The SST writer starts a CONTINUE record rather than go past
// it.
constexpr int kMaxRecordData = 8224;
constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobalsSubstream = 0x0005;
constexpr quint16 kWorksheetSubstream = 0x0010;
constexpr quint16 kCellXf = 15; // the first XF after the 15 style XFs
// The stream the workbook is written to and read from in the root storage of the compound file.
const QString kWorkbookStream = QStringLiteral("Workbook");

// ---------------------------------------------------------------------------------------------
// Writing

class BiffWriter
{
public:
    // Records are built in place: begin writes the type and a zero length and remembers where the
    // length sits, and end patches it with the bytes written since. Only one record can be open at
    // a time, since begin replaces the remembered position. For example, begin at pos 100 puts the
    // length at 102, and ending at pos 110 stores 6.
    QByteArray &bytes() { return m_out; }
    qsizetype pos() const { return m_out.size(); }

    void u8(quint8 v) { m_out.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_out.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    void begin(quint16 type)
    {
        u16(type);
        m_lengthAt = pos();
        u16(0);
    }
    void end() { qToLittleEndian(quint16(pos() - m_lengthAt - 2), m_out.data() + m_lengthAt); }
    // recordData is the data written so far into the open record. recordStart is where its type
    // field begins, which is the base the EXTSST offsets count from.
    qsizetype recordData() const { return pos() - m_lengthAt - 2; }
    qsizetype recordStart() const { return m_lengthAt - 2; }

    void record(quint16 type, std::initializer_list<quint16> words)
    {
        begin(type);
        for (const quint16 w : words)
            u16(w);
        end();
    }
    // Narrow output keeps only the low byte, so callers pass isWide's answer for the same text.
    void chars(QStringView text, bool wide)
    {
        for (const QChar c : text) {
            if (wide)
                u16(c.unicode());
            else
                u8(quint8(c.unicode()));
        }
    }
    // A string with an 8-bit length (sheet and font names).
    void shortString(QStringView text)
    {
        const bool wide = isWide(text);
        // The length is one byte of UTF-16 units. sheetfile::write passes sheet names through
        // safeSheetName, whose 31 characters are at most 62 units.
        u8(quint8(text.size()));
        u8(wide ? 1 : 0);
        chars(text, wide);
    }
    // Overwrites four bytes already written, for a value known only later, such as the sheet
    // position in BOUNDSHEET.
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, m_out.data() + at); }

    // Texts that Latin-1 holds are stored with one byte a character.
    static bool isWide(QStringView text)
    {
        for (const QChar c : text)
            if (c.unicode() > 0xFF)
                return true;
        return false;
    }

private:
    QByteArray m_out;
    qsizetype m_lengthAt = 0;
};

// The shared string table: unique texts in first-use order and where each non-empty
// cell is, row by row, with its index into the table.
struct StringTable
{
    struct Cell
    {
        // Row and column fit 16 bits because sheetfile::write refuses xls sheets beyond 65536 rows
        // or 256 columns before the writer runs.
        quint16 row;
        quint16 column;
        quint32 index;
    };
    std::vector<QString> unique;
    std::vector<Cell> cells;
    quint16 columns = 0;

    // Each text is pulled once, in row order, so cells end up sorted by row, then column, and
    // writeSheet writes them in that order. Equal texts share one index: rows [a, b] and [a] give
    // unique [a, b] and cells (0,0,0), (0,1,1), (1,0,0). Empty texts get no cell, and columns
    // becomes the widest row's count, for DIMENSIONS.
    explicit StringTable(const SheetCells &source)
    {
        QHash<QString, quint32> known;
        for (int r = 0; r < source.rowCount(); ++r) {
            const int columnCount = source.columnCount(r);
            columns = std::max(columns, quint16(columnCount));
            for (int c = 0; c < columnCount; ++c) {
                QString text = source.text(r, c);
                if (text.isEmpty())
                    continue;
                auto it = known.constFind(text);
                if (it == known.cend()) {
                    it = known.insert(text, quint32(unique.size()));
                    unique.push_back(std::move(text));
                }
                cells.push_back({quint16(r), quint16(c), *it});
            }
        }
    }
};

void writeGlobalsHead(BiffWriter &w)
{
    // The first two words are the BIFF8 version and the globals substream type, which the reader
    // checks.
    w.record(kBof, {kBiff8, kGlobalsSubstream, 0x0DBB, 0x07CC, 0, 0, 6, 0});
    w.record(kCodePage, {1200}); // UTF-16
    w.record(kWindow1, {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258});
    // Four fonts, as readers expect; the fifth index is never used in BIFF.
    for (int i = 0; i < 4; ++i) {
        w.begin(kFont);
        for (const quint16 v : {quint16(220), quint16(0), quint16(0x7FFF), quint16(400), quint16(0)})
            w.u16(v);
        w.u8(0);    // underline
        w.u8(0);    // family
        w.u8(0x86); // GB2312 character set
        w.u8(0);
        w.shortString(u"宋体");
        w.end();
    }
    // The 15 style XFs every workbook has, then the one cell XF all cells use.
    for (int i = 0; i < 16; ++i) {
        // XF 15, the last one, is kCellXf, which every LABELSST names. XFs 1 and 2 take font 1,
        // XFs 3 and 4 take font 2, and all others take font 0.
        const bool style = i < 15;
        const quint16 font = i == 1 || i == 2 ? 1 : i == 3 || i == 4 ? 2 : 0;
        w.begin(kXf);
        w.u16(font);
        w.u16(0);                        // General
        w.u16(style ? 0xFFF5 : 0x0001);  // locked; style XFs have no parent
        w.u8(0x20);                      // bottom aligned
        w.u8(0);                         // no rotation
        w.u8(0);                         // no indent
        w.u8(style && i > 0 ? 0xF4 : 0); // attributes the style XFs do not set
        w.u32(0);                        // no borders
        w.u32(0);
        w.u16(0x20C0); // default fill colours
        w.end();
    }
    w.begin(kStyle);
    w.u16(0x8000); // built-in style on XF 0
    w.u8(0);       // Normal
    w.u8(0xFF);
    w.end();
}

// SST with its CONTINUE records, then the EXTSST index into it.
void writeStringTable(BiffWriter &w, const StringTable &table)
{
    const quint32 count = quint32(table.unique.size());
    // There is one EXTSST bucket per bucketSize strings, and a bucket holds at least 8 strings.
    // 1000 strings give 1000/128 + 1 = 8 and 5000 give 40, both about 125 buckets.
    const quint32 bucketSize = std::max<quint32>(8, count / 128 + 1);
    struct Bucket
    {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    w.begin(kSst);
    // First the total of references, one per non-empty cell, then the number of unique strings.
    w.u32(quint32(table.cells.size()));
    w.u32(count);
    auto nextRecord = [&w] {
        w.end();
        w.begin(kContinue);
    };
    for (quint32 i = 0; i < count; ++i) {
        QStringView text = table.unique[i];
        const bool wide = BiffWriter::isWide(text);
        const int charSize = wide ? 2 : 1;
        // A string's header and first character never part.
        if (w.recordData() + 3 + charSize > kMaxRecordData)
            nextRecord();
        // The bucket is taken after any change of record, so its position and offset point at the
        // string's header in the record that holds it.
        if (i % bucketSize == 0)
            buckets.push_back({quint32(w.pos()), quint16(w.pos() - w.recordStart())});
        w.u16(quint16(text.size()));
        w.u8(wide ? 1 : 0);
        for (;;) {
            // room is the whole characters that still fit. At 8220 bytes of data, a narrow text
            // fits 4 more and a wide one 2. A text of 10 narrow characters there writes 4 and goes
            // on in a CONTINUE record after its flag byte.
            const qsizetype room = (kMaxRecordData - w.recordData()) / charSize;
            const qsizetype n = std::min(room, text.size());
            w.chars(text.left(n), wide);
            text = text.mid(n);
            if (text.isEmpty())
                break;
            // The rest goes on in a CONTINUE record that repeats the width flag.
            nextRecord();
            w.u8(wide ? 1 : 0);
        }
    }
    w.end();

    w.begin(kExtSst);
    // EXTSST holds the bucket size, then for each bucket the string's stream position, its offset
    // from the record start and a zero word.
    w.u16(quint16(bucketSize));
    for (const Bucket &b : buckets) {
        w.u32(b.streamPos);
        w.u16(b.recordOffset);
        w.u16(0);
    }
    w.end();
}

void writeSheet(BiffWriter &w, int rowCount, const StringTable &table)
{
    w.record(kBof, {kBiff8, kWorksheetSubstream, 0x0DBB, 0x07CC, 0, 0, 6, 0});
    // DIMENSIONS holds first row 0, one past the last row, first column 0, one past the last
    // column, then a reserved word.
    w.begin(kDimensions);
    w.u32(0);
    w.u32(quint32(rowCount));
    w.u16(0);
    w.u16(table.columns);
    w.u16(0);
    w.end();

    // One LABELSST for each non-empty cell, in the table's row order. Empty cells get no record.
    for (const StringTable::Cell &cell : table.cells) {
        w.begin(kLabelSst);
        w.u16(cell.row);
        w.u16(cell.column);
        w.u16(kCellXf);
        w.u32(cell.index);
        w.end();
    }
    w.record(kWindow2, {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0});
    w.record(kEof, {});
}

} // namespace

void write(const QString &path, const QString &sheetName, const SheetCells &cells)
{
    const StringTable table(cells);
    BiffWriter w;
    // Each LABELSST takes 14 bytes, 4 of header and 10 of data, and 4096 more bytes cover the
    // rest.
    w.bytes().reserve(qsizetype(table.cells.size()) * 14 + 4096);
    writeGlobalsHead(w);
    w.begin(kBoundSheet);
    // BOUNDSHEET must hold the stream offset of the sheet's BOF, which is known only after the
    // globals are written. So the spot is remembered and patched once they end.
    const qsizetype sheetPosAt = w.pos();
    w.u32(0); // where the sheet's BOF is, filled in below
    w.u8(0);  // visible
    w.u8(0);  // a worksheet
    w.shortString(sheetName);
    w.end();
    writeStringTable(w, table);
    w.record(kEof, {});

    // This comes right after the globals' EOF, so the current position is where writeSheet puts
    // the sheet's BOF.
    w.patch32(sheetPosAt, quint32(w.pos()));
    writeSheet(w, cells.rowCount(), table);
    // Short streams would go to the mini stream; padding keeps the workbook a plain one.
    if (w.bytes().size() < 4096)
        w.bytes().append(4096 - w.bytes().size(), '\0');

    // Truncate empties a file already there, such as the part file that sheetfile::write creates.
    // A failed open, write or flush each gives cannotWrite.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !compoundfile::writeSingleStream(file, kWorkbookStream, w.bytes()) || !file.flush())
        throw SheetError::cannotWrite(path);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Damaged data inside the stream. It never leaves read, which turns it into notASpreadsheet.
struct Corrupt
{};

// data points into the stream's bytes, so a Record is valid only while that QByteArray lives
// unchanged.
struct Record
{
    quint16 type = 0;
    const uchar *data = nullptr;
    qsizetype size = 0;
};

// The records of a stream, one after the other from any position.
class RecordReader
{
public:
    RecordReader(const QByteArray &stream, qsizetype at) : m_stream(stream), m_at(at) {}

    // Fewer than four bytes left ends the records quietly, but a header whose size runs past the
    // stream throws Corrupt. The size is a 16-bit count, so a record holds at most 65535 data
    // bytes.
    bool next(Record &r)
    {
        if (m_at + 4 > m_stream.size())
            return false;
        const uchar *p = reinterpret_cast<const uchar *>(m_stream.constData()) + m_at;
        r.type = qFromLittleEndian<quint16>(p);
        r.size = qFromLittleEndian<quint16>(p + 2);
        r.data = p + 4;
        if (m_at + 4 + r.size > m_stream.size())
            throw Corrupt();
        m_at += 4 + r.size;
        return true;
    }
    // The CONTINUE records right after the current one.
    std::vector<Record> continuation(const Record &first)
    {
        // A second reader looks ahead, so the first record that is not a CONTINUE stays unread.
        // This reader moves past the CONTINUE records only, and the caller's loop resumes after
        // them.
        std::vector<Record> parts{first};
        RecordReader ahead(m_stream, m_at);
        Record r;
        while (ahead.next(r) && r.type == kContinue) {
            parts.push_back(r);
            m_at = ahead.m_at;
        }
        return parts;
    }

private:
    const QByteArray &m_stream;
    qsizetype m_at;
};

// Bytes of a record and its CONTINUE records; a text that goes on in the next record
// starts there with a new width flag.
class ContinuedData
{
public:
    explicit ContinuedData(std::vector<Record> parts) : m_parts(std::move(parts)) {}

    // u8, u16 and u32 run across part boundaries without reading any flag byte. Only chars reads a
    // new width flag when a part ends inside a text. Past the last part, ensure throws Corrupt.
    quint8 u8()
    {
        ensure();
        return m_parts[m_part].data[m_at++];
    }
    quint16 u16()
    {
        const quint8 low = u8();
        return quint16(low | (u8() << 8));
    }
    quint32 u32()
    {
        const quint16 low = u16();
        return quint32(low) | (quint32(u16()) << 16);
    }
    void skip(quint32 n)
    {
        while (n > 0) {
            ensure();
            // Each step takes at most what is left of the current part, so a skip can span several
            // parts.
            const qsizetype step = std::min<qsizetype>(n, m_parts[m_part].size - m_at);
            m_at += step;
            n -= quint32(step);
        }
    }
    bool atEnd()
    {
        // Moves past used-up parts, empty CONTINUE records included, so the reader stands at the
        // next byte.
        while (m_part < m_parts.size() && m_at == m_parts[m_part].size)
            ++m_part, m_at = 0;
        return m_part == m_parts.size();
    }

    // cch characters, 8-bit or 16-bit by `flags`, across record boundaries.
    QString chars(quint32 cch, quint8 flags)
    {
        QString text(qsizetype(cch), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        qsizetype done = 0;
        bool wide = flags & 1;
        // For example, 10 narrow characters with 4 bytes left in the part: 4 are copied, the next
        // part's first byte sets the width, and the other 6 are read there. n is 0 when a wide
        // character has only one byte left in its part, which throws Corrupt.
        while (done < qsizetype(cch)) {
            if (m_at == m_parts[m_part].size) {
                if (++m_part == m_parts.size())
                    throw Corrupt();
                m_at = 0;
                wide = u8() & 1;
            }
            const Record &part = m_parts[m_part];
            const qsizetype avail = (part.size - m_at) / (wide ? 2 : 1);
            const qsizetype n = std::min<qsizetype>(avail, qsizetype(cch) - done);
            if (n == 0)
                throw Corrupt();
            const uchar *p = part.data + m_at;
            if (wide) {
                qFromLittleEndian<quint16>(p, n, out + done);
                m_at += 2 * n;
            } else {
                std::copy(p, p + n, out + done); // Latin-1: each byte its character
                m_at += n;
            }
            done += n;
        }
        return text;
    }

    // A string with a 16-bit length and the optional rich-text and phonetic parts.
    QString richString()
    {
        // Flag bit 3 adds a run count and bit 2 a phonetic size. Both parts follow the characters
        // and are skipped: 2 runs and 10 phonetic bytes skip 18 bytes.
        const quint16 cch = u16();
        const quint8 flags = u8();
        const quint16 runs = flags & 0x08 ? u16() : 0;
        const quint32 extra = flags & 0x04 ? u32() : 0;
        QString text = chars(cch, flags);
        skip(quint32(runs) * 4 + extra);
        return text;
    }

private:
    void ensure()
    {
        if (atEnd())
            throw Corrupt();
    }

    std::vector<Record> m_parts;
    size_t m_part = 0;
    qsizetype m_at = 0;
};

// Wraps one record as ContinuedData, for records read without their CONTINUE records.
ContinuedData single(const Record &r)
{
    return ContinuedData({r});
}

// These bounds-checked reads at a byte offset of a single record throw Corrupt past its end.
quint16 u16(const Record &r, qsizetype at)
{
    if (at + 2 > r.size)
        throw Corrupt();
    return qFromLittleEndian<quint16>(r.data + at);
}

quint32 u32(const Record &r, qsizetype at)
{
    if (at + 4 > r.size)
        throw Corrupt();
    return qFromLittleEndian<quint32>(r.data + at);
}

double f64(const Record &r, qsizetype at)
{
    if (at + 8 > r.size)
        throw Corrupt();
    const quint64 bits = qFromLittleEndian<quint64>(r.data + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double rkValue(quint32 rk)
{
    double v;
    // With bit 1 set, the upper 30 bits are a signed integer, which the signed shift keeps.
    // Otherwise they are the upper bits of a double whose low 32 bits are zero. Bit 0 divides by
    // 100: 4939 is (1234 << 2) | 3 and gives 12.34.
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return rk & 1 ? v / 100 : v;
}

QString errorText(quint8 code)
{
    // Any code not listed gives #N/A.
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

class WorkbookReader
{
public:
    WorkbookReader(const QByteArray &stream, const QString &path) : m_stream(stream), m_path(path) {}

    // The globals go first, since the sheet's cells need the shared strings, formats and date mode
    // they hold.
    SheetRows read()
    {
        const qsizetype sheetAt = readGlobals();
        readSheet(sheetAt);
        return std::move(m_rows);
    }

private:
    // Returns where the first worksheet begins.
    qsizetype readGlobals()
    {
        RecordReader records(m_stream, 0);
        Record r;
        // Only a BIFF8 globals BOF is accepted. Any other start is no workbook here.
        if (!records.next(r) || r.type != kBof || u16(r, 0) != kBiff8 || u16(r, 2) != kGlobalsSubstream)
            throw SheetError::notASpreadsheet(m_path);
        QHash<int, QString> custom;
        std::vector<int> xfFormatIds;
        qsizetype sheetAt = -1;
        while (records.next(r) && r.type != kEof) {
            switch (r.type) {
            case kFilePass:
                throw SheetError::encrypted(m_path);
            case kDateMode:
                m_date1904 = u16(r, 0) != 0;
                break;
            case kFormat: {
                // FORMAT holds the id, a 16-bit length, a width flag, then the characters.
                ContinuedData data = single(r);
                const int id = data.u16();
                const quint16 cch = data.u16();
                custom.insert(id, data.chars(cch, data.u8()));
                break;
            }
            case kXf:
                // XFs come in index order, so an XF's position in xfFormatIds is the index cells
                // name. The format id sits at offset 2.
                xfFormatIds.push_back(u16(r, 2));
                break;
            case kBoundSheet:
                // Only the first BOUNDSHEET whose type byte at offset 5 is 0, a worksheet, counts.
                // Its first four bytes are the stream position of the sheet's BOF.
                if (sheetAt < 0 && r.size > 5 && r.data[5] == 0)
                    sheetAt = qsizetype(u32(r, 0));
                break;
            case kSst:
                // continuation consumes the CONTINUE records, so the loop goes on after them.
                readStringTable(records.continuation(r));
                break;
            default:
                break;
            }
        }
        if (sheetAt < 0)
            throw SheetError::notASpreadsheet(m_path);

        // One CellFormat is made per distinct format id, and a FORMAT record's text wins over the
        // built-in format. XF format ids 0, 0, 14, 0 give two formats and an m_formatOfXf of 0, 0,
        // 1, 0.
        QHash<int, size_t> formatOfId;
        for (const int id : xfFormatIds) {
            auto known = formatOfId.constFind(id);
            if (known == formatOfId.cend()) {
                m_formats.push_back(custom.contains(id) ? CellFormat(custom.value(id))
                                                        : CellFormat::builtin(id));
                known = formatOfId.insert(id, m_formats.size() - 1);
            }
            m_formatOfXf.push_back(*known);
        }
        return sheetAt;
    }

    void readStringTable(std::vector<Record> parts)
    {
        ContinuedData data(std::move(parts));
        data.u32(); // references
        const quint32 count = data.u32();
        // The count comes from the file, so the reservation is capped at 1 << 20. Reading also
        // stops when the data ends before the count does.
        m_strings.reserve(std::min<quint32>(count, 1 << 20));
        for (quint32 i = 0; i < count && !data.atEnd(); ++i)
            m_strings.push_back(data.richString());
    }

    QString numberText(quint16 xf, double value) const
    {
        static const CellFormat general;
        // An XF index that no XF record gave falls back to a default CellFormat.
        const CellFormat &format = xf < m_formatOfXf.size() ? m_formats[m_formatOfXf[xf]] : general;
        return format.text(value, m_date1904);
    }

    void setCell(quint16 row, quint16 column, const QString &text)
    {
        // Empty texts make no cell, so rows and cells grow only as far as the last non-empty cell.
        // Resizing fills any gaps with empty strings.
        if (text.isEmpty())
            return;
        if (m_rows.size() <= row)
            m_rows.resize(qsizetype(row) + 1);
        QStringList &cells = m_rows[row];
        // A row is mostly as wide as the one before: room for that at once, not cell by
        // cell (and no more, so that one wide row leaves the others their own width).
        if (cells.isEmpty() && row > 0)
            cells.reserve(std::max<qsizetype>(m_rows.at(row - 1).size(), qsizetype(column) + 1));
        // Cells mostly come in column order: each one then goes at the end.
        if (cells.size() == column) {
            cells.append(text);
            return;
        }
        // Out of order: the row grows with empty strings up to the column, or the cell already
        // there is replaced.
        if (cells.size() < column)
            cells.resize(qsizetype(column) + 1);
        cells[column] = text;
    }

    void readSheet(qsizetype at)
    {
        RecordReader records(m_stream, at);
        Record r;
        // Only the substream type is checked here, since the position came from BOUNDSHEET.
        if (!records.next(r) || r.type != kBof || u16(r, 2) != kWorksheetSubstream)
            throw SheetError::notASpreadsheet(m_path);
        int depth = 0;       // charts and other substreams nested in the sheet
        int formulaRow = -1; // a formula cell whose text comes in the next STRING record
        quint16 formulaColumn = 0;
        while (records.next(r)) {
            // Nested BOF and EOF pairs are counted, and every record inside them is skipped. The
            // EOF at depth 0 ends the sheet.
            if (r.type == kBof) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                if (depth-- == 0)
                    return;
                continue;
            }
            if (depth > 0)
                continue;
            switch (r.type) {
            case kDimensions:
                // Room for the rows of the used range, as the writer states it, and never
                // more than a sheet holds, whatever the record says.
                if (r.size >= 8)
                    m_rows.reserve(qsizetype(std::min<quint32>(u32(r, 4), sheetfile::kXlsMaxRows)));
                break;
            case kLabelSst: {
                // An index past the shared strings read is Corrupt.
                const quint32 index = u32(r, 6);
                if (index >= m_strings.size())
                    throw Corrupt();
                setCell(u16(r, 0), u16(r, 2), m_strings[index]);
                break;
            }
            case kLabel:
            case kRString: {
                ContinuedData data = single(r);
                // Row, column and XF take 6 bytes, then come the length, the width flag and the
                // characters. RSTRING's rich-text runs after them are not read.
                data.skip(6);
                const quint16 cch = data.u16();
                setCell(u16(r, 0), u16(r, 2), data.chars(cch, data.u8()));
                break;
            }
            case kNumber:
                setCell(u16(r, 0), u16(r, 2), numberText(u16(r, 4), f64(r, 6)));
                break;
            case kRk:
                setCell(u16(r, 0), u16(r, 2), numberText(u16(r, 4), rkValue(u32(r, 6))));
                break;
            case kMulRk: {
                const quint16 row = u16(r, 0);
                const quint16 first = u16(r, 2);
                // Entries of 6 bytes, an XF and an RK, follow the row and first column, and the
                // last 2 bytes hold the last column. A record of 18 bytes gives k = 0 and 1, so
                // two cells.
                for (qsizetype k = 0; 4 + 6 * k + 6 <= r.size - 2; ++k)
                    setCell(row, quint16(first + k),
                            numberText(u16(r, 4 + 6 * k), rkValue(u32(r, 6 + 6 * k))));
                break;
            }
            case kBoolErr: {
                if (r.size < 8)
                    throw Corrupt();
                const quint8 value = r.data[6];
                // Byte 7 tells an error from a boolean, and byte 6 holds the value or the error
                // code.
                setCell(u16(r, 0), u16(r, 2), r.data[7] ? errorText(value) : booleanText(value));
                break;
            }
            case kFormula: {
                const quint16 row = u16(r, 0), column = u16(r, 2);
                if (r.size < 14)
                    throw Corrupt();
                // The 8-byte result at offset 6 is a double unless its last two bytes are both
                // 0xFF. Then byte 0 gives its kind and byte 2 the boolean or error code, and any
                // other kind makes no cell.
                const uchar *result = r.data + 6;
                if (result[6] != 0xFF || result[7] != 0xFF) {
                    setCell(row, column, numberText(u16(r, 4), f64(r, 6)));
                } else if (result[0] == 0) {
                    // A text result comes in the STRING record that follows, so the cell is
                    // remembered until then.
                    formulaRow = row;
                    formulaColumn = column;
                } else if (result[0] == 1) {
                    setCell(row, column, booleanText(result[2]));
                } else if (result[0] == 2) {
                    setCell(row, column, errorText(result[2]));
                }
                break;
            }
            case kString: {
                ContinuedData data(records.continuation(r));
                const quint16 cch = data.u16();
                const QString text = data.chars(cch, data.u8());
                // A STRING with no pending formula sets nothing, and the pending cell is cleared
                // either way.
                if (formulaRow >= 0)
                    setCell(quint16(formulaRow), formulaColumn, text);
                formulaRow = -1;
                break;
            }
            default:
                break;
            }
        }
        // The records ran out before the sheet's EOF.
        throw Corrupt(); // no end of the sheet
    }

    // A reference, so the reader must not outlive the stream. read keeps the stream alive for the
    // whole call.
    const QByteArray &m_stream;
    QString m_path;
    bool m_date1904 = false;
    std::vector<QString> m_strings;
    std::vector<CellFormat> m_formats;
    // The index of each XF's entry in m_formats, so XFs that share a format id share one
    // CellFormat.
    std::vector<size_t> m_formatOfXf;
    SheetRows m_rows;
};

} // namespace

SheetRows read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError::cannotRead(path);
    // The whole file is read into memory for readStream. A file with no Workbook stream, or no
    // compound file at all, is notASpreadsheet.
    const QByteArray bytes = file.readAll();
    const std::optional<QByteArray> stream = compoundfile::readStream(bytes, kWorkbookStream);
    if (!stream)
        throw SheetError::notASpreadsheet(path);
    try {
        // SheetErrors from the reader, such as encrypted, pass as they are. Only Corrupt is turned
        // into notASpreadsheet.
        return WorkbookReader(*stream, path).read();
    } catch (const Corrupt &) {
        throw SheetError::notASpreadsheet(path);
    }
}

} // namespace xlsfile
