// The level over a written level file (sectors 0-2, entry 1, streams for
// sectors 1 and 2): the first stream read on the calling thread, Update's
// attachment and announcements, airlock-driven changes on the loading
// thread, a load broken off, refused changes, the wait for a sector, Stop,
// and level data that fails the import.
#include "K/KCore/CKLevel.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KThread.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

namespace
{
// A stream object that notes the thread reading it and, while asked to,
// holds that thread until a break-off is asked or the test releases it (at
// most ten seconds).
class CLevelTestGate : public kwn::TItem<12, 902>
{
public:
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        s_bOnMainThread = IsMainThread();
        if (s_bHold)
        {
            s_bHolding = true;
            auto const tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!g_bBreakAsked && !s_bRelease && std::chrono::steady_clock::now() < tEnd)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return TItem::Load(a_pFile, a_eType);
    }
    static inline std::atomic<bool> s_bOnMainThread{false};
    static inline std::atomic<bool> s_bHold{false};
    static inline std::atomic<bool> s_bHolding{false};
    static inline std::atomic<bool> s_bRelease{false};
};

// The game manager: the scripted leader position, and the sector events the
// game loop forwards to it (main thread only).
class CLevelTestGame : public kwn::CGameManager
{
public:
    CVector3 GetLeaderPosition() override { return m_vLeader; }
    void PreSectorLoaded(int a_i) override { m_Events.push_back("PreSectorLoaded " + std::to_string(a_i)); }
    void SectorLoaded(int a_i) override { m_Events.push_back("SectorLoaded " + std::to_string(a_i)); }
    void SectorUnload(int a_i) override { m_Events.push_back("SectorUnload " + std::to_string(a_i)); }
    void PostSectorUnload(int a_i) override { m_Events.push_back("PostSectorUnload " + std::to_string(a_i)); }
    std::vector<std::string> Take() { return std::exchange(m_Events, {}); }

    CVector3 m_vLeader{100, 100, 100};  // in no airlock
    std::vector<std::string> m_Events;
};

using LevelTestStrings = std::vector<std::string>;
using CLevelTestEvent = TKTestClass<12, 903, CKComparedData>;  // what a trigger starter raises

