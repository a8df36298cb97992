#pragma once

#include <QString>
#include <QVector>

namespace zeposkin {

// One table of texts handed over by the caller: row 0 holds the column captions, the rows
// below hold the data ("主表" has one data row, "明细表" one per document line).
class Grid
{
public:
    Grid() = default;
    Grid(const QString &id, int rows, int cols);

    const QString &id() const { return m_id; }
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);

    QString caption(int col) const { return cell(col, 0); }
    // The first column whose caption is `label`, or -1.
    int columnOf(const QString &label) const;
    // True when some row below the captions holds text in `col`.
    bool columnHasData(int col) const;
    bool rowHasData(int row) const;
    bool hasDataRows() const;

private:
    QString m_id;
    int m_rows = 0;
    int m_cols = 0;
    QVector<QString> m_cells;
};

using GridList = QVector<Grid>;

const Grid *findGrid(const GridList &grids, const QString &id);

} // namespace zeposkin
