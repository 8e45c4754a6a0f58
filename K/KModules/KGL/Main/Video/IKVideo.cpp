// Video objects: their records, playing and stopping, and what they tell the
// game manager and the video manager.
#include "K/KModules/KGL/Main/Video/IKVideo.h"

#include <cstdlib>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"

// Carries a video through its life: options come from the game record, triggers and a texture from
// the level record, and PlayVideo and StopVideo then run it. Both go through the flag word, where
// eFlagPlaying guards against a second start or stop and eFlagUnmanaged skips suspension, listing
// and triggers. Starting tells the game manager first and stopping tells it last, so a listener
// sees the streams free both times. MessageProc turns game messages into these calls, and Render
// stops a video whose finished flag is set.
K_REGISTER_CLASS(WIN32_CKVideo, 13, 41, 1);

namespace
{
// Null while the yellow pages do not exist, so callers check the result before use.
CVideoManager* VideoManagerOfVideos()
{
    return g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
}

// The video itself travels as the message data, so a listener can tell which one started or
// stopped. Without a game manager the message is dropped.
void VideoTellGameManager(unsigned short a_u16Message, IKVideo* a_pVideo)
{
    if (IKGameManager* pGame = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr)
    {
        pGame->MessageProc(a_u16Message, a_pVideo);
    }
}

// The scene library takes each state value as a pointer, so plain numbers are cast on their way
// through.
void VideoRenderState(int a_iState, uintptr_t a_uValue)
{
    LwRenderStateSet(static_cast<LwRenderState>(a_iState), reinterpret_cast<void*>(a_uValue));
}

// The states the default drawing sets, by their scene-library numbers.
constexpr int c_iVideoStateZTest = 6, c_iVideoStateZWrite = 8, c_iVideoStateRaster = 1, c_iVideoStateFilter = 9,
              c_iVideoStateAddress = 2, c_iVideoStateShade = 7, c_iVideoStateCull = 20, c_iVideoStateFog = 14,
              c_iVideoStateAlphaTest = 29, c_iVideoStateSrcBlend = 10, c_iVideoStateDstBlend = 11,
              c_iVideoStateVertexAlpha = 12;
}  // namespace

IKVideo::~IKVideo()
{
    CVideoManager* pManager = VideoManagerOfVideos();
    if (!pManager)
    {
        return;
    }
    if (pManager->GetLoadingVideo() == this)
    {
        pManager->SetLoadingVideo(nullptr);
    }
    // The slot is emptied rather than closed up, so the other videos keep their places in the
    // game's list.
    for (uint32_t i = 0; i < pManager->m_ui32NbVideos; ++i)
    {
        if (pManager->m_ppVideos[i] == this)
        {
            pManager->m_ppVideos[i] = nullptr;
        }
    }
    // No triggers and no message: the object is going, not stopping.
    if (IsPlaying() && !(m_ui32Flags & eFlagUnmanaged))
    {
        pManager->StopVideo(this);
        if (!(m_ui32Flags & eFlagKeepStreams))
        {
            pManager->ResumeAllStreams();
        }
        if (m_ui32Flags & eFlagMuteSounds)
        {
            pManager->ResumeAllSounds();
        }
    }
}

// Drops the raster pointer without freeing it, so call it only while no raster list is held. Bits
// 0 to 3 and 14 are cleared and bit 3 is set again: 0xFFFFFFFF becomes 0xFFFFBFF8. Other option
// bits stay.
void IKVideo::InitializeData()
{
    m_pDecoderData = nullptr;
    m_ppRasters = nullptr;
    m_ui32NbRasters = 0;
    m_ui32Flags = (m_ui32Flags & ~uint32_t(0xF | eFlagUnmanaged)) | eFlagInitialized;
    m_ui8State &= ~uint8_t(eStateBit1);
}

