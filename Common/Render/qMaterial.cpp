// The material resource in memory, its library, the global parameters and
// the material override.
#include "Common/Render/qMaterial.h"

#include <cstring>

#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qColor.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qTextLoader.h"

qIMPLEMENT_CLASS(qCMaterial);
qIMPLEMENT_CLASS(qCMaterialOverride);

// A const at namespace scope is local to its file by default. The extern declaration in the header
// gives this one external linkage, so other files link to the same string.
qCTStr<char> const c_sShadersArchive = "shaders"_qs;
qCShaderParamSetEx qCMaterial::ms_oGlobalParams;
qCTLibrary<qCMaterial> g_oMaterialLibrary;

void qCMaterial::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/Material.png"_qs);
    // The minor number 17 must agree with the 17 that Serialize assumes while saving. A new stored
    // field needs a higher number in both places and a gate of its own in Serialize.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 17));
    RegisterResourceFileExtensions(a_roMetaClass, "*.mat.ot"_qs);
    g_oMaterialLibrary.m_oDefaultRequest = qCRscRequest::DefaultMaterial;
    // The null setter makes the property read-only: the editor can show the shader, but a write
    // through the property fails.
    _qRegisterAccessorProperty<qCMaterial>(a_roMetaClass, 40131773, "UiGetShader"_qs, &qCMaterial::UiGetShader,
                                           tNullSetter(nullptr))
        .SetLabel("Shader"_qs);
    // Both in percent.
    qIMetaProperty& roExponent = _qRegisterAccessorProperty<qCMaterial>(
        a_roMetaClass, 22893485, "GetSpecExponentMul/UiSetSpecExponentMul"_qs, &qCMaterial::GetSpecExponentMul,
        &qCMaterial::UiSetSpecExponentMul);
    roExponent.SetLabel("Spec exp multiplier"_qs);
    roExponent.SetUnit(qCUnit::Percent);
    qIMetaProperty& roIntensity = _qRegisterAccessorProperty<qCMaterial>(
        a_roMetaClass, 22893495, "GetSpecIntensityMul/UiSetSpecIntensityMul"_qs, &qCMaterial::GetSpecIntensityMul,
        &qCMaterial::UiSetSpecIntensityMul);
    roIntensity.SetLabel("Spec intensity multiplier"_qs);
    roIntensity.SetUnit(qCUnit::Percent);
    // Offsets taken on an object: the class is not standard-layout.
    qCMaterial const o;
    // Subtracts the object's address from the member's. The parameter is a bool reference, so a
    // member of another type needs a lambda of its own, as in qCMaterialOverride.
    auto const fnOffset = [&o](bool const& a_rb)
    { return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rb) - reinterpret_cast<char const*>(&o)); };
    qTRegisterAttribute<bool>(a_roMetaClass, 107344035, "m_bUsesTbnInput"_qs, fnOffset(o.m_bUsesTbnInput));
    qTRegisterAttribute<bool>(a_roMetaClass, 127664113, "m_bUsesVertexColor"_qs, fnOffset(o.m_bUsesVertexColor));
}

void qCMaterialOverride::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material Override"_qs);
    qCMaterialOverride const o;
    // The same measurement as for the material's flags, here for the two parameter sets. Each
    // offset comes from its own member, so reordering the members needs no change here.
    auto const fnOffset = [&o](qCShaderParamSet const& a_ro)
    { return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_ro) - reinterpret_cast<char const*>(&o)); };
    qTRegisterAttribute<qCShaderParamSet>(a_roMetaClass, 40143704, "m_oVxParams"_qs, fnOffset(o.m_oVxParams))
        .SetLabel("Vertex"_qs);
    qTRegisterAttribute<qCShaderParamSet>(a_roMetaClass, 40143706, "m_oPxParams"_qs, fnOffset(o.m_oPxParams))
        .SetLabel("Pixel"_qs);
}

