/*
 * Tests TFormResizer, which records the geometry, fonts and grid sizes of a form's named child
 * widgets and later scales them by the ratio of the owner's current size to the recorded one. Form
 * is the fixture: a 400 x 200 window with a 9-point label, a table view with 24-pixel rows and
 * columns of 80 and 60, a link label and a button edit. Each is placed by hand so every scaled
 * rectangle can be worked out. Each case records, resizes the window and calls ScaleControls, then
 * compares with values worked from those numbers. init gives every case an empty program folder,
 * so a saved grid layout never leaks from one case into the next.
 */
#include "session/Easysize.h"

#include "platform/core/programfolder.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/linklabel.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// A form of 400 x 200 designed with a label, a grid, a link label and a button edit.
struct Form
{
    QWidget window;
    QLabel *label;
    QTableView *grid;
    LinkLabel *link;
    ButtonEdit *edit;
    QStandardItemModel model{3, 2};
    TFormResizer *resizer;

    Form()
    {
        window.resize(400, 200);
        label = new QLabel(QStringLiteral("名称"), &window);
        label->setObjectName(QStringLiteral("Label1"));
        label->setGeometry(10, 20, 100, 30);
        QFont nine = label->font();
        nine.setPointSize(9);
        label->setFont(nine);

        grid = new QTableView(&window);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        grid->setModel(&model);
        grid->setGeometry(10, 60, 300, 120);
        grid->setFont(nine);
        grid->verticalHeader()->setDefaultSectionSize(24);
        grid->setColumnWidth(0, 80);
        grid->setColumnWidth(1, 60);

        link = new LinkLabel(QStringLiteral("官网"), &window);
        link->setObjectName(QStringLiteral("lab_url"));
        link->setGeometry(320, 20, 60, 20);
        link->setFont(nine);

        edit = new ButtonEdit(&window);
        edit->setObjectName(QStringLiteral("edt_sp"));
        edit->setGeometry(120, 20, 150, 25);
        edit->setButtonWidth(40);

        // Created after every child exists; the cases call RecordControls themselves before
        // resizing.
        resizer = new TFormResizer(&window);
    }
};

class TestEasysize : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ownerIsChecked();
    void recordsDesignedWidgetsOnly();
    void scalesBoundsFromRecordedValues_data();
    void scalesBoundsFromRecordedValues();
    void exactRecordedSizeRestores();
    void gridCompoundsWhileBoundsStay();
    void fontsClampedMaxThenMin_data();
    void fontsClampedMaxThenMin();
    void gridAndLinkFontsUnbounded();
    void savedGridLayoutKeepsColumns_data();
    void savedGridLayoutKeepsColumns();
    void hiddenColumnsScaled_data();
    void hiddenColumnsScaled();
    void titleHeightScaledFromCurrent_data();
    void titleHeightScaledFromCurrent();
    void destroyedControlSkipped();
    void enforceMinSizeGrowsOwner();
    void zeroRecordedSizeKeepsRatioOne();
    void postResizeInRecordOrder();
    void roundingIsHalfEven_data();
    void roundingIsHalfEven();

private:
    QTemporaryDir m_folder;
};

void TestEasysize::init()
{
    // The resizer reads Config/gridset from the program folder, so the folder is removed and made
    // again before each case.
    programfolder::setForTesting(m_folder.path());
    QDir(m_folder.path()).removeRecursively();
    QDir().mkpath(m_folder.path());
}

void TestEasysize::ownerIsChecked()
{
    QObject plain;
    try {
        // A null owner throws EResizerException from the constructor; the message is compared word
        // for word.
        TFormResizer resizer(nullptr);
        QFAIL("no exception without an owner");
    } catch (const EResizerException &error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("TFormResizer created without an owner"));
    }
    try {
        // A QObject that is not a widget is refused as owner too.
        new TFormResizer(&plain);
        QFAIL("no exception for a non-widget owner");
    } catch (const EResizerException &error) {
        QCOMPARE(QString::fromLatin1(error.what()),
                 QStringLiteral("TFormResizer owner must be a panel or form"));
    }
    QWidget owner;
    try {
        // The first argument is the control and the second the owner; each null is reported with
        // its own message.
        TSingleResizer single(nullptr, &owner, false, 8, 48);
        QFAIL("no exception without a control");
    } catch (const EResizerException &error) {
        QCOMPARE(QString::fromLatin1(error.what()),
                 QStringLiteral("TSingleResizer created without a component link"));
    }
    try {
        TSingleResizer single(&owner, nullptr, false, 8, 48);
        QFAIL("no exception without an owner");
    } catch (const EResizerException &error) {
        QCOMPARE(QString::fromLatin1(error.what()),
                 QStringLiteral("TSingleResizer created without a parent form link"));
    }
}

