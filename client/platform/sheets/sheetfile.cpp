/*
 * Writes and reads spreadsheet files for the client, leaving the format work to xlsxfile and
 * xlsfile. A write takes the format from the extension, refuses an existing target and checks the
 * sheet's shape against the format's limits. Then the writer fills a hidden part file beside the
 * target, which is renamed into place. CheckedCells checks each text's length while the writer
 * pulls it. Capacity problems travel as Refusal, so write can tell them apart from a writer's own
 * SheetError. A read takes the format from the file's first bytes and trims the empty ends of what
 * it gets.
 */
#include "platform/sheets/sheetfile.h"

#include "platform/core/usermessage.h"
#include "platform/sheets/xlsfile.h"
#include "platform/sheets/xlsxfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Paths in user messages use the platform's separators, such as backslashes on Windows.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

const QByteArray kZipSignature("PK\x03\x04", 4);
const QByteArray kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// Only the last suffix counts and case is ignored: "Report.XLSX" gives Xlsx, while "a.xls.bak" and
// a name without a suffix give no format.
std::optional<sheetfile::Format> formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx")
        return sheetfile::Format::Xlsx;
    if (suffix == u"xls")
        return sheetfile::Format::Xls;
    return std::nullopt;
}

// A new, hidden file beside `path` that the writer fills before it takes the final name.
QString createPartFile(const QString &path)
{
    // NewOnly makes open fail on a name that exists, so a clash just draws a new random name, up
    // to 16 times. The file is left on disk, empty and closed, and the caller must remove it.
    // Another name cannot help a missing directory, so the loop stops at once and reports the
    // target path as unwritable.
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Short whatever the final name is, so that it fits wherever that name fits.
        const QString name = QStringLiteral(".zepo-%1.part")
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(info.dir().filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!info.dir().exists())
            break;
    }
    throw SheetError::cannotWrite(path);
}

struct Limits
{
    QString formatName;
    int maxRows;
    int maxColumns;
};

// formatName goes into the refusal messages. Any format other than Xls gets the xlsx limits.
Limits limitsOf(sheetfile::Format format)
{
    if (format == sheetfile::Format::Xls)
        return {QStringLiteral("xls"), sheetfile::kXlsMaxRows, sheetfile::kXlsMaxColumns};
    return {QStringLiteral("xlsx"), sheetfile::kXlsxMaxRows, sheetfile::kXlsxMaxColumns};
}

// What a format cannot hold, found before the writer is asked.
struct Refusal
{
    SheetError error;
};

// The row count is checked before any row's width, so a sheet that is both too long and too wide
// reports its rows. Widths are checked row by row, and the first row over the limit is named. Text
// lengths are checked later, in CheckedCells.
void checkShape(const SheetCells &cells, const Limits &limits)
{
    if (cells.rowCount() > limits.maxRows)
        throw Refusal{SheetError::tooManyRows(limits.maxRows, limits.formatName, cells.rowCount())};
    for (int r = 0; r < cells.rowCount(); ++r)
        if (cells.columnCount(r) > limits.maxColumns)
            throw Refusal{SheetError::tooManyColumns(limits.maxColumns, limits.formatName, r)};
}

