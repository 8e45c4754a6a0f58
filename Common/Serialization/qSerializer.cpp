/*
 * Finds which objects and classes a saved graph needs, reads such a graph back and settles who
 * frees each object afterwards. A pre-pass hands a parser to the main object; pointers it meets
 * fill an object table, a class table and a replay list of the pointers seen. A load reads the
 * table objects by index, then the main object, runs the post-load handlers and queues for
 * deletion what nobody reaches or owns. Adoption marks, pointer edges and the reading index are
 * shared by these steps and valid for one load. Class rows are reached through an index of
 * pointers into the table, so index and caches must be refreshed when rows are added.
 */
#include "Common/Serialization/qSerializer.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaClassLister.h"

// Objects still waiting for deletion are freed here at the latest.
qISerializer::~qISerializer() { ProcessObjectsToDelete(); }

bool qISerializer::AdoptTableObject(qISerializable* a_pObject)
{
    if (!a_pObject || IsSaving())
        return false;
    // The table is complete before any object is read; each load starts without marks.
    if (m_vuAdopted.GetLength() != m_vpObjects.GetLength() || !m_vuAdopted.GetLength())
    {
        // Clearing the index forces a rebuild on the first miss, because an index from an earlier
        // load could have the same count and yet describe other objects.
        m_oObjectIndex.Clear();
        m_vuAdopted.Clear();
        m_vuAdopted.SetLength(m_vpObjects.GetLength(), true);
        m_vuAdopter.SetLength(m_vpObjects.GetLength(), true);
    }
    // An owner adopts what it has just read by pointer: that entry is tried
    // first, and the index by address is built only when it is not the one.
    unsigned int uIndex;
    if (m_uLastPointerRead < m_vpObjects.GetLength() && m_vpObjects[m_uLastPointerRead] == a_pObject)
        uIndex = m_uLastPointerRead;
    else
    {
        if (m_oObjectIndex.GetCount() != m_vpObjects.GetLength())
            m_oObjectIndex.Build(m_vpObjects);
        // An object outside the table gives c_uNone, and adoption is then refused, as it is for an
        // object that already has an owner.
        uIndex = m_oObjectIndex.Find(a_pObject);
    }
    if (uIndex == qCObjectIndexMap::c_uNone || m_vuAdopted[uIndex])
        return false;
    // Ownership stays a tree: an object never comes to own itself through
    // the objects that own the one reading it (it would never be freed).
    for (unsigned int k = m_uReadingTop; k < m_vuAdopted.GetLength(); k = m_vuAdopter[k])
    {
        // Say 2 adopted 5 and 5 adopted 7. If 7, while being read, tries to adopt 2, the walk goes
        // 7, 5, 2, meets the candidate and refuses. An object adopting itself is refused on the
        // first step. For the main object the index equals the table length, so the loop does not
        // run.
        if (k == uIndex)
            return false;
        if (!m_vuAdopted[k])
            break;
    }
    m_vuAdopted[uIndex] = 1;
    // The adopter is whatever top-level object is being read, given by its table index, or the
    // table length for the main object. _QueueWhatNoOwnerTook climbs these links later.
    m_vuAdopter[uIndex] = m_uReadingTop;
    return true;
}

void qISerializer::RemoveObjectFromPostLoad(qISerializable& a_roObject)
{
    qISerializable* const p = &a_roObject;
    for (unsigned int u = 0; u < m_vpPostLoad.GetLength(); ++u)
        if (m_vpPostLoad[u] == p)
        {
            // One entry is removed, the first match, and the search ends there because the indices
            // behind it have shifted.
            m_vpPostLoad.Remove(u);
            return;
        }
}

bool qISerializer::Serialize(short& a_ri, char const* a_szName)
{
    // Goes through the int overload, so one path serves saving and loading: the current value is
    // passed in and the result copied back. On failure the caller's value stays as it was.
    int i = a_ri;
    if (!Serialize(i, a_szName))
        return false;
    a_ri = static_cast<short>(i);
    return true;
}

bool qISerializer::Serialize(unsigned short& a_ru, char const* a_szName)
{
    unsigned int u = a_ru;
    if (!Serialize(u, a_szName))
        return false;
    a_ru = static_cast<unsigned short>(u);
    return true;
}

