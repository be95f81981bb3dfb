// The multi editor.
#include "UMultiEditor.h"

#include "UMulError.h"
#include "UMulManager.h"
#include "UMultiEditorModel.h"
#include "UMultiStore.h"
#include "UMultiView.h"
#include "USelectedItem.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One edit of the list: the whole list before and after, with the rows
// selected on either side (multis hold at most some ten thousand
// components of 16 bytes, so a copy is cheaper than bookkeeping).
class TMultiEditCommand : public TUndoCommand
{
public:
    // Takes both lists and both selections by value and moves them in, so the command owns its own
    // copies; apply is the editor's hook that installs a list together with its selection.
    TMultiEditCommand(const QString &text, std::vector<TMultiComponent> before, QList<int> selectBefore, std::vector<TMultiComponent> after,
                      QList<int> selectAfter, std::function<void(const std::vector<TMultiComponent> &, const QList<int> &)> apply)
        : TUndoCommand(text)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_selectBefore(std::move(selectBefore))
        , m_selectAfter(std::move(selectAfter))
        , m_apply(std::move(apply))
    {
    }
    // Reports the command's own size together with everything it holds. For example, before and
    // after lists of 100 components each, at 16 bytes a component, add 3200 bytes to sizeof the
    // object, plus sizeof(int) for each row selected on either side.
    qint64 Bytes() const override
    {
        return qint64(sizeof *this) + qint64(m_before.size() + m_after.size()) * qint64(sizeof(TMultiComponent)) +
               (m_selectBefore.size() + m_selectAfter.size()) * qint64(sizeof(int));
    }

protected:
    // Undo installs the list and selection from before the edit and Redo installs those from after
    // it. edit() changes nothing itself, so the list and the view change only through these two
    // calls.
    void Undo() override { m_apply(m_before, m_selectBefore); }
    void Redo() override { m_apply(m_after, m_selectAfter); }

private:
    std::vector<TMultiComponent> m_before;
    std::vector<TMultiComponent> m_after;
    QList<int> m_selectBefore;
    QList<int> m_selectAfter;
    std::function<void(const std::vector<TMultiComponent> &, const QList<int> &)> m_apply;
};

// Drops of static art from an art browser (or anything offering a selected
// art entry) add components.
class TComponentTable : public QTableView
{
public:
    // Set by the editor. It receives the art id as dragged, not the tile number.
    std::function<void(int artId)> OnDropArt;

