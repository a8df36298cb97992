#include "platform/widgets/buttonlook.h"

#include <QAbstractButton>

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
