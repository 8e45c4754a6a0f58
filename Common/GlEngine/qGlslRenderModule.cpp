// The GLSL module: variant programs, the program-binary cache, uniforms and
// their values.
#include "Common/GlEngine/qGlslRenderModule.h"

#include <new>

#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlTexture.h"
#include "Common/GlEngine/qGlslBinaryCache.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qFilePath.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Kernel/qSourcePreprocessor.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/qCubeMapTexture.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"

// Turns shader variants into linked GL programs, binds them and sends parameter values to them.
// InitializeModule fixes the cache settings first; InstallShaderVariant then loads a program
// binary or compiles and links the sources, and both paths leave a qGlslShaderInfo in the
// variant's platform data and the program's uniforms in its parameter set. A variant must be bound
// before ApplyParamsToShaderVariant, which finds uniform locations through that reflected set and
// remembers them in the parameters. Binding, materials and parameters share one table of texture
// units, which unbinding resets.
qIMPLEMENT_CLASS(qCGlslRenderModule);

void qCGlslRenderModule::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // With both pointers null the meta class has no function through which to make or copy a
    // module.
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

// The order is a contract: ReadLocationsFromProgram stores the location of name i in
// m_aiAttribLocations[i], so "inTangent" is entry 4. A new name needs its place here and a larger
// c_uAttribCount.
char const* const c_aszGlslAttribNames[qGlslShaderInfo::c_uAttribCount] = {
    "position",  "normal", "inUVs",         "inUV2s",        "inTangent", "inBinormal",
    "inColor",   "inSkinWeights", "inSkinIndices", "inBlind0", "world",     "instColor"};

namespace
{
constexpr unsigned int c_uNameBuffer = 512;   // 511 characters and the terminator

void _ReadLog(unsigned int a_uObject, bool a_bProgram, qCTString<char>& a_rsOut)
{
    a_rsOut.Clear();
    GLint iLength = 0;
    (a_bProgram ? g_oGl.GetProgramiv : g_oGl.GetShaderiv)(a_uObject, GL_INFO_LOG_LENGTH, &iLength);
    // GL counts the terminator in the length, so 1 means an empty log. A program log of length 1
    // is still read, but nothing is written and the result stays empty.
    if (iLength < (a_bProgram ? 1 : 2))
        return;
    char szLog[2048];
    GLsizei iWritten = 0;
    (a_bProgram ? g_oGl.GetProgramInfoLog : g_oGl.GetShaderInfoLog)(a_uObject, sizeof(szLog), &iWritten, szLog);
    // GL writes at most 2047 characters and a terminator it does not count, so a longer log
    // arrives cut off.
    if (iWritten > 0 && iWritten < static_cast<GLsizei>(sizeof(szLog)))
        a_rsOut = qCTStr<char>(szLog, static_cast<unsigned int>(iWritten));
}

qGlslShaderInfo* _Info(qCShaderVariant const& a_roVariant)
{
    // Null for a variant that is not installed. The cast is unchecked: the platform data must have
    // been set by this module.
    return static_cast<qGlslShaderInfo*>(a_roVariant.m_pPlatformData);
}
} // namespace

void qGetShaderLog(unsigned int a_uShader, qCTString<char>& a_rsOut)
{
    _ReadLog(a_uShader, false, a_rsOut);
}

void qGetProgramLog(unsigned int a_uProgram, qCTString<char>& a_rsOut)
{
    _ReadLog(a_uProgram, true, a_rsOut);
}

// Shader info -------------------------------------------------------------------

qGlslShaderInfo* qGlslShaderInfo::Create(unsigned int a_uVertexShader, unsigned int a_uFragmentShader)
{
    // The record is built in memory from qCBasicAllocator, so it must end in Destroy and not in
    // delete. The program is filled in later, by LinkProgram or by the cache load.
    void* const pBlock = qCBasicAllocator::Allocate(sizeof(qGlslShaderInfo), alignof(qGlslShaderInfo));
    qGlslShaderInfo* const pInfo = new (pBlock) qGlslShaderInfo;
    pInfo->m_uVertexShader = a_uVertexShader;
    pInfo->m_uFragmentShader = a_uFragmentShader;
    return pInfo;
}

// Frees the record only. Its GL objects must be deleted or given up before, as
// UninstallShaderVariant and LinkProgram do, because their names are lost with it. Size and
// alignment must match those in Create.
void qGlslShaderInfo::Destroy(qGlslShaderInfo* a_pInfo)
{
    if (!a_pInfo)
        return;
    a_pInfo->~qGlslShaderInfo();
    qCBasicAllocator::Deallocate(a_pInfo, sizeof(qGlslShaderInfo), alignof(qGlslShaderInfo));
}

