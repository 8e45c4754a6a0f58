// The catapult's record, messages and four states.
#include "Commun/K/KMeca/Catapult/CKHkCatapult.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"

namespace
{
// Rates are per second and times in seconds. The palette's scale moves at this rate both ways, so
// growing or shrinking by 1.0 takes a tenth of a second.
constexpr float c_fPaletteRate = 10.0f;
constexpr float c_fHitDecay = 3.0f;
constexpr float c_fUnwindRate = 1.5f;
constexpr float c_fCollisionPause = 0.5f;
// Compared with the hitter's distance on the ground plane, height left out, through IsLeaderToFar.
constexpr float c_fUsableDistance = 2.0f;
constexpr float c_fBlendTime = 0.3f;
constexpr float c_fRadToDeg = 57.29578f;
constexpr uint8_t c_u8OfferPriority = 2;
constexpr uint8_t c_u8StrikeVibration = 150;
constexpr float c_fStrikeVibrationTime = 0.2f;
constexpr uint8_t c_u8LaunchVibration = 180;
constexpr float c_fLaunchVibrationTime = 0.3f;
// Bounds the contact arrays that the two collision methods keep on the stack; it is passed to
// Contacts along with the array, so both must keep using the same constant.
constexpr unsigned c_uMaxContacts = 16;

// Reads as many raw bytes as the member's type holds, so that type is part of the record's format:
// widening a member read this way shifts all that follows it in the file.
template <class T>
bool Get(IKFile* a_pFile, T& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, sizeof(T));
}

template <class T>
bool Put(IKFile* a_pFile, T const& a_Value)
{
    return a_pFile->Write(&a_Value, sizeof(T)) == sizeof(T);
}

// A missing dictionary, a missing table and an index past the end all give null, so callers may
// ask for an animation that the level data does not supply.
CAnimation* Animation(CAnimationDictionary const* a_pDictionary, unsigned a_uIndex)
{
    return a_pDictionary && a_pDictionary->m_ppAnimations && a_uIndex < a_pDictionary->m_u32Count
               ? a_pDictionary->m_ppAnimations[a_uIndex]
               : nullptr;
}

// The node's animation completes within this step; a node without one never does.
bool Completes(CAnimatedNode const* a_pNode, float a_fDt)
{
    // Update runs the states before it adds the frame's time to the nodes, so the test asks about
    // the step about to be taken, not the one already shown.
    return a_pNode && a_pNode->m_pNextAnimation &&
           KIsAnimationEnding(a_pNode->m_fTime, a_pNode->GetCurrentAnimDuration(), a_fDt);
}

void Play(CAnimatedNode* a_pNode, CAnimationDictionary const* a_pDictionary, unsigned a_uIndex)
{
    if (a_pNode)
    {
        a_pNode->SetNextAnimation(Animation(a_pDictionary, a_uIndex), 0.0f);
    }
}

// The point is written into the local matrix. It is therefore a world position only for a leaf
// whose parent adds no transform, which is why the flight takes the hero off the seat before
// placing him on the path.
void Place(CSGLeaf* a_pLeaf, CVector3 const& a_vPosition)
{
    if (a_pLeaf)
    {
        a_pLeaf->LocalMatrix().pos = a_vPosition;
        a_pLeaf->ForceWorldMatrixUpdate();
    }
}
}  // namespace

// ---- Component ----

int CKCatapultCpnt::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // The condition groups as (not a level record, or reference written) ? 1 : 0. Other record
    // types write nothing and still succeed.
    return a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pImpulseFx) ? 1 : 0;
}

int CKCatapultCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    return a_eType != eSerializationLevel || KReadTypedReference(a_pFile, m_pImpulseFx, CParticlesNodeFx::c_uIdent)
               ? 1
               : 0;
}

void CKCatapultCpnt::ExtImpulseFX(CVector3 a_vPosition)
{
    KMecaBurst(m_pImpulseFx, a_vPosition);
}

// ---- Catapult: record ----

namespace
{
// States are named by number, in Change and in the values the handlers return, so each handler
// must stand at the index of its own enumerator.
constexpr TStateTable<CKHkCatapult>::FState c_aCatapultStates[CKHkCatapult::eStateCount] = {
    &CKHkCatapult::UpdateStateStatique, &CKHkCatapult::UpdateStateReception, &CKHkCatapult::UpdateStatePreparation,
    &CKHkCatapult::UpdateStateDecollage};
}  // namespace

// The outlet is fetched once and then used without a null test by the methods below, so the
// service must exist before a catapult is built.
CKHkCatapult::CKHkCatapult() : m_pOutlet(CKMecaOutlet::Services())
{
    m_States.Initialize(c_aCatapultStates, eStateCount);
}

