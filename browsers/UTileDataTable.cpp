// The "Tile Data" window: every land and static record in one table, sorted, filtered and edited in bulk.
#include "UTileDataTable.h"

#include "UArt.h"
#include "UArtProvider.h"
#include "UBrowserCommon.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "USelectedItem.h"
#include "UTileDataCsv.h"
#include "UTileDataProvider.h"
#include "UUndoStack.h"
#include "UWindowing.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace {

// Thumbnails are scaled to fit a 44 by 22 box, and rows are ArtHeight + 2 pixels tall.
constexpr int ArtHeight = 22;

QString hex(quint64 v, int digits)
{
    // For example hex(255, 4) gives "0x00FF"; rightJustified pads but never cuts, so a value with
    // more digits keeps them all.
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(digits, u'0');
}

// One bulk change: each changed record's contents before and after, written
// back record by record (in place) on undo and redo.
class TBulkTileCommand : public TUndoCommand
{
public:
    // Before and After are whole records taken with cloneTile, so either state can be written back
    // in one SetBlock call.
    struct TRecord
    {
        int Id;
        std::shared_ptr<TTileData> Before;
        std::shared_ptr<TTileData> After;
    };
    TBulkTileCommand(const QString &text, std::vector<TRecord> records, TTileDataTableModel *model, QWidget *window)
        : TUndoCommand(text)
        , m_records(std::move(records))
        , m_model(model)
        , m_window(window)
    {
    }
    // Counts two TTileData per record, so ten records report 20 * sizeof(TTileData) bytes.
    qint64 Bytes() const override { return qint64(m_records.size()) * 2 * qint64(sizeof(TTileData)); }

protected:
    void Undo() override { apply(false); }
    void Redo() override { apply(true); }

private:
    // Writes After on redo or Before on undo, in record order. ids collects each written id so the
    // model repaints those rows afterwards.
    void apply(bool after)
    {
        // With no provider loaded the command writes nothing and notifies nothing.
        TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
        if (!tiles)
            return;
        QList<int> ids;
        size_t done = 0;
        try {
            for (; done < m_records.size(); ++done) {
                const TRecord &r = m_records[done];
                tiles->SetBlock(r.Id, after ? r.After.get() : r.Before.get());
                ids << r.Id;
            }
        } catch (const EMulError &e) {
            // All or nothing, as the change itself: the records already
            // written go back to what they were.
            for (size_t i = done; i-- > 0;) {
                try {
                    tiles->SetBlock(m_records[i].Id, after ? m_records[i].Before.get() : m_records[i].After.get());
                } catch (const EMulError &) {
                }
            }
            // The first error is shown only after the rollback has finished.
            Windowing::ShowError(m_window, e.message());
        }
        // ids still holds the records that were written and then rolled back, so those rows
        // repaint as well.
        m_model->RecordsChanged(ids);
    }

    std::vector<TRecord> m_records;
    TTileDataTableModel *m_model;
    QWidget *m_window;
};

std::shared_ptr<TTileData> cloneTile(TTileDataProvider &tiles, int id)
{
    // The record's Clone is cast back to TTileData and wrapped so the command shares ownership of
    // the snapshot.
    return std::shared_ptr<TTileData>(static_cast<TTileData *>(tiles.TileData(id)->Clone()));
}

} // namespace

// ---- the model

const QList<int> &TTileDataTableModel::CommonFlags()
{
    // Background, Impassable, Surface, Wall, Wet, Foliage, Roof, Door, Container, Wearable.
    static const QList<int> bits = {0, 6, 9, 4, 7, 17, 28, 29, 21, 22};
    // Column cFirstFlag + k shows bit bits[k], so the list order is the column order; for example
    // column cFirstFlag + 2 shows bit 9.
    return bits;
}

TTileDataTableModel::TTileDataTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The row count is read once here and again on each Reload.
    Reload();
}

TTileDataProvider *TTileDataTableModel::provider() const
{
    return MulManager ? MulManager->TileDataProvider() : nullptr;
}

void TTileDataTableModel::Reload()
{
    beginResetModel();
    // m_rows is a cached count; data() also checks the provider's current Count.
    m_rows = provider() ? provider()->Count() : 0;
    // After a reload an id may show different art, so the thumbnail cache is emptied.
    m_art.clear();
    endResetModel();
}

