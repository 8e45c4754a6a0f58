// The projectiles service and the projectile types' base, with a type of the
// test's own that logs what it is asked: the drive of each frame, a kill that
// moves the last projectile into the freed number, Stop, and the level
// records of the service and of the type.
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace
{
using kprojectiles::CTestProjectileType;
// Bound to the same log that CTestProjectileType writes to. It is shared by all tests in the
// program, so the fixture clears it in SetUp.
std::vector<std::string>& s_Log = kprojectiles::Log();

class CClock : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

class CSrvProjectilesTest : public ::testing::Test
{
protected:
    void SetUp() override { s_Log.clear(); }
    // Builds a level record in memory, the count byte followed by four bytes for each handle, and
    // loads the service from it. The handles are resolved through m_Table, and m_uRead keeps how
    // far the file was read.
    int Load(std::vector<uint32_t> const& a_Handles, ESerializationType a_eType = eSerializationLevel,
             size_t a_uCut = 0)
    {
        std::vector<unsigned char> bytes = {uint8_t(a_Handles.size())};
        for (uint32_t u : a_Handles)
        {
            unsigned char const* p = reinterpret_cast<unsigned char const*>(&u);
            bytes.insert(bytes.end(), p, p + 4);
        }
        // The cut comes after the count byte is written, so the record promises more than it
        // holds. Two handles make 9 bytes: a cut of 2 breaks the second reference and a cut of 8
        // leaves only the count.
        bytes.resize(bytes.size() - a_uCut);
        CKTestLoadingInterface loading;
        loading.m_pObjects = &m_Table;
        CKTestMemFile file(bytes, &loading);
        int iResult = m_Service.Load(&file, a_eType);
        m_uRead = file.m_uPosition;
        return iResult;
    }

    // Declared before the service, whose constructor and destructor use the yellow pages; members
    // are destroyed in reverse order, so the pages are still there at the end.
    CKTestWorld m_World;
    CKSrvProjectiles m_Service;
    // Three active projectiles of which the first is doomed, so a kill has to move another one
    // into its number. m_B dooms its last one, where nothing is left to move.
    CTestProjectileType m_A{{10, 11, 12}, {10}};
    CTestProjectileType m_B{{20, 21}, {21}};
    TKTestClass<13, 903, IKSerializable> m_NotAType;
    std::vector<IKSerializable*> m_Table = {&m_A, &m_B, &m_NotAType};
    size_t m_uRead = 0;
};

TEST_F(CSrvProjectilesTest, PriorityAndPage)
{
    EXPECT_EQ(m_Service.m_i32Priority, 200);
    EXPECT_EQ(m_World.m_pPages->GetServiceProjectiles(), &m_Service);
    EXPECT_EQ(m_Service.MessageProc(0x0301, nullptr), 0u);
}

TEST_F(CSrvProjectilesTest, TheTypeListIsReadInTheLevelPassOnly)
{
    struct Case
    {
        char const* m_szWhat;
        std::vector<uint32_t> m_Handles;
        ESerializationType m_eType;
        size_t m_uCut;
        int m_iResult;
        std::vector<IKProjectileType*> m_Types;
    };
    std::vector<Case> const cases = {
        {"two types", {0, 1}, eSerializationLevel, 0, 1, {&m_A, &m_B}},
        {"no type", {}, eSerializationLevel, 0, 1, {}},
        {"another pass reads nothing", {0, 1}, eSerializationActivePlayer, 0, 1, {}},
        {"a missing type", {0, 0xFFFFFFFF}, eSerializationLevel, 0, 0, {}},
        {"an object that is no type", {2, 0}, eSerializationLevel, 0, 0, {}},
        {"a reference cut short", {0, 1}, eSerializationLevel, 2, 0, {}},
        {"a count with no references", {0, 1}, eSerializationLevel, 8, 0, {}},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Each case starts from an empty list, since a pass that reads nothing would also leave an
        // earlier list in place.
        m_Service.Destroy();
        EXPECT_EQ(Load(c.m_Handles, c.m_eType, c.m_uCut), c.m_iResult);
        ASSERT_EQ(m_Service.m_ui8TypeCount, c.m_Types.size());
        EXPECT_EQ(m_Service.m_ppTypes == nullptr, c.m_Types.empty());
        for (size_t i = 0; i < c.m_Types.size(); ++i)
        {
            EXPECT_EQ(m_Service.m_ppTypes[i], c.m_Types[i]);
        }
        if (c.m_eType != eSerializationLevel)
        {
            // The file position proves that the pass was left before the count byte was read.
            EXPECT_EQ(m_uRead, 0u);
        }
    }
}

TEST_F(CSrvProjectilesTest, AKillVisitsTheSameNumberAgainWithTheLastProjectileMovedThere)
{
    ASSERT_EQ(Load({0, 1}), 1);
    CClock clock;
    clock.m_afDeltas[IKTime::eGame] = 0.25f;
    m_Service.Update(&clock);
    // Killing 10 moves 12 into number 0, so 12 is driven before 11 and each projectile is still
    // moved exactly once. Killing 21 at the last number ends the walk.
    EXPECT_EQ(s_Log, (std::vector<std::string>{
                         "move 10 0.25", "bound 10", "collide 10", "place 10", "kill 10",  //
                         "move 12 0.25", "bound 12", "collide 12", "place 12",             //
                         "move 11 0.25", "bound 11", "collide 11", "place 11",             //
                         "move 20 0.25", "bound 20", "collide 20", "place 20",             //
                         "move 21 0.25", "bound 21", "collide 21", "place 21", "kill 21",
                     }));
    EXPECT_EQ(m_A.m_ui8ActiveCount, 2);
    EXPECT_EQ(m_B.m_ui8ActiveCount, 1);
}

TEST_F(CSrvProjectilesTest, StopAndRestartKillUntilEveryCountIsZero)
{
    ASSERT_EQ(Load({0, 1}), 1);
    m_Service.Stop();
    // Stop always kills number 0. After 10 goes, 12 takes its place, and after that 11.
    EXPECT_EQ(s_Log, (std::vector<std::string>{"kill 10", "kill 12", "kill 11", "kill 20", "kill 21"}));
    EXPECT_EQ(m_A.m_ui8ActiveCount, 0);
    EXPECT_EQ(m_B.m_ui8ActiveCount, 0);
    // The type is refilled by hand: the ids and the active count must agree, since the service
    // goes by the count alone.
    m_A.m_Ids = {30};
    m_A.m_ui8ActiveCount = 1;
    s_Log.clear();
    m_Service.Restart();
    EXPECT_EQ(s_Log, std::vector<std::string>{"kill 30"});
    // A type whose kill frees nothing does not hold Stop or the drive for ever.
    m_A.m_Ids = {40};
    m_A.m_ui8ActiveCount = 1;
    m_A.m_Doomed = {40};
    m_A.m_bKillsNothing = true;
    s_Log.clear();
    // The count stays at 1 after the kill, so Stop breaks out after one try and the drive steps on
    // to the next number. That gives one kill line from each.
    m_Service.Stop();
    m_Service.UpdateAllProjectiles(0.0f);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"kill 40", "move 40 0.00", "bound 40", "collide 40", "place 40",
                                               "kill 40"}));
}

