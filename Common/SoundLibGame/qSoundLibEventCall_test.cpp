// The sound-event calls, cinematic blocs, effect sound and sample object on the event double.
#include "Common/SoundLibGame/qSoundLibEventCall.h"
#include "Common/SoundLibGame/qSoundLibEventGo.h"
#include "Common/SoundLibGame/qSoundLibEventMixGo.h"
#include "Common/SoundLibGame/qSoundLibEventVfx.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Render/q3dGraphNode.h"

namespace
{
// Runs the calls, cinematic blocs, effect sound and sample object against an event double that
// records what it is told in a text log. The fixture starts with one project, Game.fev, and Bind
// points an object at an event in it; the event becomes usable only through an initialising step
// such as OnGameRegister or LoadData. Tests clear the shared log before a step and then look for
// entries such as "start wind" or "stop fade wind", so the place where it is cleared decides what
// a count covers. The end of a sound is simulated with Notify followed by Update.
class qCSoundLibCallTest : public qCSoundLibEventTest
{
protected:
    void SetUp() override
    {
        qCSoundLibEventTest::SetUp();
        StartEvents({{"Game.fev", qSoundLibTestProject()}});
    }
    void TearDown() override
    {
        g_mGameCallTestObjects.clear();
        qCSoundLibEventTest::TearDown();
    }
    template <class T>
    void Bind(T& a_roEvent, char const* a_szName)
    {
        a_roEvent.SetProjectRefAndEventName(ProjectRef("Game.fev"), qCTStr<char>(a_szName));
    }
    // The newest event of the double, so the result changes with a later start. At least one event
    // must exist.
    PfEventTest::Event* Last() const { return m_oEvents.m_vpLiveEvents.back(); }
    void FinishAll()
    {
        // Released events are skipped, as their end has already been dealt with. Update follows
        // once after all the notices, and callers look at the results only after it.
        for (PfEventTest::Event* p : m_oEvents.m_vpLiveEvents)
            if (!p->m_bReleased)
                m_oEvents.Notify(p, PfEventCallback_Finished);
        Update();
    }
};

qCMatrix4 _Translation(qCVec3 const& a_v)
{
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 holds the translation, the part that GetTranslation gives back as a position.
    m.SetRow(3, a_v);
    return m;
}
} // namespace

TEST_F(qCSoundLibCallTest, StopPreviousRestartsOneInstanceOtherwiseInstancesStack)
{
    qCSoundLibEventCall oCall;
    // Both flags of a new call are true, so this 3D event takes the restart path through
    // m_o3dInstance.
    Bind(oCall.m_oEvent, "amb/wind");
    oCall.OnGameRegister();
    oCall.Call();
    PfEventTest::Event* const pFirst = Last();
    // The log now starts at the second call, so the stop entries checked below belong to the
    // restart.
    m_oEvents.m_vsLog.clear();
    oCall.Call();
    EXPECT_TRUE(m_oEvents.Logged("stop fade wind"));   // the first fades out
    EXPECT_FALSE(m_oEvents.Logged("stop now wind"));   // and is not cut by the restart
    EXPECT_TRUE(pFirst->m_bPlaying);
    EXPECT_NE(Last(), pFirst);
    EXPECT_TRUE(Last()->m_bPlaying);
    // The restart path keeps its sound in a member and makes no node.
    EXPECT_EQ(oCall.m_lPending.GetLength(), 0u);
    // The faded sound is given back to the library when it ends, and its end leaves the new one alone.
    m_oEvents.Notify(pFirst, PfEventCallback_Finished);
    Update();
    EXPECT_TRUE(pFirst->m_bReleased);
    EXPECT_TRUE(oCall.m_o3dInstance.HasEvent());
    EXPECT_TRUE(Last()->m_bPlaying);

    oCall.m_bStopPreviousInstance = false;
    m_oEvents.m_vsLog.clear();
    oCall.Call();
    oCall.Call();
    // This also covers the sound left over from the restart path: stacking leaves it playing.
    EXPECT_EQ(Count("stop"), 0u);
    EXPECT_EQ(Count("start wind"), 2u);
    EXPECT_EQ(oCall.m_lPending.GetLength(), 2u);
    FinishAll();
    // _InstanceFinished has found and deleted the node of each ended sound. A node left over would
    // mean an end that was not matched to its instance.
    EXPECT_EQ(oCall.m_lPending.GetLength(), 0u);

    // A 2D call plays 2D even for a 3D event; unregistering stops what plays at once.
    oCall.m_b3d = false;
    oCall.m_bStopPreviousInstance = true;
    oCall.Call();
    EXPECT_TRUE(oCall.m_o2dInstance.HasEvent());
    oCall.m_bStopPreviousInstance = false;
    oCall.Call();
    m_oEvents.m_vsLog.clear();
    oCall.OnGameUnregister();
    // One stop is for the restart instance in m_o2dInstance and one for the pending node. The
    // sound of the 3D member has already ended in FinishAll.
    EXPECT_EQ(Count("stop now wind"), 2u);
    EXPECT_EQ(oCall.m_lPending.GetLength(), 0u);
    EXPECT_FALSE(oCall.m_oEvent.IsBound());
    oCall.Call();                       // unbound: nothing
    EXPECT_EQ(Count("start"), 0u);
}