void TTileDataTableModel::RecordChanged(int id)
{
    // Ids outside the current row count are ignored.
    if (id >= 0 && id < m_rows)
        emit dataChanged(index(id, 0), index(id, columnCount() - 1));
}

void TTileDataTableModel::RecordsChanged(const QList<int> &ids)
{
    if (ids.isEmpty())
        return;
    // One signal covers the span from the lowest to the highest id; ids {3, 900} repaint rows 3
    // through 900. Only the upper end is clamped to the last row.
    const auto [first, last] = std::minmax_element(ids.begin(), ids.end());
    emit dataChanged(index(*first, 0), index(std::min(*last, m_rows - 1), columnCount() - 1));
}

QString TTileDataTableModel::TakeError()
{
    // Hands back the last refused write and clears it, so each error is reported once.
    return std::exchange(m_error, QString());
}

int TTileDataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TTileDataTableModel::columnCount(const QModelIndex &parent) const
{
    // The fixed columns up to cFirstFlag, plus one check column for each bit in CommonFlags.
    return parent.isValid() ? 0 : cFirstFlag + int(CommonFlags().size());
}

QString TTileDataTableModel::FieldOf(int column)
{
    // Columns cFlags through cHeight map onto NumberFields in order, so the column enum and that
    // list must stay in step. Any other column gives an empty name.
    if (column < cFlags || column > cHeight)
        return {};
    return TileDataCsv::NumberFields().at(column - cFlags);
}

QVariant TTileDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case cId:
        return QStringLiteral("ID");
    case cArt:
        return QStringLiteral("Art");
    case cKind:
        return QStringLiteral("Kind");
    case cName:
        return QStringLiteral("Name");
    case cFlagNames:
        return QStringLiteral("Flags");
    default:
        break;
    }
    // Flag columns are headed by the name of their bit.
    if (section >= cFirstFlag)
        return TileDataFlagName(CommonFlags().value(section - cFirstFlag));
    return FieldOf(section);
}