class CSectorStreamTest : public ::testing::Test
{
protected:
    CSectorStreamTest()
    {
        kwn::Logging() = true;
        CLevelTestGate::s_bHold = false;
        CLevelTestGate::s_bHolding = false;
        CLevelTestGate::s_bRelease = false;
        m_W.m_World.Register<CLevelTestGate>();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        pPages->SetTrcManager(&m_Trc);
        m_Loop.SetGameManager(&m_Game);
        for (int i = 0; i < 4; ++i)
        {
            m_aItems[i].m_u32Value = uint32_t(101 + i);
        }
        WriteLevel(kwn::LevelData({&m_aSectors[0], &m_aSectors[1], &m_aSectors[2]}, 1, 0));
    }
    ~CSectorStreamTest() override
    {
        m_W.m_Loading.UnloadStream(-1);  // before the level goes
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetTrcManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
    }
    // Sector 1's airlock leads into 2 from x in [10, 12]; sector 2's back
    // into 1 from x in [-12, -10]. Stream n holds an item and a gate.
    void WriteLevel(kwn::Writer a_Level)
    {
        auto Sector = [this](uint16_t a_u16Number, std::vector<IKSerializable*> a_Sas) {
            kwn::SSectorData data;
            data.m_pRoot = &m_Graphic.m_aRoots[a_u16Number];
            data.m_u16Number = a_u16Number;
            data.m_u16Flags = 0x8001;  // bit 0 is dropped
            data.m_Sas = std::move(a_Sas);
            data.m_u32StartTriggers = a_u16Number;
            data.m_u32EndTriggers = 1;
            return kwn::SObject(&m_aSectors[a_u16Number], kwn::SectorData(data));
        };
        kwn::SLevelClass roots(11, 2, 0);
        roots.m_Level = {{&m_Graphic.m_aRoots[0]}, {&m_Graphic.m_aRoots[1]}, {&m_Graphic.m_aRoots[2]}};
        kwn::SLevelClass sectors(12, 4);
        sectors.m_Level = {Sector(0, {}), Sector(1, {&m_aSas[0]}), Sector(2, {&m_aSas[1]})};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, std::move(a_Level)}};
        kwn::SLevelClass sas(12, 17);
        sas.m_Level = {{&m_aSas[0], kwn::SasData(2, 1, {10, -1, -1}, {12, 1, 1}, {8, -1, -1}, {9, 1, 1})},
                       {&m_aSas[1], kwn::SasData(1, 2, {-12, -1, -1}, {-10, 1, 1}, {-9, -1, -1}, {-8, 1, 1})}};
        kwn::SLevelClass items(12, 900);
        items.m_Streams[0] = {{&m_aItems[0]}};
        items.m_Streams[1] = {{&m_aItems[1]}};
        kwn::SLevelClass gates(12, 902);
        gates.m_Streams[0] = {{&m_aGates[0]}};
        gates.m_Streams[1] = {{&m_aGates[1]}};
        kwn::CLevelWriter writer({roots, sectors, level, sas, items, gates});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
        m_W.Put("LVL003\\STR03_00.KWN", writer.Stream(0));
        m_Stream1 = writer.Stream(1);
        m_W.Put("LVL003\\STR03_01.KWN", m_Stream1);
    }
    void Import()
    {
        ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
        ASSERT_EQ(m_Level.m_ui32NbSectors, 3u);
        // Each sector's triggers get one event each, to see them fire.
        for (uint32_t i = 0; i < 3; ++i)
        {
            CKSector* pSector = m_Level.GetSector(int(i));
            pSector->m_oStartLoadingTrigger.m_ppEvents = &m_apStartEvents[i];
            pSector->m_oStartLoadingTrigger.m_ui32Count = 1;
            pSector->m_oEndLoadingTrigger.m_ppEvents = &m_apEndEvents[i];
            pSector->m_oEndLoadingTrigger.m_ui32Count = 1;
            m_apStartEvents[i] = &m_aStartEvents[i];
            m_apEndEvents[i] = &m_aEndEvents[i];
            m_aStartEvents[i].m_u32Descriptor = CKComparedData::eSourceEvent << 2;
            m_aEndEvents[i].m_u32Descriptor = CKComparedData::eSourceEvent << 2;
        }
    }
    // The initial sector read, the level started and its first frame run.
    void Begin()
    {
        Import();
        m_Level.LoadInitialSector(CKLevel::c_i32NoSector);
        m_Level.Start();
        m_Level.Update(nullptr);
        ASSERT_EQ(m_Level.m_i32CurrentSector, 1);
        m_Game.Take();
        m_Graphic.m_Calls.clear();
    }
    // Frames until a_Done, at most ten seconds of them.
    bool UpdateUntil(std::function<bool()> const& a_Done)
    {
        auto const tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!a_Done() && std::chrono::steady_clock::now() < tEnd)
        {
            m_Level.Update(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return a_Done();
    }
    bool WaitFor(std::function<bool()> const& a_Done)
    {
        auto const tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!a_Done() && std::chrono::steady_clock::now() < tEnd)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return a_Done();
    }
    uint32_t StreamState(int a_iStream) const { return m_W.m_Loading.m_aui32StreamState[a_iStream]; }
    bool Fired(CKComparedData const& a_Data) const { return (a_Data.m_ui8EventFlags & 1) != 0; }

    kwn::CLoadingWorld m_W;
    kwn::Bytes m_Stream1;  // sector 2's stream as written
    kwn::CGraphic m_Graphic;
    CKLevel m_Level;
    CKGameLoop m_Loop;
    CKTrcManager m_Trc;
    CLevelTestGame m_Game;
    CKSector m_aSectors[3];  // what the writer writes for the sectors
    CKSas m_aSas[2];
    kwn::CItem m_aItems[4];
    CLevelTestGate m_aGates[2];
    CLevelTestEvent m_aStartEvents[3];
    CLevelTestEvent m_aEndEvents[3];
    CKComparedData* m_apStartEvents[3] = {};
    CKComparedData* m_apEndEvents[3] = {};
};

