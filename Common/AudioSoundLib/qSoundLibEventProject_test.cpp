// The module's event paths against the event double, and event projects,
// groups and group lists.
#include "Common/AudioSoundLib/qSoundLibEventGroup.h"
#include "Common/AudioSoundLib/qSoundLibEvent_testutil.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Serialization/qObjectFile_testutil.h"

#include <gtest/gtest.h>

namespace
{
// Runs the audio module, event projects, groups and group lists against an event-system double
// that logs the calls it receives. Tests usually start the module with a project, clear the log,
// do one thing and compare the log, where the order of lines counts as much as their text. This
// helper adds the stream ids that the two global project signals report, in order of arrival. It
// connects itself in its constructor and must disconnect in its destructor, because the signals
// outlive it and would otherwise call a destroyed object; the removal finds the connection by the
// same object and method.
struct qSSoundLibSignalCounter
{
    void Loaded(qCSoundLibEventProject& a_ro) { vsLoaded.push_back(a_ro.GetStreamId().m_sz); }
    void Unloading(qCSoundLibEventProject& a_ro) { vsUnloading.push_back(a_ro.GetStreamId().m_sz); }
    std::vector<std::string> vsLoaded, vsUnloading;
    qSSoundLibSignalCounter()
    {
        qCSoundLibEventProject::GrabProjectLoadedSignal().Add(this, &qSSoundLibSignalCounter::Loaded);
        qCSoundLibEventProject::GrabProjectUnloadingSignal().Add(this, &qSSoundLibSignalCounter::Unloading);
    }
    ~qSSoundLibSignalCounter()
    {
        qCSoundLibEventProject::GrabProjectLoadedSignal().Remove(
            qCTCall1<qCSoundLibEventProject&>(this, &qSSoundLibSignalCounter::Loaded));
        qCSoundLibEventProject::GrabProjectUnloadingSignal().Remove(
            qCTCall1<qCSoundLibEventProject&>(this, &qSSoundLibSignalCounter::Unloading));
    }
};
} // namespace

TEST_F(qCSoundLibEventTest, WithEventsRequestedTheEventSystemIsMadeAndDriven)
{
    qCSoundLibModule& rModule = StartEvents({{"Game.fev", qSoundLibTestProject()}});
    ASSERT_EQ(rModule.m_pEventSystem, &m_oEvents);
    EXPECT_TRUE(rModule.IsUsable());
    EXPECT_EQ(rModule.m_pSystem, m_oEvents.m_pSound);       // the sound system is the event system's
    EXPECT_TRUE(m_oEvents.Logged("init 128 2 null 0"));
    EXPECT_EQ(m_oEvents.m_sMediaPath, std::string(g_oArchiveManager.GetRootDirectory().m_sz));
    EXPECT_TRUE(m_oEvents.Logged("setLanguage EN"));
    EXPECT_EQ(rModule.m_pMusicSystem, &m_oEvents.m_oMusic);

    // Measured as a difference, so updates that ran while the module started do not matter.
    unsigned int const uUpdates = m_oEvents.m_uUpdates;
    Update();
    Update();
    EXPECT_EQ(m_oEvents.m_uUpdates, uUpdates + 2);

    rModule.SetGlobalMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(m_oEvents.m_oMusic.m_fVolume, 0.25f);
    rModule.Set3dListenner(qCVec3(1, 2, 3), qCVec3(0, 0, -1), qCVec3(0, 1, 0), qCVec3(0, 0, 0));
    EXPECT_TRUE(m_oEvents.Logged("listener 0"));
    // The three coordinates differ, so a y of 2 also shows that the axes were not swapped on the
    // way.
    EXPECT_FLOAT_EQ(m_oEvents.m_oListener.y, 2.0f);

    // The lookups reach the event system.
    m_oEvents.AddCategory("music");
    // The master category is not part of the count: "music" alone makes 1, though the next line
    // finds the master too.
    EXPECT_EQ(rModule.GetEventCategoriesCount(), 1);
    EXPECT_EQ(rModule.GetMasterEventCategory(), m_oEvents.FindCategory("master"));
    EXPECT_EQ(rModule.FindEventCategory("music"_qs), m_oEvents.FindCategory("music"));
    EXPECT_TRUE(rModule.SetEventCategoryVolume(m_oEvents.FindCategory("music"), 0.5f));
    EXPECT_TRUE(rModule.SetEventCategoryPaused(m_oEvents.FindCategory("music"), true));
    EXPECT_TRUE(m_oEvents.FindCategory("music")->m_bPaused);
    EXPECT_EQ(rModule.FindEventGroup("amb/far"_qs), nullptr);   // nothing loaded yet
    ASSERT_NE(Project("Game.fev"), nullptr);
    EXPECT_NE(rModule.FindEventGroup("amb/far"_qs), nullptr);

    // Cleared so that the comparison below covers the shutdown alone.
    m_oEvents.m_vsLog.clear();
    rModule.TerminateModule();
    m_pModule.reset();
    // The project has to be released before the event system that made it. Comparing the complete
    // log also shows that destroying the module after TerminateModule releases nothing twice.
    EXPECT_EQ(m_oEvents.TakeLog(), (std::vector<std::string>{"unload", "release project KAudio/Game.fev", "release"}));
}

