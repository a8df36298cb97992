/*
 * Trims characters U+0000..U+0020 from both ends by moving two indices inward. A text made only of
 * such characters gives an empty string.
 */
#include "platform/core/blanks.h"

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}
