// The category picker and manager against the stand-in service, and against canned
// replies where only the handling of a reply is tested.

#include "cannedreplies.h"
#include "masterdatafixture.h"

#include "masterdata/u_fenlei_sel.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "session/u_pop.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xhttp.h"

#include <QApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// Exercises the category picker TF_fenlei_sel, which takes its kind and caption from the globals
// FenleiSelKind and FenleiSelCaption (open sets them before constructing) and writes the chosen
// name to FenleiSelResult. Tests either use the fixture's service, seeding and reading back
// categories through m_fixture.post, or install CannedReplies that answer named methods and record
// the fields sent. Each test acts through the grid, the Edt_key filter, the Pop_fenlei actions and
// the Group_save edit box, then waits for requests before checking the listed rows, the shown
// messages and the stored rows.
class TestFenleiSel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsTheKindWhenShown();
    void managerKeepsItsTitle();
    void filterIsPlainSubstring_data();
    void filterIsPlainSubstring();
    void choiceHandsBackName();
    void pickCategoryHandsOverTheChoice_data();
    void pickCategoryHandsOverTheChoice();
    void blankNameIsRefused();
    void addInsertsReturnedRowBeforeCurrent();
    void renameChangesTheRowItWasFor();
    void deleteAsksFirst();
    void refusalKeepsEditBox();
    void doubleSaveCreatesOne();
    void renameWithoutRowDoesNothing();
    void replyReachesFilteredRow_data();
    void replyReachesFilteredRow();
    void malformedListKeepsRows();
    void enterSavesWithoutChoosing();
    void editBoxHides_data();
    void editBoxHides();
    void lateRepliesAreDropped();
    void rendersFinished();

private:
    // Shows a picker for `kind` and waits for its list.
    void open(const QString &kind, const QString &caption = QStringLiteral("分类"));
    // Posts one insert per name and requires data.code 200 for each; the stored order follows the
    // order of names.
    void storeCategories(const QString &kind, const QStringList &names);
    // Reads fname from every row cds_fenlei holds; while a filter is typed only the matching rows
    // are held, as filterIsPlainSubstring relies on.
    QStringList listed() const;
    // Asks the service directly with getlist, independent of the dialog, so it shows what was
    // really stored.
    QStringList stored(const QString &kind) const;
    // Triggers the named Pop_fenlei action without showing the menu; in these tests MenuItem1
    // adds, MenuItem2 renames and MenuItem3 deletes.
    void trigger(const char *item);
    template <class T> T *child(const char *name) const
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }

    MasterdataFixture m_fixture;
    // Rebuilt by each open and destroyed in cleanup, or earlier by tests that need the dialog
    // gone.
    std::unique_ptr<TF_fenlei_sel> m_dialog;
};

void TestFenleiSel::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
}

void TestFenleiSel::init()
{
    MessageBox::clearShown();
    // A sentinel, so a test can tell an empty name written by the dialog from no write at all.
    FenleiSelResult = QStringLiteral("unchanged");
}

void TestFenleiSel::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    // Waiting first lets every reply reach the dialog before it is destroyed.
    m_dialog.reset();
}