qCTResourcePtr<qCMaterial> qCMaterial::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    // The library hands its result back through this pointer, which stays empty unless
    // RequestResource fills it.
    qCTResourcePtr<qCMaterial> pMaterial;
    g_oMaterialLibrary.RequestResource(a_roRef, a_roRequest, pMaterial, nullptr);
    return pMaterial;
}

// The mode values leave a gap: 3 has no name and Additive is 4. So 3, 5 and 99 all take the
// default label. The results are string literals, which the caller must not free.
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

// Turns a bare shader name into a reference in the "shaders" archive and loads it at once. Unlike
// the setters below it does not compare first, so the flag is raised even when the same name is
// set again.
void qCMaterial::SetShaderName(qCTStr<char> const& a_rsName)
{
    qCTString<char> sFile;
    // The render module chooses the file for the name. Without a module the name gets ".px.ot", so
    // "u_Diffuse" becomes "u_Diffuse.px.ot".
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
    // Returning early keeps the loaded shader; going on would unload and request it again for
    // nothing.
    if (a_roRef == m_oShaderRef)
        return;
    // The old shader goes with its reference, so that an empty reference draws with none.
    m_oShaderRef.Unload();
    m_pShader._Set(nullptr);
    m_oShaderRef = a_roRef;
    if (!m_oShaderRef.IsEmpty())
        _qLoadResourceByType(m_oShaderRef, *qCTRegisterClass<qCShader>::MetaClass(), m_pShader, nullptr, nullptr);
}

// Compares before it stores, as the alpha, texture coordinate and shadow setters do too, so a
// change flag means that the value really differed. Flags are added with OR and pile up until Lock
// clears them. The value's range is not checked here; UiSetFaceCulling does that for the editor.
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
    // The index test comes first, so an index of 4 or more returns before the array is read. One
    // flag covers all four slots and does not tell which one changed.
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

void qCMaterial::UiSetFaceCulling(int a_iCulling)
{
    // The check runs on the signed value, before the cast: -1 cast to unsigned would become a huge
    // number and be stored as a mode. On failure the old culling stays.
    if (a_iCulling <= -1 || a_iCulling >= 3)
    {
        qCAssertTrigger oOutOfRange("qCMaterial::UiSetFaceCulling", "face culling outside 0 to 2", __LINE__,
                                    qAssertion::eAssertion);
        return;
    }
    SetFaceCulling(static_cast<unsigned int>(a_iCulling));
}

void qCMaterial::SetForceRenderPassName(qCTStr<char> const& a_rsName)
{
    // The cached pass was found under the old name, so a new name must drop it. The same name
    // keeps it and spares another search.
    if (m_sForceRenderPassName == a_rsName)
        return;
    m_sForceRenderPassName = a_rsName;
    m_pForceRenderPass = nullptr;
}

// Looks in the one variant the key selects, since two variants of a shader may hold different
// parameters. The answer is false with no shader, with no variant for the key, or when the variant
// lacks the parameter.
bool qCMaterial::IsParameterPresentInShader(qCGfxId const& a_roId, qCShaderCompileParam const& a_roKey) const
{
    qCShader* const pShader = m_pShader.Get();
    if (!pShader)
        return false;
    qCShaderVariant const* const pVariant = pShader->GetVariant(a_roKey).Get();
    return pVariant && pVariant->m_oParams._FindParam(a_roId) != nullptr;
}

void qCMaterial::_ReInstanciateAllMaterials()
{
    g_oMaterialLibrary.ReloadAll();
}

void qCMaterial::Lock()
{
    // The base lock comes first, then the flags restart at 0, so what a setter raises from here on
    // belongs to this lock.
    qIResource::Lock();
    m_uChangeFlags = 0;
}

// Installs before the base unlock, while the change flags still hold what the setters raised, so
// InstallMaterial can read them. The flags are not cleared here; the next Lock does that. A
// material that is not installed just unlocks.
void qCMaterial::Unlock()
{
    // The render module sees the new values through a fresh install.
    if (m_uInstallState != 0)
        InstallResource();
    qIResource::Unlock();
}

// Without a render module installing fails, while Uninstall below succeeds, since there is nothing
// to take back from a module that does not exist.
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

