// The archer's component (6, 47): the enemy component with the launch speed
// of its arrows and the moments of its bow shot, in seconds from the start of
// the strike of attack 1. Read from the level data and never written.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"

class CKR5ArcherEnemyCpnt : public CKR5EnemyCpnt
{
public:
    static constexpr unsigned c_uClassID = 47;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3014
    static constexpr uint32_t c_u32MaxFireTimes = 4096;

    CKR5ArcherEnemyCpnt() = default;
    ~CKR5ArcherEnemyCpnt() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5EnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the base's, then the fire times
    // Level pass: the enemy component's record, then the arrow speed, the
    // fire-time count and the times. 0, no time kept, when the file ends
    // first or the count is past 4096 or the bytes left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint32_t FireTimeCount() const { return m_afFireTimes.m_u32Count; }
    float const* FireTimes() const { return m_afFireTimes.m_pData; }

    // The fire times, in the record's order: room for at least one once loaded.
    struct SFloatVector
    {
        float* m_pData = nullptr;  // owned (malloc)
        uint32_t m_u32Capacity = 1;
        uint32_t m_u32Count = 0;
    };
    SFloatVector m_afFireTimes;
    float m_fArrowSpeed = 0.0f;

private:
    void FreeFireTimes();
};
