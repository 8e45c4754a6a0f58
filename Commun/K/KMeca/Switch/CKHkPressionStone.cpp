// The pressure stone: its record, what presses it, the plate's travel and
// its three triggers.
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kstone
{
namespace
{
// Moves a plate down while something presses it and up again when nothing does; depth is 0 at the
// top and m_fPressedDepth at the bottom. Update asks IsHeroOnMe, IsEnemyOnMe and IsMecaOnMe in
// turn, changes m_fDepth, lets PlacePlate show it and activates a trigger when an end is reached.
// The pressed, forced and released-fired bits in m_u32Flags carry the state between frames;
// messages, restored states and defaults change these bits without moving the plate. A presser
// once found is remembered and tested first the next time.
IKGrpHero* HeroGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(IKCommonGameManager::c_uIdent)
               ? static_cast<IKCommonGameManager*>(pManager)->GetHeroGroup()
               : nullptr;
}
}  // namespace
}  // namespace kstone

int CKHkPressionStone::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Reads in record order and stops at the first failure, so a refused load can leave the
    // earlier members filled.
    return KReadTypedReference(a_pFile, m_pPlate, CSGMovable::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_apGrounds[0], ICollisionMesh::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_apGrounds[1], ICollisionMesh::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
                   m_oTriggerLeader.Load(a_pFile, a_eType) && m_oTriggerOther.Load(a_pFile, a_eType) &&
                   m_oTriggerReleased.Load(a_pFile, a_eType) && KFileReadExact(a_pFile, &m_fPressedDepth, 4) &&
                   KFileReadExact(a_pFile, &m_fRiseSpeed, 4) && KFileReadExact(a_pFile, &m_fPressSpeed, 4) &&
                   KFileReadExact(a_pFile, &m_uHeroMask, 2) && std::isfinite(m_fPressedDepth) &&
                   std::isfinite(m_fRiseSpeed) && std::isfinite(m_fPressSpeed)
               ? 1
               : 0;
}

int CKHkPressionStone::PostLoad(ESerializationType a_eType)
{
    return IKHkMeca::PostLoad(a_eType) && m_oTriggerLeader.PostLoad(a_eType) && m_oTriggerOther.PostLoad(a_eType) &&
                   m_oTriggerReleased.PostLoad(a_eType)
               ? 1
               : 0;
}

unsigned CKHkPressionStone::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usForce && a_pData && IsActivated())
    {
        bool const bForce = *static_cast<uint8_t const*>(a_pData) != 0;
        // Only the bit changes; the plate follows in later updates. Clearing it also frees a
        // latched stone, because the latch in Update needs pressed and forced together.
        m_u32Flags = bForce ? m_u32Flags | c_u32FlagForced : m_u32Flags & ~c_u32FlagForced;
        return 0;
    }
    return uBase;
}

void CKHkPressionStone::SetDefaultState(bool)
{
    // Released-fired is set although nothing fired: otherwise the first update of an activated
    // stone resting at the top would activate the released trigger.
    m_u32Flags = (m_u32Flags & ~(c_u32FlagPressed | c_u32FlagForced)) | c_u32FlagReleasedFired;
}

int CKHkPressionStone::SetGameState(SApplyGameState const* a_pState)
{
    m_u32Flags &= ~(c_u32FlagPressed | c_u32FlagForced);
    // Exactly kind 155 with value 1 means down; 155 with 2, another kind or no state gives a risen
    // stone. SectorNowValid later derives the depth from the pressed bit.
    if (a_pState && a_pState->m_u32Kind == c_u32GameStatePressed && a_pState->m_u32Value == 1)
    {
        m_u32Flags |= c_u32FlagPressed | c_u32FlagForced;
    }
    // A restored stone starts risen or down without its released trigger.
    m_u32Flags |= c_u32FlagReleasedFired;
    return 1;
}

int CKHkPressionStone::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsOn)
        {
            pInfo->Offer<&CKHkPressionStone::IsOnAccessor>();
            return 0;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

void CKHkPressionStone::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    bool const bPressed = IsPressed();
    // A full press sets the forced bit itself, so without the rise bit each one ends in this
    // latch, whoever steps off.
    if (bPressed && IsForced() && !(m_u32Flags & c_u32FlagMayRise))
    {
        return;  // latched down
    }
    bool const bActivated = IsActivated();
    if (!bActivated && !bPressed && m_fDepth == 0.0f)
    {
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    bool bPress = false;
    // A deactivated stone that is down skips the tests and starts to rise, even with someone on
    // it.
    if (bActivated || !bPressed)
    {
        // Forcing counts only until the stone is pressed, so with the rise bit it does not hold
        // the plate down afterwards. The first presser found ends the search.
        bPress = (IsForced() && !bPressed) || IsHeroOnMe() || IsEnemyOnMe() || IsMecaOnMe();
    }
    if (bPress)
    {
        // Cleared as soon as the plate is pushed, so a press that never reaches the bottom also
        // ends in the released trigger once the plate is back at the top.
        m_u32Flags &= ~c_u32FlagReleasedFired;
        if (m_fDepth != m_fPressedDepth)
        {
            // Depths run negative: from -0.15, speed 1 and a step of 0.1 give -0.25, which is held
            // at -0.2. The clamp makes the equality test below exact.
            m_fDepth = std::max(m_fDepth - m_fPressSpeed * fDt, m_fPressedDepth);
            PlacePlate();
        }
        if (m_fDepth == m_fPressedDepth && !bPressed)
        {
            if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(0) : nullptr)
            {
                pSound->Play(0.0f);
            }
            bool const bLeader = m_pPressingHero && m_pPressingHero->ExtIsLeader();
            (bLeader ? m_oTriggerLeader : m_oTriggerOther).Activate();
            m_u32Flags |= c_u32FlagPressed | c_u32FlagForced;
        }
        return;
    }
    m_u32Flags &= ~(c_u32FlagPressed | c_u32FlagForced);
    if (m_fDepth != 0.0f)
    {
        // The clamp lands on exactly 0, which the released trigger and the early return above both
        // compare with.
        m_fDepth = std::min(m_fDepth + m_fRiseSpeed * fDt, 0.0f);
        PlacePlate();
    }
    if (m_fDepth == 0.0f && !(m_u32Flags & c_u32FlagReleasedFired))
    {
        m_oTriggerReleased.Activate();
        m_u32Flags |= c_u32FlagReleasedFired;
    }
}

