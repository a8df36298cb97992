#pragma once

// What the master-data lists share: the category or class list at their left, the
// delete confirmation, the own-row rule of sub-accounts and the product columns that
// the ledger names itself.

#include "platform/core/dataset.h"
#include "platform/core/json.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class DataGrid;
class QDialog;
class QListWidget;
class QWidget;

namespace masterlist {

// The category that a product saved without one gets, in the editor and in the import.
inline const QString Unclassified = QStringLiteral("未分类");

// The window system's frame and title bar for a management or import window (the
// other dialogs draw their own); call before the dialog is shown.
void useSystemFrame(QDialog *dialog);
// The main window's size less `margin` pixels each way; the design size while there
// is no main window.
QSize mainLess(const QWidget *form, int margin);

// The "fname" of every element of a category array, in order.
QStringList names(const Json &categories);
// `first`, then `names`, every item `itemHeight` pixels high. Filling is no choice of
// the user's: nothing is sent for it.
void fill(QListWidget *list, const QString &first, const QStringList &names, int itemHeight);
// Clearing is no choice either.
void clearSelection(QListWidget *list);
// The selected item's text; empty without a selection.
QString selected(const QListWidget *list);

// The request of a category filter: `fields`, then `key`=the selected item unless it is
// `all` (the whole list); nothing without a selection.
std::optional<QStringList> filterFields(const QListWidget *list, const QString &all, QStringList fields,
                                        const QString &key);

// After a confirmed deletion: removes `row`, the row the request was sent for, wherever
// the cursor went meanwhile, and leaves an empty list open and usable.
void removeDeletedRow(Dataset &rows, RowHandle row);

// The lists' delete confirmation "删除提醒": true on OK.
bool confirmDelete(QWidget *parent);

// The own-row rule: a sub-account (no "99" right) may change or delete only the rows it
// entered itself (`fuser`). Shows the refusal and returns false.
bool ownRowMayChange(const QString &fuser, QWidget *parent);

// Titles of the columns b_spother1..3 from the settings tree's "spbase" section, and
// with `visibility` their visibility too. A ledger without these settings keeps the
// design titles, all shown; a member without a "title" gives an empty title.
void applyCustomColumns(DataGrid &grid, bool visibility = true);

} // namespace masterlist
