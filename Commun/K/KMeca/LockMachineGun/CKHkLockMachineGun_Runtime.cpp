// The lock machine gun at run time: the sight, the view, the locks and the
// shots, the heat, the hits, the path, the interface and the animations.
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLockableEntityCpnt.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "SceneLib/src/LwRaster.h"

namespace kgunrun
{
namespace
{
constexpr float c_fRadiansPerDegree = 0.0174533f;
constexpr float c_fPi = 3.1415927f;
// Size of the contact buffer UpdateCollision fills on the stack; a contact beyond the eighth is
// not looked at in that frame.
constexpr unsigned c_uContacts = 8;
// StartPadVibration, StartPadTimedVibration and StopPadVibration are all given this same key
// together with the gun, so that the stop finds what the start began.
constexpr uint8_t c_u8VibrationKey = 0;

CKSrvCamera* Camera()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

CScreen* Screen()
{
    CScreen* pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr;
    // A screen without rasters counts as no screen, so a caller that gets a pointer may read the
    // frame buffer's size from it.
    return pScreen && pScreen->HasRasters() ? pScreen : nullptr;
}

IKCommonGameManager* GameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    // The class is checked before the static_cast; another kind of game manager gives null, and
    // the callers then leave out damage, health and the usable-object offer.
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)
               : nullptr;
}

CKInput* Input()
{
    return g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
}

// The screen's size in pixels; 0 x 0 without rasters.
void ScreenSize(float& a_rfWidth, float& a_rfHeight)
{
    CScreen* pScreen = Screen();
    a_rfWidth = pScreen ? float(LwRasterGetWidth(pScreen->m_pFrameBufferRaster)) : 0.0f;
    a_rfHeight = pScreen ? float(LwRasterGetHeight(pScreen->m_pFrameBufferRaster)) : 0.0f;
}

CVector3 Normalized(CVector3 const& a_v)
{
    float const f = KVec::Length(a_v);
    // A null vector comes back unchanged instead of being divided by zero. FaceAlong and
    // UpdateCameraDir rely on this: they test the result's length for 0 to learn that there is no
    // direction.
    return f > 0.0f ? KVec::Scale(a_v, 1.0f / f) : a_v;
}

// Turns a_pNode to face along a_vForward (unit) with a level right axis;
// the node is left as it was when a_vForward has no heading on the ground
// (null axes would fold the node).
void FaceAlong(CSGLeaf* a_pNode, CVector3 const& a_vForward)
{
    // The ground heading turned by a quarter. For forward (0, 0, 1) this gives right (1, 0, 0),
    // and the cross product below then gives up (0, 1, 0).
    CVector3 const vRight = Normalized(CVector3(a_vForward.z, 0.0f, -a_vForward.x));
    if (KVec::Length(vRight) == 0.0f)
    {
        return;
    }
    CVector3 const vUp = KVec::Cross(a_vForward, vRight);
    LwMatrix& m = a_pNode->LocalMatrix();
    m.at = LwV3d{a_vForward.x, a_vForward.y, a_vForward.z};
    m.right = LwV3d{vRight.x, vRight.y, vRight.z};
    m.up = LwV3d{vUp.x, vUp.y, vUp.z};
    // The axes have just been overwritten, so the matrix may no longer claim to be the identity.
    m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    if (a_pNode->m_pFrame)
    {
        // The matrix was written in place, which the frame cannot notice by itself; it has to be
        // told to bring its dependants up to date.
        FrameUpdateObjects(a_pNode->m_pFrame);
    }
}

CAnimation* Animation(CAnimationDictionary const* a_pDictionary, unsigned a_uIndex)
{
    // A missing dictionary or an index past its end gives null. SetBaseAnimation and
    // SetCanonAnimation pass that null on, and AnimationEnds treats it as an animation already
    // over.
    return a_pDictionary && a_uIndex < a_pDictionary->m_u32Count ? a_pDictionary->m_ppAnimations[a_uIndex] : nullptr;
}

void Unlock(IKHook* a_pTarget)
{
    // Only tells the target. Emptying the slot and lowering m_uLockedCount stay with the caller,
    // which is why each caller does them next to this call.
    if (a_pTarget && a_pTarget->m_pMirrorLockComponent)
    {
        a_pTarget->m_pMirrorLockComponent->OnKSetUnlocked();
    }
}

bool IsKilledEnemy(IKHook const* a_pHook)
{
    return a_pHook->IsKindOfClass(CKHkLockMachineGun::c_uEnemyIdent) &&
           (a_pHook->m_u32Flags & CKHkLockMachineGun::c_u32EnemyKilled);
}

bool WasRendered(CSGLeaf const* a_pNode)
{
    // Compares the node's stamp with the running frame counter, so a node drawn a frame ago
    // already counts as unseen. A null node counts as unseen too.
    return a_pNode && a_pNode->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
}

bool WasRendered(IKHook const* a_pHook)
{
    return WasRendered(a_pHook->GetSceneLeaf());
}

// The hook refuses a lock this frame (0x402, with the render-frame counter).
bool RefusesLock(IKHook* a_pHook)
{
    // The message takes the counter by address; a local copy is handed over so that the receiver
    // cannot change the global one.
    uint16_t u16Frame = g_ui16ThisRenderFrame;
    return a_pHook->MessageProc(CKHkLockMachineGun::c_usNotLockable, &u16Frame) != 0;
}

// Its lock point: its node's world position unless it answers 0x400 with one of its own.
CVector3 LockPoint(IKHook* a_pHook, CSGLeaf const* a_pNode, IKProjectileType* a_pType)
{
    CKProjectileTypeTargetLock::SAim aim;
    // The answer is preset to the node's position and the message's return value is ignored: a
    // hook that does not fill in the aim keeps this default.
    aim.m_vAim = KMecaWorldPosition(a_pNode);
    aim.m_pType = a_pType;
    a_pHook->MessageProc(CKHkLockMachineGun::c_usAimPoint, &aim);
    return aim.m_vAim;
}

CVector3 LockPoint(IKHook* a_pHook, IKProjectileType* a_pType)
{
    return LockPoint(a_pHook, a_pHook->GetSceneLeaf(), a_pType);
}

// The frame time as a float of the game clock.
float Now(IKTime const* a_pTime)
{
    // Without a clock, time stands at 0 and Delta is 0 as well, so timers, fades and movements
    // that use them simply do not advance.
    return a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
}

float Delta(IKTime const* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}
}  // namespace
}  // namespace kgunrun


// ---- Small chores ----

bool CKHkLockMachineGun::AnimationEnds(CAnimatedNode const* a_pNode, float a_fStep)
{
    if (!a_pNode)
    {
        // A missing node reports no end. The heroes' updates test for the missing node themselves
        // and count it as ended, so that they do not wait here.
        return false;
    }
    // Nothing to play, or nothing of any length, is over at once: the take-over
    // and the leaving wait on these ends, and one that never came would hold
    // the heroes at the gun for ever.
    CAnimation const* pAnimation = a_pNode->m_pNextAnimation;
    return !pAnimation || !(pAnimation->duration > 0.0f) ||
           KIsAnimationEnding(a_pNode->m_fTime, pAnimation->duration, a_fStep);
}

void CKHkLockMachineGun::PlaySound(unsigned a_uSound, bool a_bLoop, float a_fVolume, float a_fPitch)
{
    CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(a_uSound) : nullptr;
    // A loop that is already sounding is left alone, because the sight and heat updates ask for
    // theirs every frame and would restart it each time. Its volume and pitch therefore stay those
    // it was started with. A sound without loop is played anew at every call.
    if (!pSound || (a_bLoop && pSound->IsActive()))
    {
        return;
    }
    pSound->SetLoop(a_bLoop);
    pSound->SetVolume(a_fVolume);
    pSound->SetPitch(a_fPitch);
    pSound->Play(0.0f);
}

void CKHkLockMachineGun::StopSound(unsigned a_uSound)
{
    CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(a_uSound) : nullptr;
    if (pSound && pSound->IsActive())
    {
        // Looping is switched off before the stop, so the sound is not left marked as a loop when
        // it is next played.
        pSound->SetLoop(false);
        pSound->Stop();
    }
}

bool CKHkLockMachineGun::IsSoundPlaying(unsigned a_uSound) const
{
    CKSound const* pSound = m_pSounds ? m_pSounds->GetKSound(a_uSound) : nullptr;
    return pSound && pSound->IsActive();
}

