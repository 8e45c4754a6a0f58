// The infinite-blur bloc on a recording module: level sizes, names, inputs,
// combine weights, the final combine's shader, and the settings files of the blocs.
#include "Common/Render/qInfiniteBlurRenderBloc.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Checks the infinite-blur bloc by building its layer chain and reading back layer names, sizes,
// inputs, shaders and weights, then checks how the settings of three blocs load from files. The
// fixture puts a source layer at index 0 of a real pipeline, and each test sets the bloc's public
// fields before CreateLayers, since the level count and the final combine are settled there.
// Weights are read through the bloc's pointers after CreateLayers or ApplySettings. The settings
// tests use no pipeline: they save to bytes or write the text by hand, load it into a fresh object
// and compare field by field.
struct qSInfiniteBlurFixture
{
    explicit qSInfiniteBlurFixture(qCUInt2 const& a_roSize)
    {
        // The pointer refers to the fixture's own view, so the view has to outlive it; the member
        // order below sees to that.
        m_oView.SetSize(a_roSize);
        m_pView._Set(&m_oView);
        m_pSource = new qCLogRenderLayer(m_sLog, "source");
        m_oPipeline.AddLayer(*m_pSource);
    }
    std::string Names(unsigned int a_uFrom = 1) const
    {
        // Starting at 1 skips the source layer, so the string holds just what the bloc added, in
        // pipeline order, with a space after each name.
        std::string s;
        for (unsigned int u = a_uFrom; u < m_oPipeline.GetLayerCount(); ++u)
            s += std::string(m_oPipeline.GetLayer(u)->GetName().m_sz) + " ";
        return s;
    }
    static std::string Shader(qIRenderLayer const* a_p)
    {
        // The cast is unchecked: pass only post-fx layers that already have a material. The source
        // layer, for one, is not such a layer.
        return qCPostFxRenderLayer::ShaderNameOf(static_cast<qCPostFxRenderLayer const*>(a_p)->m_pMaterial->m_oShaderRef).m_sz;
    }

    // Members are built in this order and destroyed in reverse. The call log must exist before the
    // module that refers to it, the text log before the source layer that writes to it, and the
    // view before the pointer to it.
    qSRenderCallLog m_oCalls;
    qCRecordingRenderModule m_oModule{m_oCalls};
    std::string m_sLog;
    qCRenderPipeline m_oPipeline;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCLogRenderLayer* m_pSource = nullptr;
    qCInfiniteBlurRenderBloc m_oBloc;
};
} // namespace

TEST(qCInfiniteBlurRenderBloc, LevelSizesAreHalfTheReferenceWhateverTheViewThenHalved)
{
    for (qCUInt2 const oSize : {qCUInt2(1280, 720), qCUInt2(1920, 1080), qCUInt2(3840, 2160)})
    {
        // A new fixture for each size, because CreateLayers adds to the pipeline and a second call
        // would leave the first chain in it.
        qSInfiniteBlurFixture o(oSize);
        ASSERT_NE(o.m_oBloc.CreateLayers(o.m_oPipeline, *o.m_pSource, o.m_pView, qSTexturePixelFormat::RGBA16F), nullptr);
        ASSERT_EQ(o.m_oBloc.m_uLevelCount, 7u);
        std::string s;
        for (qCPostFxRenderLayer* p : o.m_oBloc.m_apDownLayers)
            s += std::to_string(p->GetRenderTarget()->GetSize().m_uX) + "x" +
                 std::to_string(p->GetRenderTarget()->GetSize().m_uY) + " ";
        // Level 0 is 1920/2 by 1080/2, and each further level halves and drops the fraction: 135
        // gives 67, then 33, 16 and 8. The 1280x720 and 3840x2160 views must give the same string,
        // so the blur covers the same share of the picture at any of these resolutions.
        EXPECT_EQ(s, "960x540 480x270 240x135 120x67 60x33 30x16 15x8 ") << oSize.m_uX;
        EXPECT_EQ(o.m_oBloc.m_apDownLayers[0]->m_eColorFormat, qSTexturePixelFormat::RGBA8) << "level 0 keeps format 0";
        EXPECT_EQ(o.m_oBloc.m_apDownLayers[1]->m_eColorFormat, qSTexturePixelFormat::RGBA16F);
        EXPECT_EQ(o.m_oBloc.m_apCombineLayers[3]->GetRenderTarget()->GetSize().m_uX, 960u) << "combines at level 0's size";
    }
}

