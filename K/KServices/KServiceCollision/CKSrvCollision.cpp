// The collision service object: construction, the pool of projectile
// volumes, the level record and its checks, the shorter saved record, and the
// collision records' getters.
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

#include <initializer_list>
#include <new>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"

// Owns the arrays behind the collision passes and publishes them through a few globals, so a
// collision record can hold small indices or a pair pointer and still resolve its volumes and
// contact set. InitializeService builds the fixed projectile pool once. Load then swaps the level
// part: it empties the service, reads targets, owners and pairs, and has CheckLists accept the
// chains before the new target array is published. In a running frame, Update stores the time
// step, clears the lists hung on volumes, then runs the pair pass and the projectile pass.
// Teardown unlinks lists before freeing the arrays their nodes sit in.
K_REGISTER_CLASS(CKSrvCollision, CKSrvCollision::c_uClassType, CKSrvCollision::c_uClassID, 1);

// These point into the current service object; SetGlobals fills them and the destructor clears
// them. The target pointer is null while no level is loaded, so readers test it first.
float* g_pfDeltaTime = nullptr;
CProjectileEntry* g_aProjectile = nullptr;
CProjectileTarget* g_aProjectileTarget = nullptr;

// ---- Collision records --------------------------------------------------------------

CContactSet const* CCollisionBase::ContactSet() const
{
    // One range test covers both the "no contact set" number and a stray index, so the getters
    // below only have to handle null.
    uint8_t const u8Set = ContactSetNumber();
    return g_aContactSet && u8Set < c_uContactSetCount ? &g_aContactSet[u8Set] : nullptr;
}

bool CCollisionBase::HasContactSet() const
{
    CContactSet const* pSet = ContactSet();
    return pSet && pSet->m_ui32Mask != 0;
}

bool CCollisionBase::AreResponseParamsActive(uint32_t a_u32Mask) const
{
    CContactSet const* pSet = ContactSet();
    // The stored mask is cut to the known bits but the requested one is compared whole. With 7
    // stored, asking for 5 gives 5 == 5 and succeeds; asking for 0x15 also gives 5, which differs
    // from 0x15, so an unknown bit makes the answer false. Asking for 0 succeeds whenever a set
    // exists.
    return pSet && (pSet->m_ui32Mask & a_u32Mask & CContactSet::eMaskAll) == a_u32Mask;
}

bool CCollisionBase::IsResponseParamsMaskEqualTo(uint32_t a_u32Mask) const
{
    CContactSet const* pSet = ContactSet();
    // Exact match, unlike AreResponseParamsActive: with 7 stored, 5 fails here. Stored bits
    // outside eMaskAll are ignored.
    return pSet && (pSet->m_ui32Mask & CContactSet::eMaskAll) == a_u32Mask;
}

float CCollisionBase::GetUDeltaTime() const
{
    CContactSet const* pSet = ContactSet();
    // Zero is also a possible stored value, so a caller that must tell "no contact" apart has to
    // ask HasContactSet first.
    return pSet ? pSet->m_fUDeltaTime : 0.0f;
}

float CCollisionBase::GetdInterpenetration() const
{
    CContactSet const* pSet = ContactSet();
    return pSet ? pSet->m_fdInterpenetration : 0.0f;
}

CVector3 const* CCollisionBase::GetNormale12() const
{
    CContactSet const* pSet = ContactSet();
    // The result is never null: without a set it is the address of the shared null vector. With
    // one it points into the set itself, so its value changes when that set is filled again.
    return pSet ? &pSet->m_v3Normale12 : &g_nullVector;
}

CVector3 const* CCollisionBase::GetWorldContactPoint() const
{
    CContactSet const* pSet = ContactSet();
    return pSet ? &pSet->m_v3WorldContactPoint : &g_nullVector;
}

IKBoundingVolume* CCollision::GetBoundingVolume1() const
{
    return m_pContactToTest ? m_pContactToTest->m_pBV1 : nullptr;
}

IKBoundingVolume* CCollision::GetBoundingVolume2() const
{
    return m_pContactToTest ? m_pContactToTest->m_pBV2 : nullptr;
}

