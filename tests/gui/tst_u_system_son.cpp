// The sub-account list against the stand-in: loading, add, change and delete through
// the editor, the delete that removes the row it was sent for, and the rights a
// changed account meets at its next login.

#include "cannedreplies.h"
#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "accounts/u_system_add.h"
#include "accounts/u_system_son.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "session/u_system.h"
#include "testaccounts.h"
#include "u_data.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// Each test logs the main demo account in (init), opens a new list with open(), and picks rows
// with rowOf() before pressing a button. cleanup waits for outstanding requests before the window
// is destroyed, so a request a test started finishes while its list still exists.
class TestSystemSon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTheSubAccounts();
    void malformedListKeepsTheRows_data();
    void malformedListKeepsTheRows();
    void addThenChangeThenDelete();
    void deleteRemovesTheRowItWasSentFor();
    void deleteCancelledKeepsTheRow();
    void deletingTheLastRowEmptiesTheList();
    void rightsMeetTheAccountAtItsNextLogin();
    void rendersFinished();

private:
    void open();
    int rowOf(const QString &login) const;
    // Opens the editor from `press`, lets `act` fill it once its rights are there, saves.
    void edit(const std::function<void()> &press, const std::function<void(TF_system_add &)> &act);

    // Started once for the whole class in initTestCase. It holds the service the accounts live in
    // and performs the logins.
    MasterdataFixture m_fixture;
    // Built by open() and destroyed in cleanup, so each test reads a newly loaded list.
    std::unique_ptr<TF_system_son> m_list;
};

void TestSystemSon::initTestCase()
{
    // Every later test needs the running service, so a failed start stops the run with the
    // fixture's own error text.
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // cashier1 is made once, with right "2", and the later tests rely on it. It outlives them
    // because they only change its rights or cancel its delete.
    QVERIFY(testaccounts::addSubAccount(m_fixture.service(), MasterdataFixture::Demo, "cashier1", "cash1234",
                                        "2"));
}

void TestSystemSon::init()
{
    // Empties the recorded message texts, so shownTexts() holds only what the current test caused.
    MessageBox::clearShown();
    // A test may end with another account logged in, as addThenChangeThenDelete briefly does and
    // rightsMeetTheAccountAtItsNextLogin and deletingTheLastRowEmptiesTheList do at their end, so
    // the main account logs in again each time.
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestSystemSon::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_list.reset();
}

void TestSystemSon::open()
{
    m_list = std::make_unique<TF_system_son>();
    m_list->show();
    // Waits for what the shown window sent, so the rows are loaded before the test reads them.
    QVERIFY(MasterdataFixture::waitForRequests());
}

// Moves the dataset's current row from the first row to the first row whose suser equals login and
// returns its index, or -1. It leaves that row current, which is how the tests select a row for
// edit or delete. On no match the last row stays current.
int TestSystemSon::rowOf(const QString &login) const
{
    Dataset *users = m_list->cds_user;
    for (int row = 0; row < users->recordCount(); ++row) {
        users->setRow(row);
        if (users->field("suser").text() == login)
            return row;
    }
    return -1;
}

void TestSystemSon::edit(const std::function<void()> &press, const std::function<void(TF_system_add &)> &act)
{
    // The editor's handler waits up to 15 s for its rights to load, because act ticks them by
    // index. It then runs act and saves with BitBtn1.
    DialogDriver dialogs;
    dialogs.expect<TF_system_add>([&](TF_system_add &editor) {
        QVERIFY(QTest::qWaitFor([&] { return editor.rightCount() > 0; }, 15000));
        act(editor);
        editor.findChild<QPushButton *>("BitBtn1")->click();
    });
    // press comes after the expectation is registered, so the editor it opens is met by the
    // handler.
    press();
}