    // Item views receive drag events on their viewport, so both the table and its viewport must
    // accept drops; DropOnly keeps the table from starting drags of its own.
    explicit TComponentTable(QWidget *parent)
        : QTableView(parent)
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Returns the art id carried by the drag, or -1. A drag counts only when its source is a tile
    // factory with art selected and an id of 0x4000 or above. Enter, move and drop all use this
    // test, so they always agree.
    static int droppedArt(const QDropEvent *event)
    {
        ITileFactory *factory = Windowing::DragTileFactory(event);
        if (!factory || factory->GetSelectedType() != stArt)
            return -1;
        const int id = factory->GetSelectedBlock();
        return id >= 0x4000 ? id : -1;
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (droppedArt(event) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Moves are answered by the same test as the enter, so the drop stays accepted as the pointer
    // passes over the rows.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (droppedArt(event) >= 0)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // The drop is accepted before the handler runs; without a handler bound, the drop is accepted
    // but nothing is added.
    void dropEvent(QDropEvent *event) override
    {
        const int id = droppedArt(event);
        if (id < 0) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (OnDropArt)
            OnDropArt(id);
    }
};

} // namespace

// The model and the view are each given the initial list. The undo stack is created before
// createGui, because AddUndoActions binds the Undo and Redo actions to it.
TfrmMultiEditor::TfrmMultiEditor(int id, const std::vector<TMultiComponent> &components, int recordSize, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_recordSize(recordSize)
{
    setObjectName(QStringLiteral("frmMultiEditor"));
    setWindowTitle(QStringLiteral("Multi %1").arg(MultiHex(id)));
    UndoStack = new TUndoStack(this);
    createGui();
    m_model->SetComponents(components, m_recordSize);
    pbMulti->SetComponents(components);
    tvComponents->resizeColumnsToContents();
    // The title shows " *" while the stack is away from its clean point. For example, multi 0x12
    // reads "Multi 0x0012 *" after its first edit and "Multi 0x0012" again once undo returns to
    // the clean point or store sets it.
    connect(UndoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowTitle(QStringLiteral("Multi %1%2").arg(MultiHex(m_id), clean ? QString() : QStringLiteral(" *")));
    });
    resize(760, 520);
}

TfrmMultiEditor::~TfrmMultiEditor() = default;

void TfrmMultiEditor::createGui()
{
    std::tie(mniUndo, mniRedo) = Windowing::AddUndoActions(this, UndoStack, QStringLiteral("mni"));

    m_model = new TMultiEditorModel(this);
    // Copies the whole list, puts the edited row into the copy and records it with the current
    // selection kept. A cell edit therefore undoes as one command, like every other edit.
    m_model->OnEdit = [this](int row, const TMultiComponent &edited) {
        std::vector<TMultiComponent> after = m_model->Components();
        after[size_t(row)] = edited;
        edit(QStringLiteral("Edit Component"), std::move(after), SelectedRows());
    };
    auto *table = new TComponentTable(this);
    // Drops carry art ids, and AddComponent takes tile numbers. For example, art 0x4005 adds tile
    // 5.
    table->OnDropArt = [this](int artId) { AddComponent(artId - 0x4000); };
    tvComponents = table;
    tvComponents->setObjectName(QStringLiteral("tvComponents"));
    tvComponents->setModel(m_model);
    tvComponents->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvComponents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvComponents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // The rows are fixed at ThumbnailHeight plus 2 pixels, so every 24-pixel thumbnail fits and
    // the rows do not change height from tile to tile.
    tvComponents->verticalHeader()->setDefaultSectionSize(TMultiEditorModel::ThumbnailHeight + 2);
    tvComponents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The filter lets eventFilter see key presses before the table handles them.
    tvComponents->installEventFilter(this);
    connect(tvComponents->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMultiEditor::selectionChanged);

    pbMulti = new TMultiView(this);
    pbMulti->setObjectName(QStringLiteral("pbMulti"));
    pbMulti->setFocusPolicy(Qt::StrongFocus);
    pbMulti->installEventFilter(this);
    connect(pbMulti, &TMultiView::ComponentClicked, this, &TfrmMultiEditor::viewClicked);

    edTile = new QLineEdit(this);
    edTile->setObjectName(QStringLiteral("edTile"));
    edTile->setPlaceholderText(QStringLiteral("Tile (0x...)"));
    edTile->setToolTip(QStringLiteral("A static tile number, decimal or 0x hexadecimal; or drop art from an art browser on the table."));
    connect(edTile, &QLineEdit::returnPressed, this, &TfrmMultiEditor::AddTypedTile);
    btnAdd = new QPushButton(QStringLiteral("&Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMultiEditor::AddTypedTile);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMultiEditor::DeleteSelected);
    cbVisible = new QCheckBox(QStringLiteral("&Visible"), this);
    cbVisible->setObjectName(QStringLiteral("cbVisible"));
    cbVisible->setToolTip(
        QStringLiteral("The \"visible\" flag (1) of the selected components; hidden helpers are not drawn by the client."));
    connect(cbVisible, &QCheckBox::clicked, this, &TfrmMultiEditor::ToggleVisible);
    cbShowHidden = new QCheckBox(QStringLiteral("Show &hidden"), this);
    cbShowHidden->setObjectName(QStringLiteral("cbShowHidden"));
    cbShowHidden->setToolTip(QStringLiteral("Draw the hidden helpers too, so they can be picked in the view."));
    // Showing hidden components changes only the drawing and no component, so it bypasses the undo
    // stack.
    connect(cbShowHidden, &QCheckBox::toggled, pbMulti, &TMultiView::SetShowHidden);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setText(QStringLiteral("Arrow keys in the view move the selected components, + and - raise and lower them."));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmMultiEditor::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMultiEditor::CancelClick);

    auto *tools = new QHBoxLayout;
    tools->addWidget(edTile);
    tools->addWidget(btnAdd);
    tools->addWidget(btnDelete);
    tools->addWidget(cbVisible);
    tools->addWidget(cbShowHidden);
    tools->addStretch(1);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(tvComponents, 1);
    leftLayout->addLayout(tools);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(pbMulti);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // Runs once with nothing selected, so Delete and Visible start disabled and unchecked.
    selectionChanged();
}

const std::vector<TMultiComponent> &TfrmMultiEditor::Components() const
{
    return m_model->Components();
}

// Only the stack's position is compared. A list brought back to its old values by new commands
// still counts as modified.
bool TfrmMultiEditor::Modified() const
{
    return !UndoStack->isClean();
}

// The rows are sorted so that callers can take first() as the lowest row and compare selections
// with ==.
QList<int> TfrmMultiEditor::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : tvComponents->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows outside the current model are dropped. ClearAndSelect replaces the whole selection. The
// first row becomes current without altering the selection, and it is scrolled into view.
void TfrmMultiEditor::SelectRows(const QList<int> &rows)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < m_model->rowCount())
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    tvComponents->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.isEmpty() && rows.first() >= 0 && rows.first() < m_model->rowCount()) {
        tvComponents->selectionModel()->setCurrentIndex(m_model->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
        tvComponents->scrollTo(m_model->index(rows.first(), 0));
    }
}

