#include "platform/widgets/floatedit.h"

#include "platform/core/numberformat.h"
#include "platform/widgets/wholetext.h"

namespace {

// What a double holds exactly, and what the service takes.
constexpr int MaxSignificantDigits = 15;

} // namespace

QValidator::State FloatValidator::validate(QString &input, int &) const
{
    int points = 0;
    int significant = 0; // the digits from the first that is not 0, on both sides of the point
    const bool minus = m_signed && input.startsWith(QLatin1Char('-'));
    for (const QChar c : QStringView(input).mid(minus ? 1 : 0)) {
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
    useValidator(new FloatValidator(this));
}

std::optional<double> FloatEdit::value() const
{
    return strToFloat(text());
}

void FloatEdit::setValue(double value)
{
    assignText(this, floatToStr(value));
}

void FloatEdit::setDecimals(int decimals)
{
    useValidator(new DecimalsValidator(decimals, this));
}

void FloatEdit::setSigned(bool on)
{
    m_signed = on;
    m_validator->setSigned(on);
}

void FloatEdit::useValidator(FloatValidator *validator)
{
    // One validator at a time: the one it replaces goes.
    delete m_validator;
    m_validator = validator;
    m_validator->setSigned(m_signed);
    setValidator(m_validator);
}