Qt::ItemFlags TTileDataTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the flag columns are checkable; every other cell stays read-only.
    if (index.column() >= cFirstFlag)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTileDataTableModel::data(const QModelIndex &index, int role) const
{
    TTileDataProvider *p = provider();
    if (!p || !index.isValid() || index.row() >= p->Count())
        return {};
    const int id = index.row();
    const int column = index.column();
    const TTileData &tile = *p->TileData(id);
    // Ids below LandCount are land records; the rest are statics.
    const bool land = id < TTileDataProvider::LandCount;
    if (column >= cFirstFlag) {
        if (role != Qt::CheckStateRole)
            return {};
        // Checked when the column's bit is set in Flags.
        return (tile.Flags >> CommonFlags().value(column - cFirstFlag)) & 1 ? Qt::Checked : Qt::Unchecked;
    }
    if (column == cArt) {
        if (role != Qt::DecorationRole)
            return {};
        // A cache hit returns the stored pixmap without reading the art again.
        if (QPixmap *cached = m_art.object(id))
            return *cached;
        // A record with no art, or art that fails to read, caches an empty pixmap, so the read is
        // not retried on each repaint.
        auto *pixmap = new QPixmap;
        TArtProvider *art = MulManager ? MulManager->ArtProvider() : nullptr;
        try {
            if (art && art->Exists(id)) {
                std::unique_ptr<TMulBlock> block(art->GetData(id, art->ReadIndexEntry(id)));
                const QImage &g = static_cast<TArt &>(*block).Graphic;
                if (!g.isNull())
                    *pixmap = QPixmap::fromImage(g.scaled(ArtHeight * 2, ArtHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        } catch (const EMulError &) {
        }
        m_art.insert(id, pixmap);
        return *pixmap;
    }
    // Numbers are right-aligned; name, flag names and kind keep the default alignment.
    if (role == Qt::TextAlignmentRole && column != cName && column != cFlagNames && column != cKind)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Sorting compares these raw values.
    const bool sorting = role == Qt::UserRole;
    if (role != Qt::DisplayRole && !sorting)
        return {};
    switch (column) {
    case cId:
        // The display text for id 255 is "0x00FF (255)", while its sort value is the plain int
        // 255.
        return sorting ? QVariant(id) : QVariant(QStringLiteral("%1 (%2)").arg(hex(quint64(id), 4)).arg(id));
    case cKind:
        return land ? QStringLiteral("land") : QStringLiteral("static");
    case cName:
        // The name bytes are read as Latin-1.
        return QString::fromLatin1(tile.NameText());
    case cFlagNames: {
        QStringList names;
        // Lists 32 or 64 bits according to the record's layout, joined with ", ".
        for (int bit = 0; bit < (tile.IsWide() ? 64 : 32); ++bit)
            if ((tile.Flags >> bit) & 1)
                names << TileDataFlagName(bit);
        return names.join(QStringLiteral(", "));
    }
    case cFlags:
        // Shown as hex padded to 8 or 16 digits by layout; the sort value is the raw number.
        return sorting ? QVariant(qulonglong(tile.Flags)) : QVariant(hex(tile.Flags, tile.IsWide() ? 16 : 8));
    default:
        break;
    }
    const QString field = FieldOf(column);
    // A field that HasField denies for this id shows an empty cell and has no sort value, so it
    // sorts before every number.
    if (!TileDataCsv::HasField(id, field))
        return {};
    return qulonglong(TileDataCsv::FieldValue(tile, field));
}

bool TTileDataTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TTileDataProvider *p = provider();
    // Only a check-state change on a flag column is written; everything else is refused.
    if (!p || role != Qt::CheckStateRole || index.column() < cFirstFlag)
        return false;
    try {
        // The toggle goes straight to the provider for this one record and is not pushed onto the
        // window's undo stack.
        TileDataCsv::SetFlag(*p, {index.row()}, CommonFlags().value(index.column() - cFirstFlag), value.toInt() == int(Qt::Checked));
    } catch (const EMulError &e) {
        // Kept for the window's clicked handler, which fetches it with TakeError.
        m_error = e.message();
        return false;
    }
    RecordChanged(index.row());
    return true;
}

// ---- the filter

void TTileDataFilter::SetText(const QString &text)
{
    // The text is trimmed; empty text lets every row through that passes the flag test.
    m_text = text.trimmed();
    invalidateFilter();
}

void TTileDataFilter::SetFlag(int bit)
{
    m_flag = bit;
    invalidateFilter();
}

// A row must pass the flag test first; after that the text matches either as an exact ID or as
// part of the name.
bool TTileDataFilter::filterAcceptsRow(int row, const QModelIndex &) const
{
    const auto *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles || row >= tiles->Count())
        return false;
    const TTileData &tile = *tiles->TileData(row);
    // m_flag of -1 means any flag.
    if (m_flag >= 0 && !((tile.Flags >> m_flag) & 1))
        return false;
    if (m_text.isEmpty())
        return true;
    bool ok = false;
    // "0x1F" and "$1F" are read as hex, anything else as decimal; "31" matches row 31 and also any
    // name containing "31".
    const int id = m_text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? m_text.mid(2).toInt(&ok, 16)
                   : m_text.startsWith(u'$')                                    ? m_text.mid(1).toInt(&ok, 16)
                                                                                : m_text.toInt(&ok, 10);
    if (ok && id == row)
        return true;
    return QString::fromLatin1(tile.NameText()).contains(m_text, Qt::CaseInsensitive);
}

bool TTileDataFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The ID column sorts by row, which equals the id.
    if (left.column() == TTileDataTableModel::cId)
        return left.row() < right.row();
    const QVariant a = sourceModel()->data(left, Qt::UserRole);
    const QVariant b = sourceModel()->data(right, Qt::UserRole);
    // A cell with no sort value sorts before one that has a value.
    if (a.isValid() != b.isValid())
        return !a.isValid();
    // Text columns compare without regard to case.
    if (a.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    // Numbers compare as unsigned 64-bit values.
    if (a.isValid())
        return a.toULongLong() < b.toULongLong();
    // Both values are invalid here. Flag columns have no UserRole value, so they compare by check
    // state; art falls back to row order.
    if (left.column() >= TTileDataTableModel::cFirstFlag)
        return sourceModel()->data(left, Qt::CheckStateRole).toInt() < sourceModel()->data(right, Qt::CheckStateRole).toInt();
    return left.row() < right.row();
}

// ---- the window

TfrmTileDataTable::TfrmTileDataTable(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmTileDataTable"));
    createGui();
    // Records changed elsewhere through the provider repaint their row through onTileChanged.
    if (MulManager && MulManager->TileDataProvider())
        m_subscription.Subscribe(MulManager->TileDataProvider(), TMulBlockEvent(this, &TfrmTileDataTable::onTileChanged));
}

void TfrmTileDataTable::onTileChanged(TMulBlock *block)
{
    // A null block is ignored.
    if (block)
        Model->RecordChanged(block->ID);
}

void TfrmTileDataTable::createGui()
{
    setWindowTitle(QStringLiteral("Tile Data"));
    resize(900, 520);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Filter:"), central));
    edFilter = new QLineEdit(central);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("ID (hex or decimal) or part of the name"));
    edFilter->setClearButtonEnabled(true);
    top->addWidget(edFilter, 1);
    top->addWidget(new QLabel(QStringLiteral("Flag:"), central));
    cbFlagFilter = new QComboBox(central);
    cbFlagFilter->setObjectName(QStringLiteral("cbFlagFilter"));
    // The item data is the bit to filter on, with -1 for no flag filter.
    cbFlagFilter->addItem(QStringLiteral("(any)"), -1);
    const TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    // Offers 32 or 64 bits according to the provider's layout.
    for (int bit = 0; bit < (tiles && tiles->IsWide() ? 64 : 32); ++bit)
        cbFlagFilter->addItem(TileDataFlagName(bit), bit);
    top->addWidget(cbFlagFilter);
    layout->addLayout(top);

    Model = new TTileDataTableModel(this);
    Filter = new TTileDataFilter(this);
    Filter->setSourceModel(Model);
    // The proxy's sort role is UserRole; lessThan also reads UserRole itself.
    Filter->setSortRole(Qt::UserRole);
    tvTiles = new QTableView(central);
    tvTiles->setObjectName(QStringLiteral("tvTiles"));
    tvTiles->setModel(Filter);
    // The records come in ID order: no sort until a header is clicked, so
    // opening the window reads no row but the visible ones.
    tvTiles->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tvTiles->setSortingEnabled(true);
    tvTiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Nothing is edited inline; the check cells are still toggled through setData.
    tvTiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTiles->setWordWrap(false);
    tvTiles->verticalHeader()->setVisible(false);
    // Fixed row heights keep the view from measuring every row.
    tvTiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvTiles->verticalHeader()->setDefaultSectionSize(ArtHeight + 2);
    tvTiles->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvTiles->setColumnWidth(TTileDataTableModel::cId, 110);
    tvTiles->setColumnWidth(TTileDataTableModel::cArt, ArtHeight * 2 + 6);
    tvTiles->setColumnWidth(TTileDataTableModel::cKind, 50);
    tvTiles->setColumnWidth(TTileDataTableModel::cName, 150);
    tvTiles->setColumnWidth(TTileDataTableModel::cFlagNames, 180);
    tvTiles->setColumnWidth(TTileDataTableModel::cFlags, 100);
    // From cTextureId on, number columns are 60 wide and flag check columns 70.
    for (int c = TTileDataTableModel::cTextureId; c < Model->columnCount(); ++c)
        tvTiles->setColumnWidth(c, c >= TTileDataTableModel::cFirstFlag ? 70 : 60);
    // The actions added to the table below form its context menu.
    tvTiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(tvTiles, 1);
    setCentralWidget(central);

    auto *tools = addToolBar(QStringLiteral("Tile Data"));
    tools->setObjectName(QStringLiteral("tbTileData"));
    mniOpen = new QAction(QStringLiteral("&Open in Tile Data Editor"), this);
    mniOpen->setObjectName(QStringLiteral("mniOpen"));
    mniSetField = new QAction(QStringLiteral("&Set Field..."), this);
    mniSetField->setObjectName(QStringLiteral("mniSetField"));
    mniExportCsv = new QAction(QStringLiteral("&Export CSV..."), this);
    mniExportCsv->setObjectName(QStringLiteral("mniExportCsv"));
    mniImportCsv = new QAction(QStringLiteral("&Import CSV..."), this);
    mniImportCsv->setObjectName(QStringLiteral("mniImportCsv"));
    for (QAction *a : {mniOpen, mniSetField, mniExportCsv, mniImportCsv}) {
        tools->addAction(a);
        tvTiles->addAction(a);
    }
    // The stack holds the bulk changes that changeSelection pushes.
    UndoStack = new TUndoStack(this);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("tbmEdit"));
    mniUndo = UndoStack->createUndoAction(this, QStringLiteral("&Undo"));
    mniUndo->setObjectName(QStringLiteral("mniUndo"));
    mniUndo->setShortcut(QKeySequence::Undo);
    mniRedo = UndoStack->createRedoAction(this, QStringLiteral("&Redo"));
    mniRedo->setObjectName(QStringLiteral("mniRedo"));
    mniRedo->setShortcut(QKeySequence::Redo);
    edit->addAction(mniUndo);
    edit->addAction(mniRedo);
    edit->addSeparator();
    edit->addAction(mniSetField);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    statusBar()->addWidget(lblCount, 1);

    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        Filter->SetText(text);
        updateCount();
    });
    // currentData is the chosen bit, or -1 for "(any)".
    connect(cbFlagFilter, &QComboBox::currentIndexChanged, this, [this] {
        Filter->SetFlag(cbFlagFilter->currentData().toInt());
        updateCount();
    });
    connect(tvTiles, &QTableView::doubleClicked, this, &TfrmTileDataTable::OpenRecord);
    // The view's delegate toggles a check cell through setData; a refused
    // write is reported here.
    connect(tvTiles, &QTableView::clicked, this, [this] {
        const QString error = Model->TakeError();
        if (!error.isEmpty())
            Windowing::ShowError(this, error);
    });
    connect(mniOpen, &QAction::triggered, this, [this] { OpenRecord(tvTiles->currentIndex()); });
    connect(mniSetField, &QAction::triggered, this, &TfrmTileDataTable::SetFieldDialog);
    connect(mniExportCsv, &QAction::triggered, this, &TfrmTileDataTable::ExportCsv);
    connect(mniImportCsv, &QAction::triggered, this, &TfrmTileDataTable::ImportCsv);
    updateCount();
}

