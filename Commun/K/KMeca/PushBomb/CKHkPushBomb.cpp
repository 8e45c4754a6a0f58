// The push bomb's records, lifecycle, states, fuse, explosion and reappearance.
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace
{
constexpr float c_afBombHitValues[3] = {12.0f, 6.0f, 30.0f};
constexpr uint8_t c_u8BombHitResult = 1;

// A fuse, delay or width that is not a number would never burn down or
// would put a box no path-finding cell holds; a pop point that is not one
// would scale the bomb to nothing drawable.
bool AllFinite(float const* a_pfValues, size_t a_uCount)
{
    for (size_t u = 0; u < a_uCount; ++u)
    {
        if (!std::isfinite(a_pfValues[u]))
        {
            return false;
        }
    }
    return true;
}

// Shared by the three effects of the component. A missing effect is skipped, so callers need no
// check. The impulse bit is only ever added here: a call without a_bImpulse leaves it as it
// stands. The point is queued before the emitter is switched on.
void PlayParticles(CParticlesNodeFx* a_pFx, CVector3 a_vPosition, bool a_bImpulse)
{
    if (!a_pFx)
    {
        return;
    }
    a_pFx->AddPointToList(&a_vPosition, nullptr);
    if (a_bImpulse)
    {
        a_pFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    }
    a_pFx->ActivateEmitter(true);
}
}  // namespace

// ---- Component ----

void CKPushBombCpnt::FreeCurve()
{
    // Pointer and count are cleared together, so the curve can be freed twice or replaced without
    // anyone reading points that are gone.
    delete[] m_aPopOscillationY;
    m_aPopOscillationY = nullptr;
    m_uPopPointCount = 0;
}

void CKPushBombCpnt::Destroy()
{
    IKMecaCpnt::Destroy();
    FreeCurve();
    m_oExplosionData.Destroy();
}

int CKPushBombCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKMecaCpnt::Load(a_pFile, a_eType))
    {
        return 0;
    }
    float afValues[c_uValueCount];
    uint32_t u32Points = 0;
    // The block goes into a local array first, so a short or non-finite one leaves the tuning
    // fields as they were. The chain stops at its first failure and its order is the order of the
    // record.
    if (!KFileReadExact(a_pFile, afValues, sizeof afValues) || !AllFinite(afValues, c_uValueCount) ||
        !KReadTypedReference(a_pFile, m_pArrow, CSGMovable::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_fArrowTurnSpeed, 4) || !std::isfinite(m_fArrowTurnSpeed) ||
        !KFileReadExact(a_pFile, &u32Points, 4))
    {
        return 0;
    }
    // This table is the record's layout: the position in it decides which float goes to which
    // field. A new or moved field must keep the order of the file.
    float* const apfFields[c_uValueCount] = {
        &m_fFacingCos,    &m_fPullBackLimit, &m_fAnimSpeed,       &m_fRadius,          &m_fObstacleHalfWidth,
        &m_fAwakeDistance, &m_fMaxSpeed,     &m_fAcceleration,    &m_fDeceleration,    &m_fMaxTurnSpeed,
        &m_fTurnAcceleration, &m_fUpRotationSpeed, &m_fMoveFxMinSpeed, &m_fWickPitchRise, &m_fFuseDuration,
        &m_fRespawnDelay, &m_fTakeDelay,      &m_fEdgeDamping,     &m_fGravity,         &m_fFriction,
        &m_fPopDuration,  &m_fWickHeight,     &m_fMaxSlideTime};
    for (unsigned u = 0; u < c_uValueCount; ++u)
    {
        *apfFields[u] = afValues[u];
    }
    // A later record repeats the count without the points: the loaded curve stays.
    if (a_eType == eSerializationLevel)
    {
        // Asked before allocating, so a corrupt count can't request memory for points the file
        // doesn't hold. The product is taken in 64 bits because a large 32-bit count could wrap
        // round to a small size.
        if (!KFileHasBytesLeft(a_pFile, uint64_t(u32Points) * sizeof(SMecaPopPoint)))
        {
            return 0;
        }
        SMecaPopPoint* pPoints = u32Points ? new (std::nothrow) SMecaPopPoint[u32Points] : nullptr;
        // With a count of zero the pointer stays null and that is a valid, empty curve. The finite
        // check walks the points as one run of floats, two per point.
        if (u32Points &&
            (!pPoints || !KFileReadExact(a_pFile, pPoints, unsigned(u32Points * sizeof(SMecaPopPoint))) ||
             !AllFinite(&pPoints[0].m_fTime, u32Points * 2)))
        {
            delete[] pPoints;
            return 0;
        }
        // The old curve is released only once the new one is read and checked, so each failure
        // above leaves it in place.
        FreeCurve();
        m_aPopOscillationY = pPoints;
        m_uPopPointCount = u32Points;
    }
    bool const bOk = m_oExplosionData.Load(a_pFile, a_eType) == 1 &&
                     KReadTypedReference(a_pFile, m_pMoveFx, CParticlesNodeFx::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pWickFx, CParticlesNodeFx::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pRespawnFx, CParticlesNodeFx::c_uIdent);
    if (!bOk && a_eType == eSerializationLevel)
    {
        FreeCurve();  // nothing of a failed record is kept
    }
    return bOk ? 1 : 0;
}

