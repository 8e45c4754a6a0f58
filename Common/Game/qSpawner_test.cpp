// The spawner: newest first, despawning at once or on request, requests made
// while processing, requests for objects already gone, and a spawner
// destroyed with objects left.
#include "Common/Game/qSpawner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Common/Game/qPositionedGo.h"

namespace
{
// Spawned objects that log their life and may act from their Destroy hook.
std::string g_sSpawnLog;

class qCSpawnTestObject : public qCSpawnable
{
public:
    qCSpawnTestObject(qCSpawnableSettings* a_pSettings, char a_cName) : qCSpawnable(a_pSettings), m_cName(a_cName) {}
    ~qCSpawnTestObject() override { g_sSpawnLog += std::string("~") + m_cName; }
    void Init(qCSpawnData const&) override { g_sSpawnLog += std::string("+") + m_cName; }
    void Destroy() override
    {
        // Still counted by nobody, no longer linked, scene still known.
        g_sSpawnLog += std::string("-") + m_cName + (m_pSpawner || IsLinked() ? "!" : "") + (m_pScene ? "s" : "");
        if (m_fOnDestroy)
            m_fOnDestroy();
    }

    char m_cName;
    std::function<void()> m_fOnDestroy;
};

struct SpawnerFixture : ::testing::Test
{
    SpawnerFixture() { g_sSpawnLog.clear(); }
    qCSpawnTestObject& Add(char a_cName)
    {
        qCSpawnTestObject* const p = new qCSpawnTestObject(&m_oSettings, a_cName);
        m_oSpawner.AddSpawnableObject(*p, m_oData);
        return *p;
    }
    std::string Listed() const
    {
        std::string s;
        for (qCSpawnable* p = m_oSpawner.m_oSpawned.GetFirst(); !qCTNodeList<qCSpawnable, 0>::IsEnd(p); p = p->GetNext())
            s += static_cast<qCSpawnTestObject*>(p)->m_cName;
        return s;
    }

    qCSpawnableSettings m_oSettings;
    qCSpawnData m_oData;
    qCSpawner m_oSpawner;
};
} // namespace

TEST_F(SpawnerFixture, NewestFirstAndDespawnAllInThatOrder)
{
    qCGameScene* const pScene = reinterpret_cast<qCGameScene*>(&m_oData);   // only compared
    m_oSpawner.m_pScene = pScene;
    qCSpawnTestObject& roA = Add('A');
    Add('B');
    Add('C');
    EXPECT_EQ(Listed(), "CBA");
    EXPECT_EQ(m_oSpawner.ComputeSpawned(), 3u);
    EXPECT_TRUE(m_oSpawner.IsNotEmpty());
    EXPECT_EQ(roA.m_pSpawner, &m_oSpawner);
    EXPECT_EQ(roA.m_pScene, pScene);
    EXPECT_EQ(roA.m_pSettings, &m_oSettings);
    EXPECT_EQ(g_sSpawnLog, "+A+B+C");
    g_sSpawnLog.clear();
    roA.Despawn(false);                                 // pending, dropped by DespawnAll
    m_oSpawner.DespawnAll();
    EXPECT_EQ(g_sSpawnLog, "-Cs~C-Bs~B-As~A");
    EXPECT_TRUE(m_oSpawner.IsEmpty());
    EXPECT_EQ(m_oSpawner.GetPendingCount(), 0u);
    m_oSpawner.ProcessDespawnRequest();                 // nothing left to reach
}

TEST_F(SpawnerFixture, DeferredAndImmediateDespawn)
{
    qCSpawnTestObject& roA = Add('A');
    qCSpawnTestObject& roB = Add('B');
    Add('C');
    g_sSpawnLog.clear();
    roA.Despawn(false);
    EXPECT_EQ(m_oSpawner.ComputeSpawned(), 3u);         // alive and counted until processed
    EXPECT_EQ(g_sSpawnLog, "");
    roB.Despawn(true);
    EXPECT_EQ(g_sSpawnLog, "-B~B");
    EXPECT_EQ(Listed(), "CA");
    m_oSpawner.ProcessDespawnRequest();
    EXPECT_EQ(g_sSpawnLog, "-B~B-A~A");
    EXPECT_EQ(Listed(), "C");

    // Through the settings; an object that has left asks nobody.
    qCSpawnable* const pPlain = m_oSpawner.SpawnObject(m_oSettings, m_oData);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->m_pSettings, &m_oSettings);
    EXPECT_EQ(m_oSpawner.ComputeSpawned(), 2u);
    qCSpawnData* const pData = m_oSettings.NewSpawnData();
    EXPECT_EQ(pData->GetClassId(), 205152173u);
    delete pData;
}

