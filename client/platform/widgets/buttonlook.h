#pragma once

// The look of a form's secondary push buttons ("更多", "管理", "暂时不升级"): white, the
// frame colour for border and text, beside the filled button of the form's main action.
// Kept in one place so that every form draws them alike; the platform's grey face reads
// as disabled on the forms' white.

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QIcon;
class QPainter;

void setOutlinedLook(QAbstractButton *button);
void setOutlinedLook(std::initializer_list<QAbstractButton *> buttons);

// The face of a button that floats over a grid's current row, drawn so that it needs no
// picture file: `glyph` paints into a 32-pixel square on a white chip, so that it shows on
// every row colour, the current row's too.
QIcon chipIcon(const std::function<void(QPainter &)> &glyph);
