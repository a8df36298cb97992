#pragma once

// The bar chart of the statistics pages, on Qt Charts: one or two bar series, each
// fed from its own list source of points (x, y, label, colour). With two series the
// first one's bars stand left of the second one's at each x. The first source's
// labels name the bottom axis, and only the first series shows its values on its
// bars. The chart is drawn on a cream ground and saves itself as a picture.

#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>

#include <vector>

class QBarCategoryAxis;
class QBarSeries;
class QBarSet;
class QValueAxis;

struct ChartPoint
{
    double x;
    double y;
    QString label;
    QColor colour;
};

// The points one series shows.
struct ListSource
{
    QString name; // the component name ("lcs_fmoney")
    QList<ChartPoint> points;
};

// One series of the chart as a page sets it up.
struct BarSeriesSetup
{
    const char *source;      // the list source's name
    const char *caption;     // the legend's text
    QRgb colour;             // the points' colour
    int widthPercent;        // of the space one x has
    const char *placeholder; // the label of the point shown before the first reply
};

class BarChart : public QChartView
{
    Q_OBJECT

public:
    explicit BarChart(QWidget *parent = nullptr);

    // Builds the series; each source then holds its placeholder point (x 1, y 0).
    void setSeries(const std::vector<BarSeriesSetup> &series);

    int sourceCount() const { return int(m_sources.size()); }
    const ListSource &source(int index) const { return m_sources.at(size_t(index)); }
    void clearSources();
    // Adds the point x = the source's count + 1 in its series' colour.
    void addPoint(int source, double y, const QString &label);
    // Shows what the sources hold now.
    void redraw();

    // The bars as they are drawn, for the tests: a series' values and the axis' labels.
    QList<double> barValues(int series) const;
    QStringList axisLabels() const;

    // Writes the chart at its current size as a Windows bitmap; false when it cannot.
    bool savePicture(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void slantLabelsWhenCrowded();

    std::vector<BarSeriesSetup> m_setups;
    std::vector<ListSource> m_sources;
    QBarSeries *m_series = nullptr;
    QList<QBarSet *> m_sets;
    QBarCategoryAxis *m_labels = nullptr;
    QValueAxis *m_values = nullptr;
};
