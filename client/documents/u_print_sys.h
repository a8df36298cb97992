#pragma once

// Unit u_print_sys: the print-template manager "打印模板管理". It lists the service's
// templates of one module (PrintModule), copies a template into an editable one of
// the user's own, renames, designs, deletes, makes the user's default, and prints or
// previews whatever the opener put into the print grids with the chosen template.
//
// Every action request remembers the row it was sent for, and its reply changes
// that row, wherever the cursor has moved since.

#include "formscaffold.h"
#include "platform/core/dataset.h"
#include "platform/core/json.h"
#include "platform/widgets/borderlessdialog.h"
#include "u_data_handover.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

class CheckedReply;

namespace Ui {
class Tf_print_sys;
}

// Login name of the account that owns the system templates (product setting "templateowner").
QString TemplateOwnerAccount();

class Tf_print_sys : public FormDialog
{
    Q_OBJECT

public:
    explicit Tf_print_sys(QWidget *parent = nullptr);
    ~Tf_print_sys() override;

    void FormCreate();
    void ListDone(const CheckedReply &reply);
    // The designer's save: stores the text and uploads it to the template being designed.
    void DesignSaved(const char *utf8);

    void SpeedButton4Click();  // 复制为自定义模板
    void SpeedButton2Click();  // 模板设计
    void SpeedButton1Click();  // 修改名称
    void SpeedButton5Click();  // 设置默认
    void SpeedButton8Click();  // 取消默认
    void SpeedButton3Click();  // 删除模板
    void SpeedButton6Click();  // 保存模板名称
    void SpeedButton7Click();  // 关闭
    void btn_publicClick();    // 设置为公共模板
    void SpeedButton9Click();  // 打印
    void SpeedButton10Click(); // 预览
    void ATLabelLink1Click();
    void DBGridEh1CellClick();

    Dataset *cds_report;
    // Template text of the row last sent for copying.
    QString CopyRinfo;

private:
    // What a reply may do to the row its request was sent for.
    struct Target
    {
        RowHandle row;
        QString id;    // the row's id as sent
        QString title; // "edit": the name as typed
        QString rinfo; // "add": the copied template's text
    };
    // A designer's save on its way to the service.
    struct Upload
    {
        QString id;
        QString rinfo;
    };

    void ActionDone(const CheckedReply &reply, const Target &target);
    void applyMarker(const QString &marker, const Target &target, const Json &data);
    void deleted(const Target &target, const Json &data);
    void madeDefault(const Target &target, const Json &data);
    void defaultRemoved(const Target &target, const Json &data);
    void renamed(const Target &target, const Json &data);
    void copied(const Target &target, const Json &data);
    // Edits the target's row, wherever the cursor is; false when the row is gone.
    bool editTarget(const Target &target, const std::function<void()> &change);

    void send(const QStringList &fields, const Target &target);
    void sendFirstUpload();
    void sendOwnAction(const char *method, bool allowed);
    Target currentTarget() const;
    bool hasRows() const;
    QString currentText(const char *field) const;
    bool ownsOrIsOwnerAccount() const;
    bool owns() const;
    void closeNameBox();
    void runEngine(const QString &data, const QString &title, int mode);
    void printWith(const QString &title);

    // Uploads go one after another, so that the service keeps the last save; the first
    // is on its way.
    std::deque<Upload> m_uploads;
    std::unique_ptr<Ui::Tf_print_sys> ui;
};
