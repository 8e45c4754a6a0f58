// Level streaming. A failed request undoes exactly the counts it took (kept
// in its load context) and destroys only the entries it created; releasing
// a cycle never walks the links of an entry already being released on the
// current path, and a zero counter is never lowered.
#include "Common/Engine/qGameStreamer.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qLibrary.h"

#include <cfloat>
#include <new>

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace
{
// Tells which counter of an entry a recorded count raised, so that _UndoRequest lowers the same
// one.
enum EStreamerCounter : unsigned int { StreamerSibling, StreamerDependency, StreamerDependencyFromMaster };

// Lowers a counter; a zero one stays zero (a release that did not match a load).
void StreamerLower(unsigned int& a_ruCount)
{
    if (a_ruCount)
        --a_ruCount;
}

// Compares addresses, not keys. The stack holds the entries on the current path from the request's
// root, so a hit means that the links have led back into a cycle.
bool StreamerOnStack(qCTVector<qCStreamedGameLevel*> const& a_rvpStack, qCStreamedGameLevel const* a_pEntry)
{
    for (unsigned int u = 0; u < a_rvpStack.GetLength(); ++u)
        if (a_rvpStack[u] == a_pEntry)
            return true;
    return false;
}

// Busy notifications around a load.
struct qSStreamerBusy
{
    // Bound to a scope so that each way out of a load, failures included, sends the matching end.
    qSStreamerBusy() { qPlatform::NotifyProcessBegin(-FLT_MAX); }
    ~qSStreamerBusy() { qPlatform::NotifyProcessEnd(); }
};
} // namespace


// ------------------------------------------------------------------ entries

void qCStreamedGameLevel::Format(qCTString<char>& a_rsOut) const
{
    qCTString<char> const sName = qFilePath::GetFileNameWithoutAllExtensions(m_oKey.m_sStreamId);
    // A null name is printed as empty. An entry with one master count, no sibling and two
    // dependency counts ends in M1/S0/D2; the from-master count is not shown.
    a_rsOut.AddPrint("'%s',M%u/S%u/D%u", sName.m_sz ? sName.m_sz : "", m_uMasterCount, m_uSiblingCount,
                     m_uDependencyCount);
}

void qCStreamedGameLevel::Format(qCTString<wchar_t>& a_rsOut) const
{
    qCTString<char> sNarrow;
    Format(sNarrow);
    // Widens byte by byte. The step through unsigned char keeps a byte such as 0xE9 at 0x00E9,
    // where a signed char would give a negative value.
    for (unsigned int u = 0; u < sNarrow.GetLength(); ++u)
        a_rsOut._AddChar(wchar_t(static_cast<unsigned char>(sNarrow.m_sz[u])));
}

// ------------------------------------------------------------ load contexts

qCStreamerLoadContext::qCStreamerLoadContext(qCGameStreamer& a_roStreamer) : m_pStreamer(&a_roStreamer)
{
    // The streamer keeps this pointer, so that an entry removed or destroyed by one request can be
    // struck from the pending additions of all others. A context must therefore stay at its
    // address and end before its streamer.
    a_roStreamer.m_vpContexts.AddParam(this);
}

qCStreamerLoadContext::~qCStreamerLoadContext() { m_pStreamer->m_vpContexts.FindAndRemove(this); }

// ----------------------------------------------------------------- streamer

qCGameStreamer::~qCGameStreamer()
{
    // Entries left by a caller that never released them: freed, not added anywhere.
    while (!m_lEntries.IsEmpty())
        _Destroy(m_lEntries.RemoveFirst());
}

// Sees linked entries only. One whose links are still loading is not in the list yet, so
// _LoadLevel searches its loading path as well.
qCStreamedGameLevel* qCGameStreamer::FindLevel(qCResourceRef const& a_roRef) const
{
    for (qCStreamedGameLevel* p = m_lEntries.GetFirst(); !tStreamedGameLevelList::IsEnd(p); p = p->GetNext())
        if (p->m_oKey == a_roRef)
            return p;
    return nullptr;
}

qCStreamedGameLevel* qCGameStreamer::FindLevel(qCGameLevel const& a_roLevel) const
{
    for (qCStreamedGameLevel* p = m_lEntries.GetFirst(); !tStreamedGameLevelList::IsEnd(p); p = p->GetNext())
        if (&p->m_oLevel == &a_roLevel)
            return p;
    return nullptr;
}

