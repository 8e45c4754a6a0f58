// The hero's side of the Monolith rain and the Lightning: their triggers,
// fight states (every hero), animation states (Grummet's throw and charge,
// Corlan's flight and strikes) and Corlan's flight. Roles go by hero index:
// Corlan flies or strikes, Grummet hammers, Snibbet hides.
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/KR5ComboFrame.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
constexpr uint8_t c_u8MonolithStart = 20;
constexpr uint8_t c_u8MonolithRise = 21;
constexpr uint8_t c_u8MonolithEnd = 22;
// PartnerInCombo is given this step and the next as a range, so no other combo's step may come
// between them.
constexpr uint8_t c_u8LightningCharge = 23;
constexpr uint8_t c_u8LightningRun = 24;
constexpr uint16_t c_u16AnimThrow = 59;
constexpr uint16_t c_u16AnimCharge = 60;
constexpr float c_fRainBlendIn = 0.2f;
constexpr float c_fRainComboBlend = 0.04f;
// Units per second, multiplied by the frame time on Corlan's way down.
constexpr float c_fDescentSpeed = 20.0f;
constexpr uint16_t c_u16MsgLeaderToGrummet = 0x0C02;

void ShowModel(IKHkHero* a_pHero, bool a_bShow)
{
    KR5SetHidden(a_pHero->ExtGetMovable(), !a_bShow);
}

// Stricter than the common gate: the manager's request bit has no say here, and the rain passes
// false for it to ComboTriggerHolds as well.
bool PotionAllowsCombo()
{
    IKR5LevelPotion const* pPotion = CKHkR5Hero::LevelPotion();
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    return (pPotion && pPotion->IsPotionActive()) || (pSticks && pSticks->Debug_GetPotionComboAlwaysActive());
}
}  // namespace

// ---- Monolith rain ----

bool CKHkR5Hero::EvaluateFightStateComboMonolithRain(IKTime*, uint8_t a_u8Index)
{
    CKR5ComboMonolithRainData const* pData = GetComboMonolithRain();
    IKHkHero const* pCorlan = m_pHeroGroup ? m_pHeroGroup->ExtGetHero(ER5Heros_Corlan) : nullptr;
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // When time is up the rain still holds while Corlan is in the air, and for all heroes, not
        // just him. With a duration of 10 and Corlan landing at 10.8, nobody leaves before he is
        // down.
        return pData && (pData->fElapsed <= pData->fDuration || (pCorlan && (pCorlan->m_u32DynamicFlags & eDynInAir)));
    }
    // The input of heroes 0 and 1, or a rain already running, with the
    // potion's leave; else their fight flag with the combo acquired.
    bool bInput = pData && pData->IsRunning();
    bool bFlagged = false;
    // Unlike the Twister, which reads the leader, the rain takes the button or the flag from
    // either of heroes 0 and 1.
    for (uint8_t i = 0; m_pHeroGroup && i < 2; ++i)
    {
        IKHkHero* pHero = m_pHeroGroup->ExtGetHero(i);
        if (pHero && pHero->IsKindOfClass(c_uIdent))
        {
            CKHkR5Hero const* pR5 = static_cast<CKHkR5Hero const*>(pHero);
            bInput = bInput || (pR5->ui32ActionFlags & c_u32ActionMonolithRain);
            bFlagged = bFlagged || (pR5->ui32FightFlags & c_u32FightComboMonolith);
        }
    }
    return ComboTriggerHolds(bInput && PotionAllowsCombo(), bFlagged, 1, false, true);
}

