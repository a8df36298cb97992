// Customer and supplier management and their import against the stand-in service.

#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "masterdata/u_people_add.h"
#include "masterdata/u_people_imp.h"
#include "masterdata/u_people_sys.h"
#include "platform/core/dataset.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Collects one field from every record in order, for any dataset. The field index is looked up
// again for each record.
QStringList column(const Dataset &rows, const char *field)
{
    QStringList values;
    for (int row = 0; row < rows.recordCount(); ++row)
        values << rows.text(row, rows.field(QLatin1String(field)).index());
    return values;
}

} // namespace

// Forms here are locals of each case. cleanup therefore only waits for outstanding requests, which
// must finish before the next case logs in again.
class TestPeopleSys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndFirstLoad_data();
    void titleAndFirstLoad();
    void addThenDeleteTheRowAskedFor();
    void importDropsNamelessRowsAndSendsTheRest_data();
    void importDropsNamelessRowsAndSendsTheRest();
    void importWithNoNamedRowStillAsks();

private:
    QJsonArray parties(const QString &keyword) const;

    MasterdataFixture m_fixture;
};

void TestPeopleSys::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // Lets FileDialog::queueFileName answer the file prompt that btn_addClick raises in the import
    // cases.
    FileDialog::setTestMode(true);
}

void TestPeopleSys::init()
{
    MessageBox::clearShown();
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
    // Reset for every case, because titleAndFirstLoad leaves PeopleType at "rk" for the supplier
    // row.
    PeopleType = "ck";
}

void TestPeopleSys::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
}

// Asks the service directly rather than through a form, filtering customers by keyword. A reply
// without items yields an empty array.
QJsonArray TestPeopleSys::parties(const QString &keyword) const
{
    return m_fixture.post({"s=Wpeople.getlist", "ptype=ck", "pkey=" + keyword})
        .value("data")
        .toObject()
        .value("items")
        .toArray();
}

void TestPeopleSys::titleAndFirstLoad_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("party");
    QTest::newRow("customers") << "ck"
                               << "客户管理"
                               << "华联超市";
    QTest::newRow("suppliers") << "rk"
                               << "供应商管理"
                               << "宏达食品厂";
}

void TestPeopleSys::titleAndFirstLoad()
{
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(QString, party);
    PeopleType = type;
    TF_people_sys form;
    form.show();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(form.windowTitle(), title);
    QVERIFY(column(*form.cds_people, "pname").contains(party));
    QCOMPARE(form.findChild<QListWidget *>("List_fenlei")->item(0)->text(), QString("全部分类"));
}

// The form's editor adds a customer owned by the Demo login, and the new row is then deleted. The
// current row moves to 0 before the delete reply arrives. The reply must still remove the new row,
// leave the current row at 0 and leave no match in the service.
void TestPeopleSys::addThenDeleteTheRowAskedFor()
{
    TF_people_sys form;
    form.show();
    QVERIFY(MasterdataFixture::waitForRequests());
    Dataset *rows = form.cds_people;
    const int before = rows->recordCount();
    {
        DialogDriver dialogs;
        dialogs.expect<TF_people_add>([](TF_people_add &editor) {
            editor.findChild<QLineEdit *>("pnl_pname_edt")->setText("管理页新客户");
            editor.findChild<QPushButton *>("btn_ok")->click();
        });
        form.btn_addClick();
    }
    QCOMPARE(rows->recordCount(), before + 1);
    QVERIFY(!rows->field("id").text().isEmpty());
    QCOMPARE(rows->field("fuser").text(), MasterdataFixture::Demo);

    MessageBox::queueAnswer(QMessageBox::Ok);
    form.btn_delClick();
    rows->setRow(0); // the user moves on before the reply
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::lastText(), QString("删除成功！"));
    QCOMPARE(rows->recordCount(), before);
    QVERIFY(!column(*rows, "pname").contains("管理页新客户"));
    QCOMPARE(rows->row(), 0);
    QCOMPARE(parties("管理页新客户").size(), 0);
}

void TestPeopleSys::importDropsNamelessRowsAndSendsTheRest_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "people.xlsx";
    QTest::newRow("xls") << "people.xls";
}

void TestPeopleSys::importDropsNamelessRowsAndSendsTheRest()
{
    QFETCH(QString, file);
    // Removes any earlier import of the three named parties, so the first import succeeds on
    // repeated runs.
    for (const QString name : {"东方百货", "西湖茶庄", "南山超市"}) {
        for (const QJsonValue &row : parties(name))
            m_fixture.post({"s=Wpeople.delete", "id=" + row.toObject().value("id").toString()});
    }
    TF_people_imp import;
    import.show();
    QCOMPARE(import.windowTitle(), QString("客户导入"));
    FileDialog::queueFileName(QStringLiteral(ZEPO_TEST_DATA "/imports/") + file);
    import.btn_addClick();
    // The preview holds all six sheet rows. Three have no name. The import drops those three,
    // sends the other three, and reports both counts in the first message.
    QCOMPARE(import.cds_people->recordCount(), 6); // the empty row inside the sheet too
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(MessageBox::shownTexts(),
             (QStringList{"[名称]空白不全的不能导入，发现[3行]已删除,有效导入[3]行数据", "导入成功"}));
    QVERIFY(import.cds_people->isEmpty());
    const QJsonArray stored = parties("西湖茶庄");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).toObject().value("ptel").toString(), QString("13800138000"));
    // The sheet gives no class for this row, and the service stores "未分类".
    QCOMPARE(stored.at(0).toObject().value("pclass").toString(), QString("未分类"));
    QCOMPARE(parties("东方百货").at(0).toObject().value("ptel").toString(), QString("0571-87001234"));

    // The same file again: the service refuses the names it has, and the preview stays.
    MessageBox::clearShown();
    FileDialog::queueFileName(QStringLiteral(ZEPO_TEST_DATA "/imports/") + file);
    import.btn_addClick();
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    // The second import is refused on the first name the service already has. The preview keeps
    // the three named rows, since the nameless ones were removed during the first attempt.
    QCOMPARE(MessageBox::lastText(), QString("第1行：名称“东方百货”已存在，或与表格中其它行重复"));
    QCOMPARE(import.cds_people->recordCount(), 3);
    QCOMPARE(parties("东方百货").size(), 1);
}

// A single row with a contact but no name is dropped, leaving zero valid rows. The count message
// is still shown, followed by the nothing-to-import message.
void TestPeopleSys::importWithNoNamedRowStillAsks()
{
    TF_people_imp import;
    import.show();
    Dataset *rows = import.cds_people;
    rows->append();
    rows->field("ppeople").setText("无名");
    rows->post();
    import.btn_add1Click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(
        MessageBox::shownTexts(),
        (QStringList{"[名称]空白不全的不能导入，发现[1行]已删除,有效导入[0]行数据", "没有可导入的数据"}));
}

QTEST_MAIN(TestPeopleSys)
#include "tst_u_people_sys.moc"
