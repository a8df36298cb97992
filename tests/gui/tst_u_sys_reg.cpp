// The sign-up dialog: its checks in order, the request it sends and a sign-up that
// then logs in, against the stand-in service.

#include "masterdatafixture.h"

#include "accounts/u_sys_reg.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Each test starts from a freshly shown sign-up dialog with no session token. The one shared
// MasterdataFixture already holds the demo account, which takenNameKeepsTheDialog reuses as a name
// that is taken.
class TestSysReg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hasBadChar_data();
    void hasBadChar();
    void checks_data();
    void checks();
    void nameTurnsLowerCase();
    void signUpThenLogIn();
    void takenNameKeepsTheDialog();
    void rendersFinished();

private:
    QLineEdit *edit(const char *name) const { return m_dialog->findChild<QLineEdit *>(name); }
    void fill(const QString &name, const QString &password, const QString &confirmation,
              const QString &email);
    // Clicks the save button and waits for any request it started; a check that fails before
    // sending leaves nothing to wait for.
    void save();

    MasterdataFixture m_fixture;
    // Made in init and released in cleanup after outstanding requests have finished.
    std::unique_ptr<TF_sys_reg> m_dialog;
};

void TestSysReg::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestSysReg::init()
{
    MessageBox::clearShown();
    // This is needed in every init, not only the first, because signUpThenLogIn leaves a session
    // behind.
    sysmain.token.clear(); // nobody is signed in at sign-up
    m_dialog = std::make_unique<TF_sys_reg>();
    m_dialog->show();
}

void TestSysReg::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestSysReg::fill(const QString &name, const QString &password, const QString &confirmation,
                      const QString &email)
{
    edit("edt_user")->setText(name);
    edit("edt_pwd")->setText(password);
    edit("edt_pwd2")->setText(confirmation);
    edit("edt_email")->setText(email);
}

void TestSysReg::save()
{
    m_dialog->findChild<QPushButton *>("btn_save")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestSysReg::hasBadChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bad");
    // The rows pin the rule down: only ASCII letters and digits pass. A full-width digit, an
    // accented letter, a Chinese character, a blank or a hyphen each count as bad, and an empty
    // text has nothing bad in it.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters and digits") << "Shop2024" << false;
    QTest::newRow("blank") << "shop 01" << true;
    QTest::newRow("punctuation") << "shop-01" << true;
    QTest::newRow("chinese") << "小店" << true;
    QTest::newRow("full-width digit") << "shop１" << true;
    QTest::newRow("accented letter") << "café01" << true;
}

void TestSysReg::hasBadChar()
{
    QFETCH(QString, text);
    QFETCH(bool, bad);
    QCOMPARE(HasBadChar(text), bad);
}

void TestSysReg::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString mail = "boss@example.com";
    // The leading digit of each row name is the position of its check in the order the dialog runs
    // them, so every row is built to fail at exactly that check.
    QTest::newRow("1 blank in the name")
        << "shop 001"
        << "secret1"
        << "secret1" << mail << "用户名仅限英文和字母,不能用汉字和特殊符号！！"
        << "edt_user";
    // The other fields are left empty, and still the character check reports first, so check 1
    // runs before any emptiness check.
    QTest::newRow("1 chinese name") << "小店一号"
                                    << ""
                                    << ""
                                    << ""
                                    << "用户名仅限英文和字母,不能用汉字和特殊符号！！"
                                    << "edt_user";
    // An empty name has no bad character, so it gets past check 1 and is caught by check 2.
    QTest::newRow("2 empty name passes 1") << ""
                                           << "secret1"
                                           << "secret1" << mail << "请输入要注册的管理员用户名！！"
                                           << "edt_user";
    // Six blanks meet the six-character minimum but are treated as no password at all, so blanks
    // are trimmed before this check.
    QTest::newRow("3 six blanks") << "shop0001"
                                  << "      "
                                  << "      " << mail << "请输入管理员密码！！"
                                  << "edt_pwd";
    QTest::newRow("4 confirmation differs") << "shop0001"
                                            << "secret1"
                                            << "secret2" << mail << "两次密码输入不一致，请重新输入！"
                                            << "edt_pwd2";
    // "shop1" has five characters, so the name's length is checked only after the confirmation has
    // matched.
    QTest::newRow("5 five characters") << "shop1"
                                       << "secret1"
                                       << "secret1" << mail << "用户名太短啦，至少要有6位！"
                                       << "edt_user";
    QTest::newRow("6 short password") << "shop0001"
                                      << "12345"
                                      << "12345" << mail << "密码，太短啦，至少要有6位！"
                                      << "edt_pwd";
    QTest::newRow("7 short e-mail")
        << "shop0001"
        << "secret1"
        << "secret1"
        << "a@b.c"
        << "密保邮箱格式不正确！！\n格式参考！zhangsan@example.com  12345678@qq.com"
        << "edt_email";
    // A single leading blank is enough for the blanks refusal; the focus goes to the password
    // edit, not to the confirmation.
    QTest::newRow("blanks around the password") << "shop0001"
                                                << " secret1"
                                                << " secret1" << mail << "密码前后不能有空格，请重新输入！"
                                                << "edt_pwd";
}

void TestSysReg::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    fill(name, password, confirmation, email);
    save();
    // Each refused row leaves the dialog open with save enabled and focus on the field at fault,
    // so the user can correct it and save again.
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QCOMPARE(m_dialog->focusWidget()->objectName(), focus);
    QVERIFY(m_dialog->findChild<QPushButton *>("btn_save")->isEnabled());
    QVERIFY(m_dialog->isVisible());
}

void TestSysReg::nameTurnsLowerCase()
{
    QLineEdit *name = edit("edt_user");
    QTest::keyClicks(name, "ShopAB");
    // Capitals become lower case as they are typed.
    QCOMPARE(name->text(), QStringLiteral("shopab"));
    name->setCursorPosition(2);
    QTest::keyClicks(name, "X");
    // A letter inserted at position 2 is lowered in place, and the cursor stays just after it
    // (position 3) instead of jumping to the end.
    QCOMPARE(name->text(), QStringLiteral("shxopab"));
    QCOMPARE(name->cursorPosition(), 3);
}

void TestSysReg::signUpThenLogIn()
{
    fill("regshop01", "secret12", "secret12", "reg@example.com");
    save();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY2(m_fixture.login("regshop01", "secret12"), qPrintable(m_fixture.errorString()));
    // The new account holds right 99. In the hub tests, a list of rights without 99 is what gets
    // the password and sub-account buttons refused.
    QVERIFY(HasRight("99"));
}

void TestSysReg::takenNameKeepsTheDialog()
{
    // The demo account already exists on the fixture's service, so this name is taken.
    fill(MasterdataFixture::Demo, "secret12", "secret12", "reg@example.com");
    save();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"该用户名已被注册，请换一个用户名"});
    QVERIFY(m_dialog->isVisible());
    // The name the user typed is left in place after the service refuses it.
    QCOMPARE(edit("edt_user")->text(), MasterdataFixture::Demo);
    QVERIFY(m_dialog->findChild<QPushButton *>("btn_save")->isEnabled());
}

void TestSysReg::rendersFinished()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("账本管理员用户注册"));
    QCOMPARE(edit("edt_user")->maxLength(), 30);
    QCOMPARE(edit("edt_email")->maxLength(), 80);
    QCOMPARE(edit("edt_pwd")->echoMode(), QLineEdit::Password);
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "sys_reg"));
}

QTEST_MAIN(TestSysReg)
#include "tst_u_sys_reg.moc"
