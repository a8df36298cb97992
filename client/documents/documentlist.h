#pragma once

// What the outbound and the inbound document lists share: one header row per
// document of the side, paged by the list frame, with 增加 (a new document), 修改 (the
// current row's document in the entry form, through CurId) and 删除 (on the service,
// which takes back its stock and its receivable or payable). A list passes what
// makes its side different (DocumentListSide).

#include "pagedlistpage.h"

class QPushButton;

struct DocumentListSide
{
    const char *kind;       // "ck" / "rk": ftype of every request
    const char *gridName;   // "DBG_chukulist": layout section
    const char *settings;   // settings section of the custom columns: "chuku" / "ruku"
    const char *partyTitle; // "客户" / "供应商"
    const char *makerTitle; // "制单人" / "制单 人"
    int makerSize;          // sizes of fname and fuser
    int userSize;
    const char *exportName; // "出库单"
    const char *addButton;  // main-window component of a new document: "mchukuadd"
    const char *editButton; // that of a stored one: "chuku_addbtn"
    const char *deleteText; // text of the delete confirmation; null: none
};

class DocumentList : public PagedListPage
{
    Q_OBJECT

public:
    ~DocumentList() override;

    void btn_addClick();
    void btn_editClick();
    void btn_delClick();

    QPushButton *btn_add;
    QPushButton *btn_edit;
    QPushButton *btn_del;

protected:
    DocumentList(const DocumentListSide &side, QWidget *parent);

    void applyColumnSettings() override;

private:
    // Whether the current row may be changed: there is one, and the own-row rule allows it.
    bool currentRowMayChange();

    const DocumentListSide &m_side;
};
