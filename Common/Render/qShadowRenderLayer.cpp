// Shadow layers: the light's projection, the depth pass, the layer pool and
// the per-view use.
#include "Common/Render/qShadowRenderLayer.h"

#include <algorithm>
#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderTarget.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShadowMapSize.h"

qIMPLEMENT_CLASS(qCShadowRenderLayer);

qCTGlobalResourceRef<qCShader, 0> g_rrShadowShader("shaders", "shadow.px.ot");

namespace qShadowRenderLayerLocal
{
// Below this squared length an axis has no direction worth looking along.
constexpr float c_fDegenerate = 0.000003f;
// Wider than this, the perspective of a cone breaks down; narrower, the map
// covers nearly nothing.
constexpr float c_fMinHalfAngle = 0.1f;
// Just under pi/2 (about 1.5708), so the tangent of a clamped half angle stays positive and
// finite: tan(1.5) is about 14.1.
constexpr float c_fMaxHalfAngle = 1.5f;

float ClampHalfAngle(float a_f)
{
    if (!(a_f >= c_fMinHalfAngle))          // NaN too
        return c_fMinHalfAngle;
    return a_f < c_fMaxHalfAngle ? a_f : c_fMaxHalfAngle;
}

// Maps -1..1 to 0..1 on x, y and z.
qCMatrix4 const& Bias()
{
    // Built once, at the first call. Row 3 holds the translation, so x = -1 gives -0.5 + 0.5 = 0
    // and x = 1 gives 0.5 + 0.5 = 1.
    static qCMatrix4 const s_m = [] {
        qCMatrix4 m;
        m.m_af[0][0] = m.m_af[1][1] = m.m_af[2][2] = 0.5f;
        m.m_af[3][0] = m.m_af[3][1] = m.m_af[3][2] = 0.5f;
        return m;
    }();
    return s_m;
}
}  // namespace qShadowRenderLayerLocal

// ---------------------------------------------------------------- the pass

bool qCShadowRenderPass::CanAddObject(qCDrawPrimitive const& a_roPrimitive)
{
    // A primitive without a world box cannot be tested and is taken, as is any primitive while no
    // culler is set.
    return !a_roPrimitive.m_pWorldBox || !m_pCuller || !m_pCuller->IsBoxCulled(*a_roPrimitive.m_pWorldBox);
}

void qCShadowRenderPass::Render()
{
    // The planes come from the pass's own culler even when an external one chose the casters, so
    // the context's frustum is the light's in both cases.
    for (unsigned int i = 0; i < 6; ++i)
        m_oContext.m_oFrustum.m_aPlanes[i] = m_oOwnCuller.m_oPlanes.m_aPlanes[i];
    qCMaterialRenderPass::Render();
}

// ---------------------------------------------------------------- the layer

void qCShadowRenderLayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shadow render layer"_qs);
}

// The capabilities are read here and nowhere else. A later change of the module's texture limit
// reaches only layers made after it, and a layer made without a module keeps the defaults of
// m_oCaps.
qCShadowRenderLayer::qCShadowRenderLayer() : qIRenderLayer("Render layer"_qs)
{
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->FillCaps(m_oCaps);
    AddPass();
}

// Sets up the layer's single pass and returns it; calling this again resets the same pass and adds
// no second one. The polygon offset is left to _FinishShadowMatrices, because it depends on the
// light.
qCShadowRenderPass* qCShadowRenderLayer::AddPass()
{
    m_oPass.Set(qCMaterial::AlphaMode::Opaque, qCMaterial::AlphaMode::Binary);
    m_oPass.m_oStates.m_uDepthTest = 1;
    m_oPass.m_oStates.m_bDepthWrite = true;
    m_oPass.m_oStates.m_bColorWrite = false;
    m_oPass.m_oStates.m_uBlendMode = 0;
    return &m_oPass;
}

