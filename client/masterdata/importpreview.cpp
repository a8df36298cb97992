/*
 * Turns a DataGrid over an import dataset into an editable preview that marks number cells which
 * do not read as numbers. The constructor resolves the number fields to dataset indexes and wraps
 * the grid's existing delegate in a MisfitDelegate. That delegate asks cellFits for each painted
 * cell. Any insert, removal, row change or reset of the dataset reruns refreshStatus, which
 * recounts the misfit rows for the label and repaints the grid so the marks follow the user's
 * edits.
 */
#include "masterdata/importpreview.h"

#include "platform/core/blanks.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>

namespace {

const QColor MisfitColor(0xE0, 0x3C, 0x3C);

// Paints the grid's own cells, then a mark over the cells that do not fit; editing
// stays the grid's own delegate's.
class MisfitDelegate : public QStyledItemDelegate
{
public:
    // Every editing call is forwarded to the grid's previous delegate, held through a QPointer;
    // only paint adds anything.
    MisfitDelegate(QAbstractItemDelegate *inner, std::function<bool(const QModelIndex &)> misfit,
                   QObject *parent)
        : QStyledItemDelegate(parent), m_inner(inner), m_misfit(std::move(misfit))
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The inner delegate paints first. The mark is drawn over the cell: a fill at alpha 60 of
        // 255, so the text stays readable, and a 2-pixel border inset by one pixel so the pen
        // stays inside the cell.
        m_inner->paint(painter, option, index);
        if (!m_misfit(index))
            return;
        painter->save();
        QColor fill = MisfitColor;
        fill.setAlpha(60);
        painter->fillRect(option.rect, fill);
        painter->setPen(QPen(MisfitColor, 2));
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner->sizeHint(option, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        return m_inner->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        m_inner->setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        m_inner->setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        m_inner->updateEditorGeometry(editor, option, index);
    }

private:
    QPointer<QAbstractItemDelegate> m_inner;
    std::function<bool(const QModelIndex &)> m_misfit;
};

} // namespace

ImportPreview::ImportPreview(Dataset *dataset, DataGrid *grid, QLabel *status,
                             std::vector<NumberField> numbers)
    : QObject(grid), m_dataset(dataset), m_grid(grid), m_status(status), m_numbers(std::move(numbers))
{
    // Each name must be a field of the dataset. The indexes are pushed in m_numbers order, which
    // misfit() relies on when it pairs them with captions.
    for (const NumberField &number : m_numbers)
        m_numberIndexes.push_back(m_dataset->field(QLatin1String(number.name)).index());
    m_grid->setReadOnly(false);
    m_grid->setItemDelegate(new MisfitDelegate(
        m_grid->itemDelegate(),
        [this](const QModelIndex &index) {
            // Maps the view column to its dataset field by the grid column's field name; a column
            // without a field, or a row past recordCount, is never marked.
            const Field *field = m_dataset->findField(m_grid->column(index.column()).fieldName());
            return field && index.row() < m_dataset->recordCount() && !cellFits(index.row(), field->index());
        },
        this));
    // All four dataset signals funnel into refreshStatus, so the count and the marks stay current
    // whatever changed.
    for (auto signal : {&Dataset::rowsInserted, &Dataset::rowsRemoved})
        connect(m_dataset, signal, this, &ImportPreview::refreshStatus);
    connect(m_dataset, &Dataset::rowChanged, this, &ImportPreview::refreshStatus);
    connect(m_dataset, &Dataset::reset, this, &ImportPreview::refreshStatus);
    refreshStatus();
}

bool ImportPreview::isNumberText(const QString &text)
{
    // Matches "12", "-3.5", " .5 " and "7."; rejects "+2", "1,000", "1e3" and a lone "-".
    static const QRegularExpression number(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

bool ImportPreview::isNumberField(int field) const
{
    return std::find(m_numberIndexes.begin(), m_numberIndexes.end(), field) != m_numberIndexes.end();
}

bool ImportPreview::cellFits(int row, int field) const
{
    // Non-number fields always fit, and an empty number cell fits too, leaving required-value
    // checks to the form.
    return !isNumberField(field) || cellEmpty(row, field) || isNumberText(m_dataset->text(row, field));
}

bool ImportPreview::cellEmpty(int row, int field) const
{
    const QString text = m_dataset->text(row, field);
    // In a number column a cell of blanks only counts as empty, so " " is not marked; elsewhere
    // only zero-length text is empty.
    return isNumberField(field) ? trimBlanks(text).isEmpty() : text.isEmpty();
}

QString ImportPreview::misfit(int row) const
{
    // Checks the number fields in the given order and reports only the first misfit. The row is
    // shown one-based, so dataset row 0 appears as 第1行.
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        if (!cellFits(row, m_numberIndexes[i])) {
            return QStringLiteral("第%1行【%2】“%3”不是数字，请在表格中改正，或删除这一行")
                .arg(row + 1)
                .arg(QString::fromUtf8(m_numbers[i].caption), m_dataset->text(row, m_numberIndexes[i]));
        }
    }
    return QString();
}

void ImportPreview::dropCurrentRow()
{
    // Does nothing on a closed dataset or when there is no current row.
    if (m_dataset->isOpen() && m_dataset->row() >= 0)
        m_dataset->remove();
}

void ImportPreview::refreshStatus()
{
    // Without a label this returns before the repaint below as well.
    if (!m_status)
        return;
    int misfits = 0;
    // A closed dataset counts as zero rows, which clears the label.
    const int rows = m_dataset->isOpen() ? m_dataset->recordCount() : 0;
    for (int row = 0; row < rows; ++row)
        misfits += misfit(row).isEmpty() ? 0 : 1;
    if (rows == 0)
        m_status->clear();
    else if (misfits == 0)
        m_status->setText(QStringLiteral("共%1行数据").arg(rows));
    else
        m_status->setText(
            QStringLiteral("共%1行数据，其中%2行有标红的单元格不是数字，请改正或删除这些行后再导入")
                .arg(rows)
                .arg(misfits));
    // Repaints the visible cells so that marks added or removed by an edit appear at once.
    m_grid->viewport()->update();
}
