// The hero's side of the potion combos: the frame every combo's fight state
// applies (trigger, entry, exit), the Twister's fight and animation states,
// and the catch's camera pass.
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboLightningData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboMonolithRainData.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboTwisterData.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraClassicTrack2.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
// Bit 5 of the game manager's request word lets the Twister and the
// Lightning start without a potion; nothing in the game sets it.
constexpr uint32_t c_u32ComboWithoutPotion = 1u << 5;
constexpr uint32_t c_u32CtrlComboRunning = 1u << 30;  // the hero base's control word; the bite sets it too
constexpr uint16_t c_u16AnimTwister = 58;
constexpr float c_fComboBlend = 0.04f;
// Below this distance between the two heroes the camera pass starts from the camera's own
// position; at exactly 15 the computed point is used.
constexpr float c_fSmashPassNear = 15.0f;

// The ident is checked before the static_cast, so a manager of another kind gives null just as a
// missing one does. Callers test the result and then treat the manager's bits and acquired combos
// as absent.
CKR5GameManager* ComboGameManager()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                           : nullptr;
}


void ShowHeroModel(IKHkHero* a_pHero, bool a_bShow)
{
    if (CSGLeaf* pLeaf = a_pHero->ExtGetMovable())
    {
        // Touches the hidden bit alone, so the leaf's other flags survive both hiding and showing.
        pLeaf->m_ui32Flags = a_bShow ? pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                     : pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}
}  // namespace

CKGrpR5Hero* CKHkR5Hero::R5Group() const
{
    // Test groups may wear the group's ident without being one: the type decides.
    return dynamic_cast<CKGrpR5Hero*>(m_pHeroGroup);
}

// The group holds the data as a plain IKSerializable, so its ident is checked before the cast.
// Null (no group, no data or another kind) makes the Twister's evaluation end or refuse the state;
// the fight state tests for it before each use.
CKR5ComboTwisterData* CKHkR5Hero::GetComboTwister() const
{
    CKGrpR5Hero const* pGroup = R5Group();
    IKSerializable* pData = pGroup ? pGroup->m_pComboTwister : nullptr;
    return pData && pData->IsKindOfClass(CKR5ComboTwisterData::c_uIdent) ? static_cast<CKR5ComboTwisterData*>(pData)
                                                                         : nullptr;
}

// ---- The frame ----

CKR5ComboMonolithRainData* CKHkR5Hero::GetComboMonolithRain() const
{
    CKGrpR5Hero const* pGroup = R5Group();
    IKSerializable* pData = pGroup ? pGroup->m_pComboMonolithRain : nullptr;
    return pData && pData->IsKindOfClass(CKR5ComboMonolithRainData::c_uIdent)
               ? static_cast<CKR5ComboMonolithRainData*>(pData)
               : nullptr;
}

CKR5ComboLightningData* CKHkR5Hero::GetComboLightning() const
{
    CKGrpR5Hero const* pGroup = R5Group();
    IKSerializable* pData = pGroup ? pGroup->m_pComboLightning : nullptr;
    return pData && pData->IsKindOfClass(CKR5ComboLightningData::c_uIdent) ? static_cast<CKR5ComboLightningData*>(pData)
                                                                           : nullptr;
}

// Looks at heroes 0 and 1 and skips this one, so hero 2 can follow a partner but is never the
// partner followed. The range includes both ends: with 23 and 24 a partner in either step counts.
bool CKHkR5Hero::PartnerInCombo(uint8_t a_u8First, uint8_t a_u8Last) const
{
    for (uint8_t i = 0; m_pHeroGroup && i < 2; ++i)
    {
        IKHkHero* pHero = m_pHeroGroup->ExtGetHero(i);
        if (pHero && pHero != this && pHero->IsKindOfClass(c_uIdent))
        {
            uint8_t const u8Action = static_cast<CKHkR5Hero*>(pHero)->GetFightAction();
            if (u8Action >= a_u8First && u8Action <= a_u8Last)
            {
                return true;
            }
        }
    }
    return false;
}

