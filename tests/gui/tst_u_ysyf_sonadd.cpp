// The receipt and payment entry against canned replies: the checks and their order,
// the fields of a new and of a changed receipt, one save per click run, the side texts
// and custom labels, and the print that follows the reply with the master grid only.

#include "cannedreplies.h"
#include "clientfixture.h"

#include "documents/xprint.h"
#include "money/moneydialogs.h"
#include "money/u_ysyf_sonadd.h"
#include "platform/core/numberformat.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "u_data_handover.h"
#include "u_data_jsonset.h"
#include "u_data_session.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// This is the message the dialog shows after a successful save.
const QString Saved = QStringLiteral("保存成功");

// The reply carries id 77, which a new receipt should leave in SonaddNewId. It also carries the
// print flags (by default no printing) and the jsonmob text that the print preview passes to the
// engine.
QByteArray savedReply(const QByteArray &msg, const QByteArray &print = R"("isprint":"no","showprint":"no")")
{
    return CannedReplies::success(R"("msg":")" + msg + R"(","id":"77",)" + print +
                                  R"(,"jsonmob":"<p>收款</p>")");
}

} // namespace

// Each test builds a TF_ysyf_sonadd with open and answers its requests with CannedReplies. init
// first resets the shared globals the dialog uses: the side in MoneyType, the document type, the
// user name and the custom field settings.
class TestYsyfSonadd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void newReceiptFields();
    void changeSendsTheDifference_data();
    void changeSendsTheDifference();
    void twoClicksSaveOnce();
    void refusalKeepsTheDialogOpen();
    void sideTexts_data();
    void sideTexts();
    void customLabels();
    void categoryLandsInItsBox();
    void printWithoutDefaultOpensTheManager();
    void printPreviewSendsTheMasterGridOnly();

private:
    // CurId is set before the dialog is constructed. "0" gives a new receipt, sent as
    // wmoney.subinsert, while another id such as 41 gives a change, sent as wmoney.subupdate.
    void open(const QString &id = QStringLiteral("0"));
    void fill(const QString &ceiling, const QString &amount,
              const QString &party = QStringLiteral("华联超市"));
    // This returns the lines the recording print engine wrote, or an empty list if it wrote no
    // file.
    QStringList engineLog() const;

    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<TF_ysyf_sonadd> m_dialog;
    QString m_log;
};

void TestYsyfSonadd::initTestCase()
{
    // The environment variable tells the recording engine where to log. It is set once, before any
    // dialog exists.
    m_client = std::make_unique<ClientFixture>();
    m_log = m_client->file(QStringLiteral("engine.log"));
    qputenv("RECORDING_ENGINE_LOG", m_log.toLocal8Bit());
}

void TestYsyfSonadd::init()
{
    MessageBox::clearShown();
    resetMoneyDialogs();
    MoneyType = QStringLiteral("ys");
    DocType = QStringLiteral("ck");
    sysmain.sname = QStringLiteral("演示账号");
    // mother2 is hidden and mother4 has no "visible" member. customLabels checks how each case is
    // shown.
    LoadJsonset(Json::parse(R"({"money":{"mother1":{"title":"账户","visible":true},
                                         "mother2":{"title":"经手人","visible":false},
                                         "mother3":{"title":"备注","visible":true},
                                         "mother4":{"title":"付款人"}}})"));
    SonaddNewId.clear();
    QFile::remove(m_log);
    // Any print engine copied in by an earlier test is removed. Only
    // printPreviewSendsTheMasterGridOnly copies one in.
    QFile::remove(PrintEngineLibrary());
}

void TestYsyfSonadd::cleanup()
{
    QVERIFY(CannedReplies::waitForRequests());
    m_dialog.reset();
}

void TestYsyfSonadd::open(const QString &id)
{
    CurId = id;
    m_dialog = std::make_unique<TF_ysyf_sonadd>();
}

void TestYsyfSonadd::fill(const QString &ceiling, const QString &amount, const QString &party)
{
    m_dialog->fixParty(party);
    // "ck12" is the receivable's number, which the save sends as mfno.
    m_dialog->Edt_fno()->setText(QStringLiteral("ck12"));
    m_dialog->edt_ysyf()->setText(ceiling);
    m_dialog->edt_fkmoney()->setText(amount);
    m_dialog->show();
}

