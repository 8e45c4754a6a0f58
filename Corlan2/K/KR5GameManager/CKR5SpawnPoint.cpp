// The game's spawn point: its record after the base's level record, the
// heroes' placement from their beacons, and its arrival in a level.
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKGameStructure.h"

namespace
{
// A heading is one signed byte, so its range covers a full turn: 64 gives pi / 2 and -128 gives
// -pi.
constexpr float c_fR5SpawnHeadingStep = 3.14159265358979f * 0.0078125f;  // pi / 128 per unit

// A beacon counts as absent only when all four bytes are 0xFF, the value the fields start with; a
// single differing byte sends it on to the lookup.
bool R5SpawnNoBeacon(uint8_t const (&a_au8Beacon)[4])
{
    return a_au8Beacon[0] == 0xFF && a_au8Beacon[1] == 0xFF && a_au8Beacon[2] == 0xFF && a_au8Beacon[3] == 0xFF;
}
}  // namespace

int CKR5SpawnPoint::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!CKGameSpawnPoint::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals and copied to the members only after the last read succeeds,
    // so a failure cannot leave the heroes half updated.
    uint8_t au8Beacons[c_uHeroCount][4];
    uint8_t u8Pairs = 0;
    if (!KFileReadExact(a_pFile, au8Beacons, sizeof au8Beacons) || !KFileReadExact(a_pFile, &u8Pairs, 1) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u8Pairs) * 2))
    {
        return 0;
    }
    uint8_t au8Indices[c_uHeroCount][2] = {};
    // Seeded with the current indices, so a hero without a pair keeps its own: with two pairs in
    // the file, hero 2 is unchanged.
    for (unsigned u = 0; u < c_uHeroCount; ++u)
    {
        au8Indices[u][0] = m_aHeroInitialStates[u].m_u8LeaderIndex;
        au8Indices[u][1] = m_aHeroInitialStates[u].m_u8PlayerIndex;
    }
    // The first pair read is the last hero's; heroes past the three are dropped.
    for (unsigned uHero = u8Pairs; uHero-- > 0;)
    {
        uint8_t au8Pair[2];
        if (!KFileReadExact(a_pFile, au8Pair, 2))
        {
            return 0;
        }
        // The pair is consumed even when its hero is out of range, because the preset reference
        // follows the last pair. With a count of 5, the pairs for heroes 4 and 3 are read first
        // and skipped here.
        if (uHero < c_uHeroCount)
        {
            au8Indices[uHero][0] = au8Pair[0];
            au8Indices[uHero][1] = au8Pair[1];
        }
    }
    IKSerializable* pPreset = nullptr;
    if (!KReadReference(a_pFile, pPreset))
    {
        return 0;
    }
    std::memcpy(m_auHeroBeacons, au8Beacons, sizeof au8Beacons);
    for (unsigned u = 0; u < c_uHeroCount; ++u)
    {
        m_aHeroInitialStates[u].m_u8LeaderIndex = au8Indices[u][0];
        m_aHeroInitialStates[u].m_u8PlayerIndex = au8Indices[u][1];
    }
    m_pWeatherPreset = pPreset;
    return 1;
}

void CKR5SpawnPoint::InitializeLevelData()
{
    CKGameSpawnPoint::InitializeLevelData();
    m_pWeatherPreset = nullptr;
}

void CKR5SpawnPoint::DestroyLevelData()
{
    CKGameSpawnPoint::DestroyLevelData();
    m_pWeatherPreset = nullptr;
}

bool CKR5SpawnPoint::ApplyToLevel()
{
    IKGameStructure* pStructure = GetGameStructure();
    IKGameManager* pManager = pStructure ? pStructure->GetGameManager() : nullptr;
    // The class check must come before the cast. Without a manager of this class the level counts
    // as no menu and the base's work goes ahead.
    if (pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) &&
        static_cast<CKR5GameManager*>(pManager)->IsMenuLevel())
    {
        return false;
    }
    bool const bApplied = CKGameSpawnPoint::ApplyToLevel();
    // The spawn point's sky becomes the level's default one.
    IKSerializable* const pCenter =
        pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent)
            ? static_cast<CKR5GameManager*>(pManager)->m_pWeatherCenter
            : nullptr;
    // Load stores the preset without looking at its class, so it is checked here before the cast.
    // The sky is replaced whatever the base answered.
    if (pCenter && pCenter->IsKindOfClass(CKHkWeatherCenter::c_uIdent) && m_pWeatherPreset &&
        m_pWeatherPreset->IsKindOfClass(CKWeatherPreset::c_uIdent))
    {
        static_cast<CKHkWeatherCenter*>(pCenter)->ExtReplaceDefaultPreset(static_cast<CKWeatherPreset*>(m_pWeatherPreset));
    }
    return bApplied;
}

IKSerializable* CKR5SpawnPoint::GetCameraTarget()
{
    IKGameStructure* pStructure = GetGameStructure();
    IKGameManager* pManager = pStructure ? pStructure->GetGameManager() : nullptr;
    IKGrpHero* pGroup = pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent)
                            ? static_cast<CKR5GameManager*>(pManager)->GetHeroGroup()
                            : nullptr;
    for (uint8_t u = 0; pGroup && u < c_uHeroCount; ++u)
    {
        // Leader indices 1, 1, 1 pick hero 1. The search ends at the first match, even if the
        // group has no hero there.
        if (m_aHeroInitialStates[u].m_u8LeaderIndex == u)
        {
            IKHkHero* pHero = pGroup->ExtGetHero(u);
            return pHero ? pHero->GetSceneLeafObject() : nullptr;
        }
    }
    return nullptr;
}

SHeroInitialState const* CKR5SpawnPoint::ExtGetHeroInitialState(unsigned char a_u8Hero)
{
    // The range test comes first because the beacon test indexes the array with the hero.
    if (a_u8Hero >= c_uHeroCount || R5SpawnNoBeacon(m_auHeroBeacons[a_u8Hero]) || !g_pSrvBeacon)
    {
        return nullptr;
    }
    uint8_t au8Record[8];
    if (!g_pSrvBeacon->GetBeaconRecord(m_auHeroBeacons[a_u8Hero], au8Record))
    {
        return nullptr;
    }
    // The record starts with three 16-bit coordinates in tenths of a unit, so 125 becomes 12.5;
    // the seventh byte is the heading.
    int16_t ai16Position[3];
    std::memcpy(ai16Position, au8Record, 6);
    // The cast to a signed byte makes 0xC0 count as -64, a quarter turn the other way.
    float const fHeading = static_cast<float>(static_cast<int8_t>(au8Record[6])) * c_fR5SpawnHeadingStep;
    // Only position and direction are rewritten; the indices set by Load stay. The returned
    // pointer refers to this member, so a later call for the same hero changes what it shows.
    SHeroInitialState& rState = m_aHeroInitialStates[a_u8Hero];
    rState.m_vPosition = CVector3(ai16Position[0] * 0.1f, ai16Position[1] * 0.1f, ai16Position[2] * 0.1f);
    // Heading 0 faces along +Z and 64 along +X, always level and of unit length.
    rState.m_vDirection = CVector3(std::sin(fHeading), 0.0f, std::cos(fHeading));
    return &rState;
}
