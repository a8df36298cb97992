/*
 * Tests Dataset, an in-memory table of typed Fields with a current row and Browse, Insert and edit
 * states, together with SumList, which keeps column sums in fixed point. The helpers build a
 * document-line layout whose calculated amount is quantity times price, or Null when either one is
 * Null. Each test follows the order the dataset needs: define the fields, open, then append,
 * insert or edit, set values through Field references, and post or cancel. Writes made out of that
 * order throw DatasetError. Sums kept through the changes are compared with a SumList built afresh
 * on the final rows, and signals are counted with QSignalSpy, including their batching while
 * controls are disabled.
 */
#include "platform/core/dataset.h"
#include "platform/core/sumlist.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

// A document's lines, as the entry forms define them.
void defineLines(Dataset &ds)
{
    ds.setObjectName(QStringLiteral("cds_list"));
    // The size is counted in UTF-8 bytes, as cutToSize shows with its 3-byte characters.
    ds.addTextField(QStringLiteral("d_spname"), 100);
    ds.addField(QStringLiteral("d_spnum"), Field::Type::Float);
    ds.addField(QStringLiteral("d_spprice"), Field::Type::Float);
    ds.addCalculatedField(QStringLiteral("d_spmoney"), Field::Type::Float);
    // The calculation runs on the row being posted. A Null quantity or price makes the amount
    // Null, so a blank line adds nothing to a sum. For example, 3 × 1.25 gives 3.75.
    ds.setCalculation([](Dataset &d) {
        Field &money = d.field(QStringLiteral("d_spmoney"));
        if (d.field(QStringLiteral("d_spnum")).isNull() || d.field(QStringLiteral("d_spprice")).isNull())
            money.clear();
        else
            money.setDouble(d.field(QStringLiteral("d_spnum")).toDouble() *
                            d.field(QStringLiteral("d_spprice")).toDouble());
    });
}

// After post the new line is current, so two calls leave row 1 current.
void addLine(Dataset &ds, const QString &name, double num, double price)
{
    ds.append();
    ds.field(QStringLiteral("d_spname")).setText(name);
    ds.field(QStringLiteral("d_spnum")).setDouble(num);
    ds.field(QStringLiteral("d_spprice")).setDouble(price);
    ds.post();
}

// Reads column 0 of each row by position. Under a filter, recordCount counts only the rows the
// filter lets through.
QStringList names(Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.text(r, 0);
    return out;
}

// Only sets the two values; the caller must already be inserting or editing.
void setLine(Dataset &ds, double num, double price)
{
    ds.field(QStringLiteral("d_spnum")).setDouble(num);
    ds.field(QStringLiteral("d_spprice")).setDouble(price);
}

using Steps = std::function<void(Dataset &)>;

} // namespace

// Registers the std::function type so that it can be a QTest data column.
Q_DECLARE_METATYPE(Steps)

class TestDataset : public QObject
{
    Q_OBJECT

private slots:
    void strictText_data();
    void strictText();
    void lenientText_data();
    void lenientText();
    void typedSetters();
    void displayAndEditText();
    void nullAndEmptyText();
    void utf8IsTheText();
    void cutToSize_data();
    void cutToSize();
    void appendInsertDeleteAndCursor();
    void loadedRowsCanBeEditedAndDeleted();
    void cancelRestoresRow();
    void navigationLoop();
    void closeEmptiesAndOpenReopens();
    void closedDatasetRefusesWrites();
    void handlesSurviveOtherRows();
    void calculatedFieldsAndSums();
    void sumsFollowEachChange_data();
    void sumsFollowEachChange();
    void sumsDoNotDrift();
    void sumsBeyondTheFixedRange_data();
    void sumsBeyondTheFixedRange();
    void fixedRoundsHalfAwayFromZero_data();
    void fixedRoundsHalfAwayFromZero();
    void filter();
    void disabledControlsSignalOnceAtTheEnd();
    void signalsFollowChanges();
};

