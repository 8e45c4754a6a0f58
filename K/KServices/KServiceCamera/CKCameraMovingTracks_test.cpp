// The path, spy, ballistic and first-person tracks on a service the test
// drives: distance and wrap, roll keys, target modes; the spy's actions and
// following; the ballistic frame; the first-person turn and tilt limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCamera/CKCameraBalistTrack.h"
#include "K/KServices/KServiceCamera/CKCameraFirstPersonTrack.h"
#include "K/KServices/KServiceCamera/CKCameraFixTrack.h"
#include "K/KServices/KServiceCamera/CKCameraPathTrack.h"
#include "K/KServices/KServiceCamera/CKCameraSpyTrack.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;

// A straight line along +x from (0, 1, 0), 10 long.
void MovingTracksLine(CKLine& a_rLine, float a_fLength = 10.0f)
{
    // The segment count, total length and segment lengths are filled by hand and have to agree
    // with the two points. With a length of 0 the points coincide, which the wrap test uses after
    // setting the segment count to 0 as well.
    a_rLine.m_ui8SegmentCount = 1;
    a_rLine.m_fTotalLength = a_fLength;
    a_rLine.m_Points = {{0, 1, 0}, {a_fLength, 1, 0}};
    a_rLine.m_SegmentLengths = {a_fLength};
}

// Stands in the pages as the game manager, so a test can flip the answer the first-person tilt
// asks for on each update.
class CMovingTracksGame : public CDefaultGameManager
{
public:
    bool ExtIsPadUpDownInverted() override { return m_bInverted; }
    bool m_bInverted = false;
};

// Wires a service, an input dictionary and a game manager together by hand, so the tests can call
// a track's Start and Update directly and set what it reads in between. The spy and first-person
// fixtures build on it.
struct MovingTracksTest : ::testing::Test
{
    MovingTracksTest()
    {
        m_Service.SetSceneOutput(&m_Output);
        m_Dico.m_u8ActionCount = 7;
        // An identity map: action n reads state n, so the numbers given to Actions are the action
        // numbers themselves.
        m_Dico.m_pIndexes = new uint8_t[7]{0, 1, 2, 3, 4, 5, 6};
        m_Dico.m_pInput = &m_Input;
        m_Input.m_pStates = m_au8Actions;
        m_Graphics.m_World.m_pPages->SetKGameManager(&m_Game);
    }
    ~MovingTracksTest() override
    {
        // Members are destroyed in reverse order of declaration, so m_Game goes before the pages
        // inside m_Graphics; its pointer is taken out first. The states pointer leads into an
        // array of this fixture, not to the heap, and is taken back from m_Input for the same
        // reason.
        m_Graphics.m_World.m_pPages->SetKGameManager(nullptr);
        m_Input.m_pStates = nullptr;
    }
    void Actions(std::vector<uint8_t> const& a_Pressed, uint8_t a_u8Strength = 255)
    {
        // Clearing first makes each call state the whole set of pressed actions, so an empty list
        // releases everything.
        std::memset(m_au8Actions, 0, sizeof m_au8Actions);
        for (uint8_t u : a_Pressed)
        {
            m_au8Actions[u] = a_u8Strength;
        }
    }

    kgl::CGraphicWorld m_Graphics;
    kcamera::CQuietOutput m_Output;
    kcamera::CScriptedSticks m_Sticks;
    CMovingTracksGame m_Game;
    CKSrvCameraService m_Service;
    CSGLeaf m_Leaf;
    CKInput m_Input;
    CKInputDico m_Dico;
    uint8_t m_au8Actions[7] = {};
};

// ---- Path track ----

TEST_F(MovingTracksTest, PathDistanceRunsBelowZeroWithoutLoopAndWrapsWithIt)
{
    struct SCase
    {
        uint8_t m_u8Mode;
        float m_fStart, m_fSpeed, m_fDt;
        float m_fDistance;
    };
    // Distance is start + speed x dt on a line of 10. Without the loop 8 + 4 = 12 stops at 10, yet
    // -2 stays -2. With mode 4 it wraps both ways: 1 - 3 = -2 becomes 8, 25 becomes 5 after two
    // whole lengths, and -30 lands on 0.
    SCase const aCases[] = {
        {0, 0.0f, -2.0f, 1.0f, -2.0f},  // only the far end is limited
        {0, 8.0f, 4.0f, 1.0f, 10.0f},
        {4, 6.0f, 4.0f, 1.0f, 0.0f},    // exactly the length wraps to 0
        {4, 6.0f, 5.0f, 1.0f, 1.0f},
        {4, 1.0f, -3.0f, 1.0f, 8.0f},
        {4, 0.0f, 25.0f, 1.0f, 5.0f},
        {4, 0.0f, -30.0f, 1.0f, 0.0f},
    };
    CKLine line;
    MovingTracksLine(line);
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << int(c.m_u8Mode) << " " << c.m_fStart << " " << c.m_fSpeed);
        CKCameraPathTrack track;
        track.m_pPath = &line;
        track.m_u8Mode = c.m_u8Mode | 1;  // a fixed point: the position alone is checked
        track.m_fSpeed = c.m_fSpeed;
        track.m_fDistance = c.m_fStart;
        track.Update(c.m_fDt);
        EXPECT_FLOAT_EQ(track.m_fDistance, c.m_fDistance);
        // The line starts at x = 0 and runs along +x, so x equals the distance. That holds for -2
        // as well: the line is carried on past its start point.
        EXPECT_NEAR(track.m_vPosition.x, c.m_fDistance, 1e-5);
    }
}

