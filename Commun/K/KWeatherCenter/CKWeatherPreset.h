// A weather preset (a component): the clouds' parameters, the sky and sky
// layer colours, the sky layer's scroll speeds and four switches. The centre
// copies one into its working preset; the copy leaves the scroll speeds.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"
#include "K/KCore/IKModule.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

class CKWeatherPreset : public IKComponent
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 39;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    enum EFlag : uint8_t
    {
        eFlagNoSky = 1u << 0,          // sky node hidden, the screen cleared with the sky colour
        eFlagNoSkyLayer = 1u << 1,     // sky layer hidden and not updated
        eFlagHideSwitchable = 1u << 2,
        eFlagClouds = 1u << 3,         // clouds on with this preset's parameters; cross-fades reach only these
    };

    CKWeatherPreset() = default;
    // Clouds, both colours and the flags; the scroll speeds stay.
    CKWeatherPreset& operator=(CKWeatherPreset const& a_Other);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKComponent::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Type 0: the clouds in reads of 32, 12 and 8 bytes, the layer colour, the
    // sky colour, the flags and the two scroll speeds (a speed that is not a
    // finite number fails). Other types read nothing.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    SCloudsWeatherPreset m_CloudsPreset;
    CColor m_SkyColor;
    CColor m_SkyLayerColor;
    float m_fScrollU = 0.0f;
    float m_fScrollV = 0.0f;
    uint8_t m_u8Flags = 0;
};
