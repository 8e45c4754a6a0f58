// The collision service's pair lists and passes: waking and sleeping volumes
// and pairs, the awake list's order and links, the pair pass with its
// delivery, and the volumes' own collision lists.
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
// Reads the bit that AwakeForCoupleCollisions sets and AsleepForCoupleCollisions clears. A record
// may stay on the awake list only while both of its volumes carry it.
bool AwakeForPairs(IKBoundingVolume const* a_pVolume)
{
    return (a_pVolume->m_ui8BVFlags & CKSrvCollision::c_u8FlagAwakeForPairs) != 0;
}

// The order of the volumes does not matter: a record that holds (A, B) is also found by a caller
// who names (B, A).
bool Joins(CContactToTest const& a_Pair, IKBoundingVolume const* a_pVolume1, IKBoundingVolume const* a_pVolume2)
{
    return (a_Pair.m_pBV1 == a_pVolume1 && a_Pair.m_pBV2 == a_pVolume2) ||
           (a_Pair.m_pBV1 == a_pVolume2 && a_Pair.m_pBV2 == a_pVolume1);
}

// Accepts null for the record, so a walk can pass the end of a list without a check of its own. A
// child that names another gate as its back does not count.
bool IsChildOf(CContactToTest const* a_pRecord, CContactToTest const* a_pGate)
{
    return a_pRecord && a_pRecord->Type() == CContactToTest::eTypeChild && a_pRecord->m_pBack == a_pGate;
}
}  // namespace

// ---- Volumes and pairs --------------------------------------------------------------

void CKSrvCollision::AwakeForCoupleCollisions(IKBoundingVolume* a_pVolume)
{
    // The pass flag is raised only when the bit really changes, so repeated calls for an awake
    // volume cause no further walk over the asleep list.
    if (!(a_pVolume->m_ui8BVFlags & c_u8FlagAwakeForPairs))
    {
        a_pVolume->m_ui8BVFlags |= c_u8FlagAwakeForPairs;
        // No record moves here. The next FindCollisions sees the flag and walks the asleep list
        // once, however many volumes were woken in between.
        m_ui32PassFlags |= ePassWake;
    }
}

void CKSrvCollision::AsleepForCoupleCollisions(IKBoundingVolume* a_pVolume)
{
    if (a_pVolume->m_ui8BVFlags & c_u8FlagAwakeForPairs)
    {
        a_pVolume->m_ui8BVFlags &= uint8_t(~c_u8FlagAwakeForPairs);
        // Until that next pass the volume's records remain on the awake list, although its bit is
        // already clear.
        m_ui32PassFlags |= ePassSleep;
    }
}

void CKSrvCollision::AwakeForAllCollisions(IKBoundingVolume* a_pVolume)
{
    AwakeForCoupleCollisions(a_pVolume);
    // This bit needs no pass flag: the projectile pass keeps no awake list and reads the bit from
    // the volumes as it goes.
    a_pVolume->m_ui8BVFlags |= c_u8FlagAwakeForProjectiles;
}

void CKSrvCollision::AsleepForAllCollisions(IKBoundingVolume* a_pVolume)
{
    AsleepForCoupleCollisions(a_pVolume);
    a_pVolume->m_ui8BVFlags &= uint8_t(~c_u8FlagAwakeForProjectiles);
}

// Searches the record array rather than the lists, so awake and asleep records are found the same
// way and the first match wins. a_bAwake must equal the record's state; a_bNeedRequest also
// demands at least one request bit.
CContactToTest* CKSrvCollision::FindPair(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2, bool a_bAwake,
                                         bool a_bNeedRequest)
{
    for (unsigned c = 0; c < m_ui16ContactCount; ++c)
    {
        CContactToTest& pair = m_pContacts[c];
        bool const bAwake = (pair.m_ui16Flags & CContactToTest::eAwake) != 0;
        if (bAwake == a_bAwake && (!a_bNeedRequest || (pair.m_ui16Flags & CContactToTest::eRequests)) &&
            Joins(pair, a_pVolume1, a_pVolume2))
        {
            return &pair;
        }
    }
    return nullptr;
}

