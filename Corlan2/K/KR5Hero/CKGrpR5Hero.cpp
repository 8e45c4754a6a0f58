// The game's hero group: the description tables, the record with its beacon
// list, the lifecycle and the messages. The switch and the beacon search are
// in CKGrpR5HeroSwitch.cpp.
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"

#include <new>

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Commun/K/KHero/KHeroData.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
// Per hero: Corlan, Grummet, Snibbet.
struct SR5HeroDescription
{
    // The rows below fill these fields by position, so reordering a field here means reordering
    // every row. Corlan's row reads as 8 hot spots, 11 particles, 7 boundings, no objects, 6
    // trails, 8 speed modes of which 4 are classic, 2 jumps, global bounding 0, first swim speed
    // mode 6 and common particle 2.
    uint8_t m_u8HotSpots, m_u8Particles, m_u8Boundings, m_u8Objects, m_u8Trails;
    uint8_t m_u8SpeedModes, m_u8ClassicSpeedModes, m_u8Jumps;
    uint8_t m_u8GlobalBounding, m_u8SwimFirstSpeedMode, m_u8CommonParticle;
};
constexpr uint8_t c_u8R5None = 255;
constexpr SR5HeroDescription c_aR5Heroes[3] = {
    {8, 11, 7, 0, 6, 8, 4, 2, 0, 6, 2},
    {9, 10, 7, 0, 5, 8, 4, 2, 0, 6, 2},
    {1, 2, 0, 0, 1, 6, 4, 2, c_u8R5None, 4, c_u8R5None},
};
// Indexed by common action. The first four map to themselves, 4 and 5 are swapped, and 6 goes to
// 11, the last of the 12 input actions the group declares.
constexpr uint8_t c_au8R5InputCommon[7] = {0, 1, 2, 3, 5, 4, 11};
// Indexed by sound kind. The last entry, 29, is also the highest index the group's 30 sounds
// allow, so that count and this table must change together.
constexpr uint16_t c_au16R5SoundFirst[7] = {0, 2, 4, 6, 7, 8, 29};
constexpr SHeroGroundMaterialProperties c_aR5Materials[2] = {{1, 1, 1}, {0, 1, 1}};
// The leader particle of each hero; Snibbet never leads.
constexpr uint8_t c_au8R5LeaderParticle[3] = {9, 8, c_u8R5None};

// A description row, or a row of zeroes outside the table.
SR5HeroDescription const& R5Description(uint8_t a_u8Hero)
{
    // The two index fields hold 255 instead of zero because 0 is a real index: it is the global
    // bounding of Corlan and Grummet.
    static constexpr SR5HeroDescription s_None = {0, 0, 0, 0, 0, 0, 0, 0, c_u8R5None, 0, c_u8R5None};
    return a_u8Hero < 3 ? c_aR5Heroes[a_u8Hero] : s_None;
}
}  // namespace

CKGrpR5Hero::CKGrpR5Hero() = default;

CKGrpR5Hero::~CKGrpR5Hero()
{
    FreeBeacons();
}

// Frees only the pointer array; the beacons it points to are left alone. Null and zero are put
// back so that a second call is harmless and loops over the count do nothing. The capacity is not
// touched, so Load resets it itself.
void CKGrpR5Hero::FreeBeacons()
{
    delete[] m_ppBeacons;
    m_ppBeacons = nullptr;
    m_u32BeaconCount = 0;
}

void CKGrpR5Hero::Destroy()
{
    IKGrpHero::Destroy();
    FreeBeacons();
}