TEST_F(CSectorStreamTest, TheFirstSectorIsReadAtOnceAndAttachedByTheFirstUpdate)
{
    Import();
    EXPECT_EQ(m_Level.GetNumEntrySector(), 1);
    EXPECT_EQ(m_W.m_World.m_pPages->GetCommunSectorRootNode<IKSerializable>(), &m_Graphic.m_aRoots[0]);
    EXPECT_EQ(m_Level.m_i32CurrentSector, 0);
    EXPECT_EQ(m_Level.m_i32LoadingSector, 0);
    EXPECT_EQ(m_Level.GetSector(1)->m_ui16Flags, 0x8000) << "bit 0 is dropped on reading";
    EXPECT_TRUE(m_Level.GetSector(0)->IsLoadedAccessor(0));

    m_Level.LoadInitialSector(CKLevel::c_i32NoSector);
    // Read and ended on this thread before the call returned.
    EXPECT_TRUE(CLevelTestGate::s_bOnMainThread);
    EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    ASSERT_TRUE(KTryWaitSemaphore(m_W.m_Loading.m_oStreamSemaphore, 0)) << "signalled before the return";
    KSignalSemaphore(m_W.m_Loading.m_oStreamSemaphore);  // back, for Update to take
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamLoaded));
    EXPECT_EQ(m_Level.m_i32CurrentSector, 1);
    EXPECT_EQ(m_Level.m_i32LoadingSector, CKLevel::c_i32NoSector);
    EXPECT_TRUE(Fired(m_aStartEvents[1]));
    EXPECT_TRUE(Fired(m_aEndEvents[1]));
    EXPECT_EQ(m_W.m_Host.Events(), (LevelTestStrings{"loaded 3", "sector 1"}));
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(nullptr), m_Level.GetSector(0)) << "not attached yet";
    EXPECT_TRUE(m_Graphic.m_Calls.empty());

    m_Level.Start();
    EXPECT_EQ(m_Level.m_ui8ChangeFlags, 3);
    m_Level.Update(nullptr);
    EXPECT_EQ(m_Graphic.m_Calls, (LevelTestStrings{"attach 1", "matrices", "matrices"}));
    EXPECT_TRUE(m_Graphic.m_aRoots[1].m_bAttached);
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"PreSectorLoaded 0", "SectorLoaded 0", "PreSectorLoaded 1", "SectorLoaded 1"}));
    EXPECT_EQ(m_Level.GetSector(0)->m_ui16Flags, 0x8001) << "loaded, bit 1 gone";
    EXPECT_EQ(m_Level.GetSector(1)->m_ui16Flags, 0x8001);
    EXPECT_EQ(m_Level.GetSector(2)->m_ui16Flags, 0x8002) << "started, never announced";
    EXPECT_EQ(m_Level.m_ui8ChangeFlags, 0);
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(nullptr), m_Level.GetSector(1));
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(m_Level.GetSector(1)), m_Level.GetSector(0));
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(m_Level.GetSector(0)), nullptr);
    // Numbers read from data do not steer the walk: a sector 0 numbered otherwise still ends it, a streamed sector
    // numbered 0 still leads to sector 0.
    uint16_t const u16Common = m_Level.GetSector(0)->m_ui16Number, u16Streamed = m_Level.GetSector(1)->m_ui16Number;
    m_Level.GetSector(0)->m_ui16Number = 0xFFFF;
    m_Level.GetSector(1)->m_ui16Number = 0;
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(m_Level.GetSector(1)), m_Level.GetSector(0));
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(m_Level.GetSector(0)), nullptr);
    m_Level.GetSector(0)->m_ui16Number = u16Common;
    m_Level.GetSector(1)->m_ui16Number = u16Streamed;

    // A frame with nothing new announces nothing; Restart marks the announced ones.
    m_Level.Update(nullptr);
    EXPECT_TRUE(m_Game.Take().empty());
    m_Level.Restart();
    EXPECT_EQ(m_Level.GetSector(1)->m_ui16Flags, 0x8005);
    EXPECT_EQ(m_Level.GetSector(2)->m_ui16Flags, 0x8002);
}

