// What the in-game HUD shows and when: the element operations, the frame's
// hide timers, the lock queue, the potion pie, the numbered notifications of
// the Flash side, and the boss HUD. Every change also goes to the host's HUD.
#include <cmath>
#include <cstdio>

#include "Corlan2/K/KR5GameManager/CKR5ChallengeTimer.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

// Keeps the HUD's elements as hidden bits in one flag word and posts the named Flash messages
// below, usually when a bit changes. RetrieveFUIObjects must run first, because Post finds its
// message by this table's index, so the names must stand in EMessage order. Game calls store an
// element's state and hide time, and UpdateInGameUI hides what is due frame by frame. The Flash
// side answers through WarnMessageIn, which writes text variables, fires particle bursts and
// returns states to idle. The boss HUD at the end keeps a health bit of its own and posts by name.
char const* const CKR5FlashInGame::s_aszMessageNames[eMsgCount] = {
    "BtnInGameUI_ShowHealth",      "BtnInGameUI_HideHealth",      "BtnInGameUI_ShowHelmets",
    "BtnInGameUI_HideHelmets",     "BtnInGameUI_ShowMultipliers", "BtnInGameUI_HideMultipliers",
    "BtnInGameUI_ShowLock",        "BtnInGameUI_HideLock",        "BtnInGameUI_ShowPotion",
    "BtnInGameUI_HidePotion",      "BtnInGameUI_ShowFlame",       "BtnInGameUI_HideFlame",
    "BtnInGameUI_ShowContextualAction", "BtnInGameUI_HideContextualAction", "BtnInGameUI_LockChange",
    "BtnInGameUI_LockChangeCombo", "BtnInGameUI_WithdrawHelmet",  "BtnInGameUI_ShowTimer",
    "BtnInGameUI_HideTimer",       "BtnTipBonusUI_Show",          "BtnTipBonusUI_ShowCombination",
    "BtnTipBonusUI_HideCombination", "BtnTipBonusUI_HideFailed",  "BtnTipBonusUI_HidePassed",
};

namespace
{
// Seconds of m_fTime; the helmets use the same span as the health.
constexpr float c_fHealthShown = 5.0f;
constexpr float c_fFlameShown = 3.0f;
// Has two uses: the longest wait for the Flash side to finish a lock message, and the time the
// last lock value stays before the lock hides.
constexpr float c_fLockStep = 3.0f;
constexpr float c_fStartSoundLength = 2.0f;
constexpr float c_fDiamondTextShown = 4.0f;
// Counted on m_fHudClock, unlike the spans above, so time spent with the HUD hidden or the game
// stopped does not use it up.
constexpr float c_fMultipliersShown = 20.0f;
// The blink covers the end of the 20 s, so it starts 15 s after the last showing.
constexpr float c_fMultipliersBlink = 5.0f;
constexpr uint32_t c_u32OneShot = 1u << 7;  // a particle node's single-burst bit
// These four are positions in the manager's m_auTextIds, which holds the localisation variable
// ids, and are not ids themselves.
constexpr unsigned c_uVarMoney = 0;
constexpr unsigned c_uVarMultiplier = 1;
constexpr unsigned c_uVarLockLast = 2;
constexpr unsigned c_uVarLockShown = 3;

// The host's HUD; a bare engine may run without one, and then nobody is told.
qIZ4HudCallback* R5Hud()
{
    return qCZ4HudBridge::GetHudCallback();
}

// Gives the game time of this frame, or 0 when there is no clock or it is not running. Adding the
// result to m_fHudClock is therefore enough to freeze that clock during a pause.
float R5HudFrameStep()
{
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    return pTime && pTime->GetState() == IKTime::eRunning ? pTime->GetDelta(IKTime::eGame) : 0.0f;
}

bool R5HudClockRuns()
{
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    return pTime && pTime->GetState() == IKTime::eRunning;
}
}  // namespace

// Checks the kind before the cast, since another game manager may be registered. The result is
// null then, and also without yellow pages, so callers have to test it.
CKR5GameManager* CKR5FlashInGame::Manager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}

// ---- Plumbing ------------------------------------------------------------------------------

void CKR5FlashInGame::RetrieveFUIObjects()
{
    // An object that is absent or of another kind leaves null in its slot, and Post then skips
    // that message.
    for (uint32_t i = 0; i < eMsgCount; ++i)
    {
        m_apMessages[i] =
            KReferenceOfKind<CKFlashMessageOut>(GetFlashObject(s_aszMessageNames[i]), CKFlashMessageOut::c_uIdent);
    }
    char szName[64];
    // The Flash names count from 1 and the slots from 0: Hit3 goes to slot 2.
    for (unsigned n = c_uTipsHits; n >= 1; --n)
    {
        std::snprintf(szName, sizeof szName, "/grInGameUI_TipBonus/grTipBonusUI_Hit%u/", n);
        m_apTipsAnimations[n - 1] = GetFlashAnimation(szName);
        std::snprintf(szName, sizeof szName, "tip%u", n);
        m_apTipsTexts[n - 1] = GetFlashText(szName);
    }
    // The two slots after the hits hold the switch and the combo animation, so the animation array
    // needs c_uTipsHits + 2 places.
    m_apTipsAnimations[c_uTipsHits] = GetFlashAnimation("/grInGameUI_TipBonus/grTipBonusUI_HitSwitch/");
    m_apTipsAnimations[c_uTipsHits + 1] = GetFlashAnimation("/grInGameUI_TipBonus/grTipsBonusUI_ComboAnim/");
    for (unsigned n = c_uTipsComboTexts; n >= 1; --n)
    {
        std::snprintf(szName, sizeof szName, "combo%u", n);
        // Combo texts follow the hit texts in the same array: combo4 lands in slot c_uTipsHits +
        // 3.
        m_apTipsTexts[c_uTipsHits + n - 1] = GetFlashText(szName);
    }
    m_pTimerAnimation = GetFlashAnimation("/grInGameUI_Timer/corde/");
}

