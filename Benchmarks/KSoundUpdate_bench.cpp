// The sound module's frame: CKSoundManager::Update over a busy level (voices
// bound to box-limited sounds inside and outside their boxes, a waiting list,
// managed sounds the host updates and fading stream slots) on a host that
// only counts, beside a flat loop doing the same box tests, delay arithmetic
// and host calls on plain arrays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "K/KModules/KSL/KTestSound.h"

namespace
{
constexpr int c_iBoxed = 248;         // half the voices are box-limited...
constexpr int c_iOutside = 124;       // ...and half of those stand away from the listener
constexpr int c_iWaiting = 100;
constexpr int c_iManaged = 200;
constexpr int c_iFading = 15;

// Counts the calls; instances are plain flags.
class CCountingHost : public ksl::CSoundHost
{
public:
    void SoundUpdate(CKSound&) override { ++m_uCalls; }
    void StreamUpdate(CKSoundStream&) override { ++m_uCalls; }
    void OnSoundPlay(CKSound&) override { ++m_uCalls; }
    uint64_t m_uCalls = 0;
};

// The level: every voice bound once; the first update sends the sounds
// outside their boxes to the waiting list, where they stay (as do the waiting
// sounds, whose delays never run out), so every later update does the same work.
struct SSoundLevel
{
    SSoundLevel()
    {
        m_S.SetDictionaries({1});
        CKSoundManager& m = m_S.m_Sound;
        m_Sounds.resize(CKSoundManager::c_u16VoiceCount + c_iWaiting + c_iManaged);
        for (size_t i = 0; i < m_Sounds.size(); ++i)
        {
            m_Sounds[i] = std::make_unique<CKSound>();
            CKSound& s = *m_Sounds[i];
            s.m_u32Id = 0;
            s.m_pWave = m.GetKWaveFromSoundID(0);
            s.m_u32Flags = CKSound::eFlagLoop;
        }
        for (int i = 0; i < CKSoundManager::c_u16VoiceCount; ++i)
        {
            CKSound& s = *m_Sounds[size_t(i)];
            if (i < c_iBoxed)
            {
                s.m_u32Flags |= CKSound::eFlagBox;
            }
            if (i < c_iOutside)
            {
                s.m_Box.m_vMin = CVector3(10, 10, 10);
                s.m_Box.m_vMax = CVector3(20, 20, 20);
            }
            m.CorePlayKSound(&s, m.GetVoice(uint16_t(i)));
        }
        m.m_u32WaitingCapacity = CKSoundManager::c_u32WaitingCapacity;
        for (int i = 0; i < c_iWaiting; ++i)
        {
            CKSound& s = *m_Sounds[size_t(CKSoundManager::c_u16VoiceCount + i)];
            s.m_fPauseTime = 1.0e9f;
            s.m_u32Flags |= CKSound::eFlagOverlap;
            m_S.FillVoices(s);  // nothing free: the play waits
            s.Play(0.0f);
        }
        delete[] m.m_ppManaged;
        m.m_ppManaged = new CKSound*[c_iManaged];
        m.m_u32ManagedCount = c_iManaged;
        for (int i = 0; i < c_iManaged; ++i)
        {
            CKSound& s = *m_Sounds[size_t(CKSoundManager::c_u16VoiceCount + c_iWaiting + i)];
            ksl::Instance(s.AddSoundInstance())->m_bPlaying = true;
            m.m_ppManaged[i] = &s;
        }
        CKSoundStreamManager* pStreams = m.GetStreamManager();
        for (int i = 0; i < c_iFading; ++i)
        {
            uint8_t u8Slot = pStreams->LoadStream(uint8_t(i), true, 0, false, false);
            pStreams->PlayStream(u8Slot, 0.5f, false, 1.0f);
            i % 2 ? pStreams->StreamFadeOut(u8Slot, 0.0f, 1.0e6f) : pStreams->StreamFadeIn(u8Slot, 1.0f, 1.0e6f);
        }
        m_S.m_Clock.Step(0.016f);
        m.Update(&m_S.m_Clock);
    }
    ~SSoundLevel()
    {
        m_S.m_Sound.m_u32ManagedCount = 0;
        m_S.m_Sound.StopAllLifeSounds();
        while (m_S.m_Sound.GetWaitingCount())
        {
            m_S.m_Sound.RemoveWaitingSound(0);
        }
    }