int CKHkCatapult::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The table afresh, no state current: nothing is left or entered while loading.
    m_States.Initialize(c_aCatapultStates, eStateCount);
    // Other record types hold nothing of the catapult's own beyond the base's part. Save stops at
    // the same point.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order of this chain is the layout of the record and must match Save's member for member.
    // The first failed read ends the chain: members before it keep their new values, those after
    // it their old ones, and the load reports 0.
    bool const bOk =
        KReadTypedReference(a_pFile, m_pWinchNode, CAnimatedNode::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pPaletteNode, CSGMovable::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pEntranceVolume, IKBoundingVolume::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pPaletteVolume, IKBoundingVolume::c_uIdent) && Get(a_pFile, m_uiRiderIndex) &&
        Get(a_pFile, m_uiTurnsToLaunch) && KReadTypedReference(a_pFile, m_pCatapultAnims, CAnimationDictionary::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pHeroAnims, CAnimationDictionary::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pWinchAnims, CAnimationDictionary::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pPath, CKFlaggedPath::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pShortPath, CKFlaggedPath::c_uIdent) && Get(a_pFile, m_fHitImpulse) &&
        KReadTypedReference(a_pFile, m_pHotSpot, CSGHotSpot::c_uIdent) && KReadReference(a_pFile, m_pReserved) &&
        KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
        KReadTypedReference(a_pFile, m_pMecaCpnt, CKMecaCpnt::c_uIdent) && Get(a_pFile, m_fObstacleHalfSize) &&
        KReadTypedReference(a_pFile, m_pCameraSector, CKCameraSector::c_uIdent) &&
        m_oEnterTrigger.Load(a_pFile, a_eType) && m_oLandTrigger.Load(a_pFile, a_eType) &&
        Get(a_pFile, m_fUnwindSpeed) && KReadTypedReference(a_pFile, m_pCollisionMesh, ICollisionMesh::c_uIdent) &&
        Get(a_pFile, m_fMaxSpeed) && Get(a_pFile, m_fMinSpeed) && Get(a_pFile, m_fAcceleration) &&
        Get(a_pFile, m_fDeceleration) && KReadTypedReference(a_pFile, m_pCatapultCpnt, CKCatapultCpnt::c_uIdent) &&
        Get(a_pFile, m_fLeaderMaxDistance) && Get(a_pFile, m_iContextualAction);
    return bOk ? 1 : 0;
}

int CKHkCatapult::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Save(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Same order as Load. The reserved reference is written back as it was read, so that saving a
    // loaded level keeps it.
    bool const bOk =
        KWriteReference(a_pFile, m_pWinchNode) && KWriteReference(a_pFile, m_pPaletteNode) &&
        KWriteReference(a_pFile, m_pEntranceVolume) && KWriteReference(a_pFile, m_pPaletteVolume) &&
        Put(a_pFile, m_uiRiderIndex) && Put(a_pFile, m_uiTurnsToLaunch) && KWriteReference(a_pFile, m_pCatapultAnims) &&
        KWriteReference(a_pFile, m_pHeroAnims) && KWriteReference(a_pFile, m_pWinchAnims) &&
        KWriteReference(a_pFile, m_pPath) && KWriteReference(a_pFile, m_pShortPath) && Put(a_pFile, m_fHitImpulse) &&
        KWriteReference(a_pFile, m_pHotSpot) && KWriteReference(a_pFile, m_pReserved) &&
        KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pMecaCpnt) &&
        Put(a_pFile, m_fObstacleHalfSize) && KWriteReference(a_pFile, m_pCameraSector) &&
        m_oEnterTrigger.Save(a_pFile) && m_oLandTrigger.Save(a_pFile) && Put(a_pFile, m_fUnwindSpeed) &&
        KWriteReference(a_pFile, m_pCollisionMesh) && Put(a_pFile, m_fMaxSpeed) && Put(a_pFile, m_fMinSpeed) &&
        Put(a_pFile, m_fAcceleration) && Put(a_pFile, m_fDeceleration) && KWriteReference(a_pFile, m_pCatapultCpnt) &&
        Put(a_pFile, m_fLeaderMaxDistance) && Put(a_pFile, m_iContextualAction);
    return bOk ? 1 : 0;
}

// ---- Messages and accessors ----

unsigned CKHkCatapult::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // The base sees each message first. Its results 2 and 3 are final, and a catapult that is not
    // activated adds nothing to the base's answer.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3 || !IsActivated())
    {
        return uBase;
    }
    switch (a_usMessage)
    {
        case c_usTakeControl:
        case c_usGiveControl:
        {
            // The data names a hero; anything that is not one of the group's heroes is ignored.
            IKHkHero* pHero = static_cast<IKHkHero*>(a_pData);
            // Until a match is found the pointer is only compared, never followed, so data that is
            // not a hero does no harm here.
            bool bKnown = false;
            for (uint32_t i = 0; pHero && i < CKMecaOutlet::c_u8NoHero && !bKnown; ++i)
            {
                // The list is taken to have no gaps: the first empty index ends the search.
                IKHkHero* pListed = m_pOutlet->Hero(i);
                if (!pListed)
                {
                    break;
                }
                bKnown = pListed == pHero;
            }
            if (!bKnown)
            {
                return 0;
            }
            if (a_usMessage == c_usGiveControl)
            {
                // Only the held hero gives control back; from another hero it means nothing here.
                if (pHero == m_pHero)
                {
                    // The order matters. Detaching needs m_uiAskingHeroIndex and releasing needs
                    // m_pHero, and ResetCatapult clears both.
                    DettachCurrentHero();
                    ReleaseLeaderFullControl();
                    ResetCatapult();
                    m_States.Change(this, nullptr, eStatique);
                }
                return 0;
            }
            // Only the rider can be seated; a take-control message for another hero of the group
            // is accepted and has no effect.
            if (pHero->ExtGetIndex() == m_uiRiderIndex)
            {
                // Taking control stores m_pHero, which the enter event of Reception needs to put
                // the hero on the seat, so it must come before the change of state.
                TakeLeaderFullControl(pHero);
                m_States.Change(this, nullptr, eReception);
                m_pOutlet->FireTrigger(m_oEnterTrigger);
                m_bInUse = 1;
            }
            return 0;
        }
        case c_usContextualAction:
            if (a_pData)
            {
                *static_cast<uint32_t*>(a_pData) = m_iContextualAction;
            }
            return 0;
        default:
            return uBase;
    }
}

