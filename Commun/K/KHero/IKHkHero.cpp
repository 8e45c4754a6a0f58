// The hero hook: level data, state engines, the frame, messages, life cycle.
#include "Commun/K/KHero/IKHkHero.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKFxData.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/IKFx.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
constexpr unsigned short c_u16MsgTargetPosition = 0x0400;
constexpr unsigned short c_u16MsgTargetNothing = 0x0402;
constexpr unsigned short c_u16MsgOfferUsable = 0x093E;
// The hero sends this message and the next one to other objects. This one goes to the usable
// object it accepts in Update, the next to its controller in ReleaseControl.
constexpr unsigned short c_u16MsgTakeMe = 0x093F;
constexpr unsigned short c_u16MsgReleaseHero = 0x0940;
// Both ids go to the hero's group, always as a pair: MessageProc first selects a leader, then
// sends the action. The switch id is also the base from which the ids for 0x0C33 to 0x0C38 are
// computed.
constexpr unsigned short c_u16GroupSelectLeader = 0x0C00;
constexpr unsigned short c_u16GroupSwitchLeader = 0x0C02;

// The record an offer carries: the object, then its priority byte.
struct SUsableOffer
{
    IKSerializable* m_pObject;
    uint8_t m_u8Priority;
};

// A trigger action's record: its first 8 bytes name the object.
IKSerializable* ObjectOfActionRecord(void* a_pData)
{
    if (!a_pData)
    {
        return nullptr;
    }
    IKSerializable* pObject = nullptr;
    // The copy puts no alignment or type demand on the record, unlike reading through a cast
    // pointer. The pointer comes back unchecked, so callers pass it through KReferenceOfKind
    // before using it as a leaf.
    std::memcpy(&pObject, a_pData, sizeof pObject);
    return pObject;
}

// Reading side of the row walk.
class CRowReader
{
public:
    explicit CRowReader(IKFile* a_pFile) : m_pFile(a_pFile) {}
    static constexpr bool c_bLoading = true;

    // A read that falls short counts as a failure, which ends the whole row walk.
    bool Bytes(void* a_pData, unsigned a_uSize) { return KFileReadExact(m_pFile, a_pData, a_uSize); }
    template <class T>
    bool Reference(T*& a_rpOut, unsigned a_uIdent, bool a_bRequired)
    {
        return KReadReferenceOfKind(m_pFile, a_rpOut, a_uIdent, a_bRequired);
    }
    // The file's count, the array sized by the group: surplus entries are
    // read and dropped, missing ones stay null. An array for a count of 0 is
    // made only when a_bAlways.
    template <class T>
    bool References(T**& a_rppArray, uint8_t a_u8GroupCount, unsigned a_uIdent, bool a_bAlways)
    {
        // The stored count is tested against the file before anything is allocated or read, so an
        // impossible count ends the load here.
        uint8_t u8Count = 0;
        if (!Bytes(&u8Count, 1) || !KReferencesFit(m_pFile, u8Count))
        {
            return false;
        }
        if (a_u8GroupCount > 0 || a_bAlways)
        {
            // The trailing parentheses set every slot to null, which is what leaves missing
            // entries null. A group count of 0 still allocates one slot, so the pointer is
            // non-null for rows that ask for it always.
            a_rppArray = new (std::nothrow) T*[a_u8GroupCount ? a_u8GroupCount : 1]();
            if (!a_rppArray)
            {
                return false;
            }
        }
        // The loop runs over the file's count, not the group's, to keep the read position right
        // for the next row. With 5 stored and a group count of 3, all five are read and the first
        // three kept.
        for (unsigned i = 0; i < u8Count; ++i)
        {
            T* pObject = nullptr;
            if (!Reference(pObject, a_uIdent, false))
            {
                return false;
            }
            if (i < a_u8GroupCount)
            {
                a_rppArray[i] = pObject;
            }
        }
        return true;
    }
    // A null object fails the walk, as does any Load result other than 1.
    bool Object(IKSerializable* a_pObject) { return a_pObject && a_pObject->Load(m_pFile, eSerializationLevel) == 1; }
    template <class T>
    bool Records(T*& a_rpArray, uint8_t a_u8Count, unsigned a_uStored)
    {
        // With a count of 0 the array pointer is left as it was, null after FreeMemory, and
        // nothing is read because this kind of row stores no count.
        if (a_u8Count == 0)
        {
            return true;
        }
        // Elements start zeroed, because the read below fills only the first a_uStored bytes of
        // each. The run-time bytes behind them would otherwise hold garbage until InitializeDatas
        // sets them.
        a_rpArray = new (std::nothrow) T[a_u8Count]();
        if (!a_rpArray)
        {
            return false;
        }
        for (unsigned i = 0; i < a_u8Count; ++i)
        {
            // Raw bytes are read straight over the element, so T must be a plain record whose
            // stored fields come first and without gaps.
            if (!Bytes(&a_rpArray[i], a_uStored))
            {
                return false;
            }
        }
        return true;
    }

private:
    IKFile* m_pFile;
};

// Writing side: the same rows, counts from the group.
class CRowWriter
{
public:
    explicit CRowWriter(IKFile* a_pFile) : m_pFile(a_pFile) {}
    static constexpr bool c_bLoading = false;

