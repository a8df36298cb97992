#pragma once

// Unit u_data: the session sysmain, filled with defaults by the data module and by the
// login, the local settings file hdd_set.ini, and the rights of the session.

#include "platform/core/inifile.h"
#include "platform/core/json.h"

#include <QString>
#include <QStringList>

// The session: one per run, filled with defaults by the data module and by the login.
class Tsysmain
{
public:
    int num_sl = 0;      // decimal places of quantities
    QString slformat;    // display format of quantities, "#0." + num_sl zeros
    QString djformat;    // display format of prices, "#0." + num_dj zeros
    int num_dj = 0;      // decimal places of prices
    int num_je = 0;      // decimal places of amounts, written back unchanged
    int date_set = 0;    // 2: date filters start 30 days ago; else on the 1st of the month
    QString perpage;     // rows per page of the paged lists
    QString font;        // form font name; "default" is the system's font
    int fontsize = 0;    // applied by the settings and price history dialogs
    int charset = 0;     // font character set (134, GB2312)
    QString qd;          // channel code
    bool frmbig = false; // whether the main window may be maximised
    QString url;         // base address of the service
    QString upurl;       // download address handed to the updater
    QString token;       // login token
    Json jsonset;        // the ledger's settings tree; null until the login
    QString sname;       // display name of the user
    QString suser;       // login name
    QStringList sauth;   // rights codes, split on "," only
    QString svermsg;     // update notes; "0": no update waiting
    QString xdate;       // the service's date, yyyy-mm-dd
};

extern Tsysmain sysmain;
extern IniFile HddSetIni; // hdd_set.ini in the program folder

// Rights: the text split on "," only (blanks stay part of a code); an empty text has none.
QStringList SplitRights(const QString &text);
// Whether the session's rights hold `code` as a whole item.
bool HasRight(const QString &code);