bool qISerializer::ProcessObjectAndPointers(qISerializable& a_roObject, char const*)
{
    // The main object is parsed first and directly; it gets no table entry. Objects it points to
    // are queued by the parser and worked off in the loop below, which keeps the call depth
    // independent of how long a chain of pointers is.
    m_pMainObject = &a_roObject;
    m_oReplay.m_vRecords.Clear();
    m_oReplay.m_vuRanges.Clear();
    m_uReplay = m_uReplayEnd = 0;
    qCDependencyParser oParser(m_vpObjects, m_vClassTable, &a_roObject, m_oObjectIndex, &m_oReplay);
    if (qIMetaClass const* const pClass = a_roObject.GetMetaClass())
        oParser.AddMetaClassIfNeeded(*pClass);
    a_roObject.Serialize(oParser);          // its answer is not consulted
    // Pointers met so far all belong to the main object, since queued objects have not been parsed
    // yet. Its records therefore fill the range from 0 to this length.
    unsigned int const uMainEnd = m_oReplay.m_vRecords.GetLength();
    while (oParser.m_vpPending.GetLength())
        if (!oParser.ContinueParsing())
            return false;
    // The main object's range after the table's.
    m_oReplay.m_vuRanges.SetLength(m_vpObjects.GetLength() * 2 + 2, false);
    // Each object has a start and an end in the range list. With 3 table objects the list has 8
    // entries: 0 to 5 for the objects, 6 and 7 for the main object, which is thus addressed as
    // index 3.
    m_oReplay.m_vuRanges[m_vpObjects.GetLength() * 2] = 0;
    m_oReplay.m_vuRanges[m_vpObjects.GetLength() * 2 + 1] = uMainEnd;
    // The parser added rows straight to the class table, so the index by id has to catch up.
    RebuildBuildMetaClassInfoCache();
    return true;
}

void qISerializer::_ReplayPointersOf(unsigned int a_uTop)
{
    // An index without a recorded range leaves an empty replay range, not the one of the previous
    // object.
    m_uReplay = m_uReplayEnd = 0;
    if (a_uTop * 2 + 1 < m_oReplay.m_vuRanges.GetLength())
    {
        m_uReplay = m_oReplay.m_vuRanges[a_uTop * 2];
        m_uReplayEnd = m_oReplay.m_vuRanges[a_uTop * 2 + 1];
    }
}

qSClassInfo qISerializer::_GetLoadedClassInfo(unsigned int a_uClassId) const
{
    if (m_vClassTable.GetLength())
    {
        // Through the index whenever it is current: each load rebuilds it after its table.
        qCMetaClassSaveInfo const* pRow = nullptr;
        if (m_oClassTableIndex.GetLength() == m_vClassTable.GetLength())
        {
            // Each set holds two entries, the latest lookup in front. A miss pushes the front
            // entry to the second place and drops what was there; a hit in the second place does
            // not reorder them.
            qSClassInfoSlot* const pSet = &m_aClassInfoSlots[_ClassInfoSet(a_uClassId)];
            if (pSet[0].m_bSet && pSet[0].m_uId == a_uClassId)
                pRow = pSet[0].m_pRow;
            else if (pSet[1].m_bSet && pSet[1].m_uId == a_uClassId)
                pRow = pSet[1].m_pRow;
            else
            {
                qCMetaClassSaveInfo* const* const pp = m_oClassTableIndex.FindByKey(a_uClassId);
                // An unknown id is stored as well, with a null row, so asking again costs no
                // second search. The result for it is a default qSClassInfo.
                pRow = pp ? *pp : nullptr;
                pSet[1] = pSet[0];
                pSet[0] = qSClassInfoSlot{a_uClassId, true, pRow};
            }
        }
        else
            pRow = const_cast<qISerializer*>(this)->FindMetaClassSaveInfoFromId(a_uClassId);
        return pRow ? qSClassInfo(pRow->m_uVersionMaj, pRow->m_uVersionMin) : qSClassInfo();
    }
    // Without a class table, versions come from the innermost load level only; outer levels are
    // not searched.
    if (tLoadInfo const* const pTop = m_oLoadInfoStack.GetTop())
        if (auto const* pPair = const_cast<tLoadInfo*>(pTop)->_Find(a_uClassId))
            return pPair->m_Value;
    return qSClassInfo();
}

void qISerializer::AddLoadedClassInfo(unsigned int a_uClassId, qCTStr<char> const&, qSClassInfo const& a_roInfo)
{
    // With a class table GetLoadedClassInfo never reads the stack: nothing to record.
    if (!m_bUseLoadInfoStack || m_vClassTable.GetLength())
        return;
    if (tLoadInfo* const pTop = m_oLoadInfoStack.GetTop())
        pTop->AddOrSet(a_uClassId, a_roInfo);
}

bool qISerializer::PushLoadInfo()
{
    // The bound holds without the stack too: nesting is bounded by it, not by the input.
    if (m_uLoadDepth == m_oLoadInfoStack.GetCapacity())
        return false;
    // A refused push leaves the depth as it was, so PopLoadInfo belongs only to pushes that
    // returned true.
    ++m_uLoadDepth;
    if (m_bUseLoadInfoStack)
        m_oLoadInfoStack.Push();
    return true;
}

void qISerializer::PopLoadInfo()
{
    if (m_uLoadDepth)
        --m_uLoadDepth;
    if (m_bUseLoadInfoStack)
        m_oLoadInfoStack.Pop();
}

// Plain scan that needs no index. The pointer returned leads into the table and goes stale once
// added rows move it.
qCMetaClassSaveInfo* qISerializer::FindMetaClassSaveInfoFromId(unsigned int a_uId, unsigned int* a_puIndex)
{
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
        if (m_vClassTable[u].m_uId == a_uId)
        {
            if (a_puIndex)
                *a_puIndex = u;
            return &m_vClassTable[u];
        }
    return nullptr;
}

