// The game loop with recording doubles registered under the real idents in a
// factory of the test's own; the error texts and the platform-requirement
// events, which the loop creates and drives.
#include "K/KCore/CKGameLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/Kernel/qThread.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKTrcManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKError.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKModule.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"

namespace
{
// Checks the game loop by its call order: doubles for each module and manager append "name.call"
// to one shared log, and tests compare that log with the expected sequence. The fixture registers
// the doubles in a private factory under the idents the loop asks for, so InitializeModule creates
// them unaware. Tests usually call Initialize, act on the loop, then take the log, which empties
// it for the next check. A named step can be made to fail through s_sFailAt. The last group drives
// the event manager the loop created, partly from worker threads, and checks its pending and free
// lists.
std::vector<std::string> s_LogGameLoop;
std::string s_sFailAt;  // the step whose double answers failure
int s_iModalFrames = 0;
// One entry for each PreUpdate of the input double, in full frames as well as modal ones, so a
// test clears it just before the frames it wants to look at.
std::vector<int32_t> s_TimeStatesInModalFrames;

void LogGameLoop(std::string const& a_sName, char const* a_szCall)
{
    s_LogGameLoop.push_back(a_sName + "." + a_szCall);
}
// The loop takes 1 as success, so 0 from the named step makes InitializeModule stop there. The
// step is logged before this answer, which is why a failing step still appears in the log.
int Answer(std::string const& a_sStep)
{
    return s_sFailAt == a_sStep ? 0 : 1;
}

// Gives a double the class type and id of the real class it stands in for. Its own ident is tested
// first, then the base's, so a query for the interface succeeds too.
template <unsigned TType, unsigned TId, class TBase>
class TClassGameLoop : public TBase
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(TType, TId) || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return TType; }
    unsigned GetClassID() const override { return TId; }
};

// Logs its deletion.
template <class TBase>
class TNamed : public TBase
{
public:
    // The name is the prefix of every log entry of the double. The destructor is virtual through
    // the base, so deletion through an interface pointer is logged as well.
    explicit TNamed(char const* a_szName) : m_sName(a_szName) {}
    ~TNamed() override { LogGameLoop(m_sName, "delete"); }
    std::string m_sName;
};

// Logs every event the loop forwards.
template <class TBase>
class TRecorder : public TNamed<TBase>
{
public:
    using TNamed<TBase>::TNamed;
    using TNamed<TBase>::m_sName;
    void Start() override { LogGameLoop(m_sName, "Start"); }
    void Restart() override { LogGameLoop(m_sName, "Restart"); }
    void PreRestart() override { LogGameLoop(m_sName, "PreRestart"); }
    void Stop() override { LogGameLoop(m_sName, "Stop"); }
    void Pause() override { LogGameLoop(m_sName, "Pause"); }
    void Resume() override { LogGameLoop(m_sName, "Resume"); }
    void Update(IKTime*) override { LogGameLoop(m_sName, "Update"); }
    void SetDefaultState(bool) override { LogGameLoop(m_sName, "SetDefaultState"); }
    void PreSectorLoaded(int) override { LogGameLoop(m_sName, "PreSectorLoaded"); }
    void SectorLoaded(int) override { LogGameLoop(m_sName, "SectorLoaded"); }
    void SectorUnload(int) override { LogGameLoop(m_sName, "SectorUnload"); }
    void PostSectorUnload(int) override { LogGameLoop(m_sName, "PostSectorUnload"); }
    // Answers 1 like the loop's own RecursiveRegistration. The loop ignores the answer, so only
    // the entry in the log matters.
    int RecursiveRegistration(ESerializationType) override
    {
        LogGameLoop(m_sName, "RecursiveRegistration");
        return 1;
    }
};

template <unsigned TId>
class TModule : public TRecorder<TClassGameLoop<0, TId, IKModule>>
{
public:
    // Indexed by the class id: TModule<3> registers as (0, 3) and logs as "sound". Index 0 only
    // fills the gap, since the ids begin at 1; a new id needs a new name here.
    static constexpr char const* c_aszNames[] = {"", "services", "graphic", "sound", "input"};
    TModule() : TRecorder<TClassGameLoop<0, TId, IKModule>>(c_aszNames[TId]) {}
    int InitializeModule(CKParams*) override
    {
        LogGameLoop(this->m_sName, "InitializeModule");
        return Answer(this->m_sName);
    }
    void DestroyModule() override { LogGameLoop(this->m_sName, "DestroyModule"); }
    void PreUpdate(IKTime*) override
    {
        LogGameLoop(this->m_sName, "PreUpdate");
        // The input module gets exactly one PreUpdate in each frame, so this double is a fair
        // place to sample the time state once a frame. The other three modules skip it.
        if (TId == 4 && g_pTimeManager)
        {
            s_TimeStatesInModalFrames.push_back(g_pTimeManager->GetTime()->GetState());
        }
    }
    void PostUpdate(IKTime*) override { LogGameLoop(this->m_sName, "PostUpdate"); }
    void UpdateInitialize() override { LogGameLoop(this->m_sName, "UpdateInitialize"); }
};
using CServices = TModule<1>;
using CSound = TModule<3>;
using CInput = TModule<4>;

// Has both bases because the loop finds the services by a dynamic_cast from the module pointer.
// Without the second base, GraphicServices would give null and the graphic step would fail.
class CGraphic : public TModule<2>, public IKGraphicLoopServices
{
public:
    IKSerializable* CreateRender(CKParams*) override
    {
        LogGameLoop(m_sName, "CreateRender");
        // "render" is a step apart from "graphic", so a test can let the module initialise and
        // fail only the creation of the renderer. Null is the failure answer here, not 0 or 1.
        return Answer("render") == 1 ? this : nullptr;
    }
    uint32_t* GetRendererFlags() override { return &s_u32RendererFlags; }
    void UpdateAllWorldMatrices() override { LogGameLoop(m_sName, "UpdateAllWorldMatrices"); }
    void InitializeVideoModule() override { LogGameLoop(m_sName, "InitializeVideoModule"); }
    void TrcModalBox(uint32_t a_u32TextId, bool a_bFlag, float a_fValue) override
    {
        // Checks all three arguments at once: only key 7 with the text bit, a false flag and 1.0
        // gives the "(7)" entry. Anything else logs "(?)", which makes the comparison of the log
        // fail.
        LogGameLoop(m_sName, a_u32TextId == (0x40000000u | 7u) && !a_bFlag && a_fValue == 1.0f ? "TrcModalBox(7)" : "TrcModalBox(?)");
    }
    void HideMessageBox() override { LogGameLoop(m_sName, "HideMessageBox"); }
    void SyncAllFileSystems() override { LogGameLoop(m_sName, "SyncAllFileSystems"); }
    void CloseLwFileSystem() override { LogGameLoop(m_sName, "CloseLwFileSystem"); }
    void PurgeAllFreeList() override { LogGameLoop(m_sName, "PurgeAllFreeList"); }
    bool AttachSectorRoot(IKSerializable*) override
    {
        LogGameLoop(m_sName, "AttachSectorRoot");
        return true;
    }
    void DetachSectorRoot(IKSerializable*) override { LogGameLoop(m_sName, "DetachSectorRoot"); }
    void RecursiveNodeReach(unsigned char, void*) override { LogGameLoop(m_sName, "RecursiveNodeReach"); }
    // Static, so a test can read it without a pointer to the module. Stop only adds bits to it, so
    // SetUp has to clear it between tests.
    static inline uint32_t s_u32RendererFlags = 0;
};

