// Test helpers of the sound module: a host that logs every sound, stream and
// voice call in order and, as the bridge does, gives a played sound a first
// instance marked playing (Finish ends it, a stop or pause clears it); a
// clock the test steps; the module started over the graphics module's test
// world; and the writers of the module's records (also used by the sample
// content). Tests, benchmarks and the sample content only.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/KLwFileSystem.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKSpeechManager.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace ksl
{
// What the host's instances are here: only the playing flag.
struct SInstance
{
    // Set by a play or a resume and cleared by a pause, a stop, a destroy or Finish;
    // IsSoundInstancePlaying answers with it.
    bool m_bPlaying = false;
};
inline SInstance* Instance(qC3dSoundInstance* a_p)
{
    // Valid only for pointers that came from CreateSoundInstance, which hands out an SInstance
    // under the host's handle type. The cast just undoes that one.
    return reinterpret_cast<SInstance*>(a_p);
}
inline SInstance const* Instance(qC3dSoundInstance const* a_p)
{
    return reinterpret_cast<SInstance const*>(a_p);
}

// Logs "play s", "update s", "stop s", "destroy s", "pause all", "resume all",
// "wave name", "stream play <table index> <name>", "stream update/stop/pause/
// resume/unload <table index>", "voice start/stop/pause/resume <n>" and
// "instance destroyed"; sounds read by the names given in m_Names ("?" else).
// The screen calls of sequences and videos are logged by their names:
// "OnShowSkipButton", "OnHideSkipButton", "PlayVideo(<name>, sequence|null)",
// "SetReadyForSave(true|false)", "ActiveVideoBackgrnd", "DeactiveVideoBckgrnd",
// "AllowToShow(true|false)", "HideAll".
class CSoundHost : public IKMirrorEntityHost
{
public:
    // Building the object makes it the current host, so it must exist before any code under test
    // asks for one.
    CSoundHost() { Install(this); }
    ~CSoundHost() override
    {
        // Uninstalled before the instances go, so that nobody can reach this host while it is half
        // torn down. The loop then frees the instances no sound gave back.
        Install(nullptr);
        for (SInstance* p : m_Live)
        {
            delete p;
        }
    }
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const*, SKMirrorEntitySpawnData const&) override
    {
        return nullptr;
    }
    void DespawnMirrorEntity(qCSpawnable*, bool) override {}
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}

    std::string Name(CKSound const& a_rSound) const
    {
        // Sounds are known by address, and the lookup adds no entry for an unknown one.
        auto it = m_Names.find(&a_rSound);
        return it == m_Names.end() ? "?" : it->second;
    }
    // Reuses the first instance when the sound has one and adds one only when it has none, so
    // playing a sound twice does not pile up instances. The pointer is tested again because the
    // add may leave the sound without one.
    void OnSoundPlay(CKSound& a_rSound) override
    {
        m_Log.push_back("play " + Name(a_rSound));
        if (a_rSound.GetSoundInstanceCount() == 0)
        {
            a_rSound.AddSoundInstance();
        }
        if (qC3dSoundInstance* p = a_rSound.GetSoundInstance(0))
        {
            Instance(p)->m_bPlaying = true;
        }
    }
    void SoundUpdate(CKSound& a_rSound) override { m_Log.push_back("update " + Name(a_rSound)); }
    void OnSoundStop(CKSound& a_rSound) override
    {
        m_Log.push_back("stop " + Name(a_rSound));
        // The instances stay with the sound and merely stop counting as playing, so a later play
        // finds the first one again.
        Finish(a_rSound);
    }
    void OnSoundDestroy(CKSound& a_rSound) override
    {
        m_Log.push_back("destroy " + Name(a_rSound));
        Finish(a_rSound);
    }
    // Remembers just the instances it silenced. With three instances of which two play, m_Paused
    // gets those two, and ResumeAllSound restarts them while the third stays silent.
    void PauseAllSound() override
    {
        m_Log.push_back("pause all");
        for (SInstance* p : m_Live)
        {
            if (p->m_bPlaying)
            {
                p->m_bPlaying = false;
                m_Paused.push_back(p);
            }
        }
    }
    void ResumeAllSound() override
    {
        m_Log.push_back("resume all");
        for (SInstance* p : m_Paused)
        {
            p->m_bPlaying = true;
        }
        // Emptied so that a second resume restarts nothing.
        m_Paused.clear();
    }
    int GetCurrentSector() override { return m_iCurrentSector; }
    void OnWavLoaded(CKWave& a_rWave) override { m_Log.push_back(std::string("wave ") + a_rWave.GetName()); }
    void OnStreamPlay(CKSoundStream& a_rStream, char const* a_szName) override
    {
        // The line is cut at 63 characters, so a long stream name can lose its end and the volume.
        // A stream at index 1 and half volume reads "stream play 1 music_b 0.50".
        char szLine[64];
        std::snprintf(szLine, sizeof szLine, "stream play %u %s %.2f", a_rStream.m_u32TableIndex, a_szName,
                      double(a_rStream.m_fVolume));
        m_Log.push_back(szLine);
    }
    void StreamUpdate(CKSoundStream& a_rStream) override { Stream("update", a_rStream); }
    void OnStreamStop(CKSoundStream& a_rStream) override { Stream("stop", a_rStream); }
    void OnStreamPause(CKSoundStream& a_rStream) override { Stream("pause", a_rStream); }
    void OnStreamResume(CKSoundStream& a_rStream) override { Stream("resume", a_rStream); }
    void OnStreamUnload(CKSoundStream& a_rStream) override { Stream("unload", a_rStream); }
    // Streams do not end by themselves here, and their position is the constant 12.5 seconds, a
    // value a test can recognise when it comes back through the module.
    bool IsStreamFinished(CKSoundStream&) override { return false; }
    float GetStreamPosition(CKSoundStream&) override { return 12.5f; }
    void OnStartVoice(unsigned a_u) override { m_Log.push_back("voice start " + std::to_string(a_u)); }
    void OnStopVoice(unsigned a_u) override { m_Log.push_back("voice stop " + std::to_string(a_u)); }
    void OnPauseVoice(unsigned a_u) override { m_Log.push_back("voice pause " + std::to_string(a_u)); }
    void OnResumeVoice(unsigned a_u) override { m_Log.push_back("voice resume " + std::to_string(a_u)); }
    // At most one voice number plays at a time, the one the test put in m_uPlayingVoice. Starting
    // or stopping a voice is logged but does not change this answer.
    bool IsVoicePlaying(unsigned a_u) override { return a_u == m_uPlayingVoice; }
    qC3dSoundInstance* CreateSoundInstance() override
    {
        // The host keeps ownership through m_Live until DestroySoundInstance or its own destructor
        // frees the instance.
        m_Live.push_back(new SInstance);
        return reinterpret_cast<qC3dSoundInstance*>(m_Live.back());
    }
    // The call is logged whatever the pointer is, but only an instance found in m_Live is freed,
    // so an unknown or null pointer deletes nothing. The loop ends after the erase because the
    // later elements have moved down by one.
    void DestroySoundInstance(qC3dSoundInstance* a_p) override
    {
        m_Log.push_back("instance destroyed");
        for (size_t i = 0; i < m_Live.size(); ++i)
        {
            if (m_Live[i] == Instance(a_p))
            {
                delete m_Live[i];
                m_Live.erase(m_Live.begin() + long(i));
                break;
            }
        }
    }
    bool IsSoundInstancePlaying(qC3dSoundInstance const* a_p) override { return a_p && Instance(a_p)->m_bPlaying; }
    void OnShowSkipButton() override { m_Log.push_back("OnShowSkipButton"); }
    void OnHideSkipButton() override { m_Log.push_back("OnHideSkipButton"); }
    float PlayVideo(char const* a_szName, CKSekens* a_pSekens) override
    {
        // A null name is logged as an empty one, since a std::string cannot be built from null. A
        // video "intro" without a sequence reads "PlayVideo(intro, null)".
        m_Log.push_back(std::string("PlayVideo(") + (a_szName ? a_szName : "") + (a_pSekens ? ", sequence)" : ", null)"));
        return m_fVideoEnd;
    }
    void SetReadyForSave(bool a_b) override { m_Log.push_back(std::string("SetReadyForSave(") + Bool(a_b) + ")"); }
    void ActiveVideoBackgrnd() override { m_Log.push_back("ActiveVideoBackgrnd"); }
    void DeactiveVideoBckgrnd() override { m_Log.push_back("DeactiveVideoBckgrnd"); }
    void AllowToShow(bool a_b) override { m_Log.push_back(std::string("AllowToShow(") + Bool(a_b) + ")"); }
    void HideAll() override { m_Log.push_back("HideAll"); }
    bool IsTheCurrentVideoFinished() override { return m_bVideoFinished; }

    // The host's playback of the sound ends (a one-shot played out).
    void Finish(CKSound& a_rSound)
    {
        for (uint32_t i = 0; i < a_rSound.GetSoundInstanceCount(); ++i)
        {
            Instance(a_rSound.GetSoundInstance(i))->m_bPlaying = false;
        }
    }
    // The log's entries that start with a_sPrefix.
    std::vector<std::string> Only(std::string const& a_sPrefix) const
    {
        std::vector<std::string> out;
        for (std::string const& s : m_Log)
        {
            // Searching backwards from position 0 can match only at the start of the entry. "play"
            // therefore finds "play s" but not "stream play 1 music_a 0.50", and an empty prefix
            // finds every entry.
            if (s.rfind(a_sPrefix, 0) == 0)
            {
                out.push_back(s);
            }
        }
        return out;
    }

    // Grows in call order and is not emptied by the host, so a test that wants only later calls
    // clears it first.
    std::vector<std::string> m_Log;
    // Keyed by address: a named sound must stay where it is for its name to be found.
    // CSoundWorld::Ready fills this.
    std::map<CKSound const*, std::string> m_Names;
    int m_iCurrentSector = 0;
    unsigned m_uPlayingVoice = 0xFFFFFFFF;
    float m_fVideoEnd = 0.0f;        // PlayVideo's answer
    bool m_bVideoFinished = true;    // IsTheCurrentVideoFinished's answer
    // Owns the instances, while m_Paused below only points at some of them.
    std::vector<SInstance*> m_Live;
    std::vector<SInstance*> m_Paused;

