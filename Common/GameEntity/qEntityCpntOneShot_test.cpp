// The constant value, basic random, named event and game call components:
// what each activation publishes, chooses, triggers or queues.
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include <cmath>
#include <limits>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/GameEntity/qEntityCpntBasicRandom.h"
#include "Common/GameEntity/qEntityCpntConstantValue.h"
#include "Common/GameEntity/qEntityCpntGameCall.h"
#include "Common/GameEntity/qEntityCpntNamedEvent.h"

namespace qEntityCpntOneShotTest
{
using tLog = std::vector<std::string>;
using tWorld = qCEntityLogicWorld;

// Constant C holding the value, probed under the id of each type.
void BuildConstant(tWorld& a_ro, qCEntityValueUnion const& a_oValue)
{
    qCEntityCpntConstantValueSettings* const p = a_ro.Add<qCEntityCpntConstantValueSettings>("C");
    p->m_oValue = a_oValue;
    // Listens under the id of each value type, from 265472356 upwards by type index, so a value
    // published under a wrong or second id adds a log entry and fails the case instead of going
    // unnoticed.
    for (int i = 0; i < qCEntityValueUnion::Count; ++i)
        a_ro.Listen("C", 265472356 + i);
}

// Recorders Left and Right, then random R (savable when asked).
qCEntityCpntBasicRandomSettings* BuildRandom(tWorld& a_ro, float a_fProbability)
{
    a_ro.Rec("Left");
    a_ro.Rec("Right");
    qCEntityCpntBasicRandomSettings* const p = a_ro.Add<qCEntityCpntBasicRandomSettings>("R");
    p->m_fProbability = a_fProbability;
    // The picks refer to the recorders by name: a successful draw activates Left, a failed one
    // Right.
    qEntityLogicPick(p->m_oCpntOnSuccess, "Left");
    qEntityLogicPick(p->m_oCpntOnFailure, "Right");
    // 265454378 is the id of the is-active value; its changes are logged as "R.on=true" and
    // "R.on=false".
    a_ro.Listen("R", 265454378);
    return p;
}

// Activations of R after its state is set; Left and Right end at once.
void Choose(tWorld& a_ro, unsigned int a_uState, int a_iTimes)
{
    // Ending at once lets a side that is chosen twice in a row be activated, and logged, again.
    a_ro.RecCpnt("Left")->m_bOneShot = true;
    a_ro.RecCpnt("Right")->m_bOneShot = true;
    // The component exists only once the world has started, so this must follow Start; it replaces
    // the seed taken there and makes the draws repeatable.
    a_ro.CpntT<qCEntityCpntBasicRandom>("R")->m_uState = a_uState;
    for (int i = 0; i < a_iTimes; ++i)
        a_ro.On("R");
}

std::vector<std::string> Choices(tLog const& a_v)
{
    // Keeps the activations of the two recorders in order and cuts the three characters "on ", so
    // "on Left" becomes "Left"; the other entries, such as those of R's own signal, are dropped.
    std::vector<std::string> vOut;
    for (std::string const& s : a_v)
        if (s == "on Left" || s == "on Right")
            vOut.push_back(s.substr(3));
    return vOut;
}
} // namespace qEntityCpntOneShotTest

using namespace qEntityCpntOneShotTest;

