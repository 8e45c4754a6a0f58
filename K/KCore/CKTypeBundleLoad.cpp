// Reading, post-loading and destroying the class blocks of a level or stream.
#include "K/KCore/CKTypeBundleLoad.h"

#include <cstdlib>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Reads the objects of a level or stream from nested blocks, and later post-loads and destroys
// them. CKTypeBundleLoad walks its class entries and hands each to CKIDBundleLoad, which reads its
// objects through KLoadObjectBlock; a negative stream number means the level. The caller's
// a_rLoaded rises with objects read in the array modes and falls as a stream is destroyed. The
// load must come first: it sets m_bBlockRead for the post-load, and m_ui16FirstIndex and
// m_ui16StreamLoaded for the stream's destruction.
bool KLoadObjectBlock(IKFile* a_pFile, IKSerializable* a_pObject, ESerializationType a_eType)
{
    uint32_t u32End = 0;
    if (!a_pObject || !KFileReadExact(a_pFile, &u32End, sizeof u32End))
    {
        return false;
    }
    int64_t i64Start = a_pFile->Tell();
    // The end is an absolute offset: if it was read at 100, the data starts at 104 and the end may
    // be 104, an empty block, up to the file length.
    if (u32End < i64Start || u32End > static_cast<uint64_t>(a_pFile->GetFileLength()))
    {
        return false;
    }
    ++g_ui8ReadStackDepth;
    int iLoaded = a_pObject->Load(a_pFile, a_eType);
    // Lowered before the result is looked at, so a failed Load leaves the depth balanced too.
    --g_ui8ReadStackDepth;
    int64_t i64At = a_pFile->Tell();
    // With an end of 200, an object that stopped at 180 is followed by a seek to 200, while one
    // that stopped at 204 fails.
    return iLoaded == 1 && !a_pFile->HasReadError() && i64At <= static_cast<int64_t>(u32End) &&
           (i64At == u32End || a_pFile->Seek(static_cast<int>(u32End), IKFile::eSeekBegin) == 0);
}

IKSerializable* CKIDBundleLoad::Instance(uint32_t a_uIndex) const
{
    if (m_ui8Mode != 0)
    {
        return ArrayInstance(a_uIndex);
    }
    // With exactly one level instance m_pInstances is the object itself; with another count it is
    // a list of pointers. Release draws the same line, so the two must change together.
    if (m_ui16LevelCount == 1)
    {
        return a_uIndex == 0 ? static_cast<IKSerializable*>(m_pInstances) : nullptr;
    }
    auto** ppList = reinterpret_cast<IKSerializable**>(m_pInstances);
    return ppList && a_uIndex < m_ui16LevelCount ? ppList[a_uIndex] : nullptr;
}

int CKIDBundleLoad::LoadAllInstances(CKLoadingManager*, IKFile* a_pFile, ESerializationType a_eType, char a_cStream,
                                     int& a_rLoaded)
{
    // The count sits in the handle's top 15 bits: 0x00060000 >> 17 gives 3.
    uint32_t n = HandleCount();
    if (m_ui8Mode == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (g_bBreakAsked)
            {
                return -1;
            }
            if (!KLoadObjectBlock(a_pFile, Instance(i), a_eType))
            {
                return -2;
            }
        }
        // The result counts classes, not objects: three objects read still give 1, which
        // LoadAllIDs adds up against the class count it expects.
        return n == 0 ? 0 : 1;
    }
    bool bGuidObjects = false;
    // A level block of an array class holds the GUID object count, those objects, the first index
    // and then the array objects. A stream block begins at the first index.
    if (a_cStream < 0)
    {
        uint16_t u16Count = 0;
        if (!KFileReadExact(a_pFile, &u16Count, sizeof u16Count) || u16Count != m_ui16GuidObjectCount)
        {
            return -2;  // the block's GUID objects are the table's
        }
        for (uint32_t i = 0; i < m_ui16GuidObjectCount; ++i)
        {
            if (g_bBreakAsked)
            {
                return -1;
            }
            if (!KLoadObjectBlock(a_pFile, m_ppGuidObjects[i], a_eType))
            {
                return -2;
            }
            ++a_rLoaded;
        }
        bGuidObjects = m_ui16GuidObjectCount != 0;
    }
    // The level's objects are the array's first ones: only those does the
    // level's unload destroy, so a level block may not reach past them.
    uint32_t const uLimit = a_cStream < 0 ? m_ui16LevelCount : m_ui16CreateCount;
    // Read even when n is 0, since a level block with only GUID objects carries the index too.
    // With a limit of 10, a first index of 8 and 3 objects would reach 11 and is refused. The
    // index is kept in the entry because post-load and destruction start from it.
    if (!KFileReadExact(a_pFile, &m_ui16FirstIndex, sizeof m_ui16FirstIndex) || uint32_t(m_ui16FirstIndex) + n > uLimit)
    {
        return -2;
    }
    if (n == 0)
    {
        return bGuidObjects ? 1 : 0;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        if (g_bBreakAsked)
        {
            return -1;
        }
        if (!KLoadObjectBlock(a_pFile, ArrayInstance(m_ui16FirstIndex + i), a_eType))
        {
            return -2;
        }
        ++a_rLoaded;
        if (a_cStream >= 0)
        {
            // Counted object by object, so a break after two of five leaves 2 here and the unload
            // destroys just those.
            ++m_ui16StreamLoaded;
        }
    }
    return 1;
}

