// Libraries and the library manager: requests, the default resource, the
// three lists and their flushes, reloads and hardware-context changes.
#include "Common/Resource/qLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Common/Kernel/qFile.h"
#include "Common/Resource/qArchiveManager.h"

// Goes up by one with each dynamic request, in _RequestResource.
unsigned int qILibrary::ms_uInternalUnnamedResourceCounter = 0;
qCLibraryManager g_oLibraryManager;

namespace
{
// The key under which each resource class holds its library: RegisterAllLibraries sets the value
// and ShutDown makes it null.
constexpr unsigned int c_uLibraryUserDataId = 5486157;

// Ids ignore the case of A-Z only, as their hashes do.
bool _qEqualsInsensitiveLibrary(qCTStr<char> const& a_rs1, qCTStr<char> const& a_rs2)
{
    unsigned int const uLength = a_rs1.GetLength();
    if (uLength != a_rs2.GetLength())
        return false;
    for (unsigned int u = 0; u < uLength; ++u)
    {
        unsigned char c1 = static_cast<unsigned char>(a_rs1.m_sz[u]);
        unsigned char c2 = static_cast<unsigned char>(a_rs2.m_sz[u]);
        if (c1 == c2)
            continue;
        // Only bytes that differ are folded. Bytes above 0x7F stay as they are, so accented
        // letters match only when they are the same bytes.
        c1 = c1 >= 'A' && c1 <= 'Z' ? static_cast<unsigned char>(c1 + ('a' - 'A')) : c1;
        c2 = c2 >= 'A' && c2 <= 'Z' ? static_cast<unsigned char>(c2 + ('a' - 'A')) : c2;
        if (c1 != c2)
            return false;
    }
    return true;
}

} // namespace

// Ids read eight bytes at a time, as little-endian words.
namespace qLibraryIdWords
{
// Multiplied by a byte value it puts that byte in all eight places: 0x20 * c_uOnes is
// 0x2020202020202020.
constexpr uint64_t c_uOnes = 0x0101010101010101ull;

// The a_uCount (at most 8) bytes at a_p, zeros after them; nothing past them is read.
inline uint64_t Load(char const* a_p, unsigned int a_uCount)
{
    uint64_t uWord = 0;
    if (a_uCount >= 8)
        std::memcpy(&uWord, a_p, 8);
    else if (a_uCount >= 4)
    {
        // Two overlapping halves: the bytes they share are the same.
        uint32_t uLow, uHigh;
        std::memcpy(&uLow, a_p, 4);
        std::memcpy(&uHigh, a_p + a_uCount - 4, 4);
        // For six bytes, uLow holds bytes 0 to 3 and uHigh bytes 2 to 5, moved up by 16 bits.
        // Bytes 2 and 3 arrive twice in the same place, so the OR leaves them right.
        uWord = uLow | static_cast<uint64_t>(uHigh) << (8 * (a_uCount - 4));
    }
    else if (a_uCount)
    {
        auto const Byte = [a_p](unsigned int a_u) { return static_cast<uint64_t>(static_cast<unsigned char>(a_p[a_u])); };
        // Covers one to three bytes without a loop: for three it takes bytes 0, 1 and 2, for two
        // bytes 0, 1 and 1 again, for one byte 0 three times at the same place. With a count of 0
        // nothing is read and the word is 0.
        uWord = Byte(0) | Byte(a_uCount / 2) << (8 * (a_uCount / 2)) | Byte(a_uCount - 1) << (8 * (a_uCount - 1));
    }
    return uWord;
}

// A-Z as a-z, every other byte as it is: a byte of A-Z (high bit clear, at
// least 'A', not past 'Z') gets bit 5.
inline uint64_t Fold(uint64_t a_uWord)
{
    // The high bit of each byte is removed so that the sums below cannot carry into the next byte:
    // the largest is 0x7F + 0x3F = 0xBE.
    uint64_t const uLow = a_uWord & (0x7F * c_uOnes);
    uint64_t const uFromA = uLow + (0x80 - 'A') * c_uOnes;
    uint64_t const uPastZ = uLow + (0x80 - 'Z' - 1) * c_uOnes;
    // The high bit of a sum says whether the byte reached the limit. 'M' is 0x4D: plus 0x3F gives
    // 0x8C, so it is at least 'A'; plus 0x25 gives 0x72, so it is not past 'Z'. ~a_uWord drops
    // bytes above 0x7F, such as 0xC1, whose lower bits look like 'A'.
    uint64_t const uUpper = uFromA & ~uPastZ & ~a_uWord & (0x80 * c_uOnes);
    // The mark 0x80 moved down by two is 0x20, the bit between the cases: 0x4D becomes 0x6D, 'm'.
    return a_uWord | uUpper >> 2;
}

// Whether a byte of the word is '\\'.
inline bool HasBackslash(uint64_t a_uWord)
{
    // Bytes equal to '\\' become zero, which turns the question into a search for a zero byte.
    uint64_t const u = a_uWord ^ ('\\' * c_uOnes);
    // Subtracting one from a zero byte borrows and sets its high bit. The borrow can also mark a
    // 0x01 byte just above a real match, so the result holds as yes or no for the word but not as
    // a position.
    return ((u - c_uOnes) & ~u & (0x80 * c_uOnes)) != 0;
}

// a_uLength bytes of each equal but for the case of A-Z.
inline bool EqualsFolded(char const* a_p1, char const* a_p2, unsigned int a_uLength)
{
    // Both texts must have at least a_uLength bytes. The last, shorter word is filled with zeros
    // in both, so the filling never makes a difference.
    for (unsigned int u = 0; u < a_uLength; u += 8)
    {
        unsigned int const uCount = a_uLength - u < 8 ? a_uLength - u : 8;
        uint64_t const u1 = Load(a_p1 + u, uCount);
        uint64_t const u2 = Load(a_p2 + u, uCount);
        // Words that are equal as they stand need no folding, the usual case for ids written the
        // same way.
        if (u1 != u2 && Fold(u1) != Fold(u2))
            return false;
    }
    return true;
}

inline bool EqualsFolded(qCTStr<char> const& a_rs1, qCTStr<char> const& a_rs2)
{
    return a_rs1.GetLength() == a_rs2.GetLength() && EqualsFolded(a_rs1.m_sz, a_rs2.m_sz, a_rs1.GetLength());
}

constexpr uint64_t c_uHashStart = 0x243F6A8885A308D3ull;

inline uint64_t Mix(uint64_t a_uHash, uint64_t a_uWord)
{
    // The multiplication carries changes only towards higher bits; the shift brings some of them
    // back down, where the index picks its slot.
    uint64_t const u = (a_uHash ^ a_uWord) * 0x9E3779B97F4A7C15ull;
    return u ^ (u >> 29);
}

// The archive id's words with bit 5 set in each byte: A-Z hash as a-z (other
// pairs may share a hash too; the ids themselves are compared on every hit).
inline uint64_t HashArchiveId(uint64_t a_uHash, qCTStr<char> const& a_rsId)
{
    unsigned int const uLength = a_rsId.GetLength();
    unsigned int u = 0;
    for (; u + 8 <= uLength; u += 8)
        a_uHash = Mix(a_uHash, Load(a_rsId.m_sz + u, 8) | 0x20 * c_uOnes);
    // Sets bit 5 only in the bytes that hold text: with three left the mask is 0x202020. With none
    // left the shift would be by 64, which is undefined, hence the separate 0.
    uint64_t const uMask = uLength - u ? (0x20 * c_uOnes) >> (8 * (8 - (uLength - u))) : 0;
    // A last word is always mixed in, even when no byte is left, and the length with it, so zeros
    // at the end of the word cannot pass for text.
    return Mix(a_uHash, (Load(a_rsId.m_sz + u, uLength - u) | uMask) ^ uLength);
}

// The stream id's words folded, each also given to a_rOnWord with its index
// (the last one, zeros after the text, may hold no character).
template <class OnWord>
inline uint64_t HashStreamId(uint64_t a_uHash, qCTStr<char> const& a_rsId, OnWord const& a_rOnWord)
{
    unsigned int const uLength = a_rsId.GetLength();
    unsigned int u = 0, uIndex = 0;
    for (; u + 8 <= uLength; u += 8, ++uIndex)
    {
        uint64_t const uWord = Fold(Load(a_rsId.m_sz + u, 8));
        a_rOnWord(uIndex, uWord);
        a_uHash = Mix(a_uHash, uWord);
    }
    // For an id of eight characters a_rOnWord is called twice: index 0 with the text, index 1 with
    // zero. One of 20 characters gives indexes 0 to 2, the last with four characters.
    uint64_t const uWord = Fold(Load(a_rsId.m_sz + u, uLength - u));
    a_rOnWord(uIndex, uWord);
    return Mix(a_uHash, uWord ^ uLength);
}

inline unsigned int Finish(uint64_t a_uHash)
{
    // Folds the upper half into the lower, so that all 64 bits count in the 32 that are kept.
    return static_cast<unsigned int>(a_uHash ^ (a_uHash >> 32));
}
} // namespace qLibraryIdWords

