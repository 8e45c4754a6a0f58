// The movable block's heroes: offered the block by its hot spots, given
// places on the pushing side, walked there, attached to the block, tested
// for pushing each frame and let go. Every release ends in the hero's
// control given back and its link record cleared.
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KServices/KServicePathFinding/PFGraph/CPFCharacter.h"

namespace
{
// Keeps two records in step: the hot-spot entry naming the hero who has the place, and the link
// record, found by hero index, telling how far he has got. The first leader to link fixes the
// side, SetHotSpotLinkedHeros fills its other places, HeroGoToHisPosition starts the walks and
// UpdateHotSpotHerosLinking steps them until the hero hangs on the block. After that
// TestLeadersPushingInGoodDirection turns the leaders' sticks into flags, and the followers take
// their pose from the result. The array holds side 0 in its first half and side 1 in its second.
constexpr float c_fDegreesToRadians = 0.01745329f;
// Entry numbers for GetAnimation on the push component, which looks them up per hero.
constexpr unsigned c_uAnimHolding = 0;
constexpr unsigned c_uAnimPushing = 1;
// Far enough along the hot spot's back for any level; a walk target is found
// well before, and a point outside every node stops the search at once.
constexpr int c_iMaxWalkSteps = 64;

// On false the matrix must not be read; callers skip the place or give up.
bool HotSpotFrame(CSGHotSpot const* a_pHotSpot, CMatrix34& a_rOut)
{
    return a_pHotSpot && a_pHotSpot->ComputeHotSpotWorldMatrix(&a_rOut);
}
}  // namespace

// Null for a null hero too, so the loops over hot spots pass m_pHero straight in and a null link
// also covers an empty place. Code that has a link may therefore use the hero without testing him
// again.
CKHkMovableBloc::sMovableBlocHeroLink* CKHkMovableBloc::Link(IKHkHero const* a_pHero)
{
    if (!a_pHero || !m_aHeroLinks)
    {
        return nullptr;
    }
    uint8_t const u8Index = a_pHero->ExtGetIndex();
    // A hero the links or the push data have no entry for cannot push this block.
    bool const bKnown = u8Index < m_uHeroLinkCount && m_pPushCpnt && m_pPushCpnt->HasHero(u8Index);
    return bKnown ? &m_aHeroLinks[u8Index] : nullptr;
}

void CKHkMovableBloc::ReadJoy(IKHkHero* a_pHero, SHeroExtJoyProperties& a_rJoy) const
{
    // Starts from a blank record so that nothing from an earlier reading survives in a field the
    // branches below leave alone.
    a_rJoy = SHeroExtJoyProperties{};
    if (a_pHero->ExtGetIAControl())
    {
        // The hero's own stick queries answer nothing while his IA is held: the pad is scanned for us.
        a_pHero->ExtComputeJoyProperties(&a_rJoy);
        // Groups as (jump in the record or hero jumping) ? 1 : 0, so either source counts as a
        // jump.
        a_rJoy.m_u8Jump = a_rJoy.m_u8Jump || a_pHero->ExtIsJumping() ? 1 : 0;
        return;
    }
    a_rJoy.m_vDirection = a_pHero->ExtGetJoyDir();
    a_rJoy.m_u8SpeedMode = a_pHero->ExtGetJoySpeedMode();
    a_rJoy.m_u8Jump = a_pHero->ExtIsJumping() ? 1 : 0;
    a_rJoy.m_u8Action = a_pHero->ExtGetJoyAction() ? 1 : 0;
}

// The stick is not normalised, so its length counts as well as its direction. With an opening of
// 90 degrees the limit is cos(45) = 0.707: a full stick 30 degrees off gives 0.87 and passes,
// while a stick of length 0.5 dead ahead fails.
bool CKHkMovableBloc::IsJoyDirValid(unsigned char a_u8Entry, CVector3 const& a_vStick, float a_fAngle)
{
    CMatrix34 m;
    if (a_u8Entry >= m_uHotSpotCount || !HotSpotFrame(m_aHotSpots[a_u8Entry].m_pHotSpot, m))
    {
        return false;
    }
    return KVec::Dot(CVector3(m.at), a_vStick) > std::cos(a_fAngle * 0.5f * c_fDegreesToRadians);
}

