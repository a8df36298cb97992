#include "productreply.h"

#include "platform/core/dataset.h"

#include <QRandomGenerator>
#include <QString>

#include <cstdio>

namespace productreply {

QByteArray make(int rows)
{
    static const char *const categories[] = {"日用百货", "饮料", "食品", "五金", "文具"};
    static const char *const names[] = {"可口可乐", "农夫山泉矿泉水", "红烧牛肉面",
                                        "雪饼",     "十字螺丝刀",     "中性笔"};
    static const char *const units[] = {"瓶", "箱", "个", "包"};
    QRandomGenerator random(20240501);
    QByteArray out;
    out.reserve(rows * 170 + 100);
    out += R"({"ret":200,"data":{"code":200,"msg":"ok","items":[)";
    // Row 7 takes id 100007, category 7 % 5 = 2, number SP000007, name 7 % 6 = 1 plus "7号", size
    // 257ml, unit 7 % 4 = 3 and barcode 69 followed by 01000000007.
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            out += ',';
        // Whole cents from 1 to 49999 become a two-decimal text from 0.01 to 499.99; stock and
        // cgprice go out as JSON numbers instead.
        const QString price = QString::number(random.bounded(1, 50000) / 100.0, 'f', 2);
        out += QStringLiteral(R"({"id":"%1","b_fenlei":"%2","b_spno":"SP%3","b_spname":"%4%5号",)"
                              R"("b_spxh":"%6ml","b_spdw":"%7","b_spprice":"%8","b_kunum":%9,)"
                              R"("b_sp2num":"69%10","b_cgprice":%11})")
                   .arg(100000 + i)
                   .arg(QString::fromUtf8(categories[i % 5]))
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .arg(QString::fromUtf8(names[i % 6]))
                   .arg(i)
                   .arg(250 + i % 500)
                   .arg(QString::fromUtf8(units[i % 4]))
                   .arg(price)
                   .arg(random.bounded(0, 1000))
                   .arg(qint64(1000000000LL + i), 11, 10, QLatin1Char('0'))
                   .arg(QString::number(random.bounded(1, 40000) / 100.0, 'f', 2))
                   .toUtf8();
    }
    out += R"(]},"msg":""})";
    return out;
}

QByteArray escaped(const QByteArray &reply)
{
    const QString text = QString::fromUtf8(reply);
    QByteArray out;
    out.reserve(reply.size() * 2);
    char unit[8];
    // The loop goes by UTF-16 units, so a character beyond the BMP becomes two escapes; ASCII,
    // including quotes and backslashes that are already escaped, passes through unchanged.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            std::snprintf(unit, sizeof unit, "\\u%04x", unsigned(c.unicode()));
            out += unit;
        }
    }
    return out;
}

void defineFields(Dataset &ds)
{
    // The rows from make leave b_cbprice, b_spother1 to b_spother3 and fuser unset.
    ds.setObjectName(QStringLiteral("cds_spbase"));
    ds.addTextField(QStringLiteral("id"), 30);
    ds.addTextField(QStringLiteral("b_fenlei"), 100);
    ds.addTextField(QStringLiteral("b_spno"), 60);
    ds.addTextField(QStringLiteral("b_spname"), 120);
    ds.addTextField(QStringLiteral("b_spxh"), 100);
    ds.addField(QStringLiteral("b_cbprice"), Field::Type::Float);
    ds.addTextField(QStringLiteral("b_spother1"), 100);
    ds.addTextField(QStringLiteral("b_spdw"), 60);
    ds.addTextField(QStringLiteral("b_spother2"), 100);
    ds.addTextField(QStringLiteral("b_spother3"), 100);
    ds.addField(QStringLiteral("b_spprice"), Field::Type::Float);
    ds.addField(QStringLiteral("b_kunum"), Field::Type::Float);
    ds.addTextField(QStringLiteral("b_sp2num"), 60);
    ds.addField(QStringLiteral("b_cgprice"), Field::Type::Float);
    ds.addTextField(QStringLiteral("fuser"), 60);
}

} // namespace productreply
