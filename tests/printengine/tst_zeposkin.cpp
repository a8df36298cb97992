// The engine as the client's print bridge uses it: loaded by path from the program folder,
// called through its exports, unloaded afterwards.

#include "enginefixture.h"
#include "zeposkin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The pointer lives only as long as the QString it came from, so each use passes it straight into
// one export call.
const char16_t *u16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// One load of the library, like one call of the bridge.
class Engine
{
public:
    // Loads the built library by absolute path. If loading fails, every export stays null, which
    // isComplete reports and errorString explains.
    Engine() : m_library(QStringLiteral(ZEPO_BIN_DIR "/libzeposkin.so"))
    {
        if (!m_library.load())
            return;
        // resolve returns null for a missing symbol, which leaves isComplete false.
        setInit = reinterpret_cast<zeposkin::SetInitFunction>(m_library.resolve("SetInit"));
        addGrid = reinterpret_cast<zeposkin::AddGridFunction>(m_library.resolve("AddGrid"));
        setGridCells = reinterpret_cast<zeposkin::SetGridCellsFunction>(m_library.resolve("SetGridCells"));
        showDesign = reinterpret_cast<zeposkin::ShowDesignFunction>(m_library.resolve("ShowDesign"));
        showPreview = reinterpret_cast<zeposkin::ShowPreviewFunction>(m_library.resolve("ShowPreview"));
        showPrint = reinterpret_cast<zeposkin::ShowPrintFunction>(m_library.resolve("ShowPrint"));
    }
    ~Engine() { unload(); }

    bool isComplete() const
    {
        return setInit && addGrid && setGridCells && showDesign && showPreview && showPrint;
    }
    QString errorString() const { return m_library.errorString(); }
    // Returns false when the library is not loaded or fails to unload. After an explicit unload,
    // the destructor's call does nothing.
    bool unload() { return m_library.isLoaded() && m_library.unload(); }

    // owner is the native id of the window the designer should sit on, or 0 for none.
    void start(const QString &title, const QString &data, zeposkin::DesignCallback callback = nullptr,
               quintptr owner = 0)
    {
        setInit(owner, u16(title), u16(data), callback);
    }
    // Rows outer, columns inner, empty cells too, as the bridge sends them.
    void send(const TestGrid &grid)
    {
        // AddGrid gives the size first, then every cell follows, empty ones too, so a 5 x 12
        // master makes 60 SetGridCells calls.
        addGrid(u16(grid.id), grid.rows, grid.cols);
        for (int row = 0; row < grid.rows; ++row) {
            for (int col = 0; col < grid.cols; ++col)
                setGridCells(u16(grid.id), col, row, u16(grid.cell(col, row)));
        }
    }

    zeposkin::SetInitFunction setInit = nullptr;
    zeposkin::AddGridFunction addGrid = nullptr;
    zeposkin::SetGridCellsFunction setGridCells = nullptr;
    zeposkin::ShowDesignFunction showDesign = nullptr;
    zeposkin::ShowPreviewFunction showPreview = nullptr;
    zeposkin::ShowPrintFunction showPrint = nullptr;

private:
    QLibrary m_library;
};

// What the design callback received, one text per call.
QList<QByteArray> g_designed;

// Copies the text into a QByteArray, so nothing kept points into memory the engine owns.
void designSaved(const char *utf8)
{
    g_designed.append(QByteArray(utf8));
}

// Runs `action` on the engine's modal window once it is up (the innermost one, when `Window` says
// which kind); the Show export blocks until the window closes, so the action must close it.
template <typename Window = QWidget>
void whenModal(const std::function<void(Window *)> &action, int settleMs = 300)
{
    // The timer has no parent and fires inside the event loop the blocking Show export runs,
    // checking every 20 ms. It deletes itself after the first hit, so a later modal does not set
    // it off again.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, action, settleMs] {
        // qobject_cast filters by Window, so a QMessageBox poll keeps waiting while only the
        // designer is modal.
        auto *modal = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        QTest::qWait(settleMs); // let the window lay out and paint its pages
        action(modal);
    });
    poll->start();
}

