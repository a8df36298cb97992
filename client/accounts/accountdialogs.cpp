/*
 * Gives the account dialogs their common behaviour: ordered input checks that report and focus the
 * first failure, page-based sizing, the title strip, lower-case input and the close on success.
 */
#include "accounts/accountdialogs.h"

#include "formscaffold.h"
#include "platform/core/blanks.h"
#include "platform/widgets/hotspotimage.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/picturebox.h"
#include "u_data.h"

#include <QLabel>
#include <QLineEdit>

bool passesChecks(QWidget *dialog, std::initializer_list<InputCheck> checks)
{
    // Checking stops at the first failure, so the order of the checks decides which message
    // appears.
    for (const InputCheck &check : checks) {
        if (check.fails()) {
            MessageBox::show(QString::fromUtf8(check.message), dialog);
            check.focus->setFocus();
            return false;
        }
    }
    return true;
}

QSize pageShare(const QWidget *dialog, int widthDivisor, int heightDivisor)
{
    if (PageWidth <= 0 || PageHeight <= 0)
        return dialog->size();
    // A page of 1600 by 900 with divisors 2 and 2 gives 800 by 450.
    return QSize(PageWidth / widthDivisor, PageHeight / heightDivisor);
}

void setupAccountTitle(FormDialog *dialog, PictureBox *strip, PictureBox *picture, QLabel *title,
                       HotSpotImage *closeButton)
{
    dialog->setupTitleStrip(strip, title, closeButton);
    picture->setPicture(QStringLiteral(":/zepo/title_strip.svg"));
    dialog->addDragHandle(picture);
    title->setText(dialog->windowTitle());
}

void forceLowerCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString lower = text.toLower();
        // setText does not emit textEdited, so this never recurses; text that is already lower
        // case is left alone.
        if (lower == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(lower);
        edit->setCursorPosition(cursor);
    });
}

bool hasBlanksAround(const QString &password)
{
    // "  abc123" trims from 8 to 6 characters, so it is refused.
    return trimBlanks(password).size() != password.size();
}

void accountDone(FormDialog *dialog)
{
    MessageBox::show(QStringLiteral("操作成功"), dialog);
    dialog->accept();
}