TEST_F(qCSoundLibEventTest, ALanguageChangeReloadsEveryProjectAroundTheEventSystemsLanguage)
{
    qCSoundLibModule& rModule = StartEvents({{"Game.fev", qSoundLibTestProject()}});
    rModule.m_veSupportedLanguages.AddParam(qSLanguage::FR);
    qCSoundLibEventProject* const pProject = Project("Game.fev");
    ASSERT_TRUE(pProject && pProject->m_pProject);
    // Made after the first load, so that load is not among the recorded signals and one reload
    // gives exactly one entry in each list.
    qSSoundLibSignalCounter oSignals;
    m_oEvents.m_vsLog.clear();

    rModule.SetLanguage(qSLanguage::FR);
    // The language has to change between release and load, so that the project is loaded again
    // under the new one.
    EXPECT_EQ(m_oEvents.TakeLog(), (std::vector<std::string>{"release project KAudio/Game.fev", "setLanguage FR",
                                                             "load KAudio/Game.fev"}));
    EXPECT_EQ(oSignals.vsUnloading, (std::vector<std::string>{"Game.fev"}));
    EXPECT_EQ(oSignals.vsLoaded, (std::vector<std::string>{"Game.fev"}));
    // The resource object is the same as before, which is why the raw pointer still serves; just
    // the library project inside it was replaced.
    EXPECT_NE(pProject->m_pProject, nullptr);
    EXPECT_EQ(rModule.GetCurrentLanguage(), qSLanguage::FR);

    // The same language again changes nothing.
    rModule.SetLanguage(qSLanguage::FR);
    EXPECT_TRUE(m_oEvents.TakeLog().empty());
}

TEST_F(qCSoundLibEventTest, WithoutTheRequestOrOnTheRealLibraryNoEventSystemExists)
{
    // An event system needs both a request and a library that offers one. Each round leaves out
    // one of the two: first the request, then the double.
    for (bool const bDouble : {true, false})
    {
        SCOPED_TRACE(bDouble ? "double installed, events not asked for" : "real library, events asked for");
        PfSoundTest::SetEventSystem(bDouble ? &m_oEvents : nullptr);
        // This module lives for one round, so the audio-module singleton is pointed back to the
        // global module after the loop.
        qCSoundLibModule oModule;
        if (!bDouble)
            oModule.SetRequiresEvents();
        oModule.InitializeModule();
        // Missing events do not make the module unusable: plain sound still works, and the event
        // lookups below answer null, 0 or false.
        EXPECT_TRUE(oModule.IsUsable());
        EXPECT_EQ(oModule.m_pEventSystem, nullptr);
        EXPECT_EQ(oModule.m_pMusicSystem, nullptr);
        EXPECT_EQ(oModule.GetEventCategoriesCount(), 0);
        EXPECT_EQ(oModule.GetMasterEventCategory(), nullptr);
        EXPECT_EQ(oModule.FindEventCategory("master"_qs), nullptr);
        EXPECT_EQ(oModule.FindEventGroup("amb"_qs), nullptr);
        // The category is the double's own, and the empty log below shows that the request did not
        // reach the double.
        EXPECT_FALSE(oModule.SetEventCategoryPaused(m_oEvents.FindCategory("master"), true));
        oModule.TerminateModule();
        // Checked after TerminateModule, so it covers the module's whole life from start to
        // shutdown.
        EXPECT_TRUE(m_oEvents.m_vsLog.empty());
    }
    *qCTSingleton<qIAudioModule>::_GrabPointer() = &g_oSoundLibAudioModule;
}