// Only KUInitialize matters to the loop; the reading calls are there because the interface demands
// them, and they answer 0.
class CLoading : public TNamed<TClassGameLoop<12, 7, IKLoadingInterfaces>>
{
public:
    CLoading() : TNamed("loading") {}
    unsigned ReadHandle(IKFile*, IKSerializable*&) override { return 0; }
    unsigned ReadContiguousHandles(IKFile*, IKSerializable*&, unsigned) override { return 0; }
    unsigned ReadTexture(IKFile*, CTexture*&) override { return 0; }
    int KUInitialize() override
    {
        LogGameLoop(m_sName, "KUInitialize");
        return Answer(m_sName);
    }
};

// Like the loading double, it records its initialisation and deletion and answers the rest with
// fixed values.
class CSaving : public TNamed<TClassGameLoop<12, 6, IKSavingInterfaces>>
{
public:
    CSaving() : TNamed("saving") {}
    int RegisterSerializableObject(IKSerializable*, IKSerializable*) override { return 1; }
    void SetCurrentlyRegisteringStream(char) override {}
    char GetCurrentlyRegisteringStream() override { return 0; }
    bool KUIsClassRegistered(IKSerializable*) override { return false; }
    bool KUSaveFileName(IKFile*, char const*) override { return false; }
    int KUWriteGuidHandle(IKSerializable*) override { return 0; }
    int KUGetCurrentGuidFile() override { return 0; }
    int GetTargetPlateform() override { return 0; }
    unsigned WriteAsHandle(IKFile*, IKSerializable*) override { return 0; }
    unsigned WriteAsContiguousHandles(IKFile*, IKSerializable*&, unsigned) override { return 0; }
    unsigned WriteTexture(IKFile*, CTexture*) override { return 0; }
    int ExportMemoryCard(IKFile*, ESerializationType, unsigned) override { return 0; }
    int KUInitialize() override
    {
        LogGameLoop(m_sName, "KUInitialize");
        return Answer(m_sName);
    }
};

class CLevel : public TRecorder<TClassGameLoop<12, 5, IKUpdatable>>
{
public:
    // The level has no initialisation call of its own, so the constructor logs "new" to mark the
    // last step of a start-up.
    CLevel() : TRecorder("level") { LogGameLoop(m_sName, "new"); }
    void Start() override
    {
        // Sampled during the call itself, because the loop is idle again once the forwarder
        // returns and a test could not see the busy mark afterwards.
        s_States.push_back(GetGameLoopState());
        TRecorder::Start();
    }
    void SectorLoaded(int a_iSector) override
    {
        s_States.push_back(GetGameLoopState());
        TRecorder::SectorLoaded(a_iSector);
    }
    static inline std::vector<EGameLoopState> s_States;  // the loop's state as each call came
};

// Not registered in the factory: the loop only looks this object up in the yellow pages, so the
// test that needs it creates it, sets it and deletes it.
class CGameLoopLocManager : public TNamed<TClassGameLoop<12, 59, IKSerializable>>
{
public:
    CGameLoopLocManager() : TNamed("loc") {}
    int RecursiveRegistration(ESerializationType) override
    {
        LogGameLoop(m_sName, "RecursiveRegistration");
        return 1;
    }
};

class CGameManagerGameLoop : public TRecorder<TClassGameLoop<12, 49, IKGameManager>>
{
public:
    CGameManagerGameLoop() : TRecorder("game") {}
    // Logs a different entry when the loop is not marked busy, so each test that compares a
    // frame's log also checks that the game manager is updated inside the busy part.
    void Update(IKTime*) override { LogGameLoop(m_sName, GetGameLoopState() == eGameLoopBusy ? "Update" : "Update(idle)"); }
    int InitializeManager() override { return 1; }
    void DestroyManager() override { LogGameLoop(m_sName, "DestroyManager"); }
    void StartGame() override {}
    void ExitLevel(uint32_t) override {}
    void ExitGame() override {}
    void NewGame() override {}
    void StartSlotSelector(bool) override {}
    bool UpdateSlotSelector(bool, uint32_t*) override { return false; }
    void StopSlotSelector(bool) override {}
    unsigned GetPlayerClassIndent() override { return 0; }
    CSGLeaf* GetLeaderLeaf() override { return nullptr; }
    CVector3 GetLeaderPosition() override { return g_nullVector; }
    CVector3 GetLeaderPositionOnGround() override { return g_nullVector; }
    CVector3 GetLeaderDirection() override { return g_nullVector; }
    CVector3 GetLeaderTargetedDirection() override { return g_nullVector; }
    unsigned GetGameStructureClassIdent() override { return 0; }
    void UpdateInitialize() override { LogGameLoop(m_sName, "UpdateInitialize"); }
    // True means the game has finished exiting, which Loop turns into false for its caller on the
    // first call.
    bool LoopExitGame() override
    {
        LogGameLoop(m_sName, "LoopExitGame");
        return true;
    }
};

// Logs and then calls the real manager, so that the place of the core call in the sector order can
// be seen without changing what it does.
class CCoreManager : public CKCoreManager
{
public:
    void SectorLoaded(int a_iSector) override
    {
        LogGameLoop("core", "SectorLoaded");
        CKCoreManager::SectorLoaded(a_iSector);
    }
    void SectorUnload(int a_iSector) override
    {
        LogGameLoop("core", "SectorUnload");
        CKCoreManager::SectorUnload(a_iSector);
    }
};

