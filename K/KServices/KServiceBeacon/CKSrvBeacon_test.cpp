// The beacon service over a level of two sectors: its level record, beacon
// sets read by their owners from klusters, the arenas, iteration culled and
// sorted, turns, persistent bits and the memory-card record, the spawn
// point's camera beacon, and data that must fail its load.
#include "K/KCore/CKSrvBeacon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// An owner that records what it is told and reads plain 8-byte beacons.
class CBeaconTestOwner : public TKTestClass<12, 905, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        if (a_u16Message != CKSrvBeacon::eMsgReadBeacons)
        {
            m_Log.push_back(std::to_string(a_u16Message) + ":" + std::to_string(uintptr_t(a_pData)));
            return 1;
        }
        auto* pIn = static_cast<SKBeaconInput*>(a_pData);
        m_Inputs.push_back(*pIn);
        for (; pIn->m_u32Remaining != 0; --pIn->m_u32Remaining, pIn->m_pBeacon += pIn->m_pSet->m_u8BeaconSize)
        {
            ++pIn->m_u8Index;
            if (!KFileReadExact(pIn->m_pFile, pIn->m_pBeacon, 8))
            {
                return 1;
            }
        }
        return m_uAnswer;
    }
    unsigned m_uAnswer = 0;
    std::vector<SKBeaconInput> m_Inputs;
    std::vector<std::string> m_Log;
};

template <class T>
void Put(Bytes& a_rOut, T a_Value)
{
    uint8_t const* p = reinterpret_cast<uint8_t const*>(&a_Value);
    a_rOut.insert(a_rOut.end(), p, p + sizeof a_Value);
}
void PutRef(Bytes& a_rOut, void const* a_p)
{
    Put<uint64_t>(a_rOut, uint64_t(uintptr_t(a_p)));  // raw: the test files have no loading interface
}

struct SBundle
{
    uint8_t m_u8Slot;
    uint8_t m_u8Kind;
    uint8_t m_u8Persistent;
    IKBaseClass* m_pOwner;
};
struct SSectorSizes
{
    uint32_t m_u32Sets = 0, m_u32BeaconBytes = 0, m_u32SlotBytes = 0, m_u32Bits = 0;
    Bytes m_Bits;
    std::vector<CKBeaconKluster*> m_Klusters;
};

// The service's level record: sectors given first to last, written last to first.
Bytes ServiceRecord(uint8_t a_u8Cycle, std::vector<SBundle> const& a_Bundles, std::vector<SSectorSizes> const& a_Sectors)
{
    Bytes out;
    Put<uint8_t>(out, a_u8Cycle);
    Put<uint32_t>(out, uint32_t(a_Bundles.size()));
    for (SBundle const& b : a_Bundles)
    {
        out.insert(out.end(), {0xA0, 0xA1, b.m_u8Slot, b.m_u8Kind, b.m_u8Persistent, 0xA5});
        PutRef(out, b.m_pOwner);
    }
    Put<uint32_t>(out, uint32_t(a_Sectors.size()));
    for (size_t i = a_Sectors.size(); i-- > 0;)
    {
        SSectorSizes const& s = a_Sectors[i];
        Put(out, s.m_u32Sets);
        Put(out, s.m_u32BeaconBytes);
        Put(out, s.m_u32SlotBytes);
        Put(out, s.m_u32Bits);
        out.insert(out.end(), s.m_Bits.begin(), s.m_Bits.end());
        Put<uint32_t>(out, uint32_t(s.m_Klusters.size()));
        for (CKBeaconKluster* p : s.m_Klusters)
        {
            PutRef(out, p);
        }
    }
    return out;
}

struct SSet
{
    uint32_t m_u32Count;
    uint8_t m_u8Size, m_u8Bits, m_u8Layout;
    uint16_t m_u16FirstBit;
    IKBaseClass* m_pOwner;
    std::vector<std::array<int16_t, 4>> m_Beacons;  // x, y, z and the owner's two bytes
};

