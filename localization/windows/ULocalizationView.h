// The entry table of a localization editor: selection, drag start and drops from other editors.
#pragma once

#include "ULocalization.h"

#include <QTableView>

class TLocalizationModel;

// A drag carries no data of its own: the drop target takes the entry from
// the source view, which must be the table of another editor window.
class TLocalizationView : public QTableView
{
    Q_OBJECT
public:
    explicit TLocalizationView(QWidget *parent = nullptr);

    void SetEntryModel(TLocalizationModel *model);
    TLocalizationModel *EntryModel() const { return m_model; }

    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);

    static QString MimeType();

signals:
    // A copy of the entry dropped here from another editor window.
    void EntryDropped(const TLocalizationEntry &entry);
    void ActivatedRow(int row);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The other editor's table a drag comes from, or null when it may not drop here.
    TLocalizationView *dropSource(const QDropEvent *event) const;

    TLocalizationModel *m_model = nullptr;
};
