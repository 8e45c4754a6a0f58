// Test helpers of the videos: the sound module started over the graphics
// world (whose renderer made the real video manager), a game manager that
// records what it hears with a snapshot of the video bookkeeping at that
// moment and names one loading video for every level, videos that record the volumes handed to them, a core manager that
// answers the colorized effect, a host that records the screen's tints, and a
// music table with one stream fading in. Tests only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "K/KCore/CKCoreManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kvideo
{
// What the game manager heard and how things stood when it heard it.
struct SHeard
{
    unsigned m_uMessage = 0;
    void* m_pData = nullptr;
    uint32_t m_u32Suspending = 0;  // CVideoManager::s_ui32NbVideoSuspendingStream
    bool m_bListed = false;        // the video in the running list
    bool m_bTriggered = false;     // the world's trigger event's occurred bit
};

class CVideoWorld;

// The event a video's trigger starter raises.
class CVideoEvent : public CKComparedData
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 901; }
};

class CHearingGameManager : public CDefaultGameManager
{
public:
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;
    IKSerializable* GetLoadingLevelVideo(int) override { return m_pLevelVideo; }
    CVideoWorld* m_pWorld = nullptr;
    IKSerializable* m_pLevelVideo = nullptr;  // every level's loading video
    std::vector<SHeard> m_Heard;
};

class CRecordingVideo : public WIN32_CKVideo
{
public:
    void SetSoundVolume(float a_f) override { m_SoundVolumes.push_back(a_f); }
    void SetVoiceVolume(float a_f) override { m_VoiceVolumes.push_back(a_f); }
    std::vector<float> m_SoundVolumes;
    std::vector<float> m_VoiceVolumes;
};

// The engine's unique colorized effect, as a loaded level would have it.
class CColorizerCore : public CKCoreManager
{
public:
    IKSerializable* GetUniqueInstance(unsigned a_uIdent) override
    {
        return a_uIdent == CColorizedScreenFx::c_uIdent ? m_pColorizer : CKCoreManager::GetUniqueInstance(a_uIdent);
    }
    CColorizedScreenFx* m_pColorizer = nullptr;
};

// The sound module's host that also records the screen's tints.
class CTintSoundHost : public ksl::CSoundHost
{
public:
    void UpdateScreenColorization(CColor a_Color) override { m_Tints.push_back(a_Color); }
    std::vector<CColor> m_Tints;
};

class CVideoWorld
{
public:
    CVideoWorld() : m_pBeforeCore(g_pYellowPages->GetCoreManager())
    {
        CVideoManager::s_ui32NbVideoSuspendingStream = 0;
        m_Game.m_pWorld = this;
        g_pYellowPages->SetKGameManager(&m_Game);
        m_Core.m_pColorizer = &m_Colorizer;
        g_pYellowPages->SetCoreManager(&m_Core);
        m_pManager = m_S.m_W.m_pRenderer ? m_S.m_W.m_pRenderer->m_pVideoManager : nullptr;
        m_Event.m_ui8EventFlags = 0;
        m_apEvents[0] = &m_Event;
        m_pStreams = m_S.m_Sound.GetStreamManager();
        if (m_pStreams)
        {
            m_pStreams->m_pTable = new CKSoundStreamManager::STableEntry[1];
            m_pStreams->m_u32TableCount = 1;
            m_pStreams->m_pTable[0].m_fLength = 10.0f;
            m_pStreams->m_pTable[0].m_pName = new char[3];
            std::strcpy(m_pStreams->m_pTable[0].m_pName, "m0");
        }
    }
    ~CVideoWorld()
    {
        g_pYellowPages->SetCoreManager(m_pBeforeCore);
        g_pYellowPages->SetKGameManager(nullptr);
        CVideoManager::s_ui32NbVideoSuspendingStream = 0;
    }
    CVideoWorld(CVideoWorld const&) = delete;
    CVideoWorld& operator=(CVideoWorld const&) = delete;

    // A managed video of the given flags that raises the world's trigger event when it ends.
    void Ready(IKVideo& a_rVideo, uint32_t a_u32Flags = 0)
    {
        a_rVideo.m_ui32Flags = a_u32Flags;
        a_rVideo.m_TriggerStarter.m_ppEvents = m_apEvents;
        a_rVideo.m_TriggerStarter.m_ui32Count = 1;
    }
    // One stream fading in, reported playing: a suspension stops it and a
    // resume brings it back at the next update.
    void FadeInAStream()
    {
        uint8_t const u8Slot = m_pStreams->LoadStream(0, true, 0, false, false);
        m_pStreams->StreamFadeIn(u8Slot, 0.8f, 1.0f);
        m_S.Frame(0.1f);
        m_S.m_Host.m_Log.clear();
    }
    std::vector<std::string> StreamLog() const { return m_S.m_Host.Only("stream"); }
    // The game manager's messages alone.
    std::vector<unsigned> Messages() const
    {
        std::vector<unsigned> out;
        for (SHeard const& h : m_Game.m_Heard)
        {
            out.push_back(h.m_uMessage);
        }
        return out;
    }

    ksl::CSoundWorld m_S;
    CKCoreManager* m_pBeforeCore;
    CColorizerCore m_Core;
    CColorizedScreenFx m_Colorizer;
    CHearingGameManager m_Game;
    CVideoManager* m_pManager = nullptr;
    CKSoundStreamManager* m_pStreams = nullptr;
    CVideoEvent m_Event;
    CKComparedData* m_apEvents[1] = {};
};

inline unsigned CHearingGameManager::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    SHeard heard{a_u16Message, a_pData, CVideoManager::s_ui32NbVideoSuspendingStream, false,
                 m_pWorld && (m_pWorld->m_Event.m_ui8EventFlags & 1) != 0};
    if (m_pWorld && m_pWorld->m_pManager)
    {
        heard.m_bListed = m_pWorld->m_pManager->IsVideoRunning(static_cast<IKVideo*>(a_pData));
    }
    m_Heard.push_back(heard);
    return 1;
}
}  // namespace kvideo
