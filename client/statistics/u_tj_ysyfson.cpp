/*
 * Describes the receipt or payment statistics as one StatView for StatFrame. The flag to
 * receiptView changes the amount caption, the chart series title and the sheet name. MoneyType is
 * sent as the kind to Wtjall.getysyfsontj.
 */
#include "statistics/u_tj_ysyfson.h"

#include "u_data.h"

namespace {

StatView receiptView(bool payment)
{
    StatView v;
    v.method = QStringLiteral("Wtjall.getysyfsontj");
    v.kind = MoneyType;
    v.dataset = QStringLiteral("cds_tjysyf");
    v.grid = QStringLiteral("DBG_tjysyf");
    v.fields = {{"xtitle", Field::Type::Text, 150},
                {"xfmoney", Field::Type::Float},
                {"xcount", Field::Type::Integer},
                {"xfyhmoney", Field::Type::Float}};
    v.columns = {{"xtitle", QStringLiteral("统计项目"), ""},
                 {"xfmoney", payment ? QStringLiteral("付款金额") : QStringLiteral("收款金额"), "#0.00"},
                 {"xcount", QStringLiteral("笔单数"), ""}};
    v.lines = {{QStringLiteral("单位名称"), QStringLiteral("mcom")},
               {QStringLiteral("制单人"), QStringLiteral("fname")}};
    v.lines << dateLines(QStringLiteral("mdate"));
    v.groups = dateTitles();
    // The groups are the date titles followed by party and maker, so the start group on the next
    // line is the first date title.
    v.groups << QStringLiteral("单位名称") << QStringLiteral("制单人");
    v.startGroup = v.groups.first();
    v.keys = {QStringLiteral("单位名称"), QStringLiteral("制单人")};
    v.section = QStringLiteral("money");
    // Each of the four custom fields is paired with a name equal to its own.
    v.customFields = {
        {"mother1", "mother1"}, {"mother2", "mother2"}, {"mother3", "mother3"}, {"mother4", "mother4"}};
    v.series = {
        {{"lcs_fmoney", payment ? "付款金额" : "收款金额", FirstBarColour, 36, Placeholder}, "xfmoney"}};
    v.sheetName = payment ? QStringLiteral("付款单统计表") : QStringLiteral("收款单统计表");
    v.pictureName = QStringLiteral("应收应付统计图表");
    return v;
}

} // namespace

// MoneyType is read once, when the page is built: "yf" picks the payment captions, and any other
// value picks the receipt ones.
TF_tj_ysyfson::TF_tj_ysyfson(QWidget *parent)
    : StatFrame(receiptView(MoneyType == QLatin1String("yf")), parent)
{
    setObjectName(QStringLiteral("TF_tj_ysyfson"));
}
