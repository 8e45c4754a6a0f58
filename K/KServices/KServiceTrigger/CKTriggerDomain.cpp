// Trigger domains: loading, the loop check of their sub-domains, updating,
// waking and the messages and sector events that switch them.
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/IKEvaluator.h"

// Loads a tree of trigger domains, proves that it has no loop, and walks it to start, stop, wake,
// put to sleep and update evaluators. The walks recurse into sub-domains with no loop guard of
// their own, so Load and then PostLoad have to succeed first. Messages, sector events, the
// game-state load and the start flag all meet in the active bit of m_u32Flags, and each change of
// it is followed by Awake or Asleep over the whole subtree. Update reads that bit for the
// sub-domains it is about to enter.
K_REGISTER_CLASS(CKTriggerDomain, CKTriggerDomain::c_uClassType, CKTriggerDomain::c_uClassID, 1);

CKTriggerDomain::~CKTriggerDomain()
{
    FreeArrays();
}

// Frees the pointer arrays but not the domains and triggers they point to, which a domain does not
// own. Pointers and counts are reset together, so a second Load, or the destructor after a failed
// one, finds a consistent empty domain.
void CKTriggerDomain::FreeArrays()
{
    delete[] m_ppTriggers;
    delete[] m_ppSubDomains;
    m_ppTriggers = nullptr;
    m_ppSubDomains = nullptr;
    m_u32TriggerCapacity = m_u32TriggerCount = 0;
    m_u32SubDomainCapacity = m_u32SubDomainCount = 0;
}

namespace
{
// Reads a_u32Count references of the kind a_uIdent into a new array of at
// least one entry; false when short or of another kind.
template <class T>
bool ReadArray(IKFile* a_pFile, uint32_t a_u32Count, unsigned a_uIdent, T**& a_rppArray, uint32_t& a_ru32Capacity,
               uint32_t& a_ru32Count)
{
    // A count of 0 still gets one entry, which the value-initialising parentheses below set to
    // null.
    uint32_t const u32Capacity = a_u32Count ? a_u32Count : 1;
    auto** ppRaw = new (std::nothrow) IKSerializable*[u32Capacity]();
    if (!ppRaw)
    {
        return false;
    }
    // The member takes the array before anything is read, so a failure further down leaves it to
    // FreeArrays. The count stays 0 until the end, which keeps the walks away from entries whose
    // kind is not yet checked.
    a_rppArray = reinterpret_cast<T**>(ppRaw);
    a_ru32Capacity = u32Capacity;
    a_ru32Count = 0;
    if (!KReadReferences(a_pFile, ppRaw, a_u32Count))
    {
        return false;
    }
    // Checked in place: each entry becomes the T it names, or the load fails.
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        T* pTyped = KReferenceOfKind<T>(ppRaw[i], a_uIdent);
        // A null reference is allowed and stays in the array, which is why the walks test entries
        // for null. A non-null object that is no T fails the load.
        if (ppRaw[i] && !pTyped)
        {
            return false;
        }
        a_rppArray[i] = pTyped;
    }
    a_ru32Count = a_u32Count;
    return true;
}
}  // namespace

int CKTriggerDomain::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        uint8_t u8Active = 0;
        if (!KFileReadExact(a_pFile, &u8Active, 1))
        {
            return 0;
        }
        SetActive(u8Active != 0);
        if (u8Active)
        {
            Awake();
        }
        else
        {
            Asleep();
        }
        return 1;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // A reload drops the old arrays and forgets the old search result. With the state left at 2,
    // PostLoad would return at once and the new sub-domains would go unsearched.
    FreeArrays();
    m_u8SearchState = 0;
    uint32_t au32Words[4] = {};  // sector, flags, sub-domain count, trigger count
    if (!KReadReference(a_pFile, m_pUnused) || !KFileReadExact(a_pFile, au32Words, sizeof au32Words))
    {
        return 0;
    }
    m_u32Sector = au32Words[0];
    m_u32Flags = au32Words[1];
    // The sum is made in 64 bits and checked before any allocation: in 32 bits, counts of
    // 0xFFFFFFFF and 1 would wrap to 0 and seem to fit.
    if (!KReferencesFit(a_pFile, static_cast<uint64_t>(au32Words[2]) + au32Words[3]))
    {
        return 0;
    }
    // Sub-domains come before triggers in the file, and a failure in the first array skips the
    // second.
    bool const bOk = ReadArray(a_pFile, au32Words[2], CKTriggerDomain::c_uIdent, m_ppSubDomains,
                               m_u32SubDomainCapacity, m_u32SubDomainCount) &&
                     ReadArray(a_pFile, au32Words[3], CKTrigger::c_uIdent, m_ppTriggers, m_u32TriggerCapacity,
                               m_u32TriggerCount);
    return bOk ? 1 : K_Err(0, "K_Err: a trigger domain's sub-domain or trigger is of another kind");
}

