// Spawnable mechanisms and their groups: the pool, the beacon records and
// the spawning pass.
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"

#include "K/KBasic/CFreeList.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/KBeaconBits.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
// The pass's temporary lists live in the engine's shared list of 24-byte
// slots: nothing is allocated once the list has blocks.
constexpr int c_iNodeList = 5;

// One hook in use that no seen beacon has claimed yet. What is left of this list after the
// matching holds the candidates for release.
struct SUnmatched
{
    IKHkSpawnableMeca* m_pHook;
    SUnmatched* m_pNext;
    uint64_t m_u64Unused;
};
// One seen beacon that has no hook, kept as its packed accessor word until the pool is asked for
// one.
struct SQueued
{
    uint32_t m_u32Accessor;
    SQueued* m_pNext;
    uint64_t m_u64Unused;
};
// With 8-byte pointers the first node is 8 + 8 + 8 bytes and the second is 4 + 4 of alignment + 8
// + 8. A larger node would run past its slot.
static_assert(sizeof(SUnmatched) == 24 && sizeof(SQueued) == 24, "nodes fill the 24-byte slots");

template <class TNode>
TNode* NewNode()
{
    // The slot comes back raw, with no constructor run, so the caller fills every field. It must
    // also test for null.
    return static_cast<TNode*>(g_aKFreeLists[c_iNodeList].Allocate());
}

template <class TNode>
void FreeNodes(TNode* a_pHead)
{
    while (a_pHead)
    {
        // The link is read before the slot goes back, because a freed slot belongs to the list
        // again. The whole chain is freed, so a single node must be cut from its followers first.
        TNode* const pNext = a_pHead->m_pNext;
        g_aKFreeLists[c_iNodeList].Free(a_pHead);
        a_pHead = pNext;
    }
}

uint32_t BeaconCount(CKBeaconSet const* a_pSet)
{
    // A set without memory counts as empty. The cap matters because the beacon index is later
    // packed into the top eight bits of a word, which hold 0 to 255.
    uint32_t const u32Count = a_pSet->m_pBeacons ? a_pSet->m_u32NbBeacons : 0;
    return u32Count < IKGrpSpawnableMeca::c_u32MaxBeaconsPerSet ? u32Count : IKGrpSpawnableMeca::c_u32MaxBeaconsPerSet;
}

CKCoreManager* CoreManager()
{
    return g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
}
}  // namespace

// ---- The pooled hook ---------------------------------------------------------------

int IKHkSpawnableMeca::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Only the level record carries the two fields below; for the other types the base part is the
    // whole load.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_uiReserved, 4) &&
                   KReadTypedReference(a_pFile, m_pSpawnGroup, IKGrpSpawnableMeca::c_uIdent)
               ? 1
               : 0;
}

void IKHkSpawnableMeca::SetHidden(bool a_bHidden)
{
    IKSerializable* const pLeaf = GetSceneLeafObject();
    // The leaf may be missing or of another class, so the kind is tested before the cast. Only the
    // hidden bit changes.
    if (pLeaf && pLeaf->IsKindOfClass(CSGLeaf::c_uIdent))
    {
        uint32_t& rFlags = static_cast<CSGLeaf*>(pLeaf)->m_ui32Flags;
        rFlags = a_bHidden ? rFlags | CSGLeaf::eFlagHidden : rFlags & ~CSGLeaf::eFlagHidden;
    }
}

void IKHkSpawnableMeca::Start()
{
    // A pooled hook stays out of sight until LifeAwaked shows it.
    SetHidden(true);
}

void IKHkSpawnableMeca::LifeAwaked()
{
    SetHidden(false);
}

void IKHkSpawnableMeca::LifeAsleeped()
{
    SetHidden(true);
}

// ---- The group ------------------------------------------------------------------------