TEST_F(CSectorStreamTest, TheLeaderInAnAirlockStreamsTheNextSectorOnTheLoadingThread)
{
    Begin();
    m_Game.m_vLeader = {11, 0, 0};  // sector 1's airlock box toward 2
    CLevelTestGate::s_bHold = true;  // the load in flight while its start is checked
    m_Level.Update(nullptr);
    ASSERT_TRUE(WaitFor([] { return CLevelTestGate::s_bHolding.load(); }));
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"SectorUnload 1", "PostSectorUnload 1"}));
    EXPECT_EQ(m_Graphic.m_Calls, LevelTestStrings{"detach 1"});
    EXPECT_FALSE(m_Graphic.m_aRoots[1].m_bAttached);
    EXPECT_EQ(m_Level.m_i32WantedSector, 2);
    EXPECT_TRUE(Fired(m_aStartEvents[2]));
    EXPECT_NE(m_W.m_Loading.m_pLoadingThread, pthread_t(0)) << "started on a joinable thread";
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_FALSE(m_Level.GetSector(1)->IsLoadedAccessor(0));

    CLevelTestGate::s_bRelease = true;
    ASSERT_TRUE(UpdateUntil([this] { return m_Graphic.m_aRoots[2].m_bAttached; }));
    EXPECT_FALSE(CLevelTestGate::s_bOnMainThread);
    EXPECT_EQ(m_W.m_Host.Events(), (LevelTestStrings{"loaded 3", "sector 1", "sector 0", "sector 2 from another thread"}));
    EXPECT_TRUE(Fired(m_aEndEvents[2]));
    // A trigger reading sector 2's end-load event fires at the frame's
    // evaluation after the load, once; Reset takes back what Activate raised.
    CKComparedData yes;
    yes.m_u32Descriptor = eValueBool | CKComparedData::eSourceConstant << 2;
    yes.m_uConstant.m_au8[0] = 1;
    CKComparator onEndLoad;
    onEndLoad.m_u32Flags = CKComparedData::eOpEqual << 1;
    onEndLoad.m_pLeft = &m_aEndEvents[2];
    onEndLoad.m_pRight = &yes;
    EXPECT_TRUE(onEndLoad.Evaluate());
    EXPECT_FALSE(onEndLoad.Evaluate());
    m_Level.GetSector(2)->m_oEndLoadingTrigger.Activate();
    m_Level.GetSector(2)->m_oEndLoadingTrigger.Reset();
    EXPECT_FALSE(onEndLoad.Evaluate());
    EXPECT_EQ(m_Level.m_i32WantedSector, CKLevel::c_i32NoSector);
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"PreSectorLoaded 2", "SectorLoaded 2"}));
    EXPECT_EQ(StreamState(1), uint32_t(CKLoadingManager::eStreamLoaded));
    EXPECT_EQ(m_Level.GetNextLoadedSectorReverse(nullptr), m_Level.GetSector(2));

    // Still in sector 1's box: sector 2 does not know it, nothing changes.
    m_Level.Update(nullptr);
    EXPECT_TRUE(m_Game.Take().empty());
    m_Level.Stop();
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"SectorUnload 2", "PostSectorUnload 2", "SectorUnload 0", "PostSectorUnload 0"}));
    EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    EXPECT_EQ(s_ui32OtherThreadExist, 0u);
}

TEST_F(CSectorStreamTest, AChangeDuringALoadBreaksItOffAndLoadsTheWantedSector)
{
    Begin();
    m_Level.ChangeSector(0, false);  // the common sector only: nothing loads
    EXPECT_EQ(m_Level.m_i32CurrentSector, 0);
    EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"SectorUnload 1", "PostSectorUnload 1"}));

    CLevelTestGate::s_bHold = true;
    m_Level.ChangeSector(2, false);
    ASSERT_TRUE(WaitFor([] { return CLevelTestGate::s_bHolding.load(); }));
    kwn::Log().clear();  // the loading thread waits: nothing writes the log now
    CLevelTestGate::s_bHold = false;
    m_Level.ChangeSector(2, false);  // the loading sector: nothing
    EXPECT_EQ(m_Level.m_i32LoadingSector, 2);
    m_aStartEvents[1].m_ui8EventFlags = 0;
    m_Level.ChangeSector(1, false);
    // The broken load has ended before the new one started: the stream
    // unloaded, the end trigger fired, the sector not current.
    EXPECT_EQ(StreamState(1), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_TRUE(Fired(m_aEndEvents[2])) << "fired for a broken load too";
    EXPECT_TRUE(Fired(m_aStartEvents[1]));
    ASSERT_TRUE(UpdateUntil([this] { return m_Graphic.m_aRoots[1].m_bAttached; }));
    // The gate's object read, nothing post-loaded, the instances destroyed;
    // then sector 1's stream read whole.
    EXPECT_EQ(kwn::Log(), (LevelTestStrings{"Load 0/0", "Destroy 102", "Destroy 0", "Load 101/0", "Load 0/0", "PostLoad 101/0",
                                   "PostLoad 0/0"}));
    EXPECT_EQ(m_W.m_Host.Events(), (LevelTestStrings{"loaded 3", "sector 1", "sector 0", "sector 1 from another thread"}));
    EXPECT_EQ(m_Level.m_i32CurrentSector, 1);
    EXPECT_EQ(m_Level.m_i32WantedSector, CKLevel::c_i32NoSector);
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"PreSectorLoaded 1", "SectorLoaded 1"}));
}

