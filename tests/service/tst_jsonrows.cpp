// The rows of a JSON array field as the stand-in reads them: counted and trimmed while
// they are parsed, so an oversized or deep array is refused before it is built.

#include "jsonrows.h"

#include <QTest>

// Registers the enum as a meta-type so that QTest::addColumn and QFETCH can carry it as a column
// of the data table.
Q_DECLARE_METATYPE(jsonrows::Status)

class TestJsonRows : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

// Each row pairs an input text with the status read must give and, when it reads, the array as
// dump() writes it back. Every row is read under one limit set from read(): at most two rows, and
// only members "a" and "b" kept.
void TestJsonRows::read_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<jsonrows::Status>("status");
    QTest::addColumn<QByteArray>("rows"); // as written again, when read

    using jsonrows::Status;
    QTest::newRow("empty array") << QByteArray("[]") << Status::Read << QByteArray("[]");
    QTest::newRow("rows at the limit")
        << QByteArray(R"([{"a":"1"},{"b":2}])") << Status::Read << QByteArray(R"([{"a":"1"},{"b":2}])");
    QTest::newRow("other members dropped")
        << QByteArray(R"([{"x":"big","a":"1","y":null}])") << Status::Read << QByteArray(R"([{"a":"1"}])");
    QTest::newRow("rows that are no objects")
        << QByteArray(R"([1,"a"])") << Status::Read << QByteArray(R"([1,"a"])");
    QTest::newRow("a row too many") << QByteArray("[{},{},{}]") << Status::TooManyRows << QByteArray();
    // The trailing "@" would make the text malformed, so TooManyRows here shows that reading stops
    // at the third row, before the parser reaches it.
    QTest::newRow("stops at the row too many")
        << QByteArray("[{},{},{},@") << Status::TooManyRows << QByteArray();
    QTest::newRow("scalars count too") << QByteArray("[1,2,3]") << Status::TooManyRows << QByteArray();
    QTest::newRow("object inside a row")
        << QByteArray(R"([{"a":{"b":1}}])") << Status::Malformed << QByteArray();
    // Nesting is refused even inside a member that would be dropped, so the depth check comes
    // before members are trimmed.
    QTest::newRow("array inside a dropped member")
        << QByteArray(R"([{"x":[1]}])") << Status::Malformed << QByteArray();
    QTest::newRow("array inside the array") << QByteArray("[[1]]") << Status::Malformed << QByteArray();
    QTest::newRow("an object") << QByteArray(R"({"a":"1"})") << Status::Malformed << QByteArray();
    QTest::newRow("a text") << QByteArray(R"("[]")") << Status::Malformed << QByteArray();
    QTest::newRow("nothing") << QByteArray() << Status::Malformed << QByteArray();
    QTest::newRow("broken") << QByteArray(R"([{"a":"1"})") << Status::Malformed << QByteArray();
}

void TestJsonRows::read()
{
    QFETCH(QByteArray, text);
    QFETCH(jsonrows::Status, status);
    QFETCH(QByteArray, rows);

    // With the limit of 2, "[{},{},{}]" fails at its third row, and "[1,2,3]" fails the same way
    // because scalar rows are counted too.
    const jsonrows::Rows read = jsonrows::read(text.toStdString(), {2, {"a", "b"}});
    // Compared as integers; the array is checked only for Read, since the other statuses bring no
    // rows to compare.
    QCOMPARE(int(read.status), int(status));
    if (status == jsonrows::Status::Read)
        QCOMPARE(QByteArray::fromStdString(read.array.dump()), rows);
}

QTEST_GUILESS_MAIN(TestJsonRows)
#include "tst_jsonrows.moc"