bool CKIDBundleLoad::PostLoadAllInstances(ESerializationType a_eType, char a_cStream)
{
    bool bOk = true;
    uint32_t n = HandleCount();
    if (m_ui8Mode == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            // The call stands before the && so that the remaining objects are still post-loaded
            // after one has failed.
            bOk = Instance(i)->PostLoad(a_eType) == 1 && bOk;
        }
        return bOk;
    }
    if (a_cStream < 0)
    {
        for (uint32_t i = 0; i < m_ui16GuidObjectCount; ++i)
        {
            bOk = m_ppGuidObjects[i]->PostLoad(a_eType) == 1 && bOk;
        }
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        bOk = ArrayInstance(m_ui16FirstIndex + i)->PostLoad(a_eType) == 1 && bOk;
    }
    return bOk;
}

void CKIDBundleLoad::DestroyAllInstances(char a_cStream, int& a_rLoaded)
{
    if (m_ui8Mode == 0)
    {
        for (uint32_t i = 0; i < m_ui16LevelCount; ++i)
        {
            if (IKSerializable* pObject = Instance(i))
            {
                pObject->Destroy();
            }
        }
        return;
    }
    if (a_cStream < 0)
    {
        CKCoreManager* pCore = g_pYellowPages ? g_pYellowPages->GetCoreManager() : nullptr;
        for (uint32_t i = 0; i < m_ui16LevelCount; ++i)
        {
            IKSerializable* pObject = ArrayInstance(i);
            if (m_bByGuid && pCore)
            {
                // Done while the object still exists, before Destroy is called on it.
                pCore->UnregisterGuidObject(pObject);
            }
            pObject->Destroy();
        }
        for (uint32_t i = 0; m_ppGuidObjects && i < m_ui16GuidObjectCount; ++i)
        {
            m_ppGuidObjects[i]->Destroy();
        }
        return;
    }
    // Only what this stream's load read: the unload walks the types in number
    // order, the load in its own, so after a break a block never reached must
    // neither use up the count of those that were nor be destroyed unread.
    uint32_t const uRead = m_ui16StreamLoaded;
    // Cleared before the loop, so a repeated call without a new load destroys nothing.
    m_ui16StreamLoaded = 0;
    for (uint32_t i = 0; i < uRead; ++i)
    {
        // The test lowers the counter even when it stops: with 4 read here but a counter of 3,
        // three objects are destroyed and the counter ends at -1, which DestroyAllIDs takes as
        // used up.
        if (a_rLoaded-- <= 0)
        {
            return;
        }
        if (IKSerializable* pObject = ArrayInstance(m_ui16FirstIndex + i))
        {
            pObject->Destroy();
        }
    }
}

