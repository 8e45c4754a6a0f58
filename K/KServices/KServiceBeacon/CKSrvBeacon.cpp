// The beacon service: bundles and beacon sectors read with the level, the
// sectors' arenas, iteration with culling and sorting, turns, and the
// persistent bits kept across unloading and in the memory-card save.
#include "K/KCore/CKSrvBeacon.h"

#include <cmath>
#include <cstring>
#include <new>

#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

K_REGISTER_CLASS(CKSrvBeacon, CKSrvBeacon::c_uClassType, CKSrvBeacon::c_uClassID, 1);

// Set by the constructor and cleared by Unpublish, beside the entries in the yellow pages.
CKSrvBeacon* g_pSrvBeacon = nullptr;

namespace
{
constexpr uint8_t c_u8LayoutFlat = 5;
constexpr uint8_t c_u8LayoutSplit = 39;
// Bytes of one record as DoMessageProc reads it; a set may space its beacons further apart, but
// not closer, to be read here.
constexpr uint32_t c_u32ServiceBeaconSize = 8;

CKLevel* BeaconLevel()
{
    return g_pYellowPages ? g_pYellowPages->GetCurrentLevel<CKLevel>() : nullptr;
}

// Bytes of a bit array of a_u32Bits (under 2^29: never above an int).
uint32_t BitBytes(uint32_t a_u32Bits)
{
    // Rounds up without adding first, since a_u32Bits + 7 would wrap near 2^32. 8 bits take 1
    // byte, 9 bits take 2.
    return a_u32Bits == 0 ? 0 : (a_u32Bits - 1) / 8 + 1;
}

bool GetBit(uint8_t const* a_pBits, uint32_t a_u32Bit)
{
    // Bit 0 is the lowest of byte 0, so bit 10 is found in byte 1 at shift 2. SetBit uses the same
    // numbering, and the saved data depends on it.
    return (a_pBits[a_u32Bit / 8] >> (a_u32Bit & 7)) & 1;
}

void SetBit(uint8_t* a_pBits, uint32_t a_u32Bit, bool a_bOn)
{
    uint8_t const u8Mask = uint8_t(1u << (a_u32Bit & 7));
    a_pBits[a_u32Bit / 8] = uint8_t(a_bOn ? a_pBits[a_u32Bit / 8] | u8Mask : a_pBits[a_u32Bit / 8] & ~u8Mask);
}

// Nearer is larger; a distance too far for 32 bits saturates rather than wrap.
uint32_t DistanceKey(float const* a_pCentre, CVector3 const& a_vPoint)
{
    // Sums the three axis distances instead of taking a root, in thousandths of a unit. A distance
    // of 1.5 gives 1500 and, inverted, the key 4294965795. A sum that is not a number fails the
    // test below and sorts as farthest.
    float const fManhattan = (std::fabs(a_pCentre[0] - a_vPoint.x) + std::fabs(a_pCentre[1] - a_vPoint.y) +
                              std::fabs(a_pCentre[2] - a_vPoint.z)) *
                             1000.0f;
    uint32_t u32Distance = 0xFFFFFFFFu;
    if (fManhattan < 4294967040.0f)  // the largest float below 2^32
    {
        u32Distance = fManhattan > 0.0f ? uint32_t(fManhattan) : 0u;
    }
    return ~u32Distance;
}

// Before the first set whose key is not greater: nearest first, later equals first.
void InsertByKey(CKBeaconSet*& a_rpHead, CKBeaconSet* a_pSet)
{
    // Walks the links rather than the sets, so inserting at the head needs no case of its own.
    CKBeaconSet** ppLink = &a_rpHead;
    while (*ppLink && (*ppLink)->m_u32SortKey > a_pSet->m_u32SortKey)
    {
        ppLink = &(*ppLink)->m_pNext;
    }
    a_pSet->m_pNext = *ppLink;
    *ppLink = a_pSet;
}

// The kluster's set for a kind slot; null when it has none.
CKBeaconSet* KlusterSet(CKBeaconKluster const* a_pKluster, uint8_t a_u8Slot)
{
    if (!a_pKluster || !a_pKluster->m_pBeaconSets || !a_pKluster->m_pSetIndex ||
        a_u8Slot >= a_pKluster->m_ui16NbSetSlots)
    {
        return nullptr;
    }
    // The index holds plain chars, which may be signed; the cast keeps an entry above 127 from
    // turning into a negative subscript. The entry must also lie below the kluster's set count.
    uint8_t const u8Entry = static_cast<uint8_t>(a_pKluster->m_pSetIndex[a_u8Slot]);
    return u8Entry != CKBeaconKluster::c_u8EmptySlot && u8Entry < a_pKluster->m_ui16SetParam
               ? &a_pKluster->m_pBeaconSets[u8Entry]
               : nullptr;
}
}  // namespace

CKSrvBeacon::CKSrvBeacon()
{
    g_pSrvBeacon = this;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceBeacon(this);
        g_pYellowPages->SetBeaconSets(this);
    }
}

