#pragma once

// Office Open XML workbooks (.xlsx): written with libxlsxwriter, every cell a text
// cell; read part by part from the zip container with a streaming XML reader.

#include "platform/sheets/sheetfile.h"

namespace xlsxfile {

// Writes one worksheet named `sheetName` (already a valid sheet name) to `path`,
// replacing whatever is there. Throws SheetError.
void write(const QString &path, const QString &sheetName, const SheetCells &cells);

// The cell texts of the first worksheet; throws SheetError.
SheetRows read(const QString &path);

} // namespace xlsxfile
