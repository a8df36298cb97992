#include "platform/core/sumlist.h"

#include "platform/core/dataset.h"

#include <cmath>
#include <limits>

SumList::SumList(Dataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    // Each change moves the sums by the rows it touches: fixed-point sums take a
    // row's value back exactly, so only a reset sums every row again.
    connect(dataset, &Dataset::rowsInserted, this, [this](int row, int count) {
        // A row on its way in is blank and takes its values in place: it counts once posted.
        m_newRow = count == 1 ? m_dataset->handle(row) : RowHandle();
        if (count > 1)
            addRows(row, count, 1);
        emit sumListChanged();
    });
    connect(dataset, &Dataset::rowsAboutToBeRemoved, this, [this](int row, int count) {
        if (!takeNewRow(row, count))
            addRows(row, count, -1);
    });
    connect(dataset, &Dataset::rowsRemoved, this, &SumList::sumListChanged);
    connect(dataset, &Dataset::rowAboutToChange, this, [this](int row) {
        if (!takeNewRow(row, 1))
            addRows(row, 1, -1);
        m_changingRow = row;
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row != m_changingRow) {
            // The values the row had before are unknown.
            recalc();
            return;
        }
        m_changingRow = -1;
        addRows(row, 1, 1);
        emit sumListChanged();
    });
    connect(dataset, &Dataset::reset, this, &SumList::recalc);
}

int SumList::addItem(const QString &fieldName)
{
    m_items.push_back(Item{fieldName, 0});
    sumAll(m_items.back());
    emit sumListChanged();
    return count() - 1;
}

int SumList::fieldOf(const Item &item) const
{
    if (!m_dataset || !m_dataset->isOpen())
        return -1;
    const Field *field = m_dataset->findField(item.fieldName);
    return field ? field->index() : -1;
}

void SumList::sumAll(Item &item)
{
    item.sum = 0;
    const int f = fieldOf(item);
    if (f < 0)
        return;
    item.unheld = 0;
    m_dataset->forEachPostedDouble(f, [this, &item](double value) { add(item, value, 1); });
}

void SumList::add(Item &item, double value, int sign)
{
    if (isHeld(value))
        item.sum += sign * toFixed(value);
    else
        item.unheld += sign;
}

bool SumList::isExact(int item) const
{
    const Item &i = m_items.at(size_t(item));
    return i.unheld == 0 && i.sum >= std::numeric_limits<qint64>::min() &&
           i.sum <= std::numeric_limits<qint64>::max();
}

qint64 SumList::fixedValue(int item) const
{
    return isExact(item) ? qint64(m_items.at(size_t(item)).sum) : 0;
}

double SumList::value(int item) const
{
    if (isExact(item))
        return double(fixedValue(item)) / kScale;
    // Beyond the fixed range a wrapped figure would be wrong in sign and size; a double is only rounded.
    double sum = 0;
    const int f = fieldOf(m_items.at(size_t(item)));
    if (f >= 0)
        m_dataset->forEachPostedDouble(f, [&sum](double value) {
            if (std::isfinite(value))
                sum += value;
        });
    return sum;
}

void SumList::addRows(int row, int count, int sign)
{
    for (Item &item : m_items) {
        const int f = fieldOf(item);
        if (f < 0)
            continue;
        for (int r = row; r < row + count; ++r)
            add(item, m_dataset->postedDouble(r, f), sign);
    }
}

bool SumList::takeNewRow(int row, int count)
{
    const bool isNew = count == 1 && !m_newRow.isNull() && m_dataset->handle(row) == m_newRow;
    if (isNew)
        m_newRow = RowHandle();
    return isNew;
}

void SumList::recalc()
{
    m_changingRow = -1;
    m_newRow = RowHandle();
    for (Item &item : m_items)
        sumAll(item);
    emit sumListChanged();
}
