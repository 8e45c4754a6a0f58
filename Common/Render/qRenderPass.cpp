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
// Bit 12 is also the upper bit of the two-bit fog field that starts at bit 11, so it has to be set
// after that field is written.
constexpr unsigned int c_uAdditiveFogBit = 12;
constexpr unsigned int c_uUserFlags0Bit = 15;
constexpr unsigned int c_uFixedPipelineInputsBit = 41;
constexpr unsigned int c_uBinaryDiscardBit = 43;

// The variant choice itself, for the primitive drawn with that material
// and those lights, its light choice written into a_roLights: inlined into
// the pass's taking of a primitive, which makes it twice per object a frame.
[[gnu::always_inline]] inline qCShaderVariant* SelectVariant(qCDrawPrimitive const& a_ro, qCMaterial* a_pMaterial,
                                                             qCRenderLightConfig const* a_pLights,
                                                             qCLightsParams& a_roLights,
                                                             qCRenderContext const& a_roContext)
{
    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    // The key starts at zero, so a bit that no step below writes stays zero and cannot split equal
    // primitives into different variants.
    qCShaderCompileParam oKey(0ull);
    // Unlit primitives and particles are never lit, and without a light configuration lighting is
    // off whatever the context says; shadows depend on this flag in turn.
    bool const bLighting = !a_ro.m_bUnlit && !a_ro.m_pParticleData && a_roContext.m_bLighting && a_pLights;
    bool const bShadows = bLighting && a_ro.m_bReceiveShadows && roSettings.m_bShadows;
    a_roLights.Init(oKey, bShadows, a_roContext);   // also ShadowQuality
    oKey.SetField(qCShaderCompileParam::c_uUseForParticlesBit, 1, a_ro.m_pParticleData ? 1u : 0u);
    oKey.SetField(c_uBinaryDiscardBit, 1,
                  a_pMaterial && a_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Binary ? 1u : 0u);
    // AddObject may pass the same a_roLights twice, the second time for the error material, so
    // pointers left by the first choice are dropped here.
    for (qCRenderLight const*& rp : a_roLights.m_apLights)
        rp = nullptr;
    if (bLighting && a_pMaterial)
        a_roLights.FindLights(*a_pLights, *a_pMaterial, a_ro);
    else
        a_roLights.SetNoLights();
    // All four bits from 15 are cleared, but only the lowest is set further down: user flags of 6
    // give the field the value 1, not 6.
    oKey.SetField(c_uUserFlags0Bit, 4, 0);
    oKey.SetField(c_uFixedPipelineInputsBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uInstanceWorldBit, 1, a_ro.m_uInstanceCount != 0 ? 1u : 0u);
    bool const bUserFlag = a_roContext.m_uUserFlags != 0 ||
                           (a_ro.m_pMaterialOverride && a_ro.m_pMaterialOverride->m_uUserFlags != 0);
    oKey.SetField(c_uUserFlags0Bit, 1, bUserFlag ? 1u : 0u);
    oKey.SetField(qCShaderCompileParam::c_uSkinningBit, 1, a_ro.m_pBoneMatrices ? 1u : 0u);
    if (a_pMaterial && a_pMaterial->m_bFogAllowed && a_roContext.m_pFogSettings && roSettings.m_bFogEnabled)
    {
        // The camera's fog has one mode, linear, when it is on.
        unsigned int const uMode = a_roContext.m_pFogSettings->m_bEnabled ? 1u : 0u;
        // Mode 1 written two bits wide sets bit 11 and clears bit 12; an additive material then
        // sets bit 12 as well, leaving the field at 3.
        oKey.SetField(c_uLinearFogBit, 2, uMode);
        if (uMode != 0 && a_pMaterial->m_uAlphaMode == qCMaterial::AlphaMode::Additive)
            oKey.SetField(c_uAdditiveFogBit, 1, 1);
    }
    else
        oKey.SetField(c_uLinearFogBit, 1, 0);
    // AddObject copies a_roLights into a batch slot that outlives this call, so it must not carry
    // the address of a local.
    a_roLights.m_pKey = nullptr;            // the key lives only here
    qCShader* const pShader = a_pMaterial ? a_pMaterial->m_pShader.Get() : nullptr;
    // Null when there is no material or no shader; IsVariantFailed counts that as a failure, just
    // like a variant that did not load.
    return pShader ? pShader->GetVariant(oKey).Get() : nullptr;
}

// The material drawn in place of one whose shader failed: the built-in red emissive.
qCMaterial* GetErrorMaterial()
{
    // Without a render module this gives null, and choosing a variant for a null material then
    // gives a null variant.
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule ? pModule->m_apBuiltInMaterials[qIRenderModule::c_uErrorMaterial].Get() : nullptr;
}

qCDrawPrimitiveBatch* NewBatch()
{
    // The block comes from the engine's allocator and the object is built in place, so it must go
    // back through DeleteBatch, not through a plain delete.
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
    // Chooses again from what the primitive already holds: unlike AddObject, it neither falls back
    // to the owner's lights nor switches to the error material, so a failed variant is stored as
    // it is.
    m_pShaderVariant = qRenderPassLocal::SelectVariant(*this, m_pMaterial, m_pLightConfig, m_oLightsParams, a_roContext);
    return m_pShaderVariant;
}

