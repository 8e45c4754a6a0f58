// The program's audio module on the capture sink: start-up and its refusals,
// drivers, the settings file, groups, the listener and the unusable module.
#include "Common/AudioSoundLib/qSoundLib_testutil.h"

#include "Common/AudioSoundLib/qSoundLibEventProject.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"

namespace
{
// Runs an audio module on the sound library's capture sink and compares the recorded set-up calls,
// the module's state and the library's implementation objects with expected values. The fixture's
// Start writes the engine settings, starts the libraries on a temporary tree, then creates and
// initialises the module, so library hooks and other settings files have to be in place before it.
// Tables whose rows need a new module end a round by terminating and destroying it and shutting
// the library manager down, since the next Start brings them up again. Googletest owns the
// environment below.
testing::Environment* const g_pSoundLibStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);
} // namespace

using tSoundLibCalls = std::vector<std::string>;

TEST(qCSoundLibModuleStartUp, TheProgramsModuleIsOnTheModuleListAndTheAudioSingleton)
{
    EXPECT_EQ(qGetAudioModule(), &g_oSoundLibAudioModule);
    bool bListed = false;
    // The end of this list is told by IsEnd, not by a null pointer.
    for (qIEngineModule* p = qIEngineModule::GetGlobalList()->GetFirst(); !qIEngineModule::List::IsEnd(p); p = p->GetNext())
        bListed = bListed || p == &g_oSoundLibAudioModule;
    EXPECT_TRUE(bListed);
    EXPECT_STREQ(g_oSoundLibAudioModule.GetName(), "SoundLib audio module");
    EXPECT_EQ(g_oSoundLibAudioModule.GetClassId(), 5663u);
    EXPECT_EQ(g_oSoundLibAudioModule.GetPriority(), 0);     // until initialised
}

TEST(qSoundLib, ResultCodesAndTheirErrorText)
{
    EXPECT_TRUE(qSoundLib::ToStatus(0));
    EXPECT_FALSE(qSoundLib::ToStatus(PfErr::OutputBuffer));
    // Codes without a text of their own, here 96 and the negative -3, still show their number,
    // followed by "Unknown error."
    struct
    {
        int m_iCode;
        char const* m_szText;
    } const aCases[] = {
        {56, "SoundLib error : (56) output buffer cannot be created\n"},
        {1, "SoundLib error : (1) invalid handle\n"},
        {96, "SoundLib error : (96) Unknown error.\n"},
        {-3, "SoundLib error : (-3) Unknown error.\n"},
    };
    for (auto const& r : aCases)
    {
        qCTString<char> s;
        qSoundLib::BuildErrorText(r.m_iCode, s);
        EXPECT_STREQ(s.m_sz, r.m_szText);
    }
}

TEST_F(qCSoundLibTest, StartUpMakesTheSystemGroupsAndStepAndTerminationUndoesThem)
{
    qCSoundLibModule& rModule = Start();
    EXPECT_EQ(PfSoundTest::TakeSetUpCalls(), (tSoundLibCalls{"init 128 2"}));
    ASSERT_TRUE(rModule.IsUsable());
    // The two limits add up to the 128 channels given to init: 112 for sounds and 16 for music.
    EXPECT_EQ(rModule.GetGroupMaxAudibleCount(rModule.GetDefaultSoundGroup()), 112);
    EXPECT_EQ(rModule.GetGroupMaxAudibleCount(rModule.GetDefaultMusicGroup()), 16);
    // The order matters to the next two lines: the sound group is created first, the music group
    // second.
    EXPECT_EQ(PfSoundImplOf(rModule.m_pSystem)->m_vSoundGroups.size(), 2u);
    EXPECT_EQ(PfSoundImplOf(rModule.m_pSystem)->m_vSoundGroups[0]->m_sName, "sound");
    EXPECT_EQ(PfSoundImplOf(rModule.m_pSystem)->m_vSoundGroups[1]->m_sName, "music");
    EXPECT_EQ(rModule.GetPriority(), 200);
    EXPECT_TRUE(rModule.qIScheduleStep::IsLinked());                        // on the main scheduler
    EXPECT_EQ(rModule.m_pEventSystem, nullptr);

    int iCalls = 0;
    struct qSCounter
    {
        void Changed() { ++*m_piCalls; }
        int* m_piCalls;
    } oCounter{&iCalls};
    // The delegate refers to oCounter, a local of this test, so termination has to clear it before
    // the test returns; IsSet is checked for that below.
    g_oSoundLibDriversListChanged = qCSoundLibModule::tDriversListChanged(&oCounter, &qSCounter::Changed);
    // The notice comes from the library's side, and the module's update runs before the count is
    // read. One notice must give one call.
    PfSoundImplOf(rModule.m_pSystem)->DeviceNotice(PfSystemCallback_DeviceListChanged);
    Update();
    EXPECT_EQ(iCalls, 1);

    // These two give termination something to release besides the default groups.
    rModule.CreateGroup("voices"_qs);
    rModule.CreateChannelGroup();
    rModule.TerminateModule();
    EXPECT_FALSE(rModule.qIScheduleStep::IsLinked());
    EXPECT_FALSE(g_oSoundLibDriversListChanged.IsSet());
    EXPECT_EQ(rModule.m_pSystem, nullptr);
    EXPECT_EQ(rModule.GetDefaultSoundGroup(), nullptr);
    EXPECT_EQ(rModule.m_vpCreatedSoundGroups.GetLength() + rModule.m_vpCreatedChannelGroups.GetLength(), 0u);
    // With the pointer empty, TearDown does not terminate the module a second time.
    m_pModule.reset();
}