int CKHkCatapult::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorInUse)
        {
            // Hands out the accessor through which others read the in-use value; requests for
            // other accessors go on to the base.
            pInfo->Offer<&CKHkCatapult::ACCES_GetValue>();
            return 0;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

// ---- Life ----

void CKHkCatapult::Start()
{
    IKHkMeca::Start();
    // Both volumes stay asleep from here until InitOnModeON wakes them, so no contact counts
    // before the sector is valid.
    m_uiAskingHeroIndex = c_u32NoHero;
    m_pOutlet->WakeVolume(m_pEntranceVolume, false);
    m_pOutlet->WakeVolume(m_pPaletteVolume, false);
}

void CKHkCatapult::Restart()
{
    IKHkMeca::Restart();
    // With the sector not loaded there is no scene to set up; SectorNowValid will run InitOnModeON
    // when it comes.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        // Must precede InitOnModeON: the reset in there forgets the asking hero, and a seated hero
        // would then stay parented to the hot spot's node.
        DettachCurrentHero();
        InitOnModeON();
    }
}

void CKHkCatapult::Stop()
{
    IKHkMeca::Stop();
    DettachCurrentHero();
    // Detaching looks the hero up again and leaves him in m_pHero, so the pointer has to be
    // cleared after it.
    m_pHero = nullptr;
}

void CKHkCatapult::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    InitOnModeON();
}

void CKHkCatapult::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    InitOnModeOFF();
}

// Ties the sounds to the catapult's node, so that they are heard from it, and parks the two
// volumes under the scene root until InitOnModeON hangs them on that node. The loop takes the
// sound indices from eSoundClick to eSoundRefused, both included, and passes over empty entries.
void CKHkCatapult::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    IKHkMeca::KGLObjectAttached(a_pLeaf);
    CSGLeaf* pNode = GetSceneLeaf();
    for (unsigned u = eSoundClick; m_pSounds && pNode && u <= eSoundRefused; ++u)
    {
        if (CKSound* pSound = m_pSounds->GetKSound(u))
        {
            pSound->AttachToObject(pNode);
        }
    }
    for (IKBoundingVolume* pVolume : {m_pEntranceVolume, m_pPaletteVolume})
    {
        if (pVolume)
        {
            KAttachToRootNode(pVolume);
        }
    }
}

void CKHkCatapult::InitOnModeON()
{
    CSGBranch* pNode = GetSceneLeaf<CSGBranch>();
    for (IKBoundingVolume* pVolume : {m_pEntranceVolume, m_pPaletteVolume})
    {
        // On a restart the volumes may already hang on the node. The parent test leaves them alone
        // then, and otherwise takes them off their old parent first.
        if (pVolume && pNode && pVolume->m_pParent != pNode)
        {
            if (pVolume->m_pParent)
            {
                pVolume->m_pParent->DetachChild(pVolume);
            }
            pNode->AttachChild(pVolume);
        }
        m_pOutlet->WakeVolume(pVolume, true);
    }
    if (m_pPath)
    {
        CVector3 vPosition;
        CVector3 vTangent;
        m_pPath->ComputeResetPos(&vPosition, 0.0f, &vTangent);
    }
    ResetCatapult();
    m_States.Change(this, nullptr, eStatique);
    SetPathFinding();
    CKMecaOutlet* pOutlet = m_pOutlet;
    IKHkHero const* pPlayer = pOutlet->PlayerHero();
    // With no player hero the rider stands in. ChangeLeader(1) picks the real hitter when
    // Preparation is entered.
    m_uiLeaderIndex = pPlayer ? pPlayer->ExtGetIndex() : m_uiRiderIndex;
    pOutlet->SetCameraSector(m_pCameraSector, false);
    m_bInUse = 0;
    if (CSGLeaf* pLeaf = GetSceneLeaf())
    {
        // Clears the hidden bit only; the other flags of the leaf stay as they are.
        pLeaf->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(true);
    }
    DettachCurrentHero();
}

// Undoes InitOnModeON: the volumes go back under the root and to sleep, a seated hero is taken off
// the seat, and the collision mesh stops colliding. m_pHero is cleared last because detaching sets
// it.
void CKHkCatapult::InitOnModeOFF()
{
    for (IKBoundingVolume* pVolume : {m_pEntranceVolume, m_pPaletteVolume})
    {
        if (pVolume)
        {
            KAttachToRootNode(pVolume);
        }
        m_pOutlet->WakeVolume(pVolume, false);
    }
    DettachCurrentHero();
    m_pHero = nullptr;
    m_bInUse = 0;
    m_uiAskingHeroIndex = c_u32NoHero;
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(false);
    }
}

// ---- Frame ----

