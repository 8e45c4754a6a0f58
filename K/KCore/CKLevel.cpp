// Sectors and the level: their data, lifecycle and the sector queries.
#include "K/KCore/CKLevel.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKSas.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/KThread.h"

// Reads sectors and the level from a file, answers airlock queries and carries load and unload
// events down to the mesh klusters. The level and its sectors own only their pointer arrays, so
// destroying either leaves the referenced objects alone. Start merely raises flags: the level's
// next Update attaches and announces what is loaded. Stop runs the other way, sending unload
// events before it detaches a root, and then waits for the loading thread. The current sector
// number and the ready flag are shared with that thread.
K_REGISTER_CLASS(CKSector, CKSector::c_uClassType, CKSector::c_uClassID, 1);
K_REGISTER_CLASS(CKLevel, CKLevel::c_uClassType, CKLevel::c_uClassID, 1);

namespace
{
// Null before the yellow pages exist, so callers test the result.
CKLevel* LevelCurrent()
{
    return g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
}

constexpr unsigned short c_u16LevelChangeSector = 0x1200;
constexpr unsigned short c_u16LevelWaitSector = 0x1201;

// a_u32Count references as one run, each an object of the kind (and class T);
// a_rppOut gets them in a new array (none for 0), or stays null on failure.
template <class T>
bool LevelReadTyped(IKFile* a_pFile, T**& a_rppOut, uint32_t a_u32Count, unsigned a_uIdent)
{
    a_rppOut = nullptr;
    if (a_u32Count == 0)
    {
        return true;
    }
    // Two arrays are needed because a T* may hold another address than the IKSerializable* it is
    // cast from, so the first cannot simply be reinterpreted.
    auto** ppRun = static_cast<IKSerializable**>(std::calloc(a_u32Count, sizeof(IKSerializable*)));
    auto** ppTyped = static_cast<T**>(std::calloc(a_u32Count, sizeof(T*)));
    bool bOk = ppRun && ppTyped && KReadReferences(a_pFile, ppRun, a_u32Count);
    for (uint32_t i = 0; bOk && i < a_u32Count; ++i)
    {
        // One null or wrongly typed reference fails the whole run. Users of the array can
        // therefore follow each entry without a null test.
        ppTyped[i] = ppRun[i] && ppRun[i]->IsKindOfClass(a_uIdent) ? dynamic_cast<T*>(ppRun[i]) : nullptr;
        bOk = ppTyped[i] != nullptr;
    }
    std::free(ppRun);
    if (!bOk)
    {
        std::free(ppTyped);
        return false;
    }
    a_rppOut = ppTyped;
    return true;
}
}  // namespace

// ---- Sectors --------------------------------------------------------------------------

CKSector::~CKSector()
{
    // A virtual call in a destructor runs this class's own Destroy, even for a derived object.
    Destroy();
}

// Frees the array but not the airlocks in it. Resetting pointer and count makes a second call
// harmless, which matters because Load begins with this and the destructor ends with it.
void CKSector::Destroy()
{
    std::free(m_ppSas);
    m_ppSas = nullptr;
    m_ui32NbSas = 0;
}

