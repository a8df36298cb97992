#pragma once

// Fonts of the forms. The ledger's font setting names either "default" (the
// application's default font: the installed CJK font, then the desktop's default) or
// a Windows font; the Chinese Windows fonts ("宋体", "新宋体", "黑体", "微软雅黑") are
// drawn with the installed CJK font, and every font falls back to it for Chinese
// text, offscreen too.

#include <QFont>
#include <QString>

class QWidget;

namespace fonts {

// The CJK family the fonts fall back to: "WenQuanYi Micro Hei" (fonts-wqy-microhei).
QString cjkFamily();

// Once at start-up, after the application object exists.
void install();

// `designFont` with the family the session's font name stands for; the size stays.
QFont sessionFont(const QString &name, const QFont &designFont);

// Gives `form` the session's font family (a form's creation does this).
void applySessionFont(QWidget *form, const QString &name);

} // namespace fonts