void CKPushBombCpnt::PlayPushBombMoveFX(CVector3 a_vPosition, bool a_bImpulse)
{
    PlayParticles(m_pMoveFx, a_vPosition, a_bImpulse);
}

void CKPushBombCpnt::PlayPushBombWickFX(CVector3 a_vPosition, bool a_bImpulse)
{
    PlayParticles(m_pWickFx, a_vPosition, a_bImpulse);
}

void CKPushBombCpnt::PlayPushBombRespawnFX(CVector3 a_vPosition, bool a_bImpulse)
{
    PlayParticles(m_pRespawnFx, a_vPosition, a_bImpulse);
}

// ---- Records ----

CKHkPushBomb::CKHkPushBomb() : m_pOutlet(CKMecaOutlet::Services())
{
    m_oGroundIn.m_ui32IncludeMask = 1;
    m_oGroundIn.m_ui32ExcludeMask = 8;
}

int CKHkPushBomb::RecursiveRegistration(ESerializationType a_eType)
{
    IKHkMeca::RecursiveRegistration(a_eType);
    // The casts give the entries of the braced list one common type; without it the list can't be
    // deduced.
    for (IKSerializable* p : {static_cast<IKSerializable*>(m_pWickHotSpot), static_cast<IKSerializable*>(m_pActivationFx),
                              static_cast<IKSerializable*>(m_pPushCpnt), static_cast<IKSerializable*>(m_pBombCpnt),
                              static_cast<IKSerializable*>(m_pBoundingVolume), static_cast<IKSerializable*>(m_pSounds)})
    {
        IKLife::RecursiveRegisterObject(a_eType, p);
    }
    for (CTriggerStarter* p : {&m_oTriggerTaken, &m_oTriggerFuseLit, &m_oTriggerExplode, &m_oTriggerReleased})
    {
        p->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKHkPushBomb::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Six references, then four trigger starters, in file order. The && chain stops at the first
    // one that fails, and a reference must name an object of the expected class.
    return KReadTypedReference(a_pFile, m_pWickHotSpot, CSGHotSpot::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pActivationFx, CKMecaCpnt::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pPushCpnt, CKPushCpnt::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pBombCpnt, CKPushBombCpnt::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pBoundingVolume, IKBoundingVolume::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
                   m_oTriggerTaken.Load(a_pFile, a_eType) && m_oTriggerFuseLit.Load(a_pFile, a_eType) &&
                   m_oTriggerExplode.Load(a_pFile, a_eType) && m_oTriggerReleased.Load(a_pFile, a_eType)
               ? 1
               : 0;
}

IKSerializable* CKHkPushBomb::KUGetSectorizableObjects(unsigned a_uType, unsigned& a_rCount)
{
    IKSerializable* pObject = a_uType == 2 ? static_cast<IKSerializable*>(Node())
                              : a_uType == 1 ? static_cast<IKSerializable*>(m_pSounds)
                                             : nullptr;
    // The count depends on the type alone: for type 1 it is 1 even when no sounds are set and the
    // returned pointer is null.
    a_rCount = a_uType == 1 || a_uType == 2 ? 1 : 0;
    return pObject;
}

// ---- Messages and states of the level ----

unsigned CKHkPushBomb::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base class sees each message first, and its answers 2 and 3 are final. The cases below
    // can still act on messages it answered otherwise.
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
            // The bomb is taken only if the hero grants control. The state doesn't change here:
            // the waiting state finds eFlagTaken in its next update and moves on to pushed.
            if (pHero && pHero->ExtTakeControl(this, EHeroTakeControlPriority(0)))
            {
                m_u32Flags |= eFlagTaken;
                m_pPusher = pHero;
                pHero->ExtSetDynamicControl(true);
                pHero->ExtSetAnimControl(true);
            }
            return 0;
        }
        case c_usRelease:
        {
            // No data is the hero's own call; data that is no hero is not his.
            if (a_pData && !KMecaMessageHero(a_pData))
            {
                return 0;
            }
            // Letting go also marks the bomb as hurt, the same bit a hurting volume sets, so a
            // bomb that isn't burning yet gets its fuse lit.
            m_u32Flags |= eFlagReleaseRequest | eFlagHurt;
            if (m_pPusher)
            {
                m_pPusher->ExtReleaseControl();
            }
            return 0;
        }
        case c_usHeroHit:
            if (a_pData)
            {
                // The hero passes a structure to be filled in: hit values and result are the
                // answer. The position is given only when the hit names a volume.
                SHeroHitProperties& rHit = *static_cast<SHeroHitProperties*>(a_pData);
                std::copy(std::begin(c_afBombHitValues), std::end(c_afBombHitValues), rHit.m_afValues);
                rHit.m_u8Byte0 = c_u8BombHitResult;
                if (rHit.m_pVolume)
                {
                    rHit.m_vHitPosition = m_vPos;
                }
            }
            return 0;
        default:
            return uBase == 0 ? 0 : 1;
    }
}

