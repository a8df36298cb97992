/*
 * Turns a filled template into pages. The constructor lays its HTML out in one QTextDocument whose
 * page size is the paper less the margins, in pixels of the target device, so the document's own
 * pagination decides where pages break. paintPage() shows one body-high slice of that layout,
 * shifted inside the margins, and adds a page-number footer. print() paints each slice on a
 * QPrinter. pageImages() and writePdf() build their own device and renderer around the same calls.
 * The resolution is read once, so a renderer fits only the device it was built for.
 */
#include "pagerenderer.h"

#include "text.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace zeposkin {

namespace {
// Microsoft YaHei is what the shops' Windows machines print with; the others stand in for it.
const QStringList DocumentFonts = {"Microsoft YaHei"_text, "WenQuanYi Micro Hei"_text,
                                   "Noto Sans CJK SC"_text, "sans-serif"_text};
// Qt tries the families in the listed order, so CJK text finds a face on whichever system lays it
// out.
QFont documentFont(qreal pointSize)
{
    QFont font;
    font.setFamilies(DocumentFonts);
    font.setPointSizeF(pointSize);
    return font;
}

constexpr qreal FooterMinMargin = 6; // mm: below that the page number would touch the body
} // namespace

PageRenderer::PageRenderer(const PrintTemplate &filled, QPaintDevice *device)
    : m_page(filled.pageSetup()), m_dotsPerInch(device->logicalDpiY())
{
    const QSizeF paper = m_page.paperSize();
    const QMarginsF &m = m_page.margins;
    // Keep at least a 20 mm body whatever the margins say.
    m_body = QSizeF(toPixels(std::max(paper.width() - m.left() - m.right(), 20.0)),
                    toPixels(std::max(paper.height() - m.top() - m.bottom(), 20.0)));
    m_document.setDefaultFont(documentFont(10));
    // The layout is bound to the device before the HTML is set, so text is measured in that
    // device's metrics. The margin is zero because paintPage() applies the template's margins
    // itself.
    m_document.documentLayout()->setPaintDevice(device);
    m_document.setDocumentMargin(0);
    m_document.setPageSize(m_body);
    m_document.setHtml(filled.html());
}

int PageRenderer::pageCount() const
{
    // An empty document still counts as one page, so callers always have a page to paint.
    return std::max(m_document.pageCount(), 1);
}

void PageRenderer::paintPage(QPainter &painter, int page) const
{
    const QMarginsF &m = m_page.margins;
    // Page n is the band of the laid-out document from n body heights down to n+1; with a
    // 1000-pixel body, page 2 covers y 2000 to 3000.
    const QRectF clip(0, page * m_body.height(), m_body.width(), m_body.height());
    painter.save();
    // The translation puts the band's top edge at the top margin. The clip is set after it, in
    // document coordinates, and keeps lines of the neighbouring pages off this one.
    painter.translate(toPixels(m.left()), toPixels(m.top()) - clip.top());
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Text defaults to black whatever the application palette says.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document.documentLayout()->draw(&painter, context);
    painter.restore();

    const int pages = pageCount();
    // The footer appears only on documents of more than one page, and only when the bottom margin
    // is at least 6 mm. It is centred in that margin band across the whole paper width.
    if (pages > 1 && m.bottom() >= FooterMinMargin) {
        painter.save();
        painter.setFont(documentFont(8));
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QSizeF paper = m_page.paperSize();
        const QRectF footer(0, toPixels(paper.height() - m.bottom()), toPixels(paper.width()),
                            toPixels(m.bottom()));
        painter.drawText(footer, Qt::AlignCenter, "第 %1 页，共 %2 页"_text.arg(page + 1).arg(pages));
        painter.restore();
    }
}

bool PageRenderer::print(QPrinter &printer) const
{
    // A print dialog, or a printer that took its own default sheet, may have changed the
    // paper since the printer was prepared: the note goes on the template's paper.
    setPaper(printer, m_page);
    QPainter painter(&printer);
    if (!painter.isActive())
        return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (int page = 0; page < pageCount(); ++page) {
        // Every page after the first needs a fresh sheet; a failed newPage() ends the job with
        // false.
        if (page > 0 && !printer.newPage())
            return false;
        paintPage(painter, page);
    }
    // end() finishes the job, and its result is what print() reports.
    return painter.end();
}

void PageRenderer::setPaper(QPrinter &printer, const PageSetup &page)
{
    // The margins are the template's, painted by us: the printer gets the whole sheet.
    printer.setFullPage(true);
    printer.setPageSize(page.size);
    printer.setPageOrientation(page.orientation);
}

void PageRenderer::preparePrinter(QPrinter &printer, const PageSetup &page, const QString &title)
{
    setPaper(printer, page);
    printer.setDocName(title);
    printer.setCreator("zeposkin"_text);
}

QVector<QImage> PageRenderer::pageImages(const PrintTemplate &filled, qreal dotsPerInch, int maxPages,
                                         int *pageCount)
{
    // One inch is 0.0254 m, so 96 dpi gives qRound(3779.5…) = 3780 dots per metre.
    const int dotsPerMeter = qRound(dotsPerInch / 0.0254);
    // A one-pixel image is enough as the layout device, because the renderer uses only its
    // resolution.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(dotsPerMeter);
    device.setDotsPerMeterY(dotsPerMeter);
    const PageRenderer renderer(filled, &device);
    const QSizeF paper = filled.pageSetup().paperSize();
    // Each image spans the whole paper; A4's 210 mm at 96 dpi gives qRound(210 × 96 / 25.4) = 794
    // pixels.
    const QSize size(qRound(renderer.toPixels(paper.width())), qRound(renderer.toPixels(paper.height())));
    if (pageCount)
        *pageCount = renderer.pageCount();
    QVector<QImage> images;
    for (int page = 0; page < std::min(renderer.pageCount(), maxPages); ++page) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // The format has alpha and the renderer paints no background, so the sheet is filled white
        // first.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        renderer.paintPage(painter, page);
        painter.end();
        images.append(image);
    }
    return images;
}

bool PageRenderer::writePdf(const PrintTemplate &filled, const QString &path, const QString &title)
{
    QPrinter printer(PrinterMode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    preparePrinter(printer, filled.pageSetup(), title);
    // Built on the printer after preparePrinter(), so the layout uses the PDF device's resolution.
    const PageRenderer renderer(filled, &printer);
    return renderer.print(printer);
}

} // namespace zeposkin
