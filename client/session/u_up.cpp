/*
 * Shows the update prompt with the service's notes, and starts the updater. The prompt's button
 * and the hub's forced update both call StartUpdater. It launches the updater as a detached
 * process, then ends the client, either through a hook that tests set with setEndClientForTesting
 * or by leaving the event loop.
 */
#include "session/u_up.h"
#include "ui_u_up.h"

#include "platform/core/programfolder.h"
#include "platform/widgets/buttonlook.h"
#include "platform/widgets/messagebox.h"
#include "session/Easysize.h"
#include "u_data.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>

namespace {

// A function-local static, empty until a test sets it.
std::function<void()> &endClientHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

TF_up::TF_up(QWidget *popupParent) : FormDialog(popupParent, DesignFonts), ui(std::make_unique<Ui::TF_up>())
{
    ui->setupUi(this);
    setOutlinedLook(ui->btn_save1);
    setupTitleStrip(ui->img_title, ui->l_title, ui->cySkinButton1);
    addDragHandle(ui->Image1);
    ui->Image1->setPicture(QStringLiteral(":/zepo/update_icon.svg"));
    ui->meo_msg->document()->setDocumentMargin(5);
    connect(ui->btn_save, &QPushButton::clicked, this, &TF_up::btn_saveClick);
    connect(ui->btn_save1, &QPushButton::clicked, this, &TF_up::btn_save1Click);
    FormCreate();
}

TF_up::~TF_up() = default;

void TF_up::FormCreate()
{
    ui->l_title->setText(windowTitle());
    // The service's notes are shown as they are, never read as markup.
    ui->meo_msg->setPlainText(sysmain.svermsg);
    scaleForm(formsize::scaled(this));
}

void TF_up::btn_saveClick()
{
    StartUpdater(this);
}

void TF_up::btn_save1Click()
{
    close();
}

QString UpdaterProgram()
{
#ifdef Q_OS_WIN
    // On Windows the file name carries the .exe suffix.
    return programfolder::file(QStringLiteral("notejetup.exe"));
#else
    return programfolder::file(QStringLiteral("notejetup"));
#endif
}

bool StartUpdater(QWidget *messageParent)
{
    // An empty upurl gives no argument at all, rather than one empty argument.
    const QStringList arguments = sysmain.upurl.isEmpty() ? QStringList() : QStringList{sysmain.upurl};
    // A detached process keeps running after the client exits. On failure the user sees the
    // message and the client carries on.
    if (!QProcess::startDetached(UpdaterProgram(), arguments)) {
        MessageBox::show(QStringLiteral("升级程序启动失败，请确认软件目录中有 notejetup，或重新安装软件。"),
                         messageParent);
        return false;
    }
    // Exit code 0 makes the application's event loop return, which ends the client.
    if (endClientHook())
        endClientHook()();
    else
        QCoreApplication::exit(0);
    return true;
}

void setEndClientForTesting(std::function<void()> endClient)
{
    endClientHook() = std::move(endClient);
}