// Rebuilds the variant's parameter set from the uniforms the linker kept, one parameter for each
// type it can represent, and notes location and program in each. The set is cleared before the
// check, so a failed program leaves it empty rather than with old entries.
void qGlslShaderInfo::ReadUniformsFromProgram(qCShaderVariant& a_roVariant) const
{
    qCShaderParamSet& roSet = a_roVariant.m_oParams;
    roSet.Clear();
    if (!m_uProgram || m_bFailed)
        return;
    g_oGl.UseProgram(m_uProgram);
    GLint iCount = 0;
    g_oGl.GetProgramiv(m_uProgram, GL_ACTIVE_UNIFORMS, &iCount);
    for (GLint i = 0; i < iCount; ++i)
    {
        char szName[c_uNameBuffer] = {};
        GLsizei iLength = 0;
        GLint iSize = 0;
        GLenum eType = 0;
        // GL gets one byte less than the buffer holds, and the last byte is set to zero below, so
        // the name ends inside the buffer whatever its length.
        g_oGl.GetActiveUniform(m_uProgram, static_cast<GLuint>(i), c_uNameBuffer - 1, &iLength, &iSize, &eType, szName);
        szName[c_uNameBuffer - 1] = 0;
        qGlslCutUniformName(szName);
        // The id comes from the cut name, and the same name is used to ask for the location below,
        // so the cut must leave a name that GL still knows.
        const qCGfxId oId{qCTStr<char>(szName)};
        const unsigned int uCount = iSize > 1 ? static_cast<unsigned int>(iSize) : 1;
        // GL reports size 1 for a plain uniform and for an array of one element alike, so float
        // a[1] becomes a plain float parameter; float a[8] becomes an array of 8.
        const bool bArray = iSize > 1;
        qIShaderParam* pParam = nullptr;
        switch (eType)
        {
        case GL_FLOAT:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamFloatArray(oId, uCount)) : roSet.AddParamFloat(oId);
            break;
        case GL_FLOAT_VEC2:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamVec2Array(oId, uCount)) : roSet.AddParamVec2(oId);
            break;
        case GL_FLOAT_VEC3:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamVec3Array(oId, uCount)) : roSet.AddParamVec3(oId);
            break;
        case GL_FLOAT_VEC4:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamVec4Array(oId, uCount)) : roSet.AddParamVec4(oId);
            break;
        case GL_FLOAT_MAT4:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamMatrix4Array(oId, uCount))
                            : roSet.AddParamMatrix4(oId);
            break;
        case GL_SAMPLER_2D:
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamTextureArray(oId, uCount))
                            : roSet.AddParamTexture(oId);
            break;
        case GL_SAMPLER_CUBE:
            if (!bArray)                    // arrays of cube maps are not reflected
                pParam = roSet.AddParamCubeMapTexture(oId);
            break;
        default:
            // Each type without a case of its own lands here, such as int and bool, and is later
            // sent as integers.
            pParam = bArray ? static_cast<qIShaderParam*>(roSet.AddParamIntArray(oId, uCount)) : roSet.AddParamInt(oId);
            break;
        }
        if (!pParam)
            continue;
        // A uniform can be active and still have no location, as members of uniform blocks do. It
        // keeps its parameter, but with 0 in the first word, which ApplyParamsToShaderVariant
        // skips.
        const GLint iLocation = g_oGl.GetUniformLocation(m_uProgram, szName);
        pParam->m_au64BackEnd[0] = static_cast<unsigned long long>(iLocation + 1);   // -1 (none) gives 0
        // Stored as program plus one, the form ApplyParamsToShaderVariant compares with. Program 7
        // at location 3 gives the words 4 and 8.
        pParam->m_au64BackEnd[1] = static_cast<unsigned long long>(m_uProgram) + 1;
    }
    // No program is current in GL after this, so a variant that was bound before an install has to
    // be bound again before it draws.
    g_oGl.UseProgram(0);
}

// A name the program does not use gets -1 from GL. Without a usable program the array is left as
// it was.
void qGlslShaderInfo::ReadLocationsFromProgram()
{
    if (!m_uProgram || m_bFailed)
        return;
    for (unsigned int i = 0; i < c_uAttribCount; ++i)
        m_aiAttribLocations[i] = g_oGl.GetAttribLocation(m_uProgram, c_aszGlslAttribNames[i]);
}

// Module start ------------------------------------------------------------------

qCGlslRenderModule::qCGlslRenderModule() = default;

void qCGlslRenderModule::LoadModuleResources()
{
    qIGlRenderModule::LoadModuleResources();
    // Streamed at each instanced draw, one attribute step per instance.
    qCGlVxBuffer* const apBuffers[2] = {&m_oInstanceMatrices, &m_oInstanceColors};
    for (qCGlVxBuffer* p : apBuffers)
    {
        p->FreeVRam();
        p->Init();
        p->SetDataType(GL_FLOAT);
        p->m_bNormalized = false;
        p->m_bInstanced = true;
        p->m_uElementSize = 16;             // one vec4 per attribute
    }
    // A mat4 attribute takes four consecutive locations of one vec4 each, so a matrix is 4 * 16 =
    // 64 bytes per instance.
    m_oInstanceMatrices.m_uAttribCount = 4;
    // The capacity is fixed here, so one instanced batch must not hold more than c_uMaxInstances.
    m_oInstanceMatrices.AllocRam(c_uMaxInstances);
    m_oInstanceColors.AllocRam(c_uMaxInstances);
}

void qCGlslRenderModule::FreeModuleResources()
{
    qIGlRenderModule::FreeModuleResources();
    m_oInstanceMatrices.FreeVRam();
    m_oInstanceColors.FreeVRam();
}

