#pragma once

// The print jobs the engine's tests hand over, shaped as the client fills its print grids:
// a delivery note (master 5 x 12, detail with a blank line inside), a goods received note and
// a receipt without detail grid.

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

struct TestGrid
{
    QString id;
    int rows = 0;
    int cols = 0;
    QVector<QString> cells; // row-major

    QString cell(int col, int row) const { return cells.value(row * cols + col); }
    // Rows as given, padded with empty rows up to `minRows`.
    static TestGrid fromRows(const QString &id, const QList<QStringList> &rows, int minRows = 0);
};

TestGrid deliveryNoteMaster();
// Lines 1, 3 and 4 filled (total 1365.00), line 2 blank; lines beyond 4 are cheap filler.
TestGrid deliveryNoteDetail(int lines = 4);
TestGrid goodsReceivedMaster();
TestGrid receiptMaster(const QString &company, const QString &amount);

// The system template of a module ("ck", "rk", "ysmoney", "yfmoney") as stored in the source tree.
QString systemTemplate(const QString &module);

// The text pdftotext reads from a PDF file, from page `first` to page `last` (0: all).
QString pdfText(const QString &path, int first = 0, int last = 0);

// The size of each page of a PDF file in millimetres, as pdfinfo reads it; none when it cannot.
QList<QSizeF> pdfPageSizes(const QString &path);