qCMetaClassSaveInfo* qISerializer::FastFindMetaClassSaveInfoFromId(unsigned int a_uId)
{
    RebuildBuildMetaClassInfoCache();
    qCMetaClassSaveInfo** const pp = m_oClassTableIndex.FindByKey(a_uId);
    return pp ? *pp : nullptr;
}

void qISerializer::RebuildBuildMetaClassInfoCache()
{
    // Equal lengths count as up to date. Code that replaces rows without changing their number
    // must clear the index first, as _ResetClassTable does.
    if (m_oClassTableIndex.GetLength() == m_vClassTable.GetLength())
        return;
    m_oClassTableIndex.Clear();
    // The slots hold row pointers too, and null results for ids that a new row may now define, so
    // they go together with the index.
    _ClearClassInfoSlots();
    for (unsigned int u = 0; u < m_vClassTable.GetLength(); ++u)
        m_oClassTableIndex.AddCopy(m_vClassTable[u].m_uId, &m_vClassTable[u]);
}

unsigned int qISerializer::_FindClassIndex(unsigned int a_uId)
{
    // Objects of one class tend to come together: the last row found is tried first.
    if (m_uLastClassRow < m_vClassTable.GetLength() && m_vClassTable[m_uLastClassRow].m_uId == a_uId)
        return m_uLastClassRow;
    qCMetaClassSaveInfo* const p = FastFindMetaClassSaveInfoFromId(a_uId);
    if (!p)
        return 0xFFFFFFFF;
    // The index yields a pointer into the table, and its distance from the first row is the row
    // number. An unknown id returns 0xFFFFFFFF and leaves the remembered row alone.
    m_uLastClassRow = static_cast<unsigned int>(p - m_vClassTable.m_ptData);
    return m_uLastClassRow;
}

void qISerializer::ProcessFlag(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    // Other flag names are ignored. For this one, any value except "1" turns the setting off.
    if (a_rsName.Equals("Cooked"_qs))
        m_bCooked = a_rsValue.Equals("1"_qs);
}

void qISerializer::RegisterPostLoad(qISerializable& a_roObject)
{
    // The main object is left out because CallPostLoads calls it separately, ahead of the list.
    if (&a_roObject != m_pMainObject && a_roObject.GetHasPostLoad())
        m_vpPostLoad.AddParam(&a_roObject);
}

void qISerializer::CallPostLoads()
{
    if (m_pMainObject && m_pMainObject->GetHasPostLoad())
        m_pMainObject->OnPostLoad(*this);
    // The length is read again on every turn, so an object registered by a handler during this
    // loop still gets its call.
    for (unsigned int u = 0; u < m_vpPostLoad.GetLength(); ++u)
        m_vpPostLoad[u]->OnPostLoad(*this);
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
        if (m_vpObjects[u]->GetHasPostLoad())
            m_vpObjects[u]->OnPostLoad(*this);
}

void qISerializer::_ResetClassTable()
{
    // Index and slots point at rows and the row cache goes by row number, so none may outlive the
    // table. m_uLastClassRow can stay: _FindClassIndex checks it against the length and the id
    // before using it.
    m_vClassTable.Clear();
    m_oClassTableIndex.Clear();
    _ClearClassInfoSlots();
    m_vRowCache.Clear();
}

bool qISerializer::IsTableObjectHeld(qISerializable const* a_pObject, bool a_bCountMainPointers) const
{
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
    {
        if (m_vpObjects[u] != a_pObject)
            continue;
        // Marks exist only after a first adoption in this load. A length that differs from the
        // table means nobody adopted anything, and the marks must not be indexed.
        bool const bAdopted = m_vuAdopted.GetLength() == m_vpObjects.GetLength() && m_vuAdopted[u];
        bool const bMainReached = a_bCountMainPointers && u < m_vuMainReached.GetLength() && m_vuMainReached[u];
        return bAdopted || bMainReached;
    }
    // An object that is not in the table is reported as held.
    return true;
}

void qISerializer::ClearPostLoads()
{
    // Only the lists are emptied; the objects themselves are not destroyed here.
    m_vpObjects.Clear();
    m_vpPostLoad.Clear();
}

void qISerializer::ProcessObjectsToDelete()
{
    // A destructor may queue more: take the list first.
    while (m_vpDeleteAfterPostLoad.GetLength())
    {
        qCTVector<qISerializable*> vpDelete;
        vpDelete.CopyFrom(m_vpDeleteAfterPostLoad.m_ptData, m_vpDeleteAfterPostLoad.GetLength());
        m_vpDeleteAfterPostLoad.Clear();
        for (unsigned int u = 0; u < vpDelete.GetLength(); ++u)
            _DestroyObject(vpDelete[u]);
    }
}

bool qISerializer::_Fail(char const* a_szRule, unsigned long long a_uPosition)
{
    // The first failure is kept, as later ones tend to follow from it. The constant false lets a
    // caller return this call directly.
    if (!m_szFailureRule)
    {
        m_szFailureRule = a_szRule;
        m_uFailurePosition = a_uPosition;
    }
    return false;
}

