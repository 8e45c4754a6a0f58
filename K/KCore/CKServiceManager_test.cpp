// The service manager with recording services at (1, 2) and (1, 3) beside the
// real life and beacon services: creation order, the running list a level gives, and
// which events reach which services.
#include "K/KCore/CKServiceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"

namespace
{
// The recording services append their id and the call's name to this shared log, and the tests
// compare it whole, which checks the order of calls and the absence of others. The fixture
// registers the classes, then lets the manager create them; LoadList afterwards feeds it a level
// list built in memory, whose handles select entries the test has put in m_Objects. The life
// service writes nothing here, so it shows in id lists but not in the log.
std::vector<std::string> s_LogServiceManager;

// The id is part of the type, so each instantiation is a class of its own and its entries stay
// apart, as in 2.Update and 3.Update. Calls not overridden here, such as Start, leave no entry.
template <unsigned TId>
class TService : public TKTestClass<1, TId, IKService>
{
public:
    std::string Name(char const* a_szCall) const { return std::to_string(TId) + "." + a_szCall; }
    int InitializeService() override
    {
        s_LogServiceManager.push_back(Name("InitializeService"));
        return 1;
    }
    void DestroyService() override { s_LogServiceManager.push_back(Name("DestroyService")); }
    void Update(IKTime*) override { s_LogServiceManager.push_back(Name("Update")); }
    void Pause() override { s_LogServiceManager.push_back(Name("Pause")); }
};

// The clock stands still at 0; the tests only move the state through Start, Pause and Resume,
// which is what the manager's Update looks at.
class CTestTime : public IKTime
{
public:
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

class CServiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_World.Register<TService<2>>();
        m_World.Register<TService<3>>();
        // Services of the higher libraries this program links are not this test's.
        SKClassVector* pServices = m_World.m_Factory.GetClassVector(1);
        // Entries are indexed by class id, so starting at 4 spares life and the two recorders. It
        // must precede InitializeModule, which creates whatever is registered at that moment.
        for (uint32_t id = 4; id < pServices->m_u32Count; ++id)
        {
            pServices->m_pEntries[id].m_pCreate = nullptr;
        }
        // Cleared before the creation, not after, so that the InitializeService entries remain for
        // the first test while those of an earlier test's teardown go.
        s_LogServiceManager.clear();
        ASSERT_EQ(m_Manager.InitializeModule(nullptr), 1);
    }
    // A level's service list through a loading interface whose handles index m_Objects.
    int LoadList(std::vector<uint32_t> const& a_Handles, uint32_t a_u32Count)
    {
        CKTestMemFile file({}, &m_Loading);
        // The count is written independently of the handles, so a test can announce more entries
        // than the file holds.
        file.Write(&a_u32Count, 4);
        for (uint32_t u32Handle : a_Handles)
        {
            file.Write(&u32Handle, 4);
        }
        file.Seek(0, IKFile::eSeekBegin);
        m_Loading.m_pObjects = &m_Objects;
        return m_Manager.Load(&file, eSerializationLevel);
    }
    std::vector<unsigned> RunningIds() const
    {
        std::vector<unsigned> ids;
        for (IKService* p = m_Manager.m_pFirstService; p; p = p->m_pNext)
        {
            ids.push_back(p->GetClassID());
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the manager deletes its services while the world
    // they were created in still exists.
    CKTestWorld m_World;
    CKServiceManager m_Manager;
    CKTestLoadingInterface m_Loading;
    std::vector<IKSerializable*> m_Objects;
};

TEST_F(CServiceManagerTest, CreatesEveryServiceInAscendingIdAndFindsThemWhetherRunningOrNot)
{
    // Life, then the two recording services (SetUp leaves out the higher libraries' services).
    ASSERT_EQ(m_Manager.m_u32Count, 3u);
    for (unsigned i = 0; i < m_Manager.m_u32Count; ++i)
    {
        EXPECT_EQ(m_Manager.m_ppServices[i]->GetClassID(), i + 1);
    }
    EXPECT_EQ(s_LogServiceManager, (std::vector<std::string>{"2.InitializeService", "3.InitializeService"}));
    auto* pLife = dynamic_cast<CKServiceLife*>(m_Manager.FindService(1));
    ASSERT_NE(pLife, nullptr);
    EXPECT_EQ(pLife->m_i32State, CKServiceLife::eStopped);
    EXPECT_EQ(pLife->m_i32Priority, 120);
    EXPECT_EQ(m_World.m_pPages->GetServiceLife(), pLife);
    EXPECT_EQ(m_Manager.FindService(5), nullptr);
    EXPECT_EQ(m_Manager.m_pFirstService, nullptr);

    IKSerializable** ppOut = nullptr;
    IKSerializable* pFound = nullptr;
    ppOut = &pFound;
    EXPECT_FALSE(m_World.m_pPages->FindNonRecreableInstances(1, 3, 1, ppOut));  // no service manager yet
    m_World.m_pPages->SetServiceManager(&m_Manager);
    EXPECT_TRUE(m_World.m_pPages->FindNonRecreableInstances(1, 3, 1, ppOut));
    EXPECT_EQ(pFound, m_Manager.FindService(3));
    EXPECT_FALSE(m_World.m_pPages->FindNonRecreableInstances(1, 5, 1, ppOut));
    // Withdrawn here because m_Manager is destroyed before m_World, whose pages would otherwise
    // keep a pointer to it.
    m_World.m_pPages->SetServiceManager(nullptr);

    s_LogServiceManager.clear();
    // Called explicitly so that its log can be checked; the manager's destructor calls it again
    // and finds nothing left.
    m_Manager.DestroyModule();
    EXPECT_EQ(s_LogServiceManager, (std::vector<std::string>{"2.DestroyService", "3.DestroyService"}));
    EXPECT_EQ(m_World.m_pPages->GetServiceLife(), nullptr);
}

TEST_F(CServiceManagerTest, TheLevelsListRunsInItsOrderOnlyWhileTheTimeRuns)
{
    // The order 3, 1, 2 differs from the ascending creation order, so a manager that walked its
    // array instead of the list would fail.
    m_Objects = {m_Manager.FindService(3), m_Manager.FindService(1), m_Manager.FindService(2)};
    ASSERT_EQ(LoadList({0, 1, 2}, 3), 1);
    EXPECT_EQ(RunningIds(), (std::vector<unsigned>{3, 1, 2}));

    CTestTime time;
    s_LogServiceManager.clear();
    time.Start();
    m_Manager.Update(&time);
    EXPECT_EQ(s_LogServiceManager, (std::vector<std::string>{"3.Update", "2.Update"}));

    s_LogServiceManager.clear();
    time.Pause();
    // The paused Update must add nothing while the Pause event still gets through; the single
    // comparison below checks both.
    m_Manager.Update(&time);
    m_Manager.Pause();
    EXPECT_EQ(s_LogServiceManager, (std::vector<std::string>{"3.Pause", "2.Pause"}));

    // A second level replaces the list; one without service 3 leaves it created but idle.
    ASSERT_EQ(LoadList({2}, 1), 1);
    time.Resume();
    s_LogServiceManager.clear();
    m_Manager.Update(&time);
    EXPECT_EQ(s_LogServiceManager, (std::vector<std::string>{"2.Update"}));
    EXPECT_NE(m_Manager.FindService(3), nullptr);
}

TEST_F(CServiceManagerTest, ABadListFailsAndLeavesNothingRunning)
{
    CKCoreManager notAService;
    m_Objects = {m_Manager.FindService(3), m_Manager.FindService(2), &notAService};
    struct Case
    {
        char const* m_szWhat;
        std::vector<uint32_t> m_Handles;
        uint32_t m_u32Count;
    };
    // Handle 0 is service 3, handle 1 service 2 and handle 2 the core manager. In the case {0, 2}
    // service 3 is already linked when the second entry fails, so Load has to undo a partial list.
    // In the last case 0x40000000 handles of 4 bytes make 0x100000000 bytes, which is 0 in 32 bits
    // and would slip past a size check done in that width.
    const Case cases[] = {
        {"a service listed twice would loop the list", {0, 1, 0}, 3},
        {"an object that is no service", {0, 2}, 2},
        {"a null entry", {0xFFFFFFFF}, 1},
        {"fewer entries than counted", {0, 1}, 3},
        {"a count beyond the file", {0}, 0x40000000},
    };
    for (Case const& c : cases)
    {
        // A valid list comes first, so the null head checked below shows that the failed Load
        // cleared it, not that it was empty all along.
        ASSERT_EQ(LoadList({0}, 1), 1);
        EXPECT_EQ(LoadList(c.m_Handles, c.m_u32Count), 0) << c.m_szWhat;
        EXPECT_EQ(m_Manager.m_pFirstService, nullptr) << c.m_szWhat;
    }
    // Other file kinds read nothing.
    CKTestMemFile empty;
    // Reading a count from an empty file would fail with 0, so the answer 1 shows that no read was
    // tried.
    EXPECT_EQ(m_Manager.Load(&empty, eSerializationGame), 1);
}
}  // namespace