TEST(qCEntityCpntConstantValue, PublishesItsValueUnderItsTypesId)
{
    qCEntityValueUnion oPtr;
    // A default-constructed pointer is enough to give the union its pointer type, and that type is
    // what selects id 265472363.
    oPtr.SetValue(qCTypedPtr());
    // Each case has a name, a build step, an optional script and the expected log. The "|" entry
    // parts what starting the world logs from what the script causes: "C.265472356=2" before it
    // was published during the start.
    qSEntityLogicCase const aCases[] = {
        {"Float on 265472356; again at each activation", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(1.5f)); },
         [](tWorld& a) {
             a.On("C");
             a.Off("C");
             a.On("C");
         },
         {"|", "C.265472356=1.5", "C.265472356=1.5"}},
        {"Int on 265472357", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(-4)); }, [](tWorld& a) { a.On("C"); },
         {"|", "C.265472357=-4"}},
        {"Bool on 265472358", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(true)); }, [](tWorld& a) { a.On("C"); },
         {"|", "C.265472358=true"}},
        {"Vec3 on 265472359", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(qCVec3(1.0f, 2.0f, 3.0f))); },
         [](tWorld& a) { a.On("C"); }, {"|", "C.265472359=(1, 2, 3)"}},
        {"String on 265472361", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(qCTStr<char>("hi"))); },
         [](tWorld& a) { a.On("C"); }, {"|", "C.265472361='hi'"}},
        {"Ptr on 265472363", [oPtr](tWorld& a) { BuildConstant(a, oPtr); }, [](tWorld& a) { a.On("C"); },
         {"|", "C.265472363=ptr"}},
        // The settings' default answer is for editors: the stored flag decides.
        {"not auto-activated unless its stored flag says so", [](tWorld& a) { BuildConstant(a, qCEntityValueUnion(2.0f)); },
         nullptr, {"|"}},
        {"auto-activated by its stored flag: published in the starting pass",
         [](tWorld& a) {
             BuildConstant(a, qCEntityValueUnion(2.0f));
             // C is the only component added, so its settings are at index 0. The flag has to be
             // set before the world starts, as the starting pass acts on it.
             static_cast<qIEntityCpntSettings*>(a.Settings().m_vpCpntSettings[0])->m_bAutoActivate = true;
         },
         nullptr, {"C.265472356=2", "|"}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

TEST(qCEntityCpntConstantValue, OtherIdsGetTheBasesAnswer)
{
    tWorld oWorld;
    BuildConstant(oWorld, qCEntityValueUnion(1.0f));
    oWorld.Start();
    qIEntityCpnt* const p = oWorld.Cpnt("C");
    EXPECT_NE(p->GrabValueSignal(265472356), nullptr);
    // A constant answers for the id of the type it holds and for no other value type; asking with
    // the wrong id gives null, not a converted value.
    EXPECT_EQ(p->GrabValueSignal(265472357), nullptr);      // the Int id of a Float constant
    EXPECT_EQ(p->GrabValueSignal(265472363), nullptr);
    // The is-active id is not a value type's id, so the base answers it with its own signal.
    EXPECT_EQ(p->GrabValueSignal(265454378), &p->m_oIsActiveValue);
    // The default answer is true although the case above, with an untouched flag, stays inactive:
    // the two are independent.
    EXPECT_TRUE(qCEntityCpntConstantValueSettings().GetDefaultAutoActivate());
}

TEST(qCEntityCpntBasicRandom, ChoosesByTheDrawAndTheProbability)
{
    // From state 1 the draws are 41, 18467, 6334 (over 32767): 0.00125, 0.5636, 0.1933.
    struct Row
    {
        char const* m_szName;
        float m_fProbability;
        // Written just before the first of three activations. From 2708534849 the first draw is
        // exactly 0, the boundary at which probability 0 still succeeds, because a draw equal to
        // the probability counts as success.
        unsigned int m_uState;
        // The expected side for each activation. With 0.19 from state 1, 0.00125 is within the
        // probability and gives Left, while 0.5636 and 0.1933 exceed it and give Right twice.
        std::vector<std::string> m_vChoices;
    } const aRows[] = {
        {"0.5 from state 1", 0.5f, 1u, {"Left", "Right", "Left"}},
        {"0.19 from state 1: the third draw, 0.1933, fails", 0.19f, 1u, {"Left", "Right", "Right"}},
        {"probability 1 always succeeds", 1.0f, 1u, {"Left", "Left", "Left"}},
        {"probability 0 fails above a draw of 0", 0.0f, 1u, {"Right", "Right", "Right"}},
        {"probability 0 succeeds on a draw of exactly 0", 0.0f, 2708534849u, {"Left", "Right", "Right"}},
        {"a negative probability never succeeds", -0.5f, 2708534849u, {"Right", "Right", "Right"}},
        {"a probability that is not a number fails", std::numeric_limits<float>::quiet_NaN(), 2708534849u,
         {"Right", "Right", "Right"}},
    };
    for (Row const& ro : aRows)
    {
        tWorld oWorld;
        BuildRandom(oWorld, ro.m_fProbability);
        oWorld.Start();
        // Drops what starting logged, including the listener's first "R.on=false", which would
        // otherwise raise the count below from 3 to 4.
        oWorld.Take();
        Choose(oWorld, ro.m_uState, 3);
        tLog const v = oWorld.Take();
        EXPECT_EQ(Choices(v), ro.m_vChoices) << ro.m_szName;
        EXPECT_EQ(std::count(v.begin(), v.end(), "R.on=false"), 3) << ro.m_szName;   // off after each activation
    }
}

TEST(qCEntityCpntBasicRandom, SeedsComeFromItsOwnPersistentDataOnly)
{
    // Scripted draws are used up in order: 1 for the first persistent data, 7 and 9 for the two
    // worlds without a stored seed, and -1, all ones when unsigned, for the last data. One draw
    // too many or too few would shift every later seed.
    qSEntityLogicScriptedRand const oRand({1, 7, 9, -1});
    // Two entities from one data repeat the same choices; the seed is never written back.
    qCEntityCpntBasicRandomSettings oSettings;
    // Must be the name BuildRandom gives its component, so that the data made from these settings
    // belongs to R.
    oSettings.m_oCpntId.SetName("R"_qs);
    qCEntityCpntPersistentData* const pData = oSettings.NewPersistentData();
    oSettings.InitPersistentData(*pData);
    // An assertion that stops the test, because the static casts below are valid only for this
    // class.
    ASSERT_EQ(pData->GetMetaClass(), qCTRegisterClass<qCEntityCpntBasicRandomPersistentData>::ms_pMetaClass);
    EXPECT_EQ(static_cast<qCEntityCpntBasicRandomPersistentData*>(pData)->m_uRandomSeed, 1u);
    std::vector<std::string> avChoices[2];
    for (auto& v : avChoices)
    {
        tWorld oWorld;
        BuildRandom(oWorld, 0.5f);
        // Both worlds get the same object, and the test keeps ownership: it is destroyed only
        // after the loop, when both worlds are gone.
        oWorld.m_oSpawnData.m_vpPersistentDatas.AddParam(pData);
        oWorld.Start();
        // The stored seed 1 is used; a fresh draw would have given 7.
        EXPECT_EQ(oWorld.CpntT<qCEntityCpntBasicRandom>("R")->m_uState, 1u);
        oWorld.RecCpnt("Left")->m_bOneShot = true;
        oWorld.RecCpnt("Right")->m_bOneShot = true;
        for (int i = 0; i < 3; ++i)
            oWorld.On("R");
        v = Choices(oWorld.Take());
    }
    EXPECT_EQ(avChoices[0], (std::vector<std::string>{"Left", "Right", "Left"}));
    EXPECT_EQ(avChoices[0], avChoices[1]);
    // Each run advanced the component's state by three draws, yet the data still has its first
    // seed, which is why the second run could repeat the first.
    EXPECT_EQ(static_cast<qCEntityCpntBasicRandomPersistentData*>(pData)->m_uRandomSeed, 1u);
    qISerializer::_DestroyObject(pData);

    // Without its own class of data: fresh seeds (7, then 9), the all-ones draw stored as 0.
    qCEntityCpntPersistentData* const pCommon =
        qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
    // The id matches R but the object is of the common base class, which has no seed to offer.
    pCommon->m_oCpntId.SetName("R"_qs);
    for (unsigned int uSeed : {7u, 9u})
    {
        tWorld oWorld;
        BuildRandom(oWorld, 0.5f);
        // The first pass gives R no data at all, the second gives it data of the base class; both
        // must fall back to a fresh draw.
        if (uSeed == 9u)
            oWorld.m_oSpawnData.m_vpPersistentDatas.AddParam(pCommon);
        oWorld.Start();
        EXPECT_EQ(oWorld.CpntT<qCEntityCpntBasicRandom>("R")->m_uState, uSeed);
    }
    qISerializer::_DestroyObject(pCommon);
    qCEntityCpntPersistentData* const pAllOnes = oSettings.NewPersistentData();
    oSettings.InitPersistentData(*pAllOnes);
    EXPECT_EQ(static_cast<qCEntityCpntBasicRandomPersistentData*>(pAllOnes)->m_uRandomSeed, 0u);
    qISerializer::_DestroyObject(pAllOnes);
}

TEST(qCEntityCpntNamedEvent, TriggersOncePerActivation)
{
    // In the first case the listener logs "N.on=false" at the start; each activation then logs on,
    // event, off in that order, so the event reaches listeners before the component reports itself
    // inactive.
    qSEntityLogicCase const aCases[] = {
        {"each activation triggers once; inactive right after",
         [](tWorld& a) {
             a.Add<qCEntityCpntNamedEventSettings>("N")->m_sEventName = "SHOUT"_qs;
             a.Listen("N", 265454378);
         },
         [](tWorld& a) {
             a.On("N");
             a.On("N");
         },
         {"N.on=false", "|", "N.on=true", "event SHOUT", "N.on=false", "N.on=true", "event SHOUT", "N.on=false"}},
        {"an empty name is triggered too", [](tWorld& a) { a.Add<qCEntityCpntNamedEventSettings>("N"); },
         [](tWorld& a) { a.On("N"); }, {"|", "event "}},
    };
    for (qSEntityLogicCase const& ro : aCases)
        qEntityLogicRun(ro);
}

// A listener of the entity's events that activates a second named event
// component: the second event waits for the first to reach every listener.
TEST(qCEntityCpntNamedEvent, ActivatedFromAnEventListenerDeliversBothInOrder)
{
    struct Relay
    {
        qCEntityLogicWorld* m_pWorld;
        void On(qCGameNamedEvent const& a_ro)
        {
            g_vsEntityTestLog.push_back(std::string("relay ") + a_ro.m_oName.m_sName.m_sz);
            // Reacting to ONE alone ends the chain: TWO also arrives here, and activating N2 for
            // it would raise TWO again without end.
            if (a_ro.m_oName.m_sName.Equals("ONE"_qs))
                m_pWorld->On("N2");
        }
    };
    tWorld oWorld;
    oWorld.Add<qCEntityCpntNamedEventSettings>("N1")->m_sEventName = "ONE"_qs;
    oWorld.Add<qCEntityCpntNamedEventSettings>("N2")->m_sEventName = "TWO"_qs;
    qCEntity& roEntity = oWorld.Start();
    Relay oRelay{&oWorld};
    // The entity exists only after Start, so the relay is added then, and its entries come after
    // the world's own "event" entries.
    roEntity.m_oNamedEventSignal.Add(&oRelay, &Relay::On);
    oWorld.On("N1");
    EXPECT_EQ(oWorld.Take(), (tLog{"event ONE", "relay ONE", "event TWO", "relay TWO"}));
    // N2 has also ended its activation, though it was started from inside a listener.
    EXPECT_FALSE(oWorld.Cpnt("N2")->IsActivated());
    // The signal holds the relay's address, and the relay, declared after the world, is destroyed
    // before it, so the registration must go first.
    roEntity.m_oNamedEventSignal.Remove(qCTCall1<qCGameNamedEvent const&>(&oRelay, &Relay::On));
}

TEST(qCEntityCpntGameCall, QueuesItsCallsWithTheSettingsOwnerAsCaller)
{
    // The log is global and shared with the other game call tests; entries left by an earlier one
    // would break the exact comparisons.
    g_vGameCallTestLog.clear();
    tWorld oWorld;
    qCEntityCpntGameCallSettings* const p = oWorld.Add<qCEntityCpntGameCallSettings>("G");
    oWorld.Listen("G", 265454378);
    std::string sCallers;
    for (float fDelay : {0.0f, 0.25f})
    {
        // CreateCall adds the call to the settings' list and returns it as a base type; the cast
        // holds because the class asked for is the recording one.
        qCRecordingGameCall& ro =
            *static_cast<qCRecordingGameCall*>(p->m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        ro.m_sTag = fDelay > 0.0f ? "late"_qs : "now"_qs;
        ro.m_fDelay = fDelay;
        // Notes the sender's name at the time the call runs, so the text also shows who the caller
        // is after the entity has been destroyed.
        ro.m_fOnCall = [&sCallers](qCRecordingGameCall& a_ro) {
            sCallers += std::string(a_ro.GetCurrentInfo()->m_pSender->GetGoName().m_sz) + " ";
        };
    }
    qCRecordingGameCall& roOff =
        *static_cast<qCRecordingGameCall*>(p->m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
    roOff.m_sTag = "disabled"_qs;
    // Shares the list with the enabled calls, so its tag would appear in the log if the flag were
    // ignored.
    roOff.m_bEnable = false;
    qCEntity& roEntity = oWorld.Start();
    oWorld.Take();
    oWorld.On("G");
    EXPECT_EQ(oWorld.Take(), (tLog{"G.on=true", "G.on=false"}));   // one-shot
    EXPECT_TRUE(g_vGameCallTestLog.empty());                       // queued, not run
    // One frame of 0.05 is enough for the call with no delay but not for the one with 0.25.
    oWorld.Frame(0.05f);
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"now"}));
    // The entity goes; its delayed call still runs, from the settings' owner.
    roEntity.DestroyEntity();
    // Together with the frame above this makes 6 x 0.05 = 0.30, past the delay of 0.25 with some
    // margin for rounding.
    for (int i = 0; i < 5; ++i)
        oWorld.Frame(0.05f);
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"now", "late"}));
    // One "E " per call that ran; the second was added after the entity was destroyed, so the
    // sender cannot be the entity.
    EXPECT_EQ(sCallers, "E E ");
}