// A sampled spline in its level layout: 1 segment, length 6, sampling step,
// a byte, the control points, then the samples (0,0,0) (2,0,0) (2,2,0) (4,2,0).
kcamera::Bytes MovingTracksSplineBytes()
{
    CKTestMemFile file;
    uint8_t const u8Segments = 1;
    float const afHead[2] = {6.0f, 0.5f};
    uint8_t const u8Byte = 0;
    uint32_t const u32Controls = 1;
    CVector3 const vControl{1, 1, 1};
    uint32_t const u32Samples = 4;
    // The three pieces between the samples are 2 long each and add up to the 6 in the head, so
    // expected points can be read off by distance: 2.5 is half a unit up the second piece, at (2,
    // 0.5, 0).
    CVector3 const avSamples[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}};
    // Written field by field, since a struct written whole could bring padding into the record.
    // The order is the one the loader reads.
    file.Write(&u8Segments, 1);
    file.Write(afHead, 8);
    file.Write(&u8Byte, 1);
    file.Write(&u32Controls, 4);
    file.Write(&vControl, 12);
    file.Write(&u32Samples, 4);
    file.Write(avSamples, sizeof avSamples);
    return file.m_Bytes;
}

TEST_F(MovingTracksTest, LoopedPathTrackRidesALoadedSpline)
{
    std::vector<IKSerializable*> table;
    CKSpline4L spline;
    ASSERT_EQ(kcamera::LoadRecord(spline, MovingTracksSplineBytes(), table), 1);
    ASSERT_EQ(spline.GetTotalLenght(), 6.0f);
    struct SCase
    {
        float m_fSpeed;
        std::vector<CVector3> m_Positions;  // after each second
        std::vector<float> m_Distances;
    };
    // At 2.5 a second the distances are 2.5, 5 and 7.5 - 6 = 1.5; 5 lies one unit into the last
    // piece, at (3, 2, 0). At -4 the first step gives -4 + 6 = 2 and the second 2 - 4 + 6 = 4,
    // which are the two corners.
    SCase const aCases[] = {
        {2.5f, {{2, 0.5f, 0}, {3, 2, 0}, {1.5f, 0, 0}}, {2.5f, 5.0f, 1.5f}},
        {3.0f, {{2, 1, 0}, {0, 0, 0}}, {3.0f, 0.0f}},     // exactly the length: back to the start
        {-4.0f, {{2, 0, 0}, {2, 2, 0}}, {6.0f - 4.0f, 6.0f - 2.0f}},  // backwards round the loop
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fSpeed);
        CKCameraPathTrack track;
        track.m_pPath = &spline;
        track.m_u8Mode = CKCameraPathTrack::eModeLoop | 3;
        track.m_fSpeed = c.m_fSpeed;
        // One unit along the third axis of the path's frame and nothing along the others, so the
        // target must lie exactly 1 away and square to the tangent. The checks below hold for
        // either side of the path.
        track.m_vTargetOffset = {0, 0, 1};
        track.Start(nullptr);
        EXPECT_EQ(track.m_vPosition, CVector3(0, 0, 0));
        for (size_t u = 0; u < c.m_Positions.size(); ++u)
        {
            track.Update(1.0f);
            EXPECT_FLOAT_EQ(track.m_fDistance, c.m_Distances[u]) << u;
            EXPECT_NEAR(track.m_vPosition.x, c.m_Positions[u].x, 1e-5) << u;
            EXPECT_NEAR(track.m_vPosition.y, c.m_Positions[u].y, 1e-5) << u;
            EXPECT_NEAR(track.m_vPosition.z, c.m_Positions[u].z, 1e-5) << u;
            // The target stands one unit across the path, level with the camera when the path is level.
            CVector3 const vAcross = Sub(track.m_vTarget, track.m_vPosition);
            EXPECT_NEAR(Length(vAcross), 1.0f, 1e-5) << u;
            CVector3 vTangent;
            // The tangent is asked for again at the distance the track reached, so the right angle
            // is checked against the piece the camera is on now, not the one it started from.
            spline.GetPositionOnPath(track.m_fDistance, &vTangent);
            EXPECT_NEAR(Dot(vAcross, vTangent), 0.0f, 1e-5) << u;
        }
    }
}

TEST_F(MovingTracksTest, PathWrapEndsForAnyLengthOrDistance)
{
    // Adding or taking away the length would never end on these.
    float const fInf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        float m_fDistance, m_fLength, m_fWrapped;
    };
    // A length that is zero, negative or NaN gives 0, and so does a distance that is not finite.
    // The tiny negative case is about rounding: -1e-9 + 10 is exactly 10 in a float, which is the
    // length itself and has to come out as 0, not 10.
    SCase const aCases[] = {
        {3.0f, 0.0f, 0.0f},  {3.0f, -4.0f, 0.0f}, {fInf, 10.0f, 0.0f}, {-fInf, 10.0f, 0.0f},
        {std::nanf(""), 10.0f, 0.0f}, {3.0f, std::nanf(""), 0.0f}, {1e30f, 10.0f, std::fmod(1e30f, 10.0f)},
        {-1e-9f, 10.0f, 0.0f}, {12.5f, 10.0f, 2.5f},
    };
    for (SCase const& c : aCases)
    {
        float const f = KCam::WrapOnLoop(c.m_fDistance, c.m_fLength);
        EXPECT_FLOAT_EQ(f, c.m_fWrapped) << c.m_fDistance << " " << c.m_fLength;
    }
    // A looped track on a path of length 0 keeps parameter 0 and its start point.
    CKLine empty;
    MovingTracksLine(empty, 0.0f);
    empty.m_ui8SegmentCount = 0;
    CKCameraPathTrack track;
    track.m_pPath = &empty;
    track.m_u8Mode = CKCameraPathTrack::eModeLoop | 1;
    track.m_fSpeed = 5.0f;
    // Speed 5 over 300 steps of 0.02 s would cover 30 units, so a distance that built up instead
    // of being wrapped would show clearly.
    for (int i = 0; i < 300; ++i)
    {
        track.Update(0.02f);
    }
    EXPECT_EQ(track.m_fDistance, 0.0f);
    EXPECT_EQ(track.m_vPosition, CVector3(0, 1, 0));
}

