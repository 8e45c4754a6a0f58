// The basic bonus: level data, spawning and despawning, the throws, the catch
// and the frame its pool runs.
#include "Commun/K/KBonus/CKHkBasicBonus.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Commun/K/KBonus/CKBonusCpnt.h"
#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KBonus/KBonusUtil.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"

using kbonus::Add;
using kbonus::Dot;
using kbonus::Length;
using kbonus::Mul;
using kbonus::Sub;

namespace
{
// A matrix written row by row is no longer the identity the library may
// have marked it; nor, scaled, of unit axes.
void BonusMatrixWritten(LwMatrix& a_rm)
{
    // Needed after every direct write to a matrix, to its position as well as its axes: with the
    // identity mark left on, the library may skip the matrix and lose what was written.
    a_rm.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY | lwMATRIXTYPENORMAL);
}

void BonusRefreshWorld(CSGLeaf* a_pLeaf)
{
    // A null leaf or one without a frame is skipped. Call it after changing a local matrix or a
    // parent and before reading the world matrix, which is otherwise that of the last update.
    if (a_pLeaf && a_pLeaf->m_pFrame)
    {
        a_pLeaf->InternalUpdateWorldMatrix(true);
    }
}

CVector3 BonusWorldPosition(CSGLeaf const* a_pLeaf)
{
    // Reads the stored world matrix without updating it, so callers refresh first where the leaf
    // may have moved. Without a leaf the answer is the origin.
    return a_pLeaf ? CVector3(a_pLeaf->WorldMatrix().pos) : g_nullVector;
}

void BonusScaleAxes(LwMatrix& a_rm, float a_f)
{
    BonusMatrixWritten(a_rm);
    // This multiplies what is already there, so two calls with 2 give a factor of 4. The position
    // is left alone.
    for (LwV3d* pRow : {&a_rm.right, &a_rm.up, &a_rm.at})
    {
        pRow->x *= a_f;
        pRow->y *= a_f;
        pRow->z *= a_f;
    }
}

void BonusSetRotation(LwMatrix& a_rm, LwMatrix const& a_rFrom)
{
    BonusMatrixWritten(a_rm);
    // Only the axes are taken over; the position belongs to the bonus and is written by Update.
    a_rm.right = a_rFrom.right;
    a_rm.up = a_rFrom.up;
    a_rm.at = a_rFrom.at;
}

void BonusSetScale(LwMatrix& a_rm, float a_f)
{
    BonusMatrixWritten(a_rm);
    // Replaces the axes, so any rotation is dropped; with a factor of 1 the result is an unturned,
    // unscaled model.
    a_rm.right = {a_f, 0.0f, 0.0f};
    a_rm.up = {0.0f, a_f, 0.0f};
    a_rm.at = {0.0f, 0.0f, a_f};
}
}  // namespace

int IKHkBonus::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHook::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The link to the next bonus is present only in level data; for the other types the base
    // class's part is all there is to read.
    return KReadTypedReference(a_pFile, m_pNextBonus, c_uKindIdent) ? 1 : 0;
}

int CKHkBasicBonus::RecursiveRegistration(ESerializationType a_eType)
{
    int const iResult = IKHook::RecursiveRegistration(a_eType);
    kbonus::RegisterForSaving(this, a_eType);
    return iResult;
}

int CKHkBasicBonus::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKHkBonus::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float af[7] = {};
    // The order of these tests is the order of the data: pool, parameters, catcher, then seven
    // floats. As && stops at the first failure, moving one would make the rest read the wrong
    // bytes.
    if (!KReadTypedReference(a_pFile, m_pPool, CKGrpBonusPool::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pParameters, IKBonusCpnt::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pCatcher, eIdentIKHook) || !KFileReadExact(a_pFile, af, sizeof(af)) ||
        !kbonus::Finite(af, 7))
    {
        // One of the references may have been read before the failure, so all three are dropped
        // rather than leaving a half-loaded bonus linked to a pool.
        m_pPool = nullptr;
        m_pParameters = nullptr;
        m_pCatcher = nullptr;
        return 0;
    }
    m_fLifetime = af[0];
    m_fHeightOffset = af[1];
    m_fAge = af[2];
    m_fCatchDelay = af[3];
    m_vVelocity = {af[4], af[5], af[6]};
    // The ground contact is not part of the data, so a loaded bonus starts without one.
    m_GroundContact = CGroundContactDatasInOut();
    return 1;
}

