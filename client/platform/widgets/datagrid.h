#pragma once

// The data grid of every list, picker and document form: a table view over a
// Dataset, whose rows it reads in place (no copy), with columns bound to fields,
// the current row in step with the dataset's cursor both ways, an optional row
// indicator with record numbers, fixed row heights, a footer row of fixed texts
// and column sums, and editable cells where a document form asks for them.
//
// The grid's object name is its component name ("dbg_chuku"); saved column
// layouts are filed under it.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Dataset;
class DataGrid;
class DataGridModel;
class GridFooter;
class QKeyEvent;
class SumList;

class GridColumn
{
public:
    enum class Footer
    {
        None,
        Text,
        Sum
    };

    QString fieldName() const { return m_fieldName; }
    int index() const { return m_index; }

    QString title() const { return m_title; }
    // A title may hold "\n"; long titles wrap within the title row's height.
    void setTitle(const QString &title);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    int width() const { return m_width; }
    void setWidth(int width);

    // A formatFloat pattern for number fields ("#0.00"); empty: the field's own.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);
    // Empty: numbers to the right, the rest to the left, as the fields align.
    std::optional<Qt::Alignment> alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);
    std::optional<QFont> font() const { return m_font; }
    void setFont(const QFont &font);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A link cell: centred, bold and underlined in the link colour; a click on it
    // emits DataGrid::linkClicked.
    bool isLink() const { return m_link; }
    void setLink(bool link);

    Footer footer() const { return m_footer; }
    QString footerText() const { return m_footerText; }
    void setFooterText(const QString &text);
    // The footer shows the sum of the column's field over all rows.
    void setFooterSum();
    // Format of the footer sum; empty: the column's display format, then the field's.
    QString footerFormat() const { return m_footerFormat; }
    void setFooterFormat(const QString &format);

private:
    friend class DataGrid;
    GridColumn(DataGrid *grid, int index, const QString &fieldName, const QString &title);

    DataGrid *m_grid;
    int m_index;
    QString m_fieldName;
    QString m_title;
    bool m_visible = true;
    int m_width;
    QString m_displayFormat;
    std::optional<Qt::Alignment> m_alignment;
    QColor m_textColor;
    std::optional<QFont> m_font;
    bool m_readOnly = false;
    bool m_link = false;
    Footer m_footer = Footer::None;
    QString m_footerText;
    QString m_footerFormat;
};

class DataGrid : public QTableView
{
    Q_OBJECT

public:
    // Returns true to drop the key (the grid and its cell editor never see it).
    using KeyFilter = std::function<bool(QKeyEvent *)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    // Columns in design order; their index stays while the user moves them.
    GridColumn &addColumn(const QString &fieldName, const QString &title = QString());
    int columnCount() const { return int(m_columns.size()); }
    GridColumn &column(int index) { return *m_columns.at(size_t(index)); }
    const GridColumn &column(int index) const { return *m_columns.at(size_t(index)); }
    GridColumn *findColumn(const QString &fieldName);
    // Column indexes in the order the grid shows them now, hidden ones included.
    QList<int> columnOrder() const;
    void moveColumn(int index, int position);

    // Whole-row selection (the default) or single cells.
    bool rowSelect() const { return m_rowSelect; }
    void setRowSelect(bool on);
    // Read-only by default; an editable grid edits the columns that are not read-only.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool rowIndicator() const { return m_rowIndicator; }
    void setRowIndicator(bool on);
    int rowHeight() const;
    void setRowHeight(int height);
    // Off by default. On: dragging a row's edge in the row indicator sets the height of every row.
    bool rowsResizable() const { return m_rowsResizable; }
    void setRowsResizable(bool on);
    // 0: as high as the titles need.
    int titleHeight() const;
    void setTitleHeight(int height);
    QFont titleFont() const;
    void setTitleFont(const QFont &font);
    bool columnsMovable() const;
    void setColumnsMovable(bool movable);

    // Cells of the current row take this background (except the focused cell
    // while the grid has the focus); an invalid colour turns it off.
    QColor currentRowColor() const { return m_currentRowColor; }
    void setCurrentRowColor(const QColor &color);

    bool footerVisible() const { return m_footerVisible; }
    void setFooterVisible(bool visible);
    // What the footer shows under a column.
    QString footerText(int column) const;

    void setKeyFilter(KeyFilter filter) { m_keyFilter = std::move(filter); }

    // The current row of the view (the dataset's cursor).
    int currentRow() const;

signals:
    void rowDoubleClicked();
    void linkClicked(int column);

protected:
    void updateGeometries() override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class GridColumn;
    friend class DataGridModel;
    friend class GridFooter;

    void columnChanged(int index);
    void footersChanged();
    void followDataset(int row);
    void followView(const QModelIndex &current);
    void rebuildSums();
    bool isLinkAt(const QPoint &pos, int *column) const;
    void applyEditTriggers();
    int footerHeight() const;

    QPointer<Dataset> m_dataset;
    DataGridModel *m_model;
    GridFooter *m_footer;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::unique_ptr<SumList> m_sums;
    std::vector<int> m_sumItem; // by column: its SumList item, -1 for none
    KeyFilter m_keyFilter;
    QColor m_currentRowColor;
    bool m_rowSelect = true;
    bool m_readOnly = true;
    bool m_rowIndicator = false;
    bool m_rowsResizable = false;
    bool m_footerVisible = false;
    bool m_following = false;
    bool m_placingFooter = false;
};
