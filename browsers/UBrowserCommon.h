// What the browsers share: listing entries, opening entry editors, change listeners.
#pragma once

#include "UMulEvent.h"

#include <QList>
#include <QString>

class QWidget;
class TIndexedMulProvider;
class TMulBlock;
class TMulProvider;
struct TSelectedItem;

namespace BrowserCommon {

// True when `id` names a used record of the provider's index. Records past
// the end of a short index read as used by Exists but name no entry.
bool Listed(TIndexedMulProvider *provider, int id);
// Every listed ID from 0 to `last`, ascending.
QList<int> ListedIds(TIndexedMulProvider *provider, int last);

// Fills `item` with `id`, its index entry and its block from the provider
// (owned by the caller); all empty for a negative ID or without a provider.
// A damaged entry's decode error names its file and entry; it goes to the
// receiver of the drop, which reports it, as with drags from the tree.
void SelectedItem(TIndexedMulProvider *provider, int id, TSelectedItem &item);

// Opens the editor registered for `nodeType` on the provider's block of `id`.
// A block that cannot be read is reported (naming file and entry) and no
// editor opens. False when nothing opened.
bool OpenEntryEditor(QWidget *parent, int nodeType, TMulProvider *provider, int id);

// "$%x" with upper-case digits.
QString Hex(int id);

// A change listener registered with one provider and removed from it only
// while that provider is still the manager's (a reload frees providers).
class TChangeSubscription
{
public:
    TChangeSubscription() = default;
    ~TChangeSubscription();
    TChangeSubscription(const TChangeSubscription &) = delete;
    TChangeSubscription &operator=(const TChangeSubscription &) = delete;

    void Subscribe(TMulProvider *provider, const TMulBlockEvent &event);
    void Unsubscribe();

private:
    bool stillManaged() const;

    TMulProvider *m_provider = nullptr;
    TMulBlockEvent m_event;
};

} // namespace BrowserCommon
