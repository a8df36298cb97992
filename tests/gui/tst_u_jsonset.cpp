// The settings dialog with canned replies: the tabs each JsonsetPage shows, what each
// tab loads, the exact tree each save sends, what the general tab writes to
// hdd_set.ini, and a refused save.

#include "cannedreplies.h"
#include "clientfixture.h"

#include "platform/core/json.h"
#include "platform/widgets/messagebox.h"
#include "session/u_jsonset.h"
#include "u_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// JSON written with ' for ", as the tree is spelled in the cases.
QString quoted(QString text)
{
    // Turns every ' into ", so the cases can spell JSON without escaping; no literal apostrophe
    // survives, and a \' written in a case becomes \", the JSON escape for a quote inside a value.
    return text.replace(QLatin1Char('\''), QLatin1Char('"'));
}

// Builds one member with visible as a bare JSON literal, e.g. field("X", false) gives
// {'title':'X','visible':false}.
QString field(const char *title, bool visible)
{
    return QStringLiteral("{'title':'%1','visible':%2}")
        .arg(QString::fromUtf8(title), visible ? "true" : "false");
}

// The general tab's section: the counts 2 and 3 match formats with two and three digits after the
// point, and generalTabLoads expects these counts in Spin_danjia and Spin_shuliang.
const QString Mainset =
    "'mainset':{'num_dj':2,'num_sl':3,'num_je':2,'sys_djformat':'#0.00','sys_slformat':'#0.000'}";
// Product fields with b_spother2 and b_spno hidden, so both of their check boxes are expected
// unticked.
const QString Spbase = "'spbase':{'b_spother1':" + field("产地", true) +
                       ",'b_spother2':" + field("规格", false) + ",'b_spother3':" + field("批次", true) +
                       ",'b_spno':" + field("编号", false) + "}";
// Inbound fields; only fother3 is hidden.
const QString Ruku = "'ruku':{'fother1':" + field("车号", true) + ",'fother2':" + field("司机", true) +
                     ",'fother3':" + field("备注", false) + "}";
// Outbound fields; fother2 is hidden, which fieldTabsLoad reads as an unticked ckchk_fother2.
const QString Chuku = "'chuku':{'fother1':" + field("送货人", true) + ",'fother2':" + field("电话", false) +
                      ",'fother3':" + field("地址", true) + "}";
// Receipt fields; mother3 and mother4 are hidden.
const QString Money = "'money':{'mother1':" + field("经手人", true) + ",'mother2':" + field("账户", true) +
                      ",'mother3':" + field("票号", false) + ",'mother4':" + field("备用", false) + "}";
// Expected saves are compared as exact strings, so the section order here must come back unchanged
// in every jsonstr sent.
const QString Full = "{" + Mainset + "," + Spbase + "," + Ruku + "," + Chuku + "," + Money + "}";

} // namespace

// Each slot gets fresh fixtures from init and opens one dialog through open; cleanup waits for any
// request still out before tearing everything down.
class TestJsonset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabsShown_data();
    void tabsShown();
    void sizedFromThePage();
    void fieldTabsLoad();
    void missingMemberStopsTheLoad();
    void fieldTabsSave_data();
    void fieldTabsSave();
    void switchingBackDiscardsEdits();
    void generalTabLoads();
    void generalTabSaves();
    void subAccountKeepsTheDecimals();
    void unlistedFontIsKept();
    void pageSizeKeptInRange_data();
    void pageSizeKeptInRange();
    void refusedSaveKeepsTheNewValues();

private:
    // Loads tree into the global settings, then builds and shows the dialog on tab page; the
    // settings go in first because the dialog reads them as it is built.
    void open(int page, const QString &tree = Full);
    // Finds a dialog child by type and object name; yields null when none matches.
    template <class T> T *child(const char *name) const { return m_dialog->findChild<T *>(name); }
    // Presses the save button and gives the jsonstr sent.
    QString save(const char *button);
    // The whole hdd_set.ini as UTF-8 text, or an empty string when the file can't be opened.
    QString iniText() const;

    // cleanup frees these by hand: dialog first, then the canned replies, then the client.
    std::unique_ptr<ClientFixture> m_client;
    std::unique_ptr<CannedReplies> m_canned;
    std::unique_ptr<TF_jsonset> m_dialog;
};

