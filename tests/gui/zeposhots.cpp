// Renders every form of the client to PNG files, offscreen, against the demo
// ledger of a local stand-in service: zeposhots OUTPUT_FOLDER.
// scripts/screenshots.sh runs it on a screen of 1600 x 900.

#include "clientfixture.h"
#include "servicefixture.h"

#include "accounts/u_system_son.h"
#include "documents/u_chuku.h"
#include "documents/u_chuku_list.h"
#include "documents/u_print_sys.h"
#include "documents/u_ruku.h"
#include "documents/u_ruku_history.h"
#include "documents/xprint.h"
#include "masterdata/u_fenlei_sel.h"
#include "masterdata/u_people_add.h"
#include "masterdata/u_people_imp.h"
#include "masterdata/u_people_sel.h"
#include "masterdata/u_people_sys.h"
#include "masterdata/u_spbase_add.h"
#include "masterdata/u_spbase_imp.h"
#include "masterdata/u_spbase_kh.h"
#include "masterdata/u_spbase_ku.h"
#include "masterdata/u_spbase_sel.h"
#include "masterdata/u_spbase_sys.h"
#include "money/u_ysyf_fadd.h"
#include "money/u_ysyf_list.h"
#include "money/u_ysyf_son.h"
#include "money/u_ysyf_sonadd.h"
#include "pagedlistpage.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/chinese.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/filedialog.h"
#include "platform/widgets/floatedit.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/messagebox.h"
#include "session/u_jsonset.h"
#include "session/u_login.h"
#include "session/u_pop.h"
#include "session/u_system.h"
#include "session/u_up.h"
#include "statistics/statframe.h"
#include "statistics/u_tj_now.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "u_main.h"
#include "xhttp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set once in main before any picture is taken; every picture's file name is resolved against this
// folder.
QDir output;
// Counts the pictures that were actually written; main prints it at the end.
int written = 0;
// Any failure sets this flag, but the run goes on to take the remaining pictures; main then
// returns 1 instead of 0.
bool failed = false;

// Pending events are processed first so that the widget paints its latest state before grab()
// renders it to a pixmap. The name gets ".png" appended, so "login" becomes
// OUTPUT_FOLDER/login.png. A write that fails is reported and counted in the failed flag, not
// fatal.
void save(QWidget *widget, const QString &name)
{
    QApplication::processEvents();
    const QString file = output.filePath(name + QStringLiteral(".png"));
    if (widget->grab().save(file)) {
        ++written;
        std::printf("%s\n", qPrintable(file));
    } else {
        failed = true;
        std::fprintf(stderr, "zeposhots: could not write %s\n", qPrintable(file));
    }
}

// qWaitFor keeps the event loop running while it polls, so replies can arrive and finish. It
// returns false when requests are still running after 20 seconds, and the callers that care skip
// their picture in that case.
bool waitForRequests()
{
    return QTest::qWaitFor([] { return xhttp::runningRequests() == 0; }, 20000);
}

// Runs `act` on the next modal window that opens, once it has shown; `act` takes its
// picture and answers it. Whatever is still open afterwards is closed, so that a form
// that does not behave as expected ends this run instead of leaving it waiting.
void onNextModal(const QString &what, std::function<void(QWidget *)> act)
{
    // The modal that is already active when this is called is remembered, so a nested call made
    // from inside a modal's handler waits for a newer window instead of matching its own parent.
    // The QPointer turns null if that window is destroyed in the meantime.
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    // The modal opens inside the blocking call that follows this function, so it can only be
    // reached from events. A timer parented to the application outlives this function and polls
    // from within that nested event loop.
    auto *timer = new QTimer(qApp);
    // The deadline is shared, so every copy of the lambda sees the same 20 seconds, counted from
    // this call.
    auto deadline = std::make_shared<QDeadlineTimer>(20000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        // Until a new, visible modal appears, the timer keeps polling. Once the deadline has
        // passed, the failure is recorded and the timer is scheduled for deletion, which also ends
        // the polling.
        if (!modal || modal == before || !modal->isVisible()) {
            if (deadline->hasExpired()) {
                std::fprintf(stderr, "zeposhots: %s did not open\n", qPrintable(what));
                failed = true;
                timer->deleteLater();
            }
            return;
        }
        // The timer is stopped before anything else because act and qWait run their own event
        // loops, and a live timer would fire again and re-enter this handler.
        timer->stop();
        timer->deleteLater();
        // The act and the 100 ms wait can close or destroy the window, so every later use checks
        // this guarded pointer first.
        const QPointer<QWidget> opened = modal;
        QTest::qWait(100); // let it lay out and paint
        if (opened)
            act(opened);
        // A dialog is rejected so that its exec() returns to the code that opened it; any other
        // window is simply closed.
        if (opened && opened->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(opened.data()))
                dialog->reject();
            else
                opened->close();
        }
    });
    // The timer polls every 50 ms until a modal appears or the deadline passes.
    timer->start(50);
}

// Takes the picture of the next modal window as `name` and closes it.
void shootNextModal(const QString &name)
{
    // Nothing is done to the window besides the picture; onNextModal then closes it.
    onNextModal(name, [name](QWidget *modal) { save(modal, name); });
}

