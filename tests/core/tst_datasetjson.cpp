// JsonToDataset, DetailToJson and DatasetToJson of unit u_data. Every JsonToDataset
// case runs three times: on the parsed array, on the reply's text (json::parseReply),
// and on that text the way the list handlers take it, checkRows first.

#include "platform/core/dataset.h"
#include "platform/core/sumlist.h"
#include "u_data.h"
#include "xhttp.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The product picker's rows, cut down.
void defineProducts(Dataset &ds)
{
    // Leaves the dataset closed, so the first load must open it, as
    // loadReplacesRowsAndRepaintsOnce checks. The field order fixes the column numbers the tests
    // pass to text(row, column): id is 0, b_spno 1, b_spname 2, and so on up to fdate at 6.
    ds.setObjectName(QStringLiteral("cds_spbasesel"));
    ds.addTextField(QStringLiteral("id"), 30);
    ds.addTextField(QStringLiteral("b_spno"), 60);
    // Only 10 bytes long, so loadKeepsLongTexts can show that a longer text sent by the service is
    // kept whole.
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
    // The "#0.00" format is why DetailToJson writes 2 as "2.00" and 0.333 as "0.33", while
    // d_spmoney, with no format, comes out as "25" and "0.1".
    ds.addField(QStringLiteral("d_spnum"), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    ds.addField(QStringLiteral("d_spprice"), Field::Type::Float).setDisplayFormat(QStringLiteral("#0.00"));
    ds.addField(QStringLiteral("d_spmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("d_cbmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("d_cbprice"), Field::Type::Float);
    // Opened here, unlike defineProducts, so lines can be appended at once and DetailToJson can be
    // called on an open but empty dataset.
    ds.open();
}

// Appends one line and fills its fields in field order. A null QVariant skips its field, which
// stays Null, while "" sets an empty text. Fields past the end of values also stay Null.
void addLine(Dataset &ds, const QVariantList &values)
{
    // The append and the closing post bracket all the setText calls, so the line is stored in one
    // step with every value it was given.
    ds.append();
    for (int f = 0; f < values.size(); ++f)
        if (!values[f].isNull())
            ds.field(f).setText(values[f].toString());
    ds.post();
}

// Wraps the array in a whole reply, with ret and code 200 and the rows at data.items. A "msg"
// member follows the list, so the list is never the last thing in the text.
QByteArray replyWith(const QByteArray &items)
{
    return R"({"ret":200,"data":{"code":200,"items":)" + items + R"(},"msg":""})";
}

// Loads the array `items` the way of this run: as a parsed array, or as the text of a
// reply the way the list handlers read it.
void load(Dataset &ds, const QByteArray &items)
{
    // Reads the global row of initTestCase_data that is running, so one test body covers all three
    // ways of reading.
    QFETCH_GLOBAL(bool, asText);
    QFETCH_GLOBAL(bool, checked);
    if (checked) {
        // checkRows reads the rows against ds first, and JsonToDataset then takes them by move.
        // This is the only branch that passes CheckedRows.
        const json::Reply reply = json::parseReply(replyWith(items), {"data", "items"});
        CheckedRows rows = checkRows(ds, reply.rows());
        QVERIFY(JsonToDataset(&ds, std::move(rows)));
    } else if (asText) {
        QVERIFY(JsonToDataset(&ds, json::parseReply(replyWith(items), {"data", "items"}).rows()));
    } else {
        // Has no reply around the array: the items text itself is parsed as the whole document.
        QVERIFY(JsonToDataset(&ds, Json::parse(items.constData())));
    }
}

// The item with an "id" member in front.
QByteArray withId(const QByteArray &item)
{
    // "{}" is handled apart because splicing it would leave a trailing comma, {"id":"7",}. Any
    // other item drops its "{", so {"b_spno":1} becomes {"id":"7","b_spno":1}.
    return item == "{}" ? QByteArray(R"({"id":"7"})") : R"({"id":"7",)" + item.mid(1);
}

// Lets test bodies branch on the global row outside load(), where QFETCH_GLOBAL is otherwise
// needed inline.
bool readsAsText()
{
    QFETCH_GLOBAL(bool, asText);
    return asText;
}

bool checksFirst()
{
    QFETCH_GLOBAL(bool, checked);
    return checked;
}

} // namespace

// Each slot runs once for each row of initTestCase_data: parsed, text and checked text. Slots that
// only fit some rows QSKIP or return early for the others.
class TestDatasetJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void jsonValuesLoad_data();
    void jsonValuesLoad();
    void namesMatchExactly();
    void elementsThatAreNotObjects();
    void loadReplacesRowsAndRepaintsOnce();
    void checkedRowsWaitUntilShown();
    void loadKeepsLongTexts();
    void calculatedFieldsAreComputed();
    void malformedRowsLeaveTheDatasetEmpty_data();
    void malformedRowsLeaveTheDatasetEmpty();
    void replyKeepsAllButTheRows();
    void utf8Texts_data();
    void utf8Texts();
    void escapesUndoneBeforeTheRows_data();
    void escapesUndoneBeforeTheRows();
    void rowsPathMissingOrNotAList_data();
    void rowsPathMissingOrNotAList();
    void rowCount();
    void detailToJson();
    void detailToJsonSkipsBlankLines();
    void detailToJsonEmptyAndClosed();
    void escapingKeepsJsonValid();
    void datasetToJson();
};