int IKGrpSpawnableMeca::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKBaseGroup::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (!KFileReadExact(a_pFile, &m_uiBeaconKey, 4) || m_oPool.Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    for (uint32_t i = 0; i < m_oPool.m_u32Count; ++i)
    {
        IKSerializable* const pElement = m_oPool.m_ppObjects[i];
        // Later code casts pool objects to hooks without a test, so this check is what makes those
        // casts valid. Null entries pass here, and the walks over the hooks in use stop at them.
        if (pElement && !pElement->IsKindOfClass(IKHkSpawnableMeca::c_uIdent))
        {
            // A pool of something else would be handed out as hooks.
            // Nothing of it is handed out: the array goes with the pool.
            m_oPool.m_u32Count = 0;
            m_oPool.m_u32Available = 0;
            // Without an owner, Update and SpawnOnSets return at once.
            m_oPool.m_pOwner = nullptr;
            return 0;
        }
    }
    return 1;
}

void IKGrpSpawnableMeca::Start()
{
    if (IsDoingPathfinding())
    {
        // Nothing is refreshed here: the flag makes the next spawning pass call UpdatePathfinding
        // on the beacons, then clears itself.
        m_u32Flags |= c_u32FlagRefreshBeacons;
    }
}

void IKGrpSpawnableMeca::Restart()
{
    if (IsDoingPathfinding() && IsRestartPathfinding())
    {
        m_u32Flags |= c_u32FlagRefreshBeacons;
    }
}

// Returns 0 when the message was handled, and 1 when it is unknown or its records failed.
unsigned IKGrpSpawnableMeca::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    switch (a_usMessage)
    {
    case 0x1000:
        return BeaconRecords(static_cast<SKBeaconInput*>(a_pData), false);
    case IKSrvBeaconSets::eMsgReadBeacons:
        return BeaconRecords(static_cast<SKBeaconInput*>(a_pData), true);
    case IKSrvBeaconSets::eMsgRestored:
    case IKSrvBeaconSets::eMsgNotify:
        m_u32Flags |= c_u32FlagRefreshBeacons;
        return 0;
    default:
        return 1;
    }
}

unsigned IKGrpSpawnableMeca::BeaconRecords(SKBeaconInput* a_pInput, bool a_bRead)
{
    if (!a_pInput || !a_pInput->m_pFile || !a_pInput->m_pSet || !a_pInput->m_pSet->m_pBeacons ||
        a_pInput->m_pSet->m_u8BeaconSize < c_u32MinBeaconStride)
    {
        return 1;
    }
    CKBeaconSet const& set = *a_pInput->m_pSet;
    // The product is widened to 64 bits so that a large count cannot wrap. Three beacons of 12
    // bytes give an end 36 bytes after the start.
    uint8_t const* const pEnd = set.m_pBeacons + uint64_t(set.m_u32NbBeacons) * set.m_u8BeaconSize;
    // Record by record at the set's stride, never past the set's memory.
    while (a_pInput->m_u32Remaining != 0)
    {
        // Count, index and position live in the caller's input, so the caller sees how far the
        // transfer went.
        --a_pInput->m_u32Remaining;
        ++a_pInput->m_u8Index;
        uint8_t* const pBeacon = a_pInput->m_pBeacon;
        // The two pointer comparisons come first: a position past the end would make the
        // difference negative, and the cast would turn it into a huge size.
        if (pBeacon < set.m_pBeacons || pBeacon > pEnd || size_t(pEnd - pBeacon) < c_u32MinBeaconStride)
        {
            a_pInput->m_u32Remaining = 0;
            return 1;
        }
        // The position moves by the full stride although only eight bytes are transferred; the
        // rest of the record is left alone.
        a_pInput->m_pBeacon += set.m_u8BeaconSize;
        bool const bOk = a_bRead ? KFileReadExact(a_pInput->m_pFile, pBeacon, 6) &&
                                       KFileReadExact(a_pInput->m_pFile, pBeacon + 6, 2)
                                 : a_pInput->m_pFile->Write(pBeacon, 6) == 6 &&
                                       a_pInput->m_pFile->Write(pBeacon + 6, 2) == 2;
        if (!bOk)
        {
            // A failure ends the run for the caller too. Records already transferred stay as they
            // are.
            a_pInput->m_u32Remaining = 0;
            return 1;
        }
    }
    return 0;
}

