// The collision service's pair pass on level records written by the test:
// waking and sleeping pairs, gates and their children, the awake list's
// order, the 100-pair cap, delivery by message or on the volume; and the
// service object: priority, pool, registration, the shorter saved record,
// and level records that do not hold together.
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCollision/KTestCollision.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using kcollision::Log;
using kcollision::SLevelRecord;

// Stands for no element, no following record and an empty list alike, in every 16-bit index of a
// level record.
constexpr uint16_t c_u16None = 0xFFFF;
constexpr uint16_t c_u16Gate = CContactToTest::eTypeGate;
constexpr uint16_t c_u16Child = CContactToTest::eTypeChild;
// The request bits say which side's element asks for the pair. One bit is enough to wake it; with
// neither set the pair stays asleep even when both its volumes are awake.
constexpr uint16_t c_u16Ask1 = CContactToTest::eRequestSide1;
constexpr uint16_t c_u16Ask2 = CContactToTest::eRequestSide2;
// Both volumes of a pair need this flag for the pair to wake: one volume without it keeps the
// record in the asleep list, or sends it back there.
constexpr uint8_t c_u8Awake = CKSrvCollision::c_u8FlagAwakeForPairs;
constexpr uint8_t c_u8OwnList = CKSrvCollision::c_u8FlagOwnList;

// A service over a graphics world, with unit spheres on the x axis named by
// their index and three logging owners a, b, c.
class CSrvCollisionTest : public ::testing::Test
{
protected:
    // PairPassOnLevelRecords also calls this by hand between its rows, so it has to leave the log
    // empty and the service freshly initialized each time.
    void SetUp() override
    {
        Log().clear();
        m_Service.InitializeService();
    }
    void TearDown() override
    {
        // The service goes first, while the spheres that its pairs and targets point to still
        // exist.
        m_Service.Destroy();
        for (CKBoundingSphere& s : m_Spheres)
        {
            s.Destroy();
        }
    }
    CKBoundingSphere& Sphere(float a_fX, uint8_t a_u8Flags = c_u8Awake)
    {
        CKBoundingSphere& s = m_Spheres.emplace_back();
        // Taken after emplace_back, so the first sphere is 0. The number restarts once m_Spheres
        // is cleared, which lets each table row call its volumes v0, v1 and so on.
        s.m_ui16BVProperties = uint16_t(m_Spheres.size() - 1);
        s.m_fRadius = 1.0f;
        s.m_ui8BVFlags = a_u8Flags;
        s.LocalMatrix().pos = {a_fX, 0.0f, 0.0f};
        s.UpdateSceneGraph(true);
        return s;
    }
    // Write fills m_Table with the objects that the record names by handle. The table stays in the
    // fixture because the save test looks up handles in it and the prefix test loads the same
    // bytes again.
    int Load(SLevelRecord const& a_Level) { return kcollision::LoadRecord(m_Service, a_Level.Write(m_Table), m_Table); }
    void Run(IKTime::EState a_eState = IKTime::eRunning)
    {
        kcollision::CClock clock(a_eState);
        m_Service.Update(&clock);
    }

    kgl::CGraphicWorld m_W;
    CKSrvCollision m_Service;  // after the world: it registers in the world's yellow pages
    // A deque, because emplace_back leaves references to earlier elements valid. Tests keep
    // references from Sphere() and records hold pointers to the spheres while more are added.
    std::deque<CKBoundingSphere> m_Spheres;
    kcollision::COwner m_aOwners[3] = {kcollision::COwner("a"), kcollision::COwner("b"), kcollision::COwner("c")};
    std::vector<IKSerializable*> m_Table;
};

// ---- The pair pass ---------------------------------------------------------------------

struct SPairSpec
{
    uint16_t m_u16Flags;
    int m_iV1, m_iV2;
    // Indices into the owners a, b, c, or 0xFFFF for a side without an element.
    uint16_t m_u16E1, m_u16E2;
    // Higher values are tested first, and a child follows its gate whatever its own value. Records
    // 0 (9), 1 (1), gate 2 (5) and its child 3 (0) come out as 0, 2, 3, 1.
    uint8_t m_u8Priority;
    // Index of the gate record that a child belongs to; a negative value is written to the record
    // as 0xFFFF.
    int m_iBack = -1;
};
struct SStep
{
    char m_cOp;  // R run, P paused, S put volume m_iArg to sleep for pairs, L log volume m_iArg's list
    int m_iArg = 0;
};
struct SPairCase
{
    char const* m_szWhat;
    std::vector<float> m_Xs;
    std::vector<uint8_t> m_Flags;  // per volume; awake when missing
    std::vector<SPairSpec> m_Pairs;
    // The chain sets only the links. A pair listed here also needs eAwake in its own flags, as the
    // last row has it, because the loop that builds the level does not add it.
    std::vector<int> m_AwakeChain;  // loaded in the awake list; the others asleep in array order
    std::vector<SStep> m_Steps;
    // Everything logged over all steps, in order. Within one message the record tested last comes
    // first: with records tested in the order 1, 0 the line reads v0-v1 v2-v3, record 0 and then
    // record 1.
    std::vector<std::string> m_Log;
    std::vector<int> m_Awake;
    // Sets are numbered in the order in which touching pairs are tested. With the awake order 1, 0
    // record 1 gets set 0 and record 0 gets set 1, so the row expects {1, 0}.
    std::vector<int> m_ContactSets = {};  // per record, when given
};