// Needs the stick in the cone, a speed mode other than 0 and neither button. Without the block
// component the angle is 0 and the limit is cos(0) = 1, which a stick of unit length or less
// cannot exceed.
bool CKHkMovableBloc::IsJoyActionValid(unsigned char a_u8Entry, SHeroExtJoyProperties const& a_Joy)
{
    float const fAngle = m_pBlocCpnt ? m_pBlocCpnt->m_fPushAngle : 0.0f;
    return IsJoyDirValid(a_u8Entry, a_Joy.m_vDirection, fAngle) && a_Joy.m_u8SpeedMode && !a_Joy.m_u8Action &&
           !a_Joy.m_u8Jump;
}

// Not the opposite of IsJoyActionValid: with no speed mode and no button pressed both answer
// false, and that third case means the hero keeps his hold without pushing. A button always makes
// the action invalid, even with the stick in the cone.
bool CKHkMovableBloc::IsJoyActionInvalid(unsigned char a_u8Entry, SHeroExtJoyProperties const& a_Joy)
{
    float const fAngle = m_pBlocCpnt ? m_pBlocCpnt->m_fPushAngle : 0.0f;
    return (!IsJoyDirValid(a_u8Entry, a_Joy.m_vDirection, fAngle) && a_Joy.m_u8SpeedMode) || a_Joy.m_u8Action ||
           a_Joy.m_u8Jump;
}

// Takes the first place in array order that passes, not the nearest one. a_rpOut is written only
// when the answer is true.
bool CKHkMovableBloc::IsLeaderNearHotSpotsAndReadyToLink(IKHkHero* a_pHero, sMovableBlocHotSpot*& a_rpOut)
{
    if (!a_pHero || !m_pBlocCpnt)
    {
        return false;
    }
    // Unless the block may be pushed from both sides, only the first half is searched, so a leader
    // can link only on side 0.
    uint8_t const u8Last = (m_u32Flags & eFlagBothSides) ? m_uHotSpotCount : HalfCount();
    for (uint8_t i = 0; i < u8Last; ++i)
    {
        // A place another hero holds is not taken from him: a second leader
        // near it links at a place of his own.
        IKHkHero const* pHolder = m_aHotSpots[i].m_pHero;
        CMatrix34 m;
        if ((pHolder && pHolder != a_pHero) || !HotSpotFrame(m_aHotSpots[i].m_pHotSpot, m))
        {
            continue;
        }
        if (KVec::Length(KVec::Sub(CVector3(m.pos), a_pHero->ExtGetPos())) >= m_pBlocCpnt->m_fLinkDistance)
        {
            continue;
        }
        SHeroExtJoyProperties joy;
        ReadJoy(a_pHero, joy);
        if (IsJoyActionValid(i, joy))
        {
            a_rpOut = &m_aHotSpots[i];
            return true;
        }
    }
    return false;
}

// The leaders list ends with a null pointer. Leaders whose link is already past free are left
// alone, so nobody is offered the block again while walking or pushing.
void CKHkMovableBloc::TestLeadersListForLinking()
{
    IKGrpHero const* pGroup = m_pOutlet->HeroGroup();
    for (IKHkHero* const* pp = pGroup ? pGroup->ExtGetLeadersList() : nullptr; pp && *pp; ++pp)
    {
        sMovableBlocHeroLink const* pLink = Link(*pp);
        sMovableBlocHotSpot* pEntry = nullptr;
        if (pLink && pLink->m_uLinkState == eLinkFree && IsLeaderNearHotSpotsAndReadyToLink(*pp, pEntry))
        {
            SetHeroLinking(*pp, (*pp)->ExtGetIndex(), pEntry);
        }
    }
}

