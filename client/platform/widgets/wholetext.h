#pragma once

// Qt's maximum length of a line edit cuts assigned text as well as typed text.
// The limit is meant for typing: text the program puts in (a loaded record, a
// picked party) stays whole, and the service decides what it accepts. The edit's
// maximum then rises to the text's length, and falls back to its own limit with
// the next shorter text assigned here.

#include <QString>

class QLineEdit;

void assignText(QLineEdit *edit, const QString &text);