// Each row becomes a level record that goes through the real Load. After its steps the log, the
// awake order, the contact sets and the awake flags are compared, so a row checks both what was
// sent and how the lists were left.
TEST_F(CSrvCollisionTest, PairPassOnLevelRecords)
{
    // The spheres have radius 1, so two at the same x touch and one at 0 does not reach one at 5.
    // In the second row side 1 asks and v1 keeps its own list: v1 gets the record, element a of
    // side 1 is told, and b gets no message. In the row with the sleeping child, sphere 3 has flag
    // 0, so record 1 never wakes and only records 0 and 2 are left awake.
    std::vector<SPairCase> const cases = {
        {"a paused clock keeps the last frame's lists and sends nothing",
         {0, 0},
         {c_u8Awake | c_u8OwnList},
         {{c_u16Ask1, 0, 1, 0, 1, 5}},
         {},
         {{'R'}, {'L', 0}, {'P'}, {'L', 0}},
         {"b 0300: v0-v1", "v0: v0-v1", "v0: v0-v1"},
         {0}},
        {"volume flag 128 hangs the side's record on the volume, the other side is told",
         {0, 0},
         {c_u8Awake, c_u8Awake | c_u8OwnList},
         {{c_u16Ask1, 0, 1, 0, 1, 5}},
         {},
         {{'R'}, {'L', 1}, {'L', 0}},
         {"a 0300: v0-v1", "v1: v0-v1", "v0: "},
         {0}},
        {"a side-1 element 0xFFFF uses a contact set and reports to neither side",
         {0, 0, 5, 5},
         {},
         {{c_u16Ask2, 0, 1, c_u16None, 0, 9}, {c_u16Ask1, 2, 3, 1, c_u16None, 1}},
         {},
         {{'R'}},
         {"b 0300: v2-v3"},
         {0, 1},
         {0, 1}},
        {"a gate that hits with no awake child sends nothing, the walk goes on after it",
         {0, 0, 0, 0, 5, 5},
         {c_u8Awake, c_u8Awake, c_u8Awake, 0},
         {{c_u16Gate | c_u16Ask1, 0, 1, 0, c_u16None, 9},
          {c_u16Child | c_u16Ask1, 2, 3, 0, c_u16None, 9, 0},
          {c_u16Ask1, 4, 5, 1, c_u16None, 1}},
         {},
         {{'R'}},
         {"b 0300: v4-v5"},
         {0, 2}},
        {"a pair asked by no element stays asleep with both volumes awake",
         {0, 0},
         {},
         {{0, 0, 1, 0, 1, 5}},
         {},
         {{'R'}},
         {},
         {}},
        {"waking a child whose gate sleeps inserts the gate by priority and the child right behind",
         {0, 0, 0, 0, 0, 0, 0, 0},
         {},
         {{c_u16Ask1, 0, 1, c_u16None, c_u16None, 9},
          {c_u16Ask1, 2, 3, c_u16None, c_u16None, 1},
          {c_u16Gate, 4, 5, c_u16None, c_u16None, 5},
          {c_u16Child | c_u16Ask1, 6, 7, 0, c_u16None, 0, 2}},
         {},
         {{'R'}},
         {"a 0300: v6-v7"},
         {0, 2, 3, 1}},
        {"putting a gate's only awake child to sleep sleeps the gate too",
         {0, 0, 0, 0},
         {},
         {{c_u16Gate, 0, 1, c_u16None, c_u16None, 5}, {c_u16Child | c_u16Ask1, 2, 3, 0, c_u16None, 5, 0}},
         {},
         {{'R'}, {'S', 3}, {'R'}},
         {"a 0300: v2-v3"},
         {}},
        {"a gate with a request bit stays when its last child sleeps",
         {0, 0, 0, 0},
         {},
         {{c_u16Gate | c_u16Ask2, 0, 1, c_u16None, c_u16None, 5},
          {c_u16Child | c_u16Ask1, 2, 3, 0, c_u16None, 5, 0}},
         {},
         {{'R'}, {'S', 3}, {'R'}},
         {"a 0300: v2-v3"},
         {0}},
        {"of two equal priorities the later inserted is tested first",
         {0, 0, 0, 0},
         {},
         {{c_u16Ask1, 0, 1, 0, c_u16None, 5}, {c_u16Ask1, 2, 3, 0, c_u16None, 5}},
         {},
         {{'R'}},
         {"a 0300: v0-v1 v2-v3"},
         {1, 0},
         {1, 0}},
        {"an element named by several pairs gets one message with all of them, newest first",
         {0, 0, 0},
         {},
         {{c_u16Ask1, 0, 1, 0, 1, 9}, {c_u16Ask1, 1, 2, 1, 0, 5}},
         {},
         {{'R'}},
         {"b 0300: v1-v2 v0-v1", "a 0300: v1-v2 v0-v1"},
         {0, 1}},
        {"after Load both passes run",
         {0, 0, 0, 0},
         {c_u8Awake, 0, c_u8Awake, c_u8Awake},
         {{c_u16Ask1 | CContactToTest::eAwake, 0, 1, 0, c_u16None, 9}, {c_u16Ask1, 2, 3, 0, c_u16None, 5}},
         {0},
         {{'R'}},
         {"a 0300: v2-v3"},
         {1}},
    };
    for (SPairCase const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The fixture has already run SetUp once, so each row first takes the old state down. The
        // spheres may only be cleared after this call, which destroys the service and then the
        // spheres themselves.
        TearDown();
        m_Spheres.clear();
        SetUp();
        for (size_t i = 0; i < c.m_Xs.size(); ++i)
        {
            Sphere(c.m_Xs[i], i < c.m_Flags.size() ? c.m_Flags[i] : c_u8Awake);
        }
        SLevelRecord level;
        // Read after the new SetUp, from the service that will load the record: Load refuses a
        // pool entry that is no projectile or that is named twice.
        level.m_Pool = kcollision::PoolOf(m_Service);
        level.m_Elements = {&m_aOwners[0], &m_aOwners[1], &m_aOwners[2]};
        for (SPairSpec const& p : c.m_Pairs)
        {
            SLevelRecord::SPair pair;
            pair.m_u16Flags = p.m_u16Flags;
            pair.m_pV1 = &m_Spheres[size_t(p.m_iV1)];
            pair.m_pV2 = &m_Spheres[size_t(p.m_iV2)];
            pair.m_u16Element1 = p.m_u16E1;
            pair.m_u16Element2 = p.m_u16E2;
            pair.m_u8Priority = p.m_u8Priority;
            pair.m_u16Back = p.m_iBack < 0 ? c_u16None : uint16_t(p.m_iBack);
            level.m_Pairs.push_back(pair);
        }
        // The asleep list in array order, the awake chain as given.
        std::vector<int> asleep;
        // Whatever the awake chain does not name goes to the asleep list, so each record is in
        // exactly one list. Load rejects two lists that share a record.
        for (int i = 0; i < int(c.m_Pairs.size()); ++i)
        {
            if (std::find(c.m_AwakeChain.begin(), c.m_AwakeChain.end(), i) == c.m_AwakeChain.end())
            {
                asleep.push_back(i);
            }
        }
        // The cast gives both pointers the same type. c is const and asleep is not, and a braced
        // list of two different pointer types has no type for the loop to deduce.
        for (std::vector<int> const* pChain : {&c.m_AwakeChain, static_cast<std::vector<int> const*>(&asleep)})
        {
            for (size_t i = 0; i < pChain->size(); ++i)
            {
                uint16_t const u16Next = i + 1 < pChain->size() ? uint16_t((*pChain)[i + 1]) : c_u16None;
                level.m_Pairs[size_t((*pChain)[i])].m_u16Next = u16Next;
                // Awake records get a skip equal to their next, which suits a chain without gates.
                // Load accepts a skip only if it leads forward within the awake list, so asleep
                // records carry none.
                level.m_Pairs[size_t((*pChain)[i])].m_u16Skip = pChain == &c.m_AwakeChain ? u16Next : c_u16None;
            }
        }
        level.m_u16AwakeHead = c.m_AwakeChain.empty() ? c_u16None : uint16_t(c.m_AwakeChain[0]);
        level.m_u16AsleepHead = asleep.empty() ? c_u16None : uint16_t(asleep[0]);
        // An assertion, since the steps and the later reads of m_pContacts mean nothing without a
        // loaded level.
        ASSERT_EQ(Load(level), 1);

        for (SStep const& step : c.m_Steps)
        {
            switch (step.m_cOp)
            {
            case 'R': Run(); break;
            case 'P': Run(IKTime::ePaused); break;
            case 'S': m_Service.AsleepForCoupleCollisions(&m_Spheres[size_t(step.m_iArg)]); break;
            case 'L':
                // Adds the volume's own result list to the same log as the messages, so their
                // order is compared too. A volume without the own-list flag gives just its name,
                // as in "v0: ".
                Log().push_back("v" + std::to_string(step.m_iArg) + ": " +
                                kcollision::Records(static_cast<ICollision const*>(
                                    m_Spheres[size_t(step.m_iArg)].m_pCollisionResults)));
                break;
            }
        }
        EXPECT_EQ(Log(), c.m_Log);
        EXPECT_EQ(kcollision::AwakeOrder(m_Service), c.m_Awake);
        for (size_t i = 0; i < c.m_ContactSets.size(); ++i)
        {
            EXPECT_EQ(m_Service.m_pContacts[i].m_ui8ContactSet, c.m_ContactSets[i]) << "record " << i;
        }
        // Flag 16 says which list holds a record.
        std::vector<int> const awake = kcollision::AwakeOrder(m_Service);
        // Runs over all records, not only the listed ones, so a flag left set on a sleeping record
        // is caught as well as one missing on an awake record.
        for (int i = 0; i < int(m_Service.m_ui16ContactCount); ++i)
        {
            bool const bListed = std::find(awake.begin(), awake.end(), i) != awake.end();
            EXPECT_EQ((m_Service.m_pContacts[i].m_ui16Flags & CContactToTest::eAwake) != 0, bListed) << i;
        }
    }
}

