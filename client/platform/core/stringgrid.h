#pragma once

// A table of texts addressed as (column, row), the way the print grids are filled
// and read. It is never shown; the fixed row and column counts only travel with it.

#include <QString>
#include <QStringList>
#include <QVector>

class StringGrid
{
public:
    StringGrid(int rowCount = 5, int columnCount = 5, int fixedRows = 1, int fixedColumns = 1);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }
    // Growing adds empty cells, shrinking drops the cells beyond; the other cells stay.
    // The fixed counts never exceed the new size.
    void setRowCount(int count);
    void setColumnCount(int count);

    int fixedRows() const { return m_fixedRows; }
    int fixedColumns() const { return m_fixedColumns; }
    void setFixedRows(int count);
    void setFixedColumns(int count);

    // Outside the grid a cell reads empty and a write is ignored.
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Empties every cell and keeps the size.
    void clean();

    // The grid's identifier for the print engine.
    QString hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }

private:
    void resize();

    int m_rowCount = 0;
    int m_columnCount = 0;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    QString m_hint;
    QVector<QStringList> m_rows;
};