void CKSrvCollision::AwakeCoupleForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2)
{
    // Looks for an asleep record with a request, so a pair that is already awake, or that nobody
    // asked for, is left alone.
    CContactToTest* pPair = FindPair(a_pVolume1, a_pVolume2, false, true);
    if (!pPair)
    {
        return;
    }
    // The volumes' own bits are not asked here. If one is asleep, the record stays awake until a
    // later sleep walk reaches it.
    AddContactToTestToAwakeList(pPair);
}

void CKSrvCollision::AsleepCoupleForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2)
{
    CContactToTest* pPair = FindPair(a_pVolume1, a_pVolume2, true, false);
    CContactToTest** ppPrevious = nullptr;
    // pp is the link that points at the record, which may be the list head itself, and ppPrevious
    // the link before it. SleepAt needs both, because the last child can take its gate along.
    // Without a pair the loop does not start.
    for (CContactToTest** pp = &m_pAwakeHead; pPair && *pp; ppPrevious = pp, pp = &(*pp)->m_pNext)
    {
        if (*pp == pPair)
        {
            SleepAt(pp, ppPrevious);
            // The skip and back links may still name the record that left, so they are rebuilt
            // before the next pass follows them.
            RebuildAwakeLinks();
            return;
        }
    }
}

// The first pair that joins the volumes, and the side whose element is
// a_pElement: a side without element ends the look.
CContactToTest* CKSrvCollision::FindElementSide(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                                IKSerializable* a_pElement, uint16_t& a_rRequestBit)
{
    // Only the first record that joins the two volumes is looked at; its sides decide the result,
    // whatever records follow.
    for (unsigned c = 0; c < m_ui16ContactCount; ++c)
    {
        CContactToTest& pair = m_pContacts[c];
        if (!Joins(pair, a_pVolume1, a_pVolume2))
        {
            continue;
        }
        uint16_t const au16Elements[2] = {pair.m_ui16Element1, pair.m_ui16Element2};
        for (unsigned uSide = 0; uSide < 2; ++uSide)
        {
            // Side 1 is checked first, so a record without an element there returns null even if
            // side 2 has one. The check also keeps the marker value from being used as an index.
            if (au16Elements[uSide] == CContactToTest::c_u16NoElement)
            {
                return nullptr;
            }
            if (m_pElements[au16Elements[uSide]].m_pOwner == a_pElement)
            {
                // The bit tells the caller which side asked. If both elements have the same owner,
                // side 1 is the one returned.
                a_rRequestBit = uSide == 0 ? CContactToTest::eRequestSide1 : CContactToTest::eRequestSide2;
                return &pair;
            }
        }
        return nullptr;
    }
    return nullptr;
}

bool CKSrvCollision::AwakeElementForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                                 IKSerializable* a_pElement)
{
    uint16_t u16Bit = 0;
    CContactToTest* pPair = FindElementSide(a_pVolume1, a_pVolume2, a_pElement, u16Bit);
    if (!pPair)
    {
        return false;
    }
    // Asking twice changes nothing and raises no new walk, but the call still returns true,
    // because the result says whether the element was found.
    if (!(pPair->m_ui16Flags & u16Bit))
    {
        // The request counts from the next pass, even when both volumes are awake already.
        pPair->m_ui16Flags = uint16_t(pPair->m_ui16Flags | u16Bit);
        m_ui32PassFlags |= ePassWake;
    }
    return true;
}

bool CKSrvCollision::AsleepElementForOneCollision(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2,
                                                  IKSerializable* a_pElement)
{
    uint16_t u16Bit = 0;
    CContactToTest* pPair = FindElementSide(a_pVolume1, a_pVolume2, a_pElement, u16Bit);
    if (!pPair)
    {
        return false;
    }
    // Takes back this side's request only. If the other side still asks, eRequests stays non-zero
    // and the pair remains awake; once neither asks, the pair goes to sleep at once rather than in
    // the next pass.
    pPair->m_ui16Flags = uint16_t(pPair->m_ui16Flags & ~u16Bit);
    if ((pPair->m_ui16Flags & CContactToTest::eAwake) && !(pPair->m_ui16Flags & CContactToTest::eRequests))
    {
        AsleepCoupleForOneCollision(a_pVolume1, a_pVolume2);
    }
    return true;
}