void CKHkLockMachineGun::SetBaseAnimation(unsigned a_uAnimation, float a_fBlend)
{
    // The number is recorded even when there is no animated node or no such animation, since
    // UpdateAnimBase decides by this number and not by what the node plays.
    m_uBaseAnim = a_uAnimation;
    CSGLeaf* pNode = GetSceneLeaf();
    CAnimation* pAnim = kgunrun::Animation(m_pBaseAnims, a_uAnimation);
    if (pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        auto* pBase = static_cast<CAnimatedNode*>(pNode);
        // Blending needs both a positive blend time and an animation to blend to; in the other
        // cases the animation is set outright, and a null one clears it.
        if (a_fBlend > 0.0f && pAnim)
        {
            pBase->BlendNextAnimation(pAnim, CAnimatedNode::EAnimationBlendingType(1), a_fBlend, 0.0f);
        }
        else
        {
            pBase->SetNextAnimation(pAnim, 0.0f);
        }
        // The node's clock belongs to the animation before; left as it was, the new one would
        // start in its middle or count as ended at once.
        pBase->m_fTime = 0.0f;
    }
}

void CKHkLockMachineGun::SetCanonAnimation(unsigned a_uAnimation)
{
    // Recorded even without a canon, as for the base; UpdateAnimCanon uses it to know whether the
    // shot animation (1) is running.
    m_uCanonAnim = a_uAnimation;
    if (m_pCanon)
    {
        m_pCanon->SetNextAnimation(kgunrun::Animation(m_pCanonAnims, a_uAnimation), 0.0f);
        m_pCanon->m_fTime = 0.0f;
    }
}

void CKHkLockMachineGun::AlignCanonWithBase(bool)
{
    CSGLeaf const* pBase = GetSceneLeaf();
    if (!m_pCanon || !pBase)
    {
        return;
    }
    // The base's world axes go into the canon's local matrix, which presumes that the canon has no
    // turned parent. The position is not copied: LockMachineGunPos sets it from the hot spot.
    LwMatrix const& base = KMecaWorldMatrix(*pBase);
    LwMatrix& canon = m_pCanon->LocalMatrix();
    canon.right = base.right;
    canon.up = base.up;
    canon.at = base.at;
    canon.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    if (m_pCanon->m_pFrame)
    {
        FrameUpdateObjects(m_pCanon->m_pFrame);
    }
}

void CKHkLockMachineGun::SightPixel(CVector2& a_rOut) const
{
    float fWidth = 0.0f, fHeight = 0.0f;
    kgunrun::ScreenSize(fWidth, fHeight);
    // The sight's y grows upwards; pixels are counted from the top.
    a_rOut.x = m_fSightX * fWidth;
    // For example, a sight at y 0.75 on a screen 480 pixels high lies at pixel row 0.25 * 480 =
    // 120.
    a_rOut.y = (1.0f - m_fSightY) * fHeight;
}

float CKHkLockMachineGun::Overheat() const
{
    // The upper limit is tested first, so full heat wins even if the warning time is set above it.
    // In between the value rises linearly: with a warning at 4, overheating at 6 and a heat of 5
    // it is (5 - 4) / (6 - 4) = 0.5.
    if (m_fHeat >= m_fOverheatTime)
    {
        return 1.0f;
    }
    if (m_fHeat < m_fOverheatWarnTime)
    {
        return 0.0f;
    }
    // An overheat time at or below the warning would divide by nothing: full heat.
    return m_fOverheatTime > m_fOverheatWarnTime
               ? (m_fHeat - m_fOverheatWarnTime) / (m_fOverheatTime - m_fOverheatWarnTime)
               : 1.0f;
}

// ---- Targets ----

void CKHkLockMachineGun::InitializeTargetLock()
{
    // Empties the slots without telling the hooks that they were unlocked; UnlockAll is the one
    // that notifies them. The count has to follow the emptied slots.
    ClearTargetList(m_apLockTargets, m_apLockMarks, m_apTextures[4]);
    m_uLockedCount = 0;
}

void CKHkLockMachineGun::InitializeShootLock()
{
    ClearTargetList(m_apShootTargets, m_apShootMarks, m_apTextures[6]);
}

void CKHkLockMachineGun::ClearTargetList(IKHook** a_apTargets, CBillboard2d** a_apMarks, CTexture* a_pTexture)
{
    for (unsigned i = 0; i < m_uLockSlots; ++i)
    {
        // Either array may be absent. The marks are switched off along with the slots and get the
        // texture they will show when next enabled.
        if (a_apTargets)
        {
            a_apTargets[i] = nullptr;
        }
        if (CBillboard2d* pMark = a_apMarks ? a_apMarks[i] : nullptr)
        {
            pMark->Disable();
            pMark->SetTexture(a_pTexture);
        }
    }
}

void CKHkLockMachineGun::UnlockAll()
{
    for (unsigned i = 0; m_apLockTargets && i < m_uLockSlots; ++i)
    {
        // The hook is notified while the slot still holds it; empty slots are passed too, as
        // Unlock ignores null.
        kgunrun::Unlock(m_apLockTargets[i]);
        m_apLockTargets[i] = nullptr;
        if (CBillboard2d* pMark = m_apLockMarks ? m_apLockMarks[i] : nullptr)
        {
            pMark->Disable();
        }
    }
    m_uLockedCount = 0;
    // With no slot filled the flag must fall as well, or the next shots would still be fanned out
    // and the marks would keep the texture for a full set.
    m_uFlags &= ~c_u8AllLocked;
}

void CKHkLockMachineGun::DropAllTargets()
{
    // Only the lock list needs notifying: Fire already unlocked a target when it moved it to the
    // shoot list, so the loop below just forgets those.
    UnlockAll();
    for (unsigned i = 0; m_apShootTargets && i < m_uLockSlots; ++i)
    {
        m_apShootTargets[i] = nullptr;
        if (CBillboard2d* pMark = m_apShootMarks ? m_apShootMarks[i] : nullptr)
        {
            pMark->Disable();
        }
    }
}

void CKHkLockMachineGun::EndSequence()
{
    // Index 0 is the sign that no sequence is running; Fire and ScanPlayerPad both read it that
    // way. Lowering the flag ends the three-way shots that belonged to this sequence.
    m_uShotIndex = 0;
    m_uFlags &= ~c_u8AllLocked;
}

void CKHkLockMachineGun::DropUnseenTargets()
{
    for (unsigned i = 0; i < m_uLockSlots && m_apLockTargets; ++i)
    {
        // A reference to the slot itself, so that assigning null below empties the list and not a
        // copy.
        IKHook*& rpLock = m_apLockTargets[i];
        if (rpLock && (!kgunrun::WasRendered(rpLock) || kgunrun::RefusesLock(rpLock)))
        {
            kgunrun::Unlock(rpLock);
            rpLock = nullptr;
            // The count is unsigned and is kept from wrapping round below 0.
            m_uLockedCount = m_uLockedCount ? uint8_t(m_uLockedCount - 1) : 0;
        }
        IKHook*& rpShot = m_apShootTargets[i];
        // Targets already shot at are also dropped once they are killed enemies. No unlock is sent
        // here, since Fire sent it when the target entered this list.
        if (rpShot && (!kgunrun::WasRendered(rpShot) || kgunrun::RefusesLock(rpShot) || kgunrun::IsKilledEnemy(rpShot)))
        {
            rpShot = nullptr;
        }
    }
}

CVector3 CKHkLockMachineGun::Get3DPosFrom2DPos(CVector2 const& a_vPos, float a_fDistance) const
{
    CKSrvCamera const* pCamera = kgunrun::Camera();
    if (!pCamera)
    {
        return CVector3();
    }
    // Width of the view plane one unit ahead of the camera: a field of view of 90 degrees gives 2
    // * tan(45) = 2.
    float const fTan = 2.0f * std::tan(pCamera->m_fFinalFieldOfView * 0.5f * kgunrun::c_fRadiansPerDegree);
    // The offset from the middle of the screen, counted against x because the camera's right axis
    // runs towards the screen's left. With a width of 2, x = 0.75 gives -0.5. The offsets are
    // those of the plane one unit ahead, which is the distance FindTarget passes.
    float const fRight = (0.5f - a_vPos.x) * fTan;
    float const fUp = (a_vPos.y - 0.5f) * fTan * pCamera->GetHeightToWidthRatio();
    CVector3 v = KVec::Add(pCamera->m_vCurrentPosition, KVec::Scale(pCamera->m_vCurrentAt, a_fDistance));
    v = KVec::Add(v, KVec::Scale(pCamera->m_vCurrentRight, fRight));
    return KVec::Add(v, KVec::Scale(pCamera->m_vCurrentUp, fUp));
}

