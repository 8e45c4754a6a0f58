// The follow-path component on an owner in a real scene, stepped by fixed
// scene deltas: looping with and without ping-pong, no loop, a paused scene,
// degenerate paths and the stored form with out-of-range speeds.
#include "Common/Game/qGoCptFollowPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A straight path of length 10 along X, on an owner registered in a scene.
struct FollowPathFixture : ::testing::Test
{
    FollowPathFixture()
    {
        m_oPath.m_oPath.Clear();
        m_oPath.m_oPath.AddPoint(qCVec3(0.0f, 0.0f, 0.0f));
        m_oPath.m_oPath.AddPoint(qCVec3(4.0f, 0.0f, 0.0f));
        m_oPath.m_oPath.AddPoint(qCVec3(4.0f, 0.0f, 6.0f));
        m_oPath.SetSpeed(1.0f);
        m_oOwner.AddExistingComponent(m_oPath, "Path"_qs);
        m_oOwner.SetScene(&m_oScene);
        m_oOwner.OnGameRegister();
    }
    ~FollowPathFixture() override
    {
        m_oOwner.OnGameUnregister();
        m_oOwner.RemoveComponent(m_oPath);
        m_oOwner.SetScene(nullptr);
    }
    // One frame of the scene's clock; the owner's update gets a time whose
    // delta must not be used.
    void Frame(float a_fDelta)
    {
        m_oScene.m_tTime.Increment(a_fDelta);
        qSTime tIgnored;
        tIgnored.Increment(99.0f);
        m_oOwner.GameUpdate(tIgnored);
    }
    // Straight to a distance (one frame from the start).
    void JumpTo(float a_fDistance) { Frame(a_fDistance / m_oPath.GetSpeed()); }

    qCGameScene m_oScene;
    qCGameCallTestGo m_oOwner;
    qCGoCptFollowPath m_oPath;
};
} // namespace

TEST_F(FollowPathFixture, RegistrationMeasuresAndTheOwnerUpdatesIt)
{
    EXPECT_FLOAT_EQ(m_oPath.GetPathLength(), 10.0f);
    EXPECT_EQ(m_oPath.GetDistance(), 0.0f);
    EXPECT_EQ(m_oPath.GetDirection(), 1);
    EXPECT_EQ(m_oOwner.GetUpdatableComponents().GetFirst(), &m_oPath);
    Frame(0.5f);
    Frame(2.0f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 2.5f) << "the scene's delta, not the argument's";
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(2.5f, 0.0f, 0.0f));
    Frame(0.0f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 2.5f) << "a paused scene leaves the point";
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(2.5f, 0.0f, 0.0f));
}

TEST_F(FollowPathFixture, LoopAndPingPongCases)
{
    struct Case
    {
        char const* szName;
        bool bLoop, bPingPong;
        float fFirst, fSecond;                          // two frames' deltas at speed 1
        float fDistance;                                // after both
        int iDirection;
        qCVec3 vPoint;
    } const aCases[] = {
        // L − 0.1 → L + 0.3: the overshoot carries into the next lap.
        {"loop", true, false, 9.9f, 0.4f, 0.3f, 1, qCVec3(0.3f, 0.0f, 0.0f)},
        {"loop, exactly the end", true, false, 9.0f, 1.0f, 0.0f, 1, qCVec3(0.0f, 0.0f, 0.0f)},
        // The turn happens on the frame that reaches the end, clamped there.
        {"ping-pong turns", true, true, 9.9f, 0.4f, 10.0f, -1, qCVec3(4.0f, 0.0f, 6.0f)},
        {"no loop stops at the end", false, true, 9.9f, 50.0f, 10.0f, 1, qCVec3(4.0f, 0.0f, 6.0f)},
        {"no loop, no ping-pong", false, false, 9.9f, 0.4f, 10.0f, 1, qCVec3(4.0f, 0.0f, 6.0f)},
    };
    for (Case const& c : aCases)
    {
        m_oOwner.OnGameUnregister();
        m_oPath.SetLoop(c.bLoop);
        m_oPath.SetPingPong(c.bPingPong);
        m_oOwner.OnGameRegister();
        Frame(c.fFirst);
        Frame(c.fSecond);
        EXPECT_NEAR(m_oPath.GetDistance(), c.fDistance, 1e-5f) << c.szName;
        EXPECT_EQ(m_oPath.GetDirection(), c.iDirection) << c.szName;
        EXPECT_NEAR(m_oPath.GetCurrentPoint().m_fX, c.vPoint.m_fX, 1e-5f) << c.szName;
        EXPECT_NEAR(m_oPath.GetCurrentPoint().m_fZ, c.vPoint.m_fZ, 1e-5f) << c.szName;
    }
}

