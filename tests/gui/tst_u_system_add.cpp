// The sub-account editor against the stand-in: the rights list, the checks, the
// rights text it builds, and the save that the rights list must come before.

#include "cannedreplies.h"
#include "masterdatafixture.h"

#include "accounts/u_system_add.h"
#include "platform/widgets/messagebox.h"
#include "testaccounts.h"
#include "u_data.h"

#include <QAbstractItemView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Order of the rights the service lists for the demo account: index i is right i, so 6, 7 and 8
// are the customer, supplier and product rights that the hub checks.
const QStringList RightNames{"入库权限",     "出库权限",       "库存查询权限",
                             "应收应付权限", "客户报价权限",   "统计分析权限",
                             "客户管理权限", "供应商管理权限", "商品资料管理权限"};

} // namespace

class TestSystemAdd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveWaitsForTheRights();
    void noRightsListNoSave();
    void rightsTicked_data();
    void rightsTicked();
    void checks_data();
    void checks();
    void rightsText_data();
    void rightsText();
    void changeKeepsThePasswordWithTheMarker();
    void captionClickToggles();
    void manyRightsMakeNoWidgetEach();
    void rendersFinished();

private:
    // Sets CurId and SystemAddRights before the editor is made, an order every test follows. Id
    // "0" with no rights opens a new account.
    void open(const QString &id, const QString &rights);
    QLineEdit *edit(const char *name) const { return m_editor->findChild<QLineEdit *>(name); }
    QPushButton *saveButton() const { return m_editor->findChild<QPushButton *>("BitBtn1"); }
    void fill(const QString &login, const QString &name, const QString &password,
              const QString &confirmation);
    // Fetches the account list from the service and returns the entry whose suser matches, or an
    // empty object when none does.
    QJsonObject stored(const QString &login) const;

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_system_add> m_editor;
};

void TestSystemAdd::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestSystemAdd::init()
{
    MessageBox::clearShown();
    // Each test starts as the demo manager, which the service gives the rights list to.
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestSystemAdd::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_editor.reset();
}

void TestSystemAdd::open(const QString &id, const QString &rights)
{
    CurId = id;
    SystemAddRights = rights;
    m_editor = std::make_unique<TF_system_add>();
    m_editor->show();
}

void TestSystemAdd::fill(const QString &login, const QString &name, const QString &password,
                         const QString &confirmation)
{
    edit("edt_suser")->setText(login);
    edit("edt_sname")->setText(name);
    edit("edt_spwd")->setText(password);
    edit("edt_pwd2")->setText(confirmation);
}

QJsonObject TestSystemAdd::stored(const QString &login) const
{
    const QJsonObject reply = m_fixture.post({"xtime=1", "s=wkuser.getusers"});
    for (const QJsonValue &item : reply.value("data").toObject().value("items").toArray())
        if (item.toObject().value("suser").toString() == login)
            return item.toObject();
    return {};
}

void TestSystemAdd::saveWaitsForTheRights()
{
    open("0", QString());
    // Save stays off, and no right is listed, until the rights-list reply has been handled.
    QVERIFY(!saveButton()->isEnabled());
    QCOMPARE(m_editor->rightCount(), 0);
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(saveButton()->isEnabled());
    QStringList captions;
    for (int right = 0; right < m_editor->rightCount(); ++right)
        captions << m_editor->rightName(right);
    QCOMPARE(captions, RightNames);
    // Two columns, filled left to right, then down.
    const auto *view = m_editor->findChild<QAbstractItemView *>("lst_auth");
    QVERIFY(view);
    // Maps a right to its cell: right r sits in row r/2, column r%2, so right 3 is row 1, column
    // 1.
    const auto place = [view](int right) {
        return view->visualRect(view->model()->index(right / 2, right % 2));
    };
    QCOMPARE(place(1).y(), place(0).y());
    QVERIFY(place(1).x() > place(0).x());
    QCOMPARE(place(2).x(), place(0).x());
    QVERIFY(place(2).y() > place(0).y());
    QCOMPARE(view->model()->data(view->model()->index(0, 0), Qt::DisplayRole).toString(), RightNames[0]);
}

