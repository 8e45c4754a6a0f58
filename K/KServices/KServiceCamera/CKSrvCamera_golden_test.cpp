// A scripted run of the whole camera frame against a reviewed trace: a
// target leaf walks across two sectors (each with its classic follow camera),
// one quake shakes the view and the camera stick turns it for 40 frames.
// Each frame's final position, target, axes, field of view and far clip are
// compared with the trace (written anew with Q_UPDATE_GOLDENS set).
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
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"
#include "cmake/qTestPaths.h"

namespace
{
// 300 steps of 0.02 s make a run of 6 s. The events are kept apart: the quake starts at frame 100,
// the leaf crosses into the second sector near frame 150, and the stick is held during frames 180
// to 219.
constexpr int c_iFrames = 300;
constexpr float c_fDt = 0.02f;
constexpr int c_iQuakeFrame = 100;
constexpr int c_iStickFirst = 180;
constexpr int c_iStickFrames = 40;

// One line per frame: position, target, X, Y, Z, field of view, far clip.
std::vector<std::vector<float>> Parse(std::string const& a_sText)
{
    std::vector<std::vector<float>> rows;
    std::istringstream lines(a_sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        std::istringstream values(sLine);
        std::vector<float> row;
        int iFrame = 0;
        // The leading frame number is read and dropped, so index 0 of a row is the position's x
        // and the nine axis values fall at 6 to 14, as the tolerance test expects.
        values >> iFrame;
        float f = 0.0f;
        // Reading stops at the end of the line or at the first text that is not a number. A
        // damaged line so gives a short row, which the row size check reports.
        while (values >> f)
        {
            row.push_back(f);
        }
        rows.push_back(row);
    }
    return rows;
}

// Wires the service by hand instead of loading a level: two tracks go through the record loader,
// then the smoothing sets, margins, sectors and quake are written straight into the public
// members.
class CameraGoldenTest : public ::testing::Test
{
protected:
    CameraGoldenTest()
    {
        // UpdateSectorChoice writes its debug text through this output without a null test, so it
        // must be set before the first frame.
        m_Service.SetSceneOutput(&m_Output);
        std::vector<IKSerializable*> table;
        kcamera::SBaseRecord base;
        // eFlagGroundContact is left out. Without it on the track, FindGroundContactOnFinalCamPos
        // returns at once, so no collision world is needed for that step.
        base.m_u32Flags = IKCamera::eFlagSmoothCamera | IKCamera::eFlagSmoothTarget | IKCamera::eFlagSecuritizeTarget |
                          CKCameraClassicTrack::eCameraStickTurns;
        // Where the level puts each camera before its track first places it.
        base.m_vPosition = CVector3(-26.0f, 2.0f, 0.0f);
        base.m_vTarget = CVector3(-20.0f, 1.5f, 0.0f);
        EXPECT_EQ(kcamera::LoadRecord(m_aTracks[0], kcamera::WriteRecord(base, kcamera::ClassicFields(), table), table),
                  1);
        // The record is reused, so whatever is not set again here is shared with the first track.
        // The 60 and 150 are what the test looks for at the end as proof that the second track's
        // view took over.
        base.m_fFov = 60.0f;
        base.m_fFar = 150.0f;
        base.m_vPosition = CVector3(4.0f, 3.0f, -2.0f);
        base.m_vTarget = CVector3(10.0f, 1.5f, 3.0f);
        std::vector<float> fields = kcamera::ClassicFields();
        fields[9] = 8.0f;  // a longer default distance
        EXPECT_EQ(kcamera::LoadRecord(m_aTracks[1], kcamera::WriteRecord(base, fields, table), table), 1);
        m_Service.PostLoad(eSerializationLevel);
        // All sets get the same values, so the trace does not depend on which set a track selects.
        // SmoothAlongAxes pairs x, y, z with the camera's own axes: stiffness is 40 sideways, 30
        // upwards and 20 in depth.
        for (unsigned u = 0; u < CKSrvCamera::c_uNbSmoothSets; ++u)
        {
            m_Service.m_avSmoothFriction[u] = CVector3(9.0f, 9.0f, 9.0f);
            m_Service.m_avSmoothStiffness[u] = CVector3(40.0f, 30.0f, 20.0f);
        }
        for (unsigned u = 0; u < CKSrvCamera::c_uNbSecuritizeSets; ++u)
        {
            // SecuritizeTarget subtracts the margins from the half extent of the view at the
            // target's depth, so they are world lengths and not fractions of the screen.
            m_Service.m_afTargetHeightOffset[u] = 1.0f;
            m_Service.m_afMarginRight[u] = 0.2f;
            m_Service.m_afMarginLeft[u] = 0.2f;
            m_Service.m_afMarginUp[u] = 0.1f;
            m_Service.m_afMarginDown[u] = 0.1f;
        }
        // In radians per second: at 0.02 s a frame the right axis may turn 0.06 radians before the
        // anti-twist step can engage.
        m_Service.m_fAntiTwistSpeed = 3.0f;
        // The three larger bounds come first, then the three smaller. The two boxes share the face
        // x = 0, where the leaf changes sector.
        float const afWest[6] = {0.0f, 50.0f, 100.0f, -100.0f, -50.0f, -100.0f};
        float const afEast[6] = {100.0f, 50.0f, 100.0f, 0.0f, -50.0f, -100.0f};
        MakeSector(m_aSectors[0], afWest, &m_aTracks[0], 0.5f, 1);
        MakeSector(m_aSectors[1], afEast, &m_aTracks[1], 0.8f, 3);
        m_Service.m_pModes = new CKSrvCamera::SSectorMode[1];
        // The sector searches give up when the current mode is not below this count, so only mode
        // 0 can be used.
        m_Service.m_u32NbModes = 1;
        // Linked from back to front, so that the first node can point to the second. List order is
        // search order: the west sector is asked first.
        auto* pSecond = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
        auto* pFirst = static_cast<CKSrvCamera::SSectorNode*>(g_aKFreeLists[3].Allocate());
        *pSecond = {nullptr, &m_aSectors[1]};
        *pFirst = {pSecond, &m_aSectors[0]};
        m_Service.m_pModes[0] = {pFirst, 2};
        m_Service.m_pDefaultTarget = &m_Leaf;

        m_Quake.m_pAmplitudeKeys = new CKCameraQuakeDatas::SKey[2]{{0.3f, 0.2f}, {0.6f, 0.1f}};
        m_Quake.m_u32NbAmplitudeKeys = 2;
        m_Quake.m_pFrequencyKeys = new CKCameraQuakeDatas::SKey[1]{{0.6f, 6.0f}};
        m_Quake.m_u32NbFrequencyKeys = 1;
        m_Quake.m_fAmplitudeScale = 1.0f;
    }
    static void MakeSector(CKCameraSector& a_rSector, float const* a_pfBox, IKCamera* a_pTrack, float a_fDuration,
                           uint8_t a_u8Kind)
    {
        // The size comes from the destination, as a_pfBox is only a pointer; the caller's array
        // must hold at least as many floats as m_afBox.
        std::memcpy(a_rSector.m_afBox, a_pfBox, sizeof a_rSector.m_afBox);
        a_rSector.m_ppTracks = new IKCamera*[1]{a_pTrack};
        a_rSector.m_u32NbTracks = 1;
        a_rSector.m_fTransitionDuration = a_fDuration;
        a_rSector.m_u8TransitionKind = a_u8Kind;
        // Both sector searches skip a sector that is not active.
        a_rSector.m_u8Flags = CKCameraSector::eFlagActive;
    }
    // Along a gentle curve from x = -20 to x = 20, facing where it goes.
    void PlaceLeaf(int a_iFrame)
    {
        // Dividing by 299 puts frame 0 at x = -20 and frame 299 at exactly x = 20.
        float const fT = float(a_iFrame) / float(c_iFrames - 1);
        CVector3 const vPosition{-20.0f + 40.0f * fT, 0.5f * std::sin(float(a_iFrame) * 0.05f), 10.0f * fT * fT};
        // The derivative of the path in x and z: 40 for x and 20 * fT for z. The bobbing in y is
        // left out, so the forward vector stays level and at right angles to the up vector, and
        // the cross product below has unit length.
        CVector3 const vForward = KCam::Normalized(CVector3{40.0f, 0.0f, 20.0f * fT});
        LwMatrix& m = m_Leaf.WorldMatrix();
        m.pos = vPosition;
        m.up = CVector3(0.0f, 1.0f, 0.0f);
        m.at = vForward;
        m.right = KCam::Cross(CVector3(0.0f, 1.0f, 0.0f), vForward);
    }

