// The boss hook: its record, its set-up after loading, the driver of its
// state table and the messages and queries that need no fight.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
using kr5boss::CTestArena;

// A boss whose every stored number differs, with two sequences and the arena.
struct SBossFixture
{
    // The sources are filled in the constructor body, after all the members exist, because the
    // record needs the addresses of the grid, the sequences and the pointer array.
    SBossFixture() : m_Arena(kr5boss::OpenRows(3, 3), {1})
    {
        m_Source.m_fWalkSpeed = 7.5f;
        m_Source.m_vInitialPosition = CVector3(1.0f, 2.0f, 3.0f);
        m_Source.m_afCameraDistances[0] = 40.0f;
        m_Source.m_afCameraDistances[1] = 20.0f;
        m_Source.m_fUsableDistance = 4.0f;
        m_Source.m_fMountHeight = 5.0f;
        m_Source.m_fMountDuration = 0.75f;
        m_Source.m_HeroImpulse = {6.0f, 8.0f, 9.0f};
        // Gives the eighteen timings the values 0.1 to 1.8 in steps of 0.1, so an element read
        // into a neighbour's slot fails the memcmp in the round-trip test.
        for (int i = 0; i < 18; ++i)
        {
            m_Source.m_afTimings[i] = 0.1f * float(i + 1);
        }
        for (int i = 0; i < 6; ++i)
        {
            m_Source.m_afVibrationDurations[i] = float(i) + 0.5f;
            m_Source.m_au8VibrationIntensities[i] = uint8_t(10 + i);
            m_Source.m_afQuakeAmplitudes[i] = float(i) * 2.0f;
            m_Source.m_afRayFade[i] = float(i) * 3.0f;
        }
        m_Source.m_fVibrationDistance = 33.0f;
        m_Source.m_afAttackRanges[0] = 10.0f;
        m_Source.m_afAttackRanges[1] = 20.0f;
        m_Source.m_afAttackRanges[2] = 30.0f;
        m_Source.m_fFootstepPitch = 1.25f;
        m_Source.m_fFootstepSpread = 0.125f;
        m_Source.m_u8Damage = 2;
        m_Source.m_u8InitialLifePoints = 3;
        m_Source.m_u8SequenceCount = 2;
        // The boss is pointed at the fixture's own member array instead of an allocated one, so
        // the destructor below has to take it away again.
        m_Source.m_ppSequences = m_apSequences;
        m_Source.m_pGrid = &m_Arena.m_Grid;
        m_Source.m_afJumpOverHeights[0] = 1.5f;
        m_Source.m_afJumpOverHeights[2] = 2.5f;
        m_Source.m_fShockWaveHeight = 0.25f;
        m_Source.m_afArcIntervals[1] = 0.5f;
        m_Source.m_fArcDuration = 0.3f;
        m_Source.m_fQuakeDistance = 50.0f;
        m_Source.m_fWoundTime = 4.5f;
        m_Source.m_fFootDownDistance = 0.2f;
        m_Source.m_fFootUpDistance = 0.4f;
        m_Source.m_afTrailFade[1] = 0.6f;
        m_Source.m_u8TrailAlpha = 200;
        m_Source.m_afLeverEffectFade[2] = 3.5f;
        m_Source.m_u8LeverEffectAlpha = 150;
        m_Source.m_afHitPointEffectFade[0] = 1.75f;
        m_Source.m_u8HitPointEffectAlpha = 100;
        m_Source.m_u8RayAlpha = 50;
        m_Source.m_fDodgeScale = 3.0f;
        m_Source.m_fDodgeTime = 0.8f;
        m_Source.m_u32ActionId = 0x1234;
        kr5boss::GiveShockWaveKeys(m_Source);
        // A reference in the record is an index into this table. Slot 0 is the null reference, so
        // the grid is 1 and the two sequences are 2 and 3, the same numbers the hand-written
        // record uses.
        m_Objects = {nullptr, &m_Arena.m_Grid, &m_aSequences[0], &m_aSequences[1]};
    }
    // The pointer array belongs to the fixture and not to the boss. This body runs before the
    // members are destroyed, so m_Source no longer points at the array when its own destructor
    // runs.
    ~SBossFixture() { m_Source.m_ppSequences = nullptr; }

    // Writes m_Source as it stands at the moment of the call, so a test may change the source
    // first and then ask for the bytes.
    std::vector<uint8_t> Bytes()
    {
        // The leading null is left out because the list handed to the writer starts at handle 1.
        // With it included, the handles would be shifted by one against the table that Load reads
        // from.
        std::vector<IKSerializable*> handles(m_Objects.begin() + 1, m_Objects.end());
        return kr5boss::WrittenWithHandles(handles, [&](IKFile* f) { return kr5boss::WriteBoss(f, m_Source); });
    }
    // Reads the bytes into the given boss and returns the boss's own answer, which the tests
    // expect to be 1 for a whole record and 0 for a cut one. The bytes are taken by value because
    // the memory file takes them over.
    int Load(CKHkR5Boss& a_rBoss, std::vector<uint8_t> a_Bytes)
    {
        // Declared before the file that holds its address, so it is destroyed after it. It turns
        // the handles in the record back into the fixture's objects.
        kr5boss::CTextureNameReader table;
        table.m_pObjects = &m_Objects;
        CKTestMemFile in(std::move(a_Bytes), &table);
        return a_rBoss.Load(&in, eSerializationLevel);
    }

    // Declared first and so destroyed last: m_Source and m_Objects both hold the address of its
    // grid.
    CTestArena m_Arena;
    CKR5BossSequence m_aSequences[2];
    CKR5BossSequence* m_apSequences[2] = {&m_aSequences[0], &m_aSequences[1]};
    CKHkR5Boss m_Source;
    std::vector<IKSerializable*> m_Objects;
};

