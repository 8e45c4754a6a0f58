// The particle store: slots, killing, ageing and the box, appending another
// tank, the stored form and the resource bookkeeping.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Drives a particle tank through its own methods and reads its fields back, so slot order, box and
// counters are checked as plain numbers. _qTankAdd places particles and _qTankStep supplies the
// time an update advances by. The edge cases are a table of small functions, each building its own
// tanks, run one after another by a loop. The later tests pass a tank through its saved form, or
// through text written or edited by hand, and compare what a fresh tank loads. The last one checks
// the size estimates, the locking and the library's requests.
qSTime _qTankStep(float a_fDt)
{
    qSTime o;
    o.Increment(a_fDt);
    return o;
}

// A living particle at a_v with a_fLife left.
unsigned int _qTankAdd(qCParticleTank& a_ro, qCVec3 const& a_v, float a_fLife)
{
    // Half size 0 makes both corners passed to _GrowBox equal a_v, so the box covers bare
    // positions. The request sets life to 1, so the wanted life has to be written after it.
    unsigned int const u = a_ro.RequestParticle(a_v, 0.0f);
    a_ro.m_vSprites[u].m_fLife = a_fLife;
    return u;
}

// The empty box has its minimum at the largest float and its maximum at the lowest, so min above
// max means nothing was added. One axis is enough here, as _GrowBox extends all three together.
bool _qTankEmpty(qCBox3 const& a_ro) { return a_ro.m_v3Min.m_fX > a_ro.m_v3Max.m_fX; }
} // namespace

