// The trigger service: the root domain, the pools its triggers and the
// level's trigger starters take their entries from, and the frame's update.
#include "K/KCore/CKSrvTrigger.h"

#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKFile.h"
#include "K/KServices/KServiceTrigger/CKTrigger.h"
#include "K/KServices/KServiceTrigger/CKTriggerDomain.h"

K_REGISTER_CLASS(CKSrvTrigger, CKSrvTrigger::c_uClassType, CKSrvTrigger::c_uClassID, 1);

namespace
{
// The least bytes of level data that give one action (target, id, kind)
// and one starter handle: capacities above what the file can still hold
// ask for room no level can use.
constexpr uint64_t c_u64ActionBytes = 4 + 2 + 4;
constexpr uint64_t c_u64HandleBytes = 4;
}  // namespace

CKSrvTrigger::CKSrvTrigger()
{
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceTrigger(this);
    }
}

CKSrvTrigger::~CKSrvTrigger()
{
    Destroy();
    if (g_pYellowPages && g_pYellowPages->GetServiceTrigger() == this)
    {
        g_pYellowPages->SetServiceTrigger(nullptr);
    }
}

bool CKSrvTrigger::IsKindOfClass(unsigned a_uIdent) const
{
    return a_uIdent == c_uIdent || IKService::IsKindOfClass(a_uIdent);
}

void CKSrvTrigger::Destroy()
{
    // The root domain is one of the level's objects, gone with them: a level
    // whose import failed must not leave it to the next Start or Update.
    m_pRootDomain = nullptr;
    if (CKTriggerPools::GetCurrent() == &m_oPools)
    {
        CKTriggerPools::SetCurrent(nullptr);
    }
    ::operator delete(m_pPoolBlock, std::nothrow);
    m_pPoolBlock = nullptr;
    m_oPools.m_oActions.Reset(nullptr, sizeof(CTriggerAction), 0, nullptr);
    m_oPools.m_oHandles.Reset(nullptr, sizeof(CKComparedData*), 0, nullptr);
}

int CKSrvTrigger::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t au32Capacities[2] = {};  // actions, handles
    if (!KReadTypedReference(a_pFile, m_pRootDomain, CKTriggerDomain::c_uIdent) ||
        !KFileReadExact(a_pFile, au32Capacities, sizeof au32Capacities))
    {
        return 0;
    }
    uint64_t const u64Actions = au32Capacities[0];
    uint64_t const u64Handles = au32Capacities[1];
    if (!KFileHasBytesLeft(a_pFile, u64Actions * c_u64ActionBytes + u64Handles * c_u64HandleBytes))
    {
        return K_Err(0, "K_Err: trigger pools larger than the level can fill");
    }
    // From here on the level's triggers and starters take from these pools.
    CKTriggerPools::SetCurrent(&m_oPools);
    if (u64Actions + u64Handles == 0)
    {
        return 1;
    }
    // One block: the action pool, the handle pool, then both pools' run tables.
    size_t const uActionBytes = u64Actions * sizeof(CTriggerAction);
    size_t const uHandleBytes = u64Handles * sizeof(CKComparedData*);
    size_t const uRunBytes = (u64Actions + u64Handles) * sizeof(CKTriggerPool::SRun);
    m_pPoolBlock = ::operator new(uActionBytes + uHandleBytes + uRunBytes, std::nothrow);
    if (!m_pPoolBlock)
    {
        return 0;
    }
    char* pBytes = static_cast<char*>(m_pPoolBlock);
    auto* pRuns = reinterpret_cast<CKTriggerPool::SRun*>(pBytes + uActionBytes + uHandleBytes);
    m_oPools.m_oActions.Reset(pBytes, sizeof(CTriggerAction), au32Capacities[0], pRuns);
    m_oPools.m_oHandles.Reset(pBytes + uActionBytes, sizeof(CKComparedData*), au32Capacities[1], pRuns + u64Actions);
    return 1;
}

void CKSrvTrigger::Start()
{
    if (m_pRootDomain)
    {
        m_pRootDomain->Start();
    }
}

void CKSrvTrigger::Stop()
{
    if (m_pRootDomain)
    {
        m_pRootDomain->Stop();
    }
}

void CKSrvTrigger::Update(IKTime*)
{
    if (m_pRootDomain && m_pRootDomain->IsActive())
    {
        m_pRootDomain->Update();
    }
}

void CKSrvTrigger::SectorLoaded(int a_iSector)
{
    if (m_pRootDomain)
    {
        m_pRootDomain->SectorLoaded(a_iSector);
    }
}

void CKSrvTrigger::SectorUnload(int a_iSector)
{
    if (m_pRootDomain)
    {
        m_pRootDomain->SectorUnload(a_iSector);
    }
}