// Frees the data first, then clears the global and the yellow pages, each only if it still names
// this service, so a service published later is not taken out.
void CKSrvBeacon::Unpublish()
{
    DoDestroy();
    if (g_pSrvBeacon == this)
    {
        g_pSrvBeacon = nullptr;
    }
    if (g_pYellowPages && g_pYellowPages->GetServiceBeacon() == this)
    {
        g_pYellowPages->SetServiceBeacon(nullptr);
        g_pYellowPages->SetBeaconSets(nullptr);
    }
}

// The klusters belong to others: just the array of pointers to them is freed. The final assignment
// also resets the cursors, which pointed into the freed arenas, and the counts.
void CKSrvBeacon::FreeSector(CKBeaconSector& a_rSector)
{
    delete[] a_rSector.m_pSetBase;
    delete[] a_rSector.m_pBeaconBase;
    delete[] a_rSector.m_pSlotBase;
    delete[] a_rSector.m_ppKlusters;
    delete[] a_rSector.m_pLiveBits;
    delete[] a_rSector.m_pSavedBits;
    a_rSector = CKBeaconSector();
}

// Can be called repeatedly, as pointers and counts end at null and 0. DoLoad relies on that, both
// to start a level afresh and to drop a half-read one.
void CKSrvBeacon::DoDestroy()
{
    delete[] m_pBundles;
    m_pBundles = nullptr;
    m_u32BundleCapacity = m_u32NbBundles = 0;
    for (uint32_t i = 0; i < m_u32NbSectors; ++i)
    {
        FreeSector(m_pSectors[i]);
    }
    delete[] m_pSectors;
    m_pSectors = nullptr;
    m_u32NbSectors = 0;
}

int CKSrvBeacon::DoRecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