// New entries are linked at the front, so when several levels share a short name the one linked
// last is returned.
qCGameLevel* qCGameStreamer::FindLevelFromShortName(qCTStr<char> const& a_rsName) const
{
    for (qCStreamedGameLevel* p = m_lEntries.GetFirst(); !tStreamedGameLevelList::IsEnd(p); p = p->GetNext())
        if (p->m_oIdentifier.GetLevelShortId().Equals(a_rsName))
            return &p->m_oLevel;
    return nullptr;
}

bool qCGameStreamer::TryGetShortNameFromLevel(qCGameLevel const& a_roLevel, qCTString<char>& a_rsOut) const
{
    qCStreamedGameLevel const* const pEntry = FindLevel(a_roLevel);
    if (!pEntry)
        return false;
    a_rsOut = pEntry->m_oIdentifier.GetLevelShortId();
    // An entry with an empty short name also answers false, and by then the output has been
    // overwritten.
    return a_rsOut.GetLength() != 0;
}

bool qCGameStreamer::TryGetNameFromLevel(qCGameLevel const& a_roLevel, qCTString<char>& a_rsOut) const
{
    qCStreamedGameLevel const* const pEntry = FindLevel(a_roLevel);
    if (!pEntry)
        return false;
    qCTStr<char> const sPath = pEntry->m_oKey.m_sStreamId;
    unsigned int uLength = 0;
    // Stops at the first dot of the whole path, directories included: "Maps/Town.a.b" gives
    // "Maps/Town". A path without a dot is taken whole.
    while (uLength < sPath.GetLength() && sPath.m_sz[uLength] != '.')
        ++uLength;
    a_rsOut.Clear();
    a_rsOut.AddRange(sPath, 0, uLength);
    return true;
}

// Appends to the output without clearing it. The cut goes by length alone and the ending is not
// compared: were the ending 4 characters long, an 8-character file name would give its first 4. A
// name no longer than the ending adds nothing.
void qCGameStreamerAppendLvl(qCTString<char>& a_rsOut, qCResourceRef const& a_roRef)
{
    qCTStr<char> const sName = qFilePath::GetFileName(a_roRef.m_sStreamId);
    unsigned int const uCut = qCGameLevel::c_sLevelFileEnding.GetLength();
    if (sName.GetLength() > uCut)
        a_rsOut.AddRange(sName, 0, sName.GetLength() - uCut);
}

// The counterpart of StreamerNewEntry: the entry was built in a block of the basic allocator, so
// delete must not be used on it. Callers pass entries that are no longer, or not yet, in
// m_lEntries. Null is accepted.
void qCGameStreamer::_Destroy(qCStreamedGameLevel* a_pEntry)
{
    if (!a_pEntry)
        return;
    a_pEntry->~qCStreamedGameLevel();
    qCBasicAllocator::Deallocate(a_pEntry);
}

namespace
{
// The new entry is in no list and no context, so until it is linked or recorded its creator has to
// pass it to _Destroy on failure.
qCStreamedGameLevel* StreamerNewEntry(qCResourceRef const& a_roKey)
{
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qCStreamedGameLevel), alignof(qCStreamedGameLevel));
    qCStreamedGameLevel* const pEntry = ::new (pBlock) qCStreamedGameLevel();
    pEntry->m_oKey = a_roKey;
    return pEntry;
}
} // namespace

void qCGameStreamer::_RaiseMasterCount(qCStreamedGameLevel& a_roEntry)
{
    // Only the step from 0 to 1 tells the level that it is a master; later holders just count.
    // _RemoveInternalLevel does the reverse on the step from 1 to 0.
    if (a_roEntry.m_uMasterCount++ == 0)
        a_roEntry.m_oLevel.SetMaster(true);
}

// ------------------------------------------------------------------ loading

