#pragma once

// The grid side of a form's field table (platform/core/fieldcolumn.h).

#include "platform/core/fieldcolumn.h"

#include <cstddef>

class DataGrid;

// Adds a column for every row of the table that has one, in table order, with its
// title, width, visibility and read-only flag.
void addColumns(DataGrid &grid, const FieldColumn *first, const FieldColumn *last);
template <std::size_t N> void addColumns(DataGrid &grid, const FieldColumn (&fields)[N])
{
    addColumns(grid, fields, fields + N);
}

// The same for the rows named in `order`, in that order: for a grid whose design
// order is not the dataset's. Every name must be a row with a column.
void addColumns(DataGrid &grid, const FieldColumn *first, const FieldColumn *last, const char *const *order,
                std::size_t count);
template <std::size_t N, std::size_t M>
void addColumns(DataGrid &grid, const FieldColumn (&fields)[N], const char *const (&order)[M])
{
    addColumns(grid, fields, fields + N, order, M);
}
