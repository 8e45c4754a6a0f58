// The movable block's records, lifecycle, state machine and movement.
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

namespace
{
// Positions in the component's sound dictionary, handed to Sound(). The first is looped while the
// block slides, the second is started on arrival at an end of the path.
constexpr unsigned c_uSoundSlide = 0;
constexpr unsigned c_uSoundArrive = 1;
// Pitch of the slide sound at standstill. A tenth of the speed fraction is added to it, so it
// reaches 1.0 at top speed.
constexpr float c_fPitchFloor = 0.9f;

// Copies the value straight from the record's bytes, so T has to be a plain type of the same size
// as the stored one.
template <class T>
bool BlocGet(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

// A speed, delay or width that is not a number would never let a slide end
// or a timer run out, and no path-finding cell holds such a box.
template <size_t N>
bool AllFinite(float const (&a_afValues)[N])
{
    for (float f : a_afValues)
    {
        // Infinities are refused along with NaN: a timer compared with an infinite delay would
        // stay below it just as surely.
        if (!std::isfinite(f))
        {
            return false;
        }
    }
    return true;
}

// The up axis of a frame whose forward axis is a_vAt: a_vUp without its part along it.
CVector3 UpAgainst(CVector3 const& a_vUp, CVector3 const& a_vAt)
{
    // Example: up (0, 1, 0) against at (0, 0.6, 0.8) has a dot product of 0.6, which leaves (0,
    // 0.64, -0.48); at unit length that is (0, 0.8, -0.6), square to at.
    CVector3 const vAt = KVec::Normalized(a_vAt);
    CVector3 const vUp = KVec::Normalized(KVec::AddScaled(a_vUp, vAt, -KVec::Dot(a_vUp, vAt)));
    // An a_vUp that is null or lies along a_vAt leaves nothing to normalise, so the world's up is
    // returned instead.
    return KVec::Length(vUp) > 0.0f ? vUp : CVector3(0.0f, 1.0f, 0.0f);
}
}  // namespace

// ---- Component ----

int CKMovableBlocCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKMecaCpnt::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Other types carry nothing beyond the base record, so the fields below keep the values they
    // had.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read as one block into a local array and checked before a single field is set, so a bad
    // number leaves the tuning values untouched. The assignments below follow the order of the
    // record.
    float afValues[8];
    if (!KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) ||
        !KFileReadExact(a_pFile, afValues, sizeof afValues) || !AllFinite(afValues))
    {
        return 0;
    }
    m_fPushAngle = afValues[0];
    m_fStartDelay = afValues[1];
    m_fLinkDistance = afValues[2];
    m_fMaxSpeed = afValues[3];
    m_fAcceleration = afValues[4];
    m_fRotationSpeed = afValues[5];
    m_fLinkTimeOut = afValues[6];
    m_fFallHeight = afValues[7];
    return 1;
}

int CKMovableBlocCpnt::PostLoad(ESerializationType a_eType)
{
    int const iResult = IKMecaCpnt::PostLoad(a_eType);
    // The type and null tests sit in the loop condition, so another serialization type or a
    // missing dictionary simply gives no turns. Empty slots of the dictionary are skipped.
    for (uint32_t i = 0; a_eType == eSerializationLevel && m_pSounds && i < m_pSounds->m_u32Count; ++i)
    {
        if (CKSound* pSound = m_pSounds->GetKSound(i))
        {
            pSound->SetPosition(CVector3(0.0f, 0.0f, 0.0f));
        }
    }
    return iResult;
}

// ---- Records ----

CKHkMovableBloc::CKHkMovableBloc() : m_pOutlet(CKMecaOutlet::Services())
{
    // SetDefaultState writes the same two masks again, so a change of either has to be made in
    // both places.
    m_oGroundIn.m_ui32IncludeMask = 1;
    m_oGroundIn.m_ui32ExcludeMask = 8;
}

// Frees both arrays and clears pointers and counts together, so it may be called twice and loops
// bounded by the counts then do nothing. The null m_aHeroLinks also tells PostLoad to allocate the
// links anew.
void CKHkMovableBloc::ReleaseMemory()
{
    delete[] m_aHotSpots;
    m_aHotSpots = nullptr;
    m_uHotSpotCount = 0;
    delete[] m_aHeroLinks;
    m_aHeroLinks = nullptr;
    m_uHeroLinkCount = 0;
}

int CKHkMovableBloc::RecursiveRegistration(ESerializationType a_eType)
{
    // The chain stops at the first registration that fails, and the triggers after it are then not
    // registered.
    return IKHkMeca::RecursiveRegistration(a_eType) && m_oTriggerStartForward.RecursiveRegistration(a_eType) &&
                   m_oTriggerStartBackward.RecursiveRegistration(a_eType) &&
                   m_oTriggerArriveStart.RecursiveRegistration(a_eType) &&
                   m_oTriggerArriveFinish.RecursiveRegistration(a_eType)
               ? 1
               : 0;
}

int CKHkMovableBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A second load on the same object would otherwise leak the arrays of the first.
    ReleaseMemory();
    uint8_t u8Count = 0;
    if (!KReadTypedReference(a_pFile, m_pPushCpnt, CKPushCpnt::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pBlocCpnt, CKMovableBlocCpnt::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pMovable, CSGMovable::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pBlocLeaf, CSGLeaf::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pCollisionMesh, ICollisionMesh::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pDustFx, CParticlesNodeFx::c_uIdent) || !BlocGet(a_pFile, u8Count))
    {
        return 0;
    }
    // Two sides of equal halves: an odd count, or fewer than one a side, has no place to push from.
    if (u8Count < 2 || (u8Count & 1) || !KReferencesFit(a_pFile, uint64_t(u8Count) + 4 + 2))
    {
        return 0;
    }
    // The count is used for an allocation only after the checks above: 6 gives two sides of three
    // places, while 0, 1 and 7 are refused. The 4 + 2 added there stand for the four further hot
    // spots and two camera sectors that follow in the record.
    m_aHotSpots = new (std::nothrow) sMovableBlocHotSpot[u8Count];
    if (!m_aHotSpots)
    {
        return 0;
    }
    // Set only once the array exists, so count and array agree on each way out of this method.
    m_uHotSpotCount = u8Count;
    bool bOk = true;
    for (uint8_t i = 0; i < u8Count && bOk; ++i)
    {
        m_aHotSpots[i].m_uIndex = i;
        bOk = KReadTypedReference(a_pFile, m_aHotSpots[i].m_pHotSpot, CSGHotSpot::c_uIdent);
    }
    float afValues[6];
    // The order of this chain is the order of the record. The first failure skips the reads after
    // it, and bOk carries an earlier failure of the hot spot loop in here as well.
    bOk = bOk && KReadTypedReference(a_pFile, m_pMountHotSpot, CSGHotSpot::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pFallenMountHotSpot, CSGHotSpot::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pBackFxHotSpot, CSGHotSpot::c_uIdent) &&
          KReadTypedReference(a_pFile, m_pFrontFxHotSpot, CSGHotSpot::c_uIdent) &&
          KReadTypedReference(a_pFile, m_apCameraSectors[0], CKCameraSector::c_uIdent) &&
          KReadTypedReference(a_pFile, m_apCameraSectors[1], CKCameraSector::c_uIdent) &&
          m_oTriggerStartForward.Load(a_pFile, eSerializationLevel) &&
          m_oTriggerStartBackward.Load(a_pFile, eSerializationLevel) &&
          m_oTriggerArriveStart.Load(a_pFile, eSerializationLevel) &&
          m_oTriggerArriveFinish.Load(a_pFile, eSerializationLevel) &&
          KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) &&
          KFileReadExact(a_pFile, afValues, sizeof afValues) && AllFinite(afValues);
    // A half-read hot spot array is not kept. The six floats reach their fields only below, after
    // the whole record has been read.
    if (!bOk)
    {
        ReleaseMemory();
        return 0;
    }
    m_fObstacleHalfWidth = afValues[0];
    m_fFallAcceleration = afValues[1];
    m_fFallMaxSpeed = afValues[2];
    m_fFallRotationSpeed = afValues[3];
    m_fGoToTimeOut = afValues[4];
    m_fTeleportDistance = afValues[5];
    return 1;
}

int CKHkMovableBloc::PostLoad(ESerializationType a_eType)
{
    int const iResult = IKHkMeca::PostLoad(a_eType);
    if (a_eType != eSerializationLevel)
    {
        return iResult;
    }
    using FState = TStateTable<CKHkMovableBloc>::FState;
    // Indexed by the state number, so the order must match the state enum. A normal push runs
    // through the table: static, heroes walking to their places, all linked, push held for the
    // start delay, moving. From there it returns to static, directly at the path's end or by way
    // of falling when the ground drops away.
    static constexpr FState c_apStates[eStateCount] = {
        &CKHkMovableBloc::UpdateStateStatic,     &CKHkMovableBloc::UpdateStateMovingHeros,
        &CKHkMovableBloc::UpdateStateHerosLinkedStatic, &CKHkMovableBloc::UpdateStateStartMoving,
        &CKHkMovableBloc::UpdateStateMoving,     &CKHkMovableBloc::UpdateStateFalling};
    if (!m_States.Initialize(c_apStates, eStateCount))
    {
        return 0;
    }
    m_uStateCount = eStateCount;
    // One link for each hero of the group, allocated once and kept until ReleaseMemory. Without a
    // group, or when the allocation fails, the count is 0 and the load still goes on.
    if (!m_aHeroLinks)
    {
        IKGrpHero const* pGroup = m_pOutlet->HeroGroup();
        uint8_t const u8Heroes = pGroup ? pGroup->ExtGetNumberOfHeros() : 0;
        m_aHeroLinks = u8Heroes ? new (std::nothrow) sMovableBlocHeroLink[u8Heroes] : nullptr;
        m_uHeroLinkCount = m_aHeroLinks ? u8Heroes : 0;
    }
    // An array kept from an earlier call may hold old links, so each one is reset here.
    for (uint8_t i = 0; i < m_uHeroLinkCount; ++i)
    {
        m_aHeroLinks[i] = sMovableBlocHeroLink{};
    }
    return iResult;
}

// ---- Messages, accessors, states of the level ----

