#pragma once

// The customer or supplier names on the left of a work page (customer prices,
// receivables and payables, receipts and payments): a list that the service fills
// page by page through "Wpeople.getListPageNames", and the filter box above it.
//
//     Names = new PagedNamesList(ui->List_fenlei, DocType);
//     Names->setFilterBox(ui->Edit_kh);               // a change restarts the list
//     Names->setItemLook(ui->Label2->font(), ui->Label2->height());
//     connect(Names, &PagedNamesList::nameChosen, this, &TF_ysyf_list::NameChosen);
//     Names->start();                                 // page 1 without "xlike"
//
// A further page is asked when one of the last two names is drawn and the user has
// clicked, moved the mouse over or scrolled the list since the last one was asked; it
// sends the filter box's text as typed. The page counter is the list's own: it moves
// on only when a page has arrived, so a page that failed is asked again. One page
// request is out at a time, and a reply to a filter that has since changed is dropped,
// so the list never mixes the names of two filters. A page with fewer names than the
// page size (18) is the last. Without setFilterBox and with setLazyPaging(false) the
// list shows the first page only.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

class CheckedReply;
class QLineEdit;
class QListWidget;

class PagedNamesList : public QObject
{
    Q_OBJECT

public:
    // Names per page, sent as "perpage".
    static constexpr int PerPage = 18;

    // Drives `list` (owned by its form; this object is its child) for the parties of
    // `kind`, "ck" customers or "rk" suppliers.
    PagedNamesList(QListWidget *list, const QString &kind);

    void setFilterBox(QLineEdit *filter);
    void setLazyPaging(bool lazy) { m_lazy = lazy; }
    // The font the names are drawn in and the height of a row.
    void setItemLook(const QFont &font, int itemHeight);

    // Asks for the first page; the list starts over.
    void start();
    // Adds a name at the end (a party just created on the page).
    void appendName(const QString &name);

    // The last page that arrived (0 before the first).
    int page() const { return m_page; }
    bool hasMore() const { return m_more; }
    bool isLoading() const { return m_inFlight; }

signals:
    // The user selected a name in the list.
    void nameChosen(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class NamesDelegate;
    void restart(bool withFilter);
    // A row was drawn: asks the next page when it is one of the last two and the user
    // has touched the list.
    void rowDrawn(int row);
    void requestPage(int page, bool withFilter);
    void NamesDone(const CheckedReply &reply, int generation, int page);

    QListWidget *m_list;
    QPointer<QLineEdit> m_filter;
    QString m_kind;
    QFont m_font;
    int m_itemHeight = 0;
    bool m_lazy = true;
    int m_page = 0;
    bool m_more = true;
    bool m_touched = false;
    bool m_inFlight = false;
    bool m_nextQueued = false;
    int m_generation = 0; // bumped by each restart: replies of older ones are dropped
};