uint8_t CCollision::ContactSetNumber() const
{
    // The set number is kept on the tested pair, not on this record, so a record without a pair
    // has no contact set either.
    return m_pContactToTest ? m_pContactToTest->m_ui8ContactSet : c_ui8NoContactSet;
}

IKBoundingVolume* CProjectileCollision::GetBoundingVolume1() const
{
    // The record stores a pool slot, resolved through the global at call time; it names whichever
    // volume occupies that slot now.
    return g_aProjectile && m_ui8Projectile < CKSrvCollision::c_uPoolSize ? g_aProjectile[m_ui8Projectile].m_pVolume
                                                                          : nullptr;
}

IKBoundingVolume* CProjectileCollision::GetBoundingVolume2() const
{
    // A slot below the limit but past the group's count still gives null, because unused slots
    // keep their null initialiser.
    if (!g_aProjectileTarget || m_ui8Volume >= CProjectileTarget::c_uMaxVolumes)
    {
        return nullptr;
    }
    return g_aProjectileTarget[m_ui16Target].m_apVolumes[m_ui8Volume];
}

// ---- The service object -------------------------------------------------------------

CKSrvCollision::CKSrvCollision()
{
    m_i32Priority = c_i32Priority;
    for (CCollision& c : m_aCollisions)
    {
        c.m_pContactToTest = nullptr;
    }
    // An empty element list is a head that points at the end mark, not a null head. The last
    // listed element therefore has a non-null next, which leaves null free to mean "not listed".
    m_pElementListHead = &m_EndMark;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceCollision(this);
    }
}

CKSrvCollision::~CKSrvCollision()
{
    // The level goes first, while the pool volumes still exist; DestroyService then releases the
    // pool itself.
    ResetLevel();
    DestroyService();
    // Each global is cleared only if it still points into this object, so a service that has since
    // published its own arrays keeps them.
    if (g_aContactSet == m_aContactSets)
    {
        g_aContactSet = nullptr;
    }
    if (g_pfDeltaTime == &m_fDeltaTime)
    {
        g_pfDeltaTime = nullptr;
    }
    if (g_aProjectile == m_aProjectiles)
    {
        g_aProjectile = nullptr;
        g_aProjectileTarget = nullptr;
    }
    if (g_pYellowPages && g_pYellowPages->GetServiceCollision<IKService>() == this)
    {
        g_pYellowPages->SetServiceCollision(nullptr);
    }
}

void CKSrvCollision::SetGlobals()
{
    // Three of these addresses are fixed for the object's life. m_pTargets is reallocated per
    // level, so this has to run again after a load or the target global would keep an old value.
    g_pfDeltaTime = &m_fDeltaTime;
    g_aContactSet = m_aContactSets;
    g_aProjectile = m_aProjectiles;
    g_aProjectileTarget = m_pTargets;
}

int CKSrvCollision::InitializeService()
{
    // Fills the table of intersection tests, indexed by the two volumes' kinds.
    FillIntersectionTests(m_aTests);
    m_ui32PassFlags = 0;
    m_fDeltaTime = 0.0f;
    m_ui32ListedCount = 0;
    m_ui8ProjectilesWithList = 0;
    m_ui16TargetsWithList = 0;
    m_pElementListHead = &m_EndMark;
    m_EndMark.m_pNext = nullptr;
    SetGlobals();
    // SetGlobals has just published m_pTargets; the target global is held at null until Load has
    // accepted a level.
    g_aProjectileTarget = nullptr;
    m_pScratchPad = g_pScratchPad;  // the ground-edge queries' buffer
    CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
    // The pool outlives levels: a second call keeps the existing array instead of creating
    // another.
    if (!m_pPoolArray && pFactory)
    {
        unsigned short u16Size = 0;
        m_pPoolArray = pFactory->CreateArrayClass(11, 6, c_uPoolSize, &u16Size);
        for (unsigned i = 0; m_pPoolArray && i < c_uPoolSize; ++i)
        {
            // The factory reports the element size, which may exceed that of the base class, so
            // the step is in bytes: with a size of 96, element 3 starts at byte 288. The
            // dynamic_cast leaves a null slot if an element is of another type.
            auto* pElement = reinterpret_cast<IKBaseClass*>(reinterpret_cast<char*>(m_pPoolArray) + i * u16Size);
            m_apPoolVolumes[i] = dynamic_cast<CKDynBSphereProjectile*>(pElement);
        }
    }
    ResetPool();
    return 1;
}