// Keeps the view's highlight and the button states in step with the table. The check box is
// checked only when every selected row has the flag: rows with flags 1 and 0 leave it unchecked.
void TfrmMultiEditor::selectionChanged()
{
    const QList<int> rows = SelectedRows();
    pbMulti->SetSelected(rows);
    btnDelete->setEnabled(!rows.isEmpty());
    cbVisible->setEnabled(!rows.isEmpty());
    bool allVisible = !rows.isEmpty();
    for (int row : rows)
        if (!(Components()[size_t(row)].Flags & TMultiComponent::VisibleFlag))
            allVisible = false;
    cbVisible->setChecked(allVisible);
}

// The selection is set after the list so that it indexes the new rows. selectionChanged then
// refreshes the check box from the new flags, even when the rows selected are the same.
void TfrmMultiEditor::apply(const std::vector<TMultiComponent> &components, const QList<int> &select)
{
    m_model->SetComponents(components, m_recordSize);
    pbMulti->SetComponents(components);
    SelectRows(select);
    selectionChanged();
}

// An edit that leaves both the list and the selection unchanged pushes nothing. For example,
// moving a component whose X is already 32767 to the right adds no undo step.
void TfrmMultiEditor::edit(const QString &text, std::vector<TMultiComponent> after, const QList<int> &selectAfter)
{
    if (after == Components() && selectAfter == SelectedRows())
        return;
    UndoStack->Push(new TMultiEditCommand(text, Components(), SelectedRows(), std::move(after), selectAfter,
                                          [this](const std::vector<TMultiComponent> &list, const QList<int> &rows) { apply(list, rows); }));
}