void CKHkLockMachineGun::FindTarget(IKTime*)
{
    CScreen* pScreen = kgunrun::Screen();
    CKSrvCamera* pCamera = kgunrun::Camera();
    // No lock distance: nothing is ever near enough to lock.
    if (!(m_uFlags & c_u8LockMode) || !pScreen || !pCamera || m_fLockDistance <= 0.0f || !m_apLockTargets)
    {
        return;
    }
    // The search runs in three steps: the sight is turned into a pixel and a world point, the
    // services are fetched once for all candidates, then enemies and mecas are handed one by one
    // to FindTargetLockable until the slots are full.
    CVector2 vSight;
    SightPixel(vSight);
    float fWidth = 0.0f, fHeight = 0.0f;
    kgunrun::ScreenSize(fWidth, fHeight);
    // The radius is given as a part of the screen's diagonal. On 640 x 480 the diagonal is 800
    // pixels, so 0.05 means 40 pixels around the sight.
    float const fRadius = m_fLockRadius * std::sqrt(fWidth * fWidth + fHeight * fHeight);
    CVector3 vCamera = pCamera->m_vCurrentPosition;
    // The lines of sight start from this point under the sight, one unit in front of the camera,
    // and not from the camera itself.
    CVector3 vFrom = Get3DPosFrom2DPos(CVector2{m_fSightX, m_fSightY}, 1.0f);
    // Once every slot is taken no further hook can be locked: the search stops.
    unsigned uFree = 0;
    for (unsigned i = 0; i < m_uLockSlots; ++i)
    {
        uFree += m_apLockTargets[i] ? 0 : 1;
    }
    // These members hold their values only for the length of this search. FindTargetLockable reads
    // them, and looks the services up itself when they are null.
    m_pSearchCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    m_pSearchScreen = pScreen;
    m_fSearchWidth = fWidth;
    m_fSearchHeight = fHeight;
    auto Try = [&](IKHook* a_pHook) {
        // FindTargetLockable returns nothing, so a change of the count is what shows that a slot
        // was taken.
        uint8_t const uBefore = m_uLockedCount;
        FindTargetLockable(a_pHook, vSight, vCamera, fRadius, vFrom);
        uFree -= m_uLockedCount != uBefore ? 1 : 0;
    };
    if (IKGrpEnemy const* pEnemies = IKHkEnemy::GetGroupEnemy(); pEnemies && pEnemies->m_ppSpawned)
    {
        // The list is read up to its first null entry. Enemies come before the mecas and so get
        // the free slots first.
        for (unsigned i = 0; uFree && i < IKGrpEnemy::c_uSpawnedSlots && pEnemies->m_ppSpawned[i]; ++i)
        {
            Try(pEnemies->m_ppSpawned[i]);
        }
    }
    if (CKGrpMeca const* pMecas = CKGrpMeca::GetLevelMecaGroup(); pMecas && pMecas->m_ppLockableMecas)
    {
        for (uint32_t i = 0; uFree && i < CKGrpMeca::c_u32LockableSize && pMecas->m_ppLockableMecas[i]; ++i)
        {
            // The gun may stand in the list of lockable mecas itself and must not lock onto
            // itself.
            if (pMecas->m_ppLockableMecas[i] != this)
            {
                Try(pMecas->m_ppLockableMecas[i]);
            }
        }
    }
    // Cleared so that a later call from elsewhere does not use pointers and sizes of a search that
    // is over.
    m_pSearchCollision = nullptr;
    m_pSearchScreen = nullptr;
}

