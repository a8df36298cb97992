/*
 * Builds a named QMenu owned by `owner`, with one action per item. It then installs MenuStyle so
 * that every item takes the size from itemSize and the caption font size read from fontSource at
 * draw time.
 */
#include "platform/widgets/popupmenu.h"

#include "platform/widgets/menustyle.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

void addPopupItems(QMenu *menu, std::initializer_list<PopupMenuItem> items)
{
    for (const PopupMenuItem &item : items) {
        QAction *action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        // With the menu as context, the connection ends when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, item.click);
    }
}

QMenu *createPopupMenu(QWidget *owner, const QString &name, std::initializer_list<PopupMenuItem> items,
                       std::function<QSize()> itemSize, const QWidget *fontSource)
{
    auto *menu = new QMenu(owner);
    menu->setObjectName(name);
    addPopupItems(menu, items);
    // Once fontSource is destroyed this gives 0, and the menu keeps its own font.
    const QPointer<const QWidget> source(fontSource);
    MenuStyle::install(
        menu, [itemSize](const QString &, const QSize &) { return itemSize(); },
        [source] { return source ? source->font().pointSize() : 0; });
    return menu;
}
