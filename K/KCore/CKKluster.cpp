// Mesh and beacon klusters: their level data, the collision update and the
// beacon sets.
#include "K/KCore/CKKluster.h"

#include <cstdlib>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Loads and runs two kinds of linked region objects, one for collision meshes and one for beacon
// sets. A mesh kluster reads references into its own arrays; each update flips a toggle, passes it
// to the grounds, refreshes the sorted list of active grounds and then updates the walls. That
// list is refilled only while the current level's change bit is set, which PreSectorLoaded sees
// to. A beacon kluster borrows its sets from the beacon service and returns them in Destroy. Both
// loads drop what was held before they read.
K_REGISTER_CLASS(CKMeshKluster, CKMeshKluster::c_uClassType, CKMeshKluster::c_uClassID, 1);
K_REGISTER_CLASS(CKBeaconKluster, CKBeaconKluster::c_uClassType, CKBeaconKluster::c_uClassID, 1);

namespace
{
CKLevel* KlusterLevel()
{
    return g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
}

// A count of 0 gives null without being a failure, so callers must test the count together with
// the pointer.
template <class T>
T** KlusterAlloc(uint32_t a_u32Count)
{
    return a_u32Count ? static_cast<T**>(std::calloc(a_u32Count, sizeof(T*))) : nullptr;
}

// a_u32Count references, each an object of class T (dynamic type), none null.
template <class T>
bool KlusterReadTyped(IKFile* a_pFile, T** a_ppOut, uint32_t a_u32Count)
{
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        IKSerializable* pObject = nullptr;
        // dynamic_cast turns a null reference into null too, so this one test refuses both a
        // missing object and one of the wrong class.
        if (!KReadReference(a_pFile, pObject) || !(a_ppOut[i] = dynamic_cast<T*>(pObject)))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

// ---- Mesh klusters --------------------------------------------------------------------

CKMeshKluster::~CKMeshKluster()
{
    Destroy();
}

void CKMeshKluster::Destroy()
{
    // Only the arrays are freed, not the objects they point to. Clearing pointers and counts makes
    // a second call harmless, such as the destructor's after a failed load.
    std::free(m_ppGrounds);
    std::free(m_ppActiveGrounds);
    std::free(m_ppWalls);
    std::free(m_ppOthers);
    m_ppGrounds = nullptr;
    m_ppActiveGrounds = nullptr;
    m_ppWalls = nullptr;
    m_ppOthers = nullptr;
    m_ui16NbGrounds = m_ui16NbActiveGrounds = m_ui16NbWalls = m_ui16NbOthers = 0;
}

int CKMeshKluster::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint16_t au16Counts[3] = {0, 0, 0};  // grounds, walls, others
    // The extra 1 is the next reference: 2 grounds, 1 wall and 1 other need room for 5. Checking
    // this before allocating keeps a bad count from asking for memory the file can't fill.
    if (!KFileReadExact(a_pFile, m_oBox, sizeof m_oBox) || !KFileReadExact(a_pFile, au16Counts, sizeof au16Counts) ||
        !KReferencesFit(a_pFile, uint64_t(au16Counts[0]) + au16Counts[1] + au16Counts[2] + 1))
    {
        return 0;
    }
    m_ppGrounds = KlusterAlloc<CGround>(au16Counts[0]);
    // As large as the list of all grounds, so a refill has room even when every ground is active.
    m_ppActiveGrounds = KlusterAlloc<CGround>(au16Counts[0]);
    m_ppWalls = KlusterAlloc<CWall>(au16Counts[1]);
    m_ppOthers = KlusterAlloc<IKSerializable>(au16Counts[2]);
    // The operands run left to right: first the allocations are checked, then the references are
    // read in file order.
    bool bOk = (!au16Counts[0] || (m_ppGrounds && m_ppActiveGrounds)) && (!au16Counts[1] || m_ppWalls) &&
               (!au16Counts[2] || m_ppOthers) && KlusterReadTyped(a_pFile, m_ppGrounds, au16Counts[0]) &&
               KlusterReadTyped(a_pFile, m_ppWalls, au16Counts[1]) &&
               KReadReferences(a_pFile, m_ppOthers, au16Counts[2]) &&
               KReadReferenceOfKind(a_pFile, m_pNext, c_uIdent, false);
    if (!bOk)
    {
        Destroy();
        return 0;
    }
    // The counts are set only now that every array is full, so a failed load leaves them at 0.
    m_ui16NbGrounds = au16Counts[0];
    m_ui16NbWalls = au16Counts[1];
    m_ui16NbOthers = au16Counts[2];
    m_bToggle = 0;
    return 1;
}

int CKMeshKluster::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // The active grounds aren't written, since they are rebuilt from the grounds' flags.
    uint16_t au16Counts[3] = {m_ui16NbGrounds, m_ui16NbWalls, m_ui16NbOthers};
    bool bOk = a_pFile->Write(m_oBox, sizeof m_oBox) == sizeof m_oBox &&
               a_pFile->Write(au16Counts, sizeof au16Counts) == sizeof au16Counts;
    for (uint16_t i = 0; bOk && i < m_ui16NbGrounds; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppGrounds[i]);
    }
    for (uint16_t i = 0; bOk && i < m_ui16NbWalls; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppWalls[i]);
    }
    bOk = bOk && KWriteReferences(a_pFile, m_ppOthers, m_ui16NbOthers);
    bOk = bOk && (a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pNext));
    return bOk ? 1 : 0;
}

