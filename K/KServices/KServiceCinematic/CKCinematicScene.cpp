// Cinematic scenes: their level data, start, per-frame walk of the current
// list, stop, the lives they lock and the camera they give back; and the
// scenes' actors.
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

#include <cmath>
#include <cstring>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKHook.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

// Plays a cinematic scene as a table of linked elements, of which the running ones are chained
// through their own m_pNext from m_pCurrent. StartCinematic locks the lives of actors and groups,
// sets ePlaying and starts the start door; UpdateCinematic then walks the chain and stops the
// scene once the chain is empty or an element carries eEndsScene. A stop without black bands ends
// in FinishStop at once, while with bands ePlaying outlives StopCinematic. The actors supply the
// hook to lock, the pose to put back and the beacon marker at which a cut leaves them. Level data
// has to pass Load and then PostLoad, which checks the elements' link ranges against the table.
K_REGISTER_CLASS(CKCinematicScene, CKCinematicScene::c_uClassType, CKCinematicScene::c_uClassID, 1);
K_REGISTER_CLASS(CKCinematicSceneData, CKCinematicSceneData::c_uClassType, CKCinematicSceneData::c_uClassID, 1);

namespace
{
// Null without yellow pages, so callers test the result before use.
CKSrvCinematic* Service()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
}

// Does nothing when no saving interface is set.
void RegisterForSaving(IKSerializable* a_pObject)
{
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(a_pObject, nullptr);
    }
}

// A counted run of references, each of the kind or null; 0 when the file
// ends first, the count cannot fit or a reference names another kind.
template <class T>
bool ReadRun(IKFile* a_pFile, T**& a_rppRun, uint32_t& a_ru32Count, unsigned a_uIdent)
{
    // The old array goes first and the count drops to 0, so a failure below cannot leave a count
    // without an array. The objects referred to are not deleted: the run owns just the array of
    // pointers.
    delete[] a_rppRun;
    a_rppRun = nullptr;
    a_ru32Count = 0;
    uint32_t u32Count = 0;
    // The count is checked against the file before the allocation, so a damaged count cannot ask
    // for a huge array.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    if (!u32Count)
    {
        return true;
    }
    // The parentheses null the entries and the count is set before the loop. If reference 2 of 5
    // fails, the run still has 5 entries, those not reached being null, and can be walked or freed
    // as usual.
    a_rppRun = new T*[u32Count]();
    a_ru32Count = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, a_rppRun[i], a_uIdent))
        {
            return false;
        }
    }
    return true;
}

// Writes the layout ReadRun expects: a four-byte count, then the references, null ones included,
// so positions in the table survive a save and a load.
template <class T>
bool WriteRun(IKFile* a_pFile, T* const* a_ppRun, uint32_t a_u32Count)
{
    if (a_pFile->Write(&a_u32Count, 4) != 4)
    {
        return false;
    }
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        if (!KWriteReference(a_pFile, a_ppRun[i]))
        {
            return false;
        }
    }
    return true;
}

// The life that carries a hook's or a group's lock: its life link, else itself.
IKLife* LockedLife(IKLife* a_pOwner, IKSerializable* a_pLink)
{
    // The cast gives null both for a missing link and for one that is not a life; either way the
    // owner itself carries the lock.
    if (auto* pLife = dynamic_cast<IKLife*>(a_pLink))
    {
        return pLife;
    }
    return a_pOwner;
}

// The start and count of an element's successor or interrupt links, in 16 bits as stored.
uint16_t LinkRange(IKCinematicElement const* a_pElement, CKCinematicScene::ELinkKind a_eKind, uint16_t& a_ru16Start)
{
    // An element's links form one block of m_u16LinkCount entries, successors first and interrupts
    // behind them. With successors at 10, interrupts at 13 and 5 links, the successors are 13 - 10
    // = 3 entries from 10 and the interrupts 10 + 5 - 13 = 2 entries from 13. A null element
    // counts as having no links.
    uint16_t const u16Successor = a_pElement ? a_pElement->m_u16SuccessorStart : IKCinematicElement::c_u16NoLink;
    uint16_t const u16Interrupt = a_pElement ? a_pElement->m_u16InterruptStart : IKCinematicElement::c_u16NoLink;
    uint16_t const u16Links = a_pElement ? a_pElement->m_u16LinkCount : 0;
    a_ru16Start = 0;
    if (a_eKind == CKCinematicScene::eLinkSuccessor && u16Successor != IKCinematicElement::c_u16NoLink)
    {
        a_ru16Start = u16Successor;
        // Without interrupts the whole block belongs to the successors. Starts stored in the wrong
        // order wrap in 16 bits: successors at 13 and interrupts at 10 give 65533, which the
        // callers' test against the table size is there to catch.
        return u16Interrupt == IKCinematicElement::c_u16NoLink ? u16Links : uint16_t(u16Interrupt - u16Successor);
    }
    if (a_eKind == CKCinematicScene::eLinkInterrupt && u16Interrupt != IKCinematicElement::c_u16NoLink)
    {
        a_ru16Start = u16Interrupt;
        return u16Successor == IKCinematicElement::c_u16NoLink ? u16Links
                                                                 : uint16_t(u16Successor + u16Links - u16Interrupt);
    }
    return 0;
}