// ---- The two lists ------------------------------------------------------------------

void CKSrvCollision::PushAsleep(CContactToTest* a_pRecord)
{
    // The flag says which list holds the record, so it changes together with the list. FindPair
    // and AddContactToTestToAwakeList rely on it.
    a_pRecord->m_ui16Flags = uint16_t(a_pRecord->m_ui16Flags & ~CContactToTest::eAwake);
    // Skip links have a meaning on the awake list only; RebuildAwakeLinks sets them again after a
    // wake.
    a_pRecord->m_pSkip = nullptr;
    if (a_pRecord->Type() != CContactToTest::eTypeChild)
    {
        a_pRecord->m_pBack = nullptr;  // a child keeps its gate
    }
    a_pRecord->m_pNext = m_pAsleepHead;
    m_pAsleepHead = a_pRecord;
}

// Takes the record out and hands back the record before it, or null if it was the head. A caller
// in the middle of a walk needs that to repair its position. When the record is not found the
// result is false, and the predecessor is then merely the last record of the list.
bool CKSrvCollision::UnlinkAsleep(CContactToTest* a_pRecord, CContactToTest*& a_rpPredecessor)
{
    a_rpPredecessor = nullptr;
    for (CContactToTest** pp = &m_pAsleepHead; *pp; a_rpPredecessor = *pp, pp = &(*pp)->m_pNext)
    {
        if (*pp == a_pRecord)
        {
            *pp = a_pRecord->m_pNext;
            a_pRecord->m_pNext = nullptr;
            return true;
        }
    }
    return false;
}

// Before the first top-level record of lower or equal priority: the newcomer
// precedes its equals, and no group of a gate is cut in two.
void CKSrvCollision::InsertTopLevel(CContactToTest* a_pRecord)
{
    // Children are stepped over whatever their priority, which keeps them behind their gate. With
    // top-level priorities 9, 5, 3, a newcomer of 5 lands between 9 and the old 5, and a newcomer
    // of 4 lands after the children of 5, before 3.
    CContactToTest** pp = &m_pAwakeHead;
    while (*pp && ((*pp)->Type() == CContactToTest::eTypeChild || (*pp)->m_ui8Priority > a_pRecord->m_ui8Priority))
    {
        pp = &(*pp)->m_pNext;
    }
    a_pRecord->m_pNext = *pp;
    *pp = a_pRecord;
}

// The record must have left the asleep list already, since its m_pNext is overwritten here. Skip
// and back links are stale afterwards, so the callers run RebuildAwakeLinks when their insertions
// are done.
void CKSrvCollision::InsertAwake(CContactToTest* a_pRecord)
{
    a_pRecord->m_ui16Flags |= CContactToTest::eAwake;
    if (a_pRecord->Type() != CContactToTest::eTypeChild)
    {
        InsertTopLevel(a_pRecord);
        return;
    }
    CContactToTest* pGate = a_pRecord->m_pBack;
    // A child without a gate has no group to join, so it goes to the very front and is tested
    // unconditionally.
    if (!pGate)
    {
        a_pRecord->m_pNext = m_pAwakeHead;
        m_pAwakeHead = a_pRecord;
        return;
    }
    // A child is reached through its gate in the pass, so the gate has to wake with it, even
    // without a request of its own. The wake walk may have unlinked the gate already; UnlinkAsleep
    // then finds nothing and the insertion goes on.
    if (!(pGate->m_ui16Flags & CContactToTest::eAwake))
    {
        CContactToTest* pPredecessor = nullptr;
        UnlinkAsleep(pGate, pPredecessor);
        pGate->m_ui16Flags |= CContactToTest::eAwake;
        InsertTopLevel(pGate);
    }
    // The child goes directly behind the gate and before its siblings: waking a and then b gives
    // gate, b, a.
    a_pRecord->m_pNext = pGate->m_pNext;
    pGate->m_pNext = a_pRecord;
}

void CKSrvCollision::AddContactToTestToAwakeList(CContactToTest* a_pRecord)
{
    if (a_pRecord->m_ui16Flags & CContactToTest::eAwake)
    {
        return;  // listed already: a second link would close the list on itself
    }
    CContactToTest* pPredecessor = nullptr;
    UnlinkAsleep(a_pRecord, pPredecessor);
    InsertAwake(a_pRecord);
    RebuildAwakeLinks();
}