void TestDataset::strictText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");

    // Types are stored as ints in the data column and cast back to Field::Type in strictText.
    const int f = int(Field::Type::Float), i = int(Field::Type::Integer), b = int(Field::Type::Boolean),
              d = int(Field::Type::DateTime), t = int(Field::Type::Text);
    QTest::newRow("float") << f << "12.50" << true << "12.5";
    QTest::newRow("float blanks") << f << " 3 " << true << "3";
    // A comma is not taken as a decimal separator; the whole text is refused.
    QTest::newRow("float comma is a word") << f << "12,5" << false << "";
    QTest::newRow("float empty") << f << "" << false << "";
    QTest::newRow("float word") << f << "abc" << false << "";
    QTest::newRow("integer") << i << "-42" << true << "-42";
    QTest::newRow("integer fraction") << i << "4.2" << false << "";
    QTest::newRow("boolean") << b << "true" << true << "True";
    QTest::newRow("boolean digit") << b << "0" << true << "False";
    QTest::newRow("boolean word") << b << "yes" << false << "";
    QTest::newRow("date") << d << "2024-03-05" << true << "2024-03-05";
    QTest::newRow("date time") << d << "2024-03-05 14:02:09" << true << "2024-03-05 14:02:09";
    // Slashes and unpadded parts are accepted, and the text comes back in the dashed, zero-padded
    // form.
    QTest::newRow("date slashes") << d << "2024/3/5" << true << "2024-03-05";
    // An impossible day is refused rather than rolled into the next month.
    QTest::newRow("date invalid") << d << "2024-02-30" << false << "";
    QTest::newRow("service zero date") << d << "0000-00-00 00:00:00" << false << "";
    QTest::newRow("text as is") << t << " a b " << true << " a b ";
    QTest::newRow("text empty") << t << "" << true << "";
}

void TestDataset::strictText()
{
    QFETCH(int, type);
    QFETCH(QString, input);
    QFETCH(bool, accepted);
    QFETCH(QString, text);

    Dataset ds;
    Field &field = ds.addField(QStringLiteral("v"), Field::Type(type), 20);
    ds.open();
    ds.append();
    if (accepted) {
        field.setText(input);
        QCOMPARE(field.text(), text);
        ds.post();
        QCOMPARE(ds.text(0, 0), text);
    } else {
        // The strict setter throws and leaves the freshly appended field Null.
        QVERIFY_THROWS_EXCEPTION(DatasetError, field.setText(input));
        QVERIFY(field.isNull());
    }
}

void TestDataset::lenientText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QString>("text");

    // A valid value set first; a lenient failure must replace it with Null rather than keep it.
    QTest::addColumn<QString>("before");

    const int f = int(Field::Type::Float);
    QTest::newRow("float") << f << "0.1" << false << "0.1"
                           << "7";
    QTest::newRow("float word") << f << "abc" << true << ""
                                << "7";
    QTest::newRow("float empty") << f << "" << true << ""
                                 << "7";
    QTest::newRow("date word") << int(Field::Type::DateTime) << "soon" << true << ""
                               << "2024-01-01";
    QTest::newRow("text empty is not null") << int(Field::Type::Text) << "" << false << ""
                                            << "x";
}

void TestDataset::lenientText()
{
    QFETCH(int, type);
    QFETCH(QString, input);
    QFETCH(bool, null);
    QFETCH(QString, text);
    QFETCH(QString, before);

    Dataset ds;
    ds.addTextField(QStringLiteral("before"), 10);
    Field &field = ds.addField(QStringLiteral("v"), Field::Type(type), 20);
    ds.open();
    ds.append();
    ds.field(0).setText(QStringLiteral("kept"));
    field.setText(before); // a value that the failure must replace
    // Unlike setText, text that cannot be parsed makes the field Null instead of throwing.
    field.setTextOrNull(input);
    ds.post();
    QCOMPARE(ds.isNull(0, 1), null);
    QCOMPARE(ds.text(0, 1), text);
    QCOMPARE(ds.text(0, 0), QStringLiteral("kept")); // a failure touches its own field only
}