TEST_F(SpawnerFixture, RequestsThatOutliveTheirObjectAreDropped)
{
    // Each case: what the first processed object's Destroy hook does, and
    // what is left alive afterwards. The run must never reach a freed object.
    struct
    {
        char const* m_szCase;
        std::function<void(SpawnerFixture&, qCSpawnTestObject&, qCSpawnTestObject&)> m_fHook;
        std::string m_sLeft;
    } const aCases[] = {
        // A request made during processing is dropped: B stays.
        {"deferred from a hook", [](SpawnerFixture&, qCSpawnTestObject&, qCSpawnTestObject& a_roB) { a_roB.Despawn(false); }, "B"},
        // B is queued after A, and removed at once by A's hook.
        {"immediate from a hook", [](SpawnerFixture&, qCSpawnTestObject&, qCSpawnTestObject& a_roB) { a_roB.Despawn(true); }, ""},
        // Everything goes from A's hook, B's queued request with it.
        {"despawn all from a hook", [](SpawnerFixture& a_ro, qCSpawnTestObject&, qCSpawnTestObject&) { a_ro.m_oSpawner.DespawnAll(); }, ""},
        {"processing again from a hook",
         [](SpawnerFixture& a_ro, qCSpawnTestObject&, qCSpawnTestObject&) { a_ro.m_oSpawner.ProcessDespawnRequest(); }, ""},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        qCSpawnTestObject& roA = Add('A');
        qCSpawnTestObject& roB = Add('B');
        bool const bBQueued = r.m_sLeft.empty();
        roA.m_fOnDestroy = [this, &r, &roA, &roB] { r.m_fHook(*this, roA, roB); };
        roA.Despawn(false);
        if (bBQueued)
            roB.Despawn(false);
        m_oSpawner.ProcessDespawnRequest();
        EXPECT_EQ(Listed(), r.m_sLeft);
        EXPECT_EQ(m_oSpawner.GetPendingCount(), 0u);
        m_oSpawner.DespawnAll();
    }

    // Queued twice, then despawned at once: neither request survives it.
    qCSpawnTestObject& roA = Add('A');
    roA.Despawn(false);
    roA.Despawn(false);
    EXPECT_EQ(m_oSpawner.GetPendingCount(), 1u);
    roA.Despawn(true);
    EXPECT_EQ(m_oSpawner.GetPendingCount(), 0u);
    m_oSpawner.ProcessDespawnRequest();
    EXPECT_TRUE(m_oSpawner.IsEmpty());
}

