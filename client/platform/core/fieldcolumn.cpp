/*
 * Walks a FieldColumn table between two pointers, either adding one dataset field per row,
 * calculated or data by its kind, or returning the first row whose name matches.
 */
#include "platform/core/fieldcolumn.h"

#include <QByteArrayView>
#include <QString>

void addFields(Dataset &dataset, const FieldColumn *first, const FieldColumn *last)
{
    for (const FieldColumn *field = first; field != last; ++field) {
        const QString name = QString::fromLatin1(field->name);
        if (field->kind == Field::Kind::Calculated)
            dataset.addCalculatedField(name, field->type, field->size);
        else
            dataset.addField(name, field->type, field->size);
    }
}

const FieldColumn *findFieldColumn(const FieldColumn *first, const FieldColumn *last, const char *name)
{
    for (const FieldColumn *field = first; field != last; ++field) {
        // Compares the bytes exactly, so a name matches only with the same case.
        if (QByteArrayView(field->name) == QByteArrayView(name))
            return field;
    }
    return nullptr;
}
