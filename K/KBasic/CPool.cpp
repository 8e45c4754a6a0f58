// Pools and the node-list serialization functions.
#include "K/KBasic/CPool.h"

#include <cstdlib>

#include "K/KCore/IKFile.h"
#include "K/KBasic/KReference.h"

// Frees the array alone; the objects and the owner it refers to live on.
CPool::~CPool()
{
    std::free(m_ppObjects);
}

void CPool::Clear()
{
    std::free(m_ppObjects);
    m_ppObjects = nullptr;
    m_pOwner = nullptr;
    m_u32Count = 0;
    m_u32Available = 0;
}

IKSerializable* CPool::Acquire()
{
    if (m_u32Available == 0)
    {
        return nullptr;
    }
    return m_ppObjects[--m_u32Available];
}

// Searches only the in-use entries, so an object that is already free is not added twice. The scan
// ends at a null entry, so releasing null changes nothing either.
void CPool::Release(IKSerializable* a_pObject)
{
    for (uint32_t i = m_u32Available; i < m_u32Count && m_ppObjects[i]; ++i)
    {
        if (m_ppObjects[i] == a_pObject)
        {
            // The found object trades places with the first in-use entry, which keeps the free
            // entries contiguous. With entries A, B, C and one free, releasing C gives A, C, B
            // with two free.
            m_ppObjects[i] = m_ppObjects[m_u32Available];
            m_ppObjects[m_u32Available] = a_pObject;
            ++m_u32Available;
            return;
        }
    }
}

int CPool::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (a_pFile->Write(&m_u32Count, sizeof m_u32Count) != sizeof m_u32Count || !KWriteReference(a_pFile, m_pOwner))
    {
        return 0;
    }
    return m_u32Count == 0 || KWriteReferences(a_pFile, m_ppObjects, m_u32Count) ? 1 : 0;
}

int CPool::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Old contents go before anything is read, and the members are set only after the reads have
    // succeeded, so a failed load leaves an empty pool.
    Clear();
    uint32_t u32Count = 0;
    IKSerializable* pOwner = nullptr;
    if (!KFileReadExact(a_pFile, &u32Count, sizeof u32Count) || !KReadReference(a_pFile, pOwner) ||
        !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    // calloc may answer null for a zero size, which would look like a failed allocation, so an
    // empty pool skips it and keeps a null array.
    if (u32Count != 0)
    {
        auto** ppObjects = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
        if (!ppObjects || !KReadReferences(a_pFile, ppObjects, u32Count))
        {
            std::free(ppObjects);
            return 0;
        }
        m_ppObjects = ppObjects;
    }
    m_pOwner = pOwner;
    // The free count is not in the record, so a loaded pool starts with all its entries free, even
    // those in use when it was saved.
    m_u32Count = m_u32Available = u32Count;
    return 1;
}

int EUL_TSNodeList_Write(IKFile* a_pFile, IKSerializable* a_pObject)
{
    return KWriteReference(a_pFile, a_pObject) ? 1 : 0;
}

int EUL_TSNodeList_WriteInt32(IKFile* a_pFile, uint32_t a_u32Value)
{
    return a_pFile->Write(&a_u32Value, sizeof a_u32Value) == sizeof a_u32Value ? 1 : 0;
}

int EUL_TSNodeList_Read(IKFile* a_pFile, IKSerializable** a_ppObject)
{
    *a_ppObject = nullptr;
    return KReadReference(a_pFile, *a_ppObject) ? 1 : 0;
}

int EUL_TSNodeList_ReadInt32(IKFile* a_pFile, uint32_t* a_pu32Value)
{
    return KFileReadExact(a_pFile, a_pu32Value, sizeof *a_pu32Value) ? 1 : 0;
}
