// The Monolith rain's and the Lightning's data objects: factory rows and
// records with their cuts, the rain's gauge as a table, its drops (drawn
// enemies first, then any in range, then points of the square), one fall
// direction, the exclusion and the crash; the Lightning's transformation,
// its ladder values, its strikes and its stop, on a recording outlet.
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/KTestR5Combo.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

using kr5combo::CTestComboOutlet;

namespace
{
// ---- Registration and records ----

TEST(CKR5ComboRainData, IdentsFactoryRowsAndTheLightningsHitAnswer)
{
    // The two data objects are declared after the graphic world, so they are destroyed before it.
    kgl::CGraphicWorld graphic;
    CKR5ComboMonolithRainData rain;
    CKR5ComboLightningData lightning;
    // The rows point at the two objects on the stack, so one loop can check both without owning
    // either.
    struct SRow
    {
        IKComponent* m_pData;
        unsigned m_uIdent, m_uId;
    };
    // Both idents fit the class id times 64 plus class type 6: 61 * 64 + 6 = 3910 and 63 * 64 + 6
    // = 4038. A changed id or type breaks this pairing, and records that name the object by ident
    // no longer find it.
    for (SRow const& row : {SRow{&rain, 3910u, 61u}, SRow{&lightning, 4038u, 63u}})
    {
        EXPECT_TRUE(row.m_pData->IsKindOfClass(row.m_uIdent));
        EXPECT_TRUE(row.m_pData->IsKindOfClass(KMakeIdent(6, 0)));
        EXPECT_TRUE(row.m_pData->IsKindOfClass(KMakeIdent(12, 0)));
        // Id 60 of the same type must be refused; otherwise a kind check that compared the type
        // alone would still pass here.
        EXPECT_FALSE(row.m_pData->IsKindOfClass(KMakeIdent(6, 60)));
        EXPECT_EQ(row.m_pData->GetClassType(), 6u);
        EXPECT_EQ(row.m_pData->GetClassID(), row.m_uId);
        CKTestMemFile saved;
        // Saving reports success and writes no byte, so these objects can only be filled from a
        // record made elsewhere. That is why the record tests below build their files with writer
        // helpers.
        EXPECT_EQ(row.m_pData->Save(&saved, eSerializationLevel), 1);
        EXPECT_TRUE(saved.m_Bytes.empty());
        // The factory finds the class by type and id and hands back an object the caller owns,
        // which is why it is given back through KDeleteClass at the end of the turn.
        IKBaseClass* pMade = InternKCreateClassTI(6, row.m_uId);
        ASSERT_NE(pMade, nullptr) << row.m_uId;
        EXPECT_TRUE(static_cast<IKSerializable*>(pMade)->IsKindOfClass(row.m_uIdent));
        KDeleteClass(pMade);
    }
    EXPECT_EQ(CKR5ComboMonolithRainData::c_uIdent, 3910u);
    EXPECT_EQ(CKR5ComboLightningData::c_uIdent, 4038u);
    // The ball's volume belongs to the Lightning: a hit query is told to kill.
    SHitProperties hit;
    // Starting from 3 makes the change visible: the Lightning has to write 255 into the query
    // itself.
    hit.m_u8Damage = 3;
    EXPECT_EQ(lightning.MessageProc(0x0403, &hit), 0u);
    EXPECT_EQ(hit.m_u8Damage, 255);
    // A query without properties is still answered with 0, so the handler must test the pointer
    // before writing the damage. The next message number and the rain's answer to the same number
    // both give 1, the reply for a message that is not handled.
    EXPECT_EQ(lightning.MessageProc(0x0403, nullptr), 0u);
    EXPECT_EQ(lightning.MessageProc(0x0404, &hit), 1u);
    EXPECT_EQ(rain.MessageProc(0x0403, &hit), 1u);
}

// The rain record's plain floats, in the record's order.
std::vector<float*> RainFloats(CKR5ComboMonolithRainData& a_rD)
{
    // The pointers lead into the argument, so the list must not outlive the object. The order
    // matters too: a test that fills by position expects fTargetRadius, sixth in the list, to come
    // back from the sixth float of the record.
    return {&a_rD.fDuration,      &a_rD.fPunchGain,    &a_rD.fGaugeDecay,  &a_rD.fRiseHeight,
            &a_rD.fMonolithSpeed, &a_rD.fTargetRadius, &a_rD.fThrowSpread, &a_rD.fSpawnCutPeriod};
}

// Gives the rain distinct values for the record test. The eight floats run from 1.0 to 4.5 in
// steps of 0.5, so a field read one place too early or late shows up as a wrong number: fDuration
// gets 1.0, fTargetRadius 3.5 and fSpawnCutPeriod 4.5.
void FillRain(CKR5ComboMonolithRainData& a_rD)
{
    float f = 1.0f;
    for (float* pf : RainFloats(a_rD))
    {
        *pf = f;
        f += 0.5f;
    }
    // The two tables have different lengths, five and one, so that swapped counts are noticed.
    // Five intervals also make level 4 the top one, as levels count from 0.
    kr5combo::SetRainTable(a_rD.afThrowIntervals, a_rD.u32ThrowIntervalCount, {0.5f, 0.25f, 0.125f, 0.1f, 0.05f});
    kr5combo::SetRainTable(a_rD.afPunchWindows, a_rD.u32PunchWindowCount, {0.4f});
    a_rD.Effects.ui8WeatherPreset = 4;
    a_rD.Effects.ui8ScreenBlend = 2;
    a_rD.Effects.ScreenColor = {1, 2, 3, 4};
    a_rD.SkyArcData.m_fLifetime = 0.5f;
    kr5combo::SetSavableWave(a_rD.ShockWaveData, 2.5f);
    a_rD.CrashQuake.m_fAmplitudeScale = 0.75f;
}

// Writes one full record and reads it back, then feeds Load the damaged, empty and other-pass
// variants. Each variant gets a fresh data object, so nothing left by an earlier read can hide a
// failure.
TEST(CKR5ComboRainData, TheRainsRecordByPassAndItsCuts)
{
    kgl::CGraphicWorld graphic;
    CParticlesNodeFx impact;
    CKFlashFxData otherKind;
    CKR5ComboMonolithRainData written;
    FillRain(written);
    kr5combo::SMonolithRefs refs;
    refs.m_pImpact = &impact;
    // A flash object stands where a sound dictionary belongs. The load must still succeed and
    // leave pSounds null, because a reference of another kind is dropped and is not an error.
    refs.m_pSounds = &otherKind;
    CKTestMemFile file;
    ASSERT_TRUE(kr5combo::WriteMonolithRecord(&file, written, refs));
    CKTestMemFile in(file.m_Bytes);
    CKR5ComboMonolithRainData read;
    // The running flag is raised beforehand to prove that Load clears it; a freshly made object
    // would pass the check without that work.
    read.ui8Flags = CKR5ComboMonolithRainData::c_u8FlagRunning;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    // The reader must end exactly at the last byte. A field skipped or read twice at the end would
    // leave the position off even when the values compared below happened to match.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_FALSE(read.IsRunning());
    EXPECT_EQ(read.pImpactParticles, &impact);
    EXPECT_EQ(read.pSounds, nullptr);  // another kind
    EXPECT_EQ(read.fDuration, 1.0f);
    EXPECT_EQ(read.fTargetRadius, 3.5f);
    EXPECT_EQ(read.fSpawnCutPeriod, 4.5f);
    kr5combo::ExpectSameFloats(RainFloats(read), RainFloats(written));
    EXPECT_EQ(read.Effects.ui8WeatherPreset, 4);
    EXPECT_EQ(read.Effects.ui8ScreenBlend, 2);
    ASSERT_EQ(read.u32ThrowIntervalCount, 5u);
    EXPECT_EQ(read.afThrowIntervals[4], 0.05f);
    ASSERT_EQ(read.u32PunchWindowCount, 1u);
    EXPECT_EQ(read.Effects.ScreenColor, (CColor{1, 2, 3, 4}));
    EXPECT_EQ(read.SkyArcData.m_fLifetime, 0.5f);
    EXPECT_EQ(read.ShockWaveData.m_fDuration, 2.5f);
    EXPECT_EQ(read.CrashQuake.m_fAmplitudeScale, 0.75f);
    EXPECT_EQ(read.TopLevel(), 4);
    // Tries each proper prefix of the record, from no byte at all up to one byte short. The full
    // length is left out because that load succeeds. Any read whose result is not checked would
    // make some cut return 1.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKR5ComboMonolithRainData cutData;
        EXPECT_EQ(cutData.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
    }
    // A count past the bytes left fails before its table is made.
    uint32_t const u32Huge = 0xFFFFFFFFu;
    // The first turn puts the huge count on the throw intervals, the second on the punch windows.
    // The null pointer leaves the other count as it is, so each table's check is tried alone.
    for (bool bIntervals : {true, false})
    {
        CKTestMemFile counted;
        ASSERT_TRUE(kr5combo::WriteMonolithRecord(&counted, written, refs, bIntervals ? &u32Huge : nullptr,
                                                  bIntervals ? nullptr : &u32Huge));
        CKTestMemFile countedIn(counted.m_Bytes);
        CKR5ComboMonolithRainData d;
        EXPECT_EQ(d.Load(&countedIn, eSerializationLevel), 0);
        // The pointer must still be null after the failure, which shows that the count was
        // compared with the remaining bytes before any memory was asked for.
        EXPECT_EQ(bIntervals ? d.afThrowIntervals : d.afPunchWindows, nullptr);
    }
    // Empty tables: no value, room for four all the same.
    CKR5ComboMonolithRainData none;
    // A record needs its wave set before it can be written, so the otherwise empty object gets one
    // here too.
    kr5combo::SetRainTable(none.afThrowIntervals, none.u32ThrowIntervalCount, {});
    kr5combo::SetRainTable(none.afPunchWindows, none.u32PunchWindowCount, {});
    kr5combo::SetSavableWave(none.ShockWaveData, 1.0f);
    CKTestMemFile empty;
    ASSERT_TRUE(kr5combo::WriteMonolithRecord(&empty, none, refs));
    CKTestMemFile emptyIn(empty.m_Bytes);
    CKR5ComboMonolithRainData emptyRead;
    ASSERT_EQ(emptyRead.Load(&emptyIn, eSerializationLevel), 1);
    EXPECT_EQ(emptyRead.u32ThrowIntervalCount, 0u);
    // The table exists although its count is 0, and its four places hold zeros. Code that looks at
    // an entry by level therefore finds a 0 interval, for which no monolith is due.
    ASSERT_NE(emptyRead.afThrowIntervals, nullptr);  // room for four
    EXPECT_EQ(emptyRead.afThrowIntervals[3], 0.0f);
    // Passes 4 to 6 read nothing; others only the four descriptions.
    for (int iPass : {4, 5, 6})
    {
        // The bytes are junk on purpose: a position still at 0 proves that nothing was consumed.
        // The running flag is cleared in these passes as well, so clearing it does not depend on
        // reading a record.
        CKTestMemFile junk(std::vector<unsigned char>(16, 0xAB));
        CKR5ComboMonolithRainData d;
        d.ui8Flags = CKR5ComboMonolithRainData::c_u8FlagRunning;
        EXPECT_EQ(d.Load(&junk, ESerializationType(iPass)), 1);
        EXPECT_EQ(junk.m_uPosition, 0u) << iPass;
        EXPECT_FALSE(d.IsRunning());
    }
    CKTestMemFile descriptions;
    // In pass 1 the file holds just the four descriptions. Reaching its end shows that all of them
    // were read, and a zero fDuration shows that the level fields were left alone.
    ASSERT_TRUE(kr5combo::WriteMonolithDescriptions(&descriptions, written, ESerializationType(1)));
    CKTestMemFile descriptionsIn(descriptions.m_Bytes);
    CKR5ComboMonolithRainData d1;
    EXPECT_EQ(d1.Load(&descriptionsIn, ESerializationType(1)), 1);
    EXPECT_EQ(descriptionsIn.m_uPosition, descriptions.m_Bytes.size());
    EXPECT_EQ(d1.fDuration, 0.0f);  // no field of the level record read
}

// The lightning record's plain floats, in the record's order.
std::vector<float*> LightningFloats(CKR5ComboLightningData& a_rD)
{
    // Lists 29 floats, the three spiral heights among them, as pointers into the argument. The
    // record test fills them by position, so a new plain float of the record has to be added here
    // at its own place.
    return {&a_rD.fHeightOffset,      &a_rD.fArcLength,         &a_rD.fSpiralSpeed,       &a_rD.fSpiralRadius,
            &a_rD.fSpiralRadiusSpeed, &a_rD.afSpiralHeights[0], &a_rD.afSpiralHeights[1], &a_rD.afSpiralHeights[2],
            &a_rD.fTrailLength,       &a_rD.fTrailFollowSpeed,  &a_rD.fTrailSpin,         &a_rD.fTrailJitter,
            &a_rD.fTrailStartHeight,  &a_rD.fTrailRadius,       &a_rD.fFlashLead,         &a_rD.fFlashPeriod,
            &a_rD.fDuration,          &a_rD.fBallScaleRate,     &a_rD.fBallScaleLow,      &a_rD.fBallScaleHigh,
            &a_rD.fBallValueA,        &a_rD.fBallValueB,        &a_rD.fBallFactorTop,     &a_rD.fHitShowTime,
            &a_rD.fPitchStart,        &a_rD.fPitchRate,         &a_rD.fLoopPitchLow,      &a_rD.fLoopPitchHigh,
            &a_rD.fSpawnCutPeriod};
}

// Fills values chosen for easy arithmetic in the behaviour tests. With three levels a step is a
// quarter of the way from low to high: the ball's scale goes from 2 to 6 in steps of 1, the loop's
// pitch from 1 to 2 in steps of 0.25, and the ball's factor from 1 to 3 in steps of 0.5.
void FillLightning(CKR5ComboLightningData& a_rD)
{
    a_rD.Ladder.ui32Levels = 3;
    a_rD.Ladder.ui8PunchesPerLevel = 1;
    kr5combo::SetWindows(a_rD, {0.5f, 0.5f, 0.5f});
    a_rD.ui8ArcCount = 2;
    a_rD.fHeightOffset = 1.5f;
    a_rD.fArcLength = 2.0f;
    a_rD.fSpiralSpeed = 3.0f;
    a_rD.fSpiralRadius = 0.5f;
    a_rD.fSpiralRadiusSpeed = 2.0f;
    a_rD.afSpiralHeights[0] = 0.5f;
    a_rD.afSpiralHeights[1] = 1.0f;
    a_rD.afSpiralHeights[2] = 1.5f;
    a_rD.fTrailLength = 4.0f;
    a_rD.fTrailFollowSpeed = 10.0f;
    a_rD.fDuration = 2.0f;
    // At 100 per second a frame of 0.1 s allows a change of 10, more than the whole distance from
    // 2 to 6, so a scale change need not wait several frames.
    a_rD.fBallScaleRate = 100.0f;
    a_rD.fBallScaleLow = 2.0f;
    a_rD.fBallScaleHigh = 6.0f;
    a_rD.fBallValueA = 10.0f;
    a_rD.fBallValueB = 20.0f;
    a_rD.fBallFactorTop = 3.0f;
    a_rD.fHitShowTime = 0.25f;
    a_rD.fPitchStart = 0.8f;
    a_rD.fPitchRate = 1.0f;
    a_rD.fLoopPitchLow = 1.0f;
    a_rD.fLoopPitchHigh = 2.0f;
    a_rD.fSpawnCutPeriod = 7.0f;
    kr5combo::SetSavableWave(a_rD.ShockWaveData, 1.0f);
}

// Checks the round trip, the cuts, a volume of another kind and a foreign pass. The outlet's log
// is watched throughout, because loading this record has an effect outside the object: it puts the
// ball's volume to sleep.
TEST(CKR5ComboRainData, TheLightningsRecordPutsItsBallToSleepAndItsCutsFail)
{
    kgl::CGraphicWorld graphic;
    CKBoundingSphere ball;
    ball.m_ui8BVFlags = 0x05;  // awake
    CKFlashFxData otherKind;
    CKR5ComboLightningData written;
    FillLightning(written);
    // Values that differ from their neighbours, so that a field read out of place shows.
    float fDistinct = 10.0f;
    // These numbers replace the ones from FillLightning and run from 10.0 to 24.0 over the 29
    // floats. FillLightning repeats several values, 2.0 among them, which would hide two swapped
    // fields.
    for (float* pf : LightningFloats(written))
    {
        *pf = fDistinct;
        fDistinct += 0.5f;
    }
    written.Effects.ui8WeatherPreset = 6;
    written.Effects.ui8ScreenBlend = 3;
    kr5combo::SLightningRefs refs;
    refs.m_pVolume = &ball;
    CKTestMemFile file;
    ASSERT_TRUE(kr5combo::WriteLightningRecord(&file, written, refs));
    CTestComboOutlet outlet;
    CKTestMemFile in(file.m_Bytes);
    CKR5ComboLightningData read;
    // The outlet has to be in place before Load, since Load itself reports the volume going to
    // sleep through it.
    read.m_pOutlet = &outlet;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(read.pBallVolume, &ball);
    // Both bits that marked the ball as awake must be gone. The joined log then shows that this
    // was the single thing done to the outlet.
    EXPECT_EQ(ball.m_ui8BVFlags & 0x05, 0);
    EXPECT_EQ(outlet.Joined(), "volume asleep");
    EXPECT_EQ(read.ui8ArcCount, 2);
    // The arcs are not in the record as objects. Load makes room for them from the count, here 2.
    ASSERT_NE(read.aArcs, nullptr);
    EXPECT_EQ(read.Ladder.LevelCount(), 3);
    kr5combo::ExpectSameFloats(LightningFloats(read), LightningFloats(written));
    EXPECT_EQ(read.Effects.ui8WeatherPreset, 6);
    EXPECT_EQ(read.Effects.ui8ScreenBlend, 3);
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CTestComboOutlet cutOutlet;
        CKR5ComboLightningData cutData;
        cutData.m_pOutlet = &cutOutlet;
        EXPECT_EQ(cutData.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
        // The volume belongs to the scene and not to this object, so it may be touched only once
        // the whole record has been read.
        EXPECT_TRUE(cutOutlet.m_Log.empty()) << "a half-read record puts nothing to sleep, cut at " << uCut;
    }
    // A volume of another kind reads as null and nothing is put to sleep.
    refs.m_pVolume = &otherKind;
    CKTestMemFile swapped;
    ASSERT_TRUE(kr5combo::WriteLightningRecord(&swapped, written, refs));
    CKTestMemFile swappedIn(swapped.m_Bytes);
    CTestComboOutlet swappedOutlet;
    CKR5ComboLightningData nulled;
    nulled.m_pOutlet = &swappedOutlet;
    ASSERT_EQ(nulled.Load(&swappedIn, eSerializationLevel), 1);
    EXPECT_EQ(nulled.pBallVolume, nullptr);
    EXPECT_TRUE(swappedOutlet.m_Log.empty());
    // Other passes read nothing.
    CKTestMemFile junk(std::vector<unsigned char>(8, 0xAB));
    // The same object is loaded again with pass 1. It must report success and leave the junk bytes
    // unread.
    EXPECT_EQ(nulled.Load(&junk, ESerializationType(1)), 1);
    EXPECT_EQ(junk.m_uPosition, 0u);
}

// ---- The rain ----

struct SGaugeCase
{
    // Names the row in failure messages, since several rows differ by one number alone.
    char const* m_szCase;
    // The level and gauge before the frame. They are written over the started object directly, so
    // a row can begin at the top level without climbing there.
    uint8_t m_u8Level;
    float m_fGauge;
    bool m_bPunch;
    float m_fSincePunch;  // the interval the punch closes
    uint8_t m_u8WantLevel;
    float m_fWantGauge;
};

// Each row runs a single frame. A punch in time adds its interval times the gain, then one decay
// is taken: 0.2 - 0.1 + 0.4 * 2 = 0.9. Without a punch the decay counts twice: 0.5 - 0.2 = 0.3. At
// 1 or more the level rises and the rest is kept, even above 1: 1.9 - 0.1 + 0.9 = 2.7 becomes
// level 1 with 1.7. Below 0 it falls and borrows one: 0.1 - 0.2 = -0.1 becomes level 0 with 0.9.
TEST(CKR5ComboRainData, TheGaugeRisesByPunchesFallsTwiceAsFastWithoutAndClimbsOneLevelAFrame)
{
    // Gain 2 per second of interval, decay 1 per second, a frame of 0.1 s,
    // three levels, windows 0.5 then 0.25 (the last for the top level).
    SGaugeCase const aCases[] = {
        {"a punch within the window", 0, 0.2f, true, 0.4f, 0, 0.2f - 0.1f + 0.8f},
        {"a late punch adds nothing", 0, 0.5f, true, 0.6f, 0, 0.4f},
        {"no punch: twice the decay", 0, 0.5f, false, 0.0f, 0, 0.3f},
        {"a level up keeps the rest", 0, 0.9f, true, 0.4f, 1, 0.9f - 0.1f + 0.8f - 1.0f},
        {"one level a frame at most", 0, 1.9f, true, 0.45f, 1, 1.9f - 0.1f + 0.9f - 1.0f},
        {"the top stops at 1", 2, 0.9f, true, 0.2f, 2, 1.0f},
        {"the window of the last entry past the table", 2, 0.1f, true, 0.3f, 2, 0.0f},
        {"a level down from an empty gauge", 1, 0.1f, false, 0.0f, 0, 0.9f},
        {"level 0 stops at 0", 0, 0.1f, false, 0.0f, 0, 0.0f},
    };
    for (SGaugeCase const& c : aCases)
    {
        CTestComboOutlet outlet;
        CKR5ComboMonolithRainData d;
        d.m_pOutlet = &outlet;
        d.fPunchGain = 2.0f;
        d.fGaugeDecay = 1.0f;
        // Three entries give levels 0 to 2. Their intervals are 0, so no monolith falls and
        // nothing but the gauge can act during the frame.
        kr5combo::SetRainTable(d.afThrowIntervals, d.u32ThrowIntervalCount, {0.0f, 0.0f, 0.0f});
        // Two windows for three levels: level 2 has no entry of its own and uses the last one,
        // 0.25. Its punch after 0.3 s is therefore late, although it would have been in time at
        // level 0.
        kr5combo::SetRainTable(d.afPunchWindows, d.u32PunchWindowCount, {0.5f, 0.25f});
        // Start comes first, so that whatever it resets cannot overwrite the row's values set
        // after it.
        d.Start(nullptr);
        d.ui8Level = c.m_u8Level;
        d.fGauge = c.m_fGauge;
        // The frame adds 0.1 s to the clock before the punch is judged, so that time is added here
        // as well. With m_fSincePunch at 0.4 the interval measured inside Update is 0.4 and not
        // 0.5.
        d.fPrevPunchTime = d.fElapsed + 0.1f - c.m_fSincePunch;
        if (c.m_bPunch)
        {
            d.AddPunch();
        }
        // AddPunch comes before this call because Update is where a noted punch is turned into
        // gauge.
        d.Update(0.1f, nullptr);
        EXPECT_EQ(d.ui8Level, c.m_u8WantLevel) << c.m_szCase;
        EXPECT_NEAR(d.fGauge, c.m_fWantGauge, 1e-5) << c.m_szCase;
        ASSERT_FALSE(outlet.m_Gauges.empty());
        // The display shows level and gauge as one value: level 1 with 0.6 left gives 1.6 * 0.25 =
        // 0.4, and the full top level gives 3 * 0.25 = 0.75.
        EXPECT_NEAR(outlet.m_Gauges.back(), (float(d.ui8Level) + d.fGauge) * 0.25f, 1e-6) << c.m_szCase;
        if (c.m_bPunch)
        {
            // This holds for the late punch too. It adds nothing, but the next interval is counted
            // from it, so a slow player can get back into the window with the following punch.
            EXPECT_NEAR(d.fPrevPunchTime, d.fElapsed, 1e-6) << "the interval restarts: " << c.m_szCase;
        }
        // The flash belongs to rising alone; the row that falls from level 1 to 0 must not start
        // an effect.
        EXPECT_EQ(outlet.Has("effect"), c.m_u8WantLevel > c.m_u8Level) << "the level-up flash: " << c.m_szCase;
    }
    // No window at all: a punch adds nothing.
    CTestComboOutlet outlet;
    // Neither table is set and the decay keeps its default, so a gauge still at exactly 0.5 shows
    // that the punch was not given a window from nowhere.
    CKR5ComboMonolithRainData d;
    d.m_pOutlet = &outlet;
    d.fPunchGain = 2.0f;
    d.Start(nullptr);
    d.fGauge = 0.5f;
    d.AddPunch();
    d.Update(0.1f, nullptr);
    EXPECT_FLOAT_EQ(d.fGauge, 0.5f);
}

TEST(CKR5ComboRainData, MonolithsDueByTheIntervalNeverPastSixtyFourAndNoneWithoutAPositiveOne)
{
    struct SCase
    {
        float m_fInterval, m_fSince;
        unsigned m_uWant;
    };
    SCase const aCases[] = {{0.5f, 1.2f, 2}, {0.5f, 0.49f, 0}, {0.01f, 100.0f, 64}, {0.0f, 5.0f, 0},
                            {-1.0f, 5.0f, 0}, {std::nanf(""), 5.0f, 0}};
    for (SCase const& c : aCases)
    {
        CKR5ComboMonolithRainData d;
        kr5combo::SetRainTable(d.afThrowIntervals, d.u32ThrowIntervalCount, {c.m_fInterval});
        d.fElapsed = 10.0f + c.m_fSince;
        d.fLastThrowTime = 10.0f;
        float fInterval = 0.0f;
        EXPECT_EQ(d.DueMonoliths(fInterval), c.m_uWant) << c.m_fInterval << " " << c.m_fSince;
    }
    CKR5ComboMonolithRainData none;  // no interval table at all
    float fInterval = 1.0f;
    // Without a table the answer is 0, and the top level is 0 as well and not -1, so code that
    // uses the level as an index does not go below the start.
    EXPECT_EQ(none.DueMonoliths(fInterval), 0u);
    EXPECT_EQ(none.TopLevel(), 0);
}

// Grummet at the origin with his hand at (0, 1, 0); four enemies, two drawn.
struct SRain
{
    // Builds the scene for the drop test. An enemy counts as drawn when its node carries the
    // current render frame, so nodes 1 and 3 get the global's number 7 and nodes 0 and 2 do not.
    // Enemy 3 lies 9 units away, outside the radius of 4, which separates "drawn" from "in range".
    SRain()
    {
        m_Level.List(4, 0);
        CVector3 const aAt[4] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {-1.5f, 0.0f, 0.0f}, {9.0f, 0.0f, 0.0f}};
        for (int i = 0; i < 4; ++i)
        {
            kr5hero::CTestR5Enemy& e = m_Level.m_aEnemies[i];
            e.m_vPosition = aAt[i];
            e.SetKilled(false);
            // The enemy merely borrows the node; it stays a member of this struct.
            e.m_apRefs[1] = &m_aNodes[i];
        }
        g_ui16ThisRenderFrame = 7;
        m_aNodes[1].m_ui16LastRenderFrame = 7;  // drawn
        m_aNodes[3].m_ui16LastRenderFrame = 7;  // drawn, out of range
        m_Data.m_pOutlet = &m_Outlet;
        m_Data.fTargetRadius = 4.0f;
        m_Data.fMonolithSpeed = 12.0f;
        m_Data.fThrowSpread = 0.5f;
        m_Data.fDuration = 10.0f;
        m_Data.pMonolithType = reinterpret_cast<IKProjectileType*>(&m_iType);  // only handed to the outlet
        // One interval means one level, so the rate stays at a monolith every 0.25 s for the whole
        // test.
        kr5combo::SetRainTable(m_Data.afThrowIntervals, m_Data.u32ThrowIntervalCount, {0.25f});
        m_Data.Start(nullptr);
    }
    ~SRain()
    {
        // Members are destroyed in reverse order, the nodes before m_Level. The enemies must let
        // go of them first, or they would hold pointers to dead nodes while they are destroyed
        // themselves.
        for (kr5hero::CTestR5Enemy& e : m_Level.m_aEnemies)
        {
            e.m_apRefs[1] = nullptr;
        }
    }
    kr5hero::SR5EnemyLevel m_Level;
    CNode m_aNodes[4];
    CTestComboOutlet m_Outlet;
    CKR5ComboMonolithRainData m_Data;
    int m_iType = 0;
};

