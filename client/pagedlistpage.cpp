/*
 * Builds a list page that fetches rows page by page from the service and shows them in a grid. The
 * top bar holds a date range, a keyword box and search and "more" buttons; the bottom bar holds an
 * optional sum label and the paging controls; an optional panel takes two advanced conditions.
 * Every query goes through sendQuery, which numbers it so that only the newest reply reaches
 * ListDone; ListDone then fills the labels and the dataset. The paging buttons read the current
 * page and page count back from their labels. The constructor builds the widgets, FormCreate
 * places and scales them and may run the first query, and FormShow may build the field map and
 * start the first query by timer.
 */
#include "pagedlistpage.h"

#include "platform/core/blanks.h"
#include "platform/core/clock.h"
#include "platform/core/dataset.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/pagehost.h"
#include "platform/widgets/popupmenu.h"
#include "servicerequest.h"
#include "session/Easysize.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "xexcel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

namespace {

namespace text {
// The paging buttons, the layout save and the row-rights check show these messages; they are
// stored as UTF-8 and converted with fromUtf8 where used.
const char FirstPage[] = "已到首页";
const char LastPage[] = "已到尾页";
const char LayoutSaved[] = "表格布局保存成功";
const char OthersRows[] = "子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账";
const char OtherMonths[] = "子账号成员只能修改、删除本月记账，【只有管理员才能修改、删除非本月记账】";
} // namespace text

// The frame at design size; the resizer scales it to the page.
constexpr int DesignWidth = 1014;
// At design size the grid gets the height left between the two bars: 652 - 44 - 40 = 568.
constexpr int DesignHeight = 652;
constexpr int TopHeight = 44;
constexpr int BottomHeight = 40;
constexpr int ButtonWidth = 64;
constexpr int ButtonHeight = 30;
constexpr int Gap = 6;
// The paging panel sits flush right, so at design width it starts at 1014 - 470 = 544.
constexpr int PagingWidth = 470;

// Both advanced operator lists get these texts in this order, with index 0 as the default;
// conditionText puts the chosen text between the field and the value.
const char *const Operators[] = {"=", "<>", ">", "<"};

// The parent owns the new label; callers keep the returned pointer only when they change its text
// later.
QLabel *label(QWidget *parent, const char *name, const QString &caption, const QRect &geometry,
              Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setAlignment(alignment);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    // Tab-only focus means a mouse click does not pull focus away from the key box or the grid.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QComboBox *fieldList(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(geometry);
    // Not editable, so the texts can only be listed entries; FieldOf maps a chosen title back to
    // its field.
    c->setEditable(false);
    return c;
}

// The service's total as the label shows it: a number in cents, a text as it came.
QString moneySum(const CheckedReply &reply, const char *member)
{
    // A JSON number is formatted by moneyToStr; a missing member or one that is not a number goes
    // through reply.sum unchanged.
    const Json *value = json::find(&reply.data(), member);
    return value && value->is_number() ? moneyToStr(value->get<double>()) : reply.sum(member);
}

} // namespace

// m_topButtonsEnd starts at 8, the left margin before the first added top button; placeTopControls
// adds a 12-pixel gap only once it has moved past 8.
PagedListPage::PagedListPage(PagedListOptions options, QWidget *parent)
    : FormPage(parent, options.fonts), m_options(std::move(options)), m_rows(new Dataset(this)),
      m_topButtonsEnd(8)
{
    // Everything is laid out at design size first; FormCreate later scales the whole form to the
    // page size.
    resize(DesignWidth, DesignHeight);
    buildFrame();
    // Without an advanced method Group_search stays null, and the later code checks for that
    // before touching the panel.
    if (m_options.advancedMethod)
        buildAdvancedPanel();
}

PagedListPage::~PagedListPage() = default;

