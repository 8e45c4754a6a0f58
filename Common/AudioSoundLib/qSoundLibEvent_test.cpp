// Events, their stored forms, instances, notifications and parameters, on the event double.
#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/AudioSoundLib/qSoundLibEventCategory.h"
#include "Common/AudioSoundLib/qSoundLibEventGroup.h"
#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A text object file of one data-driven event at the given class minor, with these body lines.
std::string _EventText(unsigned int a_uMinor, std::vector<std::string> const& a_vsBody)
{
    // The header gives the data-driven class, its base class and the serializable root, from
    // derived to base. Only the data-driven class's minor varies here. The base stays at 1.0, so
    // the layout of its own fields is chosen by the version number that starts the body.
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=3\n"
                    "*Class0=qCSoundLibDataDrivenEvent[8860](1." +
                    std::to_string(a_uMinor) +
                    ")<[8810]\n*Class1=qCSoundLibEvent[8810](1.0)<[1941868]\n"
                    "*Class2=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n";
    for (std::string const& rLine : a_vsBody)
        s += rLine + "\n";
    return s + "}\n";
}

// Stands in for an instance's owner. Each call appends one flag, so the vector's length is the
// number of notifications and its contents tell an end from a steal. bEmptyWhenTold starts false,
// so a callback that never comes cannot pass for one that found the instance emptied.
struct qSSoundLibFinished
{
    void Finished(qCSoundLibEventInstance& a_ro, bool a_bStolen)
    {
        vbStolen.push_back(a_bStolen);
        bEmptyWhenTold = !a_ro.HasEvent();
    }
    std::vector<bool> vbStolen;
    bool bEmptyWhenTold = false;
};

// The cast holds only because the event double makes the events in these tests. An empty instance
// yields null, so callers that dereference the result first make sure that an event was made.
// After a restart the pointer must be fetched again, since the instance then holds another event.
PfEventTest::Event* _Live(qCSoundLibEventInstance const& a_ro)
{
    return static_cast<PfEventTest::Event*>(a_ro.m_pEvent);
}
} // namespace