private:
    static char const* Bool(bool a_b) { return a_b ? "true" : "false"; }
    void Stream(char const* a_szWhat, CKSoundStream& a_rStream)
    {
        m_Log.push_back(std::string("stream ") + a_szWhat + " " + std::to_string(a_rStream.m_u32TableIndex));
    }
};

// A clock the test steps: each Step is one frame of a_fDelta seconds, added
// to the game total while running.
class CTestClock : public IKTime
{
public:
    // Runs from the start, so a test need not start the clock before the first Step.
    CTestClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    // The frame's delta is stored in every state, but the total grows only while running. Two
    // steps of 0.1 make a total of 0.2; a third taken while paused leaves it there.
    void Step(float a_fDelta)
    {
        m_afDeltas[eGame] = a_fDelta;
        if (m_i32State == eRunning)
        {
            m_afTotals[eGame] += a_fDelta;
        }
    }
};

// The sleeps of the module's stop passes, counted instead of slept.
struct SSleeps
{
    // Static because the module takes a plain function pointer, which carries no object. The
    // counters are therefore shared, and each new CSoundWorld sets them back to zero.
    static inline int s_iCount = 0;
    static inline uint32_t s_u32Total = 0;
    static void Sleep(uint32_t a_u32Ms)
    {
        ++s_iCount;
        s_u32Total += a_u32Ms;
    }
};

