// A challenge timer (12, 247) as the in-game HUD reads it: an active bit, the
// time left and the whole time. The HUD sums the active timers into its
// gauge; what starts a timer and runs its time down belongs to the level
// logic that owns it, which sets these fields.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class CKR5ChallengeTimer : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 247;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15820
    static constexpr uint32_t c_u32FlagActive = 1u << 0;
    static constexpr unsigned c_uRecordBytes = 12;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: u32 flag word, f32 time left, f32 whole time. 0 when the
    // file ends first or a time is negative or not finite (nothing kept).
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same record

    bool IsActive() const { return (m_u32Flags & c_u32FlagActive) != 0; }

    uint32_t m_u32Flags = 0;
    float m_fRemainingTime = 0.0f;
    float m_fTotalTime = 0.0f;
};