void CKHkLockMachineGun::FindTargetLockable(IKHook* a_pHook, CVector2& a_vSight, CVector3& a_vCamera, float a_fRadius,
                                            CVector3& a_vFrom)
{
    // The tests go from cheap to dear: drawn this frame, willing to be locked, in front of the
    // camera, near the sight, near enough, a free slot, and last the collision query. A null hook
    // is caught by the first test through its null node.
    CSGLeaf const* pNode = a_pHook ? a_pHook->GetSceneLeaf() : nullptr;
    if (!kgunrun::WasRendered(pNode) || kgunrun::RefusesLock(a_pHook))
    {
        return;
    }
    CVector3 const vPoint = kgunrun::LockPoint(a_pHook, pNode, m_pProjectile);
    CScreen* pScreen = m_pSearchScreen ? m_pSearchScreen : kgunrun::Screen();
    if (!pScreen)
    {
        return;
    }
    CVector3 vView;
    pScreen->WorldToView(vPoint, vView);
    // Behind the camera a point projects mirrored onto the screen.
    if (vView.z <= 0.0f)
    {
        return;
    }
    // The pixel as the screen's projection gives it, from the view point at hand.
    float fWidth = m_fSearchWidth, fHeight = m_fSearchHeight;
    if (!m_pSearchScreen)
    {
        kgunrun::ScreenSize(fWidth, fHeight);
    }
    // Dividing by the depth gives parts of the screen, which the size turns into pixels: x 1 at
    // depth 2 on a width of 640 is pixel 320. The result is measured from the sight's pixel.
    float const fDx = vView.x / vView.z * fWidth - a_vSight.x, fDy = vView.y / vView.z * fHeight - a_vSight.y;
    // Squares are compared to spare a root; a point exactly on the circle still counts. The lock
    // distance is measured from the camera and not from the gun.
    if (fDx * fDx + fDy * fDy > a_fRadius * a_fRadius || KVec::Length(KVec::Sub(vPoint, a_vCamera)) > m_fLockDistance)
    {
        return;
    }
    // Only the few hooks near the sight reach the slots: held already, or no
    // slot free (the lowest free one is taken), and nothing more is asked.
    unsigned uFree = m_uLockSlots;
    for (unsigned i = 0; i < m_uLockSlots; ++i)
    {
        // Both lists are searched: a hook that was shot at stays in the shoot list for a while and
        // must not be locked a second time during it.
        if (m_apLockTargets[i] == a_pHook || m_apShootTargets[i] == a_pHook)
        {
            return;
        }
        // uFree equal to the number of slots means none found yet, so only the first empty slot is
        // noted.
        if (!m_apLockTargets[i] && uFree == m_uLockSlots)
        {
            uFree = i;
        }
    }
    if (uFree == m_uLockSlots)
    {
        return;
    }
    // The line of sight, without the gun's meshes and the target's own.
    ICollisionMesh* pOwn = nullptr;
    // The hook may put its own mesh here; if it does not answer, the pointer stays null and is
    // passed over below.
    a_pHook->MessageProc(c_usOwnMesh, &pOwn);
    ICollisionMesh* apOff[3] = {m_apCollisionMeshes[0], m_apCollisionMeshes[1], pOwn};
    bool abWasOn[3] = {};
    for (unsigned i = 0; i < 3; ++i)
    {
        // Remembers which meshes were active, so that one already switched off by someone else is
        // not switched on afterwards.
        abWasOn[i] = apOff[i] && (apOff[i]->m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
        if (abWasOn[i])
        {
            apOff[i]->SetActive(false);
        }
    }
    bool bHidden = false;
    CKSrvCollision* pCollision = m_pSearchCollision;
    if (!pCollision && g_pYellowPages)
    {
        pCollision = g_pYellowPages->GetServiceCollision();
    }
    if (pCollision)
    {
        // The second member is the whole way from the start to the lock point and not a unit
        // direction.
        CLine const line{a_vFrom, KVec::Sub(vPoint, a_vFrom)};
        CGroundEdgeDatasOut out;
        bHidden = pCollision->FindBestIntersectionWithGroundEdges(line, 0.0f, out, false, nullptr, true);
    }
    // The meshes come back before the test for a hidden target returns; otherwise each hidden
    // candidate would leave the gun and itself without collision.
    for (unsigned i = 0; i < 3; ++i)
    {
        if (abWasOn[i])
        {
            apOff[i]->SetActive(true);
        }
    }
    if (bHidden)
    {
        return;
    }
    // From here on the target is locked: slot, notice to the hook and count change together, and
    // UnlockAll, DropUnseenTargets, UpdateLockPos and Fire undo them.
    m_apLockTargets[uFree] = a_pHook;
    if (a_pHook->m_pMirrorLockComponent)
    {
        a_pHook->m_pMirrorLockComponent->OnKSetLocked();
    }
    ++m_uLockedCount;
}

void CKHkLockMachineGun::UpdateLockPos(CBillboard2d* a_pMark, IKHook** a_ppTarget, IKTime*, bool a_bSound)
{
    IKHook*& rpTarget = *a_ppTarget;
    CSGLeaf const* pNode = rpTarget ? rpTarget->GetSceneLeaf() : nullptr;
    // A hook whose node is gone or hidden loses its slot. a_bSound also tells which list this is:
    // true for the lock list, whose targets must be notified and counted down, false for the shoot
    // list, where that has already happened.
    if (rpTarget && (!pNode || pNode->IsHidden()))
    {
        if (a_bSound)
        {
            kgunrun::Unlock(rpTarget);
            m_uLockedCount = m_uLockedCount ? uint8_t(m_uLockedCount - 1) : 0;
        }
        rpTarget = nullptr;
    }
    if (!a_pMark)
    {
        return;
    }
    CScreen* pScreen = kgunrun::Screen();
    // With no target or no screen there is nowhere to draw. Switching the mark off also makes the
    // next lock in this slot sound again.
    if (!rpTarget || !pScreen)
    {
        a_pMark->Disable();
        return;
    }
    CVector2 vPixel;
    // The pixel is turned into parts of the screen for the mark: on 640 x 480, pixel (160, 120)
    // becomes (0.25, 0.75).
    pScreen->WorldToScreen(kgunrun::LockPoint(rpTarget, m_pProjectile), vPixel);
    float fWidth = 0.0f, fHeight = 0.0f;
    kgunrun::ScreenSize(fWidth, fHeight);
    // Pixels count from the top, 2D nodes from the bottom.
    a_pMark->SetPos(CVector2{vPixel.x / fWidth, 1.0f - vPixel.y / fHeight});
    // Enabling happens just at the change from no target to a target, so the sound is heard once
    // for each new lock and not every frame.
    if (!a_pMark->IsEnabled())
    {
        a_pMark->Enable();
        if (a_bSound)
        {
            PlaySound(eSoundLocked, false);
        }
    }
}

void CKHkLockMachineGun::UpdateLock(IKTime* a_pTime)
{
    // Starts false without slots, so a gun that cannot lock does not count as fully locked.
    bool bAll = m_uLockSlots > 0 && m_apLockTargets;
    for (unsigned i = m_uLockSlots; m_apLockTargets && i-- > 0;)
    {
        // Must come before the test on the next line, because it can empty the slot.
        UpdateLockPos(m_apLockMarks ? m_apLockMarks[i] : nullptr, &m_apLockTargets[i], a_pTime, true);
        bAll = bAll && m_apLockTargets[i];
    }
    for (unsigned i = m_uLockSlots; m_apShootTargets && i-- > 0;)
    {
        UpdateLockPos(m_apShootMarks ? m_apShootMarks[i] : nullptr, &m_apShootTargets[i], a_pTime, false);
    }
    if (bAll)
    {
        // Only raised here and not lowered when a slot empties. Fire empties the slots one after
        // the other, and the flag has to stand until EndSequence for the later shots of a full set
        // to be fanned out too.
        m_uFlags |= c_u8AllLocked;
    }
}

void CKHkLockMachineGun::UpdateLockLook()
{
    CKSrvCamera const* pCamera = kgunrun::Camera();
    // An empty magazine takes precedence over a full set of locks. Targets already shot at use the
    // same texture as the empty magazine.
    CTexture* pLockTexture = m_iAmmo == 0                 ? m_apTextures[5]
                             : (m_uFlags & c_u8AllLocked) ? m_apTextures[6]
                                                          : m_apTextures[4];
    for (unsigned i = 0; i < m_uLockSlots; ++i)
    {
        for (bool bShoot : {false, true})
        {
            CBillboard2d* pMark = bShoot ? (m_apShootMarks ? m_apShootMarks[i] : nullptr)
                                         : (m_apLockMarks ? m_apLockMarks[i] : nullptr);
            IKHook* pTarget = bShoot ? (m_apShootTargets ? m_apShootTargets[i] : nullptr)
                                     : (m_apLockTargets ? m_apLockTargets[i] : nullptr);
            if (!pMark)
            {
                continue;
            }
            pMark->SetTexture(bShoot ? m_apTextures[5] : pLockTexture);
            if (pTarget && pCamera)
            {
                CVector3 const d = KVec::Sub(kgunrun::LockPoint(pTarget, m_pProjectile), pCamera->m_vCurrentPosition);
                // Height is left out of the distance. The mark shrinks linearly with it: at half
                // the lock distance its size is 1 - 0.9 * 0.5 = 0.55, at the full distance 0.1.
                float const fDistance = std::sqrt(d.x * d.x + d.z * d.z);
                // No lock distance: the marks keep their size.
                float const fScale = m_fLockDistance > 0.0f ? 1.0f - 0.9f * fDistance / m_fLockDistance : 1.0f;
                pMark->SetBillboardSize(CVector2{m_fMarkWidth * fScale, m_fMarkHeight * fScale});
            }
        }
    }
}

// ---- Shots ----

void CKHkLockMachineGun::Fire(IKTime* a_pTime)
{
    // A request starts a sequence, and later calls carry it on by m_uShotIndex, at most one target
    // per call. With two locked slots the first call fires at slot 0; after the spacing the second
    // fires at slot 1, adds the straight shot and ends the sequence.
    bool const bRequest = (m_uFlags & c_u8FireRequest) != 0;
    if (m_iAmmo == 0)
    {
        // Out of ammunition: a request or a running sequence is given up and the held targets are
        // released. Without either, the locks are left as they are.
        if (bRequest || m_uShotIndex != 0)
        {
            UnlockAll();
            EndSequence();
        }
        return;
    }
    // No slots: no sequence, only the straight shot of a request.
    float const fSpacing = m_uLockSlots ? c_fShotSpacing / float(m_uLockSlots) : 0.0f;
    float const fNow = kgunrun::Now(a_pTime);
    bool const bSequence = m_uShotIndex != 0 && m_uLockSlots && fNow - m_fLastShotTime > fSpacing;
    if (!bRequest && !bSequence)
    {
        return;
    }
    // Also the start of the repeat delay that ScanPlayerPad waits for before its next request.
    m_fLastShotTime = fNow;
    CVector3 vMuzzle;
    // Without a usable muzzle hot spot the shots leave from the canon's own position.
    if (!m_pMuzzleHotSpot || !m_pMuzzleHotSpot->ComputeHotSpotWorldPosition(vMuzzle))
    {
        vMuzzle = KMecaWorldPosition(m_pCanon);
    }
    // One unit is spent per call and not per projectile: the three shots of a fan and the closing
    // straight shot cost nothing extra. An unlimited supply is not counted down.
    if (m_iAmmo > 0)
    {
        --m_iAmmo;
        if (m_pAmmoCounter)
        {
            // The count travels as the data value itself.
            m_pAmmoCounter->MessageProc(c_usSetAmmo, reinterpret_cast<void*>(uintptr_t(uint32_t(m_iAmmo))));
        }
    }
    CVector3 const vForward = m_pCanon ? kgunrun::Normalized(CVector3(KMecaWorldMatrix(*m_pCanon).at)) : m_vForward;
    if (bRequest)
    {
        // ScanPlayerPad clears the request in the next frame while the sequence may run on, so its
        // origin has to be kept until the last slot.
        m_bRequestedSequence = true;
    }
    // Empty, hidden or killed slots are skipped within the same call and cost no waiting time.
    // With nothing locked the loop runs to the end at once and only the straight shot leaves.
    while (m_uShotIndex < m_uLockSlots && m_apLockTargets)
    {
        uint8_t const u = m_uShotIndex++;
        IKHook* pTarget = m_apLockTargets[u];
        CSGLeaf const* pNode = pTarget ? pTarget->GetSceneLeaf() : nullptr;
        if (!pTarget || !pNode || pNode->IsHidden() || kgunrun::IsKilledEnemy(pTarget))
        {
            continue;
        }
        // The target moves from the lock list to the same place in the shoot list. Its mark
        // changes with it, and FindTargetLockable still finds it and will not lock it again.
        m_apLockTargets[u] = nullptr;
        m_uLockedCount = m_uLockedCount ? uint8_t(m_uLockedCount - 1) : 0;
        m_apShootTargets[u] = pTarget;
        kgunrun::Unlock(pTarget);
        if (pTarget->m_pMirrorLockComponent)
        {
            // Set after the unlock, so the component first learns of its release and then carries
            // the note that it was shot at.
            pTarget->m_pMirrorLockComponent->m_bShot = true;
        }
        bool const bAll = (m_uFlags & c_u8AllLocked) != 0;
        // With every slot locked, three projectiles go to the same target: straight, and turned by
        // plus and minus 45 degrees. A forward of (0, 0, 1) turned by plus 45 becomes (0, -0.707,
        // 0.707).
        float const afAngles[3] = {0.0f, kgunrun::c_fPi / 4.0f, -kgunrun::c_fPi / 4.0f};
        for (unsigned k = 0; k < (bAll ? 3u : 1u); ++k)
        {
            // About the world x axis.
            float const c = std::cos(afAngles[k]), s = std::sin(afAngles[k]);
            CVector3 const vDir = kgunrun::Normalized(
                CVector3(vForward.x, vForward.y * c - vForward.z * s, vForward.y * s + vForward.z * c));
            if (m_pProjectile)
            {
                m_pProjectile->FireFrom(vMuzzle, vDir, m_fProjectileSpeed, this, pTarget, nullptr);
            }
            PlaySound(eSoundShot, false);
        }
        // The next target has to wait for the spacing, which is checked at the top of a later
        // call.
        break;
    }
    if (m_uShotIndex >= m_uLockSlots)
    {
        // The straight shot closes the sequence the release started.
        if (m_bRequestedSequence)
        {
            if (m_pProjectile)
            {
                m_pProjectile->FireFrom(vMuzzle, vForward, m_fProjectileSpeed, this, nullptr);
            }
            PlaySound(eSoundShot, false);
        }
        m_bRequestedSequence = false;
        EndSequence();
    }
}

void CKHkLockMachineGun::UpdateRefill()
{
    int32_t iAmmo = c_i32Unlimited;
    // The counter answers 0 when it filled in the value. No counter, or any other answer, means
    // unlimited ammunition, even if the variable was touched.
    if (!m_pAmmoCounter || m_pAmmoCounter->MessageProc(c_usGetAmmo, &iAmmo) != 0)
    {
        iAmmo = c_i32Unlimited;
    }
    m_iAmmo = iAmmo;
}

void CKHkLockMachineGun::UpdateSightLook(IKTime* a_pTime)
{
    if (!m_pSight)
    {
        return;
    }
    // While the cause lasts the timer is set anew each frame, so the look stays for c_fSightLook
    // after the shot, the empty magazine or the overheating has passed.
    if ((m_uFlags & c_u8FireRequest) || m_iAmmo == 0 || m_fHeat >= m_fOverheatTime)
    {
        m_pSight->SetTexture(m_apTextures[2]);
        m_fSightLookTimer = c_fSightLook;
        return;
    }
    if (m_fSightLookTimer > 0.0f)
    {
        m_fSightLookTimer -= kgunrun::Delta(a_pTime);
        m_pSight->SetTexture(m_apTextures[2]);
        return;
    }
    bool const bLock = (m_uFlags & c_u8LockMode) != 0;
    // Outside lock mode the plain texture shows, even if the flag for a full set is still up
    // during a sequence.
    m_pSight->SetTexture(bLock && (m_uFlags & c_u8AllLocked) ? m_apTextures[3] : bLock ? m_apTextures[1] : m_apTextures[0]);
}

// ---- Heat and hits ----

void CKHkLockMachineGun::UpdateRacing(IKTime* a_pTime)
{
    float const fDt = kgunrun::Delta(a_pTime);
    // Heat is time in seconds of the game clock: it grows while the player is locking or while the
    // volume sleeps after a hit, and falls to 0 at once otherwise.
    m_fHeat = (m_uFlags & c_u8LockMode) || !m_bVolumeAwake ? m_fHeat + fDt : 0.0f;
    CKInput* pInput = kgunrun::Input();
    float c = 0.0f;
    float fShake = 0.0f;
    if (m_fHeat >= m_fOverheatTime)
    {
        // Overheated: locks and shoot targets are lost, and the sequence ends without its closing
        // straight shot, because the request note is cleared too.
        fShake = m_fOverheatShake;
        DropAllTargets();
        EndSequence();
        m_bRequestedSequence = false;
        if (pInput)
        {
            pInput->StartPadVibration(this, kgunrun::c_u8VibrationKey, 0, 0, 255);
        }
        c = 1.0f;
    }
    else if (m_fHeat >= m_fOverheatWarnTime)
    {
        c = Overheat();
        if (pInput)
        {
            // A short vibration renewed at each update, growing with the heat: c = 0.5 gives a
            // strength of 127. The cap keeps the value within a byte.
            pInput->StartPadTimedVibration(this, kgunrun::c_u8VibrationKey, 0, 0, uint8_t(std::min(255.0f, 255.0f * c)), 0.1f);
        }
        fShake = m_fWarnShake * c;
    }
    else
    {
        if (pInput)
        {
            // Below the warning the vibration is ended here; the one started at overheating has no
            // time of its own.
            pInput->StopPadVibration(this, kgunrun::c_u8VibrationKey);
        }
        StopSound(eSoundOverheat);
        return;
    }
    // The random number from 0 to 1 is stretched to -1 to 1, so the sight shakes evenly to both
    // sides. It may leave the screen here; the clamp in UpdateSightPos brings it back.
    m_fSightX += (KRandUnit(KRandK()) * 2.0f - 1.0f) * fShake;
    m_fSightY += (KRandUnit(KRandK()) * 2.0f - 1.0f) * fShake;
    if (!IsSoundPlaying(eSoundOverheat))
    {
        PlaySound(eSoundOverheat, true, std::min(c, 1.0f), 0.5f + c);
    }
}

bool CKHkLockMachineGun::UpdateCollision(IKTime* a_pTime)
{
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    IKCommonGameManager* pManager = kgunrun::GameManager();
    if (m_bVolumeAwake)
    {
        // The volume has two phases. Awake, the first foreign contact counts as a hit and puts it
        // to sleep; asleep, a timer runs for m_fHitSleepTime and wakes it. One touch that lasts
        // therefore does not do damage in every frame.
        SMecaContact aContacts[kgunrun::c_uContacts];
        unsigned const uCount = pOutlet->Contacts(m_pVolume, aContacts, kgunrun::c_uContacts);
        for (unsigned i = 0; i < uCount; ++i)
        {
            // Contacts without an owner and those of the gun itself are no hits.
            if (aContacts[i].m_pOwner && aContacts[i].m_pOwner != this)
            {
                m_fHitTimer = 0.0f;
                if (CKSrvCamera* pCamera = kgunrun::Camera())
                {
                    pCamera->Quake(&m_oQuake);
                }
                pOutlet->WakeVolumeForAll(m_pVolume, false);
                m_bVolumeAwake = false;
                if (pManager)
                {
                    pManager->ExtPlayerTakeDamage(m_uDamage);
                }
                // One hit per call, however many things touch the volume at the same time.
                break;
            }
        }
    }
    else
    {
        m_fHitTimer += kgunrun::Delta(a_pTime);
        if (m_fHitTimer >= m_fHitSleepTime)
        {
            pOutlet->WakeVolumeForAll(m_pVolume, true);
            m_bVolumeAwake = true;
        }
    }
    if (pManager && pManager->ExtPlayerGetTotalHealth() == 0 && m_pUser)
    {
        // With no health left the user is sent away from the gun; the false tells the caller that
        // the use has ended in the middle of its update.
        MessageProc(c_usGiveUp, m_pUser);
        return false;
    }
    return true;
}

// ---- The stick, the sight and the view ----

bool CKHkLockMachineGun::ScanPlayerPad(IKTime* a_pTime)
{
    // A request lives for one frame: it is taken back here before the pad is read, so Fire and the
    // animations have to run after this call to see it.
    m_uFlags &= ~c_u8FireRequest;
    IKHkHero const* pUser = m_pUser;
    if (!pUser)
    {
        return true;
    }
    if (pUser->ExtGetJoyJump())
    {
        // The jump button is the wish to leave the gun; this is the one case that answers false.
        return false;
    }
    CKSrvCamera const* pCamera = kgunrun::Camera();
    CVector3 const vAt = pCamera ? pCamera->m_vCurrentAt : CVector3(0.0f, 0.0f, 1.0f);
    float const fGround = std::sqrt(vAt.x * vAt.x + vAt.z * vAt.z);
    // The camera's heading on the ground as a unit vector (a, b). A camera looking straight up or
    // down has none, and world z stands in for it.
    float const a = fGround > 0.0f ? vAt.x / fGround : 0.0f;
    float const b = fGround > 0.0f ? vAt.z / fGround : 1.0f;
    CVector3 const vStick = pUser->ExtGetJoyDir();
    m_uStickIntensity = pUser->ExtGetJoyIntensity();
    // The stick's angle about the vertical as the heroes' stick turns it
    // (from world x towards z), so that (f, g) is minus the stick's direction
    // and x, y are its screen right and up components.
    float const fAngle = std::atan2(vStick.z, vStick.x) + kgunrun::c_fPi;
    float const g = std::sin(fAngle), f = std::cos(fAngle);
    float const n = float(m_uStickIntensity);
    // The stick's direction is turned into the camera's frame. Looking along z (a = 0, b = 1) with
    // the stick at (0, 0, 1) and an intensity of 255, f is 0 and g is -1, so fX is 0 and fY is
    // -255, which becomes 255 below unless the setting is inverted: the sight rises.
    float const fX = (f * b - g * a) * n;
    float fY = (f * a + g * b) * n;
    // Only the up-down axis follows the pad's inversion setting.
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (!pManager || !pManager->ExtIsPadUpDownInverted())
    {
        fY = -fY;
    }
    float const fHeld = pUser->ExtGetJoyActionTimePressed();
    float const fNow = kgunrun::Now(a_pTime);
    // Releasing the button fires, holding it locks. During a sequence neither happens, whatever
    // the button does.
    if (fHeld == 0.0f || m_uShotIndex != 0)
    {
        // If the release comes before the repeat delay is over, lock mode stays on and the request
        // follows as soon as the delay has passed.
        if ((m_uFlags & c_u8LockMode) && fNow - m_fLastShotTime > m_fFireRepeatDelay && m_uShotIndex == 0)
        {
            // Request on and lock mode off in one step, so FindTarget adds no targets while the
            // sequence fires.
            m_uFlags = uint8_t((m_uFlags | c_u8FireRequest) & ~c_u8LockMode);
            m_fLastShotTime = fNow;
        }
    }
    else if (m_uShotIndex == 0)
    {
        m_uFlags |= c_u8LockMode;
    }
    m_afStick[0] = fX * c_fStick;
    m_afStick[1] = fY * c_fStick;
    return true;
}

void CKHkLockMachineGun::UpdateSightPos(IKTime* a_pTime)
{
    float const fDt = kgunrun::Delta(a_pTime);
    // Both axes run through the same loop: a target speed is chosen from the stick and the
    // position, the speed is smoothed towards it, and the position follows. Without a sight its
    // half size is 0 and the position may reach the screen's very edge.
    CVector2 const vHalf = m_pSight ? CVector2{m_pSight->m_vSize.x * 0.5f, m_pSight->m_vSize.y * 0.5f} : CVector2{};
    float* const apfPos[2] = {&m_fSightX, &m_fSightY};
    CSmoothedFloat32Linear* const apSpeed[2] = {&m_oSightSpeedX, &m_oSightSpeedY};
    float const afMargin[2] = {m_fMarginX, m_fMarginY};
    float const afHalf[2] = {vHalf.x, vHalf.y};
    bool bMoved = false;
    for (unsigned i = 0; i < 2; ++i)
    {
        float& x = *apfPos[i];
        CSmoothedFloat32Linear& rSpeed = *apSpeed[i];
        float const s = m_afStick[i];
        float const fMargin = afMargin[i];
        float const e = afHalf[i];
        // Half way between the sight's edge stop and the inner end of the margin. With a half size
        // of 0.05 and a margin of 0.25 it is 0.15.
        float const m = (e + fMargin) * 0.5f;
        rSpeed.m_fSpeed = m_fSightAcceleration;
        if (s != 0.0f)
        {
            rSpeed.m_fTarget = s * m_fSightSpeed;
        }
        else if (x < fMargin)
        {
            if (x <= e)
            {
                // A sight released at the very edge stays there, and UpdateCameraDir goes on
                // turning the view.
                rSpeed.m_fTarget = rSpeed.m_fCurrent = 0.0f;
            }
            else
            {
                // Released within the margin, the sight drifts back towards the middle, slower as
                // it nears the margin's end. With the numbers above, x = 0.1 gives full speed and
                // x = 0.2 gives (0.25 - 0.2) / (0.25 - 0.15) = half.
                rSpeed.m_fTarget = m_fSightSpeed * (x > m && fMargin > m ? (fMargin - x) / (fMargin - m) : 1.0f);
            }
        }
        else if (x > 1.0f - fMargin)
        {
            if (x >= 1.0f - e)
            {
                rSpeed.m_fTarget = rSpeed.m_fCurrent = 0.0f;
            }
            else
            {
                float const fInner = 1.0f - m;
                // The mirror image for the far side: fInner is 0.85, and x = 0.8 gives (0.8 -
                // 0.75) / 0.1 = half speed back.
                rSpeed.m_fTarget = -m_fSightSpeed * (x < fInner && fMargin > m ? (x - (1.0f - fMargin)) / (fMargin - m) : 1.0f);
            }
        }
        else
        {
            rSpeed.m_fTarget = 0.0f;
        }
        float const fSpeed = rSpeed.UpdateCurrentValue(fDt);
        float const fBefore = x;
        // The sight stays whole on the screen. The maximum keeps the upper bound from falling
        // below the lower one when the sight is larger than the screen, which std::clamp does not
        // allow.
        x = std::clamp(x + fSpeed * fDt, e, std::max(e, 1.0f - e));
        // Compared after the clamp, so pushing against the edge is no movement and lets the
        // turning sound stop.
        bMoved = bMoved || x != fBefore;
    }
    // The callback is given y counted from the top, the other way round from m_fSightY.
    qCZ4HudBridge::GetHudCallback()->OnKUpdatePosCanonAim(m_fSightX, 1.0f - m_fSightY);
    if (m_pSight)
    {
        m_pSight->SetPos(CVector2{m_fSightX, m_fSightY});
        // The sight leans with its sideways speed, but only while the stick is pushed sideways.
        m_pSight->m_fAngle = m_afStick[0] != 0.0f ? m_oSightSpeedX.m_fCurrent * 40.0f : 0.0f;
    }
    m_bSightMoved = bMoved;
    if (bMoved)
    {
        PlaySound(eSoundTurn, true, std::min(float(m_uStickIntensity) / 255.0f, 1.0f));
    }
    else
    {
        StopSound(eSoundTurn);
    }
}

void CKHkLockMachineGun::UpdateCameraDir(IKTime* a_pTime)
{
    float const fDt = kgunrun::Delta(a_pTime);
    float const e = m_pSight ? m_pSight->m_vSize.x * 0.5f : 0.0f;
    float const ey = m_pSight ? m_pSight->m_vSize.y * 0.5f : 0.0f;
    // k: 1 near the edge, falling to 0 at the margin's inner half.
    auto const Factor = [](float a_fInto, float a_fMargin, float a_fHalf) {
        // With a margin of 0.25 and a half size of 0.05, fInner is 0.1. A sight 0.2 from the edge
        // is 0.05 deep and turns the view at half speed; at 0.1 from the edge it turns at full
        // speed.
        float const fInner = a_fMargin - (a_fHalf + a_fMargin) * 0.5f;  // margin − m
        float const fDepth = a_fMargin - a_fInto;                       // distance past the margin's start
        return fInner > 0.0f && fDepth < fInner ? std::max(0.0f, fDepth / fInner) : 1.0f;
    };
    // Kept before any change, because a gun that stands still is turned below by the difference
    // between the new and the old angles.
    m_fPreviousYaw = m_fYaw;
    m_fPreviousPitch = m_fPitch;
    if (m_fSightX < m_fMarginX)
    {
        m_fYaw -= Factor(m_fSightX, m_fMarginX, e) * m_fTurnSpeed * fDt;
    }
    else if (m_fSightX > 1.0f - m_fMarginX)
    {
        m_fYaw += Factor(1.0f - m_fSightX, m_fMarginX, e) * m_fTurnSpeed * fDt;
    }
    // A limit of 180 or more means free turning, and the angle is kept above -180 and up to 180:
    // 181 becomes -179.
    if (m_fYawLimit >= 180.0f)
    {
        while (m_fYaw > 180.0f)
        {
            m_fYaw -= 360.0f;
        }
        while (m_fYaw <= -180.0f)
        {
            m_fYaw += 360.0f;
        }
    }
    else
    {
        // The maximum keeps the bounds in order for a negative limit.
        m_fYaw = std::clamp(m_fYaw, -m_fYawLimit, std::max(-m_fYawLimit, m_fYawLimit));
    }
    float fStep = 0.0f;
    if (m_fSightY > 1.0f - m_fMarginY)
    {
        // The top of the screen lowers the pitch and the bottom raises it, so m_fPitchMin bounds
        // the look upwards.
        fStep = -Factor(1.0f - m_fSightY, m_fMarginY, ey) * m_fTurnSpeed * fDt;
    }
    else if (m_fSightY < m_fMarginY)
    {
        fStep = Factor(m_fSightY, m_fMarginY, ey) * m_fTurnSpeed * fDt;
    }
    // A step that would leave the range is dropped whole and not shortened, so the pitch can come
    // to rest just short of a limit.
    if (m_fPitch + fStep >= m_fPitchMin && m_fPitch + fStep <= m_fPitchMax)
    {
        m_fPitch += fStep;
    }
    if (!m_pCameraTarget)
    {
        return;
    }
    float fYaw = m_fYaw - m_fPreviousYaw;
    float fPitch = m_fPitch - m_fPreviousPitch;
    if (Travels())  // the target was reset to the base's axes by UpdateMove
    {
        // The reset took away all earlier turning, so the full angles are applied and not just
        // this frame's share. UpdateMove therefore has to come first in the frame.
        fYaw = m_fYaw;
        fPitch = m_fPitch;
    }
    // Takes the short way over the wrap: from 179 to -179 the difference is -358, which becomes 2.
    if (fYaw > 180.0f)
    {
        fYaw -= 360.0f;
    }
    else if (fYaw < -180.0f)
    {
        fYaw += 360.0f;
    }
    CVector3 const vPivot(m_pCameraTarget->LocalMatrix().pos);
    if (fYaw != 0.0f)
    {
        // Turned about its own position, so the yaw changes the axes and not the place.
        m_pCameraTarget->RotateAround(vPivot, CVector3(0.0f, 1.0f, 0.0f), -fYaw);
    }
    if (fPitch != 0.0f)
    {
        // About the target's own right axis, as it stands after the yaw: the
        // world's x axis would roll the view of a gun that faces along it.
        CVector3 const vRight = kgunrun::Normalized(CVector3(m_pCameraTarget->LocalMatrix().right));
        if (KVec::Length(vRight) > 0.0f)
        {
            m_pCameraTarget->LocalRotate(vRight, -fPitch);
        }
    }
}

void CKHkLockMachineGun::UpdateSightDir()
{
    // Without a screen the last ray stays in use; until a first one exists it is the direction
    // StartUse put in.
    if (CScreen* pScreen = kgunrun::Screen())
    {
        CVector2 vPixel;
        SightPixel(vPixel);
        pScreen->CalcPixelRay(vPixel, &m_oSightRay);
    }
}

void CKHkLockMachineGun::UpdateCanonDir()
{
    if (!m_pCanon || KVec::Length(m_oSightRay.m_vDirection) == 0.0f)
    {
        return;
    }
    // The ray starts elsewhere than the canon, so the canon is aimed at a point 100 units along
    // the ray instead of being set parallel to it. Its line and the sight's meet there.
    CVector3 const vAim = KVec::Add(m_oSightRay.m_vOrigin, KVec::Scale(kgunrun::Normalized(m_oSightRay.m_vDirection), 100.0f));
    kgunrun::FaceAlong(m_pCanon, kgunrun::Normalized(KVec::Sub(vAim, CVector3(m_pCanon->LocalMatrix().pos))));
}

// ---- The path and the canon's place ----

bool CKHkLockMachineGun::Travels() const
{
    return m_pPath && m_pPath->m_pPath;
}

void CKHkLockMachineGun::UpdateMoveSpeed(IKTime* a_pTime)
{
    if (!Travels() || !m_aMoveSpeeds || !m_uMoveSpeedCount)
    {
        return;
    }
    // At the start, the first entry whatever flag it names; past it, the
    // entry of the flag with the greatest time at most the position (flags at
    // 0 do not count; none is flag 0).
    SMoveSpeed const* pEntry = m_fPathPos == 0.0f ? &m_aMoveSpeeds[0] : nullptr;
    if (!pEntry)
    {
        uint32_t u32Flag = 0;
        float fBest = 0.0f;
        for (int32_t i = 0; i < m_pPath->m_i32FlagCount && m_pPath->m_pfFlagPositions; ++i)
        {
            float const fAt = m_pPath->m_pfFlagPositions[i];
            // With flags at 0, 10 and 25 and a position of 12, flag 1 is chosen. Of two flags at
            // the same place the later one wins.
            if (fAt > 0.0f && fAt <= m_fPathPos && fAt >= fBest)
            {
                fBest = fAt;
                u32Flag = uint32_t(i);
            }
        }
        for (unsigned i = 0; i < m_uMoveSpeedCount && !pEntry; ++i)
        {
            pEntry = m_aMoveSpeeds[i].m_u32Flag == u32Flag ? &m_aMoveSpeeds[i] : nullptr;
        }
    }
    // If no entry names the flag, the former target and rate stay in force.
    if (pEntry)
    {
        m_oPathSpeed.m_fTarget = pEntry->m_fTarget;
        m_oPathSpeed.m_fSpeed = pEntry->m_fRate;
    }
    // The speed moves towards the target step by step; UpdateMove uses the result to advance along
    // the path.
    m_oPathSpeed.UpdateCurrentValue(kgunrun::Delta(a_pTime));
}

void CKHkLockMachineGun::UpdateMove(IKTime* a_pTime)
{
    CSGLeaf const* pBase = GetSceneLeaf();
    if (pBase)
    {
        // Read before the base is moved and turned, so on a path it is the heading the base had on
        // entering this update.
        m_vForward = CVector3(KMecaWorldMatrix(*pBase).at);
    }
    if (!Travels())
    {
        // Off a path the base stays, but the canon and the camera target must still follow the hot
        // spot.
        LockMachineGunPos();
        return;
    }
    float const fLength = m_pPath->m_pPath->GetTotalLenght();
    // A gun without loop is set to exactly fLength at the end, so this comparison holds it there
    // from then on.
    if (m_fPathPos != fLength)
    {
        m_fPathPos += m_oPathSpeed.m_fCurrent * kgunrun::Delta(a_pTime);
        if (m_fPathPos >= fLength)
        {
            if (m_uGunFlags & c_u8FlagLoop)
            {
                // The part beyond the end is carried over: on a path of 100, position 103 becomes
                // 3. The path's own position is set back to its start to match.
                m_fPathPos -= fLength;
                m_pPath->m_fCurrentPosition = 0.0f;
            }
            else
            {
                m_fPathPos = fLength;
            }
        }
    }
    CVector3 const vTangent = kgunrun::Normalized(LockMachineGunPos());
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        // On a path of one point or a vertical stretch the base keeps its axes.
        kgunrun::FaceAlong(pNode, vTangent);
        LwMatrix const& m = pNode->LocalMatrix();
        if (m_pCameraTarget && m_pCanon)
        {
            LwMatrix& t = m_pCameraTarget->LocalMatrix();
            // The camera target starts each frame afresh from the base's axes and the canon's
            // place; UpdateCameraDir then adds the whole yaw and pitch.
            t.right = m.right;
            t.up = m.up;
            t.at = m.at;
            t.pos = m_pCanon->LocalMatrix().pos;
            t.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        }
    }
}

