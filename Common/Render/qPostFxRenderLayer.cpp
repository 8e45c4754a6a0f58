// Post-effect layers: target creation, the per-frame binding of inputs and
// constants, the quad draw, and the building blocks' constants.
#include "Common/Render/qPostFxRenderLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Common/Kernel/qFilePath.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParamBloc.h"

// Draws full-screen effects: one quad, one material, and the textures and constants that material
// reads. The creation functions set up a layer's target and material once. Each frame a building
// block's Render first fills m_oVertexParams or m_oPixelParams from the current sizes, then calls
// the base Render, which binds the inputs, uploads those vectors and draws. That order matters,
// because values written after the base call would reach the shader a frame late. Parameter
// pointers are cached in the layer on first use, so later frames only change values.
qIMPLEMENT_CLASS(qCPostFxRenderLayer);

namespace qPostFxRenderLayerLocal
{
struct qSSlotIds
{
    qSSlotIds()
    {
        for (unsigned int u = 0; u < qCPostFxRenderLayer::c_uSlotCount; ++u)
        {
            // Both strings are made anew for each slot because AddPrint appends: slot 3 gives
            // "FxTexture3" and "FxTextureDepth3", while a string kept across turns would grow to
            // "FxTexture01".
            qCTString<char> s("FxTexture"_qs);
            s.AddPrint("%u", u);
            m_aColor[u] = qCGfxId(s);
            qCTString<char> sDepth("FxTextureDepth"_qs);
            sDepth.AddPrint("%u", u);
            m_aDepth[u] = qCGfxId(sDepth);
        }
    }
    qCGfxId m_aColor[qCPostFxRenderLayer::c_uSlotCount];
    qCGfxId m_aDepth[qCPostFxRenderLayer::c_uSlotCount];
};

qSSlotIds const& SlotIds()
{
    // Built on the first call and shared by all layers, so the references that ColorSlotId and
    // DepthSlotId return stay valid between frames.
    static qSSlotIds const s_oIds;
    return s_oIds;
}

// Copies the vector into the array parameter, made on first need at the vector's count.
void UploadVec4s(qCShaderParamSet& a_roSet, qCVec4ArrayShaderParam*& a_rpParam, qCGfxId const& a_roId,
                 qCTVector<qCVec4> const& a_rv)
{
    // An empty vector changes nothing: no parameter is made, and one made earlier keeps its last
    // values.
    if (a_rv.GetLength() == 0)
        return;
    if (!a_rpParam)
        a_rpParam = a_roSet.AddParamVec4Array(a_roId, a_rv.GetLength());
    // The parameter keeps the length of its first upload. After a first upload of 9 vectors, one
    // of 4 lowers m_uUsed to 4, and one of 12 is cut to 9. The vector should have its full length
    // before the first Render.
    unsigned int const uCount = std::min(a_rv.GetLength(), a_rpParam->m_vtValues.GetLength());
    for (unsigned int u = 0; u < uCount; ++u)
        a_rpParam->m_vtValues[u] = a_rv[u];
    a_rpParam->m_uUsed = uCount;
    a_rpParam->m_bModified = true;
}
} // namespace qPostFxRenderLayerLocal

qCResourceRef qShaderArchiveRef(char const* a_szFile)
{
    return qCResourceRef("shaders"_qs, qCTStr<char>(a_szFile), qCTRegisterClass<qCShader>::MetaClass());
}

void qCPostFxRenderLayer::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.m_pfCopyConstruct = [](void* a_pObject, void const*) { new (a_pObject) qCPostFxRenderLayer; };
}

qCPostFxRenderLayer::~qCPostFxRenderLayer() = default;

qCGfxId const& qCPostFxRenderLayer::ColorSlotId(unsigned int a_uSlot)
{
    return qPostFxRenderLayerLocal::SlotIds().m_aColor[a_uSlot];
}

qCGfxId const& qCPostFxRenderLayer::DepthSlotId(unsigned int a_uSlot)
{
    return qPostFxRenderLayerLocal::SlotIds().m_aDepth[a_uSlot];
}

