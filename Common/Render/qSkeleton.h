// The skeleton resource as geometries and skinned drawing read it: bones
// with their names, parents and bind poses, the bind-pose box, the stored
// form and the library. Animation and building operations come with the
// skeletal animation module.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Resource/qLibrary.h"

class qCSkeleton;

class qCBone : public qISerializable
{
    qDECLARE_CLASS(qCBone, qISerializable, 5652)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    // Name, skin name, inverse, world and local bind poses, parent index.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> m_sName;
    qCTString<char> m_sSkinName;
    unsigned int m_uParent = c_uNone;       // none: a root
    qCSkeleton* m_pOwner = nullptr;
    qCMatrix4 m_oLocalBindPose;
    qCMatrix4 m_oInvBindPose;               // applied first in skinning
    qCMatrix4 m_oWorldBindPose;
};

class qCSkeleton : public qIResource
{
    qDECLARE_CLASS(qCSkeleton, qIResource, 5655)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCSkeleton() = default;
    qCSkeleton(qCSkeleton const&) = delete;
    ~qCSkeleton() override = default;

    // Minor version 1: the bones, then the bind-pose box (recomputed from the
    // bones when 1.0 data has none). A load sets each bone's owner.
    bool Serialize(qISerializer& a_roSerializer) override;
    void LoadDefault() override;            // no bones
    void Unload() override;                 // the bones go

    static qCTResourcePtr<qCSkeleton> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    unsigned int GetBoneCount() const { return m_vBones.GetLength(); }
    qCMatrix4 const& GetInvBindPose(unsigned int a_uBone) const { return m_vBones[a_uBone].m_oInvBindPose; }
    // The box of the bones' world bind-pose positions; all zero without bones.
    void RecomputeBindPoseBounding();

    qCTVector<qCBone> m_vBones;
    qCBox3 m_oBindPoseBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
};

extern qCTLibrary<qCSkeleton> g_oSkeletonLibrary;
