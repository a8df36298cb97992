// The paged-list frame with canned replies, through the outbound list and line query:
// the start date, the first query by the timer, the fields of keyword, advanced and
// paging requests, the paging guards, the labels a reply sets, superseded replies,
// the field map after the settings, the own-row rule and the list's row actions.

#include "cannedreplies.h"
#include "clientfixture.h"
#include "demosignin.h"

#include "documents/u_chuku_list.h"
#include "documents/u_chuku_list_son.h"
#include "documents/u_ruku_list.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Each test makes a fresh page through open(), which takes ownership and stops the first-query
// timer, then presses buttons and reads what CannedReplies recorded: lastFields gives the newest
// request's fields for a method, requests() lists every request sent, and waitForRequests blocks
// until the outstanding ones finish. init pins the clock to 2024-03-15 10:00 and makes clerk01 a
// sub-account with rights "0,1", so start dates and the own-row rule give fixed answers.
// MainWindow is a bare widget holding two named actions; triggering one appends "name/CurId" to
// m_pressed, which is how add and edit are observed.
const QString Method = QStringLiteral("Wfstock.getList");
// The texts the message box must show when paging is refused at the first or the last page;
// pagingGuards compares MessageBox::lastText with them.
const QString FirstPage = QStringLiteral("已到首页");
const QString LastPage = QStringLiteral("已到尾页");

// Three documents of this month: the clerk's, the demo account's and the clerk's of last month.
QByteArray threeRows(const QString &page = "1", const QString &sum = "1234.5")
{
    // page and sum go into the JSON unquoted through arg, so a caller may pass a number or a
    // quoted JSON string as the sum, as sumShownInCents does; total stays 5, so Lab_count reads 5
    // after a page-1 reply.
    return CannedReplies::success(
        QStringLiteral(
            R"("page":%1,"total":5,"xsum":%2,"items":[)"
            R"({"fno":"ck11","fdh":"D11","fcom":"华联超市","fdate":"2024-03-10","fmoney":12.5,"fname":"店员","fuser":"clerk01"},)"
            R"({"fno":"ck12","fdh":"D12","fcom":"李四","fdate":"2024-03-09","fmoney":3,"fname":"演示","fuser":"demo01"},)"
            R"({"fno":"ck13","fdh":"D13","fcom":"李四","fdate":"2024-02-28","fmoney":7,"fname":"店员","fuser":"clerk01"}])")
            .arg(page, sum)
            .toUtf8());
}

// Counts the replies that reached the rows.
class CountingList : public TF_chuku_list
{
public:
    // Raised once for each reply handed to rowsLoaded; a value lower than the number of requests
    // shows that a reply was dropped before it reached the rows.
    int loads = 0;

protected:
    void rowsLoaded(const CheckedReply &reply) override
    {
        ++loads;
        // Calling the base keeps the normal row loading, so counting changes nothing else the page
        // does.
        TF_chuku_list::rowsLoaded(reply);
    }
};

} // namespace

class TestPagedListPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startDate_data();
    void startDate();
    void firstQueryByTimer();
    void keywordQuery();
    void advancedQuery_data();
    void advancedQuery();
    void pagingRepeatsSavedQuery();
    void lineQueryMethods();
    void pagingGuards_data();
    void pagingGuards();
    void replyLabels();
    void malformedReplyChangesNothing_data();
    void malformedReplyChangesNothing();
    void supersededReplyDropped();
    void fieldMapDefaults();
    void fieldMapFollowsSettings();
    void lineFieldMapFollowsProductSettings();
    void ownRowRule_data();
    void ownRowRule();
    void emptyListActions();
    void addAndEditPressMainWindow();
    void deleteActsOnItsRow();
    void deleteOtherReplyChangesNothing();
    void deleteTakesTheRowTheBoxAskedAbout();
    void sumShownInCents_data();
    void sumShownInCents();

private:
    // Finds a descendant of the current page by object name; it returns null when no child has
    // that name.
    template <class T> T *child(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }
    // Takes ownership of page, shows it and stops its timer, so each test decides when queries are
    // sent.
    void open(PagedListPage *page);
    // Registers the reply before the search is pressed, then waits until the request is done.
    void loadRows(const QByteArray &body = threeRows());

    // Built once in initTestCase and shared by all tests; the members below it are rebuilt in init
    // or open.
    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<CannedReplies> m_canned;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<PagedListPage> m_page;
    // Entries read "actionName/CurId", recorded at the moment the action was triggered.
    QStringList m_pressed;
};

void TestPagedListPage::initTestCase()
{
    m_client = std::make_unique<ClientFixture>(QStringLiteral("https://127.0.0.1:9/"));
}

