// The customer and supplier picker against the stand-in service.

#include "cannedreplies.h"
#include "dialogdriver.h"
#include "masterdatafixture.h"

#include "masterdata/u_people_add.h"
#include "masterdata/u_people_sel.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "xhttp.h"

#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// Exact text ownRowRule expects when the clerk account tries to change or delete a row that
// someone else entered. The comparison is exact, so it must match the dialog's message character
// for character.
const QString OwnRowsOnly =
    QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账");
}

// Each case builds its own picker through open(). cleanup waits for outstanding requests before
// destroying the picker, so no reply from one case is handled after the next case has begun.
class TestPeopleSel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Clears the recorded message-box texts so each case's shownTexts checks see only its own
    // messages. It also logs in as Demo again, because ownRowRule switches to the clerk account.
    void init();
    // Waiting comes before the reset, so a reply still in flight is handled by a live dialog
    // rather than one being destroyed.
    void cleanup();

    void firstLoad_data();
    void firstLoad();
    void classFilterAndSearch();
    void malformedListChangesNothing();
    void choiceCopiesSixFields();
    void choiceOnEmptyListStays();
    void addAppendsTheSavedParty_data();
    void addAppendsTheSavedParty();
    void changeWritesBackTheRow();
    void deleteAsksAndRemovesTheRow();
    void ownRowRule_data();
    void ownRowRule();
    void lateReplyIsDropped();
    void pickPartyHandsOverTheChoice_data();
    void pickPartyHandsOverTheChoice();
    void rendersFinished();

private:
    // PeopleType is assigned before the picker is built. firstLoad shows that the title and
    // classes follow from it. The wait covers the list request started by show().
    void open(const QString &type);
    // Selecting an item, not clicking it, is what reloads the rows, so the helper waits for that
    // request. A failing QVERIFY here only leaves the helper, and the calling case goes on.
    void selectClass(const QString &name);
    // The index in listed() is the dataset row, because listed walks the records in order. setRow
    // only moves the current row and sends nothing.
    void selectParty(const QString &name);
    // Reads the named field, pname by default, of every record in dataset order.
    QStringList listed(const char *field = "pname") const;
    // Reads the field of the current row only, which is why the add and change cases check the row
    // the picker moved to.
    QString cell(const char *field) const;
    // Runs `answer` on the editor once `action` has opened it modally.
    void withEditor(const std::function<void(TF_people_add &)> &answer, const std::function<void()> &action);
    void trigger(const char *item)
    {
        m_dialog->Pop_fenlei->findChild<QAction *>(QLatin1String(item))->trigger();
    }
    template <class T> T *child(const char *name) const
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }

    MasterdataFixture m_fixture;
    std::unique_ptr<TF_people_sel> m_dialog;
};

void TestPeopleSel::initTestCase()
{
    QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorString()));
    PageWidth = 1000;
    PageHeight = 600;
}

void TestPeopleSel::init()
{
    MessageBox::clearShown();
    QVERIFY(m_fixture.login(MasterdataFixture::Demo, MasterdataFixture::DemoPassword));
}

void TestPeopleSel::cleanup()
{
    QVERIFY(MasterdataFixture::waitForRequests());
    m_dialog.reset();
}