// A kluster (sphere centre and radius) whose slots hold the given sets (null: absent).
Bytes KlusterRecord(CVector3 a_vCentre, float a_fRadius, std::vector<SSet const*> const& a_Slots, uint16_t a_u16Param)
{
    Bytes out;
    PutRef(out, nullptr);
    for (float f : {a_vCentre.x, a_vCentre.y, a_vCentre.z, a_fRadius, 0.0f})
    {
        Put(out, f);
    }
    Put<uint16_t>(out, uint16_t(a_Slots.size()));
    Put<uint16_t>(out, a_u16Param);
    for (SSet const* pSet : a_Slots)
    {
        Put<uint8_t>(out, pSet ? 1 : 0);
        if (!pSet)
        {
            continue;
        }
        Put(out, pSet->m_u32Count);
        out.insert(out.end(), {pSet->m_u8Size, pSet->m_u8Bits, pSet->m_u8Layout, 0x34, 0x12, 0x56});
        Put(out, pSet->m_u16FirstBit);
        if (pSet->m_u32Count == 0)
        {
            continue;
        }
        PutRef(out, pSet->m_pOwner);
        Put<uint32_t>(out, 0xDEADBEEF);
        for (auto const& b : pSet->m_Beacons)
        {
            for (int16_t v : b)
            {
                Put(out, v);
            }
        }
    }
    return out;
}

class CBeaconTest : public ::testing::Test
{
protected:
    CBeaconTest()
    {
        m_Level.m_vpSectors = static_cast<CKSector**>(std::calloc(2, sizeof(CKSector*)));
        for (uint16_t i = 0; i < 2; ++i)
        {
            m_aSectors[i].m_ui16Number = i;
            m_aSectors[i].m_ui16Flags = CKSector::eFlagLoaded;
            m_Level.m_vpSectors[i] = &m_aSectors[i];
        }
        m_Level.m_ui32NbSectors = 2;
        m_Level.m_i32CurrentSector = 1;
        m_World.m_pPages->SetCurrentLevel(&m_Level);
        m_World.m_pPages->SetServiceCamera(&m_Camera);
    }
    ~CBeaconTest() override
    {
        for (CKBeaconKluster& k : m_aKlusters)
        {
            m_Level.m_i32UnloadingSector = 1;
            k.Destroy();
        }
        m_Level.m_i32UnloadingSector = CKLevel::c_i32NoSector;
        m_Service.Destroy();
        m_World.m_pPages->SetServiceCamera(nullptr);
        m_World.m_pPages->SetCurrentLevel(nullptr);
    }
    int LoadService(Bytes const& a_Bytes, ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile file(a_Bytes);
        return m_Service.Load(&file, a_eType);
    }
    int LoadKluster(CKBeaconKluster& a_rKluster, Bytes const& a_Bytes, int a_iSector = 1)
    {
        m_Level.m_i32LoadingSector = a_iSector;
        CKTestMemFile file(a_Bytes);
        int const iResult = a_rKluster.Load(&file, eSerializationLevel);
        m_Level.m_i32LoadingSector = CKLevel::c_i32NoSector;
        return iResult;
    }
    // Kind 7 in slot 1 owned by m_Owner (persistent), kind 9 in slot 0 by the
    // service; sector 1 has room for a_u32Sets sets and 16 live bits.
    void TwoKinds(uint32_t a_u32Sets = 4, uint32_t a_u32BeaconBytes = 64)
    {
        SSectorSizes s0;
        SSectorSizes s1{a_u32Sets, a_u32BeaconBytes, 8, 16, {0xA5, 0x0F}, {&m_aKlusters[0], &m_aKlusters[1]}};
        ASSERT_EQ(LoadService(ServiceRecord(0, {{1, 7, 1, &m_Owner}, {0, 9, 0, &m_Service}}, {s0, s1})), 1);
    }

    CKTestWorld m_World;
    CKLevel m_Level;
    CKSector m_aSectors[2];
    CKSrvCameraService m_Camera;  // the real service; the tests set its view planes
    CKSrvBeacon m_Service;
    CBeaconTestOwner m_Owner;
    CKBeaconKluster m_aKlusters[2];
};

std::vector<CKBeaconSet*> Walk(CKBeaconSet* a_pIterator)
{
    std::vector<CKBeaconSet*> sets;
    while (CKBeaconSet* p = CKSrvBeacon::GetNextBeaconSet(a_pIterator))
    {
        sets.push_back(p);
    }
    return sets;
}

