// The jet pack enemy's level data, factory row, spawn, frame, attack test,
// flight height and propeller.
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"

#include <cmath>

#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyMaths.h"
#include "Corlan2/K/KR5Enemy/KR5EnemyRandom.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

// Gives an enemy its flight by splitting altitude into ground level plus m_fHeight, which is
// already included in m_vPosition.y. The state functions put y on the ground and call
// UpdateHeight, which adds the height back; TestAttackCondition takes it off again for the length
// of one test. Spawning resets the height, timers and propeller leaves that later frames rely on.
// Each frame runs the base enemy first, then the propeller and the engine sound. Shoot is the one
// way its states fire the projectile that Load resolves.
int CKHkR5JetPackEnemy::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_pBombProjectile = nullptr;
    if (CKHkR5Enemy::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KReadReferenceOfKind(a_pFile, m_pBombProjectile, IKProjectileType::c_uIdent, false) ? 1 : 0;
}

CKR5JetPackEnemyCpnt* CKHkR5JetPackEnemy::GetJetPackCpnt() const
{
    return KReferenceOfKind<CKR5JetPackEnemyCpnt>(m_pEnemyCpnt, CKR5JetPackEnemyCpnt::c_uIdent);
}

CSGLeaf* CKHkR5JetPackEnemy::SubObject(unsigned a_uIndex) const
{
    return m_ppObjects && a_uIndex < m_u8ObjectCount ? m_ppObjects[a_uIndex] : nullptr;
}

void CKHkR5JetPackEnemy::Initialize()
{
    CKHkR5Enemy::Initialize();
    m_fTargetHeight = m_fHeight = 1.0f;
    m_u8ShotsLeft = 1;
    m_u8AttackPhase = 0;
    // Flying cells: the low three bits say so; the high ones stay the enemy's.
    uint32_t& rWord = m_PathFinding.m_BaseCharacter.m_u32Word;
    // Clears bits 0 to 2, then sets bit 2: 0x2B becomes 0x28, then 0x2C.
    rWord = (rWord & ~7u) | 4u;
}

void CKHkR5JetPackEnemy::DrawTargetHeight()
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    float const u = kr5enemy::SpreadDraw();
    // With a hover height of 3, a spread of 1 and a draw of 0.5, the target is 3.5. Without the
    // component the target is 0, so the enemy sinks to the ground.
    m_fTargetHeight = pCpnt ? pCpnt->m_fHoverHeight + pCpnt->m_fHoverHeightSpread * u : 0.0f;
}

