// What the browsers share: listing entries, opening entry editors, change listeners.
#include "UBrowserCommon.h"

#include "UAnimData.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "UMain.h"
#include "UMulError.h"
#include "UMulManager.h"
#include "USelectedItem.h"
#include "USound.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"
#include "UWindowing.h"

namespace BrowserCommon {

bool Listed(TIndexedMulProvider *provider, int id)
{
    // An id is listed only when it is non-negative, below IndexCount and present in the provider.
    return provider && id >= 0 && id < provider->IndexCount() && provider->Exists(id);
}

QList<int> ListedIds(TIndexedMulProvider *provider, int last)
{
    QList<int> ids;
    if (!provider)
        return ids;
    // last is clamped to the final index. An empty provider gives an empty list.
    const int end = std::min(last, provider->IndexCount() - 1);
    for (int id = 0; id <= end; ++id) {
        if (provider->Exists(id))
            ids.append(id);
    }
    return ids;
}

void SelectedItem(TIndexedMulProvider *provider, int id, TSelectedItem &item)
{
    // Cleared first, so a null provider or a negative id leaves ID -1 and null pointers.
    item.ID = -1;
    item.Index = nullptr;
    item.Block = nullptr;
    if (id < 0 || !provider)
        return;
    TMulBlock *block = nullptr;
    TGenericIndex *entry = nullptr;
    provider->GetBlockEx(id, block, entry);
    item.ID = id;
    item.Block = block;
    item.Index = entry;
}

bool OpenEntryEditor(QWidget *parent, int nodeType, TMulProvider *provider, int id)
{
    // Returns false with no factory, provider or main window, or when the read fails. The read
    // error is shown first.
    const TfrmMain::TEntryEditorFactory *factory = TfrmMain::EntryEditor(nodeType);
    if (!factory || !provider || !frmMain)
        return false;
    // The block read here goes to the factory with frmMain as the parent.
    TMulBlock *block = nullptr;
    try {
        block = provider->GetBlock(id);
    } catch (const EMulError &e) {
        Windowing::ShowError(parent, e.message());
        return false;
    }
    (*factory)(frmMain, block);
    return true;
}

QString Hex(int id)
{
    // For example, 255 gives "$FF".
    return QStringLiteral("$") + QString::number(id, 16).toUpper();
}

TChangeSubscription::~TChangeSubscription()
{
    Unsubscribe();
}

void TChangeSubscription::Subscribe(TMulProvider *provider, const TMulBlockEvent &event)
{
    // Unsubscribing first keeps at most one registration. A null provider leaves it unsubscribed.
    Unsubscribe();
    if (!provider)
        return;
    m_provider = provider;
    m_event = event;
    provider->RegisterOnChangeEvent(event);
}

void TChangeSubscription::Unsubscribe()
{
    // The event is unregistered only while the provider is still one the manager holds.
    if (m_provider && stillManaged())
        m_provider->UnregisterOnChangeEvent(m_event);
    m_provider = nullptr;
}

bool TChangeSubscription::stillManaged() const
{
    if (!MulManager)
        return false;
    return m_provider == MulManager->ArtProvider() || m_provider == MulManager->GumpProvider() ||
           m_provider == MulManager->TexmapProvider() || m_provider == MulManager->TileDataProvider() ||
           m_provider == static_cast<TMulProvider *>(MulManager->HueProvider()) ||
           m_provider == static_cast<TMulProvider *>(MulManager->AnimDataProvider()) ||
           m_provider == static_cast<TMulProvider *>(MulManager->SoundProvider());
}

} // namespace BrowserCommon
