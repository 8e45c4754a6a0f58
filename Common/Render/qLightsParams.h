// The light choice of one draw primitive: up to four render lights, and a
// state word whose low 29 bits are the light count or the light mode (6 no
// lights, 7 default lights). The choice is written into the primitive's
// variant key. Filling the lights' shader values comes with the lit passes.
#pragma once

#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShaderCompileParam.h"

class qCDrawPrimitive;
class qCMaterial;
class qCRenderContext;
class qCRenderLight;
class qCRenderLightConfig;
class qCMatrix4ShaderParam;
class qCShaderParamSet;
class qCTextureShaderParam;
class qCVec3ArrayShaderParam;
class qCVec4ArrayShaderParam;

// The light parameters of one set, found (or made) in it on first need: a
// caller that refills the same set for every draw keeps them rather than
// looking the fourteen up again each time. Valid while the set keeps its
// parameters; reset it when the set is cleared.
struct qSLightParamSlots
{
    bool IsResolved() const { return m_pPos != nullptr; }
    void Resolve(qCShaderParamSet& a_roSet);   // in the order ComputeParams makes them
    // Every parameter's modified flag off, as SetAllClear would for a set
    // that holds exactly these (resolved) parameters, without walking it.
    void SetAllClear();
    static constexpr unsigned int c_uParamCount = 14;

    qCVec3ArrayShaderParam* m_pPos = nullptr;
    qCVec4ArrayShaderParam* m_pColor = nullptr;
    qCVec4ArrayShaderParam* m_pConfig = nullptr;
    qCVec4ArrayShaderParam* m_pConfig2 = nullptr;
    qCVec4ArrayShaderParam* m_pDir = nullptr;
    qCVec4ArrayShaderParam* m_pMapSize = nullptr;
    qCMatrix4ShaderParam* m_apMatrix[4] = {nullptr, nullptr, nullptr, nullptr};
    qCTextureShaderParam* m_apTexture[4] = {nullptr, nullptr, nullptr, nullptr};
};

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
    void Init(qCShaderCompileParam& a_roKey, bool a_bShadowsAllowed, qCRenderContext const& a_roContext)
    {
        m_pKey = &a_roKey;
        m_pContext = &a_roContext;
        m_uState = a_bShadowsAllowed ? c_uShadowsAllowed : 0u;
        a_roKey.SetField(qCShaderCompileParam::c_uShadowQualityBit, qCShaderCompileParam::c_uShadowQualityWidth,
                         qCRenderSettings::Get().m_uDefaultShadowQualityKey & 7u);
    }
    void SetNoLights() { _SetMode(c_uModeNoLights); }
    void SetDefaultLights() { _SetMode(c_uModeDefaultLights); }
    unsigned int GetLightCount() const { return m_uState & c_uCountMask; }   // or the mode

    // The first four lights reaching the primitive's world box, omni, then
    // spot, then directional, each kind in configuration order; no ranking.
    void FindLights(qCRenderLightConfig const& a_roConfig, qCMaterial const& a_roMaterial,
                    qCDrawPrimitive const& a_roPrimitive);
    // The light in the next slot, its key fields written; false for a fifth
    // light when the render settings flag overflows (else it is dropped).
    bool _HandleLightAdd(qCRenderLight const& a_roLight, float a_fSpecular, qCRenderSettings const& a_roSettings);
    // The chosen lights' shader values, for counts 1 to 4 only (modes none
    // and default fill nothing). Parameters are made in the set on first use;
    // entries past the count and arrays no light needs keep their values.
    void ComputeParams(qCShaderParamSet& a_roSet, qCMaterial const& a_roMaterial) const;
    // The same, with the set's parameters kept in the slots (resolved there
    // when they are not yet).
    void ComputeParams(qSLightParamSlots& a_roSlots, qCShaderParamSet& a_roSet, qCMaterial const& a_roMaterial) const;
    // By state word, then by the chosen lights' addresses; 0: the same lights.
    static int CompareForBatchSort(qCLightsParams const& a_roA, qCLightsParams const& a_roB);

    qCShaderCompileParam* m_pKey = nullptr;
    qCRenderContext const* m_pContext = nullptr;
    qCRenderLight const* m_apLights[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned int m_uState = 0;

private:
    // Inline with Init: once per draw, the key kept in a register across both.
    void _SetMode(unsigned int a_uMode)
    {
        m_uState = (m_uState & c_uShadowsAllowed) | a_uMode;
        if (m_pKey)
            m_pKey->SetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth,
                             a_uMode);
    }
};