void PagedListPage::buildFrame()
{
    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("Pnl_top"));
    m_top->setGeometry(0, 0, DesignWidth, TopHeight);

    label(m_top, "Lab_date", QStringLiteral("日期："), QRect(0, 7, 44, ButtonHeight),
          Qt::AlignVCenter | Qt::AlignRight);
    // sendQuery sends these edits' text(), so this display format is also the format of sdate and
    // edate.
    for (QDateEdit **edit : {&date_s, &date_e}) {
        *edit = new QDateEdit(m_top);
        (*edit)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        (*edit)->setCalendarPopup(true);
    }
    date_s->setObjectName(QStringLiteral("date_s"));
    date_e->setObjectName(QStringLiteral("date_e"));
    label(m_top, "Lab_to", QStringLiteral("至"), QRect(0, 7, 20, ButtonHeight), Qt::AlignCenter);

    Edt_key = new ButtonEdit(m_top);
    Edt_key->setObjectName(QStringLiteral("Edt_key"));
    Edt_key->lineEdit()->setPlaceholderText(QString::fromUtf8(m_options.keyHint));
    if (m_options.keyMaxLength > 0)
        Edt_key->lineEdit()->setMaxLength(m_options.keyMaxLength);
    Edt_key->button()->setToolTip(QStringLiteral("高级组合查询"));
    // Without an advanced method the button is shrunk to 1 pixel and hidden, so the edit takes
    // almost the whole width.
    if (!m_options.advancedMethod)
        Edt_key->setButtonWidth(1);
    Edt_key->button()->setVisible(m_options.advancedMethod != nullptr);
    // These two buttons start with an empty rectangle; placeTopControls gives them their place
    // after any added top buttons.
    btn_search = button(m_top, "btn_search", QStringLiteral("查询"), QRect());
    btn_set = button(m_top, "btn_set", QStringLiteral("更多"), QRect());
    setOutlinedLook(btn_set);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QLatin1String(m_options.gridName));
    // ListDone and DeleteDone change the dataset m_rows, and the grid shows whatever it holds.
    m_grid->setDataset(m_rows);
    m_grid->setColumnsMovable(true);
    m_grid->setGeometry(0, TopHeight, DesignWidth, DesignHeight - TopHeight - BottomHeight);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("Pnl_bottom"));
    m_bottom->setGeometry(0, DesignHeight - BottomHeight, DesignWidth, BottomHeight);
    // Lab_sum exists only when a sum member is configured; otherwise it stays null, which ListDone
    // checks.
    if (m_options.sumMember) {
        label(m_bottom, "Lab_sumtitle", QString::fromUtf8(m_options.sumTitle), QRect(10, 6, 84, 28));
        Lab_sum = label(m_bottom, "Lab_sum", QStringLiteral("0.00"), QRect(94, 6, 200, 28));
    }
    // resizeEvent moves this panel by the width change, so it stays at the right edge.
    m_paging = new QWidget(m_bottom);
    m_paging->setObjectName(QStringLiteral("Pnl_paging"));
    m_paging->setGeometry(DesignWidth - PagingWidth, 0, PagingWidth, BottomHeight);
    label(m_paging, "Lab_gong", QStringLiteral("共"), QRect(0, 6, 18, 28), Qt::AlignCenter);
    Lab_count = label(m_paging, "Lab_count", QStringLiteral("0"), QRect(18, 6, 40, 28), Qt::AlignCenter);
    label(m_paging, "Lab_ye", QStringLiteral("页，当前第"), QRect(58, 6, 78, 28), Qt::AlignCenter);
    lab_now = label(m_paging, "lab_now", QStringLiteral("0"), QRect(136, 6, 40, 28), Qt::AlignCenter);
    label(m_paging, "Lab_ye2", QStringLiteral("页"), QRect(176, 6, 20, 28), Qt::AlignCenter);
    // Each entry binds a member pointer to its object name and caption, so one loop creates all
    // four paging buttons.
    const struct
    {
        QPushButton **button;
        const char *name;
        const char *caption;
    } paging[] = {{&btn_head, "btn_head", "首页"},
                  {&btn_prev, "btn_prev", "上一页"},
                  {&btn_next, "btn_next", "下一页"},
                  {&btn_foot, "btn_foot", "尾页"}};
    // Buttons start at x 202, each 64 wide with a 2-pixel gap: 202, 268, 334 and 400, the last
    // ending at 464 inside the 470-wide panel.
    int x = 202;
    for (const auto &p : paging) {
        *p.button =
            button(m_paging, p.name, QString::fromUtf8(p.caption), QRect(x, 5, ButtonWidth, ButtonHeight));
        x += ButtonWidth + 2;
    }

    Pop_gridset = createPopupMenu(
        this, QStringLiteral("Pop_gridset"),
        {{"Mgridset", "保存当前表格布局", [this] { MgridsetClick(); }},
         {"MenuItem1", "导出Excel表格", [this] { MenuItem1Click(); }}},
        [this] {
            // The options' size callback wins; otherwise each item is 155 by 37 scaled by
            // ScaleRate and rounded half to even.
            return m_options.menuItemSize
                       ? m_options.menuItemSize()
                       : QSize(RoundHalfEven(155 * ScaleRate), RoundHalfEven(37 * ScaleRate));
        },
        btn_set);

    // FormShow starts this single-shot 800 ms timer when firstQueryByTimer is set, so the first
    // query runs after the page has appeared.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(800);
    Timer1->setSingleShot(true);

    connect(Timer1, &QTimer::timeout, this, &PagedListPage::Timer1Timer);
    connect(btn_search, &QPushButton::clicked, this, &PagedListPage::btn_searchClick);
    connect(Edt_key->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Enter searches only while the box is editable; Edt_keyButtonClick locks it while the
        // advanced panel is open.
        if (!Edt_key->lineEdit()->isReadOnly())
            btn_searchClick();
    });
    connect(btn_set, &QPushButton::clicked, this, &PagedListPage::btn_setClick);
    connect(btn_head, &QPushButton::clicked, this, &PagedListPage::btn_headClick);
    connect(btn_prev, &QPushButton::clicked, this, &PagedListPage::btn_prevClick);
    connect(btn_next, &QPushButton::clicked, this, &PagedListPage::btn_nextClick);
    connect(btn_foot, &QPushButton::clicked, this, &PagedListPage::btn_footClick);
}

