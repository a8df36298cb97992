#pragma once

// The preview of a spreadsheet import, shared by the product and the party import:
// every cell as the text that will be sent, so the preview shows exactly what the
// service gets. A cell of a number column that does not read as a number (a word in a
// price, a quantity with letters) is marked, and the import waits until the user
// fixes it in the grid or drops its row. The status label says how many rows there
// are and how many still need a change.

#include <QObject>
#include <QString>

#include <vector>

class DataGrid;
class Dataset;
class QLabel;

class ImportPreview : public QObject
{
    Q_OBJECT

public:
    // A field of the preview with the caption that a message names it by.
    struct NumberField
    {
        const char *name;
        const char *caption;
    };

    // `numbers`: the fields whose cells must be numbers. The grid becomes editable.
    ImportPreview(Dataset *dataset, DataGrid *grid, QLabel *status, std::vector<NumberField> numbers);

    // Whether the cell reads as its column needs (an empty one is left to the form's checks).
    bool cellFits(int row, int field) const;
    // Whether the cell holds nothing: no text, or in a number column blanks only, which
    // are no number either.
    bool cellEmpty(int row, int field) const;
    // The message for the first cell of `row` that does not fit; empty when all fit.
    QString misfit(int row) const;
    // Drops the current row, if any.
    void dropCurrentRow();
    void refreshStatus();

    // A number as the import takes it: an optional minus, digits and at most one point,
    // blanks around it allowed (the C locale, no thousands separators).
    static bool isNumberText(const QString &text);

private:
    bool isNumberField(int field) const;

    Dataset *m_dataset;
    DataGrid *m_grid;
    QLabel *m_status;
    std::vector<NumberField> m_numbers;
    std::vector<int> m_numberIndexes; // dataset field indexes, in m_numbers order
};