// Checks a round trip through the shared writer, then feeds the reader each shorter prefix of the
// same bytes. A round trip alone can't show two fields swapped in both writer and reader; the
// hand-written record further down covers that.
TEST(CKHkR5Boss, TheRecordLandsEveryFieldAndEveryTruncationFails)
{
    SBossFixture fixture;
    ASSERT_TRUE(fixture.m_Arena.m_bLoaded);
    std::vector<uint8_t> const bytes = fixture.Bytes();
    CKHkR5Boss boss;
    ASSERT_EQ(fixture.Load(boss, bytes), 1);
    CKHkR5Boss const& s = fixture.m_Source;
    // The references must come back as the very objects of the fixture, so addresses are compared
    // and not contents.
    EXPECT_EQ(boss.m_pGrid, &fixture.m_Arena.m_Grid);
    ASSERT_EQ(boss.m_u8SequenceCount, 2);
    ASSERT_NE(boss.m_ppSequences, nullptr);
    EXPECT_EQ(boss.m_ppSequences[0], &fixture.m_aSequences[0]);
    EXPECT_EQ(boss.m_ppSequences[1], &fixture.m_aSequences[1]);
    // Comparing the bytes is exact here: the floats are stored and read back without arithmetic,
    // so no tolerance is needed.
    EXPECT_EQ(0, std::memcmp(&boss.m_vInitialPosition, &s.m_vInitialPosition, sizeof(CVector3)));
    EXPECT_EQ(boss.m_afCameraDistances[1], 20.0f);
    EXPECT_EQ(boss.m_fWalkSpeed, 7.5f);
    EXPECT_EQ(boss.m_fUsableDistance, 4.0f);
    EXPECT_EQ(boss.m_fMountHeight, 5.0f);
    EXPECT_EQ(boss.m_fMountDuration, 0.75f);
    EXPECT_EQ(boss.m_HeroImpulse.m_fDeceleration, 9.0f);
    EXPECT_EQ(0, std::memcmp(boss.m_afTimings, s.m_afTimings, sizeof s.m_afTimings));
    EXPECT_EQ(0, std::memcmp(boss.m_afVibrationDurations, s.m_afVibrationDurations, sizeof s.m_afVibrationDurations));
    EXPECT_EQ(0, std::memcmp(boss.m_au8VibrationIntensities, s.m_au8VibrationIntensities, 6));
    EXPECT_EQ(boss.m_fVibrationDistance, 33.0f);
    EXPECT_EQ(0, std::memcmp(boss.m_afAttackRanges, s.m_afAttackRanges, sizeof s.m_afAttackRanges));
    EXPECT_EQ(boss.m_fFootstepPitch, 1.25f);
    EXPECT_EQ(boss.m_fFootstepSpread, 0.125f);
    EXPECT_EQ(boss.m_u8Damage, 2);
    EXPECT_EQ(boss.m_u8InitialLifePoints, 3);
    EXPECT_EQ(boss.m_afJumpOverHeights[2], 2.5f);
    EXPECT_EQ(boss.m_fShockWaveHeight, 0.25f);
    EXPECT_EQ(boss.m_afArcIntervals[1], 0.5f);
    EXPECT_EQ(boss.m_fArcDuration, 0.3f);
    EXPECT_EQ(0, std::memcmp(boss.m_afQuakeAmplitudes, s.m_afQuakeAmplitudes, sizeof s.m_afQuakeAmplitudes));
    EXPECT_EQ(boss.m_fQuakeDistance, 50.0f);
    EXPECT_EQ(boss.m_fWoundTime, 4.5f);
    EXPECT_EQ(boss.m_fFootDownDistance, 0.2f);
    EXPECT_EQ(boss.m_fFootUpDistance, 0.4f);
    EXPECT_EQ(boss.m_afTrailFade[1], 0.6f);
    EXPECT_EQ(boss.m_u8TrailAlpha, 200);
    EXPECT_EQ(boss.m_afLeverEffectFade[2], 3.5f);
    EXPECT_EQ(boss.m_u8LeverEffectAlpha, 150);
    EXPECT_EQ(boss.m_afHitPointEffectFade[0], 1.75f);
    EXPECT_EQ(boss.m_u8HitPointEffectAlpha, 100);
    EXPECT_EQ(0, std::memcmp(boss.m_afRayFade, s.m_afRayFade, sizeof s.m_afRayFade));
    EXPECT_EQ(boss.m_u8RayAlpha, 50);
    EXPECT_EQ(boss.m_fDodgeScale, 3.0f);
    EXPECT_EQ(boss.m_fDodgeTime, 0.8f);
    EXPECT_EQ(boss.m_u32ActionId, 0x1234u);

    // Tries the lengths from 0 to one byte less than the full record. The full length is left out
    // because it has to succeed, as checked above.
    for (size_t uSize = 0; uSize < bytes.size(); ++uSize)
    {
        // A new boss for each length, so nothing left by an earlier partial read can hide a
        // missing reset.
        CKHkR5Boss shortBoss;
        ASSERT_EQ(fixture.Load(shortBoss, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(uSize))), 0)
            << uSize;
        // A load that fails must leave no sequence array behind, including when the cut falls
        // after the sequence count or in the middle of the references. Otherwise the boss would
        // hold an array whose entries were never all read.
        EXPECT_EQ(shortBoss.m_ppSequences, nullptr) << uSize;
    }
}

// A reference that resolves to an object of the wrong class is not a read error: the load still
// answers 1 and the field becomes null. Users of the sequence array must therefore expect null
// entries below m_u8SequenceCount.
TEST(CKHkR5Boss, ReferencesOfAnotherKindReadAsNull)
{
    SBossFixture fixture;
    // The grid where a sequence goes and a sequence where the grid goes.
    fixture.m_apSequences[1] = reinterpret_cast<CKR5BossSequence*>(&fixture.m_Arena.m_Grid);
    // The cast pointers only carry an address into the record. Nothing is read through them as the
    // wrong class.
    fixture.m_Source.m_pGrid = reinterpret_cast<CKR5BossGrid*>(&fixture.m_aSequences[0]);
    CKHkR5Boss boss;
    ASSERT_EQ(fixture.Load(boss, fixture.Bytes()), 1);
    EXPECT_EQ(boss.m_pGrid, nullptr);
    // The count stays at 2 although one entry is null; the bad entry is not dropped and the good
    // one keeps its index.
    ASSERT_EQ(boss.m_u8SequenceCount, 2);
    EXPECT_EQ(boss.m_ppSequences[0], &fixture.m_aSequences[0]);
    EXPECT_EQ(boss.m_ppSequences[1], nullptr);
}

