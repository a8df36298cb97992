#pragma once

#include "grid.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QStringList>

namespace zeposkin {

// Paper, orientation and margins a template asks for with its <meta> tags.
struct PageSetup
{
    QPageSize size{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{12, 12, 12, 12}; // millimetres

    QPageLayout layout() const;
    // Width and height of the paper as it lies, in millimetres.
    QSizeF paperSize() const;
    // "241×140 毫米，边距 8 毫米" for the designer's status line.
    QString describe() const;
};

// A template filled with the grids of one print job: placeholders replaced by cell texts,
// the repeating rows written once per data row. The format is described in README.md.
class PrintTemplate
{
public:
    PrintTemplate(const QString &templateText, const GridList &grids);

    const PageSetup &pageSetup() const { return m_page; }
    const QString &html() const { return m_html; }
    // Placeholders that name no grid, column or filter, as written between the braces.
    const QStringList &unknownFields() const { return m_unknown; }

    // The layout used for an empty template: every master field and the whole detail table.
    static QString builtInLayout();

private:
    struct Ref;

    void readPageSetup(const QString &text);
    QString removeEmptyColumns(const QString &text) const;
    QString expandRepeatRows(const QString &text);
    QString substitute(const QString &text, const QString &rowGrid, int row);
    QString resolve(const QString &placeholder, const QString &rowGrid, int row);
    bool resolveRef(const QString &refText, Ref &ref) const;

    const GridList m_grids; // shared, not copied
    PageSetup m_page;
    QString m_html;
    QStringList m_unknown;
};

// An amount in Chinese capitals as written on receipts and cheques: "125.5" gives
// "壹佰贰拾伍元伍角整", "1005.07" gives "壹仟零伍元零柒分". A text that is not a number comes back
// unchanged.
QString chineseAmount(const QString &amount);

} // namespace zeposkin