void TestFenleiSel::open(const QString &kind, const QString &caption)
{
    FenleiSelKind = kind;
    FenleiSelCaption = caption;
    m_dialog = std::make_unique<TF_fenlei_sel>();
    m_dialog->show();
    // Showing the dialog starts the list load, so the wait makes the rows ready for the caller.
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestFenleiSel::storeCategories(const QString &kind, const QStringList &names)
{
    for (const QString &name : names) {
        const QJsonObject reply = m_fixture.post({"s=Wfenlei.insert", "fname=" + name, "ftype=" + kind});
        // The service's own result code is nested in data, apart from the outer reply.
        QCOMPARE(reply.value("data").toObject().value("code").toInt(), 200);
    }
}

QStringList TestFenleiSel::listed() const
{
    QStringList names;
    const Dataset *rows = m_dialog->cds_fenlei;
    for (int row = 0; row < rows->recordCount(); ++row)
        names << rows->text(row, rows->field(QStringLiteral("fname")).index());
    return names;
}

QStringList TestFenleiSel::stored(const QString &kind) const
{
    QStringList names;
    const QJsonObject reply = m_fixture.post({"s=Wfenlei.getlist", "ftype=" + kind});
    // Names come from data.items in the order the service returns them.
    for (const QJsonValue &item : reply.value("data").toObject().value("items").toArray())
        names << item.toObject().value("fname").toString();
    return names;
}

void TestFenleiSel::trigger(const char *item)
{
    m_dialog->Pop_fenlei->findChild<QAction *>(QLatin1String(item))->trigger();
}

void TestFenleiSel::loadsTheKindWhenShown()
{
    open("spfl", "商品分类");
    // The three categories the fixture's service holds for spfl, in stored order.
    QCOMPARE(listed(), (QStringList{"饮料", "零食", "日用品"}));
    QCOMPARE(m_dialog->windowTitle(), QString("请选择商品分类"));
    QCOMPARE(child<QLabel>("l_title")->text(), QString("请选择商品分类"));
    QCOMPARE(child<DataGrid>("DBG_list")->column(0).title(), QString("商品分类"));
    QVERIFY(!child<QGroupBox>("Group_save")->isVisible());
    // The load made the busy window on "star" and hid it on "end".
    QVERIFY(PopForm);
    QVERIFY(!PopForm->isVisible());
}

void TestFenleiSel::managerKeepsItsTitle()
{
    FenleiSelKind = "spfl";
    FenleiSelCaption = "商品分类";
    m_dialog = std::make_unique<TF_fenlei_sel>();
    // Title and button text are set after construction but before show, and the check shows that
    // showing keeps the title.
    m_dialog->setWindowTitle("商品分类管理");
    m_dialog->btn_ok()->setText("返回");
    m_dialog->show();
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(child<QLabel>("l_title")->text(), QString("商品分类管理"));
    m_dialog->btn_ok()->click();
    // With the button relabelled, clicking it still accepts the dialog.
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestFenleiSel::filterIsPlainSubstring_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Cola", "可乐's", "A*B", "百分之%", "问?号"};
    QTest::newRow("letter case ignored") << "cOLA" << QStringList{"Cola"};
    QTest::newRow("quote") << "'" << QStringList{"可乐's"};
    QTest::newRow("star is a star") << "*" << QStringList{"A*B"};
    QTest::newRow("question mark is a question mark") << "?" << QStringList{"问?号"};
    QTest::newRow("percent") << "%" << QStringList{"百分之%"};
    // Input of blanks only counts as no filter, so all five rows show.
    QTest::newRow("blanks only show all") << "   " << all;
    // An inner blank is part of the typed text, so "A *" does not match "A*B".
    QTest::newRow("typed blanks count") << "A *" << QStringList();
    QTest::newRow("nothing matches") << "zz" << QStringList();
}

void TestFenleiSel::filterIsPlainSubstring()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    CannedReplies canned;
    canned.answer("Wfenlei.getlist",
                  CannedReplies::success(R"("items":[{"id":1,"fname":"Cola"},)"
                                         R"({"id":2,"fname":"可乐's"},{"id":3,"fname":"A*B"},)"
                                         R"({"id":4,"fname":"百分之%"},{"id":5,"fname":"问?号"}])"));
    open("mother1");
    // The kind given to open is sent as ftype of the list request.
    QCOMPARE(canned.lastFields("Wfenlei.getlist").value("ftype"), QString("mother1"));
    child<QLineEdit>("Edt_key")->setText(typed);
    QCOMPARE(listed(), shown);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // Filtering is done locally on the loaded rows, with no request.
    QCOMPARE(xhttp::runningRequests(), 0);
    // With no row left, the choice hands back an empty name, still with OK.
    if (shown.isEmpty()) {
        m_dialog->btn_ok()->click();
        QCOMPARE(FenleiSelResult, QString());
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    }
}

void TestFenleiSel::choiceHandsBackName()
{
    open("spfl");
    // Row 1 of the spfl list is chosen by the OK button.
    m_dialog->cds_fenlei->setRow(1);
    m_dialog->btn_ok()->click();
    QCOMPARE(FenleiSelResult, QString("零食"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));

    open("spfl");
    auto *grid = child<DataGrid>("DBG_list");
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    // A double click on row 2 chooses that row and accepts without the OK button.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(FenleiSelResult, QString("日用品"));
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
}

void TestFenleiSel::pickCategoryHandsOverTheChoice_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true;
    QTest::newRow("closed without a choice") << false;
}

