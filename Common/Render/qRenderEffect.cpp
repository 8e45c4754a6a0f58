// The render effect: binding a variant and sending it parameter sets.
#include "Common/Render/qRenderEffect.h"

#include "Common/Render/qShader.h"

void qCRenderEffect::SetVariant(qCShader& a_roShader, qCShaderCompileParam const& a_roKey)
{
    m_pVariant = a_roShader.GetVariant(a_roKey).Get();
}

bool qCRenderEffect::Bind()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    if (pModule && m_pVariant && m_pVariant->m_pPlatformData)
    {
        pModule->BindShaderVariant(*m_pVariant);
        m_bBound = true;
    }
    return m_bBound;
}

void qCRenderEffect::Unbind()
{
    if (qIRenderModule* const pModule = qIRenderModule::Get(); pModule && m_pVariant)
        pModule->UnBindShaderVariant(*m_pVariant);
    m_bBound = false;
}

void qCRenderEffect::ApplyParams(qCShaderParamSet const& a_roSet, qCRenderEffectApplyHint const& a_roHint) const
{
    if (a_roSet.GetParamCount() == 0 || !m_pVariant)
        return;
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->ApplyParamsToShaderVariant(*m_pVariant, a_roSet, a_roHint);
}
