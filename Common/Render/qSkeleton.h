// The skeleton resource: bones with their names, parents and bind poses, the
// parent-first bone order, the bind-pose box, the building operations used by
// importers, CPU soft skinning, the stored form and the library.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Render/qAnimationTrack.h"
#include "Common/Resource/qLibrary.h"

struct qCMeshToSkeletonMapping;
class qCAnimation;
class qCAnimationTrack;
class qCColor;
class qCDebugDrawInfo;
class qCImRenderer;
class qCWorldAnimPose;
class qSTriangleMesh;
template <class T> class qCTBuffer;

class qCSkeleton;

class qCBone : public qISerializable
{
    qDECLARE_CLASS(qCBone, qISerializable, 5652)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uNone = 0xFFFFFFFFu;

    // Name, skin name, inverse, world and local bind poses, parent index.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCBone* GetParent() const;                              // null for a root
    bool IsChildOf(qCBone const& a_roOther) const;          // other is a proper ancestor

    // The track sampled at the time (rotation, then the translation row), or
    // the local bind pose when the track has no keys.
    qCMatrix4 GetMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, bool a_bLoop) const;
    void ComputeLocalMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, qCMatrix4& a_rOut, bool a_bLoop) const;
    void ComputeLocalMatrixAtTime(qCAnimationTrack const& a_roTrack, float a_fTime, qCAnimKeyTr& a_rOut, bool a_bLoop) const;

    void _SetName(qCTStr<char> const& a_rsName) { m_sName = a_rsName; }
    // The local bind pose and its key form.
    void _SetLocalBindPoseMatrix(qCMatrix4 const& a_m);
    void _SetWorldBindPoseMatrix(qCMatrix4 const& a_m) { m_oWorldBindPose = a_m; }
    // World := local, then each ancestor's local bind pose up to the root.
    void _CalcWorldBindPoseMatrixFromLocal();
    // Local := world, then the inverse of the parent's world (the parent's world
    // itself when it cannot be inverted); a root's local is its world. The
    // bind key follows the new local.
    void _CalcLocalBindPoseMatrixFromWorld();
    // Inverse of the world bind pose; a copy of it when it cannot be inverted.
    void _CalcInverseBindPoseMatrix();

    qCTString<char> m_sName;
    qCTString<char> m_sSkinName;
    unsigned int m_uParent = c_uNone;       // none: a root
    qCSkeleton* m_pOwner = nullptr;
    qCAnimKeyTr m_oBindKey;                 // the local bind pose as a key; not stored
    qCMatrix4 m_oLocalBindPose;
    qCMatrix4 m_oInvBindPose;               // applied first in skinning
    qCMatrix4 m_oWorldBindPose;
};

// The parent-first evaluation order of a skeleton's bones and their parents.
struct qCLocalWorldConverter
{
    qCTVector<unsigned int> m_vuOrder;
    qCTVector<unsigned int> m_vuParents;    // per bone, qCBone::c_uNone for a root

    void BindSkeleton(qCSkeleton const& a_roSkeleton);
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
    // bones when 1.0 data has none). A load sets each bone's owner and fails on
    // a parent outside the bones or a cycle of parents.
    bool Serialize(qISerializer& a_roSerializer) override;
    void LoadDefault() override;            // no bones
    void Unload() override;                 // the bones go

    static qCTResourcePtr<qCSkeleton> Request(qCResourceRef const& a_roRef, qCRscRequest const& a_roRequest);

    unsigned int GetBoneCount() const { return m_vBones.GetLength(); }
    qCMatrix4 const& GetInvBindPose(unsigned int a_uBone) const { return m_vBones[a_uBone].m_oInvBindPose; }
    // The box of the bones' world bind-pose positions; all zero without bones.
    void RecomputeBindPoseBounding();

    // An empty name finds nothing; a name holding ':' compares whole, any other
    // compares with the text after each bone name's last ':'.
    unsigned int FindBoneId(qCTStr<char> const& a_rsName) const;
    unsigned int GetFirstRootBoneId() const;   // 0 without bones or without a root
    // One world bind pose per bone; the pose's root matrix and box are kept.
    void GetBindPose(qCWorldAnimPose& a_rPose) const;

    // One entry per bone, every parent before its children: each sibling group
    // together, then the groups below each of its bones in turn.
    void FlattenMatricesIndices(qCTVector<unsigned int>& a_rvOut) const;
    // Writes the bones whose parent is the given one (null: the roots) at
    // a_ruCount on, then the groups below them; a_rvOut is already sized.
    void FlattenMatricesIndices(qCTVector<unsigned int>& a_rvOut, qCBone const* a_pParent, unsigned int& a_ruCount) const;

