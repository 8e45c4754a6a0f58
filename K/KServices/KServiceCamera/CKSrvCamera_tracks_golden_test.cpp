// A scripted run of the whole camera frame over the collision level, one
// camera sector per track kind along the target's walk: the classic track
// (the stick turns it), the passive path track on a spline, the path, fix,
// rigid, axis, spy, ballistic and first-person tracks (the stick turns and
// tilts it) and the second follow camera (the stick zooms out, then turns it
// round until the wall at x = 60 stands between it and the target). Each
// frame's final position, target, axes, field of view and roll are compared
// with a reviewed trace (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "K/KBasic/CFreeList.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraAxisTrack.h"
#include "K/KServices/KServiceCamera/CKCameraBalistTrack.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/CKCameraFirstPersonTrack.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPassivePathTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPathTrack.h"
#include "K/KServices/KServiceCamera/CKCameraRigidTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/CKCameraSpyTrack.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "cmake/qTestPaths.h"

namespace
{
constexpr int c_iTracksFrames = 400;
constexpr float c_fTracksDt = 0.02f;
constexpr int c_iTrackKinds = 10;

// The walk: x from -40 to 46 over frames 0-299, then slowly to 57; z sways about 10.
CVector3 TracksWalk(int a_iFrame)
{
    float const x = a_iFrame < 300 ? -40.0f + 86.0f * float(a_iFrame) / 299.0f
                                   : 46.0f + 11.0f * float(a_iFrame - 300) / 99.0f;
    return {x, 0.0f, 10.0f + 2.0f * std::sin(float(a_iFrame) * 0.03f)};
}

// The camera stick per frame: the classic track turns, the first-person
// track turns and tilts, the second follow camera zooms out then turns round.
CVector2 TracksStick(int a_iFrame)
{
    if (a_iFrame >= 15 && a_iFrame < 35)
    {
        return {0.8f, 0.0f};
    }
    if (a_iFrame >= 275 && a_iFrame < 295)
    {
        return {0.6f, 0.5f};
    }
    if (a_iFrame >= 305 && a_iFrame < 325)
    {
        return {0.0f, 0.8f};
    }
    if (a_iFrame >= 335 && a_iFrame < 375)
    {
        return {-1.0f, 0.0f};
    }
    return {};
}

// One line per frame: position, target, X, Y, Z, field of view, roll.
std::vector<std::vector<float>> TracksParse(std::string const& a_sText)
{
    std::vector<std::vector<float>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<float> row;
        int iFrame = 0;
        values >> iFrame;
        float f = 0.0f;
        while (values >> f)
        {
            row.push_back(f);
        }
        rows.push_back(row);
    }
    return rows;
}

class CameraTracksGoldenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_World.Import());
        CKSrvCamera& s = Service();
        s.PostLoad(eSerializationLevel);
        for (unsigned u = 0; u < CKSrvCamera::c_uNbSmoothSets; ++u)
        {
            s.m_avSmoothFriction[u] = CVector3(9.0f, 9.0f, 9.0f);
            s.m_avSmoothStiffness[u] = CVector3(40.0f, 30.0f, 20.0f);
        }
        s.m_fAntiTwistSpeed = 3.0f;
        s.m_aafCollisionSets[0][0] = 100.0f;  // the second follow camera's spring stiffness
        MakeTracks();
        IKCamera* const apTracks[c_iTrackKinds] = {&m_Classic, &m_Passive, &m_Path, &m_Fix,         &m_Rigid,
                                                   &m_Axis,    &m_Spy,     &m_Balist, &m_FirstPerson, &m_Track2};
        // Sector i covers x in [edge i, edge i + 1).
        float const afEdges[c_iTrackKinds + 1] = {-100, -32, -22, -12, -2, 8, 18, 28, 38, 46, 100};
        s.m_pModes = new CKSrvCamera::SSectorMode[1];
        s.m_u32NbModes = 1;
        CKSrvCamera::SSectorNode* pNext = nullptr;
        for (int i = c_iTrackKinds - 1; i >= 0; --i)
        {
            float const afBox[6] = {afEdges[i + 1], 50.0f, 100.0f, afEdges[i], -50.0f, -100.0f};
            CKCameraSector& rSector = m_aSectors[i];
            std::memcpy(rSector.m_afBox, afBox, sizeof rSector.m_afBox);
            rSector.m_ppTracks = new IKCamera*[1]{apTracks[i]};
            rSector.m_u32NbTracks = 1;
            rSector.m_fTransitionDuration = 0.3f;
            rSector.m_u8TransitionKind = uint8_t(i % 4);
            rSector.m_u8Flags = CKCameraSector::eFlagActive;
            auto* pNode = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
            *pNode = {pNext, &rSector};
            pNext = pNode;
            m_apTracks[i] = apTracks[i];
        }
        s.m_pModes[0] = {pNext, uint32_t(c_iTrackKinds)};
        s.m_pDefaultTarget = &m_Leaf;
    }
    void TearDown() override { m_Track2.Destroy(); }

    CKSrvCamera& Service() { return *m_World.m_pCamera; }

    void MakeTracks()
    {
        float fFov = 60.0f;
        for (IKCamera* p : std::initializer_list<IKCamera*>{&m_Classic, &m_Passive, &m_Path, &m_Fix, &m_Rigid, &m_Axis,
                                                            &m_Spy, &m_Balist, &m_FirstPerson, &m_Track2})
        {
            p->m_fFieldOfView = fFov;  // each track its own: the trace shows who is on
            fFov += 2.0f;
            p->m_fFarClip = 200.0f;
        }
        // The classic track, turned by the stick.
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        base.m_u32Flags = IKCamera::eFlagSmoothCamera | IKCamera::eFlagSmoothTarget |
                          CKCameraClassicTrack::eCameraStickTurns;
        base.m_fFov = m_Classic.m_fFieldOfView;
        base.m_fFar = 200.0f;
        base.m_vPosition = CVector3(-46.0f, 2.0f, 10.0f);
        base.m_vTarget = CVector3(-40.0f, 1.5f, 10.0f);
        EXPECT_EQ(kcamera::LoadRecord(m_Classic, kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table),
                  1);
        // A spline arching over the walk at z = 4.
        m_Spline.m_fTotalLength = 16.0f;
        m_Spline.m_fSamplingStep = 1.0f;
        for (int i = 0; i <= 16; ++i)
        {
            float const t = float(i) / 16.0f;
            m_Spline.m_Samples.push_back(CVector3(-36.0f + 16.0f * t, 2.0f + 2.0f * std::sin(3.1415927f * t), 4.0f));
        }
        m_Passive.m_pPath = &m_Spline;
        m_Passive.m_fLookAtHeight = 1.0f;
        m_Passive.m_fHeightBound = 4.0f;
        m_Passive.m_fMaxDistance2 = 64.0f;
        m_Passive.m_fMinDistance2 = 36.0f;
        m_Passive.m_fStiffness = 20.0f;
        m_Passive.m_fDamping = 8.0f;
        m_Passive.m_fMaxPathSpeed = 12.0f;
        m_Passive.m_fCameraHeightOffset = 0.5f;
        m_Passive.m_fRollAngle = -0.1f;
        m_Passive.m_u8Flags = 1 | CKCameraPassivePathTrack::eFlagHeightInDistance;
        // A line at z = 2 ridden at 3 per second, looking at the target.
        m_Line.m_ui8SegmentCount = 1;
        m_Line.m_fTotalLength = 14.0f;
        m_Line.m_Points = {{-24, 3, 2}, {-10, 3, 2}};
        m_Line.m_SegmentLengths = {14.0f};
        m_Path.m_pPath = &m_Line;
        m_Path.m_fSpeed = 3.0f;
        m_Path.m_fTargetHeight = 1.0f;
        m_Path.m_RollKeys = {{0.5f, 0.0f}, {1.5f, 0.3f}};
        // A camera placed at the sector's far corner, rolled.
        m_Fix.m_vPosition = CVector3(-3.0f, 5.0f, 18.0f);
        m_Fix.m_fTargetHeight = 1.0f;
        m_Fix.m_fRollAngle = 0.2f;
        // Rigid offsets in the world.
        m_Rigid.m_u32Flags = 1u << CKCameraRigidTrack::c_uModeShift;
        m_Rigid.SetOffsetPosition({-4, 3, -5});
        m_Rigid.SetOffsetTarget({0, 1, 0});
        // The axis from a second leaf through the target.
        m_Second.WorldMatrix().pos = CVector3(14.0f, 0.0f, 24.0f);
        m_Axis.m_fTargetHeight = 1.0f;
        m_Axis.m_fCameraHeight = 3.0f;
        m_Axis.m_fDistance = 6.0f;
        m_Axis.SetSecondaryTargetedLeaf(&m_Second);
        // The spy follows (no camera actions).
        m_Spy.m_fFirstHeight = 4.0f;
        m_Spy.m_fSecondHeight = 8.0f;
        m_Spy.m_fTargetFollowSpeed = 6.0f;
        m_Spy.m_fCameraSpeed = 6.0f;
        m_Spy.m_fBrakingPercentage = 0.5f;
        m_Spy.m_fElevation = 30.0f;
        // Behind and above the leaf in its own frame.
        m_Balist.m_fUpOffset = 1.5f;
        m_Balist.m_fForwardDistance = -5.0f;
        m_FirstPerson.m_fEyeHeight = 1.6f;
        m_FirstPerson.m_fTurnSpeed = 90.0f;
        m_FirstPerson.m_fTiltSpeed = 60.0f;
        // The second follow camera: zoom 4 max (8/s²), turn 360°/s max (720°/s²);
        // target heights, distances and camera heights of the near, far,
        // default and close positions; repairs on.
        m_Track2.m_u32Flags = IKCamera::eFlagOcclusionRepair | IKCamera::eFlagSmoothTarget;
        m_Track2.m_fMaxZoomSpeed = 4.0f;
        m_Track2.m_fZoomAcceleration = 8.0f;
        m_Track2.m_fMaxTurnSpeed = 360.0f;
        m_Track2.m_fTurnAcceleration = 720.0f;
        float const afTargetHeights[4] = {0.5f, 2.0f, 1.0f, 0.8f};
        float const afDistances[4] = {3.0f, 10.0f, 8.0f, 4.0f};
        float const afCameraHeights[4] = {1.0f, 4.5f, 2.5f, 9.0f};
        std::memcpy(m_Track2.m_afTargetHeight, afTargetHeights, sizeof afTargetHeights);
        std::memcpy(m_Track2.m_afDistance, afDistances, sizeof afDistances);
        std::memcpy(m_Track2.m_afCameraHeight, afCameraHeights, sizeof afCameraHeights);
        m_Track2.m_fSideOffsetFactor = 0.5f;
        m_Track2.m_fSideOffsetSpeed = 1.0f;
        m_Track2.m_fMaxVerticalSpeed = 3.0f;
        m_Track2.m_fAboveGroundHeight = 0.4f;
        m_Track2.m_fZoomDelay = 1.0f;
        EXPECT_EQ(m_Track2.PostLoad(eSerializationLevel), 1);
    }

    void PlaceLeaf(int a_iFrame)
    {
        CVector3 const vPosition = TracksWalk(a_iFrame);
        CVector3 const vForward = KCam::Normalized(KCam::Sub(TracksWalk(a_iFrame + 1), vPosition));
        LwMatrix& m = m_Leaf.WorldMatrix();
        m.pos = vPosition;
        m.up = CVector3(0.0f, 1.0f, 0.0f);
        m.at = vForward;
        m.right = KCam::Cross(CVector3(0.0f, 1.0f, 0.0f), vForward);
        m_Leaf.LocalMatrix() = m;
    }

    kcamera::CCameraWorld m_World;
    kcamera::CScriptedSticks m_Sticks;
    CKCameraClassicTrack m_Classic;
    CKCameraPassivePathTrack m_Passive;
    CKCameraPathTrack m_Path;
    CKCameraFixTrack m_Fix;
    CKCameraRigidTrack m_Rigid;
    CKCameraAxisTrack m_Axis;
    CKCameraSpyTrack m_Spy;
    CKCameraBalistTrack m_Balist;
    CKCameraFirstPersonTrack m_FirstPerson;
    CKCameraClassicTrack2 m_Track2;
    IKCamera* m_apTracks[c_iTrackKinds] = {};
    CKCameraSector m_aSectors[c_iTrackKinds];
    CKSpline4L m_Spline;
    CKLine m_Line;
    CSGLeaf m_Leaf;
    CSGLeaf m_Second;
};
}  // namespace

