// The day, month and year summary against canned and held replies: the period each
// button sends, the steps across a year's end and past the spin boxes' years, the
// figures shown as the service sends them, and only the latest query's reply shown.

#include "cannedreplies.h"
#include "clientfixture.h"
#include "heldreplies.h"

#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "statistics/u_tj_now.h"
#include "u_data.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The values mix strings and numbers, for example rkmoney as the string "1234.50" and ckmoney as
// the number 1234.5, so the tests can check each is shown exactly as sent.
const QByteArray Summary =
    R"("items":{"rkmoney":"1234.50","rknum":3,"ckmoney":1234.5,"cknum":"7","ysmoney":"0.00","ysnum":0,)"
    R"("yfmoney":"88.1","yfnum":1,"skmoney":"20.00","sknum":2,"fkmoney":"0.00","fknum":0})";
const QByteArray InboundList =
    R"("rklist":[{"d_spxh":"550ml","d_spname":"矿泉水","spmoney":400,"spnum":100,"d_spdw":"瓶"}])";
const QByteArray OutboundList =
    R"("cklist":[{"d_spxh":"330ml","d_spname":"可乐","spmoney":80,"spnum":16,"d_spdw":"罐"},)"
    R"({"d_spxh":"550ml","d_spname":"矿泉水","spmoney":180.5,"spnum":30,"d_spdw":"瓶"}])";
// Joined with commas into one list of members, the form CannedReplies::success takes.
const QByteArray Figures = Summary + ',' + InboundList + ',' + OutboundList;

} // namespace

// init builds and shows a new page under a fixed clock and token, and cleanup waits for requests
// before destroying it. Tests set the tab and controls, click a button or call its slot, wait,
// then read the request fields, the twelve summary labels and the two product datasets.
class TestTjNow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensClearedWithoutQuery();
    void periodSent_data();
    void periodSent();
    void stepsPastTheSpinBoxesAreRefused_data();
    void stepsPastTheSpinBoxesAreRefused();
    void figuresShownAsSent();
    void failedReplyLeavesItCleared_data();
    void failedReplyLeavesItCleared();
    void tabSwitchClearsAndDropsTheLateReply();
    void onlyTheLatestQueryFills();
    void rendersFinished();

private:
    QStringList summary() const;
    QStringList products(const Dataset *list) const;
    QPushButton *button(const char *name) const
    {
        return m_page->findChild<QPushButton *>(QLatin1String(name));
    }

    ClientFixture m_client;
    // Made in init and destroyed in cleanup, so every test starts from a page that has sent
    // nothing.
    std::unique_ptr<TF_tj_now> m_page;
};

void TestTjNow::init()
{
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    // Each query must carry this token, as periodSent checks.
    sysmain.token = QStringLiteral("token");
    // Fixed at 2026-12-16 09:00, so "today", "this month" and "this year" send 2026-12-16, 2026-12
    // and 2026, and one day back from the opening date is 2026-12-15.
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    m_page = std::make_unique<TF_tj_now>();
    m_page->show();
}

void TestTjNow::cleanup()
{
    // Waits for outstanding replies before the page is destroyed.
    QVERIFY(CannedReplies::waitForRequests(15000));
    m_page.reset();
    // Clears the fixed time so later tests do not inherit it.
    Clock::setSource({});
}

// For each side in order it reads the amount label Lab_<side> and then the count label
// Lab_<side>num, giving twelve texts. Items 2 and 3 are the ck pair.
QStringList TestTjNow::summary() const
{
    QStringList shown;
    for (const char *side : {"rk", "ck", "ys", "yf", "sk", "fk"})
        shown << m_page->findChild<QLabel *>(QStringLiteral("Lab_") + side)->text()
              << m_page->findChild<QLabel *>(QStringLiteral("Lab_") + side + "num")->text();
    return shown;
}

// Gives "name|quantity" per row in dataset order. A closed dataset yields an empty list instead of
// reading fields it may not have.
QStringList TestTjNow::products(const Dataset *list) const
{
    QStringList rows;
    if (!list->isOpen())
        return rows;
    for (int row = 0; row < list->recordCount(); ++row)
        rows << list->text(row, list->field("d_spname").index()) + '|' +
                    list->text(row, list->field("spnum").index());
    return rows;
}

