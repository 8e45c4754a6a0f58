// The query layer's spheres and expected pixel counts.
#include "Common/Render/qQueryRenderLayer.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderStates.h"

// Issues an occlusion query around a unit sphere, scaled and moved to each enabled primitive with
// a positive radius, and stores beside it the pixel count that sphere would cover unobstructed.
// Render picks the slot from the pipeline's frame counter through WriteSlot, and a reader passing
// the same counter to ReadSlot finds the slot it may read. The list holds raw pointers, so a
// primitive must be unregistered before it is destroyed.
qIMPLEMENT_CLASS(qCQueryRenderLayer);

unsigned int qCQueryRenderLayerPrim::WriteSlot(unsigned int a_uFrame)
{
    return qCRenderSettings::Get().m_bLastFrameLensFlareQuery ? a_uFrame % 2u : 0u;
}

unsigned int qCQueryRenderLayerPrim::ReadSlot(unsigned int a_uFrame)
{
    // With alternation on, frame 6 writes slot 0 and reads slot 1, which frame 5 wrote. With it
    // off, both functions return 0 and the reader shares the slot being written.
    return qCRenderSettings::Get().m_bLastFrameLensFlareQuery ? (a_uFrame + 1u) % 2u : 0u;
}

qCQueryRenderLayer::qCQueryRenderLayer() : qIRenderLayer("Query layer"_qs)
{
    m_pSphereMesh = qCMeshBuffer::RequestDynamic(qCRscRequest(5u));
    if (qCMeshBuffer* const p = m_pSphereMesh.Get())
    {
        p->Lock();
        // Radius 1 lets Render use a primitive's radius directly as the scale.
        p->GrabSingle()->BuildIcosahedron(qCVec3(0.0f, 0.0f, 0.0f), 1.0f, qColors::White);
        p->m_uLayerMask = 0x1FFu;
        p->InvalidateAllLockFlags();
        p->Unlock();
    }
}

qCQueryRenderLayer::~qCQueryRenderLayer()
{
    m_vpPrims.Clear();
    m_pSphereMesh = qCTResourcePtr<qCMeshBuffer>();
}

void qCQueryRenderLayer::UnregisterPrimitive(qCQueryRenderLayerPrim& a_roPrim)
{
    // A primitive registered twice stays listed once after this; an unknown one leaves the list as
    // it is.
    for (unsigned int u = 0; u < m_vpPrims.GetLength(); ++u)
        if (m_vpPrims[u] == &a_roPrim)
        {
            m_vpPrims.Remove(u);
            return;
        }
}

bool qCQueryRenderLayer::ComputeExpectedPixels(qCMatrix4 const& a_mViewProj, qCVec3 const& a_vPosition,
                                               qCVec3 const& a_vLeft, float a_fRadius, unsigned int a_uViewWidth,
                                               unsigned int& a_ruExpected)
{
    qCMatrix4 const& m = a_mViewProj;
    float const fW = a_vPosition.m_fX * m.m_af[0][3] + a_vPosition.m_fY * m.m_af[1][3] +
                     a_vPosition.m_fZ * m.m_af[2][3] + m.m_af[3][3];
    // The negated test also rejects a NaN w. Points behind the eye have a negative w and pass.
    if (!(std::fabs(fW) > 1e-7f))
        return false;
    qCVec3 const v0 = m.TransformPointH(a_vPosition);
    qCVec3 const v1 = m.TransformPointH(a_vPosition + a_vLeft * a_fRadius);
    qCVec3 const vD = v1 - v0;
    // Worked example: radius 0.1 one unit ahead in a 320 x 180 view with a 60 degree field
    // projects to 0.0974. Times 320 that is 31.18, squared 972, and times pi and 0.35 it is
    // 1068.77, stored as 1068.
    double const dSide = double(a_uViewWidth) * std::sqrt(double(vD.Dot(vD)));
    double const dPixels = dSide * dSide * 3.14159265358979 * 0.35;
    // Close to the eye the count passes what 32 bits hold: saturated, not wrapped.
    if (!(dPixels < 4294967295.0))
        a_ruExpected = std::isnan(dPixels) ? 1u : 0xFFFFFFFFu;
    else
        a_ruExpected = dPixels < 1.0 ? 1u : static_cast<unsigned int>(dPixels);
    return true;
}