unsigned CKHkMovableBloc::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base class sees each message first. Its answers 2 and 3 end the handling at once; for
    // messages not known here its answer is reduced to 0 or 1.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    switch (a_usMessage)
    {
        case c_usUse:
        {
            IKHkHero* pHero = KMecaMessageHero(a_pData);
            if (!pHero)
            {
                return 0;
            }
            sMovableBlocHeroLink* pLink = Link(pHero);
            // Only a hero offered a place is taken (one without would wait
            // for ever in state 1), and a locked block takes none, whatever
            // offer he heard before the lock.
            if (pLink && pLink->m_pHotSpot && !m_bLocked && pHero->ExtTakeControl(this, EHeroTakeControlPriority(0)))
            {
                // ExtTakeControl stands last in the condition, so control of the hero is asked for
                // only after the other tests have passed.
                pLink->m_uLinkState = eLinkChosen;
                // Leaving the static state hands the other places to the remaining heroes and
                // fixes the direction; entering the next one sends the heroes to their places. The
                // link must therefore be marked as chosen before the change.
                m_States.Change(this, nullptr, eStateMovingHeros);
            }
            return 0;
        }
        case c_usAccepted:
        case c_usAcceptedToo:
            return 0;
        case c_usLock:
            // The request is remembered, but the block locks at once only when it stands at its
            // finish. Otherwise LockIfRequested turns the request into a lock at the next arrival,
            // at either end.
            m_u32Flags |= eFlagLockRequest;
            if (IsAtFinishPosition(0))
            {
                m_bLocked = 1;
            }
            return 0;
        case c_usUnlock:
            // Both the request and the lock go; a request left behind would lock the block again
            // at its next arrival.
            m_u32Flags &= ~uint32_t(eFlagLockRequest);
            m_bLocked = 0;
            return 0;
        case c_usFall:
            // Only a sliding block can be made to fall; in the other states the message has no
            // effect.
            if (GetState() == eStateMoving)
            {
                m_States.Change(this, nullptr, eStateFalling);
            }
            return 0;
        default:
            return uBase == 0 ? 0 : 1;
    }
}

int CKHkMovableBloc::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        switch (pInfo->m_u32AccessorId)
        {
            case c_u32AccessorAtStart:
                pInfo->Offer<&CKHkMovableBloc::IsAtStartPosition>();
                return 0;
            case c_u32AccessorAtFinish:
                pInfo->Offer<&CKHkMovableBloc::IsAtFinishPosition>();
                return 0;
            case c_u32AccessorMoving:
                pInfo->Offer<&CKHkMovableBloc::IsMoving>();
                return 0;
            default:
                break;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

ICollisionMesh* CKHkMovableBloc::ExtGetGroundIfOnGround() const
{
    // The falling state places the block without asking for the ground, so m_oGround still holds
    // the last contact of the slide and must not be reported.
    return GetState() == eStateFalling ? nullptr : m_oGround.m_pMesh;
}

int CKHkMovableBloc::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStatePosition)
    {
        return 0;
    }
    // 0 is the start, 1 the finish, 2 the finish after a fall. Only flags and the lock change
    // here; the node is placed from them by Restart or SectorNowValid. An unknown value changes
    // nothing yet still returns 1.
    switch (a_pState->m_u32Value)
    {
        case 0:
            SetPositionState(ePositionStart);
            break;
        case 1:
            SetPositionState(ePositionFinish);
            LockIfRequested();
            break;
        case 2:
            SetPositionState(ePositionFinish);
            m_u32Flags |= eFlagFallen;
            LockIfRequested();
            break;
        default:
            break;
    }
    return 1;
}

void CKHkMovableBloc::SetDefaultState(bool)
{
    m_oGroundIn.m_fFirstDepthTolerance = 1.0f;
    m_oGroundIn.m_fSecondDepthTolerance = 1.0f;
    m_oGroundIn.m_ui32IncludeMask = 1;
    m_oGroundIn.m_ui32ExcludeMask = 8;
    ResetGround();
    m_uLeaderHotSpot = c_u8None;
    m_uSide = c_u8None;
    m_uSideRank = c_u8None;
    m_oProgress.m_fCurrent = 0.0f;
    m_oProgress.m_fSpeed = 0.0f;
    // The falling state overwrites top speed, acceleration and turning speed with its own values.
    // They are put back to the component's here, or the next slide would run at the speeds of the
    // fall.
    m_oProgress.m_fMaxSpeed = m_pBlocCpnt ? m_pBlocCpnt->m_fMaxSpeed : 0.0f;
    m_oProgress.m_fAcceleration = m_pBlocCpnt ? m_pBlocCpnt->m_fAcceleration : 0.0f;
    m_fAtRotationSpeed = m_pBlocCpnt ? m_pBlocCpnt->m_fRotationSpeed : 0.0f;
    m_fUpRotationSpeed = m_fAtRotationSpeed;
    ReleaseAllHeros();
    m_bLocked = 0;
    // Without a path there is no start to stand at, so the position flags are left as they are.
    if (m_pPath && m_pPath->m_pPath)
    {
        m_fAbscissa = 0.0f;
        m_oProgress.m_fTarget = PathLength();
        SetPositionState(ePositionStart);
    }
    m_u32Flags &= ~uint32_t(eFlagTurning | eFlagFallen);
    // Asks the next update of the static state to lay the obstacle again.
    m_u32Flags |= eFlagRefreshObstacle;
    m_pOutlet->SetCameraSector(m_apCameraSectors[0], false);
    m_pOutlet->SetCameraSector(m_apCameraSectors[1], false);
}

void CKHkMovableBloc::Restart()
{
    IKHkMeca::Restart();
    ReleaseAllHeros();
    // While the sector is not loaded the block is not placed; SectorNowValid does it later.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    ResetGround();
    if (IsAtFinishPosition(0))
    {
        SetAtFinishPosition();
    }
    else if (IsAtStartPosition(0))
    {
        SetAtStartPosition();
    }
    Settle();
}

void CKHkMovableBloc::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    ResetGround();
    ReleaseAllHeros();
    // Placed by its position state whether or not it follows the ground: a
    // block restored at its finish is not put back at the start.
    if (IsAtFinishPosition(0))
    {
        SetAtFinishPosition();
    }
    else
    {
        SetAtStartPosition();
    }
    Settle();
}

