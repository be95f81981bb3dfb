// The Options dialog: paths of the nine client files.
#pragma once

#include "UTiledata.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDataFile;

// Filled from section "Paths" once, when created; OK writes all nine values
// back. The caller reloads the providers when exec() returns Accepted.
class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(TDataFile *dataFile, QWidget *parent = nullptr);
    ~TfrmOptions() override;

    // The value cell of a row, by "Paths" key.
    QLineEdit *PathEdit(const QString &key) const;

    QTreeWidget *tvOptions = nullptr;
    QStackedWidget *nbOptions = nullptr;
    QWidget *nbpGeneralPaths = nullptr;
    QTableWidget *vleGeneralPaths = nullptr;
    // The tile data layout for files whose length does not tell it.
    QComboBox *cbTiledataLayout = nullptr;
    // The multi record size for multi files whose entries do not tell it.
    QComboBox *cbMultiLayout = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createGui();
    void fillPaths();
    void tvOptionsChange(QTreeWidgetItem *node);
    void ellipsisClick(int row);
    void btnOkClick();

    TDataFile *m_dataFile;
    QList<QLineEdit *> m_edits;
};

extern TfrmOptions *frmOptions;

// Section "Options", value "TiledataLayout": "classic" or "wide" when the
// user stated the layout of tile data files whose length does not tell it;
// empty (or missing) to decide by the length alone.
inline const QString TiledataLayoutKey = QStringLiteral("TiledataLayout");
std::optional<TTileDataLayout> StatedTiledataLayout(TDataFile *dataFile);
// Section "Options", value "MultiLayout": "12" or "16" when the user stated
// the record size of multi files whose entries do not tell it; empty (or
// missing) to follow the tile data layout.
inline const QString MultiLayoutKey = QStringLiteral("MultiLayout");
std::optional<int> StatedMultiLayout(TDataFile *dataFile);