// Sends the offer and books the place, but leaves the link state as it is. Callers may thus come
// back for a hero who is still free and offer again.
void CKHkMovableBloc::SetHeroLinking(IKHkHero* a_pHero, unsigned char, sMovableBlocHotSpot* a_pEntry)
{
    sMovableBlocHeroLink* pLink = Link(a_pHero);
    if (!pLink || !a_pEntry)
    {
        return;
    }
    SOffer offer{this, 0};
    m_pOutlet->SendToHero(a_pHero, c_usOffer, &offer);
    // Only the first leader chooses the side; later ones leave it unchanged until ReleaseAllHeros
    // resets the leader's hot spot. With 6 hot spots the half is 3, so entry 4 gives side 1 and
    // rank 4 % 3 = 1.
    if (m_uLeaderHotSpot == c_u8None)
    {
        m_uSide = a_pEntry->m_uIndex >= HalfCount() ? 1 : 0;
        m_uSideRank = uint8_t(a_pEntry->m_uIndex % HalfCount());
        m_uLeaderHotSpot = a_pEntry->m_uIndex;
    }
    a_pEntry->m_pHero = a_pHero;
    pLink->m_pHotSpot = a_pEntry->m_pHotSpot;
}

// Gives places on the chosen side to heroes who can push and have none yet. a_rRemaining is the
// caller's allowance: it drops by one per place given, and the loop stops at 0. Nothing is done
// before a leader has set the side, as 255 is above 1.
void CKHkMovableBloc::SetHotSpotLinkedHeros(IKHkHero* const* a_ppHeroes, unsigned char a_u8Count,
                                            unsigned char& a_rRemaining)
{
    if (!a_ppHeroes || m_uSide > 1)
    {
        return;
    }
    uint8_t const u8Half = HalfCount();
    for (unsigned char h = 0; h < a_u8Count && a_ppHeroes[h] && a_rRemaining; ++h)
    {
        IKHkHero* pHero = a_ppHeroes[h];
        sMovableBlocHeroLink* pLink = Link(pHero);
        // Looks through both sides, so that no hero is given a second place.
        bool bAssigned = false;
        for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
        {
            bAssigned = bAssigned || m_aHotSpots[i].m_pHero == pHero;
        }
        if (!pLink || !pHero->ExtCanPush() || bAssigned)
        {
            continue;
        }
        // Passes over the side's first place when the leader chose it. With a half of 3, side 1
        // and rank 0, the search runs over entries 4 and 5; with rank 1 it starts at 3 and the
        // occupied test skips the leader's place.
        uint8_t const u8First = uint8_t(m_uSide * u8Half + (m_uSideRank == 0 ? 1 : 0));
        for (uint8_t i = u8First; i < (m_uSide + 1) * u8Half; ++i)
        {
            if (!m_aHotSpots[i].m_pHero)
            {
                m_aHotSpots[i].m_pHero = pHero;
                pLink->m_pHotSpot = m_aHotSpots[i].m_pHotSpot;
                --a_rRemaining;
                break;
            }
        }
    }
}

// Offers the block again to heroes who have a place but whose link is still free. A leader must
// also be near with the right stick, and may be given another entry than i; a follower keeps his
// own.
void CKHkMovableBloc::TestHotSpotListForLinking()
{
    // With two hot spots each side has a single place, which the leader takes, so there are no
    // followers to ask.
    if (m_uHotSpotCount < 3)
    {
        return;
    }
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        IKHkHero* pHero = m_aHotSpots[i].m_pHero;
        sMovableBlocHeroLink const* pLink = Link(pHero);
        if (!pLink || pLink->m_uLinkState != eLinkFree)
        {
            continue;
        }
        if (pHero->ExtIsLeader())
        {
            sMovableBlocHotSpot* pEntry = nullptr;
            if (IsLeaderNearHotSpotsAndReadyToLink(pHero, pEntry))
            {
                SetHeroLinking(pHero, pHero->ExtGetIndex(), pEntry);
            }
        }
        else
        {
            SetHeroLinking(pHero, pHero->ExtGetIndex(), &m_aHotSpots[i]);
        }
    }
}

