// The post-rendering screen effect (13, 14), whole-screen blurs, and the
// parameter records of the blur (13, 10) and high-dynamic-range (13, 21)
// effects that the game's effect nodes blend between. Nothing here draws: the
// effect registers its two rasters with the off-screen buffer and, while on,
// extracts its scene node and itself for the post-effect pass.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKModule.h"
#include "K/KModules/KGL/Main/ScreenFx/IScreenFx.h"

class CBlurData : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 10);
    static constexpr uint32_t c_u32RecordSize = 46;

    CBlurData() { SetDefault(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 10; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0 registers it; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: 46 bytes; 0 when short
    void SetDefault();

    uint32_t m_ui32Mode = 1;
    uint8_t m_ui8Enabled = 1;
    float m_afParameters[8] = {};
    uint32_t m_ui32Value = 0;
    uint8_t m_ui8Passes = 5;
    CColor m_Color = g_opacWhite;
};

class CHDRData : public IKComponent
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 21);
    static constexpr uint32_t c_u32RecordSize = 13;

    CHDRData() { SetDefault(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 21; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // type 0 registers it; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: level, mode, colour, byte (13 bytes, not the fields' order); 0 when short.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefault();

    uint32_t m_ui32HDRMode = 2;
    float m_fHDRLevel = 0.5f;
    uint8_t m_ui8Enabled = 1;
    CColor m_Color = g_opacWhite;
};

class CPostRenderingFx : public IScreenFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 14);
    static constexpr uint32_t c_u32EffectBits = 0x380;  // rendering-flags bits 7-9: any one switches it on
    static constexpr uint32_t c_u32SecondResampleLevel = 3;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IScreenFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 14; }
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0 after the renderable part: extracted object, trigger object, the
    // two resample levels (the second is always 3). Parameters forgotten.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override;  // type 0: the two rasters, the camera reset
    unsigned GetSerializationFlags() const override { return 2; }
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void Render(IKTime*) override {}
    void Clear() override {}

    void RegisterExternalRasters();
    bool IsOn() const;

    IRendableObject* m_pTriggerObject = nullptr;
    IRendableObject* m_pExtractedObject = nullptr;
    CBlurData* m_pBlurParameters = nullptr;
    uint32_t m_ui32FirstResampleLevel = 0;
    uint32_t m_ui32FirstRaster = 0;
    CVector3 m_vCameraPosition;
    CVector3 m_vCameraFacing{0.0f, 0.0f, 1.0f};
    CBlurData* m_pSecondParameters = nullptr;
    uint32_t m_ui32SecondResampleLevel = c_u32SecondResampleLevel;
    uint32_t m_ui32SecondRaster = 0;
    // The HDR pass: switched by the HDR effect, which lends it the setting in use.
    bool m_bHDREnabled = false;
    CHDRData* m_pHDRSetting = nullptr;
};
