// Material definition parameters: registration, stored forms, and the
// conversions between a list and a shader parameter set.
#include "Common/Game/qMaterialDefParam.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Render/qRenderCommon.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Converts between a list of typed, editable parameters and the parameter set of a shader. The
// table in _qMaterialDefKinds pairs each kind with one shader parameter class and drives the
// reading direction; UpdateToParamSet and _qTakeValue repeat the pairs as class tests, so a new
// kind has to be added to all three. The list owns its parameters and points each back to itself,
// which lets a change climb from parameter to list to the list's owner. Names identify parameters,
// and a value crosses only when name and class agree.
qIMPLEMENT_CLASS(qCMaterialDefParam);
qIMPLEMENT_CLASS(qCMaterialDefParamFloat);
qIMPLEMENT_CLASS(qCMaterialDefParamFloat2);
qIMPLEMENT_CLASS(qCMaterialDefParamFloat3);
qIMPLEMENT_CLASS(qCMaterialDefParamMatrix4);
qIMPLEMENT_CLASS(qCMaterialDefParamColor);
qIMPLEMENT_CLASS(qCMaterialDefParamTexture);
qIMPLEMENT_CLASS(qCMaterialDefParamCubeMapTexture);
qIMPLEMENT_CLASS(qCMaterialDefParamList);