float CKHkCatapult::Dt(IKTime* a_pTime) const
{
    // MessageProc and InitOnModeON change states with a null time, so handlers can be called
    // without one; the step is then zero.
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

CAnimatedNode* CKHkCatapult::Node() const
{
    return GetSceneLeaf<CAnimatedNode>();
}

// Null when there is no hero, when he has no leaf, or when his leaf is not an animated node. The
// class test is what makes the cast valid.
CAnimatedNode* CKHkCatapult::HeroNode() const
{
    CSGLeaf* pLeaf = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
    return pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
}

// One index serves both dictionaries, so the catapult's and the winch's must be ordered alike. As
// the states use them: 0 at rest, 1 while the hero is received, 2 on entering Preparation, 3
// winding, 4 the throw, 5 after the hero has left the seat.
void CKHkCatapult::PlayBoth(unsigned a_uAnimation)
{
    Play(Node(), m_pCatapultAnims, a_uAnimation);
    Play(m_pWinchNode, m_pWinchAnims, a_uAnimation);
}

// Looks at the catapult's node only, not the winch's. Decollage chooses its phase by this test, so
// indices 3, 4 and 5 must hold different animations. An animation the dictionary lacks is never
// shown.
bool CKHkCatapult::Shows(unsigned a_uAnimation) const
{
    CAnimatedNode const* pNode = Node();
    return pNode && pNode->m_pNextAnimation && pNode->m_pNextAnimation == Animation(m_pCatapultAnims, a_uAnimation);
}

// The hero has a dictionary of his own, whose indices differ from the catapult's: 0 as he is
// seated, 1 while he waits, 2 as he is thrown.
void CKHkCatapult::BlendHero(unsigned a_uAnimation)
{
    if (CAnimatedNode* pNode = HeroNode())
    {
        pNode->BlendNextAnimation(Animation(m_pHeroAnims, a_uAnimation), CAnimatedNode::eBlendFromFrozenPose,
                                  c_fBlendTime, 0.0f);
    }
}

void CKHkCatapult::Update(IKTime* a_pTime)
{
    float const fDt = Dt(a_pTime);
    // States run first: they may start an animation or change the state, and both decide how the
    // times are advanced below.
    m_States.Update(this, a_pTime);
    UpdatePaletteSize(fDt);
    CAnimatedNode* pNode = Node();
    if (m_States.GetCurrent() == ePreparation)
    {
        if (pNode && Shows(3))
        {
            float const fDuration = pNode->GetCurrentAnimDuration();
            // Brings the node's time back into one pass of the animation. With a duration of 4 s
            // and a time of 9 s, two whole passes are dropped and 1 s is left.
            float const fLooped =
                fDuration > 0.0f ? pNode->m_fTime - std::trunc(pNode->m_fTime / fDuration) * fDuration : 0.0f;
            // While winding, the animation is not played but moved to the point that stands for
            // the turns made. With 4 s of winding and 3 turns to launch, a turn is worth 1 s, so
            // the target is 1 s at no turn and 3 s at two. The last second is left for Decollage
            // to play.
            float const fTarget = float(m_uiTurns + 1) * m_fTimePerTurn;
            if (fTarget >= fLooped + fDt)
            {
                pNode->m_fTime += fDt;
            }
            else if (fLooped > fTarget)
            {
                // Turns have been lost, so the animation runs backwards. When a forward step would
                // pass the target and the time is not beyond it, neither branch applies and the
                // pose holds, which avoids trembling around the target.
                pNode->m_fTime -= fDt;
            }
        }
    }
    else
    {
        if (pNode)
        {
            pNode->m_fTime += fDt;
        }
        if (m_pWinchNode)
        {
            m_pWinchNode->m_fTime += fDt;
        }
    }
    // The hero's animation time is advanced here only while the catapult holds his animation
    // control; the flag drops in ReleaseLeaderFullControl.
    if (m_bHasAnimControl)
    {
        if (CAnimatedNode* pHeroNode = HeroNode())
        {
            pHeroNode->m_fTime += fDt;
        }
    }
}

void CKHkCatapult::UpdatePaletteSize(float a_fDt)
{
    // An exact comparison works because the target is only ever set from these constants. The
    // pulse is a one-time swell: once the scale reaches its peak the target becomes the winding
    // size, and later frames take the other branch.
    if (m_fPaletteTargetScale == c_fPalettePulse)
    {
        m_fPaletteScale += c_fPaletteRate * a_fDt;
        if (m_fPaletteScale >= c_fPalettePulse)
        {
            m_fPaletteScale = c_fPalettePulse;
            m_fPaletteTargetScale = c_fPaletteWinding;
        }
    }
    else
    {
        float const fTarget = m_fPaletteTargetScale;
        if (m_fPaletteScale > fTarget)
        {
            m_fPaletteScale -= c_fPaletteRate * a_fDt;
        }
        // Below the winding size the palette jumps to it; at rest it only settles from above.
        if (m_fPaletteScale < fTarget)
        {
            // The same clamp stops a shrinking step that went past the target.
            m_fPaletteScale = fTarget;
        }
    }
    if (m_pPaletteNode)
    {
        m_pPaletteNode->SetLocalScale(m_fPaletteScale);
    }
}

// ---- Hero control ----

void CKHkCatapult::TakeLeaderFullControl(IKHkHero* a_pHero)
{
    // Stored before the null test, so passing null also forgets the former hero.
    m_pHero = a_pHero;
    if (!a_pHero)
    {
        return;
    }
    a_pHero->ExtTakeControl(this, EHeroTakeControlPriority(3));
    a_pHero->ExtSetDynamicControl(true);
    a_pHero->ExtSetImmortality(true);
    a_pHero->ExtSetAnimControl(true);
    a_pHero->ExtSetIAControl(true);
    // From now on Update advances the hero's animation time. ReleaseLeaderFullControl must be
    // called to end this.
    m_bHasAnimControl = 1;
}

void CKHkCatapult::ReleaseLeaderFullControl()
{
    // Cleared even when there is no hero to release. m_pHero itself is kept; the callers clear it
    // afterwards through ResetCatapult or the change of state.
    m_bHasAnimControl = 0;
    if (!m_pHero)
    {
        return;
    }
    m_pHero->ExtSetDontJumpUntilLand(true);
    m_pHero->ExtSetImmortality(false);
    m_pHero->ExtReleaseControl();
}

void CKHkCatapult::AskForLeaderControl()
{
    IKHkHero* pPlayer = m_pOutlet->PlayerHero();
    // Only a rider led by the player gets the offer. Nothing is taken here: the hero is seated
    // when c_usTakeControl reaches MessageProc.
    if (pPlayer && pPlayer->ExtGetIndex() == m_uiRiderIndex)
    {
        // The receiver reads this layout through an untyped pointer, so the order and types of the
        // two fields are part of the message. The object lives only for the duration of the call.
        struct
        {
            IKSerializable* m_pObject;
            uint8_t m_u8Priority;
        } offer = {this, c_u8OfferPriority};
        m_pOutlet->SendToHero(pPlayer, c_usOffer, &offer);
        // This index marks that there is a hero to detach; without it DettachCurrentHero does
        // nothing.
        m_uiAskingHeroIndex = m_uiRiderIndex;
    }
}

// Mode 1 passes the lead from the rider to another hero, who will strike the winch. Any other mode
// looks for the next hero after the current leader and passes the lead to him. The message's data
// is the index of the hero who had the lead, cut to a byte.
void CKHkCatapult::ChangeLeader(int a_iMode)
{
    if (a_iMode == 1)
    {
        // The search starts from the rider. If it finds nobody, the leader index stays equal to
        // the rider's, which UpdateStatePreparation takes as the sign that the winch cannot be
        // wound.
        m_uiLeaderIndex = m_uiRiderIndex;
        uint8_t const u8Hitter = m_pOutlet->FindNextHero(m_uiLeaderIndex, true);
        if (IKHkHero* pHitter = m_pOutlet->Hero(u8Hitter))
        {
            m_pOutlet->SendToHero(pHitter, c_usBecomeLeader, LeaderMessageData(uint8_t(m_uiRiderIndex)));
            m_uiLeaderIndex = u8Hitter;
        }
        return;
    }
    uint8_t const u8Rider = m_pOutlet->FindNextHero(m_uiLeaderIndex, false);
    // m_uiLeaderIndex is not changed in this mode; it goes on naming the hitter.
    if (IKHkHero* pRider = m_pOutlet->Hero(u8Rider))
    {
        m_pOutlet->SendToHero(pRider, c_usBecomeLeader, LeaderMessageData(uint8_t(m_uiLeaderIndex)));
    }
}

bool CKHkCatapult::IsLeaderToFar(float a_fDistance)
{
    IKHkHero const* pLeader = m_pOutlet->Hero(m_uiLeaderIndex);
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pLeader || !pNode)
    {
        // Without a leader or a node the answer is "not too far", so a missing hero does not set
        // off the early launch.
        return false;
    }
    CVector3 const vHero = pLeader->ExtGetPos();
    CVector3 const vSelf = pNode->WorldMatrix().pos;
    float const fX = vHero.x - vSelf.x;
    float const fZ = vHero.z - vSelf.z;
    // Squares are compared, which saves the root. A leader 3 away on x and 4 on z with a limit of
    // 5 gives 25 > 25, false: standing exactly at the limit still counts as near.
    return fX * fX + fZ * fZ > a_fDistance * a_fDistance;
}