TEST(qCParticleTank, RecordIs28Words)
{
    // 1 word of mode, 12 for the four vectors, 4 of colour, 4 for the two 2D vectors and 7 single
    // words make 28, times 4 bytes is 112.
    EXPECT_EQ(sizeof(qCParticleTankSprite), 112u);
    qCParticleTankSprite const o;
    EXPECT_EQ(o.m_v2HalfSize, qCVec2(1.0f, 1.0f));
    EXPECT_EQ(o.m_fLifeTime, 3.402823466e+38f);
    EXPECT_EQ(o.m_fSizeScale, 1.0f);
    EXPECT_EQ(o.m_cColor, qCColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(qCParticleTank, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        // A plain function pointer, so the lambdas below can capture nothing and share no tank
        // between cases.
        void (*m_pfRun)();
    };
    qSCase const aCases[] = {
        {"life 0.05 at dt 0.05 dies unmoved",
         []
         {
             qCParticleTank o;
             unsigned int const u = _qTankAdd(o, qCVec3(1, 2, 3), 0.05f);
             o.m_vSprites[u].m_v3Speed = qCVec3(10, 0, 0);
             // 0.0502 - 0.05 leaves about 0.0002, just above 0: this one survives the step that
             // brings the other to exactly 0.
             unsigned int const uOther = _qTankAdd(o, qCVec3(0, 0, 0), 0.0502f);
             o.m_vSprites[uOther].m_v3Speed = qCVec3(0, 10, 0);
             o.UpdateParticlePositionAndLife(_qTankStep(0.05f));
             ASSERT_EQ(o.m_uLivingCount, 1u);
             // The dead one was replaced by the living one, which moved.
             EXPECT_EQ(o.m_vSprites[0].m_v3Pos, qCVec3(0, 0.5f, 0));
             // The vacated slot lies past the living count but stays in the array, with its life
             // cleared.
             EXPECT_EQ(o.m_vSprites[1].m_fLife, 0.0f);
             // Alone: it dies where it was.
             qCParticleTank o2;
             _qTankAdd(o2, qCVec3(1, 2, 3), 0.05f);
             o2.m_vSprites[0].m_v3Speed = qCVec3(10, 0, 0);
             o2.UpdateParticlePositionAndLife(_qTankStep(0.05f));
             EXPECT_EQ(o2.m_uLivingCount, 0u);
             // Speed 10 over 0.05 would have moved it to x = 1.5; a particle that dies in a step
             // keeps its last position.
             EXPECT_EQ(o2.m_vSprites[0].m_v3Pos, qCVec3(1, 2, 3));
         }},
        {"compact kill moves the last record",
         []
         {
             qCParticleTank o;
             for (float f : {1.0f, 2.0f, 3.0f})
                 _qTankAdd(o, qCVec3(f, 0, 0), 1.0f);
             // The slots hold x = 1, 2, 3; the last record is copied over slot 0, leaving 3, 2 as
             // the living ones.
             EXPECT_FALSE(o.KillParticle(0));
             EXPECT_EQ(o.m_uLivingCount, 2u);
             EXPECT_EQ(o.m_vSprites[0].m_v3Pos, qCVec3(3, 0, 0));
             EXPECT_EQ(o.m_vSprites[2].m_fLife, 0.0f);
             // Slot 1 is now the last living one, so nothing has to move. The next kill takes the
             // last particle, which is what turns the result to true and empties the box.
             EXPECT_FALSE(o.KillParticle(1));
             EXPECT_TRUE(o.KillParticle(0));
             EXPECT_TRUE(_qTankEmpty(o.GetBBox()));
             EXPECT_EQ(o.m_vSprites.GetLength(), 3u);   // slots stay
         }},
        {"a hole is reused lowest first",
         []
         {
             qCParticleTank o;
             // Set before the first request, because the inline fast path hands out slots by
             // living count only while the tank is compact.
             o.m_iCompact = 0;
             for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
                 _qTankAdd(o, qCVec3(f, 0, 0), 1.0f);
             // Killed in the order 2, 1, so getting 1 back first shows that the slot index decides
             // and not the order of the kills.
             EXPECT_FALSE(o.KillParticle(2));
             EXPECT_FALSE(o.KillParticle(1));
             EXPECT_EQ(o.m_vSprites[3].m_v3Pos, qCVec3(4, 0, 0));   // nothing moved
             EXPECT_EQ(o.RequestParticle(), 1u);
             EXPECT_EQ(o.RequestParticle(), 2u);
             // Both holes are filled and slots 0 to 3 are living, so the array grows by slot 4.
             // The count is 4 - 2 + 3 = 5.
             EXPECT_EQ(o.RequestParticle(), 4u);
             EXPECT_EQ(o.m_uLivingCount, 5u);
         }},
        {"max size -1 shrinks the box by 1; a smaller size waits for the recompute",
         []
         {
             qCParticleTank o;
             _qTankAdd(o, qCVec3(0, 0, 0), 5.0f);
             _qTankAdd(o, qCVec3(4, 4, 4), 5.0f);
             // The margin starts at -1 and is applied outwards, so it pulls the faces in: 0 + 1 =
             // 1 and 4 - 1 = 3.
             o._ComputeParticlesBounds();
             EXPECT_EQ(o.GetBBox().m_v3Min, qCVec3(1, 1, 1));
             EXPECT_EQ(o.GetBBox().m_v3Max, qCVec3(3, 3, 3));
             // The difference is 2 - (-1) = 3, so the minimum goes from 1 to -2 without looking at
             // the particles.
             o.SetMaxParticleSize(2.0f);     // grows at once by the difference
             EXPECT_EQ(o.GetBBox().m_v3Min, qCVec3(-2, -2, -2));
             o.SetMaxParticleSize(0.5f);
             EXPECT_EQ(o.GetBBox().m_v3Min, qCVec3(-2, -2, -2));
             // A step of 0 neither ages nor moves anything but still recomputes the box: 0 - 0.5 =
             // -0.5.
             o.UpdateParticlePositionAndLife(_qTankStep(0.0f));
             EXPECT_EQ(o.GetBBox().m_v3Min, qCVec3(-0.5f, -0.5f, -0.5f));
             // An empty tank keeps its box.
             qCBox3 const oKept = o.GetBBox();
             o.m_uLivingCount = 0;
             o.UpdateParticlePositionAndLife(_qTankStep(0.1f));
             EXPECT_EQ(o.GetBBox(), oKept);
         }},
        {"AddParticles with a matrix turns positions and axes, not speeds",
         []
         {
             qCParticleTank oFrom;
             unsigned int const u = _qTankAdd(oFrom, qCVec3(1, 0, 0), 1.0f);
             oFrom.m_vSprites[u].m_v3Speed = qCVec3(1, 0, 0);
             oFrom.m_vSprites[u].m_v3UpAxis = qCVec3(0, 1, 0);
             oFrom.m_vSprites[u].m_v3SideAxis = qCVec3(1, 0, 0);
             oFrom._ComputeParticlesBounds();
             qCParticleTank o;
             _qTankAdd(o, qCVec3(9, 9, 9), 1.0f);
             // Vectors are rows here: a position is x * row 0 + y * row 1 + z * row 2 + row 3. So
             // (1, 0, 0) becomes (0, 1, 0) + (0, 0, 5) = (0, 1, 5). The axes skip row 3, and up
             // (0, 1, 0) becomes row 1, (-1, 0, 0).
             qCMatrix4 m = qCMatrix4::Identity;     // a quarter turn about z, then up by 5
             m.SetRow(0, qCVec3(0, 1, 0));
             m.SetRow(1, qCVec3(-1, 0, 0));
             m.SetRow(3, qCVec3(0, 0, 5));
             o.AddParticles(oFrom, m);
             ASSERT_EQ(o.m_uLivingCount, 2u);
             qCParticleTankSprite const& r = o.m_vSprites[1];
             EXPECT_EQ(r.m_v3Pos, qCVec3(0, 1, 5));
             EXPECT_EQ(r.m_v3UpAxis, qCVec3(-1, 0, 0));
             EXPECT_EQ(r.m_v3SideAxis, qCVec3(0, 1, 0));
             EXPECT_EQ(r.m_v3Speed, qCVec3(1, 0, 0));
             o.AddParticles(oFrom);
             EXPECT_EQ(o.m_vSprites[2].m_v3Pos, qCVec3(1, 0, 0));
             EXPECT_EQ(o.m_vSprites.GetLength(), 3u);   // grown exactly
         }},
        {"0xFFFFFFFE -> 0",
         []
         {
             qCParticleTank o;
             // Starts two steps below the top, so the second demand has to skip 0xFFFFFFFF and go
             // on at 0.
             o.m_uRebuildCounter = 0xFFFFFFFDu;
             o.DemandReInstantiation();
             EXPECT_EQ(o.m_uRebuildCounter, 0xFFFFFFFEu);
             o.DemandReInstantiation();
             EXPECT_EQ(o.m_uRebuildCounter, 0u);
         }},
        {"RequestParticle writes only life 1, and position and half size",
         []
         {
             qCParticleTank o;
             unsigned int const u = _qTankAdd(o, qCVec3(), 1.0f);
             // Values unlike the record's defaults, so a request that reset the whole record would
             // show up below.
             o.m_vSprites[u].m_cColor = qCColor(0, 0, 0, 0);
             o.m_vSprites[u].m_fAngle = 2.0f;
             o.KillParticle(u);
             EXPECT_EQ(o.RequestParticle(qCVec3(1, 1, 1), 0.5f), u);
             qCParticleTankSprite const& r = o.m_vSprites[u];
             EXPECT_EQ(r.m_fLife, 1.0f);
             EXPECT_EQ(r.m_cColor, qCColor(0, 0, 0, 0));
             EXPECT_EQ(r.m_fAngle, 2.0f);
             EXPECT_EQ(r.m_v2HalfSize, qCVec2(0.5f, 0.5f));
             // Killing the only particle emptied the box, so it now spans just the new one: 1 -
             // 0.5 to 1 + 0.5. The margin of -1 comes in only at a recompute.
             EXPECT_EQ(o.GetBBox().m_v3Min, qCVec3(0.5f, 0.5f, 0.5f));   // no margin
             EXPECT_EQ(o.GetBBox().m_v3Max, qCVec3(1.5f, 1.5f, 1.5f));
         }},
        {"killing a slot that is not living is refused",
         []
         {
             qCParticleTank o;
             o.m_iCompact = 0;
             _qTankAdd(o, qCVec3(), 1.0f);
             _qTankAdd(o, qCVec3(), 1.0f);
             o.KillParticle(0);
             // False also means "killed, others remain", so the result alone can't tell a refusal;
             // the living count staying at 1 does. Slot 7 lies past the two slots.
             EXPECT_FALSE(o.KillParticle(0));
             EXPECT_FALSE(o.KillParticle(7));
             EXPECT_EQ(o.m_uLivingCount, 1u);
         }},
        {"a life that is not a number dies at the next update, compact or not",
         []
         {
             for (int iCompact : {1, 0})
             {
                 qCParticleTank o;
                 o.m_iCompact = iCompact;
                 // NaN compares false with every number, so a test for life <= 0 would let it live
                 // for ever; the update has to ask whether life is above 0.
                 _qTankAdd(o, qCVec3(), std::numeric_limits<float>::quiet_NaN());
                 _qTankAdd(o, qCVec3(1, 0, 0), 1.0f);
                 o.UpdateParticlePositionAndLife(_qTankStep(0.1f));
                 EXPECT_EQ(o.m_uLivingCount, 1u) << iCompact;
             }
         }},
        {"a non-compact count above the living slots stays inside the array",
         []
         {
             qCParticleTank o;
             o.m_iCompact = 0;
             _qTankAdd(o, qCVec3(), 1.0f);
             _qTankAdd(o, qCVec3(), 1.0f);
             // Set by hand above the two slots that exist, so a loop that trusted the count would
             // run past the array.
             o.m_uLivingCount = 5;
             o.UpdateParticlePositionAndLife(_qTankStep(0.1f));
             o._ComputeParticlesBounds();
             EXPECT_EQ(o.RequestParticle(), 2u);   // no free slot: a new one
         }},
    };
    // An ASSERT that fails inside a case returns from that lambda only, so the remaining cases
    // still run.
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        r.m_pfRun();
    }
}

