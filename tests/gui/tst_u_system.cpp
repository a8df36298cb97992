/*
 * Tests the hub window TF_system. For each form button the test swaps the form opener for
 * recordOpening, which records the globals PeopleType and JsonsetPage and the hub at the moment it
 * is called; cleanup puts the saved openers back. The rights cases set sysmain.sauth, click one
 * button, and expect either exactly one refusal message with no opening, or no message with one
 * opening and the recorded globals. The forced-update cases write a shell script at
 * UpdaterProgram() that saves its arguments, and count calls of the end-client hook instead of
 * letting the client end. A new ClientFixture is made for each test and dropped afterwards.
 */
#include "clientfixture.h"

#include "platform/widgets/messagebox.h"
#include "session/u_system.h"
#include "session/u_up.h"
#include "u_data.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

namespace {

// What the stand-in opener saw when the hub opened it.
struct Opened
{
    int count = 0;
    QString peopleType;
    // Stays -1 unless recordOpening has run, which is what a refused click is checked against.
    int jsonsetPage = -1;
    QWidget *hub = nullptr;
} opened;

// Copies the globals at the moment of the call, so it catches what the hub set just before it
// handed over.
void recordOpening(QWidget *hub)
{
    ++opened.count;
    opened.peopleType = PeopleType;
    opened.jsonsetPage = JsonsetPage;
    opened.hub = hub;
}

// Index i of this list matches m_saved[i] in cleanup. SpeedButton9, the forced update, has no
// opener and is tested on its own.
const char *const FormButtons[] = {"SpeedButton1", "SpeedButton2", "SpeedButton8",
                                   "SpeedButton7", "SpeedButton5", "SpeedButton3"};

} // namespace

class TestSystem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buttonsInFlowOrder();
    void rightsAndHandOver_data();
    void rightsAndHandOver();
    void unbuiltFormDoesNothing();
    void forcedUpdate_data();
    void forcedUpdate();

private:
    std::unique_ptr<ClientFixture> m_client;
    // Holds the original openers in the same order as FormButtons, so cleanup can restore them by
    // index.
    QList<TF_system::FormOpener> m_saved;
    // The number of times the client asked to end during this test.
    int m_ends = 0;
};

void TestSystem::init()
{
    m_client = std::make_unique<ClientFixture>();
    opened = Opened();
    m_ends = 0;
    // Replaces ending the client with a counter, so an OK on the forced-update question does not
    // stop the test run.
    setEndClientForTesting([this] { ++m_ends; });
    m_saved.clear();
    for (const char *button : FormButtons) {
        m_saved.append(TF_system::formOpener(QLatin1String(button)));
        TF_system::SetFormOpener(QLatin1String(button), recordOpening);
    }
    PeopleType.clear();
    // Starts at 0, so the "settings for anyone" row, which expects 1, shows that the hub itself
    // sets JsonsetPage before handing over.
    JsonsetPage = 0;
}

void TestSystem::cleanup()
{
    for (int i = 0; i < m_saved.size(); ++i)
        TF_system::SetFormOpener(QLatin1String(FormButtons[i]), m_saved[i]);
    // An empty function clears the hook again.
    setEndClientForTesting({});
    m_client.reset();
}

void TestSystem::buttonsInFlowOrder()
{
    const QSize page(PageWidth, PageHeight);
    PageWidth = 1200;
    PageHeight = 700;
    TF_system hub;
    hub.show();
    const struct
    {
        const char *name;
        const char *caption;
    } expected[] = {{"SpeedButton1", "客户管理"},     {"SpeedButton2", "供应商管理"},
                    {"SpeedButton8", "商品基础资料"}, {"SpeedButton7", "常用设置"},
                    {"SpeedButton5", "修改密码"},     {"SpeedButton3", "子账号权限管理"},
                    {"SpeedButton9", "强制升级修复"}};
    int left = -1;
    for (const auto &button : expected) {
        auto *found = hub.findChild<QToolButton *>(QLatin1String(button.name));
        QVERIFY2(found, button.name);
        QCOMPARE(found->text(), QString::fromUtf8(button.caption));
        QCOMPARE(found->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(found->cursor().shape(), Qt::PointingHandCursor);
        const int x = found->mapTo(&hub, QPoint()).x();
        // Each button's left edge must lie strictly right of the one before, which places all
        // seven in one row in the listed order.
        QVERIFY(x > left);
        left = x;
    }
    QCOMPARE(hub.size(), QSize(1200, 700));
    PageWidth = page.width();
    PageHeight = page.height();
    // SpeedButton4 is not a known form button, so SetFormOpener refuses it and returns false.
    QCOMPARE(TF_system::SetFormOpener(QStringLiteral("SpeedButton4"), recordOpening), false);
}

void TestSystem::rightsAndHandOver_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("peopleType");
    QTest::addColumn<int>("jsonsetPage");
    // "all" includes 99. "none" leaves out 6, 7 and 8, the customer, supplier and product rights,
    // and also 99.
    const QString all = QStringLiteral("0,1,2,3,4,5,6,7,8,99");
    const QString none = QStringLiteral("0,1,2");
    QTest::newRow("customers") << "SpeedButton1" << all << ""
                               << "ck" << 0;
    QTest::newRow("customers without 6")
        << "SpeedButton1" << none << "您没有【客户管理权限】，请联系账本管理员。"
        << "" << 0;
    QTest::newRow("suppliers") << "SpeedButton2" << all << ""
                               << "rk" << 0;
    QTest::newRow("suppliers without 7")
        << "SpeedButton2" << none << "您没有【供应商管理权限】，请联系账本管理员。"
        << "" << 0;
    QTest::newRow("products") << "SpeedButton8" << all << ""
                              << "" << 0;
    // The list contains 80 but not 8, and the click is refused, so rights are compared as whole
    // entries and not by substring.
    QTest::newRow("products without 8")
        << "SpeedButton8" << QStringLiteral("6,7,80") << "您没有【商品资料管理权限】，请联系账本管理员。"
        << "" << 0;
    // With no rights at all, settings still opens, and it sets JsonsetPage to 1.
    QTest::newRow("settings for anyone") << "SpeedButton7"
                                         << ""
                                         << ""
                                         << "" << 1;
    QTest::newRow("password") << "SpeedButton5" << all << ""
                              << "" << 0;
    // Rights 0 to 9 without 99 make a sub-account, and a sub-account may not change the password
    // here.
    QTest::newRow("password of a sub-account")
        << "SpeedButton5" << QStringLiteral("0,1,2,3,4,5,6,7,8,9")
        << "只有管理员账号有该权限，子账号没有权限，子账号密码，请联系管理员修改"
        << "" << 0;
    QTest::newRow("sub-accounts") << "SpeedButton3" << all << ""
                                  << "" << 0;
    QTest::newRow("sub-accounts of a sub-account")
        << "SpeedButton3" << none << "只有管理员账号有该权限，子账号没有权限"
        << "" << 0;
}