void PagedListPage::buildAdvancedPanel()
{
    Group_search = new QFrame(this);
    Group_search->setObjectName(QStringLiteral("Group_search"));
    Group_search->setFrameShape(QFrame::Box);
    // A filled background lets the panel cover the grid when it is raised over it;
    // placeTopControls moves it under the key box.
    Group_search->setAutoFillBackground(true);
    Group_search->resize(470, 132);
    Group_search->hide();
    label(Group_search, "Lab_hight", QStringLiteral("高级组合查询"), QRect(10, 4, 200, 26));
    SpeedButton1 = button(Group_search, "SpeedButton1", QStringLiteral("×"), QRect(436, 4, 26, 26));
    SpeedButton1->setFlat(true);
    Com_akey = fieldList(Group_search, "Com_akey", QRect(10, 34, 150, 28));
    Com_atype = fieldList(Group_search, "Com_atype", QRect(166, 34, 64, 28));
    Edt_avalue = new QLineEdit(Group_search);
    Edt_avalue->setObjectName(QStringLiteral("Edt_avalue"));
    Edt_avalue->setGeometry(236, 34, 226, 28);
    Com_bkey = fieldList(Group_search, "Com_bkey", QRect(10, 66, 150, 28));
    Com_btype = fieldList(Group_search, "Com_btype", QRect(166, 66, 64, 28));
    edt_bvalue = new QLineEdit(Group_search);
    edt_bvalue->setObjectName(QStringLiteral("edt_bvalue"));
    edt_bvalue->setGeometry(236, 66, 226, 28);
    btn_hight = button(Group_search, "btn_hight", QStringLiteral("高级查询"), QRect(362, 98, 100, 28));
    for (QLineEdit *value : {Edt_avalue, edt_bvalue})
        if (m_options.valueMaxLength > 0)
            value->setMaxLength(m_options.valueMaxLength);
    // Index 0 of each field list is a prompt, not a field: conditionText ignores a condition at
    // index 0, and the handlers below clear the value when the prompt is chosen again.
    Com_akey->addItem(QStringLiteral("请选择查询条件"));
    Com_bkey->addItem(QStringLiteral("选择更多查询条件"));
    for (QComboBox *op : {Com_atype, Com_btype}) {
        for (const char *o : Operators)
            op->addItem(QLatin1String(o));
        op->setCurrentIndex(0);
    }

    // These connections exist only with the panel, and the key box's button is hidden without it,
    // so Edt_keyButtonClick only runs when Group_search exists.
    connect(Edt_key, &ButtonEdit::buttonClicked, this, &PagedListPage::Edt_keyButtonClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &PagedListPage::SpeedButton1Click);
    connect(btn_hight, &QPushButton::clicked, this, &PagedListPage::btn_hightClick);
    connect(Com_akey, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index == 0)
            Edt_avalue->clear();
    });
    connect(Com_bkey, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index == 0)
            edt_bvalue->clear();
    });
}

