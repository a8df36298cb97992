/*
 * Exercises the product editor dialog TF_spbase_add against the fixture's service, reading stored
 * rows back through Wspbase.getlistsel. An empty CurId gives the add form, and a set CurId with
 * CurSpbase gives the change form. The tests cover: the order of input checks and where focus
 * lands; the defaults written on save; refusals and network failures that leave the dialog open
 * with 保存 enabled again; one request per burst of presses; a reply that arrives after the dialog
 * closes; captions and visibility of the three custom fields taken from the settings tree; sizing;
 * number box input limits; and the category picker. Before every test, init() restores the
 * settings tree captured once after the fixture starts, clears CurId and CurSpbase, and fixes the
 * window sizes the dialog is sized from.
 */
#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_spbase_add.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/messagebox.h"
#include "session/u_jsonset.h"
#include "u_data.h"
#include "xhttp.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The session's settings tree, as a login reply would give it.
void useJsonset(const QString &tree)
{
    // The tree is loaded first and SetDisplayFormats() runs after it, so decimal places such as
    // num_dj and num_sl take effect from the new tree.
    LoadJsonset(json::parse(tree));
    SetDisplayFormats();
}

} // namespace

class TestSpbaseAdd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checksRunInOrder_data();
    void checksRunInOrder();
    void newProductRoundTrip();
    void changeRoundTrip();
    void changeKeepsLongTextsWhole();
    void refusalKeepsDialogOpen();
    void networkFailureEnablesSave();
    void doublePressStoresOnce();
    void lateReplyAfterClose();
    void customFields_data();
    void customFields();
    void moreOpensTheProductFieldSettings();
    void sizedFromMainWindow();
    void numberBoxesKeepToDecimals_data();
    void numberBoxesKeepToDecimals();
    void categoryComesFromPicker();
    void looksFinished();

private:
    void open();
    QLineEdit *box(const QString &field) const;
    QWidget *panel(const QString &field) const;
    QPushButton *saveButton() const { return m_dialog->findChild<QPushButton *>("btn_ok"); }
    // Presses 保存; true when a request went out and its reply came back.
    bool saveAndWait();
    // The products whose texts hold `keyword`, as the picker's method lists them.
    QJsonArray stored(const QString &keyword) const;
    QString insertDirectly(const QString &number, const QString &name) const;

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_spbase_add> m_dialog;
    QString m_jsonset;
};

void TestSpbaseAdd::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // Captures the settings as the fixture left them, so that init() can undo the trees that
    // customFields and numberBoxesKeepToDecimals load.
    m_jsonset = json::dump(sysmain.jsonset);
}

void TestSpbaseAdd::init()
{
    MessageBox::clearShown();
    useJsonset(m_jsonset);
    sysmain.url = m_fixture.service().url();
    CurId.clear();
    CurSpbase = Tspbase();
    // Fixed sizes keep the dialog's size predictable. sizedFromMainWindow overrides two of them.
    MainWidth = 1274;
    PageWidth = 1140;
    PageHeight = 700;
}

void TestSpbaseAdd::cleanup()
{
    m_dialog.reset();
    // Waits up to 10 s for requests still in flight so that their replies do not land in the next
    // test. Clock::setSource({}) undoes a Clock::setFixed.
    xhttp::finishRunningRequests(10000);
    Clock::setSource({});
}

void TestSpbaseAdd::open()
{
    m_dialog = std::make_unique<TF_spbase_add>();
    m_dialog->show();
    // Waiting for exposure and activation lets the focus checks and QTest::keyClicks reach the
    // dialog.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
}

QLineEdit *TestSpbaseAdd::box(const QString &field) const
{
    const QString name = "pnl_" + field + "_edt";
    // A field with a button, such as b_fenlei, is a ButtonEdit, and its inner line edit is
    // returned. Other fields are plain QLineEdits carrying the same "pnl_<field>_edt" name.
    if (auto *buttonEdit = m_dialog->findChild<ButtonEdit *>(name))
        return buttonEdit->lineEdit();
    return m_dialog->findChild<QLineEdit *>(name);
}

