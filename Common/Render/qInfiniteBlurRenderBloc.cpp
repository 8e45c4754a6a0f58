// The infinite-blur chain's construction, its combine weights and its settings.
#include "Common/Render/qInfiniteBlurRenderBloc.h"

#include <cmath>

#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Serialization/qSerializer.h"

// Builds a chain of post-effect layers that blurs a picture at several sizes and adds the results
// together. The source goes into level 0, each further level is made from the one before at half
// its size, each is blurred horizontally and then vertically, and combine layers fold the blurred
// levels into a running result. _CreateLayers records the layers, their weight parameters and the
// level count; SetCombineParams and SetKeepAlpha later change the built chain through these
// records. The settings class stores and blends the combine values, which reach the shaders
// through ApplySettings.
qIMPLEMENT_CLASS(qCInfiniteBlurRenderBlocSettings);

namespace qInfiniteBlurLocal
{
// Replaces NaN and both infinities; other values pass unchanged.
float FiniteOr(float a_f, float a_fDefault)
{
    return std::isfinite(a_f) ? a_f : a_fDefault;
}

qCTString<char> LevelName(char const* a_szFormat, unsigned int a_uLevel)
{
    qCTString<char> s;
    qStringBlindFormat(s, a_szFormat, a_uLevel);
    return s;
}

// Returns the parameter so that the weight can be changed later without rebuilding, or null if the
// layer has no material.
qCFloatShaderParam* SetPassWeight(qCPostFxRenderLayer& a_roLayer, float a_fWeight)
{
    qCMaterial* const pMaterial = a_roLayer.m_pMaterial.Get();
    if (!pMaterial)
        return nullptr;
    qCFloatShaderParam* const p = pMaterial->m_oParams.AddParamFloat(qCGfxId("_passWeight"));
    p->SetValue(a_fWeight);
    return p;
}
} // namespace qInfiniteBlurLocal

void qCInfiniteBlurRenderBlocSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Infinite Blur Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    // Must agree with the minor version 1 that Serialize assumes when saving.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCInfiniteBlurRenderBlocSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    // Saving writes the current layout; loading follows the version found in the data.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The order of the values is the stored format, so reordering them would misread existing
    // data.
    if (!a_roSerializer.Serialize(m_fCombineOffset, "") || !a_roSerializer.Serialize(m_fCombineExponent, "") ||
        !a_roSerializer.Serialize(m_fCombineScale, ""))
        return false;
    // Minor version 0 ends after three values; m_fReserved then keeps what it had.
    return uMinor < 1 || a_roSerializer.Serialize(m_fReserved, "");
}

void qCInfiniteBlurRenderBlocSettings::ResetToDefault()
{
    // ApplySettings falls back to the same 3, 1, 1 for values that are not finite; keep the two in
    // step.
    m_fCombineOffset = 3.0f;
    m_fCombineExponent = 1.0f;
    m_fCombineScale = 1.0f;
    m_fReserved = 0.0f;
}

void qCInfiniteBlurRenderBlocSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    // The cast is unchecked, so the caller must pass settings of this class.
    auto const& r = static_cast<qCInfiniteBlurRenderBlocSettings const&>(a_roOther);
    // Ratio 0 keeps this object's value and 1 takes the other's: 3 and 5 at 0.25 give 3.5. The
    // ratio is not clamped, so values outside 0 to 1 extrapolate.
    m_fCombineOffset = m_fCombineOffset * (1.0f - a_fRatio) + r.m_fCombineOffset * a_fRatio;
    m_fCombineExponent = m_fCombineExponent * (1.0f - a_fRatio) + r.m_fCombineExponent * a_fRatio;
    m_fCombineScale = m_fCombineScale * (1.0f - a_fRatio) + r.m_fCombineScale * a_fRatio;
    m_fReserved = m_fReserved * (1.0f - a_fRatio) + r.m_fReserved * a_fRatio;
}

qIRenderLayer* qCInfiniteBlurRenderBloc::CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                                                      qCTResourcePtr<qCGfxView> const& a_rpView,
                                                      qSTexturePixelFormat::Type a_eFormat)
{
    // The last argument lets m_bKeepAlpha choose the shader of the final combine.
    return _CreateLayers(a_roPipeline, a_roSource, qShaderArchiveRef("DirectCopy.px.ot"), a_rpView, a_eFormat, true);
}

qIRenderLayer* qCInfiniteBlurRenderBloc::CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                                                      qCResourceRef const& a_roLevel0,
                                                      qCTResourcePtr<qCGfxView> const& a_rpView,
                                                      qSTexturePixelFormat::Type a_eFormat)
{
    // With the caller's own level 0 shader, the final combine uses the ordinary combine shader
    // whatever m_bKeepAlpha says.
    return _CreateLayers(a_roPipeline, a_roSource, a_roLevel0, a_rpView, a_eFormat, false);
}

