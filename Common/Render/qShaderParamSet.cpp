// Parameter sets: ownership, the lazily rebuilt index, the bulk marks, copies
// and the stored form.
#include "Common/Render/qShaderParamSet.h"

#include <cstdio>

#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qCShaderParamSet);
qIMPLEMENT_COLLECTION(qCTVector<qIShaderParam*, qCBasicAllocator, 0>);

void qCShaderParamSet::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Shaders params"_qs);
    // The parameters, read-only: they are added through the set's own operations.
    _qRegisterAccessorProperty<qCShaderParamSet>(a_roMetaClass, 40131953, "UiGetParams"_qs, &qCShaderParamSet::UiGetParams,
                                                 tNullSetter(&qCNullClass::NullSetter))
        .SetLabel("Params"_qs);
}

void qCShaderParamSet::_RebuildFastKeys() const
{
    // Each at the upper bound of its id, so equal ids keep insertion order.
    m_vFastKeys.Clear();
    for (qIShaderParam* p : m_vpParams)
        m_vFastKeys.Add(p->m_oId.m_uId) = p;
    m_bFastKeysValid = true;
}

qIShaderParam* qCShaderParamSet::_FindParamDirect(qCGfxId const& a_roId) const
{
    for (qIShaderParam* p : m_vpParams)
        if (p->m_oId.m_uId == a_roId.m_uId)
            return p;
    return nullptr;
}

void qCShaderParamSet::_AddParam(qIShaderParam* a_pParam)
{
    m_vpParams.AddParam(a_pParam);
    m_bFastKeysValid = false;
}

void qCShaderParamSet::SetParamVec4Array(qCGfxId const& a_roId, qCTBuffer<qCColor const> const& a_roColors)
{
    if (qCVec4ArrayShaderParam* const p = dynamic_cast<qCVec4ArrayShaderParam*>(_FindParam(a_roId)))
        p->SetValueColor(a_roColors);
}

void qCShaderParamSet::SetAllModified()
{
    for (qIShaderParam* p : m_vpParams)
        p->ZeroValue();
}

void qCShaderParamSet::SetAllClear()
{
    for (qIShaderParam* p : m_vpParams)
        p->m_bModified = false;
}

void qCShaderParamSet::Clear()
{
    for (qIShaderParam* p : m_vpParams)
        delete p;
    m_vpParams.Clear();
    m_vFastKeys.Clear();
    m_bFastKeysValid = false;
}

qIShaderParam* qCShaderParamSet::AddCloneParameter(qIShaderParam const& a_roParam)
{
    qIShaderParam* const pClone = a_roParam.CloneParam();
    if (pClone)
        _AddParam(pClone);
    return pClone;
}

void qCShaderParamSet::CloneAllParametersFrom(qCShaderParamSet const& a_roOther)
{
    Clear();
    for (qIShaderParam* p : a_roOther.m_vpParams)
        AddCloneParameter(*p);
}

bool qCShaderParamSet::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qIShaderParam*>>::Serialize(a_roSerializer, m_vpParams, "Params");
    // Read here rather than by the generic vector: each element must become the set's own.
    a_roSerializer.AddDebug("typeof(_qCVector)");
    char acName[32];
    Clear();
    unsigned int uCount = 0;
    bool bLegacy = false;
    if (!_qLoadVectorCount(a_roSerializer, uCount, bLegacy))
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        std::snprintf(acName, sizeof(acName), "Vector[%d]", static_cast<int>(u));
        qISerializable* p = nullptr;
        if (!a_roSerializer.Serialize(p, acName))
            break;
        // Each element becomes the set's own: once only, and only a parameter.
        qIShaderParam* const pParam = dynamic_cast<qIShaderParam*>(p);
        if (!pParam || !a_roSerializer.AdoptTableObject(p))
            break;
        _AddParam(pParam);
    }
    unsigned int uEnd = 0;
    if (m_vpParams.GetLength() == uCount && (!bLegacy || a_roSerializer.Serialize(uEnd, "End")))
        return true;
    Clear();                                // the adopted parameters are the set's to destroy
    return false;
}

qCTextureShaderParam* qCShaderParamSet::FindOrAddParamTexture(qCGfxId const& a_roId)
{
    // An id another type holds is not absent: a second parameter under it
    // would be found in its place, or not, and a new one added each call.
    if (qIShaderParam* const p = _FindParam(a_roId))
        return dynamic_cast<qCTextureShaderParam*>(p);
    return AddParamTexture(a_roId);
}