void* qCRenderPass::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCRenderPass::operator delete(void* a_pBlock, size_t a_sSize)
{
    // Size and alignment have to match the allocation. As the destructor is virtual, deleting
    // through a base pointer still passes the size of the real pass type.
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qCRenderPass::Render()
{
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->ApplyRenderStates(m_oStates);
}

qCMaterialRenderPass::~qCMaterialRenderPass()
{
    // The vector holds plain pointers, so the batches have to be destroyed one by one before the
    // entries are dropped.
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
    // Blended surfaces are tested against the depth buffer but leave no depth, so one drawn early
    // cannot hide another drawn behind it later.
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
    // The variant and the light choice first, then the copy goes straight
    // into its batch's slot: no whole copy is made twice.
    qCMaterial* pMaterial = a_pOverride ? const_cast<qCMaterial*>(a_pOverride) : a_roPrimitive.m_pMaterial;
    // The condition covers both tests: the primitive's own lights win, a pass without an owner
    // keeps the primitive's null, and otherwise the owner's configuration is used.
    qCRenderLightConfig const* const pLights =
        a_roPrimitive.m_pLightConfig || !m_pOwner ? a_roPrimitive.m_pLightConfig : &m_pOwner->GetLightConfig();
    qCLightsParams oLights;
    qCShaderVariant* pVariant = qRenderPassLocal::SelectVariant(a_roPrimitive, pMaterial, pLights, oLights, m_oContext);
    if (qCDrawPrimitiveEx::IsVariantFailed(pVariant))
    {
        // Drawn, but so that the failure shows.
        pMaterial = qRenderPassLocal::GetErrorMaterial();
        // The lights are chosen again too, because the choice depends on the material and must fit
        // the one that will be drawn.
        pVariant = qRenderPassLocal::SelectVariant(a_roPrimitive, pMaterial, pLights, oLights, m_oContext);
    }
    // Where this variant's batch was last found first: a pass meets the
    // same few variants object after object, and most skip the search.
    qSBatchHint& rHint = m_aBatchHints[(reinterpret_cast<uintptr_t>(pVariant) * 0x9E3779B97F4A7C15ull) >> 60];
    // Shifting the 64-bit product right by 60 leaves its top four bits, 0 to 15, which is the
    // range of the 16 hints; the shift and the array size must change together. Two variants
    // sharing a hint only replace each other there and cost a search.
    qCDrawPrimitiveBatch* pBatch = rHint.m_pBatch;
    // An unused hint has a null variant, which would match a null pVariant, so the batch pointer
    // is tested as well.
    if (!pBatch || rHint.m_pVariant != pVariant)
    {
        qCDrawPrimitiveBatch** ppBatch = m_vBatches.FindByKey(pVariant);
        // Each batch is a separate block, so adding an entry may move the vector's pairs but not
        // the batches the hints point to.
        if (!ppBatch)
            ppBatch = &m_vBatches.AddCopy(pVariant, qRenderPassLocal::NewBatch());
        pBatch = *ppBatch;
        rHint.m_pVariant = pVariant;
        rHint.m_pBatch = pBatch;
    }
    qCDrawPrimitiveEx& rSlot = pBatch->AddSlot();
    // The base part is copied first, since it would otherwise overwrite the material and lights
    // set below.
    static_cast<qCDrawPrimitive&>(rSlot) = a_roPrimitive;
    rSlot.m_pMaterial = pMaterial;
    rSlot.m_pLightConfig = pLights;
    rSlot.m_pShaderVariant = pVariant;
    rSlot.m_oLightsParams = oLights;
    return &rSlot;
}

void qCMaterialRenderPass::Render()
{
    // This counts batches, not primitives: a pass fed once keeps its batches and so goes on
    // applying its states in frames that bring it nothing.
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
    // The batches must stay allocated, because m_aBatchHints keeps pointers to them.
    for (unsigned int u = 0; u < m_vBatches.GetLength(); ++u)
        m_vBatches[u].m_Value->Clear();
}

void qCAutoMaterialRenderPass::Set(qCMaterial::AlphaMode::Type a_eMode)
{
    for (bool& rb : m_abAlphaModes)
        rb = false;
    // A mode outside the table leaves every flag false, so the pass then accepts nothing.
    if (a_eMode < c_uAlphaModeCount)
        m_abAlphaModes[a_eMode] = true;
}

void qCAutoMaterialRenderPass::Set(qCMaterial::AlphaMode::Type a_eA, qCMaterial::AlphaMode::Type a_eB)
{
    // This call clears the table, so it has to come before the second flag is set.
    Set(a_eA);
    if (a_eB < c_uAlphaModeCount)
        m_abAlphaModes[a_eB] = true;
}

bool qCAutoMaterialRenderPass::CanAddObject(qCDrawPrimitive const& a_roPrimitive)
{
    if (!a_roPrimitive.m_pMaterial)
        return false;
    unsigned int const uMode = a_roPrimitive.m_pMaterial->m_uAlphaMode;
    // The range test must stand first, as it guards the array read.
    return uMode < c_uAlphaModeCount && m_abAlphaModes[uMode];
}

qCImRenderPassOpaque::qCImRenderPassOpaque() : qCRenderPass("DebugDraw opaque"_qs)
{
    SetName("~DebugDraw"_qs);               // hidden from pass listings
    m_oStates.m_uDepthTest = 1;
    m_oStates.m_bDepthWrite = true;
    m_oStates.m_uBlendMode = 0;
    // With the usual smaller-is-nearer depth, a negative offset pulls debug geometry towards the
    // viewer, so that it wins over a surface it lies on.
    m_oStates.m_fPolygonOffsetFactor = -1.0f;
    m_oStates.m_fPolygonOffsetUnits = -1.0f;
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        m_pRenderer = pModule->CreateNewRenderer();
}

// The header only declares qCImRenderer, so the delete belongs here, where the full type is
// included. Without a module the pointer is null and nothing happens.
qCImRenderPassOpaque::~qCImRenderPassOpaque() { delete m_pRenderer; }

qCRenderPass* qCMaterial::_FindForceRenderPass(qCRenderPipeline const& a_roPipeline) const
{
    return a_roPipeline.FindRenderPassByName(m_sForceRenderPassName);
}
