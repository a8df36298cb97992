/*
 * A read-only table model over a flat row-major vector. Cell (r, c) sits at r × columns + c, and
 * the column count is the number of titles. reset swaps in a new vector between begin and end
 * reset, so attached views fetch everything again.
 */
#pragma once

// The baselines' table model: texts made beforehand, row after row, in a plain vector,
// the column titles given by name.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class VectorModel : public QAbstractTableModel
{
public:
    explicit VectorModel(QStringList titles, std::vector<QString> cells = {})
        : m_titles(std::move(titles)), m_cells(std::move(cells))
    {}
    void reset(std::vector<QString> cells)
    {
        beginResetModel();
        m_cells = std::move(cells);
        endResetModel();
    }
    int rowCount(const QModelIndex & = {}) const override
    {
        // Whole-number division: 3 titles and 7 cells give 2 rows, and the seventh cell is never
        // shown.
        return int(m_cells.size() / size_t(m_titles.size()));
    }
    int columnCount(const QModelIndex & = {}) const override { return int(m_titles.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_cells[size_t(index.row()) * size_t(m_titles.size()) + size_t(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Rows are headed 1, 2, 3 and so on.
        return orientation == Qt::Horizontal ? QVariant(m_titles.at(section)) : QVariant(section + 1);
    }

private:
    QStringList m_titles;
    std::vector<QString> m_cells;
};
