// The lens-flare pool: layer membership of the runtimes' quads, emission and
// occlusion fade, and the depth-read occlusion test.
#include "Common/Engine/qLensFlare.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qLensFlareKinds.h"
#include "Common/Render/qRenderSettings.h"

qIMPLEMENT_CLASS(qILensFlareRsSettings);
qIMPLEMENT_CLASS(qILensFlareRsRuntime);

// ---------------------------------------------------------------- helpers

bool qLensFlare::IsDepthOcclusionOn()
{
    // Read from the render settings at every call and not kept, so a change of the setting counts
    // from the next call on.
    return qCRenderSettings::Get().m_bHaloLensFlare;
}

// Compares by pointer and calls the one setter that covers what differs. If both are the same, the
// quad is left untouched.
void qLensFlare::TakeMaterialAndTexture(qILensRenderQuad& a_roQuad, qCTResourcePtr<qCMaterial> const& a_pMaterial,
                                        qCTResourcePtr<qCTexture> const& a_pTexture)
{
    bool const bMaterial = a_roQuad.m_pMaterial.Get() != a_pMaterial.Get();
    bool const bTexture = a_roQuad.m_pTexture.Get() != a_pTexture.Get();
    if (bMaterial && bTexture)
        a_roQuad.SetMaterialAndTexture(a_pMaterial, a_pTexture);
    else if (bMaterial)
        a_roQuad.SetMaterial(a_pMaterial);
    else if (bTexture)
        a_roQuad.SetTexture(a_pTexture);
}

// Gives a direction of length 1: from the origin to (0, 3, 4) the squared length is 25 and the
// result (0, 0.6, 0.8). If position and target nearly coincide (a distance below about 0.0003), it
// returns +z and so avoids dividing by zero.
qCVec3 qLensFlare::ViewDirection(qCCamera const& a_roCamera)
{
    qCVec3 const v = a_roCamera.m_vTarget - a_roCamera.m_vPos;
    float const fLength2 = v.Dot(v);
    if (fLength2 < 1e-7f)
        return qCVec3(0.0f, 0.0f, 1.0f);
    return v * (1.0f / std::sqrt(fLength2));
}

// ---------------------------------------------------------------- runtime base

bool qILensFlareRsRuntime::_IsPointOccluded(qCVec3 const& a_vPoint, qCMatrix4 const&, qCCamera const& a_roCamera,
                                            qCTResourcePtr<qCRenderTarget> const& a_rpDepth) const
{
    // Wherever no comparison is possible the answer is "not occluded", so a missing target or
    // render module leaves the flare visible.
    qCRenderTarget* const pTarget = a_rpDepth.Get();
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (pTarget == nullptr || pModule == nullptr)
        return false;
    qCUInt2 const u2Size = pTarget->GetSize();
    qCMatrix4 mViewProj;
    // Built here for the target's own size. The matrix passed by the caller is not used.
    a_roCamera.ComputeViewProjectionMatrix(u2Size, mViewProj, false, false);
    qCVec3 const q = mViewProj.TransformPoint(a_vPoint);
    // Behind the eye there is no pixel to compare with.
    if (!(q.m_fZ > 0.0f))
        return false;
    // Maps -1..1 to pixels: with a width of 800 and x / z = 0.5 the result is 800 * 0.75 = 600.
    double const dX = double(u2Size.m_uX) * (q.m_fX / q.m_fZ * 0.5 + 0.5);
    double const dY = double(u2Size.m_uY) * (q.m_fY / q.m_fZ * 0.5 + 0.5);
    // Outside the target: nothing hides the point that the target could tell.
    if (!(dX >= 0.0 && dX < double(u2Size.m_uX) && dY >= 0.0 && dY < double(u2Size.m_uY)))
        return false;
    // The range check has to come before these casts, as converting a negative or too large double
    // to unsigned is undefined. Its negated form turns away NaN as well.
    qCUInt2 const u2Pixel(static_cast<unsigned int>(dX), static_cast<unsigned int>(dY));
    float const fDepth = pModule->ReadAndDecodeRenderTargetDepth(pTarget, u2Pixel, a_roCamera.m_fNear, a_roCamera.m_fFar);
    // The point is visible only if the stored depth lies beyond it. Equal depths count as
    // occluded.
    return !(fDepth > q.m_fZ);
}

