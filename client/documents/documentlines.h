#pragma once

// What the outbound and the inbound line queries share: one read-only row per
// document line of the side, paged by the list frame. The product section of the
// settings names and hides the custom product columns and the product number; the
// field map follows, when the page is shown.

#include "pagedlistpage.h"

struct DocumentLinesSide
{
    const char *kind;        // "ck" / "rk": ftype of every request
    const char *gridName;    // "DBG_chukuson": layout section
    const char *partyTitle;  // "客户" / "供应商"
    const char *numberTitle; // "出库单号" / "入库单号"
    const char *exportName;  // "出库单明细"
};

class DocumentLines : public PagedListPage
{
    Q_OBJECT

public:
    ~DocumentLines() override;

protected:
    DocumentLines(const DocumentLinesSide &side, QWidget *parent);

    void applyColumnSettings() override;
};
