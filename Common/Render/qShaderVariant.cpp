// Shader variants and their library.
#include "Common/Render/qShaderVariant.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"

qIMPLEMENT_CLASS(qCShaderVariant);

qCTLibrary<qCShaderVariant> g_oShaderVariantLibrary;

void qCShaderVariant::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("qCShaderVariant"_qs);
    // The uniforms the back end found, read-only: only an install fills them.
    _qRegisterAccessorProperty<qCShaderVariant>(a_roMetaClass, 40131884, "UiGetParams"_qs, &qCShaderVariant::UiGetParams,
                                                tNullSetter(&qCNullClass::NullSetter))
        .SetLabel("Params"_qs);
    // Variants live on the graphics context: dropped when it is lost, rebuilt when restored.
    g_oShaderVariantLibrary.m_eHardwareContext = EHardwareRessourceContext::Graphics;
}

qCTResourcePtr<qCShaderVariant>& qCShaderVariant::Request(qCTResourcePtr<qCShaderVariant>& a_rPtr,
                                                          qCShader& a_roShader,
                                                          qCShaderCompileParam const& a_roKey)
{
    qCResourceRef const oDynamic(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShaderVariant>::MetaClass());
    g_oShaderVariantLibrary.RequestResource(oDynamic, qCRscRequest::Default, a_rPtr, nullptr);
    qCRscLocker oLock(a_rPtr.Get());
    a_rPtr->m_oKey = a_roKey;
    a_rPtr->m_pShader = &a_roShader;
    return a_rPtr;                          // the locker's release compiles it
}

void qCShaderVariant::Unlock()
{
    // The library installed the new variant before it had a shader; this
    // install is the one that compiles.
    if (m_uInstallState != 0)
    {
        constexpr unsigned long long c_uShadowBits = 0xF;
        while (!InstallResource())
        {
            unsigned int const uQuality = m_oKey.GetField(qCShaderCompileParam::c_uShadowQualityBit,
                                                          qCShaderCompileParam::c_uShadowQualityWidth);
            if ((m_oKey.m_uKey & c_uShadowBits) == 0 || uQuality == 0)
            {
                LoadDefault();
                break;                      // the lock is released on this path too
            }
            m_oKey.SetField(qCShaderCompileParam::c_uShadowQualityBit, qCShaderCompileParam::c_uShadowQualityWidth,
                            uQuality - 1);
        }
    }
    qIResource::Unlock();
}

bool qCShaderVariant::ReinstallAfterHardwareContextRestored()
{
    if (!InstallResource())
        return false;
    return qIResource::ReinstallAfterHardwareContextRestored();
}

bool qCShaderVariant::Install()
{
    if (!m_pShader)
        return true;
    qIRenderModule* const pModule = qIRenderModule::Get();
    return pModule && pModule->InstallShaderVariant(*this);
}

bool qCShaderVariant::Uninstall()
{
    if (!m_pShader)
        return true;
    qIRenderModule* const pModule = qIRenderModule::Get();
    return !pModule || pModule->UninstallShaderVariant(*this);
}

bool qCShaderVariant::UsesCooking() const
{
    return qCRenderSettings::Get().m_bCookedVariants;
}
