// The material definition: stored form, the push into its material and the
// read back, the parameter list built from the shader graph, and the save.
#include "Common/Game/qMaterialDef.h"

#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qUiEditorControl.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Render/q2dGraph.h"
#include "Common/Render/q2dGraphPlug.h"
#include "Common/Render/qShaderCompileParam.h"
#include "Common/Resource/qArchive.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qTextSaver.h"

// Keeps an editable definition and the live material behind m_pDisplayedMaterial in step. An edit
// is stored in a field and pushed by UpdateMaterialFromDefinition; UpdateDefinitionFromMaterial
// goes the other way and ends by rebuilding the parameter list from the shader. Both do nothing
// while no material is displayed, and GetDisplayedMaterial makes one on demand and fills it from
// the definition. The rebuild prefers the shader's node graph and falls back to the default
// variant's parameters. Loading only fills fields, so a material already displayed changes at the
// next push.
qIMPLEMENT_CLASS(qCMaterialDef);

namespace
{
// Serves both as the registered class version and as the minor that Serialize assumes when saving.
// Raise it together with a new field at the end of Serialize, read under a test for the new minor.
constexpr unsigned int c_uMaterialDefMinor = 12;

// The test is case-sensitive: "u_Gloss" passes, "U_Gloss" and "u" do not. The length is checked
// first so that both index reads stay in range.
bool _qMaterialDefUserName(qCTStr<char> const& a_rsName)
{
    return a_rsName.GetLength() >= 2 && a_rsName[0] == 'u' && a_rsName[1] == '_';
}

// Creates the object through its metaclass, because the list later destroys its entries through
// qISerializer::_DestroyObject. The caller holds the result until _AddParam takes it over.
template <class K>
K* _qNewMaterialDefParam()
{
    return qCTRegisterClass<K>::MetaClass()->template CreateObjectPtrT<K>();
}

// The parameter a graph input makes: its kind by the plug's class, its
// value the plug's default. A boolean plug gives 0 or 1, any other class 0.
qCMaterialDefParam* _qParamOfPlug(qI2dGraphPlug const& a_roPlug)
{
    switch (a_roPlug.GetClassId())
    {
    case qC2dGraphPlugColor::c_uClassId:
    {
        auto* const p = _qNewMaterialDefParam<qCMaterialDefParamColor>();
        p->m_tValue = static_cast<qC2dGraphPlugColor const&>(a_roPlug).m_tDefaultValue;
        return p;
    }
    // Texture plugs, here and for cube maps below, hand over no default; the parameter keeps the
    // empty-handed state it was created in until values are read from a material.
    case qCShaderGraphPlugTexture::c_uClassId:
        return _qNewMaterialDefParam<qCMaterialDefParamTexture>();
    case qC2dGraphPlugFloat2::c_uClassId:
    {
        auto* const p = _qNewMaterialDefParam<qCMaterialDefParamFloat2>();
        p->m_tValue = static_cast<qC2dGraphPlugFloat2 const&>(a_roPlug).m_tDefaultValue;
        return p;
    }
    case qC2dGraphPlugFloat3::c_uClassId:
    {
        auto* const p = _qNewMaterialDefParam<qCMaterialDefParamFloat3>();
        p->m_tValue = static_cast<qC2dGraphPlugFloat3 const&>(a_roPlug).m_tDefaultValue;
        return p;
    }
    case qC2dGraphPlugMatrix4::c_uClassId:
    {
        auto* const p = _qNewMaterialDefParam<qCMaterialDefParamMatrix4>();
        p->m_tValue = static_cast<qC2dGraphPlugMatrix4 const&>(a_roPlug).m_tDefaultValue;
        return p;
    }
    case qCShaderGraphPlugCubeMapTexture::c_uClassId:
        return _qNewMaterialDefParam<qCMaterialDefParamCubeMapTexture>();
    default:
        break;
    }
    // Plugs of a class without a case above end here too, so an unknown input is still listed, as
    // a Float.
    auto* const p = _qNewMaterialDefParam<qCMaterialDefParamFloat>();
    if (a_roPlug.GetClassId() == qC2dGraphPlugFloat::c_uClassId)
        p->m_tValue = static_cast<qC2dGraphPlugFloat const&>(a_roPlug).m_tDefaultValue;
    else if (a_roPlug.GetClassId() == qC2dGraphPlugBool::c_uClassId)
        p->m_tValue = static_cast<qC2dGraphPlugBool const&>(a_roPlug).m_tDefaultValue ? 1.0f : 0.0f;
    return p;
}
} // namespace