uint8_t CKGrpR5Hero::GetChildNumberOfHotSpots(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8HotSpots;
}
uint8_t CKGrpR5Hero::GetChildNumberOfParticles(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8Particles;
}
uint8_t CKGrpR5Hero::GetChildNumberOfBoundings(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8Boundings;
}
uint8_t CKGrpR5Hero::GetChildNumberOfObjects(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8Objects;
}
uint8_t CKGrpR5Hero::GetChildNumberOfTrails(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8Trails;
}
uint8_t CKGrpR5Hero::GetChildNumberOfSpeedModes(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8SpeedModes;
}
uint8_t CKGrpR5Hero::GetChildNumberOfClassicSpeedModes(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8ClassicSpeedModes;
}
uint8_t CKGrpR5Hero::GetChildNumberOfJumps(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8Jumps;
}
uint8_t CKGrpR5Hero::GetChildGlobalBoundingIndex(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8GlobalBounding;
}
uint8_t CKGrpR5Hero::GetChildSwimFirstSpeedMode(uint8_t a_u8Hero) const
{
    return R5Description(a_u8Hero).m_u8SwimFirstSpeedMode;
}
uint8_t CKGrpR5Hero::GetChildCommonParticleFirstIndex(uint8_t a_u8Hero, uint8_t a_u8Kind) const
{
    // Only kind 0 has a particle. Snibbet's row holds 255 as well, so for him the answer is the
    // same for any kind.
    return a_u8Kind == 0 ? R5Description(a_u8Hero).m_u8CommonParticle : c_u8R5None;
}

// The hex escape ends at the r, which is no hex digit. A letter from a to f in its place would be
// swallowed by the escape.
char const* CKGrpR5Hero::GetChildInputName() const
{
    // A byte string of the data (Latin-1), compared byte for byte.
    return "R5 H\xE9ros";
}

uint8_t CKGrpR5Hero::GetChildInputCommonIndex(uint8_t a_u8CommonAction) const
{
    return a_u8CommonAction < 7 ? c_au8R5InputCommon[a_u8CommonAction] : c_u8R5None;
}

uint16_t CKGrpR5Hero::GetChildCommonSoundFirstIndex(uint8_t a_u8Kind) const
{
    return a_u8Kind < 7 ? c_au16R5SoundFirst[a_u8Kind] : IKHkHero::c_u16NoFirstIndex;
}

SHeroGroundMaterialProperties const* CKGrpR5Hero::GetChildGroundMaterialProperties(uint8_t a_u8Material) const
{
    return a_u8Material < 2 ? &c_aR5Materials[a_u8Material] : nullptr;
}

SHeroDynamicStateProperties const* CKGrpR5Hero::GetChildDynamicStateProperties() const
{
    return CKHkR5Hero::DynamicStateTable();
}
uint8_t CKGrpR5Hero::GetChildNumberOfDynamicStates() const
{
    return CKHkR5Hero::c_u8DynamicStateCount;
}
SHeroAnimStateProperties const* CKGrpR5Hero::GetChildAnimStateProperties() const
{
    return CKHkR5Hero::AnimStateTable();
}
uint8_t CKGrpR5Hero::GetChildNumberOfAnimStates() const
{
    return CKHkR5Hero::c_u8AnimStateCount;
}
SHeroIAStateProperties const* CKGrpR5Hero::GetChildIAStateProperties() const
{
    return CKHkR5Hero::IAStateTable();
}
uint8_t CKGrpR5Hero::GetChildNumberOfIAStates() const
{
    return CKHkR5Hero::c_u8IAStateCount;
}
SHeroFightStateProperties const* CKGrpR5Hero::GetChildFightStateProperties() const
{
    return CKHkR5Hero::FightStateTable();
}
uint8_t CKGrpR5Hero::GetChildNumberOfFightStates() const
{
    return CKHkR5Hero::c_u8FightStateCount;
}

CKHkR5Hero* CKGrpR5Hero::GetR5Hero(uint8_t a_u8Index) const
{
    return KReferenceOfKind<CKHkR5Hero>(ExtGetHero(a_u8Index), CKHkR5Hero::c_uIdent);
}

