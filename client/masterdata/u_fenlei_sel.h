#pragma once

// Unit u_fenlei_sel: the category picker and manager. Lists the categories of one
// kind kept on the service, hands one back, and adds, renames or deletes them.
//
// Opening it (every opener does the same):
//
//     // the kind, sent as ftype; the caption is the grid title and the title reads "请选择" + caption
//     if (const std::optional<QString> chosen = pickCategory(this, QStringLiteral("spfl"), caption))
//         pnl_b_fenlei_edt->setText(*chosen);
//     pnl_b_fenlei_edt->setFocus();                   // whatever the result
//
// Kinds: "spfl" product categories, "ck" customer and "rk" supplier classes, "ysyf"
// receivable and payable classes, "fother1".."fother3" the documents' custom header
// fields, "mother1".."mother4" the receipt and payment custom fields.
//
// As a pure manager (product management) the opener also writes its own title and
// the choose button's caption before exec(), and ignores the result:
//
//     picker.setWindowTitle(QStringLiteral("商品分类管理"));
//     picker.btn_ok()->setText(QStringLiteral("返回"));
//
// The choice always closes with Accepted; with no row (a filter that matches
// nothing) FenleiSelResult is "". Changes are stored on the service at once, each
// by its own request, and stay when the dialog is closed without a choice.

#include "formscaffold.h"
#include "platform/core/dataset.h"
#include "platform/widgets/borderlessdialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CheckedReply;
class QMenu;
class QPushButton;

namespace Ui {
class TF_fenlei_sel;
}

// The hand-over values, one each for the whole program.
extern QString FenleiSelKind;    // input: the kind code
extern QString FenleiSelCaption; // input: what the list holds, in the opener's words
extern QString FenleiSelResult;  // output: the chosen name; meaningful after Accepted only

// Sets FenleiSelKind and FenleiSelCaption and shows the picker modally over `parent`;
// FenleiSelResult when the user chose.
std::optional<QString> pickCategory(QWidget *parent, const QString &kind, const QString &caption);

class TF_fenlei_sel : public FormDialog
{
    Q_OBJECT

public:
    explicit TF_fenlei_sel(QWidget *parent = nullptr);
    ~TF_fenlei_sel() override;

    QPushButton *btn_ok() const;

    void FormCreate();
    void FormShow() override;
    void Edt_keyChange();
    void btn_okClick();
    void DBG_listDblClick();
    void btn_addClick();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    void btn_saveClick();
    void Img_closeClick();
    void ListDone(const CheckedReply &reply);
    // `row` is the row the request was sent for (none for an addition).
    void ActionDone(const CheckedReply &reply, RowHandle row);

    Dataset *cds_fenlei;
    QMenu *Pop_fenlei;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A save disables "保存" until its reply.
    void send(const QStringList &fields, RowHandle row, bool isSave);
    void showEditBox(const QString &caption, const QString &id, const QString &name);
    void hideEditBox();
    // Runs `change` on `row` when it is still there, shown or filtered out.
    void changeRow(RowHandle row, const std::function<void()> &change);

    std::unique_ptr<Ui::TF_fenlei_sel> ui;
    QString m_designTitle;
    RowHandle m_editedRow;
};
