// The shader variant a draw uses: chosen for a shader and a variant key,
// bound and unbound through the render module, and the way parameter sets
// reach it. A stack object of the draw: its destructor does not unbind.
#pragma once

#include "Common/Render/qRenderModule.h"
#include "Common/Render/qShaderParamSet.h"

class qCMaterial;
class qCShader;
class qCShaderCompileParam;
class qCShaderVariant;

using qCRenderEffectApplyHint = qIRenderModule::qCParamApplyHint;

class qCRenderEffect
{
public:
    void SetVariant(qCShader& a_roShader, qCShaderCompileParam const& a_roKey);
    void SetVariant(qCMaterial const& a_roMaterial, qCShaderCompileParam const& a_roKey);  // no shader: unchanged
    bool Bind();                            // false for a missing or uninstalled variant; nothing bound then
    void Unbind();
    // Empty sets are not sent. Inline: a lit draw sends three sets.
    void ApplyParams(qCShaderParamSet const& a_roSet, qCRenderEffectApplyHint const& a_roHint) const
    {
        if (a_roSet.GetParamCount() == 0 || !m_pVariant)
            return;
        if (qIRenderModule* const pModule = qIRenderModule::Get())
            pModule->ApplyParamsToShaderVariant(*m_pVariant, a_roSet, a_roHint);
    }

    bool m_bBound = false;
    qCShaderVariant* m_pVariant = nullptr;
};