// Drops the shader and the parameters only. Modes, multipliers, shadow switches and the forced
// pass name keep their values.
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

// SetShaderName loads the shader, so the libraries must be able to serve requests by now. The two
// shadow switches are written directly and raise no change flag; the shader name does raise its
// own.
void qCMaterial::LoadDefault()
{
    m_bDefaultLoaded = true;
    SetShaderName("u_EmissiveColor"_qs);
    m_oParams.AddParamVec4("u_color")->SetValueColor(qColors::Purple);
    m_oCastsShadows = qCTriBool::False;
    m_oReceivesShadows = qCTriBool::False;
}

// The pointers, the material and the user flags stay, so IsEmpty is still false after this call
// while m_pSecond is set.
void qCMaterialOverride::Clear()
{
    m_oVxParams.Clear();
    m_oPxParams.Clear();
}

// Stored body ------------------------------------------------------------------------

namespace
{
// Drops the ending when the text has it.
void _qMaterialRemoveEnding(qCTString<char>& a_rs, char const* a_szEnding)
{
    unsigned int const uEnding = static_cast<unsigned int>(std::strlen(a_szEnding));
    unsigned int const uLength = a_rs.GetLength();
    // The length test must come first: with a text shorter than the ending the subtraction would
    // wrap and memcmp would read outside the text.
    if (uLength < uEnding || std::memcmp(a_rs.m_sz + uLength - uEnding, a_szEnding, uEnding) != 0)
        return;
    // The kept part is built in a second string because a_rs is its source. "Rock.gl.vx" has 10
    // characters and ".gl.vx" has 6, so the first 4, "Rock", remain.
    qCTString<char> sShort;
    sShort.AddRange(a_rs, 0, uLength - uEnding);
    a_rs = sShort;
}

bool _qMaterialEndsWith(qCTString<char> const& a_rs, char const* a_szEnding)
{
    unsigned int const uEnding = static_cast<unsigned int>(std::strlen(a_szEnding));
    // The same test as in _qMaterialRemoveEnding, without changing the text. The comparison is
    // case-sensitive, and a text equal to the ending counts as a match.
    return a_rs.GetLength() >= uEnding && std::memcmp(a_rs.m_sz + a_rs.GetLength() - uEnding, a_szEnding, uEnding) == 0;
}

qCResourceRef _qMaterialShaderRef(qCTStr<char> const& a_rsStream)
{
    return qCResourceRef(c_sShadersArchive, a_rsStream, qCTRegisterClass<qCShader>::MetaClass());
}
} // namespace