TEST(CKR5ComboRainData, DropsGoToDrawnEnemiesFirstThenAnyInRangeThenPointsOfTheSquare)
{
    // The fixed seed makes draws from the C generator repeat from run to run, so a failure can be
    // reproduced.
    std::srand(11);
    SRain r;
    // 0.8 s at a 0.25 s interval: three monoliths this frame, a fraction carried.
    r.m_Data.Update(0.799f, nullptr);
    ASSERT_EQ(r.m_Outlet.m_Fired.size(), 3u);
    // Three intervals of 0.25 s fit into 0.799 s. The last throw is booked at 0.75 and not at the
    // clock's time, so the remaining 0.049 s counts towards the next monolith.
    EXPECT_NEAR(r.m_Data.fLastThrowTime, 0.75f, 1e-6);
    ASSERT_EQ(r.m_Data.ui8TargetCount, 3);
    EXPECT_EQ(r.m_Data.aTargets[0].pEnemy, &r.m_Level.m_aEnemies[1]);  // drawn and in range
    // Enemies 0 and 2 are in range but not drawn, so they come after enemy 1 although both stand
    // nearer than its distance of 2.
    EXPECT_EQ(r.m_Data.aTargets[1].pEnemy, &r.m_Level.m_aEnemies[0]);
    EXPECT_EQ(r.m_Data.aTargets[2].pEnemy, &r.m_Level.m_aEnemies[2]);
    // One fall direction for every monolith: each sky point is its target
    // along it, one unit above the view's top (y = 10).
    CVector3 const vDir = r.m_Data.vThrowDir;
    EXPECT_NEAR(KVec::Length(vDir), 1.0f, 1e-5);
    // The direction may lean from straight up by at most fThrowSpread, here 0.5 radians, so its
    // upward part is at least cos(0.5), about 0.878.
    EXPECT_GE(vDir.y, std::cos(0.5f) - 1e-5f);
    for (size_t i = 0; i < 3; ++i)
    {
        CVector3 const vSky = r.m_Outlet.m_Fired[i];
        CVector3 const vTarget = r.m_Data.aTargets[i].pEnemy->m_vPosition;
        // The distance along the direction at which the line from the target reaches the height of
        // 10. The extra 1 below carries the point out of view, so a monolith does not appear in
        // sight.
        float const t = (10.0f - vTarget.y) / vDir.y;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR((&vSky.x)[k], (&vTarget.x)[k] + (&vDir.x)[k] * (t + 1.0f), 1e-4) << i;
        }
    }
    // The targets stay excluded: the next monoliths fall on the square.
    r.m_Outlet.m_Fired.clear();
    r.m_Data.Update(0.5f, nullptr);
    // The 0.049 s carried over and the new 0.5 s make 0.549 s, which holds two intervals. The
    // target count stays at 3 because a fall on a point of the square records no enemy.
    ASSERT_EQ(r.m_Outlet.m_Fired.size(), 2u);
    EXPECT_EQ(r.m_Data.ui8TargetCount, 3);
    // Until 3 s have passed since they were aimed at: then the drawn one first again.
    r.m_Data.fLastThrowTime = r.m_Data.fElapsed + 2.5f - 0.26f;
    // The throw time set above leaves 0.26 s at the end of this long frame, enough for one
    // monolith; otherwise about ten would be due. The frames of 0.5 s and 2.5 s together make the
    // 3 s after which the old targets may be chosen again.
    r.m_Data.Update(2.5f, nullptr);
    // The three expired entries are gone and one new one was added, so the list does not grow over
    // a long combo.
    ASSERT_EQ(r.m_Data.ui8TargetCount, 1);
    EXPECT_EQ(r.m_Data.aTargets[0].pEnemy, &r.m_Level.m_aEnemies[1]);
    EXPECT_EQ(r.m_Data.vThrowDir, vDir) << "kept for the whole combo";
}

