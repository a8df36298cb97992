// The customer and supplier editor against the stand-in service.

#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_people_add.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "xhttp.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

// Each case opens TF_people_add against the service started by MasterdataFixture, fills the boxes
// through their object names, and checks both the dialog and what the service stored.
class TestPeopleAdd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titles_data();
    void titles();
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void newSupplierWithoutClass();
    void valuesAreSentAsTyped();
    void presetClassIsSent();
    void changeFillsTheBoxesAndKeepsTheId();
    void changeKeepsLongTextsWhole();
    void refusalKeepsTheDialog_data();
    void refusalKeepsTheDialog();
    void doubleSaveCreatesOne();
    void classPickerFillsTheBox();
    void lateReplyIsDropped();
    void rendersFinished();

private:
    void open(const QString &type, const QString &id = QString());
    void type(const char *field, const QString &text);
    QString box(const char *field) const;
    // Presses 保存 and waits for the reply.
    void save();
    // The stored party of that kind and name, as the service lists it.
    QJsonObject stored(const QString &type, const QString &name) const;
    QPushButton *saveButton() const { return m_dialog->findChild<QPushButton *>("btn_ok"); }

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_people_add> m_dialog;
};

void TestPeopleAdd::initTestCase()
{
    // The service is started once for all cases, and its error text becomes the failure message.
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestPeopleAdd::init()
{
    // Message records, CurPeople and the login are reset for every case, because cases log in as
    // another user or leave a party in CurPeople.
    MessageBox::clearShown();
    CurPeople = Tpeople();
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestPeopleAdd::cleanup()
{
    // Outstanding requests finish before the dialog is destroyed, so no reply from one case
    // arrives in the next.
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestPeopleAdd::open(const QString &type, const QString &id)
{
    // The dialog takes its kind from PeopleType (ck for customers, rk for suppliers) and, when
    // CurId is not empty, changes that party instead of adding one, as the titles rows show.
    PeopleType = type;
    CurId = id;
    m_dialog = std::make_unique<TF_people_add>();
    m_dialog->show();
}

void TestPeopleAdd::type(const char *field, const QString &text)
{
    // Box names follow pnl_<field>_edt, e.g. ptel gives pnl_ptel_edt; the class box is a
    // ButtonEdit and the rest are QLineEdit.
    const QString name = QStringLiteral("pnl_%1_edt").arg(QLatin1String(field));
    if (auto *classBox = m_dialog->findChild<ButtonEdit *>(name))
        classBox->setText(text);
    else
        m_dialog->findChild<QLineEdit *>(name)->setText(text);
}

QString TestPeopleAdd::box(const char *field) const
{
    const QString name = QStringLiteral("pnl_%1_edt").arg(QLatin1String(field));
    if (auto *classBox = m_dialog->findChild<ButtonEdit *>(name))
        return classBox->text();
    return m_dialog->findChild<QLineEdit *>(name)->text();
}

void TestPeopleAdd::save()
{
    saveButton()->click();
    QVERIFY(MasterdataFixture::waitForRequests());
}

QJsonObject TestPeopleAdd::stored(const QString &type, const QString &name) const
{
    // The key search can return several parties, so the loop keeps only the exact pname match; an
    // empty object means none was stored.
    const QJsonObject reply =
        m_fixture.post({"s=Wpeople.getlist", "isload=false", "pkey=" + name, "ptype=" + type});
    for (const QJsonValue &item : reply.value("data").toObject().value("items").toArray()) {
        if (item.toObject().value("pname").toString() == name)
            return item.toObject();
    }
    return {};
}

// An empty id means adding and "7" means changing, for each kind.
void TestPeopleAdd::titles_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::newRow("new customer") << "ck"
                                  << ""
                                  << "增加客户资料";
    QTest::newRow("new supplier") << "rk"
                                  << ""
                                  << "增加供应商资料";
    QTest::newRow("changed customer") << "ck"
                                      << "7"
                                      << "修改客户资料";
    QTest::newRow("changed supplier") << "rk"
                                      << "7"
                                      << "修改供应商资料";
}

void TestPeopleAdd::titles()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(QString, title);
    open(type, id);
    QCOMPARE(m_dialog->windowTitle(), title);
    QCOMPARE(m_dialog->findChild<QLabel *>("l_title")->text(), title);
}

void TestPeopleAdd::blankNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
}

