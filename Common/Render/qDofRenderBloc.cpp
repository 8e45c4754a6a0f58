// Depth of field: the four layers, their constants and the settings file.
#include "Common/Render/qDofRenderBloc.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Serialization/qSerializer.h"

// Sets up a chain of four post-effect layers and feeds their shader constants from a settings
// object and the camera. CreateLayers makes the layers and links each to its inputs; Init then
// adds the constants to the layers' parameter sets, and Destroy takes them out again.
// ApplySettings replaces unusable values with defaults before writing them, while Update passes on
// the camera's planes. The settings class stores, resets and blends the six floats that
// ApplySettings reads.
qIMPLEMENT_CLASS(qCDofRenderBlocSettings);

namespace qDofLocal
{
// NaN and both infinities give the default. Finite values pass unchanged, however large or
// negative.
float FiniteOr(float a_f, float a_fDefault)
{
    return std::isfinite(a_f) ? a_f : a_fDefault;
}
} // namespace qDofLocal

void qCDofRenderBlocSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Dof Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    // Serialize assumes the same minor number, 1, when it saves, so the two must change together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCDofRenderBlocSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    // Saving has no loaded class info to ask, so it takes the current minor and writes all six
    // values. Data of minor 0 holds five, and m_fFarMixFactor then keeps the value it had.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The values are stored without names, so the order of this list is the file format.
    // Reordering it would make existing files load into the wrong fields.
    for (float* pf : {&m_fNearBlurryPlaneZ, &m_fNearSharpPlaneZ, &m_fFarSharpPlaneZ, &m_fFarBlurryPlaneZ, &m_fMaxCoCRadiusRatio})
        if (!a_roSerializer.Serialize(*pf, ""))
            return false;
    return uMinor < 1 || a_roSerializer.Serialize(m_fFarMixFactor, "");
}

void qCDofRenderBlocSettings::ResetToDefault()
{
    m_fNearBlurryPlaneZ = 0.0f;
    m_fNearSharpPlaneZ = 1.0f;
    m_fFarSharpPlaneZ = 100.0f;
    m_fFarBlurryPlaneZ = 200.0f;
    m_fMaxCoCRadiusRatio = 0.001f;
    m_fFarMixFactor = 10.0f;
}

// The cast is unchecked: the caller must pass settings of this same class. The ratio is not
// clamped, so values outside 0 to 1 extrapolate.
void qCDofRenderBlocSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    auto const& r = static_cast<qCDofRenderBlocSettings const&>(a_roOther);
    float* const apOwn[6] = {&m_fNearBlurryPlaneZ, &m_fNearSharpPlaneZ, &m_fFarSharpPlaneZ, &m_fFarBlurryPlaneZ,
                             &m_fMaxCoCRadiusRatio, &m_fFarMixFactor};
    float const afOther[6] = {r.m_fNearBlurryPlaneZ, r.m_fNearSharpPlaneZ, r.m_fFarSharpPlaneZ, r.m_fFarBlurryPlaneZ,
                              r.m_fMaxCoCRadiusRatio, r.m_fFarMixFactor};
    // Entry u must mean the same field in both arrays. A far plane of 100 blended towards 200 at
    // 0.25 gives 100 * 0.75 + 200 * 0.25 = 125.
    for (unsigned int u = 0; u < 6; ++u)
        *apOwn[u] = *apOwn[u] * (1.0f - a_fRatio) + afOther[u] * a_fRatio;
}