void CKHkPushBomb::SetDefaultState(bool)
{
    m_u32Flags |= eFlagPresent;
}

int CKHkPushBomb::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStatePresent)
    {
        return 0;
    }
    // Only the low byte counts: 0 makes the bomb present and active, anything else absent, so
    // 0x100 still means present. Just the flags change; Lay, Update and the end of the explosion
    // act on them.
    if (a_pState->m_u32Value & 0xFF)
    {
        m_u32Flags &= ~uint32_t(eFlagPresent | c_u32FlagActivated);
    }
    else
    {
        m_u32Flags |= eFlagPresent | c_u32FlagActivated;
    }
    return 1;
}

ICollisionMesh* CKHkPushBomb::ExtGetGroundIfOnGround() const
{
    // While falling, the last contact may still be stored in m_oGround, so the flag decides and
    // not the mesh.
    return (m_u32Flags & eFlagFalling) ? nullptr : m_oGround.m_pMesh;
}

void CKHkPushBomb::Initialize()
{
    using FState = TStateTable<CKHkPushBomb>::FState;
    // The position in this table is the state number, so the order must match eStateWaiting,
    // eStatePushed and eStateExplode.
    static constexpr FState c_apStates[eStateCount] = {&CKHkPushBomb::UpdateStateWaiting,
                                                      &CKHkPushBomb::UpdateStatePushed,
                                                      &CKHkPushBomb::UpdateStateExplode};
    m_States.Initialize(c_apStates, eStateCount);
    // eFlagPresent, the activation bit and eFlagBurning aren't touched; Lay clears the last one.
    m_u32Flags &= ~uint32_t(eFlagHurt | eFlagTaken | eFlagIdleAnim | eFlagFalling | eFlagSliding | eFlagReappearing |
                            eFlagReleaseRequest);
    m_fPopTime = 0.0f;
    m_fSlideTime = 0.0f;
    ResetGrounds();
    m_fAnimTime = 0.0f;
    m_fSpeed = 0.0f;
    m_fTurnSpeed = 0.0f;
    m_fStickForward = 0.0f;
    m_fStickSide = 0.0f;
    m_uStickIntensity = 0;
    m_vVelocity = CVector3(0.0f, 0.0f, 0.0f);
}

