/*
 * Defines the one session and the settings file, and reads rights.
 */
#include "u_data_session.h"

Tsysmain sysmain;
IniFile HddSetIni;

// ---------------------------------------------------------------- rights

QStringList SplitRights(const QString &text)
{
    // Without this, splitting an empty text would give one empty code.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

bool HasRight(const QString &code)
{
    // A code matches only a whole item; "1" does not match "10".
    return sysmain.sauth.contains(code);
}