bool qCGameStreamer::_LoadLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel*& a_rpEntry, bool a_bWithSiblings,
                                bool a_bAsMaster, qCRscRequest const& a_roRequest, qCStreamerLoadContext& a_roContext)
{
    // Finds or reads the entry, then loads its links depth first. The entry's own counters are
    // left to the caller, which raises them once this returns true. The links of an entry already
    // present are walked and counted again, because each release walks them again too.
    a_rpEntry = FindLevel(a_roRef);
    if (!a_rpEntry)   // an entry of this request still loading its links is not linked yet
        for (unsigned int u = 0; u < a_roContext.m_vpLoading.GetLength() && !a_rpEntry; ++u)
            if (a_roContext.m_vpLoading[u]->m_oKey == a_roRef)
                a_rpEntry = a_roContext.m_vpLoading[u];
    bool bNew = false;
    if (a_rpEntry)
    {
        // The caller still counts the link that closes the cycle. If A and B depend on each other,
        // loading A reaches A again through B, returns here, and A gets one dependency count from
        // B. The release lowers that count before it makes the same cut.
        if (StreamerOnStack(a_roContext.m_vpLoading, a_rpEntry))
            return true;                        // a cycle: cut here
    }
    else
    {
        qCStreamedGameLevel* const pEntry = StreamerNewEntry(a_roRef);
        pEntry->m_pResource = qCGameStream::Request(a_roRef, a_roRequest);
        bool const bRead = pEntry->m_oLevel.LoadFromGameStream(pEntry->m_pResource, &pEntry->m_oIdentifier,
                                                               &pEntry->m_oLinks);
        pEntry->m_pResource = qCTResourcePtr<qCGameStream>();   // the level now lives in memory
        if (!bRead)
        {
            // Not yet recorded in m_vpCreated, so _UndoRequest would not find it and it has to go
            // here.
            _Destroy(pEntry);
            a_rpEntry = nullptr;
            return false;
        }
        // Recorded before its links load, so that a failure further down still lets _UndoRequest
        // destroy it.
        a_roContext.m_vpCreated.AddParam(pEntry);
        a_rpEntry = pEntry;
        bNew = true;
    }
    qCStreamedGameLevel& roEntry = *a_rpEntry;
    a_roContext.m_vpLoading.AddParam(&roEntry);
    bool bOk = true;
    // In tolerant mode a link that fails to load is left out and the entry stands without it.
    // Otherwise one failed link fails the entry, and with it each entry above it up to the root.
    if (a_bWithSiblings && !_LoadLevelSiblings(roEntry, a_roRequest, a_roContext) && !m_bTolerant)
        bOk = false;
    if (bOk && !_LoadLevelDependencies(roEntry, a_bAsMaster, a_roRequest, a_roContext) && !m_bTolerant)
        bOk = false;
    // Taken off the path on failure too, since a caller may go on with its next link and would
    // take a leftover entry for a cycle.
    a_roContext.m_vpLoading.Remove(a_roContext.m_vpLoading.GetLength() - 1);
    if (!bOk)
    {
        a_rpEntry = nullptr;                    // the counts go back with the whole request
        return false;
    }
    if (bNew)
    {
        // Recorded after its links, so dependencies come before the levels that need them: if A
        // depends on B, the order is B, A, and the scene receives them that way.
        a_roContext.m_vpAdded.AddParam(&roEntry);
        m_lEntries.AddFirst(roEntry);
    }
    return true;
}

bool qCGameStreamer::_LoadLevelSiblings(qCStreamedGameLevel& a_roEntry, qCRscRequest const& a_roRequest,
                                        qCStreamerLoadContext& a_roContext)
{
    unsigned int uFailures = 0;
    qCTVector<qCResourceUniqueId> const vSiblings = a_roEntry.m_oLinks.m_vSiblings;   // the entry may be read again
    for (unsigned int u = 0; u < vSiblings.GetLength(); ++u)
    {
        qCStreamedGameLevel* pSibling = nullptr;
        // A sibling brings its dependencies but not its own siblings, and it is not loaded as a
        // master. _DecLevelSiblingRefs follows the same limits and has to change together with
        // this call.
        if (_LoadLevel(vSiblings[u].m_oRef, pSibling, false, false, a_roRequest, a_roContext))
        {
            // Raised only after a successful load and recorded at once, so that the record matches
            // exactly what an undo has to take back.
            ++pSibling->m_uSiblingCount;
            a_roContext.m_vCounts.AddParam(qSStreamerCount{pSibling, StreamerSibling});
        }
        else
            ++uFailures;
    }
    return uFailures == 0;
}

bool qCGameStreamer::_LoadLevelDependencies(qCStreamedGameLevel& a_roEntry, bool a_bAsMaster,
                                            qCRscRequest const& a_roRequest, qCStreamerLoadContext& a_roContext)
{
    unsigned int uFailures = 0;
    qCTVector<qCResourceUniqueId> const vDependencies = a_roEntry.m_oLinks.m_vDependencies;
    for (unsigned int u = 0; u < vDependencies.GetLength(); ++u)
    {
        qCStreamedGameLevel* pDependency = nullptr;
        // Dependencies are followed with their siblings, and the master flag passes down to them
        // unchanged. A failure does not end the loop, so in tolerant mode the remaining links
        // still load.
        if (_LoadLevel(vDependencies[u].m_oRef, pDependency, true, a_bAsMaster, a_roRequest, a_roContext))
        {
            ++pDependency->m_uDependencyCount;
            a_roContext.m_vCounts.AddParam(qSStreamerCount{pDependency, StreamerDependency});
            if (a_bAsMaster)
            {
                // A second counter with a record of its own, so an undo lowers both. It says how
                // many of the dependency counts came from a master request.
                ++pDependency->m_uDependencyFromMasterCount;
                a_roContext.m_vCounts.AddParam(qSStreamerCount{pDependency, StreamerDependencyFromMaster});
            }
        }
        else
            ++uFailures;
    }
    return uFailures == 0;
}

