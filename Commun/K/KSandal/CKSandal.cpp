// The sandal: level data, its placing along the owner's facing, the blend of
// its two animations, the fade and the death effect.
#include "Commun/K/KSandal/CKSandal.h"

#include <algorithm>

#include "Commun/K/KProjectiles/KProjectileCommon.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

using namespace kprojectiles;

// Keeps a fixed pool of short-lived animated models, one scene node per record. Load fills the
// pool and hides its nodes, FireFrom takes the record at m_ui8ActiveCount, and the update, fade
// and kill methods work on one record by its index. Live records stay packed below
// m_ui8ActiveCount, so a kill may put another record at the killed index. After firing, the age
// alone drives the pose, the alpha and the end of life.
K_REGISTER_CLASS(CKSandal, CKSandal::c_uClassType, CKSandal::c_uClassID, 1);

void CKSandal::Destroy()
{
    IKProjectileType::Destroy();
    m_ui8ActiveCount = 0;
}

int CKSandal::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return IKProjectileType::Load(a_pFile, a_eType);
    }
    Destroy();
    m_pDeathFx = nullptr;
    m_pAnimations = nullptr;
    if (IKProjectileType::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    float af[2] = {};
    // The chain stops at the first failed read, and the capacity is checked against the file
    // before records are allocated for it.
    bool bRead = KFileReadExact(a_pFile, af, sizeof af) &&
                 KReadTypedReference(a_pFile, m_pDeathFx, CParticlesNodeFx::c_uIdent) &&
                 KReferencesFit(a_pFile, m_ui8Capacity) &&
                 AllocateRecords<SRecord>(m_ppRecords, m_pRecordBuffer, m_ui8Capacity);
    for (unsigned i = 0; bRead && i < m_ui8Capacity; ++i)
    {
        SRecord& r = Record(uint8_t(i));
        bRead = KReadTypedReference(a_pFile, r.m_pNode, CAnimatedNode::c_uIdent);
        ShowNode(r.m_pNode, false);
    }
    bRead = bRead && KReadTypedReference(a_pFile, m_pAnimations, CAnimationDictionary::c_uIdent);
    if (!bRead)
    {
        // A capacity of 0 makes FireFrom refuse every shot after a failed load, since 0 live
        // records already reach it.
        Destroy();
        m_ui8Capacity = 0;
        m_pDeathFx = nullptr;
        m_pAnimations = nullptr;
        return 0;
    }
    m_fLifetime = af[0];
    m_fFadeTime = af[1];
    return 1;
}

void CKSandal::Pose(SRecord& a_r, float a_fTime)
{
    // A pair with fewer than two animations poses nothing.
    if (!a_r.m_pNode || !m_pAnimations || !m_pAnimations->m_ppAnimations || m_pAnimations->m_u32Count < 2 ||
        !m_pAnimations->m_ppAnimations[0] || !m_pAnimations->m_ppAnimations[1])
    {
        return;
    }
    a_r.m_pNode->BlendAnimationsManual(m_pAnimations->m_ppAnimations[0], m_pAnimations->m_ppAnimations[1], a_fTime,
                                       a_fTime, a_r.m_fBlend);
}

void CKSandal::FireFrom(CVector3 const& a_v3Position, CVector3 const& a_v3Direction, float, IKSerializable* a_pOwner,
                        CMatrix34*)
{
    if (!a_pOwner || m_ui8ActiveCount >= m_ui8Capacity || !a_pOwner->IsKindOfClass(eIdentIKHook))
    {
        return;
    }
    auto* pOwner = static_cast<IKHook*>(a_pOwner);
    CSGLeaf const* pOwnerNode = pOwner->GetSceneLeaf<CSGLeaf>();
    CVector3 const f = pOwnerNode ? CVector3(pOwnerNode->WorldMatrix().at) : g_unitZVector;
    SRecord& r = Record(m_ui8ActiveCount);
    r.m_vPosition = a_v3Position;
    if (r.m_pNode)
    {
        // The node still carries the last shot's state. The reset comes before the facing and the
        // position, which it would wipe, and the alpha returns to 255 after an earlier fade.
        ShowNode(r.m_pNode, true);
        r.m_pNode->SetLocalMatrixToIdentity();
        r.m_pNode->SetLocalAtWithRespectToUp(f, g_unitYVector);
        PlaceNode(r.m_pNode, a_v3Position);
        KSetNodeGeometriesAlpha(r.m_pNode, 255);
    }
    r.m_fAge = 0.0f;
    // Maps the clamped dot product from -0.7..0.7 to 0..1: 0.35 gives (0.35 + 0.7) / 1.4 = 0.75.
    // The direction is not normalised here, so its length counts too.
    r.m_fBlend = (std::clamp(Dot(a_v3Direction, f), -c_fBlendLimit, c_fBlendLimit) + c_fBlendLimit) /
                 (2.0f * c_fBlendLimit);
    Pose(r, 0.0f);
    ++m_ui8ActiveCount;
}

void CKSandal::UpdateProjectilePosition(uint8_t a_u8Index, float a_fDeltaTime)
{
    SRecord& r = Record(a_u8Index);
    r.m_fAge += a_fDeltaTime;
    CAnimation* pFirst = m_pAnimations && m_pAnimations->m_ppAnimations && m_pAnimations->m_u32Count > 0
                             ? m_pAnimations->m_ppAnimations[0]
                             : nullptr;
    // The first animation's duration caps the time for both, while the age itself runs on towards
    // the lifetime.
    Pose(r, pFirst ? std::min(pFirst->duration, r.m_fAge) : r.m_fAge);
}

void CKSandal::ApplyTransform(uint8_t a_u8Index)
{
    SRecord const& r = Record(a_u8Index);
    // Turns negative once the age passes the lifetime, hence the clamp before the cast to a byte.
    // With lifetime 1, fade time 0.5 and age 0.75, 0.25 / 0.5 * 255 = 127.5 gives 127.
    float const fLeft = m_fLifetime - r.m_fAge;
    // A fade time of 0 or less has nothing to divide: no fade.
    if ((m_ui32Flags & c_u32FlagFade) && m_fFadeTime > 0.0f && fLeft < m_fFadeTime)
    {
        KSetNodeGeometriesAlpha(r.m_pNode, uint8_t(std::clamp(fLeft / m_fFadeTime * 255.0f, 0.0f, 255.0f)));
    }
}

bool CKSandal::IsProjectileNeedToBeKilled(uint8_t a_u8Index)
{
    return Record(a_u8Index).m_fAge > m_fLifetime;
}

void CKSandal::PlayDeathFx(uint8_t a_u8Index)
{
    if (m_pDeathFx)
    {
        m_pDeathFx->AddPointToList(&Record(a_u8Index).m_vPosition, nullptr);
        m_pDeathFx->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        m_pDeathFx->ActivateEmitter(true);
    }
}

void CKSandal::KillProjectile(uint8_t a_u8Index)
{
    // The node and the position are used before the swap, after which this index may name another
    // live record.
    ShowNode(Record(a_u8Index).m_pNode, false);
    if (m_ui32Flags & c_u32FlagDeathFx)
    {
        PlayDeathFx(a_u8Index);
    }
    SwapWithLastLive(m_ppRecords, m_ui8ActiveCount, a_u8Index);
}
