// Render passes: choosing a primitive's shader variant and light choice,
// batching by variant, drawing and emptying.
#include "Common/Render/qRenderPass.h"

#include <cstdint>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qViewRenderLayer.h"

namespace qRenderPassLocal
{
// Key fields written here by position (the rest have named constants).
constexpr unsigned int c_uLinearFogBit = 11;
constexpr unsigned int c_uAdditiveFogBit = 12;
constexpr unsigned int c_uUserFlags0Bit = 15;
constexpr unsigned int c_uFixedPipelineInputsBit = 41;
constexpr unsigned int c_uBinaryDiscardBit = 43;

// The variant choice itself: inlined into the pass's taking of a primitive,
// which makes it twice per object a frame.
[[gnu::always_inline]] inline qCShaderVariant* SelectVariant(qCDrawPrimitiveEx& a_ro, qCRenderContext const& a_roContext)
{
    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    qCShaderCompileParam oKey(0ull);
    bool const bLighting = !a_ro.m_bUnlit && !a_ro.m_pParticleData && a_roContext.m_bLighting && a_ro.m_pLightConfig;
    bool const bShadows = bLighting && a_ro.m_bReceiveShadows && roSettings.m_bShadows;
    a_ro.m_oLightsParams.Init(oKey, bShadows, a_roContext);   // also ShadowQuality
    oKey.SetField(qCShaderCompileParam::c_uUseForParticlesBit, 1, a_ro.m_pParticleData ? 1u : 0u);
    oKey.SetField(c_uBinaryDiscardBit, 1,
                  a_ro.m_pMaterial && a_ro.m_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Binary ? 1u : 0u);
    for (qCRenderLight const*& rp : a_ro.m_oLightsParams.m_apLights)
        rp = nullptr;
    if (bLighting && a_ro.m_pMaterial)
        a_ro.m_oLightsParams.FindLights(*a_ro.m_pLightConfig, *a_ro.m_pMaterial, a_ro);
    else
        a_ro.m_oLightsParams.SetNoLights();
    oKey.SetField(c_uUserFlags0Bit, 4, 0);
    oKey.SetField(c_uFixedPipelineInputsBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uInstanceWorldBit, 1, a_ro.m_uInstanceCount != 0 ? 1u : 0u);
    oKey.SetField(c_uUserFlags0Bit, 1, a_roContext.m_uUserFlags != 0 ? 1u : 0u);
    oKey.SetField(qCShaderCompileParam::c_uSkinningBit, 1, a_ro.m_pBoneMatrices ? 1u : 0u);
    if (a_ro.m_pMaterial && a_ro.m_pMaterial->m_bFogAllowed && a_roContext.m_pFogSettings && roSettings.m_bFogEnabled)
    {
        // The camera's fog has one mode, linear, when it is on.
        unsigned int const uMode = a_roContext.m_pFogSettings->m_bEnabled ? 1u : 0u;
        oKey.SetField(c_uLinearFogBit, 2, uMode);
        if (uMode != 0 && a_ro.m_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Additive)
            oKey.SetField(c_uAdditiveFogBit, 1, 1);
    }
    else
        oKey.SetField(c_uLinearFogBit, 1, 0);
    a_ro.m_oLightsParams.m_pKey = nullptr;       // the key lives only here
    qCShader* const pShader = a_ro.m_pMaterial ? a_ro.m_pMaterial->m_pShader.Get() : nullptr;
    a_ro.m_pShaderVariant = pShader ? pShader->GetVariant(oKey).Get() : nullptr;
    return a_ro.m_pShaderVariant;
}

// The material drawn in place of one whose shader failed: the built-in red emissive.
qCMaterial* GetErrorMaterial()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule ? pModule->m_apBuiltInMaterials[qIRenderModule::c_uErrorMaterial].Get() : nullptr;
}

qCDrawPrimitiveBatch* NewBatch()
{
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCDrawPrimitiveBatch), alignof(qCDrawPrimitiveBatch));
    return ::new (pBlock) qCDrawPrimitiveBatch();
}

void DeleteBatch(qCDrawPrimitiveBatch* a_pBatch)
{
    a_pBatch->~qCDrawPrimitiveBatch();
    qCBasicAllocator::Deallocate(a_pBatch);
}
} // namespace qRenderPassLocal

qCShaderVariant* qCDrawPrimitiveEx::SelectShaderVariant(qCRenderContext const& a_roContext)
{
    return qRenderPassLocal::SelectVariant(*this, a_roContext);
}

void* qCRenderPass::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCRenderPass::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCRenderPass::Render()
{
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->ApplyRenderStates(m_oStates);
}

qCMaterialRenderPass::~qCMaterialRenderPass()
{
    for (unsigned int u = 0; u < m_vBatches.GetLength(); ++u)
        qRenderPassLocal::DeleteBatch(m_vBatches[u].m_Value);
    m_vBatches.Clear();
}

void qCMaterialRenderPass::ConfigureOpaqueStates()
{
    m_oStates.m_uDepthTest = 1;
    m_oStates.m_bDepthWrite = true;
    m_oStates.m_uBlendMode = 0;
}

