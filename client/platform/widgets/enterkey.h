#pragma once

// Enter in a picker belongs to what has the focus: a box acts on its own
// returnPressed (search, save) and a focused button is pressed. It never reaches
// QDialog, which would press a default button and close the picker with a choice.

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

// True when `event` was Enter and has been taken.
inline bool keepEnterInPicker(QWidget *dialog, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (auto *button = qobject_cast<QPushButton *>(dialog->focusWidget()))
        button->click();
    event->accept();
    return true;
}