template <class T>
void Register(CKCoreFactory& a_Factory)
{
    // An instance is needed to ask for the type and id, which are virtual. Making and dropping it
    // writes entries such as "graphic.delete" to the log, so callers clear the log after
    // registering.
    T probe;
    a_Factory.AddPluginInfo(static_cast<uint16_t>(probe.GetClassType()), static_cast<uint16_t>(probe.GetClassID()),
                            &KTCreateClass<T>, &KTDeleteClass<T>, &KTCreateArrayClass<T>, &KTDeleteArrayClass<T>);
}

// Its own yellow pages and factory: the doubles first, so that they hold
// their pairs, then every real class (a pair taken is refused).
class CGameLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event manager treats the main thread and workers differently, so the thread that
        // runs the test is declared the main one.
        qThread::SetMainId(qThread::GetLocalId());
        // Read before the new yellow pages are made, so that TearDown can put the former ones back
        // for other tests in the program.
        m_pSaved = g_pYellowPages;
        m_pPages = new CKYellowPages;
        Register<CServices>(m_factory);
        Register<CGraphic>(m_factory);
        Register<CSound>(m_factory);
        Register<CInput>(m_factory);
        Register<CLoading>(m_factory);
        Register<CSaving>(m_factory);
        Register<CLevel>(m_factory);
        Register<CGameManagerGameLoop>(m_factory);
        CRegisterClass::RegisterAll(&m_factory);
        m_pPages->SetCoreFactory(&m_factory);
        m_pPages->SetCoreManager(&m_core);
        m_pPages->SetGameLoop(&m_loop);
        // Throws away what the probes in Register logged; the shared statics would otherwise carry
        // entries from here or from an earlier test into the first comparison.
        s_LogGameLoop.clear();
        s_sFailAt.clear();
        s_iModalFrames = 0;
        s_TimeStatesInModalFrames.clear();
        CGraphic::s_u32RendererFlags = 0;
    }
    void TearDown() override
    {
        // Comes before the yellow pages are deleted, because DestroyModules takes the level and
        // the event manager from them. It also runs after a test that has destroyed the modules
        // itself, where it finds only null pointers.
        m_loop.DestroyModules();
        delete m_pPages;
        CKYellowPages::SetInstance(m_pSaved);
        s_LogGameLoop.clear();
    }
    // Passing false leaves the loop without a game manager. An ASSERT in this helper leaves only
    // the helper, so the test body goes on after a failure.
    void Initialize(bool a_bWithGame = true)
    {
        ASSERT_EQ(m_loop.InitializeModule(nullptr), 1);
        if (a_bWithGame)
        {
            auto* pGame = dynamic_cast<CGameManagerGameLoop*>(InternKCreateClassTI(12, 49));
            ASSERT_NE(pGame, nullptr);
            // Connects the level to the game manager, which is where the loop looks for it when it
            // forwards Start, Stop and the like. Without this line the "level." entries of those
            // events would be missing.
            pGame->m_pLevel = m_pPages->GetCurrentLevel<IKUpdatable>();
            m_loop.SetGameManager(pGame);
        }
        s_LogGameLoop.clear();
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        // Swapping with an empty vector returns the entries and leaves the shared log empty, so
        // each check sees only what happened since the last one.
        log.swap(s_LogGameLoop);
        return log;
    }

    CKYellowPages* m_pSaved = nullptr;
    CKYellowPages* m_pPages = nullptr;
    CKCoreFactory m_factory;
    CCoreManager m_core;
    CKGameLoop m_loop;
};

using Log_t = std::vector<std::string>;

TEST_F(CGameLoopTest, InitializeModuleCreatesInOrderAndStopsAtTheFirstFailure)
{
    const Log_t full = {"graphic.InitializeModule", "graphic.CreateRender", "input.InitializeModule",
                        "sound.InitializeModule", "graphic.InitializeVideoModule", "services.InitializeModule",
                        "loading.KUInitialize", "saving.KUInitialize", "level.new"};
    struct Case
    {
        char const* m_szFailAt;
        size_t m_uLogged;  // the failing step is the last logged
    };
    // Each number is the length of the expected prefix of the full log. "services" has 6, not 5,
    // because InitializeVideoModule is logged between sound and services: graphic, render, input,
    // sound, video, services.
    const Case cases[] = {{"graphic", 1}, {"render", 2}, {"input", 3}, {"sound", 4},
                          {"services", 6}, {"loading", 7}, {"saving", 8}};
    for (Case const& c : cases)
    {
        s_sFailAt = c.m_szFailAt;
        EXPECT_EQ(m_loop.InitializeModule(nullptr), 0) << c.m_szFailAt;
        Log_t log = TakeLog();
        EXPECT_EQ(log, Log_t(full.begin(), full.begin() + static_cast<long>(c.m_uLogged))) << c.m_szFailAt;
        // Removes the partly built modules before the next case starts, then the clear below drops
        // the entries this writes, so each case begins with an empty log.
        m_loop.DestroyModules();
        s_LogGameLoop.clear();
    }
    // A class the factory cannot make fails its step instead of being used.
    s_sFailAt.clear();
    // Row 12, entry 5 is the ident of the level, so only the last step of the start-up fails. The
    // log must then hold everything but the final "level.new".
    m_factory.m_aRows[12].m_pEntries[5].m_pCreate = nullptr;
    EXPECT_EQ(m_loop.InitializeModule(nullptr), 0);
    EXPECT_EQ(TakeLog(), Log_t(full.begin(), full.end() - 1));
    m_loop.DestroyModules();
    // Puts the level's creator back for the full run below. The probe logs "level.new" and
    // "level.delete", hence the clear that follows.
    Register<CLevel>(m_factory);

    s_LogGameLoop.clear();
    ASSERT_EQ(m_loop.InitializeModule(nullptr), 1);
    EXPECT_EQ(TakeLog(), full);
    EXPECT_NE(g_pScratchPad, nullptr);
    ASSERT_NE(m_pPages->GetTrcManager(), nullptr);
    ASSERT_NE(m_pPages->GetTimeManager(), nullptr);
    EXPECT_NE(m_pPages->GetGraphicModule<CGraphic>(), nullptr);
    EXPECT_NE(m_pPages->GetInputModule<CInput>(), nullptr);
    EXPECT_NE(m_pPages->GetSoundModule<CSound>(), nullptr);
    EXPECT_NE(m_pPages->GetServiceManager<CServices>(), nullptr);
    EXPECT_NE(m_pPages->GetLoadingManager<CLoading>(), nullptr);
    EXPECT_NE(dynamic_cast<CSaving*>(m_pPages->GetSavingInterface()), nullptr);
    EXPECT_NE(m_pPages->GetCurrentLevel<CLevel>(), nullptr);
}