// Saves and loads with one body. The order of the calls is the file layout, so a call moved, added
// or dropped without a version gate shifts every later value. "bSaving || uMinor >= n" marks a
// field stored since minor n; "!bSaving" marks old data that is read but no longer written. Any
// failed read stops at once and leaves the fields read so far changed.
bool qCMaterial::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 17u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    qISerializer& r = a_roSerializer;
    if (!r.Serialize(m_uAlphaMode, ""))
        return false;
    // Happens on loading only, so that saving a material does not alter it.
    if (!bSaving && m_uAlphaMode == 3)
        m_uAlphaMode = AlphaMode::Opaque;
    qCTString<char> sOldShader;
    // Reads what versions up to 1.16 stored here. Most of it is read and dropped, yet it must be
    // read, because the fields after it start where it ends.
    if (!bSaving && uMinor <= 16)
    {
        qCTString<char> sSecond;
        if (uMinor <= 5 && (!r.Serialize(sOldShader, "") || !r.Serialize(sSecond, "")))
            return false;
        float afColor[4];
        for (float& rf : afColor)
            if (!r.Serialize(rf, ""))
                return false;
        // Versions up to 1.6 stored a plain bool here. It becomes True or False, so Default cannot
        // come from such a file.
        if (uMinor <= 6)
        {
            bool bCasts = false;
            if (!r.Serialize(bCasts, ""))
                return false;
            m_oCastsShadows = qCTriBool(bCasts);
        }
        bool bSkipped = false;
        if (!r.Serialize(bSkipped, "") || !r.Serialize(bSkipped, ""))
            return false;
        // Each slot is a bool, followed by a resource reference when the bool is true. Version 1.0
        // had one slot, 1.1 to 1.16 had eight.
        for (unsigned int u = 0, uSlots = uMinor == 0 ? 1u : 8u; u < uSlots; ++u)
        {
            bool bPresent = false;
            if (!r.Serialize(bPresent, ""))
                return false;
            qCResourceRef oSkipped;
            if (bPresent && !oSkipped.Serialize(r, ""))
                return false;
        }
        // Up to 1.5 the shader was stored as a name, not as a reference. "Rock.gl.vx" loses its
        // ending and becomes "Rock.px.ot"; "NoDot" just gains the new ending; an empty name
        // becomes "u_Diffuse.px.ot".
        if (uMinor <= 5)
        {
            if (sOldShader.GetLength() == 0)
                sOldShader = "u_Diffuse";
            else if (std::strchr(sOldShader.m_sz, '.'))
            {
                _qMaterialRemoveEnding(sOldShader, ".gl.vx");
                _qMaterialRemoveEnding(sOldShader, ".gl.px");
            }
            sOldShader += ".px.ot";
            m_oShaderRef = _qMaterialShaderRef(sOldShader);
        }
    }
    if ((bSaving || uMinor >= 3) && !r.Serialize(m_oParams, ""))
        return false;
    if ((bSaving || uMinor >= 4) && (!r.Serialize(m_fSpecExponentMul, "") || !r.Serialize(m_fSpecIntensityMul, "")))
        return false;
    // Only versions 1.5 and 1.6 store this bool. Older files leave the switch as it was, and from
    // 1.7 the tri-bool below replaces it.
    if (!bSaving && (uMinor == 5 || uMinor == 6))
    {
        bool bReceives = false;
        if (!r.Serialize(bReceives, ""))
            return false;
        m_oReceivesShadows = qCTriBool(bReceives);
    }
    // Below 1.6 nothing is read here, so the reference built from the old name stays.
    if ((bSaving || uMinor >= 6) && !m_oShaderRef.Serialize(r, ""))
        return false;
    // Whatever the version, a loaded reference ends up naming a ".px.ot" stream, or the diffuse
    // shader when it was empty.
    if (!bSaving)
    {
        if (m_oShaderRef.IsEmpty())
            m_oShaderRef = _qMaterialShaderRef("u_Diffuse.px.ot"_qs);
        else if (!_qMaterialEndsWith(m_oShaderRef.m_sStreamId, ".px.ot"))
        {
            qCTString<char> sStream = m_oShaderRef.m_sStreamId;
            // Each ending is tried twice, in turn, because old endings can be stacked:
            // "Y.px.vx.px" becomes "Y.px.vx", then "Y.px", then "Y", and last "Y.px.ot".
            for (char const* sz : {".vx", ".px", ".vx", ".px"})
                _qMaterialRemoveEnding(sStream, sz);
            sStream += ".px.ot";
            m_oShaderRef.m_sStreamId = sStream;
        }
    }
    if ((bSaving || uMinor >= 7) && (!m_oCastsShadows.Serialize(r, "") || !m_oReceivesShadows.Serialize(r, "")))
        return false;
    if ((bSaving || uMinor >= 8) && !r.Serialize(m_bUsesTbnInput, ""))
        return false;
    if ((bSaving || uMinor >= 9) && !r.Serialize(m_uFaceCulling, ""))
        return false;
    if (bSaving || uMinor >= 10)
    {
        if (!r.Serialize(m_sForceRenderPassName, ""))
            return false;
        // The name may have changed by loading, so the cached pass is forgotten, as in
        // SetForceRenderPassName.
        m_pForceRenderPass = nullptr;
    }
    if ((bSaving || uMinor >= 11) && !r.Serialize(m_bSelfIlluminated, ""))
        return false;
    if (bSaving || uMinor >= 12)
        for (unsigned int& ru : m_auTexCoordModes)
            if (!r.Serialize(ru, ""))
                return false;
    if ((bSaving || uMinor >= 13) && !r.Serialize(m_bUsesVertexColor, ""))
        return false;
    if ((bSaving || uMinor >= 14) && !m_oDefinitionPair.Serialize(r, ""))
        return false;
    if ((bSaving || uMinor >= 15) && !r.Serialize(m_bWireframe, ""))
        return false;
    if ((bSaving || uMinor >= 16) && !r.Serialize(m_bFogAllowed, ""))
        return false;
    if (!bSaving)
    {
        // A tri-bool outside its three states reads as the default.
        for (qCTriBool* p : {&m_oCastsShadows, &m_oReceivesShadows})
            if (p->m_eState > qCTriBool::Default)
                *p = qCTriBool(qCTriBool::Default);
        // The shader loads last, once the reference has its final name. Its result is not checked,
        // so the material itself still counts as loaded without it.
        if (!m_oShaderRef.IsEmpty())
            _qLoadResourceByType(m_oShaderRef, *qCTRegisterClass<qCShader>::MetaClass(), m_pShader, nullptr, nullptr);
    }
    return true;
}

