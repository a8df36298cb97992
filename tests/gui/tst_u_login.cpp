/*
 * Drives the login dialog against a local service started once for the run and a client fixture
 * restarted before each test with hdd_set.ini removed, so remembered logins never carry from one
 * test to the next. Most tests type into s_user and s_pwd, press btn_save through pressAndWait,
 * and judge the outcome by the dialog's result, the texts MessageBox recorded and the session
 * fields in sysmain. Credential tests seed or read hdd_set.ini and build a second Tf_login to see
 * what it restores; the rest check size, keys, links, colours and the date warning, whose fixed
 * clock cleanup clears.
 */
#include "clientfixture.h"
#include "dialogdriver.h"
#include "servicefixture.h"

#include "accounts/u_sys_lost.h"
#include "accounts/u_sys_reg.h"
#include "platform/core/clock.h"
#include "platform/core/dataprotection.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/urlopener.h"
#include "session/u_login.h"
#include "u_data.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// A demo account the service accepts, as successfulLoginFillsSession shows.
const QString DemoLogin = QStringLiteral("demo01");
const QString DemoPassword = QStringLiteral("demo123");
// Raised when the computer's clock looks wrong; dateWarningDoesNotStop brings it up with a fixed
// clock.
const QString DateWarning = QStringLiteral("您的电脑日期不准确，请尽快调整电脑日期！");
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // The service starts once for all tests; if it fails, its error text becomes the failure
    // message.
    void initTestCase();
    void init();
    void cleanup();
    void checksRunInOrder_data();
    void checksRunInOrder();
    void successfulLoginFillsSession();
    void updateAddressWithoutAnnouncement();
    void refusedLoginKeepsDialog();
    void networkFailureEnablesButton();
    void rememberedCredentialsRoundTrip();
    void uncheckedLoginKeepsNameClearsPassword();
    void legacyPasswordIsBase64();
    void passwordUnderAReplacedKeyIsAskedAgain();
    void dateWarningDoesNotStop();
    void sizedFromScreenWidth();
    void keysAndLinks();
    void signUpAndRecoveryLinks();
    void faceColours();

private:
    Tf_login &dialog() { return *m_login; }
    template <class T> T *child(const char *name) { return m_login->findChild<T *>(QLatin1String(name)); }
    void type(const QString &name, const QString &password);
    // Presses btn_save; true when a request went out and its reply came back.
    bool pressAndWait();
    QString ini() const;

    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<Tf_login> m_login;
};

void TestLogin::initTestCase()
{
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ClientFixture>(m_service->url(), m_service->caFile());
}

void TestLogin::init()
{
    // Removing the ini before the restart leaves each new dialog no remembered login to load.
    QFile::remove(m_client->file(QStringLiteral("hdd_set.ini")));
    m_client->restart(m_service->url(), m_service->caFile());
    MessageBox::clearShown();
    m_login = std::make_unique<Tf_login>();
    m_login->show();
}

void TestLogin::cleanup()
{
    m_login.reset();
    // Undoes a fixed time such as the one dateWarningDoesNotStop sets, so it does not reach later
    // tests.
    Clock::setSource({});
}

void TestLogin::type(const QString &name, const QString &password)
{
    child<QLineEdit>("s_user")->setText(name);
    child<QLineEdit>("s_pwd")->setText(password);
}

// A click that fails the local checks sends nothing and leaves the button enabled, so this returns
// false at once; otherwise the button stays off until a reply, and the wait ends when it comes
// back on or the dialog is accepted, giving false after 15 seconds.
bool TestLogin::pressAndWait()
{
    auto *button = child<QAbstractButton>("btn_save");
    button->click();
    if (button->isEnabled())
        return false;
    return QTest::qWaitFor([&] { return button->isEnabled() || dialog().result() == QDialog::Accepted; },
                           15000);
}