// Added buttons go left to right from m_topButtonsEnd; they must be added before FormCreate, whose
// placeTopControls puts the date and key controls after them.
QPushButton *PagedListPage::addTopButton(const char *name, const QString &caption)
{
    QPushButton *b = button(m_top, name, caption, QRect());
    addTopWidget(b, ButtonWidth);
    return b;
}

void PagedListPage::addTopWidget(QWidget *widget, int width)
{
    widget->setParent(m_top);
    // Each widget takes its width plus a 6-pixel gap: two 64-wide buttons sit at 8 and 78, leaving
    // the end at 148.
    widget->setGeometry(m_topButtonsEnd, 7, width, ButtonHeight);
    m_topButtonsEnd += width + Gap;
}

void PagedListPage::setLeftPanel(QWidget *panel, int width)
{
    m_left = panel;
    panel->setParent(this);
    panel->setGeometry(0, TopHeight, width, DesignHeight - TopHeight - BottomHeight);
    // The grid starts where the panel ends and keeps its current height; only its width shrinks.
    m_grid->setGeometry(width, TopHeight, DesignWidth - width, m_grid->height());
}

void PagedListPage::addColumns(std::initializer_list<PagedListColumn> columns)
{
    for (const PagedListColumn &c : columns)
        m_grid->addColumn(QLatin1String(c.field), QString::fromUtf8(c.title)).setWidth(c.width);
}

// Each named field must already be a grid column, for example through addColumns, because
// findColumn's result is used without a check.
void PagedListPage::addFooterSums(std::initializer_list<const char *> fields)
{
    for (const char *name : fields) {
        GridColumn *column = m_grid->findColumn(QLatin1String(name));
        column->setDisplayFormat(QStringLiteral("#0.00"));
        column->setFooterSum();
        column->setFooterFormat(QStringLiteral("#0.00"));
    }
    m_grid->setFooterVisible(true);
}

void PagedListPage::placeTopControls()
{
    // With no added buttons the controls start at 8; otherwise 12 more pixels separate them, so
    // buttons ending at 148 put the date label at 160.
    int x = m_topButtonsEnd + (m_topButtonsEnd > 8 ? 12 : 0);
    const auto place = [&x](QWidget *widget, int width, int gap = Gap) {
        widget->setGeometry(x, 7, width, ButtonHeight);
        x += width + gap;
    };
    // The date label, both dates and the "to" label sit together; 10 pixels follow the end date
    // and 6 pixels follow the other controls.
    place(m_top->findChild<QLabel *>(QStringLiteral("Lab_date")), 44, 0);
    place(date_s, 112, 0);
    place(m_top->findChild<QLabel *>(QStringLiteral("Lab_to")), 20, 0);
    place(date_e, 112, 10);
    place(Edt_key, 220);
    place(btn_search, ButtonWidth);
    place(btn_set, ButtonWidth);
    if (Group_search)
        Group_search->move(std::min(Edt_key->x(), DesignWidth - Group_search->width() - 4), TopHeight);
}

void PagedListPage::FormCreate()
{
    applySessionFont();
    const QDate today = Clock::now().date();
    // When sysmain.date_set is 2 the range starts 30 days before today; otherwise it starts on the
    // first of the current month. It ends today in both cases.
    date_s->setDate(sysmain.date_set == 2 ? today.addDays(-30) : QDate(today.year(), today.month(), 1));
    date_e->setDate(today);
    placeTopControls();
    if (!m_options.fieldMapOnShow) {
        applyColumnSettings();
        buildFieldMap();
    }
    // MgridsetClick passes the same "gridset" key with false when the user saves the layout.
    GridLayout(m_grid, QStringLiteral("gridset"), true);
    // m_arrangedSize is still invalid while scaleForm runs, so resizeEvent leaves this scaling
    // alone and only reacts to later size changes measured from here.
    scaleForm(m_options.pageSize ? m_options.pageSize() : QSize(MainWidth - 10, PageHeight));
    m_arrangedSize = size();
    if (!m_options.firstQueryByTimer)
        btn_searchClick();
}