// Asks the module and its settings at each call, so a changed default or key counts for the next
// layer made. Without a module there is no default and the base is 2048. With a base of 4096,
// factor 4 and a limit of 8192, the product 16384 is cut to 8192.
unsigned int qCShadowRenderLayer::ComputeBestMapSize(unsigned int a_uFactor) const
{
    qIRenderModule const* const pModule = qIRenderModule::Get();
    unsigned int const uDefault = pModule ? pModule->GetDefaultShadowMapSize() : 0u;
    qCConfigFile const* const pFile = pModule ? pModule->GetConfigFile() : nullptr;
    uint32_t const uBase = pFile ? qReadShadowMapSizeKey(*pFile) : 2048u;
    return qComputeShadowMapSize(a_uFactor, uDefault, uBase, m_oCaps.m_uMaxTextureSize);
}

// Makes what the layer draws with and into, and has to run before the layer is lent: until then
// the surface has no texture and the pass no material. Layers from the cache get this call once,
// right after they are made.
void qCShadowRenderLayer::CreateShadow(unsigned int a_uMapSize, qCShadowRenderLayerSpecs const& a_roSpecs)
{
    unsigned int const uSize = a_uMapSize != 0 ? a_uMapSize : ComputeBestMapSize(a_roSpecs.m_uShadowMapFactor);

    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    m_pShadowMaterial = qCMaterial::Request(oDynamic, g_oMaterialLibrary.GetDefaultRscRequest());
    if (qCMaterial* const pMaterial = m_pShadowMaterial.Get())
    {
        pMaterial->Lock();
        pMaterial->SetShaderName("shadow"_qs);
        // Only the starting value. Render compares the culling with the surface's flag before each
        // pass and switches it when the light wants the other side.
        pMaterial->SetFaceCulling(qCMaterial::CullFront);
        pMaterial->Unlock();
    }

    m_pRenderTarget = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), g_oRenderTargetLibrary.GetDefaultRscRequest());
    // Without a target the surface stays without a texture. GetShadowSize then gives 0, and the
    // use skips the decompression for this layer.
    if (qCRenderTarget* const pTarget = m_pRenderTarget.Get())
    {
        pTarget->Lock();
        pTarget->Create(qCUInt2(uSize, uSize));
        pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
        pTarget->Unlock();
        // The surface shares the target's own depth texture, so what the pass draws is what the
        // light's receivers sample, with no copy between them.
        m_oSurface.m_pShadowTexture = pTarget->GetDepth();
    }
    // This is the value the cache matches on when it looks for a free layer; it stays as set here
    // for the layer's life in the pool.
    m_oSurface.m_uShadowMapFactor = a_roSpecs.m_uShadowMapFactor;
    m_oPass.m_pShadowMaterial = m_pShadowMaterial;
}

unsigned int qCShadowRenderLayer::GetShadowSize() const
{
    return m_pRenderTarget.Get() ? m_pRenderTarget->GetSize().m_uX : 0u;
}

uint64_t qCShadowRenderLayer::GetVideoMemorySize() const
{
    return m_pRenderTarget.Get() ? m_pRenderTarget->GetVideoMemorySize() : 0u;
}

bool qCShadowRenderLayer::AddObject(qCDrawPrimitive const& a_roPrimitive)
{
    if (!m_oPass.CanAddObject(a_roPrimitive))
        return false;
    // The null material is ignored: the pass's AddObject puts its shadow material in its place,
    // which gathers the casters under one material.
    m_oPass.AddObject(a_roPrimitive, nullptr);
    return true;
}

// Needs Setup first, and has to run again after any change to the light or camera, since the
// matrices, the culler and the polygon offset are all derived here. The matrices come first
// because the context below is built from them.
void qCShadowRenderLayer::Update(qCRenderPipeline&, qCGfxView const& a_roView)
{
    if (!m_pRenderLight)
        return;
    switch (m_pRenderLight->m_uType)
    {
    case qCRenderLight::Omni:
        // An omni without an override leaves the matrices as they were. The cache lends no layer
        // to such a light, so their old content is not published for it.
        if (m_pRenderLight->m_bShadowOverrideActive)
            ComputeSpotShadow(a_roView);
        break;
    case qCRenderLight::Spot:
    case qCRenderLight::SpotShadowOnly:
    case qCRenderLight::SpotShadowAfterAll:
        ComputeSpotShadow(a_roView);
        break;
    case qCRenderLight::Directional:
        ComputeDirectShadow(a_roView);
        break;
    default:
        break;
    }
    qCRenderContext& rContext = m_oPass.m_oContext;
    // Assigning a new context replaces all its fields, so the flags and eye views have to be set
    // after this line, not before.
    rContext = qCRenderContext(m_oPass.m_mLightView, m_oPass.m_mLightProjection);
    rContext.m_uUserFlags = m_uUserFlags;
    // The reference eye view is the camera's, so view-dependent shading of
    // casters (if any) matches the view being drawn.
    rContext.m_oRefEyeView = m_oPass.m_mEyeView;
    rContext.SetOriginalEyeView(m_oPass.m_mEyeView);
    rContext.m_bLighting = false;
    // A depth-only pass: its draws need their matrices, not the light set,
    // the eye position or the fog.
    rContext.m_bColorPass = false;
    // Chosen anew at each update: an external culler, when set, takes over the caster test from
    // the light's own frustum. Casters therefore have to be added after Update.
    m_oPass.m_pCuller = m_pExternalCuller ? m_pExternalCuller : &m_oPass.m_oOwnCuller;
}

