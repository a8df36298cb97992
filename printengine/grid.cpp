#include "grid.h"

#include <algorithm>

namespace zeposkin {

namespace {
// A caller's row or column count is outside input: cap the cells so that a wrong count
// cannot exhaust memory. A document of a thousand lines needs a small part of this.
constexpr qint64 MaxCells = 1 << 20;
} // namespace

Grid::Grid(const QString &id, int rows, int cols)
    : m_id(id), m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0))
{
    if (m_cols > MaxCells)
        m_cols = int(MaxCells);
    if (m_cols > 0 && qint64(m_rows) * m_cols > MaxCells)
        m_rows = int(MaxCells / m_cols);
    m_cells.resize(qsizetype(m_rows) * m_cols);
}

QString Grid::cell(int col, int row) const
{
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows)
        return {};
    return m_cells.at(qsizetype(row) * m_cols + col);
}

void Grid::setCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_cols || row < 0 || row >= m_rows)
        return;
    m_cells[qsizetype(row) * m_cols + col] = text;
}

int Grid::columnOf(const QString &label) const
{
    for (int col = 0; col < m_cols; ++col) {
        if (caption(col) == label)
            return col;
    }
    return -1;
}

bool Grid::columnHasData(int col) const
{
    for (int row = 1; row < m_rows; ++row) {
        if (!cell(col, row).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool Grid::rowHasData(int row) const
{
    for (int col = 0; col < m_cols; ++col) {
        if (!cell(col, row).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool Grid::hasDataRows() const
{
    for (int row = 1; row < m_rows; ++row) {
        if (rowHasData(row))
            return true;
    }
    return false;
}

const Grid *findGrid(const GridList &grids, const QString &id)
{
    for (const Grid &grid : grids) {
        if (grid.id() == id)
            return &grid;
    }
    return nullptr;
}

} // namespace zeposkin
