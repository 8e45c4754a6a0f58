// The music service: which play list sounds, which wait, and the music
// detectors; streams through IKMusicStreams, by default the sound module's.
#include "K/KCore/CKSrvMusic.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKDetectorBase.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"

// Lets one play list sound at a time and keeps at most one waiting list per priority.
// StartPlayList compares priorities and either replaces m_pCurrent, parks the new list in
// m_ppWaiting or drops it; when the current list stops, ResumeWaitingBelow hands over to the
// highest one waiting beneath it. Update steps the current list, which may call back into
// StopPlayList, and then runs the detectors. Load has to size the waiting table before lists can
// be started, since a priority is used directly as its index. Output goes through m_pStreams,
// which SetStreams can replace.
K_REGISTER_CLASS(CKSrvMusic, CKSrvMusic::c_uClassType, CKSrvMusic::c_uClassID, 1);

namespace
{
// The sound module's stream manager, looked up at each call: without a
// sound module nothing plays and no slot is given.
class CSoundModuleStreams : public IKMusicStreams
{
public:
    uint8_t LoadStream(uint32_t a_u32StreamId, bool a_bLoop, uint32_t a_u32Arg, bool a_bFlag,
                       bool a_bSpeech) override
    {
        CKSoundStreamManager* p = Manager();
        // The manager takes a byte, so a larger id has to be refused: cut down, 0x101 would play
        // stream 1.
        if (!p || a_u32StreamId > 0xFF)
        {
            return CKSoundStreamManager::c_u8NoSlot;
        }
        return p->LoadStream(uint8_t(a_u32StreamId), a_bLoop, a_u32Arg, a_bFlag, a_bSpeech);
    }
    void PrepareStream(uint8_t a_u8Slot, float a_fPosition) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->PrepareStream(a_u8Slot, a_fPosition);
        }
    }
    void StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->StreamFadeIn(a_u8Slot, a_fVolume, a_fTime);
        }
    }
    void StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->StreamFadeOut(a_u8Slot, a_fTarget, a_fTime);
        }
    }
    void SetStreamPitch(uint8_t a_u8Slot, float a_fPitch) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->SetStreamPitch(a_u8Slot, a_fPitch);
        }
    }
    void StopStream(uint8_t a_u8Slot) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->StopStream(a_u8Slot);
        }
    }
    void PauseStream(uint8_t a_u8Slot) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->PauseStream(a_u8Slot);
        }
    }
    void ResumeStream(uint8_t a_u8Slot) override
    {
        if (CKSoundStreamManager* p = Manager())
        {
            p->ResumeStream(a_u8Slot);
        }
    }
    float GetStreamPosition(uint8_t a_u8Slot) override
    {
        CKSoundStreamManager* p = Manager();
        return p ? p->GetStreamPosition(a_u8Slot) : 0.0f;
    }
    float GetStreamLength(uint32_t a_u32StreamId) override
    {
        CKSoundStreamManager* p = Manager();
        // The condition covers both the manager and the id's range, so an id that LoadStream
        // refuses has length 0.
        return p && a_u32StreamId <= 0xFF ? p->GetStreamLength(uint8_t(a_u32StreamId)) : 0.0f;
    }
    uint8_t GetStreamIndex(uint32_t a_u32StreamId) override
    {
        CKSoundStreamManager* p = Manager();
        return p ? p->GetStreamIndex(a_u32StreamId) : CKSoundStreamManager::c_u8NoSlot;
    }
    bool IsSuspended() override
    {
        CKSoundStreamManager* p = Manager();
        // Without a manager this is false, so the service still tracks current and waiting lists
        // when there is no sound.
        return p && p->IsSuspended();
    }

private:
    static CKSoundStreamManager* Manager()
    {
        CKSoundManager* pSound = g_pYellowPages ? g_pYellowPages->GetSoundModule() : nullptr;
        return pSound ? pSound->GetStreamManager() : nullptr;
    }
};

// Holds no state of its own, so one instance can serve as the default of any music service.
CSoundModuleStreams s_SoundModuleStreams;

// Reads a count and that many references, and fails if one cannot be read as a_uIdent. The
// caller's pointer must be null on entry, since an old array is not freed here and a count of 0
// leaves the pointer as it is.
template <class T>
bool ReadTypedList(IKFile* a_pFile, T**& a_ppList, uint32_t& a_u32Count, unsigned a_uIdent)
{
    uint32_t u32Count = 0;
    // The count is checked against the file before it sizes the array, so a damaged count cannot
    // ask for a huge allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return false;
    }
    if (u32Count)
    {
        // The entries start as null, and the array and count are stored before the references are
        // read. If a read then fails, Destroy can still free the array.
        a_ppList = new T*[u32Count]();
        a_u32Count = u32Count;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, a_ppList[i], a_uIdent))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

CKSrvMusic::CKSrvMusic() : m_pStreams(&s_SoundModuleStreams)
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceMusic(this);
    }
}