    bool Bytes(void const* a_pData, unsigned a_uSize) { return m_pFile->Write(a_pData, a_uSize) == a_uSize; }
    // The ident and the required flag matter only when reading. They are accepted here so that
    // SerializeRows can make the same call on either side.
    template <class T>
    bool Reference(T*& a_rpObject, unsigned, bool)
    {
        return KWriteReference(m_pFile, a_rpObject);
    }
    template <class T>
    bool References(T**& a_rppArray, uint8_t a_u8GroupCount, unsigned, bool)
    {
        // The count written is the group's, so the loop below must write exactly that many
        // references.
        if (!Bytes(&a_u8GroupCount, 1))
        {
            return false;
        }
        for (unsigned i = 0; i < a_u8GroupCount; ++i)
        {
            // An array that was never made is written as null references. This keeps the number of
            // entries equal to the count already written.
            if (!KWriteReference(m_pFile, a_rppArray ? a_rppArray[i] : nullptr))
            {
                return false;
            }
        }
        return true;
    }
    bool Object(IKSerializable* a_pObject) { return a_pObject && a_pObject->Save(m_pFile, eSerializationLevel) == 1; }
    template <class T>
    bool Records(T*& a_rpArray, uint8_t a_u8Count, unsigned a_uStored)
    {
        // No count is written in front of the records. The reader takes it from the group again,
        // so a group whose counts changed in between would shift every row that follows.
        for (unsigned i = 0; i < a_u8Count; ++i)
        {
            if (!Bytes(&a_rpArray[i], a_uStored))
            {
                return false;
            }
        }
        return true;
    }

private:
    IKFile* m_pFile;
};

constexpr unsigned c_uSpeedModeStored = 37;  // everything before the two run-time bytes
constexpr unsigned c_uJumpStored = 5;
// Records are read and written as their first 37 or 5 bytes, so those sizes must equal the offset
// of the first run-time byte. Adding or reordering a field stops the build here instead of
// shifting the file's rows.
static_assert(offsetof(SHeroSpeedMode, m_u8Enabled) == c_uSpeedModeStored, "stored fields first, packed");
static_assert(offsetof(SHeroJump, m_u8Enabled) == c_uJumpStored, "stored fields first, packed");

// Frees the array only. In arrays of references the objects pointed to are left alone. Setting the
// pointer to null lets FreeMemory run again, as it does when the destructor follows Destroy.
template <class TRecord>
void FreeArray(TRecord*& a_rpArray)
{
    delete[] a_rpArray;
    a_rpArray = nullptr;
}

// Returns null while the yellow pages or the time manager do not exist, so whatever receives the
// result has to accept a null time.
IKTime* GameTime()
{
    CTimeManager* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    return pManager ? pManager->GetTime() : nullptr;
}
}  // namespace

IKHkHero::IKHkHero() = default;

IKHkHero::~IKHkHero()
{
    FreeMemory();
    m_WaterSplashData.Destroy();
}

// Takes one of the group's per-hero count getters and asks it for this hero's index. Without a
// group every count is 0, which turns the loops built on it into no-ops.
uint8_t IKHkHero::GroupCount(uint8_t (IKGrpHero::*a_pfCount)(uint8_t) const) const
{
    return m_pHeroGroup ? (m_pHeroGroup->*a_pfCount)(m_u8HeroIndex) : 0;
}

// One walk serves loading and saving, so both directions share a single row order. That order is
// the file format: a row moved or added here changes what existing files mean. The chained tests
// stop at the first failure, and they also guarantee that the group and hero index are read before
// any GroupCount call uses them.
template <class TIO>
bool IKHkHero::SerializeRows(TIO& a_IO)
{
    // Rows 1 to 4: the group decides every count that follows.
    if (!a_IO.Reference(m_pHeroGroup, IKGrpHero::c_uIdent, true) || !a_IO.Bytes(&m_u8HeroIndex, 1) ||
        !a_IO.Bytes(&m_u8LeaderIndex, 1) || !a_IO.Bytes(&m_u8PlayerIndex, 1))
    {
        return false;
    }
    // Row 5: the initial state, 26 bytes.
    if (!a_IO.Bytes(&m_InitialState.m_vPosition, 12) || !a_IO.Bytes(&m_InitialState.m_vDirection, 12) ||
        !a_IO.Bytes(&m_InitialState.m_u8LeaderIndex, 1) || !a_IO.Bytes(&m_InitialState.m_u8PlayerIndex, 1))
    {
        return false;
    }
    // Rows 6 to 13.
    if (!a_IO.References(m_ppHotSpots, GroupCount(&IKGrpHero::GetChildNumberOfHotSpots), CSGHotSpot::c_uIdent, true) ||
        !a_IO.References(m_ppParticles, GroupCount(&IKGrpHero::GetChildNumberOfParticles),
                         CParticlesNodeFx::c_uIdent, true) ||
        !a_IO.References(m_ppBoundings, GroupCount(&IKGrpHero::GetChildNumberOfBoundings),
                         IKBoundingVolume::c_uIdent, false) ||
        !a_IO.References(m_ppObjects, GroupCount(&IKGrpHero::GetChildNumberOfObjects), eIdentIKSerializable,
                         false) ||
        !a_IO.References(m_ppTrails, GroupCount(&IKGrpHero::GetChildNumberOfTrails), CTrailNodeFx::c_uIdent, false) ||
        !a_IO.Reference(m_pShadowCpnt, CKShadowCpnt::c_uIdent, false) ||
        !a_IO.Reference(m_pAnimDictionary, CAnimationDictionary::c_uIdent, false) ||
        !a_IO.Reference(m_pSoundDictionary, CKSoundDictionaryID::c_uIdent, false))
    {
        return false;
    }
    // Rows 14 to 38.
    if (!a_IO.Bytes(&m_u8LeftFootHotSpot, 1) || !a_IO.Bytes(&m_u8RightFootHotSpot, 1) ||
        !a_IO.Object(&m_WaterWaveData) || !a_IO.Object(&m_WaterSplashData) ||
        !a_IO.Bytes(&m_Abilities, sizeof m_Abilities))
    {
        return false;
    }
    // Rows 39 to 42: by the group's counts, the radii without a count.
    uint8_t const u8Boundings = GroupCount(&IKGrpHero::GetChildNumberOfBoundings);
    // Speed modes and jumps store only their leading bytes. The radii are 4-byte floats, one for
    // each bounding, which is why they share the boundings' count.
    if (!a_IO.Records(m_pSpeedModes, GroupCount(&IKGrpHero::GetChildNumberOfSpeedModes), c_uSpeedModeStored) ||
        !a_IO.Records(m_pJumps, GroupCount(&IKGrpHero::GetChildNumberOfJumps), c_uJumpStored) ||
        !a_IO.Records(m_pfBoundingRadii, u8Boundings, 4) || !a_IO.Bytes(&m_ImpactImpulse, 12))
    {
        return false;
    }
    // Rows 43 to 76.
    return a_IO.Bytes(&m_Tuning, sizeof m_Tuning) && a_IO.Bytes(&m_u32PFCharacterClass, 4) &&
           a_IO.Bytes(&m_Rates, sizeof m_Rates) && a_IO.Bytes(&m_Angles, sizeof m_Angles) &&
           a_IO.Object(&m_PathFindingCpnt) && a_IO.Bytes(&m_i8BodyHeightHotSpot, 1);
}

