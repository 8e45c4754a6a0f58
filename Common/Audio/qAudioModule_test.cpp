// The audio interface: singleton, null module, silence from the command line
// and the settings, languages and the handle's stop.
#include <gtest/gtest.h>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Audio/qSoundAnim.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qGlobalFunction_testutil.h"

namespace
{
// The tests drive two kinds of module: the null one, which must answer without effect, and a
// recording one, whose Take hands over the back-end calls logged since the last Take. The module
// singleton, the command line and the list of language kinds are shared by the whole program, so
// each test relies on the others leaving no module alive, and the language test clears the kinds
// before and after itself. Anims that count themselves and write to a log show who was told what
// and whether each was deleted.
testing::Environment* const g_pAudioStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

int g_iAudioModuleTestAnims = 0;

// Counts the anims alive and logs HandleStopped.
class qCAudioModuleTestAnim : public qISoundAnim
{
public:
    // The base constructor hangs the anim on the handle. The log is held by reference and must
    // outlive the anim.
    qCAudioModuleTestAnim(qCSoundHandle& a_roHandle, std::string& a_rsLog) : qISoundAnim(a_roHandle), m_rsLog(a_rsLog)
    {
        ++g_iAudioModuleTestAnims;
    }
    ~qCAudioModuleTestAnim() override { --g_iAudioModuleTestAnims; }
    void HandleStopped(qCSoundHandle&) override { m_rsLog += "stopped "; }
    void HandleDestroyed(qCSoundHandle& a_roHandle) override
    {
        m_rsLog += "destroyed ";
        // The base still does its own part; only the log entry is added.
        qISoundAnim::HandleDestroyed(a_roHandle);
    }
    std::string& m_rsLog;
};
} // namespace

TEST(qIAudioModule, TheNewestModuleIsTheSingletonAndAnOlderOneLeavesItAlone)
{
    EXPECT_EQ(qGetAudioModule(), nullptr);
    {
        qCNullAudioModule oFirst;
        EXPECT_EQ(qGetAudioModule(), &oFirst);
        auto pSecond = std::make_unique<qCNullAudioModule>();
        EXPECT_EQ(qGetAudioModule(), pSecond.get());
        {
            // Lives just long enough to take the singleton over from the second module and clear
            // it again.
            qCNullAudioModule oThird;
        }
        // There is no falling back: the first and second modules are still alive, yet neither
        // becomes the singleton again.
        EXPECT_EQ(qGetAudioModule(), nullptr);      // the third was the singleton when it went
        qCNullAudioModule oFourth;
        // The second module is no longer the singleton, so its destructor must leave the fourth in
        // place.
        pSecond.reset();
        EXPECT_EQ(qGetAudioModule(), &oFourth);
        // On the engine's module list.
        bool bListed = false;
        for (qIEngineModule* p = qIEngineModule::GetGlobalList()->GetFirst(); !qIEngineModule::List::IsEnd(p);
             p = p->GetNext())
            bListed = bListed || p == &oFourth;
        EXPECT_TRUE(bListed);
    }
    EXPECT_EQ(qGetAudioModule(), nullptr);
}

TEST(qCNullAudioModule, ReflectionBuildsItAndItAnswersSuccessWithoutSound)
{
    qIMetaClass* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClassByName("qCNullAudioModule", true);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 5653u);
    EXPECT_TRUE(pClass->IsChildOfClass(*qCTRegisterClass<qIAudioModule>::MetaClass()));
    EXPECT_EQ(qCTRegisterClass<qIAudioModule>::MetaClass()->GetId(), 5661u);
    qCNullAudioModule* const pModule = pClass->CreateObjectPtrT<qCNullAudioModule>();
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(qGetAudioModule(), pModule);
    EXPECT_STREQ(pModule->GetName(), "qCNullAudioModule");
    EXPECT_EQ(pModule->GetClassId(), 5653u);

    qCSound oSound;
    qCMusic oMusic;
    // Held by pointer so that it can be destroyed below while the module still exists.
    auto pInstance = std::make_unique<qCSoundInstance>();
    qCSoundInstance& oInstance = *pInstance;
    EXPECT_TRUE(pModule->_LoadSound(oSound, "a.wav"_qs));
    EXPECT_TRUE(pModule->_LoadMusic(oMusic));
    // The null module does not override this slot, so the interface's default false comes through,
    // unlike the two loads above.
    EXPECT_FALSE(pModule->_LoadSoundFromPcm(oSound, qCSoundPcmBuffer()));
    EXPECT_TRUE(pModule->_SetPausedSound(oInstance, true));
    EXPECT_TRUE(pModule->_StopSound(oInstance));
    EXPECT_TRUE(pModule->_UpdateSoundPos(oInstance, qCVec3::UnitY));
    EXPECT_TRUE(pModule->_UpdateSoundVolume(oInstance, 0.5f));
    EXPECT_TRUE(pModule->_UpdateSoundRadius(oInstance, 1.0f, 2.0f));
    EXPECT_TRUE(pModule->_UpdatePitch(oInstance, 2.0f));
    // The module is not silent here; the 0 comes from its own slot, not from the front check.
    EXPECT_EQ(pModule->ComputeSoundSecondsDuration(oSound), 0.0f);
    pModule->SetGlobalSoundVolume(0.25f);
    pModule->SetGlobalMusicVolume(0.5f);
    // The null module's setters are empty, so the volumes keep their initial 1 rather than 0.25
    // and 0.5.
    EXPECT_EQ(pModule->GetGlobalSoundVolume(), 1.0f);
    EXPECT_EQ(pModule->GetGlobalMusicVolume(), 1.0f);
    pModule->Set3dListenner(qCVec3::UnitX, qCVec3::UnitZ, qCVec3::UnitY, qCVec3::UnitX);
    EXPECT_EQ(pModule->m_vListenerPosition, qCVec3::Null);
    pInstance.reset();
    pClass->DestroyObject(pModule);
    EXPECT_EQ(qGetAudioModule(), nullptr);
}