TEST_F(CBeaconTest, SetsAreReadByTheirOwnersAndListedPerSector)
{
    TwoKinds();
    EXPECT_EQ(m_Service.m_u32NbBundles, 2u);
    EXPECT_EQ(m_Service.m_pSectors[1].m_u32NbStoredBits, 16u);
    EXPECT_EQ(m_Service.m_pSectors[1].m_pLiveBits[0], 0xA5);
    SSet const owned{2, 8, 3, 0, 4, &m_Owner, {{{10, 20, 30, 1}}, {{-10, -20, -30, 2}}}};
    SSet const split{1, 10, 0, 39, 0, &m_Service, {{{5, 6, 7, 8}}}};
    SSet const empty{0, 8, 0, 5, 0, nullptr, {}};
    ASSERT_EQ(LoadKluster(m_aKlusters[0], KlusterRecord({0, 0, 0}, 1, {&split, &owned}, 2)), 1);
    ASSERT_EQ(LoadKluster(m_aKlusters[1], KlusterRecord({0, 0, 0}, 1, {&empty, &owned}, 2)), 1);

    ASSERT_EQ(m_Owner.m_Inputs.size(), 2u);
    SKBeaconInput const& in = m_Owner.m_Inputs[0];
    EXPECT_EQ(in.m_u32Remaining, 2u);
    EXPECT_EQ(in.m_u8Index, 0xFF);
    EXPECT_EQ(in.m_u8LayoutKind, 0);
    EXPECT_EQ(in.m_u16OwnerValue, 0x1234);
    EXPECT_EQ(in.m_u8OwnerByte, 0x56);
    EXPECT_EQ(in.m_pSet, &m_aKlusters[0].m_pBeaconSets[1]);
    EXPECT_EQ(in.m_pBeacon, in.m_pSet->m_pBeacons);

    // Klusters A then B: B's set first.
    std::vector<CKBeaconSet*> const expected{&m_aKlusters[1].m_pBeaconSets[1], &m_aKlusters[0].m_pBeaconSets[1]};
    EXPECT_EQ(Walk(m_Service.GetBeaconKlusterIteratorForSector(7, 1)), expected);
    EXPECT_TRUE(Walk(m_Service.GetBeaconKlusterIteratorForSector(8, 1)).empty()) << "no such kind";
    EXPECT_EQ(m_aKlusters[1].m_pBeaconSets[0].m_pBeacons, nullptr) << "count 0: no reference, no beacons";

    // The service reads layout 39 itself: 6 bytes then 2 at the beacon's 6th.
    int16_t ai16[5] = {};
    std::memcpy(ai16, m_aKlusters[0].m_pBeaconSets[0].m_pBeacons, 10);
    EXPECT_EQ(std::vector<int16_t>(ai16, ai16 + 4), (std::vector<int16_t>{5, 6, 7, 8}));

    // A spawn point's camera beacon: sector 1, kluster entry 0, slot 1, beacon 1.
    CKGameSpawnPoint spawn;
    struct Case
    {
        uint32_t m_u32Beacon;
        CVector3 m_vExpected;
    };
    Case const cases[] = {
        {0x01010001, {-1.0f, -2.0f, -3.0f}},  // sector 1, kluster entry 0, slot 1, beacon 1
        {0x00010101, {1.0f, 2.0f, 3.0f}},     // kluster entry 1, slot 1, beacon 0
        {0x00000001, {0.5f, 0.6f, 0.7f}},     // slot 0: the set the service read
        {0x01010002, {9, 9, 9}},              // sector 2 is past the table
        {0x01010201, {9, 9, 9}},              // kluster entry 2
        {0x01020001, {9, 9, 9}},              // slot 2
        {0x02010001, {9, 9, 9}},              // beacon 2
        {0x00000101, {9, 9, 9}},              // slot 0 of kluster 1: a set of no beacons
    };
    for (Case const& c : cases)
    {
        spawn.m_u32CameraBeacon = c.m_u32Beacon;
        CVector3 v(9, 9, 9);
        spawn.GetCameraPosition(v);
        EXPECT_NEAR(v.x, c.m_vExpected.x, 1e-6f) << std::hex << c.m_u32Beacon;
        EXPECT_NEAR(v.y, c.m_vExpected.y, 1e-6f) << std::hex << c.m_u32Beacon;
        EXPECT_NEAR(v.z, c.m_vExpected.z, 1e-6f) << std::hex << c.m_u32Beacon;
    }

    // Unloading gives the sets back; the arenas go once all have returned.
    m_Level.m_i32UnloadingSector = 1;
    m_aKlusters[0].Destroy();
    EXPECT_NE(m_Service.m_pSectors[1].m_pSetBase, nullptr);
    m_aKlusters[1].Destroy();
    EXPECT_EQ(m_Service.m_pSectors[1].m_pSetBase, nullptr);
    EXPECT_EQ(m_Service.m_pSectors[1].m_pBeaconBase, nullptr);
}