void qCMaterialDef::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMaterialDefMinor));
    a_roMetaClass.SetLabel("Material"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/material.png"_qs);
}

qCMaterialDef::qCMaterialDef()
{
    // Closes the notification chain: a changed parameter tells the list, the list tells this
    // object, and NotifyParamListChange pushes into the material. The raw pointer holds because
    // the definition cannot be copied.
    m_oParams.m_pOwner = this;
}

// The order of the calls is the stored layout, so existing rows must not be moved. A field newer
// than the loaded minor is left as it was: a file of minor 5 is read up to m_bUsesTbnInput, and
// m_bDoubleSided and the later ones keep their defaults in a fresh object.
bool qCMaterialDef::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Saving uses the current minor, so each ">=" test below passes and one chain serves both
    // directions.
    unsigned int const uMinor = bSaving ? c_uMaterialDefMinor : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer) || !m_rrTexture.Serialize(a_roSerializer, "")
        || !a_roSerializer.Serialize(m_oParams, ""))
        return false;
    // The old string has to be consumed although nobody keeps it; otherwise, at minor 2, the read
    // of m_bShowAllParams would start on it. Minors 0 and 1 stop after this string.
    if (!bSaving && uMinor <= 2)
    {
        qCTString<char> sDropped;
        if (!a_roSerializer.Serialize(sDropped, ""))
            return false;
    }
    if (uMinor >= 2 && !a_roSerializer.Serialize(m_bShowAllParams, ""))
        return false;
    if (uMinor >= 3 && !m_rrShader.Serialize(a_roSerializer, ""))
        return false;
    if (uMinor >= 4 && (!m_oCastsShadows.Serialize(a_roSerializer, "") || !m_oReceivesShadows.Serialize(a_roSerializer, "")))
        return false;
    if (uMinor >= 5 && !a_roSerializer.Serialize(m_bUsesTbnInput, ""))
        return false;
    if (uMinor >= 6 && !a_roSerializer.Serialize(m_bDoubleSided, ""))
        return false;
    if (uMinor >= 7 && !a_roSerializer.Serialize(m_sForceRenderPassName, ""))
        return false;
    if (uMinor >= 8 && !a_roSerializer.Serialize(m_bSelfIllum, ""))
        return false;
    if (uMinor >= 9
        && (!a_roSerializer.Serialize(m_iTexCoord1Mode, "") || !a_roSerializer.Serialize(m_iTexCoord2Mode, "")))
        return false;
    if (uMinor >= 10 && !a_roSerializer.Serialize(m_bUsesVertexColor, ""))
        return false;
    if (uMinor >= 11 && !a_roSerializer.Serialize(m_bWireframe, ""))
        return false;
    // Below minor 12 the load succeeds here without touching m_bFogAllowed.
    return uMinor < 12 || a_roSerializer.Serialize(m_bFogAllowed, "");
}

// ------------------------------------------------------------------- setters

#define _qMATERIAL_DEF_SETTER(Name, Type, Member)                                                                \
    void qCMaterialDef::Name(Type a_t)                                                                           \
    {                                                                                                            \
        Member = a_t;                                                                                            \
        UpdateMaterialFromDefinition();                                                                          \
    }

