// The owner of the six providers every window looks up.
#pragma once

#include <QString>
#include <memory>

class TArtProvider;
class TGumpProvider;
class TTexmapProvider;
class TTileDataProvider;
class THueProvider;
class TRadarProvider;
class TAnimDataProvider;
class TSoundProvider;
class TMultiProvider;

// Holds at most one provider of each kind and owns it. Setting a property
// frees the provider held before (setting the one already held does
// nothing). Destruction frees art, gump, texture, tile data, hue and radar
// providers in that order, then the optional ones.
class TMulManager
{
public:
    TMulManager();
    ~TMulManager();
    TMulManager(const TMulManager &) = delete;
    TMulManager &operator=(const TMulManager &) = delete;

    TArtProvider *ArtProvider() const { return m_art.get(); }
    TGumpProvider *GumpProvider() const { return m_gump.get(); }
    TTexmapProvider *TexmapProvider() const { return m_texmap.get(); }
    TTileDataProvider *TileDataProvider() const { return m_tileData.get(); }
    THueProvider *HueProvider() const { return m_hue.get(); }
    TRadarProvider *RadarProvider() const { return m_radar.get(); }
    // Optional files: null when missing or unreadable, with the reason the
    // windows that need them show in their place.
    TAnimDataProvider *AnimDataProvider() const { return m_animData.get(); }
    TSoundProvider *SoundProvider() const { return m_sound.get(); }
    TMultiProvider *MultiProvider() const { return m_multi.get(); }
    QString AnimDataProblem;
    QString SoundProblem;
    QString MultiProblem;

    void SetArtProvider(TArtProvider *provider);
    void SetGumpProvider(TGumpProvider *provider);
    void SetTexmapProvider(TTexmapProvider *provider);
    void SetTileDataProvider(TTileDataProvider *provider);
    void SetHueProvider(THueProvider *provider);
    void SetRadarProvider(TRadarProvider *provider);
    void SetAnimDataProvider(TAnimDataProvider *provider);
    void SetSoundProvider(TSoundProvider *provider);
    void SetMultiProvider(TMultiProvider *provider);

private:
    std::unique_ptr<TArtProvider> m_art;
    std::unique_ptr<TGumpProvider> m_gump;
    std::unique_ptr<TTexmapProvider> m_texmap;
    std::unique_ptr<TTileDataProvider> m_tileData;
    std::unique_ptr<THueProvider> m_hue;
    std::unique_ptr<TRadarProvider> m_radar;
    std::unique_ptr<TAnimDataProvider> m_animData;
    std::unique_ptr<TSoundProvider> m_sound;
    std::unique_ptr<TMultiProvider> m_multi;
};

// The one manager of the running program; nullptr before the first loading
// sequence. Whoever replaces it deletes the previous one.
extern TMulManager *MulManager;