// All 101 pairs join the same two touching spheres, so nothing but the cap can keep one from a
// contact set. The second frame must give the same result: had the walk gone on from record 100,
// that one would hold a set and the numbers would shift.
TEST_F(CSrvCollisionTest, TheHundredAndFirstTouchingPairIsNotTestedAndTheNextFrameStartsAtTheHead)
{
    Sphere(0);
    Sphere(0);
    SLevelRecord level;
    level.m_Pool = kcollision::PoolOf(m_Service);
    level.m_Elements = {&m_aOwners[0]};
    for (int i = 0; i < 101; ++i)
    {
        SLevelRecord::SPair pair;
        pair.m_u16Flags = c_u16Ask1;
        pair.m_pV1 = &m_Spheres[0];
        pair.m_pV2 = &m_Spheres[1];
        pair.m_u16Element1 = 0;
        // Falling from 200 to 100, so that the awake order equals the array order and record i can
        // be expected to hold set i. Equal priorities would turn the order round.
        pair.m_u8Priority = uint8_t(200 - i);
        level.m_Pairs.push_back(pair);
    }
    level.ChainAsleep();
    ASSERT_EQ(Load(level), 1);
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        // Cleared each frame, so that the single expected message belongs to this frame alone.
        Log().clear();
        Run();
        for (int i = 0; i < 100; ++i)
        {
            EXPECT_EQ(m_Service.m_pContacts[i].m_ui8ContactSet, i);
        }
        EXPECT_EQ(m_Service.m_pContacts[100].m_ui8ContactSet, c_ui8NoContactSet) << "frame " << iFrame;
        ASSERT_EQ(Log().size(), 1u);
        // Each record prints as v0-v1 with one dash, so counting dashes counts the records in the
        // message.
        EXPECT_EQ(std::count(Log()[0].begin(), Log()[0].end(), '-'), 100);
    }
}

