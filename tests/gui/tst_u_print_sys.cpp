// The print-template manager against the stand-in service: the list, the owner rule,
// copy, rename, defaults and delete with replies that change the row they were sent
// for, and design and preview through the real print engine without a window.

#include "cannedreplies.h"
#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "database.h"
#include "documents/u_print_sys.h"
#include "documents/xprint.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/urlopener.h"
#include "testaccounts.h"
#include "u_data.h"
#include "xhttp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Refusal shown for rename and design of a template the user does not own.
const QString NotOwnTemplate = QStringLiteral("请复制为自定义模板后，操作自己的模板");
// Refusal shown for delete, make-default and publish of a system template.
const QString CopyFirst = QStringLiteral("请复制为自定义模板后操作");
// The account that owns the system templates. listShowsTheModulesTemplates checks it as fuser, and
// ownerAccountMayChangeSystemTemplates logs in with it.
const QString Owner = QStringLiteral("sysq5079");
const QString OwnerPassword = QStringLiteral("owner-test-1");

bool requestsDone()
{
    return MasterdataFixture::waitForRequests();
}

} // namespace

class TestPrintSys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listShowsTheModulesTemplates();
    void malformedListKeepsTheRows_data();
    void malformedListKeepsTheRows();
    void systemTemplateIsRefused_data();
    void systemTemplateIsRefused();
    void defaultButtonsDoNothingWhenAlreadySo();
    void emptyListSendsNothing();
    void copyAppendsTheUsersRow();
    void renameSendsTrimmedShowsTyped();
    void defaultMarksExactlyOneRow();
    void replyChangesTheRowItWasSentFor();
    void designUploadsToTheDesignedTemplate();
    void designSavesReachTheServiceInOrder_data();
    void designSavesReachTheServiceInOrder();
    void previewPrintsTheOpenersGridsAndUploadsNothing();
    void ownerAccountMayChangeSystemTemplates();
    void saveWithoutDefaultOpensTheManager();

private:
    void open(const QString &module = QStringLiteral("ck"));
    void click(const char *button);
    void selectRow(int row);
    QString cell(int row, const char *field) const;
    QJsonArray serviceList(const QString &module) const;
    void installEngine();

    MasterdataFixture m_fixture;
    QTemporaryDir m_output;
    std::unique_ptr<Tf_print_sys> m_dialog;
};

void TestPrintSys::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    // The password is set once, so ownerAccountMayChangeSystemTemplates can log in as the owner.
    QVERIFY(testaccounts::setPassword(m_fixture.service(), Owner, OwnerPassword));
}

void TestPrintSys::init()
{
    {
        // Every case starts from the system templates alone.
        Database db(m_fixture.service().dbFile().toStdString());
        // Rows with a ledger are user templates. Deleting them leaves only the system templates,
        // and the database object closes at the end of the block, before the login.
        db.run("DELETE FROM reports WHERE ledger IS NOT NULL");
    }
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
    MessageBox::clearShown();
    // Makes the print engine work without opening a window during design and preview.
    qputenv("ZEPOSKIN_NOWINDOW", "1");
}

void TestPrintSys::cleanup()
{
    requestsDone();
    m_dialog.reset();
    // Restores the default clock after copyAppendsTheUsersRow fixes it.
    Clock::setSource({});
    qunsetenv("ZEPOSKIN_NOWINDOW");
    qunsetenv("ZEPOSKIN_PDF");
    qunsetenv("ZEPOSKIN_DESIGN_RESULT");
}

void TestPrintSys::open(const QString &module)
{
    // The module is set before the manager is built, and the list loaded on show() is filtered by
    // it.
    PrintModule = module;
    m_dialog = std::make_unique<Tf_print_sys>();
    m_dialog->show();
    QVERIFY(requestsDone());
}

void TestPrintSys::click(const char *button)
{
    auto *found = m_dialog->findChild<QAbstractButton *>(QLatin1String(button));
    // A missing button fails the case with its name instead of crashing on a null pointer.
    QVERIFY2(found, button);
    found->click();
}