void qCQueryRenderLayer::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (m_vpPrims.GetLength() == 0 || pModule == nullptr)
        return;
    pModule->SetRenderTarget(m_pRenderTarget.Get());
    pModule->PrepareRender(*this, a_roView);
    qCRenderSettings const& roSettings = qCRenderSettings::Get();
    qCRenderStates oStates;
    oStates.m_uDepthTest = 2;
    // Without depth writes a sphere cannot hide the ones drawn after it and lower their counts.
    oStates.m_bDepthWrite = false;
    oStates.m_uBlendMode = 0;
    oStates.m_bColorWrite = roSettings.m_bQueryLayer;   // the spheres show only when asked to
    pModule->ApplyRenderStates(oStates);

    qCMaterial* const pMaterial = pModule->m_apBuiltInMaterials[1].Get();
    // Lacking any of the three, the layer still reaches EndRender and the flush, but pending
    // queries are not cancelled.
    if (m_pCamera != nullptr && pMaterial != nullptr && m_pSphereMesh.Get() != nullptr)
    {
        qCUInt2 const u2Size = a_roView.GetSize();
        qCMatrix4 mView, mProjection, mViewProj;
        m_pCamera->ComputeViewMatrix(mView);
        m_pCamera->ComputeProjectionMatrix(u2Size, mProjection, true, true);
        mViewProj.Mul(mProjection, mView);
        qCRenderContext oContext(mView, mProjection);
        qCMatrix4 mWorld;
        static qCBox3 const s_oQueryBox(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        qCDrawPrimitiveEx oPrimitive;
        oPrimitive.m_pMeshData = m_pSphereMesh.Get();
        oPrimitive.m_pMaterial = pMaterial;
        // The primitive keeps the address, so rewriting mWorld in the loop is enough to move each
        // draw.
        oPrimitive.m_pWorldMatrix = &mWorld;
        oPrimitive.m_pWorldBox = &s_oQueryBox;
        oPrimitive.m_bUnlit = true;
        oPrimitive.SelectShaderVariant(oContext);
        qCRenderEffect oEffect;
        oEffect.m_pVariant = oPrimitive.m_pShaderVariant;
        if (oEffect.Bind())
        {
            pModule->ApplyMaterial(*pMaterial, oEffect);
            unsigned int const uSlot = qCQueryRenderLayerPrim::WriteSlot(a_roPipeline.GetFrameCounter());
            qCVec3 const vLeft = m_pCamera->GetLeftDir();
            for (unsigned int u = 0; u < m_vpPrims.GetLength(); ++u)
            {
                qCQueryRenderLayerPrim& r = *m_vpPrims[u];
                qCQueryRenderLayerPrim::qSSlot& roSlot = r.m_aoSlots[uSlot];
                // A query still pending when its turn comes again is dropped.
                if (roSlot.m_oQuery.m_uState == 2)
                    pModule->CancelQuery(roSlot.m_oQuery);
                // Tested after the cancel, so a disabled primitive also loses its stale query. Its
                // expected count stays, and a NaN radius is skipped too.
                if (!(r.m_bEnabled && r.m_fRadius > 0.0f))
                    continue;
                mWorld = qCMatrix4();
                mWorld.m_af[0][0] = mWorld.m_af[1][1] = mWorld.m_af[2][2] = r.m_fRadius;
                mWorld.SetRow(3, r.m_vPosition);
                pModule->ApplyPrimitiveParams(*pMaterial, oPrimitive, oContext, oEffect);
                // Only this draw sits between begin and end, so the query counts one sphere.
                pModule->BeginQuery(roSlot.m_oQuery, true);
                pModule->DrawPrimitive(oPrimitive, &oContext, &oEffect);
                pModule->EndQuery(roSlot.m_oQuery);
                pModule->UnApplyPrimitiveParams(*pMaterial, oPrimitive, oEffect);
                // The left vector is parallel to the image plane, so both projected points share
                // one depth and their distance is purely sideways.
                ComputeExpectedPixels(mViewProj, r.m_vPosition, vLeft, r.m_fRadius, u2Size.m_uX, roSlot.m_uExpected);
            }
            pModule->UnApplyMaterial(*pMaterial);
            oEffect.Unbind();
        }
    }
    pModule->EndRender(*this, a_roView);
    pModule->FlushCommandBuffer();
}