// Sets whose data cannot be theirs fail the kluster, and with it the sector.
TEST_F(CBeaconTest, SetsOutsideTheirRoomOrUnreadFailTheLoad)
{
    struct Case
    {
        char const* m_szWhat;
        SSet m_Set;
        unsigned m_uOwnerAnswer;
        int m_iResult;
    };
    Case const cases[] = {
        {"fits", {2, 8, 4, 0, 8, &m_Owner, {{}, {}}}, 0, 1},
        {"bits past the sector's", {2, 8, 4, 0, 9, &m_Owner, {{}, {}}}, 0, 0},
        {"beacons past the arena", {9, 8, 0, 0, 0, &m_Owner, std::vector<std::array<int16_t, 4>>(9)}, 0, 0},
        {"owner not reading", {1, 8, 0, 0, 0, &m_Owner, {{}}}, 1, 0},
        {"no owner", {1, 8, 0, 0, 0, nullptr, {{}}}, 0, 0},
        {"layout 5 of size 7", {1, 7, 0, 5, 0, &m_Service, {{}}}, 0, 0},
        {"layout 39 of size 7", {1, 7, 0, 39, 0, &m_Service, {{}}}, 0, 0},
        {"another layout to the service", {1, 8, 0, 6, 0, &m_Service, {{}}}, 0, 0},
        {"layout 5 of size 8", {1, 8, 0, 5, 0, &m_Service, {{}}}, 0, 1},
    };
    for (Case const& c : cases)
    {
        TwoKinds(4, 64);
        m_Owner.m_uAnswer = c.m_uOwnerAnswer;
        CKBeaconKluster kluster;
        EXPECT_EQ(LoadKluster(kluster, KlusterRecord({0, 0, 0}, 1, {&c.m_Set}, 1)), c.m_iResult) << c.m_szWhat;
        EXPECT_EQ(kluster.m_pBeaconSets != nullptr, c.m_iResult == 1) << c.m_szWhat;
        m_Level.m_i32UnloadingSector = 1;
        kluster.Destroy();
        m_Level.m_i32UnloadingSector = CKLevel::c_i32NoSector;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(m_Service.m_pSectors[1].m_pSetBase, nullptr) << c.m_szWhat << ": arenas back";
        }
    }
    // More sets than the sector's arena holds: that kluster keeps none.
    TwoKinds(1, 64);
    SSet const one{0, 8, 0, 0, 0, nullptr, {}};
    CKBeaconKluster first, second;
    ASSERT_EQ(LoadKluster(first, KlusterRecord({0, 0, 0}, 1, {&one}, 1)), 1);
    ASSERT_EQ(LoadKluster(second, KlusterRecord({0, 0, 0}, 1, {&one}, 1)), 1);
    EXPECT_NE(first.m_pBeaconSets, nullptr);
    EXPECT_EQ(second.m_pBeaconSets, nullptr);
    m_Level.m_i32UnloadingSector = 1;
    first.Destroy();
    second.Destroy();
}