namespace
{
bool _qHasIds(qIResource const& a_rResource, qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
{
    // A resource without an entry, such as a dynamic one, has no ids and never matches.
    qCArchiveEntry const* const pEntry = a_rResource.m_pArchiveEntry;
    return pEntry && pEntry->m_pArchive && _qEqualsInsensitiveLibrary(pEntry->GetName(), a_rsStreamId)
        && _qEqualsInsensitiveLibrary(pEntry->m_pArchive->GetArchiveId(), a_rsArchiveId);
}

// The entry whose name ends with the file name at a '/' (or is the file name),
// archives and entries newest first.
qCArchiveEntry* _qFindEntryByFileName(qCTStr<char> const& a_rsFileName)
{
    unsigned int const uLength = a_rsFileName.GetLength();
    for (auto it = g_oArchiveManager.GetArchivesList().GetFirst(); !it.IsEnd(); it.Next())
        for (auto itEntry = it->GetResourcesList().GetFirst(); !itEntry.IsEnd(); itEntry.Next())
        {
            qCTString<char> const& rsName = itEntry->GetName();
            if (!rsName.EndsWithInsensitive(a_rsFileName))
                continue;
            // "Forest.ot" has 9 characters and "World/Forest.ot" 15, so the character at 15 - 9 -
            // 1 = 5 is looked at, a '/'. "DarkForest.ot" has a 'k' there and is passed over. The
            // equal length is tested first, because the index would fall below zero for it.
            if (rsName.GetLength() == uLength || rsName[rsName.GetLength() - uLength - 1] == '/')
                return &*itEntry;
        }
    return nullptr;
}
} // namespace

qILibrary::~qILibrary()
{
    _Unregister();
}

void qILibrary::ObjectRefCountReachedZero(qCRefCountObject& a_rObject)
{
    // Nothing is destroyed here: the resource moves to the pending list and FlushPendingResources
    // decides later. File resources whose policy is not 1 stay in their list with a count of 0,
    // where a new request can find them until a file flush. One already pending has another owner,
    // so neither branch moves it again.
    qIResource& rResource = static_cast<qIResource&>(a_rObject);
    if (rResource.GetOwner() == &m_lDynamicResources)
    {
        m_lDynamicResources.Remove(rResource);
        m_lPendingResources.AddFirst(rResource);
    }
    else if (rResource.GetOwner() == &m_lFileResources && rResource.m_uReleasePolicy == 1)
    {
        // Takes it out of the index too, so a request made before the flush loads the file anew
        // and does not find this one.
        _RemoveFileResource(rResource);
        m_lPendingResources.AddFirst(rResource);
    }
}

qIResource* qILibrary::FindResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest) const
{
    // One pass over the stream id hashes it, folds the characters a slot
    // holds in place and looks for a '\\'.
    static_assert(qCLibraryFileIndex::c_uInlineName == 3 * 8);
    uint64_t auStart[3] = {0, 0, 0};
    bool bBackslash = false;
    uint64_t const uArchiveHash = qLibraryIdWords::HashArchiveId(qLibraryIdWords::c_uHashStart, a_rRef.m_sArchiveId);
    // Has to give the same hash as _ComputeIdsHash for the same ids, otherwise resources that are
    // in the index would not be found.
    unsigned int uHash = qLibraryIdWords::Finish(
        qLibraryIdWords::HashStreamId(uArchiveHash, a_rRef.m_sStreamId, [&](unsigned int a_uIndex, uint64_t a_uWord) {
            // Only the first three words, 24 characters, are kept in a slot. Places a shorter id
            // does not reach stay zero, just as FoldStart leaves them.
            if (a_uIndex < 3)
                auStart[a_uIndex] = a_uWord;
            bBackslash |= qLibraryIdWords::HasBackslash(a_uWord);
        }));
    // The stream id is read with '\\' as '/': a copy only when it holds one.
    qCTString<char> sCopy;
    qCTStr<char> sStream(a_rRef.m_sStreamId);
    if (bBackslash)
    {
        sCopy = sStream;
        sCopy.Replace('\\', '/');
        sStream = sCopy;
        // The first hash was made with '\\' in the text, while resources are indexed under names
        // with '/'. Both the hash and the folded start must be made again from the copy.
        uHash = _ComputeIdsHash(a_rRef.m_sArchiveId, sStream);
        qCLibraryFileIndex::FoldStart(sStream, reinterpret_cast<char*>(auStart));
    }
    // The request is not part of the hash, so one file loaded under two requests has two slots of
    // the same hash, told apart here. Different ids can also share a hash, hence the full
    // comparison.
    return m_oFileIndex.Find(uHash, [&](qCLibraryFileIndex::qSSlot const& a_rSlot) {
        return a_rSlot.m_oRequest == a_rRequest && a_rSlot.m_pArchive
            && a_rSlot.HasStreamId(sStream, reinterpret_cast<char const*>(auStart))
            && qLibraryIdWords::EqualsFolded(a_rSlot.m_pArchive->GetArchiveId(), a_rRef.m_sArchiveId);
    });
}