// The sound module started over the graphics world, with the host, the
// clock (the time manager's), a game loop (its modal flag), a level (its
// number and loaded sector) and wave dictionaries the test fills.
class CSoundWorld
{
public:
    // The yellow pages get the clock, loop, level and module first and the module is initialized
    // last, so that whatever it looks up there during its start is already in place.
    CSoundWorld() : m_W(false, true)
    {
        m_TimeManager.m_pTime = &m_Clock;
        m_W.m_World.m_pPages->SetTimeManager(&m_TimeManager);
        m_W.m_World.m_pPages->SetGameLoop(&m_Loop);
        m_W.m_World.m_pPages->SetCurrentLevel(&m_Level);
        m_W.m_World.m_pPages->SetSoundModule(&m_Sound);
        SSleeps::s_iCount = 0;
        SSleeps::s_u32Total = 0;
        // Replaced before the module starts, so its waits cost a test no real time and can be
        // counted.
        CKSoundManager::s_pSleep = &SSleeps::Sleep;
        // Kept rather than checked here, so the test itself can assert on the module's answer.
        m_iInitialized = m_Sound.InitializeModule(nullptr);
    }
    // Shuts the module down while the pages still lead to the loop, level and clock, then clears
    // the pages so that none of them points at a member about to die. The host is a member and
    // outlives this body, so it is still installed when the dictionaries go.
    ~CSoundWorld()
    {
        m_Sound.DestroyModule();
        m_Sound.Destroy();
        m_W.m_World.m_pPages->SetSoundModule(nullptr);
        m_W.m_World.m_pPages->SetCurrentLevel(nullptr);
        m_W.m_World.m_pPages->SetGameLoop(nullptr);
        m_W.m_World.m_pPages->SetTimeManager(nullptr);
        m_TimeManager.m_pTime = nullptr;
        // The pointer is static and outlives this world, so the real sleep is put back for
        // whatever runs next.
        CKSoundManager::s_pSleep = &KSleep;
        CloseLwFileSystem();
        // Deleted after the module has shut down, because its sounds and voices may refer to these
        // waves until then.
        for (CKSoundDictionary* p : m_Dictionaries)
        {
            delete p;
        }
    }
    // The pages, the time manager and the installed host hold addresses of this object's members,
    // which a copy would not share.
    CSoundWorld(CSoundWorld const&) = delete;
    CSoundWorld& operator=(CSoundWorld const&) = delete;