TEST_F(qCSoundLibCallTest, TheCallStoredFormsOfEveryMinorAndTheReverbCall)
{
    qCSoundLibEventCall oCall;
    Bind(oCall.m_oEvent, "amb/wind");
    // Both flags are true in a new call, so false after loading proves that they were read and not
    // just left alone.
    oCall.m_b3d = false;
    oCall.m_bStopPreviousInstance = false;
    qCSoundLibEventCall oRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oCall), oRead));
    EXPECT_FALSE(oRead.m_b3d);
    EXPECT_FALSE(oRead.m_bStopPreviousInstance);
    EXPECT_EQ(std::string(oRead.m_oEvent.m_sEventName.m_sz), "amb/wind");

    // Each older minor reads only its own fields: the play position and 3D from 1, stop previous from 2.
    oCall.m_pPlayPosGoPtr.SetTargetName("Spot"_qs);
    std::string const sText = qTestSaveText(oCall);
    // The text ends with the newest fields: position name, 3D flag, stop-previous flag. The cases
    // below cut lines from this end to imitate older data, so a further stored field would change
    // this tail and the cases with it.
    ASSERT_NE(sText.find("s|=Spot\nb|=0\nb|=0\n}"), std::string::npos);
    // A field that a minor lacks is expected at its constructed value, not the saved one: minor 1
    // gives bStopPrevious true although false was saved, and minor 0 gives both flags true and an
    // empty target.
    struct Case
    {
        unsigned int uMinor;
        char const* szTail;
        char const* szTarget;
        bool b3d, bStopPrevious;
    } const aCases[] = {{2, "s|=Spot\nb|=0\nb|=0\n}", "Spot", false, false},
                        {1, "s|=Spot\nb|=0\n}", "Spot", false, true},
                        {0, "}", "", true, true}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.uMinor);
        std::string s = qTestReplace(sText, "qCSoundLibEventCall[8229](1.2)",
                                     "qCSoundLibEventCall[8229](1." + std::to_string(c.uMinor) + ")");
        // The position takes two stored lines, a number and the name, and minor 0 has neither.
        // Cutting the name alone would leave the number behind as stray data.
        if (c.uMinor == 0)
            s = qTestReplace(s, "i|=2\ns|=Spot\nb|=0\nb|=0\n}", "}");
        else
            s = qTestReplace(s, "s|=Spot\nb|=0\nb|=0\n}", c.szTail);
        qCSoundLibEventCall oOld;
        ASSERT_TRUE(qTestLoadText(s, oOld));
        EXPECT_EQ(std::string(oOld.m_pPlayPosGoPtr.GetTargetName().m_sz), c.szTarget);
        EXPECT_EQ(oOld.m_b3d, c.b3d);
        EXPECT_EQ(oOld.m_bStopPreviousInstance, c.bStopPrevious);
        EXPECT_EQ(std::string(oOld.m_oEvent.m_sEventName.m_sz), "amb/wind");
    }

    qCSoundLibEventGlobalReverbCall oReverb;
    oReverb.m_oPreset.m_sName = "<preset> 8";
    qCSoundLibEventGlobalReverbCall oReverbRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oReverb), oReverbRead));
    // Calling the loaded copy shows that the preset name survived storage: "<preset> 8" arrives at
    // the double as environment 8.
    oReverbRead.Call();
    EXPECT_EQ(m_oEvents.m_oReverb.m_iEnvironment, 8);
}

