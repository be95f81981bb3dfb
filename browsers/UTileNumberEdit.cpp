// A whole-number edit for tile data fields.
#include "UTileNumberEdit.h"

TTileNumberEdit::TTileNumberEdit(const QString &name, int maximum, bool hexadecimal, QWidget *parent)
    : QSpinBox(parent)
    , m_hex(hexadecimal)
{
    setObjectName(name);
    setRange(0, maximum);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAccelerated(true);
    // When editing ends on text that is not Acceptable, the spin box falls back to the last valid
    // value rather than to the nearest bound.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void TTileNumberEdit::SetStoredValue(int value)
{
    // The range is only ever widened: with maximum 255, a stored 300 first raises the maximum to
    // 300, because setValue would otherwise clamp it to 255 and change the record.
    if (value > maximum())
        setMaximum(value);
    setValue(value);
}

QString TTileNumberEdit::textFromValue(int value) const
{
    // For example, 255 shows as "$FF" in a hexadecimal edit and as "255" in a decimal one.
    return m_hex ? QStringLiteral("$") + QString::number(value, 16).toUpper() : QString::number(value);
}

int TTileNumberEdit::valueFromText(const QString &text) const
{
    int value = 0;
    // Text that cannot be parsed keeps the current value instead of becoming 0.
    return parse(text, value) ? value : this->value();
}

bool TTileNumberEdit::parse(const QString &text, int &value) const
{
    QString digits = text.trimmed();
    if (m_hex && digits.startsWith(u'$'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return false;
    bool ok = false;
    // Parsed as 64-bit, so the range test below rejects long digit strings before the cast to int.
    const qlonglong n = digits.toLongLong(&ok, m_hex ? 16 : 10);
    if (!ok || n < 0 || n > maximum())
        return false;
    value = int(n);
    return true;
}

QValidator::State TTileNumberEdit::validate(QString &input, int &) const
{
    QString digits = input.trimmed();
    if (m_hex && digits.startsWith(u'$'))
        digits.remove(0, 1);
    // Empty input or a lone "$" is Intermediate, so the user can clear the field and type a new
    // number.
    if (digits.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : digits) {
        const bool digit = c.isDigit() || (m_hex && QStringLiteral("abcdefABCDEF").contains(c));
        if (!digit)
            return QValidator::Invalid;
    }
    int value = 0;
    // Well-formed digits above the maximum are Invalid, so a keystroke cannot carry the value out
    // of the range.
    if (!parse(input, value))
        return QValidator::Invalid;
    return QValidator::Acceptable;
}