void CKSrvCollision::ResetPool()
{
    for (unsigned i = 0; i < c_uPoolSize; ++i)
    {
        // m_apPoolVolumes keeps the factory's order and is the reference copy, while
        // m_aProjectiles takes whatever order a level record gives. Copying one over the other
        // undoes that order and drops the old lists.
        m_aProjectiles[i] = CProjectileEntry{nullptr, m_apPoolVolumes[i]};
    }
    m_ui8ProjectilesInUse = 0;
    m_ui8ProjectilesWithList = 0;
}

void CKSrvCollision::DestroyService()
{
    CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
    if (m_pPoolArray && pFactory)
    {
        ResetBVListingCollisionRes();  // pool volumes on their own lists are listed
        for (CKDynBSphereProjectile* pVolume : m_apPoolVolumes)
        {
            if (pVolume)
            {
                pVolume->Destroy();
            }
        }
        pFactory->DeleteArrayClass(m_pPoolArray);
        m_pPoolArray = nullptr;
        // These are cleared before ResetPool, which copies them into m_aProjectiles; the other way
        // round the entries would keep pointers to deleted volumes.
        for (CKDynBSphereProjectile*& pVolume : m_apPoolVolumes)
        {
            pVolume = nullptr;
        }
        ResetPool();
    }
    m_pElementListHead = &m_EndMark;
}

bool CKSrvCollision::FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                               IKSerializable**& a_ppOut)
{
    // Only a request for exactly the pool's class and size is answered. The caller's array must
    // have room for c_uPoolSize pointers, and receives existing volumes rather than new ones.
    if (a_uType != 11 || a_uId != 6 || a_uCount != c_uPoolSize || !a_ppOut)
    {
        return false;
    }
    for (unsigned i = 0; i < c_uPoolSize; ++i)
    {
        a_ppOut[i] = m_apPoolVolumes[i];
    }
    return true;
}