TEST_F(CSectorStreamTest, RefusedChangesAndSectorsOutsideTheLevelDoNothing)
{
    Begin();
    m_Level.m_ui8ChangeFlags = 0;
    for (int iSector : {1, 3, -1, CKLevel::c_i32NoSector, 1000})
    {
        m_Level.ChangeSector(iSector, false);
        m_Level.WaitForSectorLoaded(iSector);
        EXPECT_EQ(m_Level.m_i32CurrentSector, 1) << iSector;
        EXPECT_EQ(m_Level.m_i32WantedSector, CKLevel::c_i32NoSector) << iSector;
        EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0)) << iSector;
    }
    EXPECT_EQ(m_Level.m_ui8ChangeFlags, 0);
    EXPECT_TRUE(m_Game.Take().empty());
    EXPECT_EQ(m_Trc.GetFirstPendingKey(), CKTrcManager::c_u32FreeKey);
    EXPECT_EQ(m_Level.GetSector(3), nullptr);
}

TEST_F(CSectorStreamTest, AnEntryOfZeroLoadsNoStream)
{
    WriteLevel(kwn::LevelData({&m_aSectors[0], &m_aSectors[1], &m_aSectors[2]}, 0, 0));
    Import();
    m_Level.LoadInitialSector(CKLevel::c_i32NoSector);
    m_Level.Start();
    m_Level.Update(nullptr);
    EXPECT_EQ(m_Level.m_i32CurrentSector, 0);
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"PreSectorLoaded 0", "SectorLoaded 0"}));
    EXPECT_EQ(m_Graphic.m_Calls, (LevelTestStrings{"matrices", "matrices"}));
    m_Level.Stop();
    EXPECT_EQ(m_Game.Take(), (LevelTestStrings{"SectorUnload 0", "PostSectorUnload 0"}));
}

TEST_F(CSectorStreamTest, MessagesAndTheWaitReachTheSectorThroughTheRequirementManager)
{
    Begin();
    EXPECT_EQ(m_Level.GetSector(2)->MessageProc(0x1234, nullptr), 1u);
    EXPECT_EQ(m_Level.GetSector(2)->MessageProc(0x1200, nullptr), 0u);  // a change to 2
    EXPECT_EQ(m_Level.m_i32LoadingSector, 2);
    ASSERT_TRUE(UpdateUntil([this] { return m_Level.GetSector(2)->IsLoadedAccessor(0); }));

    // With the events on, the wait holds this thread in the requirement
    // manager until the loading thread has made sector 1 current.
    m_Trc.EnableEvents();
    EXPECT_EQ(m_Level.GetSector(1)->MessageProc(0x1201, nullptr), 0u);
    EXPECT_EQ(m_Level.m_i32CurrentSector, 1);
    EXPECT_EQ(m_Trc.GetFirstPendingKey(), CKTrcManager::c_u32FreeKey);
    EXPECT_FALSE(m_Level.GetSector(1)->IsLoadedAccessor(0)) << "current, attached by the next Update";
    m_Level.Update(nullptr);
    EXPECT_TRUE(m_Level.GetSector(1)->IsLoadedAccessor(0));

    // With the events off the wait pends as event 203 and resolves once the sector is current.
    m_Trc.DisableEvents();
    m_Level.WaitForSectorLoaded(2);
    EXPECT_EQ(m_Trc.GetFirstPendingKey(), CKLevel::c_u32WaitEvent);
    ASSERT_TRUE(UpdateUntil([this] { return m_Level.GetSector(2)->IsLoadedAccessor(0); }));
    m_Trc.EnableEvents();
    m_Trc.CheckTrcCompletion();
    EXPECT_EQ(m_Trc.GetFirstPendingKey(), CKTrcManager::c_u32FreeKey);
}

