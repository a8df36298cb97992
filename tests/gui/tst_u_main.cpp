/*
 * Tests the main window Tf_main under Qt Test on an offscreen platform that main() sets up with
 * two screens. Each case gets a new ClientFixture and a new window, built in init after the shared
 * globals (sysmain, HelpList) are given their values. cleanup tears them down in reverse order.
 * Most cases call show() first, because that picks the size and opens the home page, and then act
 * through child widgets found by object name. Expected values come from the _data tables, and
 * globals such as DocType, MoneyType and CurId are read back to see what an action changed.
 */
#include "clientfixture.h"
#include "dialogdriver.h"

#include "platform/core/clock.h"
#include "platform/widgets/findbyname.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/urlopener.h"
#include "session/u_up.h"
#include "u_data.h"
#include "u_main.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Title that the l_title label shows while the home page is current; tests compare title() with it
// to tell that the home page was opened or is still open.
const QString Home = QStringLiteral("我的主页");

// Returns the screen whose name matches exactly, or nullptr when no screen has that name, so
// callers must check the result.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// A page of a later part of the program, for the rows that have none yet.
class StubPage : public QWidget
{
public:
    // The object name is what tests compare currentPage()->objectName() against, to see that a
    // factory installed with SetPageFactory was the one used.
    explicit StubPage(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("StubPage")); }
};

} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the rows that X runs once
// each, and init and cleanup wrap every case.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sizeRule_data();
    void sizeRule();
    void formShowSizesAndOpensHome();
    void smallScreenHidesRightBarUntilHome();
    void rightsChecked_data();
    void rightsChecked();
    void popRukuRechecksRight();
    void menusDrawnFromLabHide();
    void navigationTable_data();
    void navigationTable();
    void navigationByNameIgnoresCase();
    void homeTextsVerbatim_data();
    void homeTextsVerbatim();
    void homeLinks();
    void pageReplacedAndDeletedLater();
    void maximiseNeedsFrmbig();
    void rightBarToggle();
    void helpListOpensWebAddressesOnly();
    void statusTexts();
    void panelsPaintFillAndEdge_data();
    void panelsPaintFillAndEdge();
    void updatePromptOnce_data();
    void updatePromptOnce();

private:
    // findChild searches all descendants of the window and yields nullptr when the name is absent;
    // these helpers dereference the result directly, so a missing name ends the test with a crash
    // rather than a failed check.
    template <class T> T *child(const QString &name) { return m_main->findChild<T *>(name); }
    QString title() { return child<QLabel>(QStringLiteral("l_title"))->text(); }

    // Created before and destroyed after the window, so the window never outlives it.
    std::unique_ptr<ClientFixture> m_client;
    // Rebuilt for every case so widget state does not carry from one case into the next.
    std::unique_ptr<Tf_main> m_main;
};

void TestMain::init()
{
    m_client = std::make_unique<ClientFixture>();
    sysmain.suser = QStringLiteral("demo01");
    sysmain.sname = QStringLiteral("演示管理员");
    sysmain.svermsg = QStringLiteral("0");
    // Rights 0 to 8 and 99 let every guarded action through by default; cases that test refusals
    // overwrite sysmain.sauth with a shorter list before acting.
    sysmain.sauth = SplitRights(QStringLiteral("0,1,2,3,4,5,6,7,8,99"));
    // Three help entries, each a name before the equals sign and an address after it; the middle
    // one is a local file address, which helpListOpensWebAddressesOnly expects the window not to
    // open.
    HelpList = QStringList{QStringLiteral("使用帮助=https://www.example.com/help"),
                           QStringLiteral("本机文件=file:///etc/passwd"),
                           QStringLiteral("常见问题=https://e.example/faq")};
    // Built last, after every global above holds its value for this case.
    m_main = std::make_unique<Tf_main>();
}

void TestMain::cleanup()
{
    m_main.reset();
    // Pages the window replaced were queued with deleteLater; delivering those deletions here
    // destroys them while the client fixture still exists and before the next case starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_client.reset();
}