void TestPagedListPage::init()
{
    // With the clock on 2024-03-15, date_set 1 gives a start of 2024-03-01 and date_set 2 gives
    // 2024-02-14; the own-row rule also counts this month as March 2024.
    Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    m_canned = std::make_unique<CannedReplies>();
    sysmain.url = QStringLiteral("https://127.0.0.1:9/");
    sysmain.token = QStringLiteral("tok");
    sysmain.perpage = QStringLiteral("20");
    // clerk01 owns rows ck11 and ck13 in threeRows; rights "0,1" have no 99, so the own-row rule
    // applies to this user.
    sysmain.suser = QStringLiteral("clerk01");
    sysmain.sauth = SplitRights(QStringLiteral("0,1"));
    sysmain.xdate = QStringLiteral("2024-03-15");
    sysmain.date_set = 1;
    // An empty Json clears whatever useJsonset installed in an earlier test.
    sysmain.jsonset = Json();
    MessageBox::clearShown();
    m_main = std::make_unique<QWidget>();
    m_pressed.clear();
    // name points at a string literal, so capturing the pointer stays valid after the loop has
    // ended.
    for (const char *name : {"Mchukuadd", "chuku_addbtn"}) {
        auto *action = new QAction(m_main.get());
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this,
                [this, name] { m_pressed << QLatin1String(name) + QLatin1Char('/') + CurId; });
    }
    // The page triggers its add and edit actions through this global, so it must point at the
    // widget that owns the two actions.
    MainWindow = m_main.get();
}

void TestPagedListPage::cleanup()
{
    // Waits before the page and the replies go, so that no request is still running when they are
    // destroyed.
    QVERIFY(CannedReplies::waitForRequests());
    m_page.reset();
    m_canned.reset();
    m_main.reset();
    Clock::setFixed(QDateTime());
    // Cleared because the action lambdas write it into m_pressed and the next test expects it to
    // start empty.
    CurId.clear();
}

void TestPagedListPage::open(PagedListPage *page)
{
    // reset deletes any page opened before, which lets a test such as fieldMapDefaults open a
    // second list.
    m_page.reset(page);
    m_page->show();
    // The tests send their own queries.
    m_page->Timer1->stop();
}

void TestPagedListPage::loadRows(const QByteArray &body)
{
    m_canned->answer(Method, body);
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests());
}

void TestPagedListPage::startDate_data()
{
    // The rows check the start date computed from date_set while the end date is always the fixed
    // day.
    QTest::addColumn<int>("dateSet");
    QTest::addColumn<QDate>("start");

    // 2024-03-15 minus 30 days crosses the 29 days of February 2024: 15 days back reach 02-29, 15
    // more reach 02-14.
    QTest::newRow("date_set 2: thirty days back") << 2 << QDate(2024, 2, 14);
    QTest::newRow("date_set 1: first of the month") << 1 << QDate(2024, 3, 1);
    // date_set 3 gives the same start as 1.
    QTest::newRow("date_set 3: first of the month") << 3 << QDate(2024, 3, 1);
}

void TestPagedListPage::startDate()
{
    QFETCH(int, dateSet);
    sysmain.date_set = dateSet;
    open(new TF_chuku_list);
    QTEST(m_page->date_s->date(), "start");
    QCOMPARE(m_page->date_e->date(), QDate(2024, 3, 15));
    // The box must also show the date in yyyy-MM-dd, the format the query sends.
    QCOMPARE(m_page->date_s->text(), m_page->date_s->date().toString("yyyy-MM-dd"));
}

void TestPagedListPage::firstQueryByTimer()
{
    m_canned->answer(Method, threeRows());
    // Built without open, so the timer set up by show keeps running and sends the first query by
    // itself.
    m_page = std::make_unique<TF_chuku_list>();
    m_page->show();
    QVERIFY(m_page->Timer1->isActive());
    QCOMPARE(m_page->Timer1->interval(), 800);
    // Right after show the 800 ms timer has not fired yet, so nothing has been sent.
    QVERIFY(m_canned->requests().isEmpty());
    // QTRY_COMPARE keeps processing events until the timer fires and the request is recorded.
    QTRY_COMPARE(m_canned->requests().size(), 1);
    const auto fields = m_canned->lastFields(Method);
    QCOMPARE(fields.value("page"), QString("1"));
    QCOMPARE(fields.value("perpage"), QString("20"));
    QCOMPARE(fields.value("ftype"), QString("ck"));
    // sdate follows date_set 1 from init: the first of March.
    QCOMPARE(fields.value("sdate"), QString("2024-03-01"));
    QCOMPARE(fields.value("edate"), QString("2024-03-15"));
    // A plain query sends xlike, here empty, and no advanced condition.
    QCOMPARE(fields.value("xlike"), QString());
    QVERIFY(!fields.contains("xkey1"));
    QVERIFY(CannedReplies::waitForRequests());
    // 900 ms is longer than one 800 ms interval, so a timer that fired again would show up here as
    // a second request.
    QTest::qWait(900);
    QCOMPARE(m_canned->requests().size(), 1); // once
    QCOMPARE(m_page->dataset()->recordCount(), 3);
}