// Opens the designer on the system delivery note over `owner`, filled with the sample grids.
bool designDeliveryNote(const QWidget &owner)
{
    // The Engine lives only in this function, so the library is loaded and unloaded around one
    // design session. The result is false when exports are missing or unloading fails.
    Engine engine;
    if (!engine.isComplete())
        return false;
    engine.start(QStringLiteral("模板设计"), systemTemplate("ck"), designSaved, owner.winId());
    engine.send(deliveryNoteMaster());
    engine.send(deliveryNoteDetail());
    engine.showDesign();
    return engine.unload();
}

// The offscreen screen is small; shots are taken at a desktop size.
void saveScreenshot(QWidget *window, const QString &name)
{
    window->resize(1280, 800);
    QTest::qWait(400);
    const QString folder = QStringLiteral(ZEPO_BIN_DIR "/../screenshots");
    // mkpath creates the screenshots folder and any missing parents.
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name);
}

// Whether the library is still mapped into the process: an unload that leaves it there would
// hide what unloading breaks.
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // On Linux this file lists every mapped file by path, so the name still appearing means the
    // library stayed loaded.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libzeposkin.so");
}

// Taken before and after a session, so a window left behind shows up as a difference.
QSet<QWidget *> topLevels()
{
    const QWidgetList list = QApplication::topLevelWidgets();
    return QSet<QWidget *>(list.begin(), list.end());
}

} // namespace

class tst_zeposkin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void previewAndPrintWritePdf_data();
    void previewAndPrintWritePdf();
    void receiptPrintsWithoutDetail_data();
    void receiptPrintsWithoutDetail();
    void callLogRecordsEveryCall();
    void loadsAndUnloadsRepeatedly();
    void designCallbackReceivesUtf8_data();
    void designCallbackReceivesUtf8();
    void designerSavesAndLeavesNoWindow();
    void designerAsksBeforeDroppingChanges_data();
    void designerAsksBeforeDroppingChanges();
    void designerPageFitsItsPaneFromTheStart();
    void previewWindowLeavesNoWindow();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
};

// The engine writes its PDF to a fresh path in the temporary folder. The tests that need real
// windows unset ZEPOSKIN_NOWINDOW themselves. The log and design-result variables are cleared, and
// the callback record is emptied.
void tst_zeposkin::init()
{
    QVERIFY(m_dir.isValid());
    m_pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    // An old PDF is removed, so a run that writes nothing is noticed instead of being read from an
    // earlier test.
    QFile::remove(m_pdf);
    qputenv("ZEPOSKIN_NOWINDOW", "1");
    qputenv("ZEPOSKIN_PDF", m_pdf.toUtf8());
    qunsetenv("ZEPOSKIN_LOG");
    qunsetenv("ZEPOSKIN_DESIGN_RESULT");
    g_designed.clear();
}

void tst_zeposkin::cleanup()
{
    qunsetenv("ZEPOSKIN_NOWINDOW");
    qunsetenv("ZEPOSKIN_PDF");
}

// inbound sends the goods received master instead of the delivery note master. expected lists text
// that must appear in the PDF, including the capitals of 1365.00.
void tst_zeposkin::previewAndPrintWritePdf_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("inbound");
    QTest::addColumn<QStringList>("expected");

    const QStringList lines = {"不锈钢合页", "十字螺丝刀", "PH2×150", "防水胶带", "12.50", "540.00"};
    QTest::newRow("delivery note, preview")
        << systemTemplate("ck") << false << false
        << lines + QStringList{"鑫源五金店",         "王建国", "业务员", "李娜", "1365.00",
                               "壹仟叁佰陆拾伍元整", "100.00"};
    QTest::newRow("delivery note, print")
        << systemTemplate("ck") << true << false << lines + QStringList{"鑫源五金店", "CK20261216093015"};
    QTest::newRow("goods received note")
        << systemTemplate("rk") << false << true << lines + QStringList{"永固建材批发部", "RK20261216101500"};
    // An empty template makes the engine fall back to its built-in layout, which prints captions
    // such as 客户名称 and 合计金额.
    QTest::newRow("empty data: built-in layout")
        << QString() << false << false << lines + QStringList{"鑫源五金店", "客户名称", "合计金额"};
}