// A real message box, not the test mode's record of it.
void shootMessage(const QString &name, const std::function<void()> &show)
{
    // Test mode is switched off so that a real box opens and can be photographed; it is switched
    // back on at the end so later code again gets the test mode's behaviour.
    MessageBox::setTestMode(false);
    bool shown = false;
    onNextModal(name, [&](QWidget *box) {
        shown = true;
        save(box, name);
    });
    // The handler is registered before show() because show() may open the box and block in its
    // modal loop. The polling timer fires inside that loop, so shown is normally already true when
    // show() returns.
    show();
    if (!QTest::qWaitFor([&] { return shown; }, 20000)) {
        std::fprintf(stderr, "zeposhots: the message %s was not shown\n", qPrintable(name));
        failed = true;
    }
    // This short wait lets the rejected box close before test mode is restored.
    QTest::qWait(100);
    MessageBox::setTestMode(true);
}

// Fills the line edits of `dialog` named in `texts` (name, text, ...).
void fillEdits(QWidget *dialog, std::initializer_list<const char *> texts)
{
    // Entries are read in pairs of name and text. An odd last name is ignored by the std::next
    // check, so {"edt_user", "x", "edt_pwd"} fills only edt_user. A name with no matching line
    // edit is skipped without a message.
    for (auto name = texts.begin(); name != texts.end() && std::next(name) != texts.end(); name += 2)
        if (auto *edit = dialog->findChild<QLineEdit *>(QLatin1String(*name)))
            edit->setText(QString::fromUtf8(*std::next(name)));
}

// The sign-up and recovery dialogs of the login's links, filled in.
void accountLinks(Tf_login &login)
{
    // Each handler is set before its click, because Label2Click and Label3Click open the dialog
    // and block until it is closed.
    onNextModal(QStringLiteral("the sign-up"), [](QWidget *modal) {
        fillEdits(modal, {"edt_user", "xiaodian01", "edt_pwd", "secret12", "edt_pwd2", "secret12",
                          "edt_email", "boss@example.com"});
        save(modal, QStringLiteral("sys_reg"));
    });
    login.Label2Click();
    onNextModal(QStringLiteral("the recovery"), [](QWidget *modal) {
        fillEdits(modal, {"edt_user", "xiaodian01", "edt_email", "boss@example.com"});
        save(modal, QStringLiteral("sys_lost"));
    });
    login.Label3Click();
}

// The form is photographed empty, with its sign-up and recovery dialogs, and with its picture
// link. Next comes a refused attempt with its message, then the typed demo credentials. The
// function returns true only if the dialog ends accepted within 20 seconds.
bool logIn()
{
    Tf_login login;
    login.show();
    save(&login, QStringLiteral("login"));
    accountLinks(login);
    login.findChild<QWidget *>(QStringLiteral("lab_weixin"))->setFocus();
    login.lab_weixinClick();
    save(&login, QStringLiteral("login_chat_picture"));
    login.Image2Click();

    auto *user = login.findChild<QLineEdit *>(QStringLiteral("s_user"));
    auto *password = login.findChild<QLineEdit *>(QStringLiteral("s_pwd"));
    user->setText(QStringLiteral("demo01"));
    password->setText(QStringLiteral("wrong-password"));
    // The wrong password makes the client show a message box, which shootMessage photographs and
    // then rejects.
    shootMessage(QStringLiteral("message_login_refused"), [&] { login.btn_saveClick(); });
    // The form is saved only after the login request has finished, so the picture shows the state
    // after the refusal.
    waitForRequests();
    save(&login, QStringLiteral("login_refused"));

    // Both fields are set anew before the accepted attempt, whatever the refused attempt left in
    // them.
    user->setText(QStringLiteral("demo01"));
    password->setText(QStringLiteral("demo123"));
    login.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    save(&login, QStringLiteral("login_typed"));
    login.btn_saveClick();
    // btn_saveClick does not itself return the outcome, so the dialog's result is polled until it
    // reports Accepted.
    return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }, 20000);
}

// A dataset row as the product editor's hand-over.
Tspbase productOf(const Dataset &row)
{
    // Each field is read by name as text. The order of the braced list must follow the order of
    // Tspbase's members; swapping two entries would put values into the wrong members without any
    // error.
    const auto t = [&](const char *field) { return row.field(QLatin1String(field)).text(); };
    return {t("id"),       t("b_spno"),     t("b_spname"),   t("b_cbprice"), t("b_cgprice"),
            t("b_fenlei"), t("b_sp2num"),   t("b_spxh"),     t("b_spdw"),    t("b_spprice"),
            t("b_kunum"),  t("b_spother1"), t("b_spother2"), t("b_spother3")};
}

// Same as productOf: the order of the list follows Tpeople's members.
Tpeople partyOf(const Dataset &row)
{
    const auto t = [&](const char *field) { return row.field(QLatin1String(field)).text(); };
    return {t("id"),   t("pname"),    t("pclass"),  t("ppeople"),
            t("ptel"), t("paddress"), t("pother2"), t("pother1")};
}