void TestPrintSys::selectRow(int row)
{
    m_dialog->cds_report->setRow(row);
}

QString TestPrintSys::cell(int row, const char *field) const
{
    const Dataset &rows = *m_dialog->cds_report;
    return rows.text(row, rows.field(QLatin1String(field)).index());
}

QJsonArray TestPrintSys::serviceList(const QString &module) const
{
    const QJsonObject reply = m_fixture.post({"s=Wreport.getlist", "rtype=" + module});
    return reply.value("data").toObject().value("items").toArray();
}

void TestPrintSys::installEngine()
{
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(PrintEngineLibrary());
    QVERIFY(QFile::copy(QStringLiteral(ZEPO_BIN_DIR "/libzeposkin.so"), PrintEngineLibrary()));
}

void TestPrintSys::listShowsTheModulesTemplates()
{
    open(QStringLiteral("rk"));
    // The rk module holds exactly one template, the system one, and it is not the default.
    QCOMPARE(m_dialog->cds_report->recordCount(), 1);
    QCOMPARE(cell(0, "rtitle"), QStringLiteral("入库单"));
    QCOMPARE(cell(0, "fuser"), Owner);
    QCOMPARE(cell(0, "mr"), QStringLiteral("否"));
    QVERIFY(cell(0, "rinfo").contains(QStringLiteral("{{主表.")));
    const DataGrid *grid = m_dialog->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    QStringList titles;
    for (int i = 0; i < grid->columnCount(); ++i)
        titles << grid->column(i).title();
    QCOMPARE(titles, (QStringList{"模板名称", "所属模块", "类型", "备注", "默认模板", "所属人"}));

    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "print_sys"));
}

void TestPrintSys::malformedListKeepsTheRows_data()
{
    CannedReplies::addMalformedLists();
}

void TestPrintSys::malformedListKeepsTheRows()
{
    // Each data row supplies malformed members for a canned list reply. Calling FormCreate again
    // loads the list once more. The one recorded request must leave the row and the message log
    // unchanged.
    QFETCH(QByteArray, members);
    open(QStringLiteral("rk"));
    QCOMPARE(m_dialog->cds_report->recordCount(), 1);
    CannedReplies canned;
    canned.answer("Wreport.getlist", CannedReplies::success(members));
    m_dialog->FormCreate();
    QVERIFY(requestsDone());
    QCOMPARE(canned.requests().size(), 1);
    QCOMPARE(m_dialog->cds_report->recordCount(), 1);
    QCOMPARE(cell(0, "rtitle"), QStringLiteral("入库单"));
    QCOMPARE(MessageBox::shownTexts(), QStringList());
}

void TestPrintSys::systemTemplateIsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("rename") << "SpeedButton1" << NotOwnTemplate;
    QTest::newRow("design") << "SpeedButton2" << NotOwnTemplate;
    QTest::newRow("delete") << "SpeedButton3" << CopyFirst;
    QTest::newRow("make default") << "SpeedButton5" << CopyFirst;
    QTest::newRow("publish") << "btn_public" << CopyFirst;
}

void TestPrintSys::systemTemplateIsRefused()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    // Row 0 of the ck list is the system template. Each button must refuse without sending a
    // request, and the rename box must stay hidden.
    open();
    click(button.toLatin1().constData());
    QCOMPARE(xhttp::runningRequests(), 0);
    QCOMPARE(MessageBox::shownTexts(), QStringList{message});
    QVERIFY(!m_dialog->findChild<QGroupBox *>(QStringLiteral("box_name"))->isVisible());
}