qCTString<char> qCPostFxRenderLayer::ShaderNameOf(qCResourceRef const& a_roShader)
{
    qCTStr<char> const sFile = qFilePath::GetFileName(a_roShader.m_sStreamId);
    // The whole stream id is used when it yields no file name. "sub/Glow.px.ot" loses its folder
    // first and then both extensions, which leaves "Glow".
    return qFilePath::RemoveAllExtensions(sFile.GetLength() ? sFile : qCTStr<char>(a_roShader.m_sStreamId));
}

// Reads nothing from the layer, so all post effects ask for the same variant of their shader. The
// zero fields are written as well, so the result does not depend on what a new key holds there.
qCShaderCompileParam qCPostFxRenderLayer::ComputeVariantKey()
{
    qCShaderCompileParam oKey;
    oKey.SetField(qCShaderCompileParam::c_uCustomizeOutColorBit, 1, 0);
    oKey.SetField(15, 4, 0);                // the four user flags
    oKey.SetField(qCShaderCompileParam::c_uNoVertexTransformBit, 1, 1);
    oKey.SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth, 6);
    return oKey;
}

// Makes a new material on every call, so parameter values set on the previous one are not carried
// over. If the request yields no material, Render still runs its frame but draws no quad.
void qCPostFxRenderLayer::ReloadShader(qCResourceRef const& a_roShader)
{
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass());
    m_pMaterial = qCMaterial::Request(oDynamic, qCRscRequest::DefaultMaterial);
    if (qCMaterial* const pMaterial = m_pMaterial.Get())
    {
        pMaterial->Lock();
        pMaterial->SetShaderName(ShaderNameOf(a_roShader));
        pMaterial->Unlock();
    }
}

void qCPostFxRenderLayer::Create(qCUInt2 const& a_roSize, qCResourceRef const& a_roShader)
{
    // A factor of 0 marks the target as fixed in size. The overload that takes a view calls this
    // one and overwrites both fields afterwards.
    m_fAutoSizeFactor = 0.0f;
    m_bCeilSize = false;
    qCUInt2 const oSize(std::max(a_roSize.m_uX, 1u), std::max(a_roSize.m_uY, 1u));
    CreateColorOnlyRt(oSize, m_eColorFormat, 1);
    ReloadShader(a_roShader);
}

bool qCPostFxRenderLayer::Create(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor,
                                 qCResourceRef const& a_roShader, bool a_bCeil)
{
    qCUInt2 oSize;
    if (!a_rpView.Get() || !qCRenderTarget::ComputeSizeFromView(a_rpView->GetSize(), a_fFactor, a_bCeil, oSize))
        return false;
    Create(oSize, a_roShader);
    unsigned int const uViewWidth = a_rpView->GetSize().m_uX;
    // Must follow the fixed-size Create, which has just cleared both fields. The factor comes from
    // the rounded width: 1278 at 0.25, rounded up, gives 320, so about 0.2504 is stored. A view of
    // zero width keeps the requested factor instead of dividing by zero.
    m_fAutoSizeFactor = uViewWidth ? float(oSize.m_uX) / float(uViewWidth) : a_fFactor;
    m_bCeilSize = a_bCeil;
    return true;
}

void qCPostFxRenderLayer::CreateWithMaterial(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor,
                                             qCTResourcePtr<qCMaterial> const& a_rpMaterial)
{
    CreateWithMaterialAndLinkColorRt(a_rpView, a_fFactor, a_rpMaterial, qCTResourcePtr<qCTexture>());
}

