// The ambient-occlusion bloc on a recording module: the seeded kernel and
// noise, its layers, the camera constants, and its settings file.
#include "Common/Render/qSsaoRenderBloc.h"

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
// The noise texture gives its pixels up once uploaded: kept here at the upload.
class qCSsaoCaptureModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // Copies 4 x 4 pixels of 4 bytes, 64 in all, before passing the texture on. Each later 4 x 4
    // upload replaces the copy, so the string holds the most recent pattern.
    bool InstallTexture(qCTexture& a_ro) override
    {
        // The size test singles out the noise: the fixture's normals texture is 8 x 8 and is
        // passed over. Without raw pixels the earlier copy stays.
        if (a_ro.GetWidth() == 4 && a_ro.GetHeight() == 4 && a_ro.GetRawPixels())
            m_sPixels.assign(static_cast<char const*>(a_ro.GetRawPixels()), 64);
        return qCRecordingRenderModule::InstallTexture(a_ro);
    }
    std::string m_sPixels;
};

// A settings class of its own id that derives from the SSAO settings.
class qCDerivedSsaoSettings : public qCSsaoRenderBlocSettings
{
public:
    // An id different from the base's makes a plain comparison of class ids fail, so the bloc has
    // to look at the inheritance to accept these settings.
    unsigned int GetClassId() const override { return 4100000377u; }
};

// Declaration order matters: the module is built on the call log, and the bloc comes last so that
// it is destroyed before the pipeline, view and module.
struct qSSsaoFixture
{
    // The source layer and the normals must exist before CreateLayers wires them up, and Init
    // follows it. The 1280 x 720 view is where the tests get their aspect ratio and noise scale
    // from.
    qSSsaoFixture()
    {
        m_oView.SetSize(qCUInt2(1280, 720));
        m_pView._Set(&m_oView);
        m_pSource = new qCPostFxRenderLayer;
        m_oPipeline.AddLayer(*m_pSource);
        m_pNormals = qCTexture::RequestEmpty(qCUInt2(8, 8), qCRscRequest::Default);
        m_oBloc.CreateLayers(m_pView, m_oPipeline, *m_pSource, m_pNormals);
        m_oBloc.Init();
    }
    // Runs before any member is destroyed, so the bloc lets go while the module and the pipeline
    // still exist.
    ~qSSsaoFixture() { m_oBloc.Destroy(); }
    // Kernel directions are unit vectors times a scale, so the length gives back the scale
    // whatever direction the seed produced.
    float Length(unsigned int a_u) const
    {
        qCVec3 const& v = m_oBloc.m_pKernel->m_vtValues[a_u];
        return std::sqrt(v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ);
    }

    qSRenderCallLog m_oCalls;
    qCSsaoCaptureModule m_oModule{m_oCalls};
    qCRenderPipeline m_oPipeline;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCPostFxRenderLayer* m_pSource = nullptr;
    qCTResourcePtr<qCTexture> m_pNormals;
    qCSsaoRenderBloc m_oBloc;
};
} // namespace

