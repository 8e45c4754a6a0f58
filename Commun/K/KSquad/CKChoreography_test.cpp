// Choreographies and keys: level data and its faults, the key loop with the
// occupied marks carried across keys, and the squad maths.
#include "Commun/K/KSquad/CKChoreography.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Commun/K/KSquad/KSquadMaths.h"
#include "Commun/K/KSquad/KTestSquad.h"

using namespace ksquadtest;

namespace
{
// The count is written as given, whatever the number of references in a_Keys, so a file can
// announce four keys and hold two.
std::vector<unsigned char> ChoreoFile(float a_fElapsed, uint8_t a_u8Current, uint8_t a_u8Count,
                                      std::vector<IKSerializable*> const& a_Keys)
{
    CKTestMemFile f;
    khero::PutValue(&f, a_fElapsed);
    khero::PutValue(&f, a_u8Current);
    khero::PutValue(&f, a_u8Count);
    for (IKSerializable* p : a_Keys)
    {
        KWriteReference(&f, p);
    }
    return f.m_Bytes;
}

// a_u32Count is only the announced count, and a_uWritten is how many positions follow. Position i
// has the point (i, 1, 2), the entry i % 2 and the order 9 - i, so a value read from the wrong
// position or offset shows up. A file of three takes 4 + 3 * 26 + 4 + 2 = 88 bytes.
std::vector<unsigned char> KeyFile(uint32_t a_u32Count, unsigned a_uWritten)
{
    CKTestMemFile f;
    khero::PutValue(&f, a_u32Count);
    for (unsigned i = 0; i < a_uWritten; ++i)
    {
        float const af[6] = {float(i), 1, 2, 0, 0, 1};
        khero::Put(&f, af, sizeof af);
        khero::PutValue(&f, uint8_t(i % 2));
        khero::PutValue(&f, uint8_t(9 - i));
    }
    khero::PutValue(&f, 2.5f);
    // The low bits of 0xFFF6 are 0110, so the mode is 2, and the set bits above them would show in
    // the result if the mask were missing.
    khero::PutValue(&f, uint16_t(0xFFF6));
    return f.m_Bytes;
}
}  // namespace

TEST(CKChoreographyTest, KeyLevelData)
{
    std::vector<unsigned char> const good = KeyFile(3, 3);
    CKChoreoKey key;
    ASSERT_EQ(LoadFrom(key, good), 1);
    ASSERT_EQ(key.m_Positions.m_u32Count, 3u);
    EXPECT_EQ(key.m_Positions[2].m_vPoint, CVector3(2, 1, 2));
    EXPECT_EQ(key.m_Positions[1].m_u8Entry, 1u);
    EXPECT_EQ(key.m_Positions[1].m_u8Order, 8u);
    // The occupied mark has no byte in the file, so a loaded position starts free.
    EXPECT_EQ(key.m_Positions[1].m_u8Occupied, 0u);
    EXPECT_EQ(key.m_fDuration, 2.5f);
    EXPECT_EQ(key.GetMoveMode(), 2u) << "only bits 0 and 1";
    CKChoreoKey empty;
    ASSERT_EQ(LoadFrom(empty, KeyFile(0, 0)), 1);
    EXPECT_EQ(empty.m_Positions.m_u32Capacity, 10u);
    // With three positions written, 84 bytes follow the count: 78 of positions and 6 of duration
    // and flags. Four positions would need 104, so even a count that is one too high must be
    // refused, and refused before it leaves positions behind.
    for (uint32_t u32Count : {4u, 1000u, 0xFFFFFFFFu})
    {
        CKChoreoKey bad;
        EXPECT_EQ(LoadFrom(bad, KeyFile(u32Count, 3)), 0) << u32Count;
        EXPECT_EQ(bad.m_Positions.m_u32Count, 0u);
    }
    // Each cut from 0 to 87 bytes must fail, including those that lose only part of the closing
    // flag word.
    for (size_t n = 0; n < good.size(); ++n)
    {
        CKChoreoKey shorter;
        EXPECT_EQ(LoadFrom(shorter, std::vector<unsigned char>(good.begin(), good.begin() + long(n))), 0) << n;
    }
}