void qCGameStreamer::_UndoRequest(qCStreamerLoadContext& a_roContext)
{
    // The counts go back before any entry is destroyed, because the records point at entries and
    // some of those were created by this same request.
    for (unsigned int u = a_roContext.m_vCounts.GetLength(); u-- > 0;)
    {
        qSStreamerCount const& roCount = a_roContext.m_vCounts[u];
        switch (roCount.m_uCounter)
        {
        case StreamerSibling: StreamerLower(roCount.m_pEntry->m_uSiblingCount); break;
        case StreamerDependency: StreamerLower(roCount.m_pEntry->m_uDependencyCount); break;
        default: StreamerLower(roCount.m_pEntry->m_uDependencyFromMasterCount); break;
        }
    }
    a_roContext.m_vCounts.Clear();
    // Only what this request created goes; entries met on the way keep their holders.
    for (unsigned int u = 0; u < a_roContext.m_vpCreated.GetLength(); ++u)
    {
        qCStreamedGameLevel* const pEntry = a_roContext.m_vpCreated[u];
        // An entry that failed while its links were loading was never put in the list, so the
        // owner is checked first.
        if (pEntry->GetOwner() == &m_lEntries)
            m_lEntries.Remove(*pEntry);
        // This request's own context is in the list as well, so after this loop no pending
        // addition points at the entry that is about to be freed.
        for (unsigned int c = 0; c < m_vpContexts.GetLength(); ++c)
            m_vpContexts[c]->m_vpAdded.FindAndRemove(pEntry);
        _Destroy(pEntry);
    }
    a_roContext.m_vpCreated.Clear();
}

// Takes an entry that the caller has already read, and loads its links as a master. On false the
// entry is in no list and still belongs to the caller, which must destroy it.
bool qCGameStreamer::_AddInternalLevel(qCStreamedGameLevel& a_roEntry)
{
    qCStreamerLoadContext oContext(*this);
    // The entry is not in m_lEntries yet; being on the path lets a link that leads back find it
    // instead of reading the level a second time.
    oContext.m_vpLoading.AddParam(&a_roEntry);
    bool bOk = _LoadLevelSiblings(a_roEntry, m_oRequest, oContext) || m_bTolerant;
    bOk = bOk && (_LoadLevelDependencies(a_roEntry, true, m_oRequest, oContext) || m_bTolerant);
    oContext.m_vpLoading.Remove(oContext.m_vpLoading.GetLength() - 1);
    if (!bOk)
    {
        _UndoRequest(oContext);
        return false;
    }
    m_lEntries.AddFirst(a_roEntry);
    oContext.m_vpAdded.AddParam(&a_roEntry);
    // Done before the scene actions, so the level is already marked as master when the scene
    // receives it.
    _RaiseMasterCount(a_roEntry);
    _ProcessPendingSceneActions(oContext);
    return true;
}

bool qCGameStreamer::AddMasterLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry,
                                    bool a_bPostRegister)
{
    qSStreamerBusy const oBusy;
    qCStreamerLoadContext oContext(*this);
    qCStreamedGameLevel* pEntry = nullptr;
    if (!_LoadLevel(a_roRef, pEntry, true, true, m_oRequest, oContext))
    {
        // No master count or reference has been added at this point, so undoing the link counts
        // and the created entries restores the state before the call.
        _UndoRequest(oContext);
        if (a_ppEntry)
            *a_ppEntry = nullptr;
        return false;
    }
    // Listed once for each successful call: adding the same reference twice lists it twice and
    // brings the master count to 2.
    m_vMasterLevels.AddParam(a_roRef);
    _RaiseMasterCount(*pEntry);
    _ProcessPendingSceneActions(oContext);
    // The scene actions run a pass only if they had something to add or remove, so this one also
    // covers a level that was already loaded. It does not look at the hold counter, which is why
    // ReplaceMasterLevels passes false.
    if (a_bPostRegister && m_pScene)
        m_pScene->_PostRegisterAllGo();
    if (a_ppEntry)
        *a_ppEntry = pEntry;
    return true;
}

