/*
 * Writes a table of texts as a one-sheet xlsx workbook through libxlsxwriter, and reads the first
 * worksheet of one back as text. Reading opens the package with minizip and streams each part
 * through a QIODevice into QXmlStreamReader. The package relationships name the workbook, and the
 * workbook's relationships name its sheets, shared strings and styles. The reader keeps the shared
 * strings, formats and 1904 date flag as state, so these must be loaded before the sheet's cells
 * become text. A broken part throws notASpreadsheet.
 */
#include "xlsxfile.h"

#include "cellformat.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <unzip.h>
#include <xlsxwriter.h>

#include <limits>
#include <memory>
#include <vector>

namespace xlsxfile {

void write(const QString &path, const QString &sheetName, const SheetRows &rows)
{
    // Rows go out in order, so each can be flushed as soon as the next begins.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        throw SheetError::cannotWrite(path);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_SHEETNAME_ALREADY_USED;
    // The first write error ends both loops. A missing sheet counts as one, so then nothing is
    // written.
    for (qsizetype r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        const QStringList &row = rows.at(r);
        // Empty texts are not written and leave their cells blank.
        for (qsizetype c = 0; c < row.size() && error == LXW_NO_ERROR; ++c)
            if (!row.at(c).isEmpty())
                error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                               row.at(c).toUtf8().constData(), nullptr);
    }
    // The workbook is closed even after an error, so it is freed. A failure of either the writes
    // or the close throws cannotWrite.
    const lxw_error closed = workbook_close(workbook);
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        throw SheetError::cannotWrite(path);
}

namespace {

// Relationship types are matched by their endings, so whatever namespace comes before them is
// accepted.
constexpr QStringView kOfficeDocument = u"/officeDocument";
constexpr QStringView kWorksheet = u"/worksheet";
constexpr QStringView kSharedStrings = u"/sharedStrings";
constexpr QStringView kStyles = u"/styles";

// The entries of a zip file, one open at a time.
class ZipArchive
{
public:
    // If the open fails, m_zip stays null, which isValid reports. read checks it before any other
    // use.
    explicit ZipArchive(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipArchive()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isValid() const { return m_zip != nullptr; }
    unzFile handle() const { return m_zip; }

    // Makes `name` the current entry; part names compare without case, as the package format says.
    bool locate(const QString &name) { return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; }

private:
    unzFile m_zip;
};

// The current entry of a zip archive, inflated as the XML reader asks for it.
class ZipEntryDevice : public QIODevice
{
public:
    explicit ZipEntryDevice(ZipArchive &zip) : m_zip(zip) {}
    ~ZipEntryDevice() override { close(); }

