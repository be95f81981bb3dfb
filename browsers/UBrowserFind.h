// Free slots and search over a browser's picture grid.
#pragma once

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class TIndexedMulProvider;

// A browser's list of entry IDs that a user moves through; some of the IDs
// may be free slots, shown as such but naming no entry.
class IFindView
{
public:
    virtual ~IFindView() = default;
    virtual const QList<int> &Ids() const = 0;
    // Replaces the list; `free` names the IDs that are free slots.
    virtual void SetListedIds(const QList<int> &ids, const QSet<int> &free) = 0;
    virtual bool IsFree(int id) const = 0;
    // The current ID (-1 for none) and its list position.
    virtual int CurrentId() const = 0;
    virtual int CurrentPosition() const = 0;
    virtual void SetCurrentPosition(int position) = 0;
    // Makes the ID current; false (and nothing changes) when unlisted.
    virtual bool LocateID(int id) = 0;
};

// The row above a grid: "Show free slots" and a search box, plus the actions
// for the browser's context menu. The browser lists its used IDs through
// `listed`; while free slots are shown the bar merges the unused IDs of the
// range (0 to `limit` - 1, and no further than the file takes) into that list.
// Nothing here writes.
class TBrowserFindBar : public QWidget
{
    Q_OBJECT
public:
    using TProviderFn = std::function<TIndexedMulProvider *()>;
    using TListedFn = std::function<QList<int>()>;
    // The name searched for an ID; empty function for kinds without names.
    using TNameFn = std::function<QString(int)>;

    TBrowserFindBar(IFindView *view, QWidget *viewWidget, int limit, TProviderFn provider, TListedFn listed, TNameFn name, QWidget *parent);

    // Puts "Show free slots" and "Go to next free slot" into a menu.
    void AddActions(QMenu *menu);
    // Lists the browser's IDs again (with free slots when shown).
    void Refill();
    void SetShowFree(bool show);
    bool ShowFree() const;
    // Selects the first unused ID after the current one, showing free slots
    // when hidden; false (and a message) when there is none.
    bool GoToNextFree();
    // Runs the search box's text: an ID jumps to it, other text finds the
    // next entry whose name holds it. False when nothing was found.
    bool Search();

    // The decimal, 0x or $ hexadecimal ID a text gives; -1 for any other text.
    static int ParseId(const QString &text);

    QCheckBox *chkFreeSlots = nullptr;
    QLineEdit *edtSearch = nullptr;
    QAction *mniShowFreeSlots = nullptr;
    QAction *mniNextFreeSlot = nullptr;

signals:
    // A short report for the status bar ("not found", "no free slot ...").
    void Message(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rangeEnd() const;

    IFindView *m_grid;
    QWidget *m_gridWidget;
    bool m_shown = false;
    int m_limit;
    TProviderFn m_provider;
    TListedFn m_listed;
    TNameFn m_name;
};