// The record written out by hand in the file's order, every number its own
// value (floats count up from 1, bytes from 201), so that two fields read in
// each other's place fail here even if a writer swapped them alike. The
// effect data go in through their own classes' records.
TEST(CKHkR5Boss, AHandWrittenRecordLandsEveryNumberInItsField)
{
    SBossFixture fixture;
    ASSERT_TRUE(fixture.m_Arena.m_bLoaded);
    std::vector<IKSerializable*> const handles(fixture.m_Objects.begin() + 1, fixture.m_Objects.end());
    // Only the leading hook part comes from a shared writer. What follows is appended to this
    // vector piece by piece, so the calls below must stay in the file's order.
    std::vector<uint8_t> bytes =
        kr5boss::WrittenWithHandles(handles, [](IKFile* f) { return khero::WriteHookBasics(f, nullptr); });
    // Appends the bytes as they lie in memory, so the numbers go in with the byte order of the
    // machine running the test.
    auto Raw = [&bytes](void const* a_p, size_t a_uSize) {
        auto const* p = static_cast<uint8_t const*>(a_p);
        bytes.insert(bytes.end(), p, p + a_uSize);
    };
    auto U32 = [&](uint32_t a_u) { Raw(&a_u, 4); };
    // Shared by the Floats calls and never reset, so each call goes on where the last one stopped:
    // the first gives 1 and 2, the next starts at 3. The whole numbers up to 75 are exact in a
    // float, so they can be compared with EXPECT_EQ.
    float fNext = 1.0f;
    auto Floats = [&](int a_iCount) {
        for (int i = 0; i < a_iCount; ++i, fNext += 1.0f)
        {
            Raw(&fNext, 4);
        }
    };
    // A counter of its own for the single bytes. It runs from 201 to 212, which fits a byte and
    // stays clear of the float values.
    uint8_t u8Next = 201;
    auto Bytes = [&](int a_iCount) {
        for (int i = 0; i < a_iCount; ++i, ++u8Next)
        {
            Raw(&u8Next, 1);
        }
    };
    // Lets an effect datum write itself into a file of its own and appends the result. The two
    // counters don't move, so the numbering goes on after it as if the effect were not there.
    auto Record = [&](auto& a_rData) {
        std::vector<uint8_t> const r = kr5boss::WrittenWithHandles(
            handles, [&a_rData](IKFile* f) { return a_rData.Save(f, eSerializationLevel); });
        bytes.insert(bytes.end(), r.begin(), r.end());
    };
    auto Records = [&](auto& a_aData) {
        for (auto& d : a_aData)
        {
            Record(d);
        }
    };
    // Used only for the effect data; the plain numbers of the fixture's source play no part in
    // this record.
    CKHkR5Boss& s = fixture.m_Source;
    constexpr uint32_t c_u32Null = 0, c_u32Grid = 1, c_u32Sequence0 = 2, c_u32Sequence1 = 3;
    // 56 null references come before the grid and 14 after it. The sums keep the groups of the
    // record visible; adding or dropping a single one moves every later field by four bytes.
    for (int i = 0; i < 6 + 4 + 15 + 22 + 2 + 7; ++i)
    {
        U32(c_u32Null);
    }
    U32(c_u32Grid);
    for (int i = 0; i < 2 + 1 + 7 + 2 + 2; ++i)
    {
        U32(c_u32Null);
    }
    Floats(2);  // camera distances: 1, 2
    for (int i = 0; i < 8; ++i)
    {
        U32(0);  // an empty trigger starter
    }
    // Position 3-5, walk 6, usable 7, mount 8-9, impulse 10-12, timings 13-30, vibrations 31-36.
    Floats(3 + 4 + 3 + 18 + 6);
    Bytes(6);                    // intensities 201-206
    Floats(1 + 3 + 2);           // vibration distance 37, ranges 38-40, footstep 41-42
    Bytes(2);                    // damage 207, life points 208
    uint8_t const u8Count = 2;
    // Written with Raw and not with Bytes because it must be the true count of the references that
    // follow. The byte counter stays at 209, which is why the trail alpha gets that value.
    Raw(&u8Count, 1);
    U32(c_u32Sequence1);  // in reverse: the array keeps the file's order
    U32(c_u32Sequence0);
    Records(s.m_aShockWaves);
    Floats(3 + 1);  // jump-over heights 43-45, shock-wave height 46
    Records(s.m_aQuakes);
    Record(s.m_ChargeEffect);
    Records(s.m_aExplosions);
    Record(s.m_Flash);
    Records(s.m_aArcs);
    Floats(2 + 1);  // arc intervals 47-48, arc duration 49
    Record(s.m_PowerBall);
    Floats(6 + 1 + 1 + 2 + 2);  // amplitudes 50-55, quake distance 56, wound 57, feet 58-59, trail 60-61
    Bytes(1);                   // trail alpha 209
    Floats(3);                  // lever effect 62-64
    Bytes(1);                   // 210
    Floats(3);                  // hit-point effect 65-67
    Bytes(1);                   // 211
    Floats(6);                  // ray 68-73
    Bytes(1);                   // 212
    Floats(2);                  // dodge 74-75
    // Four different bytes, so a read that starts at the wrong place or takes the bytes in another
    // order gives another number.
    U32(0xA1B2C3D4u);

    CKHkR5Boss boss;
    ASSERT_EQ(fixture.Load(boss, bytes), 1);
    EXPECT_EQ(boss.m_pGrid, &fixture.m_Arena.m_Grid);
    EXPECT_EQ(boss.m_pSounds, nullptr);
    ASSERT_EQ(boss.m_u8SequenceCount, 2);
    // The first reference in the file is the second sequence, so a reader that sorted the entries
    // or filled the array from the end would fail here.
    EXPECT_EQ(boss.m_ppSequences[0], &fixture.m_aSequences[1]);
    EXPECT_EQ(boss.m_ppSequences[1], &fixture.m_aSequences[0]);
    // One row stands for a run of floats that lie next to each other: its address, its length and
    // the value expected in the first. The later ones must count up by one.
    struct SFloats
    {
        char const* m_szName;
        float const* m_pfFirst;
        int m_iCount;
        float m_fFirst;
    };
    // The expected numbers follow from the order of the Floats calls above. The timings, for
    // example, start at 13 and have 18 entries, so the last must be 30 and the vibration durations
    // start at 31.
    SFloats const aFloats[] = {
        {"camera distances", boss.m_afCameraDistances, 2, 1},
        {"initial position", &boss.m_vInitialPosition.x, 1, 3},
        {"initial position y", &boss.m_vInitialPosition.y, 1, 4},
        {"initial position z", &boss.m_vInitialPosition.z, 1, 5},
        {"walk speed", &boss.m_fWalkSpeed, 1, 6},
        {"usable distance", &boss.m_fUsableDistance, 1, 7},
        {"mount height", &boss.m_fMountHeight, 1, 8},
        {"mount duration", &boss.m_fMountDuration, 1, 9},
        {"impulse horizontal", &boss.m_HeroImpulse.m_fHorizontalSpeed, 1, 10},
        {"impulse vertical", &boss.m_HeroImpulse.m_fVerticalSpeed, 1, 11},
        {"impulse deceleration", &boss.m_HeroImpulse.m_fDeceleration, 1, 12},
        {"timings", boss.m_afTimings, 18, 13},
        {"vibration durations", boss.m_afVibrationDurations, 6, 31},
        {"vibration distance", &boss.m_fVibrationDistance, 1, 37},
        {"attack ranges", boss.m_afAttackRanges, 3, 38},
        {"footstep pitch", &boss.m_fFootstepPitch, 1, 41},
        {"footstep spread", &boss.m_fFootstepSpread, 1, 42},
        {"jump-over heights", boss.m_afJumpOverHeights, 3, 43},
        {"shock-wave height", &boss.m_fShockWaveHeight, 1, 46},
        {"arc intervals", boss.m_afArcIntervals, 2, 47},
        {"arc duration", &boss.m_fArcDuration, 1, 49},
        {"quake amplitudes", boss.m_afQuakeAmplitudes, 6, 50},
        {"quake distance", &boss.m_fQuakeDistance, 1, 56},
        {"wound time", &boss.m_fWoundTime, 1, 57},
        {"foot down", &boss.m_fFootDownDistance, 1, 58},
        {"foot up", &boss.m_fFootUpDistance, 1, 59},
        {"trail fades", boss.m_afTrailFade, 2, 60},
        {"lever effect", boss.m_afLeverEffectFade, 3, 62},
        {"hit-point effect", boss.m_afHitPointEffectFade, 3, 65},
        {"ray", boss.m_afRayFade, 6, 68},
        {"dodge scale", &boss.m_fDodgeScale, 1, 74},
        {"dodge time", &boss.m_fDodgeTime, 1, 75},
    };
    for (SFloats const& r : aFloats)
    {
        for (int i = 0; i < r.m_iCount; ++i)
        {
            // The name and index are printed because a shifted read fails in many rows at once;
            // the first failing one shows where the record went wrong.
            EXPECT_EQ(r.m_pfFirst[i], r.m_fFirst + float(i)) << r.m_szName << " " << i;
        }
    }
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(boss.m_au8VibrationIntensities[i], 201 + i) << i;
    }
    EXPECT_EQ(boss.m_u8Damage, 207);
    EXPECT_EQ(boss.m_u8InitialLifePoints, 208);
    EXPECT_EQ(boss.m_u8TrailAlpha, 209);
    EXPECT_EQ(boss.m_u8LeverEffectAlpha, 210);
    EXPECT_EQ(boss.m_u8HitPointEffectAlpha, 211);
    EXPECT_EQ(boss.m_u8RayAlpha, 212);
    EXPECT_EQ(boss.m_u32ActionId, 0xA1B2C3D4u);
}

