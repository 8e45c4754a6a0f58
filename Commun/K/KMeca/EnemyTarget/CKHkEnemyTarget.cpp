// The enemy target: its record, hits and spin, the counter it drives, the
// bonuses after completion and the lock queries of a throwing hero.
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/CKHkBasicBonus.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace kenemytarget
{
namespace
{
constexpr float c_fDegreesPerRadian = 57.29578f;
constexpr float c_fRadiansPerDegree = 0.01745329f;
constexpr float c_fLockScale = 1.3f;
constexpr float c_fCounterRise = 1.5f;
// Minimum and maximum distances handed to the hit sound each time ExtEnemyTouched plays it.
constexpr float c_fHitSoundMin = 40.0f;
constexpr float c_fHitSoundMax = 80.0f;

// Refuses NaN and infinity as well as a short read. The field already holds the bad value when
// this returns false, so a caller has to treat the load as failed.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// Drops the height before normalizing, so directions compared or launched with it depend on
// heading alone.
CVector3 Horizontal(CVector3 const& a_v)
{
    return KVec::Normalized(CVector3(a_v.x, 0.0f, a_v.z));
}
}  // namespace
}  // namespace kenemytarget

// The reads follow the record's byte order, so moving one shifts everything after it. The chain
// stops at the first failure, and fields read before that keep their new values.
int CKHkEnemyTarget::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMecaZonable::Load(a_pFile, a_eType))
    {
        return 0;
    }
    return KFileReadExact(a_pFile, &m_uTurnsPerHit, 1) && KFileReadExact(a_pFile, &m_uEnemiesNeeded, 1) &&
                   KFileReadExact(a_pFile, &m_iBonusKind, 4) && kenemytarget::ReadFinite(a_pFile, m_fLockAngle) &&
                   kenemytarget::ReadFinite(a_pFile, m_fSpinSpeed) &&
                   KReadTypedReference(a_pFile, m_pHitVolume, IKBoundingVolume::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pCounter, CKHkCounter::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pFrontNode, CSGLeaf::c_uIdent) &&
                   m_oTriggerHit.Load(a_pFile, a_eType) && m_oTriggerFull.Load(a_pFile, a_eType) &&
                   KReadTypedReference(a_pFile, m_pTargetCpnt, CKTargetCpnt::c_uIdent)
               ? 1
               : 0;
}

// The hit trigger is finished before the completion trigger, which is skipped if the first one
// fails.
int CKHkEnemyTarget::PostLoad(ESerializationType a_eType)
{
    if (!IKHkMecaZonable::PostLoad(a_eType))
    {
        return 0;
    }
    return m_oTriggerHit.PostLoad(a_eType) && m_oTriggerFull.PostLoad(a_eType) ? 1 : 0;
}

// The base handles the message first. Its results 2 and 3 go back unchanged, as does any result
// while the target is deactivated; otherwise the two messages below answer 0 and the rest is
// reduced to 0 or 1.
unsigned CKHkEnemyTarget::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMecaZonable::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || !IsActivated())
    {
        return uBase;
    }
    if (a_usMessage == c_usSetEnemiesThrown)
    {
        // The count rides in the pointer itself; a count above the need leaves none, not 255 minus it.
        uint8_t const u8Thrown = uint8_t(reinterpret_cast<uintptr_t>(a_pData) & 0xFF);
        // With 5 needed, 2 thrown leaves 3 and 7 thrown leaves 0. Only the low byte of the pointer
        // value counts, so 256 reads as none thrown. The completed flag and the triggers are not
        // touched here.
        m_uEnemiesLeft = u8Thrown < m_uEnemiesNeeded ? uint8_t(m_uEnemiesNeeded - u8Thrown) : 0;
        return 0;
    }
    if (a_usMessage == c_usGetEnemiesThrown && a_pData)
    {
        // With 5 needed and 3 left this reports 2; a completed target reports 0.
        int32_t const i32Thrown = IsCompleted() ? 0 : int32_t(m_uEnemiesNeeded) - int32_t(m_uEnemiesLeft);
        // Copies four bytes, so the caller must supply room for an int32_t, though it need not be
        // aligned.
        std::memcpy(a_pData, &i32Thrown, sizeof i32Thrown);
        return 0;
    }
    return uBase != 0 ? 1 : 0;
}