// The shake's strength is the square of the crash's distance, held at 1: 0.5 gives 0.25, 0.9 gives
// 0.81, and 3 would give 9 but stays at 1. The test then reads the log by position, so the order
// of sound, quake, impact and emitter is part of what is checked.
TEST(CKR5ComboRainData, ACrashShakesByTheSquaredDistanceUnderAUnitAndPitchesWithinATenth)
{
    std::srand(3);
    struct SCase
    {
        CVector3 m_vAt;
        float m_fWant;
    };
    for (SCase const& c : {SCase{{0.5f, 0.0f, 0.0f}, 0.25f}, SCase{{0.0f, 0.0f, 0.9f}, 0.81f},
                           SCase{{3.0f, 0.0f, 0.0f}, 1.0f}})
    {
        CTestComboOutlet outlet;
        CKR5ComboMonolithRainData d;
        CParticlesNodeFx impact;
        d.pImpactParticles = &impact;
        d.m_pOutlet = &outlet;
        d.MonolithCrash(c.m_vAt, nullptr);
        EXPECT_FLOAT_EQ(d.CrashQuake.m_fAmplitudeScale, c.m_fWant);
        ASSERT_GE(outlet.m_Log.size(), 4u);
        std::string const& sPlay = outlet.m_Log[0];
        ASSERT_EQ(sPlay.rfind("play 5 pitch ", 0), 0u) << sPlay;
        // The prefix matched above is 13 characters long, so the number starts at index 13.
        float const fPitch = std::stof(sPlay.substr(13));
        EXPECT_GE(fPitch, 0.9f);
        EXPECT_LE(fPitch, 1.1f);
        // The log prints the far range of 10000 in its short form, 1e+04.
        EXPECT_NE(sPlay.find(" range 10-1e+04"), std::string::npos) << sPlay;
        EXPECT_EQ(outlet.m_Log[1], "quake");
        EXPECT_EQ(outlet.m_Log[2].rfind("impact at", 0), 0u);
        // The emitter is switched on after it has been placed, so no particle starts from the
        // place of the previous crash.
        EXPECT_EQ(outlet.m_Log[3], "emitter on");
    }
}