void TfrmTileDataTable::updateCount()
{
    // For example "12 of 3000 records": rows passing the filter out of all rows.
    lblCount->setText(QStringLiteral("%1 of %2 records").arg(Filter->rowCount()).arg(Model->rowCount()));
}

QList<int> TfrmTileDataTable::SelectedIds() const
{
    QList<int> ids;
    // selectedRows gives proxy rows; each is mapped back to its record id.
    for (const QModelIndex &row : tvTiles->selectionModel()->selectedRows())
        ids << Filter->mapToSource(row).row();
    // Ids are sorted ascending before they are returned.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Snapshots each selected record, runs the change, repaints every selected row even after an
// error, then pushes one undo command holding only the records that differ. Returns the change's
// count, or 0 when there is no provider or the change throws.
template <class Change> int TfrmTileDataTable::changeSelection(const QString &text, Change change)
{
    TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles)
        return 0;
    const QList<int> ids = SelectedIds();
    std::vector<TBulkTileCommand::TRecord> records;
    int written = 0;
    try {
        for (int id : ids) {
            // An out-of-range id gets no snapshot but is still passed to the change.
            if (id >= 0 && id < tiles->Count())
                records.push_back({id, cloneTile(*tiles, id), nullptr});
        }
        written = change(*tiles, ids);
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
    Model->RecordsChanged(ids);
    // With nothing written, no command is pushed.
    if (written == 0)
        return 0;
    // Only the records the change wrote are kept: undo writes nothing else.
    std::vector<TBulkTileCommand::TRecord> changed;
    for (TBulkTileCommand::TRecord &r : records) {
        r.After = cloneTile(*tiles, r.Id);
        bool same = true;
        for (const QString &field : TileDataCsv::NumberFields())
            same = same && TileDataCsv::FieldValue(*r.Before, field) == TileDataCsv::FieldValue(*r.After, field);
        if (!same)
            changed.push_back(std::move(r));
    }
    if (!changed.empty())
        UndoStack->PushDone(new TBulkTileCommand(text, std::move(changed), Model, this));
    return written;
}

int TfrmTileDataTable::SetFieldOnSelection(const QString &field, quint64 value)
{
    // The undo text names the field, as in "Set Weight".
    return changeSelection(QStringLiteral("Set %1").arg(field), [&](TTileDataProvider &tiles, const QList<int> &ids) {
        return TileDataCsv::SetField(tiles, ids, field, value);
    });
}

int TfrmTileDataTable::SetFlagOnSelection(int bit, bool on)
{
    return changeSelection(on ? QStringLiteral("Set Flag") : QStringLiteral("Clear Flag"),
                           [&](TTileDataProvider &tiles, const QList<int> &ids) { return TileDataCsv::SetFlag(tiles, ids, bit, on); });
}

void TfrmTileDataTable::OpenRecord(const QModelIndex &index)
{
    if (!index.isValid() || !MulManager)
        return;
    // The view's row is mapped through the filter to the record id.
    BrowserCommon::OpenEntryEditor(this, stTileData, MulManager->TileDataProvider(), Filter->mapToSource(index).row());
}

void TfrmTileDataTable::SetFieldDialog()
{
    const TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles || SelectedIds().isEmpty())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmSetField"));
    // The title counts the selected records.
    dialog.setWindowTitle(QStringLiteral("Set Field on %1 Records").arg(SelectedIds().size()));
    auto *form = new QFormLayout(&dialog);
    auto *cbField = new QComboBox(&dialog);
    cbField->setObjectName(QStringLiteral("cbField"));
    for (const QString &f : TileDataCsv::NumberFields())
        cbField->addItem(f, f);
    // Flag items carry the int bit and field items the field name as a QString; the type of this
    // data later tells which to change.
    for (int bit = 0; bit < (tiles->IsWide() ? 64 : 32); ++bit)
        cbField->addItem(QStringLiteral("flag: %1").arg(TileDataFlagName(bit)), bit);
    form->addRow(QStringLiteral("Field:"), cbField);
    auto *edValue = new QLineEdit(&dialog);
    edValue->setObjectName(QStringLiteral("edValue"));
    edValue->setPlaceholderText(QStringLiteral("number (decimal or 0x hex); for a flag 1 sets, 0 clears"));
    form->addRow(QStringLiteral("Value:"), edValue);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = edValue->text().trimmed();
    bool ok = false;
    // "0x" is read as hex and anything else as decimal; "$" is not accepted here. Empty text
    // fails, and the error names it.
    const quint64 value =
        text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toULongLong(&ok, 16) : text.toULongLong(&ok, 10);
    if (!ok) {
        Windowing::ShowError(this, QStringLiteral("\"%1\" is not a number").arg(text));
        return;
    }
    const QVariant field = cbField->currentData();
    if (field.typeId() == QMetaType::Int)
        SetFlagOnSelection(field.toInt(), value != 0);
    else
        SetFieldOnSelection(field.toString(), value);
}