TEST_F(qCSoundLibEventTest, ProjectsLoadByTheirFolderBelowTheRootAndSignalEveryAttempt)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    m_oTree.Add("KAudio/Lost.fev", "fev");          // a file the event system refuses
    m_oEvents.AddProject("Top.fev", qSoundLibTestProject());
    // An archive whose folder is the resource root itself.
    qCArchive& rRoot = g_oArchiveManager._CreateArchive("Root"_qs, true);
    // With the archive's folder equal to the root, nothing is left of it in the load name, and the
    // event system must be asked for plain "Top.fev".
    rRoot._SetMainDirectory(g_oArchiveManager.GetRootDirectory());
    m_oTree.Add("Top.fev", "fev");
    rRoot.AddEntry(qCTStr<char>((m_oTree / "Top.fev").c_str()), "Top.fev"_qs);

    qSSoundLibSignalCounter oSignals;
    // The first two rows differ in the archive's folder and so in the load name; the third has a
    // good name that the event system refuses, which separates the naming from the loading.
    struct
    {
        char const* szArchive;
        char const* szStream;
        char const* szLoadName;
        bool bLoads;
    } const aCases[] = {
        {"KAudio", "Game.fev", "KAudio/Game.fev", true},
        {"Root", "Top.fev", "Top.fev", true},
        {"KAudio", "Lost.fev", "KAudio/Lost.fev", false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szStream);
        qCTResourceRef<qCSoundLibEventProject> oRef;
        oRef = qCResourceRef(qCTStr<char>(c.szArchive), qCTStr<char>(c.szStream),
                             qCTRegisterClass<qCSoundLibEventProject>::MetaClass());
        oRef.Load();
        {
            // oRef ends with each round, so a second pointer is put into m_vptrKept to keep the
            // project held beyond it.
            qCTResourcePtr<qIResource> ptr;
            ptr._Set(oRef.GetResource());
            m_vptrKept.push_back(ptr);
        }
        qCSoundLibEventProject* const p = oRef.GetResource();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->ComputeLoadFileName().m_sz), c.szLoadName);
        // Expected for the refused project as well: the attempt must reach the event system, and
        // the failure comes from there.
        EXPECT_TRUE(m_oEvents.Logged(std::string("load ") + c.szLoadName));
        EXPECT_EQ(p->m_pProject != nullptr, c.bLoads);
        // A failed load falls back to LoadDefault, which sets this flag, so it is the exact
        // opposite of having a library project.
        EXPECT_EQ(p->m_bDefaultLoaded, !c.bLoads);
        // The two are the top-level groups amb and menu; "amb/far" lies inside amb and is not
        // counted, though the lookup by full path below finds it.
        EXPECT_EQ(p->GetEventGroupsCount(), c.bLoads ? 2u : 0u);
        EXPECT_EQ(p->FindEventByFullName("amb/wind"_qs, true) != nullptr, c.bLoads);
        EXPECT_EQ(p->FindEventGroup("amb/far"_qs) != nullptr, c.bLoads);
    }
    // "Lost.fev" is in the list because listeners are told of failed attempts too.
    EXPECT_EQ(oSignals.vsLoaded, (std::vector<std::string>{"Game.fev", "Top.fev", "Lost.fev"}));
}

TEST_F(qCSoundLibEventTest, FlushingFreesEveryTopLevelGroupButTheKeptOnes)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibEventProject* const pProject = Project("Game.fev");
    ASSERT_TRUE(pProject && pProject->m_pProject);
    qCTString<char> aKeep[] = {qCTString<char>("menu")};
    // The empty list and the null pointer are separate cases because the code takes different ways
    // for them, yet both must free everything.
    qCTBuffer<qCTString<char>> const oEmpty, oMenu(aKeep, 1);
    struct Case
    {
        char const* szCase;
        qCTBuffer<qCTString<char>> const* pKeep;
        std::vector<std::string> vsFreed;
    } const aCases[] = {
        {"null list", nullptr, {"freeEventData amb", "freeEventData menu"}},
        {"empty list", &oEmpty, {"freeEventData amb", "freeEventData menu"}},
        {"menu kept", &oMenu, {"freeEventData amb"}},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szCase);
        m_oEvents.m_vsLog.clear();
        qCSoundLibEventProject::FlushAllEventDataFromAllProjects(c.pKeep);
        // The log is compared whole, so a separate call for the nested group "amb/far" would fail
        // the test: freeing is asked of top-level groups alone.
        EXPECT_EQ(m_oEvents.TakeLog(), c.vsFreed);
    }
}

