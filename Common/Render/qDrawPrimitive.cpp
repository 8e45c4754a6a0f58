// The batch's apply/draw sequence through the render module.
#include "Common/Render/qDrawPrimitive.h"

#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule.h"

// Add comes here when the live count has reached the length of both lists, so the new index is
// also the position AddParam appends at. With a lower count the order entry would name the wrong
// slot.
qCDrawPrimitiveEx& qCDrawPrimitiveBatch::_AddGrowing(qCDrawPrimitiveEx const& a_roPrimitive)
{
    unsigned int const uIndex = m_uCount++;
    m_vOrder.AddParam(uIndex);
    return m_vPrimitives.AddParam(a_roPrimitive);   // safe when it is one of the list's own
}

// The same growth with a default primitive. The index is taken before the count goes up: the
// fourth entry gets slot 3.
qCDrawPrimitiveEx& qCDrawPrimitiveBatch::_AddBlank()
{
    unsigned int const uIndex = m_uCount++;
    m_vOrder.AddParam(uIndex);
    return m_vPrimitives.Add();
}

void qCDrawPrimitiveBatch::Render(qCRenderContext& a_roContext)
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (pModule && m_uCount > 0)
    {
        qCRenderEffect oEffect;
        // The primitives of a batch share one variant, so the first in drawing order speaks for
        // the whole batch.
        oEffect.m_pVariant = Get(0).m_pShaderVariant;
        if (oEffect.Bind())
        {
            qCMaterial const* pCurrent = nullptr;
            bool bReapply = false;
            for (unsigned int u = 0; u < m_uCount; ++u)
            {
                qCDrawPrimitiveEx const& roPrimitive = Get(u);
                // Skipped before any state changes: the applied material and a pending reapply
                // carry over to the next primitive.
                if (!roPrimitive.m_pMaterial)
                    continue;                   // nothing to draw it with
                qCMaterial const& roMaterial = *roPrimitive.m_pMaterial;
                // Materials are told apart by address. Drawing A, A, B applies A, un-applies A,
                // applies B, and un-applies B after the loop.
                if (&roMaterial != pCurrent)
                {
                    if (pCurrent)
                        pModule->UnApplyMaterial(*pCurrent);
                    pModule->ApplyMaterial(roMaterial, oEffect);
                    pCurrent = &roMaterial;
                }
                else if (bReapply)
                    pModule->ApplyMaterial(roMaterial, oEffect);
                // This follows the material, so that an override's values land on top of the
                // material's.
                pModule->ApplyPrimitiveParams(roMaterial, roPrimitive, a_roContext, oEffect);
                if (roPrimitive.m_uInstanceCount == 0)
                    pModule->DrawPrimitive(roPrimitive, &a_roContext, &oEffect);
                else
                {
                    // An instanced primitive's arrays reach the module through the context, for its draw only.
                    unsigned int const uKeptCount = a_roContext.m_uInstanceCount;
                    qCMatrix4 const* const pKeptMatrices = a_roContext.m_pInstanceWorldMatrices;
                    qCColor const* const pKeptColors = a_roContext.m_pInstanceColors;
                    a_roContext.m_uInstanceCount = roPrimitive.m_uInstanceCount;
                    a_roContext.m_pInstanceWorldMatrices = roPrimitive.m_pWorldMatrix;
                    a_roContext.m_pInstanceColors = roPrimitive.m_pInstanceColors;
                    pModule->DrawPrimitive(roPrimitive, &a_roContext, &oEffect);
                    // The caller's own values come back, not zeros, so later primitives see the
                    // instance fields as Render received them.
                    a_roContext.m_uInstanceCount = uKeptCount;
                    a_roContext.m_pInstanceWorldMatrices = pKeptMatrices;
                    a_roContext.m_pInstanceColors = pKeptColors;
                }
                pModule->UnApplyPrimitiveParams(roMaterial, roPrimitive, oEffect);
                // The override's pixel values replaced the material's: the next
                // primitive of the same material needs them back.
                bReapply = a_roContext.m_bApplyPrimitiveParams && roPrimitive.m_pMaterialOverride &&
                           roPrimitive.m_pMaterialOverride->m_oPxParams.GetParamCount() > 0;
            }
            // Null when no primitive had a material: then there is nothing to un-apply.
            if (pCurrent)
                pModule->UnApplyMaterial(*pCurrent);
            oEffect.Unbind();
        }
    }
    // Outside both conditions: without a module or a bound effect the primitives are dropped too,
    // and do not pile up into the next frame.
    Clear();
}