// A miss goes to the next record, except for a gate, whose miss jumps past its
// children; a top-level record names as back the gate that jumps to it.
void CKSrvCollision::RebuildAwakeLinks()
{
    // Holds the last gate whose jump target is still unknown. For a list G, a, b, T with a and b
    // children of G, the walk leaves a skipping to b, b to T and G to T, while T names G as its
    // back.
    CContactToTest* pOpenGate = nullptr;
    for (CContactToTest* p = m_pAwakeHead; p; p = p->m_pNext)
    {
        p->m_pSkip = p->m_pNext;
        if (pOpenGate && IsChildOf(p, pOpenGate))
        {
            continue;
        }
        if (p->Type() != CContactToTest::eTypeChild)
        {
            // Children are left out because their back link is the permanent reference to their
            // gate, which SleepAt and the wake walk read.
            p->m_pBack = pOpenGate;
        }
        if (pOpenGate)
        {
            // The first record that is not a child of the open gate closes it, and this includes
            // another gate: for two gates in a row the first skips to the second.
            pOpenGate->m_pSkip = p;
        }
        pOpenGate = p->Type() == CContactToTest::eTypeGate ? p : nullptr;
    }
    if (pOpenGate)
    {
        // The last gate has nothing behind its group. Without this line its skip would still be
        // the first child, and a miss would go into the group instead of ending the pass.
        pOpenGate->m_pSkip = nullptr;
    }
}

// The list is linked one way, so the link before is found by walking from the head. The result is
// null when a_ppLink is the head itself.
CContactToTest** CKSrvCollision::PreviousLink(CContactToTest** a_ppLink)
{
    CContactToTest** ppPrevious = nullptr;
    for (CContactToTest** pp = &m_pAwakeHead; pp != a_ppLink && *pp; pp = &(*pp)->m_pNext)
    {
        ppPrevious = pp;
    }
    return ppPrevious;
}

// Moves the record at a_ppLink to the asleep list, together with whatever cannot stay without it,
// and returns the link from which a walk goes on. That link already points at the next record, so
// the caller must not advance it.
CContactToTest** CKSrvCollision::SleepAt(CContactToTest** a_ppLink, CContactToTest** a_ppPreviousLink)
{
    CContactToTest* pRecord = *a_ppLink;
    *a_ppLink = pRecord->m_pNext;
    switch (pRecord->Type())
    {
    case CContactToTest::eTypeGate:
        // Its children go first, so that the gate heads the asleep list.
        while (IsChildOf(*a_ppLink, pRecord))
        {
            CContactToTest* pChild = *a_ppLink;
            *a_ppLink = pChild->m_pNext;
            PushAsleep(pChild);
        }
        PushAsleep(pRecord);
        return a_ppLink;
    case CContactToTest::eTypeChild:
    {
        CContactToTest* pGate = pRecord->m_pBack;
        // The record is the last child if the link before holds the gate itself and the next
        // record is no sibling. In gate, a, b neither a nor b alone qualifies; once a is gone, b
        // does.
        bool const bLastChild = pGate && a_ppPreviousLink && *a_ppPreviousLink == pGate && !IsChildOf(*a_ppLink, pGate);
        PushAsleep(pRecord);
        // A gate without children has nothing left to guard and sleeps too, unless it carries a
        // request of its own.
        if (bLastChild && !(pGate->m_ui16Flags & CContactToTest::eRequests))
        {
            *a_ppPreviousLink = pGate->m_pNext;
            PushAsleep(pGate);
            // a_ppLink is the gate's own m_pNext, which now runs through the asleep list.
            // Returning it would lead the walk into the wrong list.
            return a_ppPreviousLink;
        }
        return a_ppLink;
    }
    default: PushAsleep(pRecord); return a_ppLink;
    }
}

