// Deferred omni lights: the per-light tests, the two cameras (the scene's and
// a screen camera for spheres that reach the near plane) and the draws.
#include "Common/Render/qDeferredLightsRenderLayer.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderStates.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qShaderCompileParam.h"

// Adds up the light of a scene's omni lights, one sphere draw per light. The constructor prepares
// the unit sphere, the material and the parameter slots once, and Render reuses them each frame.
// Render clears the target, builds two contexts from a copy of the borrowed camera and walks the
// scene graph's cached light list. Each light passes ComputeLightColor and then a frustum test
// before its values and world matrix are written. Once PrepareRender has run, each way out of
// Render goes through EndRender.
qIMPLEMENT_CLASS(qCDeferredLightsRenderLayer);

namespace qDeferredLightsLocal
{
// Points are row vectors here, so the translation sits in row 3 and a point p becomes p * scale +
// translation. The elements not written come from the matrix's default constructor.
qCMatrix4 ScaleAndTranslate(float a_fScale, qCVec3 const& a_vTranslation)
{
    qCMatrix4 m;
    m.m_af[0][0] = m.m_af[1][1] = m.m_af[2][2] = a_fScale;
    m.SetRow(3, a_vTranslation);
    return m;
}

// The w of the row vector (x, y, z, 1) times the matrix, which is its dot product with column 3.
// Render needs it by itself to reject a centre before projecting it.
float ClipW(qCMatrix4 const& a_m, qCVec3 const& a_p)
{
    return a_p.m_fX * a_m.m_af[0][3] + a_p.m_fY * a_m.m_af[1][3] + a_p.m_fZ * a_m.m_af[2][3] + a_m.m_af[3][3];
}

// The camera's unit viewing direction; +Z when its target sits on its position.
qCVec3 ViewDirection(qCCamera const& a_roCamera)
{
    qCVec3 const v = a_roCamera.m_vTarget - a_roCamera.m_vPos;
    float const fLength2 = v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ;
    // The limit applies to the squared length, so it is reached at a distance of about 0.0003. It
    // keeps the division below away from zero.
    if (fLength2 < 1e-7f)
        return qCVec3(0.0f, 0.0f, 1.0f);
    return v / std::sqrt(fLength2);
}

float Length(qCVec3 const& a_v)
{
    return std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fY * a_v.m_fY + a_v.m_fZ * a_v.m_fZ);
}
} // namespace qDeferredLightsLocal

qCDeferredLightsRenderLayer::qCDeferredLightsRenderLayer() : qCDependantRenderLayer("Deferred lights"_qs)
{
    m_pSphereMesh = qCMeshBuffer::RequestDynamic(qCRscRequest(5u));
    if (qCMeshBuffer* const pBuffer = m_pSphereMesh.Get())
    {
        pBuffer->Lock();
        qSTriangleMesh& rMesh = *pBuffer->GrabSingle();
        // Radius 1 around the origin lets the world matrix's scale be the light's reach directly.
        rMesh.BuildSphere(qCVec3(0.0f, 0.0f, 0.0f), 1.0f, 16, 12);
        rMesh.GenerateNormals();
        // The mesh is changed and its flags are invalidated while the lock is still held; Unlock
        // comes last.
        pBuffer->InvalidateAllLockFlags();
        pBuffer->Unlock();
    }
    // Render writes the matrix and vector values through these kept pointers instead of looking
    // the parameters up by name for each light.
    m_pInvViewProjParam = m_oParams.AddParamMatrix4(qCGfxId("u_InvViewProj"));
    m_pNormalInvViewParam = m_oParams.AddParamMatrix4(qCGfxId("u_NormalInvView"));
    m_pLightPosParam = m_oParams.AddParamVec4(qCGfxId("u_lightPos"));
    m_pLightColParam = m_oParams.AddParamVec4(qCGfxId("u_lightCol"));
    m_pLightRadParam = m_oParams.AddParamVec4(qCGfxId("u_lightRad"));
    // The three texture parameters get no value in this class; they have to be filled from outside
    // before the draws can read them.
    m_pNZParam = m_oParams.AddParamTexture(qCGfxId("u_NZ"));
    m_pASParam = m_oParams.AddParamTexture(qCGfxId("u_AS"));
    m_pZParam = m_oParams.AddParamTexture(qCGfxId("u_Z"));
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    m_pMaterial = qCMaterial::Request(oDynamic, qCRscRequest::DefaultMaterial);
    if (qCMaterial* const pMaterial = m_pMaterial.Get())
    {
        pMaterial->Lock();
        pMaterial->SetShaderName("PrepassLightsOmni"_qs);
        pMaterial->m_bFogAllowed = false;
        pMaterial->Unlock();
    }
}