TEST_F(qCSoundLibEventTest, AGroupFindsItsLibraryGroupLoadsItsDataAndFollowsReloads)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibEventGroup oGroup;
    oGroup.m_oProject = ProjectRef("Game.fev");
    oGroup.m_sName = "amb/far";

    // The stored form round-trips.
    qCSoundLibEventGroup oRead;
    // The rest of the test works on the copy that was read back, so the stored project ids and
    // name must be enough to find the group.
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oGroup), oRead));
    EXPECT_EQ(std::string(oRead.m_sName.m_sz), "amb/far");
    EXPECT_EQ(std::string(oRead.m_oProject.m_sStreamId.m_sz), "Game.fev");

    oRead.Initialize();
    ASSERT_NE(oRead.m_pGroup, nullptr);
    EXPECT_TRUE(oRead.LoadData());
    EXPECT_TRUE(oRead.m_bDataLoaded);
    EXPECT_TRUE(m_oEvents.Logged("loadEventData amb/far"));
    EXPECT_TRUE(oRead.UnloadData());
    EXPECT_FALSE(oRead.UnloadData());               // nothing loaded any more
    EXPECT_TRUE(m_oEvents.Logged("freeEventData amb/far"));

    // A reload of the project gives new library objects: the group is found again.
    PfEventGroup* const pOld = oRead.m_pGroup;
    // The reload runs through both signals: the unloading one sets m_pGroup to null while the old
    // library project still exists, and the loaded one looks the name up in the new project.
    g_oSoundLibEventProjectLibrary.ReloadResource(*oRead.m_oProject.GetResource());
    ASSERT_NE(oRead.m_pGroup, nullptr);
    // pOld is compared but not followed, since the project it came from has been released.
    EXPECT_NE(oRead.m_pGroup, pOld);
    EXPECT_EQ(oRead.m_pGroup, oRead.m_oProject.GetResource()->FindEventGroup("amb/far"_qs));
    oRead.Terminate();
    EXPECT_EQ(oRead.m_pGroup, nullptr);

    // A name the project does not have: no group, and loading its data fails.
    qCSoundLibEventGroup oUnknown;
    oUnknown.m_oProject = ProjectRef("Game.fev");
    // The project and the group amb exist, but not this leaf, so the failure comes from the name
    // and not from a missing project.
    oUnknown.m_sName = "amb/near";
    oUnknown.Initialize();
    EXPECT_EQ(oUnknown.m_pGroup, nullptr);
    EXPECT_FALSE(oUnknown.LoadData());
    EXPECT_FALSE(oUnknown.m_bDataLoaded);
}