// Picks the first customer or supplier into a document as a user would, through its
// button; `shot` names the picker's picture, none when empty.
Tpeople pickFirstParty(DocumentForm &page, const QString &shot)
{
    // chosen stays a default Tpeople when the picker is not a TF_people_sel, its requests time
    // out, or it lists no one. The lambda writes into chosen by reference while
    // pnl_fcom_edtButtonClick blocks, and chosen is returned after that call comes back.
    Tpeople chosen;
    onNextModal(QStringLiteral("the party picker"), [&](QWidget *modal) {
        auto *picker = qobject_cast<TF_people_sel *>(modal);
        if (!picker || !waitForRequests() || picker->cds_people->isEmpty())
            return;
        if (!shot.isEmpty())
            save(picker, shot);
        // Row 0 is the first party in the picker's list; btn_okClick then hands it to the
        // document.
        picker->cds_people->setRow(0);
        chosen = partyOf(*picker->cds_people);
        picker->btn_okClick();
    });
    page.pnl_fcom_edtButtonClick();
    return chosen;
}

// Adds the picker's row `row` as line `line`, with a quantity typed into the line.
Tspbase addLine(DocumentForm &page, int line, int row, const QString &quantity, bool shoot = true)
{
    // Returns a default Tspbase when the picker does not open correctly or has too few rows. For
    // example, row 2 needs at least 3 records in cds_spbasesel.
    Tspbase chosen;
    onNextModal(QStringLiteral("the product picker"), [&](QWidget *modal) {
        auto *picker = qobject_cast<TF_spbase_sel *>(modal);
        if (!picker || !waitForRequests() || picker->cds_spbasesel->recordCount() <= row)
            return;
        // Only the pick for the first line is photographed, and only when shoot is true, so
        // repeated picks do not overwrite spbase_sel.
        if (line == 0 && shoot)
            save(picker, QStringLiteral("spbase_sel"));
        picker->cds_spbasesel->setRow(row);
        chosen = productOf(*picker->cds_spbasesel);
        picker->btn_okClick();
    });
    // The row is made current before the button, so the picked product goes into that line. It is
    // made current again after the pick, so the quantity is written to the same line whatever row
    // the pick left current.
    Dataset *lines = page.cds_list();
    lines->setRow(line);
    page.gridbtn1Click();
    lines->setRow(line);
    // The quantity is changed between edit() and post(), so the dataset records it as a change to
    // the row.
    lines->edit();
    lines->field(QStringLiteral("d_spnum")).setTextOrNull(quantity);
    lines->post();
    return chosen;
}

// The template manager over the outbound document, with the engine's designer and preview.
void templates(TF_chuku &page)
{
    onNextModal(QStringLiteral("the template manager"), [](QWidget *modal) {
        auto *manager = qobject_cast<Tf_print_sys *>(modal);
        if (!manager || !waitForRequests())
            return;
        if (manager->cds_report->isEmpty())
            return;
        // The system templates are not the user's to design: copy one first, as a user must.
        manager->cds_report->setRow(0);
        // SpeedButton4Click makes the copy; after its requests finish, the copy is assumed to be
        // the last row, which becomes the current row.
        manager->SpeedButton4Click();
        waitForRequests();
        Dataset *rows = manager->cds_report;
        rows->setRow(rows->recordCount() - 1);
        save(manager, QStringLiteral("print_sys"));
        // Each handler is registered before its button, whose dialog opens modally over the
        // manager; the manager itself is closed afterwards by the outer onNextModal.
        shootNextModal(QStringLiteral("print_design"));
        manager->SpeedButton2Click();
        shootNextModal(QStringLiteral("print_preview"));
        manager->SpeedButton10Click();
    });
    // MenuItem3Click opens the template manager that the handler above waits for.
    page.MenuItem3Click();
}

// The product and party editors are opened empty for a new record and filled with the given
// product or customer for a change. The category manager is photographed with its add menu and add
// state, and the supplier picker is photographed as opened for the "rk" side.
void masterData(QWidget *opener, const Tspbase &product, const Tpeople &customer)
{
    shootNextModal(QStringLiteral("spbase_add_new"));
    editProduct(opener, Tspbase());
    shootNextModal(QStringLiteral("spbase_add_change"));
    editProduct(opener, product);

    onNextModal(QStringLiteral("the category manager"), [](QWidget *modal) {
        auto *manager = qobject_cast<TF_fenlei_sel *>(modal);
        if (!manager || !waitForRequests())
            return;
        save(manager, QStringLiteral("fenlei_sel"));
        manager->btn_addClick();
        // Only the first QMenu child is photographed; when the manager has none, the menu picture
        // is skipped.
        if (QMenu *menu = manager->findChild<QMenu *>()) {
            save(menu, QStringLiteral("fenlei_sel_menu"));
            menu->close();
        }
        manager->MenuItem1Click(); // 增加
        save(manager, QStringLiteral("fenlei_sel_add"));
    });
    pickCategory(opener, QStringLiteral("spfl"), QStringLiteral("商品分类"));

    onNextModal(QStringLiteral("the supplier picker"), [](QWidget *modal) {
        if (waitForRequests())
            save(modal, QStringLiteral("people_sel_supplier"));
    });
    pickParty(opener, QStringLiteral("rk"));

    shootNextModal(QStringLiteral("people_add_new"));
    editParty(opener, QStringLiteral("ck"), Tpeople());
    shootNextModal(QStringLiteral("people_add_change"));
    editParty(opener, QStringLiteral("ck"), customer);
}

