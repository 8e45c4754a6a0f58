// The speech: voices of a text sequence's blocks, and the stream questions
// of a sequence.
#include "K/KModules/KSL/Speech/CKSpeechManager.h"

#include <new>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKStreamSpeechParam.h"

// Plays the voices of a text sequence by following its current block, and answers questions about
// the stream slot used for speech. StartSpeech starts the first voice, and Update then polls the
// sequence each frame and swaps voices when the block changes, until the blocks run out or
// StopCurrentSpeech is called. Voices go through the mirror host and the stream questions through
// the sound module's stream manager, which Initialize must have looked up first. The sequence is
// only borrowed, so it has to live as long as the speech follows it.
K_REGISTER_CLASS(CKSpeechManager, CKSpeechManager::c_uClassType, CKSpeechManager::c_uClassID, 1);

namespace
{
// Stream manager status codes that IsStreamStarved and IsStreamStopped compare with.
constexpr int c_iStatusStarved = 7;
constexpr int c_iStatusStopped = 3;
}  // namespace

int CKSpeechManager::Initialize()
{
    // The sound module must already be in the yellow pages, or both pointers stay null and the
    // stream questions fall back to fixed answers.
    m_pSoundModule = g_pYellowPages ? g_pYellowPages->GetSoundModule<CKSoundManager>() : nullptr;
    m_pStreams = m_pSoundModule ? m_pSoundModule->GetStreamManager() : nullptr;
    // 255 means that no stream slot is in use.
    m_u32StreamSlot = 255;
    m_u8Speech = c_u8NoSpeech;
    m_u8Flags = 0;
    m_pSekens = nullptr;
    return 1;
}

int CKSpeechManager::Load(IKFile*, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // Nothing is read from the file; a level load just resets the state and looks the managers
        // up again.
        Initialize();
    }
    return 1;
}

int CKSpeechManager::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

void CKSpeechManager::StartSpeech(uint8_t a_u8Speech, CKSekensBlockList const* a_pSekens)
{
    m_u8Speech = a_u8Speech;
    m_pSekens = a_pSekens;
    m_u8Flags = eFlagSpeaking;
    // A block outside the sequence has no voice.
    m_u32Block = a_pSekens ? a_pSekens->GetCurrentBlock() : 0xFFFFFFFF;
    // A negative voice means the block is silent. The speech still runs, so Update can start a
    // voice at a later block.
    m_i32Voice = a_pSekens ? a_pSekens->GetBlockVoice(m_u32Block) : -1;
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_i32Voice >= 0 && pHost)
    {
        pHost->OnStartVoice(unsigned(m_i32Voice));
    }
}

void CKSpeechManager::PauseCurrentSpeech()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_i32Voice >= 0 && pHost)
    {
        pHost->OnPauseVoice(unsigned(m_i32Voice));
    }
    // Set even when the block has no voice or there is no host, so the state follows the request
    // and not the sound.
    m_u8Flags = eFlagPaused;
}

void CKSpeechManager::ResumeCurrentSpeech()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_i32Voice >= 0 && pHost)
    {
        pHost->OnResumeVoice(unsigned(m_i32Voice));
    }
    m_u8Flags = eFlagSpeaking;
}

void CKSpeechManager::StopCurrentSpeech()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_i32Voice >= 0 && pHost)
    {
        pHost->OnStopVoice(unsigned(m_i32Voice));
    }
    m_u8Flags = 0;
    m_u8Speech = c_u8NoSpeech;
    m_pSekens = nullptr;  // a stopped speech follows nothing the sequence's owner may free
}