// Can be called at any time: with no asking hero it returns at once, so a second call does
// nothing. Otherwise it leaves the hero in m_pHero on purpose, as SetCurrentHeroForMoveOnPath goes
// on to fly him.
void CKHkCatapult::DettachCurrentHero()
{
    if (m_uiAskingHeroIndex == c_u32NoHero)
    {
        return;
    }
    m_pHero = m_pOutlet->Hero(m_uiAskingHeroIndex);
    CSGLeaf* pLeaf = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
    // A hero who was offered the seat but never sat on it has another parent; for him only the
    // index is cleared.
    if (pLeaf && m_pHotSpot && m_pHotSpot->m_pNode && pLeaf->m_pParent == m_pHotSpot->m_pNode)
    {
        // Off the seat and back under the scene root, where it sat.
        KAttachToRootNode(pLeaf);
    }
    m_uiAskingHeroIndex = c_u32NoHero;
}

// Puts the catapult back at rest and forgets its hero without releasing him, so control must be
// given back and the seat emptied before the call.
void CKHkCatapult::ResetCatapult()
{
    PlayBoth(0);
    m_fPaletteScale = c_fPaletteRest;
    m_fPaletteTargetScale = c_fPaletteRest;
    if (m_pPaletteNode)
    {
        m_pPaletteNode->SetLocalScale(m_fPaletteScale);
    }
    // In float: a turn count of 0xFFFFFFFF must not wrap to a division by zero.
    CAnimation const* pWinding = Animation(m_pCatapultAnims, 3);
    // The extra share keeps the winding animation from reaching its end while the winch is being
    // turned: 4 s and 3 turns give 4 / (3 + 1) = 1 s a turn. With no winding animation the result
    // is 0.
    m_fTimePerTurn = (pWinding ? pWinding->duration : 0.0f) / (float(m_uiTurnsToLaunch) + 1.0f);
    m_iPFNode = -1;
    m_pHero = nullptr;
    m_bInUse = 0;
    m_uiAskingHeroIndex = c_u32NoHero;
}

void CKHkCatapult::SetPathFinding()
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pNode)
    {
        return;
    }
    CVector3 const v = pNode->WorldMatrix().pos;
    float const h = m_fObstacleHalfSize;
    // A flat square around the node, both corners at its height: at x = 10 with a half size of 2
    // it runs from 8 to 12. It is set when the sector becomes valid or on restart and does not
    // follow a node that moves later.
    m_pOutlet->SetObstacle(CVector3(v.x - h, v.y, v.z - h), CVector3(v.x + h, v.y, v.z + h));
}

// Opens the pause after a contact. The time is counted by the update of the running state, which
// also ends the pause once it exceeds c_fCollisionPause.
void CKHkCatapult::StartCollisionWait(IKBoundingVolume* a_pVolume)
{
    m_bCollisionWait = 1;
    m_fCollisionWait = 0.0f;
    m_pOutlet->WakeVolume(a_pVolume, false);
}

