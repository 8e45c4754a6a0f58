// Lens quads, their lists and the lens layer's frame.
#include "Common/Render/qLensRenderLayer.h"

#include "Common/Basis/qCamera.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderStates.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderParam.h"

// Draws lens quads in batches: quads with the same material, texture and occlusion flag share a
// list, and each list fills one dynamic mesh and makes at most one draw call. A quad holds links
// back to its layer and list, which AddQuad, RemoveQuad and _MoveQuad keep in step. Lists appear
// with their first quad and go with their last, so no list stays empty between calls. Each frame
// the layer computes the view-projection matrix once and passes it to its lists.
qIMPLEMENT_CLASS(qCLensRenderLayer);

// ---------------------------------------------------------------- quads

qILensRenderQuad::~qILensRenderQuad()
{
    // The list links through the quad itself, so the quad must leave before its memory goes.
    if (m_pLayer != nullptr)
        m_pLayer->RemoveQuad(*this);
}

void qILensRenderQuad::SetMaterial(qCTResourcePtr<qCMaterial> const& a_pMaterial)
{
    // The new value is stored before the layer is told, because the layer picks the list from the
    // quad's fields. Without a layer it is just kept until AddQuad.
    m_pMaterial = a_pMaterial;
    if (m_pLayer != nullptr)
        m_pLayer->_QuadMaterialOrTextureChanged(*this);
}

void qILensRenderQuad::SetTexture(qCTResourcePtr<qCTexture> const& a_pTexture)
{
    m_pTexture = a_pTexture;
    if (m_pLayer != nullptr)
        m_pLayer->_QuadMaterialOrTextureChanged(*this);
}

void qILensRenderQuad::SetMaterialAndTexture(qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                             qCTResourcePtr<qCTexture> const& a_pTexture)
{
    // Both fields are set before the single move. Two separate setter calls could create a list
    // for the new material with the old texture, only to drop it at once.
    m_pMaterial = a_pMaterial;
    m_pTexture = a_pTexture;
    if (m_pLayer != nullptr)
        m_pLayer->_QuadMaterialOrTextureChanged(*this);
}

// ---------------------------------------------------------------- lists

void qCLensMaterialRenderQuadList::Render(qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera, float a_fAspect,
                                          qCTResourcePtr<qCRenderTarget> const& a_rpDepth)
{
    // Requested on the first draw and kept for later frames; if it fails, this list draws nothing
    // and asks again next time.
    if (m_pMesh.Get() == nullptr)
        m_pMesh = qCMeshBuffer::RequestDynamic(qCRscRequest(5u));
    qCMeshBuffer* const pBuffer = m_pMesh.Get();
    if (pBuffer == nullptr)
        return;
    pBuffer->Lock();
    pBuffer->m_uLayerMask = 0x1FFu;
    pBuffer->m_uChangeFlags |= 45u;
    qSTriangleMesh& roMesh = *pBuffer->GrabSingle();
    // The buffer is reused from frame to frame and the quads append to it, so without this reset
    // the old triangles would be drawn again.
    roMesh.SetVertexCount(0);
    roMesh.SetTriangleCount(0);
    for (qILensRenderQuad* p = m_lQuads.GetFirst(); !m_lQuads.IsEnd(p); p = p->GetNext())
        p->BuildMesh(roMesh, a_mViewProj, a_roCamera, a_fAspect, a_rpDepth, m_bOcclusion);
    pBuffer->Unlock();
    qCMaterial* const pMaterial = m_pMaterial.Get();
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Tested after Unlock, so leaving here does not leave the buffer locked. No triangles means no
    // draw call.
    if (roMesh.GetNbTriangles() == 0 || pMaterial == nullptr || pModule == nullptr)
        return;

    // Corners already in clip space, unlit colour straight out.
    qCShaderCompileParam oKey;
    // SetField takes the bit, the field's width and then the value: the colour flag is written as
    // 0, the no-transform flag as 1.
    oKey.SetField(qCShaderCompileParam::c_uCustomizeOutColorBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uNoVertexTransformBit, 1, 1);
    oKey.SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth, 6);
    // The parameter is created without a value, so the texture has to be set before ApplyParams
    // below.
    if (m_pTextureParam != nullptr)
        m_pTextureParam->SetValue(m_pTexture);
    qCRenderEffect oEffect;
    oEffect.SetVariant(*pMaterial, oKey);
    // A failed bind leaves before the material is applied, so there is nothing to undo.
    if (!oEffect.Bind())
        return;
    pModule->ApplyMaterial(*pMaterial, oEffect);
    oEffect.ApplyParams(m_oParams, qCRenderEffectApplyHint{0, true});
    qCRenderStates oStates;
    oStates.m_uBlendMode = 2;
    pModule->ApplyRenderStates(oStates);
    qCDrawPrimitiveEx oPrimitive;
    oPrimitive.m_pMeshData = pBuffer;
    oPrimitive.m_pMaterial = pMaterial;
    pModule->DrawPrimitive(oPrimitive, nullptr, nullptr);
    oEffect.Unbind();
    pModule->UnApplyMaterial(*pMaterial);
}