TEST_F(CSectorStreamTest, AFailedLoadKeepsTheWantedSectorAndTriesAgainOnceNothingLoads)
{
    Begin();
    m_W.Put("LVL003\\STR03_01.KWN", kwn::Bytes{1, 2, 3});  // sector 2's stream, broken
    m_Level.ChangeSector(2, false);
    ASSERT_TRUE(WaitFor([this] { return m_Level.m_i32LoadingSector == CKLevel::c_i32NoSector; }));
    EXPECT_EQ(m_Level.m_i32CurrentSector, 0);
    EXPECT_EQ(m_Level.m_i32WantedSector, 2) << "still wanted";
    EXPECT_TRUE(Fired(m_aEndEvents[2])) << "fired for a failed load too";
    EXPECT_NE(StreamState(1), uint32_t(CKLoadingManager::eStreamLoaded));
    // Each frame with nothing loading asks again; once the stream reads, the sector comes.
    m_W.Put("LVL003\\STR03_01.KWN", m_Stream1);
    ASSERT_TRUE(UpdateUntil([this] { return m_Graphic.m_aRoots[2].m_bAttached; }));
    EXPECT_EQ(m_Level.m_i32CurrentSector, 2);
    EXPECT_EQ(m_Level.m_i32WantedSector, CKLevel::c_i32NoSector);
    m_Level.Stop();
    // Every load's end signal was taken once: none is left over for the next load to find.
    EXPECT_FALSE(KTryWaitSemaphore(m_W.m_Loading.m_oStreamSemaphore, 0));
}

// Stream loads driven directly, on this thread: one stream at a time, the
// end reported and signalled before LoadStream returns, and a load broken off
// or without a file undone without touching any instance.
TEST_F(CSectorStreamTest, OneStreamLoadsAtATimeAndEveryLoadEndsReported)
{
    Import();
    struct SEnds
    {
        std::vector<std::string> m_Calls;
        static void End(void* a_pUser, char a_cStream, bool a_bLoaded)
        {
            static_cast<SEnds*>(a_pUser)->m_Calls.push_back(std::to_string(a_cStream) + (a_bLoaded ? " loaded" : " not"));
        }
    } ends;
    CKLoadingManager& loading = m_W.m_Loading;
    auto Load = [&](char a_cStream) { return loading.LoadStream(a_cStream, true, &ends, &SEnds::End); };
    auto Signalled = [&] { return KTryWaitSemaphore(loading.m_oStreamSemaphore, 0); };

    ASSERT_TRUE(Load(0));
    EXPECT_EQ(ends.m_Calls, LevelTestStrings{"0 loaded"});
    EXPECT_TRUE(Signalled()) << "before LoadStream returned";
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamLoaded));
    // Refused, nothing changed: the same stream again, another while one is current, no stream.
    for (char cStream : {char(0), char(1), char(-1)})
    {
        EXPECT_FALSE(Load(cStream)) << int(cStream);
    }
    EXPECT_EQ(ends.m_Calls.size(), 1u);
    EXPECT_FALSE(Signalled());
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamLoaded));
    EXPECT_EQ(StreamState(1), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_EQ(loading.m_i8CurrentStream, 0);
    ASSERT_TRUE(loading.UnloadStream(0));
    ASSERT_TRUE(Load(1)) << "once the first is unloaded";
    EXPECT_TRUE(Signalled());
    ASSERT_TRUE(loading.UnloadStream(1));

    // Broken off before it began, and a stream without a file: nothing read,
    // nothing destroyed, the stream unloaded, the break dropped.
    kwn::Log().clear();
    ends.m_Calls.clear();
    loading.BreakLoadingProcess();
    ASSERT_TRUE(Load(0));
    ASSERT_TRUE(Load(5));
    EXPECT_EQ(ends.m_Calls, (LevelTestStrings{"0 not", "5 not"}));
    EXPECT_TRUE(kwn::Log().empty());
    EXPECT_FALSE(g_bBreakAsked);
    for (int iStream : {0, 5})
    {
        EXPECT_EQ(StreamState(iStream), uint32_t(CKLoadingManager::eStreamUnloaded)) << iStream;
    }
    EXPECT_EQ(loading.m_i8CurrentStream, -1);
    EXPECT_TRUE(Signalled());
}