// A start-up that stopped at any step leaves a loop with no game to run:
// frames answer at once, events reach only what exists, and the modules
// made so far are destroyed as usual.
TEST_F(CGameLoopTest, AfterAFailedStartUpFramesRunNothing)
{
    // The list holds every step whose double can answer failure; the level is absent since it has
    // no such answer.
    for (char const* szFailAt : {"graphic", "render", "input", "sound", "services", "loading", "saving"})
    {
        s_sFailAt = szFailAt;
        ASSERT_EQ(m_loop.InitializeModule(nullptr), 0) << szFailAt;
        s_LogGameLoop.clear();
        EXPECT_FALSE(m_loop.Loop()) << szFailAt;
        EXPECT_EQ(m_loop.ModalLoop(), 0) << szFailAt;
        // ModalLoop must return before it sets m_bModal, so that a refused frame leaves no trace
        // in the loop's fields.
        EXPECT_FALSE(m_loop.m_bModal) << szFailAt;
        EXPECT_TRUE(TakeLog().empty()) << szFailAt;
        m_loop.Start();
        m_loop.Pause();
        m_loop.SetRunning(false);
        m_loop.SetRunning(true);
        m_loop.Stop();  // no modal frame either
        // The modules made before the failure may log Start, Pause or Stop. The search for
        // "Update" also matches PreUpdate, PostUpdate and UpdateInitialize, so any part of a frame
        // is caught.
        for (std::string const& sEntry : TakeLog())
        {
            EXPECT_EQ(sEntry.find("Update"), std::string::npos) << szFailAt << ": " << sEntry;
        }
        EXPECT_EQ(GetGameLoopState(), eGameLoopIdle);
        m_loop.DestroyModules();
    }
    // Without yellow pages nothing is made at all: not even a time manager.
    s_sFailAt.clear();
    s_LogGameLoop.clear();
    CKGameLoop bare;
    // Taken away only for this one call and put back at once, because the later checks and
    // TearDown work with the fixture's yellow pages.
    CKYellowPages::SetInstance(nullptr);
    EXPECT_EQ(bare.InitializeModule(nullptr), 0);
    CKYellowPages::SetInstance(m_pPages);
    EXPECT_EQ(bare.m_pTimeManager, nullptr);
    EXPECT_FALSE(bare.Loop());
    EXPECT_EQ(bare.ModalLoop(), 0);
    // All targets of this loop are null, so the events go through the forwarding code and reach
    // nobody; the empty log below confirms it.
    bare.Start();
    bare.Stop();
    bare.SetRunning(false);
    EXPECT_TRUE(TakeLog().empty());

    // A whole start-up runs frames; tearing it down ends them again.
    ASSERT_EQ(m_loop.InitializeModule(nullptr), 1);
    EXPECT_TRUE(m_loop.Loop());
    EXPECT_EQ(m_loop.ModalLoop(), 1);
    m_loop.DestroyModules();
    s_LogGameLoop.clear();
    // DestroyModules cleared m_bModulesReady and the module pointers, so a frame that ignored the
    // flag would go through null pointers here.
    EXPECT_FALSE(m_loop.Loop());
    EXPECT_EQ(m_loop.ModalLoop(), 0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CGameLoopTest, ErrorTextsComeFromTheModulesErrorObject)
{
    Initialize(false);
    CKErrorManager* pErrors = m_pPages->GetErrorManager();
    ASSERT_NE(pErrors, nullptr);
    struct Case
    {
        int m_iCode;
        char const* m_szText;
    };
    // Covers a known code and the fallbacks: 0x20000 has its own text, 0x20005 falls back to the
    // text for codes KCore does not document, and 0x70000 to the one for unreferenced codes.
    const Case cases[] = {
        {0, "L'erreur n'est pas documente."},
        {0x20000, "Le fichier demande n'a pu etre ouvert."},
        {0x20001, "La sauvegarde de cet objet a change et on a plus besoin de lire les anciennes donnees. il faut "
                  "donc faire un seek dans le fichier."},
        {0x20005, "L'erreur n'est pas documentee par le module KCore"},
        {0x70000, "L'erreur n'est pas referencee."},
        {0x10005, "La geometrie n'a pu etre creee"},  // the graphics module's error object
    };
    for (Case const& c : cases)
    {
        EXPECT_STREQ(pErrors->GetErrorMessage(c.m_iCode), c.m_szText) << c.m_iCode;
    }
    CKCoreError error;
    EXPECT_TRUE(error.IsKindOfClass(142));
    EXPECT_TRUE(error.IsKindOfClass(2046));
}

TEST_F(CGameLoopTest, LoopRunsTheFrameInOrderAndInitialisesOnceAfterAStart)
{
    Initialize();
    m_loop.Start();
    EXPECT_EQ(TakeLog(), (Log_t{"level.Start", "game.Start", "services.Start", "graphic.Start", "input.Start",
                                "sound.Start"}));
    const Log_t initialize = {"graphic.UpdateAllWorldMatrices", "services.UpdateInitialize",
                              "graphic.UpdateInitialize", "input.UpdateInitialize", "sound.UpdateInitialize",
                              "game.UpdateInitialize"};
    const Log_t modules = {"graphic.PreUpdate", "input.PreUpdate", "sound.PreUpdate", "services.Update",
                           "sound.Update", "graphic.Update", "sound.PostUpdate", "graphic.PostUpdate"};
    // The first frame after a start has the initialisation between the game update and the
    // modules: 2 + 6 + 8 = 16 entries. The later ones have 2 + 8 = 10.
    Log_t first = {"graphic.SyncAllFileSystems", "game.Update"};
    first.insert(first.end(), initialize.begin(), initialize.end());
    first.insert(first.end(), modules.begin(), modules.end());
    Log_t second = {"graphic.SyncAllFileSystems", "game.Update"};
    second.insert(second.end(), modules.begin(), modules.end());

    EXPECT_TRUE(m_loop.Loop());
    EXPECT_EQ(TakeLog(), first);
    EXPECT_EQ(GetGameLoopState(), eGameLoopIdle);
    EXPECT_EQ(m_pPages->GetTrcManager()->m_u8EnableA, 1);  // the time runs: events enabled
    EXPECT_EQ(m_pPages->GetTrcManager()->m_u8EnableB, 1);
    EXPECT_TRUE(m_loop.Loop());
    // The same call gives the shorter log now, since the first frame cleared the pending flag.
    EXPECT_EQ(TakeLog(), second);

    m_loop.Restart();
    // The level and the game manager have no PreRestart entry, as the loop sends that event only
    // to the four modules. Restart then goes to all six targets.
    EXPECT_EQ(TakeLog(), (Log_t{"services.PreRestart", "graphic.PreRestart", "input.PreRestart", "sound.PreRestart",
                                "level.Restart", "game.Restart", "services.Restart", "graphic.Restart",
                                "input.Restart", "sound.Restart"}));
    EXPECT_TRUE(m_loop.Loop());
    // Restart sets the pending flag again, so the next frame must repeat the whole initialisation.
    EXPECT_EQ(TakeLog(), first);
}

TEST_F(CGameLoopTest, ModalFramesRunTheModulesOnlyAndShowTheBoxForAValidEvent)
{
    Initialize();
    m_loop.Start();
    s_LogGameLoop.clear();
    // Seven entries, with input first and graphics last in the PreUpdate group, unlike a full
    // frame. Nothing from the game or the services may appear.
    const Log_t plain = {"input.PreUpdate", "sound.PreUpdate", "graphic.PreUpdate", "sound.Update", "graphic.Update",
                         "sound.PostUpdate", "graphic.PostUpdate"};
    EXPECT_EQ(m_loop.ModalLoop(), 1);
    EXPECT_EQ(TakeLog(), plain);
    EXPECT_TRUE(m_loop.m_bModal);

    CKTrcManager* pTrc = m_pPages->GetTrcManager();
    // Start does not enable events; a full frame does, and none has run yet. The event is listed
    // as pending but is not valid, so the next modal frame must look like the plain one.
    pTrc->SignalTrc(7, 1, nullptr, nullptr, nullptr);  // not enabled yet: pends quietly
    m_loop.ModalLoop();
    EXPECT_EQ(TakeLog(), plain);
    pTrc->EnableEvents();
    m_loop.ModalLoop();
    // The box appears and disappears right around the graphic update, while the rest of the frame
    // keeps its order.
    EXPECT_EQ(TakeLog(), (Log_t{"input.PreUpdate", "sound.PreUpdate", "graphic.PreUpdate", "sound.Update",
                                "graphic.TrcModalBox(7)", "graphic.Update", "graphic.HideMessageBox",
                                "sound.PostUpdate", "graphic.PostUpdate"}));
    // The event was signalled without a resolver, so it is resolved by its key; afterwards no
    // valid event may remain.
    pTrc->TrcResolvedExternaly(7);
    EXPECT_FALSE(pTrc->IsValidTrcDeclared());
}

TEST_F(CGameLoopTest, EventsAreForwardedInTheirOrders)
{
    Initialize();
    // Gives the registration cases a "loc" target. The loop does not own it, so this test deletes
    // it at the end and clears the entry.
    m_pPages->SetLocManager(new CGameLoopLocManager);
    m_loop.Start();
    s_LogGameLoop.clear();
    struct Case
    {
        char const* m_szName;
        // The lambdas in the table capture nothing, so they convert to plain function pointers and
        // each row can call a different method of the loop.
        void (*m_pfCall)(CKGameLoop&);
        Log_t m_Expected;
    };
    // The sector rows take the level from the yellow pages and the others from the game manager;
    // Initialize made both the same object, so all log "level.". The core comes first when a
    // sector is loaded and last when it is unloaded. The final row expects nothing, since the loop
    // has no targets for that type.
    const Case cases[] = {
        {"pause", [](CKGameLoop& l) { l.Pause(); },
         {"level.Pause", "game.Pause", "services.Pause", "graphic.Pause", "input.Pause", "sound.Pause"}},
        {"resume", [](CKGameLoop& l) { l.Resume(); },
         {"level.Resume", "game.Resume", "services.Resume", "graphic.Resume", "input.Resume", "sound.Resume"}},
        {"default state", [](CKGameLoop& l) { l.SetDefaultState(true); },
         {"level.SetDefaultState", "game.SetDefaultState", "services.SetDefaultState", "graphic.SetDefaultState",
          "input.SetDefaultState", "sound.SetDefaultState"}},
        {"pre-restart", [](CKGameLoop& l) { l.PreRestart(); },
         {"services.PreRestart", "graphic.PreRestart", "input.PreRestart", "sound.PreRestart"}},
        {"sector loaded", [](CKGameLoop& l) { l.SectorLoaded(2); },
         {"core.SectorLoaded", "level.SectorLoaded", "game.SectorLoaded", "services.SectorLoaded",
          "graphic.SectorLoaded", "input.SectorLoaded", "sound.SectorLoaded"}},
        {"sector unload", [](CKGameLoop& l) { l.SectorUnload(2); },
         {"level.SectorUnload", "game.SectorUnload", "services.SectorUnload", "graphic.SectorUnload",
          "input.SectorUnload", "sound.SectorUnload", "core.SectorUnload"}},
        {"pre-sector", [](CKGameLoop& l) { l.PreSectorLoaded(2); },
         {"level.PreSectorLoaded", "game.PreSectorLoaded", "services.PreSectorLoaded", "graphic.PreSectorLoaded",
          "input.PreSectorLoaded", "sound.PreSectorLoaded"}},
        {"post-sector", [](CKGameLoop& l) { l.PostSectorUnload(2); },
         {"level.PostSectorUnload", "game.PostSectorUnload", "services.PostSectorUnload",
          "graphic.PostSectorUnload", "input.PostSectorUnload", "sound.PostSectorUnload"}},
        {"registration 0", [](CKGameLoop& l) { l.RecursiveRegistration(eSerializationLevel); },
         {"loc.RecursiveRegistration", "services.RecursiveRegistration", "graphic.RecursiveRegistration",
          "input.RecursiveRegistration", "sound.RecursiveRegistration", "game.RecursiveRegistration"}},
        {"registration 1", [](CKGameLoop& l) { l.RecursiveRegistration(eSerializationGame); },
         {"loc.RecursiveRegistration", "services.RecursiveRegistration", "game.RecursiveRegistration",
          "input.RecursiveRegistration", "graphic.RecursiveRegistration"}},
        {"registration 5", [](CKGameLoop& l) { l.RecursiveRegistration(eSerializationSaveSlots); },
         {"services.RecursiveRegistration", "game.RecursiveRegistration", "input.RecursiveRegistration"}},
        {"registration 2", [](CKGameLoop& l) { l.RecursiveRegistration(eSerializationLevelTexts); }, {}},
    };
    for (Case const& c : cases)
    {
        c.m_pfCall(m_loop);
        EXPECT_EQ(TakeLog(), c.m_Expected) << c.m_szName;
        // Checked after every case, so a forwarder that left the busy mark behind would be named
        // by its row.
        EXPECT_EQ(GetGameLoopState(), eGameLoopIdle) << c.m_szName;
    }
    delete m_pPages->GetLocManager<CGameLoopLocManager>();
    m_pPages->SetLocManager(nullptr);
}

TEST_F(CGameLoopTest, StopDisablesEventsMarksTheRendererAndRunsOneModalFrame)
{
    Initialize();
    m_loop.Start();
    m_loop.Loop();
    s_LogGameLoop.clear();
    m_loop.Stop();
    // Six Stop entries, then the seven of one modal frame. The services and the game manager take
    // part in the first group only.
    EXPECT_EQ(TakeLog(), (Log_t{"level.Stop", "game.Stop", "services.Stop", "graphic.Stop", "input.Stop",
                                "sound.Stop", "input.PreUpdate", "sound.PreUpdate", "graphic.PreUpdate",
                                "sound.Update", "graphic.Update", "sound.PostUpdate", "graphic.PostUpdate"}));
    // SetUp cleared the flags, so what remains is exactly what Stop added.
    EXPECT_EQ(CGraphic::s_u32RendererFlags, 0xEu);
    EXPECT_EQ(m_pPages->GetTrcManager()->m_u8EnableA, 0);
    EXPECT_EQ(m_pPages->GetTimeManager()->GetTime()->GetState(), IKTime::eStopped);
    // The frame itself still runs with a stopped time, but it must not enable the events again.
    m_loop.Loop();  // stopped: events stay disabled
    EXPECT_EQ(m_pPages->GetTrcManager()->m_u8EnableA, 0);

    // Forwarders mark the loop busy; sector events only while the time is not stopped.
    CLevel::s_States.clear();
    m_loop.SectorLoaded(1);
    m_loop.Start();
    m_loop.SectorLoaded(1);
    // The first entry is idle because the time was stopped when the sector was loaded. Start is
    // forwarded under the busy mark, and the second SectorLoaded is busy because the time runs by
    // then.
    EXPECT_EQ(CLevel::s_States, (std::vector<EGameLoopState>{eGameLoopIdle, eGameLoopBusy, eGameLoopBusy}));
    EXPECT_EQ(GetGameLoopState(), eGameLoopIdle);
}

TEST_F(CGameLoopTest, SetRunningResumesOnlyWhatItPaused)
{
    Initialize();
    m_loop.Start();
    IKTime* pTime = m_pPages->GetTimeManager()->GetTime();
    m_loop.SetRunning(false);
    EXPECT_EQ(pTime->GetState(), IKTime::ePaused);
    // This repeat matters: if it were not ignored, the loop would find the time already paused,
    // forget that it had paused it, and the next call would not resume it.
    m_loop.SetRunning(false);  // no change
    m_loop.SetRunning(true);
    EXPECT_EQ(pTime->GetState(), IKTime::eRunning);

    m_loop.Pause();
    m_loop.SetRunning(false);
    m_loop.SetRunning(true);
    // Here the game paused first, so the loss of focus found no running time to pause, and the
    // return of focus must leave the pause in place.
    EXPECT_EQ(pTime->GetState(), IKTime::ePaused);
}

TEST_F(CGameLoopTest, AnExitRequestEndsTheLoopAtOnce)
{
    Initialize();
    m_loop.Start();
    s_LogGameLoop.clear();
    m_loop.ExitGame();
    EXPECT_FALSE(m_loop.Loop());
    EXPECT_EQ(TakeLog(), (Log_t{"game.LoopExitGame"}));
    // The request made above is still set, but ExitLoop needs both flags, so the loop runs an
    // ordinary frame again.
    m_loop.m_bExitAllowed = false;
    EXPECT_TRUE(m_loop.Loop());
    s_LogGameLoop.clear();

    // Before a game file is imported there is no game manager: frames and
    // events skip it, and an exit request ends the loop.
    CKGameLoop bare;
    // Borrows the modules of the fixture's loop, which still owns them and destroys them in
    // TearDown; this second loop must never call DestroyModules.
    bare.m_pTimeManager = m_pPages->GetTimeManager();
    bare.m_pServiceManager = m_pPages->GetServiceManager<IKModule>();
    bare.m_pGraphicModule = m_pPages->GetGraphicModule<IKModule>();
    bare.m_pInputModule = m_pPages->GetInputModule<IKModule>();
    bare.m_pSoundModule = m_pPages->GetSoundModule<IKModule>();
    // Set by hand, as this loop has not been through InitializeModule and would otherwise refuse
    // to run a frame.
    bare.m_bModulesReady = true;
    bare.Start();
    EXPECT_TRUE(bare.Loop());
    for (std::string const& sEntry : TakeLog())
    {
        // rfind with position 0 can only match at the very start, so a result of 0 means the entry
        // begins with that name. Level entries must be missing too, because the level is reached
        // through the game manager.
        EXPECT_NE(sEntry.rfind("game.", 0), 0u) << sEntry;
        EXPECT_NE(sEntry.rfind("level.", 0), 0u) << sEntry;
    }
    bare.ExitGame();
    // With no game manager to ask, the exit ends at once, and the empty log shows that no module
    // was touched on the way.
    EXPECT_FALSE(bare.Loop());
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CGameLoopTest, DestroyModulesInOrder)
{
    Initialize();
    m_loop.DestroyModules();
    // The game manager goes before the level and the modules. The file system is closed while the
    // graphic module still exists, and each module gets DestroyModule before it is deleted.
    EXPECT_EQ(TakeLog(), (Log_t{"game.DestroyManager", "game.delete", "level.delete", "loading.delete",
                                "saving.delete", "services.DestroyModule", "services.delete",
                                "graphic.CloseLwFileSystem", "sound.DestroyModule", "sound.delete",
                                "graphic.DestroyModule", "graphic.delete", "input.DestroyModule", "input.delete"}));
    EXPECT_EQ(g_pScratchPad, nullptr);
    // The yellow pages outlive the modules, so each entry has to be null or a later lookup would
    // find a deleted object.
    EXPECT_EQ(m_pPages->GetKGameManager(), nullptr);
    EXPECT_EQ(m_pPages->GetCurrentLevel<IKUpdatable>(), nullptr);
    EXPECT_EQ(m_pPages->GetTrcManager(), nullptr);
    EXPECT_EQ(m_pPages->GetTimeManager(), nullptr);
    EXPECT_EQ(m_pPages->GetErrorManager(), nullptr);
    EXPECT_EQ(m_pPages->GetGraphicModule<IKModule>(), nullptr);
    EXPECT_EQ(m_pPages->GetLoadingManager<IKLoadingInterfaces>(), nullptr);
}

// Platform-requirement events on the manager the loop created.
class CTrcTest : public CGameLoopTest
{
protected:
    // The event manager comes from the loop's own start-up, not from the test. No full frame has
    // run, so the events have not been enabled at this point.
    void SetUp() override
    {
        CGameLoopTest::SetUp();
        Initialize();
        m_pTrc = m_pPages->GetTrcManager();
    }
    // At most one more than the pool: a list that loops shows as too long.
    template <class TField>
    std::vector<TField> Walk(CKTrcManager::SRecord* a_pList, TField (*a_pfField)(CKTrcManager::SRecord*))
    {
        std::vector<TField> fields;
        // The bound lets one field too many through on purpose: a list that returns to itself ends
        // with a size of the pool plus one, which the callers' comparisons reject instead of
        // looping for ever.
        for (CKTrcManager::SRecord* p = a_pList; p && fields.size() <= CKTrcManager::c_iRecordCount; p = p->m_pNext)
        {
            fields.push_back(a_pfField(p));
        }
        return fields;
    }
    std::vector<uint32_t> Pending()
    {
        return Walk<uint32_t>(m_pTrc->m_pPending, [](CKTrcManager::SRecord* p) { return p->m_u32Key; });
    }
    // The free list: the records of the pool, each once, all free.
    void ExpectFreeListWhole()
    {
        auto free = Walk<CKTrcManager::SRecord*>(m_pTrc->m_pFree, [](CKTrcManager::SRecord* p) { return p; });
        // Fatal, because a wrong length makes the checks below meaningless. It leaves only this
        // helper, so a caller that must stop wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(free.size(), size_t(CKTrcManager::c_iRecordCount));
        // Sorting the addresses puts equal ones side by side, which is what std::unique needs to
        // find a duplicate.
        std::sort(free.begin(), free.end());
        EXPECT_EQ(std::unique(free.begin(), free.end()), free.end()) << "a record listed twice";
        for (CKTrcManager::SRecord* p : free)
        {
            EXPECT_TRUE(p >= m_pTrc->m_aRecords && p < m_pTrc->m_aRecords + CKTrcManager::c_iRecordCount);
            EXPECT_EQ(p->m_u32Key, CKTrcManager::c_u32FreeKey);
        }
    }
    CKTrcManager* m_pTrc = nullptr;
};

TEST_F(CTrcTest, EventsPendByPriorityOncePerKeyAndAtMostFive)
{
    m_pTrc->SignalTrc(10, 2, nullptr, nullptr, nullptr);
    m_pTrc->SignalTrc(11, 5, nullptr, nullptr, nullptr);
    m_pTrc->SignalTrc(12, 2, nullptr, nullptr, nullptr);
    // Higher priority comes first, and among equals the newest: 11 has priority 5, then 12 stands
    // before 10, both with priority 2.
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{11, 12, 10}));
    // Key 10 already pends, so the second signal is ignored and its higher priority does not move
    // the event forward.
    m_pTrc->SignalTrc(10, 9, nullptr, nullptr, nullptr);
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{11, 12, 10}));
    m_pTrc->SignalTrc(0xFFFFFFFF, 9, nullptr, nullptr, nullptr);
    m_pTrc->SignalTrc(13, 0xFF, nullptr, nullptr, nullptr);  // unsigned: highest
    m_pTrc->SignalTrc(14, 0, nullptr, nullptr, nullptr);
    m_pTrc->SignalTrc(15, 7, nullptr, nullptr, nullptr);      // a sixth: dropped
    // 13 leads with 0xFF and 14 ends with 0, which makes five. Key 15 would rank second by its
    // priority, but a full list drops the newcomer instead of pushing out a weaker event. The key
    // 0xFFFFFFFF was not accepted either.
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{13, 11, 12, 10, 14}));
    m_pTrc->TrcResolvedExternaly(12);
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{13, 11, 10, 14}));
    m_pTrc->SignalTrc(15, 7, nullptr, nullptr, nullptr);      // a record is free again
    // Accepted now that 12 has given its record back: priority 7 places it after 13 and before 11,
    // which has 5.
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{13, 15, 11, 10, 14}));
}