void TestPagedListPage::keywordQuery()
{
    open(new TF_chuku_list);
    // Opening the advanced panel locks the keyword box; a keyword search must close the panel,
    // unlock the box and clear the advanced value.
    m_page->Edt_keyButtonClick();
    QVERIFY(m_page->Group_search->isVisible());
    QVERIFY(m_page->Edt_key->lineEdit()->isReadOnly());
    m_page->Edt_avalue->setText("100");
    // The leading blank and tab and the trailing blank are trimmed, so both the request and
    // SavedXlike hold just the two characters.
    m_page->Edt_key->setText(QStringLiteral(" \t华联 "));
    m_canned->answer(Method, threeRows());
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests());
    QVERIFY(!m_page->Group_search->isVisible());
    QVERIFY(!m_page->Edt_key->lineEdit()->isReadOnly());
    QCOMPARE(m_page->Edt_avalue->text(), QString());
    QCOMPARE(m_canned->lastFields(Method).value("xlike"), QStringLiteral("华联"));
    // SavedXlike is what paging repeats, as pagingRepeatsSavedQuery shows.
    QCOMPARE(m_page->SavedXlike, QStringLiteral("华联"));
    // A full-width blank is the user's text, not a blank to trim.
    m_page->Edt_key->setText(QStringLiteral("\u3000李四"));
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields(Method).value("xlike"), QStringLiteral("\u3000李四"));
}

void TestPagedListPage::advancedQuery_data()
{
    // xkey1 is built as field name, the operator text, "!*" and the value: op 0 gives "=", 1 gives
    // "<>", 2 gives ">".
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("xkey1");

    QTest::newRow("amount above") << "金额" << 2 << "100"
                                  << "fmoney>!*100";
    // The value goes out as typed, with its leading blank, as long as it is not blank altogether.
    QTest::newRow("value as typed") << "金额" << 0 << " 100"
                                    << "fmoney=!* 100";
    // A quote and a percent sign pass unchanged; nothing is escaped.
    QTest::newRow("quote and percent") << "客户" << 1 << "O'B%"
                                       << "fcom<>!*O'B%";
    // Index 0 of Com_akey is the placeholder, so no condition is built and xkey1 comes out empty.
    QTest::newRow("no field chosen") << "请选择查询条件" << 0 << "100"
                                     << "";
    // A value of blanks only counts as no value, although " 100" above is sent untrimmed.
    QTest::newRow("blank value") << "金额" << 0 << "  "
                                 << "";
}

void TestPagedListPage::advancedQuery()
{
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QString, value);
    open(new TF_chuku_list);
    m_page->Edt_key->setText("typed");
    m_page->Edt_keyButtonClick();
    // Opening the panel clears a keyword typed before it.
    QCOMPARE(m_page->Edt_key->text(), QString());
    // Labels map to fields, for example 金额 to fmoney; findText turns the label from the data into
    // an index.
    m_page->Com_akey->setCurrentIndex(m_page->Com_akey->findText(field));
    m_page->Com_atype->setCurrentIndex(op);
    m_page->Edt_avalue->setText(value);
    // A second condition is always set, so each row also checks xkey2 against the fixed
    // expectation.
    m_page->Com_bkey->setCurrentText(QStringLiteral("联系人"));
    m_page->edt_bvalue->setText(QStringLiteral("王经理"));
    m_canned->answer(Method, threeRows());
    m_page->btn_hightClick();
    QVERIFY(CannedReplies::waitForRequests());
    const auto fields = m_canned->lastFields(Method);
    QTEST(fields.value("xkey1"), "xkey1");
    QCOMPARE(fields.value("xkey2"), QStringLiteral("fpeople=!*王经理"));
    // An advanced query drops xlike altogether rather than sending it empty.
    QVERIFY(!fields.contains("xlike"));
    QCOMPARE(fields.value("page"), QString("1"));
    // The panel stays open and the keyword box locked.
    QVERIFY(m_page->Group_search->isVisible());
    QVERIFY(m_page->Edt_key->lineEdit()->isReadOnly());
}