void TestSystemSon::listsTheSubAccounts()
{
    open();
    QCOMPARE(rowOf(MasterdataFixture::Demo), -1); // never the main account
    QVERIFY(rowOf(MasterdataFixture::Clerk) >= 0);
    // rowOf left the clerk's row current, so xauths is read from that row.
    QCOMPARE(m_list->cds_user->field("xauths").text(), QStringLiteral("[入库权限][出库权限]"));
    DataGrid *grid = m_list->findChild<DataGrid *>("DBG_user");
    QStringList titles;
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->column(i).isVisible())
            titles << grid->column(i).title();
    // Hidden columns are skipped, so this fixes both which columns show and their order.
    QCOMPARE(titles, (QStringList{"姓名", "用户名", "用户权限"}));
}

void TestSystemSon::malformedListKeepsTheRows_data()
{
    // The rows come from the shared table of malformed bodies, each supplying the members column
    // fetched below.
    CannedReplies::addMalformedLists();
}

void TestSystemSon::malformedListKeepsTheRows()
{
    QFETCH(QByteArray, members);
    open();
    const int before = m_list->cds_user->recordCount();
    const int clerk = rowOf(MasterdataFixture::Clerk);
    QVERIFY(clerk >= 0);
    CannedReplies canned;
    // Only this reload gets the malformed body; the load in open() was answered by the real
    // service.
    canned.answer("wkuser.getusers", CannedReplies::success(members));
    // FormShow reloads directly. The single request, the unchanged count, the clerk's unchanged
    // row and no message together show that the bad reply changed nothing.
    m_list->FormShow();
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(canned.requests().size(), 1);
    QCOMPARE(m_list->cds_user->recordCount(), before);
    QCOMPARE(rowOf(MasterdataFixture::Clerk), clerk);
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestSystemSon::addThenChangeThenDelete()
{
    open();
    const int before = m_list->cds_user->recordCount();
    edit([this] { m_list->btn_addClick(); },
         [](TF_system_add &editor) {
             // "0" is what CurId holds when the editor opens for a new account.
             QCOMPARE(CurId, QStringLiteral("0"));
             editor.findChild<QLineEdit *>("edt_suser")->setText("newclerk1");
             editor.findChild<QLineEdit *>("edt_sname")->setText("新店员");
             editor.findChild<QLineEdit *>("edt_spwd")->setText("clerk999");
             editor.findChild<QLineEdit *>("edt_pwd2")->setText("clerk999");
             // Ticking right 4 alone gives sauth "4" and one bracketed name in xauths, as checked
             // below.
             editor.setRightChecked(4, true);
         });
    QCOMPARE(m_list->cds_user->recordCount(), before + 1);
    const int row = rowOf("newclerk1");
    QVERIFY(row >= 0);
    QVERIFY(m_list->cds_user->field("id").text().isEmpty()); // until the list is loaded again
    QCOMPARE(m_list->cds_user->field("sauth").text(), QStringLiteral("4"));
    QCOMPARE(m_list->cds_user->field("xauths").text(), QStringLiteral("[客户报价权限]"));

    // Changed while it has no id: the service finds it by its login name.
    edit([this] { m_list->btn_editClick(); },
         [](TF_system_add &editor) {
             QVERIFY(CurId.isEmpty());
             // The password box holds this fixed text, not the clerk999 that was typed.
             QCOMPARE(editor.findChild<QLineEdit *>("edt_spwd")->text(), QStringLiteral("4.1-7.2"));
             QVERIFY(editor.isRightChecked(4));
             editor.setRightChecked(4, false);
             editor.setRightChecked(6, true);
         });
    // Selects the row again so sauth is read from it after the save.
    rowOf("newclerk1");
    QCOMPARE(m_list->cds_user->field("sauth").text(), QStringLiteral("6"));
    // The new login shows the service stored right 6 and nothing else. The main account then logs
    // in again for the delete.
    QVERIFY(m_fixture.login("newclerk1", "clerk999"));
    QCOMPARE(sysmain.sauth, QStringList{"6"});
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));

    // A following add opens with no right ticked.
    {
        DialogDriver dialogs;
        dialogs
            .expect<TF_system_add>([](TF_system_add &editor) {
                // The wait is needed before the loop, since rightCount() is 0 until the rights
                // arrive.
                QVERIFY(QTest::qWaitFor([&] { return editor.rightCount() > 0; }, 15000));
                for (int right = 0; right < editor.rightCount(); ++right)
                    QVERIFY(!editor.isRightChecked(right));
            })
            .thenReject();
        m_list->btn_addClick();
    }

    rowOf("newclerk1");
    // Ok answers the delete confirmation for the row rowOf just selected.
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_list->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts().last(), QStringLiteral("删除成功"));
    QCOMPARE(rowOf("newclerk1"), -1);
    // The failed login shows the account is gone from the service, not only from the list.
    QVERIFY(!m_fixture.login("newclerk1", "clerk999"));
}

