/*
 * Bridges the program to the external print engine. RunPrintEngine loads the library for a single
 * call and resolves its exports by name. It hands the engine the template text and the master and
 * detail grids cell by cell, then opens the window of the chosen mode. The EngineLibrary guard
 * unloads the library however the call ends. FillDocumentPrintGrids fills the global PrintMaster
 * and PrintDetail from a document form's named controls and line grid. PrintAfterSave turns a save
 * reply's print flags into either a preview of the reply's template or the template manager;
 * DocumentPrintAfterSave ties that decision to a document form.
 */
#include "documents/xprint.h"

#include "documents/u_print_sys.h"
#include "platform/core/dataset.h"
#include "platform/core/numberformat.h"
#include "platform/core/programfolder.h"
#include "platform/core/stringgrid.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "printengine/zeposkin.h"
#include "session/u_pop.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QWidget>

namespace {

// The pointer is into the QString's own buffer, so it stays valid only while that QString lives;
// each caller keeps the text in a named local across the engine call.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The library for one call: loaded by its absolute path, unloaded however the call ends.
class EngineLibrary
{
public:
    // A failed load is not reported here; it leaves isLoaded() false, which RunPrintEngine checks
    // before using any export.
    EngineLibrary() : m_library(PrintEngineLibrary()) { m_library.load(); }
    ~EngineLibrary()
    {
        if (m_library.isLoaded())
            m_library.unload();
    }
    EngineLibrary(const EngineLibrary &) = delete;
    EngineLibrary &operator=(const EngineLibrary &) = delete;

    bool isLoaded() const { return m_library.isLoaded(); }
    // Yields a null function pointer when the export is missing (or the library is not loaded), so
    // every caller tests the result before calling it.
    template <class Function> Function resolve(const char *name)
    {
        return reinterpret_cast<Function>(m_library.resolve(name));
    }

private:
    QLibrary m_library;
};

// Declares the grid to the engine under its hint ("主表" or "明细表"), with its size; the cells follow
// through sendCells under the same id.
void addGrid(zeposkin::AddGridFunction addGridCall, const StringGrid &grid)
{
    const QString id = grid.hint();
    addGridCall(utf16(id), grid.rowCount(), grid.columnCount());
}

void sendCells(zeposkin::SetGridCellsFunction setCell, const StringGrid &grid)
{
    const QString id = grid.hint();
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            // StringGrid takes the column first, so the engine receives cells as (column, row), in
            // row-major order.
            const QString text = grid.cell(column, row);
            setCell(utf16(id), column, row, utf16(text));
        }
    }
}