// The stream id reaches here with '/' only.
unsigned int qILibrary::_ComputeIdsHash(qCTStr<char> const& a_rsArchiveId, qCTStr<char> const& a_rsStreamId)
{
    uint64_t const uHash = qLibraryIdWords::HashArchiveId(qLibraryIdWords::c_uHashStart, a_rsArchiveId);
    return qLibraryIdWords::Finish(qLibraryIdWords::HashStreamId(uHash, a_rsStreamId, [](unsigned int, uint64_t) {}));
}

void qILibrary::_AddFileResource(qIResource& a_roResource)
{
    // The list and the index must change together: requests are answered from the index, while
    // flushes and reloads walk the list.
    m_lFileResources.AddFirst(a_roResource);
    m_oFileIndex.Add(_ComputeIdsHash(a_roResource.GetArchiveId(), a_roResource.GetStreamId()), a_roResource);
}

void qILibrary::_RemoveFileResource(qIResource& a_roResource)
{
    m_lFileResources.Remove(a_roResource);
    // The hash is worked out again from the ids, so the resource must still have the archive entry
    // it was added with.
    m_oFileIndex.Remove(_ComputeIdsHash(a_roResource.GetArchiveId(), a_roResource.GetStreamId()), a_roResource);
}

// The file index.

void qCLibraryFileIndex::FoldStart(qCTStr<char> const& a_rsText, char* a_pOut)
{
    unsigned int const uLength = a_rsText.GetLength();
    for (unsigned int u = 0; u < c_uInlineName; u += 8)
    {
        // Fills all 24 bytes for any length. A text of 10 characters gives counts of 8, 2 and 0,
        // so the rest of the output is zero and can be compared with memcmp.
        unsigned int const uCount = u >= uLength ? 0 : uLength - u < 8 ? uLength - u : 8;
        uint64_t const uWord = qLibraryIdWords::Fold(qLibraryIdWords::Load(a_rsText.m_sz + u, uCount));
        std::memcpy(a_pOut + u, &uWord, 8);
    }
}

bool qCLibraryFileIndex::qSSlot::HasStreamId(qCTStr<char> const& a_rsStreamId, char const* a_pStart) const
{
    unsigned int const uLength = a_rsStreamId.GetLength();
    // The stored start is folded already, so a_pStart must be too, and must be filled with zeros
    // in the same way.
    if (m_uStreamLength != uLength || std::memcmp(m_acStreamStart, a_pStart, c_uInlineName) != 0)
        return false;
    // For an id of 30 characters the 24 at the start were settled by memcmp and only the last 6
    // are read from the entry's name.
    return uLength <= c_uInlineName
        || qLibraryIdWords::EqualsFolded(m_szStreamId + c_uInlineName, a_rsStreamId.m_sz + c_uInlineName,
                                         uLength - c_uInlineName);
}