// The two counts are the sizes to cut the mesh back to. If the point is occluded, everything
// beyond them is dropped and what came before stays.
void qILensFlareRsRuntime::_CheckOcclusionOnMesh(qSLensFlareEmissionParam const& a_roEmission, qSTriangleMesh& a_roMesh,
                                                 qCMatrix4 const& a_mViewProj, qCCamera const& a_roCamera,
                                                 qCTResourcePtr<qCRenderTarget> const& a_rpDepth,
                                                 unsigned int a_uVertexCount, unsigned int a_uTriangleCount) const
{
    // With no vertices added there is nothing to take back, so the depth read is spared.
    if (a_roMesh.GetNbVertices() == a_uVertexCount || a_rpDepth.Get() == nullptr)
        return;
    if (!_IsPointOccluded(a_roEmission.m_vPosition, a_mViewProj, a_roCamera, a_rpDepth))
        return;
    a_roMesh.SetVertexCount(a_uVertexCount);
    a_roMesh.SetTriangleCount(a_uTriangleCount);
}

void qILensFlareRsRuntime::_ComputeEmission(qSLensFlareEmissionParam& a_roEmission) const
{
    // Reset first, so a runtime without a pool reports the default emission and not what the
    // caller's variable held before.
    a_roEmission = qSLensFlareEmissionParam();
    if (m_pPool != nullptr)
        m_pPool->ComputeEmissionPositionAndDirection(a_roEmission);
}

// ---------------------------------------------------------------- group

void qCLensFlareSettingsGroup::IterateQuadParams(qCTCall1<qCAdvancedLensRenderQuadParam&> const& a_roCall) const
{
    // Settings of other classes in the group are passed over without a call.
    for (unsigned int u = 0; u < m_vpSettings.GetLength(); ++u)
        if (auto* const p = dynamic_cast<qCAdvancedLensFlareSettings*>(m_vpSettings[u]))
            a_roCall(p->m_oParam);
}

void qILensFlareRsRuntime::_OnLayerDestroyed(qCLensRenderLayer& a_roLayer)
{
    // Forgets the layer only if it is the one being destroyed. Later removals then see null and do
    // not call into a dead layer. Repeated calls do no harm.
    if (m_pPool != nullptr && m_pPool->m_pLayer == &a_roLayer)
        m_pPool->m_pLayer = nullptr;
}

// ---------------------------------------------------------------- pool

qCLensFlareRuntimePool::~qCLensFlareRuntimePool()
{
    // The base's Clear would no longer reach RuntimeRemove: leave the layer first.
    RemoveFromLayer();
    Clear();
}

void qCLensFlareRuntimePool::RuntimeAdd(qIRsRuntime& a_roRuntime)
{
    auto* const pRuntime = dynamic_cast<qILensFlareRsRuntime*>(&a_roRuntime);
    if (pRuntime == nullptr)
        return;
    // Set before the quad is added, so the runtime already knows its pool when the layer receives
    // it.
    pRuntime->m_pPool = this;
    if (m_pLayer != nullptr)
        m_pLayer->AddQuad(*pRuntime, false);
}

void qCLensFlareRuntimePool::RuntimeRemove(qIRsRuntime& a_roRuntime)
{
    auto* const pRuntime = dynamic_cast<qILensFlareRsRuntime*>(&a_roRuntime);
    if (pRuntime == nullptr)
        return;
    // The reverse of RuntimeAdd: the quad leaves the layer first and the link to the pool is cut
    // last.
    if (m_pLayer != nullptr)
        m_pLayer->RemoveQuad(*pRuntime);
    pRuntime->m_pPool = nullptr;
}

