// Ambient occlusion: the two layers, the seeded kernel and noise, the
// camera's constants, and the settings file.
#include "Common/Render/qSsaoRenderBloc.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qRandom.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Serialization/qSerializer.h"

// Computes ambient occlusion in one post-effect layer and blurs it in a second one that depends on
// the first. CreateLayers must come before Init, which adds the shader parameters to both layers
// and fills a first kernel and noise texture. Update then passes on the camera's values, and
// ApplySettings regenerates kernel and noise from the seeds in a settings object. Destroy takes
// the parameters out again while the layers still exist. The settings class stores, resets and
// blends the numbers.
qIMPLEMENT_CLASS(qCSsaoRenderBlocSettings);

namespace qSsaoLocal
{
// Replaces NaN and both infinities; finite values pass unchanged, whatever their range.
float FiniteOr(float a_f, float a_fDefault)
{
    return std::isfinite(a_f) ? a_f : a_fDefault;
}

// One step of a linear congruential generator. It relies on unsigned arithmetic wrapping at 2^32.
uint32_t Step(uint32_t a_u)
{
    return a_u * 214013u + 2531011u;
}

// Uses bits 16 to 30, since the low bits of such a generator repeat after short periods. Both 0
// and 1 can occur. From seed 0, one step gives 2531011, whose upper part is 38, so the result is
// 38 / 32767, about 0.00116.
float Unit(uint32_t a_u)
{
    return float((a_u >> 16) & 0x7FFFu) / 32767.0f;
}

// Falls back to 1x1 without a layer or target, so callers still get a usable size.
qCUInt2 TargetSize(qCPostFxRenderLayer const* a_p)
{
    qCRenderTarget const* const pTarget = a_p ? a_p->GetRenderTarget().Get() : nullptr;
    return pTarget ? pTarget->GetSize() : qCUInt2(1, 1);
}
} // namespace qSsaoLocal

void qCSsaoRenderBlocSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Ssao Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

bool qCSsaoRenderBlocSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    // Saving writes the newest layout, while loading follows the minor version found in the file.
    // Below minor 1 the mix is not read and keeps its current value.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The copies start from the members, so a value that a failed read never reaches is written
    // back unchanged below.
    unsigned int uKernelSeed = m_uKernelSeed, uNoiseSeed = m_uNoiseSeed, uCount = m_uKernelCount;
    bool const bRead = a_roSerializer.Serialize(uKernelSeed, "") && a_roSerializer.Serialize(uNoiseSeed, "") &&
                       a_roSerializer.Serialize(m_fPower, "") && a_roSerializer.Serialize(m_fRadius, "") &&
                       a_roSerializer.Serialize(uCount, "") && a_roSerializer.Serialize(m_fMinKernelAngle, "") &&
                       a_roSerializer.Serialize(m_fBlurRadius, "") &&
                       (uMinor < 1 || a_roSerializer.Serialize(m_fSsaoMix, ""));
    m_uKernelSeed = uKernelSeed;
    m_uNoiseSeed = uNoiseSeed;
    m_uKernelCount = uCount;
    return bRead;
}

// These values must match the member initializers: ApplySettings takes its fallbacks from a newly
// constructed object, not from here.
void qCSsaoRenderBlocSettings::ResetToDefault()
{
    m_uKernelSeed = 0;
    m_uNoiseSeed = 0;
    m_fPower = 1.0f;
    m_fRadius = 1.0f;
    m_fMinKernelAngle = 0.08726646f;
    m_uKernelCount = 16;
    m_fBlurRadius = 1.0f;
    m_fSsaoMix = 0.0f;
    m_cColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void qCSsaoRenderBlocSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    // The cast is unchecked, so the caller must pass settings of this class or of one derived from
    // it.
    auto const& r = static_cast<qCSsaoRenderBlocSettings const&>(a_roOther);
    auto const Mix = [a_fRatio](float a_fOwn, float a_fOther) { return a_fOwn * (1.0f - a_fRatio) + a_fOther * a_fRatio; };
    // Blended as floats, truncated; a result outside the unsigned range keeps the own value.
    auto const MixU = [&Mix](uint32_t a_uOwn, uint32_t a_uOther) {
        // Counts 16 and 32 at ratio 0.3 give 20.8, stored as 20. The upper bound is the largest
        // float below 2^32. NaN fails both comparisons, so it never reaches the conversion, which
        // would be undefined for it.
        float const f = Mix(float(a_uOwn), float(a_uOther));
        return f >= 0.0f && f < 4294967040.0f ? uint32_t(f) : a_uOwn;
    };
    m_uKernelSeed = MixU(m_uKernelSeed, r.m_uKernelSeed);
    m_uNoiseSeed = MixU(m_uNoiseSeed, r.m_uNoiseSeed);
    m_fPower = Mix(m_fPower, r.m_fPower);
    m_fRadius = Mix(m_fRadius, r.m_fRadius);
    m_fMinKernelAngle = Mix(m_fMinKernelAngle, r.m_fMinKernelAngle);
    m_uKernelCount = MixU(m_uKernelCount, r.m_uKernelCount);
    m_fBlurRadius = Mix(m_fBlurRadius, r.m_fBlurRadius);
    m_fSsaoMix = Mix(m_fSsaoMix, r.m_fSsaoMix);
    m_cColor.Lerp(m_cColor, r.m_cColor, a_fRatio);
}