void qCLibraryFileIndex::Add(unsigned int a_uHash, qIResource& a_roResource)
{
    // Keeps at least half of the slots free: with 16 slots the eighth resource still fits (16 > 16
    // is false) and the ninth doubles the table. A free slot must always exist, as it is what ends
    // the walks in _Place and Remove. An empty table grows here as well.
    if ((m_uCount + 1) * 2 > m_vSlots.GetLength())
        _Grow();
    qCArchiveEntry const* const pEntry = a_roResource.m_pArchiveEntry;
    qCTStr<char> const sStreamId = pEntry ? qCTStr<char>(pEntry->GetName()) : qCTStr<char>();
    qSSlot oSlot{};
    oSlot.m_uHash = a_uHash;
    // A later resource has the higher number, which _Place uses to put it before older ones of the
    // same hash.
    oSlot.m_uSequence = ++m_uSequence;
    oSlot.m_pResource = &a_roResource;
    oSlot.m_pArchive = pEntry ? pEntry->m_pArchive : nullptr;
    // Only the pointer is kept, so the entry and its name must stay where they are until the slot
    // is removed.
    oSlot.m_szStreamId = sStreamId.m_sz;
    oSlot.m_uStreamLength = sStreamId.GetLength();
    oSlot.m_oRequest = a_roResource.m_oRequest;
    FoldStart(sStreamId, oSlot.m_acStreamStart);
    _Place(oSlot);
    ++m_uCount;
}

// An older slot of the same hash gives its place to the newer one and moves
// on down the run; slots of one hash share a home, so each stays reachable.
// Removal only moves slots back in run order, which keeps this order.
void qCLibraryFileIndex::_Place(qSSlot a_oSlot)
{
    // The number of slots is a power of two, 16 and then doubled, so the mask keeps the low bits
    // of the hash and wraps the walk at the end.
    unsigned int const uMask = m_vSlots.GetLength() - 1;
    unsigned int u = a_oSlot.m_uHash & uMask;
    // Slots numbered 5 and 3 of one hash stand in that order. Placing number 6 swaps it with 5,
    // then 5 with 3, and 3 takes the next free slot, which gives 6, 5, 3.
    for (; m_vSlots[u].m_pResource; u = (u + 1) & uMask)
        if (m_vSlots[u].m_uHash == a_oSlot.m_uHash && m_vSlots[u].m_uSequence < a_oSlot.m_uSequence)
            std::swap(m_vSlots[u], a_oSlot);
    m_vSlots[u] = a_oSlot;
}

void qCLibraryFileIndex::_Grow()
{
    // A copy, since the table is cleared before the slots are placed again: a home depends on the
    // size. The slots keep their sequence numbers, so the newest comes first again whatever order
    // they are read in. m_uCount does not change.
    qCTVector<qSSlot> vOld(m_vSlots);
    unsigned int const uSize = m_vSlots.GetLength() ? m_vSlots.GetLength() * 2 : 16;
    m_vSlots.Clear();
    m_vSlots.SetLength(uSize, true);
    // A null m_pResource is what marks a slot as free, so every slot needs it before the first
    // _Place.
    for (unsigned int u = 0; u < uSize; ++u)
        m_vSlots[u] = qSSlot{};
    for (qSSlot const& rSlot : vOld)
        if (rSlot.m_pResource)
            _Place(rSlot);
}

void qCLibraryFileIndex::Remove(unsigned int a_uHash, qIResource const& a_roResource)
{
    // Without slots the mask below would wrap round to all ones and the walk would read outside
    // the table.
    if (m_vSlots.GetLength() == 0)
        return;
    unsigned int const uMask = m_vSlots.GetLength() - 1;
    unsigned int uHole = a_uHash & uMask;
    for (;; uHole = (uHole + 1) & uMask)
    {
        // A free slot ends the run, so the resource is not in the index and nothing changes. The
        // match is by address, because other resources may have the same ids.
        if (!m_vSlots[uHole].m_pResource)
            return;
        if (m_vSlots[uHole].m_pResource == &a_roResource)
            break;
    }
    // Later slots of the run move back into the hole unless their home lies
    // cyclically after it (then they are already as near home as they can be).
    for (unsigned int u = (uHole + 1) & uMask; m_vSlots[u].m_pResource; u = (u + 1) & uMask)
    {
        unsigned int const uHome = m_vSlots[u].m_uHash & uMask;
        // With the hole at 5, the slot at 7 stays if its home is 6 or 7 and moves back if its home
        // is 5 or earlier. Across the end of 16 slots, with the hole at 14, the slot at 1 stays
        // for the homes 15, 0 and 1.
        bool const bStays = uHole <= u ? (uHole < uHome && uHome <= u) : (uHole < uHome || uHome <= u);
        if (bStays)
            continue;
        m_vSlots[uHole] = m_vSlots[u];
        // The moved slot leaves a hole of its own, which the rest of the run may fill in turn.
        // Closing the run keeps a free slot from cutting off resources behind it.
        uHole = u;
    }
    m_vSlots[uHole] = qSSlot{};
    --m_uCount;
}

void qCLibraryFileIndex::Clear()
{
    // Leaves a table of length 0, which the next Add grows to 16 slots again. m_uSequence simply
    // goes on counting.
    m_vSlots.Clear();
    m_uCount = 0;
}

bool qILibrary::_UseCooking(qIResource const& a_roResource, qCRscRequest const& a_rRequest) const
{
    // Both sides must agree: the request must not rule cooking out and the resource must use it.
    return !a_rRequest.Has(qCRscRequest::c_uNoCooking) && a_roResource.UsesCooking();
}

namespace
{
qFResourceMissingHook s_pfResourceMissingHook = nullptr;
void* s_pResourceMissingContext = nullptr;

void _qNotifyResourceMissing(qCResourceRef const& a_rRef, qILibrary const& a_roLibrary)
{
    // An empty reference or one of the default archive asks for no file.
    if (s_pfResourceMissingHook && !a_rRef.IsEmpty() && !a_rRef.IsDefault())
        s_pfResourceMissingHook(a_rRef, a_roLibrary, s_pResourceMissingContext);
}
} // namespace