// Builds the light's view and a square perspective from the cone, or from the override's position,
// direction and angle when one is active. An omni light arrives here only with an override.
void qCShadowRenderLayer::ComputeSpotShadow(qCGfxView const&)
{
    using namespace qShadowRenderLayerLocal;
    qCRenderLight const& rLight = *m_pRenderLight;
    if (m_pCamera)
        m_pCamera->ComputeViewMatrix(m_oPass.m_mEyeView);

    qCVec3 vOrigin = rLight.m_vPosition;
    qCVec3 vAxis;
    float fHalf;
    if (rLight.m_bShadowOverrideActive)
    {
        vOrigin = rLight.m_vShadowOverridePosition;
        vAxis = rLight.m_vShadowOverrideDirection;
        fHalf = rLight.m_fShadowOverrideHalfAngle;
    }
    else
    {
        vAxis = rLight.m_vDirection;
        fHalf = rLight.m_fConeAngle;
    }
    // A cone wider than a half turn has no perspective; an unset override
    // angle has no cone at all.
    fHalf = ClampHalfAngle(fHalf);

    // A zero axis would put the target on the eye and leave the look-at without a direction, so +Z
    // takes its place.
    if (vAxis.GetSquareNorm() <= c_fDegenerate)
        vAxis = qCVec3(0.0f, 0.0f, 1.0f);
    qCVec3 const vTarget = vOrigin + vAxis;
    // Looking straight up or down, (0, 1, 0) gives no side axis.
    qCVec3 vUp(0.0f, 1.0f, 0.0f);
    // The limit scales with the squared length of the axis, so this tests the angle alone and a
    // short slanted axis is not taken for a vertical one. For (0, -1, 0) the cross product is zero
    // and Z becomes the up vector.
    if (vAxis.Cross(vUp).GetSquareNorm() <= c_fDegenerate * vAxis.GetSquareNorm())
        vUp = qCVec3(0.0f, 0.0f, 1.0f);
    m_oPass.m_mLightView.LookAtRH(vOrigin, vTarget, vUp);

    // An override moves the eye away from the light, so the far plane has to reach further. With a
    // reach of 20, the light at (0, 10, 0), the eye at (3, 4, 0) and a half angle of 0.7, the
    // distance is about 6.71 and the far plane (20 + 6.71) x 1.842, about 49.2.
    float fFar = rLight.m_fDistMax;
    if (rLight.m_bShadowOverrideActive)
        fFar = (rLight.m_fDistMax + (rLight.m_vPosition - rLight.m_vShadowOverridePosition).GetNorm()) *
               (1.0f + std::tan(fHalf));
    // The projection takes the full angle, hence the doubling; aspect 1 matches the square map.
    // The near plane follows the far one at a thousandth, so a reach of 20 starts at 0.02.
    m_oPass.m_mLightProjection.PerspectiveRH(2.0f * fHalf, 1.0f, fFar / 1000.0f, fFar, false);
    _FinishShadowMatrices();
}

