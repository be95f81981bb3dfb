// Undo of a form's fields: each change of a watched field is one command of the form's stack.
#pragma once

#include <QObject>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;
class TUndoStack;

// Watches edits, spin boxes, check boxes, combo boxes and pairs of radio buttons. A change the user makes is
// pushed as "Edit <name>" holding the field's old and new value; steps of
// one field in a row (typing a number digit by digit) merge into one
// command. Undo and redo put the value back into the field without
// recording it again. Owned by its parent; the stack stays the caller's.
class TFieldUndo : public QObject
{
    Q_OBJECT
public:
    TFieldUndo(TUndoStack *stack, QObject *parent);

    void Watch(QSpinBox *edit, const QString &name);
    void Watch(QLineEdit *edit, const QString &name);
    void Watch(QCheckBox *box, const QString &name);
    void Watch(QComboBox *box, const QString &name);
    // Two exclusive choices as one field: its value is whether `first` is
    // checked (an exclusive button cannot be unchecked on its own, so undo
    // checks the other one).
    void Watch(QRadioButton *first, QRadioButton *second, const QString &name);
    // Takes every field's current value as its starting point (after the
    // form filled them) and empties the stack.
    void Reset();

    // For the commands: sets field `index` without recording it.
    void Apply(int index, const QVariant &value);

private:
    struct TField
    {
        QWidget *Widget;
        QString Name;
        std::function<QVariant()> Get;
        std::function<void(const QVariant &)> Set;
        QVariant Last;
    };
    void add(QWidget *widget, const QString &name, std::function<QVariant()> get, std::function<void(const QVariant &)> set);
    void changed(int index);

    TUndoStack *m_stack;
    QList<TField> m_fields;
    bool m_applying = false;
};