TEST(qCParticleTank, AHoledTankSavesItsLivingRecordsAndLoadsCompact)
{
    qCParticleTank o;
    o.m_iCompact = 0;
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
        _qTankAdd(o, qCVec3(f, 0, 0), f);
    // Non-zero, so that reading 0 after the load proves the key was left out of the saved form.
    o.m_vSprites[3].m_uRandKey = 77;
    // Leaves a hole between x = 1 and x = 3; the save closes it, so the records load as 1, 3, 4 in
    // slots 0 to 2.
    o.KillParticle(1);
    o.m_uHeaderWord = 9;
    o.SetMaxParticleSize(0.25f);
    for (bool bBinary : {true, false})
    {
        SCOPED_TRACE(bBinary);
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        qCParticleTank oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        ASSERT_EQ(oLoaded.m_uLivingCount, 3u);
        ASSERT_EQ(oLoaded.m_vSprites.GetLength(), 3u);
        EXPECT_EQ(oLoaded.m_vSprites[0].m_v3Pos.m_fX, 1.0f);
        EXPECT_EQ(oLoaded.m_vSprites[1].m_v3Pos.m_fX, 3.0f);
        EXPECT_EQ(oLoaded.m_vSprites[2].m_v3Pos.m_fX, 4.0f);
        EXPECT_EQ(oLoaded.m_vSprites[2].m_fLife, 4.0f);
        EXPECT_EQ(oLoaded.m_vSprites[2].m_uRandKey, 0u);   // not stored
        EXPECT_EQ(oLoaded.m_uHeaderWord, 9u);
        // The flag comes back as it was saved, although the loaded records have no holes.
        EXPECT_EQ(oLoaded.m_iCompact, 0);
        // Lowest position (1, 0, 0) less the margin of 0.25.
        EXPECT_EQ(oLoaded.GetBBox().m_v3Min, qCVec3(0.75f, -0.25f, -0.25f));   // recomputed
    }
}

