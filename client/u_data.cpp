/*
 * Holds the client's shared state and helpers. Creating the data module fills the session record
 * sysmain from the product settings and hdd_set.ini. The program's date formats sit in one
 * function-local static, and every date and time conversion reads them. Rounding is layered:
 * RoundDec, then roundMoney, then moneyToStr. Random draws for document numbers go through a
 * replaceable function, and resetSharedStateForTesting puts the globals, the formats and the draw
 * back.
 */
#include "u_data.h"

#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/core/datasetjson.h"
#include "platform/core/numberformat.h"
#include "platform/core/productsettings.h"
#include "platform/core/programfolder.h"
#include "platform/core/usermessage.h"
#include "xhttp.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

Tf_data *f_data = nullptr;

namespace {

const DateFormats programFormats{QStringLiteral("yyyy-MM-dd"),
                                 QStringLiteral("yyyy-MM-dd"),
                                 QStringLiteral("hh:mm:ss"),
                                 QStringLiteral("hh:mm:ss"),
                                 QLatin1Char('-'),
                                 QLatin1Char(':')};

DateFormats &currentFormats()
{
    // Copied from programFormats on first use; SetDateFormats and the test reset copy it again.
    static DateFormats formats = programFormats;
    return formats;
}

RandomDraw &randomDraw()
{
    static RandomDraw draw;
    return draw;
}

int drawBetween(int lowest, int highest)
{
    // An empty RandomDraw converts to false, so only a function installed by a test replaces the
    // generator.
    if (randomDraw())
        return randomDraw()(lowest, highest);
    // The upper end of bounded is exclusive, hence highest + 1: drawBetween(10, 38) yields 10
    // through 38.
    return int(QRandomGenerator::global()->bounded(lowest, highest + 1));
}

} // namespace

// ---------------------------------------------------------------- data module

Tf_data::Tf_data(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("f_data"));
    // Only the first data module becomes f_data, and the destructor clears f_data only for that
    // one.
    if (!f_data)
        f_data = this;
    DataModuleCreate();
}

Tf_data::~Tf_data()
{
    if (f_data == this)
        f_data = nullptr;
}

void Tf_data::DataModuleCreate()
{
    SetDateFormats();
    ScaleRate = 1;
    PrintMaster = StringGrid(5, 5, 1, 1);
    PrintDetail = StringGrid(5, 5, 1, 1);

    sysmain = Tsysmain();
    CurSpbase = Tspbase();
    CurPeople = Tpeople();

    const ProductSettings &product = productsettings::current();
    sysmain.url = product.url;
    sysmain.sauth.clear();
    sysmain.charset = 134;
    // The font size and font set here are replaced below by hdd_set.ini, whose defaults, 10 and
    // "default", apply when the keys are missing.
    sysmain.fontsize = 9;
    sysmain.font = QStringLiteral("微软雅黑");
    sysmain.frmbig = false;
    // The lambda captures its own copy of the product settings, so the certificates come from the
    // settings read here.
    xhttp::setExtraCaCertificates([product] { return productsettings::caCertificates(product); });

    HddSetIni = IniFile(programfolder::file(QStringLiteral("hdd_set.ini")));
    const QString myset = QStringLiteral("myset");
    sysmain.date_set = HddSetIni.readInteger(myset, QStringLiteral("date_set"), 2);
    sysmain.fontsize = HddSetIni.readInteger(myset, QStringLiteral("fontsize"), 10);
    sysmain.frmbig = HddSetIni.readBool(myset, QStringLiteral("frmbig"), false);
    sysmain.qd = HddSetIni.readString(QStringLiteral("sys"), QStringLiteral("qd"), QStringLiteral("pc"));
    sysmain.perpage = HddSetIni.readString(myset, QStringLiteral("perpage"), QStringLiteral("20"));
    sysmain.font = HddSetIni.readString(myset, QStringLiteral("font"), QStringLiteral("default"));
}

// ---------------------------------------------------------------- time and numbers

QString UnixTimeStr()
{
    const QDateTime local = Clock::now();
    const qint64 days = QDate(1970, 1, 1).daysTo(local.date());
    // For example, a clock at 08:00:00 on the epoch day gives 0 + 28800, and after the subtraction
    // below, 0.
    const qint64 seconds = days * 86400 + local.time().msecsSinceStartOfDay() / 1000;
    return QString::number(seconds - 28800);
}

QStringList WithSession(QStringList fields)
{
    // These are appended after the caller's fields, using the token current at the time of the
    // call.
    fields << QStringLiteral("token=") + sysmain.token << QStringLiteral("t=") + UnixTimeStr();
    return fields;
}

void SetDateFormats()
{
    currentFormats() = programFormats;
}

const DateFormats &dateFormats()
{
    return currentFormats();
}

QString DateToStr(const QDate &date)
{
    return date.toString(dateFormats().shortDate);
}

QString TimeToStr(const QTime &time)
{
    return time.toString(dateFormats().longTime);
}

QString DateTimeToStr(const QDateTime &moment)
{
    return DateToStr(moment.date()) + QLatin1Char(' ') + TimeToStr(moment.time());
}

QDate StrToDate(const QString &text)
{
    return QDate::fromString(text, dateFormats().shortDate);
}

QString NewBillNo(const QString &)
{
    // Each part reads the clock on its own, as the number has always been made.
    const int r = drawBetween(10, 38);
    QString number = Clock::now().date().toString(QStringLiteral("yyyyMMdd"));
    number += QLatin1Char('-');
    number += Clock::now().time().toString(QStringLiteral("hhmm"));
    // r is 10 to 38 and the second is 0 to 59, so this part always has two digits, 10 to 97: r 20
    // at second 45 gives "65".
    number += QString::number(r + Clock::now().time().second());
    return number;
}

void setRandomDrawForTesting(RandomDraw draw)
{
    randomDraw() = std::move(draw);
}

double RoundDec(int decimals, double value)
{
    if (value == 0)
        return 0;
    if (!std::isfinite(value))
        return value;
    const double cut = strToFloat(floatToStr(value)).value_or(value);
    // Two decimals give "#.00"; zero or fewer decimals give "#", a whole number.
    const QString pattern =
        decimals > 0 ? QStringLiteral("#.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#");
    // "#" writes nothing for a value that rounds to zero: that is 0, not a failure.
    return strToFloat(formatFloat(pattern, cut)).value_or(0.0);
}

double roundMoney(double value)
{
    const double cents = RoundDec(2, value);
    // A negative zero compares equal to 0, so it comes back as plain 0.0.
    return cents == 0 ? 0.0 : cents;
}

QString moneyToStr(double value)
{
    return floatToStr(roundMoney(value));
}

// ---------------------------------------------------------------- tests

void resetSharedStateForTesting()
{
    sysmain = Tsysmain();
    CurSpbase = Tspbase();
    CurPeople = Tpeople();
    PrintMaster = StringGrid();
    PrintDetail = StringGrid();
    HddSetIni = IniFile();
    CurId.clear();
    DocType.clear();
    PeopleType.clear();
    MoneyType.clear();
    MainWindow = nullptr;
    HelpList.clear();
    MainWidth = MainHeight = PageWidth = PageHeight = 0;
    ScaleRate = 1;
    JsonsetPage = 0;
    currentFormats() = programFormats;
    // An empty draw sends NewBillNo back to the random generator.
    randomDraw() = RandomDraw();
}