// Tiles outside 0 to 0xFFFF are ignored, because Tile holds 16 bits. With nothing selected, the
// component keeps its default-constructed position.
void TfrmMultiEditor::AddComponent(int tile)
{
    if (tile < 0 || tile > 0xFFFF)
        return;
    TMultiComponent c;
    const QList<int> rows = SelectedRows();
    if (!rows.isEmpty()) {
        const TMultiComponent &at = Components()[size_t(rows.first())];
        c.X = at.X;
        c.Y = at.Y;
        c.Z = at.Z;
    }
    c.Tile = quint16(tile);
    c.Flags = TMultiComponent::VisibleFlag;
    std::vector<TMultiComponent> after = Components();
    after.push_back(c);
    // The new component is always appended. A list of 10 components therefore gains row 10, and
    // that row becomes the selection.
    const int row = int(after.size()) - 1;
    edit(QStringLiteral("Add Component"), std::move(after), {row});
    lblStatus->setText(QStringLiteral("Added tile %1 as component %2.").arg(MultiHex(tile)).arg(row));
}

// Accepts decimal, "0x" or "$" hexadecimal. Anything else, including a number out of range such as
// 0x10000, gets a warning and adds nothing.
void TfrmMultiEditor::AddTypedTile()
{
    qint64 tile = -1;
    const QString text = edTile->text();
    if (!ParseMultiNumber(text, tile) || tile < 0 || tile > 0xFFFF) {
        Windowing::ShowWarning(this, QStringLiteral("\"%1\" is not a static tile number (0 to 0xFFFF).").arg(text));
        return;
    }
    AddComponent(int(tile));
}

// Rows that are not selected keep their order. The selection moves to the row that took the first
// deleted one's place, or else to the new last row. Deleting rows 3 and 4 of five leaves three
// rows and selects row 2, since qMin(3, 2) is 2. Deleting every row leaves no selection.
void TfrmMultiEditor::DeleteSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    std::vector<TMultiComponent> after;
    after.reserve(Components().size());
    for (int row = 0; row < int(Components().size()); ++row)
        if (!rows.contains(row))
            after.push_back(Components()[size_t(row)]);
    const int next = qMin(rows.first(), int(after.size()) - 1);
    edit(rows.size() == 1 ? QStringLiteral("Delete Component") : QStringLiteral("Delete Components"), std::move(after),
         next >= 0 ? QList<int>{next} : QList<int>{});
}

// The rows stay selected after the move. The command is named Raise when dz is positive, Lower
// when it is negative, and Move otherwise.
void TfrmMultiEditor::MoveSelected(int dx, int dy, int dz)
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    std::vector<TMultiComponent> after = Components();
    for (int row : rows) {
        TMultiComponent &c = after[size_t(row)];
        // Offsets stop at the bounds of their 16-bit fields.
        c.X = qint16(qBound(-32768, c.X + dx, 32767));
        c.Y = qint16(qBound(-32768, c.Y + dy, 32767));
        c.Z = qint16(qBound(-32768, c.Z + dz, 32767));
    }
    edit(dz > 0 ? QStringLiteral("Raise") : dz < 0 ? QStringLiteral("Lower") : QStringLiteral("Move"), std::move(after), rows);
}

// Only the visible bit changes, and every other flag bit is kept.
void TfrmMultiEditor::ToggleVisible()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    bool allVisible = true;
    for (int row : rows)
        if (!(Components()[size_t(row)].Flags & TMultiComponent::VisibleFlag))
            allVisible = false;
    std::vector<TMultiComponent> after = Components();
    for (int row : rows) {
        quint32 &flags = after[size_t(row)].Flags;
        flags = allVisible ? flags & ~TMultiComponent::VisibleFlag : flags | TMultiComponent::VisibleFlag;
    }
    edit(allVisible ? QStringLiteral("Hide") : QStringLiteral("Show"), std::move(after), rows);
    // The click has already toggled the check box, so this sets it from the flags again.
    selectionChanged();
}

// The selection is cleared. Importing a list equal to the current one, with nothing selected,
// pushes nothing.
void TfrmMultiEditor::ReplaceComponents(const std::vector<TMultiComponent> &components, const QString &what)
{
    edit(what, components, {});
}