// Each row gives a screen width (the height is always 1200) and the placement SizeRule must
// return. Widths 1272 to 1929 keep the 1274 x 800 design size centred, e.g. x = (1929 - 1274) / 2
// = 327.5 -> 327 and y = (1200 - 800) / 2 = 200; 1271 and 1930 fill the work area and hide the
// right bar.
void TestMain::sizeRule_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("hideRightBar");
    QTest::addColumn<bool>("scale");
    // Screens 1200 high with a 40-pixel task bar at the bottom.
    QTest::newRow("1271 fills the work area") << 1271 << QRect(0, 0, 1271, 1160) << true << true;
    QTest::newRow("1272 design size") << 1272 << QRect(-1, 200, 1274, 800) << false << false;
    QTest::newRow("1929 design size") << 1929 << QRect(327, 200, 1274, 800) << false << false;
    QTest::newRow("1930 fills the work area") << 1930 << QRect(0, 0, 1930, 1160) << true << true;
    // 1931 x 0.7 = 1351.7 -> 1352; 1352 x 0.628 = 849.056 -> 849.
    QTest::newRow("1931 seventy percent") << 1931 << QRect(289, 175, 1352, 849) << false << true;
    // 70 percent of 2560 is 1792, and 1792 x 0.628 = 1125.376 -> 1125; centring gives x = (2560 -
    // 1792) / 2 = 384 and y = (1200 - 1125) / 2 = 37.5 -> 37.
    QTest::newRow("2560 seventy percent") << 2560 << QRect(384, 37, 1792, 1125) << false << true;
}

void TestMain::sizeRule()
{
    QFETCH(int, screenWidth);
    QFETCH(QRect, geometry);
    QFETCH(bool, hideRightBar);
    QFETCH(bool, scale);
    // SizeRule is static and takes the full screen rectangle and the work area (here 40 pixels
    // shorter), so the rule is checked without showing any window.
    const Tf_main::Placement placement =
        Tf_main::SizeRule(QRect(0, 0, screenWidth, 1200), QRect(0, 0, screenWidth, 1160));
    QCOMPARE(placement.geometry, geometry);
    QCOMPARE(placement.hideRightBar, hideRightBar);
    QCOMPARE(placement.scale, scale);
}

void TestMain::formShowSizesAndOpensHome()
{
    m_main->show();
    // On the 1600 x 900 primary screen the design size is kept and centred: x = (1600 - 1274) / 2
    // = 163, y = (900 - 800) / 2 = 50.
    QCOMPARE(m_main->geometry(), QRect(163, 50, 1274, 800));
    // After show() the globals MainWidth, MainHeight, PageWidth, PageHeight and ScaleRate must
    // equal the sizes actually on screen.
    QCOMPARE(MainWidth, m_main->width());
    QCOMPARE(MainHeight, m_main->height());
    auto *panel = child<QWidget>(QStringLiteral("PnlMain"));
    QCOMPARE(PageWidth, panel->width());
    QCOMPARE(PageHeight, panel->height());
    // With the design size kept, the scale is exactly 1274 / 1274 = 1.0.
    QCOMPARE(ScaleRate, m_main->width() / 1274.0);
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Zepo销售出库单打印管理软件"));
    QCOMPARE(MainWindow.data(), m_main.get());

    // The home page is opened last, and shows the right bar again even on a small screen.
    QCOMPARE(title(), Home);
    // The page must fill PnlMain, the area pages are placed in.
    QVERIFY(m_main->currentPage());
    QCOMPARE(m_main->currentPage()->objectName(), QStringLiteral("TF_index"));
    QCOMPARE(m_main->currentPage()->size(), panel->size());
    QVERIFY(child<QWidget>(QStringLiteral("Pnl_right"))->isVisible());
    QVERIFY(m_main->Timer1->isActive());
    QVERIFY(m_main->Timer_up->isActive());
}

