// The map editor's undo: recording edits as commands, playing them back, the stack and its menu entries.
#include "UMapEditor.h"

#include "DataFile.h"
#include "UApplication.h"
#include "UData.h"
#include "ULandscape.h"
#include "ULandscapeChange.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QAction>
#include <tuple>

namespace {

constexpr qint32 DefaultUndoLimitMB = 256;

// One recorded edit of the landscape. The change is shared so that a stack
// dropping its oldest commands can recreate the newer ones around it.
class TMapEditCommand : public TUndoCommand
{
public:
    TMapEditCommand(const QString &text, TfrmMapEditor *editor, std::shared_ptr<TLandscapeChange> change)
        : TUndoCommand(text)
        , m_editor(editor)
        , m_change(std::move(change))
    {
    }
    qint64 Bytes() const override { return qint64(sizeof *this) + text().size() * 2 + m_change->Bytes(); }
    TUndoCommand *Recreate() const override { return new TMapEditCommand(text(), m_editor, m_change); }

protected:
    void Undo() override { m_editor->PlayChange(*m_change, false); }
    void Redo() override { m_editor->PlayChange(*m_change, true); }

private:
    TfrmMapEditor *m_editor;
    std::shared_ptr<TLandscapeChange> m_change;
};

} // namespace

TfrmMapEditor::TEditScope::TEditScope(TfrmMapEditor *editor, const QString &text)
    : m_editor(editor)
    , m_text(text)
    , m_outer(!editor->m_edit)
{
    if (m_outer)
        editor->m_edit = std::make_unique<TLandscapeChange>(*editor->Landscape);
    m_change = editor->m_edit.get();
}

TfrmMapEditor::TEditScope::~TEditScope()
{
    if (!m_outer)
        return;
    std::shared_ptr<TLandscapeChange> change(m_editor->m_edit.release());
    try {
        // An edit that failed half way is recorded as far as it went, so it
        // can still be taken back.
        if (change->Finish())
            m_editor->UndoStack->PushDone(new TMapEditCommand(m_text, m_editor, std::move(change)));
    } catch (...) {
        TApplication::ShowCurrentException();
    }
}

void TfrmMapEditor::touchItem(TEditScope &edit, const TWorldItem *item)
{
    if (dynamic_cast<const TStaticItem *>(item)) {
        if (const TWorldBlock *block = item->Owner())
            edit->TouchStatics(block->X, block->Y);
    } else {
        edit->TouchCell(item->X(), item->Y());
    }
}

void TfrmMapEditor::PlayChange(TLandscapeChange &change, bool forward)
{
    releaseItems();
    try {
        if (forward)
            change.Redo();
        else
            change.Undo();
    } catch (...) {
        TApplication::ShowCurrentException();
    }
    Repaint();
}

bool TfrmMapEditor::HasUnsavedChanges() const
{
    return (UndoStack && !UndoStack->isClean()) || (Landscape && Landscape->HasChanges());
}

void TfrmMapEditor::createUndo()
{
    UndoStack = new TUndoStack(this);
    qint32 limitMB = DefaultUndoLimitMB;
    if (dmMain && dmMain->DataFile)
        limitMB = dmMain->DataFile->ReadInteger(QStringLiteral("Options"), QStringLiteral("MapUndoLimitMB"), DefaultUndoLimitMB);
    UndoStack->SetByteLimit(qint64(qMax(0, limitMB)) * 1024 * 1024);

    std::tie(tbiUndo, tbiRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("tbi"));
}