namespace
{
// A kind's name replaces the registered one; its one property is the value.
template <class K>
void _qMaterialDefKind(qCMetaClass& a_roMetaClass, char const* a_szName)
{
    a_roMetaClass.SetName(qCTStr<char>(a_szName, true, true));
    // Registered by accessor, not by member, so an edit made through the property runs UiSetValue.
    _qRegisterAccessorProperty<K>(a_roMetaClass, 0, "UiGetValue/UiSetValue"_qs, &K::UiGetValue, &K::UiSetValue)
        .SetLabel("#"_qs);
}

// The same rule as _qMaterialDefUserName in qMaterialDef.cpp. Keep the two alike, or a shader
// would list different parameters depending on whether its graph or its variant was read.
bool _qHasUserPrefix(qCTStr<char> const& a_rsName)
{
    return a_rsName.GetLength() >= 2 && a_rsName[0] == 'u' && a_rsName[1] == '_';
}

// One row per kind: the kind, the shader parameter class it feeds.
struct qSMaterialDefKindRow
{
    // Both pointers are compared by identity, so a class derived from a listed one does not match
    // its row.
    qIMetaClass const* m_pKind;
    qIMetaClass const* m_pShaderParam;
};

template <class K, class S>
qSMaterialDefKindRow _qKindRow()
{
    return {qCTRegisterClass<K>::MetaClass(), qCTRegisterClass<S>::MetaClass()};
}

qCTBuffer<qSMaterialDefKindRow const> _qMaterialDefKinds()
{
    // Built at the first call instead of at program start, because the rows ask for registered
    // metaclasses. Being static, the rows outlive the buffer returned over them.
    static qSMaterialDefKindRow const s_aRows[] = {
        _qKindRow<qCMaterialDefParamFloat, qCFloatShaderParam>(),
        _qKindRow<qCMaterialDefParamFloat2, qCVec2ShaderParam>(),
        _qKindRow<qCMaterialDefParamFloat3, qCVec3ShaderParam>(),
        _qKindRow<qCMaterialDefParamMatrix4, qCMatrix4ShaderParam>(),
        _qKindRow<qCMaterialDefParamTexture, qCTextureShaderParam>(),
        _qKindRow<qCMaterialDefParamCubeMapTexture, qCCubeMapTextureShaderParam>(),
        _qKindRow<qCMaterialDefParamColor, qCVec4ShaderParam>(),
    };
    return qCTBuffer<qSMaterialDefKindRow const>(s_aRows, sizeof(s_aRows) / sizeof(s_aRows[0]));
}

// The shader parameter of p's class under p's name: found, or appended.
// Null when another class holds the name (stored data with two kinds under
// one name): its value would land in a parameter of the wrong type.
template <class S>
S* _qFindOrAddShaderParam(qCShaderParamSet& a_roSet, qCMaterialDefParam const& a_roParam)
{
    // The set is searched by an id made from the name, so the name alone decides which shader
    // parameter is hit.
    qCGfxId const oId(a_roParam.m_sName);
    qIShaderParam* p = a_roSet._FindParam(oId);
    if (!p)
    {
        p = qCTRegisterClass<S>::MetaClass()->template CreateObjectPtrT<S>();
        p->m_oId = oId;
        a_roSet._AddParam(p);
    }
    // Guards the cast below. If a Float and then a Color are both named "u_A", the Float creates
    // the shader parameter and the Color gets null here.
    if (p->GetMetaClass() != qCTRegisterClass<S>::MetaClass())
        return nullptr;
    // Set for found and new parameters alike; UpdateFromParamSet tests this mark when it reads a
    // set.
    p->m_bModified = true;
    return static_cast<S*>(p);
}

template <class K, class S>
void _qWriteValue(qCShaderParamSet& a_roSet, qCMaterialDefParam& a_roParam)
{
    // On null the value is dropped and the parameter that already holds the name keeps its own.
    if (S* const p = _qFindOrAddShaderParam<S>(a_roSet, a_roParam))
        p->m_tValue = static_cast<K&>(a_roParam).GetValue();
}

template <class K, class S>
void _qReadValue(qCMaterialDefParam& a_roParam, qIShaderParam const& a_roShaderParam)
{
    // Neither cast is checked. The callers make sure of the match, by creating the kind from the
    // table or by comparing the classes first.
    static_cast<K&>(a_roParam).SetValue(static_cast<S const&>(a_roShaderParam).m_tValue);
}

// The value of s given to p; both already of matching classes.
void _qTakeValue(qCMaterialDefParam& a_roParam, qIShaderParam const& a_roShaderParam)
{
    // A kind that equals none of the classes below leaves the parameter's value unchanged.
    qIMetaClass const* const pKind = a_roParam.GetMetaClass();
    if (pKind == qCTRegisterClass<qCMaterialDefParamFloat>::MetaClass())
        _qReadValue<qCMaterialDefParamFloat, qCFloatShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamFloat2>::MetaClass())
        _qReadValue<qCMaterialDefParamFloat2, qCVec2ShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamFloat3>::MetaClass())
        _qReadValue<qCMaterialDefParamFloat3, qCVec3ShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamMatrix4>::MetaClass())
        _qReadValue<qCMaterialDefParamMatrix4, qCMatrix4ShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamTexture>::MetaClass())
        _qReadValue<qCMaterialDefParamTexture, qCTextureShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamCubeMapTexture>::MetaClass())
        _qReadValue<qCMaterialDefParamCubeMapTexture, qCCubeMapTextureShaderParam>(a_roParam, a_roShaderParam);
    else if (pKind == qCTRegisterClass<qCMaterialDefParamColor>::MetaClass())
        _qReadValue<qCMaterialDefParamColor, qCVec4ShaderParam>(a_roParam, a_roShaderParam);
}
} // namespace

// ------------------------------------------------------------------ parameter

void qCMaterialDefParam::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material parameter"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/material.png"_qs);
}

bool qCMaterialDefParam::Serialize(qISerializer& a_roSerializer)
{
    // These three come first in the stored form of each kind, with the value after them; their
    // order is part of the format.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sName, "")
           && a_roSerializer.Serialize(m_sComment, "") && a_roSerializer.Serialize(m_bOverride, "");
}

void qCMaterialDefParam::Ui_SetName(qCTString<char> const& a_rsName)
{
    m_sName = a_rsName;
    // The push that follows rebuilds the shader set from empty, so the value moves to the new name
    // and the old one disappears.
    _NotifyParamValueChange();
}

void qCMaterialDefParam::_NotifyParamValueChange()
{
    // There is no owner until _AddParam or the list's load sets one; changes made before that are
    // silent.
    if (m_pOwner)
        m_pOwner->NotifyParamListChange();
}

