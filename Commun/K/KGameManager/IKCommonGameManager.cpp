// The common game manager: start, offers, leader queries, the save message.
#include "Commun/K/KGameManager/IKCommonGameManager.h"

#include <new>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KServices/KServiceSekensor/CKSrvSekensor.h"

// Runs the common game manager's life from start to teardown and keeps the one usable object
// offered to a leader. Start, Update and Restart each drop the offer, so an object has to offer
// itself again through ExtAddUsableObject after every update. The class-id list that Load reads
// decides which of two rival offers stands. The leader queries go through GetFirstLeader and fall
// back to null or the null vector. The destructor frees the list and gives up the three hero
// registrations.
IKCommonGameManager::~IKCommonGameManager()
{
    delete[] m_pu32PriorityList;
    // Each registration is cleared only while it still names this manager. A manager built later
    // takes the registrations over in its constructor, and destroying the older one must not cut
    // the heroes off from it.
    if (KGetHeroPlayerReports() == this)
    {
        KSetHeroPlayerReports(nullptr);
    }
    if (KGetHeroUsableOffers() == this)
    {
        KSetHeroUsableOffers(nullptr);
    }
    if (KGetHeroInitialStates() == this)
    {
        KSetHeroInitialStates(nullptr);
    }
}

// The cinematic service's type information lives in its own library, above
// this one: the call through the yellow pages skips the sanitizer's dynamic
// type check.
__attribute__((no_sanitize("vptr"))) void IKCommonGameManager::Start()
{
    IKGameManager::Start();
    if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
    {
        pInput->ActivateMappingConfig(ECommandMappingType(0));
        pInput->SetActiveInputConfig(0, true);
    }
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->SetInputConfig(0);
    }
    if (CKSrvSekensor* pSequences = g_pYellowPages ? g_pYellowPages->GetServiceSekensor() : nullptr)
    {
        pSequences->SetInputConfig(0);
    }
    if (CKSrvCinematic* pCinematics = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr)
    {
        pCinematics->SetInputConfig(0);
    }
    if (CKFlashManager* pFlash = g_pYellowPages ? g_pYellowPages->GetFlashManager() : nullptr)
    {
        // The Flash interfaces take configuration 1, while the input module and the other services
        // start on 0.
        pFlash->SetInputConfig(1);
    }
    InternResetHeroControlInfos();
}

void IKCommonGameManager::Update(IKTime* a_pTime)
{
    BasicUpdate(a_pTime);
    // Cleared after the base update, so an offer accepted during one frame lasts until the
    // manager's next update and no longer.
    InternResetHeroControlInfos();
}

void IKCommonGameManager::Restart()
{
    IKGameManager::Restart();
    InternResetHeroControlInfos();
}

int IKCommonGameManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicLoad(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationGame)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // The product is taken in 64 bits: a count of 0x40000000 would wrap to 0 bytes in 32 bits and
    // pass the check. Testing the size first also keeps a bad count from causing a huge
    // allocation.
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KFileHasBytesLeft(a_pFile, uint64_t(u32Count) * 4))
    {
        return 0;
    }
    // An empty list still gets one zeroed element, so after a successful load the pointer is not
    // null and the capacity is at least 1.
    uint32_t const u32Capacity = u32Count ? u32Count : 1;
    uint32_t* pList = new (std::nothrow) uint32_t[u32Capacity]();
    if (!pList || (u32Count && !KFileReadExact(a_pFile, pList, u32Count * 4)))
    {
        delete[] pList;
        return 0;
    }
    // The old list goes only once the new one is fully read; a failed read above leaves the
    // previous list and counts as they were.
    delete[] m_pu32PriorityList;
    m_pu32PriorityList = pList;
    m_u32PriorityCount = u32Count;
    m_u32PriorityCapacity = u32Capacity;
    return 1;
}

void IKCommonGameManager::DestroyGame()
{
    IKGameManager::DestroyGame();
    delete[] m_pu32PriorityList;
    // The destructor deletes this pointer again, and ExtAddUsableObject walks the list by its
    // count, so both must be reset with it.
    m_pu32PriorityList = nullptr;
    m_u32PriorityCount = 0;
    m_u32PriorityCapacity = 0;
}