// A level file holds its services before the level: while the service reads
// its record the level has not read its sectors yet, and a record of any
// sector count is taken as the level's own.
TEST_F(CBeaconTest, AServiceRecordReadBeforeTheLevelsSectorsIsTaken)
{
    CKSector** ppSectors = m_Level.m_vpSectors;
    m_Level.m_vpSectors = nullptr;
    m_Level.m_ui32NbSectors = 0;
    struct Case
    {
        char const* m_szWhat;
        size_t m_uSectors;
    };
    Case const cases[] = {{"one sector", 1}, {"two sectors", 2}, {"three sectors", 3}};
    for (Case const& c : cases)
    {
        std::vector<SSectorSizes> sectors(c.m_uSectors);
        sectors.back().m_u32Bits = 8;
        sectors.back().m_Bits = {0x5A};
        EXPECT_EQ(LoadService(ServiceRecord(0, {{0, 7, 0, &m_Service}}, sectors)), 1) << c.m_szWhat;
        ASSERT_EQ(m_Service.m_u32NbSectors, c.m_uSectors) << c.m_szWhat;
        EXPECT_EQ(m_Service.m_pSectors[c.m_uSectors - 1].m_pLiveBits[0], 0x5A) << c.m_szWhat;
    }
    m_Level.m_vpSectors = ppSectors;
    m_Level.m_ui32NbSectors = 2;
}

TEST_F(CBeaconTest, ServiceRecordsThatCannotBeTheLevelsFail)
{
    Bytes const good = ServiceRecord(2, {{0, 1, 0, nullptr}}, {{}, {}});
    struct Case
    {
        char const* m_szWhat;
        Bytes m_Bytes;
        int m_iResult;
    };
    Bytes manyBundles = ServiceRecord(0, {}, {{}, {}});
    std::memcpy(&manyBundles[1], "\xFF\xFF\xFF\x0F", 4);
    SSectorSizes hugeBits;
    hugeBits.m_u32Bits = 0xFFFFFFFF;
    Case const cases[] = {
        {"two sectors", good, 1},
        {"no bundles", ServiceRecord(0, {}, {{}, {}}), 1},
        {"three sectors", ServiceRecord(2, {}, {{}, {}, {}}), 0},
        {"one sector", ServiceRecord(2, {}, {{}}), 0},
        {"bundles beyond the bytes", manyBundles, 0},
        {"bits beyond the bytes", ServiceRecord(0, {}, {{}, hugeBits}), 0},
        {"cut", Bytes(good.begin(), good.end() - 1), 0},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(LoadService(c.m_Bytes), c.m_iResult) << c.m_szWhat;
        EXPECT_EQ(m_Service.m_u32NbSectors, c.m_iResult ? 2u : 0u) << c.m_szWhat;
        if (c.m_iResult)
        {
            EXPECT_GE(m_Service.m_u32BundleCapacity, 1u) << c.m_szWhat;
        }
    }
}