void TestDataset::typedSetters()
{
    Dataset ds;
    Field &text = ds.addTextField(QStringLiteral("t"), 30);
    Field &integer = ds.addField(QStringLiteral("i"), Field::Type::Integer);
    Field &real = ds.addField(QStringLiteral("f"), Field::Type::Float);
    Field &flag = ds.addField(QStringLiteral("b"), Field::Type::Boolean);
    Field &date = ds.addField(QStringLiteral("d"), Field::Type::DateTime);
    ds.open();
    ds.append();
    // 1e15 / 8 is exactly 125000000000000, which must come back without an exponent.
    text.setDouble(1e15 / 8); // plain text, no exponent
    integer.setDouble(2.5);   // rounds to even, as Round does
    real.setInteger(7);
    // Any non-zero integer reads as True.
    flag.setInteger(3);
    date.setDateTime(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    ds.post();

    QCOMPARE(text.text(), QStringLiteral("125000000000000"));
    QCOMPARE(integer.toInteger(), 2);
    QCOMPARE(real.text(), QStringLiteral("7"));
    QCOMPARE(flag.text(), QStringLiteral("True"));
    QCOMPARE(date.toDateTime(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    QCOMPARE(text.toDouble(), 125000000000000.0);

    ds.edit();
    // The refused setter throws but leaves the row in edit, so the later cancel still restores
    // every field.
    QVERIFY_THROWS_EXCEPTION(DatasetError, date.setDouble(1));
    text.setText(QStringLiteral("word"));
    QCOMPARE(text.toDouble(), 0.0); // a text that is not a number reads as 0
    ds.cancel();
    QCOMPARE(text.text(), QStringLiteral("125000000000000"));
}

void TestDataset::displayAndEditText()
{
    Dataset ds;
    Field &price = ds.addField(QStringLiteral("d_spprice"), Field::Type::Float);
    Field &money = ds.addField(QStringLiteral("d_spmoney"), Field::Type::Float);
    Field &date = ds.addField(QStringLiteral("fdate"), Field::Type::DateTime);
    price.setDisplayFormat(QStringLiteral("#0.00"));
    money.setDisplayFormat(QStringLiteral("#0.00"));
    // The edit format differs from the display format, so editText and displayText diverge for
    // this field.
    money.setEditFormat(QStringLiteral("0.#"));
    date.setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    ds.open();
    ds.append();
    price.setDouble(12.5);
    money.setDouble(2.675);
    date.setText(QStringLiteral("2024-01-02 03:04:05"));
    ds.post();

    QCOMPARE(price.text(), QStringLiteral("12.5"));
    QCOMPARE(price.displayText(), QStringLiteral("12.50"));
    QCOMPARE(price.editText(), QStringLiteral("12.50")); // no edit format: the display format
    // The double nearest 2.675 lies just below it, yet the display is 2.68, so the format rounds
    // the value as written rather than its binary expansion.
    QCOMPARE(money.displayText(), QStringLiteral("2.68"));
    QCOMPARE(money.editText(), QStringLiteral("2.7"));
    QCOMPARE(date.displayText(), QStringLiteral("2024年1月2日"));
    QCOMPARE(date.text(), QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(ds.displayText(0, 0), QStringLiteral("12.50"));
    QCOMPARE(ds.editText(0, 1), QStringLiteral("2.7"));
}

void TestDataset::nullAndEmptyText()
{
    Dataset ds;
    Field &name = ds.addTextField(QStringLiteral("d_spname"), 10);
    Field &num = ds.addField(QStringLiteral("d_spnum"), Field::Type::Float);
    num.setDisplayFormat(QStringLiteral("0.00"));
    ds.open();
    ds.append();
    ds.post();
    QVERIFY(name.isNull());
    QCOMPARE(num.displayText(), QString()); // Null shows nothing, not 0.00
    ds.edit();
    // A null QString still makes a Text field non-Null and empty; only clear() makes it Null.
    name.setText(QString());
    ds.post();
    QVERIFY(!name.isNull());
    ds.edit();
    name.clear();
    ds.post();
    QVERIFY(name.isNull());
}

// utf8() reads every kind of cell as text() does: stored, Null, and the row being edited.
void TestDataset::utf8IsTheText()
{
    Dataset ds;
    ds.addTextField(QStringLiteral("name"), 20);
    ds.addField(QStringLiteral("price"), Field::Type::Float);
    ds.addField(QStringLiteral("count"), Field::Type::Integer);
    ds.addField(QStringLiteral("done"), Field::Type::Boolean);
    ds.open();
    const QStringList rows[] = {
        {"矿泉水", "1.5", "12", "True"}, {"", "", "", ""}, {"面包", "0.1", "-3", "False"}};
    for (const QStringList &row : rows) {
        ds.append();
        for (int f = 0; f < ds.fieldCount(); ++f) {
            if (!row.at(f).isEmpty())
                ds.field(f).setText(row.at(f));
        }
        ds.post();
    }
    // Row 2 is left in edit without a post, so utf8 must see the unposted text.
    ds.setRow(2);
    ds.edit();
    ds.field(0).setText(QStringLiteral("改过的面包"));
    // One buffer serves every call; each result is copied into a std::string before the next call.
    std::string buffer;
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int f = 0; f < ds.fieldCount(); ++f)
            QCOMPARE(std::string(ds.utf8(r, f, buffer)), ds.text(r, f).toStdString());
    }
    QCOMPARE(std::string(ds.utf8(2, 0, buffer)), std::string("改过的面包"));
}

void TestDataset::cutToSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("cut");

    QTest::newRow("fits") << 6 << "abc"
                          << "abc";
    QTest::newRow("ascii") << 3 << "abcdef"
                           << "abc";
    // Each character takes 3 bytes: two use 6, and a third would need 9, more than 7.
    QTest::newRow("before a split character") << 7 << "商品名称"
                                              << "商品"; // 3 bytes each
    QTest::newRow("exact") << 6 << "商品名称"
                           << "商品";
    // "a" takes 1 byte and the emoji 4, making 5. The emoji is two UTF-16 units but is kept whole.
    QTest::newRow("surrogate pair stays whole") << 5 << "a😀b"
                                                << "a😀";
    // "a" plus the emoji needs 5 bytes, more than 4, so the emoji goes entirely; half a surrogate
    // pair is never kept.
    QTest::newRow("pair does not fit") << 4 << "a😀b"
                                       << "a";
    // Size 0 sets no limit.
    QTest::newRow("no size") << 0 << "anything"
                             << "anything";
}

void TestDataset::cutToSize()
{
    QFETCH(int, size);
    QFETCH(QString, input);
    QFETCH(QString, cut);
    Dataset ds;
    const Field &f = ds.addTextField(QStringLiteral("t"), size);
    QCOMPARE(f.cutToSize(input), cut);
}

void TestDataset::loadedRowsCanBeEditedAndDeleted()
{
    Dataset ds;
    ds.addTextField(QStringLiteral("name"), 20);
    ds.open();
    {
        // The loader exists only inside this block, so it is gone before the rows are edited.
        DatasetLoader loader(ds, 2);
        for (const char *name : {"a", "b"}) {
            loader.beginRow();
            loader.setText(0, name);
            loader.endRow();
        }
    }
    // Loading leaves the first row current.
    QCOMPARE(ds.row(), 0);
    ds.edit();
    ds.field(0).setText(QStringLiteral("x"));
    ds.post();
    // Removes the edited first row, leaving "b".
    ds.remove();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.text(0, 0), QStringLiteral("b"));
}

