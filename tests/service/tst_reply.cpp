// The stand-in's reply bodies: raw UTF-8 with neither the control characters that only a
// \u escape could carry nor invalid bytes, whether or not a text needs cleaning.

#include "reply.h"

#include <QTest>

#include <string>

class TestReply : public QObject
{
    Q_OBJECT

private slots:
    void serialisesClean_data();
    void serialisesClean();
};

void TestReply::serialisesClean_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("clean Chinese") << QByteArray("测试商品") << QByteArray("测试商品");
    QTest::newRow("short escapes stay") << QByteArray("a\tb\nc\rd\"e\\") << QByteArray(R"(a\tb\nc\rd\"e\\)");
    QTest::newRow("control characters go") << QByteArray("颜\x01色\x1f", 8) << QByteArray("颜色");
    QTest::newRow("a NUL goes") << QByteArray("a\0b", 3) << QByteArray("ab");
    QTest::newRow("invalid bytes replaced") << QByteArray("a\xff!") << QByteArray("a\xEF\xBF\xBD!");
    QTest::newRow("cut sequence replaced")
        << QByteArray("\xE6\xB5") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
}

void TestReply::serialisesClean()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);

    const std::string raw = text.toStdString();
    const std::string clean = written.toStdString();
    Json data = reply::done("");
    data["items"] = Json::array({Json{{"b_spname", raw}, {"n", 1.5}}});
    data[raw] = raw;
    const std::string expected = R"({"ret":200,"data":{"code":200,"msg":"","items":[{"b_spname":")" + clean +
                                 R"(","n":1.5}],")" + clean + R"(":")" + clean + R"("},"msg":""})";
    QCOMPARE(QByteArray::fromStdString(reply::accepted(data)), QByteArray::fromStdString(expected));
}

QTEST_GUILESS_MAIN(TestReply)
#include "tst_reply.moc"
