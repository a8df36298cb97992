/*
 * Writes and reads .xlsx workbooks. Writing streams the cells row by row through libxlsxwriter in
 * constant-memory mode, and escapes any text that already looks like an _xHHHH_ escape. Reading
 * opens the package with minizip and follows its relationships from "_rels/.rels" to the workbook,
 * then to its first worksheet, shared strings and styles, and scans each part's XML with
 * XmlScanner. InflatedEntry feeds that XML from a second thread. WorkbookReader loads the shared
 * strings and number formats before the sheet, because sheet cells refer to both by index.
 */
#include "platform/sheets/xlsxfile.h"

#include "platform/sheets/cellformat.h"
#include "platform/sheets/xmlscanner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>

#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace xlsxfile {

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether `text` holds _xHHHH_ at `at`: how a text cell stores a character XML cannot hold.
bool isEscapeAt(QStringView text, qsizetype at)
{
    // An escape is exactly seven characters: underscore, x, four hex digits, underscore. The
    // length check comes first so every indexed read stays inside the text; "_x0041_" at 0 passes
    // with size 7.
    if (at + 7 > text.size() || text.at(at) != u'_' || text.at(at + 1) != u'x' || text.at(at + 6) != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isHexDigit(text.at(i)))
            return false;
    return true;
}

// A text that only looks like an escape keeps its underscore as _x005F_, as office
// programs write it, or every reader would turn "_x0041_" into "A".
QString escapeUnderscores(const QString &text)
{
    QString escaped;
    qsizetype from = 0;
    bool found = false;
    // For "a_x0041_" the match at 1 copies "a", adds "_x005F" and keeps `from` at the match, so
    // the remainder "_x0041_" follows whole: "a_x005F_x0041_".
    for (qsizetype at = text.indexOf(u"_x"); at >= 0; at = text.indexOf(u"_x", at + 1)) {
        if (!isEscapeAt(text, at))
            continue;
        escaped += QStringView(text).mid(from, at - from);
        escaped += u"_x005F";
        from = at;
        found = true;
    }
    // With no real escape the input comes back as is, with no copy built.
    if (!found)
        return text;
    escaped += QStringView(text).mid(from);
    return escaped;
}

// Deleter for the unique_ptr below, so an exception before closing still frees the workbook.
struct WorkbookFree
{
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

void write(const QString &path, const QString &sheetName, const SheetCells &cells)
{
    // Rows go out in order, so each can be flushed as soon as the next begins.
    lxw_workbook_options options{};
    // In this mode a row must be complete before a later one is started, which the loop keeps by
    // walking r upward and c within each row.
    options.constant_memory = LXW_TRUE;
    // The C library takes a path in the local 8-bit file name encoding.
    const QByteArray file = QFile::encodeName(path);
    // Freed unwritten when taking the cells throws.
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(file.constData(), &options));
    if (!workbook)
        throw SheetError::cannotWrite(path);
    // A null sheet, whatever the reason, is turned into a non-zero error so the loops never run
    // and the call ends in cannotWrite after the workbook is closed.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), sheetName.toUtf8().constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_SHEETNAME_ALREADY_USED;
    // Two buffers for every cell's UTF-8: no allocation per cell. The writer wants the
    // text ended by a zero, which a view of the cells lacks.
    std::string made;
    // `cell` holds the zero-ended copy handed to the writer; both buffers keep their capacity from
    // cell to cell.
    std::string cell;
    for (int r = 0; r < cells.rowCount() && error == LXW_NO_ERROR; ++r) {
        const int columns = cells.columnCount(r);
        for (int c = 0; c < columns && error == LXW_NO_ERROR; ++c) {
            const std::string_view text = cells.utf8(r, c, made);
            // Empty cells are skipped, so no string record is written for them.
            if (text.empty())
                continue;
            // Only texts that contain "_x" take the round trip through QString; all others are
            // copied straight.
            if (text.find("_x") == std::string_view::npos)
                cell.assign(text);
            else
                cell =
                    escapeUnderscores(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
            // Any error stops both loops; the casts rely on the rows fitting the format, as the
            // header requires.
            error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.c_str(), nullptr);
        }
    }
    // workbook_close writes and frees the workbook, so ownership is released first to avoid a
    // second free. It runs even after a write error, and either failure throws.
    const lxw_error closed = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR)
        throw SheetError::cannotWrite(path);
}