CVector3 CKHkLockMachineGun::LockMachineGunPos()
{
    CSGLeaf* pBase = GetSceneLeaf();
    // The heading returned when there is no path to give one; on a path ComputeNewPos is handed it
    // to overwrite.
    CVector3 vTangent = pBase ? CVector3(KMecaWorldMatrix(*pBase).at) : m_vForward;
    if (Travels() && pBase)
    {
        CVector3 vPosition;
        m_pPath->ComputeNewPos(&vPosition, m_fPathPos, &vTangent);
        // The base moves before the hot spot is asked for its place, so the canon and the camera
        // target go along with it.
        KMecaSetLocalPosition(pBase, vPosition);
    }
    CVector3 vPoint;
    // Without a usable hot spot both sit at the base's position.
    if (!m_pCanonHotSpot || !m_pCanonHotSpot->IsValid() || !m_pCanonHotSpot->ComputeHotSpotWorldPosition(vPoint))
    {
        vPoint = KMecaWorldPosition(pBase);
    }
    KMecaSetLocalPosition(m_pCameraTarget, vPoint);
    KMecaSetLocalPosition(m_pCanon, vPoint);
    return vTangent;
}

// ---- The interface ----

void CKHkLockMachineGun::EnableInterface(bool a_bOn)
{
    CKMecaOutlet* pOutlet = CKMecaOutlet::Services();
    CKSrvCamera* pCamera = kgunrun::Camera();
    if (a_bOn)
    {
        if (m_pSight)
        {
            m_pSight->SetTexture(m_apTextures[0]);
            // Enabled but wholly transparent: UpdateMeterEnterPos raises the alpha from 0 frame by
            // frame.
            m_pSight->SetColor(CColor{m_pSight->m_Color.r, m_pSight->m_Color.g, m_pSight->m_Color.b, 0});
            m_pSight->SetPos(CVector2{0.5f, 0.5f});
            m_pSight->m_fAngle = 0.0f;
            m_pSight->Enable();
        }
        if (m_pInterface)
        {
            m_pInterface->Enable();
        }
        m_fSightX = m_fSightY = 0.5f;
        m_fSightAlpha = 0.0f;
        InitializeTargetLock();
        InitializeShootLock();
        pOutlet->SetCameraSector(m_pCameraSectorOn, true);
        if (pCamera)
        {
            // The camera's former target is noted before it is replaced, for the switch back
            // below. StartUse clears this note, so it has to run before the interface is enabled.
            m_pPrevCameraTarget = pCamera->GetTarget();
            pCamera->SetTarget(dynamic_cast<CSGLeaf*>(m_pCameraTarget), 0.0f, true);
        }
        return;
    }
    if (m_pInterface)
    {
        m_pInterface->Disable();
    }
    if (m_pSight)
    {
        m_pSight->Disable();
    }
    // Just the marks are hidden; the target lists keep their content and are emptied elsewhere.
    for (unsigned i = 0; i < m_uLockSlots; ++i)
    {
        for (CBillboard2d** pp : {m_apLockMarks, m_apShootMarks})
        {
            if (pp && pp[i])
            {
                pp[i]->Disable();
            }
        }
    }
    pOutlet->SetCameraSector(m_pCameraSectorOn, false);
    if (pCamera && m_pPrevCameraTarget)
    {
        pCamera->SetTarget(m_pPrevCameraTarget, 0.0f, true);
        // Forgotten after use, so switching off twice does not pull the camera to an old target
        // again.
        m_pPrevCameraTarget = nullptr;
    }
}