// Global data: every test function below runs once for each of these three rows. No row sets
// checked without asText, so the checked branch of load() always reads text.
void TestDatasetJson::initTestCase_data()
{
    QTest::addColumn<bool>("asText");
    QTest::addColumn<bool>("checked");
    QTest::newRow("parsed") << false << false;
    QTest::newRow("text") << true << false;
    QTest::newRow("checked text") << true << true;
}

// Each row loads one object. field names the field that is checked, null says whether it must end
// up Null, and text gives the text it must show.
void TestDatasetJson::jsonValuesLoad_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("text");

    // A float given as text reads as a number and shows without trailing zeros, so "12.50" shows
    // as 12.5.
    QTest::newRow("text number into float")
        << QByteArray(R"({"b_spprice":"12.50"})") << "b_spprice" << false << "12.5";
    QTest::newRow("number into float")
        << QByteArray(R"({"b_spprice":3.75})") << "b_spprice" << false << "3.75";
    QTest::newRow("negative text into float")
        << QByteArray(R"({"b_spprice":"-0.5"})") << "b_spprice" << false << "-0.5";
    // Blanks around a number in text are allowed: " 1e3 " reads as 1000.
    QTest::newRow("text with blanks and exponent")
        << QByteArray(R"({"b_spprice":" 1e3 "})") << "b_spprice" << false << "1000";
    // Text that is not a number turns the float field Null rather than zero. The other members of
    // the row still load.
    QTest::newRow("lone minus") << QByteArray(R"({"b_spprice":"-"})") << "b_spprice" << true << "";
    QTest::newRow("word into float") << QByteArray(R"({"b_spprice":"abc"})") << "b_spprice" << true << "";
    QTest::newRow("empty into float") << QByteArray(R"({"b_spprice":""})") << "b_spprice" << true << "";
    QTest::newRow("null") << QByteArray(R"({"b_spno":null})") << "b_spno" << true << "";
    QTest::newRow("missing member") << QByteArray(R"({})") << "b_spno" << true << "";
    // A number that fits the integers keeps all its digits in a text field. Numbers past the
    // integers take float form instead, as in "past the integers into text" below.
    QTest::newRow("bar code number into text")
        << QByteArray(R"({"b_spno":6901234567890})") << "b_spno" << false << "6901234567890";
    QTest::newRow("float into text") << QByteArray(R"({"b_spno":12.5})") << "b_spno" << false << "12.5";
    // Booleans read as the words True and False, whatever the type of the field.
    QTest::newRow("true into text") << QByteArray(R"({"b_spno":true})") << "b_spno" << false << "True";
    QTest::newRow("empty text stays text") << QByteArray(R"({"b_spno":""})") << "b_spno" << false << "";
    QTest::newRow("integer") << QByteArray(R"({"b_kunum":"42"})") << "b_kunum" << false << "42";
    // A value past the integer range turns an integer field Null. A float that fits is cut to its
    // whole part, so 2.5 gives "2" further down.
    QTest::newRow("huge number into integer")
        << QByteArray(R"({"b_kunum":1e300})") << "b_kunum" << true << "";
    QTest::newRow("false into Boolean") << QByteArray(R"({"b_ok":false})") << "b_ok" << false << "False";
    QTest::newRow("date text") << QByteArray(R"({"fdate":"2024-05-06 07:08:09"})") << "fdate" << false
                               << "2024-05-06 07:08:09";
    QTest::newRow("number into date") << QByteArray(R"({"fdate":20240506})") << "fdate" << true << "";
    // Objects and lists cannot go into a text field and leave it Null. The nested case also puts
    // "]" inside a string and an "items" name inside the value, to test that the reader tracks
    // nesting.
    QTest::newRow("object into text") << QByteArray(R"({"b_spno":{"a":1}})") << "b_spno" << true << "";
    QTest::newRow("nested lists into text")
        << QByteArray(R"({"b_spno":[[1,{"items":[2]}],"]"]})") << "b_spno" << true << "";
    QTest::newRow("escapes") << QByteArray(R"({"b_spno":"a\"b\\c\/d\b\f\n\r\t\u00e9\u4e2d"})") << "b_spno"
                             << false << QString::fromUtf8("a\"b\\c/d\b\f\n\r\t\u00e9\u4e2d");
    QTest::newRow("surrogate pair") << QByteArray(R"({"b_spno":"x\ud83d\ude00y"})") << "b_spno" << false
                                    << QString::fromUtf8("x\xF0\x9F\x98\x80y");
    QTest::newRow("NUL escape") << QByteArray(R"({"b_spno":"a\u0000b"})") << "b_spno" << false
                                << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("escaped member name") << QByteArray(R"({"b_sp\u006eo":"A"})") << "b_spno" << false << "A";
    // With repeated names the last member wins, even when an earlier one is null.
    QTest::newRow("last of two members wins")
        << QByteArray(R"({"b_spno":"A","b_spno":null,"b_spno":"C"})") << "b_spno" << false << "C";
    // These two rows are the ends of the 64-bit signed range, and both load exactly. One more, in
    // the next row, turns the field Null.
    QTest::newRow("largest integer") << QByteArray(R"({"b_kunum":9223372036854775807})") << "b_kunum" << false
                                     << "9223372036854775807";
    QTest::newRow("smallest integer")
        << QByteArray(R"({"b_kunum":-9223372036854775808})") << "b_kunum" << false << "-9223372036854775808";
    QTest::newRow("past the integers into integer")
        << QByteArray(R"({"b_kunum":9223372036854775808})") << "b_kunum" << true << "";
    // Past the integers a number becomes a float. The expected texts show floats to 15 significant
    // digits: 18446744073709551616 gives 1.84467440737096E19 here, and 0.30000000000000004 gives
    // 0.3 further down.
    QTest::newRow("past the integers into float") << QByteArray(R"({"b_spprice":18446744073709551616})")
                                                  << "b_spprice" << false << "1.84467440737096E19";
    QTest::newRow("past the integers into text")
        << QByteArray(R"({"b_spno":-9223372036854775809})") << "b_spno" << false << "-9.22337203685478E18";
    // Minus zero shows as plain "0".
    QTest::newRow("minus zero into text") << QByteArray(R"({"b_spno":-0})") << "b_spno" << false << "0";
    QTest::newRow("exponent into float")
        << QByteArray(R"({"b_spprice":12.5E-1})") << "b_spprice" << false << "1.25";
    // 1e-400 underflows to 0 and loads. 1e400, by contrast, makes the whole reply malformed in
    // malformedRowsLeaveTheDatasetEmpty_data.
    QTest::newRow("tiny float") << QByteArray(R"({"b_spprice":1e-400})") << "b_spprice" << false << "0";
    QTest::newRow("15 digits") << QByteArray(R"({"b_spprice":-0.123456789012345})") << "b_spprice" << false
                               << "-0.123456789012345";
    QTest::newRow("17 digits") << QByteArray(R"({"b_spprice":0.30000000000000004})") << "b_spprice" << false
                               << "0.3";
    QTest::newRow("float into integer") << QByteArray(R"({"b_kunum":2.5})") << "b_kunum" << false << "2";
    QTest::newRow("true into Boolean") << QByteArray(R"({"b_ok":true})") << "b_ok" << false << "True";
    QTest::newRow("text into Boolean") << QByteArray(R"({"b_ok":"false"})") << "b_ok" << false << "False";
    QTest::newRow("true into date") << QByteArray(R"({"fdate":true})") << "fdate" << true << "";
    QTest::newRow("null into integer") << QByteArray(R"({"b_kunum":null})") << "b_kunum" << true << "";
    QTest::newRow("text with blanks into integer")
        << QByteArray(R"({"b_kunum":" -12 "})") << "b_kunum" << false << "-12";
    // Tabs, CR LF and blanks between tokens are allowed. The extra member "x", which holds an
    // empty list and has no field, is ignored.
    QTest::newRow("blanks between tokens")
        << QByteArray("{ \"b_spno\" :\t\"A\"\r\n, \"x\" : [ ] }") << "b_spno" << false << "A";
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
    load(ds, "[" + withId(item) + "]");
    // Exactly one row, whatever happened to the field under test.
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.field(field).isNull(), null);
    QCOMPARE(ds.field(field).text(), text);
    // id loads beside the field under test; withId puts it in front of every item.
    QCOMPARE(ds.field(QStringLiteral("id")).text(), QStringLiteral("7"));
}

