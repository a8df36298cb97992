// The password change: its checks, what it sends, and a change after which only the
// new password logs in.

#include "masterdatafixture.h"

#include "accounts/u_sys_pwd.h"
#include "platform/widgets/messagebox.h"
#include "testaccounts.h"
#include "u_data.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Runs against one ledger, made once in initTestCase, whose login is pwdshop01. Each test gets a
// freshly shown dialog from init, and cleanup destroys it. Every test begins logged in with
// old12345, so any test that changes the password must set it back before it ends.
class TestSysPwd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void changeThenOnlyTheNewOneLogsIn();
    void wrongOldPasswordKeepsTheDialog();
    void sizedHalfThePage();
    void rendersFinished();

private:
    // findChild returns nullptr when no child has that object name, so a renamed edit makes the
    // calling test crash rather than fail cleanly.
    QLineEdit *edit(const char *name) const { return m_dialog->findChild<QLineEdit *>(name); }
    QPushButton *okButton() const { return m_dialog->findChild<QPushButton *>("btn_ok1"); }
    // Fills the old, new and confirmation edits, clicks OK and then waits for any request that the
    // click started.
    void send(const QString &old, const QString &password, const QString &confirmation);

    // Started once in initTestCase and shared by every test, so a password changed on the service
    // carries over into later tests.
    MasterdataFixture m_fixture;
    // Rebuilt in init and released in cleanup, so no test sees the focus or message state left by
    // another.
    std::unique_ptr<TF_sys_pwd> m_dialog;
};

void TestSysPwd::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // The password dialog works on this ledger's login; the test requires a positive result from
    // addLedger.
    QVERIFY(testaccounts::addLedger(m_fixture.service(), "改密账套", "pwdshop01", "old12345") > 0);
}

void TestSysPwd::init()
{
    // Cleared here so that shownTexts holds only the messages raised by the current test.
    MessageBox::clearShown();
    QVERIFY(m_fixture.login("pwdshop01", "old12345"));
    m_dialog = std::make_unique<TF_sys_pwd>();
    m_dialog->show();
}

void TestSysPwd::cleanup()
{
    // Waits before destroying the dialog, so that no request the test started is still outstanding
    // when its dialog goes away.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestSysPwd::send(const QString &old, const QString &password, const QString &confirmation)
{
    edit("edt_sys_pwdold")->setText(old);
    edit("edt_sys_pwd1")->setText(password);
    edit("edt_sys_pwd2")->setText(confirmation);
    okButton()->click();
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestSysPwd::checks_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Two blanks count as an empty new password rather than a short one or one with blanks around
    // it, so blanks are dropped before the emptiness check.
    QTest::newRow("1 new one empty") << "old12345"
                                     << "  "
                                     << "  "
                                     << "密码不能为空！"
                                     << "edt_sys_pwd1";
    // The old password is also held to six characters: "old12" has five, and focus goes back to
    // the old-password edit.
    QTest::newRow("2 old one short") << "old12"
                                     << "new12345"
                                     << "new12345"
                                     << "密码太短啦，至少要有6位！"
                                     << "edt_sys_pwdold";
    QTest::newRow("3 new one short") << "old12345"
                                     << "new12"
                                     << "new12"
                                     << "密码，太短啦，至少要有6位！"
                                     << "edt_sys_pwd1";
    QTest::newRow("4 confirmation differs") << "old12345"
                                            << "new12345"
                                            << "new12346"
                                            << "两次密码输入不一致，请重新输入！"
                                            << "edt_sys_pwd2";
    // " new1234 " still has seven characters once its blanks are trimmed, so the refusal comes
    // from the blanks and not from the length.
    QTest::newRow("blanks around the new one") << "old12345"
                                               << " new1234 "
                                               << " new1234 "
                                               << "密码前后不能有空格，请重新输入！"
                                               << "edt_sys_pwd1";
}

void TestSysPwd::checks()
{
    QFETCH(QString, old);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    send(old, password, confirmation);
    // Exactly one message per row, so each bad input stops at its first failing check.
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QCOMPARE(m_dialog->focusWidget()->objectName(), focus);
    // The old password still logs in, which shows that a refused input sent no change to the
    // service.
    QVERIFY(m_fixture.login("pwdshop01", "old12345"));
}

void TestSysPwd::changeThenOnlyTheNewOneLogsIn()
{
    send("old12345", "new12345", "new12345");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    // The dialog closes as Accepted only after the success message.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_fixture.login("pwdshop01", "old12345"));
    QVERIFY(m_fixture.login("pwdshop01", "new12345"));
    // Back, for the other cases.
    TF_sys_pwd back;
    back.findChild<QLineEdit *>("edt_sys_pwdold")->setText("new12345");
    back.findChild<QLineEdit *>("edt_sys_pwd1")->setText("old12345");
    back.findChild<QLineEdit *>("edt_sys_pwd2")->setText("old12345");
    back.btn_ok1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(m_fixture.login("pwdshop01", "old12345"));
}

void TestSysPwd::wrongOldPasswordKeepsTheDialog()
{
    send("wrong123", "new12345", "new12345");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"原密码不正确"});
    QVERIFY(m_dialog->isVisible());
    // After the service refuses the old password, OK is enabled again, so the user can correct it
    // and retry.
    QVERIFY(okButton()->isEnabled());
    QVERIFY(m_fixture.login("pwdshop01", "old12345"));
}

void TestSysPwd::sizedHalfThePage()
{
    // PageWidth and PageHeight are globals that the dialog reads when it is built. They are
    // restored before the comparison because a failing QCOMPARE returns from the test at once.
    const QSize page(PageWidth, PageHeight);
    PageWidth = 1015;
    PageHeight = 653;
    const QSize size = TF_sys_pwd().size();
    PageWidth = page.width();
    PageHeight = page.height();
    // Half the page with the fraction dropped: 1015/2 = 507.5 gives 507, and 653/2 = 326.5 gives
    // 326.
    QCOMPARE(size, QSize(507, 326));
}

void TestSysPwd::rendersFinished()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("管理密码修改"));
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "sys_pwd"));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSysPwd)
#include "tst_u_sys_pwd.moc"