void CKHkPushBomb::Start()
{
    IKHkMeca::Start();
    Initialize();
    m_fTimer = 0.0f;
    m_fAnimTime = 0.0f;
    m_pOutlet->WakeVolume(m_pBoundingVolume, false);
    m_bAsleep = true;
}

void CKHkPushBomb::Restart()
{
    IKHkMeca::Restart();
    // Without its sector there is nothing to lay out; SectorNowValid does it once the sector is
    // there.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    m_vPos = m_vInitialPos;
    Lay();
}

void CKHkPushBomb::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // The node's place at this moment becomes the point the bomb returns to after a restart or an
    // explosion, so it has to be read before anything moves the node.
    m_vInitialPos = m_vPos = KMecaWorldPosition(Node());
    Lay();
}

void CKHkPushBomb::Lay()
{
    m_fArrowAngle = 0.0f;
    m_u32Flags &= ~uint32_t(eFlagHurt | eFlagBurning);
    ResetGrounds();
    // Coming from no state, entering the waiting state shows the node and wakes the volume.
    if (IsActivated() && (m_u32Flags & eFlagPresent))
    {
        m_States.Change(this, nullptr, eStateWaiting);
    }
    else
    {
        m_States.Change(this, nullptr, c_u8NoState);
        KMecaSetHidden(Node(), true);
        // Update puts an activated bomb without a state back into waiting, so an absent one must
        // lose its activation or it would reappear in the next frame.
        m_u32Flags &= ~c_u32FlagActivated;
    }
    if (m_pBoundingVolume)
    {
        KMecaHangUnder(m_pBoundingVolume, Node());
    }
}

void CKHkPushBomb::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    // SectorNowValid reads the initial position back from the node. If the node stayed where the
    // bomb was pushed, that spot would become the new start.
    MoveNodeTo(m_vInitialPos);
    m_States.Change(this, nullptr, c_u8NoState);
    m_pOutlet->WakeVolume(m_pBoundingVolume, false);
    m_bAsleep = true;
    KMecaDetach(m_pBoundingVolume);
    for (int i = eSoundCount - 1; i >= 0; --i)
    {
        if (CKSound* pSound = Sound(unsigned(i)))
        {
            pSound->Stop();
            // Stopping isn't enough: a sound still attached would go on pointing at the node after
            // its sector has gone.
            pSound->AttachToObject(nullptr);
        }
    }
}

// ---- The frame ----