static bool _qCanConstruct(qIMetaClass const* a_pClass)
{
    // A null class fails the cast and gives false, so callers need no check of their own.
    // Construction and destruction are both required because objects are created and destroyed
    // through the same meta-class.
    qCMetaClass const* const pConcrete = dynamic_cast<qCMetaClass const*>(a_pClass);
    return pConcrete && pConcrete->m_pfDefaultConstruct && pConcrete->m_pfDestruct
        && !a_pClass->HasFlag(qIMetaItem::c_uFlagAbstract);
}

void qISerializer::_DiscardAfterFailedLoad(bool a_bMainRead)
{
    if (a_bMainRead && m_pMainObject)
    {
        // Reset in place by its meta-class; an object reporting the root's
        // (a carrier of derived type) would be rebuilt as a bare root.
        qIMetaClass const* const pClass = m_pMainObject->GetMetaClass();
        if (_qCanConstruct(pClass) && pClass != qCTRegisterClass<qISerializable>::MetaClass())
        {
            // Destroyed and rebuilt at the same address, so the caller's reference still names an
            // object, now in its default state. If the table objects already failed, the main
            // object was not touched and keeps its contents.
            pClass->DestructObject(m_pMainObject);
            pClass->DefaultConstructObject(m_pMainObject);
        }
    }
    // Without marks there were no adoptions, and the whole table is destroyed here. With marks,
    // adopted entries are skipped without looking at them, since their owner may have freed them
    // already.
    bool const bMarks = m_vuAdopted.GetLength() == m_vpObjects.GetLength();
    for (unsigned int u = 0; u < m_vpObjects.GetLength(); ++u)
        if (!bMarks || !m_vuAdopted[u])             // an adopted object is its owner's to destroy
            _DestroyObject(m_vpObjects[u]);
    ClearPostLoads();
    ProcessObjectsToDelete();
}

bool qISerializer::_LoadObjectsAndMain(bool a_bOk, qISerializable& a_roObject)
{
    // The per-load records start empty and the reach marks get one zero per table object. A false
    // a_bOk on entry skips all reading and goes straight to the clean-up.
    m_vuPointerEdges.Clear();
    m_vuForgottenEdges.Clear();
    unsigned int const uCount = m_vpObjects.GetLength();
    m_vuMainReached.Clear();
    m_vuMainReached.SetLength(uCount, true);
    m_uMainReachedCount = 0;
    for (unsigned int u = 0; a_bOk && u < uCount; ++u)
    {
        // Tells AdoptTableObject who is reading: u for a table object, the table length for the
        // main object, c_uNoParent once reading is over.
        m_uReadingTop = u;
        a_bOk = Serialize(*m_vpObjects[u], "");
    }
    // True when the table was read in full, which means the main object is read next and may be
    // left half filled if that fails.
    bool const bMainRead = a_bOk;
    m_uReadingTop = uCount;
    a_bOk = a_bOk && Serialize(a_roObject, "");
    m_uReadingTop = c_uNoParent;
    if (!a_bOk)
    {
        _DiscardAfterFailedLoad(bMainRead);
        m_vuAdopted.Clear();
        m_vuPointerEdges.Clear();
        m_vuMainReached.Clear();
        return false;
    }
    // Handlers run before the ownership checks, so a pointer they report through ForgetPointerRead
    // still counts in the search for orphans.
    CallPostLoads();
    _QueueOrphansForDeletion();
    // Must follow the orphan search: objects queued there are found in the queue and not reported
    // as lacking an owner.
    bool const bOwned = !m_bMainOwnsWhatItReaches || _QueueWhatNoOwnerTook();
    m_vuAdopted.Clear();                    // the next load starts with no owner taken
    m_vuPointerEdges.Clear();
    m_vuForgottenEdges.Clear();
    m_vuMainReached.Clear();
    // The table is emptied before the deletions, so it holds no pointers to freed objects while
    // destructors run.
    ClearPostLoads();
    ProcessObjectsToDelete();
    // Unlike the early return above, a failure here comes after the post-load calls, and the main
    // object keeps what was loaded.
    return bOwned || _Fail("an object reached that no owner took", _ReadPosition());
}

void qISerializer::ForgetPointerRead(qISerializable const* a_pReader, qISerializable const* a_pTarget)
{
    if (!a_pReader || !a_pTarget || a_pReader == a_pTarget || IsSaving())
        return;
    // The index may be one an earlier load of as many objects left behind.
    auto const Find = [this](qISerializable const* a_p) {
        // A hit counts only if the table really has that object at that index, which rules out
        // entries left from an earlier load.
        unsigned int const u = m_oObjectIndex.Find(a_p);
        return u < m_vpObjects.GetLength() && m_vpObjects[u] == a_p ? u : qCObjectIndexMap::c_uNone;
    };
    unsigned int uReader = Find(a_pReader);
    unsigned int uTarget = Find(a_pTarget);
    if (uReader == qCObjectIndexMap::c_uNone || uTarget == qCObjectIndexMap::c_uNone)
    {
        m_oObjectIndex.Build(m_vpObjects);
        uReader = Find(a_pReader);
        uTarget = Find(a_pTarget);
    }
    if (uReader == qCObjectIndexMap::c_uNone || uTarget == qCObjectIndexMap::c_uNone)
        return;
    // Stored flat as reader, target, reader, target. Nothing is recorded if either object is
    // outside the table.
    m_vuForgottenEdges.AddParam(uReader);
    m_vuForgottenEdges.AddParam(uTarget);
}