void TestDataset::appendInsertDeleteAndCursor()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    addLine(ds, QStringLiteral("a"), 1, 1);
    addLine(ds, QStringLiteral("c"), 1, 1);
    QCOMPARE(ds.row(), 1);
    // With row 1 current, the new row goes to position 1 and pushes "c" to 2.
    ds.insert(); // before the current row
    ds.field(QStringLiteral("d_spname")).setText(QStringLiteral("b"));
    ds.post();
    QCOMPARE(names(ds), QStringList({"a", "b", "c"}));
    QCOMPARE(ds.row(), 1);
    // recNo counts from 1, so row 1 is record 2.
    QCOMPARE(ds.recNo(), 2);

    ds.remove();
    QCOMPARE(names(ds), QStringList({"a", "c"}));
    QCOMPARE(ds.field(QStringLiteral("d_spname")).text(), QStringLiteral("c")); // the row that took its place
    ds.remove();
    QCOMPARE(ds.row(), 0); // the last row went: the one before it is current
    ds.remove();
    QVERIFY(ds.isEmpty());
    QCOMPARE(ds.row(), -1);
    // Removing from an empty dataset throws.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.remove());

    ds.insert(); // into an empty dataset: at the top
    ds.post();
    QCOMPARE(ds.recordCount(), 1);

    // Edit on an empty dataset appends, as the platform did.
    Dataset empty;
    empty.addTextField(QStringLiteral("x"), 5);
    empty.open();
    empty.edit();
    // The pending row already counts in recordCount before any post.
    QCOMPARE(empty.state(), Dataset::State::Insert);
    QCOMPARE(empty.recordCount(), 1);
}

void TestDataset::cancelRestoresRow()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    addLine(ds, QStringLiteral("a"), 2, 3);
    ds.edit();
    ds.field(QStringLiteral("d_spname")).setText(QStringLiteral("changed"));
    // Until post or cancel, reads of row 0 return the edited value.
    QCOMPARE(ds.text(0, 0), QStringLiteral("changed")); // views see the edit
    ds.cancel();
    QCOMPARE(ds.text(0, 0), QStringLiteral("a"));

    ds.append();
    // Cancelling an append drops the pending row and returns to the row that was current.
    ds.cancel();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.row(), 0);

    // Moving away posts a pending edit.
    addLine(ds, QStringLiteral("b"), 1, 1);
    ds.edit();
    ds.field(QStringLiteral("d_spnum")).setDouble(5);
    ds.first();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    // Column 3 is the amount. It was recalculated to 5 × 1 = 5 by the post that moving to the
    // first row caused.
    QCOMPARE(ds.text(1, 3), QStringLiteral("5"));
}