void qCPostFxRenderLayer::CreateWithMaterialAndLinkColorRt(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor,
                                                           qCTResourcePtr<qCMaterial> const& a_rpMaterial,
                                                           qCTResourcePtr<qCTexture> const& a_rpColor)
{
    qCUInt2 oSize;
    if (!a_rpView.Get() || !qCRenderTarget::ComputeSizeFromView(a_rpView->GetSize(), a_fFactor, false, oSize))
        return;
    m_fAutoSizeFactor = a_fFactor;
    // Unlock follows below without a Lock here, so this relies on _NewRenderTarget handing the
    // target over locked. Further changes to the target belong before that Unlock.
    if (qCRenderTarget* const pTarget = _NewRenderTarget(oSize))
    {
        if (a_rpColor.Get())
            pTarget->LinkColor(a_rpColor, 0);
        else
            pTarget->CreateColor(m_eColorFormat, 0);
        pTarget->Unlock();
    }
    m_pMaterial = a_rpMaterial;
}

void qCPostFxRenderLayer::CreateMixer(qCTResourcePtr<qCGfxView> const& a_rpView, float, qCResourceRef const& a_roShader)
{
    ReloadShader(a_roShader);
    // Borrows the view's target instead of making one. When it is null, _TargetSize falls back to
    // the view's size, so the screen size constant still fits the output.
    m_pRenderTarget = a_rpView.Get() ? a_rpView->GetOffScreenRt() : qCTResourcePtr<qCRenderTarget>();
}

void qCPostFxRenderLayer::SetCustomMapColor(unsigned int a_uSlot, qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    // Grows the vector just far enough for this slot. Render reads slots 0 to 7, so a texture
    // stored at 8 or above is kept but not bound.
    if (a_uSlot >= m_oCustomMapColor.GetLength())
        m_oCustomMapColor.SetLength(a_uSlot + 1, false);
    m_oCustomMapColor[a_uSlot] = a_rpTexture;
}

void qCPostFxRenderLayer::SetCustomMapDepth(unsigned int a_uSlot, qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    if (a_uSlot >= m_oCustomMapDepth.GetLength())
        m_oCustomMapDepth.SetLength(a_uSlot + 1, false);
    m_oCustomMapDepth[a_uSlot] = a_rpTexture;
}

qCUInt2 qCPostFxRenderLayer::_TargetSize(qCGfxView const& a_roView) const
{
    qCRenderTarget const* const pTarget = m_pRenderTarget.Get();
    return pTarget ? pTarget->GetSize() : a_roView.GetSize();
}

void qCPostFxRenderLayer::_BindSlot(qCTextureShaderParam*& a_rpParam, qCGfxId const& a_roId,
                                    qCTResourcePtr<qCTexture> const& a_rpTexture)
{
    if (!a_rpTexture.Get())
        return;                             // the slot keeps its earlier texture
    if (!a_rpParam)
        a_rpParam = m_oParams.AddParamTexture(a_roId);
    a_rpParam->SetValue(a_rpTexture);
}