TEST_F(qCSoundLibCallTest, PlayBlocsPlayAtTheirPositionAndStopBlocsMatchIdentifiersExactly)
{
    qCCinematic oCinematic, oOther;
    // Only this cinematic is moved. The other keeps its origin at zero, so the x position of a
    // sound tells which context its bloc used.
    oCinematic.m_oContext.m_m4Origin = _Translation(qCVec3(10, 0, 0));
    qCCinematic* apSiblings[] = {&oCinematic, &oOther};
    // Both cinematics get the same list of two, which includes themselves, so a stop bloc in one
    // reaches the play blocs of the other and its own are not visited twice.
    for (qCCinematic* p : apSiblings)
        p->m_oContext.m_oSiblingCinematics = {2, apSiblings};

    struct BlocCase
    {
        char const* szIdentifier;
        qCCinematic* pCinematic;
        bool b3d;
        char const* szTarget;            // play position, "" none
    };
    BlocCase const aBlocs[] = {
        {"", &oCinematic, true, ""},     // context position
        {"", &oOther, true, "Nowhere"},  // never resolves: context position too
        {"a", &oCinematic, false, ""},
        {"a ", &oCinematic, false, ""},  // not the same identifier
    };
    // The cinematics hold raw pointers to the blocs. Separate heap objects keep those addresses
    // valid while the vector grows.
    std::vector<std::unique_ptr<qCPlaySoundLibEventCineBloc>> vpBlocs;
    for (BlocCase const& c : aBlocs)
    {
        auto p = std::make_unique<qCPlaySoundLibEventCineBloc>();
        Bind(p->m_oEvent, "amb/wind");
        p->m_sInstanceIdentifier = c.szIdentifier;
        p->m_b3d = c.b3d;
        if (*c.szTarget)
            p->m_pPlayPosGoPtr.SetTargetName(qCTStr<char>(c.szTarget));
        p->m_pCinematic = c.pCinematic;
        c.pCinematic->m_vpBlocs.AddParam(p.get());
        p->LoadData();
        vpBlocs.push_back(std::move(p));
    }
    qCTString<char> sName;
    // One string serves all three calls, which shows that BuildShortName starts the text afresh
    // and does not append to what was there.
    vpBlocs[1]->BuildShortName(sName);
    EXPECT_EQ(std::string(sName.m_sz), "amb/wind (3D at ?)");
    vpBlocs[0]->BuildShortName(sName);
    EXPECT_EQ(std::string(sName.m_sz), "amb/wind (3D at 'context position')");
    vpBlocs[2]->BuildShortName(sName);
    EXPECT_EQ(std::string(sName.m_sz), "amb/wind (2D)");

    m_oEvents.m_vsLog.clear();
    qSTime const oTime;
    for (auto& p : vpBlocs)
        p->Entering(oTime);
    auto fEvent = [](qCSoundLibEventInstance const& a_ro) { return static_cast<PfEventTest::Event*>(a_ro.m_pEvent); };
    EXPECT_FLOAT_EQ(fEvent(vpBlocs[0]->m_o3dInstance)->m_oPosition.x, 10.0f);   // its own context
    EXPECT_FLOAT_EQ(fEvent(vpBlocs[1]->m_o3dInstance)->m_oPosition.x, 0.0f);    // the other cinematic's origin
    EXPECT_EQ(Count("start wind"), 4u);
    // A 3D event in a 2D bloc is switched to 2D.
    EXPECT_EQ(fEvent(vpBlocs[2]->m_o2dInstance)->m_iMode, 8);

    // A stop bloc with an empty identifier stops the empty-identifier blocs of both cinematics only.
    qCStopSoundLibEventCineBloc oStop;
    oStop.m_pCinematic = &oCinematic;
    oStop.m_bForceStop = true;
    m_oEvents.m_vsLog.clear();
    oStop.Entering(oTime);
    EXPECT_EQ(Count("stop now wind"), 2u);
    // Blocs 0 and 1 have the empty identifier. This count takes in faded stops as well as
    // immediate ones, so nothing beyond those two was stopped.
    EXPECT_EQ(Count("stop"), 2u);
    EXPECT_TRUE(fEvent(vpBlocs[2]->m_o2dInstance)->m_bPlaying);
    oStop.m_sInstanceIdentifier = "a";
    oStop.m_bForceStop = false;
    m_oEvents.m_vsLog.clear();
    oStop.Entering(oTime);
    // Only bloc 2 answers to "a", since the trailing blank makes "a " a different identifier.
    // Without force the stop is a fade, and comparing the whole log rules out further entries.
    EXPECT_EQ(m_oEvents.TakeLog(), std::vector<std::string>{"stop fade wind"});
    EXPECT_FLOAT_EQ(oStop.GetDuration(), 1.0f);
    EXPECT_FLOAT_EQ(vpBlocs[0]->GetDuration(), 2.0f);

    for (auto& p : vpBlocs)
        p->UnloadData();
    for (qCCinematic* p : apSiblings)
    {
        // The blocs and the sibling array are destroyed before the cinematics, which were declared
        // earlier, so the raw pointers to them are dropped here.
        p->m_vpBlocs.Clear();
        p->m_oContext.m_oSiblingCinematics = {};
    }
}