void TestDataset::navigationLoop()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    ds.first();
    // On an empty dataset, first() leaves eof set at once.
    QVERIFY(ds.eof());
    for (const char *n : {"a", "b", "c"})
        addLine(ds, QString::fromLatin1(n), 1, 1);

    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.field(QStringLiteral("d_spname")).text();
    QCOMPARE(seen, QStringList({"a", "b", "c"}));
    // next() past the last row sets eof but leaves row() on the last index.
    QCOMPARE(ds.row(), 2);

    seen.clear();
    for (ds.last(); !ds.bof(); ds.prior())
        seen << ds.field(QStringLiteral("d_spname")).text();
    QCOMPARE(seen, QStringList({"c", "b", "a"}));
    // Record 2 is row 1, "b".
    ds.setRecNo(2);
    QCOMPARE(ds.field(QStringLiteral("d_spname")).text(), QStringLiteral("b"));
}

void TestDataset::closeEmptiesAndOpenReopens()
{
    Dataset ds;
    defineLines(ds);
    QVERIFY(!ds.isOpen());
    QCOMPARE(ds.recordCount(), 0);
    ds.open();
    addLine(ds, QStringLiteral("a"), 1, 1);
    ds.open(); // already open: nothing happens
    QCOMPARE(ds.recordCount(), 1);
    ds.close();
    QCOMPARE(ds.recordCount(), 0);
    ds.open();
    QVERIFY(ds.isOpen());
    QVERIFY(ds.isEmpty());
    // Closing drops the rows but keeps the four fields from defineLines.
    QCOMPARE(ds.fieldCount(), 4);
    addLine(ds, QStringLiteral("b"), 1, 1);
    QCOMPARE(names(ds), QStringList({"b"}));
}

void TestDataset::closedDatasetRefusesWrites()
{
    Dataset ds;
    defineLines(ds);
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.append());
    ds.first(); // navigation on a closed dataset is harmless
    // Reading a field of a closed dataset gives Null rather than throwing.
    QVERIFY(ds.field(0).isNull());
    ds.open();
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.field(0).setText(QStringLiteral("x"))); // not editing
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.field(QStringLiteral("D_SPNAME")));     // names are exact
    // Fields can only be added before open.
    QVERIFY_THROWS_EXCEPTION(DatasetError, ds.addTextField(QStringLiteral("late"), 5));
    QVERIFY(!ds.findField(QStringLiteral("nosuch")));
}

void TestDataset::handlesSurviveOtherRows()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    for (const char *n : {"a", "b", "c", "d"})
        addLine(ds, QString::fromLatin1(n), 1, 1);
    ds.setRow(2);
    // The handle names the row itself, not its position, so it survives inserts and removes
    // elsewhere.
    const RowHandle c = ds.currentHandle(); // a request goes out for "c"

    ds.first(); // meanwhile the user works elsewhere
    ds.insert();
    ds.post();
    ds.setRow(4);
    ds.remove(); // "d"
    ds.first();
    ds.remove(); // the inserted row

    // Trace: an insert at 0 moved "c" to 3; removing "d" at 4 left it there; removing the new row
    // at 0 brought it back to 2.
    QCOMPARE(ds.rowOf(c), 2);
    // locate also makes the found row current.
    QVERIFY(ds.locate(c));
    QCOMPARE(ds.field(QStringLiteral("d_spname")).text(), QStringLiteral("c"));

    ds.remove();
    QCOMPARE(ds.rowOf(c), -1);
    // A new row may take the freed slot, but the old handle must not match it.
    addLine(ds, QStringLiteral("reuses the slot"), 1, 1);
    QVERIFY(!ds.locate(c)); // a deleted row is never found again
    QCOMPARE(ds.rowOf(RowHandle()), -1);
}