    // Appends the names depth first, each after one indent per ancestor; the
    // second form appends the bones below the given one.
    void GetHierarchySortedBones(qCTVector<qCTString<char>>& a_rvNames, qCTStr<char> const& a_rsIndent) const;
    void GetHierarchySortedBones(qCBone const& a_roBone, qCTVector<qCTString<char>>& a_rvNames,
                                 qCTStr<char> const& a_rsIndent) const;

    // Building: _AddBone appends a default bone (pointers to bones stay valid
    // until the next one); EndModification rebinds the order and the box.
    void BeginModification() { m_bBeingModified = true; }
    void EndModification();
    qCBone* _AddBone(qCTStr<char> const& a_rsName);

    // Each target vertex: the sum over its four influences of the source
    // position (normal) by the bone's inverse bind pose then its pose matrix,
    // times the weight. Influences naming no bound bone, or a bone the pose
    // does not reach, are skipped; min(source, target) vertices are skinned.
    void SoftSkinMesh(qSTriangleMesh const& a_roSource, qSTriangleMesh& a_roTarget,
                      qCTBuffer<qCMatrix4> const& a_roPose, qCMeshToSkeletonMapping const& a_roMapping) const;

    void DumpBoneHierarchy(int) const {}

    // ---- debug drawing and whole-animation tools (qSkeleton_tools.cpp)
    // Each bone: a segment from its parent's position (the origin for a
    // root), a frame of axes at its matrix and its name at the segment's
    // middle, all through the world matrix.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const;   // bind pose, white
    void ImRDrawBindPose(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld, qCColor const& a_rcColor) const;
    // Bones up to the smaller count; stops at the first bone whose parent the
    // pose does not reach.
    void ImRDrawMatrices(qCImRenderer const& a_roRenderer, qCTBuffer<qCMatrix4> const& a_roPose, qCMatrix4 const& a_mWorld,
                         qCColor const& a_rcColor) const;
    void ImRDrawAtTime(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld, qCTResourcePtr<qCAnimation> const& a_pAnimation,
                       float a_fTime, qCColor const& a_rcColor) const;
    // Each bone's path sampled every 0.1 s from t0, the last sample at t1.
    void ImRDrawAnimOnion(qCImRenderer const& a_roRenderer, qCMatrix4 const& a_mWorld,
                          qCTResourcePtr<qCAnimation> const& a_pAnimation, float a_fT0, float a_fT1,
                          qCColor const& a_rcColor) const;
    // The bone positions sampled every 0.1 s while below duration + 0.1;
    // untouched when no sample gives a pose.
    void ComputeAnimBox(qCAnimation const& a_roAnimation, qCBox3& a_rBox) const;
    void SoftSkinMeshNoCache(qSTriangleMesh const& a_roSource, qSTriangleMesh& a_roTarget, float a_fTime,
                             qCTResourcePtr<qCAnimation> const& a_pAnimation) const;

    bool m_bBeingModified = false;
    qCLocalWorldConverter m_oConverter;
    qCTVector<qCBone> m_vBones;
    qCBox3 m_oBindPoseBox = qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f));
};

extern qCTLibrary<qCSkeleton> g_oSkeletonLibrary;

// A registered kind for tools that rework skeletons; nothing derives from it.
class qISkeletonProcessor
{
    qDECLARE_CLASS(qISkeletonProcessor, qCNullClass, 214316617)
    static void StaticConstructor(qCMetaClass&) {}
    static constexpr bool c_bRegisterAbstract = true;
};

// Two-bone IK: where the middle joint of a chain of two fixed lengths goes so
// that the chain reaches a target. No state.
class qCIkSlover
{
public:
    // Root r, target t, unit axis n, lengths la and lb. False, outputs
    // untouched, when the target is out of reach or too close, when a length
    // is not above 0 or the numbers are not finite. Joint 1 turns the first
    // segment by +angle about n, joint 2 is its mirror (-angle).
    static bool _ResolveIk3d(qCVec3 const& a_vRoot, qCVec3 const& a_vTarget, qCVec3 const& a_vAxis, float a_fLengthA,
                             float a_fLengthB, qCVec3& a_rvJoint1, qCVec3& a_rvJoint2, float& a_rfAngle1,
                             float& a_rfAngle2);
    // The chain a -> b -> c moved to start at d with its end kept at c: the
    // solution nearer the old middle b (joint 1 on a tie). False for a
    // straight chain or one that cannot reach.
    static bool ResolveIk3dPatch(qCVec3 const& a_vA, qCVec3 const& a_vB, qCVec3 const& a_vC, qCVec3 const& a_vD,
                                 qCVec3& a_rvJoint);
};
