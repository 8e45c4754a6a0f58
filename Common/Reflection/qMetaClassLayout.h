// A description of an object's bytes, one entry per byte: which class owns
// it and which attribute covers it. Used to document a class
// (qIMetaClass::WriteMemoryLayout).
#pragma once

#include "Common/Reflection/qMetaClass.h"

struct _qCClassMemoryLayoutByte
{
    qCTString<char> m_sOwnerClassName;
    qCTString<char> m_sAttributeText = qCTString<char>("--padding--"_qs);
    qIMetaType const* m_pType = nullptr;
    unsigned int m_uMemberId = 0;
};

class _qCClassMemoryLayout
{
public:
    _qCClassMemoryLayout() = default;
    ~_qCClassMemoryLayout() { _Free(); }
    _qCClassMemoryLayout(_qCClassMemoryLayout const&) = delete;
    _qCClassMemoryLayout& operator=(_qCClassMemoryLayout const&) = delete;

    void Init(unsigned int a_uSize);                    // a_uSize fresh entries

    unsigned int m_uCount = 0;
    _qCClassMemoryLayoutByte* m_pBytes = nullptr;

private:
    void _Free();
};

void _qBuildClassMemoryLayout(_qCClassMemoryLayout& a_roLayout, qIMetaClass const& a_roClass);
// Bytes outside the layout are left alone.
void _qBuildAttributeMemoryLayout(_qCClassMemoryLayout& a_roLayout, qIMetaAttribute const& a_roAttribute);