TEST_F(MovingTracksTest, PathRollFollowsItsKeys)
{
    using K = CKCameraPathTrack::SRollKey;
    struct SCase
    {
        std::vector<K> m_Keys;
        float m_fElapsed;
        float m_fRoll;
    };
    // Between two keys the roll is linear: halfway from 0.2 to 0.6 is 0.4, and halfway from 0.6 to
    // -1 is -0.2. Before the first key there is nothing to blend from, so its own roll is used;
    // after the last key that one is held.
    SCase const aCases[] = {
        {{}, 1.0f, 0.0f},
        {{{1, 0.5f}}, 0.0f, 0.5f},
        {{{1, 0.5f}}, 2.0f, 0.5f},                       // after the last key
        {{{1, 0.2f}, {3, 0.6f}}, 2.0f, 0.4f},            // interpolated from the previous key
        {{{1, 0.2f}, {3, 0.6f}}, 3.0f, 0.6f},
        {{{1, 0.2f}, {3, 0.6f}}, 1.0f, 0.2f},            // the first key with time >= elapsed
        {{{1, 0.2f}, {3, 0.6f}, {4, -1}}, 3.5f, -0.2f},
        {{{1, 0.2f}, {1, 0.9f}}, 1.0f, 0.2f},            // the first key at that time
        {{{0, 0.2f}, {1, 0.2f}, {2, 0.8f}}, 0.5f, 0.2f}, // equal values
    };
    for (SCase const& c : aCases)
    {
        CKCameraPathTrack track;
        track.m_RollKeys = c.m_Keys;
        // Keys and elapsed time are set directly and no Update runs, so the roll is shown to
        // depend on these two alone.
        track.m_fElapsed = c.m_fElapsed;
        EXPECT_NEAR(track.GetRollAngle(), c.m_fRoll, 1e-6) << c.m_Keys.size() << " keys at " << c.m_fElapsed;
    }
}

