// The enemy hook's effects and sounds: anticipation, offensive moves,
// burning, the shield's pop-in, the tips-bonus particles and the skid trail.
#include <cmath>

#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy_Frame.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"

void CKHkR5Enemy::PlayFxAtHotSpot(unsigned a_uEffect, unsigned a_uHotSpot)
{
    // The hot spot's world place only for an effect that exists.
    CVector3 v;
    if (a_uEffect < m_u8ParticleCount && m_ppParticles[a_uEffect] && HotSpotPosition(a_uHotSpot, v))
    {
        PlayPointListFX(a_uEffect, v, false);
    }
}

// Picks one of four effects by the quarter of the animation reached: 1.1 s of 2 s is 0.55 and
// gives 5. The time is not folded, so past the first loop it stays at 6. Without a node or a
// length it gives 3.
unsigned CKHkR5Enemy::AnticipationEffect() const
{
    CAnimatedNode* pNode = GetAnimatedNode();
    float const fDuration = pNode ? pNode->GetCurrentAnimDuration() : 0.0f;
    float const f = fDuration > 0.0f ? pNode->m_fTime / fDuration : 0.0f;
    return f >= 0.75f ? 6 : f >= 0.5f ? 5 : f >= 0.25f ? 4 : 3;
}

void CKHkR5Enemy::PlayAnticipationFx()
{
    PlayFxAtHotSpot(AnticipationEffect(), 3);
}

void CKHkR5Enemy::PlayMoveOffensiveFx()
{
    PlayFxAtHotSpot(6, 3);
}

void CKHkR5Enemy::UpdateRunWalkOffensivity()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    // The volumes of type 3 are put to sleep first and woken again only for an offensive walk or
    // run, so they do not stay awake when the gait or the animation changes.
    AsleepBVByType(3);
    uint8_t const a = m_u8CurAnim;
    bool const bWalk = pCpnt && pCpnt->m_u8OffensiveWalk && (a == 23 || a == 24 || a == 31 || a == 32);
    bool const bRun = pCpnt && pCpnt->m_u8OffensiveRun && (a == 25 || a == 26 || a == 33 || a == 34);
    CKSound* pLoop = GetSound(18);
    if (bWalk || bRun)
    {
        AwakeBVByType(3);
        SetCurrentAttack(0);
        PlayMoveOffensiveFx();
        // Called again while the gait lasts, this leaves a playing loop alone.
        if (pLoop && !pLoop->IsActive())
        {
            ExtPlaySoundNum(18, true, false);
        }
        return;
    }
    if (pLoop && pLoop->IsActive())
    {
        pLoop->Stop();
    }
}

void CKHkR5Enemy::SetBurned(bool a_bOn)
{
    // The sound marks the change from not burning to burning, so setting the flag again is silent.
    // The trail and the loop follow from the flag in UpdateBurn.
    if (a_bOn && !(m_u32Flags & eFlagBurning))
    {
        ExtPlaySoundNum(11, false, false);
    }
    m_u32Flags = a_bOn ? m_u32Flags | eFlagBurning : m_u32Flags & ~uint32_t(eFlagBurning);
}

void CKHkR5Enemy::UpdateBurn()
{
    UpdateBurn(MakeFrame(nullptr));
}

void CKHkR5Enemy::UpdateProtectionRespawn(IKTime* a_pTime)
{
    UpdateProtectionRespawn(MakeFrame(a_pTime));
}

void CKHkR5Enemy::UpdateTipsBonus()
{
    UpdateTipsBonus(MakeFrame(nullptr));
}

// Gives true only in the call that takes a free slot. Callers use that to set the colour once, and
// later calls just move the ribbon's two ends.
bool CKHkR5Enemy::RunTrail(uint8_t a_u8Trail, CVector3 const& a_vA, CVector3 const& a_vB)
{
    if (a_u8Trail >= 3)
    {
        return false;
    }
    uint8_t& rSlot = m_au8TrailSlot[a_u8Trail];
    if (rSlot == c_u8NoTrail)
    {
        CVector3 vA = a_vA;
        CVector3 vB = a_vB;
        int const iSlot = GetAndActiveFreeTrail(a_u8Trail, vA, vB);
        // A failed request and a number that would collide with the c_u8NoTrail mark, or not fit
        // the byte, both count as no trail, so the next call asks again.
        rSlot = iSlot < 0 || iSlot >= c_u8NoTrail ? c_u8NoTrail : uint8_t(iSlot);
        return rSlot != c_u8NoTrail;
    }
    CTrailNodeFx* pTrail = a_u8Trail < m_u8TrailCount ? m_ppTrails[a_u8Trail] : nullptr;
    if (pTrail && pTrail->m_ppTrails && rSlot < pTrail->m_ui32TrailCount && pTrail->m_ppTrails[rSlot])
    {
        pTrail->m_ppTrails[rSlot]->m_vFixedA = a_vA;
        pTrail->m_ppTrails[rSlot]->m_vFixedB = a_vB;
    }
    return false;
}