bool CKHkCatapult::UpdateCollisionForEntrance()
{
    SMecaContact aContacts[c_uMaxContacts];
    unsigned const uCount = m_pOutlet->Contacts(m_pEntranceVolume, aContacts, c_uMaxContacts);
    IKHkHero const* pRider = m_pOutlet->Hero(m_uiRiderIndex);
    for (unsigned u = 0; u < uCount; ++u)
    {
        if (pRider && aContacts[u].m_pOwner == pRider)
        {
            return true;
        }
        StartCollisionWait(m_pPaletteVolume);
    }
    if (uCount)
    {
        // Reached only when no contact was the rider's, so the refusal is heard when somebody else
        // steps in and not when the volume is empty.
        m_pOutlet->PlaySound(m_pSounds, eSoundRefused, false);
    }
    return false;
}

// Looks for a strike by the hitter. The first contact that belongs to him settles the frame, so
// several contacts at once still make one strike; other heroes' contacts are ignored.
bool CKHkCatapult::UpdateCollisionForPalette()
{
    SMecaContact aContacts[c_uMaxContacts];
    unsigned const uCount = m_pOutlet->Contacts(m_pPaletteVolume, aContacts, c_uMaxContacts);
    IKHkHero* pHitter = m_pOutlet->Hero(m_uiLeaderIndex);
    for (unsigned u = 0; pHitter && u < uCount; ++u)
    {
        if (aContacts[u].m_pOwner != pHitter)
        {
            continue;
        }
        if (m_pMecaCpnt)
        {
            m_pMecaCpnt->PlayMecaActivationFX(aContacts[u].m_vPoint, true);
        }
        // The hero answers a hit description in full (its knock-backs and
        // damage after the hook and volume): the record must be the whole one.
        SHitProperties hit;
        hit.m_pHook = this;
        hit.m_pVolume = aContacts[u].m_pVolume;
        m_pOutlet->SendToHero(pHitter, c_usHit, &hit);
        m_pOutlet->Vibrate(this, c_u8StrikeVibration, c_fStrikeVibrationTime);
        // The speed is set, not added to, so quick strikes do not pile up beyond m_fHitImpulse.
        // The unwinding speed goes back to zero, so the winch starts slipping slowly again after
        // each strike.
        m_oHitSpeed.m_fCurrent = m_fHitImpulse;
        m_oUnwind.m_fCurrent = 0.0f;
        StartCollisionWait(m_pPaletteVolume);
        return true;
    }
    return false;
}

// ---- States ----

