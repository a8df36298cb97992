/*
 * Shows a Dataset in a QTableView through DataGridModel. GridColumn objects hold each column's
 * field, look and footer, and they call back into the grid (columnChanged, footersChanged,
 * rebuildSums) when they change. The current row is kept in step both ways: followDataset moves
 * the view when the dataset moves, and followView moves the dataset when the user moves, with
 * m_following stopping each from echoing the other. A GridFooter row sits under the viewport,
 * showing fixed texts or sums kept by a SumList, and updateGeometries takes its room from the
 * viewport and recomputes the scroll range.
 */
#include "platform/widgets/datagrid.h"

#include "platform/core/dataset.h"
#include "platform/core/numberformat.h"
#include "platform/core/sumlist.h"
#include "platform/widgets/datagridmodel.h"
#include "platform/widgets/floatedit.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kDefaultColumnWidth = 80;

// The title row keeps a fixed height once one is set (by the form or by the form
// resizer, which sets the header's fixed height); the table view lays out by the hint.
class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        // setFixedHeight sets the minimum height too, so a fixed height, when there is one, wins
        // over the style's hint.
        if (minimumHeight() > 0)
            size.setHeight(minimumHeight());
        return size;
    }
};

// Validating editors for numbers, and the current-row colour.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        const GridColumn &column = m_grid->column(index.column());
        const Field *field = m_grid->dataset() ? m_grid->dataset()->findField(column.fieldName()) : nullptr;
        if (line && field) {
            // Integer columns accept digits only, with no sign; an empty editor also passes.
            static const QRegularExpression whole(QStringLiteral("[0-9]*"));
            if (field->type() == Field::Type::Float)
                line->setValidator(new FloatValidator(line));
            else if (field->type() == Field::Type::Integer)
                line->setValidator(new QRegularExpressionValidator(whole, line));
        }
        // The grid filters the editor's keys too, so its key filter also works while a cell is
        // being edited.
        if (editor)
            editor->installEventFilter(m_grid);
        return editor;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor color = m_grid->currentRowColor();
        if (!color.isValid() || index.row() != m_grid->currentRow())
            return;
        // The focused cell keeps the normal selected look, so it stands out within the coloured
        // row.
        const bool focusedCell = m_grid->hasFocus() && index == m_grid->currentIndex();
        if (focusedCell)
            return;
        option->backgroundBrush = color;
        // The selected state is removed so that the style paints the row colour instead of the
        // selection colour.
        option->state &= ~QStyle::State_Selected;
    }

private:
    DataGrid *m_grid;
};

} // namespace

// The footer row: one cell under every shown column, scrolled with the columns.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette &pal = palette();
        p.fillRect(rect(), pal.window());
        const QColor lines =
            QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, m_grid)));
        p.setPen(lines);
        p.drawLine(0, 0, width(), 0);

        const QHeaderView *header = m_grid->horizontalHeader();
        // The viewport can start right of the footer's left edge (the row indicator sits there),
        // so every cell is moved by that offset to line up with its column.
        const int offset = m_grid->viewport()->geometry().left() - geometry().left();
        p.setClipRect(offset, 0, width() - offset, height());
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // sectionViewportPosition already includes horizontal scrolling and moved columns, so
            // cells follow the titles.
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c),
                             height());
            if (cell.right() < offset || cell.left() > width())
                continue;
            p.setPen(lines);
            p.drawLine(cell.right(), 0, cell.right(), height());
            const GridColumn &column = m_grid->column(c);
            if (column.footer() == GridColumn::Footer::None)
                continue;
            Qt::Alignment align = Qt::AlignRight;
            // Sums are right-aligned; text footers use the column's horizontal alignment, left
            // when none is set.
            if (column.footer() == GridColumn::Footer::Text)
                align = column.alignment().value_or(Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
            p.setPen(pal.color(QPalette::WindowText));
            p.setFont(column.font().value_or(m_grid->font()));
            p.drawText(cell.adjusted(4, 1, -4, 0), int(align | Qt::AlignVCenter), m_grid->footerText(c));
        }
    }

private:
    DataGrid *m_grid;
};

// ---------------------------------------------------------------- GridColumn