QString TestLogin::ini() const
{
    QFile file(m_client->file(QStringLiteral("hdd_set.ini")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An empty message means the input passes and is sent; otherwise message and focus are the box
// expected and the field that gets focus. Name checks come first: a blank name wins over an empty
// password, and a short name over a short password. Lengths count after trimming, e.g. "  demo1  "
// trims to five characters and fails the six-character minimum.
void TestLogin::checksRunInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty name") << ""
                                << "demo123"
                                << "请输入用户名！"
                                << "s_user";
    QTest::newRow("blank name") << "   "
                                << ""
                                << "请输入用户名！"
                                << "s_user";
    QTest::newRow("empty password") << "demo01"
                                    << "  "
                                    << "密码不能为空！"
                                    << "s_pwd";
    QTest::newRow("short name before short password") << "demo1"
                                                      << "abc"
                                                      << "用户名太短啦，至少要有6位！"
                                                      << "s_user";
    QTest::newRow("short name after trimming") << "  demo1  "
                                               << "demo123"
                                               << "用户名太短啦，至少要有6位！"
                                               << "s_user";
    QTest::newRow("short password") << "demo01"
                                    << "demo1"
                                    << "密码，太短啦，至少要有6位！"
                                    << "s_pwd";
    // Only blanks and control characters are trimmed: the ideographic space counts.
    QTest::newRow("ideographic space counts") << "demo01" << QStringLiteral("demo1\u3000") << ""
                                              << "";
    // Six characters is the least accepted.
    QTest::newRow("six characters accepted") << "demo01"
                                             << "demo12"
                                             << ""
                                             << "";
    // The trimmed name passes the checks, but it is sent with its blanks, which the service
    // refuses.
    QTest::newRow("blanks around sent as typed") << " demo01 "
                                                 << "demo123"
                                                 << ""
                                                 << "";
}

void TestLogin::checksRunInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    type(name, password);
    const bool sent = pressAndWait();
    QCOMPARE(sent, message.isEmpty());
    if (!sent) {
        QCOMPARE(MessageBox::shownTexts(), QStringList{message});
        QCOMPARE(dialog().focusWidget()->objectName(), focus);
        return;
    }
    // Sent as typed: the service knows no such name or password and refuses it.
    QCOMPARE(dialog().result(), int(QDialog::Rejected));
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(child<QAbstractButton>("btn_save")->isEnabled());
}

// A good login fills the session: name, token, rights starting with 0 and holding 99, the settings
// tree, display formats derived from the decimal counts, a help list of entries holding '=', and
// the service address; the real clock raises no date warning.
void TestLogin::successfulLoginFillsSession()
{
    type(DemoLogin, DemoPassword);
    QVERIFY(pressAndWait());
    QCOMPARE(dialog().result(), int(QDialog::Accepted));
    QVERIFY(!dialog().isVisible());
    QCOMPARE(sysmain.suser, DemoLogin);
    QVERIFY(!sysmain.sname.isEmpty());
    QVERIFY(!sysmain.token.isEmpty());
    QCOMPARE(sysmain.svermsg, QStringLiteral("0"));
    QCOMPARE(sysmain.sauth.first(), QStringLiteral("0"));
    QVERIFY(sysmain.sauth.contains(QStringLiteral("99")));
    QVERIFY(sysmain.jsonset.is_object());
    QCOMPARE(sysmain.djformat, DisplayFormat(sysmain.num_dj));
    QCOMPARE(sysmain.slformat, DisplayFormat(sysmain.num_sl));
    QVERIFY(!HelpList.isEmpty());
    QVERIFY(HelpList.first().contains(QLatin1Char('=')));
    QCOMPARE(sysmain.url, m_service->url());
    QVERIFY(!MessageBox::shownTexts().contains(DateWarning));
}

// The service offers this very build: nothing is announced, but the forced update of the
// settings page still gets the address.
void TestLogin::updateAddressWithoutAnnouncement()
{
    // The update package is a file in a temporary directory handed to a second service, and upurl
    // must point to it under down/ on that service.
    QTemporaryDir dir;
    QFile package(dir.filePath(QStringLiteral("notejet.fmy")));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("client");
    package.close();
    ServiceFixture service({"--update-file", package.fileName(), "--update-version", "17", "--update-notes",
                            QStringLiteral("新版本")});
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    // The client now talks to the second service; the next init points it back at the shared one.
    m_client->restart(service.url(), service.caFile());
    m_login = std::make_unique<Tf_login>();
    m_login->show();

    type(DemoLogin, DemoPassword);
    QVERIFY(pressAndWait());
    QCOMPARE(dialog().result(), int(QDialog::Accepted));
    QCOMPARE(sysmain.svermsg, QStringLiteral("0"));
    QCOMPARE(sysmain.upurl, service.url() + QStringLiteral("down/notejet.fmy"));
}

// A refused login keeps both texts as typed, leaves no token and turns the button back on.
void TestLogin::refusedLoginKeepsDialog()
{
    type(DemoLogin, QStringLiteral("wrong-password"));
    QVERIFY(pressAndWait());
    QCOMPARE(dialog().result(), int(QDialog::Rejected));
    QVERIFY(dialog().isVisible());
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(child<QAbstractButton>("btn_save")->isEnabled());
    QCOMPARE(child<QLineEdit>("s_user")->text(), DemoLogin);
    QCOMPARE(child<QLineEdit>("s_pwd")->text(), QStringLiteral("wrong-password"));
    QVERIFY(sysmain.token.isEmpty());
}

void TestLogin::networkFailureEnablesButton()
{
    m_login.reset();
    // The loopback address on port 1 is not the service, so the request fails; the dialog is
    // rebuilt after the restart, as in updateAddressWithoutAnnouncement.
    m_client->restart(QStringLiteral("https://127.0.0.1:1/"), m_service->caFile());
    m_login = std::make_unique<Tf_login>();
    m_login->show();
    type(DemoLogin, DemoPassword);
    // pressAndWait still reports true because the button comes back on after the failure.
    QVERIFY(pressAndWait());
    QTRY_COMPARE(MessageBox::shownTexts().size(), 2); // the reply's message, then the network box
    QVERIFY(MessageBox::shownTexts().first().startsWith(QStringLiteral("网络可能开小差了")));
    QVERIFY(child<QAbstractButton>("btn_save")->isEnabled());
    QCOMPARE(dialog().result(), int(QDialog::Rejected));
}

// Remembering stores ispwd=1 and the name as Base64 under u, but the password neither as typed nor
// as plain Base64; a new dialog still restores both and ticks CheckBox1.
void TestLogin::rememberedCredentialsRoundTrip()
{
    type(DemoLogin, DemoPassword);
    child<QCheckBox>("CheckBox1")->setChecked(true);
    QVERIFY(pressAndWait());
    QCOMPARE(dialog().result(), int(QDialog::Accepted));
    const QString stored = ini();
    QVERIFY(stored.contains(QStringLiteral("ispwd=1")));
    QVERIFY(stored.contains(QStringLiteral("u=") + QString::fromLatin1(DemoLogin.toUtf8().toBase64())));
    QVERIFY(!stored.contains(DemoPassword));
    QVERIFY(!stored.contains(QString::fromLatin1(DemoPassword.toUtf8().toBase64())));

    Tf_login next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit *>("s_user")->text(), DemoLogin);
    QCOMPARE(next.findChild<QLineEdit *>("s_pwd")->text(), DemoPassword);
    QVERIFY(next.findChild<QCheckBox *>("CheckBox1")->isChecked());
}