TEST_F(CTrcTest, AnEventItsOwnResolverResolvedIsFreedOnce)
{
    m_pTrc->EnableEvents();
    // The resolver resolves its event itself, then answers resolved.
    auto resolve = [](void* a_pUser, uint32_t a_u32Key, void*) {
        static_cast<CKTrcManager*>(a_pUser)->TrcResolvedExternaly(a_u32Key);
        return true;
    };
    // The manager is passed as the user pointer, which the resolver gets back as its first
    // argument. The event is resolved both inside the resolver and by its answer, and its record
    // must still go back to the free list only once.
    m_pTrc->SignalTrc(30, 1, m_pTrc, resolve, nullptr);  // main thread: resolved at once
    EXPECT_TRUE(Pending().empty());
    // A list that loops would hang what follows: stop at the first fault.
    ASSERT_NO_FATAL_FAILURE(ExpectFreeListWhole());
    // With events off, the next two signals only pend, so they can be resolved by hand.
    m_pTrc->DisableEvents();
    m_pTrc->SignalTrc(31, 1, nullptr, nullptr, nullptr);
    m_pTrc->SignalTrc(32, 1, nullptr, nullptr, nullptr);
    ASSERT_EQ(Pending(), (std::vector<uint32_t>{32, 31}));
    // Frees the last record of the list first and then the head, so removal is tried at both
    // places before the free list is checked again.
    m_pTrc->TrcResolvedExternaly(31);
    m_pTrc->TrcResolvedExternaly(32);
    ExpectFreeListWhole();
}