void TestMain::smallScreenHidesRightBarUntilHome()
{
    // The offscreen configuration written in main puts this screen second, so the window has to be
    // moved to it and bound to it explicitly.
    QScreen *small = screenNamed(QStringLiteral("2-small"));
    QVERIFY(small);
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("1-wide"));
    // Moving to the small screen's corner and setting its screen before show() makes the sizing
    // take that screen rather than the primary one.
    m_main->move(small->geometry().topLeft());
    m_main->setScreen(small);
    m_main->show();
    // At 1200 pixels wide, which is not above 1271, the window fills the small screen's work area.
    QCOMPARE(m_main->geometry(), small->availableGeometry());
    // ScaleRate is the new width divided by the 1274 design width.
    QCOMPARE(ScaleRate, 1200 / 1274.0);
    // The resizer scaled the window's own parts: the close picture stays at the right edge.
    const QWidget *close = child<QWidget>(QStringLiteral("Image4"));
    QCOMPARE(close->geometry().right(), m_main->width() - 1);
    // The close picture's 38-pixel design width scales to 38 x 1200 / 1274 = 35.79..., rounded to
    // 36.
    QCOMPARE(close->width(), int(std::nearbyint(38 * 1200 / 1274.0)));
    // FormShow hid the right bar; opening the home page shows it again.
    QVERIFY(child<QWidget>(QStringLiteral("Pnl_right"))->isVisible());
    QCOMPARE(title(), Home);
    // The home page follows its narrower area: its pictures stay in sight.
    const QWidget *home = m_main->currentPage();
    // Image2's right edge lies left of the page's width, so that picture is inside the page's
    // visible area.
    QVERIFY(home->findChild<QWidget *>(QStringLiteral("Image2"))->geometry().right() < home->width());
}

// Columns: the picture to click, the refusal text expected (empty when none), the popup menu
// expected open (empty when none), and DocType afterwards, where keep means unchanged. The case
// runs with rights 0 and 2 only.
void TestMain::rightsChecked_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("docType");
    QTest::newRow("stock in opens its menu") << "Image3"
                                             << ""
                                             << "Pop_ruku"
                                             << "rk";
    QTest::newRow("stock out refused") << "Image7"
                                       << "您没有【出库权限】，请联系账本管理员。"
                                       << ""
                                       << "keep";
    QTest::newRow("stock query allowed") << "Image8"
                                         << ""
                                         << ""
                                         << "keep";
    QTest::newRow("money refused") << "Image9"
                                   << "您没有【应收应付权限】，请联系账本管理员。"
                                   << ""
                                   << "keep";
    QTest::newRow("customer prices refused") << "Image10"
                                             << "您没有【客户报价权限】，请联系账本管理员。"
                                             << ""
                                             << "keep";
    QTest::newRow("statistics refused") << "Image16"
                                        << "您没有【统计分析权限】，请联系账本管理员。"
                                        << ""
                                        << "keep";
    QTest::newRow("home allowed") << "Image2"
                                  << ""
                                  << ""
                                  << "keep";
    QTest::newRow("settings allowed") << "Image17"
                                      << ""
                                      << ""
                                      << "keep";
}

