// The shadow component, component (6, 18): the look of one blob shadow
// (size, fading with height and distance, colour, texture cell, priority).
// Read from the level pass only; nothing is saved.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KCore/IKModule.h"

class CKShadowCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 18;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned GetSerializationFlags() const override { return 0; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Level pass: the thirteen fields; 0x20002, nothing changed, when cut short.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }

    void SetShadowColor(CColor const& a_Color);  // the displayed spots follow
    void SetIndexTexture(uint8_t a_u8Cell);      // only a cell the service's texture has
    void SetShadowLong(float a_fLength) { m_fLength = a_fLength; }
    void SetShadowWidth(float a_fWidth) { m_fWidth = a_fWidth; }

    float m_fLength = 1.0f;
    float m_fWidth = 1.0f;
    float m_fFadeHeight = 1.0f;
    float m_fMinScale = 0.0f;
    float m_fMaxDistance = 0.0f;
    float m_fFadeStartDistance = 0.0f;
    CColor m_Color;
    float m_fColorFadeSpeed = 0.0f;
    float m_fNormalSmoothingSpeed = 0.0f;
    uint8_t m_u8Priority = 0;
    uint8_t m_u8TextureCell = 0;
    uint8_t m_u8Always = 0;
    uint8_t m_u8SmoothNormal = 0;
};