// Every test starts from the same session: a canned success for wkuser.jsonset, no recorded
// message boxes, and fixed font, page size and rights; the rights list here enables Group_allset,
// which subAccountKeepsTheDecimals narrows.
void TestJsonset::init()
{
    m_client = std::make_unique<ClientFixture>();
    m_canned = std::make_unique<CannedReplies>();
    m_canned->answer("wkuser.jsonset", CannedReplies::success(R"("msg":"设置成功")"));
    MessageBox::clearShown();
    sysmain.token = "tok";
    sysmain.sauth = SplitRights("0,1,2,3,4,5,6,7,8,99");
    sysmain.font = "default";
    sysmain.fontsize = 10;
    sysmain.perpage = "20";
    sysmain.frmbig = false;
}

void TestJsonset::cleanup()
{
    // Waiting first lets a reply still in flight land while the dialog exists; a test that left
    // one unanswered fails here.
    QVERIFY(CannedReplies::waitForRequests());
    m_dialog.reset();
    m_canned.reset();
    m_client.reset();
    // Clears the sizes sizedFromThePage sets, so later dialogs are not sized from them.
    PageWidth = PageHeight = 0;
}

void TestJsonset::open(int page, const QString &tree)
{
    // The tree is parsed once quoted has turned ' into ", and the display formats are set from it
    // before the dialog exists.
    LoadJsonset(json::parse(quoted(tree)));
    SetDisplayFormats();
    JsonsetPage = page;
    m_dialog = std::make_unique<TF_jsonset>();
    m_dialog->show();
}

QString TestJsonset::save(const char *button)
{
    // Counting requests before the click tells a save that sent nothing apart from one that did;
    // "nothing sent" then fails any comparison against an expected tree.
    const int before = int(m_canned->requests().size());
    child<QPushButton>(button)->click();
    if (!CannedReplies::waitForRequests() || m_canned->requests().size() == before)
        return QStringLiteral("nothing sent");
    const auto &sent = m_canned->requests().last().fields;
    // Empty when the request carried no jsonstr field.
    return sent.value("jsonstr");
}

