// The verdata editor's list box: display lines, drag source and drop target.
#pragma once

#include "USelectedItem.h"

#include <QListWidget>

class TVerdataEntryList;

// Shows the lines of an entry list it does not own. As a drag source it
// offers the focused line (not the whole multi-selection); as a drop target
// it accepts art, gumps, textures and tile data from any other list that
// offers ITileFactory and hands the source to whoever handles `tileDropped`.
class TVerdataListBox : public QListWidget, public ITileFactory
{
    Q_OBJECT
public:
    TVerdataListBox(const TVerdataEntryList &list, QWidget *parent = nullptr);

    // Shows the list's lines again, keeping the focused row where it can.
    void Refresh();

    int GetSelectedType() const override;
    int GetSelectedBlock() const override;
    void GetSelectedItem(TSelectedItem &item) override;

    // Whether a drag from `source` may drop here.
    bool Accepts(ITileFactory *source) const;
    // The local files a drag carries (empty for any other drag).
    static QStringList droppedFiles(const QDropEvent *event);

signals:
    void tileDropped(ITileFactory *source);
    // Files dropped from outside: the editor tells the user what it takes.
    void filesDropped(const QStringList &paths);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const TVerdataEntryList &m_list;
};
