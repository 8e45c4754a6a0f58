// The identity of a composed type: up to eight 32-bit ids, one flag bit per
// slot and a count. Each meta-type appends itself (qIMetaType::AppendId); two
// full ids are equal when their eight slots and flag bits are.
#pragma once

#include <cstdint>

class qCMetaTypeFullId
{
public:
    static constexpr unsigned int c_uMaxIds = 8;

    unsigned int m_auIds[c_uMaxIds] = {};
    uint16_t m_u16Flags = 0;
    uint8_t m_u8Count = 0;

    // Stores the id and its flag in the next slot. A ninth part is refused
    // (false, nothing changed): a full id read from data may claim more.
    bool Append(unsigned int a_uId, bool a_bFlag);
    // Appends every used slot of the other id; all or nothing.
    bool Append(qCMetaTypeFullId const& a_roOther);
    void Clear();

    unsigned int GetCount() const { return m_u8Count; }
    unsigned int GetId(unsigned int a_uSlot) const { return m_auIds[a_uSlot]; }   // slot below 8
    bool GetFlag(unsigned int a_uSlot) const { return (m_u16Flags >> a_uSlot) & 1u; }

    // The count is not compared: unused slots are zero.
    bool operator==(qCMetaTypeFullId const& a_roOther) const;
    bool operator!=(qCMetaTypeFullId const& a_roOther) const { return !(*this == a_roOther); }
};

inline bool _qAppendFullId(qCMetaTypeFullId& a_roId, unsigned int a_uId, bool a_bFlag)
{
    return a_roId.Append(a_uId, a_bFlag);
}