int CKSector::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    Destroy();
    uint16_t au16NumberFlags[2] = {0, 0};
    uint32_t u32Sas = 0;
    // The order of the chain is the order of the data. The extra 4 stands for the references that
    // follow the airlocks: two plain ones and two kluster heads. The sum is made in 64 bits
    // because a count of 0xFFFFFFFF would wrap to 3 in 32 bits and pass as small.
    if (m_oStartLoadingTrigger.Load(a_pFile, a_eType) != 1 || m_oEndLoadingTrigger.Load(a_pFile, a_eType) != 1 ||
        !KReadReferenceOfKind(a_pFile, m_pSectorRoot, c_uRootIdent, false) ||
        !KFileReadExact(a_pFile, au16NumberFlags, sizeof au16NumberFlags) || !KFileReadExact(a_pFile, &u32Sas, 4) ||
        !KReferencesFit(a_pFile, uint64_t(u32Sas) + 4))
    {
        return 0;
    }
    m_ui16Number = au16NumberFlags[0];
    // The stored loaded bit is dropped, since only SetLoaded may raise it at run time: stored
    // flags of 3 become 2.
    m_ui16Flags = static_cast<uint16_t>(au16NumberFlags[1] & ~eFlagLoaded);
    bool bOk = LevelReadTyped(a_pFile, m_ppSas, u32Sas, CKSas::c_uIdent);
    // The count is set only together with a valid array, because GetNextSectorToLoad trusts it
    // without looking at the pointer.
    m_ui32NbSas = bOk ? u32Sas : 0;
    bOk = bOk && KReadReference(a_pFile, m_pSectorRef0) &&
          KReadReferenceOfKind(a_pFile, m_pBeaconKlusters, CKBeaconKluster::c_uIdent, false) &&
          KReadReferenceOfKind(a_pFile, m_pMeshKlusters, CKMeshKluster::c_uIdent, false) &&
          KFileReadExact(a_pFile, m_afBox, sizeof m_afBox) && KReadReference(a_pFile, m_pSectorRef1);
    if (!bOk)
    {
        // Only the airlock array is undone here; number, flags and the references read so far keep
        // their new values.
        Destroy();
        return 0;
    }
    return 1;
}

int CKSector::PostLoad(ESerializationType a_eType)
{
    return m_oStartLoadingTrigger.PostLoad(a_eType) == 1 && m_oEndLoadingTrigger.PostLoad(a_eType) == 1 ? 1 : 0;
}

int CKSector::Save(IKFile* a_pFile, ESerializationType)
{
    return m_oStartLoadingTrigger.Save(a_pFile) == 1 && m_oEndLoadingTrigger.Save(a_pFile) == 1 ? 1 : 0;
}

int CKSector::RecursiveRegistration(ESerializationType a_eType)
{
    m_oStartLoadingTrigger.RecursiveRegistration(a_eType);
    m_oEndLoadingTrigger.RecursiveRegistration(a_eType);
    return 1;
}

// Both messages pass the stored sector number, which the level uses as an index. They count as
// handled (0) even when there is no current level; any other message gives 1.
unsigned CKSector::MessageProc(unsigned short a_u16Message, void*)
{
    CKLevel* pLevel = LevelCurrent();
    if (a_u16Message == c_u16LevelChangeSector)
    {
        if (pLevel)
        {
            pLevel->ChangeSector(m_ui16Number, false);
        }
        return 0;
    }
    if (a_u16Message == c_u16LevelWaitSector)
    {
        if (pLevel)
        {
            pLevel->WaitForSectorLoaded(m_ui16Number);
        }
        return 0;
    }
    return 1;
}

void CKSector::PreSectorLoaded(int a_iSector)
{
    // The level sends each event to all its sectors, so the filter sits in the start value: for
    // another sector's number p starts as null and the loop does nothing. The link is read after
    // the call, so a kluster that detaches itself during it ends the walk early, as detaching
    // clears its link.
    for (CKMeshKluster* p = a_iSector == m_ui16Number ? m_pMeshKlusters : nullptr; p; p = p->m_pNext)
    {
        p->PreSectorLoaded(a_iSector);
    }
}

void CKSector::PostSectorUnload(int a_iSector)
{
    for (CKMeshKluster* p = a_iSector == m_ui16Number ? m_pMeshKlusters : nullptr; p; p = p->m_pNext)
    {
        p->PostSectorUnload(a_iSector);
    }
}

// a_pTime may be null: the level's Update passes nullptr for both the current and the common
// sector.
void CKSector::Update(IKTime* a_pTime)
{
    for (CKMeshKluster* p = m_pMeshKlusters; p; p = p->m_pNext)
    {
        p->Update(a_pTime);
    }
}

// The first box hit wins, and within an airlock box 0 goes before box 1. With two airlocks, a
// position in box 1 of airlock 1 and also in box 0 of airlock 0 gives the second sector of airlock
// 1. The number comes straight from the data; ChangeSector is what ignores one outside the level.
int CKSector::GetNextSectorToLoad(CVector3 const& a_vPosition) const
{
    for (uint32_t i = m_ui32NbSas; i-- > 0;)
    {
        CKSas const* pSas = m_ppSas[i];
        if (CKSas::IsInBox(pSas->m_aBoxes[0], a_vPosition))
        {
            return pSas->m_i32FirstSector;
        }
        if (CKSas::IsInBox(pSas->m_aBoxes[1], a_vPosition))
        {
            return pSas->m_i32SecondSector;
        }
    }
    return CKLevel::c_i32NoSector;
}