void TestMain::rightsChecked()
{
    QFETCH(QString, picture);
    QFETCH(QString, message);
    QFETCH(QString, menu);
    QFETCH(QString, docType);
    // Only rights 0 and 2 are held, replacing the full set given in init.
    sysmain.sauth = SplitRights(QStringLiteral("0,2"));
    m_main->show();
    // A marker value, so a click that leaves DocType alone can be told apart from one that sets
    // it.
    DocType = QStringLiteral("keep");
    // Messages raised during show() must not count toward this click.
    MessageBox::clearShown();
    child<QAbstractButton>(picture)->click();
    QCOMPARE(MessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(DocType, docType);
    // Every popup menu under the window must be hidden except the expected one; when the menu
    // column is empty, all of them must be hidden.
    for (QMenu *popup : m_main->findChildren<QMenu *>())
        QCOMPARE(popup->isVisible(), popup->objectName() == menu);
    if (!menu.isEmpty()) {
        // At the picture's lower-left corner.
        const QWidget *image = child<QWidget>(picture);
        QCOMPARE(child<QMenu>(menu)->pos(), image->mapToGlobal(QPoint(0, image->height())));
    }
}

void TestMain::popRukuRechecksRight()
{
    m_main->show();
    // Clicking Image2 opens the home page, so the page captured next is one this case opened.
    child<QAbstractButton>(QStringLiteral("Image2"))->click();
    const QWidget *home = m_main->currentPage();
    // With right 1 alone, showing Pop_ruku now takes the refusal path.
    sysmain.sauth = SplitRights(QStringLiteral("1"));
    MessageBox::clearShown();
    // popup() is called directly rather than through Image3, so the check seen here is the one
    // made as the menu is about to show.
    m_main->Pop_ruku->popup(QPoint(0, 0));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"没有【入库权限】请联系你的管理员！"});
    QCOMPARE(title(), Home);
    QVERIFY(m_main->currentPage() != home); // the home page was opened again
    // Closed here so no popup is left open when the window is destroyed.
    m_main->Pop_ruku->close();
}

void TestMain::menusDrawnFromLabHide()
{
    m_main->show();
    const auto *hide = child<QLabel>(QStringLiteral("Lab_hide"));
    QMenu *menu = m_main->Pop_tj;
    // Pop_tj holds eight items.
    QCOMPARE(menu->actions().size(), 8);
    // Polishing first makes actionGeometry report the sizes the style will really use.
    menu->ensurePolished();
    for (QAction *action : menu->actions())
        QCOMPARE(menu->actionGeometry(action).size(), QSize(hide->width() + 9, hide->height() + 9));
    // The trailing space in this item's text is part of the expected value.
    QCOMPARE(child<QAction>(QStringLiteral("MenuItem1"))->text(), QStringLiteral("付款单管理 "));
    QCOMPARE(child<QAction>(QStringLiteral("Mchukuadd"))->text(), QStringLiteral("商品出库开单"));
}

// Columns: the item's object name; DocType, MoneyType and CurId after pressing it (keep means
// unchanged, empty means cleared); whether the right bar ends up shown; and the title shown.
void TestMain::navigationTable_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("docType");
    QTest::addColumn<QString>("moneyType");
    QTest::addColumn<QString>("curId");
    QTest::addColumn<bool>("rightBar");
    QTest::addColumn<QString>("pageTitle");
    const QString keep = QStringLiteral("keep");
    const auto row = [&](const char *item, const QString &doc, const QString &money, const QString &id,
                         bool bar, const char *title) {
        QTest::newRow(item) << QString::fromLatin1(item) << doc << money << id << bar
                            << QString::fromUtf8(title);
    };
    row("Image8", keep, keep, keep, false, "库存查询");
    row("Image10", keep, keep, keep, false, "客户报价");
    row("Image17", keep, keep, keep, true, "系统设置");
    // Add items set DocType and clear CurId, while the list and detail items set only DocType.
    row("Mrukuadd", "rk", keep, "", true, "入库开单");
    row("Mrukulist", "rk", keep, keep, false, "入库单管理");
    row("Mrukuson", "rk", keep, keep, false, "入库明细查询");
    row("Mchukuadd", "ck", keep, "", true, "出库开单");
    row("Mchukulist", "ck", keep, keep, false, "出库单管理");
    row("Mchukuson", "ck", keep, keep, false, "出库明细查询");
    // Money items set both DocType and MoneyType: receivables pair ck with ys, payables pair rk
    // with yf.
    row("Men_ys_list", "ck", "ys", keep, false, "应收款管理");
    row("Men_ys_son", "ck", "ys", keep, false, "收款单查询");
    row("Men_yf_list", "rk", "yf", keep, false, "应付款管理");
    row("MenuItem1", "rk", "yf", keep, false, "付款单查询");
    row("Men_ys_list1", keep, keep, keep, false, "日月年简表统计");
    row("MenuItem6", keep, keep, keep, false, "商品出入库统计");
    row("Men_ys_son1", keep, keep, keep, false, "出库单统计");
    row("Men_yf_list1", keep, keep, keep, false, "入库单统计");
    row("MenuItem2", keep, "ys", keep, false, "应收款统计");
    row("MenuItem3", keep, "yf", keep, false, "应付款统计");
    row("MenuItem4", keep, "ys", keep, false, "收款单统计");
    row("MenuItem5", keep, "yf", keep, false, "付款单统计");
    // The lists set CurId to the document before they press these.
    row("ruku_addbtn", keep, keep, keep, true, "入库单修改");
    row("chuku_addbtn", keep, keep, keep, true, "出库单修改");
    row("spbase_log", keep, keep, keep, false, "库存调整记录");
}

