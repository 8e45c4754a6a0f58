// The depth-of-field bloc on a recording module: its layers and their
// inputs, the constants it derives from settings, and its settings file.
#include "Common/Render/qDofRenderBloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// One source layer with colour and depth, and the bloc built on it. The recording module is built
// on the call log, so the log is declared before it, and the bloc comes after the pipeline that
// owns its layers.
struct qSDofFixture
{
    explicit qSDofFixture(bool a_bTwo, qCUInt2 const& a_roSize = qCUInt2(1280, 720))
    {
        m_oView.SetSize(a_roSize);
        m_pView._Set(&m_oView);
        // The source goes in first as layer 0, so the bloc's own layers start at index 1 and the
        // composite is layer 4.
        m_pSource = new qCPostFxRenderLayer;
        m_oPipeline.AddLayer(*m_pSource);
        m_pSource->CreateColorAndDepthRt(a_roSize, qSTexturePixelFormat::RGBA8, 1);
        // CreateLayers before Init: the holders work on the layers' parameter sets, which must
        // exist by then.
        m_oBloc.CreateLayers(m_pView, m_oPipeline, *m_pSource, a_bTwo);
        m_oBloc.Init();
    }
    // The body runs before the members are destroyed, so the holders let go while the pipeline
    // still has the layers.
    ~qSDofFixture() { m_oBloc.Destroy(); }

    qSRenderCallLog m_oCalls;
    qCRecordingRenderModule m_oModule{m_oCalls};
    qCRenderPipeline m_oPipeline;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCPostFxRenderLayer* m_pSource = nullptr;
    qCDofRenderBloc m_oBloc;
};

// A parameter that was not made reads as null, so a missing input shows as a failed comparison
// instead of a crash.
qCTexture* DofBound(qCTextureShaderParam const* a_p)
{
    return a_p ? a_p->GetValue().Get() : nullptr;
}
} // namespace

TEST(qCDofRenderBloc, LayersInputsAndTheSecondColoursOfTheBlurPasses)
{
    qSDofFixture o(true);
    qCDofRenderBloc& r = o.m_oBloc;
    EXPECT_EQ(o.m_oPipeline.GetLayer(1)->GetName(), "Dof-DepthToCoc PostFx"_qs);
    EXPECT_EQ(o.m_oPipeline.GetLayer(4)->GetName(), "Dof-Composite PostFx"_qs);
    EXPECT_TRUE(r.m_pDepthToCoc->m_bBindInputDepths);
    EXPECT_EQ(r.m_pFirstPass->GetRenderTarget()->GetColorCount(), 2u);
    EXPECT_EQ(r.GrabLastLayer(), r.m_pComposite);
    // Each layer renders once, in the order the passes feed one another, before its bound inputs
    // are read back.
    for (qCPostFxRenderLayer* p : {r.m_pDepthToCoc, r.m_pFirstPass, r.m_pSecondPass, r.m_pComposite})
        p->Render(o.m_oPipeline, o.m_oView);
    EXPECT_EQ(DofBound(r.m_pDepthToCoc->m_apDepthParams[0]), o.m_pSource->GetRenderTarget()->GetDepth().Get());
    EXPECT_EQ(DofBound(r.m_pSecondPass->m_apColorParams[1]), r.m_pFirstPass->GetRenderTarget()->GetColor(1).Get());
    // The composite's inputs in order: the circle of confusion at 0, then the blurred first and
    // second colours at 1 and 2.
    EXPECT_EQ(DofBound(r.m_pComposite->m_apColorParams[0]), r.m_pDepthToCoc->GetRenderTarget()->GetColor(0).Get());
    EXPECT_EQ(DofBound(r.m_pComposite->m_apColorParams[1]), r.m_pSecondPass->GetRenderTarget()->GetColor(0).Get());
    EXPECT_EQ(DofBound(r.m_pComposite->m_apColorParams[2]), r.m_pSecondPass->GetRenderTarget()->GetColor(1).Get());

    // With one colour the first pass has a single target, and the composite's colour map has two
    // entries.
    qSDofFixture oOne(false);
    EXPECT_EQ(oOne.m_oBloc.m_pFirstPass->GetRenderTarget()->GetColorCount(), 1u);
    EXPECT_EQ(oOne.m_oBloc.m_pComposite->m_oCustomMapColor.GetLength(), 2u);
}

