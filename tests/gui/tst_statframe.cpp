// The statistics frame and its five views: what a query sends, how a reply fills the
// grid and the chart, the custom fields of the settings, the picture and the export;
// against canned and held replies, and once against the stand-in service.

#include "cannedreplies.h"
#include "heldreplies.h"
#include "masterdatafixture.h"

#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "statistics/u_tj_chuku.h"
#include "statistics/u_tj_ruku.h"
#include "statistics/u_tj_sp.h"
#include "statistics/u_tj_ysyf.h"
#include "statistics/u_tj_ysyfson.h"
#include "u_data.h"

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLegendMarker>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <functional>
#include <memory>

namespace {

using PageFactory = std::function<StatFrame *()>;

// The views as the main window makes them, with the money side set first.
PageFactory pageOf(const QString &name, const QString &side = QString())
{
    // Sets the global MoneyType before constructing the page, so a page built afterwards sees this
    // side. An empty side also clears whatever an earlier row left there. Any name other than the
    // four listed yields the products page, so a misspelt name quietly tests TF_tj_sp.
    return [name, side]() -> StatFrame * {
        MoneyType = side;
        if (name == QLatin1String("chuku"))
            return new TF_tj_chuku;
        if (name == QLatin1String("ruku"))
            return new TF_tj_ruku;
        if (name == QLatin1String("ysyf"))
            return new TF_tj_ysyf;
        if (name == QLatin1String("ysyfson"))
            return new TF_tj_ysyfson;
        return new TF_tj_sp;
    };
}

// Keeps index order and duplicates, so tests can compare exact order and catch a title listed
// twice, such as two "制单人" entries.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The rows of the page's dataset, their fields joined by "|".
QStringList rowsOf(const Dataset *data)
{
    // Each field is read as text, so a member absent from a reply item shows as an empty last
    // field, e.g. "…|200|200|1|".
    QStringList rows;
    for (int row = 0; row < data->recordCount(); ++row) {
        QStringList values;
        for (int field = 0; field < data->fieldCount(); ++field)
            values << data->text(row, field);
        rows << values.join('|');
    }
    return rows;
}

// The array text is spliced in verbatim as the "items" member of a success body, so callers must
// pass valid JSON array text; "[]" gives an empty list.
QByteArray itemsReply(const QByteArray &items)
{
    return CannedReplies::success("\"items\":" + items);
}

// Twelve months of outbound figures: month m has amount 100 m and profit 10 m.
QByteArray twelveMonths()
{
    // Month 3, for example, becomes {"xtitle":"2026-03","xfmoney":300,"xflirun":30,"xcount":3}.
    // The amounts total 100·78 = 7800 and the counts total 78, which the footer checks rely on.
    // The bare array is returned, so callers wrap it with itemsReply.
    QJsonArray items;
    for (int m = 1; m <= 12; ++m)
        items.append(QJsonObject{{"xtitle", QStringLiteral("2026-%1").arg(m, 2, 10, QLatin1Char('0'))},
                                 {"xfmoney", 100.0 * m},
                                 {"xflirun", 10.0 * m},
                                 {"xcount", m}});
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// Inbound groups "1", "2", ... with the amounts given, for the inbound page's single series.
QByteArray amounts(const QList<double> &values)
{
    // Unlike twelveMonths, this result is already wrapped as a reply. Titles start at "1", profit
    // is zero and every count is one, so only the amounts differ between items.
    QJsonArray items;
    for (int i = 0; i < values.size(); ++i)
        items.append(QJsonObject{
            {"xtitle", QString::number(i + 1)}, {"xfmoney", values[i]}, {"xflirun", 0}, {"xcount", 1}});
    return itemsReply(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

// `count` items of the page's members, item i valued i.
QByteArray manyItems(int count, const QStringList &members)
{
    // Every listed member of item i carries i, so the first item is all zeros. The last of the
    // first 60 items is valued 59, which largeReplyKeepsEveryRow checks as drawn − 1.
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        QJsonObject item{{"xtitle", QStringLiteral("商品%1").arg(i + 1)}};
        for (const QString &member : members)
            item.insert(member, i);
        items.append(item);
    }
    return itemsReply(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

QValueAxis *valueAxisOf(BarChart *chart)
{
    // Takes the first vertical axis and returns null if there is none or it is not a QValueAxis.
    // Callers verify the result before using it.
    return qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).value(0));
}

} // namespace

// Each test owns one page through m_page. init resets the shared globals (message log, settings,
// date setting, clock), and cleanup waits for outstanding requests before it destroys the page and
// restores the clock source.
class TestStatFrame : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once, and runs init and cleanup around every test function and
    // every data row.
    void initTestCase();
    void init();
    void cleanup();

    void opensWithoutQuery_data();
    void opensWithoutQuery();
    void queryFields_data();
    void queryFields();
    void customFieldsOfTheSettings_data();
    void customFieldsOfTheSettings();
    void choicesAreBuiltOnce();
    void groupingRenamesTheFirstColumn();
    void replyFillsGridAndChart();
    void productBarsSideBySide();
    void productLegendTellsTheSeriesApart();
    void valueMarksOverEveryBar_data();
    void valueMarksOverEveryBar();
    void valueAxisFitsTheHighestBar_data();
    void valueAxisFitsTheHighestBar();
    void valueAxisAtTheEndsOfDouble_data();
    void valueAxisAtTheEndsOfDouble();
    void bottomAxisWithoutTickMarks();
    void largeReplyKeepsEveryRow_data();
    void largeReplyKeepsEveryRow();
    void itemLackingAMemberEndsTheChart();
    void emptyReplyEmptiesTheChart();
    void refusalKeepsTheFigures();
    void malformedReplyKeepsTheFigures_data();
    void malformedReplyKeepsTheFigures();
    void onlyTheLatestQueryFills();
    void chartSavedAsPicture();
    void cancelledPictureWritesNothing();
    void pictureNeverReplacesAFile_data();
    void pictureNeverReplacesAFile();
    void exportProposesTheSheetName_data();
    void exportProposesTheSheetName();
    void documentsAgainstTheService();
    void rendersFinished_data();
    void rendersFinished();

private:
    // Builds, shows and keeps the page a factory makes, replacing the previous one.
    StatFrame *open(const PageFactory &factory);
    // Answers the page's current service with the body, presses the query button and waits for the
    // request.
    void query(CannedReplies &canned, const QByteArray &body);

    // Started and logged in once in initTestCase. Its post also feeds documentsAgainstTheService
    // real documents.
    MasterdataFixture m_fixture;
    // The settings as they stood after login. init loads them again, so a test that calls
    // LoadJsonset cannot leak its custom fields into the next one.
    Json m_settings;
    // Owns the page under test. Replacing or resetting it deletes the previous page.
    std::unique_ptr<StatFrame> m_page;
};

void TestStatFrame::initTestCase()
{
    // A failure in initTestCase makes QtTest skip every test, so a fixture that cannot start or
    // log in stops the whole run.
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    QVERIFY2(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword),
             qPrintable(m_fixture.errorString()));
    // The snapshot is taken after the login, so it holds the settings the login produced.
    m_settings = sysmain.jsonset;
    // In test mode, the names and cancels queued by tests answer file dialogs instead of a real
    // dialog opening.
    FileDialog::setTestMode(true);
}