void TestPagedListPage::pagingRepeatsSavedQuery()
{
    open(new TF_chuku_list);
    loadRows();
    m_page->Edt_keyButtonClick();
    // Index 2 is 联系人, which maps to fpeople, so xkey1 becomes fpeople=!*5.
    m_page->Com_akey->setCurrentIndex(2);
    m_page->Edt_avalue->setText("5");
    m_page->btn_hightClick();
    QVERIFY(CannedReplies::waitForRequests());
    // Changing the boxes after the query changes nothing that paging sends.
    m_page->Edt_avalue->setText("999");
    m_page->date_e->setDate(QDate(2024, 3, 12));
    // loadRows left page 1 of 5 pages, so the next page is 2.
    m_page->btn_nextClick();
    QVERIFY(CannedReplies::waitForRequests());
    const auto fields = m_canned->lastFields(Method);
    // The method name travels in the field "s".
    QCOMPARE(fields.value("s"), Method);
    QCOMPARE(fields.value("page"), QString("2"));
    QCOMPARE(fields.value("xkey1"), QStringLiteral("fpeople=!*5"));
    // xkey2 was saved empty because Com_bkey was left on its placeholder.
    QCOMPARE(fields.value("xkey2"), QString());
    QCOMPARE(fields.value("xlike"), QString());
    QCOMPARE(fields.value("edate"), QString("2024-03-12")); // the dates are not saved
}

void TestPagedListPage::lineQueryMethods()
{
    open(new TF_chuku_list_son);
    // The line page uses two method names that differ only in case: one for the advanced search,
    // one for paging.
    const QString advanced = QStringLiteral("Wstock.getListson");
    const QString paged = QStringLiteral("Wstock.getlistson");
    // total 3 makes Lab_count 3, so the last-page button asks for page 3.
    const QByteArray reply = CannedReplies::success(R"("page":1,"total":3,"xsum":12.5,"items":[])");
    m_canned->answer(advanced, reply);
    m_canned->answer(paged, reply);
    m_page->Edt_keyButtonClick();
    // 数量 maps to d_spnum on the line page.
    m_page->Com_akey->setCurrentText(QStringLiteral("数量"));
    m_page->Edt_avalue->setText("2");
    m_page->btn_hightClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields(advanced).value("xkey1"), QStringLiteral("d_spnum=!*2"));
    QCOMPARE(m_canned->lastFields(advanced).value("ftype"), QString("ck"));
    m_page->btn_footClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields(paged).value("page"), QString("3"));
    QCOMPARE(m_canned->lastFields(paged).value("xkey1"), QStringLiteral("d_spnum=!*2"));
    // Lab_sum takes xsum from the page-1 reply of the advanced search, with no padding to two
    // decimals.
    QCOMPARE(m_page->Lab_sum->text(), QString("12.5"));
    QCOMPARE(child<QLineEdit>("Edt_avalue")->maxLength(), 60);
}

void TestPagedListPage::pagingGuards_data()
{
    // now is put in lab_now and count in Lab_count; an empty page column means no request must go
    // out and message must appear.
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page"); // sent; empty: nothing
    QTest::addColumn<QString>("message");

    // The first-page button always asks for page 1, whatever the current page.
    QTest::newRow("首页") << "3"
                          << "5"
                          << "btn_head"
                          << "1"
                          << "";
    QTest::newRow("上一页 on page 1") << "1"
                                      << "5"
                                      << "btn_prev"
                                      << "" << FirstPage;
    QTest::newRow("上一页 on page 3") << "3"
                                      << "5"
                                      << "btn_prev"
                                      << "2"
                                      << "";
    QTest::newRow("下一页 on page 3") << "3"
                                      << "5"
                                      << "btn_next"
                                      << "4"
                                      << "";
    // At the last page the next button refuses and shows LastPage, while the last-page button
    // still asks for it again.
    QTest::newRow("下一页 on the last") << "4"
                                        << "4"
                                        << "btn_next"
                                        << "" << LastPage;
    QTest::newRow("尾页 on the last") << "4"
                                      << "4"
                                      << "btn_foot"
                                      << "4"
                                      << "";
    // Before any reply both labels are 0, so next and previous are refused, but the last-page
    // button asks for page 1.
    QTest::newRow("下一页 before a reply") << "0"
                                           << "0"
                                           << "btn_next"
                                           << "" << LastPage;
    QTest::newRow("上一页 before a reply") << "0"
                                           << "0"
                                           << "btn_prev"
                                           << "" << FirstPage;
    QTest::newRow("尾页 before a reply asks for 1") << "0"
                                                    << "0"
                                                    << "btn_foot"
                                                    << "1"
                                                    << "";
    // A current page above the count is refused like the last page.
    QTest::newRow("下一页 past a shrunk count") << "6"
                                                << "5"
                                                << "btn_next"
                                                << "" << LastPage;
    // "abc".toInt() is 0, so previous is refused as on the first page.
    QTest::newRow("上一页 on no number") << "abc"
                                         << "5"
                                         << "btn_prev"
                                         << "" << FirstPage;
}