TEST(CKChoreographyTest, ChoreographyLevelData)
{
    CKChoreoKey k;
    CKGrpPoolSquad notAKey;
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Current;
        uint8_t m_u8Count;
        int m_iKeys;  // written; -1: the count
        bool m_bWrongClass;
        int m_iResult;
    };
    // The rows stand on both sides of each limit: 16 keys pass and 17 fail, current 15 of 16
    // passes and current 2 of 2 fails. With no key at all, current 0 is accepted although it is
    // not below the count.
    SCase const aCases[] = {
        {"one key", 0, 1, -1, false, 1},
        {"sixteen keys", 15, 16, -1, false, 1},
        {"no key", 0, 0, -1, false, 1},
        {"seventeen keys", 0, 17, -1, false, 0},
        {"255 keys", 0, 255, -1, false, 0},
        {"current past the count", 2, 2, -1, false, 0},
        {"keys missing", 0, 4, 2, false, 0},
        {"a key of another class", 0, 2, -1, true, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Every slot refers to the same key k on the stack, as only the number and class of the
        // references matter here.
        std::vector<IKSerializable*> keys(size_t(c.m_iKeys < 0 ? c.m_u8Count : c.m_iKeys), &k);
        if (c.m_bWrongClass)
        {
            // Only the last reference is replaced, so the load has already met a valid key when it
            // reaches the wrong one.
            keys.back() = &notAKey;
        }
        CKChoreography choreo;
        EXPECT_EQ(LoadFrom(choreo, ChoreoFile(0.5f, c.m_u8Current, c.m_u8Count, keys)), c.m_iResult);
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(choreo.m_u8KeyCount, c.m_u8Count);
            EXPECT_EQ(choreo.m_u8Current, c.m_u8Current);
            EXPECT_EQ(choreo.m_fElapsed, 0.5f);
            EXPECT_EQ(choreo.GetCurrentChoreoKey(), c.m_u8Count ? &k : nullptr);
        }
        else
        {
            // A refused load must leave nothing that a squad could go on to play.
            EXPECT_EQ(choreo.GetCurrentChoreoKey(), nullptr);
        }
    }
}

// One key: the time restarts at its duration, the key stays. Two keys: the
// next is started and takes the occupied marks of the positions both have.
TEST(CKChoreographyTest, KeyLoop)
{
    CKChoreoKey a;
    CKChoreoKey b;
    FillKey(a, {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}, 1.0f, 0);
    FillKey(b, {{{0, 0, 0}}, {{1, 0, 0}}}, 0.5f, 1);
    CKChoreography one;
    one.m_apKeys[0] = &a;
    one.m_u8KeyCount = 1;
    kil::CTestTime time;
    time.m_afDeltas[IKTime::eGame] = 0.4f;
    one.Start();
    // Set after Start, which would have cleared it; the mark then shows whether the wrap starts
    // the key again.
    a.m_Positions[1].m_u8Occupied = 1;
    // With steps of 0.4 against a duration of 1.0 the time goes 0.4, 0.8, then 1.2, so only the
    // third call reports a change. The excess of 0.2 is dropped, not carried into the next round.
    EXPECT_FALSE(one.Update(&time));
    EXPECT_FALSE(one.Update(&time));
    EXPECT_TRUE(one.Update(&time));
    EXPECT_EQ(one.m_fElapsed, 0.0f);
    EXPECT_EQ(one.GetCurrentChoreoKey(), &a);
    EXPECT_EQ(a.m_Positions[1].m_u8Occupied, 1u) << "not restarted";

    CKChoreography two;
    two.m_apKeys[0] = &a;
    two.m_apKeys[1] = &b;
    two.m_u8KeyCount = 2;
    two.Start();
    EXPECT_EQ(a.m_Positions[1].m_u8Occupied, 0u) << "started: all free";
    // The marks are set against each other: a has 0, 1, 1 and b has 1, 0. After the change b must
    // hold 0, 1, which shows that marks are copied over the old ones and not merged with them.
    a.m_Positions[1].m_u8Occupied = 1;
    a.m_Positions[2].m_u8Occupied = 1;
    b.m_Positions[0].m_u8Occupied = 1;
    // A step of 1.0 lands exactly on the duration of key a, so reaching the duration is enough to
    // move on.
    time.m_afDeltas[IKTime::eGame] = 1.0f;
    EXPECT_TRUE(two.Update(&time));
    EXPECT_EQ(two.GetCurrentChoreoKey(), &b);
    EXPECT_EQ(b.m_Positions[0].m_u8Occupied, 0u);
    EXPECT_EQ(b.m_Positions[1].m_u8Occupied, 1u);
    // This stale mark must give way to the free position 0 of b on the way back, while position 2,
    // which b lacks, is freed by the start of key a.
    a.m_Positions[0].m_u8Occupied = 1;
    EXPECT_TRUE(two.Update(&time));
    EXPECT_EQ(two.GetCurrentChoreoKey(), &a) << "wraps";
    EXPECT_EQ(a.m_Positions[0].m_u8Occupied, 0u);
    EXPECT_EQ(a.m_Positions[1].m_u8Occupied, 1u);
    EXPECT_EQ(a.m_Positions[2].m_u8Occupied, 0u) << "beyond the old key's count: free";
    CKChoreography none;
    EXPECT_EQ(none.GetCurrentChoreoKey(), nullptr);
    // Without keys there is no duration to compare with, so Update must return before it touches a
    // key.
    EXPECT_FALSE(none.Update(&time));
}

