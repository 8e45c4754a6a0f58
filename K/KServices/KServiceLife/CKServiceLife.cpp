// The life service: bundle list, life-cycle events and waking.
#include "K/KServices/KServiceLife/CKServiceLife.h"

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLife.h"
#include "K/KServices/KServiceLife/CKBundle.h"

// Runs the life-cycle of the game's lives by forwarding each event to a linked list of bundles,
// which pass it on to their groups and hooks. Events that change the run state set it after the
// bundles have been called. That state matters to AwakeLife: lives are told of waking and falling
// asleep only while the service runs, otherwise just their flag changes. The service enters itself
// in the yellow pages when constructed.
K_REGISTER_CLASS(CKServiceLife, CKServiceLife::c_uClassType, CKServiceLife::c_uClassID, 1);

CKServiceLife::CKServiceLife()
{
    m_i32Priority = c_i32Priority;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceLife(this);
    }
}

CKServiceLife::~CKServiceLife()
{
    // Another service may have taken the entry since; it is cleared only if it still names this
    // one.
    if (g_pYellowPages && g_pYellowPages->GetServiceLife() == this)
    {
        g_pYellowPages->SetServiceLife(nullptr);
    }
}

template <class TCall>
void CKServiceLife::ForEachBundle(TCall a_Call)
{
    // m_pNext is read after the call, so a_Call must not remove its bundle: RemoveKBundle clears
    // that link and the walk would end there.
    for (CKBundle* pBundle = m_pFirstBundle; pBundle; pBundle = pBundle->m_pNext)
    {
        a_Call(pBundle);
    }
}

int CKServiceLife::InitializeService()
{
    m_i32State = eStopped;
    return 1;
}

void CKServiceLife::Start()
{
    ForEachBundle([](CKBundle* a_p) { a_p->Start(); });
    // A second pass, so every life has been started before the first LifeAwaked. When starting
    // from eStopped, a life woken during the first pass only has its flag cleared, and is then
    // notified here once.
    ForEachBundle([](CKBundle* a_p) { a_p->AwakeOnStart(); });
    m_i32State = eRunning;
}

void CKServiceLife::Stop()
{
    // The reverse of Start: lives hear LifeAsleeped before Stop. Their flags stay, so the same
    // lives count as awake at the next start.
    ForEachBundle([](CKBundle* a_p) { a_p->AsleepOnStop(); });
    ForEachBundle([](CKBundle* a_p) { a_p->Stop(); });
    m_i32State = eStopped;
}

void CKServiceLife::Pause()
{
    ForEachBundle([](CKBundle* a_p) { a_p->Pause(); });
    m_i32State = ePaused;
}

void CKServiceLife::Resume()
{
    ForEachBundle([](CKBundle* a_p) { a_p->Resume(); });
    m_i32State = eRunning;
}

void CKServiceLife::Restart()
{
    ForEachBundle([](CKBundle* a_p) { a_p->Restart(); });
    m_i32State = eRunning;
}

void CKServiceLife::Update(IKTime* a_pTime)
{
    ForEachBundle([a_pTime](CKBundle* a_p) { a_p->Update(a_pTime); });
}

void CKServiceLife::SectorLoaded(int a_iSector)
{
    ForEachBundle([a_iSector](CKBundle* a_p) { a_p->SectorLoaded(a_iSector); });
}

void CKServiceLife::SectorUnload(int a_iSector)
{
    ForEachBundle([a_iSector](CKBundle* a_p) { a_p->SectorUnload(a_iSector); });
}

void CKServiceLife::SetDefaultState(bool a_bRestart)
{
    ForEachBundle([a_bRestart](CKBundle* a_p) { a_p->SetDefaultState(a_bRestart); });
}

int CKServiceLife::RecursiveRegistration(ESerializationType a_eType)
{
    // Other passes do not reach the bundles from here and still report success.
    if (a_eType == eSerializationActivePlayer)
    {
        ForEachBundle([](CKBundle* a_p) { a_p->RecursiveRegistration(eSerializationActivePlayer); });
    }
    return 1;
}

int CKServiceLife::Save(IKFile* a_pFile, ESerializationType)
{
    // One reference is enough, as each bundle saves the reference to its next.
    return KWriteReference(a_pFile, m_pFirstBundle) ? 1 : 0;
}

int CKServiceLife::Load(IKFile* a_pFile, ESerializationType)
{
    CKBundle* pFirst = nullptr;
    if (!KReadReferenceOfKind(a_pFile, pFirst, KMakeIdent(CKBundle::c_uClassType, CKBundle::c_uClassID), false))
    {
        return 0;
    }
    m_pFirstBundle = pFirst;
    return 1;
}

int CKServiceLife::PostLoad(ESerializationType)
{
    if (KListLoops(m_pFirstBundle, [](CKBundle* a_p) { return a_p->m_pNext; }))
    {
        m_pFirstBundle = nullptr;  // no walk may start on it
        return 0;
    }
    return 1;
}

void CKServiceLife::AwakeLife(IKLife* a_pLife, bool a_bAwake, IKLifeBundle* a_pBundle)
{
    // The bundle must move the life first, because it picks the list by the old flag. With no
    // CKBundle given, only the flag and the notification are handled.
    if (auto* pBundle = dynamic_cast<CKBundle*>(a_pBundle))
    {
        pBundle->AwakeLife(a_pLife, a_bAwake);
    }
    bool bAsleep = (a_pLife->m_u32Flags & eLifeAsleep) != 0;
    if (m_i32State != eRunning)
    {
        a_pLife->m_u32Flags = a_bAwake ? (a_pLife->m_u32Flags & ~uint32_t(eLifeAsleep)) : (a_pLife->m_u32Flags | eLifeAsleep);
        return;
    }
    if (bAsleep && a_bAwake)
    {
        // The life is notified while its flag still says asleep; a life already in the wanted
        // state gets no call.
        a_pLife->LifeAwaked();
        a_pLife->m_u32Flags &= ~uint32_t(eLifeAsleep);
    }
    else if (!bAsleep && !a_bAwake)
    {
        a_pLife->LifeAsleeped();
        a_pLife->m_u32Flags |= eLifeAsleep;
    }
}

void CKServiceLife::RemoveKBundle(CKBundle* a_pBundle)
{
    // Only unlinks the bundle, without destroying it; null or an unlisted bundle changes nothing.
    for (CKBundle** ppLink = &m_pFirstBundle; a_pBundle && *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == a_pBundle)
        {
            *ppLink = a_pBundle->m_pNext;
            a_pBundle->m_pNext = nullptr;
            return;
        }
    }
}

CKBundle* CKServiceLife::GetKBundle(IKHookLife* a_pLife) const
{
    for (CKBundle* pBundle = m_pFirstBundle; pBundle; pBundle = pBundle->m_pNext)
    {
        // Searches both lists of each bundle in turn, so the cost grows with the number of lives.
        if (pBundle->IsLifeInBundle(static_cast<IKLife*>(a_pLife)))
        {
            return pBundle;
        }
    }
    return nullptr;
}
