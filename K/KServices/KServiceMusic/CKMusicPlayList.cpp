// Play lists: their sequences' streams, the play order and its step.
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvMusic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KError.h"
#include "K/KCore/KGlobal.h"

// Plays a chain of streamed sequences by stepping through m_pOrder, a table that gives the
// sequence for each position. Load fills the arrays and has CreatePlayList build the order; Play
// enters at position 0, and Update moves on through PlaySequence when the current stream nears its
// end. Start and stop messages, and a list that has run out, go to the music service, which calls
// back Play or Stop, so the service decides what sounds. m_u8CurrentSequence indexes m_pSequences,
// not m_pOrder, and is c_u8None while the list is not playing.
K_REGISTER_CLASS(CKMusicPlayList, CKMusicPlayList::c_uClassType, CKMusicPlayList::c_uClassID, 1);

namespace
{
// The six 4-byte fields that CKMusicSequence::Load reads. m_u32Slot is not among them, since it is
// known only once the stream is loaded for playing.
constexpr uint64_t c_u64SequenceBytes = 6 * 4;
// Two fade times, then the priority, loop start and flags bytes: 11 bytes. This sum has to follow
// any change to the reads at the end of CKMusicPlayList::Load.
constexpr uint64_t c_u64TailBytes = 4 + 4 + 1 + 1 + 1;

CKSrvMusic* Service()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceMusic() : nullptr;
}
}  // namespace

// The fields must keep the order in which Load reads them, as the file carries nothing to tell
// them apart.
int CKMusicSequence::Save(IKFile* a_pFile, ESerializationType a_eType) const
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    a_pFile->Write(&m_u32StreamId, 4);
    a_pFile->Write(&m_fFadeIn, 4);
    a_pFile->Write(&m_fFadeOut, 4);
    a_pFile->Write(&m_fVolume, 4);
    a_pFile->Write(&m_fPitch, 4);
    a_pFile->Write(&m_u32Unused, 4);
    return 1;
}

int CKMusicSequence::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_u32StreamId, 4) && KFileReadExact(a_pFile, &m_fFadeIn, 4) &&
                   KFileReadExact(a_pFile, &m_fFadeOut, 4) && KFileReadExact(a_pFile, &m_fVolume, 4) &&
                   KFileReadExact(a_pFile, &m_fPitch, 4) && KFileReadExact(a_pFile, &m_u32Unused, 4)
               ? 1
               : 0;
}

IKMusicStreams* CKMusicPlayList::Streams()
{
    CKSrvMusic* pService = Service();
    return pService ? pService->GetStreams() : nullptr;
}

// Pointers and count are reset together, so a second call does nothing more and the m_u8Count
// checks elsewhere keep the freed arrays from being read.
void CKMusicPlayList::Destroy()
{
    delete[] m_pSequences;
    m_pSequences = nullptr;
    delete[] m_pOrder;
    m_pOrder = nullptr;
    m_u8Count = 0;
    m_u8CurrentSequence = c_u8None;
}

int CKMusicPlayList::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint8_t u8Count = 0;
    // The whole remaining record is checked before anything is allocated. With two sequences that
    // is 2 * 24 + 11 = 59 bytes.
    if (!KFileReadExact(a_pFile, &u8Count, 1) ||
        !KFileHasBytesLeft(a_pFile, u8Count * c_u64SequenceBytes + c_u64TailBytes))
    {
        return 0;
    }
    if (u8Count)
    {
        // The count is a byte, so the highest index is 254 and can never be mistaken for c_u8None,
        // 0xFF.
        m_pSequences = new CKMusicSequence[u8Count];
        m_pOrder = new uint8_t[u8Count];
        m_u8Count = u8Count;
    }
    for (uint8_t i = 0; i < u8Count; ++i)
    {
        if (!m_pSequences[i].Load(a_pFile, a_eType))
        {
            return 0;
        }
    }
    if (!KFileReadExact(a_pFile, &m_fStopFade, 4) || !KFileReadExact(a_pFile, &m_fPriorityFade, 4) ||
        !KFileReadExact(a_pFile, &m_u8Priority, 1) || !KFileReadExact(a_pFile, &m_u8LoopStart, 1) ||
        !KFileReadExact(a_pFile, &m_u8Flags, 1))
    {
        return 0;
    }
    // The priority indexes the service's waiting table.
    CKSrvMusic* pService = Service();
    if (pService && m_u8Priority >= pService->m_u8PriorityLevels)
    {
        return K_Err(0, "K_Err: play list priority beyond the waiting table");
    }
    m_u8Position = 0;
    m_u8CurrentSequence = c_u8None;
    CreatePlayList();
    return 1;
}