TEST(qCInfiniteBlurRenderBloc, ChainNamesInputsAndWeights)
{
    qSInfiniteBlurFixture o(qCUInt2(1280, 720));
    // Fewer levels than the default 7 keep the expected name list short; it must be set before
    // CreateLayers.
    o.m_oBloc.m_uMaxLevels = 4;
    qIRenderLayer* const pLast = o.m_oBloc.CreateLayers(o.m_oPipeline, *o.m_pSource, o.m_pView, qSTexturePixelFormat::RGBA8);
    EXPECT_EQ(o.m_oBloc.m_uLevelCount, 4u);
    // All down layers come first, then each level's two blurs. Level 0 has no combine, as there is
    // nothing yet to add it to, so four levels make 4 + 8 + 3 = 15 layers.
    EXPECT_EQ(o.Names(), "Ib/NormalizeSize_0 Ib/DownSample16_1 Ib/DownSample16_2 Ib/DownSample16_3 glowHBlur0 glowVBlur0 "
                         "glowHBlur1 glowVBlur1 Ib/CombinePass16_1 glowHBlur2 glowVBlur2 Ib/CombinePass16_2 glowHBlur3 "
                         "glowVBlur3 Ib/CombinePass16_3 ");
    EXPECT_EQ(pLast, o.m_oBloc.m_apCombineLayers[3]);
    EXPECT_EQ(o.m_oBloc.GrabLastLayer(), pLast);
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(o.m_oBloc.m_apDownLayers[0]), "DirectCopy");
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(o.m_oBloc.m_apDownLayers[2]), "IbDownSample16");
    EXPECT_FLOAT_EQ(static_cast<qCHalfSize*>(o.m_oBloc.m_apDownLayers[2])->m_fShaderParam, 0.25f);
    // H blurs also wait for the last down layer; the last level's only has its own.
    EXPECT_EQ(o.m_oBloc.m_apHBlurLayers[0]->GetInputDependencyCount(), 2u);
    // Input 0 is the blur's own level and input 1 the smallest one. At level 3 these are the same
    // layer, which is why that blur has a single input.
    EXPECT_EQ(o.m_oBloc.m_apHBlurLayers[0]->GetInputDependency(1), o.m_oBloc.m_apDownLayers[3]);
    EXPECT_EQ(o.m_oBloc.m_apHBlurLayers[3]->GetInputDependencyCount(), 1u);
    // The combines form a running sum: input 0 is the sum so far and input 1 the blurred level
    // being added. The first combine has no earlier sum and starts from level 0's vertical blur.
    EXPECT_EQ(o.m_oBloc.m_apCombineLayers[2]->GetInputDependency(0), o.m_oBloc.m_apCombineLayers[1]);
    EXPECT_EQ(o.m_oBloc.m_apCombineLayers[1]->GetInputDependency(0), o.m_oBloc.m_apVBlurLayers[0]);
    EXPECT_EQ(o.m_oBloc.m_apCombineLayers[2]->GetInputDependency(1), o.m_oBloc.m_apVBlurLayers[2]);
    // These are the weights CreateLayers leaves behind. They differ from what the combine values
    // give once settings are applied: offset 3, exponent 1 and scale 1 would make 5 at level 2,
    // not 5.4.
    EXPECT_FLOAT_EQ(o.m_oBloc.m_apPassWeights[1]->GetValue(), 1.6f);
    EXPECT_FLOAT_EQ(o.m_oBloc.m_apPassWeights[2]->GetValue(), 5.4f);
    // The bloc's pointer and the material's parameter are one object, so a weight changed later
    // reaches the material without building the layers again.
    EXPECT_EQ(o.m_oBloc.m_apCombineLayers[2]->m_pMaterial->m_oParams.GetParam(0), o.m_oBloc.m_apPassWeights[2])
        << "in the material's own set";

    qCTestPipelineSettings oOther;
    o.m_oBloc.ApplySettings(oOther);
    EXPECT_FLOAT_EQ(o.m_oBloc.m_apPassWeights[2]->GetValue(), 5.4f) << "another class changes nothing";
    qCInfiniteBlurRenderBlocSettings oSettings;
    oSettings.m_fCombineExponent = 2.0f;
    oSettings.m_fCombineScale = 0.5f;
    o.m_oBloc.ApplySettings(oSettings);
    // Level 2 with the default offset 3: (3 + 2) squared, times 0.5, is 12.5.
    EXPECT_FLOAT_EQ(o.m_oBloc.m_apPassWeights[2]->GetValue(), 12.5f);
    oSettings.m_fCombineScale = NAN;
    o.m_oBloc.ApplySettings(oSettings);
    // The exponent stays 2 and the scale falls back to 1, so (3 + 2) squared gives 25. Keeping the
    // previous scale of 0.5 would have given 12.5 again.
    EXPECT_FLOAT_EQ(o.m_oBloc.m_apPassWeights[2]->GetValue(), 25.0f) << "a value that is not finite: its default";
}