bool qCGameStreamer::AddInternalMasterLevel(qCResourceRef const& a_roRef, qIReadBinaryStream& a_roStream,
                                            qCStreamedGameLevel** a_ppEntry)
{
    qCStreamedGameLevel* const pEntry = StreamerNewEntry(a_roRef);
    // If the read fails, the links are not tried. After either failure the entry is unlinked, so
    // it can be destroyed directly.
    if (!pEntry->m_oLevel.LoadFromBinaryStream(a_roStream, &pEntry->m_oIdentifier, &pEntry->m_oLinks) ||
        !_AddInternalLevel(*pEntry))
    {
        _Destroy(pEntry);
        if (a_ppEntry)
            *a_ppEntry = nullptr;
        return false;
    }
    m_vMasterLevels.AddParam(a_roRef);
    if (a_ppEntry)
        *a_ppEntry = pEntry;
    return true;
}

qCStreamedGameLevel* qCGameStreamer::AddEditionMasterLevel()
{
    qCStreamerLoadContext oContext(*this);
    // The entry starts with a default key and no stream is read, so no links are followed and the
    // request has nothing that could fail.
    qCStreamedGameLevel* const pEntry = StreamerNewEntry(qCResourceRef());
    m_lEntries.AddFirst(*pEntry);
    m_vMasterLevels.AddParam(pEntry->m_oKey);
    _RaiseMasterCount(*pEntry);
    oContext.m_vpAdded.AddParam(pEntry);
    _ProcessPendingSceneActions(oContext);
    return pEntry;
}

void qCGameStreamer::RemoveEditionMasterLevel(qCStreamedGameLevel& a_roEntry)
{
    // The key is used before the release, because _RemoveInternalLevel may destroy the entry.
    m_vMasterLevels.FindAndRemove(a_roEntry.m_oKey);
    _RemoveInternalLevel(a_roEntry);
}

bool qCGameStreamer::AddManualLevel(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry, bool)
{
    // Makes a new entry without looking for one with the same reference; AddManualLevelIfNotExist
    // does that search. The reference does not join m_vMasterLevels, so RemoveAllMasterLevels does
    // not go through it and the entry needs its own RemoveManualLevel.
    qCStreamedGameLevel* const pEntry = StreamerNewEntry(a_roRef);
    pEntry->m_pResource = qCGameStream::Request(a_roRef, g_oGameStreamLibrary.GetDefaultRscRequest());
    if (!pEntry->m_oLevel.LoadFromGameStream(pEntry->m_pResource, &pEntry->m_oIdentifier, &pEntry->m_oLinks) ||
        !_AddInternalLevel(*pEntry))
    {
        _Destroy(pEntry);
        if (a_ppEntry)
            *a_ppEntry = nullptr;
        return false;
    }
    if (a_ppEntry)
        *a_ppEntry = pEntry;
    return true;
}

bool qCGameStreamer::AddManualLevelIfNotExist(qCResourceRef const& a_roRef, qCStreamedGameLevel** a_ppEntry, bool)
{
    qCStreamedGameLevel* const pEntry = FindLevel(a_roRef);
    if (!pEntry)
        return AddManualLevel(a_roRef, a_ppEntry);
    qCStreamerLoadContext oContext(*this);
    oContext.m_vpLoading.AddParam(pEntry);
    // The entry exists, but its links are counted once more for the new holder, so that one later
    // RemoveManualLevel takes back exactly this call's share.
    bool bOk = _LoadLevelDependencies(*pEntry, true, m_oRequest, oContext) || m_bTolerant;
    bOk = bOk && (_LoadLevelSiblings(*pEntry, m_oRequest, oContext) || m_bTolerant);
    oContext.m_vpLoading.Remove(oContext.m_vpLoading.GetLength() - 1);
    // Set even when the call then fails: the entry was there before, and the undo destroys only
    // what the request created.
    if (a_ppEntry)
        *a_ppEntry = pEntry;
    if (!bOk)
    {
        _UndoRequest(oContext);                 // a kept count would hold the levels for good
        return false;
    }
    _RaiseMasterCount(*pEntry);
    _ProcessPendingSceneActions(oContext);
    return true;
}

void qCGameStreamer::RemoveManualLevel(qCStreamedGameLevel& a_roEntry, bool) { _RemoveInternalLevel(a_roEntry); }

// ---------------------------------------------------------------- releasing