void TestDataset::calculatedFieldsAndSums()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    SumList sums(&ds);
    // addItem returns the index later passed to value and fixedValue.
    QCOMPARE(sums.addItem(QStringLiteral("d_spmoney")), 0);
    QCOMPARE(sums.addItem(QStringLiteral("d_spnum")), 1);
    QSignalSpy changed(&sums, &SumList::sumListChanged);

    addLine(ds, QStringLiteral("a"), 3, 1.25);
    QCOMPARE(ds.text(0, 3), QStringLiteral("3.75"));
    addLine(ds, QStringLiteral("b"), 2, 10);
    ds.append(); // a blank line: no amount, no sum
    ds.post();
    // Fixed values are in units of 1/10000: 3.75 + 20 = 23.75 gives 237500. The blank line's Null
    // amount adds nothing.
    QCOMPARE(sums.fixedValue(0), 237500);
    // Quantities 3 + 2 = 5; the blank line's Null adds nothing.
    QCOMPARE(sums.value(1), 5.0);
    QVERIFY(changed.count() > 0);

    ds.setRow(1);
    ds.edit();
    ds.field(QStringLiteral("d_spprice")).setDouble(0.5);
    ds.post(); // the amount follows the price
    QCOMPARE(ds.text(1, 3), QStringLiteral("1"));
    // Line "b" becomes 2 × 0.5 = 1, so the amounts are 3.75 + 1 = 4.75.
    QCOMPARE(sums.value(0), 4.75);

    ds.setRow(0);
    ds.remove();
    QCOMPARE(sums.value(0), 1.0);
    ds.close();
    // close empties the dataset, and the sums follow it to 0.
    QCOMPARE(sums.value(0), 0.0);
}

void TestDataset::sumsFollowEachChange_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<double>("money");
    QTest::addColumn<double>("num");

    // On the lines a 3 x 1.25, b 2 x 10, c 4 x 0.5: amounts 25.75, quantities 9.
    QTest::newRow("unchanged") << Steps([](Dataset &) {}) << 25.75 << 9.0;
    QTest::newRow("edit") << Steps([](Dataset &ds) {
        ds.setRow(1);
        ds.edit();
        setLine(ds, 2, 0.5);
        ds.post();
    }) << 6.75 << 9.0;
    QTest::newRow("edit posted by moving on") << Steps([](Dataset &ds) {
        ds.setRow(0);
        ds.edit();
        setLine(ds, 1, 1.25);
        ds.setRow(2);
    }) << 23.25 << 7.0;
    QTest::newRow("edit to null") << Steps([](Dataset &ds) {
        ds.setRow(2);
        ds.edit();
        ds.field(QStringLiteral("d_spnum")).clear();
        ds.post();
    }) << 23.75 << 5.0;
    QTest::newRow("insert") << Steps([](Dataset &ds) {
        ds.setRow(1);
        ds.insert();
        setLine(ds, 1, 1);
        ds.post();
    }) << 26.75 << 10.0;
    QTest::newRow("append blank") << Steps([](Dataset &ds) {
        ds.append();
        ds.post();
    }) << 25.75 << 9.0;
    QTest::newRow("delete") << Steps([](Dataset &ds) {
        ds.setRow(1);
        ds.remove();
    }) << 5.75 << 7.0;
    QTest::newRow("delete all") << Steps([](Dataset &ds) {
        while (!ds.isEmpty())
            ds.remove();
    }) << 0.0 << 0.0;
    QTest::newRow("cancel edit") << Steps([](Dataset &ds) {
        ds.setRow(1);
        ds.edit();
        setLine(ds, 99, 99);
        ds.cancel();
    }) << 25.75 << 9.0;
    QTest::newRow("cancel insert") << Steps([](Dataset &ds) {
        ds.insert();
        setLine(ds, 5, 5);
        ds.cancel();
    }) << 25.75 << 9.0;
    QTest::newRow("delete while inserting") << Steps([](Dataset &ds) {
        ds.append();
        setLine(ds, 5, 5);
        // Removing while inserting drops only the pending row, so the sums stay unchanged.
        ds.remove();
    }) << 25.75 << 9.0;
    QTest::newRow("reload") << Steps([](Dataset &ds) {
        ControlsDisabled still(ds);
        // Close and reopen empty the dataset. The loader adds one row with quantity 2 and price 3,
        // so the amount is 6.
        ds.close();
        ds.open();
        DatasetLoader loader(ds, 1);
        loader.beginRow();
        loader.setDouble(1, 2);
        loader.setDouble(2, 3);
        loader.endRow();
    }) << 6.0 << 2.0;
    QTest::newRow("edit with controls disabled") << Steps([](Dataset &ds) {
        ControlsDisabled still(ds);
        ds.setRow(1);
        ds.edit();
        setLine(ds, 2, 0.5);
        ds.post();
    }) << 6.75 << 9.0;
    QTest::newRow("filtered, then delete and edit") << Steps([](Dataset &ds) {
        // With "b" hidden, "a" is current and removed, then "c" becomes 4 × 1 = 4. Sums count
        // visible rows only: 4 and 4.
        ds.setFilter([](const RowView &r) { return r.text(0) != QLatin1String("b"); });
        ds.remove(); // a
        ds.edit();   // c
        setLine(ds, 4, 1);
        ds.post();
    }) << 4.0 << 4.0;
    QTest::newRow("filter taken off") << Steps([](Dataset &ds) {
        ds.setFilter([](const RowView &r) { return r.text(0) != QLatin1String("b"); });
        ds.remove();
        // Taking the filter off brings "b" back: amounts 20 + 2 = 22, quantities 2 + 4 = 6.
        ds.setFilter({});
    }) << 22.0 << 6.0;
}

