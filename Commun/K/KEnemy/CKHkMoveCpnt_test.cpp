// The move component: its stored form, the pull and drive, running and
// walking regimes, turning, speed, animations and rates, jumps, and the push
// away from blocked path-finding cells.
#include "Commun/K/KEnemy/CKHkMoveCpnt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"

namespace
{
constexpr float c_fPi = 3.14159265358979f;

CKHkMoveCpnt::STuning Tuning()
{
    CKHkMoveCpnt::STuning t;
    t.m_fRadius = 0.25f;
    t.m_fWalkAnimSpeed = 1.5f;
    t.m_fRunAnimSpeed = 4.0f;
    t.m_fStepAnimSpeed = 1.0f;
    t.m_fFastRunSpeed = 8.0f;
    t.m_fRunSpeed = 5.0f;
    t.m_fWalkSpeed = 2.0f;
    t.m_fFastAcceleration = 20.0f;
    t.m_fRunAcceleration = 10.0f;
    t.m_fWalkAcceleration = 5.0f;
    t.m_fFastTurnRate = 6.0f;
    t.m_fRunTurnRate = 3.0f;
    t.m_fWalkTurnRate = 4.0f;
    t.m_fWalkThreshold = 0.2f;
    t.m_fRunThreshold = 0.7f;
    t.m_fRunningTurnLimit = 1.0f;
    t.m_fStartRunTurnLimit = 0.8f;
    t.m_fArrivalRadius = 1.0f;
    t.m_fPathDistance = 3.0f;
    t.m_fStaticWeight = 1.0f;
    t.m_fDynamicWeight = 1.0f;
    t.m_fDestinationWeight = 1.0f;
    t.m_fTakeOffTime = 0.2f;
    t.m_fLandingTime = 0.3f;
    t.m_fFlightTimePerUnit = 0.1f;
    t.m_fJumpHeight = 1.0f;
    t.m_fFlightAnimShare = 0.6f;
    return t;
}

// One enemy's state around a move component.
struct SMover
{
    SMover() { m_Move.m_Tuning = Tuning(); }
    void Step(CVector3 const& a_vTarget, float a_fDt, uint8_t a_u8Mode, CVector3 const& a_vFacing = {0, 0, 1})
    {
        m_Move.Move(m_vPosition, m_fAngle, m_vVelocity, a_vTarget, a_vFacing, a_fDt, nullptr, nullptr, a_u8Mode,
                    nullptr);
    }
    CKHkMoveCpnt m_Move;
    CVector3 m_vPosition;
    float m_fAngle = 0.0f;
    CVector3 m_vVelocity;
};

void ExpectNear(CVector3 const& a_vGot, CVector3 const& a_vWanted, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_vGot.x, a_vWanted.x, a_fTolerance);
    EXPECT_NEAR(a_vGot.y, a_vWanted.y, a_fTolerance);
    EXPECT_NEAR(a_vGot.z, a_vWanted.z, a_fTolerance);
}
}  // namespace