// Follows the order in which a boss is brought up: construction, Load, PostLoad, Destroy. The
// value 255 stands for no state, and before PostLoad it also fills the state count.
TEST(CKHkR5Boss, PostLoadSetsUpTheStateTableWithNoStateAndDestroyFreesTheSequences)
{
    SBossFixture fixture;
    CKHkR5Boss boss;
    EXPECT_EQ(boss.m_u8State, 255);
    EXPECT_EQ(boss.m_u8StateCount, 255);
    ASSERT_EQ(fixture.Load(boss, fixture.Bytes()), 1);
    ASSERT_EQ(boss.PostLoad(eSerializationLevel), 1);
    // PostLoad provides the table but enters nothing. The first SwitchState or a restart has to
    // choose the state.
    EXPECT_EQ(boss.m_u8State, 255);
    EXPECT_EQ(boss.m_u8StateCount, 21);
    EXPECT_EQ(boss.m_pStateFuncs, CKHkR5Boss::m_aStateFuncs);
    // Both the pointer and the count are cleared, so a walk over the sequences after Destroy finds
    // none.
    boss.Destroy();
    EXPECT_EQ(boss.m_ppSequences, nullptr);
    EXPECT_EQ(boss.m_u8SequenceCount, 0);
}

// Each state function and frame step writes its name; the states stay put
// unless told where to go.
class CLoggingBoss : public CKHkR5Boss
{
public:
    // Does by hand the part of PostLoad that the state driver needs, so the tests can switch
    // states without loading a record.
    CLoggingBoss()
    {
        m_pStateFuncs = m_aStateFuncs;
        m_u8StateCount = c_u8StateCount;
    }
    // Only states 0 and 1 are overridden. Any other state runs its real function and leaves no
    // trace in the log, which is why a switch to Hurt or Death shows an exit but no enter.
    uint8_t UpdateStateStatic(IKTime* t, EEvent e, uint8_t o) override { return Log(eStatic, t, e, o); }
    uint8_t UpdateStateOrientation(IKTime* t, EEvent e, uint8_t o) override { return Log(eOrientation, t, e, o); }
    // Adds one entry of the form state:event:other, followed by \":t\" when a time was passed. An
    // exit from state 0 towards state 1 without a time reads \"0:exit:1 \".
    uint8_t Log(uint8_t a_u8State, IKTime* a_pTime, EEvent a_eEvent, uint8_t a_u8Other)
    {
        // Indexed directly by the event, so the order must match EEvent: update, enter, exit.
        char const* const aszEvents[] = {"update", "enter", "exit"};
        m_Log += std::to_string(a_u8State) + ":" + aszEvents[a_eEvent] + ":" + std::to_string(a_u8Other) +
                 (a_pTime ? ":t " : " ");
        // The answer to an update is the state to be in next, so returning the own state means
        // staying. Enter and exit answer with their own state and leave the choice to the driver.
        return a_eEvent == eEventUpdate ? m_u8Next : a_u8State;
    }
    // The steps of a frame are replaced by names, so the order can be read from the log and the
    // tests need no camera, heroes or level.
    void UpdateCamera(IKTime*) override { m_Log += "camera "; }
    void UpdateBVCollision(IKTime*) override { m_Log += "collision "; }
    void UpdateBehavior(IKTime*) override { m_Log += "behaviour "; }
    void UpdateHitPoint(IKTime*) override { m_Log += "hitpoint "; }
    void UpdateHerosState(IKTime*) override { m_Log += "heroes "; }
    void UpdateLever(IKTime*) override { m_Log += "lever "; }
    void UpdateFX(IKTime*) override { m_Log += "fx "; }
    void UpdateGeneralSounds(IKTime*) override { m_Log += "sounds "; }
    void UpdateDodgeHero(IKTime*) override { m_Log += "dodge "; }
    std::string m_Log;
    // Starts as the static state, so a boss updated in the orientation state goes to static unless
    // the test sets this first.
    uint8_t m_u8Next = eStatic;
};

// Each switch tells the state being left where the boss is going, and then the new state where it
// came from. The log is cleared between the steps so that each expectation covers one switch.
TEST(CKHkR5Boss, SwitchesRunExitThenEnterAndTheFrameRunsItsStepsInOrder)
{
    CLoggingBoss boss;
    // From no state there is nothing to leave, so only an enter is logged, with 255 as the state
    // before.
    boss.SwitchState(CKHkR5Boss::eStatic);
    EXPECT_EQ(boss.m_Log, "0:enter:255 ");
    boss.m_Log.clear();
    boss.SwitchState(CKHkR5Boss::eOrientation);
    EXPECT_EQ(boss.m_Log, "0:exit:1 1:enter:0 ");
    boss.m_Log.clear();
    boss.ForceStateToHurt();  // no time passed: enter and exit must not need it
    // Hurt is state 11. Its own enter is not logged because the logging class doesn't override it,
    // so the state is checked separately.
    EXPECT_EQ(boss.m_Log, "1:exit:11 ");
    EXPECT_EQ(boss.m_u8State, CKHkR5Boss::eHurt);
    boss.SwitchState(CKHkR5Boss::eOrientation);
    boss.m_Log.clear();
    // The reverse of the first switch: the old state gets its exit with 255 as the destination and
    // no enter follows.
    boss.SwitchState(CKHkR5Boss::c_u8NoState);
    EXPECT_EQ(boss.m_Log, "1:exit:255 ");
    EXPECT_EQ(boss.m_u8State, 255);

    boss.SwitchState(CKHkR5Boss::eStatic);
    boss.m_Log.clear();
    IKTime* const pTime = reinterpret_cast<IKTime*>(&boss);  // only passed on, never read
    // The static state will now ask for the orientation state from its update, so the switch
    // happens inside the frame.
    boss.m_u8Next = CKHkR5Boss::eOrientation;
    boss.Update(pTime);
    // The new state is entered in the same frame, before the remaining steps run, but it gets no
    // update until the next one. The frame's time goes to the exit and the enter as well.
    EXPECT_EQ(boss.m_Log,
              "camera collision behaviour 0:update:0:t 0:exit:1:t 1:enter:0:t hitpoint heroes lever fx sounds dodge ");

    // Dead: nothing but the volume and glow work runs.
    boss.m_Log.clear();
    boss.m_u32Phase = CKHkR5Boss::c_u32MotionDead;
    // Set to show that this request is still consumed by a dead boss. The flag must be clear after
    // the frame although no step was logged.
    boss.m_u32BossFlags = CKHkR5Boss::eFlagSleepBodyVolumes;
    boss.Update(pTime);
    EXPECT_EQ(boss.m_Log, "");
    EXPECT_EQ(boss.m_u32BossFlags, 0u);
}