template <class V, class G>
bool qCTMaterialDefParam<V, G>::_SerializeValue(qISerializer& a_roSerializer)
{
    // The base fields must be read before the value, and a failure there stops the read before
    // m_tValue is touched.
    return qCMaterialDefParam::Serialize(a_roSerializer) && _qSerializeVectorElement(a_roSerializer, m_tValue, "");
}

template <class R>
bool qCTMaterialDefParamResource<R>::_SerializeValue(qISerializer& a_roSerializer)
{
    // A resource reference stores itself, so this variant differs from the one above only in the
    // value's own call.
    return qCMaterialDefParam::Serialize(a_roSerializer) && m_rrValue.Serialize(a_roSerializer, "");
}

// The bodies of _SerializeValue stand in this file, so each kind's Serialize is expanded here
// where the templates can be instantiated. A new kind needs a line below as well as its
// qIMPLEMENT_CLASS.
#define _qMATERIAL_DEF_KIND(Class, Name)                                                                         \
    void Class::StaticConstructor(qCMetaClass& a_roMetaClass) { _qMaterialDefKind<Class>(a_roMetaClass, Name); } \
    bool Class::Serialize(qISerializer& a_roSerializer) { return _SerializeValue(a_roSerializer); }

_qMATERIAL_DEF_KIND(qCMaterialDefParamFloat, "Float material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamFloat2, "Float2 material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamFloat3, "Float3 material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamMatrix4, "Matrix material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamColor, "Color material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamTexture, "Texture material parameter")
_qMATERIAL_DEF_KIND(qCMaterialDefParamCubeMapTexture, "CubeMapTexture material parameter")

#undef _qMATERIAL_DEF_KIND

// ----------------------------------------------------------------------- list

void qCMaterialDefParamList::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Material param list"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/material.png"_qs);
}

bool qCMaterialDefParamList::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCMaterialDefParam*>>::Serialize(a_roSerializer, m_vpParams, "");
    // The present entries are destroyed first, since the load brings its own objects and the old
    // ones would otherwise be lost or mixed with them.
    CleanAllParams();
    bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpParams);
    if (!bRead)
    {
        // A failed load leaves an empty list, not a partly read one.
        CleanAllParams();
        return false;
    }
    // Owner pointers are not stored. Without this loop, edits to loaded parameters would not reach
    // the material.
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
        m_vpParams[u]->m_pOwner = this;
    return true;
}

void qCMaterialDefParamList::CleanAllParams()
{
    // Entries are tested for null because a failed load also comes here, with whatever the vector
    // then holds.
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
        if (m_vpParams[u])
            qISerializer::_DestroyObject(m_vpParams[u]);
    // Drops the pointers to the destroyed objects; nobody is notified, so the material keeps its
    // set until the next push.
    m_vpParams.Clear();
}

void qCMaterialDefParamList::NotifyParamListChange()
{
    if (m_pOwner)
        m_pOwner->NotifyParamListChange();
}

qCMaterialDefParam* qCMaterialDefParamList::_FindParamDef(qCTStr<char> const& a_rsName) const
{
    // The first match wins, and entries are used without a null test, so the list must not hold
    // null outside of loading.
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
        if (m_vpParams[u]->m_sName.Equals(a_rsName))
            return m_vpParams[u];
    return nullptr;
}

void qCMaterialDefParamList::_AddParam(qCMaterialDefParam* a_pParam)
{
    // The list owns the parameter from here and will destroy it in CleanAllParams. Duplicate names
    // are not refused: callers look the name up with _FindParamDef first. Adding does not notify
    // the owner.
    a_pParam->m_pOwner = this;
    m_vpParams.AddParam(a_pParam);
}

qIMetaClass const* qCMaterialDefParamList::FindKindOfShaderParam(qIMetaClass const* a_pShaderParamClass)
{
    for (qSMaterialDefKindRow const& r : _qMaterialDefKinds())
        if (r.m_pShaderParam == a_pShaderParamClass)
            return r.m_pKind;
    // Shader parameter classes without a kind give null, and both reading methods skip them.
    return nullptr;
}