// Reads two separate layouts. The active player type brings the saved persistent bits of each
// sector, written by DoSave; the level type replaces the bundles and sectors. Other types read
// nothing and succeed.
int CKSrvBeacon::DoLoad(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationActivePlayer)
    {
        CKLevel* pLevel = BeaconLevel();
        uint32_t const u32Nb = pLevel ? pLevel->m_ui32NbSectors : 0;
        // Runs over the level's sector count, as DoSave does, and not the service's own, so that
        // both agree on how many has-bits bytes the file holds.
        for (uint32_t i = 0; i < u32Nb; ++i)
        {
            uint8_t u8Has = 0;
            if (!KFileReadExact(a_pFile, &u8Has, 1))
            {
                return 0;
            }
            if (u8Has != 1)
            {
                continue;
            }
            uint32_t u32Bits = 0;
            if (!KFileReadExact(a_pFile, &u32Bits, 4) || !KFileHasBytesLeft(a_pFile, BitBytes(u32Bits)))
            {
                return 0;
            }
            CKBeaconSector* pSector = i < m_u32NbSectors ? &m_pSectors[i] : nullptr;
            // More bits than the level file stores for the sector cannot be
            // its own: skipped, the sector's saved bits left as they were.
            if (!pSector || u32Bits > pSector->m_u32NbStoredBits || u32Bits == 0)
            {
                // The bytes still have to be passed over, or the next sector's flag would be read
                // from the middle of them. Comparing positions catches a seek that did not get
                // there.
                int const iBefore = a_pFile->Tell();
                int const iBytes = int(BitBytes(u32Bits));
                a_pFile->Seek(iBytes, IKFile::eSeekCurrent);
                if (a_pFile->Tell() != iBefore + iBytes)
                {
                    return 0;
                }
                continue;
            }
            // Read into a new buffer, so a failed read leaves the sector's earlier saved bits in
            // place.
            auto* pBits = new uint8_t[BitBytes(u32Bits)];
            if (!KFileReadExact(a_pFile, pBits, BitBytes(u32Bits)))
            {
                delete[] pBits;
                return 0;
            }
            delete[] pSector->m_pSavedBits;
            pSector->m_pSavedBits = pBits;
            pSector->m_u32NbSavedBits = u32Bits;
        }
        return 1;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Takes the saved bits along with everything else, so bits for a level have to be loaded after
    // its beacon data.
    DoDestroy();
    uint8_t u8Cycle = 0;
    uint32_t u32NbBundles = 0;
    if (!KFileReadExact(a_pFile, &u8Cycle, 1) || !KFileReadExact(a_pFile, &u32NbBundles, 4) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32NbBundles) * 6) || !KReferencesFit(a_pFile, u32NbBundles))
    {
        return 0;
    }
    m_u8CycleLength = u8Cycle;
    m_u32BundleCapacity = u32NbBundles ? u32NbBundles : 1;
    m_pBundles = new CKBeaconBundle[m_u32BundleCapacity];
    for (uint32_t i = 0; i < u32NbBundles; ++i)
    {
        IKSerializable* pOwner = nullptr;
        if (!KFileReadExact(a_pFile, m_pBundles[i].m_au8Bytes, 6) || !KReadReference(a_pFile, pOwner))
        {
            DoDestroy();
            return 0;
        }
        m_pBundles[i].m_pOwner = pOwner;
        m_u32NbBundles = i + 1;
    }
    uint32_t u32NbSectors = 0;
    // A level file holds its services before the level itself, so the level
    // whose beacons these are has not read its sectors yet: only a level that
    // already has sectors can tell a record that is not its own. Every use of
    // the sectors stays within the service's own count.
    CKLevel* pLevel = BeaconLevel();
    bool const bLevelKnown = pLevel && pLevel->m_ui32NbSectors != 0;
    // 20 bytes is the least a sector record takes: four sizes and a kluster count of 4 bytes each.
    // Checking it first keeps a wrong count from sizing the allocation below.
    if (!KFileReadExact(a_pFile, &u32NbSectors, 4) || (bLevelKnown && u32NbSectors != pLevel->m_ui32NbSectors) ||
        !KFileHasBytesLeft(a_pFile, uint64_t(u32NbSectors) * 20))
    {
        DoDestroy();
        return 0;
    }
    m_pSectors = new CKBeaconSector[u32NbSectors];
    m_u32NbSectors = u32NbSectors;
    // The file holds the sectors last first; reading them upwards would give each one another's
    // sizes and klusters.
    for (uint32_t i = u32NbSectors; i-- > 0;)
    {
        CKBeaconSector& rSector = m_pSectors[i];
        uint32_t au32Sizes[4] = {};  // sets, beacon bytes, slot bytes, stored bits
        bool bOk = KFileReadExact(a_pFile, au32Sizes, sizeof au32Sizes) &&
                   KFileHasBytesLeft(a_pFile, BitBytes(au32Sizes[3]));
        if (bOk)
        {
            rSector.m_u32NbSets = au32Sizes[0];
            rSector.m_u32BeaconBytes = au32Sizes[1];
            rSector.m_u32SlotBytes = au32Sizes[2];
            rSector.m_u32NbStoredBits = au32Sizes[3];
            if (au32Sizes[3] != 0)
            {
                // The live bits begin with the values stored in the level file; DoSectorLoaded and
                // DoRestart may later write saved ones over them.
                rSector.m_pLiveBits = new uint8_t[BitBytes(au32Sizes[3])];
                rSector.m_u32NbLiveBits = au32Sizes[3];
                bOk = KFileReadExact(a_pFile, rSector.m_pLiveBits, BitBytes(au32Sizes[3]));
            }
        }
        uint32_t u32NbKlusters = 0;
        bOk = bOk && KFileReadExact(a_pFile, &u32NbKlusters, 4) && KReferencesFit(a_pFile, u32NbKlusters);
        if (bOk && u32NbKlusters != 0)
        {
            auto** ppRun = new IKSerializable*[u32NbKlusters];
            bOk = KReadReferences(a_pFile, ppRun, u32NbKlusters);
            rSector.m_ppKlusters = new CKBeaconKluster*[u32NbKlusters];
            rSector.m_u32NbKlusters = u32NbKlusters;
            for (uint32_t k = 0; k < u32NbKlusters; ++k)
            {
                rSector.m_ppKlusters[k] = bOk ? KReferenceOfKind<CKBeaconKluster>(ppRun[k], CKBeaconKluster::c_uIdent)
                                              : nullptr;
                // A null reference is accepted and stays a null entry, which KlusterSet answers
                // with no set. A reference to an object of another kind fails the whole load.
                bOk = bOk && (ppRun[k] == nullptr || rSector.m_ppKlusters[k] != nullptr);
            }
            delete[] ppRun;
        }
        if (!bOk)
        {
            DoDestroy();
            return 0;
        }
    }
    return 1;
}

int CKSrvBeacon::DoSave(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationActivePlayer)
    {
        return 1;
    }
    CKLevel* pLevel = BeaconLevel();
    // Brings the saved copies up to date before writing. Sector 0 is stored here because
    // DoSectorUnload passes it over; the current sector is still loaded, so its latest bits have
    // not been stored by an unload either.
    StoreMCPersistentDatas(0);
    int const iCurrent = pLevel ? int(pLevel->m_i32CurrentSector) : CKLevel::c_i32NoSector;
    if (iCurrent != 0 && iCurrent != CKLevel::c_i32NoSector)
    {
        StoreMCPersistentDatas(iCurrent);
    }
    uint32_t const u32Nb = pLevel ? pLevel->m_ui32NbSectors : 0;
    for (uint32_t i = 0; i < u32Nb; ++i)
    {
        CKBeaconSector const* pSector = i < m_u32NbSectors ? &m_pSectors[i] : nullptr;
        // A sector without saved bits writes a single 0 byte. One with 12 bits writes 1 + 4 + 2 =
        // 7 bytes: the flag, the bit count and the rounded-up bits. DoLoad depends on this order.
        uint8_t const u8Has = pSector && pSector->m_pSavedBits ? 1 : 0;
        if (a_pFile->Write(&u8Has, 1) != 1 ||
            (u8Has && (a_pFile->Write(&pSector->m_u32NbSavedBits, 4) != 4 ||
                       a_pFile->Write(pSector->m_pSavedBits, BitBytes(pSector->m_u32NbSavedBits)) !=
                           BitBytes(pSector->m_u32NbSavedBits))))
        {
            return 0;
        }
    }
    return 1;
}