// Common end of Restart and SectorNowValid, called once the node is placed: the shown and target
// axes are read back from the node, so no turn is left over from before.
void CKHkMovableBloc::Settle()
{
    CopyNodeAxes();
    m_States.Change(this, nullptr, eStateStatic);
    KMecaSetHidden(MovableLeaf(), false);
    SwitchDust(false);
}

void CKHkMovableBloc::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    // The mesh is switched off only if it is active, so it is not switched off a second time.
    if (m_pCollisionMesh && (m_pCollisionMesh->m_ui16Flags & ICollisionMesh::c_ui16FlagActive))
    {
        m_pOutlet->SwitchMesh(m_pCollisionMesh, false);
    }
    KMecaDetach(m_pBlocLeaf);
    for (unsigned u : {c_uSoundSlide, c_uSoundArrive})
    {
        if (CKSound* pSound = Sound(u))
        {
            pSound->AttachToObject(nullptr);
        }
    }
    ReleaseAllHeros();
}

// ---- State machine ----

void CKHkMovableBloc::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (!IsActivated())
    {
        return;
    }
    m_States.Update(this, a_pTime);
    // Falling raises this flag and landing does not clear it, so the turn goes on in the static
    // state until the forward axis meets the path's. It runs after the state machine and so uses
    // this frame's abscissa.
    if (m_u32Flags & eFlagTurning)
    {
        UpdateRotation(a_pTime);
    }
}

// Each state method serves three events. On an update it returns the state to go to, its own
// number meaning stay. On enter and leave it hands a_u8State back, which on a leave is the state
// that comes next.
uint8_t CKHkMovableBloc::UpdateStateStatic(IKTime*, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateLeave && a_u8State == eStateMovingHeros)
    {
        // The leader holds one place on his side. With six hot spots two are left there, offered
        // to the leaders first and then to the trackers; with two hot spots none is left and the
        // step is skipped.
        if (m_uHotSpotCount >= 3)
        {
            unsigned char u8Remaining = uint8_t(HalfCount() - 1);
            if (IKGrpHero const* pGroup = m_pOutlet->HeroGroup())
            {
                SetHotSpotLinkedHeros(pGroup->ExtGetLeadersList(), pGroup->ExtGetNumberOfLeaders(), u8Remaining);
                SetHotSpotLinkedHeros(pGroup->ExtGetTrackersList(), pGroup->ExtGetNumberOfTrackers(), u8Remaining);
            }
        }
        m_fDirection = 1.0f;
        IKHkHero* pLeader = m_uLeaderHotSpot < m_uHotSpotCount ? m_aHotSpots[m_uLeaderHotSpot].m_pHero : nullptr;
        if (CSGLeaf const* pMovable = MovableLeaf(); pLeader && pMovable)
        {
            LwMatrix const& m = KMecaWorldMatrix(*pMovable);
            CVector3 const d = KVec::Normalized(KVec::Sub(CVector3(m.pos), pLeader->ExtGetPos()));
            // Compares the way from the leader to the block with the block's forward axis. A
            // leader at z = -2 behind a block at the origin facing +z gives a dot product of 1, so
            // forward; at z = 2 it gives -1, so backward. The result is exactly 1 or -1, which the
            // equality tests on m_fDirection elsewhere need.
            m_fDirection = KVec::Dot(d, CVector3(m.at)) < 0.0f ? -1.0f : 1.0f;
        }
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    if (m_u32Flags & eFlagRefreshObstacle)
    {
        bool const bStart = IsAtStartPosition(0) && (m_u32Flags & eFlagObstacleAtStart);
        bool const bFinish = IsAtFinishPosition(0) && (m_u32Flags & eFlagObstacleAtFinish);
        if (bStart || bFinish)
        {
            // A fallen block's leaf hangs from another mount than the node's usual one, so the
            // obstacle goes where the leaf is.
            PutObstacle(bFinish && (m_u32Flags & eFlagFallen) && m_pBlocLeaf ? KMecaWorldPosition(m_pBlocLeaf)
                                                                             : NodePosition(),
                        true);
        }
        // Dropped even when no obstacle was due, so the question is asked once for each time the
        // flag is raised.
        m_u32Flags &= ~uint32_t(eFlagRefreshObstacle);
    }
    if (!m_bLocked)
    {
        TestLeadersListForLinking();
    }
    // The way out to the walking heroes is not taken here but by the use message, once a hero
    // accepts the place he was offered.
    return eStateStatic;
}

// Shared by the linked and start-moving states. The returned bits tell who pushes, holds or has
// let go, and each caller must test c_u32LetGo before it looks at the push.
uint32_t CKHkMovableBloc::HeldFrame(IKTime* a_pTime)
{
    // While heroes hold the block the player may not switch to another.
    m_pOutlet->SetManualSwitchDisabled(true);
    UpdateLinkedHerosAnims(a_pTime);
    return TestLeadersPushingInGoodDirection();
}

uint8_t CKHkMovableBloc::AfterLetGo(uint32_t a_u32Push) const
{
    // If somebody still holds the block, the state falls back to the walking one so that the
    // others can link again. Otherwise it goes to static, and the leave event on that way releases
    // all heroes.
    return (a_u32Push & c_u32Holds) ? eStateMovingHeros : eStateStatic;
}