bool CKHkPressionStone::IsHeroOnMe()
{
    ICollisionMesh const* pGround = m_apGrounds[0];
    if (!(m_u32Flags & c_u32FlagByHeroes) || !pGround)
    {
        return false;
    }
    auto const bOn = [&](IKHkHero const* a_pHero) {
        // The index must be below 16 to have a bit in the mask; mask 0x5 admits indices 0 and 2.
        return a_pHero && a_pHero->ExtGetIndex() < 16 && (m_uHeroMask & (1u << a_pHero->ExtGetIndex())) &&
               a_pHero->ExtGetGroundIfOnGround() == pGround;
    };
    if (bOn(m_pPressingHero))
    {
        return true;
    }
    m_pPressingHero = nullptr;
    IKGrpHero const* pGroup = kstone::HeroGroup();
    // Runs from the last hero to the first; testing before the decrement visits index 0 and skips
    // an empty group.
    for (unsigned i = pGroup ? pGroup->ExtGetNumberOfHeros() : 0; i-- > 0;)
    {
        IKHkHero* pHero = pGroup->ExtGetHero(uint8_t(i));
        if (bOn(pHero))
        {
            m_pPressingHero = pHero;
            return true;
        }
    }
    return false;
}

bool CKHkPressionStone::IsEnemyOnMe()
{
    ICollisionMesh const* pGround = m_apGrounds[0];
    if (!(m_u32Flags & c_u32FlagByEnemies) || !pGround)
    {
        return false;
    }
    // A remembered enemy needs a squad as well as the ground, since it may have left the spawned
    // list; one found in the list below is not asked for its squad.
    if (m_pPressingEnemy && m_pPressingEnemy->m_pSquad && m_pPressingEnemy->GetCurrentGround() == pGround)
    {
        return true;
    }
    m_pPressingEnemy = nullptr;
    IKGrpEnemy const* pGroup = IKHkEnemy::GetGroupEnemy();
    // The first empty slot ends the search, so the list has to be filled without gaps.
    for (unsigned i = 0; pGroup && pGroup->m_ppSpawned && i < IKGrpEnemy::c_uSpawnedSlots && pGroup->m_ppSpawned[i];
         ++i)
    {
        IKHkEnemy* pEnemy = pGroup->m_ppSpawned[i];
        if (pEnemy->GetCurrentGround() == pGround)
        {
            m_pPressingEnemy = pEnemy;
            return true;
        }
    }
    return false;
}

bool CKHkPressionStone::IsMecaOnMe()
{
    ICollisionMesh const* pGround = m_apGrounds[0];
    if (!(m_u32Flags & c_u32FlagByMecas) || !pGround)
    {
        return false;
    }
    // The reach is tested only when a mechanism is first found; a remembered one counts anywhere
    // on the ground.
    if (m_pPressingMeca && m_pPressingMeca->ExtGetGroundIfOnGround() == pGround)
    {
        return true;
    }
    m_pPressingMeca = nullptr;
    CKGrpMeca const* pGroup = CKGrpMeca::GetLevelMecaGroup();
    CVector3 const vStone = KMecaWorldPosition(GetSceneLeaf());
    for (uint32_t i = 0; pGroup && pGroup->m_ppLockableMecas && i < CKGrpMeca::c_u32LockableSize &&
                         pGroup->m_ppLockableMecas[i];
         ++i)
    {
        IKHkMeca* pMeca = pGroup->m_ppLockableMecas[i];
        if (pMeca != this && pMeca->ExtGetGroundIfOnGround() == pGround && pMeca->GetSceneLeaf() &&
            KMecaWorldPosition(pMeca->GetSceneLeaf()).Get2DProximityTo(vStone, c_fMecaReach, c_fMecaReach * c_fMecaReach))
        {
            m_pPressingMeca = pMeca;
            return true;
        }
    }
    return false;
}

void CKHkPressionStone::PlacePlate()
{
    CSGLeaf const* pNode = GetSceneLeaf();
    if (!m_pPlate || !pNode)
    {
        return;
    }
    // The offset follows the stone's own up axis and replaces the plate's position instead of
    // adding to it: up (0, 1, 0) at depth -0.2 gives (0, -0.2, 0).
    LwV3d const& up = pNode->LocalMatrix().up;
    KMecaSetLocalPosition(m_pPlate, CVector3(up.x * m_fDepth, up.y * m_fDepth, up.z * m_fDepth));
}

void CKHkPressionStone::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    KMecaSetHidden(GetSceneLeaf(), false);
    m_pPressingHero = nullptr;
    m_pPressingEnemy = nullptr;
    m_pPressingMeca = nullptr;
    // Snaps to one end, so a plate caught halfway without the pressed bit comes back at the top.
    m_fDepth = IsPressed() ? m_fPressedDepth : 0.0f;
    PlacePlate();
}

void CKHkPressionStone::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    IKHkMeca::KGLObjectAttached(a_pLeaf);
    CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(0) : nullptr;
    if (pSound && GetSceneLeaf())
    {
        pSound->AttachToObject(GetSceneLeaf());
    }
}
