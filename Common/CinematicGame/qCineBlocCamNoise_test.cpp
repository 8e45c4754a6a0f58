// The camera noise bloc: its intensity envelope, the editor points, and its
// modifier joining and leaving the scene camera context's root (two at once
// both hang; none without a context).
#include <gtest/gtest.h>

#include <limits>

#include "Common/CinematicGame/qCineBlocCamera_testutil.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

// Ease 1 s on 4 s up to 0.5: 0.25 at 0.5 s, 0.5 from 1 s to 3 s, 0.25 at
// 3.5 s, 0 at 4 s. A maximum of 0 gives 0; no ease time, the maximum. Where
// the ramps overlap the rise wins.
TEST(CameraNoiseBloc, IntensityEnvelope)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fEase;
        float fDuration;
        float fMax;
        float fTime;
        float fIntensity;
    };
    Case const aCases[] = {
        {1.0f, 4.0f, 0.5f, 0.0f, 0.0f},   {1.0f, 4.0f, 0.5f, 0.5f, 0.25f},  {1.0f, 4.0f, 0.5f, 1.0f, 0.5f},
        {1.0f, 4.0f, 0.5f, 2.0f, 0.5f},   {1.0f, 4.0f, 0.5f, 3.0f, 0.5f},   {1.0f, 4.0f, 0.5f, 3.5f, 0.25f},
        {1.0f, 4.0f, 0.5f, 4.0f, 0.0f},   {1.0f, 4.0f, 0.0f, 0.5f, 0.0f},   {1.0f, 4.0f, 0.0f, 2.0f, 0.0f},
        {0.0f, 4.0f, 0.5f, 0.0f, 0.5f},   {0.0f, 4.0f, 0.5f, 4.0f, 0.5f},   {3.0f, 4.0f, 1.0f, 2.5f, 0.9330127f},
        {3.0f, 4.0f, 1.0f, 3.5f, 0.0669873f}, {fNaN, 4.0f, 0.5f, 2.0f, 0.5f},
        {std::numeric_limits<float>::infinity(), 4.0f, 0.5f, 0.5f, 0.5f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "ease " << c.fEase << ", D " << c.fDuration << ", max " << c.fMax << " at "
                                        << c.fTime);
        qCCineBlocCamNoise o;
        o.m_fEaseInOut = c.fEase;
        o.m_fDuration = c.fDuration;
        o.m_fMaxIntensity = c.fMax;
        EXPECT_NEAR(o.GetIntensityAt(c.fTime), c.fIntensity, 1e-6f);
    }
}

TEST(CameraNoiseBloc, EditorPointsTakeTheirCount)
{
    qCCineBlocCamNoise o;
    o.m_fDuration = 4.0f;
    qCTVector<qCVec2> v;
    for (unsigned int u = 0; u < 6; ++u)
        v.AddParam(qCVec2(9.0f, 9.0f));
    o.GetUiPoints(v);
    ASSERT_EQ(v.GetLength(), 2u);
    EXPECT_EQ(v[0], qCVec2(0.0f, 1.0f));
    EXPECT_EQ(v[1], qCVec2(4.0f, 1.0f));
    o.m_fEaseInOut = 1.0f;
    o.GetUiPoints(v);
    ASSERT_EQ(v.GetLength(), 4u);
    EXPECT_EQ(v[0], qCVec2(0.0f, 0.0f));
    EXPECT_EQ(v[1], qCVec2(1.0f, 1.0f));
    EXPECT_EQ(v[2], qCVec2(3.0f, 1.0f));
    EXPECT_EQ(v[3], qCVec2(4.0f, 0.0f));
    o.SetDuration(2.0f);
    EXPECT_EQ(o.GetDuration(), 2.0f);
}