void TestEasysize::recordsDesignedWidgetsOnly()
{
    Form form;
    auto *spin = new QSpinBox(&form.window);
    spin->setObjectName(QStringLiteral("Spin_perpage"));
    auto *tabs = new QTabWidget(&form.window);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(page, QStringLiteral("一"));
    auto *onPage = new QLabel(page);
    onPage->setObjectName(QStringLiteral("Label9"));
    auto *panel = new QWidget(&form.window);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *inLayout = new QLabel(panel);
    inLayout->setObjectName(QStringLiteral("Label8"));
    (new QVBoxLayout(panel))->addWidget(inLayout);
    new QLabel(&form.window); // unnamed: not designed

    // Recorded: named widgets in creation order, including a tab page's child and the panel. Left
    // out: the tab sheet itself, the label inside the panel's layout and the unnamed label.
    form.resizer->RecordControls();
    const QList<QWidget *> recorded = form.resizer->recordedControls();
    QStringList names;
    for (QWidget *widget : recorded)
        names.append(widget->objectName());
    QCOMPARE(names, (QStringList{"Label1", "DBGridEh1", "lab_url", "edt_sp", "Spin_perpage", "PageControl1",
                                 "Label9", "Panel1"}));
}

void TestEasysize::scalesBoundsFromRecordedValues_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<int>("buttonWidth");
    // The button width follows the edit's scaled height: 25 x 0.5 = 12.5 gives 12, 25 x 2 gives
    // 50, and 25 x 1.25 = 31.25 gives 31.
    QTest::newRow("half") << QSize(200, 100) << QRect(5, 10, 50, 15) << 12;
    QTest::newRow("double") << QSize(800, 400) << QRect(20, 40, 200, 60) << 50;
    // 10 x 1.25 = 12.5 and 30 x 1.25 = 37.5 round to the even neighbours 12 and 38.
    QTest::newRow("halves to even") << QSize(500, 250) << QRect(12, 25, 125, 38) << 31;
}

void TestEasysize::scalesBoundsFromRecordedValues()
{
    QFETCH(QSize, size);
    QFETCH(QRect, label);
    QFETCH(int, buttonWidth);
    Form form;
    form.resizer->RecordControls();
    form.window.resize(size);
    form.resizer->ScaleControls();
    QCOMPARE(form.label->geometry(), label);
    QCOMPARE(form.edit->buttonWidth(), buttonWidth);
    QCOMPARE(form.edit->buttonWidth(), form.edit->height());
    QCOMPARE(form.label->font().pointSize(), 9); // fonts stay unless ResizeFonts
}

void TestEasysize::exactRecordedSizeRestores()
{
    Form form;
    form.resizer->ResizeFonts = true;
    form.resizer->RecordControls();
    form.window.resize(800, 400);
    form.resizer->ScaleControls();
    // Kept to show that going back to 400 x 200 does not undo the grid's doubled rows and columns.
    const int rowsAfterDouble = form.grid->verticalHeader()->defaultSectionSize();
    const int columnAfterDouble = form.grid->columnWidth(0);

    form.window.resize(400, 200);
    form.resizer->ScaleControls();
    QCOMPARE(form.label->geometry(), QRect(10, 20, 100, 30));
    // Fonts come back to 9 because the ratio to the record is 1 again.
    QCOMPARE(form.label->font().pointSize(), 9);
    QCOMPARE(form.grid->geometry(), QRect(10, 60, 300, 120));
    // Grid row heights and column widths are left as they are.
    QCOMPARE(form.grid->verticalHeader()->defaultSectionSize(), rowsAfterDouble);
    QCOMPARE(form.grid->columnWidth(0), columnAfterDouble);
}

void TestEasysize::gridCompoundsWhileBoundsStay()
{
    Form form;
    form.resizer->RecordControls();
    form.window.resize(800, 400);
    form.resizer->ScaleControls();
    // Row 24 and column 80 double to 48 and 160. A second ScaleControls at the same size doubles
    // them again, while bounds taken from the record stay put.
    QCOMPARE(form.grid->verticalHeader()->defaultSectionSize(), 48);
    QCOMPARE(form.grid->columnWidth(0), 160);
    form.resizer->ScaleControls();
    QCOMPARE(form.grid->verticalHeader()->defaultSectionSize(), 96);
    QCOMPARE(form.grid->columnWidth(0), 320);
    QCOMPARE(form.grid->geometry(), QRect(20, 120, 600, 240));
    QCOMPARE(form.label->geometry(), QRect(20, 40, 200, 60));
}

