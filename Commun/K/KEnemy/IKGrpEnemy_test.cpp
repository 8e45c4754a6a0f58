// The enemy group: registration answers, level data and hit properties, the
// spawned list, and the beacon-set messages.
#include "Commun/K/KEnemy/IKGrpEnemy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"

namespace
{
using kenemy::CTestGrpEnemy;
using kenemy::CTestHkEnemy;

// Every identifier from 0 to 16383 is asked, so a kind answered without being listed fails just as
// a listed one that is missing does. On failure the message names the identifier.
void ExpectKinds(IKBaseClass const& a_Object, std::vector<unsigned> const& a_Kinds)
{
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = std::find(a_Kinds.begin(), a_Kinds.end(), uIdent) != a_Kinds.end();
        EXPECT_EQ(a_Object.IsKindOfClass(uIdent), bListed) << uIdent;
    }
}

// One hit row as the level file holds it: three floats and one byte, 13 bytes with nothing between
// rows.
struct SHitRow
{
    float m_af[3];
    uint8_t m_u8Byte;
};

// The hit count is passed apart from the rows, so a caller can claim more rows than the file
// holds. The count of roots is taken from the vector and is therefore the true one.
std::vector<unsigned char> GroupFile(std::vector<SHitRow> const& a_Hits, IKSerializable* a_pRef,
                                     std::vector<IKSerializable*> const& a_Roots, uint32_t a_u32HitCount)
{
    CKTestMemFile file;
    khero::WriteGroupBasics(&file, nullptr);
    khero::PutValue(&file, a_u32HitCount);
    for (SHitRow const& r : a_Hits)
    {
        // The fields are written one by one: the struct may have padding after its byte, and a
        // whole-struct write would put that into the file.
        khero::Put(&file, r.m_af, 12);
        khero::PutValue(&file, r.m_u8Byte);
    }
    KWriteReference(&file, a_pRef);
    khero::PutValue(&file, uint32_t(a_Roots.size()));
    for (IKSerializable* p : a_Roots)
    {
        KWriteReference(&file, p);
    }
    return file.m_Bytes;
}
}  // namespace

TEST(IKGrpEnemyTest, RegistrationRowsAndKinds)
{
    CKTestWorld w;
    CTestGrpEnemy group;
    EXPECT_EQ(IKGrpEnemy::c_uIdent, 2500u);
    ExpectKinds(group, {2500, 4, 382, 766, 1022, 12});
    EXPECT_EQ(group.GetParentClassID(), 1);
    EXPECT_EQ(group.GetGroupType(), 0);
    // Compared as unsigned because the constant has its top bit set and would be negative as a
    // signed 32-bit value.
    EXPECT_EQ(uint32_t(group.m_i32Priority), 0x80000013u);

    CTestHkEnemy enemy;
    EXPECT_EQ(IKHkEnemy::c_uIdent, 5122u);
    EXPECT_TRUE(enemy.IsKindOfClass(5122));
    EXPECT_TRUE(enemy.IsKindOfClass(eIdentIKHook));
    EXPECT_TRUE(enemy.IsKindOfClass(eIdentIKLife));
    EXPECT_FALSE(enemy.IsKindOfClass(2500));
    EXPECT_EQ(enemy.m_u32Flags & IKHkEnemy::eLifeKilled, IKHkEnemy::eLifeKilled) << "built killed";
    EXPECT_EQ(enemy.GetClassType(), 2u);

    // The component is made by the factory; the abstract classes are not there.
    auto* pCpnt = dynamic_cast<CKEnemyCpnt*>(InternKCreateClassTI(6, 6));
    // An assert, not an expect: the lines below follow the pointer.
    ASSERT_NE(pCpnt, nullptr);
    ExpectKinds(*pCpnt, {390, 6, 12});
    EXPECT_TRUE(pCpnt->m_Move.IsKindOfClass(12300));
    KDeleteClass(pCpnt);
    // The two arguments and the identifiers in this test fit second * 64 + first: 39 * 64 + 4 is
    // the group's 2500, 80 * 64 + 2 the hook's 5122 and 192 * 64 + 12 the move component's 12300.
    // The factory call that does succeed, (6, 6), gives 390 in the same way.
    EXPECT_EQ(InternKCreateClassTI(4, 39), nullptr);
    EXPECT_EQ(InternKCreateClassTI(2, 80), nullptr);
    EXPECT_EQ(InternKCreateClassTI(12, 192), nullptr);
}