void TestTjNow::opensClearedWithoutQuery()
{
    CannedReplies canned;
    // The wait shows the page sent no query on its own when it opened.
    QVERIFY(CannedReplies::waitForRequests(15000));
    QVERIFY(canned.requests().isEmpty());
    QCOMPARE(m_page->Page_search->currentIndex(), 0);
    QCOMPARE(m_page->date_now->text(), QString("2026-12-16"));
    QCOMPARE(m_page->mon_year->value(), 2026);
    QCOMPARE(m_page->mon_month->value(), 12);
    QCOMPARE(m_page->year_year->value(), 2026);
    QCOMPARE(summary(), (QStringList{"0.00", "(0)笔", "0.00", "(0)笔", "0.00", "(0)笔", "0.00", "(0)笔",
                                     "0.00", "(0)笔", "0.00", "(0)笔"}));
    QVERIFY(!m_page->cds_rukulist->isOpen());
    QVERIFY(!m_page->cds_cklist->isOpen());
    // The product grids: name, model, unit, quantity; the amount is kept, not shown.
    QStringList titles;
    // columnOrder gives the order the grid shows, so hidden columns such as the amount stay out of
    // the titles.
    for (int column : m_page->DBG_nowchu->columnOrder())
        titles << m_page->DBG_nowchu->column(column).title();
    QCOMPARE(titles, (QStringList{"商品名称", "型号规格", "单位", "数量"}));
}

void TestTjNow::periodSent_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QDate>("start"); // the day, or the year and month the tab shows first
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("key");

    const QDate march(2026, 3, 5);
    QTest::newRow("day") << 0 << march << "btn_daysearch"
                         << "day"
                         << "2026-03-05";
    // From 2026-03-01 one day back crosses into February, which ends on the 28th in 2026.
    QTest::newRow("day before") << 0 << QDate(2026, 3, 1) << "btn_daypve"
                                << "day"
                                << "2026-02-28";
    // From 2026-12-31 one day forward crosses the year's end to 2027-01-01.
    QTest::newRow("day after") << 0 << QDate(2026, 12, 31) << "btn_daynext"
                               << "day"
                               << "2027-01-01";
    // The start date is ignored; "today" comes from the fixed clock.
    QTest::newRow("today") << 0 << march << "btn_day"
                           << "day"
                           << "2026-12-16";
    QTest::newRow("third month") << 1 << march << "btn_monthsearch"
                                 << "month"
                                 << "2026-03";
    QTest::newRow("twelfth month") << 1 << QDate(2026, 12, 1) << "btn_monthsearch"
                                   << "month"
                                   << "2026-12";
    // One month before January lowers the year: 2026-01 steps to 2025-12.
    QTest::newRow("month before January") << 1 << QDate(2026, 1, 1) << "btn_monthpve"
                                          << "month"
                                          << "2025-12";
    QTest::newRow("month after December") << 1 << QDate(2026, 12, 1) << "btn_monthnext"
                                          << "month"
                                          << "2027-01";
    // Like "today", this uses the clock's month, 2026-12, not the control's March.
    QTest::newRow("this month") << 1 << march << "btn_month"
                                << "month"
                                << "2026-12";
    QTest::newRow("year") << 2 << march << "btn_yearsearch"
                          << "year"
                          << "2026";
    QTest::newRow("year before") << 2 << march << "btn_yearpve"
                                 << "year"
                                 << "2025";
    QTest::newRow("year after") << 2 << march << "btn_yearnext"
                                << "year"
                                << "2027";
    // Even from 2001 the button sends the clock's 2026.
    QTest::newRow("this year") << 2 << QDate(2001, 1, 1) << "btn_year"
                               << "year"
                               << "2026";
}