// Fills a set's beacons from the file in one of two layouts. Returns 0 when the beacons were read,
// and 1 for another message, missing input, a beacon size under 8, an unknown layout or a failed
// read.
unsigned CKSrvBeacon::DoMessageProc(unsigned short a_u16Message, void* a_pData)
{
    auto* pInput = static_cast<SKBeaconInput*>(a_pData);
    if (a_u16Message != eMsgReadBeacons || !pInput || !pInput->m_pSet ||
        pInput->m_pSet->m_u8BeaconSize < c_u32ServiceBeaconSize)
    {
        return 1;
    }
    uint32_t const u32Size = pInput->m_pSet->m_u8BeaconSize;
    if (pInput->m_u8LayoutKind == c_u8LayoutFlat)
    {
        // Multiplied in 64 bits, so a large count is refused by the test below instead of wrapping
        // to a short read.
        uint64_t const u64Bytes = uint64_t(pInput->m_u32Remaining) * c_u32ServiceBeaconSize;
        if (u64Bytes > 0xFFFFFFFFu || !KFileReadExact(pInput->m_pFile, pInput->m_pBeacon, unsigned(u64Bytes)))
        {
            return 1;
        }
        pInput->m_u32Remaining = 0;
        return 0;
    }
    if (pInput->m_u8LayoutKind == c_u8LayoutSplit)
    {
        // Each record is 6 bytes and then 2, placed at the start of a beacon; the step is the
        // set's own size, so bytes past the eighth are left alone. After a failed read
        // m_u32Remaining still counts the record that failed.
        for (; pInput->m_u32Remaining != 0; --pInput->m_u32Remaining)
        {
            ++pInput->m_u8Index;
            if (!KFileReadExact(pInput->m_pFile, pInput->m_pBeacon, 6) ||
                !KFileReadExact(pInput->m_pFile, pInput->m_pBeacon + 6, 2))
            {
                return 1;
            }
            pInput->m_pBeacon += u32Size;
        }
        return 0;
    }
    return 1;  // a layout the service does not read
}

// Finds the sector the level is loading, or unloading, at this moment. The arena methods take no
// sector argument and go by this, so outside a load or unload they get null and do nothing.
CKSrvBeacon::CKBeaconSector* CKSrvBeacon::LoadingSector(bool a_bUnloading) const
{
    CKLevel const* pLevel = BeaconLevel();
    int const iSector = !pLevel ? CKLevel::c_i32NoSector
                        : a_bUnloading ? int(pLevel->m_i32UnloadingSector)
                                       : int(pLevel->m_i32LoadingSector);
    return iSector >= 0 && uint32_t(iSector) < m_u32NbSectors ? &m_pSectors[iSector] : nullptr;
}

// Hands a kluster its run of sets and slot bytes from the loading sector's arenas. The first
// request creates all three arenas, and later ones move the cursors on. Both results stay null
// when nothing can be given. The slot bytes are not filled in here.
void CKSrvBeacon::DoAllocateSectorBeaconSets(CKBeaconSet*& a_rpSets, unsigned a_uParam, char*& a_rpIndex,
                                             unsigned a_uSlots)
{
    a_rpSets = nullptr;
    a_rpIndex = nullptr;
    CKBeaconSector* pSector = LoadingSector(false);
    if (!pSector)
    {
        return;
    }
    if (!pSector->m_pSetBase)
    {
        // Sized from the level file: a size no memory can hold leaves the
        // sector without sets rather than failing the program.
        pSector->m_pSetBase = new (std::nothrow) CKBeaconSet[pSector->m_u32NbSets ? pSector->m_u32NbSets : 1];
        pSector->m_pBeaconBase = new (std::nothrow) uint8_t[pSector->m_u32BeaconBytes ? pSector->m_u32BeaconBytes : 1];
        pSector->m_pSlotBase = new (std::nothrow) char[pSector->m_u32SlotBytes ? pSector->m_u32SlotBytes : 1];
        if (!pSector->m_pSetBase || !pSector->m_pBeaconBase || !pSector->m_pSlotBase)
        {
            // All three go together, so a null m_pSetBase means that no arena exists, which is
            // what the test above and DoFreeSectorBeaconSets rely on.
            delete[] pSector->m_pSetBase;
            delete[] pSector->m_pBeaconBase;
            delete[] pSector->m_pSlotBase;
            pSector->m_pSetBase = nullptr;
            pSector->m_pBeaconBase = nullptr;
            pSector->m_pSlotBase = nullptr;
            return;
        }
        pSector->m_pSetCursor = pSector->m_pSetBase;
        pSector->m_pBeaconCursor = pSector->m_pBeaconBase;
        pSector->m_pSlotCursor = pSector->m_pSlotBase;
    }
    uint32_t const u32SetsUsed = uint32_t(pSector->m_pSetCursor - pSector->m_pSetBase);
    uint32_t const u32SlotsUsed = uint32_t(pSector->m_pSlotCursor - pSector->m_pSlotBase);
    // Both limits are tested before either cursor moves, so a refusal takes nothing. With 7 of 10
    // sets used, 3 more fit and 4 are refused.
    if (uint64_t(u32SetsUsed) + a_uParam > pSector->m_u32NbSets ||
        uint64_t(u32SlotsUsed) + a_uSlots > pSector->m_u32SlotBytes)
    {
        return;  // past the arena: the kluster keeps no set
    }
    a_rpSets = pSector->m_pSetCursor;
    a_rpIndex = pSector->m_pSlotCursor;
    for (unsigned i = 0; i < a_uParam; ++i)
    {
        // Places given back by an earlier free may be handed out again and would still hold the
        // former sets' values.
        a_rpSets[i] = CKBeaconSet();
    }
    pSector->m_pSetCursor += a_uParam;
    pSector->m_pSlotCursor += a_uSlots;
}