    // Dictionaries of the given wave counts (waves of 2 s at 22050 Hz,
    // named "w<dictionary>.<wave>"); a count below 0 leaves the index empty.
    void SetDictionaries(std::vector<int> const& a_Counts)
    {
        // Frees the pointer table only. Earlier dictionaries stay in m_Dictionaries until the
        // world ends, so a wave pointer a sound took from them remains valid after the table is
        // replaced.
        delete[] m_Sound.m_ppDictionaries;
        // Entries start as null, which is what a negative count leaves. Counts {2, -1, 0} give
        // waves w0.0 and w0.1 at index 0, null at index 1 and a dictionary without waves at index
        // 2.
        m_Sound.m_ppDictionaries = new CKSoundDictionary*[a_Counts.size()]();
        m_Sound.m_u32DictionaryCount = uint32_t(a_Counts.size());
        for (size_t d = 0; d < a_Counts.size(); ++d)
        {
            if (a_Counts[d] < 0)
            {
                continue;
            }
            auto* p = new CKSoundDictionary;
            p->m_pWaves = new CKWave[size_t(a_Counts[d])];
            p->m_u32WaveCount = uint32_t(a_Counts[d]);
            for (int w = 0; w < a_Counts[d]; ++w)
            {
                p->m_pWaves[w].m_fDuration = 2.0f;
                p->m_pWaves[w].m_u16Rate = 22050;
                char szName[48];
                std::snprintf(szName, sizeof szName, "w%zu.%d", d, w);
                p->m_pWaves[w].SetName(szName);
            }
            m_Dictionaries.push_back(p);
            m_Sound.m_ppDictionaries[d] = p;
        }
    }
    // A sound of the id, resolved, named for the log.
    void Ready(CKSound& a_rSound, uint32_t a_u32Id, std::string const& a_sName, uint32_t a_u32Flags = 0)
    {
        a_rSound.m_u32Id = a_u32Id;
        a_rSound.m_u32Flags = a_u32Flags;
        // The wave is looked up now, so SetDictionaries has to come first. Replacing the
        // dictionaries later does not update the sound.
        a_rSound.m_pWave = m_Sound.GetKWaveFromSoundID(a_u32Id);
        m_Host.m_Names[&a_rSound] = a_sName;
    }
    // One whole frame in the module's order. The clock steps first so that all three passes see
    // the same delta and total.
    void Frame(float a_fDelta = 0.1f)
    {
        m_Clock.Step(a_fDelta);
        m_Sound.PreUpdate(&m_Clock);
        m_Sound.Update(&m_Clock);
        m_Sound.PostUpdate(&m_Clock);
    }
    // Every voice busy, for sounds that are not the test's.
    void FillVoices(CKSound& a_rFiller)
    {
        for (uint16_t i = 0; i < CKSoundManager::c_u16VoiceCount; ++i)
        {
            CKVoice* pVoice = m_Sound.GetVoice(i);
            // Busy voices keep the sound they have; only the free ones are given the filler.
            // Afterwards a test can see what the module does when a sound asks for a voice and
            // none is free.
            if (!(pVoice->m_u32Flags & CKVoice::eFlagBusy))
            {
                m_Sound.CorePlayKSound(&a_rFiller, pVoice);
            }
        }
    }