void TestMain::navigationTable()
{
    QFETCH(QString, item);
    QFETCH(QString, docType);
    QFETCH(QString, moneyType);
    QFETCH(QString, curId);
    QFETCH(bool, rightBar);
    QFETCH(QString, pageTitle);
    // SetPageFactory returns true only for an item that opens a page; the stub stands in for that
    // item's page.
    QVERIFY(Tf_main::SetPageFactory(item, makePage<StubPage>));
    m_main->show();
    auto *bar = child<QWidget>(QStringLiteral("Pnl_right"));
    // The bar starts in the opposite state, so the comparison below proves the item itself showed
    // or hid it.
    bar->setVisible(!rightBar);
    // Chained assignment gives all three globals the keep marker.
    DocType = MoneyType = CurId = QStringLiteral("keep");
    // The name is lowercased before the lookup by name.
    QVERIFY(findbyname::press(MainWindow, item.toLower()));
    QCOMPARE(DocType, docType);
    QCOMPARE(MoneyType, moneyType);
    QCOMPARE(CurId, curId);
    QCOMPARE(bar->isVisible(), rightBar);
    QCOMPARE(title(), pageTitle);
    QCOMPARE(m_main->currentPage()->objectName(), QStringLiteral("StubPage"));
}

void TestMain::navigationByNameIgnoresCase()
{
    m_main->show();
    // Lower-case, mixed-case and upper-case forms of names are all found.
    for (const char *name :
         {"chuku_addbtn", "ruku_addbtn", "spbase_log", "mchukuadd", "mrukulist", "MCHUKULIST"})
        QVERIFY2(findbyname::find(MainWindow, QLatin1String(name)), name);
    // An upper-case name still reaches a button that exists but is hidden, so it is reachable only
    // by name.
    auto *hidden = qobject_cast<QPushButton *>(findbyname::find(MainWindow, QStringLiteral("CHUKU_ADDBTN")));
    QVERIFY(hidden && hidden->isHidden());

    // An item whose page is not built yet does nothing, whatever the values were.
    QVERIFY(Tf_main::SetPageFactory(QStringLiteral("Mchukuadd"), nullptr));
    CurId = QStringLiteral("20240101-120056");
    DocType.clear();
    QVERIFY(findbyname::press(MainWindow, QStringLiteral("mchukuadd")));
    QCOMPARE(title(), Home);
    QCOMPARE(CurId, QStringLiteral("20240101-120056"));
    QCOMPARE(DocType, QString());
    // False both for an item that opens a menu and for an unknown name.
    QVERIFY(!Tf_main::SetPageFactory(QStringLiteral("Image3"), makePage<StubPage>)); // opens a menu
    QVERIFY(!Tf_main::SetPageFactory(QStringLiteral("nothing"), makePage<StubPage>));
}