void CKSector::SetLoaded(bool a_bLoaded)
{
    m_ui16Flags = static_cast<uint16_t>(a_bLoaded ? m_ui16Flags | eFlagLoaded : m_ui16Flags & ~eFlagLoaded);
}

namespace
{
// A kluster list of a sector: a_pKluster goes first, or out (wherever it is).
template <class T>
void LevelListAttach(T*& a_rpHead, T* a_pKluster)
{
    // The kluster must not be in the list already: attaching the head again would make it its own
    // successor, and every walk over the list would go on without end.
    a_pKluster->m_pNext = a_rpHead;
    a_rpHead = a_pKluster;
}

template <class T>
void LevelListDetach(T*& a_rpHead, T* a_pKluster)
{
    // pp points at the link that leads to the kluster, so the head needs no case of its own. A
    // kluster that is not in the list changes nothing.
    for (T** pp = &a_rpHead; *pp; pp = &(*pp)->m_pNext)
    {
        if (*pp == a_pKluster)
        {
            *pp = a_pKluster->m_pNext;
            a_pKluster->m_pNext = nullptr;
            return;
        }
    }
}
}  // namespace

void CKSector::AttachMeshKulster(CKMeshKluster* a_pKluster)
{
    LevelListAttach(m_pMeshKlusters, a_pKluster);
}

void CKSector::DetachMeshKluster(CKMeshKluster* a_pKluster)
{
    LevelListDetach(m_pMeshKlusters, a_pKluster);
}

void CKSector::AttachBeaconKulster(CKBeaconKluster* a_pKluster)
{
    LevelListAttach(m_pBeaconKlusters, a_pKluster);
}

void CKSector::DetachBeaconKluster(CKBeaconKluster* a_pKluster)
{
    LevelListDetach(m_pBeaconKlusters, a_pKluster);
}

// ---- The level ------------------------------------------------------------------------

CKLevel::CKLevel()
{
    // The mutex lives as long as the object, not as long as the loaded data, so Destroy and Load
    // can run again on the same level.
    KCreateMutex(m_oMutex);
}

CKLevel::~CKLevel()
{
    // A load of this level that still runs calls back into it.
    CKLoadingManager* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    if (pLoading && m_bEndSignalPending)
    {
        pLoading->JoinLoadingThread();
    }
    Destroy();
    // Destroyed last, because a load that still ran would need it for its end step.
    KDestroyMutex(m_oMutex);
}

void CKLevel::Destroy()
{
    if (g_pYellowPages)
    {
        // The registered node is the root of sector 0, so it is withdrawn together with the sector
        // array.
        g_pYellowPages->SetCommunSectorRootNode(nullptr);
    }
    // Takes the signal of a load that has already ended without blocking, so that it is not left
    // on the semaphore for a later load to find.
    TakeEndSignal(false);
    std::free(m_vpSectors);
    m_vpSectors = nullptr;
    m_ui32NbSectors = 0;
}

