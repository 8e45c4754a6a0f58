// The video manager: its lists, the counted suspension of the sound streams,
// the volumes it hands on, the loading video and the fade to black.
#include "K/KModules/KGL/Main/Video/CVideoManager.h"

#include <cstdlib>

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KSL/CKSoundManager.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/Speech/CKSpeechManager.h"

// The pair 13, 39 has to match GetClassID and c_uIdent in the header.
K_REGISTER_CLASS(CVideoManager, 13, 39, 1);

namespace
{
constexpr int c_iVideoNodeList = 3;  // the shared list of 16-byte slots: two pointers

// Nodes of the running list come from this list and must go back to it. SRunningNode has to stay
// within one slot, so a third member would need another list.
CFreeList& VideoManagerNodes()
{
    return g_aKFreeLists[c_iVideoNodeList];
}

// Null before the engine's yellow pages exist, and possibly when no sound module is there; the
// callers test it and then do nothing or fall back on a volume of 1.
CKSoundManager* VideoManagerSound()
{
    return g_pYellowPages ? g_pYellowPages->GetSoundModule<CKSoundManager>() : nullptr;
}

}  // namespace

// Replaces whatever manager was set before, without keeping it: the newest one made is the one in
// use.
CVideoManager::CVideoManager()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetVideoManager(this);
    }
}

CVideoManager::~CVideoManager()
{
    // A newer manager may have taken the place since; its registration must not be wiped by the
    // older one going away.
    if (g_pYellowPages && g_pYellowPages->GetVideoManager() == this)
    {
        g_pYellowPages->SetVideoManager(nullptr);
    }
    // Only the nodes are given back. The videos are neither stopped nor deleted, since the list
    // doesn't own them.
    while (SRunningNode* pNode = m_pRunning)
    {
        m_pRunning = pNode->m_pNext;
        VideoManagerNodes().Free(pNode);
    }
    DestroyGame();
}

// Forgets the listed videos and the loading video and puts the fades back to 0.5. The running list
// is left alone, so videos should be stopped before this.
void CVideoManager::InitializeManager()
{
    DestroyGame();
    m_pLoadingVideo = nullptr;
    m_fFadeValue1 = 0.5f;
    m_fFadeValue2 = 0.5f;
}

// Frees the array, not the videos it points to. Pointer and count are cleared together, so a
// second call finds nothing to free and GetVideo gives null.
void CVideoManager::DestroyGame()
{
    std::free(m_ppVideos);
    m_ppVideos = nullptr;
    m_ui32NbVideos = 0;
}

// Reads everything into locals and replaces the members only once the last read has succeeded;
// this is what keeps the old list on failure.
int CVideoManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IRendableObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationGame)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // The count comes from the file, so it is checked against the file before it sizes an
    // allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    IKVideo** ppVideos = nullptr;
    if (u32Count != 0)
    {
        // Zeroed, and taken with calloc because DestroyGame releases it with std::free.
        auto** ppRead = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
        bool bRead = ppRead && KReadReferences(a_pFile, ppRead, u32Count);
        ppVideos = reinterpret_cast<IKVideo**>(ppRead);
        for (uint32_t i = 0; bRead && i < u32Count; ++i)
        {
            // Stored as the videos they are: a reference of another kind fails the list.
            IKVideo* pVideo = KReferenceOfKind<IKVideo>(ppRead[i], IKVideo::c_uIdent);
            // A null reference is accepted and stays as a null entry, keeping the indices of the
            // videos after it. Code walking the array therefore has to test each entry.
            bRead = pVideo || !ppRead[i];
            ppVideos[i] = pVideo;
        }
        if (!bRead)
        {
            std::free(ppRead);
            return 0;
        }
    }
    float afFades[2] = {};
    if (!KFileReadExact(a_pFile, afFades, 8))
    {
        std::free(ppVideos);
        return 0;
    }
    // Nothing can fail from here on, so the old array may go now and no earlier.
    DestroyGame();
    m_ppVideos = ppVideos;
    m_ui32NbVideos = u32Count;
    m_fFadeValue1 = afFades[0];
    m_fFadeValue2 = afFades[1];
    return 1;
}