// UTF-16 units of a UTF-8 text: one for each byte that starts a character, two for a
// character beyond the basic plane.
qsizetype utf16Length(std::string_view utf8)
{
    // For example, "é" is C3 A9: C3 counts one and the continuation byte A9 none. A four-byte
    // character counts two from its lead byte, which is at least 0xF0.
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Checks each text's length as the writer takes it: one pass over the cells, not two.
class CheckedCells : public SheetCells
{
public:
    // It holds a reference, so the wrapped cells must outlive it, as they do inside write. A
    // Refusal thrown from text or utf8 passes through the writer back to write, which removes the
    // part file.
    explicit CheckedCells(const SheetCells &cells) : m_cells(cells) {}
    int rowCount() const override { return m_cells.rowCount(); }
    int columnCount(int row) const override { return m_cells.columnCount(row); }
    QString text(int row, int column) const override
    {
        QString text = m_cells.text(row, column);
        if (text.size() > sheetfile::kMaxCellText)
            throw Refusal{SheetError::textTooLong(row, column)};
        return text;
    }
    std::string_view utf8(int row, int column, std::string &buffer) const override
    {
        const std::string_view text = m_cells.utf8(row, column, buffer);
        // No text of fewer bytes can have more UTF-16 units than the limit.
        if (text.size() > size_t(sheetfile::kMaxCellText) && utf16Length(text) > sheetfile::kMaxCellText)
            throw Refusal{SheetError::textTooLong(row, column)};
        return text;
    }

private:
    const SheetCells &m_cells;
};

class RowCells : public SheetCells
{
public:
    // Adapts plain rows to SheetCells. It keeps a reference, so the rows must live through the
    // whole write.
    explicit RowCells(const SheetRows &rows) : m_rows(rows) {}
    int rowCount() const override { return int(m_rows.size()); }
    int columnCount(int row) const override { return int(m_rows.at(row).size()); }
    QString text(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    const SheetRows &m_rows;
};

// Empty cells at the end of a row and rows without any text at the end are not part of the sheet.
void trimEnds(SheetRows &rows)
{
    // Cells are trimmed first, so a last row of only empty texts becomes an empty list and is then
    // dropped. Empty cells and rows in the middle stay, so indexes keep their positions.
    for (QStringList &row : rows)
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
}

} // namespace

std::string_view SheetCells::utf8(int row, int column, std::string &buffer) const
{
    // The view points into `buffer`, so it is valid only while the caller keeps that buffer
    // unchanged.
    buffer = text(row, column).toStdString();
    return buffer;
}

// The text is kept as UTF-8 in runtime_error, and text() decodes it back, so non-ASCII messages
// survive what().
SheetError::SheetError(const QString &text) : std::runtime_error(text.toStdString()) {}

QString SheetError::text() const
{
    return QString::fromUtf8(what());
}

SheetError SheetError::fileExists(const QString &path)
{
    return SheetError(usermessage::fileExists(path));
}

SheetError SheetError::cannotWrite(const QString &path)
{
    return SheetError(QStringLiteral("无法写入文件：%1").arg(shown(path)));
}

SheetError SheetError::cannotRead(const QString &path)
{
    return SheetError(QStringLiteral("无法打开文件：%1").arg(shown(path)));
}

SheetError SheetError::notASpreadsheet(const QString &path)
{
    return SheetError(QStringLiteral("不是可以读取的Excel表格：%1").arg(shown(path)));
}

SheetError SheetError::encrypted(const QString &path)
{
    return SheetError(QStringLiteral("表格设有密码，无法读取：%1").arg(shown(path)));
}

SheetError SheetError::unknownExtension(const QString &path)
{
    return SheetError(QStringLiteral("不支持的文件类型，请保存为 .xlsx 或 .xls 文件：%1").arg(shown(path)));
}

SheetError SheetError::tooManyRows(int maxRows, const QString &formatName, int rowCount)
{
    // rowCount is a count, so the last row, shown from 1, is rowCount. With maxRows 65536, 70000
    // rows name rows 65537 to 70000, and 65537 rows name row 65537 alone.
    const QString rowsOver = rowCount > maxRows + 1
                                 ? QStringLiteral("第 %1 行至第 %2 行").arg(maxRows + 1).arg(rowCount)
                                 : QStringLiteral("第 %1 行").arg(rowCount);
    return SheetError(
        QStringLiteral("表格超过 %1 行，%2 格式存不下：%3").arg(maxRows).arg(formatName, rowsOver));
}

SheetError SheetError::tooManyColumns(int maxColumns, const QString &formatName, int row)
{
    // Names the row, shown from 1, and the first column past the limit: row 4 with maxColumns 256
    // gives row 5, from column 257.
    return SheetError(QStringLiteral("表格超过 %1 列，%2 格式存不下：第 %3 行第 %4 列起")
                          .arg(maxColumns)
                          .arg(formatName)
                          .arg(row + 1)
                          .arg(maxColumns + 1));
}

SheetError SheetError::textTooLong(int row, int column)
{
    return SheetError(QStringLiteral("单元格文字超过 %1 个字符，表格存不下：第 %2 行第 %3 列")
                          .arg(sheetfile::kMaxCellText)
                          .arg(row + 1)
                          .arg(column + 1));
}

namespace sheetfile {

void write(const QString &path, const QString &sheetName, const SheetCells &cells)
{
    // All checks run before any file is made, so a refused write leaves nothing on disk. exists()
    // follows a symbolic link, so a dangling link is caught only by isSymLink.
    const std::optional<Format> format = formatOf(path);
    if (!format)
        throw SheetError::unknownExtension(path);
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        throw SheetError::fileExists(path);
    try {
        checkShape(cells, limitsOf(*format));
    } catch (const Refusal &refused) {
        // Refusal leaves write as the plain SheetError it carries.
        throw refused.error;
    }

    // From here on, each failure removes the part file before it throws.
    const QString part = createPartFile(path);
    const CheckedCells checked(cells);
    try {
        if (*format == Format::Xlsx)
            xlsxfile::write(part, safeSheetName(sheetName), checked);
        else
            xlsfile::write(part, safeSheetName(sheetName), checked);
    } catch (const Refusal &refused) {
        QFile::remove(part);
        throw refused.error;
    } catch (const SheetError &) {
        QFile::remove(part);
        throw SheetError::cannotWrite(path);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // rename never replaces an existing file, so a file made meanwhile stays as it is.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        // When the target appeared meanwhile, the user is told that it exists. Any other failure
        // is reported as unwritable.
        throw QFileInfo::exists(path) ? SheetError::fileExists(path) : SheetError::cannotWrite(path);
    }
}

void write(const QString &path, const QString &sheetName, const SheetRows &rows)
{
    write(path, sheetName, RowCells(rows));
}

SheetRows read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError::cannotRead(path);
    // Only the head is read here, and the format reader opens the file again by path. The zip
    // check needs the first four bytes and the compound check all eight.
    const QByteArray head = file.read(8);
    file.close();

    SheetRows rows;
    if (head.startsWith(kZipSignature))
        rows = xlsxfile::read(path);
    else if (head == kCompoundSignature)
        rows = xlsfile::read(path);
    else
        throw SheetError::notASpreadsheet(path);
    trimEnds(rows);
    return rows;
}

QString safeSheetName(const QString &name)
{
    // Each forbidden character and each control character below 0x20 becomes '_', so "Q1/Q2" gives
    // "Q1_Q2". Apostrophes are stripped only at the ends.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString safe;
    for (const QChar c : name)
        safe += forbidden.contains(c) || c.unicode() < 0x20 ? u'_' : c;
    while (safe.startsWith(u'\''))
        safe.remove(0, 1);
    while (safe.endsWith(u'\''))
        safe.chop(1);
    // 31 characters, a surrogate pair counting as one and never cut in two.
    qsizetype end = 0;
    // end counts UTF-16 units while count counts characters: 31 characters, 3 of them surrogate
    // pairs, end at unit 34. A high surrogate with nothing after it counts alone.
    for (int count = 0; end < safe.size() && count < 31; ++count)
        end += safe.at(end).isHighSurrogate() && end + 1 < safe.size() ? 2 : 1;
    safe.truncate(end);
    // Cutting to 31 characters can leave an apostrophe at the new end, so the strip is repeated.
    // The start cannot change.
    while (safe.endsWith(u'\''))
        safe.chop(1);
    // A name left empty or of spaces only, such as "'''" or "  ", becomes Sheet1. A name with
    // other text keeps its spaces.
    return safe.trimmed().isEmpty() ? QStringLiteral("Sheet1") : safe;
}

} // namespace sheetfile