TEST(qCSsaoRenderBloc, KernelIsSeededScaledUpwardAndCappedAtThirtyTwo)
{
    qSSsaoFixture o;
    EXPECT_EQ(o.m_oBloc.m_oKernelCount.GetValue(), 16) << "Init: 16 directions";
    qCVec3 aFirst[16], aAgain[16], aOther[16];
    // Two runs with one seed must agree to the bit, hence EXPECT_EQ on floats below; a generator
    // that kept state between calls would fail here.
    qCSsaoRenderBloc::ComputeKernel(77, 16, 0.3f, aFirst);
    qCSsaoRenderBloc::ComputeKernel(77, 16, 0.3f, aAgain);
    qCSsaoRenderBloc::ComputeKernel(78, 16, 0.3f, aOther);
    for (unsigned int u = 0; u < 16; ++u)
    {
        EXPECT_EQ(aFirst[u].m_fX, aAgain[u].m_fX) << u;
        EXPECT_EQ(aFirst[u].m_fZ, aAgain[u].m_fZ) << u;
    }
    EXPECT_NE(aFirst[3].m_fX, aOther[3].m_fX) << "another seed, another kernel";

    for (unsigned int uCount : {1u, 16u, 32u})
    {
        qCSsaoRenderBlocSettings oSettings;
        oSettings.m_uKernelSeed = 12345;
        oSettings.m_uKernelCount = uCount;
        oSettings.m_fMinKernelAngle = 0.2f;
        o.m_oBloc.ApplySettings(oSettings);
        float const n = float(uCount);
        EXPECT_NEAR(o.Length(0), 0.1f, 1e-6f) << uCount;
        // The last direction sits at t = (n - 1) / n and its length is 0.1 + 0.9 * t * t: 0.1 for
        // a count of 1, about 0.891 for 16 and about 0.945 for 32.
        float const fLast = (n - 1.0f) / n;
        EXPECT_NEAR(o.Length(uCount - 1), 0.1f + 0.9f * fLast * fLast, 1e-5f) << uCount;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            // The scale blends from 0.1 to 1 by t squared. The minimum angle is an elevation in
            // radians, so z may not drop below sin(0.2) times that scale, about 0.0199 for the
            // first direction.
            float const fT = float(u) / n, fScale = (1.0f - fT * fT) * 0.1f + fT * fT;
            EXPECT_GE(o.m_oBloc.m_pKernel->m_vtValues[u].m_fZ, std::sin(0.2f) * fScale - 1e-6f) << u;
            EXPECT_GT(o.m_oBloc.m_pKernel->m_vtValues[u].m_fZ, 0.0f) << u;
        }
    }
    // Hostile counts: above 32 cut to 32 (the unsigned maximum too), 0 writes nothing.
    for (uint32_t uCount : {40u, 4294967295u})
    {
        // The unsigned maximum is -1 when read as a signed int and would slip under a signed cap,
        // so it is tried beside the ordinary 40.
        qCSsaoRenderBlocSettings oSettings;
        oSettings.m_uKernelCount = uCount;
        o.m_oBloc.ApplySettings(oSettings);
        EXPECT_EQ(o.m_oBloc.m_oKernelCount.GetValue(), 32) << uCount;
        EXPECT_EQ(o.m_oBloc.m_pKernel->m_uUsed, 32u) << uCount;
    }
    // Taken from the 32-direction kernel of the loop above. A NaN written over it would also fail
    // the later comparison, since NaN equals nothing.
    qCVec3 const vKept = o.m_oBloc.m_pKernel->m_vtValues[0];
    qCSsaoRenderBlocSettings oNone;
    oNone.m_uKernelCount = 0;
    oNone.m_fPower = NAN;
    oNone.m_fMinKernelAngle = NAN;
    o.m_oBloc.ApplySettings(oNone);
    EXPECT_EQ(o.m_oBloc.m_oKernelCount.GetValue(), 0);
    EXPECT_EQ(o.m_oBloc.m_pKernel->m_vtValues[0].m_fX, vKept.m_fX) << "no direction written";
    EXPECT_EQ(o.m_oBloc.m_oPower.GetValue(), 1.0f) << "NaN power: the default";
}