TEST_F(CameraTracksGoldenTest, FourHundredFramesThroughASectorForEachTrack)
{
    CKSrvCamera& s = Service();
    PlaceLeaf(0);
    s.UpdateInitialize();
    ASSERT_EQ(s.m_pActiveCamera, &m_Classic);
    std::string sTrace;
    std::vector<IKCamera*> order = {s.m_pActiveCamera};
    std::vector<int> switchFrames;
    int iRepairedFrames = 0;
    int iRolledFrames = 0;
    float fLargestTrack2X = -1000.0f;
    for (int i = 0; i < c_iTracksFrames; ++i)
    {
        PlaceLeaf(i);
        m_Sticks.m_Camera = TracksStick(i);
        s.UpdateFrame(c_fTracksDt);
        if (s.m_pActiveCamera != order.back())
        {
            order.push_back(s.m_pActiveCamera);
            switchFrames.push_back(i);
        }
        if (s.m_pActiveCamera == &m_Track2)
        {
            iRepairedFrames += (s.m_u8OcclusionState & (CKSrvCamera::eOcclusionRepaired | CKSrvCamera::eOcclusionSlid))
                                   ? 1
                                   : 0;
            fLargestTrack2X = std::fmax(fLargestTrack2X, s.m_vCurrentPosition.x);
        }
        if (s.m_pActiveCamera == &m_Fix && s.m_fCalculationRoll == 0.2f)
        {
            ++iRolledFrames;
        }
        char szLine[512];
        std::snprintf(szLine, sizeof szLine,
                      "%3d %.6f %.6f %.6f %.6f %.6f %.6f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.5f %.6f\n", i,
                      double(s.m_vCurrentPosition.x), double(s.m_vCurrentPosition.y), double(s.m_vCurrentPosition.z),
                      double(s.m_vFinalTarget.x), double(s.m_vFinalTarget.y), double(s.m_vFinalTarget.z),
                      double(s.m_vCurrentRight.x), double(s.m_vCurrentRight.y), double(s.m_vCurrentRight.z),
                      double(s.m_vCurrentUp.x), double(s.m_vCurrentUp.y), double(s.m_vCurrentUp.z),
                      double(s.m_vCurrentAt.x), double(s.m_vCurrentAt.y), double(s.m_vCurrentAt.z),
                      double(s.m_fFinalFieldOfView), double(s.m_fCalculationRoll));
        sTrace += szLine;
    }
    // What a reviewer checks in the trace: every track took its turn in the
    // order of the walk, each when the target crossed into its sector; the
    // fix track's roll reached the service; turned round, the second follow
    // camera would pass x = 60 but the wall stops it (less the collision radius).
    ASSERT_EQ(order.size(), size_t(c_iTrackKinds));
    for (int i = 0; i < c_iTrackKinds; ++i)
    {
        EXPECT_EQ(order[size_t(i)], m_apTracks[i]) << i;
    }
    int const aiCrossings[c_iTrackKinds - 1] = {28, 63, 98, 133, 167, 202, 237, 272, 300};
    for (size_t u = 0; u < switchFrames.size(); ++u)
    {
        EXPECT_NEAR(switchFrames[u], aiCrossings[u], 1) << u;
    }
    EXPECT_GT(iRolledFrames, 10);
    EXPECT_GT(iRepairedFrames, 0);
    EXPECT_NEAR(fLargestTrack2X, 60.0f - 0.3f, 0.01f);
    EXPECT_FLOAT_EQ(s.m_fFinalFieldOfView, m_Track2.m_fFieldOfView);

    std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/CameraTracksTrace400.txt";
    char const* szUpdate = std::getenv("Q_UPDATE_GOLDENS");
    if (szUpdate && *szUpdate && std::string(szUpdate) != "0")
    {
        std::ofstream(sPath) << sTrace;
    }
    std::ifstream file(sPath);
    std::stringstream expected;
    expected << file.rdbuf();
    std::vector<std::vector<float>> const got = TracksParse(sTrace);
    std::vector<std::vector<float>> const want = TracksParse(expected.str());
    ASSERT_EQ(want.size(), got.size()) << sPath;
    for (size_t uFrame = 0; uFrame < got.size(); ++uFrame)
    {
        ASSERT_EQ(want[uFrame].size(), got[uFrame].size()) << "frame " << uFrame;
        for (size_t u = 0; u < got[uFrame].size(); ++u)
        {
            // Axes (values 6 to 14) to 1e-5, the rest to 1e-4.
            float const fTolerance = u >= 6 && u < 15 ? 1e-5f : 1e-4f;
            ASSERT_NEAR(got[uFrame][u], want[uFrame][u], fTolerance) << "frame " << uFrame << " value " << u;
        }
    }
}