void IKGrpSpawnableMeca::Despawn(IKHkSpawnableMeca* a_pHook)
{
    if (CKCoreManager* pCore = CoreManager())
    {
        // The hook is put to sleep while it still has its beacon, then detached, and only then
        // returned to the pool, where it can be acquired again.
        pCore->KAwakeHook(a_pHook, false, this);
    }
    a_pHook->DetachFromBeacon();
    m_oPool.Release(a_pHook);
}

void IKGrpSpawnableMeca::DespawnAll()
{
    // Each release moves the hook below the free count: the next in use is
    // again at the free count.
    while (m_oPool.m_ppObjects && m_oPool.m_u32Available < m_oPool.m_u32Count &&
           m_oPool.m_ppObjects[m_oPool.m_u32Available])
    {
        Despawn(static_cast<IKHkSpawnableMeca*>(m_oPool.m_ppObjects[m_oPool.m_u32Available]));
    }
}

void IKGrpSpawnableMeca::Update(IKTime*)
{
    CKSrvBeacon* const pService = g_pSrvBeacon;
    if (!m_oPool.m_pOwner || !pService)
    {
        return;
    }
    CKBeaconSet* pUnseen = nullptr;
    CKBeaconSet* const pSeen = pService->GetBeaconKlusterIterator(
        GetMecaBeaconID(m_uiBeaconKey),
        CKSrvBeacon::eIterCull | CKSrvBeacon::eIterSort | CKSrvBeacon::eIterKeepRejected, &pUnseen);
    SpawnOnSets(pService, pSeen, pUnseen);
}

