#pragma once

// The text a spreadsheet shows for a number under its cell's number format code
// ("0.00", "000000", "#,##0", "yyyy-mm-dd", "General"...). Both spreadsheet readers
// parse each format of a file once and format every numeric cell through it.
//
// Numbers follow the code's placeholders the way spreadsheet programs do, with the
// ledger's rounding (15 significant digits, then halves away from zero). Dates and
// times are not drawn in the code's own pattern but in one fixed form, so that an
// import reads the same text whatever the sheet's locale: "yyyy-MM-dd" for a date,
// "hh:mm:ss" for a time of day, "yyyy-MM-dd hh:mm:ss" when the code shows both.

#include <QList>
#include <QString>
#include <QStringView>

class CellFormat
{
public:
    // General: the plain text of the number (6901234567890, 12.5, never an exponent
    // for ordinary amounts).
    CellFormat() = default;
    explicit CellFormat(QStringView code);

    // The format of a built-in number format id (0 General, 2 "0.00", 14 a date...).
    // Unknown ids are General.
    static CellFormat builtin(int id);

    // The cell text of `value`. `date1904` selects the workbook's 1904 date system.
    QString text(double value, bool date1904 = false) const;

    // True when the format shows numbers as dates or times.
    bool isDateTime() const;

    // The date text of an ISO date-time (a cell stored as a date, not a serial number).
    static QString isoDateTimeText(QStringView iso);

private:
    struct Token
    {
        enum Kind : char
        {
            Literal,
            Zero,     // 0: a digit, a zero when there is none
            Hash,     // #: a digit, nothing when there is none
            Question, // ?: a digit, a blank when there is none
            Point,
            Comma,
            Percent,
            Exponent, // E+ or E-
            General,
            Year,
            Month,
            Day,
            Hour,
            Minute,
            Second,
            ElapsedHour,
            AmPm,
        };
        Kind kind = Literal;
        QString text; // a literal's text; "+" or "-" for an exponent
    };

    struct Section
    {
        QList<Token> tokens;
        bool hasDate = false;
        bool hasTime = false;
        bool hasDigits = false;
        bool hasGeneral = false;
        bool isDateTime() const { return hasDate || hasTime; }
    };

    static Section parseSection(QStringView code);
    const Section *sectionFor(double value, bool &showMinus) const;
    static QString numberText(const Section &section, double value, bool showMinus);
    static QString dateTimeText(const Section &section, double value, bool date1904);

    QList<Section> m_sections; // empty: General
};