int IKVideo::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationGame)
    {
        bool const bRead = KFileReadExact(a_pFile, &m_ui32Flags, 4) &&
                           a_pFile->ReadString(m_szFileName, c_iFileNameSize) != 0 &&
                           KFileReadExact(a_pFile, &m_ui32Alpha, 4) && KFileReadExact(a_pFile, &m_ui32GameValue, 4);
        // Runs even after a short read: flags taken from the file must not leave the video marked
        // as playing, loaded or unmanaged.
        InitializeData();
        return bRead ? 1 : 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The trigger starter comes first in the level record, so it must be read before the texture.
    if (m_TriggerStarter.Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // A second level record must not keep the first texture's reference.
    if (m_pTexture)
    {
        LwTextureDestroy(m_pTexture);
        m_pTexture = nullptr;
    }
    return a_pFile->ReadTexture(m_pTexture, true) != 0 ? 1 : 0;
}

int IKVideo::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if ((a_eType == eSerializationGame || a_eType == eSerializationLevel) && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    // The triggers belong to the level pass alone, and are registered even when there is no saving
    // interface for the video itself.
    if (a_eType == eSerializationLevel)
    {
        m_TriggerStarter.RecursiveRegistration(a_eType);
    }
    return 1;
}

void IKVideo::Destroy()
{
    // Whatever its flags say, a reference the level gave is given back.
    if (m_pTexture)
    {
        LwTextureDestroy(m_pTexture);
        m_pTexture = nullptr;
    }
    UnloadVideo();
}

// With eFlagNoDefaultDraw the list belongs to someone else and only the pointer is dropped.
// Otherwise the rasters and the malloc'd array are released here. The flag must therefore not
// change while a list is held. Resetting the pointer and count makes a second call do nothing.
void IKVideo::DestroyRasterBuffer()
{
    if (!(m_ui32Flags & eFlagNoDefaultDraw) && m_ppRasters)
    {
        for (uint32_t i = 0; i < m_ui32NbRasters; ++i)
        {
            if (m_ppRasters[i])
            {
                LwRasterDestroy(m_ppRasters[i]);
            }
        }
        std::free(m_ppRasters);
    }
    m_ppRasters = nullptr;
    m_ui32NbRasters = 0;
}

int IKVideo::LoadVideo()
{
    if (!(m_ui32Flags & eFlagLoaded))
    {
        // Asked for, as a decoder would be set up with them; nothing keeps them here.
        if (CVideoManager* pManager = VideoManagerOfVideos())
        {
            (void)pManager->GetVoiceVolume();
            (void)pManager->GetSoundVolume();
        }
        m_ui32Flags |= eFlagLoaded;
    }
    return 1;
}

// Returns 0 without touching anything when already playing, otherwise what LoadVideo returned.
// Only mode 1 announces the start.
int IKVideo::PlayVideo(unsigned int a_uMode, bool a_bLoop)
{
    if (IsPlaying())
    {
        return 0;
    }
    if (a_uMode == 1)
    {
        VideoTellGameManager(eMessagePlay, this);
    }
    CVideoManager* pManager = VideoManagerOfVideos();
    // Taken once, so that suspending and listing below follow the same decision.
    bool const bManaged = !(m_ui32Flags & eFlagUnmanaged);
    if (bManaged && pManager)
    {
        if (!(m_ui32Flags & eFlagKeepStreams))
        {
            pManager->SuspendAllStreams();
        }
        if (m_ui32Flags & eFlagMuteSounds)
        {
            pManager->SuspendAllSounds();
        }
    }
    int const iResult = LoadVideo();
    CreateRasterBuffers();
    if (bManaged && pManager)
    {
        pManager->StartVideo(this);
    }
    // A finished flag left from an earlier run would make the next Render stop the video at once.
    m_ui32Flags = (m_ui32Flags | eFlagPlaying) & ~uint32_t(eFlagPaused | eFlagFinished);
    m_i32GotoTarget = -1;
    m_ui8GotoByte = 0;
    // Bits 1 and 7 survive, bits 2 and 5 are set and bit 6 follows the loop argument: 0xFF becomes
    // 0xA6, or 0xE6 when looping.
    m_ui8State = uint8_t((m_ui8State & (eStateBit1 | eStateBit7)) | eStateNoDefaultDraw | eStateGotoBit5 |
                         (a_bLoop ? eStateLoop : 0));
    return iResult;
}

void IKVideo::StopVideo()
{
    if (!IsPlaying())
    {
        return;
    }
    CVideoManager* pManager = VideoManagerOfVideos();
    bool const bManaged = !(m_ui32Flags & eFlagUnmanaged);
    if (bManaged && pManager)
    {
        pManager->StopVideo(this);
    }
    // Cleared before the triggers fire, so a StopVideo reached from one of them returns at the top
    // instead of firing them again.
    m_ui32Flags &= ~uint32_t(eFlagPlaying);
    DestroyRasterBuffer();
    if (bManaged)
    {
        m_TriggerStarter.Activate();
    }
    UnloadVideo();
    if (bManaged && pManager)
    {
        if (!(m_ui32Flags & eFlagKeepStreams))
        {
            pManager->ResumeAllStreams();
        }
        pManager->ResumeAllSounds();
    }
    m_ui32Flags &= ~uint32_t(eFlagPaused | eFlagFinished);
    // Sent for unmanaged videos too, and whatever mode started the video.
    VideoTellGameManager(eMessageStop, this);
}

void IKVideo::GotoFrame(unsigned int)
{
    m_ui8State |= eStateGotoBit4 | eStateGotoBit5;
    m_ui8GotoByte = 0;
}

// GotoFrame raises the two request bits but leaves the target alone, so it is stored here: frame
// 40 gives target 40.
void IKVideo::ForceGotoFrame(unsigned int a_uFrame)
{
    GotoFrame(a_uFrame);
    m_i32GotoTarget = int32_t(a_uFrame);
}

// Returns 0 for a message it handles and 1 for one it does not know.
unsigned IKVideo::MessageProc(unsigned short a_u16Message, void* a_pData)
{
    switch (a_u16Message)
    {
    case eMessagePlay:
        PlayVideo(1, false);
        return 0;
    case eMessageStop:
        StopVideo();
        return 0;
    case eMessagePlayOrGoto:
        if (IsPlaying())
        {
            m_ui8State |= eStateGotoBit4 | eStateGotoBit5;
            m_ui8GotoByte = 0;
        }
        else
        {
            uint32_t u32Mode = 0;
            // Without data the mode stays 0 and the start is not announced. With data, at least
            // four readable bytes are needed; the copy spares them any alignment.
            if (a_pData)
            {
                std::memcpy(&u32Mode, a_pData, 4);
            }
            PlayVideo(u32Mode, false);
        }
        return 0;
    default:
        return 1;
    }
}

void IKVideo::ApplyDefaultRenderState() const
{
    VideoRenderState(c_iVideoStateZTest, 0);
    VideoRenderState(c_iVideoStateZWrite, 0);
    VideoRenderState(c_iVideoStateRaster, 0);
    VideoRenderState(c_iVideoStateFilter, 2);  // linear
    VideoRenderState(c_iVideoStateAddress, 3);  // clamp
    VideoRenderState(c_iVideoStateShade, 2);  // Gouraud
    VideoRenderState(c_iVideoStateCull, 1);  // none
    VideoRenderState(c_iVideoStateFog, 0);
    VideoRenderState(c_iVideoStateAlphaTest, 8);  // always
    // Only exactly 255 counts as opaque; 128, or even 0, takes the blended branch.
    CMaterial::EBlendMode const eBlend = m_ui32Alpha == 255 ? CMaterial::eBlendOpaque : CMaterial::eBlendAlpha;
    if (eBlend == CMaterial::eBlendOpaque)
    {
        VideoRenderState(c_iVideoStateSrcBlend, uintptr_t(CMaterial::m_saeSrcBlendFunction[eBlend]));
        VideoRenderState(c_iVideoStateDstBlend, uintptr_t(CMaterial::m_saeDstBlendFunction[eBlend]));
        VideoRenderState(c_iVideoStateVertexAlpha, 0);
    }
    else
    {
        VideoRenderState(c_iVideoStateVertexAlpha, 1);
        VideoRenderState(c_iVideoStateSrcBlend, uintptr_t(CMaterial::m_saeSrcBlendFunction[eBlend]));
        VideoRenderState(c_iVideoStateDstBlend, uintptr_t(CMaterial::m_saeDstBlendFunction[eBlend]));
    }
}

// Values up to 2 come back unchanged, then the powers from 4 to 512 are tried: 257 gives 512.
// Anything above 512 gives 1024, even 2000.
unsigned IKVideo::Round_Up_To_Next_2_Power(unsigned int a_uValue)
{
    if (a_uValue <= 2)
    {
        return a_uValue;
    }
    for (unsigned uPower = 4; uPower <= 512; uPower <<= 1)
    {
        if (uPower >= a_uValue)
        {
            return uPower;
        }
    }
    return 1024;
}

// The base class gives back the texture but leaves the rasters, so they are released here; after a
// stop the list is already empty.
void WIN32_CKVideo::Destroy()
{
    IKVideo::Destroy();
    DestroyRasterBuffer();
}

void WIN32_CKVideo::Render(IKTime* a_pTime)
{
    IKVideo::Render(a_pTime);
    if (!(m_ui32Flags & (eFlagOnTexture | eFlagNoDefaultDraw)))
    {
        DefaultRenderVideo();
    }
    // Checked after the drawing, because StopVideo releases the rasters.
    if (m_ui32Flags & eFlagFinished)
    {
        StopVideo();
    }
}
