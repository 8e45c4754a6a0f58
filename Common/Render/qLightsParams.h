// The light choice of one draw primitive: up to four render lights, and a
// state word whose low 29 bits are the light count or the light mode (6 no
// lights, 7 default lights). The choice is written into the primitive's
// variant key. Only the set-up operations are here; choosing the lights and
// filling their shader values come with the frame pipeline's light configuration.
#pragma once

#include "Common/Render/qShaderCompileParam.h"

class qCRenderContext;
class qCRenderLight;

class qCLightsParams
{
public:
    static constexpr unsigned int c_uCountMask = 0x1FFFFFFF;
    static constexpr unsigned int c_uShadowsAllowed = 1u << 29;
    static constexpr unsigned int c_uHasSpecular = 1u << 30;
    static constexpr unsigned int c_uNeedsDirections = 1u << 31;
    static constexpr unsigned int c_uModeNoLights = 6;
    static constexpr unsigned int c_uModeDefaultLights = 7;

    qCLightsParams() = default;              // everything zero
    qCLightsParams(qCShaderCompileParam& a_roKey, bool a_bShadowsAllowed, qCRenderContext const& a_roContext)
    {
        Init(a_roKey, a_bShadowsAllowed, a_roContext);   // the chosen lights start null
    }

    // Keeps the key and the context; the state is only the shadow switch; the
    // key's ShadowQuality takes the render settings' default shadow-quality key.
    void Init(qCShaderCompileParam& a_roKey, bool a_bShadowsAllowed, qCRenderContext const& a_roContext);
    void SetNoLights() { _SetMode(c_uModeNoLights); }
    void SetDefaultLights() { _SetMode(c_uModeDefaultLights); }
    unsigned int GetLightCount() const { return m_uState & c_uCountMask; }   // or the mode

    qCShaderCompileParam* m_pKey = nullptr;
    qCRenderContext const* m_pContext = nullptr;
    qCRenderLight const* m_apLights[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned int m_uState = 0;

private:
    void _SetMode(unsigned int a_uMode);
};