// The bound is the number of hits and not the array's size, so a hit number past the end gives
// null instead of the switch animation stored behind the hits.
CKFlashAnimation* CKR5FlashInGame::GetTipsBonusHitState(unsigned a_uHit) const
{
    return a_uHit < c_uTipsHits ? m_apTipsAnimations[a_uHit] : nullptr;
}

CKFlashText* CKR5FlashInGame::GetTipsBonusHitText(unsigned a_uHit) const
{
    return a_uHit < c_uTipsHits ? m_apTipsTexts[a_uHit] : nullptr;
}

// Takes a number from 0 within the combo texts and adds the offset that RetrieveFUIObjects used.
CKFlashText* CKR5FlashInGame::GetTipsBonusComboHitText(unsigned a_uHit) const
{
    return a_uHit < c_uTipsComboTexts ? m_apTipsTexts[c_uTipsHits + a_uHit] : nullptr;
}

void CKR5FlashInGame::Post(EMessage a_eMessage) const
{
    if (CKFlashMessageOut* pMessage = m_apMessages[a_eMessage])
    {
        pMessage->PostFlashMessage();
    }
}

// Unhides the pair's particle node and starts its emitter for a single burst. While the HUD must
// be hidden the burst is dropped and not kept for later; a pair without a particle node does
// nothing.
void CKR5FlashInGame::FireBurst(uint32_t a_uPair) const
{
    CParticlesNodeFx* pBurst = KReferenceOfKind<CParticlesNodeFx>(m_aPairs[a_uPair].m_pNode, CParticlesNodeFx::c_uIdent);
    if (!pBurst || InGameUIMustBeHidden())
    {
        return;
    }
    pBurst->m_ui32Flags &= ~(uint32_t(CSGLeaf::eFlagHidden) | c_u32OneShot);
    pBurst->m_ui32Flags |= c_u32OneShot;
    pBurst->ActivateEmitter(true);
}

// Goes from the entry to the manager's text id and from there to the localisation variable.
// Without a manager or a localisation manager nothing is written.
void CKR5FlashInGame::SetTextVariable(unsigned a_uEntry, uint32_t a_u32Value) const
{
    CKR5GameManager const* pManager = Manager();
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    if (pManager && pLoc)
    {
        pLoc->SetVarValue(pManager->m_auTextIds[a_uEntry], a_u32Value);
    }
}

// Changes the opacity and keeps the text white. The value is cut to 8 bits, so it has to lie in 0
// to 255.
void CKR5FlashInGame::SetMultiplierAlpha(uint32_t a_u32Alpha) const
{
    if (CText2d* pText = KReferenceOfKind<CText2d>(m_aPairs[ePairMultiplierText].m_pNode, CText2d::c_uIdent))
    {
        pText->SetColor(CColor{255, 255, 255, uint8_t(a_u32Alpha)});
    }
}

// ---- Life -------------------------------------------------------------------------------------

void CKR5FlashInGame::InitializeUI()
{
    // Bits in the kept mask survive and the initial bits are forced on; what is in neither is
    // cleared. The flame's bit is a kept one, so a flame left shown stays shown until the next
    // frame, where its hide time of 0 takes it away.
    m_ui32Flags = (m_ui32Flags & c_u32KeptOnInitialize) | c_u32InitialFlags;
    m_fHealthHideTime = m_fHelmetsHideTime = m_fMultipliersHideTime = m_fLockHideTime = 0.0f;
    m_fFlameHideTime = m_fStartSoundStopTime = m_fDiamondTextHideTime = 0.0f;
    // Never means that no wait for the lock is running; a 0 here would count as already due.
    m_fLockReadyTime = c_fNeverTime;
    m_fHudClock = 0.0f;
    m_u32LockCount = 0;
    // The states must be idle before the call for 181 below, or that call would fire a helmet
    // burst left over from the last game.
    m_eHealthState = m_eHelmetsState = m_eMultipliersState = m_eLockState = eObjectIdle;
    // The switch in WarnMessageIn has no case for 180, so in this class the call changes nothing,
    // while 181 writes the money text.
    WarnMessageIn(180);
    WarnMessageIn(181);
}

void CKR5FlashInGame::Start()
{
    CKR5FlashInterface::Start();
    InitializeUI();
}

void CKR5FlashInGame::Restart()
{
    CKR5FlashInterface::Restart();
    InitializeUI();
}

