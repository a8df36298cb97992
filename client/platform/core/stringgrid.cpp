/*
 * Keeps a rectangle of texts as one QStringList per row, padded or trimmed to the column count.
 * Every size change goes through resize(), which also pulls the fixed counts back inside the new
 * size.
 */
#include "platform/core/stringgrid.h"

#include <algorithm>

StringGrid::StringGrid(int rowCount, int columnCount, int fixedRows, int fixedColumns)
    : m_rowCount(std::max(0, rowCount)), m_columnCount(std::max(0, columnCount))
{
    // The members start at zero, so resize() must build the rows before the fixed counts are
    // clamped against the real size; with the defaults of 5 by 5, the fixed counts become 1 and 1.
    resize();
    setFixedRows(fixedRows);
    setFixedColumns(fixedColumns);
}

void StringGrid::resize()
{
    m_rows.resize(m_rowCount);
    for (QStringList &row : m_rows) {
        while (row.size() > m_columnCount)
            row.removeLast();
        while (row.size() < m_columnCount)
            row.append(QString());
    }
    // For example, shrinking to 2 rows with 3 fixed rows leaves 2 fixed rows.
    m_fixedRows = std::min(m_fixedRows, m_rowCount);
    m_fixedColumns = std::min(m_fixedColumns, m_columnCount);
}

void StringGrid::setRowCount(int count)
{
    m_rowCount = std::max(0, count);
    resize();
}

void StringGrid::setColumnCount(int count)
{
    m_columnCount = std::max(0, count);
    resize();
}

void StringGrid::setFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rowCount);
}

void StringGrid::setFixedColumns(int count)
{
    m_fixedColumns = std::clamp(count, 0, m_columnCount);
}

QString StringGrid::cell(int column, int row) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return QString();
    return m_rows.at(row).at(column);
}

void StringGrid::setCell(int column, int row, const QString &text)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_columnCount)
        return;
    m_rows[row][column] = text;
}

void StringGrid::clean()
{
    for (QStringList &row : m_rows)
        for (QString &text : row)
            text.clear();
}