QString TestJsonset::iniText() const
{
    QFile file(HddSetIni.fileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tab 0 (products) stays visible on every page, joined by the page's own tab; page 0 shows tab 0
// alone. The caption is both the window title and the text of l_title.
void TestJsonset::tabsShown_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QString>("caption");
    QTest::newRow("0 products") << 0 << QList<int>{0} << "商品资料设置";
    QTest::newRow("1 general") << 1 << QList<int>{0, 1} << "系统常用设置";
    QTest::newRow("2 inbound") << 2 << QList<int>{0, 2} << "入库单设置";
    QTest::newRow("3 outbound") << 3 << QList<int>{0, 3} << "出库单设置";
    QTest::newRow("4 receipts") << 4 << QList<int>{0, 4} << "收付款单设置";
}

void TestJsonset::tabsShown()
{
    QFETCH(int, page);
    QFETCH(QList<int>, visible);
    QFETCH(QString, caption);
    open(page);
    auto *tabs = child<QTabWidget>("page_set");
    QList<int> shown;
    // Collects the indices of visible tabs, e.g. page 3 gives {0, 3}.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            shown << i;
    QCOMPARE(shown, visible);
    QCOMPARE(tabs->currentIndex(), page);
    QCOMPARE(m_dialog->windowTitle(), caption);
    QCOMPARE(child<QLabel>("l_title")->text(), caption);
}

void TestJsonset::sizedFromThePage()
{
    PageWidth = 1014;
    PageHeight = 652;
    open(0);
    // 1014 / 3 + 140 = 478, times 1.23 = 587.94
    QCOMPARE(m_dialog->size(), QSize(478, 588));
}

// The outbound page loads its own ck-prefixed fields and the ck-prefixed copies of the product
// fields at once, while the products tab's boxes stay empty until that tab becomes current.
void TestJsonset::fieldTabsLoad()
{
    open(3);
    QCOMPARE(child<QLineEdit>("ckfother1")->text(), QStringLiteral("送货人"));
    QVERIFY(!child<QCheckBox>("ckchk_fother2")->isChecked());
    QCOMPARE(child<QLineEdit>("ckfb_spother2")->text(), QStringLiteral("规格"));
    QVERIFY(!child<QCheckBox>("ckchk_fb_spother2")->isChecked());
    // b_spno is hidden in Full, so its outbound check is unticked.
    QVERIFY(!child<QCheckBox>("ckchk_fb_spno")->isChecked());
    QVERIFY(child<QLineEdit>("b_spother1")->text().isEmpty()); // loaded when shown
    child<QTabWidget>("page_set")->setCurrentIndex(0);
    QCOMPARE(child<QLineEdit>("b_spother1")->text(), QStringLiteral("产地"));
    QVERIFY(child<QCheckBox>("chk_b_spother3")->isChecked());
    QCOMPARE(child<QLineEdit>("b_spother1")->maxLength(), 60);
    QCOMPARE(child<QCheckBox>("chk_b_spother1")->text(), QStringLiteral("是否显示"));
}

void TestJsonset::missingMemberStopsTheLoad()
{
    // broken lacks b_spother2, b_spno and mother2 to mother4.
    const QString broken = "{'spbase':{'b_spother1':" + field("产地", true) +
                           ",'b_spother3':" + field("批次", true) +
                           "},'money':{'mother1':" + field("经手人", true) + "}}";
    open(4, broken);
    // The receipts tab names the first missing member and stops, after mother1 was already filled.
    QCOMPARE(MessageBox::shownTexts(), QStringList{"设置内容不完整，缺少【money.mother2】"});
    QCOMPARE(child<QLineEdit>("mother1")->text(), QStringLiteral("经手人"));
    // The inbound and outbound tabs say nothing.
    m_dialog.reset();
    MessageBox::clearShown();
    open(2, broken);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(child<QLineEdit>("fb_spother1")->text(), QStringLiteral("产地"));
    // Saving makes the missing members.
    const QString sent = save("btn_ok2");
    // A missing product field is saved with an empty title and unticked; b_spno gets the title 货号
    // instead of an empty one.
    QVERIFY2(sent.contains(quoted("'b_spother2':{'title':'','visible':false}")), qPrintable(sent));
    QVERIFY2(sent.contains(quoted("'b_spno':{'title':'货号','visible':false}")), qPrintable(sent));
}

void TestJsonset::fieldTabsSave_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QStringList>("edits"); // "box=text" sets an edit, "box" ticks or unticks a check
    QTest::addColumn<QString>("jsonstr");
    // The edit types 尺寸 "大"; the expected \\' becomes \" after quoted, the JSON escape of that
    // quote. Toggling flips b_spother2 from hidden to shown and b_spother3 from shown to hidden;
    // every other section comes back as given.
    QTest::newRow("products") << 0 << Full
                              << QStringList{"b_spother2=尺寸 \"大\"", "chk_b_spother2", "chk_b_spother3"}
                              << "{" + Mainset + ",'spbase':{'b_spother1':" + field("产地", true) +
                                     ",'b_spother2':{'title':'尺寸 \\'大\\'','visible':true},'b_spother3':" +
                                     field("批次", false) + ",'b_spno':" + field("编号", false) + "}," +
                                     Ruku + "," + Chuku + "," + Money + "}";
    // With no spbase in the tree, saving the products tab appends one after mainset: three empty
    // hidden fields and b_spno titled 货号 and shown.
    QTest::newRow("products without spbase")
        << 0 << "{" + Mainset + "}" << QStringList()
        << "{" + Mainset + ",'spbase':{'b_spother1':" + field("", false) +
               ",'b_spother2':" + field("", false) + ",'b_spother3':" + field("", false) +
               ",'b_spno':" + field("货号", true) + "}}";
    // Missing sections are appended after mainset, ruku before spbase; toggling chk_fb_spno shows
    // b_spno.
    QTest::newRow("inbound without ruku and spbase")
        << 2 << "{" + Mainset + "}" << QStringList{"fother1=车号", "chk_fother1", "chk_fb_spno"}
        << "{" + Mainset + ",'ruku':{'fother1':" + field("车号", true) + ",'fother2':" + field("", false) +
               ",'fother3':" + field("", false) + "},'spbase':{'b_spother1':" + field("", false) +
               ",'b_spother2':" + field("", false) + ",'b_spother3':" + field("", false) +
               ",'b_spno':" + field("货号", true) + "}}";
    // Clearing ckfb_spother1 saves an empty title that stays shown, renaming fother2 keeps it
    // hidden, and toggling ckchk_fb_spno shows b_spno while its title 编号 is kept.
    QTest::newRow("outbound keeps the number's title")
        << 3 << Full << QStringList{"ckfother2=手机", "ckchk_fb_spno", "ckfb_spother1="}
        << "{" + Mainset + ",'spbase':{'b_spother1':" + field("", true) +
               ",'b_spother2':" + field("规格", false) + ",'b_spother3':" + field("批次", true) +
               ",'b_spno':" + field("编号", true) + "}," + Ruku +
               ",'chuku':{'fother1':" + field("送货人", true) + ",'fother2':" + field("手机", false) +
               ",'fother3':" + field("地址", true) + "}," + Money + "}";
    // Renaming mother4 and toggling ck_mother4 changes only that member.
    QTest::newRow("receipts") << 4 << Full << QStringList{"mother4=项目", "ck_mother4"}
                              << "{" + Mainset + "," + Spbase + "," + Ruku + "," + Chuku +
                                     ",'money':{'mother1':" + field("经手人", true) +
                                     ",'mother2':" + field("账户", true) +
                                     ",'mother3':" + field("票号", false) +
                                     ",'mother4':" + field("项目", true) + "}}";
}