// The sums kept by the changes equal the sums of the rows as they are afterwards.
void TestDataset::sumsFollowEachChange()
{
    QFETCH(Steps, steps);
    QFETCH(double, money);
    QFETCH(double, num);

    Dataset ds;
    defineLines(ds);
    ds.open();
    addLine(ds, QStringLiteral("a"), 3, 1.25);
    addLine(ds, QStringLiteral("b"), 2, 10);
    addLine(ds, QStringLiteral("c"), 4, 0.5);
    SumList sums(&ds);
    sums.addItem(QStringLiteral("d_spmoney"));
    sums.addItem(QStringLiteral("d_spnum"));

    steps(ds);
    QCOMPARE(sums.value(0), money);
    QCOMPARE(sums.value(1), num);
    SumList fresh(&ds);
    fresh.addItem(QStringLiteral("d_spmoney"));
    fresh.addItem(QStringLiteral("d_spnum"));
    // A SumList built now adds up the final rows from scratch, so equality shows that the kept
    // sums match.
    QCOMPARE(sums.fixedValue(0), fresh.fixedValue(0));
    QCOMPARE(sums.fixedValue(1), fresh.fixedValue(1));
}

void TestDataset::sumsDoNotDrift()
{
    Dataset ds;
    Field &money = ds.addField(QStringLiteral("m"), Field::Type::Float);
    ds.open();
    SumList sums(&ds);
    sums.addItem(QStringLiteral("m"));
    // Signals are held back during the loop, yet the sums must still count every row.
    ds.disableControls();
    for (int i = 0; i < 10000; ++i) {
        ds.append();
        money.setDouble(0.1);
        ds.post();
    }
    ds.enableControls();
    QCOMPARE(sums.fixedValue(0), 10000000); // 1000.0000 exactly; a double sum gives 1000.0000000001588
    // The negative value rounds away from zero, to −20001.
    QCOMPARE(SumList::toFixed(-2.00005), -20001);
}

void TestDataset::sumsBeyondTheFixedRange_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("sum");
    QTest::addColumn<bool>("exact");
    QTest::newRow("largest held values")
        << QList<double>{899999999999999.9, 0.1} << 900000000000000.0 << true;
    QTest::newRow("10^20") << QList<double>{1e20, 2} << 1e20 << false;
    QTest::newRow("-10^20") << QList<double>{-1e20, 2} << -1e20 << false;
    // Each 8e14 fits, but their sum of 2.4e15 does not.
    QTest::newRow("held values, a sum beyond") << QList<double>{8e14, 8e14, 8e14} << 2.4e15 << false;
    // The running sum passes beyond the range and comes back to 8e14, which is exact again.
    QTest::newRow("beyond, then back") << QList<double>{8e14, 8e14, -8e14} << 8e14 << true;
}

// A sum the fixed point cannot hold is shown rounded, in its sign, never wrapped; once
// the rows that were beyond the range go, it is exact again.
void TestDataset::sumsBeyondTheFixedRange()
{
    QFETCH(QList<double>, values);
    QFETCH(double, sum);
    QFETCH(bool, exact);
    Dataset ds;
    Field &money = ds.addField(QStringLiteral("m"), Field::Type::Float);
    ds.open();
    SumList sums(&ds);
    sums.addItem(QStringLiteral("m"));
    for (const double v : values) {
        ds.append();
        money.setDouble(v);
        ds.post();
    }
    QCOMPARE(sums.isExact(0), exact);
    QCOMPARE(sums.value(0), sum);
    SumList fresh(&ds);
    fresh.addItem(QStringLiteral("m"));
    QCOMPARE(fresh.isExact(0), exact);
    QCOMPARE(fresh.value(0), sum);
    // Only the first row is left, changed to 3.
    while (ds.recordCount() > 1) {
        ds.last();
        ds.remove();
    }
    ds.first();
    ds.edit();
    money.setDouble(3);
    ds.post();
    QVERIFY(sums.isExact(0));
    // 3 in units of 1/10000 is 30000.
    QCOMPARE(sums.fixedValue(0), 30000);
}

