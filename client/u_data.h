#pragma once

// Unit u_data: what the whole client shares. The data module f_data, the session
// sysmain, the hand-over records and values through which one form tells the next
// what to open, the local settings file hdd_set.ini, the settings tree and the small
// helpers most forms use. All of it is plain shared state of the main thread.
//
// The window-free part lives in u_data.cpp (library zepocore); the busy-window state
// callback Tf_data::HttpState lives in u_data_ui.cpp (library zepogui).

#include "inifile.h"
#include "json.h"
#include "stringgrid.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class TF_pop;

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

// The product handed between the product forms and the product editor.
class Tspbase
{
public:
    QString id;
    QString b_spno;     // product number
    QString b_spname;   // name
    QString b_cbprice;  // cost price
    QString b_cgprice;  // inbound price
    QString b_fenlei;   // category
    QString b_sp2num;   // bar code
    QString b_spxh;     // model and size
    QString b_spdw;     // unit
    QString b_spprice;  // sale price
    QString b_kunum;    // stock quantity
    QString b_spother1; // custom fields
    QString b_spother2;
    QString b_spother3;
};

// The customer or supplier handed between forms.
class Tpeople
{
public:
    QString id;
    QString pname;    // name
    QString pclass;   // category
    QString ppeople;  // contact person
    QString ptel;     // telephone
    QString paddress; // address
    QString pother2;  // custom fields, pother2 before pother1
    QString pother1;
};

// The data module. Creating it fills the session defaults from the product
// settings and hdd_set.ini (DataModuleCreate).
class Tf_data : public QObject
{
    Q_OBJECT

public:
    explicit Tf_data(QObject *parent = nullptr);
    ~Tf_data() override;

    void DataModuleCreate();

    // State callback of every request: "star" shows the busy window, "end" hides it.
    // Bind it as HttpCallback(f_data, &Tf_data::HttpState). Defined in the widget layer.
    void HttpState(const QString &state);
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

// The shared objects, made by the data module and alive for the whole run.
extern Tf_data *f_data;
extern Tsysmain sysmain;
extern Tspbase CurSpbase;
extern Tpeople CurPeople;
extern StringGrid PrintMaster; // header print grid "主表"
extern StringGrid PrintDetail; // line print grid "明细表"
extern IniFile HddSetIni;      // hdd_set.ini in the program folder

// Hand-over values: the opener writes them before it creates the next form.
extern QString CurId;      // "" new document, product or party; "0" new receipt, payable or sub-account
extern QString DocType;    // "ck" outbound (customers), "rk" inbound (suppliers)
extern QString PeopleType; // "ck" customers, "rk" suppliers
extern QString MoneyType;  // "ys" receivables and receipts, "yf" payables and payments
extern QPointer<QObject> MainWindow;
extern QStringList HelpList; // "title=address" lines from the login
extern int MainWidth;
extern int MainHeight;
extern int PageWidth;
extern int PageHeight;
extern double ScaleRate;
extern QPointer<TF_pop> PopForm; // the one busy window, made on the first "star"
extern int JsonsetPage;          // tab of the settings dialog: 0 products .. 4 receipts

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

// The reply rule every handler applies first: "ret", then "data"."code", each read as
// text and compared with "200" (the number 200 and the text "200" both pass). On a
// failure the reply's "msg" or "data"."msg" is shown and false returned. A member the
// reply lacks throws ReplyError, which ends the handler without a message:
//     const Json reply = json::parse(text);
//     if (!ReplyOk(reply))
//         return;
bool ReplyOk(const Json &reply);
// The template manager's reading: "data"."code" as a number, missing or not a number
// counting as not 200; "ret" as a number too when `retAsNumber`, else as text. A
// failing numeric "ret" shows "msg", or the network text when the reply has none;
// a failing code shows "data"."msg" (empty when missing).
bool ReplyOkNumeric(const Json &reply, bool retAsNumber);

// ---------------------------------------------------------------- settings tree
// The ledger's settings tree sysmain.jsonset: sections "mainset", "spbase", "ruku",
// "chuku" and "money", members kept in stored order; other members travel unchanged.

// Login: the tree is `tree` (ReplyError when it is not an object); num_dj, num_je and
// num_sl come from its "mainset", 2 when absent or not a number.
void LoadJsonset(const Json &tree);
// "#0." followed by one "0" per decimal place.
QString DisplayFormat(int decimals);
// djformat and slformat from num_dj and num_sl.
void SetDisplayFormats();

bool JsonsetHasSection(const QString &section);
bool JsonsetHasMember(const QString &section, const QString &member);
// The member's "title"; empty when it is absent or not a string.
QString JsonsetTitle(const QString &section, const QString &member);
// The member's "visible"; `fallback` when it is absent or not a Boolean.
bool JsonsetVisible(const QString &section, const QString &member, bool fallback = true);

// Adds a missing "spbase", "ruku", "chuku" or "money" at the end of the tree, every
// member visible, "b_spno" titled "货号". An existing section is left as it is.
void JsonsetAddMissing(const QString &section);
// Writes a member's title and visibility into the tree in place.
void JsonsetWrite(const QString &section, const QString &member, const QString &title, bool visible);
// Puts a new "mainset" with exactly num_dj, num_sl, num_je and the two formats of the
// session in the place of the old one (at the end when there was none).
void JsonsetReplaceMainset();
// The save request: "s=wkuser.jsonset", "jsonstr=" + the whole tree as compact JSON,
// "token=", "t=". The text in the list is the text signed and sent.
QStringList JsonsetSaveFields();

// Rights: the text split on "," only (blanks stay part of a code); an empty text has none.
QStringList SplitRights(const QString &text);
// Whether the session's rights hold `code` as a whole item.
bool HasRight(const QString &code);

// Puts the shared state back to how it is before the data module exists.
void resetSharedStateForTesting();

// ---------------------------------------------------------------- datasets, JSON and grid layouts

class Dataset;
class DataGrid;

// Loads the array `items` of a reply into `dataset`, which is opened if need be and
// emptied first. Each element that is an object becomes a row: every member whose
// name is a field's exactly (case counts) fills that field, calculated fields are
// left to the calculation, other members are ignored; numbers, texts, true/false and
// null all load, and a value the field cannot take leaves that field Null. Texts are
// never cut. The grids repaint once at the end; the dataset is on its first row.
// The list as the reply's text (json::parseReply) is read in one pass; malformed
// text throws ReplyError and leaves the dataset open and empty:
//     const json::Reply reply = json::parseReply(text, {"data", "items"});
//     if (!ReplyOk(reply.root()))
//         return;
//     JsonToDataset(cds_list, reply.rows());
bool JsonToDataset(Dataset *dataset, const json::RowList &items);
// The same from a parsed array, for small lists; anything else than an array loads no row.
bool JsonToDataset(Dataset *dataset, const Json &items);

// The document lines as a JSON array text: one object per row whose "d_spname" is
// neither Null nor empty, with every field but "id", "x" and "d_cbmoney", each a JSON
// string of the field's edit text (number fields in their display format). "" for a
// closed or empty dataset, "[]" when every row was skipped. The dataset is left on
// its first row.
QString DetailToJson(Dataset *dataset, const QString &unused = QString());
// The same with every field, skipping the rows whose first field is Null.
QString DatasetToJson(Dataset *dataset);

// Saves (restore false) or restores the order and widths of the grid's columns in the
// INI file Config/<layoutName> of the program folder, section = the grid's name.
// Visibility is neither saved nor restored. A restore without the file or the section
// leaves the grid as designed. Defined in the widget layer.
void GridLayout(DataGrid *grid, const QString &layoutName, bool restore);