    // The order of these members matters, since they are destroyed in reverse: the sound manager
    // goes before the clock, the host and the graphics world it works with.
    kgl::CGraphicWorld m_W;
    CSoundHost m_Host;
    CTestClock m_Clock;
    CTimeManager m_TimeManager;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSoundManager m_Sound;
    std::vector<CKSoundDictionary*> m_Dictionaries;
    int m_iInitialized = 0;
};

// ---- Writers of the module's records ----

inline bool WriteTestString(IKFile* a_pFile, std::string const& a_s)
{
    // The length is a signed 16 bit number and no terminator follows, so "w0.1" takes 2 + 4 = 6
    // bytes. Names must stay within 32767 characters; an empty one is its length alone.
    int16_t i16Length = int16_t(a_s.size());
    return a_pFile->Write(&i16Length, 2) == 2 &&
           (a_s.empty() || a_pFile->Write(a_s.data(), unsigned(a_s.size())) == unsigned(a_s.size()));
}

// Defaults describe a sound at a fixed position, and the values differ within each group so that a
// swapped pair shows up after loading.
struct SSoundData
{
    uint32_t m_u32Id = 0x00000001;
    float m_afVolumePitchPan[3] = {0.5f, 1.5f, 0.25f};
    uint32_t m_u32Flags = 0;
    IKSerializable* m_pLeaf = nullptr;  // written with flag 0x10
    float m_afPosition[3] = {1.0f, 2.0f, 3.0f};
    float m_afDistancesPause[3] = {5.0f, 50.0f, 2.0f};
    float m_afBox[6] = {10, 20, 30, -10, -20, -30};
    uint32_t m_u32Sector = 3;
};

// Writes the fields in record order and stops at the first short write. An unattached sound takes
// 4 + 12 + 4 + 12 + 12 + 24 + 4 = 72 bytes.
inline bool WriteTestSound(IKFile* a_pFile, SSoundData const& a_Data)
{
    bool b = a_pFile->Write(&a_Data.m_u32Id, 4) == 4 && a_pFile->Write(a_Data.m_afVolumePitchPan, 12) == 12 &&
             a_pFile->Write(&a_Data.m_u32Flags, 4) == 4;
    // The two forms share one place in the record: an attached sound has a reference to its object
    // there instead of three coordinates. The flags go out earlier because the reader needs them
    // to choose.
    b = b && ((a_Data.m_u32Flags & CKSound::eFlagAttached) ? KWriteReference(a_pFile, a_Data.m_pLeaf)
                                                           : a_pFile->Write(a_Data.m_afPosition, 12) == 12);
    return b && a_pFile->Write(a_Data.m_afDistancesPause, 12) == 12 && a_pFile->Write(a_Data.m_afBox, 24) == 24 &&
           a_pFile->Write(&a_Data.m_u32Sector, 4) == 4;
}

// One wave record takes 4 + 2 bytes plus its string, so 8 bytes with an empty name. That is the
// minimum the dictionary's loader counts with.
struct SWaveData
{
    float m_fDuration = 1.5f;
    uint16_t m_u16Rate = 22050;
    std::string m_sName;
};

