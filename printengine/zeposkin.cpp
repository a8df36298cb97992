// The exported functions: they keep the print job handed over by the caller and open the
// designer, the preview or the printer on it. Every window is a local of its Show function, so
// that nothing of ours is alive when the caller unloads the library.

#include "zeposkin.h"

#include "designerdialog.h"
#include "grid.h"
#include "pagerenderer.h"
#include "printdialogs.h"
#include "printtemplate.h"
#include "text.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QWidget>

using namespace zeposkin;

namespace {

// What SetInit, AddGrid and SetGridCells hand over, copied; kept until the next SetInit.
struct PrintJob
{
    quintptr owner = 0;
    QString title;
    QString data;
    DesignCallback callback = nullptr;
    GridList grids;
};

PrintJob &job()
{
    static PrintJob current;
    return current;
}

QString text(const char16_t *utf16)
{
    return utf16 ? QString::fromUtf16(utf16) : QString();
}

bool windowless()
{
    const QByteArray value = qgetenv("ZEPOSKIN_NOWINDOW");
    return !value.isEmpty() && value != "0";
}

QString pdfPath()
{
    return qEnvironmentVariable("ZEPOSKIN_PDF");
}

// One line per call: the name and the arguments, tab-separated; backslash, tab, CR and LF
// inside an argument are written \\, \t, \r and \n.
void logCall(const QStringList &fields)
{
    const QString path = qEnvironmentVariable("ZEPOSKIN_LOG");
    if (path.isEmpty())
        return;
    QStringList escaped;
    for (QString field : fields) {
        field.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\t'), QLatin1String("\\t"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"));
        escaped.append(field);
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((escaped.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
}

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool haveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QWidget *ownerWindow()
{
    QWidget *owner = job().owner ? QWidget::find(WId(job().owner)) : nullptr;
    return owner ? owner->window() : nullptr;
}

// A window may have handed objects to deleteLater(); they go before the library does.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void renderJob(bool print, bool choosePrinter)
{
    const PrintJob &current = job();
    const PrintTemplate filled(current.data, current.grids);
    if (windowless()) {
        if (haveGui() && !pdfPath().isEmpty())
            PageRenderer::writePdf(filled, pdfPath(), current.title);
        return;
    }
    if (!haveWidgets())
        return;
    if (print)
        runPrint(ownerWindow(), current.title, filled, choosePrinter, pdfPath());
    else
        runPreview(ownerWindow(), current.title, filled, pdfPath());
    flushDeferredDeletes();
}

} // namespace

void SetInit(quintptr owner, const char16_t *title, const char16_t *data, DesignCallback callback)
{
    PrintJob &current = job();
    current = PrintJob{owner, text(title), text(data), callback, {}};
    logCall({"SetInit"_text, QString::number(owner), current.title, current.data,
             callback ? "set"_text : "null"_text});
}

void AddGrid(const char16_t *id, int32_t rows, int32_t cols)
{
    const QString gridId = text(id);
    logCall({"AddGrid"_text, gridId, QString::number(rows), QString::number(cols)});
    GridList &grids = job().grids;
    for (Grid &grid : grids) {
        if (grid.id() == gridId) {
            grid = Grid(gridId, rows, cols);
            return;
        }
    }
    grids.append(Grid(gridId, rows, cols));
}

void SetGridCells(const char16_t *id, int32_t col, int32_t row, const char16_t *cellText)
{
    const QString gridId = text(id);
    const QString value = text(cellText);
    logCall({"SetGridCells"_text, gridId, QString::number(col), QString::number(row), value});
    for (Grid &grid : job().grids) {
        if (grid.id() == gridId)
            grid.setCell(col, row, value);
    }
}

void ShowDesign()
{
    logCall({"ShowDesign"_text});
    const PrintJob &current = job();
    if (windowless()) {
        if (!current.callback)
            return;
        const QByteArray result = qEnvironmentVariableIsSet("ZEPOSKIN_DESIGN_RESULT")
                                      ? qgetenv("ZEPOSKIN_DESIGN_RESULT")
                                      : current.data.toUtf8();
        current.callback(result.constData());
        return;
    }
    if (!haveWidgets())
        return;
    {
        const QString start =
            current.data.trimmed().isEmpty() ? PrintTemplate::builtInLayout() : current.data;
        DesignerDialog designer(ownerWindow(), current.title, start, current.grids, current.callback);
        designer.exec();
    }
    flushDeferredDeletes();
}

void ShowPreview()
{
    logCall({"ShowPreview"_text});
    renderJob(false, false);
}

void ShowPrint(int32_t flag)
{
    logCall({"ShowPrint"_text, QString::number(flag)});
    renderJob(true, flag != 0);
}
