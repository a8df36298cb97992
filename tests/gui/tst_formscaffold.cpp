// The form scaffold's creation ritual and the field tables that build a dataset and its grid.

#include "formscaffold.h"
#include "platform/core/fieldcolumn.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/fonts.h"
#include "platform/widgets/gridcolumns.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QLabel>
#include <QTest>

namespace {

// A dialog designed at 300 x 200 with one label, counting its FormShow calls.
class ProbeDialog : public FormDialog
{
public:
    // The scaling tests rely on these numbers: a 300 x 200 form and a 9 pt label at (10,20) that
    // is 100 x 30.
    explicit ProbeDialog(FormFonts fonts, FormShowRule rule) : FormDialog(nullptr, fonts, rule)
    {
        resize(300, 200);
        label = new QLabel(QStringLiteral("名称"), this);
        label->setObjectName(QStringLiteral("Label1"));
        label->setGeometry(10, 20, 100, 30);
        QFont nine = label->font();
        nine.setPointSize(9);
        label->setFont(nine);
    }
    // Counts calls so that the tests can see how often the scaffold runs FormShow under each
    // FormShowRule.
    void FormShow() override { ++shows; }
    using FormDialog::applySessionFont;
    using FormDialog::scaleForm;

    QLabel *label;
    int shows = 0;
};

class ProbePage : public FormPage
{
public:
    // A page takes no FormShowRule. The test expects it to run FormShow only on the first show.
    ProbePage() : FormPage(nullptr) {}
    void FormShow() override { ++shows; }
    int shows = 0;
};

// The entries are read back positionally as name, type, size, title, width, visible, read-only and
// kind. The "note" entry stops after size, so it gets a field but no grid column. "id" gets a
// hidden, untitled column.
const FieldColumn Fields[] = {
    {"id", Field::Type::Integer, 0, "", 40, false},
    {"name", Field::Type::Text, 60, "名称", 150},
    {"price", Field::Type::Float, 0, "单价", 80, true, true},
    {"note", Field::Type::Text, 100},
    {"total", Field::Type::Float, 0, "金额", 90, true, true, Field::Kind::Calculated},
};

} // namespace

class TestFormScaffold : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void formShowRule_data();
    void formShowRule();
    void pageRunsFormShowOnce();
    void fontRuleReachesTheResizer_data();
    void fontRuleReachesTheResizer();
    void scaleFormRecordsThenScales();
    void sessionFontIsApplied();
    void sizes();

    void fieldsInTableOrder();
    void columnsInTableOrder();
    void columnsInOwnOrder();
};

void TestFormScaffold::init()
{
    // These globals are read by formsize, and sizes() changes them. Resetting them before every
    // test keeps one test's values out of the others.
    PageWidth = 0;
    PageHeight = 0;
    ScaleRate = 1;
}

void TestFormScaffold::formShowRule_data()
{
    QTest::addColumn<FormShowRule>("rule");
    QTest::addColumn<int>("afterSecondShow");
    QTest::newRow("first show") << FormShowRule::FirstShow << 1;
    QTest::newRow("every show") << FormShowRule::EveryShow << 2;
}

void TestFormScaffold::formShowRule()
{
    QFETCH(FormShowRule, rule);
    QFETCH(int, afterSecondShow);
    ProbeDialog dialog(ScaledFonts, rule);
    QCOMPARE(dialog.shows, 0);
    dialog.show();
    QCOMPARE(dialog.shows, 1);
    dialog.hide();
    dialog.show();
    // With FirstShow, the second show does not call FormShow again, so the count stays at 1. With
    // EveryShow it reaches 2.
    QCOMPARE(dialog.shows, afterSecondShow);
}

void TestFormScaffold::pageRunsFormShowOnce()
{
    ProbePage page;
    page.show();
    page.hide();
    page.show();
    QCOMPARE(page.shows, 1);
    // The page creates its own resizer as a child named FormResizer1.
    QCOMPARE(page.FormResizer1->objectName(), QStringLiteral("FormResizer1"));
    QCOMPARE(page.FormResizer1->parent(), &page);
}

// FormFonts has to be declared as a metatype before it can be used as a QTest data column.
Q_DECLARE_METATYPE(FormFonts)

void TestFormScaffold::fontRuleReachesTheResizer_data()
{
    QTest::addColumn<FormFonts>("fonts");
    QTest::newRow("scaled") << ScaledFonts;
    QTest::newRow("small scaled") << SmallScaledFonts;
    QTest::newRow("design") << DesignFonts;
}

void TestFormScaffold::fontRuleReachesTheResizer()
{
    QFETCH(FormFonts, fonts);
    ProbeDialog dialog(fonts, FormShowRule::FirstShow);
    // The resizer's font settings are copied from the FormFonts given to the constructor.
    QCOMPARE(dialog.FormResizer1->ResizeFonts, fonts.resize);
    QCOMPARE(dialog.FormResizer1->MinFontSize, fonts.minSize);
    QCOMPARE(dialog.FormResizer1->MaxFontSize, fonts.maxSize);
    // Twice the height: the label's font follows only when the fonts are scaled.
    dialog.scaleForm(QSize(300, 400));
    // The height goes from 200 to 400, a factor of 2, so with resizing on the 9 pt label becomes
    // 18 pt.
    QCOMPARE(dialog.label->font().pointSize(), fonts.resize ? 18 : 9);
}

