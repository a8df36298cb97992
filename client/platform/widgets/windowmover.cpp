/*
 * Filters the handles' mouse events. A left press asks the window system to move the window, and
 * only when it refuses does the filter follow the drag itself, moving the window on each move
 * while the left button is held, until release.
 */
#include "platform/widgets/windowmover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMover::WindowMover(QWidget *window) : QObject(window), m_window(window) {}

void WindowMover::addHandle(QWidget *handle)
{
    if (handle)
        handle->installEventFilter(this);
}

bool WindowMover::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        QWindow *handle = m_window->windowHandle();
        if (handle && handle->startSystemMove())
            return false;
        m_following = true;
        // With the frame at (100,50) and a press at (130,60), the offset is (30,10), so a move to
        // (300,200) puts the frame at (270,190).
        m_grabOffset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        break;
    }
    case QEvent::MouseMove:
        if (m_following && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            m_window->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_grabOffset);
        break;
    case QEvent::MouseButtonRelease:
        m_following = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
