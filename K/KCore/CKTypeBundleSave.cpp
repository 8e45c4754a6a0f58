// Writing class and object blocks with patched placeholders.
#include "K/KCore/CKTypeBundleSave.h"

#include <cstdlib>
#include <new>

#include "K/KCore/IKFile.h"

// Writes objects as nested type, class and object blocks. AddInstance and AddGuidObject first
// collect the objects of a class and fix their handles, so SetClass has to come before them;
// SaveAllIDs then writes the blocks for the level or one stream. As end offsets and counts are not
// known in advance, each block pushes the position of a zero placeholder on this shared stack, and
// closing patches the newest one, so opening and closing must nest strictly.
int32_t g_ai32WriteStack[c_iKWriteStackSize];
uint8_t g_ui8WriteStackDepth = 0;

bool KPushPlaceholder(IKFile* a_pFile, unsigned a_uBytes)
{
    static constexpr uint32_t c_u32Zero = 0;
    // The depth is a uint8_t: stopping at 255 keeps it from wrapping to 0.
    if (g_ui8WriteStackDepth >= c_iKWriteStackSize - 1)
    {
        return false;
    }
    // Pushed before the write, so a failed write leaves its entry behind until SaveAllIDs restores
    // the depth. The zero has four bytes, so a_uBytes may not exceed 4.
    g_ai32WriteStack[g_ui8WriteStackDepth++] = a_pFile->Tell();
    return a_pFile->Write(&c_u32Zero, a_uBytes) == a_uBytes;
}

bool KPatchPlaceholder(IKFile* a_pFile, uint32_t a_u32Value, unsigned a_uBytes)
{
    if (g_ui8WriteStackDepth == 0)
    {
        return false;
    }
    // For a placeholder at 100 and a writer at 180, the value goes to 100 and the file returns to
    // 180. The entry is popped even if a seek or write then fails.
    int32_t i32At = g_ai32WriteStack[--g_ui8WriteStackDepth];
    int iBack = a_pFile->Tell();
    // Little-endian either way: the low bytes of the value.
    return a_pFile->Seek(i32At, IKFile::eSeekBegin) == 0 && a_pFile->Write(&a_u32Value, a_uBytes) == a_uBytes &&
           a_pFile->Seek(iBack, IKFile::eSeekBegin) == 0;
}

bool KPatchEndOffset(IKFile* a_pFile)
{
    // The position is taken before the patch moves the file. It is absolute: a placeholder at 100
    // followed by 20 bytes of data receives 124, as KLoadObjectBlock expects.
    return KPatchPlaceholder(a_pFile, static_cast<uint32_t>(a_pFile->Tell()), 4);
}

CKIDBundleSave::~CKIDBundleSave()
{
    // The map owns the bundles; the two lists hold the same pointers, so only their arrays are
    // freed. The objects themselves are left alone.
    m_Map.ForEach([](IKSerializable const*, CKHandleBundle* a_pBundle) { delete a_pBundle; });
    m_Map.Clear();
    std::free(m_ppGuidObjects);
    std::free(m_ppInstances);
}

void CKIDBundleSave::SetClass(unsigned a_uType, unsigned a_uId, uint8_t a_u8Mode)
{
    // Type 3 with id 2 gives 3 + 128 = 131. A type of 64 or more would run into the id, and an id
    // of 2048 or more into the instance index at bit 17.
    m_u32Class = a_uType + (a_uId << 6);
    m_u8Mode = a_u8Mode;
}

CKHandleBundle* CKIDBundleSave::Add(IKSerializable* a_pObject, int8_t a_i8Stream, uint32_t a_u32Index,
                                    CKHandleBundle**& a_rppList, uint32_t a_u32ListCount)
{
    // The index has 15 bits, so 0x8000 << 17 would drop out of the handle. One map serves
    // instances and GUID objects, so an object can be in only one of the two lists.
    if (!a_pObject || Find(a_pObject) || a_u32Index > 0x7FFF)
    {
        return nullptr;
    }
    auto** ppList = static_cast<CKHandleBundle**>(std::realloc(a_rppList, (a_u32ListCount + 1) * sizeof(CKHandleBundle*)));
    if (!ppList)
    {
        return nullptr;
    }
    // Stored at once, because realloc may have moved the list. If a later step fails, the list
    // merely has a spare slot, as the caller raises its count only on success.
    a_rppList = ppList;
    auto* pBundle = new (std::nothrow) CKHandleBundle{m_u32Class + (a_u32Index << 17), a_pObject, a_i8Stream};
    if (!pBundle || !m_Map.Insert(a_pObject, pBundle))
    {
        delete pBundle;
        return nullptr;
    }
    a_rppList[a_u32ListCount] = pBundle;
    return pBundle;
}