void qCLensFlareRuntimePool::AddToLayer(qCLensRenderLayer& a_roLayer, bool a_bOcclusion)
{
    // Remembered so that runtimes added later join the same layer through RuntimeAdd.
    m_pLayer = &a_roLayer;
    for (unsigned int u = 0; u < m_vpRuntimes.GetLength(); ++u)
        if (auto* const p = dynamic_cast<qILensFlareRsRuntime*>(m_vpRuntimes[u]))
            a_roLayer.AddQuad(*p, a_bOcclusion);
}

void qCLensFlareRuntimePool::RemoveFromLayer()
{
    if (m_pLayer == nullptr)
        return;
    for (unsigned int u = 0; u < m_vpRuntimes.GetLength(); ++u)
        if (auto* const p = dynamic_cast<qILensFlareRsRuntime*>(m_vpRuntimes[u]))
            m_pLayer->RemoveQuad(*p);
    // Cleared after the loop, which still needs it. A second call then returns at once.
    m_pLayer = nullptr;
}

// Nothing up to a quarter visible, full from 0.55, and linear between: 0.4 gives 0.15 / 0.3 = 0.5.
// The negated test also sends NaN to 0.
float qCLensFlareRuntimePool::ComputeFade(float a_fRatio)
{
    if (!(a_fRatio > 0.25f))
        return 0.0f;
    if (a_fRatio >= 0.55f)
        return 1.0f;
    return (a_fRatio - 0.25f) / 0.3f;
}

// The callback supplies position and intensity, which are handed to the query primitive. The
// visible share of an earlier query then scales the intensity. Without a query primitive the
// callback's values stand.
void qCLensFlareRuntimePool::ComputeEmissionPositionAndDirection(qSLensFlareEmissionParam& a_roEmission) const
{
    if (m_oEmissionCall.IsSet())
        m_oEmissionCall(a_roEmission);
    qCQueryRenderLayerPrim* const pPrim = m_pQueryPrim;
    if (pPrim == nullptr)
        return;
    pPrim->m_vPosition = a_roEmission.m_vPosition;
    pPrim->m_bEnabled = a_roEmission.m_fIntensity > 0.0f;
    unsigned int const uFrame =
        m_pLayer != nullptr && m_pLayer->GetPipeline() != nullptr ? m_pLayer->GetPipeline()->GetFrameCounter() : 0u;
    // The frame counter picks the slot to read. Without a layer or pipeline the frame counts as 0.
    qCQueryRenderLayerPrim::qSSlot& roSlot = pPrim->m_aoSlots[qCQueryRenderLayerPrim::ReadSlot(uFrame)];
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pPrim->m_bEnabled)
    {
        // A flare without intensity has no use for the answer, so a query still out (state 2) is
        // cancelled.
        if (roSlot.m_oQuery.m_uState == 2 && pModule != nullptr)
            pModule->CancelQuery(roSlot.m_oQuery);
        return;
    }
    // With no expected pixels there is no ratio, so the flare goes dark here and the division
    // below never sees zero.
    if (roSlot.m_uExpected == 0)
    {
        a_roEmission.m_fIntensity = 0.0f;
        return;
    }
    // A query still out is fetched now (the module waits up to its limit);
    // one it gives up on leaves the ratio of an earlier frame.
    if (roSlot.m_oQuery.m_uState == 2 && pModule != nullptr)
        pModule->GetQueryValue(roSlot.m_oQuery);
    // State 3 means a result has arrived: 40 visible of 100 expected give the ratio 0.4, which
    // halves the intensity. In other states the slot's last ratio is used.
    if (roSlot.m_oQuery.m_uState == 3)
    {
        roSlot.m_uVisible = roSlot.m_oQuery.m_uResult;
        roSlot.m_fRatio = float(roSlot.m_uVisible) / float(roSlot.m_uExpected);
    }
    a_roEmission.m_fIntensity *= ComputeFade(roSlot.m_fRatio);
}
