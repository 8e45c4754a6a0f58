// Setting up a primitive's light choice and its light mode in the variant key.
#include "Common/Render/qLightsParams.h"

#include "Common/Render/qRenderSettings.h"

void qCLightsParams::Init(qCShaderCompileParam& a_roKey, bool a_bShadowsAllowed, qCRenderContext const& a_roContext)
{
    m_pKey = &a_roKey;
    m_pContext = &a_roContext;
    m_uState = a_bShadowsAllowed ? c_uShadowsAllowed : 0u;
    a_roKey.SetField(qCShaderCompileParam::c_uShadowQualityBit, qCShaderCompileParam::c_uShadowQualityWidth,
                     qCRenderSettings::Get().m_uDefaultShadowQualityKey & 7u);
}

void qCLightsParams::_SetMode(unsigned int a_uMode)
{
    m_uState = (m_uState & c_uShadowsAllowed) | a_uMode;
    if (m_pKey)
        m_pKey->SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth, a_uMode);
}