TEST(qCInfiniteBlurRenderBloc, FinalCombineShaderChoiceKeepAlphaAndTooSmallViews)
{
    qSInfiniteBlurFixture o(qCUInt2(1280, 720));
    o.m_oBloc.m_bCreateFinalCombine = true;
    o.m_oBloc.SetKeepAlpha(true);           // no last layer yet: only stored
    EXPECT_TRUE(o.m_oBloc.m_bKeepAlpha);
    qIRenderLayer* const pLast = o.m_oBloc.CreateLayers(o.m_oPipeline, *o.m_pSource, o.m_pView, qSTexturePixelFormat::RGBA8);
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(pLast->GetName(), "Ib/FinalCombine16"_qs);
    // The flag stored before any layer existed decides the shader picked at creation.
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(pLast), "IbFinalCombine16Alpha");
    // Now the layer exists, so the same call has to swap the shader on it; pLast stays the same
    // layer.
    o.m_oBloc.SetKeepAlpha(false);
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(pLast), "IbFinalCombine16");
    auto const* const pFinal = static_cast<qCPostFxRenderLayer const*>(pLast);
    // The untouched source is input 0 and the end of the seven-level chain, combine 6, is input 1.
    EXPECT_EQ(pFinal->GetInputDependency(0), o.m_pSource);
    EXPECT_EQ(pFinal->GetInputDependency(1), o.m_oBloc.m_apCombineLayers[6]);

    qSInfiniteBlurFixture oOwn(qCUInt2(1280, 720));
    oOwn.m_oBloc.m_bCreateFinalCombine = true;
    // This overload takes the level-0 shader from the caller. The reference names a file, but the
    // check below sees just the part before the first dot.
    qIRenderLayer* const pOwn = oOwn.m_oBloc.CreateLayers(oOwn.m_oPipeline, *oOwn.m_pSource, qShaderArchiveRef("Mine.px.ot"),
                                                          oOwn.m_pView, qSTexturePixelFormat::RGBA8);
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(pOwn), "IbCombinePass16") << "the final-shader choice is off";
    EXPECT_EQ(qSInfiniteBlurFixture::Shader(oOwn.m_oBloc.m_apDownLayers[0]), "Mine");

    for (bool bFinal : {false, true})
    {
        // Both settings are tried because a final combine needs a blurred chain as its input; with
        // no level it must be refused too, and the source stays the only layer.
        qSInfiniteBlurFixture oSmall(qCUInt2(8, 8));
        oSmall.m_oBloc.m_uReferenceWidth = oSmall.m_oBloc.m_uReferenceHeight = 7;   // a 3.5-pixel first level
        oSmall.m_oBloc.m_bCreateFinalCombine = bFinal;
        EXPECT_EQ(oSmall.m_oBloc.CreateLayers(oSmall.m_oPipeline, *oSmall.m_pSource, oSmall.m_pView, qSTexturePixelFormat::RGBA8),
                  nullptr);
        EXPECT_EQ(oSmall.m_oPipeline.GetLayerCount(), 1u) << "no layer added, final or not";
    }
}

TEST(qCInfiniteBlurRenderBlocSettings, RoundTripsAndOlderMinorKeepsTheReservedDefault)
{
    qCInfiniteBlurRenderBlocSettings oSaved;
    // Every value differs from its default, so a field that is not loaded shows up. All are exact
    // in binary, which allows EXPECT_EQ on floats.
    oSaved.m_fCombineOffset = 4.0f;
    oSaved.m_fCombineExponent = 2.5f;
    oSaved.m_fCombineScale = 0.25f;
    oSaved.m_fReserved = 7.0f;
    std::string const sText = SaveText(oSaved);
    for (std::string const& s : {sText, SaveBinary(oSaved)})
    {
        qCInfiniteBlurRenderBlocSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_fCombineOffset, 4.0f);
        EXPECT_EQ(oLoaded.m_fCombineExponent, 2.5f);
        EXPECT_EQ(oLoaded.m_fCombineScale, 0.25f);
        EXPECT_EQ(oLoaded.m_fReserved, 7.0f);
    }
    std::string sOld = sText;
    size_t const uAt = sOld.find("[256748956](1.1)");
    ASSERT_NE(uAt, std::string::npos) << sText;
    // The tag is 16 characters, and the new one is just as long. Only the version changes: the
    // text still holds the saved 7, so the check on the reserved field shows that the version, not
    // the data present, decides what is read.
    sOld.replace(uAt, 16, "[256748956](1.0)");
    qCInfiniteBlurRenderBlocSettings oLoaded;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), oLoaded)) << sOld;
    EXPECT_EQ(oLoaded.m_fCombineScale, 0.25f);
    EXPECT_EQ(oLoaded.m_fReserved, 0.0f) << "minor 0 has no reserved value";

    qCInfiniteBlurRenderBlocSettings oA, oB;
    oB.m_fCombineOffset = 5.0f;
    // LerpTo changes oA in place: halfway from 3 to 5 is 4.
    oA.LerpTo(oB, 0.5f);
    EXPECT_FLOAT_EQ(oA.m_fCombineOffset, 4.0f);
    oA.ResetToDefault();
    EXPECT_EQ(oA.m_fCombineOffset, 3.0f);
}

