// Storage policy of a holder that keeps one value of varying size and alignment
// either in its own inline area or in a heap block, and the display names of the
// kernel's container families. The policy never copies, builds or destroys the
// value: the owner moves or rebuilds it around each _Resize.
#pragma once

#include "Common/Kernel/qStr.h"

#include <cstddef>
#include <cstdint>

struct qCSizeAlign
{
    uint64_t m_uSize;   // bytes
    uint64_t m_uAlign;  // bytes
};

class _qCDynamicPlaceHolder
{
public:
    // The start of the owner's inline area. While the value is on the heap the area
    // records the block's size and alignment, so the area is at least that large.
    union _qUPlace
    {
        qCSizeAlign   m_oHeapBlock;
        unsigned char m_au8Inline[sizeof(qCSizeAlign)];
    };

    // Starts in the inline state on a_rPlace.
    explicit _qCDynamicPlaceHolder(_qUPlace& a_rPlace) : m_pData(&a_rPlace) {}

    // Makes the storage fit a_rNeeded: inline when it fits a_rInline (capacity of the
    // owner's area), else a heap block that grows as needed, never shrinks while on
    // the heap, and is given up once the value fits inline again.
    void _Resize(qCSizeAlign const& a_rNeeded, qCSizeAlign const& a_rInline, _qUPlace& a_rPlace);

    bool _IsInline(_qUPlace const& a_rPlace) const { return m_pData == &a_rPlace; }

    static void* _Allocate(size_t a_sSize, size_t a_sAlign);
    static void  _Deallocate(void* a_pBlock, size_t a_sSize);
    static void* _Reallocate(void* a_pBlock, size_t a_sOldSize, size_t a_sNewSize, size_t a_sAlign);

    void* m_pData;
};

struct qEContainer
{
    enum Type : unsigned int
    {
        Vector   = 0,
        Map      = 1,
        FreeList = 2,
        String   = 3,
    };

    // "Map", "Free-list", "String"; "Vector" for 0 and any other value.
    static qCTStr<char> const& GetName(Type a_eType);
};