void TestDatasetJson::namesMatchExactly()
{
    Dataset ds;
    defineProducts(ds);
    // Names match only exactly, so "B_SPNO" (other case) and "b_spno " (trailing blank) leave
    // b_spno Null. b_extra, which has no field, is dropped.
    load(ds, R"([{"B_SPNO":"A1","b_spno ":"A2","b_spname":"螺丝","b_extra":"x"}])");
    QVERIFY(ds.field(QStringLiteral("b_spno")).isNull());
    QCOMPARE(ds.field(QStringLiteral("b_spname")).text(), QStringLiteral("螺丝"));

    // Members in another order in every element still land in their fields.
    load(ds, R"([{"b_spno":"A","id":"1"},{"id":"2","b_spno":"B"},{"b_spname":"c","b_spno":"C"}])");
    // Column 1 is b_spno and column 0 is id, so each row is read by position whatever order its
    // members came in.
    QCOMPARE(ds.text(0, 1), QStringLiteral("A"));
    QCOMPARE(ds.text(1, 0), QStringLiteral("2"));
    QCOMPARE(ds.text(1, 1), QStringLiteral("B"));
    QCOMPARE(ds.text(2, 1), QStringLiteral("C"));
    // The third element has no id member, so its column 0 stays Null. This load also replaced the
    // row from the first one.
    QVERIFY(ds.isNull(2, 0));
}