CKSrvMusic::~CKSrvMusic()
{
    Destroy();
    // A service constructed later has taken over the entry, and it must not be unregistered by the
    // older one's end.
    if (g_pYellowPages && g_pYellowPages->GetServiceMusic() == this)
    {
        g_pYellowPages->SetServiceMusic(nullptr);
    }
}

// Null brings back the sound module's streams, so m_pStreams can be used without a check below.
void CKSrvMusic::SetStreams(IKMusicStreams* a_pStreams)
{
    m_pStreams = a_pStreams ? a_pStreams : &s_SoundModuleStreams;
}

// Frees the arrays of pointers but not the play lists and detectors they point to. The counts go
// to 0 with them, so loops over the tables do nothing until the next Load.
void CKSrvMusic::Destroy()
{
    delete[] m_ppPlayLists;
    m_ppPlayLists = nullptr;
    m_u32PlayListCount = 0;
    delete[] m_ppWaiting;
    m_ppWaiting = nullptr;
    m_u8PriorityLevels = 0;
    delete[] m_ppDetectors;
    m_ppDetectors = nullptr;
    m_u32DetectorCount = 0;
    m_pCurrent = nullptr;
}

int CKSrvMusic::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Releases the tables of the previous level, which ReadTypedList would otherwise overwrite.
    Destroy();
    if (!ReadTypedList(a_pFile, m_ppPlayLists, m_u32PlayListCount, CKMusicPlayList::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u8PriorityLevels, 1))
    {
        return 0;
    }
    if (m_u8PriorityLevels)
    {
        // One entry per priority, all empty; valid priorities run from 0 to m_u8PriorityLevels -
        // 1.
        m_ppWaiting = new CKMusicPlayList*[m_u8PriorityLevels]();
    }
    return ReadTypedList(a_pFile, m_ppDetectors, m_u32DetectorCount, c_uIdentDetectorMusic) ? 1 : 0;
}

int CKSrvMusic::PostLoad(ESerializationType)
{
    m_bEnabled = true;
    return 1;
}

unsigned CKSrvMusic::MessageProc(unsigned short a_usMessage, void*)
{
    if (a_usMessage == c_usClearWaiting)
    {
        ClearAllWaiting();
        return 0;
    }
    return 1;
}

// Forgets the current and waiting lists without stopping a stream; silencing is left to Stop.
void CKSrvMusic::Start()
{
    m_pCurrent = nullptr;
    ClearAllWaiting();
}

void CKSrvMusic::Restart()
{
    Start();
}

void CKSrvMusic::Stop()
{
    if (m_pCurrent && m_pCurrent->GetCurrentSequence() != CKMusicPlayList::c_u8None)
    {
        // Cuts the sound at once, without a fade. The current and waiting lists stay recorded
        // until Start clears them.
        m_pCurrent->Stop(false, false);
    }
}

void CKSrvMusic::Update(IKTime* a_pTime)
{
    // Reset per update; once it is set during a Detect call, the remaining detectors are passed
    // over for this frame. The detectors run even while the music is disabled, and lists they
    // start can then be parked.
    m_bHandled = false;
    if (m_bEnabled && m_pCurrent)
    {
        m_pCurrent->Update(a_pTime);
    }
    for (uint32_t i = 0; i < m_u32DetectorCount && !m_bHandled; ++i)
    {
        if (m_ppDetectors[i])
        {
            m_ppDetectors[i]->Detect();
        }
    }
}

CKMusicPlayList* CKSrvMusic::GetPlayList(unsigned a_uIndex) const
{
    return a_uIndex < m_u32PlayListCount ? m_ppPlayLists[a_uIndex] : nullptr;
}

void CKSrvMusic::ClearAllWaiting()
{
    for (unsigned i = 0; i < m_u8PriorityLevels; ++i)
    {
        m_ppWaiting[i] = nullptr;
    }
}

// Starts the highest waiting list strictly below a_uPriority, from its beginning. Passing
// m_u8PriorityLevels searches the whole table.
void CKSrvMusic::ResumeWaitingBelow(unsigned a_uPriority)
{
    // The test comes before the decrement, so the unsigned index does not wrap inside the loop: 3
    // visits 2, 1 and 0, and 0 visits nothing.
    for (unsigned p = a_uPriority < m_u8PriorityLevels ? a_uPriority : m_u8PriorityLevels; p-- > 0;)
    {
        if (CKMusicPlayList* pList = m_ppWaiting[p])
        {
            // The list leaves the table as it becomes current, or it would be resumed a second
            // time after it ends.
            m_ppWaiting[p] = nullptr;
            m_pCurrent = pList;
            pList->Play();
            return;
        }
    }
}

