// The logic components as a designer uses them: a guard whose patrol timer
// ticks twice, then raises an alert that shouts, calls the level's alarm and
// tosses a coin; written as a text level, streamed into a scene, run with
// fixed frames, respawned.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qGameScene_testutil.h"
#include "Common/GameEntity/qEntityCpntBasicRandom.h"
#include "Common/GameEntity/qEntityCpntGameCall.h"
#include "Common/GameEntity/qEntityCpntNamedEvent.h"
#include "Common/GameEntity/qEntityCpntSequence.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/GameEntity/qEntityCpntTimer.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"

// Checks a chain of logic components that is set up wholly in entity settings, where each
// component starts the next by name. The fixture saves the guard as a level and prepares the
// scene; the test loads it, hooks the alarm call, starts the game and runs numbered frames. Frame
// marks, probe values, events and recorders share one log, so their relative order is checked as
// well. At the end the coin is tossed directly, before and after a respawn, to compare the random
// sequences.
extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace qEntityLogicLevelTest
{
using tLog = std::vector<std::string>;

template <class T>
T* Add(qCEntitySettings& a_ro, char const* a_szName)
{
    return qEntityLogicAdd<T>(a_ro, a_szName);
}

// One name serves twice: as the component name that timer and sequence pick, and as the event name
// that appears in the log.
void AddEvent(qCEntitySettings& a_ro, char const* a_szName)
{
    Add<qCEntityCpntNamedEventSettings>(a_ro, a_szName)->m_sEventName = qCTStr<char>(a_szName);
}

void WriteGuardLevel(qCSceneTestArchive& a_roArchive)
{
    qCGameLevel oLevel;
    qCEntitySpawnerGo* const pGuard = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
    pGuard->SetGoName("Guard"_qs);
    qCEntitySettings& ro = pGuard->GrabEntitySettings();
    qCEntityCpntTimerSettings* const pPatrol = Add<qCEntityCpntTimerSettings>(ro, "Patrol");
    pPatrol->m_bAutoActivate = true;
    pPatrol->m_fDuration = 0.25f;
    pPatrol->m_uLoopCount = 2;
    qEntityLogicPick(pPatrol->m_oLoopEndCpnt, "TICK");
    // Picks go by name, so Alert can be referred to before it is added below.
    qEntityLogicPick(pPatrol->m_oTimerEndCpnt, "Alert");
    AddEvent(ro, "TICK");
    qCEntityCpntStateSettings* const pAlert = Add<qCEntityCpntStateSettings>(ro, "Alert");
    qEntityLogicPick(pAlert->m_vCpntsToDeactivate, {"Patrol"});
    qEntityLogicPick(pAlert->m_vCpntsToActivate, {"Shout"});
    qEntityLogicPick(Add<qCEntityCpntSequenceSettings>(ro, "Shout")->m_vSteps, {"SHOUT", "Alarm", "Coin"});
    AddEvent(ro, "SHOUT");
    qCEntityCpntGameCallSettings* const pAlarm = Add<qCEntityCpntGameCallSettings>(ro, "Alarm");
    // The downcast holds because the call is created from this very meta class. The tag is what
    // the game call log records.
    static_cast<qCRecordingGameCall*>(pAlarm->m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Alarm"_qs;
    qCEntityCpntBasicRandomSettings* const pCoin = Add<qCEntityCpntBasicRandomSettings>(ro, "Coin");
    // Savable, so that the seed is kept in the spawner's data and survives a respawn; the last
    // check depends on it.
    pCoin->m_bSavable = true;
    pCoin->m_fProbability = 0.5f;
    qEntityLogicPick(pCoin->m_oCpntOnSuccess, "Left");
    qEntityLogicPick(pCoin->m_oCpntOnFailure, "Right");
    qEntityTestAddRecorder(ro, "Left");
    qEntityTestAddRecorder(ro, "Right");
    qCEntityLogicProbeSettings* const pProbe = Add<qCEntityLogicProbeSettings>(ro, "Probe");
    // The probe follows two outputs of Patrol, logged as Patrol.progress and Patrol.loops.
    pProbe->Listen("Patrol", 265454170);
    pProbe->Listen("Patrol", 265454179);
    oLevel.AddGameObject(*pGuard);
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    oId.m_oIdentifier.m_oRef = SceneTestRef("Guard");
    oId.m_oIdentifier.m_oId.m_u32Val1 = 7;
    oId.m_sLevelShortId = "Grd"_qs;
    std::string const sPath = a_roArchive.m_oTree / "Levels/Guard.level.ot";
    ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
}

struct GuardLevel : ::testing::Test
{
    GuardLevel()
    {
        g_vsEntityTestLog.clear();
        g_vGameCallTestLog.clear();
        WriteGuardLevel(m_oArchive);
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        // Kept before the overwrite, because the destructor has to put the global default back for
        // other tests.
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
    }
    // Also runs after a failed ASSERT, possibly before the game was started. The global default is
    // restored in either case.
    ~GuardLevel() override
    {
        m_oScene.GameStop();
        m_oScene.GrabStreamer().RemoveMasterLevel(SceneTestRef("Guard"));
        m_oScene.DestroySceneContext(*m_pContext);
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
    }
    // The spawned entity's events, Left and Right ending at once.
    qCEntity* Watch()
    {
        qCEntity* const p = m_pGuard->GetEntity();
        // The signal and the recorders belong to one entity, so Watch has to be called again after
        // a respawn, and not before an entity exists.
        p->m_oNamedEventSignal.Add(this, &GuardLevel::OnEvent);
        // One-shot recorders are off again by the next toss, so picking the same side later logs a
        // new "on" line.
        qEntityTestCpnt(*p, "Left")->m_bOneShot = true;
        qEntityTestCpnt(*p, "Right")->m_bOneShot = true;
        return p;
    }
    void OnEvent(qCGameNamedEvent const& a_ro) { g_vsEntityTestLog.push_back(std::string("event ") + a_ro.m_oName.m_sName.m_sz); }
    void Frame(int a_iFrame)
    {
        // The mark goes in before the update, so whatever the frame logs follows it.
        g_vsEntityTestLog.push_back("frame " + std::to_string(a_iFrame));
        qSTime t;
        // A power of two: four frames add up to exactly 0.25, so rounding cannot move the end of a
        // patrol loop to another frame.
        t.m_fDelta = 0.0625f;
        m_oScene._GameUpdate(t);
    }
    // Activates the coin without running a frame and reads the picks from the log, which this
    // empties. Cutting three characters turns "on Left" into "Left".
    std::vector<std::string> Choices(qCEntity& a_roEntity, int a_iTimes)
    {
        qIEntityCpnt* const pCoin = a_roEntity.FindFirstEntityCpntT<qIEntityCpnt>(qCHashId("Coin"_qs, 0), false);
        for (int i = 0; i < a_iTimes; ++i)
            qIEntityCpnt::SafeActivate(pCoin);
        std::vector<std::string> v;
        for (std::string const& s : qCEntityLogicWorld::Take())
            if (s == "on Left" || s == "on Right")
                v.push_back(s.substr(3));
        return v;
    }

    qSEntityTestWarnings m_oWarnings;
    qSEntityLogicScriptedRand m_oRand{{1}};                 // the coin's seed
    qCSceneTestArchive m_oArchive{{qSSceneTestLevel{"Guard", "Grd", {}, {}, {}}}};
    qCGameScene m_oScene;
    qCEntitySceneContext* m_pContext = nullptr;
    // Filled in by the test once the level is loaded; Watch depends on it.
    qCEntitySpawnerGo* m_pGuard = nullptr;
    qCRscRequest m_oDefaultRequest;
};
} // namespace qEntityLogicLevelTest

using namespace qEntityLogicLevelTest;

TEST_F(GuardLevel, PatrolTicksThenTheAlertShoutsCallsAndTossesACoin)
{
    ASSERT_TRUE(m_oScene.GrabStreamer().AddMasterLevel(SceneTestRef("Guard"), nullptr, true));
    m_pGuard = dynamic_cast<qCEntitySpawnerGo*>(m_oScene.FindGameObjectByName("Guard"_qs));
    ASSERT_NE(m_pGuard, nullptr);
    qCEntitySettings& roSettings = m_pGuard->GrabEntitySettings();
    qCEntityCpntGameCallSettings const* const pAlarm = static_cast<qCEntityCpntGameCallSettings const*>(
        roSettings.FindFirstEntityCpntSettings(qCHashId("Alarm"_qs, 0), *qCTRegisterClass<qCEntityCpntGameCallSettings>::ms_pMetaClass, false));
    ASSERT_NE(pAlarm, nullptr);
    ASSERT_EQ(pAlarm->m_oGameCalls.GetCallsCount(), 1u);
    // Hooked on the loaded call, since that is the one the entity runs, and before the game
    // starts.
    static_cast<qCRecordingGameCall*>(pAlarm->m_oGameCalls.GetCall(0))->m_fOnCall = [](qCRecordingGameCall& a_ro) {
        g_vsEntityTestLog.push_back("call Alarm from " + std::string(a_ro.GetCurrentInfo()->m_pSender->GetGoName().m_sz));
    };
    m_oScene.GameStart();
    ASSERT_NE(m_pGuard->GetEntity(), nullptr);
    qCEntity* const pEntity = Watch();
    EXPECT_EQ(qCEntityLogicWorld::Take(), (tLog{"Patrol.progress=0", "Patrol.loops=0"}));

    for (int i = 1; i <= 8; ++i)
        Frame(i);
    // Progress grows by 0.0625 / 0.25 = 0.25 a frame; it returns to 0 after the first loop but
    // ends at 1 after the last. Alarm precedes Coin in the sequence, yet its line comes last: the
    // call is carried out later in the frame, after the coin has picked Left.
    EXPECT_EQ(qCEntityLogicWorld::Take(),
              (tLog{"frame 1", "Patrol.progress=0.25", "frame 2", "Patrol.progress=0.5", "frame 3", "Patrol.progress=0.75",
                    "frame 4", "event TICK", "Patrol.loops=1", "Patrol.progress=0",
                    "frame 5", "Patrol.progress=0.25", "frame 6", "Patrol.progress=0.5", "frame 7", "Patrol.progress=0.75",
                    "frame 8", "event TICK", "Patrol.loops=2", "event SHOUT", "on Left", "off Left", "Patrol.progress=1",
                    "call Alarm from Guard"}));
    // Dereferences the lookup directly, so pass only names the level defines, and only before the
    // respawn.
    auto const fActive = [pEntity](char const* a_sz) {
        return pEntity->FindFirstEntityCpntT<qIEntityCpnt>(qCHashId(qCTStr<char>(a_sz), 0), false)->IsActivated();
    };
    EXPECT_TRUE(fActive("Alert"));
    EXPECT_FALSE(fActive("Shout"));
    EXPECT_FALSE(fActive("Patrol"));
    EXPECT_FALSE(fActive("Coin"));
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"Alarm"}));

    // The seed (1) stays in the spawner's data: the next choices follow
    // draws 41, 18467, 6334 over 32767, and a new entity repeats them.
    EXPECT_EQ(Choices(*pEntity, 2), (std::vector<std::string>{"Right", "Left"}));
    qCEntity* const pAgain = m_pGuard->Respawn();
    ASSERT_NE(pAgain, nullptr);
    Watch();
    // Drops what the respawn logged. No frame runs from here on, so the new Patrol cannot reach
    // Alert and use up a draw before the tosses.
    qCEntityLogicWorld::Take();
    EXPECT_EQ(Choices(*pAgain, 3), (std::vector<std::string>{"Left", "Right", "Left"}));
}