TEST_F(CTrcTest, AWorkerThatDidNotWaitLeavesNoWakeUpForTheNextOne)
{
    // Events off: the worker pends its event and goes on.
    m_pTrc->DisableEvents();
    // With events disabled SignalTrc returns without waiting, so the join ends although nobody has
    // resolved the event.
    std::thread first([&] { m_pTrc->SignalTrc(41, 1, nullptr, nullptr, nullptr); });
    first.join();
    ASSERT_EQ(Pending(), (std::vector<uint32_t>{41}));
    m_pTrc->TrcResolvedExternaly(41);
    // The next worker takes the same record and must wait for its own event.
    m_pTrc->EnableEvents();
    std::atomic<bool> bReturned{false};
    std::thread second([&] {
        // The resolver always refuses, so only the explicit resolution further down may wake this
        // worker.
        m_pTrc->SignalTrc(42, 1, nullptr, [](void*, uint32_t, void*) { return false; }, nullptr);
        bReturned = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Pending().empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{42}));
    // Gives a wrong wake-up time to show itself. A worker released by the earlier resolution would
    // have returned long before this ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Not fatal on purpose: the test must go on to resolve the event and join, because destroying
    // a thread that is still joinable ends the program.
    EXPECT_FALSE(bReturned) << "woken by the first worker's resolution";
    m_pTrc->TrcResolvedExternaly(42);  // releases it either way
    second.join();
    EXPECT_TRUE(bReturned);
    ExpectFreeListWhole();
}

