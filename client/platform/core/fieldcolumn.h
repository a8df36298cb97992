#pragma once

// One row of a form's field table: a dataset field and, when it has a title, the
// grid column that shows it. The same table builds the dataset (addFields, here)
// and the grid (addColumns, platform/widgets/gridcolumns.h), so that a field and its
// column are named once.
//
//     const FieldColumn PeopleFields[] = {
//         {"id", Field::Type::Text, 50, "", 50, false}, // a column, hidden
//         {"pname", Field::Type::Text, 150, "名称", 160},
//         {"fuser", Field::Type::Text, 60},              // no column
//     };

#include "platform/core/dataset.h"

#include <cstddef>

struct FieldColumn
{
    const char *name;
    Field::Type type = Field::Type::Text;
    int size = 0;
    const char *title = nullptr; // null: the field has no column; "" a column without a title
    int width = 0;
    bool visible = true;
    bool readOnly = false; // the column, where the grid can be edited
    Field::Kind kind = Field::Kind::Data;

    bool hasColumn() const { return title != nullptr; }
};

// Adds one field per row to `dataset`, in table order (before it is opened).
void addFields(Dataset &dataset, const FieldColumn *first, const FieldColumn *last);
template <std::size_t N> void addFields(Dataset &dataset, const FieldColumn (&fields)[N])
{
    addFields(dataset, fields, fields + N);
}

// The row named `name`; null when the table has none.
const FieldColumn *findFieldColumn(const FieldColumn *first, const FieldColumn *last, const char *name);