uint8_t CKHkMovableBloc::UpdateStateMovingHeros(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        if (IKGrpHero const* pGroup = m_pOutlet->HeroGroup())
        {
            for (IKHkHero* const* ppList : {pGroup->ExtGetLeadersList(), pGroup->ExtGetTrackersList()})
            {
                // The lists end with a null entry, and a null list is skipped too.
                for (IKHkHero* const* pp = ppList; pp && *pp; ++pp)
                {
                    HeroGoToHisPosition(*pp);
                }
            }
        }
        m_fTimer = 0.0f;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // Heroes are freed only when the attempt is given up; on the way to the linked state they
        // must keep their places.
        if (a_u8State == eStateStatic)
        {
            ReleaseAllHeros();
        }
        return a_u8State;
    }
    UpdateLinkedHerosAnims(a_pTime);
    uint32_t const u32Push = TestLeadersPushingInGoodDirection();
    if (u32Push & c_u32LetGo)
    {
        return AfterLetGo(u32Push);
    }
    TestHotSpotListForLinking();
    // Tested after the hot spots have been looked at this frame, so the last hero to link moves
    // the state on without a frame's delay.
    if (IsEverybodyLinked())
    {
        return eStateHerosLinkedStatic;
    }
    UpdateHotSpotHerosLinking(a_pTime);
    return eStateMovingHeros;
}

uint8_t CKHkMovableBloc::UpdateStateHerosLinkedStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        SwitchCameraSector(true);
        m_fTimer = 0.0f;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        if (a_u8State == eStateStatic)
        {
            ReleaseAllHeros();
        }
        return a_u8State;
    }
    uint32_t const u32Push = HeldFrame(a_pTime);
    if (u32Push & c_u32LetGo)
    {
        return AfterLetGo(u32Push);
    }
    if (u32Push & c_u32AllPush)
    {
        // A block leaves only the end it stands at.
        if (m_fDirection == 1.0f)
        {
            // The comparison is exact because SetAtStartPosition stores 0 itself, and
            // SetAtFinishPosition the very value of PathLength(). A push towards the wrong side of
            // an end keeps the heroes linked and returns before the timer is advanced.
            return m_fAbscissa == 0.0f ? eStateStartMoving : eStateHerosLinkedStatic;
        }
        if (m_fDirection == -1.0f)
        {
            return m_fAbscissa == PathLength() ? eStateStartMoving : eStateHerosLinkedStatic;
        }
        return eStateStartMoving;
    }
    // The timer adds up the frames in which the leaders do not all push, and only entering the
    // state clears it. When it reaches the link time-out the heroes are let go.
    if ((u32Push & c_u32NoLeader) || (m_pBlocCpnt && m_fTimer >= m_pBlocCpnt->m_fLinkTimeOut))
    {
        return eStateStatic;
    }
    m_fTimer += KMecaGameStep(a_pTime);
    return eStateHerosLinkedStatic;
}

uint8_t CKHkMovableBloc::UpdateStateStartMoving(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_fTimer = 0.0f;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        if (a_u8State == eStateStatic)
        {
            ReleaseAllHeros();
        }
        return a_u8State;
    }
    uint32_t const u32Push = HeldFrame(a_pTime);
    if (u32Push & c_u32LetGo)
    {
        return AfterLetGo(u32Push);
    }
    if (u32Push & c_u32AllPush)
    {
        // The push has to be held without a break. With a delay of 0.5, a push of 0.3 followed by
        // a pause counts for nothing, since the timer is cleared below and the full 0.5 is needed
        // again. Without a component the block starts at once.
        if (!m_pBlocCpnt || m_fTimer >= m_pBlocCpnt->m_fStartDelay)
        {
            return eStateMoving;
        }
        m_fTimer += KMecaGameStep(a_pTime);
        return eStateStartMoving;
    }
    if (u32Push & c_u32NoLeader)
    {
        return eStateStatic;
    }
    m_fTimer = 0.0f;
    return eStateStartMoving;
}