void qCGameStreamer::RemoveMasterLevel(qCResourceRef const& a_roRef, bool)
{
    if (qCStreamedGameLevel* const pEntry = FindLevel(a_roRef))
        RemoveMasterLevel(*pEntry);
}

void qCGameStreamer::RemoveMasterLevel(qCStreamedGameLevel& a_roEntry, bool)
{
    // The reference leaves the list first, as the entry that holds the key may be destroyed by the
    // next call.
    m_vMasterLevels.FindAndRemove(a_roEntry.m_oKey);
    _RemoveInternalLevel(a_roEntry);
}

void qCGameStreamer::RemoveAllMasterLevels()
{
    while (m_vMasterLevels.GetLength())
    {
        // A copy, because the removal below takes this element out of the vector. Each turn
        // removes at least one reference, whether or not its entry is found, so the loop ends.
        qCResourceRef const oRef = m_vMasterLevels[0];
        if (qCStreamedGameLevel* const pEntry = FindLevel(oRef))
            RemoveMasterLevel(*pEntry);
        else
            m_vMasterLevels.Remove(0);     // its entry is gone: the reference alone
    }
}

// Each batch of the replacement would post-register the whole scene, and a
// pass resolves every pointer again from its name against the scene of the
// moment: only the last pass decides what pointers resolve to, so one pass
// over the final scene replaces them all.
bool qCGameStreamer::ReplaceMasterLevels(qCTBuffer<qCResourceRef> const& a_rvRefs)
{
    ++m_uPostRegisterHold;
    // A copy of the old set, since the adds and removes below change m_vMasterLevels.
    qCTVector<qCResourceRef> const vOld = m_vMasterLevels;
    bool bOk = true;
    // Additions come before removals, so a level needed by both sets keeps a holder throughout and
    // is not reloaded. Going from A, B to B, C adds C, leaves B alone and then removes A. A failed
    // add skips the removals: the old masters stay, as do those added before the failure.
    for (unsigned int u = 0; bOk && u < a_rvRefs.GetLength(); ++u)
        if (!vOld.Find(a_rvRefs[u], nullptr) && !AddMasterLevel(a_rvRefs[u], nullptr, false))
            bOk = false;
    for (unsigned int u = 0; bOk && u < vOld.GetLength(); ++u)
        if (!a_rvRefs.Find(vOld[u], nullptr))
            RemoveMasterLevel(vOld[u]);
    // After a failure the pass still runs if a batch asked for one while it was held.
    _ReleasePostRegister(bOk);
    return bOk;
}

void qCGameStreamer::_ReleasePostRegister(bool a_bRunAnyway)
{
    bool const bRun = a_bRunAnyway || m_bPostRegisterHeld;
    // Replacements can nest, for example from a level callback. At a hold of 2 the inner call
    // lowers it to 1 and only notes that a pass is due; the outer call reaches 0 and runs it once.
    if (--m_uPostRegisterHold)
    {
        m_bPostRegisterHeld = bRun;             // the outer replacement runs it
        return;
    }
    // Cleared before the pass, so a request noted while it runs is not wiped afterwards.
    m_bPostRegisterHeld = false;
    if (bRun && m_pScene)
        m_pScene->_PostRegisterAllGo();
}

// The given level becomes the only master: all other listed masters are released.
bool qCGameStreamer::ReplaceMasterLevel(qCResourceRef const& a_roRef)
{
    qCTVector<qCResourceRef> vRefs;
    vRefs.AddParam(a_roRef);
    return ReplaceMasterLevels(vRefs);
}

void qCGameStreamer::_RemoveAndDelete(qCStreamedGameLevel& a_roEntry, qCStreamerLoadContext& a_roContext)
{
    if (a_roEntry.GetOwner() != &m_lEntries)
        return;                                 // already on its way out
    // While this is above zero, scene actions started by a listener do not post-register the
    // scene, which still holds the level that is leaving.
    ++m_uRemovalDepth;
    // Called while the entry is still linked, so a listener can still look it up.
    m_oLevelRemoving.Call(a_roEntry);
    m_lEntries.Remove(a_roEntry);
    // Only queued here. The callers go on to read the entry's links and keep it on their path, so
    // its memory has to last until _ProcessPendingSceneActions.
    a_roContext.m_vpRemoved.AddParam(&a_roEntry);
    // An entry that another request has added but not yet handed to the scene must not reach it
    // after this.
    for (unsigned int c = 0; c < m_vpContexts.GetLength(); ++c)
        m_vpContexts[c]->m_vpAdded.FindAndRemove(&a_roEntry);
    if (a_roEntry.m_oLevel.m_pScene)
        a_roEntry.m_oLevel.m_pScene->RemoveLevel(a_roEntry.m_oLevel);
    --m_uRemovalDepth;
}