// Runs for every hero with a part by index. Corlan updates the shared rain, Grummet turns attacks
// into punches, Snibbet stays hidden. The steps go start, rise, end; Corlan's flight in
// DynamicStateComboMonolithRain follows them.
uint8_t CKHkR5Hero::FightStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    CKR5ComboMonolithRainData* pData = GetComboMonolithRain();
    switch (a_eEvent)
    {
    case eStateEnter:
        ComboEnter(c_u8MonolithStart, 1);
        // Whoever enters first starts the rain; the test keeps the next heroes from starting it
        // over.
        if (pData && !pData->IsRunning())
        {
            pData->Start(m_pHeroGroup);
        }
        if (m_u8HeroIndex == ER5Heros_Grummet)
        {
            if (CParticlesNodeFx* pEmitter = Emitter(c_u8ComboEmitter1))
            {
                pEmitter->m_ui32Flags |= c_u32EmitterFlagBit9;
            }
            SwitchEmitter(c_u8ComboEmitter1, true, false);
            if (m_pHeroGroup)
            {
                m_pHeroGroup->MessageProc(c_u16MsgLeaderToGrummet, LeaderMessageData(ER5Heros_Grummet));
            }
        }
        else if (m_u8HeroIndex == ER5Heros_Snibbet)
        {
            ShowModel(this, false);
        }
        break;
    case eStateUpdate:
        // Both the animation's number and its end are asked for, so the end of whatever played
        // before the throw does not begin the rise. Snibbet plays no throw and stays in the start
        // step until the end.
        if (m_u8FightStep == c_u8MonolithStart && m_u16CurrentAnim == c_u16AnimThrow &&
            (m_u32DynamicFlags & eDynAnimEnds))
        {
            m_u8FightStep = c_u8MonolithRise;
            if (m_u8HeroIndex == ER5Heros_Corlan && pData)
            {
                // The take-off's wave.
                if (IKFx* pWave = m_pOutlet->TakeEffect(&pData->ShockWaveData, this))
                {
                    m_pOutlet->LaunchShockWave(pWave, ExtGetPosOnGround(), nullptr, this);
                }
                SwitchEmitter(c_u8ComboEmitter1, true, true);
            }
        }
        // Placed after the rise test so that the end wins when both hold in one update. It applies
        // from any step and is repeated until the state is left.
        if (pData && pData->fElapsed > pData->fDuration)
        {
            m_u8FightStep = c_u8MonolithEnd;
        }
        if (m_u8HeroIndex == ER5Heros_Corlan && pData)
        {
            // One hero only, so that the shared rain advances once per frame however many heroes
            // are in the state.
            pData->Update(KHeroFrameTime(a_pTime), m_pHeroGroup);
        }
        else if (m_u8HeroIndex == ER5Heros_Grummet)
        {
            if (m_pHeroGroup)
            {
                m_pHeroGroup->ExtSetManualSwitchDisabled(true);
            }
            // Each update with the attack flag set adds a punch and fires the second emitter;
            // without data the emitter still fires.
            if (ui32ActionFlags & c_u32ActionAttack)
            {
                if (pData)
                {
                    pData->AddPunch();
                }
                if (CParticlesNodeFx* pEmitter = Emitter(c_u8ComboEmitter2))
                {
                    pEmitter->m_ui32Flags |= c_u32EmitterFlagBit9;
                }
                SwitchEmitter(c_u8ComboEmitter2, true, true);
            }
        }
        else
        {
            // Hidden again on each update, in case something else has shown him since the entry.
            ShowModel(this, false);
        }
        break;
    case eStateLeave:
        ComboExit();
        // The first hero out stops the rain, and the others find it no longer running.
        if (pData && pData->IsRunning())
        {
            pData->Stop(m_pHeroGroup);
        }
        if (m_u8HeroIndex == ER5Heros_Corlan)
        {
            if (CParticlesNodeFx* pEmitter = Emitter(c_u8ComboEmitter1))
            {
                // The impulse bit is cleared before the emitter is switched off, undoing the
                // take-off's setting.
                pEmitter->m_ui32Flags &= ~uint32_t(CParticlesNodeFx::eFlagImpulse);
            }
            SwitchEmitter(c_u8ComboEmitter1, false, false);
        }
        else if (m_u8HeroIndex == ER5Heros_Grummet)
        {
            // Grummet's emitter loses its live particles too, where Corlan's is merely switched
            // off.
            m_pOutlet->KillParticles(Emitter(c_u8ComboEmitter1));
            SwitchEmitter(c_u8ComboEmitter1, false, false);
        }
        else
        {
            ShowModel(this, true);
        }
        break;
    }
    return a_u8Index;
}

// Grummet's part ends with the throw; Corlan's goes on through the rise. Neither holds in the end
// step, so the descent is left to other animation states.
bool CKHkR5Hero::EvaluateAnimStateComboMonolithRain(IKTime*, uint8_t)
{
    return (m_u8FightStep == c_u8MonolithStart && m_u8HeroIndex != ER5Heros_Snibbet) ||
           (m_u8FightStep == c_u8MonolithRise && m_u8HeroIndex == ER5Heros_Corlan);
}