void CKSrvBeacon::DoFreeSectorBeaconSets(unsigned a_uParam, unsigned a_uSlots)
{
    // Only the unloading sector's: sets of a kluster whose load failed stay
    // counted until the service's sectors are destroyed.
    CKBeaconSector* pSector = LoadingSector(true);
    if (!pSector || !pSector->m_pSetBase)
    {
        return;
    }
    uint32_t const u32SetsUsed = uint32_t(pSector->m_pSetCursor - pSector->m_pSetBase);
    uint32_t const u32SlotsUsed = uint32_t(pSector->m_pSlotCursor - pSector->m_pSlotBase);
    // Gives back by count, not by address, and stops at the base if more is returned than was
    // taken. The memory stays until the last set is back, so the order in which klusters unload
    // does not matter.
    pSector->m_pSetCursor -= a_uParam < u32SetsUsed ? a_uParam : u32SetsUsed;
    pSector->m_pSlotCursor -= a_uSlots < u32SlotsUsed ? a_uSlots : u32SlotsUsed;
    // The beacon bytes have no return of their own; they are released here with the sets.
    if (pSector->m_pSetCursor == pSector->m_pSetBase)
    {
        delete[] pSector->m_pSetBase;
        delete[] pSector->m_pBeaconBase;
        delete[] pSector->m_pSlotBase;
        pSector->m_pSetBase = pSector->m_pSetCursor = nullptr;
        pSector->m_pBeaconBase = pSector->m_pBeaconCursor = nullptr;
        pSector->m_pSlotBase = pSector->m_pSlotCursor = nullptr;
    }
}

// Takes beacon bytes from the loading sector's arena. DoAllocateSectorBeaconSets has to come
// first, as it creates that arena. The bytes come uncleared, and null means that there is no arena
// or too little room.
uint8_t* CKSrvBeacon::DoAllocateBeaconSetBeacons(uint64_t a_u64Bytes)
{
    CKBeaconSector* pSector = LoadingSector(false);
    if (!pSector || !pSector->m_pBeaconBase)
    {
        return nullptr;
    }
    uint64_t const u64Used = uint64_t(pSector->m_pBeaconCursor - pSector->m_pBeaconBase);
    if (u64Used + a_u64Bytes > pSector->m_u32BeaconBytes)
    {
        return nullptr;
    }
    uint8_t* pBeacons = pSector->m_pBeaconCursor;
    pSector->m_pBeaconCursor += a_u64Bytes;
    return pBeacons;
}

// Tells whether a run of persistent bits lies within those the level file stores for the loading
// sector. No bits fit anywhere, even without a sector. With 64 stored, 4 bits from bit 60 fit and
// 5 do not.
bool CKSrvBeacon::DoBeaconBitsFit(uint32_t a_u32FirstBit, uint64_t a_u64Count)
{
    if (a_u64Count == 0)
    {
        return true;
    }
    CKBeaconSector const* pSector = LoadingSector(false);
    return pSector && uint64_t(a_u32FirstBit) + a_u64Count <= pSector->m_u32NbStoredBits;
}

bool CKSrvBeacon::DoGetBeaconPosition(uint8_t const (&a_au8Indices)[4], int16_t (&a_ai16Position)[3])
{
    uint8_t au8Record[8];
    if (!GetBeaconRecord(a_au8Indices, au8Record))
    {
        return false;
    }
    // The position is the record's first six bytes, three 16-bit values, which is why
    // GetBeaconRecord refuses sets with smaller beacons.
    std::memcpy(a_ai16Position, au8Record, 6);
    return true;
}

