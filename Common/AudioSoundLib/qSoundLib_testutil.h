// Test help for the program's audio module: a module of its own on the sound
// library's capture sink, over a temporary resource tree with the libraries
// on it, and the sound files our own writers make.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/AudioSoundLib/qSoundLibModule.h"
#include "Common/Resource/qResource_testutil.h"
#include "Platform/Sound/PfSound_local.h"
#include "Platform/Sound/PfSound_testutil.h"

class qCSoundLibTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PfSoundTest::ResetHooks();
        PfSoundTest::UseCaptureSink(true);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
    }
    void TearDown() override
    {
        m_vptrKept.clear();
        if (m_pModule)
            m_pModule->TerminateModule();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        m_pModule.reset();
        PfSoundTest::ResetHooks();
        // The program's own module is the singleton again.
        *qCTSingleton<qIAudioModule>::_GrabPointer() = &g_oSoundLibAudioModule;
    }

    // A module initialised with these engine settings, after the tree's files
    // were written; asking for events first when told to.
    qCSoundLibModule& Start(std::string const& a_sSettings = "", bool a_bRequiresEvents = false)
    {
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n" + a_sSettings);
        qStartLibrariesOnTree(m_oTree);
        m_oSettings.Open(qCTStr<char>(m_oTree / "EngineSettings.ini"));
        m_pModule = std::make_unique<qCSoundLibModule>();
        m_pModule->PreInitialize(m_oSettings, m_oSignal);
        if (a_bRequiresEvents)
            m_pModule->SetRequiresEvents();
        m_pModule->InitializeModule();
        return *m_pModule;
    }

    // A sine of the given length as a WAV file in the tree.
    void AddWav(std::string const& a_sRelative, double a_dSeconds, int a_iRate = 48000)
    {
        std::vector<uint8_t> const v = PfSoundTest::WriteWav(
            PfSoundTest::Sine(440.0, a_iRate, size_t(a_dSeconds * a_iRate), 0.5f), 1, a_iRate, 16);
        m_oTree.Add(a_sRelative, std::string(v.begin(), v.end()));
    }
    void AddOgg(std::string const& a_sRelative, double a_dSeconds)
    {
        std::vector<uint8_t> const v =
            PfSoundTest::EncodeOgg(PfSoundTest::Sine(440.0, 48000, size_t(a_dSeconds * 48000), 0.5f), 1, 48000);
        m_oTree.Add(a_sRelative, std::string(v.begin(), v.end()));
    }

    // The sound of "Sounds/<name>" with the request, kept for the test, once its opening ended.
    qCSound& Sound(char const* a_szStream, unsigned int a_uRequest = 9)
    {
        qCTResourcePtr<qIResource> const p =
            qCSound::Request(qCResourceRef("Sounds"_qs, qCTStr<char>(a_szStream), nullptr), qCRscRequest(a_uRequest));
        m_vptrKept.push_back(p);
        qCSound& rSound = *static_cast<qCSound*>(p.m_pObject);
        WaitOpened(rSound);
        return rSound;
    }
    // The same, held by the returned pointer, in its group after an update.
    qCTResourcePtr<qCSound> Held(char const* a_szStream)
    {
        qCTResourcePtr<qCSound> ptr;
        ptr._Set(&Sound(a_szStream));
        Update();
        return ptr;
    }
    static void WaitOpened(qCSound const& a_roSound)
    {
        auto const* pSound = static_cast<PfSoundImpl const*>(static_cast<PfSound*>(a_roSound.m_pApi));
        auto const End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pSound && pSound->m_iOpenState.load() == PfOpenState_Loading && std::chrono::steady_clock::now() < End)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(!pSound || pSound->m_iOpenState.load() != PfOpenState_Loading) << "the sound did not open";
    }

    // Mixes the seconds on the capture sink, then runs the module's update.
    std::vector<float> Mix(double a_dSeconds)
    {
        std::vector<float> v(2 * size_t(a_dSeconds * 48000));
        EXPECT_EQ(PfSoundTest::MixFrames(m_pModule->m_pSystem, v.data(), unsigned(v.size() / 2)), PfErr::Ok);
        Update();
        return v;
    }
    void Update()
    {
        m_oTime.Increment(1.0f / 60.0f);
        m_pModule->_UpdateModule(m_oTime);
    }

    // The channel's slot, read under the system lock.
    PfChannelSlot Slot(void* a_pChannel)
    {
        PfSoundSystemImpl* const pSystem = PfSoundImplOf(m_pModule->m_pSystem);
        std::lock_guard<std::mutex> oLock(pSystem->m_oLock);
        PfChannelSlot const* const pSlot = pSystem->ResolveLocked(static_cast<PfChannel*>(a_pChannel));
        return pSlot ? *pSlot : PfChannelSlot();
    }

    qCTestResourceTree m_oTree;
    qCConfigFile m_oSettings;
    qIEngineModule::tConfigSignal m_oSignal;
    std::unique_ptr<qCSoundLibModule> m_pModule;
    std::vector<qCTResourcePtr<qIResource>> m_vptrKept;
    qSTime m_oTime;
};