TEST_F(CSrvCollisionTest, RequestsWakeAndSleepAPairFromTheNextPass)
{
    CKBoundingSphere& v0 = Sphere(0);
    CKBoundingSphere& v1 = Sphere(0);
    SLevelRecord level;
    level.m_Pool = kcollision::PoolOf(m_Service);
    level.m_Elements = {&m_aOwners[0], &m_aOwners[1]};
    // Flags 0 mean that neither side asks, so the first Run leaves the pair asleep although both
    // spheres are awake and touching.
    level.m_Pairs = {{0, &v0, &v1, 0, 1, 5}};
    level.ChainAsleep();
    ASSERT_EQ(Load(level), 1);
    Run();
    EXPECT_TRUE(Log().empty());
    // An element that is not on the pair is refused.
    EXPECT_FALSE(m_Service.AwakeElementForOneCollision(&v0, &v1, &m_aOwners[2]));
    // The volumes are given in the reverse of the record's order and must still find the pair.
    EXPECT_TRUE(m_Service.AwakeElementForOneCollision(&v1, &v0, &m_aOwners[1]));
    EXPECT_TRUE(kcollision::AwakeOrder(m_Service).empty()) << "the record does not move at once";
    Run();
    // Only b asked, yet both elements are told of the contact.
    EXPECT_EQ(Log(), (std::vector<std::string>{"b 0300: v0-v1", "a 0300: v0-v1"}));
    // Sleeping differs from waking here: once the last request is gone the record is out of the
    // awake list at once, with no Run in between.
    EXPECT_TRUE(m_Service.AsleepElementForOneCollision(&v0, &v1, &m_aOwners[1]));
    EXPECT_TRUE(kcollision::AwakeOrder(m_Service).empty());
    // Adding a record twice lists it once.
    m_Service.AddContactToTestToAwakeList(&m_Service.m_pContacts[0]);
    m_Service.AddContactToTestToAwakeList(&m_Service.m_pContacts[0]);
    EXPECT_EQ(kcollision::AwakeOrder(m_Service), std::vector<int>{0});
    // The only record has moved over, not been copied, so the asleep list must be empty.
    EXPECT_EQ(m_Service.m_pAsleepHead, nullptr);
}