int CKSrvCollision::RecursiveRegistration(ESerializationType a_eType)
{
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType != eSerializationLevel || !pSaving)
    {
        return 1;
    }
    // The service registers itself ahead of its pool volumes. Other passes, or no saving
    // interface, register nothing and still answer 1.
    pSaving->RegisterSerializableObject(this, nullptr);
    for (CKDynBSphereProjectile* pVolume : m_apPoolVolumes)
    {
        if (pVolume)
        {
            pVolume->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

void CKSrvCollision::EmptyElementList()
{
    CCollisionElement* pElement = m_pElementListHead;
    while (pElement && pElement != &m_EndMark)
    {
        for (ICollision* pCollision = pElement->m_pCollisions; pCollision;)
        {
            // The next pointer is read before it is cleared. Records and elements live in arrays,
            // so emptying only unlinks them and frees nothing.
            ICollision* pNext = pCollision->m_pNext;
            pCollision->m_pNext = nullptr;
            pCollision = pNext;
        }
        pElement->m_pCollisions = nullptr;
        CCollisionElement* pNext = pElement->m_pNext;
        // Null marks the element as not listed, which is what lets a later frame list it again.
        pElement->m_pNext = nullptr;
        pElement = pNext;
    }
    m_pElementListHead = &m_EndMark;
}

void CKSrvCollision::EmptyProjectileLists()
{
    for (CProjectileEntry& entry : m_aProjectiles)
    {
        // Only the heads are dropped; the records keep their own next pointers until they are
        // reused.
        entry.m_pCollisions = nullptr;
    }
    for (unsigned i = 0; i < m_ui16TargetCount; ++i)
    {
        m_pTargets[i].m_pCollisions = nullptr;
    }
    m_ui8ProjectilesWithList = 0;
    m_ui16TargetsWithList = 0;
}

void CKSrvCollision::UpdateInitialize()
{
    // Records are reachable from three places: the element list, the volumes' own lists, and the
    // projectile and target entries. All three are emptied together so that none leads to a stale
    // record.
    EmptyElementList();
    ResetBVListingCollisionRes();
    EmptyProjectileLists();
}

void CKSrvCollision::ResetLevel()
{
    // Has to precede the delete, since it walks m_pTargets up to m_ui16TargetCount. The whole
    // method can run on an already empty or half-loaded service: the counts are then zero or match
    // their arrays, and delete[] accepts null.
    EmptyProjectileLists();
    delete[] m_pTargets;
    m_pTargets = nullptr;
    delete[] m_pFirstVolumeKinds;
    m_pFirstVolumeKinds = nullptr;
    delete[] m_pFirstVolumeSpheres;
    m_pFirstVolumeSpheres = nullptr;
    m_ui16TargetCount = 0;
    // m_pTargets is already null here, so ownership of the globals is judged by the projectile
    // array instead.
    if (g_aProjectileTarget && g_aProjectile == m_aProjectiles)
    {
        g_aProjectileTarget = nullptr;
    }
    // Both heads point into m_pContacts and must not outlive it.
    m_pAwakeHead = nullptr;
    m_pAsleepHead = nullptr;
    delete[] m_pContacts;
    m_pContacts = nullptr;
    m_ui16ContactCount = 0;
    // The list's nodes are elements of m_pElements, so they are unlinked before that array is
    // freed.
    EmptyElementList();
    delete[] m_pElements;
    m_pElements = nullptr;
    m_ui16ElementCount = 0;
    ResetBVListingCollisionRes();
}

void CKSrvCollision::Destroy()
{
    ResetLevel();
}

void CKSrvCollision::Update(IKTime* a_pTime)
{
    if (!a_pTime || a_pTime->GetState() != IKTime::eRunning)
    {
        return;  // the lists of the last running frame stay on the volumes
    }
    // Game time, stored before the passes because g_pfDeltaTime exposes this member to code
    // outside the class.
    m_fDeltaTime = a_pTime->GetDelta(IKTime::eGame);
    ResetBVListingCollisionRes();
    FindCollisions();
    FindProjectilesCollisions();
}

// ---- The level record ---------------------------------------------------------------

namespace
{
// Stands for a null link in the record. Counts are 16-bit, so the largest valid index is 65534 and
// can never be mistaken for it.
constexpr uint16_t c_u16NoRecord = 0xFFFF;

template <class T>
bool ReadValue(IKFile* a_pFile, T& a_rValue)
{
    // Reads as many raw bytes as T occupies, so the member's type fixes the field's width in the
    // file; widening a member changes the record format.
    return KFileReadExact(a_pFile, &a_rValue, sizeof a_rValue);
}

// A volume reference: required, and of a volume kind.
bool ReadVolume(IKFile* a_pFile, IKBoundingVolume*& a_rpVolume)
{
    return KReadReferenceOfKind(a_pFile, a_rpVolume, IKBoundingVolume::c_uIdent, true);
}

bool LinkInRange(uint16_t a_u16Link, uint16_t a_u16Count)
{
    // With a count of 3, links 0 to 2 and 0xFFFF pass and 3 fails; with a count of 0 only 0xFFFF
    // passes.
    return a_u16Link == c_u16NoRecord || a_u16Link < a_u16Count;
}
}  // namespace

int CKSrvCollision::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;  // services read their data in the level pass only
    }
    ResetLevel();
    ResetPool();
    // The order matters: CheckLists follows the chains as pointers, which is possible only after
    // ReadLevel has range-checked every link.
    if (!a_pFile || !ReadLevel(a_pFile) || !CheckLists())
    {
        // A failed read can leave some arrays filled and the pool partly reordered, so both are
        // put back to the empty state rather than kept in part.
        ResetLevel();
        ResetPool();
        SetGlobals();
        g_aProjectileTarget = nullptr;
        return 0;
    }
    m_fDeltaTime = 0.0f;
    SetGlobals();
    m_ui32PassFlags = ePassWake | ePassSleep;  // the first pass revisits both lists
    return 1;
}

