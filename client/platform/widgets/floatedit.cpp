#include "platform/widgets/floatedit.h"

#include "platform/core/numberformat.h"

QValidator::State FloatValidator::validate(QString &input, int &) const
{
    int points = 0;
    for (const QChar c : input) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    }
    return points <= 1 ? Acceptable : Invalid;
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
