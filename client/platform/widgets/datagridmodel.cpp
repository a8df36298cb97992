/*
 * Adapts a Dataset to Qt's item model for a DataGrid. Rows come from the dataset's record count
 * and columns from the grid's column list, with each column's dataset field index cached in
 * m_fields. Dataset signals for inserted, removed and changed rows become the matching model
 * notifications, while a reset or the dataset's destruction rebuilds the row count and the field
 * map. Texts, alignment, colour and fonts are read fresh on each data() call, and edits move the
 * dataset's cursor, then edit and post. The grid calls columnAdded, columnChanged and
 * currentRowMoved to keep views in step with its own changes.
 */
#include "platform/widgets/datagridmodel.h"

#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QHeaderView>
#include <QPalette>

DataGridModel::DataGridModel(DataGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

void DataGridModel::setDataset(Dataset *dataset)
{
    // Cuts every connection from the previous dataset, so its signals no longer touch m_rows.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::rowsInserted, this, [this](int row, int count) {
            // m_rows changes only between begin and end, so views see the old count at begin. For
            // example, row 5 with count 3 announces rows 5 to 7.
            beginInsertRows(QModelIndex(), row, row + count - 1);
            m_rows += count;
            endInsertRows();
        });
        connect(dataset, &Dataset::rowsRemoved, this, [this](int row, int count) {
            beginRemoveRows(QModelIndex(), row, row + count - 1);
            m_rows -= count;
            endRemoveRows();
        });
        connect(dataset, &Dataset::rowChanged, this, [this](int row) {
            // Rows at or past m_rows are not yet known to the views, so they are not announced.
            if (row >= 0 && row < m_rows)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        connect(dataset, &Dataset::reset, this, &DataGridModel::datasetReset);
        // A form may free its dataset before its grid.
        connect(dataset, &QObject::destroyed, this, &DataGridModel::datasetReset);
    }
    // Runs for a null dataset too, which leaves zero rows and maps every column to -1.
    datasetReset();
}

void DataGridModel::datasetReset()
{
    beginResetModel();
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    m_fields.clear();
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        const Field *f = m_dataset ? m_dataset->findField(m_grid->column(c).fieldName()) : nullptr;
        m_fields.push_back(f ? f->index() : -1);
    }
    endResetModel();
}

int DataGridModel::fieldOf(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->columnCount();
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    const int field = fieldOf(index.column());
    // Rows at or past the dataset's own count give no data, because m_rows can differ from that
    // count.
    if (!m_dataset || field < 0 || index.row() >= m_dataset->recordCount())
        return {};
    const GridColumn &column = m_grid->column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_dataset->displayText(index.row(), field, column.displayFormat());
    case Qt::EditRole:
        return m_dataset->editText(index.row(), field);
    case Qt::TextAlignmentRole:
        if (column.isLink())
            return int(Qt::AlignCenter);
        if (column.alignment())
            return int(*column.alignment() | Qt::AlignVCenter);
        // With no column alignment, numeric fields align right and all others left, and both are
        // centred vertically.
        return int((m_dataset->field(field).isNumeric() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column.isLink())
            return m_grid->palette().brush(QPalette::Link);
        if (column.textColor().isValid())
            return column.textColor();
        return {};
    case Qt::FontRole:
        if (column.isLink()) {
            QFont font = column.font().value_or(m_grid->font());
            font.setBold(true);
            font.setUnderline(true);
            return font;
        }
        if (column.font())
            return *column.font();
        return {};
    default:
        return {};
    }
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldOf(index.column());
    if (role != Qt::EditRole || !m_dataset || field < 0)
        return false;
    Dataset &ds = *m_dataset;
    try {
        // The cursor moves to the edited row first, so an edit also changes the dataset's current
        // row.
        ds.setRow(index.row());
        ds.edit();
        const QString text = value.toString();
        Field &f = ds.field(field);
        // Emptying a cell clears the value; anything else must read as the field's type.
        if (text.isEmpty() && f.type() != Field::Type::Text)
            f.clear();
        else
            f.setText(text);
        ds.post();
        return true;
    } catch (const DatasetError &) {
        // The pending edit is dropped, and returning false keeps the view's old value.
        ds.cancel();
        return false;
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int field = fieldOf(index.column());
    // A cell is editable only when neither the grid nor the column is read-only, the column maps
    // to a field, and that field is not calculated.
    if (!m_grid->isReadOnly() && m_dataset && field >= 0 && !m_grid->column(index.column()).isReadOnly() &&
        !m_dataset->field(field).isCalculated())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section < m_grid->columnCount())
            return m_grid->column(section).title();
        return {};
    }
    // Record numbers count from 1, so section 0 shows 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    // The current row's record number is bold, and currentRowMoved repaints the old and new
    // numbers.
    if (role == Qt::FontRole && m_dataset && section == m_dataset->row()) {
        QFont font = m_grid->verticalHeader()->font();
        font.setBold(true);
        return font;
    }
    return {};
}

void DataGridModel::columnAdded(int index)
{
    beginInsertColumns(QModelIndex(), index, index);
    const Field *f = m_dataset ? m_dataset->findField(m_grid->column(index).fieldName()) : nullptr;
    // The field is inserted at the column's position so that m_fields stays aligned with the model
    // columns.
    m_fields.insert(m_fields.begin() + index, f ? f->index() : -1);
    endInsertColumns();
}

void DataGridModel::columnChanged(int index)
{
    emit headerDataChanged(Qt::Horizontal, index, index);
    // An empty model is skipped, since index(m_rows - 1, …) would be invalid there.
    if (m_rows > 0)
        emit dataChanged(this->index(0, index), this->index(m_rows - 1, index));
}

void DataGridModel::currentRowMoved(int from, int to)
{
    // Either row may be -1 or out of range, for example when no row was current, and is then
    // skipped.
    for (const int row : {from, to})
        if (row >= 0 && row < m_rows)
            emit headerDataChanged(Qt::Vertical, row, row);
}