// Fires the new leader's particle effect once the hero, his table entry and his particle array are
// all known to exist. The range test stands before the table lookup in the condition, so an index
// of 3 or more never reads past the table.
void CKGrpR5Hero::ChildChangeLeader(uint8_t a_u8NewLeader)
{
    IKHkHero* pHero = ExtGetHero(a_u8NewLeader);
    if (!pHero || a_u8NewLeader >= 3 || c_au8R5LeaderParticle[a_u8NewLeader] == c_u8R5None || !pHero->m_ppParticles)
    {
        return;
    }
    uint8_t const u8Node = c_au8R5LeaderParticle[a_u8NewLeader];
    // Keeps the node index inside the hero's particle array: 9 of 11 for Corlan, 8 of 10 for
    // Grummet. Lowering a particle count in the description rows can silence the effect here.
    if (u8Node >= GetChildNumberOfParticles(a_u8NewLeader))
    {
        return;
    }
    if (auto* pParticles = KReferenceOfKind<CParticlesNodeFx>(pHero->m_ppParticles[u8Node], CParticlesNodeFx::c_uIdent))
    {
        pParticles->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        pParticles->ActivateEmitter(true);
    }
}

int CKGrpR5Hero::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGrpHero::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Other serialization types carry nothing of the group's own, so the base record is the whole
    // of it. Save stops at the same point.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A repeated load would otherwise leak the previous list.
    FreeBeacons();
    m_u32BeaconCapacity = c_u32BeaconStartCapacity;
    // The four floats wait here until the whole record has been read, so a failed load leaves the
    // current delays as they were.
    float af[4] = {};
    uint32_t u32Count = 0;
    // The chain reads in file order and stops at the first failure; Save must write the same
    // sequence. The count is checked against the file by KReferencesFit before it sizes an
    // allocation.
    bool bOk = KReadReferenceOfKind(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent, false) &&
               KReadReference(a_pFile, m_pSecondReference) && KFileReadExact(a_pFile, af, sizeof af) &&
               KReadReferenceOfKind(a_pFile, m_pComboTwister, c_uComboTwisterIdent, false) &&
               KReadReferenceOfKind(a_pFile, m_pComboMonolithRain, c_uComboMonolithRainIdent, false) &&
               KReadReferenceOfKind(a_pFile, m_pComboLightning, c_uComboLightningIdent, false) &&
               KFileReadExact(a_pFile, &u32Count, 4) && KReferencesFit(a_pFile, u32Count);
    // A count of 0 is valid: the list stays null and the capacity stays at its starting 20.
    if (bOk && u32Count)
    {
        // The trailing parentheses null every entry, and nothrow turns a failed allocation into a
        // null pointer that the next line reports as a failed load.
        m_ppBeacons = new (std::nothrow) CKExtendedMarkerBeacon*[u32Count]();
        bOk = m_ppBeacons != nullptr;
        for (uint32_t i = 0; bOk && i < u32Count; ++i)
        {
            bOk = KReadReferenceOfKind(a_pFile, m_ppBeacons[i], CKExtendedMarkerBeacon::c_uIdent, false);
        }
        // The count is published only when every beacon has been read, so a half-filled list is
        // never visible through it.
        if (bOk)
        {
            m_u32BeaconCapacity = u32Count;
            m_u32BeaconCount = u32Count;
        }
    }
    // Drops the partial list and all references, including those that did load, so the group never
    // keeps part of a record.
    if (!bOk)
    {
        FreeBeacons();
        m_pSoundDictionary = nullptr;
        m_pSecondReference = m_pComboTwister = m_pComboMonolithRain = m_pComboLightning = nullptr;
        return 0;
    }
    // Same order as the array in Save: the fight delay comes before the normal one.
    m_fSwitchDelayFight = af[0];
    m_fSwitchDelay = af[1];
    m_fSwitchCooldown = af[2];
    m_fBiteMaxTime = af[3];
    return 1;
}

int CKGrpR5Hero::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKGrpHero::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const af[4] = {m_fSwitchDelayFight, m_fSwitchDelay, m_fSwitchCooldown, m_fBiteMaxTime};
    bool bOk = KWriteReference(a_pFile, m_pSoundDictionary) && KWriteReference(a_pFile, m_pSecondReference) &&
               a_pFile->Write(af, sizeof af) == sizeof af && KWriteReference(a_pFile, m_pComboTwister) &&
               KWriteReference(a_pFile, m_pComboMonolithRain) && KWriteReference(a_pFile, m_pComboLightning) &&
               a_pFile->Write(&m_u32BeaconCount, 4) == 4;
    // With no beacons the array is null, and the zero count keeps it from being read.
    for (uint32_t i = 0; bOk && i < m_u32BeaconCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppBeacons[i]);
    }
    return bOk ? 1 : 0;
}

