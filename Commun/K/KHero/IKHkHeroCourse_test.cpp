// The leader's run over the course of the ground fixture: 600 frames of a
// recorded input fed through its player state, with the camera's classic
// track following it and the follower choosing places around it. Each
// frame's position, heading, dynamic and state flag words, camera target
// height and the follower's place match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Common/Kernel/qFile_testutil.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

char const* qTestSourceDir();

using namespace khero;

namespace
{
constexpr int c_iFrames = 600;
constexpr float c_fDt = 1.0f / 30.0f;

// The recorded input: stretches of (frames, direction x, z, speed, jump on the first frame).
std::vector<SCourseInput> CourseInputs()
{
    struct SStretch
    {
        int m_iFrames;
        float m_fX, m_fZ, m_fSpeed;
        bool m_bJump;
    };
    SStretch const aStretches[] = {
        {10, 1, 0, 0, false},   // still on the start
        {100, 1, 0, 6, false},  // the flat, the step up
        {30, 1, 0, 6, true},    // the jump over the pit
        {45, 1, 0, 4, false},   // onto the platform
        {105, 1, 0, 0, false},  // ridden while it moves
        {135, 1, 0, 6, false},  // off the platform, off the ledge, into the pool
        {60, 1, 0, 2, false},   // swimming
        {115, 1, 0, 2, true},   // the dive from a jump, rising back
    };
    std::vector<SCourseInput> inputs;
    for (SStretch const& s : aStretches)
    {
        for (int i = 0; i < s.m_iFrames; ++i)
        {
            inputs.push_back({CVector3(s.m_fX, 0.0f, s.m_fZ), s.m_fSpeed, s.m_bJump && i == 0});
        }
    }
    return inputs;
}

std::vector<std::vector<double>> Parse(std::string const& a_sText)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<double> row;
        double d = 0.0;
        while (values >> d)
        {
            row.push_back(d);
        }
        rows.push_back(row);
    }
    return rows;
}

class CHeroCourseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_W.Import());
        // The camera: one classic track behind the leader, everywhere.
        CKSrvCameraService& camera = m_W.m_Camera;
        camera.SetSceneOutput(&m_Output);
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        base.m_u32Flags = IKCamera::eFlagSmoothCamera | IKCamera::eFlagSmoothTarget;
        base.m_vPosition = CVector3(4.0f, 3.0f, -95.0f);
        base.m_vTarget = CVector3(10.0f, 1.5f, -95.0f);
        ASSERT_EQ(kcamera::LoadRecord(m_Track, kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table),
                  1);
        camera.PostLoad(eSerializationLevel);
        for (unsigned u = 0; u < CKSrvCamera::c_uNbSmoothSets; ++u)
        {
            camera.m_avSmoothFriction[u] = CVector3(9.0f, 9.0f, 9.0f);
            camera.m_avSmoothStiffness[u] = CVector3(40.0f, 30.0f, 20.0f);
        }
        // The target's height springs back to the leader once it lands.
        camera.m_fFreezeStiffness = 30.0f;
        camera.m_fFreezeFriction = 9.0f;
        float const afBox[6] = {200.0f, 100.0f, 200.0f, -200.0f, -100.0f, -200.0f};
        std::copy(afBox, afBox + 6, m_Sector.m_afBox);
        m_Sector.m_ppTracks = new IKCamera*[1]{&m_Track};
        m_Sector.m_u32NbTracks = 1;
        m_Sector.m_u8Flags = CKCameraSector::eFlagActive;
        camera.m_pModes = new CKSrvCamera::SSectorMode[1];
        camera.m_u32NbModes = 1;
        auto* pNode = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
        *pNode = {nullptr, &m_Sector};
        camera.m_pModes[0] = {pNode, 1};
        camera.m_pDefaultTarget = &m_W.m_LeaderLeaf;
        // The group's own behaviour: hero 0 leads player 0, hero 1 follows it.
        CGroundHeroGroup& group = m_W.m_Group;
        group.m_bPlain = false;
        group.m_ppHeros = new IKHkHero*[2]{&m_W.m_Leader, &m_W.m_Follower};
        group.m_u8HeroCount = 2;
        group.m_u8PlacesPerLeader = 8;
        group.m_fLoadedPlacementRadius = 2.0f;
        group.m_fMaxPlaceHeightDifference = 1.0f;
        group.FirstTimeInitializeDatas();
        group.InitializeDatas();
        group.UpdateLeadersAndTrackersLists();
        m_W.Place(m_W.m_Leader, {10, 0, -95}, {1, 0, 0});
        m_W.Place(m_W.m_Follower, {7, 0, -95}, {1, 0, 0});
        m_W.m_Leader.ConstructObjectMatrix(&m_W.m_Time);
        camera.UpdateInitialize();
    }

    CHeroGroundWorld m_W{false, true};
    kcamera::CQuietOutput m_Output;
    CKCameraClassicTrack m_Track;
    CKCameraSector m_Sector;
};
}  // namespace