TEST(IKGrpEnemyTest, LoadAndHitPropertiesInAndOutOfRange)
{
    CKTestWorld w;
    CTestGrpEnemy root;
    // An enemy hook is not of the group's kind, which makes it the wrong-kind root in the refused
    // files below.
    CTestHkEnemy notAGroup;
    std::vector<SHitRow> const hits = {{{1, 2, 3}, 4}, {{5, 6, 7}, 0}};
    CTestGrpEnemy group;
    CKTestMemFile in(GroupFile(hits, &root, {&root}, 2));
    ASSERT_EQ(group.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(group.m_pGroupReference, &root);
    ASSERT_EQ(group.m_SectorRoots.m_u32Count, 1u);
    EXPECT_EQ(group.m_SectorRoots[0], &root);
    ASSERT_EQ(group.m_HitProperties.m_u32Count, 2u);

    SHeroHitProperties out;
    // The 9s stand in fields that the file has no bytes for. Reading them back as zero shows that
    // an in-range lookup copies the full record and not just the loaded values.
    out.m_vHitPosition = {9, 9, 9};
    out.m_u8Byte1 = 9;
    group.GetHitProperties(0, out);
    EXPECT_EQ(out.m_afValues[0], 1.0f);
    EXPECT_EQ(out.m_afValues[2], 3.0f);
    EXPECT_EQ(out.m_u8Byte0, 4);
    EXPECT_EQ(out.m_u8Byte1, 0);
    EXPECT_EQ(out.m_vHitPosition, g_nullVector) << "the whole record, zeroed at load";

    // One index below zero, one just past the two rows and one far past them all get the default
    // row 12, 6, 30 and byte 1.
    for (int iIndex : {-1, 2, 1000})
    {
        SHeroHitProperties d;
        // The pointer serves as a recognisable address that the test compares and does not follow,
        // so it need not point to a real hero.
        auto* pMarker = reinterpret_cast<IKHkHero*>(&root);
        d.m_pHero = pMarker;
        d.m_vHitPosition = {7, 8, 9};
        // Unlike an in-range lookup, the default fills the three values and the two bytes and
        // leaves the caller's hero and hit position as they were.
        group.GetHitProperties(iIndex, d);
        EXPECT_EQ(d.m_afValues[0], 12.0f) << iIndex;
        EXPECT_EQ(d.m_afValues[1], 6.0f);
        EXPECT_EQ(d.m_afValues[2], 30.0f);
        EXPECT_EQ(d.m_u8Byte0, 1);
        EXPECT_EQ(d.m_u8Byte1, 0);
        EXPECT_EQ(d.m_pHero, pMarker) << "the rest untouched";
        EXPECT_EQ(d.m_vHitPosition, CVector3(7, 8, 9));
    }

    // Count 0: room for 5, every lookup the default; no roots: room for one.
    CTestGrpEnemy empty;
    CKTestMemFile none(GroupFile({}, nullptr, {}, 0));
    ASSERT_EQ(empty.Load(&none, eSerializationLevel), 1);
    EXPECT_EQ(empty.m_HitProperties.m_u32Capacity, 5u);
    EXPECT_EQ(empty.m_HitProperties.m_u32Count, 0u);
    EXPECT_EQ(empty.m_SectorRoots.m_u32Capacity, 1u);
    SHeroHitProperties d;
    empty.GetHitProperties(0, d);
    EXPECT_EQ(d.m_afValues[1], 6.0f);

    struct SBad
    {
        char const* m_szWhat;
        std::vector<unsigned char> m_Bytes;
    };
    // One byte less at the end leaves the hit rows, the group reference and the count of roots
    // whole, so the damage lies in the last root's reference.
    std::vector<unsigned char> cut = GroupFile(hits, &root, {&root}, 2);
    cut.pop_back();
    // Each row spoils one thing in a file that otherwise loads. A hit count of 3 claims 3 * 13 =
    // 39 bytes of rows where 26 were written.
    SBad const aBad[] = {
        {"hit count 0xFFFFFFFF", GroupFile(hits, &root, {&root}, 0xFFFFFFFF)},
        {"hit count past the bytes", GroupFile(hits, &root, {&root}, 3)},
        {"cut in the last root", cut},
        {"a root that is not a group", GroupFile(hits, &root, {&notAGroup}, 2)},
        {"a null root", GroupFile(hits, &root, {nullptr}, 2)},
    };
    for (SBad const& b : aBad)
    {
        // A fresh group for each file, so null arrays after a refusal come from that load alone
        // and owe nothing to the row before.
        CTestGrpEnemy refused;
        CKTestMemFile file(b.m_Bytes);
        EXPECT_EQ(refused.Load(&file, eSerializationLevel), 0) << b.m_szWhat;
        EXPECT_EQ(refused.m_HitProperties.m_pData, nullptr) << b.m_szWhat;
        EXPECT_EQ(refused.m_SectorRoots.m_pData, nullptr) << b.m_szWhat;
    }
}

TEST(IKGrpEnemyTest, SpawnedListTakesEachEnemyOnceAndRefusesTheFiftieth)
{
    CKTestWorld w;
    CTestGrpEnemy group;
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    // Forty-nine of these fit, in slots 0 to 48. The fiftieth is there to be refused, since slot
    // 49 has to stay null as the end mark.
    std::vector<CTestHkEnemy> enemies(50);
    EXPECT_TRUE(group.AddEnemyToList(&enemies[0]));
    // Adding a listed enemy again still answers true: the answer tells that the enemy is in the
    // list, not that a slot was taken.
    EXPECT_TRUE(group.AddEnemyToList(&enemies[0]));
    EXPECT_EQ(group.m_ppSpawned[1], nullptr) << "listed once";
    group.RemoveEnemyToList(&enemies[5]);  // not listed: nothing
    EXPECT_EQ(group.m_ppSpawned[0], &enemies[0]);
    // Enemy 0 is in already, so the loop starts at 1 and brings the list to its full 49.
    for (size_t i = 1; i < 49; ++i)
    {
        EXPECT_TRUE(group.AddEnemyToList(&enemies[i])) << i;
    }
    EXPECT_FALSE(group.AddEnemyToList(&enemies[49])) << "the last slot ends the list";
    EXPECT_EQ(group.m_ppSpawned[49], nullptr);
    // A removal keeps the list without holes: the last listed moves in.
    group.RemoveEnemyToList(&enemies[3]);
    EXPECT_EQ(group.m_ppSpawned[3], &enemies[48]);
    EXPECT_EQ(group.m_ppSpawned[48], nullptr);
    // Enemy 3 is gone by now and enemy 48 sits in its slot. A second removal must go by the
    // pointer and leave the newcomer there.
    group.RemoveEnemyToList(&enemies[3]);
    EXPECT_EQ(group.m_ppSpawned[3], &enemies[48]);
    // The removal freed a slot at the end, so the enemy refused above is now taken.
    EXPECT_TRUE(group.AddEnemyToList(&enemies[49]));
    EXPECT_EQ(group.m_ppSpawned[48], &enemies[49]);
}

// 0x1001 reads each beacon's 6 and 2 bytes at the set's stride; 0x1000 writes
// them back; a count past the set's memory stops at its end.
TEST(IKGrpEnemyTest, BeaconMessagesWalkTheSetRecordByRecord)
{
    CKTestWorld w;
    CTestGrpEnemy group;
    // Each beacon uses 6 + 2 = 8 bytes of a stride of 10. The two left over keep their 0xEE fill,
    // which shows a write that runs too far.
    constexpr unsigned c_uSize = 10;
    std::vector<uint8_t> beacons(3 * c_uSize, 0xEE);
    CKBeaconSet set;
    set.m_pBeacons = beacons.data();
    set.m_u32NbBeacons = 3;
    set.m_u8BeaconSize = c_uSize;
    std::vector<unsigned char> bytes(3 * 8);
    // The values 1 to 24 are all different, so a shifted or swapped beacon cannot compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = uint8_t(i + 1);
    }
    CKTestMemFile in(bytes);
    // The input carries the state of the walk: the beacons still to do and the current beacon.
    // Both are set again before each message that walks the set.
    SKBeaconInput input;
    input.m_pFile = &in;
    input.m_pSet = &set;
    input.m_u32Remaining = 3;
    input.m_pBeacon = beacons.data();
    EXPECT_EQ(group.MessageProc(0x1001, &input), 0u);
    // An index of 0xFF wraps to 0 at the first beacon, so three beacons leave it at 2.
    EXPECT_EQ(input.m_u8Index, 2) << "counted from 0xFF, once per beacon";
    for (unsigned b = 0; b < 3; ++b)
    {
        EXPECT_EQ(std::vector<uint8_t>(beacons.begin() + b * c_uSize, beacons.begin() + b * c_uSize + 8),
                  std::vector<uint8_t>(bytes.begin() + b * 8, bytes.begin() + b * 8 + 8))
            << b;
        EXPECT_EQ(beacons[b * c_uSize + 8], 0xEE) << "the stride's tail is left alone";
    }
    CKTestMemFile out;
    // Copied after the read has used it up, so the file, the remaining count and the beacon
    // pointer are set anew.
    SKBeaconInput write = input;
    write.m_pFile = &out;
    write.m_u32Remaining = 3;
    write.m_pBeacon = beacons.data();
    EXPECT_EQ(group.MessageProc(0x1000, &write), 0u);
    EXPECT_EQ(out.m_Bytes, bytes);

    for (unsigned short u16Other : {0x1002, 0x1004, 0x10FF, 0x0000})
    {
        SKBeaconInput other = input;
        EXPECT_EQ(group.MessageProc(u16Other, &other), 1u) << u16Other;
    }
    // More beacons than the set holds: the reads stop at its end.
    std::vector<unsigned char> many(40 * 8, 0x5A);
    CKTestMemFile long_(many);
    SKBeaconInput over = input;
    over.m_pFile = &long_;
    over.m_u32Remaining = 40;
    over.m_pBeacon = beacons.data();
    // Forty beacons are asked of a set of three. The answer is 1, and the file has moved by three
    // records of 8 bytes, so the fourth was not read.
    EXPECT_EQ(group.MessageProc(0x1001, &over), 1u);
    EXPECT_EQ(long_.m_uPosition, 3u * 8u);
    // A cut file fails.
    CKTestMemFile cut(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 11));
    SKBeaconInput shortRead = input;
    shortRead.m_pFile = &cut;
    shortRead.m_u32Remaining = 3;
    shortRead.m_pBeacon = beacons.data();
    // Eleven bytes hold the first beacon's 8 and 3 of the second's first 6, so the read fails
    // inside the second beacon.
    EXPECT_EQ(group.MessageProc(0x1001, &shortRead), 1u);
}
