// The service manager: creation of every service, the running list read from
// the level file, and the forwarding of events to it.
#include "K/KCore/CKServiceManager.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"

// Two structures share the same service objects. The array filled by InitializeModule owns the
// services and serves FindService, while the list that starts at m_pFirstService only picks and
// orders those that receive events. Load rebuilds that list for each level, and the event methods
// walk it through ForEachRunning. DestroyModule drops both together, because the list's links live
// inside the services.
K_REGISTER_CLASS(CKServiceManager, CKServiceManager::c_uClassType, CKServiceManager::c_uClassID, 1);

CKServiceManager::~CKServiceManager()
{
    DestroyModule();
}

// The link is read after the call returns, so a callback must neither delete its service nor
// change its m_pNext.
template <class TCall>
void CKServiceManager::ForEachRunning(TCall a_Call)
{
    for (IKService* pService = m_pFirstService; pService; pService = pService->m_pNext)
    {
        a_Call(pService);
    }
}

// A first pass counts the registered ids to size the array, a second creates the objects. Ids may
// have gaps: with 1, 2, 3 and 11 registered the loops run to 11 but only four slots are allocated.
int CKServiceManager::InitializeModule(CKParams*)
{
    DestroyModule();
    CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
    m_u32MaxID = pFactory ? pFactory->KGetTypeMaxID(1) : 0;
    uint32_t u32Registered = 0;
    for (uint32_t id = 1; id <= m_u32MaxID; ++id)
    {
        u32Registered += KGetClassName(1, id) ? 1 : 0;
    }
    if (u32Registered == 0)
    {
        return 1;
    }
    m_ppServices = static_cast<IKService**>(std::calloc(u32Registered, sizeof(IKService*)));
    if (!m_ppServices)
    {
        return 1;  // no memory: no service, as with none registered
    }
    for (uint32_t id = 1; id <= m_u32MaxID; ++id)
    {
        if (!KGetClassName(1, id))
        {
            continue;
        }
        IKBaseClass* pObject = InternKCreateClassTI(1, id);
        auto* pService = dynamic_cast<IKService*>(KCheckCastEx(eIdentIKService, pObject));
        if (!pService)
        {
            KDeleteClass(pObject);  // a type-1 class that is no service is not kept
            continue;
        }
        pService->InitializeService();
        // The service enters the array only after its InitializeService, so a FindService made
        // from there sees just the lower ids. Rejected classes take no slot, which keeps the array
        // dense.
        m_ppServices[m_u32Count++] = pService;
    }
    return 1;
}

// Also called by the destructor and by InitializeModule; the fields reset at the end turn a
// repeated call into a no-op.
void CKServiceManager::DestroyModule()
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        m_ppServices[i]->DestroyService();
        KDeleteClass(m_ppServices[i]);
    }
    std::free(m_ppServices);
    m_ppServices = nullptr;
    m_u32Count = 0;
    m_pFirstService = nullptr;
}

// Compares class ids because the index does not follow from the id: with 1, 2, 3 and 11 created,
// service 11 sits at index 3.
IKService* CKServiceManager::FindService(uint32_t a_u32Id) const
{
    for (uint32_t i = 0; i < m_u32Count; ++i)
    {
        if (m_ppServices[i]->GetClassID() == a_u32Id)
        {
            return m_ppServices[i];
        }
    }
    return nullptr;
}

int CKServiceManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_pFirstService = nullptr;
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, sizeof u32Count) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    // Points at the link to fill next, first the head and then the last service's m_pNext, so the
    // first entry needs no special case.
    IKService** ppLast = &m_pFirstService;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        IKSerializable* pObject = nullptr;
        auto* pService = KReadReference(a_pFile, pObject)
                             ? dynamic_cast<IKService*>(KCheckCastEx(eIdentIKService, pObject))
                             : nullptr;
        // A service has a single link. Appending it again would overwrite that link, losing the
        // services behind it or making it point to itself.
        bool bListed = false;
        for (IKService* p = m_pFirstService; p && !bListed; p = p->m_pNext)
        {
            bListed = p == pService;
        }
        if (!pService || bListed)
        {
            m_pFirstService = nullptr;
            return 0;
        }
        // Clears the link left by the previous level: after 3, 1, 2, a list of only 1 would
        // otherwise still run 2.
        pService->m_pNext = nullptr;
        *ppLast = pService;
        ppLast = &pService->m_pNext;
    }
    return 1;
}

int CKServiceManager::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        ForEachRunning([](IKService* a_p) { a_p->RecursiveRegistration(eSerializationActivePlayer); });
    }
    return 1;
}

void CKServiceManager::Update(IKTime* a_pTime)
{
    if (a_pTime && a_pTime->GetState() == IKTime::eRunning)
    {
        ForEachRunning([a_pTime](IKService* a_p) { a_p->Update(a_pTime); });
    }
}

// Unlike Update, this and the events below are forwarded whatever the state of the time.
void CKServiceManager::UpdateInitialize()
{
    ForEachRunning([](IKService* a_p) { a_p->UpdateInitialize(); });
}

void CKServiceManager::SetDefaultState(bool a_bRestart)
{
    ForEachRunning([a_bRestart](IKService* a_p) { a_p->SetDefaultState(a_bRestart); });
}

void CKServiceManager::Start()
{
    ForEachRunning([](IKService* a_p) { a_p->Start(); });
}

void CKServiceManager::Restart()
{
    ForEachRunning([](IKService* a_p) { a_p->Restart(); });
}

void CKServiceManager::PreRestart()
{
    ForEachRunning([](IKService* a_p) { a_p->PreRestart(); });
}

void CKServiceManager::Stop()
{
    ForEachRunning([](IKService* a_p) { a_p->Stop(); });
}

void CKServiceManager::Pause()
{
    ForEachRunning([](IKService* a_p) { a_p->Pause(); });
}

void CKServiceManager::Resume()
{
    ForEachRunning([](IKService* a_p) { a_p->Resume(); });
}

void CKServiceManager::PreSectorLoaded(int a_iSector)
{
    ForEachRunning([a_iSector](IKService* a_p) { a_p->PreSectorLoaded(a_iSector); });
}

void CKServiceManager::SectorLoaded(int a_iSector)
{
    ForEachRunning([a_iSector](IKService* a_p) { a_p->SectorLoaded(a_iSector); });
}

// Unloading walks the list in the same order as loading, not in reverse.
void CKServiceManager::SectorUnload(int a_iSector)
{
    ForEachRunning([a_iSector](IKService* a_p) { a_p->SectorUnload(a_iSector); });
}

void CKServiceManager::PostSectorUnload(int a_iSector)
{
    ForEachRunning([a_iSector](IKService* a_p) { a_p->PostSectorUnload(a_iSector); });
}