void TfrmTileDataTable::ExportCsv()
{
    const TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles)
        return;
    const QString path = Windowing::SaveFileName(this, QStringLiteral("Export Tile Data"), QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    const QByteArray csv = TileDataCsv::Export(*tiles);
    QSaveFile out(path);
    // QSaveFile replaces the target only on commit, so a failed export leaves an existing file as
    // it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit())
        Windowing::ShowError(this, QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), out.errorString()));
}

void TfrmTileDataTable::ImportCsv()
{
    TTileDataProvider *tiles = MulManager ? MulManager->TileDataProvider() : nullptr;
    if (!tiles)
        return;
    const QString path =
        Windowing::OpenFileName(this, QStringLiteral("Import Tile Data"), QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        Windowing::ShowError(this, QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), in.errorString()));
        return;
    }
    try {
        // The import writes to the provider directly, and nothing is pushed onto the undo stack.
        const TileDataCsv::TImportResult r = TileDataCsv::Import(*tiles, in.readAll(), path);
        // A reset refreshes every row and empties the thumbnail cache.
        Model->Reload();
        updateCount();
        Windowing::ShowInformation(this, QStringLiteral("%1 rows read, %2 records changed.").arg(r.Rows).arg(r.Changed));
    } catch (const EMulError &e) {
        Windowing::ShowError(this, e.message());
    }
}
