// Shared strings: read-only texts whose characters live in one counted block
// per distinct text, kept by the process-wide manager in a red-black tree
// keyed by the CRC-64 of the text's bytes. Equal texts built anywhere share a
// block; texts whose keys collide get blocks of their own. Not synchronised:
// shared strings are made and released on one thread at a time.
#pragma once

#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qTinyNodeRbTree.h"

// Block header, followed in the same allocation by the text when the block
// holds a copy. Exactly 64 bytes. The character size (1 or 4) of the text is
// kept in the tree node's spare byte, so texts of two widths never match.
class qCSharedStringData : public qCTinyNodeRbTreeNodeBase
{
public:
    static constexpr unsigned long long c_uHeaderSize = 64;

    unsigned long long m_u64Crc = 0;        // the key
    unsigned int m_uRefCount = 0;
    unsigned int m_uLength = 0;             // in characters
    unsigned long long m_uAllocSize = 0;    // header and text; 64 exactly when the text is not a copy
    const void* m_pText = nullptr;          // the copy after the header, or the constant text given

    unsigned int GetCharSize() const { return m_u8Spare; }
    bool HoldsCopy() const { return m_uAllocSize != c_uHeaderSize; }
};
static_assert(sizeof(qCSharedStringData) == qCSharedStringData::c_uHeaderSize);

// The tree's header and nil sentinel; constant-initialised, so shared strings
// may be built during static initialisation.
class qCSharedStringManager : public qCTinyNodeRbTreeBase
{
public:
    using tCrcHookPf = unsigned long long (*)(const void* a_pBytes, unsigned long long a_uSize);

    constexpr qCSharedStringManager() = default;

    // The block of this text, one reference more; a new block (count 1) when
    // the tree holds none whose text is equal.
    qCSharedStringData* Reference(unsigned long long a_u64Crc, const void* a_pText, unsigned int a_uLength,
                                  bool a_bConst, unsigned long a_uCharSize);
    static qCSharedStringData* NewData(unsigned long long a_u64Crc, const void* a_pText, unsigned int a_uLength,
                                       bool a_bConst, unsigned long a_uCharSize);
    void Reference(qCSharedStringData& a_rData) { ++a_rData.m_uRefCount; }
    // At count 0 the block leaves the tree and is released.
    void Unreference(qCSharedStringData& a_rData);
    static void DeleteData(qCSharedStringData& a_rData);

    // Test hook: when set, replaces the CRC-64 that keys the texts (to force collisions).
    static tCrcHookPf ms_pfCrcHook;
};

extern qCSharedStringManager g_oSharedStringManager;

template <class T>
class qCTSharedString : public qCTStr<T>
{
    using tStr = qCTStr<T>;

public:
    qCSharedStringData* m_pData = nullptr;  // null for the empty shared string

    // The empty shared string: shared empty text, word 0x40000000, no block.
    qCTSharedString() : tStr(_qTEmptySz<T>, nullptr, 0, true, false) {}
    qCTSharedString(const tStr& a_s) : qCTSharedString()
    {
        if (a_s.GetFirst() == 0)
            return;
        _SetData(*g_oSharedStringManager.Reference(ComputeCrc(a_s), a_s.m_sz, a_s.GetLength(), a_s.IsConst(),
                                                   sizeof(T)));
    }
    qCTSharedString(const qCTSharedString& a_rOther)
        : tStr(a_rOther.m_sz, nullptr, a_rOther.GetLength(), a_rOther.IsConst(), true), m_pData(a_rOther.m_pData)
    {
        if (m_pData)
            g_oSharedStringManager.Reference(*m_pData);
    }
    // Assigning would bypass the count; build a new shared string instead.
    qCTSharedString& operator=(const qCTSharedString&) = delete;
    ~qCTSharedString()
    {
        if (m_pData)
        {
            g_oSharedStringManager.Unreference(*m_pData);
            m_pData = nullptr;
        }
    }

    // Releases the block; the view becomes the shared empty text (pure kept).
    void Clear()
    {
        if (!m_pData)
            return;
        g_oSharedStringManager.Unreference(*m_pData);
        _ClearData();
    }
    // Forgets the block without releasing it.
    void _ClearData()
    {
        m_pData = nullptr;
        this->_SetEmpty();
    }
    // Points at a block without changing its count.
    void _SetData(qCSharedStringData& a_rData)
    {
        m_pData = &a_rData;
        this->m_sz = static_cast<const T*>(a_rData.m_pText);
        this->m_uStrWord = (this->m_uStrWord & tStr::c_uPureBit) | (a_rData.m_uLength & tStr::c_uLengthMask) |
                           (a_rData.HoldsCopy() ? 0u : tStr::c_uConstBit);
    }

    static qCSharedStringManager& GetStringManager() { return g_oSharedStringManager; }

    // CRC-64 of the text's bytes (length x size of T), from 0.
    static unsigned long long ComputeCrc(const tStr& a_s);
};

unsigned long long _qSharedStringCrc(const void* a_pBytes, unsigned long long a_uSize);

template <class T>
unsigned long long qCTSharedString<T>::ComputeCrc(const tStr& a_s)
{
    return _qSharedStringCrc(a_s.m_sz, (unsigned long long)a_s.GetLength() * sizeof(T));
}