// The page on show, once the pages replaced before are gone.
template <class Page> Page *pageOnShow(Tf_main &main)
{
    // Posted deferred deletions are delivered first, so pages that were replaced with deleteLater
    // are gone. The first visible child of the requested type is returned, or nullptr when there
    // is none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Page *candidate : main.findChildren<Page *>())
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// Loads an import fixture into a preview, as the user's file choice would.
void loadFixture(const QString &file, const std::function<void()> &load)
{
    // In test mode, the next file dialog returns the queued path under ZEPO_TEST_DATA/imports
    // instead of asking. Test mode is switched off again right after load().
    FileDialog::setTestMode(true);
    FileDialog::queueFileName(QStringLiteral(ZEPO_TEST_DATA "/imports/") + file);
    load();
    FileDialog::setTestMode(false);
}

void stockAndManagement(Tf_main &main)
{
    main.Navigate(QStringLiteral("Image8"));
    // Requests are awaited as well after this fixed wait, since the first load only starts once
    // the delay has passed.
    QTest::qWait(1000); // the first load leaves 800 ms after showing
    waitForRequests();
    if (TF_spbase_ku *page = pageOnShow<TF_spbase_ku>(main)) {
        save(&main, QStringLiteral("page_stock_query"));
        // Row 2 is chosen before btn_addClick, so the change form opens for the third stock line;
        // Image1Click then leaves that form.
        page->cds_ku->setRow(2);
        page->btn_addClick();
        save(&main, QStringLiteral("page_stock_change"));
        page->Image1Click();
    } else {
        std::fprintf(stderr, "zeposhots: the stock page did not open\n");
        failed = true;
    }
    {
        // The block scope destroys import and then products before the customers page is built.
        // import is declared later, so it is destroyed first.
        TF_spbase_sys products(&main);
        products.show();
        waitForRequests();
        save(&products, QStringLiteral("spbase_sys"));
        products.btn_syssetClick();
        save(products.Pop_gridset, QStringLiteral("menu_spbase_sys"));
        products.Pop_gridset->close();
        TF_spbase_imp import(&products);
        import.show();
        save(&import, QStringLiteral("spbase_imp_empty"));
        loadFixture(QStringLiteral("products.xlsx"), [&] { import.btn_addClick(); });
        import.cds_spbase->setRow(0);
        save(&import, QStringLiteral("spbase_imp_preview"));
    }
    // The global PeopleType is set before the people page is built, so this page and its import
    // work on customers.
    PeopleType = QStringLiteral("ck");
    TF_people_sys customers(&main);
    customers.show();
    waitForRequests();
    save(&customers, QStringLiteral("people_sys_customers"));
    TF_people_imp import(&customers);
    import.show();
    loadFixture(QStringLiteral("people.xlsx"), [&] { import.btn_addClick(); });
    save(&import, QStringLiteral("people_imp_preview"));
}

// The customer prices page: names in, a customer chosen, its quotes listed, the price box open.
void customerPrices(Tf_main &main)
{
    main.Navigate(QStringLiteral("Image10"));
    QTest::qWait(1200); // the names leave one second after showing
    waitForRequests();
    TF_spbase_kh *page = pageOnShow<TF_spbase_kh>(main);
    // When the page or its list is missing, the customer list stays empty and the function reports
    // a failure and returns.
    auto *names = page ? page->findChild<QListWidget *>(QStringLiteral("List_fenlei")) : nullptr;
    const QList<QListWidgetItem *> customer =
        names ? names->findItems(QStringLiteral("张记便利店"), Qt::MatchExactly) : QList<QListWidgetItem *>();
    if (customer.isEmpty()) {
        std::fprintf(stderr, "zeposhots: the customer prices page listed no customer\n");
        failed = true;
        return;
    }
    // Choosing the customer starts the query for its quotes, which waitForRequests then lets
    // finish before row 1 is opened in the price box.
    names->setCurrentItem(customer.first());
    waitForRequests();
    page->cds_spbase->setRow(1);
    page->grid_btnClick();
    save(&main, QStringLiteral("page_customer_prices"));
    // The price box is closed before the grid menu is opened, so the menu picture shows the list
    // alone.
    page->btn_group_closeClick();
    page->btn_setClick();
    save(page->Pop_gridset, QStringLiteral("menu_customer_prices"));
    page->Pop_gridset->close();
}

// Opens the page of menu item `item` and hands back the one on show.
template <class Page> Page *openPage(Tf_main &main, const QString &item)
{
    // A missing page is reported and recorded as a failure, and nullptr is returned so that
    // callers skip their steps.
    main.Navigate(item);
    waitForRequests();
    Page *page = pageOnShow<Page>(main);
    if (!page) {
        std::fprintf(stderr, "zeposhots: the page of %s did not open\n", qPrintable(item));
        failed = true;
    }
    return page;
}

void outbound(Tf_main &main)
{
    TF_chuku *page = openPage<TF_chuku>(main, QStringLiteral("Mchukuadd"));
    if (!page)
        return;
    // The line button is pressed before any customer is chosen, which brings up the message that
    // is photographed.
    shootMessage(QStringLiteral("message_customer_first"), [&] { page->gridbtn1Click(); });
    const Tpeople customer = pickFirstParty(*page, QStringLiteral("people_sel_customer"));
    // The three lines take picker rows 0, 1 and 2. The first line's product and the chosen
    // customer are reused as the records shown in the change editors in masterData.
    const Tspbase product = addLine(*page, 0, 0, QStringLiteral("24"));
    addLine(*page, 1, 1, QStringLiteral("12"));
    addLine(*page, 2, 2, QStringLiteral("6"));
    page->cds_list()->setRow(0);
    save(&main, QStringLiteral("page_outbound_lines"));

    templates(*page);
    masterData(&main, product, customer);
}

// The current page when it is a paged list, once its first query has come back.
PagedListPage *listed(Tf_main &main)
{
    // Returns nullptr when the current page is not a PagedListPage. Otherwise it waits until
    // lab_now stops reading "0"; a page still at "0" after 20 seconds is recorded as a failure but
    // is still returned.
    auto *list = qobject_cast<PagedListPage *>(main.currentPage());
    if (list && !QTest::qWaitFor([list] { return list->lab_now->text() != QLatin1String("0"); }, 20000)) {
        std::fprintf(stderr, "zeposhots: %s showed no rows\n", qPrintable(list->grid()->objectName()));
        failed = true;
    }
    waitForRequests();
    return list;
}

// The lists' advanced panel, their "更多" menu and the delete confirmation.
void lists(Tf_main &main)
{
    // Both lists get the same advanced search filled in. The pictures are named after the menu
    // item, for example page_Mchukulist_advanced.
    for (const char *item : {"Mchukulist", "Mchukuson"}) {
        main.Navigate(QLatin1String(item));
        PagedListPage *list = listed(main);
        if (!list)
            continue;
        list->Edt_keyButtonClick();
        list->Com_akey->setCurrentIndex(1);
        list->Com_atype->setCurrentIndex(2);
        list->Edt_avalue->setText(QStringLiteral("华联超市"));
        save(&main, QStringLiteral("page_") + QLatin1String(item) + QStringLiteral("_advanced"));
    }
    main.Navigate(QStringLiteral("Mchukulist"));
    auto *outbound = qobject_cast<TF_chuku_list *>(listed(main));
    if (!outbound)
        return;
    outbound->btn_setClick();
    save(outbound->Pop_gridset, QStringLiteral("menu_Pop_gridset"));
    outbound->Pop_gridset->close();
    // The delete question is photographed and then rejected by onNextModal, so no document is
    // deleted.
    shootMessage(QStringLiteral("message_delete_outbound"), [&] { outbound->btn_delClick(); });
}

// A new goods-received note from the first supplier with the first `count` products.
TF_ruku *newInbound(Tf_main &main, int count)
{
    // Returns nullptr when the page does not open. Line n takes picker row n with quantity 12 ×
    // (count − n), so count 3 gives 36, 24 and 12.
    TF_ruku *page = openPage<TF_ruku>(main, QStringLiteral("Mrukuadd"));
    if (!page)
        return nullptr;
    pickFirstParty(*page, QString());
    for (int line = 0; line < count; ++line)
        addLine(*page, line, line, QString::number(12 * (count - line)), false);
    return page;
}

// Two goods-received notes of the same products, so that the third one has a price history.
void inbound(Tf_main &main)
{
    // Only the first line's price is changed before SpeedButton1Click. The requests are awaited so
    // that the next note is opened only after the earlier one has finished.
    for (const char *price : {"1.15", "1.05"}) {
        TF_ruku *page = newInbound(main, 2);
        if (!page)
            return;
        Dataset *lines = page->cds_list();
        lines->setRow(0);
        lines->edit();
        lines->field(QStringLiteral("d_spprice")).setTextOrNull(QLatin1String(price));
        lines->post();
        page->SpeedButton1Click();
        waitForRequests();
    }
    // The third note takes picker rows 0 to 2, so its first two lines are products that the two
    // earlier notes already priced.
    TF_ruku *page = newInbound(main, 3);
    if (!page)
        return;
    page->cds_list()->setRow(0);
    // The main window is activated so that the grid really takes focus in the picture; a window
    // that does not become active only produces a warning, not a failure.
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main))
        std::fprintf(stderr, "zeposhots: the main window did not become active\n");
    page->grid()->setFocus();
    QTest::qWait(100);
    save(&main, QStringLiteral("page_inbound_lines"));
    onNextModal(QStringLiteral("the price history"), [](QWidget *modal) {
        auto *history = qobject_cast<Tf_ruku_history *>(modal);
        if (!history || !waitForRequests())
            return;
        save(history, QStringLiteral("ruku_history"));
        history->BitBtn1Click();
    });
    // gridbtndjClick opens the price history that the handler above photographs and then answers
    // with BitBtn1Click.
    page->gridbtndjClick();
    save(&main, QStringLiteral("page_inbound_history_taken"));
}