void TestSystemAdd::noRightsListNoSave()
{
    // A session the service does not give the list to: the save stays off, so that it
    // cannot send "x" over the account's rights.
    QVERIFY(m_fixture.login(MasterdataFixture::Clerk, MasterdataFixture::ClerkPassword));
    // Logs in again, as the clerk, for this test only; init logs in as the demo account before the
    // next test.
    open("", "0,1");
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"只有管理员账号有该权限，子账号没有权限"});
    QVERIFY(!saveButton()->isEnabled());
}

void TestSystemAdd::rightsTicked_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QList<int>>("ticked");
    // "x" and an empty text both tick nothing. "x" is also what the editor stores for an account
    // with no rights (see rightsText).
    QTest::newRow("none") << "x" << QList<int>();
    QTest::newRow("empty") << "" << QList<int>();
    QTest::newRow("two") << "0,3" << QList<int>{0, 3};
    QTest::newRow("all and 99") << "0,1,2,3,4,5,6,7,8,99" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Only 8 is ticked: 12 is past the last right, -1 is below the first, and "a" is not a number,
    // so each is skipped.
    QTest::newRow("out of range and junk") << "12,-1,a,8" << QList<int>{8};
}

void TestSystemAdd::rightsTicked()
{
    QFETCH(QString, rights);
    QFETCH(QList<int>, ticked);
    open("5", rights);
    QVERIFY(MasterdataFixture::waitForRequests());
    QList<int> checked;
    for (int i = 0; i < m_editor->rightCount(); ++i)
        if (m_editor->isRightChecked(i))
            checked << i;
    QCOMPARE(checked, ticked);
}

void TestSystemAdd::checks_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Six blanks are trimmed down to no login at all, so the emptiness message wins over the
    // length check.
    QTest::newRow("1 six blanks") << "      "
                                  << "secret1"
                                  << "secret1"
                                  << "用户登陆名不能为空，请重新输入"
                                  << "edt_suser";
    QTest::newRow("2 empty password") << "seller01"
                                      << " "
                                      << " "
                                      << "用户密码不能为空，请重新输入"
                                      << "edt_spwd";
    // Unlike the sign-up dialog, a mismatch puts focus on the password edit and not on the
    // confirmation.
    QTest::newRow("3 confirmation differs") << "seller01"
                                            << "secret1"
                                            << "secret2"
                                            << "两次密码输入不一致，请重新输入"
                                            << "edt_spwd";
    // "sell1" has five characters.
    QTest::newRow("4 short login") << "sell1"
                                   << "secret1"
                                   << "secret1"
                                   << "用户名太短啦，至少要有6位！"
                                   << "edt_suser";
    QTest::newRow("5 five-character password") << "seller01"
                                               << "12345"
                                               << "12345"
                                               << "密码，太短啦，至少要有6位！"
                                               << "edt_spwd";
}

void TestSystemAdd::checks()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    open("0", QString());
    QVERIFY(MasterdataFixture::waitForRequests());
    fill(login, "店员", password, confirmation);
    saveButton()->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QCOMPARE(m_editor->focusWidget()->objectName(), focus);
    QVERIFY(m_editor->isVisible());
}

void TestSystemAdd::rightsText_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("sauth");
    QTest::addColumn<QString>("xauths");
    // With nothing ticked the stored rights are "x" and the readable text is empty. Otherwise each
    // ticked right's name goes in brackets, in index order.
    QTest::newRow("none") << "nobody01" << QList<int>() << "x"
                          << "";
    QTest::newRow("two") << "seller02" << QList<int>{0, 3} << "0,3"
                         << "[入库权限][应收应付权限]";
    QTest::newRow("last") << "seller03" << QList<int>{8} << "8"
                          << "[商品资料管理权限]";
}

void TestSystemAdd::rightsText()
{
    QFETCH(QString, login);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, sauth);
    QFETCH(QString, xauths);
    open("0", QString());
    QVERIFY(MasterdataFixture::waitForRequests());
    fill(login, "店员", "secret1", "secret1");
    for (int i : ticked)
        m_editor->setRightChecked(i, true);
    saveButton()->click();
    // Save is disabled while the request is out, so a second click cannot send the account twice.
    QVERIFY(!saveButton()->isEnabled()); // off until the reply
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"保存成功"});
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    QCOMPARE(SystemAddSauth, sauth);
    QCOMPARE(SystemAddXauths, xauths);
    // The same texts must reach the service, not only the globals.
    QCOMPARE(stored(login).value("sauth").toString(), sauth);
    QCOMPARE(stored(login).value("xauths").toString(), xauths);
}