void TestFenleiSel::pickCategoryHandsOverTheChoice()
{
    QFETCH(bool, choose);
    FenleiSelKind = "ck";
    FenleiSelCaption = "客户分类";
    QString title;
    // Runs once pickCategory's modal dialog is active; it records the title, waits for the load,
    // then chooses row 1 or rejects. It rejects when the wait fails or fewer than two rows loaded,
    // so a fault ends in a failed comparison and the test cannot hang.
    QTimer::singleShot(0, this, [&] {
        auto *picker = qobject_cast<TF_fenlei_sel *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        title = picker->windowTitle();
        if (!MasterdataFixture::waitForRequests() || !choose || picker->cds_fenlei->recordCount() < 2) {
            picker->reject();
            return;
        }
        picker->cds_fenlei->setRow(1);
        picker->btn_ok()->click();
    });
    // pickCategory leaves FenleiSelKind and FenleiSelCaption holding the kind and caption it was
    // given, as checked below.
    const std::optional<QString> chosen = pickCategory(nullptr, "spfl", "商品分类");
    QCOMPARE(FenleiSelKind, QString("spfl"));
    QCOMPARE(FenleiSelCaption, QString("商品分类"));
    QCOMPARE(title, QString("请选择商品分类"));
    // Closing without a choice yields nullopt, not an empty name.
    QCOMPARE(chosen, choose ? std::optional<QString>("零食") : std::nullopt);
}

void TestFenleiSel::blankNameIsRefused()
{
    open("spfl");
    trigger("MenuItem1");
    // A name of blanks only is refused before any request, and the edit box stays open and usable.
    child<QLineEdit>("Edt_txt")->setText("   ");
    child<QPushButton>("btn_save")->click();
    QCOMPARE(MessageBox::shownTexts(), QStringList{"请填写完整再保存"});
    QCOMPARE(xhttp::runningRequests(), 0);
    QVERIFY(child<QGroupBox>("Group_save")->isVisible());
    QVERIFY(child<QPushButton>("btn_save")->isEnabled());
}

void TestFenleiSel::addInsertsReturnedRowBeforeCurrent()
{
    storeCategories("mother2", {"甲", "乙"});
    open("mother2");
    m_dialog->cds_fenlei->setRow(1);
    trigger("MenuItem1");
    QCOMPARE(child<QGroupBox>("Group_save")->title(), QString("增加"));
    child<QLineEdit>("Edt_txt")->setText("  丙  ");
    child<QPushButton>("btn_save")->click();
    // Save stays disabled while its request runs and is enabled again after the reply.
    QVERIFY(!child<QPushButton>("btn_save")->isEnabled());
    QVERIFY(MasterdataFixture::waitForRequests());

    // The name the service returns (trimmed), before the row that was current.
    QCOMPARE(listed(), (QStringList{"甲", "丙", "乙"}));
    const Dataset *rows = m_dialog->cds_fenlei;
    // The new row takes its id from the reply.
    QVERIFY(!rows->text(1, rows->field(QStringLiteral("id")).index()).isEmpty());
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
    QVERIFY(!child<QGroupBox>("Group_save")->isVisible());
    QVERIFY(child<QPushButton>("btn_save")->isEnabled());
    // The service lists rows in stored order, so the new name comes last there, unlike in the
    // dialog.
    QCOMPARE(stored("mother2"), (QStringList{"甲", "乙", "丙"}));
}

void TestFenleiSel::renameChangesTheRowItWasFor()
{
    storeCategories("mother3", {"旧名", "别的"});
    open("mother3");
    m_dialog->cds_fenlei->setRow(0);
    trigger("MenuItem2");
    QCOMPARE(child<QGroupBox>("Group_save")->title(), QString("修改"));
    QCOMPARE(child<QLineEdit>("Edt_txt")->text(), QString("旧名"));
    child<QLineEdit>("Edt_txt")->setText("新名");
    child<QPushButton>("btn_save")->click();
    // The user moves on while the request runs.
    m_dialog->cds_fenlei->setRow(1);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(listed(), (QStringList{"新名", "别的"}));
    // The current row stays where the user moved while the rename ran.
    QCOMPARE(m_dialog->cds_fenlei->row(), 1);
    QCOMPARE(stored("mother3"), (QStringList{"新名", "别的"}));
}