// Marker, count, the waves, then the wave data chunk (0x809) of a_u32Chunk
// bytes on the file's "ZQB:" stream; no chunk when a_bChunk is false.
inline bool WriteTestSoundDictionary(IKFile* a_pFile, std::vector<SWaveData> const& a_Waves, bool a_bChunk = true,
                                     uint32_t a_u32Chunk = 16, uint8_t a_u8Marker = 0)
{
    // Count and waves are written whatever the marker says. With the absent marker the loader
    // stops after the first byte and leaves the rest unread.
    uint32_t u32Count = uint32_t(a_Waves.size());
    if (a_pFile->Write(&a_u8Marker, 1) != 1 || a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (SWaveData const& w : a_Waves)
    {
        if (a_pFile->Write(&w.m_fDuration, 4) != 4 || a_pFile->Write(&w.m_u16Rate, 2) != 2 ||
            !WriteTestString(a_pFile, w.m_sName))
        {
            return false;
        }
    }
    return !a_bChunk || kgl::WithFileStream(a_pFile, [a_u32Chunk](LwStream* a_pStream) {
               // The body is filler, as the loader skips it unread. With a_u32Chunk at 0 only the
               // header is written, which still lets the loader find a chunk.
               std::vector<uint8_t> body(a_u32Chunk, 0x5A);
               return _lwStreamWriteChunkHeader(a_pStream, CKSoundDictionary::c_u32WaveChunk, a_u32Chunk) &&
                      (a_u32Chunk == 0 || LwStreamWrite(a_pStream, body.data(), a_u32Chunk));
           });
}

// The counterpart of CKSoundDictionaryID::Load, whose m_u32Extra receives a_u32Extra. An empty
// list gives 8 bytes, the zero count and that value.
inline bool WriteTestSoundDictionaryID(IKFile* a_pFile, std::vector<IKSerializable*> const& a_Sounds,
                                       uint32_t a_u32Extra = 77)
{
    uint32_t u32Count = uint32_t(a_Sounds.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (IKSerializable* p : a_Sounds)
    {
        if (!KWriteReference(a_pFile, p))
        {
            return false;
        }
    }
    return a_pFile->Write(&a_u32Extra, 4) == 4;
}

// Written as the name's string followed by the length, so "music_a" takes 2 + 7 + 4 = 13 bytes.
struct SStreamEntry
{
    std::string m_sName;
    float m_fLength = 0.0f;
};

// The stream manager's level record.
inline bool WriteTestStreamTable(IKFile* a_pFile, std::vector<SStreamEntry> const& a_Entries,
                                 float const (&a_afLow)[3] = {0.3f, 1.0f, 2.0f})
{
    // The three closing floats follow even an empty table. The array reference in the signature
    // admits exactly three, matching the 12 bytes written.
    uint32_t u32Count = uint32_t(a_Entries.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (SStreamEntry const& e : a_Entries)
    {
        if (!WriteTestString(a_pFile, e.m_sName) || a_pFile->Write(&e.m_fLength, 4) != 4)
        {
            return false;
        }
    }
    return a_pFile->Write(a_afLow, 12) == 12;
}

// The listener record: which follows the camera, the objects or the fixed position.
struct SListenerData
{
    // A nonzero flag leaves the matching object out of the record altogether, including the byte
    // that says whether there is one.
    uint8_t m_u8PositionCamera = 0;
    uint8_t m_u8OrientationCamera = 0;
    IKSerializable* m_pOrientation = nullptr;  // written when the orientation does not follow the camera
    IKSerializable* m_pPosition = nullptr;     // else the fixed position
    float m_afFixed[3] = {4.0f, 5.0f, 6.0f};
    float m_afValues[3] = {1.0f, 2.0f, 3.0f};
};

// The defaults form a small module record with three streams and two effects but no dictionaries
// or managed objects.
struct SModuleData
{
    std::vector<IKSerializable*> m_Dictionaries;
    IKSerializable* m_pSoundObjects = nullptr;
    SListenerData m_Listener;
    uint32_t m_u32Effects = 2;
    std::vector<SStreamEntry> m_Streams = {{"music_a", 10.0f}, {"music_b", 20.0f}, {"ambience", 30.0f}};
    uint32_t m_u32LevelValue = 9;
    std::vector<IKSerializable*> m_Managed;
};

// The two flags lead because they decide what follows. The defaults give 2 flags, a zero byte for
// the orientation, a zero byte and 12 bytes for the position, and 12 bytes of values: 28 in all.
// With both flags set only 14 remain.
inline bool WriteTestListener(IKFile* a_pFile, SListenerData const& l)
{
    bool b = a_pFile->Write(&l.m_u8PositionCamera, 1) == 1 && a_pFile->Write(&l.m_u8OrientationCamera, 1) == 1;
    if (b && !l.m_u8OrientationCamera)
    {
        uint8_t u8Has = l.m_pOrientation ? 1 : 0;
        b = a_pFile->Write(&u8Has, 1) == 1 && (!u8Has || KWriteReference(a_pFile, l.m_pOrientation));
    }
    if (b && !l.m_u8PositionCamera)
    {
        uint8_t u8Has = l.m_pPosition ? 1 : 0;
        // Without a position object the fixed position takes its place, whereas a missing
        // orientation object leaves just its zero byte.
        b = a_pFile->Write(&u8Has, 1) == 1 &&
            (u8Has ? KWriteReference(a_pFile, l.m_pPosition) : a_pFile->Write(l.m_afFixed, 12) == 12);
    }
    return b && a_pFile->Write(l.m_afValues, 12) == 12;
}

// Chains the other writers in record order: dictionaries, sound objects, listener, effects, stream
// table, level value and managed objects. Once b is false the short circuits keep anything more
// from being written.
inline bool WriteTestSoundModule(IKFile* a_pFile, SModuleData const& a_Data)
{
    uint32_t u32Count = uint32_t(a_Data.m_Dictionaries.size());
    bool b = a_pFile->Write(&u32Count, 4) == 4;
    for (IKSerializable* p : a_Data.m_Dictionaries)
    {
        b = b && KWriteReference(a_pFile, p);
    }
    b = b && KWriteReference(a_pFile, a_Data.m_pSoundObjects) && WriteTestListener(a_pFile, a_Data.m_Listener) &&
        a_pFile->Write(&a_Data.m_u32Effects, 4) == 4;
    for (uint32_t e = 0; b && e < a_Data.m_u32Effects; ++e)
    {
        uint32_t au32Values[12];
        for (uint32_t i = 0; i < 12; ++i)
        {
            // Each effect gets its own numbers, 0 to 11 for the first and 100 to 111 for the
            // second, so a misplaced read can be told by its value.
            au32Values[i] = e * 100 + i;
        }
        b = a_pFile->Write(au32Values, 48) == 48;
    }
    // The same variable now counts the managed objects; the dictionary count has already been
    // written.
    u32Count = uint32_t(a_Data.m_Managed.size());
    b = b && WriteTestStreamTable(a_pFile, a_Data.m_Streams) && a_pFile->Write(&a_Data.m_u32LevelValue, 4) == 4 &&
        a_pFile->Write(&u32Count, 4) == 4;
    for (IKSerializable* p : a_Data.m_Managed)
    {
        b = b && KWriteReference(a_pFile, p);
    }
    return b;
}

inline bool WriteTestSpeechParam(IKFile* a_pFile, uint32_t a_u32Value, std::vector<float> const& a_Values,
                                 uint8_t a_u8Byte = 6)
{
    // The number of values goes out as a single byte, so a_Values may hold at most 255. Three
    // values make a record of 4 + 2 + 12 = 18 bytes.
    uint8_t const au8Bytes[2] = {uint8_t(a_Values.size()), a_u8Byte};
    return a_pFile->Write(&a_u32Value, 4) == 4 && a_pFile->Write(au8Bytes, 2) == 2 &&
           (a_Values.empty() || a_pFile->Write(a_Values.data(), unsigned(a_Values.size() * 4)) == a_Values.size() * 4);
}
}  // namespace ksl