QWidget *TestSpbaseAdd::panel(const QString &field) const
{
    return m_dialog->findChild<QWidget *>("pnl_" + field);
}

bool TestSpbaseAdd::saveAndWait()
{
    saveButton()->click();
    // A button that is still enabled right after the click means the checks stopped the save
    // before any request. Otherwise the wait ends when the button comes back (refusal or failure)
    // or when the dialog is accepted, with a limit of 15 s.
    if (saveButton()->isEnabled())
        return false;
    return QTest::qWaitFor(
        [&] { return saveButton()->isEnabled() || m_dialog->result() == QDialog::Accepted; }, 15000);
}

QJsonArray TestSpbaseAdd::stored(const QString &keyword) const
{
    // The keyword in these tests is a product number. kcom is empty and ftype is ck.
    const QJsonObject reply =
        m_fixture.post({"s=Wspbase.getlistsel", "kcom=", "ftype=ck", "fkey=" + keyword});
    return reply.value("data").toObject().value("items").toArray();
}

QString TestSpbaseAdd::insertDirectly(const QString &number, const QString &name) const
{
    // Creates a product without the dialog and returns its id from data.id, or an empty string if
    // the reply has none.
    const QJsonObject reply =
        m_fixture.post({"s=wspbase.insert", "id=0", "b_spno=" + number, "b_spname=" + name, "b_cbprice=3.5",
                        "b_cgprice=4.25", "b_spprice=9", "b_kunum=12", "b_fenlei=饮料"});
    return reply.value("data").toObject().value("id").toString();
}

void TestSpbaseAdd::checksRunInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The name is checked before the number. A name of only spaces or tabs counts as empty.
    QTest::newRow("empty name") << ""
                                << "C-1"
                                << "请输入商品名称"
                                << "b_spname";
    QTest::newRow("blank name") << " \t "
                                << "C-1"
                                << "请输入商品名称"
                                << "b_spname";
    // With both boxes empty, only the name message appears: the checks stop at the first failure.
    QTest::newRow("name before number") << ""
                                        << ""
                                        << "请输入商品名称"
                                        << "b_spname";
    QTest::newRow("blank number") << "牛奶"
                                  << "   "
                                  << "请输入商品货号"
                                  << "b_spno";
}

void TestSpbaseAdd::checksRunInOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    open();
    box("b_spname")->setText(name);
    box("b_spno")->setText(number);
    // Focus starts on an unrelated box, so a move to the failing field can be seen.
    box("b_spxh")->setFocus();
    saveButton()->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget(), box(focus));
    QVERIFY(saveButton()->isEnabled());           // nothing was sent
    // b_fenlei stays empty, which shows that defaults are written only after the checks pass.
    QCOMPARE(box("b_fenlei")->text(), QString()); // and no default written
}

void TestSpbaseAdd::newProductRoundTrip()
{
    // With the clock fixed at 1765432109 s, the proposed number is "432109", its last six digits.
    Clock::setFixed(QDateTime::fromSecsSinceEpoch(1765432109));
    open();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("增加商品资料"));
    QCOMPARE(m_dialog->findChild<QLabel *>("l_title")->text(), QStringLiteral("增加商品资料"));
    QCOMPARE(m_dialog->findChild<QLabel *>("pnl_b_kunum_lab")->text(), QStringLiteral("初始库存"));
    QCOMPARE(box("b_spno")->text(), QStringLiteral("432109"));
    QVERIFY(!panel("b_kunum")->isHidden());

    // The number boxes open at "0" in the add form. Clearing them shows which defaults the save
    // writes back.
    for (const char *field : {"b_spprice", "b_cbprice", "b_kunum", "b_cgprice"}) {
        QCOMPARE(box(field)->text(), QStringLiteral("0"));
        box(field)->clear();
    }
    // Surrounding spaces are stored as typed, and the text with "=", "~" and "℃" survives the
    // round trip.
    box("b_spname")->setText(" 鲜牛奶 ");
    box("b_spother3")->setText("冷藏=2~6℃");
    QVERIFY(saveAndWait());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"保存成功"});
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));

    // The defaults are written into the boxes; the purchase price stays empty.
    QCOMPARE(box("b_fenlei")->text(), QStringLiteral("未分类"));
    for (const char *field : {"b_spprice", "b_cbprice", "b_kunum"})
        QCOMPARE(box(field)->text(), QStringLiteral("0"));
    // b_cgprice gets no default: it stays empty in the box, in CurSpbase and in the stored row.
    QCOMPARE(box("b_cgprice")->text(), QString());

    const QJsonArray rows = stored("432109");
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value("b_spname").toString(), QStringLiteral(" 鲜牛奶 "));
    QCOMPARE(row.value("b_fenlei").toString(), QStringLiteral("未分类"));
    QCOMPARE(row.value("b_spother3").toString(), QStringLiteral("冷藏=2~6℃"));
    QCOMPARE(CurSpbase.id, row.value("id").toString());
    QCOMPARE(CurSpbase.b_spname, QStringLiteral(" 鲜牛奶 "));
    QCOMPARE(CurSpbase.b_fenlei, QStringLiteral("未分类"));
    QCOMPARE(CurSpbase.b_kunum, QStringLiteral("0"));
    QCOMPARE(CurSpbase.b_cgprice, QString());
}

