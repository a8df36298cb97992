#pragma once

// The owner-drawn pop-up menu look of the client. A selected item is filled with
// red 100 green 149 blue 237 and the menu shows the hand cursor; any other item with
// red 253 green 253 blue 244; the caption is written in black 5 pixels from the
// item's left and top, clipped to the item. MenuStyle puts that look on a QMenu
// and lets its owner measure the items.

#include <QProxyStyle>

#include <functional>

class QMenu;
class QPainter;

inline constexpr QRgb MenuSelectedColor = 0xFF6495ED;
inline constexpr QRgb MenuNormalColor = 0xFFFDFDF4;

// Draws one item in `rect` on `menu` (which gets the hand cursor while an item is
// selected); DrawMenuItemEx writes the caption in `fontSize` points.
void DrawMenuItem(QPainter &painter, const QRect &rect, const QString &caption, bool selected, QWidget *menu);
void DrawMenuItemEx(QPainter &painter, const QRect &rect, const QString &caption, bool selected,
                    QWidget *menu, int fontSize);

class MenuStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Gives an item's size from its caption and the size the base style would give.
    using Measure = std::function<QSize(const QString &caption, const QSize &natural)>;
    // The caption's font size in points; 0 or less keeps the menu's font (DrawMenuItem).
    using FontSize = std::function<int()>;

    explicit MenuStyle(Measure measure = {}, FontSize fontSize = {});

    // Gives `menu` this look; the style lives as long as the menu.
    static MenuStyle *install(QMenu *menu, Measure measure = {}, FontSize fontSize = {});

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;

private:
    Measure m_measure;
    FontSize m_fontSize;
};
