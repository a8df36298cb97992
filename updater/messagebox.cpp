/*
 * Shows the updater's messages as modal boxes. Once test mode is on, it only records their texts
 * in a process-wide store for shownTexts to return.
 */
#include "messagebox.h"

#include <QMessageBox>

namespace {
// The application title.
const QString caption = QStringLiteral("zepo销售出库单打印软件升级和修复工具");

struct TestMode
{
    bool on = false;
    QStringList shown;
};

TestMode &testMode()
{
    static TestMode mode;
    return mode;
}
} // namespace

void MessageBox::show(QWidget *parent, const QString &text)
{
    if (testMode().on) {
        testMode().shown.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    // Plain text stops any markup in a message from being rendered.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessageBox::setTestMode(bool on)
{
    testMode().on = on;
    testMode().shown.clear();
}

QStringList MessageBox::shownTexts()
{
    return testMode().shown;
}

void MessageBox::clearShown()
{
    testMode().shown.clear();
}