void TestPagedListPage::pagingGuards()
{
    QFETCH(QString, now);
    QFETCH(QString, count);
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(QString, message);
    open(new TF_chuku_list);
    m_page->Timer1->stop();
    // toInt() gives 0 for "0" and "abc", so those rows get a page-1 reply; the others get a reply
    // for their own page.
    m_canned->answer(Method, threeRows(now.toInt() > 0 ? now : "1"));
    // The labels are set by hand to reach a page state without a reply.
    m_page->lab_now->setText(now);
    m_page->Lab_count->setText(count);
    // The button is found by object name and clicked, which emits clicked as a user's press would.
    child<QPushButton>(button.toLatin1())->click();
    QVERIFY(CannedReplies::waitForRequests());
    if (page.isEmpty()) {
        QVERIFY(m_canned->requests().isEmpty());
        QCOMPARE(MessageBox::lastText(), message);
    } else {
        QCOMPARE(m_canned->lastFields(Method).value("page"), page);
        // An allowed move shows no message at all.
        QVERIFY(MessageBox::shownTexts().isEmpty());
    }
}

void TestPagedListPage::replyLabels()
{
    open(new TF_chuku_list);
    // Before the first reply the labels read "0.00", "0" and "0".
    QCOMPARE(m_page->Lab_sum->text(), QString("0.00"));
    QCOMPARE(m_page->Lab_count->text(), QString("0"));
    QCOMPARE(m_page->lab_now->text(), QString("0"));
    loadRows();
    QCOMPARE(m_page->lab_now->text(), QString("1"));
    // Lab_count takes total (5) and Lab_sum takes xsum (1234.5) from the page-1 reply.
    QCOMPARE(m_page->Lab_count->text(), QString("5"));
    QCOMPARE(m_page->Lab_sum->text(), QString("1234.5"));
    QCOMPARE(m_page->dataset()->recordCount(), 3);
    // Column 7 holds fmoney; 12.5 is shown with two decimals as 12.50.
    QCOMPARE(m_page->grid()->model()->index(0, 7).data().toString(), QString("12.50"));
    // A later page changes the current page only.
    m_canned->answer(Method, threeRows("2", "9"));
    m_page->btn_nextClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_page->lab_now->text(), QString("2"));
    QCOMPARE(m_page->Lab_sum->text(), QString("1234.5"));
    // Page 1 without a sum empties the label.
    loadRows(CannedReplies::success(R"("page":1,"total":1,"items":[])"));
    QCOMPARE(m_page->Lab_sum->text(), QString());
    QCOMPARE(m_page->Lab_count->text(), QString("1"));
    // A refusal keeps rows and labels.
    loadRows(R"({"ret":200,"data":{"code":400,"msg":"不行"},"msg":""})");
    QCOMPARE(m_page->Lab_count->text(), QString("1"));
    QCOMPARE(MessageBox::lastText(), QStringLiteral("不行"));
}

void TestPagedListPage::sumShownInCents_data()
{
    // The sum is shown rounded to cents with trailing zeros dropped, except a text, which is shown
    // as it came.
    QTest::addColumn<QString>("sum"); // as the reply writes it
    QTest::addColumn<QString>("shown");
    QTest::newRow("noise of a sum") << "0.30000000000000004"
                                    << "0.3";
    // A tiny negative rounds to plain 0, with no minus sign.
    QTest::newRow("noise below zero") << "-7.105427357601002e-15"
                                      << "0";
    // The double nearest 2.675 lies a little below it, so rounding the binary value alone would
    // give 2.67; the expected 2.68 rounds the half cent away from zero.
    QTest::newRow("half a cent away from zero") << "2.675"
                                                << "2.68";
    // A large amount keeps all its digits, with no exponent.
    QTest::newRow("large amount") << "12345678901.5"
                                  << "12345678901.5";
    // The quotes make the reply carry a JSON string, which the label shows unchanged.
    QTest::newRow("a text as it came") << R"("1,234.50")"
                                       << "1,234.50";
}

void TestPagedListPage::sumShownInCents()
{
    QFETCH(QString, sum);
    QFETCH(QString, shown);
    open(new TF_chuku_list);
    loadRows(threeRows("1", sum));
    QCOMPARE(m_page->Lab_sum->text(), shown);
}