void TestPeopleSel::open(const QString &type)
{
    PeopleType = type;
    m_dialog = std::make_unique<TF_people_sel>();
    m_dialog->show();
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestPeopleSel::selectClass(const QString &name)
{
    auto *list = child<QListWidget>("List_fenlei");
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    found.first()->setSelected(true);
    QVERIFY(MasterdataFixture::waitForRequests());
}

void TestPeopleSel::selectParty(const QString &name)
{
    const int row = listed().indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    m_dialog->cds_people->setRow(row);
}

QStringList TestPeopleSel::listed(const char *field) const
{
    QStringList values;
    const Dataset *rows = m_dialog->cds_people;
    for (int row = 0; row < rows->recordCount(); ++row)
        values << rows->text(row, rows->field(QLatin1String(field)).index());
    return values;
}

QString TestPeopleSel::cell(const char *field) const
{
    const Dataset *rows = m_dialog->cds_people;
    return rows->text(rows->row(), rows->field(QLatin1String(field)).index());
}

void TestPeopleSel::withEditor(const std::function<void(TF_people_add &)> &answer,
                               const std::function<void()> &action)
{
    // The driver is built before action runs, so its expectation is already in place when the
    // modal editor opens.
    DialogDriver dialogs;
    dialogs.expect<TF_people_add>(answer);
    action();
}

void TestPeopleSel::pickPartyHandsOverTheChoice_data()
{
    // One row picks a supplier, and the other closes the picker without a choice.
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen") << true;
    QTest::newRow("closed without a choice") << false;
}

// pickParty runs the picker modally. The zero-delay timer therefore fires inside that modal loop
// and drives the picker from there. PeopleType starts at "ck" and CurPeople starts empty, so the
// checks afterwards show that pickParty switched the type to "rk" and filled CurPeople.
void TestPeopleSel::pickPartyHandsOverTheChoice()
{
    QFETCH(bool, choose);
    PeopleType = "ck";
    CurPeople = Tpeople();
    QString title;
    bool answered = false;
    QTimer::singleShot(0, this, [&] {
        auto *picker = qobject_cast<TF_people_sel *>(QApplication::activeModalWidget());
        // With no modal picker present, answered stays false and the QVERIFY after pickParty fails
        // the case.
        if (!picker)
            return;
        answered = true;
        title = picker->windowTitle();
        // A failed list wait also rejects, so the case ends with no value instead of leaving the
        // modal loop open.
        if (!MasterdataFixture::waitForRequests() || !choose) {
            picker->reject();
            return;
        }
        // Finds the supplier's row by name, or -1 when it is absent. In that case the picker is
        // rejected and the "chosen" row fails on has_value.
        const int row = [&] {
            for (int i = 0; i < picker->cds_people->recordCount(); ++i)
                if (picker->cds_people->text(i, picker->cds_people->field("pname").index()) == "鑫源商贸")
                    return i;
            return -1;
        }();
        if (row < 0) {
            picker->reject();
            return;
        }
        picker->cds_people->setRow(row);
        picker->btn_okClick();
    });
    const std::optional<Tpeople> party = pickParty(nullptr, "rk");
    QVERIFY(answered);
    // PeopleType stays at the type pickParty was asked for and is not restored to "ck".
    QCOMPARE(PeopleType, QString("rk"));
    QCOMPARE(title, QString("供应商选择"));
    QCOMPARE(party.has_value(), choose);
    if (choose) {
        QCOMPARE(party->pname, QString("鑫源商贸"));
        // The choice is both returned and written into CurPeople, so the two must agree.
        QCOMPARE(party->pname, CurPeople.pname);
        QCOMPARE(party->ptel, CurPeople.ptel);
        QVERIFY(!party->ptel.isEmpty());
    }
}

void TestPeopleSel::firstLoad_data()
{
    // Each class list starts with the all-classes entry, followed by the type's classes from the
    // service.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<QString>("party");
    QTest::newRow("customers") << "ck"
                               << "客户选择" << QStringList{"全部分类", "批发客户", "零售客户"} << "华联超市";
    QTest::newRow("suppliers") << "rk"
                               << "供应商选择" << QStringList{"全部分类", "厂家", "经销商"} << "宏达食品厂";
}

void TestPeopleSel::firstLoad()
{
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(QStringList, classes);
    QFETCH(QString, party);
    open(type);
    QCOMPARE(m_dialog->windowTitle(), title);
    QCOMPARE(child<QLabel>("l_title")->text(), title);
    QCOMPARE(m_dialog->size(), QSize(PageWidth, PageHeight));
    auto *list = child<QListWidget>("List_fenlei");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // Only a prefix of classes.size() entries is compared, so further classes after the expected
    // ones do not fail the case.
    QCOMPARE(shown.mid(0, classes.size()), classes);
    QCOMPARE(list->item(0)->sizeHint().height(), 38);
    QVERIFY(listed().contains(party));
    // The first grid column is hidden, which is why choiceCopiesSixFields double-clicks column 1.
    QVERIFY(!child<DataGrid>("DBG_peoplesel")->column(0).isVisible());
}

// The second reply carries an invalid member value. After hide() and show() the picker asks again,
// and both its rows and its classes must stay as they were. The class list still holds two items,
// the all-classes entry and "批发", so the bad reply is rejected before anything is rebuilt.
void TestPeopleSel::malformedListChangesNothing()
{
    CannedReplies canned;
    canned.answer("Wpeople.getlist", CannedReplies::success(R"("isload":"yes","fenlei":[{"fname":"批发"}],)"
                                                            R"("items":[{"id":"1","pname":"甲店"}])"));
    open("ck");
    QCOMPARE(listed(), QStringList{"甲店"});
    // The classes would be rebuilt before the rows are read.
    canned.answer("Wpeople.getlist",
                  CannedReplies::success(R"("isload":"yes","fenlei":[{"fname":"零售"}],)"
                                         R"("items":[{"id":"2","pname":"乙店"},{"id":tru}])"));
    // Hiding and showing the same dialog triggers a fresh list request. open() is not used here
    // because it would build a new dialog.
    m_dialog->hide();
    m_dialog->show();
    QVERIFY(MasterdataFixture::waitForRequests());
    // Two recorded requests prove that the malformed reply was actually fetched and then ignored.
    QCOMPARE(canned.requests().size(), 2);
    QCOMPARE(listed(), QStringList{"甲店"});
    auto *list = child<QListWidget>("List_fenlei");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QString("批发"));
}

