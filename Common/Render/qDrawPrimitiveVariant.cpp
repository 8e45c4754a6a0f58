// Choosing a primitive's shader variant and light choice, the batch order of
// primitives, and the distance sort of a batch.
#include <cstring>

#include "Common/Basis/qCamera.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"

namespace qDrawPrimitiveVariantLocal
{
// Key fields this file writes by position (the rest have named constants).
constexpr unsigned int c_uLinearFogBit = 11;
constexpr unsigned int c_uAdditiveFogBit = 12;
constexpr unsigned int c_uUserFlags0Bit = 15;
constexpr unsigned int c_uFixedPipelineInputsBit = 41;
constexpr unsigned int c_uBinaryDiscardBit = 43;

float SquaredDistance(qCDrawPrimitiveEx const& a_ro, qCVec3 const& a_vEye)
{
    if (!a_ro.m_pWorldBox)
        return 0.0f;
    qCVec3 const v = a_ro.m_pWorldBox->GetCenter() - a_vEye;
    return v.Dot(v);
}
} // namespace qDrawPrimitiveVariantLocal

qCShaderVariant* qCDrawPrimitiveEx::SelectShaderVariant(qCRenderContext const& a_roContext)
{
    using namespace qDrawPrimitiveVariantLocal;
    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    qCShaderCompileParam oKey;
    oKey.m_uKey = 0;
    bool const bLighting = !m_bUnlit && !m_pParticleData && a_roContext.m_bLighting && m_pLightConfig;
    bool const bShadows = bLighting && m_bReceiveShadows && roSettings.m_bShadows;
    m_oLightsParams.Init(oKey, bShadows, a_roContext);   // also ShadowQuality
    oKey.SetField(qCShaderCompileParam::c_uUseForParticlesBit, 1, m_pParticleData ? 1u : 0u);
    oKey.SetField(c_uBinaryDiscardBit, 1,
                  m_pMaterial && m_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Binary ? 1u : 0u);
    for (qCRenderLight const*& rp : m_oLightsParams.m_apLights)
        rp = nullptr;
    if (bLighting && m_pMaterial)
        m_oLightsParams.FindLights(*m_pLightConfig, *m_pMaterial, *this);
    else
        m_oLightsParams.SetNoLights();
    oKey.SetField(c_uUserFlags0Bit, 4, 0);
    oKey.SetField(c_uFixedPipelineInputsBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uInstanceWorldBit, 1, m_uInstanceCount != 0 ? 1u : 0u);
    oKey.SetField(c_uUserFlags0Bit, 1, a_roContext.m_uUserFlags != 0 ? 1u : 0u);
    oKey.SetField(qCShaderCompileParam::c_uSkinningBit, 1, m_pBoneMatrices ? 1u : 0u);
    if (m_pMaterial && m_pMaterial->m_bFogAllowed && a_roContext.m_pFogSettings && roSettings.m_bFogEnabled)
    {
        // The camera's fog has one mode, linear, when it is on.
        unsigned int const uMode = a_roContext.m_pFogSettings->m_bEnabled ? 1u : 0u;
        oKey.SetField(c_uLinearFogBit, 2, uMode);
        if (uMode != 0 && m_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Additive)
            oKey.SetField(c_uAdditiveFogBit, 1, 1);
    }
    else
        oKey.SetField(c_uLinearFogBit, 1, 0);
    m_oLightsParams.m_pKey = nullptr;       // the key lives only here
    qCShader* const pShader = m_pMaterial ? m_pMaterial->m_pShader.Get() : nullptr;
    m_pShaderVariant = pShader ? pShader->GetVariant(oKey).Get() : nullptr;
    return m_pShaderVariant;
}

bool qCDrawPrimitiveEx::IsVariantFailed(qCShaderVariant const* a_pVariant)
{
    return !a_pVariant || a_pVariant->m_bDefaultLoaded;
}

int qCDrawPrimitiveEx::CompareForBatchSort(qCDrawPrimitiveEx const& a_roA, qCDrawPrimitiveEx const& a_roB)
{
    if (a_roA.m_pMaterial != a_roB.m_pMaterial)
        return a_roA.m_pMaterial < a_roB.m_pMaterial ? -1 : 1;
    return qCLightsParams::CompareForBatchSort(a_roA.m_oLightsParams, a_roB.m_oLightsParams);
}

void qCDrawPrimitiveBatch::SortByDistance(qCVec3 const& a_vEye, unsigned int a_uSortType)
{
    using qDrawPrimitiveVariantLocal::SquaredDistance;
    typedef qCTFreeList<qCDrawPrimitiveEx>::tList tList;
    typedef qCTFreeList<qCDrawPrimitiveEx>::qCElement tElement;
    tList& rList = m_oPrimitives.m_oList;
    if (rList.GetLength() < 2)
        return;
    bool const bFarFirst = a_uSortType == qERenderSortType::BackToFront;
    // Each element goes before the first one already placed that does not
    // come strictly before it: equal keys end reversed.
    tList oSorted;
    while (!rList.IsEmpty())
    {
        tElement* const pElement = rList.RemoveFirst();
        float const fKey = SquaredDistance(pElement->m_Value, a_vEye);
        tElement* pAt = oSorted.GetFirst();
        while (!tList::IsEnd(pAt))
        {
            float const fAt = SquaredDistance(pAt->m_Value, a_vEye);
            if (!(bFarFirst ? fAt > fKey : fAt < fKey))
                break;
            pAt = pAt->GetNext();
        }
        oSorted._Insert(*pElement, pAt);
    }
    rList.Collect(oSorted);
}
