/*
 * Tests DialogDriver, which answers modal dialogs in the way a test expects them. The cases that
 * must fail live in FailingCases and run in a child copy of this executable, chosen by
 * DIALOGDRIVER_FAILING_CASES. The parent reads the child's merged output and checks that there was
 * exactly one failure, with the expected message, reported at a line of this file. Where the
 * driver closed the dialog, it also checks that exec returned. nestedDialogsInSequence checks that
 * expectations are answered in order when a message box opens over a dialog, either inside an
 * answer or later from a timer.
 */
#include "dialogdriver.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Set for the child process that runs the cases meant to fail.
constexpr char FailingCasesVariable[] = "DIALOGDRIVER_FAILING_CASES";

void logResult(int result)
{
    // The parent looks for "exec returned 0" to see that the modal loop was ended rather than left
    // hanging.
    qInfo("exec returned %d", result);
}

} // namespace

// Each must fail, once, and end: run in a child process whose log is read.
class FailingCases : public QObject
{
    Q_OBJECT

private slots:
    void neverShownInTime()
    {
        // With a 200 ms limit and nothing shown during the 1 s wait, the driver must fail with its
        // "not shown within 200 ms" message.
        DialogDriver driver(200);
        driver.expect<QDialog>().thenAccept();
        QTest::qWait(1000);
    }

    void neverShownByTheEnd()
    {
        // The driver goes out of scope with its expectation unmet, so the failure comes from its
        // destruction.
        DialogDriver driver;
        driver.expect<QDialog>().thenAccept();
    }

    void failedCheck()
    {
        QDialog dialog;
        DialogDriver driver;
        // QFAIL inside the answer must end the case and still let exec return.
        driver.expect<QDialog>([](QDialog &) { QFAIL("check inside the answer"); }).thenAccept();
        logResult(dialog.exec());
    }

    void leftOpen()
    {
        QDialog dialog;
        DialogDriver driver(300);
        // The expectation has no closing step, so the dialog stays open after its answer and the
        // driver must close it and fail.
        driver.expect<QDialog>();
        logResult(dialog.exec());
    }

    void missingButton()
    {
        QDialog dialog;
        DialogDriver driver;
        driver.expect<QDialog>().thenClick(QStringLiteral("btn_none"));
        logResult(dialog.exec());
    }

    void unexpectedDialog()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("surprise"));
        // A driver with no expectations meets a modal dialog; it must close it and fail, naming
        // the dialog's title.
        DialogDriver driver;
        logResult(dialog.exec());
    }
};

class TestDialogDriver : public QObject
{
    Q_OBJECT

private slots:
    void failureEndsTheTestNotTheRun_data();
    void failureEndsTheTestNotTheRun();
    void nestedDialogsInSequence_data();
    void nestedDialogsInSequence();
};

void TestDialogDriver::failureEndsTheTestNotTheRun_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed"); // the dialog's modal loop was ended by the driver
    QTest::newRow("never shown in time") << "neverShownInTime"
                                         << "DialogDriver: QDialog not shown within 200 ms" << false;
    QTest::newRow("never shown by the end") << "neverShownByTheEnd"
                                            << "DialogDriver: QDialog was expected and never shown" << false;
    QTest::newRow("check inside the answer") << "failedCheck"
                                             << "check inside the answer" << true;
    QTest::newRow("left open") << "leftOpen"
                               << "DialogDriver: QDialog still open after its answer, closed" << true;
    QTest::newRow("missing button") << "missingButton"
                                    << "DialogDriver: QDialog has no button btn_none" << true;
    QTest::newRow("unexpected dialog")
        << "unexpectedDialog"
        << "DialogDriver: unexpected modal dialog QDialog \"surprise\", closed" << true;
}

void TestDialogDriver::failureEndsTheTestNotTheRun()
{
    QFETCH(QString, function);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(FailingCasesVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same executable with the function name as the only argument, so only that case
    // runs.
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY2(child.waitForFinished(60000), "the case hung");
    const QString log = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(log));
    // Exit code 1 and a single FAIL! line mean exactly one case failed, and failed only once.
    QCOMPARE(child.exitCode(), 1);
    QVERIFY2(log.count(QLatin1String("FAIL!")) == 1, qPrintable(log));
    QVERIFY2(log.contains(message), qPrintable(log));
    // Reported where the test said what it expects, not inside the driver.
    QVERIFY2(log.contains(QLatin1String("tst_dialogdriver.cpp(")), qPrintable(log));
    if (closed)
        QVERIFY2(log.contains(QLatin1String("exec returned 0")), qPrintable(log));
}

void TestDialogDriver::nestedDialogsInSequence_data()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("box from the answer") << false;
    QTest::newRow("box after the answer") << true; // as after a reply
}

// A message box over a dialog: the dialog is answered, then the box over it,
// then the dialog goes on.
void TestDialogDriver::nestedDialogsInSequence()
{
    QFETCH(bool, later);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("editor"));
    auto *save = new QPushButton(QStringLiteral("save"), &dialog);
    QMessageBox::StandardButton answered = QMessageBox::NoButton;
    const auto ask = [&] {
        answered = QMessageBox::question(&dialog, QStringLiteral("确认"), QStringLiteral("保存吗？"));
        if (answered == QMessageBox::Yes)
            dialog.accept();
    };
    // With later set, the box opens 50 ms after the click, once the editor's answer has returned,
    // as when a reply arrives.
    connect(save, &QPushButton::clicked, &dialog, [&] {
        if (later)
            QTimer::singleShot(50, &dialog, ask);
        else
            ask();
    });
    QStringList seen;
    DialogDriver driver;
    // Expectations are met in order: first the editor, whose answer clicks save, then the box
    // titled 确认, answered with Yes, which accepts the editor.
    driver.expect(DialogMatch::byObjectName(QStringLiteral("editor")), [&](QWidget *) {
        seen << QStringLiteral("editor");
        save->click();
    });
    driver
        .expect(DialogMatch::byTitle(QStringLiteral("确认")),
                [&](QWidget *box) { seen << qobject_cast<QMessageBox *>(box)->text(); })
        .thenClick(QStringLiteral("Yes"));
    // Accepted by ask's dialog.accept(), so exec returns only after both answers.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(answered, QMessageBox::Yes);
    QCOMPARE(seen, (QStringList{QStringLiteral("editor"), QStringLiteral("保存吗？")}));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // In the child process only the failing cases run; the parent runs the real tests.
    if (qEnvironmentVariableIsSet(FailingCasesVariable)) {
        FailingCases cases;
        return QTest::qExec(&cases, argc, argv);
    }
    TestDialogDriver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogdriver.moc"