uint8_t CKHkMovableBloc::UpdateStateMoving(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        if (CKSound* pSound = Sound(c_uSoundSlide))
        {
            if (CSGLeaf* pMovable = MovableLeaf())
            {
                pSound->AttachToObject(pMovable);
            }
            pSound->SetLoop(true);
            // Starts silent; the updates raise the volume with the speed.
            pSound->SetVolume(0.0f);
            pSound->Play(0.0f);
        }
        // Progress counts up from 0 in both directions, and AdvanceAbscissa turns it into a place
        // on the path.
        m_oProgress.m_fCurrent = 0.0f;
        m_oProgress.m_fSpeed = 0.0f;
        KMecaDetach(m_pDustFx);
        bool const bForward = m_fDirection == 1.0f;
        if (bForward || m_fDirection == -1.0f)
        {
            m_pOutlet->FireTrigger(bForward ? m_oTriggerStartForward : m_oTriggerStartBackward);
            if (CSGHotSpot* pFx = bForward ? m_pFrontFxHotSpot : m_pBackFxHotSpot)
            {
                pFx->AttachToHotSpot(m_pDustFx);
            }
        }
        SetPositionState(ePositionOnTheWay);
        SwitchDust(true);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // Runs for both ways out, arrival and fall, so no hero is carried along when the block
        // drops.
        ReleaseAllHeros();
        SwitchDust(false);
        return a_u8State;
    }
    float const fDt = KMecaGameStep(a_pTime);
    m_pOutlet->SetManualSwitchDisabled(true);
    UpdateLinkedHerosAnims(a_pTime);
    // Lifts the obstacle from where the node still stands, so it has to come before PlaceOnPath.
    // It is laid again at the new point only if the slide goes on: a fall leaves it lifted, and an
    // arrival leaves it to the static state.
    PutObstacle(NodePosition(), false);
    if (CKSound* pSound = Sound(c_uSoundSlide))
    {
        // A top speed of 0 or less has no fraction of it: silent, at the lowest pitch.
        float const fMax = m_oProgress.m_fMaxSpeed;
        // Example: speed 2 of a top speed of 4 gives volume 0.5 and pitch 0.95.
        float const fFraction = fMax > 0.0f ? m_oProgress.m_fSpeed / fMax : 0.0f;
        pSound->SetVolume(fFraction);
        pSound->SetPitch(fFraction * 0.1f + c_fPitchFloor);
    }
    AdvanceAbscissa();
    if (!m_pPath || !m_pPath->m_pPath)
    {
        return eStateMoving;
    }
    CVector3 p;
    CVector3 t;
    m_pPath->ComputeNewPos(&p, m_fAbscissa, &t);
    m_pOutlet->GroundContact(m_oGroundIn, &m_oGround, &p, 1);
    // No ground at all is as far below as can be.
    bool const bNoGround = m_oGround.m_i32State == CGroundContactDatasInOut::eStateNoGround || !m_oGround.m_pMesh;
    if (bNoGround || (m_pBlocCpnt && m_oGround.m_fDistance >= m_pBlocCpnt->m_fFallHeight))
    {
        if (CKSound* pSound = Sound(c_uSoundSlide))
        {
            pSound->Stop();
        }
        return eStateFalling;
    }
    if (m_u32Flags & eFlagFollowGround)
    {
        PlaceOnPath(p, true);
    }
    else
    {
        PlaceOnPath(p, false);
        // Without the ground's normal the target up follows the path: the shown up, made square to
        // the path's direction. In the other branch PlaceOnPath takes it from the ground face.
        m_vTargetUp = UpAgainst(m_vCurrentUp, t);
    }
    m_vTargetAt = t;
    // The shown axes are kept unit long: a turn steps along the chord
    // towards its target, and a shortened axis would turn faster.
    for (CVector3* pAxis : {&m_vCurrentUp, &m_vCurrentAt})
    {
        if (KVec::Length(*pAxis) > 0.0f)
        {
            *pAxis = KVec::Normalized(*pAxis);
        }
    }
    // Shows the axes as turned at the end of the last frame; the turns further down prepare the
    // next one.
    SetNodeAxes(m_vCurrentUp, m_vCurrentAt);
    bool const bEnd = (m_fDirection == 1.0f && m_fAbscissa >= PathLength()) ||
                      (m_fDirection == -1.0f && m_fAbscissa <= 0.0f);
    if (bEnd)
    {
        if (CKSound* pSound = Sound(c_uSoundSlide))
        {
            pSound->Stop();
        }
        BlockAtFinishPosition();
        return eStateStatic;
    }
    PutObstacle(p, true);
    KTurnVectorTowards(m_vCurrentUp, m_vTargetUp, m_fUpRotationSpeed * fDt);
    KTurnVectorTowards(m_vCurrentAt, m_vTargetAt, m_fAtRotationSpeed * fDt);
    // Advanced last, so the first update shows the block at the end it leaves, and the new
    // progress reaches the abscissa in the next frame.
    m_oProgress.UpdateCurrentValue(fDt);
    return eStateMoving;
}

uint8_t CKHkMovableBloc::UpdateStateFalling(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_u32Flags |= eFlagTurning;
        // Only the speed starts again from 0. m_fCurrent is kept, so the fall goes on along the
        // same path from the point where the slide broke off.
        m_oProgress.m_fSpeed = 0.0f;
        m_oProgress.m_fMaxSpeed = m_fFallMaxSpeed;
        m_oProgress.m_fAcceleration = m_fFallAcceleration;
        m_fAtRotationSpeed = m_fFallRotationSpeed;
        PutObstacle(NodePosition(), false);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // Raised before the static state's next update, which reads it to choose where the
        // obstacle goes.
        m_u32Flags |= eFlagFallen;
        return a_u8State;
    }
    if (!m_pPath || !m_pPath->m_pPath)
    {
        return eStateFalling;
    }
    AdvanceAbscissa();
    CVector3 p;
    CVector3 t;
    m_pPath->ComputeNewPos(&p, m_fAbscissa, &t);
    // No ground is asked for: the path itself leads the block down.
    PlaceOnPath(p, false);
    bool const bEnd = (m_fDirection == 1.0f && m_fAbscissa >= PathLength()) ||
                      (m_fDirection == -1.0f && m_fAbscissa <= 0.0f);
    if (bEnd)
    {
        // The leaf must hang from its new mount before the mesh is bound, because binding takes
        // the leaf's world matrix.
        MountLeaf(m_pFallenMountHotSpot);
        BindCollisionMesh();
        BlockAtFinishPosition();
        return eStateStatic;
    }
    m_oProgress.UpdateCurrentValue(KMecaGameStep(a_pTime));
    return eStateFalling;
}

// ---- Movement ----

void CKHkMovableBloc::AdvanceAbscissa()
{
    // On a path of length 10 with a progress of 3, forward gives 3 and backward 7.
    if (m_fDirection == 1.0f)
    {
        m_fAbscissa = m_oProgress.m_fCurrent;
    }
    else if (m_fDirection == -1.0f)
    {
        m_fAbscissa = PathLength() - m_oProgress.m_fCurrent;
    }
}

float CKHkMovableBloc::PathLength() const
{
    return m_pPath && m_pPath->m_pPath ? m_pPath->m_pPath->GetTotalLenght() : 0.0f;
}