void TestPagedListPage::malformedReplyChangesNothing_data()
{
    // addMalformedLists supplies the members column that the test fetches, with its rows; this row
    // adds one more where page is an object.
    CannedReplies::addMalformedLists();
    QTest::newRow("page an object") << QByteArray(R"("page":{},"items":[{"fno":"ck21"}])");
}

// Page 1 of a good reply sets every label; a malformed one must set none and keep the rows.
void TestPagedListPage::malformedReplyChangesNothing()
{
    QFETCH(QByteArray, members);
    auto *page = new CountingList;
    open(page);
    loadRows();
    MessageBox::clearShown();
    // Bodies without page get page 1, so a well-formed reply would set every label; total 9 and
    // xsum 99 would then show up.
    QByteArray body = members;
    if (!body.contains("\"page\""))
        body.prepend(R"("page":1,)");
    loadRows(CannedReplies::success(R"("total":9,"xsum":99,)" + body));
    // Both requests were sent, but loads stays 1: the malformed reply never reached rowsLoaded.
    QCOMPARE(m_canned->requests().size(), 2);
    QCOMPARE(m_page->lab_now->text(), QString("1"));
    QCOMPARE(m_page->Lab_count->text(), QString("5"));
    QCOMPARE(m_page->Lab_sum->text(), QString("1234.5"));
    QCOMPARE(m_page->dataset()->recordCount(), 3);
    QCOMPARE(m_page->dataset()->field(QStringLiteral("fno")).text(), QString("ck11"));
    QCOMPARE(page->loads, 1);
    // Nor does it show a message.
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestPagedListPage::supersededReplyDropped()
{
    auto *page = new CountingList;
    open(page);
    m_page->Timer1->stop();
    m_canned->answer(Method, threeRows());
    // Two searches back to back: both are sent, but only one reply may reach the rows, since the
    // first is outdated when it arrives.
    m_page->btn_searchClick();
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->requests().size(), 2);
    QCOMPARE(page->loads, 1);
}

void TestPagedListPage::fieldMapDefaults()
{
    open(new TF_chuku_list);
    QStringList items;
    for (int i = 0; i < m_page->Com_akey->count(); ++i)
        items << m_page->Com_akey->itemText(i);
    // Ten items: the placeholder, then the field labels in order; the operator combo starts on
    // "=".
    QCOMPARE(items, QStringList({"请选择查询条件", "客户", "联系人", "电话", "地址", "备注1", "金额", "备注2",
                                 "备注3", "制单人"}));
    QCOMPARE(m_page->Com_bkey->itemText(0), QStringLiteral("选择更多查询条件"));
    QCOMPARE(m_page->Com_atype->currentText(), QString("="));
    QCOMPARE(m_page->FieldOf(QStringLiteral("金额")), QString("fmoney"));
    // Opening the inbound list replaces the outbound page, and with it the labels: item 1 becomes
    // 供应商.
    open(new TF_ruku_list);
    QCOMPARE(m_page->Com_akey->itemText(1), QStringLiteral("供应商"));
    QCOMPARE(m_page->Com_akey->itemText(9), QStringLiteral("制单 人"));
    // Choosing item 0 clears that condition's value.
    m_page->Com_akey->setCurrentIndex(3);
    m_page->Edt_avalue->setText("x");
    m_page->Com_akey->setCurrentIndex(0);
    QCOMPARE(m_page->Edt_avalue->text(), QString());
}

void TestPagedListPage::fieldMapFollowsSettings()
{
    // Under "chuku", title renames a grid column and its combo item, visible false hides the
    // column and leaves the field out of the combo and FieldOf, and an entry with no title gets an
    // empty title.
    useJsonset(QStringLiteral(R"({"chuku":{"fother1":{"title":"送货方式","visible":true},)"
                              R"("fother2":{"title":"车牌","visible":false},"fother3":{"visible":true}}})"));
    open(new TF_chuku_list);
    QCOMPARE(m_page->grid()->findColumn("fother1")->title(), QStringLiteral("送货方式"));
    QVERIFY(!m_page->grid()->findColumn("fother2")->isVisible());
    QCOMPARE(m_page->grid()->findColumn("fother3")->title(), QString());
    QCOMPARE(m_page->FieldOf(QStringLiteral("送货方式")), QString("fother1"));
    QCOMPARE(m_page->FieldOf(QStringLiteral("车牌")), QString());
    QCOMPARE(m_page->Com_akey->findText(QStringLiteral("车牌")), -1);
}