template <class TCall>
void CVideoManager::ForEachRunning(TCall a_Call)
{
    // A video may stop (and leave the list) inside the call.
    for (SRunningNode* pNode = m_pRunning; pNode;)
    {
        // Read before the call: if the video stops, its node goes back to the free list and its
        // link can no longer be followed. The saved node itself has to stay listed during the
        // call.
        SRunningNode* pNext = pNode->m_pNext;
        a_Call(pNode->m_pVideo);
        pNode = pNext;
    }
}

void CVideoManager::PreUpdate(IKTime* a_pTime)
{
    ForEachRunning([a_pTime](IKVideo* a_pVideo) { a_pVideo->PreUpdateVideo(a_pTime); });
}

// Adds nothing to the accumulators; running videos are drawn when Render walks the same list.
void CVideoManager::UpdateAndExtract(IAccumulator**, IKTime* a_pTime)
{
    ForEachRunning([a_pTime](IKVideo* a_pVideo) { a_pVideo->UpdateVideo(a_pTime); });
}

void CVideoManager::Render(IKTime* a_pTime)
{
    ForEachRunning([a_pTime](IKVideo* a_pVideo) { a_pVideo->Render(a_pTime); });
}

void CVideoManager::Pause()
{
    ForEachRunning([](IKVideo* a_pVideo) { a_pVideo->Pause(); });
}

void CVideoManager::Resume()
{
    ForEachRunning([](IKVideo* a_pVideo) { a_pVideo->Resume(); });
}

// Takes the head anew on each turn instead of walking the list, because stopping a video changes
// the list. It ends only when the list is empty, videos started along the way included.
void CVideoManager::Stop()
{
    while (SRunningNode* pHead = m_pRunning)
    {
        IKVideo* pVideo = pHead->m_pVideo;
        pVideo->StopVideo();
        // The node may have been freed and taken again by a video started meanwhile.
        if (m_pRunning == pHead && pHead->m_pVideo == pVideo)
        {
            // A listed video that did not take itself off (it no longer plays): off here.
            m_pRunning = pHead->m_pNext;
            VideoManagerNodes().Free(pHead);
        }
    }
    // Runs even when no video was playing, so a fade still under way ends too.
    VideoStopFade();
}

void CVideoManager::UpdateLocalizedData(bool a_bReload, CKUErrorReporting*)
{
    // On a reload the videos are left as they are.
    if (a_bReload)
    {
        return;
    }
    for (uint32_t i = 0; i < m_ui32NbVideos; ++i)
    {
        if (m_ppVideos[i])
        {
            m_ppVideos[i]->UpdateLocalizedData();
        }
    }
}

IKVideo* CVideoManager::GetVideo(uint32_t a_ui32Index) const
{
    return a_ui32Index < m_ui32NbVideos ? m_ppVideos[a_ui32Index] : nullptr;
}

void CVideoManager::LaunchVideo(uint32_t a_ui32Index)
{
    if (IKVideo* pVideo = GetVideo(a_ui32Index))
    {
        pVideo->PlayVideo(1, false);
    }
}

// Only lists the video; it doesn't make it play. It has to be called before the video counts as
// playing, or it is turned away as already listed.
void CVideoManager::StartVideo(IKVideo* a_pVideo)
{
    if (!a_pVideo || a_pVideo->IsPlaying())
    {
        return;
    }
    // Without a free slot the video is simply not listed, and the caller isn't told.
    auto* pNode = static_cast<SRunningNode*>(VideoManagerNodes().Allocate());
    if (!pNode)
    {
        return;
    }
    *pNode = {a_pVideo, nullptr};
    // Walks the links rather than the nodes, so an empty list needs no case of its own: the new
    // node goes into m_pRunning or into the last m_pNext. Videos thus stay in start order.
    SRunningNode** ppTail = &m_pRunning;
    while (*ppTail)
    {
        ppTail = &(*ppTail)->m_pNext;
    }
    *ppTail = pNode;
}

