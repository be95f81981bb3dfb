// The map editor's own controls: the pool list, the hue list's drawing, and access to art browsers.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>

class ITileFactory;

// The pool: accepts drags of art from any selection interface and draws each
// entry as its picture followed by its text.
class TPoolList : public QListWidget
{
    Q_OBJECT
public:
    explicit TPoolList(QWidget *parent = nullptr);

    // Called with the dropped art ID.
    std::function<void(int artId)> OnDropArt;
    // Appends an entry's row.
    void AddEntry(int artId, const QImage &picture);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// Draws a hue list entry: a white outlined box with, from the second entry
// on, the hue's 32 colours as vertical lines, then the text.
class THueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // colors(i) gives the 32 colours (0x00RRGGBB) of hue index i.
    THueDelegate(std::function<QList<QRgb>(int)> colors, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<QList<QRgb>(int)> m_colors;
};

// A combo box whose closed box draws the current entry with the list's item
// delegate, as an owner-drawn combo does (the hue box shows its strip there too).
class TOwnerDrawnComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Art browsers as tile sources, reached by their Qt class name and methods so
// the editor does not depend on the browser's class: a form counts as an art
// browser when it inherits "TfrmArtBrowser".
namespace ArtBrowserSource {
bool IsArtBrowser(const QObject *form);
// The ID in the browser's current cell, or -1.
int GetSelectedBlock(QObject *browser);
// Makes id the browser's current cell; false when the browser cannot.
bool LocateID(QObject *browser, int id);
} // namespace ArtBrowserSource
