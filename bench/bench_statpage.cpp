// The product statistics page taking a reply of 20,000 products: from the reply's bytes
// to the page painted with every row in its grid and the bars its chart draws, against
// a bare QTableView over a plain vector model of the same rows beside a bare Qt Charts
// bar series of the same bars, both filled from the same bytes (read by nlohmann's
// parser on the baseline's side). Both widgets are shown before the reply; the best of
// several rounds is compared.

#include "platform/core/checkedreply.h"
#include "platform/core/json.h"
#include "statistics/u_tj_sp.h"
#include "vectormodel.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 20000;
constexpr int kRounds = 5;
constexpr double kGoal = 2.0;
// Both widgets get this size before they are shown, so each paints the same area.
constexpr QSize kSize(1014, 652);

// The bare model takes these as its headers, and its cells are pushed row after row in this order.
const char *const kColumns[] = {"xtitle", "ckmoney", "cknum", "rkmoney", "rknum"};
constexpr int kColumnCount = int(std::size(kColumns));

// Built once in main and fed to every round of both sides. The values cycle with i % 37 and i %
// 41: product 40 gets rknum 3, rkmoney 76.5, cknum 40 and ckmoney 1210. Its name is zero-padded to
// five digits, as 测试商品00040.
QByteArray productsReply()
{
    QJsonArray items;
    for (int i = 0; i < kRows; ++i)
        items.append(QJsonObject{{"xtitle", QStringLiteral("测试商品%1").arg(i, 5, 10, QLatin1Char('0'))},
                                 {"rkmoney", 25.5 * (i % 37)},
                                 {"ckmoney", 30.25 * (i % 41)},
                                 {"rknum", i % 37},
                                 {"cknum", i % 41}});
    const QJsonObject data{{"code", 200}, {"msg", ""}, {"items", items}};
    return QJsonDocument(QJsonObject{{"ret", 200}, {"msg", ""}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// Strings are kept as they are and numbers go through QString::number, so 76.5 becomes "76.5" and
// 40 becomes "40".
QString cellText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::number(value.get<double>());
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The page is shown and grabbed once before the timer starts, so the cost of the first show stays
// out of the time. The timed span runs from parsing the bytes through StatDone and the pending
// events to a second grab. The result is -1 when that grab is null, the dataset holds other than
// kRows records, or the first bar set has other than MostBars values.
double showPage(const QByteArray &bytes)
{
    TF_tj_sp page;
    page.resize(kSize);
    page.show();
    page.grab();
    QElapsedTimer timer;
    timer.start();
    page.StatDone(CheckedReply(json::parseReply(bytes, {"data", "items"})));
    // Runs the queued updates so the grab that follows paints the filled grid and chart.
    QApplication::processEvents();
    const QPixmap screen = page.grab();
    const double elapsed = ms(timer);
    const bool filled =
        page.dataset->recordCount() == kRows && page.Chart_tjchu->barValues(0).size() == BarChart::MostBars;
    return screen.isNull() || !filled ? -1 : elapsed;
}

double showBare(const QByteArray &bytes)
{
    QSplitter splitter;
    auto *table = new QTableView(&splitter);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(36);
    VectorModel model(QStringList(std::begin(kColumns), std::end(kColumns)));
    table->setModel(&model);
    auto *view = new QChartView(&splitter);
    auto *series = new QBarSeries;
    auto *out = new QBarSet(QStringLiteral("出库数量"));
    auto *in = new QBarSet(QStringLiteral("入库数量"));
    series->append(out);
    series->append(in);
    view->chart()->addSeries(series);
    auto *labels = new QBarCategoryAxis;
    view->chart()->addAxis(labels, Qt::AlignBottom);
    series->attachAxis(labels);
    auto *values = new QValueAxis;
    view->chart()->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    splitter.resize(kSize);
    splitter.show();
    splitter.grab();

    QElapsedTimer timer;
    timer.start();
    // The baseline's own parse lies inside its timed span, as the page's parseReply does.
    const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    const Json &items = root["data"]["items"];
    std::vector<QString> cells;
    cells.reserve(items.size() * kColumnCount);
    for (const Json &item : items)
        for (const char *name : kColumns)
            cells.push_back(cellText(item[name]));
    model.reset(std::move(cells));
    QList<qreal> outs;
    QList<qreal> ins;
    QStringList categories;
    // Only the first MostBars products become bars. The min keeps a shorter reply from indexing
    // past its end.
    for (size_t i = 0; i < std::min(items.size(), size_t(BarChart::MostBars)); ++i) {
        outs << items[i]["cknum"].get<double>();
        ins << items[i]["rknum"].get<double>();
        categories << cellText(items[i]["xtitle"]);
    }
    out->append(outs);
    in->append(ins);
    labels->setCategories(categories);
    // The value axis runs from zero to the largest outgoing count. That is 40 once 41 or more bars
    // are drawn, because cknum is i % 41.
    values->setRange(0, *std::max_element(outs.begin(), outs.end()));
    QApplication::processEvents();
    const QPixmap screen = splitter.grab();
    const double elapsed = ms(timer);
    // Unlike showPage, only the row count is checked here, not the bar count.
    return screen.isNull() || model.rowCount() != kRows ? -1 : elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray bytes = productsReply();
    // These start high so that the first round sets both, and each later round can only lower
    // them. The best of kRounds is kept.
    double ours = 1e300;
    double baseline = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        // The two sides take turns within each round, and both parse the same bytes.
        const double a = showPage(bytes);
        const double b = showBare(bytes);
        // A failure in any round ends the run with status 1, before any result line is printed.
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_statpage: a page was not filled or not painted\n");
            return 1;
        }
        ours = std::min(ours, a);
        baseline = std::min(baseline, b);
    }
    std::printf("statistics_page_%d: ours %.1f ms, baseline %.1f ms, ratio %.2f (goal %.1f)\n", kRows, ours,
                baseline, ours / baseline, kGoal);
    return 0;
}