QStringList TestYsyfSonadd::engineLog() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The rows fix both the checks and their order. An amount over the ceiling is reported before a
// blank party, and an empty ceiling refuses an amount of 1.
void TestYsyfSonadd::checks_data()
{
    QTest::addColumn<QString>("ceiling");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("message"); // empty: the save goes out
    const QString over = QStringLiteral("！！！付款金额不能大于应收应付金额！！");
    QTest::newRow("exactly the outstanding amount") << "70"
                                                    << "70"
                                                    << "华联超市"
                                                    << "";
    QTest::newRow("one cent over") << "70"
                                   << "70.01"
                                   << "华联超市" << over;
    QTest::newRow("empty amount") << "70"
                                  << ""
                                  << "华联超市"
                                  << "！！！请输入金额！！";
    QTest::newRow("no ceiling refuses any amount") << ""
                                                   << "1"
                                                   << "华联超市" << over;
    // 0.1 + 0.2 is slightly above 0.3 as a double. Whatever floatToStr makes of it, 0.3 must not
    // count as over.
    QTest::newRow("0.1 + 0.2 as its own ceiling") << floatToStr(0.1 + 0.2) << "0.3"
                                                  << "华联超市"
                                                  << "";
    QTest::newRow("ceiling checked before the party") << "70"
                                                      << "80"
                                                      << "  " << over;
    // A party of a single space counts as no party.
    QTest::newRow("no party") << "70"
                              << "20"
                              << " "
                              << "！！！单位不能为空！！";
}

void TestYsyfSonadd::checks()
{
    QFETCH(QString, ceiling);
    QFETCH(QString, amount);
    QFETCH(QString, party);
    QFETCH(QString, message);
    CannedReplies canned;
    canned.answer("wmoney.subinsert", savedReply("add"));
    open();
    fill(ceiling, amount, party);
    m_dialog->SpeedButton1Click();
    QVERIFY(CannedReplies::waitForRequests());
    // An empty message means exactly one save request, an accepted dialog and only the success
    // text. Any other message means no request and the dialog stays open.
    if (message.isEmpty()) {
        QCOMPARE(canned.requests().size(), 1);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(MessageBox::shownTexts(), QStringList{Saved});
    } else {
        QVERIFY(canned.requests().isEmpty());
        QCOMPARE(MessageBox::shownTexts(), QStringList{message});
        QVERIFY(m_dialog->isVisible());
    }
}

void TestYsyfSonadd::newReceiptFields()
{
    CannedReplies canned;
    canned.answer("wmoney.subinsert", savedReply("add"));
    open();
    fill("70", "20.50");
    m_dialog->edt_mother(1)->setText(QStringLiteral("现金"));
    m_dialog->edt_mother(4)->setText(QStringLiteral("王五"));
    m_dialog->date_sub()->setDate(QDate(2026, 12, 5));
    const QString number = m_dialog->Edt_dh()->text();
    QVERIFY(!number.isEmpty());
    // SpeedButton3 saves and prints, so the request carries isprint "yes". The receipt number is
    // generated before the save and sent as mno.
    m_dialog->SpeedButton3Click();
    QVERIFY(CannedReplies::waitForRequests());
    const QMap<QString, QString> sent = canned.lastFields("wmoney.subinsert");
    const QMap<QString, QString> expected = {
        {"isprint", "yes"},   {"mno", number},     {"mfno", "ck12"},        {"mtype", "ys"},
        {"mcom", "华联超市"}, {"mother4", "王五"}, {"mdate", "2026-12-05"}, {"mother1", "现金"},
        {"mother2", ""},      {"mother3", ""},     {"fname", "演示账号"},   {"id", "0"},
        {"mysyf", "70"},      {"mmoney", "20.50"},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(sent.value(it.key()), it.value());
    // A new receipt sends the ceiling as mysyf and no difference.
    QVERIFY(!sent.contains("mxmoney"));
    QCOMPARE(SonaddNewId, QString("77"));
}

// The difference is after minus before. For example, 25 − 30 gives "-5", and 0.1 − 0.3 must be
// sent as "-0.2" with no binary rounding digits behind it.
void TestYsyfSonadd::changeSendsTheDifference_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("difference");
    QTest::newRow("raised") << "30"
                            << "50"
                            << "20";
    QTest::newRow("lowered") << "30"
                             << "25"
                             << "-5";
    QTest::newRow("unchanged") << "30"
                               << "30"
                               << "0";
    QTest::newRow("no float noise") << "0.3"
                                    << "0.1"
                                    << "-0.2";
}