TEST_F(qCSoundLibTest, EventsAreAskedForAndRefusedSoAPlainSystemIsMade)
{
    // A local module made without Start: no engine settings are read and TearDown does not know
    // it, so the test terminates it itself. The request for events has to come before
    // InitializeModule.
    qCSoundLibModule oModule;
    oModule.SetRequiresEvents();
    oModule.InitializeModule();
    EXPECT_TRUE(oModule.IsUsable());
    EXPECT_EQ(oModule.m_pEventSystem, nullptr);
    EXPECT_EQ(oModule.GetEventCategoriesCount(), 0);
    EXPECT_EQ(oModule.GetMasterEventCategory(), nullptr);
    EXPECT_EQ(oModule.FindEventCategory("music"_qs), nullptr);
    EXPECT_EQ(oModule.FindEventGroup("a/b"_qs), nullptr);
    EXPECT_FALSE(oModule.SetEventCategoryVolume(nullptr, 0.5f));
    // The project signals exist, and are the same each time.
    EXPECT_EQ(&qCSoundLibEventProject::GrabProjectLoadedSignal(), &qCSoundLibEventProject::GrabProjectLoadedSignal());
    EXPECT_NE(&qCSoundLibEventProject::GrabProjectLoadedSignal(), &qCSoundLibEventProject::GrabProjectUnloadingSignal());
    oModule.TerminateModule();
}

