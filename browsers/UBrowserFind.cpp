// Free slots and search over a browser's picture grid.
#include "UBrowserFind.h"

#include "UBrowserCommon.h"
#include "UMassImport.h"
#include "UMulProvider.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <algorithm>

// The placeholder mentions names only when a name function was given. The event filter on the
// search box takes F3 for repeating the search. The checkbox and the menu action both go to
// SetShowFree, which keeps the two in step.
TBrowserFindBar::TBrowserFindBar(IFindView *view, QWidget *viewWidget, int limit, TProviderFn provider, TListedFn listed, TNameFn name,
                                 QWidget *parent)
    : QWidget(parent)
    , m_grid(view)
    , m_gridWidget(viewWidget)
    , m_limit(limit)
    , m_provider(std::move(provider))
    , m_listed(std::move(listed))
    , m_name(std::move(name))
{
    setObjectName(QStringLiteral("pnlFind"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(new QLabel(QStringLiteral("Search:"), this));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(m_name ? QStringLiteral("ID (0x1F4, $1F4, 500) or name") : QStringLiteral("ID (0x1F4, $1F4, 500)"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->installEventFilter(this);
    layout->addWidget(edtSearch, 1);
    chkFreeSlots = new QCheckBox(QStringLiteral("Show free slots"), this);
    chkFreeSlots->setObjectName(QStringLiteral("chkFreeSlots"));
    layout->addWidget(chkFreeSlots);

    mniShowFreeSlots = new QAction(QStringLiteral("Show Free Slots"), this);
    mniShowFreeSlots->setObjectName(QStringLiteral("mniShowFreeSlots"));
    mniShowFreeSlots->setCheckable(true);
    mniNextFreeSlot = new QAction(QStringLiteral("Go to Next Free Slot"), this);
    mniNextFreeSlot->setObjectName(QStringLiteral("mniNextFreeSlot"));
    mniNextFreeSlot->setShortcut(Qt::Key_F3);
    // F3 over the grid and the bar; the search box keeps F3 for its next match.
    mniNextFreeSlot->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // An action's shortcut only works once the action is added to a widget, so without a parent F3
    // does nothing outside the menu.
    if (parent)
        parent->addAction(mniNextFreeSlot);

    connect(chkFreeSlots, &QCheckBox::toggled, this, &TBrowserFindBar::SetShowFree);
    connect(mniShowFreeSlots, &QAction::toggled, this, &TBrowserFindBar::SetShowFree);
    connect(mniNextFreeSlot, &QAction::triggered, this, &TBrowserFindBar::GoToNextFree);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TBrowserFindBar::Search);
}

void TBrowserFindBar::AddActions(QMenu *menu)
{
    menu->addSeparator();
    menu->addAction(mniShowFreeSlots);
    menu->addAction(mniNextFreeSlot);
}

// The end of the range is the smaller of the bar's limit and the provider's ID limit, e.g. a limit
// of 0x10000 and a file limit of 0x4000 give 0x4000. Without a provider it is 0, so no ID counts
// as in range.
int TBrowserFindBar::rangeEnd() const
{
    TIndexedMulProvider *provider = m_provider();
    return provider ? std::min(m_limit, MassImport::IdLimit(*provider)) : 0;
}

// With free slots off, or without a provider, the browser's list goes to the grid unchanged.
void TBrowserFindBar::Refill()
{
    QList<int> ids = m_listed();
    TIndexedMulProvider *provider = m_provider();
    if (!ShowFree() || !provider) {
        m_grid->SetListedIds(ids, {});
        return;
    }
    // Free slots cover the whole range whatever the browser's filter: a user
    // looking for room to add entries wants all of it.
    const int end = rangeEnd();
    QSet<int> free;
    for (int id : MassImport::FreeIds(*provider, 0, end))
        if (id < end)
            free.insert(id);
    // This merge expects `ids` ascending. Each ID below the end is taken from the listed IDs if
    // present, otherwise from the free set. Listed IDs at or past the end are appended. Example:
    // ids {0,2,5}, end 4, free {1,3} give {0,1,2,3,5}.
    QList<int> merged;
    merged.reserve(end);
    qsizetype next = 0;
    for (int id = 0; id < end; ++id) {
        while (next < ids.size() && ids.at(next) < id)
            merged << ids.at(next++);
        if (next < ids.size() && ids.at(next) == id)
            merged << ids.at(next++);
        else if (free.contains(id))
            merged << id;
    }
    while (next < ids.size())
        merged << ids.at(next++);
    // SetListedIds replaces the whole list, so the current ID is saved first and located again. If
    // it is no longer listed, LocateID leaves the grid unchanged.
    const int current = m_grid->CurrentId();
    m_grid->SetListedIds(merged, free);
    if (current >= 0)
        m_grid->LocateID(current);
}

bool TBrowserFindBar::ShowFree() const
{
    return chkFreeSlots->isChecked();
}

// m_shown remembers the last state applied, so a repeated call does not refill. The blockers stop
// the checkbox and the action from signalling back into this method while they are synchronised.
void TBrowserFindBar::SetShowFree(bool show)
{
    const bool changed = show != m_shown;
    m_shown = show;
    {
        const QSignalBlocker a(chkFreeSlots);
        const QSignalBlocker b(mniShowFreeSlots);
        chkFreeSlots->setChecked(show);
        mniShowFreeSlots->setChecked(show);
    }
    if (changed)
        Refill();
}

// The search starts one past the current ID, or at 0 when there is none (-1). FreeIds is asked for
// one ID from there. A result at or past the range end counts as none. Free slots are switched on
// before LocateID so that the free ID is in the list.
bool TBrowserFindBar::GoToNextFree()
{
    TIndexedMulProvider *provider = m_provider();
    if (!provider)
        return false;
    const int from = m_grid->CurrentId() + 1;
    const QList<int> next = MassImport::FreeIds(*provider, from, 1);
    if (next.isEmpty() || next.first() >= rangeEnd()) {
        emit Message(QStringLiteral("No free slot after %1").arg(BrowserCommon::Hex(from - 1)));
        return false;
    }
    SetShowFree(true);
    m_grid->LocateID(next.first());
    m_gridWidget->setFocus();
    return true;
}

// Examples: "0x1F4", "$1f4" and " 500 " give 500. "1F4", "-5", "0x" and "" give -1, as does any
// value above 0x7FFFFFFF.
int TBrowserFindBar::ParseId(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong value = -1;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(u'$'))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (!t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        value = t.toLongLong(&ok, 10);
    return ok && value >= 0 && value <= 0x7FFFFFFF ? int(value) : -1;
}

// When an ID inside the range is not listed because it is unused, free slots are turned on and it
// is located again. The message then tells "not listed" apart from "outside the range".
bool TBrowserFindBar::Search()
{
    const QString text = edtSearch->text().trimmed();
    if (text.isEmpty())
        return false;
    const int id = ParseId(text);
    if (id >= 0) {
        if (m_grid->LocateID(id))
            return true;
        TIndexedMulProvider *provider = m_provider();
        if (id < rangeEnd() && provider && !provider->Exists(id)) {
            SetShowFree(true);
            if (m_grid->LocateID(id))
                return true;
        }
        emit Message(id < rangeEnd() ? QStringLiteral("ID %1 is not listed").arg(BrowserCommon::Hex(id))
                                     : QStringLiteral("ID %1 is outside the file's range").arg(BrowserCommon::Hex(id)));
        return false;
    }
    if (!m_name) {
        emit Message(QStringLiteral("\"%1\" is not an ID").arg(text));
        return false;
    }
    // From the cell after the current one, wrapping once, so that pressing
    // Enter again walks through every match.
    const QList<int> &ids = m_grid->Ids();
    const int count = int(ids.size());
    // Example: with 5 cells and the current position 3, the positions visited are 4, 0, 1, 2 and
    // last 3 itself. With no cells the loop does not run. Free cells are skipped because they name
    // no entry.
    const int start = m_grid->CurrentPosition();
    for (int step = 1; step <= count; ++step) {
        const int position = (start + step) % count;
        const int candidate = ids.at(position);
        if (m_grid->IsFree(candidate))
            continue;
        if (m_name(candidate).contains(text, Qt::CaseInsensitive)) {
            m_grid->SetCurrentPosition(position);
            return true;
        }
    }
    emit Message(QStringLiteral("No name contains \"%1\"").arg(text));
    return false;
}

// Accepting ShortcutOverride for F3 in the search box makes Qt deliver it as a key press, which
// repeats the search, instead of triggering the next-free-slot shortcut. All other events get the
// default handling.
bool TBrowserFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtSearch) {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
            Search();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