TEST(qCSoundLibEventStored, EveryVersionAndMinorReadsItsOwnFieldsAndDefaultsTheRest)
{
    std::vector<std::string> const vsHead = {"s|=KAudio", "s|=Game.fev", "s|=amb/wind"};
    // Lines go in the order they are read: version, project reference and event name, the base
    // event's remaining fields, then the data-driven class's own. A text body is positional, so
    // one line too many or too few shifts the fields after it.
    auto fBody = [&](unsigned int a_uVersion, std::vector<std::string> const& a_vsEventTail,
                     std::vector<std::string> const& a_vsDataDriven) {
        std::vector<std::string> v = {"u|=" + std::to_string(a_uVersion)};
        v.insert(v.end(), vsHead.begin(), vsHead.end());
        v.insert(v.end(), a_vsEventTail.begin(), a_vsEventTail.end());
        v.insert(v.end(), a_vsDataDriven.begin(), a_vsDataDriven.end());
        return v;
    };
    // Stored flag, override pitch, override radius, pitch range, radius range: each field its own value.
    std::vector<std::string> const vsV2 = {"b|=1", "b|=0", "b|=1", "f|=-2", "f|=2", "f|=3", "f|=40"};
    // Version 3 adds three floats that no expectation below mentions. Reading them is still
    // tested: if they were not consumed, the 9 would land in the volume, be clamped to 1 and miss
    // the expected 0.5.
    std::vector<std::string> vsV3 = vsV2;
    vsV3.insert(vsV3.end(), {"f|=9", "f|=9", "f|=9"});
    // One parameter as stored: count 1, then its version 0, its name and its value.
    std::vector<std::string> const vsParams = {"u|=1", "u|=0", "s|=gust", "f|=2.5"};
    // The first list is taken by value, so the shared lists stay unchanged and calls can be
    // nested, as the minor 1 case does to put its obsolete radius after the parameters.
    auto fWith = [](std::vector<std::string> a, std::vector<std::string> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case
    {
        char const* szCase;
        unsigned int uMinor;
        std::vector<std::string> vsBody;
        bool bStored, bPitch, bRadius;
        qCFloatInterval oPitch, oRadius;
        float fVolume;
    };
    // Version 0 stores no flags or ranges, so it expects false flags, pitch -1 to 1 and radius 0
    // to 0. Where an older data-driven minor carries its own pitch or radius, that value wins over
    // the base's: in minor 1 the base reads radius 3 to 40 with the override on, and the trailing
    // 7, 70, 0 turn it into 7 to 70 with the override off. Volume is clamped to 0 to 1, so 3
    // becomes 1 and -3 becomes 0.
    std::vector<Case> const vCases = {
        {"event 0", 2, fBody(0, {}, fWith({"f|=0.5"}, vsParams)), false, false, false, {-1, 1}, {0, 0}, 0.5f},
        {"event 1", 2, fBody(1, {"b|=1"}, fWith({"f|=0.5"}, vsParams)), true, false, false, {-1, 1}, {0, 0}, 0.5f},
        {"event 2", 2, fBody(2, vsV2, fWith({"f|=0.5"}, vsParams)), true, false, true, {-2, 2}, {3, 40}, 0.5f},
        {"event 3", 2, fBody(3, vsV3, fWith({"f|=0.5"}, vsParams)), true, false, true, {-2, 2}, {3, 40}, 0.5f},
        // Minors 0 and 1 carry the obsolete pitch after the volume; minor 1 the obsolete radius last.
        {"data minor 0", 0, fBody(3, vsV3, fWith({"f|=0.5", "f|=-4", "f|=4", "b|=1"}, vsParams)), true, true, true,
         {-4, 4}, {3, 40}, 0.5f},
        {"data minor 1", 1,
         fBody(3, vsV3, fWith(fWith({"f|=0.5", "f|=-4", "f|=4", "b|=1"}, vsParams), {"f|=7", "f|=70", "b|=0"})), true,
         true, false, {-4, 4}, {7, 70}, 0.5f},
        {"volume above 1", 2, fBody(3, vsV3, fWith({"f|=3"}, vsParams)), true, false, true, {-2, 2}, {3, 40}, 1.0f},
        {"volume below 0", 2, fBody(3, vsV3, fWith({"f|=-3"}, vsParams)), true, false, true, {-2, 2}, {3, 40}, 0.0f},
    };
    for (Case const& c : vCases)
    {
        SCOPED_TRACE(c.szCase);
        qCSoundLibDataDrivenEvent o;
        // A failed ASSERT leaves the whole test, so later cases do not run. The trace set above
        // names the case that stopped it.
        ASSERT_TRUE(qTestLoadText(_EventText(c.uMinor, c.vsBody), o));
        EXPECT_EQ(std::string(o.m_oProject.m_sStreamId.m_sz), "Game.fev");
        EXPECT_EQ(std::string(o.m_sEventName.m_sz), "amb/wind");
        EXPECT_EQ(o.m_bStoredFlag, c.bStored);
        EXPECT_EQ(o.m_bOverridePitch, c.bPitch);
        EXPECT_EQ(o.m_bOverrideRadius, c.bRadius);
        EXPECT_EQ(o.m_oPitchRange, c.oPitch);
        EXPECT_EQ(o.m_oRadiusRange, c.oRadius);
        EXPECT_FLOAT_EQ(o.m_fVolume, c.fVolume);
        ASSERT_EQ(o.m_vParameters.GetLength(), 1u);
        EXPECT_FLOAT_EQ(o.m_vParameters[0].m_fValue, 2.5f);

        // What is read is written back as version 3, minor 2, and reads the same.
        qCSoundLibDataDrivenEvent oAgain;
        // For the older minors this also shows that a value taken from an obsolete field survives
        // in the current form: the radius 7 to 70 of minor 1 must come back from the second
        // object.
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(o), oAgain));
        EXPECT_EQ(oAgain.m_bOverridePitch, c.bPitch);
        EXPECT_EQ(oAgain.m_oRadiusRange, c.oRadius);
        EXPECT_EQ(oAgain.m_vParameters.GetLength(), 1u);
    }
}

TEST(qCSoundLibEventStored, AParameterCountPastTheBytesLeftFailsTheLoad)
{
    qCSoundLibDataDrivenEvent o;
    o.m_vParameters.AddParam().m_sName = "gust";
    std::vector<unsigned char> v = qTestSaveBinary(o);
    // The count word precedes the one parameter (version, name, value): make it huge.
    std::vector<unsigned char> const vPattern = {1, 0, 0, 0, 0, 0, 0, 0};
    // The pattern is the count 1 as a little-endian word, followed by the parameter's version 0.
    // The search takes the first match, so nothing written earlier may contain the same eight
    // bytes. Setting the count's fourth byte, its highest, to 0x7F makes it 0x7F000001, over two
    // thousand million parameters with only one stored.
    auto it = std::search(v.begin(), v.end(), vPattern.begin(), vPattern.end());
    ASSERT_NE(it, v.end());
    *(it + 3) = 0x7F;
    qCSoundLibDataDrivenEvent oRead;
    EXPECT_FALSE(qTestLoadBinary(v, oRead));
}

