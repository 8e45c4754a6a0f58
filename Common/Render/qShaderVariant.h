// One compiled form of a shader: its variant key, the shader it belongs to
// and the uniforms the back end found in the linked program. Variants are
// dynamic resources of one library; installing one asks the render module to
// compile it. The lists of keys to preload and to cook are read here too
// (qShaderVariantList.cpp).
#pragma once

#include "Common/Render/qShaderCompileParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qShaderVariantList.h"
#include "Common/Resource/qLibrary.h"

class qCShader;

class qCShaderVariant : public qIResource
{
    qDECLARE_CLASS(qCShaderVariant, qIResource, 40078239)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCShaderVariant() = default;
    qCShaderVariant(qCShaderVariant const&) = delete;
    ~qCShaderVariant() override = default;

    void Unlock() override;                 // installs again, lowering the shadow quality on failure
    bool ReinstallAfterHardwareContextRestored() override;
    bool Install() override;                // no shader yet: nothing to compile
    bool Uninstall() override;
    bool LoadFromEntry() override { return true; }
    void LoadDefault() override { m_bDefaultLoaded = true; }
    void Unload() override { qIResource::Unload(); }
    bool UsesCooking() const override;      // the render settings' cooked-variants switch
    bool LoadFromCooking(qCTStr<char> const&) override { return true; }  // the back end finds the program

    // Fills a_rPtr with a new variant of the shader for the key, installed.
    static qCTResourcePtr<qCShaderVariant>& Request(qCTResourcePtr<qCShaderVariant>& a_rPtr, qCShader& a_roShader,
                                                    qCShaderCompileParam const& a_roKey);

    qCShaderParamSet const& UiGetParams() const { return m_oParams; }   // reflected, read-only

    // Appends the keys the shader's cooking profile selects for the platform
    // (section "CookVariantProfiles" of the cooking-platforms file, else the
    // "_ShaderUse/" files), each once. Nothing for a missing file or profile.
    static void GetShaderUseVariantsForCooking(qCTStr<char> const& a_rsShaderPath, qCTVector<unsigned long long>& a_rvKeys,
                                               qCTStr<char> const& a_rsPlatform,
                                               unsigned long long a_uMaxCombinations = c_uShaderVariantMaxCombinations);
    // Appends the keys of the shader's ".VariantList" file, in file order.
    static void GetShaderUseVariantsForLoading(qCTStr<char> const& a_rsShaderPath, qCTVector<unsigned long long>& a_rvKeys);

    qCShaderParamSet m_oParams;             // filled by the back end at install
    qCShaderCompileParam m_oKey;
    qCShader* m_pShader = nullptr;          // not owned
    void* m_pPlatformData = nullptr;        // the back end's object; bindable when set
};

extern qCTLibrary<qCShaderVariant> g_oShaderVariantLibrary;