    // Opens the entry that the archive's last locate selected and keeps its uncompressed size for
    // size().
    bool openEntry()
    {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(m_zip.handle()) != UNZ_OK)
            return false;
        m_size = qint64(info.uncompressed_size);
        return open(QIODevice::ReadOnly);
    }
    // The minizip entry is closed only when the device is open. The destructor calls this, so
    // leaving parse frees the entry before the next locate.
    void close() override
    {
        if (isOpen())
            unzCloseCurrentFile(m_zip.handle());
        QIODevice::close();
    }
    // The declared size lets QIODevice tell the end of the entry from a pause.
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The request is capped at INT_MAX bytes because minizip returns the count read as an int.
        const unsigned chunk = unsigned(std::min<qint64>(maxSize, std::numeric_limits<int>::max()));
        const int n = unzReadCurrentFile(m_zip.handle(), data, chunk);
        // Getting no bytes before the declared size means the entry is cut short. This is reported
        // as an error (-1) rather than as no data yet.
        if (n < 0 || (n == 0 && pos() < m_size && maxSize > 0))
            return -1;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive &m_zip;
    qint64 m_size = 0;
};

struct Relationship
{
    QString type;
    QString target; // a part name inside the package
};

// Part name of a relationship target relative to the part `source`.
QString resolveTarget(const QString &source, const QString &target)
{
    // From "xl/workbook.xml", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // and "/xl/styles.xml" gives "xl/styles.xml". cleanPath also folds "../" steps.
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = source.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

// The relationships file of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relationshipsOf(const QString &part)
{
    // With no slash, left(0) is empty, so "book.xml" gives "_rels/book.xml.rels".
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Characters a text cell could not hold in XML come as _xHHHH_.
QString decodeEscapes(QString text)
{
    // In "a_x0009_b", "_x" is at 1 and "_" at 7, and the hex "0009" parses, so those seven
    // characters become a tab and the search goes on after it. A "_x" not followed by four hex
    // digits and "_" stays, and the search moves past it.
    qsizetype at = text.indexOf(u"_x");
    while (at >= 0) {
        bool ok = false;
        const ushort code =
            at + 7 <= text.size() && text.at(at + 6) == u'_' ? text.mid(at + 2, 4).toUShort(&ok, 16) : 0;
        if (ok) {
            text.replace(at, 7, QChar(code));
            at = text.indexOf(u"_x", at + 1);
        } else {
            at = text.indexOf(u"_x", at + 2);
        }
    }
    return text;
}

// A reader over a device would wait for more data after a broken entry: an error ends it.
bool more(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

class WorkbookReader
{
public:
    explicit WorkbookReader(const QString &path) : m_path(path), m_zip(path) {}

    // The order matters: the workbook's relationships are needed to choose its sheet, and shared
    // strings and styles must be loaded before readSheet turns cells into text.
    SheetRows read()
    {
        if (!m_zip.isValid())
            throw SheetError::notASpreadsheet(m_path);
        const QHash<QString, Relationship> root = relationships(QStringLiteral("_rels/.rels"), QString());
        // Without a package relationship of the office document type, the usual workbook path is
        // used.
        QString workbook = QStringLiteral("xl/workbook.xml");
        for (const Relationship &r : root)
            if (r.type.endsWith(kOfficeDocument))
                workbook = r.target;

        const QHash<QString, Relationship> parts = relationships(relationshipsOf(workbook), workbook);
        const QString sheet = firstWorksheet(workbook, parts);
        for (const Relationship &r : parts) {
            if (r.type.endsWith(kSharedStrings))
                readSharedStrings(r.target);
            else if (r.type.endsWith(kStyles))
                readStyles(r.target);
        }
        return readSheet(sheet);
    }

private:
    // Runs `handle` on every start element of the part; false when there is no such part.
    template <typename Handler> bool parse(const QString &part, Handler handle)
    {
        if (!m_zip.locate(part))
            return false;
        ZipEntryDevice device(m_zip);
        // A part that is found but cannot be opened, or whose XML breaks, throws notASpreadsheet.
        // The device closes the entry when this returns.
        if (!device.openEntry())
            throw SheetError::notASpreadsheet(m_path);
        QXmlStreamReader xml(&device);
        while (more(xml))
            if (xml.readNext() == QXmlStreamReader::StartElement)
                handle(xml);
        if (xml.hasError())
            throw SheetError::notASpreadsheet(m_path);
        return true;
    }

    QHash<QString, Relationship> relationships(const QString &part, const QString &source)
    {
        QHash<QString, Relationship> found;
        // Relationships are keyed by Id, which the workbook's sheet entries refer to. External
        // targets are not package parts and are left out.
        parse(part, [&](QXmlStreamReader &xml) {
            if (xml.name() != u"Relationship")
                return;
            const QXmlStreamAttributes a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == u"External")
                return;
            found.insert(a.value(QLatin1String("Id")).toString(),
                         {a.value(QLatin1String("Type")).toString(),
                          resolveTarget(source, a.value(QLatin1String("Target")).toString())});
        });
        return found;
    }

    // The first sheet in tab order that is a worksheet (not a chart sheet).
    QString firstWorksheet(const QString &workbook, const QHash<QString, Relationship> &parts)
    {
        QString sheet;
        const bool found = parse(workbook, [&](QXmlStreamReader &xml) {
            // The same pass reads the 1904 date flag, so m_date1904 is set before any cell is
            // read.
            if (xml.name() == u"workbookPr") {
                const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = flag == u"1" || flag == u"true";
            } else if (xml.name() == u"sheet" && sheet.isEmpty()) {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    const auto part = parts.constFind(a.value().toString());
                    if (a.name() == u"id" && part != parts.cend() && part->type.endsWith(kWorksheet))
                        sheet = part->target;
                }
            }
        });
        // A workbook part that is missing, or that has no worksheet, means the file is not a
        // spreadsheet.
        if (!found || sheet.isEmpty())
            throw SheetError::notASpreadsheet(m_path);
        return sheet;
    }

    // Text of a string item: its runs, without the phonetic guide.
    static QString itemText(QXmlStreamReader &xml)
    {
        QString text;
        const QStringView item = xml.name();
        // The name is copied because the view into the reader does not stay valid after the next
        // readNext.
        const QString end = item.toString();
        while (more(xml)) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Reading stops at the end element with the item's own name, so the whole si or is
            // element is consumed here.
            if (token == QXmlStreamReader::EndElement && xml.name() == end)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            // Phonetic runs hold t elements of their own, so they are skipped whole to keep them
            // out of the text.
            if (xml.name() == u"t")
                text += xml.readElementText();
            else if (xml.name() == u"rPh")
                xml.skipCurrentElement();
        }
        return text.contains(u"_x") ? decodeEscapes(text) : text;
    }

    void readSharedStrings(const QString &part)
    {
        parse(part, [&](QXmlStreamReader &xml) {
            // Strings are stored in file order, which is the index an s cell gives.
            if (xml.name() == u"si")
                m_strings.push_back(itemText(xml));
        });
    }

    void readStyles(const QString &part)
    {
        // Custom format codes are kept by numFmtId. For each id, its slot in m_formats is kept as
        // well, so a format is built once however many styles share it.
        QHash<int, QString> custom;
        QHash<int, int> formatOfId;
        bool inCellXfs = false;
        parse(part, [&](QXmlStreamReader &xml) {
            const QStringView name = xml.name();
            if (name == u"numFmt") {
                const QXmlStreamAttributes a = xml.attributes();
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              a.value(QLatin1String("formatCode")).toString());
            } else if (name == u"cellXfs" || name == u"cellStyleXfs" || name == u"dxfs") {
                // Only the xf elements inside cellXfs are cell styles. The flag goes off again at
                // the next cellStyleXfs or dxfs.
                inCellXfs = name == u"cellXfs";
            } else if (name == u"xf" && inCellXfs) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                auto known = formatOfId.constFind(id);
                if (known == formatOfId.cend()) {
                    m_formats.push_back(custom.contains(id) ? CellFormat(custom.value(id))
                                                            : CellFormat::builtin(id));
                    known = formatOfId.insert(id, int(m_formats.size() - 1));
                }
                // The n-th xf in cellXfs is style n, as given by a cell's s attribute. For
                // example, xfs with numFmtId 0, 14 and 0 give m_formats [builtin 0, builtin 14]
                // and m_formatOfStyle [0, 1, 0].
                m_formatOfStyle.push_back(*known);
            }
        });
    }

    const CellFormat &formatOfStyle(int style) const
    {
        // A style out of range uses a default-constructed format. This also happens when the
        // workbook had no styles part.
        static const CellFormat general;
        if (style < 0 || size_t(style) >= m_formatOfStyle.size())
            return general;
        return m_formats.at(size_t(m_formatOfStyle.at(size_t(style))));
    }

    // "AB12" -> column 27, row 11 (from 0); false for a malformed or out-of-sheet reference.
    static bool parseReference(QStringView ref, int &row, int &column)
    {
        qsizetype i = 0;
        int c = 0, r = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
            c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
            // Checking inside the loops stops a long reference before its sum can overflow.
            if (c > sheetfile::kXlsxMaxColumns)
                return false;
        }
        for (; i < ref.size() && ref.at(i).isDigit(); ++i) {
            r = r * 10 + (ref.at(i).unicode() - '0');
            if (r > sheetfile::kXlsxMaxRows)
                return false;
        }
        // A reference with trailing characters, or with no letters or no digits, such as "12" or
        // "AB", is refused.
        if (i != ref.size() || c == 0 || r == 0)
            return false;
        row = r - 1;
        column = c - 1;
        return true;
    }

    QString cellText(QStringView type, int style, const QString &value, const QString &inlineText) const
    {
        // Inline strings were read from the is element. Every other type reads the v text.
        if (type == u"inlineStr")
            return inlineText;
        if (type == u"s") {
            bool ok = false;
            // An s index outside the shared strings is a broken file, not an empty cell.
            const qsizetype index = value.toLongLong(&ok);
            if (!ok || index < 0 || size_t(index) >= m_strings.size())
                throw SheetError::notASpreadsheet(m_path);
            return m_strings.at(size_t(index));
        }
        // A boolean is true only for "1" or "true". Any other value reads as FALSE.
        if (type == u"b")
            return value.trimmed() == u"1" || value.trimmed() == u"true" ? QStringLiteral("TRUE")
                                                                         : QStringLiteral("FALSE");
        if (type == u"str" || type == u"e")
            return value;
        if (type == u"d")
            return CellFormat::isoDateTimeText(value);
        // Anything else, a number or a cell with no type, is formatted by the cell's style and the
        // 1904 flag. A value that does not parse as a number stays as written.
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? formatOfStyle(style).text(number, m_date1904) : value;
    }

    SheetRows readSheet(const QString &part)
    {
        SheetRows rows;
        // These hold the last row and column seen, -1 before any. They place rows and cells that
        // carry no r reference.
        int row = -1, column = -1;
        int cellRow = 0, cellColumn = 0, style = 0;
        QString type, value, inlineText;
        bool hasValue = false;

        // Rows and cells grow only up to a nonempty text, so empty cells add nothing. A text at
        // row 3, column 2 of an empty table makes four rows, the last with three cells.
        auto setCell = [&rows](int r, int c, const QString &text) {
            if (text.isEmpty())
                return;
            if (rows.size() <= r)
                rows.resize(r + 1);
            QStringList &cells = rows[r];
            if (cells.size() <= c)
                cells.resize(c + 1);
            cells[c] = text;
        };

        const bool found = parse(part, [&](QXmlStreamReader &xml) {
            const QStringView name = xml.name();
            if (name == u"row") {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int number = r.toInt(&ok);
                if (!r.isEmpty() && (!ok || number < 1 || number > sheetfile::kXlsxMaxRows))
                    throw SheetError::notASpreadsheet(m_path);
                // A row without r follows the previous row. A row whose r is 5 becomes index 4.
                row = r.isEmpty() ? row + 1 : number - 1;
                column = -1;
            } else if (name == u"c") {
                const QXmlStreamAttributes a = xml.attributes();
                const QStringView ref = a.value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    // A cell with no reference goes after the previous cell of its row, and into
                    // row 0 when no row came first.
                    cellRow = std::max(row, 0);
                    cellColumn = column + 1;
                } else if (!parseReference(ref, cellRow, cellColumn)) {
                    throw SheetError::notASpreadsheet(m_path);
                }
                // A cell with no reference can run past the last column, which parseReference
                // would have refused.
                if (cellColumn >= sheetfile::kXlsxMaxColumns)
                    throw SheetError::notASpreadsheet(m_path);
                column = cellColumn;
                type = a.value(QLatin1String("t")).toString();
                style = a.value(QLatin1String("s")).toInt();
                value.clear();
                inlineText.clear();
                hasValue = false;
                // The cell's children up to its end.
                while (more(xml)) {
                    const QXmlStreamReader::TokenType token = xml.readNext();
                    if (token == QXmlStreamReader::EndElement && xml.name() == u"c")
                        break;
                    if (token != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.name() == u"v") {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        inlineText = itemText(xml);
                        hasValue = true;
                    } else {
                        // Formulas and other children are skipped whole, so their text is never
                        // taken as the value.
                        xml.skipCurrentElement();
                    }
                }
                // A cell with neither v nor is holds only a style and is left empty.
                if (hasValue)
                    setCell(cellRow, cellColumn, cellText(type, style, value, inlineText));
            }
        });
        if (!found)
            throw SheetError::notASpreadsheet(m_path);
        return rows;
    }

    QString m_path;
    ZipArchive m_zip;
    bool m_date1904 = false;
    std::vector<QString> m_strings;
    std::vector<CellFormat> m_formats;
    std::vector<int> m_formatOfStyle;
};

} // namespace

// The reader owns the archive, which is closed when the temporary goes at the end of this call.
SheetRows read(const QString &path)
{
    return WorkbookReader(path).read();
}

} // namespace xlsxfile