void TestFormScaffold::scaleFormRecordsThenScales()
{
    ProbeDialog dialog(ScaledFonts, FormShowRule::FirstShow);
    // The width goes from 300 to 600 (factor 2) and the height from 200 to 100 (factor 0.5). The
    // label at (10,20) sized 100 x 30 therefore becomes (20,10) sized 200 x 15.
    dialog.scaleForm(QSize(600, 100));
    // scaleForm records the design bounds before it scales.
    QVERIFY(dialog.FormResizer1->isRecorded());
    QCOMPARE(dialog.size(), QSize(600, 100));
    // Scaled from the design bounds, not from the resized ones.
    QCOMPARE(dialog.label->geometry(), QRect(20, 10, 200, 15));
}

void TestFormScaffold::sessionFontIsApplied()
{
    const QString saved = sysmain.font;
    sysmain.font = QStringLiteral("Noto Sans CJK SC");
    ProbeDialog dialog(ScaledFonts, FormShowRule::FirstShow);
    dialog.applySessionFont();
    // The global is restored before the compare, because a failing QCOMPARE returns at once and
    // would leave it changed.
    sysmain.font = saved;
    // The expected family comes from fonts::sessionFont itself, so the check follows whatever
    // family it resolves for this name.
    QCOMPARE(dialog.font().family(),
             fonts::sessionFont(QStringLiteral("Noto Sans CJK SC"), QFont()).family());
}

void TestFormScaffold::sizes()
{
    ProbeDialog dialog(ScaledFonts, FormShowRule::FirstShow);
    // No main window yet: no page area.
    QCOMPARE(formsize::pageOr(&dialog), QSize(300, 200));
    PageWidth = 1000;
    PageHeight = 600;
    QCOMPARE(formsize::page(), QSize(1000, 600));
    QCOMPARE(formsize::pageOr(&dialog), QSize(1000, 600));
    ScaleRate = 1.25;
    // The dialog's 300 x 200 is multiplied by ScaleRate 1.25, giving 375 x 250.
    QCOMPARE(formsize::scaled(&dialog), QSize(375, 250));
}

void TestFormScaffold::fieldsInTableOrder()
{
    Dataset rows;
    // addFields adds every entry in table order, including the entries that get no column.
    addFields(rows, Fields);
    QCOMPARE(rows.fieldCount(), 5);
    const struct
    {
        const char *name;
        Field::Type type;
        int size;
        Field::Kind kind;
    } expected[] = {
        {"id", Field::Type::Integer, 0, Field::Kind::Data},
        {"name", Field::Type::Text, 60, Field::Kind::Data},
        {"price", Field::Type::Float, 0, Field::Kind::Data},
        {"note", Field::Type::Text, 100, Field::Kind::Data},
        {"total", Field::Type::Float, 0, Field::Kind::Calculated},
    };
    for (int i = 0; i < 5; ++i) {
        const Field &field = rows.field(i);
        QCOMPARE(field.name(), QLatin1String(expected[i].name));
        QCOMPARE(field.type(), expected[i].type);
        QCOMPARE(field.size(), expected[i].size);
        QCOMPARE(field.kind(), expected[i].kind);
    }
}

void TestFormScaffold::columnsInTableOrder()
{
    Dataset rows;
    addFields(rows, Fields);
    rows.open();
    DataGrid grid;
    grid.setDataset(&rows);
    // "note", which has no title or width, gets no column, so four columns are left.
    addColumns(grid, Fields);
    // "note" has no column; "id" has a hidden one without a title.
    QCOMPARE(grid.columnCount(), 4);
    const struct
    {
        const char *field;
        const char *title;
        int width;
        bool visible;
        bool readOnly;
    } expected[] = {
        {"id", "", 40, false, false},
        {"name", "名称", 150, true, false},
        {"price", "单价", 80, true, true},
        {"total", "金额", 90, true, true},
    };
    for (int i = 0; i < 4; ++i) {
        const GridColumn &column = grid.column(i);
        QCOMPARE(column.fieldName(), QLatin1String(expected[i].field));
        QCOMPARE(column.title(), QString::fromUtf8(expected[i].title));
        QCOMPARE(column.width(), expected[i].width);
        QCOMPARE(column.isVisible(), expected[i].visible);
        QCOMPARE(column.isReadOnly(), expected[i].readOnly);
    }
}

void TestFormScaffold::columnsInOwnOrder()
{
    Dataset rows;
    addFields(rows, Fields);
    rows.open();
    DataGrid grid;
    grid.setDataset(&rows);
    // Columns follow this list of names. Fields that are not listed, such as "price" and "note",
    // get no column.
    const char *const order[] = {"total", "name", "id"};
    addColumns(grid, Fields, order);
    QStringList fields;
    for (int i = 0; i < grid.columnCount(); ++i)
        fields << grid.column(i).fieldName();
    QCOMPARE(fields, QStringList({"total", "name", "id"}));
    // Width and visibility still come from the Fields table: "total" keeps 90.
    QCOMPARE(grid.column(0).width(), 90);
    // "id" keeps its hidden setting even though it is now the last column.
    QVERIFY(!grid.column(2).isVisible());
}

QTEST_MAIN(TestFormScaffold)
#include "tst_formscaffold.moc"