TEST(qCSoundLibEventStored, ATextCountPastTheVectorLimitFailsTheLoad)
{
    // A text has no byte count to bound a count by: a huge one is refused before anything is sized for it.
    std::string const sCount = "u|=3000000";
    // Baseline for the allocation check at the end of the test, which covers both loads together.
    uint64_t const uAllocatedBefore = g_sTotalAlloc.load();
    qCSoundLibDataDrivenEvent oEvent;
    // The fields ahead of the count are a complete version 3 event with volume 1, so the reader
    // gets as far as the count and the load fails there and not on an earlier field. No parameter
    // lines follow it.
    EXPECT_FALSE(qTestLoadText(_EventText(2, {"u|=3", "s|=KAudio", "s|=Game.fev", "s|=amb/wind", "b|=0", "b|=0",
                                              "b|=0", "f|=-1", "f|=1", "f|=0", "f|=0", "f|=0", "f|=0", "f|=0",
                                              "f|=1", sCount}),
                               oEvent));
    EXPECT_EQ(oEvent.m_vParameters.GetLength(), 0u);
    // The list of event groups reads a count of its own, so it is tried with the same number. It
    // needs its own header because _EventText always describes a data-driven event.
    qCSoundLibEventGroupsList oList;
    EXPECT_FALSE(qTestLoadText("//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n"
                               "*Class0=qCSoundLibEventGroupsList[8884](1.0)<[1941868]\n"
                               "*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\nu|=1\ns|=\ns|=\n" +
                                   sCount + "\n}\n",
                               oList));
    EXPECT_EQ(oList.m_vGroups.GetLength(), 0u);
    // The limit is 1 MiB. Three million elements would exceed it even at one byte each, so a
    // reader that sized the vector first and rejected the count afterwards would fail here.
    EXPECT_LT(g_sTotalAlloc.load() - uAllocatedBefore, uint64_t(1) << 20);
}

TEST_F(qCSoundLibEventTest, ParametersFollowTheProjectLostOnesDroppedNewOnesAtTheirMedian)
{
    // The event in the project has "gust" and "speed", while the stored event below has "old" and
    // "gust". That gives one parameter to drop, one to keep and one to add.
    PfEventTest::ProjectDef oDef = qSoundLibTestProject();
    oDef.m_vGroups[0].m_vEvents[0].m_vParams = {{"gust", 0.0f, 4.0f}, {"speed", 2.0f, 6.0f}};
    StartEvents({{"Game.fev", oDef}});
    qCSoundLibDataDrivenEvent o;
    o.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    for (auto [szName, fValue] : {std::pair{"old", 1.0f}, std::pair{"gust", 3.0f}})
    {
        qCSoundLibDataDrivenEventParameter& r = o.m_vParameters.AddParam();
        r.m_sName = szName;
        r.m_fValue = fValue;
    }
    o.m_fVolume = 0.4f;
    // Initialize binds the event to its description and matches the stored parameters to it by
    // name. "old" goes, "gust" keeps its stored 3, and "speed" is added at the middle of its
    // range, (2 + 6) / 2 = 4. The list ends up in the project's order, which is why "gust" moves
    // from index 1 to index 0.
    o.Initialize();
    ASSERT_TRUE(o.IsBound());
    ASSERT_EQ(o.m_vParameters.GetLength(), 2u);
    EXPECT_EQ(std::string(o.m_vParameters[0].m_sName.m_sz), "gust");
    EXPECT_FLOAT_EQ(o.m_vParameters[0].m_fValue, 3.0f);
    EXPECT_EQ(std::string(o.m_vParameters[1].m_sName.m_sz), "speed");
    EXPECT_FLOAT_EQ(o.m_vParameters[1].m_fValue, 4.0f);
    EXPECT_NE(o.m_vParameters[1].m_pParameter, nullptr);

    // Every instance gets the volume and the stored values.
    qCSoundLibEvent3dInstance oInstance;
    ASSERT_TRUE(o.Get3dInstance(oInstance));
    EXPECT_FLOAT_EQ(_Live(oInstance)->m_fVolume, 0.4f);
    // The double's parameters are in the order of the project definition, so index 0 is "gust" and
    // index 1 is "speed", as in the event's own list.
    EXPECT_FLOAT_EQ(_Live(oInstance)->m_vpParams[0]->m_fValue, 3.0f);
    EXPECT_FLOAT_EQ(_Live(oInstance)->m_vpParams[1]->m_fValue, 4.0f);
    oInstance.Stop(true);
    o.Terminate();
    EXPECT_FALSE(o.IsBound());
}

