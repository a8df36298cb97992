#pragma once

// Moves a borderless window when the mouse is pressed on one of its handles, as a
// press on a title bar does. The window system does the move where it can
// (QWindow::startSystemMove, X11 and Wayland); without one (a bare X server) the
// window follows the pointer itself.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

class WindowMover : public QObject
{
    Q_OBJECT

public:
    explicit WindowMover(QWidget *window);

    void addHandle(QWidget *handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPoint m_grabOffset;
    bool m_following = false;
};