void TestPeopleSel::classFilterAndSearch()
{
    open("ck");
    // The full count is kept so that returning to the all-classes entry can be checked against it.
    const int all = listed().size();
    selectClass("零售客户");
    // Only two retail customers exist in the service data.
    QCOMPARE(listed(), (QStringList{"张记便利店", "李四"}));
    selectClass("全部分类");
    QCOMPARE(listed().size(), all);

    // A search clears the class selection first and leaves the class list as it is.
    selectClass("批发客户");
    auto *list = child<QListWidget>("List_fenlei");
    const int classes = list->count();
    // This keyword is part of a phone number. "华联超市" has the tel "0571-88001234", so the search
    // matches on ptel as well as on names.
    child<QLineEdit>("Edt_key")->setText("0571-8800");
    child<QPushButton>("btn_search")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(list->count(), classes);
    QCOMPARE(listed(), QStringList{"华联超市"});
    // Enter in the keyword box searches and chooses nothing.
    child<QLineEdit>("Edt_key")->setText("张记");
    QTest::keyClick(child<QLineEdit>("Edt_key"), Qt::Key_Return);
    QVERIFY(MasterdataFixture::waitForRequests());
    QCOMPARE(listed(), QStringList{"张记便利店"});
    // A result of 0 means the dialog was neither accepted nor rejected. Enter therefore did not
    // reach the OK button.
    QCOMPARE(m_dialog->result(), 0);
    QVERIFY(m_dialog->isVisible());
    // A keyword that looks like a pattern is plain text.
    child<QLineEdit>("Edt_key")->setText("%");
    child<QPushButton>("btn_search")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(listed().isEmpty());
}

// CurPeople is preset with marker values in id and pclass. The double-click accepts the picker and
// overwrites the name, contact, tel and address. The id and class keep their markers, showing that
// the pick does not copy those two.
void TestPeopleSel::choiceCopiesSixFields()
{
    open("ck");
    CurPeople = Tpeople{"keep-id", "", "keep-class", "", "", "", "", ""};
    selectParty("华联超市");
    auto *grid = child<DataGrid>("DBG_peoplesel");
    // Column 1 is the first visible column, since column 0 is hidden.
    const QRect cellRect = grid->visualRect(grid->model()->index(m_dialog->cds_people->row(), 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellRect.center());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(CurPeople.pname, QString("华联超市"));
    QCOMPARE(CurPeople.ppeople, QString("王经理"));
    QCOMPARE(CurPeople.ptel, QString("0571-88001234"));
    QCOMPARE(CurPeople.paddress, QString("杭州市西湖区文三路88号"));
    QCOMPARE(CurPeople.id, QString("keep-id"));
    QCOMPARE(CurPeople.pclass, QString("keep-class"));
}

// A keyword that matches nothing leaves an empty list. OK then neither closes the picker nor sets
// a result.
void TestPeopleSel::choiceOnEmptyListStays()
{
    open("ck");
    child<QLineEdit>("Edt_key")->setText("没有这样的客户");
    child<QPushButton>("btn_search")->click();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(listed().isEmpty());
    child<QPushButton>("btn_ok")->click();
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), 0);
}