TEST_F(qCSoundLibEventTest, InstancesPlayIn2dIn3dAndInTheModeTheyAreGiven)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind, oClick;
    oWind.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oClick.SetProjectRefAndEventName(ProjectRef("Game.fev"), "menu/click"_qs);
    oWind.Initialize();
    oClick.Initialize();
    EXPECT_TRUE(oWind.IsSoundLib3d());
    EXPECT_TRUE(oClick.IsSoundLib2d());
    // The 3D event reports the maximum distance from its project. The 2D event reports 0, although
    // its description does carry a maximum distance.
    EXPECT_FLOAT_EQ(oWind.GetRadiusMax(), 30.0f);
    EXPECT_FLOAT_EQ(oClick.GetRadiusMax(), 0.0f);
    // The project gives the length as 2500 milliseconds, and the event reports it in seconds.
    EXPECT_FLOAT_EQ(oWind.GetInformativeDuration(), 2.5f);

    qCSoundLibEvent2dInstance o2d;
    EXPECT_TRUE(oClick.TryStart2dInstance(o2d));
    EXPECT_TRUE(m_oEvents.Logged("start click 0 0 0"));
    qCSoundLibEvent3dInstance o3d;
    EXPECT_TRUE(oWind.TryStart3dInstance(o3d, qCVec3(1, 2, 3)));
    EXPECT_TRUE(m_oEvents.Logged("start wind 1 2 3"));

    // FromEvent follows the event's own kind. The two forced modes are each tried on an event of
    // the opposite kind, so the mode has to win over the description.
    struct Case
    {
        qCSoundLibDataDrivenEvent const* pEvent;
        qSSoundLibXdMode::EType eMode;
        bool b2d;
    } const aCases[] = {
        {&oClick, qSSoundLibXdMode::FromEvent, true}, {&oWind, qSSoundLibXdMode::FromEvent, false},
        {&oWind, qSSoundLibXdMode::Force2d, true},    {&oClick, qSSoundLibXdMode::Force3d, false},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(int(c.eMode));
        qCSoundLibEventXdInstance oXd;
        // GetXdInstance only makes the live event and settles whether it is 2D. Playing begins
        // with the separate Start call, which takes the position.
        ASSERT_TRUE(c.pEvent->GetXdInstance(oXd, c.eMode));
        EXPECT_EQ(oXd.m_b2d, c.b2d);
        oXd.Start(qCVec3(4, 5, 6));
        // A 2D instance never takes a position.
        EXPECT_FLOAT_EQ(_Live(oXd)->m_oPosition.x, c.b2d ? 0.0f : 4.0f);
        // The update succeeds for a 2D instance as well, even though the values are ignored. A
        // false result, as seen at the end of this test, comes from an instance that holds no
        // event. Position and velocity use different axes so that swapped arguments would show.
        EXPECT_TRUE(oXd.TryUpdate3d(qCVec3(7, 0, 0), qCVec3(0, 8, 0)));
        EXPECT_FLOAT_EQ(_Live(oXd)->m_oPosition.x, c.b2d ? 0.0f : 7.0f);
        EXPECT_FLOAT_EQ(_Live(oXd)->m_oVelocity.y, c.b2d ? 0.0f : 8.0f);
        oXd.Stop(true);
    }

    // Without description nothing is made.
    qCSoundLibDataDrivenEvent oMissing;
    // The project itself loads, but has no event of this name, so there is no description to make
    // an instance from. The calls must then report false and leave the instance empty.
    oMissing.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/none"_qs);
    oMissing.Initialize();
    qCSoundLibEvent3dInstance oNone;
    EXPECT_FALSE(oMissing.TryStart3dInstance(oNone, qCVec3(0, 0, 0)));
    EXPECT_FALSE(oNone.HasEvent());
    EXPECT_FALSE(oNone.TryStop(true));
    EXPECT_FALSE(oNone.TryUpdate3d(qCVec3(1, 1, 1)));
}

