#include "platform/widgets/floatedit.h"

#include "platform/core/numberformat.h"

namespace {

// What a double holds exactly, and what the service takes.
constexpr int MaxSignificantDigits = 15;

} // namespace

QValidator::State FloatValidator::validate(QString &input, int &) const
{
    int points = 0;
    int significant = 0; // the digits from the first that is not 0, on both sides of the point
    for (const QChar c : input) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
        else if (significant > 0 || c != QLatin1Char('0'))
            ++significant;
    }
    return points <= 1 && significant <= MaxSignificantDigits ? Acceptable : Invalid;
}

QValidator::State DecimalsValidator::validate(QString &input, int &pos) const
{
    if (FloatValidator::validate(input, pos) == Invalid)
        return Invalid;
    const int point = input.indexOf(QLatin1Char('.'));
    if (point < 0)
        return Acceptable;
    return m_decimals > 0 && input.size() - point - 1 <= m_decimals ? Acceptable : Invalid;
}

FloatEdit::FloatEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new FloatValidator(this));
}

std::optional<double> FloatEdit::value() const
{
    return strToFloat(text());
}

void FloatEdit::setValue(double value)
{
    setText(floatToStr(value));
}

void FloatEdit::setDecimals(int decimals)
{
    setValidator(new DecimalsValidator(decimals, this));
}
