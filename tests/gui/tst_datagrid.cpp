/*
 * Exercises DataGrid bound to a Dataset. The model reads each cell straight from the dataset, and
 * the grid's current row and the dataset's cursor follow each other both ways. Footer sums, column
 * layout, editing flags, key filtering, link cells and row heights each keep their own rules.
 * StockGrid builds the shared fixture: n rows numbered from SP000, each priced 2.5 with stock i +
 * 0.25, under a grid whose stock column is red and summed in its footer. Most cases change the
 * dataset, then read the grid's model, header or footer to see the change arrive.
 */
#include "platform/core/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The stock query's rows and grid, cut down.
struct StockGrid
{
    // Declared before grid, so the grid is destroyed first and never holds a deleted dataset here.
    Dataset ds;
    DataGrid grid;

    explicit StockGrid(int rows)
    {
        ds.setObjectName(QStringLiteral("cds_ku"));
        ds.addTextField(QStringLiteral("b_spno"), 60);
        ds.addTextField(QStringLiteral("b_spname"), 120);
        ds.addField(QStringLiteral("b_spprice"), Field::Type::Float);
        ds.addField(QStringLiteral("b_kunum"), Field::Type::Float);
        ds.open();
        // Controls stay disabled while the rows go in; enableControls afterwards brings the grid
        // up to date once.
        ds.disableControls();
        // The row number is padded to three digits: 0 gives SP000 and 12 gives SP012.
        for (int i = 0; i < rows; ++i)
            add(QStringLiteral("SP%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), 2.5,
                i + 0.25);
        // The cursor is put on row 0, the grid's starting current row in currentRowFollowsDataset.
        ds.first();
        ds.enableControls();

        grid.setObjectName(QStringLiteral("DBG_ku"));
        grid.addColumn(QStringLiteral("b_spno"), QStringLiteral("编号"))
            .setFooterText(QStringLiteral("合计"));
        grid.addColumn(QStringLiteral("b_spname"), QStringLiteral("商品名称")).setWidth(140);
        grid.addColumn(QStringLiteral("b_spprice"), QStringLiteral("销售单价"))
            .setDisplayFormat(QStringLiteral("#0.00"));
        // The stock column: red text, with a footer that sums its values and formats them as 0.00.
        GridColumn &stock = grid.addColumn(QStringLiteral("b_kunum"), QStringLiteral("库存数量"));
        stock.setTextColor(Qt::red);
        stock.setFooterSum();
        stock.setFooterFormat(QStringLiteral("0.00"));
        grid.setFooterVisible(true);
        grid.setRowHeight(33);
        grid.setDataset(&ds);
        grid.resize(480, 300);
    }

    // Each call is a single append-set-post, so rows added after binding reach the grid and its
    // footer as one insert.
    void add(const QString &no, const QString &name, double price, double stock)
    {
        ds.append();
        ds.field(QStringLiteral("b_spno")).setText(no);
        ds.field(QStringLiteral("b_spname")).setText(name);
        ds.field(QStringLiteral("b_spprice")).setDouble(price);
        ds.field(QStringLiteral("b_kunum")).setDouble(stock);
        ds.post();
    }

    // Reads the model's display text, so formatted columns show their format, not the raw field.
    QString cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void showsRowsInPlace();
    void currentRowFollowsDataset();
    void datasetFollowsView();
    void footerSumKeptCurrent();
    void reloadKeepsColumnLayout();
    void lastRowNotHiddenByFooter();
    void hiddenColumnsAndOrder();
    void rowIndicatorNumbersRows();
    void editorsValidateNumbers_data();
    void editorsValidateNumbers();
    void readOnlyColumnsAndCalculatedFields();
    void keyFilterDropsKeys();
    void linkCellClicks();
    void outlivesItsDataset();
    void rowHeightsStayFixed();
};

void TestDataGrid::showsRowsInPlace()
{
    StockGrid g(3);
    QCOMPARE(g.grid.model()->rowCount(), 3);
    QCOMPARE(g.cell(1, 1), QStringLiteral("商品1"));
    QCOMPARE(g.cell(1, 2), QStringLiteral("2.50")); // the column's format
    QCOMPARE(g.cell(1, 3), QStringLiteral("1.25")); // the plain text
    QAbstractItemModel *m = g.grid.model();
    QCOMPARE(m->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(m->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品名称"));

    // A change of the row shows at once: the grid keeps no copy.
    g.ds.setRow(1);
    g.ds.edit();
    g.ds.field(QStringLiteral("b_spname")).setText(QStringLiteral("改名"));
    g.ds.post();
    QCOMPARE(g.cell(1, 1), QStringLiteral("改名"));
}

void TestDataGrid::currentRowFollowsDataset()
{
    StockGrid g(50);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QCOMPARE(g.grid.currentIndex().row(), 0);

    g.ds.setRow(40);
    QCOMPARE(g.grid.currentIndex().row(), 40);
    QVERIFY(g.grid.selectionModel()->isRowSelected(40, QModelIndex()));
    QVERIFY(g.grid.viewport()->rect().contains(g.grid.visualRect(g.grid.currentIndex()))); // scrolled to it

    // Removing row 40 of 50 keeps the cursor at 40, now the row that moved up, and the model drops
    // to 49 rows.
    g.ds.remove();
    QCOMPARE(g.grid.currentIndex().row(), 40);
    QCOMPARE(g.grid.model()->rowCount(), 49);

    // Closing the dataset empties the model and leaves no current index.
    g.ds.close();
    QVERIFY(!g.grid.currentIndex().isValid());
    QCOMPARE(g.grid.model()->rowCount(), 0);
}

void TestDataGrid::datasetFollowsView()
{
    StockGrid g(20);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    g.grid.setFocus();

    // The click point comes from the model index, so it does not depend on the font or the row
    // height.
    const QRect third = g.grid.visualRect(g.grid.model()->index(2, 1));
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(g.ds.row(), 2);
    // Key navigation in the view moves the dataset's cursor, here from row 2 to 3, whose number is
    // SP003.
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(g.ds.row(), 3);
    QCOMPARE(g.ds.field(QStringLiteral("b_spno")).text(), QStringLiteral("SP003"));

    // The handler of a double click reads the row under the mouse as the current row.
    int rowSeen = -1;
    // rowSeen is taken inside the handler, which shows that the dataset had already moved when the
    // signal fired.
    connect(&g.grid, &DataGrid::rowDoubleClicked, this, [&] { rowSeen = g.ds.row(); });
    const QRect sixth = g.grid.visualRect(g.grid.model()->index(5, 1));
    QTest::mouseDClick(g.grid.viewport(), Qt::LeftButton, {}, sixth.center());
    QCOMPARE(rowSeen, 5);
}

void TestDataGrid::footerSumKeptCurrent()
{
    StockGrid g(4); // 0.25 + 1.25 + 2.25 + 3.25
    QCOMPARE(g.grid.footerText(0), QStringLiteral("合计"));
    // Column 0 shows its fixed text, and column 1 has no footer, so it gives an empty string.
    QCOMPARE(g.grid.footerText(3), QStringLiteral("7.00"));
    QCOMPARE(g.grid.footerText(1), QString());

    g.ds.setRow(1);
    g.ds.edit();
    g.ds.field(QStringLiteral("b_kunum")).setDouble(10);
    g.ds.post();
    // Row 1 goes from 1.25 to 10: 7 - 1.25 + 10 = 15.75.
    QCOMPARE(g.grid.footerText(3), QStringLiteral("15.75"));

    g.add(QStringLiteral("x"), QStringLiteral("x"), 1, 0.1);
    // Appending 0.1 gives 15.85. The appended row is current after post, so remove takes it away
    // again.
    QCOMPARE(g.grid.footerText(3), QStringLiteral("15.85"));
    g.ds.remove();
    QCOMPARE(g.grid.footerText(3), QStringLiteral("15.75"));

    // A reload with the controls disabled is summed once, when they come back.
    g.ds.disableControls();
    g.ds.close();
    g.ds.open();
    g.add(QStringLiteral("y"), QStringLiteral("y"), 1, 2);
    // While controls are disabled the footer keeps 15.75, though the dataset now holds only the
    // row of 2.
    QCOMPARE(g.grid.footerText(3), QStringLiteral("15.75"));
    g.ds.enableControls();
    QCOMPARE(g.grid.footerText(3), QStringLiteral("2.00"));

    // Without a footer format the column's display format applies.
    GridColumn &price = g.grid.column(2);
    price.setFooterSum();
    // Read with the price format #0.00, the single row priced 1 gives 1.00.
    QCOMPARE(g.grid.footerText(2), QStringLiteral("1.00"));
}

void TestDataGrid::reloadKeepsColumnLayout()
{
    StockGrid g(5);
    // The column is moved and the width set before the reload; both must survive the close and
    // reopen.
    g.grid.moveColumn(3, 0);
    g.grid.column(1).setWidth(200);
    g.ds.disableControls();
    g.ds.close();
    g.ds.open();
    g.add(QStringLiteral("a"), QStringLiteral("a"), 1, 1);
    g.ds.enableControls();
    QCOMPARE(g.grid.columnOrder(), QList<int>({3, 0, 1, 2}));
    QCOMPARE(g.grid.horizontalHeader()->sectionSize(1), 200);
    // The only row, the one just added, is current.
    QCOMPARE(g.grid.currentIndex().row(), 0);
}

void TestDataGrid::lastRowNotHiddenByFooter()
{
    StockGrid g(100);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    // last() must scroll so that row 99 lies wholly inside the viewport, clear of the footer, with
    // the scroll bar at its end.
    g.ds.last();
    const QRect last = g.grid.visualRect(g.grid.model()->index(99, 0));
    QVERIFY2(g.grid.viewport()->rect().contains(last), "the last row lies under the footer");
    QCOMPARE(g.grid.verticalScrollBar()->maximum(), g.grid.verticalScrollBar()->value());
}

void TestDataGrid::hiddenColumnsAndOrder()
{
    StockGrid g(2);
    g.grid.column(2).setVisible(false);
    QVERIFY(g.grid.isColumnHidden(2));
    QCOMPARE(g.grid.column(2).width(), 80); // kept for when it shows again
    g.grid.moveColumn(0, 3);
    // Moving column 0 to the end shifts the others left, giving the order 1, 2, 3, 0.
    QCOMPARE(g.grid.columnOrder(), QList<int>({1, 2, 3, 0}));
    g.grid.column(2).setVisible(true);
    QCOMPARE(g.grid.horizontalHeader()->sectionSize(2), 80);
    // index() is the logical index, 3 for b_kunum, whatever its visual position.
    QCOMPARE(g.grid.findColumn(QStringLiteral("b_kunum"))->index(), 3);
    QVERIFY(!g.grid.findColumn(QStringLiteral("nosuch")));
}

void TestDataGrid::rowIndicatorNumbersRows()
{
    StockGrid g(3);
    QVERIFY(g.grid.verticalHeader()->isHidden());
    g.grid.setRowIndicator(true);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QVERIFY(g.grid.verticalHeader()->isVisible());
    // Vertical header numbers count from 1, so row 2 shows 3.
    QCOMPARE(g.grid.model()->headerData(2, Qt::Vertical).toInt(), 3);
    g.ds.setRow(2);
    QVERIFY(g.grid.model()->headerData(2, Qt::Vertical, Qt::FontRole).value<QFont>().bold()); // marks the
                                                                                              // current row
    QVERIFY(!g.grid.model()->headerData(0, Qt::Vertical, Qt::FontRole).isValid());
}

void TestDataGrid::editorsValidateNumbers_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // Only digits and one point reach the price: the letter and the second point are dropped from
    // 1a2.5.3, leaving 12.53.
    QTest::newRow("price: digits and one point") << 2 << "1a2.5.3"
                                                 << "12.53";
    // An emptied editor stores an empty text, not 0.
    QTest::newRow("price: emptied") << 2 << ""
                                    << "";
    QTest::newRow("name: any text") << 1 << "M3 x.y"
                                    << "M3 x.y";
}

void TestDataGrid::editorsValidateNumbers()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    StockGrid g(3);
    // The grid is read-only by default, so it must be made writable; row select is turned off so a
    // single cell becomes current.
    g.grid.setReadOnly(false);
    g.grid.setRowSelect(false);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    const QModelIndex index = g.grid.model()->index(1, column);
    g.grid.setCurrentIndex(index);
    g.grid.edit(index);
    // The editor opened for the cell is found as a line edit among the viewport's children.
    auto *editor = g.grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    // Select all then Backspace empties the cell before the new text is typed.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return); // commits on the next event loop pass
    QTRY_COMPARE(g.ds.text(1, column), stored);
    // Browse means the edit was posted, not left pending.
    QCOMPARE(g.ds.state(), Dataset::State::Browse);
}

void TestDataGrid::readOnlyColumnsAndCalculatedFields()
{
    Dataset ds;
    ds.addTextField(QStringLiteral("d_spname"), 100);
    ds.addField(QStringLiteral("d_spnum"), Field::Type::Float);
    // A calculated field never becomes editable, even in a writable grid.
    ds.addCalculatedField(QStringLiteral("d_spmoney"), Field::Type::Float);
    ds.open();
    ds.append();
    ds.post();
    DataGrid grid;
    grid.addColumn(QStringLiteral("d_spname")).setReadOnly(true);
    grid.addColumn(QStringLiteral("d_spnum"));
    grid.addColumn(QStringLiteral("d_spmoney"));
    // A column whose field the dataset lacks.
    grid.addColumn(QStringLiteral("missing"));
    grid.setDataset(&ds);
    const QAbstractItemModel *m = grid.model();
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable)); // the grid is read-only by default
    grid.setReadOnly(false);
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, 3)) & Qt::ItemIsEditable));
    QCOMPARE(m->index(0, 3).data().toString(), QString()); // a column without a field shows nothing
}