void qCGlslRenderModule::TerminateModule()
{
    // The instance buffers are released here as well as in FreeModuleResources, so a module that
    // goes straight to termination gives them up too. FreeVRam therefore has to bear a second
    // call.
    qIGlRenderModule::TerminateModule();
    m_oInstanceMatrices.FreeVRam();
    m_oInstanceColors.FreeVRam();
}

void qCGlslRenderModule::InitializeModule()
{
    qIGlRenderModule::InitializeModule();
    m_uCurrentProgram = 0;
    m_pCurrentInfo = nullptr;
    qCTString<char> sExecutable;
    qPlatform::GetExecutableFileName(sExecutable);
    // The age limit for cache files: one older than the executable is not used, since a new build
    // may bring other shaders or defines.
    m_iExecutableTime = qGetFileLastModifTime(sExecutable);
    // The id is built from the GL version and renderer and goes into the directory name, because a
    // program binary is only good for the driver that made it. A string that was not obtained is
    // passed as null.
    qGlslBuildCacheId(m_bHasGlVersion ? m_sGlVersion.m_sz : nullptr, m_bHasGlRenderer ? m_sGlRenderer.m_sz : nullptr,
                      m_sCacheId);
    // Set before the read, so that without a config file the cache is off.
    m_bUseBinaryCache = false;
    if (qCConfigFile const* const pFile = GetConfigFile())
        pFile->ReadBool("Render", "UseLocalBinaryCache", m_bUseBinaryCache);
    m_viBinaryFormats.Clear();
    // The format list must be ready before the first install, since the cache reader checks a
    // file's format against it. If it stays empty the setting still counts as on, and programs are
    // compiled.
    if (m_bUseBinaryCache)
        BuildAvailableBinaryFormatCache();
    m_oTextureUnits = qCGlslTextureUnits();
    m_sCacheDirectory.Clear();
    if (m_bUseBinaryCache)
    {
        qGlslBuildCacheDirectory(g_sArchiveManagerResourceRootDirectory, m_sCacheId, m_sCacheDirectory);
        // An existing directory counts as success, as it is there from the second run on.
        qCreateDirectory(m_sCacheDirectory, qSDirectoryCreate::ExistingIsSuccess, true);
    }
}

void qCGlslRenderModule::BuildAvailableBinaryFormatCache()
{
    m_viBinaryFormats.Clear();
    // Errors left by earlier calls are drained first, so that the checks below speak only of these
    // queries. A context that does not know the query raises an error and leaves the count at 0.
    qGlDrainErrors();
    GLint iCount = 0;
    g_oGl.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &iCount);
    if (qGlDrainErrors() || iCount <= 0)
        return;
    // GL writes as many integers as it counted, so the vector needs its full length before its
    // data pointer is handed over.
    m_viBinaryFormats.SetLength(static_cast<unsigned int>(iCount), true);
    g_oGl.GetIntegerv(GL_PROGRAM_BINARY_FORMATS, m_viBinaryFormats.GetData());
    if (qGlDrainErrors())
        m_viBinaryFormats.Clear();
}

// Sources -----------------------------------------------------------------------