void CKR5FlashInGame::StartInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->StartInterface(true);
    }
}

void CKR5FlashInGame::PauseInterface()
{
    CKR5FlashInterface::PauseInterface();
    // The diamond text is switched off directly, apart from the base class's pause.
    // UpdateDiamondText turns it on again in a later frame if its time has not run out.
    if (m_pDiamondHelmetText)
    {
        m_pDiamondHelmetText->Disable();
    }
}

void CKR5FlashInGame::StopInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->StopInterface(true);
    }
    if (m_pDiamondHelmetText)
    {
        m_pDiamondHelmetText->Disable();
    }
}

// Passes on the base class's answer, whether the visibility really changed. Showing a HUD that is
// already shown must not reach the loop below, which would hide nodes in use.
bool CKR5FlashInGame::ShowUI(bool a_bShow)
{
    bool const bChanged = CKR5FlashInterface::ShowUI(a_bShow);
    if (bChanged && a_bShow)
    {
        // The HUD comes back with its nodes hidden, so effects from before do not reappear.
        // FireBurst and ChallengeTimerUpdate unhide their own nodes when they need them.
        for (SCompAttObj const& rPair : m_aPairs)
        {
            // Particle nodes are handled first because hiding alone is not enough for them: the
            // particles still alive have to be removed too.
            if (CParticlesNodeFx* pParticles = KReferenceOfKind<CParticlesNodeFx>(rPair.m_pNode, CParticlesNodeFx::c_uIdent))
            {
                pParticles->KillParticlesStillAlive();
                pParticles->m_ui32Flags |= CSGLeaf::eFlagHidden;
            }
            else if (CNode* pNode = KReferenceOfKind<CNode>(rPair.m_pNode, CNode::c_uIdent))
            {
                pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
            }
        }
    }
    if (!a_bShow && m_pDiamondHelmetText)
    {
        CKR5GameManager const* pManager = Manager();
        // During running play the diamond text outlives the hidden HUD and ends on its own timer;
        // in other states it goes at once.
        if (!(pManager && pManager->GetCurrentState() == eR5GMInGame && R5HudClockRuns()))
        {
            m_pDiamondHelmetText->Disable();
        }
    }
    return bChanged;
}

unsigned CKR5FlashInGame::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    unsigned const uBase = CKR5FlashInterface::MessageProc(a_u16Id, a_pData);
    // Of the acknowledgements only entry 1 counts, the answer to a passed tips bonus. The data is
    // read back as an IKSerializable pointer, so the sender must have passed that very address.
    if (a_u16Id == c_u16MessageIn && a_pData && m_apAcknowledgements[1] &&
        static_cast<IKSerializable*>(a_pData) == m_apAcknowledgements[1])
    {
        m_ui32Flags &= ~eFlagTipsPassedUnacknowledged;
    }
    // Results 0, 2 and 3 of the base class pass through and anything else becomes 1; a 5, for
    // example, is returned as 1.
    return uBase == 0 || uBase == 2 || uBase == 3 ? uBase : 1;
}

// ---- Elements ----------------------------------------------------------------------------------

void CKR5FlashInGame::ShowHealth()
{
    // Moves the hide time on each call, even when nothing is posted: a call at 2.75 s keeps the
    // health until 7.75 s.
    m_fHealthHideTime = m_fTime + c_fHealthShown;
    // A hidden element is posted once and its bit cleared. If it is already shown, a message goes
    // out only for a state that is not idle.
    if (m_ui32Flags & eFlagHealthHidden)
    {
        m_ui32Flags &= ~eFlagHealthHidden;
        Post(eMsgShowHealth);
    }
    else if (m_eHealthState != eObjectIdle)
    {
        Post(eMsgShowHealth);  // replays the gain or loss
    }
}

// The state has to be stored first, because ShowHealth reads it to decide whether an already shown
// health is posted again.
void CKR5FlashInGame::UpdateHealth(EObjectState a_eState)
{
    m_eHealthState = a_eState;
    ShowHealth();
}

void CKR5FlashInGame::HideHealth()
{
    if (!(m_ui32Flags & eFlagHealthHidden))
    {
        m_ui32Flags |= eFlagHealthHidden;
        Post(eMsgHideHealth);
    }
}

void CKR5FlashInGame::ShowHelmets()
{
    m_fHelmetsHideTime = m_fTime + c_fHealthShown;
    if (m_ui32Flags & eFlagHelmetsHidden)
    {
        m_ui32Flags &= ~eFlagHelmetsHidden;
        Post(eMsgShowHelmets);
    }
    else if (m_eHelmetsState != eObjectIdle)
    {
        // Repeats the message for a gain or loss; notification 181 returns the state to idle and
        // ends the repeats.
        Post(eMsgShowHelmets);
    }
}

void CKR5FlashInGame::UpdateHelmets(EObjectState a_eState)
{
    m_eHelmetsState = a_eState;
    ShowHelmets();
}

void CKR5FlashInGame::HideHelmets()
{
    if (!(m_ui32Flags & eFlagHelmetsHidden))
    {
        m_ui32Flags |= eFlagHelmetsHidden;
        Post(eMsgHideHelmets);
    }
}

