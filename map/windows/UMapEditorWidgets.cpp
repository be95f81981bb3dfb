// The pool list, the hue list's drawing and art browser access.
#include "UMapEditorWidgets.h"
#include "UHueStrip.h"

#include "USelectedItem.h"
#include "UWindowing.h"

#include <QDragEnterEvent>
#include <QIcon>
#include <QMetaObject>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {
// Item data: the picture of a pool entry.
constexpr int PictureRole = Qt::UserRole + 1;

// Only drags whose tile factory has art selected are wanted; other tile kinds and foreign drags
// are refused.
bool acceptsArt(const QDropEvent *event)
{
    ITileFactory *factory = Windowing::DragTileFactory(event);
    return factory && factory->GetSelectedType() == stArt;
}

// Draws the pool entries: the picture at (left + 1, top + 1), the text right of it.
class TPoolDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The whole row is filled first, so a narrow picture leaves no stale pixels.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        else
            painter->fillRect(option.rect, option.palette.base());
        const QImage picture = index.data(PictureRole).value<QImage>();
        painter->drawImage(option.rect.topLeft() + QPoint(1, 1), picture);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // The text starts 2 px right of the picture and is one font line tall, aligned to the row
        // top.
        const QRect text(option.rect.left() + picture.width() + 2, option.rect.top(), option.rect.width(), option.fontMetrics.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The size leaves the 1 px margin on each side of the picture and is at least one text
        // line high.
        const QImage picture = index.data(PictureRole).value<QImage>();
        return QSize(picture.width() + 2 + option.fontMetrics.horizontalAdvance(index.data().toString()),
                     qMax(picture.height() + 2, option.fontMetrics.height()));
    }
};
} // namespace

// The list only takes drops, never starts drags, and shows no drop marker.
TPoolList::TPoolList(QWidget *parent)
    : QListWidget(parent)
{
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setItemDelegate(new TPoolDelegate(this));
}

void TPoolList::AddEntry(int artId, const QImage &picture)
{
    // "$%x (L)" for land, "(S)" for statics, with the number inside its half.
    auto *item = new QListWidgetItem(
        QStringLiteral("$%1 (%2)")
            .arg(QString::number(artId % 16384, 16).toUpper(), artId > 16383 ? QStringLiteral("S") : QStringLiteral("L")));
    item->setData(PictureRole, picture);
    item->setData(Qt::UserRole, artId);
    addItem(item);
}

void TPoolList::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting on enter and on move alike is needed, or the drop is never delivered.
    if (acceptsArt(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPoolList::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsArt(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPoolList::dropEvent(QDropEvent *event)
{
    ITileFactory *factory = Windowing::DragTileFactory(event);
    // The type is checked again at the drop, since the payload may differ from what was checked
    // while dragging.
    if (!factory || factory->GetSelectedType() != stArt) {
        event->ignore();
        return;
    }
    const int id = factory->GetSelectedBlock();
    // The drop is accepted even when the ID is negative or no handler is set, which ends the drag
    // without adding anything.
    event->acceptProposedAction();
    if (id >= 0 && OnDropArt)
        OnDropArt(id);
}

// The callback maps a hue number to its hue; a null answer draws no strip.
THueDelegate::THueDelegate(std::function<const THue *(int)> hue, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_hue(std::move(hue))
{
}

void THueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QRect r = option.rect;
    painter->fillRect(r, option.state & QStyle::State_Selected ? option.palette.highlight() : option.palette.base());
    painter->setPen(Qt::white);
    painter->drawRect(r.adjusted(0, 0, -1, -1));
    // Row 0 has no strip; row n shows hue n - 1.
    if (index.row() > 0 && m_hue) {
        if (const THue *hue = m_hue(index.row() - 1))
            DrawHueStrip(painter, QRect(r.left() + 2, r.top() + 1, 32, r.height() - 2), *hue);
    }
    painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // The text begins at 36 px, past the 32 px strip and its 2 px margin.
    painter->drawText(QRect(r.left() + 36, r.top(), r.width() - 36, r.height()), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    painter->restore();
}

QSize THueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every row is 16 px high, fitting the strip's 1 px inset.
    return QSize(36 + option.fontMetrics.horizontalAdvance(index.data().toString()) + 4, 16);
}

// Draws the frame with its own text and icon emptied, then has the item delegate paint the current
// entry into the edit field, so the closed box looks like its list rows.
void TOwnerDrawnComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox frame;
    initStyleOption(&frame);
    frame.currentText.clear();
    frame.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, frame);
    // With no current entry or no delegate only the empty frame is drawn.
    if (currentIndex() < 0 || !itemDelegate())
        return;
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &frame, QStyle::SC_ComboBoxEditField, this);
    // The selected state is cleared so the closed box never shows the highlight fill.
    item.state &= ~QStyle::State_Selected;
    itemDelegate()->paint(&painter, item, model()->index(currentIndex(), modelColumn(), rootModelIndex()));
}

namespace ArtBrowserSource {

bool IsArtBrowser(const QObject *form)
{
    return form && form->inherits("TfrmArtBrowser");
}

// Tries three routes in order: an invokable GetSelectedBlock on the browser, then the first child
// implementing ITileFactory, then the browser itself; -1 when none answers.
int GetSelectedBlock(QObject *browser)
{
    if (!browser)
        return -1;
    int id = -1;
    if (QMetaObject::invokeMethod(browser, "GetSelectedBlock", Qt::DirectConnection, Q_RETURN_ARG(int, id)))
        return id;
    // Otherwise the browser's grid answers through the selection interface.
    const QList<QObject *> children = browser->findChildren<QObject *>();
    for (QObject *child : children)
        if (auto *factory = dynamic_cast<ITileFactory *>(child))
            return factory->GetSelectedBlock();
    if (auto *factory = dynamic_cast<ITileFactory *>(browser))
        return factory->GetSelectedBlock();
    return -1;
}

bool LocateID(QObject *browser, int id)
{
    // False for a null browser or one without an invokable LocateID.
    return browser && QMetaObject::invokeMethod(browser, "LocateID", Qt::DirectConnection, Q_ARG(int, id));
}

} // namespace ArtBrowserSource