CKHandleBundle* CKIDBundleSave::AddInstance(IKSerializable* a_pObject, int8_t a_i8Stream)
{
    uint32_t u32Index = static_cast<uint32_t>(m_i16LevelCount);
    // Stream instances follow the level's: a level instance after them would share an index.
    if (a_i8Stream < 0 && m_i8LastStream >= 0)
    {
        return nullptr;
    }
    if (a_i8Stream >= 0)
    {
        // In mode 1 a late addition to an earlier stream would shift the indices already given to
        // the streams after it.
        if (m_u8Mode == 1 && a_i8Stream < m_i8LastStream)
        {
            return nullptr;
        }
        // With 10 level instances and streams 0 and 1 holding 4 and 3, the next object of stream 1
        // gets 10 + 4 + 3 = 17 in mode 1, and 10 + 3 = 13 in mode 2, where streams overlap.
        for (int s = 0; m_u8Mode == 1 && s < a_i8Stream; ++s)
        {
            u32Index += static_cast<uint32_t>(m_ai16StreamCounts[s]);
        }
        u32Index += static_cast<uint32_t>(m_ai16StreamCounts[int(a_i8Stream)]);
    }
    CKHandleBundle* pBundle = Add(a_pObject, a_i8Stream, u32Index, m_ppInstances, m_u32InstanceCount);
    if (pBundle)
    {
        ++m_u32InstanceCount;
        ++(a_i8Stream < 0 ? m_i16LevelCount : m_ai16StreamCounts[int(a_i8Stream)]);
        // Keeps the highest stream so far, since outside mode 1 a lower one may follow.
        m_i8LastStream = a_i8Stream > m_i8LastStream ? a_i8Stream : m_i8LastStream;
    }
    return pBundle;
}

CKHandleBundle* CKIDBundleSave::AddGuidObject(IKSerializable* a_pObject)
{
    // GUID objects are numbered from 0 in their own list, independently of the instances.
    CKHandleBundle* pBundle =
        Add(a_pObject, -1, static_cast<uint32_t>(m_i16GuidObjectCount), m_ppGuidObjects, uint32_t(m_i16GuidObjectCount));
    if (pBundle)
    {
        ++m_i16GuidObjectCount;
    }
    return pBundle;
}

CKHandleBundle* CKIDBundleSave::Find(IKSerializable const* a_pObject) const
{
    CKHandleBundle* const* ppBundle = m_Map.Find(a_pObject);
    return ppBundle ? *ppBundle : nullptr;
}

void CKIDBundleSave::Sort()
{
    if (m_u32InstanceCount < 2)
    {
        return;
    }
    // Streams that share slots have equal indices, and qsort leaves their order open. That does no
    // harm, because SaveAllInstances picks out one stream, whose own indices differ.
    std::qsort(m_ppInstances, m_u32InstanceCount, sizeof(CKHandleBundle*), [](void const* a, void const* b) {
        uint32_t u32A = (*static_cast<CKHandleBundle* const*>(a))->Index();
        uint32_t u32B = (*static_cast<CKHandleBundle* const*>(b))->Index();
        return u32A < u32B ? -1 : u32A > u32B ? 1 : 0;
    });
}

bool CKIDBundleSave::SaveInstance(CKHandleBundle* a_pBundle, IKFile* a_pFile)
{
    // The object's Save must close every placeholder it opens, or the end offset would be patched
    // into the wrong place.
    return KPushPlaceholder(a_pFile, 4) && a_pBundle->m_pObject->Save(a_pFile, eSerializationLevel) == 1 &&
           KPatchEndOffset(a_pFile);
}

