#pragma once

// The input checks of the forms count a text as empty or short after removing the
// blanks and control characters (U+0000..U+0020) at both ends, and nothing else:
// QString::trimmed would also remove other white space such as the ideographic
// space U+3000, which a Chinese user may type on purpose.

#include <QString>

QString trimBlanks(const QString &text);