// Clears only the completed flag; the count is refilled by Start and Restart.
void CKHkEnemyTarget::SetDefaultState(bool)
{
    m_u32Flags &= ~c_u32FlagCompleted;
}

// A null state, another kind or a value other than 1 all clear the flag, so a missing saved state
// means not completed.
int CKHkEnemyTarget::SetGameState(SApplyGameState const* a_pState)
{
    if (a_pState && a_pState->m_u32Kind == c_u32GameStateCompleted && a_pState->m_u32Value == 1)
    {
        m_u32Flags |= c_u32FlagCompleted;
    }
    else
    {
        m_u32Flags &= ~c_u32FlagCompleted;
    }
    return 1;
}

// Two accessor ids share the same fullness answer. Requests not matched here fall through to the
// base.
int CKHkEnemyTarget::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        switch (pInfo->m_u32AccessorId)
        {
            case c_u32AccessorIsFullToo:
            case c_u32AccessorIsFull:
                pInfo->Offer<&CKHkEnemyTarget::IsFullAccessor>();
                return 0;
            case c_u32AccessorEnemiesLeft:
                pInfo->Offer<&CKHkEnemyTarget::GetNbEnemyLeftAccessor>();
                return 0;
            default:
                break;
        }
    }
    return IKHkMecaZonable::GetInfo(a_pInfo, a_eType);
}

void CKHkEnemyTarget::Start()
{
    IKHkMecaZonable::Start();
    m_uEnemiesLeft = m_uEnemiesNeeded;
}

void CKHkEnemyTarget::Restart()
{
    IKHkMecaZonable::Restart();
    // With the sector not loaded, the node and counter are left alone; SectorNowValid resets the
    // spin, the touch state and the counter when the sector comes in.
    if (m_u32Flags & eLifeSectorNotLoaded)
    {
        return;
    }
    m_uEnemiesLeft = m_uEnemiesNeeded;
    m_fSpinAngle = 0.0f;
    PutUpright();
    m_pLastEnemy = nullptr;
    m_u32Flags &= ~c_u32FlagTouchLatch;
    InitCounter();
}

// The counter is switched on only while there is something to count, so a completed target or one
// that needs no enemies turns it off. It reads the completed flag, which must be settled before
// the call.
void CKHkEnemyTarget::InitCounter()
{
    if (!m_pCounter)
    {
        return;
    }
    if (!IsCompleted() && m_uEnemiesNeeded > 0)
    {
        m_pCounter->ModuleInit_StateON();
    }
    else
    {
        m_pCounter->ModuleInit_StateOFF();
    }
}

void CKHkEnemyTarget::PutUpright()
{
    CSGLeaf* pNode = GetSceneLeaf();
    // A zero m_vRestAt means no facing has been captured yet, and there is no orientation to build
    // from it.
    if (pNode && (m_vRestAt.x != 0.0f || m_vRestAt.y != 0.0f || m_vRestAt.z != 0.0f))
    {
        // Rebuilds the orientation from the vertical and the saved facing instead of rotating
        // back, so rounding from many small spin steps does not accumulate.
        pNode->SetLocalUpWithRespectToAt(CVector3(0.0f, 1.0f, 0.0f), m_vRestAt);
    }
}

void CKHkEnemyTarget::SectorNowValid()
{
    IKHkMecaZonable::SectorNowValid();
    m_fSpinAngle = 0.0f;
    CSGLeaf* pNode = GetSceneLeaf();
    if (pNode)
    {
        // Captures the facing that PutUpright restores and that bonuses are launched along.
        // SectorNowInvalid puts the board upright before leaving, so a spin cut short is not
        // captured as the rest pose on the next entry.
        m_vRestAt = CVector3(pNode->LocalMatrix().at);
    }
    m_pLastEnemy = nullptr;
    m_u32Flags &= ~c_u32FlagTouchLatch;
    KMecaSetHidden(pNode, false);
    ParkVolume(pNode, true);
    if (m_pFrontNode && pNode)
    {
        // The front keeps the board's facing but does not spin with it.
        KMecaHangUnder(m_pFrontNode, pNode->m_pParent);
        // Copying the local matrix gives the same world placement only because both nodes now hang
        // under the same parent.
        m_pFrontNode->LocalMatrix() = pNode->LocalMatrix();
    }
    InitCounter();
}