void TestPrintSys::defaultButtonsDoNothingWhenAlreadySo()
{
    open();
    // SpeedButton8 removes the default mark. The template is not the default, so nothing is sent
    // or shown.
    click("SpeedButton8"); // not the default: nothing to remove
    QCOMPARE(xhttp::runningRequests(), 0);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestPrintSys::emptyListSendsNothing()
{
    // A module with no templates, on which every action button is pressed and none sends a request
    // or shows a message.
    open(QStringLiteral("nosuchmodule"));
    QCOMPARE(m_dialog->cds_report->recordCount(), 0);
    MessageBox::clearShown();
    for (const char *button : {"SpeedButton4", "SpeedButton2", "SpeedButton1", "SpeedButton5", "SpeedButton8",
                               "SpeedButton3", "btn_public", "SpeedButton9", "SpeedButton10"})
        click(button);
    QCOMPARE(xhttp::runningRequests(), 0);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestPrintSys::copyAppendsTheUsersRow()
{
    // The copy's title ends with the clock time. A fixed 9:05:41 shows as 09:05, so the hour is
    // zero-padded and the seconds are dropped.
    Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 41)));
    open();
    const QString source = cell(0, "rinfo");
    click("SpeedButton4");
    QVERIFY(requestsDone());
    QCOMPARE(m_dialog->cds_report->recordCount(), 2);
    QCOMPARE(cell(1, "rtitle"), QStringLiteral("销售出库单可编辑09:05"));
    QCOMPARE(cell(1, "fuser"), sysmain.suser);
    // The copy keeps the source's content and module, is owned by the logged-in user, is not the
    // default, and gets a positive id from the service.
    QCOMPARE(cell(1, "rinfo"), source);
    QCOMPARE(cell(1, "rmodule"), QStringLiteral("ck"));
    QCOMPARE(cell(1, "mr"), QStringLiteral("否"));
    QVERIFY(cell(1, "id").toLongLong() > 0);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestPrintSys::renameSendsTrimmedShowsTyped()
{
    open();
    click("SpeedButton4");
    QVERIFY(requestsDone());
    selectRow(1);
    const QString id = cell(1, "id");
    click("SpeedButton1");
    auto *box = m_dialog->findChild<QGroupBox *>(QStringLiteral("box_name"));
    QVERIFY(box->isVisible());
    m_dialog->findChild<QLineEdit *>(QStringLiteral("Edit_name"))->setText(QStringLiteral("  城南专用 "));
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "print_sys_rename"));
    click("SpeedButton6");
    QVERIFY(requestsDone());
    // The grid shows the name exactly as typed, spaces included, while the service stores it
    // trimmed.
    QCOMPARE(cell(1, "rtitle"), QStringLiteral("  城南专用 "));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    QVERIFY(!box->isVisible());
    QVERIFY(m_dialog->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->isEnabled());
    bool stored = false;
    for (const QJsonValue &row : serviceList(QStringLiteral("ck")))
        stored |= row.toObject().value("id").toVariant().toString() == id &&
                  row.toObject().value("rtitle").toString() == QStringLiteral("城南专用");
    QVERIFY(stored);
}

void TestPrintSys::defaultMarksExactlyOneRow()
{
    open();
    click("SpeedButton4");
    click("SpeedButton4");
    QVERIFY(requestsDone());
    QCOMPARE(m_dialog->cds_report->recordCount(), 3);
    for (int row : {1, 2}) {
        selectRow(row);
        click("SpeedButton5");
        QVERIFY(requestsDone());
    }
    QStringList marks;
    for (int row = 0; row < 3; ++row)
        marks << cell(row, "mr");
    // Making row 1 and then row 2 the default leaves only row 2 marked. That row stays current,
    // and its id becomes PrintRid.
    QCOMPARE(marks, (QStringList{"否", "否", "是"}));
    QCOMPARE(m_dialog->cds_report->row(), 2);
    QCOMPARE(PrintRid, cell(2, "id"));

    MessageBox::clearShown();
    click("SpeedButton5"); // already the default
    // A second make-default on the row that already is the default sends nothing. SpeedButton8
    // then clears the mark.
    QCOMPARE(xhttp::runningRequests(), 0);
    click("SpeedButton8");
    QVERIFY(requestsDone());
    QCOMPARE(cell(2, "mr"), QStringLiteral("否"));
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
}