int CKLevel::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other serialization types succeed without reading a byte.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t au32Head[2] = {0, 0};  // a word nothing reads, the sector count
    // A level without sectors is refused because sector 0 must exist: its root is fetched below
    // without a test.
    if (!KFileReadExact(a_pFile, au32Head, sizeof au32Head) || au32Head[1] == 0 ||
        !KReferencesFit(a_pFile, au32Head[1]))
    {
        return 0;
    }
    uint32_t n = au32Head[1];
    // Everything is read into locals and moved to the members only after the last check, which is
    // how a failed load leaves the level unchanged.
    CKSector** ppSectors = nullptr;
    uint32_t u32Entry = 0;
    int8_t i8First = 0;
    uint32_t u32Data1 = 0;
    CGuid guid;
    bool bOk = LevelReadTyped(a_pFile, ppSectors, n, CKSector::c_uIdent) && KFileReadExact(a_pFile, &u32Entry, 4) &&
               KFileReadExact(a_pFile, &i8First, 1) && KFileReadExact(a_pFile, &u32Data1, 4) &&
               guid.Load(a_pFile) == 1 && u32Entry < n;
    // Sector s (1 to n - 1) is read from stream first + s - 1, one of 127.
    bOk = bOk && (n == 1 || (i8First >= 0 && int64_t(i8First) + int64_t(n) - 2 < CKLoadingManager::c_iStreamCount));
    // With first stream 120 and 8 sectors the last stream is 120 + 8 - 2 = 126 and the level
    // passes; a ninth sector would need 127 and fails it. A level of one sector uses no stream, so
    // its first stream is not checked.
    if (!bOk)
    {
        // Still null when the references themselves failed, which free accepts.
        std::free(ppSectors);
        return 0;
    }
    std::free(m_vpSectors);
    m_vpSectors = ppSectors;
    m_ui32NbSectors = n;
    m_ui32LevelData0 = au32Head[0];
    m_i32EntrySector = static_cast<int32_t>(u32Entry);
    m_i8FirstStream = i8First;
    m_ui32LevelData1 = u32Data1;
    m_oGuid = guid;
    m_i32CurrentSector = 0;
    m_i32LoadingSector = 0;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetCommunSectorRootNode(m_vpSectors[0]->m_pSectorRoot);
    }
    return 1;
}

int CKLevel::PostLoad(ESerializationType)
{
    if (CKSector* pCommon = GetSector(0))
    {
        pCommon->SetLoaded(true);
    }
    return 1;
}

CKSector* CKLevel::GetSector(int a_iSector) const
{
    // The sign is tested before the cast, so c_i32NoSector can be passed directly and gives null.
    return a_iSector >= 0 && static_cast<uint32_t>(a_iSector) < m_ui32NbSectors ? m_vpSectors[a_iSector] : nullptr;
}

// Marks each sector as not yet announced and lets the next Update do the rest. Update sees the
// ready flag, attaches a current streamed sector, and announces sector 0 because of
// m_bAttachCommon.
void CKLevel::Start()
{
    for (uint32_t i = m_ui32NbSectors; i-- > 0;)
    {
        m_vpSectors[i]->m_ui16Flags = static_cast<uint16_t>((m_vpSectors[i]->m_ui16Flags | CKSector::eFlagStarted) &
                                                            ~CKSector::eFlagRestarted);
    }
    // The end step of a load writes the same flag from the loading thread.
    KLockMutex(m_oMutex);
    m_bSectorReady = true;
    KUnlockMutex(m_oMutex);
    m_bAttachCommon = true;
    m_ui8ChangeFlags = 3;
}

void CKLevel::Restart()
{
    for (uint32_t i = m_ui32NbSectors; i-- > 0;)
    {
        // A sector that still waits for its first announcement keeps its flags: 3 (loaded,
        // started) stays 3, while 1 (loaded, announced) becomes 5.
        if (!(m_vpSectors[i]->m_ui16Flags & CKSector::eFlagStarted))
        {
            m_vpSectors[i]->m_ui16Flags |= CKSector::eFlagRestarted;
        }
    }
}

void CKLevel::Stop()
{
    int iCurrent = m_i32CurrentSector;
    if (IsStreamed(iCurrent))
    {
        CKSector* pSector = GetSector(iCurrent);
        // IsStreamed has already proved that the sector exists. If it is current but not marked
        // loaded, the load ended and no Update has attached or announced it, so there is nothing
        // to take back except the signal.
        if (pSector->IsLoadedAccessor(0))
        {
            WarnSectorUnload(iCurrent);
            AttachRoot(pSector, false);
        }
        else
        {
            TakeEndSignal(true);  // made current, not yet attached
        }
    }
    WarnSectorUnload(0);
    // Returns at once if the branch above already took the signal. The mutex is not held here, as
    // the end step of a running load needs it.
    TakeEndSignal(true);  // a load that still runs ends first
    if (CKLoadingManager* pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr)
    {
        pLoading->JoinLoadingThread();
    }
}

