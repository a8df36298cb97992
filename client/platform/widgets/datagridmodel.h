#pragma once

// The item model a DataGrid shows: one model column per grid column, one model
// row per dataset row seen through its filter. It reads the dataset in place and
// turns the dataset's signals into the model's.

#include <QAbstractTableModel>
#include <QPointer>

class Dataset;
class DataGrid;

class DataGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataGridModel(DataGrid *grid);

    void setDataset(Dataset *dataset);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The grid's column list changed.
    void columnAdded(int index);
    void columnChanged(int index);
    // The dataset's cursor moved from one row to another (the record numbers mark it).
    void currentRowMoved(int from, int to);

    // The dataset field of a grid column, -1 when the dataset has none of that name.
    int fieldOf(int column) const;

private:
    void datasetReset();

    DataGrid *m_grid;
    QPointer<Dataset> m_dataset;
    // The row count the views were last told; the dataset may run ahead of it while
    // its controls are disabled.
    int m_rows = 0;
    std::vector<int> m_fields; // by column
};
