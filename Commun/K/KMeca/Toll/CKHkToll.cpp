// The toll: its record, the use test in front of the booth, payment through
// the game manager, and the window's four states with their animations and
// sounds.
#include "Commun/K/KMeca/Toll/CKHkToll.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaGame.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace ktoll
{
namespace
{
// Finite floats only: a NaN distance or threshold would make the booth unusable without a word.
bool ReadFinite(IKFile* a_pFile, float& a_rValue)
{
    return KFileReadExact(a_pFile, &a_rValue, 4) && std::isfinite(a_rValue);
}

// Under a parent the place comes from the world matrix; a leaf with no parent has nothing above
// it, so its local position already is its world position.
CVector3 WorldPosition(CSGLeaf const* a_pLeaf)
{
    return a_pLeaf->m_pParent ? CVector3(a_pLeaf->WorldMatrix().pos) : CVector3(a_pLeaf->LocalMatrix().pos);
}
}  // namespace
}  // namespace ktoll

// The base sees each message first. When the toll does not reply itself, the base's 0, 2 and 3
// pass through and any other answer becomes 1.
unsigned CKHkToll::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (a_usMessage == c_usContextAction && a_pData && IsActivated())
    {
        // a_pData must have room for eight bytes: the action goes into the first four, the price
        // into the next. With action 7 and price 10 the caller reads {7, 10}. The copy asks no
        // alignment of the buffer.
        uint32_t const au32Answer[2] = {m_uContextAction, m_uPrice};
        std::memcpy(a_pData, au32Answer, sizeof au32Answer);
        if (IKCommonGameManager* pManager = KMecaCommonGameManager())
        {
            pManager->ExtPlayerShowMoney();
        }
        return 0;
    }
    return uBase == 0 || uBase == 2 || uBase == 3 ? uBase : 1;
}

int CKHkToll::RecursiveRegistration(ESerializationType a_eType)
{
    if (!IKHkMeca::RecursiveRegistration(a_eType))
    {
        return 0;
    }
    IKLife::RecursiveRegisterObject(a_eType, m_pAnimationDictionary);
    IKLife::RecursiveRegisterObject(a_eType, m_pSoundDictionary);
    IKLife::RecursiveRegisterObject(a_eType, m_pCollisionVolume);
    return m_oPaidTrigger.RecursiveRegistration(a_eType);
}

int CKHkToll::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The chain of || fixes the reading order, which must match the record, and stops at the first
    // failure. Members read before that point keep their new values, so a toll whose load failed
    // is only partly filled.
    if (!KReadTypedReference(a_pFile, m_pSoundDictionary, CKSoundDictionaryID::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pAnimatedNode, CAnimatedNode::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pAnimationDictionary, CAnimationDictionary::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pCollisionVolume, IKBoundingVolume::c_uIdent) ||
        !m_oPaidTrigger.Load(a_pFile, eSerializationLevel) || !KFileReadExact(a_pFile, &m_uPrice, 4) ||
        !KFileReadExact(a_pFile, &m_uContextAction, 4) || !ktoll::ReadFinite(a_pFile, m_fUseDistanceSq) ||
        !ktoll::ReadFinite(a_pFile, m_fFrontThreshold) || !ktoll::ReadFinite(a_pFile, m_fSpeakDuration))
    {
        return 0;
    }
    return InitStateTable() ? 1 : 0;
}

bool CKHkToll::InitStateTable()
{
    using FState = TStateTable<CKHkToll>::FState;
    // The position in this array is the state's number, so the order must follow EState; swapping
    // two entries would run the wrong handler. The handlers are virtual, so a derived class's
    // override is the one called.
    static constexpr FState c_apStates[eStateCount] = {&CKHkToll::UpdateStateStatique,
                                                        &CKHkToll::UpdateStateOpenWindow, &CKHkToll::UpdateStateSpeek,
                                                        &CKHkToll::UpdateStateCloseWindow};
    return m_States.Initialize(c_apStates, eStateCount);
}

