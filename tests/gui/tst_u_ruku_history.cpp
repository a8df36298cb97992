// The price history dialog against the stand-in service: the 13 newest purchase
// prices of a product, all of them visible; the supplier box; an empty history that
// offers nothing to take; a failed fetch that leaves the dialog usable.

#include "cannedreplies.h"
#include "documentfixture.h"

#include "documents/u_ruku_history.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"
#include "xhttp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QJsonObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Each test builds a fresh Tf_ruku_history through open() and waits on the xhttp request count.
// cleanup() destroys the dialog before the fixture finishes, so no dialog outlives its test.
class TestRukuHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void thirteenNewestAllShown();
    void emptyHistoryOffersNothing();
    void onlyTheButtonTakesThePrice();
    void failedFetchLeavesItUsable();
    void malformedListLeavesItUsable_data();
    void malformedListLeavesItUsable();

private:
    void open(const QString &spno, const QString &supplier);
    bool waitForRequests() const;
    QStringList rows() const;
    void purchase(const QString &spno, const QString &supplier, const QDate &date, const QString &price);

    DocumentFixture m_docs;
    std::unique_ptr<Tf_ruku_history> m_dialog;
};

// Seeds fifteen purchases of H-15, one a day from 1 to 15 April 2026. Odd days go to 甲 and even
// days to 乙, each priced at the day plus ".5" (day 13 gives "13.5"). That makes eight purchases
// for 甲 (days 1, 3, …, 15), and the thirteen newest overall are days 15 down to 3.
void TestRukuHistory::initTestCase()
{
    QVERIFY(m_docs.start());
    for (int day = 1; day <= 15; ++day)
        purchase("H-15", day % 2 ? "甲" : "乙", QDate(2026, 4, day), QString::number(day) + ".5");
}

void TestRukuHistory::init()
{
    m_docs.prepare("Mrukulist");
    // num_dj = 2 followed by SetDisplayFormats() makes prices show with two places, so "13.5" is
    // displayed as "13.50".
    sysmain.num_dj = 2;
    sysmain.num_sl = 2;
    SetDisplayFormats();
    MessageBox::clearShown();
    // A sentinel value that the tests compare against, to tell whether the dialog wrote
    // HistoryPrice at all.
    HistoryPrice = QStringLiteral("untouched");
}

void TestRukuHistory::cleanup()
{
    m_dialog.reset();
    m_docs.finish();
}

// Posts one signed stock-in (ftype=rk) for a single line of one unit. The test stops unless the
// reply's data.code is 200.
void TestRukuHistory::purchase(const QString &spno, const QString &supplier, const QDate &date,
                               const QString &price)
{
    // %2 appears twice, so arg(spno, price) puts the same price into both d_spprice and d_spmoney.
    const QString lines = QStringLiteral(R"([{"d_spno":"%1","d_spname":"进货品","d_spnum":"1",)"
                                         R"("d_spprice":"%2","d_spmoney":"%2"}])")
                              .arg(spno, price);
    const QJsonObject reply = m_docs.postSigned(
        {"s=Wfstock.kucuninsert", "fno=", "ftype=rk", "fdh=", "fdate=" + date.toString("yyyy-MM-dd"),
         "fcom=" + supplier, "fname=演示账号", "flirun=" + price, "fmoney=" + price, "sinfo=" + lines});
    QCOMPARE(reply.value("data").toObject().value("code").toInt(), 200);
}

void TestRukuHistory::open(const QString &spno, const QString &supplier)
{
    // The globals are set before the dialog is constructed and shown, so they hold this test's
    // product and supplier by the time it starts.
    HistorySpno = spno;
    HistorySupplier = supplier;
    m_dialog = std::make_unique<Tf_ruku_history>();
    m_dialog->show();
}

// Polls until no xhttp request is running, giving up after 15 s. Callers wrap it in QVERIFY, so a
// timeout fails the test.
bool TestRukuHistory::waitForRequests() const
{
    return QTest::qWaitFor([] { return xhttp::runningRequests() == 0; }, 15000);
}

// Each entry is "date price". The date comes from the dataset's column 0, but the price comes from
// the grid model's column 1, so it is checked as the grid formats it (for example "15.50").
QStringList TestRukuHistory::rows() const
{
    QStringList shown;
    const Dataset *ds = m_dialog->sql_his();
    for (int r = 0; r < ds->recordCount(); ++r)
        shown << ds->text(r, 0) + ' ' +
                     m_dialog->findChild<DataGrid *>("dbg_his")->model()->index(r, 1).data().toString();
    return shown;
}