bool CKSrvCollision::ReadLevel(IKFile* a_pFile)
{
    uint16_t u16Targets = 0;
    uint8_t u8InUse = 0;
    // The in-use count splits m_aProjectiles into a used front part and a free rest, so it may
    // equal the pool size but not exceed it.
    if (!ReadValue(a_pFile, u16Targets) || !ReadValue(a_pFile, u8InUse) || u8InUse > c_uPoolSize)
    {
        return false;
    }
    // The level's projectile volumes are the pool's own, each once.
    for (unsigned i = 0; i < c_uPoolSize; ++i)
    {
        CKDynBSphereProjectile* pVolume = nullptr;
        if (!KReadReferenceOfKind(a_pFile, pVolume, CKDynBSphereProjectile::c_uIdent, true))
        {
            return false;
        }
        for (unsigned j = 0; j < i; ++j)
        {
            // A volume listed twice would put one projectile in two pool slots, so a repeat
            // rejects the level.
            if (m_aProjectiles[j].m_pVolume == pVolume)
            {
                return false;
            }
        }
        m_aProjectiles[i] = CProjectileEntry{nullptr, pVolume};
    }
    m_ui8ProjectilesInUse = u8InUse;

    // Tested before allocating, so a damaged count such as 60000 with 100 bytes left fails without
    // a large allocation.
    if (!KFileHasBytesLeft(a_pFile, u16Targets))  // a count byte at least per target
    {
        return false;
    }
    if (u16Targets)
    {
        m_pTargets = new (std::nothrow) CProjectileTarget[u16Targets];
        m_pFirstVolumeKinds = new (std::nothrow) uint8_t[u16Targets];
        m_pFirstVolumeSpheres = new (std::nothrow) SFirstVolumeSphere[u16Targets];
        if (!m_pTargets || !m_pFirstVolumeKinds || !m_pFirstVolumeSpheres)
        {
            return false;
        }
        // Set only once all three arrays exist. If one allocation fails, the count stays 0, so
        // ResetLevel walks no targets yet still frees the arrays that were made.
        m_ui16TargetCount = u16Targets;
    }
    for (unsigned t = 0; t < u16Targets; ++t)
    {
        CProjectileTarget& target = m_pTargets[t];
        uint8_t u8Count = 0;
        // The limit is the size of m_apVolumes; a larger count would write past it in the loop
        // below.
        if (!ReadValue(a_pFile, u8Count) || u8Count > CProjectileTarget::c_uMaxVolumes)
        {
            return false;
        }
        for (unsigned v = 0; v < u8Count; ++v)
        {
            if (!ReadVolume(a_pFile, target.m_apVolumes[v]))
            {
                return false;
            }
        }
        target.m_ui8Count = u8Count;
    }

    uint16_t u16Elements = 0, u16Contacts = 0;
    // One reference per element (its owner) and two per pair (its volumes). The 13 other bytes of
    // a pair are flags 2, elements 2 + 2, priority 1 and three links 6; the final 4 are the two
    // list heads. For 10 elements and 20 pairs that is 50 references and 264 bytes.
    if (!ReadValue(a_pFile, u16Elements) || !ReadValue(a_pFile, u16Contacts) ||
        !KReferencesFit(a_pFile, uint64_t(u16Elements) + 2u * u16Contacts) ||
        !KFileHasBytesLeft(a_pFile, 13u * u16Contacts + 4u))
    {
        return false;
    }
    if (u16Elements)
    {
        m_pElements = new (std::nothrow) CCollisionElement[u16Elements];
        if (!m_pElements)
        {
            return false;
        }
        m_ui16ElementCount = u16Elements;
    }
    if (u16Contacts)
    {
        m_pContacts = new (std::nothrow) CContactToTest[u16Contacts];
        if (!m_pContacts)
        {
            return false;
        }
        m_ui16ContactCount = u16Contacts;
    }
    for (unsigned e = 0; e < u16Elements; ++e)
    {
        if (!KReadReference(a_pFile, m_pElements[e].m_pOwner))
        {
            return false;
        }
    }
    // Turns a file index into a pointer and does no range check itself, so LinkInRange must come
    // first. The array is already allocated in full, so a link may name a record that is read
    // later.
    auto Record = [this](uint16_t a_u16Link) { return a_u16Link == c_u16NoRecord ? nullptr : &m_pContacts[a_u16Link]; };
    for (unsigned c = 0; c < u16Contacts; ++c)
    {
        CContactToTest& pair = m_pContacts[c];
        uint16_t au16Links[3] = {};
        if (!ReadValue(a_pFile, pair.m_ui16Flags) || !ReadVolume(a_pFile, pair.m_pBV1) ||
            !ReadVolume(a_pFile, pair.m_pBV2) || !ReadValue(a_pFile, pair.m_ui16Element1) ||
            !ReadValue(a_pFile, pair.m_ui16Element2) || !ReadValue(a_pFile, pair.m_ui8Priority) ||
            !KFileReadExact(a_pFile, au16Links, sizeof au16Links))
        {
            return false;
        }
        // The type field has two bits but only values 0 to 2 are defined; 3 is rejected.
        if ((pair.m_ui16Flags & CContactToTest::eTypeMask) > CContactToTest::eTypeChild ||
            !LinkInRange(pair.m_ui16Element1, u16Elements) || !LinkInRange(pair.m_ui16Element2, u16Elements) ||
            !LinkInRange(au16Links[0], u16Contacts) || !LinkInRange(au16Links[1], u16Contacts) ||
            !LinkInRange(au16Links[2], u16Contacts))
        {
            return false;
        }
        pair.m_pNext = Record(au16Links[0]);
        pair.m_pSkip = Record(au16Links[1]);
        pair.m_pBack = Record(au16Links[2]);
        // CheckLists takes this value to mean "not visited yet".
        pair.m_ui8ContactSet = c_ui8NoContactSet;
    }
    uint16_t au16Heads[2] = {};
    if (!KFileReadExact(a_pFile, au16Heads, sizeof au16Heads) || !LinkInRange(au16Heads[0], u16Contacts) ||
        !LinkInRange(au16Heads[1], u16Contacts))
    {
        return false;
    }
    m_pAwakeHead = Record(au16Heads[0]);
    m_pAsleepHead = Record(au16Heads[1]);
    // Values that look valid do not count if the file recorded a read error on the way.
    return !a_pFile->HasReadError();
}