void qCMaterialRenderPass::ConfigureTransparentStates()
{
    m_oStates.m_uDepthTest = 1;
    m_oStates.m_bDepthWrite = false;
    m_oStates.m_uBlendMode = 1;
}

void qCMaterialRenderPass::ConfigureAdditiveStates()
{
    m_oStates.m_uDepthTest = 1;
    m_oStates.m_bDepthWrite = false;
    m_oStates.m_uBlendMode = 2;
}

qCDrawPrimitiveEx* qCMaterialRenderPass::AddObject(qCDrawPrimitive const& a_roPrimitive, qCMaterial const* a_pOverride)
{
    qCDrawPrimitiveEx oCopy;
    static_cast<qCDrawPrimitive&>(oCopy) = a_roPrimitive;
    if (a_pOverride)
        oCopy.m_pMaterial = const_cast<qCMaterial*>(a_pOverride);
    if (!oCopy.m_pLightConfig && m_pOwner)
        oCopy.m_pLightConfig = &m_pOwner->GetLightConfig();
    qCShaderVariant* pVariant = qRenderPassLocal::SelectVariant(oCopy, m_oContext);
    if (qCDrawPrimitiveEx::IsVariantFailed(pVariant))
    {
        // Drawn, but so that the failure shows.
        oCopy.m_pMaterial = qRenderPassLocal::GetErrorMaterial();
        oCopy.ClearVariant();
        pVariant = oCopy.SelectShaderVariant(m_oContext);
    }
    // Where this variant's batch was last found first: a pass meets the
    // same few variants object after object, and most skip the search.
    unsigned int& ruHint = m_auBatchHints[(reinterpret_cast<uintptr_t>(pVariant) * 0x9E3779B97F4A7C15ull) >> 60];
    if (ruHint < m_vBatches.GetLength() && m_vBatches[ruHint].m_Key == pVariant)
        return &m_vBatches[ruHint].m_Value->Add(oCopy);
    qCDrawPrimitiveBatch** ppBatch = m_vBatches.FindByKey(pVariant);
    if (!ppBatch)
        ppBatch = &m_vBatches.AddCopy(pVariant, qRenderPassLocal::NewBatch());
    // The pair's index from the value's byte offset in it.
    ruHint = static_cast<unsigned int>((reinterpret_cast<uintptr_t>(ppBatch) -
                                        reinterpret_cast<uintptr_t>(&m_vBatches[0].m_Value)) /
                                       sizeof(m_vBatches[0]));
    return &(*ppBatch)->Add(oCopy);
}

void qCMaterialRenderPass::Render()
{
    unsigned int const uCount = m_vBatches.GetLength();
    if (m_uSortType != qERenderSortType::None)
    {
        qCVec3 const vEye = m_oContext.GetEyePosition();
        for (unsigned int u = 0; u < uCount; ++u)
            m_vBatches[u].m_Value->SortByDistance(vEye, m_uSortType);
    }
    if (uCount == 0)
        return;                             // never fed: its states are not applied either
    qCRenderPass::Render();
    for (unsigned int u = 0; u < uCount; ++u)
        if (m_vBatches[u].m_Value->GetLength() > 0)
            m_vBatches[u].m_Value->Render(m_oContext);
}

void qCMaterialRenderPass::ForceClearObjectLists()
{
    for (unsigned int u = 0; u < m_vBatches.GetLength(); ++u)
        m_vBatches[u].m_Value->Clear();
}

void qCAutoMaterialRenderPass::Set(qCMaterial::AlphaMode::Type a_eMode)
{
    for (bool& rb : m_abAlphaModes)
        rb = false;
    if (a_eMode < c_uAlphaModeCount)
        m_abAlphaModes[a_eMode] = true;
}

void qCAutoMaterialRenderPass::Set(qCMaterial::AlphaMode::Type a_eA, qCMaterial::AlphaMode::Type a_eB)
{
    Set(a_eA);
    if (a_eB < c_uAlphaModeCount)
        m_abAlphaModes[a_eB] = true;
}

bool qCAutoMaterialRenderPass::CanAddObject(qCDrawPrimitive const& a_roPrimitive)
{
    if (!a_roPrimitive.m_pMaterial)
        return false;
    unsigned int const uMode = a_roPrimitive.m_pMaterial->m_uAlphaMode;
    return uMode < c_uAlphaModeCount && m_abAlphaModes[uMode];
}

qCImRenderPassOpaque::qCImRenderPassOpaque() : qCRenderPass("DebugDraw opaque"_qs)
{
    SetName("~DebugDraw"_qs);               // hidden from pass listings
    m_oStates.m_uDepthTest = 1;
    m_oStates.m_bDepthWrite = true;
    m_oStates.m_uBlendMode = 0;
    m_oStates.m_fPolygonOffsetFactor = -1.0f;
    m_oStates.m_fPolygonOffsetUnits = -1.0f;
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        m_pRenderer = pModule->CreateNewRenderer();
}

qCImRenderPassOpaque::~qCImRenderPassOpaque() { delete m_pRenderer; }

qCRenderPass* qCMaterial::GetForceRenderPass(qCRenderPipeline const& a_roPipeline) const
{
    if (m_sForceRenderPassName.GetLength() == 0)
        return nullptr;
    return a_roPipeline.FindRenderPassByName(m_sForceRenderPassName);
}
