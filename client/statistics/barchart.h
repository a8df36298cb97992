#pragma once

// The bar chart of the statistics pages, on Qt Charts: one or two bar series, each
// fed from its own list source of points (x, y, label, colour). With two series the
// first one's bars stand left of the second one's at each x. The first source's
// labels name the bottom axis, and only the first series shows its values on its
// bars. The chart is drawn on a cream ground and saves itself as a picture.
//
// The sources keep every point; the chart draws the first MostBars of them, as many as
// stay readable side by side, and says under the bars how many it shows.

#include <QChartView>
#include <QColor>
#include <QList>
#include <QRectF>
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

// The value axis: from `min` to `max` in `ticks` - 1 equal steps of a round size.
struct ValueRange
{
    double min;
    double max;
    int ticks;
};

// The range that shows values from `low` to `high` (low <= 0 <= high) with room for
// the value marks above the highest bar, which still fills most of the height.
ValueRange valueRangeOf(double low, double high);

class BarChart : public QChartView
{
    Q_OBJECT

public:
    static constexpr int MostBars = 60;

    // A value mark as it was last painted, in the chart's coordinates.
    struct ValueMark
    {
        QString text;
        QRectF rect;
    };
    enum class Saved
    {
        Yes,
        FileExists, // nothing written: an existing file is never replaced
        Failed
    };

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
    QList<ValueMark> paintedMarks() const { return m_painted; }
    // The line under the chart when it shows fewer bars than its sources hold.
    QString note() const { return m_note; }

    // Writes the chart at its current size as a Windows bitmap into a new file.
    Saved savePicture(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void layoutLabels();
    void paintAxisLine(QPainter *painter) const;
    void paintValueMarks(QPainter *painter);
    void paintNote(QPainter *painter) const;

    std::vector<BarSeriesSetup> m_setups;
    std::vector<ListSource> m_sources;
    QBarSeries *m_series = nullptr;
    QList<QBarSet *> m_sets;
    QBarCategoryAxis *m_labels = nullptr;
    QValueAxis *m_values = nullptr;
    QString m_note;
    int m_bottomMargin = 0;
    QList<ValueMark> m_painted;
};
