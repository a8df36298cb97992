/*
 * Runs the print paths of a filled template through Qt's dialogs: a modal preview, and direct
 * printing with an optional choice of printer. It also writes a PDF, either to a given path or,
 * when the system offers only PDF output, to a file the user picks. Each path prepares a QPrinter
 * with PageRenderer::preparePrinter() and prints through a PageRenderer built on that same
 * printer.
 */
#include "printdialogs.h"

#include "pagerenderer.h"
#include "text.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QScreen>

namespace zeposkin {

namespace {

QSize previewSize(const QWidget *parent)
{
    // Nine tenths of the available screen area, capped at 1100 × 820; a 1366 × 728 area gives 1100
    // × 655. With no screen at all, 1280 × 800 is assumed.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    return QSize(std::min(1100, available.width() * 9 / 10), std::min(820, available.height() * 9 / 10));
}

void reportUnwritable(QWidget *parent, const QString &title, const QString &path)
{
    QMessageBox::warning(parent, title, "无法写入文件：%1"_text.arg(QDir::toNativeSeparators(path)));
}

} // namespace

void runPreview(QWidget *parent, const QString &title, const PrintTemplate &filled, const QString &pdfPath)
{
    QPrinter printer(PageRenderer::PrinterMode);
    if (!pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
    }
    PageRenderer::preparePrinter(printer, filled.pageSetup(), title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    dialog.resize(previewSize(parent));
    // The preview asks for pages whenever it redraws. Each request builds a fresh renderer on the
    // preview's printer, whose paper may have been changed in the dialog. `filled` is captured by
    // reference and outlives the modal exec().
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&filled](QPrinter *target) {
        const PageRenderer renderer(filled, target);
        renderer.print(*target);
    });
    dialog.exec();
}

void runPrint(QWidget *parent, const QString &title, const PrintTemplate &filled, bool choosePrinter,
              const QString &pdfPath)
{
    // A given path skips every dialog and any system printer.
    if (!pdfPath.isEmpty()) {
        if (!PageRenderer::writePdf(filled, pdfPath, title))
            reportUnwritable(parent, title, pdfPath);
        return;
    }
    QPrinter printer(PageRenderer::PrinterMode);
    PageRenderer::preparePrinter(printer, filled.pageSetup(), title);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // No printer on this machine: Qt falls back to PDF output, so ask where to put it.
        QString name = title.isEmpty() ? "打印"_text : title;
        // Slashes are replaced so the title cannot name a directory in the suggested file name.
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
        const QString path =
            QFileDialog::getSaveFileName(parent, "保存为 PDF 文件"_text,
                                         QDir::home().filePath(name + ".pdf"_text), "PDF 文件 (*.pdf)"_text);
        // Cancelling the save dialog prints nothing.
        if (path.isEmpty())
            return;
        printer.setOutputFileName(path);
    } else if (choosePrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    const PageRenderer renderer(filled, &printer);
    // A failure is reported only for PDF output, where the message names the file that could not
    // be written.
    if (!renderer.print(printer) && printer.outputFormat() == QPrinter::PdfFormat)
        reportUnwritable(parent, title, printer.outputFileName());
}

} // namespace zeposkin
