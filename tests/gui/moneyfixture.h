#pragma once

// What the two money list tests share: the stand-in service with the demo ledger
// signed in, the session a list reads for one side, records and receipts of the test's
// own written straight into the service's database, and a look at what it keeps.
//
//     MoneyFixture m_money;                                    // a member of the test
//     void initTestCase() { QVERIFY(m_money.start()); }
//     void init() { m_money.prepare("ys"); }                   // before each list is made
//     const QString id = m_money.addRecord("测试客户", 100, 30);

#include "masterdatafixture.h"

#include <QString>

#include <memory>

class PagedListPage;

class MoneyFixture
{
public:
    bool start();
    // The demo session on side `moneyType` ("ys" receivables, "yf" payables), today as
    // its date, fresh message boxes and dialogs.
    void prepare(const QString &moneyType);

    // A receivable or payable of the side entered by hand today, `paid` of it settled; its id.
    QString addRecord(const QString &party, double amount, double paid = 0);
    // A receipt or payment of `amount` against the record `recordId`, entered today; its id.
    QString addReceipt(const QString &recordId, double amount);
    // What the service holds as settled on the record; -1 when it has no such record.
    double paidOn(const QString &recordId);
    int receiptsOf(const QString &recordId);

    // A new list of side `side`, shown, once its first query has come back.
    template <class Page> bool open(std::unique_ptr<Page> &page, const QString &side)
    {
        prepare(side);
        page = std::make_unique<Page>();
        page->show();
        return waitForFirstPage(page.get());
    }
    static bool waitForFirstPage(const PagedListPage *page);
    // The keyword query for `key`, once its reply has come back.
    static bool search(PagedListPage *page, const QString &key);
    // Makes the row of `id` current; false when the page has none.
    static bool selectRow(PagedListPage *page, const QString &id);
    // The current row's `field` and the footer under its column, as the grid shows them.
    static QString field(const PagedListPage *page, const char *field);
    static QString footer(const PagedListPage *page, const char *field);

    MasterdataFixture &base() { return m_base; }

private:
    MasterdataFixture m_base;
    QString m_side;
};