SKMirrorEntitySettings const* CKHkBasicBonus::GetMirrorEntitySettings() const
{
    // Null is a normal answer: without a host that uses these settings, or without a pool to name
    // the bonus type, there is nothing to look up.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (!pHost || !pHost->HasBridgeSettingsGo() || !m_pPool)
    {
        return nullptr;
    }
    return pHost->GetBonusEntitySettings(m_pPool->m_u32BonusType);
}

CKBonusCpnt* CKHkBasicBonus::Tuning() const
{
    // Null when the parameters are absent or of another kind. The callers therefore each fall back
    // on their own defaults, such as height 0 and scale 1.
    return KReferenceOfKind<CKBonusCpnt>(m_pParameters, CKBonusCpnt::c_uIdent);
}

void CKHkBasicBonus::SetField(unsigned a_uShift, uint32_t a_u32Mask, uint32_t a_u32Value)
{
    // Clears the field and then sets it, leaving its neighbours alone. The value is cut to the
    // mask first: with mask 3 a value of 5 is stored as 1 and cannot spill into the next field.
    m_u32Flags = (m_u32Flags & ~(a_u32Mask << a_uShift)) | ((a_u32Value & a_u32Mask) << a_uShift);
}

void CKHkBasicBonus::SetBehaviour(uint32_t a_u32StaticRotation, uint32_t a_u32StaticTranslation, uint32_t a_u32Scale,
                                  uint32_t a_u32DynamicRotation, uint32_t a_u32DynamicTranslation)
{
    // Static rotation is a single bit; the other four fields have two bits each and hold 0 to 3.
    SetField(c_uStaticRotationShift, 1, a_u32StaticRotation);
    SetField(c_uStaticTranslationShift, 3, a_u32StaticTranslation);
    SetField(c_uScaleShift, 3, a_u32Scale);
    SetField(c_uDynamicRotationShift, 3, a_u32DynamicRotation);
    SetField(c_uDynamicTranslationShift, 3, a_u32DynamicTranslation);
}

void CKHkBasicBonus::BehaviourFromComponent()
{
    CKBonusCpnt const* pTuning = Tuning();
    // Both spawns run this, which overwrites the translation that a throw has set.
    // InitSpeedAndLanding must therefore come after the spawn, not before it.
    uint32_t const u = pTuning ? pTuning->m_u32Behaviour : 0;
    SetBehaviour((u >> CKBonusCpnt::c_uStaticRotationBit) & 1, u & CKBonusCpnt::c_u32StaticTranslationMask,
                 (u >> CKBonusCpnt::c_uScaleShift) & 3, (u >> CKBonusCpnt::c_uDynamicRotationShift) & 3,
                 (u >> CKBonusCpnt::c_uDynamicTranslationShift) & 3);
}

bool CKHkBasicBonus::IsShown() const
{
    CSGLeaf const* pLeaf = GetSceneLeaf();
    return pLeaf && !pLeaf->IsHidden();
}

