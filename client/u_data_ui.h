#pragma once

// Unit u_data, widget side: the busy window that every request shows, and the grid
// layouts of the list forms.

#include <QPointer>
#include <QString>

class DataGrid;
class TF_pop;

extern QPointer<TF_pop> PopForm; // the one busy window, made on the first "star"

// State callback of every request: "star" shows the busy window, "end" hides it.
void HttpState(const QString &state);

// Saves (restore false) or restores the order and widths of the grid's columns in the
// INI file Config/<layoutName> of the program folder, section = the grid's name.
// Visibility is neither saved nor restored. A restore without the file or the section
// leaves the grid as designed.
void GridLayout(DataGrid *grid, const QString &layoutName, bool restore);
