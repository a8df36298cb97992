// JsonToDataset, DetailToJson and DatasetToJson of unit u_data.

#include "dataset.h"
#include "sumlist.h"
#include "u_data.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The product picker's rows, cut down.
void defineProducts(Dataset &ds)
{
    ds.setObjectName(QStringLiteral("cds_spbasesel"));
    ds.addTextField(QStringLiteral("id"), 30);
    ds.addTextField(QStringLiteral("b_spno"), 60);
    ds.addTextField(QStringLiteral("b_spname"), 10);
    ds.addField(QStringLiteral("b_spprice"), Field::Type::Float);
    ds.addField(QStringLiteral("b_kunum"), Field::Type::Integer);
    ds.addField(QStringLiteral("b_ok"), Field::Type::Boolean);
    ds.addField(QStringLiteral("fdate"), Field::Type::DateTime);
}

// The outbound document's lines, in their order.
void defineLines(Dataset &ds)
{
    ds.setObjectName(QStringLiteral("cds_list"));
    ds.addTextField(QStringLiteral("d_spno"), 60);
    ds.addTextField(QStringLiteral("d_spname"), 100);
    ds.addField(QStringLiteral("d_spnum"), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    ds.addField(QStringLiteral("d_spprice"), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    ds.addField(QStringLiteral("d_spmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("d_cbmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("d_cbprice"), Field::Type::Float);
    ds.open();
}

void addLine(Dataset &ds, const QVariantList &values)
{
    ds.append();
    for (int f = 0; f < values.size(); ++f)
        if (!values[f].isNull())
            ds.field(f).setText(values[f].toString());
    ds.post();
}

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

class TestDatasetJson : public QObject
{
    Q_OBJECT

private slots:
    void jsonValuesLoad_data();
    void jsonValuesLoad();
    void namesMatchExactly();
    void elementsThatAreNotObjects();
    void loadReplacesRowsAndRepaintsOnce();
    void loadKeepsLongTexts();
    void calculatedFieldsAreComputed();
    void detailToJson();
    void detailToJsonSkipsBlankLines();
    void detailToJsonEmptyAndClosed();
    void escapingKeepsJsonValid();
    void datasetToJson();
};

void TestDatasetJson::jsonValuesLoad_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("text");

    QTest::newRow("text number into float")
        << QByteArray(R"({"b_spprice":"12.50"})") << "b_spprice" << false << "12.5";
    QTest::newRow("number into float")
        << QByteArray(R"({"b_spprice":3.75})") << "b_spprice" << false << "3.75";
    QTest::newRow("negative text into float")
        << QByteArray(R"({"b_spprice":"-0.5"})") << "b_spprice" << false << "-0.5";
    QTest::newRow("text with blanks and exponent")
        << QByteArray(R"({"b_spprice":" 1e3 "})") << "b_spprice" << false << "1000";
    QTest::newRow("lone minus") << QByteArray(R"({"b_spprice":"-"})") << "b_spprice" << true << "";
    QTest::newRow("word into float") << QByteArray(R"({"b_spprice":"abc"})") << "b_spprice" << true << "";
    QTest::newRow("empty into float") << QByteArray(R"({"b_spprice":""})") << "b_spprice" << true << "";
    QTest::newRow("null") << QByteArray(R"({"b_spno":null})") << "b_spno" << true << "";
    QTest::newRow("missing member") << QByteArray(R"({})") << "b_spno" << true << "";
    QTest::newRow("bar code number into text")
        << QByteArray(R"({"b_spno":6901234567890})") << "b_spno" << false << "6901234567890";
    QTest::newRow("float into text") << QByteArray(R"({"b_spno":12.5})") << "b_spno" << false << "12.5";
    QTest::newRow("true into text") << QByteArray(R"({"b_spno":true})") << "b_spno" << false << "True";
    QTest::newRow("empty text stays text") << QByteArray(R"({"b_spno":""})") << "b_spno" << false << "";
    QTest::newRow("integer") << QByteArray(R"({"b_kunum":"42"})") << "b_kunum" << false << "42";
    QTest::newRow("huge number into integer")
        << QByteArray(R"({"b_kunum":1e300})") << "b_kunum" << true << "";
    QTest::newRow("false into Boolean") << QByteArray(R"({"b_ok":false})") << "b_ok" << false << "False";
    QTest::newRow("date text") << QByteArray(R"({"fdate":"2024-05-06 07:08:09"})") << "fdate" << false
                               << "2024-05-06 07:08:09";
    QTest::newRow("number into date") << QByteArray(R"({"fdate":20240506})") << "fdate" << true << "";
    QTest::newRow("object into text") << QByteArray(R"({"b_spno":{"a":1}})") << "b_spno" << true << "";
}

void TestDatasetJson::jsonValuesLoad()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, field);
    QFETCH(bool, null);
    QFETCH(QString, text);

    Dataset ds;
    defineProducts(ds);
    // A failure touches its own field only: the id next to it still loads.
    Json items = Json::array({Json::parse(item.constData())});
    items[0]["id"] = "7";
    QVERIFY(JsonToDataset(&ds, items));
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.field(field).isNull(), null);
    QCOMPARE(ds.field(field).text(), text);
    QCOMPARE(ds.field(QStringLiteral("id")).text(), QStringLiteral("7"));
}

