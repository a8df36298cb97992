#pragma once

// How every list exchanges tables with spreadsheet files. Both procedures show
// their own file dialog and report their own failures: nothing escapes them.

#include <QString>

class DataGrid;
class Dataset;

// Writes what `grid` shows into a new .xls or .xlsx file that the user names: the
// visible columns in their current order with their titles, then the plain text of
// each record's fields, every cell a text cell. The worksheet is named after
// `baseName`, which also starts the proposed file name. A closed dataset exports
// nothing; an open, empty one exports its title row (the import templates).
void GridToExcel(DataGrid &grid, const QString &baseName);

// Replaces the rows of `dataset` by those of the first sheet of a spreadsheet that
// the user picks, from its second row on, column j into field j. A cancelled dialog
// keeps the rows; any failure leaves the dataset open and empty and says so.
void ExcelToDataset(Dataset &dataset);