    ksl::CSoundWorld m_S;
    CCountingHost m_Host;  // installed over the world's
    std::vector<std::unique_ptr<CKSound>> m_Sounds;
};

void BM_SoundManagerUpdate(benchmark::State& a_State)
{
    SSoundLevel level;
    CKSoundManager& m = level.m_S.m_Sound;
    for (auto _ : a_State)
    {
        m.Update(&level.m_S.m_Clock);
    }
    a_State.counters["busy"] = m.GetBusyVoiceCount();
    a_State.counters["waiting"] = double(m.GetWaitingCount());
    a_State.counters["host calls/frame"] = double(level.m_Host.m_uCalls) / double(a_State.iterations() + 1);
}
BENCHMARK(BM_SoundManagerUpdate);

// The same frame's work on plain arrays: the voices' box tests, the waiting
// entries' box tests and delays, the managed sounds' host updates, the
// fades' steps and host updates.
struct SFlatVoice
{
    bool m_bBusy;
    bool m_bBoxed;
    CBBox m_Box;
};
struct SFlatWaiting
{
    bool m_bBoxed;
    CBBox m_Box;
    float m_fDelay;
};

void BM_FlatLoop(benchmark::State& a_State)
{
    SSoundLevel level;  // for the host and the managed sounds
    CKSoundManager& m = level.m_S.m_Sound;
    std::vector<SFlatVoice> voices(CKSoundManager::c_u16VoiceCount);
    std::vector<SFlatWaiting> waiting(m.GetWaitingCount());
    for (uint16_t i = 0; i < CKSoundManager::c_u16VoiceCount; ++i)
    {
        CKVoice const* pVoice = m.GetVoice(i);
        voices[i].m_bBusy = pVoice->m_u32Flags & CKVoice::eFlagBusy;
        voices[i].m_bBoxed = pVoice->m_pSound && (pVoice->m_pSound->m_u32Flags & CKSound::eFlagBox);
        voices[i].m_Box = pVoice->m_pSound ? pVoice->m_pSound->m_Box : CBBox();
    }
    for (uint32_t i = 0; i < waiting.size(); ++i)
    {
        CKSound const* pSound = m.GetWaiting(i)->m_pSound;
        waiting[i] = {(pSound->m_u32Flags & CKSound::eFlagBox) != 0, pSound->m_Box, m.GetWaiting(i)->m_fDelay};
    }
    std::vector<float> volumes(c_iFading, 0.5f);
    CKSoundStreamManager* pStreams = m.GetStreamManager();
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    auto inside = [](CBBox const& a_Box, CVector3 const& a_v) {
        return a_Box.m_vMin.x <= a_v.x && a_v.x <= a_Box.m_vMax.x && a_Box.m_vMin.y <= a_v.y &&
               a_v.y <= a_Box.m_vMax.y && a_Box.m_vMin.z <= a_v.z && a_v.z <= a_Box.m_vMax.z;
    };
    CVector3 const vListener;
    float const fDelta = 0.016f;
    for (auto _ : a_State)
    {
        int iOut = 0;
        for (SFlatVoice const& v : voices)
        {
            iOut += v.m_bBusy && v.m_bBoxed && !inside(v.m_Box, vListener);
        }
        for (SFlatWaiting& w : waiting)
        {
            if (!(w.m_bBoxed && !inside(w.m_Box, vListener)))
            {
                w.m_fDelay -= fDelta;
            }
        }
        for (uint32_t i = 0; i < m.m_u32ManagedCount; ++i)
        {
            CKSound& s = *m.m_ppManaged[i];
            if (pHost->IsSoundInstancePlaying(s.GetSoundInstance(0)))
            {
                pHost->SoundUpdate(s);
            }
        }
        for (int i = 0; i < c_iFading; ++i)
        {
            volumes[size_t(i)] += (i % 2 ? -1.0e-6f : 1.0e-6f) * fDelta;
            pHost->StreamUpdate(*pStreams->GetStream(uint8_t(i)));
        }
        benchmark::DoNotOptimize(iOut);
        benchmark::DoNotOptimize(waiting.data());
        benchmark::DoNotOptimize(volumes.data());
    }
}
BENCHMARK(BM_FlatLoop);
}  // namespace