// Plays the throw, then 16, then 18. Nothing follows 18, which stays current until the state is
// left.
uint8_t CKHkR5Hero::AnimStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnim(c_u16AnimThrow, 0.0f, c_fRainBlendIn);
    }
    else if (a_eEvent == eStateUpdate)
    {
        if (m_u32DynamicFlags & eDynAnimEnds)
        {
            if (m_u16CurrentAnim == c_u16AnimThrow)
            {
                SetCurrentAnim(16, 0.0f, c_fRainComboBlend);
            }
            else if (m_u16CurrentAnim == 16)
            {
                SetCurrentAnim(18, 0.0f, c_fRainComboBlend);
            }
        }
        // Runs in the update that changes the animation as well, so the new one starts moving at
        // once.
        AdvanceAnim(KHeroFrameTime(a_pTime));
    }
    return a_u8Index;
}

// Corlan's flight: up to fRiseHeight above the start, a hover there, then down to the start
// height. Heights are measured from vStartPos, not from the ground below him.
uint8_t CKHkR5Hero::DynamicStateComboMonolithRain(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    CKR5ComboMonolithRainData* pData = GetComboMonolithRain();
    switch (a_eEvent)
    {
    case eStateEnter:
        m_fVerticalSpeed = 0.0f;
        InformCameraOfLeaderJump(true);
        // The fight state's evaluation reads eDynInAir from Corlan, so this bit is what keeps the
        // rain alive until he is down.
        m_u32DynamicFlags = (m_u32DynamicFlags & ~eDynLanded) | eDynInAir;
        m_u32StateFlags |= eStateNoGroundContact;
        if (pData)
        {
            m_pOutlet->ColorizeScreen(pData->Effects.ScreenColor, pData->Effects.ui8ScreenBlend);
            m_pOutlet->StartGlow(pData->Effects.pHdrData, pData);
        }
        break;
    case eStateUpdate:
    {
        float const fDt = KHeroFrameTime(a_pTime);
        m_fPitch = m_fRoll = 0.0f;
        m_fHorizontalSpeed = 0.0f;
        // Without data the hero's own height stands in for the start height, so the end step finds
        // him already down and lands him at once.
        float const fStartY = pData ? pData->vStartPos.y : m_vPosition.y;
        if (m_u8FightStep == c_u8MonolithRise && pData)
        {
            // The test comes before the move, so the last step may overshoot. With a height of 10,
            // a speed of 20 and frames of 0.05 s, a hero at 9.5 still rises by 1 and hovers at
            // 10.5.
            if (m_vPosition.y - fStartY < pData->fRiseHeight)
            {
                m_fVerticalSpeed = pData->fMonolithSpeed;
                m_vMove.y += pData->fMonolithSpeed * fDt;
            }
            else
            {
                m_fVerticalSpeed = 0.0f;
                CSGLeaf const* pModel = ExtGetMovable();
                // A hero without a model counts as visible here, so the flash and the hovering
                // flag are not held back for him.
                if (!pModel || !pModel->IsHidden())
                {
                    m_pOutlet->StartEffect(&pData->FlashData, pData);
                    pData->ui8Flags |= CKR5ComboMonolithRainData::c_u8FlagHovering;
                }
            }
        }
        else if (m_u8FightStep == c_u8MonolithEnd)
        {
            if (pData)
            {
                pData->ui8Flags &= uint8_t(~CKR5ComboMonolithRainData::c_u8FlagHovering);
            }
            float const fDown = c_fDescentSpeed * fDt;
            // With frames of 0.05 s a step is 1 unit. At 3 above the start he drops by 1; at 0.6
            // the full step would pass it, so he moves by exactly -0.6 and lands. A height of
            // exactly one step also lands.
            if (m_vPosition.y - fDown > fStartY)
            {
                m_fVerticalSpeed = -c_fDescentSpeed;
                m_vMove.y -= fDown;
            }
            else
            {
                m_vMove.y = fStartY - m_vPosition.y;
                m_fVerticalSpeed = 0.0f;
                MakeLand();
            }
        }
        break;
    }
    case eStateLeave:
        m_fVerticalSpeed = 0.0f;
        m_u32StateFlags &= ~eStateNoGroundContact;
        if (pData)
        {
            // Takes the same data and owner as the StartGlow of the entry.
            m_pOutlet->RemoveGlow(pData->Effects.pHdrData, pData);
        }
        break;
    }
    return a_u8Index;
}

