#include "u_data.h"

#include "clock.h"
#include "dataset.h"
#include "datasetjson.h"
#include "numberformat.h"
#include "productsettings.h"
#include "programfolder.h"
#include "usermessage.h"
#include "xhttp.h"

#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

Tf_data *f_data = nullptr;
Tsysmain sysmain;
Tspbase CurSpbase;
Tpeople CurPeople;
StringGrid PrintMaster;
StringGrid PrintDetail;
IniFile HddSetIni;

QString CurId;
QString DocType;
QString PeopleType;
QString MoneyType;
QPointer<QObject> MainWindow;
QStringList HelpList;
int MainWidth = 0;
int MainHeight = 0;
int PageWidth = 0;
int PageHeight = 0;
double ScaleRate = 1;
int JsonsetPage = 0;

namespace {

const DateFormats programFormats{QStringLiteral("yyyy-MM-dd"),
                                 QStringLiteral("yyyy-MM-dd"),
                                 QStringLiteral("hh:mm:ss"),
                                 QStringLiteral("hh:mm:ss"),
                                 QLatin1Char('-'),
                                 QLatin1Char(':')};

DateFormats &currentFormats()
{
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
    if (randomDraw())
        return randomDraw()(lowest, highest);
    return int(QRandomGenerator::global()->bounded(lowest, highest + 1));
}

} // namespace

// ---------------------------------------------------------------- data module

Tf_data::Tf_data(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("f_data"));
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
    sysmain.fontsize = 9;
    sysmain.font = QStringLiteral("微软雅黑");
    sysmain.frmbig = false;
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
    const qint64 seconds = days * 86400 + local.time().msecsSinceStartOfDay() / 1000;
    return QString::number(seconds - 28800);
}

QStringList WithSession(QStringList fields)
{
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
    const QString pattern =
        decimals > 0 ? QStringLiteral("#.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#");
    // "#" writes nothing for a value that rounds to zero: that is 0, not a failure.
    return strToFloat(formatFloat(pattern, cut)).value_or(0.0);
}

// ---------------------------------------------------------------- replies