void CKSrvMusic::StartPlayList(CKMusicPlayList* a_pList, bool a_bClearLower)
{
    if (!a_pList || m_pStreams->IsSuspended() || a_pList == m_pCurrent)
    {
        return;
    }
    unsigned const uPriority = a_pList->GetPriority();
    if (uPriority >= m_u8PriorityLevels)
    {
        return;  // a list of another level's table: its load failed
    }
    if (!m_bEnabled)
    {
        // A looping list still makes sense later, so it waits for Enable; a list that plays once
        // is dropped.
        if (a_pList->IsLooping())
        {
            m_ppWaiting[uPriority] = a_pList;
        }
        return;
    }
    // Only a strictly higher current list holds the new one back; at equal priority the newcomer
    // takes over.
    if (m_pCurrent && m_pCurrent->GetPriority() > uPriority)
    {
        if (a_pList->IsLooping())
        {
            m_ppWaiting[uPriority] = a_pList;
        }
        return;
    }
    if (CKMusicPlayList* pOld = m_pCurrent)
    {
        pOld->Stop(true, true);
        unsigned const uOld = pOld->GetPriority();
        // A displaced list waits only if its priority is lower and it loops. For example, a
        // looping list of priority 1 gives way to one of priority 3, is kept at entry 1, and plays
        // again when the other stops. A displaced list that does not loop empties its entry
        // instead.
        if (uOld < uPriority && uOld < m_u8PriorityLevels)
        {
            m_ppWaiting[uOld] = pOld->IsLooping() ? pOld : nullptr;
        }
    }
    m_pCurrent = a_pList;
    a_pList->Play();
    // Runs after the old list was parked, so that one is forgotten too and nothing at or below
    // this priority comes back.
    if (a_bClearLower)
    {
        for (unsigned i = 0; i <= uPriority; ++i)
        {
            m_ppWaiting[i] = nullptr;
        }
    }
}

void CKSrvMusic::StopPlayList(CKMusicPlayList* a_pList)
{
    if (!a_pList || m_pStreams->IsSuspended())
    {
        return;
    }
    unsigned const uPriority = a_pList->GetPriority();
    if (m_bEnabled && a_pList == m_pCurrent)
    {
        a_pList->Stop(true, false);
        // Cleared before the search, so that with nothing waiting the service is left without a
        // current list.
        m_pCurrent = nullptr;
        ResumeWaitingBelow(uPriority);
    }
    else if (uPriority < m_u8PriorityLevels && m_ppWaiting[uPriority] == a_pList)
    {
        m_ppWaiting[uPriority] = nullptr;
    }
}

// With a_bAndLower the call silences this priority and everything beneath it, so nothing is
// resumed; without it, a lower waiting list takes over. For priority 2 and a waiting list at 1,
// the first clears entries 0 to 2 and the second plays the list at 1. A current list of higher
// priority plays on either way.
void CKSrvMusic::StopPriority(unsigned a_uPriority, bool a_bAndLower)
{
    if (m_pStreams->IsSuspended())
    {
        return;
    }
    if (m_bEnabled && m_pCurrent)
    {
        unsigned const uCurrent = m_pCurrent->GetPriority();
        if (uCurrent == a_uPriority || (uCurrent < a_uPriority && a_bAndLower))
        {
            m_pCurrent->Stop(true, false);
            m_pCurrent = nullptr;
            if (uCurrent == a_uPriority && !a_bAndLower)
            {
                ResumeWaitingBelow(a_uPriority);
            }
        }
    }
    if (a_uPriority < m_u8PriorityLevels)
    {
        m_ppWaiting[a_uPriority] = nullptr;
    }
    if (a_bAndLower)
    {
        // Entry a_uPriority is already cleared above, so the loop ends before it; the limit keeps
        // a priority beyond the table inside the array.
        unsigned const uEnd = a_uPriority < m_u8PriorityLevels ? a_uPriority : m_u8PriorityLevels;
        for (unsigned i = 0; i < uEnd; ++i)
        {
            m_ppWaiting[i] = nullptr;
        }
    }
}

void CKSrvMusic::Enable(bool a_bOn, bool a_bFade)
{
    m_bEnabled = a_bOn;
    if (!a_bOn)
    {
        if (m_pCurrent)
        {
            m_pCurrent->Stop(a_bFade, true);
            if (m_pCurrent->GetPriority() < m_u8PriorityLevels)
            {
                // Parks the current list whether it loops or not, unlike StartPlayList, so that
                // switching the music back on can return to it.
                m_ppWaiting[m_pCurrent->GetPriority()] = m_pCurrent;
            }
        }
        return;
    }
    // Takes the highest waiting list, which need not be the one that was interrupted: a looping
    // list of higher priority started in the meantime goes first, and the interrupted one stays in
    // its entry.
    ResumeWaitingBelow(m_u8PriorityLevels);
}

void CKSrvMusic::RefreshMusicIndex()
{
    if (m_pCurrent)
    {
        m_pCurrent->RefreshSequenceIndex();
    }
}
