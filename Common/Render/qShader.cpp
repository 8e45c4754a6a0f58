// The shader resource and its library.
#include "Common/Render/qShader.h"

#include <cstdint>

#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"

qIMPLEMENT_CLASS(qCShader);

qCTLibrary<qCShader> g_oShaderLibrary;

void qCShader::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shader"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.px.ot;*.shader.ot;"_qs);
}

qCTResourcePtr<qCShader> qCShader::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCShader> pShader;
    g_oShaderLibrary.RequestResource(a_roRef, a_roRequest, pShader, nullptr);
    return pShader;
}

// Finds or creates the variant and records its index as the latest used, moving the previous one
// to the second slot. Asking twice for the same variant leaves both slots equal.
qCTResourcePtr<qCShaderVariant>& qCShader::_FindVariant(qCShaderCompileParam const& a_roKey)
{
    qCTResourcePtr<qCShaderVariant>* p = m_vVariants.FindByKey(a_roKey.m_uKey);
    if (!p)
        p = &_GetVariant(a_roKey);
    // The value sits in its pair: the pair's index from the byte offset.
    uintptr_t const uOffset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(&m_vVariants[0].m_Value);
    m_auLastVariants[1] = m_auLastVariants[0];
    // Dividing by the size of a whole pair gives the index: the third pair's value lies two pair
    // sizes after the first one's, hence 2.
    m_auLastVariants[0] = static_cast<unsigned int>(uOffset / sizeof(m_vVariants[0]));
    return *p;
}

qCTResourcePtr<qCShaderVariant>& qCShader::_GetVariant(qCShaderCompileParam const& a_roKey)
{
    if (qCTResourcePtr<qCShaderVariant>* const p = m_vVariants.FindByKey(a_roKey.m_uKey))
        return *p;
    qCTResourcePtr<qCShaderVariant> pVariant;
    // Without an archive entry the default parameters are requested, yet the result is stored
    // under the key asked for, so the next lookup with that key finds it.
    qCShaderVariant::Request(pVariant, *this, m_pArchiveEntry ? a_roKey : qCShaderCompileParam::Default);
    return m_vVariants.AddCopy(a_roKey.m_uKey, pVariant);
}

void qCShader::SetAllVariantModified()
{
    for (auto& rPair : m_vVariants)
        if (rPair.m_Value.Get())
            rPair.m_Value->m_oParams.SetAllModified();
}

bool qCShader::UsesCooking() const
{
    return qCRenderSettings::Get().m_bCookedVariants;
}

// Drops variants built from the previous contents; _GetVariant requests them again on demand.
bool qCShader::LoadFromEntry()
{
    ClearAllVariants();
    return true;
}

void qCShader::Unload()
{
    ClearAllVariants();
    qIResource::Unload();
}

bool qCShader::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallShader(*this);
}

// With no render module this succeeds, as there is nothing to remove the shader from, whereas
// Install fails. The variants are dropped in either case.
bool qCShader::Uninstall()
{
    ClearAllVariants();
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallShader(*this);
}

void qCShader::Unlock()
{
    // Installing again drops the variants so that they are rebuilt from the current sources.
    if (m_uInstallState != 0)
    {
        ClearAllVariants();
        InstallResource();
    }
    // The base unlock comes last, so the reinstallation has finished before the lock is given up.
    qIResource::Unlock();
}