TEST_F(qCSoundLibCallTest, APlayBlocFollowsItsPositionOnlyIn3dAndStopsOnExitWhenAsked)
{
    qCCinematic oCinematic;
    for (bool const b3d : {true, false})
    {
        SCOPED_TRACE(b3d ? "3D" : "2D");
        qCPlaySoundLibEventCineBloc oBloc;
        Bind(oBloc.m_oEvent, "amb/wind");
        oBloc.m_b3d = b3d;
        // Left on in the 2D pass too, to show that it has no effect without m_b3d.
        oBloc.m_bUpdate3d = true;
        oBloc.m_bStopOnBlocExit = true;
        oBloc.m_pCinematic = &oCinematic;
        oBloc.LoadData();
        qSTime const oTime;
        oBloc.Entering(oTime);
        oCinematic.m_oContext.m_m4Origin = _Translation(qCVec3(0, 3, 0));
        oBloc.Update(oTime);
        // The origin moved after Entering, so y can become 3 only through Update. In the 2D pass
        // it stays at 0.
        EXPECT_FLOAT_EQ(Last()->m_oPosition.y, b3d ? 3.0f : 0.0f);
        m_oEvents.m_vsLog.clear();
        oBloc.Exiting(oTime);
        // Exiting tries both instances, but only the one that holds a sound logs a stop.
        EXPECT_EQ(m_oEvents.TakeLog(), std::vector<std::string>{"stop fade wind"});
        oBloc.UnloadData();
        // The cinematic outlives the loop pass, so its origin is put back before the next bloc
        // enters.
        oCinematic.m_oContext.m_m4Origin = qCMatrix4::Identity;
    }
}