int CKGrpR5Hero::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKGrpHero::RecursiveRegistration(a_eType);
    // For these three types only the base registers its objects.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return iResult;
    }
    RecursiveRegisterObject(a_eType, m_pSoundDictionary);
    RecursiveRegisterObject(a_eType, m_pSecondReference);
    // Beacons are registered ahead of the combo components, although the record stores them after.
    for (uint32_t i = 0; i < m_u32BeaconCount; ++i)
    {
        RecursiveRegisterObject(a_eType, m_ppBeacons[i]);
    }
    RecursiveRegisterObject(a_eType, m_pComboTwister);
    RecursiveRegisterObject(a_eType, m_pComboMonolithRain);
    RecursiveRegisterObject(a_eType, m_pComboLightning);
    return iResult;
}

int CKGrpR5Hero::PostLoad(ESerializationType a_eType)
{
    if (IKGrpHero::PostLoad(a_eType) != 1)
    {
        return 0;
    }
    // Both the dictionary and the sound may be missing; the load still succeeds then.
    if (CKSound* pSound = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(eSoundSwitchRefused) : nullptr)
    {
        pSound->Set2D(true);
    }
    return 1;
}

void CKGrpR5Hero::SetDefaultState(bool a_bState)
{
    for (uint32_t i = 0; i < m_u32BeaconCount; ++i)
    {
        if (m_ppBeacons[i])
        {
            m_ppBeacons[i]->SetDefaultState(a_bState);
        }
    }
}

int CKGrpR5Hero::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKGrpHero::GetInfo(a_pInfo, a_eType);
    // Passes 0 and 2 through and turns any other base result into 1.
    return iBase == 2 ? 2 : iBase ? 1 : 0;
}

void CKGrpR5Hero::Start()
{
    IKGrpHero::Start();
    // The base Restart therefore runs too, right after the base Start.
    Restart();
}

void CKGrpR5Hero::Restart()
{
    IKGrpHero::Restart();
    // A zero countdown means no switch is pending, so a restart cancels one under way and also
    // clears the remaining cooldown.
    m_fSwitchCountdown = 0.0f;
    m_fSwitchCooldownLeft = 0.0f;
}

// The base sees each message first, and its answer of 2 or 3 ends the handling before the group
// acts. Otherwise the result is 0 if either of them took the message and 1 if neither did.
unsigned CKGrpR5Hero::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    unsigned const uBase = IKGrpHero::MessageProc(a_u16Id, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    bool bTaken = false;
    // A null pointer stands for new leader 0, so hero 1 is released; any other value releases hero
    // 0.
    if (a_u16Id >= 0x0C02 && a_u16Id <= 0x0C04)
    {
        // The hero index travels in the pointer's value: the new leader, so
        // the other human hero is the one that handed over.
        ReleaseSwitchFreeze(ExtGetHero(a_pData == nullptr ? 1 : 0));
        bTaken = true;
    }
    else if (a_u16Id >= 0x1000 && a_u16Id <= 0x1004)
    {
        // Reported as taken, with nothing else done here.
        bTaken = true;
    }
    else if (a_u16Id == 0x2601)
    {
        // Marks the first leader as dead. With no leader, or one that is not a CKHkR5Hero, the
        // message is not counted as taken by the group.
        IKHkHero* pLeader = m_ppLeaders ? m_ppLeaders[0] : nullptr;
        if (CKHkR5Hero* pR5 = KReferenceOfKind<CKHkR5Hero>(pLeader, CKHkR5Hero::c_uIdent))
        {
            pR5->ui32ActionFlags |= CKHkR5Hero::c_u32ActionDead;
            bTaken = true;
        }
    }
    return uBase == 0 || bTaken ? 0 : 1;
}
