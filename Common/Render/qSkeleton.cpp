// The skeleton's stored form, its bind-pose box and its library.
#include "Common/Render/qSkeleton.h"

#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCBone);
qIMPLEMENT_CLASS(qCSkeleton);

qCTLibrary<qCSkeleton> g_oSkeletonLibrary;

bool qCBone::Serialize(qISerializer& a_roSerializer)
{
    return a_roSerializer.Serialize(m_sName, "") && a_roSerializer.Serialize(m_sSkinName, "") &&
           m_oInvBindPose.Serialize(a_roSerializer, "") && m_oWorldBindPose.Serialize(a_roSerializer, "") &&
           m_oLocalBindPose.Serialize(a_roSerializer, "") && a_roSerializer.Serialize(m_uParent, "");
}

void qCSkeleton::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Skeleton"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

qCTResourcePtr<qCSkeleton> qCSkeleton::Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest)
{
    qCTResourcePtr<qCSkeleton> pSkeleton;
    g_oSkeletonLibrary.RequestResource(a_roRef, a_roRequest, pSkeleton, nullptr);
    return pSkeleton;
}

bool qCSkeleton::Serialize(qISerializer& a_roSerializer)
{
    if (!qIResource::Serialize(a_roSerializer))
        return false;
    bool const bSaving = a_roSerializer.IsSaving();
    unsigned int const uMinor = bSaving ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qSTSerialize<qCTVector<qCBone>>::Serialize(a_roSerializer, m_vBones, ""))
        return false;
    if (bSaving || uMinor >= 1)
    {
        if (!m_oBindPoseBox.Serialize(a_roSerializer, ""))
            return false;
    }
    if (bSaving)
        return true;
    if (uMinor < 1)
        RecomputeBindPoseBounding();
    // A parent outside the bones would be followed past them: such a bone is a root.
    for (qCBone& r : m_vBones)
    {
        r.m_pOwner = this;
        if (r.m_uParent != qCBone::c_uNone && r.m_uParent >= m_vBones.GetLength())
            return false;
    }
    return true;
}

void qCSkeleton::RecomputeBindPoseBounding()
{
    m_oBindPoseBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
    for (unsigned int u = 0; u < m_vBones.GetLength(); ++u)
    {
        qCMatrix4 const& r = m_vBones[u].m_oWorldBindPose;
        qCVec3 const v(r.m_af[3][0], r.m_af[3][1], r.m_af[3][2]);
        if (u == 0)
            m_oBindPoseBox = qCBox3(v, v);
        else
            m_oBindPoseBox.Extend(v);
    }
}

void qCSkeleton::LoadDefault()
{
    m_bDefaultLoaded = true;
    m_vBones.Clear();
}

void qCSkeleton::Unload()
{
    m_vBones.Clear();
    qIResource::Unload();
}
