/*
 * Scales a form's designed widgets to the form's current size. A TFormResizer records the owner's
 * size once, together with one TSingleResizer for each widget that isDesignedWidget accepts; each
 * TSingleResizer keeps its widget's design geometry and font size. ScaleControls turns the owner's
 * current size into height and width ratios against the recorded size, and each TSingleResizer
 * rebuilds its widget's geometry and font from its recorded values. Grids, link labels and button
 * edits get extra work after their geometry is set, and the post-resize callback runs after each
 * widget. Until RecordControls has run, ScaleControls has no resizers to call.
 */
#include "session/Easysize.h"

#include "platform/core/inifile.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/linklabel.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTableView>

#include <cmath>

int RoundHalfEven(double value)
{
    // std::nearbyint rounds in the current floating-point rounding mode, which by default is to
    // nearest with ties to even: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
    return int(std::nearbyint(value));
}

namespace {

// Spacer items and nested layouts have no widget, so a widget inside a sub-layout is found only
// through the recursion into item->layout().
bool layoutHolds(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (const QLayout *inner = item->layout(); inner && layoutHolds(inner, widget))
            return true;
    }
    return false;
}

// Controls made of Qt's own inner widgets (and ours): what lies inside them is
// theirs, whatever its name (a tab bar's scroll buttons are named, for one).
bool isComposite(const QWidget *widget)
{
    if (qobject_cast<const QScrollArea *>(widget))
        return false; // a scroll box holds designed widgets
    // QScrollArea derives from QAbstractScrollArea, so it has to be excluded first. Any other
    // scroll area, a table view for one, counts as composite, and that keeps its headers and
    // viewport out of the record.
    return qobject_cast<const QAbstractScrollArea *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QTabBar *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
           qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QCalendarWidget *>(widget) ||
           qobject_cast<const ButtonEdit *>(widget);
}

// A recorded owner dimension of 0 would divide by zero; such a dimension is not scaled.
double ratio(int now, int recorded)
{
    // For example, an owner that is now 1200 wide and was recorded at 800 gives a ratio of 1.5.
    return recorded > 0 ? double(now) / recorded : 1.0;
}

// The font is set back in the unit it was designed in. qMax keeps the size at 1 or more, because a
// size of zero or below is not a valid font size: 0.4 rounds to 0 and becomes 1.
void setFontSize(QWidget *widget, double size, bool inPixels)
{
    QFont font = widget->font();
    const int whole = qMax(1, RoundHalfEven(size));
    if (inPixels)
        font.setPixelSize(whole);
    else
        font.setPointSize(whole);
    widget->setFont(font);
}

// A grid's saved layout governs its column widths: the file Config/gridset, section
// the grid's name, key "(Default)" other than "999".
bool gridColumnsScale(const QString &gridName)
{
    // With no gridset file there is no saved layout, so the columns scale.
    const QString file = programfolder::file(QStringLiteral("Config/gridset"));
    if (!QFile::exists(file))
        return true;
    // "999" is also what a missing section or key returns, so a grid with no saved entry scales.
    // Any other value leaves the column widths to the saved layout.
    return IniFile(file).readString(gridName, QStringLiteral("(Default)"), QStringLiteral("999")) ==
           QLatin1String("999");
}

int currentTitleHeight(const QTableView *grid)
{
    // A control that is not a QTableView arrives here as null, so Resize can pass the result of
    // the cast for any control.
    if (!grid)
        return 0;
    const QHeaderView *title = grid->horizontalHeader();
    // A minimum height, which setFixedHeight in resizeGrid also sets, wins over the size hint.
    // After a first scaling, this therefore reads the height that scaling set.
    return title->minimumHeight() > 0 ? title->minimumHeight() : title->sizeHint().height();
}

// Every column, hidden ones included: the settings tree may show them later, and they
// must come back at the form's scale, not at their design width.
void scaleColumns(QTableView *grid, double widthRatio)
{
    QHeaderView *title = grid->horizontalHeader();
    for (int c = 0; c < title->count(); ++c) {
        // A hidden section reports no width and is shown again at the one it keeps (a
        // data grid's column takes it over), so that one is scaled.
        const bool hidden = title->isSectionHidden(c);
        if (hidden)
            title->showSection(c);
        // A 100-pixel column at a width ratio of 1.25 becomes 125.
        title->resizeSection(c, RoundHalfEven(title->sectionSize(c) * widthRatio));
        if (hidden)
            title->hideSection(c);
    }
}

} // namespace

