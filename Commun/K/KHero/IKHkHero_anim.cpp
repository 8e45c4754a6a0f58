// The animation engine and its generic states. The hero drives its animated
// node's clock itself: each state advances the node's time, switches or
// blends animations of the hero's dictionary and holds last frames. A
// computed animation that the dictionary does not have (below the state's
// own block, past the count, unresolved) keeps the current one playing.
#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

namespace
{
// Blend lengths passed to SetCurrentAnimChecked. They must stay nonzero, because a blend of
// exactly 0.0f means a hard switch there.
constexpr float c_fBlendStatic = 0.2f;
constexpr float c_fBlendRun = 0.12f;
constexpr float c_fBlendShort = 0.04f;
constexpr float c_fBlendJumpPhase = 0.2f;
constexpr float c_fBlendJumpLoop = 0.12f;
constexpr float c_fTurnTolerance = 0.02f;
// Jump n owns the five animations from base + 5 * n, in the order of EJumpPhase. With a base of
// 16, jump 1 runs from 21 to 25.
constexpr int c_iJumpBlock = 5;
// The values are offsets inside a jump block, so their order is fixed by the animation numbering.
// AnimStateJump also relies on neighbours: take-off + 1 is falling, and moving landing - 1 is
// standing landing.
enum EJumpPhase
{
    ePhaseTakeOff = 0,
    ePhaseFalling = 1,
    ePhaseLoop = 2,
    ePhaseLandStanding = 3,
    ePhaseLandMoving = 4,
};

// Gives null when the hero has no scene leaf or the leaf is of another class, so callers have to
// test the result. The class check must come before the cast.
CAnimatedNode* HeroAnimatedNode(IKHkHero const& a_Hero)
{
    IKSerializable* const pLeaf = a_Hero.GetSceneLeafObject();
    return pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
}

// The node stays on its animation's last frame.
void HoldLastFrame(CAnimatedNode* a_pNode)
{
    if (a_pNode && a_pNode->m_pNextAnimation)
    {
        a_pNode->m_fTime = a_pNode->GetCurrentAnimDuration();
    }
}
}  // namespace

// Picks the wanted state, enters it if it differs, then lets it move the clock. While the
// animation is handed out, the engine is stopped and nothing below runs, so eDynAnimChanged keeps
// its last value.
void IKHkHero::AnimationManager(IKTime* a_pTime)
{
    if (m_u32ControlFlags & eCtrlAnimHandedOut)
    {
        m_AnimEngine.Stop(this, a_pTime);
        return;
    }
    uint8_t const u8Wanted = m_AnimEngine.Evaluate(this, a_pTime, m_pSortedAnimStates);
    // Cleared after the evaluation and before Change and Update, since both can start an animation
    // and set it again. Clearing it any later would lose a switch made in this frame.
    m_u32DynamicFlags &= ~eDynAnimChanged;
    m_AnimEngine.Change(this, a_pTime, u8Wanted);
    m_AnimEngine.Update(this, a_pTime);
}

CAnimation* IKHkHero::DictionaryAnimation(int a_iAnimation) const
{
    if (!m_pAnimDictionary || !m_pAnimDictionary->m_ppAnimations || a_iAnimation < 0 ||
        uint32_t(a_iAnimation) >= m_pAnimDictionary->m_u32Count)
    {
        return nullptr;
    }
    return m_pAnimDictionary->m_ppAnimations[a_iAnimation];
}

// The one place where the states switch animation. A number without an animation returns before
// any change, so the node, the current number and the flags stay as they were; callers may pass -1
// on purpose.
void IKHkHero::SetCurrentAnimChecked(int a_iAnimation, float a_fStart, float a_fBlend)
{
    CAnimation* const pAnimation = DictionaryAnimation(a_iAnimation);
    if (!pAnimation)
    {
        return;
    }
    if (CAnimatedNode* pNode = HeroAnimatedNode(*this))
    {
        // A hero that has just restarted cuts straight to the animation, so no pose from before
        // the restart is blended in.
        if (a_fBlend == 0.0f || (m_u32DynamicFlags & eDynJustRestarted))
        {
            pNode->SetNextAnimation(pAnimation, a_fStart);
        }
        else
        {
            pNode->BlendNextAnimation(pAnimation, CAnimatedNode::eBlendFromFrozenPose, a_fBlend, a_fStart);
        }
    }
    m_u16CurrentAnim = uint16_t(a_iAnimation);
    // The end flag belonged to the animation just replaced. Left set, it would make the jump and
    // impact states treat the new one as already finished.
    m_u32DynamicFlags = (m_u32DynamicFlags | eDynAnimChanged) & ~eDynAnimEnds;
}