void CKHkBasicBonus::Hide()
{
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        // Hiding is only a flag: the leaf stays in the scene and the bonus in its pool's list.
        // Update returns at once for a hidden leaf, so this also stops the bonus.
        pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

void CKHkBasicBonus::LeavePlatform()
{
    if (!IsRiding())
    {
        return;
    }
    // Cleared before the leaf is looked up, so that the bonus no longer counts as riding even when
    // it has no leaf.
    m_u32Flags &= ~c_u32Riding;
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (!pLeaf)
    {
        return;
    }
    // The world matrix is brought up to date and copied while the leaf still hangs under the
    // platform; after the detach the platform's share would be lost.
    BonusRefreshWorld(pLeaf);
    LwMatrix const mWorld = pLeaf->WorldMatrix();
    if (pLeaf->m_pParent)
    {
        pLeaf->m_pParent->DetachChild(pLeaf);
    }
    CSGSectorRoot* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr;
    CMatrix34 mLocal(mWorld);
    if (pRoot)
    {
        pRoot->AttachChild(pLeaf);
        BonusRefreshWorld(pRoot);
        CMatrix34 mInverse;
        // The new local matrix is the world matrix times the inverse of the root's, so the bonus
        // does not jump. With a root moved to x = 10 and a bonus at x = 12 the local x is 2.
        // Without a root the world matrix itself serves.
        mInverse.GetInverseOfMatrix(CMatrix34(pRoot->WorldMatrix()));
        mLocal.MultiplyMatrix(CMatrix34(mWorld), mInverse);
    }
    pLeaf->SetLocalMatrix(&mLocal);
    BonusRefreshWorld(pLeaf);
}

void CKHkBasicBonus::Spawn(CVector3 const& a_vPosition, float a_fLifetime)
{
    CKBonusCpnt const* pTuning = Tuning();
    float const fHover = pTuning ? pTuning->m_fHoverHeight : 0.0f;
    m_fLifetime = a_fLifetime;
    m_fAge = 0.0f;
    // Catched refuses until the age exceeds this delay, so a requested bonus cannot be taken in
    // the moment it appears.
    m_fCatchDelay = c_fCatchDelay;
    // Records how much of the height comes from the hover. Update takes this part off again before
    // adding the new one, so the base height does not drift.
    m_fHeightOffset = fHover;
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->SetLocalMatrixToIdentity();
        pLeaf->LocalMatrix().pos = {a_vPosition.x, a_vPosition.y + fHover, a_vPosition.z};
        BonusMatrixWritten(pLeaf->LocalMatrix());
        pLeaf->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
        BonusRefreshWorld(pLeaf);
    }
    m_vVelocity = g_nullVector;
    m_pCatcher = nullptr;
    m_u32Flags &= ~(c_u32FastSpawned | c_u32Riding);
    BehaviourFromComponent();
    if (m_pBonusEntityCpnt)
    {
        // The entity component is optional and is told last, when place, flags and behaviour are
        // already set.
        m_pBonusEntityCpnt->OnKSpawn();
    }
}

void CKHkBasicBonus::FastSpawn(CKBeaconAccessor const& a_Beacon)
{
    CVector3 vPosition;
    if (!CKGrpBonusPool::GetBeaconPosition(a_Beacon, vPosition))
    {
        return;  // no such beacon: nothing to show
    }
    CKBonusCpnt const* pTuning = Tuning();
    // The hover height is added here because the overload below takes the final position. Spawn
    // differs: it is given the ground position and adds the height itself.
    vPosition.y += pTuning ? pTuning->m_fHoverHeight : 0.0f;
    FastSpawn(vPosition);
}

void CKHkBasicBonus::FastSpawn(CVector3 const& a_vPosition)
{
    CKBonusCpnt const* pTuning = Tuning();
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        pLeaf->SetLocalMatrixToIdentity();
        pLeaf->LocalMatrix().pos = a_vPosition;
        BonusMatrixWritten(pLeaf->LocalMatrix());
        pLeaf->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
        BonusRefreshWorld(pLeaf);
    }
    // Update ends a bonus only when its lifetime is above 0, so -1 keeps a beacon bonus until it
    // is caught or taken back.
    m_fLifetime = -1.0f;
    m_fAge = 0.0f;
    // With the age at 0 the test in Catched reads 0 > -1, so a leader already standing on the
    // beacon can take the bonus in the same frame.
    m_fCatchDelay = -1.0f;
    m_pCatcher = nullptr;
    m_vVelocity = g_nullVector;
    m_fHeightOffset = pTuning ? pTuning->m_fHoverHeight : 0.0f;
    m_u32Flags = (m_u32Flags | c_u32FastSpawned) & ~c_u32Riding;
    BehaviourFromComponent();
    if (m_pBonusEntityCpnt)
    {
        m_pBonusEntityCpnt->OnKFastSpawn();
    }
}