TEST_F(CHeroCourseTest, TheLeadersRunOverTheCourseMatchesTheReviewedTrace)
{
    CGroundHero& leader = m_W.m_Leader;
    CGroundHero& follower = m_W.m_Follower;
    ASSERT_TRUE(leader.IsLeader());
    std::vector<SCourseInput> const inputs = CourseInputs();
    ASSERT_EQ(inputs.size(), size_t(c_iFrames));
    leader.m_pInputs = &inputs;
    // The platform moves 10 along +x and turns 90 degrees over 90 frames once
    // the leader stands on it.
    constexpr int c_iRideFirst = 190;
    constexpr int c_iRideFrames = 90;
    std::string sTrace;
    for (int i = 0; i < c_iFrames; ++i)
    {
        int const iRide = std::min(std::max(i - c_iRideFirst, 0), c_iRideFrames);
        CMatrix34 m;
        m.SetRotationFromAxisAngle(g_unitYVector, 90.0f * float(iRide) / float(c_iRideFrames));
        m.pos = {45.0f + 10.0f * float(iRide) / float(c_iRideFrames), 0.3f, -95.0f};
        m_W.SetPlatform(m);
        leader.IAManager(&m_W.m_Time);
        m_W.Frame(leader, c_fDt);
        m_W.Frame(follower, c_fDt);
        // The scene graph's pass for the leader's leaf, which has no parent.
        m_W.m_LeaderLeaf.WorldMatrix() = m_W.m_LeaderLeaf.LocalMatrix();
        m_W.m_Camera.UpdateFrame(c_fDt);
        m_W.m_Group.ComputePosAroundLeads();
        IKGrpHero::SPlace const* pPlace = m_W.m_Group.GetBestFreePosAroundLead(&follower);
        char szLine[256];
        std::snprintf(szLine, sizeof szLine, "%3d %.5f %.5f %.5f %.5f %u %u %.5f %d\n", i,
                      double(leader.m_vPosition.x), double(leader.m_vPosition.y), double(leader.m_vPosition.z),
                      double(std::atan2(leader.m_vDirection.z, leader.m_vDirection.x)), leader.m_u32DynamicFlags,
                      leader.m_u32StateFlags, double(m_W.m_Camera.m_vTargetedPosition.y),
                      pPlace ? int(pPlace->m_u8Index) : -1);
        sTrace += szLine;
    }
    leader.m_pInputs = nullptr;

    // What a reviewer checks in the trace, whatever the golden file says.
    std::vector<std::vector<double>> const got = Parse(sTrace);
    ASSERT_EQ(got.size(), size_t(c_iFrames));
    auto const Flag = [&](int a_iFrame, int a_iColumn, uint32_t a_u32Bit) {
        return (uint32_t(got[size_t(a_iFrame)][size_t(a_iColumn)]) & a_u32Bit) != 0;
    };
    auto const FirstPast = [&](double a_dX) {
        int i = 0;
        while (i < c_iFrames && got[size_t(i)][1] <= a_dX)
        {
            ++i;
        }
        return i;
    };
    uint32_t const uInAir = IKHkHero::eDynInAir, uJumped = IKHkHero::eDynJumped;
    // The step: up by 0.3 on the first frame over it, on the ground.
    int const iStep = FirstPast(20.0);
    ASSERT_LT(iStep, c_iFrames);
    EXPECT_NEAR(got[size_t(iStep)][2], 0.301, 1e-4);
    EXPECT_FALSE(Flag(iStep, 5, uInAir));
    // The gap: over the pit only in a jump, the camera's target held at the take-off height.
    for (int i = FirstPast(30.0); i < FirstPast(33.0); ++i)
    {
        EXPECT_TRUE(Flag(i, 5, uInAir) && Flag(i, 5, uJumped)) << "frame " << i;
        EXPECT_GT(got[size_t(i)][2], 0.3) << "frame " << i;
        EXPECT_NEAR(got[size_t(i)][7], 0.301, 1e-4) << "frame " << i;
    }
    int const iLanding = FirstPast(34.0);
    EXPECT_NEAR(got[size_t(iLanding)][2], 0.301, 1e-4);
    EXPECT_FALSE(Flag(iLanding, 5, uInAir));
    // The platform: carried 10 along +x and turned 90 degrees, heading and all.
    std::vector<double> const& ridden = got[size_t(c_iRideFirst + c_iRideFrames)];
    EXPECT_NEAR(ridden[1], 55.0, 1e-3);
    EXPECT_NEAR(ridden[3], -95.0 + (45.0 - got[size_t(c_iRideFirst)][1]), 1e-3);
    EXPECT_NEAR(ridden[4], -1.5708, 1e-3);
    // The ledge: walked off (in the air, no jump), landed 2 lower.
    int const iLedge = FirstPast(70.0);
    EXPECT_TRUE(Flag(iLedge, 5, uInAir));
    EXPECT_FALSE(Flag(iLedge, 5, uJumped));
    int const iLow = FirstPast(75.0);
    EXPECT_NEAR(got[size_t(iLow)][2], -1.699, 1e-4);
    EXPECT_FALSE(Flag(iLow, 5, uInAir));
    // The pool: at the water line (1 under its surface) before the dive,
    // deeper during it, back at the line at the end.
    uint32_t const uSurface = IKHkHero::eStateInWater | IKHkHero::eStateAtSurface;
    int const iDivePress = 10 + 100 + 30 + 45 + 105 + 135 + 60;
    EXPECT_TRUE(Flag(iDivePress - 1, 6, uSurface));
    EXPECT_NEAR(got[size_t(iDivePress - 1)][2], c_fCoursePoolHeight - 1.0, 1e-4);
    double dLowest = 0.0;
    for (int i = iDivePress; i < c_iFrames; ++i)
    {
        dLowest = std::min(dLowest, got[size_t(i)][2]);
    }
    EXPECT_LT(dLowest, c_fCoursePoolHeight - 1.3);
    EXPECT_TRUE(Flag(c_iFrames - 1, 6, uSurface));
    EXPECT_NEAR(got.back()[2], c_fCoursePoolHeight - 1.0, 1e-4);
    // The follower has a place while the leader stands on the start.
    EXPECT_GE(got[0][8], 0.0);

    std::string const sPath = std::string(qTestSourceDir()) + "/IKHkHeroCourse_golden.txt";
    std::vector<std::vector<double>> const want = Parse(qReferenceText(sPath, sTrace));
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(want[i].size(), got[i].size()) << "frame " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            // Flag words and the place exactly, the rest within 1e-4.
            double const dTolerance = k == 5 || k == 6 || k == 8 ? 0.0 : 1e-4;
            ASSERT_NEAR(want[i][k], got[i][k], dTolerance) << "frame " << i << " column " << k;
        }
    }
}