void TestPrintSys::replyChangesTheRowItWasSentFor()
{
    open();
    click("SpeedButton4");
    click("SpeedButton4");
    QVERIFY(requestsDone());
    const QString kept = cell(1, "id");
    const QString deleted = cell(2, "id");
    selectRow(2);
    click("SpeedButton3");
    // The delete was sent for row 2. Moving to row 1 before the reply checks that row 1 survives
    // and only the row the request was sent for is removed.
    selectRow(1); // the user moves on before the reply comes
    QVERIFY(requestsDone());
    QCOMPARE(m_dialog->cds_report->recordCount(), 2);
    QCOMPARE(cell(1, "id"), kept);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"删除成功"});
    for (const QJsonValue &row : serviceList(QStringLiteral("ck")))
        QVERIFY(row.toObject().value("id").toVariant().toString() != deleted);
}

void TestPrintSys::designUploadsToTheDesignedTemplate()
{
    installEngine();
    const QString designed = QStringLiteral("<p>{{主表.客户名称}} 新设计</p>");
    // The engine's design session returns this content, which must be uploaded to the copied
    // template only.
    qputenv("ZEPOSKIN_DESIGN_RESULT", designed.toUtf8());
    open();
    click("SpeedButton4");
    QVERIFY(requestsDone());
    selectRow(1);
    const QString title = cell(1, "rtitle");
    const QString id = cell(1, "id");
    click("SpeedButton2");
    QVERIFY(requestsDone());

    QCOMPARE(PrintRid, id);
    QCOMPARE(PrintRinfo, designed);
    // PrintRecNo is one-based. Row index 1 is record 2.
    QCOMPARE(PrintRecNo, 2);
    QCOMPARE(m_dialog->cds_report->recordCount(), 2);
    QCOMPARE(cell(1, "rinfo"), designed);
    QCOMPARE(cell(1, "rtitle"), title);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QStringList stored;
    for (const QJsonValue &row : serviceList(QStringLiteral("ck")))
        stored << row.toObject().value("rinfo").toString();
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored.at(0) != designed);
    // The service lists the system template first and the copy second. Only the copy holds the new
    // design.
    QCOMPARE(stored.at(1), designed);
}

void TestPrintSys::designSavesReachTheServiceInOrder_data()
{
    QTest::addColumn<bool>("firstRefused");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("three saves") << false << QStringList();
    QTest::newRow("after a refused one") << true << QStringList{NotOwnTemplate};
}

// The designer saves faster than the service answers: each upload waits for the
// reply of the one before, and one the service refuses does not hold up the next.
void TestPrintSys::designSavesReachTheServiceInOrder()
{
    QFETCH(bool, firstRefused);
    QFETCH(QStringList, messages);
    open();
    const QString system = cell(0, "id");
    click("SpeedButton4");
    QVERIFY(requestsDone());
    const QString own = cell(1, "id");

    const QStringList saves{"<p>一</p>", "<p>二</p>", "<p>三</p>"};
    for (int i = 0; i < saves.size(); ++i) {
        // When firstRefused is set, the first save targets the system template and is refused with
        // NotOwnTemplate. The later saves target the user's copy.
        PrintRid = i == 0 && firstRefused ? system : own;
        m_dialog->DesignSaved(saves.at(i).toUtf8().constData());
    }
    // Directly after the three calls, only one upload is running, and the rest wait for it.
    QCOMPARE(xhttp::runningRequests(), 1);
    QVERIFY(requestsDone());
    QCOMPARE(MessageBox::shownTexts(), messages);
    QStringList stored;
    for (const QJsonValue &row : serviceList(QStringLiteral("ck")))
        stored << row.toObject().value("rinfo").toString();
    QCOMPARE(stored.size(), 2);
    QVERIFY(!stored.at(0).contains(QStringLiteral("<p>一</p>")));
    // The copy ends up holding the last save, and the system template never received the first
    // one.
    QCOMPARE(stored.at(1), saves.last());
}

