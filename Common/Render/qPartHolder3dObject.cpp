// The particle holder: its tank operations, default material, primitive and
// stored form; and the render cache's insertion for the holder list.
#include "Common/Render/qPartHolder3dObject.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qDrawPrimitiveHandler.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCPartHolder3dObject);

namespace qPartHolderImpl
{
// Installed at start-up, removed at exit.
void InstallInsert(bool a_bInit) { qCSceneGraphRenderCache::SetInsertFunction(4, a_bInit ? &qCPartHolder3dObject::_InsertFromRenderCache : nullptr); }
} // namespace qPartHolderImpl

static qCGlobalFunction _qPartHolderInstallInsert_GlobFunc(&qPartHolderImpl::InstallInsert,
                                                           qSGlobalFunctionPriority::Utilities);

void qParticlePrimitiveFlags(qCMaterial const& a_roMaterial, qI3dGraphNode const& a_roNode, bool& a_rbLighting,
                             bool& a_rbReceives, bool& a_rbCasts)
{
    a_rbLighting = !a_roMaterial.m_bSelfIlluminated;
    a_rbReceives = a_roMaterial.m_oReceivesShadows.ApplyAnd(a_roNode.HasFlag(qI3dGraphNode::FlagReceivesShadow), true);
    a_rbCasts = false;
    if (a_roNode.HasFlag(qI3dGraphNode::FlagCastsShadow))
    {
        bool const bByAlpha = a_roMaterial.m_oCastsShadows.ApplyOr(false, a_roMaterial.m_uAlphaMode == 0);
        a_rbCasts = a_roMaterial.m_oCastsShadows.ApplyAnd(bByAlpha, true);
    }
}

void qCPartHolder3dObject::_InsertFromRenderCache(qI3dObject& a_roObject, qIDrawPrimitiveHandler& a_roHandler,
                                                  qI3dGraphNode& a_roNode)
{
    if (qCPartHolder3dObject* const p = dynamic_cast<qCPartHolder3dObject*>(&a_roObject))
        p->InsertToPipeline(a_roHandler, a_roNode);
}

qCPartHolder3dObject::qCPartHolder3dObject()
    : m_pTank(qCParticleTank::Request(qCParticleTank::DynamicRef(), qCRscRequest()))
{
    m_oRenderData.m_pTank = m_pTank.Get();
}

void qCPartHolder3dObject::KillParticle(unsigned int a_u)
{
    if (m_pTank->KillParticle(a_u))
        SetLocalBounds(m_pTank->GetBBox());
}

void qCPartHolder3dObject::ClearParticles()
{
    m_pTank->ClearParticles();
    InvertLocalBounds();
}

void qCPartHolder3dObject::RecomputeParticlesBounding()
{
    m_pTank->_ComputeParticlesBounds();
    SetLocalBounds(m_pTank->GetBBox());
}

void qCPartHolder3dObject::SetMaxParticleSize(float a_fSize)
{
    m_pTank->SetMaxParticleSize(a_fSize);
    SetLocalBounds(m_pTank->GetBBox());
}

void qCPartHolder3dObject::CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    qCGfxId const oDiffuse("u_diffuse");
    if (m_pMaterial.Get())
    {
        m_pMaterial->Lock();
        if (qCTextureShaderParam* const p = m_pMaterial->m_oParams.FindOrAddParamTexture(oDiffuse))
        {
            p->m_bModified = true;
            p->m_tValue = a_rpTexture;
        }
        m_pMaterial->Unlock();
        return;
    }
    m_pMaterial = qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
        g_oMaterialLibrary.GetDefaultRscRequest());
    if (!m_pMaterial.Get())
        return;
    m_pMaterial->Lock();
    m_pMaterial->SetFaceCulling(qCMaterial::NoCulling);
    m_pMaterial->SetAlphaMode(4);
    qCTextureShaderParam* const p = m_pMaterial->m_oParams.AddParamTexture(oDiffuse);
    p->m_bModified = true;
    p->m_tValue = a_rpTexture;
    m_pMaterial->SetShaderName("u_DiffuseVxColor"_qs);
    m_pMaterial->Unlock();
}

void qCPartHolder3dObject::InsertToPipeline(qIDrawPrimitiveHandler& a_roHandler, qI3dGraphNode& a_roNode)
{
    if (m_pTank->m_uLivingCount == 0 || !m_pMaterial.Get())
        return;
    qCDrawPrimitive o;
    o.m_pParticleData = &m_oRenderData;
    o.m_pMaterial = m_pMaterial.Get();
    o.m_pWorldMatrix = &a_roNode.GetWorldTransform();
    o.m_pWorldBox = &GetWorldBounds();
    bool bLighting = true, bReceives = true, bCasts = false;
    qParticlePrimitiveFlags(*m_pMaterial, a_roNode, bLighting, bReceives, bCasts);
    o.m_bUnlit = !bLighting;
    o.m_bReceiveShadows = bReceives;
    o.m_bCastShadows = bCasts;
    a_roHandler.InsertPrimitive(o);
}

bool qCPartHolder3dObject::Serialize(qISerializer& s, char const*)
{
    unsigned int uFormat = 0;
    qCResourceRef oUnused;
    if (!(s.Serialize(uFormat, "") && oUnused.Serialize(s, "") && m_pTank->Serialize(s)))
        return false;
    if (!s.IsSaving())
        SetLocalBounds(m_pTank->GetBBox());
    return true;
}