void CKHkPushBomb::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (GetState() == c_u8NoState && IsActivated())
    {
        m_States.Change(this, a_pTime, eStateWaiting);
    }
    // Saved before the states move anything; the obstacle step at the end compares against this to
    // see whether the bomb moved.
    m_vPrevPos = m_vPos;
    m_vPrevPusherPos = m_vPusherPos;
    // 3. Collisions only while the leader is near a bomb that can be taken, and drawn.
    IKHkHero* pLeader = m_pOutlet->PlayerHero();
    uint8_t const u8State = GetState();
    bool bAwake = false;
    if (pLeader && m_pBombCpnt && (u8State == eStateWaiting || u8State == eStatePushed) &&
        KVec::Length(KVec::Sub(pLeader->ExtGetPos(), m_vPos)) < m_pBombCpnt->m_fAwakeDistance)
    {
        CSGLeaf const* pNode = Node();
        // The node counts as drawn only if its last render frame is the current one, so a bomb out
        // of view stays asleep however near the leader is.
        bAwake = pNode && pNode->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
    }
    m_pOutlet->WakeVolume(m_pBoundingVolume, bAwake);
    m_bAsleep = !bAwake;
    // 4. A hurting volume lights the fuse.
    if (bAwake && m_pBoundingVolume)
    {
        SMecaContact aContacts[c_uMaxContacts];
        unsigned const uCount = m_pOutlet->Contacts(m_pBoundingVolume, aContacts, c_uMaxContacts);
        // The loop ends with the first hurting contact, since the flag it sets ends the condition.
        // One hit therefore plays one activation effect, and a bomb already hurt plays none.
        for (unsigned u = 0; u < uCount && !IsBombHurt(); ++u)
        {
            if (aContacts[u].m_pVolume && (aContacts[u].m_pVolume->m_ui16BVProperties & c_u16HurtingProperties))
            {
                if (m_pActivationFx)
                {
                    m_pActivationFx->PlayMecaActivationFX(aContacts[u].m_vPoint, true);
                }
                m_u32Flags |= eFlagHurt;
            }
        }
    }
    // The states run after the contacts, so a hit lights the fuse in the same frame. The fuse then
    // burns its first step below, and a timer that drops under zero is acted on in the next frame.
    m_States.Update(this, a_pTime);
    if (m_u32Flags & eFlagBurning)
    {
        UpdateTimer(a_pTime);
    }
    // 7. The obstacle follows the bomb; an asleep, exploded or absent bomb puts none.
    bool const bMoved = !(m_vPos == m_vPrevPos);
    if (bMoved)
    {
        // The old footprint goes before the new one comes, because only one point is remembered in
        // m_vObstaclePoint.
        PutObstacle(m_vPrevPos, false);
        PutObstacle(m_vPos, true);
    }
    else if (m_bAsleep || GetState() == eStateExplode || GetState() == c_u8NoState)
    {
        PutObstacle(m_vPos, false);
    }
    else
    {
        PutObstacle(m_vPos, true);
    }
}

uint8_t CKHkPushBomb::UpdateStateWaiting(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_pPusher = nullptr;
        // On entry a_u8State is the state the bomb comes from. After an explosion or from no state
        // it was hidden and its volume asleep; coming from pushed it keeps its speed and velocity.
        if (a_u8State == eStateExplode || a_u8State == c_u8NoState)
        {
            m_pOutlet->WakeVolume(m_pBoundingVolume, true);
            KMecaSetHidden(Node(), false);
            if (a_u8State == eStateExplode)
            {
                m_u32Flags |= eFlagReappearing;
                PlaySound(eSoundReappear, false);
            }
            m_fSpeed = 0.0f;
            m_vVelocity = CVector3(0.0f, 0.0f, 0.0f);
            // Makes both positions equal, so the jump back to the start isn't taken for a
            // movement.
            m_vPrevPos = m_vPos;
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        StopSound(eSoundBurning);
        StopSound(eSoundBurningToo);
        m_u32Flags &= ~uint32_t(eFlagReappearing);
        return a_u8State;
    }
    // While the bomb pops up it is only scaled in place; free movement and the ground test wait
    // until that is over.
    if (m_u32Flags & eFlagReappearing)
    {
        UpdateBombRespawn(a_pTime);
    }
    else
    {
        UpdateFreeDynamic(a_pTime);
        // A free bomb for which no ground can be kept explodes instead of falling on.
        if (!StickToGround())
        {
            return eStateExplode;
        }
        ApplyTransform(a_pTime);
    }
    TestLeaderProximity();
    // Tested before a new fuse is lit, so the old value of m_fTimer can't set off a bomb hurt in
    // this very frame. A fuse of length 0 is not below zero yet: UpdateTimer takes it there and
    // the bomb explodes one frame later.
    if ((m_u32Flags & eFlagBurning) && m_fTimer < 0.0f)
    {
        return eStateExplode;
    }
    if (IsBombHurt() && !(m_u32Flags & eFlagBurning))
    {
        StartTimer();
    }
    return (m_u32Flags & eFlagTaken) ? eStatePushed : eStateWaiting;
}