uint8_t CKHkCatapult::UpdateStateStatique(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    // Enter and leave events hand back the state they were given; only the update's result chooses
    // the next state.
    if (a_eEvent == eStateEnter)
    {
        m_fDistanceOnPath = 0.0f;
        m_uiAskingHeroIndex = c_u32NoHero;
        m_pHero = nullptr;
        m_bCollisionWait = 0;
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    if (m_bCollisionWait)
    {
        m_fCollisionWait += Dt(a_pTime);
        if (m_fCollisionWait > c_fCollisionPause)
        {
            m_bCollisionWait = 0;
            m_pOutlet->WakeVolume(m_pEntranceVolume, true);
        }
    }
    else if (UpdateCollisionForEntrance())
    {
        AskForLeaderControl();
    }
    // An update never leaves this state. The way out is c_usTakeControl, which MessageProc turns
    // into Reception.
    return eStatique;
}

uint8_t CKHkCatapult::UpdateStateReception(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    // Done for each event, the leave event too, so the call that allows switching again has to
    // come after it.
    m_pOutlet->SetManualSwitchDisabled(true);
    if (a_eEvent == eStateEnter)
    {
        PlayBoth(1);
        CSGLeaf* pLeaf = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
        if (pLeaf && m_pHotSpot)
        {
            // The leaf must be free of its old parent before the hot spot takes it as a child.
            if (pLeaf->m_pParent)
            {
                pLeaf->m_pParent->DetachChild(pLeaf);
            }
            m_pHotSpot->AttachToHotSpot(pLeaf);
        }
        if (m_pHero && m_pHero->ExtGetIndex() == m_uiRiderIndex)
        {
            BlendHero(0);
        }
        m_pOutlet->PlaySound(m_pSounds, eSoundReceived, false);
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        m_pOutlet->SetManualSwitchDisabled(false);
        // Starts the palette's swell, which UpdatePaletteSize carries on to the winding size
        // during Preparation.
        m_fPaletteTargetScale = c_fPalettePulse;
        return a_u8State;
    }
    float const fDt = Dt(a_pTime);
    if (Completes(HeroNode(), fDt))
    {
        BlendHero(1);
    }
    // The length of the reception is that of the catapult's own animation; the hero's may end
    // sooner and then gives way to his waiting one.
    return Completes(Node(), fDt) ? uint8_t(ePreparation) : uint8_t(eReception);
}

uint8_t CKHkCatapult::UpdateStatePreparation(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        m_uiTurns = 0;
        // Gives the lead to the hitter before the first update, which reads m_uiLeaderIndex to
        // decide whether the winding can go on.
        ChangeLeader(1);
        Play(HeroNode(), m_pHeroAnims, 1);
        PlayBoth(2);
        m_pOutlet->PlaySound(m_pSounds, eSoundPreparation, false);
        // The strike speed starts at zero, so the winch stays still until the first strike sets
        // it.
        m_oHitSpeed = {0.0f, c_fHitDecay, 0.0f};
        m_oUnwind = {m_fUnwindSpeed, c_fUnwindRate, 0.0f};
        m_fWinchAngle = 0.0f;
        m_pOutlet->WakeVolume(m_pPaletteVolume, true);
        m_bCollisionWait = 0;
        return a_u8State;
    }
    if (a_eEvent != eStateUpdate)
    {
        return a_u8State;
    }
    float const fDt = Dt(a_pTime);
    // 1. Early launch: the player is back on the rider, or the hitter went too far.
    if (m_uiLeaderIndex == m_uiRiderIndex)
    {
        // No hero could be made the hitter: nobody can ever wind the winch, so the rider is let go.
        ReleaseLeaderFullControl();
        DettachCurrentHero();
        ResetCatapult();
        m_pOutlet->SetManualSwitchDisabled(false);
        return eStatique;
    }
    IKHkHero const* pPlayer = m_pOutlet->PlayerHero();
    if ((pPlayer && pPlayer->ExtGetIndex() == m_uiRiderIndex) || IsLeaderToFar(m_fLeaderMaxDistance))
    {
        // Selects the short flight, which also lands without firing m_oLandTrigger.
        m_bShortPath = 1;
        // Decollage reads its phase from the animation shown. Should the winding one not be up
        // yet, it would go straight to moving the hero, skipping the throw.
        PlayBoth(3);
        return eDecollage;
    }
    // 2. The usable object of this frame.
    if (!IsLeaderToFar(c_fUsableDistance))
    {
        m_pOutlet->OfferUsable(this);
    }
    // 3. Strikes, at most one per pause.
    if (m_bCollisionWait)
    {
        m_fCollisionWait += fDt;
        if (m_fCollisionWait > c_fCollisionPause)
        {
            m_bCollisionWait = 0;
            m_pOutlet->WakeVolume(m_pPaletteVolume, true);
        }
    }
    else
    {
        // Checked before the winch is moved, so a strike turns it in the same frame. The result is
        // not needed: the strike has already set the speeds.
        UpdateCollisionForPalette();
    }
    // 4.-5. The winch: driven by the strike, unwinding when left alone.
    float const fDrive = m_oHitSpeed.UpdateCurrentValue(fDt);
    // Unwinding waits until the strike's speed is exactly zero; until then the winch only follows
    // the drive.
    if (fDrive != 0.0f)
    {
        m_fWinchAngle += fDrive * fDt;
    }
    else if (m_fWinchAngle > 0.0f)
    {
        // The angle uses the speed as it was before this frame's change. After a strike that speed
        // is zero, so the first unwinding frame takes nothing off.
        m_fWinchAngle -= m_oUnwind.m_fCurrent * fDt;
        m_oUnwind.UpdateCurrentValue(fDt);
        // Stopping at zero also keeps unwinding from giving the unsigned conversion below a
        // negative number.
        if (m_fWinchAngle <= 0.0f)
        {
            m_fWinchAngle = 0.0f;
            m_oUnwind.m_fCurrent = 0.0f;
        }
    }
    // 6. Turns, one click per new turn.
    uint32_t const uTurns = uint32_t(std::trunc(m_fWinchAngle / c_fTwoPi));
    // Only gains click. Turns lost to unwinding go quietly, and winning one back clicks again; two
    // turns gained in one frame make a single click.
    if (uTurns > m_uiTurns)
    {
        m_pOutlet->PlaySound(m_pSounds, eSoundClick, false);
    }
    m_uiTurns = uTurns;
    m_fWinchTurnAngle = m_fWinchAngle - float(uTurns) * c_fTwoPi;
    // 7. The winch node turned about its second axis.
    if (m_pWinchNode)
    {
        // The rotation is rebuilt from the angle each frame, so no rounding builds up. Setting the
        // matrix to identity wipes the position, hence the copy; any scale the node had is not
        // restored.
        CVector3 const vPosition = m_pWinchNode->LocalMatrix().pos;
        m_pWinchNode->SetLocalMatrixToIdentity();
        m_pWinchNode->LocalMatrix().pos = vPosition;
        m_pWinchNode->LocalRotate(CVector3(0.0f, 1.0f, 0.0f), -m_fWinchTurnAngle * c_fRadToDeg);
        m_pWinchNode->ForceWorldMatrixUpdate();
    }
    // 8. Winding shown.
    if (!Shows(3))
    {
        PlayBoth(3);
    }
    // 9. Enough turns: the full flight.
    if (m_uiTurns >= m_uiTurnsToLaunch)
    {
        // The lead is passed on before the state changes, as Decollage's enter event looks at who
        // the player is. A turn count of 0 in the record gets here on the first update that passes
        // the checks above.
        ChangeLeader(0);
        m_bShortPath = 0;
        // Only the full flight switches the camera sector on; the leave event of Decollage
        // switches it off in both cases.
        m_pOutlet->SetCameraSector(m_pCameraSector, true);
        return eDecollage;
    }
    return ePreparation;
}