// Returns 1 on success and 0 on failure. Only the level type carries the rows; for other types the
// base class's part is all there is.
int IKHkHero::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Must come before the walk: the reader overwrites the array pointers, so arrays from an
    // earlier load would be lost.
    FreeMemory();
    CRowReader reader(a_pFile);
    if (!SerializeRows(reader))
    {
        // A failed walk can leave some arrays filled and others null. All are dropped, and the
        // group pointer with them, so that GroupCount answers 0 from then on.
        FreeMemory();
        m_pHeroGroup = nullptr;
        return 0;  // the loader reports the file as corrupted
    }
    // Hot-spot indices the hero does not have name none.
    uint8_t const u8HotSpots = GroupCount(&IKGrpHero::GetChildNumberOfHotSpots);
    // For a hero with 4 hot spots, index 3 stays and index 4 becomes 0xFF. A hero without hot
    // spots ends with 0xFF for both feet.
    for (uint8_t* pu8Foot : {&m_u8LeftFootHotSpot, &m_u8RightFootHotSpot})
    {
        *pu8Foot = *pu8Foot < u8HotSpots ? *pu8Foot : 0xFF;
    }
    // This index is signed and any negative value means none, so only the upper bound needs a
    // test. Update checks for the negative case before it indexes the array.
    if (m_i8BodyHeightHotSpot >= int(u8HotSpots))
    {
        m_i8BodyHeightHotSpot = -1;
    }
    return 1;
}

// Mirrors Load, with the same early return for types other than the level. The group must still be
// set, since every count written or implied comes from it.
int IKHkHero::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Save(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    CRowWriter writer(a_pFile);
    return SerializeRows(writer) ? 1 : 0;
}

int IKHkHero::RecursiveRegistration(ESerializationType a_eType)
{
    IKHook::RecursiveRegistration(a_eType);
    // For these three types registration ends with the base class's part. The hero and the objects
    // it refers to are not registered with them.
    if (a_eType == eSerializationActivePlayer || a_eType == eSerializationSaveSlots ||
        a_eType == eSerializationOptions)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    // The array test covers a hero whose rows were never loaded or were freed, when the group can
    // still report hot spots. The particle, bounding, object and trail arrays are not walked here.
    for (uint8_t i = 0, n = GroupCount(&IKGrpHero::GetChildNumberOfHotSpots); m_ppHotSpots && i < n; ++i)
    {
        RecursiveRegisterObject(a_eType, m_ppHotSpots[i]);
    }
    RecursiveRegisterObject(a_eType, m_pAnimDictionary);
    RecursiveRegisterObject(a_eType, m_pSoundDictionary);
    RecursiveRegisterObject(a_eType, m_pShadowCpnt);
    return 1;
}

int IKHkHero::PostLoad(ESerializationType a_eType)
{
    IKHook::PostLoad(a_eType);
    // The input buffer and the state engines are built after a level load only. Other types leave
    // the existing ones in place.
    if (a_eType == eSerializationLevel)
    {
        FirstTimeInitializeDatas();
    }
    return 1;
}

// Builds what the level file does not store: the input buffer, the cached counts and the four
// state engines with their sorted tables. It may run more than once, so old arrays are freed
// before new ones are made. The derived class's part comes last and can rely on all of it.
void IKHkHero::FirstTimeInitializeDatas()
{
    delete[] m_pu8InputStates;
    m_pu8InputStates = nullptr;
    m_u8InputCount = m_pHeroGroup ? m_pHeroGroup->GetChildNumberOfInputs() : 0;
    // One zeroed byte per input, and at least one byte for a count of 0. The allocation can still
    // yield null, which InitializeLeaderTracker checks before clearing the buffer.
    m_pu8InputStates = new (std::nothrow) uint8_t[m_u8InputCount ? m_u8InputCount : 1]();
    m_u8SpeedModeCount = GroupCount(&IKGrpHero::GetChildNumberOfSpeedModes);
    m_u8JumpCount = GroupCount(&IKGrpHero::GetChildNumberOfJumps);
    m_ShadowGround.m_u8Active = 0;
    m_pWaterWaveFx = nullptr;
    m_pWaterSplashFx = nullptr;
    if (m_pHeroGroup)
    {
        IKGrpHero& group = *m_pHeroGroup;
        // The sorted tables are released before Build receives their pointers, so a repeated call
        // does not lose the old arrays.
        FreeArray(m_pSortedIAStates);
        FreeArray(m_pSortedFightStates);
        FreeArray(m_pSortedAnimStates);
        FreeArray(m_pSortedDynamicStates);
        m_IAEngine.Build(group.GetChildIAStateProperties(), group.GetChildNumberOfIAStates(), m_pSortedIAStates,
                         &CompareIAStates);
        m_FightEngine.Build(group.GetChildFightStateProperties(), group.GetChildNumberOfFightStates(),
                            m_pSortedFightStates, &CompareFightStates);
        m_AnimEngine.Build(group.GetChildAnimStateProperties(), group.GetChildNumberOfAnimStates(),
                           m_pSortedAnimStates, &CompareAnimStates);
        m_DynamicEngine.Build(group.GetChildDynamicStateProperties(), group.GetChildNumberOfDynamicStates(),
                              m_pSortedDynamicStates, &CompareDynamicStates);
    }
    ChildFirstTimeInitializeDatas();
}