// ---- Lightning ----

bool CKHkR5Hero::EvaluateFightStateComboLightning(IKTime*, uint8_t a_u8Index)
{
    CKR5ComboLightningData const* pData = GetComboLightning();
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        return pData && pData->fElapsed <= pData->fDuration;
    }
    // The level must have a potion group, active or not, even for the ways in that do not need a
    // potion drunk.
    if (!LevelPotion())
    {
        return false;
    }
    CKHkR5Hero const* pLeader = GetLeaderHook();
    bool const bInput = pLeader && (pLeader->ui32ActionFlags & c_u32ActionLightning);
    if (ComboTriggerHolds(bInput, (ui32FightFlags & c_u32FightComboLightning) != 0, 2, true))
    {
        return true;
    }
    // A partner in the combo takes this hero along while it has time left.
    return pData && pData->fElapsed <= pData->fDuration && PartnerInCombo(c_u8LightningCharge, c_u8LightningRun);
}

// Grummet goes from charge to run and drives the shared data in both steps. Corlan and Snibbet
// begin in the run step and stay hidden, Corlan appearing while a strike is shown.
uint8_t CKHkR5Hero::FightStateComboLightning(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    CKR5ComboLightningData* pData = GetComboLightning();
    bool const bGrummet = m_u8HeroIndex == ER5Heros_Grummet;
    bool const bCorlan = m_u8HeroIndex == ER5Heros_Corlan;
    switch (a_eEvent)
    {
    case eStateEnter:
        // Corlan stays where he is: no landing for him.
        ComboEnter(bGrummet ? c_u8LightningCharge : c_u8LightningRun, 2, !bCorlan);
        if (bGrummet)
        {
            if (m_pHeroGroup)
            {
                m_pHeroGroup->MessageProc(c_u16MsgLeaderToGrummet, LeaderMessageData(ER5Heros_Grummet));
            }
            IKHkHero* pCorlan = m_pHeroGroup ? m_pHeroGroup->ExtGetHero(ER5Heros_Corlan) : nullptr;
            CSGLeaf const* pModel = pCorlan ? pCorlan->ExtGetMovable() : nullptr;
            // Takes the place where Corlan's model is drawn, then his game position when he has no
            // model, then Grummet's own when there is no Corlan.
            CVector3 const vCorlan = pModel ? CVector3(pModel->WorldMatrix().pos)
                                     : pCorlan ? pCorlan->ExtGetPos()
                                               : m_vPosition;
            if (pData)
            {
                pData->StartTransform(m_vPosition, vCorlan);
            }
            // Skips the hiding below: Grummet stays in sight throughout.
            break;
        }
        ShowModel(this, false);
        if (bCorlan)
        {
            if (CParticlesNodeFx* pEmitter = Emitter(c_u8ComboEmitter2))
            {
                CSGLeaf const* pModel = ExtGetMovable();
                CVector3 const vAt = pModel ? CVector3(pModel->WorldMatrix().pos) : m_vPosition;
                // Placed before it is switched on, so that its burst does not start from the old
                // place.
                m_pOutlet->PlaceEmitter(pEmitter,
                                        KVec::Add(vAt, CVector3(0.0f, pData ? pData->fHeightOffset : 0.0f, 0.0f)));
            }
            SwitchEmitter(c_u8ComboEmitter2, true, true);
            SwitchEmitter(c_u8ComboEmitter3, true, false);
            m_u32ControlFlags |= c_u32ControlComboRunning;
            m_u32StateFlags |= c_u32StateComboFlags;
        }
        else
        {
            m_u32DynamicFlags |= eDynDontSteer | eDynJumpForbidden;
        }
        break;
    case eStateUpdate:
        if (bGrummet)
        {
            if (m_pHeroGroup)
            {
                m_pHeroGroup->ExtSetManualSwitchDisabled(true);
            }
            // The step chooses the phase, and AnimStateComboLightning changes it when the charge
            // animation ends.
            if (pData && m_u8FightStep == c_u8LightningCharge)
            {
                pData->UpdateTransform(KHeroFrameTime(a_pTime), m_vPosition);
            }
            else if (pData)
            {
                IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
                // The punch is read from the sticks as a fresh stroke, so a button kept down does
                // not count again; the rain goes by the attack action flag instead.
                bool const bPunched = pSticks && pSticks->GetJustStroke(IKVirtualSticks::eKeyPunch);
                pData->UpdateLightning(KHeroFrameTime(a_pTime), m_vPosition, HotSpotWorld(4), bPunched);
            }
        }
        else if (bCorlan && pData && pData->IsStrikeShown())
        {
            // Moved to the strike before being shown, or he would appear for a moment where the
            // last one left him.
            FollowStrike(*pData);
            ShowModel(this, true);
        }
        else
        {
            ShowModel(this, false);
        }
        break;
    case eStateLeave:
        if (bGrummet)
        {
            // Grummet's exit leaves the manual switch as it is.
            m_pOutlet->SpamPrompt(false);
            if (pData)
            {
                // The lightning ends with Grummet, who also started it; the other heroes' exits do
                // not touch the data.
                pData->StopLightning();
            }
            break;
        }
        ComboExit();
        ShowModel(this, true);
        if (bCorlan)
        {
            m_u32ControlFlags &= ~c_u32ControlComboRunning;
            m_u32StateFlags &= ~c_u32StateComboFlags;
            SwitchEmitter(c_u8ComboEmitter3, false, false);
            // The strikes have carried Corlan about, so he is put back at his tracking target;
            // Snibbet stays where he is.
            Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, true, false, -1, false);
        }
        // Both bits are cleared for Corlan too, though only Snibbet's entry sets them here.
        m_u32DynamicFlags &= ~(eDynDontSteer | eDynJumpForbidden);
        break;
    }
    return a_u8Index;
}