// True only when each place on the pushing side has a hero and each of them is at least holding.
// The comparison relies on the order of ELinkState: holding and pushing must stay above the
// walking states.
bool CKHkMovableBloc::IsEverybodyLinked() const
{
    if (m_uSide > 1)
    {
        return false;
    }
    for (uint8_t i = uint8_t(m_uSide * HalfCount()); i < (m_uSide + 1) * HalfCount(); ++i)
    {
        IKHkHero const* pHero = m_aHotSpots[i].m_pHero;
        uint8_t const u8Index = pHero ? pHero->ExtGetIndex() : c_u8None;
        if (!pHero || u8Index >= m_uHeroLinkCount || m_aHeroLinks[u8Index].m_uLinkState < eLinkHolding)
        {
            return false;
        }
    }
    return true;
}

// The axis points into the block, so going back along it keeps the hero outside. With the spot at
// x = 10, the axis along +x and a hold-off of 0.5, he walks to x = 9.5.
void CKHkMovableBloc::HeroGoToHotSpot(IKHkHero* a_pHero, CSGHotSpot* a_pHotSpot)
{
    CMatrix34 m;
    if (!HotSpotFrame(a_pHotSpot, m))
    {
        return;
    }
    float const fHoldOff = m_pPushCpnt ? m_pPushCpnt->GetHoldOff(a_pHero->ExtGetIndex()) : 0.0f;
    CVector3 const vAt(m.at);
    a_pHero->ExtSetIAControl(true);
    a_pHero->ExtInitializeGoToStaticPosWithoutPF(KVec::AddScaled(CVector3(m.pos), vAt, -fHoldOff), vAt, 0.0f, true);
}

// Called once to start the walk and, for a follower, again at the end of his path-finding leg. A
// leader is already near his spot and goes straight there; a follower goes chosen, walking with
// path finding, walking straight. In the other states the call does nothing, so a walk under way
// is not restarted.
void CKHkMovableBloc::HeroGoToHisPosition(IKHkHero* a_pHero)
{
    sMovableBlocHeroLink* pLink = Link(a_pHero);
    if (!pLink || !pLink->m_pHotSpot || pLink->m_uLinkState == eLinkFree)
    {
        return;
    }
    if (pLink->m_uLinkState == eLinkWalkingWithPF ||
        (pLink->m_uLinkState == eLinkChosen && a_pHero->ExtIsLeader()))
    {
        HeroGoToHotSpot(a_pHero, pLink->m_pHotSpot);
        pLink->m_uLinkState = eLinkWalkingStraight;
        return;
    }
    if (pLink->m_uLinkState != eLinkChosen)
    {
        return;
    }
    CMatrix34 m;
    if (!HotSpotFrame(pLink->m_pHotSpot, m))
    {
        return;
    }
    CVector3 const vSpot(m.pos);
    CVector3 const vAt(m.at);
    CPFCharacter character;
    character.m_u32Word = c_u32WalkMask;
    character.m_fSize = a_pHero->ExtGetSlideOnEdgeRadius();
    CVector3 vTarget = vSpot;
    // Steps back from the block one unit at a time to the first walkable point. With the spot at x
    // = 10 and the axis along +x it tries 9, then 8; if 9 is blocked and 8 is free, the target is
    // 8. Leaving the graph, or finding nothing in 64 steps, makes the spot itself the target.
    for (int k = 1; k <= c_iMaxWalkSteps; ++k)
    {
        CVector3 const vPoint = KVec::AddScaled(vSpot, vAt, -float(k));
        bool bInGraph = false;
        bool const bWalkable = m_pOutlet->IsPointWalkable(vPoint, character, bInGraph);
        if (!bInGraph)
        {
            vTarget = vSpot;
            break;
        }
        if (bWalkable)
        {
            vTarget = vPoint;
            break;
        }
    }
    a_pHero->ExtSetIAControl(true);
    a_pHero->ExtInitializeGoToStaticPosWithPF(vTarget, vAt, m_fGoToTimeOut, true);
    m_vGoToPos = vTarget;
    m_vGoToDir = vAt;
    pLink->m_uLinkState = eLinkWalkingWithPF;
}

