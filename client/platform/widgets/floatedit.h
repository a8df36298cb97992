#pragma once

// An edit for prices, quantities and amounts (Cindy's float edit): it takes only
// digits and one decimal point, and at most 15 significant digits, whether typed or
// pasted; anything else is refused as a whole. A signed edit (a stock count, which
// documents and corrections can take below zero) also takes one leading minus.
// value() reads the text in the C locale.

#include <QLineEdit>
#include <QValidator>

#include <optional>

class FloatValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void setSigned(bool on) { m_signed = on; }

private:
    bool m_signed = false;
};

// The same, keeping to a number of decimals (none: no point at all).
class DecimalsValidator : public FloatValidator
{
    Q_OBJECT

public:
    DecimalsValidator(int decimals, QObject *parent) : FloatValidator(parent), m_decimals(decimals) {}
    State validate(QString &input, int &pos) const override;

private:
    int m_decimals;
};

class FloatEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FloatEdit(QWidget *parent = nullptr);

    // The number typed, or nothing when the text is empty or only a point.
    std::optional<double> value() const;
    void setValue(double value);
    // Keeps typed and pasted numbers to `decimals` places.
    void setDecimals(int decimals);
    // Takes a leading minus too.
    void setSigned(bool on);

private:
    void useValidator(FloatValidator *validator);

    FloatValidator *m_validator = nullptr;
    bool m_signed = false;
};