// Each row holds one home-page text, its expected colour (red heading or blue body) and whether it
// is bold; the text also names the row.
void TestMain::homeTextsVerbatim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("bold");
    const QColor red(0xD4, 0, 0);
    const QColor blue(0, 0x33, 0xCC);
    const auto row = [&](const char *text, const QColor &color, bool bold) {
        QTest::newRow(text) << QString::fromUtf8(text) << color << bold;
    };
    row("操作流程 快速入门", red, true);
    row("第一步：设置好基础资料，在【系统设置】里面。", blue, true);
    row("（基础资料包括 商品基础资料、客户基础资料、供应商基础资料等）", blue, false);
    row("第二步：录商品出入库单据。", blue, true);
    row("（根据你的进货和销售，按实际情况进行商品入库、商品出库操作）", blue, false);
    row("第三步：熟悉软件中的查询和报表工具，从多角度了解企业商品出入库情况。", blue, true);
    row("（软件会根据你的商品入库和商品出库详细，进行自动统计分析 ，生成汇总表和实时库存表，不需要手功计算）",
        blue, false);
    row("第四步：学会使用高级工具", blue, true);
    row("1、客户报价模块，可以为每一个客户每一个商品单独指定销售价格，在商品出库时，自动调用客户商品报价。",
        blue, false);
    row("2、出库单模板自定义，可以复制系统默认模板后，进行手动自定义修改模板样式。", blue, false);
    row("3、应收应付模块，在出库和入库开单后，会自动生成，应收应付款单，可以在应收应付模块管理。", blue,
        false);
    row("4、所有界面，！！更多！！！按钮里面提供了更多实用的功能，有高级使用的用户需要尽快熟悉。", blue,
        false);
}

void TestMain::homeTextsVerbatim()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(bool, bold);
    m_main->show();
    // Labels are searched among all descendants of the current page, which after show() is the
    // home page.
    const QList<QLabel *> labels = m_main->currentPage()->findChildren<QLabel *>();
    // Exact text match, so any change in wording or punctuation fails the row.
    const auto found =
        std::find_if(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == text; });
    QVERIFY(found != labels.end());
    // The colour checked is the one the label's palette gives its foreground role.
    QCOMPARE((*found)->palette().color((*found)->foregroundRole()), color);
    QCOMPARE((*found)->font().bold(), bold);
}

void TestMain::homeLinks()
{
    m_main->show();
    QWidget *home = m_main->currentPage();
    auto *picture = home->findChild<QWidget *>(QStringLiteral("img_wx"));
    // The picture starts hidden, and a click on Image1 shows it.
    QVERIFY(!picture->isVisible());
    QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("Image1")), Qt::LeftButton);
    QVERIFY(picture->isVisible());
    // In test mode urlopener records addresses instead of opening them, and opened() reads them
    // back.
    urlopener::setTestMode(true);
    home->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    QTest::mouseClick(home->findChild<QWidget *>(QStringLiteral("Image2")), Qt::LeftButton);
    // Button1 and Image2 each open one address, listed in the order they were clicked.
    QCOMPARE(urlopener::opened(), (QStringList{"https://zepo.example/", "https://zepo.example/chat"}));
}

void TestMain::pageReplacedAndDeletedLater()
{
    m_main->show();
    // QPointer turns null when the page is destroyed, which lets the case see when deletion
    // happens.
    QPointer<QWidget> home = m_main->currentPage();
    m_main->ShowChild(makePage<StubPage>, QStringLiteral("出库单修改"));
    QCOMPARE(title(), QStringLiteral("出库单修改"));
    // Right after the switch the old page is only hidden, not yet deleted.
    QVERIFY(home && home->isHidden());
    QCOMPARE(m_main->currentPage()->objectName(), QStringLiteral("StubPage"));
    // Delivering the queued deletions destroys it, showing that the old page was handed to
    // deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!home);

    // A page that fails to build leaves the area empty and the title as it was.
    m_main->ShowChild([](QWidget *) -> QWidget * { throw std::runtime_error("no"); },
                      QStringLiteral("库存查询"));
    // The exception from the factory does not leave ShowChild: the title keeps its previous value
    // and no page is current.
    QCOMPARE(title(), QStringLiteral("出库单修改"));
    QVERIFY(!m_main->currentPage());
}