void TestStatFrame::init()
{
    // Clears the log of shown messages, so shownTexts and lastText reflect this test alone.
    MessageBox::clearShown();
    LoadJsonset(m_settings);
    // opensWithoutQuery sets other values, and this puts the default back for every test.
    sysmain.date_set = 0;
    // Every expected date derives from this instant: an end date of 2026-12-16, a month start of
    // 2026-12-01, a start 30 days back of 2026-11-16, and the suffix 20261216213005 in proposed
    // file names.
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(21, 30, 5)));
}

void TestStatFrame::cleanup()
{
    // Waits for outstanding requests while the page still exists, and only then deletes it.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_page.reset();
    Clock::setSource({});
}

StatFrame *TestStatFrame::open(const PageFactory &factory)
{
    // factory() runs before reset deletes the old page, because the argument is evaluated first.
    // So the new page is constructed, and MoneyType set, while the previous page still exists.
    m_page.reset(factory());
    m_page->show();
    return m_page.get();
}

void TestStatFrame::query(CannedReplies &canned, const QByteArray &body)
{
    // The first query field is "s=<service>". mid(2) drops "s=", so the canned reply is keyed by
    // the service, e.g. "Wtjall.getfstocktj". Selectors must therefore be set before calling,
    // since they decide which service is answered.
    canned.answer(m_page->queryFields().first().mid(2), body);
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests(15000));
}

// Each row pairs a date setting with the start it should produce. Settings 0 and 1 give the first
// of the month (2026-12-01), and 2 gives 30 days back (2026-11-16). Outbound and products show two
// placeholder series, and the products' second text differs by one character.
void TestStatFrame::opensWithoutQuery_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<int>("dateSet");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("placeholders");

    const QStringList one{"请点查询按钮生成"};
    QTest::newRow("outbound, month start")
        << pageOf("chuku") << 0 << "2026-12-01" << QStringList{"请点查询按钮生成", "请点查询按钮生成"};
    QTest::newRow("inbound, 30 days") << pageOf("ruku") << 2 << "2026-11-16" << one;
    QTest::newRow("receivables") << pageOf("ysyf", "ys") << 1 << "2026-12-01" << one;
    QTest::newRow("payments") << pageOf("ysyfson", "yf") << 2 << "2026-11-16" << one;
    QTest::newRow("products") << pageOf("sp") << 0 << "2026-12-01"
                              << QStringList{"请点查询按钮生成", "请点击查询按钮生成"};
}

void TestStatFrame::opensWithoutQuery()
{
    QFETCH(PageFactory, page);
    QFETCH(int, dateSet);
    QFETCH(QString, start);
    QFETCH(QStringList, placeholders);
    CannedReplies canned;
    sysmain.date_set = dateSet;
    open(page);
    // The wait lets any request sent on opening be recorded before the test checks that none was
    // sent.
    QVERIFY(CannedReplies::waitForRequests(15000));
    QVERIFY(canned.requests().isEmpty());
    QCOMPARE(m_page->date_s->text(), start);
    QCOMPARE(m_page->date_e->text(), QString("2026-12-16"));
    QCOMPARE(m_page->dataset->recordCount(), 0);
    // Before any query, each series holds a single placeholder point at x 1, y 0, labelled with
    // the prompt text.
    QCOMPARE(m_page->Chart_tjchu->sourceCount(), placeholders.size());
    for (int i = 0; i < placeholders.size(); ++i) {
        const ListSource &source = m_page->Chart_tjchu->source(i);
        QCOMPARE(source.points.size(), 1);
        QCOMPARE(source.points[0].x, 1.0);
        QCOMPARE(source.points[0].y, 0.0);
        QCOMPARE(source.points[0].label, placeholders[i]);
    }
    QCOMPARE(m_page->Com_key->currentText(), QString("更多查询条件"));
}

