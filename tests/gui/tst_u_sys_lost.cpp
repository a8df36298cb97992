// The recovery dialog: its checks, and a recovery whose mailed password then logs in.

#include "masterdatafixture.h"
#include "outbox.h"

#include "accounts/u_sys_lost.h"
#include "accounts/u_sys_reg.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Tests the password recovery dialog (TF_sys_lost) while logged out: its local checks, a wrong
// name and e-mail pair, and a recovery whose mailed password works.
class TestSysLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void recoveredPasswordLogsIn();
    void wrongPairKeepsTheDialog();
    void rendersFinished();

private:
    QLineEdit *edit(const char *name) const { return m_dialog->findChild<QLineEdit *>(name); }
    QPushButton *okButton() const { return m_dialog->findChild<QPushButton *>("btn_ok1"); }
    void send(const QString &name, const QString &email);

    // Started once for the run; the ledger signed up in initTestCase, and its outbox, carry over
    // from one test to the next.
    MasterdataFixture m_fixture;
    // Recreated for every test in init() and destroyed in cleanup().
    std::unique_ptr<TF_sys_lost> m_dialog;
};

void TestSysLost::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // A ledger signed up as a shopkeeper would, so that it has a security e-mail.
    sysmain.token.clear();
    TF_sys_reg signUp;
    signUp.findChild<QLineEdit *>("edt_user")->setText("lostshop01");
    signUp.findChild<QLineEdit *>("edt_pwd")->setText("first123");
    signUp.findChild<QLineEdit *>("edt_pwd2")->setText("first123");
    signUp.findChild<QLineEdit *>("edt_email")->setText("lost@example.com");
    signUp.btn_saveClick();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(signUp.result(), int(QDialog::Accepted));
}

void TestSysLost::init()
{
    MessageBox::clearShown();
    // Each test runs the dialog with no session.
    sysmain.token.clear();
    m_dialog = std::make_unique<TF_sys_lost>();
    m_dialog->show();
}

void TestSysLost::cleanup()
{
    // Waits for any pending recovery request before the dialog is destroyed.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestSysLost::send(const QString &name, const QString &email)
{
    edit("edt_user")->setText(name);
    edit("edt_email")->setText(email);
    okButton()->click();
    // Off until the reply: a second press would reset the password again.
    QVERIFY(!okButton()->isEnabled() || !MessageBox::shownTexts().isEmpty());
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestSysLost::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("1 empty name") << "   "
                                  << "lost@example.com"
                                  << "请填写登陆用户名"
                                  << "edt_user";
    QTest::newRow("2 short name") << "lost1"
                                  << "lost@example.com"
                                  << "用户名太短啦，至少要有6位！"
                                  << "edt_user";
    QTest::newRow("3 five-character e-mail") << "lostshop01"
                                             << "a@b.c"
                                             << "邮箱填写不正确，请重新输入！"
                                             << "edt_email";
}

void TestSysLost::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Mails counted beforehand, so the final comparison shows that a refused check sends no mail.
    const int mails = outboxMails(m_fixture.service()).size();
    send(name, email);
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    // The focus moves to the field the message is about.
    QCOMPARE(m_dialog->focusWidget()->objectName(), focus);
    QCOMPARE(outboxMails(m_fixture.service()).size(), mails);
}

void TestSysLost::recoveredPasswordLogsIn()
{
    const int mails = outboxMails(m_fixture.service()).size();
    send("lostshop01", "lost@example.com");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    const QStringList written = outboxMails(m_fixture.service());
    QCOMPARE(written.size(), mails + 1);
    // Takes the new password from the last mail as the hex digits after "重置为：".
    const QRegularExpressionMatch match = QRegularExpression("重置为：([0-9a-f]+)").match(written.last());
    QVERIFY2(match.hasMatch(), qPrintable(written.last()));
    // The old password no longer works, and the mailed one does; after this, lostshop01 keeps the
    // new password for the rest of the run.
    QVERIFY(!m_fixture.login("lostshop01", "first123"));
    QVERIFY2(m_fixture.login("lostshop01", match.captured(1)), qPrintable(m_fixture.errorString()));
}

void TestSysLost::wrongPairKeepsTheDialog()
{
    send("lostshop01", "wrong@example.com");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"用户名或邮箱不正确"});
    QVERIFY(m_dialog->isVisible());
    // After a wrong pair, the button is enabled again so the user can retry.
    QVERIFY(okButton()->isEnabled());
}

void TestSysLost::rendersFinished()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("找回管理员密码"));
    QCOMPARE(edit("edt_email")->maxLength(), 60);
    // Takes a screenshot of the dialog under the name "sys_lost".
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "sys_lost"));
}

QTEST_MAIN(TestSysLost)
#include "tst_u_sys_lost.moc"