    kwn::CLoadingWorld m_W;
    kcamera::CQuietOutput m_Output;
    kcamera::CScriptedSticks m_Sticks;
    CKSrvCameraService m_Service;
    CKCameraClassicTrack m_aTracks[2];
    CKCameraSector m_aSectors[2];
    CKCameraQuakeDatas m_Quake;
    CSGLeaf m_Leaf;
};
}  // namespace

TEST_F(CameraGoldenTest, ThreeHundredFramesAcrossTwoSectorsWithAQuakeAndTheStick)
{
    // A fixed seed makes any std::rand value drawn during the run repeat from one run to the next.
    std::srand(136);
    // The leaf must stand in the west box before the service starts, or the first track would not
    // be the one chosen.
    PlaceLeaf(0);
    m_Service.UpdateInitialize();
    ASSERT_EQ(m_Service.m_pActiveCamera, &m_aTracks[0]);
    std::string sTrace;
    int iSwitchFrame = -1;
    float fLargestQuakeOffset = 0.0f;
    for (int i = 0; i < c_iFrames; ++i)
    {
        // The leaf moves and the quake starts before UpdateFrame, so each trace line shows the
        // view computed from that same frame's input.
        PlaceLeaf(i);
        if (i == c_iQuakeFrame)
        {
            m_Service.Quake(&m_Quake);
        }
        m_Sticks.m_Camera = {i >= c_iStickFirst && i < c_iStickFirst + c_iStickFrames ? 0.7f : 0.0f, 0.0f};
        IKCamera* pBefore = m_Service.m_pActiveCamera;
        m_Service.UpdateFrame(c_fDt);
        // Only the first change is kept. Without any change the value stays -1 and fails the lower
        // bound below.
        if (pBefore != m_Service.m_pActiveCamera && iSwitchFrame < 0)
        {
            iSwitchFrame = i;
        }
        fLargestQuakeOffset = std::fmax(fLargestQuakeOffset, std::fabs(m_Service.m_fQuakeOffsetX));
        CKSrvCamera const& s = m_Service;
        char szLine[512];
        std::snprintf(szLine, sizeof szLine,
                      "%3d %.6f %.6f %.6f %.6f %.6f %.6f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.7f %.5f %.5f\n", i,
                      double(s.m_vCurrentPosition.x), double(s.m_vCurrentPosition.y), double(s.m_vCurrentPosition.z),
                      double(s.m_vFinalTarget.x), double(s.m_vFinalTarget.y), double(s.m_vFinalTarget.z),
                      double(s.m_vCurrentRight.x), double(s.m_vCurrentRight.y), double(s.m_vCurrentRight.z),
                      double(s.m_vCurrentUp.x), double(s.m_vCurrentUp.y), double(s.m_vCurrentUp.z),
                      double(s.m_vCurrentAt.x), double(s.m_vCurrentAt.y), double(s.m_vCurrentAt.z),
                      double(s.m_fFinalFieldOfView), double(s.m_fFinalFarClip));
        sTrace += szLine;
    }
    // What a reviewer checks in the trace: the switch when the leaf crosses
    // x = 0 (frame 149.5 of the walk), the new track's view, the quake.
    EXPECT_EQ(m_Service.m_pActiveCamera, &m_aTracks[1]);
    // Frame 149 has the leaf at x = -0.067 and frame 150 at x = 0.067; the range leaves some
    // frames of slack around that crossing.
    EXPECT_GE(iSwitchFrame, 148);
    EXPECT_LE(iSwitchFrame, 151);
    EXPECT_FLOAT_EQ(m_Service.m_fFinalFieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(m_Service.m_fFinalFarClip, 150.0f);
    EXPECT_GT(fLargestQuakeOffset, 0.0f);
    // The quake began at frame 100, so it has 200 frames, or 4 s, to run out and clear its flag.
    EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagQuake);

    std::string const sPath = std::string(Q_TEST_SOURCE_DIR) + "/testdata/CameraTrace300.txt";
    char const* szUpdate = std::getenv("Q_UPDATE_GOLDENS");
    // Unset, empty and "0" all leave the stored trace alone.
    if (szUpdate && *szUpdate && std::string(szUpdate) != "0")
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is opened again for reading below.
        std::ofstream(sPath) << sTrace;
    }
    std::ifstream file(sPath);
    std::stringstream expected;
    // A missing or empty file leaves no rows, so the count check fails and prints the path.
    expected << file.rdbuf();
    // The new trace is parsed from its text too, so both sides carry the same rounding to printed
    // decimals.
    std::vector<std::vector<float>> const got = Parse(sTrace);
    std::vector<std::vector<float>> const want = Parse(expected.str());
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