void IKGrpSpawnableMeca::SpawnOnSets(CKSrvBeacon const* a_pService, CKBeaconSet* a_pSeen, CKBeaconSet* a_pUnseen)
{
    if (!m_oPool.m_pOwner || !m_oPool.m_ppObjects)
    {
        return;
    }
    // 2. The hooks in use, in reverse pool order.
    SUnmatched* pUnmatched = nullptr;
    uint32_t u = 0;
    // Entries from the free count up are in use. With 2 free out of 5, the walk visits 2, 3, 4
    // and, adding at the head, leaves the list as 4, 3, 2.
    for (uint32_t i = m_oPool.m_u32Available; i < m_oPool.m_u32Count && m_oPool.m_ppObjects[i]; ++i)
    {
        SUnmatched* const pNode = NewNode<SUnmatched>();
        if (!pNode)
        {
            break;
        }
        *pNode = {static_cast<IKHkSpawnableMeca*>(m_oPool.m_ppObjects[i]), pUnmatched, 0};
        pUnmatched = pNode;
        ++u;
    }
    uint8_t const u8Slot = a_pService ? kbeacon::KindSlot(a_pService, GetMecaBeaconID(m_uiBeaconKey)) : 0;
    bool const bRefresh = (m_u32Flags & c_u32FlagRefreshBeacons) != 0;
    // 5. Seen beacons, nearest set first: a beacon keeps its hook, or is queued.
    SQueued* pQueue = nullptr;
    SQueued** ppTail = &pQueue;
    uint32_t w = 0;
    for (CKBeaconSet* pSet = a_pSeen; pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32SetBytes = 0;
        uint32_t const u32Count = BeaconCount(pSet);
        if (u32Count == 0 || !a_pService || !kbeacon::LocateSet(a_pService, pSet, u8Slot, u32SetBytes))
        {
            continue;
        }
        uint8_t* pRecord = pSet->m_pBeacons;
        for (uint32_t k = 0; k < u32Count; ++k, pRecord += pSet->m_u8BeaconSize)
        {
            // The index goes in the top byte and the set's bits below it: index 2 with set bits
            // 0x503 gives 0x02000503. Hooks are matched by comparing this whole word.
            uint32_t const a = k << 24 | u32SetBytes;
            if (bRefresh)
            {
                CKBeaconAccessor const accessor = CKBeaconAccessor::FromWord(a);
                UpdatePathfinding(&accessor, pRecord);
            }
            bool bMatched = false;
            // At most u listed hooks plus the free ones can be handed out. With u = 2 and 1 free,
            // once three beacons are queued a later one cannot be served, so its search is
            // skipped.
            if (w < u + m_oPool.m_u32Available)
            {
                // Walking the links rather than the nodes lets the head be removed like any other
                // node.
                for (SUnmatched** ppLink = &pUnmatched; *ppLink; ppLink = &(*ppLink)->m_pNext)
                {
                    if ((*ppLink)->m_pHook->GetBeaconAccessor() == a)
                    {
                        SUnmatched* const pFound = *ppLink;
                        *ppLink = pFound->m_pNext;
                        // Cut off first, or FreeNodes would free the rest of the list as well.
                        pFound->m_pNext = nullptr;
                        FreeNodes(pFound);
                        --u;
                        bMatched = true;
                        break;
                    }
                }
            }
            if (!bMatched)
            {
                SQueued* const pNode = NewNode<SQueued>();
                if (pNode)
                {
                    *pNode = {a, nullptr, 0};
                    *ppTail = pNode;
                    // Adding at the tail keeps the order of the seen sets, so the first beacons
                    // met are served first.
                    ppTail = &pNode->m_pNext;
                }
                ++w;
            }
        }
    }
    // 6. Unseen beacons take part in the refresh only.
    for (CKBeaconSet* pSet = a_pUnseen; bRefresh && pSet; pSet = pSet->m_pNext)
    {
        uint32_t u32SetBytes = 0;
        uint32_t const u32Count = BeaconCount(pSet);
        if (u32Count == 0 || !a_pService || !kbeacon::LocateSet(a_pService, pSet, u8Slot, u32SetBytes))
        {
            continue;
        }
        uint8_t* pRecord = pSet->m_pBeacons;
        for (uint32_t k = 0; k < u32Count; ++k, pRecord += pSet->m_u8BeaconSize)
        {
            // These beacons are not matched, so a hook attached to one stays in the unmatched list
            // and may be released below.
            CKBeaconAccessor const accessor = CKBeaconAccessor::FromWord(k << 24 | u32SetBytes);
            UpdatePathfinding(&accessor, pRecord);
        }
    }
    // 7. Releases before acquisitions, so a released hook serves this frame.
    for (SUnmatched* pNode = pUnmatched; pNode; pNode = pNode->m_pNext)
    {
        // A hook that is not ready keeps its beacon and its place in the pool, and a later pass
        // can match it again. Releasing reorders the pool, which is harmless here because the walk
        // follows the list.
        if (pNode->m_pHook->IsReadyToDespawn())
        {
            Despawn(pNode->m_pHook);
        }
    }
    // 8. The queue in order, while the pool has hooks.
    CKCoreManager* const pCore = CoreManager();
    for (SQueued* pNode = pQueue; pNode; pNode = pNode->m_pNext)
    {
        IKSerializable* const pObject = m_oPool.Acquire();
        if (!pObject)
        {
            // The pool is empty, so the remaining beacons go without. The queue is rebuilt on each
            // pass, which gives them another chance.
            break;
        }
        auto* const pHook = static_cast<IKHkSpawnableMeca*>(pObject);
        // Attached before it is awakened, so the hook already has its beacon when it wakes.
        pHook->AttachToBeacon(CKBeaconAccessor::FromWord(pNode->m_u32Accessor));
        if (pCore)
        {
            pCore->KAwakeHook(pHook, true, this);
        }
    }
    // 9.
    m_u32Flags &= ~c_u32FlagRefreshBeacons;
    FreeNodes(pUnmatched);
    FreeNodes(pQueue);
}