bool CKHkLockMachineGun::UpdateMeterEnterPos(IKTime* a_pTime)
{
    m_fSightAlpha += c_fSightFade * kgunrun::Delta(a_pTime);
    // Held at 255 before the conversion to a byte, which would otherwise run over. The answer is
    // true once the sight is fully visible.
    if (m_fSightAlpha > 254.0f)
    {
        m_fSightAlpha = 255.0f;
    }
    if (m_pSight)
    {
        m_pSight->m_Color.a = uint8_t(m_fSightAlpha);
    }
    return m_fSightAlpha >= 255.0f;
}

bool CKHkLockMachineGun::UpdateMeterLeavePos(IKTime* a_pTime)
{
    m_fSightAlpha -= c_fSightFade * kgunrun::Delta(a_pTime);
    // The same in the other direction: a negative value must not reach the byte, and true means
    // that the sight has faded out.
    if (m_fSightAlpha < 1.0f)
    {
        m_fSightAlpha = 0.0f;
    }
    if (m_pSight)
    {
        m_pSight->m_Color.a = uint8_t(m_fSightAlpha);
    }
    return m_fSightAlpha <= 0.0f;
}

void CKHkLockMachineGun::StartUse()
{
    m_uFlags = 0;
    // Index 0 means no sequence is running; one broken off in an earlier use must not go on
    // firing.
    m_uShotIndex = 0;
    m_uLockedCount = 0;
    m_bRequestedSequence = false;
    m_fPitch = m_fYaw = m_fPreviousPitch = m_fPreviousYaw = 0.0f;
    UpdateRefill();
    m_fHeat = 0.0f;
    // Position 0 makes UpdateMoveSpeed take its first entry, so each use travels the path from its
    // start.
    m_fPathPos = 0.0f;
    if (CSGLeaf const* pBase = GetSceneLeaf())
    {
        m_vForward = CVector3(KMecaWorldMatrix(*pBase).at);
    }
    m_oSightSpeedX = CSmoothedFloat32Linear{0.0f, m_fSightAcceleration, 0.0f};
    m_oSightSpeedY = CSmoothedFloat32Linear{0.0f, m_fSightAcceleration, 0.0f};
    m_oPathSpeed = CSmoothedFloat32Linear{};
    m_oSightRay.m_vOrigin = CVector3();
    // Any direction of non-zero length will do: UpdateCanonDir does nothing for a null one.
    m_oSightRay.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
    m_pPrevCameraTarget = nullptr;
    if (m_pCameraTarget && m_pCanon)
    {
        LwMatrix& t = m_pCameraTarget->LocalMatrix();
        LwMatrix const& c = m_pCanon->LocalMatrix();
        // Yaw and pitch have just been set to 0, and the view has to start from the canon's own
        // axes, since a gun that stands still is turned from there by differences alone.
        t.right = c.right;
        t.up = c.up;
        t.at = c.at;
        t.pos = c.pos;
        t.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
    }
}