TSingleResizer::TSingleResizer(QWidget *control, QWidget *owner, bool resizeFonts, int minFontSize,
                               int maxFontSize)
    : m_control(control), m_resizeFonts(resizeFonts), m_minFontSize(minFontSize), m_maxFontSize(maxFontSize),
      m_owner(owner)
{
    // Both links are required, and the exception is thrown before anything is recorded.
    if (!control)
        throw EResizerException("TSingleResizer created without a component link");
    if (!owner)
        throw EResizerException("TSingleResizer created without a parent form link");
    // The geometry is relative to the parent widget. Resize scales from these recorded values, so
    // repeated resizes do not pile up rounding in the position or size.
    const QRect bounds = control->geometry();
    m_height = bounds.height();
    m_left = bounds.left();
    m_top = bounds.top();
    m_width = bounds.width();
    m_ownerHeight = owner->height();
    m_ownerWidth = owner->width();
    const QFont font = control->font();
    // A font set in pixels reports a point size of -1, so a point size of zero or below marks a
    // pixel font, and its pixel size is kept instead.
    m_fontInPixels = font.pointSizeF() <= 0;
    m_fontSize = m_fontInPixels ? font.pixelSize() : font.pointSizeF();
}

void TSingleResizer::Resize(int newOwnerHeight, int newOwnerWidth, double heightRatio, double widthRatio)
{
    QWidget *control = m_control;
    // The QPointer becomes null once the widget is deleted, so a deleted widget is skipped.
    if (!control)
        return;
    QRect bounds = control->geometry();

    // When the owner is back at its recorded size, the exact design geometry and font are restored
    // instead of being multiplied by ratios of 1.
    if (newOwnerHeight == m_ownerHeight && newOwnerWidth == m_ownerWidth) {
        if (m_hasFont && m_resizeFonts)
            setFontSize(control, m_fontSize, m_fontInPixels);
        control->setGeometry(m_left, m_top, m_width, m_height);
        return;
    }

    // Each flagged dimension comes from its recorded value times the ratio; an unflagged one keeps
    // its current value. A recorded left of 40 at a width ratio of 1.5 becomes 60.
    int height = m_scaleHeight ? RoundHalfEven(m_height * heightRatio) : bounds.height();
    int width = m_scaleWidth ? RoundHalfEven(m_width * widthRatio) : bounds.width();
    int left = m_scaleLeft ? RoundHalfEven(m_left * widthRatio) : bounds.left();
    int top = m_scaleTop ? RoundHalfEven(m_top * heightRatio) : bounds.top();

    // The title row's height as it stands now: a new font would change the header's size hint.
    const int titleHeight = currentTitleHeight(qobject_cast<QTableView *>(control));
    if (m_hasFont && m_resizeFonts) {
        // A 9-point font at a height ratio of 1.5 gives 13.5, which rounds to 14. The limits are
        // the ones copied when the widget was recorded.
        int size = RoundHalfEven(m_fontSize * heightRatio);
        if (size > m_maxFontSize)
            size = m_maxFontSize;
        if (size < m_minFontSize)
            size = m_minFontSize;
        setFontSize(control, size, m_fontInPixels);
    }
    control->setGeometry(left, top, width, height);

    // The link label's font is scaled whether or not fonts are resized, and without the min/max
    // limits. A button edit's button gets a width equal to the edit's new height.
    if (qobject_cast<QTableView *>(control))
        resizeGrid(titleHeight, heightRatio, widthRatio);
    else if (qobject_cast<LinkLabel *>(control))
        setFontSize(control, m_fontSize * heightRatio, m_fontInPixels);
    else if (auto *edit = qobject_cast<ButtonEdit *>(control))
        edit->setButtonWidth(edit->height());
}