namespace {

const char networkText[] = "网络开小差啦！请换电脑测试一下，是不是网络不好用！";

// The member `name`, or none when `object` is none, not an object or lacks it.
const Json *findMember(const Json *object, const char *name)
{
    if (!object || !object->is_object())
        return nullptr;
    const auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

bool numberIs200(const Json *value)
{
    return value && value->is_number() && value->get<double>() == 200;
}

QString textOr(const Json *value, const QString &fallback)
{
    return value ? json::text(*value) : fallback;
}

// "ret" read as text; a failure shows the reply's "msg".
bool retTextIs200(const Json &reply)
{
    if (json::text(reply, "ret") == QLatin1String("200"))
        return true;
    usermessage::show(json::text(reply, "msg"));
    return false;
}

} // namespace

bool ReplyOk(const Json &reply)
{
    if (!retTextIs200(reply))
        return false;
    const Json &data = json::object(reply, "data");
    if (json::text(data, "code") != QLatin1String("200")) {
        usermessage::show(json::text(data, "msg"));
        return false;
    }
    return true;
}

bool ReplyOkNumeric(const Json &reply, bool retAsNumber)
{
    if (!retAsNumber) {
        if (!retTextIs200(reply))
            return false;
    } else if (!numberIs200(findMember(&reply, "ret"))) {
        usermessage::show(textOr(findMember(&reply, "msg"), QString::fromUtf8(networkText)));
        return false;
    }
    const Json *data = findMember(&reply, "data");
    if (!numberIs200(findMember(data, "code"))) {
        usermessage::show(textOr(findMember(data, "msg"), QString()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- settings tree

namespace {

struct TreeMember
{
    const char *name;
    const char *title;
};

struct TreeSection
{
    const char *name;
    std::vector<TreeMember> members;
};

// The sections the client adds when missing, members in the order they are added.
const TreeSection treeSections[] = {
    {"spbase", {{"b_spother1", ""}, {"b_spother2", ""}, {"b_spother3", ""}, {"b_spno", "货号"}}},
    {"ruku", {{"fother1", ""}, {"fother2", ""}, {"fother3", ""}}},
    {"chuku", {{"fother1", ""}, {"fother2", ""}, {"fother3", ""}}},
    {"money", {{"mother1", ""}, {"mother2", ""}, {"mother3", ""}, {"mother4", ""}}},
};

const Json *treeMember(const QString &section, const QString &member)
{
    const Json *sectionObject = findMember(&sysmain.jsonset, json::toStd(section).c_str());
    return findMember(sectionObject, json::toStd(member).c_str());
}

// Decimal places as a number member: a whole number, or a fraction rounded as Pascal's
// Round does; a text, a Boolean or anything else gives 2.
int decimalPlaces(const Json *mainset, const char *name)
{
    const Json *value = findMember(mainset, name);
    if (!value || !value->is_number())
        return 2;
    const double number =
        value->is_number_float() ? std::nearbyint(value->get<double>()) : value->get<double>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 2;
    return int(number);
}

// The tree as an object, so that writes never meet a null or another type.
Json &writableTree()
{
    if (!sysmain.jsonset.is_object())
        sysmain.jsonset = Json::object();
    return sysmain.jsonset;
}

} // namespace

void LoadJsonset(const Json &tree)
{
    if (!tree.is_object())
        throw ReplyError("jsonset is not an object");
    sysmain.jsonset = tree;
    const Json *mainset = findMember(&tree, "mainset");
    sysmain.num_dj = decimalPlaces(mainset, "num_dj");
    sysmain.num_je = decimalPlaces(mainset, "num_je");
    sysmain.num_sl = decimalPlaces(mainset, "num_sl");
}

QString DisplayFormat(int decimals)
{
    return QStringLiteral("#0.") + QString(std::max(0, decimals), QLatin1Char('0'));
}

void SetDisplayFormats()
{
    sysmain.djformat = DisplayFormat(sysmain.num_dj);
    sysmain.slformat = DisplayFormat(sysmain.num_sl);
}

bool JsonsetHasSection(const QString &section)
{
    return findMember(&sysmain.jsonset, json::toStd(section).c_str()) != nullptr;
}

bool JsonsetHasMember(const QString &section, const QString &member)
{
    return treeMember(section, member);
}

QString JsonsetTitle(const QString &section, const QString &member)
{
    const Json *m = treeMember(section, member);
    const Json *title = findMember(m, "title");
    return title && title->is_string() ? json::text(*title) : QString();
}

bool JsonsetVisible(const QString &section, const QString &member, bool fallback)
{
    const Json *m = treeMember(section, member);
    const Json *visible = findMember(m, "visible");
    return visible && visible->is_boolean() ? visible->get<bool>() : fallback;
}

void JsonsetAddMissing(const QString &section)
{
    if (JsonsetHasSection(section))
        return;
    for (const TreeSection &known : treeSections) {
        if (section != QLatin1String(known.name))
            continue;
        Json added = Json::object();
        for (const TreeMember &member : known.members)
            added[member.name] = Json{{"title", member.title}, {"visible", true}};
        writableTree()[known.name] = std::move(added);
        return;
    }
}

void JsonsetWrite(const QString &section, const QString &member, const QString &title, bool visible)
{
    Json &sectionObject = writableTree()[json::toStd(section)];
    if (!sectionObject.is_object())
        sectionObject = Json::object();
    Json &memberObject = sectionObject[json::toStd(member)];
    if (!memberObject.is_object())
        memberObject = Json::object();
    memberObject["title"] = json::toStd(title);
    memberObject["visible"] = visible;
}

void JsonsetReplaceMainset()
{
    Json mainset = Json::object();
    mainset["num_dj"] = sysmain.num_dj;
    mainset["num_sl"] = sysmain.num_sl;
    mainset["num_je"] = sysmain.num_je;
    mainset["sys_djformat"] = json::toStd(sysmain.djformat);
    mainset["sys_slformat"] = json::toStd(sysmain.slformat);
    // Assigning through the existing key keeps the section where it stood.
    writableTree()["mainset"] = std::move(mainset);
}

QStringList JsonsetSaveFields()
{
    return WithSession(
        {QStringLiteral("s=wkuser.jsonset"), QStringLiteral("jsonstr=") + json::dump(sysmain.jsonset)});
}

// ---------------------------------------------------------------- rights

QStringList SplitRights(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

bool HasRight(const QString &code)
{
    return sysmain.sauth.contains(code);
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
    randomDraw() = RandomDraw();
}

// ---------------------------------------------------------------- datasets and JSON

namespace {

// Keeps the views of a dataset quiet while rows are written, and lets them repaint
// once whatever happens.
class QuietDataset
{
public:
    explicit QuietDataset(Dataset &dataset) : m_still(dataset), m_dataset(dataset) {}
    // The views follow again after this body, when m_still goes.
    ~QuietDataset()
    {
        if (m_dataset.isEditing())
            m_dataset.cancel();
        m_dataset.first();
    }
    QuietDataset(const QuietDataset &) = delete;
    QuietDataset &operator=(const QuietDataset &) = delete;

private:
    ControlsDisabled m_still;
    Dataset &m_dataset;
};

using RowFilter = bool (*)(const Dataset &, int row);

QString rowsToJson(Dataset &dataset, const std::vector<int> &fields, RowFilter keep)
{
    if (!dataset.isOpen())
        return {};
    dataset.first(); // a pending edit is posted first
    if (dataset.isEmpty())
        return {};
    QuietDataset quiet(dataset);
    Json rows = Json::array();
    for (int r = 0; r < dataset.recordCount(); ++r) {
        if (!keep(dataset, r))
            continue;
        Json row = Json::object();
        for (const int f : fields)
            row[std::string(dataset.field(f).utf8Name())] = json::toStd(dataset.editText(r, f));
        rows.push_back(std::move(row));
    }
    return json::dump(rows);
}

} // namespace

bool JsonToDataset(Dataset *dataset, const json::RowList &items)
{
    if (!dataset)
        return true;
    QuietDataset quiet(*dataset);
    dataset->close();
    dataset->open();
    try {
        DatasetLoader loader(*dataset, int(std::min<qsizetype>(items.objectCount(), INT_MAX)));
        datasetjson::load(loader, items.text());
    } catch (const ReplyError &) {
        // Part of a list would pass for the whole of it: show none.
        dataset->close();
        dataset->open();
        throw;
    }
    return true;
}

bool JsonToDataset(Dataset *dataset, const Json &items)
{
    if (!dataset)
        return true;
    QuietDataset quiet(*dataset);
    dataset->close();
    dataset->open();
    DatasetLoader loader(*dataset, items.is_array() ? int(items.size()) : 0);
    datasetjson::load(loader, items);
    return true;
}

QString DetailToJson(Dataset *dataset, const QString &)
{
    if (!dataset)
        return {};
    std::vector<int> fields;
    for (int f = 0; f < dataset->fieldCount(); ++f) {
        const QString name = dataset->field(f).name();
        if (name != QLatin1String("id") && name != QLatin1String("x") && name != QLatin1String("d_cbmoney"))
            fields.push_back(f);
    }
    // A line without a product name is a blank line.
    return rowsToJson(*dataset, fields, [](const Dataset &ds, int row) {
        return !ds.text(row, ds.field(QStringLiteral("d_spname")).index()).isEmpty();
    });
}

QString DatasetToJson(Dataset *dataset)
{
    if (!dataset)
        return {};
    std::vector<int> fields;
    for (int f = 0; f < dataset->fieldCount(); ++f)
        fields.push_back(f);
    return rowsToJson(*dataset, fields,
                      [](const Dataset &ds, int row) { return ds.fieldCount() > 0 && !ds.isNull(row, 0); });
}
