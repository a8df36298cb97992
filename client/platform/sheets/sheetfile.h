#pragma once

// Spreadsheet files as rows of texts: what the exports write and the imports read.
// The format follows the file: ".xlsx" (Office Open XML) or ".xls" (Excel 97-2003,
// BIFF8) when writing, the file's content when reading. Every cell is written as a
// text cell; a cell is read as the text a spreadsheet program shows for it.

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <string_view>

using SheetRows = QList<QStringList>;

// The cells a writer takes, row by row: an export reads them from where they are
// kept, without copying them into rows first. Rows and columns count from 0.
class SheetCells
{
public:
    virtual ~SheetCells() = default;
    virtual int rowCount() const = 0;
    // The cells of `row` that may hold text; the rest of the row is empty.
    virtual int columnCount(int row) const = 0;
    virtual QString text(int row, int column) const = 0;
    // The same text in UTF-8, for the writers that take UTF-8: a view of cells kept as
    // UTF-8, or the text made in `buffer`.
    virtual std::string_view utf8(int row, int column, std::string &buffer) const;
};

// A spreadsheet could not be written or read. The text is meant for the user.
class SheetError : public std::runtime_error
{
public:
    explicit SheetError(const QString &text);
    QString text() const;

    static SheetError fileExists(const QString &path);
    static SheetError cannotWrite(const QString &path);
    static SheetError cannotRead(const QString &path);
    static SheetError notASpreadsheet(const QString &path);
    static SheetError encrypted(const QString &path);
    static SheetError unknownExtension(const QString &path);
    // Each names where the sheet does not fit, rows and columns counted from 0 here
    // and shown from 1, as spreadsheet programs show them.
    static SheetError tooManyRows(int maxRows, const QString &formatName, int rowCount);
    static SheetError tooManyColumns(int maxColumns, const QString &formatName, int row);
    static SheetError textTooLong(int row, int column);
};

namespace sheetfile {

enum class Format
{
    Xlsx,
    Xls
};

// Writes `rows` as the only worksheet of a new file at `path`, in the format the
// extension names. An existing file is never replaced: the write then fails and
// leaves it as it was. A failed write leaves no file behind. Throws SheetError.
void write(const QString &path, const QString &sheetName, const SheetCells &cells);
void write(const QString &path, const QString &sheetName, const SheetRows &rows);

// Reads the first worksheet of the file at `path`, .xlsx or .xls whatever its name.
// Row i of the result is spreadsheet row i; the list ends with the last row that
// holds a non-empty cell, and each row with its last non-empty cell. Rows without
// any cell inside that range are empty lists. Throws SheetError.
SheetRows read(const QString &path);

// `name` made fit to name a worksheet: no []:*?/\, no leading or trailing
// apostrophe, at most 31 characters, never empty.
QString safeSheetName(const QString &name);

// Largest sheet each format holds.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;
constexpr int kMaxCellText = 32767;

} // namespace sheetfile