// Clearing m_bInitialized makes the next SectorNowValid copy m_bInitiallyOpen into m_bOpen again.
// A saved game state must therefore be applied after this call, or it is wiped here.
void CKHkToll::SetDefaultState(bool)
{
    m_bInitiallyOpen = 0;
    m_bInitialized = 0;
    m_bOpen = 0;
}

// Only the starting value changes here; m_bOpen follows at the first SectorNowValid or at a
// Restart. Kind 1 with value 2 is accepted and means closed, while another kind or a null state
// answers 0 and changes nothing.
int CKHkToll::SetGameState(SApplyGameState const* a_pState)
{
    if (!a_pState || a_pState->m_u32Kind != c_u32GameStateOpen)
    {
        return 0;
    }
    m_bInitiallyOpen = a_pState->m_u32Value == 1 ? 1 : 0;
    return 1;
}

int CKHkToll::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    int const iBase = IKHkMeca::GetInfo(a_pInfo, a_eType);
    return iBase == 0 || iBase == 2 ? iBase : 1;
}

void CKHkToll::Start()
{
    IKHkMeca::Start();
    // A level load has already built the table; this covers a toll that was started without one.
    if (m_States.GetCount() != eStateCount)
    {
        InitStateTable();
    }
    SetVolumeAwake(false);
}

void CKHkToll::Restart()
{
    IKHkMeca::Restart();
    // With its sector loaded, the toll goes back to its starting value, so an opening paid for
    // since then is undone. Otherwise m_bOpen stays as it is.
    if (!(m_u32Flags & eLifeSectorNotLoaded))
    {
        m_bOpen = m_bInitiallyOpen;
    }
}

void CKHkToll::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    // Set before the states run, because their animation tests read m_fStep. Without a time the
    // step is 0 and the booth's animation stands still.
    m_fStep = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    m_States.Update(this, a_pTime);
    if (m_pAnimatedNode)
    {
        // Advanced after the states, so they judge the time reached by the previous frame and get
        // this frame's step separately.
        m_pAnimatedNode->m_fTime += m_fStep;
    }
}

void CKHkToll::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    // Copied once after SetDefaultState. When the sector comes back later the flag is still set,
    // so a toll that was paid and opened stays open.
    if (!m_bInitialized)
    {
        m_bOpen = m_bInitiallyOpen;
        m_bInitialized = 1;
    }
    m_States.Change(this, nullptr, eStateStatique);
    ParkVolume(GetSceneLeaf(), true);
    if (CSGLeaf* pNode = GetSceneLeaf())
    {
        pNode->m_ui32Flags &= ~CSGLeaf::eFlagHidden;
    }
}

void CKHkToll::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    // The volume leaves the booth's node while the sector is away and waits, asleep, under the
    // common sector's root. Without yellow pages it is only detached.
    ParkVolume(g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr, false);
}

void CKHkToll::KGLObjectAttached(CSGLeaf*)
{
    if (m_pCollisionVolume)
    {
        if (m_pCollisionVolume->m_pParent)
        {
            m_pCollisionVolume->m_pParent->DetachChild(m_pCollisionVolume);
        }
        if (CSGSectorRoot* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr)
        {
            pRoot->AttachChild(m_pCollisionVolume);
        }
    }
    CSGLeaf* pNode = GetSceneLeaf();
    // The dictionary and the node are tested in the loop condition, so the loop does nothing if
    // either is missing. An empty sound slot is skipped.
    for (uint8_t i = 0; i < eSoundCount && m_pSoundDictionary && pNode; ++i)
    {
        if (CKSound* pSound = m_pSoundDictionary->GetKSound(i))
        {
            pSound->AttachToObject(pNode);
        }
    }
}

// ---- States -------------------------------------------------------------------------