// Each push copies the whole definition, not just the changed field. Without a displayed material
// the value is only stored; it reaches the material that GetDisplayedMaterial creates later, but
// is overwritten if SetDisplayedMaterial supplies one instead.
_qMATERIAL_DEF_SETTER(Ui_SetCastsShadows, qCTriBool, m_oCastsShadows)
_qMATERIAL_DEF_SETTER(Ui_SetReceivesShadows, qCTriBool, m_oReceivesShadows)
_qMATERIAL_DEF_SETTER(Ui_SetUsesTbnInput, bool, m_bUsesTbnInput)
_qMATERIAL_DEF_SETTER(Ui_SetUsesVertexColor, bool, m_bUsesVertexColor)
_qMATERIAL_DEF_SETTER(Ui_SetDoubleSided, bool, m_bDoubleSided)
_qMATERIAL_DEF_SETTER(Ui_SetSelfIllum, bool, m_bSelfIllum)
_qMATERIAL_DEF_SETTER(Ui_SetWireframe, bool, m_bWireframe)
_qMATERIAL_DEF_SETTER(Ui_SetFogAllowed, bool, m_bFogAllowed)
_qMATERIAL_DEF_SETTER(Ui_SetForceRenderPassName, qCTString<char> const&, m_sForceRenderPassName)
_qMATERIAL_DEF_SETTER(Ui_SetSpecExponentMul, float, m_fSpecExponentMul)
_qMATERIAL_DEF_SETTER(Ui_SetSpecIntensityMul, float, m_fSpecIntensityMul)
_qMATERIAL_DEF_SETTER(Ui_SetAlphaMode, int, m_iAlphaMode)
_qMATERIAL_DEF_SETTER(Ui_SetTexCoord1Mode, int, m_iTexCoord1Mode)
_qMATERIAL_DEF_SETTER(Ui_SetTexCoord2Mode, int, m_iTexCoord2Mode)

#undef _qMATERIAL_DEF_SETTER

void qCMaterialDef::Ui_SetUvGridSize(qCUInt2 const& a_o)
{
    // Works per component: (0, 20) is stored as (1, 16), so neither grid count can be zero.
    auto const fnClamp = [](unsigned int a_u) { return a_u < 1u ? 1u : (a_u > 16u ? 16u : a_u); };
    m_oUvGridSize = qCUInt2(fnClamp(a_o.m_uX), fnClamp(a_o.m_uY));
    UpdateMaterialFromDefinition();
}

void qCMaterialDef::Ui_SetShowAllParams(bool a_b)
{
    // Stored before the read back because BuildCompleteShaderParamList filters by this flag.
    // Without a displayed material only the flag changes and the list stays as it is.
    m_bShowAllParams = a_b;
    UpdateDefinitionFromMaterial();
}

void qCMaterialDef::Ui_SetShaderRef(qCTResourceRef<qCShader> const& a_roRef)
{
    if (a_roRef.IsEmpty())
        m_rrShader = qCTResourceRef<qCShader>(c_sShadersArchive, "u_Diffuse.px.ot"_qs);
    else
        m_rrShader = a_roRef;
    // Keeps hold of the old material, whose parameter values are needed after the member is
    // cleared.
    qCTResourcePtr<qCMaterial> pOld = m_pDisplayedMaterial;
    // With the member empty, UpdateParamListFromShader requests a new material through
    // GetDisplayedMaterial, which is filled with the new m_rrShader. Left set, the old material
    // would be reused and whatever draws with it would change shader.
    m_pDisplayedMaterial._Set(nullptr);
    UpdateParamListFromShader();
    // Carries over values whose name and kind exist in both shaders. They land in the list only,
    // so the push below is needed to bring them into the new material.
    if (pOld.Get())
        m_oParams.UpdateValuesFromParamSet(pOld->m_oParams);
    UpdateMaterialFromDefinition();
    // The list now shows the new shader's parameters.
    g_oCUiEditorControl.RefreshPropGrid();
}

bool qCMaterialDef::Ui_ScanShaderParams()
{
    // Leaves the list untouched when the material or its shader is not there; the method reports
    // true in that case as well.
    UpdateParamListFromShader();
    return true;
}

bool qCMaterialDef::Ui_AutoAssignMap()
{
    qCMaterial* const p = m_pDisplayedMaterial.Get();
    // Only a material with an archive entry gets maps assigned; the list is rebuilt either way,
    // which also reads the material's current parameter values into it.
    if (p && p->m_pArchiveEntry)
    {
        p->Lock();
        p->UiAutoAssignMap();
        p->Unlock();
    }
    UpdateParamListFromShader();
    return true;
}

bool qCMaterialDef::Ui_SetToMaterial()
{
    UpdateMaterialFromDefinition();
    return true;
}

// ---------------------------------------------------------- the material side

