#pragma once

// Unit u_spbase_log: the stock change log ("库存调整记录"), a read-only paged list of
// every stock change the service recorded: when, which product, the stock before and
// after, the reason and the account. The stock query page opens it through the main
// window's hidden button "spbase_log"; its first query leaves as it is made.

#include "pagedlistpage.h"

class TF_spbase_log : public PagedListPage
{
    Q_OBJECT

public:
    explicit TF_spbase_log(QWidget *parent = nullptr);
    ~TF_spbase_log() override;
};