TEST(CKChoreographyTest, SquadMaths)
{
    float const fPi = 3.14159265f;
    struct SAngle
    {
        CVector3 m_v;
        float m_fAngle;
    };
    // The angle is 0 along +x and grows towards -z, within 0 to 2 pi: a direction halfway between
    // +x and +z gives 7 pi / 4 and not -pi / 4.
    for (SAngle const& c : {SAngle{{1, 0, 0}, 0}, SAngle{{0, 0, -1}, fPi / 2}, SAngle{{-1, 0, 0}, fPi},
                            SAngle{{0, 0, 1}, 3 * fPi / 2}, SAngle{{0.70710678f, 0, 0.70710678f}, 7 * fPi / 4}})
    {
        EXPECT_NEAR(GetYRotationAngle(c.m_v), c.m_fAngle, 1e-5f);
    }
    // Onto the exact opposite: unchanged, false.
    CVector3 v(1, 0, 0);
    // Between exact opposites no single plane of rotation is defined, so the vector stays as it
    // is.
    EXPECT_FALSE(RotateVectorTowards(v, {-1, 0, 0}, 0.1f));
    EXPECT_EQ(v, CVector3(1, 0, 0));
    // Within the angle: onto the target, true.
    v = {1, 0, 0};
    // The target is (cos 0.1, 0, sin 0.1), an angle of 0.1 away and thus within the allowed 0.2.
    EXPECT_TRUE(RotateVectorTowards(v, {0.99500417f, 0, 0.09983342f}, 0.2f));
    EXPECT_EQ(v, CVector3(0.99500417f, 0, 0.09983342f));
    // Beyond it: turned by the angle towards the target, false.
    v = {1, 0, 0};
    EXPECT_FALSE(RotateVectorTowards(v, {0, 0, 1}, 0.5f));
    EXPECT_NEAR(v.x, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(v.z, std::sin(0.5f), 1e-6f);
    // In the horizontal plane.
    v = {2, 5, 0};
    // Both heights are dropped, which leaves the directions (1, 0, 0) and (0, 0, -1). The result
    // has length 1, so the length 2 of the input is not kept.
    EXPECT_FALSE(RotateVectorAroundYTowards(v, {0, 9, -1}, 0.5f));
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.x, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(v.z, -std::sin(0.5f), 1e-6f);
    // A frame from an at axis; a vertical at gives right (1, 0, 0).
    CMatrix34 m;
    m.pos = {1, 2, 3};
    // Non-zero flags go in so that their clearing can be seen; the position must survive the
    // rebuild.
    m.flags = 0x20003;
    BuildMatrixFromAt(m, {0, 1, 0});
    EXPECT_EQ(CVector3(m.right), CVector3(1, 0, 0));
    EXPECT_EQ(CVector3(m.up), CVector3(0, 0, 1));
    EXPECT_EQ(CVector3(m.pos), CVector3(1, 2, 3));
    EXPECT_EQ(m.flags, 0u);
    BuildMatrixFromAt(m, {1, 0, 0});
    EXPECT_NEAR(m.right.z, -1.0f, 1e-6f);
    EXPECT_NEAR(m.up.y, 1.0f, 1e-6f);
}