void CKSrvCollision::AsleepContactToTestIfNecessary()
{
    bool bRemoved = false;
    CContactToTest** ppPrevious = nullptr;
    for (CContactToTest** pp = &m_pAwakeHead; *pp;)
    {
        CContactToTest* pRecord = *pp;
        // ppPrevious moves along only past records that stay, so it remains the link directly
        // before pp.
        if (AwakeForPairs(pRecord->m_pBV1) && AwakeForPairs(pRecord->m_pBV2))
        {
            ppPrevious = pp;
            pp = &pRecord->m_pNext;
            continue;
        }
        CContactToTest** ppNext = SleepAt(pp, ppPrevious);
        if (ppNext == ppPrevious)  // the gate before went too
        {
            // The walk has stepped back to the link before the gate, so the link before that one
            // has to be looked up again.
            ppPrevious = PreviousLink(ppNext);
        }
        // No step forward: the link now holds the record that followed, which has not been checked
        // yet.
        pp = ppNext;
        bRemoved = true;
    }
    if (bRemoved)
    {
        RebuildAwakeLinks();
    }
    m_ui32PassFlags &= ~uint32_t(ePassSleep);
}

void CKSrvCollision::AwakeContactToTestIfNecessary()
{
    bool bInserted = false;
    CContactToTest* pPrevious = nullptr;
    for (CContactToTest** pp = &m_pAsleepHead; *pp;)
    {
        CContactToTest* pRecord = *pp;
        // Both volumes must be awake and at least one side must ask. A gate without requests
        // therefore does not wake by itself, only along with a child.
        bool bWakes = AwakeForPairs(pRecord->m_pBV1) && AwakeForPairs(pRecord->m_pBV2) &&
                      (pRecord->m_ui16Flags & CContactToTest::eRequests);
        CContactToTest* pGate = pRecord->Type() == CContactToTest::eTypeChild ? pRecord->m_pBack : nullptr;
        bool const bGateAsleep = pGate && !(pGate->m_ui16Flags & CContactToTest::eAwake);
        if (bWakes && bGateAsleep)
        {
            // A child whose gate is asleep needs the gate's volumes awake as well; otherwise the
            // sleep walk would remove the whole group again.
            bWakes = AwakeForPairs(pGate->m_pBV1) && AwakeForPairs(pGate->m_pBV2);
        }
        if (!bWakes)
        {
            pPrevious = pRecord;
            pp = &pRecord->m_pNext;
            continue;
        }
        *pp = pRecord->m_pNext;
        pRecord->m_pNext = nullptr;
        CContactToTest* pGatePredecessor = nullptr;
        // The gate leaves the asleep list wherever it stands, but the walk needs repair only if pp
        // lies inside it. For G, a, T the child a is cut out first, then G; pp returns to the list
        // head, which now holds T. Kept as it was, pp would follow the gate onto the awake list.
        if (bGateAsleep && UnlinkAsleep(pGate, pGatePredecessor) && pGate == pPrevious)
        {
            // The walk stood on the gate, which has left the list.
            pPrevious = pGatePredecessor;
            pp = pPrevious ? &pPrevious->m_pNext : &m_pAsleepHead;
        }
        // The gate's awake flag is still clear at this point, which is how InsertAwake knows that
        // it must insert the gate too.
        InsertAwake(pRecord);
        bInserted = true;
    }
    if (bInserted)
    {
        RebuildAwakeLinks();
    }
    m_ui32PassFlags &= ~uint32_t(ePassWake);
}

// ---- The pair pass ------------------------------------------------------------------

void CKSrvCollision::LinkCollisionResOnBoundingVolume(IKBoundingVolume* a_pVolume, ICollision* a_pCollision)
{
    // An empty list means that the volume has not been entered yet, so it gets one place in
    // m_apListed however many records follow. ResetBVListingCollisionRes relies on that entry to
    // find the volume again.
    if (!a_pVolume->m_pCollisionResults)
    {
        if (m_ui32ListedCount >= c_uListedVolumes)
        {
            return;  // cannot happen: every record lists at most one volume
        }
        m_apListed[m_ui32ListedCount++] = a_pVolume;
    }
    // New records go to the front, so a volume's list runs from the latest contact to the
    // earliest.
    a_pCollision->m_pNext = static_cast<ICollision*>(a_pVolume->m_pCollisionResults);
    a_pVolume->m_pCollisionResults = a_pCollision;
}