// The light's position, direction and up vector are used as given, with no substitute axis as in
// the spot case: the direction must not be zero, nor parallel to the up vector.
void qCShadowRenderLayer::ComputeDirectShadow(qCGfxView const&)
{
    qCRenderLight const& rLight = *m_pRenderLight;
    if (m_pCamera)
        m_pCamera->ComputeViewMatrix(m_oPass.m_mEyeView);
    m_oPass.m_mLightView.LookAtRH(rLight.m_vPosition, rLight.m_vPosition + rLight.m_vDirection, rLight.m_vUp);
    // The extent is the full width of the box: 100 reaches 50 to each side of the axis.
    m_oPass.m_mLightProjection.OrthographicRH(rLight.m_fShadowExtent, rLight.m_fShadowExtent, rLight.m_fShadowNear,
                                              rLight.m_fShadowFar);
    _FinishShadowMatrices();
}

// The culler's planes and the published matrix come from the same product, so casters are tested
// against the very volume the map covers. Changing one without the other would lose casters or
// draw useless ones.
void qCShadowRenderLayer::_FinishShadowMatrices()
{
    qCMatrix4 mViewProj;
    mViewProj.Mul(m_oPass.m_mLightProjection, m_oPass.m_mLightView);   // the view applied first
    qCFrustum oFrustum;
    oFrustum.ComputePlanesFromMatrix(mViewProj);
    m_oPass.m_oOwnCuller.Setup(m_oPass.m_mLightView, oFrustum, m_pRenderLight->m_vPosition, 0.0f, 0.0f);
    // Takes a world position to the light's clip space and then to 0..1, so x and y address the
    // map and z compares with the stored depth.
    m_oSurface.m_mShadowMatrix.Mul(qShadowRenderLayerLocal::Bias(), mViewProj);   // the bias last

    bool const bFront = m_pRenderLight->m_bShadowFrontFaceCull;
    m_oSurface.m_bFrontFaceCull = bFront;
    // Drawing the faces turned to the light would let them shadow themselves through rounding, so
    // their depth is pushed back by 20 and 6; with front faces culled no push is needed. A boost
    // of 0.5 multiplies by 1.5, giving 30 and 9, and leaves the zeros at zero.
    float const fBoost = 1.0f + m_pRenderLight->m_fShadowBiasBoostRatio;
    m_oPass.m_oStates.m_fPolygonOffsetFactor = (bFront ? 0.0f : 20.0f) * fBoost;
    m_oPass.m_oStates.m_fPolygonOffsetUnits = (bFront ? 0.0f : 6.0f) * fBoost;
}

void qCShadowRenderLayer::Render(qCRenderPipeline&, qCGfxView const&)
{
    qCRenderSettings& rSettings = qCRenderSettings::Grab();
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!rSettings.m_bShadows || !pModule)
        return;
    unsigned int const uCulling = m_oSurface.m_bFrontFaceCull ? qCMaterial::CullFront : qCMaterial::CullBack;
    // The material is locked and changed only when the culling differs, because unlocking installs
    // it again on the module.
    if (qCMaterial* const pMaterial = m_pShadowMaterial.Get())
        if (pMaterial->m_uFaceCulling != uCulling)
        {
            pMaterial->Lock();
            pMaterial->SetFaceCulling(uCulling);
            pMaterial->Unlock();
        }
    // Casters pick their variants with shadows off: a depth pass samples no map.
    rSettings.m_bShadows = false;
    qIRenderModule& r = *pModule;
    r.SetRenderTarget(m_pRenderTarget.Get());
    // Clears depth alone, to the far value 1, so a texel no caster covers counts as unshadowed.
    r.Clear(qCColor(1.0f, 1.0f, 1.0f, 1.0f), false, true, false);
    r.SetProjection(m_oPass.m_mLightProjection);
    r.SetModelView(m_oPass.m_mLightView);
    m_oPass.Render();
    // Plain true is the right value to restore: the early return above has already left when
    // shadows were off.
    rSettings.m_bShadows = true;
}

