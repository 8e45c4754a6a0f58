// The material resource in memory: its shader, its parameter values and the
// switches that say how a surface is drawn, with the change flags that tell
// what a lock changed, the ".mat.ot" body at every version, clones and the
// texture operations. Materials of every kind share one global parameter set.
#pragma once

#include "Common/Math/qInt2.h"
#include "Common/Math/qTriBool.h"
#include "Common/Render/qShader.h"
#include "Common/Render/qShaderParamBloc.h"

class qCRenderPass;
class qCRenderPipeline;
class qCRenderLightConfig;

extern qCTStr<char> const c_sShadersArchive;    // "shaders"

class qCMaterial : public qIResource
{
    qDECLARE_CLASS(qCMaterial, qIResource, 5822)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    struct AlphaMode
    {
        enum Type : unsigned int { Opaque = 0, Binary = 1, Blend = 2, Additive = 4 };
    };
    struct TexCoordMode
    {
        enum Type : unsigned int { None = 0, Mesh = 1, Screen = 2 };
    };
    enum EFaceCulling : unsigned int { NoCulling = 0, CullFront = 1, CullBack = 2 };
    // Change flags, set by the setters since the last Lock.
    enum EChange : unsigned int
    {
        ChangeCastsShadows = 0x02,
        ChangeShader = 0x08,
        ChangeFaceCulling = 0x20,
        ChangeAlphaMode = 0x40,
        ChangeReceivesShadows = 0x80,
        ChangeTexCoordMode = 0x100,
    };

    qCMaterial() = default;
    qCMaterial(qCMaterial const&) = delete;
    ~qCMaterial() override = default;

    void Lock() override;                   // then the change flags start from 0
    void InvalidateAllLockFlags() override { m_uChangeFlags = 0xFFFFFFFFu; }
    void Unlock() override;                 // an installed material installs again
    bool Install() override;
    bool Uninstall() override;
    void LoadDefault() override;            // purple emissive, no shadows
    void Unload() override;
    // Minor version 17; older files convert their shader names and skip
    // what the format no longer keeps. Stored modes keep their values (only
    // alpha 3 reads as Opaque); readers of a mode check its range.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool LoadFromEntry() override;          // the entry's text object file, object "Material"
    bool UsesCooking() const override { return true; }
    // The base list, the shader's, then each parameter texture's.
    void GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const override;

    // A new dynamic material with the values of the one the reference names.
    static qCTResourcePtr<qCMaterial> RequestClone(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static qCTResourcePtr<qCMaterial> RequestClone(qCMaterial* a_pMaterial, qCRscRequest const& a_roRequest);
    // Every parameter texture not clamped to the edge is locked, clamped and unlocked.
    void SetAllTextureClampModeEdge() const;
    // Editor: the empty diffuse, normal and specular slots take the textures
    // named after the material (or its diffuse texture) when their PNG exists.
    void UiAutoAssignMap();
    qCShader* UiGetShader() const { return m_pShader.Get(); }   // the editor's read-only view
    float GetSpecExponentMul() const { return m_fSpecExponentMul; }
    float GetSpecIntensityMul() const { return m_fSpecIntensityMul; }
    void UiSetSpecExponentMul(float a_f);
    void UiSetSpecIntensityMul(float a_f);

    static qCTResourcePtr<qCMaterial> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);
    static char const* GetAlphaModeLabel(unsigned int a_uMode);        // "Opaque" for unknown values
    static char const* GetTexCoordModeLabel(unsigned int a_uMode);     // "None" for unknown values