void TestPeopleSel::addAppendsTheSavedParty_data()
{
    // selected is the class chosen before adding, and preset is the class the editor should show.
    // Only a real class is prefilled. The all-classes entry, or no selection at all, leaves it
    // empty, and the saved row then shows "未分类".
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("preset");
    QTest::newRow("own class") << "批发客户"
                               << "批发客户";
    QTest::newRow("all classes") << "全部分类"
                                 << "";
    QTest::newRow("no class selected") << ""
                                       << "";
}

void TestPeopleSel::addAppendsTheSavedParty()
{
    QFETCH(QString, selected);
    QFETCH(QString, preset);
    open("ck");
    if (!selected.isEmpty())
        selectClass(selected);
    const int before = listed().size();
    // A millisecond timestamp keeps the name unique, because the service keeps rows from earlier
    // runs.
    const QString name = "新增" + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString shownClass;
    withEditor(
        [&](TF_people_add &editor) {
            // The class field is a line edit inside the pnl_pclass_edt panel, so it is reached
            // through the panel.
            shownClass = editor.findChild<QWidget *>("pnl_pclass_edt")->findChild<QLineEdit *>()->text();
            editor.findChild<QLineEdit *>("pnl_pname_edt")->setText(name);
            editor.findChild<QPushButton *>("btn_ok")->click();
        },
        [&] { trigger("MenuItem1"); });
    QCOMPARE(shownClass, preset);
    QCOMPARE(listed().size(), before + 1);
    // After saving, the new row becomes the current one, which is what cell() reads.
    QCOMPARE(cell("pname"), name);
    QCOMPARE(cell("pclass"), preset.isEmpty() ? QString("未分类") : preset);
    // The id the editor saved reaches both CurPeople and the new row, and it must not be empty.
    QCOMPARE(cell("id"), CurPeople.id);
    QVERIFY(!cell("id").isEmpty());
    QCOMPARE(cell("fuser"), sysmain.suser);
    // CurId stays empty when adding, whereas changeWritesBackTheRow expects it to hold the row's
    // id.
    QCOMPARE(CurId, QString());
}

// MenuItem2 opens the editor on the current row. CurId is set to that row's id, and the editor
// shows the row's name. Only the tel is edited, and the row keeps its id and class after the save.
void TestPeopleSel::changeWritesBackTheRow()
{
    open("rk");
    selectParty("鑫源商贸");
    const QString id = cell("id");
    QString shownName;
    withEditor(
        [&](TF_people_add &editor) {
            shownName = editor.findChild<QLineEdit *>("pnl_pname_edt")->text();
            editor.findChild<QLineEdit *>("pnl_ptel_edt")->setText("13700000001");
            editor.findChild<QPushButton *>("btn_ok")->click();
        },
        [&] { trigger("MenuItem2"); });
    QCOMPARE(CurId, id);
    QCOMPARE(shownName, QString("鑫源商贸"));
    QCOMPARE(cell("ptel"), QString("13700000001"));
    QCOMPARE(cell("id"), id);
    QCOMPARE(cell("pclass"), QString("经销商"));
}