TEST_F(qCSoundLibEventTest, AGroupsListLoadsAllItsNamedGroupsInOneCall)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    struct Case
    {
        char const* szCase;
        std::vector<std::string> vsNames;
        size_t uCalls;
        std::string sCall;
    };
    std::vector<std::string> vs40;
    // The expected line follows the arguments of LoadGroupsData: an empty first list, 40 names,
    // the mode, then the names joined by commas, as in "loadSampleData 0 40 0 g0,g1".
    std::string sCall40 = "loadSampleData 0 40 0";
    // Forty is more than c_uNamesInPlace, which is 32, so this case takes the way through the
    // growable array, while the short ones stay in place.
    for (int i = 0; i < 40; ++i)
    {
        vs40.push_back("g" + std::to_string(i));
        sCall40 += (i ? "," : " ") + vs40.back();
    }
    // Empty names are dropped before the call: three entries with one empty give a count of 2, and
    // two empty ones give no call at all.
    std::vector<Case> const vCases = {
        {"empty names", {"", ""}, 0, ""},
        {"two and an empty one", {"amb", "", "menu"}, 1, "loadSampleData 0 2 0 amb,menu"},
        {"forty names", vs40, 1, sCall40},
    };
    for (Case const& c : vCases)
    {
        SCOPED_TRACE(c.szCase);
        qCSoundLibEventGroupsList oList;
        oList.m_oProject = ProjectRef("Game.fev");
        for (std::string const& s : c.vsNames)
            oList.m_vGroups.AddParam().m_sName = s.c_str();
        qCSoundLibEventGroupsList oRead;
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oList), oRead));
        ASSERT_EQ(oRead.m_vGroups.GetLength(), c.vsNames.size());
        for (unsigned int i = 0; i < oRead.m_vGroups.GetLength(); ++i)
            EXPECT_EQ(std::string(oRead.m_vGroups[i].m_sName.m_sz), c.vsNames[i]);

        // The copy must point its groups at itself. Owners taken over from oRead would point at a
        // list that may be gone before the copy is.
        qCSoundLibEventGroupsList oCopy(oRead);
        ASSERT_EQ(oCopy.m_vGroups.GetLength(), c.vsNames.size());
        for (qCSoundLibEventGroupsListGroup const& rGroup : oCopy.m_vGroups)
            EXPECT_EQ(rGroup.m_pOwner, &oCopy);
        // LoadData needs the project held, and this is what loads it; the log is cleared
        // afterwards so that the sample data call stands alone.
        oCopy.Initialize();
        m_oEvents.m_vsLog.clear();
        EXPECT_TRUE(oCopy.LoadData());
        EXPECT_EQ(Count("loadSampleData"), c.uCalls);
        if (c.uCalls)
        {
            EXPECT_TRUE(m_oEvents.Logged(c.sCall));
        }
        // LoadData answers true even when there was nothing to load, so this flag is what tells
        // whether the library was really asked.
        EXPECT_EQ(oCopy.m_bDataLoaded, c.uCalls == 1);
        oCopy.UnloadData();
        EXPECT_FALSE(oCopy.m_bDataLoaded);
        oCopy.Terminate();
    }

    // Without the project held, or with a project that failed, nothing loads; still true.
    qCSoundLibEventGroupsList oLost;
    oLost.m_oProject = ProjectRef("Lost.fev");
    oLost.m_vGroups.AddParam().m_sName = "amb";
    m_oEvents.m_vsLog.clear();
    // The first call comes before Initialize, when no project is held; the second comes after it,
    // when the project is asked for but has no library project.
    EXPECT_TRUE(oLost.LoadData());
    oLost.Initialize();
    EXPECT_TRUE(oLost.LoadData());
    EXPECT_EQ(Count("loadSampleData"), 0u);
}
// A group and a groups list written by hand: the version word, the project
// (archive, then stream), then the group's name or the counted groups, each
// with its own version word before its name.
TEST(SoundLibEventGroupStored, GroupAndListFilesWrittenByHand)
{
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=2\n";
    // The project named here need not exist: the test reads the ids and the name and does not call
    // Initialize, so it needs neither module nor fixture.
    qCSoundLibEventGroup oGroup;
    ASSERT_TRUE(qTestLoadText(sHead + "*Class0=qCSoundLibEventGroup[8880](1.0)<[1941868]\n"
                                      "*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n"
                                      "u|=1\ns|=Sfx\ns|=Game.fev\ns|=amb/far\n}\n",
                              oGroup));
    EXPECT_STREQ(oGroup.m_oProject.m_sArchiveId.m_sz, "Sfx");
    EXPECT_STREQ(oGroup.m_oProject.m_sStreamId.m_sz, "Game.fev");
    EXPECT_STREQ(oGroup.m_sName.m_sz, "amb/far");

    qCSoundLibEventGroupsList oList;
    // After the project, "u|=2" is the number of groups, and each group follows as its own version
    // 0 and its name. Reading the version as part of the name, or leaving it out, would shift
    // whatever comes after.
    ASSERT_TRUE(qTestLoadText(sHead + "*Class0=qCSoundLibEventGroupsList[8884](1.0)<[1941868]\n"
                                      "*Class1=qISerializable[1941868](1.0)\n*Objects=0\nObject=C0\n{\n"
                                      "u|=1\ns|=Sfx\ns|=Game.fev\nu|=2\nu|=0\ns|=amb\nu|=0\ns|=menu\n}\n",
                              oList));
    EXPECT_STREQ(oList.m_oProject.m_sArchiveId.m_sz, "Sfx");
    EXPECT_STREQ(oList.m_oProject.m_sStreamId.m_sz, "Game.fev");
    ASSERT_EQ(oList.m_vGroups.GetLength(), 2u);
    EXPECT_STREQ(oList.m_vGroups[0].m_sName.m_sz, "amb");
    EXPECT_STREQ(oList.m_vGroups[1].m_sName.m_sz, "menu");
    // The owner is not in the file, so reading has to set it.
    EXPECT_EQ(oList.m_vGroups[1].m_pOwner, &oList);
}

// A group initialized twice listens to its project once: gone, it is not
// called when the project reloads.
TEST_F(qCSoundLibEventTest, AGroupInitializedTwiceLeavesNoListenerBehind)
{
    StartEvents({{"Game.fev", qSoundLibTestProject()}});
    qCSoundLibEventGroupsList oHolder;                  // keeps the project loaded
    oHolder.m_oProject = ProjectRef("Game.fev");
    oHolder.Initialize();
    {
        // The block ends the group without a call to Terminate, so its destructor has to do the
        // disconnecting.
        qCSoundLibEventGroup oGroup;
        oGroup.m_oProject = ProjectRef("Game.fev");
        oGroup.m_sName = "amb/far";
        oGroup.Initialize();
        oGroup.Initialize();
        ASSERT_NE(oGroup.m_pGroup, nullptr);
    }
    // Fires both signals. A second connection left over from the double Initialize would call into
    // the group that ended with the block above.
    g_oSoundLibEventProjectLibrary.ReloadResource(*oHolder.m_oProject.GetResource());
    oHolder.Terminate();
}
