#pragma once

// Fonts of the forms. The ledger's font setting names either "default" (the
// application's default font: the installed CJK font, then the desktop's default) or
// a Windows font; the Chinese Windows fonts ("宋体", "新宋体", "黑体", "微软雅黑") are
// drawn with the installed CJK font, and every font falls back to it for Chinese
// text, offscreen too.

#include <QFont>
#include <QString>

#include <thread>

class QWidget;

namespace fonts {

// The CJK family the fonts fall back to: "WenQuanYi Micro Hei" (fonts-wqy-microhei).
QString cjkFamily();

// Reads fontconfig's configuration (some sixty files) on a thread of its own. The
// first font a program asks for waits for it; read beside the set-up of the
// application, it is ready by then. Made first thing in main; wait() before the
// first font is asked for, so that the two never read it twice.
class ConfigurationLoad
{
public:
    ConfigurationLoad();
    ~ConfigurationLoad();
    ConfigurationLoad(const ConfigurationLoad &) = delete;
    ConfigurationLoad &operator=(const ConfigurationLoad &) = delete;

    void wait();

private:
    std::thread m_thread;
};

// Once at start-up, after the application object exists.
void install();

// `designFont` with the family the session's font name stands for; the size stays.
QFont sessionFont(const QString &name, const QFont &designFont);

// Gives `form` the session's font family (a form's creation does this).
void applySessionFont(QWidget *form, const QString &name);

} // namespace fonts