// A few documents of this year for the statistics pages, through the service's own
// save (which also makes their receivables and payables).
void storeDocuments(const ServiceFixture &service)
{
    // Every document falls in January to May of the current year, so the statistics, which search
    // from January 1 of that year, include them all.
    const int year = QDate::currentDate().year();
    const struct
    {
        const char *side;
        int month;
        int day;
        const char *party;
        const char *product;
        int quantity;
        double price;
    } documents[] = {
        {"ck", 1, 8, "华联超市", "矿泉水", 120, 1.8}, {"ck", 2, 14, "百货大楼", "绿茶", 60, 3.5},
        {"ck", 3, 3, "华联超市", "可乐", 200, 2.5},   {"ck", 3, 21, "便民商店", "矿泉水", 80, 1.8},
        {"ck", 4, 11, "华联超市", "绿茶", 150, 3.5},  {"ck", 5, 6, "百货大楼", "可乐", 90, 2.5},
        {"rk", 1, 5, "水厂", "矿泉水", 500, 1.0},     {"rk", 3, 1, "饮料批发部", "可乐", 300, 1.6},
        {"rk", 4, 2, "茶厂", "绿茶", 200, 2.2},
    };
    for (const auto &d : documents) {
        // The amount is quantity times price, for example 120 × 1.8 = 216, and the posted flirun
        // is a fifth of it, 43.2.
        const double money = d.quantity * d.price;
        // The line is a one-element JSON array; %1 to %4 are replaced in order by the product,
        // quantity, price and amount.
        const QString lines =
            QStringLiteral(R"([{"d_spname":"%1","d_spdw":"瓶","d_spnum":"%2","d_spprice":"%3",)"
                           R"("d_spmoney":"%4"}])")
                .arg(QString::fromUtf8(d.product))
                .arg(d.quantity)
                .arg(d.price)
                .arg(money);
        // The post uses the token that sysmain holds after the login, so it must run after logIn
        // has succeeded.
        service.post(
            {QStringLiteral("s=Wfstock.kucuninsert"), QStringLiteral("ftype=") + QLatin1String(d.side),
             QStringLiteral("fdate=") + QDate(year, d.month, d.day).toString(QStringLiteral("yyyy-MM-dd")),
             QStringLiteral("fcom=") + QString::fromUtf8(d.party), QStringLiteral("fmoney=%1").arg(money),
             QStringLiteral("flirun=%1").arg(money * 0.2), QStringLiteral("sinfo=") + lines,
             QStringLiteral("token=") + sysmain.token, QStringLiteral("t=") + UnixTimeStr()});
    }
}