void TestSpbaseAdd::changeRoundTrip()
{
    const QString id = insertDirectly("E-1", "改前");
    QVERIFY(!id.isEmpty());
    CurId = id;
    CurSpbase =
        Tspbase{id, "E-1", "改前", "3.5", "4.25", "饮料", "690", "1L", "盒", "9", "12", "一", "二", "三"};
    open();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("修改商品资料"));
    QCOMPARE(m_dialog->findChild<QLabel *>("l_title")->text(), QStringLiteral("修改商品资料"));
    QCOMPARE(m_dialog->findChild<QLabel *>("pnl_b_kunum_lab")->text(), QStringLiteral("当前库存"));
    // In the change form the stock panel is hidden, yet its box still holds the stored stock.
    QVERIFY(panel("b_kunum")->isHidden());
    QCOMPARE(box("b_kunum")->text(), QStringLiteral("12"));
    QCOMPARE(box("b_cgprice")->text(), QStringLiteral("4.25"));
    QCOMPARE(box("b_cbprice")->text(), QStringLiteral("3.5"));
    QCOMPARE(box("b_spxh")->text(), QStringLiteral("1L"));
    QCOMPARE(box("b_spother2")->text(), QStringLiteral("二"));

    box("b_spname")->setText("改后");
    QVERIFY(saveAndWait());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"保存成功"});
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(CurSpbase.id, id);
    QCOMPARE(CurSpbase.b_spname, QStringLiteral("改后"));
    const QJsonArray rows = stored("E-1");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("b_spname").toString(), QStringLiteral("改后"));
    // Renaming leaves the stored stock at 12.
    QCOMPARE(rows.at(0).toObject().value("b_kunum").toDouble(), 12.0);
}

// The boxes' limits are for typing: a stored product's longer number and name stay whole,
// so that a save does not rename it.
void TestSpbaseAdd::changeKeepsLongTextsWhole()
{
    // 45 and 110 characters, both longer than the boxes allow when typing, as the comment above
    // says. Both must still load unchanged.
    const QString number = QString(45, QLatin1Char('9'));
    const QString name(110, QChar(u'名'));
    CurId = "7";
    CurSpbase =
        Tspbase{"7", number, name, "3.5", "4.25", "饮料", "690", "1L", "盒", "9", "12", "一", "二", "三"};
    open();
    QCOMPARE(box("b_spno")->text(), number);
    QCOMPARE(box("b_spname")->text(), name);
}

void TestSpbaseAdd::refusalKeepsDialogOpen()
{
    open();
    box("b_spname")->setText("重复的水");
    // 100001 already exists in the fixture's data, so the service refuses it.
    box("b_spno")->setText("100001");
    QVERIFY(saveAndWait());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"货号“100001”已经存在，请换一个货号"});
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), 0);
    QVERIFY(saveButton()->isEnabled());
    // CurSpbase already holds the typed name even though the save was refused.
    QCOMPARE(CurSpbase.b_spname, QStringLiteral("重复的水"));
}

