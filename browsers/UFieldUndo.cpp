// Field changes of a form as commands of its undo stack.
#include "UFieldUndo.h"

#include "UUndoStack.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// One field's change from one value to another. Undo and redo write the stored value back through
// the owning TFieldUndo, so the command keeps the field index rather than a widget pointer.
class TFieldCommand : public TUndoCommand
{
public:
    TFieldCommand(TFieldUndo *fields, int index, const QString &name, const QVariant &before, const QVariant &after)
        : TUndoCommand(QStringLiteral("Edit %1").arg(name))
        , m_fields(fields)
        , m_index(index)
        , m_before(before)
        , m_after(after)
    {
    }
    // Each field of a form gets its own id: field 0 gives 1000 and field 3 gives 1003, so only
    // steps of one field are merged. Two forms can share ids, and mergeWith checks the owner for
    // that case.
    int id() const override { return 1000 + m_index; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const TFieldCommand *>(other);
        if (next->m_fields != m_fields || next->m_index != m_index)
            return false;
        // The merged command keeps its own before value and takes the newer after value. Typing 1
        // then 2 into a spin box holding 0 gives 0→1 and 1→12, merged into 0→12, so one undo
        // returns to 0.
        m_after = next->m_after;
        return true;
    }
    qint64 Bytes() const override { return qint64(sizeof *this); }

protected:
    // Apply sets m_applying, so the widget's change signal pushes no new command while undoing or
    // redoing.
    void Undo() override { m_fields->Apply(m_index, m_before); }
    void Redo() override { m_fields->Apply(m_index, m_after); }

private:
    TFieldUndo *m_fields;
    int m_index;
    QVariant m_before;
    QVariant m_after;
};

} // namespace

TFieldUndo::TFieldUndo(TUndoStack *stack, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
}

// A field's index is its position in m_fields, so each Watch reads the size before calling add.
// Last starts at the widget's current value.
void TFieldUndo::add(QWidget *widget, const QString &name, std::function<QVariant()> get, std::function<void(const QVariant &)> set)
{
    m_fields.append({widget, name, get, set, get()});
}

void TFieldUndo::Watch(QSpinBox *edit, const QString &name)
{
    const int index = int(m_fields.size());
    add(
        edit, name, [edit] { return QVariant(edit->value()); }, [edit](const QVariant &v) { edit->setValue(v.toInt()); });
    connect(edit, &QSpinBox::valueChanged, this, [this, index] { changed(index); });
}

void TFieldUndo::Watch(QLineEdit *edit, const QString &name)
{
    const int index = int(m_fields.size());
    add(
        edit, name, [edit] { return QVariant(edit->text()); }, [edit](const QVariant &v) { edit->setText(v.toString()); });
    connect(edit, &QLineEdit::textChanged, this, [this, index] { changed(index); });
}

void TFieldUndo::Watch(QCheckBox *box, const QString &name)
{
    const int index = int(m_fields.size());
    add(
        box, name, [box] { return QVariant(box->isChecked()); }, [box](const QVariant &v) { box->setChecked(v.toBool()); });
    connect(box, &QCheckBox::toggled, this, [this, index] { changed(index); });
}

void TFieldUndo::Watch(QComboBox *box, const QString &name)
{
    const int index = int(m_fields.size());
    add(
        box, name, [box] { return QVariant(box->currentIndex()); }, [box](const QVariant &v) { box->setCurrentIndex(v.toInt()); });
    connect(box, &QComboBox::currentIndexChanged, this, [this, index] { changed(index); });
}

void TFieldUndo::Watch(QRadioButton *first, QRadioButton *second, const QString &name)
{
    const int index = int(m_fields.size());
    add(
        first, name, [first] { return QVariant(first->isChecked()); },
        [first, second](const QVariant &v) { (v.toBool() ? first : second)->setChecked(true); });
    // Only the first button is connected. Checking the second unchecks the first in an exclusive
    // pair, which emits toggled on the first.
    connect(first, &QRadioButton::toggled, this, [this, index] { changed(index); });
}

void TFieldUndo::Reset()
{
    for (TField &f : m_fields)
        f.Last = f.Get();
    m_stack->clear();
}

void TFieldUndo::changed(int index)
{
    TField &f = m_fields[index];
    const QVariant now = f.Get();
    // m_applying is true while Apply writes a value. Comparing with Last drops signals that leave
    // the value as already recorded.
    if (m_applying || now == f.Last)
        return;
    const QVariant before = f.Last;
    f.Last = now;
    m_stack->PushDone(new TFieldCommand(this, index, f.Name, before, now));
}

// After Set, Last is read back from the widget, so it holds what the widget accepted (a spin box
// clamps to its range). The next user change is compared with that value.
void TFieldUndo::Apply(int index, const QVariant &value)
{
    TField &f = m_fields[index];
    m_applying = true;
    f.Set(value);
    m_applying = false;
    f.Last = f.Get();
}