void TestTjNow::periodSent()
{
    QFETCH(int, tab);
    QFETCH(QDate, start);
    QFETCH(QString, button);
    QFETCH(QString, type);
    QFETCH(QString, key);
    CannedReplies canned;
    canned.answer("Wtjall.getevery", CannedReplies::success(Figures));
    // All three controls are set from start, so the clicked button reads only its own tab's
    // values.
    m_page->Page_search->setCurrentIndex(tab);
    m_page->date_now->setDate(start);
    m_page->mon_year->setValue(start.year());
    m_page->mon_month->setValue(start.month());
    m_page->year_year->setValue(start.year());
    this->button(qPrintable(button))->click();
    QVERIFY(CannedReplies::waitForRequests(15000));
    QCOMPARE(canned.requests().size(), 1);
    const QMap<QString, QString> fields = canned.lastFields("Wtjall.getevery");
    // qtype names the period kind and qkey the period itself, in the forms listed in the data
    // rows.
    QCOMPARE(fields.value("qtype"), type);
    QCOMPARE(fields.value("qkey"), key);
    QCOMPARE(fields.value("token"), QString("token"));
    // The controls show the period that was asked for.
    if (type == "month")
        QCOMPARE(QStringLiteral("%1-%2")
                     .arg(m_page->mon_year->value())
                     .arg(m_page->mon_month->value(), 2, 10, QChar('0')),
                 key);
}

// Each row sets a control at the year edge its name gives, 1999 or 2999, and steps past it.
void TestTjNow::stepsPastTheSpinBoxesAreRefused_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("button");
    QTest::newRow("month before 1999-01") << 1 << 1999 << 1 << "btn_monthpve";
    QTest::newRow("month after 2999-12") << 1 << 2999 << 12 << "btn_monthnext";
    QTest::newRow("year before 1999") << 2 << 1999 << 1 << "btn_yearpve";
    QTest::newRow("year after 2999") << 2 << 2999 << 1 << "btn_yearnext";
}

void TestTjNow::stepsPastTheSpinBoxesAreRefused()
{
    QFETCH(int, tab);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, button);
    CannedReplies canned;
    m_page->Page_search->setCurrentIndex(tab);
    m_page->mon_year->setValue(year);
    m_page->mon_month->setValue(month);
    m_page->year_year->setValue(year);
    this->button(qPrintable(button))->click();
    QVERIFY(CannedReplies::waitForRequests(15000));
    // No request goes out, and the next lines show the values kept, so the step is refused and not
    // clamped or wrapped.
    QVERIFY(canned.requests().isEmpty());
    QCOMPARE(m_page->mon_year->value(), year);
    QCOMPARE(m_page->mon_month->value(), month);
    QCOMPARE(m_page->year_year->value(), year);
}

void TestTjNow::figuresShownAsSent()
{
    CannedReplies canned;
    canned.answer("Wtjall.getevery", CannedReplies::success(Figures));
    m_page->btn_daysearchClick();
    QVERIFY(CannedReplies::waitForRequests(15000));
    // "1234.50" keeps its trailing zero, the number 1234.5 stays 1234.5, and each count is shown
    // inside "(n)笔".
    QCOMPARE(summary(), (QStringList{"1234.50", "(3)笔", "1234.5", "(7)笔", "0.00", "(0)笔", "88.1", "(1)笔",
                                     "20.00", "(2)笔", "0.00", "(0)笔"}));
    QCOMPARE(products(m_page->cds_rukulist), QStringList{"矿泉水|100"});
    // Rows keep the order of the reply.
    QCOMPARE(products(m_page->cds_cklist), (QStringList{"可乐|16", "矿泉水|30"}));
}

void TestTjNow::failedReplyLeavesItCleared_data()
{
    const QByteArray lists = InboundList + ',' + OutboundList;
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // A refusal sits inside data with code 400; its msg must be the one message shown.
    QTest::newRow("refused by the service")
        << QByteArray(R"({"ret":200,"msg":"","data":{"code":400,"msg":"统计周期不正确"}})")
        << "统计周期不正确";
    // The remaining rows are successful replies with one part of the wrong shape, and they must
    // show no message.
    QTest::newRow("summary not an object") << CannedReplies::success(R"("items":[],)" + lists) << "";
    QTest::newRow("a figure the reader refuses")
        << CannedReplies::success(QByteArray(Figures).replace(R"("rknum":3)", R"("rknum":{})")) << "";
    QTest::newRow("inbound list not an array")
        << CannedReplies::success(Summary + R"(,"rklist":{},)" + OutboundList) << "";
    QTest::newRow("outbound list not an array")
        << CannedReplies::success(Summary + ',' + InboundList + R"(,"cklist":"none")") << "";
    QTest::newRow("a row not an object")
        << CannedReplies::success(Summary + ',' + InboundList + R"(,"cklist":[{"d_spname":"可乐"},5])") << "";
}