uint8_t CKHkPushBomb::UpdateStatePushed(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_pOutlet->SetCameraTarget(Node());
        m_vPos = KMecaWorldPosition(Node());
        m_vPusherPos = m_pPusher ? m_pPusher->ExtGetPos() : m_vPos;
        // While this delay runs the stick is forced to zero further down, so the bomb can't be
        // steered in the first moment after it is taken.
        m_fTakeTimer = m_pBombCpnt ? m_pBombCpnt->m_fTakeDelay : 0.0f;
        m_u32Flags &= ~uint32_t(eFlagIdleAnim);
        m_pOutlet->FireTrigger(m_oTriggerTaken);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        m_pOutlet->FireTrigger(m_oTriggerReleased);
        if (m_pPusher && m_pPusher->ExtIsLeader())
        {
            m_pOutlet->SetCameraTarget(m_pPusher->ExtGetMovable());
        }
        ShowArrow(false);
        // Control is given back only if this bomb still holds it: a release message may have done
        // so already, or another object may control the hero by now.
        if (m_pPusher && m_pPusher->ExtGetExternController() == this)
        {
            m_pPusher->ExtReleaseControl();
        }
        // Left set, eFlagTaken would send the waiting state straight back to pushed.
        m_u32Flags &= ~uint32_t(eFlagTaken | eFlagReleaseRequest);
        StopSound(eSoundRolling);
        StopSound(eSoundBurning);
        StopSound(eSoundBurningToo);
        return a_u8State;
    }
    float const fDt = KMecaGameStep(a_pTime);
    UpdateStickState(a_pTime);
    if (IsLeaderReadyToLeaveBomb(a_pTime))
    {
        return eStateWaiting;
    }
    if ((m_u32Flags & eFlagBurning) && m_fTimer < 0.0f)
    {
        return eStateExplode;
    }
    if (IsBombHurt() && !(m_u32Flags & eFlagBurning))
    {
        StartTimer();
    }
    if (m_fTakeTimer > 0.0f)
    {
        m_fTakeTimer -= fDt;
        m_fStickForward = 0.0f;
        m_fStickSide = 0.0f;
    }
    UpdatePushedDynamic(a_pTime);
    // Unlike a free bomb, a pushed one that loses its ground doesn't explode: it goes back to
    // waiting, and leaving this state frees the pusher.
    if (!StickToGroundWhilePushed())
    {
        return eStateWaiting;
    }
    ApplyTransformWhilePushed(a_pTime);
    UpdateSlideTimer(a_pTime);
    PlayMoveFX();
    if (m_fSpeed > 0.0f)
    {
        if (!IsPlaying(eSoundRolling))
        {
            PlaySound(eSoundRolling, true);
        }
        float const fMax = m_pBombCpnt ? m_pBombCpnt->m_fMaxSpeed : 0.0f;
        if (CKSound* pSound = Sound(eSoundRolling))
        {
            // The rolling sound follows the speed: 2 with a maximum of 4 plays at 0.5, and
            // anything above the maximum at 1. Without a positive maximum it plays at full volume,
            // which also avoids the division.
            pSound->SetVolume(fMax > 0.0f ? std::min(m_fSpeed / fMax, 1.0f) : 1.0f);
        }
    }
    else if (IsPlaying(eSoundRolling))
    {
        StopSound(eSoundRolling);
    }
    UpdatePusherAnim(a_pTime);
    return eStatePushed;
}

uint8_t CKHkPushBomb::UpdateStateExplode(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        // The burning bit must go before m_fTimer is reused for the reappearance delay below;
        // otherwise UpdateTimer would count the same timer down as well and play the wick.
        m_u32Flags &= ~uint32_t(eFlagHurt | eFlagBurning | eFlagFalling);
        m_pOutlet->FireTrigger(m_oTriggerExplode);
        PlayExplosionFx();
        KMecaSetHidden(Node(), true);
        m_pOutlet->WakeVolume(m_pBoundingVolume, false);
        m_fTimer = m_pBombCpnt ? m_pBombCpnt->m_fRespawnDelay : 0.0f;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        m_fTimer = 0.0f;
        return a_u8State;
    }
    m_fTimer -= KMecaGameStep(a_pTime);
    if (m_fTimer >= 0.0f)
    {
        return eStateExplode;
    }
    m_vPos = m_vInitialPos;
    // The bomb may have been switched off while it was gone. It then stays hidden without a state,
    // and clearing the activation keeps Update from bringing it back.
    if (!IsActivated() || !(m_u32Flags & eFlagPresent))
    {
        m_u32Flags &= ~c_u32FlagActivated;
        return c_u8NoState;
    }
    MoveNodeTo(m_vInitialPos);
    m_fPopTime = 0.0f;
    if (m_pBombCpnt)
    {
        // m_vInitialPos is the foot of the bomb, so the effect is raised by the radius to its
        // centre.
        m_pBombCpnt->PlayPushBombRespawnFX(KVec::Add(m_vInitialPos, CVector3(0.0f, m_pBombCpnt->m_fRadius, 0.0f)), true);
    }
    return eStateWaiting;
}