// Puts all run-time state back to its start values. A restart takes pose, leader and player from
// the game's manager or the stored initial state; otherwise the hero stays where its scene leaf
// stands and keeps its indices. Engines are only reset here, so running states must be stopped
// first, as Restart and Lock do.
void IKHkHero::InitializeDatas(bool a_bRestart)
{
    // 1. Start pose.
    CVector3 vStart;
    // Used when there is neither a restart nor a scene leaf: the hero then faces along +Z.
    CVector3 vStartDirection(0.0f, 0.0f, 1.0f);
    if (a_bRestart)
    {
        // The game's manager may place the hero elsewhere (a spawn point).
        IKHeroInitialStates const* pStates = KGetHeroInitialStates();
        SHeroInitialState const* pChosen = pStates ? pStates->ExtGetHeroInitialState(m_u8HeroIndex) : nullptr;
        SHeroInitialState const& start = pChosen ? *pChosen : m_InitialState;
        vStart = start.m_vPosition;
        vStartDirection = start.m_vDirection;
        m_u8LeaderIndex = start.m_u8LeaderIndex;
        m_u8PlayerIndex = start.m_u8PlayerIndex;
    }
    else if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        LwMatrix const& m = pLeaf->WorldMatrix();
        vStart = m.pos;
        vStartDirection = m.at;
    }
    // 2. Shadow ground record.
    m_ShadowGround.m_vPosition = vStart;
    m_ShadowGround.m_vNormal = CVector3(0.0f, 1.0f, 0.0f);
    m_ShadowGround.m_fDistance = 0.0f;
    // 3. Controller, usable object, engines, hits, animation.
    m_pController = nullptr;
    m_u32ControlPriority = 0;
    m_pUsableObject = nullptr;
    m_u32UsablePriority = 0;
    for (CHeroStateEngine* pEngine : {&m_IAEngine, &m_FightEngine, &m_AnimEngine, &m_DynamicEngine})
    {
        pEngine->Reset();
    }
    m_u8FightStep = 0;
    m_pForcedHitter = nullptr;
    m_pAttackedVolume = nullptr;
    m_pLastPushingOwner = nullptr;
    // 0xFFFF stands for no animation, since 0 could be a real index.
    m_u16CurrentAnim = 0xFFFF;
    // A start time of -1000 puts the event far in the past, where 0 would make it look recent just
    // after the game clock starts. The other event times below use the same value.
    m_fStaticStartTime = -1000.0f;
    m_fLastAnimStep = 0.0f;
    m_u8GroundMaterial = 0;
    // 4. Water effects.
    for (IKFx** ppFx : {&m_pWaterWaveFx, &m_pWaterSplashFx})
    {
        // The effect is released in the hero's name before the pointer is dropped. A null pointer
        // means no effect is held.
        if (*ppFx)
        {
            (*ppFx)->ReleaseFx(this);
            *ppFx = nullptr;
        }
    }
    // 5. Speed modes and jumps.
    for (uint8_t i = 0, n = GroupCount(&IKGrpHero::GetChildNumberOfSpeedModes); m_pSpeedModes && i < n; ++i)
    {
        // The two run-time bytes are not in the level file, so this loop gives them their values:
        // enabled as the stored field says, and unlocked.
        m_pSpeedModes[i].m_u8Enabled = m_pSpeedModes[i].m_u8InitiallyEnabled;
        m_pSpeedModes[i].m_u8Locked = 0;
    }
    for (uint8_t i = 0, n = GroupCount(&IKGrpHero::GetChildNumberOfJumps); m_pJumps && i < n; ++i)
    {
        m_pJumps[i].m_u8Enabled = m_pJumps[i].m_u8InitiallyEnabled;
        m_pJumps[i].m_u8Locked = 0;
    }
    // 6. Flag words and input.
    m_u32DynamicFlags = 0;
    m_u32ControlFlags = 0;
    m_u32StateFlags = 0;
    m_vStickDirection = CVector3();
    m_fActionHoldTime = 0.0f;
    m_i16StickX = 0;
    m_i16StickY = 0;
    m_u8StickIntensity = 0;
    m_u8StickSpeedMode = 0;
    m_vTrackingTarget = CVector3();
    m_vTrackingTargetDirection = CVector3();
    m_u32PathFollowingFlags = 0;
    m_u8TrackLeadMode = 0;
    // 7. Tracking.
    m_vTrackingGoal = vStart;
    m_vWantedDirection = vStartDirection;
    m_fWantedSpeed = 0.0f;
    // 8. Path finding.
    uint32_t const u32Class = ((m_u32PFCharacterClass << 3) | 0x1u | 0x400u) & 0x7FFu;
    // Only the low 11 bits are replaced; the upper 21 keep their value. The class sits from bit 3
    // upward, with bits 0 and 10 always set. Class 5 gives 40 + 1 + 1024 = 1065, or 0x429. Class
    // bits that would land above bit 10 are masked off.
    m_PFCharacter.m_u32Word = (m_PFCharacter.m_u32Word & ~0x7FFu) | u32Class;
    m_PFCharacter.m_fSize = m_Tuning.m_fEdgeSlideRadius;
    // The component's character, which its current one follows on the reset below.
    m_PathFindingCpnt.m_BaseCharacter.m_u32Word = (m_PathFindingCpnt.m_BaseCharacter.m_u32Word & ~0x7FFu) | u32Class;
    m_PathFindingCpnt.m_BaseCharacter.m_fSize = m_Tuning.m_fEdgeSlideRadius;
    // The threshold is kept as a squared length, limited by half a grid cell. If the smaller of
    // the two values is 0.5, the threshold becomes 0.25.
    float const fStep = std::min(m_Tuning.m_fBlockedTeleportJumpDistance, g_fPFHalfFixedCellSize);
    m_PathFindingCpnt.m_fThreshold = fStep * fStep;
    m_PathFindingCpnt.ResetCurrentPosition(vStart);
    // 9. Dynamics.
    m_vDisplayOffset = CVector3();
    m_vJumpStartPosition = vStart;
    m_vSafePosition = vStart;
    m_vSafeDirection = vStartDirection;
    m_fGoToTimeout = 0.0f;
    m_fGoToStartTime = -1000.0f;
    m_afOtherTimes[0] = m_afOtherTimes[1] = -1000.0f;
    m_fJumpTransitionStartTime = -1000.0f;
    m_GroundContactIn = CGroundContactDatasIn();
    // The mask has to be set after the record is replaced by a fresh one, which would wipe it.
    m_GroundContactIn.m_ui32IncludeMask = c_u32GroundTypesAccepted;
    m_GroundContact = CGroundContactDatasInOut();
    m_fBodyHeight = m_Tuning.m_fDefaultBodyHeight;
    m_fEdgeSlideRadius = m_Tuning.m_fEdgeSlideRadius;
    m_fHorizontalSpeed = 0.0f;
    m_fVerticalSpeed = 0.0f;
    InitializeDynamicCurPosAndCurDir(&vStart, &vStartDirection);
    ResetObjectMatrix();
    m_fCurrentGravity = m_Tuning.m_fGravity;
    m_vGroundNormal = CVector3(0.0f, 1.0f, 0.0f);
    // Copies m_vPosition, so it has to follow the call above that sets up the current position and
    // direction.
    m_vPositionOnGround = m_vPosition;
    m_u8SpeedMode = 0;
    m_u32SlopeModifier = 0;
    // -1 means no jump is chosen, as 0 is a valid index into the jumps.
    m_i8JumpIndex = -1;
    m_vMove = CVector3();
    m_vDisplacement = CVector3();
    for (CVector3& v : m_avCurve)
    {
        v = CVector3();
    }
    m_afEventTimes[0] = m_afEventTimes[1] = m_afEventTimes[2] = -1000.0f;
    m_vDisplacement2 = CVector3();
    m_vLastMove = CVector3();
    // Starting with both contacts equal keeps the first frame from seeing a change of ground that
    // never happened.
    m_PreviousGroundContact = m_GroundContact;
    m_i32SlideResult = 0;
    m_pFollowedGround = nullptr;
    m_fPitch = m_fRoll = 0.0f;
    m_Impulse = SHeroImpulseRecord();
    m_fCurveDuration = m_fCurveT = 0.0f;
    m_vBounceVelocity = CVector3();
}