void tst_zeposkin::previewAndPrintWritePdf()
{
    QFETCH(QString, data);
    QFETCH(bool, print);
    QFETCH(bool, inbound);
    QFETCH(QStringList, expected);

    Engine engine;
    QVERIFY2(engine.isComplete(), qPrintable(engine.errorString()));
    engine.start(QStringLiteral("出库单打印"), data);
    engine.send(inbound ? goodsReceivedMaster() : deliveryNoteMaster());
    engine.send(deliveryNoteDetail());
    if (print)
        engine.showPrint(0);
    else
        engine.showPreview();

    const QString text = pdfText(m_pdf);
    // An empty text means either no PDF was written or pdftotext could not run.
    QVERIFY2(!text.isEmpty(), "no PDF, or pdftotext is missing");
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" missing in:\n") + text));
    // No placeholder may be left unfilled in the printed text.
    QVERIFY(!text.contains(QStringLiteral("{{")));
}

void tst_zeposkin::receiptPrintsWithoutDetail_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("receipt") << "ysmoney" << QStringList{"收款单",   "鑫源五金店", "2000.00",
                                                         "贰仟元整", "工商银行",   "张店长"};
    QTest::newRow("payment") << "yfmoney"
                             << QStringList{"付款单", "永固建材批发部", "2000.00", "贰仟元整", "十二月货款"};
}

void tst_zeposkin::receiptPrintsWithoutDetail()
{
    QFETCH(QString, module);
    QFETCH(QStringList, expected);

    const QString company =
        module == QLatin1String("ysmoney") ? QStringLiteral("鑫源五金店") : QStringLiteral("永固建材批发部");
    Engine engine;
    QVERIFY(engine.isComplete());
    engine.start(QStringLiteral("收付款单打印"), systemTemplate(module));
    // Only the master grid is sent, since receipts and payments have no detail.
    engine.send(receiptMaster(company, QStringLiteral("2000.00")));
    engine.showPreview();

    const QString text = pdfText(m_pdf);
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" missing in:\n") + text));
}

void tst_zeposkin::callLogRecordsEveryCall()
{
    const QString log = m_dir.filePath(QStringLiteral("calls.log"));
    // The PDF variable is unset, so the log is the only output checked.
    qputenv("ZEPOSKIN_LOG", log.toUtf8());
    qunsetenv("ZEPOSKIN_PDF");
    {
        Engine engine;
        QVERIFY(engine.isComplete());
        engine.start(QStringLiteral("出库单打印"), QStringLiteral("<p>a\tb\r\nc\\d</p>"), designSaved, 42);
        engine.send(TestGrid::fromRows(QStringLiteral("主表"), {{"客户名称", "电话"}, {"鑫源五金店", ""}}));
        engine.showPreview();
        engine.showPrint(1);
        engine.showDesign();
        // A SetInit with null text and no callback must be accepted and logged with empty fields
        // and null.
        engine.setInit(0, nullptr, nullptr, nullptr);
    }

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Tabs, line ends and backslashes in text are escaped as \t, \r, \n and \\, so each call stays
    // on one line. The callback is logged as set or null.
    const QStringList expected = {
        "SetInit\t42\t出库单打印\t<p>a\\tb\\r\\nc\\\\d</p>\tset",
        "AddGrid\t主表\t2\t2",
        "SetGridCells\t主表\t0\t0\t客户名称",
        "SetGridCells\t主表\t1\t0\t电话",
        "SetGridCells\t主表\t0\t1\t鑫源五金店",
        "SetGridCells\t主表\t1\t1\t",
        "ShowPreview",
        "ShowPrint\t1",
        "ShowDesign",
        "SetInit\t0\t\t\tnull",
    };
    QCOMPARE(lines, expected);
}

