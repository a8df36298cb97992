#pragma once

// What the two money lists share (receivables and payables, receipts and payments):
// the side they were opened for (MoneyType, DocType), the customer or supplier names on
// the left, and a deletion that asks first and takes away the row it was sent for.

#include "pagedlistpage.h"

#include "platform/core/dataset.h"

class PagedNamesList;
class QLabel;
class QLineEdit;
class QListWidget;

class MoneyList : public PagedListPage
{
    Q_OBJECT

public:
    ~MoneyList() override;

    QLabel *Label2;
    QLineEdit *Edit_kh;
    QListWidget *List_fenlei;
    PagedNamesList *Names;

protected:
    MoneyList(PagedListOptions options, QWidget *parent);

    bool isPayment() const { return m_moneyType == QLatin1String("yf"); }
    const QString &moneyType() const { return m_moneyType; }
    const QString &docType() const { return m_docType; }
    QString current(const char *field) const;
    // Whether there is a current row.
    bool hasRow() const;

    // FormCreate, then the first page of names, drawn in the font and height of Label2
    // as the resizer left it.
    void createWithNames();

    // Asks with the deletion dialog (`detail` under the title); when confirmed sends
    // `fields` and, when the reply says "del", removes the row they were for.
    void confirmDelete(const QString &detail, const QStringList &fields);
    void DeleteDone(const CheckedReply &reply, RowHandle row);

private:
    const QString m_moneyType;
    const QString m_docType;
};