void qCDofRenderBloc::CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView, qCRenderPipeline& a_roPipeline,
                                   qIRenderLayer& a_roSource, bool a_bTwoColors)
{
    // The count sizes both blur targets and sets how many maps each following layer receives, so
    // the loops below must use the same number.
    unsigned int const uColors = a_bTwoColors ? 2u : 1u;
    m_pDepthToCoc = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Dof-DepthToCoc PostFx"_qs);
    m_pDepthToCoc->Create(a_rpView, 1.0f, qShaderArchiveRef("DepthToCoC.px.ot"), false);
    m_pDepthToCoc->AddInputDependency(a_roSource);
    m_pDepthToCoc->m_bBindInputDepths = true;

    m_pFirstPass = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Dof-FirstPassBlur PostFx"_qs);
    m_pFirstPass->CreateColorOnlyRt(a_rpView, qSTexturePixelFormat::RGBA8, uColors);
    m_pFirstPass->ReloadShader(qShaderArchiveRef("DoFBlurPassHorizontal.px.ot"));
    m_pFirstPass->AddInputDependency(*m_pDepthToCoc);

    m_pSecondPass = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Dof-SecondPassBlur PostFx"_qs);
    m_pSecondPass->CreateColorOnlyRt(a_rpView, qSTexturePixelFormat::RGBA8, uColors);
    m_pSecondPass->ReloadShader(qShaderArchiveRef("DoFBlurPassVertical.px.ot"));
    m_pSecondPass->AddInputDependency(*m_pFirstPass);
    // The second blur reads colour u of the first in slot u. Without a target the custom maps are
    // left unset.
    if (qCRenderTarget const* const pTarget = m_pFirstPass->GetRenderTarget().Get())
        for (unsigned int u = 0; u < uColors; ++u)
            m_pSecondPass->SetCustomMapColor(u, pTarget->GetColor(u));

    m_pComposite = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Dof-Composite PostFx"_qs);
    m_pComposite->Create(a_rpView, 1.0f, qShaderArchiveRef("DoFComposite.px.ot"), false);
    m_pComposite->AddInputDependency(*m_pDepthToCoc);
    m_pComposite->AddInputDependency(*m_pSecondPass);
    // The blurred colours start at slot 1: one colour fills slot 1, two fill slots 1 and 2. Slot 0
    // is not set here.
    if (qCRenderTarget const* const pTarget = m_pSecondPass->GetRenderTarget().Get())
        for (unsigned int u = 0; u < uColors; ++u)
            m_pComposite->SetCustomMapColor(u + 1, pTarget->GetColor(u));
}

void qCDofRenderBloc::Init()
{
    // Only the first layer is tested, on the understanding that CreateLayers makes all four
    // together.
    if (!m_pDepthToCoc)
        return;
    qCShaderParamSet& r = m_pDepthToCoc->m_oParams;
    m_oNearFar.Init(r, qCGfxId("v2NearFar"), qCVec2(1.0f, 100.0f));
    m_oNearBlurry.Init(r, qCGfxId("g_fNearBlurryPlaneZ"), 0.0f);
    m_oNearSharp.Init(r, qCGfxId("g_fNearSharpPlaneZ"), 1.0f);
    m_oFarSharp.Init(r, qCGfxId("g_fFarSharpPlaneZ"), 100.0f);
    m_oFarBlurry.Init(r, qCGfxId("g_fFarBlurryPlaneZ"), 200.0f);
    // These two starting values agree with the planes above: 1 / (1 - 0) = 1 and 1 / (200 - 100) =
    // 0.01.
    m_oNearNormalize.Init(r, qCGfxId("g_fNearNormalize"), 1.0f);
    m_oFarNormalize.Init(r, qCGfxId("g_fFarNormalize"), 0.01f);
    // Both blur layers use the same constant name in separate parameter sets, so each needs a
    // holder of its own.
    m_oFirstMaxRadius.Init(m_pFirstPass->m_oParams, qCGfxId("g_iMaxCoCRadiusPixels"), 1);
    m_oSecondMaxRadius.Init(m_pSecondPass->m_oParams, qCGfxId("g_iMaxCoCRadiusPixels"), 1);
    m_oFarMixFactor.Init(m_pComposite->m_oParams, qCGfxId("g_fFarMixFactor"), 10.0f);
}

// Each holder is destroyed with the set it was added to in Init, so this has to run while the
// layers still exist.
void qCDofRenderBloc::Destroy()
{
    if (!m_pDepthToCoc)
        return;
    qCShaderParamSet& r = m_pDepthToCoc->m_oParams;
    m_oNearFar.Destroy(r);
    for (qCFloatShaderParamHolder* p : {&m_oNearBlurry, &m_oNearSharp, &m_oFarSharp, &m_oFarBlurry, &m_oNearNormalize,
                                        &m_oFarNormalize})
        p->Destroy(r);
    m_oFirstMaxRadius.Destroy(m_pFirstPass->m_oParams);
    m_oSecondMaxRadius.Destroy(m_pSecondPass->m_oParams);
    m_oFarMixFactor.Destroy(m_pComposite->m_oParams);
}