void CKHkEnemyTarget::SectorNowInvalid()
{
    IKHkMecaZonable::SectorNowInvalid();
    // Ends any spin in progress at the rest pose, while the saved facing is still valid.
    PutUpright();
    // Moves the volume from the board to the common sector's root and puts it to sleep, so it
    // takes no part in couple collisions while this sector is out.
    ParkVolume(g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr, false);
    if (m_pCounter)
    {
        m_pCounter->ExtCounterModeOFF();
    }
}

// Hangs the hit volume under the given parent, then sets its collision state. Does nothing for a
// target without a volume.
void CKHkEnemyTarget::ParkVolume(CSGLeaf* a_pParent, bool a_bAwake)
{
    if (!m_pHitVolume)
    {
        return;
    }
    KMecaHangUnder(m_pHitVolume, a_pParent);
    SetVolumeAwake(a_bAwake);
}

// Shared by sector changes and activation changes; without the collision service or a volume it
// has no effect.
void CKHkEnemyTarget::SetVolumeAwake(bool a_bAwake)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision || !m_pHitVolume)
    {
        return;
    }
    if (a_bAwake)
    {
        pCollision->AwakeForCoupleCollisions(m_pHitVolume);
    }
    else
    {
        pCollision->AsleepForCoupleCollisions(m_pHitVolume);
    }
}

void CKHkEnemyTarget::EnterActivateState()
{
    SetVolumeAwake(true);
}

void CKHkEnemyTarget::EnterDesactivateState()
{
    SetVolumeAwake(false);
}

IKComponent* CKHkEnemyTarget::GetComponent(unsigned a_uIdent)
{
    return a_uIdent == c_uComponentTarget ? m_pTargetCpnt : nullptr;
}

// Ties the hit sound, entry 0 of the dictionary, to the target's own scene leaf; the leaf passed
// in is ignored.
void CKHkEnemyTarget::KGLObjectAttached(CSGLeaf*)
{
    CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(0) : nullptr;
    if (pSound && GetSceneLeaf())
    {
        pSound->AttachToObject(GetSceneLeaf());
    }
}

