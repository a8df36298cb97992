// The stand-in's reply bodies: raw UTF-8 with neither the control characters that only a
// \u escape could carry nor invalid bytes, whether or not a text needs cleaning.

#include "reply.h"

#include <QTest>

#include <string>

// Each case compares the output of reply::accepted byte for byte with a body built by hand.
class TestReply : public QObject
{
    Q_OBJECT

private slots:
    void serialisesClean_data();
    void serialisesClean();
    void writesListAsDocument_data();
    void writesListAsDocument();
};

// Each row pairs input bytes with the exact bytes the body must hold.
void TestReply::serialisesClean_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("clean Chinese") << QByteArray("测试商品") << QByteArray("测试商品");
    // Tab, newline, return, quote and backslash keep their two-character JSON escapes.
    QTest::newRow("short escapes stay") << QByteArray("a\tb\nc\rd\"e\\") << QByteArray(R"(a\tb\nc\rd\"e\\)");
    QTest::newRow("control characters go") << QByteArray("颜\x01色\x1f", 8) << QByteArray("颜色");
    // The length 3 keeps the NUL, where the char-pointer constructor would stop.
    QTest::newRow("a NUL goes") << QByteArray("a\0b", 3) << QByteArray("ab");
    // 0xFF never occurs in UTF-8, so it becomes one replacement character, EF BF BD.
    QTest::newRow("invalid bytes replaced") << QByteArray("a\xff!") << QByteArray("a\xEF\xBF\xBD!");
    // These are the first two bytes of a three-byte sequence whose third byte is missing. Each
    // stray byte gets its own replacement character.
    QTest::newRow("cut sequence replaced")
        << QByteArray("\xE6\xB5") << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The text goes in as a key, as a top-level value and inside an array item, so cleaning is checked
// in keys and in nested values. The expected body also fixes the key order: code and msg from
// reply::done, then items, then the raw key, and the outer msg last.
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

// A list written as its rows are read gives the body that the same list held as a document gives.
void TestReply::writesListAsDocument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("clean Chinese") << QByteArray("测试商品") << 3.5;
    QTest::newRow("short escapes") << QByteArray("a\tb\nc\rd\"e\\") << 0.0;
    QTest::newRow("control characters") << QByteArray("颜\x01色\x1f", 8) << -12.0;
    QTest::newRow("invalid bytes") << QByteArray("a\xff!") << 0.1;
    QTest::newRow("cut sequence") << QByteArray("\xE6\xB5") << 1.0 / 3.0;
    QTest::newRow("empty text, large whole number") << QByteArray() << 123456789012.0;
    QTest::newRow("negative zero") << QByteArray("x") << -0.0;
    QTest::newRow("three rows over more than one piece") << QByteArray(400 * 1024, 'x') << 2.5;
}

void TestReply::writesListAsDocument()
{
    QFETCH(QByteArray, text);
    QFETCH(double, number);

    const std::string raw = text.toStdString();
    // Zero rows checks that an empty streamed list matches an empty array.
    for (const int rows : {0, 1, 3}) {
        Json held = reply::done("查询成功");
        held["fenlei"] = Json::array({Json{{"fname", raw}}});
        Json items = Json::array();
        reply::List written;
        written.start("items");
        for (int row = 0; row < rows; ++row) {
            items.push_back(Json{{"id", std::to_string(row)}, {"b_spname", raw}, {"b_kunum", number}});
            written.beginItem();
            written.add("id", std::to_string(row));
            written.add("b_spname", raw);
            written.add("b_kunum", number);
            written.endItem();
        }
        // The copy is taken before items joins held, so the streamed list is the only items member
        // in data.
        Json data = held;
        held["items"] = std::move(items);
        QCOMPARE(QByteArray::fromStdString(reply::accepted(std::move(data), std::move(written))),
                 QByteArray::fromStdString(reply::accepted(held)));
    }
}

QTEST_GUILESS_MAIN(TestReply)
#include "tst_reply.moc"