void qCDofRenderBloc::Update(qCCamera const& a_roCamera)
{
    m_oNearFar.SetValue(qCVec2(a_roCamera.m_fNear, a_roCamera.m_fFar));
}

void qCDofRenderBloc::UpdateAutoRenderTargetSizeFactor(float a_fFactor)
{
    // Each layer is tested by itself, so missing ones are passed over.
    for (qCPostFxRenderLayer* p : {m_pDepthToCoc, m_pFirstPass, m_pSecondPass, m_pComposite})
        if (p)
            p->UpdateAutoRenderTargetSizeFactor(a_fFactor);
}

// The reciprocal of the distance between two planes: 100 to 200 gives 0.01, and swapped planes
// give -0.01.
float qCDofRenderBloc::ComputeNormalize(float a_fFrom, float a_fTo)
{
    float const fSpan = a_fTo - a_fFrom;
    if (std::fabs(fSpan) >= 1e-6f)
        return 1.0f / fSpan;
    // Planes closer than 1e-6 get the limit value with the sign of their distance; equal planes
    // count as positive and give 1e6.
    return fSpan < 0.0f ? -1e6f : 1e6f;
}

void qCDofRenderBloc::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    using namespace qDofLocal;
    // Settings of another class are ignored, which is what makes the cast below valid.
    if (a_roSettings.GetClassId() != qCDofRenderBlocSettings::c_uClassId)
        return;
    auto const& r = static_cast<qCDofRenderBlocSettings const&>(a_roSettings);
    qCDofRenderBlocSettings const oDefault;
    float const fNearBlurry = FiniteOr(r.m_fNearBlurryPlaneZ, oDefault.m_fNearBlurryPlaneZ);
    float const fNearSharp = FiniteOr(r.m_fNearSharpPlaneZ, oDefault.m_fNearSharpPlaneZ);
    float const fFarSharp = FiniteOr(r.m_fFarSharpPlaneZ, oDefault.m_fFarSharpPlaneZ);
    float const fFarBlurry = FiniteOr(r.m_fFarBlurryPlaneZ, oDefault.m_fFarBlurryPlaneZ);
    m_oNearBlurry.SetValue(fNearBlurry);
    m_oNearSharp.SetValue(fNearSharp);
    m_oFarSharp.SetValue(fFarSharp);
    m_oFarBlurry.SetValue(fFarBlurry);
    // The factors use the cleaned plane values, so they match the planes just written and a NaN in
    // the settings cannot reach them.
    m_oNearNormalize.SetValue(ComputeNormalize(fNearBlurry, fNearSharp));
    m_oFarNormalize.SetValue(ComputeNormalize(fFarSharp, fFarBlurry));
    // Without a first-pass target the height stays 0, and so does the radius.
    unsigned int uHeight = 0;
    if (m_pFirstPass && m_pFirstPass->GetRenderTarget().Get())
        uHeight = m_pFirstPass->GetRenderTarget()->GetSize().m_uY;
    // A ratio that is not finite or would overflow an int keeps the default ratio.
    float fRadius = std::round(float(uHeight) * FiniteOr(r.m_fMaxCoCRadiusRatio, oDefault.m_fMaxCoCRadiusRatio));
    // The negated comparison also catches NaN. The limit matters because converting a float
    // outside int's range is undefined. A height of 1080 with ratio 0.001 gives 1.08, rounded to 1
    // pixel.
    if (!(std::fabs(fRadius) < 1e9f))
        fRadius = std::round(float(uHeight) * oDefault.m_fMaxCoCRadiusRatio);
    m_oFirstMaxRadius.SetValue(int(fRadius));
    // Both blur directions get the same radius; different ones would stretch the blur along one
    // axis.
    m_oSecondMaxRadius.SetValue(int(fRadius));
    m_oFarMixFactor.SetValue(FiniteOr(r.m_fFarMixFactor, oDefault.m_fFarMixFactor));
}