void TestEasysize::fontsClampedMaxThenMin_data()
{
    QTest::addColumn<int>("minSize");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fontSize");
    // 9 x 0.5 = 4.5 rounds to 4, then raised to the minimum.
    QTest::newRow("min 6, ratio 0.5") << 6 << 48 << QSize(200, 100) << 6;
    // With a minimum of 1, the rounded 4 stands.
    QTest::newRow("min 1, ratio 0.5") << 1 << 48 << QSize(200, 100) << 4;
    // 9 x 2 = 18, cut down to the maximum of 12.
    QTest::newRow("max 12, ratio 2") << 8 << 12 << QSize(800, 400) << 12;
    // The maximum applies before the minimum: 18 becomes 10, then 14.
    QTest::newRow("min above max wins") << 14 << 10 << QSize(800, 400) << 14;
}

void TestEasysize::fontsClampedMaxThenMin()
{
    QFETCH(int, minSize);
    QFETCH(int, maxSize);
    QFETCH(QSize, size);
    QFETCH(int, fontSize);
    Form form;
    form.resizer->ResizeFonts = true;
    form.resizer->MinFontSize = minSize;
    form.resizer->MaxFontSize = maxSize;
    form.resizer->RecordControls();
    form.window.resize(size);
    form.resizer->ScaleControls();
    QCOMPARE(form.label->font().pointSize(), fontSize);
}

void TestEasysize::gridAndLinkFontsUnbounded()
{
    Form form;
    form.resizer->MinFontSize = 8;
    form.resizer->RecordControls();
    form.window.resize(200, 100);
    form.resizer->ScaleControls();
    // Grid, header and link fonts scale even without ResizeFonts and ignore MinFontSize 8: 9 x 0.5
    // = 4.5 gives 4. The plain label keeps 9.
    QCOMPARE(form.grid->font().pointSize(), 4);
    QCOMPARE(form.grid->horizontalHeader()->font().pointSize(), 4);
    QCOMPARE(form.link->font().pointSize(), 4);
    QCOMPARE(form.label->font().pointSize(), 9);

    // Never below one point, however small the form gets.
    form.window.resize(10, 5);
    form.resizer->ScaleControls();
    // The ratio 10 / 400 = 0.025 gives 9 x 0.025 = 0.225, which is held at 1.
    QCOMPARE(form.grid->font().pointSize(), 1);
    QCOMPARE(form.link->font().pointSize(), 1);
}

void TestEasysize::savedGridLayoutKeepsColumns_data()
{
    QTest::addColumn<QString>("gridset");
    QTest::addColumn<int>("column");
    // With no file, the column doubles from 80 to 160.
    QTest::newRow("no file") << QString() << 160;
    // A saved layout under this grid's name leaves column widths unscaled at 80.
    QTest::newRow("saved layout") << QStringLiteral("[DBGridEh1]\n(Default)=abc\n") << 80;
    // A (Default) of 999, a missing key, or a section for another grid all count as no saved
    // layout.
    QTest::newRow("default 999") << QStringLiteral("[DBGridEh1]\n(Default)=999\n") << 160;
    QTest::newRow("key missing") << QStringLiteral("[DBGridEh1]\nColumns=1\n") << 160;
    QTest::newRow("other grid saved") << QStringLiteral("[DBGridEh2]\n(Default)=abc\n") << 160;
}

