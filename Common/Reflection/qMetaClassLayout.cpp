// Class memory layouts.
#include "Common/Reflection/qMetaClassLayout.h"

#include "Common/Reflection/qComposedMetaType.h"

namespace
{
// A plain meta-type has no size of its own: its class has.
unsigned long _qTypeSize(qIMetaType const& a_roType)
{
    // The item type is tested before the cast, since only a plain meta-type may be treated as a
    // qCPlainMetaType and asked for its class.
    if (a_roType.GetItemType() == qIMetaItem::c_uItemPlain)
        return static_cast<qCPlainMetaType const&>(a_roType).GetClass().GetObjectSizeAndAlign().m_uSize;
    return a_roType.GetObjectSizeAndAlign().m_uSize;
}
} // namespace

// Returns the layout to its empty state. Init and the destructor both rely on it, and a second
// call finds a null pointer and does nothing.
void _qCClassMemoryLayout::_Free()
{
    if (!m_pBytes)
        return;
    // The entries were made by placement new, so their destructors run by hand before the raw
    // block goes back. m_uCount must still hold the allocated count here, because the block size
    // is computed from it.
    for (unsigned int i = 0; i < m_uCount; ++i)
        m_pBytes[i].~_qCClassMemoryLayoutByte();
    qCBasicAllocator::Deallocate(m_pBytes, sizeof(_qCClassMemoryLayoutByte) * m_uCount,
                                 alignof(_qCClassMemoryLayoutByte));
    m_pBytes = nullptr;
    m_uCount = 0;
}

// Can be called again on a used layout: the old entries go first. A size of 0 leaves a null
// pointer and a count of 0, so loops over the entries do nothing.
void _qCClassMemoryLayout::Init(unsigned int a_uSize)
{
    _Free();
    if (a_uSize == 0)
        return;
    m_pBytes = static_cast<_qCClassMemoryLayoutByte*>(
        qCBasicAllocator::Allocate(sizeof(_qCClassMemoryLayoutByte) * a_uSize, alignof(_qCClassMemoryLayoutByte)));
    for (unsigned int i = 0; i < a_uSize; ++i)
        new (&m_pBytes[i]) _qCClassMemoryLayoutByte();
    m_uCount = a_uSize;
}

// Stamps the same text, type and id on each byte the attribute covers. A 4-byte attribute at
// offset 8 marks bytes 8 to 11; in a 10-byte layout only 8 and 9.
void _qBuildAttributeMemoryLayout(_qCClassMemoryLayout& a_roLayout, qIMetaAttribute const& a_roAttribute)
{
    qCTString<char> sText(a_roAttribute.GetName());
    sText += " : ";
    qIMetaType const* const pType = a_roAttribute.GetType();
    // Without a type there is no size to cover, so the bytes keep what they held.
    if (!pType)
        return;
    pType->AppendName(sText);
    unsigned long const uEnd = a_roAttribute.m_uOffset + _qTypeSize(*pType);
    for (unsigned long u = a_roAttribute.m_uOffset; u < uEnd && u < a_roLayout.m_uCount; ++u)
    {
        _qCClassMemoryLayoutByte& roByte = a_roLayout.m_pBytes[u];
        roByte.m_sAttributeText = sText;
        roByte.m_pType = pType;
        roByte.m_uMemberId = a_roAttribute.GetId();
    }
}

// Walks from the class up to its root. A class owns the bytes from its super class's size up to
// its own: with a root of 16 bytes and a child of 24, the child owns 16 to 23 and the root 0 to
// 15.
void _qBuildClassMemoryLayout(_qCClassMemoryLayout& a_roLayout, qIMetaClass const& a_roClass)
{
    bool const bVTable = !a_roClass.HasFlag(qIMetaItem::c_uFlagNoVTable);
    for (qIMetaClass const* p = &a_roClass; p; p = p->GetSuperClass())
    {
        unsigned long const uSize = p->GetObjectSizeAndAlign().m_uSize;
        qIMetaClass const* const pSuper = p->GetSuperClass();
        unsigned long const uSuperSize = pSuper ? pSuper->GetObjectSizeAndAlign().m_uSize : 0;
        // Written before the root's attributes, so an attribute at offset 0 replaces this text.
        // Bytes marked here no longer count as padding.
        if (!pSuper && bVTable)
            for (unsigned int u = 0; u < 8 && u < a_roLayout.m_uCount; ++u)
                a_roLayout.m_pBytes[u].m_sAttributeText = "vftp"_qs;
        for (unsigned long u = uSuperSize; u < uSize && u < a_roLayout.m_uCount; ++u)
            a_roLayout.m_pBytes[u].m_sOwnerClassName = p->GetName();
        for (qIMetaAttribute const* pAttribute : p->GetAttributes())
            _qBuildAttributeMemoryLayout(a_roLayout, *pAttribute);
    }
}

void qIMetaClass::WriteMemoryLayout(qIDocWriter& a_roWriter) const
{
    _qCClassMemoryLayout oLayout;
    oLayout.Init(static_cast<unsigned int>(GetObjectSizeAndAlign().m_uSize));
    _qBuildClassMemoryLayout(oLayout, *this);

    unsigned int uPadding = 0;
    // Padding is whatever still has the default text of a fresh entry. In a 24-byte class with
    // "vftp" on 0 to 7, a 4-byte attribute at 8 and an 8-byte one at 16, bytes 12 to 15 remain,
    // which gives 4.
    for (unsigned int i = 0; i < oLayout.m_uCount; ++i)
        if (oLayout.m_pBytes[i].m_sAttributeText.Equals("--padding--"))
            ++uPadding;

    a_roWriter.H2(GetName());
    qCTString<char> sLine;
    sLine.Print("Size : %d", static_cast<int>(GetObjectSizeAndAlign().m_uSize));
    a_roWriter.Line(sLine);
    sLine.Print("Align : %d", static_cast<int>(GetObjectSizeAndAlign().m_uAlign));
    a_roWriter.Line(sLine);
    sLine.Print("Padding : %d", static_cast<int>(uPadding));
    a_roWriter.Line(sLine);
    a_roWriter.ArrayBegin("Address"_qs, "Class"_qs, "Attribute"_qs, "Type"_qs, "Id"_qs);
    for (unsigned int i = 0; i < oLayout.m_uCount; ++i)
    {
        _qCClassMemoryLayoutByte const& roByte = oLayout.m_pBytes[i];
        qCTString<char> sAddress, sType, sId;
        sAddress.Print("%03d", static_cast<int>(i));
        if (roByte.m_pType)
            roByte.m_pType->AppendName(sType);
        // An id of 0 counts as none and leaves the column empty.
        if (roByte.m_uMemberId)
            sId.Print("%u", roByte.m_uMemberId);
        a_roWriter.ArrayLine(sAddress, roByte.m_sOwnerClassName, roByte.m_sAttributeText, sType, sId);
    }
    a_roWriter.ArrayEnd();
}