void qCGameStreamer::_DecLevelSiblingRefs(qCStreamedGameLevel& a_roEntry, qCStreamerLoadContext& a_roContext)
{
    // A copy, because the removals below call listeners while the loop is still running.
    qCTVector<qCResourceUniqueId> const vSiblings = a_roEntry.m_oLinks.m_vSiblings;
    for (unsigned int u = 0; u < vSiblings.GetLength(); ++u)
    {
        qCStreamedGameLevel* const pSibling = FindLevel(vSiblings[u].m_oRef);
        // Absent when a tolerant load left the link out, or when the entry was already taken from
        // the list during this release.
        if (!pSibling)
            continue;
        StreamerLower(pSibling->m_uSiblingCount);
        if (!pSibling->IsReferenced())
            _RemoveAndDelete(*pSibling, a_roContext);
        if (StreamerOnStack(a_roContext.m_vpLoading, pSibling))
            continue;                           // the load cut the cycle here too
        a_roContext.m_vpLoading.AddParam(pSibling);
        // Mirrors the load of a sibling: its dependencies are released without the master flag,
        // and its own siblings are not followed. This also runs when the sibling was just removed,
        // since the counts it gave to its links must go back.
        _DecLevelDependencyRefs(*pSibling, false, a_roContext);
        a_roContext.m_vpLoading.Remove(a_roContext.m_vpLoading.GetLength() - 1);
    }
}

void qCGameStreamer::_DecLevelDependencyRefs(qCStreamedGameLevel& a_roEntry, bool a_bAsMaster,
                                             qCStreamerLoadContext& a_roContext)
{
    qCTVector<qCResourceUniqueId> const vDependencies = a_roEntry.m_oLinks.m_vDependencies;
    for (unsigned int u = 0; u < vDependencies.GetLength(); ++u)
    {
        qCStreamedGameLevel* const pDependency = FindLevel(vDependencies[u].m_oRef);
        if (!pDependency)
            continue;
        StreamerLower(pDependency->m_uDependencyCount);
        // Lowered only on a master's release, just as the load raised it only for a master. The
        // flag passes down unchanged so that both walks touch the same counters.
        if (a_bAsMaster)
            StreamerLower(pDependency->m_uDependencyFromMasterCount);
        if (!pDependency->IsReferenced())
            _RemoveAndDelete(*pDependency, a_roContext);
        // Tested after the lowering, because the load also counted the link that closed the cycle.
        // Testing first would leave that count behind and keep the entry loaded.
        if (StreamerOnStack(a_roContext.m_vpLoading, pDependency))
            continue;
        a_roContext.m_vpLoading.AddParam(pDependency);
        // Siblings are released along with dependencies here, since the load follows both for each
        // dependency.
        _DecLevelSiblingRefs(*pDependency, a_roContext);
        _DecLevelDependencyRefs(*pDependency, a_bAsMaster, a_roContext);
        a_roContext.m_vpLoading.Remove(a_roContext.m_vpLoading.GetLength() - 1);
    }
}

void qCGameStreamer::_RemoveInternalLevel(qCStreamedGameLevel& a_roEntry)
{
    // The step from 1 to 0 unmarks the level before it can leave the scene; an entry without a
    // master count is left as it is.
    if (a_roEntry.m_uMasterCount && --a_roEntry.m_uMasterCount == 0)
        a_roEntry.m_oLevel.SetMaster(false);
    qCStreamerLoadContext oContext(*this);
    // Even if this removes the entry, the walks below may read it, as destruction waits for the
    // scene actions. After the last call the reference may be dead.
    if (!a_roEntry.IsReferenced())
        _RemoveAndDelete(a_roEntry, oContext);
    oContext.m_vpLoading.AddParam(&a_roEntry);
    _DecLevelSiblingRefs(a_roEntry, oContext);
    // The flag is true because each path that ends in this release had loaded its dependencies as
    // a master.
    _DecLevelDependencyRefs(a_roEntry, true, oContext);
    oContext.m_vpLoading.Remove(oContext.m_vpLoading.GetLength() - 1);
    _ProcessPendingSceneActions(oContext);
}

// ------------------------------------------------------------ scene actions