void TestSystemSon::deleteRemovesTheRowItWasSentFor()
{
    QVERIFY(testaccounts::addSubAccount(m_fixture.service(), MasterdataFixture::Demo, "goner001", "gone1234",
                                        "1"));
    open();
    const int gone = rowOf("goner001");
    QVERIFY(gone >= 0);
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_list->btn_delClick();
    // The selection moves while the request runs.
    m_list->cds_user->setRow(rowOf("cashier1"));
    QVERIFY(MasterdataFixture::waitForRequests());
    // goner001 is removed even though cashier1 is current when the reply arrives, and cashier1
    // stays.
    QCOMPARE(rowOf("goner001"), -1);
    QVERIFY(rowOf("cashier1") >= 0);
}

void TestSystemSon::deleteCancelledKeepsTheRow()
{
    open();
    rowOf("cashier1");
    // Cancel answers the confirmation, so no delete request should follow.
    MessageBox::queueAnswer(QMessageBox::Cancel);
    m_list->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    // Only the confirmation text appears, with no success text after it.
    QCOMPARE(MessageBox::shownTexts(), QStringList{"是否确认删除所选用户？"});
    QVERIFY(rowOf("cashier1") >= 0);
    // cashier1 can still log in, so the service kept it.
    QVERIFY(m_fixture.login("cashier1", "cash1234"));
}

void TestSystemSon::deletingTheLastRowEmptiesTheList()
{
    // A separate ledger with exactly one sub-account, so the delete removes the only row.
    QVERIFY(testaccounts::addLedger(m_fixture.service(), "小账套", "smallshop", "small123") > 0);
    QVERIFY(testaccounts::addSubAccount(m_fixture.service(), "smallshop", "onlyone1", "only1234", "0"));
    QVERIFY(m_fixture.login("smallshop", "small123"));
    open();
    QCOMPARE(m_list->cds_user->recordCount(), 1);
    MessageBox::queueAnswer(QMessageBox::Ok);
    m_list->btn_delClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts().last(), QStringLiteral("删除成功"));
    QVERIFY(m_list->cds_user->isEmpty());
    // The dataset must stay open with no rows, not be closed.
    QVERIFY(m_list->cds_user->isOpen());
}

void TestSystemSon::rightsMeetTheAccountAtItsNextLogin()
{
    open();
    rowOf("cashier1");
    edit([this] { m_list->btn_editClick(); },
         [](TF_system_add &editor) {
             for (int right = 0; right < editor.rightCount(); ++right)
                 editor.setRightChecked(right, false);
             // Every right is cleared first, so right 7 is the only one cashier1 keeps.
             editor.setRightChecked(7, true);
         });
    QVERIFY(m_fixture.login("cashier1", "cash1234"));
    MessageBox::clearShown();
    TF_system hub;
    // SpeedButton1 needs a right cashier1 no longer has, so the message naming that right is the
    // only text shown.
    hub.ButtonClick("SpeedButton1");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"您没有【客户管理权限】，请联系账本管理员。"});
    QVERIFY(HasRight("7"));
    // SpeedButton3 is refused to this sub-account although it holds right 7, with the message that
    // only the main account has it.
    hub.ButtonClick("SpeedButton3");
    QCOMPARE(MessageBox::shownTexts().last(), QStringLiteral("只有管理员账号有该权限，子账号没有权限"));
}

void TestSystemSon::rendersFinished()
{
    open();
    QCOMPARE(m_list->windowTitle(), QStringLiteral("子用户管理"));
    QVERIFY(MasterdataFixture::shoot(m_list.get(), "system_son"));
}

QTEST_MAIN(TestSystemSon)
#include "tst_u_system_son.moc"