// The counterpart of StartVideo: to be called while the video still counts as playing, otherwise
// its node stays listed. Stop has its own removal for that case.
void CVideoManager::StopVideo(IKVideo* a_pVideo)
{
    if (!a_pVideo || !a_pVideo->IsPlaying())
    {
        return;
    }
    // ppNode is the link that leads to the node, so taking out the head updates m_pRunning just as
    // any other removal updates the node before.
    for (SRunningNode** ppNode = &m_pRunning; *ppNode; ppNode = &(*ppNode)->m_pNext)
    {
        if ((*ppNode)->m_pVideo == a_pVideo)
        {
            SRunningNode* pNode = *ppNode;
            *ppNode = pNode->m_pNext;
            VideoManagerNodes().Free(pNode);
            return;
        }
    }
}

bool CVideoManager::IsFullScreenVideoRunning() const
{
    for (SRunningNode const* pNode = m_pRunning; pNode; pNode = pNode->m_pNext)
    {
        if (!(pNode->m_pVideo->m_ui32Flags & IKVideo::eFlagOnTexture))
        {
            return true;
        }
    }
    return false;
}

bool CVideoManager::VideoManagerNeedClear() const
{
    for (SRunningNode const* pNode = m_pRunning; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pVideo->m_ui32Flags & IKVideo::eFlagNeedClear)
        {
            return true;
        }
    }
    return false;
}

// Looks at the list alone and doesn't ask the video whether it plays.
bool CVideoManager::IsVideoRunning(IKVideo const* a_pVideo) const
{
    for (SRunningNode const* pNode = m_pRunning; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pVideo == a_pVideo)
        {
            return true;
        }
    }
    return false;
}

uint32_t CVideoManager::GetNbRunningVideos() const
{
    uint32_t u32Count = 0;
    for (SRunningNode const* pNode = m_pRunning; pNode; pNode = pNode->m_pNext)
    {
        ++u32Count;
    }
    return u32Count;
}

IKVideo* CVideoManager::GetRunningVideo(uint32_t a_ui32Index) const
{
    for (SRunningNode const* pNode = m_pRunning; pNode; pNode = pNode->m_pNext)
    {
        // Counts down while walking: with index 1, the first node compares 1 and leaves 0, and the
        // second one matches. An index past the end runs out of nodes and gives null.
        if (a_ui32Index-- == 0)
        {
            return pNode->m_pVideo;
        }
    }
    return nullptr;
}

void CVideoManager::SuspendAllStreams()
{
    if (s_ui32NbVideoSuspendingStream == 0)
    {
        CKSoundManager* pSound = VideoManagerSound();
        if (CKSoundStreamManager* pStreams = pSound ? pSound->GetStreamManager() : nullptr)
        {
            pStreams->SuspendAllStreams(0.0f);
        }
    }
    // Counted even without a sound module, so that the matching ResumeAllStreams stays in balance.
    // The count is static, shared by all managers.
    ++s_ui32NbVideoSuspendingStream;
}

void CVideoManager::ResumeAllStreams()
{
    // A resume without a suspension stops here; the unsigned count would otherwise wrap round to
    // its maximum.
    if (s_ui32NbVideoSuspendingStream == 0)
    {
        return;
    }
    // With two videos holding the streams, the first call goes from 2 to 1 and does nothing; the
    // second reaches 0 and resumes them.
    if (--s_ui32NbVideoSuspendingStream == 0)
    {
        CKSoundManager* pSound = VideoManagerSound();
        if (CKSoundStreamManager* pStreams = pSound ? pSound->GetStreamManager() : nullptr)
        {
            pStreams->ResumeAllSuspendedStreams(1.0f);
        }
    }
}

// Not counted, unlike the streams: each call goes straight to the sound module.
void CVideoManager::SuspendAllSounds()
{
    if (CKSoundManager* pSound = VideoManagerSound())
    {
        pSound->SetSoundsVolumeToNull();
    }
}

void CVideoManager::ResumeAllSounds()
{
    if (CKSoundManager* pSound = VideoManagerSound())
    {
        pSound->RestoreSoundVolume();
    }
}