void TestPrintSys::previewPrintsTheOpenersGridsAndUploadsNothing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    installEngine();
    const QString pdf = m_output.filePath(QStringLiteral("preview.pdf"));
    qputenv("ZEPOSKIN_PDF", pdf.toLocal8Bit());
    // The grids the opening form would fill are prepared by hand. setCell takes the column first
    // and then the row.
    PrintMaster.clean();
    PrintMaster.setColumnCount(12);
    PrintMaster.setHint(QStringLiteral("主表"));
    PrintMaster.setCell(3, 0, QStringLiteral("客户名称"));
    PrintMaster.setCell(3, 1, QStringLiteral("城南百货商店"));
    PrintDetail.clean();
    PrintDetail.setColumnCount(3);
    PrintDetail.setRowCount(2);
    PrintDetail.setHint(QStringLiteral("明细表"));
    const QStringList cells = {"序号", "商品名称", "金额", "1", "农夫山泉矿泉水", "25.00"};
    for (int i = 0; i < cells.size(); ++i)
        PrintDetail.setCell(i % 3, i / 3, cells.at(i));
    open();
    const QString before = cell(0, "rinfo");
    // Both buttons write a PDF to the path in ZEPOSKIN_PDF. pdftotext then prints its text to
    // stdout so the test can look for the master and detail values.
    for (const char *button : {"SpeedButton10", "SpeedButton9"}) {
        QFile::remove(pdf);
        click(button);
        QVERIFY(requestsDone());
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("城南百货商店")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("农夫山泉矿泉水")));
    }
    // Previewing and printing leave the stored template unchanged.
    QCOMPARE(serviceList(QStringLiteral("ck")).first().toObject().value("rinfo").toString(), before);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestPrintSys::ownerAccountMayChangeSystemTemplates()
{
    QVERIFY(m_fixture.login(Owner, OwnerPassword));
    open(QStringLiteral("yfmoney"));
    // The publish button stays hidden until ATLabelLink1Click is called, even for the owner.
    QVERIFY(
        !m_dialog->findChild<QAbstractButton *>(QStringLiteral("btn_public"))->isVisibleTo(m_dialog.get()));
    m_dialog->ATLabelLink1Click();
    QVERIFY(
        m_dialog->findChild<QAbstractButton *>(QStringLiteral("btn_public"))->isVisibleTo(m_dialog.get()));
    // The owner may rename the system template of yfmoney, and the service stores the new title.
    click("SpeedButton1");
    QVERIFY(m_dialog->findChild<QGroupBox *>(QStringLiteral("box_name"))->isVisible());
    m_dialog->findChild<QLineEdit *>(QStringLiteral("Edit_name"))->setText(QStringLiteral("付款单（标准）"));
    click("SpeedButton6");
    QVERIFY(requestsDone());
    QCOMPARE(cell(0, "rtitle"), QStringLiteral("付款单（标准）"));
    QCOMPARE(serviceList(QStringLiteral("yfmoney")).first().toObject().value("rtitle").toString(),
             QStringLiteral("付款单（标准）"));
}

void TestPrintSys::saveWithoutDefaultOpensTheManager()
{
    QWidget form;
    QWidget main;
    MainWindow = &main;
    QString opened;
    int rows = -1;
    DialogDriver dialogs;
    dialogs
        .expect<Tf_print_sys>([&](Tf_print_sys &manager) {
            opened = manager.windowTitle();
            requestsDone();
            rows = manager.cds_report->recordCount();
        })
        .thenReject();
    // After a save with printing requested, the print-template manager opens for the rk module.
    // The driver records its title, waits for its list and then rejects it. The master grid's hint
    // is set on the way.
    DocumentPrintAfterSave(&form,
                           json::parse(QStringLiteral(R"({"isprint":"yes","showprint":"no","jsonmob":""})")),
                           QStringLiteral("rk"));
    MainWindow = nullptr;
    QCOMPARE(opened, QStringLiteral("打印模板管理"));
    QCOMPARE(PrintModule, QStringLiteral("rk"));
    QCOMPARE(rows, 1);
    QCOMPARE(PrintMaster.hint(), QStringLiteral("主表"));
}

QTEST_MAIN(TestPrintSys)
#include "tst_u_print_sys.moc"