// The start-up's refusals and driver work-arounds, on injected library answers.
TEST_F(qCSoundLibTest, StartUpRefusalsAndDriverWorkArounds)
{
    // Driver 0 comes before the listed names, so "Speakers" is driver 1 and the SigmaTel one is
    // driver 2, as in the expected "setDriver 2".
    std::vector<std::string> const vsTagged = {"Speakers", "HD SigmaTel Audio"};
    // Version 0x00044413 is refused and 0x00044414 accepted, which fixes the limit. With "error
    // 56" the first init fails, the speaker mode is changed and init is tried again. The buffer
    // size, driver and software format calls come before init. "no driver" is the one row where a
    // system exists but the module is unusable.
    struct
    {
        char const* m_szName;
        // A lambda without captures converts to this plain function pointer; null means the row
        // works through its settings text alone.
        void (*m_pfHooks)();
        char const* m_szSettings;
        bool m_bSystem, m_bNoOutput, m_bUsable;
        tSoundLibCalls m_vsCalls;
    } const aCases[] = {
        {"refused system", [] { PfSoundTest::SetRefuseCreate(true); }, "", false, false, false, {}},
        {"old version", [] { PfSoundTest::SetVersion(0x00044413); }, "", false, false, false, {}},
        {"oldest accepted", [] { PfSoundTest::SetVersion(0x00044414); }, "", true, false, true, {"init 128 2"}},
        {"no driver", [] { PfSoundTest::SetNoDrivers(true); }, "", true, true, false, {"setOutput 2"}},
        {"error 56", [] { PfSoundTest::SetInitNeedsStereo(true); }, "", true, false, true,
         {"init 128 2", "setSpeakerMode 2", "init 128 2"}},
        {"emulated", [] { PfSoundTest::SetEmulatedDriver(true); }, "", true, false, true,
         {"setDSPBufferSize 1024 10", "init 128 2"}},
        {"tagged driver", nullptr, "[Audio]\nDevice=SigmaTel\n", true, false, true,
         {"setDriver 2", "setSoftwareFormat 48000 5 0 0 1", "init 128 2"}},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // Hooks outlast a module, so one row's refusal would leak into the next. The sink and the
        // driver names are set again after the reset and before the row's own hook.
        PfSoundTest::ResetHooks();
        PfSoundTest::UseCaptureSink(true);
        PfSoundTest::SetDriverNames(&vsTagged);
        if (r.m_pfHooks)
            r.m_pfHooks();
        qCSoundLibModule& rModule = Start(r.m_szSettings);
        EXPECT_EQ(PfSoundTest::TakeSetUpCalls(), r.m_vsCalls);
        EXPECT_EQ(rModule.m_pSystem != nullptr, r.m_bSystem);
        EXPECT_EQ(rModule.m_bNoOutput, r.m_bNoOutput);
        EXPECT_EQ(rModule.IsUsable(), r.m_bUsable);
        EXPECT_EQ(rModule.qIScheduleStep::IsLinked(), r.m_bUsable);
        EXPECT_EQ(rModule.GetDefaultSoundGroup() != nullptr, r.m_bUsable);
        if (!r.m_bUsable)
        {
            // Every later call is inert; loads answer true and store nothing.
            qCSound oSound;
            // No file of this name was written to the tree, so the true answer shows that the load
            // is skipped, not that it succeeded.
            EXPECT_TRUE(rModule._LoadSound(oSound, qCTStr<char>(m_oTree / "none.wav")));
            EXPECT_EQ(oSound.m_pApi, nullptr);
            qCMusic oMusic;
            EXPECT_TRUE(rModule._LoadMusic(oMusic));
            qCSoundInstance oInstance(&rModule, &oSound, nullptr);
            EXPECT_FALSE(rModule._StopSound(oInstance));
            EXPECT_FALSE(rModule._UpdateSoundPos(oInstance, qCVec3::UnitX));
            EXPECT_EQ(rModule.CreateGroup("x"_qs), nullptr);
            // The default group is null here, as checked above, so the count answers -1 and the
            // volume 0.
            EXPECT_EQ(rModule.GetGroupPlayingCount(rModule.GetDefaultSoundGroup()), -1);
            EXPECT_EQ(rModule.GetGroupVolume(rModule.GetDefaultSoundGroup()), 0.0f);
            // The global volume is remembered by the module itself, so it reads back 0.5 although
            // there is no group to carry it.
            rModule.SetGlobalSoundVolume(0.5f);
            EXPECT_EQ(rModule.GetGlobalSoundVolume(), 0.5f);
            // The instance points at oSound, a plain local, so its pointer is emptied by hand
            // before both go out of scope.
            oInstance.m_ptrSound._Set(nullptr);
        }
        rModule.TerminateModule();
        m_pModule.reset();
        g_oLibraryManager.ShutDown();
    }
}

// "Device" picks the first driver whose name holds it; empty picks driver 0;
// a value that matches none keeps the current driver.
TEST_F(qCSoundLibTest, TheDeviceSettingChoosesTheDriver)
{
    // With driver 0 in front these are drivers 1 to 3. "USB" is in the names of 2 and 3 and gives
    // 2; "Speakers" is in 1 and 3 and gives 1.
    std::vector<std::string> const vsNames = {"Speakers", "USB Headset", "USB Speakers"};
    struct
    {
        std::string m_sSettings;
        int m_iDriver;
    } const aCases[] = {
        {"", 0},
        {"[Audio]\nDevice=\n", 0},
        {"[Audio]\nDevice=USB\n", 2},
        {"[Audio]\nDevice=Speakers\n", 1},
        {"[Audio]\nDevice=Headphones\n", 0},
        {"[Audio]\nDevice=" + std::string(1500, 'S') + "\n", 0},  // cut to the reader's size, matching nothing
    };
    for (auto const& r : aCases)
    {
        PfSoundTest::SetDriverNames(&vsNames);
        qCSoundLibModule& rModule = Start(r.m_sSettings);
        // The message is cut to 40 characters because one row holds a 1500-character value.
        EXPECT_EQ(rModule.GetCurrentDriver(), r.m_iDriver) << r.m_sSettings.substr(0, 40);
        EXPECT_EQ(rModule.FindDriverIndexByName("Headset"_qs), 2);
        // The search answers -1 when nothing matches, while the setting above then leaves the
        // driver at 0.
        EXPECT_EQ(rModule.FindDriverIndexByName("Nothing"_qs), -1);
        EXPECT_EQ(rModule.GetDriversCount(), 4);
        // The name is appended to what the string already holds, hence the "> " in front.
        qCTString<char> sName("> ");
        rModule.GetDriverName(3, sName);
        EXPECT_STREQ(sName.m_sz, "> USB Speakers");
        qCSoundLibDriverInfo oInfo;
        EXPECT_TRUE(rModule.GetDriverInfo(1, oInfo));
        // "Speakers" has 8 characters; the terminator is not counted.
        EXPECT_EQ(oInfo.m_uNameLength, 8u);
        EXPECT_FALSE(rModule.GetDriverInfo(9, oInfo));
        rModule.TerminateModule();
        m_pModule.reset();
        g_oLibraryManager.ShutDown();
    }
}

