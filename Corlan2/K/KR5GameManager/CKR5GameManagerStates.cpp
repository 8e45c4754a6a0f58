// The game flow's thirteen states: each one's enter, update and exit, and the
// key-frame segments of the videos they play. A missing interface, video,
// group or hook is skipped; the few the flow cannot do without are checked
// here, never assumed, so a level that lacks them only stops short.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <cstdint>
#include <iterator>

#include "Corlan2/K/KR5GameManager/CKR5FlashInterface.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashMenus.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/IKR5BossLife.h"
#include "Corlan2/K/KR5GameManager/IKR5DeathHook.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/Main/ScreenFx/CColorizedScreenFx.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/Main/Video/IKVideo.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/CKSoundManager.h"

namespace
{
// Set on the video while its souvenir state lasts; UpdateStateVideoSouvenir keeps the earlier
// value of the bit in its own request flags and puts it back on leaving.
constexpr uint32_t c_u32SouvenirSeenFlag = 0x20;  // the video's flag the souvenir screen borrows
// Frames per key for the hits and characters videos: key 2 starts at frame 2 * 500 + 1 = 1001 and
// runs up to frame 1500.
constexpr unsigned c_uHitsKeyFrames = 500;
// Frames per post card: card 3 starts at frame 3 * 10 + 1 = 31 and runs up to frame 40.
constexpr unsigned c_uPostCardKeyFrames = 10;
// Highest valid card index, used both as the wrap point when stepping and as the bound before the
// bought array is read.
constexpr unsigned c_uLastPostCard = CKR5GameStructure::c_uPostCardCount - 1;

// A flow video plays once, telling the game manager it starts.
void R5StPlay(IKVideo* a_pVideo)
{
    if (a_pVideo)
    {
        a_pVideo->PlayVideo(1, false);
    }
}

void R5StStop(IKVideo* a_pVideo)
{
    if (a_pVideo)
    {
        a_pVideo->StopVideo();
    }
}

// The interface when it is there and has its player.
template <class T>
T* R5StValid(T* a_pInterface)
{
    // Hands back the same derived type, so a caller can test and use it in one expression. An
    // interface without a valid player counts as missing.
    return a_pInterface && a_pInterface->IsFlashUIValid() ? a_pInterface : nullptr;
}

// A different question from R5StValid: that one asks whether there is a player, this one whether
// it is running. Opening needs both to decide if the interface still has to be started.
bool R5StRunning(CKR5FlashInterface const* a_pInterface)
{
    return a_pInterface && a_pInterface->m_pFlashUI && a_pInterface->m_pFlashUI->IsRunning();
}

// The message is dropped when the interface is missing or has no valid player; the caller is not
// told.
void R5StPost(CKR5FlashInterface* a_pInterface, char const* a_szName)
{
    if (R5StValid(a_pInterface))
    {
        a_pInterface->PostMessageOut(a_szName);
    }
}

// The full-screen states show nothing behind their video.
void R5StKeepBackgroundBlack()
{
    CScreen* pScreen = g_pYellowPages ? g_pYellowPages->GetScreen() : nullptr;
    CColor const black{0, 0, 0, 0};
    // Written just when it differs. The full-screen states call this from their update, not from
    // enter, so a colour set by someone else in between lasts until the next update.
    if (pScreen && !(pScreen->m_ClearColor == black))
    {
        pScreen->m_ClearColor = black;
    }
}

// The idle and press-start timers add this up. Without a clock the step is 0, so the timers stand
// still.
float R5StRealStep(IKTime const* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eReal) : 0.0f;
}

// Any value other than 0 counts as pressed, for as long as it is held. Without a dictionary
// nothing is pressed.
bool R5StAction(CKInputDico const* a_pDico, uint8_t a_u8Action)
{
    return a_pDico && a_pDico->GetAction(a_u8Action) != 0;
}

// The menus' own dictionary, "Flash Manager", of the first configuration.
CKInputDico* R5StFlashManagerDico()
{
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr;
    // -1 stands for no input module, so one range test covers a missing module and an unknown
    // name.
    int const iDico = pInput ? pInput->GetInputDicoIndex("Flash Manager") : -1;
    // The range is checked before the cast, since a larger index would be cut to 8 bits and pick
    // another dictionary.
    return iDico >= 0 && iDico < 255 ? pInput->GetInputDico(uint8_t(iDico), 0) : nullptr;
}

void R5StActivateInputConfig(uint8_t a_u8Config)
{
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        pInput->SetActiveInputConfig(a_u8Config, true);
    }
}

