/*
 * Checks three number helpers with data rows: floatToStr turning a double into text of at most 15
 * significant digits, formatFloat applying a pattern of # and 0 places with a point and grouping
 * commas, and strToFloat parsing text into an optional double. Each row pairs an input with the
 * exact text or value expected.
 */
#include "platform/core/numberformat.h"

#include <QtTest>

#include <limits>

class TestNumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void floatToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero loses its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits it becomes 0.3.
        QTest::newRow("base-2 noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("negative") << -1.25 << "-1.25";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("two thirds") << 2.0 / 3 << "0.666666666666667";
        // Fifteen digits stay fixed; 1e15 has sixteen and switches to the E form.
        QTest::newRow("15 digits fixed") << 999999999999999.0 << "999999999999999";
        QTest::newRow("16 digits scientific") << 1e15 << "1E15";
        QTest::newRow("large") << 1e20 << "1E20";
        // 1E-5 still prints fixed, while 1.5E-6 goes to the E form.
        QTest::newRow("1E-5 fixed") << 0.00001 << "0.00001";
        QTest::newRow("small scientific") << 1.5e-6 << "1.5E-6";
        QTest::newRow("negative small fixed") << -0.00012 << "-0.00012";
        QTest::newRow("negative scientific") << -2.5e20 << "-2.5E20";
        // Sixteen nines round at 15 significant digits up to 1.
        QTest::newRow("rounds up at 15 digits") << 0.9999999999999999 << "1";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "+Inf";
    }

    void floatToStr()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(::floatToStr(value), expected);
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two places") << "#0.00" << 12.5 << "12.50";
        // 2.675 is stored a little below 2.675, yet the expected 2.68 shows rounding on the
        // decimal value, half away from zero, for negatives too.
        QTest::newRow("half away from zero") << "#0.00" << 2.675 << "2.68";
        QTest::newRow("negative half") << "#0.00" << -2.675 << "-2.68";
        QTest::newRow("1.005") << "0.00" << 1.005 << "1.01";
        // A pattern ending in the point shows no point, and 12.5 rounds to 13.
        QTest::newRow("no decimals shows no point") << "#0." << 12.5 << "13";
        QTest::newRow("no decimals 2.5") << "#0." << 2.5 << "3";
        QTest::newRow("no decimals negative 2.5") << "#0." << -2.5 << "-3";
        QTest::newRow("four places") << "#0.0000" << 1.23456789 << "1.2346";
        QTest::newRow("zero with places") << "#0.00" << 0.0 << "0.00";
        // -0.001 rounds to zero and prints without a minus sign.
        QTest::newRow("negative rounding to zero") << "0.00" << -0.001 << "0.00";
        QTest::newRow("carry into integer") << "#0.00" << 9.995 << "10.00";
        QTest::newRow("optional digits") << "#.##" << 1.5 << "1.5";
        QTest::newRow("no leading zero") << "#.00" << 0.5 << ".50";
        // With only optional digits, zero prints as nothing.
        QTest::newRow("all optional zero") << "#" << 0.0 << "";
        QTest::newRow("grouping") << "#,##0.00" << 1234567.891 << "1,234,567.89";
        QTest::newRow("large") << "#0.00" << 1e20 << "100000000000000000000.00";
        // Sixteen optional places would show the noise of 0.1 + 0.2; the expected 0.3 shows it is
        // dropped.
        QTest::newRow("noise removed") << "0.################" << 0.1 + 0.2 << "0.3";
    }

    void formatFloat()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(::formatFloat(pattern, value), expected);
    }

    void strToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << "12.5" << true << 12.5;
        QTest::newRow("blanks around") << " 3 " << true << 3.0;
        QTest::newRow("no leading digit") << ".5" << true << 0.5;
        QTest::newRow("negative no leading digit") << "-.5" << true << -0.5;
        QTest::newRow("plus") << "+2" << true << 2.0;
        QTest::newRow("exponent") << "1E3" << true << 1000.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // A comma is not taken as the decimal point.
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("text") << "abc" << false << 0.0;
        QTest::newRow("trailing text") << "1.5x" << false << 0.0;
        QTest::newRow("two signs") << "+-1" << false << 0.0;
        // U+3000 is a blank but is not trimmed, so the text is invalid, unlike the ASCII blanks in
        // " 3 ".
        QTest::newRow("ideographic blank") << QString::fromUtf8("\u30001") << false << 0.0;
    }

    void strToFloat()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, expected);
        const std::optional<double> value = ::strToFloat(text);
        QCOMPARE(value.has_value(), valid);
        // The expected value is checked only for valid rows.
        if (valid)
            QCOMPARE(*value, expected);
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
