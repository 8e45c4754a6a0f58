// The weather centre (2, 234): the one hook of a level that owns its sky. A
// stack of preset requests decides what is shown: the bottom one is the
// centre's own (the level's default preset), effects push theirs on top and
// stop them. Colours cross-fade between presets over the caller's time; the
// clouds node takes the target's parameters through its own calls.
#pragma once

#include <cstdint>

#include "K/KCore/IKHook.h"

class CCloudsNodeFx;
class CKWeatherPreset;
class CSGLeaf;

class CKHkWeatherCenter : public IKHook
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 234;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr unsigned short c_usSetDefaultPreset = 115;
    static constexpr unsigned short c_usPauseClouds = 116;
    static constexpr uint32_t c_u32AccessorInPause = 200;

    // A request of the stack: 24 bytes of the engine's shared free list.
    struct SRequest
    {
        uint8_t m_u8Preset;
        IKSerializable const* m_pRequester;
        SRequest* m_pNext;
    };

    CKHkWeatherCenter() = default;
    ~CKHkWeatherCenter() override;  // every request back to the free list
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHook::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // each preset's Destroy, then the preset array
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // 115: the default preset (u8); 116: clouds off (non-zero) or on (0).
    // Both answer 0, also for a preset out of range; no data: 1.
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    // Type 0: the hook's record, sky, sky layer and switchable nodes, the
    // clouds node, n presets, the working preset and the default index. No
    // clouds node, no working preset, n = 0, a default at or past n, or a
    // reference of another kind fails the load.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // then preset 0 in full
    void SetDefaultState(bool) override;
    int GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType) override;  // 200: IsWeatherCenterInPause
    void Start() override {}
    void Stop() override;  // clouds off, the screen's clear colour back to the background
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;

    void ExtChangePreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pRequester);
    void ExtStopPreset(uint8_t a_u8Preset, float a_fTime, IKSerializable const* a_pRequester);
    void ExtReplaceDefaultPreset(CKWeatherPreset* a_pPreset);
    void SetCurrentPreset(uint8_t a_u8Preset);
    void UpdateSky(IKTime* a_pTime);
    bool IsWeatherCenterInPause() const;  // the clouds are switched off

    uint8_t TopPreset() const { return m_pRequests ? m_pRequests->m_u8Preset : 0; }
    uint8_t BottomPreset() const;

    CCloudsNodeFx* m_pCloudsNode = nullptr;
    CSGLeaf* m_pSkyNode = nullptr;
    CSGLeaf* m_pSkyLayerNode = nullptr;
    CSGLeaf* m_pSwitchableNode = nullptr;
    CKWeatherPreset* m_pWorkingPreset = nullptr;
    CKWeatherPreset** m_ppPresets = nullptr;  // the array is owned, the presets are not
    uint8_t m_u8PresetCount = 0;
    SRequest* m_pRequests = nullptr;  // top first
    uint8_t m_u8DefaultPreset = 0;
    uint8_t m_u8CurrentPreset = 0;
    uint8_t m_u8TargetPreset = 0;
    float m_fBlendRate = 1.0f;
    float m_fBlendProgress = 1.0f;

private:
    bool PushRequest(uint8_t a_u8Preset, IKSerializable const* a_pRequester);
    void ClearRequests();
    bool ResetRequests(uint8_t a_u8Bottom);  // the stack holds only the centre's request
    void StartBlend(uint8_t a_u8Target, float a_fTime);
    void FreePresets();
    void PutBackgroundColor();
};