// ---- Animations ----

void CKHkLockMachineGun::UpdateAnimCanon(IKTime* a_pTime)
{
    if (!m_pCanon)
    {
        return;
    }
    float const fDt = kgunrun::Delta(a_pTime);
    // Each request restarts the shot animation, even one that is still running. When it ends the
    // canon returns to animation 0.
    if (GetState() == eGunOn && (m_uFlags & c_u8FireRequest))
    {
        SetCanonAnimation(1);
    }
    else if (m_uCanonAnim == 1 && AnimationEnds(m_pCanon, fDt))
    {
        SetCanonAnimation(0);
        return;
    }
    m_pCanon->m_fTime += fDt;
}

void CKHkLockMachineGun::UpdateAnimBase(IKTime* a_pTime)
{
    CSGLeaf* pNode = GetSceneLeaf();
    auto* pBase = pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
    float const fDt = kgunrun::Delta(a_pTime);
    if (GetState() == eGunOn && (m_uFlags & c_u8FireRequest))
    {
        // Number 4 is the shot and 1 the rest to which the base returns; other animations are
        // merely advanced here and not replaced.
        SetBaseAnimation(4);
    }
    else if (m_uBaseAnim == 4 && pBase && AnimationEnds(pBase, fDt))
    {
        SetBaseAnimation(1);
        return;
    }
    if (pBase)
    {
        pBase->m_fTime += fDt;
    }
}

