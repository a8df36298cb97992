/*
 * Sets up the outbound document statistics page: outboundView fills a StatView, and StatFrame does
 * all of the page's layout, querying and charting from it.
 */
#include "statistics/u_tj_chuku.h"

namespace {

StatView outboundView()
{
    StatView v;
    v.method = QStringLiteral("Wtjall.getfstocktj");
    v.kind = QStringLiteral("ck");
    v.dataset = QStringLiteral("cds_tjchuku");
    v.grid = QStringLiteral("DBG_tjchuku");
    v.fields = documentStatFields();
    v.columns = {{"xtitle", QStringLiteral("统计项目"), ""},
                 {"xfmoney", QStringLiteral("金额"), "#0.00"},
                 {"xflirun", QStringLiteral("利润"), "#0.00"},
                 {"xcount", QStringLiteral("笔单数"), ""}};
    v.lines = {{QStringLiteral("客户名称"), QStringLiteral("fcom")},
               {QStringLiteral("联系人"), QStringLiteral("fpeople")},
               {QStringLiteral("制单人"), QStringLiteral("fname")}};
    // The date lines follow the fixed lines. The grouping titles come from dateTitles, so each one
    // finds its expression in these lines.
    v.lines << dateLines(QStringLiteral("fdate"));
    v.groups = dateTitles();
    v.startGroup = v.groups.first();
    v.keys = {QStringLiteral("客户名称"), QStringLiteral("联系人"), QStringLiteral("制单人")};
    v.section = QStringLiteral("chuku");
    v.customFields = DocumentCustomFields;
    // Both series are 36 percent wide. The xfmoney series is first, so it stands left and alone
    // shows its values on the bars.
    v.series = {{{"lcs_fmoney", "金额", FirstBarColour, 36, Placeholder}, "xfmoney"},
                {{"lcs_lirun", "利润", SecondBarColour, 36, Placeholder}, "xflirun"}};
    v.sheetName = QStringLiteral("出库统计表");
    v.pictureName = QStringLiteral("出库统计图表");
    return v;
}

} // namespace

TF_tj_chuku::TF_tj_chuku(QWidget *parent) : StatFrame(outboundView(), parent)
{
    setObjectName(QStringLiteral("TF_tj_chuku"));
}