// ---- The lightning ----

TEST(CKR5ComboRainData, TheTransformationsPitchRisesOnSoundZeroToOneAndAHalf)
{
    kgl::CGraphicWorld graphic;
    CTestComboOutlet outlet;
    CKR5ComboLightningData d;
    FillLightning(d);
    d.m_pOutlet = &outlet;
    CVector3 const vGrummet(0.0f, 0.0f, 0.0f);
    d.StartTransform(vGrummet, CVector3(0.0f, 0.0f, 3.2f));
    // The spiral starts at the distance between the two points passed in, here 3.2, and not at the
    // record's fSpiralRadius of 0.5, which is the radius it moves towards.
    EXPECT_FLOAT_EQ(d.fSpiralCurrentRadius, 3.2f);
    ASSERT_GE(outlet.m_Pitches.size(), 2u);
    EXPECT_FLOAT_EQ(outlet.m_Pitches[1], 0.8f);  // the start sound at the start pitch
    // The pitch starts at 0.8 and gains 1.0 per second, 0.25 a frame. The third frame would give
    // 1.55 and is held at 1.5, where the fourth stays.
    float afWant[] = {1.05f, 1.3f, 1.5f, 1.5f};
    for (float fWant : afWant)
    {
        d.UpdateTransform(0.25f, vGrummet);
        EXPECT_FLOAT_EQ(outlet.m_Pitches[0], fWant);
        EXPECT_FLOAT_EQ(outlet.m_Pitches[1], 0.8f) << "sound 1 keeps its start pitch";
    }
    // The radius moves by its speed, without stopping at its target (0.5).
    EXPECT_NEAR(d.fSpiralCurrentRadius, 1.2f, 1e-5);
    // Four frames at 2 units per second took 3.2 down to 1.2. The next two go to 0.7 and 0.2, past
    // the target of 0.5, and the third comes back to 0.7. The radius thus swings around its target
    // by whole steps, and a clamp added to the code would fail here.
    for (float fWant : {0.7f, 0.2f, 0.7f})
    {
        d.UpdateTransform(0.25f, vGrummet);
        EXPECT_NEAR(d.fSpiralCurrentRadius, fWant, 1e-5);
    }
}