uint8_t CKHkToll::UpdateStateStatique(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimIdle);
        SetVolumeAwake(true);
        return eStateStatique;
    }
    if (a_eEvent == eStateLeave)
    {
        SetVolumeAwake(false);
        return eStateStatique;
    }
    // m_bOpen is tested first: an open toll is neither offered nor charged, whatever the leader
    // does.
    if (m_bOpen || !UpdateCollision())
    {
        return eStateStatique;
    }
    IKCommonGameManager* pManager = KMecaCommonGameManager();
    if (pManager)
    {
        // The offer is renewed in each frame the leader qualifies, before the button is looked at,
        // so it appears even when nobody presses.
        pManager->ExtAddUsableObject(this, EHeroTakeControlPriority(1), 0);
    }
    IKHkHero const* pLeader = KMecaFirstLeader();
    if (!pLeader || !pLeader->ExtGetJoyAction())
    {
        return eStateStatique;
    }
    // Money equal to the price is enough: 10 against 10 pays, 9 is refused. Testing before
    // withdrawing keeps the unsigned sum from wrapping below zero. With no manager the use counts
    // as refused, and the window still opens to say so.
    if (!pManager || pManager->ExtPlayerGetMoney() < m_uPrice)
    {
        m_bPaid = 0;
    }
    else
    {
        pManager->ExtPlayerWithdrawMoney(m_uPrice);
        m_oPaidTrigger.Activate();
        m_bPaid = 1;
    }
    return eStateOpenWindow;
}

uint8_t CKHkToll::UpdateStateOpenWindow(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimOpening);
        PlaySound(eSoundOpening);
        return eStateOpenWindow;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateOpenWindow;
    }
    // This state plays two animations in turn, and the one on the booth tells which half is
    // running. The dictionary's opening and open entries must be different objects, or this branch
    // would match again after each restart.
    if (ShowsAnimation(eAnimOpening))
    {
        if (AnimationEnds(m_fStep))
        {
            // The resting state never comes here with m_bOpen set, so this catches a toll opened
            // from elsewhere while its window was opening; the speech is then skipped.
            if (m_bOpen)
            {
                return eStateStatique;
            }
            StartAnimation(eAnimOpen);
            PlaySound(eSoundOpen);
        }
        return eStateOpenWindow;
    }
    return AnimationEnds(m_fStep) ? eStateSpeek : eStateOpenWindow;
}

uint8_t CKHkToll::UpdateStateSpeek(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimSpeech);
        PlaySound(m_bOpen || m_bPaid ? eSoundPaid : eSoundRefused);
        return eStateSpeek;
    }
    if (a_eEvent != eStateUpdate)
    {
        return eStateSpeek;
    }
    float fCycleTime = 0.0f;
    if (m_pAnimatedNode)
    {
        float const d = m_pAnimatedNode->GetCurrentAnimDuration();
        float const t = m_pAnimatedNode->m_fTime;
        // Takes the time within the current cycle, since m_fTime keeps growing: at t = 1.2 with d
        // = 0.5, floor(2.4) = 2 cycles are removed and 0.2 remains. A duration of zero or less
        // would spoil the division, so the raw time is used.
        fCycleTime = d > 0.0f ? t - std::floor(t / d) * d : t;
    }
    // Whichever comes first ends the speech. The cycle time stays below the animation's length, so
    // a longer m_fSpeakDuration has no effect.
    return AnimationEnds(m_fStep) || fCycleTime > m_fSpeakDuration ? eStateCloseWindow : eStateSpeek;
}

uint8_t CKHkToll::UpdateStateCloseWindow(IKTime*, STATE_EVENT a_eEvent, unsigned char)
{
    if (a_eEvent == eStateEnter)
    {
        StartAnimation(eAnimClosing);
        PlaySound(eSoundClosing);
        return eStateCloseWindow;
    }
    if (a_eEvent == eStateLeave)
    {
        // m_bOpen is set on leaving, not at payment, so the whole window sequence plays first.
        // After a refusal m_bPaid is 0 and the toll can be used again.
        if (m_bPaid)
        {
            m_bOpen = 1;
        }
        return eStateCloseWindow;
    }
    return AnimationEnds(m_fStep) ? eStateStatique : eStateCloseWindow;
}