// ---- Fuse, explosion, reappearance ----

void CKHkPushBomb::StartTimer()
{
    m_u32Flags |= eFlagBurning;
    m_pOutlet->FireTrigger(m_oTriggerFuseLit);
    PlaySound(eSoundLit, false);
    m_fTimer = m_pBombCpnt ? m_pBombCpnt->m_fFuseDuration : 0.0f;
}

void CKHkPushBomb::UpdateTimer(IKTime* a_pTime)
{
    float const fFuse = m_pBombCpnt ? m_pBombCpnt->m_fFuseDuration : 0.0f;
    // A fuse of no length has no fraction left.
    float const r = fFuse > 0.0f ? m_fTimer / fFuse : 0.0f;
    // r is the fraction of fuse left before this frame's step. With a fuse of 4 s and 1 s left it
    // is 0.25: the sparks sit at a quarter of the wick height and the pitch is 1 + 0.75 *
    // m_fWickPitchRise.
    if (m_pBombCpnt)
    {
        CVector3 vWick = m_vPos;
        if (m_pWickHotSpot)
        {
            vWick = KVec::Add(vWick, m_pWickHotSpot->m_v3Offset);
        }
        vWick.y += m_pBombCpnt->m_fWickHeight * r;
        m_pBombCpnt->PlayPushBombWickFX(vWick, false);
    }
    m_fTimer -= KMecaGameStep(a_pTime);
    if (CKSound* pSound = Sound(eSoundBurning))
    {
        pSound->SetPitch((1.0f - r) * (m_pBombCpnt ? m_pBombCpnt->m_fWickPitchRise : 0.0f) + 1.0f);
    }
    // Leaving the waiting or the pushed state stops both sounds. Starting them again here whenever
    // they are silent carries them over when a burning bomb is taken or let go.
    for (unsigned u : {unsigned(eSoundBurning), unsigned(eSoundBurningToo)})
    {
        if (!IsPlaying(u))
        {
            PlaySound(u, true);
        }
    }
}

void CKHkPushBomb::PlayExplosionFx()
{
    if (!m_pBombCpnt)
    {
        return;
    }
    m_pOutlet->Explode(&m_pBombCpnt->m_oExplosionData, this, c_u8ExplosionOwnerType, c_u16ExplosionProperties,
                       KVec::Add(m_vPos, CVector3(0.0f, m_pBombCpnt->m_fRadius, 0.0f)));
}

