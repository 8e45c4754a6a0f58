// Writers of the weather's level data, which the centre and its presets
// never save themselves: the centre's record after the hook's basic one,
// and a preset's record. Shared by the tests, the ".KWN" harness and the
// sample content, so that all of them write what the readers take.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kweather
{
// The centre's own record: sky, sky layer and switchable nodes, the clouds
// node, the preset count and presets, the working preset, the default index.
struct SCenterData
{
    IKSerializable* m_pSky = nullptr;
    IKSerializable* m_pLayer = nullptr;
    IKSerializable* m_pSwitchable = nullptr;
    IKSerializable* m_pClouds = nullptr;
    std::vector<IKSerializable*> m_Presets;
    int m_iCount = -1;  // -1: the list's size
    IKSerializable* m_pWorking = nullptr;
    uint8_t m_u8Default = 0;
};

inline bool WriteCenterRecord(IKFile* a_pFile, SCenterData const& a_D)
{
    uint8_t const u8Count = uint8_t(a_D.m_iCount < 0 ? a_D.m_Presets.size() : size_t(a_D.m_iCount));
    bool bOk = KWriteReference(a_pFile, a_D.m_pSky) && KWriteReference(a_pFile, a_D.m_pLayer) &&
               KWriteReference(a_pFile, a_D.m_pSwitchable) && KWriteReference(a_pFile, a_D.m_pClouds) &&
               a_pFile->Write(&u8Count, 1) == 1;
    for (IKSerializable* p : a_D.m_Presets)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && KWriteReference(a_pFile, a_D.m_pWorking) && a_pFile->Write(&a_D.m_u8Default, 1) == 1;
}

// A preset's record: the clouds (52 bytes), the layer colour, the sky colour,
// the flags and the two scroll speeds.
inline bool WritePreset(IKFile* a_pFile, CKWeatherPreset const& a_P)
{
    return a_pFile->Write(&a_P.m_CloudsPreset, sizeof a_P.m_CloudsPreset) == sizeof a_P.m_CloudsPreset &&
           a_pFile->Write(&a_P.m_SkyLayerColor, 4) == 4 && a_pFile->Write(&a_P.m_SkyColor, 4) == 4 &&
           a_pFile->Write(&a_P.m_u8Flags, 1) == 1 && a_pFile->Write(&a_P.m_fScrollU, 4) == 4 &&
           a_pFile->Write(&a_P.m_fScrollV, 4) == 4;
}
}  // namespace kweather