void TestPeopleSel::deleteAsksAndRemovesTheRow()
{
    // Seeds the row straight through the service, so the delete never touches shared sample data.
    QVERIFY(!m_fixture.post({"s=wpeople.insert", "pname=待删除", "ptype=ck", "pclass=零售客户", "id=0"})
                 .value("data")
                 .toObject()
                 .value("id")
                 .toString()
                 .isEmpty());
    open("ck");
    selectClass("零售客户");
    selectParty("待删除");
    // The first attempt is cancelled. The confirmation text is shown, no request starts, and the
    // class selection is left alone.
    MessageBox::queueAnswer(QMessageBox::Cancel);
    trigger("MenuItem3");
    QCOMPARE(MessageBox::shownTexts(), QStringList{"是否确认删除所选记录？"});
    QCOMPARE(xhttp::runningRequests(), 0);
    QVERIFY(!child<QListWidget>("List_fenlei")->selectedItems().isEmpty());

    MessageBox::queueAnswer(QMessageBox::Ok);
    trigger("MenuItem3");
    // After OK, the class selection is cleared at once, before the delete reply arrives.
    QVERIFY(child<QListWidget>("List_fenlei")->selectedItems().isEmpty());
    // Moving to row 0 before the reply checks that the reply removes the row it was sent for, not
    // the current row. The current row must still be 0 afterwards.
    m_dialog->cds_people->setRow(0);
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(!listed().contains("待删除"));
    QCOMPARE(MessageBox::lastText(), QString("删除成功"));
    QCOMPARE(m_dialog->cds_people->row(), 0);
}

void TestPeopleSel::ownRowRule_data()
{
    // Two refusals on another user's row, and one permitted delete of the clerk's own row.
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("ownRow");
    QTest::newRow("change another's") << "MenuItem2" << false;
    QTest::newRow("delete another's") << "MenuItem3" << false;
    QTest::newRow("delete its own") << "MenuItem3" << true;
}

void TestPeopleSel::ownRowRule()
{
    QFETCH(QString, item);
    QFETCH(bool, ownRow);
    // The clerk logs in before the optional insert, so the inserted row belongs to the clerk.
    QVERIFY(m_fixture.login(MasterdataFixture::Clerk, MasterdataFixture::ClerkPassword));
    const QString name = "店员录入" + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (ownRow)
        m_fixture.post({"s=wpeople.insert", "pname=" + name, "ptype=ck", "pclass=零售客户", "id=0"});
    open("ck");
    selectParty(ownRow ? name : QString("华联超市"));
    // The queued OK answers the delete confirmation for the clerk's own row. For another's row,
    // shownTexts must contain only OwnRowsOnly, so the refusal comes without any confirmation.
    MessageBox::queueAnswer(QMessageBox::Ok);
    DialogDriver noEditor; // an editor opened for another's row fails the test
    trigger(item.toLatin1().constData());
    QVERIFY(MasterdataFixture::waitForRequests());
    if (ownRow) {
        QVERIFY(!listed().contains(name));
        QCOMPARE(MessageBox::lastText(), QString("删除成功"));
    } else {
        QCOMPARE(MessageBox::shownTexts(), QStringList{OwnRowsOnly});
        QVERIFY(listed().contains("华联超市"));
    }
}

// The picker is destroyed right after show(), while its list request is still running. Waiting
// afterwards lets the reply arrive, and no message box may appear because of it.
void TestPeopleSel::lateReplyIsDropped()
{
    PeopleType = "ck";
    m_dialog = std::make_unique<TF_people_sel>();
    m_dialog->show();
    m_dialog.reset();
    QVERIFY(MasterdataFixture::waitForRequests());
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestPeopleSel::rendersFinished()
{
    open("ck");
    selectParty("华联超市");
    DataGrid *grid = m_dialog->findChild<DataGrid *>(QStringLiteral("DBG_peoplesel"));
    // The header length equals the viewport width, so the columns fill the grid exactly, without a
    // gap or horizontal overflow.
    QCOMPARE(grid->horizontalHeader()->length(), grid->viewport()->width());
    QVERIFY(MasterdataFixture::shoot(m_dialog.get(), "u_people_sel"));

    // The "更多" menu: items of 66 × 36 at scale 1.
    m_dialog->btn_setClick();
    QMenu *menu = m_dialog->Pop_fenlei;
    for (QAction *action : menu->actions())
        QCOMPARE(menu->actionGeometry(action).size(), QSize(66, 36));
    QVERIFY(MasterdataFixture::shoot(menu, "u_people_sel_menu"));
    menu->hide();
}

QTEST_MAIN(TestPeopleSel)
#include "tst_u_people_sel.moc"