// ---- The service object -------------------------------------------------------------------

TEST_F(CSrvCollisionTest, ServiceObjectPriorityPoolAndRegistration)
{
    EXPECT_EQ(m_Service.m_i32Priority, 210);
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), &m_Service);
    // The factory makes it as (1, 2).
    IKBaseClass* pMade = m_W.m_World.m_Factory.CreateClass(1, 2);
    // The cast also checks for null, as it gives null both for no object and for one of another
    // class.
    EXPECT_NE(dynamic_cast<CKSrvCollision*>(pMade), nullptr);
    m_W.m_World.m_Factory.DeleteClass(pMade);
    // m_Service is still alive here, but the made service had put itself in the page when it was
    // constructed. Its end clears the page and does not bring the earlier service back.
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), nullptr) << "a service that goes leaves no page behind";
    // The pages' typed look-up follows every setting, even a new service
    // made where one of another class stood.
    using COther = TKTestClass<1, 77, IKService>;
    // One block large enough for either class, so that both services stand at the same address in
    // turn. A typed look-up that remembered its answer by address alone would fail below.
    void* const pPlace = ::operator new(std::max(sizeof(CKSrvCollision), sizeof(COther)));
    COther* const pOther = new (pPlace) COther;
    m_W.m_World.m_pPages->SetServiceCollision(pOther);
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), nullptr) << "another service is no collision service";
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision<IKService>(), pOther);
    // The destructor is called by hand because the storage is used again; the object must end
    // before the next one is built in its place.
    pOther->~COther();
    CKSrvCollision* const pNew = new (pPlace) CKSrvCollision;  // sets itself
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), pNew);
    pNew->~CKSrvCollision();
    ::operator delete(pPlace);
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), nullptr);
    // Puts the fixture's service back, which the look-up through the yellow pages at the end of
    // this test depends on.
    m_W.m_World.m_pPages->SetServiceCollision(&m_Service);
    EXPECT_EQ(m_W.m_World.m_pPages->GetServiceCollision(), &m_Service);
    // 50 projectile spheres from the factory, in the pool entries in order.
    for (unsigned i = 0; i < CKSrvCollision::c_uPoolSize; ++i)
    {
        ASSERT_NE(m_Service.m_apPoolVolumes[i], nullptr);
        EXPECT_TRUE(m_Service.m_apPoolVolumes[i]->IsKindOfClass(KMakeIdent(11, 6)));
        EXPECT_EQ(m_Service.m_aProjectiles[i].m_pVolume, m_Service.m_apPoolVolumes[i]);
    }
    // Only (11, 6, 50) is answered, with the pool's volumes.
    struct Case
    {
        unsigned m_uType, m_uId, m_uCount;
        bool m_bFound;
    };
    // Each refused row differs from the accepted one in a single value: the count, the id or the
    // type.
    for (Case const& c : {Case{11, 6, 50, true}, Case{11, 6, 49, false}, Case{11, 15, 50, false},
                          Case{12, 6, 50, false}})
    {
        // Starts out all null, so a refusal is also checked to have written nothing.
        std::vector<IKSerializable*> out(50, nullptr);
        IKSerializable** ppOut = out.data();
        EXPECT_EQ(m_Service.FindNonRecreableInstances(c.m_uType, c.m_uId, c.m_uCount, ppOut), c.m_bFound);
        EXPECT_EQ(out, c.m_bFound ? kcollision::PoolOf(m_Service) : std::vector<IKSerializable*>(50, nullptr));
    }
    // A level's list of existing objects reaches them through the yellow pages.
    std::vector<IKSerializable*> out(50, nullptr);
    IKSerializable** ppOut = out.data();
    EXPECT_TRUE(m_W.m_World.m_pPages->FindNonRecreableInstances(11, 6, 50, ppOut));
    EXPECT_EQ(out, kcollision::PoolOf(m_Service));
}

// Who registered, in the order of the calls: the saving interface's and the pool volumes' own.
std::vector<IKSerializable*> s_Registered;

class CRegistrationLog : public CKTestSavingInterface
{
public:
    // Notes the owner as well, which the pool volumes' override does not. One entry in m_Owners
    // therefore means that the interface was called exactly once.
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable* a_pOwner) override
    {
        s_Registered.push_back(a_pObject);
        m_Owners.push_back(a_pOwner);
        return 1;
    }
    std::vector<IKSerializable*> m_Owners;
};