void qSetResourceMissingHook(qFResourceMissingHook a_pfHook, void* a_pContext)
{
    // There is one hook for all libraries; a new one replaces the last and null switches the calls
    // off. The context is handed back to it as given.
    s_pfResourceMissingHook = a_pfHook;
    s_pResourceMissingContext = a_pContext;
}

void qILibrary::_RequestResource(qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest, qCResourcePtr& a_rPtr,
                                 qIRscListenerNode* a_pNode)
{
    // Each dynamic request makes a new resource without a search, so two requests with the same
    // reference never share one.
    if (a_rRef.IsDynamic())
    {
        ++ms_uInternalUnnamedResourceCounter;
        qIResource& rResource = *_CreateResource();
        rResource.m_oRequest = a_rRequest;
        rResource.m_eLoadState = qIResource::Loaded;
        if (a_rRequest.Has(qCRscRequest::c_uInstall))
            rResource.InstallResource();
        // Put in its list before the pointer takes it, since ObjectRefCountReachedZero tells by
        // the owner list what to do when the last pointer goes.
        m_lDynamicResources.AddFirst(rResource);
        a_rPtr._Set(&rResource);
        return;
    }
    // An id ending in '/' names a folder, so it gets the default resource without any search.
    if (a_rRef.m_sStreamId.GetLength() != 0 && a_rRef.m_sStreamId.GetLast() == '/')
    {
        a_rPtr._Set(LoadAndReturnDefaultRessource());
        _qNotifyResourceMissing(a_rRef, *this);
        return;
    }
    // Loaded resources were checked when their entries were made.
    if (qIResource* const pFound = FindResource(a_rRef, a_rRequest))
    {
        a_rPtr._Set(pFound);
        // A resource that holds default content in place of its file is reported on each request,
        // not only on the first.
        if (pFound->m_bDefaultLoaded)
            _qNotifyResourceMissing(a_rRef, *this);
        return;
    }
    // Ids that would leave the root name no file.
    if (!a_rRef.HasSafePath())
    {
        a_rPtr._Set(LoadAndReturnDefaultRessource());
        _qNotifyResourceMissing(a_rRef, *this);
        return;
    }
    qCArchive* const pArchive = g_oArchiveManager.FindArchive(a_rRef.m_sArchiveId, true);
    // Finding the default archive counts as not finding the one asked for.
    if (!pArchive || pArchive == &qCArchiveManager::_GrabDefaultArchive())
    {
        a_rPtr._Set(LoadAndReturnDefaultRessource());
        _qNotifyResourceMissing(a_rRef, *this);
        return;
    }
    _RequestResource(*pArchive, a_rRef, a_rRequest, a_rPtr, a_pNode);
}

void qILibrary::_RequestResource(qCArchive& a_roArchive, qCResourceRef const& a_rRef, qCRscRequest const& a_rRequest,
                                 qCResourcePtr& a_rPtr, qIRscListenerNode*)
{
    qCTString<char> sStream(a_rRef.m_sStreamId);
    sStream.Replace('\\', '/');
    qCArchive* pArchive = &a_roArchive;
    qCArchiveEntry* pEntry = pArchive->FindEntry(sStream);
    // Override links are followed at most once per archive: a ring ends.
    for (unsigned int uSteps = g_oArchiveManager.GetArchivesCount(); !pEntry && pArchive->m_pNext && uSteps; --uSteps)
    {
        pArchive = pArchive->m_pNext;
        pEntry = pArchive->FindEntry(sStream);
    }
    if (!pEntry && a_rRequest.Has(qCRscRequest::c_uSearchAllArchives))
    {
        // FindLast gives the text from the last '/' on, so one character is skipped:
        // "World/Forest.ot" is searched as "Forest.ot". Without a '/' the whole name is used.
        qCTStr<char> const sLast = sStream.FindLast('/');
        pEntry = _qFindEntryByFileName(sLast.GetLength() ? sLast + 1u : qCTStr<char>(sStream));
    }
    // Noted before an entry is made below, so that a made-up entry leads to default content and
    // not to an attempt to load it.
    bool const bFound = pEntry != nullptr;
    if (!pEntry)
    {
        // A name no listing gave: its file may lie through a link of the
        // archive's folder, so it gets a source only inside the root.
        qCTString<char> sSource(pArchive->GetMainDirectory(), sStream.m_sz);
        if (!qPathStaysInside(sSource, g_sArchiveManagerResourceRootDirectory))
            sSource.Clear();
        // The entry gives the resource the ids it is indexed under. pArchive is by now the last
        // archive the link walk reached.
        pEntry = &pArchive->AddEntry(sSource, sStream);
    }

    qIResource& rResource = *_CreateResource();
    // Must be set before _AddFileResource, which hashes the ids the entry gives.
    rResource.m_pArchiveEntry = pEntry;
    rResource.m_oRequest = a_rRequest;
    bool bLoaded = false;
    if (bFound && rResource.LoadResource(_UseCooking(rResource, a_rRequest)))
    {
        rResource.m_eLoadState = qIResource::Loaded;
        bLoaded = true;
    }
    if (!bLoaded)
    {
        // The lock is held over the default content and the installation below, and is released
        // only after both.
        rResource.Lock();
        rResource.LoadDefault();
        rResource.m_bDefaultLoaded = true;
        rResource.InvalidateAllLockFlags();
    }
    _AddFileResource(rResource);
    if (a_rRequest.Has(qCRscRequest::c_uInstall))
        rResource.InstallResource();
    if (!bLoaded)
        rResource.Unlock();
    a_rPtr._Set(&rResource);
    // Comes last, so the hook runs when the resource is listed and the caller's pointer holds it.
    if (!bLoaded)
        _qNotifyResourceMissing(a_rRef, *this);
}