// Moves each placed hero on by at most one link state per call. Chosen heroes wait here for
// HeroGoToHisPosition, and pushing ones are left to UpdateLinkedHerosAnims.
void CKHkMovableBloc::UpdateHotSpotHerosLinking(IKTime* a_pTime)
{
    float const fDt = KMecaGameStep(a_pTime);
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        sMovableBlocHotSpot& rEntry = m_aHotSpots[i];
        IKHkHero* pHero = rEntry.m_pHero;
        sMovableBlocHeroLink* pLink = Link(pHero);
        if (!pLink)
        {
            continue;
        }
        switch (pLink->m_uLinkState)
        {
            case eLinkFree:
            {
                sMovableBlocHotSpot* pEntry = nullptr;
                if (pHero->ExtIsLeader() && IsLeaderNearHotSpotsAndReadyToLink(pHero, pEntry))
                {
                    SetHeroLinking(pHero, pHero->ExtGetIndex(), pEntry);
                }
                break;
            }
            case eLinkWalkingWithPF:
                if (pHero->ExtGetIAControl() && pHero->ExtGoToStaticPosWithPF(a_pTime))
                {
                    // The walk can end short of its target. Beyond the teleport distance the hero
                    // is put there instead, and the mark lets the next state attach him without
                    // walking.
                    if (KVec::Length(KVec::Sub(pHero->ExtGetPos(), m_vGoToPos)) > m_fTeleportDistance)
                    {
                        pHero->ExtTeleport(m_vGoToPos, m_vGoToDir);
                        pLink->m_bTeleported = 1;
                    }
                    HeroGoToHisPosition(pHero);
                }
                break;
            case eLinkWalkingStraight:
                // The teleport mark is tested first, so the straight walk is not stepped at all
                // for a teleported hero.
                if (pHero->ExtGetIAControl() && (pLink->m_bTeleported || pHero->ExtGoToStaticPosWithoutPF(a_pTime)))
                {
                    // Animation and movement are taken from the hero before he is hung on the
                    // block, since from here on the block carries him and advances his animation.
                    pHero->ExtSetAnimControl(true);
                    pHero->ExtSetDynamicControl(true);
                    AttachHerosForMoving(pHero, rEntry.m_pHotSpot);
                    BlendAnimation(pHero, c_uAnimHolding, c_fHoldBlend);
                    pLink->m_uLinkState = eLinkHolding;
                }
                break;
            case eLinkHolding:
                // UpdateLinkedHerosAnims also advances holding heroes, so running both in one
                // frame would play their animation at double speed.
                AdvanceAnimation(pHero, fDt);
                break;
            default:
                break;
        }
    }
}

void CKHkMovableBloc::AttachHerosForMoving(IKHkHero* a_pHero, CSGHotSpot* a_pHotSpot)
{
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    if (pNode && a_pHotSpot)
    {
        KMecaDetach(pNode);
        a_pHotSpot->AttachToHotSpot(pNode);
        float const fHoldOff = m_pPushCpnt ? m_pPushCpnt->GetHoldOff(a_pHero->ExtGetIndex()) : 0.0f;
        // Exact comparisons, as the direction serves as a sign: with a hold-off of 0.5, a
        // direction of 1 shifts by -0.5 and -1 by +0.5. Any other value leaves the hero on the
        // spot.
        float const fShift = m_fDirection == 1.0f ? -fHoldOff : m_fDirection == -1.0f ? fHoldOff : 0.0f;
        // Along the hot spot's own z, which the node's local frame now is.
        LwMatrix const& m = pNode->LocalMatrix();
        KMecaSetLocalPosition(pNode, KVec::AddScaled(CVector3(m.pos), CVector3(m.at), fShift));
    }
    // Lasts while he hangs on the block; ReleaseHeros lifts it when it takes his node off.
    a_pHero->ExtSetImmortality(true);
}