bool qISerializer::_QueueWhatNoOwnerTook()
{
    unsigned int const uCount = m_vpObjects.GetLength();
    if (!uCount)
        return true;
    bool const bMarks = m_vuAdopted.GetLength() == uCount;
    qCObjectIndexMap oQueued;
    oQueued.Build(m_vpDeleteAfterPostLoad);
    // Per object, once known: 1 the main object's, 2 freed after post-load.
    qCTVector<unsigned char> vuFate;
    vuFate.SetLength(uCount, true);
    qCTVector<unsigned int> vuChain;
    bool bAllOwned = true;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // Up the owners until one whose fate is known or decides it.
        vuChain.Clear();
        // With 3 objects, let 0 be adopted by 1 and 1 by the main object. From 0 the climb goes to
        // 1, whose adopter 3 is not below the count, so both get fate 1. The climb ends because
        // AdoptTableObject refuses cycles.
        unsigned char uFate = 0;
        for (unsigned int k = u; !uFate;)
        {
            if (vuFate[k])
            {
                uFate = vuFate[k];
                break;
            }
            vuChain.AddParam(k);
            if (oQueued.Find(m_vpObjects[k]) != qCObjectIndexMap::c_uNone)
                uFate = 2;
            else if (!bMarks || !m_vuAdopted[k])
            {
                // Its own owner, and not the main object's: nobody would free it.
                oQueued.Insert(m_vpObjects[k], m_vpDeleteAfterPostLoad.GetLength());
                m_vpDeleteAfterPostLoad.AddParam(m_vpObjects[k]);
                bAllOwned = false;
                uFate = 2;
            }
            else if (m_vuAdopter[k] >= uCount)
                uFate = 1;
            else
                k = m_vuAdopter[k];
        }
        // The whole chain receives the result, so a later climb stops at the first of these
        // objects and the total work stays proportional to the table.
        for (unsigned int const k : vuChain)
            vuFate[k] = uFate;
    }
    return bAllOwned;
}

void qISerializer::_QueueOrphansForDeletion()
{
    unsigned int const uCount = m_vpObjects.GetLength();
    // Often the main object lists every object itself: nothing to walk.
    if (!uCount || (m_uMainReachedCount == uCount && m_vuMainReached.GetLength() == uCount))
        return;
    // The edges grouped by reader, then a walk from the objects the main
    // object points to over them.
    unsigned int const uEdges = m_vuPointerEdges.GetLength() / 2;
    unsigned int const* const puEdges = m_vuPointerEdges.m_ptData;
    qCTVector<unsigned int> vuStart;
    // One start per table object, one for the main object at index uCount, and a closing end.
    vuStart.SetLength(uCount + 2, true);
    for (unsigned int e = 0; e < uEdges; ++e)
        ++vuStart[puEdges[e * 2] + 1];
    // Take 3 objects and the edges 0 to 1, 0 to 2 and 2 to 1. The sums become 0, 2, 2, 3, 3:
    // object 0 has targets 0 and 1 of the list, object 1 has none, object 2 has target 2.
    for (unsigned int u = 1; u < uCount + 2; ++u)
        vuStart[u] += vuStart[u - 1];
    qCTVector<unsigned int> vuTargets;
    vuTargets.SetLength(uEdges, true);
    {
        qCTVector<unsigned int> vuFill;
        // Filling advances the positions, so it works on a copy; the walk below still needs the
        // original starts.
        vuFill.CopyFrom(vuStart.m_ptData, uCount + 1);
        for (unsigned int e = 0; e < uEdges; ++e)
            vuTargets[vuFill[puEdges[e * 2]]++] = puEdges[e * 2 + 1];
    }
    // A replaced pointer leads to the main object instead, which is reached already.
    for (unsigned int f = 0; f + 1 < m_vuForgottenEdges.GetLength(); f += 2)
    {
        unsigned int const uReader = m_vuForgottenEdges[f];
        for (unsigned int e = vuStart[uReader]; e < vuStart[uReader + 1]; ++e)
            if (vuTargets[e] == m_vuForgottenEdges[f + 1])
            {
                // One forgotten record cancels one edge. A reader that read the same target twice
                // still reaches it through the other.
                vuTargets[e] = uCount;
                break;
            }
    }
    qCTVector<unsigned char> vuReached;
    vuReached.SetLength(uCount + 1, true);
    qCTVector<unsigned int> vuPending;
    vuPending.AddParam(uCount);
    vuReached[uCount] = 1;
    for (unsigned int u = 0; u < m_vuMainReached.GetLength() && u < uCount; ++u)
        if (m_vuMainReached[u])
        {
            vuReached[u] = 1;
            vuPending.AddParam(u);
        }
    while (vuPending.GetLength())
    {
        unsigned int const uFrom = vuPending[vuPending.GetLength() - 1];
        // Objects are marked when they are pushed, so each enters the list once and pointer cycles
        // end. Two objects that point only at each other remain unmarked and count as orphans.
        vuPending.SetLength(vuPending.GetLength() - 1, false);
        for (unsigned int e = vuStart[uFrom]; e < vuStart[uFrom + 1]; ++e)
            if (!vuReached[vuTargets[e]])
            {
                vuReached[vuTargets[e]] = 1;
                vuPending.AddParam(vuTargets[e]);
            }
    }
    bool const bMarks = m_vuAdopted.GetLength() == uCount;
    qCObjectIndexMap oQueued;
    bool bQueuedBuilt = false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        // An adopted object is its owner's: freed with it, if that owner is an orphan too.
        if (vuReached[u] || (bMarks && m_vuAdopted[u]))
            continue;
        if (!bQueuedBuilt)
        {
            oQueued.Build(m_vpDeleteAfterPostLoad);
            bQueuedBuilt = true;
        }
        // An object may have been queued for deletion before this search; adding it again would
        // destroy it twice.
        if (oQueued.Find(m_vpObjects[u]) == qCObjectIndexMap::c_uNone)
            m_vpDeleteAfterPostLoad.AddParam(m_vpObjects[u]);
    }
}

