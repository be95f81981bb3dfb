// The provider manager and its global instance.
#include "UMulManager.h"

#include "UAnimData.h"
#include "UArtProvider.h"
#include "UGumpProvider.h"
#include "UHueProvider.h"
#include "UMulti.h"
#include "URadarProvider.h"
#include "USound.h"
#include "UTexmapProvider.h"
#include "UTileDataProvider.h"

// Defines the program's single manager pointer and the manager's setters. Each setter hands the
// given provider to its unique_ptr slot, which takes ownership and frees whatever it held before.
// The destructor empties the slots one at a time in a fixed order.
TMulManager *MulManager = nullptr;

namespace {

// Storing the provider already held must not free it first.
template <typename T> void replace(std::unique_ptr<T> &slot, T *provider)
{
    // Without this check, resetting to the pointer already held would delete that provider and
    // then keep the freed pointer in the slot.
    if (slot.get() != provider)
        slot.reset(provider);
}

} // namespace

TMulManager::TMulManager() = default;

TMulManager::~TMulManager()
{
    // The slots are emptied explicitly in this order; left to the language, members would be
    // destroyed in reverse declaration order, multi provider first.
    SetArtProvider(nullptr);
    SetGumpProvider(nullptr);
    SetTexmapProvider(nullptr);
    SetTileDataProvider(nullptr);
    SetHueProvider(nullptr);
    SetRadarProvider(nullptr);
    SetAnimDataProvider(nullptr);
    SetSoundProvider(nullptr);
    SetMultiProvider(nullptr);
}

void TMulManager::SetArtProvider(TArtProvider *provider)
{
    replace(m_art, provider);
}
void TMulManager::SetGumpProvider(TGumpProvider *provider)
{
    replace(m_gump, provider);
}
void TMulManager::SetTexmapProvider(TTexmapProvider *provider)
{
    replace(m_texmap, provider);
}
void TMulManager::SetTileDataProvider(TTileDataProvider *provider)
{
    replace(m_tileData, provider);
}
void TMulManager::SetHueProvider(THueProvider *provider)
{
    replace(m_hue, provider);
}
void TMulManager::SetRadarProvider(TRadarProvider *provider)
{
    replace(m_radar, provider);
}
void TMulManager::SetAnimDataProvider(TAnimDataProvider *provider)
{
    replace(m_animData, provider);
}
void TMulManager::SetSoundProvider(TSoundProvider *provider)
{
    replace(m_sound, provider);
}
void TMulManager::SetMultiProvider(TMultiProvider *provider)
{
    replace(m_multi, provider);
}
