/*
 * Tests the upgrade prompt TF_up: its captions and read-only notes, its size under ScaleRate, and
 * what its buttons do to the running client. init swaps the client-ending hook for a counter, so a
 * test checks m_ends instead of the process ending, and cleanup puts the hook back. For the
 * upgrade button, installUpdater writes a shell script at UpdaterProgram() that records its
 * arguments in a .args file beside it, and updaterArguments reads that file back. The order
 * matters: install the script, set sysmain.upurl, then click btn_save.
 */
#include "clientfixture.h"

#include "platform/widgets/messagebox.h"
#include "session/u_up.h"
#include "u_data.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

class TestUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsNotesAsPlainText();
    void sizedByScaleRate_data();
    void sizedByScaleRate();
    void laterAndCloseKeepTheClient();
    void updaterGetsUpurlAsOneArgument_data();
    void updaterGetsUpurlAsOneArgument();
    void missingUpdaterKeepsTheClient();

private:
    // A stand-in updater that writes its arguments, one a line, after their count.
    void installUpdater();
    QStringList updaterArguments();

    std::unique_ptr<ClientFixture> m_client;
    // Counts calls to the client-ending hook; 0 means the client keeps running.
    int m_ends = 0;
};

void TestUp::init()
{
    m_client = std::make_unique<ClientFixture>();
    m_ends = 0;
    setEndClientForTesting([this] { ++m_ends; });
    // Notes with markup and an ampersand, so plain-text display can be told apart from rich text.
    sysmain.svermsg = QStringLiteral("1. 新增<b>打印</b>模板\n2. 修复 & 改进");
}

void TestUp::cleanup()
{
    setEndClientForTesting({});
    m_client.reset();
}

void TestUp::installUpdater()
{
    QFile script(UpdaterProgram());
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes $# and then each argument on its own line to <script>.args, so an argument split at a
    // blank would raise the count.
    script.write("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$0.args\"\n");
    script.close();
    // The execute bit for the owner is needed for the script to start.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList TestUp::updaterArguments()
{
    QFile written(UpdaterProgram() + QStringLiteral(".args"));
    // Waits up to 5 s for a non-empty file. "not started" makes the comparison fail with a
    // readable value when the script never ran.
    if (!QTest::qWaitFor([&] { return written.exists() && written.size() > 0; }, 5000))
        return {QStringLiteral("not started")};
    written.open(QIODevice::ReadOnly);
    return QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestUp::showsNotesAsPlainText()
{
    TF_up prompt;
    auto *memo = prompt.findChild<QPlainTextEdit *>(QStringLiteral("meo_msg"));
    // The tags and ampersand come back exactly as set, so the notes are shown as plain text.
    QCOMPARE(memo->toPlainText(), sysmain.svermsg);
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->document()->documentMargin(), 5.0);
    QCOMPARE(prompt.findChild<QLabel *>(QStringLiteral("l_title"))->text(), QStringLiteral("软件升级"));
    QCOMPARE(prompt.findChild<QPushButton *>(QStringLiteral("btn_save"))->text(),
             QStringLiteral("马上升级新版本"));
    QCOMPARE(prompt.findChild<QPushButton *>(QStringLiteral("btn_save1"))->text(),
             QStringLiteral("暂时不升级"));
}

void TestUp::sizedByScaleRate_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1") << 1.0 << QSize(520, 360);
    // 520 x 360 scaled by 1.25 is exactly 650 x 450.
    QTest::newRow("1.25") << 1.25 << QSize(650, 450);
    // 520 x 0.8125 = 422.5 and 360 x 0.8125 = 292.5: halves go to the even neighbour.
    QTest::newRow("0.8125") << 0.8125 << QSize(422, 292);
}

void TestUp::sizedByScaleRate()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    ScaleRate = scale;
    TF_up prompt;
    QCOMPARE(prompt.size(), size);
    QCOMPARE(prompt.findChild<QWidget *>(QStringLiteral("img_title"))->width(), size.width());
}

void TestUp::laterAndCloseKeepTheClient()
{
    for (const char *button : {"btn_save1", "cySkinButton1"}) {
        TF_up prompt;
        prompt.show();
        // Each button must hide the prompt, and m_ends stays 0 after both.
        prompt.findChild<QAbstractButton *>(QLatin1String(button))->click();
        QVERIFY2(!prompt.isVisible(), button);
    }
    QCOMPARE(m_ends, 0);
}

void TestUp::updaterGetsUpurlAsOneArgument_data()
{
    QTest::addColumn<QString>("upurl");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("address") << "https://127.0.0.1:8443/down/notejet.fmy"
                             << QStringList{"1", "https://127.0.0.1:8443/down/notejet.fmy"};
    // An empty upurl gives a count of 0: no argument at all rather than one empty argument.
    QTest::newRow("empty: no argument") << "" << QStringList{"0"};
    QTest::newRow("blanks and shell signs stay one argument")
        << "https://x.example/a b;touch /tmp/zepo-pwned"
        << QStringList{"1", "https://x.example/a b;touch /tmp/zepo-pwned"};
}

void TestUp::updaterGetsUpurlAsOneArgument()
{
    QFETCH(QString, upurl);
    QFETCH(QStringList, arguments);
    installUpdater();
    sysmain.upurl = upurl;
    TF_up prompt;
    prompt.show();
    prompt.findChild<QPushButton *>(QStringLiteral("btn_save"))->click();
    QCOMPARE(updaterArguments(), arguments);
    QCOMPARE(m_ends, 1);
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // The file named after the semicolon must not exist, so the text reached the script as one
    // argument and was not run as a command.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/zepo-pwned")));
}

void TestUp::missingUpdaterKeepsTheClient()
{
    sysmain.upurl = QStringLiteral("https://127.0.0.1:8443/down/notejet.fmy");
    // No script is installed in this test, so the updater program does not exist.
    QVERIFY(!QFile::exists(UpdaterProgram()));
    TF_up prompt;
    prompt.show();
    prompt.findChild<QPushButton *>(QStringLiteral("btn_save"))->click();
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QCOMPARE(m_ends, 0);
    QVERIFY(prompt.isVisible());
    // StartUpdater itself also reports failure.
    QVERIFY(!StartUpdater());
}

QTEST_MAIN(TestUp)
#include "tst_u_up.moc"
