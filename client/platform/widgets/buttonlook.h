#pragma once

// The look of a form's secondary push buttons ("更多", "管理", "暂时不升级"): white, the
// frame colour for border and text, beside the filled button of the form's main action.
// Kept in one place so that every form draws them alike; the platform's grey face reads
// as disabled on the forms' white.

#include <initializer_list>

class QAbstractButton;

void setOutlinedLook(QAbstractButton *button);
void setOutlinedLook(std::initializer_list<QAbstractButton *> buttons);
