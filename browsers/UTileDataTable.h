// The "Tile Data" window: every land and static record in one table, sorted, filtered and edited in bulk.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QMainWindow>
#include <QSortFilterProxyModel>

#include "UBrowserCommon.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class TTileDataProvider;
class TUndoStack;

// The records of the manager's tile data provider, one row per ID. Cells
// are read when the view asks for them, so only visible rows cost anything;
// the art column's pictures are kept in a small cache.
class TTileDataTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn {
        cId,
        cArt,
        cKind,
        cName,
        cFlagNames,
        cFlags,
        cTextureId,
        cWeight,
        cQuality,
        cUnknown1,
        cUnknown2,
        cQuantity,
        cAnimId,
        cUnknown3,
        cHue,
        cUnknown4,
        cHeight,
        cFirstFlag, // then one check column per common flag
    };
    // The flags that get a check column, by bit.
    static const QList<int> &CommonFlags();

    explicit TTileDataTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A check column toggles its flag on that one record.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The field name of a number column ("weight"), empty for others.
    static QString FieldOf(int column);
    // Re-reads every row (after a bulk change or an import).
    void Reload();
    // Rows changed outside the model (one record written).
    void RecordChanged(int id);
    // Many records at once: one notice for the rows from the first to the last.
    void RecordsChanged(const QList<int> &ids);
    // Set when a write failed; the window shows it.
    QString TakeError();

private:
    TTileDataProvider *provider() const;

    int m_rows = 0;
    mutable QCache<int, QPixmap> m_art{600};
    QString m_error;
};

// Text filter (ID in hex or decimal, or part of the name, letter case
// ignored) and flag filter (records with that bit set).
class TTileDataFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetText(const QString &text);
    // -1: any record.
    void SetFlag(int bit);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_text;
    int m_flag = -1;
};

// A child window of the main window (Tools menu and Navigator).
class TfrmTileDataTable : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmTileDataTable(QWidget *parent = nullptr);

    // The IDs of the selected rows, ascending.
    QList<int> SelectedIds() const;
    // Sets one field (a CSV column name) or, with `bit` >= 0, one flag on
    // every selected record. Returns the number of records written.
    int SetFieldOnSelection(const QString &field, quint64 value);
    int SetFlagOnSelection(int bit, bool on);
    void OpenRecord(const QModelIndex &index);
    void ExportCsv();
    void ImportCsv();
    void SetFieldDialog();

    QLineEdit *edFilter = nullptr;
    QComboBox *cbFlagFilter = nullptr;
    QTableView *tvTiles = nullptr;
    QLabel *lblCount = nullptr;
    QAction *mniSetField = nullptr;
    QAction *mniOpen = nullptr;
    QAction *mniExportCsv = nullptr;
    QAction *mniImportCsv = nullptr;
    QAction *mniUndo = nullptr;
    QAction *mniRedo = nullptr;
    // Bulk changes made in this window, one command each.
    TUndoStack *UndoStack = nullptr;
    TTileDataTableModel *Model = nullptr;
    TTileDataFilter *Filter = nullptr;

private:
    void createGui();
    void updateCount();
    // Runs a bulk change on the selection and records it as one command.
    template <class Change> int changeSelection(const QString &text, Change change);
    // Records stored by the tile data editor show at once.
    void onTileChanged(TMulBlock *block);

    BrowserCommon::TChangeSubscription m_subscription;
};
