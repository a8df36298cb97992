#pragma once

// The print engine's contract: six functions of C linkage, exported by libzeposkin.so.
//
// A caller loads the library, resolves the functions by their bare names (SetInit, AddGrid,
// SetGridCells, ShowDesign, ShowPreview, ShowPrint), and calls, in this order:
//   SetInit once, AddGrid once per grid, SetGridCells once per cell, then one Show function.
// Every Show function runs its window modally and returns when the window has closed; by then
// the engine has deleted every window and object it made, so the caller may unload the library
// right away. Nothing stays alive between loads.
//
// Texts are zero-terminated UTF-16 (char16_t; wchar_t is 32 bits on Linux); a null pointer is an
// empty text (QString::utf16() gives const ushort * in Qt 6.4: reinterpret_cast it to
// const char16_t *). The engine copies every text at once: the caller's buffers need to live only for
// the duration of each call. All calls belong on the GUI thread of a running QApplication.
//
// The design callback receives each saved template as one zero-terminated UTF-8 text; the
// pointer is valid only during the callback. It is called from inside ShowDesign (once per save
// in the designer) and never after ShowDesign has returned.
//
// The template format, the environment variables for tests (call log, no-window mode, PDF output)
// and the system templates are described in printengine/README.md.
//
// Including this header declares the functions; a caller that resolves them at run time uses
// the pointer types below and does not link the library.

#include <cstdint>
#include <QtGlobal>

#if defined(ZEPOSKIN_BUILD)
#define ZEPOSKIN_API extern "C" __attribute__((visibility("default")))
#else
#define ZEPOSKIN_API extern "C"
#endif

namespace zeposkin {
using DesignCallback = void (*)(const char *utf8);

using SetInitFunction = void (*)(quintptr owner, const char16_t *title, const char16_t *data,
                                 DesignCallback callback);
using AddGridFunction = void (*)(const char16_t *id, int32_t rows, int32_t cols);
using SetGridCellsFunction = void (*)(const char16_t *id, int32_t col, int32_t row, const char16_t *text);
using ShowDesignFunction = void (*)();
using ShowPreviewFunction = void (*)();
using ShowPrintFunction = void (*)(int32_t flag);
} // namespace zeposkin

// Starts a print job: the owner window (QWidget::winId(), 0 for none), the window title, the
// template text (empty: the built-in layout) and the design callback (may be null). Forgets the
// grids of the previous job.
ZEPOSKIN_API void SetInit(quintptr owner, const char16_t *title, const char16_t *data,
                          zeposkin::DesignCallback callback);

// Adds the grid `id` with rows x cols empty cells, replacing a grid of the same id.
ZEPOSKIN_API void AddGrid(const char16_t *id, int32_t rows, int32_t cols);

// Sets one cell; note the order: column before row. Cells outside the grid are ignored.
ZEPOSKIN_API void SetGridCells(const char16_t *id, int32_t col, int32_t row, const char16_t *text);

// The template designer: edits the template with a live preview; each save hands the text to
// the design callback.
ZEPOSKIN_API void ShowDesign();

// The print preview of the template filled with the grids, from which the user prints.
ZEPOSKIN_API void ShowPreview();

// Prints the filled template: flag 1 lets the user choose the printer first, flag 0 prints on
// the default printer. Without any printer the print goes to a PDF file the user names.
ZEPOSKIN_API void ShowPrint(int32_t flag);