void PagedListPage::FormShow()
{
    // m_fieldMapBuilt stops a second show from appending every title to the field lists again.
    if (m_options.fieldMapOnShow && !m_fieldMapBuilt) {
        applyColumnSettings();
        buildFieldMap();
    }
    if (m_options.firstQueryByTimer)
        Timer1->start();
}

void PagedListPage::buildFieldMap()
{
    // The flag is set even without a panel, so FormShow does not try again.
    m_fieldMapBuilt = true;
    if (!Group_search)
        return;
    // Titles are taken in displayed column order, skipping hidden and excluded fields; m_fieldMap
    // keeps title and field pairs in the same order as the combo entries after the prompt.
    for (int index : m_grid->columnOrder()) {
        const GridColumn &column = m_grid->column(index);
        if (!column.isVisible() || m_options.excludedFields.contains(column.fieldName()))
            continue;
        m_fieldMap.append({column.title(), column.fieldName()});
        Com_akey->addItem(column.title());
        Com_bkey->addItem(column.title());
    }
}

QString PagedListPage::FieldOf(const QString &title) const
{
    // The comparison ignores case and the first match wins, so of two columns with the same title
    // the first one's field is used; no match gives an empty string.
    for (const auto &line : m_fieldMap)
        if (line.first.compare(title, Qt::CaseInsensitive) == 0)
            return line.second;
    return QString();
}

QString PagedListPage::OwnRowRefusal(const QString &rowUser, const QString &rowDate)
{
    // A user with right "99" may change any row; anyone else only rows they entered and whose date
    // shares its first seven characters with sysmain.xdate.
    if (HasRight(QStringLiteral("99")))
        return QString();
    if (rowUser != sysmain.suser)
        return QString::fromUtf8(text::OthersRows);
    if (sysmain.xdate.left(7) != rowDate.left(7))
        return QString::fromUtf8(text::OtherMonths);
    return QString();
}

bool PagedListPage::RowMayChange(const QString &rowUser, const QString &rowDate)
{
    // Returns false after showing the refusal, so callers can simply stop.
    const QString refusal = OwnRowRefusal(rowUser, rowDate);
    if (!refusal.isEmpty())
        MessageBox::show(refusal, this);
    return refusal.isEmpty();
}

// ---------------------------------------------------------------- queries

void PagedListPage::Timer1Timer()
{
    // The timer's only job is to run the delayed first query.
    Timer1->stop();
    btn_searchClick();
}

void PagedListPage::btn_searchClick()
{
    // A plain search drops the advanced conditions: it clears both values, hides the panel and
    // empties SavedXkey1 and SavedXkey2, so later paging does not carry them.
    if (Group_search) {
        Edt_avalue->clear();
        edt_bvalue->clear();
        Group_search->hide();
    }
    Edt_key->setReadOnly(false);
    // With savedQuery set, paging reuses this trimmed key rather than whatever the box holds by
    // then.
    SavedXlike = trimBlanks(Edt_key->text());
    SavedXkey1.clear();
    SavedXkey2.clear();
    sendQuery(QLatin1String(m_options.queryMethod), QStringLiteral("1"),
              {QStringLiteral("xlike=") + SavedXlike});
}

void PagedListPage::Edt_keyButtonClick()
{
    // Opening the panel clears and locks the key box, so keyword and advanced search never
    // combine.
    Edt_key->setText(QString());
    Edt_key->setReadOnly(true);
    Group_search->show();
    Group_search->raise();
}

void PagedListPage::SpeedButton1Click()
{
    // Closing without searching keeps the typed conditions for the next time the panel opens.
    Group_search->hide();
    Edt_key->setReadOnly(false);
}