// The return without a module comes before PrepareRender and there is none after it, so
// PrepareRender and EndRender stay paired even when the material is null or its effect does not
// bind.
void qCPostFxRenderLayer::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    using namespace qPostFxRenderLayerLocal;
    qCDependantRenderLayer::Render(a_roPipeline, a_roView);
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (!pModule)
        return;
    pModule->PrepareRender(*this, a_roView);
    pModule->ApplyRenderStates(m_oRenderStates);

    unsigned int const uInputs = GetInputDependencyCount();
    for (unsigned int u = 0; u < c_uSlotCount; ++u)
    {
        // Null at the start of each slot, so a slot with no source reaches _BindSlot empty. A
        // custom map wins over the input of the same index and also works past the last input:
        // with 2 inputs, a map in slot 5 is still bound.
        qCTResourcePtr<qCTexture> pTexture;
        if (u < m_oCustomMapColor.GetLength() && m_oCustomMapColor[u].Get())
            pTexture = m_oCustomMapColor[u];
        else if (u < uInputs)
            if (qIRenderLayer* const pInput = GetInputDependency(u))
                if (qCRenderTarget* const pTarget = pInput->GetRenderTarget().Get())
                    pTexture = pTarget->GetColor(0);
        _BindSlot(m_apColorParams[u], ColorSlotId(u), pTexture);
    }
    // Eight depth slots: inputs past them are not bound.
    if (m_bBindInputDepths)
        for (unsigned int u = 0; u < uInputs && u < c_uSlotCount; ++u)
        {
            qCTResourcePtr<qCTexture> pTexture;
            if (u < m_oCustomMapDepth.GetLength() && m_oCustomMapDepth[u].Get())
                pTexture = m_oCustomMapDepth[u];
            else if (qIRenderLayer* const pInput = GetInputDependency(u))
                if (qCRenderTarget* const pTarget = pInput->GetRenderTarget().Get())
                    pTexture = pTarget->GetDepth();
            _BindSlot(m_apDepthParams[u], DepthSlotId(u), pTexture);
        }

    static qCGfxId const s_oVertexParams("VertexParams");
    static qCGfxId const s_oPixelParams("PixelParams");
    static qCGfxId const s_oScreenSize("ScreenSize");
    UploadVec4s(m_oVertexShaderParams, m_pVertexParamsParam, s_oVertexParams, m_oVertexParams);
    UploadVec4s(m_oParams, m_pPixelParamsParam, s_oPixelParams, m_oPixelParams);
    if (!m_pScreenSizeParam)
        m_pScreenSizeParam = m_oParams.AddParamVec2(s_oScreenSize);
    qCUInt2 const oSize = _TargetSize(a_roView);
    // Holds the size of one texel, not the size in texels: a 40x20 target gives (0.025, 0.05). The
    // max keeps a zero size from dividing by zero.
    m_pScreenSizeParam->SetValue(qCVec2(1.0f / float(std::max(oSize.m_uX, 1u)), 1.0f / float(std::max(oSize.m_uY, 1u))));

    if (qCMaterial* const pMaterial = m_pMaterial.Get())
    {
        qCRenderEffect oEffect;
        oEffect.SetVariant(*pMaterial, ComputeVariantKey());
        if (oEffect.Bind())
        {
            oEffect.ApplyParams(pMaterial->m_oParams, qCRenderEffectApplyHint{2, true});
            qCMaterial::ms_oGlobalParams.Apply(oEffect, false);
            oEffect.ApplyParams(m_oVertexShaderParams, qCRenderEffectApplyHint{1, true});
            oEffect.ApplyParams(m_oParams, qCRenderEffectApplyHint{0, true});
            pModule->RenderFullScreenQuad(m_fQuadDepth);
            oEffect.Unbind();
        }
    }
    pModule->EndRender(*this, a_roView);
}

// Building blocks ------------------------------------------------------------------------

void qCDownFilterPostFx::ComputeOffsets(qCUInt2 const& a_roSize, qCTVector<qCVec4>& a_rvOut)
{
    a_rvOut.SetLength(16, true);
    // Four times the target's size stands for the source. A 320x180 target gives 1280x720, and the
    // offsets run from -2.5 to 0.5 source texels: entry 0 is (-2.5/1280, -2.5/720), entry 15 is
    // (0.5/1280, 0.5/720).
    float const fW = 4.0f * float(std::max(a_roSize.m_uX, 1u)), fH = 4.0f * float(std::max(a_roSize.m_uY, 1u));
    for (int i = -2; i <= 1; ++i)
        for (int j = -2; j <= 1; ++j)
            a_rvOut[unsigned(4 * (i + 2) + (j + 2))] = qCVec4((float(i) - 0.5f) / fW, (float(j) - 0.5f) / fH, 0.0f, 0.0f);
}

void qCDownFilterPostFx::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    ComputeOffsets(_TargetSize(a_roView), m_oVertexParams);
    qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
}

void qCHalfSize::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qCUInt2 const oSize = _TargetSize(a_roView);
    float const fW = float(oSize.m_uX), fH = float(oSize.m_uY);
    // Reaches nine entries before the first upload, because that upload fixes the parameter's
    // length. Entries from 4 on are not written here.
    if (m_oVertexParams.GetLength() < 9)
        m_oVertexParams.SetLength(9, true);
    m_oVertexParams[0] = qCVec4(1.0f / (4.0f * std::max(fW, 1.0f)), 1.0f / (4.0f * std::max(fH, 1.0f)), 0.0f, 0.0f);
    m_oVertexParams[1] = qCVec4(fW, fH, 0.0f, 0.0f);
    qCUInt2 oInput;
    if (qIRenderLayer* const pInput = GetInputDependency(0))
        if (qCRenderTarget* const pTarget = pInput->GetRenderTarget().Get())
            oInput = pTarget->GetSize();
    m_oVertexParams[2] = qCVec4(float(oInput.m_uX), float(oInput.m_uY), 0.0f, 0.0f);
    m_oVertexParams[3] = qCVec4(m_fShaderParam, m_fShaderParam, 0.0f, 0.0f);
    qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
}

