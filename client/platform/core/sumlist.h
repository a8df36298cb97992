#pragma once

// Running sums of dataset fields over all rows seen through the filter, kept
// current on every change by the rows it touches. Sums are fixed-point values with four decimals, so that
// adding thousands of amounts never drifts (0.1 + 0.2 is 0.3).

#include "platform/core/dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cmath>
#include <vector>

class SumList : public QObject
{
    Q_OBJECT

public:
    explicit SumList(Dataset *dataset, QObject *parent = nullptr);

    // Adds a sum of the field; returns its item number (0, 1, ...).
    int addItem(const QString &fieldName);
    int count() const { return int(m_items.size()); }
    QString fieldName(int item) const { return m_items.at(size_t(item)).fieldName; }

    // Whether the sum is held exactly: every value and the sum within the fixed range.
    bool isExact(int item) const;
    // The sum in units of 1/10000; 0 when it is not exact.
    qint64 fixedValue(int item) const;
    // The sum; when it is not exact, the plain sum of the values, as near as a double gets.
    double value(int item) const;

    // Sums every row again now; the dataset's changes keep the sums by themselves.
    void recalc();

    static constexpr qint64 kScale = 10000;
    // Whether toFixed holds the value: a finite one beyond about 9e14 is outside its range
    // (one that is not finite counts 0).
    static bool isHeld(double value)
    {
        return !std::isfinite(value) || std::fabs(value * double(kScale)) < 9.0e18;
    }
    // A value in units of 1/10000, rounded half away from zero (as llround).
    static qint64 toFixed(double value)
    {
        if (!std::isfinite(value))
            return 0;
        const double scaled = value * double(kScale);
        if (!(std::fabs(scaled) < 9.0e18))
            return std::llround(scaled);
        // llround by hand: summing every row calls it once a row, and the library's
        // call costs more than the rest of the sum. Both steps are exact in this range.
        const qint64 whole = qint64(scaled);
        const double rest = scaled - double(whole);
        return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
    }

signals:
    void sumListChanged();

private:
    // Wide enough that no number of held values overflows it.
    using Wide = __int128;
    struct Item
    {
        QString fieldName;
        Wide sum = 0;         // of the held values
        qsizetype unheld = 0; // values that are not held
    };
    void add(Item &item, double value, int sign);
    // The item's field in the open dataset, -1 for none.
    int fieldOf(const Item &item) const;
    void sumAll(Item &item);
    // Adds (sign 1) or takes back (sign -1) the posted values of the rows.
    void addRows(int row, int count, int sign);
    // Whether the rows are the one row inserted and not yet counted; it is no longer new.
    bool takeNewRow(int row, int count);

    QPointer<Dataset> m_dataset;
    std::vector<Item> m_items;
    int m_changingRow = -1; // between rowAboutToChange and rowChanged
    RowHandle m_newRow;
};