void CKR5FlashInGame::WithdrawHelmets()
{
    // With a decreased state ShowHelmets posts whether the helmets were hidden or shown, so the
    // withdraw message always follows a show message.
    m_eHelmetsState = eObjectDecreased;
    ShowHelmets();
    Post(eMsgWithdrawHelmet);
}

void CKR5FlashInGame::ShowAll()
{
    ShowHealth();
    ShowHelmets();
}

void CKR5FlashInGame::HideAll()
{
    HideHealth();
    HideHelmets();
}

void CKR5FlashInGame::ShowMultipliers()
{
    // Measured on the HUD clock: shown at 3 s, the multipliers hide at 23 s of that clock.
    m_fMultipliersHideTime = m_fHudClock + c_fMultipliersShown;
    // A new showing may interrupt a blink, so the text gets its full opacity back.
    SetMultiplierAlpha(255);
    // Current value and target both start at 255 with a speed of 1000 per second. The first
    // blinking frame therefore finds the target reached and turns towards 0.
    m_oMultiplierBlink = {255.0f, 1000.0f, 255.0f};
    if (m_ui32Flags & eFlagMultipliersHidden)
    {
        m_ui32Flags &= ~eFlagMultipliersHidden;
        Post(eMsgShowMultipliers);
    }
    else if (m_eMultipliersState != eObjectIdle)
    {
        Post(eMsgShowMultipliers);
    }
    // The helmets appear together with the multipliers, and UpdateInGameUI keeps them as long as
    // the multipliers show.
    ShowHelmets();
    CKR5GameManager const* pManager = Manager();
    SetTextVariable(c_uVarMultiplier, pManager ? pManager->ExtPlayerGetMultipliers() : 0);
}

void CKR5FlashInGame::UpdateMultipliers(EObjectState a_eState)
{
    m_eMultipliersState = a_eState;
    ShowMultipliers();
}

// Hiding is more than display: it also resets the player's multiplier. The early return keeps a
// call on hidden multipliers from doing that reset.
void CKR5FlashInGame::HideMultipliers()
{
    if (m_ui32Flags & eFlagMultipliersHidden)
    {
        return;
    }
    m_ui32Flags |= eFlagMultipliersHidden;
    Post(eMsgHideMultipliers);
    if (CKR5GameManager* pManager = Manager())
    {
        pManager->ExtPlayerResetMultiplier();
    }
}

void CKR5FlashInGame::ShowPotion()
{
    // The host hears every call, even for a potion that is already shown, while the Flash message
    // waits for a change of the bit. The flame, the challenge timer and the tips combination work
    // the same way.
    R5Hud()->OnKShowPotion();
    if (m_ui32Flags & eFlagPotionHidden)
    {
        m_ui32Flags &= ~eFlagPotionHidden;
        Post(eMsgShowPotion);
    }
}

void CKR5FlashInGame::HidePotion()
{
    R5Hud()->OnKHidePotion();
    if (!(m_ui32Flags & eFlagPotionHidden))
    {
        m_ui32Flags |= eFlagPotionHidden;
        Post(eMsgHidePotion);
    }
}

void CKR5FlashInGame::ShowFlame()
{
    R5Hud()->OnKShowFlame();
    // A repeated call prolongs the flame to 3 s from now without a second Flash message.
    m_fFlameHideTime = m_fTime + c_fFlameShown;
    if (m_ui32Flags & eFlagFlameHidden)
    {
        m_ui32Flags &= ~eFlagFlameHidden;
        Post(eMsgShowFlame);
    }
}

void CKR5FlashInGame::HideFlame()
{
    R5Hud()->OnKHideFlame();
    if (!(m_ui32Flags & eFlagFlameHidden))
    {
        m_ui32Flags |= eFlagFlameHidden;
        Post(eMsgHideFlame);
    }
}

// Puts the text in place before the show message is posted. Without a text node the element is
// still shown.
void CKR5FlashInGame::ShowContextualAction(int a_iTextId)
{
    if (CText2d* pText = KReferenceOfKind<CText2d>(m_aPairs[ePairContextualAction].m_pNode, CText2d::c_uIdent))
    {
        pText->Enable();
        if (pText->m_i32TextId == a_iTextId)
        {
            // The same text again: the host refreshes its copy (its variables may have changed).
            if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
            {
                pHost->OnText2dSetTextId(*pText, unsigned(a_iTextId));
            }
        }
        else
        {
            pText->SetTextId(unsigned(a_iTextId));
        }
    }
    ShowContextualAction();
}

void CKR5FlashInGame::ShowContextualAction()
{
    if (m_ui32Flags & eFlagContextualActionHidden)
    {
        m_ui32Flags &= ~eFlagContextualActionHidden;
        Post(eMsgShowContextualAction);
    }
}

void CKR5FlashInGame::HideContextualAction()
{
    if (m_ui32Flags & eFlagContextualActionHidden)
    {
        return;
    }
    if (CText2d* pText = KReferenceOfKind<CText2d>(m_aPairs[ePairContextualAction].m_pNode, CText2d::c_uIdent))
    {
        pText->Disable();
    }
    m_ui32Flags |= eFlagContextualActionHidden;
    Post(eMsgHideContextualAction);
}

// ---- Lock -----------------------------------------------------------------------------------------