namespace
{
// A settings file as the text saver lays it out, with the object's values given by hand.
std::string HandWrittenSettings(char const* a_szClassLine, char const* a_szValues)
{
    // The class table runs from the settings class through its base to the root, each entry naming
    // its parent's id. The values follow one per line with a type letter, base class first.
    return std::string("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n*Class0=") + a_szClassLine +
           "<[256747207]\n*Class1=qIRenderPipelineSettings[256747207](1.1)<[1941868]\n"
           "*Class2=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n" + a_szValues + "}\n";
}

template <class T>
void LoadHandWritten(std::string const& a_s, T& a_ro)
{
    // A fatal assertion leaves only this helper, not the calling test, so after a failed load the
    // caller's checks still run on whatever the object holds.
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro)) << a_s;
}
} // namespace

// Each value of its own, so that two fields read in each other's place fail here.
TEST(qCRenderBlocSettings, HandWrittenFilesLoadEachValueInItsPlace)
{
    // Serialize serves saving and loading alike, so a round trip would pass even with two fields
    // swapped in it. Text written by hand fixes the order.
    qCInfiniteBlurRenderBlocSettings oBlur;
    LoadHandWritten(HandWrittenSettings("qCInfiniteBlurRenderBlocSettings[256748956](1.1)",
                                        "b|=0\nf|=4.5\nf|=2.25\nf|=0.125\nf|=9\n"),
                    oBlur);
    EXPECT_FALSE(oBlur.m_bEnable);
    EXPECT_EQ(oBlur.m_fCombineOffset, 4.5f);
    EXPECT_EQ(oBlur.m_fCombineExponent, 2.25f);
    EXPECT_EQ(oBlur.m_fCombineScale, 0.125f);
    EXPECT_EQ(oBlur.m_fReserved, 9.0f);

    // The four planes are given from near to far, 0.5, 2, 150 and 300, followed by the radius
    // ratio and the mix factor.
    qCDofRenderBlocSettings oDof;
    LoadHandWritten(HandWrittenSettings("qCDofRenderBlocSettings[257681285](1.1)",
                                        "b|=0\nf|=0.5\nf|=2\nf|=150\nf|=300\nf|=0.004\nf|=7\n"),
                    oDof);
    EXPECT_FALSE(oDof.m_bEnable);
    EXPECT_EQ(oDof.m_fNearBlurryPlaneZ, 0.5f);
    EXPECT_EQ(oDof.m_fNearSharpPlaneZ, 2.0f);
    EXPECT_EQ(oDof.m_fFarSharpPlaneZ, 150.0f);
    EXPECT_EQ(oDof.m_fFarBlurryPlaneZ, 300.0f);
    EXPECT_EQ(oDof.m_fMaxCoCRadiusRatio, 0.004f);
    EXPECT_EQ(oDof.m_fFarMixFactor, 7.0f);

    // The kernel count comes before the smallest angle in the file.
    qCSsaoRenderBlocSettings oSsao;
    // The two seeds share a type and sit side by side, so 11 and 22 are what tells them apart.
    LoadHandWritten(HandWrittenSettings("qCSsaoRenderBlocSettings[256741748](1.2)",
                                        "b|=0\nu|=11\nu|=22\nf|=3\nf|=0.75\nu|=24\nf|=0.25\nf|=2.5\nf|=0.625\n"),
                    oSsao);
    EXPECT_FALSE(oSsao.m_bEnable);
    EXPECT_EQ(oSsao.m_uKernelSeed, 11u);
    EXPECT_EQ(oSsao.m_uNoiseSeed, 22u);
    EXPECT_EQ(oSsao.m_fPower, 3.0f);
    EXPECT_EQ(oSsao.m_fRadius, 0.75f);
    EXPECT_EQ(oSsao.m_uKernelCount, 24u);
    EXPECT_EQ(oSsao.m_fMinKernelAngle, 0.25f);
    EXPECT_EQ(oSsao.m_fBlurRadius, 2.5f);
    EXPECT_EQ(oSsao.m_fSsaoMix, 0.625f);
}
