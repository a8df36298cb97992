#pragma once

// The look of boxes that lie on a drawn face, as the login dialog's do: a check box
// indicator of 15 x 15 pixels inside a one-pixel border with rounded corners, white
// with a grey border, a blue border under the pointer, blue with a white check mark
// when checked, its caption 7 pixels to the right; a password shown as "*". Text
// colours and fills come from the widgets' palettes.

#include <QIcon>
#include <QProxyStyle>

inline constexpr QRgb FlatIndicatorBorderColor = 0xFF9FB3C0;
inline constexpr QRgb FlatIndicatorActiveColor = 0xFF227C9F;

class FlatFieldStyle : public QProxyStyle
{
    Q_OBJECT

public:
    FlatFieldStyle();

    // Gives each of `widgets` this look; the style lives as long as `owner`.
    static FlatFieldStyle *install(QObject *owner, std::initializer_list<QWidget *> widgets);

    void polish(QWidget *widget) override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;

private:
    void drawIndicator(const QStyleOption *option, QPainter *painter) const;

    mutable QIcon m_checkMark; // loaded when the first checked box is painted
};