void CKR5FlashInGame::ShowLock(unsigned int a_uValue)
{
    // A showing cancels a hide that an ended queue has already scheduled.
    m_fLockHideTime = 0.0f;
    m_ui32Flags &= ~eFlagLockHidden;
    // The end marker as value means show the lock as it is: the queue, the state and both text
    // variables stay untouched.
    if (a_uValue != c_u32LockEnd)
    {
        SetTextVariable(c_uVarLockLast, a_uValue);
        SetTextVariable(c_uVarLockShown, a_uValue);
        // Starts a new queue whose front is the value on display; values still waiting from before
        // are dropped.
        m_au32LockQueue[0] = a_uValue;
        m_u32LockCount = 1;
        m_eLockState = eObjectDecreased;
    }
    // The queue may not move while the show message plays. Notification 183 or 185 sets the bit
    // again, and if neither comes, the time below does it after 3 s.
    m_ui32Flags &= ~eFlagLockReady;
    m_fLockReadyTime = m_fTime + c_fLockStep;
    Post(eMsgShowLock);
    R5Hud()->OnKShowLock();
}

// Queues a value for a lock that ShowLock has opened. An empty queue takes nothing, and a value
// equal to the last queued is skipped: after 5, the calls 4, 4, 3 leave 5, 4, 3. The host hears
// the skipped ones too.
void CKR5FlashInGame::RefreshLockValue(unsigned int a_uValue)
{
    R5Hud()->OnKRefreshLockValue(a_uValue);
    m_fLockHideTime = 0.0f;
    // A full queue drops the new value: nothing may grow past its 250 places.
    if (m_u32LockCount != 0 && m_u32LockCount < c_uLockQueueSize && m_au32LockQueue[m_u32LockCount - 1] != a_uValue)
    {
        m_au32LockQueue[m_u32LockCount++] = a_uValue;
    }
}

// Immediate does not hide the lock at once. It replaces the waiting values by an end mark, and
// UpdateLockQueue then shows the last value for 3 s before it calls this method again with false.
void CKR5FlashInGame::HideLock(bool a_bImmediate)
{
    R5Hud()->OnKHideLock();
    if (a_bImmediate)
    {
        uint32_t const u32Last = m_u32LockCount != 0 ? m_au32LockQueue[m_u32LockCount - 1] : 0;
        // Two markers are needed because UpdateLockQueue drops the front before it looks at it:
        // from end, end, 2 the second marker comes to the front and 2 stays last.
        m_au32LockQueue[0] = c_u32LockEnd;
        m_au32LockQueue[1] = c_u32LockEnd;
        m_au32LockQueue[2] = u32Last;
        m_u32LockCount = 3;
        return;
    }
    m_fLockHideTime = 0.0f;
    m_ui32Flags |= eFlagLockHidden;
    m_ui32Flags &= ~eFlagLockReady;
    m_fLockReadyTime = m_fTime + c_fLockStep;
    m_eLockState = eObjectDecreased;
    Post(eMsgHideLock);
}

void CKR5FlashInGame::UpdateLockQueue()
{
    // A hide time of 0 stands for no hide scheduled, so it must be tested before the comparison.
    if (m_fLockHideTime != 0.0f && m_fTime >= m_fLockHideTime)
    {
        HideLock(false);
        return;
    }
    // The front is already on display, so a step needs a second entry as well as a ready lock.
    if (!(m_ui32Flags & eFlagLockReady) || m_u32LockCount < 2)
    {
        return;
    }
    for (uint32_t i = 1; i < m_u32LockCount; ++i)
    {
        m_au32LockQueue[i - 1] = m_au32LockQueue[i];
    }
    --m_u32LockCount;
    if (m_au32LockQueue[0] == c_u32LockEnd)
    {
        m_fLockHideTime = m_fTime + c_fLockStep;
        // After the shift the last value still stands at the end: end, end, 2 has become end, 2
        // with a count of 2, and entry 1 is the 2.
        SetTextVariable(c_uVarLockLast, m_au32LockQueue[m_u32LockCount - 1]);
        FireBurst(ePairLockEnd);
        // An empty queue stops further steps and makes RefreshLockValue ignore values until
        // ShowLock is called with one.
        m_u32LockCount = 0;
        return;
    }
    SetTextVariable(c_uVarLockShown, m_au32LockQueue[0]);
    m_ui32Flags &= ~eFlagLockReady;
    m_fLockReadyTime = m_fTime + c_fLockStep;
    m_eLockState = eObjectDecreased;
    CKR5GameManager const* pManager = Manager();
    Post(pManager && pManager->ExtPlayerIsUnderCombo() ? eMsgLockChangeCombo : eMsgLockChange);
}

// ---- Challenge timer and tips bonus ---------------------------------------------------------------

void CKR5FlashInGame::ShowChallengeTimer()
{
    R5Hud()->OnKShowChallengeTimer();
    if (m_ui32Flags & eFlagTimerHidden)
    {
        m_ui32Flags &= ~eFlagTimerHidden;
        Post(eMsgShowTimer);
    }
}