// The awake and asleep chains end and share no record; an awake record skips
// forward in its list; a child's gate is a gate. Record flag 16 is then made
// to say which list holds the record. The contact-set byte, 201 for every
// record until the first pass, marks the walk: 0 awake, 1 asleep.
bool CKSrvCollision::CheckLists()
{
    constexpr uint8_t c_u8Awake = 0, c_u8Asleep = 1;
    bool bSound = true;
    // One marker serves both lists, so it catches a loop within a list and a record shared between
    // them. For A, B, A the third step finds A already marked and stops; as a record can be marked
    // fresh only once, the walk ends on any input.
    for (uint8_t u8List : {c_u8Awake, c_u8Asleep})
    {
        for (CContactToTest* p = u8List == c_u8Awake ? m_pAwakeHead : m_pAsleepHead; p && bSound; p = p->m_pNext)
        {
            bSound = p->m_ui8ContactSet == c_ui8NoContactSet;  // seen already: a loop or a shared record
            p->m_ui8ContactSet = u8List;
        }
    }
    for (unsigned c = 0; bSound && c < m_ui16ContactCount; ++c)
    {
        CContactToTest& pair = m_pContacts[c];
        // A child with no gate is accepted; only a back link to something other than a gate fails.
        bSound = pair.Type() != CContactToTest::eTypeChild || !pair.m_pBack ||
                 pair.m_pBack->Type() == CContactToTest::eTypeGate;
    }
    // Every awake skip is null or a record further down the awake list.
    for (CContactToTest* p = m_pAwakeHead; p && bSound; p = p->m_pNext)
    {
        // The search starts one past p, so a skip to itself or backwards runs off the end and
        // fails. In A, B, C, D a skip from A to C is found on the second record looked at, while a
        // skip from C to A ends at null, which is not A. A null skip compares null with null and
        // passes. The inner walk is sure to end because the first loop has already ruled out
        // cycles.
        CContactToTest* pFound = p->m_pSkip ? p->m_pNext : nullptr;
        while (pFound && pFound != p->m_pSkip)
        {
            pFound = pFound->m_pNext;
        }
        bSound = pFound == p->m_pSkip;
    }
    // Runs even when a check failed, so no record keeps a walk mark in its contact-set byte.
    for (unsigned c = 0; c < m_ui16ContactCount; ++c)
    {
        CContactToTest& pair = m_pContacts[c];
        bool const bAwake = pair.m_ui8ContactSet == c_u8Awake;
        // List membership overrides the flag read from the file: 0x05 on the awake list becomes
        // 0x15, and 0x15 on the asleep list, or on neither, becomes 0x05.
        pair.m_ui16Flags = uint16_t(bAwake ? pair.m_ui16Flags | CContactToTest::eAwake
                                           : pair.m_ui16Flags & ~CContactToTest::eAwake);
        pair.m_ui8ContactSet = c_ui8NoContactSet;
    }
    return bSound;
}

