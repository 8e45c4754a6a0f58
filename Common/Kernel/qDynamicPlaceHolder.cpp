// Moves between inline and heap storage, and the container kind names.
#include "Common/Kernel/qDynamicPlaceHolder.h"

#include "Common/Kernel/qMemory.h"

void* _qCDynamicPlaceHolder::_Allocate(size_t a_sSize, size_t a_sAlign)
{
    return qCBasicAllocator::Allocate(a_sSize, a_sAlign);
}

void _qCDynamicPlaceHolder::_Deallocate(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize);
}

void* _qCDynamicPlaceHolder::_Reallocate(void* a_pBlock, size_t a_sOldSize, size_t a_sNewSize, size_t a_sAlign)
{
    return qCBasicAllocator::Reallocate(a_pBlock, a_sOldSize, a_sNewSize, a_sAlign);
}

// Whether the value is inline is told only by m_pData pointing at the place itself. On the heap,
// the start of the inline area holds the block's size and alignment, so the owner must not write
// its value there before this call has returned.
void _qCDynamicPlaceHolder::_Resize(qCSizeAlign const& a_rNeeded, qCSizeAlign const& a_rInline, _qUPlace& a_rPlace)
{
    bool const inlineNow = _IsInline(a_rPlace);
    if (a_rNeeded.m_uSize <= a_rInline.m_uSize && a_rNeeded.m_uAlign <= a_rInline.m_uAlign)
    {
        if (!inlineNow)
        {
            _Deallocate(m_pData, a_rPlace.m_oHeapBlock.m_uSize);
            m_pData = &a_rPlace;
        }
        return;
    }
    if (inlineNow)
    {
        // Recording the block overwrites the first bytes of the inline area, so the owner must
        // have taken its value out beforehand.
        m_pData               = _Allocate(a_rNeeded.m_uSize, a_rNeeded.m_uAlign);
        a_rPlace.m_oHeapBlock = a_rNeeded;
        return;
    }
    qCSizeAlign const current = a_rPlace.m_oHeapBlock;
    // A block of 100 bytes aligned to 16 asked for 40 bytes aligned to 64 is replaced by one of
    // 40. The old bytes are not carried over.
    if (a_rNeeded.m_uAlign > current.m_uAlign)
    {
        _Deallocate(m_pData, current.m_uSize);
        m_pData               = _Allocate(a_rNeeded.m_uSize, a_rNeeded.m_uAlign);
        a_rPlace.m_oHeapBlock = a_rNeeded;
    }
    else if (a_rNeeded.m_uSize >= current.m_uSize)
    {
        // The block's own alignment is passed on, not the smaller one requested: 33 bytes aligned
        // to 16 asked for 100 aligned to 8 becomes 100 aligned to 16.
        m_pData = _Reallocate(m_pData, current.m_uSize, a_rNeeded.m_uSize, current.m_uAlign);
        a_rPlace.m_oHeapBlock.m_uSize = a_rNeeded.m_uSize;
    }
    // Otherwise the block is larger than needed and aligned enough: keep it.
}

qCTStr<char> const& qEContainer::GetName(Type a_eType)
{
    // Static storage keeps the returned references valid after the call.
    static qCTStr<char> const c_sContainerNameVector   = "Vector"_qs;
    static qCTStr<char> const c_sContainerNameMap      = "Map"_qs;
    static qCTStr<char> const c_sContainerNameFreeList = "Free-list"_qs;
    static qCTStr<char> const c_sContainerNameString   = "String"_qs;
    switch (a_eType)
    {
        case Map:      return c_sContainerNameMap;
        case FreeList: return c_sContainerNameFreeList;
        case String:   return c_sContainerNameString;
        default:       return c_sContainerNameVector;
    }
}