void CKR5FlashInGame::HideChallengeTimer()
{
    R5Hud()->OnKHideChallengeTimer();
    if (!(m_ui32Flags & eFlagTimerHidden))
    {
        m_ui32Flags |= eFlagTimerHidden;
        Post(eMsgHideTimer);
    }
}

// Adds up the active timers and shows what is left as one gauge. It needs both the particle node
// and the rope animation; without either it returns before telling the host.
void CKR5FlashInGame::ChallengeTimerUpdate()
{
    CParticlesNodeFx* pNode =
        KReferenceOfKind<CParticlesNodeFx>(m_aPairs[ePairChallengeTimer].m_pNode, CParticlesNodeFx::c_uIdent);
    if (!pNode || !m_pTimerAnimation)
    {
        return;
    }
    float fRemaining = 0.0f;
    float fTotal = 0.0f;
    for (uint32_t u = 0; u < m_uChallengeTimerCount; ++u)
    {
        CKR5ChallengeTimer const* pTimer = m_ppChallengeTimers[u];
        if (pTimer && pTimer->IsActive())
        {
            fRemaining += pTimer->m_fRemainingTime;
            fTotal += pTimer->m_fTotalTime;
        }
    }
    if (fRemaining > 0.0f)
    {
        // Time left beyond a whole time of 0 (or above it) shows a full gauge, not a division by 0.
        float const x = fTotal > fRemaining ? fRemaining / fTotal : 1.0f;
        // The host receives the part used up and the animation the part left: 3 s of 4 give 0.25
        // here and 0.75 below.
        R5Hud()->OnKChallengeTimerUpdate(1.0f - x);
        uint32_t const uFrames = m_pTimerAnimation->GetAnimationFrameNb();
        // Maps the part left to the nearest frame: with 9 frames, 0.75 gives 8 x 0.75 = 6. The
        // test for more than one frame also keeps the unsigned subtraction from wrapping at 0.
        uint32_t const uFrame = uFrames > 1 ? uint32_t(std::lround(float(uFrames - 1) * x)) : 0;
        if (m_pTimerAnimation->GetAnimationCurrentFrameIndex() != uFrame)
        {
            m_pTimerAnimation->SetAnimationCurrentFrameIndex(uFrame, true);
        }
        pNode->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
        pNode->ActivateEmitter(true);
        ShowChallengeTimer();
    }
    else
    {
        pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
        pNode->ActivateEmitter(false);
        HideChallengeTimer();
    }
}

// Tells the host alone; no Flash message is posted and no bit moves.
void CKR5FlashInGame::TipsBonusShow()
{
    R5Hud()->OnKShowTipsBonus();
}

void CKR5FlashInGame::TipsBonusShowCombination()
{
    R5Hud()->OnKShowTipsBonusCombination();
    if (m_ui32Flags & eFlagTipsCombinationHidden)
    {
        m_ui32Flags &= ~eFlagTipsCombinationHidden;
        Post(eMsgTipsShowCombination);
    }
}

void CKR5FlashInGame::TipsBonusHideCombination()
{
    R5Hud()->OnKHideTipsBonusCombination();
    if (!(m_ui32Flags & eFlagTipsCombinationHidden))
    {
        m_ui32Flags |= eFlagTipsCombinationHidden;
        Post(eMsgTipsHideCombination);
    }
}

void CKR5FlashInGame::TipsBonusHideFailed()
{
    R5Hud()->OnKHideTipsBonus(false);
    // Failed and passed share one result bit, so once either has hidden the result, the other
    // posts nothing.
    if (!(m_ui32Flags & eFlagTipsResultHidden))
    {
        m_ui32Flags |= eFlagTipsResultHidden;
        Post(eMsgTipsHideFailed);
    }
}

void CKR5FlashInGame::TipsBonusHidePassed()
{
    R5Hud()->OnKHideTipsBonus(true);
    if (!(m_ui32Flags & eFlagTipsResultHidden))
    {
        m_ui32Flags |= eFlagTipsResultHidden;
        Post(eMsgTipsHidePassed);
    }
    // Every pass waits for its acknowledgement, the result shown or not.
    m_ui32Flags |= eFlagTipsPassedUnacknowledged;
}