// Follows the four indices in order: sector, kluster, kind slot, beacon. Each is checked before
// the next is used, and the record is untouched when one fails.
bool CKSrvBeacon::GetBeaconRecord(uint8_t const (&a_au8Indices)[4], uint8_t (&a_au8Record)[8])
{
    if (a_au8Indices[0] >= m_u32NbSectors)
    {
        return false;
    }
    CKBeaconSector const& rSector = m_pSectors[a_au8Indices[0]];
    if (a_au8Indices[1] >= rSector.m_u32NbKlusters)
    {
        return false;
    }
    CKBeaconSet const* pSet = KlusterSet(rSector.m_ppKlusters[a_au8Indices[1]], a_au8Indices[2]);
    if (!pSet || !pSet->m_pBeacons || a_au8Indices[3] >= pSet->m_u32NbBeacons || pSet->m_u8BeaconSize < 6)
    {
        return false;
    }
    // A beacon of 6 or 7 bytes is filled up with zeros, a longer one cut at 8.
    size_t const uSize = pSet->m_u8BeaconSize < 8 ? pSet->m_u8BeaconSize : 8;
    std::memset(a_au8Record, 0, 8);
    std::memcpy(a_au8Record, pSet->m_pBeacons + size_t(a_au8Indices[3]) * pSet->m_u8BeaconSize, uSize);
    return true;
}

CKSrvBeacon::CKBeaconBundle const* CKSrvBeacon::FindBundle(uint8_t a_u8Kind) const
{
    // Searches from the end, so when two bundles share a kind the later one counts. The
    // persistent-bit methods go through here as well, to apply the same choice.
    for (uint32_t i = m_u32NbBundles; i-- > 0;)
    {
        if (m_pBundles[i].Kind() == a_u8Kind)
        {
            return &m_pBundles[i];
        }
    }
    return nullptr;
}

// Chains one sector's sets of a kind through their own m_pNext, last kluster first. There is one
// link per set, so a further query reaching the same sets rewrites an earlier chain. The packed
// saved bits follow this order, so changing it would give stored bits to other beacons.
CKBeaconSet* CKSrvBeacon::GetBeaconKlusterIteratorForSector(uint8_t a_u8Kind, int a_iSector)
{
    CKBeaconBundle const* pBundle = FindBundle(a_u8Kind);
    if (!pBundle || pBundle->Slot() == CKBeaconKluster::c_u8EmptySlot || a_iSector < 0 ||
        uint32_t(a_iSector) >= m_u32NbSectors)
    {
        return nullptr;
    }
    CKBeaconSector const& rSector = m_pSectors[a_iSector];
    CKBeaconSet* pHead = nullptr;
    for (uint32_t k = 0; k < rSector.m_u32NbKlusters; ++k)
    {
        if (CKBeaconSet* pSet = KlusterSet(rSector.m_ppKlusters[k], pBundle->Slot()))
        {
            pSet->m_pNext = pHead;
            pHead = pSet;
        }
    }
    return pHead;
}

// Gathers the sets of a kind over the loaded sectors into an accepted list and, if asked, a
// rejected one. Distances count from the given point, or else from the camera. The lists run
// through the sets themselves and hold until another query relinks them.
CKBeaconSet* CKSrvBeacon::GetBeaconKlusterIterator(uint8_t a_u8Kind, uint32_t a_u32Flags, CKBeaconSet** a_ppRejected,
                                                   CVector3 const* a_pPoint)
{
    if (a_ppRejected)
    {
        *a_ppRejected = nullptr;
    }
    CKBeaconBundle const* pBundle = FindBundle(a_u8Kind);
    CKLevel const* pLevel = BeaconLevel();
    if (!pBundle || pBundle->Slot() == CKBeaconKluster::c_u8EmptySlot || !pLevel)
    {
        return nullptr;
    }
    uint8_t const u8Slot = pBundle->Slot();
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CVector3 vPoint;
    if (a_pPoint)
    {
        vPoint = *a_pPoint;
    }
    else if (pCamera)
    {
        vPoint = pCamera->m_vCurrentPosition;
    }
    bool const bKeyed = (a_u32Flags & (eIterSort | eIterKeepRejected)) != 0;
    // Without a camera there are no planes to test, so culling is off and every set found is
    // accepted.
    bool const bCull = (a_u32Flags & eIterCull) != 0 && pCamera;
    CKBeaconSet* pAccepted = nullptr;
    CKBeaconSet* pRejected = nullptr;
    for (CKSector* pLevelSector = pLevel->GetNextLoadedSectorReverse(nullptr); pLevelSector;
         pLevelSector = pLevel->GetNextLoadedSectorReverse(pLevelSector))
    {
        uint32_t const u32Sector = pLevelSector->m_ui16Number;
        if (u32Sector >= m_u32NbSectors)
        {
            continue;
        }
        CKBeaconSector const& rSector = m_pSectors[u32Sector];
        for (uint32_t k = 0; k < rSector.m_u32NbKlusters; ++k)
        {
            CKBeaconKluster const* pKluster = rSector.m_ppKlusters[k];
            CKBeaconSet* pSet = KlusterSet(pKluster, u8Slot);
            if (!pSet)
            {
                continue;
            }
            pSet->m_pNext = nullptr;
            float const* pSphere = pKluster->m_oSphere;
            uint32_t const u32Key = bKeyed ? DistanceKey(pSphere, vPoint) : 0;
            bool bAccepted = true;
            if (bCull)
            {
                // The near plane is left out: only the far plane and the sides.
                for (uint32_t p = CKSrvCamera::eViewPlaneFar; p < CKSrvCamera::eNbViewPlanes && bAccepted; ++p)
                {
                    CKSrvCamera::SViewPlane const& rPlane = pCamera->m_aViewPlanes[p];
                    float const fD = rPlane.m_vNormal.x * pSphere[0] + rPlane.m_vNormal.y * pSphere[1] +
                                     rPlane.m_vNormal.z * pSphere[2] + rPlane.m_fW;
                    // The distance is positive outside the plane, so a kluster is rejected when
                    // its whole sphere lies beyond one. At distance 5 a radius of 3 is out; at
                    // distance 2 it still reaches in and stays.
                    bAccepted = !(fD > pSphere[3]);
                }
            }
            if (bAccepted)
            {
                if (a_u32Flags & eIterSort)
                {
                    pSet->m_u32SortKey = u32Key;
                    InsertByKey(pAccepted, pSet);
                }
                else
                {
                    // Unsorted sets go to the front, so the last one visited comes out first.
                    pSet->m_pNext = pAccepted;
                    pAccepted = pSet;
                }
            }
            else if (a_u32Flags & eIterKeepRejected)
            {
                if (a_u32Flags & eIterSortRejected)
                {
                    pSet->m_u32SortKey = u32Key;
                    InsertByKey(pRejected, pSet);
                }
                else
                {
                    pSet->m_pNext = pRejected;
                    pRejected = pSet;
                }
            }
        }
    }
    if (a_ppRejected)
    {
        *a_ppRejected = pRejected;
    }
    return pAccepted;
}

