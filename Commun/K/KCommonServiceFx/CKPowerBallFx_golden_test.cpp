// A power ball held on a hot spot of a leaf that walks and turns, started
// through the effect service and played for 120 frames at 30 per second
// (one second of growth, then the pulse). Each frame's ball scale (three
// axes), alpha, ring scale, spinner angle and ball position match the
// reviewed trace beside this test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

char const* qTestSourceDir();

namespace
{
constexpr int c_iBallFrames = 120;
constexpr float c_fBallDt = 1.0f / 30.0f;
constexpr float c_fBallRadius = 0.8f;
constexpr float c_fBallAmplitude = 0.2f;
constexpr float c_fBallPulseSpeed = 0.5f;
constexpr float c_fBallSpin = 2.0f;  // rad/s
constexpr uint8_t c_u8BallAlpha = 180;

struct CGoldenBallOwner : public IKSerializable
{
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 1; }
};

// The scale curve: 0 to 1.2 over half a second, down to 1 at one second.
float GoldenBallScaleCurve(float a_fTime)
{
    return a_fTime < 0.5f ? 2.4f * a_fTime : a_fTime < 1.0f ? 1.2f - 0.4f * (a_fTime - 0.5f) : 1.0f;
}

// The leaf's frame at a time: along x at 2 units/s, swaying in z, turning
// 30 degrees a second about the vertical.
CMatrix34 GoldenBallLeafMatrix(float a_fTime)
{
    CMatrix34 m;
    m.SetRotationFromAxisAngle(CVector3(0.0f, 1.0f, 0.0f), 30.0f * a_fTime);
    m.pos = {2.0f * a_fTime, 0.0f, std::sin(a_fTime)};
    return m;
}

float GoldenBallLength(LwV3d const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y + a_v.z * a_v.z);
}

std::vector<std::vector<double>> GoldenBallParse(std::string const& a_sText)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(a_sText);
    std::string sLine;
    while (std::getline(in, sLine))
    {
        std::istringstream line(sLine);
        std::vector<double> row;
        double d = 0.0;
        while (line >> d)
        {
            row.push_back(d);
        }
        if (!row.empty())
        {
            rows.push_back(row);
        }
    }
    return rows;
}

struct SGoldenBallScene
{
    SGoldenBallScene()
    {
        host.m_Settings["Fx"] = true;
        for (CParticlesNodeFx* pEmitter : {&gathering, &burst})
        {
            std::strcpy(pEmitter->m_szModelName, "Fx");
        }
        gathering.m_ui32EmitterKind = CParticlesNodeFx::c_u32PointListKind;
        CVector3 const vZero;
        gathering.AddPointToList(&vZero, &vZero);
        geometry.m_Color = {200, 120, 40, c_u8BallAlpha};
        ball.m_pFirstGeometry = &geometry;

        float const afScale[] = {0.0f, 0.0f, 0.5f, 1.2f, 1.0f, 1.0f};
        float const afY[] = {0.0f, 0.5f, 1.0f, 1.5f};
        float const afZ[] = {0.0f, 0.2f, 0.6f, 1.4f, 1.0f, 1.0f};
        data.m_Scale.SetKeys(afScale, 3);
        data.m_YScale.SetKeys(afY, 2);
        data.m_ZScale.SetKeys(afZ, 3);
        data.m_fRadius = c_fBallRadius;
        data.m_fGatheringRadiusFactor = 2.5f;
        data.m_fGatheringPeriod = 0.3f;
        data.m_fPulseAmplitude = c_fBallAmplitude;
        data.m_fPulseSpeed = c_fBallPulseSpeed;
        data.m_fGrowthTime = 1.0f;
        data.m_fRingCentreSpeed = 3.0f;
        data.m_fRingRimSpeed = 1.0f;
        data.m_fSpinSpeed = c_fBallSpin;
        data.m_fAlphaGrowthShare = 0.5f;

        spot.m_pNode = &leaf;
        spot.m_v3Offset = CVector3(0.5f, 1.5f, 0.0f);
        fx.m_pNode = &ball;
        fx.m_pRing = &ring;
        fx.m_pSpinningPart = &spinner;
        fx.m_pGatheringEmitter = &gathering;
        fx.m_pBurstEmitter = &burst;
        service.m_u8MappingCount = 1;
        service.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::calloc(1, sizeof(CKSrvFx::CMappingindex)));
        service.m_pMapping[0].m_u32Ident = CKPowerBallNodeFx::c_uIdent;
        service.m_pMapping[0].m_u8PoolCount = 1;
        service.m_pMapping[0].m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
        service.m_pMapping[0].m_pPools[0].m_u8Count = 1;
        service.m_pMapping[0].m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        service.m_pMapping[0].m_pPools[0].m_ppInstances[0] = &fx;
        service.PostLoad(eSerializationLevel);
    }
    ~SGoldenBallScene()
    {
        ball.m_pFirstGeometry = nullptr;
        data.Destroy();
    }

    kgl::CGraphicWorld w;
    kgl::CFxHost host;
    CKSrvFx service;
    CKPowerBallFxData data;
    CKPowerBallNodeFx fx;
    CGoldenBallOwner owner;
    CNode leaf, ball, ring;
    CSGLeaf spinner;
    CSGHotSpot spot;
    CParticlesNodeFx gathering, burst;
    CGeometry geometry;
};
}  // namespace