// ---- The shorter record -------------------------------------------------------------

int CKSrvCollision::Save(IKFile* a_pFile, ESerializationType)
{
    // Temporary projectiles leave the in-use range of a copy of the pool.
    IKBoundingVolume* apPool[c_uPoolSize];
    for (unsigned i = 0; i < c_uPoolSize; ++i)
    {
        apPool[i] = m_aProjectiles[i].m_pVolume;
    }
    unsigned uInUse = m_ui8ProjectilesInUse;
    // Counting down means the entry swapped into slot i comes from a slot already examined, so it
    // needs no second look. With 4 in use as A, t1, B, t2 (t temporary), i = 3 drops t2 in place
    // and leaves 3; i = 1 swaps t1 with B, giving A, B, t1, t2 with 2 in use. The live pool is
    // untouched, and all 50 references are still written.
    for (unsigned i = uInUse; i-- > 0;)
    {
        if (apPool[i] && (apPool[i]->m_ui8BVFlags & c_u8FlagTemporary))
        {
            IKBoundingVolume* pTemporary = apPool[i];
            apPool[i] = apPool[uInUse - 1];
            apPool[uInUse - 1] = pTemporary;
            --uInUse;
        }
    }
    uint8_t const u8InUse = uint8_t(uInUse);
    // The inverse of Record in ReadLevel: the distance from the array's start is the index, and
    // null becomes 0xFFFF.
    auto RecordNumber = [this](CContactToTest const* a_p) {
        return a_p ? uint16_t(a_p - m_pContacts) : c_u16NoRecord;
    };
    uint16_t const au16Heads[2] = {RecordNumber(m_pAwakeHead), RecordNumber(m_pAsleepHead)};
    // From here bWritten carries the first failure forward, so nothing more is written after a
    // short write.
    bool bWritten = a_pFile->Write(&m_ui16TargetCount, 2) == 2 && a_pFile->Write(&u8InUse, 1) == 1;
    for (unsigned i = 0; bWritten && i < c_uPoolSize; ++i)
    {
        bWritten = KWriteReference(a_pFile, apPool[i]);
    }
    for (unsigned t = 0; bWritten && t < m_ui16TargetCount; ++t)
    {
        CProjectileTarget& target = m_pTargets[t];
        // Copied one by one because an array of derived pointers cannot be passed as an array of
        // base pointers; each conversion may adjust the address.
        IKSerializable* apVolumes[CProjectileTarget::c_uMaxVolumes];
        for (unsigned v = 0; v < target.m_ui8Count; ++v)
        {
            apVolumes[v] = target.m_apVolumes[v];
        }
        // An empty group is just its count byte, which matches ReadLevel reading no references for
        // a count of 0.
        bWritten = a_pFile->Write(&target.m_ui8Count, 1) == 1 &&
                   (target.m_ui8Count == 0 || KWriteReferences(a_pFile, apVolumes, target.m_ui8Count));
    }
    // The heads follow the two counts directly. The owners and pairs that ReadLevel expects
    // between them are not part of this record.
    bWritten = bWritten && a_pFile->Write(&m_ui16ElementCount, 2) == 2 &&
               a_pFile->Write(&m_ui16ContactCount, 2) == 2 && a_pFile->Write(au16Heads, 4) == 4;
    return bWritten ? 1 : 0;
}