// A row of -1 is a click on empty ground: a plain click clears the selection, and a Ctrl-click
// leaves it as it was. Ctrl-clicking a row adds it to the selection or removes it.
void TfrmMultiEditor::viewClicked(int row, Qt::KeyboardModifiers modifiers)
{
    QList<int> rows = SelectedRows();
    if (modifiers & Qt::ControlModifier) {
        if (row < 0)
            return;
        if (rows.contains(row))
            rows.removeAll(row);
        else
            rows << row;
    } else {
        rows = row >= 0 ? QList<int>{row} : QList<int>{};
    }
    // The rows are sorted again because a toggled row is appended at the end, and SelectRows makes
    // the first row current.
    std::sort(rows.begin(), rows.end());
    SelectRows(rows);
    selectionChanged();
}

// Left and Right change X, Up and Down change Y, and + and - change Z, each by one. The method
// returns true for the keys it handles, so the filter consumes them.
bool TfrmMultiEditor::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        MoveSelected(-1, 0, 0);
        return true;
    case Qt::Key_Right:
        MoveSelected(1, 0, 0);
        return true;
    case Qt::Key_Up:
        MoveSelected(0, -1, 0);
        return true;
    case Qt::Key_Down:
        MoveSelected(0, 1, 0);
        return true;
    case Qt::Key_Plus:
        MoveSelected(0, 0, 1);
        return true;
    case Qt::Key_Minus:
        MoveSelected(0, 0, -1);
        return true;
    case Qt::Key_Delete:
        DeleteSelected();
        return true;
    default:
        return false;
    }
}

bool TfrmMultiEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The view takes every key; the table keeps its arrows for moving
        // between rows (and editing), the other keys act on the selection.
        if (watched == pbMulti)
            return handleKey(key);
        // (A cell being edited has a line edit of its own, which gets its keys.)
        if (watched == tvComponents && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus || key->key() == Qt::Key_Delete))
            return handleKey(key);
    }
    // Any event not handled above goes on to the watched widget as usual.
    return QWidget::eventFilter(watched, event);
}

// When the stack is clean there is nothing to store, and the method returns true so that OK closes
// at once.
bool TfrmMultiEditor::store()
{
    if (!Modified())
        return true;
    // MulManager may be null, and both cases of a missing provider are reported the same way.
    TMultiProvider *provider = MulManager ? MulManager->MultiProvider() : nullptr;
    if (!provider) {
        Windowing::ShowError(this, QStringLiteral("Multi %1 was not stored: no multi files are loaded.").arg(MultiHex(m_id)));
        return false;
    }
    try {
        StoreMulti(*provider, m_id, Components());
    } catch (const EMulError &e) {
        // The provider leaves the files as they were; the edits stay here.
        Windowing::ShowError(this, e.message());
        return false;
    }
    // Moving the clean point here removes the " *" from the title and stops closeEvent from asking
    // again.
    UndoStack->setClean();
    return true;
}

// The window closes only after a successful store, and it stays open with its edits after a
// failure. closeEvent then finds the stack clean and does not ask.
void TfrmMultiEditor::OkClick()
{
    if (store())
        close();
}

// m_discard makes closeEvent close the window without asking, whatever edits remain.
void TfrmMultiEditor::CancelClick()
{
    m_discard = true;
    close();
}

// A Yes answer stores the list, and the window stays open on Cancel or when the store fails; any
// other answer closes it without storing.
void TfrmMultiEditor::closeEvent(QCloseEvent *event)
{
    if (!m_discard && Modified()) {
        const Windowing::TMessageResult answer = Windowing::MessageBox(
            this, Windowing::TMessageKind::Confirmation, QStringLiteral("Multi %1 has unsaved changes. Store them?").arg(MultiHex(m_id)),
            Windowing::TMessageButtons::SaveDiscardCancel);
        if (answer == Windowing::TMessageResult::Cancel || (answer == Windowing::TMessageResult::Yes && !store())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
