/*
 * Describes the receivable or payable statistics as one StatView for StatFrame. The flag to
 * moneyView changes only the captions of the owed and settled columns and the sheet name. The
 * method, the kind sent (MoneyType itself), the lines, the groups and the chart of the outstanding
 * amount are the same for both.
 */
#include "statistics/u_tj_ysyf.h"

#include "u_data.h"

namespace {

StatView moneyView(bool payable)
{
    StatView v;
    v.method = QStringLiteral("Wtjall.getysyftj");
    v.kind = MoneyType;
    v.dataset = QStringLiteral("cds_tjysyf");
    v.grid = QStringLiteral("DBG_tjysyf");
    v.fields = {{"xtitle", Field::Type::Text, 150},
                {"xfmoney", Field::Type::Float},
                {"xfskmoney", Field::Type::Float},
                {"xcount", Field::Type::Integer},
                {"xfqkmoney", Field::Type::Float}};
    v.columns = {{"xtitle", QStringLiteral("统计项目"), ""},
                 {"xfmoney", payable ? QStringLiteral("应付款") : QStringLiteral("应收款"), "#0.00"},
                 {"xfskmoney", payable ? QStringLiteral("已付款") : QStringLiteral("已收款"), "#0.00"},
                 {"xfqkmoney", QStringLiteral("欠款"), "#0.00"},
                 {"xcount", QStringLiteral("笔单数"), ""}};
    const QList<StatLine> dates = dateLines(QStringLiteral("fdate"));
    v.lines = {{QStringLiteral("单位名称"), QStringLiteral("fcom")},
               {QStringLiteral("制单人"), QStringLiteral("fname")}};
    v.lines << dates;
    v.lines << StatLine{QStringLiteral("所属分类"), QStringLiteral("ysyfclass")}
            << StatLine{QStringLiteral("备注"), QStringLiteral("ysyftitle")};
    // Every line becomes a group, in line order: party, maker, the date lines, class, remark.
    for (const StatLine &line : v.lines)
        v.groups << line.title;
    // The start group comes from the date lines, not from groups.first(), which is the party line.
    v.startGroup = dates.first().title;
    v.keys = {QStringLiteral("单位名称"), QStringLiteral("所属分类"), QStringLiteral("备注"),
              QStringLiteral("制单人")};
    v.series = {{{"lcs_fmoney", "欠款", FirstBarColour, 1, Placeholder}, "xfqkmoney"}};
    v.sheetName = payable ? QStringLiteral("应付款统计表") : QStringLiteral("应收款统计表");
    v.pictureName = QStringLiteral("应收应付统计图表");
    return v;
}

} // namespace

// MoneyType is read once, here: "yf" gives the payable captions, and any other value gives the
// receivable ones.
TF_tj_ysyf::TF_tj_ysyf(QWidget *parent) : StatFrame(moneyView(MoneyType == QLatin1String("yf")), parent)
{
    setObjectName(QStringLiteral("TF_tj_ysyf"));
}
