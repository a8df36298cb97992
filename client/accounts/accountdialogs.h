#pragma once

// What the account dialogs share: the title strip, the lower-case login box, the
// rule on blanks around a password and the end of an accepted request.

#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class FormDialog;
class HotSpotImage;
class PictureBox;
class QLabel;
class QLineEdit;
class QWidget;

// One input check of a dialog: when `fails` holds, `message` is shown and the focus
// goes to `focus`.
struct InputCheck
{
    std::function<bool()> fails;
    const char *message;
    QWidget *focus;
};
// Runs `checks` in order; the first that fails shows its message over `dialog`, moves
// the focus and gives false; nothing is then sent.
bool passesChecks(QWidget *dialog, std::initializer_list<InputCheck> checks);

// The page area divided by these whole numbers (whole-number division); the dialog's
// design size while there is no page area.
QSize pageShare(const QWidget *dialog, int widthDivisor, int heightDivisor);

// The strip pictures, the caption in `title`, the close button; strip, picture and
// caption drag the dialog.
void setupAccountTitle(FormDialog *dialog, PictureBox *strip, PictureBox *picture, QLabel *title,
                       HotSpotImage *closeButton);

// Whatever is typed or pasted into `edit` becomes lower case; the cursor stays where it was.
void forceLowerCase(QLineEdit *edit);

// The login hashes a password as typed, so one with blanks (or control characters)
// around it could never be typed again; such a password is refused.
bool hasBlanksAround(const QString &password);
inline constexpr char BlanksAroundPassword[] = "密码前后不能有空格，请重新输入！";

// "操作成功", then the dialog closes with OK.
void accountDone(FormDialog *dialog);
