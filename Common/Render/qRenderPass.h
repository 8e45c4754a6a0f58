// Render passes: the leaves of a view layer. Material passes keep the
// primitives they are given in batches keyed by shader variant (found by
// halving, kept from frame to frame, emptied after every render) and draw
// them with their own render states and render context; automatic passes
// also accept primitives by their material's alpha mode. Main thread only.
#pragma once

#include <cstddef>
#include <new>

#include "Common/Kernel/qString.h"
#include "Common/Containers/qSortedVector.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderStates.h"

class qCImRenderer;
class qCViewRenderLayer;

// Every pass asks it of every primitive it takes.
inline bool qCDrawPrimitiveEx::IsVariantFailed(qCShaderVariant const* a_pVariant)
{
    return !a_pVariant || a_pVariant->m_bDefaultLoaded;
}

class qIRenderPass
{
public:
    virtual ~qIRenderPass() = default;
};

class qCRenderPass : public qIRenderPass
{
public:
    explicit qCRenderPass(qCTStr<char> const& a_rsName) : m_sName(a_rsName) {}
    qCRenderPass(qCRenderPass const&) = delete;
    qCRenderPass& operator=(qCRenderPass const&) = delete;
    ~qCRenderPass() override = default;

    virtual bool CanAddObject(qCDrawPrimitive const&) { return false; }
    // The stored copy, or null for a pass that keeps none.
    virtual qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const& a_roPrimitive, qCMaterial const* a_pOverride) = 0;
    virtual void Render();                  // applies the pass's render states
    virtual void PostRender() {}

    void SetName(qCTStr<char> const& a_rsName) { m_sName = a_rsName; }
    qCTString<char> const& GetName() const { return m_sName; }
    void Reset() { m_oStates = qCRenderStates(); }
    void _Render()
    {
        Render();
        PostRender();
    }

    // Passes come from the engine's allocator; their layer frees them.
    static void* operator new(size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize);

    qCRenderContext m_oContext;             // the owning layer's, copied at each update
    qCViewRenderLayer* m_pOwner = nullptr;
    qCRenderStates m_oStates;
    qCTString<char> m_sName;
    bool m_bExclusive = true;               // an accepting automatic pass keeps the primitive from the later ones
};

class qCMaterialRenderPass : public qCRenderPass
{
public:
    typedef qCTIndexVector<qCShaderVariant*, qCDrawPrimitiveBatch*> tBatches;

    explicit qCMaterialRenderPass(qCTStr<char> const& a_rsName) : qCRenderPass(a_rsName) {}
    ~qCMaterialRenderPass() override;

    void ConfigureOpaqueStates();           // depth test 1, depth write, no blending
    void ConfigureTransparentStates();      // depth test 1, no depth write, alpha blending
    void ConfigureAdditiveStates();         // depth test 1, no depth write, additive blending

    // A copy with its variant chosen for this pass's context (a failed one is
    // chosen again with the error material), appended to that variant's batch.
    qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const& a_roPrimitive, qCMaterial const* a_pOverride) override;
    // Sorts each batch when asked; a pass that never had a batch applies no
    // states; otherwise the states, then every non-empty batch in key order.
    void Render() override;
    void PostRender() override { ForceClearObjectLists(); }
    void ForceClearObjectLists();           // every batch emptied, none freed

    tBatches m_vBatches;
    unsigned int m_uSortType = qERenderSortType::None;
    // The batch AddObject last found for a variant, by a hash of the
    // variant's address, so that most objects skip the search and the list.
    // Checked by variant before use; batches live as long as the pass.
    struct qSBatchHint
    {
        qCShaderVariant const* m_pVariant = nullptr;
        qCDrawPrimitiveBatch* m_pBatch = nullptr;
    };
    qSBatchHint m_aBatchHints[16];
};

class qCAutoMaterialRenderPass : public qCMaterialRenderPass
{
public:
    static constexpr unsigned int c_uAlphaModeCount = 5;

    qCAutoMaterialRenderPass() : qCMaterialRenderPass("Auto-material"_qs) {}

    void Set(qCMaterial::AlphaMode::Type a_eMode);   // exactly that mode
    void Set(qCMaterial::AlphaMode::Type a_eA, qCMaterial::AlphaMode::Type a_eB);
    // The flag of the material's alpha mode; a mode outside the table is accepted by none.
    bool CanAddObject(qCDrawPrimitive const& a_roPrimitive) override;

    bool m_abAlphaModes[c_uAlphaModeCount] = {false, false, false, false, false};
};

// Draws every primitive it accepts with its own material.
class qCOverrideMaterialRenderPass : public qCAutoMaterialRenderPass
{
public:
    qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const& a_roPrimitive, qCMaterial const*) override
    {
        return qCAutoMaterialRenderPass::AddObject(a_roPrimitive, m_pOverrideMaterial.Get());
    }

    qCTResourcePtr<qCMaterial> m_pOverrideMaterial;
};

// The opaque debug-draw pass: it only applies its states and takes no
// primitive. It owns the immediate-mode renderer the render module made for
// it (none without a render module), and destroys it with itself.
class qCImRenderPassOpaque : public qCRenderPass
{
public:
    qCImRenderPassOpaque();
    ~qCImRenderPassOpaque() override;
    qCImRenderPassOpaque(qCImRenderPassOpaque const&) = delete;
    qCImRenderPassOpaque& operator=(qCImRenderPassOpaque const&) = delete;
    qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const&, qCMaterial const*) override { return nullptr; }
    qCImRenderer* GetRenderer() const { return m_pRenderer; }

private:
    qCImRenderer* m_pRenderer = nullptr;
};