TEST_F(qCSoundLibCallTest, OldBlocVersionsReadTheirOwnFieldsAndTheFormerNamesLoad)
{
    qCPlaySoundLibEventCineBloc oBloc;
    Bind(oBloc.m_oEvent, "amb/wind");
    oBloc.m_sInstanceIdentifier = "id";
    // These values differ from those of a new bloc, as does the duration of 3.0 against 2.0. A
    // field that was read can so be told from one that an old minor skipped.
    oBloc.m_b3d = oBloc.m_bStopOnBlocExit = oBloc.m_bUpdate3d = true;
    oBloc.SetDuration(3.0f);
    std::string const sText = qTestSaveText(oBloc);
    struct Case
    {
        unsigned int uMinor;
        bool bId, b3d, bStopOnExit, bUpdate;
    } const aCases[] = {{5, true, true, true, true}, {4, true, true, true, false}, {3, true, true, false, false},
                        {1, true, false, false, false}, {0, false, false, false, false}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.uMinor);
        std::string s = qTestReplace(sText, "qCPlaySoundLibEventCineBloc[111325106](1.5)",
                                     "qCPlaySoundLibEventCineBloc[111325106](1." + std::to_string(c.uMinor) + ")");
        // The fields after the event, newest last: update, stop on exit, 3D, play position (two lines), identifier.
        std::vector<std::string> const vsTail = {"b|=1\n}", "b|=1\n}", "b|=1\n}", "s|=\n}", "i|=2\n}", "s|=id\n}"};
        // The number of stored lines to cut from the end. Minor 3 lacks update and stop on exit,
        // so 2 go; minor 1 also lacks 3D and the two position lines, so 5; minor 0 lacks the
        // identifier as well, so 6.
        unsigned int const uDrop = c.uMinor >= 5 ? 0 : c.uMinor == 4 ? 1 : c.uMinor == 3 ? 2 : c.uMinor >= 1 ? 5 : 6;
        // A pattern includes the closing brace, so it matches the last line only. The brace put
        // back in its place lets the next pattern match in turn, which is why the list runs from
        // newest to oldest.
        for (unsigned int i = 0; i < uDrop; ++i)
            s = qTestReplace(s, vsTail[i], "}");
        // The oldest data also carries the former name, which sends the load through
        // OnLoadingChangedClassHierarchy. The class id in brackets is the same under both names.
        if (c.uMinor == 0)
            s = qTestReplace(s, "qCPlaySoundLibEventCineBloc[111325106]", "qCCineBlocSoundLibEvent[111325106]");
        qCPlaySoundLibEventCineBloc oRead;
        ASSERT_TRUE(qTestLoadText(s, oRead));
        // The duration belongs to the base part, stored ahead of the event, so cutting lines from
        // the end does not touch it.
        EXPECT_FLOAT_EQ(oRead.GetDuration(), 3.0f);
        EXPECT_EQ(std::string(oRead.m_sInstanceIdentifier.m_sz), c.bId ? "id" : "");
        EXPECT_EQ(oRead.m_b3d, c.b3d);
        EXPECT_EQ(oRead.m_bStopOnBlocExit, c.bStopOnExit);
        EXPECT_EQ(oRead.m_bUpdate3d, c.bUpdate);
    }

    qCStopSoundLibEventCineBloc oStop;
    oStop.m_sInstanceIdentifier = "id";
    oStop.m_bForceStop = true;
    // The stop bloc reads the same fields whatever the minor, so its name is all that is changed
    // here.
    std::string const sStop = qTestReplace(qTestSaveText(oStop), "qCStopSoundLibEventCineBloc[",
                                           "qCCineBlocStopSoundLibEvent[");
    qCStopSoundLibEventCineBloc oStopRead;
    ASSERT_TRUE(qTestLoadText(sStop, oStopRead));
    EXPECT_TRUE(oStopRead.m_bForceStop);
}

