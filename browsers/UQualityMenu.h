// The quality menu: the known layer numbers a wearable's Quality holds.
#pragma once

#include <QMenu>

// Checks the item whose number equals the quality each time it opens; a
// chosen item reports its number.
class TQualityMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TQualityMenu(QWidget *parent = nullptr);

    // Checks exactly the items numbered `quality` (none for 0).
    void SetQuality(int quality);
    // Every numbered item, submenus' items included.
    QList<QAction *> Items() const { return m_items; }

signals:
    void QualityChosen(int quality);

private:
    QAction *addItem(QMenu *menu, const QString &caption, int number);

    QList<QAction *> m_items;
};