void TestDatasetJson::elementsThatAreNotObjects()
{
    Dataset ds;
    defineProducts(ds);
    // Eight elements, only two of them objects: {"b_spno":"A"} and {}. The object inside the
    // nested list is not a row of its own.
    const QByteArray items = R"([1, "x", null, [{"b_spno":"in a list"}], {"b_spno":"A"}, true, -2.5e3, {}])";
    if (checksFirst()) {
        // A handler's list holds rows only: another element fails the reply, and the
        // rows shown stay.
        load(ds, R"([{"b_spno":"old"}])");
        // Both lists fail, whether the non-object comes before or after a valid row. In both cases
        // the dataset still holds its single "old" row.
        for (const QByteArray &list : {items, QByteArray(R"([{"b_spno":"A"}, 1])")}) {
            const json::Reply reply = json::parseReply(replyWith(list), {"data", "items"});
            QVERIFY_THROWS_EXCEPTION(ReplyError, checkRows(ds, reply.rows()));
            QCOMPARE(ds.recordCount(), 1);
            QCOMPARE(ds.text(0, 1), QStringLiteral("old"));
        }
        return;
    }
    // Outside the handlers' road the non-objects are skipped, which leaves two rows: "A", then the
    // empty object with b_spno Null.
    load(ds, items);
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.field(QStringLiteral("b_spno")).text(), QStringLiteral("A"));
    QVERIFY(ds.isNull(1, 1));

    // Only the parsed run can pass a document that is no array. JsonToDataset still returns true,
    // opens the dataset and loads no rows.
    if (!readsAsText()) {
        QVERIFY(JsonToDataset(&ds, Json::parse(R"({"b_spno":"not an array"})")));
        QVERIFY(ds.isOpen());
        QVERIFY(ds.isEmpty());
    }
}

void TestDatasetJson::loadReplacesRowsAndRepaintsOnce()
{
    Dataset ds;
    defineProducts(ds);
    QVERIFY(!ds.isOpen());
    load(ds, R"([{"b_spno":"old1"},{"b_spno":"old2"}])");
    QVERIFY(ds.isOpen());
    // Moves off row 0, so that the reload going back to row 0 is a real change of the current row.
    ds.last();

    QSignalSpy reset(&ds, &Dataset::reset);
    QSignalSpy inserted(&ds, &Dataset::rowsInserted);
    QSignalSpy current(&ds, &Dataset::currentRowChanged);
    load(ds, R"([{"b_spno":"A"},{"b_spno":"B"},{"b_spno":"C"}])");
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.row(), 0);
    QCOMPARE(ds.field(QStringLiteral("b_spno")).text(), QStringLiteral("A"));
    // Exactly one reset and no per-row rowsInserted: three rows repaint once. The single
    // currentRowChanged is the move back to row 0.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(current.count(), 1);

    // An array with blanks in it still opens the dataset and leaves it empty.
    load(ds, " [ ] ");
    QVERIFY(ds.isOpen());
    QVERIFY(ds.isEmpty());
}

void TestDatasetJson::checkedRowsWaitUntilShown()
{
    if (!checksFirst())
        QSKIP("the handlers' road only");
    Dataset ds;
    defineProducts(ds);
    load(ds, R"([{"b_spno":"old1"},{"b_spno":"old2"}])");
    const int spno = ds.field(QStringLiteral("b_spno")).index();
    // Only the "old2" row passes the filter, which is why recordCount is 1 below although two rows
    // were loaded.
    ds.setFilter([spno](const RowView &row) { return row.text(spno) == QLatin1String("old2"); });
    QSignalSpy reset(&ds, &Dataset::reset);

    // Read in full, and not shown until the handler says so.
    const json::Reply reply =
        json::parseReply(replyWith(R"([{"b_spno":"A"},{"b_spno":"B"},{"b_spno":"C"}])"), {"data", "items"});
    // checkRows reads all three rows but leaves the dataset alone: the count, the visible row and
    // the reset spy are unchanged.
    CheckedRows rows = checkRows(ds, reply.rows());
    QCOMPARE(rows.count(), 3);
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(0, spno), QStringLiteral("old2"));
    QCOMPARE(reset.count(), 0);

    // Shown at once, under the filter too, as loaded rows are.
    QVERIFY(JsonToDataset(&ds, std::move(rows)));
    // All three rows count, although none of them has the text "old2" that the filter asks for.
    QCOMPARE(ds.recordCount(), 3);
    QCOMPARE(ds.text(2, spno), QStringLiteral("C"));
    QCOMPARE(ds.row(), 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rows.count(), 0);

    // Rows of other fields never land in the dataset.
    Dataset other;
    other.addField(QStringLiteral("b_spno"), Field::Type::Float);
    other.open();
    const json::Reply one = json::parseReply(replyWith(R"([{"b_spno":1}])"), {"data", "items"});
    QVERIFY_THROWS_EXCEPTION(DatasetError, JsonToDataset(&ds, checkRows(other, one.rows())));
}