TEST_F(qCSoundLibCallTest, TheEffectSoundPlaysWhereAttachedFollowsItAndStopsWhenDetached)
{
    qCSoundLibEventVisualEffectSetting oSetting;
    Bind(oSetting.m_oEvent, "amb/wind");
    oSetting.m_oEvent.Initialize();
    qCSoundLibEventVisualEffect oEffect;
    oEffect.m_pSettings = &oSetting;

    oEffect.Start(qSTime());            // detached: nothing, and no crash
    EXPECT_EQ(Count("start"), 0u);

    qCBasic3dGraphNode oNode;
    oNode.SetTranslation(qCVec3(2, 0, 0));
    // Brings the node's world transform up to date with the translation just set; the start entry
    // below expects the sound at 2 0 0.
    oNode.ComputeWorldTransform();
    oEffect.Attach(oNode);
    oEffect.Start(qSTime());
    EXPECT_TRUE(m_oEvents.Logged("start wind 2 0 0"));
    oEffect.SetTransform(_Translation(qCVec3(0, 4, 0)));
    EXPECT_FLOAT_EQ(Last()->m_oPosition.y, 4.0f);
    m_oEvents.m_vsLog.clear();
    // Detaching cuts the sound: the log then holds a single immediate stop and no fade.
    oEffect.Detach();
    EXPECT_EQ(m_oEvents.TakeLog(), std::vector<std::string>{"stop now wind"});
    FinishAll();
    oEffect.SetTransform(_Translation(qCVec3(0, 9, 0)));
    EXPECT_FLOAT_EQ(Last()->m_oPosition.y, 4.0f);   // a stopped sound ignores it

    // The box spans the maximum distance on each axis.
    qCOBox3 oBox;
    oSetting.ComputeWorldBoxAt(_Translation(qCVec3(1, 1, 1)), oBox);
    // The box is centred on zero and the matrix carries the position separately, so the corners
    // stay at 30 although the sound sits at (1, 1, 1).
    EXPECT_EQ(oBox.m_b3Box.m_v3Min, qCVec3(-30, -30, -30));
    EXPECT_EQ(oBox.m_b3Box.m_v3Max, qCVec3(30, 30, 30));
    EXPECT_EQ(oBox.m_m4Transform.GetTranslation(), qCVec3(1, 1, 1));
}

TEST_F(qCSoundLibCallTest, TheSampleObjectDrivesFooWithASineOfTheSceneTime)
{
    PfEventTest::ProjectDef oDef = qSoundLibTestProject();
    // Foo gets the range -1 to 1, which is the full swing of a sine.
    oDef.m_vGroups[0].m_vEvents[0].m_vParams = {{"Foo", -1.0f, 1.0f}, {"Bar", 0.0f, 1.0f}};
    m_oEvents.AddProject("KAudio/Game.fev", oDef);
    // The fixture has already started the library with this project, so the changed definition
    // takes effect only through a reload.
    g_oSoundLibEventProjectLibrary.ReloadAll();
    qCLogicTestScene oScene;
    qCSampleSoundLibCodeDrivenEventGo oGo;
    Bind(oGo.m_oEvent, "amb/wind");
    oGo.SetInitialPos(qCVec3(0, 1, 0));
    oScene.Start(oGo);
    EXPECT_TRUE(m_oEvents.Logged("start wind 0 1 0"));
    ASSERT_TRUE(oGo.m_aoParams[0].IsBound());
    ASSERT_TRUE(oGo.m_aoParams[1].IsBound());
    // The deltas add up to the scene times 1, 1.25, 1.5, 1.75 and 2.25, and the values are sin(2 *
    // pi * t), one cycle per unit of time. A quarter cycle at 1.25 gives 1 and three quarters at
    // 1.75 give -1.
    struct
    {
        float fDelta;
        float fValue;
    } const aSteps[] = {{1.0f, 0.0f}, {0.25f, 1.0f}, {0.25f, 0.0f}, {0.25f, -1.0f}, {0.5f, 1.0f}};
    for (auto const& c : aSteps)
    {
        oScene.Frame(c.fDelta);
        oGo.GameUpdate(oScene.GetTime());
        EXPECT_NEAR(oGo.GetCurrentParamValue(), c.fValue, 1e-5f) << oScene.GetTime().m_fTime;
        EXPECT_NEAR(Last()->m_vpParams[0]->m_fValue, c.fValue, 1e-5f);
    }
    qCGameReport oReport;
    oGo.GameCheck(qSGameCheck::EType(0), oReport);
    // Both parameters were found in the event, so no entry of the report may mention one.
    for (unsigned int i = 0; i < oReport.GetEntryCount(); ++i)
        EXPECT_EQ(std::string(oReport.GetEntry(i).m_sMessage.m_sz).find("parameter"), std::string::npos);
    // Once the library ends the event, its parameters are driven no more.
    PfEventTest::Event* const pEnded = Last();
    m_oEvents.Notify(pEnded, PfEventCallback_Finished);
    Update();
    ASSERT_TRUE(pEnded->m_bReleased);
    // The last value was 1, at time 2.25. A quarter unit later the sine would be 0, so an
    // unchanged value shows that the ended event is no longer written to.
    float const fLast = pEnded->m_vpParams[0]->m_fValue;
    oScene.Frame(0.25f);
    oGo.GameUpdate(oScene.GetTime());
    EXPECT_FLOAT_EQ(pEnded->m_vpParams[0]->m_fValue, fLast);
    EXPECT_FALSE(oGo.m_aoParams[0].IsBound());

    // Started again, it plays and drives a new event.
    oGo.GameStop();
    m_oEvents.m_vsLog.clear();
    oGo.GameStart();
    ASSERT_NE(Last(), pEnded);
    ASSERT_TRUE(oGo.m_aoParams[0].IsBound());
    m_oEvents.m_vsLog.clear();
    oScene.Remove(oGo);
    EXPECT_TRUE(m_oEvents.Logged("stop now wind"));
}