// Entered values are expected trimmed: "  " sends an empty xkey, and " 水厂\t" sends "xkey=水厂". The
// products row has no grouping selector and sends no ftype, so it lists five fields instead of
// seven.
void TestStatFrame::queryFields_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("outbound by month") << pageOf("chuku") << "按月统计"
                                       << "更多查询条件"
                                       << "  "
                                       << QStringList{"s=Wtjall.getfstocktj",
                                                      "ftype=ck",
                                                      "sdate=2026-12-01",
                                                      "edate=2026-12-16",
                                                      "xgroup=DATE_FORMAT(fdate,'%Y-%m')",
                                                      "xkeytype=",
                                                      "xkey="};
    QTest::newRow("inbound of a supplier")
        << pageOf("ruku") << "按日统计"
        << "供应商"
        << " 水厂\t"
        << QStringList{"s=Wtjall.getfstocktj", "ftype=rk",      "sdate=2026-12-01", "edate=2026-12-16",
                       "xgroup=fdate",         "xkeytype=fcom", "xkey=水厂"};
    QTest::newRow("receivables of a class by party")
        << pageOf("ysyf", "ys") << "单位名称"
        << "所属分类"
        << "批发"
        << QStringList{"s=Wtjall.getysyftj", "ftype=ys",           "sdate=2026-12-01", "edate=2026-12-16",
                       "xgroup=fcom",        "xkeytype=ysyfclass", "xkey=批发"};
    QTest::newRow("payments by year")
        << pageOf("ysyfson", "yf") << "按年统计"
        << "制单人"
        << "店员"
        << QStringList{"s=Wtjall.getysyfsontj", "ftype=yf",       "sdate=2026-12-01", "edate=2026-12-16",
                       "xgroup=YEAR(mdate)",    "xkeytype=fname", "xkey=店员"};
    QTest::newRow("products of a party: no grouping, no kind")
        << pageOf("sp") << ""
        << "单位名称"
        << "华联超市"
        << QStringList{"s=Wtjall.getsptj", "sdate=2026-12-01", "edate=2026-12-16", "xkeytype=mcom",
                       "xkey=华联超市"};
}

void TestStatFrame::queryFields()
{
    QFETCH(PageFactory, page);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, fields);
    CannedReplies canned;
    open(page);
    // The grouping selector exists exactly when the row names a grouping, so the products page
    // must have none.
    QCOMPARE(m_page->Com_group == nullptr, group.isEmpty());
    if (m_page->Com_group)
        m_page->Com_group->setCurrentText(group);
    m_page->Com_key->setCurrentText(key);
    m_page->Edt_key->setText(value);
    QCOMPARE(m_page->queryFields(), fields);
    query(canned, itemsReply("[]"));
    QCOMPARE(canned.requests().size(), 1);
    // queryFields does not list a token, yet the request sent carries a non-empty one.
    QVERIFY(!canned.requests().first().fields.value("token").isEmpty());
}

// In the shared section, fother1 is hidden and must not appear. fother2 adds "渠道", and fother3
// repeats the fixed "制单人", so it is listed twice among the keys. Custom titles follow the three
// date groupings, in the settings' order (see the third row). A products title comes from
// "b_spother2" but sends "d_other2". The receivables row has an empty pick, so only the lists are
// compared.
void TestStatFrame::customFieldsOfTheSettings_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QByteArray>("section"); // the page's settings section
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("pick"); // a custom title, picked in both selectors
    QTest::addColumn<QString>("sent");

    const QByteArray documents =
        R"({"fother1":{"title":"渠道","visible":false},"fother2":{"title":"渠道","visible":true},)"
        R"("fother3":{"title":"制单人","visible":true}})";
    QTest::newRow("outbound") << pageOf("chuku") << "\"chuku\":" + documents
                              << QStringList{"按日统计", "按月统计", "按年统计", "渠道", "制单人"}
                              << QStringList{"更多查询条件", "客户名称", "联系人", "制单人", "渠道", "制单人"}
                              << "渠道"
                              << "fother2";
    QTest::newRow("inbound reads its own section")
        << pageOf("ruku") << "\"ruku\":" + documents
        << QStringList{"按日统计", "按月统计", "按年统计", "渠道", "制单人"}
        << QStringList{"更多查询条件", "供应商", "联系人", "制单人", "渠道", "制单人"} << "渠道"
        << "fother2";
    QTest::newRow("outbound in the settings' order")
        << pageOf("chuku")
        << QByteArray(R"("chuku":{"fother3":{"title":"经手人","visible":true},)"
                      R"("fother1":{"title":"渠道","visible":true}})")
        << QStringList{"按日统计", "按月统计", "按年统计", "经手人", "渠道"}
        << QStringList{"更多查询条件", "客户名称", "联系人", "制单人", "经手人", "渠道"} << "经手人"
        << "fother3";
    QTest::newRow("receipts") << pageOf("ysyfson", "ys")
                              << QByteArray(R"("money":{"mother3":{"title":"经手人","visible":true}})")
                              << QStringList{"按日统计", "按月统计", "按年统计",
                                             "单位名称", "制单人",   "经手人"}
                              << QStringList{"更多查询条件", "单位名称", "制单人", "经手人"} << "经手人"
                              << "mother3";
    QTest::newRow("products send the line's field")
        << pageOf("sp")
        << QByteArray(R"("spbase":{"b_spother1":{"title":"产地","visible":false},)"
                      R"("b_spother2":{"title":"颜色","visible":true}})")
        << QStringList{} << QStringList{"更多查询条件", "单位名称", "制单人", "颜色"} << "颜色"
        << "d_other2";
    QTest::newRow("receivables offer none")
        << pageOf("ysyf", "ys") << QByteArray(R"("money":{"mother1":{"title":"经手人","visible":true}})")
        << QStringList{"单位名称", "制单人", "按日统计", "按月统计", "按年统计", "所属分类", "备注"}
        << QStringList{"更多查询条件", "单位名称", "所属分类", "备注", "制单人"} << ""
        << "";
}