CKBeaconSet* CKSrvBeacon::GetNextBeaconSet(CKBeaconSet*& a_rpIterator)
{
    CKBeaconSet* pSet = a_rpIterator;
    if (pSet)
    {
        // Steps on before handing the set out; at the end the iterator stays null and further
        // calls keep answering null.
        a_rpIterator = pSet->m_pNext;
    }
    return pSet;
}

void CKSrvBeacon::DoStart()
{
    m_u8Turn = 0;
    m_u8TurnKind = m_u32NbBundles ? m_pBundles[0].Kind() : c_u8NoKind;
}

// Gives each bundle's kind one update in turn. The cycle lasts as long as the larger of the bundle
// count and m_u8CycleLength: with 3 bundles and a length of 5, turns 0 to 2 name a kind, turns 3
// and 4 name none, and then turn 0 comes again.
void CKSrvBeacon::DoUpdate()
{
    if (m_u32NbBundles == 0)
    {
        return;
    }
    ++m_u8Turn;
    if (m_u8Turn >= m_u32NbBundles && m_u8Turn >= m_u8CycleLength)
    {
        m_u8Turn = 0;
    }
    m_u8TurnKind = m_u8Turn < m_u32NbBundles ? m_pBundles[m_u8Turn].Kind() : c_u8NoKind;
}

// Copies between a sector's live bits, placed by each set's first bit, and its saved bits, packed
// without gaps in walking order. A first set of 3 beacons with 2 bits each fills saved bits 0 to
// 5, and the next set begins at 6. Both directions share this walk, which keeps them matched.
void CKSrvBeacon::CopyPersistentBits(int a_iSector, bool a_bStore)
{
    CKBeaconSector& rSector = m_pSectors[a_iSector];
    uint32_t u32Saved = 0;
    for (uint32_t b = 0; b < m_u32NbBundles; ++b)
    {
        // Whether a kind is persistent comes from its last bundle, not necessarily from entry b;
        // StoreMCPersistentDatas counts its bits by the same rule.
        CKBeaconBundle const* pLast = FindBundle(m_pBundles[b].Kind());
        if (!pLast || !pLast->Persistent())
        {
            continue;
        }
        for (CKBeaconSet* pSet = GetBeaconKlusterIteratorForSector(m_pBundles[b].Kind(), a_iSector); pSet;
             pSet = pSet->m_pNext)
        {
            uint64_t const u64Count = uint64_t(pSet->m_u32NbBeacons) * pSet->m_u8BitsPerBeacon;
            for (uint64_t i = 0; i < u64Count; ++i, ++u32Saved)
            {
                uint64_t const u64Live = pSet->m_u16FirstBit + i;
                // Never past either array: a saved count from a memory card
                // may be shorter than the sets' bits.
                if (u32Saved >= rSector.m_u32NbSavedBits || u64Live >= rSector.m_u32NbLiveBits)
                {
                    return;
                }
                if (a_bStore)
                {
                    SetBit(rSector.m_pSavedBits, u32Saved, GetBit(rSector.m_pLiveBits, uint32_t(u64Live)));
                }
                else
                {
                    SetBit(rSector.m_pLiveBits, uint32_t(u64Live), GetBit(rSector.m_pSavedBits, u32Saved));
                }
            }
        }
    }
}

