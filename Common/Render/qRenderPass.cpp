// Render passes: batching by variant, drawing and emptying.
#include "Common/Render/qRenderPass.h"

#include "Common/Kernel/qMemory.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qViewRenderLayer.h"

namespace qRenderPassLocal
{
// The material drawn in place of one whose shader failed: the built-in red emissive.
constexpr unsigned int c_uErrorMaterial = 4;

qCMaterial* GetErrorMaterial()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule ? pModule->m_apBuiltInMaterials[c_uErrorMaterial].Get() : nullptr;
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
    qCShaderVariant* pVariant = oCopy.SelectShaderVariant(m_oContext);
    if (qCDrawPrimitiveEx::IsVariantFailed(pVariant))
    {
        // Drawn, but so that the failure shows.
        oCopy.m_pMaterial = qRenderPassLocal::GetErrorMaterial();
        oCopy.ClearVariant();
        pVariant = oCopy.SelectShaderVariant(m_oContext);
    }
    qCDrawPrimitiveBatch** ppBatch = m_vBatches.FindByKey(pVariant);
    if (!ppBatch)
        ppBatch = &m_vBatches.AddCopy(pVariant, qRenderPassLocal::NewBatch());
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
