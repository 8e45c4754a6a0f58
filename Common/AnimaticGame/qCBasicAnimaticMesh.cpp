// The basic animatic mesh's settings: stored form, copies, registration.
#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <new>

#include "Common/Engine/qAnimDictionnary.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qColor.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qSkeleton.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCBasicAnimaticMeshSettings);
qIMPLEMENT_CLASS(qCBasicAnimaticMesh);

namespace qBasicAnimaticMeshLocal
{
qCGfxId const s_oColorGfxId("u_color"_qs);
}   // namespace qBasicAnimaticMeshLocal

bool qCBasicAnimaticMesh::m_bLowPerfShadowEnable = false;

namespace qBasicAnimaticMeshLocal
{
// Name, "(x speed)" when not 1, " : time/duration".
void AppendBranch(std::string& a_rs, qCAnimation const& a_roAnimation, float a_fSpeed, float a_fTime)
{
    char sz[64];
    a_rs += a_roAnimation.GetStreamId().m_sz;
    if (a_fSpeed != 1.0f)
    {
        std::snprintf(sz, sizeof(sz), "(x%1.2f)", double(a_fSpeed));
        a_rs += sz;
    }
    std::snprintf(sz, sizeof(sz), " : %1.2f/%1.2f", double(a_fTime), double(a_roAnimation.m_fDuration));
    a_rs += sz;
}
}   // namespace qBasicAnimaticMeshLocal

void qCBasicAnimaticMeshSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Basic Animatic Mesh Settings"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
}

qCBasicAnimaticMeshSettings::qCBasicAnimaticMeshSettings(qCBasicAnimaticMeshSettings const& a_ro) : qISerializable(a_ro)
{
    *this = a_ro;
}

qCBasicAnimaticMeshSettings& qCBasicAnimaticMeshSettings::operator=(qCBasicAnimaticMeshSettings const& a_ro)
{
    if (this == &a_ro)
        return *this;
    // The reference assignment drops what the target held and loads nothing.
    m_rrGeometry = a_ro.m_rrGeometry;
    m_rrMaterial = a_ro.m_rrMaterial;
    m_rrExtraMaterial = a_ro.m_rrExtraMaterial;
    m_fBaseScale = a_ro.m_fBaseScale;
    m_bNoShadowInLowPerf = a_ro.m_bNoShadowInLowPerf;
    return *this;
}

bool qCBasicAnimaticMeshSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrGeometry.Serialize(a_roSerializer, "")
        || !m_rrMaterial.Serialize(a_roSerializer, ""))
        return false;
    unsigned int const uMinor =
        a_roSerializer.IsSaving() ? c_uCurrentMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 2 && !m_rrExtraMaterial.Serialize(a_roSerializer, ""))
        return false;
    // Minor 0 holds an animation dictionary here that nothing uses any more: read and dropped.
    if (uMinor == 0)
    {
        qCAnimDictionnary oDropped;
        if (!a_roSerializer.Serialize(oDropped, ""))
            return false;
    }
    return a_roSerializer.Serialize(m_fBaseScale, "") && (uMinor < 3 || a_roSerializer.Serialize(m_bNoShadowInLowPerf, ""));
}

void qCBasicAnimaticMeshSettings::OnGameRegister()
{
    if (!m_rrGeometry.IsEmpty())
        m_rrGeometry.Load(&qCRscRequest::Default);
    if (!m_rrMaterial.IsEmpty())
        m_rrMaterial.Load(&qCRscRequest::DefaultMaterial);
    if (!m_rrExtraMaterial.IsEmpty())
        m_rrExtraMaterial.Load(&qCRscRequest::DefaultMaterial);
}

void qCBasicAnimaticMeshSettings::OnGameUnregister()
{
    m_rrExtraMaterial.Unload();
    m_rrMaterial.Unload();
    m_rrGeometry.Unload();
}

qCBasicAnimaticMesh* qCBasicAnimaticMeshSettings::NewObject() const
{
    return new qCBasicAnimaticMesh(this);   // the class is 16-byte aligned: aligned new
}

// --------------------------------------------------------------------- mesh

void qCBasicAnimaticMesh::StaticConstructor(qCMetaClass&) {}

qCBasicAnimaticMesh::~qCBasicAnimaticMesh()
{
    Destroy();
    m_oRootNode.DetachFromParent();
}