TEST_F(qCSoundLibEventTest, OverridesDrawAPitchPerInstanceAndSetTheRadiusOf3dEventsOnly)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind, oClick;
    // Both events get the same overrides before Initialize, so any difference between their
    // instances comes from one being 3D and the other 2D.
    for (auto [p, sz] : {std::pair{&oWind, "amb/wind"}, std::pair{&oClick, "menu/click"}})
    {
        p->SetProjectRefAndEventName(ProjectRef("Game.fev"), qCTStr<char>(sz));
        p->_SetOverridePitch(true, qCFloatInterval(-1.0f, 1.0f));
        p->_SetOverrideRadius(true, qCFloatInterval(5.0f, 50.0f));
        p->Initialize();
    }
    // Collects the distinct pitches. A pitch drawn once per event would leave a single entry,
    // while asking for more than 4 out of 8 leaves room for a few equal draws.
    std::set<float> oPitches;
    for (int i = 0; i < 8; ++i)
    {
        qCSoundLibEvent3dInstance o;
        ASSERT_TRUE(oWind.Get3dInstance(o));
        EXPECT_EQ(_Live(o)->m_ePitchUnit, PfPitch_Tones);
        EXPECT_GE(_Live(o)->m_fPitch, -1.0f);
        EXPECT_LE(_Live(o)->m_fPitch, 1.0f);
        oPitches.insert(_Live(o)->m_fPitch);
        EXPECT_FLOAT_EQ(_Live(o)->m_fMinDistance, 5.0f);
        EXPECT_FLOAT_EQ(_Live(o)->m_fMaxDistance, 50.0f);
    }
    EXPECT_GT(oPitches.size(), 4u);
    qCSoundLibEvent2dInstance o2d;
    ASSERT_TRUE(oClick.Get2dInstance(o2d));
    EXPECT_FLOAT_EQ(_Live(o2d)->m_fMinDistance, 1.0f);     // the event's own
    EXPECT_FLOAT_EQ(_Live(o2d)->m_fMaxDistance, 10.0f);
    // The override's upper end replaces the 30 that the project gives for this event.
    EXPECT_FLOAT_EQ(oWind.GetRadiusMax(), 50.0f);
}

TEST_F(qCSoundLibEventTest, RestartingStopsTheOldEventAtOnceAndItsEndReleasesIt)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind;
    oWind.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oWind.Initialize();
    qSSoundLibFinished oFinished;
    qCSoundLibEvent3dInstance o;
    // The callback points at oFinished, which is declared before the instance. Locals are
    // destroyed in reverse order, so the recorder outlives the instance that may call it.
    o.m_oFinished = qCSoundLibEventInstance::tFinishedCall(&oFinished, &qSSoundLibFinished::Finished);
    ASSERT_TRUE(oWind.TryStart3dInstance(o, qCVec3(0, 0, 0)));
    PfEventTest::Event* const pFirst = _Live(o);
    // Starting through an instance that already holds an event makes a new live event and stops
    // the old one without waiting for its end. The old one is released only once its end has been
    // notified, so pFirst is kept to follow it.
    ASSERT_TRUE(oWind.TryStart3dInstance(o, qCVec3(1, 0, 0)));
    EXPECT_NE(_Live(o), pFirst);
    EXPECT_FALSE(pFirst->m_bPlaying);
    EXPECT_TRUE(_Live(o)->m_bPlaying);
    // The old event's end releases it and no longer reaches the instance.
    m_oEvents.Notify(pFirst, PfEventCallback_Finished);
    Update();
    EXPECT_TRUE(pFirst->m_bReleased);
    EXPECT_TRUE(oFinished.vbStolen.empty());
    EXPECT_TRUE(o.HasEvent());

    // A restart whose live event cannot be made leaves the instance empty; the old event plays on
    // to its end and is released then.
    PfEventTest::Event* const pSecond = _Live(o);
    // Marking the double's project as released makes the next attempt to create a live event fail,
    // while oWind still has its description. This reaches the failure in the middle of a restart,
    // where the old event has already been let go but not stopped.
    m_oEvents.LoadedProject("KAudio/Game.fev")->m_bReleased = true;
    EXPECT_FALSE(oWind.TryStart3dInstance(o, qCVec3(2, 0, 0)));
    EXPECT_FALSE(o.HasEvent());
    EXPECT_TRUE(pSecond->m_bPlaying);
    m_oEvents.Notify(pSecond, PfEventCallback_Stolen);
    Update();
    EXPECT_TRUE(pSecond->m_bReleased);
    // Neither old event's end reached the owner: once an instance has let go of an event, that
    // event's end or steal is no longer reported through it.
    EXPECT_TRUE(oFinished.vbStolen.empty());
}