void TestMain::maximiseNeedsFrmbig()
{
    m_main->show();
    const QSize shown = m_main->size();
    auto *maximise = child<QAbstractButton>(QStringLiteral("Image11"));
    // With frmbig off, Image11 only shows a message and the size stays as it was.
    sysmain.frmbig = false;
    MessageBox::clearShown();
    maximise->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"请在系统设置里面，设置允许最大化"});
    QCOMPARE(m_main->size(), shown);

    // With frmbig on, one click fills the screen's work area and the page follows PnlMain's new
    // size; a second click goes back to MainWidth x MainHeight, the size show() chose.
    sysmain.frmbig = true;
    maximise->click();
    const QScreen *screen = m_main->screen();
    QCOMPARE(m_main->geometry(), screen->availableGeometry());
    QCOMPARE(m_main->currentPage()->size(), child<QWidget>(QStringLiteral("PnlMain"))->size());
    maximise->click();
    QCOMPARE(m_main->size(), QSize(MainWidth, MainHeight));
    QCOMPARE(m_main->size(), shown);
}

void TestMain::rightBarToggle()
{
    m_main->show();
    auto *bar = child<QWidget>(QStringLiteral("Pnl_right"));
    auto *hide = child<QLabel>(QStringLiteral("Lab_hide"));
    auto *panel = child<QWidget>(QStringLiteral("PnlMain"));
    // PageWidth is copied before the toggle so the case can check that the global is left alone.
    const int pageWidth = PageWidth;
    const int withBar = panel->width();
    // A click on Lab_hide toggles the bar and its own text, and PnlMain takes or gives back
    // exactly the bar's width.
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!bar->isVisible());
    QCOMPARE(hide->text(), QStringLiteral("显示右边栏"));
    QCOMPARE(panel->width(), withBar + bar->width());
    QCOMPARE(m_main->currentPage()->width(), panel->width());
    QCOMPARE(PageWidth, pageWidth); // the sizes of FormShow stay
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(bar->isVisible());
    QCOMPARE(hide->text(), QStringLiteral("隐藏右边栏"));
    QCOMPARE(panel->width(), withBar);
}

void TestMain::helpListOpensWebAddressesOnly()
{
    m_main->show();
    auto *list = child<QListWidget>(QStringLiteral("List_help"));
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("使用帮助"));
    // Each row is as tall as Lab_hide plus 10 pixels.
    QCOMPARE(list->item(0)->sizeHint().height(), child<QLabel>(QStringLiteral("Lab_hide"))->height() + 10);
    urlopener::setTestMode(true);
    // Rows 0 and 2 hold web addresses; row 1 is the local file entry, and -1 and 7 lie outside the
    // list, so none of these three opens anything.
    for (int row : {0, 1, 2, -1, 7})
        m_main->List_helpClick(row);
    QCOMPARE(urlopener::opened(), (QStringList{"https://www.example.com/help", "https://e.example/faq"}));
}

void TestMain::statusTexts()
{
    // Clock::setFixed pins the time the window reads, so the labels' text is known in advance.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)));
    m_main->show();
    QCOMPARE(child<QLabel>(QStringLiteral("L_info"))->text(),
             QStringLiteral("当前登陆用户：demo01-演示管理员"));
    // The time is shown to the minute, with seconds dropped and a trailing space.
    QCOMPARE(child<QLabel>(QStringLiteral("L_time"))->text(), QStringLiteral("电脑时间:2024-03-05 08:07 "));
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 0)));
    // The timer slot is called directly instead of waiting out the 10-second interval checked
    // below.
    m_main->Timer1Timer();
    QCOMPARE(child<QLabel>(QStringLiteral("L_time"))->text(), QStringLiteral("电脑时间:2024-03-05 08:09 "));
    QCOMPARE(m_main->Timer1->interval(), 10000);
}