void TestPagedListPage::lineFieldMapFollowsProductSettings()
{
    // The line page reads "spbase": b_spno affects column d_spno and b_spother1 becomes d_other1.
    useJsonset(QStringLiteral(R"({"spbase":{"b_spno":{"title":"编号","visible":false},)"
                              R"("b_spother1":{"title":"颜色","visible":true}}})"));
    auto *page = new TF_chuku_list_son;
    // Reset directly rather than through open, so the combo can be read before the first show.
    m_page.reset(page);
    // Built when shown, not before.
    QCOMPARE(m_page->Com_akey->count(), 1);
    m_page->show();
    m_page->Timer1->stop();
    QStringList items;
    for (int i = 0; i < m_page->Com_akey->count(); ++i)
        items << m_page->Com_akey->itemText(i);
    // Items 7 and 8 come out empty under these settings.
    QCOMPARE(items, QStringList({"请选择查询条件", "客户", "商品名称", "商品型号", "颜色", "数量", "金额", "",
                                 "", "制单人"}));
    QVERIFY(!m_page->grid()->findColumn("d_spno")->isVisible());
    // Hidden by the settings, d_spno keeps its own title instead of taking 编号.
    QCOMPARE(m_page->grid()->findColumn("d_spno")->title(), QStringLiteral("货号"));
    QCOMPARE(m_page->FieldOf(QStringLiteral("颜色")), QString("d_other1"));
    // Shown again, the map is not built twice.
    m_page->hide();
    m_page->show();
    // A second show neither restarts the timer nor appends the items again.
    QVERIFY(!m_page->Timer1->isActive());
    QCOMPARE(m_page->Com_akey->count(), items.size());
}

void TestPagedListPage::ownRowRule_data()
{
    // The refusal is empty when the edit or delete is allowed, otherwise it is the message the
    // page shows.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("refusal");

    const QString others =
        QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");
    const QString months =
        QStringLiteral("子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】");
    // Rights containing 99 make a main account, allowed on any row of any date.
    QTest::newRow("main account, another's row of last year") << "0,1,99"
                                                              << "demo01"
                                                              << "2023-11-02"
                                                              << "";
    QTest::newRow("sub-account, own row this month") << "0,1"
                                                     << "clerk01"
                                                     << "2024-03-01"
                                                     << "";
    // 2024-02-29 is before March, the month of the fixed clock.
    QTest::newRow("sub-account, own row last month") << "0,1"
                                                     << "clerk01"
                                                     << "2024-02-29" << months;
    QTest::newRow("sub-account, another's row this month") << "0,1"
                                                           << "demo01"
                                                           << "2024-03-10" << others;
    // A row that is both another's and of another month gets the message about others, so the
    // owner is checked before the month.
    QTest::newRow("another's row of another month: the first message") << "0,1"
                                                                       << "demo01"
                                                                       << "2023-01-01" << others;
    // " 99" with a blank is not taken as 99.
    QTest::newRow("\" 99\" is no main account") << " 99"
                                                << "demo01"
                                                << "2024-03-10" << others;
}

void TestPagedListPage::ownRowRule()
{
    QFETCH(QString, rights);
    QFETCH(QString, user);
    QFETCH(QString, date);
    sysmain.sauth = SplitRights(rights);
    // OwnRowRefusal is static, so no page is needed; it reads the rights from sysmain.
    QTEST(PagedListPage::OwnRowRefusal(user, date), "refusal");
}

void TestPagedListPage::emptyListActions()
{
    open(new TF_chuku_list);
    auto *list = static_cast<DocumentList *>(m_page.get());
    // With no rows, edit, delete and a double click must press nothing and show nothing.
    list->btn_editClick();
    list->btn_delClick();
    emit m_page->grid()->rowDoubleClicked();
    QVERIFY(m_pressed.isEmpty());
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // Add must clear CurId before pressing, since m_pressed expects "Mchukuadd/" with nothing
    // after the slash.
    CurId = QStringLiteral("ck9");
    list->btn_addClick();
    QCOMPARE(m_pressed, QStringList{"Mchukuadd/"});
    // Nothing to export before the first reply.
    m_page->MenuItem1Click();
}

void TestPagedListPage::addAndEditPressMainWindow()
{
    open(new TF_chuku_list);
    loadRows();
    auto *list = static_cast<DocumentList *>(m_page.get());
    // The clerk's own row of this month.
    m_page->dataset()->setRow(0);
    list->btn_editClick();
    QCOMPARE(m_pressed, QStringList{"chuku_addbtn/ck11"});
    // The demo account's row: refused, nothing pressed.
    m_page->dataset()->setRow(1);
    list->btn_editClick();
    QCOMPARE(m_pressed.size(), 1);
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账"));
    // Last month's own row, by a double click.
    m_page->dataset()->setRow(2);
    emit m_page->grid()->rowDoubleClicked();
    QCOMPARE(m_pressed.size(), 1);
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】"));
}