void TestDatasetJson::loadKeepsLongTexts()
{
    // The editors would write a cut text back to the service: never cut what it sent.
    Dataset ds;
    defineProducts(ds); // b_spname holds 10 bytes
    // Nine characters, 27 bytes in UTF-8, well past the field's 10 bytes.
    load(ds, R"([{"b_spname":"一个名字很长的商品"}])");
    QCOMPARE(ds.field(QStringLiteral("b_spname")).text(), QStringLiteral("一个名字很长的商品"));
}

void TestDatasetJson::calculatedFieldsAreComputed()
{
    // The receivables list: the outstanding amount is calculated, and summed in the footer.
    Dataset ds;
    ds.addField(QStringLiteral("fmoney"), Field::Type::Float);
    ds.addField(QStringLiteral("fskmoney"), Field::Type::Float);
    // Calculated fields are filled by the calculation below, never from the rows. The column
    // numbers used below follow this order: fmoney 0, fskmoney 1, fqkmoney 2, btn 3.
    ds.addCalculatedField(QStringLiteral("fqkmoney"), Field::Type::Float);
    ds.addCalculatedField(QStringLiteral("btn"), Field::Type::Text, 20);
    // Runs for each row. fqkmoney is fmoney minus fskmoney, or Null when either is Null.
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
    // Keeps a running total of fqkmoney over the rows, read with value(0).
    SumList sums(&ds);
    sums.addItem(QStringLiteral("fqkmoney"));

    // Row 0 sends fqkmoney 999 and btn "x", and the calculation overwrites both: 100 - 30 = 70.
    // Row 1 gives 50.5 - 0.25 = 50.25. Row 2 has no fskmoney, so it stays Null.
    load(ds, R"([{"fmoney":"100","fskmoney":"30","fqkmoney":"999","btn":"x"},
                 {"fmoney":"50.5","fskmoney":"0.25"},{"fmoney":"10"}])");
    QCOMPARE(ds.text(0, 2), QStringLiteral("70")); // computed, not loaded
    QCOMPARE(ds.text(0, 3), QStringLiteral("收款"));
    QCOMPARE(ds.text(1, 2), QStringLiteral("50.25"));
    QVERIFY(ds.isNull(2, 2));
    // 70 + 50.25; the Null row adds nothing.
    QCOMPARE(sums.value(0), 120.25);

    // Edits row 0, the current row after the load. Paying 50 makes it 100 - 50 = 50, and the total
    // becomes 50 + 50.25 = 100.25.
    ds.edit();
    ds.field(QStringLiteral("fskmoney")).setDouble(50);
    ds.post();
    QCOMPARE(ds.text(0, 2), QStringLiteral("50"));
    QCOMPARE(sums.value(0), 100.25);
}

void TestDatasetJson::malformedRowsLeaveTheDatasetEmpty_data()
{
    QTest::addColumn<QByteArray>("reply");

    // Has no closing brackets. Each row supplies its own end, so a fault can sit inside the list
    // or after it.
    const QByteArray head = R"({"ret":200,"data":{"code":200,"items":)";
    QTest::newRow("list cut short") << head + R"([{"b_spno":"A"},{"b_spno":"B")";
    QTest::newRow("text not closed") << head + R"([{"b_spno":"A}]}})";
    QTest::newRow("control character in a text") << head + "[{\"b_spno\":\"A\tB\"}]}}";
    QTest::newRow("unknown escape") << head + R"([{"b_spno":"\x41"}]}})";
    QTest::newRow("short unicode escape") << head + R"([{"b_spno":"\u41"}]}})";
    QTest::newRow("high surrogate alone") << head + R"([{"b_spno":"\ud83d"}]}})";
    QTest::newRow("high surrogate and a letter") << head + R"([{"b_spno":"\ud83dx"}]}})";
    QTest::newRow("low surrogate alone") << head + R"([{"b_spno":"\ude00"}]}})";
    QTest::newRow("leading zero") << head + R"([{"b_kunum":01}]}})";
    QTest::newRow("point without digits") << head + R"([{"b_kunum":1.}]}})";
    QTest::newRow("exponent without digits") << head + R"([{"b_kunum":1e+}]}})";
    QTest::newRow("plus sign") << head + R"([{"b_kunum":+1}]}})";
    QTest::newRow("lone minus") << head + R"([{"b_kunum":-}]}})";
    QTest::newRow("number too large") << head + R"([{"b_kunum":1e400}]}})";
    QTest::newRow("word in capitals") << head + R"([{"b_ok":True}]}})";
    QTest::newRow("cut word") << head + R"([{"b_ok":tru}]}})";
    QTest::newRow("comma before the end") << head + R"([{"b_spno":"A"},]}})";
    QTest::newRow("colon missing") << head + R"([{"b_spno" "A"}]}})";
    QTest::newRow("name not a text") << head + R"([{b_spno:"A"}]}})";
    QTest::newRow("bad value in a nested list") << head + R"([{"b_spno":[1,2,]}]}})";
    QTest::newRow("bad element that is no row") << head + R"([{"b_spno":"A"},[nul]]}})";
    QTest::newRow("brackets crossed") << head + R"([{"b_spno":"A"]}]}})";
    // The list itself is well formed; the fault lies in the reply after it.
    QTest::newRow("rest of the reply broken") << head + R"([{"b_spno":"A"}]},"msg":})";
}