void TestYsyfSonadd::changeSendsTheDifference()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, difference);
    CannedReplies canned;
    canned.answer("wmoney.subupdate", savedReply("edit"));
    open(QStringLiteral("41"));
    fill("100", before);
    // The amount the dialog was shown with is the base, whatever is typed afterwards.
    m_dialog->edt_fkmoney()->setText(after);
    m_dialog->SpeedButton1Click();
    QVERIFY(CannedReplies::waitForRequests());
    const QMap<QString, QString> sent = canned.lastFields("wmoney.subupdate");
    QCOMPARE(sent.value("mxmoney"), difference);
    QCOMPARE(sent.value("mmoney"), after);
    QCOMPARE(sent.value("id"), QString("41"));
    // A change sends the difference instead of the ceiling, and it leaves no new id.
    QVERIFY(!sent.contains("mysyf"));
    QVERIFY(SonaddNewId.isEmpty());
}

void TestYsyfSonadd::twoClicksSaveOnce()
{
    CannedReplies canned;
    canned.answer("wmoney.subinsert", savedReply("add"));
    open();
    fill("70", "20");
    auto *save = m_dialog->findChild<QPushButton *>(QStringLiteral("SpeedButton1"));
    auto *savePrint = m_dialog->findChild<QPushButton *>(QStringLiteral("SpeedButton3"));
    // The first click disables both buttons until the reply, so the two clicks after it send
    // nothing more.
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!save->isEnabled() && !savePrint->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(savePrint, Qt::LeftButton);
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.requests().size(), 1);
}

void TestYsyfSonadd::refusalKeepsTheDialogOpen()
{
    CannedReplies canned;
    // The request succeeds at ret 200, but its data carries code 400 and the service's message,
    // which is shown exactly as received.
    const QByteArray refusal =
        R"({"ret":200,"msg":"","data":{"code":400,"msg":"金额不能大于未结清的欠款，目前欠款：50"}})";
    canned.answer("wmoney.subinsert", refusal);
    open();
    fill("70", "60");
    m_dialog->SpeedButton1Click();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"金额不能大于未结清的欠款，目前欠款：50"});
    QVERIFY(m_dialog->isVisible());
    // The dialog was never accepted, so it stays open and its result is Rejected.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // The buttons are back for another try.
    QVERIFY(m_dialog->findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->isEnabled());
    QVERIFY(m_dialog->findChild<QPushButton *>(QStringLiteral("SpeedButton3"))->isEnabled());
}

void TestYsyfSonadd::sideTexts_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QStringList>("texts"); // l_title, L_ysyf, L_mmoney
    // The three texts are, in order, l_title, L_ysyf and L_mmoney.
    QTest::newRow("receipt") << "ys" << QStringList{"收款单", "应收款", "实收金额"};
    QTest::newRow("payment") << "yf" << QStringList{"付款单", "应付款", "实付金额"};
}

void TestYsyfSonadd::sideTexts()
{
    QFETCH(QString, side);
    QFETCH(QStringList, texts);
    MoneyType = side;
    open();
    m_dialog->show();
    const auto label = [this](const char *name) { return m_dialog->findChild<QLabel *>(name)->text(); };
    QCOMPARE((QStringList{label("l_title"), label("L_ysyf"), label("L_mmoney")}), texts);
    // Only the labels follow the side. The window title is "收款单" for both sides.
    QCOMPARE(m_dialog->windowTitle(), QString("收款单"));
}

void TestYsyfSonadd::customLabels()
{
    open();
    m_dialog->show();
    const auto label = [this](int n) {
        return m_dialog->findChild<QLabel *>(QStringLiteral("L_mother%1").arg(n));
    };
    QCOMPARE(label(1)->text(), QString("账户"));
    QCOMPARE(label(4)->text(), QString("付款人"));
    // A label follows its "visible" setting.
    QVERIFY(label(1)->isVisible());
    QVERIFY(!label(2)->isVisible());
    QVERIFY(label(4)->isVisible()); // no "visible" member: shown
    // Only the label is hidden for mother2. Its edit box still shows.
    QVERIFY(m_dialog->edt_mother(2)->isVisible());
}

