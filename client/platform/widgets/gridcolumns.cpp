/*
 * Adds a DataGrid's columns from a table of FieldColumn rows, either in table order or in the
 * order of a list of names. Both paths go through addColumn.
 */
#include "platform/widgets/gridcolumns.h"

#include "platform/widgets/datagrid.h"

namespace {

void addColumn(DataGrid &grid, const FieldColumn &field)
{
    // Names are read as Latin-1 and titles as UTF-8.
    GridColumn &column = grid.addColumn(QString::fromLatin1(field.name), QString::fromUtf8(field.title));
    column.setWidth(field.width);
    column.setVisible(field.visible);
    column.setReadOnly(field.readOnly);
}

} // namespace

void addColumns(DataGrid &grid, const FieldColumn *first, const FieldColumn *last)
{
    for (const FieldColumn *field = first; field != last; ++field) {
        if (field->hasColumn())
            addColumn(grid, *field);
    }
}

void addColumns(DataGrid &grid, const FieldColumn *first, const FieldColumn *last, const char *const *order,
                std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const FieldColumn *field = findFieldColumn(first, last, order[i]);
        // With assertions on, a name that is missing or has no column stops the program; without
        // them it is skipped and the rest are still added.
        Q_ASSERT_X(field && field->hasColumn(), "addColumns", order[i]);
        if (field && field->hasColumn())
            addColumn(grid, *field);
    }
}
