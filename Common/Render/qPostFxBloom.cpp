// The pipeline's stock glow: the scene drawn off screen, its bright parts
// extracted at a quarter of the view, blurred twice each way, added back in
// the view's own target.
#include "Common/Render/qGfxView.h"
#include "Common/Render/qPostFxRenderLayer.h"

void qCRenderPipeline::CreateBloomPostFxGraph(qCGfxView& a_roView)
{
    qIRenderLayer* pScene = nullptr;
    for (qIRenderLayer* p : m_vpLayers)
        if (p->GetName().Equals("scene"_qs))
        {
            pScene = p;
            break;
        }
    if (!pScene)
        return;

    qCTResourcePtr<qCGfxView> pView;
    pView._Set(&a_roView);

    // The scene now feeds the chain: it is rendered as the chain's input only.
    pScene->SetEnabled(false);
    pScene->m_pRenderTarget =
        qCRenderTarget::Request(qCRenderTarget::DynamicRef(), g_oRenderTargetLibrary.GetDefaultRscRequest());
    if (qCRenderTarget* const pTarget = pScene->m_pRenderTarget.Get())
    {
        pTarget->Lock();
        pTarget->Create(a_roView.GetSize());
        pTarget->CreateColor(qSTexturePixelFormat::RGBA8, 0);
        pTarget->CreateDepth(qSTexturePixelFormat::Depth, false);
        pTarget->Unlock();
    }

    qCResourceRef const oCombine = qShaderArchiveRef("CombineFx.px.ot");
    qCResourceRef const oDown = qShaderArchiveRef("DownFilterFx.px.ot");
    qCResourceRef const oBright = qShaderArchiveRef("BrightPassFx.px.ot");
    qCResourceRef const oHorizontal = qShaderArchiveRef("HorizontalBlurFx.px.ot");
    qCResourceRef const oVertical = qShaderArchiveRef("VerticalBlurFx.px.ot");

    qCDownFilterPostFx* const pDown = qAddPostFxLayer<qCDownFilterPostFx>(*this, "DownFilterFx"_qs);
    pDown->Create(pView, 0.25f, oDown, false);
    pDown->AddInputDependency(*pScene);
    // Named like the down filter: a lookup by that name finds the down filter first.
    qCPostFxRenderLayer* const pBright = qAddPostFxLayer<qCPostFxRenderLayer>(*this, "DownFilterFx"_qs);
    pBright->Create(pView, 0.25f, oBright, false);
    pBright->AddInputDependency(*pDown);
    qCPostFxRenderLayer* pPrevious = pBright;
    char const* const aszNames[4] = {"HorizontalBlurFx1", "VerticalBlurFx1", "HorizontalBlurFx2", "VerticalBlurFx2"};
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCPostFxRenderLayer* pBlur;
        if (u % 2 == 0)
            pBlur = qAddPostFxLayer<qCHorizontalBlurPostFx>(*this, qCTStr<char>(aszNames[u]));
        else
            pBlur = qAddPostFxLayer<qCVerticalBlurPostFx>(*this, qCTStr<char>(aszNames[u]));
        pBlur->Create(pView, 0.25f, u % 2 == 0 ? oHorizontal : oVertical, false);
        pBlur->AddInputDependency(*pPrevious);
        pPrevious = pBlur;
    }
    qCPostFxRenderLayer* const pMix = qAddPostFxLayer<qCPostFxRenderLayer>(*this, "CombineFx"_qs);
    pMix->CreateMixer(pView, 1.0f, oCombine);
    pMix->AddInputDependency(*pScene);
    pMix->AddInputDependency(*pPrevious);
    pMix->SetEnabled(true);
    pMix->m_oPixelParams.AddParam(qCVec4(1.0f, 1.0f, 1.0f, 0.0f));
}