int CKMeshKluster::PostLoad(ESerializationType a_eType)
{
    // Walks along m_pNext end only at null, so a list that loops has to be refused here.
    return a_eType == eSerializationLevel && KListLoops(this, [](CKMeshKluster* a_p) { return a_p->m_pNext; }) ? 0 : 1;
}

void CKMeshKluster::PreSectorLoaded(int)
{
    if (CKLevel* pLevel = KlusterLevel())
    {
        // Must be set before the update below, which otherwise keeps the old active list. The bit
        // belongs to the level, so other klusters updated while it is set refill theirs too.
        pLevel->m_ui8ChangeFlags |= 1;
    }
    UpdateCollisionMeshAndActiveGroundArray();
}

void CKMeshKluster::PostSectorUnload(int)
{
    // The count alone empties the list; the array stays allocated for the next refill.
    m_ui16NbActiveGrounds = 0;
}

void CKMeshKluster::Update(IKTime*)
{
    UpdateCollisionMeshAndActiveGroundArray();
}

void CKMeshKluster::UpdateCollisionMeshAndActiveGroundArray()
{
    m_bToggle = m_bToggle == 0 ? 1 : 0;
    for (uint16_t i = 0; i < m_ui16NbGrounds; ++i)
    {
        m_ppGrounds[i]->Update(m_bToggle);
    }
    // Runs after the grounds' updates, so it sees their flags and boxes as those left them.
    FillInActiveGroundArrayAndSortIfNecessary();
    for (uint16_t i = 0; i < m_ui16NbWalls; ++i)
    {
        m_ppWalls[i]->Update(m_bToggle);
    }
}

void CKMeshKluster::FillInActiveGroundArrayAndSortIfNecessary()
{
    CKLevel* pLevel = KlusterLevel();
    if (pLevel && (pLevel->m_ui8ChangeFlags & 1))
    {
        m_ui16NbActiveGrounds = 0;
        for (uint16_t i = 0; i < m_ui16NbGrounds; ++i)
        {
            if (m_ppGrounds[i]->m_ui16Flags & ICollisionMesh::c_ui16FlagActive)
            {
                m_ppActiveGrounds[m_ui16NbActiveGrounds++] = m_ppGrounds[i];
            }
        }
    }
    // Outside the refill on purpose: heights can change while the set of active grounds stays the
    // same, so the order is renewed on each update.
    if (m_ui16NbActiveGrounds >= 2)
    {
        std::qsort(m_ppActiveGrounds, m_ui16NbActiveGrounds, sizeof(CGround*), CompareGroundsHeight);
    }
}