qIResource* qILibrary::LoadAndReturnDefaultRessource()
{
    // Made on the first need and then kept, one for each library. _UninstallUnloadDestroyResource
    // sets the pointer back to null when the resource goes, so the next call makes a new one.
    if (m_pDefaultResource)
        return m_pDefaultResource;
    qIResource& rResource = *_CreateResource();
    qCArchive& rDefault = qCArchiveManager::_GrabDefaultArchive();
    // All libraries use the same entry of the default archive; it may be there already from
    // another library.
    qCArchiveEntry* pEntry = rDefault.FindEntry(g_DefaultResourceId);
    if (!pEntry)
        pEntry = &rDefault.AddEntry(g_DefaultResourceId, g_DefaultResourceId);
    rResource.m_pArchiveEntry = pEntry;
    m_oDefaultRef.Set(rDefault.GetArchiveId(), g_DefaultResourceId);
    rResource.LoadDefault();
    rResource.InvalidateAllLockFlags();
    rResource.m_bDefaultLoaded = true;
    rResource.InstallResource();
    _AddFileResource(rResource);
    m_pDefaultResource = &rResource;
    return m_pDefaultResource;
}

bool qILibrary::FlushFileResource(qIResource& a_roResource)
{
    // Only a resource that nobody holds and that is in the file list is destroyed; one that is
    // pending belongs to the other flush.
    if (a_roResource.m_iRefCount != 0 || m_lFileResources.IsEmpty() || a_roResource.GetOwner() != &m_lFileResources)
        return false;
    _RemoveFileResource(a_roResource);
    _UninstallUnloadDestroyResource(a_roResource);
    return true;
}

unsigned int qILibrary::FlushFileResources()
{
    unsigned int uCount = 0;
    for (qIResource *p = m_lFileResources.GetFirst(), *pNext; !tResourceList::IsEnd(p); p = pNext)
    {
        // Read before the flush, which may destroy p and its link with it.
        pNext = p->GetNext();
        if (FlushFileResource(*p))
            ++uCount;
    }
    return uCount;
}

unsigned int qILibrary::FlushPendingResources()
{
    unsigned int uCount = 0;
    for (qIResource *p = m_lPendingResources.GetFirst(), *pNext; !tResourceList::IsEnd(p); p = pNext)
    {
        pNext = p->GetNext();
        // Each one leaves the pending list whatever its count; the count then decides between
        // destroying it and giving it back.
        m_lPendingResources.Remove(*p);
        if (p->m_iRefCount == 0)
        {
            _UninstallUnloadDestroyResource(*p);
            ++uCount;
        }
        // Held again through a pointer kept past its release: back to its list.
        else if (p->m_pArchiveEntry)
            _AddFileResource(*p);
        else
            m_lDynamicResources.AddFirst(*p);
    }
    return uCount;
}

void qILibrary::Clear()
{
    // The whole index goes first, so the resources below can be taken straight off the list
    // without removing a slot for each.
    m_oFileIndex.Clear();
    // Reference counts are not looked at here. Resources that become pending on the way are left
    // to the flush ClearAllLibraries runs afterwards.
    while (!m_lFileResources.IsEmpty())
        _UninstallUnloadDestroyResource(*m_lFileResources.RemoveFirst());
    while (!m_lDynamicResources.IsEmpty())
        _UninstallUnloadDestroyResource(*m_lDynamicResources.RemoveFirst());
}

void qILibrary::_UninstallUnloadDestroyResource(qIResource& a_roResource)
{
    // After a lost context the resource has been uninstalled already by HardwareContextLost, so
    // that is not done twice.
    if (a_roResource.m_uInstallState == 1 && !a_roResource.m_bContextLost)
        a_roResource.UninstallResource(false);
    // Otherwise LoadAndReturnDefaultRessource would go on handing out a destroyed resource.
    if (&a_roResource == m_pDefaultResource)
        m_pDefaultResource = nullptr;
    if (a_roResource.m_eLoadState == qIResource::Loaded || a_roResource.m_bDefaultLoaded)
        a_roResource.Unload();
    // The library lets go of the resource before it is destroyed; nothing may use a_roResource
    // after the next call.
    a_roResource.m_pLibrary = nullptr;
    _DestroyResource(a_roResource);
}