TEST(qCSsaoRenderBloc, NoiseIsSeededUnitRotationsWithBlueHalfAndAlphaOne)
{
    qSSsaoFixture o;
    // A zero vector has no direction to normalise, and (1, 0) is expected in its place. The halves
    // become 127.5 of 255 and are cut to 127.
    qCColor4u const oNone(qCSsaoRenderBloc::ComputeNoisePixel(0.0f, 0.0f));
    EXPECT_EQ(oNone, qCColor4u(255, 127, 127, 255)) << "(1, 0.5, 0.5, 1)";
    // (0.3, -0.4) has length 0.5 and normalises to (0.6, -0.8); moved from -1..1 to 0..1 that is
    // 0.8 and 0.1.
    qCColor const c = qCSsaoRenderBloc::ComputeNoisePixel(0.3f, -0.4f);
    EXPECT_FLOAT_EQ(c.m_fR, (0.6f + 1.0f) * 0.5f);
    EXPECT_FLOAT_EQ(c.m_fG, (-0.8f + 1.0f) * 0.5f);

    qCTexture& r = *o.m_oBloc.m_pNoiseTexture;
    EXPECT_EQ(r.GetWidth(), 4u);
    EXPECT_EQ(r.GetHeight(), 4u);
    EXPECT_EQ(r.m_uPixelFormat, unsigned(qSTexturePixelFormat::RGBA8));
    // Returns a copy, so sNine keeps its bytes when the next upload overwrites the module's
    // string.
    auto const Pixels = [&o] { return o.m_oModule.m_sPixels; };
    qCSsaoRenderBlocSettings oSettings;
    oSettings.m_uNoiseSeed = 9;
    o.m_oBloc.ApplySettings(oSettings);
    std::string const sNine = Pixels();
    // Fatal on purpose: the loop below reads 16 pixels straight from this buffer and would run
    // past a shorter one.
    ASSERT_EQ(sNine.size(), 64u);
    qCColor4u const* const p = reinterpret_cast<qCColor4u const*>(sNine.data());
    for (unsigned int u = 0; u < 16; ++u)
    {
        EXPECT_EQ(p[u].m_u8B, 127) << u;
        EXPECT_EQ(p[u].m_u8A, 255) << u;
    }
    // Going to seed 10 and back to 9 shows that the pattern depends on the seed alone and not on
    // how many patterns came before.
    oSettings.m_uNoiseSeed = 10;
    o.m_oBloc.ApplySettings(oSettings);
    EXPECT_NE(Pixels(), sNine);
    oSettings.m_uNoiseSeed = 9;
    o.m_oBloc.ApplySettings(oSettings);
    EXPECT_EQ(Pixels(), sNine) << "a seed gives a fixed pattern";
    // The reference was taken before the seeds changed, so new noise must go into the same texture
    // object for the shader parameter to stay valid.
    EXPECT_EQ(o.m_oBloc.m_oNoise.GetParam()->GetValue().Get(), &r);
    // One noise tile covers 4 pixels: 1280 / 4 = 320 and 720 / 4 = 180 repeats.
    EXPECT_FLOAT_EQ(o.m_oBloc.m_oNoiseScale.GetParam()->GetValue().m_fX, 320.0f);
    EXPECT_FLOAT_EQ(o.m_oBloc.m_oNoiseScale.GetParam()->GetValue().m_fY, 180.0f);
}

TEST(qCSsaoRenderBloc, LayersCameraConstantsAndSettingsOfAnotherClass)
{
    qSSsaoFixture o;
    qCSsaoRenderBloc& r = o.m_oBloc;
    EXPECT_EQ(r.m_pSsaoLayer->GetName(), "Ssao PostFx"_qs);
    EXPECT_EQ(r.m_pSsaoLayer->m_eColorFormat, qSTexturePixelFormat::R8);
    EXPECT_EQ(r.m_pSsaoLayer->m_oCustomMapColor[0].Get(), o.m_pNormals.Get());
    EXPECT_EQ(r.m_pBlurLayer->m_oCustomMapColor[1].Get(), o.m_pNormals.Get());
    // The blur reads the occlusion layer's output and is itself the last layer, which is what a
    // following effect would take as its input.
    EXPECT_EQ(r.m_pBlurLayer->GetInputDependency(0), r.m_pSsaoLayer);
    EXPECT_EQ(r.GrabLastLayer(), r.m_pBlurLayer);

    qCCamera oCamera;
    oCamera.SetHeightFovInDegree(60.0f);
    oCamera.SetNear(0.25f);
    oCamera.SetFar(80.0f);
    r.Update(oCamera);
    // Half of the 60 degree height angle is 30 degrees, whose tangent is about 0.577.
    EXPECT_NEAR(r.m_oTanHalfFov.GetValue(), std::tan(30.0f * 3.14159265f / 180.0f), 1e-6f);
    EXPECT_FLOAT_EQ(r.m_oAspectRatio.GetValue(), 1.7777778f);
    EXPECT_FLOAT_EQ(r.m_oBlurNearFar.GetParam()->GetValue().m_fX, 0.25f);
    qCMatrix4 const& mProj = r.m_oProj.GetParam()->GetValue();
    qCMatrix4 const& mInv = r.m_oInvProj.GetParam()->GetValue();
    // Projecting a point and taking it back must restore its depth, which holds only if both
    // matrices come from the same camera.
    qCVec3 const vBack = mInv.TransformPointH(mProj.TransformPointH(qCVec3(1.0f, 2.0f, -5.0f)));
    EXPECT_NEAR(vBack.m_fZ, -5.0f, 1e-3f);

    qCTestPipelineSettings oOther;
    // The radius is remembered first, because settings of an unrelated class must leave the bloc
    // unchanged.
    float const fRadius = r.m_oRadius.GetValue();
    r.ApplySettings(oOther);
    EXPECT_EQ(r.m_oRadius.GetValue(), fRadius);
    qCSsaoRenderBlocSettings oSettings;
    oSettings.m_fRadius = 2.5f;
    oSettings.m_fBlurRadius = 4.0f;
    r.ApplySettings(oSettings);
    EXPECT_EQ(r.m_oRadius.GetValue(), 2.5f);
    EXPECT_EQ(r.m_oBlurRadius.GetValue(), 4.0f);
    qCDerivedSsaoSettings oDerived;
    oDerived.m_fRadius = 6.0f;
    r.ApplySettings(oDerived);
    EXPECT_EQ(r.m_oRadius.GetValue(), 6.0f) << "a derived class is accepted";
}

