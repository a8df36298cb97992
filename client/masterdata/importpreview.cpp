#include "masterdata/importpreview.h"

#include "platform/core/blanks.h"
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QColor MisfitColor(0xF8, 0xD7, 0xDA);

} // namespace

ImportPreview::ImportPreview(Dataset *dataset, DataGrid *grid, QLabel *status,
                             std::vector<NumberField> numbers)
    : QObject(grid), m_dataset(dataset), m_grid(grid), m_status(status), m_numbers(std::move(numbers))
{
    for (const NumberField &number : m_numbers)
        m_numberIndexes.push_back(m_dataset->field(QLatin1String(number.name)).index());
    m_grid->setReadOnly(false);
    m_grid->setCellColor([this](int row, int column) {
        const Field *field = m_dataset->findField(m_grid->column(column).fieldName());
        return field && !cellFits(row, field->index()) ? MisfitColor : QColor();
    });
    for (auto signal : {&Dataset::rowsInserted, &Dataset::rowsRemoved})
        connect(m_dataset, signal, this, &ImportPreview::refreshStatus);
    connect(m_dataset, &Dataset::rowChanged, this, &ImportPreview::refreshStatus);
    connect(m_dataset, &Dataset::reset, this, &ImportPreview::refreshStatus);
    refreshStatus();
}

bool ImportPreview::isNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

bool ImportPreview::cellFits(int row, int field) const
{
    if (std::find(m_numberIndexes.begin(), m_numberIndexes.end(), field) == m_numberIndexes.end())
        return true;
    const QString text = m_dataset->text(row, field);
    return trimBlanks(text).isEmpty() || isNumberText(text);
}

QString ImportPreview::misfit(int row) const
{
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
    if (m_dataset->isOpen() && m_dataset->row() >= 0)
        m_dataset->remove();
}

void ImportPreview::refreshStatus()
{
    if (!m_status)
        return;
    int misfits = 0;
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
    m_grid->viewport()->update();
}