// ---------------------------------------------------------------- layer

qCLensRenderLayer::qCLensRenderLayer() : qCDependantRenderLayer("Lens render layer"_qs)
{
    m_bEnabled = true;
}

qCLensRenderLayer::~qCLensRenderLayer()
{
    qAssertion::TestUIntEq(0, m_oQuadLists.GetLength(), true, "0", "m_oQuadLists.GetLength()", __LINE__);
    // What an owner forgot still has to leave, or its links would dangle.
    while (!m_oQuadLists.IsEmpty())
    {
        // Each pass takes out one quad, so the loop ends. RemoveQuad may delete the list r refers
        // to, so the quad is fetched first and r is not used afterwards. The quad hears of the
        // layer's end with its links already cleared.
        qCLensMaterialRenderQuadList& r = *m_oQuadLists.GetFirst();
        qILensRenderQuad& roQuad = *r.m_lQuads.GetFirst();
        RemoveQuad(roQuad);
        roQuad._OnLayerDestroyed(*this);
    }
}

// The occlusion flag is not compared: if a material and texture have a list for each flag, the
// first one found is returned.
qCLensMaterialRenderQuadList* qCLensRenderLayer::_TryFindMatQuadList(qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                                                     qCTResourcePtr<qCTexture> const& a_pTexture) const
{
    for (auto it = m_oQuadLists.GetFirst(); !it.IsEnd(); it.Next())
        if (it->m_pMaterial.Get() == a_pMaterial.Get() && it->m_pTexture.Get() == a_pTexture.Get())
            return const_cast<qCLensMaterialRenderQuadList*>(&*it);
    return nullptr;
}

// The flag is part of the key because a list passes one flag to all its quads. Two quads with
// equal material and texture but different flags therefore get two lists and two draws. A new list
// is empty, so the caller must put a quad in it.
qCLensMaterialRenderQuadList& qCLensRenderLayer::_FindOrCreateMatQuadList(qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                                                          qCTResourcePtr<qCTexture> const& a_pTexture,
                                                                          bool a_bOcclusion)
{
    for (auto it = m_oQuadLists.GetFirst(); !it.IsEnd(); it.Next())
        if (it->m_pMaterial.Get() == a_pMaterial.Get() && it->m_pTexture.Get() == a_pTexture.Get() &&
            it->m_bOcclusion == a_bOcclusion)
            return *it;
    static qCGfxId const s_oTextureId("u_texture");
    qCLensMaterialRenderQuadList& r = m_oQuadLists.Add();
    r.m_bOcclusion = a_bOcclusion;
    r.m_pMaterial = a_pMaterial;
    r.m_pTexture = a_pTexture;
    r.m_pTextureParam = r.m_oParams.AddParamTexture(s_oTextureId);
    return r;
}

// Adding a quad that is already here takes it out first, so this is also the way to change its
// occlusion flag; the setters keep the old one.
void qCLensRenderLayer::AddQuad(qILensRenderQuad& a_roQuad, bool a_bOcclusion)
{
    if (a_roQuad.m_pLayer != nullptr)
        a_roQuad.m_pLayer->RemoveQuad(a_roQuad);   // a quad is in one list at a time
    qCLensMaterialRenderQuadList& r = _FindOrCreateMatQuadList(a_roQuad.m_pMaterial, a_roQuad.m_pTexture, a_bOcclusion);
    r.m_lQuads.AddFirst(a_roQuad);
    a_roQuad.m_pLayer = this;
    // Quads keep the list's address, so the container must not move its lists when others come or
    // go.
    a_roQuad.m_pQuadList = &r;
}

