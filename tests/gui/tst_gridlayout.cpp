// GridLayout of unit u_data: the saved column order and widths of a grid.

#include "platform/core/dataset.h"
#include "platform/core/inifile.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "u_data.h"
#include "u_data_ui.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The product list as designed: five columns, "id" hidden.
struct ProductList
{
    // The grid's columns name fields of this dataset.
    Dataset ds;
    DataGrid grid;

    ProductList()
    {
        ds.addTextField(QStringLiteral("id"), 30);
        ds.addTextField(QStringLiteral("b_spno"), 60);
        ds.addTextField(QStringLiteral("b_spname"), 120);
        ds.addField(QStringLiteral("b_spprice"), Field::Type::Float);
        ds.addTextField(QStringLiteral("b_spother1"), 100);
        ds.open();
        // The object name is the section name in the layout file.
        grid.setObjectName(QStringLiteral("DBG_spbasesys"));
        grid.addColumn(QStringLiteral("id")).setVisible(false);
        grid.addColumn(QStringLiteral("b_spno"), QStringLiteral("货号")).setWidth(70);
        grid.addColumn(QStringLiteral("b_spname"), QStringLiteral("商品名称")).setWidth(150);
        grid.addColumn(QStringLiteral("b_spprice"), QStringLiteral("销售单价")).setWidth(80);
        grid.addColumn(QStringLiteral("b_spother1"), QStringLiteral("备用1")).setWidth(90);
        grid.setDataset(&ds);
    }

    QList<int> widths() const
    {
        QList<int> out;
        for (int c = 0; c < grid.columnCount(); ++c)
            out << grid.column(c).width();
        return out;
    }
};

} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveAndRestoreOrderAndWidths();
    void visibilityIsNotPartOfTheLayout();
    void saveReplacesTheSection();
    void restoreWithoutFileOrSectionKeepsTheDesign();
    void layoutOutlivesChangedColumns();

private:
    // GridLayout's "gridset" is found here, under the program folder that init points at.
    QString layoutFile() const { return m_dir.filePath(QStringLiteral("Config/gridset")); }
    QTemporaryDir m_dir;
};

void TestGridLayout::init()
{
    QVERIFY(m_dir.isValid());
    // The program folder is pointed at the temporary directory, which is emptied and recreated
    // before each test so no layout file carries over.
    programfolder::setForTesting(m_dir.path());
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void TestGridLayout::saveAndRestoreOrderAndWidths()
{
    {
        // The saving grid is destroyed before the file is read, so the restored state can only
        // come from the file.
        ProductList saved;
        // After this move the visual order is id, price, b_spno, b_spname, b_spother1. That puts
        // b_spname at position 3, hence its entry "3,222" (position, width).
        saved.grid.moveColumn(3, 1); // the price next to the hidden id
        saved.grid.column(2).setWidth(222);
        GridLayout(&saved.grid, QStringLiteral("gridset"), false);
    }
    QVERIFY(QFile::exists(layoutFile())); // Config was made
    const IniFile file(layoutFile());
    const QString defaultKey =
        file.readString(QStringLiteral("DBG_spbasesys"), QStringLiteral("(Default)"), QStringLiteral("999"));
    // The saved "(Default)" key must hold something other than the fallback "999".
    QVERIFY(defaultKey != QLatin1String("999")); // the form resizer keeps saved widths
    QCOMPARE(file.readString(QStringLiteral("DBG_spbasesys"), QStringLiteral("b_spname"), QString()),
             QStringLiteral("3,222"));

    ProductList restored;
    GridLayout(&restored.grid, QStringLiteral("gridset"), true);
    // columnOrder lists logical indices by visual position, so price (3) comes right after id.
    QCOMPARE(restored.grid.columnOrder(), QList<int>({0, 3, 1, 2, 4}));
    QCOMPARE(restored.widths(), QList<int>({80, 70, 222, 80, 90}));
    // The header section has the same size, so the saved width reaches the view as well.
    QCOMPARE(restored.grid.horizontalHeader()->sectionSize(2), 222);
}

void TestGridLayout::visibilityIsNotPartOfTheLayout()
{
    {
        ProductList saved;
        saved.grid.column(4).setVisible(false); // the ledger's settings hid a custom field
        saved.grid.column(0).setVisible(true);
        GridLayout(&saved.grid, QStringLiteral("gridset"), false);
    }
    ProductList restored;
    GridLayout(&restored.grid, QStringLiteral("gridset"), true);
    // Hidden state comes from the design, not from the file: id stays hidden and b_spother1 shows.
    QVERIFY(restored.grid.isColumnHidden(0));
    QVERIFY(!restored.grid.isColumnHidden(4));
    QCOMPARE(restored.widths(), QList<int>({80, 70, 150, 80, 90}));
}

void TestGridLayout::saveReplacesTheSection()
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("Config")));
    {
        IniFile file(layoutFile());
        file.writeString(QStringLiteral("DBG_spbasesys"), QStringLiteral("b_gone"), QStringLiteral("0,10"));
        file.writeString(QStringLiteral("DBG_other"), QStringLiteral("x"), QStringLiteral("0,10"));
    }
    ProductList list;
    GridLayout(&list.grid, QStringLiteral("gridset"), false);
    const IniFile file(layoutFile());
    const QStringList keys = file.readSection(QStringLiteral("DBG_spbasesys"));
    // Saving rewrites the whole section. The stale b_gone key is gone, and there is one key per
    // column.
    QCOMPARE(keys, QStringList({"(Default)", "id", "b_spno", "b_spname", "b_spprice", "b_spother1"}));
    // The other grid's section is left as it was.
    QVERIFY(file.sectionExists(QStringLiteral("DBG_other"))); // other grids keep theirs
}

