// Full-screen post effects: a layer that draws one quad with one material into
// its own target (or the view's), reading its inputs' colours (and depths on
// request) as "FxTexture0..7" / "FxTextureDepth0..7", and the five building
// blocks that fill their constants each frame. Layers are built by code,
// never loaded from data. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qVec4.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderPass.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qRenderStates.h"
#include "Common/Render/qShaderParamSet.h"

class qCGfxId;

class qCPostFxRenderLayer : public qCDependantRenderLayer
{
    qDECLARE_CLASS(qCPostFxRenderLayer, qCDependantRenderLayer, 75659943)

public:
    // A reflection copy takes nothing from its source: it is a new, empty layer.
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uSlotCount = 8;

    qCPostFxRenderLayer() : qCDependantRenderLayer("Post effect"_qs) {}
    ~qCPostFxRenderLayer() override;

    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;

    // A fixed-size target (never resized) with one colour of m_eColorFormat, then the shader.
    void Create(qCUInt2 const& a_roSize, qCResourceRef const& a_roShader);
    // The view's size times the factor (rounded up with the ceiling flag); the
    // target then follows the view at the factor actually obtained. A factor
    // that is not a finite positive number is refused: nothing changes.
    bool Create(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor, qCResourceRef const& a_roShader,
                bool a_bCeil);
    void CreateWithMaterial(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor,
                            qCTResourcePtr<qCMaterial> const& a_rpMaterial);
    void CreateWithMaterialAndLinkColorRt(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor,
                                          qCTResourcePtr<qCMaterial> const& a_rpMaterial,
                                          qCTResourcePtr<qCTexture> const& a_rpColor);
    // Draws into the view's own target (null: the window); the factor is unused.
    void CreateMixer(qCTResourcePtr<qCGfxView> const& a_rpView, float a_fFactor, qCResourceRef const& a_roShader);
    // A new dynamic material whose shader is the reference's file name without extensions.
    void ReloadShader(qCResourceRef const& a_roShader);
    void ReloadMaterial(qCTResourcePtr<qCMaterial> const& a_rpMaterial) { m_pMaterial = a_rpMaterial; }
    void SetCustomMapColor(unsigned int a_uSlot, qCTResourcePtr<qCTexture> const& a_rpTexture);
    void SetCustomMapDepth(unsigned int a_uSlot, qCTResourcePtr<qCTexture> const& a_rpTexture);
    void SetQuadDepth(float a_fDepth) { m_fQuadDepth = a_fDepth; }   // stored only: nothing calls it

    // The shader name a reference selects ("DownFilterFx.px.ot" gives "DownFilterFx").
    static qCTString<char> ShaderNameOf(qCResourceRef const& a_roShader);
    // The key every post effect draws with: no vertex transform, light count 6.
    static qCShaderCompileParam ComputeVariantKey();
    static qCGfxId const& ColorSlotId(unsigned int a_uSlot);   // "FxTexture<slot>", slot below 8
    static qCGfxId const& DepthSlotId(unsigned int a_uSlot);   // "FxTextureDepth<slot>", slot below 8

    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCTVector<qCVec4> m_oPixelParams;
    qCTVector<qCVec4> m_oVertexParams;
    qCTVector<qCTResourcePtr<qCTexture>> m_oCustomMapColor;
    qCTVector<qCTResourcePtr<qCTexture>> m_oCustomMapDepth;
    qSTexturePixelFormat::Type m_eColorFormat = qSTexturePixelFormat::RGBA8;
    float m_fQuadDepth = 0.0f;
    bool m_bBindInputDepths = false;
    qCShaderParamSet m_oParams;             // textures, "PixelParams", "ScreenSize"
    qCShaderParamSet m_oVertexShaderParams; // "VertexParams"
    qCVec4ArrayShaderParam* m_pVertexParamsParam = nullptr;
    qCVec4ArrayShaderParam* m_pPixelParamsParam = nullptr;
    qCVec2ShaderParam* m_pScreenSizeParam = nullptr;
    qCTextureShaderParam* m_apColorParams[c_uSlotCount] = {};
    qCTextureShaderParam* m_apDepthParams[c_uSlotCount] = {};
    qCRenderStates m_oRenderStates;

protected:
    void _BindSlot(qCTextureShaderParam*& a_rpParam, qCGfxId const& a_roId, qCTResourcePtr<qCTexture> const& a_rpTexture);
    qCUInt2 _TargetSize(qCGfxView const& a_roView) const;   // the own target's, else the view's
};

// 16 vertex offsets: a 4x4 box over a source four times the target's size.
class qCDownFilterPostFx : public qCPostFxRenderLayer
{
public:
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    static void ComputeOffsets(qCUInt2 const& a_roSize, qCTVector<qCVec4>& a_rvOut);
};

// 9 vertex entries, the first four written: texel, own size, input 0's size, the parameter.
class qCHalfSize : public qCPostFxRenderLayer
{
public:
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    float m_fShaderParam = 0.25f;
};

// One step of the Kawase blur: entry 0 is the pass's tap distance in texels.
class qCKawaseBlurPostFx : public qCPostFxRenderLayer
{
public:
    static constexpr unsigned int c_uPassCount = 5;
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    static qCVec4 ComputeOffset(qCUInt2 const& a_roSize, unsigned int a_uPass);   // a pass past the table uses the last
    unsigned int m_uPass = 0;
};

// Nine taps (offset in x, weight in y) whose weights add up to the intensity.
// The offset is along the blur's own axis, stretched by the view's shape.
class qCHorizontalBlurPostFx : public qCPostFxRenderLayer
{
public:
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    static void ComputeTaps(float a_fTexel, float a_fAspect, float a_fIntensity, float a_fSpread,
                            qCTVector<qCVec4>& a_rvOut);
    float m_fIntensity = 1.0f;
    float m_fSpread = 1.0f;
};

class qCVerticalBlurPostFx : public qCPostFxRenderLayer
{
public:
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override;
    float m_fIntensity = 1.0f;
    float m_fSpread = 1.0f;
};

// A pass named "PostFX" that takes no primitive and draws nothing; the size
// it is given is not used. Nothing in the system creates one.
class qCPostFxRenderPass : public qCRenderPass
{
public:
    explicit qCPostFxRenderPass(qCUInt2 const&) : qCRenderPass("PostFX"_qs) {}
    qCDrawPrimitiveEx* AddObject(qCDrawPrimitive const&, qCMaterial const*) override { return nullptr; }
    void Render() override {}

    qCResourcePtr m_apResources[4];
};

// Allocates a post-effect layer of class T, appends it to the pipeline and names it.
template <class T>
T* qAddPostFxLayer(qCRenderPipeline& a_roPipeline, qCTStr<char> const& a_rsName)
{
    T* const p = new T;
    a_roPipeline.AddLayer(*p);
    if (a_rsName.GetLength())
        p->SetName(a_rsName);
    return p;
}

// A reference to an entry of the "shaders" archive.
qCResourceRef qShaderArchiveRef(char const* a_szFile);