// ---- Queries and helpers ------------------------------------------------------------

bool CKHkToll::UpdateCollision() const
{
    IKHkHero const* pLeader = KMecaFirstLeader();
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!pLeader || !pNode || !m_pCollisionVolume)
    {
        return false;
    }
    CVector3 const vLeader = pLeader->ExtGetPos();
    CVector3 const vToLeader = KVec::Sub(vLeader, ktoll::WorldPosition(m_pCollisionVolume));
    // Both sides are squared, which saves the root, and the limit itself is still in reach: with a
    // limit of 4, a leader 2 away passes.
    if (KVec::Dot(vToLeader, vToLeader) > m_fUseDistanceSq)
    {
        return false;
    }
    CVector3 const vAxis(pNode->LocalMatrix().at);
    CVector3 const vNode(pNode->LocalMatrix().pos);
    // One threshold serves two strict tests: how squarely the leader looks against the booth's
    // axis, and how far along that axis he stands. At 0.5, a facing product of -0.6 passes and
    // -0.5 does not.
    return KVec::Dot(pLeader->ExtGetDir(), vAxis) < -m_fFrontThreshold &&
           KVec::Dot(vAxis, KVec::Sub(vLeader, vNode)) > m_fFrontThreshold;
}

void CKHkToll::StartAnimation(uint8_t a_u8Index)
{
    if (m_pAnimatedNode && m_pAnimationDictionary && a_u8Index < m_pAnimationDictionary->m_u32Count)
    {
        m_pAnimatedNode->SetNextAnimation(m_pAnimationDictionary->m_ppAnimations[a_u8Index], 0.0f);
    }
}

bool CKHkToll::ShowsAnimation(uint8_t a_u8Index) const
{
    // Compares pointers with what StartAnimation last handed to the node, so it tells which
    // animation was chosen, not how far it has run.
    return m_pAnimatedNode && m_pAnimationDictionary && a_u8Index < m_pAnimationDictionary->m_u32Count &&
           m_pAnimatedNode->m_pNextAnimation == m_pAnimationDictionary->m_ppAnimations[a_u8Index];
}

bool CKHkToll::AnimationEnds(float a_fStep) const
{
    // Without a booth to animate there is nothing to wait for.
    if (!m_pAnimatedNode || !m_pAnimatedNode->m_pNextAnimation)
    {
        return !m_pAnimatedNode;
    }
    return KIsAnimationEnding(m_pAnimatedNode->m_fTime, m_pAnimatedNode->GetCurrentAnimDuration(), a_fStep);
}

void CKHkToll::PlaySound(uint8_t a_u8Index)
{
    if (CKSound* pSound = m_pSoundDictionary ? m_pSoundDictionary->GetKSound(a_u8Index) : nullptr)
    {
        pSound->Play(0.0f);
    }
}

void CKHkToll::ParkVolume(CSGLeaf* a_pParent, bool a_bAwake)
{
    if (!m_pCollisionVolume)
    {
        return;
    }
    if (m_pCollisionVolume->m_pParent)
    {
        m_pCollisionVolume->m_pParent->DetachChild(m_pCollisionVolume);
    }
    // AttachChild exists on branches only, so the kind is checked before the cast. A null or plain
    // leaf parent leaves the volume detached, yet its awake state is still set below.
    if (a_pParent && a_pParent->IsKindOfClass(CSGBranch::c_uIdent))
    {
        static_cast<CSGBranch*>(a_pParent)->AttachChild(m_pCollisionVolume);
    }
    SetVolumeAwake(a_bAwake);
}

void CKHkToll::SetVolumeAwake(bool a_bAwake)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision || !m_pCollisionVolume)
    {
        return;
    }
    if (a_bAwake)
    {
        pCollision->AwakeForCoupleCollisions(m_pCollisionVolume);
    }
    else
    {
        pCollision->AsleepForCoupleCollisions(m_pCollisionVolume);
    }
}
