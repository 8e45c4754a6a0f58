// The finder test's query kinds over nodes at known places, its node cap,
// the steering test's turn limit, and both stored forms.
#include "Common/Game/qGpnSteeringTestGo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Engine/qRandomGameCall.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
int GpnSteeringTestRand()
{
    static int s_i = 0;
    s_i = (s_i + 211) % 100000;
    return s_i;
}
} // namespace

TEST(qCGpnTestGo, EachQueryKindFindsItsNodes)
{
    struct Case
    {
        char const* m_szName;
        int m_iTestId;
        float m_fMax;
        unsigned int m_uFound;
    };
    // Nodes of radius 0.5 at 3 ahead, 3 behind, 4 to the side and 8 ahead; the object faces +Z.
    for (Case const& c : {Case{"around 1..5", 0, 5.0f, 3u}, Case{"cone of 90 degrees", 1, 5.0f, 1u},
                          Case{"cone with max radius 0", 1, 0.0f, 0u}, Case{"line of 10, width 5", 2, 5.0f, 2u},
                          Case{"oriented box: no query", 3, 5.0f, 0u}, Case{"unknown kind: no query", 7, 5.0f, 0u}})
    {
        qCGpnTestGo oTest;
        oTest.m_uGpnCount = 0;
        oTest.m_iGpnTestId = c.m_iTestId;
        oTest.m_fAroundRadiusMax = c.m_fMax;
        oTest.GameStart();
        for (qCVec3 const& v : {qCVec3(0.0f, 0.0f, 3.0f), qCVec3(0.0f, 0.0f, -3.0f), qCVec3(4.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 8.0f)})
        {
            auto pNode = std::make_unique<qCGlobalPositioningNode>();
            pNode->m_v3Position = v;
            pNode->m_bPositionValid = true;
            pNode->m_fRadius = 0.5f;
            pNode->m_bRadiusValid = true;
            oTest.m_oRoot.AddGpn(*pNode);
            oTest.m_vpNodes.push_back(std::move(pNode));
        }
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        oTest.GameUpdate(t);
        EXPECT_EQ(oTest.m_vpResults.GetLength(), c.m_uFound) << c.m_szName;
        oTest.GameStop();
        EXPECT_EQ(oTest.m_vpResults.GetLength(), 0u) << c.m_szName;
        EXPECT_TRUE(oTest.m_vpNodes.empty());
    }
}

TEST(qCGpnTestGo, ScattersItsNodesAndCapsACountFromData)
{
    int (*const pfPrevious)() = g_pfGameCallRand;
    g_pfGameCallRand = &GpnSteeringTestRand;
    for (unsigned int uCount : {5u, 0xFFFFFFFFu})
    {
        qCGpnTestGo oTest;
        oTest.SetInitialPos(qCVec3(10.0f, 0.0f, 10.0f));
        oTest.m_uGpnCount = uCount;
        oTest.GameStart();
        EXPECT_EQ(oTest.m_vpNodes.size(), uCount == 5u ? 5u : 10000u);
        for (auto const& pNode : oTest.m_vpNodes)
        {
            float const fX = pNode->m_v3Position.m_fX - 10.0f, fZ = pNode->m_v3Position.m_fZ - 10.0f;
            ASSERT_LE(std::sqrt(fX * fX + fZ * fZ), oTest.m_fGpnSpawnRadius + 1e-4f);
        }
        oTest.GameStop();
    }
    g_pfGameCallRand = pfPrevious;
}

TEST(qCSteeringTestGo, TurnsAtMostMaxSpeedTimesDeltaAndReachesTheHeading)
{
    qCSteeringTestGo oTest;
    oTest.GameStart();
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fCurAngle, 0.0f, 1e-6f);
    qCQuaternion q;
    q.SetRotationFromTo(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f));
    oTest.SetInitialRot(q);
    float const fHeading = oTest.ComputeHeading();
    EXPECT_NEAR(fHeading, 1.5707964f, 1e-5f);
    qSTime t;
    t.m_fDelta = 1.0f / 60.0f;
    float fPrevious = oTest.m_oSteeringAngle.m_fCurAngle;
    for (int i = 0; i < 300; ++i)
    {
        oTest.GameUpdate(t);
        float const fTurn = std::fabs(oTest.m_oSteeringAngle.m_fCurAngle - fPrevious);
        ASSERT_LE(fTurn, oTest.m_oSteeringAngleSettings.m_fMaxSpeed * t.m_fDelta + 1e-5f) << i;
        fPrevious = oTest.m_oSteeringAngle.m_fCurAngle;
    }
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fCurAngle, fHeading, 1e-3f);
    EXPECT_NEAR(oTest.m_oSteeringAngle.m_fTargetAngle, fHeading, 1e-5f);
    oTest.GameStop();
}

TEST(qCGpnSteeringTestGo, StoredForms)
{
    qCGpnTestGo oFinder;
    oFinder.m_iGpnTestId = 2;
    oFinder.m_uGpnCount = 7;
    oFinder.m_bIgnoreGpnRadius = true;
    oFinder.m_fLineLength = 12.0f;
    qCSteeringTestGo oSteering;
    oSteering.m_oSteeringAngleSettings.m_fMaxSpeed = 1.25f;
    std::string const sFinder = qTestSaveText(oFinder), sSteering = qTestSaveText(oSteering);
    std::vector<unsigned char> const vFinder = qTestSaveBinary(oFinder), vSteering = qTestSaveBinary(oSteering);
    for (int iBinary = 0; iBinary < 2; ++iBinary)
    {
        qCGpnTestGo oFinderLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vFinder, oFinderLoaded) : qTestLoadText(sFinder, oFinderLoaded)) << sFinder;
        EXPECT_EQ(oFinderLoaded.m_iGpnTestId, 2);
        EXPECT_EQ(oFinderLoaded.m_uGpnCount, 7u);
        EXPECT_TRUE(oFinderLoaded.m_bIgnoreGpnRadius);
        EXPECT_EQ(oFinderLoaded.m_fLineLength, 12.0f);
        qCSteeringTestGo oSteeringLoaded;
        ASSERT_TRUE(iBinary ? qTestLoadBinary(vSteering, oSteeringLoaded) : qTestLoadText(sSteering, oSteeringLoaded))
            << sSteering;
        EXPECT_EQ(oSteeringLoaded.m_oSteeringAngleSettings.m_fMaxSpeed, 1.25f);
        EXPECT_EQ(oSteeringLoaded.m_oSteeringAngle.m_pSettings, &oSteeringLoaded.m_oSteeringAngleSettings);
    }
}
