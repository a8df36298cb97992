/*
 * Describes the inbound document statistics as one StatView and builds the page from it through
 * StatFrame: the service method with kind "rk", the fields and columns of the result grid, the
 * lines the user can pick, the groups and a single amount bar for the chart.
 */
#include "statistics/u_tj_ruku.h"

namespace {

StatView inboundView()
{
    StatView v;
    v.method = QStringLiteral("Wtjall.getfstocktj");
    v.kind = QStringLiteral("rk");
    v.dataset = QStringLiteral("cds_tjchuku");
    v.grid = QStringLiteral("DBG_tjchuku");
    v.fields = documentStatFields();
    v.columns = {{"xtitle", QStringLiteral("统计项目"), ""},
                 {"xfmoney", QStringLiteral("金额"), "#0.00"},
                 {"xcount", QStringLiteral("笔单数"), ""}};
    v.lines = {{QStringLiteral("供应商"), QStringLiteral("fcom")},
               {QStringLiteral("联系人"), QStringLiteral("fpeople")},
               {QStringLiteral("制单人"), QStringLiteral("fname")}};
    v.lines << dateLines(QStringLiteral("fdate"));
    v.groups = dateTitles();
    // The page starts on the first entry of dateTitles(); keys lists only the three non-date
    // lines.
    v.startGroup = v.groups.first();
    v.keys = {QStringLiteral("供应商"), QStringLiteral("联系人"), QStringLiteral("制单人")};
    v.section = QStringLiteral("ruku");
    v.customFields = DocumentCustomFields;
    v.series = {{{"lcs_fmoney", "金额", FirstBarColour, 1, Placeholder}, "xfmoney"}};
    v.sheetName = QStringLiteral("入库统计表");
    v.pictureName = QStringLiteral("入库单统计");
    return v;
}

} // namespace

TF_tj_ruku::TF_tj_ruku(QWidget *parent) : StatFrame(inboundView(), parent)
{
    setObjectName(QStringLiteral("TF_tj_ruku"));
}