void TestPeopleAdd::blankNameIsRefused()
{
    QFETCH(QString, name);
    open("ck");
    type("pname", name);
    type("pclass", "");
    // Clicked directly rather than through save(), because no request should be started.
    saveButton()->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"请输入名称"});
    QCOMPARE(m_dialog->focusWidget(), m_dialog->findChild<QWidget *>("pnl_pname_edt"));
    QCOMPARE(xhttp::runningRequests(), 0);
    // The class default comes after the name check.
    QCOMPARE(box("pclass"), QString());
    // The button stays enabled for another try.
    QVERIFY(saveButton()->isEnabled());
}

void TestPeopleAdd::newSupplierWithoutClass()
{
    open("rk");
    type("pname", "无分类供应商");
    save();
    // An empty class becomes 未分类 on save, both in the box and in the stored row.
    QCOMPARE(box("pclass"), QString("未分类"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    const QJsonObject row = stored("rk", "无分类供应商");
    QCOMPARE(row.value("pclass").toString(), QString("未分类"));
    // CurPeople is filled from the save and carries the id the service gave the new party.
    QCOMPARE(CurPeople.id, row.value("id").toString());
    QCOMPARE(CurPeople.pclass, QString("未分类"));
}

void TestPeopleAdd::valuesAreSentAsTyped()
{
    open("ck");
    // Each entry pairs a box with the Tpeople member that must hold the same text after saving,
    // reached through a pointer to member.
    const struct
    {
        const char *field;
        QString text;
        QString Tpeople::*member;
    } typed[] = {{"pname", " 空格 客户 ", &Tpeople::pname},         {"pclass", "零售客户", &Tpeople::pclass},
                 {"ppeople", "王 五", &Tpeople::ppeople},           {"ptel", " 135 0000 ", &Tpeople::ptel},
                 {"paddress", "北京路\"1\"号", &Tpeople::paddress}, {"pother1", "备用&值", &Tpeople::pother1},
                 {"pother2", "其它=值", &Tpeople::pother2}};
    for (const auto &value : typed)
        type(value.field, value.text);
    save();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // Leading and trailing spaces, quotes, & and = must all reach the service and CurPeople
    // unchanged, so the lookup uses the name with its spaces.
    const QJsonObject row = stored("ck", " 空格 客户 ");
    for (const auto &value : typed) {
        QCOMPARE(row.value(QLatin1String(value.field)).toString(), value.text);
        QCOMPARE(CurPeople.*value.member, value.text);
    }
}

void TestPeopleAdd::presetClassIsSent()
{
    PeopleType = "ck";
    CurId.clear();
    m_dialog = std::make_unique<TF_people_add>();
    // setClass is called before show(); its class appears in the box and in the stored row.
    m_dialog->setClass("批发客户");
    m_dialog->show();
    QCOMPARE(box("pclass"), QString("批发客户"));
    type("pname", "预设分类客户");
    save();
    QCOMPARE(stored("ck", "预设分类客户").value("pclass").toString(), QString("批发客户"));
}

void TestPeopleAdd::changeFillsTheBoxesAndKeepsTheId()
{
    // The party is inserted straight through the service, with id=0, to get a real id to change.
    const QJsonObject added =
        m_fixture.post({"s=wpeople.insert", "pname=待修改", "ptype=ck", "pclass=零售客户", "ppeople=甲",
                        "ptel=1", "paddress=乙", "pother2=丙", "pother1=丁", "id=0"});
    const QString id = added.value("data").toObject().value("id").toString();
    QVERIFY(!id.isEmpty());
    // When CurId names an existing party, the dialog fills its boxes from CurPeople.
    CurPeople = Tpeople{id, "待修改", "零售客户", "甲", "1", "乙", "丙", "丁"};
    open("ck", id);
    QCOMPARE(box("pname"), QString("待修改"));
    QCOMPARE(box("pclass"), QString("零售客户"));
    QCOMPARE(box("pother1"), QString("丁"));
    QCOMPARE(box("pother2"), QString("丙"));
    type("ptel", "2");
    save();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // Saving a change keeps the same id and puts the new phone number into both CurPeople and the
    // service.
    QCOMPARE(CurPeople.id, id);
    QCOMPARE(CurPeople.ptel, QString("2"));
    QCOMPARE(stored("ck", "待修改").value("ptel").toString(), QString("2"));
}

// The boxes' limits are for typing: a stored party's longer texts are shown and sent whole.
void TestPeopleAdd::changeKeepsLongTextsWhole()
{
    // Built by repeating one character 110 and 90 times.
    const QString name(110, QChar(u'名'));
    const QString className(90, QChar(u'类'));
    CurPeople = Tpeople{"7", name, className, "甲", "1", "乙", "丙", "丁"};
    open("ck", "7");
    QCOMPARE(box("pname"), name);
    QCOMPARE(box("pclass"), className);
}

// who is the login used: the demo row adds a name already stored, and the clerk row changes a
// party the demo user entered.
void TestPeopleAdd::refusalKeepsTheDialog_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate name") << "demo"
                                    << "华联超市"
                                    << "该名称已存在，请换一个名称";
    QTest::newRow("sub-account on another's party")
        << "clerk"
        << "华联超市改"
        << "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
}

void TestPeopleAdd::refusalKeepsTheDialog()
{
    QFETCH(QString, who);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The demo party's id is read while still logged in as demo.
    const QString demoParty = stored("ck", "华联超市").value("id").toString();
    if (who == "clerk")
        QVERIFY(m_fixture.login(MasterdataFixture::Clerk, MasterdataFixture::ClerkPassword));
    open("ck", who == "clerk" ? demoParty : QString());
    type("pname", name);
    save();
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QVERIFY(m_dialog->isVisible());
    // A result of 0 means the dialog was not accepted.
    QCOMPARE(m_dialog->result(), 0);
    QCOMPARE(box("pname"), name);
    QVERIFY(saveButton()->isEnabled());
}

void TestPeopleAdd::doubleSaveCreatesOne()
{
    open("rk");
    type("pname", "双击供应商");
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // The first click disables the button while the request is out, so the second click does
    // nothing.
    QVERIFY(!saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(MasterdataFixture::waitForRequests());
    const QJsonObject reply =
        m_fixture.post({"s=Wpeople.getlist", "isload=false", "pkey=双击供应商", "ptype=rk"});
    // Exactly one party of that name exists, and one success message was shown.
    QCOMPARE(reply.value("data").toObject().value("items").toArray().size(), 1);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
}

void TestPeopleAdd::classPickerFillsTheBox()
{
    open("ck");
    QString pickerTitle;
    DialogDriver dialogs;
    // The handler runs once the picker appears: it waits for the class list to load, selects row 1
    // and confirms.
    dialogs.expect<TF_fenlei_sel>([&](TF_fenlei_sel &picker) {
        pickerTitle = picker.windowTitle();
        QVERIFY(MasterdataFixture::waitForRequests());
        picker.cds_fenlei->setRow(1);
        picker.btn_ok()->click();
    });
    m_dialog->findChild<ButtonEdit *>("pnl_pclass_edt")->button()->click();
    // The class button sets FenleiSelKind to the dialog's kind and FenleiSelCaption to its
    // caption, and the picker's title is its own prefix followed by that caption.
    QCOMPARE(FenleiSelKind, QString("ck"));
    QCOMPARE(FenleiSelCaption, QString("请选择客户分类"));
    QCOMPARE(pickerTitle, QString("请选择请选择客户分类"));
    // Row 1 of the list gives the class expected in the box, and focus returns inside the class
    // box.
    QCOMPARE(box("pclass"), QString("零售客户"));
    QVERIFY(m_dialog->findChild<ButtonEdit *>("pnl_pclass_edt")->isAncestorOf(m_dialog->focusWidget()));
}

void TestPeopleAdd::lateReplyIsDropped()
{
    open("ck");
    type("pname", "关闭后回复");
    saveButton()->click();
    // The dialog is destroyed while its request is still out.
    m_dialog.reset();
    QVERIFY(MasterdataFixture::waitForRequests());
    // The late reply shows no message, yet the service still stored the party.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QVERIFY(!stored("ck", "关闭后回复").isEmpty());
}

void TestPeopleAdd::rendersFinished()
{
    // Every box except pother2 is filled, so the image taken shows both filled and empty boxes.
    CurPeople =
        Tpeople{"1", "华联超市", "批发客户", "王经理", "0571-88001234", "杭州市西湖区文三路88号", "", "月结"};
    open("ck", "1");
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_people_add"));
}

// QTEST_MAIN supplies main, creating the QApplication and running every case.
QTEST_MAIN(TestPeopleAdd)
#include "tst_u_people_add.moc"
