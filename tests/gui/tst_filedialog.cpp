/*
 * Tests FileDialog's static wrappers in three ways: turning pipe-separated filter strings into
 * Qt's "name (patterns)" form, a test mode where queued answers stand in for the dialog and each
 * call is recorded as a Request, and the real QFileDialog driven by DialogDriver. A test-mode test
 * first calls setTestMode(true), then queues answers, then makes its calls, then reads requests().
 * The cleanup slot turns test mode off after every test, so the real-dialog tests show an actual
 * QFileDialog.
 */
#include "dialogdriver.h"
#include "platform/widgets/filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, including after a failing one.
    void cleanup() { FileDialog::setTestMode(false); }

    void qtFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("save filter") << "Excel文件|*.xlsx;*.xls"
                                     << "Excel文件 (*.xlsx *.xls)";
        // The trailing ";" must not turn into an empty pattern.
        QTest::newRow("trailing separator") << "Excel文件|*.xlsx;*.xls;"
                                            << "Excel文件 (*.xlsx *.xls)";
        // Each name|patterns pair becomes its own filter, and the filters are joined with ";;".
        QTest::newRow("two pairs") << "图片|*.bmp|全部|*.*"
                                   << "图片 (*.bmp);;全部 (*.*)";
        QTest::newRow("empty") << ""
                               << "";
    }

    void qtFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(FileDialog::qtFilter(filter), expected);
    }

    void testModeRecordsAndAnswers()
    {
        FileDialog::setTestMode(true);
        // The get calls take queued answers in order, one per call, whether they save or open.
        // This first answer has no extension.
        FileDialog::queueFileName(QStringLiteral("/tmp/商品资料"));
        FileDialog::queueFileName(QStringLiteral("/tmp/商品资料.xlsx"));
        FileDialog::queueCancel();
        FileDialog::queueFileName(QStringLiteral("/tmp/in"));

        const QString filter = QStringLiteral("Excel文件|*.xlsx;*.xls");
        // ".xls" is appended to the extensionless answer, giving "/tmp/商品资料.xls".
        QCOMPARE(FileDialog::getSaveFileName(nullptr, QStringLiteral("表格另存为"), filter,
                                             QStringLiteral("p"), QStringLiteral(".xls")),
                 QStringLiteral("/tmp/商品资料.xls"));
        // An answer that already ends in ".xlsx" comes back unchanged.
        QCOMPARE(FileDialog::getSaveFileName(nullptr, QStringLiteral("表格另存为"), filter,
                                             QStringLiteral("p"), QStringLiteral(".xls")),
                 QStringLiteral("/tmp/商品资料.xlsx"));
        // The queued cancel answers this open call with an empty string.
        QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), filter), QString());
        QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), filter),
                 QStringLiteral("/tmp/in"));
        QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("打开"), filter),
                 QString()); // none queued

        const QList<FileDialog::Request> asked = FileDialog::requests();
        // Five requests are recorded: four answered calls plus the one made with an empty queue.
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked.first().kind, FileDialog::Kind::Save);
        QCOMPARE(asked.first().title, QStringLiteral("表格另存为"));
        QCOMPARE(asked.first().filter, filter);
        QCOMPARE(asked.first().proposedName, QStringLiteral("p"));
        QCOMPARE(asked.first().defaultExtension, QStringLiteral(".xls"));
        // lastRequest is the final call, which is the third open.
        QCOMPARE(FileDialog::lastRequest().kind, FileDialog::Kind::Open);
    }

    // The real dialog shows what it was asked and adds the default extension.
    void realSaveDialog()
    {
        QTemporaryDir dir;
        QStringList seen;
        DialogDriver dialogs;
        dialogs
            .expect<QFileDialog>([&](QFileDialog &dialog) {
                seen << dialog.windowTitle() << dialog.nameFilters().join(u'|')
                     << dialog.selectedFiles().value(0)
                     << QString::number(dialog.testOption(QFileDialog::DontConfirmOverwrite));
                dialog.selectFile(dir.filePath(QStringLiteral("导出")));
            })
            .thenAccept();
        const QString chosen = FileDialog::getSaveFileName(
            nullptr, QStringLiteral("表格另存为"), QStringLiteral("Excel文件|*.xlsx;*.xls"),
            QStringLiteral("商品资料20240305101010"), QStringLiteral(".xls"));
        QCOMPARE(seen.value(0), QStringLiteral("表格另存为"));
        QCOMPARE(seen.value(1), QStringLiteral("Excel文件 (*.xlsx *.xls)"));
        // The proposed name with the default extension is preselected. Only the end is checked
        // because the starting directory is not fixed.
        QVERIFY2(seen.value(2).endsWith(QStringLiteral("/商品资料20240305101010.xls")),
                 qPrintable(seen.value(2)));
        // "1" means the wrapper sets DontConfirmOverwrite.
        QCOMPARE(seen.value(3), QStringLiteral("1"));
        // The default extension is also appended to the name that was picked.
        QCOMPARE(chosen, dir.filePath(QStringLiteral("导出.xls")));
    }

    void realOpenDialogCancelled()
    {
        DialogDriver dialogs;
        // A rejected dialog yields an empty string, even with the trailing-separator filter.
        dialogs.expect<QFileDialog>().thenReject();
        QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("请选择要导入的Excel表格"),
                                             QStringLiteral("Excel文件|*.xlsx;*.xls;")),
                 QString());
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