TEST_F(qCSoundLibEventTest, AnOwnerGoneWhileItsEventPlaysIsNeverCalledBack)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind;
    oWind.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oWind.Initialize();
    // The pointers outlive the scopes below, so the events can be examined after their owners are
    // destroyed. In order they are the wind, the first click and the second click, which makes
    // index 1 the click replaced by the second TryStart.
    std::vector<PfEventTest::Event*> vpPlayed;
    {
        qCSoundLibEvent3dInstance oInstance;
        ASSERT_TRUE(oWind.TryStart3dInstance(oInstance, qCVec3(0, 0, 0)));
        vpPlayed.push_back(_Live(oInstance));
    }
    {
        // Started twice: the first event is let go before the second is taken.
        qCSoundLibSimpleEvent oSimple;
        oSimple.Load(ProjectRef("Game.fev"), "menu/click"_qs);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(oSimple.TryStart());
            vpPlayed.push_back(m_oEvents.m_vpLiveEvents.back());
        }
        EXPECT_TRUE(vpPlayed[1]->m_bReleased);
    }
    for (PfEventTest::Event* p : vpPlayed)
    {
        EXPECT_FALSE(p->m_bPlaying);
        EXPECT_TRUE(p->m_bReleased);
        // With the callback cleared, the late notification below has no way back to a destroyed
        // owner. The Update after the loop gives any call still pending the chance to show itself.
        EXPECT_EQ(p->m_pfCallback, nullptr);
        m_oEvents.Notify(p, PfEventCallback_Finished);
    }
    Update();

    // Initialized twice, then gone: the project's reload reaches nothing.
    qCSoundLibEventProject* const pProject = Project("Game.fev");
    // oWind is still initialized at this point, so the count is compared with a baseline and not
    // with zero.
    unsigned int const uListening = pProject->m_oEventSignal.GetCount();
    {
        qCSoundLibDataDrivenEvent oTwice;
        oTwice.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
        oTwice.Initialize();
        oTwice.Initialize();
        // A second Initialize must not connect a second time, hence one more listener and not two.
        // The scope's end must then remove that one, or the reload below would call into a
        // destroyed event.
        EXPECT_EQ(pProject->m_oEventSignal.GetCount(), uListening + 1);
    }
    EXPECT_EQ(pProject->m_oEventSignal.GetCount(), uListening);
    g_oSoundLibEventProjectLibrary.ReloadResource(*pProject);
}

TEST_F(qCSoundLibEventTest, TheLibrarysEndOrStealEmptiesTheInstanceAndTellsItOnce)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind;
    oWind.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oWind.Initialize();
    for (auto [eType, bStolen] : {std::pair{PfEventCallback_Finished, false}, std::pair{PfEventCallback_Stolen, true}})
    {
        SCOPED_TRACE(bStolen ? "stolen" : "finished");
        qSSoundLibFinished oFinished;
        qCSoundLibEvent3dInstance o;
        o.m_oFinished = qCSoundLibEventInstance::tFinishedCall(&oFinished, &qSSoundLibFinished::Finished);
        ASSERT_TRUE(oWind.TryStart3dInstance(o, qCVec3(0, 0, 0)));
        // Kept because the instance loses its pointer when the event ends, and the release is
        // checked on the event itself.
        PfEventTest::Event* const pEvent = _Live(o);
        o.Stop(false);
        EXPECT_TRUE(o.HasEvent());                  // stopping keeps the event until the library's word
        m_oEvents.Notify(pEvent, eType);
        Update();
        // Comparing the whole vector checks both that there was exactly one call and that its flag
        // fits the notification: false for finished, true for stolen.
        EXPECT_EQ(oFinished.vbStolen, std::vector<bool>{bStolen});
        EXPECT_TRUE(oFinished.bEmptyWhenTold);
        EXPECT_FALSE(o.HasEvent());
        EXPECT_TRUE(pEvent->m_bReleased);
        // A repeated notification for an event the instance has already given up must not reach
        // the owner again, so the number of calls stays at 1.
        m_oEvents.Notify(pEvent, eType);
        Update();
        EXPECT_EQ(oFinished.vbStolen.size(), 1u);
    }
}