void CKHkMovableBloc::AdvanceAnimation(IKHkHero* a_pHero, float a_fDt)
{
    CSGLeaf* pNode = a_pHero ? a_pHero->ExtGetMovable() : nullptr;
    // The kind test must come before the cast, as the hero's movable is only known to be a scene
    // leaf.
    if (pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        // The animation time itself: the cycle time is the node's own, wrapped from it at each update.
        static_cast<CAnimatedNode*>(pNode)->m_fTime += a_fDt;
    }
}

// Does nothing when the push component has no such animation or the node is not animated; the
// callers change the link state all the same.
void CKHkMovableBloc::BlendAnimation(IKHkHero* a_pHero, uint32_t a_u32Entry, float a_fBlend)
{
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    CAnimation* pAnimation = m_pPushCpnt ? m_pPushCpnt->GetAnimation(a_pHero->ExtGetIndex(), a_u32Entry) : nullptr;
    if (pAnimation && pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent))
    {
        static_cast<CAnimatedNode*>(pNode)->BlendNextAnimation(pAnimation, CAnimatedNode::EAnimationBlendingType(1),
                                                              a_fBlend, 0.0f);
    }
}

// Goes by animation control, not link state, so holding and pushing heroes are advanced alike and
// those still walking are left out.
void CKHkMovableBloc::UpdateLinkedHerosAnims(IKTime* a_pTime)
{
    float const fDt = KMecaGameStep(a_pTime);
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        if (IKHkHero* pHero = m_aHotSpots[i].m_pHero; pHero && pHero->ExtGetAnimControl())
        {
            AdvanceAnimation(pHero, fDt);
        }
    }
}

