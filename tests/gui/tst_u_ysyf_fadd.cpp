// The manual receivable or payable entry: its captions, the checks in their order
// (each sending the focus to the counterpart), the fields as typed, one save per click
// run, and a manual entry end to end against the stand-in service.

#include "cannedreplies.h"
#include "database.h"
#include "masterdatafixture.h"

#include "money/moneydialogs.h"
#include "money/u_ysyf_fadd.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/messagebox.h"
#include "u_data_handover.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// init resets the pickers and sets MoneyType ys and DocType ck, so a test changes only what it
// needs. Each test then opens a new dialog with open(id), where id "0" is a new entry and "12" a
// change. cleanup waits for requests before the dialog is destroyed.
class TestYsyfFadd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void caption_data();
    void caption();
    void checks_data();
    void checks();
    void fieldsAsTyped();
    void twoClicksSaveOnce();
    void manualEntryIsStored();

private:
    void open(const QString &id);
    void fill(const QString &party, const QString &category, const QString &amount);

    // Started and logged in once in initTestCase; only manualEntryIsStored reaches its service and
    // database.
    MasterdataFixture m_fixture;
    // Rebuilt by every open() call and destroyed in cleanup.
    std::unique_ptr<TF_ysyf_fadd> m_dialog;
};

void TestYsyfFadd::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestYsyfFadd::init()
{
    MessageBox::clearShown();
    // Drops the picker functions a previous test replaced, such as those manualEntryIsStored
    // installs.
    resetMoneyDialogs();
    MoneyType = QStringLiteral("ys");
    // DocType ck is the kind the party picker in manualEntryIsStored expects to be asked for.
    DocType = QStringLiteral("ck");
}

void TestYsyfFadd::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestYsyfFadd::open(const QString &id)
{
    // CurId is set before the dialog is built, and the caption test expects the title to follow
    // it.
    CurId = id;
    m_dialog = std::make_unique<TF_ysyf_fadd>();
    m_dialog->show();
    // In Qt, hasFocus() is true only in the active window, so the focus checks need this.
    QApplication::setActiveWindow(m_dialog.get());
}

void TestYsyfFadd::fill(const QString &party, const QString &category, const QString &amount)
{
    m_dialog->edt_fcom()->setText(party);
    m_dialog->edt_ysyfclass()->setText(category);
    m_dialog->edt_fmoney()->setText(amount);
}

void TestYsyfFadd::caption_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new receivable") << "ys"
                                    << "0"
                                    << "增加应收款";
    // yf turns the caption to payable; "12" turns "增加" (add) into "修改" (change).
    QTest::newRow("new payable") << "yf"
                                 << "0"
                                 << "增加应付款";
    QTest::newRow("changed receivable") << "ys"
                                        << "12"
                                        << "修改应收款";
    QTest::newRow("changed payable") << "yf"
                                     << "12"
                                     << "修改应付款";
}

void TestYsyfFadd::caption()
{
    QFETCH(QString, side);
    QFETCH(QString, id);
    QFETCH(QString, caption);
    MoneyType = side;
    open(id);
    QCOMPARE(m_dialog->windowTitle(), caption);
    QCOMPARE(m_dialog->findChild<QLabel *>("l_title")->text(), caption);
    // Even a new entry opens with a document number filled in.
    QVERIFY(!m_dialog->edt_fdh()->text().isEmpty());
}

void TestYsyfFadd::checks_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    // Spaces alone count as empty. The checks stop at the first failure, so each row shows only
    // its own message.
    QTest::newRow("blank counterpart") << "  "
                                       << ""
                                       << ""
                                       << "请输入名称";
    QTest::newRow("no category") << "华联超市"
                                 << " "
                                 << ""
                                 << "请设置所属分类";
    QTest::newRow("no amount") << "华联超市"
                               << "期初欠款"
                               << ""
                               << "请输入金额";
}

void TestYsyfFadd::checks()
{
    QFETCH(QString, party);
    QFETCH(QString, category);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    CannedReplies canned;
    open(QStringLiteral("0"));
    fill(party, category, amount);
    // Focus starts in the amount box, so the move checked below is made by the check itself, even
    // for the missing amount.
    m_dialog->edt_fmoney()->setFocus();
    m_dialog->btn_okClick();
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    // A failed check sends nothing.
    QVERIFY(canned.requests().isEmpty());
    QVERIFY(m_dialog->edt_fcom()->lineEdit()->hasFocus());
}