void TestSpbaseAdd::networkFailureEnablesSave()
{
    // Port 1 on the loopback address, so the connection fails. Only the name is filled in; the
    // number is the one the dialog proposed.
    sysmain.url = QStringLiteral("https://127.0.0.1:1/");
    open();
    box("b_spname")->setText("断网");
    QVERIFY(saveAndWait());
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(m_dialog->isVisible());
}

void TestSpbaseAdd::doublePressStoresOnce()
{
    open();
    box("b_spname")->setText("双击");
    box("b_spno")->setText("D-1");
    // A double click followed by another click still leaves exactly one request running. The
    // presses after the first one change nothing.
    QTest::mouseDClick(saveButton(), Qt::LeftButton);
    saveButton()->click();
    QCOMPARE(xhttp::runningRequests(), 1);
    QVERIFY(QTest::qWaitFor([&] { return m_dialog->result() == QDialog::Accepted; }, 15000));
    QVERIFY(xhttp::finishRunningRequests(10000));
    QCOMPARE(stored("D-1").size(), 1);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"保存成功"});
}

void TestSpbaseAdd::lateReplyAfterClose()
{
    open();
    box("b_spname")->setText("晚到");
    box("b_spno")->setText("LATE-1");
    saveButton()->click();
    // Closes the dialog while the save request is in flight.
    m_dialog->reject();
    QVERIFY(xhttp::finishRunningRequests(10000) || QTest::qWaitFor([] { return !xhttp::runningRequests(); }));
    // The extra 50 ms lets any queued reply handling run before the checks. The dialog stays
    // Rejected, shows no message and sets no id.
    QTest::qWait(50);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(MessageBox::shownTexts(), QStringList());
    QCOMPARE(CurSpbase.id, QString());
}

void TestSpbaseAdd::customFields_data()
{
    QTest::addColumn<QString>("spbase"); // the section's JSON, empty: no section
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("shown"); // one digit per field

    QTest::newRow("titles and visibility")
        << R"({"b_spother1":{"title":"颜色","visible":true},"b_spother2":{"title":"产地","visible":false},)"
           R"("b_spother3":{"title":"","visible":true}})"
        << QStringList{"颜色", "产地", ""} << "101";
    QTest::newRow("no section") << "" << QStringList{"备用1", "备用2", "备用3"} << "111";
    QTest::newRow("member missing") << R"({"b_spother3":{"title":"备注","visible":false}})"
                                    << QStringList{"备用1", "备用2", "备注"} << "110";
    QTest::newRow("visible not a Boolean") << R"({"b_spother1":{"title":"等级","visible":"no"}})"
                                           << QStringList{"等级", "备用2", "备用3"} << "111";
}

void TestSpbaseAdd::customFields()
{
    QFETCH(QString, spbase);
    QFETCH(QStringList, captions);
    QFETCH(QString, shown);
    // Builds the tree by concatenation: mainset always, plus the spbase section and its closing
    // brace when one is given.
    useJsonset(spbase.isEmpty()
                   ? QStringLiteral(R"({"mainset":{"num_dj":2,"num_sl":2,"num_je":2}})")
                   : QStringLiteral(R"({"mainset":{"num_dj":2,"num_sl":2,"num_je":2},"spbase":)") + spbase +
                         '}');
    open();
    for (int i = 0; i < 3; ++i) {
        const QString field = QStringLiteral("b_spother%1").arg(i + 1);
        QCOMPARE(m_dialog->findChild<QLabel *>("pnl_" + field + "_lab")->text(), captions.at(i));
        QCOMPARE(panel(field)->isVisible(), shown.at(i) == '1');
    }
}