void TestJsonset::fieldTabsSave()
{
    QFETCH(int, page);
    QFETCH(QString, tree);
    QFETCH(QStringList, edits);
    QFETCH(QString, jsonstr);
    open(page, tree);
    for (const QString &edit : edits) {
        const QString name = edit.section('=', 0, 0);
        if (edit.contains('='))
            child<QLineEdit>(qPrintable(name))->setText(edit.section('=', 1));
        else
            child<QCheckBox>(qPrintable(name))->toggle();
    }
    // Indexed by page, so the order must follow the JsonsetPage numbers 0 to 4.
    const char *const buttons[] = {"btn_ok1", "btn_ok", "btn_ok2", "btn_ok3", "btn_money"};
    const QString sent = save(buttons[page]);
    QCOMPARE(sent, quoted(jsonstr));
    // The global tree now holds exactly what was sent.
    QCOMPARE(json::dump(sysmain.jsonset), sent);
    const auto &fields = m_canned->requests().last().fields;
    QCOMPARE(fields.value("token"), QStringLiteral("tok"));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"设置成功"});
    // A successful save shows the reply's msg and accepts the dialog.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

// Leaving a tab and coming back reloads it from the stored tree, dropping unsaved text.
void TestJsonset::switchingBackDiscardsEdits()
{
    open(2);
    child<QLineEdit>("fother1")->setText("改了没存");
    auto *tabs = child<QTabWidget>("page_set");
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    QCOMPARE(child<QLineEdit>("fother1")->text(), QStringLiteral("车号"));
}

// Session values fill the general tab: perpage "50" becomes the spin value 50, while the decimal
// counts come from mainset in Full.
void TestJsonset::generalTabLoads()
{
    sysmain.font = "黑体";
    sysmain.fontsize = 12;
    sysmain.perpage = "50";
    sysmain.frmbig = true;
    open(1);
    QStringList fonts;
    for (int i = 0; i < child<QComboBox>("box_font")->count(); ++i)
        fonts << child<QComboBox>("box_font")->itemText(i);
    QCOMPARE(fonts, TF_jsonset::FontNames);
    QCOMPARE(child<QComboBox>("box_font")->currentText(), QStringLiteral("黑体"));
    QCOMPARE(child<QSpinBox>("Spin_fontsize")->value(), 12);
    QCOMPARE(child<QSpinBox>("Spin_perpage")->value(), 50);
    QCOMPARE(child<QSpinBox>("Spin_danjia")->value(), 2);
    QCOMPARE(child<QSpinBox>("Spin_shuliang")->value(), 3);
    QVERIFY(child<QCheckBox>("ck_frmbig")->isChecked());
    // Enabled under the rights set in init.
    QVERIFY(child<QGroupBox>("Group_allset")->isEnabled());
    QCOMPARE(child<QSpinBox>("Spin_fontsize")->minimum(), 7);
    QCOMPARE(child<QSpinBox>("Spin_fontsize")->maximum(), 14);
    QCOMPARE(child<QSpinBox>("Spin_danjia")->maximum(), 4);
}

