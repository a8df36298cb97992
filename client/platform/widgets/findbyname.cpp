/*
 * Looks up an object among a root and its descendants by name, ignoring case, and presses it.
 * press relies on find and acts only on an enabled action or button.
 */
#include "platform/widgets/findbyname.h"

#include <QAbstractButton>
#include <QAction>
#include <QObject>

namespace findbyname {

QObject *find(QObject *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    if (root->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return root;
    // findChildren searches recursively, so when names repeat, the first match in its order wins.
    const QList<QObject *> all = root->findChildren<QObject *>();
    for (QObject *object : all)
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    return nullptr;
}

bool press(QObject *root, const QString &name)
{
    QObject *target = find(root, name);
    // A null result from find fails both casts, so an unknown name returns false.
    if (auto *action = qobject_cast<QAction *>(target)) {
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        if (!button->isEnabled())
            return false;
        button->click();
        return true;
    }
    return false;
}

} // namespace findbyname