TEST(qSoundLibGameReflection, EveryKindNamesItsFieldsAndScriptMethodsByTheirIds)
{
    struct Case
    {
        qIMetaClass const* pClass;
        std::vector<unsigned int> vuAttributes, vuMethods;
    };
    // Ids are looked up by number in the registered classes, so a changed id fails here. The play
    // bloc's row leaves out its two accessor properties, which FindAttribute does not return; they
    // have their own table below.
    std::vector<Case> const vCases = {
        {qCTRegisterClass<qCBasicSoundLibEventGo>::MetaClass(), {8805, 8807, 148475203}, {8803, 8804, 136229604}},
        {qCTRegisterClass<qCSoundLibEventGoCpt>::MetaClass(), {119718563, 119718788}, {}},
        {qCTRegisterClass<qCSoundLibEventCall>::MetaClass(), {8228, 7211, 7212, 7213}, {}},
        {qCTRegisterClass<qCSoundLibEventGlobalReverbCall>::MetaClass(), {8011}, {}},
        {qCTRegisterClass<qCPlaySoundLibEventCineBloc>::MetaClass(),
         {111325724, 115140846, 115140847, 115140849, 115140850}, {}},
        {qCTRegisterClass<qCStopSoundLibEventCineBloc>::MetaClass(), {115140995, 115140996}, {}},
        {qCTRegisterClass<qCSoundLibEventVisualEffectSetting>::MetaClass(), {219858405}, {}},
        {qCTRegisterClass<qCSampleSoundLibCodeDrivenEventGo>::MetaClass(), {8806}, {}},
        {qCTRegisterClass<qCSoundLibEventMixGo>::MetaClass(), {125829721, 125829718}, {125829719, 125829720}},
    };
    for (Case const& c : vCases)
    {
        ASSERT_NE(c.pClass, nullptr);
        qIMetaClass const& rClass = *c.pClass;
        SCOPED_TRACE(rClass.GetName().m_sz);
        for (unsigned int u : c.vuAttributes)
            EXPECT_NE(rClass.FindAttribute(u, false), nullptr) << u;
        for (unsigned int u : c.vuMethods)
            EXPECT_NE(rClass.FindMethod(u, false), nullptr) << u;
    }
    // The play bloc's two accessor properties: no stored field stands behind either.
    struct PropertyCase
    {
        unsigned int uId;
        char const* szName;
        char const* szLabel;
        qCUnit const* pUnit;
        qIMetaType const* pType;
    } const aProperties[] = {
        {115140827, "Ui_GetInformativeDuration/Ui_SetInformativeDuration", "Informative duration", &qCUnit::_S,
         qTGetMetaType<float>()},
        {115140848, "Ui_GetGo/Ui_SetGo", "Play position", nullptr, qTGetMetaType<qCTGoPtr<qCGameObject>>()},
    };
    qIMetaClass const& rBloc = *qCTRegisterClass<qCPlaySoundLibEventCineBloc>::MetaClass();
    for (PropertyCase const& c : aProperties)
    {
        SCOPED_TRACE(c.szName);
        qIMetaProperty const* const p = rBloc.FindProperty(c.uId, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(rBloc.FindAttribute(c.uId, false), nullptr);
        EXPECT_STREQ(p->GetName().m_sz, c.szName);
        EXPECT_EQ(p->GetLabel(), qCTStr<char>(c.szLabel));
        // Units are compared by address: the duration must point at qCUnit::_S itself, and the
        // position must have none.
        EXPECT_EQ(p->m_oUnit.m_pCompute, c.pUnit);
        EXPECT_EQ(p->GetType(), c.pType);
        EXPECT_TRUE(p->HasGetter() && p->HasSetter());
        EXPECT_EQ(p->m_vpConstraints.GetLength(), 0u);
    }
    qIMetaAttribute const* const pSetups = qCTRegisterClass<qCSoundLibEventMixGo>::MetaClass()->FindAttribute(125829718, false);
    ASSERT_NE(pSetups, nullptr);
    EXPECT_EQ(pSetups->GetLabel(), "Categories"_qs);
}

TEST_F(qCSoundLibCallTest, ThePlayPositionSetThroughItsPropertyResolvesAtOnce)
{
    qCLogicTestScene oScene;
    qCSampleSoundLibCodeDrivenEventGo oSpot;
    oSpot.SetGoName("Spot"_qs);
    oScene.AddGameObject(oSpot);
    qCCinematic oCinematic;
    // The bloc itself is in no scene; its cinematic's context links it to the one that holds the
    // spot.
    oCinematic.m_oContext.m_pScene = &oScene;
    qCPlaySoundLibEventCineBloc oBloc;
    oBloc.m_pCinematic = &oCinematic;
    qIMetaProperty const* const pPosition =
        qCTRegisterClass<qCPlaySoundLibEventCineBloc>::MetaClass()->FindProperty(115140848, false);
    ASSERT_NE(pPosition, nullptr);
    qIMetaProperty const& rPosition = *pPosition;

    // Not loaded yet, the bloc still finds the object the moment the name is set.
    qCTGoPtr<qCGameObject> oValue(nullptr, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
    oValue.SetTargetName("scene:Spot"_qs);
    qCVariant oIn;
    oIn.Construct(&oValue, *rPosition.GetType(), false);
    ASSERT_TRUE(rPosition.SetValue(&oBloc, oIn, 0xFFFFFFFFu, 0));
    EXPECT_STREQ(oBloc.m_pPlayPosGoPtr.GetTargetName().m_sz, "scene:Spot");
    EXPECT_EQ(oBloc.m_pPlayPosGoPtr.GetResolved(), &oSpot);
    EXPECT_EQ(oBloc.m_pPlayPosGoPtr.GetOwner(), &oBloc);

    // Read back: a copy holding the name; set to itself, it keeps the name.
    qCVariant oRead;
    rPosition._GetValue(&oBloc, oRead, 0xFFFFFFFFu, 0);
    ASSERT_FALSE(oRead.IsEmpty());
    EXPECT_STREQ(oRead.GetValue<qCTGoPtr<qCGameObject>>().GetTargetName().m_sz, "scene:Spot");
    oBloc.Ui_SetGo(oBloc.m_pPlayPosGoPtr);
    EXPECT_STREQ(oBloc.m_pPlayPosGoPtr.GetTargetName().m_sz, "scene:Spot");
    EXPECT_EQ(oBloc.m_pPlayPosGoPtr.GetResolved(), &oSpot);

    // A name that finds nothing leaves the bloc unresolved.
    oValue.SetTargetName("scene:Nowhere"_qs);
    // oIn was not rebuilt: it refers to oValue, so the setter receives the name that was just
    // changed there.
    ASSERT_TRUE(rPosition.SetValue(&oBloc, oIn, 0xFFFFFFFFu, 0));
    EXPECT_EQ(oBloc.m_pPlayPosGoPtr.GetResolved(), nullptr);
    // The pointer is let go and the spot leaves the scene while scene, spot and bloc are all still
    // alive.
    oBloc.m_pPlayPosGoPtr.Unresolve();
    oScene.RemoveGameObject(oSpot);
}