void TestDataGrid::keyFilterDropsKeys()
{
    StockGrid g(5);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QList<int> seen;
    // The filter sees each key first; returning true swallows it, so Down never moves the cursor
    // from row 0.
    g.grid.setKeyFilter([&seen](QKeyEvent *e) {
        seen << e->key();
        return e->key() == Qt::Key_Down;
    });
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(g.ds.row(), 0);
    QCOMPARE(seen, QList<int>({Qt::Key_Down}));
}

void TestDataGrid::linkCellClicks()
{
    StockGrid g(3);
    // A link column is drawn underlined and centred. A click on it emits linkClicked with the
    // column, here 1, and still moves the cursor.
    g.grid.column(1).setLink(true);
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    const QAbstractItemModel *m = g.grid.model();
    QVERIFY(m->index(0, 1).data(Qt::FontRole).value<QFont>().underline());
    QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    QSignalSpy clicked(&g.grid, &DataGrid::linkClicked);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.visualRect(m->index(2, 1)).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 1);
    QCOMPARE(g.ds.row(), 2);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.visualRect(m->index(2, 0)).center());
    // A click in a plain column adds nothing to the spy.
    QCOMPARE(clicked.count(), 1);
}

void TestDataGrid::outlivesItsDataset()
{
    // Made on the heap so it can be deleted while the grid still shows it.
    auto *ds = new Dataset;
    ds->addTextField(QStringLiteral("a"), 5);
    ds->addField(QStringLiteral("n"), Field::Type::Float);
    ds->open();
    ds->append();
    ds->post();
    DataGrid grid;
    grid.addColumn(QStringLiteral("a"));
    grid.addColumn(QStringLiteral("n")).setFooterSum();
    grid.setFooterVisible(true);
    grid.setReadOnly(false);
    grid.setDataset(ds);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // After the dataset is deleted the grid must report no rows and no dataset, repaint without
    // reading it, and give current row -1.
    delete ds;
    QCOMPARE(grid.model()->rowCount(), 0);
    QVERIFY(!grid.dataset());
    grid.repaint();
    QCOMPARE(grid.currentRow(), -1);
}