// Unticking on a good login turns ispwd off and removes p, while u keeps its seeded value; the
// next dialog then fills neither box.
void TestLogin::uncheckedLoginKeepsNameClearsPassword()
{
    HddSetIni.writeBool(QStringLiteral("login"), QStringLiteral("ispwd"), true);
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("u"), QStringLiteral("b2xkbmFtZQ=="));
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("p"), QStringLiteral("b2xkcGFzcw=="));
    type(DemoLogin, DemoPassword);
    child<QCheckBox>("CheckBox1")->setChecked(false);
    QVERIFY(pressAndWait());
    QCOMPARE(dialog().result(), int(QDialog::Accepted));
    QCOMPARE(HddSetIni.readBool(QStringLiteral("login"), QStringLiteral("ispwd"), true), false);
    QCOMPARE(HddSetIni.readString(QStringLiteral("login"), QStringLiteral("u"), {}),
             QStringLiteral("b2xkbmFtZQ=="));
    // The default "x" is not returned, so p is gone rather than holding a value.
    QCOMPARE(HddSetIni.readString(QStringLiteral("login"), QStringLiteral("p"), QStringLiteral("x")),
             QString());

    Tf_login next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit *>("s_user")->text(), QString());
    QCOMPARE(next.findChild<QLineEdit *>("s_pwd")->text(), QString());
    QVERIFY(!next.findChild<QCheckBox *>("CheckBox1")->isChecked());
}

void TestLogin::legacyPasswordIsBase64()
{
    // A p holding plain Base64 is still read, the older form of a remembered password.
    HddSetIni.writeBool(QStringLiteral("login"), QStringLiteral("ispwd"), true);
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("u"), QStringLiteral("ZGVtbzAx"));
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("p"), QStringLiteral("ZGVtbzEyMw=="));
    Tf_login next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit *>("s_user")->text(), DemoLogin);
    QCOMPARE(next.findChild<QLineEdit *>("s_pwd")->text(), DemoPassword);
}