void CKHkR5Enemy::PlayHitFx(CVector3 a_vPosition)
{
    PlayPointListFX(1, a_vPosition, false);
    PlayPointListFX(2, a_vPosition, false);
}

void CKHkR5Enemy::PlayBlockFx(CVector3 a_vPosition)
{
    PlayPointListFX(9, a_vPosition, false);
}

void CKHkR5Enemy::PlayStonedHitFx()
{
    PlayFxAtHotSpot(10, 0);
}

// Reserves an effect from the pool, places it, fires it and gives up the reservation. Nothing
// keeps a pointer to it afterwards. With no service or no free effect nothing happens.
void kr5enemy::LaunchExplosionAt(CKExplosionFxData& a_rData, CVector3 const& a_vPosition, IKSerializable* a_pOwner)
{
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    IKFx* pInstance = pService ? pService->StartReservedEffect(&a_rData, a_pOwner) : nullptr;
    auto* pBlast = dynamic_cast<CKExplosionNodeFx*>(pInstance);
    if (!pBlast)
    {
        if (pInstance)
        {
            pInstance->ReleaseFx(a_pOwner);  // a pool of another kind
        }
        return;
    }
    // The place is set before the launch, so the blast does not start where the pooled effect was
    // last used.
    pBlast->SetEffectPosition(a_vPosition, a_pOwner);
    pBlast->LaunchExplosion(a_pOwner);
    pBlast->UnLockFx(a_pOwner);
}

void CKHkR5Enemy::PlayCrashFx()
{
    if (CKR5EnemyCpnt* pCpnt = GetR5Cpnt())
    {
        kr5enemy::LaunchExplosionAt(pCpnt->m_CrashExplosion, m_vPreviousPosition, this);
    }
}

void CKHkR5Enemy::PlayLooseProtectionFx()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    CVector3 v;
    if (pCpnt && HotSpotPosition(4, v))
    {
        kr5enemy::LaunchExplosionAt(pCpnt->m_LostShieldExplosion, v, this);
    }
}

void CKHkR5Enemy::UpdateMoveTrailFx()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    float const fSpeed =
        std::sqrt(m_vMotion.x * m_vMotion.x + m_vMotion.y * m_vMotion.y + m_vMotion.z * m_vMotion.z);
    // The speed includes the vertical part, so a fall can start the trail too. At exactly the
    // limit the trail is freed.
    if (!pCpnt || !(fSpeed > pCpnt->m_fMoveTrailSpeed))
    {
        FreeTrail(0);
        return;
    }
    // The ribbon stands upright, from the enemy's position to its height above it.
    CVector3 const vTop(m_vPosition.x, m_vPosition.y + pCpnt->m_fHeight, m_vPosition.z);
    if (RunTrail(0, m_vPosition, vTop))
    {
        SetTrailColour(0, pCpnt->m_u32TrailColor);
    }
}

void CKHkR5Enemy::PlayDeathTrailFx()
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    if (!pLeaf)
    {
        return;
    }
    LwMatrix const& m = pLeaf->WorldMatrix();
    CVector3 const vPos(m.pos.x, m.pos.y, m.pos.z);
    // The ribbon's ends lie 0.15 to each side along the body's right axis, so it is 0.3 wide for
    // an axis of length 1 and turns with the body.
    CVector3 const vRight(m.right.x * 0.15f, m.right.y * 0.15f, m.right.z * 0.15f);
    CVector3 const vA(vPos.x + vRight.x, vPos.y + vRight.y, vPos.z + vRight.z);
    CVector3 const vB(vPos.x - vRight.x, vPos.y - vRight.y, vPos.z - vRight.z);
    if (RunTrail(2, vA, vB) && pCpnt)
    {
        SetTrailColour(2, pCpnt->m_u32TrailColor);
    }
}

void CKHkR5Enemy::PlayThrownToHeroTrailFx()
{
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        LwMatrix const& m = pLeaf->WorldMatrix();
        // Uses trail 2, the same slot as the death trail, but as an upright ribbon 0.3 high whose
        // colour is not set here.
        RunTrail(2, CVector3(m.pos.x, m.pos.y, m.pos.z), CVector3(m.pos.x, m.pos.y + 0.3f, m.pos.z));
    }
}

