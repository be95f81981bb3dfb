// Undo stacks of the editors: commands that know their size and a stack bounded by bytes.
#pragma once

#include <QUndoCommand>
#include <QUndoStack>
#include <memory>

class TUndoStack;

// A command of an editor's stack. An editor that has already applied an edit
// when it records it pushes the command with MarkDone, so the stack's first
// redo does not apply it a second time.
class TUndoCommand : public QUndoCommand
{
public:
    explicit TUndoCommand(const QString &text = {});
    ~TUndoCommand() override;

    void undo() final;
    void redo() final;
    void MarkDone() { m_skipRedo = true; }

    // The memory the command keeps alive, for the stack's bound.
    virtual qint64 Bytes() const = 0;
    // A command with the same text and the same effect. Only commands that
    // can be recreated can be dropped from the bottom of a bounded stack;
    // the default (nullptr) keeps the stack unbounded for this command.
    virtual TUndoCommand *Recreate() const { return nullptr; }

protected:
    virtual void Undo() = 0;
    virtual void Redo() = 0;

private:
    friend class TUndoStack;
    bool m_skipRedo = false;
    // The owning stack's running total; the command leaves it when deleted.
    std::shared_ptr<qint64> m_total;
    qint64 m_counted = 0;
};

// A QUndoStack that keeps the memory of its commands under a limit by
// dropping the oldest ones. The commands pushed must be TUndoCommands.
class TUndoStack : public QUndoStack
{
    Q_OBJECT
public:
    explicit TUndoStack(QObject *parent = nullptr);
    // Silent: QUndoStack's own destructor clears the stack and would tell
    // the owning editor of a clean-state change while that editor is half
    // destroyed (it is usually the stack's parent).
    ~TUndoStack() override;

    // 0: no limit. Beyond the limit the stack drops its oldest commands
    // until a quarter of the limit is free again, so that a full stack does
    // not rebuild itself on every push.
    void SetByteLimit(qint64 bytes);
    qint64 ByteLimit() const { return m_limit; }
    qint64 Bytes() const { return *m_total; }

    void Push(TUndoCommand *command);
    // Pushes a command whose edit has already been applied.
    void PushDone(TUndoCommand *command);

private:
    void trim();

    std::shared_ptr<qint64> m_total = std::make_shared<qint64>(0);
    qint64 m_limit = 0;
};