TEST_F(CTrcTest, FlagBGatesKeys200To204Only)
{
    m_pTrc->m_u8EnableA = 1;
    m_pTrc->m_u8EnableB = 0;
    // Key 203 is inside the gated range, so with flag B off it is listed as pending but does not
    // count as valid.
    m_pTrc->SignalTrc(203, 1, nullptr, nullptr, nullptr);  // main thread: would hold the game if acted upon
    EXPECT_EQ(Pending(), (std::vector<uint32_t>{203}));
    EXPECT_FALSE(m_pTrc->IsValidTrcDeclared());
    m_pTrc->CheckTrcCompletion();  // nothing valid: returns at once
    EXPECT_TRUE(s_LogGameLoop.empty());
    m_pTrc->m_u8EnableB = 1;
    EXPECT_TRUE(m_pTrc->IsValidTrcDeclared());
    // Flag A is needed as well: with B on and A off the same event is not valid. Key 203 needs
    // both.
    m_pTrc->m_u8EnableA = 0;
    EXPECT_FALSE(m_pTrc->IsValidTrcDeclared());
    m_pTrc->m_u8EnableB = 0;
    m_pTrc->TrcResolvedExternaly(203);
    EXPECT_TRUE(Pending().empty());
    // Keys next to the gated range are valid without flag B.
    m_pTrc->m_u8EnableA = 0;
    // Signalled with flag A off so that this thread only lists the event. Enabling A afterwards
    // makes it valid, although B is still off.
    m_pTrc->SignalTrc(205, 1, nullptr, nullptr, nullptr);
    m_pTrc->m_u8EnableA = 1;
    EXPECT_TRUE(m_pTrc->IsValidTrcDeclared());
    m_pTrc->TrcResolvedExternaly(205);
    m_pTrc->m_u8EnableA = 0;
    // The neighbour below the range, tried in the same way; 199 and 205 together fix both ends of
    // 200 to 204.
    m_pTrc->SignalTrc(199, 1, nullptr, nullptr, nullptr);
    m_pTrc->m_u8EnableA = 1;
    EXPECT_TRUE(m_pTrc->IsValidTrcDeclared());
    m_pTrc->TrcResolvedExternaly(199);
}