bool CKIDBundleSave::SaveAllInstances(IKFile* a_pFile, char a_cStream, bool* a_pbFailed)
{
    bool bLevel = a_cStream < 0;
    int32_t i32Count = bLevel ? m_i16LevelCount + m_i16GuidObjectCount : m_ai16StreamCounts[int(a_cStream)];
    if (i32Count == 0)
    {
        // Nothing has been written yet, and a_pbFailed stays untouched: an empty class is not an
        // error.
        return false;
    }
    bool bOk = KPushPlaceholder(a_pFile, 4);
    if (m_u8Mode != 0)
    {
        uint16_t u16First = 0;
        if (bLevel)
        {
            auto u16Guid = static_cast<uint16_t>(m_i16GuidObjectCount);
            bOk = bOk && a_pFile->Write(&u16Guid, 2) == 2;
            for (int i = 0; bOk && i < m_i16GuidObjectCount; ++i)
            {
                bOk = SaveInstance(m_ppGuidObjects[i], a_pFile);
            }
        }
        else
        {
            // The same sum as in AddInstance: with 10 level instances and 4 in stream 0, stream 1
            // starts at 14 in mode 1 and at 10 in mode 2. A level block writes 0.
            int32_t i32First = m_i16LevelCount;
            for (int s = 0; m_u8Mode == 1 && s < a_cStream; ++s)
            {
                i32First += m_ai16StreamCounts[s];
            }
            u16First = static_cast<uint16_t>(i32First);
        }
        bOk = bOk && a_pFile->Write(&u16First, 2) == 2;
    }
    bool bWritten = false;
    // The loader puts the i-th object of the block at first index + i, so the objects of one
    // stream must stand in the list in index order.
    for (uint32_t i = 0; bOk && i < m_u32InstanceCount; ++i)
    {
        if (m_ppInstances[i]->m_i8Stream == a_cStream)
        {
            bOk = SaveInstance(m_ppInstances[i], a_pFile);
            bWritten = true;
        }
    }
    bOk = bOk && KPatchEndOffset(a_pFile);
    if (a_pbFailed && !bOk)
    {
        *a_pbFailed = true;
    }
    // False means either empty or failed; only a_pbFailed tells them apart.
    return bOk && (bWritten || (bLevel && m_i16GuidObjectCount != 0));
}

bool CKTypeBundleSave::Allocate(uint32_t a_u32Count)
{
    // The old entries go first, and with them every handle bundle they gave out. A count of 0
    // leaves no array and still succeeds.
    delete[] m_pIDBundles;
    m_pIDBundles = a_u32Count ? new (std::nothrow) CKIDBundleSave[a_u32Count] : nullptr;
    m_u32Count = m_pIDBundles ? a_u32Count : 0;
    return m_pIDBundles || a_u32Count == 0;
}

bool CKTypeBundleSave::WriteTypeChunk(IKFile* a_pFile)
{
    return KPushPlaceholder(a_pFile, 2) && KPushPlaceholder(a_pFile, 4);
}

int CKTypeBundleSave::SaveAllIDs(IKFile* a_pFile, char a_cStream)
{
    m_u16Written = 0;
    // Remembered so that a failure in any nested block can drop its leftovers while keeping the
    // entries the caller had pushed before.
    uint8_t u8Depth = g_ui8WriteStackDepth;
    bool bFailed = !WriteTypeChunk(a_pFile);
    for (uint32_t i = 0; !bFailed && i < m_u32Count; ++i)
    {
        // Only classes that wrote something are counted: three entries with an empty one in the
        // middle give 2.
        m_u16Written = static_cast<uint16_t>(m_u16Written + (m_pIDBundles[i].SaveAllInstances(a_pFile, a_cStream, &bFailed) ? 1 : 0));
    }
    // The end offset was pushed last: it comes off first.
    bFailed = bFailed || !KPatchEndOffset(a_pFile) || !KPatchPlaceholder(a_pFile, m_u16Written, 2);
    if (bFailed)
    {
        g_ui8WriteStackDepth = u8Depth;  // what a failed write pushed is dropped
    }
    return bFailed ? 0 : 1;
}