// "qSoundLib.ini", section "MasterCompressorDsp".
TEST_F(qCSoundLibTest, TheSettingsFileMakesAndTunesTheCompressor)
{
    struct
    {
        char const* m_szFile;
        bool m_bCompressor;
        // In the order of the library's parameter indexes 0 to 3: threshold, attack, release, gain
        // makeup. Missing, empty or non-numeric values give the defaults 0, 50, 50 and 0, so
        // "loud" becomes 0 and the empty attack 50.
        float m_afParameters[4];
    } const aCases[] = {
        {nullptr, false, {}},
        {"[MasterCompressorDsp]\nActive=0\nThreshold=-20\n", false, {}},
        {"[MasterCompressorDsp]\nActive=1\n", true, {0, 50, 50, 0}},
        {"[MasterCompressorDsp]\nActive=1\nThreshold=-20\nAttack=10\nRelease=100\nGainMakeup=6\n", true, {-20, 10, 100, 6}},
        {"[MasterCompressorDsp]\nActive=1\nThreshold=loud\nAttack=\nRelease=200\n", true, {0, 50, 200, 0}},
        {"[MasterCompressorDsp]\nActive=yes\n", false, {}},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szFile ? r.m_szFile : "no file");
        // The tree lives through the whole test, so the previous row's file would otherwise still
        // be found.
        std::filesystem::remove(m_oTree / "qSoundLib.ini");
        if (r.m_szFile)
            m_oTree.Write(m_oTree / "qSoundLib.ini", r.m_szFile);
        qCSoundLibModule& rModule = Start();
        // An assertion, because the compressor is dereferenced below when the row expects one.
        ASSERT_EQ(rModule.m_pMasterCompressor != nullptr, r.m_bCompressor);
        if (r.m_bCompressor)
        {
            for (int i = 0; i < 4; ++i)
            {
                // No row expects -1, so a value the call failed to write cannot pass.
                float f = -1.0f;
                EXPECT_EQ(rModule.m_pMasterCompressor->getParameter(i, &f), PfErr::Ok);
                EXPECT_EQ(f, r.m_afParameters[i]) << i;
            }
            auto const* pDsp = static_cast<PfDspImpl const*>(rModule.m_pMasterCompressor);
            EXPECT_FALSE(pDsp->m_bBypass);
            EXPECT_TRUE(pDsp->m_bActive);
            EXPECT_FALSE(rModule.AddMasterCompressorDsp());     // one is enough
            // "Active"=0 with a compressor bypasses it and still sets the values.
            m_oTree.Write(m_oTree / "later.ini", "[MasterCompressorDsp]\nActive=0\nAttack=5\n");
            qCConfigFile oLater;
            ASSERT_TRUE(oLater.Open(qCTStr<char>(m_oTree / "later.ini")));
            rModule.ApplySettingsFile(oLater);
            EXPECT_TRUE(pDsp->m_bBypass);
            float f = 0.0f;
            rModule.m_pMasterCompressor->getParameter(1, &f);
            EXPECT_EQ(f, 5.0f);
        }
        rModule.TerminateModule();
        m_pModule.reset();
        g_oLibraryManager.ShutDown();
    }
}