// With no level loaded there is nothing to read a stream into: the load
// fails, the stream ends unloaded and the next level's loads are free.
TEST_F(CSectorStreamTest, AStreamLoadWithoutALevelEndsUnloaded)
{
    Import();
    m_W.m_Loading.UnloadKLevel();
    ASSERT_EQ(m_Level.m_ui32NbSectors, 0u);
    EXPECT_TRUE(m_W.m_Loading.LoadStream(0, true, nullptr, nullptr));
    EXPECT_TRUE(KTryWaitSemaphore(m_W.m_Loading.m_oStreamSemaphore, 0));
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_EQ(m_W.m_Loading.m_i8CurrentStream, -1);
    Begin();
    EXPECT_EQ(StreamState(0), uint32_t(CKLoadingManager::eStreamLoaded)) << "sector 1's stream read";
}

TEST_F(CSectorStreamTest, StopDuringALoadWaitsForItAndLeavesNoThread)
{
    Begin();
    CLevelTestGate::s_bHold = true;
    m_Level.ChangeSector(2, false);
    ASSERT_TRUE(WaitFor([] { return CLevelTestGate::s_bHolding.load(); }));
    m_W.m_Loading.BreakLoadingProcess();  // the host breaks it off
    m_Level.Stop();
    EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    EXPECT_EQ(s_ui32OtherThreadExist, 0u);
    EXPECT_EQ(m_Level.m_i32LoadingSector, CKLevel::c_i32NoSector);
    EXPECT_EQ(StreamState(1), uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_FALSE(g_bBreakAsked);

    // The level goes while a load runs: the loading manager ends and joins it first.
    m_Level.ChangeSector(2, false);
    EXPECT_NE(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    m_W.m_Loading.UnloadStream(-1);
    EXPECT_EQ(m_W.m_Loading.m_pLoadingThread, pthread_t(0));
    EXPECT_EQ(s_ui32OtherThreadExist, 0u);
}

TEST_F(CSectorStreamTest, BadLevelDataFailsTheImport)
{
    std::vector<IKSerializable*> const three = {&m_aSectors[0], &m_aSectors[1], &m_aSectors[2]};
    struct Case
    {
        char const* m_szWhat;
        kwn::Writer m_Level;
    };
    Case const cases[] = {
        {"no sector", kwn::LevelData({}, 0, 0)},
        {"the entry beyond the sectors", kwn::LevelData(three, 3, 0)},
        {"a stream below 0", kwn::LevelData(three, 1, -1)},
        {"a stream above 126", kwn::LevelData(three, 1, 126)},
        {"a reference that is no sector", kwn::LevelData({&m_aSectors[0], &m_aSas[0]}, 0, 0)},
        {"more sectors than the data holds", kwn::LevelData(three, 1, 0, CGuid{{7, 0, 0, 0}}, 40)},
        {"an airlock toward a sector the level lacks", kwn::LevelData({&m_aSectors[0], &m_aSectors[1]}, 0, 0)},
    };
    for (Case const& c : cases)
    {
        WriteLevel(c.m_Level);
        EXPECT_EQ(m_W.m_Loading.ImportKLevel(3), c_iKErrBadData) << c.m_szWhat;
        EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded()) << c.m_szWhat;
        EXPECT_EQ(m_Level.m_ui32NbSectors, 0u) << c.m_szWhat;
    }
    // Stream 125 is the last a third sector may start from.
    WriteLevel(kwn::LevelData(three, 1, 125));
    EXPECT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
    EXPECT_EQ(m_Level.m_ui32NbSectors, 3u);
}
}  // namespace

