#pragma once

// The paged-list frame, made once for every work page that shows the service's rows a
// page at a time (document lists, line queries, the stock log, the money lists): a
// date range, a keyword box, an advanced panel with two field conditions, paging
// buttons with the page and sum labels, the first query shortly after the page shows,
// and "更多" with the layout saving and the export. The own-row rule of the pages that
// change rows is here too (RowMayChange).
//
// A page passes what makes it different (PagedListOptions), defines its fields and
// columns on dataset() and grid() in its constructor, adds its own buttons to the top
// bar, then calls FormCreate:
//
//     TF_chuku_list::TF_chuku_list(QWidget *parent) : PagedListPage(Options, parent)
//     {
//         dataset()->addTextField("fno", 60);             // fields in reply order
//         addColumns({{"fdate", "日期", 90}});           // columns in design order
//         btn_add = addTopButton("btn_add", "增加");       // left of the frame's controls
//         FormCreate();
//     }
//
// Hooks (all optional): extraFields() for fields beyond the options' fixed ones (a
// filter box, say), applyColumnSettings() for the settings tree's column titles,
// rowsLoaded() after a reply replaced the rows. The frame drops a list reply when a
// newer query was sent after it, and its paging buttons never ask for page 0 or for a
// page after the last. A page that deletes rows asks through confirmDelete(), which
// takes away the row the delete was sent for, wherever the user has moved meanwhile.

#include "formscaffold.h"

#include "platform/core/dataset.h"

#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>

class ButtonEdit;
class CheckedReply;
class DataGrid;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

// One grid column of a page, as its constructor lists them.
struct PagedListColumn
{
    const char *field;
    const char *title; // UTF-8
    int width;         // at design size
};

struct PagedListOptions
{
    const char *queryMethod;    // keyword query and paging: "Wfstock.getList"
    const char *advancedMethod; // advanced query; null: the page has no advanced panel
    const char *gridName;       // the grid's component name and layout section: "DBG_chukulist"
    const char *exportName;     // base name of the spreadsheet export: "出库单"
    // Fields sent after "perpage" in every query ("ftype=ck").
    QStringList extraFields;
    // Fields the advanced panel never offers (besides the hidden columns).
    QStringList excludedFields;
    // The column settings and the field map come when the page is shown, after the
    // layout restore (line queries, money lists); else in FormCreate before it.
    bool fieldMapOnShow = false;
    // The first query: by Timer1 800 ms after the page is shown; else at the end of FormCreate.
    bool firstQueryByTimer = true;
    // Reply member shown in Lab_sum beside `sumTitle`; null: the page shows no sum.
    const char *sumMember = "xsum";
    const char *sumTitle = "合计金额：";
    // Every reply sets the page count (and the sum); else only a reply for page 1.
    bool labelsFromEveryReply = false;
    // Paging repeats the query last started from page 1; else it sends the keyword box's text.
    bool savedQuery = true;
    const char *keyHint = "关键字模糊快速查询";
    int keyMaxLength = 80;  // 0: no limit
    int valueMaxLength = 0; // of the two condition values; 0: no limit
    FormFonts fonts = SmallScaledFonts;
    // Size of one "更多" menu item; empty: 155 × 37 times ScaleRate.
    std::function<QSize()> menuItemSize;
    // The page's size; empty: MainWidth − 10 by PageHeight.
    std::function<QSize()> pageSize;
};

class PagedListPage : public FormPage
{
    Q_OBJECT

public:
    ~PagedListPage() override;

    Dataset *dataset() const { return m_rows; }
    DataGrid *grid() const { return m_grid; }
    const PagedListOptions &options() const { return m_options; }

    // Title=field lines of the searchable columns, in column order.
    const QVector<QPair<QString, QString>> &FieldMap() const { return m_fieldMap; }
    // The field of the first line titled `title` (letter case ignored); empty for none.
    QString FieldOf(const QString &title) const;