void IKHkHero::SetCurrentAnim(unsigned short a_u16Animation, float a_fStart, float a_fBlend)
{
    SetCurrentAnimChecked(a_u16Animation, a_fStart, a_fBlend);
}

// Maps the position in the current cycle to the same fraction of the new one. At time 5 in a cycle
// of length 2 the position is 1, so a new cycle of length 0.8 starts at 0.4. Without a node, a
// current animation or a new one, it starts at 0.
float IKHkHero::ComputeAnimProportionalTime(unsigned short a_u16Animation) const
{
    CAnimatedNode const* pNode = HeroAnimatedNode(*this);
    CAnimation const* pNew = DictionaryAnimation(a_u16Animation);
    if (!pNode || !pNode->m_pNextAnimation || !pNew)
    {
        return 0.0f;
    }
    float const d = pNode->GetCurrentAnimDuration();
    // Written as a negation so that a NaN duration is refused along with zero, before the
    // divisions.
    if (!(d > 0.0f))
    {
        return 0.0f;
    }
    float const t = pNode->m_fTime;
    float const fPosition = t > d ? t - std::trunc(t / d) * d : t;
    return fPosition / d * pNew->duration;
}

// Adds to the clock without wrapping or clamping, which is why ComputeAnimProportionalTime folds
// times beyond the duration.
void IKHkHero::AdvanceAnim(float a_fStep)
{
    if (CAnimatedNode* pNode = HeroAnimatedNode(*this))
    {
        pNode->m_fTime += a_fStep;
    }
}

uint16_t IKHkHero::AnimBase(uint8_t a_u8Row) const
{
    return m_pSortedAnimStates && a_u8Row < m_AnimEngine.GetCount() ? m_pSortedAnimStates[a_u8Row].m_u16BaseAnim : 0;
}

// Each speed mode has three animations, one per slope modifier, starting with mode 1 at the base.
// Base 1, mode 2 and slope 1 give 1 + 1 + 6 - 3 = 5. A slope modifier of 3 or more counts as 0.
int IKHkHero::SpeedModeAnim(uint16_t a_u16Base) const
{
    int const iSlope = m_u32SlopeModifier < 3 ? int(m_u32SlopeModifier) : 0;
    int const iAnim = int(a_u16Base) + iSlope + 3 * int(m_u8SpeedMode) - 3;
    return iAnim < int(a_u16Base) ? -1 : iAnim;  // mode 0 has no animations of its own
}

// Counts from the group's first swimming speed mode. With base 40 and first mode 3, mode 5 gives
// 42, while mode 2 would give 39, below the block, and so returns -1.
int IKHkHero::SwimAnim(uint16_t a_u16Base) const
{
    int const iFirst = m_pHeroGroup ? m_pHeroGroup->GetChildSwimFirstSpeedMode(m_u8HeroIndex) : 0;
    int const iAnim = int(a_u16Base) + int(m_u8SpeedMode) - iFirst;
    return iAnim < int(a_u16Base) ? -1 : iAnim;
}

// ---- Static, alternative static, turning on the spot --------------------------

uint8_t IKHkHero::AnimStateStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        SetCurrentAnim(AnimBase(m_AnimEngine.GetCurrent()), 0.0f, c_fBlendStatic);
        // Starts the wait that EvaluateAnimStateAlternativeStatic measures.
        m_fStaticStartTime = KHeroTotalTime(a_pTime);
        return 0;
    case eStateLeave:
        // This marker tells EvaluateAnimStateAlternativeStatic that the plain static is no longer
        // playing, so it stops rolling and only decides whether a running alternative goes on.
        m_fStaticStartTime = c_fStaticNotRunning;
        return 0;
    default:
        AdvanceAnim(KHeroFrameTime(a_pTime));
        return a_u8Index;
    }
}