qCSsaoRenderBloc::~qCSsaoRenderBloc() = default;

void qCSsaoRenderBloc::CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView, qCRenderPipeline& a_roPipeline,
                                    qIRenderLayer& a_roSource, qCTResourcePtr<qCTexture> a_pNormals)
{
    m_pSsaoLayer = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Ssao PostFx"_qs);
    // Occlusion is a single value per pixel, so one 8-bit channel holds it.
    m_pSsaoLayer->m_eColorFormat = qSTexturePixelFormat::R8;
    m_pSsaoLayer->Create(a_rpView, 1.0f, qShaderArchiveRef("SsaoFx.px.ot"), false);
    m_pSsaoLayer->AddInputDependency(a_roSource);
    m_pSsaoLayer->SetCustomMapColor(0, a_pNormals);
    m_pSsaoLayer->m_bBindInputDepths = true;    // the shader rebuilds positions from the source's depth

    m_pBlurLayer = qAddPostFxLayer<qCPostFxRenderLayer>(a_roPipeline, "Ssao Blur PostFx"_qs);
    m_pBlurLayer->m_eColorFormat = qSTexturePixelFormat::R8;
    m_pBlurLayer->Create(a_rpView, 1.0f, qShaderArchiveRef("SsaoBlurFx.px.ot"), false);
    // The blur takes the occlusion layer as its input, not the source layer.
    m_pBlurLayer->AddInputDependency(*m_pSsaoLayer);
    m_pBlurLayer->SetCustomMapColor(1, a_pNormals);
}

void qCSsaoRenderBloc::Init()
{
    // Without both layers there is no parameter set to add to.
    if (!m_pSsaoLayer || !m_pBlurLayer)
        return;
    qCShaderParamSet& r = m_pSsaoLayer->m_oParams;
    m_oInvProj.Init(r, qCGfxId("mInvProj"), qCMatrix4());
    m_oProj.Init(r, qCGfxId("mProj"), qCMatrix4());
    m_oNearFar.Init(r, qCGfxId("v2NearFar"), qCVec2(1.0f, 100.0f));
    // Reserves the full 32 entries at once, because kernels are later written straight into this
    // storage without resizing it.
    m_pKernel = r.AddParamVec3Array(qCGfxId("av3Kernel"), c_uMaxKernel);
    m_oKernelCount.Init(r, qCGfxId("iKernelCount"), 16);
    m_oRadius.Init(r, qCGfxId("fRadius"), 1.0f);
    m_oPower.Init(r, qCGfxId("fPower"), 1.0f);
    m_oTanHalfFov.Init(r, qCGfxId("fTanHalfFov"), 1.0f);
    m_oAspectRatio.Init(r, qCGfxId("fAspectRatio"), 1.0f);
    m_oNoise.Init(r, qCGfxId("uTexNoise"), qCTResourcePtr<qCTexture>());
    m_oNoiseScale.Init(r, qCGfxId("v2NoiseScale"), qCVec2(1.0f, 1.0f));
    // The same name "fRadius" is used in both layers, but in separate parameter sets: the sampling
    // radius above, the blur radius here.
    m_oBlurRadius.Init(m_pBlurLayer->m_oParams, qCGfxId("fRadius"), 1.0f);
    m_oBlurNearFar.Init(m_pBlurLayer->m_oParams, qCGfxId("v2NearFar"), qCVec2(1.0f, 100.0f));
    m_pNoiseTexture = qCTexture::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCTexture>::MetaClass(), false),
        qCRscRequest(0x121u));
    // Both calls come last because they write through the holders, the kernel array and the
    // texture set up above.
    _ComputeSsaoNoise(0);
    _ComputeSsaoKernel(0, 16, 0.5235988f);
}

