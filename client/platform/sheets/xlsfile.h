#pragma once

// Excel 97-2003 workbooks (.xls): a compound file holding one "Workbook" stream of
// BIFF8 records. Written with the shared string table, so texts of any length and
// script fit; read with the number formats of the cells.

#include "platform/sheets/sheetfile.h"

namespace xlsfile {

// Writes one worksheet named `sheetName` (already a valid sheet name) to `path`,
// replacing whatever is there. The rows must fit the format. Throws SheetError.
void write(const QString &path, const QString &sheetName, const SheetCells &cells);

// The cell texts of the first worksheet; throws SheetError.
SheetRows read(const QString &path);

} // namespace xlsfile