CKSoundManager* R5StSounds()
{
    return g_pYellowPages ? g_pYellowPages->GetSoundModule() : nullptr;
}

// The menu music: sound 0 of the main interface's sound dictionary.
CKSound* R5StMenuMusic(CKR5FlashMenuOutGame const* a_pMain)
{
    // Two things may be missing here, the interface and its dictionary; both give null, which the
    // callers take as no music.
    CKSoundDictionaryID const* pDico = a_pMain ? a_pMain->m_pSoundDictionary : nullptr;
    return pDico ? pDico->GetKSound(0) : nullptr;
}

IKBaseGroup* R5StGroup(IKSerializable* a_pObject)
{
    // The class is asked first because the static cast checks nothing. An object of another class
    // comes back as null, like a missing one.
    return a_pObject && a_pObject->IsKindOfClass(eIdentIKBaseGroup) ? static_cast<IKBaseGroup*>(a_pObject) : nullptr;
}

// The group, its hooks, then each sub-group with its own, in depth. The
// loader refuses group trees that loop, so the walk ends.
void R5StSendToGroupTree(IKBaseGroup* a_pGroup, unsigned short a_u16Id)
{
    // Parents come before their children: for a group with one hook and one sub-group the order is
    // group, hook, sub-group, the sub-group's hook.
    a_pGroup->MessageProc(a_u16Id, nullptr);
    // The link is read after the hook has handled the message, so a hook has to stay in its list
    // while it does so.
    for (IKHook* pHook = *a_pGroup->GetHookList(); pHook; pHook = pHook->m_pNext)
    {
        pHook->MessageProc(a_u16Id, nullptr);
    }
    for (IKBaseGroup* pChild = a_pGroup->m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        R5StSendToGroupTree(pChild, a_u16Id);
    }
}
}  // namespace

// ---- Shared work ------------------------------------------------------------------------

void CKR5GameManager::FUIStartVideoKeyFrame(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey)
{
    // Jumps to the first frame of key a_uKey, counting frames from 1: with 500 frames per key, key
    // 2 starts at 2 * 500 + 1 = 1001. A video that is not loaded is left alone, neither resumed
    // nor moved.
    if (!a_pVideo || !(a_pVideo->m_ui32Flags & IKVideo::eFlagLoaded))
    {
        return;
    }
    // FUIUpdateVideoKeyFrameWithPause may have paused the video in its last segment; without the
    // resume the new segment would stand still.
    if (a_pVideo->IsPlaying())
    {
        a_pVideo->Resume();
    }
    // Worked out in 64 bits, so a large key cannot wrap round to a low frame; past the 32-bit
    // range the target is held at the highest value.
    uint64_t const u64Frame = uint64_t(a_uKey) * a_uFrames + 1;
    a_pVideo->ForceGotoFrame(u64Frame > UINT32_MAX ? UINT32_MAX : unsigned(u64Frame));
}

// Keeps the video looping inside one segment. Key 2 of 500 frames covers 1001 to 1500: frame 1500
// is left alone, frame 1501 jumps back to 1001. A frame before the start is not corrected here;
// reaching the segment is the work of FUIStartVideoKeyFrame.
void CKR5GameManager::FUIUpdateVideoKeyFrame(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey)
{
    if (!a_pVideo || !(a_pVideo->m_ui32Flags & IKVideo::eFlagLoaded))
    {
        return;
    }
    uint64_t const u64Current = a_pVideo->GetCurVideoFrame();
    uint64_t const u64Count = a_pVideo->GetVideoFrameNb();
    uint64_t const u64Start = uint64_t(a_uKey) * a_uFrames + 1;
    // The last frame of the video also loops, for a segment the video is too short to finish. A
    // count of 0 is left out, or a video that answers frame 0 of 0 would jump on every update.
    if (u64Current >= u64Start + a_uFrames || (u64Count != 0 && u64Current == u64Count))
    {
        a_pVideo->ForceGotoFrame(u64Start > UINT32_MAX ? UINT32_MAX : unsigned(u64Start));
    }
}

// Lets a segment play to its middle and holds it there. With 10 frames per key, key 3 has its mark
// at 5 + 30 + 1 = 36: frame 36 still plays, frame 37 pauses. An odd length rounds its half down.
void CKR5GameManager::FUIUpdateVideoKeyFrameWithPause(IKVideo* a_pVideo, unsigned a_uFrames, unsigned a_uKey)
{
    if (!a_pVideo || !(a_pVideo->m_ui32Flags & IKVideo::eFlagLoaded))
    {
        return;
    }
    uint64_t const u64Pause = uint64_t(a_uFrames / 2) + uint64_t(a_uFrames) * a_uKey + 1;
    // Past the mark, Pause is sent again on every update, until a jump brings the frame back.
    if (a_pVideo->GetCurVideoFrame() > u64Pause)
    {
        a_pVideo->Pause();
    }
}

