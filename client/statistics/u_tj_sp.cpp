#include "statistics/u_tj_sp.h"

namespace {

StatView productView()
{
    StatView v;
    v.method = QStringLiteral("Wtjall.getsptj");
    v.dataset = QStringLiteral("cds_tjysyf");
    v.grid = QStringLiteral("DBG_tjysyf");
    v.fields = {{"xtitle", Field::Type::Text, 150},
                {"rkmoney", Field::Type::Float},
                {"ckmoney", Field::Type::Float},
                {"rknum", Field::Type::Float},
                {"cknum", Field::Type::Float}};
    // The quantity titles end in a blank, and the inbound amount has no format.
    v.columns = {{"xtitle", QStringLiteral("统计项目"), ""},
                 {"ckmoney", QStringLiteral("出库金额"), "#0.00"},
                 {"cknum", QStringLiteral("出库数量 "), ""},
                 {"rkmoney", QStringLiteral("入库金额"), ""},
                 {"rknum", QStringLiteral("入库数量 "), ""}};
    v.lines = {{QStringLiteral("单位名称"), QStringLiteral("mcom")},
               {QStringLiteral("制单人"), QStringLiteral("fname")}};
    v.keys = {QStringLiteral("单位名称"), QStringLiteral("制单人")};
    // The filter on a product's custom field is sent as the line's field of that number.
    v.section = QStringLiteral("spbase");
    v.customFields = {{"b_spother1", "d_other1"}, {"b_spother2", "d_other2"}, {"b_spother3", "d_other3"}};
    v.series = {{{"lcs_ck", "出库数量", FirstBarColour, 36, Placeholder}, "cknum"},
                {{"lcs_rk", "入库数量", FirstBarColour, 36, "请点击查询按钮生成"}, "rknum"}};
    v.sheetName = QStringLiteral("商品出入库统计");
    v.pictureName = QStringLiteral("商品出入库统计");
    return v;
}

} // namespace

TF_tj_sp::TF_tj_sp(QWidget *parent) : StatFrame(productView(), parent)
{
    setObjectName(QStringLiteral("TF_tj_sp"));
}