uint8_t CKHkCatapult::UpdateStateDecollage(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8State)
{
    if (a_eEvent == eStateEnter)
    {
        IKHkHero const* pPlayer = m_pOutlet->PlayerHero();
        // The launch is felt only when the player is the hero being thrown.
        if (pPlayer && pPlayer->ExtGetIndex() == m_uiRiderIndex)
        {
            m_pOutlet->Vibrate(this, c_u8LaunchVibration, c_fLaunchVibrationTime);
        }
        return a_u8State;
    }
    if (a_eEvent == eStateLeave)
    {
        m_pOutlet->SetCameraSector(m_pCameraSector, false);
        // The throw has normally taken the hero off the seat already, and this then does nothing.
        // It serves a flight that ended without the throw animation being played through.
        DettachCurrentHero();
        ResetCatapult();
        m_pOutlet->StopSound(m_pSounds, eSoundFlight);
        return a_u8State;
    }
    m_pOutlet->SetManualSwitchDisabled(true);
    float const fDt = Dt(a_pTime);
    if (Shows(3))
    {
        // First phase: the rest of the winding animation plays out, now at normal speed because
        // Update holds its time only in Preparation.
        if (Completes(Node(), fDt))
        {
            PlayBoth(4);
        }
        return eDecollage;
    }
    if (Shows(4))
    {
        if (Completes(Node(), fDt))
        {
            PlayBoth(5);
            m_fPaletteTargetScale = c_fPaletteRest;
            // Takes the hero off the seat and puts him at the start of the path. It leaves him in
            // m_pHero, which the blend below and the flight rely on. He starts to move on the next
            // update.
            SetCurrentHeroForMoveOnPath();
            if (m_pHero && m_pHero->ExtGetIndex() == m_uiRiderIndex)
            {
                BlendHero(2);
            }
            m_pOutlet->PlaySound(m_pSounds, eSoundThrow, false);
            m_pOutlet->PlaySound(m_pSounds, eSoundFlight, true);
            CVector3 vSpot;
            if (m_pCatapultCpnt && m_pHotSpot && m_pHotSpot->ComputeHotSpotWorldPosition(vSpot))
            {
                m_pCatapultCpnt->ExtImpulseFX(vSpot);
            }
        }
        return eDecollage;
    }
    if (Shows(5) && Completes(Node(), fDt))
    {
        // The catapult returns to rest while the hero is still in the air; its animation and the
        // flight run independently from here.
        PlayBoth(0);
    }
    if (!MoveOnPath(fDt))
    {
        return eDecollage;
    }
    m_bInUse = 0;
    if (!m_bShortPath)
    {
        m_pOutlet->FireTrigger(m_oLandTrigger);
    }
    // Must happen before the state is returned: the leave event resets the catapult, and the hero
    // pointer would be gone.
    ReleaseLeaderFullControl();
    m_pOutlet->SetManualSwitchDisabled(false);
    return eStatique;
}

// ---- Flight ----

void CKHkCatapult::SetCurrentHeroForMoveOnPath()
{
    // Fills m_pHero from the asking index and puts his leaf under the root, so that the path's
    // positions can be written as local ones.
    DettachCurrentHero();
    m_fDistanceOnPath = 0.0f;
    CVector3 vTangent;
    if (CKFlaggedPath* pPath = FlightPath())
    {
        pPath->ComputeResetPos(&m_vHeroPos, 0.0f, &vTangent);
        Place(m_pHero ? m_pHero->ExtGetMovable() : nullptr, m_vHeroPos);
    }
    // The flight starts at full speed; MoveOnPath then varies it between the minimum and this
    // value.
    m_fSpeed = m_fMaxSpeed;
}

// Moves the hero one step along the path and returns true when the flight is over. Distance, speed
// and last position are kept in members between frames, so SetCurrentHeroForMoveOnPath should have
// set them first.
bool CKHkCatapult::MoveOnPath(float a_fDt)
{
    CKFlaggedPath* pPath = FlightPath();
    // No path to fly: the flight is over at once.
    if (!pPath || !pPath->m_pPath)
    {
        return true;
    }
    m_fDistanceOnPath += m_fSpeed * a_fDt;
    float const fLength = pPath->m_pPath->GetTotalLenght();
    CVector3 vPosition;
    CVector3 vDirection;
    pPath->ComputeNewPos(&vPosition, m_fDistanceOnPath, &vDirection);
    // The slope is judged by the height gained since the last frame: climbing slows the hero,
    // falling speeds him up, level flight changes nothing. At speed 10 with a deceleration of 4, a
    // climbing step of 0.5 s gives 8, never less than the minimum. The new speed counts from the
    // next step.
    if (vPosition.y > m_vHeroPos.y)
    {
        m_fSpeed = std::max(m_fSpeed - m_fDeceleration * a_fDt, m_fMinSpeed);
    }
    else if (vPosition.y < m_vHeroPos.y)
    {
        m_fSpeed = std::min(m_fSpeed + m_fAcceleration * a_fDt, m_fMaxSpeed);
    }
    m_vHeroPos = vPosition;
    CSGLeaf* pLeaf = m_pHero ? m_pHero->ExtGetMovable() : nullptr;
    Place(pLeaf, vPosition);
    // Height is dropped from the heading so the hero stays upright on steep parts. Where the path
    // is vertical nothing is left to divide by, and he keeps his last orientation.
    vDirection.y = 0.0f;
    float const fFlat = std::sqrt(vDirection.x * vDirection.x + vDirection.z * vDirection.z);
    if (pLeaf && fFlat > 0.0f)
    {
        LwMatrix& rMatrix = pLeaf->LocalMatrix();
        CVector3 const vAt(vDirection.x / fFlat, 0.0f, vDirection.z / fFlat);
        CVector3 const vUp(0.0f, 1.0f, 0.0f);
        rMatrix.at = {vAt.x, vAt.y, vAt.z};
        rMatrix.up = {vUp.x, vUp.y, vUp.z};
        // Right is up cross forward. A path direction of (3, 5, 4) flattens to length 5, giving
        // forward (0.6, 0, 0.8) and right (0.8, 0, -0.6).
        rMatrix.right = {vUp.y * vAt.z - vUp.z * vAt.y, vUp.z * vAt.x - vUp.x * vAt.z, vUp.x * vAt.y - vUp.y * vAt.x};
        pLeaf->ForceWorldMatrixUpdate();
    }
    if (m_fDistanceOnPath >= fLength)
    {
        // The last step may run past the end, so the kept distance is brought back to the path's
        // length.
        m_fDistanceOnPath = fLength;
        return true;
    }
    return false;
}