// Brings the hero in line with its role once m_u8LeaderIndex is known. A leader takes the group's
// virtual movable, gives back its path-finding slot and drops orders meant for followers. A
// follower loses its pad input and starts path finding from where it stands. Either way
// eCtrlLeadershipChanged stays up until the end of the next Update.
void IKHkHero::InitializeLeaderTracker()
{
    if (IsLeader())
    {
        if (m_pHeroGroup)
        {
            m_pHeroGroup->AttachVirtualMovableToLeader(this);
        }
        m_PathFindingCpnt.ReleasePFSlot();
        m_u32DynamicFlags &= ~((1u << 4) | (1u << 11));
        m_u32ControlFlags |= eCtrlLeadershipChanged;
        // Going to a target, waiting and teleporting behind the camera are orders that MessageProc
        // gives to followers only, so a new leader must not carry them on.
        m_u32StateFlags &= ~(eStateGoToTrackingTarget | eStateWait | eStateTeleportBehindCamera);
    }
    else
    {
        if (m_pu8InputStates)
        {
            std::memset(m_pu8InputStates, 0, m_u8InputCount);
        }
        // Runs on the zeroed inputs, so what is derived from the pad is recomputed as well and no
        // old press outlives the change of role.
        TransformPadActions();
        m_PathFindingCpnt.ResetCurrentPosition(m_vPosition);
        m_u32ControlFlags |= eCtrlLeadershipChanged;
    }
    ChildInitializeLeaderTracker();
}

// Ends the running states of all four engines. Both callers pass GameTime's result, so a_pTime may
// be null.
void IKHkHero::StopEngines(IKTime* a_pTime)
{
    m_IAEngine.Stop(this, a_pTime);
    m_FightEngine.Stop(this, a_pTime);
    m_DynamicEngine.Stop(this, a_pTime);
    m_AnimEngine.Stop(this, a_pTime);
}

// The order matters. Engines stop while their states still have the old data, InitializeDatas then
// wipes it and sets the leader index, and only after that can InitializeLeaderTracker tell the
// hero's role.
void IKHkHero::Restart()
{
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->m_ui32Flags &= ~(1u << 2);
    }
    ActiveShadow(true);
    StopEngines(GameTime());
    InitializeDatas(true);
    InitializeLeaderTracker();
    // Raised last because InitializeDatas clears all dynamic flags. It lasts through the next
    // Update, which drops it near its end.
    m_u32DynamicFlags |= eDynJustRestarted;
}

// Asks the controller to let the hero go. Neither the held flag nor the controller pointer is
// changed here; Unlock clears both through InitializeDatas.
void IKHkHero::ReleaseControl()
{
    if ((m_u32ControlFlags & eCtrlHeld) && m_pController)
    {
        m_pController->MessageProc(c_u16MsgReleaseHero, this);
    }
}

// Control is given back before the engines stop, while the controller pointer and the held flag
// are still valid. The object matrix is reset once no state is running.
void IKHkHero::Lock()
{
    IKHook::Lock();
    ReleaseControl();
    StopEngines(GameTime());
    ResetObjectMatrix();
    LockFxAndSound();
}

// Starts again from the scene leaf's present pose, not the level's start pose, and keeps the
// leader and player indices.
void IKHkHero::Unlock()
{
    IKHook::Unlock();
    InitializeDatas(false);
}

