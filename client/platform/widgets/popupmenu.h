#pragma once

// The pop-up menus of the master-data forms ("管理", "更多"): named items in the
// owner-drawn look of MenuStyle, every item of one fixed size, the captions in the
// point size of the button that opens the menu.

#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class QMenu;
class QWidget;

struct PopupMenuItem
{
    const char *name;    // the action's object name ("MenuItem1")
    const char *caption; // UTF-8
    std::function<void()> click;
};

// `itemSize` is asked whenever the menu is measured, so a changed scale applies.
QMenu *createPopupMenu(QWidget *owner, const QString &name, std::initializer_list<PopupMenuItem> items,
                       std::function<QSize()> itemSize, const QWidget *fontSource);
// Items after those `menu` has, in the look it was made with.
void addPopupItems(QMenu *menu, std::initializer_list<PopupMenuItem> items);