// Every statistics page with this year's figures.
void statistics(Tf_main &main)
{
    // Each entry names the menu item, the text to select in Com_group, and the picture. A null
    // group leaves the combo box as it is, which is also what happens on pages without Com_group.
    const struct
    {
        const char *item;
        const char *group;
        const char *name;
    } pages[] = {
        {"Men_ys_son1", "按月统计", "stat_outbound"},  {"Men_yf_list1", "按月统计", "stat_inbound"},
        {"MenuItem2", "单位名称", "stat_receivables"}, {"MenuItem3", "按月统计", "stat_payables"},
        {"MenuItem4", "按月统计", "stat_receipts"},    {"MenuItem6", nullptr, "stat_products"},
    };
    const int year = QDate::currentDate().year();
    for (const auto &p : pages) {
        main.Navigate(QLatin1String(p.item));
        StatFrame *page = pageOnShow<StatFrame>(main);
        if (!page) {
            std::fprintf(stderr, "zeposhots: the statistics page %s did not open\n", p.item);
            failed = true;
            continue;
        }
        page->date_s->setDate(QDate(year, 1, 1));
        if (p.group && page->Com_group)
            page->Com_group->setCurrentText(QString::fromUtf8(p.group));
        page->btn_searchClick();
        waitForRequests();
        save(&main, QLatin1String(p.name));
        // Only the first statistics page also has its grid menu photographed.
        if (QLatin1String(p.item) == QLatin1String("Men_ys_son1")) {
            page->btn_setClick();
            save(page->Pop_gridset, QStringLiteral("stat_menu"));
            page->Pop_gridset->close();
        }
    }

    main.Navigate(QStringLiteral("Men_ys_list1"));
    if (TF_tj_now *summary = pageOnShow<TF_tj_now>(main)) {
        summary->Page_search->setCurrentIndex(2);
        summary->btn_yearsearchClick();
        waitForRequests();
        save(&main, QStringLiteral("stat_summary_year"));
    } else {
        std::fprintf(stderr, "zeposhots: the summary page did not open\n");
        failed = true;
    }
}