TEST(qCEntityCpntGameCall, PendingCallsAreDroppedWhenTheSettingsUnregister)
{
    g_vGameCallTestLog.clear();
    tWorld oWorld;
    qCEntityCpntGameCallSettings* const p = oWorld.Add<qCEntityCpntGameCallSettings>("G");
    // A delay of 1 keeps the call pending while the level is removed.
    static_cast<qCRecordingGameCall*>(p->m_oGameCalls.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_fDelay = 1.0f;
    oWorld.Start();
    oWorld.On("G");
    oWorld.On("G");
    qCGameCallScheduleStep& roStep = oWorld.m_oScene.GrabCallScheduleStep();
    // Each activation queues the call anew, so two activations leave two pending entries, not one
    // that was restarted.
    EXPECT_EQ(roStep.GetPendingCount(), 2u);
    // Removing the level unregisters the settings, and the queue must be empty at once, before
    // another frame runs.
    oWorld.m_oScene.RemoveLevel(oWorld.m_oScene.m_oLevel);
    EXPECT_EQ(roStep.GetPendingCount(), 0u);
    // 15 x 0.1 = 1.5 exceeds the delay of 1, so a call that had survived the removal would run
    // here and be logged.
    for (int i = 0; i < 15; ++i)
        oWorld.Frame(0.1f);
    EXPECT_TRUE(g_vGameCallTestLog.empty());
}

TEST(qCEntityCpntGameCall, WithoutCallsOnlyActivatesAndDeactivates)
{
    tWorld oWorld;
    oWorld.Add<qCEntityCpntGameCallSettings>("G");
    oWorld.Listen("G", 265454378);
    oWorld.Start();
    oWorld.Take();
    oWorld.On("G");
    // Gives a call queued by mistake a frame to run in, so the checks below cover both the log and
    // the queue.
    oWorld.Frame(0.05f);
    EXPECT_EQ(oWorld.Take(), (tLog{"G.on=true", "G.on=false"}));
    EXPECT_EQ(oWorld.m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
}