void qCMaterialDefParamList::UpdateToParamSet(qCShaderParamSet& a_roSet) const
{
    // The set becomes an image of the list: parameters the list lacks are gone afterwards. If two
    // entries of one kind share a name, the later value stays; if their kinds differ, the earlier
    // entry keeps the name.
    a_roSet.Clear();
    for (unsigned int u = 0; u < m_vpParams.GetLength(); ++u)
    {
        qCMaterialDefParam& r = *m_vpParams[u];
        qIMetaClass const* const pKind = r.GetMetaClass();
        if (pKind == qCTRegisterClass<qCMaterialDefParamFloat>::MetaClass())
            _qWriteValue<qCMaterialDefParamFloat, qCFloatShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamFloat2>::MetaClass())
            _qWriteValue<qCMaterialDefParamFloat2, qCVec2ShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamFloat3>::MetaClass())
            _qWriteValue<qCMaterialDefParamFloat3, qCVec3ShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamMatrix4>::MetaClass())
            _qWriteValue<qCMaterialDefParamMatrix4, qCMatrix4ShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamTexture>::MetaClass())
            _qWriteValue<qCMaterialDefParamTexture, qCTextureShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamCubeMapTexture>::MetaClass())
            _qWriteValue<qCMaterialDefParamCubeMapTexture, qCCubeMapTextureShaderParam>(a_roSet, r);
        else if (pKind == qCTRegisterClass<qCMaterialDefParamColor>::MetaClass())
        {
            // Color is the kind paired with the four-component shader parameter, the same pair as
            // in the table and in _qTakeValue.
            if (qCVec4ShaderParam* const p = _qFindOrAddShaderParam<qCVec4ShaderParam>(a_roSet, r))
                p->m_tValue = static_cast<qCMaterialDefParamColor&>(r).GetValue();
        }
    }
}

void qCMaterialDefParamList::UpdateFromParamSet(qCShaderParamSet const& a_roSet, bool a_bShowAll)
{
    // Entries are made anew from the set, so names, comments and overrides of the old ones are not
    // carried over.
    CleanAllParams();
    for (unsigned int u = 0; u < a_roSet.GetParamCount(); ++u)
    {
        qIShaderParam const& rShaderParam = *a_roSet.GetParam(u);
        qCTStr<char> const sName(rShaderParam.m_oId.m_sName);
        if (!a_bShowAll && !_qHasUserPrefix(sName))
            continue;
        qIMetaClass const* const pKind = FindKindOfShaderParam(rShaderParam.GetMetaClass());
        // Skips classes that have no kind, and repeated names, so each name is listed once with
        // the kind of its first usable parameter.
        if (!pKind || _FindParamDef(sName))
            continue;
        qCMaterialDefParam* const p = pKind->CreateObjectPtrT<qCMaterialDefParam>();
        if (!p)
            continue;
        p->m_sName = sName;
        if (rShaderParam.m_bModified)
            _qTakeValue(*p, rShaderParam);
        _AddParam(p);
    }
    // This pass does not test m_bModified, so entries passed over by the test above receive their
    // values here too.
    UpdateValuesFromParamSet(a_roSet);
}

void qCMaterialDefParamList::UpdateValuesFromParamSet(qCShaderParamSet const& a_roSet)
{
    // Runs over the set and only changes values: no entry is added or removed, a set parameter
    // without an entry is ignored, and an entry missing from the set keeps its value.
    for (unsigned int u = 0; u < a_roSet.GetParamCount(); ++u)
    {
        qIShaderParam const& rShaderParam = *a_roSet.GetParam(u);
        qIMetaClass const* const pKind = FindKindOfShaderParam(rShaderParam.GetMetaClass());
        if (!pKind)
            continue;
        qCMaterialDefParam* const p = _FindParamDef(qCTStr<char>(rShaderParam.m_oId.m_sName));
        // The kinds must agree as well as the names. If "u_Tint" is a Float3 in the list but a
        // four-component parameter in the set, the entry keeps its old value and the unchecked
        // cast in _qReadValue is not reached.
        if (p && p->GetMetaClass() == pKind)
            _qTakeValue(*p, rShaderParam);
    }
}