void TestDataset::fixedRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    // Exact halves, a double just below a half, a large odd fraction and magnitudes from 1e14 up
    // to 1e300.
    for (const double v : {0.0, 0.00005, -0.00005, 0.000049999999999999996, 2.675, -2.00005, 1234.56785,
                           0.49999999999999994, 4503599627370495.5 / 10000, 1e14 + 0.5, -9.2e14, 1e15, 1e300})
        QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
}

// As llround of the value in units of 1/10000.
void TestDataset::fixedRoundsHalfAwayFromZero()
{
    QFETCH(double, value);
    QCOMPARE(SumList::toFixed(value), qint64(std::llround(value * double(SumList::kScale))));
}

void TestDataset::filter()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    for (const char *n : {"苹果", "香蕉", "青苹果", "梨"})
        addLine(ds, QString::fromUtf8(n), 1, 2);
    SumList sums(&ds);
    sums.addItem(QStringLiteral("d_spmoney"));

    ds.setFilter([](const RowView &r) { return r.text(QStringLiteral("d_spname")).contains(u"苹果"); });
    QCOMPARE(names(ds), QStringList({"苹果", "青苹果"}));
    // Setting the filter makes the first visible row current.
    QCOMPARE(ds.row(), 0);
    // Two visible rows of 1 × 2 each give 4.
    QCOMPARE(sums.value(0), 4.0); // sums over what the filter lets through

    ds.setRow(1);
    ds.insert(); // an added row stays visible although it does not match
    ds.field(0).setText(QStringLiteral("新"));
    ds.post();
    // The row was inserted at position 1, so it sits between the two matches.
    QCOMPARE(names(ds), QStringList({"苹果", "新", "青苹果"}));
    // Removes the inserted row, which is current.
    ds.remove();

    ds.setFilter([](const RowView &) { return false; });
    QVERIFY(ds.isEmpty());
    // With nothing visible, no row is current.
    QCOMPARE(ds.row(), -1);

    ds.setFilter({});
    // An empty function takes the filter off; every row returns in its original order.
    QCOMPARE(names(ds), QStringList({"苹果", "香蕉", "青苹果", "梨"}));
}

void TestDataset::disabledControlsSignalOnceAtTheEnd()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    QSignalSpy inserted(&ds, &Dataset::rowsInserted);
    QSignalSpy reset(&ds, &Dataset::reset);
    QSignalSpy current(&ds, &Dataset::currentRowChanged);

    ds.disableControls();
    // Each disable needs its own enable before signals flow again.
    ds.disableControls(); // nests
    for (int i = 0; i < 20; ++i)
        addLine(ds, QStringLiteral("x"), 1, 1);
    ds.first();
    ds.enableControls();
    // After the first enable, controls are still disabled, so nothing is sent yet.
    QCOMPARE(reset.count(), 0);
    ds.enableControls();
    // The final enable sends no per-row insertions: one reset and one currentRowChanged for row 0
    // stand for the whole batch.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.first().at(0).toInt(), 0);
    QCOMPARE(reset.count(), 1);
    // A surplus enable is ignored, and the counter does not go below zero.
    ds.enableControls(); // unbalanced: ignored
    QVERIFY(!ds.controlsDisabled());
}

void TestDataset::signalsFollowChanges()
{
    Dataset ds;
    defineLines(ds);
    ds.open();
    addLine(ds, QStringLiteral("a"), 1, 1);
    QSignalSpy inserted(&ds, &Dataset::rowsInserted);
    QSignalSpy removed(&ds, &Dataset::rowsRemoved);
    QSignalSpy changed(&ds, &Dataset::rowChanged);
    QSignalSpy current(&ds, &Dataset::currentRowChanged);

    ds.insert();
    // One row inserted at position 0 gives the arguments 0 and 1, the same shape as the removal
    // below.
    QCOMPARE(inserted.takeFirst(), QVariantList({0, 1}));
    QCOMPARE(current.takeFirst(), QVariantList({0})); // same position, another row
    ds.post();
    // The insertion was signalled at insert(), so post() reports only a change to row 0.
    QCOMPARE(changed.takeFirst(), QVariantList({0}));
    ds.next();
    // next() moves to row 1, the old "a".
    QCOMPARE(current.takeFirst(), QVariantList({1}));
    ds.remove();
    QCOMPARE(removed.takeFirst(), QVariantList({1, 1}));
    // Removing the last row makes the row before it current.
    QCOMPARE(current.takeFirst(), QVariantList({0}));
}

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
