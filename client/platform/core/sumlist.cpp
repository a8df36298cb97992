#include "platform/core/sumlist.h"

#include "platform/core/dataset.h"

#include <cmath>

SumList::SumList(Dataset *dataset, QObject *parent) : QObject(parent), m_dataset(dataset)
{
    // Summing every row again is a few microseconds per thousand rows, and
    // cannot go wrong the way adding and taking back old values can.
    const auto changed = [this] { recalc(); };
    connect(dataset, &Dataset::rowsInserted, this, changed);
    connect(dataset, &Dataset::rowsRemoved, this, changed);
    connect(dataset, &Dataset::rowChanged, this, changed);
    connect(dataset, &Dataset::reset, this, changed);
}

int SumList::addItem(const QString &fieldName)
{
    m_items.push_back(Item{fieldName, 0});
    recalc();
    return count() - 1;
}

qint64 SumList::toFixed(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::llround(value * double(kScale));
}

void SumList::recalc()
{
    if (!m_dataset)
        return;
    for (Item &item : m_items) {
        item.sum = 0;
        const Field *field = m_dataset->findField(item.fieldName);
        if (!field || !m_dataset->isOpen())
            continue;
        const int f = field->index();
        const int rows = m_dataset->recordCount();
        // Null reads as 0.
        for (int r = 0; r < rows; ++r)
            item.sum += toFixed(m_dataset->toDouble(r, f));
    }
    emit sumListChanged();
}
