// The localization entry table: how it looks, what it selects, and dragging entries between windows.
#include "ULocalizationView.h"

#include "ULocalizationModel.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>

namespace {
// The widest the number column may get; the user can narrow it but not widen it past this.
constexpr int NumberColumnWidth = 100;
}

TLocalizationView::TLocalizationView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Nothing is edited in the cell; a double click or Enter emits ActivatedRow for the owner to
    // act on.
    setEditTriggers(NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    // Drops are never placed between rows, so no indicator is drawn.
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // A fixed row height keeps a list of a hundred thousand entries as quick
    // to show and scroll as a short one: no row is ever measured.
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // One font height plus 6 pixels of padding per row.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView *columns = horizontalHeader();
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    // The text column takes all the width the number column leaves.
    columns->setStretchLastSection(true);
    connect(columns, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Calling resizeSection here emits sectionResized again with exactly 100, which fails the
        // test, so the handler does not loop.
        if (section == 0 && size > NumberColumnWidth)
            horizontalHeader()->resizeSection(0, NumberColumnWidth);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { emit ActivatedRow(index.row()); });
}

void TLocalizationView::SetEntryModel(TLocalizationModel *model)
{
    m_model = model;
    setModel(model);
    // Set after setModel, because the header has no sections before the model gives it columns.
    horizontalHeader()->resizeSection(0, NumberColumnWidth);
}

QString TLocalizationView::MimeType()
{
    return QStringLiteral("application/x-tessarine-localization-entry");
}

int TLocalizationView::SelectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Selection is single, so the first selected row is the only one.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void TLocalizationView::SelectRow(int row)
{
    // Cleared first, so a row out of range leaves nothing selected.
    clearSelection();
    if (row < 0 || !m_model || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // Moves the current index as well as selecting the whole row, so keyboard navigation carries
    // on from here.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TLocalizationView::startDrag(Qt::DropActions)
{
    if (SelectedRow() < 0)
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The payload is empty; the format only marks the drag as an entry drag, and the target reads
    // the entry from the source view's selection.
    mime->setData(MimeType(), QByteArray());
    drag->setMimeData(mime);
    // Only copying is offered, so the source never loses its entry.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

TLocalizationView *TLocalizationView::dropSource(const QDropEvent *event) const
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(MimeType()))
        return nullptr;
    // qobject_cast gives null when the drag comes from any widget other than an entry table; a
    // drag from this same view is refused too.
    auto *source = qobject_cast<TLocalizationView *>(event->source());
    if (!source || source == this || source->SelectedRow() < 0 || !source->EntryModel())
        return nullptr;
    return source;
}

void TLocalizationView::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting in both dragEnterEvent and dragMoveEvent keeps the cursor showing that a drop is
    // allowed as it moves over the table.
    if (dropSource(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TLocalizationView::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropSource(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TLocalizationView::dropEvent(QDropEvent *event)
{
    TLocalizationView *source = dropSource(event);
    if (!source) {
        event->ignore();
        return;
    }
    // A copy: the source keeps its entry.
    const TLocalizationEntry entry = *source->EntryModel()->EntryAt(source->SelectedRow());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit EntryDropped(entry);
}

void TLocalizationView::keyPressEvent(QKeyEvent *event)
{
    // Enter on a selected row opens it like a double click; every other key, and Enter with
    // nothing selected, takes the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SelectedRow() >= 0) {
        emit ActivatedRow(SelectedRow());
        return;
    }
    QTableView::keyPressEvent(event);
}
