// Lens flares on the software rasteriser: the query layer's occlusion counts
// against a real depth buffer (exact on llvmpipe), the fade they give one
// frame late, and a halo with two advanced flares drawn additively with the
// program's own lens shader, visible and then hidden behind a box, against
// reviewed reference images and the halo's values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Common/GlEngine/qGlLensFlare_testutil.h"

TEST_F(qCGlLensFlareTest, AFlareInViewIsFullAndOneHiddenBehindABoxFadesOneFrameLater)
{
    m_oLight.m_vPosition = _RightOfCentre(1.0f);
    m_oLight.m_vDirection = qCVec3(0, 0, -1);
    _Flares();
    // The icosahedron alone, centred, against what the layer expects of it.
    m_oCentre.m_vPosition = qCVec3(0, 0, 1);
    m_oCentre.m_fRadius = 0.1f;
    m_pQuery->RegisterPrimitive(m_oCentre);

    // Frame 0 gives the primitive its place (the query layer runs first);
    // frame 1 issues its query; frame 2 reads it.
    _Frame(0, false);
    EXPECT_EQ(m_oPrim.m_aoSlots[0].m_uExpected, 0u);   // still at the eye: w is 0
    _Frame(1, false);
    EXPECT_EQ(m_oPrim.m_aoSlots[1].m_uExpected, 1068u);
    _Frame(2, false);
    qCQueryRenderLayerPrim::qSSlot const& rRead = m_oPrim.m_aoSlots[1];
    EXPECT_EQ(rRead.m_oQuery.m_uState, 3u);
    std::printf("plain view: %u of %u expected pixels, ratio %.4f\n", rRead.m_uVisible, rRead.m_uExpected,
                double(rRead.m_fRatio));
    EXPECT_GT(rRead.m_fRatio, 0.55f);
    EXPECT_EQ(_Fade(2), 1.0f);
    // The sphere itself covers little more than half of the estimate.
    qCQueryRenderLayerPrim::qSSlot& rCentre = m_oCentre.m_aoSlots[0];
    m_pModule->GetQueryValue(rCentre.m_oQuery);
    ASSERT_EQ(rCentre.m_oQuery.m_uState, 3u);
    float const fCentred = float(rCentre.m_oQuery.m_uResult) / float(rCentre.m_uExpected);
    std::printf("centred icosahedron: %u of %u, ratio %.4f, fade %.3f\n", rCentre.m_oQuery.m_uResult,
                rCentre.m_uExpected, double(fCentred), double(qCLensFlareRuntimePool::ComputeFade(fCentred)));
    EXPECT_NEAR(fCentred, 0.54f, 0.05f);
    m_pQuery->UnregisterPrimitive(m_oCentre);
    qSTestImage const oVisible = _Picture();
    EXPECT_TRUE(qMatchesReferencePng(oVisible, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LensFlareVisible.png",
                                     "LensFlareVisible"));
    // The halo by hand: centred at (240, 90), 0.25 wide at depth 1 under 60
    // degrees is 39 pixels each way. Its texture times (1, 0.7, 0.3) at alpha
    // 0.9 is added to the grey 128: at the centre the disc's alpha is 244/255,
    // in the notch at the texture's top (the screen's top) 1, and as far below
    // the centre 1 - 29.5/39. Blue does not saturate: it tells them apart.
    struct
    {
        int iX, iY, iBlue;
    } const aHalo[] = {{240, 90, 194}, {240, 60, 197}, {240, 119, 145}};
    for (auto const& r : aHalo)
        EXPECT_NEAR(oVisible.At(r.iX, r.iY)[2], r.iBlue, 2) << r.iX << ", " << r.iY;

    // The box moves in front: the frame that hides it still reads the
    // previous one; the next reads the hidden count.
    _Frame(3, true);
    EXPECT_EQ(_Fade(3), 1.0f);
    _Frame(4, true);
    EXPECT_EQ(m_oPrim.m_aoSlots[1].m_uVisible, 0u);
    EXPECT_EQ(_Fade(4), 0.0f);
    qSTestImage const oHidden = _Picture();
    EXPECT_TRUE(qMatchesReferencePng(oHidden, std::string(Q_TEST_SOURCE_DIR) + "/testdata/LensFlareHidden.png",
                                     "LensFlareHidden"));
    // What the flares add where they lie, against the hidden frame.
    int iBrighter = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
            iBrighter += oVisible.At(x, y)[0] > oHidden.At(x, y)[0] + 8 ? 1 : 0;
    EXPECT_GT(iBrighter, 500);
}

TEST_F(qCGlLensFlareTest, DepthReadBackFromATargetAndTheOcclusionItGives)
{
    // Colour 0 holds the depth a depth layer wrote: its red is read.
    m_pScene->Render(m_oPipeline, m_oView);  // binds the target and makes its framebuffer
    g_oGl.ClearColor(0.25f, 0.0f, 0.0f, 1.0f);
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    float fValue = -1.0f;
    ASSERT_TRUE(m_pModule->ReadRenderTargetDepth(m_pTarget.Get(), qCUInt2(10, 20), fValue));
    EXPECT_NEAR(fValue, 64.0f / 255.0f, 1e-6f);
    EXPECT_FALSE(m_pModule->ReadRenderTargetDepth(m_pTarget.Get(), qCUInt2(320, 0), fValue));
    EXPECT_FALSE(m_pModule->ReadRenderTargetDepth(m_pTarget.Get(), qCUInt2(0, 180), fValue));

    // A target of depth alone: its depth.
    qCTResourcePtr<qCRenderTarget> pDepth = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest::Default);
    {
        qCRscLocker oLock(pDepth.Get());
        pDepth->Create(qCUInt2(16, 16));
        pDepth->CreateDepth(qSTexturePixelFormat::Depth, false);
    }
    qCRenderTarget* const pUnsized = nullptr;
    m_pModule->SetRenderTarget(pDepth.Get());
    qCRenderStates oStates;
    oStates.m_bDepthWrite = true;
    m_pModule->ApplyRenderStates(oStates);
    g_oGl.ClearDepth(0.75);
    g_oGl.Clear(GL_DEPTH_BUFFER_BIT);
    g_oGl.ClearDepth(1.0);
    m_pModule->SetRenderTarget(pUnsized);
    ASSERT_TRUE(m_pModule->ReadRenderTargetDepth(pDepth.Get(), qCUInt2(15, 15), fValue));
    EXPECT_NEAR(fValue, 0.75f, 1e-6f);

    // The halo's test: a point past the stored depth is hidden, one before it not.
    qCHaloLensFlareSettings oSettings;
    auto* const pRuntime = static_cast<qCHaloLensFlareRuntime*>(oSettings.CreateRuntimeInstance());
    float const fNear = m_oCamera.m_fNear, fFar = m_oCamera.m_fFar;
    float const fStored = 2.0f * fNear * fFar / (fNear + fFar - (fFar - fNear) * (2.0f * 0.75f - 1.0f));
    qCMatrix4 const mUnused;
    EXPECT_TRUE(pRuntime->_IsPointOccluded(qCVec3(0, 0, fStored * 1.5f), mUnused, m_oCamera, pDepth));
    EXPECT_FALSE(pRuntime->_IsPointOccluded(qCVec3(0, 0, fStored * 0.5f), mUnused, m_oCamera, pDepth));
    qCTRegisterClass<qCHaloLensFlareRuntime>::MetaClass()->DestroyObject(pRuntime);
    pDepth._Set(nullptr);
    g_oRenderTargetLibrary.FlushPendingResources();
}
