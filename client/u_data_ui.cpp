// The widget side of unit u_data: the busy-window state callback and the grid layouts.

#include "u_data_ui.h"

#include "u_data.h"

#include "platform/core/inifile.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "session/u_pop.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

QPointer<TF_pop> PopForm;

void HttpState(const QString &state)
{
    if (state == QLatin1String("star")) {
        if (!PopForm) {
            PopForm = new TF_pop;
            // Made without owner; it goes with the data module, which lives for the run.
            QObject::connect(f_data, &QObject::destroyed, PopForm, [pop = PopForm] { delete pop.data(); });
        }
        PopForm->show();
    } else if (state == QLatin1String("end")) {
        if (PopForm)
            PopForm->close();
    }
}

// ---------------------------------------------------------------- grid layouts

// A grid's section in the layout file holds "(Default)=1", which tells the form
// resizer that the user saved this layout (it scales the column widths only while the
// key is missing or "999"), then one key per column named after its field:
//     b_spname=2,140
// the column's position from the left (0 first, hidden columns counted) and its width
// in pixels. Columns are found by field name, so a layout outlives columns added to or
// removed from the form later.
void GridLayout(DataGrid *grid, const QString &layoutName, bool restore)
{
    const QString section = grid ? grid->objectName() : QString();
    if (section.isEmpty())
        return;
    const QString folder = programfolder::file(QStringLiteral("Config"));
    const QString fileName = QDir(folder).filePath(layoutName);
    if (restore) {
        if (!QFileInfo::exists(fileName))
            return;
        IniFile file(fileName);
        if (!file.sectionExists(section))
            return;
        // Columns the file knows take their saved place; the others keep theirs.
        QList<int> order = grid->columnOrder();
        std::vector<int> rank(size_t(grid->columnCount()));
        for (int position = 0; position < order.size(); ++position)
            rank[size_t(order[position])] = position;
        for (int c = 0; c < grid->columnCount(); ++c) {
            GridColumn &column = grid->column(c);
            const QStringList saved = file.readString(section, column.fieldName(), QString()).split(u',');
            bool positionOk = false, widthOk = false;
            const int position = saved.value(0).toInt(&positionOk);
            const int width = saved.value(1).toInt(&widthOk);
            if (saved.size() != 2 || !positionOk || !widthOk)
                continue;
            rank[size_t(c)] = position;
            if (width > 0)
                column.setWidth(width);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&rank](int a, int b) { return rank[size_t(a)] < rank[size_t(b)]; });
        for (int position = 0; position < order.size(); ++position)
            grid->moveColumn(order[position], position);
        return;
    }
    QDir().mkpath(folder);
    IniFile file(fileName);
    file.eraseSection(section);
    file.writeString(section, QStringLiteral("(Default)"), QStringLiteral("1"));
    const QList<int> order = grid->columnOrder();
    for (int position = 0; position < order.size(); ++position) {
        const GridColumn &column = grid->column(order[position]);
        file.writeString(section, column.fieldName(),
                         QStringLiteral("%1,%2").arg(position).arg(column.width()));
    }
}