unsigned CKMusicPlayList::MessageProc(unsigned short a_usMessage, void*)
{
    switch (a_usMessage)
    {
    case c_usStart:
        StartMusicPlayList();
        return 0;
    case c_usStop:
        StopMusicPlayList();
        return 0;
    default:
        return 1;
    }
}

void CKMusicPlayList::CreatePlayList()
{
    if (!m_u8Count)
    {
        return;
    }
    if (!(m_u8Flags & eFlagShuffle))
    {
        for (unsigned i = 0; i < m_u8Count; ++i)
        {
            m_pOrder[i] = uint8_t(i);
        }
        return;
    }
    // The pool holds every index, however many: drawn entries leave it and
    // the rest move down.
    uint8_t au8Pool[256];
    unsigned uRemaining = m_u8Count;
    for (unsigned i = 0; i < uRemaining; ++i)
    {
        au8Pool[i] = uint8_t(i);
    }
    // Draws without repeats: a 16-bit random number is scaled to the entries left, and the drawn
    // one is closed over. With three sequences, r = 0x8000 gives (32768 * 3) >> 16 = 1, so 1 is
    // taken and the pool becomes 0, 2. Then r = 0xFFFF gives (65535 * 2) >> 16 = 1, which takes 2,
    // and the order is 1, 2, 0.
    for (unsigned uPos = 0; uPos + 1 < m_u8Count; ++uPos)
    {
        uint32_t const r = KRand() & 0xFFFF;
        unsigned const uPick = (r * uRemaining) >> 16;
        m_pOrder[uPos] = au8Pool[uPick];
        for (unsigned i = uPick; i + 1 < uRemaining; ++i)
        {
            au8Pool[i] = au8Pool[i + 1];
        }
        --uRemaining;
    }
    // One entry is left after the loop, so the last position needs no draw.
    m_pOrder[m_u8Count - 1] = au8Pool[0];
}

// Rebuilds the order without touching playback: the current sequence sounds on, and the next step
// takes the following position of the new order.
void CKMusicPlayList::SetMusicSequenceRandom(bool a_bShuffle)
{
    m_u8Flags = a_bShuffle ? uint8_t(m_u8Flags | eFlagShuffle) : uint8_t(m_u8Flags & ~eFlagShuffle);
    CreatePlayList();
}

void CKMusicPlayList::Play()
{
    m_u8Position = 0;
    // Clearing the current sequence makes PlaySequence start the first one even if it was the last
    // to play, and without fading out an old slot.
    m_u8CurrentSequence = c_u8None;
    PlaySequence(0);
}

void CKMusicPlayList::PlaySequence(uint8_t a_u8Position)
{
    IKMusicStreams* pStreams = Streams();
    if (a_u8Position >= m_u8Count || !pStreams)
    {
        return;
    }
    // Shuffled lists compare the sequence at the position, never the
    // position itself.
    uint8_t const u8Sequence = m_pOrder[a_u8Position];
    if (m_u8CurrentSequence == u8Sequence)
    {
        return;
    }
    if (m_u8CurrentSequence != c_u8None)
    {
        CKMusicSequence const& old = m_pSequences[m_u8CurrentSequence];
        // The old stream fades in its own slot while the new one is loaded and fades in below,
        // which makes the cross-fade.
        pStreams->StreamFadeOut(uint8_t(old.m_u32Slot), 0.0f, old.m_fFadeOut);
    }
    m_u8CurrentSequence = u8Sequence;
    m_u8Position = a_u8Position;
    CKMusicSequence& seq = m_pSequences[u8Sequence];
    // The stream itself repeats only if this is the last position and also the loop start;
    // otherwise Update has to move to another position. With three sequences and loop start 2,
    // position 2 loops by itself.
    bool const bLoop = a_u8Position + 1 == m_u8Count && IsLooping() && m_u8LoopStart == a_u8Position;
    uint8_t const u8Slot = pStreams->LoadStream(seq.m_u32StreamId, bLoop, 0xFF, false, false);
    // Kept because fading, stopping and pausing address the stream by slot, not by its id.
    seq.m_u32Slot = u8Slot;
    pStreams->PrepareStream(u8Slot, 0.0f);
    pStreams->StreamFadeIn(u8Slot, seq.m_fVolume, seq.m_fFadeIn);
    pStreams->SetStreamPitch(u8Slot, seq.m_fPitch);
}