GridColumn::GridColumn(DataGrid *grid, int index, const QString &fieldName, const QString &title)
    : m_grid(grid), m_index(index), m_fieldName(fieldName), m_title(title), m_width(kDefaultColumnWidth)
{}

void GridColumn::setTitle(const QString &title)
{
    m_title = title;
    m_grid->columnChanged(m_index);
}

void GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    m_grid->setColumnHidden(m_index, !visible);
    // The stored width is put back on the shown section; hiding does not change m_width, because
    // the resize handler ignores sizes of 0.
    if (visible)
        m_grid->horizontalHeader()->resizeSection(m_index, m_width);
    m_grid->footersChanged();
}

void GridColumn::setWidth(int width)
{
    m_width = width;
    if (m_visible)
        m_grid->horizontalHeader()->resizeSection(m_index, width);
}

void GridColumn::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    m_grid->columnChanged(m_index);
    m_grid->footersChanged();
}

void GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_grid->columnChanged(m_index);
}

void GridColumn::setTextColor(const QColor &color)
{
    m_textColor = color;
    m_grid->columnChanged(m_index);
}

void GridColumn::setFont(const QFont &font)
{
    m_font = font;
    m_grid->columnChanged(m_index);
    m_grid->footersChanged();
}

void GridColumn::setLink(bool link)
{
    m_link = link;
    // Mouse tracking lets mouseMoveEvent switch to the hand cursor over links with no button
    // pressed.
    m_grid->setMouseTracking(true);
    m_grid->columnChanged(m_index);
}

void GridColumn::setFooterText(const QString &text)
{
    m_footer = Footer::Text;
    m_footerText = text;
    m_grid->rebuildSums();
}

void GridColumn::setFooterSum()
{
    m_footer = Footer::Sum;
    m_grid->rebuildSums();
}

void GridColumn::setFooterFormat(const QString &format)
{
    m_footerFormat = format;
    m_grid->footersChanged();
}

