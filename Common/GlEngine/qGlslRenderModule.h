// The GLSL module: the render module the program runs with. It turns a shader
// variant into a linked GLSL program (sources from the shader tree or the
// cooked folder, a version header and a define block ahead of them), keeps
// linked programs as program binaries on disk when "UseLocalBinaryCache" is
// on, reads the program's uniforms into the variant's parameter set, binds
// programs and sends parameter values to uniforms. Compile and link logs are
// gathered, never shown. Main thread, main window's context current.
#pragma once

#include "Common/GlEngine/qGlRenderModule.h"
#include "Common/GlEngine/qGlVxBuffer.h"
#include "Common/GlEngine/qGlslSource.h"
#include "Common/Containers/qVector.h"

class qCShaderCompileParamOut;

// The GL objects of one installed variant, in the variant's back-end slot.
class qGlslShaderInfo
{
public:
    static constexpr unsigned int c_uAttribCount = 12;   // 10 static vertex attributes, then 2 instanced

    static qGlslShaderInfo* Create(unsigned int a_uVertexShader, unsigned int a_uFragmentShader);  // engine allocator
    static void Destroy(qGlslShaderInfo* a_pInfo);

    // The variant's set emptied, then one parameter per active uniform (name
    // cut at '['), each recording its location + 1 and the program + 1.
    void ReadUniformsFromProgram(qCShaderVariant& a_roVariant) const;
    void ReadLocationsFromProgram();

    unsigned int m_uFragmentShader = 0;
    unsigned int m_uVertexShader = 0;
    unsigned int m_uProgram = 0;            // 0 until linked
    bool m_bFailed = false;
    int m_aiAttribLocations[c_uAttribCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The attribute names, in the order of the info's locations.
extern char const* const c_aszGlslAttribNames[qGlslShaderInfo::c_uAttribCount];

class qCGlslRenderModule : public qIGlRenderModule
{
    qDECLARE_CLASS(qCGlslRenderModule, qIGlRenderModule, 27110118)
    unsigned int GetClassId() const override { return c_uClassId; }
    // Made by the GL engine only: constructing takes the render-module
    // singleton, so reflection neither constructs nor copies the module.
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    static constexpr bool c_bRegisterAbstract = false;   // unlike its base

    qCGlslRenderModule();
    // From the general allocator like every schedule step; the in-place
    // forms are there for the registration's construction function only.
    using qIRenderModule::operator new;
    using qIRenderModule::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}
    ~qCGlslRenderModule() override = default;

    void InitializeModule() override;
    // The base's resources, then both instance buffers (identity matrices,
    // white) on the device; the free and the termination release them.
    void LoadModuleResources() override;
    void FreeModuleResources() override;
    void TerminateModule() override;
    qCTStr<char> GetShaderExtension() const override { return ".gl"_qs; }

    bool InstallShaderVariant(qCShaderVariant& a_roVariant) override;
    bool UninstallShaderVariant(qCShaderVariant& a_roVariant) override;
    void BindShaderVariant(qCShaderVariant& a_roVariant) override;
    // Samplers back on white first: a material without a texture must not
    // sample what the previous material of the same program bound.
    void ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect) override;
    // Every sampler of the variant on the white texture, as a missing texture reads.
    void _SamplersToWhite(qCShaderVariant const& a_roVariant);
    // Unbinds the textures of every unit handed out; the next program starts at unit 0.
    void UnBindShaderVariant(qCShaderVariant& a_roVariant) override;
    // Every modified parameter of the set that the bound program has (the
    // hint is not used). Locations are cached in the parameter per program.
    void ApplyParamsToShaderVariant(qCShaderVariant const& a_roVariant, qCShaderParamSet const& a_roParams,
                                    qCParamApplyHint const& a_roHint) override;
    // Path, include directory (may be empty), defines separated by blanks,
    // fragment or vertex: whether the source compiles.
    bool EdTryCompileShader(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsIncludeDirectory,
                            qCTStr<char> const& a_rsDefines, bool a_bFragment) const override;

    bool LoadCompiledShaderFromLocalCache(qCShaderVariant& a_roVariant);
    void SaveCompiledShaderToLocalCacheIfNotExist(qCShaderVariant& a_roVariant);
    void RemoveCompiledShaderFromLocalCache(qCShaderVariant const& a_roVariant);
    void BuildLocalCacheFileName(qCShaderVariant const& a_roVariant, qCTString<char>& a_rsOut) const;
    void BuildAvailableBinaryFormatCache();
    // Links the info's shaders into a program; the info records it, or program 0 and failed.
    void LinkProgram(qCShaderVariant& a_roVariant);
    // Reads (through the preprocessor, with the include directories and the
    // defines, when asked) and compiles into the shader. A source that cannot
    // be read or does not compile deletes the shader.
    static bool _CompileShader(unsigned int a_uShader, qCTStr<char> const& a_rsPath,
                               qCTVector<qCTString<char>> const& a_rvIncludeDirectories,
                               char const* const* a_ppszDefines, bool a_bIgnored, bool a_bPreprocess);

    // The sources a variant compiles from; false when they cannot be found.
    bool _FindSources(qCShaderVariant const& a_roVariant, qCTString<char>& a_rsVertex, qCTString<char>& a_rsFragment,
                      bool& a_rbPreprocess, bool& a_rbGlslDefine, qCTVector<qCTString<char>>& a_rvIncludes) const;

    // The base's, then the mesh or else the particles the primitive has (qGlMeshBuffer.cpp).
    void DrawPrimitive(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext* a_pContext,
                       qCRenderEffect* a_pEffect) override;
    // With the bound program: the mesh's vertex array, the context's
    // instances (at most c_uMaxInstances), the bone matrices of a skinned
    // primitive and one indexed draw.
    void DrawMesh(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext const* a_pContext);
    static constexpr unsigned int c_uMaxInstances = 2048;
    // Fills the bone matrices from the primitive's pose and bone map (its
    // first c_uMaxBones entries) and sends them to "boneMatrix". Entries
    // naming no bone of the skeleton keep the matrix of an earlier draw.
    void _ApplyBoneMatrices(qCDrawPrimitiveEx const& a_roPrimitive);
    static constexpr unsigned int c_uMaxBones = 48;   // the programs' "boneMatrix" array
    // A particle primitive's tank (qGlTank.cpp): its quads built again into
    // the next buffer set when needed, then the set last written drawn with
    // the bound program.
    void DrawParticles(qCDrawPrimitiveEx const& a_roPrimitive, qCRenderContext const* a_pContext);

    qCGlslTextureUnits& GrabTextureUnits() { return m_oTextureUnits; }
    unsigned int GetCurrentProgram() const { return m_uCurrentProgram; }

    qCTVector<int> m_viBinaryFormats;       // empty while the cache is off or the query failed
    qCTString<char> m_sCacheId;
    qCTString<char> m_sCacheDirectory;      // empty while the cache is off
    bool m_bUseBinaryCache = false;
    int64_t m_iExecutableTime = 0;
    unsigned int m_uCurrentProgram = 0;
    qGlslShaderInfo const* m_pCurrentInfo = nullptr;
    qCGlslTextureUnits m_oTextureUnits;
    qCTGlVxBuffer<qCMatrix4> m_oInstanceMatrices{true};
    qCTGlVxBuffer<qCColor> m_oInstanceColors{true};
    qCMatrix4 m_aBoneMatrices[c_uMaxBones];
};

void qGetShaderLog(unsigned int a_uShader, qCTString<char>& a_rsOut);
void qGetProgramLog(unsigned int a_uProgram, qCTString<char>& a_rsOut);