// Looks for the caption whose frame range holds a_uFrame, both ends included, and falls back to
// the default text when none does.
uint32_t CKR5GameManager::GetTipsBonusHelpCaption(unsigned a_uFrame) const
{
    // From the last entry to the first, and the first match wins: where ranges overlap, the higher
    // index decides. Turning the loop round would change the text of the shared frames.
    for (unsigned u = std::size(m_aTipsBonusHelpCaptions); u-- > 0;)
    {
        SR5HelpCaption const& r = m_aTipsBonusHelpCaptions[u];
        if (r.m_uFirstFrame <= a_uFrame && a_uFrame <= r.m_uLastFrame)
        {
            return r.m_uTextId;
        }
    }
    return c_uDefaultCaptionTextId;
}

// Dead lasts as long as this is true. The class is checked before the cast, so a hook of another
// class counts as not active, as a missing one does.
bool CKR5GameManager::IsDeathHookActive() const
{
    return m_pDeathHook && m_pDeathHook->IsKindOfClass(IKR5DeathHook::c_uIdent) &&
           static_cast<IKR5DeathHook const*>(m_pDeathHook)->IsDeathFxActive();
}

// Sends one message through all level objects that are groups, from the last entry to the first,
// then through the boss group. Dead uses it on both enter and leave.
void CKR5GameManager::SendToLevelGroups(unsigned short a_u16Id)
{
    for (unsigned u = std::size(m_apLevelObjects); u-- > 0;)
    {
        if (IKBaseGroup* pGroup = R5StGroup(m_apLevelObjects[u]))
        {
            R5StSendToGroupTree(pGroup, a_u16Id);
        }
    }
    if (IKBaseGroup* pBoss = R5StGroup(m_pBossGroup))
    {
        R5StSendToGroupTree(pBoss, a_u16Id);
    }
}

// ---- Opening (0): the out-of-game main menu -------------------------------------------------