void TestDatasetJson::malformedRowsLeaveTheDatasetEmpty()
{
    QFETCH(QByteArray, reply);
    // The parser of whole replies refuses them all; the list's text must be as strict.
    QVERIFY_THROWS_EXCEPTION(ReplyError, json::parse(reply));
    // The parsed run has no reply text to read, so it ends here.
    if (!readsAsText())
        return;

    Dataset ds;
    defineProducts(ds);
    load(ds, R"([{"b_spno":"old"}])");
    // Tells whether parseReply itself threw, or only the reading of its rows later on.
    bool parsed = false;
    try {
        const json::Reply read = json::parseReply(reply, {"data", "items"});
        parsed = true;
        if (checksFirst())
            checkRows(ds, read.rows());
        else
            JsonToDataset(&ds, read.rows());
        QFAIL("malformed text was read");
    } catch (const ReplyError &) {
    }
    // Whichever step threw, the dataset stays open and is not left in edit state.
    QVERIFY(ds.isOpen());
    QVERIFY(!ds.isEditing());
    if (parsed && !checksFirst()) // the rows' own text: neither the old rows nor part of the new ones
        QVERIFY(ds.isEmpty());
    else // the reply around them, or rows checked first: the handler ends before it shows any
        QCOMPARE(ds.recordCount(), 1);
}

void TestDatasetJson::replyKeepsAllButTheRows()
{
    if (!readsAsText())
        QSKIP("reads the reply's text only");
    // Lists named "items" off the path, a nested "items" and a later "msg" all stay in
    // the tree; the list itself is text, an empty array in the tree.
    const QByteArray text = R"( {"ret":"200","items":[9],"data":{"x":{"items":[8]},"code":200,)"
                            R"("fenlei":[{"fname":"饮料"}],"it\u0065ms":[{"b_spno":"A",)"
                            R"("items":[{"b_spno":"deeper"}]},{"b_spno":)"
                            "\"]}\\\"[\""
                            R"(}],"page":1},)"
                            R"("msg":"ok"} )";
    const json::Reply reply = json::parseReply(text, {"data", "items"});
    // In the tree the list read as rows is an empty array under the unescaped name. Everything
    // else is kept, and the blanks are dropped.
    QCOMPARE(json::dump(reply.root()),
             QString::fromUtf8(R"({"ret":"200","items":[9],"data":{"x":{"items":[8]},"code":200,)"
                               R"("fenlei":[{"fname":"饮料"}],"items":[],"page":1},"msg":"ok"})"));
    // ret here is the text "200", and the reply still counts as OK.
    QVERIFY(ReplyOk(reply.root()));
    // The "items" list inside the first row does not add rows: two objects only.
    QCOMPARE(reply.rows().objectCount(), 2);

    Dataset ds;
    defineProducts(ds);
    JsonToDataset(&ds, reply.rows());
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.text(0, 1), QStringLiteral("A"));
    QCOMPARE(ds.text(1, 1), QStringLiteral("]}\"["));

    // A later member of the same name replaces the list, as in the tree.
    const json::Reply twice = json::parseReply(
        R"({"data":{"items":[{"b_spno":"A"}],"items":[{"b_spno":"B"}]}})", {"data", "items"});
    // Two lists under data.items: the later one replaces the earlier, so one row "B".
    JsonToDataset(&ds, twice.rows());
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(0, 1), QStringLiteral("B"));

    // Ill-formed UTF-8 in the rows reads as the tree of the same text has it.
    const QByteArray bad = "{\"data\":{\"items\":[{\"b_spno\":\"A\xED\xA0\x80\xFF\"}]},\"m\":\"\xC3\"}";
    const json::Reply badReply = json::parseReply(bad, {"data", "items"});
    JsonToDataset(&ds, badReply.rows());
    const Json tree = json::parse(QString::fromUtf8(bad));
    QCOMPARE(ds.text(0, 1), json::text(tree["data"]["items"][0], "b_spno"));
    QCOMPARE(json::text(badReply.root(), "m"), json::text(tree, "m"));
}

