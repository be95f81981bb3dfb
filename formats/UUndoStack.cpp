// Commands that know their size, and the stack that drops the oldest of them.
#include "UUndoStack.h"

#include <algorithm>
#include <vector>

namespace {
// Set while a stack rebuilds itself: the commands are only being re-counted
// and repositioned, the model already is in the state they describe.
bool s_replaying = false;
} // namespace

TUndoCommand::TUndoCommand(const QString &text)
    : QUndoCommand(text)
{
}

TUndoCommand::~TUndoCommand()
{
    if (m_total)
        *m_total -= m_counted;
}

void TUndoCommand::undo()
{
    if (!s_replaying)
        Undo();
}

void TUndoCommand::redo()
{
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    if (!s_replaying)
        Redo();
}

TUndoStack::TUndoStack(QObject *parent)
    : QUndoStack(parent)
{
}

TUndoStack::~TUndoStack()
{
    blockSignals(true);
}

void TUndoStack::SetByteLimit(qint64 bytes)
{
    m_limit = qMax<qint64>(0, bytes);
    trim();
}

void TUndoStack::Push(TUndoCommand *command)
{
    command->m_total = m_total;
    command->m_counted = command->Bytes();
    *m_total += command->m_counted;
    push(command);
    trim();
}

void TUndoStack::PushDone(TUndoCommand *command)
{
    command->MarkDone();
    Push(command);
}

void TUndoStack::trim()
{
    if (m_limit <= 0 || *m_total <= m_limit)
        return;
    // Keep the newest commands that fit in three quarters of the limit, but
    // never drop a command that is undone: the ones above it would then
    // redo onto a state they were not made for.
    const int n = count();
    const int current = index();
    qint64 kept = 0;
    int first = n;
    while (first > 0) {
        const auto *c = static_cast<const TUndoCommand *>(command(first - 1));
        if (kept + c->m_counted > m_limit * 3 / 4)
            break;
        kept += c->m_counted;
        --first;
    }
    // The newest command stays whatever its size: it is the one the user
    // expects to take back.
    first = std::min({first, current, n - 1});
    if (first <= 0)
        return;
    std::vector<TUndoCommand *> again;
    for (int i = first; i < n; ++i) {
        TUndoCommand *copy = static_cast<const TUndoCommand *>(command(i))->Recreate();
        if (!copy) {
            for (TUndoCommand *c : again)
                delete c;
            return;
        }
        again.push_back(copy);
    }
    const int clean = cleanIndex();
    s_replaying = true;
    clear();
    for (TUndoCommand *c : again) {
        c->m_total = m_total;
        c->m_counted = c->Bytes();
        *m_total += c->m_counted;
        push(c);
    }
    if (clean >= first) {
        setIndex(clean - first);
        setClean();
    } else {
        resetClean();
    }
    setIndex(current - first);
    s_replaying = false;
}