bool IKHkHero::EvaluateAnimStateAlternativeStatic(IKTime* a_pTime, uint8_t a_u8Index)
{
    if (!m_Abilities.m_u8AlternativeStatics || (m_u32DynamicFlags & eDynNoAlternativeStatic))
    {
        return false;
    }
    if (m_fStaticStartTime != c_fStaticNotRunning)
    {
        float const fNow = KHeroTotalTime(a_pTime);
        if (fNow - m_fStaticStartTime > m_Tuning.m_fAlternativeStaticDelay)
        {
            // Scales 16 random bits to 0 to 99: 0x8000 gives 50 and 0xFFFF gives 99. A chance of 0
            // therefore never passes and 100 always does.
            uint32_t const r = ((KRand() & 0xFFFFu) * 100u) >> 16;
            if (r < m_Angles.m_u8AlternativeStaticChance && m_Angles.m_u8AlternativeStaticCount != 0)
            {
                return true;
            }
            // A failed roll restarts the wait; otherwise a new roll would follow on every frame
            // and the chance would soon mean nothing.
            m_fStaticStartTime = fNow;
        }
        return false;
    }
    // Once the static has been left, the alternative keeps itself alive until its animation ends.
    return m_AnimEngine.GetCurrent() == a_u8Index && !(m_u32DynamicFlags & eDynAnimEnds);
}

uint8_t IKHkHero::AnimStateAlternativeStatic(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
    {
        // Picks 0 to count - 1: with a count of 3, 0x8000 gives 1 and 0xFFFF gives 2.
        uint32_t const u32Pick = (uint32_t(m_Angles.m_u8AlternativeStaticCount) * (KRand() & 0xFFFFu)) >> 16;
        SetCurrentAnimChecked(int(AnimBase(m_AnimEngine.GetCurrent())) + int(u32Pick), 0.0f, c_fBlendStatic);
        return 0;
    }
    case eStateLeave:
        return 0;
    default:
        AdvanceAnim(KHeroFrameTime(a_pTime));
        return a_u8Index;
    }
}

bool IKHkHero::EvaluateAnimStateStaticTurn(IKTime*, uint8_t)
{
    if (!m_Abilities.m_u8CanMove || (m_u32DynamicFlags & eDynDontSteer) || (m_u32StateFlags & eStateDontMove))
    {
        return false;
    }
    // Compares axis by axis, so a difference above the tolerance on one axis is enough to turn.
    return std::fabs(m_vWantedDirection.x - m_vDirection.x) > c_fTurnTolerance ||
           std::fabs(m_vWantedDirection.y - m_vDirection.y) > c_fTurnTolerance ||
           std::fabs(m_vWantedDirection.z - m_vDirection.z) > c_fTurnTolerance;
}

uint8_t IKHkHero::AnimStateStaticTurn(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        SetCurrentAnim(AnimBase(m_AnimEngine.GetCurrent()), 0.0f, c_fBlendStatic);
        return 0;
    case eStateLeave:
        return 0;
    default:
        AdvanceAnim(KHeroFrameTime(a_pTime));
        return a_u8Index;
    }
}

// ---- Running ---------------------------------------------------------------------

bool IKHkHero::EvaluateAnimStateSpeedMode(IKTime*, uint8_t)
{
    return m_Abilities.m_u8CanMove && m_fHorizontalSpeed != 0.0f;
}

uint8_t IKHkHero::AnimStateSpeedMode(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // Worked out on each call, since speed mode and slope can change while the state stays the
    // same.
    int const iAnim = SpeedModeAnim(AnimBase(m_AnimEngine.GetCurrent()));
    switch (a_eEvent)
    {
    case eStateEnter:
        SetCurrentAnimChecked(iAnim, 0.0f, c_fBlendRun);
        m_u32DynamicFlags |= eDynSpeedModeAnim;
        return 0;
    case eStateLeave:
        m_u32DynamicFlags &= ~eDynSpeedModeAnim;
        return 0;
    default:
        break;
    }
    if (iAnim != int(m_u16CurrentAnim) && iAnim >= 0)
    {
        // The new cycle starts where the old one was, proportionally.
        SetCurrentAnimChecked(iAnim, ComputeAnimProportionalTime(uint16_t(iAnim)), c_fBlendRun);
    }
    float const fDelta = KHeroFrameTime(a_pTime);
    float const p = float(m_Angles.m_u8AnimSpeedTolerance) * 0.01f;
    // Without a usable normal speed the cycle plays at the top of the tolerated range.
    float fMatched = (1.0f + p) * fDelta;
    if (m_pSpeedModes && m_u8SpeedMode < m_u8SpeedModeCount)
    {
        float const fNormal = m_pSpeedModes[m_u8SpeedMode].m_fAnimNormalHorizontalSpeed;
        if (fNormal > 0.0f)
        {
            fMatched = m_fHorizontalSpeed * fDelta / fNormal;
        }
    }
    // Matches the cycle to the ground speed, but only within the tolerance. With 20 percent and a
    // frame of 0.02, speed 6 over a normal 4 asks for 0.03 and gets 0.024; speed 3 asks for 0.015
    // and gets 0.016.
    float const fStep = std::min((1.0f + p) * fDelta, std::max(fMatched, (1.0f - p) * fDelta));
    m_fLastAnimStep = fStep;
    AdvanceAnim(fStep);
    return a_u8Index;
}

