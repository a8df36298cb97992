// Renders every form of the client to PNG files, offscreen, against the demo
// ledger of a local stand-in service: zeposhots OUTPUT_FOLDER.
// scripts/screenshots.sh runs it on a screen of 1600 x 900.

#include "clientfixture.h"
#include "servicefixture.h"

#include "platform/widgets/chinese.h"
#include "platform/widgets/fonts.h"
#include "session/u_login.h"
#include "session/u_pop.h"
#include "session/u_up.h"
#include "u_data.h"
#include "u_data_ui.h"
#include "u_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QDir output;
int written = 0;

void save(QWidget *widget, const QString &name)
{
    QApplication::processEvents();
    const QString file = output.filePath(name + QStringLiteral(".png"));
    if (widget->grab().save(file)) {
        ++written;
        std::printf("%s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "zeposhots: could not write %s\n", qPrintable(file));
    }
}

// Dialogs opened from pages, each made with its opener as parent: a form that
// wants its picture taken is listed here.
struct Dialog
{
    const char *name;
    std::function<QDialog *(QWidget *opener)> make;
};

const Dialog Dialogs[] = {
    {"up", [](QWidget *opener) -> QDialog * { return new TF_up(opener); }},
};

bool logIn()
{
    Tf_login login;
    login.show();
    save(&login, QStringLiteral("login"));
    login.findChild<QWidget *>(QStringLiteral("lab_weixin"))->setFocus();
    login.lab_weixinClick();
    save(&login, QStringLiteral("login_chat_picture"));
    login.Image2Click();
    login.findChild<QLineEdit *>(QStringLiteral("s_user"))->setText(QStringLiteral("demo01"));
    login.findChild<QLineEdit *>(QStringLiteral("s_pwd"))->setText(QStringLiteral("demo123"));
    login.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    save(&login, QStringLiteral("login_typed"));
    login.btn_saveClick();
    return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }, 20000);
}

void mainWindow()
{
    Tf_main main;
    sysmain.svermsg = QStringLiteral("0"); // the prompt is taken on its own below
    main.show();
    QTest::qWait(200);
    save(&main, QStringLiteral("main_home"));

    const struct
    {
        const char *picture;
        QMenu *menu;
    } menus[] = {{"Image3", main.Pop_ruku},
                 {"Image7", main.Pop_chuku},
                 {"Image9", main.Pop_ysyf},
                 {"Image16", main.Pop_tj}};
    for (const auto &entry : menus) {
        main.Navigate(QLatin1String(entry.picture));
        save(entry.menu, QStringLiteral("menu_") + entry.menu->objectName());
        entry.menu->close();
    }

    for (const QString &item : Tf_main::PageItems()) {
        main.Navigate(item);
        QTest::qWait(500); // pages load from the service
        save(&main, QStringLiteral("page_") + item);
    }
    main.Navigate(QStringLiteral("Image2"));
    main.Lab_hideClick();
    save(&main, QStringLiteral("main_right_bar_hidden"));
    main.Lab_hideClick();

    main.Timer_up->stop(); // the prompt is taken here, not from the main window's timer
    sysmain.svermsg =
        QStringLiteral("1. 出库单模板可以设置纸张方向\n2. 商品资料导入更快\n3. 修复统计报表的合计");
    for (const Dialog &dialog : Dialogs) {
        std::unique_ptr<QDialog> form(dialog.make(&main));
        form->show();
        save(form.get(), QLatin1String(dialog.name));
    }

    HttpState(QStringLiteral("star"));
    if (PopForm)
        save(PopForm, QStringLiteral("pop"));
    HttpState(QStringLiteral("end"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zeposhots OUTPUT_FOLDER\n");
        return 2;
    }
    fonts::install();
    chinese::install();
    output = QDir(QString::fromLocal8Bit(argv[1]));
    output.mkpath(QStringLiteral("."));

    ServiceFixture service;
    if (!service.start()) {
        std::fprintf(stderr, "zeposhots: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    ClientFixture client(service.url(), service.caFile());
    if (!logIn()) {
        std::fprintf(stderr, "zeposhots: the demo login did not succeed\n");
        return 1;
    }
    mainWindow();
    std::printf("%d pictures\n", written);
    return 0;
}
