// The shared-string manager: look-up by key and text, block creation and release.
#include "Common/Kernel/qSharedString.h"

#include <cstring>
#include <new>

#include "Common/Kernel/qHash.h"
#include "Common/Kernel/qMemory.h"

constinit qCSharedStringManager g_oSharedStringManager;
qCSharedStringManager::tCrcHookPf qCSharedStringManager::ms_pfCrcHook = nullptr;

unsigned long long _qSharedStringCrc(const void* a_pBytes, unsigned long long a_uSize)
{
    if (qCSharedStringManager::ms_pfCrcHook)
        return qCSharedStringManager::ms_pfCrcHook(a_pBytes, a_uSize);
    return qCrc64(static_cast<const unsigned char*>(a_pBytes), a_uSize, 0);
}

namespace
{
bool _qIsSameText(const qCSharedStringData& a_rData, const void* a_pText, unsigned int a_uLength,
                  unsigned long a_uCharSize)
{
    return a_rData.GetCharSize() == a_uCharSize && a_rData.m_uLength == a_uLength &&
           (a_rData.m_pText == a_pText || std::memcmp(a_rData.m_pText, a_pText, size_t(a_uLength) * a_uCharSize) == 0);
}
} // namespace

qCSharedStringData* qCSharedStringManager::Reference(unsigned long long a_u64Crc, const void* a_pText,
                                                     unsigned int a_uLength, bool a_bConst, unsigned long a_uCharSize)
{
    // The first block with the key (equal keys sit side by side in order),
    // then every block with that key: a key shared by two texts is a
    // collision, and each text keeps its own block. Until a block with the
    // key is met, the walk is also the insertion path of a new block.
    qCNode* pFirstEqual = nullptr;
    _qCInsertionBase oPlace{this, false};
    for (qCNode* p = _GetRoot(); p->_IsReal();)
    {
        const unsigned long long u64Key = static_cast<qCSharedStringData*>(p)->m_u64Crc;
        if (!pFirstEqual)
            oPlace = {p, a_u64Crc < u64Key};
        if (u64Key >= a_u64Crc)
        {
            if (u64Key == a_u64Crc)
                pFirstEqual = p;
            p = p->m_pLeft;
        }
        else
            p = p->m_pRight;
    }
    for (qCNode* p = pFirstEqual; p && p != _EndMarker(); p = _GetNext(p))
    {
        qCSharedStringData* pData = static_cast<qCSharedStringData*>(p);
        if (pData->m_u64Crc != a_u64Crc)
            break;
        if (_qIsSameText(*pData, a_pText, a_uLength, a_uCharSize))
        {
            Reference(*pData);
            return pData;
        }
    }

    qCSharedStringData* pData = NewData(a_u64Crc, a_pText, a_uLength, a_bConst, a_uCharSize);
    // A colliding key: the new block goes after the blocks that have it.
    if (pFirstEqual)
        for (qCNode* p = _GetRoot(); p->_IsReal();)
        {
            oPlace = {p, a_u64Crc < static_cast<qCSharedStringData*>(p)->m_u64Crc};
            p = oPlace.m_bAsLeft ? p->m_pLeft : p->m_pRight;
        }
    _Insert(pData, oPlace);
    pData->m_uRefCount = 1;
    return pData;
}

qCSharedStringData* qCSharedStringManager::NewData(unsigned long long a_u64Crc, const void* a_pText,
                                                   unsigned int a_uLength, bool a_bConst, unsigned long a_uCharSize)
{
    const unsigned long long uSize =
        qCSharedStringData::c_uHeaderSize + (a_bConst ? 0 : (unsigned long long)(a_uLength + 1ull) * a_uCharSize);
    void* const pBlock = qCBasicAllocator::Allocate(uSize, 8);
    qCSharedStringData* const pData = ::new (pBlock) qCSharedStringData();
    pData->m_u8Spare = (unsigned char)a_uCharSize;
    pData->m_u64Crc = a_u64Crc;
    pData->m_uLength = a_uLength;
    pData->m_uAllocSize = uSize;
    if (a_bConst)
        pData->m_pText = a_pText;
    else
    {
        // The terminator is written, not copied: a view into a longer text has
        // its next character there.
        unsigned char* const pCopy = static_cast<unsigned char*>(pBlock) + qCSharedStringData::c_uHeaderSize;
        const size_t uBytes = size_t(a_uLength) * a_uCharSize;
        std::memcpy(pCopy, a_pText, uBytes);
        std::memset(pCopy + uBytes, 0, a_uCharSize);
        pData->m_pText = pCopy;
    }
    return pData;
}

void qCSharedStringManager::Unreference(qCSharedStringData& a_rData)
{
    if (--a_rData.m_uRefCount != 0)
        return;
    _Remove(&a_rData);
    DeleteData(a_rData);
}

void qCSharedStringManager::DeleteData(qCSharedStringData& a_rData)
{
    const unsigned long long uSize = a_rData.m_uAllocSize;
    a_rData.~qCSharedStringData();
    qCBasicAllocator::Deallocate(&a_rData, uSize, 8);
}