TEST(qIAudioModule, TheInterfaceStoresVolumesAndTheListener)
{
    qCRecordingAudioModule oModule;
    oModule.SetGlobalSoundVolume(0.25f);
    oModule.SetGlobalMusicVolume(0.5f);
    EXPECT_EQ(oModule.GetGlobalSoundVolume(), 0.25f);
    EXPECT_EQ(oModule.GetGlobalMusicVolume(), 0.5f);
    // Four different vectors, so that a swapped pair would show: forward comes before up in the
    // parameters, but after it in the members.
    oModule.Set3dListenner(qCVec3(1, 2, 3), qCVec3::UnitZ, qCVec3::UnitY, qCVec3(4, 5, 6));
    EXPECT_EQ(oModule.m_vListenerPosition, qCVec3(1, 2, 3));
    EXPECT_EQ(oModule.m_vListenerForward, qCVec3::UnitZ);
    EXPECT_EQ(oModule.m_vListenerUp, qCVec3::UnitY);
    EXPECT_EQ(oModule.m_vListenerVelocity, qCVec3(4, 5, 6));
}

// "-nosound" and the [Debug] key "EnableSound", read after the switch: a
// present key decides, an absent or unreadable one keeps the switch's answer.
TEST(qIAudioModule, SilenceFromTheSwitchAndTheSettings)
{
    // Each row gives the switch, the settings text and the expected silence. In the fifth row the
    // switch first sets the flag, then EnableSound=1 turns it back to false. In the seventh, "yes"
    // is not read as a bool, so the switch's true stands.
    struct
    {
        bool m_bNoSound;
        char const* m_szSettings;
        bool m_bSilent;
    } const aCases[] = {
        {false, "", false},
        {true, "", true},
        {false, "[Debug]\nEnableSound=0\n", true},
        {false, "[Debug]\nEnableSound=1\n", false},
        {true, "[Debug]\nEnableSound=1\n", false},
        {true, "[Debug]\nEnableSound=0\n", true},
        {true, "[Debug]\nEnableSound=yes\n", true},
        {false, "[Debug]\nEnableSound=\n", false},
        {false, nullptr, false},                        // no settings file at all
    };
    qCTestFolder oFolder;
    for (auto const& r : aCases)
    {
        char const* aszArgs[] = {"program", r.m_bNoSound ? "-nosound" : "-other"};
        qCCommandLine oCommandLine(2, aszArgs);
        qCConfigFile oSettings;
        // A null text skips the file altogether, whereas an empty one still makes a file that
        // opens and has no key.
        if (r.m_szSettings)
        {
            oFolder.Write(oFolder / "EngineSettings.ini", r.m_szSettings);
            ASSERT_TRUE(oSettings.Open(qCTStr<char>(oFolder / "EngineSettings.ini")));
        }
        qIEngineModule::tConfigSignal oSignal;
        qCRecordingAudioModule oModule;
        // Hands over the settings, so it has to come before InitializeModule, which reads
        // EnableSound from them.
        oModule.PreInitialize(oSettings, oSignal);
        oModule.InitializeModule();
        EXPECT_EQ(oModule.IsSilent(), r.m_bSilent) << r.m_bNoSound << " " << (r.m_szSettings ? r.m_szSettings : "none");

        // Silent, the front operations reach no back-end slot.
        qCSound oSound;
        qCSoundInstance oInstance;
        qCSoundHandle oHandle;
        // Not zero, so that the 0 of a silent module can be told from an answer of the back end.
        oModule.m_fDuration = 2.0f;
        oModule.PlaySound2d(oInstance, &oHandle);
        oModule.UpdateSoundVolume(oModule.m_pNextChannel, 0.5f);
        oModule.SetPausedSound(oHandle, true);
        oModule.StopSound(oHandle);
        EXPECT_EQ(oModule.ComputeSoundSecondsDuration(oSound), r.m_bSilent ? 0.0f : 2.0f);
        // The five are play, volume, pause, stop and the duration asked for just above; the handle
        // has no anims to add anything.
        EXPECT_EQ(oModule.Take().size(), r.m_bSilent ? 0u : 5u);
        // Takes the language notifier off again before this pass's module is destroyed.
        oModule.TerminateModule();
    }
}

