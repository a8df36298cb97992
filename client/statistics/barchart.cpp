#include "statistics/barchart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLegend>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor CreamGround(255, 251, 240);
const QColor AxisGreen(0, 128, 0);
const QColor NoteGrey(96, 96, 96);
constexpr int AxisLineWidth = 3;
constexpr int AxisLabelPixels = 13;
constexpr int MarkPixels = 12;
constexpr int MarkGap = 2;
constexpr int NoteHeight = 22;
constexpr int ValuePrecision = 9;
// Room above the highest bar for its value mark.
constexpr double HeadRoom = 1.08;
constexpr int MostSteps = 8;
// A second series in the first one's colour is told apart by a darker outline.
constexpr int OutlineDarker = 170;
constexpr qreal OutlineWidth = 1.5;

const QString ShownNote = QStringLiteral("共%1项，图中显示前%2项，全部数据见左侧表格");

// The axis takes each category once and no empty one: the labels it shows are made
// distinct with zero-width spaces, the sources keep theirs as they came. Only every
// `every`-th point's label is shown, starting inside the first `every` so that the
// first shown one does not reach past the axis' end.
QStringList distinctLabels(const QList<ChartPoint> &points, int count, int every)
{
    QStringList labels;
    QSet<QString> taken;
    for (int i = 0; i < count; ++i) {
        const QString &own = points.at(i).label;
        QString label = own.isEmpty() || (i - every / 2) % every != 0 ? QStringLiteral("\u200B") : own;
        while (taken.contains(label))
            label += QChar(0x200B);
        taken.insert(label);
        labels << label;
    }
    return labels;
}

QString markText(double value)
{
    return QString::number(value, 'g', ValuePrecision);
}

} // namespace

ValueRange valueRangeOf(double low, double high)
{
    if (high <= 0 && low >= 0)
        high = 1; // an empty or all-zero chart still has a scale
    const double top = high * HeadRoom;
    const double bottom = low * HeadRoom;
    const double magnitude = std::pow(10.0, std::floor(std::log10((top - bottom) / MostSteps)));
    // The smallest round step that needs no more than MostSteps steps fits the bars best.
    // At the ends of double's range no round step is finite: the bars' own range then.
    ValueRange range{low, high, 2};
    for (const double round : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0, 25.0, 50.0}) {
        const double step = round * magnitude;
        // The small allowance keeps a value that is a whole number of steps from gaining one.
        const double max = std::ceil(top / step - 1e-9) * step;
        const double min = std::floor(bottom / step + 1e-9) * step;
        const double steps = std::round((max - min) / step);
        if (!std::isfinite(max) || !std::isfinite(min) || !std::isfinite(steps))
            break;
        if (steps > MostSteps)
            continue;
        range = {min, max, int(steps) + 1};
        break;
    }
    return range;
}

BarChart::BarChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(CreamGround);
    // The value marks and the axis line are painted over the scene: repaint them whole.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    QChart *c = chart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundBrush(CreamGround);
    c->setBackgroundRoundness(0);
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->setAlignment(Qt::AlignTop);
    connect(c, &QChart::plotAreaChanged, this, &BarChart::layoutLabels);
    m_bottomMargin = c->margins().bottom();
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
    for (size_t i = 0; i < m_setups.size(); ++i) {
        const BarSeriesSetup &setup = m_setups[i];
        m_sources.push_back({QLatin1String(setup.source), {}});
        auto *set = new QBarSet(QString::fromUtf8(setup.caption));
        const QColor colour = QColor::fromRgb(setup.colour);
        set->setColor(colour);
        const bool repeated = std::any_of(m_setups.begin(), m_setups.begin() + qsizetype(i),
                                          [&](const BarSeriesSetup &s) { return s.colour == setup.colour; });
        set->setPen(repeated ? QPen(colour.darker(OutlineDarker), OutlineWidth) : QPen(Qt::NoPen));
        m_sets << set;
        m_series->append(set);
        width += setup.widthPercent;
    }
    m_series->setBarWidth(width / 100.0);
    // Qt Charts leaves out the marks of zero bars: the chart paints its own.
    m_series->setLabelsVisible(false);
    c->addSeries(m_series);

    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis);
    m_labels = new QBarCategoryAxis;
    m_labels->setGridLineVisible(false);
    // The axis line comes with tick marks: the chart paints the line alone.
    m_labels->setLineVisible(false);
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
    int held = 0;
    for (int i = 0; i < m_sets.size(); ++i) {
        const QList<ChartPoint> &points = m_sources[size_t(i)].points;
        held = std::max(held, int(points.size()));
        const int shown = std::min(int(points.size()), MostBars);
        QList<qreal> values;
        values.reserve(shown);
        for (int p = 0; p < shown; ++p) {
            values << points.at(p).y;
            low = std::min(low, points.at(p).y);
            high = std::max(high, points.at(p).y);
        }
        if (m_sets[i]->count() > 0)
            m_sets[i]->remove(0, m_sets[i]->count());
        m_sets[i]->append(values);
    }
    m_note = held > MostBars ? ShownNote.arg(held).arg(MostBars) : QString();
    QMargins margins = chart()->margins();
    margins.setBottom(m_bottomMargin + (m_note.isEmpty() ? 0 : NoteHeight));
    chart()->setMargins(margins);
    layoutLabels();
    const ValueRange range = valueRangeOf(low, high);
    m_values->setRange(range.min, range.max);
    m_values->setTickCount(range.ticks);
}

void BarChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    layoutLabels();
}

// Labels that do not fit side by side under their bars stand upright, not cut short;
// where even upright ones would run into each other, every n-th one is shown.
void BarChart::layoutLabels()
{
    // Before its first layout the chart has no plot area to measure: it decides then.
    const qreal room = chart()->plotArea().width();
    if (m_sources.empty() || room <= 0)
        return;
    const QList<ChartPoint> &points = m_sources.front().points;
    const int count = std::min(int(points.size()), MostBars);
    const QFontMetrics metrics(m_labels->labelsFont());
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(points.at(i).label));
    const qreal spacing = room / std::max(count, 1);
    const bool upright = widest + 8 > spacing;
    const int every = upright ? std::max(1, int(std::ceil((metrics.height() + 2) / spacing))) : 1;
    // Set only what changed: each change lays the chart out again.
    const qreal angle = upright ? -90 : 0;
    if (m_labels->labelsAngle() != angle)
        m_labels->setLabelsAngle(angle);
    const QStringList categories = distinctLabels(points, count, every);
    if (categories != m_labels->categories())
        m_labels->setCategories(categories);
}

void BarChart::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    painter->save();
    paintAxisLine(painter);
    paintValueMarks(painter);
    paintNote(painter);
    painter->restore();
}

void BarChart::paintAxisLine(QPainter *painter) const
{
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    const qreal y = std::round(plot.bottom());
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(AxisGreen, AxisLineWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
}

// The first series' values over its bars, zero included; a mark that would run into
// the one before it is left out, as the axis leaves out crowded labels.
void BarChart::paintValueMarks(QPainter *painter)
{
    m_painted.clear();
    if (m_sets.isEmpty())
        return;
    QFont markFont = font();
    markFont.setPixelSize(MarkPixels);
    painter->setFont(markFont);
    painter->setPen(Qt::black);
    const QFontMetricsF metrics(markFont);
    const QBarSet *set = m_sets.front();
    // The first set's bar is the leftmost of the bars that share a category.
    const double width = m_series->barWidth();
    const double centre = -width / 2 + width / (2 * m_sets.size());
    double lastRight = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < set->count(); ++i) {
        const double value = set->at(i);
        const QString text = markText(value);
        const QPointF end = chart()->mapToScene(chart()->mapToPosition(QPointF(i + centre, value), m_series));
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        const double top = value < 0 ? end.y() + MarkGap : end.y() - MarkGap - size.height();
        const QRectF mark(QPointF(end.x() - size.width() / 2, top), size);
        if (mark.left() < lastRight + MarkGap)
            continue;
        painter->drawText(mark, Qt::AlignCenter, text);
        m_painted << ValueMark{text, chart()->mapRectFromScene(mark)};
        lastRight = mark.right();
    }
}

void BarChart::paintNote(QPainter *painter) const
{
    if (m_note.isEmpty())
        return;
    QFont noteFont = font();
    noteFont.setPixelSize(MarkPixels);
    painter->setFont(noteFont);
    painter->setPen(NoteGrey);
    const QRectF whole = chart()->mapRectToScene(chart()->rect());
    painter->drawText(QRectF(whole.left(), whole.bottom() - NoteHeight - MarkGap, whole.width(), NoteHeight),
                      Qt::AlignCenter, m_note);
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

BarChart::Saved BarChart::savePicture(const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !grab().save(&buffer, "BMP"))
        return Saved::Failed;
    // Checking for the file and creating it are one step, so that a file made
    // meanwhile is not replaced either.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QFileInfo target(path);
        return target.exists() || target.isSymLink() ? Saved::FileExists : Saved::Failed;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return Saved::Failed;
    }
    return Saved::Yes;
}