void CKHkBasicBonus::Despawn()
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (m_pPool && pLeaf)
    {
        // The effect is placed from the refreshed world position and before the leaf changes
        // parent or is hidden, so it appears where the bonus was last seen.
        BonusRefreshWorld(pLeaf);
        m_pPool->EmitCatchEffect(BonusWorldPosition(pLeaf));
    }
    LeavePlatform();
    Hide();
    if (m_pBonusEntityCpnt)
    {
        m_pBonusEntityCpnt->OnKDespawn();
    }
}

void CKHkBasicBonus::FastDespawn()
{
    // The quiet way out: unlike Despawn it emits no effect, but the leaf still leaves its platform
    // before it is hidden.
    LeavePlatform();
    Hide();
    if (m_pBonusEntityCpnt)
    {
        m_pBonusEntityCpnt->OnKFastDespawn();
    }
}

void CKHkBasicBonus::OnSectorUnload()
{
    // The stored contact points to a ground mesh that may go away with the sector, so it is
    // forgotten. A riding bonus hangs under such a ground's node and has to leave it too.
    m_GroundContact = CGroundContactDatasInOut();
    if (IsRiding())
    {
        FastDespawn();
    }
}

void CKHkBasicBonus::Catched(IKHook* a_pCatcher, CKBeaconAccessor const* a_pBeacon)
{
    // An age equal to the delay is still too early. After a throw the delay is the flight time,
    // which keeps the bonus from being caught in the air.
    if (!(m_fAge > m_fCatchDelay))
    {
        return;
    }
    CKBonusCpnt const* pTuning = Tuning();
    m_pCatcher = a_pCatcher;
    m_vVelocity = {0.0f, pTuning ? pTuning->m_fRiseSpeed : 0.0f, 0.0f};
    // From here the age counts the time since the catch; the fly-to speed, the growth and the
    // length of the rise are all taken from it.
    m_fAge = 0.0f;
    m_u32Flags &= ~c_u32FastSpawned;
    // Leaving now keeps the platform's motion from carrying the bonus along while it rises or
    // flies to its catcher.
    LeavePlatform();
    if (a_pBeacon)
    {
        CKGrpBonusPool::SetBeaconCollected(*a_pBeacon, true);
    }
    // When the component does not ask for the sound at the catch, ApplyAndDespawn makes the same
    // test and can play it on arrival instead.
    if (pTuning && pTuning->SoundAtCatch())
    {
        PlayCatchSound();
    }
}

void CKHkBasicBonus::PlayCatchSound()
{
    if (m_pPool)
    {
        CSGLeaf* pLeaf = GetSceneLeaf();
        BonusRefreshWorld(pLeaf);
        m_pPool->PlayCatchSoundAt(BonusWorldPosition(pLeaf));
    }
}

bool CKHkBasicBonus::SeekGround(CVector3 const& a_vPoint, CGroundContactDatasInOut const* a_pHint)
{
    // The hint is copied into the stored contact, which the search both reads and updates. Without
    // a hint the search goes on from the contact of the last one.
    if (a_pHint)
    {
        m_GroundContact = *a_pHint;
    }
    CGroundContactDatasIn in;
    in.m_ui32IncludeMask = 1;
    in.m_ui32ExcludeMask = 8;
    CKSrvCollision::GetGroundContact(in, &m_GroundContact, &a_vPoint, 1);
    // The point must be above a ground with a mesh, and the pool must accept that ground; without
    // a pool every such ground will do. The contact is changed even when the answer is false.
    return m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateAbove && m_GroundContact.m_pMesh &&
           (!m_pPool || m_pPool->IsGroundOK(&m_GroundContact));
}