// Calls the mode's export; false when the library lacks it.
bool show(EngineLibrary &library, int mode)
{
    // PrintChoose and PrintDefault share the ShowPrint export, which receives 1 or 0. Any other
    // mode value returns false, so the caller shows the failure message.
    switch (mode) {
    case PrintDesign:
        if (auto design = library.resolve<zeposkin::ShowDesignFunction>("ShowDesign")) {
            design();
            return true;
        }
        return false;
    case PrintPreview:
        if (auto preview = library.resolve<zeposkin::ShowPreviewFunction>("ShowPreview")) {
            preview();
            return true;
        }
        return false;
    case PrintChoose:
    case PrintDefault:
        if (auto print = library.resolve<zeposkin::ShowPrintFunction>("ShowPrint")) {
            print(mode == PrintChoose ? 1 : 0);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- document grids

// The header of a document in the order of the master grid, label then edit.
const char *const HeaderFields[] = {"fdate",   "fdh",     "fother1", "fcom",    "fother2",
                                    "fother3", "fpeople", "ftel",    "faddress"};
// The nine header fields fill columns 0–8 and the total takes column 9; columns 10 and 11 get no
// cell here.
constexpr int MasterColumns = 12;

// Drops ASCII spaces and the ideographic space U+3000, so a caption spaced for layout, such as "制单
// 人", prints as "制单人".
QString removeBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}

// What an edit of the header shows, whichever kind of edit it is.
QString editText(const QWidget *edit)
{
    // A null widget fails every cast and yields the empty text, as does an edit of any other kind.
    if (auto *line = qobject_cast<const QLineEdit *>(edit))
        return line->text();
    if (auto *picking = qobject_cast<const ButtonEdit *>(edit))
        return picking->text();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(edit))
        return spin->text();
    if (auto *combo = qobject_cast<const QComboBox *>(edit))
        return combo->currentText();
    return QString();
}

QString labelText(const QWidget *form, const QString &name)
{
    const auto *label = form->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

QString editText(const QWidget *form, const QString &name)
{
    return editText(form->findChild<QWidget *>(name));
}

// Row 0 holds captions and row 1 the edit texts. For "fdate", column 0 gets the text of
// pnl_fdate_lab and that of pnl_fdate_edt; a control missing from the form leaves its cell empty.
void fillMaster(const QWidget *form)
{
    PrintMaster.clean();
    PrintMaster.setColumnCount(MasterColumns);
    PrintMaster.setHint(QStringLiteral("主表"));
    int column = 0;
    for (const char *field : HeaderFields) {
        const QString name = QStringLiteral("pnl_") + QLatin1String(field);
        PrintMaster.setCell(column, 0, removeBlanks(labelText(form, name + QStringLiteral("_lab"))));
        PrintMaster.setCell(column, 1, editText(form, name + QStringLiteral("_edt")));
        ++column;
    }
    PrintMaster.setCell(column, 0, QStringLiteral("合计金额"));
    PrintMaster.setCell(column, 1, editText(form, QStringLiteral("Edt_fmoney")));
}

// The printed text of one cell: numbers in the ledger's formats, the rest as stored.
// A line without a quantity or price prints that cell empty rather than as 0.
QString lineText(const Dataset &lines, int row, int field)
{
    // Only the quantity, price and money fields are formatted, by name; every other field prints
    // its stored text unchanged.
    const QString name = lines.field(field).name();
    QString pattern;
    if (name == QLatin1String("d_spnum"))
        pattern = sysmain.slformat;
    else if (name == QLatin1String("d_spprice"))
        pattern = sysmain.djformat;
    else if (name == QLatin1String("d_spmoney"))
        pattern = QStringLiteral("0.00");
    else
        return lines.text(row, field);
    // Checked only for the three formatted fields, so an unset quantity prints blank instead of
    // formatFloat's rendering of 0.
    if (lines.isNull(row, field))
        return QString();
    return formatFloat(pattern, lines.toDouble(row, field));
}

void fillDetail(const DataGrid *grid)
{
    // Without a grid the order is empty, so PrintDetail ends with the single column "序号" and its
    // header row only.
    const QList<int> order = grid ? grid->columnOrder() : QList<int>();
    PrintDetail.clean();
    // One column per visible grid column plus the leading serial-number column.
    PrintDetail.setColumnCount(int(order.size()) + 1);
    PrintDetail.setRowCount(1);
    PrintDetail.setHint(QStringLiteral("明细表"));
    PrintDetail.setCell(0, 0, QStringLiteral("序号"));
    for (int i = 0; i < order.size(); ++i)
        PrintDetail.setCell(i + 1, 0, grid->column(order[i]).title());

    Dataset *lines = grid ? grid->dataset() : nullptr;
    if (!lines || !lines->isOpen())
        return;
    // Without the post, the record still being edited would not be read as the grid shows it.
    if (lines->isEditing())
        lines->post(); // the line being typed prints too
    QList<int> fields;
    for (int index : order) {
        const Field *field = lines->findField(grid->column(index).fieldName());
        // A grid column whose field the dataset lacks gets -1; its cells are left unset in every
        // printed row.
        fields << (field ? field->index() : -1);
    }
    const Field *name = lines->findField(QStringLiteral("d_spname"));
    ControlsDisabled still(*lines);
    // Without a d_spname field no line is printed at all.
    for (int row = 0; name && row < lines->recordCount(); ++row) {
        // A line without a product name is skipped. The serial number and printed row still follow
        // the dataset row, so with names on rows 0 and 2 only, the detail has rows 1 and 3 filled
        // and row 2 left empty, and the row count stops after the last named line.
        if (lines->text(row, name->index()).isEmpty())
            continue;
        const int k = row + 1;
        PrintDetail.setRowCount(k + 1);
        PrintDetail.setCell(0, k, QString::number(k));
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i] >= 0)
                PrintDetail.setCell(i + 1, k, lineText(*lines, row, fields[i]));
        }
    }
    // Leaves the line dataset's current record at its first record after the loop.
    lines->first();
}

QWidget *mainWindow()
{
    return qobject_cast<QWidget *>(MainWindow.data());
}

void showAgain(QWidget *window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

// Any failure (data not an object, member absent, or json::text throwing ReplyError) gives the
// empty text, which the print decision treats as "not yes".
QString dataText(const Json &data, const char *name)
{
    if (!data.is_object() || !data.contains(name))
        return QString();
    try {
        return json::text(data, name);
    } catch (const ReplyError &) {
        return QString();
    }
}

} // namespace