void TestDataGrid::rowHeightsStayFixed()
{
    StockGrid g(3);
    // A narrow column and a two-line name would grow the row if heights followed content; it must
    // stay at 33 in Fixed mode.
    g.grid.column(1).setWidth(20);
    g.ds.setRow(0);
    g.ds.edit();
    g.ds.field(QStringLiteral("b_spname")).setText(QStringLiteral("一个很长很长的商品名称\n第二行"));
    g.ds.post();
    g.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
    QCOMPARE(g.grid.rowHeight(), 33);
    QCOMPARE(g.grid.verticalHeader()->sectionSize(0), 33);
    QCOMPARE(g.grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    g.grid.setTitleHeight(50);
    QCOMPARE(g.grid.titleHeight(), 50);
    QCOMPARE(g.grid.horizontalHeader()->height(), 50);
    // The viewport starts right below the header, so a taller title row pushes the rows down
    // instead of covering them.
    QCOMPARE(g.grid.viewport()->y(), g.grid.horizontalHeader()->geometry().bottom() + 1);

    // The form resizer scales grids through their headers alone.
    g.grid.horizontalHeader()->setFixedHeight(66);
    g.grid.verticalHeader()->setDefaultSectionSize(44);
    // QTRY waits for the relayout; titleHeight and rowHeight then report what was set on the
    // headers.
    QTRY_COMPARE(g.grid.viewport()->y(), g.grid.horizontalHeader()->geometry().bottom() + 1);
    QCOMPARE(g.grid.titleHeight(), 66);
    QCOMPARE(g.grid.rowHeight(), 44);
    QCOMPARE(g.grid.horizontalHeader()->height(), 66);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