void TestRukuHistory::thirteenNewestAllShown()
{
    open("H-15", "甲");
    QVERIFY(waitForRequests());
    const QStringList all = rows();
    // Thirteen of the fifteen purchases, newest first: days 15 down to 3.
    QCOMPARE(all.size(), 13);
    QCOMPARE(all.first(), QString("2026-04-15 15.50"));
    QCOMPARE(all.last(), QString("2026-04-03 3.50"));
    // All thirteen fit: the grid has no scroll bar to reach a hidden one.
    auto *grid = m_dialog->findChild<DataGrid *>("dbg_his");
    QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The last row, index 12, must end within the viewport's height.
    QVERIFY(grid->rowViewportPosition(12) + grid->rowHeight() <= grid->viewport()->height());

    // Ticking the box restricts the list to supplier 甲, the odd days: eight rows, 15, 13, 11, and
    // so on.
    m_dialog->findChild<QCheckBox *>("ck_his")->setChecked(true);
    QVERIFY(waitForRequests());
    const QStringList own = rows();
    QCOMPARE(own.size(), 8);
    QCOMPARE(own.first(), QString("2026-04-15 15.50"));
    QCOMPARE(own.at(1), QString("2026-04-13 13.50"));

    // The price handed back is the one shown, in the ledger's price format.
    m_dialog->sql_his()->setRow(1);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    m_dialog->findChild<QAbstractButton *>("BitBtn1")->click();
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(HistoryPrice, QString("13.50"));
}

void TestRukuHistory::emptyHistoryOffersNothing()
{
    // A product number with no purchases, so the fetch returns no rows.
    open("未进过货", "甲");
    QVERIFY(waitForRequests());
    QVERIFY(m_dialog->sql_his()->isEmpty());
    auto *take = m_dialog->findChild<QAbstractButton *>("BitBtn1");
    QVERIFY(!take->isEnabled());
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // Calls the slot directly, because the button is disabled. The slot still neither accepts nor
    // writes HistoryPrice.
    m_dialog->BitBtn1Click();
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(HistoryPrice, QString("untouched"));
}

void TestRukuHistory::onlyTheButtonTakesThePrice()
{
    open("H-15", "甲");
    QVERIFY(waitForRequests());
    m_dialog->sql_his()->setRow(1);
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // Emits the grid's double-click signal directly. The dialog must stay open and leave
    // HistoryPrice untouched.
    emit m_dialog->findChild<DataGrid *>("dbg_his")->rowDoubleClicked();
    QCOMPARE(accepted.size(), 0);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(HistoryPrice, QString("untouched"));
}

void TestRukuHistory::failedFetchLeavesItUsable()
{
    // An expired token makes the first fetch fail with exactly one message box. The supplier is
    // "", which no seeded purchase uses.
    sysmain.token = QStringLiteral("expired");
    open("H-15", "");
    QVERIFY(waitForRequests());
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(m_dialog->sql_his()->isEmpty());
    // Ticking the box tries again.
    sysmain.token = m_docs.token();
    m_dialog->findChild<QCheckBox *>("ck_his")->setChecked(true);
    QVERIFY(waitForRequests());
    // No purchase names no supplier: the box with an empty supplier finds none.
    QVERIFY(m_dialog->sql_his()->isEmpty());
    m_dialog->findChild<QCheckBox *>("ck_his")->setChecked(false);
    QVERIFY(waitForRequests());
    // With the box unticked again, the supplier no longer filters, and all thirteen rows return.
    QCOMPARE(m_dialog->sql_his()->recordCount(), 13);
    QVERIFY(m_dialog->findChild<QAbstractButton *>("BitBtn1")->isEnabled());
}

void TestRukuHistory::malformedListLeavesItUsable_data()
{
    // Supplies the rows, each with a QByteArray column named members that is fetched below.
    CannedReplies::addMalformedLists();
}

// The rows go when the box is toggled; a malformed reply must not leave half a list or an
// enabled button behind, and the next toggle loads again.
void TestRukuHistory::malformedListLeavesItUsable()
{
    QFETCH(QByteArray, members);
    open("H-15", "");
    QVERIFY(waitForRequests());
    QCOMPARE(m_dialog->sql_his()->recordCount(), 13);
    auto *box = m_dialog->findChild<QCheckBox *>("ck_his");
    auto *take = m_dialog->findChild<QAbstractButton *>("BitBtn1");
    {
        // The canned replies live only inside this block. The untick below therefore goes to the
        // fixture's service again, and exactly one request was answered with the malformed list.
        CannedReplies canned;
        canned.answer("Wstock.gethistory", CannedReplies::success(members));
        box->setChecked(true);
        QVERIFY(CannedReplies::waitForRequests());
        QCOMPARE(canned.requests().size(), 1);
    }
    QVERIFY(m_dialog->sql_his()->isEmpty());
    QVERIFY(!take->isEnabled());
    // A malformed list is dropped silently: no message box.
    QCOMPARE(MessageBox::shownTexts(), QStringList());
    box->setChecked(false);
    QVERIFY(waitForRequests());
    QCOMPARE(m_dialog->sql_his()->recordCount(), 13);
    QVERIFY(take->isEnabled());
}

QTEST_MAIN(TestRukuHistory)
#include "tst_u_ruku_history.moc"