unsigned IKCommonGameManager::MessageProc(unsigned short a_u16Id, void* a_pData)
{
    if (a_u16Id == c_u16MsgSaveAtSpawnPoint && a_pData)
    {
        // The data is the address of a spawn point pointer, not the spawn point itself. A null
        // pointer there asks for the initial game state's spawn point.
        CKGameSpawnPoint* pSpawnPoint = *static_cast<CKGameSpawnPoint**>(a_pData);
        if (!pSpawnPoint && m_pGameStructure && m_pGameStructure->m_pInitialGameState)
        {
            pSpawnPoint = m_pGameStructure->m_pInitialGameState->m_pSpawnPoint;
        }
        if (m_pGameStructure)
        {
            m_pGameStructure->SetCurrentSpawnPoint(pSpawnPoint);
        }
        SaveGameOnMemcard(pSpawnPoint);
    }
    return 1;
}

IKGrpHero* IKCommonGameManager::GetHeroGroup() const
{
    return KReferenceOfKind<IKGrpHero>(m_apLevelObjects[1], IKGrpHero::c_uIdent);
}

IKHkHero* IKCommonGameManager::GetFirstLeader() const
{
    IKGrpHero* pGroup = GetHeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    return ppLeaders ? ppLeaders[0] : nullptr;
}

CSGLeaf* IKCommonGameManager::GetLeaderLeaf()
{
    IKHkHero* pLeader = GetFirstLeader();
    return pLeader ? pLeader->GetSceneLeaf() : nullptr;
}

CVector3 IKCommonGameManager::GetLeaderPosition()
{
    CSGLeaf* pLeaf = GetLeaderLeaf();
    return pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : g_nullVector;
}

CVector3 IKCommonGameManager::GetLeaderPositionOnGround()
{
    IKHkHero* pLeader = GetFirstLeader();
    return pLeader ? pLeader->ExtGetPosOnGround() : g_nullVector;
}

CVector3 IKCommonGameManager::GetLeaderDirection()
{
    CSGLeaf* pLeaf = GetLeaderLeaf();
    return pLeaf ? CVector3(pLeaf->WorldMatrix().at) : g_nullVector;
}

CVector3 IKCommonGameManager::GetLeaderTargetedDirection()
{
    IKHkHero* pLeader = GetFirstLeader();
    return pLeader ? pLeader->ExtGetTargDir() : g_nullVector;
}

bool IKCommonGameManager::ExtAddUsableObject(IKSerializable* a_pObject, EHeroTakeControlPriority a_ePriority,
                                             unsigned char a_u8Leader)
{
    IKGrpHero* pGroup = GetHeroGroup();
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    if (!a_pObject || !ppLeaders || a_u8Leader >= pGroup->ExtGetNumberOfLeaders())
    {
        return false;
    }
    // The list may hold fewer leaders than counted (one per player): stop at its end.
    for (unsigned i = 0; i < a_u8Leader; ++i)
    {
        if (!ppLeaders[i])
        {
            return false;
        }
    }
    IKHkHero* pHero = ppLeaders[a_u8Leader];
    if (!pHero)
    {
        return false;
    }
    int64_t const a = a_pObject->GetClassID();
    // Without an offer b is -1, which no unsigned class id equals once widened to 64 bits.
    int64_t const b = m_pUsableObject ? int64_t(m_pUsableObject->GetClassID()) : -1;
    if (a == b)
    {
        return false;
    }
    if (m_pUsableObject)
    {
        for (uint32_t i = 0; i < m_u32PriorityCount; ++i)
        {
            // Whichever id comes first in the list wins. With {301, 300} and 301 offered, a 300
            // meets b at index 0 and is refused; with 300 offered, a 301 meets a there and goes
            // on. If neither is listed, the loop runs out and the newcomer may replace the offer.
            if (m_pu32PriorityList[i] == a)
            {
                break;
            }
            if (m_pu32PriorityList[i] == b)
            {
                return false;
            }
        }
    }
    // The hero's present controller passes without a priority check. Another object needs a hero
    // with no controller who also accepts the priority.
    if (a_pObject != pHero->ExtGetExternController() &&
        (pHero->ExtGetExternController() || !pHero->ExtIsExternCanTakeControl(a_ePriority)))
    {
        return false;
    }
    m_pUsableObject = a_pObject;
    m_u8UsablePriority = uint8_t(a_ePriority);
    return true;
}