// ---- Jumps -----------------------------------------------------------------------

bool IKHkHero::EvaluateAnimStateJump(IKTime*, uint8_t)
{
    if (!m_Abilities.m_u8CanJump)
    {
        return false;
    }
    // In the air or touching down, the state holds even if its animation has ended.
    if ((m_u32DynamicFlags & (eDynInAir | eDynLanded)) || (m_u32StateFlags & eStateLandingRequested))
    {
        return true;
    }
    if (m_u32DynamicFlags & eDynAnimEnds)
    {
        return false;
    }
    // On the ground only a landing keeps the state. A standing landing is dropped as soon as the
    // hero moves; a moving one plays on, and AnimStateJump turns it into a standing one if the
    // hero stops.
    return (m_u32DynamicFlags & eDynMovingLanding) ||
           ((m_u32DynamicFlags & eDynStandingLanding) && m_fHorizontalSpeed == 0.0f);
}

uint8_t IKHkHero::AnimStateJump(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    int const iBase = AnimBase(m_AnimEngine.GetCurrent());
    uint32_t const u32Landings = eDynStandingLanding | eDynMovingLanding;
    switch (a_eEvent)
    {
    case eStateEnter:
        // Entering without a jump, the hero is simply falling, so the take-off is skipped. With a
        // jump started, the update case below picks the take-off.
        if (!(m_u32DynamicFlags & eDynJumpStarted))
        {
            SetCurrentAnimChecked(iBase + ePhaseFalling, 0.0f, c_fBlendShort);
        }
        return 0;
    case eStateLeave:
        m_u32DynamicFlags &= ~u32Landings;
        return 0;
    default:
        break;
    }
    if (m_u32DynamicFlags & eDynJumpStarted)
    {
        // A jump index of -1 gives no take-off of its own.
        int const iJump = m_i8JumpIndex;
        SetCurrentAnimChecked(iJump >= 0 ? iBase + c_iJumpBlock * iJump : -1, 0.0f, c_fBlendShort);
        m_u32DynamicFlags &= ~u32Landings;
        return a_u8Index;
    }
    // The hero left the ground again during a landing, so the landing is dropped for the fall.
    if ((m_u32DynamicFlags & u32Landings) && (m_u32DynamicFlags & eDynInAir))
    {
        SetCurrentAnimChecked(iBase + ePhaseFalling, 0.0f, c_fBlendShort);
        m_u32DynamicFlags &= ~u32Landings;
        return a_u8Index;
    }
    CAnimatedNode* const pNode = HeroAnimatedNode(*this);
    int const iCurrent = m_u16CurrentAnim == 0xFFFF ? -1 : int(m_u16CurrentAnim);
    // With base 16 and current animation 23, the relative number is 7: phase 2, the loop, of block
    // 1.
    int const iRelative = iCurrent - iBase;
    // A current animation outside the jump blocks has no phase.
    int const iPhase = iRelative >= 0 ? iRelative % c_iJumpBlock : -1;
    int iBlock = iRelative >= 0 ? iRelative / c_iJumpBlock : 0;
    bool const bStill = m_fHorizontalSpeed == 0.0f;
    auto Land = [&](int a_iBlock)
    {
        SetCurrentAnimChecked(iBase + c_iJumpBlock * a_iBlock + (bStill ? ePhaseLandStanding : ePhaseLandMoving), 0.0f,
                              c_fBlendShort);
        // Records which landing plays, for EvaluateAnimStateJump and the later frames here.
        m_u32DynamicFlags = (m_u32DynamicFlags & ~u32Landings) | (bStill ? eDynStandingLanding : eDynMovingLanding);
    };
    if (m_u32DynamicFlags & eDynLanded)
    {
        // Lands at least in the previous jump's block, even if a block 0 fall is playing. The
        // block is never negative, so a previous index of -1 has no effect.
        iBlock = std::max(iBlock, int(m_i8PreviousJumpIndex));
        Land(iBlock);
    }
    else if (m_u32StateFlags & eStateLandingRequested)
    {
        Land(0);
    }
    else if ((iPhase == ePhaseFalling || iPhase == ePhaseLoop) && m_fVerticalSpeed > 0.0f)
    {
        SetCurrentAnimChecked(iBase, 0.0f, c_fBlendShort);  // rising again
        m_u32DynamicFlags &= ~u32Landings;
    }
    else if ((m_u32DynamicFlags & eDynMovingLanding) && bStill)
    {
        SetCurrentAnimChecked(iCurrent - 1, 0.0f, c_fBlendShort);
        m_u32DynamicFlags = (m_u32DynamicFlags & ~eDynMovingLanding) | eDynStandingLanding;
    }
    else if ((m_u32DynamicFlags & eDynAnimEnds) || (iPhase == ePhaseTakeOff && m_fVerticalSpeed <= 0.0f))
    {
        switch (iPhase)
        {
        case ePhaseTakeOff:
            if (m_fVerticalSpeed <= 0.0f)
            {
                SetCurrentAnimChecked(iCurrent + 1, 0.0f, c_fBlendJumpPhase);
            }
            else
            {
                // The take-off ran out while the hero is still rising, so its last pose is held
                // until the fall begins.
                HoldLastFrame(pNode);
            }
            break;
        case ePhaseFalling:
            SetCurrentAnimChecked(iBase + ePhaseLoop, 0.0f, c_fBlendJumpPhase);
            break;
        case ePhaseLoop:
            // The cap keeps the block number within int8_t. A negative result means there is no
            // further jump to move on to, and the current loop goes on.
            if (int8_t const i8Next = FindNextValidJump(int8_t(std::min(iBlock, 127))); i8Next >= 0)
            {
                SetCurrentAnimChecked(iBase + c_iJumpBlock * i8Next + ePhaseLoop, 0.0f, c_fBlendJumpLoop);
            }
            else
            {
                AdvanceAnim(KHeroFrameTime(a_pTime));
            }
            break;
        case ePhaseLandStanding:
        case ePhaseLandMoving:
            HoldLastFrame(pNode);
            break;
        default:
            AdvanceAnim(KHeroFrameTime(a_pTime));
            break;
        }
    }
    else
    {
        AdvanceAnim(KHeroFrameTime(a_pTime));
    }
    return a_u8Index;
}