CVector3 CKHkMovableBloc::NodePosition() const
{
    return KMecaWorldPosition(GetSceneLeaf());
}

void CKHkMovableBloc::PlaceOnPath(CVector3 const& a_vAt, bool a_bGround)
{
    CVector3 vAt = a_vAt;
    if (a_bGround)
    {
        // The block's own mesh would be found under it: off while the ground is asked.
        m_pOutlet->SwitchMesh(m_pCollisionMesh, false);
        m_pOutlet->GroundContact(m_oGroundIn, &m_oGround, &a_vAt, 1);
        if (m_oGround.m_pMesh && (m_oGround.m_i32State == CGroundContactDatasInOut::eStateAbove ||
                                  m_oGround.m_i32State == CGroundContactDatasInOut::eStateBelow))
        {
            // Moves the point onto the ground face and makes its normal the target up. If no
            // usable ground was found, the path point and the old target up stay in force.
            m_oGround.ComputeWorldProjectionOnGround(vAt);
            m_oGround.ComputeWorldNormalOfGroundFace(m_vTargetUp);
        }
        // Switches the mesh on whatever its state was before, so a call with a_bGround leaves it
        // active.
        m_pOutlet->SwitchMesh(m_pCollisionMesh, true);
    }
    KMecaSetLocalPosition(MovableLeaf(), vAt);
    // Told after the node has moved, so that the collision side works with the new place.
    m_pOutlet->MeshMoved(m_pCollisionMesh);
}

void CKHkMovableBloc::SetNodeAxes(CVector3 const& a_vUp, CVector3 const& a_vAt)
{
    if (!m_pMovable)
    {
        return;
    }
    CVector3 const vUp = KVec::Normalized(a_vUp);
    CVector3 const vAt = KVec::Normalized(a_vAt);
    // A null axis gives no frame, so the node then keeps the orientation it has.
    if (KVec::Length(vUp) > 0.0f && KVec::Length(vAt) > 0.0f)
    {
        m_pMovable->SetLocalUpWithRespectToAt(vUp, vAt);
    }
}

void CKHkMovableBloc::CopyNodeAxes()
{
    if (!m_pMovable)
    {
        return;
    }
    LwMatrix const& m = m_pMovable->LocalMatrix();
    m_vCurrentAt = m_vTargetAt = CVector3(m.at);
    m_vCurrentUp = m_vTargetUp = CVector3(m.up);
}

void CKHkMovableBloc::MountLeaf(CSGHotSpot* a_pMount)
{
    if (!m_pBlocLeaf)
    {
        return;
    }
    // Detached even when there is no new mount, in which case the leaf stays unattached.
    KMecaDetach(m_pBlocLeaf);
    if (a_pMount)
    {
        a_pMount->AttachToHotSpot(m_pBlocLeaf);
    }
}

void CKHkMovableBloc::BindCollisionMesh()
{
    if (!m_pCollisionMesh || !m_pCollisionMesh->IsKindOfClass(CDynamicGround::c_uIdent))
    {
        return;
    }
    auto* pGround = static_cast<CDynamicGround*>(m_pCollisionMesh);
    pGround->m_pNode = m_pBlocLeaf;
    if (pGround->m_pInvertedWorldMatrix)
    {
        if (m_pBlocLeaf)
        {
            // The leaf may just have been moved to another mount, so its world matrix is brought
            // up to date before the inverse is taken; otherwise the mesh would be tested at the
            // old place.
            m_pBlocLeaf->ForceWorldMatrixUpdate();
            CMatrix34 const mWorld(KMecaWorldMatrix(*m_pBlocLeaf));
            pGround->m_pInvertedWorldMatrix->GetInverseOfMatrix(mWorld);
        }
        else
        {
            // A turn of zero about the up axis: with no leaf to follow, the mesh gets no rotation.
            pGround->m_pInvertedWorldMatrix->SetRotationFromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), 0.0f);
        }
    }
    m_pOutlet->MeshMoved(m_pCollisionMesh);
}

void CKHkMovableBloc::SetAtStartPosition()
{
    if (m_pPath && m_pPath->m_pPath)
    {
        CVector3 p;
        CVector3 t;
        m_pPath->ComputeResetPos(&p, 0.0f, &t);
        // Comes before the normal is read below, because a block that follows the ground refreshes
        // m_oGround here.
        PlaceOnPath(p, (m_u32Flags & eFlagFollowGround) != 0);
        MountLeaf(m_pMountHotSpot);
        BindCollisionMesh();
        m_fAbscissa = 0.0f;
        // Before any ground contact the stored normal is null: the world's up then.
        CVector3 const vUp = KVec::Length(m_oGround.m_v3Normal) > 0.0f ? m_oGround.m_v3Normal : CVector3(0.0f, 1.0f, 0.0f);
        SetNodeAxes(UpAgainst(vUp, t), t);
        m_oProgress.m_fCurrent = 0.0f;
        m_oProgress.m_fTarget = PathLength();
    }
    SetPositionState(ePositionStart);
}