// The list heads point into record arrays that the passes refill from index 0, so they have to be
// dropped before those records are reused. It writes to the listed volumes, which must therefore
// still exist.
void CKSrvCollision::ResetBVListingCollisionRes()
{
    for (unsigned i = 0; i < m_ui32ListedCount; ++i)
    {
        m_apListed[i]->m_pCollisionResults = nullptr;
    }
    m_ui32ListedCount = 0;
}

// Looks up the test by the kinds of both volumes, in the order given. A kind outside the table, or
// a combination without a test, counts as a miss; for a gate this means that its children are
// skipped.
bool CKSrvCollision::Test(IKBoundingVolume* a_pVolume1, IKBoundingVolume* a_pVolume2, unsigned a_uContactSet)
{
    unsigned const uKind1 = unsigned(a_pVolume1->GetBoundingType());
    unsigned const uKind2 = unsigned(a_pVolume2->GetBoundingType());
    if (uKind1 >= unsigned(c_iBoundingKindCount) || uKind2 >= unsigned(c_iBoundingKindCount) ||
        !m_aTests[uKind1][uKind2])
    {
        return false;
    }
    return m_aTests[uKind1][uKind2](a_pVolume1, a_pVolume2, &m_aContactSets[a_uContactSet]);
}

void CKSrvCollision::FindCollisions()
{
    if (m_ui32PassFlags & ePassSleep)
    {
        AsleepContactToTestIfNecessary();
    }
    if (m_ui32PassFlags & ePassWake)
    {
        AwakeContactToTestIfNecessary();
    }
    EmptyElementList();
    m_ui32CollisionsUsed = 0;
    // n is both the number of contacts and the index of the next contact set. It advances only
    // after a hit on a record that is not a gate, so the set written by a miss or by a gate is
    // used again.
    unsigned n = 0;
    // The loop ends when the pair sets run out. The awake list is sorted by falling priority, so
    // the records left untested are those at its low end.
    for (CContactToTest* pPair = m_pAwakeHead; pPair && n < c_uPairContactSets;)
    {
        if (!Test(pPair->m_pBV1, pPair->m_pBV2, n))
        {
            pPair = pPair->m_pSkip;
            continue;
        }
        if (pPair->Type() == CContactToTest::eTypeGate)
        {
            pPair = pPair->m_pNext;  // its first child
            continue;
        }
        pPair->m_ui8ContactSet = uint8_t(n);
        uint16_t const au16Elements[2] = {pPair->m_ui16Element1, pPair->m_ui16Element2};
        IKBoundingVolume* const apVolumes[2] = {pPair->m_pBV1, pPair->m_pBV2};
        // One contact can produce two records, one per side, which share the contact set stored in
        // the pair. A missing element on side 1 also ends the loop for side 2.
        for (unsigned uSide = 0; uSide < 2 && au16Elements[uSide] != CContactToTest::c_u16NoElement; ++uSide)
        {
            CCollision& collision = m_aCollisions[m_ui32CollisionsUsed++];
            collision.m_pContactToTest = pPair;
            // A volume with its own list gets the record there and its element is not told by
            // message.
            if (apVolumes[uSide]->m_ui8BVFlags & c_u8FlagOwnList)
            {
                LinkCollisionResOnBoundingVolume(apVolumes[uSide], &collision);
                continue;
            }
            CCollisionElement& element = m_pElements[au16Elements[uSide]];
            // A null m_pNext means that the element is not listed yet. That is why the walk below
            // also stops at m_EndMark: a mark at the end leaves even the last element with a
            // non-null link.
            if (!element.m_pNext)
            {
                element.m_pNext = m_pElementListHead;
                m_pElementListHead = &element;
            }
            collision.m_pNext = element.m_pCollisions;
            element.m_pCollisions = &collision;
        }
        ++n;
        pPair = pPair->m_pNext;
    }
    if (n == 0)
    {
        return;
    }
    // Messages go out after the last test, so a handler that wakes or sleeps pairs does not
    // disturb the walk over the awake list. The element listed last is told first.
    for (CCollisionElement* pElement = m_pElementListHead; pElement && pElement != &m_EndMark;
         pElement = pElement->m_pNext)
    {
        if (pElement->m_pOwner)
        {
            pElement->m_pOwner->MessageProc(c_u16MsgPairs, pElement->m_pCollisions);
        }
    }
}