TEST_F(FollowPathFixture, PingPongComesBackAndTurnsAgainAtTheStart)
{
    JumpTo(10.5f);
    ASSERT_EQ(m_oPath.GetDirection(), -1);
    Frame(3.0f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 7.0f) << "moves back from the next frame";
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(4.0f, 0.0f, 3.0f));
    Frame(8.0f);
    EXPECT_EQ(m_oPath.GetDistance(), 0.0f);
    EXPECT_EQ(m_oPath.GetDirection(), 1);
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 100; ++i)
        Frame(1.0f / 16.0f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 6.25f);
    EXPECT_EQ(m_oPath.GetDirection(), 1);
}

// Going backwards without ping-pong, reaching the start wraps to the end
// with no carry. Backwards travel only happens after a ping-pong turn, so the
// switch is changed after that turn.
TEST_F(FollowPathFixture, BackwardsWithoutPingPongWrapsToTheEnd)
{
    JumpTo(10.0f);
    ASSERT_EQ(m_oPath.GetDirection(), -1);
    m_oPath.SetPingPong(false);
    Frame(9.0f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 1.0f);
    Frame(1.5f);
    EXPECT_FLOAT_EQ(m_oPath.GetDistance(), 10.0f) << "no carry of the 0.5 past the start";
    EXPECT_EQ(m_oPath.GetDirection(), -1);
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(4.0f, 0.0f, 6.0f));
}

// A speed that is no number (stored through the accessor, which only
// stores) makes no step: the point stays, and moves on once the speed is one.
TEST_F(FollowPathFixture, AStepThatIsNoNumberLeavesThePoint)
{
    JumpTo(2.0f);
    ASSERT_EQ(m_oPath.GetDistance(), 2.0f);
    m_oPath.SetSpeed(std::nanf(""));
    Frame(0.5f);
    EXPECT_EQ(m_oPath.GetDistance(), 2.0f);
    EXPECT_EQ(m_oPath.GetCurrentPoint(), qCVec3(2.0f, 0.0f, 0.0f));
    m_oPath.SetSpeed(1.0f);
    Frame(0.5f);
    EXPECT_EQ(m_oPath.GetDistance(), 2.5f);
}

TEST_F(FollowPathFixture, DegeneratePathsAndNoScene)
{
    struct Case
    {
        unsigned int uPoints;
        qCVec3 vExpected;
    } const aCases[] = {{0, qCVec3::Null}, {1, qCVec3(1.0f, 2.0f, 3.0f)}};
    for (Case const& c : aCases)
    {
        m_oOwner.OnGameUnregister();
        m_oPath.m_oPath.Clear();
        for (unsigned int u = 0; u < c.uPoints; ++u)
            m_oPath.m_oPath.AddPoint(qCVec3(1.0f, 2.0f, 3.0f));
        for (bool bPingPong : {false, true})
        {
            m_oPath.SetPingPong(bPingPong);
            m_oOwner.OnGameRegister();
            for (int i = 0; i < 3; ++i)
                Frame(0.5f);
            EXPECT_EQ(m_oPath.GetDistance(), 0.0f) << c.uPoints;
            EXPECT_EQ(m_oPath.GetCurrentPoint(), c.vExpected) << c.uPoints;
            m_oOwner.OnGameUnregister();
        }
        m_oOwner.OnGameRegister();
    }
    qCGoCptFollowPath oLoose;
    oLoose.OnGameRegister();
    qSTime t;
    t.Increment(1.0f);
    oLoose.GameUpdate(t);
    EXPECT_EQ(oLoose.GetDistance(), 0.0f) << "outside a scene there is no delta";
}