// Written by hand, each field a value of its own, so that two fields read in
// each other's place fail here.
TEST(qCParticleTank, AHandWrittenTankLoadsFieldByField)
{
    // After the first number come the header word 3, margin 0.5, rebuild mode 2, compact flag 0,
    // slot count word 5 and living count 1. The record then opens with orientation 2, takes 1 to
    // 12 for its four vectors, eighths for the colour and 13 to 22 for the rest. The eighths are
    // exact in binary, so they can be compared for equality.
    std::string const s = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=4
*Class0=qCParticleTank[5826](1.1)<[6070]
*Class1=qIResource[6070](1.1)<[126890]
*Class2=qIApiObject[126890](1.0)<[1941868]
*Class3=qISerializable[1941868](1.0)
*Objects=0
Object=C0
{
u|=77
u|=3
f|=0.5
i|=2
i|=0
u|=5
u|=1
u|=2
f|=1
f|=2
f|=3
f|=4
f|=5
f|=6
f|=7
f|=8
f|=9
f|=10
f|=11
f|=12
f|=0.125
f|=0.25
f|=0.375
f|=0.625
f|=13
f|=14
f|=15
f|=16
f|=17
f|=18
f|=19
f|=20
f|=21
f|=22
}
)";
    qCParticleTank o;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), o));
    EXPECT_EQ(o.m_uHeaderWord, 3u);
    EXPECT_EQ(o.m_fMaxParticleSize, 0.5f);
    EXPECT_EQ(o.m_iRebuildMode, 2);
    EXPECT_EQ(o.m_iCompact, 0);
    // Differs from the living count of 1, so the two counts can't be mistaken for each other: this
    // word is only kept and doesn't size the array.
    EXPECT_EQ(o.m_uSlotCountWord, 5u);
    ASSERT_EQ(o.m_uLivingCount, 1u);
    qCParticleTankSprite const& r = o.m_vSprites[0];
    EXPECT_EQ(r.m_uOrientMode, 2u);
    EXPECT_EQ(r.m_v3Pos, qCVec3(1, 2, 3));
    EXPECT_EQ(r.m_v3Speed, qCVec3(4, 5, 6));
    EXPECT_EQ(r.m_v3UpAxis, qCVec3(7, 8, 9));
    EXPECT_EQ(r.m_v3SideAxis, qCVec3(10, 11, 12));
    EXPECT_EQ(r.m_cColor.m_fR, 0.125f);
    EXPECT_EQ(r.m_cColor.m_fG, 0.25f);
    EXPECT_EQ(r.m_cColor.m_fB, 0.375f);
    EXPECT_EQ(r.m_cColor.m_fA, 0.625f);
    EXPECT_EQ(r.m_v2HalfSize.m_fX, 13.0f);
    EXPECT_EQ(r.m_v2HalfSize.m_fY, 14.0f);
    EXPECT_EQ(r.m_v2PivotOffset.m_fX, 15.0f);
    EXPECT_EQ(r.m_v2PivotOffset.m_fY, 16.0f);
    EXPECT_EQ(r.m_fSizeScale, 17.0f);
    EXPECT_EQ(r.m_fLife, 18.0f);
    EXPECT_EQ(r.m_fLifeTime, 19.0f);
    EXPECT_EQ(r.m_fAngle, 20.0f);
    EXPECT_EQ(r.m_fAngleSpeed, 21.0f);
    EXPECT_EQ(r.m_fSubImage, 22.0f);
    EXPECT_EQ(o.GetBBox(), qCBox3(qCVec3(0.5f, 1.5f, 2.5f), qCVec3(1.5f, 2.5f, 3.5f)));   // recomputed with the margin
}

