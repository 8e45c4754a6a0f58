/*
 * Checks that the enemy component rebuilds itself from the bytes of a level record. Most tests
 * fill a source component, turn it into bytes with Written, feed those to a second component
 * through Loaded and compare the two. One test lays the record out by hand instead, so that a
 * writer and a reader sharing the same wrong order cannot hide it. The others cover the pop point
 * count, cut-off records, the offset of the attacks and the stoned time, which also depends on the
 * installed mirror entity host.
 */
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/KTestFile.h"

namespace
{
// Gives the bytes of a level record for a_Source. a_i64Count lets a test store a pop point count
// that disagrees with a_Points; with the default of -1 the tests expect the stored count to match
// the points.
std::vector<unsigned char> Written(CKR5EnemyCpnt& a_Source, std::vector<SR5PopPoint> const& a_Points,
                                   int64_t a_i64Count = -1)
{
    CKTestMemFile file;
    // The file only points at this local, so the pointer is good until the function returns; the
    // bytes alone leave it.
    CKTestSavingInterface saving;
    file.m_pSavingInterface = &saving;
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
    // void. After a failed write the bytes still come back, and the test goes on with its failure
    // recorded.
    EXPECT_TRUE(kr5enemy::WriteR5EnemyCpnt(&file, a_Source, a_Points, a_i64Count));
    return file.m_Bytes;
}

// Runs one level pass of Load over a_Bytes and hands back its result, 1 for success and 0 for
// failure. The bytes are taken by value, so a test can pass a shortened copy and keep its own.
int Loaded(CKR5EnemyCpnt& a_Cpnt, std::vector<unsigned char> a_Bytes)
{
    // The object list and the guid table start empty and are declared before the file, so they
    // outlive it while the loading interface points at them.
    std::vector<IKSerializable*> objects;
    SKTestGuidTable guids;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    loading.m_pGuids = &guids;
    CKTestMemFile file(std::move(a_Bytes), &loading);
    return a_Cpnt.Load(&file, eSerializationLevel);
}

// A host whose profile answers the skills the test sets.
class CSkillHost : public IKMirrorEntityHost
{
public:
    // Get runs in the initializer, before the body installs this host, so m_pSaved holds the host
    // that was there before. The destructor puts that one back, which keeps one test's skills from
    // leaking into the next.
    CSkillHost() : m_pSaved(Get()) { Install(this); }
    ~CSkillHost() override { Install(m_pSaved); }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}
    // Entries past the eight stored ones read as 0, so an odd index never leaves the array.
    unsigned GetProfileSkill(unsigned a_uEntry) override { return a_uEntry < 8 ? m_au8Skills[a_uEntry] : 0; }
    IKMirrorEntityHost* m_pSaved;
    uint8_t m_au8Skills[8] = {};
};
}  // namespace

// A component that was never loaded must already have a null array and a count of 0, the same
// state that a failed load and Destroy are held to below.
TEST(CKR5EnemyCpnt, ConstructionLeavesNoPopPoints)
{
    CKR5EnemyCpnt cpnt;
    EXPECT_EQ(cpnt.GetPopOscillation(), nullptr);
    EXPECT_EQ(cpnt.m_u32PopPointCount, 0u);
}