// Both requests are set on the same boss before either is read, so one setter overwriting the
// other's value would show up here.
TEST(CKHkR5Boss, RequestsChooseTheirStatesAndFreezeAnswersStatic)
{
    struct SRow
    {
        uint32_t m_u32Request;  // the movement request
        uint8_t m_u8Movement;
        uint32_t m_u32Attack;   // the attack request
        uint8_t m_u8Attack;
    };
    // Movement request 1 walks, 2 to 4 turn, and the rest fall back to the static state 0. Attack
    // requests 1 to 6 lead to states 5 to 10, that is the request plus 4; 0 and 7 choose no attack
    // and give 0.
    SRow const aRows[] = {
        {0, 0, 0, 0}, {1, 2, 1, 5}, {2, 1, 2, 6}, {3, 1, 3, 7},
        {4, 1, 4, 8}, {5, 0, 5, 9}, {6, 0, 6, 10}, {7, 0, 7, 0},
    };
    for (SRow const& r : aRows)
    {
        CKHkR5Boss boss;
        boss.SetMovementRequest(r.m_u32Request);
        boss.SetAttackRequest(r.m_u32Attack);
        EXPECT_EQ(boss.ReturnNextMovementState(), r.m_u8Movement) << r.m_u32Request;
        EXPECT_EQ(boss.ReturnNextAttackState(), r.m_u8Attack) << r.m_u32Attack;
        // Only bit 0 decides. While it is set, both choosers answer 0 whatever was requested.
        uint8_t u8Freeze = 1;
        EXPECT_EQ(boss.MessageProc(0x1303, &u8Freeze), 0u);
        EXPECT_EQ(boss.ReturnNextMovementState(), 0);
        EXPECT_EQ(boss.ReturnNextAttackState(), 0);
        u8Freeze = 2;  // bit 0 clear: the boss resumes
        boss.MessageProc(0x1303, &u8Freeze);
        // The request was not set again, so freezing must only mask it and not erase it.
        EXPECT_EQ(boss.ReturnNextMovementState(), r.m_u8Movement);
    }
}

// The orientation is a count of quarter turns that wraps between 0 and 3, and the angle is a
// change in degrees added to it.
TEST(CKHkR5Boss, OrientationTurnsOnlyByQuarterAndHalfTurns)
{
    struct SRow
    {
        uint32_t m_u32From;
        float m_fAngle;
        uint32_t m_u32To;
    };
    // The fraction of the angle is dropped before it is compared: 90.9 counts as 90 and turns 2
    // into 3, while 89.9 becomes 89 and turns nothing. Going down from 0 wraps to 3, and up from 3
    // to 0. A half turn is taken only as +180; -180 leaves the index alone.
    SRow const aRows[] = {
        {0, 45.0f, 0}, {0, -90.0f, 3}, {3, 90.0f, 0}, {1, 180.0f, 3}, {2, 90.9f, 3}, {2, 89.9f, 2}, {2, -180.0f, 2},
        {1, -90.5f, 0},
        // No integer holds these: they turn nothing.
        {1, std::numeric_limits<float>::quiet_NaN(), 1}, {1, 1e30f, 1}, {1, -1e30f, 1}, {1, 4294967386.0f, 1},
    };
    for (SRow const& r : aRows)
    {
        CKHkR5Boss boss;
        boss.m_u32OrientationIndex = r.m_u32From;
        boss.SetOrientation(r.m_fAngle);
        EXPECT_EQ(boss.GetOrientation(), r.m_u32To) << r.m_u32From << " " << r.m_fAngle;
    }
}

// Runs the messages on one boss in sequence, so the later parts start from what the earlier ones
// left and their order matters.
TEST(CKHkR5Boss, LevelLogicMessagesAndBadValues)
{
    SBossFixture fixture;
    CKHkR5Boss boss;
    ASSERT_EQ(fixture.Load(boss, fixture.Bytes()), 1);
    struct SRow
    {
        int16_t m_i16Sent;
        int16_t m_i16Kept;
    };
    // Two sequences: an index the boss does not have leaves the current one.
    SRow const aRows[] = {{1, 1}, {-1, 1}, {2, 1}, {32767, 1}, {0, 0}};
    for (SRow const& r : aRows)
    {
        int16_t i16 = r.m_i16Sent;
        EXPECT_EQ(boss.MessageProc(0x1300, &i16), 0u);
        EXPECT_EQ(boss.m_i16SequenceIndex, r.m_i16Kept) << r.m_i16Sent;
    }
    EXPECT_EQ(boss.GetCurrentSequence(), &fixture.m_aSequences[0]);
    // The answer comes back through the payload, here the action number from the record; the
    // return value only says that the message was handled.
    int32_t i32Action = 0;
    EXPECT_EQ(boss.MessageProc(0x2603, &i32Action), 0u);
    EXPECT_EQ(i32Action, 0x1234);
    // A missing payload is tolerated and still answered with 0, whereas the message on the next
    // line is answered with 1.
    EXPECT_EQ(boss.MessageProc(0x1300, nullptr), 0u);
    EXPECT_EQ(boss.MessageProc(0x1304, &i32Action), 1u);

    // A hero locked by its controller ends the rider link; the player's death leaves it.
    uint32_t const u32Rider = 2u << CKHkR5Boss::c_uRiderShift;
    boss.m_u32Phase = u32Rider | 1;
    boss.m_u32Request = u32Rider | 2;
    EXPECT_EQ(boss.MessageProc(0x2602, nullptr), 0u);
    EXPECT_EQ(boss.m_u32Phase, u32Rider | 1);
    EXPECT_EQ(boss.MessageProc(0x0940, nullptr), 0u);
    EXPECT_EQ(boss.m_u32Phase, 1u);
    EXPECT_EQ(boss.m_u32Request, 2u);
    EXPECT_EQ(boss.m_pRider, nullptr);

    // Start must go back to the first camera, whatever was selected before.
    boss.m_u32SelectedCamera = 1;
    boss.Start();
    EXPECT_EQ(boss.m_u32SelectedCamera, 0u);
    khero::CTestHero rider;
    boss.m_pRider = &rider;
    // Stop lets go of the rider, so the boss doesn't keep a pointer to a hero past its own running
    // time.
    boss.Stop();
    EXPECT_EQ(boss.m_pRider, nullptr);

    // Every field checked below is first given a value different from its default, so a reset that
    // SetDefaultState left out can't pass unnoticed.
    boss.m_u32BossFlags = 0;
    boss.m_u32Phase = 5;
    boss.m_u32Request = 0x3F;
    // An address that is not null is all that is needed here; it is never followed.
    boss.m_pRider = reinterpret_cast<IKHkHero*>(&boss);
    boss.m_i16SequenceIndex = 1;
    boss.m_fWalkResumeTime = 2.0f;
    boss.m_GroundContactIn = CGroundContactDatasIn{0.5f, 0.25f, 0x80, 0x80};
    boss.m_GroundContactOut.m_i32FaceIndex = 7;
    boss.m_GroundContactOut.m_i32State = CGroundContactDatasInOut::eStateAbove;
    boss.m_GroundContactOut.m_pMesh = reinterpret_cast<CGround*>(&boss);
    boss.SetDefaultState(true);
    EXPECT_EQ(boss.m_GroundContactIn.m_fFirstDepthTolerance, 1.0f);
    EXPECT_EQ(boss.m_GroundContactIn.m_fSecondDepthTolerance, 1.0f);
    EXPECT_EQ(boss.m_GroundContactIn.m_ui32IncludeMask, 1u);
    EXPECT_EQ(boss.m_GroundContactIn.m_ui32ExcludeMask, 8u);
    EXPECT_EQ(boss.m_GroundContactOut.m_i32FaceIndex, -1);
    EXPECT_EQ(boss.m_GroundContactOut.m_i32State, CGroundContactDatasInOut::eStateNoGround);
    EXPECT_EQ(boss.m_GroundContactOut.m_pMesh, nullptr);
    // The camera system is on by default, so the flags come back to this one bit and not to zero.
    EXPECT_EQ(boss.m_u32BossFlags, CKHkR5Boss::eFlagCameraSystem);
    EXPECT_EQ(boss.m_u32Phase, 0u);
    EXPECT_EQ(boss.m_u32Request, 0u);
    EXPECT_EQ(boss.m_pRider, nullptr);
    EXPECT_EQ(boss.m_i16SequenceIndex, 0);
    EXPECT_EQ(boss.m_fWalkResumeTime, 0.0f);
}