    void SetShaderName(qCTStr<char> const& a_rsName);   // name + the module's shader extension in "shaders"
    void SetShaderRef(qCResourceRef const& a_roRef);    // a different reference only
    void SetFaceCulling(unsigned int a_uCulling);
    void SetAlphaMode(unsigned int a_uMode);
    void SetTexCoordMode(unsigned int a_uMode, unsigned int a_uIndex);  // index 0 to 3
    void SetCastsShadows(qCTriBool a_oValue);
    void SetReceivesShadow(qCTriBool a_oValue);
    // The editor's culling: a value outside 0 to 2 is an assertion failure
    // and is not stored.
    void UiSetFaceCulling(int a_iCulling);
    int UiGetFaceCulling() const { return static_cast<int>(m_uFaceCulling); }
    void SetForceRenderPassName(qCTStr<char> const& a_rsName);   // a different name forgets the cached pass
    // Whether the shader's variant of that key has the parameter.
    bool IsParameterPresentInShader(qCGfxId const& a_roId, qCShaderCompileParam const& a_roKey) const;
    qCArchiveEntry const* GetShaderEntry() const { return m_pShader.Get() ? m_pShader->m_pArchiveEntry : nullptr; }
    static void _ReInstanciateAllMaterials();   // the material library reloads every material
    void Clear();                           // no shader, no parameters
    // The pipeline's pass of the forced name ("Pass" or "Layer.Pass"); null when none is named or found.
    // Inline for the unnamed case: every primitive of every view asks it.
    qCRenderPass* GetForceRenderPass(qCRenderPipeline const& a_roPipeline) const
    {
        return m_sForceRenderPassName.GetLength() == 0 ? nullptr : _FindForceRenderPass(a_roPipeline);
    }
    qCRenderPass* _FindForceRenderPass(qCRenderPipeline const& a_roPipeline) const;

    unsigned int m_uChangeFlags = 0;
    qCRenderPass* m_pForceRenderPass = nullptr;
    float m_fSpecExponentMul = 1.0f;
    float m_fSpecIntensityMul = 1.0f;
    qCUInt2 m_oDefinitionPair{1u, 1u};
    unsigned int m_uFaceCulling = CullBack;
    unsigned int m_uAlphaMode = AlphaMode::Opaque;
    unsigned int m_auTexCoordModes[4] = {TexCoordMode::Mesh, TexCoordMode::None, TexCoordMode::None, TexCoordMode::None};
    qCTResourceRef<qCShader> m_oShaderRef;
    qCTResourcePtr<qCShader> m_pShader;
    qCShaderParamSet m_oParams;
    bool m_bSelfIlluminated = false;
    bool m_bWireframe = false;
    bool m_bFogAllowed = true;
    bool m_bUsesTbnInput = false;
    bool m_bUsesVertexColor = true;
    qCTriBool m_oCastsShadows;
    qCTriBool m_oReceivesShadows;
    qCTString<char> m_sForceRenderPassName;

    static qCShaderParamSetEx ms_oGlobalParams;     // "time" and the blocs every material sends
};

extern qCTLibrary<qCMaterial> g_oMaterialLibrary;

// Per-primitive parameters sent after the material's own.
class qCMaterialOverride
{
    qDECLARE_VIRTUAL_CLASS(qCMaterialOverride, qCNullClass, 40143663)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    virtual unsigned int GetClassId() const { return c_uClassId; }

    qCMaterialOverride() = default;
    qCMaterialOverride(qCMaterialOverride const&) = delete;
    qCMaterialOverride& operator=(qCMaterialOverride const&) = delete;
    virtual ~qCMaterialOverride() = default;

    void Clear();                           // both sets
    bool IsEmpty() const { return !m_pSecond && m_oVxParams.GetParamCount() == 0 && m_oPxParams.GetParamCount() == 0; }
    bool IsNotEmpty() const { return !IsEmpty(); }

    void* m_pFirst = nullptr;
    void* m_pSecond = nullptr;              // the only one of the three pointers emptiness reads
    qCShaderParamSet m_oVxParams;
    qCShaderParamSet m_oPxParams;
    qCTResourcePtr<qCMaterial> m_pMaterial;
    qCRenderLightConfig const* m_pLightConfig = nullptr;   // null: the lights of the pass's layer
    unsigned int m_uUserFlags = 0;          // bit i: the shader's user flag i forced on
};
