// The pools' tuning components: the abstract bonus component (6, 24) with
// the catch distance, the catch sound and the lifetime, and the bonus
// component (6, 22) with the hover, flight and catch tuning and the turning,
// bobbing matrix that all the bonuses of its pool share.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKModule.h"

class CKSoundDictionaryID;

class IKBonusCpnt : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 24;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1542

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Types 0 to 3: catch distance, (type 0) the sound dictionary, lifetime.
    // 0 when the file ends first, the dictionary is of another kind or a
    // value is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fCatchDistance = 0.0f;  // squared
    CKSoundDictionaryID* m_pSoundDictionary = nullptr;
    float m_fLifetime = 0.0f;       // 0 or less: unlimited
};

class CKBonusCpnt : public IKBonusCpnt
{
public:
    static constexpr unsigned c_uClassID = 22;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 1414

    // The behaviour bits of the level data.
    static constexpr uint32_t c_u32StaticTranslationMask = 0x3;  // bits 0-1
    static constexpr unsigned c_uStaticRotationBit = 2;
    static constexpr unsigned c_uScaleShift = 3;                  // bits 3-4
    static constexpr unsigned c_uDynamicTranslationShift = 5;     // bits 5-6
    static constexpr unsigned c_uDynamicRotationShift = 7;        // bits 7-8
    static constexpr uint32_t c_u32SoundAtCatch = 1u << 9;

    CKBonusCpnt() = default;
    ~CKBonusCpnt() override;
    CKBonusCpnt(CKBonusCpnt const&) = delete;
    CKBonusCpnt& operator=(CKBonusCpnt const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKBonusCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the shared matrix
    unsigned GetClassID() const override { return c_uClassID; }
    // The abstract component's data, then the twelve floats and the
    // behaviour bits; the shared matrix is made. 0 when the file ends first
    // or a float is not finite.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Once a frame from the game clock's total time.
    void UpdateRotationMatrix(float a_fTime);
    // The scale a bonus uses: 1 for a scale of 0 or less, which would divide.
    float UsableScale() const { return m_fScale > 0.0f ? m_fScale : 1.0f; }
    bool ScalesModel() const { return ((m_u32Behaviour >> c_uScaleShift) & 3) == 1; }
    bool SoundAtCatch() const { return (m_u32Behaviour & c_u32SoundAtCatch) != 0; }
    float RotationHeight() const { return m_pRotationMatrix ? m_pRotationMatrix->pos.y : m_fHoverHeight; }

    float m_fRotationSpeed = 0.0f;  // turns per second
    float m_fHoverHeight = 0.0f;
    float m_fHoverAmplitude = 0.0f;
    float m_fHoverFrequency = 0.0f;  // bobs per second
    float m_fHopSpeed = 0.0f;
    float m_fAttractionSpeed = 0.0f;
    float m_fAttractionSmoothing = 0.0f;
    float m_fRiseSpeed = 0.0f;
    float m_fCaughtRotationSpeed = 0.0f;  // degrees per second
    float m_fScale = 1.0f;
    float m_fCatchRadius = 0.0f;
    float m_fCatchDuration = 0.0f;
    uint32_t m_u32Behaviour = 0;
    CMatrix34* m_pRotationMatrix = nullptr;
};