// A query for one of these ids returns no value itself but a function, which is then called with
// the boss. GetInfo answers 0 for an id it knows and 1 for any other.
TEST(CKHkR5Boss, InfoOffersTheLifePointsAndTheConditions)
{
    CKHkR5Boss boss;
    boss.m_u8LifePoints = 4;
    boss.m_u32OrientationIndex = 1;
    boss.m_u8State = CKHkR5Boss::eOnGroundHurt;
    struct SRow
    {
        uint32_t m_u32Id;
        uint32_t m_u32Kind;
        int32_t m_i32Value;  // the life points, or the condition
    };
    // Id 100 is a number, the rest are conditions. With four life points, orientation 1 and the
    // boss lying hurt, only 101 and 107 hold.
    SRow const aRows[] = {
        {100, 1, 4}, {101, 0, 1}, {102, 0, 0}, {103, 0, 0}, {104, 0, 0}, {105, 0, 0}, {106, 0, 0}, {107, 0, 1},
    };
    for (SRow const& r : aRows)
    {
        CKAccessorPointerInfoData info(r.m_u32Id);
        ASSERT_EQ(boss.GetInfo(&info, eGetInfoAccessor), 0) << r.m_u32Id;
        ASSERT_NE(info.m_pfAccessor, nullptr) << r.m_u32Id;
        EXPECT_EQ(info.m_u32Result, r.m_u32Kind) << r.m_u32Id;
        UKValue const value = info.m_pfAccessor(&boss, 0);
        // The kind tells which part of the union was filled. For a condition only the first byte
        // is read, since the rest of the number need not have been set.
        EXPECT_EQ(r.m_u32Kind == 1 ? value.m_i32 : int32_t(value.m_au8[0]), r.m_i32Value) << r.m_u32Id;
    }
    // The ids directly below and above the known range, to catch a bound that is off by one.
    for (uint32_t u32Id : {99u, 108u})
    {
        CKAccessorPointerInfoData info(u32Id);
        EXPECT_EQ(boss.GetInfo(&info, eGetInfoAccessor), 1) << u32Id;
    }
    // Holding on while lying counts as linked.
    boss.m_u32Phase = 2u << CKHkR5Boss::c_uRiderShift;
    EXPECT_TRUE(boss.IsHeroLink(0));
    // With the same rider bits another state gives false, so the link depends on the state as well
    // as on the rider.
    boss.m_u8State = CKHkR5Boss::eHurt;
    EXPECT_FALSE(boss.IsHeroLink(0));
}

// Restoring a saved game goes through the normal switch, so the old state gets its exit. The
// result must hold right after the call, without waiting for a frame.
TEST(CKHkR5Boss, TheSavedOutcomePutsTheBossInStaticOrDeadAtOnce)
{
    struct SRow
    {
        uint32_t m_u32Kind, m_u32Value;
        int m_iAnswer;
        uint8_t m_u8State;
        char const* m_szLog;
        uint32_t m_u32Motion, m_u32Movement;
    };
    // Kind 239 is refused with 0. Kind 240 with value 0 means static and with value 1 dead; value
    // 2 is answered with 1 but changes nothing. The death state is number 19, and its enter isn't
    // logged.
    SRow const aRows[] = {
        {239, 1, 0, CKHkR5Boss::eOrientation, "", 0, 0},
        {240, 0, 1, CKHkR5Boss::eStatic, "1:exit:0 0:enter:1 ", 0, 0},
        {240, 1, 1, CKHkR5Boss::eDeath, "1:exit:19 ", 7, 7},
        {240, 2, 1, CKHkR5Boss::eOrientation, "", 0, 0},
    };
    for (SRow const& r : aRows)
    {
        CLoggingBoss boss;
        boss.SetDefaultState(false);
        // Assigned directly and not through SwitchState, so the log holds only what SetGameState
        // causes.
        boss.m_u8State = CKHkR5Boss::eOrientation;
        SApplyGameState const state{r.m_u32Kind, r.m_u32Value};
        EXPECT_EQ(boss.SetGameState(&state), r.m_iAnswer) << r.m_u32Kind << " " << r.m_u32Value;
        EXPECT_EQ(boss.m_u8State, r.m_u8State) << r.m_u32Value;
        EXPECT_EQ(boss.m_Log, r.m_szLog) << r.m_u32Value;
        EXPECT_EQ(boss.GetMotion(), r.m_u32Motion) << r.m_u32Value;
        EXPECT_EQ(boss.GetMovementRequest(), r.m_u32Movement) << r.m_u32Value;
        // Death also turns the camera system off; in the other rows the flag set by
        // SetDefaultState must survive.
        bool const bDead = r.m_u32Motion == CKHkR5Boss::c_u32MotionDead;
        EXPECT_EQ((boss.m_u32BossFlags & CKHkR5Boss::eFlagCameraSystem) == 0, bDead) << r.m_u32Value;
    }
}

// The same boss is updated alive and then dead, so the difference comes only from the motion in
// the phase word.
TEST(CKHkR5Boss, ADeadBossOnlyHidesItsWeakPointGlow)
{
    CKTestWorld world;
    CLoggingBoss boss;
    CSGLeaf aGlows[2];
    boss.m_apGlowNodes[0] = &aGlows[0];
    boss.m_apGlowNodes[1] = &aGlows[1];
    boss.SwitchState(CKHkR5Boss::eStatic);
    boss.m_Log.clear();
    // A null time is enough because the replaced steps and states never read it.
    boss.Update(nullptr);
    EXPECT_FALSE(aGlows[1].IsHidden());
    EXPECT_NE(boss.m_Log, "");
    boss.m_Log.clear();
    boss.m_u32Phase = CKHkR5Boss::c_u32MotionDead;
    boss.Update(nullptr);
    EXPECT_TRUE(aGlows[1].IsHidden());
    // Only the second node is hidden; the first keeps its visibility even when the boss is dead.
    EXPECT_FALSE(aGlows[0].IsHidden());
    EXPECT_EQ(boss.m_Log, "");
}