void TestSystemAdd::changeKeepsThePasswordWithTheMarker()
{
    QVERIFY(testaccounts::addSubAccount(m_fixture.service(), MasterdataFixture::Demo, "keeper01", "keep1234",
                                        "1"));
    // The id comes from the service's own listing, so the editor changes the existing account
    // rather than adding one.
    const QString id = QString::number(stored("keeper01").value("id").toInteger());
    open(id, "1");
    m_editor->setAccount("keeper01", "老店员");
    QVERIFY(!edit("edt_suser")->isEnabled());
    // Both password edits show the marker text instead of the stored password; saving with the
    // marker still there keeps keep1234, as the login below shows.
    QCOMPARE(edit("edt_spwd")->text(), QStringLiteral("4.1-7.2"));
    QCOMPARE(edit("edt_pwd2")->text(), QStringLiteral("4.1-7.2"));
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(m_editor->isRightChecked(1));
    m_editor->setRightChecked(5, true);
    edit("edt_sname")->setText("新名字");
    saveButton()->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    // The right ticked here, 5, joins the existing 1, and the list is stored in ascending order.
    QCOMPARE(stored("keeper01").value("sauth").toString(), QStringLiteral("1,5"));
    QCOMPARE(stored("keeper01").value("sname").toString(), QStringLiteral("新名字"));
    QVERIFY(m_fixture.login("keeper01", "keep1234"));
    // After login the stored rights text is split into sysmain.sauth.
    QCOMPARE(sysmain.sauth, (QStringList{"1", "5"}));
}

void TestSystemAdd::captionClickToggles()
{
    open("0", "1");
    QVERIFY(MasterdataFixture::waitForRequests());
    auto *view = m_editor->findChild<QAbstractItemView *>("lst_auth");
    QVERIFY(view);
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    // The point is the middle of the cell, on the caption and away from the box, so the test shows
    // that a click on the caption text toggles the right.
    const QPoint caption(cell.left() + cell.width() / 2, cell.center().y());
    QVERIFY(m_editor->isRightChecked(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, caption);
    QVERIFY(!m_editor->isRightChecked(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, caption);
    QVERIFY(m_editor->isRightChecked(1));
    // Model index (0,1) is right 1; right 0, in column 0, is left as it was.
    QVERIFY(!m_editor->isRightChecked(0));
}

// However many rights the service lists, they cost no widget each.
void TestSystemAdd::manyRightsMakeNoWidgetEach()
{
    const int count = 100000;
    QByteArray names;
    for (int right = 0; right < count; ++right)
        names += (right ? ",\"权限" : "\"权限") + QByteArray::number(right) + '"';
    CannedReplies canned;
    // Canned replies answer the rights list and the save, so the test does not depend on how many
    // rights the fixture's service lists.
    canned.answer("wkuser.getauths", CannedReplies::success("\"items\":[" + names + "]"));
    canned.answer("wkuser.useradd", CannedReplies::success());
    // The last right, 99999, starts ticked.
    open("0", QString::number(count - 1));
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(m_editor->rightCount(), count);
    // Under twenty child widgets for 100000 rights shows that the list is drawn from a model and
    // not built as one widget per right.
    QVERIFY(m_editor->findChild<QWidget *>("ck_auth")->findChildren<QWidget *>().size() < 20);
    QVERIFY(m_editor->isRightChecked(count - 1));
    m_editor->setRightChecked(2, true);
    fill("manyrights", "店员", "secret1", "secret1");
    saveButton()->click();
    QVERIFY(CannedReplies::waitForRequests());
    // The save sends field "a" as the ticked rights in ascending order: right 2 was ticked by the
    // test and 99999 came from the account.
    QCOMPARE(canned.lastFields("wkuser.useradd").value("a"), QStringLiteral("2,%1").arg(count - 1));
    QCOMPARE(SystemAddXauths, QStringLiteral("[权限2][权限%1]").arg(count - 1));
}

void TestSystemAdd::rendersFinished()
{
    // Rights 0 and 3 start ticked, so the shot shows a filled-in editor.
    open("0", "0,3");
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("子账号管理"));
    QVERIFY(MasterdataFixture::shoot(m_editor.get(), "system_add"));
}

QTEST_MAIN(TestSystemAdd)
#include "tst_u_system_add.moc"