void CKHkBasicBonus::InitSpeedAndLanding(CVector3 const& a_vThrow, CGroundContactDatasInOut const* a_pHint)
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    CVector3 const vP = pLeaf ? CVector3(pLeaf->LocalMatrix().pos) : g_nullVector;
    // The ground is first sought where the throw will end. From (2, 1, 3) with a throw of (4, 5,
    // 0) that is (6, 1, 3), at the starting height. If there is none, the ground under the start
    // is tried.
    bool bGround = SeekGround({vP.x + a_vThrow.x, vP.y, vP.z + a_vThrow.z}, a_pHint);
    if (!bGround)
    {
        bGround = SeekGround(vP, a_pHint);
    }
    if (!bGround)
    {
        // With no ground at either place the bonus hovers where it is. A delay of 0 lets it be
        // caught as soon as its age has moved on from 0.
        m_vVelocity = g_nullVector;
        SetField(c_uStaticTranslationShift, 3, eStaticHover);
        m_fHeightOffset = 0.0f;
        m_fCatchDelay = 0.0f;
        return;
    }
    if (auto* pMoving = KReferenceOfKind<CDynamicGround>(m_GroundContact.m_pMesh, CDynamicGround::c_uIdent))
    {
        if (pMoving->m_ui16Flags & 0x10)
        {
            // A ground for free throws: thrown with ground tests, no planned landing.
            m_vVelocity = a_vThrow;
            SetField(c_uStaticTranslationShift, 3, eStaticThrown);
            m_fHeightOffset = 0.0f;
            m_fCatchDelay = 0.0f;
            return;
        }
        auto* pBranch = dynamic_cast<CSGBranch*>(pMoving->m_pNode);
        if (pBranch && pLeaf)
        {
            // The world place before the move: under the ground it would be
            // recomposed from the ground's frame.
            BonusRefreshWorld(pLeaf);
            CMatrix34 const mWorld(pLeaf->WorldMatrix());
            if (pLeaf->m_pParent)
            {
                pLeaf->m_pParent->DetachChild(pLeaf);
            }
            pBranch->AttachChild(pLeaf);
            CMatrix34 mInverse;
            mInverse.GetInverseOfMatrix(CMatrix34(pBranch->WorldMatrix()));
            CMatrix34 mLocal;
            mLocal.MultiplyMatrix(mWorld, mInverse);
            pLeaf->SetLocalMatrix(&mLocal);
            BonusRefreshWorld(pLeaf);
            // Set only once the leaf really hangs under the ground's node, as LeavePlatform relies
            // on it to know that the leaf must be moved back.
            m_u32Flags |= c_u32Riding;
        }
    }
    CKBonusCpnt const* pTuning = Tuning();
    float const fScale = pTuning ? pTuning->UsableScale() : 1.0f;
    float const fRadius = pTuning ? pTuning->m_fCatchRadius * fScale : 0.0f;
    CVector3 vL;
    m_GroundContact.ComputeWorldProjectionOnGround(vL);
    // Uses the position read before any change of parent. Update lowers this height along with the
    // bonus and so knows when it has landed without asking for the ground again.
    m_fHeightOffset = vP.y - vL.y;
    // The bonus lands with its centre one radius above the ground, or at its starting height if
    // that is lower. With the ground at 1 and radius 0.5, a start at 3 lands at 1.5, a drop of
    // 1.5; a start at 1.2 lands at 1.2, a drop of 0.
    float const fLanding = vL.y + std::min(fRadius, vP.y - vL.y);
    SetField(c_uStaticTranslationShift, 3, eStaticBallistic);
    float const fDrop = std::max(0.0f, vP.y - fLanding);
    // The later root of the fall equation, the moment the bonus comes down to the landing height.
    // Were gravity 10, a throw of 5 upwards with no drop would take (5 + 5) / 10 = 1 second.
    float fT = (a_vThrow.y + std::sqrt(a_vThrow.y * a_vThrow.y + 2.0f * c_fGravity * fDrop)) / c_fGravity;
    // A downward throw with no drop gives a time of 0, by which the last line would divide.
    fT = std::max(fT, c_fMinFlightTime);
    m_fCatchDelay = fT;
    // The x and z of the throw are distances to cover and y is a speed: an x of 4 over 2 seconds
    // becomes 2 units per second.
    m_vVelocity = {a_vThrow.x / fT, a_vThrow.y, a_vThrow.z / fT};
}