// Written by hand after the component part, a value of its own in each
// field: the path, ping-pong, speed, loop.
TEST(qCGoCptFollowPath, AHandWrittenComponentFillsEachField)
{
    qCGoCptFollowPath oFresh;
    std::string const sFresh = qTestSaveText(oFresh);
    std::string const sText = sFresh.substr(0, sFresh.find("// typeof(_qCVector)")) +
                              "// typeof(_qCVector)\nu|Vector.Length=2\nf|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\n"
                              "b|=0\nf|=7.5\nb|=1\n}\n";
    qCGoCptFollowPath o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sFresh;
    ASSERT_EQ(o.m_oPath.m_vPoints.GetLength(), 2u);
    EXPECT_EQ(o.m_oPath.m_vPoints[0], qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(o.m_oPath.m_vPoints[1], qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_FALSE(o.GetPingPong());
    EXPECT_EQ(o.GetSpeed(), 7.5f);
    EXPECT_TRUE(o.GetLoop());
}

TEST(qCGoCptFollowPath, DefaultsStoredFormAndSpeedsFromData)
{
    qCGoCptFollowPath o;
    ASSERT_EQ(o.m_oPath.m_vPoints.GetLength(), 3u);
    EXPECT_EQ(o.m_oPath.m_vPoints[2], qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(o.GetLoop());
    EXPECT_TRUE(o.GetPingPong());
    EXPECT_EQ(o.GetSpeed(), 2.0f);
    o.SetSpeed(7.5f);
    o.SetLoop(false);
    o.m_oPath.AddPoint(qCVec3(5.0f, 0.0f, 0.0f));
    std::string const sText = qTestSaveText(o);
    qCGoCptFollowPath oText;
    ASSERT_TRUE(qTestLoadText(sText, oText)) << sText;
    EXPECT_EQ(oText.GetSpeed(), 7.5f);
    EXPECT_FALSE(oText.GetLoop());
    EXPECT_TRUE(oText.GetPingPong());
    EXPECT_EQ(oText.m_oPath.m_vPoints.GetLength(), 4u);
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    for (size_t u = 8; u < vBinary.size(); u += 5)
    {
        qCGoCptFollowPath oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    // Level data bypasses the editor's constraints: speeds patched into the
    // binary form where 7.5 was stored.
    unsigned char aSeven[4];
    float const fSeven = 7.5f;
    std::memcpy(aSeven, &fSeven, 4);
    auto const itSpeed = std::search(vBinary.begin(), vBinary.end(), aSeven, aSeven + 4);
    ASSERT_NE(itSpeed, vBinary.end());
    struct Case
    {
        float fStored;
        bool bLoads;
        float fSpeed;
    } const aCases[] = {{-3.0f, true, 0.0f}, {250.0f, true, 100.0f}, {INFINITY, true, 100.0f},
                        {-INFINITY, true, 0.0f}, {std::nanf(""), false, 0.0f}};
    for (Case const& c : aCases)
    {
        std::vector<unsigned char> v = vBinary;
        std::memcpy(&v[static_cast<size_t>(itSpeed - vBinary.begin())], &c.fStored, 4);
        qCGoCptFollowPath oRead;
        EXPECT_EQ(qTestLoadBinary(v, oRead), c.bLoads) << c.fStored;
        if (c.bLoads)
        {
            EXPECT_EQ(oRead.GetSpeed(), c.fSpeed) << c.fStored;
        }
    }
}
