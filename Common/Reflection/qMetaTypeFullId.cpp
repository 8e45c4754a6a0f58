// Full type ids.
#include "Common/Reflection/qMetaTypeFullId.h"

// Keeps the slots packed from 0: m_u8Count is both the number of ids and the next free slot, and
// it only grows until Clear.
bool qCMetaTypeFullId::Append(unsigned int a_uId, bool a_bFlag)
{
    if (m_u8Count >= c_uMaxIds)
        return false;
    m_auIds[m_u8Count] = a_uId;
    // With two ids stored, the third one's flag is bit 1 << 2 = 4.
    uint16_t const u16Bit = static_cast<uint16_t>(1u << m_u8Count);
    m_u16Flags = static_cast<uint16_t>(a_bFlag ? (m_u16Flags | u16Bit) : (m_u16Flags & ~u16Bit));
    ++m_u8Count;
    return true;
}

bool qCMetaTypeFullId::Append(qCMetaTypeFullId const& a_roOther)
{
    // Tested before the loop so that nothing is half appended: 5 + 4 slots is refused.
    if (m_u8Count + a_roOther.m_u8Count > c_uMaxIds)
        return false;
    for (unsigned int i = 0; i < a_roOther.m_u8Count; ++i)
        Append(a_roOther.m_auIds[i], a_roOther.GetFlag(i));
    return true;
}

void qCMetaTypeFullId::Clear()
{
    // Unused slots must be zero again, because operator== compares all eight.
    for (unsigned int& ru : m_auIds)
        ru = 0;
    m_u16Flags = 0;
    m_u8Count = 0;
}

bool qCMetaTypeFullId::operator==(qCMetaTypeFullId const& a_roOther) const
{
    for (unsigned int i = 0; i < c_uMaxIds; ++i)
        if (m_auIds[i] != a_roOther.m_auIds[i])
            return false;
    return (m_u16Flags & 0xFFu) == (a_roOther.m_u16Flags & 0xFFu);
}