bool CKHkLockMachineGun::UpdateAnimHeroEnter(IKHkHero* a_pHero, IKTime* a_pTime)
{
    // An index of 3 stands for no hero, as m_auHeroAnim is used for the indices 0 to 2 only.
    unsigned const uIndex = a_pHero ? a_pHero->ExtGetIndex() : 3u;
    if (uIndex >= 3)
    {
        // True means there is nothing to wait for, so a missing hero does not hold up the
        // take-over.
        return true;
    }
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    auto* pAnimated =
        pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
    float const fDt = kgunrun::Delta(a_pTime);
    // Animation 4 gives way to 0 at its end, and at once when the hero has no animated node. The
    // return below then reports the end in this same call.
    if (m_auHeroAnim[uIndex] == 4 && (!pAnimated || AnimationEnds(pAnimated, fDt)))
    {
        SetAnimation(a_pHero, 0, c_fHeroBlend);
    }
    else if (pAnimated)
    {
        pAnimated->m_fTime += fDt;
    }
    return m_auHeroAnim[uIndex] == 0;
}

void CKHkLockMachineGun::UpdateAnimHeroOn(IKHkHero* a_pHero, IKTime* a_pTime)
{
    unsigned const uIndex = a_pHero ? a_pHero->ExtGetIndex() : 3u;
    if (uIndex >= 3)
    {
        return;
    }
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    auto* pAnimated =
        pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
    float const fDt = kgunrun::Delta(a_pTime);
    unsigned uWanted = m_auHeroAnim[uIndex];
    // A shot takes precedence over the stick and plays to its end before the stick is looked at
    // again. A request during a running shot does not restart it, as the wanted number is then
    // unchanged.
    if (GetState() == eGunOn && (m_uFlags & c_u8FireRequest))
    {
        uWanted = 1;
    }
    else if (uWanted == 1)
    {
        if (!pAnimated || AnimationEnds(pAnimated, fDt))
        {
            uWanted = 0;
        }
    }
    else
    {
        // Sideways stick values within 0.01 of the middle count as rest: -0.5 gives 2, 0.5 gives 3
        // and 0.005 gives 0.
        uWanted = m_afStick[0] < -0.01f ? 2u : m_afStick[0] > 0.01f ? 3u : 0u;
    }
    if (uWanted != m_auHeroAnim[uIndex])
    {
        SetAnimation(a_pHero, uWanted, c_fHeroBlend);
    }
    else if (pAnimated)
    {
        pAnimated->m_fTime += fDt;
    }
}

void CKHkLockMachineGun::UpdateAnimHeroesOn(IKTime* a_pTime)
{
    UpdateAnimHeroOn(m_pUser, a_pTime);
    for (unsigned i = 0; i < m_uHeroSlots; ++i)
    {
        // The user was advanced above and may also sit in a slot; advancing him twice would play
        // his animation at double speed.
        IKHkHero* pSlot = SlotHero(i);
        if (pSlot && pSlot != m_pUser)
        {
            UpdateAnimHeroOn(pSlot, a_pTime);
        }
    }
}

void CKHkLockMachineGun::OfferToUser()
{
    if (IKCommonGameManager* pManager = kgunrun::GameManager(); pManager && m_pUser)
    {
        int const iPlayer = m_pUser->ExtGetPlayer();
        // A negative player number cannot travel as a byte and is offered as player 0.
        pManager->ExtAddUsableObject(this, EHeroTakeControlPriority(1), uint8_t(iPlayer < 0 ? 0 : iPlayer));
    }
}