TEST(qCParticleTank, LoadingRefusesImpossibleCountsAndDropsDeadRecords)
{
    qCParticleTank o;
    _qTankAdd(o, qCVec3(1, 0, 0), 1.0f);
    _qTankAdd(o, qCVec3(2, 0, 0), 1.0f);
    // Gives the first record the text "1, then 5" for life and lifetime, which the last case looks
    // for; the second keeps the default lifetime.
    o.m_vSprites[0].m_fLifeTime = 5.0f;
    std::string const sText = SaveText(o);
    struct qSCase
    {
        char const* m_szFrom;
        char const* m_szTo;
        bool m_bLoads;
        unsigned int m_uLiving;
        float m_fFirstX;
    };
    // The living count is the last u| before the first record's orientation.
    qSCase const aCases[] = {
        {"u|=2\nu|=0\n", "u|=1000001\nu|=0\n", false, 0, 0},
        {"u|=2\nu|=0\n", "u|=4294967295\nu|=0\n", false, 0, 0},
        {"u|=2\nu|=0\n", "u|=1\nu|=0\n", true, 1, 1.0f},   // the text reader skips what is left
        {"f|=1\nf|=5\n", "f|=-1\nf|=5\n", true, 1, 2.0f},   // the first life read as dead
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szTo);
        std::string const s = Replace(sText, r.m_szFrom, r.m_szTo);
        // Without this, a pattern that no longer matches would load the unedited text and the case
        // would test nothing.
        ASSERT_NE(s, sText);
        qCParticleTank oLoaded;
        bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded);
        if (r.m_bLoads)
        {
            ASSERT_TRUE(bLoaded);
            EXPECT_EQ(oLoaded.m_uLivingCount, r.m_uLiving);
            // With the count cut to 1 the first record stays, x = 1. With the first life at -1
            // that record is dropped and the second takes slot 0, x = 2.
            EXPECT_EQ(oLoaded.m_vSprites[0].m_v3Pos.m_fX, r.m_fFirstX);
        }
        else
            EXPECT_FALSE(bLoaded);
        // Checked after a refused load too: a tank left half read must not claim more living
        // records than it has slots.
        EXPECT_LE(oLoaded.m_uLivingCount, oLoaded.m_vSprites.GetLength());
    }
}