TEST(CKHkR5Boss, WalkingResumesOrStopsOnLevelLogicsWord)
{
    CTestArena arena(kr5boss::OpenRows(4, 4), {1});
    struct SRow
    {
        int32_t m_i32Value;
        uint8_t m_u8State;
        uint32_t m_u32Motion;
        bool m_bLeaderChanged;
    };
    // 1 starts the walk and 0 stops in the static state. Other values leave both the state and the
    // motion 6 as they were.
    SRow const aRows[] = {{1, CKHkR5Boss::eMoveFoward, 1, true}, {0, CKHkR5Boss::eStatic, 0, false},
                          {2, CKHkR5Boss::eOrientation, 6, false}, {-1, CKHkR5Boss::eOrientation, 6, false}};
    for (SRow const& r : aRows)
    {
        CLoggingBoss boss;
        boss.m_pGrid = &arena.m_Grid;
        // Placed on a cell's centre so that the cell worked out from the position has one clear
        // answer, {2, 1}.
        boss.m_vInitialPosition = arena.m_Grid.GetCenterCell(CPFCellIndex{2, 1});
        boss.m_u8State = CKHkR5Boss::eOrientation;
        boss.m_u32Phase = 6;
        boss.m_u32OrientationIndex = 0;  // the node (none: facing +Z) says otherwise
        int32_t i32 = r.m_i32Value;
        EXPECT_EQ(boss.MessageProc(0x1302, &i32), 0u);
        EXPECT_EQ(boss.m_u8State, r.m_u8State) << r.m_i32Value;
        EXPECT_EQ(boss.GetMotion(), r.m_u32Motion) << r.m_i32Value;
        // Orientation and cell are checked in the rows with unknown values too: the message brings
        // both up to date before it looks at the value.
        EXPECT_EQ(boss.GetOrientation(), 3u) << r.m_i32Value;
        EXPECT_EQ(boss.m_BossCell, (CPFCellIndex{2, 1})) << r.m_i32Value;
        // The leader's cell was never seen: no path is searched, the flag stays.
        EXPECT_EQ((boss.m_u32BossFlags & CKHkR5Boss::eFlagLeaderChanged) != 0, r.m_bLeaderChanged) << r.m_i32Value;
    }
}

// The hit record is filled by the receiver. The three values take the impulse in the order
// horizontal, vertical, deceleration, and the byte takes the damage.
TEST(CKHkR5Boss, AHeroHitTakesTheImpulseThePositionAndTheDamage)
{
    CKHkR5Boss boss;
    boss.m_HeroImpulse = {6.0f, 8.0f, 9.0f};
    boss.m_u8Damage = 2;
    boss.m_vInitialPosition = CVector3(1.0f, 2.0f, 3.0f);
    SHeroHitProperties hit;
    EXPECT_EQ(boss.MessageProc(0x0C32, &hit), 0u);
    EXPECT_EQ(hit.m_afValues[0], 6.0f);
    EXPECT_EQ(hit.m_afValues[1], 8.0f);
    EXPECT_EQ(hit.m_afValues[2], 9.0f);
    EXPECT_EQ(hit.m_u8Byte0, 2);
    EXPECT_EQ(hit.m_vHitPosition.z, 3.0f);
    EXPECT_EQ(boss.MessageProc(0x0C32, nullptr), 0u);

    uint8_t u8On = 0;
    // Only this flag is set, so clearing it must leave the word at exactly zero.
    boss.m_u32BossFlags = CKHkR5Boss::eFlagCameraSystem;
    boss.m_u32SelectedCamera = 1;
    EXPECT_EQ(boss.MessageProc(0x1301, &u8On), 0u);
    EXPECT_EQ(boss.m_u32BossFlags, 0u);
    EXPECT_EQ(boss.m_u32SelectedCamera, 1u);  // off keeps the choice; on starts again from A
    u8On = 1;
    boss.MessageProc(0x1301, &u8On);
    EXPECT_EQ(boss.m_u32BossFlags, CKHkR5Boss::eFlagCameraSystem);
    EXPECT_EQ(boss.m_u32SelectedCamera, 0u);
}

// With the boss at x 10 and z 20 the box runs from 6 to 12 and from 16 to 24. It reaches 4 down
// but only 2 up along x, so it is not centred on the boss. In height it is flat, at the boss's own
// y.
TEST(CKHkR5Boss, TheFootprintSpansFourBehindAndAsideAndFourAhead)
{
    CKHkR5Boss boss;
    boss.m_vInitialPosition = CVector3(10.0f, 1.0f, 20.0f);
    CVector3 vMin, vMax;
    boss.GetFootprint(vMin, vMax);
    EXPECT_EQ(vMin.x, 6.0f);
    EXPECT_EQ(vMax.x, 12.0f);
    EXPECT_EQ(vMin.z, 16.0f);
    EXPECT_EQ(vMax.z, 24.0f);
    EXPECT_EQ(vMin.y, 1.0f);
    EXPECT_EQ(vMax.y, 1.0f);
}

// Both calls share the same placing work. Restart also resets the camera and switches states with
// exit and enter; SectorNowValid ends in the static state with nothing logged and keeps the camera
// choice.
TEST(CKHkR5Boss, RestartAndSectorNowValidPutTheBossBackAtItsStart)
{
    struct SRow
    {
        char const* m_szCase;
        bool m_bRestart;
        uint32_t m_u32LifeFlags;
        bool m_bDead;
        char const* m_szLog;
        CPFCellIndex m_BossCell;
        uint8_t m_u8LifePoints;
        bool m_bPlaced;  // steps 3 on ran
    };
    // With the sector not loaded, Restart stops early: camera and orientation are set, but cell,
    // life points, position and grid stay untouched. A dead boss is placed at its death position,
    // gets no life points back and keeps its state.
    SRow const aRows[] = {
        {"restart", true, 0, false, "1:exit:0 0:enter:1 ", {1, 2}, 3, true},
        {"sector valid", false, 0, false, "", {1, 2}, 3, true},
        {"restart, sector not loaded", true, eLifeSectorNotLoaded, false, "", {255, 255}, 0, false},
        {"restart dead", true, 0, true, "", {3, 0}, 0, true},
        {"sector valid dead", false, 0, true, "", {3, 0}, 0, true},
    };
    for (SRow const& r : aRows)
    {
        // The grid lies at height 5, so a boss that starts at y 0 shows by its new height whether
        // it was placed on it.
        CTestArena arena(kr5boss::OpenRows(4, 4), {1, 0}, CVector3(0.0f, 5.0f, 0.0f));
        CKR5BossSequence sequence;
        sequence.m_fAttackWait = 2.5f;
        CKR5BossSequence* apSequences[1] = {&sequence};
        CLoggingBoss boss;
        boss.m_pGrid = &arena.m_Grid;
        boss.m_ppSequences = apSequences;
        boss.m_u8SequenceCount = 1;
        boss.m_u8InitialLifePoints = 3;
        // The cells are 10 wide: x 15 and z 25 fall in cell {1, 2}. The death position below, x 35
        // and z 5, falls in {3, 0}.
        boss.m_vInitialPosition = CVector3(15.0f, 0.0f, 25.0f);
        boss.m_vDeathPosition = CVector3(35.0f, 5.0f, 5.0f);
        boss.m_u32Flags = r.m_u32LifeFlags;
        boss.m_u32SelectedCamera = 1;
        boss.m_u8State = CKHkR5Boss::eOrientation;
        boss.m_u32Phase = r.m_bDead ? CKHkR5Boss::c_u32MotionDead : 0;
        boss.m_GroundContactOut.m_i32FaceIndex = 4;
        boss.m_GroundContactOut.m_i32State = CGroundContactDatasInOut::eStateBelow;
        int32_t i32Closed = 1;
        // Changes a cell the way level logic would, from 1 to 0, so that undoing it can be seen in
        // the cell's word at the end.
        arena.Cell(0, 0).MessageProc(CKR5BossCell::c_u16MsgSetProperty, &i32Closed);
        if (r.m_bRestart)
        {
            boss.Restart();
        }
        else
        {
            boss.SectorNowValid();
        }
        EXPECT_EQ(boss.m_Log, r.m_szLog) << r.m_szCase;
        EXPECT_EQ(boss.m_BossCell, r.m_BossCell) << r.m_szCase;
        EXPECT_EQ(boss.m_u8LifePoints, r.m_u8LifePoints) << r.m_szCase;
        EXPECT_EQ(boss.m_u32SelectedCamera, r.m_bRestart ? 0u : 1u) << r.m_szCase;
        // Only a living boss that was really placed ends up static; the other cases keep the
        // orientation state assigned above.
        uint8_t const u8Expected = r.m_bPlaced && !r.m_bDead ? CKHkR5Boss::eStatic : CKHkR5Boss::eOrientation;
        EXPECT_EQ(boss.m_u8State, u8Expected) << r.m_szCase;
        EXPECT_EQ(boss.m_vInitialPosition.y, r.m_bPlaced ? 5.0f : 0.0f) << r.m_szCase;
        // The wait is taken from the current sequence, also for a dead boss.
        EXPECT_EQ(boss.m_fAttackWait, r.m_bPlaced ? 2.5f : 0.0f) << r.m_szCase;
        // Level logic's re-labels are undone.
        EXPECT_EQ(arena.m_Grid.GetCellWord(CPFCellIndex{0, 0}), r.m_bPlaced ? 1u : 0u) << r.m_szCase;
        EXPECT_EQ(boss.GetOrientation(), 3u) << r.m_szCase;
        // The ground found before is forgotten from step 3 on.
        EXPECT_EQ(boss.m_GroundContactOut.m_i32FaceIndex, r.m_bPlaced ? -1 : 4) << r.m_szCase;
        EXPECT_EQ(boss.m_GroundContactOut.m_i32State, r.m_bPlaced ? CGroundContactDatasInOut::eStateNoGround
                                                                  : CGroundContactDatasInOut::eStateBelow)
            << r.m_szCase;
        // The array is a local of this loop, so it is detached before the boss is destroyed at the
        // end of the pass.
        boss.m_ppSequences = nullptr;
        boss.m_u8SequenceCount = 0;
    }
}

