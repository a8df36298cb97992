#pragma once

// Unit u_data: what the whole client shares. The data module f_data, the session
// sysmain, the hand-over records and values through which one form tells the next
// what to open, the local settings file hdd_set.ini, the settings tree and the small
// helpers most forms use. All of it is plain shared state of the main thread.
//
// Each part has a header of its own, which this one includes: the session
// (u_data_session.h), the hand-over values (u_data_handover.h), the reply rule
// (u_data_reply.h), the settings tree (u_data_jsonset.h) and the dataset helpers
// (u_data_dataset.h). They link no widgets; the busy window and the grid layouts are
// the widget side of the unit (u_data_ui.h).

#include "u_data_dataset.h"
#include "u_data_handover.h"
#include "u_data_jsonset.h"
#include "u_data_reply.h"
#include "u_data_session.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

// The data module. Creating it fills the session defaults from the product
// settings and hdd_set.ini (DataModuleCreate).
class Tf_data : public QObject
{
    Q_OBJECT

public:
    explicit Tf_data(QObject *parent = nullptr);
    ~Tf_data() override;

    void DataModuleCreate();
};

// The program's own date and time formats (Qt patterns), set by SetDateFormats.
// Every date the client shows, parses or sends uses them.
struct DateFormats
{
    QString shortDate;
    QString longDate;
    QString shortTime;
    QString longTime;
    QChar dateSeparator;
    QChar timeSeparator;
};

// The data module, alive for the whole run.
extern Tf_data *f_data;

// Request time stamp: seconds from 1970 to the local wall-clock time read as if it
// were UTC, minus 28800 (the current Unix time on a PC set to UTC+8).
QString UnixTimeStr();

// `fields` with what every request of the session ends with: "token" and the time "t".
QStringList WithSession(QStringList fields);

// Sets the program's own date and time formats; the desktop's stay as they are.
void SetDateFormats();
const DateFormats &dateFormats();
QString DateToStr(const QDate &date);
QString TimeToStr(const QTime &time);
QString DateTimeToStr(const QDateTime &moment);
// A date in the short date format; an invalid date when the text is not one.
QDate StrToDate(const QString &text);

// A new document number: yyyymmdd-hhnn followed by r + the second, r drawn from 10..38.
QString NewBillNo(const QString &unused = QString());
// Tests fix the draw; an empty function goes back to the random generator.
using RandomDraw = std::function<int(int lowest, int highest)>;
void setRandomDrawForTesting(RandomDraw draw);

// `value` rounded to `decimals` places, halves away from zero, after cutting it to
// 15 significant digits (2.675 gives 2.68).
double RoundDec(int decimals, double value);
// A money amount in whole cents, the way every money form shows, compares and sends it:
// the noise of a sum or difference (100 - 30.1 - 69.9 is -1.4E-14) goes, and never
// leaves a minus on a zero.
double roundMoney(double value);
// Its plain text: "70", "19.9", "0".
QString moneyToStr(double value);

// Puts the shared state back to how it is before the data module exists.
void resetSharedStateForTesting();