uint8_t CKR5GameManager::UpdateStateOpening(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKR5FlashMenuOutGame* pMain = m_pFlashMenuOutGame;
    // The meaning of a_u8State follows the event, in this state as in the others: on enter it is
    // the state come from, on leave the state gone to, and on update the current state. An update
    // returns the state to be in next, so returning a_u8State means staying.
    if (a_eEvent == eStateEnter)
    {
        // The help, the post cards and the souvenir videos leave this interface running, so on the
        // way back it must not be started a second time.
        if (R5StValid(pMain) && !R5StRunning(pMain))
        {
            pMain->StartInterface();
        }
        static char const* const s_aszOpening[] = {"BtnMainUI_StartMainUI", "BtnMainUI_StartGameUI",
                                                   "BtnMainUI_StartSouvenirUI"};
        // As unsigned, a negative opening state becomes a large number and fails the same bound
        // test; then no message is posted.
        unsigned const uOpening = unsigned(m_eMenuOutGameOpeningState);
        if (uOpening < std::size(s_aszOpening))
        {
            R5StPost(pMain, s_aszOpening[uOpening]);
        }
        // Just the title menu may start a demo by itself; under the other opening states the idle
        // time is held at 0.
        m_bAttractAllowed = m_eMenuOutGameOpeningState == eMenuOpeningTitle;
        m_fIdleTime = 0.0f;
        // Both flags belong to one stay in the menu. Left set, the next stay would count the
        // attract as begun and take a demo without its interface being ready.
        m_u32RequestFlags &= ~(R5GMFlag::c_u32AttractStarted | R5GMFlag::c_u32DemoReady);
        CKSound* pMusic = R5StMenuMusic(pMain);
        // Music that is still active comes from a leave that did not stop it, such as the one to
        // the help, and is not started again.
        if (pMusic && !pMusic->IsActive() && !(pMusic->GetFlags() & CKSound::eFlagLoop))
        {
            pMusic->Play(0.0f);
        }
        if (m_pMenuVideo)
        {
            // The help pauses this video instead of stopping it, so on return it goes on from
            // where it stood.
            if (m_pMenuVideo->IsPlaying())
            {
                m_pMenuVideo->Resume();
            }
            else
            {
                R5StPlay(m_pMenuVideo);
            }
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // The colour effect is switched off and the host is given transparent white whatever the
        // next state is, so no tint follows the player out of the menu.
        if (CColorizedScreenFx* pFx = CColorizedScreenFx::Find())
        {
            pFx->SetActive(false);
        }
        if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
        {
            pHost->UpdateScreenColorization(CColorizedScreenFx::c_TransparentWhite);
        }
        CKSound* pMusic = R5StMenuMusic(pMain);
        // What keeps running depends on the destination. The help keeps interface and music and
        // pauses the video; the post cards keep interface and music but stop the video; a souvenir
        // video keeps just the interface. Elsewhere all three stop. The enter branch relies on
        // this when it tests what still runs.
        switch (a_u8State)
        {
        case eR5GMTipsBonusHelp:
            if (m_pMenuVideo)
            {
                m_pMenuVideo->Pause();
            }
            break;
        case eR5GMPostCardSouvenir: R5StStop(m_pMenuVideo); break;
        case eR5GMVideoSouvenir:
            if (pMusic)
            {
                pMusic->Stop();
            }
            R5StStop(m_pMenuVideo);
            break;
        default:
            if (pMain)
            {
                pMain->StopInterface();
            }
            if (pMusic)
            {
                pMusic->Stop();
            }
            R5StStop(m_pMenuVideo);
            break;
        }
        return a_u8State;
    }
    R5StKeepBackgroundBlack();
    // The same key index drives both videos, each looping its own segment.
    FUIUpdateVideoKeyFrame(m_pHitsVideo, c_uHitsKeyFrames, m_uKeyFrameIndex);
    FUIUpdateVideoKeyFrame(m_pCharactersVideo, c_uHitsKeyFrames, m_uKeyFrameIndex);
    // Resetting here means the delay starts from zero once the attract is allowed and the
    // interface is valid, not from time gathered before.
    if (!R5StValid(pMain) || !m_bAttractAllowed)
    {
        m_fIdleTime = 0.0f;
        return a_u8State;
    }
    // Once the attract has begun, the idle time is neither added to nor reset, so it stays past
    // the delay while the interface gets ready, and a pressed action no longer sets it back.
    if (!(m_u32RequestFlags & R5GMFlag::c_u32AttractStarted))
    {
        m_fIdleTime += R5StRealStep(a_pTime);
        CKInputDico const* pDico = R5StFlashManagerDico();
        // Any one of the sixteen actions clears the time, including the step just added for this
        // frame.
        for (int i = 15; i >= 0; --i)
        {
            if (R5StAction(pDico, uint8_t(i)))
            {
                m_fIdleTime = 0.0f;
                break;
            }
        }
    }
    // Reaching the delay exactly is enough: with a delay of 2 s, 1.5 s and then 0.5 s start the
    // attract in that second frame.
    if (m_fIdleTime < m_fAttractDelay)
    {
        return a_u8State;
    }
    // The flag makes this a single post, although the update passes here each frame while it
    // waits.
    if (!(m_u32RequestFlags & R5GMFlag::c_u32AttractStarted))
    {
        m_u32RequestFlags |= R5GMFlag::c_u32AttractStarted;
        R5StPost(pMain, "BtnMainUI_StartVideo");
    }
    if (m_u32RequestFlags & R5GMFlag::c_u32DemoReady)
    {
        // Set before the state changes, because the enter of Video takes its video from
        // m_pNextVideo. Without a demo the menu simply stays.
        m_pNextVideo = static_cast<IKVideo*>(GetNextDemoVideo());
        if (m_pNextVideo)
        {
            return eR5GMVideo;
        }
    }
    return a_u8State;
}

// ---- Video (1): press-start, demo and menu videos, full screen --------------------------------

uint8_t CKR5GameManager::UpdateStateVideo(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_u8VideoReturnState = a_u8State;
        // The order matters: the current video has to be kept before it is replaced, as the end of
        // a demo looks at it to find out whether press start came before.
        m_pPreviousVideo = m_pCurrentVideo;
        m_pCurrentVideo = m_pNextVideo;
        // Entering without a video is allowed; the next update then goes to Opening.
        if (!m_pCurrentVideo)
        {
            return a_u8State;
        }
        m_fIdleTime = 0.0f;
        R5StActivateInputConfig(0);
        R5StActivateInputConfig(1);
        R5StPlay(m_pCurrentVideo);
        // The press-start video has the main interface over it; a demo plays without one, which is
        // why the leave branch asks whether it runs.
        if (m_pCurrentVideo == m_pPressStartVideo && m_pFlashMenuOutGame)
        {
            m_pFlashMenuOutGame->StartInterface();
            R5StPost(m_pFlashMenuOutGame, "BtnMainUI_StartPressStartUI");
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        R5StStop(m_pCurrentVideo);
        if (R5StRunning(m_pFlashMenuOutGame))
        {
            m_pFlashMenuOutGame->StopInterface();
        }
        return a_u8State;
    }
    if (!m_pCurrentVideo)
    {
        return eR5GMOpening;
    }
    R5StKeepBackgroundBlack();
    // Video again within this state: its own exit and enter, the return state
    // becoming Video.
    auto const restart = [this, a_pTime]()
    {
        // Leave comes first, while m_pCurrentVideo is still the old video to stop; enter then
        // takes over m_pNextVideo, which the caller must have set. The idle time restarts at 0
        // when there is a video.
        UpdateStateVideo(a_pTime, eStateLeave, eR5GMVideo);
        UpdateStateVideo(a_pTime, eStateEnter, eR5GMVideo);
    };
    if (m_pCurrentVideo == m_pPressStartVideo)
    {
        m_fIdleTime += R5StRealStep(a_pTime);
        // Press start does not watch the playing flag or the skip action; time alone moves it on.
        // If no demo is found, the restart leaves no current video and the next update goes to
        // Opening.
        if (m_fIdleTime >= m_fPressStartDuration)
        {
            m_pNextVideo = static_cast<IKVideo*>(GetNextDemoVideo());
            restart();
        }
        return a_u8State;
    }
    // A demo or menu video ends by itself or by action 0 of the game manager's own dictionary.
    if (m_pCurrentVideo->IsPlaying() && !R5StAction(m_pInputDico, 0))
    {
        return a_u8State;
    }
    // Both conditions are needed: the video was started from within this state, and the one before
    // it was press start. So press start and demos take turns, while a demo started from the menu
    // goes back to Opening.
    if (m_u8VideoReturnState == eR5GMVideo && m_pPreviousVideo == m_pPressStartVideo)
    {
        m_pNextVideo = m_pPressStartVideo;
        restart();
        return a_u8State;
    }
    return eR5GMOpening;
}

// ---- Logos (2) ------------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateLogos(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    // Only the first logo is ever played.
    IKVideo* pLogo = m_vLogoVideos.m_u32Count != 0 ? m_vLogoVideos[0] : nullptr;
    if (a_eEvent == eStateEnter)
    {
        R5StPlay(pLogo);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        R5StStop(pLogo);
        return a_u8State;
    }
    // Without a logo the state ends at its first update instead of waiting for a video that cannot
    // finish.
    if (!pLogo)
    {
        return eR5GMIdle;
    }
    R5StKeepBackgroundBlack();
    // The playing flag is the sole end condition; there is no skip here.
    return pLogo->IsPlaying() ? a_u8State : uint8_t(eR5GMIdle);
}