void CKHkBasicBonus::InitSpeedAndTarget(CVector3 const& a_vThrow, IKHook* a_pTarget)
{
    // Sets the catcher directly, without the delay test, the sound and the beacon mark of Catched.
    // The next Update then treats the bonus as already caught.
    m_pCatcher = a_pTarget;
    m_vVelocity = a_vThrow;
    m_fAge = 0.0f;
}

void CKHkBasicBonus::Orient(bool a_bCaught)
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    CKBonusCpnt const* pTuning = Tuning();
    if (!pLeaf || !pTuning)
    {
        return;
    }
    LwMatrix& m = pLeaf->LocalMatrix();
    bool const bScales = pTuning->ScalesModel();
    float const fScale = pTuning->UsableScale();
    auto scaleOrIdentity = [&]() { BonusSetScale(m, bScales ? fScale : 1.0f); };
    uint32_t const uScale = ScaleMode();
    if (!a_bCaught)
    {
        if (StaticRotation() && pTuning->m_pRotationMatrix)
        {
            BonusSetRotation(m, *pTuning->m_pRotationMatrix);
        }
        else
        {
            scaleOrIdentity();
        }
        // When the component scales the model the axes above already carry the scale, and these
        // modes take it out again: with scale 2 the axes of length 2 times 0.5 are back to 1.
        if ((uScale == eScaleNormal || uScale == eScaleGrows) && bScales)
        {
            BonusScaleAxes(m, 1.0f / fScale);
        }
        return;
    }
    switch (DynamicRotation())
    {
    case eDynRotScale:
        scaleOrIdentity();
        break;
    case eDynRotMatrix:
        if (pTuning->m_pRotationMatrix)
        {
            BonusSetRotation(m, *pTuning->m_pRotationMatrix);
        }
        break;
    case eDynRotMatrixTurned:
        if (pTuning->m_pRotationMatrix)
        {
            // The turn is applied to a copy, because the component's matrix is shared by the
            // bonuses that use it. The angle grows with the time since the catch.
            CMatrix34 mTurned(*pTuning->m_pRotationMatrix);
            mTurned.Rotate(g_unitYVector, m_fAge * pTuning->m_fCaughtRotationSpeed);
            BonusSetRotation(m, mTurned);
        }
        break;
    default:
        break;
    }
    if (uScale == eScaleGrows)
    {
        // A duration of 0 or less is a growth already complete.
        float const fDuration = pTuning->m_fCatchDuration;
        // For a model the component does not scale, the growth runs from 1 to the full scale: with
        // scale 2, duration 0.5 and age 0.25 the ratio is 0.5 and the factor 1.5.
        float const fRatio = fDuration > 0.0f ? m_fAge / fDuration : 1.0f;
        float const fGrowth =
            bScales ? 1.0f + (fScale - 1.0f) * fRatio / fScale : 1.0f + (fScale - 1.0f) * fRatio;
        BonusScaleAxes(m, fGrowth);
    }
    else if (uScale == eScaleNormal && bScales)
    {
        BonusScaleAxes(m, 1.0f / fScale);
    }
}

void CKHkBasicBonus::ApplyAndDespawn(bool a_bSound)
{
    if (m_pPool)
    {
        // The effect needs the catcher and comes before Despawn, which gives the bonus up and
        // shows the catch effect.
        m_pPool->ApplyEffect(m_pCatcher);
    }
    CKBonusCpnt const* pTuning = Tuning();
    if (a_bSound && !(pTuning && pTuning->SoundAtCatch()))
    {
        PlayCatchSound();
    }
    Despawn();
}

void CKHkBasicBonus::Arrive()
{
    // The pool can name another catcher at the last moment; null means that the present one keeps
    // the bonus.
    IKHook* pOther = m_pPool ? m_pPool->IsCatcherChanged(m_pCatcher) : nullptr;
    if (pOther)
    {
        m_fCatchDelay = -1.0f;  // a replacement takes it at once
        // No beacon is passed, as any beacon was already marked by the first catch. Catched also
        // sets the age to 0, so the way to the new catcher starts afresh.
        Catched(pOther, nullptr);
        return;
    }
    ApplyAndDespawn(true);
}