void CKHkR5Enemy::SetTrailColour(uint8_t a_u8Trail, uint32_t a_u32Colour)
{
    if (a_u8Trail >= 3)
    {
        return;  // past the three slots
    }
    CTrailNodeFx* pTrail = a_u8Trail < m_u8TrailCount ? m_ppTrails[a_u8Trail] : nullptr;
    uint8_t const u8Slot = m_au8TrailSlot[a_u8Trail];
    // A trail that holds no slot must not be coloured, so the slot is checked against the trail's
    // count and for null before use.
    if (pTrail && pTrail->m_ppTrails && u8Slot < pTrail->m_ui32TrailCount && pTrail->m_ppTrails[u8Slot])
    {
        pTrail->m_ppTrails[u8Slot]->m_ui32Color = a_u32Colour;
        // The new colour is announced by this flag; the other flags are kept.
        pTrail->m_ppTrails[u8Slot]->m_ui8Flags |= CTrailNodeFx::c_u8ColorChanged;
    }
}

namespace
{
// The horizontal unit part of a_v, or false when it has none.
bool Horizontal(CVector3 const& a_v, CVector3& a_rOut)
{
    float const fLength = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    // Too short to give a direction, as for a vector pointing straight up. a_rOut is left
    // untouched, so the caller's value stands. Otherwise (3, 4, 4) has a flat length of 5 and
    // gives (0.6, 0, 0.8).
    if (!(fLength > 1e-4f))
    {
        return false;
    }
    a_rOut = CVector3(a_v.x / fLength, 0.0f, a_v.z / fLength);
    return true;
}
}  // namespace

void CKHkR5Enemy::UpdateTrailOnGroundFx()
{
    CKR5EnemyCpnt* pCpnt = GetR5Cpnt();
    bool const bGround = m_GroundContact.m_pMesh && m_GroundContact.m_i32State != CGroundContactDatasInOut::eStateNoGround;
    CVector3 vGround;
    if (bGround)
    {
        m_GroundContact.ComputeWorldProjectionOnGround(vGround);
    }
    // The ground test comes before the height, because vGround is only computed when there is
    // ground. A body below the ground point gives a negative height and still leaves a trail.
    if (!pCpnt || !bGround || !(m_vPosition.y - vGround.y <= pCpnt->m_fSkidHeight))
    {
        // Leaving the ground ends the trail without stopping the effect at once, and the next
        // touch reserves a new one.
        ReleaseGroundTrail(false);
        return;
    }
    if (!m_pGroundTrail)
    {
        CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
        IKFx* pFx = pService ? pService->StartReservedEffect(&pCpnt->m_SkidTrail, this) : nullptr;
        m_pGroundTrail = dynamic_cast<CKHedgeHopTrailNodeFx*>(pFx);
        if (!m_pGroundTrail)
        {
            if (pFx)
            {
                pFx->ReleaseFx(this);  // a pool of another kind
            }
            return;  // none free: the next frame asks again
        }
    }
    // The trail lays its ribbons either side of a horizontal direction: the
    // node's up axis when the body lies along its flight, else the flight's.
    CVector3 vDirection(0.0f, 0.0f, 1.0f);
    CSGLeaf* pLeaf = GetSceneLeaf();
    LwMatrix const* pWorld = pLeaf ? &pLeaf->WorldMatrix() : nullptr;
    if (!pWorld || !Horizontal(CVector3(pWorld->up.x, pWorld->up.y, pWorld->up.z), vDirection))
    {
        // If the hit direction has no horizontal part either, the +z set above remains, so the
        // trail always gets a unit direction.
        Horizontal(m_v3HitDir, vDirection);
    }
    m_pGroundTrail->SetTrailPositions(vGround, vDirection, this);
}

void CKHkR5Enemy::ReleaseGroundTrail(bool a_bStop)
{
    if (!m_pGroundTrail)
    {
        return;
    }
    // Stopping releases the effect outright. Otherwise only the recording is ended and the
    // reservation given up, which leaves what was already laid to the effect.
    if (a_bStop)
    {
        m_pGroundTrail->ReleaseFx(this);
    }
    else
    {
        // The trail is switched off only while it is still reserved by this enemy, so one that has
        // passed to another owner is not cut short.
        if (m_pGroundTrail->IsReservedBy(this) && (m_pGroundTrail->m_u8TrailFlags & CKHedgeHopTrailNodeFx::c_u8Recording))
        {
            m_pGroundTrail->ActivateTrail(false);
        }
        m_pGroundTrail->UnLockFx(this);
    }
    // Forgotten on both paths: the effect is no longer this enemy's, and a null pointer is what
    // makes UpdateTrailOnGroundFx reserve again.
    m_pGroundTrail = nullptr;
}