void TestDatasetJson::utf8Texts_data()
{
    QTest::addColumn<QByteArray>("spelled"); // the bytes between the quotes

    QTest::newRow("Chinese") << QByteArray("可口可乐");
    QTest::newRow("four-byte character") << QByteArray("x\xF0\x9F\x98\x80y");
    QTest::newRow("characters across blocks of 16 bytes")
        << QByteArray("abcdefghijklmn中文opqrstuvwxyz0123456789中x\xF0\x9F\x98\x80");
    // "商品" is six bytes in UTF-8, so this is 600 bytes plus "end".
    QTest::newRow("longer than the first room") << QByteArray("商品").repeated(100) + "end";
    QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBF");
    QTest::newRow("stray continuation byte") << QByteArray("a\x80"
                                                           "b");
    QTest::newRow("byte past F4") << QByteArray("a\xF5\x80\x80\x80");
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF\xE0\x80\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("cut before the quote") << QByteArray("ab\xE4\xB8");
    QTest::newRow("cut before other text") << QByteArray("\xE4\xB8x\xF0\x9F\x98y");
    QTest::newRow("bad bytes among escapes") << QByteArray("\xFF\\n\xFE\\u4e2d\xC3");
}

// The rows' bytes read as the tree of the same text read as UTF-16 has them.
void TestDatasetJson::utf8Texts()
{
    if (!readsAsText())
        QSKIP("reads the reply's text only");
    QFETCH(QByteArray, spelled);
    // spelled appears twice: as a value, and inside a member name after "b_sp".
    const QByteArray items = R"([{"b_spno":")" + spelled + R"(","b_sp)" + spelled + R"(":"x"}])";
    const Json tree = json::parse(QString::fromUtf8(items));

    Dataset ds;
    defineProducts(ds);
    // Added after the seven product fields, named by the tree's second member key, so fieldCount()
    // - 1 reaches it below.
    ds.addTextField(json::fromStd(std::next(tree[0].begin()).key()), 10);
    load(ds, items);
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(0, 1), json::text(tree[0], "b_spno"));
    // A name holds its text as a value does: the field named by the text takes it.
    QCOMPARE(ds.text(0, ds.fieldCount() - 1), QStringLiteral("x"));
}

void TestDatasetJson::escapesUndoneBeforeTheRows_data()
{
    QTest::addColumn<QByteArray>("spelled");
    QTest::addColumn<QString>("text");

    QTest::newRow("Chinese") << QByteArray(R"(\u53ef\u53e3)") << QStringLiteral("可口");
    QTest::newRow("escape among raw text") << QByteArray(R"(可\u53E3可乐)") << QStringLiteral("可口可乐");
    QTest::newRow("surrogate pair") << QByteArray(R"(\ud83d\ude00)") << QStringLiteral("😀");
    // Each unpaired half of a surrogate pair comes out as "?".
    QTest::newRow("half a pair") << QByteArray(R"(a\ud83db\ude00)") << QStringLiteral("a?b?");
    QTest::newRow("kept escapes") << QByteArray(R"(\u0022\u005c\u000a)") << QStringLiteral("\"\\\n");
    QTest::newRow("escaped backslash") << QByteArray(R"(\\u53ef)") << QStringLiteral("\\u53ef");
}

// The request client's step and the handler's: what a message box shows of "msg" and
// what the list holds are the characters the escapes stand for.
void TestDatasetJson::escapesUndoneBeforeTheRows()
{
    if (!readsAsText())
        QSKIP("reads the reply's text only");
    QFETCH(QByteArray, spelled);
    QFETCH(QString, text);
    const QByteArray body = R"({"ret":200,"msg":")" + spelled +
                            R"(","data":{"code":200,"items":[{"b_spno":")" + spelled + R"("}]}})";
    // xhttp::replyText runs on the body first, as the request client does, and parseReply then
    // runs on its result. Both msg and the row must equal text, so escapes are undone exactly
    // once.
    const json::Reply reply = json::parseReply(xhttp::replyText(QByteArray(body)), {"data", "items"});
    QCOMPARE(json::text(reply.root(), "msg"), text);
    Dataset ds;
    defineProducts(ds);
    JsonToDataset(&ds, reply.rows());
    QCOMPARE(ds.field(QStringLiteral("b_spno")).text(), text);
}

void TestDatasetJson::rowsPathMissingOrNotAList_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("no items") << R"({"ret":200,"data":{"code":200}})";
    QTest::newRow("items an object") << R"({"ret":200,"data":{"code":200,"items":{"b_spno":"A"}}})";
    QTest::newRow("items null") << R"({"ret":200,"data":{"code":200,"items":null}})";
    // A later member of the same name replaces the list with a number, as the tree does.
    QTest::newRow("list replaced by a number") << R"({"ret":200,"data":{"items":[{}],"items":5}})";
    QTest::newRow("data replaced") << R"({"ret":200,"data":{"items":[{}]},"data":{"code":200}})";
    QTest::newRow("data a list") << R"({"ret":200,"data":[{"items":[]}]})";
    QTest::newRow("reply a list") << R"([{"data":{"items":[]}}])";
}