void TestPagedListPage::deleteActsOnItsRow()
{
    // A main account, so the own-row rule cannot refuse any delete here.
    sysmain.sauth = SplitRights(QStringLiteral("0,1,99"));
    open(new TF_chuku_list);
    loadRows();
    auto *list = static_cast<DocumentList *>(m_page.get());
    m_canned->answer(QStringLiteral("Wfstock.delete"), CannedReplies::success(R"("msg":"del")"));
    MessageBox::clearShown();
    // Cancel sends nothing.
    MessageBox::queueAnswer(QMessageBox::Cancel);
    list->btn_delClick();
    QVERIFY(m_canned->lastFields("Wfstock.delete").isEmpty());
    QCOMPARE(MessageBox::lastText(),
             QStringLiteral("是否确认删除所选记录？\n删除出库单会关联删除本单下相关联的"
                            "出库明细和应收应付记录"));
    m_page->dataset()->setRow(1);
    MessageBox::queueAnswer(QMessageBox::Ok);
    list->btn_delClick();
    // The user moves on before the reply.
    m_page->dataset()->setRow(2);
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields("Wfstock.delete").value("fno"), QString("ck12"));
    QCOMPARE(m_canned->lastFields("Wfstock.delete").value("ftype"), QString("ck"));
    QCOMPARE(m_page->dataset()->recordCount(), 2);
    QCOMPARE(m_page->dataset()->field("fno").text(), QString("ck13"));
    // The reply's msg "del" makes the page report success.
    QCOMPARE(MessageBox::lastText(), QStringLiteral("删除成功"));
    // The labels wait for the next query.
    QCOMPARE(m_page->Lab_sum->text(), QString("1234.5"));
    // The last rows go: an empty, open list.
    for (int i = 0; i < 2; ++i) {
        MessageBox::queueAnswer(QMessageBox::Ok);
        list->btn_delClick();
        QVERIFY(CannedReplies::waitForRequests());
    }
    QVERIFY(m_page->dataset()->isOpen());
    QVERIFY(m_page->dataset()->isEmpty());
}

void TestPagedListPage::deleteOtherReplyChangesNothing()
{
    // Rights "99" alone are enough for a main account.
    sysmain.sauth = SplitRights(QStringLiteral("99"));
    open(new TF_ruku_list);
    // The inbound list queries the same method as the outbound one.
    m_canned->answer(Method, threeRows());
    m_page->btn_searchClick();
    QVERIFY(CannedReplies::waitForRequests());
    MessageBox::clearShown();
    // The reply is a success whose msg is "edit", not "del": the row must stay and no success text
    // be shown.
    m_canned->answer(QStringLiteral("Wfstock.delete"), CannedReplies::success(R"("msg":"edit")"));
    MessageBox::queueAnswer(QMessageBox::Ok);
    static_cast<DocumentList *>(m_page.get())->btn_delClick();
    QVERIFY(CannedReplies::waitForRequests());
    // Deleting from the inbound list sends ftype rk.
    QCOMPARE(m_canned->lastFields("Wfstock.delete").value("ftype"), QString("rk"));
    QCOMPARE(m_page->dataset()->recordCount(), 3);
    // The inbound confirmation has no text beneath its title.
    QCOMPARE(MessageBox::shownTexts(), QStringList{"是否确认删除所选记录？"});
}

void TestPagedListPage::deleteTakesTheRowTheBoxAskedAbout()
{
    sysmain.sauth = SplitRights(QStringLiteral("99"));
    open(new TF_chuku_list);
    loadRows();
    m_canned->answer(QStringLiteral("Wfstock.delete"), CannedReplies::success(R"("msg":"del")"));
    Dataset *rows = m_page->dataset();
    rows->setRow(1);
    // Something that arrives while the box is up moves the cursor on.
    MessageBox::queueAnswer(QMessageBox::Ok, [rows] { rows->setRow(2); });
    static_cast<DocumentList *>(m_page.get())->btn_delClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields("Wfstock.delete").value("fno"), QString("ck12"));
    QStringList left;
    for (int row = 0; row < rows->recordCount(); ++row)
        left << rows->text(row, rows->field("fno").index());
    QCOMPARE(left, (QStringList{"ck11", "ck13"}));
    QCOMPARE(rows->field("fno").text(), QString("ck13"));
}

QTEST_MAIN(TestPagedListPage)
#include "tst_pagedlistpage.moc"
