/*
 * Checks that chinese::install gives the client Chinese texts even when the system locale is C.
 * Message box standard buttons must get Chinese captions, and a calendar widget must use the
 * Chinese locale. initTestCase must run first: it confirms the C locale and installs the
 * translation the other cases depend on.
 */
#include "platform/widgets/chinese.h"

#include <QCalendarWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Run under LC_ALL=C.UTF-8, as every test is: the client speaks Chinese all the same.
class TestChinese : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void calendarInChinese();
};

void TestChinese::initTestCase()
{
    // Under another locale the checks below could pass by the system's own language and show
    // nothing about install.
    QCOMPARE(QLocale::system().language(), QLocale::C);
    QVERIFY(chinese::install());
}

void TestChinese::messageBoxButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << int(QMessageBox::Ok) << QStringLiteral("确定");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("是");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("否");
}

void TestChinese::messageBoxButtons()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    QMessageBox box(QMessageBox::Question, QStringLiteral("删除提醒"),
                    QStringLiteral("是否确认删除所选记录？"), QMessageBox::StandardButton(button));
    QVERIFY(box.button(QMessageBox::StandardButton(button)));
    // contains rather than equality, so a caption with an accelerator or extra text still passes;
    // the actual text is printed on failure.
    QVERIFY2(box.button(QMessageBox::StandardButton(button))->text().contains(caption),
             qPrintable(box.button(QMessageBox::StandardButton(button))->text()));
}

void TestChinese::calendarInChinese()
{
    QCalendarWidget calendar;
    QCOMPARE(calendar.locale().language(), QLocale::Chinese);
    // Day 1 is Monday, in its short form.
    QCOMPARE(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QCOMPARE(calendar.locale().monthName(3), QStringLiteral("三月"));
}

QTEST_MAIN(TestChinese)
#include "tst_chinese.moc"
