#pragma once

// Base of the client's dialogs: no window-system frame, a title strip that drags
// the window, a skinned close button that closes without a result, the one-pixel
// frame of PaintBorder on top of everything, centred on the window of its opener
// (the main window for pages and dialogs opened from them) or on the screen when it
// has none. Shown modally with exec().

#include <QColor>
#include <QDialog>

class QAbstractButton;
class QLabel;
class QPainter;
class WindowMover;

// The frame colour of every borderless window (red 34, green 124, blue 159).
inline constexpr QRgb BorderColor = 0xFF227C9F;

// Draws the one-pixel frame along the edges of `form` with `painter`, which must
// paint on `form`; pen and brush are put back afterwards.
void PaintBorder(QWidget *form, QPainter &painter);

class BorderlessDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BorderlessDialog(QWidget *parent = nullptr);

    // A press on `handle` moves the dialog.
    void addDragHandle(QWidget *handle);

    // The usual title strip: `strip` gets the strip picture when it is a picture
    // box, `title` the caption in white, `closeButton` the close faces and rejects
    // the dialog; strip and title drag the window. Any argument may be null.
    void setupTitleStrip(QWidget *strip, QLabel *title, QAbstractButton *closeButton);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void centreOnOpener();

    QWidget *m_frame = nullptr;
    WindowMover *m_mover = nullptr;
    bool m_placed = false;
};