// Round trip of a full record: what the writer stores from the source must come back in the same
// fields. The stoned-time bonus has no row because Load derives it; a later test covers it.
TEST(CKR5EnemyCpnt, LoadsEveryFieldInRecordOrder)
{
    CKR5EnemyCpnt source;
    kr5enemy::FillDistinct(source);
    // The three points differ from each other, so a swapped pair or a repeated point shows in the
    // byte comparison at the end.
    std::vector<SR5PopPoint> const points = {{0.0f, 0.1f}, {0.5f, 1.5f}, {1.0f, 1.0f}};
    CKR5EnemyCpnt c;
    ASSERT_EQ(Loaded(c, Written(source, points)), 1);

    // A row holds a getter instead of a value, so the same code reads the source and the loaded
    // component and the two sides cannot drift apart.
    struct SRow
    {
        char const* m_pName;
        std::function<double(CKR5EnemyCpnt const&)> m_Get;
    };
    // Builds a getter for one plain field of attack k from a pointer to member. Both are captured
    // by value, because the getter is kept in the table after this call has returned.
    auto const attack = [](int k, auto a_Member) {
        return [k, a_Member](CKR5EnemyCpnt const& x) { return double(x.m_aAttacks[k].*a_Member); };
    };
    // Everything is widened to double, which holds each 8-bit and 32-bit integer and each float
    // exactly, so comparing with == loses nothing. The effect records are represented by one field
    // each. A new field in the record needs a row here to be covered.
    std::vector<SRow> rows = {
        {"value", [](auto const& x) { return double(x.m_u32Value); }},
        {"hit points", [](auto const& x) { return double(x.m_u8HitPoints); }},
        {"height", [](auto const& x) { return double(x.m_fHeight); }},
        {"move trail speed", [](auto const& x) { return double(x.m_fMoveTrailSpeed); }},
        {"trail colour", [](auto const& x) { return double(x.m_u32TrailColor); }},
        {"pitch low", [](auto const& x) { return double(x.m_fPitchLow); }},
        {"pitch high", [](auto const& x) { return double(x.m_fPitchHigh); }},
        {"reserved 0", [](auto const& x) { return double(x.m_u8Reserved0); }},
        {"idle variation", [](auto const& x) { return double(x.m_u8IdleVariation); }},
        {"variation probability", [](auto const& x) { return double(x.m_fVariationProbability); }},
        {"special idle", [](auto const& x) { return double(x.m_u8SpecialIdle); }},
        {"idle loop count", [](auto const& x) { return double(x.m_u8IdleLoopCount); }},
        {"shield kind", [](auto const& x) { return double(x.m_u8ShieldKind); }},
        {"reserved 1", [](auto const& x) { return double(x.m_u8Reserved1); }},
        {"bonus kind", [](auto const& x) { return double(x.m_u8BonusKind); }},
        {"offensive walk", [](auto const& x) { return double(x.m_u8OffensiveWalk); }},
        {"offensive run", [](auto const& x) { return double(x.m_u8OffensiveRun); }},
        {"delay after attack", [](auto const& x) { return double(x.m_fDelayAfterAttack); }},
        {"attack 1 charge", [](auto const& x) { return double(x.m_fAttack1Charge); }},
        {"jump attack", [](auto const& x) { return double(x.m_u8JumpAttack); }},
        {"chase without shield", [](auto const& x) { return double(x.m_u8ChaseWithoutShield); }},
        {"jump stop distance", [](auto const& x) { return double(x.m_fJumpStopDistance); }},
        {"attack 0 charge", [](auto const& x) { return double(x.m_fAttack0Charge); }},
        {"guard radius", [](auto const& x) { return double(x.m_fGuardRadius); }},
        {"stoned time", [](auto const& x) { return double(x.m_fStonedTime); }},
        {"reserved 2", [](auto const& x) { return double(x.m_fReserved2); }},
        {"hits while stoned", [](auto const& x) { return double(x.m_u8HitsWhileStoned); }},
        {"hit recovery", [](auto const& x) { return double(x.m_fHitRecovery); }},
        {"eject gravity", [](auto const& x) { return double(x.m_fEjectGravity); }},
        {"eject speed", [](auto const& x) { return double(x.m_fEjectSpeed); }},
        {"throw overshoot", [](auto const& x) { return double(x.m_fThrowOvershoot); }},
        {"throw arc height", [](auto const& x) { return double(x.m_fThrowArcHeight); }},
        {"throw flight speed", [](auto const& x) { return double(x.m_fThrowFlightSpeed); }},
        {"thrown speed", [](auto const& x) { return double(x.m_fThrownSpeed); }},
        {"flattening angle", [](auto const& x) { return double(x.m_fFlatteningAngle); }},
        {"skid height", [](auto const& x) { return double(x.m_fSkidHeight); }},
        {"skid trail", [](auto const& x) { return double(x.m_SkidTrail.m_fRiseSpeed); }},
        {"rise speed", [](auto const& x) { return double(x.m_fRiseSpeed); }},
        {"rise dust radius", [](auto const& x) { return double(x.m_fRiseDustRadius); }},
        {"fall gravity", [](auto const& x) { return double(x.m_fFallGravity); }},
        {"crash explosion", [](auto const& x) { return double(x.m_CrashExplosion.m_fLargestRadius); }},
        {"lost-shield explosion", [](auto const& x) { return double(x.m_LostShieldExplosion.m_fLargestRadius); }},
        {"shield regrow time", [](auto const& x) { return double(x.m_fShieldRegrowTime); }},
        {"shield pop-in time", [](auto const& x) { return double(x.m_fShieldPopInTime); }},
    };
    // The attack rows reuse their names for all three attacks, so a failure message names the
    // field but not the attack.
    for (int k = 0; k < 3; ++k)
    {
        rows.push_back({"range", attack(k, &SR5EnemyAttack::m_fRange)});
        rows.push_back({"anticipation", attack(k, &SR5EnemyAttack::m_u8Anticipation)});
        rows.push_back({"recovery", attack(k, &SR5EnemyAttack::m_u8Recovery)});
        rows.push_back({"hit properties", attack(k, &SR5EnemyAttack::m_i32HitProperties)});
        rows.push_back({"enabled", attack(k, &SR5EnemyAttack::m_u8Enabled)});
        rows.push_back({"cancel on distance", attack(k, &SR5EnemyAttack::m_u8CancelOnDistance)});
        rows.push_back({"cancel distance", attack(k, &SR5EnemyAttack::m_fCancelDistance)});
        rows.push_back({"has minimum", attack(k, &SR5EnemyAttack::m_u8HasMinimum)});
        rows.push_back({"minimum", attack(k, &SR5EnemyAttack::m_fMinimum)});
        rows.push_back({"landing recovery", attack(k, &SR5EnemyAttack::m_u8LandingRecovery)});
        // The open flags are an array, which the pointer-to-member helper cannot index, so they
        // get a getter that captures the index as well.
        for (int o = 0; o < 3; ++o)
        {
            rows.push_back({"open", [k, o](CKR5EnemyCpnt const& x) { return double(x.m_aAttacks[k].m_au8Open[o]); }});
        }
    }
    for (SRow const& row : rows)
    {
        double const dWant = row.m_Get(source);
        // Guards the test itself: a source field left at 0 could equal a field that Load never
        // touched, and the next check would pass without proving anything.
        EXPECT_NE(dWant, 0.0) << row.m_pName;
        EXPECT_EQ(row.m_Get(c), dWant) << row.m_pName;
    }
    // The count and the pointer are fatal checks because the byte comparison below reads three
    // points through that pointer.
    ASSERT_EQ(c.m_u32PopPointCount, 3u);
    ASSERT_NE(c.GetPopOscillation(), nullptr);
    EXPECT_EQ(std::memcmp(c.GetPopOscillation(), points.data(), sizeof(SR5PopPoint) * 3), 0);
    // Destroy must bring back the state of a new component, with the pointer and the count cleared
    // together, so that no count is left standing for an array that is gone.
    c.Destroy();
    EXPECT_EQ(c.GetPopOscillation(), nullptr);
    EXPECT_EQ(c.m_u32PopPointCount, 0u);
}