bool CKHkR5Hero::EvaluateAnimStateComboLightning(IKTime*, uint8_t a_u8Index)
{
    CKR5ComboLightningData const* pData = GetComboLightning();
    switch (m_u8HeroIndex)
    {
    case ER5Heros_Grummet:
        return m_u8FightStep == c_u8LightningCharge;
    case ER5Heros_Corlan:
        // Once in the state the strike alone keeps him there; to enter it he must also be in the
        // run step. Between strikes the state drops, and the next one brings him back with a newly
        // drawn animation.
        if (m_AnimEngine.GetCurrent() == a_u8Index)
        {
            return pData && pData->IsStrikeShown();
        }
        return m_u8FightStep == c_u8LightningRun && pData && pData->IsStrikeShown();
    default:
        return false;
    }
}

uint8_t CKHkR5Hero::AnimStateComboLightning(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    CKR5ComboLightningData* pData = GetComboLightning();
    bool const bGrummet = m_u8HeroIndex == ER5Heros_Grummet;
    if (a_eEvent == eStateEnter)
    {
        // Grummet has one charge animation, while Corlan's strike is picked from a random number
        // on each entry.
        SetCurrentAnim(bGrummet ? c_u16AnimCharge : CKR5ComboLightningData::StrikeAnimation(KRandK()), 0.0f,
                       c_fRainComboBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        if (bGrummet && (m_u32DynamicFlags & eDynAnimEnds))
        {
            // Ends Grummet's animation state and turns his fight updates from the charge to the
            // lightning, which is started just below and so before its first update.
            m_u8FightStep = c_u8LightningRun;
            if (pData)
            {
                pData->StartLightning(m_vPosition, HotSpotWorld(4));
            }
            // Cleared here because Grummet's leave event breaks off before the clearing the other
            // heroes go through.
            m_u32DynamicFlags &= ~eDynDontSteer;
        }
        else if (!bGrummet && pData && pData->IsNewStrike())
        {
            // A new strike while the last is still shown draws another animation without leaving
            // the state; it begins to advance on the next update.
            SetCurrentAnim(CKR5ComboLightningData::StrikeAnimation(KRandK()), 0.0f, c_fRainComboBlend);
        }
        else
        {
            AdvanceAnim(KHeroFrameTime(a_pTime));
        }
    }
    return a_u8Index;
}