// Common gate of the three combos. There are two ways in, the player's input with a potion's leave
// or the fight flag with the combo acquired, and both then pass the same tests on the heroes'
// condition. A hero already under a combo, or without a game group, is refused first.
bool CKHkR5Hero::ComboTriggerHolds(bool a_bInput, bool a_bFlagged, uint8_t a_u8Combo, bool a_bGameManagerBit,
                                   bool a_bImpactOfBoth)
{
    CKGrpR5Hero const* pGroup = R5Group();
    if (ExtIsUnderCombo() || !pGroup)
    {
        return false;
    }
    CKR5GameManager const* pManager = ComboGameManager();
    bool bAllowed = false;
    if (a_bInput)
    {
        IKR5LevelPotion const* pPotion = LevelPotion();
        IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
        bAllowed = (pPotion && pPotion->IsPotionActive()) || (pSticks && pSticks->Debug_GetPotionComboAlwaysActive()) ||
                   (a_bGameManagerBit && pManager && (pManager->m_u32RequestFlags & c_u32ComboWithoutPotion));
    }
    // Also reached when the input was given but nothing allowed it: the flagged way can still open
    // the combo without a potion.
    if (!bAllowed)
    {
        bAllowed = a_bFlagged && pManager && pManager->ExtIsComboAcquired(a_u8Combo);
    }
    if (!bAllowed)
    {
        return false;
    }
    // Heroes 0 and 1 must not be held from outside; the leader (or both) must not be in an impact.
    for (uint8_t i = 0; i < 2; ++i)
    {
        IKHkHero const* pHero = pGroup->ExtGetHero(i);
        // The held bit counts for both heroes in any case, the impact bit only when the caller
        // asks for it.
        if (pHero && ((pHero->m_u32ControlFlags & eCtrlHeld) || (a_bImpactOfBoth && (pHero->m_u32DynamicFlags & eDynImpact))))
        {
            return false;
        }
    }
    // The leader's impact is tested apart because the loop above may have ignored impacts, and
    // because it covers heroes 0 and 1 only.
    IKHkHero const* pLeader = GetLeaderHook();
    if (pLeader && (pLeader->m_u32DynamicFlags & eDynImpact))
    {
        return false;
    }
    return pGroup->CheckAllHeroGroundAllowSwitch();
}

// Counterpart of ComboExit. The first step is written here because the animation states and
// partners' evaluations go by the step, so it must be in place before they run. m_pOutlet must
// already be set.
void CKHkR5Hero::ComboEnter(uint8_t a_u8FirstAction, uint8_t a_u8Combo, bool a_bLand)
{
    CKR5ComboOutlet* pOutlet = m_pOutlet;
    m_u8FightStep = a_u8FirstAction;
    if (m_pHeroGroup)
    {
        m_pHeroGroup->ExtSetManualSwitchDisabled(true);
    }
    pOutlet->SpamPrompt(true);
    pOutlet->SetCurrentCombo(a_u8Combo);
    if (a_bLand)
    {
        MakeLand();
    }
}

// Takes back the prompt and the switch lock of ComboEnter. The fight step is left as it stands,
// and what a combo set in the hero's own flags is for its leave event to clear.
void CKHkR5Hero::ComboExit()
{
    m_pOutlet->SpamPrompt(false);
    if (m_pHeroGroup)
    {
        m_pHeroGroup->ExtSetManualSwitchDisabled(false);
    }
}

// ---- Twister ----

