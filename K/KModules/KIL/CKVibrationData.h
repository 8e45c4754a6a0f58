// A pad vibration request as level data: which pad and motor, how strong,
// for how long. Loaded from level files; the owner and key are set by the
// game object that plays it.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"

class CKVibrationData : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 51;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Level data: u8 pad, u8 motor, u8 level, f32 duration, u8 timed flag.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;

    IKSerializable* m_pOwner = nullptr;
    uint8_t m_u8Key = 0;
    uint8_t m_u8Pad = 0;
    uint8_t m_u8Motor = 0;
    uint8_t m_u8Level = 0;
    uint8_t m_u8Timed = 0;
    float m_fDuration = 0.0f;
};
