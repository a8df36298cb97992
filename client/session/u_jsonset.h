#pragma once

// Unit u_jsonset: the settings dialog "系统设置". One tab per part of the ledger's
// settings tree (product, inbound, outbound and receipt fields), and the general tab
// with this computer's display settings (hdd_set.ini) and the decimal places (main
// account only). It shows the product tab and the tab JsonsetPage chooses; each tab
// loads from the session whenever it is shown, and each save writes the session and
// sends the whole tree; OK once the service accepted a save.
//
//     JsonsetPage = 3;
//     TF_jsonset dialog(this);
//     if (dialog.exec() == QDialog::Accepted)
//         applySettings(); // the tree may have changed

#include "formscaffold.h"

#include <memory>

class CheckedReply;

namespace Ui {
class TF_jsonset;
}

class TF_jsonset : public FormDialog
{
    Q_OBJECT

public:
    // The items of box_font, whatever fonts are installed.
    static const QStringList FontNames;

    explicit TF_jsonset(QWidget *popupParent = nullptr);
    ~TF_jsonset() override;

    void FormCreate();
    void FormShow() override;
    // Loads the tab `index` from the session.
    void page_setChange(int index);
    void btn_ok1Click();
    void btn_okClick();
    void btn_ok2Click();
    void btn_ok3Click();
    void btn_moneyClick();
    void SaveDone(const CheckedReply &reply);

private:
    void loadGeneral();
    void saveFields(int tab);
    void send();

    std::unique_ptr<Ui::TF_jsonset> ui;
    bool m_showing = false;
};