bool CKHkR5Hero::EvaluateFightStateComboTwister(IKTime*, uint8_t a_u8Index)
{
    CKR5ComboTwisterData const* pData = GetComboTwister();
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // All heroes read the one clock in the shared data, so they leave together once it passes
        // fDuration. Without data the state ends at once.
        return pData && pData->fElapsed <= pData->fDuration;
    }
    CKHkR5Hero const* pLeader = GetLeaderHook();
    // The button is read from the leader, whichever hero is evaluating, while the fight flag
    // tested below is this hero's own.
    bool const bInput = pLeader && (pLeader->ui32ActionFlags & c_u32ActionTwister);
    if (ComboTriggerHolds(bInput, (ui32FightFlags & c_u32FightComboTwister) != 0, 0, true))
    {
        return true;
    }
    // A partner already whirling takes this hero along, while the combo has
    // time left: a hero that has just left at the end is not taken back in by
    // a leader whose own update has not yet seen the end.
    bool const bTimeLeft = pData && pData->fElapsed <= pData->fDuration;
    return bTimeLeft && PartnerInCombo(c_u8FightTwisterStart, c_u8FightTwisterRun);
}

// Each hero in the combo runs this state, but the leader alone drives the shared data. The step
// goes from start to run in the animation state, when the transformation ends, and until then the
// clock stands still and nothing moves.
uint8_t CKHkR5Hero::FightStateComboTwister(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    CKR5ComboTwisterData* pData = GetComboTwister();
    switch (a_eEvent)
    {
    case eStateEnter:
        ComboEnter(c_u8FightTwisterStart, 0);
        m_u32DynamicFlags |= c_u32DynamicDeadStill;
        // The clock, sound and effects belong to the shared data, so one hero starts them; the
        // partners only set their own flags.
        if (IsLeader())
        {
            m_u32ControlFlags |= c_u32CtrlComboRunning;
            IKHkHero const* pGrummet = m_pHeroGroup ? m_pHeroGroup->ExtGetHero(ER5Heros_Grummet) : nullptr;
            // The leader borrows Grummet's edge radius for the whirl, whoever he is; the leave
            // event puts back the one from his own tuning.
            if (pGrummet)
            {
                m_fEdgeSlideRadius = pGrummet->ExtGetSlideOnEdgeRadius();
            }
            if (pData)
            {
                // A value left beyond fDuration by an earlier whirl would make the next evaluation
                // end the state.
                pData->fElapsed = 0.0f;
                pData->RequestSound(CKR5ComboTwisterData::eSoundEntry, false, 1.0f, false);
                pData->StartComboEffects();
            }
        }
        break;
    case eStateUpdate:
        if (m_pHeroGroup)
        {
            m_pHeroGroup->ExtSetManualSwitchDisabled(true);
        }
        // Leader only, or the clock would advance once per hero and the combo would run out
        // several times too fast.
        if (pData && IsLeader() && m_u8FightStep == c_u8FightTwisterRun)
        {
            float const fDt = KHeroFrameTime(a_pTime);
            pData->fElapsed += fDt;
            // Strict here, while the evaluation uses <=. With a duration of 10, a clock at exactly
            // 10 no longer moves the whirlwind but keeps the state for one more update; at 10.05
            // the next evaluation ends it.
            if (pData->fElapsed < pData->fDuration)
            {
                pData->CheckTwisterLevel(fDt, (m_u32ControlFlags & eCtrlStickAction) != 0);
                CVector3 vMove;
                pData->UpdateTwister(fDt, m_vStickDirection, m_vPosition, vMove);
                m_vDisplacement = vMove;
                CVector3 const vFlat = KVec::Normalized(CVector3(vMove.x, 0.0f, vMove.z));
                // The height is dropped from the heading, and a move without a horizontal part
                // keeps the last direction rather than storing a zero vector.
                if (vFlat.x != 0.0f || vFlat.z != 0.0f)
                {
                    m_vDirection = vFlat;
                }
            }
        }
        break;
    case eStateLeave:
        ComboExit();
        // Undoes the hiding done at the transformation's end. It also runs for a hero whose model
        // was never hidden, where clearing the bit changes nothing.
        ShowHeroModel(this, true);
        m_u32DynamicFlags &= ~c_u32DynamicDeadStill;
        if (IsLeader())
        {
            m_u32ControlFlags &= ~c_u32CtrlComboRunning;
            if (pData)
            {
                pData->StopTwister();
                // Without its meshes the whirlwind stops nothing: the start's effects still end here.
                if (!pData->HasMeshes())
                {
                    pData->StopComboEffects();
                }
            }
            m_fEdgeSlideRadius = m_Tuning.m_fEdgeSlideRadius;
        }
        else
        {
            // Partners did not take the whirlwind's moves, so they are put at their tracking
            // targets when it ends.
            Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, true, false, -1, false);
        }
        break;
    }
    return a_u8Index;
}

