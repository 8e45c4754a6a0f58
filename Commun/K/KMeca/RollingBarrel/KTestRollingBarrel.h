// Writers of the rolling barrel launcher's level data, which neither the
// launcher nor its component saves: the component's record and the
// launcher's after the hook's basic one. Shared by the tests, the ".KWN"
// harness and the sample content; the tests' short form writes the
// component with its usual sizes and values.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/RollingBarrel/CKHkRollingBarrel.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

namespace kmeca
{
// The component: barrel count, radius and half width, four references a
// barrel (root node, mesh node, volume, sounds; as many as given), the
// shadow component, the pop duration, the pop curve's declared count and
// its (time, scale) floats, the explosion, the bounce effect and its five
// values (pitch min and max, distances max and min, volume). Records other
// than the level's carry no count, reference nor curve point.
struct SBarrelCpntRecord
{
    uint8_t m_u8Count = 0;
    float m_fRadius = 0.5f;
    float m_fHalfWidth = 0.4f;
    std::vector<IKSerializable*> m_Refs;
    IKSerializable* m_pShadowCpnt = nullptr;
    float m_fPopDuration = 0.4f;
    uint32_t m_u32PopPoints = 0;
    std::vector<float> m_PopFloats;
    CKExplosionFxData* m_pExplosion = nullptr;  // null: a default one
    IKSerializable* m_pBounceFx = nullptr;
    float m_afBounce[5] = {0.8f, 1.2f, 30.0f, 2.0f, 0.9f};
};

inline bool WriteBarrelCpnt(IKFile* a_pFile, SBarrelCpntRecord const& a_R, ESerializationType a_eType = eSerializationLevel)
{
    bool const bLevel = a_eType == eSerializationLevel;
    bool bOk = (!bLevel || a_pFile->Write(&a_R.m_u8Count, 1) == 1) && a_pFile->Write(&a_R.m_fRadius, 4) == 4 &&
               a_pFile->Write(&a_R.m_fHalfWidth, 4) == 4;
    if (bLevel)
    {
        for (IKSerializable* p : a_R.m_Refs)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
        bOk = bOk && KWriteReference(a_pFile, a_R.m_pShadowCpnt);
    }
    bOk = bOk && a_pFile->Write(&a_R.m_fPopDuration, 4) == 4 && a_pFile->Write(&a_R.m_u32PopPoints, 4) == 4;
    for (float f : bLevel ? a_R.m_PopFloats : std::vector<float>())
    {
        bOk = bOk && a_pFile->Write(&f, 4) == 4;
    }
    CKExplosionFxData defaultExplosion;
    CKExplosionFxData& explosion = a_R.m_pExplosion ? *a_R.m_pExplosion : defaultExplosion;
    return bOk && explosion.Save(a_pFile, a_eType) == 1 && KWriteReference(a_pFile, a_R.m_pBounceFx) &&
           a_pFile->Write(a_R.m_afBounce, sizeof a_R.m_afBounce) == sizeof a_R.m_afBounce;
}

// The component's record: a_u8Count barrels named by a_Refs (four each, as
// far as given), the pop curve of a_u32Points declared with a_Points written.
inline bool WriteBarrelCpnt(IKFile* a_pFile, ESerializationType a_eType, uint8_t a_u8Count,
                            std::vector<IKSerializable*> const& a_Refs, uint32_t a_u32Points,
                            std::vector<float> const& a_Points)
{
    SBarrelCpntRecord r;
    r.m_u8Count = a_u8Count;
    r.m_Refs = a_Refs;
    r.m_u32PopPoints = a_u32Points;
    r.m_PopFloats = a_Points;
    return WriteBarrelCpnt(a_pFile, r, a_eType);
}

// The launcher after the hook's basic record: its component and flagged
// path, the period, the fire times (count, then as many as given), the start
// and maximum speeds, the climb deceleration and the descent acceleration.
struct SBarrelLauncherRecord
{
    IKSerializable* m_pCpnt = nullptr;
    IKSerializable* m_pPath = nullptr;
    float m_fPeriod = 2.0f;
    uint32_t m_u32FireTimes = 0;
    std::vector<float> m_FireTimes;
    float m_afSpeeds[4] = {1.0f, 3.0f, 1.0f, 1.0f};
};

inline bool WriteBarrelLauncher(IKFile* a_pFile, SBarrelLauncherRecord const& a_R)
{
    bool bOk = KWriteReference(a_pFile, a_R.m_pCpnt) && KWriteReference(a_pFile, a_R.m_pPath) &&
               a_pFile->Write(&a_R.m_fPeriod, 4) == 4 && a_pFile->Write(&a_R.m_u32FireTimes, 4) == 4;
    for (float f : a_R.m_FireTimes)
    {
        bOk = bOk && a_pFile->Write(&f, 4) == 4;
    }
    return bOk && a_pFile->Write(a_R.m_afSpeeds, sizeof a_R.m_afSpeeds) == sizeof a_R.m_afSpeeds;
}
}  // namespace kmeca