// Fits an orthographic light box round the slice of the camera's frustum between the two split
// distances. Without a camera both output matrices stay untouched.
void qCShadowRenderLayer::ComputeCascadedShadowMatrix(qCGfxView const& a_roView, qCVec3 const& a_vDirection,
                                                      qCMatrix4& a_rmLightView, qCMatrix4& a_rmLightProjection,
                                                      float a_fSplitNear, float a_fSplitFar) const
{
    if (!m_pCamera)
        return;
    qCUInt2 const oSize = a_roView.GetSize();
    float const fAspect = oSize.m_uY ? float(oSize.m_uX) / float(oSize.m_uY) : 1.0f;
    qCMatrix4 mProjection, mInvProjection, mView, mInvView;
    mProjection.PerspectiveRH(m_pCamera->m_fFovY * 3.14159265f / 180.0f, fAspect, a_fSplitNear, a_fSplitFar, false);
    mInvProjection.Invert(mProjection);
    qCVec3 avCorners[8];
    qGetFrustumCorners(mInvProjection, avCorners);
    qCVec3 vMin = avCorners[0], vMax = avCorners[0];
    for (qCVec3 const& v : avCorners)
    {
        vMin = qCVec3(std::min(vMin.m_fX, v.m_fX), std::min(vMin.m_fY, v.m_fY), std::min(vMin.m_fZ, v.m_fZ));
        vMax = qCVec3(std::max(vMax.m_fX, v.m_fX), std::max(vMax.m_fY, v.m_fY), std::max(vMax.m_fZ, v.m_fZ));
    }
    // Half the diagonal of the slice's box in view space. It depends on the field of view, the
    // aspect and the splits but not on where the camera stands or looks, so the light box keeps
    // its size as the camera moves.
    float const fRadius = (vMax - vMin).GetNorm() * 0.5f;
    m_pCamera->ComputeViewMatrix(mView);
    mInvView.Invert(mView);
    qCVec3 vCentre = mInvView.TransformPoint((vMin + vMax) * 0.5f);

    // A direction along Z has no cross product with Z, so Y is used for it. The order of the two
    // products matters: up is built from the direction and the finished right axis, which keeps
    // the three perpendicular.
    qCVec3 vRight = qCVec3(0.0f, 0.0f, 1.0f).Cross(a_vDirection);
    if (vRight.GetSquareNorm() <= qShadowRenderLayerLocal::c_fDegenerate)
        vRight = qCVec3(0.0f, 1.0f, 0.0f).Cross(a_vDirection);
    vRight.SelfNormalizeOr(qCVec3(1.0f, 0.0f, 0.0f));
    qCVec3 vUp = a_vDirection.Cross(vRight);
    vUp.SelfNormalizeOr(qCVec3(0.0f, 1.0f, 0.0f));
    // Snapped upwards to whole texels, so the map does not shimmer as the view moves.
    float const fStep = fRadius / (float(GetShadowSize() ? GetShadowSize() : 1u) * 0.25f);
    // The box is two radii wide, so one step spans two texels: a radius of 64 on a 2048 map gives
    // 64 / 512 = 0.125 against a texel of 0.0625. A step of 0 skips the snapping, which divides by
    // it.
    if (fStep > 0.0f)
    {
        float const fR = std::ceil(vCentre.Dot(vRight) / fStep) * fStep;
        float const fU = std::ceil(vCentre.Dot(vUp) / fStep) * fStep;
        // Moves the centre along right and up only; its position along the light's direction is
        // unchanged.
        vCentre = vCentre + vRight * (fR - vCentre.Dot(vRight)) + vUp * (fU - vCentre.Dot(vUp));
    }
    // The eye stands 15 units in front of the sphere round the slice, so casters that near to it
    // on the light's side still enter the map. The far plane at 15 + 2 x radius ends at the
    // sphere's other side.
    qCVec3 const vEye = vCentre - a_vDirection * (fRadius + 15.0f);
    a_rmLightView.LookAtRH(vEye, vEye + a_vDirection, vUp);
    a_rmLightProjection.OrthographicRH(2.0f * fRadius, 2.0f * fRadius, 0.0001f, 15.0f + 2.0f * fRadius);
}

void qGetFrustumCorners(qCMatrix4 const& a_roMatrix, qCVec3* a_pvOut)
{
    for (unsigned int u = 0; u < 8; ++u)
    {
        // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 0 is (-1, -1, -1) and
        // corner 5 is (1, -1, 1). The output must have room for eight.
        qCVec3 const v((u & 1) ? 1.0f : -1.0f, (u & 2) ? 1.0f : -1.0f, (u & 4) ? 1.0f : -1.0f);
        a_pvOut[u] = a_roMatrix.TransformPointH(v);
    }
}

