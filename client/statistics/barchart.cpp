#include "statistics/barchart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QLegend>
#include <QPixmap>
#include <QValueAxis>

#include <algorithm>

namespace {

const QColor CreamGround(255, 251, 240);
const QColor AxisGreen(0, 128, 0);
constexpr int AxisLineWidth = 3;
constexpr int AxisLabelPixels = 13;
constexpr int ValuePrecision = 9;
// Room above the highest bar for its value.
constexpr double HeadRoom = 1.15;

// The axis takes each category once and no empty one: the labels it shows are made
// distinct with zero-width spaces, the sources keep theirs as they came.
QStringList distinctLabels(const QList<ChartPoint> &points)
{
    QStringList labels;
    for (const ChartPoint &p : points) {
        QString label = p.label.isEmpty() ? QStringLiteral("\u200B") : p.label;
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

} // namespace

BarChart::BarChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(CreamGround);
    QChart *c = chart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundBrush(CreamGround);
    c->setBackgroundRoundness(0);
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->setAlignment(Qt::AlignTop);
}

void BarChart::setSeries(const std::vector<BarSeriesSetup> &series)
{
    QChart *c = chart();
    c->removeAllSeries();
    m_setups = series;
    m_sources.clear();
    m_sets.clear();
    m_series = new QBarSeries;
    int width = 0;
    for (const BarSeriesSetup &setup : m_setups) {
        m_sources.push_back({QLatin1String(setup.source), {}});
        auto *set = new QBarSet(QString::fromUtf8(setup.caption));
        set->setColor(QColor::fromRgb(setup.colour));
        set->setBorderColor(Qt::transparent);
        // Only the first series shows its values.
        set->setLabelColor(m_sets.isEmpty() ? QColor(Qt::black) : QColor(Qt::transparent));
        m_sets << set;
        m_series->append(set);
        width += setup.widthPercent;
    }
    m_series->setBarWidth(width / 100.0);
    m_series->setLabelsVisible(true);
    m_series->setLabelsFormat(QStringLiteral("@value"));
    m_series->setLabelsPrecision(ValuePrecision);
    m_series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    c->addSeries(m_series);

    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis);
    m_labels = new QBarCategoryAxis;
    m_labels->setGridLineVisible(false);
    m_labels->setLinePen(QPen(AxisGreen, AxisLineWidth));
    QFont labelFont = font();
    labelFont.setPixelSize(AxisLabelPixels);
    labelFont.setBold(true);
    m_labels->setLabelsFont(labelFont);
    m_labels->setTruncateLabels(false);
    c->addAxis(m_labels, Qt::AlignBottom);
    m_series->attachAxis(m_labels);
    m_values = new QValueAxis;
    QFont valueFont = font();
    valueFont.setPixelSize(AxisLabelPixels - 1);
    m_values->setLabelsFont(valueFont);
    m_values->setLabelFormat(QStringLiteral("%.9g"));
    c->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_values);
    c->legend()->setVisible(m_setups.size() > 1);
    c->legend()->setFont(valueFont);

    for (size_t i = 0; i < m_setups.size(); ++i)
        m_sources[i].points << ChartPoint{1, 0, QString::fromUtf8(m_setups[i].placeholder),
                                          QColor::fromRgb(m_setups[i].colour)};
    redraw();
}

void BarChart::clearSources()
{
    for (ListSource &s : m_sources)
        s.points.clear();
}

void BarChart::addPoint(int source, double y, const QString &label)
{
    ListSource &s = m_sources.at(size_t(source));
    s.points << ChartPoint{double(s.points.size() + 1), y, label,
                           QColor::fromRgb(m_setups.at(size_t(source)).colour)};
}

void BarChart::redraw()
{
    double low = 0;
    double high = 0;
    for (int i = 0; i < m_sets.size(); ++i) {
        QList<qreal> values;
        for (const ChartPoint &p : m_sources[size_t(i)].points) {
            values << p.y;
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        if (m_sets[i]->count() > 0)
            m_sets[i]->remove(0, m_sets[i]->count());
        m_sets[i]->append(values);
    }
    m_labels->clear();
    if (!m_sources.empty())
        m_labels->append(distinctLabels(m_sources.front().points));
    slantLabelsWhenCrowded();
    if (high <= 0 && low >= 0)
        high = 1; // an empty or all-zero chart still has a scale
    m_values->setRange(low * HeadRoom, high * HeadRoom);
    m_values->applyNiceNumbers();
}

void BarChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    slantLabelsWhenCrowded();
}

// Labels that do not fit side by side under their bars stand upright, not cut short.
void BarChart::slantLabelsWhenCrowded()
{
    const QStringList labels = m_labels->categories();
    if (labels.isEmpty())
        return;
    const QFontMetrics metrics(m_labels->labelsFont());
    int widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const qreal room = chart()->plotArea().width() > 0 ? chart()->plotArea().width() : width() * 0.85;
    m_labels->setLabelsAngle(widest + 8 > room / labels.size() ? -90 : 0);
}

QList<double> BarChart::barValues(int series) const
{
    QList<double> values;
    const QBarSet *set = m_sets.at(series);
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

QStringList BarChart::axisLabels() const
{
    QStringList labels = m_labels->categories();
    for (QString &l : labels)
        l.remove(QChar(0x200B));
    return labels;
}

bool BarChart::savePicture(const QString &path)
{
    return grab().save(path, "BMP");
}