// Copies the live bits of a loaded sector into its saved array, creating that array on first use.
// An array already there, perhaps from a memory card, keeps its size, and CopyPersistentBits stops
// at its end.
void CKSrvBeacon::StoreMCPersistentDatas(int a_iSector)
{
    CKLevel const* pLevel = BeaconLevel();
    CKSector const* pLevelSector = pLevel ? pLevel->GetSector(a_iSector) : nullptr;
    if (!pLevelSector || !pLevelSector->IsLoadedAccessor(0) || uint32_t(a_iSector) >= m_u32NbSectors ||
        m_u32NbBundles == 0)
    {
        return;
    }
    CKBeaconSector& rSector = m_pSectors[a_iSector];
    if (!rSector.m_pSavedBits)
    {
        uint64_t u64Total = 0;
        for (uint32_t b = 0; b < m_u32NbBundles; ++b)
        {
            CKBeaconBundle const* pLast = FindBundle(m_pBundles[b].Kind());
            if (!pLast || !pLast->Persistent())
            {
                continue;
            }
            for (CKBeaconSet* pSet = GetBeaconKlusterIteratorForSector(m_pBundles[b].Kind(), a_iSector); pSet;
                 pSet = pSet->m_pNext)
            {
                u64Total += uint64_t(pSet->m_u32NbBeacons) * pSet->m_u8BitsPerBeacon;
            }
        }
        // With no persistent bits there is nothing to keep, and a total above what the level file
        // stores for the sector gets no array.
        if (u64Total == 0 || u64Total > rSector.m_u32NbStoredBits)
        {
            return;
        }
        // Zeroed because DoSave writes whole bytes: the unused bits of the last one would
        // otherwise be undefined in the save.
        rSector.m_pSavedBits = new uint8_t[BitBytes(uint32_t(u64Total))]();
        rSector.m_u32NbSavedBits = uint32_t(u64Total);
    }
    CopyPersistentBits(a_iSector, true);
}

// Without a saved array the live bits stay as they are, so a sector not stored before keeps the
// values from the level file.
void CKSrvBeacon::ReStoreMCPersistentDatas(int a_iSector)
{
    if (a_iSector < 0 || uint32_t(a_iSector) >= m_u32NbSectors || !m_pSectors[a_iSector].m_pSavedBits ||
        m_u32NbBundles == 0)
    {
        return;
    }
    CopyPersistentBits(a_iSector, false);
}

void CKSrvBeacon::SendToOwners(uint16_t a_u16Message, int a_iSector) const
{
    for (uint32_t b = 0; b < m_u32NbBundles; ++b)
    {
        if (IKBaseClass* pOwner = m_pBundles[b].m_pOwner)
        {
            // The data is a number carried in the pointer argument, not an address to follow: the
            // kind above the low 8 bits, the sector within them. Kind 3 in sector 2 arrives as
            // 0x302.
            uintptr_t const uData = uintptr_t(m_pBundles[b].Kind()) << 8 | uintptr_t(uint8_t(a_iSector));
            pOwner->MessageProc(a_u16Message, reinterpret_cast<void*>(uData));
        }
    }
}

void CKSrvBeacon::DoSectorLoaded(int a_iSector)
{
    CKLevel const* pLevel = BeaconLevel();
    CKSector const* pLevelSector = pLevel ? pLevel->GetSector(a_iSector) : nullptr;
    if (!pLevelSector)
    {
        return;
    }
    // A started sector gets its bits back before the owners are told, so they already see the
    // restored state. One that is just restarted sends the notice without restoring here, and with
    // neither flag nothing is sent.
    if (pLevelSector->m_ui16Flags & CKSector::eFlagStarted)
    {
        ReStoreMCPersistentDatas(a_iSector);
        SendToOwners(eMsgRestored, a_iSector);
    }
    else if (pLevelSector->m_ui16Flags & CKSector::eFlagRestarted)
    {
        SendToOwners(eMsgNotify, a_iSector);
    }
}

void CKSrvBeacon::DoSectorUnload(int a_iSector)
{
    if (a_iSector != 0)
    {
        // Stored before the owners hear of the unload, and while the sector still counts as
        // loaded, which the store requires. Changes owners make in answer are not part of this
        // copy.
        StoreMCPersistentDatas(a_iSector);
    }
    SendToOwners(eMsgUnload, a_iSector);
}

// Restores and notifies one loaded sector after another, so when an owner hears of a sector, those
// later in the walk may still hold their old bits.
void CKSrvBeacon::DoRestart()
{
    CKLevel const* pLevel = BeaconLevel();
    for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr; pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        ReStoreMCPersistentDatas(pSector->m_ui16Number);
        SendToOwners(eMsgNotify, pSector->m_ui16Number);
    }
}

// Drops the saved bits alone; the live bits, bundles and arenas remain. A later store creates the
// arrays anew, sized from the sets then loaded.
void CKSrvBeacon::DoStop()
{
    for (uint32_t i = 0; i < m_u32NbSectors; ++i)
    {
        delete[] m_pSectors[i].m_pSavedBits;
        m_pSectors[i].m_pSavedBits = nullptr;
        m_pSectors[i].m_u32NbSavedBits = 0;
    }
}