void CKHkEnemyTarget::ExtEnemyTouched(IKHook const* a_pEnemy)
{
    // Cleared even for a repeated touch: this is what tells Update that the contact goes on.
    // Moving it below the comparison would make a resting enemy count again and again.
    m_u32Flags &= ~c_u32FlagTouchLatch;
    if (a_pEnemy == m_pLastEnemy)
    {
        return;
    }
    m_pLastEnemy = a_pEnemy;
    // No turns per hit: no spin (and no division by a zero turn).
    if (m_uTurnsPerHit)
    {
        // Spin is kept in radians still to turn: 2 turns per hit make about 12.57.
        float const fTurns = float(m_uTurnsPerHit) * c_fTurn;
        // Whole turns taken off as one exact remainder: subtracting them one by
        // one never ends once the angle is too large for a turn to change it,
        // and an angle that is not a number would never clear.
        if (!std::isfinite(m_fSpinAngle))
        {
            m_fSpinAngle = 0.0f;
        }
        else if (m_fSpinAngle >= fTurns)
        {
            // With 2 turns per hit and 15 radians left, the remainder is about 2.43, and the new
            // hit brings it back to about 15. The pending spin thus stays below two hits' worth
            // however fast enemies arrive.
            m_fSpinAngle = std::fmod(m_fSpinAngle, fTurns);
        }
        m_fSpinAngle += fTurns;
    }
    if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(0) : nullptr)
    {
        pSound->SetDistances(kenemytarget::c_fHitSoundMin, kenemytarget::c_fHitSoundMax);
        pSound->Play(0.0f);
    }
    // After completion a hit still spins the board and plays the sound, but it can only yield a
    // bonus: the triggers and the count are skipped.
    if (IsCompleted())
    {
        // A negative kind, the default, means no bonus, and the group is not even looked up.
        CKGrpBonus* pBonuses = m_iBonusKind >= 0 ? CKGrpBonus::GetGameBonusGroup() : nullptr;
        IKHkBonus* pBonus =
            pBonuses ? pBonuses->SpawnBonus(uint32_t(m_iBonusKind), KMecaWorldPosition(GetSceneLeaf())) : nullptr;
        // The class check must come before the static_cast, since the pool hands back a general
        // bonus pointer. Other kinds keep whatever motion they spawned with.
        if (pBonus && pBonus->IsKindOfClass(CKHkBasicBonus::c_uIdent))
        {
            static_cast<CKHkBasicBonus*>(pBonus)->InitSpeedAndLanding(kenemytarget::Horizontal(m_vRestAt), nullptr);
        }
        return;
    }
    m_oTriggerHit.Activate();
    // Stops the unsigned count from wrapping from 0 to 255. A target that needs no enemies
    // therefore fires its hit trigger but does not complete through hits.
    if (m_uEnemiesLeft == 0)
    {
        return;
    }
    // With 3 needed, the third accepted hit arrives here with 1 left and completes the target.
    if (--m_uEnemiesLeft == 0)
    {
        // Set before the trigger is activated, so code reached from it already sees the target as
        // completed.
        m_u32Flags |= c_u32FlagCompleted;
        m_oTriggerFull.Activate();
        if (m_pCounter)
        {
            m_pCounter->ExtCounterFinish();
        }
    }
}

void CKHkEnemyTarget::Update(IKTime* a_pTime)
{
    IKHkMecaZonable::Update(a_pTime);
    // While deactivated the spin, the detection and the touch latch all stand still; only the
    // counter is hidden.
    if (!IsActivated())
    {
        if (m_pCounter)
        {
            m_pCounter->ExtCounterHide();
        }
        return;
    }
    uint8_t const u8CounterState = m_pCounter ? m_pCounter->GetState() : uint8_t(255);
    // While the challenge is open, a counter found in any state but standby or visible is put back
    // to standby, ready for the zone test below to show it.
    if (m_pCounter && !IsCompleted() && m_uEnemiesLeft > 0 && u8CounterState != CKHkCounter::eStateStandBy &&
        u8CounterState != CKHkCounter::eStateVisible)
    {
        m_pCounter->ExtCounterModeStandBy();
    }
    if (m_pDetector)
    {
        // Refreshes the detection that ExtIsLockable reads later, so lock answers are as recent as
        // the last activated Update.
        m_pDetector->Detect();
        if (m_pDetector->GetDetectionType(CKDetectorBase::eInside))
        {
            if (m_pCounter && m_pCounter->GetState() != CKHkCounter::eStateVisible)
            {
                m_pCounter->ExtCounterShow();
            }
        }
        else
        {
            // Leaving the zone before completion restarts the challenge.
            if (m_uEnemiesLeft > 0)
            {
                m_uEnemiesLeft = m_uEnemiesNeeded;
            }
            if (m_pCounter && m_pCounter->GetState() == CKHkCounter::eStateVisible)
            {
                m_pCounter->ExtCounterHide();
            }
        }
    }
    CSGLeaf* pNode = GetSceneLeaf();
    float const fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    if (m_fSpinAngle > 0.0f && m_uTurnsPerHit && pNode)
    {
        float const fTurns = float(m_uTurnsPerHit) * c_fTurn;
        // The speed falls with the angle left, down to a floor of a tenth. At speed 10, half a
        // hit's spin left gives 5 radians a second, and a twentieth gives 1 instead of 0.5.
        // Without the floor the spin would only creep towards its end.
        float const fAngle = std::max(0.1f * m_fSpinSpeed, m_fSpinAngle * m_fSpinSpeed / fTurns) * fStep;
        // The step is in radians and LocalRotate is given degrees. Turning about the board's own
        // right axis leaves that axis in place, which ExtFillLockMatrix relies on.
        pNode->LocalRotate(CVector3(pNode->LocalMatrix().right), fAngle * kenemytarget::c_fDegreesPerRadian);
        m_fSpinAngle -= fAngle;
        // The last step usually overshoots, so the leftover is dropped and the exact rest pose
        // restored.
        if (m_fSpinAngle <= 0.0f)
        {
            m_fSpinAngle = 0.0f;
            PutUpright();
        }
    }
    if (m_pLastEnemy)
    {
        // The first Update after a touch sets the latch and a new touch clears it. If the next
        // Update finds it still set, the contact has ended and the same enemy may count again.
        if (!(m_u32Flags & c_u32FlagTouchLatch))
        {
            m_u32Flags |= c_u32FlagTouchLatch;
        }
        else
        {
            m_pLastEnemy = nullptr;
            m_u32Flags &= ~c_u32FlagTouchLatch;
        }
    }
    if (m_pCounter && pNode)
    {
        CVector3 vPosition = KVec::Add(KMecaWorldPosition(pNode), CVector3(0.0f, kenemytarget::c_fCounterRise, 0.0f));
        if (m_pFrontNode)
        {
            // Shifts the counter along the front node's facing, which does not turn with the
            // spinning board.
            vPosition = KVec::Add(vPosition, CVector3(KMecaWorldMatrix(*m_pFrontNode).at));
        }
        m_pCounter->ExtCounterSetPosition(vPosition);
    }
}