void TestYsyfSonadd::categoryLandsInItsBox()
{
    QStringList asked;
    // The picker hook records the kind and the label caption it is asked for. It picks "月结" for
    // mother3 and cancels, with nullopt, for any other kind.
    moneyDialogs().pickCategory = [&asked](QWidget *, const QString &kind, const QString &caption) {
        asked << kind + '/' + caption;
        return kind == QLatin1String("mother3") ? std::optional<QString>(QStringLiteral("月结"))
                                                : std::nullopt;
    };
    open();
    m_dialog->show();
    // The dialog is made the active window so the focus checks below can hold.
    QApplication::setActiveWindow(m_dialog.get());
    m_dialog->edt_mother(3)->button()->click();
    QCOMPARE(m_dialog->edt_mother(3)->text(), QString("月结"));
    QVERIFY(m_dialog->edt_mother(3)->lineEdit()->hasFocus());
    // A cancelled picker leaves the box as it was, and the focus goes there all the same.
    m_dialog->edt_mother(1)->button()->click();
    QVERIFY(m_dialog->edt_mother(1)->text().isEmpty());
    QVERIFY(m_dialog->edt_mother(1)->lineEdit()->hasFocus());
    QCOMPARE(asked, (QStringList{"mother3/备注", "mother1/账户"}));
}

void TestYsyfSonadd::printWithoutDefaultOpensTheManager()
{
    CannedReplies canned;
    canned.answer("wmoney.subinsert", savedReply("add", R"("isprint":"yes","showprint":"no")"));
    QStringList opened;
    // The template manager hook records the module it is opened for. On the "yf" side that module
    // is "yfmoney".
    moneyDialogs().manageTemplates = [&opened](QWidget *, const QString &module) { opened << module; };
    MoneyType = QStringLiteral("yf");
    open();
    fill("70", "20");
    // "保存" prints too when the reply says so: printing follows the reply.
    m_dialog->SpeedButton1Click();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(opened, QStringList{"yfmoney"});
    // The print data is a master grid of 10 columns and 5 rows and an empty detail grid. Row 0
    // holds the captions.
    QCOMPARE(PrintDetail.columnCount(), 0);
    QCOMPARE(PrintMaster.columnCount(), 10);
    QCOMPARE(PrintMaster.rowCount(), 5);
    QCOMPARE(PrintMaster.hint(), QString("主表"));
    const QStringList captions = {"单号",   "公司名称", "付款人",   "日期", "账户",
                                  "经手人", "应收应付", "付款金额", "备注", "制单人"};
    for (int column = 0; column < 10; ++column)
        QCOMPARE(PrintMaster.cell(column, 0), captions.at(column));
    QCOMPARE(PrintMaster.cell(1, 1), QString("华联超市"));
    // Row 1 holds the values: the ceiling 70, the amount 20 and, as maker, the user name set in
    // init.
    QCOMPARE(PrintMaster.cell(6, 1), QString("70"));
    QCOMPARE(PrintMaster.cell(7, 1), QString("20"));
    QCOMPARE(PrintMaster.cell(9, 1), QString("演示账号"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestYsyfSonadd::printPreviewSendsTheMasterGridOnly()
{
    // The recording engine is copied to the library path so that every call the print makes is
    // logged.
    QVERIFY(QFile::copy(QStringLiteral(RECORDING_ENGINE), PrintEngineLibrary()));
    CannedReplies canned;
    canned.answer("wmoney.subinsert", savedReply("add", R"("isprint":"yes","showprint":"yes")"));
    open();
    fill("70", "20");
    m_dialog->SpeedButton3Click();
    QVERIFY(CannedReplies::waitForRequests());
    const QStringList log = engineLog();
    QVERIFY2(!log.isEmpty(), "the engine was not called");
    // The first call is SetInit, which passes the print title and the jsonmob text from the reply.
    QCOMPARE(log.first(), QString("SetInit\towner\t收付款单打印\t<p>收款</p>\tnull"));
    // Only one grid is added, the master grid, with the same 5 and 10 as its row and column counts
    // above. The detail grid is never sent.
    QCOMPARE(log.filter("AddGrid"), QStringList{"AddGrid\t主表\t5\t10"});
    QVERIFY(log.filter("明细表").isEmpty());
    QVERIFY(log.contains("ShowPreview"));
    QCOMPARE(SonaddNewId, QString("77"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestYsyfSonadd)
#include "tst_u_ysyf_sonadd.moc"