qCTResourcePtr<qCMaterial>& qCMaterialDef::GetDisplayedMaterial()
{
    if (!m_pDisplayedMaterial.Get())
    {
        // The result must be in the member before the push, since UpdateMaterialFromDefinition
        // works on m_pDisplayedMaterial. If the request yields nothing, the push returns at once
        // and the caller gets an empty pointer, which is why callers test it.
        m_pDisplayedMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest::DefaultMaterial);
        UpdateMaterialFromDefinition();
    }
    return m_pDisplayedMaterial;
}

void qCMaterialDef::SetDisplayedMaterial(qCTResourcePtr<qCMaterial> const& a_rp)
{
    m_pDisplayedMaterial = a_rp;
    // The material wins: its values replace those of the definition. An empty pointer leaves the
    // fields as they were.
    UpdateDefinitionFromMaterial();
}

void qCMaterialDef::UpdateMaterialFromDefinition() const
{
    qCMaterial* const p = m_pDisplayedMaterial.Get();
    if (!p)
        return;
    // The lock spans all the writes, so the early return for a missing material has to come before
    // it.
    p->Lock();
    p->SetShaderRef(m_rrShader);
    p->m_fSpecExponentMul = m_fSpecExponentMul;
    p->m_fSpecIntensityMul = m_fSpecIntensityMul;
    // The UV grid travels in m_oDefinitionPair; UpdateDefinitionFromMaterial reads it back from
    // there.
    p->m_oDefinitionPair = m_oUvGridSize;
    p->SetAlphaMode(static_cast<unsigned int>(m_iAlphaMode));
    p->SetTexCoordMode(static_cast<unsigned int>(m_iTexCoord1Mode), 0);
    p->SetTexCoordMode(static_cast<unsigned int>(m_iTexCoord2Mode), 1);
    p->SetCastsShadows(m_oCastsShadows);
    p->SetReceivesShadow(m_oReceivesShadows);
    p->m_bUsesTbnInput = m_bUsesTbnInput;
    p->m_bUsesVertexColor = m_bUsesVertexColor;
    p->SetFaceCulling(m_bDoubleSided ? qCMaterial::NoCulling : qCMaterial::CullBack);
    p->m_bSelfIlluminated = m_bSelfIllum;
    p->m_bWireframe = m_bWireframe;
    p->m_bFogAllowed = m_bFogAllowed;
    p->m_sForceRenderPassName = m_sForceRenderPassName;
    // Clears the material's set and refills it from the list, so a shader parameter that the list
    // leaves out, such as one without the "u_" prefix while m_bShowAllParams is off, is dropped
    // from the material's set.
    m_oParams.UpdateToParamSet(p->m_oParams);
    p->Unlock();
}

void qCMaterialDef::UpdateDefinitionFromMaterial()
{
    qCMaterial* const p = m_pDisplayedMaterial.Get();
    if (!p)
        return;
    m_rrShader = p->m_oShaderRef;
    m_fSpecExponentMul = p->m_fSpecExponentMul;
    m_fSpecIntensityMul = p->m_fSpecIntensityMul;
    m_oUvGridSize = p->m_oDefinitionPair;
    m_iAlphaMode = static_cast<int>(p->m_uAlphaMode);
    m_iTexCoord1Mode = static_cast<int>(p->m_auTexCoordModes[0]);
    m_iTexCoord2Mode = static_cast<int>(p->m_auTexCoordModes[1]);
    m_oCastsShadows = p->m_oCastsShadows;
    m_oReceivesShadows = p->m_oReceivesShadows;
    m_bUsesTbnInput = p->m_bUsesTbnInput;
    m_bUsesVertexColor = p->m_bUsesVertexColor;
    // Any culling other than NoCulling reads as single-sided, and the next push then writes
    // CullBack.
    m_bDoubleSided = p->m_uFaceCulling == qCMaterial::NoCulling;
    m_bSelfIllum = p->m_bSelfIlluminated;
    m_bWireframe = p->m_bWireframe;
    m_bFogAllowed = p->m_bFogAllowed;
    m_sForceRenderPassName = p->m_sForceRenderPassName;
    UpdateParamListFromShader();
    // Needed when the call above returns early for want of a loaded shader: the entries already
    // listed still take the material's values.
    m_oParams.UpdateValuesFromParamSet(p->m_oParams);
}