void TestDatasetJson::rowsPathMissingOrNotAList()
{
    if (!readsAsText())
        QSKIP("reads the reply's text only");
    QFETCH(QString, reply);
    // The reply itself parses; reading its list ends the handler, as json::array does.
    const json::Reply parsed = json::parseReply(reply.toUtf8(), {"data", "items"});
    // The reply itself reads the same as json::parse of the same text; only asking for its rows
    // fails.
    QCOMPARE(json::dump(parsed.root()), json::dump(json::parse(reply)));
    QVERIFY_THROWS_EXCEPTION(ReplyError, parsed.rows());
}

void TestDatasetJson::rowCount()
{
    if (!readsAsText())
        QSKIP("reads the reply's text only");
    const auto count = [](const char *items) {
        // size() counts every element of the list, not only the objects that objectCount counts.
        return json::parseReply(replyWith(items), {"data", "items"}).rows().size();
    };
    QCOMPARE(count("[]"), 0);
    QCOMPARE(count(" [ \n ] "), 0);
    QCOMPARE(count(R"([{}])"), 1);
    // Five elements: 1, an object with a nested list and object, a string holding ",]" and an
    // escaped quote, {}, and null.
    QCOMPARE(count("[1, {\"a\":[1,2],\"b\":{\"c\":3}}, \"x,]\\\",y\", {}, null]"), 5);
}

void TestDatasetJson::detailToJson()
{
    Dataset ds;
    defineLines(ds);
    // Values in field order, d_spno to d_cbprice. d_cbmoney gets 9, yet the expected text has no
    // d_cbmoney member at all.
    addLine(ds, {"A1", "螺丝", "2", "12.5", "25", "9", "4.5"});
    addLine(ds, {QVariant(), "垫片", QVariant(), "0.333", "0.1", QVariant(), QVariant()});
    // Moves to the second line; afterwards the current row is back on row 0.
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
    // The names are Null, so all three lines count as blank and are left out, even though d_spnum
    // and d_spprice are set.
    for (int i = 0; i < 3; ++i)
        addLine(ds, {"", QVariant(), "1", "1"});
    addLine(ds, {"", ""}); // an empty name is as blank as a Null one
    // Lines that are all blank give "[]", whereas a dataset with no lines at all gives an empty
    // QString, as the next test shows.
    QCOMPARE(DetailToJson(&ds), QStringLiteral("[]"));

    // Naming only the third line makes it the one element written.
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
    // Open with no lines, and then closed: both functions give an empty QString here, not "[]".
    QCOMPARE(DetailToJson(&ds), QString());
    ds.close();
    QCOMPARE(DetailToJson(&ds), QString());
    QCOMPARE(DatasetToJson(&ds), QString());
}

void TestDatasetJson::escapingKeepsJsonValid()
{
    Dataset ds;
    defineLines(ds);
    // Holds a quote, a backslash, a tab, a newline and the control character 0x07.
    const QString name = QStringLiteral("12\" 显示器 \\ tab\t line\n bell\x07 end");
    addLine(ds, {"x", name});
    const QString text = DetailToJson(&ds);
    QVERIFY(text.contains(QStringLiteral(R"(12\" 显示器 \\ tab\t line\n bell\u0007 end)")));
    const Json lines = Json::parse(text.toStdString()); // throws when invalid
    // Reading the text back gives the exact name: the escapes are undone without loss.
    QCOMPARE(QString::fromStdString(lines[0]["d_spname"].get<std::string>()), name);
}

void TestDatasetJson::datasetToJson()
{
    Dataset ds;
    ds.addTextField(QStringLiteral("pname"), 100);
    ds.addTextField(QStringLiteral("id"), 30);
    // The "0.00" format makes 3 come out as "3.00"; a Null value comes out as "".
    ds.addField(QStringLiteral("pmoney"), Field::Type::Float).setDisplayFormat(QStringLiteral("0.00"));
    ds.open();
    addLine(ds, {"甲公司", "1", "3"});
    addLine(ds, {QVariant(), "2", "4"}); // first field Null: skipped
    addLine(ds, {"", "3", QVariant()});  // first field empty: kept
    // Every field is written, in field order. A row is skipped only when its first field is Null,
    // while an empty first field is kept.
    QCOMPARE(DatasetToJson(&ds),
             QString::fromUtf8(
                 R"([{"pname":"甲公司","id":"1","pmoney":"3.00"},{"pname":"","id":"3","pmoney":""}])"));

    Dataset onlyNull;
    onlyNull.addTextField(QStringLiteral("pname"), 10);
    onlyNull.open();
    addLine(onlyNull, {QVariant()});
    // Skipping the only row gives "[]", not the empty QString that a dataset without rows gives.
    QCOMPARE(DatasetToJson(&onlyNull), QStringLiteral("[]"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDatasetJson)
#include "tst_datasetjson.moc"