void CVideoManager::SetSoundVolume(float a_fVolume)
{
    for (uint32_t i = 0; i < m_ui32NbVideos; ++i)
    {
        // Being loaded is enough here, playing or not, whereas the voice volume below goes only to
        // videos that play. Both walk the listed videos, not the running ones.
        if (m_ppVideos[i] && (m_ppVideos[i]->m_ui32Flags & IKVideo::eFlagLoaded))
        {
            m_ppVideos[i]->SetSoundVolume(a_fVolume);
        }
    }
}

void CVideoManager::SetVoiceVolume(float a_fVolume)
{
    for (uint32_t i = 0; i < m_ui32NbVideos; ++i)
    {
        if (m_ppVideos[i] && m_ppVideos[i]->IsPlaying())
        {
            m_ppVideos[i]->SetVoiceVolume(a_fVolume);
        }
    }
}

float CVideoManager::GetVoiceVolume() const
{
    CKSoundManager* pSound = VideoManagerSound();
    CKSpeechManager* pSpeech = pSound ? pSound->GetSpeechManager() : nullptr;
    return pSpeech ? pSpeech->GetSpeechVolume() : 1.0f;
}

float CVideoManager::GetSoundVolume() const
{
    CKSoundManager* pSound = VideoManagerSound();
    CKSoundStreamManager* pStreams = pSound ? pSound->GetStreamManager() : nullptr;
    return pStreams ? pStreams->GetStreamsVolume() : 1.0f;
}

void CVideoManager::StartCurrentLoadingVideo()
{
    if (m_pLoadingVideo)
    {
        // Set before PlayVideo, so the video already carries the flag when it starts.
        m_pLoadingVideo->m_ui32Flags |= IKVideo::eFlagUnmanaged;
        m_pLoadingVideo->PlayVideo(1, false);
    }
}

void CVideoManager::StopCurrentLoadingVideo()
{
    if (m_pLoadingVideo && m_pLoadingVideo->IsPlaying())
    {
        m_pLoadingVideo->StopVideo();
        // Cleared only after the stop, so the flag still holds while StopVideo runs. A loading
        // video that isn't playing keeps it.
        m_pLoadingVideo->m_ui32Flags &= ~uint32_t(IKVideo::eFlagUnmanaged);
    }
}

// Does for this one video, in the same order, what PreUpdate, UpdateAndExtract and Render do in
// separate passes for the running list.
void CVideoManager::UpdateCurrentLoadingVideo(IKTime* a_pTime)
{
    if (m_pLoadingVideo && m_pLoadingVideo->IsPlaying())
    {
        m_pLoadingVideo->PreUpdateVideo(a_pTime);
        m_pLoadingVideo->UpdateVideo(a_pTime);
        m_pLoadingVideo->Render(a_pTime);
    }
}

bool CVideoManager::IsLoadingVideoRunning() const
{
    // Of bits 0, 10 and 15, the first and last must be set and bit 10 clear; other bits are
    // ignored. 0x48005 masks to 0x8001 and counts as running, 0x8401 stays 0x8401 and doesn't.
    return m_pLoadingVideo && (m_pLoadingVideo->m_ui32Flags & c_u32LoadingMask) == c_u32LoadingRunning;
}

void CVideoManager::VideoStartFade()
{
    CColorizedScreenFx* pColorizer = CColorizedScreenFx::Find();
    if (!pColorizer)
    {
        return;
    }
    pColorizer->SetActive(true);
    // Goes from transparent to opaque black and back. The second fade value times the way there
    // and the first the way back, so they are passed in reverse order.
    pColorizer->SetColorizeParameters(CColor{0, 0, 0, 0}, CMaterial::eBlendAlpha, CColorizedScreenFx::ePriority2,
                                      CColorizedScreenFx::eColorFadeAndBack, CColor{0, 0, 0, 255}, m_fFadeValue2,
                                      m_fFadeValue1);
}

void CVideoManager::VideoStopFade()
{
    if (CColorizedScreenFx* pColorizer = CColorizedScreenFx::Find())
    {
        pColorizer->SetActive(false);
    }
    // Separate from the colorizer: the host gets the transparent white tint even when no colorized
    // effect was found.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
    }
}