// Follows one ball from start to stop: strikes on an enemy inside, two punches that climb a level,
// the end of the shown strike, and two stops. The steps build on one another, because the time
// since the last strike and the ladder's level carry over.
TEST(CKR5ComboRainData, TheBallStrikesEveryEnemyInsideEveryFrameAndClimbsItsLadder)
{
    kgl::CGraphicWorld graphic;
    kr5hero::SR5EnemyLevel level;
    level.List(2, 0);
    level.m_aEnemies[0].m_vPosition = CVector3(1.0f, 0.0f, 0.0f);  // inside the ball of 2
    level.m_aEnemies[1].m_vPosition = CVector3(5.0f, 0.0f, 0.0f);
    for (kr5hero::CTestR5Enemy& e : level.m_aEnemies)
    {
        e.SetKilled(false);
    }
    CNode enemyNode;
    kr5hero::PlaceTestNode(enemyNode, level.m_aEnemies[0].m_vPosition);
    // The strike takes its facing from this node, so an enemy without one would not be enough for
    // the checks on the strike below.
    level.m_aEnemies[0].m_apRefs[1] = &enemyNode;
    CTestComboOutlet outlet;
    CKR5ComboLightningData d;
    FillLightning(d);
    CKBoundingSphere ball;
    d.pBallVolume = &ball;
    d.m_pOutlet = &outlet;
    CVector3 const vGrummet, vHand(0.0f, 1.0f, 0.0f);
    d.StartLightning(vGrummet, vHand);
    EXPECT_TRUE(outlet.Has("volume awake"));
    EXPECT_EQ(d.Ladder.Level(), 1);
    // Three levels divide the way from 1 to 3 into four steps of 0.5.
    EXPECT_FLOAT_EQ(d.fBallFactorStep, (3.0f - 1.0f) / 4.0f);
    for (int i = 0; i < 3; ++i)
    {
        d.UpdateLightning(0.1f, vGrummet, vHand, false);
        // The count rises in each of the three frames, so there is no pause between two strikes on
        // the same enemy.
        EXPECT_EQ(outlet.m_uHits, unsigned(i + 1)) << "struck every frame";
    }
    EXPECT_EQ(outlet.m_LastHit.m_fKnockBack1, 5.0f);
    EXPECT_EQ(outlet.m_LastHit.m_fKnockBack2, 1.0f);
    EXPECT_EQ(outlet.m_LastHit.m_u8Damage, 255);
    EXPECT_EQ(outlet.m_LastHit.m_u8BreaksShields, 1);
    // Adding the three flags checks them at once: the sum is 0 only if none of them is set.
    EXPECT_EQ(outlet.m_LastHit.m_u8PiercesShields + outlet.m_LastHit.m_u8KillsInFlight + outlet.m_LastHit.m_u8FromAbove, 0);
    EXPECT_EQ(outlet.m_LastHit.m_fStunProbability, 1.0f);
    EXPECT_EQ(outlet.m_LastHit.m_pHook, nullptr);
    EXPECT_TRUE(d.IsStrikeShown());
    EXPECT_TRUE(d.IsNewStrike());
    EXPECT_EQ(d.vStrikePos, level.m_aEnemies[0].m_vPosition);
    // A minus zero equals a plus zero in a float comparison, so the signs of the first two values
    // do not matter here.
    EXPECT_EQ(d.vStrikeFacing, CVector3(-0.0f, -0.0f, -1.0f));
    // Two punches within the window climb a level: the values move by a step.
    level.m_aEnemies[0].m_vPosition = CVector3(9.0f, 0.0f, 0.0f);
    // The enemy now stands 9 units away, outside the ball, so these two frames test the ladder
    // without refreshing the strike's time.
    d.UpdateLightning(0.1f, vGrummet, vHand, true);
    d.UpdateLightning(0.1f, vGrummet, vHand, true);
    ASSERT_EQ(d.Ladder.Level(), 2);
    // Two steps of 0.5 above the record's 20 give 21, and the rim's speed goes from 10 to 11 in
    // the same way. The pitch is two steps of 0.25 above its low, at 1.5, while the scale's target
    // is a single step of 1 above its low of 2.
    EXPECT_FLOAT_EQ(d.PowerBallData.m_fRingCentreSpeed, 20.0f + 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(d.PowerBallData.m_fRingRimSpeed, 10.0f + 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(d.fLoopPitch, 1.0f + 2.0f * 0.25f);
    EXPECT_FLOAT_EQ(d.BallScale.m_fTarget, 3.0f);
    // The strike shows for its time only.
    d.UpdateLightning(0.1f, vGrummet, vHand, false);
    // The last strike was three frames of 0.1 s ago. That makes 0.3 s, more than the fHitShowTime
    // of 0.25.
    EXPECT_FALSE(d.IsStrikeShown());
    // A stop during a strike ends its show.
    level.m_aEnemies[0].m_vPosition = CVector3(1.0f, 0.0f, 0.0f);
    d.UpdateLightning(0.1f, vGrummet, vHand, false);
    ASSERT_TRUE(d.IsStrikeShown() && d.IsNewStrike());
    d.StopLightning();
    EXPECT_FALSE(d.IsStrikeShown());
    EXPECT_FALSE(d.IsNewStrike());
    EXPECT_EQ(d.Ladder.Level(), 2) << "the level word keeps its level";
    // The stop puts the ball's volume to sleep and stops its sounds in order.
    outlet.m_Log.clear();
    // The records of the first stop are cleared, so what follows comes from the second call alone.
    // A stop after a stop must therefore do its work again and not return early.
    outlet.m_Stopped.clear();
    d.StopLightning();
    EXPECT_TRUE(outlet.Has("volume asleep"));
    // The order of the sound indexes is checked as well as their set, so a loop from the lowest to
    // the highest index would fail.
    EXPECT_EQ(outlet.m_Stopped, (std::vector<unsigned>{3, 1, 0, 4}));
    EXPECT_TRUE(outlet.Has("tint off"));
    EXPECT_TRUE(outlet.Has("glow off"));
    EXPECT_TRUE(outlet.Has("vibration off"));
    EXPECT_EQ(d.pBallFx, nullptr);
    // The node is declared after the level and is destroyed first, so the enemy must drop its
    // pointer before the test ends.
    level.m_aEnemies[0].m_apRefs[1] = nullptr;
}

// The random number runs from 0 to 65535 and is split into thirds, as k * 3 / 65536 rounded down
// and added to 38 would do. 21845 * 3 = 65535 still gives 38 while 21846 * 3 = 65538 gives 39, and
// the next border lies between 43690 and 43691. The rows stand on both sides of each border.
TEST(CKR5ComboRainData, CorlansStrikeAnimationByTheRandomsThirds)
{
    struct SCase
    {
        uint32_t m_uK;
        uint16_t m_u16Want;
    };
    for (SCase const& c : {SCase{0, 38}, SCase{21845, 38}, SCase{21846, 39}, SCase{43690, 39}, SCase{43691, 40},
                           SCase{65535, 40}})
    {
        EXPECT_EQ(CKR5ComboLightningData::StrikeAnimation(c.m_uK), c.m_u16Want) << c.m_uK;
    }
}
}  // namespace