// Each query clears the page first; a reply that is refused or cannot be read leaves it so.
void TestTjNow::failedReplyLeavesItCleared()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    CannedReplies canned;
    // A good reply fills the page first, so the cleared state afterwards can only come from the
    // second query.
    canned.answer("Wtjall.getevery", CannedReplies::success(Figures));
    m_page->btn_daysearchClick();
    QVERIFY(CannedReplies::waitForRequests(15000));
    // Drops any message from the first query so only the second one's is compared.
    MessageBox::clearShown();
    canned.answer("Wtjall.getevery", body);
    m_page->btn_daysearchClick();
    QVERIFY(CannedReplies::waitForRequests(15000));
    QCOMPARE(MessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(summary(), (QStringList{"0.00", "(0)笔", "0.00", "(0)笔", "0.00", "(0)笔", "0.00", "(0)笔",
                                     "0.00", "(0)笔", "0.00", "(0)笔"}));
    QVERIFY(!m_page->cds_rukulist->isOpen());
    QVERIFY(!m_page->cds_cklist->isOpen());
}

void TestTjNow::tabSwitchClearsAndDropsTheLateReply()
{
    CannedReplies canned;
    canned.answer("Wtjall.getevery", CannedReplies::success(Figures));
    m_page->Page_search->setCurrentIndex(1);
    m_page->btn_monthsearchClick();
    // The reply comes once the events run, after the switch.
    m_page->Page_search->setCurrentIndex(0);
    QVERIFY(CannedReplies::waitForRequests(15000));
    QCOMPARE(canned.requests().size(), 1);
    // Items 2 and 3 are the ck pair. They would read 1234.5 and (7)笔 had the reply been applied
    // after the switch.
    QCOMPARE(summary().mid(2, 2), (QStringList{"0.00", "(0)笔"}));
    QVERIFY(!m_page->cds_rukulist->isOpen());
    QVERIFY(!m_page->cds_cklist->isOpen());
}

void TestTjNow::onlyTheLatestQueryFills()
{
    // Sets rkmoney from the qkey sent: 2026-12-15 gets 111.00 and any other day 222.00, so the
    // first summary label shows whose reply filled the page.
    HeldReplies replies([](const HeldReplies::Fields &fields) {
        const QByteArray amount = fields.value("qkey") == "2026-12-15" ? "\"111.00\"" : "\"222.00\"";
        return CannedReplies::success(QByteArray(Figures).replace("\"1234.50\"", amount));
    });
    // The reply for 2026-12-15 is held back, so it is not answered before the query for today.
    replies.holdWhen("qkey", "2026-12-15");
    m_page->btn_daypveClick(); // 2026-12-15, held
    m_page->btn_dayClick();    // 2026-12-16
    QVERIFY(CannedReplies::waitForRequests(15000));
    QCOMPARE(replies.requestCount(), 2);
    // 222.00 shows the latest query's reply filled the page and the held one did not overwrite it.
    QCOMPARE(summary().first(), QString("222.00"));
    QCOMPARE(m_page->date_now->text(), QString("2026-12-16"));
}

void TestTjNow::rendersFinished()
{
    CannedReplies canned;
    canned.answer("Wtjall.getevery", CannedReplies::success(Figures));
    // A fixed size, so the picture is the same on every machine.
    m_page->resize(1014, 652);
    m_page->Page_search->setCurrentIndex(1);
    m_page->btn_monthsearchClick();
    QVERIFY(CannedReplies::waitForRequests(15000));
    const QPixmap picture = m_page->grab();
    QVERIFY(!picture.isNull());
    // The picture is saved only when that environment variable names a folder; otherwise it is
    // only checked to be non-null.
    if (!qEnvironmentVariableIsEmpty("ZEPO_SHOTS"))
        QVERIFY(picture.save(QDir(qEnvironmentVariable("ZEPO_SHOTS")).filePath("u_tj_now.png")));
}

QTEST_MAIN(TestTjNow)
#include "tst_u_tj_now.moc"