// The settings hub's dialogs, opened from its buttons, and every tab of the settings dialog.
void settings(Tf_main &main, ServiceFixture &service)
{
    // Two sub-accounts are added through the service before the hub opens, so the sub-account list
    // has rows to show and row 1 exists for the change editor.
    const struct
    {
        const char *login;
        const char *name;
        const char *rights;
    } accounts[] = {{"clerk001", "张店员", "0,1"}, {"cashier01", "李收银", "1,2,5"}};
    for (const auto &account : accounts)
        service.post(WithSession({QStringLiteral("s=wkuser.useradd"), QStringLiteral("sid=0"),
                                  QStringLiteral("u=") + QLatin1String(account.login),
                                  QStringLiteral("a=") + QLatin1String(account.rights),
                                  QStringLiteral("n=") + QString::fromUtf8(account.name),
                                  QStringLiteral("p=secret12")}));
    main.Navigate(QStringLiteral("Image17"));
    // Deferred deletions are delivered first so that findChild does not return a hub left over
    // from earlier; unlike pageOnShow, visibility is not checked here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TF_system *hub = main.findChild<TF_system *>();
    if (!hub) {
        std::fprintf(stderr, "zeposhots: the settings hub did not open\n");
        failed = true;
        return;
    }
    // The hub's button opens the settings dialog on the page that becomes jsonset_1. The other
    // pages are built directly, with the global JsonsetPage set before each dialog is constructed.
    shootNextModal(QStringLiteral("jsonset_1"));
    hub->ButtonClick(QStringLiteral("SpeedButton7"));
    for (int page : {0, 2, 3, 4}) {
        JsonsetPage = page;
        TF_jsonset dialog(hub);
        dialog.show();
        save(&dialog, QStringLiteral("jsonset_%1").arg(page));
    }
    onNextModal(QStringLiteral("the password change"), [](QWidget *modal) {
        fillEdits(modal,
                  {"edt_sys_pwdold", "demo123", "edt_sys_pwd1", "secret12", "edt_sys_pwd2", "secret12"});
        save(modal, QStringLiteral("sys_pwd"));
    });
    hub->ButtonClick(QStringLiteral("SpeedButton5"));
    // The handlers nest: inside the sub-account list, each editor's handler is registered before
    // the click that opens it, and each editor waits for a modal newer than the list.
    onNextModal(QStringLiteral("the sub-accounts"), [](QWidget *modal) {
        waitForRequests();
        save(modal, QStringLiteral("system_son"));
        auto *list = qobject_cast<TF_system_son *>(modal);
        if (!list)
            return;
        onNextModal(QStringLiteral("the sub-account editor"), [](QWidget *editor) {
            waitForRequests();
            save(editor, QStringLiteral("system_add_change"));
        });
        list->cds_user->setRow(1);
        list->btn_editClick();
        onNextModal(QStringLiteral("the new sub-account editor"), [](QWidget *editor) {
            waitForRequests();
            save(editor, QStringLiteral("system_add_new"));
        });
        list->btn_addClick();
    });
    hub->ButtonClick(QStringLiteral("SpeedButton3"));
}

// The receipt and payment entry, new from a receivable's link and changed from the
// receipts, with its menu and its refusal of more than is owed; the manual receivable
// and payable, new and changed; the menu and delete question of the receipts.
void money(Tf_main &main)
{
    main.Navigate(QStringLiteral("Men_ys_list"));
    if (auto *receivables = qobject_cast<TF_ysyf_list *>(listed(main))) {
        receivables->dataset()->first();
        onNextModal(QStringLiteral("the receipt"), [](QWidget *modal) {
            auto *dialog = static_cast<TF_ysyf_sonadd *>(modal);
            dialog->edt_fkmoney()->setText(QStringLiteral("200"));
            // Indexes 1 and 4 address two of the entry's other fields, which receive the text of a
            // payment method and of a contact.
            dialog->edt_mother(1)->setText(QStringLiteral("现金"));
            dialog->edt_mother(4)->setText(QStringLiteral("王经理"));
            save(dialog, QStringLiteral("ysyf_sonadd_receipt"));
            dialog->btn_setClick();
            save(dialog->Pop_gridset, QStringLiteral("ysyf_sonadd_menu"));
            dialog->Pop_gridset->close();
            // This amount is above what the receivable owes, so SpeedButton1Click refuses it with
            // a message, which is photographed inside this handler.
            dialog->edt_fkmoney()->setText(QStringLiteral("99999"));
            shootMessage(QStringLiteral("message_ysyf_over_ceiling"),
                         [dialog] { dialog->SpeedButton1Click(); });
        });
        // The link cell of the first receivable opens the receipt entry that the handler above
        // fills.
        receivables->DBG_ysyfColumns9CellDataLinkClick();
    }
    main.Navigate(QStringLiteral("Men_yf_list"));
    if (auto *payables = qobject_cast<TF_ysyf_list *>(listed(main))) {
        payables->dataset()->first();
        onNextModal(QStringLiteral("the payment"), [](QWidget *modal) {
            static_cast<TF_ysyf_sonadd *>(modal)->edt_fkmoney()->setText(QStringLiteral("150"));
            save(modal, QStringLiteral("ysyf_sonadd_payment"));
        });
        payables->DBG_ysyfColumns9CellDataLinkClick();
        const struct
        {
            const char *id, *shot;
        } records[] = {{"0", "ysyf_fadd_new"}, {"1", "ysyf_fadd_change"}};
        for (const auto &record : records) {
            // The global CurId is set before each dialog is built: "0" gives the new entry left
            // empty, and "1" gives the change form, whose fields are filled here.
            CurId = QLatin1String(record.id);
            TF_ysyf_fadd dialog(payables);
            if (CurId != QLatin1String("0")) {
                dialog.edt_fcom()->setText(QStringLiteral("鑫源商贸"));
                dialog.edt_ysyfclass()->setText(QStringLiteral("运费"));
                dialog.edt_fmoney()->setText(QStringLiteral("350"));
                dialog.edt_ysyftitle()->setText(QStringLiteral("十月运费"));
            }
            dialog.show();
            save(&dialog, QLatin1String(record.shot));
        }
    }
    main.Navigate(QStringLiteral("Men_ys_son"));
    if (auto *receipts = qobject_cast<TF_ysyf_son *>(listed(main))) {
        receipts->dataset()->first();
        onNextModal(QStringLiteral("the receipt change"),
                    [](QWidget *modal) { save(modal, QStringLiteral("ysyf_sonadd_change")); });
        // MenuItem3Click opens the change entry for the first receipt; MenuItem2Click later asks
        // the delete question, which is rejected.
        receipts->MenuItem3Click();
        receipts->btn_setClick();
        save(receipts->Pop_gridset, QStringLiteral("menu_ysyf_son_gridset"));
        receipts->Pop_gridset->close();
        shootMessage(QStringLiteral("message_delete_receipt"), [receipts] { receipts->MenuItem2Click(); });
    }
}