TEST_F(CTrcTest, AWorkerWaitsUntilTheMainThreadResolvesItsEventInModalFrames)
{
    // Sets the time running, so that the check at the end can tell a released time from one that
    // never left its held state.
    m_loop.Start();
    m_pTrc->EnableEvents();
    s_TimeStatesInModalFrames.clear();
    s_iModalFrames = 0;
    std::atomic<bool> bReturned{false};
    // Resolved when asked after the third modal frame.
    auto resolve = [](void*, uint32_t, void*) {
        // Counts the box entries in the log, so the event has to use key 7, the one key the
        // graphic double logs by name.
        return std::count(s_LogGameLoop.begin(), s_LogGameLoop.end(), "graphic.TrcModalBox(7)") >= 3;
    };
    std::thread worker([&] {
        m_pTrc->SignalTrc(7, 1, nullptr, resolve, nullptr);
        bReturned = true;
    });
    // The worker's event pends, and it waits; bounded so a fault fails rather than hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Pending().empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Pending(), (std::vector<uint32_t>{7}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The worker must still be waiting inside SignalTrc, as no modal frame has run and its event
    // is unresolved.
    EXPECT_FALSE(bReturned);
    s_LogGameLoop.clear();
    s_TimeStatesInModalFrames.clear();
    // Runs modal frames on this thread until the resolver answers true, which takes three boxes.
    // Only this thread writes to the log, since the worker is blocked meanwhile.
    m_pTrc->CheckTrcCompletion();
    EXPECT_EQ(std::count(s_LogGameLoop.begin(), s_LogGameLoop.end(), "graphic.TrcModalBox(7)"), 3);
    // One sample for each modal frame, all taken while the time was held, so game time does not
    // run on behind the box.
    EXPECT_EQ(s_TimeStatesInModalFrames, (std::vector<int32_t>{IKTime::eHeld, IKTime::eHeld, IKTime::eHeld}));
    EXPECT_EQ(m_pPages->GetTimeManager()->GetTime()->GetState(), IKTime::eRunning);  // released
    EXPECT_TRUE(Pending().empty());
    // Returns only because the resolution on the main thread also woke the worker; after it the
    // flag can be read for certain.
    worker.join();
    EXPECT_TRUE(bReturned);
}
}  // namespace