int CKTriggerDomain::PostLoad(ESerializationType a_eType)
{
    // State 2 means an earlier search already passed through this domain and found no loop below
    // it, so a tree is searched once however many of its domains get this call.
    if (a_eType != eSerializationLevel || m_u8SearchState == 2)
    {
        return 1;
    }
    // Depth-first over the sub-domains without a stack of its own: a domain
    // met again while on the path closes a loop that updating would never leave.
    CKTriggerDomain* pAt = this;
    pAt->m_pSearchParent = nullptr;
    pAt->m_u8SearchState = 1;
    pAt->m_u32SearchNext = 0;
    while (pAt)
    {
        // All sub-domains are done, so the search steps back to the parent. The starting domain
        // has a null parent, which ends the loop.
        if (pAt->m_u32SearchNext == pAt->m_u32SubDomainCount)
        {
            pAt->m_u8SearchState = 2;
            pAt = pAt->m_pSearchParent;
            continue;
        }
        CKTriggerDomain* pTo = pAt->m_ppSubDomains[pAt->m_u32SearchNext++];
        if (!pTo || pTo->m_u8SearchState == 2)
        {
            continue;
        }
        // With A holding B and B holding A, the search marks A and B as 1 and then meets A again,
        // still 1. A sub-domain shared by two parents is already 2 by its second visit and passes
        // above.
        if (pTo->m_u8SearchState == 1)
        {
            return K_Err(0, "K_Err: a trigger domain among its own sub-domains");
        }
        pTo->m_pSearchParent = pAt;
        pTo->m_u8SearchState = 1;
        pTo->m_u32SearchNext = 0;
        pAt = pTo;
    }
    return 1;
}

int CKTriggerDomain::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationActivePlayer)
    {
        return 1;
    }
    uint8_t const u8Active = IsActive() ? 1 : 0;
    return a_pFile->Write(&u8Active, 1) == 1 ? 1 : 0;
}

int CKTriggerDomain::RecursiveRegistration(ESerializationType)
{
    // Registers this object alone and does not descend into sub-domains or triggers. Without a
    // saving interface the call still succeeds.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKTriggerDomain::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType);
    if (!pInfo || pInfo->m_u32AccessorId != 1)
    {
        return 1;
    }
    pInfo->Offer<&CKTriggerDomain::GetActiveAccessor>();
    return 0;
}

unsigned CKTriggerDomain::MessageProc(unsigned short a_u16Message, void*)
{
    // Answers 0 for a message it knows and 1 for any other; eMessageAccept is acknowledged without
    // any effect.
    switch (a_u16Message)
    {
    case eMessageActivate:
        SetActive(true);
        Awake();
        return 0;
    case eMessageDeactivate:
        SetActive(false);
        Asleep();
        return 0;
    case eMessageToggle:
    {
        bool const bWas = IsActive();
        SetActive(!bWas);
        if (bWas)
        {
            Asleep();
        }
        else
        {
            Awake();
        }
        return 0;
    }
    case eMessageAccept:
        return 0;
    default:
        return 1;
    }
}

void CKTriggerDomain::SetActive(bool a_bActive)
{
    m_u32Flags = a_bActive ? (m_u32Flags | eFlagActive) : (m_u32Flags & ~eFlagActive);
}