// Needs a detector, a front node and a hero position; lacking any of them, the target cannot be
// locked.
int32_t CKHkEnemyTarget::ExtIsLockable(CVector3 const* a_pHeroPosition) const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!IsActivated() || !m_pDetector || !m_pDetector->GetDetectionType(CKDetectorBase::eInside) ||
        !a_pHeroPosition || !pNode || !m_pFrontNode)
    {
        return 0;
    }
    // The lock angle is the full width of the cone in degrees, so it is halved: 90 allows 45 to
    // each side, a cosine of about 0.707.
    float const fCos = std::cos(m_fLockAngle * 0.5f * kenemytarget::c_fRadiansPerDegree);
    CVector3 const vToHero = kenemytarget::Horizontal(KVec::Sub(*a_pHeroPosition, KMecaWorldPosition(pNode)));
    // The hero's height is ignored, and one exactly on the cone's edge is refused. The front node
    // is used because the board's own facing swings round during a spin.
    if (KVec::Dot(vToHero, CVector3(KMecaWorldMatrix(*m_pFrontNode).at)) <= fCos)
    {
        return 0;
    }
    return !IsCompleted() && m_uEnemiesLeft > 0 ? 4 : 1;
}

// Builds an upright lock frame in front of the board. On false the matrix is left untouched.
bool CKHkEnemyTarget::ExtFillLockMatrix(CMatrix34* a_pMatrix) const
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode || !a_pMatrix)
    {
        return false;
    }
    CVector3 const vRight(KMecaWorldMatrix(*pNode).right);
    CVector3 const vUp(0.0f, 1.0f, 0.0f);
    // Derived from the right axis and the vertical instead of read from the node, so the frame
    // holds steady while the board spins. A right axis of (1, 0, 0) gives (0, 0, 1).
    CVector3 const vAt = KVec::Cross(vRight, vUp);
    CVector3 const vPosition = KVec::AddScaled(KMecaWorldPosition(pNode), vAt, 0.5f);
    auto const Put = [](LwV3d& a_rOut, CVector3 const& a_v) { a_rOut = LwV3d{a_v.x, a_v.y, a_v.z}; };
    // Only the axes carry the 1.3 scale; the position, half the facing vector out from the board,
    // is written unscaled.
    Put(a_pMatrix->right, KVec::Scale(vRight, kenemytarget::c_fLockScale));
    Put(a_pMatrix->up, KVec::Scale(vUp, kenemytarget::c_fLockScale));
    Put(a_pMatrix->at, KVec::Scale(vAt, kenemytarget::c_fLockScale));
    Put(a_pMatrix->pos, vPosition);
    return true;
}