void TestJsonset::generalTabSaves()
{
    // "mainset" keeps its place and loses what the service had added to it.
    open(1, "{'spbase':{},'mainset':{'num_dj':2,'num_sl':3,'num_je':1,'other':5},'money':{}}");
    child<QComboBox>("box_font")->setCurrentText("微软雅黑");
    child<QSpinBox>("Spin_fontsize")->setValue(13);
    child<QSpinBox>("Spin_perpage")->setValue(50);
    child<QCheckBox>("ck_frmbig")->setChecked(true);
    child<QSpinBox>("Spin_danjia")->setValue(4);
    child<QSpinBox>("Spin_shuliang")->setValue(0);
    // Spin_danjia 4 gives '#0.0000', and Spin_shuliang 0 gives '#0.' with nothing after the point.
    const QString sent = save("btn_ok");
    QCOMPARE(sent, quoted("{'spbase':{},'mainset':{'num_dj':4,'num_sl':0,'num_je':1,'sys_djformat':'#0.0000',"
                          "'sys_slformat':'#0.'},'money':{}}"));
    QCOMPARE(sysmain.perpage, QStringLiteral("50"));
    QCOMPARE(sysmain.font, QStringLiteral("微软雅黑"));
    QCOMPARE(sysmain.fontsize, 13);
    QVERIFY(sysmain.frmbig);
    QCOMPARE(sysmain.djformat, QStringLiteral("#0.0000"));
    QCOMPARE(sysmain.slformat, QStringLiteral("#0."));
    // The dialog's own font takes the new size at once.
    QCOMPARE(m_dialog->font().pointSize(), 13);
    const QString ini = iniText();
    // The session choices land in the [myset] section, with frmbig written as 1.
    for (const char *line : {"[myset]", "font=微软雅黑", "fontsize=13", "perpage=50", "frmbig=1"})
        QVERIFY2(ini.contains(QString::fromUtf8(line)), qPrintable(ini));
}

void TestJsonset::subAccountKeepsTheDecimals()
{
    // With rights 0,1,6 the general group is disabled, yet saving still sends mainset with the
    // loaded counts and formats unchanged.
    sysmain.sauth = SplitRights("0,1,6");
    open(1);
    QVERIFY(!child<QGroupBox>("Group_allset")->isEnabled());
    QCOMPARE(child<QSpinBox>("Spin_shuliang")->value(), 3);
    const QString sent = save("btn_ok");
    QVERIFY2(sent.contains(quoted("'mainset':{'num_dj':2,'num_sl':3,'num_je':2,'sys_djformat':'#0.00',"
                                  "'sys_slformat':'#0.000'}")),
             qPrintable(sent));
}

void TestJsonset::unlistedFontIsKept()
{
    // A font name outside FontNames is still shown in box_font and saved back to the session and
    // the ini.
    sysmain.font = "Noto Sans CJK SC";
    open(1);
    QCOMPARE(child<QComboBox>("box_font")->currentText(), QStringLiteral("Noto Sans CJK SC"));
    save("btn_ok");
    QCOMPARE(sysmain.font, QStringLiteral("Noto Sans CJK SC"));
    QVERIFY(iniText().contains("font=Noto Sans CJK SC"));
}

void TestJsonset::pageSizeKeptInRange_data()
{
    // perpage is clamped to 1..500: "0" and "-20" show 1, "100000" shows 500; only text that isn't
    // an integer raises a message, and it shows 1 as well.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << "0" << 1 << "";
    QTest::newRow("negative") << "-20" << 1 << "";
    QTest::newRow("huge") << "100000" << 500 << "";
    QTest::newRow("not a number") << "abc" << 1 << "分页时每页显示条数不是整数：abc";
}

void TestJsonset::pageSizeKeptInRange()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QFETCH(QString, message);
    sysmain.perpage = stored;
    open(1);
    QCOMPARE(child<QSpinBox>("Spin_perpage")->value(), shown);
    QCOMPARE(MessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    save("btn_ok");
    // Saving writes the clamped value back as text, e.g. "-20" becomes "1".
    QCOMPARE(sysmain.perpage, QString::number(shown));
}

void TestJsonset::refusedSaveKeepsTheNewValues()
{
    // The outer ret is 200 but data.code is 400, so the save counts as refused and data.msg is
    // what gets shown.
    m_canned->answer("wkuser.jsonset",
                     R"({"ret":200,"data":{"code":400,"msg":"设置内容格式不正确"},"msg":""})");
    open(1);
    child<QSpinBox>("Spin_perpage")->setValue(80);
    child<QSpinBox>("Spin_danjia")->setValue(3);
    child<QPushButton>("btn_ok")->click();
    QVERIFY(!child<QPushButton>("btn_ok")->isEnabled()); // every save is off until the reply
    QVERIFY(!child<QPushButton>("btn_ok1")->isEnabled());
    QVERIFY(CannedReplies::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"设置内容格式不正确"});
    // The dialog stays open and the save buttons come back on.
    QVERIFY(m_dialog->isVisible());
    QVERIFY(child<QPushButton>("btn_ok")->isEnabled());
    // The refused save still leaves the new page size and decimal count in the session and perpage
    // in the ini.
    QCOMPARE(sysmain.perpage, QStringLiteral("80"));
    QCOMPARE(sysmain.num_dj, 3);
    QVERIFY(iniText().contains("perpage=80"));
}

QTEST_MAIN(TestJsonset)
#include "tst_u_jsonset.moc"