// An object despawned at once from inside its own code is destroyed then and
// leaves the list, but is freed only by a later processing or DespawnAll
// that finds it idle.
TEST_F(SpawnerFixture, ABusyObjectIsFreedOnceIdle)
{
    for (bool const bByDespawnAll : {false, true})
    {
        SCOPED_TRACE(bByDespawnAll ? "DespawnAll" : "processing");
        g_sSpawnLog.clear();
        qCSpawnTestObject& roA = Add('A');
        Add('B');
        ++roA.m_uBusyDepth;
        roA.Despawn(true);
        EXPECT_EQ(g_sSpawnLog, "+A+B-A");
        EXPECT_EQ(Listed(), "B");
        m_oSpawner.ProcessDespawnRequest();                 // still busy: kept
        EXPECT_EQ(g_sSpawnLog, "+A+B-A");
        --roA.m_uBusyDepth;
        if (bByDespawnAll)
            m_oSpawner.DespawnAll();
        else
            m_oSpawner.ProcessDespawnRequest();
        EXPECT_EQ(g_sSpawnLog, bByDespawnAll ? "+A+B-A-B~B~A" : "+A+B-A~A");
        m_oSpawner.DespawnAll();
    }
    // A spawner that goes with an object still busy: inside the Destroy of an
    // object that another spawner despawns (a component of a despawned
    // entity), it hands the object to that spawner; outside any despawn it
    // leaves it to any spawner. Either is freed once idle, at the latest by a
    // DespawnAll (the level's end).
    struct
    {
        char const* m_szWhat;
        bool m_bInsideDespawn, m_bByDespawnAll;
    } const aGone[] = {{"inside a despawn, the heir's DespawnAll", true, true},
                       {"outside, any processing", false, false},
                       {"outside, any DespawnAll", false, true}};
    for (auto const& c : aGone)
    {
        SCOPED_TRACE(c.m_szWhat);
        g_sSpawnLog.clear();
        qCSpawnTestObject* const p = new qCSpawnTestObject(&m_oSettings, 'C');
        auto pInner = std::make_unique<qCSpawner>();
        pInner->AddSpawnableObject(*p, m_oData);
        ++p->m_uBusyDepth;
        if (c.m_bInsideDespawn)
        {
            qCSpawnTestObject& roOwner = Add('O');
            roOwner.m_fOnDestroy = [&pInner] { pInner.reset(); };
            roOwner.Despawn(true);
        }
        else
            pInner.reset();
        std::string const sGone = c.m_bInsideDespawn ? "+C+O-O-C~O" : "+C-C";
        EXPECT_EQ(g_sSpawnLog, sGone);
        qCSpawner oOther;
        oOther.ProcessDespawnRequest();                     // still busy
        EXPECT_EQ(g_sSpawnLog, sGone);
        --p->m_uBusyDepth;
        if (c.m_bInsideDespawn)
        {
            oOther.ProcessDespawnRequest();
            EXPECT_EQ(g_sSpawnLog, sGone) << "the heir's, not anyone's";
            m_oSpawner.DespawnAll();
        }
        else if (c.m_bByDespawnAll)
            oOther.DespawnAll();
        else
            oOther.ProcessDespawnRequest();
        EXPECT_EQ(g_sSpawnLog, sGone + "~C");
    }
}

TEST(qSpawner, DestroyedWithObjectsLeftDespawnsThem)
{
    g_sSpawnLog.clear();
    qCSpawnableSettings oSettings;
    qCSpawnData oData;
    {
        qCSpawner oSpawner;
        oSpawner.AddSpawnableObject(*new qCSpawnTestObject(&oSettings, 'A'), oData);
        oSpawner.AddSpawnableObject(*new qCSpawnTestObject(&oSettings, 'B'), oData);
        oSpawner.m_oSpawned.GetFirst()->Despawn(false);
    }
    EXPECT_EQ(g_sSpawnLog, "+A+B-B~B-A~A");
}

TEST(qSpawner, Registrations)
{
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szLabel;
    } const aCases[] = {
        {qCTRegisterClass<qCSpawner>::ms_pMetaClass, 205236841, "qCSpawner"},
        {qCTRegisterClass<qCSpawnable>::ms_pMetaClass, 205152170, "qCSpawnable"},
        {qCTRegisterClass<qCSpawnData>::ms_pMetaClass, 205152173, "Spawn Data"},
        {qCTRegisterClass<qCSpawnableSettings>::ms_pMetaClass, 205152176, "Spawnable Settings"},
    };
    for (auto const& r : aCases)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion(), qMakeClassVersion(1, 0)) << r.m_szLabel;
    }
    // The settings resolve game-object pointers through their owner.
    qCSpawnableSettings oSettings;
    EXPECT_EQ(oSettings.GetActualOwner(), nullptr);
    qCDummyGo oOwner;
    oSettings.SetGoOwner(&oOwner);
    EXPECT_EQ(oSettings.m_pGoOwner, &oOwner);
    EXPECT_EQ(oSettings.GetActualOwner(), static_cast<qIGoPtrOwner*>(&oOwner));
}