// ---- OnBoot (3) -----------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateOnBoot(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_u32RequestFlags |= R5GMFlag::c_u32BootWait;
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        return a_u8State;
    }
    // One frame passes before the card is checked.
    if (m_u32RequestFlags & R5GMFlag::c_u32BootWait)
    {
        // The first update just clears the flag and stays; the checks below start with the second.
        m_u32RequestFlags &= ~R5GMFlag::c_u32BootWait;
        return a_u8State;
    }
    // Tested anew on each update, so the state waits here until there is a game structure and the
    // menu level is the current one.
    if (!m_pGameStructure || !IsMenuLevel())
    {
        return a_u8State;
    }
    // Runs once per stay, since both results below leave the state.
    OnBootDoMCDisplayMessage();
    CLocManager const* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    unsigned const uLanguages = pLoc ? pLoc->m_ui16NbLanguages : 0;
    // The language screen is for the case where there is a choice and none was made: option -1
    // with at least 2 languages. With one language, a missing language manager (counted as 0) or a
    // known option, the logos follow.
    return m_i32OptionsLanguage != -1 || uLanguages < 2 ? uint8_t(eR5GMLogos) : uint8_t(eR5GMLanguageUI);
}

// ---- LanguageUI (4) -------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateLanguageUI(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKR5FlashMenuOutGame* pMain = m_pFlashMenuOutGame;
    if (a_eEvent == eStateEnter)
    {
        if (pMain)
        {
            // Started before the message below is posted to it.
            pMain->StartInterface();
        }
        R5StPost(pMain, "BtnMainUI_StartLanguageUI");
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        if (pMain)
        {
            pMain->StopInterface();
        }
        return a_u8State;
    }
    // Without the main interface nobody could choose, so the state gives up at once instead of
    // waiting for the flag.
    return !pMain || (m_u32RequestFlags & R5GMFlag::c_u32LanguageChosen) ? uint8_t(eR5GMIdle) : a_u8State;
}