void TestSpbaseAdd::moreOpensTheProductFieldSettings()
{
    open();
    DialogDriver dialogs;
    // DialogDriver handles the modal settings dialog as it opens. The callback sets the first
    // caption, unticks the second field and presses btn_ok1.
    dialogs.expect<TF_jsonset>([](TF_jsonset &settings) {
        QCOMPARE(settings.windowTitle(), QStringLiteral("商品资料设置"));
        settings.findChild<QLineEdit *>("b_spother1")->setText("颜色");
        settings.findChild<QCheckBox *>("chk_b_spother2")->setChecked(false);
        settings.findChild<QPushButton *>("btn_ok1")->click();
    });
    // The checks run right after click() returns, so the new settings must already be applied to
    // the open editor by then.
    m_dialog->findChild<QPushButton *>("btn_sysset")->click();
    // Saved on the service and applied to the editor at once.
    QCOMPARE(m_dialog->findChild<QLabel *>("pnl_b_spother1_lab")->text(), QStringLiteral("颜色"));
    QVERIFY(!panel("b_spother2")->isVisible());
    QCOMPARE(MessageBox::lastText(), QStringLiteral("设置成功"));
}

void TestSpbaseAdd::sizedFromMainWindow()
{
    // Both values differ from init's, so the size is seen to follow them. The width is half of
    // 1275.
    MainWidth = 1275;
    PageHeight = 731;
    open();
    QCOMPARE(m_dialog->size(), QSize(638, 551)); // 637.5 rounds to the even 638
}

void TestSpbaseAdd::numberBoxesKeepToDecimals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // With num_dj 2, prices keep two places. With num_sl 0, stock takes whole numbers only, so
    // "7.5" loses the point and becomes "75". Letters are dropped, and at most twelve characters
    // are kept.
    QTest::newRow("price, two places") << "b_spprice"
                                       << "12.345"
                                       << "12.34";
    QTest::newRow("price, letters") << "b_cgprice"
                                    << "1a2"
                                    << "12";
    QTest::newRow("stock, whole numbers") << "b_kunum"
                                          << "7.5"
                                          << "75";
    QTest::newRow("twelve characters") << "b_cbprice"
                                       << "12345678901234"
                                       << "123456789012";
}

void TestSpbaseAdd::numberBoxesKeepToDecimals()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    useJsonset(QStringLiteral(R"({"mainset":{"num_dj":2,"num_sl":0,"num_je":2}})"));
    open();
    // The box is cleared first because it opens at "0" in the add form.
    box(field)->clear();
    QTest::keyClicks(box(field), typed);
    QCOMPARE(box(field)->text(), kept);
}

void TestSpbaseAdd::categoryComesFromPicker()
{
    open();
    QString caption;
    DialogDriver dialogs;
    dialogs.expect<TF_fenlei_sel>([&](TF_fenlei_sel &picker) {
        // The picker loads its list before the callback searches it.
        QVERIFY(MasterdataFixture::waitForRequests());
        caption = FenleiSelCaption;
        Dataset *rows = picker.cds_fenlei;
        // The empty loop leaves the dataset on the 零食 row, or at eof if there is none.
        for (rows->first(); !rows->eof() && rows->field("fname").text() != "零食"; rows->next()) {
        }
        picker.btn_ok()->click();
    });
    // Pressing the category box's button opens the picker. Afterwards the kind, the caption, the
    // chosen text and the focus are checked.
    m_dialog->findChild<ButtonEdit *>("pnl_b_fenlei_edt")->button()->click();
    QCOMPARE(FenleiSelKind, QStringLiteral("spfl"));
    QCOMPARE(caption, QStringLiteral("商品分类"));
    QCOMPARE(box("b_fenlei")->text(), QStringLiteral("零食"));
    QCOMPARE(m_dialog->focusWidget(), box("b_fenlei"));
}

// Saved as pictures when ZEPO_SHOTS names a folder.
void TestSpbaseAdd::looksFinished()
{
    open();
    // The add form is shot first. The second open() replaces that dialog through the unique_ptr,
    // showing the change form because CurId is now set.
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_spbase_add_new"));
    CurId = QStringLiteral("1");
    CurSpbase = Tspbase{"1",     "100001", "矿泉水", "0.9", "1", "饮料", "6901234500011",
                        "550ml", "瓶",     "2",      "240", "",  "",     ""};
    open();
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_spbase_add_change"));
}

QTEST_MAIN(TestSpbaseAdd)
#include "tst_u_spbase_add.moc"