void TSingleResizer::resizeGrid(int titleHeight, double heightRatio, double widthRatio)
{
    // Resize calls this only when the control is a QTableView.
    auto *grid = static_cast<QTableView *>(m_control.data());
    QHeaderView *rows = grid->verticalHeader();
    // This scales the header's current default row height: 24 at a ratio of 0.75 gives 18, and the
    // result is never below 1.
    const int rowHeight = qMax(1, RoundHalfEven(rows->defaultSectionSize() * heightRatio));
    // The minimum is lowered first, because the header keeps sections from going below its minimum
    // section size.
    if (rowHeight < rows->minimumSectionSize())
        rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);

    QHeaderView *title = grid->horizontalHeader();
    // titleHeight was read before the font change, so the new font's size hint does not enter into
    // it.
    title->setFixedHeight(qMax(1, RoundHalfEven(titleHeight * heightRatio)));

    // The grid and header fonts follow the recorded font size, with no min/max limits.
    setFontSize(grid, m_fontSize * heightRatio, m_fontInPixels);
    setFontSize(title, m_fontSize * heightRatio, m_fontInPixels);

    if (gridColumnsScale(grid->objectName()))
        scaleColumns(grid, widthRatio);
    grid->viewport()->update();
}

// The owner becomes the QObject parent, so the resizer is deleted together with it.
TFormResizer::TFormResizer(QObject *owner) : QObject(owner)
{
    if (!owner)
        throw EResizerException("TFormResizer created without an owner");
    if (!owner->isWidgetType())
        throw EResizerException("TFormResizer owner must be a panel or form");
    m_owner = static_cast<QWidget *>(owner);
    setObjectName(QStringLiteral("FormResizer1"));
}

TFormResizer::~TFormResizer() = default;

bool TFormResizer::isDesignedWidget(const QWidget *widget, const QWidget *owner)
{
    // This rejects null, the owner itself and any top-level window.
    if (!widget || widget == owner || widget->isWindow())
        return false;
    const QString name = widget->objectName();
    // This rejects unnamed widgets and Qt's internal "qt_" parts.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    // Any window or composite control between the widget and the owner makes the widget part of
    // that control.
    for (const QWidget *above = widget->parentWidget(); above && above != owner;
         above = above->parentWidget())
        if (above->isWindow() || isComposite(above))
            return false;
    const QWidget *parent = widget->parentWidget();
    // Only the direct parent's layout is checked, including the layouts nested inside it.
    return !(parent && parent->layout() && layoutHolds(parent->layout(), widget));
}

void TFormResizer::RecordControls()
{
    // A second call does nothing, so widgets created after the first call are never recorded.
    if (m_recorded)
        return;
    m_recorded = true;
    m_recordedHeight = m_owner->height();
    m_recordedWidth = m_owner->width();
    const QList<QWidget *> all = m_owner->findChildren<QWidget *>();
    // ResizeFonts, MinFontSize and MaxFontSize are copied at this point, so later changes to them
    // do not reach widgets already recorded. The record order is the order findChildren returns.
    for (QWidget *widget : all)
        if (isDesignedWidget(widget, m_owner))
            m_resizers.push_back(
                std::make_unique<TSingleResizer>(widget, m_owner, ResizeFonts, MinFontSize, MaxFontSize));
}

void TFormResizer::ScaleControls()
{
    // This grows the owner back to its recorded size before the ratios are taken. A form recorded
    // at 600×800 and now 500×1000 is raised to a height of 600, which gives ratios of 1.0 and
    // 1.25.
    if (EnforceMinSize) {
        if (m_owner->height() < m_recordedHeight)
            m_owner->resize(m_owner->width(), m_recordedHeight);
        if (m_owner->width() < m_recordedWidth)
            m_owner->resize(m_recordedWidth, m_owner->height());
    }
    const int height = m_owner->height();
    const int width = m_owner->width();
    const double heightRatio = ratio(height, m_recordedHeight);
    const double widthRatio = ratio(width, m_recordedWidth);
    for (const auto &single : m_resizers) {
        // The callback runs right after its own widget is resized, so widgets later in the record
        // order are still at their old sizes when it runs.
        single->Resize(height, width, heightRatio, widthRatio);
        FirePostResize(single->control(), heightRatio, widthRatio);
    }
}

void TFormResizer::FirePostResize(QWidget *control, double heightRatio, double widthRatio)
{
    if (OnPostResize)
        OnPostResize(this, control, heightRatio, widthRatio);
}

QList<QWidget *> TFormResizer::recordedControls() const
{
    QList<QWidget *> controls;
    // A deleted widget's QPointer returns null, so it appears in the list as null.
    for (const auto &single : m_resizers)
        controls.append(single->control());
    return controls;
}
