// The map editor's own controls: the pool list, the hue list's drawing, and access to art browsers.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>

class THue;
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
// on, the hue's strip as the Hues window draws it, then the text.
class THueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // hue(i) gives hue index i, or null when there is none.
    THueDelegate(std::function<const THue *(int)> hue, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<const THue *(int)> m_hue;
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

// Multis windows as the source of "Place on map", reached like the art
// browsers: a form counts when it inherits "TfrmMultis".
namespace MultiSource {
bool IsMultisWindow(const QObject *form);
// The multi selected in the first open Multis window that has one, or -1.
int SelectedMulti();
} // namespace MultiSource