void qCSsaoRenderBloc::Destroy()
{
    if (!m_pSsaoLayer || !m_pBlurLayer)
        return;
    qCShaderParamSet& r = m_pSsaoLayer->m_oParams;
    m_oInvProj.Destroy(r);
    m_oProj.Destroy(r);
    m_oNearFar.Destroy(r);
    if (m_pKernel)
    {
        // The raw pointer has to leave the set before the delete, or the set would keep a dangling
        // entry. The list has then changed, so its fast keys are marked invalid.
        r.m_vpParams.FindAndRemove(static_cast<qIShaderParam*>(m_pKernel));
        r.m_bFastKeysValid = false;
        delete m_pKernel;
        // Makes a repeated call skip the delete, and makes _ComputeSsaoKernel return before
        // touching the array.
        m_pKernel = nullptr;
    }
    m_oKernelCount.Destroy(r);
    for (qCFloatShaderParamHolder* p : {&m_oRadius, &m_oPower, &m_oTanHalfFov, &m_oAspectRatio})
        p->Destroy(r);
    m_oNoise.Destroy(r);
    m_oNoiseScale.Destroy(r);
    m_oBlurRadius.Destroy(m_pBlurLayer->m_oParams);
    m_oBlurNearFar.Destroy(m_pBlurLayer->m_oParams);
    m_pNoiseTexture._Set(nullptr);
}

void qCSsaoRenderBloc::Update(qCCamera const& a_roCamera)
{
    qCUInt2 const oSize = qSsaoLocal::TargetSize(m_pSsaoLayer);
    qCMatrix4 oProj, oInv;
    a_roCamera.ComputeProjectionMatrix(oSize, oProj, false, false);
    oInv.Invert(oProj);
    m_oProj.SetValue(oProj);
    m_oInvProj.SetValue(oInv);
    qCVec2 const vNearFar(a_roCamera.m_fNear, a_roCamera.m_fFar);
    m_oNearFar.SetValue(vNearFar);
    m_oBlurNearFar.SetValue(vNearFar);
    // The field of view is in degrees: 60 becomes tan(30 degrees), about 0.577.
    m_oTanHalfFov.SetValue(std::tan(a_roCamera.m_fFovY * 0.017453292f * 0.5f));
    // A height of zero counts as 1 to avoid dividing by zero; 1920x1080 gives about 1.78.
    m_oAspectRatio.SetValue(float(oSize.m_uX) / float(oSize.m_uY ? oSize.m_uY : 1u));
}

void qCSsaoRenderBloc::UpdateAutoRenderTargetSizeFactor(float a_fFactor)
{
    // Either pointer is null until CreateLayers has run.
    for (qCPostFxRenderLayer* p : {m_pSsaoLayer, m_pBlurLayer})
        if (p)
            p->UpdateAutoRenderTargetSizeFactor(a_fFactor);
}

void qCSsaoRenderBloc::ApplySettings(qIRenderPipelineSettings const& a_roSettings)
{
    using namespace qSsaoLocal;
    // Classes derived from the SSAO settings carry them too.
    auto const* const pSettings = dynamic_cast<qCSsaoRenderBlocSettings const*>(&a_roSettings);
    if (!pSettings)
        return;
    qCSsaoRenderBlocSettings const& r = *pSettings;
    qCSsaoRenderBlocSettings const oDefault;
    m_oPower.SetValue(FiniteOr(r.m_fPower, oDefault.m_fPower));
    m_oRadius.SetValue(FiniteOr(r.m_fRadius, oDefault.m_fRadius));
    m_oBlurRadius.SetValue(FiniteOr(r.m_fBlurRadius, oDefault.m_fBlurRadius));
    // An angle that is not finite would turn every direction of the kernel into NaN.
    _ComputeSsaoKernel(r.m_uKernelSeed, r.m_uKernelCount, FiniteOr(r.m_fMinKernelAngle, oDefault.m_fMinKernelAngle));
    _ComputeSsaoNoise(r.m_uNoiseSeed);
}