// A hero avoids the hit only if three things hold together: the volume is that of the current
// wave, the hero is in the air, and the jump is high enough.
TEST(CKHkR5Boss, AHeroJumpingHighEnoughOverTheCurrentWaveIsNotHit)
{
    CKTestWorld world;
    CKDynamicBoundingSphere waveVolume;
    CKDynamicBoundingSphere otherVolume;
    CKShockWaveNodeFx wave;
    wave.m_Sphere.m_pVolume = &waveVolume;
    struct SRow
    {
        char const* m_szCase;
        IKBoundingVolume* m_pVolume;
        bool m_bJumping;
        float m_fHeight;
        bool m_bHit;
    };
    // The height needed is 2.5 and reaching it exactly is enough; 2.0 is too low. The last two
    // rows each break one other condition at a height that would do.
    SRow const aRows[] = {
        {"over the wave", &waveVolume, true, 3.0f, false},
        {"exactly the height", &waveVolume, true, 2.5f, false},
        {"too low", &waveVolume, true, 2.0f, true},
        {"not jumping", &waveVolume, false, 3.0f, true},
        {"another volume", &otherVolume, true, 3.0f, true},
    };
    for (SRow const& r : aRows)
    {
        CKHkR5Boss boss;
        boss.m_HeroImpulse = {6.0f, 8.0f, 9.0f};
        boss.m_u8Damage = 2;
        boss.m_pCurrentShockWave = &wave;
        // The height stays with the wave, whatever state the boss is in by now.
        boss.m_fCurrentShockWaveJumpOver = 2.5f;
        boss.m_u8State = CKHkR5Boss::eFury;
        khero::CTestHero hero;
        hero.m_vPositionOnGround = CVector3(0.0f, 1.0f, 0.0f);
        // The height counts from the ground under the hero and not from zero. The ground is at 1,
        // so a row with 3.0 puts the hero at 4.0.
        hero.m_vPosition = CVector3(0.0f, 1.0f + r.m_fHeight, 0.0f);
        hero.m_u32DynamicFlags = r.m_bJumping ? uint32_t(IKHkHero::eDynInAir) : 0u;
        SHeroHitProperties hit;
        hit.m_pHero = &hero;
        hit.m_pVolume = r.m_pVolume;
        // The answer is 0 in both cases. A hero who cleared the wave is recognised only by the hit
        // record, which keeps its zeros.
        EXPECT_EQ(boss.MessageProc(0x0C32, &hit), 0u);
        EXPECT_EQ(hit.m_afValues[0], r.m_bHit ? 6.0f : 0.0f) << r.m_szCase;
        EXPECT_EQ(hit.m_afValues[1], r.m_bHit ? 8.0f : 0.0f) << r.m_szCase;
        EXPECT_EQ(hit.m_u8Byte0, r.m_bHit ? 2 : 0) << r.m_szCase;
    }
    // The volume is a local of the test, so the wave gives up its pointer before it is destroyed.
    wave.m_Sphere.m_pVolume = nullptr;
}

// The configurations change bits in place, and the rows run on the same volumes, so each
// expectation depends on the rows before it.
TEST(CKHkR5Boss, VolumeConfigurationsSetTheStrikeAndTouchBits)
{
    CKTestWorld world;
    CKBoundingSphere aVolumes[CKHkR5Boss::c_uBodyVolumes];
    CKHkR5Boss boss;
    for (unsigned i = 0; i < CKHkR5Boss::c_uBodyVolumes; ++i)
    {
        boss.m_apBodyVolumes[i] = &aVolumes[i];
    }
    boss.m_apBodyVolumes[14] = nullptr;  // a missing volume is skipped
    struct SRow
    {
        CKHkR5Boss::eR5BVConfig m_eConfig;
        uint16_t m_u16Foot;    // volume 0 afterwards
        uint16_t m_u16Strike;  // volume 8 afterwards
    };
    // Strike on is 0x100 and off is 0x200, and setting one clears the other; touch is 0x040.
    // Volume 8 goes from 0x200 to 0x240 with touch, then to 0x140 when the strike comes on, and
    // loses only the 0x040 at the end. Volume 0 takes the touch bit but never a strike bit.
    SRow const aRows[] = {
        {CKHkR5Boss::eBVStrikeOn, 0x000, 0x100},
        {CKHkR5Boss::eBVStrikeOff, 0x000, 0x200},
        {CKHkR5Boss::eBVAllTouch, 0x040, 0x240},
        {CKHkR5Boss::eBVStrikeOn, 0x040, 0x140},
        {CKHkR5Boss::eBVAllNoTouch, 0x000, 0x100},
    };
    for (SRow const& r : aRows)
    {
        boss.SetBVConfig(r.m_eConfig);
        EXPECT_EQ(aVolumes[0].m_ui16BVProperties, r.m_u16Foot) << r.m_eConfig;
        EXPECT_EQ(aVolumes[8].m_ui16BVProperties, r.m_u16Strike) << r.m_eConfig;
        // Volume 13 must follow volume 8 through each row, which shows that the strike bits reach
        // more than one volume.
        EXPECT_EQ(aVolumes[13].m_ui16BVProperties, r.m_u16Strike) << r.m_eConfig;
        EXPECT_EQ(aVolumes[14].m_ui16BVProperties, 0) << r.m_eConfig;
    }
}
}  // namespace