qCDeferredLightsRenderLayer::~qCDeferredLightsRenderLayer() = default;

// The colour in a_rcOut counts only when the result is true: an early refusal leaves it untouched,
// while a light beyond m_fMaxDist has already written its unfaded colour. The intensities decide
// whether a light is drawn but are not multiplied into the colour.
bool qCDeferredLightsRenderLayer::ComputeLightColor(qC3dOmniLight const& a_roLight, float a_fDistance,
                                                    qCColor& a_rcOut) const
{
    // Written as a negated comparison, the reach test refuses NaN as well as zero and negative
    // values. Render relies on this when it divides by the reach.
    if (!a_roLight.m_bDeferred || !a_roLight.IsVisible() || !(a_roLight.m_fDistMax > 0.0f))
        return false;
    if (a_roLight.m_fAmbientIntensity == 0.0f && a_roLight.m_fDiffuseIntensity == 0.0f)
        return false;
    a_rcOut = a_roLight.m_cColor;
    if (m_fMaxDist != 0.0f)
    {
        // A light exactly at m_fMaxDist passes this test and is drawn with factor 0.
        if (a_fDistance > m_fMaxDist)
            return false;
        if (a_fDistance > m_fFadeStartDist)
        {
            // With fade start 80, maximum 100 and distance 90 the factor is 10 / 20 = 0.5. The two
            // tests above ensure start < distance <= maximum, so the divisor is positive. Alpha is
            // not faded.
            float const f = (m_fMaxDist - a_fDistance) / (m_fMaxDist - m_fFadeStartDist);
            a_rcOut.m_fR *= f;
            a_rcOut.m_fG *= f;
            a_rcOut.m_fB *= f;
        }
    }
    return true;
}

