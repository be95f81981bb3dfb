// The main window's child windows: adding and placing them, and the keys that close and cycle them.
#include "UMain.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QStyle>

QMdiSubWindow *TfrmMain::AddChildWindow(QWidget *window, Qt::WindowFlags flags, const QSize &frameSize)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = flags ? mdiClient->addSubWindow(window, flags) : mdiClient->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself (its OK or Cancel, the end of a run) is
    // gone while its frame would stay behind as an empty window.
    connect(window, &QObject::destroyed, sub, &QObject::deleteLater);
    // Every frame's menu offers Close on Ctrl+F4 for the whole window; with
    // several children the key matched them all and closed none. The
    // frame's own key closes the active child; the menu keeps its item.
    if (QMenu *menu = sub->systemMenu()) {
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items)
            item->setShortcutContext(Qt::WidgetShortcut);
    }
    sub->show();
    if (frameSize.isValid())
        sub->resize(frameSize);
    PlaceChildWindow(sub);
    return sub;
}

void TfrmMain::PlaceChildWindow(QMdiSubWindow *child)
{
    if (!child || child->isMaximized() || child->isMinimized())
        return;
    // Children live in the viewport's coordinates; its rectangle is what the user sees.
    const QSize area = mdiClient->viewport()->size();
    const QSize size = child->size().boundedTo(area).expandedTo(child->minimumSizeHint()).expandedTo(child->minimumSize());
    if (size != child->size())
        child->resize(size);

    QPoint at(0, 0);
    const QList<QMdiSubWindow *> children = mdiClient->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const QMdiSubWindow *other = *it;
        if (other == child || !other->isVisible() || other->isMinimized() || other->isMaximized())
            continue;
        const int step = other->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, other);
        at = other->pos() + QPoint(step, step);
        break;
    }
    if (at.x() < 0 || at.y() < 0 || at.x() + child->width() > area.width() || at.y() + child->height() > area.height())
        at = QPoint(0, 0);
    child->move(at);
}

void TfrmMain::createChildKeys()
{
    // Window-wide keys, not items of the Window menu: that menu lists the
    // children and is rebuilt each time it opens.
    const auto add = [this](const char16_t *name, const QList<QKeySequence> &keys, auto handler) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromUtf16(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(u"actCloseChild", {QKeySequence(Qt::CTRL | Qt::Key_F4)}, [this] {
        if (QMdiSubWindow *active = mdiClient->activeSubWindow())
            active->close();
    });
    add(u"actNextChild", {QKeySequence(Qt::CTRL | Qt::Key_Tab)}, [this] { mdiClient->activateNextSubWindow(); });
    // X11 reports Shift+Tab as Backtab.
    add(u"actPreviousChild", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
        [this] { mdiClient->activatePreviousSubWindow(); });
    qApp->installEventFilter(this);
}

QMenuBar *TfrmMain::focusedChildMenuBar() const
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        auto *sub = qobject_cast<QMdiSubWindow *>(w);
        if (!sub)
            continue;
        if (sub->mdiArea() != mdiClient || !sub->widget())
            return nullptr;
        const QList<QMenuBar *> bars = sub->widget()->findChildren<QMenuBar *>();
        for (QMenuBar *bar : bars) {
            if (bar->isVisible())
                return bar;
        }
        return nullptr;
    }
    return nullptr;
}

namespace {

// The visible, enabled item of `bar` whose access key is `key`, or null.
QAction *itemWithAccessKey(const QMenuBar *bar, const QKeySequence &key)
{
    if (!bar)
        return nullptr;
    const QList<QAction *> items = bar->actions();
    for (QAction *item : items) {
        if (item->isVisible() && item->isEnabled() && QKeySequence::mnemonic(item->text()) == key)
            return item;
    }
    return nullptr;
}

} // namespace

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Every menu bar in the frame claims its access keys for the whole
    // window, and the key goes to whichever bar registered it first. The
    // bar of the child holding the focus wins; else the frame's own bar.
    if (event->type() == QEvent::Shortcut) {
        auto *receiver = qobject_cast<QMenuBar *>(watched);
        if (receiver && receiver->window() == this) {
            const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
            QMenuBar *target = focusedChildMenuBar();
            QAction *item = itemWithAccessKey(target, key);
            if (!item) {
                target = menuBar();
                item = itemWithAccessKey(target, key);
            }
            if (item && target != receiver) {
                target->setActiveAction(item);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