// The array goes back to the factory, and a pointer list is freed, so it must come from malloc. A
// single object is not the entry's to free, nor are the objects the lists point to. The pointers
// are nulled so that a second call finds nothing to release.
void CKIDBundleLoad::Release()
{
    if (m_ui8Mode != 0)
    {
        CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
        if (m_pInstances && pFactory)
        {
            pFactory->DeleteArrayClass(m_pInstances);
        }
    }
    else if (m_ui16LevelCount != 1)
    {
        std::free(m_pInstances);
    }
    std::free(m_ppGuidObjects);
    m_pInstances = nullptr;
    m_pFirstInstance = nullptr;
    m_ppGuidObjects = nullptr;
}

uint32_t CKTypeBundleLoad::QualifyingCount(bool a_bLevel) const
{
    uint32_t u32Count = 0;
    for (uint32_t i = 0; i < m_ui16EntryCount; ++i)
    {
        // InStream is false in mode 0, so entries for existing objects count only towards a level.
        u32Count += (a_bLevel ? m_pIDBundles[i].HasLevelBlock() : m_pIDBundles[i].InStream()) ? 1 : 0;
    }
    return u32Count;
}

int CKTypeBundleLoad::LoadAllIDs(CKLoadingManager* a_pManager, IKFile* a_pFile, ESerializationType a_eType,
                                 char a_cStream, int& a_rLoaded)
{
    bool bLevel = a_cStream < 0;
    uint32_t u32Wanted = bLevel ? m_ui16LevelClassCount : m_ui16StreamClassCount;
    uint32_t u32Sum = 0;
    // The walk ends once the expected number of classes has been read. A class that yields 0 does
    // not count, but its block is still passed over.
    for (uint32_t i = 0; i < m_ui16EntryCount && u32Sum < u32Wanted; ++i)
    {
        CKIDBundleLoad& entry = m_pIDBundles[i];
        if (!(bLevel ? entry.HasLevelBlock() : entry.InStream()))
        {
            continue;
        }
        uint32_t u32End = 0;
        // Consumed to keep the file in step; the position after the block follows from the end
        // offsets of the objects in it.
        if (!KFileReadExact(a_pFile, &u32End, sizeof u32End))
        {
            return -1;
        }
        ++g_ui8ReadStackDepth;
        int iResult = entry.LoadAllInstances(a_pManager, a_pFile, a_eType, a_cStream, a_rLoaded);
        --g_ui8ReadStackDepth;
        if (iResult < 0)
        {
            // The codes differ between the two levels: a break is -1 from the entry and 0 from
            // here, bad data is -2 there and -1 here.
            return iResult == -1 ? 0 : -1;
        }
        // Reached only after the entry's whole block was read; PostLoadAllIDs passes over entries
        // where this is false.
        entry.m_bBlockRead = true;
        u32Sum += static_cast<uint32_t>(iResult);
    }
    // A block that announces more classes than it holds is bad data.
    return u32Sum == u32Wanted ? 1 : -1;
}

bool CKTypeBundleLoad::PostLoadAllIDs(ESerializationType a_eType, char a_cStream)
{
    bool bOk = true;
    for (uint32_t i = 0; i < m_ui16EntryCount; ++i)
    {
        CKIDBundleLoad& entry = m_pIDBundles[i];
        if (entry.m_bBlockRead && (a_cStream < 0 ? entry.HasLevelBlock() : entry.InStream()))
        {
            bOk = entry.PostLoadAllInstances(a_eType, a_cStream) && bOk;
        }
    }
    return bOk;
}

bool CKTypeBundleLoad::DestroyAllIDs(char a_cStream, int& a_rLoaded)
{
    for (uint32_t i = 0; i < m_ui16EntryCount; ++i)
    {
        CKIDBundleLoad& entry = m_pIDBundles[i];
        if (a_cStream < 0)
        {
            if (entry.HasLevelBlock())
            {
                entry.DestroyAllInstances(-1, a_rLoaded);
            }
        }
        else if (entry.InStream())
        {
            entry.DestroyAllInstances(a_cStream, a_rLoaded);
            // Also true when the counter lands exactly on 0: with 5 objects loaded, entries of 3
            // and 2 end the walk after the second. The level branch leaves the counter alone.
            if (a_rLoaded <= 0)
            {
                return false;
            }
        }
    }
    return true;
}