// Reads the flags without a null test: the life must exist.
bool IsLocked(IKLife const* a_pLife)
{
    return (a_pLife->m_u32Flags & eLifeLocked) != 0;
}
}  // namespace

// ---- Actors ---------------------------------------------------------------------------

int CKCinematicSceneData::RecursiveRegistration(ESerializationType a_eType)
{
    // For the types from active player to options the actor itself is left out, but its dictionary
    // and hook are still visited.
    if (a_eType < eSerializationActivePlayer || a_eType > eSerializationOptions)
    {
        RegisterForSaving(this);
    }
    if (m_pAnimationDictionary)
    {
        m_pAnimationDictionary->RecursiveRegistration(a_eType);
    }
    if (m_pHook)
    {
        m_pHook->RecursiveRegistration(a_eType);
    }
    return 1;
}

// The record is the hook, the animation dictionary, one flag byte and four marker bytes, in that
// order; the chain stops at the first read that fails. The shadow is not part of the record: it is
// cleared for every type and fetched again when LockHookLife locks the actor's life.
int CKCinematicSceneData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_pShadow = nullptr;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool const bOk = KReadTypedReference(a_pFile, m_pHook, eIdentIKHook) &&
                     KReadReference(a_pFile, m_pAnimationDictionary) && KFileReadExact(a_pFile, &m_u8Flags, 1) &&
                     KFileReadExact(a_pFile, m_au8Marker, 4);
    return bOk ? 1 : 0;
}

// A pose still held from earlier play is freed without being put back on the node.
int CKCinematicSceneData::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        DestroyOriginalMatrix();
    }
    return 1;
}

// Reuses a matrix that is already there, so locking twice leaks nothing. The contents are for the
// caller to fill.
void CKCinematicSceneData::CreateOriginalMatrix()
{
    if (!m_pPoseMatrix)
    {
        m_pPoseMatrix = CMatrix34::CreateMatrix();
    }
}

// Clearing the pointer matters beyond the free: LockHookLife takes a non-null m_pPoseMatrix as the
// sign that there is a pose to restore.
void CKCinematicSceneData::DestroyOriginalMatrix()
{
    if (m_pPoseMatrix)
    {
        CMatrix34::DestroyMatrix(m_pPoseMatrix);
        m_pPoseMatrix = nullptr;
    }
}

// False, with a_rvPos untouched, when the actor has no marker, there is no beacon service or the
// service does not find the record.
bool CKCinematicSceneData::GetInterruptPos(CVector3& a_rvPos) const
{
    CKSrvBeacon* pBeacons = g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
    uint8_t au8Record[8];
    if (!HasMarker() || !pBeacons || !pBeacons->GetBeaconRecord(m_au8Marker, au8Record))
    {
        return false;
    }
    int16_t ai16[3];
    // The first six bytes are three signed 16-bit coordinates in tenths of a unit: 125, -30, 400
    // become 12.5, -3, 40. They are copied out because a byte buffer need not be aligned for
    // int16_t.
    std::memcpy(ai16, au8Record, 6);
    a_rvPos = CVector3(ai16[0] * 0.1f, ai16[1] * 0.1f, ai16[2] * 0.1f);
    return true;
}

bool CKCinematicSceneData::GetInterruptDir(CVector3& a_rvDir) const
{
    CKSrvBeacon* pBeacons = g_pYellowPages ? g_pYellowPages->GetServiceBeacon() : nullptr;
    uint8_t au8Record[8];
    if (!HasMarker() || !pBeacons || !pBeacons->GetBeaconRecord(m_au8Marker, au8Record))
    {
        return false;
    }
    // Byte 6 is a signed heading with 128 steps to half a turn, measured from +z towards +x. 0
    // gives (0, 0, 1), 64 gives a quarter turn and (1, 0, 0), and a stored 192 reads as -64 and
    // gives (-1, 0, 0).
    float const fAngle = float(int8_t(au8Record[6])) * 3.14159265358979f / 128.0f;
    a_rvDir = CVector3(std::sin(fAngle), 0.0f, std::cos(fAngle));
    return true;
}

// ---- Scene: data ----------------------------------------------------------------------