void CKHkBasicBonus::Update(IKTime* a_pTime)
{
    CSGLeaf* pLeaf = GetSceneLeaf();
    if (!pLeaf || pLeaf->IsHidden())
    {
        return;
    }
    // Without a time object the step is 0: the bonus is still oriented, but nothing moves or ages.
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    CKBonusCpnt const* pTuning = Tuning();
    float const fScale = pTuning ? pTuning->UsableScale() : 1.0f;
    float const fRadius = pTuning ? pTuning->m_fCatchRadius * fScale : 0.0f;
    CVector3 p = pLeaf->LocalMatrix().pos;
    bool const bCaught = IsCatched();
    // While the pool's time is stopped a waiting bonus does not age and so cannot expire. A caught
    // one goes on ageing, since its flight depends on it.
    if (bCaught || !(m_pPool && m_pPool->IsTimeStopped()))
    {
        m_fAge += fDt;
    }
    if (!bCaught)
    {
        if (m_fLifetime > 0.0f && m_fAge >= m_fLifetime)
        {
            Despawn();
            return;
        }
        Orient(false);
        switch (StaticTranslation())
        {
        case eStaticHover:
        {
            m_vVelocity = g_nullVector;
            float const fHeight = pTuning ? pTuning->RotationHeight() : 0.0f;
            // Swaps the hover height of the last frame for the new one. With 1.0 recorded and 1.5
            // now, the bonus rises by 0.5 and its base stays where it was.
            p.y += fHeight - m_fHeightOffset;
            m_fHeightOffset = fHeight;
            break;
        }
        case eStaticBallistic:
            // Above the radius the bonus falls. At or below it the velocity is replaced by a
            // straight hop, which ends the sideways motion, so it goes on bouncing on the spot.
            if (m_fHeightOffset > fRadius)
            {
                m_vVelocity.y -= c_fGravity * fDt;
            }
            else
            {
                m_vVelocity = {0.0f, pTuning ? pTuning->m_fHopSpeed : 0.0f, 0.0f};
            }
            // The height above the ground changes by the same step as p.y, which keeps the two in
            // line through flight and hops.
            m_fHeightOffset += m_vVelocity.y * fDt;
            p = Add(p, Mul(m_vVelocity, fDt));
            break;
        case eStaticThrown:
        {
            // The place before the step is kept, because the edge test below needs the line from
            // here to the new point.
            CVector3 const vFrom = pLeaf->LocalMatrix().pos;
            p = Add(p, Mul(m_vVelocity, fDt));
            m_vVelocity.y -= c_fGravity * fDt;
            CGroundContactDatasIn in;
            in.m_ui32IncludeMask = 1;
            in.m_ui32ExcludeMask = 8;
            CKSrvCollision::GetGroundContact(in, &m_GroundContact, &p, 1);
            int32_t const iState = m_GroundContact.m_i32State;
            if (iState == CGroundContactDatasInOut::eStateAbove && m_GroundContact.m_pMesh)
            {
                m_vVelocity.y -= c_fGravity * fDt;
                // Only over a ground that is not a CDynamicGround does the throw end: within one
                // radius of it the bonus gets its first hop and is ballistic from then on. Over a
                // dynamic ground it stays thrown.
                if (!KReferenceOfKind<CDynamicGround>(m_GroundContact.m_pMesh, CDynamicGround::c_uIdent))
                {
                    m_fHeightOffset = p.y - m_GroundContact.m_v3Projection.y;
                    if (m_fHeightOffset <= fRadius)
                    {
                        m_vVelocity = {0.0f, pTuning ? pTuning->m_fHopSpeed : 0.0f, 0.0f};
                        SetField(c_uStaticTranslationShift, 3, eStaticBallistic);
                    }
                }
            }
            else if (iState == CGroundContactDatasInOut::eStateBelow ||
                     iState == CGroundContactDatasInOut::eStateDeepBelow)
            {
                // Under a ground: the head hit an edge, or the bonus left the world.
                CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
                CGroundEdgeDatasOut edge;
                CLine line;
                line.m_vOrigin = vFrom;
                line.m_vDirection = Sub(p, vFrom);
                if (pCollision && pCollision->FindBestIntersectionWithGroundEdges(line, 0.0f, edge, false, nullptr, true))
                {
                    CVector3 const& n = edge.m_vEdgeNormal;
                    // Takes away the part of the velocity along the edge's normal, c_fBounce times
                    // over. Were that 1.5, a velocity of -3 against the normal would become -3 +
                    // 4.5 = 1.5, away from the edge; the part along the edge is kept.
                    m_vVelocity = Sub(m_vVelocity, Mul(n, c_fBounce * Dot(n, m_vVelocity)));
                }
                else
                {
                    Despawn();
                    return;
                }
            }
            else
            {
                Despawn();  // no ground below: lost
                return;
            }
            break;
        }
        default:
            break;
        }
    }
    else
    {
        Orient(true);
        switch (DynamicTranslation())
        {
        case eDynCollect:
            ApplyAndDespawn(true);
            return;
        case eDynFlyTo:
        {
            CSGLeaf* pCatcherLeaf = m_pCatcher->GetSceneLeaf();
            // The bonus aims at a point c_fFlyToHeight above the catcher's origin, read anew in
            // each frame, so it follows a moving catcher.
            CVector3 const vTarget = Add(BonusWorldPosition(pCatcherLeaf), {0.0f, c_fFlyToHeight, 0.0f});
            CVector3 const d = Sub(vTarget, BonusWorldPosition(pLeaf));
            float const fLength = Length(d);
            // The pull grows with the time since the catch: an attraction speed of 20 gives 10
            // units per second after half a second.
            float const fSpeed = (pTuning ? pTuning->m_fAttractionSpeed : 0.0f) * m_fAge;
            // Arrived when this frame's step would reach or pass the target. For speeds of 0 and
            // up this also takes the case of distance 0, by which the code below would divide.
            if (fDt * fSpeed >= fLength)
            {
                Arrive();
                return;
            }
            float const fSmoothing = pTuning ? pTuning->m_fAttractionSmoothing : 0.0f;
            CVector3 const vWanted = Mul(d, fSpeed / fLength);
            // Closes a fixed share of the gap to the wanted velocity in each update: with
            // smoothing 0.25, a velocity of 0 and 8 wanted, the result is 2. The share does not
            // depend on the length of the frame.
            m_vVelocity = Add(m_vVelocity, Mul(Sub(vWanted, m_vVelocity), fSmoothing));
            p = Add(p, Mul(m_vVelocity, fDt));
            break;
        }
        case eDynRise:
            // Rises until the age has passed the catch duration; without a component the duration
            // is 0 and the bonus arrives as soon as any time has gone by.
            if (!(m_fAge > (pTuning ? pTuning->m_fCatchDuration : 0.0f)))
            {
                p.y += (pTuning ? pTuning->m_fRiseSpeed : 0.0f) * fDt;
            }
            else
            {
                Arrive();
                return;
            }
            break;
        default:
            // Here the effect is applied without an arrival sound, and the pool is not asked for
            // another catcher.
            ApplyAndDespawn(false);
            return;
        }
    }
    // The moves above worked on a copy of the position. Branches that ended the bonus or handed it
    // to a new catcher have returned already, so the leaf is not moved for them.
    pLeaf->LocalMatrix().pos = p;
    BonusMatrixWritten(pLeaf->LocalMatrix());
    BonusRefreshWorld(pLeaf);
    if (m_pPool && m_pPool->m_pTrailEffect)
    {
        // The trail wants world positions. For a riding bonus p is relative to the platform, so
        // the refreshed world position is used instead.
        CVector3 const vPoint = IsRiding() ? BonusWorldPosition(pLeaf) : p;
        m_pPool->m_pTrailEffect->AddPointToList(&vPoint, nullptr);
    }
}

K_REGISTER_CLASS(CKHkBasicBonus, CKHkBasicBonus::c_uClassType, CKHkBasicBonus::c_uClassID, 1);