// a_bPriorityChange picks the fade time and so matters only with a_bFade. The list counts as
// stopped even when there are no streams to tell.
void CKMusicPlayList::Stop(bool a_bFade, bool a_bPriorityChange)
{
    IKMusicStreams* pStreams = Streams();
    if (m_u8CurrentSequence == c_u8None)
    {
        return;
    }
    uint8_t const u8Slot = uint8_t(m_pSequences[m_u8CurrentSequence].m_u32Slot);
    if (pStreams)
    {
        if (!a_bFade)
        {
            pStreams->StopStream(u8Slot);
        }
        else
        {
            pStreams->StreamFadeOut(u8Slot, 0.0f, a_bPriorityChange ? m_fPriorityFade : m_fStopFade);
        }
    }
    m_u8CurrentSequence = c_u8None;
}

void CKMusicPlayList::Pause()
{
    IKMusicStreams* pStreams = Streams();
    if (pStreams && m_u8CurrentSequence != c_u8None)
    {
        pStreams->PauseStream(uint8_t(m_pSequences[m_u8CurrentSequence].m_u32Slot));
    }
}

void CKMusicPlayList::Resume()
{
    IKMusicStreams* pStreams = Streams();
    if (pStreams && m_u8CurrentSequence != c_u8None)
    {
        pStreams->ResumeStream(uint8_t(m_pSequences[m_u8CurrentSequence].m_u32Slot));
    }
}

void CKMusicPlayList::Update(IKTime*)
{
    IKMusicStreams* pStreams = Streams();
    if (!m_u8Count || m_u8CurrentSequence == c_u8None || !pStreams)
    {
        return;
    }
    CKMusicSequence const& seq = m_pSequences[m_u8CurrentSequence];
    // The step comes m_fFadeOut before the end so that the fade fits into the stream: at length 60
    // and fade 3 it happens from position 57 on.
    if (pStreams->GetStreamPosition(uint8_t(seq.m_u32Slot)) <
        pStreams->GetStreamLength(seq.m_u32StreamId) - seq.m_fFadeOut)
    {
        return;
    }
    CKSrvMusic* pService = Service();
    if (m_u8Count == 1 && !IsLooping())
    {
        if (pService)
        {
            // The service fades this list out and may start a waiting one before returning, so
            // nothing of this list is touched afterwards.
            pService->StopPlayList(this);
        }
        return;
    }
    unsigned uNext = m_u8Position + 1u;
    if (uNext >= m_u8Count)
    {
        if (!IsLooping())
        {
            if (pService)
            {
                pService->StopPlayList(this);
            }
            return;
        }
        // Past the last position a looping list goes back to its loop start, not to 0: with three
        // sequences and loop start 1 the positions run 0, 1, 2, 1, 2.
        uNext = m_u8LoopStart;
        m_u8Position = m_u8LoopStart;
        // The last sequence loops by itself when it is the loop start.
        if (uNext < m_u8Count && m_pOrder[uNext] == m_u8CurrentSequence)
        {
            return;
        }
    }
    PlaySequence(uint8_t(uNext));
}

void CKMusicPlayList::StartMusicPlayList()
{
    if (CKSrvMusic* pService = Service())
    {
        pService->StartPlayList(this, false);
    }
}

void CKMusicPlayList::StopMusicPlayList()
{
    if (CKSrvMusic* pService = Service())
    {
        pService->StopPlayList(this);
    }
}

// Asks for the slot again by stream id, for when the stream manager has given the playing stream
// another slot than the one remembered.
void CKMusicPlayList::RefreshSequenceIndex()
{
    IKMusicStreams* pStreams = Streams();
    if (pStreams && m_u8CurrentSequence != c_u8None)
    {
        CKMusicSequence& seq = m_pSequences[m_u8CurrentSequence];
        seq.m_u32Slot = pStreams->GetStreamIndex(seq.m_u32StreamId);
    }
}