QString PrintEngineFailureText()
{
    return QStringLiteral("打印组件异常，请重新打开软件");
}

QString PrintEngineLibrary()
{
    return programfolder::file(QStringLiteral("libzeposkin.so"));
}

void RunPrintEngine(QWidget *owner, const QString &data, const StringGrid *master, const StringGrid &detail,
                    const QString &title, int mode, PrintDesignCallback callback)
{
    // Destroyed on every return below, so the library never stays loaded after this call.
    EngineLibrary library;
    if (!library.isLoaded()) {
        MessageBox::show(PrintEngineFailureText(), owner);
        return;
    }
    // A detail grid without columns is neither declared to the engine nor sent cell by cell.
    const bool sendDetail = detail.columnCount() > 0;
    // Missing SetInit, AddGrid or SetGridCells exports are skipped silently; only a missing export
    // for the mode is reported, by show() below.
    if (auto init = library.resolve<zeposkin::SetInitFunction>("SetInit")) {
        // The engine gets the native handle of the owner's top-level window, or 0 when there is no
        // owner.
        const quintptr window = owner ? quintptr(owner->window()->winId()) : 0;
        init(window, utf16(title), utf16(data), callback);
    }
    if (auto addGridCall = library.resolve<zeposkin::AddGridFunction>("AddGrid")) {
        if (master)
            addGrid(addGridCall, *master);
        if (sendDetail)
            addGrid(addGridCall, detail);
    }
    if (auto setCell = library.resolve<zeposkin::SetGridCellsFunction>("SetGridCells")) {
        if (master)
            sendCells(setCell, *master);
        if (sendDetail)
            sendCells(setCell, detail);
    }
    // Reached with a loaded library, so this message reports a missing export for the mode or an
    // unknown mode.
    if (!show(library, mode))
        MessageBox::show(PrintEngineFailureText(), owner);
}

void FillDocumentPrintGrids(QWidget *form)
{
    if (!form)
        return;
    fillMaster(form);
    // The outbound grid name is tried first; a form with neither name prints only the detail's
    // header row.
    const DataGrid *grid = form->findChild<DataGrid *>(QStringLiteral("dbg_chuku"));
    if (!grid)
        grid = form->findChild<DataGrid *>(QStringLiteral("dbg_ruku"));
    fillDetail(grid);
}

void PrintAfterSave(const DocumentPrint &print, const PrintActions &actions)
{
    // The comparison is exact and case-sensitive; any other text, including the empty one from a
    // missing member, means no printing.
    if (print.isprint != QLatin1String("yes"))
        return;
    // The save's busy window would otherwise stay up over the engine or the manager until they close.
    if (PopForm)
        PopForm->close();
    if (print.showprint == QLatin1String("yes"))
        actions.preview(print.jsonmob);
    else
        actions.chooseTemplate();
}

void PrintAfterSave(const Json &data, const std::function<void()> &fill, QWidget *owner, const QString &title,
                    const QString &module)
{
    const DocumentPrint print{dataText(data, "isprint"), dataText(data, "showprint"),
                              dataText(data, "jsonmob")};
    // Both lambdas capture this function's parameters by reference; that works because the shown
    // PrintAfterSave calls the chosen action directly, before this call returns.
    PrintAfterSave(print, {[&](const QString &templateText) {
                               if (fill)
                                   fill();
                               RunPrintEngine(owner, templateText, &PrintMaster, PrintDetail, title,
                                              PrintPreview, nullptr);
                               // The engine call returns only after its modal window has closed,
                               // so the owner is brought back to the front afterwards.
                               showAgain(owner);
                           },
                           [&] {
                               if (fill)
                                   fill();
                               PrintModule = module;
                               // Falls back to the main window as parent when no owner is given;
                               // exec() blocks until the manager closes.
                               Tf_print_sys manager(owner ? owner : mainWindow());
                               manager.exec();
                           }});
}

void DocumentPrintAfterSave(QWidget *form, const Json &data, const QString &module)
{
    // Any module other than "rk" gets the outbound title.
    const QString title =
        module == QLatin1String("rk") ? QStringLiteral("入库单打印") : QStringLiteral("出库单打印");
    // The fill captures the form pointer, so the grids are read from the form's controls only when
    // an action actually runs.
    PrintAfterSave(
        data, [form] { FillDocumentPrintGrids(form); }, mainWindow(), title, module);
}