// Copies the start flag into the active bit: flags 0x2 become 0x3, and 0x9 become 0x8.
void CKTriggerDomain::TakeStartActivity()
{
    SetActive((m_u32Flags & eFlagActiveAtStart) != 0);
    if (IsActive())
    {
        Awake();
    }
    else
    {
        Asleep();
    }
}

void CKTriggerDomain::Start()
{
    // Own activity goes first because its Awake or Asleep reaches the whole subtree. A sub-domain
    // without the start flag is then put back to sleep by its own Start.
    TakeStartActivity();
    for (uint32_t i = 0; i < m_u32SubDomainCount; ++i)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->Start();
        }
    }
    for (uint32_t i = 0; i < m_u32TriggerCount; ++i)
    {
        if (m_ppTriggers[i])
        {
            m_ppTriggers[i]->m_pEvaluator->Start();
        }
    }
}

void CKTriggerDomain::Stop()
{
    for (uint32_t i = 0; i < m_u32SubDomainCount; ++i)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->Stop();
        }
    }
    for (uint32_t i = 0; i < m_u32TriggerCount; ++i)
    {
        if (m_ppTriggers[i])
        {
            m_ppTriggers[i]->m_pEvaluator->Stop();
        }
    }
    TakeStartActivity();
}

// Does not test its own active bit; the parent's loop does that for sub-domains, so whoever
// updates a root has to check it.
void CKTriggerDomain::Update()
{
    for (uint32_t i = 0; i < m_u32SubDomainCount; ++i)
    {
        CKTriggerDomain* pSub = m_ppSubDomains[i];
        if (pSub && pSub->IsActive())
        {
            pSub->Update();
        }
    }
    for (uint32_t i = 0; i < m_u32TriggerCount; ++i)
    {
        CKTrigger* pTrigger = m_ppTriggers[i];
        // The evaluator is used without a null check because CKTrigger::Load fails when it is
        // missing.
        if (!pTrigger || !pTrigger->m_pEvaluator->EvaluateInFrame())
        {
            continue;
        }
        pTrigger->SendActions();
        pTrigger->m_pEvaluator->TriggerOccuredInFrame();
        // Sub-domains were updated above, so this flag limits this domain's own triggers alone.
        if (m_u32Flags & eFlagFirstTriggerOnly)
        {
            return;
        }
    }
}

// Goes from last to first and ignores the active bits below: evaluators of inactive sub-domains
// are woken too, and no bit changes.
void CKTriggerDomain::Awake()
{
    for (uint32_t i = m_u32SubDomainCount; i-- > 0;)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->Awake();
        }
    }
    for (uint32_t i = m_u32TriggerCount; i-- > 0;)
    {
        if (m_ppTriggers[i])
        {
            m_ppTriggers[i]->m_pEvaluator->Awake();
        }
    }
}

void CKTriggerDomain::Asleep()
{
    for (uint32_t i = m_u32SubDomainCount; i-- > 0;)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->Asleep();
        }
    }
    for (uint32_t i = m_u32TriggerCount; i-- > 0;)
    {
        if (m_ppTriggers[i])
        {
            m_ppTriggers[i]->m_pEvaluator->Asleep();
        }
    }
}

void CKTriggerDomain::SectorLoaded(int a_iSector)
{
    // A bound domain keeps the event to itself, matching or not; an unbound one passes it down and
    // leaves its own bit alone.
    if (m_u32Sector != 0)
    {
        if (m_u32Sector == static_cast<uint32_t>(a_iSector))
        {
            SetActive(true);
            Awake();
        }
        return;
    }
    for (uint32_t i = m_u32SubDomainCount; i-- > 0;)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->SectorLoaded(a_iSector);
        }
    }
}

void CKTriggerDomain::SectorUnload(int a_iSector)
{
    if (m_u32Sector != 0)
    {
        if (m_u32Sector == static_cast<uint32_t>(a_iSector))
        {
            SetActive(false);
            Asleep();
        }
        return;
    }
    for (uint32_t i = m_u32SubDomainCount; i-- > 0;)
    {
        if (m_ppSubDomains[i])
        {
            m_ppSubDomains[i]->SectorUnload(a_iSector);
        }
    }
}