qIRenderLayer* qCInfiniteBlurRenderBloc::_CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                                                       qCResourceRef const& a_roLevel0,
                                                       qCTResourcePtr<qCGfxView> const& a_rpView,
                                                       qSTexturePixelFormat::Type a_eFormat, bool a_bFinalShaderChoice)
{
    using namespace qInfiniteBlurLocal;
    m_pPipeline = &a_roPipeline;
    // Cleared before the early return, so a failed build leaves no level for SetCombineParams to
    // touch. The layer arrays are not cleared; only indices below m_uLevelCount belong to the
    // current chain.
    m_uLevelCount = 0;
    m_pLastLayer = nullptr;
    m_pFinalCombine = nullptr;
    if (!a_rpView.Get())
        return nullptr;
    qCUInt2 const oView = a_rpView->GetSize();
    float const fW = float(oView.m_uX), fH = float(oView.m_uY);
    qCVec2 vRatio = ComputeFirstPassScaleRatio(oView);

    qCUInt2 aSizes[c_uMaxLevels];
    unsigned int const uMax = m_uMaxLevels < c_uMaxLevels ? m_uMaxLevels : c_uMaxLevels;
    unsigned int uCount = 0;
    // Stops before a side falls under 4 pixels. A 1920 x 1080 view with an equal reference size
    // starts at 960 x 540 and, if uMax allows, ends at 7 x 4, the eighth level.
    while (fW * vRatio.m_fX >= 4.0f && fH * vRatio.m_fY >= 4.0f && uCount < uMax)
    {
        unsigned int const k = uCount;
        // Truncated from the exact ratio and not from the previous level's size, so rounding does
        // not add up: 67.5 gives 67, and the next level is 33.75, so 33.
        aSizes[k] = qCUInt2(unsigned(fW * vRatio.m_fX), unsigned(fH * vRatio.m_fY));
        qCPostFxRenderLayer* p;
        if (k == 0)
        {
            p = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, LevelName("Ib/NormalizeSize_{0}", k));
            // Level 0 is RGBA8 whatever a_eFormat asks for; the later layers use a_eFormat.
            p->m_eColorFormat = qSTexturePixelFormat::RGBA8;
            p->Create(aSizes[k], a_roLevel0);
            p->AddInputDependency(a_roSource);
        }
        else
        {
            qCHalfSize* const pHalf = qAddPostFxLayer<qCHalfSize>(a_roPipeline, LevelName("Ib/DownSample16_{0}", k));
            pHalf->m_fShaderParam = 0.25f;
            pHalf->m_eColorFormat = a_eFormat;
            pHalf->Create(aSizes[k], qShaderArchiveRef("IbDownSample16.px.ot"));
            pHalf->AddInputDependency(*m_apDownLayers[k - 1]);
            p = pHalf;
        }
        m_apDownLayers[k] = p;
        vRatio = qCVec2(vRatio.m_fX * 0.5f, vRatio.m_fY * 0.5f);
        ++uCount;
    }

    qIRenderLayer* pResult = nullptr;
    for (unsigned int k = 0; k < uCount; ++k)
    {
        qCHorizontalBlurPostFx* const pH = qAddPostFxLayer<qCHorizontalBlurPostFx>(a_roPipeline, LevelName("glowHBlur{0}", k));
        pH->m_eColorFormat = a_eFormat;
        pH->Create(aSizes[k], qShaderArchiveRef("IbHorizontalBlurFx.px.ot"));
        // The first six levels get the clamp mode, provided the layer has a render target.
        if (k <= 5 && pH->GetRenderTarget().Get())
            pH->GetRenderTarget()->ModifyColorClampMode(qSTextureUvClampMode::Clamp, 0);
        // This is the picture to blur. The dependency added below serves the order, and the last
        // level goes without it because its input already is that layer.
        pH->AddInputDependency(*m_apDownLayers[k]);
        // Every down-sampling step renders before any blur.
        if (k + 1 < uCount)
            pH->AddInputDependency(*m_apDownLayers[uCount - 1]);
        m_apHBlurLayers[k] = pH;

        qCVerticalBlurPostFx* const pV = qAddPostFxLayer<qCVerticalBlurPostFx>(a_roPipeline, LevelName("glowVBlur{0}", k));
        pV->m_eColorFormat = a_eFormat;
        pV->Create(aSizes[k], qShaderArchiveRef("IbVerticalBlurFx.px.ot"));
        if (k <= 5 && pV->GetRenderTarget().Get())
            pV->GetRenderTarget()->ModifyColorClampMode(qSTextureUvClampMode::Clamp, 0);
        pV->AddInputDependency(*pH);
        m_apVBlurLayers[k] = pV;

        if (k == 0)
        {
            // Level 0 has nothing to combine with yet, so its blur starts the running result.
            pResult = pV;
            continue;
        }
        qCPostFxRenderLayer* const pC = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, LevelName("Ib/CombinePass16_{0}", k));
        pC->m_eColorFormat = a_eFormat;
        // Each combine has the size of level 0, so smaller levels are brought up to it here.
        pC->Create(aSizes[0], qShaderArchiveRef("IbCombinePass16.px.ot"));
        float const fK = float(k + 1);
        // The starting weight is (k + 1)^3 * 0.2, that is 1.6 for level 1 and 5.4 for level 2.
        // ComputeCombineWeight takes over once SetCombineParams runs.
        m_apPassWeights[k] = SetPassWeight(*pC, fK * fK * fK * 0.2f);
        // The running result comes first and the new level second: level 1 joins level 0, then
        // level 2 joins that sum.
        pC->AddInputDependency(*pResult);
        pC->AddInputDependency(*pV);
        m_apCombineLayers[k] = pC;
        pResult = pC;
    }

    // The final combine sizes itself from level 0: without one it is refused.
    if (m_bCreateFinalCombine && uCount > 0)
    {
        qCPostFxRenderLayer* const pF = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Ib/FinalCombine16"_qs);
        pF->m_eColorFormat = a_eFormat;
        char const* const szShader = !a_bFinalShaderChoice ? "IbCombinePass16.px.ot"
                                     : m_bKeepAlpha        ? "IbFinalCombine16Alpha.px.ot"
                                                           : "IbFinalCombine16.px.ot";
        pF->Create(aSizes[0], qShaderArchiveRef(szShader));
        SetPassWeight(*pF, 1.0f);
        // The unblurred source is the first input here and the blurred sum the second.
        pF->AddInputDependency(a_roSource);
        pF->AddInputDependency(*pResult);
        m_pFinalCombine = pF;
        pResult = pF;
    }
    // Without a final combine this is the last combine, or the vertical blur if there is one
    // level; with no level it is null.
    m_pLastLayer = pResult;
    m_uLevelCount = uCount;
    return m_pLastLayer;
}