TEST_F(qCSoundLibEventTest, CodeDrivenParametersAreCheckedAgainstWhatCodeExpects)
{
    PfEventTest::ProjectDef oDef = qSoundLibTestProject();
    oDef.m_vGroups[0].m_vEvents[0].m_vParams = {{"Foo", 0.0f, 1.0f}, {"Bar", -1.0f, 2.0f}};
    StartEvents({{"Game.fev", oDef}});
    struct Case
    {
        char const* szCase;
        char const* szEvent;
        bool bInitialize;
        qCSoundLibCodeDrivenEventParameter aExpected[2];
        std::vector<std::pair<unsigned int, std::string>> vEntries;
    };
    // Each case lists its entries as level and message, in the order of the expected parameters.
    // An event the project does not have adds none. In the last case "Baz" gives one entry because
    // it is missing, and "Bar" gives two because its -1 to 2 differs from the expected -2 to 3 at
    // both ends.
    std::vector<Case> const vCases = {
        {"not initialized", "amb/wind", false, {{"Foo", {0, 1}}, {"Bar", {-1, 2}}},
         {{1, "Code driven SoundLib event 'amb/wind' was not initialized"}}},
        {"not assigned", "", true, {{"Foo", {0, 1}}, {"Bar", {-1, 2}}},
         {{0, "Code driven SoundLib event was not assigned"}}},
        {"unknown event", "amb/none", true, {{"Foo", {0, 1}}, {"Bar", {-1, 2}}}, {}},
        {"as expected", "amb/wind", true, {{"Foo", {0, 1}}, {"Bar", {-1, 2}}}, {}},
        {"missing and ranges", "amb/wind", true, {{"Baz", {0, 1}}, {"Bar", {-2, 3}}},
         {{1, "Could not find parameter 'Baz' in event 'amb/wind'"},
          {1, "Parameter 'Bar' in event 'amb/wind' has unexpected range minimum (-1 instead of expected -2)"},
          {1, "Parameter 'Bar' in event 'amb/wind' has unexpected range maximum (2 instead of expected 3)"}}},
    };
    for (Case const& c : vCases)
    {
        SCOPED_TRACE(c.szCase);
        qCSoundLibCodeDrivenEvent o;
        o.SetProjectRefAndEventName(ProjectRef("Game.fev"), qCTStr<char>(c.szEvent));
        if (c.bInitialize)
            o.Initialize();
        qCGameReport oReport;
        o.CheckParameters(qCTBuffer<qCSoundLibCodeDrivenEventParameter const>(c.aExpected, 2), 0, oReport);
        std::vector<std::pair<unsigned int, std::string>> vGot;
        for (unsigned int i = 0; i < oReport.GetEntryCount(); ++i)
            vGot.emplace_back(unsigned(oReport.GetEntry(i).m_eLevel), oReport.GetEntry(i).m_sMessage.m_sz);
        // The full lists are compared, so an extra entry, a missing one or a changed order fails
        // as well as a wrong text.
        EXPECT_EQ(vGot, c.vEntries);
        qCGameReport oOther;
        o.CheckParameters(qCTBuffer<qCSoundLibCodeDrivenEventParameter const>(c.aExpected, 2), 1, oOther);
        EXPECT_EQ(oOther.GetEntryCount(), 0u);     // only the first check type reports
    }

    // Code binds a parameter of a live instance by name.
    qCSoundLibCodeDrivenEvent o;
    o.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    o.Initialize();
    qCSoundLibEvent3dInstance oInstance;
    qCSoundLibCodeDrivenEventParameterInstance oBar, oNone;
    EXPECT_FALSE(oBar.Initialize(oInstance, "Bar"_qs));         // no event yet
    ASSERT_TRUE(o.Get3dInstance(oInstance));
    // Binding needs an instance with a live event and a name that the event knows. It also takes
    // over the parameter's range. A value applied afterwards goes straight to the live event,
    // where "Bar" is index 1 in the project's order.
    ASSERT_TRUE(oBar.Initialize(oInstance, "Bar"_qs));
    EXPECT_FLOAT_EQ(oBar.m_fMin, -1.0f);
    EXPECT_FLOAT_EQ(oBar.m_fMax, 2.0f);
    EXPECT_TRUE(oBar.TryApplyValue(1.5f));
    EXPECT_FLOAT_EQ(_Live(oInstance)->m_vpParams[1]->m_fValue, 1.5f);
    EXPECT_FALSE(oNone.Initialize(oInstance, "Baz"_qs));
    // After a failed Initialize, as after TryTerminate below, the object is bound to nothing, and
    // applying a value reports false.
    EXPECT_FALSE(oNone.TryApplyValue(1.0f));
    EXPECT_TRUE(oBar.TryTerminate());
    EXPECT_FALSE(oBar.TryApplyValue(1.0f));
}

TEST_F(qCSoundLibEventTest, GameCheckFindsTheEventInItsProject)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    // This file is in the resource tree but was never given to the event double, so the reference
    // can be resolved while loading the project fails.
    m_oTree.Add("KAudio/Lost.fev", "fev");
    struct Case
    {
        char const* szCase;
        bool bEmptyRef;
        char const* szProject;
        char const* szEvent;
        bool bCheck;
    } const aCases[] = {
        {"empty reference", true, "", "amb/wind", true},
        {"failed project", false, "Lost.fev", "amb/wind", false},
        {"missing event", false, "Game.fev", "amb/none", false},
        {"present", false, "Game.fev", "amb/far/rumble", true},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szCase);
        qCSoundLibEvent o;
        // Without this call the event keeps its default, empty reference, so the event name in
        // that row is not used. GameCheck accepts an event that refers to no project, and
        // "amb/far/rumble" shows that it also finds events in subgroups.
        if (!c.bEmptyRef)
            o.SetProjectRefAndEventName(ProjectRef(c.szProject), qCTStr<char>(c.szEvent));
        EXPECT_EQ(o.GameCheck(), c.bCheck);
    }
}