void TestFenleiSel::deleteAsksFirst()
{
    storeCategories("mother4", {"留下", "删掉"});
    open("mother4");
    m_dialog->cds_fenlei->setRow(1);
    // The first delete is cancelled at the question, so no request leaves.
    MessageBox::queueAnswer(QMessageBox::Cancel);
    trigger("MenuItem3");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"是真的要删除吗？"});
    QCOMPARE(xhttp::runningRequests(), 0);

    MessageBox::queueAnswer(QMessageBox::Ok);
    trigger("MenuItem3");
    // The user moves to row 0 while the delete runs; the reply still removes row 1, the row it was
    // for.
    m_dialog->cds_fenlei->setRow(0);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(listed(), QStringList{"留下"});
    QCOMPARE(MessageBox::lastText(), QString("操作成功"));
    QCOMPARE(stored("mother4"), QStringList{"留下"});

    // An empty list asks nothing.
    m_dialog->cds_fenlei->close();
    m_dialog->cds_fenlei->open();
    MessageBox::clearShown();
    trigger("MenuItem3");
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestFenleiSel::refusalKeepsEditBox()
{
    CannedReplies canned;
    canned.answer("Wfenlei.getlist",
                  CannedReplies::success(R"("items":[{"id":11,"fname":"饮料"},)"
                                         R"({"id":12,"fname":"零食"},{"id":13,"fname":"日用品"}])"));
    canned.answer("Wfenlei.update",
                  R"({"ret":200,"msg":"","data":{"code":500,"msg":"该分类已存在，请换一个名称"}})");
    open("spfl");
    m_dialog->cds_fenlei->setRow(0);
    trigger("MenuItem2");
    child<QLineEdit>("Edt_txt")->setText("零食");
    child<QPushButton>("btn_save")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    const QMap<QString, QString> sent = canned.lastFields("Wfenlei.update");
    // Row 0 of the canned list has id 11, and the token sent is the session token.
    QCOMPARE(sent.value("id"), QString("11"));
    QCOMPARE(sent.value("fname"), QString("零食"));
    QCOMPARE(sent.value("token"), sysmain.token);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"该分类已存在，请换一个名称"});
    QVERIFY(child<QGroupBox>("Group_save")->isVisible());
    QCOMPARE(child<QLineEdit>("Edt_txt")->text(), QString("零食"));
    QCOMPARE(listed(), (QStringList{"饮料", "零食", "日用品"}));
    QVERIFY(child<QPushButton>("btn_save")->isEnabled());
}

void TestFenleiSel::doubleSaveCreatesOne()
{
    open("fother3");
    trigger("MenuItem1");
    child<QLineEdit>("Edt_txt")->setText("只要一个");
    auto *save = child<QPushButton>("btn_save");
    // Two clicks and a Return in quick succession; only the first starts a request because save is
    // disabled until its reply.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>("Edt_txt"), Qt::Key_Return);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(stored("fother3"), QStringList{"只要一个"});
    QCOMPARE(listed(), QStringList{"只要一个"});
    QCOMPARE(MessageBox::shownTexts(), QStringList{"操作成功"});
}

void TestFenleiSel::replyReachesFilteredRow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("rename") << "MenuItem2"
                            << "Wfenlei.update" << QByteArray(R"("xstatus":"edit","fname":"新饮料")")
                            << QStringList{"新饮料", "零食", "日用品"};
    QTest::newRow("delete") << "MenuItem3"
                            << "Wfenlei.delete" << QByteArray(R"("xstatus":"del")")
                            << QStringList{"零食", "日用品"};
}

void TestFenleiSel::replyReachesFilteredRow()
{
    QFETCH(QString, item);
    QFETCH(QString, method);
    QFETCH(QByteArray, members);
    QFETCH(QStringList, after);
    CannedReplies canned;
    canned.answer("Wfenlei.getlist",
                  CannedReplies::success(R"("items":[{"id":11,"fname":"饮料"},)"
                                         R"({"id":12,"fname":"零食"},{"id":13,"fname":"日用品"}])"));
    canned.answer(method, CannedReplies::success(members));
    open("spfl");
    m_dialog->cds_fenlei->setRow(0);
    MessageBox::queueAnswer(QMessageBox::Ok);
    trigger(item.toLatin1().constData());
    if (item == QLatin1String("MenuItem2")) {
        child<QLineEdit>("Edt_txt")->setText("新饮料");
        child<QPushButton>("btn_save")->click();
    }
    // The filter hides the row before its reply comes.
    child<QLineEdit>("Edt_key")->setText("零");
    QVERIFY(MasterdataFixture::waitForRequests());
    // The request was for id 11, the row that was current before the filter hid it.
    QCOMPARE(canned.lastFields(method).value("id"), QString("11"));
    QCOMPARE(MessageBox::lastText(), QString("操作成功"));
    QCOMPARE(listed(), QStringList{"零食"});
    // The current row is the one visible row, which the reply did not touch.
    QCOMPARE(m_dialog->cds_fenlei->field(QStringLiteral("fname")).text(), QString("零食"));
    child<QLineEdit>("Edt_key")->clear();
    // Clearing the filter shows that the reply changed the hidden row.
    QCOMPARE(listed(), after);
}