void TestStatFrame::customFieldsOfTheSettings()
{
    QFETCH(PageFactory, page);
    QFETCH(QByteArray, section);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, keys);
    QFETCH(QString, pick);
    QFETCH(QString, sent);
    // The row's section is wrapped into a whole settings object. init reloads the saved settings
    // before the next test.
    LoadJsonset(json::parse("{" + section + "}"));
    open(page);
    if (m_page->Com_group)
        QCOMPARE(itemsOf(m_page->Com_group), groups);
    QCOMPARE(itemsOf(m_page->Com_key), keys);
    if (pick.isEmpty())
        return;
    // setCurrentText selects the first matching entry, which is unambiguous for the picked titles.
    // Repeated titles are handled by index below.
    m_page->Com_key->setCurrentText(pick);
    if (m_page->Com_group)
        m_page->Com_group->setCurrentText(pick);
    const QStringList fields = m_page->queryFields();
    QVERIFY(fields.contains("xkeytype=" + sent));
    if (m_page->Com_group)
        QVERIFY(fields.contains("xgroup=" + sent));
    // A custom title that repeats a fixed one still sends its own field.
    if (keys.count("制单人") == 2) {
        // Only rows with "制单人" twice reach this point. The later entry belongs to fother3, and the
        // earlier, fixed one sends "fname".
        m_page->Com_key->setCurrentIndex(keys.lastIndexOf("制单人"));
        QVERIFY(m_page->queryFields().contains("xkeytype=fother3"));
        m_page->Com_key->setCurrentIndex(keys.indexOf("制单人"));
        QVERIFY(m_page->queryFields().contains("xkeytype=fname"));
    }
}

// Hides, shows, minimises and restores the page to repeat its show handling. The lists must not
// grow and the chosen grouping must survive, so choices cannot be rebuilt on every show.
void TestStatFrame::choicesAreBuiltOnce()
{
    LoadJsonset(json::parse(QByteArray(R"({"chuku":{"fother1":{"title":"渠道","visible":true}}})")));
    open(pageOf("chuku"));
    const QStringList groups = itemsOf(m_page->Com_group);
    const QStringList keys = itemsOf(m_page->Com_key);
    m_page->Com_group->setCurrentText("渠道");
    m_page->hide();
    m_page->show();
    m_page->showMinimized();
    m_page->showNormal();
    QCOMPARE(itemsOf(m_page->Com_group), groups);
    QCOMPARE(itemsOf(m_page->Com_key), keys);
    QCOMPARE(m_page->Com_group->currentText(), QString("渠道"));
}

void TestStatFrame::groupingRenamesTheFirstColumn()
{
    open(pageOf("chuku"));
    // The same column object is checked after the change, so the title is renamed in place to the
    // chosen grouping's text.
    GridColumn *title = m_page->grid->findColumn("xtitle");
    QCOMPARE(title->title(), QString("统计项目"));
    m_page->Com_group->setCurrentText("按月统计");
    QCOMPARE(title->title(), QString("按月统计"));
}

void TestStatFrame::replyFillsGridAndChart()
{
    CannedReplies canned;
    open(pageOf("chuku"));
    query(canned, itemsReply(twelveMonths()));
    QCOMPARE(m_page->dataset->recordCount(), 12);
    // Grid cells show whole numbers without decimals ("100"), while the amount total in the footer
    // shows two ("7800.00").
    QCOMPARE(rowsOf(m_page->dataset).first(), QString("2026-01|100|10|1"));
    BarChart *chart = m_page->Chart_tjchu;
    QList<double> amounts;
    QList<double> profits;
    QStringList labels;
    // Points run from x 1 to 12. Amounts (series 0) use colour 51,204,255 and profits (series 1)
    // use 255,102,51.
    for (int m = 1; m <= 12; ++m) {
        const ChartPoint &amount = chart->source(0).points.at(m - 1);
        QCOMPARE(amount.x, double(m));
        QCOMPARE(amount.colour, QColor(51, 204, 255));
        QCOMPARE(chart->source(1).points.at(m - 1).colour, QColor(255, 102, 51));
        amounts << 100.0 * m;
        profits << 10.0 * m;
        labels << QStringLiteral("2026-%1").arg(m, 2, 10, QLatin1Char('0'));
    }
    QCOMPARE(chart->barValues(0), amounts);
    QCOMPARE(chart->barValues(1), profits);
    QCOMPARE(chart->axisLabels(), labels);
    // The footer totals the columns.
    QCOMPARE(m_page->grid->footerText(0), QString("合计"));
    // 100 + 200 + … + 1200 = 7800 for the amounts, and 1 + … + 12 = 78 for the counts.
    QCOMPARE(m_page->grid->footerText(1), QString("7800.00"));
    QCOMPARE(m_page->grid->footerText(3), QString("78"));
}

void TestStatFrame::productBarsSideBySide()
{
    CannedReplies canned;
    open(pageOf("sp"));
    query(canned, itemsReply(R"([{"xtitle":"可乐","rkmoney":0,"ckmoney":380,"rknum":0,"cknum":46},)"
                             R"({"xtitle":"矿泉水","rkmoney":400,"ckmoney":180.5,"rknum":100,"cknum":30}])"));
    // The product chart draws quantities, not amounts: series 0 is outbound (cknum 46, 30) and
    // series 1 is inbound (rknum 0, 100).
    QCOMPARE(m_page->Chart_tjchu->barValues(0), (QList<double>{46, 30}));
    QCOMPARE(m_page->Chart_tjchu->barValues(1), (QList<double>{0, 100}));
    QCOMPARE(m_page->Chart_tjchu->axisLabels(), (QStringList{"可乐", "矿泉水"}));
    // The inbound bars share the outbound colour, so only the legend's outline tells the two
    // series apart.
    QCOMPARE(m_page->Chart_tjchu->source(1).points.at(1).colour, QColor(51, 204, 255));
    // The grid's columns: outbound before inbound, the quantity titles ending in a blank.
    QStringList titles;
    for (int column : m_page->grid->columnOrder())
        titles << m_page->grid->column(column).title();
    QCOMPARE(titles, (QStringList{"统计项目", "出库金额", "出库数量 ", "入库金额", "入库数量 "}));
}