// Releases what the hero allocated itself. Load uses it before reading and after a failure,
// Destroy and the destructor at the end of life, so it has to cope with arrays that are already
// null.
void IKHkHero::FreeMemory()
{
    FreeArray(m_ppHotSpots);
    FreeArray(m_ppParticles);
    FreeArray(m_ppBoundings);
    FreeArray(m_ppObjects);
    FreeArray(m_ppTrails);
    FreeArray(m_pSortedIAStates);
    FreeArray(m_pSortedFightStates);
    FreeArray(m_pSortedDynamicStates);
    FreeArray(m_pSortedAnimStates);
    m_IAEngine.Free();
    m_FightEngine.Free();
    m_DynamicEngine.Free();
    m_AnimEngine.Free();
    FreeArray(m_pSpeedModes);
    FreeArray(m_pJumps);
    FreeArray(m_pfBoundingRadii);
    FreeArray(m_pu8InputStates);
    // Goes to 0 together with the buffer, so the count never claims bytes that are gone.
    m_u8InputCount = 0;
    m_HiterList.Clear();  // its nodes go back to the shared free list while it is there
}

void IKHkHero::Destroy()
{
    // The shadow is switched off first, while its component has not yet been destroyed.
    ActiveShadow(false);
    if (m_pShadowCpnt)
    {
        m_pShadowCpnt->Destroy();
    }
    m_WaterWaveData.Destroy();
    m_WaterSplashData.Destroy();
    FreeMemory();
}

// For the shadow ident the result is not a real component but the address of m_ShadowGround. The
// caller must treat it as that record and must not call component methods on it. Any other ident
// gives null.
IKComponent* IKHkHero::GetComponent(unsigned a_uIdent)
{
    // The shadow service writes the ground it finds straight into the record.
    return a_uIdent == c_uShadowCpntIdent ? reinterpret_cast<IKComponent*>(&m_ShadowGround) : nullptr;
}

// Null without a group or when the leader index is outside the group's heroes, so callers have to
// test the result.
IKHkHero* IKHkHero::GetLeaderHook() const
{
    return m_pHeroGroup && m_u8LeaderIndex < m_pHeroGroup->ExtGetNumberOfHeros()
               ? m_pHeroGroup->ExtGetHero(m_u8LeaderIndex)
               : nullptr;
}