qIMetaClass const* qISerializer::_GetRowClass(unsigned int a_uRow)
{
    if (m_vRowCache.GetLength() < m_vClassTable.GetLength())
        m_vRowCache.SetLength(m_vClassTable.GetLength(), false);
    qSRowCache& rRow = m_vRowCache[a_uRow];
    if (!rRow.m_bResolved)
    {
        // Set before the lookup and kept for a null result too, so an unusable class is looked up
        // once per row. Null means the class is unknown, not derived from qISerializable, or not
        // constructible. a_uRow must be a valid row.
        rRow.m_bResolved = true;
        qIMetaClass const* const pClass =
            qCMetaClassLister::GrabInstance().TryFindMetaClass(m_vClassTable[a_uRow].m_uId);
        qIMetaClass const* const pSerializable = qCTRegisterClass<qISerializable>::ms_pMetaClass;
        rRow.m_pClass = pClass && pSerializable && pClass->IsKindOf(*pSerializable) && _qCanConstruct(pClass) ? pClass
                                                                                                             : nullptr;
    }
    return rRow.m_pClass;
}

bool qISerializer::_CheckStoredChainFully(qISerializable& a_roObject, unsigned int a_uRow)
{
    if (m_vRowCache.GetLength() < m_vClassTable.GetLength())
        m_vRowCache.SetLength(m_vClassTable.GetLength(), false);
    qIMetaClass const* const pClass = a_roObject.GetMetaClass();
    // Skipping the repeat loses no version data: with a class table AddLoadedClassInfo records
    // nothing, and versions are read from the rows.
    if (pClass && m_vRowCache[a_uRow].m_pChecked == pClass)
        return true;
    qCClassInfoLoaderHarvester oHarvester(*this, a_roObject, m_vClassTable[a_uRow].m_uId);
    if (!a_roObject.HarvestClassInfo(oHarvester))
        return false;
    // Change handlers may add rows or depend on more than the class: only an exact match is kept.
    if (oHarvester.m_bExact && a_uRow < m_vRowCache.GetLength())
        m_vRowCache[a_uRow].m_pChecked = pClass;
    return true;
}

qISerializable* qISerializer::_CreateTableObject(qIMetaClass const* a_pClass)
{
    qIMetaClass const* const pSerializable = qCTRegisterClass<qISerializable>::ms_pMetaClass;
    // Accepts just what _DestroyObject can destroy again; anything else gives null.
    if (!a_pClass || !pSerializable || !a_pClass->IsKindOf(*pSerializable) || !_qCanConstruct(a_pClass))
        return nullptr;
    return static_cast<qISerializable*>(a_pClass->CreateObject());
}

void qISerializer::_DestroyObject(qISerializable* a_pObject)
{
    if (!a_pObject)
        return;
    // The class is asked of the object itself. Null pointers and objects whose class fails the
    // check are left alone.
    if (qIMetaClass const* const pClass = a_pObject->GetMetaClass(); _qCanConstruct(pClass))
        pClass->DestroyObject(a_pObject);
}

// ------------------------------------------------------------ dependencies

qCDependencyParser::qCDependencyParser(qCTVector<qISerializable*>& a_rvpObjects,
                                       qCTVector<qCMetaClassSaveInfo>& a_rvClasses, qISerializable* a_pMain,
                                       qCObjectIndexMap& a_roIndex, qSPointerReplay* a_pReplay)
    : m_rvpObjects(a_rvpObjects), m_rvClasses(a_rvClasses), m_pParsedMain(a_pMain), m_roIndex(a_roIndex),
      m_pReplay(a_pReplay)
{
    // A caller's index with a matching count is used as it stands, so it must describe these same
    // objects.
    if (m_roIndex.GetCount() != m_rvpObjects.GetLength())
        m_roIndex.Build(m_rvpObjects);
}

bool qCDependencyParser::ProcessObjectAndPointers(qISerializable&, char const*) { return false; }