bool qCGlslRenderModule::_FindSources(qCShaderVariant const& a_roVariant, qCTString<char>& a_rsVertex,
                                      qCTString<char>& a_rsFragment, bool& a_rbPreprocess, bool& a_rbGlslDefine,
                                      qCTVector<qCTString<char>>& a_rvIncludes) const
{
    // The shader is used unchecked; InstallShaderVariant turns away a variant without one before
    // it comes here.
    qCShader const& roShader = *a_roVariant.m_pShader;
    qCTStr<char> const sRoot = g_sArchiveManagerResourceRootDirectory;
    a_rvIncludes.Clear();
    if (qCRenderSettings::Get().m_bCookedVariants)
    {
        qCTString<char> sBase(sRoot);
        sBase += "_Cooking/@shaders/";
        sBase._AddStr(qFilePath::RemoveAllExtensions(roShader.GetStreamId()));
        a_rsFragment.Clear();
        a_rsVertex.Clear();
        const unsigned long long uKey = a_roVariant.m_oKey.GetProgramUid();
        // For the stream id cached.px.ot and key 16 this gives
        // <root>_Cooking/@shaders/cached.px~UID16.ShaderVariant.gls, with .vx in place of .px for
        // the vertex side.
        qStringBlindFormat(a_rsFragment, "{0}.px~UID{1}.ShaderVariant.gls", sBase, uKey);
        qStringBlindFormat(a_rsVertex, "{0}.vx~UID{1}.ShaderVariant.gls", sBase, uKey);
        // A cooked variant file already belongs to one key, so it is neither preprocessed nor
        // given the GLSL define.
        a_rbPreprocess = false;
        a_rbGlslDefine = false;
        // Both files must be there. If one is missing, both sides fall back to the shared cooked
        // sources, so a cooked half is not paired with a generic one.
        if (qFile::GetFileExists(a_rsVertex) && qFile::GetFileExists(a_rsFragment))
            return true;
        a_rsFragment = sBase;
        a_rsFragment += ".px.ot.Shader.gls";
        a_rsVertex = sBase;
        a_rsVertex += ".vx.ot.Shader.gls";
        // The shared sources serve all keys, so the variant's defines must be applied to them by
        // preprocessing.
        a_rbPreprocess = true;
        a_rbGlslDefine = true;
        return qFile::GetFileExists(a_rsVertex) && qFile::GetFileExists(a_rsFragment);
    }

    qCArchiveEntry const& roEntry = roShader.GetArchiveEntry();
    qCTString<char> sPath(roEntry.m_sSourcePath);
    if (sPath.GetLength() == 0)
    {
        sPath = sRoot;
        sPath += "@shaders/";
        sPath._AddStr(roShader.GetStreamId());
    }
    // The stream id names the pixel shader, and the two GLSL files sit beside each other:
    // cached.px.ot becomes cached.gl, then cached.gl.vx and cached.gl.px.
    sPath.Replace(".px.ot"_qs, ".gl"_qs);
    a_rsVertex = sPath;
    a_rsVertex += ".vx";
    a_rsFragment = sPath;
    a_rsFragment += ".px";
    // A shader may come without a vertex file of its own and then uses the default one, taken from
    // the shaders archive or, failing that, from the root. The path is cleared first so that the
    // length test below can tell whether the archive supplied it.
    if (!qFile::GetFileExists(a_rsVertex))
    {
        a_rsVertex.Clear();
        if (qCArchiveManager* const pManager = *qCTSingleton<qCArchiveManager>::_GrabPointer())
            if (qCArchive* const pArchive = pManager->FindArchive("shaders"_qs, true))
                if (qCArchiveEntry const* const pDefault = pArchive->FindEntry("_default_vx.gl.vx"_qs))
                    a_rsVertex = pDefault->m_sSourcePath;
        if (a_rsVertex.GetLength() == 0)
        {
            a_rsVertex = sRoot;
            a_rsVertex += "@shaders/_default_vx.gl.vx";
        }
    }
    if (qCArchive const* const pArchive = roEntry.m_pArchive)
    {
        if (pArchive->GetMainDirectory().GetLength())
            a_rvIncludes.Add() = pArchive->GetMainDirectory();
        for (qCTString<char> const& rsFolder : pArchive->m_vIncludedFolders)
            a_rvIncludes.Add() = rsFolder;
        // Done after the list is complete, so the main directory and the included folders all end
        // in a separator.
        for (qCTString<char>& rsFolder : a_rvIncludes)
            qFilePath::AddEndingSeparatorIfNone(rsFolder);
    }
    a_rbPreprocess = true;
    a_rbGlslDefine = true;
    // The fragment path is not checked here; if that file is missing, _CompileShader fails to read
    // it and the install ends there.
    return true;
}

bool qCGlslRenderModule::_CompileShader(unsigned int a_uShader, qCTStr<char> const& a_rsPath,
                                        qCTVector<qCTString<char>> const& a_rvIncludeDirectories,
                                        char const* const* a_ppszDefines, bool, bool a_bPreprocess)
{
    // Takes over the shader object on failure: each path that returns false has deleted it, so the
    // caller must neither use nor delete it again. On success it still belongs to the caller.
    qCTString<char> sSource;
    bool bRead;
    if (a_bPreprocess)
    {
        // The source's own folder first, so that its includes resolve beside it.
        qCTVector<qCTString<char>> vDirectories;
        vDirectories.Add() = qFilePath::GetDirectory(a_rsPath);
        for (qCTString<char> const& rs : a_rvIncludeDirectories)
            vDirectories.Add() = rs;
        qCSourcePreprocessor oPreprocessor;
        bRead = oPreprocessor.OpenShaderFile(qFilePath::GetFileName(a_rsPath), sSource, vDirectories, a_ppszDefines,
                                             true);
    }
    else
        bRead = qGetTextFileContent(a_rsPath, sSource);
    if (!bRead)
    {
        g_oGl.DeleteShader(a_uShader);      // the caller gets no shader back to delete
        return false;
    }
    qCGlslSourceParts oParts;
    qGlslAssembleSource(sSource, a_ppszDefines, oParts);
    // With no length array GL reads each part up to its terminator. It copies the text during the
    // call, so the local source and parts may go when this method returns.
    g_oGl.ShaderSource(a_uShader, static_cast<GLsizei>(oParts.m_uCount), oParts.m_aszParts, nullptr);
    g_oGl.CompileShader(a_uShader);
    GLint iStatus = 0;
    g_oGl.GetShaderiv(a_uShader, GL_COMPILE_STATUS, &iStatus);
    if (iStatus == 0)
    {
        qCTString<char> sLog;
        qGetShaderLog(a_uShader, sLog);
        g_oGl.DeleteShader(a_uShader);
        return false;
    }
    return true;
}

