// The render effect: binding a variant and sending it parameter sets.
#include "Common/Render/qRenderEffect.h"

#include "Common/Render/qMaterial.h"

void qCRenderEffect::SetVariant(qCShader& a_roShader, qCShaderCompileParam const& a_roKey)
{
    m_pVariant = a_roShader.GetVariant(a_roKey).Get();
}

void qCRenderEffect::SetVariant(qCMaterial const& a_roMaterial, qCShaderCompileParam const& a_roKey)
{
    if (qCShader* const pShader = a_roMaterial.m_pShader.Get())
        SetVariant(*pShader, a_roKey);
}

bool qCRenderEffect::Bind()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    // Null platform data marks a variant the back end has not installed, so such a variant never
    // reaches the module.
    if (pModule && m_pVariant && m_pVariant->m_pPlatformData)
    {
        pModule->BindShaderVariant(*m_pVariant);
        m_bBound = true;
    }
    return m_bBound;
}

void qCRenderEffect::Unbind()
{
    // Unbinds whatever m_pVariant holds now, so the variant must stay the same from Bind to
    // Unbind; choosing another in between would unbind the wrong one.
    if (qIRenderModule* const pModule = qIRenderModule::Get(); pModule && m_pVariant)
        pModule->UnBindShaderVariant(*m_pVariant);
    m_bBound = false;
}