TEST(CKHkMoveCpntTest, IdentsAndStoredFormRoundTripShortReadsChangeNothing)
{
    CKHkMoveCpnt move;
    EXPECT_EQ(CKHkMoveCpnt::c_uIdent, 12300u);
    EXPECT_TRUE(move.IsKindOfClass(12300));
    EXPECT_TRUE(move.IsKindOfClass(12));
    EXPECT_FALSE(move.IsKindOfClass(6));
    move.m_Tuning = Tuning();
    move.m_fAnimRate = 7.0f;
    CKTestMemFile out;
    ASSERT_EQ(move.Save(&out, eSerializationLevel), 1);
    ASSERT_EQ(out.m_Bytes.size(), 27u * 4u);
    float fThird = 0.0f;
    std::memcpy(&fThird, out.m_Bytes.data() + 8, 4);
    EXPECT_EQ(fThird, 4.0f) << "the run animation speed is the third word";
    CKTestMemFile none;
    EXPECT_EQ(move.Save(&none, eSerializationGame), 1);
    EXPECT_TRUE(none.m_Bytes.empty());

    CKHkMoveCpnt loaded;
    loaded.m_fAnimRate = 3.0f;
    CKTestMemFile in(out.m_Bytes);
    ASSERT_EQ(loaded.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(std::memcmp(&loaded.m_Tuning, &move.m_Tuning, sizeof(move.m_Tuning)), 0);
    EXPECT_EQ(loaded.m_fAnimRate, 1.0f);

    std::vector<unsigned char> cut = out.m_Bytes;
    cut.pop_back();
    CKHkMoveCpnt refused;
    refused.m_fAnimRate = 3.0f;
    CKTestMemFile short_(cut);
    EXPECT_EQ(refused.Load(&short_, eSerializationLevel), 0);
    EXPECT_EQ(refused.m_Tuning.m_fRadius, 0.0f);
    EXPECT_EQ(refused.m_fAnimRate, 3.0f);
}

// 27 words written by hand, a different value in each: every tuning field
// is read by name from its own place in the file.
TEST(CKHkMoveCpntTest, EachTuningFieldComesFromItsWordInTheFile)
{
    float afWords[27];
    for (int i = 0; i < 27; ++i)
    {
        afWords[i] = 0.25f * float(i + 1);
    }
    std::vector<unsigned char> bytes(sizeof afWords);
    std::memcpy(bytes.data(), afWords, sizeof afWords);
    CKHkMoveCpnt move;
    CKTestMemFile in(bytes);
    ASSERT_EQ(move.Load(&in, eSerializationLevel), 1);
    CKHkMoveCpnt::STuning const& t = move.m_Tuning;
    float const afNamed[27] = {
        t.m_fRadius,          t.m_fWalkAnimSpeed,    t.m_fRunAnimSpeed,      t.m_fStepAnimSpeed,
        t.m_fFastRunSpeed,    t.m_fRunSpeed,         t.m_fWalkSpeed,         t.m_fFastAcceleration,
        t.m_fRunAcceleration, t.m_fWalkAcceleration, t.m_fFastTurnRate,      t.m_fRunTurnRate,
        t.m_fWalkTurnRate,    t.m_fWalkThreshold,    t.m_fRunThreshold,      t.m_fRunningTurnLimit,
        t.m_fStartRunTurnLimit, t.m_fArrivalRadius,  t.m_fPathDistance,      t.m_fStaticWeight,
        t.m_fDynamicWeight,   t.m_fDestinationWeight, t.m_fTakeOffTime,      t.m_fLandingTime,
        t.m_fFlightTimePerUnit, t.m_fJumpHeight,     t.m_fFlightAnimShare};
    for (int i = 0; i < 27; ++i)
    {
        EXPECT_EQ(afNamed[i], afWords[i]) << "word " << i;
    }
}

TEST(CKHkMoveCpntTest, MovementAnimationFromTheEightSectors)
{
    struct SCase
    {
        float m_fDelta;
        uint32_t m_u32Anim;
    };
    float const q = c_fPi / 4.0f;
    SCase const aCases[] = {
        {0.5f * q, 1}, {2.0f * q, 6}, {4.0f * q, 2}, {6.0f * q, 7}, {7.5f * q, 1},
        {0.0f, 1},     {-0.5f * q, 1}, {-2.0f * q, 7}, {-4.0f * q, 2}, {-6.0f * q, 6}, {-7.5f * q, 1},
    };
    for (SCase const& c : aCases)
    {
        // The same difference from two body angles.
        EXPECT_EQ(CKHkMoveCpnt::GetMvtAnimFromFloatAngle(1.0f + c.m_fDelta, 1.0f), c.m_u32Anim) << c.m_fDelta;
        EXPECT_EQ(CKHkMoveCpnt::GetMvtAnimFromFloatAngle(c.m_fDelta, 0.0f), c.m_u32Anim) << c.m_fDelta;
    }
    EXPECT_FLOAT_EQ(CKHkMoveCpnt::Heading(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(CKHkMoveCpnt::Heading(1, 0), c_fPi / 2);
    EXPECT_FLOAT_EQ(CKHkMoveCpnt::Heading(-1, 0), 1.5f * c_fPi);
    EXPECT_FLOAT_EQ(CKHkMoveCpnt::Heading(0, -2), c_fPi);
    EXPECT_FLOAT_EQ(CKHkMoveCpnt::Heading(-1, 2), 0.0f);
}

// The pull: none below 0.01, dist / arrival radius inside it, 1 beyond; the
// walk starts only strictly above the threshold.
TEST(CKHkMoveCpntTest, PullAndDriveAgainstTheWalkThreshold)
{
    struct SCase
    {
        char const* m_szWhat;
        float m_fDistance;
        float m_fWalkThreshold;
        bool m_bWalks;
    };
    SCase const aCases[] = {
        {"closer than 0.01: no pull", 0.009f, 0.0f, false},
        {"inside the radius: drive 0.5 at threshold 0.5", 0.5f, 0.5f, false},
        {"inside the radius: drive 0.5 over threshold 0.49", 0.5f, 0.49f, true},
        {"beyond the radius: drive 1", 3.0f, 0.99f, true},
        {"beyond the radius: drive 1 at threshold 1", 3.0f, 1.0f, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SMover m;
        m.m_Move.m_Tuning.m_fWalkThreshold = c.m_fWalkThreshold;
        m.Step({0, 0, c.m_fDistance}, 0.1f, 0);
        if (c.m_bWalks)
        {
            // From standing: walk acceleration 5 for 0.1 s along +z.
            ExpectNear(m.m_vVelocity, {0, 0, 0.5f});
            ExpectNear(m.m_vPosition, {0, 0, 0.05f});
            EXPECT_EQ(m.m_Move.m_u32MvtAnim, CKHkMoveCpnt::eAnimStepForward);
            EXPECT_FLOAT_EQ(m.m_Move.m_fAnimRate, 0.5f) << "speed / step animation speed";
        }
        else
        {
            ExpectNear(m.m_vVelocity, {0, 0, 0});
            ExpectNear(m.m_vPosition, {0, 0, 0});
        }
    }
}

// Running (mode 1, speed over walk + 0.05): a turn past the limit drops the
// target to the walk speed and the enemy keeps along its facing while it turns.
TEST(CKHkMoveCpntTest, RunningTurnPastTheLimitSlowsToWalkAlongTheFacing)
{
    struct SCase
    {
        float m_fTargetHeading;
        float m_fSpeedAfter;
        float m_fAngleAfter;
    };
    SCase const aCases[] = {
        {c_fPi / 2, 2.5f, 0.15f},  // past the limit 1.0: toward walk 2 at 10/s
        {0.5f, 3.5f, 0.15f},       // within it: toward run 5
        {0.1f, 3.5f, 0.1f},        // a turn under one step snaps
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fTargetHeading);
        SMover m;
        m.m_vVelocity = {0, 0, 3.0f};
        m.Step({100 * std::sin(c.m_fTargetHeading), 0, 100 * std::cos(c.m_fTargetHeading)}, 0.05f, 1);
        ExpectNear(m.m_vVelocity, {0, 0, c.m_fSpeedAfter});
        ExpectNear(m.m_vPosition, {0, 0, c.m_fSpeedAfter * 0.05f});
        EXPECT_NEAR(m.m_fAngle, c.m_fAngleAfter, 1e-6f);
        EXPECT_EQ(m.m_Move.m_u32MvtAnim, CKHkMoveCpnt::eAnimWalk) << "3 m/s is under the run speed";
        EXPECT_FLOAT_EQ(m.m_Move.m_fAnimRate, c.m_fSpeedAfter / 1.5f);
    }
    // Over the run speed the running animation plays.
    SMover fast;
    fast.m_vVelocity = {0, 0, 6.0f};
    fast.Step({0, 0, 100}, 0.05f, 2);
    EXPECT_EQ(fast.m_Move.m_u32MvtAnim, CKHkMoveCpnt::eAnimRun);
    EXPECT_FLOAT_EQ(fast.m_Move.m_fAnimRate, 7.0f / 4.0f);
}

TEST(CKHkMoveCpntTest, SpeedRestartsFromZeroAgainstTheVelocity)
{
    struct SCase
    {
        CVector3 m_vVelocity;
        float m_fSpeedAfter;
    };
    SCase const aCases[] = {
        {{0, 0, 1.0f}, 1.5f},   // along: from 1
        {{0, 0, -1.0f}, 0.5f},  // opposed: from 0
        {{1.0f, 0, 0}, 0.5f},   // square: from 0
    };
    for (SCase const& c : aCases)
    {
        SMover m;
        m.m_vVelocity = c.m_vVelocity;
        m.Step({0, 0, 100}, 0.1f, 0);
        ExpectNear(m.m_vVelocity, {0, 0, c.m_fSpeedAfter});
    }
}

// Standing, the enemy turns to its facing; a turn under one step snaps onto
// it, and with a weak drive the animation becomes idle.
TEST(CKHkMoveCpntTest, SmallTurnSnapsAndAWeakDriveStandsIdle)
{
    struct SCase
    {
        float m_fFacingHeading;
        float m_fAngleAfter;
        bool m_bIdle;
    };
    SCase const aCases[] = {
        {0.3f, 0.3f, true},             // under 4/s x 0.1 s: snapped
        {1.0f, 0.4f, false},            // one step
        {2 * c_fPi - 0.3f, 2 * c_fPi - 0.3f, true},  // the short way round, kept in [0, 2pi)
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fFacingHeading);
        SMover m;
        m.m_Move.m_u32MvtAnim = CKHkMoveCpnt::eAnimWalk;
        m.Step({0, 0, 0.005f}, 0.1f, 0, {std::sin(c.m_fFacingHeading), 0, std::cos(c.m_fFacingHeading)});
        EXPECT_NEAR(m.m_fAngle, c.m_fAngleAfter, 1e-5f);
        EXPECT_EQ(m.m_Move.m_u32MvtAnim == CKHkMoveCpnt::eAnimIdle, c.m_bIdle);
    }
    // Moving inside the arrival radius it turns to the facing too; outside, to its way.
    SMover inside;
    inside.m_vVelocity = {0, 0, 0.5f};
    inside.Step({0, 0, 0.9f}, 0.1f, 0, {1, 0, 0});
    EXPECT_NEAR(inside.m_fAngle, 0.4f, 1e-5f);
    SMover outside;
    outside.m_vVelocity = {0, 0, 0.5f};
    outside.Step({0, 0, 5.0f}, 0.1f, 0, {1, 0, 0});
    EXPECT_NEAR(outside.m_fAngle, 0.0f, 1e-5f);
}

// Rates divide by tuning values: 0 there gives the rate 1.
TEST(CKHkMoveCpntTest, ZeroAnimationSpeedsGiveRateOne)
{
    struct SCase
    {
        float CKHkMoveCpnt::STuning::*m_pField;
        float m_fFacing;  // body angle relative to the way: picks the animation
        uint8_t m_u8Mode;
        CVector3 m_vVelocity;
    };
    SCase const aCases[] = {
        {&CKHkMoveCpnt::STuning::m_fStepAnimSpeed, 0.0f, 0, {0, 0, 0}},
        {&CKHkMoveCpnt::STuning::m_fWalkAnimSpeed, 0.0f, 1, {0, 0, 3}},
        {&CKHkMoveCpnt::STuning::m_fRunAnimSpeed, 0.0f, 2, {0, 0, 6}},
    };
    for (SCase const& c : aCases)
    {
        SMover m;
        m.m_Move.m_Tuning.*c.m_pField = 0.0f;
        m.m_vVelocity = c.m_vVelocity;
        m.Step({0, 0, 100}, 0.1f, c.m_u8Mode);
        EXPECT_NE(m.m_Move.m_u32MvtAnim, CKHkMoveCpnt::eAnimIdle);
        EXPECT_EQ(m.m_Move.m_fAnimRate, 1.0f) << m.m_Move.m_u32MvtAnim;
    }
}

// Tuning that is not a number, zero or negative keeps every output finite.
TEST(CKHkMoveCpntTest, BadTuningKeepsTheOutputsFinite)
{
    float const afValues[] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f,
                              std::numeric_limits<float>::infinity()};
    for (float const f : afValues)
    {
        for (uint8_t u8Mode = 0; u8Mode < 3; ++u8Mode)
        {
            SMover m;
            float* pWords = &m.m_Move.m_Tuning.m_fRadius;
            for (unsigned i = 0; i < CKHkMoveCpnt::c_uTuningCount; ++i)
            {
                pWords[i] = f;
            }
            SJumpMoveCpnt jump;
            jump.m_vLanding = {3, 0, 0};
            for (int i = 0; i < 10; ++i)
            {
                m.m_Move.Move(m.m_vPosition, m.m_fAngle, m.m_vVelocity, {5, 0, 5}, {0, 0, 1}, 0.1f, nullptr, nullptr,
                              u8Mode, i >= 5 ? &jump : nullptr);
                ASSERT_TRUE(std::isfinite(m.m_vPosition.x) && std::isfinite(m.m_vPosition.y) &&
                            std::isfinite(m.m_vPosition.z) && std::isfinite(m.m_fAngle) &&
                            std::isfinite(m.m_vVelocity.x) && std::isfinite(m.m_vVelocity.z))
                    << f << " mode " << int(u8Mode) << " frame " << i;
            }
        }
    }
}

// Times 0: 0 -> 2 -> 0, ending exactly on the landing point (here the stored
// one: no follower to ask the ground under).
TEST(CKHkMoveCpntTest, JumpPhasesAndExactLanding)
{
    struct SCase
    {
        char const* m_szWhat;
        float m_fTakeOff;
        float m_fLanding;
        float m_fFlightPerUnit;
        std::vector<uint8_t> m_Phases;  // after each call
        std::vector<uint32_t> m_Anims;
    };
    // Length 2 x 1 + 4 + 1 = 7: a flight of 0.7 s at 0.1 per unit, 7 steps of 0.1.
    SCase const aCases[] = {
        {"no take-off or landing", 0, 0, 0.1f, {2, 2, 2, 2, 2, 3, 3, 0}, {9, 9, 9, 9, 9, 10, 10, 0}},
        {"take-off and landing", 0.15f, 0.1f, 0.1f, {1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 0},
         {8, 8, 9, 9, 9, 9, 9, 10, 10, 11, 0}},
        {"a flight of no duration lands at once", 0, 0, 0.0f, {2, 0}, {9, 0}},
        {"a negative flight duration lands at once", 0, 0, -1.0f, {2, 0}, {9, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SMover m;
        m.m_Move.m_Tuning.m_fTakeOffTime = c.m_fTakeOff;
        m.m_Move.m_Tuning.m_fLandingTime = c.m_fLanding;
        m.m_Move.m_Tuning.m_fFlightTimePerUnit = c.m_fFlightPerUnit;
        m.m_vPosition = {0, 1, 0};
        SJumpMoveCpnt jump;
        jump.m_vLanding = {4, 0, 0};
        // A follower holding a jump starts it; with no ground under its next
        // point the stored landing point is kept.
        CKPathFindingCpnt follower;
        follower.m_u32Flags = 0x40;
        follower.m_vNextPoint = {4, 0, 0};
        std::vector<uint8_t> phases;
        std::vector<uint32_t> anims;
        for (size_t i = 0; i < c.m_Phases.size(); ++i)
        {
            m.m_Move.Move(m.m_vPosition, m.m_fAngle, m.m_vVelocity, {9, 9, 9}, {0, 0, 1}, 0.1f, nullptr,
                          i == 0 ? &follower : nullptr, 0, &jump);
            phases.push_back(jump.m_u8Phase);
            anims.push_back(m.m_Move.m_u32MvtAnim);
            EXPECT_EQ(m.m_vVelocity, g_nullVector);
            if (i == 0)
            {
                EXPECT_FLOAT_EQ(jump.m_fLength, 7.0f);
            }
            if (jump.m_u8Phase == 2 && m.m_Move.m_u32MvtAnim == 9 && c.m_fFlightPerUnit > 0)
            {
                EXPECT_FLOAT_EQ(m.m_Move.m_fAnimRate, 1.0f / (0.1f * 7.0f * 0.6f));
            }
        }
        EXPECT_EQ(phases, c.m_Phases);
        EXPECT_EQ(anims, c.m_Anims);
        EXPECT_EQ(m.m_vPosition, CVector3(4, 0, 0)) << "exactly on the landing point";
        // Toward the landing at the walk turn rate, 0.4 a frame.
        EXPECT_NEAR(m.m_fAngle, std::min(c_fPi / 2, 0.4f * float(c.m_Phases.size())), 1e-5f);
    }
}

// The push of a 2 x 2 block, without and with the radius factor.
TEST(CKHkMoveCpntTest, BlockPushByBlockedCells)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_abFree[4];  // (0,0), (0,2), (2,0), (2,2)
        float m_fX, m_fY;
        bool m_bAnswer;
        CVector3 m_vForce;  // x along Y, z along X
    };
    float const r = std::sqrt(0.5f);
    float const a = 1.0f / std::sqrt(5.0f);
    float const b = 1.0f / std::sqrt(10.0f);
    SCase const aCases[] = {
        {"none blocked", {true, true, true, true}, 1, 1, true, {0, 0, 0}},
        {"all blocked", {false, false, false, false}, 1, 1, false, {0, 0, 0}},
        {"one at (0,0)", {false, true, true, true}, 1, 1, true, {r, 0, r}},
        {"one at (2,2), length 2 - 1.5", {true, true, true, false}, 1.5f, 0.5f, true, {-3 * b * 0.5f, 0, -b * 0.5f}},
        {"one, on its centre", {false, true, true, true}, 0, 0, true, {0, 0, 0}},
        {"row at X = 2", {true, true, false, false}, 0.5f, 1, true, {0, 0, -0.5f}},
        {"row at X = 0", {false, false, true, true}, 1.5f, 1, true, {0, 0, 0.5f}},
        {"column at Y = 2, capped at 1", {true, false, true, false}, 1, 0.5f, true, {-0.5f, 0, 0}},
        {"column at Y = 0", {false, true, false, true}, 1, 1.25f, true, {0.75f, 0, 0}},
        {"diagonal (0,0)-(2,2), below it", {false, true, true, false}, 1.5f, 0.5f, true, {-0.5f * r, 0, 0.5f * r}},
        {"diagonal (0,0)-(2,2), above it", {false, true, true, false}, 0.5f, 1.5f, true, {0.5f * r, 0, -0.5f * r}},
        {"diagonal (2,0)-(0,2), high side: min", {true, false, false, true}, 1.5f, 1.0f, true, {a, 0, 0.5f * a}},
        {"diagonal (2,0)-(0,2), low side: min", {true, false, false, true}, 0.5f, 1.0f, true, {-a, 0, -0.5f * a}},
        {"three blocked", {false, true, false, false}, 1, 1, true, {r, 0, -r}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CVector3 vForce{9, 9, 9};
        EXPECT_EQ(CKHkMoveCpnt::ComputePFForceFct(c.m_abFree, c.m_fX, c.m_fY, vForce), c.m_bAnswer);
        ExpectNear(vForce, c.m_vForce);
    }
    // k = h / (h - radius) = 0.5 / 0.25 doubles the length, still capped at 1.
    CKHkMoveCpnt move;
    move.m_Tuning.m_fRadius = 0.25f;
    bool const abOne[4] = {true, true, true, false};
    CVector3 vForce;
    EXPECT_TRUE(move.ComputePFForceFctWithRadius(abOne, 1.5f, 0.5f, 0.5f, vForce));
    ExpectNear(vForce, {-3 * b, 0, -b});
    EXPECT_TRUE(move.ComputePFForceFctWithRadius(abOne, 1.0f, 1.0f, 0.5f, vForce));
    ExpectNear(vForce, {-r, 0, -r});
}

// The static push on a real grid (cells of 1, so h = 0.5 and, with radius
// 0.25, k = 2): around one blocked cell from two quadrants, at the grid's
// corner (cells outside it are blocked), and inside a blocked block (toward
// the nearest free point).
TEST(CKHkMoveCpntTest, StaticAvoidanceOnAGrid)
{
    CKTestWorld world;
    float const fSavedCell = g_fPFFixedCellSize;
    g_fPFFixedCellSize = 1.0f;
    CKSrvPathFinding::UpdatePFConstant();
    CPFGrid::InitializePalette();
    auto pService = std::make_unique<CKSrvPathFinding>();
    ASSERT_EQ(pService->InitializeService(), 1);
    kpftest::CKTestPFGraph g;
    g.AddNode({0, 0, 0}, {"000000", "000000", "007700", "007700", "000000", "000000"});
    g.AddNode({20, 0, 0}, {"000000", "000000", "000700", "000000", "000000", "000000"});
    ASSERT_TRUE(g.Publish());
    pService->m_Graph.m_ppNodes = g.m_Graph.m_ppNodes;
    pService->m_Graph.m_u32Count = g.m_Graph.m_u32Count;

    CKHkMoveCpnt move;
    move.m_Tuning.m_fRadius = 0.25f;
    float const r = std::sqrt(0.5f);
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vPosition;
        CVector3 m_vForce;
        int m_iNode;
    };
    // Node 1's blocked cell is x in [23, 24), z in [2, 3); node 0's block x and z in [2, 4).
    SCase const aCases[] = {
        {"no cell blocked", {20.5f, 0.5f, 4.5f}, {0, 0, 0}, 1},
        {"below-left of the blocked cell", {22.75f, 0.5f, 1.75f}, {-r, 0, -r}, 1},
        {"below-right of it", {24.25f, 0.5f, 1.75f}, {r, 0, -r}, 1},
        {"the grid's corner: three outside", {20.25f, 0.5f, 0.25f}, {r, 0, r}, 1},
        {"a row blocked above: k x 0.2", {2.75f, 0.5f, 1.6f}, {0, 0, -0.4f}, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CKPathFindingCpnt follower;
        CVector3 vForce{9, 9, 9};
        move.ComputeStaticAvoidForce(c.m_vPosition, vForce, follower);
        ExpectNear(vForce, c.m_vForce, 1e-4f);
        EXPECT_EQ(follower.m_CurrentPosition.m_i16NodeIndex, c.m_iNode);
    }
    // All four blocked: a unit push toward the nearest free point.
    CKPathFindingCpnt follower;
    CVector3 const vInside{3.0f, 0.5f, 3.0f};
    CVector3 vForce;
    move.ComputeStaticAvoidForce(vInside, vForce, follower);
    CVector3 vFree;
    ASSERT_TRUE(g.Node(0).m_Area.FindNearestPointFromObstacleBis(vInside, vFree));
    float const fLength = std::hypot(vFree.x - vInside.x, vFree.z - vInside.z);
    ExpectNear(vForce, {(vFree.x - vInside.x) / fLength, 0, (vFree.z - vInside.z) / fLength});
    // Off every node: no push.
    move.ComputeStaticAvoidForce({50, 0.5f, 50}, vForce, follower);
    EXPECT_EQ(vForce, g_nullVector);

    pService->m_Graph.Initialize();
    pService.reset();
    g_fPFFixedCellSize = fSavedCell;
    CKSrvPathFinding::UpdatePFConstant();
}