TEST(qCParticleTank, ResourceBookkeeping)
{
    qCParticleTank o;
    for (int i = 0; i < 3; ++i)
        o.RequestParticle();
    qCTString<char> s;
    o.DumpInfo(s);
    EXPECT_STREQ(s.m_sz, "3 parts");
    unsigned int uRam = 0, uVram = 0;
    o.EstimateMemorySize(uRam, uVram);
    unsigned int uBaseRam = 0, uBaseVram = 0;
    o.qIResource::EstimateMemorySize(uBaseRam, uBaseVram);
    // Memory is counted by the vector's capacity, which may exceed the three slots in use. The
    // base class's share is taken off first.
    EXPECT_EQ(uRam - uBaseRam, 112u * o.m_vSprites.GetCapacity());
    EXPECT_EQ(uVram, uBaseVram);
    // Marked installed by hand, without creating buffers, because only an installed tank reports
    // video memory: 160 bytes for each of the 3 slots, 480 in all.
    o.m_uInstallState = 1;
    uRam = uVram = 0;
    o.EstimateMemorySize(uRam, uVram);
    EXPECT_EQ(uVram - uBaseVram, 160u * 3u);
    // Put back before Unlock, which would install an installed tank again.
    o.m_uInstallState = 0;
    o.m_uSlotCountWord = 12;
    // Lock is what clears this flag and copies the slot count word, so the 12 set above shows up
    // in the locked copy.
    o.InvalidateAllLockFlags();
    EXPECT_EQ(o.m_uLockInvalid, 1u);
    o.Lock();
    EXPECT_EQ(o.m_uLockInvalid, 0u);
    EXPECT_EQ(o.m_uLockedSlotCountWord, 12u);
    o.Unlock();
    // The library's tanks are fresh each time.
    qCTResourcePtr<qCParticleTank> p1 = qCParticleTank::Request(qCParticleTank::DynamicRef(), qCRscRequest());
    // The first pointer is still held, so both tanks exist at once and equal addresses could only
    // mean a shared tank.
    qCTResourcePtr<qCParticleTank> p2 = qCParticleTank::Request(qCParticleTank::DynamicRef(), qCRscRequest());
    ASSERT_NE(p1.Get(), nullptr);
    EXPECT_NE(p1.Get(), p2.Get());
    EXPECT_EQ(p1->m_iCompact, 1);
}