// ---- Impact, skid, swim ----------------------------------------------------------

uint8_t IKHkHero::AnimStateImpact(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    uint16_t const u16Base = AnimBase(m_AnimEngine.GetCurrent());
    switch (a_eEvent)
    {
    case eStateEnter:
        SetCurrentAnim(u16Base, 0.0f, c_fBlendShort);
        return 0;
    case eStateLeave:
        return 0;
    default:
        // The first animation plays once, then the second takes over. Testing the current number
        // keeps the second from being started again at its own end.
        if ((m_u32DynamicFlags & eDynAnimEnds) && m_u16CurrentAnim == u16Base)
        {
            SetCurrentAnimChecked(int(u16Base) + 1, 0.0f, c_fBlendShort);
        }
        else
        {
            AdvanceAnim(KHeroFrameTime(a_pTime));
        }
        return a_u8Index;
    }
}

uint8_t IKHkHero::AnimStateSkid(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    switch (a_eEvent)
    {
    case eStateEnter:
        SetCurrentAnim(AnimBase(m_AnimEngine.GetCurrent()), 0.0f, c_fBlendShort);
        return 0;
    case eStateLeave:
        return 0;
    default:
        AdvanceAnim(KHeroFrameTime(a_pTime));
        return a_u8Index;
    }
}

uint8_t IKHkHero::AnimStateSwim(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // Nothing is started on entry; the update makes the switch, so entering and changing speed
    // mode share one path.
    if (a_eEvent != eStateUpdate)
    {
        return 0;
    }
    int const iAnim = SwimAnim(AnimBase(m_AnimEngine.GetCurrent()));
    // Asks the dictionary first, so that a missing swim animation falls through to the advance.
    // Calling the switch regardless would leave the kept animation frozen.
    if (iAnim != int(m_u16CurrentAnim) && DictionaryAnimation(iAnim))
    {
        SetCurrentAnimChecked(iAnim, 0.0f, c_fBlendRun);
    }
    else
    {
        AdvanceAnim(KHeroFrameTime(a_pTime));  // its own, or the one kept when it has none
    }
    return a_u8Index;
}