TEST(qCSsaoRenderBlocSettings, RoundTripsCountBeforeAngleAndOlderMinorsKeepTheMix)
{
    qCSsaoRenderBlocSettings oSaved;
    // Above 2147483647, so a seed stored as a signed int would not come back unchanged.
    oSaved.m_uKernelSeed = 4000000000u;
    oSaved.m_uNoiseSeed = 3;
    oSaved.m_fPower = 2.0f;
    oSaved.m_fRadius = 0.5f;
    oSaved.m_fMinKernelAngle = 0.25f;
    oSaved.m_uKernelCount = 4294967295u;
    oSaved.m_fBlurRadius = 3.0f;
    oSaved.m_fSsaoMix = 0.75f;
    std::string const sText = SaveText(oSaved);
    for (std::string const& s : {sText, SaveBinary(oSaved)})
    {
        qCSsaoRenderBlocSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_uKernelSeed, 4000000000u);
        EXPECT_EQ(oLoaded.m_uKernelCount, 4294967295u) << "never read as -1";
        EXPECT_EQ(oLoaded.m_fMinKernelAngle, 0.25f);
        EXPECT_EQ(oLoaded.m_fBlurRadius, 3.0f);
        EXPECT_EQ(oLoaded.m_fSsaoMix, 0.75f);
    }
    // Each of the two strings belongs to one saved value only, so their positions in the text show
    // the order of the fields.
    size_t const uCount = sText.find("4294967295"), uAngle = sText.find("0.25");
    ASSERT_NE(uCount, std::string::npos) << sText;
    EXPECT_LT(uCount, uAngle) << "the count is written before the angle";
    std::string sOld = sText;
    size_t const uAt = sOld.find("[256741748](1.2)");
    ASSERT_NE(uAt, std::string::npos) << sText;
    // The class tag is 16 characters long and only its version changes. The mix value is still in
    // the text, but a reader that goes by minor 0 does not take it.
    sOld.replace(uAt, 16, "[256741748](1.0)");
    qCSsaoRenderBlocSettings oLoaded;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sOld.data()), sOld.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_fBlurRadius, 3.0f);
    EXPECT_EQ(oLoaded.m_fSsaoMix, 0.0f) << "minor 0 has no mix";

    qCSsaoRenderBlocSettings oA, oB;
    oB.m_uKernelCount = 31;
    oB.m_fPower = 3.0f;
    // Halfway between the default count 16 and 31 is 23.5, and between the default power 1 and 3
    // it is 2.
    oA.LerpTo(oB, 0.5f);
    EXPECT_EQ(oA.m_uKernelCount, 23u) << "23.5 truncated";
    EXPECT_FLOAT_EQ(oA.m_fPower, 2.0f);
}