TEST_F(qCSoundLibTest, TheListenerUpIsMadePerpendicularUnlessItAlreadyIs)
{
    qCSoundLibModule& rModule = Start();
    // An up that is not perpendicular loses its part along forward: (0, 1, 1) with forward (0, 0,
    // 1) has dot 1 and becomes (0, 1, 0). A perpendicular one is not normalised, so (0, 2, 0)
    // keeps its length of 2.
    struct
    {
        qCVec3 m_vForward, m_vUp, m_vExpectedUp;
    } const aCases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, 1}, {0, 2, 0}, {0, 2, 0}},                  // dot exactly 0: kept as given
        {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}},                  // both fall back
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
    };
    for (auto const& r : aCases)
    {
        rModule.Set3dListenner(qCVec3(1, 2, 3), r.m_vForward, r.m_vUp, qCVec3(0, 0, 4));
        // The limit is on the squared distance: 1e-10 allows a difference of 1e-5.
        EXPECT_NEAR((rModule.m_vListenerUp - r.m_vExpectedUp).GetSquareNorm(), 0.0f, 1e-10f);
        PfSoundSystemImpl const* const pSystem = PfSoundImplOf(rModule.m_pSystem);
        EXPECT_EQ(pSystem->m_oListenerUp.y, rModule.m_vListenerUp.m_fY);
        EXPECT_EQ(pSystem->m_oListenerPosition.z, 3.0f);
        EXPECT_EQ(pSystem->m_oListenerVelocity.z, 4.0f);
        EXPECT_EQ(pSystem->m_oListenerForward.x, r.m_vForward.m_fX);
    }
    // Unusable, the listener is only stored.
    rModule.m_bSilent = true;
    rModule.Set3dListenner(qCVec3(7, 7, 7), qCVec3(0, 0, 1), qCVec3(0, 1, 0), qCVec3::Null);
    EXPECT_EQ(rModule.m_vListenerPosition, qCVec3(7, 7, 7));
    // The library still holds the x of 1 from the loop above.
    EXPECT_EQ(PfSoundImplOf(rModule.m_pSystem)->m_oListenerPosition.x, 1.0f);
    // The flag is put back before TearDown terminates the module.
    rModule.m_bSilent = false;
}

TEST_F(qCSoundLibTest, GroupsVolumesAndCounts)
{
    qCSoundLibModule& rModule = Start();
    PfSoundGroup* const pVoices = rModule.CreateGroup("voices"_qs);
    ASSERT_NE(pVoices, nullptr);
    EXPECT_EQ(rModule.m_vpCreatedSoundGroups.GetLength(), 1u);
    EXPECT_EQ(rModule.GetGroupSoundsCount(pVoices), 0);
    EXPECT_EQ(rModule.GetGroupPlayingCount(pVoices), 0);
    // A new group reads -1 here, while the default groups were given limits of 112 and 16.
    EXPECT_EQ(rModule.GetGroupMaxAudibleCount(pVoices), -1);
    // For a null group -1 stands apart from the 0 of an existing but empty group.
    EXPECT_EQ(rModule.GetGroupSoundsCount(nullptr), -1);
    EXPECT_EQ(rModule.GetGroupPlayingCount(nullptr), -1);
    rModule.SetGroupVolume(pVoices, 0.25f);
    EXPECT_EQ(rModule.GetGroupVolume(pVoices), 0.25f);
    // The global volumes go through the default groups.
    rModule.SetGlobalSoundVolume(0.5f);
    // The two volumes differ, so a mix-up of the default groups would show below.
    rModule.SetGlobalMusicVolume(0.75f);
    EXPECT_EQ(rModule.GetGroupVolume(rModule.GetDefaultSoundGroup()), 0.5f);
    EXPECT_EQ(rModule.GetGroupVolume(rModule.GetDefaultMusicGroup()), 0.75f);
    PfChannelGroup* const pChannels = rModule.CreateChannelGroup();
    ASSERT_NE(pChannels, nullptr);
    rModule.SetChannelGroupVolume(pChannels, 0.5f);
    rModule.SetChannelGroupPaused(pChannels, true);
    EXPECT_TRUE(static_cast<PfChannelGroupImpl const*>(pChannels)->m_bPaused);
    EXPECT_EQ(static_cast<PfChannelGroupImpl const*>(pChannels)->m_fVolume, 0.5f);
    EXPECT_EQ(rModule.m_vpCreatedChannelGroups.GetLength(), 1u);
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 0);
    EXPECT_EQ(rModule.GetSystemHardwareChannels(), 0);
    EXPECT_TRUE(rModule.CheckAbleToPlay(rModule.GetDefaultSoundGroup()));
    qCAudioMemoryStats oStats;
    rModule.GetMemoryStats(oStats);
    // The library's own use is not fixed, so it is just checked not to be negative; the sound
    // total is exactly 0 because nothing was loaded.
    EXPECT_GE(oStats.m_iLibraryCurrent, 0);
    EXPECT_EQ(oStats.m_iSoundTotal, 0);
}