qCVec4 qCKawaseBlurPostFx::ComputeOffset(qCUInt2 const& a_roSize, unsigned int a_uPass)
{
    static unsigned int const s_auKernel[c_uPassCount] = {0, 1, 2, 2, 3};
    // The added half lets one bilinear sample average neighbouring texels, as is usual in a Kawase
    // blur. Pass 4 on a 100x50 target gives 3 + 0.5 = 3.5 texels, hence (0.035, 0.07).
    float const fK = float(s_auKernel[std::min(a_uPass, c_uPassCount - 1)]) + 0.5f;
    return qCVec4(fK / float(std::max(a_roSize.m_uX, 1u)), fK / float(std::max(a_roSize.m_uY, 1u)), 0.0f, 0.0f);
}

void qCKawaseBlurPostFx::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    if (m_oVertexParams.GetLength() < 9)
        m_oVertexParams.SetLength(9, true);
    m_oVertexParams[0] = ComputeOffset(_TargetSize(a_roView), m_uPass);
    qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
}

void qCHorizontalBlurPostFx::ComputeTaps(float a_fTexel, float a_fAspect, float a_fIntensity, float a_fSpread,
                                         qCTVector<qCVec4>& a_rvOut)
{
    a_rvOut.SetLength(9, true);
    float fSum = 0.0f;
    for (int i = 0; i < 9; ++i)
    {
        float const fD = float(i - 4);
        float const fX = fD * 0.25f * a_fSpread;
        // A Gaussian whose constant factors cancel when the weights are normalised below. At
        // spread 1 it falls as exp(-d*d/8): the raw centre is about 0.399 and the sum about 1.954,
        // so the centre ends near 0.204 for intensity 1.
        float const fWeight = std::exp(-2.0f * fX * fX) * 0.7978846f * 0.5f;
        a_rvOut[unsigned(i)] = qCVec4(fD * a_fTexel * a_fAspect * a_fSpread, fWeight, 0.0f, 0.0f);
        fSum += fWeight;
    }
    // A spread that leaves no weight (not finite) keeps the raw weights rather than dividing by 0.
    if (fSum > 0.0f && std::isfinite(fSum))
        for (qCVec4& r : a_rvOut)
            r.m_fY *= a_fIntensity / fSum;
}

void qCHorizontalBlurPostFx::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qCUInt2 const oView = a_roView.GetSize();
    float const fRatio = oView.m_uY ? float(oView.m_uX) / float(oView.m_uY) : 1.0f;
    // The stretch is held at 1 or more: a 1280x720 view gives about 1.78, a 720x1280 view gives 1.
    ComputeTaps(1.0f / float(std::max(_TargetSize(a_roView).m_uX, 1u)), std::max(1.0f, fRatio), m_fIntensity,
                m_fSpread, m_oPixelParams);
    qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
}

void qCVerticalBlurPostFx::Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView)
{
    qCUInt2 const oView = a_roView.GetSize();
    float const fRatio = oView.m_uX ? float(oView.m_uY) / float(oView.m_uX) : 1.0f;
    // Height over width is not clamped here: a 1280x720 view gives 0.5625. The offset still goes
    // into x, so the constants do not tell the shader which axis to blur.
    qCHorizontalBlurPostFx::ComputeTaps(1.0f / float(std::max(_TargetSize(a_roView).m_uY, 1u)), fRatio, m_fIntensity,
                                        m_fSpread, m_oPixelParams);
    qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
}
