// Writers of the bumper's level data, which neither the bumper nor its
// component saves: the component's record and the bumper's after the hook's
// basic one. Shared by the tests, the ".KWN" harness and the sample content;
// the tests' short form writes the component with no effect nor sounds and
// its usual throw values.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/Bumper/CKHkBumper.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"

namespace kmeca
{
using SKeys = std::vector<CKBumperCpnt::SKey>;

// The component: its effect, its sounds (level record only), four curves
// (each a declared count, then the keys given, level record only), then the
// hero-serving byte, the hero index and the three throw values.
struct SBumperCpntRecord
{
    struct SCurve
    {
        uint32_t m_u32Count = 0;
        std::vector<CKBumperCpnt::SKey> m_Keys;
    };
    IKSerializable* m_pFx = nullptr;
    IKSerializable* m_pSounds = nullptr;
    SCurve m_aCurves[4];
    uint8_t m_u8UseLeader = 0;
    uint32_t m_u32HeroIndex = 1;
    float m_afValues[3] = {0.0f, 4.0f, 0.0f};
};

inline bool WriteBumperCpnt(IKFile* a_pFile, SBumperCpntRecord const& a_R, ESerializationType a_eType = eSerializationLevel)
{
    bool const bLevel = a_eType == eSerializationLevel;
    bool bOk = KWriteReference(a_pFile, a_R.m_pFx) && (!bLevel || KWriteReference(a_pFile, a_R.m_pSounds));
    for (SBumperCpntRecord::SCurve const& c : a_R.m_aCurves)
    {
        bOk = bOk && a_pFile->Write(&c.m_u32Count, 4) == 4;
        for (CKBumperCpnt::SKey const& k : bLevel ? c.m_Keys : std::vector<CKBumperCpnt::SKey>())
        {
            bOk = bOk && a_pFile->Write(&k, sizeof k) == sizeof k;
        }
    }
    return bOk && a_pFile->Write(&a_R.m_u8UseLeader, 1) == 1 && a_pFile->Write(&a_R.m_u32HeroIndex, 4) == 4 &&
           a_pFile->Write(a_R.m_afValues, sizeof a_R.m_afValues) == sizeof a_R.m_afValues;
}

// The component's record: no effect nor sounds, four curves (keys for type
// 0, each count a_Counts' when given, else its keys'), the usual values.
inline bool WriteBumperCpnt(IKFile* a_pFile, ESerializationType a_eType, std::vector<SKeys> const& a_Curves,
                            std::vector<uint32_t> const& a_Counts = {})
{
    SBumperCpntRecord r;
    for (size_t u = 0; u < a_Curves.size() && u < 4; ++u)
    {
        r.m_aCurves[u].m_u32Count = u < a_Counts.size() ? a_Counts[u] : uint32_t(a_Curves[u].size());
        r.m_aCurves[u].m_Keys = a_Curves[u];
    }
    return WriteBumperCpnt(a_pFile, r, a_eType);
}

// The bumper after the hook's basic record: membrane node, body and jump
// volumes, flagged path, a kept reference, its component, a kept word, the
// body radius, a kept word, whether it starts inflated, the camera sector,
// the four speeds (max, min, acceleration, deceleration) and its land
// trigger as an empty list.
struct SBumperRecord
{
    IKSerializable* m_pMembrane = nullptr;
    IKSerializable* m_pBody = nullptr;
    IKSerializable* m_pJump = nullptr;
    IKSerializable* m_pPath = nullptr;
    IKSerializable* m_pReserved = nullptr;
    IKSerializable* m_pCpnt = nullptr;
    float m_fBodyRadius = 1.25f;
    uint8_t m_u8StartsInflated = 1;
    IKSerializable* m_pCameraSector = nullptr;
    float m_afSpeeds[4] = {5.0f, 1.0f, 1.0f, 1.0f};
};

inline bool WriteBumper(IKFile* a_pFile, SBumperRecord const& a_R)
{
    uint32_t const u32Kept = 0, u32NoTrigger = 0;
    return KWriteReference(a_pFile, a_R.m_pMembrane) && KWriteReference(a_pFile, a_R.m_pBody) &&
           KWriteReference(a_pFile, a_R.m_pJump) && KWriteReference(a_pFile, a_R.m_pPath) &&
           KWriteReference(a_pFile, a_R.m_pReserved) && KWriteReference(a_pFile, a_R.m_pCpnt) &&
           a_pFile->Write(&u32Kept, 4) == 4 && a_pFile->Write(&a_R.m_fBodyRadius, 4) == 4 &&
           a_pFile->Write(&u32Kept, 4) == 4 && a_pFile->Write(&a_R.m_u8StartsInflated, 1) == 1 &&
           KWriteReference(a_pFile, a_R.m_pCameraSector) &&
           a_pFile->Write(a_R.m_afSpeeds, sizeof a_R.m_afSpeeds) == sizeof a_R.m_afSpeeds &&
           a_pFile->Write(&u32NoTrigger, 4) == 4;
}
}  // namespace kmeca