void qCMaterialDef::UpdateParamListFromShader()
{
    qCMaterial* const p = GetDisplayedMaterial().Get();
    if (!p || !p->m_pShader.Get())
        return;
    // The rebuilt list holds the shader's defaults, so the material's values must be read before
    // the set is rewritten. With a graph default of 0.5 and 0.8 in the material, the entry goes
    // from 0.5 to 0.8 and 0.8 is written back; in the other order the 0.5 would replace it.
    BuildCompleteShaderParamList(*p->m_pShader);
    m_oParams.UpdateValuesFromParamSet(p->m_oParams);
    m_oParams.UpdateToParamSet(p->m_oParams);
}

void qCMaterialDef::BuildCompleteShaderParamList(qCShader& a_roShader)
{
    // Destroys the old entries, so pointers to parameters obtained earlier are dead from here on.
    m_oParams.CleanAllParams();
    qCPixelShaderFxGraph oGraph;
    // The graph needs an archive entry with a source path and a file that loads; if one of these
    // fails, the compiled variant supplies the parameters.
    bool const bGraph = a_roShader.m_pArchiveEntry && a_roShader.m_pArchiveEntry->m_sSourcePath.GetLength() != 0
                        && oGraph.LoadFromFile(a_roShader.m_pArchiveEntry->m_sSourcePath);
    if (!bGraph)
    {
        qCTResourcePtr<qCShaderVariant> const& rpVariant = a_roShader.GetVariant(qCShaderCompileParam());
        // Filled with a clone of the variant's parameters. Without a variant it stays empty, and
        // so does the list.
        qCShaderParamSet oSet;
        if (rpVariant.Get())
            oSet.CloneAllParametersFrom(rpVariant->m_oParams);
        m_oParams.UpdateFromParamSet(oSet, m_bShowAllParams);
        return;
    }
    qCTVector<qI2dGraphPlug*> const& rvpPlugs = oGraph.GetInPlugs();
    for (unsigned int u = 0; u < rvpPlugs.GetLength(); ++u)
    {
        qI2dGraphPlug const& rPlug = *rvpPlugs[u];
        if (!m_bShowAllParams && !_qMaterialDefUserName(rPlug.m_sName))
            continue;
        // Plugs that share a name make one entry: the first fixes the kind and value, a later one
        // only replaces the comment.
        if (qCMaterialDefParam* const pFound = m_oParams._FindParamDef(rPlug.m_sName))
        {
            pFound->m_sComment = rPlug.m_sComment;
            continue;
        }
        qCMaterialDefParam* const pNew = _qParamOfPlug(rPlug);
        pNew->m_sName = rPlug.m_sName;
        pNew->m_sComment = rPlug.m_sComment;
        m_oParams._AddParam(pNew);
    }
}

bool qCMaterialDef::SaveMaterialToDisk(qCResourceRef const& a_roRef)
{
    if (!a_roRef.HasSafePath())
        return false;
    qCTString<char> sPath;
    a_roRef.GetSourceFilePath(sPath);
    if (sPath.GetLength() == 0)
        return false;
    qCTString<char> sStorage;
    qCTStr<char> const& rsReal = qFile::GetRealPath(sPath, sStorage, true);
    qCTString<char> const sReal(rsReal);
    // Fetched before the file is opened, so a missing material fails without touching an existing
    // file.
    qCMaterial* const pMaterial = GetDisplayedMaterial().Get();
    if (!pMaterial)
        return false;
    qCTextSaver oSaver;
    if (!oSaver.Open(sReal.m_sz))
        return false;
    bool const bWritten = oSaver.ProcessObjectAndPointers(*pMaterial, "Material");
    // Close stands first so that it also runs after a failed write; success needs both.
    return oSaver.Close() && bWritten;
}

qIShaderParam* qCMaterialDef::FindShaderParam(qCTResourcePtr<qCShader> const& a_rpShader, qCTStr<char> const& a_rsName)
{
    if (!a_rpShader.Get())
        return nullptr;
    qCTResourcePtr<qCShaderVariant> const& rpVariant = a_rpShader->GetVariant(qCShaderCompileParam());
    // The result points into the variant's own set: the caller must not destroy it, and a write
    // through it changes the variant.
    return rpVariant.Get() ? rpVariant->m_oParams._FindParam(qCGfxId(a_rsName)) : nullptr;
}