// Level and sector data laid out by hand (raw pointers, as a file without a
// loading interface holds them), a different value in every field.
TEST(CKLevelData, ASectorAndALevelReadEveryFieldInItsPlace)
{
    using CRoot = TKTestClass<11, 2, IKSerializable>;
    using CRef = TKTestClass<12, 904, IKSerializable>;
    CRoot root;
    CRef ref0;
    CRef ref1;
    CKSas aSas[2];
    CKBeaconKluster beacons;
    CKMeshKluster meshes;
    CKTestMemFile file;
    auto Put = [&file](auto const& a_Value) { file.Write(&a_Value, sizeof a_Value); };
    auto PutPointer = [&Put](IKSerializable* a_p) { Put(reinterpret_cast<uint64_t>(a_p)); };
    Put(uint32_t(0));  // no start-loading event
    Put(uint32_t(0));  // no end-loading event
    PutPointer(&root);
    Put(uint16_t(6));       // number
    Put(uint16_t(0x0107));  // flags, the loaded bit dropped
    Put(uint32_t(2));
    PutPointer(&aSas[1]);
    PutPointer(&aSas[0]);
    PutPointer(&ref0);
    PutPointer(&beacons);
    PutPointer(&meshes);
    float const afBox[6] = {1, 2, 3, -4, -5, -6};
    Put(afBox);
    PutPointer(&ref1);
    uint32_t const uSectorEnd = static_cast<uint32_t>(file.m_Bytes.size());
    file.Seek(0, IKFile::eSeekBegin);
    CKSector sector;
    ASSERT_EQ(sector.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.Tell(), int(uSectorEnd));
    EXPECT_EQ(sector.m_pSectorRoot, &root);
    EXPECT_EQ(sector.m_ui16Number, 6);
    EXPECT_EQ(sector.m_ui16Flags, 0x0106);
    ASSERT_EQ(sector.m_ui32NbSas, 2u);
    EXPECT_EQ(sector.m_ppSas[0], &aSas[1]);
    EXPECT_EQ(sector.m_ppSas[1], &aSas[0]);
    EXPECT_EQ(sector.m_pSectorRef0, &ref0);
    EXPECT_EQ(sector.m_pBeaconKlusters, &beacons);
    EXPECT_EQ(sector.m_pMeshKlusters, &meshes);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(sector.m_afBox[i], afBox[i]) << i;
    }
    EXPECT_EQ(sector.m_pSectorRef1, &ref1);

    CKSector common;
    file.m_Bytes.clear();
    file.Seek(0, IKFile::eSeekBegin);
    Put(uint32_t(0xA0));  // a word nothing reads
    Put(uint32_t(2));
    PutPointer(&common);
    PutPointer(&sector);
    Put(uint32_t(1));  // entry
    Put(int8_t(9));    // first stream
    Put(uint32_t(0xB0));
    Put(CGuid{{11, 12, 13, 14}});
    file.Seek(0, IKFile::eSeekBegin);
    CKLevel level;
    EXPECT_EQ(level.Load(&file, eSerializationGame), 1) << "only level files carry a level's data";
    EXPECT_EQ(level.m_ui32NbSectors, 0u);
    ASSERT_EQ(level.Load(&file, eSerializationLevel), 1);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(level.m_ui32LevelData0, 0xA0u);
    ASSERT_EQ(level.m_ui32NbSectors, 2u);
    EXPECT_EQ(level.GetSector(0), &common);
    EXPECT_EQ(level.GetSector(1), &sector);
    EXPECT_EQ(level.GetNumEntrySector(), 1);
    EXPECT_EQ(level.m_i8FirstStream, 9);
    EXPECT_EQ(level.m_ui32LevelData1, 0xB0u);
    EXPECT_TRUE(*level.GetGuid() == (CGuid{{11, 12, 13, 14}}));
    EXPECT_EQ(level.m_i32CurrentSector, 0);
    EXPECT_EQ(level.m_i32LoadingSector, 0);
}

TEST(CKLevelPages, TheLevelLookUpFollowsEverySettingEvenANewObjectWhereAnotherStood)
{
    CKTestWorld world;
    CKYellowPages* const pPages = g_pYellowPages;
    using COther = TKTestClass<1, 77, IKService>;
    void* const pPlace = ::operator new(std::max(sizeof(CKLevel), sizeof(COther)));
    COther* const pOther = new (pPlace) COther;
    pPages->SetCurrentLevel(pOther);
    EXPECT_EQ(pPages->GetCurrentLevel(), nullptr) << "a service is no level";
    EXPECT_EQ(pPages->GetCurrentLevel<IKUpdatable>(), pOther);
    pOther->~COther();
    CKLevel* const pLevel = new (pPlace) CKLevel;
    pPages->SetCurrentLevel(pLevel);
    EXPECT_EQ(pPages->GetCurrentLevel(), pLevel);
    pPages->SetCurrentLevel(nullptr);
    EXPECT_EQ(pPages->GetCurrentLevel(), nullptr);
    pLevel->~CKLevel();
    ::operator delete(pPlace);
}