// Played: each noise joins the context's root on entering (two at once both
// hang), takes the envelope's weight, shakes the camera and leaves on
// exiting. Without a context nothing joins anything.
TEST(CameraNoiseBloc, JoinsTheContextRoot)
{
    for (bool bContext : {true, false})
    {
        SCOPED_TRACE(bContext ? "context" : "no context");
        qCCamBlocWorld oWorld(bContext);
        qCCineBlocCamNoise& roFirst = oWorld.AddBloc<qCCineBlocCamNoise>("First", 0.0f);
        roFirst.m_fDuration = 4.0f;
        roFirst.m_fEaseInOut = 1.0f;
        roFirst.m_fMaxIntensity = 0.5f;
        roFirst.m_oCamModifier.m_vPosAmplitude = qCVec3(1.0f, 1.0f, 1.0f);
        roFirst.m_oCamModifier.m_vPosFrequency = qCVec3(3.0f, 5.0f, 7.0f);
        qCCineBlocCamNoise& roSecond = oWorld.AddBloc<qCCineBlocCamNoise>("Second", 1.0f);
        roSecond.m_fDuration = 1.0f;
        qCCamRootCineBloc& roRoot = oWorld.AddBloc<qCCamRootCineBloc>("Root", 0.0f);
        roRoot.m_fDuration = 10.0f;
        oWorld.Camera().SetPos(qCVec3(0.0f, 2.0f, 10.0f));
        oWorld.Camera().SetLookAt(qCVec3::Null, true);
        oWorld.Start();
        EXPECT_EQ(roFirst.m_pCameraContext, oWorld.m_pContext);
        qCVec3 const vStill = oWorld.Camera().m_vPos;
        oWorld.Frame(0.5f);
        EXPECT_NEAR(roFirst.m_oCamModifier.m_fWeight, 0.25f, 1e-6f);
        oWorld.Frame(1.0f);                     // 1.5: both inside
        EXPECT_TRUE(roFirst.m_bActive && roSecond.m_bActive);
        if (bContext)
        {
            qCCameraModifier const& roTree = oWorld.Root();
            EXPECT_TRUE(roTree.HasModifier(roFirst.m_oCamModifier));
            EXPECT_TRUE(roTree.HasModifier(roSecond.m_oCamModifier));
            EXPECT_FALSE(roRoot.m_oModifier.HasModifier(roFirst.m_oCamModifier)) << "never below a root bloc";
            EXPECT_EQ(roFirst.m_oCamModifier.m_fWeight, 0.5f);
            EXPECT_EQ(roSecond.m_oCamModifier.m_fWeight, 1.0f);
            EXPECT_GT((oWorld.Camera().m_vPos - vStill).GetNorm(), 1e-3f) << "shaking";
        }
        else
        {
            EXPECT_EQ(roFirst.m_pCameraContext, nullptr);
            EXPECT_EQ((oWorld.Camera().m_vPos - vStill).GetNorm(), 0.0f);
        }
        oWorld.Frame(1.0f);                     // 2.5: the second has left
        EXPECT_FALSE(roSecond.m_bActive);
        if (bContext)
        {
            EXPECT_FALSE(oWorld.Root().HasModifier(roSecond.m_oCamModifier));
            EXPECT_TRUE(oWorld.Root().HasModifier(roFirst.m_oCamModifier));
        }
        oWorld.Frame(2.0f);                     // 4.5: both gone
        if (bContext)
        {
            EXPECT_FALSE(oWorld.Root().HasModifier(roFirst.m_oCamModifier));
            EXPECT_FALSE(oWorld.Root().HasModifier(roSecond.m_oCamModifier));
        }
    }
}

// A file written by hand, a different value in each field: duration, the
// shake's four vectors (move amount, move frequency, roll amount, roll
// frequency), ease time, then maximum intensity.
TEST(CameraNoiseBloc, ReadsAHandWrittenFileFieldByField)
{
    std::string const s = qCineTestTextFile(
        qCineTestBlocRows({"qCCineBlocCamNoise[110888494](1.0)<[20520188]"}),
        "f|=0.5\nb|=1\ns|=Shake\nu|=3\nf|=4.5\n"
        "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\nf|=10\nf|=11\nf|=12\n"
        "f|=0.75\nf|=0.25\n");
    qCCineBlocCamNoise o;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), o)) << s;
    EXPECT_EQ(o.m_fStartTime, 0.5f);
    EXPECT_STREQ(o.m_sBlocName.m_sz, "Shake");
    EXPECT_EQ(o.m_uLine, 3u);
    EXPECT_EQ(o.m_fDuration, 4.5f);
    qCNoiseCameraModifier const& r = o.m_oCamModifier;
    EXPECT_EQ(r.m_vPosAmplitude, qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(r.m_vPosFrequency, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(r.m_vRotAmplitude, qCVec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(r.m_vRotFrequency, qCVec3(10.0f, 11.0f, 12.0f));
    EXPECT_EQ(o.m_fEaseInOut, 0.75f);
    EXPECT_EQ(o.m_fMaxIntensity, 0.25f);
}