void CKR5FlashInGame::TipsBonusPlaySoundStart()
{
    // UpdateInGameUI stops the sound at this time. It is set even when no sound is found.
    m_fStartSoundStopTime = m_fTime + c_fStartSoundLength;
    if (CKSound* pSound = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(1) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

void CKR5FlashInGame::TipsBonusPlaySoundPassed()
{
    if (CKSound* pSound = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(0) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

// ---- Diamond helmet ------------------------------------------------------------------------------------

void CKR5FlashInGame::ShowDiamondHelmetText(unsigned short const* a_pText)
{
    if (m_pDiamondHelmetText)
    {
        m_fDiamondTextHideTime = m_fTime + c_fDiamondTextShown;
        m_pDiamondHelmetText->SetText(a_pText);
        m_pDiamondHelmetText->Enable();
    }
}

void CKR5FlashInGame::GotDiamondHelmet(CKR5DiamondHelmet* a_pHelmet)
{
    R5Hud()->OnKGotDiamondHelmet(a_pHelmet);
}

void CKR5FlashInGame::UpdateDiamondText()
{
    if (!m_pDiamondHelmetText)
    {
        return;
    }
    CKR5GameManager const* pManager = Manager();
    CVideoManager const* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
    // The text needs running play and no full-screen video. Its time goes on meanwhile, so it
    // returns afterwards only if some of its 4 s are left.
    bool const bMayShow = pManager && pManager->GetCurrentState() == eR5GMInGame && R5HudClockRuns() &&
                          !(pVideos && pVideos->IsFullScreenVideoRunning());
    if (bMayShow && m_fTime < m_fDiamondTextHideTime)
    {
        if (!m_pDiamondHelmetText->IsEnabled())
        {
            m_pDiamondHelmetText->Enable();
        }
    }
    else if (m_pDiamondHelmetText->IsEnabled())
    {
        m_pDiamondHelmetText->Disable();
    }
}

// ---- Frame -----------------------------------------------------------------------------------------------

void CKR5FlashInGame::UpdateInGameUI()
{
    float const t = m_fTime;
    // A step of 0 stops the multipliers' countdown and blink while the HUD must be hidden; the
    // other hide times compare with m_fTime and go on.
    float const fStep = InGameUIMustBeHidden() ? 0.0f : R5HudFrameStep();
    m_fHudClock += fStep;
    if (!(m_ui32Flags & eFlagHealthHidden) && t >= m_fHealthHideTime)
    {
        HideHealth();
    }
    // Runs before the multipliers' step, so helmets held by them hide no earlier than the frame
    // after the multipliers do.
    if (!(m_ui32Flags & eFlagHelmetsHidden) && (m_ui32Flags & eFlagMultipliersHidden) && t >= m_fHelmetsHideTime)
    {
        HideHelmets();
    }
    if (!(m_ui32Flags & eFlagMultipliersHidden))
    {
        if (m_fHudClock >= m_fMultipliersHideTime)
        {
            // The blink may have stopped at any opacity, so the text is made opaque for its next
            // showing.
            SetMultiplierAlpha(255);
            HideMultipliers();
        }
        else if (m_fHudClock >= m_fMultipliersHideTime - c_fMultipliersBlink && m_aPairs[ePairMultiplierText].m_pNode)
        {
            float const fValue = m_oMultiplierBlink.UpdateCurrentValue(fStep);
            if (fValue == m_oMultiplierBlink.m_fTarget)
            {
                // Turns between 0 and 255. The exact comparison relies on UpdateCurrentValue
                // stopping at the target instead of passing it.
                m_oMultiplierBlink.m_fTarget = 255.0f - m_oMultiplierBlink.m_fTarget;
            }
            SetMultiplierAlpha(uint32_t(fValue));
        }
    }
    CKR5GameManager const* pManager = Manager();
    IKR5LevelPotion const* pPotion = pManager ? pManager->GetLevelPotion() : nullptr;
    if (!(m_ui32Flags & eFlagPotionHidden) && pPotion)
    {
        CNode* pPie = KReferenceOfKind<CNode>(m_aPairs[ePairPotion].m_pNode, CNode::c_uIdent);
        if (pPotion->IsPotionActive() && !pManager->ExtPlayerIsDead())
        {
            if (pPie)
            {
                // The ratio is the part used up, so the pie and the host get the part left: 0.25
                // used gives 0.75.
                float const x = 1.0f - pPotion->ExtGetPotionRatioTime();
                R5Hud()->OnKUpdatePotionRatio(x);
                UpdateDisc(pPie, x);
            }
        }
        else
        {
            UpdateDisc(pPie, 0.0f);
            HidePotion();
        }
    }
    if (!(m_ui32Flags & eFlagFlameHidden) && t >= m_fFlameHideTime)
    {
        HideFlame();
    }
    if (!(m_ui32Flags & eFlagLockHidden))
    {
        // Comes before the ready time is tested, so a lock that becomes ready by its timer moves
        // on in the next frame.
        UpdateLockQueue();
    }
    // The bit is read again because UpdateLockQueue may just have hidden the lock, and a hidden
    // lock must not become ready.
    if (m_ui32Flags & eFlagLockHidden)
    {
        m_fLockReadyTime = c_fNeverTime;
    }
    else if (t >= m_fLockReadyTime)
    {
        m_ui32Flags |= eFlagLockReady;
        m_fLockReadyTime = c_fNeverTime;
    }
    ChallengeTimerUpdate();
    if (CKSound* pStart = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(1) : nullptr)
    {
        if (pStart->IsActive() && t >= m_fStartSoundStopTime)
        {
            pStart->Stop();
        }
    }
    UpdateDiamondText();
}

// ---- Notifications from the Flash side -------------------------------------------------------------------

void CKR5FlashInGame::WarnMessageIn(unsigned int a_uNumber)
{
    CKR5GameManager const* pManager = Manager();
    switch (a_uNumber)
    {
    case 181:
    {
        SetTextVariable(c_uVarMoney, pManager ? pManager->ExtPlayerGetMoney() : 0);
        if (m_eHelmetsState == eObjectIncreased || m_eHelmetsState == eObjectDecreased)
        {
            SCompAttObj const& rCounter = m_aPairs[ePairHelmets];
            for (uint32_t i = 0; i < m_uHotSpotDecorationCount; ++i)
            {
                SHotSpotDecoration& r = m_aHotSpotDecorations[i];
                // The test for null keeps decorations without a node from matching a counter
                // without one.
                if (rCounter.m_pNode && static_cast<IKSerializable*>(r.m_pNode) == rCounter.m_pNode)
                {
                    r.m_oSpeed.m_fTarget = 1.0f;
                    r.m_oScale.m_fCurrent = 1.0f;
                }
            }
            uint32_t const uBurst = m_eHelmetsState == eObjectIncreased ? ePairHelmetGain : ePairHelmetLoss;
            SCompAttObj& rBurst = m_aPairs[uBurst];
            CParticlesNodeFx* pNode = KReferenceOfKind<CParticlesNodeFx>(rBurst.m_pNode, CParticlesNodeFx::c_uIdent);
            // The burst plays where the counter stands: it moves to the counter's hot spot first.
            if (pNode && rCounter.m_pHotSpot && rBurst.m_pHotSpot != rCounter.m_pHotSpot)
            {
                if (rBurst.m_pHotSpot)
                {
                    // The node must leave its old hot spot before it joins the counter's, or it
                    // would hang on both.
                    rBurst.m_pHotSpot->DetachObject(pNode);
                }
                rCounter.m_pHotSpot->AttachObject(pNode, 1);
                rBurst.m_pHotSpot = rCounter.m_pHotSpot;
            }
            FireBurst(uBurst);
        }
        // Ends the gain or loss, so that the next ShowHelmets on shown helmets only moves their
        // time.
        m_eHelmetsState = eObjectIdle;
        break;
    }
    case 182:
        // A multiplier of 0 is not written, so the text keeps its last number after a reset.
        if (pManager && pManager->ExtPlayerGetMultipliers() != 0)
        {
            SetTextVariable(c_uVarMultiplier, pManager->ExtPlayerGetMultipliers());
        }
        if (m_eMultipliersState == eObjectIncreased)
        {
            FireBurst(ePairMultiplierBurst);
        }
        m_eMultipliersState = eObjectIdle;
        break;
    case 183:
        // The Flash side has finished its message, so the queue may step in the next frame without
        // waiting for the 3 s.
        m_ui32Flags |= eFlagLockReady;
        m_fLockReadyTime = c_fNeverTime;
        if (m_eLockState == eObjectDecreased)
        {
            FireBurst(ePairLockBurst);
        }
        m_eLockState = eObjectIdle;
        break;
    case 184: m_eLockState = eObjectIdle; break;
    case 185:
    {
        m_ui32Flags |= eFlagLockReady;
        m_fLockReadyTime = c_fNeverTime;
        CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
        if (pManager && pLoc)
        {
            // Both values are read before either is written, so they swap: 7 and 9 become 9 and 7.
            uint32_t const u32Last = pLoc->GetVarValue(pManager->m_auTextIds[c_uVarLockLast]);
            uint32_t const u32Shown = pLoc->GetVarValue(pManager->m_auTextIds[c_uVarLockShown]);
            pLoc->SetVarValue(pManager->m_auTextIds[c_uVarLockLast], u32Shown);
            pLoc->SetVarValue(pManager->m_auTextIds[c_uVarLockShown], u32Last);
        }
        FireBurst(ePairLockChange);
        break;
    }
    default: break;
    }
}

// ---- Boss HUD ------------------------------------------------------------------------------------------------

void CKR5FlashInGameBoss::Start()
{
    CKR5FlashInterface::Start();
    InitializeUI();
}

void CKR5FlashInGameBoss::Restart()
{
    CKR5FlashInterface::Restart();
    InitializeUI();
}

void CKR5FlashInGameBoss::StartInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->StartInterface(true);
    }
}

void CKR5FlashInGameBoss::StopInterface()
{
    if (m_pFlashUI)
    {
        m_pFlashUI->StopInterface(true);
    }
}

void CKR5FlashInGameBoss::ShowBossHealth()
{
    // As with the other elements, the bit lets a repeated call through without a second message.
    if (m_ui32Flags & eFlagHealthHidden)
    {
        m_ui32Flags &= ~eFlagHealthHidden;
        PostMessageOut("BtnInGameUI_ShowBossHealth");
    }
}

void CKR5FlashInGameBoss::HideBossHealth()
{
    if (!(m_ui32Flags & eFlagHealthHidden))
    {
        m_ui32Flags |= eFlagHealthHidden;
        PostMessageOut("BtnInGameUI_HideBossHealth");
    }
}

void CKR5FlashInGameBoss::BossHealthHit()
{
    // A hit on a hidden health bar is dropped and not replayed when the bar appears; both iris
    // messages follow the same rule.
    if (!IsHealthHidden())
    {
        PostMessageOut("BtnInGameUI_BossHealthHit");
    }
}

void CKR5FlashInGameBoss::BossOpenIris()
{
    if (!IsHealthHidden())
    {
        PostMessageOut("BtnInGameUI_BossOpenIris");
    }
}

void CKR5FlashInGameBoss::BossCloseIris()
{
    if (!IsHealthHidden())
    {
        PostMessageOut("BtnInGameUI_BossCloseIris");
    }
}