bool qCGlslRenderModule::EdTryCompileShader(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsIncludeDirectory,
                                            qCTStr<char> const& a_rsDefines, bool a_bFragment) const
{
    qCTVector<qCTString<char>> vIncludes;
    if (a_rsIncludeDirectory.GetLength())
    {
        vIncludes.Add() = a_rsIncludeDirectory;
        qFilePath::AddEndingSeparatorIfNone(vIncludes[0]);
    }
    // The defines text split at blanks into a null-terminated list.
    qCTString<char> sDefines(a_rsDefines);
    qCTVector<char const*> vpszDefines;
    // The list will hold pointers into this buffer, so sDefines must stay alive and unchanged
    // until the compile is done.
    char* const pText = sDefines.UnConstBufferIfNeeded();
    for (unsigned int i = 0, uLength = sDefines.GetLength(); i < uLength; ++i)
    {
        // Each blank becomes a terminator, and a character at the start or after a terminator
        // opens a new entry. In "A  B" positions 1 and 2 become 0 and the entries start at 0 and
        // 3, so repeated blanks make no empty entry.
        if (pText[i] == ' ')
            pText[i] = 0;
        else if (i == 0 || pText[i - 1] == 0)
            vpszDefines.Add() = pText + i;
    }
    vpszDefines.Add() = nullptr;
    const GLuint uShader = g_oGl.CreateShader(a_bFragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    if (!_CompileShader(uShader, a_rsPath, vIncludes, vpszDefines.GetData(), false, true))
        return false;                       // the shader is gone already
    g_oGl.DeleteShader(uShader);
    return true;
}

// Install -----------------------------------------------------------------------

bool qCGlslRenderModule::InstallShaderVariant(qCShaderVariant& a_roVariant)
{
    qPlatform::NotifyProcessUpdate(1.0f);
    if (!a_roVariant.m_pShader)
        return false;
    // This must come before the new record is stored, since the platform data is the only way to
    // the old program and shaders.
    if (a_roVariant.m_pPlatformData)
        UninstallShaderVariant(a_roVariant);   // a second install replaces the program, never leaks it
    if (m_bUseBinaryCache)
    {
        if (LoadCompiledShaderFromLocalCache(a_roVariant))
            return true;
        // Whatever made the load fail, the file has to go: after linking, the save skips a file
        // that exists, and a bad one would then be refused at every start.
        RemoveCompiledShaderFromLocalCache(a_roVariant);
    }
    qCTString<char> sVertex, sFragment;
    qCTVector<qCTString<char>> vIncludes;
    bool bPreprocess = true, bGlslDefine = true;
    if (!_FindSources(a_roVariant, sVertex, sFragment, bPreprocess, bGlslDefine, vIncludes))
        return false;
    qCShaderCompileParamOut oDefines;
    qGlslBuildVariantDefines(a_roVariant.m_oKey, bGlslDefine, oDefines);
    const GLuint uVertex = g_oGl.CreateShader(GL_VERTEX_SHADER);
    // On failure _CompileShader has deleted the vertex shader already, so nothing is left to free.
    if (!_CompileShader(uVertex, sVertex, vIncludes, oDefines.GetDefines(), false, bPreprocess))
        return false;
    const GLuint uFragment = g_oGl.CreateShader(GL_FRAGMENT_SHADER);
    if (!_CompileShader(uFragment, sFragment, vIncludes, oDefines.GetDefines(), false, bPreprocess))
    {
        // The fragment shader is gone by now, but the vertex shader compiled and is still held
        // here.
        g_oGl.DeleteShader(uVertex);
        return false;
    }
    qGlslShaderInfo* const pInfo = qGlslShaderInfo::Create(uVertex, uFragment);
    // LinkProgram finds the shaders through the platform data, so the record must be attached
    // before the call. From here on it owns both shader names.
    a_roVariant.m_pPlatformData = pInfo;
    LinkProgram(a_roVariant);
    if (pInfo->m_uProgram)
    {
        pInfo->ReadUniformsFromProgram(a_roVariant);
        pInfo->ReadLocationsFromProgram();
        return true;
    }
    // LinkProgram has deleted the shaders and the program on failure, so only the record remains.
    // The null pointer marks the variant as not installed.
    qGlslShaderInfo::Destroy(pInfo);
    a_roVariant.m_pPlatformData = nullptr;
    return false;
}

bool qCGlslRenderModule::UninstallShaderVariant(qCShaderVariant& a_roVariant)
{
    qGlslShaderInfo* const pInfo = _Info(a_roVariant);
    if (!pInfo)
        return true;
    // After a context loss the GL objects are gone already.
    if (!a_roVariant.m_bContextLost)
    {
        // Names of 0 are skipped: a program loaded from the cache has no shader objects.
        if (pInfo->m_uProgram)
            g_oGl.DeleteProgram(pInfo->m_uProgram);
        if (pInfo->m_uVertexShader)
            g_oGl.DeleteShader(pInfo->m_uVertexShader);
        if (pInfo->m_uFragmentShader)
            g_oGl.DeleteShader(pInfo->m_uFragmentShader);
    }
    // The module keeps a bare pointer to the bound record, which would dangle once the record is
    // destroyed below.
    if (m_pCurrentInfo == pInfo)
    {
        m_pCurrentInfo = nullptr;
        m_uCurrentProgram = 0;
    }
    qGlslShaderInfo::Destroy(pInfo);
    a_roVariant.m_pPlatformData = nullptr;
    return true;
}

void qCGlslRenderModule::LinkProgram(qCShaderVariant& a_roVariant)
{
    qGlslShaderInfo& roInfo = *_Info(a_roVariant);
    const GLuint uProgram = g_oGl.CreateProgram();
    // The hint and the output bindings below take effect only at the next link, so they must come
    // before LinkProgram.
    if (m_bUseBinaryCache)
        g_oGl.ProgramParameteri(uProgram, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    // Output i goes to color number i, so the order of the names decides which render target each
    // one reaches.
    for (GLuint i = 0; i < 4; ++i)
        g_oGl.BindFragDataLocation(uProgram, i, c_aszGlslFragOutputs[i]);
    g_oGl.AttachShader(uProgram, roInfo.m_uVertexShader);
    g_oGl.AttachShader(uProgram, roInfo.m_uFragmentShader);
    g_oGl.LinkProgram(uProgram);
    qGlDrainErrors();
    GLint iLinked = 0;
    g_oGl.GetProgramiv(uProgram, GL_LINK_STATUS, &iLinked);
    if (iLinked == GL_TRUE)
    {
        roInfo.m_uProgram = uProgram;
        roInfo.m_bFailed = false;
        // A shader that is still attached is only marked when deleted. Detached, it is freed as
        // soon as UninstallShaderVariant deletes it.
        g_oGl.DetachShader(uProgram, roInfo.m_uVertexShader);
        g_oGl.DetachShader(uProgram, roInfo.m_uFragmentShader);
        // The save reads the program from the record, so this must follow the assignment above.
        if (m_bUseBinaryCache)
            SaveCompiledShaderToLocalCacheIfNotExist(a_roVariant);
        return;
    }
    qCTString<char> sLog;
    qGetProgramLog(uProgram, sLog);
    if (m_bUseBinaryCache)
        RemoveCompiledShaderFromLocalCache(a_roVariant);
    g_oGl.DeleteShader(roInfo.m_uVertexShader);
    g_oGl.DeleteShader(roInfo.m_uFragmentShader);
    // The names are cleared because the objects are gone; the record outlives them until
    // InstallShaderVariant destroys it.
    roInfo.m_uVertexShader = roInfo.m_uFragmentShader = 0;
    g_oGl.DeleteProgram(uProgram);
    roInfo.m_uProgram = 0;
    roInfo.m_bFailed = true;
}

// Binary cache ------------------------------------------------------------------

void qCGlslRenderModule::BuildLocalCacheFileName(qCShaderVariant const& a_roVariant, qCTString<char>& a_rsOut) const
{
    // Load, save and remove all get their path here, so they mean the same file. The program uid
    // keeps the variants of one shader apart.
    const qCTStr<char> sStreamId = a_roVariant.m_pShader ? a_roVariant.m_pShader->GetStreamId() : qCTStr<char>();
    qGlslBuildCacheFileName(m_sCacheDirectory, sStreamId, a_roVariant.m_oKey.GetProgramUid(), a_rsOut);
}

bool qCGlslRenderModule::LoadCompiledShaderFromLocalCache(qCShaderVariant& a_roVariant)
{
    qCTString<char> sFile;
    BuildLocalCacheFileName(a_roVariant, sFile);
    qCTVector<unsigned char> vContent;
    int iFormat = 0;
    if (qGlslReadCacheFile(sFile, m_iExecutableTime, m_viBinaryFormats, vContent, iFormat) != qSGlslCacheFile::Usable)
        return false;
    const GLuint uProgram = g_oGl.CreateProgram();
    // Clears older errors, so that the result of the drain below belongs to ProgramBinary alone.
    qGlDrainErrors();
    // The file starts with four bytes of format, which are not part of the binary: 1004 bytes of
    // file give GL 1000.
    g_oGl.ProgramBinary(uProgram, static_cast<GLenum>(iFormat), vContent.GetData() + 4,
                        static_cast<GLsizei>(vContent.GetLength() - 4));
    const bool bError = qGlDrainErrors();
    // Some drivers refuse a binary without an error: the link status tells.
    GLint iLinked = 0;
    g_oGl.GetProgramiv(uProgram, GL_LINK_STATUS, &iLinked);
    if (bError || iLinked != GL_TRUE)
    {
        g_oGl.DeleteProgram(uProgram);
        return false;
    }
    // No shader objects exist on this path. The program must be set before the two reads below,
    // which return at once while it is 0.
    qGlslShaderInfo* const pInfo = qGlslShaderInfo::Create(0, 0);
    pInfo->m_uProgram = uProgram;
    a_roVariant.m_pPlatformData = pInfo;
    pInfo->ReadUniformsFromProgram(a_roVariant);
    pInfo->ReadLocationsFromProgram();
    return true;
}

void qCGlslRenderModule::SaveCompiledShaderToLocalCacheIfNotExist(qCShaderVariant& a_roVariant)
{
    qCTString<char> sFile;
    BuildLocalCacheFileName(a_roVariant, sFile);
    if (qFile::GetFileExists(sFile))
        return;
    const GLuint uProgram = _Info(a_roVariant)->m_uProgram;
    GLint iLength = 0;
    g_oGl.GetProgramiv(uProgram, GL_PROGRAM_BINARY_LENGTH, &iLength);
    // A driver that offers no binary format reports length 0, and then no file is made.
    if (iLength <= 0)
        return;
    qCTVector<unsigned char> vBinary;
    vBinary.SetLength(static_cast<unsigned int>(iLength), true);
    GLsizei iWritten = 0;
    GLenum eFormat = 0;
    g_oGl.GetProgramBinary(uProgram, iLength, &iWritten, &eFormat, vBinary.GetData());
    // The driver may write less than it announced, so the count it returns decides how much is
    // stored. The format goes into the file too, as ProgramBinary needs it at the next load.
    if (iWritten > 0 && iWritten <= iLength)
        qGlslWriteCacheFile(sFile, static_cast<int>(eFormat), vBinary.GetData(), static_cast<uint64_t>(iWritten));
}

void qCGlslRenderModule::RemoveCompiledShaderFromLocalCache(qCShaderVariant const& a_roVariant)
{
    qCTString<char> sFile;
    BuildLocalCacheFileName(a_roVariant, sFile);
    if (qFile::GetFileExists(sFile))
        qDeleteFile(sFile);
}

// Binding and parameters ----------------------------------------------------------

void qCGlslRenderModule::BindShaderVariant(qCShaderVariant& a_roVariant)
{
    qGlslShaderInfo const* const pInfo = _Info(a_roVariant);
    // UseProgram has to precede _SamplersToWhite, whose uniform calls act on the program in use.
    if (pInfo && pInfo->m_uProgram && !pInfo->m_bFailed)
    {
        g_oGl.UseProgram(pInfo->m_uProgram);
        m_uCurrentProgram = pInfo->m_uProgram;
        m_pCurrentInfo = pInfo;
        // Every sampler starts on the white texture: one that no parameter of
        // the draw sets samples white, as a missing texture does, never
        // whatever an earlier draw left on its unit.
        _SamplersToWhite(a_roVariant);
        return;
    }
    // Nothing usable to bind: the module's own record is cleared, but GL is not called.
    m_uCurrentProgram = 0;
    m_pCurrentInfo = nullptr;
}

void qCGlslRenderModule::_SamplersToWhite(qCShaderVariant const& a_roVariant)
{
    qCTexture const* const pWhite = BuildSafeTexture(nullptr);
    qCGlTexture const* const pRecord = pWhite ? static_cast<qCGlTexture const*>(pWhite->m_pApi) : nullptr;
    // Without an installed white texture the samplers stay as they are.
    if (!pRecord)
        return;
    // Only plain 2D samplers with a location are touched. The locations come from reflection, so
    // the variant given must be the one whose program is in use.
    for (qIShaderParam const* const pParam : a_roVariant.m_oParams.m_vpParams)
        if (pParam->GetClassId() == qCTextureShaderParam::c_uClassId && pParam->m_au64BackEnd[0])
        {
            GLint const iLocation = static_cast<GLint>(pParam->m_au64BackEnd[0] - 1);
            int const iUnit = m_oTextureUnits.GetUnit(iLocation);
            if (iUnit >= 0)
                pRecord->BindAndSet(static_cast<unsigned int>(iUnit), iLocation);
        }
}

void qCGlslRenderModule::ApplyMaterial(qCMaterial const& a_roMaterial, qCRenderEffect& a_roEffect)
{
    // A second material under the same bind may set fewer textures than the one before, so the
    // samplers go back to white first. It must come before the base call, which applies the
    // material's own values.
    if (m_pCurrentInfo && a_roEffect.m_pVariant)
        _SamplersToWhite(*a_roEffect.m_pVariant);
    qIGlRenderModule::ApplyMaterial(a_roMaterial, a_roEffect);
}

void qCGlslRenderModule::UnBindShaderVariant(qCShaderVariant&)
{
    if (!m_uCurrentProgram)
        return;
    // Covers just the units handed out since the last reset, so the table may only be reset after
    // this loop.
    for (unsigned int uUnit = 0; uUnit < m_oTextureUnits.GetCount(); ++uUnit)
    {
        g_oGl.ActiveTexture(GL_TEXTURE0 + uUnit);
        g_oGl.BindTexture(GL_TEXTURE_2D, 0);
    }
    g_oGl.UseProgram(0);
    m_uCurrentProgram = 0;
    m_pCurrentInfo = nullptr;
    m_oTextureUnits.Reset();
}

void qCGlslRenderModule::ApplyParamsToShaderVariant(qCShaderVariant const& a_roVariant,
                                                    qCShaderParamSet const& a_roParams, qCParamApplyHint const&)
{
    // Relies on BindShaderVariant having run for this variant: the uniform calls go to the program
    // in use, and the remembered locations are tied to it.
    const unsigned long long uProgram1 = static_cast<unsigned long long>(m_uCurrentProgram) + 1;
    for (qIShaderParam* const pParam : a_roParams.m_vpParams)
    {
        // A program keeps its uniform values between draws, so an unchanged parameter need not be
        // sent again. The flag is only read here, not cleared.
        if (!pParam->m_bModified)
            continue;
        // The location is looked up by id once per program. With program 7 bound the marker is 8;
        // a parameter last sent to program 5 holds 6 and is looked up again, and later draws with
        // program 7 skip the search.
        if (pParam->m_au64BackEnd[1] != uProgram1)
        {
            pParam->m_au64BackEnd[1] = uProgram1;
            qIShaderParam const* const pUniform = a_roVariant.m_oParams._FindParam(pParam->m_oId);
            // A parameter the program lacks gets 0, and with the marker already set it is skipped
            // without another search until the program changes.
            pParam->m_au64BackEnd[0] = pUniform ? pUniform->m_au64BackEnd[0] : 0;
        }
        if (!pParam->m_au64BackEnd[0])
            continue;
        const GLint iLocation = static_cast<GLint>(pParam->m_au64BackEnd[0] - 1);
        switch (pParam->GetClassId())
        {
        case qCFloatShaderParam::c_uClassId:
            g_oGl.Uniform1f(iLocation, static_cast<qCFloatShaderParam*>(pParam)->m_tValue);
            break;
        case qCIntShaderParam::c_uClassId:
            g_oGl.Uniform1i(iLocation, static_cast<qCIntShaderParam*>(pParam)->m_tValue);
            break;
        case qCVec2ShaderParam::c_uClassId:
            // Passing the address of the first component relies on the components lying next to
            // each other as floats; the other vector cases do the same.
            g_oGl.Uniform2fv(iLocation, 1, &static_cast<qCVec2ShaderParam*>(pParam)->m_tValue.m_fX);
            break;
        case qCVec3ShaderParam::c_uClassId:
            g_oGl.Uniform3fv(iLocation, 1, &static_cast<qCVec3ShaderParam*>(pParam)->m_tValue.m_fX);
            break;
        case qCVec4ShaderParam::c_uClassId:
            g_oGl.Uniform4fv(iLocation, 1, &static_cast<qCVec4ShaderParam*>(pParam)->m_tValue.m_fX);
            break;
        case qCMatrix4ShaderParam::c_uClassId:
            // GL_FALSE sends the sixteen floats in the order they are stored, which GL reads as
            // columns.
            g_oGl.UniformMatrix4fv(iLocation, 1, GL_FALSE, &static_cast<qCMatrix4ShaderParam*>(pParam)->m_tValue.m_af[0][0]);
            break;
        case qCFloatArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCFloatArrayShaderParam*>(pParam);
            // The number of elements in use is sent, not the declared size; GL ignores elements
            // beyond the end of the uniform array.
            g_oGl.Uniform1fv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), p->m_vtValues.GetData());
            break;
        }
        case qCIntArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCIntArrayShaderParam*>(pParam);
            g_oGl.Uniform1iv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), p->m_vtValues.GetData());
            break;
        }
        case qCVec2ArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCVec2ArrayShaderParam*>(pParam);
            g_oGl.Uniform2fv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), &p->m_vtValues.GetData()->m_fX);
            break;
        }
        case qCVec3ArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCVec3ArrayShaderParam*>(pParam);
            g_oGl.Uniform3fv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), &p->m_vtValues.GetData()->m_fX);
            break;
        }
        case qCVec4ArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCVec4ArrayShaderParam*>(pParam);
            g_oGl.Uniform4fv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), &p->m_vtValues.GetData()->m_fX);
            break;
        }
        case qCMatrix4ArrayShaderParam::c_uClassId:
        {
            auto* const p = static_cast<qCMatrix4ArrayShaderParam*>(pParam);
            g_oGl.UniformMatrix4fv(iLocation, static_cast<GLsizei>(p->GetUsedCount()), GL_FALSE,
                                   &p->m_vtValues.GetData()->m_af[0][0]);
            break;
        }
        case qCTextureShaderParam::c_uClassId:
        {
            // A texture that is missing, not loaded or not installed draws as the safe one.
            qCTexture const* const pTexture =
                BuildSafeTexture(static_cast<qCTextureShaderParam*>(pParam)->m_tValue.Get());
            qCGlTexture const* const pRecord = pTexture ? static_cast<qCGlTexture const*>(pTexture->m_pApi) : nullptr;
            // A unit is asked for only when there is a texture record to bind, so a texture
            // without one uses up no unit.
            int const iUnit = pRecord ? m_oTextureUnits.GetUnit(iLocation) : -1;
            if (iUnit >= 0)
                pRecord->BindAndSet(static_cast<unsigned int>(iUnit), iLocation);
            break;
        }
        case qCCubeMapTextureShaderParam::c_uClassId:
        {
            // No cube map: nothing is bound (there is no safe cube map).
            qCCubeMapTexture const* const pCube = static_cast<qCCubeMapTextureShaderParam*>(pParam)->m_tValue.Get();
            qCGlCubeMapTexture const* const pRecord = pCube ? static_cast<qCGlCubeMapTexture const*>(pCube->m_pApi) : nullptr;
            int const iUnit = pRecord ? m_oTextureUnits.GetUnit(iLocation) : -1;
            if (iUnit < 0)
                break;
            // The unit must be made active first, because binding acts on the active unit. The
            // sampler itself takes the plain index, so unit 2 is sent as 2 and not as GL_TEXTURE0
            // + 2.
            g_oGl.ActiveTexture(GL_TEXTURE0 + static_cast<unsigned int>(iUnit));
            pRecord->Bind();
            g_oGl.Uniform1i(iLocation, iUnit);
            break;
        }
        default:
            break;                          // texture arrays are reflected, never sent
        }
    }
}