// Pins the layout by absolute offsets, which the round trip cannot do: there a field of the wrong
// width would pass if the writer and the reader agreed on it.
TEST(CKR5EnemyCpnt, AttacksStartAtByte56OfItsOwnData)
{
    CKR5EnemyCpnt source;
    kr5enemy::FillDistinct(source);
    CKR5EnemyCpnt base;  // the base record alone: where the component's own data starts
    base.m_u32Value = source.m_u32Value;
    CKTestMemFile baseFile;
    // Writes only the value and the move record, to measure how many bytes come before the
    // component's own data. The size is measured rather than fixed, so a change in the move record
    // does not break the offsets below.
    ASSERT_TRUE(khero::PutValue(&baseFile, base.m_u32Value) && source.m_Move.Save(&baseFile, eSerializationLevel));
    std::vector<unsigned char> const bytes = Written(source, {});
    float fRange = 0.0f;
    // The 56 bytes are the fields before the attacks: ten floats and the trail colour at 4 bytes
    // each make 44, and twelve single bytes make up the rest. The copy goes through memcpy because
    // the position need not be aligned for a float.
    std::memcpy(&fRange, bytes.data() + baseFile.m_Bytes.size() + 56, 4);
    EXPECT_EQ(fRange, source.m_aAttacks[0].m_fRange);
    // One attack takes 25 bytes: three floats and the hit properties are 16, and nine single bytes
    // follow from the other fields. Attack 2 therefore starts at 56 + 50 = 106.
    std::memcpy(&fRange, bytes.data() + baseFile.m_Bytes.size() + 56 + 2 * 25, 4);
    EXPECT_EQ(fRange, source.m_aAttacks[2].m_fRange);
}

