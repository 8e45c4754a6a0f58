// The material resource in memory, its library, the global parameters and
// the material override.
#include "Common/Render/qMaterial.h"

#include "Common/Kernel/qColor.h"
#include "Common/Render/qRenderModule.h"

qIMPLEMENT_CLASS(qCMaterial);
qIMPLEMENT_CLASS(qCMaterialOverride);

qCTStr<char> const c_sShadersArchive = "shaders"_qs;
qCShaderParamSetEx qCMaterial::ms_oGlobalParams;
qCTLibrary<qCMaterial> g_oMaterialLibrary;

void qCMaterial::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material"_qs);
    RegisterResourceFileExtensions(a_roMetaClass, "*.mat.ot"_qs);
    g_oMaterialLibrary.m_oDefaultRequest = qCRscRequest::DefaultMaterial;
}

void qCMaterialOverride::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material Override"_qs);
}

qCTResourcePtr<qCMaterial> qCMaterial::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMaterial> pMaterial;
    g_oMaterialLibrary.RequestResource(a_roRef, a_roRequest, pMaterial, nullptr);
    return pMaterial;
}

char const* qCMaterial::GetAlphaModeLabel(unsigned int a_uMode)
{
    switch (a_uMode)
    {
    case AlphaMode::Binary: return "Binary";
    case AlphaMode::Blend: return "Blend";
    case AlphaMode::Additive: return "Additive";
    default: return "Opaque";
    }
}

char const* qCMaterial::GetTexCoordModeLabel(unsigned int a_uMode)
{
    return a_uMode == TexCoordMode::Mesh ? "Mesh" : a_uMode == TexCoordMode::Screen ? "Screen" : "None";
}

void qCMaterial::SetShaderName(qCTStr<char> const& a_rsName)
{
    qCTString<char> sFile;
    if (qIRenderModule* const pModule = qIRenderModule::Get())
        pModule->RequestShaderFile(a_rsName, sFile);
    else
        (sFile = a_rsName) += ".px.ot";
    m_oShaderRef = qCResourceRef(c_sShadersArchive, sFile, qCTRegisterClass<qCShader>::MetaClass());
    qCRscRequest const oRequest(qCRscRequest::c_uInstall);
    _qLoadResourceByType(m_oShaderRef, *qCTRegisterClass<qCShader>::MetaClass(), m_pShader, &oRequest, nullptr);
    m_uChangeFlags |= ChangeShader;
}

void qCMaterial::SetShaderRef(qCResourceRef const& a_roRef)
{
    if (a_roRef == m_oShaderRef)
        return;
    // The old shader goes with its reference, so that an empty reference draws with none.
    m_oShaderRef.Unload();
    m_pShader._Set(nullptr);
    m_oShaderRef = a_roRef;
    if (!m_oShaderRef.IsEmpty())
        _qLoadResourceByType(m_oShaderRef, *qCTRegisterClass<qCShader>::MetaClass(), m_pShader, nullptr, nullptr);
}

void qCMaterial::SetFaceCulling(unsigned int a_uCulling)
{
    if (m_uFaceCulling == a_uCulling)
        return;
    m_uFaceCulling = a_uCulling;
    m_uChangeFlags |= ChangeFaceCulling;
}

void qCMaterial::SetAlphaMode(unsigned int a_uMode)
{
    if (m_uAlphaMode == a_uMode)
        return;
    m_uAlphaMode = a_uMode;
    m_uChangeFlags |= ChangeAlphaMode;
}

void qCMaterial::SetTexCoordMode(unsigned int a_uMode, unsigned int a_uIndex)
{
    if (a_uIndex >= 4 || m_auTexCoordModes[a_uIndex] == a_uMode)
        return;
    m_auTexCoordModes[a_uIndex] = a_uMode;
    m_uChangeFlags |= ChangeTexCoordMode;
}

void qCMaterial::SetCastsShadows(qCTriBool a_oValue)
{
    if (m_oCastsShadows == a_oValue)
        return;
    m_oCastsShadows = a_oValue;
    m_uChangeFlags |= ChangeCastsShadows;
}

void qCMaterial::SetReceivesShadow(qCTriBool a_oValue)
{
    if (m_oReceivesShadows == a_oValue)
        return;
    m_oReceivesShadows = a_oValue;
    m_uChangeFlags |= ChangeReceivesShadows;
}

void qCMaterial::Lock()
{
    qIResource::Lock();
    m_uChangeFlags = 0;
}

void qCMaterial::Unlock()
{
    // The render module sees the new values through a fresh install.
    if (m_uInstallState != 0)
        InstallResource();
    qIResource::Unlock();
}

bool qCMaterial::Install()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallMaterial(*this);
}

bool qCMaterial::Uninstall()
{
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallMaterial(*this);
}

void qCMaterial::Clear()
{
    m_oShaderRef = qCTResourceRef<qCShader>();
    m_pShader._Set(nullptr);
    m_oParams.Clear();
}

void qCMaterial::Unload()
{
    Clear();
    qIResource::Unload();
}

void qCMaterial::LoadDefault()
{
    m_bDefaultLoaded = true;
    SetShaderName("u_EmissiveColor"_qs);
    m_oParams.AddParamVec4("u_color")->SetValueColor(qColors::Purple);
    m_oCastsShadows = qCTriBool::False;
    m_oReceivesShadows = qCTriBool::False;
}

void qCMaterialOverride::Clear()
{
    m_oVxParams.Clear();
    m_oPxParams.Clear();
}