TEST_F(CBeaconTest, IterationCullsAndSortsByDistance)
{
    ASSERT_EQ(LoadService(ServiceRecord(0, {{0, 4, 0, nullptr}}, {{4, 0, 4, 0, {}, {&m_aKlusters[0]}},
                                                                   {4, 0, 4, 0, {}, {&m_aKlusters[1]}}})),
              1);
    SSet const set{0, 8, 0, 0, 0, nullptr, {}};
    // Sector 1 (listed first): the kluster at Manhattan 2 from the point; sector 0: at 1.
    ASSERT_EQ(LoadKluster(m_aKlusters[1], KlusterRecord({1, 1, 0}, 0.5f, {&set}, 1), 1), 1);
    ASSERT_EQ(LoadKluster(m_aKlusters[0], KlusterRecord({0, 1, 0}, 0.5f, {&set}, 1), 0), 1);
    CKBeaconSet* pFar = &m_aKlusters[1].m_pBeaconSets[0];
    CKBeaconSet* pNear = &m_aKlusters[0].m_pBeaconSets[0];
    CVector3 const vPoint(0, 0, 0);
    // A side plane x <= 0.4 (outside when x - 0.4 > 0): the far kluster
    // (x = 1, radius 0.5) is outside it by more than its radius.
    m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide] = {CVector3(1, 0, 0), -0.4f};
    // The near plane is not used: it would reject both.
    m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneNear] = {CVector3(0, 1, 0), 5.0f};
    struct Case
    {
        uint32_t m_u32Flags;
        std::vector<CKBeaconSet*> m_Accepted;
        std::vector<CKBeaconSet*> m_Rejected;
    };
    Case const cases[] = {
        {0, {pNear, pFar}, {}},  // encounter order reversed
        {2, {pNear, pFar}, {}},
        {3, {pNear}, {}},
        {1, {pNear}, {}},
        {5, {pNear}, {pFar}},
        {13, {pNear}, {pFar}},
    };
    for (Case const& c : cases)
    {
        CKBeaconSet* pRejected = pNear;  // overwritten
        EXPECT_EQ(Walk(m_Service.GetBeaconKlusterIterator(4, c.m_u32Flags, &pRejected, &vPoint)), c.m_Accepted)
            << c.m_u32Flags;
        EXPECT_EQ(Walk(pRejected), c.m_Rejected) << c.m_u32Flags;
    }
    // Sorted, the nearer first whatever the encounter order: move the point.
    CVector3 const vOther(2, 1, 0);
    EXPECT_EQ(Walk(m_Service.GetBeaconKlusterIterator(4, 2, nullptr, &vOther)), (std::vector<CKBeaconSet*>{pFar, pNear}));
    // The camera position stands in for a missing point; a distance past 32
    // bits saturates to the farthest key rather than wrapping.
    m_Camera.m_vCurrentPosition = CVector3(3e9f, 0, 0);
    EXPECT_EQ(Walk(m_Service.GetBeaconKlusterIterator(4, 2)), (std::vector<CKBeaconSet*>{pNear, pFar}));
    EXPECT_EQ(pFar->m_u32SortKey, 0u);
    EXPECT_TRUE(Walk(m_Service.GetBeaconKlusterIterator(5, 0)).empty()) << "no such kind";
    m_Level.m_i32UnloadingSector = 0;
    m_aKlusters[0].Destroy();
}