// ---------------------------------------------------------------- the use

qCShadowLayerUse::~qCShadowLayerUse()
{
    // The cache's count is not lowered here, so while the cache lives its layers have to be
    // reclaimed before the use goes; otherwise the destroyed ones would go on filling places in
    // the pool.
    while (!m_lLayers.IsEmpty())
        delete m_lLayers.RemoveFirst();
}

void qCShadowLayerUse::AddPrimitive(qCDrawPrimitive const& a_roPrimitive)
{
    m_bBusy = true;
    // Each layer tests the primitive against its own light, so one caster may enter several maps
    // or none; the result of AddObject is not needed.
    for (qCShadowRenderLayer* p = m_lLayers.GetFirst(); !m_lLayers.IsEnd(p); p = p->tPoolLink::GetNext())
        p->AddObject(a_roPrimitive);
    m_bBusy = false;
}

void qCShadowLayerUse::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    m_bBusy = true;
    qIRenderModule* const pModule = qIRenderModule::Get();
    for (qCShadowRenderLayer* p = m_lLayers.GetFirst(); !m_lLayers.IsEnd(p); p = p->tPoolLink::GetNext())
    {
        p->Render(a_roPipeline, a_roView);
        if (pModule && p->m_oSurface.m_pShadowTexture.Get())
            pModule->DecompressDepth(*p->m_oSurface.m_pShadowTexture);
    }
    m_bBusy = false;
}

void qCShadowLayerUse::PostRender(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    for (qCShadowRenderLayer* p = m_lLayers.GetFirst(); !m_lLayers.IsEnd(p); p = p->tPoolLink::GetNext())
        p->PostRender(a_roPipeline, a_roView);
}

// ---------------------------------------------------------------- the cache

bool qCShadowLayerCache::CreateOrDeleteShadowLayer(qCRenderPipeline& a_roPipeline, qC3dLightBase const& a_roLight,
                                                   qCRenderLight& a_roRenderLight, qCCamera const& a_roCamera,
                                                   qCGfxView const& a_roView, qCShadowLayerUse& a_roUse)
{
    // An omni light without override has no projection: a map would only
    // hold stale depths.
    bool const bProjected = a_roRenderLight.m_uType == qCRenderLight::Spot ||
                            a_roRenderLight.m_uType == qCRenderLight::SpotShadowOnly ||
                            a_roRenderLight.m_uType == qCRenderLight::SpotShadowAfterAll ||
                            a_roRenderLight.m_uType == qCRenderLight::Directional ||
                            (a_roRenderLight.m_uType == qCRenderLight::Omni && a_roRenderLight.m_bShadowOverrideActive);
    qCShadowRenderLayerSpecs oSpecs;
    oSpecs.m_uShadowMapFactor = a_roLight.m_uShadowMapFactor;
    // The projection is checked before the pool is asked, so a light that cannot use a map takes
    // no layer away from one that can.
    qCShadowRenderLayer* const pLayer = bProjected ? GetUnusedShadowLayer(oSpecs, a_roUse) : nullptr;
    if (!pLayer)
    {
        // Both fields are cleared, or a render light kept from an earlier frame would still point
        // at a surface that may now belong to another light.
        a_roRenderLight.m_bHasShadow = false;
        a_roRenderLight.m_pShadowSurface = nullptr;
        return false;
    }
    if (qCTexture* const pTexture = pLayer->m_oSurface.m_pShadowTexture.Get())
    {
        pTexture->Lock();
        // Border depth 1 lights what lies outside the map; depth 0 shadows it.
        pTexture->SetUvClampMode(a_roRenderLight.m_bLightOutOfShadow ? 2u : 3u);
        pTexture->Unlock();
    }
    // Setup has to precede Update, which reads both objects. The layer keeps their addresses, so
    // the camera and the render light must live as long as the layer works for them.
    pLayer->Setup(a_roCamera, a_roRenderLight);
    pLayer->SetEnabled(true);
    a_roRenderLight.m_pShadowSurface = &pLayer->m_oSurface;
    a_roRenderLight.m_bHasShadow = true;
    pLayer->Update(a_roPipeline, a_roView);
    return true;
}

