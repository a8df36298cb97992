// The stock change log page with canned replies: where it departs from the paged-list
// frame. Its first query leaves as the page is made, every reply sets both page labels,
// paging sends the boxes' current texts, and a log row's time is read as text.

#include "cannedreplies.h"
#include "clientfixture.h"

#include "masterdata/u_spbase_log.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/sheets/sheetfile.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Method = QStringLiteral("Wspbaselog.getlist");

// One page of `total` with two log rows; `time` is the first row's pdatetime member.
QByteArray logPage(const QString &page, const QString &total,
                   const QString &time = QStringLiteral(R"("2024-03-14 09:05:30")"))
{
    return CannedReplies::success(
        QStringLiteral(
            R"("page":%1,"total":%2,"items":[)"
            R"({"pdatetime":%3,"pspno":"100001","pspname":"矿泉水","pspxh":"550ml","pspdw":"瓶",)"
            R"("poldstock":12.5,"pnewstock":10,"pother":"盘点","fuser":"demo01"},)"
            R"({"pdatetime":"2024-03-13 18:00:00","pspno":"100002","pspname":"绿茶","pspxh":"500ml",)"
            R"("pspdw":"瓶","poldstock":0,"pnewstock":120,"pother":"新增商品","fuser":"demo01"}])")
            .arg(page, total, time)
            .toUtf8());
}

} // namespace

class TestSpbaseLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstQueryLeavesAsThePageIsMade();
    void everyReplySetsBothLabels();
    void pagingSendsTheBoxesAsTheyAre();
    void logTime_data();
    void logTime();
    void exportTitlesAreWhole();

private:
    void make(const QByteArray &firstReply);

    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<CannedReplies> m_canned;
    std::unique_ptr<TF_spbase_log> m_page;
};

void TestSpbaseLog::initTestCase()
{
    m_client = std::make_unique<ClientFixture>(QStringLiteral("https://127.0.0.1:9/"));
}

void TestSpbaseLog::init()
{
    Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    m_canned = std::make_unique<CannedReplies>();
    sysmain.url = QStringLiteral("https://127.0.0.1:9/");
    sysmain.token = QStringLiteral("tok");
    sysmain.perpage = QStringLiteral("20");
    sysmain.date_set = 2;
    MessageBox::clearShown();
}

void TestSpbaseLog::cleanup()
{
    QVERIFY(CannedReplies::waitForRequests());
    m_page.reset();
    m_canned.reset();
    Clock::setFixed(QDateTime());
}

void TestSpbaseLog::make(const QByteArray &firstReply)
{
    m_canned->answer(Method, firstReply);
    m_page = std::make_unique<TF_spbase_log>();
}

void TestSpbaseLog::firstQueryLeavesAsThePageIsMade()
{
    make(logPage("1", "1"));
    // Never shown: the query does not wait for the page to appear.
    QVERIFY(!m_page->isVisible());
    QCOMPARE(m_page->Lab_count->text(), QString("0"));
    QCOMPARE(m_page->lab_now->text(), QString("0"));
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->requests().size(), 1);
    const auto fields = m_canned->lastFields(Method);
    QCOMPARE(fields.value("page"), QString("1"));
    QCOMPARE(fields.value("perpage"), QString("20"));
    QCOMPARE(fields.value("sdate"), QString("2024-02-14")); // date_set 2: thirty days back
    QCOMPARE(fields.value("edate"), QString("2024-03-15"));
    QCOMPARE(fields.value("xlike"), QString());
    QCOMPARE(m_page->dataset()->recordCount(), 2);
    m_page->show();
    QTest::qWait(900);
    QCOMPARE(m_canned->requests().size(), 1); // showing sends no second one
}

void TestSpbaseLog::everyReplySetsBothLabels()
{
    make(logPage("3", "5"));
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_page->lab_now->text(), QString("3"));
    QCOMPARE(m_page->Lab_count->text(), QString("5"));
    // A later page sets the count too: the log may have grown meanwhile.
    m_canned->answer(Method, logPage("4", "6"));
    m_page->btn_nextClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_canned->lastFields(Method).value("page"), QString("4"));
    QCOMPARE(m_page->lab_now->text(), QString("4"));
    QCOMPARE(m_page->Lab_count->text(), QString("6"));
    // A refusal changes neither labels nor rows.
    m_canned->answer(Method, R"({"ret":200,"data":{"code":400,"msg":"不行"},"msg":""})");
    m_page->btn_prevClick();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("不行"));
    QCOMPARE(m_page->lab_now->text(), QString("4"));
    QCOMPARE(m_page->Lab_count->text(), QString("6"));
    QCOMPARE(m_page->dataset()->recordCount(), 2);
    // On the last page "下一页" asks nothing.
    m_canned->answer(Method, logPage("6", "6"));
    m_page->btn_footClick();
    QVERIFY(CannedReplies::waitForRequests());
    const int sent = m_canned->requests().size();
    m_page->btn_nextClick();
    QCOMPARE(MessageBox::lastText(), QString("已到尾页"));
    QCOMPARE(m_canned->requests().size(), sent);
}

void TestSpbaseLog::pagingSendsTheBoxesAsTheyAre()
{
    make(logPage("1", "3"));
    QVERIFY(CannedReplies::waitForRequests());
    // Typed but not queried: paging takes the keyword and the dates as they stand now.
    m_page->Edt_key->setText(QStringLiteral(" \t盘点 "));
    m_page->date_s->setDate(QDate(2024, 1, 2));
    m_canned->answer(Method, logPage("2", "3"));
    m_page->btn_nextClick();
    QVERIFY(CannedReplies::waitForRequests());
    const auto fields = m_canned->lastFields(Method);
    QCOMPARE(fields.value("page"), QString("2"));
    QCOMPARE(fields.value("xlike"), QString("盘点"));
    QCOMPARE(fields.value("sdate"), QString("2024-01-02"));
}

void TestSpbaseLog::logTime_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QDateTime>("time"); // invalid: Null
    QTest::newRow("date and time") << R"("2024-03-14 09:05:30")"
                                   << QDateTime(QDate(2024, 3, 14), QTime(9, 5, 30));
    QTest::newRow("not a time") << R"("昨天")" << QDateTime();
    QTest::newRow("empty") << R"("")" << QDateTime();
}

void TestSpbaseLog::logTime()
{
    QFETCH(QString, member);
    QFETCH(QDateTime, time);
    make(logPage("1", "1", member));
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_page->dataset()->recordCount(), 2);
    const Field &field = m_page->dataset()->field("pdatetime");
    QCOMPARE(field.isNull(), !time.isValid());
    if (time.isValid())
        QCOMPARE(field.toDateTime(), time);
}

void TestSpbaseLog::exportTitlesAreWhole()
{
    make(logPage("1", "1"));
    QVERIFY(CannedReplies::waitForRequests());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("log.xlsx"));
    FileDialog::setTestMode(true);
    FileDialog::queueFileName(file);
    m_page->MenuItem1Click();
    FileDialog::setTestMode(false);
    const SheetRows sheet = sheetfile::read(file);
    QVERIFY(!sheet.isEmpty());
    // The grid's two-line title row wraps a long title; the file takes it in one line.
    QCOMPARE(sheet.first(), (QStringList{"日期", "货号", "商品名称", "商品型号", "单位", "原库存",
                                         "调整后库存", "调整原因", "操作员"}));
    QCOMPARE(sheet.size(), 3);
}

QTEST_MAIN(TestSpbaseLog)
#include "tst_u_spbase_log.moc"