QString PagedListPage::conditionText(const QComboBox *field, const QComboBox *op,
                                     const QLineEdit *value) const
{
    // Builds field, operator, "!*" and value: field fno with ">" and 100 gives "fno>!*100". No
    // chosen field or a blank value gives an empty condition.
    if (field->currentIndex() <= 0 || trimBlanks(value->text()).isEmpty())
        return QString();
    // The value goes as typed: blanks around it are the user's.
    return FieldOf(field->currentText()) + op->currentText() + QStringLiteral("!*") + value->text();
}

void PagedListPage::btn_hightClick()
{
    // The keyword is cleared, and the panel stays open with the key box still locked.
    Edt_key->setText(QString());
    SavedXlike.clear();
    SavedXkey1 = conditionText(Com_akey, Com_atype, Edt_avalue);
    SavedXkey2 = conditionText(Com_bkey, Com_btype, edt_bvalue);
    sendQuery(QLatin1String(m_options.advancedMethod), QStringLiteral("1"),
              {QStringLiteral("xkey1=") + SavedXkey1, QStringLiteral("xkey2=") + SavedXkey2});
}

void PagedListPage::sendQuery(const QString &method, const QString &page, const QStringList &conditions)
{
    // Without a request context nothing is sent and the form stays as it was.
    QObject *context = PageHost::requestContext(this);
    if (!context)
        return;
    // Field order: method, page and page size, the extra fields, the date range and then the
    // conditions.
    QStringList fields = {QStringLiteral("s=") + method, QStringLiteral("page=") + page,
                          QStringLiteral("perpage=") + sysmain.perpage};
    fields += extraFields();
    fields += {QStringLiteral("sdate=") + date_s->text(), QStringLiteral("edate=") + date_e->text()};
    fields += conditions;
    // Each query takes a new serial, so a reply carrying an older serial is dropped.
    const quint64 serial = ++m_querySerial;
    sendRequest(context, fields, [this, serial](const CheckedReply &reply) {
        // A reply to a query that a newer one has replaced would overwrite the newer rows.
        if (serial == m_querySerial)
            ListDone(reply);
    });
}

// Paging repeats the query with another page number and always uses queryMethod; with an advanced
// method the saved conditions are sent too, and they are empty after a plain search.
void PagedListPage::sendPage(const QString &page)
{
    QStringList conditions;
    if (m_options.advancedMethod)
        conditions << QStringLiteral("xkey1=") + SavedXkey1 << QStringLiteral("xkey2=") + SavedXkey2;
    conditions << QStringLiteral("xlike=") +
                      (m_options.savedQuery ? SavedXlike : trimBlanks(Edt_key->text()));
    sendQuery(QLatin1String(m_options.queryMethod), page, conditions);
}

int PagedListPage::labelNumber(const QLabel *label)
{
    bool ok = false;
    // Text that is not a number gives 0, for example a label the service filled with something
    // else.
    const int number = label->text().toInt(&ok);
    return ok ? number : 0;
}

void PagedListPage::btn_headClick()
{
    sendPage(QStringLiteral("1"));
}

void PagedListPage::btn_prevClick()
{
    const int current = labelNumber(lab_now);
    // On page 1, or with an unreadable page label (0), nothing is sent and a message appears
    // instead.
    if (current <= 1) {
        MessageBox::show(QString::fromUtf8(text::FirstPage), this);
        return;
    }
    sendPage(QString::number(current - 1));
}

void PagedListPage::btn_nextClick()
{
    const int current = labelNumber(lab_now);
    // Before any reply both labels read "0", so the last-page message appears; on page 3 of 5 the
    // request is for page 4.
    if (lab_now->text() == Lab_count->text() || current >= labelNumber(Lab_count)) {
        MessageBox::show(QString::fromUtf8(text::LastPage), this);
        return;
    }
    sendPage(QString::number(std::max(current, 0) + 1));
}

void PagedListPage::btn_footClick()
{
    // Before the first reply the count reads 0: ask for page 1, never for page 0.
    sendPage(QString::number(std::max(labelNumber(Lab_count), 1)));
}