TEST_F(qCSoundLibEventTest, AnEventFollowsItsProjectsReloadAndAssignmentRebinds)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibDataDrivenEvent oWind;
    oWind.SetProjectRefAndEventName(ProjectRef("Game.fev"), "amb/wind"_qs);
    oWind.Initialize();
    PfEvent* const pOld = oWind.m_pDescription;
    ASSERT_NE(pOld, nullptr);
    // The reload gives the project new descriptions. The event must move to the new one by itself:
    // the pointer changes, while the GUID shows that it is still the same event.
    g_oSoundLibEventProjectLibrary.ReloadResource(*oWind.m_oProject.GetResource());
    ASSERT_NE(oWind.m_pDescription, nullptr);
    EXPECT_NE(oWind.m_pDescription, pOld);
    EXPECT_TRUE(qSoundLib::HaveEventsSameGuid(oWind.m_pDescription, pOld));

    // An initialized event assigned another is bound to the other's event.
    qCSoundLibDataDrivenEvent oClick;
    oClick.SetProjectRefAndEventName(ProjectRef("Game.fev"), "menu/click"_qs);
    oClick.m_fVolume = 0.3f;
    // oClick was never initialized, yet oWind stays initialized and binds at once to the event it
    // takes over. Assignment copies reference and volume, but not the uninitialized state.
    oWind = oClick;
    EXPECT_TRUE(oWind.m_bInitialized);
    EXPECT_TRUE(oWind.IsSoundLib2d());
    EXPECT_FLOAT_EQ(oWind.m_fVolume, 0.3f);
    qCTString<char> sFull;
    qSoundLib::GetEventFullName(oWind.m_pDescription, sFull);
    EXPECT_EQ(std::string(sFull.m_sz), "menu/click");
}

TEST_F(qCSoundLibEventTest, ASimpleEventPlaysByNameAndIsToldOnceWhenItEnds)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    struct qSSimpleFinished
    {
        void Finished(qCSoundLibSimpleEvent&, bool a_bStolen) { vbStolen.push_back(a_bStolen); }
        std::vector<bool> vbStolen;
    } oFinished;
    qCSoundLibSimpleEvent oSimple;
    oSimple.m_oFinished = qCSoundLibSimpleEvent::tFinishedCall(&oFinished, &qSSimpleFinished::Finished);
    oSimple.Load(ProjectRef("Game.fev"), "amb/none"_qs);
    EXPECT_FALSE(oSimple.TryStart());
    EXPECT_FALSE(oSimple.TryStop(true));
    // Loading again over the earlier name needs no Unload in between.
    oSimple.Load(ProjectRef("Game.fev"), "menu/click"_qs);
    ASSERT_TRUE(oSimple.TryStart());
    EXPECT_TRUE(m_oEvents.Logged("start click 0 0 0"));
    // The same notification is sent twice with no start in between, so the single entry expected
    // below shows that the second one is ignored.
    for (auto eType : {PfEventCallback_Stolen, PfEventCallback_Stolen})
    {
        m_oEvents.Notify(m_oEvents.m_vpLiveEvents.back(), eType);
        Update();
    }
    EXPECT_EQ(oFinished.vbStolen, std::vector<bool>{true});
    EXPECT_EQ(oSimple.m_pEvent, nullptr);
    // A stolen event can be started again without another Load. The log is cleared after this
    // start so that the list below holds only what Unload does: stop at once, then release, in
    // that order.
    ASSERT_TRUE(oSimple.TryStart());
    m_oEvents.m_vsLog.clear();
    oSimple.Unload();
    EXPECT_EQ(m_oEvents.TakeLog(), (std::vector<std::string>{"stop now click", "release click"}));

    qCSoundLibCue oCue, oCueRead;
    // Only the success of the round trip is checked for the cue, not any of its values.
    EXPECT_TRUE(qTestLoadBinary(qTestSaveBinary(oCue), oCueRead));
}

TEST(qCSoundLibEventClasses, TheEditorNamesTheClasses)
{
    // The labels are read from the registered meta classes, so no object of these classes has to
    // be made.
    struct
    {
        qIMetaClass const* pClass;
        char const* szLabel;
    } const aCases[] = {
        {qCTRegisterClass<qCSoundLibEvent>::MetaClass(), "SoundLib event"},
        {qCTRegisterClass<qCSoundLibDataDrivenEvent>::MetaClass(), "SoundLib data driven event"},
        {qCTRegisterClass<qCSoundLibCodeDrivenEvent>::MetaClass(), "SoundLib code driven event"},
        {qCTRegisterClass<qCSoundLibEventCategory>::MetaClass(), "SoundLib event category"},
        {qCTRegisterClass<qCSoundLibEventReverbPreset>::MetaClass(), "Reverb preset"},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(c.pClass->GetLabel(), qCTStr<char>(c.szLabel)) << c.szLabel;
}