    // The own-row rule: a sub-account (no "99") changes or deletes only its own rows of
    // the session's month. The refusal, empty when allowed; `rowDate` is yyyy-MM-dd.
    static QString OwnRowRefusal(const QString &rowUser, const QString &rowDate);
    // The same, showing the refusal; true when allowed.
    bool RowMayChange(const QString &rowUser, const QString &rowDate);

    QString SavedXlike;
    QString SavedXkey1;
    QString SavedXkey2;

    // Handlers named after their components.
    void Timer1Timer();
    void btn_searchClick();
    void Edt_keyButtonClick();
    void SpeedButton1Click();
    void btn_hightClick();
    void btn_headClick();
    void btn_prevClick();
    void btn_nextClick();
    void btn_footClick();
    void btn_setClick();
    void MgridsetClick();
    void MenuItem1Click();
    void ListDone(const CheckedReply &reply);
    // `row` is the row whose deletion was sent.
    void DeleteDone(const CheckedReply &reply, RowHandle row);

    QDateEdit *date_s;
    QDateEdit *date_e;
    ButtonEdit *Edt_key;
    QPushButton *btn_search;
    QPushButton *btn_set;
    QFrame *Group_search = nullptr;
    QComboBox *Com_akey = nullptr;
    QComboBox *Com_atype = nullptr;
    QLineEdit *Edt_avalue = nullptr;
    QComboBox *Com_bkey = nullptr;
    QComboBox *Com_btype = nullptr;
    QLineEdit *edt_bvalue = nullptr;
    QPushButton *btn_hight = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *btn_head;
    QPushButton *btn_prev;
    QPushButton *btn_next;
    QPushButton *btn_foot;
    QLabel *Lab_count;
    QLabel *lab_now;
    QLabel *Lab_sum = nullptr;
    QMenu *Pop_gridset;
    QTimer *Timer1;

protected:
    PagedListPage(PagedListOptions options, QWidget *parent);

    // A button at the left of the top bar, after those added before it.
    QPushButton *addTopButton(const char *name, const QString &caption);
    // A widget of the page's own in the top bar, after the buttons, `width` wide at design size.
    void addTopWidget(QWidget *widget, int width);
    // A panel of the page's own at the left of the grid, `width` wide at design size.
    void setLeftPanel(QWidget *panel, int width);
    QWidget *topBar() const { return m_top; }
    // The grid's columns, in design order.
    void addColumns(std::initializer_list<PagedListColumn> columns);
    // Amount columns shown "#0.00" with their sums in the grid's footer row.
    void addFooterSums(std::initializer_list<const char *> fields);

    // Whether there is a current row, and its `field` as text.
    bool hasRow() const;
    QString current(const char *field) const;
    // Asks with the deletion dialog (`detail` under the title, none when empty); when
    // confirmed sends `fields`; on "del" DeleteDone removes the row that was current when
    // it asked, the one `fields` were read from.
    void confirmDelete(const QString &detail, const QStringList &fields);

    // Settings, field map, layout, size; the first query when the timer does not send it.
    void FormCreate();
    void FormShow() override;

    virtual QStringList extraFields() const { return m_options.extraFields; }
    virtual void applyColumnSettings() {}
    virtual void rowsLoaded(const CheckedReply &reply);

    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFrame();
    void buildAdvancedPanel();
    void buildFieldMap();
    void placeTopControls();
    void sendQuery(const QString &method, const QString &page, const QStringList &conditions);
    void sendPage(const QString &page);
    QString conditionText(const QComboBox *field, const QComboBox *op, const QLineEdit *value) const;
    // The integer a paging label shows; 0 for any other text.
    static int labelNumber(const QLabel *label);

    PagedListOptions m_options;
    Dataset *m_rows;
    DataGrid *m_grid;
    QWidget *m_top;
    QWidget *m_bottom;
    QWidget *m_paging;
    QWidget *m_left = nullptr;
    int m_topButtonsEnd; // design x after the page's own top widgets
    QVector<QPair<QString, QString>> m_fieldMap;
    bool m_fieldMapBuilt = false;
    quint64 m_querySerial = 0; // the newest query's; older replies are dropped
    QSize m_arrangedSize;
};
