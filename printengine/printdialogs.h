#pragma once

#include "printtemplate.h"

class QWidget;

namespace zeposkin {

// Qt's print preview of a filled template, run modally; the user prints from it. With
// `pdfPath` set, its printer writes that PDF file instead of printing.
void runPreview(QWidget *parent, const QString &title, const PrintTemplate &filled, const QString &pdfPath);

// Prints a filled template: on the printer the user chooses (`choosePrinter`) or on the default
// one; without any printer into a PDF file the user names. With `pdfPath` set, straight into
// that file without asking.
void runPrint(QWidget *parent, const QString &title, const PrintTemplate &filled, bool choosePrinter,
              const QString &pdfPath);

} // namespace zeposkin