TEST_F(MovingTracksTest, PathTargetModes)
{
    CKLine line;
    MovingTracksLine(line);
    struct SCase
    {
        uint8_t m_u8Mode;
        CVector3 m_vTarget;
    };
    // At distance 4: position (4, 1, 0), tangent +x. Targeted (7, 0, 7), height 2, offset (1, 2, 3).
    SCase const aCases[] = {
        {0, {7, 2, 7}},
        {1, {1, 4, 3}},
        {2, {5, 3, 3}},
        // In the path's frame: right = the tangent, up = y, forward = right x up or up x right.
        {3, {4 + 1, 1 + 2, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(int(c.m_u8Mode));
        CKCameraPathTrack track;
        track.m_pPath = &line;
        track.m_u8Mode = c.m_u8Mode;
        track.m_fSpeed = 4.0f;
        // The height counts in modes 0 and 1: 0 + 2 = 2 over the targeted position, 2 + 2 = 4 over
        // the fixed point. Mode 2 adds the offset alone to the camera, (4, 1, 0) + (1, 2, 3) = (5,
        // 3, 3), and mode 3 lays it along the path's frame, also without the height.
        track.m_fTargetHeight = 2.0f;
        track.m_vTargetOffset = {1, 2, 3};
        m_Service.m_vTargetedPosition = {7, 0, 7};
        // Start puts the track at distance 0, and one second at speed 4 then brings it to x = 4,
        // where the expected targets were worked out.
        track.Start(nullptr);
        EXPECT_EQ(track.m_fDistance, 0.0f);
        track.Update(1.0f);
        EXPECT_EQ(track.m_vPosition, CVector3(4, 1, 0));
        EXPECT_NEAR(track.m_vTarget.x, c.m_vTarget.x, 1e-5);
        EXPECT_NEAR(track.m_vTarget.y, c.m_vTarget.y, 1e-5);
        if (c.m_u8Mode == 3)
        {
            EXPECT_NEAR(std::fabs(track.m_vTarget.z), 3.0f, 1e-5) << "the forward axis is horizontal, across the path";
        }
        else
        {
            EXPECT_NEAR(track.m_vTarget.z, c.m_vTarget.z, 1e-5);
        }
    }
}

TEST_F(MovingTracksTest, PathRecordChecksItsPathKeysAndMode)
{
    CKLine line;
    MovingTracksLine(line);
    CKCameraFixTrack notAPath;
    // A handle in a record is an index into this table. The fix track is there as an object that
    // can be serialized but is of the wrong class for a path.
    std::vector<IKSerializable*> table = {&line, &notAPath};
    CKCameraPathTrack saved;
    saved.m_pPath = &line;
    saved.m_fSpeed = 2.0f;
    saved.m_RollKeys = {{1, 0.5f}, {2, 1.0f}};
    saved.m_vTargetOffset = {1, 2, 3};
    saved.m_u8Mode = 5;
    kcamera::Bytes const bytes = kcamera::SaveRecord(saved, table);
    CKCameraPathTrack loaded;
    ASSERT_EQ(kcamera::LoadRecord(loaded, bytes, table), 1);
    EXPECT_EQ(loaded.m_pPath, &line);
    ASSERT_EQ(loaded.m_RollKeys.size(), 2u);
    EXPECT_EQ(loaded.m_RollKeys[1].m_fRoll, 1.0f);
    EXPECT_EQ(kcamera::SaveRecord(loaded, table), bytes);
    // Each shorter prefix must be refused, down to the empty one. The mode is the last byte, so
    // even a record short by one byte has lost a field.
    for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
    {
        CKCameraPathTrack cut;
        EXPECT_EQ(kcamera::LoadRecord(cut, kcamera::Bytes(bytes.begin(), bytes.begin() + long(uCut)), table), 0) << uCut;
    }
    // From the end: mode (1), offset (12), keys (16), count (4), then the three floats.
    size_t const uMode = bytes.size() - 1;
    // Two keys of 8 bytes make the 16. Counting back from the key count, the target height is at
    // -4, the speed at -8 and the distance at -12; the first key's time starts at +4, straight
    // after the count.
    size_t const uCount = uMode - 12 - 16 - 4;
    struct SCase
    {
        char const* m_szWhat;
        size_t m_uAt;
        std::vector<unsigned char> m_Bytes;
        int m_iLoaded;
    };
    auto const f32 = [](float a_f) {
        std::vector<unsigned char> b(4);
        std::memcpy(b.data(), &a_f, 4);
        return b;
    };
    auto const u32 = [](uint32_t a_u) {
        std::vector<unsigned char> b(4);
        std::memcpy(b.data(), &a_u, 4);
        return b;
    };
    // Modes 6 and 7 are the loop bit with target modes 2 and 3, so they load; 8 and 0xFF have bits
    // above those and are refused. The huge key count promises far more keys than the bytes that
    // follow can hold.
    std::vector<SCase> const cases = {
        {"mode 7", uMode, {7}, 1},
        {"mode 6", uMode, {6}, 1},
        {"mode 0xFF", uMode, {0xFF}, 0},
        {"mode 8", uMode, {8}, 0},
        {"key count 0xFFFFFFFF", uCount, u32(0xFFFFFFFF), 0},
        {"NaN speed", uCount - 8, f32(std::nanf("")), 0},
        {"NaN distance", uCount - 12, f32(std::nanf("")), 0},
        {"infinite key time", uCount + 4, f32(std::numeric_limits<float>::infinity()), 0},
    };
    for (SCase const& c : cases)
    {
        // A fresh copy for each case, so one field at a time is wrong and a refusal can be put
        // down to it.
        kcamera::Bytes bad = bytes;
        std::copy(c.m_Bytes.begin(), c.m_Bytes.end(), bad.begin() + long(c.m_uAt));
        CKCameraPathTrack track;
        EXPECT_EQ(kcamera::LoadRecord(track, bad, table), c.m_iLoaded) << c.m_szWhat;
    }
    // No keys at all: a roll of 0.
    CKCameraPathTrack noKeys;
    noKeys.m_pPath = &line;
    CKCameraPathTrack noKeysLoaded;
    // A key left in the track beforehand shows that loading replaces the list: were the loaded
    // keys appended, this one would survive and give a roll of 1.
    noKeysLoaded.m_RollKeys = {{0, 1}};
    ASSERT_EQ(kcamera::LoadRecord(noKeysLoaded, kcamera::SaveRecord(noKeys, table), table), 1);
    EXPECT_TRUE(noKeysLoaded.m_RollKeys.empty());
    EXPECT_EQ(noKeysLoaded.GetRollAngle(), 0.0f);
    // The path's handle naming an object that is not a path.
    std::vector<IKSerializable*> swapped = {&notAPath, &line};
    CKCameraPathTrack wrongLoaded;
    EXPECT_EQ(kcamera::LoadRecord(wrongLoaded, bytes, swapped), 0);
}

// Records written by hand, each field its own value, so a pair swapped in both
// Load and Save shows.
TEST_F(MovingTracksTest, HandWrittenRecordsPutEachFieldInItsPlace)
{
    CKLine line;
    MovingTracksLine(line);
    std::vector<IKSerializable*> table = {&line};
    kcamera::SBaseRecord const base;
    // The size written follows the type of the argument, so callers spell out uint32_t or uint8_t;
    // a plain int literal would put four bytes where the mode takes one.
    auto const Append = [](kcamera::Bytes& a_rBytes, auto a_Value) {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
        a_rBytes.insert(a_rBytes.end(), p, p + sizeof a_Value);
    };

    // Path (handle 0), distance, speed, target height, two keys, target offset, mode.
    kcamera::Bytes pathBytes = kcamera::WriteRecord(base, {}, table);
    Append(pathBytes, uint32_t(0));
    for (float f : {1.0f, 2.0f, 3.0f})
    {
        Append(pathBytes, f);
    }
    Append(pathBytes, uint32_t(2));
    // The seven floats are two keys of time and roll, (4, 5) and (6, 7), then the target offset
    // (8, 9, 10).
    for (float f : {4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f})
    {
        Append(pathBytes, f);
    }
    Append(pathBytes, uint8_t(5));
    CKCameraPathTrack path;
    ASSERT_EQ(kcamera::LoadRecord(path, pathBytes, table), 1);
    EXPECT_EQ(path.m_pPath, &line);
    EXPECT_EQ(path.m_fDistance, 1.0f);
    EXPECT_EQ(path.m_fSpeed, 2.0f);
    EXPECT_EQ(path.m_fTargetHeight, 3.0f);
    ASSERT_EQ(path.m_RollKeys.size(), 2u);
    EXPECT_EQ(path.m_RollKeys[0].m_fTime, 4.0f);
    EXPECT_EQ(path.m_RollKeys[0].m_fRoll, 5.0f);
    EXPECT_EQ(path.m_RollKeys[1].m_fTime, 6.0f);
    EXPECT_EQ(path.m_RollKeys[1].m_fRoll, 7.0f);
    EXPECT_EQ(path.m_vTargetOffset, CVector3(8, 9, 10));
    EXPECT_EQ(path.m_u8Mode, 5);

    CKCameraSpyTrack spy;
    // The list holds the floats that follow the base part, in record order. The values run on from
    // class to class, so a field that got its neighbour's number is off by one.
    ASSERT_EQ(kcamera::LoadRecord(spy, kcamera::WriteRecord(base, {11, 12, 13, 14, 15, 16}, table), table), 1);
    EXPECT_EQ(spy.m_fFirstHeight, 11.0f);
    EXPECT_EQ(spy.m_fSecondHeight, 12.0f);
    EXPECT_EQ(spy.m_fTargetFollowSpeed, 13.0f);
    EXPECT_EQ(spy.m_fCameraSpeed, 14.0f);
    EXPECT_EQ(spy.m_fBrakingPercentage, 15.0f);
    EXPECT_EQ(spy.m_fElevation, 16.0f);

    CKCameraBalistTrack ballistic;
    ASSERT_EQ(kcamera::LoadRecord(ballistic, kcamera::WriteRecord(base, {17, 18, 19, 20}, table), table), 1);
    EXPECT_EQ(ballistic.m_fSideOffset, 17.0f);
    EXPECT_EQ(ballistic.m_fUpOffset, 18.0f);
    EXPECT_EQ(ballistic.m_fForwardDistance, 19.0f);
    EXPECT_EQ(ballistic.GetAboveGroundHeight(), 20.0f);

    CKCameraFirstPersonTrack eye;
    ASSERT_EQ(kcamera::LoadRecord(eye, kcamera::WriteRecord(base, {21, 22, 23}, table), table), 1);
    EXPECT_EQ(eye.m_fEyeHeight, 21.0f);
    EXPECT_EQ(eye.m_fTurnSpeed, 22.0f);
    EXPECT_EQ(eye.m_fTiltSpeed, 23.0f);
}

// ---- Spy track ----

struct SpyTrackTest : MovingTracksTest
{
    SpyTrackTest()
    {
        m_Track.m_fFirstHeight = 2.0f;
        m_Track.m_fSecondHeight = 6.0f;
        m_Track.m_fTargetFollowSpeed = 3.0f;
        m_Track.m_fCameraSpeed = 4.0f;
        m_Track.m_fBrakingPercentage = 50.0f;
        m_Track.m_fElevation = 0.0f;
        m_Leaf.WorldMatrix().pos = {0, 0, 0};
        m_Service.m_pTargetLeaf = &m_Leaf;
        m_Service.m_vFinalTarget = {0, 0, 0};
        m_Service.m_pInputDico = &m_Dico;
        // Start comes after the leaf, the final target and the dictionary are in the service,
        // since the track takes its first pose from there. The position is then handed back to the
        // service, as Frame does after every step.
        m_Track.Start(nullptr);
        m_Service.m_vCurrentPosition = m_Track.m_vPosition;
    }
    // This runs before the base fixture's members go, and the dictionary is declared after the
    // service and so destroyed first; the service must not hold its address by then.
    ~SpyTrackTest() override { m_Service.m_pInputDico = nullptr; }
    // One step of the track, with the result copied into the service so that the next Update finds
    // the camera where this one left it. Leaving out the copy would give the track a stale current
    // position.
    void Frame(float a_fDt = 0.1f)
    {
        m_Track.Update(a_fDt);
        m_Service.m_vCurrentPosition = m_Track.m_vPosition;
    }
    CKCameraSpyTrack m_Track;
};

TEST_F(SpyTrackTest, ElevationTurnsTheHeightAboutX)
{
    m_Track.m_fElevation = 30.0f;
    float const a = 30.0f * 0.01745329f;
    CVector3 const t{1, 2, 3};
    // With 30 degrees y is 1.5 + 7 x 0.866 = 7.562. The z below takes that result, not the 7 it
    // came from: 2.598 - 0.5 x 7.562 = -1.183. The order of the two lines therefore matters.
    float const y = std::sin(a) * 3 + (2 + 5) * std::cos(a);
    float const z = std::cos(a) * 3 - std::sin(a) * y;  // from the new y
    CVector3 const p = m_Track.Elevated(t, 5.0f);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

TEST_F(SpyTrackTest, ActionsTakePrecedenceInOrder)
{
    struct SCase
    {
        std::vector<uint8_t> m_Pressed;
        CVector3 m_vMove;  // of target and position over one frame of 0.1 s at full strength (k = 0.4)
        float m_fHeightGoal;
    };
    // A slide is camera speed 4 x 0.1 s = 0.4. Where two opposite actions are held, 0 wins over 1
    // and 3 wins over 2, while 0 and 3 lie on different axes and add up. Actions 5 and 6 choose
    // the second or first height as the goal and suppress the slides for that frame.
    SCase const aCases[] = {
        {{0, 1}, {0, 0, -0.4f}, 2.0f},
        {{1}, {0, 0, 0.4f}, 2.0f},
        {{2, 3}, {0.4f, 0, 0}, 2.0f},
        {{2}, {-0.4f, 0, 0}, 2.0f},
        {{0, 3}, {0.4f, 0, -0.4f}, 2.0f},
        {{5, 6, 0}, {0, 0, 0}, 6.0f},  // 5 beats 6 and the slides
        {{6, 1}, {0, 0, 0}, 2.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Pressed.size() << " first " << int(c.m_Pressed[0]));
        // The cases share one track, so each starts afresh; otherwise a height goal or a stopped
        // smoother from the case before would leak in.
        m_Track.Start(nullptr);
        m_Service.m_vCurrentPosition = m_Track.m_vPosition;
        CVector3 const vTarget = m_Track.m_vTarget;
        CVector3 const vPosition = m_Track.m_vPosition;
        Actions(c.m_Pressed);
        Frame();
        EXPECT_EQ(m_Track.m_Height.m_fTarget, c.m_fHeightGoal);
        EXPECT_EQ(m_Track.m_SmoothedTarget.m_fSpeed, 0.0f) << "following stops";
        if (c.m_Pressed[0] >= 5)
        {
            // The height moves at the camera speed too: towards 6 it climbs from 2 to 2.4 in one
            // frame, and towards 2 it is already there. With an elevation of 0 and the leaf at y =
            // 0 the camera's y is the height itself.
            float const fHeight = c.m_fHeightGoal > 2.0f ? 2.0f + 0.4f : 2.0f;
            EXPECT_FLOAT_EQ(m_Track.m_Height.m_fCurrent, fHeight);
            EXPECT_FLOAT_EQ(m_Track.m_vPosition.y, fHeight);
            continue;
        }
        EXPECT_NEAR(m_Track.m_vTarget.x - vTarget.x, c.m_vMove.x, 1e-6);
        EXPECT_NEAR(m_Track.m_vTarget.z - vTarget.z, c.m_vMove.z, 1e-6);
        EXPECT_NEAR(m_Track.m_vPosition.x - vPosition.x, c.m_vMove.x, 1e-6);
        EXPECT_NEAR(m_Track.m_vPosition.z - vPosition.z, c.m_vMove.z, 1e-6);
    }
}

TEST_F(SpyTrackTest, FollowingStopsOnSlidesAndResumesOnActionFour)
{
    m_Leaf.WorldMatrix().pos = {10, 0, 0};
    Frame();
    Actions({1});
    Frame();
    CVector3 const vSlid = m_Track.m_vTarget;
    Actions({});
    Frame();
    EXPECT_EQ(m_Track.m_vTarget, vSlid) << "a stopped smoother does not follow a still leaf";
    // Releasing the slide is not enough to follow again; action 4 gives both smoothers their
    // speeds back, 3 for the target and 4 for the position. The movement is checked one frame
    // later, with the action released.
    Actions({4});
    Frame();
    EXPECT_EQ(m_Track.m_SmoothedTarget.m_fSpeed, 3.0f);
    EXPECT_EQ(m_Track.m_SmoothedPosition.m_fSpeed, 4.0f);
    Actions({});
    Frame();
    EXPECT_GT(m_Track.m_vTarget.x, vSlid.x) << "following again";
}

TEST_F(SpyTrackTest, StillLeafKeepsTheSmoothersAdvancingWithBraking)
{
    for (float fBraking : {0.0f, 50.0f})
    {
        SCOPED_TRACE(fBraking);
        m_Track.m_fBrakingPercentage = fBraking;
        m_Leaf.WorldMatrix().pos = {0, 0, 0};
        m_Track.Start(nullptr);
        m_Service.m_vCurrentPosition = m_Track.m_vPosition;
        // The leaf jumps once and then stands still, so all later movement comes from the
        // smoothers working off the remaining distance.
        m_Leaf.WorldMatrix().pos = {10, 0, 0};
        Frame();
        EXPECT_NEAR(m_Track.m_vTarget.x, 0.3f, 1e-6);  // follow speed 3 over 0.1 s
        // The braking distance is a share of the way to go when the leaf moved: 50 percent of 10
        // is 5, and 0 percent means no braking at all.
        EXPECT_NEAR(m_Track.m_fTargetBraking, 10.0f * fBraking / 100.0f, 1e-5);
        float fLast = m_Track.m_vTarget.x;
        int iAdvances = 0;
        for (int i = 0; i < 200; ++i)
        {
            Frame();
            EXPECT_GE(m_Track.m_vTarget.x, fLast);
            EXPECT_LE(m_Track.m_vTarget.x, 10.0f);
            iAdvances += m_Track.m_vTarget.x > fLast;
            fLast = m_Track.m_vTarget.x;
        }
        // At 0.3 a frame the first 5 units, before braking sets in, take 17 frames. One was spent
        // above the loop, which leaves at least 16 advances here. Without braking the whole way
        // takes 34 frames, well within the 200.
        EXPECT_GT(iAdvances, 15) << "the leaf stood still; the smoothers went on";
        if (fBraking == 0.0f)
        {
            // Exact equality is meant: without braking the last step is cut to what is left, so
            // the target lands on the goal and the camera on the elevated point above it.
            EXPECT_EQ(fLast, 10.0f);
            EXPECT_EQ(m_Track.m_vPosition, m_Track.Elevated({10, 0, 0}, 2.0f));
        }
        else
        {
            // Braking starts half way and the speed decays to 0 before the goal.
            EXPECT_GT(fLast, 5.0f);
            EXPECT_LT(fLast, 10.0f);
            EXPECT_LT(m_Track.m_SmoothedTarget.m_fAcceleration, 0.0f);
            EXPECT_EQ(m_Track.m_SmoothedTarget.m_fSpeed, 0.0f);
        }
    }
}

TEST_F(SpyTrackTest, NoDictionaryReadsEveryActionAsReleasedAndFollows)
{
    // With no dictionary the update must take the same branch as with all actions released: one
    // frame of following at speed 3 gives 0.3, and the height goal stays at the first height.
    m_Service.m_pInputDico = nullptr;
    m_Leaf.WorldMatrix().pos = {10, 0, 0};
    Frame();
    EXPECT_NEAR(m_Track.m_vTarget.x, 0.3f, 1e-6);
    EXPECT_EQ(m_Track.m_Height.m_fTarget, 2.0f);
}

// ---- Ballistic track ----

TEST_F(MovingTracksTest, BallisticRidesTheLeafsFrame)
{
    LwMatrix& w = m_Leaf.WorldMatrix();
    // The world axes are turned a quarter, so right is -z and forward is +x. The target is (10, 0,
    // 20) + 1 x right + 2 x up = (10, 2, 19), and the camera is -5 along forward from it, at x =
    // 5. The local matrix differs on purpose: using it would give other numbers.
    w.right = {0, 0, -1};
    w.up = {0, 1, 0};
    w.at = {1, 0, 0};
    w.pos = {10, 0, 20};
    LwMatrix& l = m_Leaf.LocalMatrix();
    l.right = {1, 0, 0};
    l.up = {0, 1, 0};
    l.at = {0, 0, 1};
    l.pos = {1, 2, 3};
    m_Service.m_pTargetLeaf = &m_Leaf;
    CKCameraBalistTrack track;
    track.m_fSideOffset = 1.0f;
    track.m_fUpOffset = 2.0f;
    track.m_fForwardDistance = -5.0f;
    track.m_fAboveGroundHeight = 0.5f;
    EXPECT_EQ(track.GetAboveGroundHeight(), 0.5f);
    track.Start(nullptr);
    EXPECT_EQ(track.m_vTarget, CVector3(10, 2, 19));
    EXPECT_EQ(track.m_vPosition, CVector3(5, 2, 19));
    // Wiped so that Update has to work the position out by itself instead of passing on what Start
    // left.
    track.m_vPosition = {};
    track.Update(0.02f);  // ground contact off: no repair moves it
    EXPECT_EQ(track.m_vPosition, CVector3(5, 2, 19));
}

TEST_F(MovingTracksTest, BallisticUsesTheLocalMatrixForAccumulatorKindTwo)
{
    struct SCase
    {
        uint32_t m_u32Accumulator;
        CVector3 m_vTarget, m_vPosition;
    };
    // World: turned a quarter, at (10, 0, 20); local: unturned, at (1, 2, 3).
    SCase const aCases[] = {
        {2, {1 + 1, 2 + 2, 3}, {2, 4, 3 - 5}},
        {1, {10, 2, 19}, {5, 2, 19}},
        {3, {10, 2, 19}, {5, 2, 19}},
    };
    for (SCase const& c : aCases)
    {
        CGeometry geometry;
        // The values 1 and 3 frame the one that matters. As 3 shares a bit with 2 and still gives
        // the world result, the kind must be compared as a whole number; a test of that single bit
        // would fail here.
        geometry.m_ui32RenderingFlags = c.m_u32Accumulator;
        CNode node;
        node.AttachGeometry(&geometry);
        LwMatrix& w = node.WorldMatrix();
        w.right = {0, 0, -1};
        w.up = {0, 1, 0};
        w.at = {1, 0, 0};
        w.pos = {10, 0, 20};
        LwMatrix& l = node.LocalMatrix();
        l.right = {1, 0, 0};
        l.up = {0, 1, 0};
        l.at = {0, 0, 1};
        l.pos = {1, 2, 3};
        m_Service.m_pTargetLeaf = &node;
        CKCameraBalistTrack track;
        track.m_fSideOffset = 1.0f;
        track.m_fUpOffset = 2.0f;
        track.m_fForwardDistance = -5.0f;
        track.Update(0.02f);
        EXPECT_EQ(track.m_vTarget, c.m_vTarget) << c.m_u32Accumulator;
        EXPECT_EQ(track.m_vPosition, c.m_vPosition) << c.m_u32Accumulator;
        // Node and geometry live on the stack for one case. The service lets go of the node and
        // the node of its geometry before either is destroyed at the end of the block.
        m_Service.m_pTargetLeaf = nullptr;
        node.DetachAllGeometries();
    }
}

// ---- First-person track ----

struct FirstPersonTest : MovingTracksTest
{
    FirstPersonTest()
    {
        m_Track.m_fEyeHeight = 1.5f;
        m_Track.m_fTurnSpeed = 90.0f;
        m_Track.m_fTiltSpeed = 60.0f;
        // Without a start position the heading comes from final target minus current position, (0,
        // -5, 10). Flattened and normalized it is (0, 0, 1), the front that the turn test measures
        // from.
        m_Service.m_vTargetedPositionFound = {1, 0, 1};
        m_Service.m_vCurrentPosition = {1, 5, -9};
        m_Service.m_vFinalTarget = {1, 0, 1};
        m_Track.Start(nullptr);
    }
    float Elevation() const  // degrees above the horizontal
    {
        // Up is positive here, the opposite of the sign Tilt uses inside, so a view limited to 85
        // downwards reads as -85.
        CVector3 const d = Normalized(m_Track.m_vViewDirection);
        return std::asin(d.y) * 57.29578f;
    }
    CKCameraFirstPersonTrack m_Track;
};

TEST_F(FirstPersonTest, StartsAtTheEyeLookingHorizontally)
{
    EXPECT_EQ(m_Track.m_vPosition, CVector3(1, 1.5f, 1));
    EXPECT_EQ(m_Track.m_vViewDirection, CVector3(0, 0, 1));
    EXPECT_EQ(m_Track.m_vTarget, CVector3(1, 1.5f, 2));
    // The look runs from this point to the found position: (1, 0, 1) - (4, 9, 5) = (-3, -9, -4).
    // Dropping y leaves (-3, -4) of length 5, hence -0.6 and -0.8.
    CVector3 const vStart{4, 9, 5};
    m_Track.Start(&vStart);
    EXPECT_NEAR(m_Track.m_vViewDirection.x, -0.6f, 1e-6);
    EXPECT_NEAR(m_Track.m_vViewDirection.z, -0.8f, 1e-6);
    EXPECT_EQ(m_Track.m_vViewDirection.y, 0.0f);
    EXPECT_FALSE(m_Track.GetUseAntiTwistSystemOfService());
    EXPECT_TRUE(m_Track.GetCameraPositionAlwaysValidForGroundTest()) << "whatever the flags";
    EXPECT_EQ(m_Track.m_u32Flags & IKCamera::eFlagGroundContact, 0u);
}

TEST_F(FirstPersonTest, TiltStaysWithin85DegreesOfTheHorizontal)
{
    for (float fStick : {1.0f, -1.0f})
    {
        m_Track.Start(nullptr);
        m_Sticks.m_Camera = {0.0f, fStick};
        float fLast = 0.0f;
        // Each step asks for 60 x 0.05 = 3 degrees. After 28 steps the view is at 84, the next is
        // cut to 1 degree, and the rest must hold at the limit without swinging back.
        for (int i = 0; i < 200; ++i)
        {
            m_Track.Update(0.05f);
            float const fElevation = Elevation();
            EXPECT_LE(std::fabs(fElevation), 85.0f + 1e-3f) << i;
            EXPECT_GE(std::fabs(fElevation), std::fabs(fLast) - 1e-3f) << i;
            fLast = fElevation;
        }
        EXPECT_NEAR(std::fabs(fLast), 85.0f, 1e-3) << fStick;
    }
}

TEST_F(FirstPersonTest, InvertedPadFlipsThePitch)
{
    float afElevation[2];
    for (bool bInverted : {false, true})
    {
        m_Game.m_bInverted = bInverted;
        // Start levels the view again, so both passes measure from the horizontal. The test asks
        // for opposite signs and does not say which one belongs to the inverted pad.
        m_Track.Start(nullptr);
        m_Sticks.m_Camera = {0.0f, 0.5f};
        m_Track.Update(0.1f);  // 3 degrees
        afElevation[bInverted] = Elevation();
        EXPECT_NEAR(std::fabs(afElevation[bInverted]), 3.0f, 1e-3) << bInverted;
    }
    EXPECT_NEAR(afElevation[0], -afElevation[1], 1e-4);
}

TEST_F(FirstPersonTest, TurnWrapsAndTurnsAboutTheVertical)
{
    struct SCase
    {
        float m_fStickX, m_fDt;
        float m_fDegrees;  // of the turn to the left, as the matrix turns positive angles
    };
    // -(x × 90 × dt), wrapped into [0, 360): -45 → 315, 405 → 45, -720 → 0.
    SCase const aCases[] = {{0.5f, 1.0f, 315.0f}, {-1.0f, 4.5f, 45.0f}, {1.0f, 8.0f, 0.0f}, {-0.25f, 2.0f, 45.0f}};
    for (SCase const& c : aCases)
    {
        m_Track.Start(nullptr);
        m_Sticks.m_Camera = {c.m_fStickX, 0.0f};
        m_Track.Update(c.m_fDt);
        CMatrix34 turn;
        // The expected direction comes from the same matrix call as the track's, so what is
        // checked is the wrapped angle, not which way a positive angle turns.
        turn.SetRotationFromAxisAngle(g_unitYVector, c.m_fDegrees);
        CVector3 vExpected;
        CVector3 const vFront{0, 0, 1};
        turn.TransformVectors(&vExpected, &vFront, 1);
        EXPECT_NEAR(m_Track.m_vViewDirection.x, vExpected.x, 1e-5) << c.m_fStickX << " " << c.m_fDt;
        EXPECT_NEAR(m_Track.m_vViewDirection.z, vExpected.z, 1e-5) << c.m_fStickX << " " << c.m_fDt;
        // Exact, because a turn about y leaves y alone and a stick with y = 0 makes Tilt return
        // before it touches the direction.
        EXPECT_EQ(m_Track.m_vViewDirection.y, 0.0f);
        EXPECT_EQ(m_Track.m_vTarget, Add(m_Track.m_vPosition, m_Track.m_vViewDirection));
    }
}
}  // namespace