void TestEasysize::savedGridLayoutKeepsColumns()
{
    QFETCH(QString, gridset);
    QFETCH(int, column);
    if (!gridset.isNull()) {
        // Written under Config in the folder that init set as the program folder.
        QDir(m_folder.path()).mkpath(QStringLiteral("Config"));
        QFile file(programfolder::file(QStringLiteral("Config/gridset")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gridset.toUtf8());
    }
    Form form;
    form.resizer->RecordControls();
    form.window.resize(800, 400);
    form.resizer->ScaleControls();
    QCOMPARE(form.grid->columnWidth(0), column);
    // Row heights double in every row; only column widths depend on the saved layout.
    QCOMPARE(form.grid->verticalHeader()->defaultSectionSize(), 48);
}

void TestEasysize::hiddenColumnsScaled_data()
{
    QTest::addColumn<bool>("dataGrid");
    QTest::newRow("table view") << false;
    QTest::newRow("data grid") << true;
}

// A column hidden at scaling time and shown later (the settings tree) comes back at
// the form's scale, not at its design width.
void TestEasysize::hiddenColumnsScaled()
{
    QFETCH(bool, dataGrid);
    QWidget window;
    window.resize(400, 200);
    QStandardItemModel model(1, 2);
    QTableView *grid;
    if (dataGrid) {
        auto *data = new DataGrid(&window);
        data->addColumn(QStringLiteral("spname")).setWidth(80);
        data->addColumn(QStringLiteral("spno")).setWidth(60);
        data->column(1).setVisible(false);
        grid = data;
    } else {
        grid = new QTableView(&window);
        grid->setModel(&model);
        grid->setColumnWidth(0, 80);
        grid->setColumnWidth(1, 60);
        grid->setColumnHidden(1, true);
    }
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setGeometry(10, 10, 300, 150);
    auto *resizer = new TFormResizer(&window);
    resizer->RecordControls();
    window.resize(600, 300);
    resizer->ScaleControls();

    // The ratio is 600 / 400 = 1.5. Column 1 was hidden when scaling ran, yet once shown it must
    // be 60 x 1.5 = 90, as column 0 is 80 x 1.5 = 120.
    if (auto *data = qobject_cast<DataGrid *>(grid))
        data->column(1).setVisible(true);
    else
        grid->setColumnHidden(1, false);
    QCOMPARE(grid->columnWidth(0), 120);
    QCOMPARE(grid->columnWidth(1), 90);
}

void TestEasysize::titleHeightScaledFromCurrent_data()
{
    QTest::addColumn<bool>("resizeFonts");
    QTest::newRow("fonts kept") << false;
    QTest::newRow("fonts resized") << true;
}

// The title row is scaled from the height it has, not from the size hint of the
// header once the grid's font has grown.
void TestEasysize::titleHeightScaledFromCurrent()
{
    QFETCH(bool, resizeFonts);
    Form form;
    form.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    // Read after the window is exposed, when the header has its real height.
    const int before = form.grid->horizontalHeader()->height();
    form.resizer->ResizeFonts = resizeFonts;
    form.resizer->RecordControls();
    form.window.resize(800, 400);
    form.resizer->ScaleControls();
    // The title row doubles from the height it has, so a second scale makes it four times the
    // original, whatever the font does.
    QCOMPARE(form.grid->horizontalHeader()->height(), 2 * before);
    form.resizer->ScaleControls();
    QCOMPARE(form.grid->horizontalHeader()->height(), 4 * before);
}

void TestEasysize::destroyedControlSkipped()
{
    Form form;
    form.resizer->RecordControls();
    // The label is deleted after recording. Its slot stays in the record as a null pointer, and
    // scaling skips it.
    delete form.label;
    form.window.resize(800, 400);
    form.resizer->ScaleControls();
    QCOMPARE(form.resizer->recordedControls().first(), nullptr);
    // The other controls still scale: 10, 60, 300, 120 doubled.
    QCOMPARE(form.grid->geometry(), QRect(20, 120, 600, 240));
}

void TestEasysize::enforceMinSizeGrowsOwner()
{
    Form form;
    form.resizer->EnforceMinSize = true;
    form.resizer->RecordControls();
    // 300 x 100 is smaller than recorded, so EnforceMinSize grows the window back to 400 x 200.
    // Both ratios are then 1, and the label keeps its design bounds.
    form.window.resize(300, 100);
    double heightRatio = 0;
    double widthRatio = 0;
    // Receives the height ratio, then the width ratio; the values of the last call are kept.
    form.resizer->OnPostResize = [&](TFormResizer *, QWidget *, double h, double w) {
        heightRatio = h;
        widthRatio = w;
    };
    form.resizer->ScaleControls();
    QCOMPARE(form.window.size(), QSize(400, 200));
    QCOMPARE(heightRatio, 1.0);
    QCOMPARE(widthRatio, 1.0);
    QCOMPARE(form.label->geometry(), QRect(10, 20, 100, 30));
}

void TestEasysize::zeroRecordedSizeKeepsRatioOne()
{
    QWidget owner;
    // A recorded owner size of 0 leaves the ratios at 1, so the label keeps its bounds after the
    // owner grows to 300 x 200.
    owner.resize(0, 0);
    auto *label = new QLabel(&owner);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(5, 5, 40, 20);
    TFormResizer resizer(&owner);
    resizer.RecordControls();
    owner.resize(300, 200);
    resizer.ScaleControls();
    QCOMPARE(label->geometry(), QRect(5, 5, 40, 20));
}

void TestEasysize::postResizeInRecordOrder()
{
    Form form;
    form.resizer->RecordControls();
    QStringList order;
    form.resizer->OnPostResize = [&](TFormResizer *sender, QWidget *comp, double, double) {
        QCOMPARE(sender, form.resizer);
        order.append(comp->objectName());
    };
    form.window.resize(500, 300);
    form.resizer->ScaleControls();
    // Only the four designed widgets are reported, in recorded order, each with the resizer as
    // sender.
    QCOMPARE(order, (QStringList{"Label1", "DBGridEh1", "lab_url", "edt_sp"}));
}

void TestEasysize::roundingIsHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("4.5") << 4.5 << 4;
    QTest::newRow("5.5") << 5.5 << 6;
    // Half-way values go to the even neighbour, negative ones too, so -2.5 gives -2; 4.51 is past
    // the half and rounds up to 5.
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("4.51") << 4.51 << 5;
}

void TestEasysize::roundingIsHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

QTEST_MAIN(TestEasysize)
#include "tst_easysize.moc"
