// The mirror data of game-engine leaves: its graph node, and per converted
// model of a node the graphic object, overrides, colour and light set.
#include "bridge/qCZ4LeafAdditionnalData.h"

#include "Common/Render/q3dObject.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"

unsigned int g_uDebugNum = 0;

namespace
{
qCGfxId const c_oFakeDirectionnalParamId("u_FakeDirectionnal");
qCGfxId const c_oObjectColorParamId("u_objectColor");
}

qCZ4BridgeLeafAdditionnalData::qCZ4BridgeLeafAdditionnalData() : m_uDebugNum(g_uDebugNum++) {}

qCZ4BridgeLeafAdditionnalData::~qCZ4BridgeLeafAdditionnalData()
{
    m_oNode.DetachAllChildren(false);
    m_oNode.DestroyAllObjects();
    m_oNode.DetachFromParent();
}

void qCZ4BridgeLeafAdditionnalData::Clean()
{
    m_oNode.DetachAllChildren(false);
    m_oNode.DestroyAllObjects();
}

qCZ4NodeAdditionnalData::~qCZ4NodeAdditionnalData()
{
    while (m_vpModels.GetLength() != 0)
        _DestroyModel(m_vpModels.GetLength() - 1);
}

void qCZ4NodeAdditionnalData::Clean()
{
    // Hidden objects hang on no node: only the lists know them.
    while (m_vpModels.GetLength() != 0)
        _DestroyModel(m_vpModels.GetLength() - 1);
    qCZ4BridgeLeafAdditionnalData::Clean();
    m_bBackgroundKnown = false;
    m_bBackground = false;
}

unsigned int qCZ4NodeAdditionnalData::FindModel(qCGeometry const* a_pModel) const
{
    for (unsigned int u = 0; u < m_vpModels.GetLength(); ++u)
        if (m_vpModels[u].Get() == a_pModel)
            return u;
    return c_uNotFound;
}

void qCZ4NodeAdditionnalData::AddGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel)
{
    if (!a_rpModel.Get() || FindModel(a_rpModel.Get()) != c_uNotFound)
        return;
    m_vpModels.AddParam(a_rpModel);
    qCGraphic3dObject* const pObject = new qCGraphic3dObject;
    pObject->SetGeometry(a_rpModel);
    m_vpGraphicObjects.AddParam(pObject);
    m_oNode.AttachObject(*pObject);

    qCTVector<qCMaterialOverride*>& rvpOverrides = m_vvpOverrides.Add();
    qCTVector<qCVec4ShaderParam*>& rvpColors = m_vvpColorParams.Add();
    m_vColors.AddParam(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
    unsigned int const uMeshes = a_rpModel->GetMeshCount();
    for (unsigned int u = 0; u < uMeshes; ++u)
    {
        qCMaterialOverride* const pOverride = new qCMaterialOverride;
        pOverride->m_oPxParams.AddParamFloat(c_oFakeDirectionnalParamId)->SetValue(0.0f);
        qCVec4ShaderParam* const pColor = pOverride->m_oPxParams.AddParamVec4(c_oObjectColorParamId);
        pColor->SetValueColor(qCColor(1.0f, 1.0f, 1.0f, 1.0f));
        rvpOverrides.AddParam(pOverride);
        rvpColors.AddParam(pColor);
        // The object's set has room for the first meshes only; the others'
        // overrides stay unused.
        if (u < qCMaterialOverrideSet::c_uCount)
            pObject->GrabOverrides().m_apOverrides[u] = pOverride;
    }
    m_vpLightConfigs.AddParam(new qCRenderLightConfig(c_uLightCount));
    m_vbVisible.AddParam(true);
}

void qCZ4NodeAdditionnalData::RemoveGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel)
{
    unsigned int const uIndex = FindModel(a_rpModel.Get());
    if (a_rpModel.Get() && uIndex != c_uNotFound)
        _DestroyModel(uIndex);
}

void qCZ4NodeAdditionnalData::SetVisibleGraphicObject(qCTResourcePtr<qCGeometry> const& a_rpModel, bool a_bVisible)
{
    unsigned int const uIndex = FindModel(a_rpModel.Get());
    if (!a_rpModel.Get() || uIndex == c_uNotFound || m_vbVisible[uIndex] == a_bVisible)
        return;
    m_vbVisible[uIndex] = a_bVisible;
    qCGraphic3dObject& roObject = *m_vpGraphicObjects[uIndex];
    if (a_bVisible)
        m_oNode.AttachObject(roObject);
    else
        m_oNode.DetachObject(roObject);
}

void qCZ4NodeAdditionnalData::_DestroyModel(unsigned int a_uIndex)
{
    qCGraphic3dObject* const pObject = m_vpGraphicObjects[a_uIndex];
    m_oNode.DetachObject(*pObject);   // nothing when hidden
    delete pObject;
    for (unsigned int u = 0; u < m_vvpOverrides[a_uIndex].GetLength(); ++u)
        delete m_vvpOverrides[a_uIndex][u];
    delete m_vpLightConfigs[a_uIndex];
    m_vpGraphicObjects.Remove(a_uIndex);
    m_vpModels.Remove(a_uIndex);
    m_vvpOverrides.Remove(a_uIndex);
    m_vpLightConfigs.Remove(a_uIndex);
    m_vColors.Remove(a_uIndex);
    m_vvpColorParams.Remove(a_uIndex);
    m_vbVisible.Remove(a_uIndex);
}
