/*
 * Keeps a flat shadow object on the ground under an entity or one of its bones. Init builds the
 * graphic, its material override and the optional bone link, and Link attaches the node to the
 * scene's root. While the component is active, PostUpdate queries the ground and either hides the
 * node or calls PlaceOnGround, which derives opacity and scale from the height. The settings are
 * held by reference and must outlive the component.
 */
#include "bridge/qCZ4EntityCpntShadowTablet.h"

#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "bridge/qCZ4Entity.h"
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntShadowTablet);

void qCZ4EntityCpntShadowTablet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

qIEntityCpnt* qCZ4EntityCpntShadowTabletSettings::NewCpnt() const { return new qCZ4EntityCpntShadowTablet(*this); }

// It needs no game-engine object of a kind: it serves none (ident 0 is no class's).
qCZ4EntityCpntShadowTablet::qCZ4EntityCpntShadowTablet(qCZ4EntityCpntShadowTabletSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roShadowSettings(a_roSettings)
{
}

// The node is a member, so it must leave the scene graph before its memory goes.
qCZ4EntityCpntShadowTablet::~qCZ4EntityCpntShadowTablet() { m_oNode.DetachFromParent(); }

void qCZ4EntityCpntShadowTablet::Init(qCEntity& a_roEntity)
{
    qCZ4EntityCpnt::Init(a_roEntity);
    qCZ4EntityCpntShadowTabletSettings const& r = m_roShadowSettings;
    if (!r.m_rrGeometry.IsEmpty())
    {
        m_pGraphic = new qCGraphic3dObject();
        m_pGraphic->SetGeometry(qCGeometry::Request(r.m_rrGeometry, qCRscRequest::Default));
        m_oNode.AttachObject(*m_pGraphic);
    }
    if (!r.m_rrMaterial.IsEmpty())
        m_oOverride.m_pMaterial = qCMaterial::Request(r.m_rrMaterial, qCRscRequest::DefaultMaterial);
    if (m_pGraphic)
    {
        qCMaterialOverrideSet& roSet = m_pGraphic->GrabOverrides();
        // Every slot points to the one override, so a single material and colour parameter serve
        // the whole graphic. The loop variable is a reference to the pointer because the slots
        // themselves are written.
        for (qCMaterialOverride*& p : roSet.m_apOverrides)
            p = &m_oOverride;
    }
    m_oNode.SetVisible(false);
    m_fScaleFactor = r.m_fScaleAtLowest;
    m_fHeight = 0.0f;
    m_fOpacityFactor = 1.0f;
    if (r.m_sColorParamName.GetLength() != 0)
    {
        // A missing parameter is tolerated: PlaceOnGround tests the pointer again, and the shadow
        // then works without the fade.
        m_pColorParam = m_oOverride.m_oPxParams.AddParamVec4(qCGfxId(r.m_sColorParamName));
        if (m_pColorParam)
            m_pColorParam->SetValueColor(qCColor(r.m_cColor.m_fR, r.m_cColor.m_fG, r.m_cColor.m_fB, r.m_cColor.m_fA * 1.0f));
    }
    // The bone node: the mirrored object itself when animated, or a hook's
    // animated scene node; kept only when it has a bone of that name.
    qCZ4Entity const* const pEntity = dynamic_cast<qCZ4Entity const*>(m_pEntity);
    IKBaseClass* const pObject = pEntity ? pEntity->GetKObject() : nullptr;
    if (r.m_sBoneName.GetLength() == 0 || !pObject)
        return;
    IKBaseClass* pNode = pObject;
    // A hook is not itself the animated node, so its scene leaf is used in its place. That leaf
    // may be null, which the next test covers.
    if (IKHook* const pHook = dynamic_cast<IKHook*>(pObject))
        pNode = dynamic_cast<IKBaseClass*>(pHook->GetSceneLeafObject());
    CAnimatedNode* const pAnimated =
        pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? dynamic_cast<CAnimatedNode*>(pNode) : nullptr;
    if (!pAnimated)
        return;
    unsigned int const uBones = pAnimated->GetNbBones();
    // A record may fill its size with no terminator.
    for (unsigned int i = 0; i < uBones && m_uBoneIndex == 0xFFFFFFFFu; ++i)
    {
        char const* const pRecord = pAnimated->GetBoneName(i);
        if (pRecord && qCZ4AnimNodeAdditionnalData::GetBoneRecordName(pRecord).Equals(r.m_sBoneName))
            m_uBoneIndex = i;
    }
    // Without a match the index is still 0xFFFFFFFF, which is below no bone count, so the node is
    // not set and the shadow follows the entity's position.
    if (m_uBoneIndex < uBones)
        m_pBoneNode = pAnimated;
}

void qCZ4EntityCpntShadowTablet::Link()
{
    qCZ4EntityCpnt::Link();
    // The parent test keeps a repeated Link from attaching the node twice. As a child of the root
    // and not of the entity, the node needs the world coordinates that PlaceOnGround computes.
    if (m_pEntity->m_pScene && !m_oNode.GetParent())
        m_pEntity->m_pScene->m_oSceneGraph.GrabRootNode().AttachChild(m_oNode);
    m_oNode.SetTranslation(qCVec3(0.0f, 0.0f, 0.0f));
    m_oNode.SetRotation(qCQuaternion::Identity);
    // Only the factor is applied here; the size from the settings joins in PlaceOnGround.
    m_oNode.SetScale(qCVec3(m_fScaleFactor, m_fScaleFactor, m_fScaleFactor));
    ++m_uTransformChanges;
    m_oNode.SetVisible(false);
}

void qCZ4EntityCpntShadowTablet::Destroy()
{
    m_oNode.DetachFromParent();
    qCZ4EntityCpnt::Destroy();
}

void qCZ4EntityCpntShadowTablet::InternActivate()
{
    m_oNode.SetVisible(true);
    // Connected here and not in Link, so the ground is queried only while the component is active.
    ConnectToPostUpdate(c_iPostUpdatePriority);
}

void qCZ4EntityCpntShadowTablet::InternDeactivate()
{
    DisconnectToPostUpdate(c_iPostUpdatePriority);
    m_oNode.SetVisible(false);
}

void qCZ4EntityCpntShadowTablet::PostUpdate(qSTime const&)
{
    // The entity's position is the default query point and is overwritten when a bone matrix is
    // available.
    CVector3 vQuery = IV2V(m_pEntity->GetPosition());
    if (LwMatrix const* const pBone = m_pBoneNode ? m_pBoneNode->GetNodeRelativeBoneMatrix(m_uBoneIndex) : nullptr)
    {
        qCVec3 const& v = m_roShadowSettings.m_vOffset;
        // The offset is added in the animated node's own space, before its world matrix is
        // applied, so it turns with the node.
        CVector3 const vBone(pBone->pos.x + v.m_fX, pBone->pos.y + v.m_fY, pBone->pos.z + v.m_fZ);
        CMatrix34(m_pBoneNode->WorldMatrix()).TransformPoints(&vQuery, &vBone, 1);
    }
    CGroundContactDatasIn oIn;
    oIn.m_fFirstDepthTolerance = c_fFirstTolerance;
    oIn.m_fSecondDepthTolerance = c_fSecondTolerance;
    oIn.m_ui32IncludeMask = c_uIncludeMask;
    oIn.m_ui32ExcludeMask = c_uExcludeMask;
    CGroundContactDatasInOut oContact;   // fresh: no mesh, face -1, state 4, sector 0
    CKSrvCollision::GetGroundContact(oIn, &oContact, &vQuery, 1);
    m_iGroundState = oContact.m_i32State;
    // A contact without a mesh counts as no ground too. The component stays connected, and the
    // next update that finds ground shows the node again; height, opacity and scale factors keep
    // their last values meanwhile.
    if (oContact.m_i32State == CGroundContactDatasInOut::eStateNoGround || !oContact.m_pMesh)
    {
        m_vShadowPosition = qCVec3(0.0f, 0.0f, 0.0f);
        m_oNode.SetVisible(false);
        return;
    }
    PlaceOnGround(V2V(oContact.m_v3Projection));
}

void qCZ4EntityCpntShadowTablet::PlaceOnGround(qCVec3 const& a_vGround)
{
    qCZ4EntityCpntShadowTabletSettings const& r = m_roShadowSettings;
    // With the ground at 2.0 and an offset of 0.05 the shadow lies at 2.05; an entity at 3.05 then
    // has a height of 1.0. The height is measured from the entity even when a bone gave the query
    // point.
    m_vShadowPosition = qCVec3(a_vGround.m_fX, a_vGround.m_fY + r.m_vOffset.m_fY, a_vGround.m_fZ);
    m_fHeight = m_pEntity->GetPosition().m_fY - m_vShadowPosition.m_fY;
    float const a = r.ComputeHeightFactor(m_fHeight);
    m_fOpacityFactor = r.GetOpacityFactor(a);
    m_fScaleFactor = r.GetScaleFactor(a);
    if (m_pColorParam)
    {
        // Only alpha fades: a colour alpha of 0.8 with an opacity factor of 0.5 is sent as 0.4.
        m_cColorSent = qCColor(r.m_cColor.m_fR, r.m_cColor.m_fG, r.m_cColor.m_fB, r.m_cColor.m_fA * m_fOpacityFactor);
        m_pColorParam->SetValueColor(m_cColorSent);
    }
    m_oNode.SetVisible(true);
    // Translation, rotation and scale are each written only when they differ, so an entity at rest
    // adds nothing to m_uTransformChanges.
    if (!(m_oNode.GetTranslation() == m_vShadowPosition))
        _SetTranslation(m_vShadowPosition);
    qCQuaternion const qRotation = ComputeRotation();
    if (!(m_oNode.m_qRotation == qRotation))
    {
        m_oNode.SetRotation(qRotation);
        ++m_uTransformChanges;
    }
    // The factor multiplies each axis alike: a size of (2, 1, 2) at 0.5 becomes (1, 0.5, 1).
    qCVec3 const vScale(r.m_vSize.m_fX * m_fScaleFactor, r.m_vSize.m_fY * m_fScaleFactor, r.m_vSize.m_fZ * m_fScaleFactor);
    if (!(m_oNode.m_vScale == vScale))
    {
        m_oNode.SetScale(vScale);
        ++m_uTransformChanges;
    }
}

void qCZ4EntityCpntShadowTablet::_SetTranslation(qCVec3 const& a_v)
{
    m_oNode.SetTranslation(a_v);
    m_oNode.SetWorldDirty();
    ++m_uTransformChanges;
}

qCQuaternion qCZ4EntityCpntShadowTablet::ComputeRotation() const
{
    LwMatrix const* const pBone = m_pBoneNode ? m_pBoneNode->GetNodeRelativeBoneMatrix(m_uBoneIndex) : nullptr;
    // A bone pointing almost straight up or down has no heading left once its height is dropped.
    // With x and z both 0.001 the sum is 2e-6, under the limit, and identity is returned; with
    // 0.002 it is 8e-6 and passes.
    if (!pBone || pBone->at.x * pBone->at.x + pBone->at.z * pBone->at.z <= 3e-6f)
        return qCQuaternion::Identity;
    // Setting y to 0 keeps just the turn about the vertical, so the shadow does not tilt with the
    // bone.
    qCQuaternion const q =
        qCQuaternion::FromAtAndUp(qCVec3(pBone->at.x, 0.0f, pBone->at.z), qCVec3(0.0f, 1.0f, 0.0f));
    // The bone matrix is relative to its node, so the node's world rotation must still be applied.
    return M2M(CMatrix34(m_pBoneNode->WorldMatrix())).TransformRotation(q);
}