void CKHkR5JetPackEnemy::OnPostSpawn()
{
    CKHkR5Enemy::OnPostSpawn();
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    m_fHeight = 0.0f;
    DrawTargetHeight();
    m_u8ShotsLeft = pCpnt ? pCpnt->m_u8ShotCount : 0;
    m_fPhaseTimer = pCpnt ? pCpnt->m_fAttackDuration : 0.0f;
    m_fFallThreshold = 100.0f;  // the ground far below a hovering enemy is no fall
    m_fPropellerAngle = m_fPropellerSpin = 0.0f;
    if (CSGLeaf* pStalled = SubObject(0))
    {
        // UpdatePropeller reads this hidden flag as the sign that a stall has not begun, so it
        // must be set before the first stoned frame.
        pStalled->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    if (CSGLeaf* pRunning = SubObject(1))
    {
        pRunning->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
}

void CKHkR5JetPackEnemy::OnPreDespawn()
{
    CKHkR5Enemy::OnPreDespawn();
    ExtStopSoundNum(c_uEngineSound);
}

void CKHkR5JetPackEnemy::Update(IKTime* a_pTime)
{
    CKHkR5Enemy::Update(a_pTime);
    // Runs after the base frame, so a state change made there shows on the propeller in the same
    // frame.
    UpdatePropeller(a_pTime);
    CKSound* pEngine = GetSound(c_uEngineSound);
    if (pEngine && !pEngine->IsActive())
    {
        ExtPlaySoundNum(c_uEngineSound, true, false);
    }
}

bool CKHkR5JetPackEnemy::TestAttackCondition()
{
    float const fY = m_vPosition.y;
    m_vPosition.y -= m_fHeight;
    bool const bAttack = CKHkR5Enemy::TestAttackCondition();
    // Restores the saved value rather than adding the height back, which could leave a rounding
    // error in y.
    m_vPosition.y = fY;
    return bAttack;
}

void CKHkR5JetPackEnemy::UpdateHeight(float a_fSpeed, IKTime* a_pTime)
{
    // The caller must have set y to the ground first. If the last y was 13 with height 3 and the
    // ground is now 9, h starts at (13 - 3 - 9) + 3 = 4, so a drop in the ground does not jolt the
    // enemy down.
    float const y = m_vPosition.y;
    // The altitude of a frame ago over the ground found now, in this order.
    float h = ((m_vPreviousPosition.y - m_fHeight) - y) + m_fHeight;
    float const fStep = a_fSpeed * kr5enemy::FrameDelta(a_pTime);
    if (h < m_fTargetHeight)
    {
        // The clamp lands exactly on the target, which UpdateMoveState needs: it compares the two
        // heights with == before drawing a new one.
        h = std::fmin(h + fStep, m_fTargetHeight);
    }
    else if (h > m_fTargetHeight)
    {
        h = std::fmax(h - fStep, m_fTargetHeight);
    }
    if (std::isfinite(h))
    {
        m_fHeight = h;
    }
    m_vPosition.y = y + m_fHeight;
    ApplyTransform();
}

void CKHkR5JetPackEnemy::UpdatePropeller(IKTime* a_pTime)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    if (!pCpnt)
    {
        return;
    }
    float const dt = kr5enemy::FrameDelta(a_pTime);
    CSGLeaf* pStalled = SubObject(0);
    CSGLeaf* pRunning = SubObject(1);
    CSGLeaf* pTurned = nullptr;
    if (m_u8State == eStateStoned)
    {
        if (pStalled && pStalled->IsHidden())
        {
            m_fPropellerSpin = pCpnt->m_fStalledPropellerSpin;  // the first stoned frame: it stalls
        }
        else if (m_fPropellerSpin > pCpnt->m_fStalledPropellerMinSpin)
        {
            // One step may pass below the minimum; the next frame then lifts the spin back to it.
            m_fPropellerSpin -= pCpnt->m_fStalledPropellerSpinDecel * dt;
        }
        else
        {
            m_fPropellerSpin = pCpnt->m_fStalledPropellerMinSpin;
        }
        if (pStalled)
        {
            pStalled->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
        }
        if (pRunning)
        {
            pRunning->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        pTurned = pStalled;
    }
    else
    {
        m_fPropellerSpin = pCpnt->m_fFlyingPropellerSpin;
        if (pStalled)
        {
            pStalled->m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        if (pRunning)
        {
            pRunning->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
        }
        pTurned = pRunning;
    }
    // One wrap whatever the spin: a huge or endless spin from the data turns
    // nothing rather than looping; an angle that is not a number starts again.
    float const fTwoPi = 2.0f * float(M_PI);
    float fAngle = std::fmod(m_fPropellerAngle + m_fPropellerSpin * dt, fTwoPi);
    if (!std::isfinite(fAngle))
    {
        fAngle = 0.0f;
    }
    else if (fAngle < 0.0f)
    {
        // fmod keeps the sign of its first argument, so a backward spin gives a negative angle.
        // Adding a full turn to a tiny negative one can round to exactly two pi, which the next
        // test turns into 0.
        fAngle += fTwoPi;
    }
    m_fPropellerAngle = fAngle < fTwoPi ? fAngle : 0.0f;
    if (pTurned)
    {
        // An angle of 0 gives the direction (0, 0, 1), and a quarter turn gives (-1, 0, 0).
        LwV3d const& up = pTurned->LocalMatrix().up;
        pTurned->SetLocalUpWithRespectToAt(CVector3(up.x, up.y, up.z),
                                           CVector3(-std::sin(m_fPropellerAngle), 0.0f, std::cos(m_fPropellerAngle)));
    }
}

bool CKHkR5JetPackEnemy::Shoot(CVector3 const& a_vDirection)
{
    CKR5JetPackEnemyCpnt* pCpnt = GetJetPackCpnt();
    // Callers ignore the result and count their shots themselves, so a failed call can still use
    // one up, as in UpdateFlyThrough.
    if (!m_pBombProjectile || !pCpnt)
    {
        return false;
    }
    CVector3 vFrom = m_vPosition;
    HotSpotPosition(c_uMuzzle, vFrom);  // a type without the muzzle shoots from its position
    m_pBombProjectile->FireFrom(vFrom, a_vDirection, pCpnt->m_fShotSpeed, m_pBombProjectile, nullptr);
    return true;
}

K_REGISTER_CLASS(CKHkR5JetPackEnemy, CKHkR5JetPackEnemy::c_uClassType, CKHkR5JetPackEnemy::c_uClassID, 1);