class CRegisteringProjectile : public CKDynBSphereProjectile
{
public:
    // Adds only itself and does not go through the saving interface, so s_Registered shows the
    // service's call and the volumes' calls in one sequence.
    int RecursiveRegistration(ESerializationType a_eType) override
    {
        EXPECT_EQ(a_eType, eSerializationLevel);
        s_Registered.push_back(this);
        return 1;
    }
};

TEST_F(CSrvCollisionTest, RecursiveRegistrationRegistersTheServiceThenEachPoolVolume)
{
    // The order matters: the old pool has to go before the logging class is registered, and only
    // the next InitializeService builds a pool from that class.
    m_Service.DestroyService();
    m_W.m_World.Register<CRegisteringProjectile>();
    m_Service.InitializeService();
    CRegistrationLog saving;
    m_W.m_World.m_pPages->SetSavingInterface(&saving);
    s_Registered.clear();
    // A pass other than the level pass must register nothing, neither the service nor its volumes.
    m_Service.RecursiveRegistration(eSerializationActivePlayer);
    EXPECT_TRUE(s_Registered.empty());
    m_Service.RecursiveRegistration(eSerializationLevel);
    std::vector<IKSerializable*> expected = {&m_Service};
    for (IKSerializable* p : kcollision::PoolOf(m_Service))
    {
        expected.push_back(p);
    }
    EXPECT_EQ(s_Registered, expected);
    EXPECT_EQ(saving.m_Owners, std::vector<IKSerializable*>{nullptr});
    // saving is a local object, so the page must let go of it before the test ends and the fixture
    // is taken down.
    m_W.m_World.m_pPages->SetSavingInterface(nullptr);
}

// A level of two targets, three elements and a gate with its child awake.
SLevelRecord SmallLevel(CKSrvCollision const& a_Service, std::deque<CKBoundingSphere>& a_rSpheres,
                        kcollision::COwner* a_pOwners)
{
    SLevelRecord level;
    level.m_Pool = kcollision::PoolOf(a_Service);
    // The callers must have made at least four spheres, as the targets use spheres 0 to 2 and the
    // last pair uses sphere 3.
    level.m_Targets = {{&a_rSpheres[0]}, {&a_rSpheres[1], &a_rSpheres[2]}};
    level.m_Elements = {&a_pOwners[0], &a_pOwners[1], &a_pOwners[2]};
    // The last three values are next, skip and back. Gate 0 leads to its child 1 by next, but its
    // skip is none because nothing follows its children. The child points back to 0, and record 2
    // stands alone in the asleep list.
    level.m_Pairs = {
        {c_u16Gate | c_u16Ask1 | CContactToTest::eAwake, &a_rSpheres[0], &a_rSpheres[1], 0, 1, 5, 1, c_u16None,
         c_u16None},
        {c_u16Child | c_u16Ask1 | CContactToTest::eAwake, &a_rSpheres[1], &a_rSpheres[2], 2, c_u16None, 5,
         c_u16None, c_u16None, 0},
        {c_u16Ask2, &a_rSpheres[2], &a_rSpheres[3], 1, 2, 1, c_u16None, c_u16None, c_u16None},
    };
    level.m_u16AwakeHead = 0;
    level.m_u16AsleepHead = 2;
    return level;
}