void qCDependencyParser::AddMetaClassIfNeeded(qIMetaClass const& a_roClass)
{
    // A small cache of 16 classes picked by address: 0x1230 shifted by 4 is 0x123, whose low four
    // bits select slot 3. Two classes sharing a slot merely displace each other, and the full
    // check below still prevents double rows.
    qIMetaClass const*& rpListed = m_apListedClasses[(reinterpret_cast<uintptr_t>(&a_roClass) >> 4) & 15];
    if (rpListed == &a_roClass)
        return;
    for (qIMetaClass const* pClass = &a_roClass; pClass; pClass = pClass->GetSuperClass())
    {
        // A class already listed brought its base classes with it, so the climb can stop. Derived
        // classes thus come before the bases added with them.
        if (ContainsClassInfo(pClass->GetId()))
            break;
        m_rvClasses.AddParam(*pClass);
    }
    rpListed = &a_roClass;                  // rows are never removed while the pre-pass runs
}

bool qCDependencyParser::ContainsClassInfo(unsigned int a_uId) const
{
    for (unsigned int u = 0; u < m_rvClasses.GetLength(); ++u)
        if (m_rvClasses[u].m_uId == a_uId)
            return true;
    return false;
}

bool qCDependencyParser::ContinueParsing()
{
    // Needs a non-empty list. The last entry is taken off before it is parsed, because parsing may
    // append new ones.
    unsigned int const uLast = m_vpPending.GetLength() - 1;
    qISerializable* const p = m_vpPending[uLast];
    unsigned int const uIndex = m_vuPendingIndex[uLast];
    m_vpPending.SetLength(uLast, false);
    m_vuPendingIndex.SetLength(uLast, false);
    if (!m_pReplay)
        return p->Serialize(*this);
    qCTVector<unsigned int>& rvuRanges = m_pReplay->m_vuRanges;
    // The last object queued is parsed first, so a high index can come up early and the list grows
    // to fit it.
    if (rvuRanges.GetLength() < uIndex * 2 + 2)
        rvuRanges.SetLength(uIndex * 2 + 2, false);
    rvuRanges[uIndex * 2] = m_pReplay->m_vRecords.GetLength();
    bool const bOk = p->Serialize(*this);
    // The records between start and end belong to this object alone: a pointer met while parsing
    // is queued, not entered.
    rvuRanges[uIndex * 2 + 1] = m_pReplay->m_vRecords.GetLength();
    return bOk;
}

bool qCDependencyParser::Serialize(qISerializable*& a_rpObject, char const*)
{
    qISerializable* const p = a_rpObject;
    // The main object's class and a known object's were listed when each was first met.
    if (!p || p == m_pParsedMain)
        return true;
    unsigned int const uNew = m_rvpObjects.GetLength();
    // Returns the known index, or uNew for a new object. With 5 objects in the table, a new
    // pointer gets 5 and is appended; one known at 2 returns 2 and adds only a replay record. Null
    // and main object pointers leave no record.
    unsigned int const uIndex = m_roIndex.Insert(p, uNew);
    if (m_pReplay)
        m_pReplay->m_vRecords.AddParam(qSPointerReplay::qSRecord{p, uIndex});
    if (uIndex != uNew)
        return true;
    if (qIMetaClass const* const pClass = p->GetMetaClass())
        AddMetaClassIfNeeded(*pClass);
    // Must be appended right after the insert, so that its position equals the index just stored.
    m_rvpObjects.AddParam(p);
    m_vpPending.AddParam(p);
    m_vuPendingIndex.AddParam(uNew);
    return true;
}

bool qCDependencyParser::Serialize(qISerializable& a_roObject, char const*)
{
    if (qIMetaClass const* const pClass = a_roObject.GetMetaClass())
        AddMetaClassIfNeeded(*pClass);
    // An object held by value is parsed at once as part of its holder and gets no table entry of
    // its own.
    return a_roObject.Serialize(*this);
}

unsigned int qHashObjectAddress(void const* a_p)
{
    uint64_t u = reinterpret_cast<uintptr_t>(a_p);
    // Folds the high bits into the low ones. The map keeps only the low bits of the result, and
    // those of aligned addresses hardly differ.
    u ^= u >> 33;
    u *= 0xff51afd7ed558ccdULL;
    u ^= u >> 33;
    return static_cast<unsigned int>(u);
}

void qCObjectIndexMap::Clear()
{
    m_vSlots.Clear();
    m_uCount = 0;
}

void qCObjectIndexMap::_Resize(unsigned int a_uSlots)
{
    qCTVector<qSSlot> vOld;
    vOld.CopyFrom(m_vSlots.m_ptData, m_vSlots.GetLength());
    m_vSlots.Clear();
    m_vSlots.SetLength(a_uSlots, true);     // zero-filled: empty slots
    m_uCount = 0;
    // Entries are inserted anew because their slot depends on the table size. That size must be a
    // power of two, as the mask is size minus one.
    for (qSSlot const& r : vOld)
        if (r.m_pObject)
            Insert(r.m_pObject, r.m_uIndex);
}