void TestFenleiSel::malformedListKeepsRows()
{
    CannedReplies canned;
    canned.answer("Wfenlei.getlist",
                  CannedReplies::success(R"("items":[{"id":11,"fname":"饮料"},{"id":12,"fname":"零食"}])"));
    open("spfl");
    QCOMPARE(listed(), (QStringList{"饮料", "零食"}));
    canned.answer("Wfenlei.getlist",
                  CannedReplies::success(R"("items":[{"id":21,"fname":"甲"},{"id":tru}])"));
    m_dialog->hide();
    m_dialog->show();
    QVERIFY(MasterdataFixture::waitForRequests());
    // Showing the dialog again sent a second list request, and the unparsable reply left the
    // earlier rows in place.
    QCOMPARE(canned.requests().size(), 2);
    QCOMPARE(listed(), (QStringList{"饮料", "零食"}));
}

void TestFenleiSel::renameWithoutRowDoesNothing()
{
    open("spfl");
    // The filter leaves no row, so rename has nothing to open the edit box for.
    child<QLineEdit>("Edt_key")->setText("没有这个");
    trigger("MenuItem2");
    QVERIFY(!child<QGroupBox>("Group_save")->isVisible());
}

void TestFenleiSel::enterSavesWithoutChoosing()
{
    open("fother1");
    trigger("MenuItem1");
    child<QLineEdit>("Edt_txt")->setText("回车保存");
    QTest::keyClick(child<QLineEdit>("Edt_txt"), Qt::Key_Return);
    QVERIFY(MasterdataFixture::waitForRequests());
    // Return saves from the edit box without accepting or rejecting the dialog.
    QCOMPARE(m_dialog->result(), 0);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(listed().contains("回车保存"));
}

void TestFenleiSel::editBoxHides_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("close picture") << "close" << true;
    // Points are on the caption strip of the edit box at y = 3, near its right or left end.
    QTest::newRow("caption strip at the right") << "caption right" << true;
    QTest::newRow("caption strip at the left") << "caption left" << false;
    QTest::newRow("press on the grid") << "grid" << true;
}

void TestFenleiSel::editBoxHides()
{
    QFETCH(QString, how);
    QFETCH(bool, hidden);
    open("spfl");
    trigger("MenuItem1");
    auto *box = child<QGroupBox>("Group_save");
    QVERIFY(box->isVisible());
    if (how == "close") {
        child<QAbstractButton>("Img_close")->click();
    } else if (how.startsWith("caption")) {
        // Right of the close picture, still on the caption line.
        const int x = how.endsWith("right") ? box->width() - 2 : 20;
        // A press at x = 20 on the caption leaves the box open; one 2 pixels from the right edge
        // hides it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, 3));
    } else {
        auto *grid = child<DataGrid>("DBG_list");
        // A press near the bottom left of the grid viewport hides the box.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(5, grid->viewport()->height() - 5));
    }
    QCOMPARE(!box->isVisible(), hidden);
}

void TestFenleiSel::lateRepliesAreDropped()
{
    // The load leaves on show; the dialog is gone before its reply.
    FenleiSelKind = "spfl";
    m_dialog = std::make_unique<TF_fenlei_sel>();
    m_dialog->show();
    // Destroyed while the list request from show is still running.
    m_dialog.reset();
    QVERIFY(MasterdataFixture::waitForRequests());

    open("fother2");
    trigger("MenuItem1");
    child<QLineEdit>("Edt_txt")->setText("关后才回");
    child<QPushButton>("btn_save")->click();
    // Destroyed after the save is sent but before its reply, so no message may appear.
    m_dialog.reset();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // Closing undoes nothing on the service.
    QVERIFY(stored("fother2").contains("关后才回"));
}

void TestFenleiSel::rendersFinished()
{
    open("spfl", "商品分类");
    m_dialog->cds_fenlei->setRow(1);
    // Captures the list with row 1 current, then the same dialog with the rename box open.
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_fenlei_sel"));
    trigger("MenuItem2");
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_fenlei_sel_edit"));

    // The "管理" menu: three owner-drawn items of 65 × 36 at scale 1.
    m_dialog->btn_addClick();
    QMenu *menu = m_dialog->Pop_fenlei;
    QVERIFY(menu->isVisible());
    for (QAction *action : menu->actions())
        QCOMPARE(menu->actionGeometry(action).size(), QSize(65, 36));
    QVERIFY(MasterdataFixture::shoot(menu, "u_fenlei_sel_menu"));
    // Hidden so the shown menu does not remain open when the dialog is destroyed.
    menu->hide();
}

QTEST_MAIN(TestFenleiSel)
#include "tst_u_fenlei_sel.moc"
