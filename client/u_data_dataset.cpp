#include "u_data_dataset.h"

#include "platform/core/dataset.h"
#include "platform/core/datasetjson.h"

#include <algorithm>

// ---------------------------------------------------------------- datasets and JSON

namespace {

// Keeps the views of a dataset quiet while rows are written, and lets them repaint
// once whatever happens.
class QuietDataset
{
public:
    explicit QuietDataset(Dataset &dataset) : m_still(dataset), m_dataset(dataset) {}
    // The views follow again after this body, when m_still goes.
    ~QuietDataset()
    {
        if (m_dataset.isEditing())
            m_dataset.cancel();
        m_dataset.first();
    }
    QuietDataset(const QuietDataset &) = delete;
    QuietDataset &operator=(const QuietDataset &) = delete;

private:
    ControlsDisabled m_still;
    Dataset &m_dataset;
};

using RowFilter = bool (*)(const Dataset &, int row);

QString rowsToJson(Dataset &dataset, const std::vector<int> &fields, RowFilter keep)
{
    if (!dataset.isOpen())
        return {};
    dataset.first(); // a pending edit is posted first
    if (dataset.isEmpty())
        return {};
    QuietDataset quiet(dataset);
    Json rows = Json::array();
    for (int r = 0; r < dataset.recordCount(); ++r) {
        if (!keep(dataset, r))
            continue;
        Json row = Json::object();
        for (const int f : fields)
            row[std::string(dataset.field(f).utf8Name())] = json::toStd(dataset.editText(r, f));
        rows.push_back(std::move(row));
    }
    return json::dump(rows);
}

// The rows of `items` into the open, empty `dataset`; the number of elements of the list.
qsizetype loadRows(Dataset &dataset, const json::RowList &items)
{
    DatasetLoader loader(dataset, int(std::min<qsizetype>(items.objectCount(), INT_MAX)));
    return datasetjson::load(loader, items.text());
}

} // namespace

bool JsonToDataset(Dataset *dataset, const json::RowList &items)
{
    if (!dataset)
        return true;
    QuietDataset quiet(*dataset);
    dataset->close();
    dataset->open();
    try {
        loadRows(*dataset, items);
    } catch (const ReplyError &) {
        // Part of a list would pass for the whole of it: show none.
        dataset->close();
        dataset->open();
        throw;
    }
    return true;
}

bool JsonToDataset(Dataset *dataset, const Json &items)
{
    if (!dataset)
        return true;
    QuietDataset quiet(*dataset);
    dataset->close();
    dataset->open();
    DatasetLoader loader(*dataset, items.is_array() ? int(items.size()) : 0);
    datasetjson::load(loader, items);
    return true;
}

CheckedRows::CheckedRows(std::unique_ptr<Dataset> rows) : m_rows(std::move(rows)) {}
CheckedRows::CheckedRows(CheckedRows &&) noexcept = default;
CheckedRows &CheckedRows::operator=(CheckedRows &&) noexcept = default;
CheckedRows::~CheckedRows() = default;

int CheckedRows::count() const
{
    return m_rows ? m_rows->recordCount() : 0;
}

CheckedRows checkRows(const Dataset &like, const json::RowList &items)
{
    auto spare = std::make_unique<Dataset>();
    spare->setObjectName(like.objectName());
    spare->defineLike(like);
    spare->open();
    // A row list holds objects only: another element is a fault of the reply, not a row to skip.
    if (loadRows(*spare, items) != spare->recordCount())
        throw ReplyError("an element of the list of rows is not an object");
    return CheckedRows(std::move(spare));
}

bool JsonToDataset(Dataset *dataset, CheckedRows &&rows)
{
    if (!dataset)
        return true;
    QuietDataset quiet(*dataset);
    dataset->close();
    dataset->open();
    if (rows.m_rows)
        dataset->takeRows(*rows.m_rows);
    return true;
}

void checkRows(const Json &items)
{
    if (!items.is_array() ||
        !std::all_of(items.begin(), items.end(), [](const Json &row) { return row.is_object(); }))
        throw ReplyError("the list of rows is not an array of objects");
}

QString DetailToJson(Dataset *dataset, const QString &)
{
    if (!dataset)
        return {};
    std::vector<int> fields;
    for (int f = 0; f < dataset->fieldCount(); ++f) {
        const QString name = dataset->field(f).name();
        if (name != QLatin1String("id") && name != QLatin1String("x") && name != QLatin1String("d_cbmoney"))
            fields.push_back(f);
    }
    // A line without a product name is a blank line.
    return rowsToJson(*dataset, fields, [](const Dataset &ds, int row) {
        return !ds.text(row, ds.field(QStringLiteral("d_spname")).index()).isEmpty();
    });
}

QString DatasetToJson(Dataset *dataset)
{
    if (!dataset)
        return {};
    std::vector<int> fields;
    for (int f = 0; f < dataset->fieldCount(); ++f)
        fields.push_back(f);
    return rowsToJson(*dataset, fields,
                      [](const Dataset &ds, int row) { return ds.fieldCount() > 0 && !ds.isNull(row, 0); });
}