void qCInfiniteBlurRenderBloc::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    using namespace qInfiniteBlurLocal;
    // Settings of another class are ignored, which also makes the cast below valid.
    if (a_roSettings.GetClassId() != qCInfiniteBlurRenderBlocSettings::c_uClassId)
        return;
    auto const& r = static_cast<qCInfiniteBlurRenderBlocSettings const&>(a_roSettings);
    SetCombineParams(FiniteOr(r.m_fCombineOffset, 3.0f), FiniteOr(r.m_fCombineExponent, 1.0f),
                     FiniteOr(r.m_fCombineScale, 1.0f));
}

void qCInfiniteBlurRenderBloc::SetCombineParams(float a_fOffset, float a_fExponent, float a_fScale)
{
    m_fCombineOffset = a_fOffset;
    m_fCombineExponent = a_fExponent;
    m_fCombineScale = a_fScale;
    // Starts at 1 because level 0 has no combine layer. A weight is null where the layer had no
    // material. Before a chain is built the count is 0 and the values are just stored.
    for (unsigned int k = 1; k < m_uLevelCount; ++k)
        if (m_apPassWeights[k])
            m_apPassWeights[k]->SetValue(ComputeCombineWeight(k));
}

float qCInfiniteBlurRenderBloc::ComputeCombineWeight(unsigned int a_uLevel) const
{
    // With offset 3, exponent 2 and scale 0.5, level 2 gets 5^2 * 0.5 = 12.5. A negative base with
    // a fractional exponent gives NaN, so the offset should stay above -1.
    return std::pow(float(a_uLevel) + m_fCombineOffset, m_fCombineExponent) * m_fCombineScale;
}

qCVec2 qCInfiniteBlurRenderBloc::ComputeFirstPassScaleRatio(qCUInt2 const& a_roViewSize) const
{
    // A view of no width or height gets no level.
    if (!a_roViewSize.m_uX || !a_roViewSize.m_uY)
        return qCVec2(0.0f, 0.0f);
    // Multiplied by the view size, this gives half the reference size, so level 0 does not grow
    // with the view.
    return qCVec2(float(m_uReferenceWidth) / float(a_roViewSize.m_uX) * 0.5f,
                  float(m_uReferenceHeight) / float(a_roViewSize.m_uY) * 0.5f);
}

void qCInfiniteBlurRenderBloc::SetKeepAlpha(bool a_bKeepAlpha)
{
    if (a_bKeepAlpha == m_bKeepAlpha)
        return;
    // Stored even when there is no final combine, for the next build to use.
    m_bKeepAlpha = a_bKeepAlpha;
    // Only the final combine has an alpha-keeping shader; the other last
    // layers keep theirs (and their weights).
    if (m_pFinalCombine && m_pLastLayer == m_pFinalCombine)
    {
        m_pFinalCombine->ReloadShader(qShaderArchiveRef(a_bKeepAlpha ? "IbFinalCombine16Alpha.px.ot" : "IbFinalCombine16.px.ot"));
        // Set after the shader is loaded, the same order as when the layer was built.
        qInfiniteBlurLocal::SetPassWeight(*m_pFinalCombine, 1.0f);
    }
}