// A key that others could read is not used: what it protected is no longer a remembered password.
void TestLogin::passwordUnderAReplacedKeyIsAskedAgain()
{
    // p holds the output of protect, and the key file is then made readable by others; the name
    // still loads, the password does not.
    HddSetIni.writeBool(QStringLiteral("login"), QStringLiteral("ispwd"), true);
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("u"), QStringLiteral("ZGVtbzAx"));
    HddSetIni.writeString(QStringLiteral("login"), QStringLiteral("p"),
                          QString::fromLatin1(dataprotection::protect(DemoPassword.toUtf8()).toBase64()));
    QVERIFY(QFile::setPermissions(dataprotection::keyFile(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    Tf_login next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit *>("s_user")->text(), DemoLogin);
    QCOMPARE(next.findChild<QLineEdit *>("s_pwd")->text(), QString());
}

void TestLogin::dateWarningDoesNotStop()
{
    // A fixed clock far in the past brings up only DateWarning, and the login is still accepted.
    Clock::setFixed(QDateTime(QDate(2001, 2, 3), QTime(9, 30)));
    type(DemoLogin, DemoPassword);
    QVERIFY(pressAndWait());
    QCOMPARE(MessageBox::shownTexts(), QStringList{DateWarning});
    QCOMPARE(dialog().result(), int(QDialog::Accepted));
}

void TestLogin::sizedFromScreenWidth()
{
    // ScaleRate is the screen width over 1920; e.g. a 1920-wide screen gives 1.0, width 880 and
    // height round(880 * 0.671 = 590.48) = 590. Image1 covers the whole face.
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    QCOMPARE(ScaleRate, screenWidth / 1920.0);
    const int width = int(std::nearbyint(880 * ScaleRate));
    QCOMPARE(dialog().width(), width);
    QCOMPARE(dialog().height(), int(std::nearbyint(width * 0.671)));
    QCOMPARE(child<QWidget>("Image1")->size(), dialog().size());
    // The size the dialog's face is drawn at ahead of the dialog.
    QCOMPARE(Tf_login::SizeOn(QGuiApplication::primaryScreen()), dialog().size());
    QCOMPARE(dialog().windowTitle(), QStringLiteral("Zepo销售出库单打印软件"));
}

void TestLogin::keysAndLinks()
{
    // Name and password take at most 20 characters and the password is masked. Return in the name
    // box moves to the password box; Enter there submits, and the empty name is reported.
    auto *user = child<QLineEdit>("s_user");
    QCOMPARE(user->maxLength(), 20);
    QCOMPARE(child<QLineEdit>("s_pwd")->maxLength(), 20);
    QCOMPARE(child<QLineEdit>("s_pwd")->echoMode(), QLineEdit::Password);
    user->setFocus();
    QTest::keyClick(user, Qt::Key_Return);
    QCOMPARE(dialog().focusWidget()->objectName(), QStringLiteral("s_pwd"));
    QTest::keyClick(child<QLineEdit>("s_pwd"), Qt::Key_Enter);
    QCOMPARE(MessageBox::lastText(), QStringLiteral("请输入用户名！"));

    auto *picture = child<QWidget>("Image2");
    QVERIFY(!picture->isVisible());
    // lab_weixin shows Image2, and a click on the picture hides it again.
    QTest::mouseClick(child<QWidget>("lab_weixin"), Qt::LeftButton);
    QVERIFY(picture->isVisible());
    QTest::mouseClick(picture, Qt::LeftButton);
    QVERIFY(!picture->isVisible());

    // In test mode urlopener records addresses instead of opening them.
    urlopener::setTestMode(true);
    QTest::mouseClick(child<QWidget>("lab_url"), Qt::LeftButton);
    QCOMPARE(urlopener::opened(), QStringList{"https://zepo.example/"});

    // Label1 closes the dialog as rejected.
    QTest::mouseClick(child<QWidget>("Label1"), Qt::LeftButton);
    QCOMPARE(dialog().result(), int(QDialog::Rejected));
    QVERIFY(!dialog().isVisible());
}

void TestLogin::signUpAndRecoveryLinks()
{
    // DialogDriver waits for the sign-up dialog, then the recovery dialog, rejecting each; the
    // login dialog stays open after both.
    DialogDriver dialogs;
    dialogs.expect<TF_sys_reg>().thenReject();
    QTest::mouseClick(child<QWidget>("Label2"), Qt::LeftButton);
    dialogs.expect<TF_sys_lost>().thenReject();
    QTest::mouseClick(child<QWidget>("Label3"), Qt::LeftButton);
    QVERIFY(dialog().isVisible());
}

void TestLogin::faceColours()
{
    type(DemoLogin, DemoPassword);
    // One * per typed character.
    QCOMPARE(child<QLineEdit>("s_pwd")->displayText(), QString(DemoPassword.size(), QLatin1Char('*')));
    for (const char *name : {"lab_url", "lab_qq", "lab_weixin"}) {
        auto *label = child<QLabel>(name);
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor(Qt::white));
    }
    // The boxes have no fill of their own: the face picture shows through.
    for (const char *name : {"s_user", "s_pwd"}) {
        auto *box = child<QLineEdit>(name);
        box->clear();
        // A point four pixels in from the box's bottom-right corner, in a box just emptied so no
        // text covers it. The face and Image1 grabs are compared at the same dialog coordinates,
        // so Image1 must span the dialog from its top-left corner.
        const QPoint spot = box->rect().bottomRight() - QPoint(4, 4);
        const QImage face = dialog().grab().toImage();
        const QImage picture = child<QWidget>("Image1")->grab().toImage();
        const QPoint at = box->mapTo(&dialog(), spot);
        QCOMPARE(face.pixelColor(at), picture.pixelColor(at));
    }
}

QTEST_MAIN(TestLogin)
#include "tst_u_login.moc"