bool qCMaterial::LoadFromEntry()
{
    // Starts from an empty shader reference and parameter set. A file older than 1.3 stores no
    // parameters, so without the Clear those of an earlier load would remain. Both are gone even
    // when the load then fails.
    m_oShaderRef.Unload();
    m_oParams.Clear();
    qCArchiveEntry const& rEntry = GetArchiveEntry();
    if (rEntry.m_sSourcePath.GetLength() == 0)
        return false;
    qCTextLoader oLoader;
    return oLoader.Open(rEntry.m_sSourcePath.m_sz) && oLoader.ProcessObjectAndPointers(*this, "Material");
}

void qCMaterial::GetDependantResources(qCTVector<qCResourceRef>& a_rvOut) const
{
    qIResource::GetDependantResources(a_rvOut);
    // The shader and the textures add their own lists. Parameters that are not textures, and
    // texture parameters without a texture, add nothing.
    if (m_pShader.Get())
        m_pShader->GetDependantResources(a_rvOut);
    for (unsigned int u = 0; u < m_oParams.GetParamCount(); ++u)
        if (qCTextureShaderParam const* p = dynamic_cast<qCTextureShaderParam const*>(m_oParams.GetParam(u)))
            if (qCTexture* const pTexture = p->GetValue().Get())
                pTexture->GetDependantResources(a_rvOut);
}

// Clones and texture operations -------------------------------------------------------

qCTResourcePtr<qCMaterial> qCMaterial::RequestClone(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMaterial> const pSource = Request(a_roRef, a_roRequest);
    return RequestClone(pSource.Get(), a_roRequest);
}

qCTResourcePtr<qCMaterial> qCMaterial::RequestClone(qCMaterial* a_pMaterial, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCMaterial> pClone;
    // A null source, such as a failed request in the overload above, gives an empty pointer.
    if (!a_pMaterial)
        return pClone;
    // The empty stream name in the dynamic archive asks for a material with no file behind it, so
    // changes to the clone do not reach the source.
    pClone = Request(qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
                     a_roRequest);
    if (pClone.Get())
        qISerializable::CopyValues(*pClone, *a_pMaterial);
    return pClone;
}

// Const for the material only: the textures themselves change, and so do other materials that use
// them. Textures already in mode 1 are not locked, which spares them a new install.
void qCMaterial::SetAllTextureClampModeEdge() const
{
    for (unsigned int u = 0; u < m_oParams.GetParamCount(); ++u)
        if (qCTextureShaderParam const* p = dynamic_cast<qCTextureShaderParam const*>(m_oParams.GetParam(u)))
            if (qCTexture* const pTexture = p->GetValue().Get(); pTexture && pTexture->m_uUvClampMode != 1)
            {
                pTexture->Lock();
                pTexture->SetUvClampMode(1);
                pTexture->Unlock();
            }
}

