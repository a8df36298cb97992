/*
 * Gives the master-data windows the pieces they share: the window frame and size, a category list
 * filled and cleared without emitting selection signals, the selection turned into request fields,
 * a deleted row removed from a dataset, the delete and own-row prompts, and the ledger's titles
 * for the custom product columns. The functions keep no state of their own. They read program-wide
 * values such as MainWidth, MainHeight, sysmain.suser and the settings tree.
 */
#include "masterdata/masterlist.h"

#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "u_data.h"

#include <QDialog>
#include <QListWidget>
#include <QSignalBlocker>

namespace masterlist {

void useSystemFrame(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

QSize mainLess(const QWidget *form, int margin)
{
    // Both sides must exceed the margin. For example, 1280×800 with margin 100 gives 1180×700; if
    // either side is at or below the margin, the form keeps its own size.
    return MainWidth > margin && MainHeight > margin ? QSize(MainWidth - margin, MainHeight - margin)
                                                     : form->size();
}

QStringList names(const Json &categories)
{
    QStringList result;
    for (const Json &category : categories)
        result << json::text(category, "fname");
    return result;
}

void fill(QListWidget *list, const QString &first, const QStringList &names, int itemHeight)
{
    // The blocker holds the list's signals until the function returns, so clearing and adding emit
    // nothing to the list's handlers.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItem(first);
    list->addItems(names);
    // count() includes the leading `first` item, so it gets the same height as the names.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(QSize(0, itemHeight));
}

void clearSelection(QListWidget *list)
{
    const QSignalBlocker quiet(list);
    list->clearSelection();
}

QString selected(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

std::optional<QStringList> filterFields(const QListWidget *list, const QString &all, QStringList fields,
                                        const QString &key)
{
    // With no selection, nullopt tells the caller to send nothing at all.
    const QString chosen = selected(list);
    if (chosen.isEmpty())
        return std::nullopt;
    // For example, fields {"s=x"}, key "pclass" and selection "A" give {"s=x","pclass=A"};
    // choosing `all` returns the fields unchanged, so no filter is sent.
    if (chosen != all)
        fields << key + QLatin1Char('=') + chosen;
    return fields;
}

void removeDeletedRow(Dataset &rows, RowHandle row)
{
    // Taken before locate(), which moves the cursor to `row`.
    const RowHandle current = rows.currentHandle();
    if (rows.locate(row)) {
        rows.remove();
        // If the deleted row was the current one, the cursor stays wherever remove() left it.
        if (current != row)
            rows.locate(current);
    }
    // Closing and reopening the empty dataset leaves its fields in place with no rows.
    if (rows.isEmpty()) {
        rows.close();
        rows.open();
    }
}

bool confirmDelete(QWidget *parent)
{
    return MessageBox::question(parent, QStringLiteral("删除提醒"), QStringLiteral("是否确认删除所选记录？"),
                                QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
}

bool ownRowMayChange(const QString &fuser, QWidget *parent)
{
    // The "99" right or being the row's own entrant passes without any message.
    if (HasRight(QStringLiteral("99")) || fuser == sysmain.suser)
        return true;
    MessageBox::show(QStringLiteral("子账号成员只能修改、删除自己录入的记账，只有管理员才能修改他人记账"),
                     parent);
    return false;
}

void applyCustomColumns(DataGrid &grid, bool visibility)
{
    static const QString section = QStringLiteral("spbase");
    for (const char *name : {"b_spother1", "b_spother2", "b_spother3"}) {
        const QString member = QString::fromLatin1(name);
        GridColumn *column = grid.findColumn(member);
        // A column missing from the grid or a member missing from the settings leaves that column
        // as designed.
        if (!column || !JsonsetHasMember(section, member))
            continue;
        column->setTitle(JsonsetTitle(section, member));
        // A missing visibility setting counts as visible.
        if (visibility)
            column->setVisible(JsonsetVisible(section, member, true));
    }
}

} // namespace masterlist