// The bonus is worked out at load as half the stoned time, while the decision to add it is made on
// each call. The component is loaded before the host exists, so the last check can pass only if
// the skill is looked up when asked for.
TEST(CKR5EnemyCpnt, StonedBonusIsHalfAndCountsOnlyWithSkill7)
{
    CKR5EnemyCpnt source;
    source.m_fStonedTime = 3.0f;
    CKR5EnemyCpnt c;
    ASSERT_EQ(Loaded(c, Written(source, {})), 1);
    EXPECT_EQ(c.m_fStonedTimeBonus, 1.5f);
    // With a stoned time of 3.0 the bonus is 1.5, but without a host there is no skill to ask for
    // and the plain 3.0 comes back.
    EXPECT_EQ(c.GetStonedTime(), 3.0f);  // no host
    CSkillHost host;
    // Entry 6 is the neighbour of the one that counts; setting it alone catches an index that is
    // off by one.
    host.m_au8Skills[6] = 1;
    EXPECT_EQ(c.GetStonedTime(), 3.0f);
    EXPECT_EQ(c.m_fStonedTimeBonus, 1.5f);
    host.m_au8Skills[7] = 1;
    // Entry 7 is set now, so the result is 3.0 + 1.5 = 4.5.
    EXPECT_EQ(c.GetStonedTime(), 4.5f);
}

// The stored count comes from the file, so Load must check it against both limits before it relies
// on it.
TEST(CKR5EnemyCpnt, PopCountsAreBoundedByTheCapAndTheBytesLeft)
{
    struct SCase
    {
        char const* m_pName;
        size_t m_uPoints;   // points written
        int64_t m_i64Count; // count written
        int m_iResult;
    };
    // The 4097 case also writes 4097 points, so its refusal comes from the cap and not from
    // missing bytes. In the case past the bytes, a count of 4 needs 32 bytes at two floats a
    // point, but only 24 follow. The last case passes the right count explicitly, which shows that
    // the refusals come from the number and not from the way it is given.
    SCase const aCases[] = {
        {"none", 0, -1, 1},
        {"one", 1, -1, 1},
        {"the cap", 4096, -1, 1},
        {"past the cap", 4097, -1, 0},
        {"every bit", 4, 0xFFFFFFFF, 0},
        {"past the bytes", 3, 4, 0},
        {"short by nothing", 3, 3, 1},
    };
    for (SCase const& k : aCases)
    {
        CKR5EnemyCpnt source;
        std::vector<SR5PopPoint> points(k.m_uPoints, SR5PopPoint{0.25f, 2.0f});
        CKR5EnemyCpnt c;
        EXPECT_EQ(Loaded(c, Written(source, points, k.m_i64Count)), k.m_iResult) << k.m_pName;
        // An array is expected only after a successful load with at least one point. A count of 0
        // loads well but leaves the pointer null, and a refused count must leave neither a pointer
        // nor a count behind.
        bool const bArray = k.m_iResult == 1 && k.m_uPoints > 0;
        EXPECT_EQ(c.GetPopOscillation() != nullptr, bArray) << k.m_pName;
        EXPECT_EQ(c.m_u32PopPointCount, bArray ? k.m_uPoints : 0u) << k.m_pName;
    }
}