void qILibrary::ReloadResource(qCResourceRef const& a_rRef)
{
    // Resources are added at the front, so the newest one with these ids is met first and the walk
    // ends with it.
    for (qIResource* p = m_lFileResources.GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
        if (_qHasIds(*p, a_rRef.m_sArchiveId, a_rRef.m_sStreamId))
        {
            ReloadResource(*p);
            return;
        }
}

void qILibrary::ReloadResource(qIResource& a_roResource)
{
    // Listeners hear of it while the old content is still there, and hear again at the end when
    // the new one is in place.
    a_roResource._Notify(qCRscEvent::Unloading);
    // The three states are read before anything is taken down, as they decide which steps are done
    // again: a resource that was not installed is not installed afterwards either.
    bool const bDefault = a_roResource.m_bDefaultLoaded;
    bool const bLoaded = a_roResource.m_eLoadState == qIResource::Loaded;
    bool const bInstalled = a_roResource.m_uInstallState == 1;
    if (bInstalled)
        a_roResource.UninstallResource(false);
    if (bDefault || bLoaded)
    {
        a_roResource.Unload();
        if (a_roResource.LoadResource(_UseCooking(a_roResource, a_roResource.m_oRequest)))
            a_roResource.m_eLoadState = qIResource::Loaded;
        else
        {
            // A file that no longer loads leaves default content, so holders of the resource still
            // have something to use.
            a_roResource.LoadDefault();
            a_roResource.m_bDefaultLoaded = true;
        }
    }
    if (bInstalled)
        a_roResource.InstallResource();
    a_roResource._Notify(qCRscEvent::Reloaded);
}

void qILibrary::ReloadAll()
{
    // Resources on default content are passed over here; ReloadResource for a single one tries
    // their file again.
    for (qIResource* p = m_lFileResources.GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
        if (!p->m_bDefaultLoaded)
            ReloadResource(*p);
}

// Takes content away but leaves the resources in their list and index, so pointers to them stay
// valid. The ones touched are appended to a_rvOut, which is not cleared first and is meant for
// ReloadInstall. They must not be flushed in between, as the vector holds plain pointers.
void qILibrary::UninstallUnloadAll(qCTVector<qIResource*>& a_rvOut)
{
    for (qIResource* p = m_lFileResources.GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
    {
        if (p->m_bDefaultLoaded || p->m_eLoadState != qIResource::Loaded)
            continue;
        p->UninstallResource(false);
        p->Unload();
        p->m_eLoadState = qIResource::NotLoaded;
        a_rvOut.AddParam(p);
    }
}

void qILibrary::ReloadInstall(qCTVector<qIResource*> const& a_rvResources)
{
    for (qIResource* p : a_rvResources)
    {
        // A resource whose file no longer loads holds default content, as a new request would.
        if (p->LoadResource(_UseCooking(*p, p->m_oRequest)))
            p->m_eLoadState = qIResource::Loaded;
        else
        {
            p->LoadDefault();
            p->m_bDefaultLoaded = true;
        }
        p->InstallResource();
    }
}

void qILibrary::HardwareContextLost()
{
    // Only installed resources of the two lists are told; true marks the loss, where other callers
    // in this file pass false. Pending resources are not visited.
    for (tResourceList* pList : {&m_lFileResources, &m_lDynamicResources})
        for (qIResource* p = pList->GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
            if (p->m_uInstallState == 1)
                p->UninstallResource(true);
}

void qILibrary::HardwareContextRestored()
{
    qCArchive const* const pDefault = &qCArchiveManager::_GrabDefaultArchive();
    for (tResourceList* pList : {&m_lFileResources, &m_lDynamicResources})
        for (qIResource* p = pList->GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
        {
            // Dynamic resources have no entry and count as not from the default archive, so they
            // are reinstalled as well.
            bool const bDefaultArchive = p->m_pArchiveEntry && p->m_pArchiveEntry->m_pArchive == pDefault;
            if (p->m_bContextLost && !bDefaultArchive)
                p->ReinstallAfterHardwareContextRestored();
        }
}

void qILibrary::DumpCSV(qCTString<char>& a_rsOut) const
{
    qCTString<char> sInfo;
    for (qIResource* p = m_lFileResources.GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
    {
        unsigned int uRam = 0;
        unsigned int uVram = 0;
        p->EstimateMemorySize(uRam, uVram);
        p->DumpInfo(sInfo);
        // The temporary strings live until the end of the whole statement, so their m_sz pointers
        // are valid during the call.
        a_rsOut.AddPrint("FILE;%s;%s/%s;%d;%u;%u;%s;\n", GetResourceMetaClass()->GetLabel().m_sz,
                         qCTString<char>(p->GetArchiveId()).m_sz, qCTString<char>(p->GetStreamId()).m_sz,
                         p->m_iRefCount, uRam, uVram, sInfo.m_sz);
    }
    for (qIResource* p = m_lDynamicResources.GetFirst(); !tResourceList::IsEnd(p); p = p->GetNext())
    {
        unsigned int uRam = 0;
        unsigned int uVram = 0;
        p->EstimateMemorySize(uRam, uVram);
        p->DumpInfo(sInfo);
        // The path column stays empty for a dynamic resource, but its semicolon is written so that
        // the later columns line up with the header from DumpAllLibrariesCSV.
        a_rsOut.AddPrint("DYNA;%s;;%d;%u;%u;%s;\n", GetResourceMetaClass()->GetLabel().m_sz, p->m_iRefCount, uRam,
                         uVram, sInfo.m_sz);
    }
}

void qILibrary::_InstallResourceNow(qIResource& a_roResource)
{
    // When the content cannot be installed it is replaced by default content, which is then
    // installed in its place.
    if (a_roResource.InstallResource())
        return;
    a_roResource.Unload();
    a_roResource.LoadDefault();
    a_roResource.m_bDefaultLoaded = true;
    a_roResource.InstallResource();
}

// The manager.

int qCompareLibPrio(qILibrary* const& a_rp1, qILibrary* const& a_rp2)
{
    // Compares and does not subtract, which would wrap for unsigned numbers: 1 - 2 is a huge
    // value, not -1. Lower numbers come first.
    return a_rp1->m_uPriority < a_rp2->m_uPriority ? -1 : a_rp1->m_uPriority > a_rp2->m_uPriority ? 1 : 0;
}

void qCLibraryManager::Init(qCArchiveManager* a_pArchiveManager)
{
    m_pArchiveManager = a_pArchiveManager;
    RegisterAllLibraries();
}

void qCLibraryManager::RegisterAllLibraries()
{
    // May be called again: the list is rebuilt, and a class that already has its user data gets
    // only a new value, not a second item.
    m_vpLibraries.Clear();
    qCTNodeList<qILibrary, 0>* const pList = qCTGlobalListNode<qILibrary, 0>::GetGlobalList();
    for (qILibrary* p = pList ? pList->GetFirst() : nullptr; p && !qCTNodeList<qILibrary, 0>::IsEnd(p); p = p->GetNext())
    {
        m_vpLibraries.AddParam(p);
        qIMetaClass& rClass = *p->GetResourceMetaClass();
        if (auto* const pData = static_cast<qCTMetaItemUserData<qILibrary*>*>(rClass.FindUserData(c_uLibraryUserDataId)))
            pData->m_tValue = p;
        else
            rClass.AddUserData(*new qCTMetaItemUserData<qILibrary*>(c_uLibraryUserDataId, p));
    }
    // Stable: libraries of one priority keep the list's order.
    qILibrary** const ppData = m_vpLibraries.GetData();
    std::stable_sort(ppData, ppData + m_vpLibraries.GetLength(),
                     [](qILibrary* a_p1, qILibrary* a_p2) { return qCompareLibPrio(a_p1, a_p2) < 0; });
}

qILibrary* qCLibraryManager::FindLibrary(qIMetaClass const& a_roClass) const
{
    // Only the very same class matches; a class derived from a library's resource class does not
    // find that library.
    for (qILibrary* p : m_vpLibraries)
        if (p->GetResourceMetaClass() == &a_roClass)
            return p;
    return nullptr;
}

unsigned int qCLibraryManager::FlushPendingResources(bool a_bRepeat)
{
    unsigned int uTotal = 0;
    // Destroying a resource can release the last pointer to another one, maybe in a library this
    // pass has already visited. The passes go on until one destroys nothing, unless a single pass
    // was asked for.
    for (;;)
    {
        unsigned int uPass = 0;
        for (qILibrary* p : m_vpLibraries)
            uPass += p->FlushPendingResources();
        uTotal += uPass;
        if (!a_bRepeat || uPass == 0)
            return uTotal;
    }
}

void qCLibraryManager::PreGameUpdate()
{
    qILibrary::ProcessPendingAsyncInstalls();
    qILibrary::ProcessPendingAsyncNotifs();
}

unsigned int qCLibraryManager::ForceFlushDynamicAndFileResources()
{
    unsigned int uTotal = 0;
    for (;;)
    {
        unsigned int uPass = 0;
        for (qILibrary* p : m_vpLibraries)
        {
            // File resources first, then the pending ones, until a pass destroys nothing.
            // Resources still held by someone stay.
            uPass += p->FlushFileResources();
            uPass += p->FlushPendingResources();
        }
        uTotal += uPass;
        if (uPass == 0)
            return uTotal;
    }
}

unsigned int qCLibraryManager::CountFileResources() const
{
    unsigned int uCount = 0;
    // Pending resources are in neither of the two counted lists, so they do not appear in either
    // number.
    for (qILibrary* p : m_vpLibraries)
        uCount += p->m_lFileResources.GetLength();
    return uCount;
}

unsigned int qCLibraryManager::CountDynamicResources() const
{
    unsigned int uCount = 0;
    for (qILibrary* p : m_vpLibraries)
        uCount += p->m_lDynamicResources.GetLength();
    return uCount;
}

void qCLibraryManager::ReloadResource(qCResourceRef const& a_rRef)
{
    // Each library is asked, since the same ids may be loaded by several of them as different
    // kinds of resource.
    for (qILibrary* p : m_vpLibraries)
        p->ReloadResource(a_rRef);
}

void qCLibraryManager::ReloadResourceAll()
{
    for (qILibrary* p : m_vpLibraries)
        p->ReloadAll();
}

void qCLibraryManager::DumpAllLibraries(bool a_b)
{
    for (qILibrary* p : m_vpLibraries)
        p->Dump(a_b);
}

void qCLibraryManager::DumpAllLibrariesCSV(qCTString<char>& a_rsOut) const
{
    // These seven columns are the order in which DumpCSV prints its values; a change in one needs
    // the same change in the other.
    a_rsOut._AddStr("F/D;Type;Path;Refs;Ram;VRam;Info;\n"_qs);
    for (qILibrary* p : m_vpLibraries)
        p->DumpCSV(a_rsOut);
}

void qCLibraryManager::HardwareContextLost(EHardwareRessourceContext::Type a_eKind)
{
    for (qILibrary* p : m_vpLibraries)
        if (p->m_eHardwareContext == a_eKind)
            p->HardwareContextLost();
}

void qCLibraryManager::HardwareContextRestored(EHardwareRessourceContext::Type a_eKind)
{
    for (qILibrary* p : m_vpLibraries)
        if (p->m_eHardwareContext == a_eKind)
            p->HardwareContextRestored();
}

void qCLibraryManager::ShutDown()
{
    // Runs while the libraries are still registered. It empties m_vpLibraries, which is why the
    // loop below goes through the global list instead.
    ClearAllLibraries();
    // The libraries outlive the manager: their classes forget them, so a
    // request after shut-down holds nothing, as one before Init does.
    qCTNodeList<qILibrary, 0>* const pList = qCTGlobalListNode<qILibrary, 0>::GetGlobalList();
    for (qILibrary* p = pList ? pList->GetFirst() : nullptr; p && !qCTNodeList<qILibrary, 0>::IsEnd(p); p = p->GetNext())
        if (auto* const pData = static_cast<qCTMetaItemUserData<qILibrary*>*>(p->GetResourceMetaClass()->FindUserData(c_uLibraryUserDataId)))
            pData->m_tValue = nullptr;
    m_pArchiveManager = nullptr;
}

void qCLibraryManager::ClearAllLibraries()
{
    // The first flush destroys what nobody holds, in the order the pointers release it. Clear then
    // destroys the rest whatever its count, which can push further resources to the pending lists,
    // and the second flush takes those.
    ForceFlushDynamicAndFileResources();
    for (qILibrary* p : m_vpLibraries)
        p->Clear();
    ForceFlushDynamicAndFileResources();
    // Must come last, as the flushes and the loop above go through this list.
    m_vpLibraries.Clear();
}
