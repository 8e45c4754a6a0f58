// The geometry components' registrations and stored forms.
#include "Common/Game/qGoCptGeometry.h"

#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGoCptGeometry);
qIMPLEMENT_CLASS(qCGoCptGeometryAnim);

void qCGoCptGeometry::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 13));
}

void qCGoCptGeometryAnim::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Geometry animated component"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

unsigned int qCGoCptGeometry::GetMeshCount() const
{
    qCGeometry const* const p = m_rrGeometry.m_ptrResource.Get();
    return p ? p->GetMeshCount() : 0;
}

template <class P, class F>
P* qCGoCptGeometry::_OverrideParam(unsigned int a_uIndex, qCGfxId const& a_roId, F a_fnAdd)
{
    if (a_uIndex >= c_uMatOverrides)
        return nullptr;
    qCMaterialOverride& ro = m_aoMatOverrides[a_uIndex];
    // An id already there under another kind is reused as it is (and then not written).
    if (qIShaderParam* const pFound = ro.m_oPxParams._FindParam(a_roId))
        return dynamic_cast<P*>(pFound);
    P* const p = a_fnAdd(ro.m_oPxParams);
    if (IsGameRegistered() && m_pGraphic)
    {
        qCMaterialOverride*& rpSlot = m_pGraphic->GrabOverrides().m_apOverrides[a_uIndex];
        if (!rpSlot)
            rpSlot = &ro;
    }
    return p;
}

void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, float a_fValue)
{
    if (qCFloatShaderParam* const p = _OverrideParam<qCFloatShaderParam>(
            a_uIndex, a_roId, [&a_roId](qCShaderParamSet& a_ro) { return a_ro.AddParamFloat(a_roId); }))
        p->SetValue(a_fValue);
}

void qCGoCptGeometry::OverrideShaderParam(unsigned int a_uIndex, qCGfxId const& a_roId, qCColor const& a_cValue)
{
    if (qCVec4ShaderParam* const p = _OverrideParam<qCVec4ShaderParam>(
            a_uIndex, a_roId, [&a_roId](qCShaderParamSet& a_ro) { return a_ro.AddParamVec4(a_roId); }))
        p->SetValueColor(a_cValue);
}

namespace qGoCptGeometryLocal
{
void TrimTrailingEmpty(qCTVector<qCTResourceRef<qCMaterial>>& a_rv)
{
    while (a_rv.GetLength() && a_rv[a_rv.GetLength() - 1].IsEmpty())
        a_rv.Remove(a_rv.GetLength() - 1);
}
}   // namespace qGoCptGeometryLocal

bool qCGoCptGeometry::Serialize(qISerializer& s)
{
    using namespace qGoCptGeometryLocal;
    bool const bSaving = s.IsSaving();
    unsigned int const uMinor = bSaving ? 13 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGoComponent::Serialize(s) || !m_rrGeometry.Serialize(s, ""))
        return false;
    if (uMinor >= 8)
    {
        if (!m_vScale.Serialize(s, ""))
            return false;
    }
    else if (uMinor >= 1)
    {
        float fScale = 1.0f;
        if (!s.Serialize(fScale, ""))
            return false;
        m_vScale = qCVec3(fScale);
    }
    if (uMinor >= 2 && (!s.Serialize(m_bCastsShadow, "") || !s.Serialize(m_bReceivesShadow, "") ||
                        !s.Serialize(m_bSelfIllum, "") || !s.Serialize(m_sRenderPassName, "")))
        return false;
    if (uMinor >= 3 && !m_vSlidingUvSpeed.Serialize(s, ""))
        return false;
    if (uMinor == 4 || uMinor == 5)
    {
        qCTGoPtr<qCGameObject> oDropped(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default);
        qCTString<char> sDropped;
        if (!oDropped.Serialize(s, "") || !s.Serialize(sDropped, ""))
            return false;
    }
    if (uMinor <= 11)
    {
        if (m_vrrMaterials.GetLength() < 4)
            m_vrrMaterials.SetLength(4, true);
        unsigned int const uRead = uMinor >= 6 ? 4 : (uMinor == 5 ? 1 : 0);
        for (unsigned int u = 0; u < uRead; ++u)
            if (!m_vrrMaterials[u].Serialize(s, ""))
                return false;
        TrimTrailingEmpty(m_vrrMaterials);
    }
    else if (uMinor == 12)
    {
        unsigned int uCount = 0;
        if (!s.Serialize(uCount, ""))
            return false;
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCTResourceRef<qCMaterial> rr;
            if (!rr.Serialize(s, ""))
                return false;
            if (u >= 16 || rr.IsEmpty())
                continue;
            if (m_vrrMaterials.GetLength() < u + 1)
                m_vrrMaterials.SetLength(u + 1, true);
            m_vrrMaterials[u] = rr;
        }
    }
    else
    {
        if (bSaving)
            TrimTrailingEmpty(m_vrrMaterials);
        if (!qSTSerialize<qCTVector<qCTResourceRef<qCMaterial>>>::Serialize(s, m_vrrMaterials, ""))
            return false;
    }
    if (uMinor >= 7 && uMinor <= 10)
    {
        bool bDropped = false;
        if (!s.Serialize(bDropped, ""))
            return false;
    }
    if (uMinor >= 8 && !s.Serialize(m_bConstrainedUniformScale, ""))
        return false;
    if (uMinor >= 9 && !s.Serialize(m_bRestrictedUniformScale, ""))
        return false;
    return uMinor < 10 || s.Serialize(m_bReserved, "");
}

bool qCGoCptGeometryAnim::Serialize(qISerializer& s)
{
    if (!qCGoCptGeometry::Serialize(s) || !m_rrAnimation.Serialize(s, ""))
        return false;
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return uMinor < 1 || s.Serialize(m_bFlag, "");
}

bool qCGoCptGeometryAnim::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    return qCGoCptGeometry::OnLoadingChangedClassHierarchy(a_roInfo) ||
           a_roInfo.HandleClassNameChange("qCGoCptGeometryAnm"_qs, "qCGoCptGeometryAnim"_qs);
}
