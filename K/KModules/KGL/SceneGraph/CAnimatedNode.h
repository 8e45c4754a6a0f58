// The animated node (11, 21): a node with a skeleton of the scene library (a
// hierarchy and its interpolator) that plays one animation, blends into the
// next, or poses a fixed mix of two. Each frame it advances its own clock,
// tests its animation's sphere against the view, poses only when seen (or
// asked to always), places the leaves hung from its bones and hands its
// skinned geometries over. It never owns a skeleton it was lent (clones and
// spawn pools lend theirs through AttachHierarchyToNode).
#pragma once

#include <cstdint>

#include "K/KModules/KGL/SceneGraph/CNode.h"

class CAnimation;
class IKTime;
struct LpHAnimHierarchy;
struct LtAnimInterpolator;
struct LwSphere;

class CAnimatedNode : public CNode
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 21);
    static constexpr size_t c_uBoneNameSize = 34;  // 33 characters and the terminator
    static constexpr uint32_t c_u32NoAnimation = 0xFFFFFFFFu;
    static constexpr float c_fNoAnimationRadius = 1000.0f;
    static constexpr int32_t c_i32BlendKeyFrameSize = 48;

    enum EAnimatedFlag : uint32_t
    {
        eFlagHasBlendHierarchy = 0x080,
        eFlagBlendKindMask = 0x300,
        eFlagBlendKindShift = 8,
        eFlagPoseOutOfView = 0x400,
    };
    enum EAnimationBlendingType : uint32_t
    {
        eBlendNone = 0,
        eBlendFromFrozenPose = 1,
        eBlendFromPrevious = 2,
        eBlendManual = 3,
    };

    CAnimatedNode() = default;
    ~CAnimatedNode() override;  // the bone names freed

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CNode::IsKindOfClass(a_uIdent);
    }
    // Both interpolators' animations cleared, the skeleton frames and the
    // blend hierarchy destroyed, the bone children forgotten; then the node's.
    void Destroy() override;
    unsigned GetClassID() const override { return 21; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Times and animations zeroed; the node, the first bone child, the
    // animation index (flag 0x001), the skeleton, the bone names.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // The node's; the blend hierarchy (flag 0x080 with a skeleton); type 0:
    // the animation resolved and the skins given the skeleton.
    int PostLoad(ESerializationType a_eType) override;
    void ChildWorldMatrixUpdate(CSGLeaf* a_pChild) override;
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;
    void SetAutoUpdatable(bool) override {}  // fixed by the data
    unsigned GetHotSpots(CSGLeaf** a_ppOut, unsigned a_uMax) override;  // children, then bone children
    bool UpdateSceneGraph(bool a_bForce) override;
    void DetachChild(CSGLeaf* a_pLeaf) override;  // from its bone when it hangs from one
    // Null for a bone the skeleton does not have (or without skeleton).
    LwMatrix const* GetNodeRelativeBoneMatrix(unsigned a_uBone) const override;

    // Playing.
    void SetNextAnimation(CAnimation* a_pAnimation, float a_fTime);
    // Kinds 1 and 2 start only while an animation plays and the blend
    // hierarchy exists; otherwise the animation is simply the next one.
    void BlendNextAnimation(CAnimation* a_pAnimation, EAnimationBlendingType a_eKind, float a_fDuration,
                            float a_fTime);
    void BlendAnimationsManual(CAnimation* a_pA, CAnimation* a_pB, float a_fTimeA, float a_fTimeB, float a_fWeight);
    float GetCurrentAnimDuration() const;  // 1 without a next animation
    // The stored sphere of the current (0) or the blended-from animation;
    // false, centre 0 and radius 1000, without that animation.
    bool GetAnimationBoundingSphere(LwSphere* a_pOut, unsigned a_uWhich) const;
    uint32_t GetBlendingKind() const { return (m_ui32Flags & eFlagBlendKindMask) >> eFlagBlendKindShift; }

    // Bones.
    unsigned GetNbBones() const;  // the skeleton's count, low 8 bits; 0 without one
    // After the first bone child on the same bone, else at the front; reported.
    // Taken off a former parent first; never the node or a branch above it.
    void AttachToBone(unsigned a_uBone, CSGLeaf* a_pLeaf);
    void DetachFromBone(CSGLeaf* a_pLeaf);  // reported

    // Skeletons.
    void AttachHierarchyToNode(LpHAnimHierarchy* a_pHierarchy, bool a_bForce, bool a_bToFrame);
    static void DestroyHierarchy(LpHAnimHierarchy* a_pHierarchy, LwFrame* a_pFrame);  // the whole frame tree
    static void DetachHierarchy(LpHAnimHierarchy* a_pHierarchy);
    static void AttachHierarchyToFrame(LwFrame* a_pFrame, LpHAnimHierarchy* a_pHierarchy);
    // i32 bone count, then (count >= 1) a frame-list chunk from the file's
    // stream: its first frame is the root (linked under a_pParent when given)
    // and carries the hierarchy. False, nothing kept, on bad data.
    static bool LoadHierarchy(IKFile* a_pFile, LwFrame* a_pParent, LwFrame*& a_rpRoot,
                              LpHAnimHierarchy*& a_rpHierarchy);
    static bool SaveHierarchy(IKFile* a_pFile, LwFrame* a_pRoot, LpHAnimHierarchy* a_pHierarchy);
    bool LoadNames(IKFile* a_pFile);
    char const* GetBoneName(unsigned a_uIndex) const;  // null beyond the names read

    // The frame's work: clock, pose, bone children, children. The world
    // sphere goes to a_pSphere; answers the view test (0 out, 1 crossing, 2 in).
    int UpdateHierarchy(IAccumulator** a_ppAccumulators, IKTime* a_pTime, LwSphere* a_pSphere);

    LwFrame* m_pHierarchyFrame = nullptr;
    CSGLeaf* m_pFirstBoneChild = nullptr;
    LpHAnimHierarchy* m_pHierarchy = nullptr;
    float m_fTime = 0.0f;
    float m_fAnimTime = 0.0f;
    CAnimation* m_pNextAnimation = nullptr;
    CAnimation* m_pCurrentAnimation = nullptr;
    LpHAnimHierarchy* m_pBlendHierarchy = nullptr;
    float m_fBlendDuration = 0.0f;
    float m_fBlendTime = 0.0f;
    char* m_pBoneNames = nullptr;
    uint32_t m_ui32BoneNamesCapacity = 1;
    uint32_t m_ui32NbBoneNames = 0;

protected:
    void SetBlendingKind(uint32_t a_u32Kind);
    // Whether the skeleton was posed. Out of view without flag 0x400: no.
    bool PoseSkeleton(IKTime* a_pTime);
    void BlendHierarchiesKeyFrames(float a_fWeight);
    void PlaceBoneChildren(bool a_bPosed);
    int ComputeAnimatedBoundingSphereBoundary(LwSphere* a_pSphere) const;

    // The animation index read with flag 0x001, resolved at PostLoad.
    uint32_t m_u32LoadedAnimation = c_u32NoAnimation;
};

// Sphere merging of the animated bounding volume: the first when it holds
// the second, the second when it holds the first, else the smallest sphere
// holding both.
void KMergeSpheres(LwSphere& a_rFirst, LwSphere const& a_Second);
// The interpolator left without animation (the library refuses a null one).
void KClearInterpolatorAnimation(LtAnimInterpolator* a_pInterpolator);
