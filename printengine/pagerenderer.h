#pragma once

#include "printtemplate.h"

#include <QImage>
#include <QTextDocument>
#include <QVector>

#include <QPrinter>

class QPainter;
class QPaintDevice;

namespace zeposkin {

// Lays a filled template out on its paper and paints it page by page, on a printer (and so
// on a PDF file or the print preview) or on images for the designer.
class PageRenderer
{
public:
    // Lays out for the resolution of `device`, which must outlive the renderer.
    PageRenderer(const PrintTemplate &filled, QPaintDevice *device);

    int pageCount() const;
    // Paints one page with the painter's origin at the paper's top left corner.
    void paintPage(QPainter &painter, int page) const;
    // Prints every page on a printer prepared with preparePrinter(), on the template's paper
    // whatever sheet the printer holds by now.
    bool print(QPrinter &printer) const;

    // Every printer of the engine is made with this mode. At the high resolution Qt's print
    // preview draws text as outlines, which drops the synthetic bold of fonts that have no bold
    // face (the CJK fonts of Linux desktops); text and lines are vector output either way.
    static constexpr auto PrinterMode = QPrinter::ScreenResolution;

    static void preparePrinter(QPrinter &printer, const PageSetup &page, const QString &title);
    // The first `maxPages` pages as images; `pageCount` receives the number of all pages.
    static QVector<QImage> pageImages(const PrintTemplate &filled, qreal dotsPerInch, int maxPages,
                                      int *pageCount = nullptr);
    static bool writePdf(const PrintTemplate &filled, const QString &path, const QString &title);

private:
    // The template's paper and orientation, the whole sheet given to us.
    static void setPaper(QPrinter &printer, const PageSetup &page);
    qreal toPixels(qreal millimetres) const { return millimetres * m_dotsPerInch / 25.4; }

    PageSetup m_page;
    qreal m_dotsPerInch;
    QSizeF m_body; // the paper less the margins, in device pixels
    QTextDocument m_document;
};

} // namespace zeposkin