// The store sits between Lock and Unlock so that an installed material installs again with the new
// value. Lock also clears change flags left by earlier setters.
void qCMaterial::UiSetSpecExponentMul(float a_f)
{
    Lock();
    m_fSpecExponentMul = a_f;
    Unlock();
}

void qCMaterial::UiSetSpecIntensityMul(float a_f)
{
    Lock();
    m_fSpecIntensityMul = a_f;
    Unlock();
}

namespace
{
// One slot of UiAutoAssignMap: an empty texture parameter of that name takes
// base + suffix + ".png" when that source file exists.
bool _qMaterialTryAssign(qCShaderParamSet& a_roParams, char const* a_szParam, qCTStr<char> const& a_rsArchive,
                         qCTString<char> const& a_rsBase, char const* a_szSuffix)
{
    // The cast gives null both when the parameter is missing and when one of that name has another
    // type. Nothing is added to the set.
    qCTextureShaderParam* const pParam = dynamic_cast<qCTextureShaderParam*>(a_roParams._FindParam(qCGfxId(a_szParam)));
    if (!pParam || pParam->GetValue().Get())
        return false;
    qCTString<char> sStream = a_rsBase;
    sStream += a_szSuffix;
    sStream += ".png";
    qCResourceRef const oRef(a_rsArchive, sStream, qCTRegisterClass<qCTexture>::MetaClass());
    // The file is checked before the request, so a missing map leaves the slot empty instead of
    // filling it with whatever the texture library gives for a missing file.
    qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
    if (!pEntry || !pEntry->GetSourceFileExists())
        return false;
    pParam->SetValue(qCTexture::Request(oRef, g_oTextureLibrary.GetDefaultRscRequest()));
    pParam->m_bModified = true;
    return true;
}
} // namespace

void qCMaterial::UiAutoAssignMap()
{
    qCTString<char> sArchive, sStream;
    if (m_pArchiveEntry)
    {
        sArchive = GetArchiveId();
        sStream = GetStreamId();
    }
    // A diffuse texture marked as modified takes precedence over the material's own name, so its
    // normal and specular maps are searched next to it. It needs an archive entry, since the names
    // come from there.
    if (qCTextureShaderParam const* const pDiffuse =
            dynamic_cast<qCTextureShaderParam const*>(m_oParams._FindParam(qCGfxId("u_diffuse"))))
        if (qCTexture const* const pTexture = pDiffuse->GetValue().Get();
            pDiffuse->m_bModified && pTexture && pTexture->m_pArchiveEntry)
        {
            sArchive = pTexture->GetArchiveId();
            sStream = pTexture->GetStreamId();
        }
    if (sArchive.GetLength() == 0 && sStream.GetLength() == 0)
        return;
    // Every extension off: "Rock.mat.ot" and "Rock.png" both give "Rock".
    unsigned int uSlash = 0;
    // Finds the start of the file name, so that a dot in a folder name is not taken for an
    // extension. In "a.b/Rock.mat.ot" uSlash is 4, and the first dot after it leaves "a.b/Rock".
    for (unsigned int u = 0; u < sStream.GetLength(); ++u)
        if (sStream[u] == '/')
            uSlash = u + 1;
    if (char const* const pDot = std::strchr(sStream.m_sz + uSlash, '.'))
    {
        qCTString<char> sShort;
        sShort.AddRange(sStream, 0, static_cast<unsigned int>(pDot - sStream.m_sz));
        sStream = sShort;
    }
    _qMaterialTryAssign(m_oParams, "u_diffuse", sArchive, sStream, "");
    _qMaterialTryAssign(m_oParams, "u_normal", sArchive, sStream, "_Normal");
    // The roughness map is only a second choice, tried when the first call assigned nothing. When
    // the slot was already filled, both calls leave it alone.
    if (!_qMaterialTryAssign(m_oParams, "u_specmap", sArchive, sStream, "_Specmap"))
        _qMaterialTryAssign(m_oParams, "u_specmap", sArchive, sStream, "_Roughness");
}