TEST_F(CSrvCollisionTest, SaveWritesTheShorterRecordWithTemporaryProjectilesOutOfTheInUseRange)
{
    for (int i = 0; i < 4; ++i)
    {
        Sphere(float(i));
    }
    ASSERT_EQ(Load(SmallLevel(m_Service, m_Spheres, m_aOwners)), 1);
    IKBoundingVolume* apShot[4];
    for (IKBoundingVolume*& p : apShot)
    {
        // The four shots take the pool entries 0 to 3 and are marked temporary, which the two
        // lines after the loop undo for shots 1 and 3.
        p = m_Service.GetProjectile();
        ASSERT_NE(p, nullptr);
    }
    apShot[1]->m_ui8BVFlags &= uint8_t(~CKSrvCollision::c_u8FlagTemporary);
    apShot[3]->m_ui8BVFlags &= uint8_t(~CKSrvCollision::c_u8FlagTemporary);
    // A copy of the entries in their present order, taken just before Save, to show afterwards
    // that the reordering happens only in what is written.
    std::vector<IKSerializable*> const poolBefore = [&] {
        std::vector<IKSerializable*> v;
        for (CProjectileEntry const& e : m_Service.m_aProjectiles)
        {
            v.push_back(e.m_pVolume);
        }
        return v;
    }();

    CKTestSavingInterface saving;
    // Load has filled this table, so the handles that Save writes can be compared with positions
    // in it.
    saving.m_pObjects = &m_Table;
    CKTestMemFile file;
    file.m_pSavingInterface = &saving;
    ASSERT_EQ(m_Service.Save(&file, eSerializationLevel), 1);

    // Field by field: Save's record is not what Load reads (no element owners,
    // no pair records), so it is not read back.
    size_t uAt = 0;
    // Copies up to four bytes into a zeroed value, which relies on the low byte coming first. Past
    // the end it fails and gives 0 but still moves on, so the size check at the end fails too.
    auto Take = [&](size_t a_uSize) {
        uint32_t u32 = 0;
        EXPECT_LE(uAt + a_uSize, file.m_Bytes.size());
        if (uAt + a_uSize <= file.m_Bytes.size())
        {
            std::memcpy(&u32, file.m_Bytes.data() + uAt, a_uSize);
        }
        uAt += a_uSize;
        return u32;
    };
    // An object's handle is its position in the table; 0xFFFFFFFF stands for one that is not
    // there.
    auto Handle = [&](IKSerializable* a_pObject) {
        auto it = std::find(m_Table.begin(), m_Table.end(), a_pObject);
        return it == m_Table.end() ? 0xFFFFFFFFu : uint32_t(it - m_Table.begin());
    };
    EXPECT_EQ(Take(2), 2u) << "target count";
    EXPECT_EQ(Take(1), 2u) << "in use, temporary ones not counted";
    // From the last in-use entry down, each temporary one swaps with the last
    // in use: [0 1 2 3] -> [0 1 3 2] -> [3 1 0 2].
    std::vector<IKSerializable*> expectedPool = poolBefore;
    // Shots 3 and 1, the ones kept, now fill the first two places, matching the count of 2 written
    // before the pool. The 46 entries that were never in use keep their places.
    expectedPool[0] = apShot[3];
    expectedPool[1] = apShot[1];
    expectedPool[2] = apShot[0];
    expectedPool[3] = apShot[2];
    for (unsigned i = 0; i < CKSrvCollision::c_uPoolSize; ++i)
    {
        EXPECT_EQ(Take(4), Handle(expectedPool[i])) << "pool " << i;
    }
    // Each target is a one-byte count followed by that many four-byte handles: 1 and sphere 0,
    // then 2 and spheres 1 and 2.
    EXPECT_EQ(Take(1), 1u);
    EXPECT_EQ(Take(4), Handle(&m_Spheres[0]));
    EXPECT_EQ(Take(1), 2u);
    EXPECT_EQ(Take(4), Handle(&m_Spheres[1]));
    EXPECT_EQ(Take(4), Handle(&m_Spheres[2]));
    EXPECT_EQ(Take(2), 3u) << "element count";
    EXPECT_EQ(Take(2), 3u) << "pair count";
    EXPECT_EQ(Take(2), 0u) << "awake head";
    EXPECT_EQ(Take(2), 2u) << "asleep head";
    // The whole record is 225 bytes: 3 for the two counts, 200 for the pool, 14 for the targets
    // and 8 for the last four 16-bit values.
    EXPECT_EQ(uAt, file.m_Bytes.size()) << "nothing more";
    // The pool itself is as it was.
    for (unsigned i = 0; i < CKSrvCollision::c_uPoolSize; ++i)
    {
        EXPECT_EQ(m_Service.m_aProjectiles[i].m_pVolume, poolBefore[i]);
    }
    // Still 4, although the record says 2: the temporary shots remain in use in the running
    // service.
    EXPECT_EQ(m_Service.m_ui8ProjectilesInUse, 4);
}

// The state of an empty service: as after Destroy.
void ExpectEmpty(CKSrvCollision const& a_Service)
{
    EXPECT_EQ(a_Service.m_pTargets, nullptr);
    EXPECT_EQ(a_Service.m_ui16TargetCount, 0);
    EXPECT_EQ(a_Service.m_pContacts, nullptr);
    EXPECT_EQ(a_Service.m_ui16ContactCount, 0);
    EXPECT_EQ(a_Service.m_pElements, nullptr);
    EXPECT_EQ(a_Service.m_ui16ElementCount, 0);
    EXPECT_EQ(a_Service.m_pAwakeHead, nullptr);
    EXPECT_EQ(a_Service.m_pAsleepHead, nullptr);
    EXPECT_EQ(a_Service.m_ui8ProjectilesInUse, 0);
    for (unsigned i = 0; i < CKSrvCollision::c_uPoolSize; ++i)
    {
        // The entries must be back in the order in which the pool was made, whatever order the
        // refused record had named.
        EXPECT_EQ(a_Service.m_aProjectiles[i].m_pVolume, a_Service.m_apPoolVolumes[i]);
    }
}