void TestStatFrame::productLegendTellsTheSeriesApart()
{
    open(pageOf("sp"));
    // Checked right after opening, without a query, so the legend exists with the placeholder
    // series.
    const QList<QLegendMarker *> markers = m_page->Chart_tjchu->chart()->legend()->markers();
    QCOMPARE(markers.size(), 2);
    QCOMPARE(markers[0]->label(), QString("出库数量"));
    QCOMPARE(markers[1]->label(), QString("入库数量"));
    // Both in the one colour of the bars, the inbound swatch outlined.
    for (const QLegendMarker *marker : markers)
        QCOMPARE(marker->brush().color(), QColor(51, 204, 255));
    QCOMPARE(markers[0]->pen().style(), Qt::NoPen);
    QCOMPARE(markers[1]->pen().style(), Qt::SolidLine);
    // The inbound swatch's outline colour must differ from its fill, otherwise the outline would
    // not show.
    QVERIFY(markers[1]->pen().color() != markers[1]->brush().color());
}

void TestStatFrame::valueMarksOverEveryBar_data()
{
    // A mark is painted even for a zero bar. Trailing zeros are dropped ("12.5", "-30"), and long
    // values are rounded to two decimals: 1234567.891 gives "1234567.89".
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("zero groups") << QList<double>{0, 12.5, 0} << QStringList{"0", "12.5", "0"};
    QTest::newRow("all zero") << QList<double>{0, 0} << QStringList{"0", "0"};
    QTest::newRow("a loss") << QList<double>{-30, 120.25} << QStringList{"-30", "120.25"};
    QTest::newRow("nine digits") << QList<double>{1234567.891} << QStringList{"1234567.89"};
}

void TestStatFrame::valueMarksOverEveryBar()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, marks);
    CannedReplies canned;
    open(pageOf("ruku"));
    // A fixed size keeps the geometry the same on every run. grab() then forces a paint, which is
    // what fills paintedMarks.
    m_page->resize(1014, 652);
    query(canned, amounts(values));
    BarChart *chart = m_page->Chart_tjchu;
    chart->grab();
    const QList<BarChart::ValueMark> painted = chart->paintedMarks();
    QStringList texts;
    for (const BarChart::ValueMark &mark : painted)
        texts << mark.text;
    QCOMPARE(texts, marks);
    // Each mark just beyond its bar's end, over the bar.
    for (int i = 0; i < painted.size(); ++i) {
        // Bar i sits at chart x i. A positive bar's mark ends at most 6 pixels above the bar's
        // end, a negative bar's mark starts at most 6 pixels below it, and either mark is centred
        // within 2 pixels.
        const QPointF end = chart->chart()->mapToPosition(QPointF(i, values[i]));
        const QRectF rect = painted[i].rect;
        QVERIFY2(values[i] < 0 ? rect.top() >= end.y() && rect.top() < end.y() + 6
                               : rect.bottom() <= end.y() && rect.bottom() > end.y() - 6,
                 qPrintable(painted[i].text));
        QVERIFY(qAbs(rect.center().x() - end.x()) < 2);
    }
}

// The step is (max − min)/(ticks − 1): 20 gives 0–25 in steps of 5, 507 gives steps of 100, 12345
// gives steps of 2000, 0.3 gives steps of 0.05, and −50..200 gives −100–250 in steps of 50. All
// zeros still get the span 0–1.2, in steps of 0.2.
void TestStatFrame::valueAxisFitsTheHighestBar_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("ticks");
    QTest::newRow("20") << QList<double>{20, 5} << 0.0 << 25.0 << 6;
    QTest::newRow("507") << QList<double>{507, 80} << 0.0 << 600.0 << 7;
    QTest::newRow("a round 100") << QList<double>{100} << 0.0 << 120.0 << 7;
    QTest::newRow("12345") << QList<double>{12345} << 0.0 << 14000.0 << 8;
    QTest::newRow("fractions") << QList<double>{0.3, 0.1} << 0.0 << 0.35 << 8;
    QTest::newRow("all zero") << QList<double>{0, 0} << 0.0 << 1.2 << 7;
    QTest::newRow("a loss") << QList<double>{-50, 200} << -100.0 << 250.0 << 8;
}

void TestStatFrame::valueAxisFitsTheHighestBar()
{
    QFETCH(QList<double>, values);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, ticks);
    CannedReplies canned;
    open(pageOf("ruku"));
    query(canned, amounts(values));
    const QValueAxis *axis = valueAxisOf(m_page->Chart_tjchu);
    QVERIFY(axis);
    // Adding 1 to both sides is needed because qFuzzyCompare cannot compare against zero, and min
    // is zero in most rows.
    QVERIFY2(qFuzzyCompare(axis->max() + 1, max + 1) && qFuzzyCompare(axis->min() + 1, min + 1),
             qPrintable(QString("%1 to %2").arg(axis->min()).arg(axis->max())));
    QCOMPARE(axis->tickCount(), ticks);
    // The highest bar fills most of the height and leaves room for its mark.
    const double highest = *std::max_element(values.begin(), values.end());
    // The highest bar must fill 75–95 % of the axis, e.g. 507/600 ≈ 0.85. The all-zero row is
    // skipped because it has no positive bar.
    if (highest > 0)
        QVERIFY(highest / max >= 0.75 && highest / max < 0.95);
}

// Where no round step is finite, the axis spans the bars themselves.
void TestStatFrame::valueAxisAtTheEndsOfDouble_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("near the largest") << 0.0 << 1.7e308;
    QTest::newRow("both signs near the largest") << -1e308 << 1e308;
    QTest::newRow("the smallest") << 0.0 << 5e-324;
}