// Runs one frame in a fixed order: flags and measurements, collisions and ground, then decisions,
// fight, movement, matrix, animation, boundings and effects. Each stage works on what the earlier
// ones left, so moving one changes which frame's data it sees. Flags that live for one frame are
// cleared either at the start, which keeps them readable between frames, or near the end, once the
// managers have run.
void IKHkHero::Update(IKTime* a_pTime)
{
    float const fDelta = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    // 1.
    m_u16PreviousAnim = m_u16CurrentAnim;
    // Cleared at the start of the frame, so what the last frame raised could still be read until
    // now.
    m_u32DynamicFlags &= ~(eDynJumpStarted | eDynAttackTouched | eDynHitTaken);
    // 2. The animation ends within this frame.
    m_u32DynamicFlags &= ~eDynAnimEnds;
    // The class ident is the kind test: no run-time type search every frame.
    IKSerializable* const pLeaf = GetSceneLeafObject();
    if (KIsNodeAnimationEnding(
            pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr,
            fDelta))
    {
        m_u32DynamicFlags |= eDynAnimEnds;
    }
    // 3.
    m_u32DynamicFlags &= ~eDynFollowerPathStep;
    // Raised for a follower only, when bit 6 of its path-following flags is set and the
    // path-finding component has neither bit 0 nor bit 6 set (0x41).
    if (!IsLeader() && (m_u32PathFollowingFlags & (1u << 6)) && (m_PathFindingCpnt.m_u32Flags & 0x41u) == 0)
    {
        m_u32DynamicFlags |= eDynFollowerPathStep;
    }
    // 4.
    m_u32ControlFlags &= ~eCtrlStickForOutside;
    m_u32StateFlags &= ~((1u << 19) | (1u << 20));
    // 5.
    m_u8SpeedMode = ComputeSpeedMode(m_fHorizontalSpeed);
    // 6. Body height.
    bool bBodyHeight = false;
    // The hot spot is used only in the air and while the hero runs its own dynamics. The sign test
    // comes before the cast to uint8_t, which would turn -1 into 255.
    if ((m_u32DynamicFlags & eDynInAir) && !(m_u32ControlFlags & eCtrlDynamicsHandedOut) && m_i8BodyHeightHotSpot >= 0 &&
        m_ppHotSpots && uint8_t(m_i8BodyHeightHotSpot) < GroupCount(&IKGrpHero::GetChildNumberOfHotSpots))
    {
        CVector3 vHotSpot;
        if (CSGHotSpot* pHotSpot = m_ppHotSpots[m_i8BodyHeightHotSpot];
            pHotSpot && pHotSpot->ComputeHotSpotWorldPosition(vHotSpot))
        {
            // Height of the hot spot above the hero's position, never below 0.1. With the hot spot
            // at 3.2 and the hero at 2.0 it is 1.2; with the hot spot at 1.95 the difference is
            // negative and 0.1 is used.
            m_fBodyHeight = std::max(0.1f, vHotSpot.y - m_vPosition.y);
            bBodyHeight = true;
        }
    }
    // Falls back to the default in every frame without a usable hot spot, so a height measured in
    // the air does not remain after landing.
    if (!bBodyHeight)
    {
        m_fBodyHeight = m_Tuning.m_fDefaultBodyHeight;
    }
    // 7.
    TestBoundingsCollisions(a_pTime);
    TestGroundFlags(a_pTime);
    IAManager(a_pTime);
    // 8. Usable object: the game manager's offer of this frame, unless one
    // was offered to the hero directly (message 0x093E).
    if (!(m_u32ControlFlags & eCtrlHeld))
    {
        // A direct offer shuts out the manager's offer and also skips the stick-action and leader
        // tests below, so a follower can be made to use an object.
        bool const bForced = (m_u32ControlFlags & eCtrlUseOfferedObject) != 0;
        IKHeroUsableOffers const* pOffers = KGetHeroUsableOffers();
        uint32_t u32Priority = 0;
        IKSerializable* pOffered = !bForced && pOffers ? pOffers->GetUsableObjectOffer(u32Priority) : nullptr;
        if (pOffered)
        {
            m_pUsableObject = pOffered;
            m_u32UsablePriority = u32Priority;
        }
        if (bForced || ((m_u32ControlFlags & eCtrlStickAction) && IsLeader() && m_pUsableObject))
        {
            // Permission is asked again although MessageProc already asked: the offer may have
            // come before this Update, and IAManager has run since.
            if (m_pUsableObject && ChildIsExternCanTakeControl(EHeroTakeControlPriority(m_u32UsablePriority)))
            {
                m_pUsableObject->MessageProc(c_u16MsgTakeMe, this);
            }
        }
    }
    // 9.
    FightManager(a_pTime);
    // Records the air state as it was before DynamicManager moves the hero, so that later stages
    // can compare before and after. The landed flag is cleared at the same point, and one raised
    // during the move stays up until this line in the next frame.
    m_u32DynamicFlags = (m_u32DynamicFlags & ~eDynWasInAir) | ((m_u32DynamicFlags & eDynInAir) ? eDynWasInAir : 0u);
    m_u32DynamicFlags &= ~eDynLanded;
    // 10.
    DynamicManager(a_pTime);
    // Placed between movement and matrix, so that a teleport shows in this frame's matrix,
    // animation and boundings.
    TeleportBehindCamera(true, true);
    ConstructObjectMatrix(a_pTime);
    // 11.
    AnimationManager(a_pTime);
    // 12.
    UpdateBoundings();
    ChildUpdateBoundings();
    // 13.
    FxAndSoundManager(a_pTime);
    m_u32DynamicFlags &= ~(eDynTouchedKind2 | eDynTouchedKind1 | eDynTouchedHero);
    // 14.
    bool const bImpact = ChildTestImpactFlag();
    // These requests last for one Update. Dropping eCtrlUseOfferedObject, along with the usable
    // object below, lets the hero accept a new direct offer.
    m_u32ControlFlags &= ~(eCtrlJumpAfterRelease | eCtrlActionAfterRelease | eCtrlUseOfferedObject | (1u << 15) |
                           eCtrlLeadershipChanged);
    m_u32DynamicFlags = (m_u32DynamicFlags & ~eDynImpact) | (bImpact ? eDynImpact : 0u);
    m_u32DynamicFlags &= ~eDynJustRestarted;
    if (m_u32ControlFlags & eCtrlAnimHandedOut)
    {
        m_u32DynamicFlags &= ~eDynAnimChanged;
    }
    m_u32StateFlags &= ~eStateLandingRequested;
    // 15. Ground flags.
    m_u32ControlFlags &= ~eCtrlGroundFlags;
    // The flags were cleared just above, so without a mesh or a matching contact state the hero
    // has no special ground, even if the last frame had one.
    if ((m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateAbove ||
         m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateBelow) &&
        m_GroundContact.m_pMesh)
    {
        uint32_t const u32First = m_GroundContact.m_pMesh->m_ui16Flags;
        uint32_t const u32Second = m_GroundContact.m_pMesh->m_ui16SecondFlags;
        // Moves single mesh bits into control bits 23 to 27. Bit 6 of the first word goes to 23;
        // of the second word, bit 1 goes to 24, bit 0 to 25, bit 2 to 26 and bit 3 to 27. A second
        // word of 0x5 therefore sets bits 25 and 26.
        m_u32ControlFlags |= ((u32First >> 6) & 1u) << 23 | ((u32Second >> 1) & 1u) << 24 |
                             ((u32Second >> 0) & 1u) << 25 | ((u32Second >> 2) & 1u) << 26 |
                             ((u32Second >> 3) & 1u) << 27;
    }
    // Has to follow the rebuilt ground flags, because it refuses bouncing, deadly and harmful
    // ground.
    KeepSafePosition();
    // 16.
    m_pUsableObject = nullptr;
    m_u32UsablePriority = 0;
    // 17.
    if (IsLeader() && !(m_u32ControlFlags & eCtrlIAHandedOut))
    {
        // A leader moves without path finding, so its component is kept at its real position.
        // Followers are left out, as a reset would disturb the path they are on.
        m_PathFindingCpnt.ResetCurrentPosition(m_vPosition);
    }
    // 18.
    m_i8PreviousJumpIndex = m_i8JumpIndex;
}

// Remembers the pose only on ordinary ground, with the hero in charge of its own movement. In any
// other case the last good pose stays, and InitializeDatas seeds it with the start pose, so there
// is always one to return to.
void IKHkHero::KeepSafePosition()
{
    if (m_GroundContact.m_pMesh && !(m_u32DynamicFlags & eDynInAir) &&
        !(m_u32ControlFlags & (eCtrlDynamicsHandedOut | eCtrlBounceGround | eCtrlDeadlyGround | eCtrlHarmfulGround)) &&
        !(m_u32StateFlags & (eStateNoGroundContact | eStateSwimming | eStateDynamicsSuspended)))
    {
        m_vSafePosition = m_vPosition;
        m_vSafeDirection = m_vDirection;
    }
}

