#pragma once

// Unit Easysize: the form resizer. A form is designed at one size and shown at
// another; its FormResizer1 records the design bounds and font size of every
// widget the form designed, and scales them all later by the ratio of the form's
// new height and width to the recorded ones. The form drives it: record, set the
// form's size, scale. Data grids (QTableView) also get their row heights, fonts and
// column widths scaled, link labels their font, button edits a square button.
//
// Recorded are the named widgets under the owner that no layout places: Qt's own
// parts of composite widgets (viewports, scroll bars, headers, the edit inside a
// spin box, tab bars, all unnamed or named "qt_...") are left alone, and so is
// whatever a layout manages. A form names every widget it wants scaled.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TFormResizer;

class EResizerException : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Called after each widget has been scaled, in record order.
using TPostResizeEvent =
    std::function<void(TFormResizer *Sender, QWidget *comp, double HeightRatio, double WidthRatio)>;

// Scales one recorded widget.
class TSingleResizer
{
public:
    TSingleResizer(QWidget *control, QWidget *owner, bool resizeFonts, int minFontSize, int maxFontSize);

    void Resize(int newOwnerHeight, int newOwnerWidth, double heightRatio, double widthRatio);
    void ClearControl() { m_control.clear(); }
    QWidget *control() const { return m_control; }

private:
    void resizeGrid(int titleHeight, double heightRatio, double widthRatio);

    QPointer<QWidget> m_control;
    bool m_scaleHeight = true;
    bool m_scaleLeft = true;
    bool m_scaleTop = true;
    bool m_scaleWidth = true;
    bool m_resizeFonts;
    int m_minFontSize;
    int m_maxFontSize;
    bool m_hasFont = true;
    int m_height;
    int m_ownerHeight;
    int m_left;
    int m_top;
    int m_width;
    int m_ownerWidth;
    double m_fontSize;
    bool m_fontInPixels;
    QPointer<QWidget> m_owner;
};

class TFormResizer : public QObject
{
    Q_OBJECT

public:
    // `owner` is the form or panel whose widgets it scales; its object name is
    // FormResizer1. Throws EResizerException without an owner or for an owner that
    // is not a widget.
    explicit TFormResizer(QObject *owner);
    ~TFormResizer() override;

    bool ResizeFonts = false;
    int MinFontSize = 8;
    int MaxFontSize = 48;
    bool EnforceMinSize = false;
    TPostResizeEvent OnPostResize;

    // Records the owner's size and every designed widget under it; once only.
    void RecordControls();
    // Scales every recorded widget to the owner's current size.
    void ScaleControls();
    void FirePostResize(QWidget *control, double heightRatio, double widthRatio);

    bool isRecorded() const { return m_recorded; }
    // The widgets recorded, in record order (gone ones as null).
    QList<QWidget *> recordedControls() const;

    // Whether the resizer would record `widget` of `owner` (a designed widget).
    static bool isDesignedWidget(const QWidget *widget, const QWidget *owner);

private:
    QWidget *m_owner;
    int m_recordedHeight = 0;
    int m_recordedWidth = 0;
    bool m_recorded = false;
    std::vector<std::unique_ptr<TSingleResizer>> m_resizers;
};

// Pascal's Round: to the nearest whole number, halves to the even neighbour.
int RoundHalfEven(double value);