void TestGridLayout::restoreWithoutFileOrSectionKeepsTheDesign()
{
    ProductList list;
    list.grid.moveColumn(4, 0);
    list.grid.column(1).setWidth(55);
    const QList<int> order = list.grid.columnOrder();
    GridLayout(&list.grid, QStringLiteral("gridset"), true);
    // Restoring with no file creates nothing and changes neither order nor widths.
    QVERIFY(!QFile::exists(layoutFile())); // restoring writes nothing
    QCOMPARE(list.grid.columnOrder(), order);

    QDir().mkpath(m_dir.filePath(QStringLiteral("Config")));
    // A file that exists but has no section for this grid also leaves the grid unchanged.
    IniFile(layoutFile())
        .writeString(QStringLiteral("DBG_other"), QStringLiteral("b_spno"), QStringLiteral("0,300"));
    GridLayout(&list.grid, QStringLiteral("gridset"), true);
    QCOMPARE(list.grid.columnOrder(), order);
    QCOMPARE(list.grid.column(1).width(), 55);
}

void TestGridLayout::layoutOutlivesChangedColumns()
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("Config")));
    {
        // Saved by an older client: b_spother1 did not exist, a removed column did,
        // and one entry was spoilt by hand.
        IniFile file(layoutFile());
        // Positions 0 to 3 are given. b_removed names no column, and "wide" cannot be read as a
        // position and width.
        for (const auto &[key, value] : {std::pair{"(Default)", "1"},
                                         {"b_spprice", "0,60"},
                                         {"b_removed", "1,10"},
                                         {"b_spname", "2,130"},
                                         {"id", "3,40"},
                                         {"b_spno", "wide"}})
            file.writeString(QStringLiteral("DBG_spbasesys"), QString::fromLatin1(key),
                             QString::fromLatin1(value));
    }
    ProductList list;
    GridLayout(&list.grid, QStringLiteral("gridset"), true);
    // price, b_spname and id go to positions 0, 2 and 3. b_spno takes the free slot 1, and
    // b_spother1, which has no entry, stays last.
    QCOMPARE(list.grid.columnOrder(), QList<int>({3, 1, 2, 0, 4}));
    // Only the readable entries set widths. b_spno keeps its design 70 and b_spother1 keeps 90.
    QCOMPARE(list.widths(), QList<int>({40, 70, 130, 60, 90}));
}

QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