// ---- VideoSouvenir (5) ----------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateVideoSouvenir(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_pCurrentVideo = m_pNextVideo;
        if (m_pCurrentVideo)
        {
            bool const bSeen = (m_pCurrentVideo->m_ui32Flags & c_u32SouvenirSeenFlag) != 0;
            // Clears the saved bit before setting it again, so a value kept from an earlier video
            // cannot leak into this one.
            m_u32RequestFlags = (m_u32RequestFlags & ~R5GMFlag::c_u32SouvenirSeenSaved) |
                                (bSeen ? R5GMFlag::c_u32SouvenirSeenSaved : 0);
            m_pCurrentVideo->m_ui32Flags |= c_u32SouvenirSeenFlag;
            R5StPlay(m_pCurrentVideo);
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        if (m_pCurrentVideo)
        {
            // Stopping leaves m_pCurrentVideo as it is, so the flag can still be restored on the
            // same video just below.
            m_pCurrentVideo->StopVideo();
            bool const bSeen = (m_u32RequestFlags & R5GMFlag::c_u32SouvenirSeenSaved) != 0;
            // Just the borrowed bit changes; the video's other flags keep what they became during
            // playback.
            m_pCurrentVideo->m_ui32Flags =
                (m_pCurrentVideo->m_ui32Flags & ~c_u32SouvenirSeenFlag) | (bSeen ? c_u32SouvenirSeenFlag : 0);
        }
        return a_u8State;
    }
    // The interface's quit buttons leave the state.
    if ((!m_pCurrentVideo || !m_pCurrentVideo->IsPlaying()) && R5StValid(m_pFlashMenuOutGame))
    {
        // Both messages go out on each update once the video is not playing, until the state is
        // changed from outside; this function does not return another state itself.
        m_pFlashMenuOutGame->PostMessageOut("BtnVideoUI_QuitVideo");
        m_pFlashMenuOutGame->PostMessageOut("BtnBonusUI_QuitTrailer");
    }
    R5StKeepBackgroundBlack();
    return a_u8State;
}

// ---- PostCardSouvenir (6) -------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStatePostCardSouvenir(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_pCurrentVideo = m_pNextVideo;
        if (m_pCurrentVideo)
        {
            R5StActivateInputConfig(1);
            // Only key frame 0 reports the start (mode 1).
            m_pCurrentVideo->PlayVideo(c_uPostCardKeyFrames * m_uKeyFrameIndex + 1, true);
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // Stop the video, tell the interface that the card was closed, then refresh the post card
        // screen.
        R5StStop(m_pCurrentVideo);
        R5StPost(m_pFlashMenuOutGame, "BtnPostCardUI_QuitPostCard");
        FUIUpdatePostCardsUI();
        return a_u8State;
    }
    if (!m_pCurrentVideo)
    {
        return eR5GMOpening;
    }
    R5StKeepBackgroundBlack();
    // The shown card plays to the middle of its segment and stands there: card 0 pauses once past
    // frame 6.
    FUIUpdateVideoKeyFrameWithPause(m_pCurrentVideo, c_uPostCardKeyFrames, m_uKeyFrameIndex);
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    // The bound is tested before the array is read, as the forward step may ask for one card past
    // the end. Without a structure no card counts as bought.
    auto const bought = [pStructure](unsigned a_uCard)
    { return pStructure && a_uCard <= c_uLastPostCard && pStructure->m_abPostCardsBought[a_uCard] != 0; };
    CKInputDico const* pDico = R5StFlashManagerDico();
    if (R5StAction(pDico, 7) || R5StAction(pDico, 1))
    {
        ++m_uKeyFrameIndex;
        // Forward goes to the next card if that one is bought, and otherwise back to card 0. With
        // cards 0, 1, 2 and 5 bought, the step after 2 is 0, not 5.
        if (m_uKeyFrameIndex > c_uLastPostCard || !bought(m_uKeyFrameIndex))
        {
            m_uKeyFrameIndex = 0;
        }
    }
    else if (R5StAction(pDico, 6) || R5StAction(pDico, 0))
    {
        // Backwards from card 0, or from an index out of range, looks for the highest bought card;
        // any other card steps down by one.
        if (m_uKeyFrameIndex == 0 || m_uKeyFrameIndex > c_uLastPostCard)
        {
            unsigned uCard = c_uLastPostCard;
            // Ends at card 0 even if that one is not bought either, so the search has a result
            // with nothing bought.
            while (uCard != 0 && !bought(uCard))
            {
                --uCard;
            }
            m_uKeyFrameIndex = uCard;
        }
        else
        {
            --m_uKeyFrameIndex;
        }
    }
    else
    {
        return a_u8State;
    }
    // Reached just after a step. It also resumes the video, which the previous card may have left
    // paused at its middle.
    FUIStartVideoKeyFrame(m_pCurrentVideo, c_uPostCardKeyFrames, m_uKeyFrameIndex);
    return a_u8State;
}