void CKCinematicScene::Destroy()
{
    // The list is emptied before the arrays go, because FreeArrays merely drops the head and would
    // leave the elements with old m_pNext links.
    EmptyCurrentList();
    FreeArrays();
}

// Frees the pointer arrays, not the objects in them. Counts return to 0 with their arrays, so
// later loops run over nothing and a second call is harmless.
void CKCinematicScene::FreeArrays()
{
    m_pCurrent = nullptr;
    delete[] m_ppLinks;
    m_ppLinks = nullptr;
    m_u32LinkCount = 0;
    delete[] m_ppActors;
    m_ppActors = nullptr;
    m_u32ActorCount = 0;
    delete[] m_ppGroups;
    m_ppGroups = nullptr;
    m_u32GroupCount = 0;
}

int CKCinematicScene::RecursiveRegistration(ESerializationType a_eType)
{
    // The scene and its end triggers are registered for every type; links, actors, start door and
    // sounds just for the level.
    RegisterForSaving(this);
    m_EndTriggers.RecursiveRegistration(a_eType);
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    for (uint32_t i = 0; i < m_u32LinkCount; ++i)
    {
        if (m_ppLinks[i])
        {
            m_ppLinks[i]->RecursiveRegistration(a_eType);
        }
    }
    for (uint32_t i = 0; i < m_u32ActorCount; ++i)
    {
        if (m_ppActors[i])
        {
            m_ppActors[i]->RecursiveRegistration(a_eType);
        }
    }
    for (IKSerializable* p : {static_cast<IKSerializable*>(m_pStartDoor), m_pSoundDictionary})
    {
        if (p)
        {
            p->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKCinematicScene::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // A player's save holds nothing but the state word; the rest of the scene comes from the
    // level.
    if (a_eType == eSerializationActivePlayer)
    {
        return a_pFile->Write(&m_u16State, 2) == 2 ? 1 : 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A short write counts as a failure and ends the chain below. The order of that chain is the
    // file format and has to match Load, including the end triggers, written here as a plain run
    // and read back by m_EndTriggers.Load.
    auto Put = [a_pFile](void const* a_p, unsigned a_uSize) { return a_pFile->Write(a_p, a_uSize) == a_uSize; };
    bool const bOk = Put(&m_u16State, 2) && WriteRun(a_pFile, m_ppActors, m_u32ActorCount) &&
                     WriteRun(a_pFile, m_ppLinks, m_u32LinkCount) && KWriteReference(a_pFile, m_pStartDoor) &&
                     Put(&m_u8BandFlags, 1) && Put(&m_u32BandColour, 4) && Put(&m_fBandHeight, 4) &&
                     Put(&m_fBandFadeIn, 4) && Put(&m_fBandFadeOut, 4) && Put(&m_fSlideIn, 4) && Put(&m_fSlideOut, 4) &&
                     Put(&m_fFadeBandTime, 4) && Put(&m_u32Spare, 4) &&
                     WriteRun(a_pFile, m_EndTriggers.m_ppEvents, m_EndTriggers.m_ui32Count) &&
                     WriteRun(a_pFile, m_ppGroups, m_u32GroupCount) && KWriteReference(a_pFile, m_pSoundDictionary) &&
                     Put(&m_u8SectorCameraOff, 1) && Put(&m_fCameraReturnTime, 4);
    return bOk ? 1 : 0;
}

int CKCinematicScene::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Bits outside the mask are dropped, so a save cannot bring in state bits the scene does not
    // define.
    if (a_eType == eSerializationActivePlayer)
    {
        bool const bOk = KFileReadExact(a_pFile, &m_u16State, 2);
        m_u16State &= c_u16StateMask;
        return bOk ? 1 : 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A scene may be loaded over an earlier one: its list is unlinked and its arrays freed before
    // the new ones are read.
    Destroy();
    auto Get = [a_pFile](void* a_p, unsigned a_uSize) { return KFileReadExact(a_pFile, a_p, a_uSize); };
    bool bOk = Get(&m_u16State, 2) && ReadRun(a_pFile, m_ppActors, m_u32ActorCount, CKCinematicSceneData::c_uIdent) &&
               ReadRun(a_pFile, m_ppLinks, m_u32LinkCount, IKCinematicElement::c_uIdent) &&
               KReadTypedReference(a_pFile, m_pStartDoor, CKStartDoor::c_uIdent) && Get(&m_u8BandFlags, 1) &&
               Get(&m_u32BandColour, 4) && Get(&m_fBandHeight, 4) && Get(&m_fBandFadeIn, 4) &&
               Get(&m_fBandFadeOut, 4) && Get(&m_fSlideIn, 4) && Get(&m_fSlideOut, 4) && Get(&m_fFadeBandTime, 4) &&
               Get(&m_u32Spare, 4) && m_EndTriggers.Load(a_pFile, a_eType) == 1 &&
               ReadRun(a_pFile, m_ppGroups, m_u32GroupCount, eIdentIKLife) &&
               KReadReference(a_pFile, m_pSoundDictionary) && Get(&m_u8SectorCameraOff, 1) &&
               Get(&m_fCameraReturnTime, 4);
    // Runs after a failed read too, so the flags are masked and the band values have their
    // starting state even when 0 is returned.
    InitializeData();
    return bOk ? 1 : 0;
}

// The check waits for PostLoad because it reads fields of the elements, which are not part of the
// scene's own record.
int CKCinematicScene::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Every element of the table that belongs here must keep its links inside it.
    for (uint32_t i = 0; i < m_u32LinkCount; ++i)
    {
        IKCinematicElement const* p = m_ppLinks[i];
        for (ELinkKind eKind : {eLinkSuccessor, eLinkInterrupt})
        {
            uint16_t u16Start = 0;
            uint16_t const u16Count = LinkRange(p, eKind, u16Start);
            // With 8 links, a range of 3 from 6 ends at 9 and fails the load, while 2 from 6 just
            // fits. Elements of another scene are passed over, as their ranges do not refer to
            // this table.
            if (p && p->m_pScene == this && u16Count && uint32_t(u16Start) + u16Count > m_u32LinkCount)
            {
                return 0;
            }
        }
    }
    return 1;
}

// Sets the running values of the bands and cuts both flag words down to their masks, whatever the
// level stored.
void CKCinematicScene::InitializeData()
{
    m_u8FadeAlpha = 255;
    m_fBandSpeed = 0.0f;
    m_fSlideOffset = 0.0f;
    m_u8BandFlags &= c_u8BandFlagsMask;
    m_u16State &= c_u16StateMask;
}

void CKCinematicScene::SetDefaultState(bool a_bRestart)
{
    // Disabling is undone in both cases, but a restart keeps ePlayed, so a guarded scene that has
    // already played still refuses to start.
    m_u16State &= uint16_t(~eDisabled);
    if (!a_bRestart)
    {
        m_u16State &= uint16_t(~ePlayed);
    }
}

int CKCinematicScene::SetGameState(SApplyGameState const* a_pState)
{
    // Accepts one kind of state with value 0 (disable) or 1 (enable); for anything else it returns
    // 0 and changes nothing. Disabling does not stop a running scene, and it holds back a later
    // start just for scenes with eGuarded.
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateKind || a_pState->m_u32Value > 1)
    {
        return 0;
    }
    if (a_pState->m_u32Value == 0)
    {
        m_u16State |= eDisabled;
    }
    else
    {
        m_u16State &= uint16_t(~eDisabled);
    }
    return 1;
}

// Returns 0 for a message it handled and 1 for others. The interrupt message makes a normal stop;
// the fade of InterruptCinematic is not used here.
unsigned CKCinematicScene::MessageProc(unsigned short a_usMessage, void*)
{
    if (a_usMessage == IKCinematicElement::c_usStart)
    {
        StartCinematic();
        return 0;
    }
    if (a_usMessage == IKCinematicElement::c_usInterrupt)
    {
        StopCinematic();
        return 0;
    }
    return 1;
}

// ---- Scene: the current list and the links --------------------------------------------

void CKCinematicScene::AddElementToCurrentList(IKCinematicElement* a_pElement)
{
    // Listed twice, the list would loop: an element already there stays where it is.
    if (!a_pElement || IsElementInCurrentList(a_pElement))
    {
        return;
    }
    // New elements go to the head, so one started by another during UpdateCinematic's walk lands
    // behind the walk and has its first update in a later call.
    a_pElement->m_pNext = m_pCurrent;
    m_pCurrent = a_pElement;
}

void CKCinematicScene::RemoveElementFromCurrentList(IKCinematicElement* a_pElement)
{
    // Walking the links rather than the elements lets the head and a middle element be taken out
    // by the same assignment. An element that is not listed is left alone.
    for (IKCinematicElement** pp = &m_pCurrent; *pp; pp = &(*pp)->m_pNext)
    {
        if (*pp == a_pElement)
        {
            *pp = a_pElement->m_pNext;
            // Walks that may see their element removed must have saved the next one beforehand,
            // since this link is now null.
            a_pElement->m_pNext = nullptr;
            return;
        }
    }
}

bool CKCinematicScene::IsElementInCurrentList(IKCinematicElement const* a_pElement) const
{
    for (IKCinematicElement const* p = m_pCurrent; p; p = p->m_pNext)
    {
        if (p == a_pElement)
        {
            return true;
        }
    }
    return false;
}

// Just unlinks; the elements are not told. Where they have to end properly, StopListed must run
// first.
void CKCinematicScene::EmptyCurrentList()
{
    while (IKCinematicElement* p = m_pCurrent)
    {
        m_pCurrent = p->m_pNext;
        p->m_pNext = nullptr;
    }
}

// Returns a pointer into the table itself, valid until FreeArrays, with the number of entries in
// a_ruCount. No links, or a range beyond the table, gives null and 0. The entries may themselves
// be null.
IKCinematicElement** CKCinematicScene::GetFirstLinkPointer(unsigned& a_ruCount, ELinkKind a_eKind,
                                                           IKCinematicElement const* a_pElement) const
{
    a_ruCount = 0;
    if (!a_pElement)
    {
        return nullptr;
    }
    uint16_t u16Start = 0;
    uint16_t const u16Count = LinkRange(a_pElement, a_eKind, u16Start);
    if (!u16Count || uint32_t(u16Start) + u16Count > m_u32LinkCount)
    {
        return nullptr;
    }
    a_ruCount = u16Count;
    return m_ppLinks + u16Start;
}

bool CKCinematicScene::HasInTable(IKCinematicElement const* a_pElement) const
{
    for (uint32_t i = 0; i < m_u32LinkCount; ++i)
    {
        if (m_ppLinks[i] == a_pElement)
        {
            return true;
        }
    }
    return false;
}

// Limits chains of elements that start one another, which could otherwise go round for ever. The
// outermost start is free and nested ones use up a budget that StartCinematic and UpdateCinematic
// renew. The depth rises just when this returns true, so it must be lowered again in that case
// alone.
bool CKCinematicScene::EnterNestedStart()
{
    if (m_uStartDepth > 0)
    {
        if (m_uNestedStarts >= c_uNestedStartLimit)
        {
            KDebugTextAdd("cinematic scene: nested element starts dropped");
            return false;
        }
        ++m_uNestedStarts;
    }
    ++m_uStartDepth;
    return true;
}

// Clears the elements' own played flag so that the scene can run again from the beginning; the
// scene's ePlayed in m_u16State is a separate bit and stays.
void CKCinematicScene::ResetBlocPlayingFlags()
{
    for (uint32_t i = 0; i < m_u32LinkCount; ++i)
    {
        if (m_ppLinks[i])
        {
            m_ppLinks[i]->m_u32Flags &= ~uint32_t(IKCinematicElement::ePlayed);
        }
    }
}

void CKCinematicScene::PreStartCinematic()
{
    if (m_pStartDoor)
    {
        m_pStartDoor->PreStart();
    }
}

// ---- Scene: running -------------------------------------------------------------------

void CKCinematicScene::Warn(unsigned char a_u8What)
{
    // The code is 0 at the start of a scene and 1 at its end. While m_bWarning is set
    // StartCinematic and StopCinematic return at once, so an object that answers the warning by
    // calling them cannot re-enter the scene halfway through a change.
    CKSrvCinematic* pService = Service();
    if (!pService)
    {
        return;
    }
    m_bWarning = true;
    pService->WarnSerializable(this, a_u8What);
    m_bWarning = false;
}

void CKCinematicScene::StartCinematic()
{
    // A scene with eGuarded plays once and not while disabled; without that flag neither ePlayed
    // nor eDisabled holds it back.
    if (m_bWarning || IsPlaying() || ((m_u16State & eGuarded) && (m_u16State & (ePlayed | eDisabled))))
    {
        return;
    }
    m_uNestedStarts = 0;
    CKSrvCinematic* pService = Service();
    // The warning and the start door's PreStart come before the locks and before ePlaying is set.
    Warn(0);
    PreStartCinematic();
    LockHookLife(true);
    LockGroupLife(true);
    // Set before the start door runs, so the elements it starts already find the scene playing.
    // Clearing the stop request lets UpdateCinematic react to an empty list again.
    m_u16State = uint16_t((m_u16State & ~eStopRequested) | ePlaying);
    if (AreBlackBandsOn())
    {
        m_u8BandFlags &= c_u8BandFlagsMask;
        StartBlackBand();
    }
    if (m_u8SectorCameraOff && pService)
    {
        pService->EnableSectorCamera(this, false);
    }
    // Without a start door nothing is started here, and the next update stops the scene if its
    // list is still empty.
    if (m_pStartDoor)
    {
        m_pStartDoor->StartElement();
    }
}

void CKCinematicScene::StopListed()
{
    // The next element is fetched before Stop, which may take p off the list and clear its link.
    for (IKCinematicElement* p = m_pCurrent; p;)
    {
        IKCinematicElement* pNext = p->m_pNext;
        p->Stop();
        p = pNext;
    }
}

void CKCinematicScene::FinishStop()
{
    // The elements' flags and ePlaying are reset before the end triggers fire, so a trigger that
    // starts an unguarded scene again meets a clean state.
    m_u8BandFlags &= uint8_t(~(eBandStartAnimation | eBandStopAnimation));
    ResetBlocPlayingFlags();
    m_u16State &= uint16_t(~(ePlaying | eStopRequested));
    m_EndTriggers.Activate();
    Warn(1);
}

void CKCinematicScene::StopCinematic()
{
    // A stop while the bands' stop animation runs would fire the end
    // triggers and restart the animation a second time.
    bool const bBandsLeaving = IsPlaying() && AreBlackBandsOn() && (m_u8BandFlags & eBandStopAnimation);
    if (m_bWarning || bBandsLeaving)
    {
        return;
    }
    // The elements are stopped while still listed; those that did not unlink themselves are
    // dropped by EmptyCurrentList below.
    StopListed();
    LockHookLife(false);
    LockGroupLife(false);
    // Marked before the end triggers can fire, so a trigger cannot start a guarded scene a second
    // time.
    m_u16State |= ePlayed;
    EmptyCurrentList();
    if (AreBlackBandsOn())
    {
        // The scene plays on until the bands have left; played bits kept.
        StopBlackBand();
    }
    else
    {
        FinishStop();
    }
    // The camera goes back on both paths, with bands even before they have left the screen.
    RestoreCameraAndTargetIfNecessary();
    m_u16State &= uint16_t(~(eStateBit5 | eStateBit11));
}

void CKCinematicScene::UpdateCinematic(IKTime* a_pTime)
{
    if (!IsPlaying())
    {
        return;
    }
    m_uNestedStarts = 0;
    // InterruptCinematic has already emptied the list, so during its fade there is nothing else to
    // update.
    if (m_u8BandFlags & eBandInterruptFade)
    {
        UpdateFadeInterrupt(a_pTime);
        return;
    }
    // An empty list means that no element is left to wait for. The request bit is set after the
    // stop because FinishStop clears it; while bands keep the scene playing, it prevents another
    // stop in the next update.
    if (!(m_u16State & eStopRequested) && !m_pCurrent)
    {
        StopCinematic();
        m_u16State |= eStopRequested;
    }
    if (AreBlackBandsOn())
    {
        UpdateBlackBands(a_pTime);
    }
    // The successor is saved first, as an element may unlink itself in its update.
    for (IKCinematicElement* p = m_pCurrent; p;)
    {
        IKCinematicElement* pNext = p->m_pNext;
        if (p->m_u32Flags & IKCinematicElement::eEndsScene)
        {
            StopCinematic();
            m_u16State |= eStopRequested;
        }
        else if (p->m_u32Flags & IKCinematicElement::eUpdated)
        {
            p->UpdateElement(a_pTime);
        }
        // With A, B, C listed, A's update may end B and take it off, which clears B's link.
        // Following B would lose C, but A now points to C and the walk goes on there. If A has
        // left as well, its link is null and the rest waits for the next call.
        if (pNext && !pNext->IsActive())
        {
            // The next one ended or left during this update: go on from where p is now.
            pNext = p->m_pNext;
        }
        p = pNext;
    }
}

void CKCinematicScene::InterruptCinematic()
{
    // A second interrupt during the fade would start it again. The lives stay locked and ePlaying
    // stays set here, so UpdateCinematic goes on driving the fade.
    if (m_u8BandFlags & eBandInterruptFade)
    {
        return;
    }
    StopListed();
    m_u16State |= ePlayed;
    EmptyCurrentList();
    MakeAnInterruptFade();
}

void CKCinematicScene::InterruptSceneByCut()
{
    // The actors jump to their markers while their lives are still locked. Unlike in FinishStop,
    // the end triggers and the warning come before ePlaying is cleared, so a trigger cannot
    // restart a scene that is still playing.
    for (uint32_t i = 0; i < m_u32ActorCount; ++i)
    {
        if (m_ppActors[i] && (m_ppActors[i]->m_u8Flags & CKCinematicSceneData::eTakesPart))
        {
            PutLikeMarker(m_ppActors[i]);
        }
    }
    m_EndTriggers.Activate();
    Warn(1);
    LockHookLife(false);
    LockGroupLife(false);
    m_u8BandFlags &= c_u8BandFlagsMask;
    m_u16State &= uint16_t(~(ePlaying | eStopRequested));
    RestoreCameraAndTargetIfNecessary();
    if (CKSrvCinematic* pService = Service())
    {
        pService->HideFadeBand();
    }
}

void CKCinematicScene::PauseCinematic()
{
    // Reaches the same elements that UpdateCinematic updates. The link is read after the call, so
    // Pause must leave the element on the list; the same holds for Resume below.
    for (IKCinematicElement* p = m_pCurrent; p; p = p->m_pNext)
    {
        if (p->m_u32Flags & IKCinematicElement::eUpdated)
        {
            p->Pause();
        }
    }
}

void CKCinematicScene::ResumeCinematic()
{
    for (IKCinematicElement* p = m_pCurrent; p; p = p->m_pNext)
    {
        if (p->m_u32Flags & IKCinematicElement::eUpdated)
        {
            p->Resume();
        }
    }
}

void CKCinematicScene::ResetCinematicDataWhenServiceStopped()
{
    // StopCinematic may leave the scene playing for its bands to move out, or return early during
    // a warning. With the service stopping, the remaining animation bits, the bands on screen and
    // ePlaying are cleared here directly.
    StopCinematic();
    m_u8BandFlags &= uint8_t(~(eBandStartAnimation | eBandStopAnimation));
    m_u16State &= uint16_t(~eStopRequested);
    if (CKSrvCinematic* pService = Service())
    {
        pService->HideBlackBands();
        pService->HideFadeBand();
    }
    ResetBlocPlayingFlags();
    m_u16State &= uint16_t(~ePlaying);
}

// ---- Scene: lives and camera ----------------------------------------------------------

void CKCinematicScene::LockHookLife(bool a_bLock)
{
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    for (uint32_t i = 0; i < m_u32ActorCount; ++i)
    {
        CKCinematicSceneData* pActor = m_ppActors[i];
        IKHook* pHook = pActor ? pActor->m_pHook : nullptr;
        if (!pHook)
        {
            continue;  // an actor without a hook has nothing to lock
        }
        // Locking needs a taking part actor and the core manager; keeping the pose further down
        // depends on neither.
        if ((pActor->m_u8Flags & CKCinematicSceneData::eTakesPart) && pCore)
        {
            IKLife* pLife = LockedLife(pHook, pHook->m_apRefs[0]);
            // The manager is called on a change of state. A life found locked when locking gets
            // the forced lock instead, and one found unlocked when unlocking is left alone.
            if (IsLocked(pLife) != a_bLock)
            {
                pCore->KLockLife(pLife, a_bLock);
                if (a_bLock)
                {
                    pActor->m_pShadow = pHook->GetComponent(CKCinematicSceneData::c_uShadowIdent);
                }
            }
            else if (a_bLock)
            {
                pCore->KForceLockLife(pLife, true);
            }
        }
        // The node's local matrix is copied at the lock and put back at the unlock. The copy is
        // freed at the unlock even if the node has gone, so a later unlock has nothing to restore.
        if (pActor->m_u8Flags & CKCinematicSceneData::eKeepPose)
        {
            CSGLeaf* pNode = pHook->GetSceneLeaf();
            if (a_bLock && pNode)
            {
                pActor->CreateOriginalMatrix();
                *static_cast<LwMatrix*>(pActor->m_pPoseMatrix) = pNode->LocalMatrix();
            }
            else if (!a_bLock && pActor->m_pPoseMatrix)
            {
                if (pNode)
                {
                    pNode->SetLocalMatrix(pActor->m_pPoseMatrix);
                }
                pActor->DestroyOriginalMatrix();
            }
        }
    }
}

void CKCinematicScene::LockGroupLife(bool a_bLock)
{
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    for (uint32_t i = 0; pCore && i < m_u32GroupCount; ++i)
    {
        // An entry is either a group, whose lock is carried by the life in its second reference,
        // or a plain life. A null entry fails both casts and is skipped.
        auto* pGroup = dynamic_cast<IKBaseGroup*>(m_ppGroups[i]);
        IKLife* pLife = pGroup ? LockedLife(pGroup, pGroup->m_apRefs[1]) : dynamic_cast<IKLife*>(m_ppGroups[i]);
        if (pLife && IsLocked(pLife) != a_bLock)
        {
            pCore->KLockLife(pLife, a_bLock);
        }
    }
}

void CKCinematicScene::PutLikeMarker(CKCinematicSceneData* a_pActor)
{
    CVector3 vPos;
    CVector3 vDir;
    if (!a_pActor || !a_pActor->GetInterruptPos(vPos) || !a_pActor->GetInterruptDir(vDir))
    {
        return;  // no marker, or one the beacon service cannot find: the actor stays
    }
    // The request the moving blocs use: on the ground below or just above the marker.
    CGroundContactDatasIn const in{0.5f, 1.2f, 1, 8};
    CGroundContactDatasInOut contact;
    // The marker's own position is the fallback: it stays in use when no ground is found.
    CKSrvCollision::GetGroundContact(in, &contact, &vPos, 1);
    if (contact.m_i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        vPos = contact.m_v3Projection;
    }
    vDir.y = 0.0f;
    // A zero direction is left as it is, to avoid a division by zero.
    float const fDir = std::sqrt(vDir.x * vDir.x + vDir.z * vDir.z);
    if (fDir != 0.0f)
    {
        vDir = CVector3(vDir.x / fDir, 0.0f, vDir.z / fDir);
    }
    // Y x D: (up.y * D.z, 0, -up.y * D.x).
    CVector3 vRight(vDir.z, 0.0f, -vDir.x);
    // For a direction of (0, 0, 1) the right axis is (1, 0, 0), for (1, 0, 0) it is (0, 0, -1). It
    // has the direction's length, so with the up axis the three form an orthonormal basis unless
    // the direction is zero.
    float const fRight = std::sqrt(vRight.x * vRight.x + vRight.z * vRight.z);
    if (fRight != 0.0f)
    {
        vRight = CVector3(vRight.x / fRight, 0.0f, vRight.z / fRight);
    }
    IKHook* pHook = a_pActor->m_pHook;
    CSGLeaf* pLeaf = pHook ? pHook->GetSceneLeaf() : nullptr;
    if (CKSrvDetect* pDetect = g_pYellowPages ? g_pYellowPages->GetServiceDetect() : nullptr)
    {
        // Active movables on the same leaf get the new place as well, or their recorded position
        // would still be the one the actor left.
        for (uint32_t i = 0; pLeaf && i < pDetect->m_u32MovableCount; ++i)
        {
            CKDetectedMovable* pMovable = pDetect->m_ppMovables[i];
            if (pMovable && pMovable->m_u8Active && pMovable->m_pLeaf == pLeaf)
            {
                pMovable->m_avRecorded[0] = vPos;
            }
        }
    }
    if (pLeaf && pLeaf->m_pFrame)
    {
        // The axes are written straight into the matrix, so the frame has to be told of the change
        // afterwards.
        LwMatrix& rMatrix = pLeaf->LocalMatrix();
        rMatrix.pos = vPos;
        rMatrix.at = vDir;
        rMatrix.up = CVector3(0.0f, 1.0f, 0.0f);
        rMatrix.right = vRight;
        FrameUpdateObjects(pLeaf->m_pFrame);
    }
}

namespace
{
// Null when the yellow pages, the sound module or its stream manager is absent.
CKSoundStreamManager* SceneStreams()
{
    CKSoundManager* pSound = g_pYellowPages ? g_pYellowPages->GetSoundModule<CKSoundManager>() : nullptr;
    return pSound ? pSound->GetStreamManager() : nullptr;
}
}  // namespace

void CKCinematicScene::StartLowStreamVolumeMode()
{
    CKSoundStreamManager* pStreams = SceneStreams();
    if ((m_u16State & eLowStreamVolume) && pStreams)
    {
        pStreams->StartLowStreamVolumeMode(pStreams->GetLowVolumeFactor(), pStreams->GetLowVolumeFadeOutTime());
    }
}

void CKCinematicScene::StopLowStreamVolumeMode()
{
    CKSoundStreamManager* pStreams = SceneStreams();
    // Tests the same flag as the start, so a scene without eLowStreamVolume does not end a mode it
    // did not begin.
    if ((m_u16State & eLowStreamVolume) && pStreams)
    {
        pStreams->StopLowStreamVolumeMode(pStreams->GetLowVolumeFadeInTime());
    }
}

void CKCinematicScene::RestoreCameraAndTargetIfNecessary()
{
    if (IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr)
    {
        pManager->CheckAndRepairServiceCameraTargetedLeaf();
    }
    // The sector camera is enabled again before the camera service is asked for the next camera
    // from it.
    if (CKSrvCinematic* pService = Service())
    {
        pService->EnableSectorCamera(this, true);
    }
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera* pNext = pCamera ? pCamera->ComputeNextCameraFromSectorCamera(false) : nullptr;
    // Nothing to hand over when there is no next camera or it is already active. A non-null pNext
    // also implies that pCamera exists, which the lines below rely on.
    if (!pNext || pNext == pCamera->m_pActiveCamera)
    {
        return;
    }
    pCamera->m_pPendingCamera = pNext;
    // Unless the service is told to keep its transition, the settings left for the next one are
    // cleared.
    if (!(pCamera->m_u32Flags & CKSrvCamera::eFlagKeepTransition))
    {
        pCamera->m_fNextTransitionDuration = 0.0f;
        pCamera->m_u8NextTransitionKind = 0;
    }
    // The target stays the same; it is set again to pass on the return time stored at the end of
    // the level record.
    pCamera->SetTarget(pCamera->GetTarget(), m_fCameraReturnTime, true);
}