TEST_F(CSrvCollisionTest, LevelRecordsThatDoNotHoldTogetherFailAndLeaveTheServiceEmpty)
{
    for (int i = 0; i < 4; ++i)
    {
        Sphere(0.0f);
    }
    struct Case
    {
        char const* m_szWhat;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // record, the spheres and the owners and changes one thing.
        void (*m_pfBreak)(SLevelRecord&, std::deque<CKBoundingSphere>&, kcollision::COwner*);
    };
    // The level has three elements and three records, so 3 is the first index out of range, just
    // as 51 is one more than the pool holds. In the case of the shared record, asleep record 2
    // leads to record 1, which the awake list already holds.
    Case const cases[] = {
        {"51 projectiles in use", [](SLevelRecord& l, auto&, auto*) { l.m_u8InUse = 51; }},
        {"a target of 17 volumes",
         [](SLevelRecord& l, auto& s, auto*) { l.m_Targets[0] = std::vector<IKSerializable*>(17, &s[0]); }},
        {"a target volume that is none", [](SLevelRecord& l, auto&, auto*) { l.m_Targets[1][1] = nullptr; }},
        {"a target volume that is no volume", [](SLevelRecord& l, auto&, auto* o) { l.m_Targets[1][0] = &o[0]; }},
        {"a pool volume that is no projectile", [](SLevelRecord& l, auto& s, auto*) { l.m_Pool[7] = &s[0]; }},
        {"a pool volume named twice", [](SLevelRecord& l, auto&, auto*) { l.m_Pool[7] = l.m_Pool[3]; }},
        {"a pair volume that is none", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_pV2 = nullptr; }},
        {"a side-1 element past the elements", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[0].m_u16Element1 = 3; }},
        {"a side-2 element past the elements", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_u16Element2 = 3; }},
        {"a next past the records", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_u16Next = 3; }},
        {"a skip past the records", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[1].m_u16Skip = 3; }},
        {"a back past the records", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[1].m_u16Back = 3; }},
        {"an awake head past the records", [](SLevelRecord& l, auto&, auto*) { l.m_u16AwakeHead = 3; }},
        {"an asleep head past the records", [](SLevelRecord& l, auto&, auto*) { l.m_u16AsleepHead = 3; }},
        {"an awake list that loops", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[1].m_u16Next = 0; }},
        {"an asleep list that loops", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_u16Next = 2; }},
        {"both lists sharing a record", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_u16Next = 1; }},
        {"an awake skip that goes back",
         [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[1].m_u16Skip = 0; }},
        {"an awake skip out of the awake list", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[0].m_u16Skip = 2; }},
        {"a child whose gate is no gate", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[1].m_u16Back = 2; }},
        {"a pair of type 3", [](SLevelRecord& l, auto&, auto*) { l.m_Pairs[2].m_u16Flags |= 3; }},
    };
    SLevelRecord const sound = SmallLevel(m_Service, m_Spheres, m_aOwners);
    ASSERT_EQ(Load(sound), 1);
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Loaded again for every case, and with one projectile taken, so that the failing Load has
        // targets, pairs and an in-use count to clear. On a service that was already empty
        // ExpectEmpty would prove nothing.
        ASSERT_EQ(Load(sound), 1);
        m_Service.GetProjectile();
        SLevelRecord broken = sound;
        c.m_pfBreak(broken, m_Spheres, m_aOwners);
        EXPECT_EQ(Load(broken), 0);
        ExpectEmpty(m_Service);
        Run();  // an empty service runs
    }
    // Every strict prefix of a sound record fails the same way.
    kcollision::Bytes const bytes = sound.Write(m_Table);
    // Cuts the record at every shorter length, so a read that fails in any field, or between two
    // fields, has to end in the same empty state.
    KForEachStrictPrefix(bytes, [&](kcollision::Bytes const& a_Prefix, size_t a_uLength) {
        EXPECT_EQ(kcollision::LoadRecord(m_Service, a_Prefix, m_Table), 0) << a_uLength;
        ExpectEmpty(m_Service);
    });
    // The full bytes load after all those failures, so a refused record does not spoil the service
    // for the next one.
    EXPECT_EQ(kcollision::LoadRecord(m_Service, bytes, m_Table), 1);
    // Other passes read nothing and keep the level.
    CKTestMemFile other(kcollision::Bytes(3, 0xFF));
    // The file holds only three bytes of 0xFF, which could not make a level. The result 1 with the
    // position still at 0 shows that the pass returns without reading.
    EXPECT_EQ(m_Service.Load(&other, eSerializationActivePlayer), 1);
    EXPECT_EQ(other.m_uPosition, 0u);
    // Both passes are still due from the Load before, so the next Update will look for pairs to
    // wake and to put to sleep.
    EXPECT_EQ(m_Service.m_ui32PassFlags, uint32_t(CKSrvCollision::ePassWake | CKSrvCollision::ePassSleep));
    EXPECT_EQ(m_Service.m_ui16ContactCount, 3);
    // The global target pointer must follow the service's own array, and this pass must not have
    // reset it.
    EXPECT_EQ(g_aProjectileTarget, m_Service.m_pTargets);
}
}  // namespace