void TestYsyfFadd::fieldsAsTyped()
{
    CannedReplies canned;
    // Id 12 makes the save go to the update call; a new entry goes to ysyfinsert.
    canned.answer("wmoney.ysyfupdate", CannedReplies::success(R"("msg":"edit","id":"12")"));
    MoneyType = QStringLiteral("yf");
    open(QStringLiteral("12"));
    fill(QStringLiteral(" 鑫源商贸"), QStringLiteral("运费"), QStringLiteral("12.50"));
    m_dialog->edt_ysyftitle()->setText(QStringLiteral("补录 "));
    m_dialog->date_fdate()->setDate(QDate(2026, 11, 30));
    m_dialog->btn_okClick();
    QVERIFY(CannedReplies::waitForRequests());
    const QMap<QString, QString> sent = canned.lastFields("wmoney.ysyfupdate");
    // Values go out untrimmed: the counterpart keeps its leading space and the title its trailing
    // one.
    QCOMPARE(sent.value("fcom"), QString(" 鑫源商贸"));
    QCOMPARE(sent.value("ysyfclass"), QString("运费"));
    QCOMPARE(sent.value("fmoney"), QString("12.50"));
    QCOMPARE(sent.value("ysyftitle"), QString("补录 "));
    QCOMPARE(sent.value("fdate"), QString("2026-11-30"));
    QCOMPARE(sent.value("ftype"), QString("yf"));
    QCOMPARE(sent.value("id"), QString("12"));
    // fdh is the document number the dialog shows, not a new one.
    QCOMPARE(sent.value("fdh"), m_dialog->edt_fdh()->text());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    // The dialog accepts itself after the success message.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestYsyfFadd::twoClicksSaveOnce()
{
    CannedReplies canned;
    canned.answer("wmoney.ysyfinsert", CannedReplies::success(R"("msg":"add","id":"5")"));
    open(QStringLiteral("0"));
    fill(QStringLiteral("华联超市"), QStringLiteral("期初欠款"), QStringLiteral("100"));
    auto *save = m_dialog->findChild<QPushButton *>(QStringLiteral("btn_ok"));
    // Two real mouse clicks in a row must still lead to exactly one insert request.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.requests().size(), 1);
}

void TestYsyfFadd::manualEntryIsStored()
{
    // Returns a name only when asked for kind ck, so the counterpart is filled only if the dialog
    // asks for that kind.
    moneyDialogs().pickParty = [](QWidget *, const QString &kind) {
        Tpeople party;
        party.pname = kind == QLatin1String("ck") ? QStringLiteral("张记便利店") : QString();
        return std::optional<Tpeople>(party);
    };
    // Returns a category only for kind ysyf, for the same reason.
    moneyDialogs().pickCategory = [](QWidget *, const QString &kind, const QString &) {
        return std::optional<QString>(kind == QLatin1String("ysyf") ? QStringLiteral("期初欠款") : QString());
    };
    open(QStringLiteral("0"));
    m_dialog->edt_fcom()->button()->click();
    m_dialog->edt_ysyfclass()->button()->click();
    // After the category is picked, focus stays in the category box.
    QVERIFY(m_dialog->edt_ysyfclass()->lineEdit()->hasFocus());
    m_dialog->edt_fmoney()->setText(QStringLiteral("88.80"));
    m_dialog->btn_okClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    // The row is read from the service's own database, showing what was stored and not only what
    // was sent.
    Database db(m_fixture.service().dbFile().toStdString());
    // Finds the row by category and by the document number the dialog showed, bound as a
    // parameter.
    Statement row = db.query("SELECT fmoney, fskmoney, ftype, fcom FROM money WHERE ysyfclass = '期初欠款'"
                             " AND fdh = ?",
                             m_dialog->edt_fdh()->text().toStdString());
    const bool found = row.next();
    if (found) {
        // Compared as numbers, so "88.80" passes whether stored as 88.8 or 88.80. fskmoney starts
        // at 0, ftype is ys from init, and fcom is the picked name.
        QCOMPARE(std::strtod(row.text(0).c_str(), nullptr), 88.8);
        QCOMPARE(std::strtod(row.text(1).c_str(), nullptr), 0.0);
        QCOMPARE(row.text(2), std::string("ys"));
        QCOMPARE(row.text(3), std::string("张记便利店"));
    }
    // Checked after the block, so a missing row fails with this message and no column is read from
    // it.
    QVERIFY2(found, "the manual receivable is stored");
}

QTEST_MAIN(TestYsyfFadd)
#include "tst_u_ysyf_fadd.moc"