TEST(qIAudioModule, LanguagesChangeOnlyToSupportedOnesAndFollowTheSystem)
{
    // The kinds are global; cleared, the FR added next is the system language the module starts
    // with.
    g_vLocalKinds.Clear();
    qLocal::AddKind(qLocal::SystemKindSymbol, qSLanguage::FR);
    qCRecordingAudioModule oModule;
    oModule.InitializeModule();
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::FR);
    oModule.SetLanguage(qSLanguage::DE);                    // nothing is supported
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::FR);
    oModule.m_veSupportedLanguages.AddParam(qSLanguage::DE);
    oModule.m_veSupportedLanguages.AddParam(qSLanguage::EN);
    oModule.SetLanguage(qSLanguage::IT);                    // not listed
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::FR);
    oModule.SetLanguage(qSLanguage::FR);                    // already current
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::FR);

    // The system's change from the module's language reaches it.
    qLocal::ChangeKindCurrentLanguage(qLocal::SystemKindSymbol, qSLanguage::DE);
    // Both conditions hold: the module was on FR, the system's old language, and DE is in its
    // supported list.
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::DE);
    qLocal::ChangeKindCurrentLanguage(qLocal::SystemKindSymbol, qSLanguage::EN);
    // Works a second time because the module had followed to DE, which is now the old language.
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::EN);
    oModule.TerminateModule();
    EXPECT_EQ(oModule.m_veSupportedLanguages.GetLength(), 0u);
    // Terminated, it hears no more.
    oModule.m_veSupportedLanguages.AddParam(qSLanguage::DE);
    // DE was listed again after termination emptied the list, so only the removed notifier can
    // explain why the module stays on EN.
    qLocal::ChangeKindCurrentLanguage(qLocal::SystemKindSymbol, qSLanguage::DE);
    EXPECT_EQ(oModule.GetCurrentLanguage(), qSLanguage::EN);
    g_vLocalKinds.Clear();
}

TEST(qIAudioModule, StopSoundTellsEachAnimOnceDestroysItThenStopsTheChannel)
{
    qCRecordingAudioModule oModule;
    qCSoundHandle oHandle;
    // A made-up channel that the module only logs, in decimal: 0x80 appears as 128.
    oHandle.m_pChannel = reinterpret_cast<void*>(uintptr_t(0x80));
    oModule.StopSound(oHandle);
    EXPECT_EQ(oModule.Take(), std::vector<std::string>{"ChannelStop 128"});

    std::string sLog;
    // Not leaked: the anim belongs to the handle, and StopSound deletes it.
    new qCAudioModuleTestAnim(oHandle, sLog);
    new qCAudioModuleTestAnim(oHandle, sLog);
    EXPECT_EQ(oHandle.m_lAnims.GetLength(), 2u);
    oModule.StopSound(oHandle);
    // No "destroyed" appears: a stop tells the anims through HandleStopped alone, and the handle
    // itself lives on.
    EXPECT_EQ(sLog, "stopped stopped ");
    EXPECT_EQ(g_iAudioModuleTestAnims, 0);
    EXPECT_TRUE(oHandle.m_lAnims.IsEmpty());
    // One channel stop for two anims. The handle kept its channel after the first StopSound, so
    // the same number comes again.
    EXPECT_EQ(oModule.Take(), std::vector<std::string>{"ChannelStop 128"});

    // A handle that dies takes its anims with it.
    sLog.clear();
    {
        qCSoundHandle oOther;
        // Never stopped, so this anim leaves by the handle's destructor and hears only
        // HandleDestroyed.
        new qCAudioModuleTestAnim(oOther, sLog);
    }
    EXPECT_EQ(sLog, "destroyed ");
    EXPECT_EQ(g_iAudioModuleTestAnims, 0);
}
