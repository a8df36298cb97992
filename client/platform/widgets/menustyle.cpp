/*
 * Paints popup menus as flat rectangles with black, left-aligned captions, through a QProxyStyle
 * installed on each menu and the free DrawMenuItem functions it calls. An optional measure
 * callback reshapes item sizes, and an optional font-size callback sets the caption size; both are
 * read on each request. Painting a selected item turns the menu's cursor into a pointing hand.
 * Painting an unselected one restores the cursor only when the menu has no active action.
 */
#include "platform/widgets/menustyle.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Runs for every item painted. An unselected item painted after the selected one therefore leaves
// the hand cursor in place while an action is active. A widget that is not a QMenu never gets its
// cursor unset.
void showSelectionCursor(QWidget *menu, bool selected)
{
    if (!menu)
        return;
    if (selected)
        menu->setCursor(Qt::PointingHandCursor);
    else if (auto *popup = qobject_cast<QMenu *>(menu); popup && !popup->activeAction())
        menu->unsetCursor();
}

// A menu caption may carry a shortcut text after a tab; the item shows the caption only.
QString captionOf(const QString &text)
{
    // "Open\tCtrl+O" gives "Open"; text without a tab comes back whole.
    return text.section(QLatin1Char('\t'), 0, 0);
}

} // namespace

void DrawMenuItem(QPainter &painter, const QRect &rect, const QString &caption, bool selected, QWidget *menu)
{
    // A size of 0 keeps the painter's current font size.
    DrawMenuItemEx(painter, rect, caption, selected, menu, 0);
}

void DrawMenuItemEx(QPainter &painter, const QRect &rect, const QString &caption, bool selected,
                    QWidget *menu, int fontSize)
{
    showSelectionCursor(menu, selected);
    // Saving and restoring keeps this item's font, pen and clip from reaching the next item.
    painter.save();
    painter.fillRect(rect, QColor(selected ? MenuSelectedColor : MenuNormalColor));
    if (fontSize > 0) {
        QFont font = painter.font();
        font.setPointSize(fontSize);
        painter.setFont(font);
    }
    painter.setPen(Qt::black);
    // TextDontClip turns off drawText's own clipping, but the painter's clip still cuts a long
    // caption at the item's edge.
    painter.setClipRect(rect);
    // The caption is inset 5 pixels from the left and top, with no right or bottom inset.
    const QRect textArea = rect.adjusted(5, 5, 0, 0);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, caption);
    painter.restore();
}

MenuStyle::MenuStyle(Measure measure, FontSize fontSize)
    : m_measure(std::move(measure)), m_fontSize(std::move(fontSize))
{}

MenuStyle *MenuStyle::install(QMenu *menu, Measure measure, FontSize fontSize)
{
    auto *style = new MenuStyle(std::move(measure), std::move(fontSize));
    // Parented to the menu, so it is deleted with the menu.
    style->setParent(menu);
    menu->setStyle(style);
    return style;
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                  const QWidget *widget) const
{
    const QSize natural = QProxyStyle::sizeFromContents(type, option, size, widget);
    // Without a measure callback, or for any other contents type, the base style's size is used.
    if (type != CT_MenuItem || !m_measure)
        return natural;
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item || item->menuItemType == QStyleOptionMenuItem::Separator)
        return natural;
    // The callback gets the caption without its shortcut and the base size, and returns the size
    // to use.
    return m_measure(captionOf(item->text), natural);
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->fillRect(item->rect, QColor(MenuNormalColor));
        const int y = item->rect.center().y();
        painter->setPen(QColor(0xD0, 0xD0, 0xC8));
        painter->drawLine(item->rect.left() + 4, y, item->rect.right() - 4, y);
        return;
    }
    if (item->menuItemType == QStyleOptionMenuItem::EmptyArea) {
        painter->fillRect(item->rect, QColor(MenuNormalColor));
        return;
    }
    // A disabled item is never drawn as selected, even under the pointer.
    const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
    // The item's font becomes the base that any callback size is applied to.
    painter->setFont(item->font);
    // The const_cast is needed because painting may change the menu's cursor.
    DrawMenuItemEx(*painter, item->rect, captionOf(item->text), selected, const_cast<QWidget *>(widget),
                   m_fontSize ? m_fontSize() : 0);
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        // The frame gets only the border; the panel is filled first and then bordered.
        if (element == PE_PanelMenu)
            painter->fillRect(option->rect, QColor(MenuNormalColor));
        painter->setPen(QColor(0xB4, 0xB4, 0xAC));
        painter->setBrush(Qt::NoBrush);
        // Drawn one pixel in from the right and bottom, so the one-pixel pen stays inside the
        // rect, matching the panel width of 1.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    // With no margins, items reach the one-pixel border.
    case PM_MenuVMargin:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
