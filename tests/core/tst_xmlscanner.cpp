/*
 * Tests XmlScanner, a pull tokenizer that pulls bytes through a Source callback and yields one
 * token per next() call. blocksOf turns a byte array into such a callback that hands out a capped
 * number of bytes per read, and dump drains a scanner into one "|"-joined string so each data row
 * is a single comparison. tokens replays every row at three block sizes, so a token split across
 * reads must give the same output as one read. The other tests cover skipping, element text and a
 * failing source.
 */
#include "platform/sheets/xmlscanner.h"

#include <QtTest>

#include <cstring>

namespace {

// Hands out `xml` in blocks of at most `block` bytes.
XmlScanner::Source blocksOf(const QByteArray &xml, qint64 block)
{
    // The lambda keeps its own copy of the bytes and a mutable read position, so each returned
    // Source walks the data once.
    return [xml, block, at = qint64(0)](char *data, qint64 size) mutable {
        // The count is capped by the caller's room, the block size and what is left; e.g. ten
        // bytes, block 3, at 9 gives n = 1, and the next call gives 0, the end of data.
        const qint64 n = std::min({size, block, qint64(xml.size()) - at});
        std::memcpy(data, xml.constData() + at, size_t(n));
        at += n;
        return n;
    };
}

// The tokens of `xml` read in blocks of `block` bytes, one "|"-separated item each;
// start elements show the attributes named in `attributes`.
QString dump(const QByteArray &xml, qint64 block, const QStringList &attributes)
{
    XmlScanner scanner(blocksOf(xml, block));
    QStringList items;
    for (;;) {
        const XmlScanner::Token t = scanner.next();
        // The name is read for every token but used only for start and end elements.
        const QString name = QString::fromUtf8(scanner.name().data(), qsizetype(scanner.name().size()));
        if (t == XmlScanner::Token::StartElement) {
            QString item = u'<' + name;
            for (const QString &a : attributes) {
                const std::string_view value = scanner.attribute(a.toStdString());
                // An attribute that is absent and one with an empty value both print nothing.
                if (!value.empty())
                    item += u' ' + a + u'=' + QString::fromUtf8(value.data(), qsizetype(value.size()));
            }
            items.append(item + u'>');
        } else if (t == XmlScanner::Token::EndElement) {
            items.append(QStringLiteral("</") + name + u'>');
        } else if (t == XmlScanner::Token::Characters) {
            items.append(QString::fromStdString(scanner.text()));
        } else {
            // Both End and Error stop the loop; only Error leaves a marker, so a cut-short input
            // shows the tokens read before it failed.
            if (t == XmlScanner::Token::Error)
                items.append(QStringLiteral("ERROR"));
            break;
        }
    }
    return items.join(u'|');
}

} // namespace

class TestXmlScanner : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("elements") << QByteArray("<a x=\"1\"><b>text</b><c/></a>") << QStringList{"x"}
                                  << "<a x=1>|<b>|text|</b>|<c>|</c>|</a>";
        // The expected output shows namespace prefixes removed from element and attribute names,
        // and whitespace before ">" in an end tag accepted.
        QTest::newRow("prefixes dropped")
            << QByteArray("<x:c r:id=\"rId1\">v</x:c >") << QStringList{"id"} << "<c id=rId1>|v|</c>";
        // Known and numeric references are decoded, while an unknown one such as &bogus; stays as
        // literal text.
        QTest::newRow("entities") << QByteArray("<t>&lt;&amp;&gt;&quot;&apos;&#65;&#x4E2D;&bogus;</t>")
                                  << QStringList{} << "<t>|<&>\"'A中&bogus;|</t>";
        QTest::newRow("'>' in a value")
            << QByteArray("<numFmt formatCode=\"[>100]0\"/>") << QStringList{"formatCode"}
            << "<numFmt formatCode=[>100]0>|</numFmt>";
        QTest::newRow("single quotes")
            << QByteArray("<a x='it\"s' y = \"2\"/>") << QStringList{"x", "y"} << "<a x=it\"s y=2>|</a>";
        QTest::newRow("entity in a value")
            << QByteArray("<a x=\"&amp;b\"/>") << QStringList{"x"} << "<a x=&b>|</a>";
        QTest::newRow("declaration, document type, comment")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><!-- <b> --><a/>")
            << QStringList{} << "<a>|</a>";
        // CDATA content comes through unchanged, including markup and an unexpanded &amp;.
        QTest::newRow("cdata") << QByteArray("<t><![CDATA[<no tag> &amp;]]></t>") << QStringList{}
                               << "<t>|<no tag> &amp;|</t>";
        // Both CRLF and a lone CR come out as a single LF.
        QTest::newRow("line ends") << QByteArray("<t>a\r\nb\rc</t>") << QStringList{} << "<t>|a\nb\nc|</t>";
        QTest::newRow("utf-8") << QByteArray("<t>商品名称</t>") << QStringList{} << "<t>|商品名称|</t>";
        QTest::newRow("tag cut short") << QByteArray("<a><b x=\"1") << QStringList{} << "<a>|ERROR";
        QTest::newRow("comment cut short") << QByteArray("<a><!-- no end") << QStringList{} << "<a>|ERROR";
    }

    // Block boundaries fall anywhere: one byte at a time reads as a whole file does.
    void tokens()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, attributes);
        QFETCH(QString, expected);
        // A block of 1 splits every token, 3 splits entities and names part-way, and 1 << 20 is
        // larger than any input, so it reads whole.
        for (const qint64 block : {qint64(1), qint64(3), qint64(1 << 20)})
            QCOMPARE(dump(xml, block, attributes), expected);
    }

    void elementTextAndSkip()
    {
        XmlScanner scanner(blocksOf("<c><f>SUM(A1)</f><v>1<x>no</x>2</v></c>", 1 << 20));
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement); // c
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement); // f
        // Called just after f starts, skipping consumes through </f>, so the next token is v.
        scanner.skipElement();
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement); // v
        // The text of v concatenates its direct text and leaves out the nested x's "no", and it
        // also consumes </v>, as the following EndElement belongs to c.
        QCOMPARE(scanner.readElementText(), std::string("12"));
        QCOMPARE(scanner.next(), XmlScanner::Token::EndElement);
        QCOMPARE(scanner.name(), std::string_view("c"));
        QCOMPARE(scanner.next(), XmlScanner::Token::End);
    }

    void sourceFailureIsAnError()
    {
        // A Source returning -1 reports a failed read, which the first next() must surface as
        // Error.
        XmlScanner scanner([](char *, qint64) { return qint64(-1); });
        QCOMPARE(scanner.next(), XmlScanner::Token::Error);
        QVERIFY(scanner.hasError());
    }
};

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_xmlscanner.moc"