void TestSystem::rightsAndHandOver()
{
    QFETCH(QString, button);
    QFETCH(QString, rights);
    QFETCH(QString, refusal);
    QFETCH(QString, peopleType);
    QFETCH(int, jsonsetPage);
    sysmain.sauth = SplitRights(rights);
    TF_system hub;
    hub.show();
    hub.findChild<QToolButton *>(button)->click();
    if (refusal.isEmpty()) {
        QVERIFY(MessageBox::shownTexts().isEmpty());
        QCOMPARE(opened.count, 1);
        QCOMPARE(opened.hub, &hub);
    } else {
        QCOMPARE(MessageBox::shownTexts(), QStringList{refusal});
        QCOMPARE(opened.count, 0);
    }
    QCOMPARE(opened.peopleType, peopleType);
    // When the click was refused the opener never ran, so JsonsetPage must still hold the -1 it
    // started with.
    QCOMPARE(opened.jsonsetPage, refusal.isEmpty() ? jsonsetPage : -1);
}

void TestSystem::unbuiltFormDoesNothing()
{
    sysmain.sauth = SplitRights(QStringLiteral("0,1,2,3,4,5,6,7,8,99"));
    // A null opener means the form is not built; the click is then silent and PeopleType is not
    // set.
    TF_system::SetFormOpener(QStringLiteral("SpeedButton1"), nullptr);
    TF_system hub;
    hub.ButtonClick(QStringLiteral("SpeedButton1"));
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(opened.count, 0);
    QVERIFY(PeopleType.isEmpty());
}

void TestSystem::forcedUpdate_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("updaterThere");
    QTest::addColumn<int>("ends");
    QTest::newRow("cancel leaves the client running") << int(QMessageBox::Cancel) << true << 0;
    QTest::newRow("ok starts the updater and ends") << int(QMessageBox::Ok) << true << 1;
    QTest::newRow("ok without an updater keeps the client") << int(QMessageBox::Ok) << false << 0;
}

void TestSystem::forcedUpdate()
{
    QFETCH(int, answer);
    QFETCH(bool, updaterThere);
    QFETCH(int, ends);
    const QString written = UpdaterProgram() + QStringLiteral(".args");
    if (updaterThere) {
        QFile script(UpdaterProgram());
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its own arguments to its path plus ".args", which is the file the test
        // reads back as written.
        script.write("#!/bin/sh\necho \"$@\" > \"$0.args\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The address is set after the script is written and before the click that reads it.
    sysmain.svermsg = QStringLiteral("0"); // no update announced: the address is used anyway
    sysmain.upurl = QStringLiteral("https://127.0.0.1:8443/down/notejet.fmy");
    TF_system hub;
    hub.show();
    // Supplies the answer to the confirmation box that the click raises, so the test does not wait
    // for a user.
    MessageBox::queueAnswer(QMessageBox::StandardButton(answer));
    hub.findChild<QToolButton *>(QStringLiteral("SpeedButton9"))->click();
    QCOMPARE(MessageBox::shownTexts().value(0), QStringLiteral("除非出现特别异常情况，才需要强制升级修复"));
    QCOMPARE(m_ends, ends);
    if (ends) {
        // The updater runs as a separate process, so the test polls for up to 5000 ms until the
        // file has content.
        QVERIFY(QTest::qWaitFor([&] { return QFile(written).size() > 0; }, 5000));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The updater receives upurl as its only argument.
        QCOMPARE(file.readAll().trimmed(), sysmain.upurl.toUtf8());
    } else {
        QVERIFY(!QFile::exists(written));
    }
    // When no updater is there, a second message follows the warning, and the client keeps
    // running.
    QCOMPARE(MessageBox::shownTexts().size(), updaterThere ? 1 : 2);
}

QTEST_MAIN(TestSystem)
#include "tst_u_system.moc"