void CKSpeechManager::Update(IKTime* a_pTime)
{
    if (!a_pTime || a_pTime->GetState() == IKTime::ePaused || m_u8Speech == c_u8NoSpeech || !m_pSekens)
    {
        return;
    }
    // Polled every frame; an unchanged block costs nothing more. Going from a block with voice 12
    // to one with voice 13 stops 12 and then starts 13.
    uint32_t const u32Block = m_pSekens->GetCurrentBlock();
    if (u32Block == m_u32Block)
    {
        return;
    }
    m_u32Block = u32Block;
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    if (m_i32Voice >= 0 && pHost)
    {
        pHost->OnStopVoice(unsigned(m_i32Voice));
    }
    if (u32Block < m_pSekens->BlocksCount())
    {
        m_i32Voice = m_pSekens->GetBlockVoice(u32Block);
        if (m_i32Voice >= 0 && pHost)
        {
            pHost->OnStartVoice(unsigned(m_i32Voice));
        }
    }
    else
    {
        // Past the last block the speech ends by itself and lets go of the sequence.
        m_u8Flags = 0;
        m_u8Speech = c_u8NoSpeech;
        m_pSekens = nullptr;
    }
}

void CKSpeechManager::SetSpeechVolume(float a_fVolume)
{
    // Clamped to 0 to 1, so -0.2 becomes 0 and 1.7 becomes 1, and videos get the same clamped
    // volume.
    m_fVolume = a_fVolume < 0.0f ? 0.0f : a_fVolume > 1.0f ? 1.0f : a_fVolume;
    if (CVideoManager* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr)
    {
        pVideos->SetVoiceVolume(m_fVolume);
    }
}

bool CKSpeechManager::IsStreamPlaying() const
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost && pHost->IsVoicePlaying(unsigned(m_i32Voice));
}

CKStreamSpeechParam* CKSpeechManager::CreateSpeechParam() const
{
    // The caller owns the result, which is null when memory runs out.
    return new (std::nothrow) CKStreamSpeechParam;
}

void CKSpeechManager::SetPositionInSpeech(float a_fSeconds)
{
    if (m_u32StreamSlot != 255 && m_pStreams)
    {
        m_pStreams->SetStreamPosition(uint8_t(m_u32StreamSlot), a_fSeconds);
    }
}

void CKSpeechManager::SetPositionInSpeech(uint32_t a_u32Samples)
{
    if (m_u32StreamSlot != 255 && m_pStreams)
    {
        m_pStreams->SetStreamPosition(uint8_t(m_u32StreamSlot), a_u32Samples);
    }
}

float CKSpeechManager::GetCurrentSpeechPlayingTime() const
{
    // -1 tells "no speech" apart from a speech at position 0.
    return m_u8Speech == c_u8NoSpeech ? -1.0f : GetStreamSpeechPosition();
}

float CKSpeechManager::GetStreamSpeechPosition() const
{
    return m_pStreams && m_u32StreamSlot < 256 ? m_pStreams->GetStreamPosition(uint8_t(m_u32StreamSlot)) : 0.0f;
}

int CKSpeechManager::GetStreamIndexSpeechPosition(uint32_t* a_pOut) const
{
    return m_pStreams ? m_pStreams->GetStreamIndexPosition(uint8_t(m_u32StreamSlot), a_pOut) : 0;
}

int CKSpeechManager::GetStreamStatus() const
{
    if (m_u32StreamSlot == 255 || !m_pStreams)
    {
        // Doubles as "no status" when there is no slot or no stream manager.
        return 255;
    }
    return m_pStreams->GetStreamStatus(uint8_t(m_u32StreamSlot));
}

int CKSpeechManager::IsStreamStarved(bool* a_pOut) const
{
    // Without a slot the answer is 0 and *a_pOut is left untouched, so callers must check the
    // result before reading it.
    if (m_u32StreamSlot == 255)
    {
        return 0;
    }
    *a_pOut = GetStreamStatus() == c_iStatusStarved;
    return 1;
}

int CKSpeechManager::IsStreamStopped(bool* a_pOut) const
{
    if (m_u32StreamSlot == 255)
    {
        return 0;
    }
    *a_pOut = GetStreamStatus() == c_iStatusStopped;
    return 1;
}

bool CKSpeechManager::CheckSynchro() const
{
    // With nothing to wait for, the check counts as passed.
    return m_u32StreamSlot == 255 || !m_pStreams || m_pStreams->CheckSynchro(uint8_t(m_u32StreamSlot));
}

bool CKSpeechManager::CheckSpeechesSynchro() const
{
    // Asks about the opening of speeches in general, so the slot plays no part.
    return !m_pStreams || !m_pStreams->CheckSpeechesOpening();
}