void TestDatasetJson::namesMatchExactly()
{
    Dataset ds;
    defineProducts(ds);
    JsonToDataset(&ds, parse(R"([{"B_SPNO":"A1","b_spno ":"A2","b_spname":"螺丝","b_extra":"x"}])"));
    QVERIFY(ds.field(QStringLiteral("b_spno")).isNull());
    QCOMPARE(ds.field(QStringLiteral("b_spname")).text(), QStringLiteral("螺丝"));

    // Members in another order in every element still land in their fields.
    JsonToDataset(
        &ds, parse(R"([{"b_spno":"A","id":"1"},{"id":"2","b_spno":"B"},{"b_spname":"c","b_spno":"C"}])"));
    QCOMPARE(ds.text(0, 1), QStringLiteral("A"));
    QCOMPARE(ds.text(1, 0), QStringLiteral("2"));
    QCOMPARE(ds.text(1, 1), QStringLiteral("B"));
    QCOMPARE(ds.text(2, 1), QStringLiteral("C"));
    QVERIFY(ds.isNull(2, 0));
}

void TestDatasetJson::elementsThatAreNotObjects()
{
    Dataset ds;
    defineProducts(ds);
    QVERIFY(JsonToDataset(&ds, parse(R"([1, "x", null, [], {"b_spno":"A"}, true])")));
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.field(QStringLiteral("b_spno")).text(), QStringLiteral("A"));

    QVERIFY(JsonToDataset(&ds, parse(R"({"b_spno":"not an array"})")));
    QVERIFY(ds.isOpen());
    QVERIFY(ds.isEmpty());
}

void TestDatasetJson::loadReplacesRowsAndRepaintsOnce()
{
    Dataset ds;
    defineProducts(ds);
    QVERIFY(!ds.isOpen());
    JsonToDataset(&ds, parse(R"([{"b_spno":"old1"},{"b_spno":"old2"}])"));
    QVERIFY(ds.isOpen());
    ds.last();

    QSignalSpy reset(&ds, &Dataset::reset);
    QSignalSpy inserted(&ds, &Dataset::rowsInserted);
    QSignalSpy current(&ds, &Dataset::currentRowChanged);
    JsonToDataset(&ds, parse(R"([{"b_spno":"A"},{"b_spno":"B"},{"b_spno":"C"}])"));
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.row(), 0);
    QCOMPARE(ds.field(QStringLiteral("b_spno")).text(), QStringLiteral("A"));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(current.count(), 1);

    JsonToDataset(&ds, Json::array());
    QVERIFY(ds.isOpen());
    QVERIFY(ds.isEmpty());
}

void TestDatasetJson::loadKeepsLongTexts()
{
    // The editors would write a cut text back to the service: never cut what it sent.
    Dataset ds;
    defineProducts(ds); // b_spname holds 10 bytes
    JsonToDataset(&ds, parse(R"([{"b_spname":"一个名字很长的商品"}])"));
    QCOMPARE(ds.field(QStringLiteral("b_spname")).text(), QStringLiteral("一个名字很长的商品"));
}

