// A whole-number edit for tile data fields, decimal or "$"-prefixed hexadecimal.
#pragma once

#include <QSpinBox>

// Accepts only whole numbers within its range; typing cannot leave it.
// Hexadecimal edits show upper-case digits after a "$" and also take input
// without the "$".
class TTileNumberEdit : public QSpinBox
{
    Q_OBJECT
public:
    TTileNumberEdit(const QString &name, int maximum, bool hexadecimal, QWidget *parent = nullptr);

    // Sets the value, widening the range when a stored value lies above it, so
    // that showing a record never changes it.
    void SetStoredValue(int value);
    bool IsHexadecimal() const { return m_hex; }

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;

private:
    bool parse(const QString &text, int &value) const;

    bool m_hex;
};