void TestStatFrame::valueAxisAtTheEndsOfDouble()
{
    QFETCH(double, low);
    QFETCH(double, high);
    // Calls the range function directly, with no page. 5e-324 is the smallest positive subnormal
    // double, and 1.7e308 lies just under the largest double.
    const ValueRange range = valueRangeOf(low, high);
    QCOMPARE(range.min, low);
    QCOMPARE(range.max, high);
    QCOMPARE(range.ticks, 2);
}

void TestStatFrame::bottomAxisWithoutTickMarks()
{
    CannedReplies canned;
    open(pageOf("chuku"));
    m_page->resize(1014, 652);
    query(canned, itemsReply(twelveMonths()));
    BarChart *chart = m_page->Chart_tjchu;
    const QImage picture = chart->grab().toImage();
    const QRect plot = chart->chart()->plotArea().toRect();
    // The rounded bottom of the plot area. Only pixels of exactly 0,128,0 across the plot's width
    // are counted.
    const int line = qRound(chart->chart()->plotArea().bottom());
    auto greenIn = [&](int top, int bottom) {
        int green = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = plot.left(); x <= plot.right(); ++x)
                green += picture.pixelColor(x, y) == QColor(0, 128, 0);
        return green;
    };
    // Nothing green below the line along the bottom of the plot, which is 3 pixels wide.
    QCOMPARE(greenIn(line + 2, line + 12), 0);
    // The three rows around the line must be at least 90 % green. For an 800-pixel-wide plot, that
    // is at least 2160 of 2400 pixels.
    QVERIFY(greenIn(line - 1, line + 1) >= 3 * plot.width() * 9 / 10);
}

// The notes name 60 bars, so these rows only agree with the drawn count if MostBars is 60. The
// 60-item row draws everything and expects no note.
void TestStatFrame::largeReplyKeepsEveryRow_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("note");
    const QStringList products{"rkmoney", "ckmoney", "rknum", "cknum"};
    QTest::newRow("20,000 products") << pageOf("sp") << products << 20000
                                     << "共20000项，图中显示前60项，全部数据见左侧表格";
    QTest::newRow("61 outbound days") << pageOf("chuku") << QStringList{"xfmoney", "xflirun", "xcount"} << 61
                                      << "共61项，图中显示前60项，全部数据见左侧表格";
    QTest::newRow("60 products, all drawn") << pageOf("sp") << products << 60 << "";
}

void TestStatFrame::largeReplyKeepsEveryRow()
{
    QFETCH(PageFactory, page);
    QFETCH(QStringList, members);
    QFETCH(int, count);
    QFETCH(QString, note);
    CannedReplies canned;
    open(page);
    query(canned, manyItems(count, members));
    QCOMPARE(m_page->dataset->recordCount(), count);
    BarChart *chart = m_page->Chart_tjchu;
    // Chart sources keep every item, while only barValues is capped. The cap is checked by the
    // last drawn value, which is drawn − 1 because item i is valued i.
    QCOMPARE(chart->source(0).points.size(), count);
    QCOMPARE(chart->source(1).points.size(), count);
    const int drawn = std::min(count, int(BarChart::MostBars));
    QCOMPARE(chart->barValues(0).size(), drawn);
    QCOMPARE(chart->barValues(1).size(), drawn);
    QCOMPARE(chart->barValues(0).last(), double(drawn - 1));
    // Crowded labels are thinned out: those shown are the items' own.
    const QStringList labels = chart->axisLabels();
    QCOMPARE(labels.size(), drawn);
    int shown = 0;
    for (int i = 0; i < drawn; ++i) {
        QVERIFY(labels[i].isEmpty() || labels[i] == chart->source(0).points[i].label);
        shown += !labels[i].isEmpty();
    }
    // Thinned labels are either empty or the item's own label, and at least a quarter remain. For
    // 60 bars, that is 15 or more.
    QVERIFY(shown >= drawn / 4);
    QCOMPARE(chart->note(), note);
}

// The second item lacks xfqkmoney, the member this chart draws. The grid keeps all three rows with
// a blank field, but the chart stops at that item, so the third item is not drawn even though it
// has the member.
void TestStatFrame::itemLackingAMemberEndsTheChart()
{
    CannedReplies canned;
    open(pageOf("ysyf", "ys"));
    query(canned,
          itemsReply(R"([{"xtitle":"华联超市","xfmoney":180.5,"xfskmoney":50,"xcount":2,"xfqkmoney":130.5},)"
                     R"({"xtitle":"百货大楼","xfmoney":200,"xfskmoney":200,"xcount":1},)"
                     R"({"xtitle":"水厂","xfmoney":10,"xfskmoney":0,"xcount":1,"xfqkmoney":10}])"));
    QCOMPARE(rowsOf(m_page->dataset),
             (QStringList{"华联超市|180.5|50|2|130.5", "百货大楼|200|200|1|", "水厂|10|0|1|10"}));
    QCOMPARE(m_page->Chart_tjchu->barValues(0), QList<double>{130.5});
    QCOMPARE(m_page->Chart_tjchu->axisLabels(), QStringList{"华联超市"});
}

void TestStatFrame::emptyReplyEmptiesTheChart()
{
    CannedReplies canned;
    open(pageOf("ruku"));
    // An empty list also removes the placeholder point the page opened with.
    query(canned, itemsReply("[]"));
    QCOMPARE(m_page->dataset->recordCount(), 0);
    QCOMPARE(m_page->Chart_tjchu->source(0).points.size(), 0);
    QVERIFY(m_page->Chart_tjchu->barValues(0).isEmpty());
    QVERIFY(m_page->Chart_tjchu->axisLabels().isEmpty());
}