qCShadowRenderLayer* qCShadowLayerCache::GetUnusedShadowLayer(qCShadowRenderLayerSpecs const& a_roSpecs,
                                                             qCShadowLayerUse& a_roUse)
{
    // Runs at most twice. Dealloc leaves the free list empty, so the second round either makes a
    // layer or returns null. With four free layers of factor 1 and a request for factor 2, the
    // first round destroys all four and the second makes one, leaving the count at 1.
    for (;;)
    {
        for (qCShadowRenderLayer* p = m_lFreeLayers.GetFirst(); !m_lFreeLayers.IsEnd(p);
             p = p->qCShadowRenderLayer::tPoolLink::GetNext())
        {
            if (p->m_oSurface.m_uShadowMapFactor != a_roSpecs.m_uShadowMapFactor)
                continue;
            // A layer has one link for both lists, so it must leave the free list before it joins
            // the use. Unlinking during the walk does no harm because the loop returns at once.
            m_lFreeLayers.Remove(*p);
            a_roUse.m_lLayers.AddFirst(*p);
            p->OnSetUserDataFromPipeline(m_pUserData);
            return p;
        }
        if (m_uAllocatedCount < m_uMaxCount)
        {
            // The count covers free and lent layers together; lending and reclaiming leave it
            // alone.
            ++m_uAllocatedCount;
            qCShadowRenderLayer* const p = m_pLayerClass ? m_pLayerClass->CreateObjectPtrT<qCShadowRenderLayer>()
                                                         : new qCShadowRenderLayer;
            p->OnSetUserDataFromPipeline(m_pUserData);
            // -1 becomes 0, which lets CreateShadow compute the size. Any other value is passed on
            // as it is, past the module default, the factor and the texture limit.
            p->CreateShadow(m_iForcedMapSize == -1 ? 0u : unsigned(m_iForcedMapSize), a_roSpecs);
            a_roUse.m_lLayers.AddFirst(*p);
            return p;
        }
        if (m_lFreeLayers.IsEmpty())
            return nullptr;
        Dealloc();                          // none fits: make room for one that does
    }
}

bool qCShadowLayerCache::SetShadowLayerMetaClass(qIMetaClass const& a_roClass)
{
    // Layers are made from it and used as shadow layers: anything else would
    // be cast to one, and an abstract class cannot be made at all.
    if (!a_roClass.IsKindOf(*qCTRegisterClass<qCShadowRenderLayer>::MetaClass()) ||
        a_roClass.HasFlag(qIMetaItem::c_uFlagAbstract))
    {
        qCAssertTrigger oWarning("a shadow-layer class must be a concrete shadow render layer", "refused", __LINE__,
                                 qAssertion::eWarning);
        return false;
    }
    // Only the address is kept, so the class must outlive its use here. Layers already made keep
    // their old class and are lent again until they are destroyed.
    m_pLayerClass = &a_roClass;
    return true;
}

void qCShadowLayerCache::RecclaimShadowLayers(qCShadowLayerUse& a_roUse)
{
    // Lending links at the front, so the layer lent last goes back first: after A, B, C the use
    // holds C, B, A, and the free list receives them in that order.
    while (!a_roUse.m_lLayers.IsEmpty())
        m_lFreeLayers.AddLast(*a_roUse.m_lLayers.RemoveFirst());
}

void qCShadowLayerCache::Dealloc()
{
    while (!m_lFreeLayers.IsEmpty())
    {
        delete m_lFreeLayers.RemoveFirst();
        // The check keeps the unsigned count from wrapping when the list holds layers that were
        // not counted.
        if (m_uAllocatedCount > 0)
            --m_uAllocatedCount;
    }
}

void qCShadowLayerCache::PostRender()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    unsigned int const uSize = pModule ? pModule->GetDefaultShadowMapSize() : 0u;
    // A first change from 0 to 1024 only records the value; 1024 to 2048, and also 1024 to 0,
    // drops the free layers. Lent layers escape this, so they have to be reclaimed beforehand to
    // be replaced.
    if (uSize != m_uLastDefaultMapSize && m_uLastDefaultMapSize != 0)
        Dealloc();
    m_uLastDefaultMapSize = uSize;
}