void qCGameStreamer::_ProcessPendingSceneActions(qCStreamerLoadContext& a_roContext)
{
    if (a_roContext.m_vpAdded.GetLength())
    {
        // Raised in both branches that go on, to match the single decrement below. Requests
        // started by the callbacks nest inside this one, and only the outermost gets to the pass.
        ++m_uPendingDepth;
        // The length is read again on each turn, because a callback that removes a level strikes
        // it from this vector.
        for (unsigned int u = 0; u < a_roContext.m_vpAdded.GetLength(); ++u)
        {
            qCStreamedGameLevel& roEntry = *a_roContext.m_vpAdded[u];
            // The entry is struck from the other contexts before it is handed over, so that a
            // request further out does not give the same level to the scene again.
            for (unsigned int c = 0; c < m_vpContexts.GetLength(); ++c)
                if (m_vpContexts[c] != &a_roContext)
                    m_vpContexts[c]->m_vpAdded.FindAndRemove(&roEntry);
            if (m_pScene)
            {
                // The game is set first, so the level already knows it when the scene takes it in.
                roEntry.m_oLevel._SetGame(m_pScene->GetGame());
                m_pScene->AddLevel(roEntry.m_oLevel, false);
            }
            // Listeners are told even when there is no scene.
            m_oLevelAdded.Call(roEntry);
        }
    }
    else if (a_roContext.m_vpRemoved.GetLength() == 0)
        return;
    else
        ++m_uPendingDepth;
    a_roContext.m_vpAdded.Clear();
    // The removed entries have left the list and the scene by now, and no walk of this request
    // still reads them, so their memory can go.
    for (unsigned int u = 0; u < a_roContext.m_vpRemoved.GetLength(); ++u)
        _Destroy(a_roContext.m_vpRemoved[u]);
    a_roContext.m_vpRemoved.Clear();
    if (--m_uPendingDepth == 0 && m_uRemovalDepth == 0 && m_pScene)
    {
        // During a replacement the pass is only noted; _ReleasePostRegister runs it once the final
        // set of levels is in place.
        if (m_uPostRegisterHold)
            m_bPostRegisterHeld = true;
        else
            m_pScene->_PostRegisterAllGo();
    }
}

// ------------------------------------------------------------------- editor

void qCGameStreamer::AddToGameSceneWithDependencies(qCStreamedGameLevel& a_roEntry, qCGameScene& a_roScene,
                                                    bool a_bAsMaster)
{
    // Dependencies enter the scene before the level that needs them. These counts are recorded in
    // no context, so they are taken back by RemoveFromGameSceneWithDependencies and not by an
    // undo.
    for (unsigned int u = 0; u < a_roEntry.m_oLinks.m_vDependencies.GetLength(); ++u)
        if (qCStreamedGameLevel* const pDependency = FindLevel(a_roEntry.m_oLinks.m_vDependencies[u].m_oRef))
        {
            ++pDependency->m_uDependencyCount;
            if (pDependency != &a_roEntry)      // a level its own dependency would never end
                AddToGameSceneWithDependencies(*pDependency, a_roScene, false);
        }
    // A level reached by several paths is counted each time but added once.
    if (!a_roEntry.m_oLevel.m_pScene)
        a_roScene.AddLevel(a_roEntry.m_oLevel, false);
    // The recursion passes false, so only the outermost call can raise a master count, and the
    // scene is post-registered once, after all levels are in.
    if (a_bAsMaster)
    {
        _RaiseMasterCount(a_roEntry);
        a_roScene._PostRegisterAllGo();
    }
}

void qCGameStreamer::RemoveFromGameSceneWithDependencies(qCStreamedGameLevel& a_roEntry, qCGameScene& a_roScene)
{
    if (a_roEntry.m_uDependencyCount)
    {
        // The level leaves the scene on the step from 1 to 0, and only if no master holds it. The
        // entry itself stays in the list, and the master count is not changed here.
        if (--a_roEntry.m_uDependencyCount == 0 && a_roEntry.m_uMasterCount == 0 && a_roEntry.m_oLevel.m_pScene)
            a_roScene.RemoveLevel(a_roEntry.m_oLevel);
    }
    // The dependencies are walked even if the level stayed in the scene, because each add had
    // raised their counts once.
    for (unsigned int u = 0; u < a_roEntry.m_oLinks.m_vDependencies.GetLength(); ++u)
        if (qCStreamedGameLevel* const pDependency = FindLevel(a_roEntry.m_oLinks.m_vDependencies[u].m_oRef))
            if (pDependency != &a_roEntry)
                RemoveFromGameSceneWithDependencies(*pDependency, a_roScene);
}