template <class TCall>
void LevelForEachSector(CKSector* const* a_ppSectors, uint32_t a_u32Count, TCall a_Call)
{
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        a_Call(a_ppSectors[i]);
    }
}

void CKLevel::PreSectorLoaded(int a_iSector)
{
    LevelForEachSector(m_vpSectors, m_ui32NbSectors, [a_iSector](CKSector* a_p) { a_p->PreSectorLoaded(a_iSector); });
}

void CKLevel::SectorLoaded(int a_iSector)
{
    LevelForEachSector(m_vpSectors, m_ui32NbSectors, [a_iSector](CKSector* a_p) { a_p->SectorLoaded(a_iSector); });
}

void CKLevel::SectorUnload(int a_iSector)
{
    LevelForEachSector(m_vpSectors, m_ui32NbSectors, [a_iSector](CKSector* a_p) { a_p->SectorUnload(a_iSector); });
}

void CKLevel::PostSectorUnload(int a_iSector)
{
    LevelForEachSector(m_vpSectors, m_ui32NbSectors, [a_iSector](CKSector* a_p) { a_p->PostSectorUnload(a_iSector); });
}

CKSector* CKLevel::GetNextLoadedSectorReverse(CKSector* a_pPrevious) const
{
    // With sector 3 current and loaded the walk gives 3, then 0, then null. While 3 is current but
    // not yet marked loaded, the walk starts at 0.
    if (!a_pPrevious)
    {
        CKSector* pCurrent = m_i32CurrentSector != 0 ? GetSector(m_i32CurrentSector) : nullptr;
        return pCurrent && pCurrent->IsLoadedAccessor(0) ? pCurrent : GetSector(0);
    }
    // Sector 0 ends the walk by identity, not by its stored number: data whose
    // sector 0 carries another number would otherwise walk it without end.
    CKSector* const pCommon = GetSector(0);
    return a_pPrevious != pCommon ? pCommon : nullptr;
}

void CKLevel::AttachRoot(CKSector* a_pSector, bool a_bAttach) const
{
    IKModule* pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<IKModule>() : nullptr;
    auto* pServices = dynamic_cast<IKGraphicLoopServices*>(pGraphic);
    // Without a graphic module that offers these services, or for a sector without a root, the
    // call does nothing. That lets AttachSector and DetachSector pass on a null sector.
    if (!pServices || !a_pSector || !a_pSector->m_pSectorRoot)
    {
        return;
    }
    if (a_bAttach)
    {
        pServices->AttachSectorRoot(a_pSector->m_pSectorRoot);  // not when it already has a parent
    }
    else
    {
        pServices->DetachSectorRoot(a_pSector->m_pSectorRoot);
    }
}

void CKLevel::AttachSector(unsigned int a_uSector)
{
    AttachRoot(GetSector(static_cast<int>(a_uSector)), true);
}

void CKLevel::DetachSector(unsigned int a_uSector)
{
    AttachRoot(GetSector(static_cast<int>(a_uSector)), false);
}

// Changes the scene graph only: loaded flags stay as they are and no events are sent. Sector 0 is
// left out.
void CKLevel::AttachAllSectors()
{
    for (uint32_t i = 1; i < m_ui32NbSectors; ++i)
    {
        AttachSector(i);
    }
}

void CKLevel::DetachAllSectors()
{
    for (uint32_t i = 1; i < m_ui32NbSectors; ++i)
    {
        DetachSector(i);
    }
}

void CKLevel::WarnSectorLoaded(int a_iSector) const
{
    if (CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr)
    {
        pLoop->PreSectorLoaded(a_iSector);
        pLoop->SectorLoaded(a_iSector);
    }
}

// The reverse of loading: the plain event goes first and the Post event last, so mesh klusters,
// which get only the Post one, hear of it after the others.
void CKLevel::WarnSectorUnload(int a_iSector) const
{
    if (CKGameLoop* pLoop = g_pYellowPages ? g_pYellowPages->GetGameLoop() : nullptr)
    {
        pLoop->SectorUnload(a_iSector);
        pLoop->PostSectorUnload(a_iSector);
    }
}