void qCBasicAnimaticMesh::Init(qCGameScene& a_roScene, qCGameLevel& a_roLevel)
{
    m_pScene = &a_roScene;
    m_oPlayer.SetCinematicContext(a_roScene, a_roLevel);
    m_oPlayer.m_oAnimaticSet.m_oNamedEventCall =
        qCAnimaticsSet::tNamedEventCall(this, &qCBasicAnimaticMesh::OnAnimaticGroupNamedEvent);
    m_oRootNode.AttachChild(m_oModelNode);
    float const fBase = m_pSettings ? m_pSettings->m_fBaseScale : 1.0f;
    m_oModelNode.SetScale(qCVec3(fBase, fBase, fBase));

    if (m_pSettings && !m_pSettings->m_rrGeometry.IsEmpty() && !m_pObject)
    {
        qCTResourcePtr<qCGeometry> const& rpGeometry = m_pSettings->m_rrGeometry.m_ptrResource;
        qCSkeleton const* const pSkeleton = rpGeometry.Get() ? rpGeometry.Get()->m_pSkeleton.Get() : nullptr;
        m_bAnimated = pSkeleton && pSkeleton->GetBoneCount() > 0;
        if (m_bAnimated)
        {
            qCAnimGraphic3dObject* const pObject = new qCAnimGraphic3dObject();
            m_pObject = pObject;
            pObject->SetGeometry(rpGeometry);
            m_oPlayer.m_oAnimaticNode.m_oBlendNode.SetSkeleton(pObject->m_pSkeleton);
            qCSkeleton const& roSkeleton = *pObject->m_pSkeleton.Get();
            m_oLocalPose.m_vKeys.SetLength(roSkeleton.GetBoneCount(), true);
            for (unsigned int u = 0; u < roSkeleton.GetBoneCount(); ++u)
            {
                qCMatrix4 const& m = roSkeleton.m_vBones[u].m_oLocalBindPose;
                m_oLocalPose.m_vKeys[u].m_qRotation.SetFromMatrix(m);
                m_oLocalPose.m_vKeys[u].m_v3Translation = m.GetRow(3);
            }
            m_oLocalPose.ComputeWorldPose(m_oWorldPose, roSkeleton);
            pObject->UpdateManualWorldPose(m_oWorldPose);
            m_oAuxWorldPose = m_oWorldPose;
        }
        else if (rpGeometry.Get())
        {
            m_pObject = new qCGraphic3dObject();
            m_pObject->SetGeometry(rpGeometry);
        }
    }
    if (m_pObject)
        m_oModelNode.AttachObject(*m_pObject);

    bool const bMaterial = m_pSettings && !m_pSettings->m_rrMaterial.IsEmpty();
    m_oMaterialOverride.m_pMaterial = bMaterial ? m_pSettings->m_rrMaterial.m_ptrResource : qCTResourcePtr<qCMaterial>();
    if (m_pObject)
    {
        qCMaterialOverrideSet& roSet = m_pObject->GrabOverrides();
        for (qCMaterialOverride*& rp : roSet.m_apOverrides)
            rp = &m_oMaterialOverride;
    }
    bool const bExtra = m_pSettings && !m_pSettings->m_rrExtraMaterial.IsEmpty();
    m_oExtraMaterialOverride.m_pMaterial =
        bExtra ? m_pSettings->m_rrExtraMaterial.m_ptrResource : qCTResourcePtr<qCMaterial>();
    if (bExtra && m_pObject)
    {
        qCMaterialOverrideSet oExtra;
        for (qCMaterialOverride*& rp : oExtra.m_apOverrides)
            rp = &m_oExtraMaterialOverride;
        m_pObject->m_vExtraOverrides.AddParam(oExtra);
    }
    if (!m_pColorParam)
    {
        m_pColorParam = m_oMaterialOverride.m_oPxParams.AddParamVec4(qBasicAnimaticMeshLocal::s_oColorGfxId);
        m_pColorParam->SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

void qCBasicAnimaticMesh::Destroy()
{
    // The colour is the only parameter the mesh put in that set.
    m_oMaterialOverride.m_oPxParams.Clear();
    m_pColorParam = nullptr;
    m_oPlayer.m_oAnimaticSet.m_oNamedEventCall = qCAnimaticsSet::tNamedEventCall();
    m_oPlayer.m_oAnimaticSet.ClearCinematicContext();
    if (m_pObject)
    {
        m_oModelNode.DetachObject(*m_pObject);
        delete m_pObject;
        m_pObject = nullptr;
    }
    m_bAnimated = false;
    m_oModelNode.DetachFromParent();
    m_pScene = nullptr;
}

void qCBasicAnimaticMesh::AttachToWorld()
{
    if (m_pScene)
        AttachTo(m_pScene->GrabSceneGraph().GrabRootNode());
}

void qCBasicAnimaticMesh::AttachTo(qI3dGraphNode& a_roParent)
{
    a_roParent.AttachChild(m_oRootNode);
    if (m_oRootNode.GetSceneGraph())
        m_oRootNode.ForceUpdateWorldTransformRec();
}

void qCBasicAnimaticMesh::Detach() { m_oRootNode.DetachFromParent(); }

void qCBasicAnimaticMesh::SetScale(float a_fScale) { m_oModelNode.SetScale(qCVec3(a_fScale, a_fScale, a_fScale)); }

void qCBasicAnimaticMesh::MultiplyBaseScale(float a_fFactor)
{
    float const fBase = m_pSettings ? m_pSettings->m_fBaseScale : 1.0f;
    SetScale(std::max(0.001f, a_fFactor * fBase));
}

void qCBasicAnimaticMesh::SetDefaultMaterialOverride()
{
    if (m_pObject)
        m_pObject->GrabOverrides().m_apOverrides[0] = &m_oMaterialOverride;
}

void qCBasicAnimaticMesh::SetColor(qCColor const& a_roColor)
{
    if (m_pColorParam)
        m_pColorParam->SetValueColor(a_roColor);
}

void qCBasicAnimaticMesh::BlendAnimatic(qCExternalAnimaticsGroup& a_roGroup, qCAnimPlayParam const& a_roParam,
                                        float a_fBlendTime)
{
    if (a_roGroup.GetAlternatesCount() > 0)
        m_oPlayer.BlendAnimatic(a_roGroup, a_roParam, a_fBlendTime);
}

bool qCBasicAnimaticMesh::IsCurAnimatic(qCExternalAnimaticsGroup const& a_roGroup) const
{
    return m_oPlayer.m_uCurGroupId == static_cast<unsigned int>(a_roGroup.m_iExternalId);
}

bool qCBasicAnimaticMesh::IsCurAnimaticAndFinished(qCExternalAnimaticsGroup const& a_roGroup, float a_fLookAhead) const
{
    return IsCurAnimatic(a_roGroup) && IsAnimaticFinished(a_fLookAhead);
}

bool qCBasicAnimaticMesh::IsAnimaticFinished(float a_fLookAhead) const
{
    if (!_GetSkeleton())
        return false;
    qCAnimaticBlendNode const& ro = m_oPlayer.m_oAnimaticNode;
    return ro.GetCurrentAnimaticTime() + a_fLookAhead >= ro.GetCurrentAnimaticDuration();
}

qCSkeleton const* qCBasicAnimaticMesh::_GetSkeleton() const
{
    return m_bAnimated && m_pObject ? static_cast<qCAnimGraphic3dObject const*>(m_pObject)->m_pSkeleton.Get() : nullptr;
}

void qCBasicAnimaticMesh::UpdateLocalAnimPose(qSTime const& a_roTime)
{
    qCSkeleton const* const pSkeleton = _GetSkeleton();
    if (!pSkeleton)
        return;
    m_oPlayer.Update(a_roTime);
    m_oPlayer.m_oAnimaticNode.m_oBlendNode.Compute(m_oLocalPose);   // unchanged without an output pose
    if (m_bUpdateAuxWorldPose)
        m_oLocalPose.ComputeWorldPose(m_oAuxWorldPose, *pSkeleton);
}

void qCBasicAnimaticMesh::UpdateWorldAnimPose(qSTime const&)
{
    qCSkeleton const* const pSkeleton = _GetSkeleton();
    if (!pSkeleton)
        return;
    m_oLocalPose.ComputeWorldPose(m_oWorldPose, *pSkeleton);
    static_cast<qCAnimGraphic3dObject*>(m_pObject)->UpdateManualWorldPose(m_oWorldPose);
}

void qCBasicAnimaticMesh::UpdateShadowSettings()
{
    bool const bCasts = !(m_bLowPerfShadowEnable && m_pSettings && m_pSettings->m_bNoShadowInLowPerf);
    if (m_oModelNode.HasFlag(qI3dGraphNode::FlagCastsShadow) != bCasts)
        m_oModelNode.SetFlag(qI3dGraphNode::FlagCastsShadow, bCasts);
}

void qCBasicAnimaticMesh::ImDrawAnimInfo(qCImRenderer const& a_roRenderer) const
{
    using namespace qBasicAnimaticMeshLocal;
    qCAnimBlendNode const& roNode = m_oPlayer.m_oAnimaticNode.m_oBlendNode;
    qCAnimation const* const pCurrent = roNode.m_oCur.m_oParam.m_pAnimation.Get();
    if (!_GetSkeleton() || !pCurrent)
        return;
    std::string s;
    if (roNode.m_fFadeDuration > roNode.m_fFadeElapsed)
    {
        if (roNode.m_bFrozen)
            s += "Blended Pose";
        else if (qCAnimation const* const pOut = roNode.m_oOut.m_oParam.m_pAnimation.Get())
            AppendBranch(s, *pOut, roNode.m_oOut.m_oParam.m_fSpeed, roNode.m_oOut.m_fTime);
        char sz[64];
        std::snprintf(sz, sizeof(sz), " > %1.2f/%1.2f > ", double(roNode.m_fFadeElapsed), double(roNode.m_fFadeDuration));
        s += sz;
    }
    AppendBranch(s, *pCurrent, roNode.m_oCur.m_oParam.m_fSpeed, roNode.m_oCur.m_fTime);
    a_roRenderer.DrawFacing3dText(qCTStr<char>(s.c_str()), qCTResourcePtr<qCFont>(), m_oRootNode.GetWorldTransform().GetRow(3),
                                  0.2f, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}