void TestDatasetJson::calculatedFieldsAreComputed()
{
    // The receivables list: the outstanding amount is calculated, and summed in the footer.
    Dataset ds;
    ds.addField(QStringLiteral("fmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("fskmoney"), Field::Type::Float);
    ds.addCalculatedField(QStringLiteral("fqkmoney"), Field::Type::Float);
    ds.addCalculatedField(QStringLiteral("btn"), Field::Type::Text, 20);
    ds.setCalculation([](Dataset &d) {
        const Field &money = d.field(QStringLiteral("fmoney"));
        const Field &paid = d.field(QStringLiteral("fskmoney"));
        if (money.isNull() || paid.isNull())
            d.field(QStringLiteral("fqkmoney")).clear();
        else
            d.field(QStringLiteral("fqkmoney")).setDouble(money.toDouble() - paid.toDouble());
        d.field(QStringLiteral("btn")).setText(QStringLiteral("收款"));
    });
    ds.open();
    SumList sums(&ds);
    sums.addItem(QStringLiteral("fqkmoney"));

    JsonToDataset(&ds, parse(R"([{"fmoney":"100","fskmoney":"30","fqkmoney":"999","btn":"x"},
                                 {"fmoney":"50.5","fskmoney":"0.25"},{"fmoney":"10"}])"));
    QCOMPARE(ds.text(0, 2), QStringLiteral("70")); // computed, not loaded
    QCOMPARE(ds.text(0, 3), QStringLiteral("收款"));
    QCOMPARE(ds.text(1, 2), QStringLiteral("50.25"));
    QVERIFY(ds.isNull(2, 2));
    QCOMPARE(sums.value(0), 120.25);

    ds.edit();
    ds.field(QStringLiteral("fskmoney")).setDouble(50);
    ds.post();
    QCOMPARE(ds.text(0, 2), QStringLiteral("50"));
    QCOMPARE(sums.value(0), 100.25);
}

void TestDatasetJson::detailToJson()
{
    Dataset ds;
    defineLines(ds);
    addLine(ds, {"A1", "螺丝", "2", "12.5", "25", "9", "4.5"});
    addLine(ds, {QVariant(), "垫片", QVariant(), "0.333", "0.1", QVariant(), QVariant()});
    ds.last();
    const QString text = DetailToJson(&ds);
    QCOMPARE(
        text,
        QString::fromUtf8(
            R"([{"d_spno":"A1","d_spname":"螺丝","d_spnum":"2.00","d_spprice":"12.50","d_spmoney":"25","d_cbprice":"4.5"},)"
            R"({"d_spno":"","d_spname":"垫片","d_spnum":"","d_spprice":"0.33","d_spmoney":"0.1","d_cbprice":""}])"));
    QCOMPARE(ds.row(), 0);
}

void TestDatasetJson::detailToJsonSkipsBlankLines()
{
    Dataset ds;
    defineLines(ds);
    for (int i = 0; i < 3; ++i)
        addLine(ds, {"", QVariant(), "1", "1"});
    addLine(ds, {"", ""}); // an empty name is as blank as a Null one
    QCOMPARE(DetailToJson(&ds), QStringLiteral("[]"));

    ds.setRow(2);
    ds.edit();
    ds.field(QStringLiteral("d_spname")).setText(QStringLiteral("中间一行"));
    ds.post();
    const Json lines = Json::parse(DetailToJson(&ds).toStdString());
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(QString::fromStdString(lines[0]["d_spname"].get<std::string>()), QStringLiteral("中间一行"));
}

void TestDatasetJson::detailToJsonEmptyAndClosed()
{
    Dataset ds;
    defineLines(ds);
    QCOMPARE(DetailToJson(&ds), QString());
    ds.close();
    QCOMPARE(DetailToJson(&ds), QString());
    QCOMPARE(DatasetToJson(&ds), QString());
}

void TestDatasetJson::escapingKeepsJsonValid()
{
    Dataset ds;
    defineLines(ds);
    const QString name = QStringLiteral("12\" 显示器 \\ tab\t line\n bell\x07 end");
    addLine(ds, {"x", name});
    const QString text = DetailToJson(&ds);
    QVERIFY(text.contains(QStringLiteral(R"(12\" 显示器 \\ tab\t line\n bell\u0007 end)")));
    const Json lines = Json::parse(text.toStdString()); // throws when invalid
    QCOMPARE(QString::fromStdString(lines[0]["d_spname"].get<std::string>()), name);
}

void TestDatasetJson::datasetToJson()
{
    Dataset ds;
    ds.addTextField(QStringLiteral("pname"), 100);
    ds.addTextField(QStringLiteral("id"), 30);
    ds.addField(QStringLiteral("pmoney"), Field::Type::Float).setDisplayFormat(QStringLiteral("0.00"));
    ds.open();
    addLine(ds, {"甲公司", "1", "3"});
    addLine(ds, {QVariant(), "2", "4"}); // first field Null: skipped
    addLine(ds, {"", "3", QVariant()});  // first field empty: kept
    QCOMPARE(DatasetToJson(&ds),
             QString::fromUtf8(
                 R"([{"pname":"甲公司","id":"1","pmoney":"3.00"},{"pname":"","id":"3","pmoney":""}])"));

    Dataset onlyNull;
    onlyNull.addTextField(QStringLiteral("pname"), 10);
    onlyNull.open();
    addLine(onlyNull, {QVariant()});
    QCOMPARE(DatasetToJson(&onlyNull), QStringLiteral("[]"));
}

QTEST_GUILESS_MAIN(TestDatasetJson)
#include "tst_datasetjson.moc"