TEST(CBeaconTurns, TurnsCycleOverBundlesAndCycleLength)
{
    CKTestWorld world;
    CKSrvBeacon service;
    CKTestMemFile file(ServiceRecord(5, {{0, 10, 0, nullptr}, {0, 11, 0, nullptr}, {0, 12, 0, nullptr}}, {}));
    ASSERT_EQ(service.Load(&file, eSerializationLevel), 1);
    service.Start();
    std::vector<int> turns{service.m_u8Turn}, kinds{service.m_u8TurnKind};
    for (int i = 0; i < 5; ++i)
    {
        service.Update(nullptr);
        turns.push_back(service.m_u8Turn);
        kinds.push_back(service.m_u8TurnKind);
    }
    EXPECT_EQ(turns, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(kinds, (std::vector<int>{10, 11, 12, 255, 255, 10}));
}

TEST_F(CBeaconTest, PersistentBitsSurviveUnloadingAndGoToTheMemoryCard)
{
    TwoKinds();
    SSet const owned{2, 8, 5, 0, 3, &m_Owner, {{}, {}}};  // bits 3 to 12 of 0xA5 0x0F
    ASSERT_EQ(LoadKluster(m_aKlusters[0], KlusterRecord({0, 0, 0}, 1, {nullptr, &owned}, 2)), 1);
    CKSrvBeacon::CKBeaconSector& rSector = m_Service.m_pSectors[1];

    m_aSectors[1].m_ui16Flags = 0;
    m_Service.StoreMCPersistentDatas(1);
    EXPECT_EQ(rSector.m_pSavedBits, nullptr) << "not loaded: nothing stored";
    m_aSectors[1].m_ui16Flags = CKSector::eFlagLoaded | CKSector::eFlagStarted;
    m_Service.SectorLoaded(1);
    EXPECT_EQ(rSector.m_pLiveBits[0], 0xA5) << "never stored: the file's bits";
    EXPECT_EQ(m_Owner.m_Log, (std::vector<std::string>{"4098:" + std::to_string(7 << 8 | 1)}));

    m_Service.SectorUnload(1);
    ASSERT_EQ(rSector.m_u32NbSavedBits, 10u);
    EXPECT_EQ(rSector.m_pSavedBits[0], 0xF4);  // live bits 3..10: 0xA5 >> 3 | 0x0F << 5
    EXPECT_EQ(rSector.m_pSavedBits[1] & 3, 1);  // live bits 11 and 12
    rSector.m_pLiveBits[0] = 0;
    rSector.m_pLiveBits[1] = 0;
    m_Service.SectorLoaded(1);
    EXPECT_EQ(rSector.m_pLiveBits[0], 0xA0);
    EXPECT_EQ(rSector.m_pLiveBits[1], 0x0F & 0x1F);

    // The memory card: sector 0 has no saved bits, sector 1 has 10.
    CKTestMemFile card;
    ASSERT_EQ(m_Service.Save(&card, eSerializationActivePlayer), 1);
    Bytes const written = card.m_Bytes;
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 6), (Bytes{0, 1, 10, 0, 0, 0}));
    EXPECT_EQ(written[6], 0xF4);

    // Read back, and a record of more bits than the sector stores is skipped.
    Bytes tooMany{0, 1, 17, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(LoadService(tooMany, eSerializationActivePlayer), 1);
    EXPECT_EQ(rSector.m_u32NbSavedBits, 10u);
    EXPECT_EQ(rSector.m_pSavedBits[0], 0xF4);
    Bytes fewer{1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0x0A};
    fewer[1] = 0;  // sector 0 with 0 bits (ignored)
    ASSERT_EQ(LoadService(fewer, eSerializationActivePlayer), 1);
    EXPECT_EQ(rSector.m_u32NbSavedBits, 4u);
    rSector.m_pLiveBits[0] = 0;
    rSector.m_pLiveBits[1] = 0;
    m_Service.ReStoreMCPersistentDatas(1);  // only the 4 saved bits go back
    EXPECT_EQ(rSector.m_pLiveBits[0], 0x0A << 3);
    EXPECT_EQ(rSector.m_pLiveBits[1], 0);
    EXPECT_EQ(LoadService(Bytes{0, 1, 10, 0, 0, 0, 0xFF}, eSerializationActivePlayer), 0) << "cut";
    m_Service.Stop();
    EXPECT_EQ(rSector.m_pSavedBits, nullptr);
}

TEST(CMarkerBeaconTest, ReadsItsTwentyEightBytesInEveryPass)
{
    float const afData[7] = {1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f};
    Bytes bytes(28);
    std::memcpy(bytes.data(), afData, 28);
    for (ESerializationType eType : {eSerializationLevel, eSerializationActivePlayer})
    {
        CKMarkerBeacon marker;
        CKTestMemFile file(bytes);
        ASSERT_EQ(marker.Load(&file, eType), 1);
        EXPECT_EQ(marker.m_vPosition, CVector3(1, 2, 3));
        EXPECT_EQ(std::memcmp(&marker.m_qOrientation, afData + 3, 16), 0);
        CKTestMemFile cut(Bytes(bytes.begin(), bytes.end() - 1));
        EXPECT_EQ(marker.Load(&cut, eType), 0);
    }
}
}  // namespace

namespace
{
// Counts the objects registered for saving.
class CMarkerRegistrations : public CKTestSavingInterface
{
public:
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        m_Registered.push_back(a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

TEST(CMarkerBeaconTest, RegistersForSavingInTheLevelPassOnly)
{
    CKTestWorld w;
    CMarkerRegistrations saving;
    w.m_pPages->SetSavingInterface(&saving);
    CKMarkerBeacon marker;
    for (int iType = 0; iType <= 7; ++iType)
    {
        saving.m_Registered.clear();
        EXPECT_EQ(marker.RecursiveRegistration(ESerializationType(iType)), 1) << iType;
        EXPECT_EQ(saving.m_Registered, (iType == 0 ? std::vector<IKSerializable*>{&marker}
                                                   : std::vector<IKSerializable*>{}))
            << iType;
    }
    w.m_pPages->SetSavingInterface(nullptr);
    EXPECT_EQ(marker.RecursiveRegistration(eSerializationLevel), 1) << "no saving interface: nothing to do";
}
}  // namespace