// ---- Pause (7) ------------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStatePause(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        // The help opened from here leaves the pause interface running and the game paused, so
        // coming back must not ask for either again. Leaving makes the same exception, which keeps
        // one RequestResume to each RequestPause.
        if (a_u8State != eR5GMTipsBonusHelp)
        {
            if (m_pFlashMenuInGame)
            {
                m_pFlashMenuInGame->StartInterface();
            }
            R5StPost(m_pFlashMenuInGame, "BtnPauseUI_StartPauseUI");
            RequestPause();
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        if (a_u8State != eR5GMTipsBonusHelp)
        {
            if (m_pFlashMenuInGame)
            {
                m_pFlashMenuInGame->StopInterface();
            }
            RequestResume();
        }
        return a_u8State;
    }
    // The pause interface's resume button leaves the state.
    FUIUpdateVideoKeyFrame(m_pHitsVideo, c_uHitsKeyFrames, m_uKeyFrameIndex);
    return a_u8State;
}

// ---- InGame (8) -----------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateInGame(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    CKR5FlashInGame* pHud = m_pFlashInGame;
    if (a_eEvent == eStateEnter)
    {
        if (R5StValid(pHud))
        {
            pHud->StartInterface();
            pHud->ShowAll();
            // Tied to a valid HUD, as are the calls before it.
            TipsBonusStart();
        }
        if (R5StValid(m_pFlashInGameBoss))
        {
            m_pFlashInGameBoss->StartInterface();
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        // Pause and help lie over the game, so both HUDs stay up. The enter branch starts them
        // again on return all the same.
        if (a_u8State != eR5GMPause && a_u8State != eR5GMTipsBonusHelp)
        {
            if (pHud)
            {
                pHud->StopInterface();
            }
            if (m_pFlashInGameBoss)
            {
                m_pFlashInGameBoss->StopInterface();
            }
        }
        return a_u8State;
    }
    CVideoManager* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
    // Pausing needs a clock that is running and no full-screen video; a missing video manager
    // counts as no such video.
    if (R5StAction(m_pInputDico, 0) && a_pTime && a_pTime->GetState() == IKTime::eRunning &&
        !(pVideos && pVideos->IsFullScreenVideoRunning()))
    {
        return eR5GMPause;
    }
    if (R5StAction(m_pInputDico, 1))
    {
        if (!pHud)
        {
            return a_u8State;
        }
        pHud->ShowAll();
    }
    if (pHud)
    {
        // The player's health stays shown through the boss fights.
        if (IsBossFightOn())
        {
            pHud->ShowHealth();
        }
        TipsBonusUpdate();
        TipsBonusResetFlags();
        pHud->UpdateInGameUI();
    }
    return a_u8State;
}

// True when three things hold: the current stage is one of the boss stages, the boss group exists,
// and its first hook is a boss with life left.
bool CKR5GameManager::IsBossFightOn()
{
    CKGameStage const* pCurrent = m_pGameStructure ? m_pGameStructure->GetCurrentLevelGameStage() : nullptr;
    bool bBossStage = false;
    // The boss stages are the entries from c_uFirstBossStage to the end of the table. Without a
    // current stage the loop does not run, so an empty table entry cannot match it.
    for (unsigned u = c_uFirstBossStage; pCurrent && u < c_uLevelStageCount; ++u)
    {
        bBossStage = bBossStage || static_cast<CKGameStage const*>(m_apLevelStages[u]) == pCurrent;
    }
    IKBaseGroup* pBosses = bBossStage ? R5StGroup(m_pBossGroup) : nullptr;
    IKHook* pFirst = pBosses ? *pBosses->GetHookList() : nullptr;
    // Just the first hook of the group is asked. A null hook, or one that is no boss life, gives
    // null and so no fight.
    IKR5BossLife const* pBoss = dynamic_cast<IKR5BossLife const*>(pFirst);
    return pBoss && pBoss->GetCurrentLifePoint(0) != 0;
}