// The main window is photographed with its drop-down menus and every page. Then the feature tours
// run in an order they need: the documents are stored before the statistics and money tours, which
// show their figures and receivables. stockAndManagement runs twice, and its second run writes the
// same file names, replacing the first pictures.
void mainWindow(ServiceFixture &service)
{
    Tf_main main;
    sysmain.svermsg = QStringLiteral("0"); // the prompt is taken on its own below
    main.show();
    QTest::qWait(200);
    save(&main, QStringLiteral("main_home"));

    // Navigating to each of these pictures opens its drop-down menu, which is saved under the
    // menu's object name and then closed.
    const struct
    {
        const char *picture;
        QMenu *menu;
    } menus[] = {{"Image3", main.Pop_ruku},
                 {"Image7", main.Pop_chuku},
                 {"Image9", main.Pop_ysyf},
                 {"Image16", main.Pop_tj}};
    for (const auto &entry : menus) {
        main.Navigate(QLatin1String(entry.picture));
        save(entry.menu, QStringLiteral("menu_") + entry.menu->objectName());
        entry.menu->close();
    }

    // Each page gets a fixed 500 ms before listed() waits for its rows; pages that are not paged
    // lists are saved after that wait alone.
    for (const QString &item : Tf_main::PageItems()) {
        main.Navigate(item);
        QTest::qWait(500); // pages load from the service
        listed(main);
        save(&main, QStringLiteral("page_") + item);
    }
    main.Navigate(QStringLiteral("Image2"));
    // Lab_hideClick is clicked twice: the first click hides the right bar for the picture, the
    // second shows it again.
    main.Lab_hideClick();
    save(&main, QStringLiteral("main_right_bar_hidden"));
    main.Lab_hideClick();

    lists(main);
    stockAndManagement(main);
    customerPrices(main);
    outbound(main);
    inbound(main);
    stockAndManagement(main);
    settings(main, service);
    storeDocuments(service);
    statistics(main);
    money(main);
    main.Navigate(QStringLiteral("Image2"));

    main.Timer_up->stop(); // the prompt is taken here, not from the main window's timer
    sysmain.svermsg =
        QStringLiteral("1. 出库单模板可以设置纸张方向\n2. 商品资料导入更快\n3. 修复统计报表的合计");
    {
        // The prompt is built after svermsg is set, and the scope destroys it right after its
        // picture.
        TF_up prompt(&main);
        prompt.show();
        save(&prompt, QStringLiteral("up"));
    }

    // PopForm is photographed only if HttpState("star") has made one; HttpState("end") follows in
    // every case.
    HttpState(QStringLiteral("star"));
    if (PopForm)
        save(PopForm, QStringLiteral("pop"));
    HttpState(QStringLiteral("end"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zeposhots OUTPUT_FOLDER\n");
        return 2;
    }
    // Fonts and Chinese support are installed before any widget is created, so every picture is
    // rendered with them.
    fonts::install();
    chinese::install();
    output = QDir(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));

    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "zeposhots: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    // The client fixture lives until main returns, so the whole run uses the service's address and
    // CA file.
    ClientFixture client(service.url(), service.caFile());
    // The print engine lives in the program folder, as it does beside the client.
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libzeposkin.so"),
                PrintEngineLibrary());
    // Without a successful demo login, no other form can be reached, so the run stops here with
    // status 1.
    if (!logIn()) {
        std::fprintf(stderr, "zeposhots: the demo login did not succeed\n");
        return 1;
    }
    mainWindow(service);
    std::printf("%d pictures\n", written);
    // The status is 1 whenever any step failed, even though the other pictures were written.
    return failed ? 1 : 0;
}