// Needs room for the given count at the output. It depends on nothing but its arguments, so equal
// inputs give equal directions; a count of zero writes nothing.
void qCSsaoRenderBloc::ComputeKernel(uint32_t a_uSeed, unsigned int a_uCount, float a_fMinAngle, qCVec3* a_pOut)
{
    using namespace qSsaoLocal;
    uint32_t x = a_uSeed;
    for (unsigned int i = 0; i < a_uCount; ++i)
    {
        // Each direction consumes two steps: the first gives the angle around the axis, the second
        // the elevation.
        uint32_t const x1 = Step(x);
        uint32_t const x2 = Step(x1);
        x = x2;
        // Elevation runs from the minimum angle to pi minus it, over the top of the hemisphere.
        // With a minimum of 30 degrees, z before scaling is at least 0.5, which keeps directions
        // away from the surface plane.
        float const fE = Unit(x2) * (3.14159265f - 2.0f * a_fMinAngle) + a_fMinAngle;
        float const fA = Unit(x1) * 6.2831855f;
        float const fT = float(i) / float(a_uCount);
        float const fS = fT * fT;
        // Lengths grow with the square of the index, placing more samples close to the centre. For
        // 16 directions, index 0 gives 0.1, index 8 gives 0.325 and index 15 about 0.89.
        float const fScale = (1.0f - fS) * 0.1f + fS;
        a_pOut[i] = qCVec3(std::sin(fA) * std::cos(fE) * fScale, std::cos(fA) * std::cos(fE) * fScale, std::sin(fE) * fScale);
    }
}

void qCSsaoRenderBloc::_ComputeSsaoKernel(uint32_t a_uSeed, uint32_t a_uCount, float a_fMinAngle)
{
    // The clamp protects the fixed array; the shader receives the clamped count too.
    unsigned int const uCount = a_uCount < c_uMaxKernel ? a_uCount : c_uMaxKernel;
    m_oKernelCount.SetValue(int(uCount));
    if (!m_pKernel)
        return;
    ComputeKernel(a_uSeed, uCount, a_fMinAngle, m_pKernel->m_vtValues.GetData());
    // The used length grows but does not shrink. After a smaller kernel, older entries stay behind
    // the new ones, and the count parameter tells how many are current.
    if (m_pKernel->m_uUsed < uCount)
        m_pKernel->m_uUsed = uCount;
    // The values were written directly into the array, so the change has to be flagged by hand.
    m_pKernel->m_bModified = true;
}

qCColor qCSsaoRenderBloc::ComputeNoisePixel(float a_fR1, float a_fR2)
{
    float const fLength2 = a_fR1 * a_fR1 + a_fR2 * a_fR2;
    // Written as a negation so that NaN takes this branch too. The result encodes the direction
    // (1, 0) and avoids dividing by a length near zero.
    if (!(fLength2 > 3e-6f))
        return qCColor(1.0f, 0.5f, 0.5f, 1.0f);
    float const fLength = std::sqrt(fLength2);
    // Maps -1..1 to 0..1 for storage as a colour: (0.6, -0.8) becomes (0.8, 0.1).
    return qCColor((a_fR1 / fLength + 1.0f) * 0.5f, (a_fR2 / fLength + 1.0f) * 0.5f, 0.5f, 1.0f);
}

void qCSsaoRenderBloc::_ComputeSsaoNoise(uint32_t a_uSeed)
{
    qCTexture* const pTexture = m_pNoiseTexture.Get();
    if (!pTexture)
        return;
    qCRandom oRandom;
    oRandom.m_uSeed = a_uSeed;
    pTexture->Lock();
    pTexture->SetPixelFormat(qSTexturePixelFormat::RGBA8);
    pTexture->SetDimensions(qCUInt2(4, 4));
    // If no pixel memory is returned, the fill is skipped but the texture is still unlocked below.
    if (qCColor4u* const pPixels = static_cast<qCColor4u*>(pTexture->GetOrAllocPixelsRaw(4, 16)))
        for (unsigned int u = 0; u < 16; ++u)
        {
            // Two separate statements fix the order of the draws; as call arguments their order
            // would be unspecified and the pattern could differ between compilers.
            float const fR1 = oRandom.GetFloat(-1.0f, 1.0f);
            float const fR2 = oRandom.GetFloat(-1.0f, 1.0f);
            pPixels[u] = ComputeNoisePixel(fR1, fR2);
        }
    pTexture->Unlock();
    m_oNoise.SetValue(m_pNoiseTexture);
    qCUInt2 const oSize = qSsaoLocal::TargetSize(m_pSsaoLayer);
    // Repeats the 4x4 texture once per four target pixels: 1920x1080 gives a scale of 480 by 270.
    m_oNoiseScale.SetValue(qCVec2(float(oSize.m_uX) / 4.0f, float(oSize.m_uY) / 4.0f));
}
