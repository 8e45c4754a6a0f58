// The firework: registration and record, the draws' formulas, a rocket's
// climb under drag and gravity from the frame after its launch, its burst
// into sparks at the end of its life (none for counts 0 and 0), the trail
// points of a frame, the removal of the last into a hole, and the cap on
// live sparkles.
#include "Commun/K/KFireWork/CKHkFireWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Commun/K/KFireWork/KTestFireWork.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kfireworktest
{
namespace
{
using F = CKHkFireWork;
using kfirework::CTrailCounter;
using kfirework::SFireWorkData;

// A firework with its clock and four counting trails. The firework is the last member, so it is
// destroyed before the trails its pointers name.
struct SFire
{
    // Writes the settings to memory and loads them back, so a test changes m_D before this call.
    // The node pointers are set here and replace what a test put there. Start runs when the load
    // succeeded.
    int Load()
    {
        for (int i = 0; i < 4; ++i)
        {
            m_D.m_apNodes[i] = &m_aTrails[i];
        }
        CKTestMemFile out;
        kfirework::WriteFireWork(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const i = m_F.Load(&in, eSerializationLevel);
        if (i == 1)
        {
            m_F.Start();
        }
        return i;
    }
    void Frame(float a_fDt)
    {
        // Cleared before the update, so the counts a test reads are those of one frame.
        for (CTrailCounter& t : m_aTrails)
        {
            t.m_ui8PointCount = 0;
        }
        m_Clock.Step(a_fDt);
        m_F.Update(&m_Clock);
    }
    kgl::CGraphicWorld m_G;
    ksl::CTestClock m_Clock;
    CTrailCounter m_aTrails[4];  // rocket first and second, spark first and second
    SFireWorkData m_D;
    F m_F;
};

TEST(CKHkFireWorkTest, LoadsItsTwoBlocksAndShowsItsNodes)
{
    SFire w;
    w.m_aTrails[3].m_ui32Flags |= CSGLeaf::eFlagHidden;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_F.m_Rocket.m_pSecondFx, &w.m_aTrails[1]);
    EXPECT_EQ(w.m_F.m_Spark.m_fCountExtra, 8.0f);
    EXPECT_EQ(w.m_F.m_u32Capacity, 200u);
    EXPECT_FALSE(w.m_aTrails[3].IsHidden());
    SFire b;
    b.m_D.m_apNodes[2] = &b.m_G.m_Graphic;  // not a particle node
    for (int i = 0; i < 4; ++i)
    {
        // Slot 2, the sparks' first node, gets a firework in place of a particle node. The other
        // three are right, so the failure comes from that one reference.
        b.m_D.m_apNodes[i] = i == 2 ? static_cast<IKSerializable*>(&b.m_F) : &b.m_aTrails[i];
    }
    CKTestMemFile wrong;
    kfirework::WriteFireWork(&wrong, b.m_D);
    CKTestMemFile wrongIn(wrong.m_Bytes);
    EXPECT_EQ(b.m_F.Load(&wrongIn, eSerializationLevel), 0);
    CKTestMemFile out;
    kfirework::WriteFireWork(&out, w.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        F f;
        EXPECT_EQ(f.Load(&in, eSerializationLevel), 0) << uCut;
        // The pages are made after both blocks are read, so a cut record leaves none behind.
        EXPECT_EQ(f.m_apPages[0], nullptr);
    }
}

// Both blocks written by hand, a value of its own in every field: two fields
// read in each other's place fail here. A value that is not a number fails
// the load (its sparkles would never die nor stand anywhere).
TEST(CKHkFireWorkTest, EveryFieldOfBothBlocksLandsInItsOwnPlaceAndOnlyFiniteValuesLoad)
{
    SFire w;
    // Lifetime, drag, spread (3), speed base, spread and reserved, count base, gravity, count extra.
    std::vector<float> values;
    // The values run from 0.5 to 21.5, all different and exact in a float, so they can be compared
    // with EXPECT_EQ.
    for (int i = 0; i < 22; ++i)
    {
        values.push_back(0.5f + float(i));
    }
    auto const write = [&](std::vector<float> const& a_Values) {
        CKTestMemFile file;
        bool bOk = ktesthook::WriteHookBasics(&file, nullptr);
        for (int b = 0; b < 2; ++b)
        {
            // The trails are handed out backwards, 3 and 2 to the rocket, 1 and 0 to the sparks,
            // so that swapped references show too.
            bOk = bOk && KWriteReference(&file, &w.m_aTrails[3 - 2 * b]) && KWriteReference(&file, &w.m_aTrails[2 - 2 * b]);
            // One block is 11 floats, 44 bytes. The sparks' values start at index 11.
            bOk = bOk && file.Write(&a_Values[size_t(11 * b)], 44) == 44;
        }
        EXPECT_TRUE(bOk);
        return file.m_Bytes;
    };
    std::vector<unsigned char> const bytes = write(values);
    CKTestMemFile in(bytes);
    F f;
    ASSERT_EQ(f.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, bytes.size());
    EXPECT_EQ(f.m_Rocket.m_pFirstFx, &w.m_aTrails[3]);
    EXPECT_EQ(f.m_Rocket.m_pSecondFx, &w.m_aTrails[2]);
    EXPECT_EQ(f.m_Spark.m_pFirstFx, &w.m_aTrails[1]);
    EXPECT_EQ(f.m_Spark.m_pSecondFx, &w.m_aTrails[0]);
    for (int b = 0; b < 2; ++b)
    {
        F::SKind const& k = b ? f.m_Spark : f.m_Rocket;
        float const afLoaded[] = {k.m_fLifetime,   k.m_fDrag,         k.m_vSpread.x,      k.m_vSpread.y,
                                  k.m_vSpread.z,   k.m_fSpeedBase,    k.m_fSpeedSpread,   k.m_fSpeedReserved,
                                  k.m_fCountBase,  k.m_fGravity,      k.m_fCountExtra};
        for (size_t i = 0; i < 11; ++i)
        {
            EXPECT_EQ(afLoaded[i], values[11 * size_t(b) + i]) << b << " " << i;
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::vector<float> v = values;
        // One value at a time is spoiled, with a NaN at odd places and an infinity at even ones,
        // so each of the 22 is tested by itself.
        v[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : INFINITY;
        std::vector<unsigned char> const bad = write(v);
        CKTestMemFile badIn(bad);
        F o;
        EXPECT_EQ(o.Load(&badIn, eSerializationLevel), 0) << "value " << i;
        EXPECT_EQ(o.m_apPages[0], nullptr) << i;
    }
}

TEST(CKHkFireWorkTest, TheDrawsFormulas)
{
    struct SCount
    {
        float m_fBase, m_fExtra;
        uint32_t m_uN, m_uSparks;
    };
    // With 8, 8 and 65535 the extra gives 8 * 65535 >> 16 = 7, so 15. The draw 0x1FFFF is cut to
    // its low 16 bits, 65535, and gives 3 + 3 = 6. A negative base counts as 0.
    for (SCount const& c : {SCount{0, 0, 65535, 0}, SCount{8, 8, 0, 8}, SCount{8, 8, 65535, 15}, SCount{8, 8, 32768, 12},
                            SCount{2.9f, 4.9f, 65535, 5}, SCount{-3, 0, 0, 0}, SCount{3, 4, 0x1FFFF, 6}})
    {
        EXPECT_EQ(F::SparkCount(c.m_fBase, c.m_fExtra, c.m_uN), c.m_uSparks) << c.m_fBase << " " << c.m_uN;
    }
    EXPECT_FLOAT_EQ(F::Spread(2.0f, 0), 2.0f);
    EXPECT_FLOAT_EQ(F::Spread(2.0f, 65535), -2.0f);
    // No 16-bit draw gives exactly 0. Here 1 - 65534 / 65535 is about 0.000015, doubled by the
    // spread of 2, which is within the tolerance.
    EXPECT_NEAR(F::Spread(2.0f, 32767), 0.0f, 1e-4);
}

TEST(CKHkFireWorkTest, ARocketMovesFromTheFrameAfterItsLaunchUnderDragAndGravity)
{
    SFire w;
    // Without spread the launch draws have no effect: the rocket goes straight up at its base
    // speed. The long lifetime keeps it from bursting during the test.
    w.m_D.m_Rocket.m_vSpread = CVector3(0, 0, 0);
    w.m_D.m_Rocket.m_fSpeedSpread = 0.0f;
    w.m_D.m_Rocket.m_fLifetime = 100.0f;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_F.MessageProc(F::c_usLaunch, nullptr), 0u);
    ASSERT_EQ(w.m_F.m_u32Count, 1u);
    // The reference stays good over the frames, since this rocket remains in slot 0.
    F::SSparkle const& r = w.m_F.Sparkle(0);
    EXPECT_EQ(r.m_vDirection, CVector3(0, 1, 0));
    EXPECT_EQ(r.m_fSpeed, 12.0f);
    w.Frame(0.1f);
    EXPECT_EQ(r.m_vPosition, CVector3(0, 0, 0)) << "age 0 on its first frame: it stays";
    EXPECT_FLOAT_EQ(r.m_fAge, 0.1f);
    // Trail points of that frame: the rocket's midpoint and position to its second node, its position to its first.
    EXPECT_EQ(w.m_aTrails[1].m_ui8PointCount, 2u);
    EXPECT_EQ(w.m_aTrails[0].m_ui8PointCount, 1u);
    w.Frame(0.1f);
    // speed 12 - 0.1 * 12 * 0.1 = 11.88; y velocity 11.88 - 9.8 * 0.1 = 10.9; y = 1.09.
    EXPECT_NEAR(r.m_vPosition.y, 1.09f, 1e-5);
    EXPECT_NEAR(r.m_fSpeed, 10.9f, 1e-5);
    EXPECT_EQ(r.m_vPrevious, CVector3(0, 0, 0));
    CVector3 aPoints[2];
    ASSERT_EQ(w.m_aTrails[1].m_ui8PointCount, 2u);
    // Halfway between the previous height 0 and the new 1.09.
    EXPECT_NEAR(w.m_aTrails[1].m_pPointPositions[0].y, 0.545f, 1e-5) << "the midpoint";
    EXPECT_NEAR(w.m_aTrails[1].m_pPointPositions[1].y, 1.09f, 1e-5);
    (void)aPoints;
    EXPECT_EQ(w.m_F.MessageProc(0x997, nullptr), 1u);
}

TEST(CKHkFireWorkTest, ARocketBurstsAtTheEndOfItsLifeAndCountsOfZeroLeaveNothing)
{
    // The first pair must leave nothing behind; the second gives 3 to 6 sparks, depending on the
    // draw.
    for (auto [fBase, fExtra] : {std::pair{0.0f, 0.0f}, std::pair{3.0f, 4.0f}})
    {
        SFire w;
        w.m_D.m_Spark.m_fCountBase = fBase;
        w.m_D.m_Spark.m_fCountExtra = fExtra;
        w.m_D.m_Rocket.m_fLifetime = 0.25f;
        ASSERT_EQ(w.Load(), 1);
        std::srand(5);
        // Seeding twice with the same number gives the same draws. This first run skips the three
        // of the launch and keeps the fourth, which the burst will use for its count.
        uint32_t const uN = [] {
            for (int i = 0; i < 3; ++i)
            {
                KRandK();  // the launch's three draws
            }
            return KRandK();
        }();
        uint32_t const uSparks = F::SparkCount(fBase, fExtra, uN);
        std::srand(5);
        w.m_F.ShootFireWork();
        // The age is tested before it grows, so these frames see 0, 0.1 and 0.2, all below 0.25,
        // and the rocket lives through them.
        for (int i = 0; i < 3; ++i)
        {
            w.Frame(0.1f);
            EXPECT_EQ(w.m_F.m_u32Count, 1u) << i;
        }
        // A copy, because a spark takes over slot 0 in the burst frame.
        CVector3 const vTop = w.m_F.Sparkle(0).m_vPosition;
        w.Frame(0.1f);  // age 0.3 >= 0.25: the burst
        EXPECT_EQ(w.m_F.m_u32Count, uSparks) << fBase;
        for (uint32_t i = 0; i < w.m_F.m_u32Count; ++i)
        {
            EXPECT_EQ(w.m_F.Sparkle(i).m_u8Rocket, 0);
            EXPECT_EQ(w.m_F.Sparkle(i).m_vPosition, vTop);
            EXPECT_EQ(w.m_F.Sparkle(i).m_fAge, 0.0f) << "made this frame, not yet moved";
        }
        // The sparks were added behind the loop's position, so they gave no trail points in the
        // burst frame.
        EXPECT_EQ(w.m_aTrails[3].m_ui8PointCount, 0u);
        w.Frame(0.1f);
        EXPECT_EQ(w.m_aTrails[3].m_ui8PointCount, std::min(uSparks, 64u)) << "one point each";
        EXPECT_EQ(w.m_aTrails[2].m_ui8PointCount, std::min(uSparks, 64u));
        // The rocket is gone, so its own node gets nothing more.
        EXPECT_EQ(w.m_aTrails[1].m_ui8PointCount, 0u);
    }
}

TEST(CKHkFireWorkTest, TheLastSparkleFillsAHoleAndTheLiveSparklesAreCapped)
{
    SFire w;
    // More than the cap of 4096. With an extra of 0 the count is 5000 whatever the draw.
    w.m_D.m_Spark.m_fCountBase = 5000.0f;
    w.m_D.m_Spark.m_fCountExtra = 0.0f;
    w.m_D.m_Spark.m_fLifetime = 1.0f;
    ASSERT_EQ(w.Load(), 1);
    w.m_F.ShootExplosionFrom(CVector3(1, 2, 3));
    EXPECT_EQ(w.m_F.m_u32Count, F::c_u32MaxSparkles) << "further sparks dropped";
    // 41 pages of 100 give room for 4100, the first whole number of pages that holds 4096.
    EXPECT_EQ(w.m_F.m_u32Capacity, F::c_u32MaxPages * F::c_u32PageSize) << "the pages for the cap, no more";
    // At the cap a launch is dropped just like a spark, and the count stays.
    w.m_F.ShootFireWork();
    EXPECT_EQ(w.m_F.m_u32Count, F::c_u32MaxSparkles);
    // An odd speed marks the last sparkle, so that it can be recognized in the hole at 7.
    w.m_F.Sparkle(F::c_u32MaxSparkles - 1).m_fSpeed = 99.0f;
    w.m_F.KillSparkle(7);
    EXPECT_EQ(w.m_F.m_u32Count, F::c_u32MaxSparkles - 1);
    EXPECT_EQ(w.m_F.Sparkle(7).m_fSpeed, 99.0f);
    w.m_F.KillSparkle(F::c_u32MaxSparkles);  // past the count: nothing
    EXPECT_EQ(w.m_F.m_u32Count, F::c_u32MaxSparkles - 1);
    // Every spark dies at the end of its life.
    for (int i = 0; i < 12; ++i)
    {
        w.Frame(0.1f);
    }
    EXPECT_EQ(w.m_F.m_u32Count, 0u);
}
}  // namespace
}  // namespace kfireworktest
