#pragma once

// What the two money lists share (receivables and payables, receipts and payments):
// the side they were opened for (MoneyType, DocType), the frame's options they have in
// common, and the customer or supplier names on the left.

#include "pagedlistpage.h"

class PagedNamesList;
class QLabel;
class QLineEdit;
class QListWidget;

class MoneyList : public PagedListPage
{
    Q_OBJECT

public:
    ~MoneyList() override;

    // The options of a money list of the current side: `method` both queries it, the
    // export is named after `receivables` or `payables`, and a "更多" item is
    // `menuWidth` by 38 times ScaleRate.
    static PagedListOptions moneyOptions(const char *method, const char *gridName, const char *receivables,
                                         const char *payables, int menuWidth);

    QLabel *Label2;
    QLineEdit *Edit_kh;
    QListWidget *List_fenlei;
    PagedNamesList *Names;

protected:
    MoneyList(PagedListOptions options, QWidget *parent);

    bool isPayment() const { return m_moneyType == QLatin1String("yf"); }
    const QString &moneyType() const { return m_moneyType; }
    const QString &docType() const { return m_docType; }

    // FormCreate, then the first page of names, drawn in the font and height of Label2
    // as the resizer left it.
    void createWithNames();

private:
    const QString m_moneyType;
    const QString m_docType;
};