void qCLensRenderLayer::RemoveQuad(qILensRenderQuad& a_roQuad)
{
    qCLensMaterialRenderQuadList* const pList = a_roQuad.m_pQuadList;
    // A quad of another layer, or one already removed, is left alone.
    if (a_roQuad.m_pLayer != this || pList == nullptr)
        return;
    pList->m_lQuads.Remove(a_roQuad);
    a_roQuad.m_pLayer = nullptr;
    a_roQuad.m_pQuadList = nullptr;
    if (pList->m_lQuads.IsEmpty())
        m_oQuadLists.Remove(*pList);
}

void qCLensRenderLayer::_MoveQuad(qILensRenderQuad& a_roQuad, qCLensMaterialRenderQuadList& a_roTo)
{
    qCLensMaterialRenderQuadList* const pFrom = a_roQuad.m_pQuadList;
    // This check is needed: if the quad were alone in its list, removing it would delete the very
    // list it is about to join.
    if (pFrom == &a_roTo)
        return;
    if (pFrom != nullptr)
    {
        pFrom->m_lQuads.Remove(a_roQuad);
        if (pFrom->m_lQuads.IsEmpty())
            m_oQuadLists.Remove(*pFrom);
    }
    a_roTo.m_lQuads.AddFirst(a_roQuad);
    a_roQuad.m_pQuadList = &a_roTo;
}

void qCLensRenderLayer::_QuadMaterialOrTextureChanged(qILensRenderQuad& a_roQuad)
{
    // The quad has no flag of its own; its current list is the only record, so it is read before
    // the move.
    bool const bOcclusion = a_roQuad.m_pQuadList != nullptr && a_roQuad.m_pQuadList->m_bOcclusion;
    _MoveQuad(a_roQuad, _FindOrCreateMatQuadList(a_roQuad.m_pMaterial, a_roQuad.m_pTexture, bOcclusion));
}

void qCLensRenderLayer::_ChangeQuadMaterial(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCMaterial> const& a_pMaterial)
{
    if (a_roQuad.m_pLayer != this)
        return;                             // only quads that know this layer leave it again
    bool const bOcclusion = a_roQuad.m_pQuadList != nullptr && a_roQuad.m_pQuadList->m_bOcclusion;
    // The list is chosen by the material passed in; the quad's own field is not written here.
    _MoveQuad(a_roQuad, _FindOrCreateMatQuadList(a_pMaterial, a_roQuad.m_pTexture, bOcclusion));
}

void qCLensRenderLayer::_ChangeQuadTexture(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCTexture> const& a_pTexture)
{
    if (a_roQuad.m_pLayer != this)
        return;                             // only quads that know this layer leave it again
    bool const bOcclusion = a_roQuad.m_pQuadList != nullptr && a_roQuad.m_pQuadList->m_bOcclusion;
    // As with the material, only the list changes and the quad's texture field stays as it is.
    _MoveQuad(a_roQuad, _FindOrCreateMatQuadList(a_roQuad.m_pMaterial, a_pTexture, bOcclusion));
}

void qCLensRenderLayer::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qCDependantRenderLayer::Render(a_roPipeline, a_roView);
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (m_oQuadLists.IsEmpty() || pModule == nullptr)
        return;
    pModule->PrepareRender(*this, a_roView);
    // Without a perspective camera no quad is drawn, but PrepareRender is still matched by
    // EndRender.
    if (m_pCamera != nullptr && !m_pCamera->m_bOrthographic)
    {
        qCUInt2 const u2Size = a_roView.GetSize();
        qCMatrix4 mViewProj;
        m_pCamera->ComputeViewProjectionMatrix(u2Size, mViewProj, false, false);
        // Width over height, so 1280x720 gives about 1.78; a view of zero height gets 1 instead of
        // a division by zero.
        float const fAspect = u2Size.m_uY != 0 ? float(u2Size.m_uX) / float(u2Size.m_uY) : 1.0f;
        for (auto it = m_oQuadLists.GetFirst(); !it.IsEnd(); it.Next())
            it->Render(mViewProj, *m_pCamera, fAspect, m_pDepthBuffer);
    }
    pModule->EndRender(*this, a_roView);
}
