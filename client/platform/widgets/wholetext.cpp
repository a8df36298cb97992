/*
 * Keeps the edit's first maximum length in a dynamic property as its typing limit, then sets the
 * text.
 */
#include "platform/widgets/wholetext.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace {
const char *const TypingLimit = "typingLimit";
}

void assignText(QLineEdit *edit, const QString &text)
{
    QVariant limit = edit->property(TypingLimit);
    if (!limit.isValid()) {
        limit = edit->maxLength();
        edit->setProperty(TypingLimit, limit);
    }
    // With a limit of 20, a 35-character text raises it to 35, and a later 5-character text brings
    // back 20.
    const int wanted = std::max(limit.toInt(), int(text.size()));
    if (edit->maxLength() != wanted)
        edit->setMaxLength(wanted);
    edit->setText(text);
}