void CKHkMovableBloc::SetAtFinishPosition()
{
    if (m_pPath && m_pPath->m_pPath)
    {
        float const fLength = PathLength();
        bool const bFallen = (m_u32Flags & eFlagFallen) != 0;
        CVector3 p;
        CVector3 t;
        m_pPath->ComputeResetPos(&p, fLength, &t);
        PlaceOnPath(p, !bFallen && (m_u32Flags & eFlagFollowGround));
        // PlaceOnPath touches the mesh's activity only when it asks for the ground, so a fallen
        // block needs this call to get its mesh back.
        m_pOutlet->SwitchMesh(m_pCollisionMesh, true);
        m_fAbscissa = fLength;
        m_oProgress.m_fTarget = fLength;
        if (m_pMovable && bFallen)
        {
            // A fallen block keeps its right axis and is tipped about it towards the path's
            // direction, as UpdateRotation does during the fall.
            m_pMovable->SetLocalAtWithRespectToRight(KVec::Normalized(t), CVector3(m_pMovable->LocalMatrix().right));
        }
        else
        {
            CVector3 const vUp =
                KVec::Length(m_oGround.m_v3Normal) > 0.0f ? m_oGround.m_v3Normal : CVector3(0.0f, 1.0f, 0.0f);
            SetNodeAxes(UpAgainst(vUp, t), t);
        }
        // The mount follows the tilt reached, not the fallen flag: an up.y of 0.9 is about 26
        // degrees from the vertical, and beyond that the fallen mount is taken.
        bool const bUpright = m_pMovable && m_pMovable->LocalMatrix().up.y >= 0.9f;
        MountLeaf(bUpright ? m_pMountHotSpot : m_pFallenMountHotSpot);
        BindCollisionMesh();
    }
    SetPositionState(ePositionFinish);
}

void CKHkMovableBloc::UpdateRotation(IKTime* a_pTime)
{
    if (!m_pPath || !m_pPath->m_pPath || !m_pMovable)
    {
        return;
    }
    CVector3 p;
    m_pPath->m_pPath->ComputePositionOnPath(&p, m_fAbscissa, &m_vTargetAt);
    CVector3 const vAt = KVec::Normalized(m_vCurrentAt);
    if (KVec::Length(vAt) > 0.0f)
    {
        // Shows the current axis first and turns it afterwards, so each step becomes visible a
        // frame later. Holding the right axis makes the block pitch along the path without
        // rolling.
        m_pMovable->SetLocalAtWithRespectToRight(vAt, CVector3(m_pMovable->LocalMatrix().right));
    }
    KTurnVectorTowards(m_vCurrentAt, m_vTargetAt, m_fAtRotationSpeed * KMecaGameStep(a_pTime));
}

// Arrival at either end: m_fDirection picks the trigger and the position state. A waiting lock
// request takes effect here, and the refresh flag makes the static state lay the obstacle.
void CKHkMovableBloc::BlockAtFinishPosition()
{
    if (CKSound* pSound = Sound(c_uSoundArrive))
    {
        if (CSGLeaf* pMovable = MovableLeaf())
        {
            pSound->AttachToObject(pMovable);
        }
        pSound->Play(0.0f);
    }
    if (m_fDirection == 1.0f)
    {
        m_pOutlet->FireTrigger(m_oTriggerArriveFinish);
        SetPositionState(ePositionFinish);
    }
    else if (m_fDirection == -1.0f)
    {
        m_pOutlet->FireTrigger(m_oTriggerArriveStart);
        SetPositionState(ePositionStart);
    }
    LockIfRequested();
    m_u32Flags |= eFlagRefreshObstacle;
}

// ---- Small chores ----

void CKHkMovableBloc::ResetGround()
{
    m_oGround = CGroundContactDatasInOut{};
}

void CKHkMovableBloc::SetPositionState(uint32_t a_u32Position)
{
    // The position states exclude each other, so the old one is masked out before the new one is
    // set.
    m_u32Flags = (m_u32Flags & ~uint32_t(eFlagPositionMask)) | a_u32Position;
}

void CKHkMovableBloc::LockIfRequested()
{
    if (m_u32Flags & eFlagLockRequest)
    {
        m_bLocked = 1;
    }
}

void CKHkMovableBloc::PutObstacle(CVector3 const& a_vAt, bool a_bOn)
{
    // The box is flat, with both corners at the height of the point: a half width of 1 around (5,
    // 0, 5) spans (4, 0, 4) to (6, 0, 6).
    float const w = m_fObstacleHalfWidth;
    m_vObstaclePoint = a_vAt;
    m_pOutlet->ApplyObstacle(a_vAt, CVector3(a_vAt.x - w, a_vAt.y, a_vAt.z - w),
                             CVector3(a_vAt.x + w, a_vAt.y, a_vAt.z + w), a_bOn, true);
}

void CKHkMovableBloc::SwitchCameraSector(bool a_bOn)
{
    // Sector 0 belongs to the forward push and 1 to the backward one, so m_fDirection must be
    // settled before the call.
    m_pOutlet->SetCameraSector(m_apCameraSectors[m_fDirection == 1.0f ? 0 : 1], a_bOn);
}

void CKHkMovableBloc::SwitchDust(bool a_bOn)
{
    if (m_pDustFx)
    {
        m_pDustFx->ActivateEmitter(a_bOn);
    }
}

CSGLeaf* CKHkMovableBloc::MovableLeaf() const
{
    // The record asks only for a movable node, which need not be a leaf. Null is then returned,
    // and callers that use the leaf directly must test for it.
    return m_pMovable && m_pMovable->IsKindOfClass(CSGLeaf::c_uIdent) ? static_cast<CSGLeaf*>(m_pMovable) : nullptr;
}

CKSound* CKHkMovableBloc::Sound(unsigned a_uIndex) const
{
    // Null without a component or dictionary, so each caller tests the result and the block works
    // without sound.
    CKSoundDictionaryID const* pSounds = m_pBlocCpnt ? m_pBlocCpnt->m_pSounds : nullptr;
    return pSounds ? pSounds->GetKSound(a_uIndex) : nullptr;
}