// Each row names a panel, a point in it and the colour expected at that point of the window's
// rendering.
void TestMain::panelsPaintFillAndEdge_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QPoint>("inside"); // from the panel's top left; negative from its bottom right
    QTest::addColumn<QColor>("colour");
    QTest::newRow("title fill") << "pnl_title" << QPoint(4, 4) << QColor(0xEE, 0xF5, 0xF9);
    QTest::newRow("title bottom line") << "pnl_title" << QPoint(4, -1) << QColor(0xC9, 0xDC, 0xE6);
    QTest::newRow("status fill") << "pnl_status" << QPoint(4, 4) << QColor(0x1B, 0x6C, 0x8E);
    QTest::newRow("right bar fill") << "Pnl_right" << QPoint(4, 4) << QColor(0xF4, 0xF8, 0xFB);
    QTest::newRow("right bar left line") << "Pnl_right" << QPoint(0, 4) << QColor(0xD5, 0xE3, 0xEB);
}

void TestMain::panelsPaintFillAndEdge()
{
    QFETCH(QString, panel);
    QFETCH(QPoint, inside);
    QFETCH(QColor, colour);
    m_main->show();
    auto *widget = child<QWidget>(panel);
    // Negative coordinates count back from the far edge: y = -1 on a panel 40 high gives 40 - 1 =
    // 39, its last row.
    const QPoint at(inside.x() < 0 ? widget->width() + inside.x() : inside.x(),
                    inside.y() < 0 ? widget->height() + inside.y() : inside.y());
    // The whole window is grabbed so the panel's pixels are as drawn inside it, and the point is
    // mapped into window coordinates.
    const QImage face = m_main->grab().toImage();
    QCOMPARE(face.pixelColor(widget->mapTo(m_main.get(), at)), colour);
}

void TestMain::updatePromptOnce_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("prompts");
    // An svermsg of "0" means there is nothing to announce, so no prompt appears; other notes,
    // even when left empty, prompt once.
    QTest::newRow("no update") << "0" << 0;
    QTest::newRow("notes") << "1. 新增出库单模板\n2. 修复打印" << 1;
    QTest::newRow("empty notes") << "" << 1;
}

void TestMain::updatePromptOnce()
{
    QFETCH(QString, notes);
    QFETCH(int, prompts);
    // svermsg is set before show(), which starts Timer_up.
    sysmain.svermsg = notes;
    m_main->show();
    int shown = 0;
    bool timerStopped = false;
    // Each prompt expected is answered "暂时不升级"; one more fails the test.
    DialogDriver dialogs;
    // One expectation per prompt; each records whether Timer_up had stopped by the time the dialog
    // appeared, then presses btn_save1.
    for (int prompt = 0; prompt < prompts; ++prompt) {
        dialogs
            .expect<TF_up>([&](TF_up &) {
                ++shown;
                timerStopped = !m_main->Timer_up->isActive();
            })
            .thenClick(QStringLiteral("btn_save1"));
    }
    // Waiting 3.5 seconds while events are processed lets Timer_up fire and its prompt be
    // answered.
    QTest::qWait(3500);
    QCOMPARE(shown, prompts);
    // Checked only when a prompt was expected, since otherwise the handler never ran.
    if (prompts)
        QVERIFY(timerStopped);
}

// Sets up the offscreen platform before QApplication exists, then runs every case.
int main(int argc, char *argv[])
{
    // A screen of 1600 x 900, where the main window keeps its design size, and a small one.
    QTemporaryFile screens;
    // If the temporary file cannot be opened, the platform variable is not set, and the default
    // platform and screens are used.
    if (screens.open()) {
        // The offscreen platform orders its screens by name; the first is the primary one.
        screens.write(R"({"screens": [
            {"name": "1-wide", "x": 0, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "dpr": 1},
            {"name": "2-small", "x": 1600, "y": 0, "width": 1200, "height": 800, "logicalDpi": 96, "dpr": 1}]})");
        // Flushed so the platform can read the whole file when QApplication starts; the file stays
        // on disk until screens goes out of scope at the end of main.
        screens.flush();
        // QT_QPA_PLATFORM is read when QApplication is constructed, so it has to be set before the
        // next line.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestMain test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_u_main.moc"