TEST(IKProjectileTypeTest, LoadReadsCapacityAndFlagsWithNoProjectileActive)
{
    // Capacity 7, then the flags with the lowest byte first, then one byte that does not belong to
    // the record. A position of 5 after the load shows that the last byte was left alone.
    std::vector<unsigned char> const bytes = {7, 0x78, 0x56, 0x34, 0x12, 0xEE};
    CTestProjectileType type({1, 2, 3});
    // A value that Load has to overwrite with 1; the three ids given above likewise make the reset
    // of the active count visible.
    type.m_ui64Runtime = 99;
    CKTestMemFile file(bytes);
    ASSERT_EQ(type.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_uPosition, 5u);
    EXPECT_EQ(type.m_ui8Capacity, 7);
    EXPECT_EQ(type.m_ui32Flags, 0x12345678u);
    EXPECT_EQ(type.m_ui8ActiveCount, 0);
    EXPECT_EQ(type.m_ui64Runtime, 1u);
    // Other passes read nothing.
    CKTestMemFile other(bytes);
    CTestProjectileType untouched({1});
    EXPECT_EQ(untouched.Load(&other, eSerializationActivePlayer), 1);
    EXPECT_EQ(other.m_uPosition, 0u);
    EXPECT_EQ(untouched.m_ui8ActiveCount, 1);
    // Cuts the five-byte record at each shorter length, so the load must fail inside the capacity
    // as well as inside the flags.
    KForEachStrictPrefix(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5),
                         [](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
                             CTestProjectileType cut;
                             CKTestMemFile f(a_Prefix);
                             EXPECT_EQ(cut.Load(&f, eSerializationLevel), 0) << a_uLength;
                         });
    // Destroy frees what the derived type allocated.
    type.m_ppRecords = static_cast<void**>(std::malloc(3 * sizeof(void*)));
    type.m_pRecordBuffer = std::malloc(48);
    type.Destroy();
    EXPECT_EQ(type.m_ppRecords, nullptr);
    EXPECT_EQ(type.m_pRecordBuffer, nullptr);
}
}  // namespace
