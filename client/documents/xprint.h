#pragma once

// Unit xprint: the print bridge, the only code that touches the print engine, the
// document print grids and the print decision that follows a save.
//
// The engine (libzeposkin.so in the program folder) is loaded for every call and
// unloaded after it, so nothing of it stays alive between prints. Its windows are
// modal: RunPrintEngine returns once the engine's window has closed. Replies of the
// service still arrive meanwhile, since the engine's window runs an event loop.

#include "platform/core/json.h"

#include <QString>

#include <functional>

class QWidget;
class StringGrid;

// What the engine opens.
enum PrintEngineMode
{
    PrintDesign = 0,  // ShowDesign: the template designer
    PrintPreview = 1, // ShowPreview: the print preview, from which the user prints
    PrintChoose = 2,  // ShowPrint(1): the printer dialog first
    PrintDefault = 3, // ShowPrint(0): the default printer
};

// The designer's save callback as the engine calls it: the whole template as one
// zero-terminated UTF-8 text, valid during the call only. The engine receives the
// bare code address, so it must be a plain function; a form that needs its object
// forwards from such a function to the form that is open (see u_print_sys).
using PrintDesignCallback = void (*)(const char *utf8);

// The message of a missing engine or of a missing export of the mode.
QString PrintEngineFailureText();

// Hands `data` (a template or a save reply's print data, unchanged) and the grids to
// the engine and opens the window of `mode`, titled `title`, owned by `owner` (none:
// no owner). `master` may be null; a `detail` grid without columns is not sent.
// Every problem is shown to the user here; the caller goes on as after a closed
// engine window.
void RunPrintEngine(QWidget *owner, const QString &data, const StringGrid *master, const StringGrid &detail,
                    const QString &title, int mode, PrintDesignCallback callback);

// The engine's file in the program folder.
QString PrintEngineLibrary();

// Fills PrintMaster ("主表", 12 columns, the header captions without blanks and the
// header texts) and PrintDetail ("明细表", "序号" and every column of the line grid
// in its current order, one row per line up to the last line with a product name)
// from an outbound or inbound document form, found by the names of its controls:
// pnl_*_lab / pnl_*_edt, Edt_fmoney and the line grid dbg_chuku or dbg_ruku.
void FillDocumentPrintGrids(QWidget *form);

// What a save reply says of printing: its data's "isprint", "showprint" and "jsonmob".
struct DocumentPrint
{
    QString isprint;
    QString showprint;
    QString jsonmob;
};

// The two ways the print decision can go.
struct PrintActions
{
    std::function<void(const QString &templateText)> preview; // with the user's default template
    std::function<void()> chooseTemplate;                     // no default: the template manager
};

// The print decision after a save: nothing unless isprint is "yes"; the save's busy
// window goes; then the preview when showprint is "yes", else the template manager.
void PrintAfterSave(const DocumentPrint &print, const PrintActions &actions);

// The print decision after a saved document or receipt, from the reply's "data":
// nothing unless "isprint" is "yes"; then `fill` runs, and with "showprint" "yes"
// the engine previews the reply's "jsonmob" under `title`, owned by `owner`, which
// is shown again afterwards; otherwise the template manager of `module` opens
// modally as a child of `owner`, centred on the main window. A member the reply
// lacks reads as the empty text.
void PrintAfterSave(const Json &data, const std::function<void()> &fill, QWidget *owner, const QString &title,
                    const QString &module);

// The same for an outbound ("ck") or inbound ("rk") document form: the fill is
// FillDocumentPrintGrids, the title "出库单打印" or "入库单打印", and the engine's
// window belongs to the main window.
void DocumentPrintAfterSave(QWidget *form, const Json &data, const QString &module);