void CKHkPushBomb::UpdateBombRespawn(IKTime* a_pTime)
{
    m_fPopTime += KMecaGameStep(a_pTime);
    CSGLeaf* pNode = Node();
    if (pNode)
    {
        // Direction and position are set anew in each frame before scaling, so that one frame's
        // scale doesn't build on the last. A direction of length zero can't be normalised and is
        // replaced by the z axis.
        CVector3 vAt = KVec::Normalized(CVector3(pNode->LocalMatrix().at));
        if (KVec::Length(vAt) == 0.0f)
        {
            vAt = CVector3(0.0f, 0.0f, 1.0f);
        }
        pNode->SetLocalAtWithRespectToUp(vAt, CVector3(0.0f, 1.0f, 0.0f));
        KMecaSetLocalPosition(pNode, m_vPos);
    }
    float const fDuration = m_pBombCpnt ? m_pBombCpnt->m_fPopDuration : 0.0f;
    if (m_fPopTime < fDuration)
    {
        // The component can't be null here: without it the duration is 0 and the time is never
        // below that. The width goes against the height: s = 0.8 gives 1.2, 0.8, 1.2, and s = 1
        // the normal shape.
        float const s = m_pBombCpnt->GetPopScaleValueY(m_fPopTime);
        if (pNode)
        {
            pNode->LocalScale(2.0f - s, s, 2.0f - s);
        }
        return;
    }
    // In the last frame no scale is applied, so the bomb ends at its normal size. Old contacts are
    // dropped because they belong to the place where it exploded.
    ResetGrounds();
    m_u32Flags &= ~uint32_t(eFlagReappearing);
}

// ---- Small chores ----

IKBoundingVolume* CKHkPushBomb::GetCollidingBV(IKBoundingVolume* a_pMine, ICollision const* a_pCollision)
{
    return IKHkEnemy::GetCollidingBV(a_pMine, a_pCollision);
}

CSGLeaf* CKHkPushBomb::Node() const
{
    return GetSceneLeaf();
}

CKSound* CKHkPushBomb::Sound(unsigned a_uIndex) const
{
    // Without a dictionary there is no sound. All sound helpers go through here, which is why they
    // test for null and nothing else.
    return m_pSounds ? m_pSounds->GetKSound(a_uIndex) : nullptr;
}

void CKHkPushBomb::PlaySound(unsigned a_uIndex, bool a_bLoop)
{
    if (CKSound* pSound = Sound(a_uIndex))
    {
        if (CSGLeaf* pNode = Node())
        {
            pSound->AttachToObject(pNode);
        }
        pSound->SetLoop(a_bLoop);
        pSound->Play(0.0f);
    }
}

void CKHkPushBomb::StopSound(unsigned a_uIndex)
{
    if (IsPlaying(a_uIndex))
    {
        // No null test is needed: IsPlaying is true only for a sound that exists.
        Sound(a_uIndex)->Stop();
    }
}

bool CKHkPushBomb::IsPlaying(unsigned a_uIndex) const
{
    CKSound const* pSound = Sound(a_uIndex);
    return pSound && pSound->HasPlayingInstance();
}

void CKHkPushBomb::ResetGrounds()
{
    m_oGround = CGroundContactDatasInOut{};
    m_oPusherGround = CGroundContactDatasInOut{};
}

void CKHkPushBomb::MoveNodeTo(CVector3 const& a_vAt)
{
    KMecaSetLocalPosition(Node(), a_vAt);
}

void CKHkPushBomb::PutObstacle(CVector3 const& a_vAt, bool a_bOn)
{
    // Only changes are told: a standing bomb keeps its footprint.
    if (a_bOn == m_bObstacleOn && (!a_bOn || a_vAt == m_vObstaclePoint))
    {
        return;
    }
    float const w = m_pBombCpnt ? m_pBombCpnt->m_fObstacleHalfWidth : 0.0f;
    // Removal uses the remembered point and not the one passed in, so the box taken out of path
    // finding is centred where it was put. With a point of (4, 0, 7) and a half width of 1 the box
    // runs from (3, 0, 6) to (5, 0, 8).
    CVector3 const& vAt = a_bOn ? a_vAt : m_vObstaclePoint;
    m_pOutlet->ApplyObstacle(vAt, CVector3(vAt.x - w, vAt.y, vAt.z - w), CVector3(vAt.x + w, vAt.y, vAt.z + w), a_bOn,
                             false);
    m_vObstaclePoint = a_vAt;
    m_bObstacleOn = a_bOn;
}

float CKHkPushBomb::HoldOff(IKHkHero const* a_pHero) const
{
    // The distance depends on which hero pushes, by his index. Without a hero or a push component
    // it is 0.
    return a_pHero && m_pPushCpnt ? m_pPushCpnt->GetHoldOff(a_pHero->ExtGetIndex()) : 0.0f;
}