// Cuts the record at every length short of the full one, so each read in Load meets the end of the
// file at some point and must report it.
TEST(CKR5EnemyCpnt, EveryTruncationFails)
{
    CKR5EnemyCpnt source;
    kr5enemy::FillDistinct(source);
    // The NaN and the negative time are there for the full load at the end: Load takes these
    // floats as they are and neither refuses nor corrects them.
    source.m_fStonedTime = std::numeric_limits<float>::quiet_NaN();
    source.m_fShieldPopInTime = -1.0f;
    std::vector<unsigned char> const bytes = Written(source, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    for (size_t uSize = 0; uSize < bytes.size(); ++uSize)
    {
        CKR5EnemyCpnt c;
        // The braces build a new vector from the first uSize bytes. The run starts with an empty
        // file and ends with one that lacks only the last byte of the last pop point.
        EXPECT_EQ(Loaded(c, {bytes.begin(), bytes.begin() + std::ptrdiff_t(uSize)}), 0) << uSize;
        // The longest cuts fall inside the pop points, after the count has been read, and even
        // then no half-filled array may remain.
        EXPECT_EQ(c.GetPopOscillation(), nullptr) << uSize;
    }
    CKR5EnemyCpnt c;
    EXPECT_EQ(Loaded(c, bytes), 1);
    // NaN is not equal to itself, so EXPECT_EQ would fail here even with the right value.
    EXPECT_TRUE(std::isnan(c.m_fStonedTime));
    EXPECT_EQ(c.m_fShieldPopInTime, -1.0f);
}

// The record laid out by hand in the level data's order: each field carries
// its own number (n for a byte, n + 0.5 for a float, -n for the hit
// properties), so two fields read in each other's place fail.
TEST(CKR5EnemyCpnt, AHandWrittenRecordFillsEachFieldInItsPlace)
{
    CKTestMemFile file;
    CKTestSavingInterface saving;
    file.m_pSavingInterface = &saving;
    CKEnemyCpnt base;  // the base record, as its own class writes it
    base.m_u32Value = 0x01020304u;
    ASSERT_TRUE(khero::PutValue(&file, base.m_u32Value) && base.m_Move.Save(&file, eSerializationLevel) == 1);
    // Number of the last field written. The two lambdas raise it before use, so the first byte
    // holds 1 and the height after it 2.5. The half keeps a float apart from a byte of the same
    // number and is exact in binary, so the checks can use plain equality.
    int n = 0;
    auto const U8 = [&] { ASSERT_TRUE(khero::PutValue(&file, uint8_t(++n))); };
    auto const F32 = [&] { ASSERT_TRUE(khero::PutValue(&file, float(++n) + 0.5f)); };
    U8();                       // 1 hit points
    F32();                      // 2 height
    F32();                      // 3 move trail speed
    // The colour is a full 32-bit value and bypasses the lambdas, so the counter is raised by hand
    // on the next line; otherwise the pitch would carry 4.5 instead of 5.5.
    ASSERT_TRUE(khero::PutValue(&file, uint32_t(0xC0FFEE04u)));  // 4 trail colour
    ++n;
    F32(), F32();               // 5, 6 pitch low, high
    U8(), U8();                 // 7 reserved, 8 idle variation
    F32();                      // 9 variation probability
    U8(), U8(), U8(), U8(), U8(), U8(), U8();  // 10 special idle .. 16 offensive run
    F32(), F32();               // 17 delay after attack, 18 attack 1 charge
    U8(), U8();                 // 19 jump attack, 20 chase without shield
    F32(), F32(), F32();        // 21 jump stop, 22 attack 0 charge, 23 guard radius
    for (int k = 0; k < 3; ++k)  // 24 + 13k ..: the attacks
    {
        F32();                  // range
        U8(), U8();             // anticipation, recovery
        // The counter goes up first and is negated afterwards, so attack 0 stores -27. The minus
        // sign also shows that the field is read as a signed number.
        ASSERT_TRUE(khero::PutValue(&file, int32_t(-++n)));  // hit properties
        U8(), U8(), U8(), U8(), U8();  // enabled, open x 3, cancel on distance
        F32();                  // cancel distance
        U8();                   // has minimum
        F32();                  // minimum
        U8();                   // landing recovery
    }
    F32(), F32();               // stoned time, reserved
    U8();                       // hits while stoned
    for (int i = 0; i < 9; ++i)  // hit recovery .. skid height
    {
        F32();
    }
    // The effect records are written by their own Save and take no number from the counter, so the
    // rise speed after this one is 75.5. Their marker values from 1000.5 up lie far above the
    // numbered fields, which end at 79.5.
    CKHedgeHopTrailFxData skid;
    skid.m_fRiseSpeed = 1000.5f;
    ASSERT_EQ(skid.Save(&file, eSerializationLevel), 1);
    F32(), F32(), F32();        // rise speed, rise dust radius, fall gravity
    // Two records of the same type, told apart only by their marker, so loading them in swapped
    // order fails.
    CKExplosionFxData crash, lost;
    crash.m_fLargestRadius = 2000.5f;
    lost.m_fLargestRadius = 3000.5f;
    ASSERT_EQ(crash.Save(&file, eSerializationLevel), 1);
    ASSERT_EQ(lost.Save(&file, eSerializationLevel), 1);
    F32(), F32();               // shield regrow time, shield pop-in time
    // The count comes first, then the points as pairs of time and scale: (0.0, 0.25) and (1.0,
    // 1.75).
    ASSERT_TRUE(khero::PutValue(&file, uint32_t(2)));
    for (float f : {0.0f, 0.25f, 1.0f, 1.75f})
    {
        ASSERT_TRUE(khero::PutValue(&file, f));
    }

    CKR5EnemyCpnt c;
    ASSERT_EQ(Loaded(c, file.m_Bytes), 1);
    struct SRow
    {
        char const* m_pName;
        double m_dGot;
        double m_dWant;
    };
    std::vector<SRow> rows = {
        {"value", double(c.m_u32Value), double(0x01020304u)},
        {"hit points", double(c.m_u8HitPoints), 1},
        {"height", c.m_fHeight, 2.5},
        {"move trail speed", c.m_fMoveTrailSpeed, 3.5},
        {"trail colour", double(c.m_u32TrailColor), double(0xC0FFEE04u)},
        {"pitch low", c.m_fPitchLow, 5.5},
        {"pitch high", c.m_fPitchHigh, 6.5},
        {"reserved 0", double(c.m_u8Reserved0), 7},
        {"idle variation", double(c.m_u8IdleVariation), 8},
        {"variation probability", c.m_fVariationProbability, 9.5},
        {"special idle", double(c.m_u8SpecialIdle), 10},
        {"idle loop count", double(c.m_u8IdleLoopCount), 11},
        {"shield kind", double(c.m_u8ShieldKind), 12},
        {"reserved 1", double(c.m_u8Reserved1), 13},
        {"bonus kind", double(c.m_u8BonusKind), 14},
        {"offensive walk", double(c.m_u8OffensiveWalk), 15},
        {"offensive run", double(c.m_u8OffensiveRun), 16},
        {"delay after attack", c.m_fDelayAfterAttack, 17.5},
        {"attack 1 charge", c.m_fAttack1Charge, 18.5},
        {"jump attack", double(c.m_u8JumpAttack), 19},
        {"chase without shield", double(c.m_u8ChaseWithoutShield), 20},
        {"jump stop distance", c.m_fJumpStopDistance, 21.5},
        {"attack 0 charge", c.m_fAttack0Charge, 22.5},
        {"guard radius", c.m_fGuardRadius, 23.5},
    };
    for (int k = 0; k < 3; ++k)
    {
        SR5EnemyAttack const& a = c.m_aAttacks[k];
        // Number of the last field before attack k: 23, 36 and 49 for the three attacks. Attack
        // 1's range is thus 36 + 1.5 = 37.5, and its hit properties are -40.
        double const d = 23 + 13 * k;
        rows.insert(rows.end(), {{"range", a.m_fRange, d + 1.5},
                                 {"anticipation", double(a.m_u8Anticipation), d + 2},
                                 {"recovery", double(a.m_u8Recovery), d + 3},
                                 {"hit properties", double(a.m_i32HitProperties), -(d + 4)},
                                 {"enabled", double(a.m_u8Enabled), d + 5},
                                 {"open in anticipation", double(a.m_au8Open[0]), d + 6},
                                 {"open in strike", double(a.m_au8Open[1]), d + 7},
                                 {"open in recovery", double(a.m_au8Open[2]), d + 8},
                                 {"cancel on distance", double(a.m_u8CancelOnDistance), d + 9},
                                 {"cancel distance", a.m_fCancelDistance, d + 10.5},
                                 {"has minimum", double(a.m_u8HasMinimum), d + 11},
                                 {"minimum", a.m_fMinimum, d + 12.5},
                                 {"landing recovery", double(a.m_u8LandingRecovery), d + 13}});
    }
    // The numbering goes on after the attacks at 23 + 3 * 13 + 1 = 63. The stoned-time bonus is
    // not in the record: it must come out as half of 63.5, which is 31.75.
    rows.insert(rows.end(), {
                                {"stoned time", c.m_fStonedTime, 63.5},
                                {"stoned-time bonus", c.m_fStonedTimeBonus, 31.75},
                                {"reserved 2", c.m_fReserved2, 64.5},
                                {"hits while stoned", double(c.m_u8HitsWhileStoned), 65},
                                {"hit recovery", c.m_fHitRecovery, 66.5},
                                {"eject gravity", c.m_fEjectGravity, 67.5},
                                {"eject speed", c.m_fEjectSpeed, 68.5},
                                {"throw overshoot", c.m_fThrowOvershoot, 69.5},
                                {"throw arc height", c.m_fThrowArcHeight, 70.5},
                                {"throw flight speed", c.m_fThrowFlightSpeed, 71.5},
                                {"thrown speed", c.m_fThrownSpeed, 72.5},
                                {"flattening angle", c.m_fFlatteningAngle, 73.5},
                                {"skid height", c.m_fSkidHeight, 74.5},
                                {"skid trail", c.m_SkidTrail.m_fRiseSpeed, 1000.5},
                                {"rise speed", c.m_fRiseSpeed, 75.5},
                                {"rise dust radius", c.m_fRiseDustRadius, 76.5},
                                {"fall gravity", c.m_fFallGravity, 77.5},
                                {"crash explosion", c.m_CrashExplosion.m_fLargestRadius, 2000.5},
                                {"lost-shield explosion", c.m_LostShieldExplosion.m_fLargestRadius, 3000.5},
                                {"shield regrow time", c.m_fShieldRegrowTime, 78.5},
                                {"shield pop-in time", c.m_fShieldPopInTime, 79.5},
                                {"pop point count", double(c.m_u32PopPointCount), 2},
                            });
    for (SRow const& r : rows)
    {
        EXPECT_EQ(r.m_dGot, r.m_dWant) << r.m_pName;
    }
    ASSERT_NE(c.GetPopOscillation(), nullptr);
    EXPECT_EQ(c.GetPopOscillation()[0].m_fScale, 0.25f);
    EXPECT_EQ(c.GetPopOscillation()[1].m_fTime, 1.0f);
    EXPECT_EQ(c.GetPopOscillation()[1].m_fScale, 1.75f);
    // Another pass reads nothing of the component's and keeps what the level gave.
    for (ESerializationType eType : {eSerializationGame, eSerializationActivePlayer})
    {
        // This file has no bytes, so a pass that tried to read a field would hit the end and
        // return 0 instead of 1.
        CKTestMemFile empty;
        EXPECT_EQ(c.Load(&empty, eType), 1) << eType;
        EXPECT_EQ(c.m_u32PopPointCount, 2u) << eType;
        // Fatal, because the next line reads through the pointer. The checks run after each pass,
        // so the message names the type that lost the points.
        ASSERT_NE(c.GetPopOscillation(), nullptr) << eType;
        EXPECT_EQ(c.GetPopOscillation()[1].m_fScale, 1.75f) << eType;
    }
}
