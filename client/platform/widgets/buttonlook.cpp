/*
 * Gives secondary push buttons one outlined style sheet and draws chip icons: a white rounded
 * square with a grey edge, with a caller's glyph painted on top.
 */
#include "platform/widgets/buttonlook.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

void setOutlinedLook(QAbstractButton *button)
{
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: #227C9F; background: #FFFFFF; border: 1px solid #227C9F; border-radius: 4px; }"
        "QPushButton:hover { background: #EAF4F8; }"
        "QPushButton:disabled { color: #9DB8C4; border-color: #9DB8C4; }"));
}

void setOutlinedLook(std::initializer_list<QAbstractButton *> buttons)
{
    for (QAbstractButton *button : buttons)
        setOutlinedLook(button);
}

QIcon chipIcon(const std::function<void(QPainter &)> &glyph)
{
    QPixmap face(32, 32);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x9F, 0xB3, 0xC0), 1.5));
    p.setBrush(Qt::white);
    // The 1.5 inset keeps the 1.5-wide pen inside the 32-pixel square; the glyph is drawn after
    // the chip, so it lies over it.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    glyph(p);
    return QIcon(face);
}
