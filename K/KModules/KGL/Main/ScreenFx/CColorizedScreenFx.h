// The colorized screen effect (13, 51) and its parameter record (12, 68): a
// whole-screen tint faded from a start to an end colour (and, in mode 2,
// back), reported to the host every frame it changes in mode 2 and when it
// ends. That report is the only way the tint leaves the game engine.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KCore/IKModule.h"
#include "K/KModules/KGL/Main/ScreenFx/IScreenFx.h"
#include "K/KModules/KGL/Material/CMaterial.h"

class CColorizedScreenData : public IKComponent
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(12, 68);
    static constexpr uint8_t c_u8FlagNotPriorityBit1 = 0x01;  // clear: the priority's bit 1 is set
    static constexpr uint8_t c_u8FlagPriorityBit0 = 0x02;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 68; }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0: 22 bytes; 0 when short
    unsigned GetPriority() const;  // 0-3, from the flags byte

    CColor m_StartColor;
    CColor m_EndColor;
    float m_fFadeDuration = 0.0f;
    float m_fReturnDuration = 0.0f;
    uint8_t m_u8BlendMode = 0;
    uint8_t m_u8ColorBlendMode = 0;
    uint8_t m_u8Flags = 0;
};

class CColorizedScreenFx : public IScreenFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 51);
    static constexpr uint32_t c_u32ModeShift = 8;
    static constexpr uint32_t c_u32PriorityShift = 10;
    static constexpr CColor c_TransparentWhite{255, 255, 255, 0};  // reported when the tint ends

    // The running game's one colorizer (the core manager's unique instance of
    // this class), or null.
    static CColorizedScreenFx* Find();

    enum EColorBlendMode : uint32_t
    {
        eColorHold = 0,
        eColorFade = 1,
        eColorFadeAndBack = 2,
    };
    enum EColorRenderPriority : uint32_t
    {
        ePriority0 = 0,
        ePriority1 = 1,
        ePriority2 = 2,
        ePriority3 = 3,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IScreenFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 51; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: inactive, and the host told the tint is gone; the record forgotten.
    int PostLoad(ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 2; }
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void Render(IKTime*) override {}
    bool CanBeUpdated() override;  // priorities 2-3 wait while the 2D pass is suspended
    void ComputeSortingCoef(ESortingOrder a_eOrder) override;

    // Leaves the active bit as it is: callers set it.
    void SetColorizeParameters(CColor const& a_Start, CMaterial::EBlendMode a_eBlend, EColorRenderPriority a_ePriority,
                               EColorBlendMode a_eMode, CColor const& a_End, float a_fFade, float a_fReturn);
    void SetColorizeParameters(CColor const* a_pStart, CMaterial::EBlendMode a_eBlend, EColorRenderPriority a_ePriority,
                               EColorBlendMode a_eMode, CColor const& a_End, float a_fFade, float a_fReturn);
    void SetColorizeParameters(CColorizedScreenData* a_pData);

    uint32_t GetColorBlendMode() const { return (m_ui32RenderingFlags >> c_u32ModeShift) & 3; }
    uint32_t GetPriority() const { return (m_ui32RenderingFlags >> c_u32PriorityShift) & 3; }

    CColor m_StartColor;
    CColor m_EndColor;
    CColor m_TargetColor;
    CColor m_CurrentColor;
    float m_fSpeed = 0.0f;
    float m_afCurrent[4] = {};
    CMaterial::EBlendMode m_eBlendMode = CMaterial::eBlendOpaque;
    float m_fReturnSpeed = 0.0f;
    CColorizedScreenData* m_pParameters = nullptr;
    // Mode 2: on the way back. Kept apart from the colours so that equal start
    // and end colours still turn back once and end.
    bool m_bReturning = false;

private:
    void Report(CColor const& a_Color) const;
    bool Step(float a_fDelta);  // whether the target is reached
};