// ---------------------------------------------------------------- DataGrid

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataGridModel(this)), m_footer(new GridFooter(this))
{
    setHorizontalHeader(new GridHeader(this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);

    QHeaderView *titles = horizontalHeader();
    // Titles wrap instead of being elided, so a tall title row can show long titles whole.
    titles->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    titles->setTextElideMode(Qt::ElideNone);
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setMinimumSectionSize(8);

    // Rows never size themselves to their contents: with many rows that would freeze the grid.
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setHighlightSections(false);
    rows->setVisible(false);

    m_footer->setVisible(false);
    applyEditTriggers();
    installEventFilter(this); // the key filter sees the grid's keys as well as its editors

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followView(current); });
    connect(titles, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a column resizes its section to 0; that size is not stored, so the width survives
        // the hiding.
        if (size > 0 && logical < columnCount())
            m_columns[size_t(logical)]->m_width = size;
        m_footer->update();
    });
    connect(titles, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    // The rows share one height (the scroll range counts on it): one row dragged sets them all.
    connect(rows, &QHeaderView::sectionResized, this, [this](int, int, int size) {
        // setRowHeight changes the default size, which resizes the sections again; comparing with
        // rowHeight() stops that second signal from going round once more.
        if (rowsResizable() && size > 0 && size != rowHeight())
            setRowHeight(size);
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(Dataset *dataset)
{
    // Signals from the old dataset are cut off so that it no longer moves this grid.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (dataset) {
        connect(dataset, &Dataset::currentRowChanged, this, &DataGrid::followDataset);
        connect(dataset, &Dataset::reset, this, [this] { followDataset(m_dataset->row()); });
    }
    // Sums belong to one dataset, so they are built again; then the view goes to the new current
    // row, or clears when there is no dataset.
    rebuildSums();
    followDataset(dataset ? dataset->row() : -1);
}

Dataset *DataGrid::dataset() const
{
    return m_dataset;
}

GridColumn &DataGrid::addColumn(const QString &fieldName, const QString &title)
{
    // The new column's index is the count before adding it, and m_sumItem grows with m_columns so
    // both stay indexed alike.
    const int index = columnCount();
    m_columns.emplace_back(new GridColumn(this, index, fieldName, title));
    m_sumItem.push_back(-1);
    m_model->columnAdded(index);
    horizontalHeader()->resizeSection(index, kDefaultColumnWidth);
    return *m_columns.back();
}

GridColumn *DataGrid::findColumn(const QString &fieldName)
{
    for (const auto &c : m_columns)
        if (c->m_fieldName == fieldName)
            return c.get();
    return nullptr;
}

QList<int> DataGrid::columnOrder() const
{
    QList<int> order;
    const QHeaderView *header = horizontalHeader();
    // Logical column indexes listed in the order the user sees them.
    for (int visual = 0; visual < header->count(); ++visual)
        order << header->logicalIndex(visual);
    return order;
}

void DataGrid::moveColumn(int index, int position)
{
    QHeaderView *header = horizontalHeader();
    // `index` is logical and `position` is visual.
    header->moveSection(header->visualIndex(index), position);
}

void DataGrid::setRowSelect(bool on)
{
    m_rowSelect = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    followDataset(currentRow());
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyEditTriggers();
}

void DataGrid::applyEditTriggers()
{
    setEditTriggers(m_readOnly ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::setRowIndicator(bool on)
{
    m_rowIndicator = on;
    verticalHeader()->setVisible(on);
}

int DataGrid::rowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void DataGrid::setRowsResizable(bool on)
{
    m_rowsResizable = on;
    verticalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void DataGrid::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
    updateGeometries();
    m_footer->update();
}

int DataGrid::titleHeight() const
{
    return horizontalHeader()->minimumHeight();
}

void DataGrid::setTitleHeight(int height)
{
    QHeaderView *header = horizontalHeader();
    if (height > 0) {
        header->setFixedHeight(height);
    } else {
        header->setMinimumHeight(0);
        header->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometries();
}

QFont DataGrid::titleFont() const
{
    return horizontalHeader()->font();
}

void DataGrid::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
    updateGeometries();
}

bool DataGrid::columnsMovable() const
{
    return horizontalHeader()->sectionsMovable();
}

void DataGrid::setColumnsMovable(bool movable)
{
    horizontalHeader()->setSectionsMovable(movable);
}

void DataGrid::setCurrentRowColor(const QColor &color)
{
    m_currentRowColor = color;
    viewport()->update();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    updateGeometries();
}

int DataGrid::footerHeight() const
{
    return m_footerVisible ? rowHeight() : 0;
}

QString DataGrid::footerText(int column) const
{
    const GridColumn &c = this->column(column);
    if (c.footer() == GridColumn::Footer::Text)
        return c.footerText();
    const int item = m_sumItem[size_t(column)];
    if (c.footer() != GridColumn::Footer::Sum || item < 0 || !m_sums)
        return {};
    QString format = c.footerFormat();
    // The format comes from the footer's format, then the column's display format, then the
    // field's; with none of them the sum is printed plainly.
    if (format.isEmpty())
        format = c.displayFormat();
    if (format.isEmpty() && m_dataset)
        if (const Field *f = m_dataset->findField(c.fieldName()))
            format = f->displayFormat();
    const double sum = m_sums->value(item);
    return format.isEmpty() ? floatToStr(sum) : formatFloat(format, sum);
}

int DataGrid::currentRow() const
{
    return m_dataset ? m_dataset->row() : -1;
}

void DataGrid::columnChanged(int index)
{
    m_model->columnChanged(index);
}

void DataGrid::footersChanged()
{
    m_footer->update();
}

void DataGrid::rebuildSums()
{
    // Sum items are assigned anew; a SumList is made only when the grid has a dataset and at least
    // one sum column.
    m_sums.reset();
    std::fill(m_sumItem.begin(), m_sumItem.end(), -1);
    if (m_dataset) {
        for (int c = 0; c < columnCount(); ++c) {
            if (m_columns[size_t(c)]->footer() != GridColumn::Footer::Sum)
                continue;
            if (!m_sums) {
                m_sums = std::make_unique<SumList>(m_dataset);
                connect(m_sums.get(), &SumList::sumListChanged, m_footer, qOverload<>(&QWidget::update));
            }
            // Records where this column's sum sits in the list, so footerText can find it.
            m_sumItem[size_t(c)] = m_sums->addItem(m_columns[size_t(c)]->fieldName());
        }
    }
    m_footer->update();
}

void DataGrid::followDataset(int row)
{
    if (m_following)
        return;
    m_following = true;
    const QModelIndex old = currentIndex();
    // A row outside the model, -1 included, leaves the view with no current cell.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        int column = old.isValid() ? old.column() : -1;
        // The column of the old current cell is kept while it is shown; otherwise the first shown
        // column in visual order is used, or column 0 when none is shown.
        if (column < 0 || isColumnHidden(column)) {
            const QList<int> order = columnOrder();
            const auto shown =
                std::find_if(order.begin(), order.end(), [this](int c) { return !isColumnHidden(c); });
            column = shown == order.end() ? 0 : *shown;
        }
        const QModelIndex index = m_model->index(row, column);
        const auto flags = QItemSelectionModel::ClearAndSelect |
                           (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selectionModel()->setCurrentIndex(index, flags);
        // With the dataset's controls disabled, the current cell moves without scrolling the view.
        if (!m_dataset->controlsDisabled())
            scrollTo(index);
    }
    // The model is told both the old and new rows, so both are repainted with or without the
    // current-row colour.
    m_model->currentRowMoved(old.row(), row);
    m_following = false;
}

void DataGrid::followView(const QModelIndex &current)
{
    if (m_following || !m_dataset || !current.isValid())
        return;
    m_following = true;
    const int old = m_dataset->row();
    m_dataset->setRow(current.row());
    m_model->currentRowMoved(old, current.row());
    m_following = false;
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // setViewportMargins below causes another layout; the flag stops that nested call after the
    // base layout is done.
    if (m_placingFooter)
        return;
    // The table view gives the viewport all the room below the titles; take the
    // footer's row back from it.
    m_placingFooter = true;
    const int footer = footerHeight();
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footer)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    const QRect view = viewport()->geometry();
    // The row indicator is cut to the viewport's height so that it does not run over the footer.
    if (verticalHeader()->isVisible())
        verticalHeader()->setGeometry(verticalHeader()->x(), view.top(), verticalHeader()->width(),
                                      view.height());
    m_footer->setVisible(footer > 0);
    if (footer > 0) {
        const int left = contentsRect().left();
        // The footer spans from the frame's inner left edge to the viewport's right edge, directly
        // below the viewport.
        m_footer->setGeometry(left, view.bottom() + 1, view.right() + 1 - left, footer);
        m_footer->raise();
        m_footer->update();
    }
    // The table view measured its scroll range before the footer took its row.
    const int rows = m_model->rowCount();
    // Per item: 200 pixels of view and 24-pixel rows fit 8, so 50 rows give range 0 to 42. Per
    // pixel: 50 × 24 − 200 gives range 0 to 1000.
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        const int fit = std::max(1, view.height() / rowHeight());
        verticalScrollBar()->setRange(0, std::max(0, rows - fit));
        verticalScrollBar()->setPageStep(fit);
    } else {
        verticalScrollBar()->setRange(0, std::max(0, rows * rowHeight() - view.height()));
        verticalScrollBar()->setPageStep(view.height());
    }
    m_placingFooter = false;
}

bool DataGrid::event(QEvent *event)
{
    // A header that got a new fixed height (the form resizer sets one) asks for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometries();
    return QTableView::event(event);
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer's cells.
    if (dx != 0)
        m_footer->update();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked();
}

bool DataGrid::isLinkAt(const QPoint &pos, int *column) const
{
    const QModelIndex index = indexAt(pos);
    // `column` is written only when the point is over a link cell.
    if (!index.isValid() || !this->column(index.column()).isLink())
        return false;
    *column = index.column();
    return true;
}

void DataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    int column = -1;
    // The base handling runs first, so the clicked row is already current when linkClicked is
    // sent.
    if (event->button() == Qt::LeftButton && isLinkAt(event->position().toPoint(), &column))
        emit linkClicked(column);
}

void DataGrid::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    int column = -1;
    viewport()->setCursor(isLinkAt(event->position().toPoint(), &column) ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A key filter that returns true swallows the key, both for the grid itself and for its
    // editors.
    if (event->type() == QEvent::KeyPress && m_keyFilter && m_keyFilter(static_cast<QKeyEvent *>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Cell colours depend on whether the grid has focus, so the viewport is repainted on each
    // focus change.
    viewport()->update();
}

void DataGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