// The array holds pointers, so qsort passes pointers to pointers. Bottoms 5 and 3 give -1, which
// puts 5 first. Comparing avoids the rounding of a subtraction, where a difference of 0.5 would
// become 0.
int CompareGroundsHeight(void const* a_pA, void const* a_pB)
{
    float fA = (*static_cast<CGround* const*>(a_pA))->m_oBBox.m_vMin.y;
    float fB = (*static_cast<CGround* const*>(a_pB))->m_oBBox.m_vMin.y;
    return fA > fB ? -1 : fA < fB ? 1 : 0;
}

// ---- Beacon klusters ------------------------------------------------------------------

CKBeaconKluster::~CKBeaconKluster()
{
    Destroy();
}

void CKBeaconKluster::Destroy()
{
    IKSrvBeaconSets* pService = g_pYellowPages ? g_pYellowPages->GetBeaconSets() : nullptr;
    if ((m_pBeaconSets || m_pSetIndex) && pService)
    {
        // The service gets back the same set and slot counts it was asked for, so those fields
        // mustn't change while sets are held.
        pService->FreeSectorBeaconSets(m_pBeaconSets, m_ui16SetParam, m_pSetIndex, m_ui16NbSetSlots);
    }
    m_pBeaconSets = nullptr;
    m_pSetIndex = nullptr;
}

int CKBeaconKluster::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Has to come before the counts are overwritten, because it returns the old sets with the old
    // counts.
    Destroy();
    uint16_t au16Slots[2] = {0, 0};  // slots, set parameter
    if (!KReadReferenceOfKind(a_pFile, m_pNext, c_uIdent, false) ||
        !KFileReadExact(a_pFile, m_oSphere, sizeof m_oSphere) || !KFileReadExact(a_pFile, au16Slots, sizeof au16Slots))
    {
        return 0;
    }
    // Every slot has its present flag in the file; a set no slot can use is
    // never asked for.
    if (au16Slots[0] > KFileBytesLeft(a_pFile))
    {
        return 0;
    }
    m_ui16NbSetSlots = au16Slots[0];
    // The smaller of the two: 60000 sets for 2 slots become 2.
    m_ui16SetParam = au16Slots[1] < au16Slots[0] ? au16Slots[1] : au16Slots[0];
    IKSrvBeaconSets* pService = g_pYellowPages ? g_pYellowPages->GetBeaconSets() : nullptr;
    if (m_ui16NbSetSlots == 0 || !pService)
    {
        return 1;
    }
    pService->AllocateSectorBeaconSets(m_pBeaconSets, m_ui16SetParam, m_pSetIndex, m_ui16NbSetSlots);
    if (!m_pBeaconSets || !m_pSetIndex)
    {
        Destroy();  // the service had no room: no set is kept
        return 1;
    }
    // Marks all slots empty first, so absent slots, and those after an early end, need no further
    // work.
    std::memset(m_pSetIndex, c_u8EmptySlot, m_ui16NbSetSlots);
    uint32_t u32Set = 0;
    for (uint32_t i = 0; i < m_ui16NbSetSlots; ++i)
    {
        uint8_t u8Present = 0;
        if (!KFileReadExact(a_pFile, &u8Present, 1))
        {
            Destroy();
            return 0;
        }
        if (u8Present == 0)
        {
            continue;
        }
        if (u32Set >= m_ui16SetParam)
        {
            break;  // beyond the sets handed out
        }
        // i counts slots and u32Set counts sets: flags 1, 0, 1 with two sets give the indices 0,
        // 0xFF, 1.
        m_pSetIndex[i] = static_cast<char>(u32Set);
        if (m_pBeaconSets[u32Set++].Load(a_pFile, eSerializationLevel) != 1)
        {
            Destroy();
            return 0;
        }
    }
    return 1;
}

int CKBeaconKluster::PostLoad(ESerializationType a_eType)
{
    return a_eType == eSerializationLevel && KListLoops(this, [](CKBeaconKluster* a_p) { return a_p->m_pNext; }) ? 0 : 1;
}