// ---- Dead (9) -------------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateDead(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    IKBaseGroup* pDeathGroup = R5StGroup(m_apLevelObjects[4]);
    // The cast needs no more than a hook here; whether it is the death hook's own class matters in
    // IsDeathHookActive alone.
    IKHook* pDeathHook = m_pDeathHook && m_pDeathHook->IsKindOfClass(eIdentIKHook)
                             ? static_cast<IKHook*>(m_pDeathHook)
                             : nullptr;
    CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
    if (a_eEvent == eStateEnter)
    {
        m_oDeathTrigger.Activate();
        // The groups hear of the death before the death hook is woken.
        SendToLevelGroups(c_u16MsgPlayerDied);
        if (pCore && pDeathHook)
        {
            pCore->KAwakeHook(pDeathHook, true, pDeathGroup);
        }
        if (CKSoundManager* pSounds = R5StSounds())
        {
            pSounds->SetSoundsVolumeToNull();
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        SendToLevelGroups(c_u16MsgDeathEnded);
        // Put to sleep if still awake; a hook that already sleeps is left alone.
        if (pCore && pDeathHook && !(pDeathHook->m_u32Flags & eLifeAsleep))
        {
            pCore->KAwakeHook(pDeathHook, false, pDeathGroup);
        }
        if (CKSoundManager* pSounds = R5StSounds())
        {
            // Undoes the muting done on enter.
            pSounds->RestoreSoundVolume();
        }
        return a_u8State;
    }
    // Idle then restarts the level (the frame's death step).
    return IsDeathHookActive() ? a_u8State : uint8_t(eR5GMIdle);
}

// ---- TheEnd (10) ----------------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateTheEnd(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
        {
            // The spawn points are unlocked before the end game is launched.
            pHost->UnlockEverySpawnPoints();
            pHost->LaunchEndGameGs();
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        return a_u8State;
    }
    // The state lasts one update and then returns to the game. The opening state set here is for
    // the next visit to Opening, which then shows the game menu, not the title.
    m_eMenuOutGameOpeningState = eMenuOpeningGame;
    return eR5GMInGame;
}

// ---- TipsBonusHelp (11) ---------------------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateTipsBonusHelp(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        // Kept because the update and the leave both need to know where the help came from.
        m_u8TipsBonusHelpReturnState = a_u8State;
        // Just the game has to be paused and given the pause interface. From Pause both are
        // already in place, and from Opening the main interface shows the help.
        if (a_u8State == eR5GMInGame)
        {
            RequestPause();
            if (m_pFlashMenuInGame)
            {
                m_pFlashMenuInGame->StartInterface();
            }
            R5StPost(m_pFlashMenuInGame, "BtnPauseUI_StartTipBonus");
        }
        R5StPlay(m_pTipsBonusHelpVideo);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        R5StStop(m_pTipsBonusHelpVideo);
        // Decided by the state the help came from, not by the one it goes to, so the resume
        // matches the pause requested on enter.
        if (m_u8TipsBonusHelpReturnState == eR5GMInGame)
        {
            if (m_pFlashMenuInGame)
            {
                m_pFlashMenuInGame->StopInterface();
            }
            RequestResume();
        }
        return a_u8State;
    }
    // Without the help video, frame and count are both 0: the help ends now
    // unless it is held.
    unsigned const uFrame = m_pTipsBonusHelpVideo ? m_pTipsBonusHelpVideo->GetCurVideoFrame() : 0;
    unsigned const uCount = m_pTipsBonusHelpVideo ? m_pTipsBonusHelpVideo->GetVideoFrameNb() : 0;
    // The caption has to be looked up on the interface that is showing the help.
    CKR5FlashInterface* pInterface = m_u8TipsBonusHelpReturnState == eR5GMOpening
                                         ? static_cast<CKR5FlashInterface*>(m_pFlashMenuOutGame)
                                         : static_cast<CKR5FlashInterface*>(m_pFlashMenuInGame);
    if (CKFlashText* pCaption = pInterface ? pInterface->GetFlashText(c_szTipsBonusHelpCaption) : nullptr)
    {
        // Set before the end test, so the last frame also gets its caption.
        pCaption->SetTextId(int32_t(GetTipsBonusHelpCaption(uFrame)));
    }
    if (uFrame == uCount && !(m_u32RequestFlags & R5GMFlag::c_u32HelpHeld))
    {
        return m_u8TipsBonusHelpReturnState;
    }
    return a_u8State;
}

// ---- Idle (12): the parking state -----------------------------------------------------------

uint8_t CKR5GameManager::UpdateStateIdle(IKTime*, STATE_EVENT, uint8_t a_u8State)
{
    // Nothing here moves on: the way out of Idle is decided by whoever runs the states.
    return a_u8State;
}