// This evaluation has a side effect: it moves Snibbet's step on to run, since no animation end
// will do it for him. For the others it holds during the start step.
bool CKHkR5Hero::EvaluateAnimStateComboTwister(IKTime*, uint8_t)
{
    if (m_u8FightStep != c_u8FightTwisterStart)
    {
        return false;
    }
    if (m_u8HeroIndex == ER5Heros_Snibbet)
    {
        // The dog has no transformation: it whirls at once.
        m_u8FightStep = c_u8FightTwisterRun;
        return false;
    }
    return true;
}

uint8_t CKHkR5Hero::AnimStateComboTwister(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(c_u16AnimTwister, 0.0f, c_fComboBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        if (m_u32DynamicFlags & eDynAnimEnds)
        {
            // Leaving the start step makes the evaluation above fail, so this branch is not taken
            // again for the same whirl.
            m_u8FightStep = c_u8FightTwisterRun;
            ShowHeroModel(this, false);
            CKR5ComboTwisterData* pData = GetComboTwister();
            if (pData && IsLeader())
            {
                // Comes before the first UpdateTwister, which waits for the run step set just
                // above.
                pData->StartTwister(m_vPosition, m_vDirection);
            }
        }
        else
        {
            AdvanceAnim(KHeroFrameTime(a_pTime));
        }
    }
    return a_u8Index;
}

// ---- The catch's camera pass ----

void CKHkR5Hero::StartSmashPass()
{
    // Set before the camera is looked at, so the pass is flagged even when the start position
    // stays untouched.
    ui32FightFlags |= c_u32FightSmashPass;
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera const* pNext = pCamera ? pCamera->ComputeNextCameraFromSectorCamera(true) : nullptr;
    if (!pNext || !pNext->IsKindOfClass(CKCameraClassicTrack2::c_uIdent) || !m_pHeroGroup)
    {
        return;
    }
    // Corlan looks to Grummet; any other hero, Snibbet included, looks to Corlan.
    IKHkHero const* pOther =
        m_pHeroGroup->ExtGetHero(m_u8HeroIndex == ER5Heros_Corlan ? ER5Heros_Grummet : ER5Heros_Corlan);
    if (!pOther)
    {
        return;
    }
    CVector3 const vStart = SmashPassStartPoint(m_vPosition, pOther->m_vPosition, pCamera->m_vCurrentPosition);
    // The position is written together with the flag that announces it.
    pCamera->m_vStartPosition = vStart;
    pCamera->m_u32Flags |= CKSrvCamera::eFlagStartPosition;
}

// Gives a point one unit past the other hero, one unit to the side and one up. With the hero at
// (0, 0, 0) and the other at (20, 0, 0), vU is (1, 0, 0), vP is (0, 0, -1) and the result (21, 1,
// -1).
CVector3 CKHkR5Hero::SmashPassStartPoint(CVector3 const& a_vHero, CVector3 const& a_vOther, CVector3 const& a_vCamera)
{
    CVector3 const vTo = KVec::Sub(a_vOther, a_vHero);
    float const fDistance = KVec::Length(vTo);
    // This also keeps a zero distance away from the division below.
    if (fDistance < c_fSmashPassNear)
    {
        return a_vCamera;
    }
    CVector3 const vU = KVec::Scale(vTo, 1.0f / fDistance);
    // Across the line between the two: zero when the other stands straight above.
    CVector3 const vP = KVec::Normalized(CVector3(vU.z, 0.0f, -vU.x));
    return KVec::Add(KVec::Add(KVec::Add(a_vOther, vU), vP), CVector3(0.0f, 1.0f, 0.0f));
}