void qCDeferredLightsRenderLayer::Render(qCRenderPipeline&, qCGfxView const& a_roView)
{
    using namespace qDeferredLightsLocal;
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pModule)
        return;
    pModule->SetRenderTarget(m_pRenderTarget.Get());
    pModule->PrepareRender(*this, a_roView);
    pModule->Clear(qCColor(0.0f, 0.0f, 0.0f, 0.0f), true, false, false);
    // Without lights to draw the target is still cleared: the lighting pass
    // reads it every frame.
    if (!m_pSceneGraph || !m_pCamera)
    {
        pModule->EndRender(*this, a_roView);
        return;
    }
    qCCamera oCamera = *m_pCamera;
    oCamera.m_oFog.m_bEnabled = false;      // the copy's far plane is the camera's own
    qCUInt2 const oSize = a_roView.GetSize();

    // The key does not depend on the light, so one shader variant serves the whole list.
    qCShaderCompileParam oKey;
    oKey.SetField(qCShaderCompileParam::c_uCustomizeOutColorBit, 1, 0);
    oKey.SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth, 6);
    qCRenderStates oStates;
    oStates.m_uDepthTest = 0;
    // Without depth writes and with additive blending, overlapping spheres sum up in the target
    // instead of replacing one another.
    oStates.m_bDepthWrite = false;
    oStates.m_uBlendMode = 2;
    pModule->ApplyRenderStates(oStates);

    qCMatrix4 oWorld;
    qCDrawPrimitiveEx oPrimitive;
    oPrimitive.m_pMeshData = m_pSphereMesh.Get();
    oPrimitive.m_pMaterial = m_pMaterial.Get();
    // The primitive keeps the address of oWorld, so assigning a new matrix in the loop is enough
    // to move the next draw.
    oPrimitive.m_pWorldMatrix = &oWorld;

    qCFrustum oFrustum;
    oCamera.ComputeFrustum(oFrustum, oSize);
    qCPlaneSet oPlanes;
    for (unsigned int i = 0; i < 6; ++i)
        oPlanes.m_aPlanes[i] = oFrustum.m_aPlanes[i];
    oPlanes.m_uCount = 6;

    qCVec3 const vDir = ViewDirection(oCamera);
    // The screen camera takes just the viewing direction from the scene camera. It stays at the
    // origin because the spheres drawn with it have already been projected.
    qCCamera oScreen;
    oScreen.m_bOrthographic = true;
    oScreen.m_fOrthographicHeight = 1.0f;
    oScreen.m_fAspectOverride = 1.0f;
    oScreen.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
    oScreen.SetLookAt(vDir, true);
    qCMatrix4 oScreenView, oScreenProj;
    oScreen.ComputeViewMatrix(oScreenView);
    oScreen.ComputeProjectionMatrix(oSize, oScreenProj, false, false);
    qCRenderContext oContextA(oScreenView, oScreenProj);

    qCMatrix4 oView, oProj, oViewProj;
    oCamera.ComputeViewMatrix(oView);
    oCamera.ComputeProjectionMatrix(oSize, oProj, false, false);
    oCamera.ComputeViewProjectionMatrix(oSize, oViewProj, false, false);
    qCMatrix4 oNormalInvView;
    oNormalInvView.Invert(oView);
    // Normals are directions, so the translation must not act on them. The row is cleared after
    // the inversion because the inverse has a translation of its own.
    oNormalInvView.SetRow(3, qCVec3(0.0f, 0.0f, 0.0f));
    m_pNormalInvViewParam->SetValue(oNormalInvView);
    qCMatrix4 oInvViewProj;
    // The inverse leads from projected coordinates back to the world, which the shader needs to
    // rebuild positions from depth.
    oInvViewProj.Invert(oViewProj);
    m_pInvViewProjParam->SetValue(oInvViewProj);
    qCRenderContext oContextB(oView, oProj);

    qCMaterial* const pMaterial = m_pMaterial.Get();
    oPrimitive.SelectShaderVariant(oContextA);
    qCRenderEffect oEffect;
    if (pMaterial)
        oEffect.SetVariant(*pMaterial, oKey);
    if (pMaterial && oPrimitive.m_pMeshData && oEffect.Bind())
    {
        pModule->ApplyMaterial(*pMaterial, oEffect);
        qCTNodeList<qC3dOmniLight, 0> const& rl = m_pSceneGraph->GetRenderCache().m_oOmniLights;
        for (qC3dOmniLight* p = rl.GetFirst(); !rl.IsEnd(p); p = p->qCTNodeListNode<qC3dOmniLight, 0>::GetNext())
        {
            qCVec3 const vPos = p->GetWorldTransform().GetTranslation();
            float const fRadius = p->m_fDistMax;
            qCColor cColor;
            // The distance runs to the light's centre, so the fade does not depend on the reach.
            if (!ComputeLightColor(*p, Length(vPos - oCamera.m_vPos), cColor))
                continue;
            // The reach serves as radius: a light centred outside the view is still drawn when its
            // sphere extends into it.
            if (oPlanes.IsSphereOutside(vPos, fRadius))
                continue;
            m_pLightPosParam->SetValue(qCVec4(vPos.m_fX, vPos.m_fY, vPos.m_fZ, 0.0f));
            m_pLightColParam->SetValue(qCVec4(cColor));
            m_pLightRadParam->SetValue(qCVec4(1.0f / fRadius, 0.0f, 0.0f, 0.0f));
            // The parameter set is shared by all lights, so it is applied again after each light's
            // values are written and before its draw.
            oEffect.ApplyParams(m_oParams, qCRenderEffectApplyHint{0, true});

            qCVec3 const vToLight = vPos - oCamera.m_vPos;
            // vDir has unit length, so this is the depth of the centre along the view, not its
            // distance from the camera.
            float const fAlong = vToLight.m_fX * vDir.m_fX + vToLight.m_fY * vDir.m_fY + vToLight.m_fZ * vDir.m_fZ;
            qCRenderContext* pContext = &oContextB;
            // Drawn in the scene camera, such a sphere would be cut open by the near plane. A
            // light at depth 1 with reach 3 takes this branch for any positive near distance; one
            // at depth 10 with reach 2 does not while near is at most 8.
            if (oCamera.m_fNear + fRadius > fAlong)
            {
                // The sphere reaches the near plane: drawn as its projected disc on the screen camera.
                if (std::fabs(ClipW(oViewProj, vPos)) < 1e-7f)
                    continue;
                // The test on w above keeps out centres in the camera's plane, for which the
                // division by w has no finite result.
                qCVec3 c0 = oViewProj.TransformPointH(vPos);
                c0.m_fZ = 0.0f;
                // The second point lies two reaches to the camera's left, 6 units for a reach of
                // 3. The projected distance between both points becomes the scale.
                qCVec3 const c1 = oViewProj.TransformPointH(vPos + oCamera.GetLeftDir() * (2.0f * fRadius));
                oWorld = ScaleAndTranslate(Length(c0 - c1), qCVec3(c0.m_fX, c0.m_fY, 0.0f));
                pContext = &oContextA;
            }
            else
                oWorld = ScaleAndTranslate(fRadius, vPos);
            pModule->ApplyPrimitiveParams(*pMaterial, oPrimitive, *pContext, oEffect);
            pModule->DrawPrimitive(oPrimitive, pContext, &oEffect);
            pModule->UnApplyPrimitiveParams(*pMaterial, oPrimitive, oEffect);
        }
        // Reached only after a successful Bind, so apply and unapply, bind and unbind stay paired.
        pModule->UnApplyMaterial(*pMaterial);
        oEffect.Unbind();
    }
    pModule->EndRender(*this, a_roView);
}
