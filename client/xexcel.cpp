/*
 * Moves table data between grids and spreadsheet files. GridToExcel asks for a save path, then
 * hands the writer a GridCells, which reads each cell straight from the dataset as the writer asks
 * for it. ExcelToDataset empties the dataset, reads the whole sheet, then appends one record per
 * sheet row after the first. Both keep a ControlsDisabled guard on the dataset while they walk it,
 * and both turn any exception into a message box.
 */
#include "xexcel.h"

#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/sheets/sheetfile.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"

#include <QApplication>

#include <vector>

namespace {

const QString kExcelFilter = QStringLiteral("Excel文件|*.xlsx;*.xls");
const QString kImportFilter = QStringLiteral("Excel文件|*.xlsx;*.xls;");

// The product import names the columns that must hold numbers.
const QString kProductDataset = QStringLiteral("cds_spbase");
// Shown only when the dataset's object name equals kProductDataset; every other import failure
// shows kImportFailed.
const QString kProductImportFailed =
    QStringLiteral("表格数据读取异常，请参照标准模板，【包含价格和数量】栏必须是数字！\r"
                   "如还是不行，就把你的表格另存为csv格式的，再另存为xls格式的后导入");
const QString kImportFailed = QStringLiteral("表格数据读取异常，请参照标准模板");

// Closing and then opening is how both the import and its failure path drop the dataset's current
// rows.
void reopenEmpty(Dataset &dataset)
{
    dataset.close();
    dataset.open();
}

// The title row, then one row per record, in the grid's visible columns: read straight
// from the dataset as the writer goes.
class GridCells : public SheetCells
{
public:
    GridCells(DataGrid &grid, Dataset &dataset) : m_dataset(dataset)
    {
        for (const int index : grid.columnOrder()) {
            const GridColumn &column = grid.column(index);
            if (!column.isVisible())
                continue;
            m_titles.append(column.title());
            // m_fields runs parallel to m_titles, so sheet column c reads dataset field
            // m_fields[c]; hidden grid columns get no entry.
            m_fields.push_back(dataset.field(column.fieldName()).index());
        }
    }
    // One extra row for the titles: 3 records give 4 sheet rows.
    int rowCount() const override { return m_dataset.recordCount() + 1; }
    int columnCount(int) const override { return int(m_fields.size()); }
    QString text(int row, int column) const override
    {
        // Row 0 is the title row, so sheet row r reads record r - 1.
        return row == 0 ? m_titles.at(column) : m_dataset.text(row - 1, m_fields[size_t(column)]);
    }
    std::string_view utf8(int row, int column, std::string &buffer) const override
    {
        if (row == 0)
            return SheetCells::utf8(row, column, buffer);
        return m_dataset.utf8(row - 1, m_fields[size_t(column)], buffer);
    }

private:
    const Dataset &m_dataset;
    QStringList m_titles;
    std::vector<int> m_fields;
};

void fillFromSheet(Dataset &dataset, const SheetRows &rows)
{
    const int fieldCount = dataset.fieldCount();
    // r starts at 1 to skip the sheet's title row. A short row leaves its missing fields empty
    // through value(j), and cells beyond fieldCount are ignored.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        dataset.append();
        for (int j = 0; j < fieldCount; ++j) {
            Field &field = dataset.field(j);
            field.setText(field.cutToSize(cells.value(j)));
        }
        dataset.post();
    }
}

} // namespace

void GridToExcel(DataGrid &grid, const QString &baseName)
{
    Dataset *dataset = grid.dataset();
    // A null or closed dataset returns before any dialog is shown.
    if (!dataset || !dataset->isOpen())
        return;
    const QString path = FileDialog::getSaveFileName(
        grid.window(), QStringLiteral("表格另存为"), kExcelFilter,
        baseName + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss")), QStringLiteral(".xls"));
    if (path.isEmpty())
        return;
    try {
        ControlsDisabled still(*dataset);
        dataset->first(); // posts a pending edit
        dataset->last();  // where walking the records leaves the cursor, whatever the write does
        sheetfile::write(path, baseName, GridCells(grid, *dataset));
    } catch (const std::exception &e) {
        // SheetError among them: its text is its what().
        MessageBox::warning(grid.window(), QGuiApplication::applicationDisplayName(),
                            QString::fromUtf8(e.what()));
    }
}

void ExcelToDataset(Dataset &dataset)
{
    const QString path = FileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("请选择要导入的Excel表格"), kImportFilter);
    if (path.isEmpty())
        return;
    try {
        // The dataset is emptied before the read, so a read that throws still ends in the catch
        // with an open, empty dataset.
        reopenEmpty(dataset);
        const SheetRows rows = sheetfile::read(path);
        // The guard starts only once the whole sheet is in memory.
        ControlsDisabled still(dataset);
        fillFromSheet(dataset, rows);
    } catch (const std::exception &) {
        // A partial import never stays: the sheet is taken whole or not at all.
        if (dataset.isEditing())
            dataset.cancel();
        reopenEmpty(dataset);
        MessageBox::show(dataset.objectName() == kProductDataset ? kProductImportFailed : kImportFailed);
    }
}
