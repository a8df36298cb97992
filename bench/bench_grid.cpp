// Showing a product dataset in the data grid (footer sum included) and painting its
// first screen, against a bare table view over a plain vector model holding the same
// texts, at 10,000, 100,000 and 1,000,000 rows. Both start from loaded rows and end
// with the first screen painted; the best of several rounds is compared.

#include "platform/core/dataset.h"
#include "platform/core/json.h"
#include "platform/widgets/datagrid.h"
#include "productreply.h"
#include "u_data.h"
#include "vectormodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {10000, 100000, 1000000};
constexpr int kRounds = 5;
constexpr double kGoal = 1.5;
constexpr QSize kSize(1000, 700);

// The columns of the stock query.
const char *const kColumns[] = {"b_spno",    "b_spname",  "b_spxh",  "b_fenlei", "b_spdw",
                                "b_spprice", "b_cgprice", "b_kunum", "b_sp2num", "id"};
constexpr int kColumnCount = int(std::size(kColumns));

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double showGrid(Dataset &dataset)
{
    QElapsedTimer timer;
    timer.start();
    DataGrid grid;
    grid.setObjectName(QStringLiteral("DBG_ku"));
    for (const char *name : kColumns)
        grid.addColumn(QString::fromLatin1(name), QString::fromLatin1(name));
    grid.column(0).setFooterText(QStringLiteral("合计"));
    grid.findColumn(QStringLiteral("b_spprice"))->setDisplayFormat(QStringLiteral("#0.00"));
    grid.findColumn(QStringLiteral("b_kunum"))->setFooterSum();
    grid.setFooterVisible(true);
    grid.setRowHeight(33);
    grid.setDataset(&dataset);
    grid.resize(kSize);
    grid.show();
    const QPixmap screen = grid.grab();
    const double elapsed = ms(timer);
    return screen.isNull() ? -1 : elapsed;
}

double showBareView(VectorModel &model)
{
    QElapsedTimer timer;
    timer.start();
    QTableView view;
    // As the grid: one line a cell, columns as wide as the grid's, rows of a fixed height.
    view.setWordWrap(false);
    view.horizontalHeader()->setDefaultSectionSize(80);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(33);
    view.setModel(&model);
    view.resize(kSize);
    view.show();
    const QPixmap screen = view.grab();
    const double elapsed = ms(timer);
    return screen.isNull() ? -1 : elapsed;
}

// The best first screen of each side at `rows` rows; false when nothing was painted.
bool compare(int rows)
{
    Dataset dataset;
    productreply::defineFields(dataset);
    {
        const json::Reply reply = json::parseReply(productreply::make(rows), {"data", "items"});
        JsonToDataset(&dataset, reply.rows());
    }

    // The bare view's cells: the texts the grid shows, made beforehand.
    std::vector<QString> cells;
    cells.reserve(size_t(rows) * kColumnCount);
    std::vector<int> fields;
    for (const char *name : kColumns)
        fields.push_back(dataset.field(QString::fromLatin1(name)).index());
    for (int r = 0; r < rows; ++r)
        for (const int f : fields)
            cells.push_back(dataset.displayText(r, f));

    QStringList titles;
    for (const char *name : kColumns)
        titles << QString::fromLatin1(name);
    VectorModel model(titles, std::move(cells));
    double ours = 1e300, baseline = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const double a = showGrid(dataset);
        const double b = showBareView(model);
        if (a < 0 || b < 0)
            return false;
        ours = std::min(ours, a);
        baseline = std::min(baseline, b);
    }
    std::printf("grid_first_screen_%d: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %.1f)\n", rows, ours,
                baseline, ours / baseline, kGoal);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const int rows : kSizes) {
        if (!compare(rows)) {
            std::fprintf(stderr, "bench_grid: nothing was painted\n");
            return 1;
        }
    }
    return 0;
}