// Two full rounds run in one process. After each unload, the library must be gone from the memory
// map and the second load must work. Each showDesign calls back once, giving two in all.
void tst_zeposkin::loadsAndUnloadsRepeatedly()
{
    for (int round = 0; round < 2; ++round) {
        QFile::remove(m_pdf);
        Engine engine;
        QVERIFY2(engine.isComplete(), qPrintable(engine.errorString()));
        engine.start(QStringLiteral("模板设计"), systemTemplate("ck"), designSaved);
        engine.send(deliveryNoteMaster());
        engine.send(deliveryNoteDetail());
        engine.showDesign();
        engine.showPreview();
        QVERIFY(engine.unload());
        QVERIFY(!engineMapped());
        QVERIFY(pdfText(m_pdf).contains(QStringLiteral("鑫源五金店")));
    }
    QCOMPARE(g_designed.size(), 2);
}

// Without a designer result, the callback gets the template it was started with, as UTF-8 bytes.
// ZEPOSKIN_DESIGN_RESULT gives the text the callback should receive instead, here with non-ASCII
// characters.
void tst_zeposkin::designCallbackReceivesUtf8_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("designerResult");
    QTest::addColumn<QString>("expected");

    const QString edited = QStringLiteral("<p>客户：{{主表.客户名称}} ✓ ¥</p>");
    QTest::newRow("unchanged template") << systemTemplate("ysmoney") << false << systemTemplate("ysmoney");
    QTest::newRow("designer's text") << systemTemplate("ck") << true << edited;
    // An empty template still produces exactly one callback, with empty text.
    QTest::newRow("empty template") << QString() << false << QString();
}

void tst_zeposkin::designCallbackReceivesUtf8()
{
    QFETCH(QString, data);
    QFETCH(bool, designerResult);
    QFETCH(QString, expected);

    if (designerResult)
        qputenv("ZEPOSKIN_DESIGN_RESULT", expected.toUtf8());
    Engine engine;
    QVERIFY(engine.isComplete());
    engine.start(QStringLiteral("模板设计"), data, designSaved);
    engine.send(deliveryNoteMaster());
    engine.showDesign();

    QCOMPARE(g_designed.size(), 1);
    QCOMPARE(g_designed.first(), expected.toUtf8());
}

void tst_zeposkin::designerSavesAndLeavesNoWindow()
{
    qunsetenv("ZEPOSKIN_NOWINDOW");
    QWidget owner;
    owner.resize(1280, 800);
    owner.show();
    const QSet<QWidget *> before = topLevels();
    const QString edited = QStringLiteral("<p>送货单 {{主表.客户名称}}</p>\n") + systemTemplate("ck");
    QWidget *parentSeen = nullptr;
    // Edits through the real widgets, found by object name, then saves and closes, as a user
    // would.
    whenModal<QWidget>([&](QWidget *designer) {
        parentSeen = designer->parentWidget();
        auto *editor = designer->findChild<QPlainTextEdit *>(QStringLiteral("editor"));
        auto *save = designer->findChild<QPushButton *>(QStringLiteral("saveButton"));
        auto *close = designer->findChild<QPushButton *>(QStringLiteral("closeButton"));
        // If a widget is missing, the designer is closed so showDesign returns and the checks
        // below fail instead of hanging.
        if (!editor || !save || !close) {
            designer->close();
            return;
        }
        saveScreenshot(designer, QStringLiteral("zeposkin-designer.png"));
        editor->setPlainText(edited);
        save->click();
        close->click();
    });

    QVERIFY(designDeliveryNote(owner));

    QCOMPARE(parentSeen, &owner);
    // Exactly one callback, carrying the text typed into the editor.
    QCOMPARE(g_designed, QList<QByteArray>{edited.toUtf8()});
    // The designer must not stay behind as a top-level widget once the library is unloaded.
    QCOMPARE(topLevels(), before);
}