void qCObjectIndexMap::Build(qCTVector<qISerializable*> const& a_rvpObjects)
{
    unsigned int uSize = 64;
    // Room for twice the objects avoids resizing during the fill: 100 objects take 64 to 128 to
    // 256 slots. A pointer listed twice keeps its first index and counts once.
    while (uSize < a_rvpObjects.GetLength() * 2)
        uSize *= 2;
    m_vSlots.Clear();
    m_vSlots.SetLength(uSize, true);
    m_uCount = 0;
    for (unsigned int uIndex = 0; uIndex < a_rvpObjects.GetLength(); ++uIndex)
        Insert(a_rvpObjects[uIndex], uIndex);
}

unsigned int qCObjectIndexMap::Insert(qISerializable const* a_pObject, unsigned int a_uIndex)
{
    // At most half the slots are filled, so a probe is sure to meet an empty one and stop. With 64
    // slots, 32 entries fit and the next insert doubles the table. Null marks an empty slot and
    // must not be inserted.
    if ((m_uCount + 1) * 2 > m_vSlots.GetLength())
        _Resize(m_vSlots.GetLength() ? m_vSlots.GetLength() * 2 : 64);
    unsigned int const uMask = m_vSlots.GetLength() - 1;
    for (unsigned int u = qHashObjectAddress(a_pObject) & uMask;; u = (u + 1) & uMask)
    {
        qSSlot& rSlot = m_vSlots[u];
        if (rSlot.m_pObject == a_pObject)
            return rSlot.m_uIndex;
        if (!rSlot.m_pObject)
        {
            rSlot = qSSlot{a_pObject, a_uIndex};
            ++m_uCount;
            return a_uIndex;
        }
    }
}

unsigned int qCObjectIndexMap::Find(qISerializable const* a_pObject) const
{
    if (!m_vSlots.GetLength())
        return c_uNone;
    // The empty map was handled above, since its mask would wrap around. Stopping at the first
    // empty slot is right because single entries are not removed.
    unsigned int const uMask = m_vSlots.GetLength() - 1;
    for (unsigned int u = qHashObjectAddress(a_pObject) & uMask; m_vSlots[u].m_pObject; u = (u + 1) & uMask)
        if (m_vSlots[u].m_pObject == a_pObject)
            return m_vSlots[u].m_uIndex;
    return c_uNone;
}

// ------------------------------------------------------------ class matching

bool qCClassInfoLoaderHarvester::OnNewClass(qCTStr<char> const& a_rsName, unsigned int a_uId, unsigned int a_uMajor,
                                            unsigned int a_uMinor)
{
    // A current class counted as added has no stored row: it passes, and the expected row stays
    // for the next class. A count of 2 lets the next two classes through.
    if (m_iAddedClasses > 0)
    {
        --m_iAddedClasses;
        return true;
    }
    if (m_bStopped)
        return true;
    // Starts at the row given to the harvester and climbs one parent per accepted class. A stored
    // chain that runs out of rows fails the load.
    qCMetaClassSaveInfo const* const pRow = m_roLoader.FastFindMetaClassSaveInfoFromId(m_uExpectedId);
    if (!pRow)
        return false;
    // Taken now because pRow may no longer be valid once the change handler has run.
    unsigned int const uStoredId = pRow->m_uId;
    unsigned int const uParentId = pRow->m_uParentId;
    qSClassInfo oInfo(pRow->m_uVersionMaj, pRow->m_uVersionMin);
    if (uStoredId != a_uId || !pRow->m_sName.Equals(a_rsName))
    {
        // Copied: a change handler may add rows, which moves the table.
        qCTString<char> sStoredName(pRow->m_sName);
        bool const bNamesEqual = sStoredName.Equals(a_rsName);
        m_bExact = false;
        qCSerializationChangeInfo oChange(m_roLoader, sStoredName, a_rsName, oInfo, m_iAddedClasses);
        oChange.m_uLoadedId = uStoredId;
        oChange.m_uCurrentId = a_uId;
        // The tests below use the name, ids and versions as they stand after this call, so a
        // handler accepts a change by altering them.
        if (!m_roObject.OnLoadingChangedClassHierarchy(oChange))
            return false;
        bool bDescribesCurrent;
        // Stored A with id 7 against current B with id 9: the handler must turn the name into B or
        // the loaded id into 9. If the ids were equal from the start, only the name can show the
        // match, as an equal id would prove nothing.
        if (bNamesEqual)
            bDescribesCurrent = oChange.m_uLoadedId == a_uId;
        else
            bDescribesCurrent = sStoredName.Equals(a_rsName) || (uStoredId != a_uId && oChange.m_uLoadedId == a_uId);
        if (!bDescribesCurrent)
            m_bStopped = true;
    }
    // The major version must match and the stored minor may be older. Against a current 2.5, a
    // stored 2.3 passes, while 2.6 and 3.0 fail.
    if (oInfo.m_uMajor != a_uMajor || oInfo.m_uMinor > a_uMinor)
        return false;
    m_roLoader.AddLoadedClassInfo(a_uId, a_rsName, oInfo);
    // A handler may have added rows; without new ones this returns at once.
    m_roLoader.RebuildBuildMetaClassInfoCache();
    m_uExpectedId = uParentId;
    return true;
}