// Two passes, because followers can only be posed once all leaders have been read. One leader
// pushing gives 0x10100 (all push, holds); a second one at rest brings it to 0x100; a lone leader
// who lets go gives 0x1.
uint32_t CKHkMovableBloc::TestLeadersPushingInGoodDirection()
{
    if (m_uHotSpotCount == 0)
    {
        return c_u32NoLeader;
    }
    // Both flags start set and are cleared by what the loop finds: the first leader met clears
    // no-leader, and any leader not pushing clears all-push.
    uint32_t u32Flags = c_u32AllPush | c_u32NoLeader;
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        IKHkHero* pHero = m_aHotSpots[i].m_pHero;
        sMovableBlocHeroLink* pLink = Link(pHero);
        if (!pLink || !pHero->ExtIsLeader())
        {
            continue;
        }
        u32Flags &= ~c_u32NoLeader;
        // A leader with a place but no accepted link counts as present and not pushing, so he
        // holds the others back.
        if (pLink->m_uLinkState == eLinkFree)
        {
            u32Flags &= ~c_u32AllPush;
            continue;
        }
        SHeroExtJoyProperties joy;
        ReadJoy(pHero, joy);
        // The place is emptied only after ReleaseHeros, which finds the hot spot through entry i
        // and clears the link record.
        if (IsJoyActionInvalid(i, joy))
        {
            pLink->m_uLinkState = eLinkFree;
            ReleaseHeros(pHero, i);
            m_aHotSpots[i].m_pHero = nullptr;
            u32Flags |= c_u32LetGo;
            u32Flags &= ~c_u32AllPush;
        }
        else if (IsJoyActionValid(i, joy))
        {
            u32Flags |= c_u32Holds;
            // A leader still walking to his place counts as pushing, but his animation and state
            // change only once he holds.
            if (pLink->m_uLinkState == eLinkHolding)
            {
                BlendAnimation(pHero, c_uAnimPushing, c_fPushBlend);
                pLink->m_uLinkState = eLinkPushing;
            }
        }
        else if (!joy.m_u8SpeedMode)
        {
            u32Flags |= c_u32Holds;
            u32Flags &= ~c_u32AllPush;
            if (pLink->m_uLinkState == eLinkPushing)
            {
                BlendAnimation(pHero, c_uAnimHolding, c_fHoldBlend);
                pLink->m_uLinkState = eLinkHolding;
            }
        }
    }
    // Without a leader the loop never cleared all-push, and the followers would otherwise start
    // pushing by themselves.
    if (u32Flags & c_u32NoLeader)
    {
        u32Flags &= ~c_u32AllPush;
    }
    bool const bAllPush = (u32Flags & c_u32AllPush) != 0;
    // Followers' sticks are not read: they push while all leaders push and fall back to holding as
    // soon as one does not. Those still walking are untouched.
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        IKHkHero* pHero = m_aHotSpots[i].m_pHero;
        sMovableBlocHeroLink* pLink = Link(pHero);
        if (!pLink || pHero->ExtIsLeader())
        {
            continue;
        }
        if (bAllPush && pLink->m_uLinkState == eLinkHolding)
        {
            BlendAnimation(pHero, c_uAnimPushing, c_fPushBlend);
            pLink->m_uLinkState = eLinkPushing;
        }
        else if (!bAllPush && pLink->m_uLinkState == eLinkPushing)
        {
            BlendAnimation(pHero, c_uAnimHolding, c_fHoldBlend);
            pLink->m_uLinkState = eLinkHolding;
        }
    }
    return u32Flags;
}

// Works from any link state: a hero still walking has no node on the block and just gets his
// control back. An entry past the count also skips the detaching. The hot-spot entry keeps its
// hero, so the caller must empty it.
void CKHkMovableBloc::ReleaseHeros(IKHkHero* a_pHero, unsigned char a_u8Entry)
{
    if (!a_pHero)
    {
        return;
    }
    CSGLeaf* pNode = a_pHero->ExtGetMovable();
    CSGHotSpot const* pHotSpot = a_u8Entry < m_uHotSpotCount ? m_aHotSpots[a_u8Entry].m_pHotSpot : nullptr;
    // Only a node still hanging on the block is taken off it.
    if (pNode && pHotSpot && pHotSpot->m_pNode && pNode->m_pParent == pHotSpot->m_pNode)
    {
        // Brings the world matrix up to date while the node still hangs on the block, before its
        // parent changes.
        pNode->ForceWorldMatrixUpdate();
        KAttachToRootNode(pNode);
        a_pHero->ExtSetImmortality(false);
    }
    a_pHero->ExtReleaseControl();
    if (sMovableBlocHeroLink* pLink = Link(a_pHero))
    {
        *pLink = sMovableBlocHeroLink{};
    }
}

void CKHkMovableBloc::ReleaseAllHeros()
{
    SwitchCameraSector(false);
    for (uint8_t i = 0; i < m_uHotSpotCount; ++i)
    {
        IKHkHero* pHero = m_aHotSpots[i].m_pHero;
        sMovableBlocHeroLink const* pLink = Link(pHero);
        // A hero whose link is still free has not been taken over, so he only loses his place and
        // his controls are not touched.
        if (pLink && pLink->m_uLinkState != eLinkFree)
        {
            ReleaseHeros(pHero, i);
        }
        m_aHotSpots[i].m_pHero = nullptr;
    }
    m_pOutlet->SetManualSwitchDisabled(false);
    // Lets the next leader to link choose the side again; m_uSide and m_uSideRank keep their old
    // values until then.
    m_uLeaderHotSpot = c_u8None;
}