TEST(qCDofRenderBloc, SettingsGiveTheNormalisersAndThePixelRadius)
{
    qSDofFixture o(false);
    qCDofRenderBloc& r = o.m_oBloc;
    qCDofRenderBlocSettings oSettings;
    // The default near planes 0 and 1 give 1 / (1 - 0) = 1, the far planes 100 and 200 give 1 /
    // 100 = 0.01, and the radius is 0.001 * 720 = 0.72 pixels, which rounds to 1.
    r.ApplySettings(oSettings);
    EXPECT_FLOAT_EQ(r.m_oNearNormalize.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(r.m_oFarNormalize.GetValue(), 0.01f);
    EXPECT_EQ(r.m_oFirstMaxRadius.GetValue(), 1) << "0.72 to the nearest";
    EXPECT_EQ(r.m_oSecondMaxRadius.GetValue(), 1);
    oSettings.m_fMaxCoCRadiusRatio = 0.01f;
    r.ApplySettings(oSettings);
    EXPECT_EQ(r.m_oFirstMaxRadius.GetValue(), 7) << "7.2";

    qCDofRenderBlocSettings oFar;
    oFar.m_fFarSharpPlaneZ = 200.0f;
    oFar.m_fFarBlurryPlaneZ = 400.0f;
    qCDofRenderBlocSettings oMix;
    // Half way from the default far planes 100 and 200 to 200 and 400 lie 150 and 300. The
    // normaliser comes from the mixed planes, 1 / 150, and not from mixing 0.01 and 0.005, which
    // would give 0.0075.
    oMix.LerpTo(oFar, 0.5f);
    EXPECT_FLOAT_EQ(oMix.m_fFarSharpPlaneZ, 150.0f);
    r.ApplySettings(oMix);
    EXPECT_FLOAT_EQ(r.m_oFarNormalize.GetValue(), 1.0f / (300.0f - 150.0f));

    // Equal planes and values that are not finite stay finite.
    qCDofRenderBlocSettings oBad;
    // The difference of 0 is held at 1e-6, so the near normaliser is about a million in size
    // instead of infinite.
    oBad.m_fNearBlurryPlaneZ = oBad.m_fNearSharpPlaneZ = 5.0f;
    // The far sharp plane falls back to 100 against the untouched 200, and the ratio below to
    // 0.001, hence 0.01 and a radius of 1 again.
    oBad.m_fFarSharpPlaneZ = NAN;
    oBad.m_fMaxCoCRadiusRatio = INFINITY;
    oBad.m_fFarMixFactor = NAN;
    r.ApplySettings(oBad);
    EXPECT_TRUE(std::isfinite(r.m_oNearNormalize.GetValue()));
    EXPECT_FLOAT_EQ(r.m_oFarNormalize.GetValue(), 0.01f) << "NaN plane: its default";
    EXPECT_EQ(r.m_oFirstMaxRadius.GetValue(), 1);
    EXPECT_FLOAT_EQ(r.m_oFarMixFactor.GetValue(), 10.0f);

    qCTestPipelineSettings oOther;
    r.ApplySettings(oOther);
    EXPECT_FLOAT_EQ(r.m_oFarMixFactor.GetValue(), 10.0f);
    qCCamera oCamera;
    oCamera.SetNear(0.5f);
    oCamera.SetFar(300.0f);
    // The camera's range reaches the shader as one pair, with the far distance in the second
    // component.
    r.Update(oCamera);
    EXPECT_FLOAT_EQ(r.m_oNearFar.GetParam()->GetValue().m_fY, 300.0f);
}

TEST(qCDofRenderBlocSettings, RoundTripsAndMinorZeroKeepsTheFarMixDefault)
{
    qCDofRenderBlocSettings oSaved;
    oSaved.m_fNearBlurryPlaneZ = 0.5f;
    oSaved.m_fFarBlurryPlaneZ = 250.0f;
    oSaved.m_fMaxCoCRadiusRatio = 0.004f;
    oSaved.m_fFarMixFactor = 3.0f;
    std::string const sText = SaveText(oSaved);
    // The comparisons are exact, so the text form must write enough digits for 0.004f to read back
    // as the same float.
    for (std::string const& s : {sText, SaveBinary(oSaved)})
    {
        qCDofRenderBlocSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_fNearBlurryPlaneZ, 0.5f);
        EXPECT_EQ(oLoaded.m_fFarBlurryPlaneZ, 250.0f);
        EXPECT_EQ(oLoaded.m_fMaxCoCRadiusRatio, 0.004f);
        EXPECT_EQ(oLoaded.m_fFarMixFactor, 3.0f);
    }
    std::string sOld = sText;
    // Class id and version together are 16 characters and the replacement is as long, so just the
    // minor number changes.
    size_t const uAt = sOld.find("[257681285](1.1)");
    ASSERT_NE(uAt, std::string::npos) << sText;
    sOld.replace(uAt, 16, "[257681285](1.0)");
    qCDofRenderBlocSettings oLoaded;
    // The text still holds the saved 3, but at minor 0 the far mix factor is not read: the fresh
    // object keeps its 10 while the earlier fields load.
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_fMaxCoCRadiusRatio, 0.004f);
    EXPECT_EQ(oLoaded.m_fFarMixFactor, 10.0f);
}
