/*
 * Shows the party names in a QListWidget that the service fills a page at a time. NamesDelegate
 * paints each row and reports every row it draws. The event filter on the viewport records that
 * the user has touched the list. rowDrawn turns a drawn last row into a queued request for the
 * next page. Each restart bumps m_generation, clears the list and asks for page 1. Replies, queued
 * requests and request hooks that carry an older generation change nothing, so the names of two
 * filters never mix. m_inFlight is set when a request goes out and is cleared in its beforeRule
 * hook, but only for the current generation.
 */
#include "pagednameslist.h"

#include "servicerequest.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

// Draws a name at the row's left, a few pixels below its top, and tells the list which
// rows it drew: drawing one of the last two is what asks for the next page.
class NamesDelegate : public QStyledItemDelegate
{
public:
    // The delegate's QObject parent is the PagedNamesList, so the delegate goes away with it.
    explicit NamesDelegate(PagedNamesList *names) : QStyledItemDelegate(names), m_names(names) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->save();
        // Highlight for a selected row, AlternateBase under the mouse (the constructor turns on
        // mouse tracking so hover states arrive), Base otherwise.
        painter->fillRect(option.rect, selected  ? palette.color(QPalette::Highlight)
                                       : hovered ? palette.color(QPalette::AlternateBase)
                                                 : palette.color(QPalette::Base));
        // The font is read at each paint, so a font set by setItemLook shows from the next repaint
        // on.
        painter->setFont(m_names->m_font);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // At the item's left edge, TextTop below its top.
        const QRect text = option.rect.adjusted(0, TextTop, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        // Reported every time the row is painted, not only the first time, so repainting the
        // viewport can ask again for a page; rowDrawn alone decides whether it does.
        m_names->rowDrawn(index.row());
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // A height of 0, the value before setItemLook, keeps the style's own height.
        if (m_names->m_itemHeight > 0)
            size.setHeight(m_names->m_itemHeight);
        return size;
    }

private:
    static constexpr int TextTop = 5;
    PagedNamesList *m_names;
};

PagedNamesList::PagedNamesList(QListWidget *list, const QString &kind)
    : QObject(list), m_list(list), m_kind(kind), m_font(list->font())
{
    m_list->setItemDelegate(new NamesDelegate(this));
    // Every row has the height that sizeHint gives, so the view may measure one row and use it for
    // all.
    m_list->setUniformItemSizes(true);
    // Mouse tracking is needed for hover painting and for MouseMove events to reach the event
    // filter without a pressed button.
    m_list->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    // Emits only when something is selected, so the empty selection left after restart clears the
    // list sends no name.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        if (!selected.isEmpty())
            emit nameChosen(selected.first()->text());
    });
}

void PagedNamesList::setFilterBox(QLineEdit *filter)
{
    m_filter = filter;
    // Every edit of the box restarts the list from page 1 and sends the box's current text as
    // "xlike".
    connect(filter, &QLineEdit::textChanged, this, [this] { restart(true); });
}

void PagedNamesList::setItemLook(const QFont &font, int itemHeight)
{
    m_font = font;
    m_itemHeight = itemHeight;
    // Lays the rows out again so the new height from sizeHint takes effect.
    m_list->doItemsLayout();
}

void PagedNamesList::start()
{
    // Page 1 without "xlike", whatever the filter box holds.
    restart(false);
}

void PagedNamesList::appendName(const QString &name)
{
    // The counters are untouched: m_page and m_more stay as they were, and the next page asked is
    // still m_page + 1.
    m_list->addItem(name);
}

bool PagedNamesList::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        // Only the first touch after a page request repaints. Later events do nothing until
        // rowDrawn clears m_touched again.
        if (!m_touched) {
            m_touched = true;
            // The last rows may be in view already: drawing them again asks the next page.
            m_list->viewport()->update();
        }
        break;
    default:
        break;
    }
    // Events are never swallowed: the list handles them as usual.
    return QObject::eventFilter(watched, event);
}

void PagedNamesList::restart(bool withFilter)
{
    // The generation moves first, so a request still out from before, and its queued follow-up,
    // are ignored when they come back.
    ++m_generation;
    m_list->clear();
    m_more = true;
    m_page = 0;
    // Cleared here so that a request of the old generation still out does not block page 1. That
    // request's hook sees a stale generation and leaves the flag alone.
    m_inFlight = false;
    requestPage(1, withFilter);
}

void PagedNamesList::rowDrawn(int row)
{
    // With 18 names (count 18), the check row <= 15 lets only rows 16 and 17 through. A page is
    // also skipped while paging is off, the last page has come, the user has not touched the list,
    // a request is out or one is already queued.
    if (!m_lazy || !m_more || !m_touched || m_inFlight || m_nextQueued || row <= m_list->count() - 3)
        return;
    // Clearing the touch means only a new user action can ask a further page, so painting alone
    // never walks through every page.
    m_touched = false;
    // Not from inside the paint: the request shows the busy window.
    m_nextQueued = true;
    // Queued to run after the paint. The generation is captured so that a restart before it runs
    // cancels it, and m_inFlight is checked again at that time.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            m_nextQueued = false;
            if (generation == m_generation && !m_inFlight)
                requestPage(m_page + 1, true);
        },
        Qt::QueuedConnection);
}

void PagedNamesList::requestPage(int page, bool withFilter)
{
    // Fields go in this order: method, party kind, optional filter, then page and page size.
    QStringList fields = {QStringLiteral("s=Wpeople.getListPageNames"), QStringLiteral("ftype=") + m_kind};
    if (withFilter)
        fields << QStringLiteral("xlike=") + (m_filter ? m_filter->text() : QString());
    fields << QStringLiteral("page=") + QString::number(page)
           << QStringLiteral("perpage=") + QString::number(PerPage);
    // Set before sending, so a row drawn while the request is out cannot queue a second one.
    m_inFlight = true;
    const int generation = m_generation;
    sendRequest(
        this, fields,
        [this, generation, page](const CheckedReply &reply) { NamesDone(reply, generation, page); },
        RequestOptions().beforeRule([this, generation] {
            if (generation == m_generation)
                m_inFlight = false;
        }));
}

void PagedNamesList::NamesDone(const CheckedReply &reply, int generation, int page)
{
    if (generation != m_generation)
        return;
    // The names come from the reply's raw "items" text. If that text is not a JSON array, m_page
    // and m_more stay unchanged, so the same page is asked again next time.
    const Json items = json::parse(QString::fromUtf8(reply.rows().text()));
    if (!items.is_array())
        return;
    m_page = page;
    // A full page of 18 leaves more to ask; any other count ends paging. With 36 names, page 2
    // brings 18, so page 3 is still asked; it brings 0 and ends paging.
    if (items.size() != std::size_t(PerPage))
        m_more = false;
    for (const Json &item : items)
        m_list->addItem(json::text(item, "pname"));
}