TEST(CKPowerBallFxGoldenTest, ABallOnTheHotSpotOfAMovingLeafMatchesTheReviewedTrace)
{
    SGoldenBallScene s;
    CMatrix34 const mStart = GoldenBallLeafMatrix(0.0f);
    s.leaf.SetLocalMatrix(&mStart);
    s.leaf.UpdateSceneGraph(true);
    ASSERT_EQ(s.service.StartReservedEffect(&s.data, &s.owner), &s.fx);
    s.fx.SetHotSpot(&s.spot, &s.owner);

    std::string sTrace;
    float fPreviousAngle = 0.0f;
    float fPreviousScale = 0.0f;
    int iFullSteps = 0;
    bool bReachedHigh = false;
    bool bReachedLow = false;
    for (int i = 0; i < c_iBallFrames; ++i)
    {
        SCOPED_TRACE(i);
        float const fTime = float(i) * c_fBallDt;
        CMatrix34 const mLeaf = GoldenBallLeafMatrix(fTime);
        s.leaf.SetLocalMatrix(&mLeaf);
        s.leaf.UpdateSceneGraph(true);
        kgl::CFxClock clock(IKTime::eRunning, c_fBallDt, c_fBallDt, c_fBallDt);
        s.service.Update(&clock);

        LwMatrix const& mBall = s.ball.LocalMatrix();
        float const fSx = GoldenBallLength(mBall.right);
        float const fSy = GoldenBallLength(mBall.up);
        float const fSz = GoldenBallLength(mBall.at);
        float const fRing = GoldenBallLength(s.ring.LocalMatrix().right);
        LwMatrix const& mSpin = s.spinner.LocalMatrix();
        float const fAngle = std::atan2(-mSpin.right.z, mSpin.right.x) * 57.2957795f;
        int const iAlpha = s.geometry.m_Color.alpha;
        char sz[160];
        std::snprintf(sz, sizeof sz, "%3d %.5f %.5f %.5f %3d %.5f %9.4f %.5f %.5f %.5f\n", i, fSx, fSy, fSz, iAlpha,
                      fRing, fAngle, mBall.pos.x, mBall.pos.y, mBall.pos.z);
        sTrace += sz;

        // What a reviewer checks, whatever the golden file says. The ball
        // sits on the hot spot: the leaf's frame, one and a half up, half
        // a unit along the leaf's right.
        EXPECT_NEAR(mBall.pos.x, mLeaf.pos.x + 0.5f * mLeaf.right.x, 1e-4f);
        EXPECT_NEAR(mBall.pos.y, 1.5f, 1e-4f);
        EXPECT_NEAR(mBall.pos.z, mLeaf.pos.z + 0.5f * mLeaf.right.z, 1e-4f);
        // The ball's right axis is the leaf's, scaled.
        if (fSx > 0.01f)
        {
            EXPECT_NEAR(mBall.right.x / fSx, mLeaf.right.x, 1e-4f);
        }
        if (i < 30)
        {
            // Growing from the curves at the time before the frame's update.
            EXPECT_NEAR(fSx, c_fBallRadius * GoldenBallScaleCurve(fTime), 1e-4f);
            EXPECT_NEAR(fSy, c_fBallRadius * (0.5f + fTime), 1e-4f);
            // 180 over half a second: 12 a frame, truncated (the node's
            // elapsed time is a sum of frame times, so a step may fall one short).
            EXPECT_NEAR(iAlpha, std::min(12 * i, int(c_u8BallAlpha)), 1);
        }
        else
        {
            // Pulsing, uniform, within its bounds, by at most speed x dt a frame.
            EXPECT_EQ(iAlpha, c_u8BallAlpha);
            EXPECT_NEAR(fSx, fSy, 1e-5f);
            EXPECT_NEAR(fSx, fSz, 1e-5f);
            EXPECT_GE(fSx, c_fBallRadius - c_fBallAmplitude - 1e-5f);
            EXPECT_LE(fSx, c_fBallRadius + c_fBallAmplitude + 1e-5f);
            if (i > 30)
            {
                float const fStep = std::fabs(fSx - fPreviousScale);
                EXPECT_LE(fStep, c_fBallPulseSpeed * c_fBallDt + 1e-5f);
                iFullSteps += fStep > c_fBallPulseSpeed * c_fBallDt - 1e-4f ? 1 : 0;
            }
            bReachedHigh = bReachedHigh || fSx > c_fBallRadius + c_fBallAmplitude - 1e-5f;
            bReachedLow = bReachedLow || (i > 30 && fSx < c_fBallRadius - c_fBallAmplitude + 1e-5f);
        }
        EXPECT_LE(fRing, fSx + 1e-5f) << "the ring never leaves the ball";
        // The spinner turns by spin x dt each frame.
        float fStep = std::fabs(fAngle - fPreviousAngle);
        fStep = fStep > 180.0f ? 360.0f - fStep : fStep;
        EXPECT_NEAR(fStep, c_fBallSpin * c_fBallDt * 57.2957795f, 1e-2f);
        fPreviousAngle = fAngle;
        fPreviousScale = fSx;
    }

    // 0.4 between the bounds at 1/60 a frame: it turns at both within the run,
    // nearly every frame a whole step.
    EXPECT_TRUE(bReachedHigh);
    EXPECT_TRUE(bReachedLow);
    EXPECT_GE(iFullSteps, 80);

    std::string const sPath = std::string(qTestSourceDir()) + "/CKPowerBallFx_golden.txt";
    std::vector<std::vector<double>> const got = GoldenBallParse(sTrace);
    std::vector<std::vector<double>> const want = GoldenBallParse(qReferenceText(sPath, sTrace));
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(want[i].size(), got[i].size()) << "frame " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            ASSERT_NEAR(want[i][k], got[i][k], 1e-4) << "frame " << i << " column " << k;
        }
    }
}
