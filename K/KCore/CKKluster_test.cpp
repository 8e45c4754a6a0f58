// Airlocks and klusters: which sector a sector's airlocks choose, the mesh
// kluster's collision update and active grounds, and the beacon kluster's
// sets from the beacon service.
#include "K/KCore/CKKluster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "K/KCore/CGround.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLevel.h"

namespace
{
// Checks how airlocks pick the next sector, how a mesh kluster keeps its active grounds, and how a
// beacon kluster borrows and returns sets. The mesh tests share a fixture whose level is made the
// current one, since the kluster reads the change flags from there; its grounds and wall only log
// the toggle they are given. The data tests write a record to a memory file, rewind it and load
// it. The beacon tests watch a counting service to see that what was handed out comes back.
CBBox KlusterTestBox(CVector3 a_vMin, CVector3 a_vMax)
{
    CBBox box;
    box.m_vMin = a_vMin;
    box.m_vMax = a_vMax;
    return box;
}

TEST(CKSasTest, TheLastAirlockWinsAndTheFirstBoxWithinOne)
{
    // Airlock a: 1 in [0, 2]^3, 2 in [1, 3]^3 (overlapping); airlock b: 3 in [2, 4]^3, 4 far away.
    CKSas aSas[2];
    aSas[0].m_i32FirstSector = 1;
    aSas[0].m_i32SecondSector = 2;
    aSas[0].m_aBoxes[0] = KlusterTestBox({0, 0, 0}, {2, 2, 2});
    aSas[0].m_aBoxes[1] = KlusterTestBox({1, 1, 1}, {3, 3, 3});
    aSas[1].m_i32FirstSector = 3;
    aSas[1].m_i32SecondSector = 4;
    aSas[1].m_aBoxes[0] = KlusterTestBox({2, 2, 2}, {4, 4, 4});
    aSas[1].m_aBoxes[1] = KlusterTestBox({50, 50, 50}, {60, 60, 60});
    CKSector sector;
    sector.m_ppSas = static_cast<CKSas**>(std::calloc(2, sizeof(CKSas*)));
    sector.m_ppSas[0] = &aSas[0];
    sector.m_ppSas[1] = &aSas[1];
    sector.m_ui32NbSas = 2;
    struct Case
    {
        CVector3 m_vAt;
        int m_iSector;
    };
    // -2 is the answer when no box holds the point. Faces count as inside: (0, 0, 0) lies on the
    // first box's min corner and gives 1.
    Case const cases[] = {
        {{0.5f, 0.5f, 0.5f}, 1},   // a's first box only
        {{1.5f, 1.5f, 1.5f}, 1},   // both of a's boxes: the first
        {{2.5f, 2.5f, 2.5f}, 3},   // a's second box and b's first: b is last
        {{2, 2, 2}, 3},            // on faces of all three boxes
        {{0, 0, 0}, 1},            // the min corner
        {{55, 60, 50}, 4},         // faces of b's second box
        {{-0.001f, 1, 1}, -2},     // out in x
        {{1, 1, -0.001f}, -2},     // out in z
        {{1, 4.001f, 1}, -2},      // out in y
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(sector.GetNextSectorToLoad(c.m_vAt), c.m_iSector) << c.m_vAt.x << " " << c.m_vAt.y << " " << c.m_vAt.z;
    }
    // Still valid: in the box leading away from the sector the hero is in.
    EXPECT_TRUE(aSas[0].IsStillValid({2.5f, 2.5f, 2.5f}, 1));
    // With the hero in sector 1 the box that counts is the one for sector 2, [1, 3]^3. It holds
    // 2.5 but not 0.5.
    EXPECT_FALSE(aSas[0].IsStillValid({0.5f, 0.5f, 0.5f}, 1));
    // From sector 2 the roles swap: the box for sector 1, [0, 2]^3, holds 0.5 but not 2.5.
    EXPECT_TRUE(aSas[0].IsStillValid({0.5f, 0.5f, 0.5f}, 2));
    EXPECT_FALSE(aSas[0].IsStillValid({2.5f, 2.5f, 2.5f}, 2));
}

TEST(CKSasTest, AirlockDataIsReadMaxCornerFirst)
{
    CKTestMemFile file;
    // The helper takes each box's min corner before its max, as the checks below show. The values
    // differ within each box, so a swapped corner or axis would be noticed.
    ASSERT_TRUE(kwn::SasData(7, 9, {1, 2, 3}, {4, 5, 6}, {-3, -2, -1}, {0, 0.5f, 1})(&file));
    // Writing left the position at the end, so the file is rewound before the load.
    file.Seek(0, IKFile::eSeekBegin);
    CKSas sas;
    ASSERT_EQ(sas.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(sas.m_i32FirstSector, 7);
    EXPECT_EQ(sas.m_i32SecondSector, 9);
    EXPECT_EQ(sas.m_aBoxes[0].m_vMax.y, 5);
    EXPECT_EQ(sas.m_aBoxes[0].m_vMin.z, 3);
    EXPECT_EQ(sas.m_aBoxes[1].m_vMin.x, -3);
    EXPECT_EQ(sas.m_aBoxes[1].m_vMax.y, 0.5f);
}

// A ground or wall that logs its updates.
template <class TBase>
class TKlusterTestCollider : public TKTestClass<11, 900, TBase>
{
public:
    // The base update isn't called, so boxes and flags stay as the test set them. to_string prints
    // the toggle as a number, giving entries like "g0:1".
    void Update(unsigned char a_ucToggle) override { s_Log.push_back(m_sName + std::to_string(a_ucToggle)); }
    std::string m_sName;
    // Each instantiation has its own log, so grounds and walls are recorded apart and their order
    // relative to each other isn't. The logs outlive a test, so the fixture clears them.
    static inline std::vector<std::string> s_Log;
};
using CKlusterTestGround = TKlusterTestCollider<CGround>;
using CKlusterTestWall = TKlusterTestCollider<CWall>;

// A kluster filled by hand instead of loaded: four grounds with bottoms 1, 5, 3 and 9, and one
// wall.
class CMeshKlusterTest : public ::testing::Test
{
protected:
    CMeshKlusterTest()
    {
        // The kluster looks up its level through the yellow pages; without a current level it
        // would never refill its active list.
        m_World.m_pPages->SetCurrentLevel(&m_Level);
        CKlusterTestGround::s_Log.clear();
        CKlusterTestWall::s_Log.clear();
        float const afHeights[4] = {1, 5, 3, 9};
        // These arrays come from calloc because the kluster's Destroy releases them with free.
        m_Kluster.m_ppGrounds = static_cast<CGround**>(std::calloc(4, sizeof(CGround*)));
        // One slot per ground, as Load allocates it, since the refill doesn't check for room.
        m_Kluster.m_ppActiveGrounds = static_cast<CGround**>(std::calloc(4, sizeof(CGround*)));
        m_Kluster.m_ppWalls = static_cast<CWall**>(std::calloc(1, sizeof(CWall*)));
        for (int i = 0; i < 4; ++i)
        {
            m_aGrounds[i].m_sName = "g" + std::to_string(i) + ":";
            m_aGrounds[i].m_oBBox.m_vMin.y = afHeights[i];
            m_aGrounds[i].m_ui16Flags = i == 3 ? 0 : 1;  // the highest is not active
            m_Kluster.m_ppGrounds[i] = &m_aGrounds[i];
        }
        m_Wall.m_sName = "w:";
        m_Kluster.m_ppWalls[0] = &m_Wall;
        m_Kluster.m_ui16NbGrounds = 4;
        m_Kluster.m_ui16NbWalls = 1;
    }
    // The level is a member and is destroyed before the world, so the pages must let go of it
    // first.
    ~CMeshKlusterTest() override { m_World.m_pPages->SetCurrentLevel(nullptr); }
    // Gives the bottoms in array order, so one comparison checks both which grounds are active and
    // how they are sorted.
    std::vector<float> Active() const
    {
        std::vector<float> heights;
        for (uint16_t i = 0; i < m_Kluster.m_ui16NbActiveGrounds; ++i)
        {
            heights.push_back(m_Kluster.m_ppActiveGrounds[i]->m_oBBox.m_vMin.y);
        }
        return heights;
    }

    CKTestWorld m_World;
    CKLevel m_Level;
    CKMeshKluster m_Kluster;
    CKlusterTestGround m_aGrounds[4];
    CKlusterTestWall m_Wall;
};

TEST_F(CMeshKlusterTest, ActiveGroundsRebuildOnlyWhenTheSectorsChangedAndSortHighestFirst)
{
    m_Level.m_ui8ChangeFlags = 0;
    m_Kluster.Update(nullptr);
    EXPECT_TRUE(Active().empty()) << "nothing changed: nothing rebuilt";
    // The toggle starts at 0 and flips before it is passed on, so the first update hands out 1.
    // The grounds are updated even though the list isn't refilled.
    EXPECT_EQ(CKlusterTestGround::s_Log, (std::vector<std::string>{"g0:1", "g1:1", "g2:1", "g3:1"}));
    EXPECT_EQ(CKlusterTestWall::s_Log, std::vector<std::string>{"w:1"});

    // Announced: the level's bit 0 set, the array rebuilt from the active grounds.
    m_Kluster.PreSectorLoaded(4);
    EXPECT_EQ(m_Level.m_ui8ChangeFlags, 1);
    // Grounds 0 to 2 are active with bottoms 1, 5 and 3; the one at 9 is left out because its flag
    // is clear.
    EXPECT_EQ(Active(), (std::vector<float>{5, 3, 1}));
    EXPECT_EQ(CKlusterTestWall::s_Log, (std::vector<std::string>{"w:1", "w:0"})) << "the toggle flips each update";

    // Without bit 0 a ground's active bit is not looked at, but heights are re-sorted.
    m_Level.m_ui8ChangeFlags = 2;
    m_aGrounds[3].m_ui16Flags = 1;
    m_aGrounds[2].m_oBBox.m_vMin.y = 7;
    m_Kluster.Update(nullptr);
    // The list still holds the grounds that were at 5, 3 and 1. The one at 3 has moved to 7 and
    // comes first, while the newly active ground at 9 is missing.
    EXPECT_EQ(Active(), (std::vector<float>{7, 5, 1}));
    m_Level.m_ui8ChangeFlags = 1;
    m_Kluster.Update(nullptr);
    // With bit 0 set again the flags are read, and the ground at 9 joins at the front.
    EXPECT_EQ(Active(), (std::vector<float>{9, 7, 5, 1}));

    m_Kluster.PostSectorUnload(4);
    EXPECT_TRUE(Active().empty());
}

TEST_F(CMeshKlusterTest, ASectorForwardsItsOwnAnnouncementsToItsKlusters)
{
    CKSector sector;
    sector.m_ui16Number = 2;
    CKMeshKluster second;
    sector.AttachMeshKulster(&second);
    // Attaching puts a kluster at the head, so the one attached last links to the earlier one.
    sector.AttachMeshKulster(&m_Kluster);  // first in the list
    EXPECT_EQ(m_Kluster.m_pNext, &second);
    m_Level.m_ui8ChangeFlags = 0;
    // The sector's own number is 2, so a call for 3 must not reach its klusters; the untouched
    // change flag proves it.
    sector.PreSectorLoaded(3);
    EXPECT_EQ(m_Level.m_ui8ChangeFlags, 0) << "another sector's";
    sector.PreSectorLoaded(2);
    EXPECT_EQ(Active(), (std::vector<float>{5, 3, 1}));
    sector.PostSectorUnload(3);
    EXPECT_EQ(Active().size(), 3u);
    sector.PostSectorUnload(2);
    EXPECT_TRUE(Active().empty());
    sector.DetachMeshKluster(&m_Kluster);
    // Removing the head moves the list on to the second kluster and clears the link of the removed
    // one.
    EXPECT_EQ(sector.m_pMeshKlusters, &second);
    EXPECT_EQ(m_Kluster.m_pNext, nullptr);
}

// Mesh-kluster data laid out by hand (raw pointers, as a file without a
// loading interface holds them), a different value in every field; the
// kluster writes the same bytes back, the next reference only in a level.
TEST(CMeshKlusterData, EveryFieldIsReadInItsPlaceAndWrittenBackInOrder)
{
    CKlusterTestGround aGrounds[2];
    CKlusterTestWall wall;
    CKMeshKluster other;
    CKMeshKluster next;
    CKTestMemFile file;
    auto Put = [&file](auto const& a_Value) { file.Write(&a_Value, sizeof a_Value); };
    // Taking the base pointer matters: a kluster has two bases, and the stored address must be
    // that of its IKSerializable part, which the load reads back.
    auto PutPointer = [&Put](IKSerializable* a_p) { Put(reinterpret_cast<uint64_t>(a_p)); };
    float const afBox[6] = {1, 2, 3, -4, -5, -6};  // max x, y, z, min x, y, z
    Put(afBox);
    Put(uint16_t(2));  // grounds
    Put(uint16_t(1));  // walls
    Put(uint16_t(1));  // others
    // The grounds are stored in reverse, so the check below shows that the file's order is kept.
    PutPointer(&aGrounds[1]);
    PutPointer(&aGrounds[0]);
    PutPointer(&wall);
    PutPointer(&other);
    PutPointer(&next);
    // Copied before the load, to compare with what Save writes: 24 bytes of box, 6 of counts and
    // five references of 8, 70 in all.
    std::vector<unsigned char> const written = file.m_Bytes;
    file.Seek(0, IKFile::eSeekBegin);
    CKMeshKluster kluster;
    EXPECT_EQ(kluster.Load(&file, eSerializationGame), 1);
    EXPECT_EQ(file.Tell(), 0) << "only level files carry a kluster's data";
    ASSERT_EQ(kluster.Load(&file, eSerializationLevel), 1);
    EXPECT_TRUE(file.Eof());
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(kluster.m_oBox[i], afBox[i]) << i;
    }
    ASSERT_EQ(kluster.m_ui16NbGrounds, 2);
    EXPECT_EQ(kluster.m_ppGrounds[0], &aGrounds[1]);
    EXPECT_EQ(kluster.m_ppGrounds[1], &aGrounds[0]);
    ASSERT_EQ(kluster.m_ui16NbWalls, 1);
    EXPECT_EQ(kluster.m_ppWalls[0], &wall);
    ASSERT_EQ(kluster.m_ui16NbOthers, 1);
    EXPECT_EQ(kluster.m_ppOthers[0], &other);
    EXPECT_EQ(kluster.m_pNext, &next);
    // Loading doesn't fill the active list; that waits for the first update with the change bit
    // set.
    EXPECT_EQ(kluster.m_ui16NbActiveGrounds, 0);
    EXPECT_EQ(kluster.m_bToggle, 0);

    CKTestMemFile level;
    ASSERT_EQ(kluster.Save(&level, eSerializationLevel), 1);
    EXPECT_EQ(level.m_Bytes, written);
    CKTestMemFile game;
    ASSERT_EQ(kluster.Save(&game, eSerializationGame), 1);
    // A game save leaves out the next reference, the last 8 bytes, so 62 of the 70 remain.
    EXPECT_EQ(game.m_Bytes, std::vector<unsigned char>(written.begin(), written.end() - 8));
    kluster.m_pNext = nullptr;
}

TEST(CKBeaconKlusterTest, PresentSlotsGetTheNextSetsAndTheSetsGoBack)
{
    CKTestWorld world;
    kwn::CBeacons beacons;
    struct Case
    {
        char const* m_szWhat;
        bool m_bService;
        uint16_t m_u16Param;
        std::vector<uint8_t> m_Present;
        std::vector<int> m_Index;  // empty: no index array
    };
    // With one set and three present slots, the first slot takes set 0 and reading ends at the
    // second, so the other two stay 0xFF. With no slots the 3 sets are cut to 0 and the service
    // isn't asked.
    Case const cases[] = {
        {"present, absent, present", true, 2, {1, 0, 1}, {0, 0xFF, 1}},
        {"more present than sets", true, 1, {1, 1, 1}, {0, 0xFF, 0xFF}},
        {"no slots", true, 3, {}, {}},
        {"no beacon service", false, 2, {1, 0, 1}, {}},
    };
    for (Case const& c : cases)
    {
        kwn::KSetBeaconService(world.m_pPages, c.m_bService ? &beacons : nullptr);
        CKTestMemFile file;
        ASSERT_TRUE(kwn::BeaconKlusterData(nullptr, c.m_u16Param, c.m_Present)(&file));
        file.Seek(0, IKFile::eSeekBegin);
        CKBeaconKluster kluster;
        ASSERT_EQ(kluster.Load(&file, eSerializationLevel), 1) << c.m_szWhat;
        EXPECT_EQ(kluster.m_oSphere[4], 5) << c.m_szWhat;
        // The slot count is kept even without a service, so it alone doesn't tell whether there is
        // an index array.
        EXPECT_EQ(kluster.m_ui16NbSetSlots, c.m_Present.size()) << c.m_szWhat;
        std::vector<int> index;
        for (size_t i = 0; kluster.m_pSetIndex && i < c.m_Present.size(); ++i)
        {
            // char may be signed, so without the cast an empty slot could read as -1 instead of
            // 0xFF.
            index.push_back(uint8_t(kluster.m_pSetIndex[i]));
        }
        EXPECT_EQ(index, c.m_Index) << c.m_szWhat;
        // The counter stands at 1 while the kluster holds its sets and at 0 when nothing was asked
        // for.
        EXPECT_EQ(beacons.m_iOut, c.m_Index.empty() ? 0 : 1) << c.m_szWhat;
        // Destroy looks up the service again, so the sets go back before the next row puts another
        // service in place.
        kluster.Destroy();
        EXPECT_EQ(beacons.m_iOut, 0) << c.m_szWhat;
        EXPECT_EQ(kluster.m_pSetIndex, nullptr) << c.m_szWhat;
    }
    // A slot count the bytes cannot hold fails before anything is asked for;
    // more sets than slots are never asked for.
    kwn::KSetBeaconService(world.m_pPages, &beacons);
    CKTestMemFile cut;
    ASSERT_TRUE(kwn::BeaconKlusterData(nullptr, 2, {1, 0, 1})(&cut));
    // One byte short: the load has to fail and leave no sets out.
    cut.m_Bytes.pop_back();
    cut.Seek(0, IKFile::eSeekBegin);
    CKBeaconKluster kluster;
    EXPECT_EQ(kluster.Load(&cut, eSerializationLevel), 0);
    EXPECT_EQ(beacons.m_iOut, 0);
    CKTestMemFile many;
    ASSERT_TRUE(kwn::BeaconKlusterData(nullptr, 60000, {1, 1})(&many));
    many.Seek(0, IKFile::eSeekBegin);
    // The kluster whose load just failed is used again, which shows that the failure left nothing
    // behind that hinders a new load.
    ASSERT_EQ(kluster.Load(&many, eSerializationLevel), 1);
    // 60000 sets were named in the file, but only two slots could use one.
    EXPECT_EQ(kluster.m_ui16SetParam, 2);
    // Returned while the service is still registered; after the next line Destroy would find none
    // to give them to.
    kluster.Destroy();
    kwn::KSetBeaconService(world.m_pPages, nullptr);
}

TEST(CKBeaconKlusterTest, KlusterListsThatLoopFailThePostLoad)
{
    CKBeaconKluster aBeacons[3];
    aBeacons[0].m_pNext = &aBeacons[1];
    aBeacons[1].m_pNext = &aBeacons[2];
    EXPECT_EQ(aBeacons[0].PostLoad(eSerializationLevel), 1);
    // The loop runs between the second and third and never returns to the first, so comparing with
    // the start alone wouldn't find it.
    aBeacons[2].m_pNext = &aBeacons[1];
    EXPECT_EQ(aBeacons[0].PostLoad(eSerializationLevel), 0);
    CKMeshKluster aMeshes[2];
    aMeshes[0].m_pNext = &aMeshes[1];
    EXPECT_EQ(aMeshes[0].PostLoad(eSerializationLevel), 1);
    // The shortest loop, a kluster that links to itself, reached from the one before it.
    aMeshes[1].m_pNext = &aMeshes[1];
    EXPECT_EQ(aMeshes[0].PostLoad(eSerializationLevel), 0);
    for (CKBeaconKluster& k : aBeacons)
    {
        k.m_pNext = nullptr;
    }
}
}  // namespace