void TestStatFrame::refusalKeepsTheFigures()
{
    CannedReplies canned;
    open(pageOf("chuku"));
    query(canned, itemsReply(twelveMonths()));
    // The outer ret is 200 but data.code is 400. Its msg is shown, and the twelve earlier rows and
    // bars stay.
    query(canned, R"({"ret":200,"msg":"","data":{"code":400,"msg":"统计方式不正确"}})");
    QCOMPARE(MessageBox::lastText(), QString("统计方式不正确"));
    QCOMPARE(m_page->dataset->recordCount(), 12);
    QCOMPARE(m_page->Chart_tjchu->barValues(0).size(), 12);
}

void TestStatFrame::malformedReplyKeepsTheFigures_data()
{
    // The rows and their QByteArray column "members" come from CannedReplies, and each is sent as
    // a success body.
    CannedReplies::addMalformedLists();
}

void TestStatFrame::malformedReplyKeepsTheFigures()
{
    QFETCH(QByteArray, members);
    CannedReplies canned;
    open(pageOf("chuku"));
    query(canned, itemsReply(twelveMonths()));
    const QStringList rows = rowsOf(m_page->dataset);
    query(canned, CannedReplies::success(members));
    // Both queries reached the service. The malformed one shows no message and leaves the rows
    // exactly as before.
    QCOMPARE(canned.requests().size(), 2);
    QCOMPARE(rowsOf(m_page->dataset), rows);
    QCOMPARE(m_page->Chart_tjchu->barValues(0).size(), 12);
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestStatFrame::onlyTheLatestQueryFills()
{
    // Each reply's title is the query's sdate, so the rows show which query filled them.
    HeldReplies replies([](const HeldReplies::Fields &fields) {
        const QByteArray title = fields.value("sdate").toUtf8();
        return itemsReply(R"([{"xtitle":")" + title + R"(","xfmoney":1,"xflirun":1,"xcount":1}])");
    });
    open(pageOf("chuku"));
    // Only the January query is held. The June query is answered first, and the held reply is
    // released later.
    replies.holdWhen("sdate", "2026-01-01");
    m_page->date_s->setDate(QDate(2026, 1, 1));
    m_page->btn_searchClick();
    m_page->date_s->setDate(QDate(2026, 6, 1));
    m_page->btn_searchClick();
    // The earlier query's reply comes last, and changes nothing.
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(replies.requestCount(), 2);
    // Only the June row remains, so the late January reply was dropped, although requestCount
    // shows it was sent.
    QCOMPARE(rowsOf(m_page->dataset), QStringList{"2026-06-01|1|1|1"});
    QCOMPARE(m_page->Chart_tjchu->axisLabels(), QStringList{"2026-06-01"});
}

void TestStatFrame::chartSavedAsPicture()
{
    CannedReplies canned;
    open(pageOf("chuku"));
    m_page->resize(1014, 652);
    query(canned, itemsReply(twelveMonths()));
    QTemporaryDir folder;
    // Passed without an extension. The file is expected at the path with ".bmp" appended, which
    // the reader opens below.
    const QString path = folder.filePath("图表");
    FileDialog::queueFileName(path);
    m_page->MgridsetClick();
    const FileDialog::Request asked = FileDialog::lastRequest();
    QCOMPARE(asked.kind, FileDialog::Kind::Save);
    QCOMPARE(asked.title, QString("图片另存为"));
    QCOMPARE(asked.filter, QString("图片文件|*.bmp;"));
    // The outbound title plus the fixed clock as yyyyMMddhhmmss.
    QCOMPARE(asked.proposedName, QString("出库统计图表20261216213005"));
    QCOMPARE(asked.defaultExtension, QString(".bmp"));

    QImageReader reader(path + ".bmp");
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage picture = reader.read();
    // The picture has the chart widget's size. The scan below checks every second pixel, looking
    // for the first series colour on the cream ground.
    QCOMPARE(picture.size(), m_page->Chart_tjchu->size());
    // The cream ground, and bars in the first colour somewhere on it.
    QCOMPARE(picture.pixelColor(2, 2), QColor(255, 251, 240));
    bool bars = false;
    for (int y = 0; y < picture.height() && !bars; y += 2)
        for (int x = 0; x < picture.width() && !bars; x += 2)
            bars = picture.pixelColor(x, y) == QColor(51, 204, 255);
    QVERIFY(bars);
    // When ZEPO_SHOTS names a folder, a PNG copy is also saved there.
    if (!qEnvironmentVariableIsEmpty("ZEPO_SHOTS"))
        picture.save(QDir(qEnvironmentVariable("ZEPO_SHOTS")).filePath("statframe_chart_picture.png"));
}

void TestStatFrame::cancelledPictureWritesNothing()
{
    open(pageOf("ruku"));
    QTemporaryDir folder;
    FileDialog::queueCancel();
    m_page->MgridsetClick();
    // Even without a query, the dialog proposes the inbound title with the same timestamp.
    // Cancelling shows no message.
    QCOMPARE(FileDialog::lastRequest().proposedName, QString("入库单统计20261216213005"));
    QVERIFY(QDir(folder.path()).isEmpty());
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestStatFrame::pictureNeverReplacesAFile_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a file") << false;
    QTest::newRow("a link to a file") << true;
}

// The chosen name is either an existing file or a link to one. Both must be refused with a message
// giving the native path, and the file must keep "kept".
void TestStatFrame::pictureNeverReplacesAFile()
{
    QFETCH(bool, link);
    CannedReplies canned;
    open(pageOf("chuku"));
    query(canned, itemsReply(twelveMonths()));
    QTemporaryDir folder;
    const QString kept = folder.filePath("kept.bmp");
    QFile file(kept);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QString chosen = link ? folder.filePath("link.bmp") : kept;
    if (link)
        QVERIFY(QFile::link(kept, chosen));
    FileDialog::queueFileName(chosen);
    m_page->MgridsetClick();
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{"文件已存在，不能覆盖：" + QDir::toNativeSeparators(chosen)});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("kept"));
}

