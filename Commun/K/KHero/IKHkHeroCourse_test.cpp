// The leader's run over the course of the ground fixture: 600 frames of a
// recorded input fed through its player state, with the camera's classic
// track following it and the follower choosing places around it. Each
// frame's position, heading, dynamic and state flag words, camera target
// height and the follower's place match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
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

    std::string const sPath = std::string(qTestSourceDir()) + "/IKHkHeroCourse_golden.txt";
    char const* szUpdate = std::getenv("Q_UPDATE_GOLDENS");
    if (szUpdate && *szUpdate && std::string(szUpdate) != "0")
    {
        std::ofstream(sPath) << sTrace;
    }
    std::ifstream file(sPath);
    std::stringstream expected;
    expected << file.rdbuf();
    std::vector<std::vector<double>> const want = Parse(expected.str());
    std::vector<std::vector<double>> const got = Parse(sTrace);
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