// Answers 0 for messages it knows, even when the hero's role makes them do nothing, and 1 for
// unknown ids. Offers without data answer 2, and forwarded messages can pass on the group's 2 or
// 3.
unsigned IKHkHero::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    // Forwards to the group: its 2 and 3 pass through, else 0 or 1.
    auto const Forward = [this](unsigned short a_u16Select, uintptr_t a_uSelectData, unsigned short a_u16Then,
                                uintptr_t a_uThenData) -> unsigned {
        if (!m_pHeroGroup)
        {
            return 1;
        }
        unsigned const uFirst = m_pHeroGroup->MessageProc(a_u16Select, reinterpret_cast<void*>(a_uSelectData));
        // The second message is sent only if the first returned 0. A first result of 2 or 3 is
        // handed back as it is, and any other non-zero one, such as 5, becomes 1.
        if (uFirst != 0)
        {
            return uFirst == 2 || uFirst == 3 ? uFirst : 1;
        }
        unsigned const uThen = m_pHeroGroup->MessageProc(a_u16Then, reinterpret_cast<void*>(a_uThenData));
        return uThen == 2 || uThen == 3 ? uThen : uThen == 0 ? 0 : 1;
    };
    switch (a_u16Id)
    {
        case c_u16MsgTargetPosition:
            GetChildTargetPosition(static_cast<STargetPosition*>(a_pData));
            return 0;
        case c_u16MsgTargetNothing:
            return 0;
        case c_u16MsgOfferUsable:
        {
            if (!a_pData)
            {
                return 2;
            }
            auto const* pOffer = static_cast<SUsableOffer const*>(a_pData);
            // The first offer wins. One that comes while the hero is held, already has an object
            // or refuses the priority is dropped, yet still answers 0, so the sender cannot tell
            // from the result.
            if ((m_u32ControlFlags & (eCtrlHeld | eCtrlUseOfferedObject)) || m_pUsableObject ||
                !ChildIsExternCanTakeControl(EHeroTakeControlPriority(pOffer->m_u8Priority)))
            {
                return 0;
            }
            // Object and priority are copied out, so the record may go after the call. The object
            // itself must live until the next Update, which uses it and then forgets it.
            m_pUsableObject = pOffer->m_pObject;
            m_u32UsablePriority = pOffer->m_u8Priority;
            m_u32ControlFlags |= eCtrlUseOfferedObject;
            return 0;
        }
        case 0x0C33:
        case 0x0C34:
        case 0x0C35:
            // The data pointer is passed on as a plain value and not followed here. The second id
            // keeps the offset within the group of three: 0x0C34 becomes 0x0C03.
            return Forward(c_u16GroupSelectLeader, reinterpret_cast<uintptr_t>(a_pData),
                           uint16_t(0x0C02 + (a_u16Id - 0x0C33)), m_u8HeroIndex);
        case 0x0C36:
        case 0x0C37:
        case 0x0C38:
        {
            // The first entry of the group's leader list (sorted by player).
            IKHkHero* const* ppLeaders = m_pHeroGroup ? m_pHeroGroup->ExtGetLeadersList() : nullptr;
            // Without a group or a first leader, hero index 0 is used.
            uintptr_t const uFirstLeader = ppLeaders && ppLeaders[0] ? ppLeaders[0]->m_u8HeroIndex : 0;
            return Forward(c_u16GroupSelectLeader, uFirstLeader, uint16_t(0x0C02 + (a_u16Id - 0x0C36)),
                           m_u8HeroIndex);
        }
        case 0x0C39:
        case 0x0C3C:
        case 0x0C3D:
        {
            // 0x0C39 moves the hero in either role, 0x0C3C only a leader and 0x0C3D only a
            // follower.
            if ((a_u16Id == 0x0C3C && !IsLeader()) || (a_u16Id == 0x0C3D && IsLeader()))
            {
                return 0;
            }
            // The record's first 8 bytes name the object; it must be a scene leaf.
            auto* pLeaf = KReferenceOfKind<CSGLeaf>(ObjectOfActionRecord(a_pData), CSGLeaf::c_uIdent);
            if (!pLeaf)
            {
                return 0;
            }
            LwMatrix const& m = pLeaf->WorldMatrix();
            Teleport(m.pos, m.at, true, false, -1, false);
            return 0;
        }
        case 0x0C3A:
        {
            if (IsLeader())
            {
                return 0;
            }
            // The record's first 8 bytes name the object; it must be a scene leaf.
            auto* pLeaf = KReferenceOfKind<CSGLeaf>(ObjectOfActionRecord(a_pData), CSGLeaf::c_uIdent);
            if (!pLeaf)
            {
                return 0;
            }
            LwMatrix const& m = pLeaf->WorldMatrix();
            // Position and direction are copied once, so the follower heads for where the leaf
            // stood when the message came, even if the leaf moves later.
            m_vTrackingTarget = m.pos;
            m_vTrackingTargetDirection = m.at;
            m_u32StateFlags |= eStateGoToTrackingTarget;
            return 0;
        }
        case 0x0C3B:
            if (!IsLeader())
            {
                // Cancels both follower orders at once, the walk to a target and the wait.
                m_u32StateFlags &= ~(eStateGoToTrackingTarget | eStateWait);
            }
            return 0;
        case 0x0C41:
            if (!IsLeader())
            {
                // Waiting replaces a walk that is still pending.
                m_u32StateFlags = (m_u32StateFlags | eStateWait) & ~eStateGoToTrackingTarget;
            }
            return 0;
        case 0x0C42:
        {
            if (!IsLeader() || !m_pHeroGroup)
            {
                return 0;
            }
            int32_t const i32Next = m_pHeroGroup->FindNextLeader(m_u8HeroIndex);
            // The next leader's index goes through uint32_t, so a value of -1 would travel as
            // 0xFFFFFFFF and not be widened to 64 bits.
            return Forward(c_u16GroupSelectLeader, m_u8HeroIndex, c_u16GroupSwitchLeader, uintptr_t(uint32_t(i32Next)));
        }
        case 0x0C43:
        {
            if (IsLeader() || !a_pData)
            {
                return 0;
            }
            // The data must hold two vectors in a row, target position first and direction second.
            // Both are copied, so the sender need not keep them.
            auto const* pVectors = static_cast<CVector3 const*>(a_pData);
            m_vTrackingTarget = pVectors[0];
            m_vTrackingTargetDirection = pVectors[1];
            m_u32StateFlags |= eStateGoToTrackingTarget;
            return 0;
        }
        case 0x0C44:
            if (!IsLeader())
            {
                // Only records the request. If the hero becomes leader before it is carried out,
                // InitializeLeaderTracker drops it.
                m_u32StateFlags |= eStateTeleportBehindCamera;
            }
            return 0;
        default:
            return 1;
    }
}