namespace {

// Relationship types are matched by their ending, so the namespace at the front of the type URI
// does not matter.
constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kWorksheet = "/worksheet";
constexpr std::string_view kSharedStrings = "/sharedStrings";
constexpr std::string_view kStyles = "/styles";

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Succeeds only when the whole text is a number: empty text or "12a" fails.
template <typename T> bool parseNumber(std::string_view text, T &value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Lists grow by half again, never one element at a time.
template <typename List> void growTo(List &list, qsizetype size)
{
    // With capacity 100 and a wanted size of 101, this reserves max(101, 100 + 50 + 8) = 158, so a
    // row filled cell by cell reallocates only a few times.
    if (list.size() >= size)
        return;
    if (list.capacity() < size)
        list.reserve(std::max(size, list.capacity() + list.capacity() / 2 + 8));
    list.resize(size);
}

QString utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The entries of a zip file, one open at a time.
class ZipArchive
{
public:
    // unzOpen64 gives null when the file cannot be opened as a zip; isValid reports that.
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
    bool locate(const std::string &name) { return unzLocateFile(m_zip, name.c_str(), 2) == UNZ_OK; }

private:
    unzFile m_zip;
};

// The current entry of an archive, inflated on a second thread ahead of the reader:
// inflating a large sheet takes about as long as reading its XML.
class InflatedEntry
{
public:
    // The thread starts in the body, after every member it uses has been initialised.
    explicit InflatedEntry(ZipArchive &zip) : m_zip(zip), m_open(unzOpenCurrentFile(zip.handle()) == UNZ_OK)
    {
        if (m_open)
            m_thread = std::thread([this] { inflate(); });
    }
    // Setting m_stop wakes a producer waiting for room. The join must come before closing the
    // current file, because the thread reads from it.
    ~InflatedEntry()
    {
        if (!m_open)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
        unzCloseCurrentFile(m_zip.handle());
    }
    InflatedEntry(const InflatedEntry &) = delete;
    InflatedEntry &operator=(const InflatedEntry &) = delete;

    bool isOpen() const { return m_open; }

    // Up to `size` bytes: how many, 0 at the end, -1 for a damaged entry.
    qint64 read(char *data, qint64 size)
    {
        // The reader waits only when its current block is used up; m_block and m_at are touched by
        // this thread alone, so they need no lock.
        if (m_at == m_block.size()) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Blocks already queued are handed out before the end or a failure is reported, so
            // data inflated before damage still arrives.
            m_changed.wait(lock, [this] { return !m_blocks.empty() || m_finished; });
            if (m_blocks.empty())
                return m_failed ? -1 : 0;
            m_block = std::move(m_blocks.front());
            m_blocks.pop_front();
            m_at = 0;
            lock.unlock();
            // Taking a block frees a slot, and this wakes the producer waiting on kBlocksAhead.
            m_changed.notify_all();
        }
        // With 144 bytes left in a block and 1000 asked for, this returns 144; the caller reads
        // again for the rest.
        const size_t n = std::min(size_t(size), m_block.size() - m_at);
        std::memcpy(data, m_block.data() + m_at, n);
        m_at += n;
        return qint64(n);
    }

private:
    // At most 4 blocks of 256 KiB wait ahead of the reader, plus the one being read and the one
    // being inflated.
    static constexpr size_t kBlock = 256 * 1024;
    static constexpr size_t kBlocksAhead = 4;

    void inflate()
    {
        for (;;) {
            std::string block(kBlock, '\0');
            // Inflating runs outside the lock, so the reader consumes blocks meanwhile; 0 means
            // the entry's end and a negative value a read error.
            const int n = unzReadCurrentFile(m_zip.handle(), block.data(), unsigned(block.size()));
            std::unique_lock<std::mutex> lock(m_mutex);
            if (n <= 0) {
                m_failed = n < 0;
                m_finished = true;
                lock.unlock();
                m_changed.notify_all();
                return;
            }
            block.resize(size_t(n));
            // The producer stalls while four blocks are queued, or stops for the destructor,
            // dropping the block.
            m_changed.wait(lock, [this] { return m_blocks.size() < kBlocksAhead || m_stop; });
            if (m_stop)
                return;
            m_blocks.push_back(std::move(block));
            lock.unlock();
            m_changed.notify_all();
        }
    }

    ZipArchive &m_zip;
    const bool m_open;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_blocks; // inflated, not yet read
    bool m_finished = false;
    bool m_failed = false;
    bool m_stop = false;
    std::string m_block; // the block being read, by the reader's thread only
    size_t m_at = 0;
};

struct Relationship
{
    std::string type;
    std::string target; // a part name inside the package
};

using Relationships = std::unordered_map<std::string, Relationship>;

// Part name of a relationship target relative to the part `source`.
std::string resolveTarget(const std::string &source, std::string_view target)
{
    // Source "xl/workbook.xml" and target "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml";
    // "/xl/styles.xml" gives "xl/styles.xml". cleanPath folds any "../", and an empty source
    // leaves the target as it is.
    QString path;
    if (!target.empty() && target.front() == '/') {
        path = utf8(target.substr(1));
    } else {
        const size_t slash = source.rfind('/');
        path = utf8(slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + utf8(target);
    }
    return QDir::cleanPath(path).toStdString();
}

// The relationships file of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationshipsOf(const std::string &part)
{
    // A part without a slash, such as "a.xml", gives "_rels/a.xml.rels".
    const size_t slash = part.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return part.substr(0, name) + "_rels/" + part.substr(name) + ".rels";
}

// Characters a text cell could not hold in XML come as _xHHHH_ (an underscore as _x005F_).
QString decodeEscapes(QString text)
{
    // The seven characters become one, and the search resumes one past it, so the new character is
    // never read again: "_x005F_x0041_" becomes "_x0041_" and stays so.
    for (qsizetype at = text.indexOf(u"_x"); at >= 0; at = text.indexOf(u"_x", at + 1)) {
        if (isEscapeAt(text, at))
            text.replace(at, 7, QChar(QStringView(text).mid(at + 2, 4).toUShort(nullptr, 16)));
    }
    return text;
}

// A column's repeated cell texts (units, classes, prices) share one QString: fewer
// allocations and less memory for long lists.
class RepeatedTexts
{
public:
    // Texts are keyed per column. The lookup wraps the key without copying, and `make` runs only
    // on a miss. Once a column holds 1024 texts, new ones are still returned but not stored.
    template <typename Make> QString get(int column, const std::string &key, Make make)
    {
        if (size_t(column) >= m_columns.size())
            m_columns.resize(size_t(column) + 1);
        QHash<QByteArray, QString> &seen = m_columns[size_t(column)];
        const auto known = seen.constFind(QByteArray::fromRawData(key.data(), qsizetype(key.size())));
        if (known != seen.cend())
            return *known;
        QString text = make();
        if (seen.size() < kMaxPerColumn)
            seen.insert(QByteArray(key.data(), qsizetype(key.size())), text);
        return text;
    }

private:
    // A column of names or codes repeats nothing: it stops growing here.
    static constexpr qsizetype kMaxPerColumn = 1024;
    std::vector<QHash<QByteArray, QString>> m_columns;
};

// Holds everything read from one workbook: the zip, the shared strings, the style-to-format
// tables, the per-column text cache and buffers reused from cell to cell.
class WorkbookReader
{
public:
    // A zip that fails to open is reported by read(), not here.
    explicit WorkbookReader(const QString &path) : m_path(path), m_zip(path) {}

    SheetRows read()
    {
        if (!m_zip.isValid())
            throw SheetError::notASpreadsheet(m_path);
        // This default stays when the root relationships are missing or name no office document.
        std::string workbook = "xl/workbook.xml";
        for (const auto &[id, r] : relationships("_rels/.rels", std::string()))
            if (endsWith(r.type, kOfficeDocument))
                workbook = r.target;

        // Workbook relationships resolve relative to the workbook part, and the first worksheet is
        // picked by them.
        const Relationships parts = relationships(relationshipsOf(workbook), workbook);
        const std::string sheet = firstWorksheet(workbook, parts);
        // Both tables must be loaded before the sheet, whose cells index shared strings and
        // styles.
        for (const auto &[id, r] : parts) {
            if (endsWith(r.type, kSharedStrings))
                readSharedStrings(r.target);
            else if (endsWith(r.type, kStyles))
                readStyles(r.target);
        }
        return readSheet(sheet);
    }

private:
    // Runs `handle` on every start element of the part; false when there is no such part.
    template <typename Handler> bool parse(const std::string &part, Handler handle)
    {
        // A missing part returns false for the caller to judge; a part that is present but cannot
        // be opened or parsed throws.
        if (!m_zip.locate(part))
            return false;
        InflatedEntry entry(m_zip);
        if (!entry.isOpen())
            throw SheetError::notASpreadsheet(m_path);
        XmlScanner xml([&entry](char *data, qint64 size) { return entry.read(data, size); });
        for (XmlScanner::Token t = xml.next(); t != XmlScanner::Token::End; t = xml.next()) {
            if (t == XmlScanner::Token::Error)
                throw SheetError::notASpreadsheet(m_path);
            if (t == XmlScanner::Token::StartElement)
                handle(xml);
        }
        return true;
    }

    Relationships relationships(const std::string &part, const std::string &source)
    {
        Relationships found;
        parse(part, [&](XmlScanner &xml) {
            // External targets are not package parts, so they are skipped. With a repeated Id,
            // emplace keeps the first.
            if (xml.name() != "Relationship" || xml.attribute("TargetMode") == "External")
                return;
            Relationship r;
            r.type = xml.attribute("Type");
            r.target = resolveTarget(source, xml.attribute("Target"));
            found.emplace(std::string(xml.attribute("Id")), std::move(r));
        });
        return found;
    }

    // The first sheet in tab order that is a worksheet (not a chart sheet).
    std::string firstWorksheet(const std::string &workbook, const Relationships &parts)
    {
        std::string sheet;
        // The date1904 flag is picked up in the same pass; `sheet.empty()` makes the first
        // matching sheet win.
        const bool found = parse(workbook, [&](XmlScanner &xml) {
            if (xml.name() == "workbookPr") {
                const std::string_view flag = xml.attribute("date1904");
                m_date1904 = flag == "1" || flag == "true";
            } else if (xml.name() == "sheet" && sheet.empty()) {
                const auto part = parts.find(std::string(xml.attribute("id")));
                if (part != parts.end() && endsWith(part->second.type, kWorksheet))
                    sheet = part->second.target;
            }
        });
        if (!found || sheet.empty())
            throw SheetError::notASpreadsheet(m_path);
        return sheet;
    }

    // The UTF-8 text of a string item (<si>, <is>) into m_itemText: its runs, without the phonetic guide.
    void collectItem(XmlScanner &xml)
    {
        m_itemText.clear();
        // Depth counts nested elements of the item; "t" and "rPh" do not raise it, so their
        // readers are relied on to leave the scanner past their own end.
        for (int depth = 1; depth > 0;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::EndElement) {
                --depth;
            } else if (t == XmlScanner::Token::StartElement) {
                if (xml.name() == "t")
                    xml.appendElementText(m_itemText);
                else if (xml.name() == "rPh")
                    xml.skipElement();
                else
                    ++depth;
            } else if (t != XmlScanner::Token::Characters) {
                // End or error of input ends the item; the caller's loop then meets it.
                break;
            }
        }
    }

    QString itemText() const
    {
        const QString text = utf8(m_itemText);
        // Decoding runs only when "_x" occurs.
        return text.contains(u"_x") ? decodeEscapes(text) : text;
    }

    void readSharedStrings(const std::string &part)
    {
        parse(part, [&](XmlScanner &xml) {
            if (xml.name() == "si") {
                collectItem(xml);
                // The position in m_strings matches the item's place in the table, which is the
                // index that "s" cells hold.
                m_strings.push_back(itemText());
            }
        });
    }

    void readStyles(const std::string &part)
    {
        std::unordered_map<int, QString> custom;
        std::unordered_map<int, int> formatOfId;
        bool inCellXfs = false;
        parse(part, [&](XmlScanner &xml) {
            const std::string_view name = xml.name();
            int id = 0;
            if (name == "numFmt") {
                if (parseNumber(xml.attribute("numFmtId"), id))
                    custom[id] = utf8(xml.attribute("formatCode"));
            } else if (name == "cellXfs" || name == "cellStyleXfs" || name == "dxfs") {
                inCellXfs = name == "cellXfs";
            } else if (name == "xf" && inCellXfs) {
                // A missing or bad numFmtId leaves id 0, which goes to CellFormat::builtin(0).
                parseNumber(xml.attribute("numFmtId"), id);
                auto known = formatOfId.find(id);
                if (known == formatOfId.end()) {
                    const auto code = custom.find(id);
                    // A custom code overrides a built-in one with the same id, and each distinct
                    // id builds one CellFormat.
                    m_formats.push_back(code != custom.end() ? CellFormat(code->second)
                                                             : CellFormat::builtin(id));
                    known = formatOfId.emplace(id, int(m_formats.size() - 1)).first;
                }
                // The position in m_formatOfStyle is the xf's index in cellXfs.
                m_formatOfStyle.push_back(known->second);
            }
        });
    }

    const CellFormat &formatOfStyle(int style) const
    {
        // A style beyond the table, or any style when there was no styles part, is formatted as
        // General.
        static const CellFormat general;
        if (style < 0 || size_t(style) >= m_formatOfStyle.size())
            return general;
        return m_formats.at(size_t(m_formatOfStyle.at(size_t(style))));
    }

    // "AB12" -> column 27, row 11 (from 0); false for a malformed or out-of-sheet reference.
    static bool parseReference(std::string_view ref, int &row, int &column)
    {
        // "AB12": A gives 1, B gives 1*26 + 2 = 28, so column 27; digits 12 give row 11. Limits
        // are checked as each digit adds, before the value can overflow, and "$A$1" fails.
        size_t i = 0;
        int c = 0, r = 0;
        for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i) {
            c = c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
            if (c > sheetfile::kXlsxMaxColumns)
                return false;
        }
        for (; i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])); ++i) {
            r = r * 10 + (ref[i] - '0');
            if (r > sheetfile::kXlsxMaxRows)
                return false;
        }
        if (i != ref.size() || c == 0 || r == 0)
            return false;
        row = r - 1;
        column = c - 1;
        return true;
    }

    QString valueText(std::string_view type, int style, const std::string &value) const
    {
        // A boolean shows as TRUE only for "1" or "true".
        if (type == "b")
            return value == "1" || value == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Formula strings and error values show as written.
        if (type == "str" || type == "e")
            return utf8(value);
        if (type == "d")
            return CellFormat::isoDateTimeText(utf8(value));
        double number = 0;
        // A value that is not a number is kept as its text.
        if (!parseNumber(std::string_view(value), number))
            return utf8(value);
        return formatOfStyle(style).text(number, m_date1904);
    }

    QString sharedString(const std::string &value) const
    {
        size_t index = 0;
        // An index outside the table means a damaged file.
        if (!parseNumber(std::string_view(value), index) || index >= m_strings.size())
            throw SheetError::notASpreadsheet(m_path);
        return m_strings[index];
    }

    SheetRows readSheet(const std::string &part)
    {
        SheetRows rows;
        int row = -1, column = -1;
        const bool found = parse(part, [&](XmlScanner &xml) {
            if (xml.name() == "row") {
                const std::string_view r = xml.attribute("r");
                int number = 0;
                if (!r.empty() && (!parseNumber(r, number) || number < 1 || number > sheetfile::kXlsxMaxRows))
                    throw SheetError::notASpreadsheet(m_path);
                // A row without "r" follows the one before: after r="5" it becomes index 5.
                row = r.empty() ? row + 1 : number - 1;
                // Columns restart with each row, so a cell without "r" goes to column 0.
                column = -1;
            } else if (xml.name() == "c") {
                readCell(xml, rows, row, column);
            }
        });
        if (!found)
            throw SheetError::notASpreadsheet(m_path);
        // The last row is finished here, since no later cell does it.
        finishRow(rows);
        return rows;
    }

    void readCell(XmlScanner &xml, SheetRows &rows, int row, int &column)
    {
        // A cell without "r" takes the next column of the current row; a cell before any row
        // element lands in row 0.
        int cellRow = std::max(row, 0), cellColumn = column + 1;
        const std::string_view ref = xml.attribute("r");
        if (!ref.empty() && !parseReference(ref, cellRow, cellColumn))
            throw SheetError::notASpreadsheet(m_path);
        // A referenced column is already below the limit; this catches cells without "r" counted
        // past the last column.
        if (cellColumn >= sheetfile::kXlsxMaxColumns)
            throw SheetError::notASpreadsheet(m_path);
        column = cellColumn;
        // The type is kept as its own string since it is still used after the scanner has moved
        // past the cell's start element.
        const std::string type(xml.attribute("t"));
        int style = 0;
        parseNumber(xml.attribute("s"), style);

        std::string &value = m_value;
        value.clear();
        bool hasValue = false, isInline = false;
        for (int depth = 1; depth > 0;) {
            const XmlScanner::Token t = xml.next();
            if (t == XmlScanner::Token::EndElement) {
                --depth;
            } else if (t == XmlScanner::Token::StartElement) {
                if (xml.name() == "v") {
                    xml.appendElementText(value);
                    hasValue = true;
                } else if (xml.name() == "is") {
                    collectItem(xml);
                    hasValue = isInline = true;
                } else {
                    xml.skipElement();
                }
            } else if (t != XmlScanner::Token::Characters) {
                throw SheetError::notASpreadsheet(m_path);
            }
        }
        // A cell without a value, such as one carrying only a style, adds nothing.
        if (!hasValue)
            return;
        QString text;
        if (type == "s") {
            // Shared strings are not cached again: m_strings already holds one QString per item.
            text = sharedString(value);
        } else if (isInline || type == "inlineStr") {
            // The leading 'i' keeps inline texts apart from value keys, which begin with the type
            // and the separator.
            m_key.assign(1, 'i').append(m_itemText);
            text = m_repeated.get(cellColumn, m_key, [this] { return itemText(); });
        } else {
            // Type "n", style 3 and value "1.5" give "n\x1f3\x1f1.5", so one value shown under two
            // formats gets two entries.
            m_key.assign(type)
                .append(1, '\x1f')
                .append(std::to_string(style))
                .append(1, '\x1f')
                .append(value);
            text = m_repeated.get(cellColumn, m_key, [&] { return valueText(type, style, value); });
        }
        // Empty texts leave no cell.
        if (text.isEmpty())
            return;
        // Rows skipped in the file stay as empty lists.
        growTo(rows, cellRow + 1);
        // Moving to another row finishes the previous one before cells go into the new one.
        if (cellRow != m_openRow) {
            finishRow(rows);
            m_openRow = cellRow;
        }
        QStringList &cells = rows[cellRow];
        // A new row reserves the previous row's width, so a table of even rows allocates once per
        // row.
        if (cells.isEmpty())
            cells.reserve(std::max<qsizetype>(m_widthHint, cellColumn + 1));
        growTo(cells, cellColumn + 1);
        cells[cellColumn] = text;
    }

    // A row keeps room for its own cells only, and tells the next one how many to expect.
    void finishRow(SheetRows &rows)
    {
        if (m_openRow < 0 || m_openRow >= rows.size())
            return;
        QStringList &cells = rows[m_openRow];
        // Spare capacity is given back only when there is some.
        if (cells.capacity() > cells.size())
            cells.squeeze();
        m_widthHint = cells.size();
    }

    QString m_path;
    ZipArchive m_zip;
    // Set from workbookPr; passed to every number format when cells are shown as dates.
    bool m_date1904 = false;
    std::vector<QString> m_strings;
    std::vector<CellFormat> m_formats;
    // Maps a cellXfs index to an index in m_formats.
    std::vector<int> m_formatOfStyle;
    RepeatedTexts m_repeated;
    std::string m_itemText; // reused for every string item
    std::string m_value;
    std::string m_key;
    int m_openRow = -1;        // the row that cells are going into
    qsizetype m_widthHint = 0; // the width of the row before it
};

} // namespace

// A fresh reader per call, so no state is shared between reads.
SheetRows read(const QString &path)
{
    return WorkbookReader(path).read();
}

} // namespace xlsxfile