void PagedListPage::ListDone(const CheckedReply &reply)
{
    const QString page = reply.page();
    const QString total = reply.total();
    const QString sum = m_options.sumMember ? moneySum(reply, m_options.sumMember) : QString();
    // Everything is read before the form changes: a malformed reply leaves it as it was.
    CheckedRows rows = checkRows(*m_rows, reply.rows());
    // The page label follows every reply; the count and the sum change only on page 1 unless
    // labelsFromEveryReply is set.
    lab_now->setText(page);
    if (m_options.labelsFromEveryReply || page == QLatin1String("1")) {
        if (Lab_sum)
            Lab_sum->setText(sum);
        Lab_count->setText(total);
    }
    // rowsLoaded runs only after the dataset has been replaced, so an override sees the new rows.
    JsonToDataset(m_rows, std::move(rows));
    rowsLoaded(reply);
}

// By default nothing follows a load; subclasses may override it.
void PagedListPage::rowsLoaded(const CheckedReply &) {}

// ---------------------------------------------------------------- rows

bool PagedListPage::hasRow() const
{
    // True only when there are rows and the cursor stands on one.
    return !m_rows->isEmpty() && m_rows->row() >= 0;
}

QString PagedListPage::current(const char *field) const
{
    return m_rows->field(QLatin1String(field)).text();
}

void PagedListPage::confirmDelete(const QString &detail, const QStringList &fields)
{
    // The row the fields were read from: a reply may move the cursor while the box is up.
    const RowHandle row = m_rows->currentHandle();
    // Only OK goes on; the detail text is shown in the box.
    if (MessageBox::confirm(this, QStringLiteral("删除提醒"), QStringLiteral("是否确认删除所选记录？"),
                            detail) != QMessageBox::Ok)
        return;
    QObject *context = PageHost::requestContext(this);
    if (!context)
        return;
    // The caller's fields are sent as given, method included.
    sendRequest(context, fields, [this, row](const CheckedReply &reply) { DeleteDone(reply, row); });
}

void PagedListPage::DeleteDone(const CheckedReply &reply, RowHandle row)
{
    // Only a reply whose msg is "del" counts; anything else leaves the rows unchanged and shows
    // nothing.
    if (reply.text("msg") != QLatin1String("del"))
        return;
    const RowHandle current = m_rows->currentHandle();
    // The user may have moved on meanwhile: the row that goes is the one the delete was for.
    if (m_rows->locate(row)) {
        m_rows->remove();
        if (current != row)
            m_rows->locate(current);
    }
    // An empty page starts afresh, footers and all.
    if (m_rows->isEmpty()) {
        m_rows->close();
        m_rows->open();
    }
    MessageBox::show(QStringLiteral("删除成功"), this);
}

// ---------------------------------------------------------------- 更多

void PagedListPage::btn_setClick()
{
    // The menu opens at the button's bottom-left corner.
    Pop_gridset->popup(btn_set->mapToGlobal(QPoint(0, btn_set->height())));
}

void PagedListPage::MgridsetClick()
{
    GridLayout(m_grid, QStringLiteral("gridset"), false);
    MessageBox::show(QString::fromUtf8(text::LayoutSaved), this);
}

void PagedListPage::MenuItem1Click()
{
    // The export takes the grid as it stands, under the configured export name.
    GridToExcel(*m_grid, QString::fromUtf8(m_options.exportName));
}

void PagedListPage::resizeEvent(QResizeEvent *event)
{
    FormPage::resizeEvent(event);
    // Nothing happens before FormCreate has recorded m_arrangedSize, or when the size has not
    // changed.
    if (!m_arrangedSize.isValid() || size() == m_arrangedSize)
        return;
    // After the resizer's scaling the page follows its area: the bars and the grid
    // stretch, the paging stays at the right and the bottom bar at the bottom.
    const int dx = width() - m_arrangedSize.width();
    const int dy = height() - m_arrangedSize.height();
    // The new size is stored first, so the next event measures only its own change: 100 wider and
    // 50 taller grows the grid by 100 by 50, moves the bottom bar 50 down and widens it by 100,
    // and moves the paging 100 right.
    m_arrangedSize = size();
    m_top->resize(m_top->width() + dx, m_top->height());
    m_grid->resize(m_grid->width() + dx, m_grid->height() + dy);
    if (m_left)
        m_left->resize(m_left->width(), m_left->height() + dy);
    m_bottom->setGeometry(m_bottom->x(), m_bottom->y() + dy, m_bottom->width() + dx, m_bottom->height());
    m_paging->move(m_paging->x() + dx, m_paging->y());
}
