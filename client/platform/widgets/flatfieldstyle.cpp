/*
 * A proxy style that paints check boxes with its own indicator and places the indicator, caption,
 * focus frame and click area by its own measures. drawControl, drawPrimitive and pixelMetric all
 * use drawIndicator and subElementRect, so painting, layout and hit testing agree. Every other
 * element goes to the base style. The check mark icon is cached in a mutable member. Password
 * fields show '*'.
 */
#include "platform/widgets/flatfieldstyle.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace {

constexpr int IndicatorSize = 17; // 15 inside, the border around
constexpr int CaptionSpacing = 7;
constexpr qreal CornerRadius = 3;

} // namespace

FlatFieldStyle::FlatFieldStyle() = default;

// Parented to owner, so it is deleted with owner; every widget given the style keeps a pointer to
// it and must not outlive owner.
FlatFieldStyle *FlatFieldStyle::install(QObject *owner, std::initializer_list<QWidget *> widgets)
{
    auto *style = new FlatFieldStyle;
    style->setParent(owner);
    for (QWidget *widget : widgets)
        widget->setStyle(style);
    return style;
}

void FlatFieldStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    widget->setAttribute(Qt::WA_Hover); // the indicator's border follows the pointer
}

void FlatFieldStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    // Only CE_CheckBox with a button option is taken over; everything else is drawn by the base
    // style unchanged.
    const auto *box = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_CheckBox || !box) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base style would place the parts by its own measures, not by ours.
    QStyleOptionButton part = *box;
    // The indicator and the label each get a copy of the option whose rect is replaced by this
    // style's own placement.
    part.rect = subElementRect(SE_CheckBoxIndicator, box, widget);
    drawIndicator(&part, painter);
    part.rect = subElementRect(SE_CheckBoxContents, box, widget);
    QProxyStyle::drawControl(CE_CheckBoxLabel, &part, painter, widget);
    if (box->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the common QStyleOption part (state, palette, direction, rect), since the
        // focus option is a different type.
        focus.QStyleOption::operator=(*box);
        focus.rect = subElementRect(SE_CheckBoxFocusRect, box, widget);
        QProxyStyle::drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void FlatFieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox)
        drawIndicator(option, painter);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FlatFieldStyle::drawIndicator(const QStyleOption *option, QPainter *painter) const
{
    const bool checked = option->state & State_On;
    // Hovering only turns the border blue; checking also fills the box blue.
    const bool active = checked || (option->state & State_MouseOver);
    const QRect box = option->rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(active ? FlatIndicatorActiveColor : FlatIndicatorBorderColor), 1));
    painter->setBrush(checked ? QColor(FlatIndicatorActiveColor) : QColor(Qt::white));
    // The pen runs along the middle of the outer pixels, so the corner's radius is half a pixel less.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5,
                             CornerRadius - 0.5);
    if (checked) {
        if (m_checkMark.isNull())
            m_checkMark = QIcon(QStringLiteral(":/zepo/check.svg"));
        // The mark is inset one pixel, filling the 15 x 15 inside of the 17-pixel indicator.
        m_checkMark.paint(painter, box.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

QRect FlatFieldStyle::subElementRect(SubElement element, const QStyleOption *option,
                                     const QWidget *widget) const
{
    const QRect area = option->rect;
    switch (element) {
    case SE_CheckBoxIndicator: // centred, an odd pixel above it
        // For a 24-pixel-high box, (24 - 17 + 1) / 2 = 4, so 4 pixels lie above the indicator and
        // 3 below it.
        return visualRect(option->direction, area,
                          QRect(area.x(), area.y() + (area.height() - IndicatorSize + 1) / 2, IndicatorSize,
                                IndicatorSize));
    case SE_CheckBoxContents: // the spacing counts from the pixel after the indicator
        // In left-to-right the caption starts 24 pixels in (17 + 7); visualRect mirrors both rects
        // for right-to-left.
        return visualRect(option->direction, area, area.adjusted(IndicatorSize + CaptionSpacing, 0, 0, 0));
    case SE_CheckBoxFocusRect: { // around the caption, moved to where we put it
        const QRect ours = subElementRect(SE_CheckBoxContents, option, widget);
        const QRect base = QProxyStyle::subElementRect(SE_CheckBoxContents, option, widget);
        // The shift compares this style's caption edge with the base style's leading edge: left
        // edges in left-to-right, right edges in right-to-left. The final intersection keeps the
        // frame inside the widget.
        const int shift =
            option->direction == Qt::RightToLeft ? ours.right() - base.right() : ours.left() - base.left();
        return QProxyStyle::subElementRect(element, option, widget).translated(shift, 0) & area;
    }
    case SE_CheckBoxClickRect:
        // The union makes a click on either the caption or the indicator toggle the box.
        return subElementRect(SE_CheckBoxFocusRect, option, widget) |
               subElementRect(SE_CheckBoxIndicator, option, widget);
    default:
        return QProxyStyle::subElementRect(element, option, widget);
    }
}

int FlatFieldStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return IndicatorSize;
    case PM_CheckBoxLabelSpacing:
        return CaptionSpacing;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int FlatFieldStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