void TestStatFrame::exportProposesTheSheetName_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("outbound") << pageOf("chuku") << "出库统计表";
    QTest::newRow("inbound") << pageOf("ruku") << "入库统计表";
    QTest::newRow("receivables") << pageOf("ysyf", "ys") << "应收款统计表";
    QTest::newRow("payables") << pageOf("ysyf", "yf") << "应付款统计表";
    QTest::newRow("receipts") << pageOf("ysyfson", "ys") << "收款单统计表";
    QTest::newRow("payments") << pageOf("ysyfson", "yf") << "付款单统计表";
    QTest::newRow("products") << pageOf("sp") << "商品出入库统计";
}

// A cancel is queued, so no file is written. Only the start of the proposed name is checked,
// because text follows the sheet name.
void TestStatFrame::exportProposesTheSheetName()
{
    QFETCH(PageFactory, page);
    QFETCH(QString, name);
    open(page);
    FileDialog::queueCancel();
    m_page->MenuItem1Click();
    QVERIFY2(FileDialog::lastRequest().proposedName.startsWith(name),
             qPrintable(FileDialog::lastRequest().proposedName));
}

void TestStatFrame::documentsAgainstTheService()
{
    // Three outbound documents in two months of a year before the demo ledger's samples,
    // through the service's own save.
    const QString year = QString::number(QDate::currentDate().year() - 2);
    const struct
    {
        const char *date;
        const char *fcom;
        const char *fmoney;
        const char *flirun;
    } documents[] = {{"-02-03", "统计测试甲", "100.50", "20.10"},
                     {"-02-20", "统计测试乙", "49.50", "9.90"},
                     {"-03-01", "统计测试甲", "300", "60"}};
    // QString::arg fills both %1 markers, so the single line's price and money both equal the
    // document's amount. Each save must answer data.code 200.
    for (const auto &d : documents) {
        const QString lines =
            QStringLiteral(R"([{"d_spname":"矿泉水","d_spnum":"1","d_spprice":"%1","d_spmoney":"%1"}])")
                .arg(QLatin1String(d.fmoney));
        const QJsonObject reply =
            m_fixture.post({"s=Wfstock.kucuninsert", "ftype=ck", "fdate=" + year + QLatin1String(d.date),
                            "fcom=" + QString(d.fcom), "fmoney=" + QString(d.fmoney),
                            "flirun=" + QString(d.flirun), "sinfo=" + lines});
        QCOMPARE(reply.value("data").toObject().value("code").toInt(), 200);
    }
    open(pageOf("chuku"));
    m_page->date_s->setDate(QDate(year.toInt(), 1, 1));
    m_page->date_e->setDate(QDate(year.toInt(), 12, 31));
    m_page->Com_group->setCurrentText("按月统计");
    // The demo ledger has sample documents of its own: each query names one of ours.
    m_page->Com_key->setCurrentText("客户名称");
    m_page->Edt_key->setText("统计测试乙");
    m_page->btn_searchClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    // One February row. Amounts come back without trailing zeros, so 49.50 reads as "49.5".
    QCOMPARE(rowsOf(m_page->dataset), QStringList{year + "-02|49.5|9.9|1"});

    m_page->Edt_key->setText("统计测试甲");
    m_page->btn_searchClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    // The two documents fall in separate months, and each forms its own row and bar.
    QCOMPARE(rowsOf(m_page->dataset), (QStringList{year + "-02|100.5|20.1|1", year + "-03|300|60|1"}));
    QCOMPARE(m_page->Chart_tjchu->barValues(0), (QList<double>{100.5, 300}));
}

// Each row names the members its page reads, so manyItems gives every page full items.
void TestStatFrame::rendersFinished_data()
{
    QTest::addColumn<PageFactory>("page");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("outbound") << pageOf("chuku") << QStringList{"xfmoney", "xflirun", "xcount"};
    QTest::newRow("inbound") << pageOf("ruku") << QStringList{"xfmoney", "xcount"};
    QTest::newRow("receivables") << pageOf("ysyf", "ys")
                                 << QStringList{"xfmoney", "xfskmoney", "xcount", "xfqkmoney"};
    QTest::newRow("payments") << pageOf("ysyfson", "yf") << QStringList{"xfmoney", "xcount", "xfyhmoney"};
    QTest::newRow("products") << pageOf("sp") << QStringList{"rkmoney", "ckmoney", "rknum", "cknum"};
}

void TestStatFrame::rendersFinished()
{
    QFETCH(PageFactory, page);
    QFETCH(QStringList, members);
    CannedReplies canned;
    open(page);
    m_page->resize(1014, 652);
    // The data tag names the shots, e.g. "statframe_outbound_20000". The products page has no
    // grouping selector, so grouping is skipped there.
    const QByteArray name = "statframe_" + QByteArray(QTest::currentDataTag());
    QVERIFY(MasterdataFixture::shoot(m_page.get(), name + "_placeholder"));
    if (m_page->Com_group)
        m_page->Com_group->setCurrentText("按月统计");
    // The outbound page gets real month titles, and the other pages get numbered items. A
    // 20,000-item reply is then shot as well.
    query(canned,
          m_page->objectName() == "TF_tj_chuku" ? itemsReply(twelveMonths()) : manyItems(12, members));
    QVERIFY(MasterdataFixture::shoot(m_page.get(), name));
    query(canned, manyItems(20000, members));
    QVERIFY(MasterdataFixture::shoot(m_page.get(), name + "_20000"));
}

QTEST_MAIN(TestStatFrame)
#include "tst_statframe.moc"