void tst_zeposkin::designerPageFitsItsPaneFromTheStart()
{
    qunsetenv("ZEPOSKIN_NOWINDOW");
    QWidget owner;
    owner.resize(1280, 800);
    owner.show();
    int pageWidth = -1;
    int paneWidth = -1;
    // Looked at as soon as it is up, before any resize could draw the pages again.
    whenModal<QDialog>(
        [&](QDialog *designer) {
            auto *pane = designer->findChild<QScrollArea *>(QStringLiteral("pageView"));
            const QList<QLabel *> pages = pane ? pane->widget()->findChildren<QLabel *>() : QList<QLabel *>();
            if (!pages.isEmpty()) {
                const QPixmap page = pages.first()->pixmap();
                // Dividing by the device pixel ratio gives logical pixels, the unit the viewport
                // width is in.
                pageWidth = qRound(page.width() / page.devicePixelRatio());
                paneWidth = pane->viewport()->width();
            }
            // reject ends the modal dialog, so showDesign can return.
            designer->reject();
        },
        0);

    QVERIFY(designDeliveryNote(owner));

    QVERIFY(pageWidth > 0);
    QVERIFY2(pageWidth <= paneWidth,
             qPrintable(QStringLiteral("page %1 px, pane %2 px").arg(pageWidth).arg(paneWidth)));
}

void tst_zeposkin::designerAsksBeforeDroppingChanges_data()
{
    // Answers are stored as int, the StandardButton value, and saved is the expected number of
    // callbacks.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("saved");

    QTest::newRow("save") << int(QMessageBox::Save) << 1;
    QTest::newRow("discard") << int(QMessageBox::Discard) << 0;
}

void tst_zeposkin::designerAsksBeforeDroppingChanges()
{
    QFETCH(int, answer);
    QFETCH(int, saved);

    qunsetenv("ZEPOSKIN_NOWINDOW");
    const QString edited = QStringLiteral("<p>{{主表.单号}}</p>");
    QString question;
    whenModal<QWidget>([&](QWidget *designer) {
        // The inner poll is armed before close(), so it is already running when closing opens the
        // question box.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            question = box->text();
            // The chosen button closes the box. Save should send the edited text to the callback,
            // and Discard nothing.
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        auto *editor = designer->findChild<QPlainTextEdit *>(QStringLiteral("editor"));
        editor->selectAll();
        editor->insertPlainText(edited); // as typed: the text is now modified
        designer->close();
    });

    // No grids are sent; the designer works on the template alone.
    Engine engine;
    QVERIFY(engine.isComplete());
    engine.start(QStringLiteral("模板设计"), systemTemplate("ck"), designSaved);
    engine.showDesign();

    QCOMPARE(question, QStringLiteral("模板已修改，是否保存？"));
    QCOMPARE(g_designed.size(), saved);
    if (saved)
        QCOMPARE(g_designed.first(), edited.toUtf8());
}

void tst_zeposkin::previewWindowLeavesNoWindow()
{
    qunsetenv("ZEPOSKIN_NOWINDOW");
    // With neither variable set, the preview opens as a real window instead of writing a PDF.
    qunsetenv("ZEPOSKIN_PDF");
    const QSet<QWidget *> before = topLevels();
    QString title;
    whenModal<QWidget>([&](QWidget *preview) {
        title = preview->windowTitle();
        saveScreenshot(preview, QStringLiteral("zeposkin-preview.png"));
        preview->close();
    });

    Engine engine;
    QVERIFY(engine.isComplete());
    engine.start(QStringLiteral("出库单打印"), systemTemplate("ck"));
    engine.send(deliveryNoteMaster());
    engine.send(deliveryNoteDetail());
    engine.showPreview();
    QVERIFY(engine.unload());

    // The window title must be the one given to SetInit.
    QCOMPARE(title, QStringLiteral("出库单打印"));
    QCOMPARE(topLevels(), before);
}

QTEST_MAIN(tst_zeposkin)
#include "tst_zeposkin.moc"
