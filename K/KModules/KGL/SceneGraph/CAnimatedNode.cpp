// The animated node: its file form, its skeleton and names, the play and
// blend operations and the frame's pose, bone placement and extraction.
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CAnimationManager.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/world/LpWorldMembership.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"

// Plays skeletal animation on a scene graph node and hangs other leaves from its bones. The play
// calls mostly record a wanted animation, a time and a blend kind; UpdateHierarchy turns these
// once a frame into the current animation and its wrapped time, tests the sphere, poses the
// skeleton and then places and updates the children. UpdateAndExtract runs that step first and
// extracts the node's geometries only if the sphere is in view. A second hierarchy, copied from
// the main one, holds the pose that is blended in. Load reads the skeleton and names, and PostLoad
// must follow it to make the blend hierarchy and link the skins.
K_REGISTER_CLASS(CAnimatedNode, 11, 21, 1);

// Grows the first sphere to the smallest one that encloses both. With centres 0 and 10 on one axis
// and radii 2 and 4, the distance is 10, the new radius (2 + 10 + 4) / 2 = 8 and the move (10 + 4
// - 8) / 10 = 0.6, so the centre lands at 6 and the span is -2 to 14.
void KMergeSpheres(LwSphere& a_rFirst, LwSphere const& a_Second)
{
    float const fDx = a_Second.center.x - a_rFirst.center.x;
    float const fDy = a_Second.center.y - a_rFirst.center.y;
    float const fDz = a_Second.center.z - a_rFirst.center.z;
    float const fD = std::sqrt(fDx * fDx + fDy * fDy + fDz * fDz);
    float const fR1 = a_rFirst.radius;
    float const fR2 = a_Second.radius;
    // One sphere inside the other needs no new centre. Equal centres also end in one of these two
    // tests, as the distance is then 0.
    if (fR1 >= fD + fR2)
    {
        return;
    }
    if (fR2 >= fD + fR1)
    {
        a_rFirst = a_Second;
        return;
    }
    // Here d > |r1 - r2| >= 0: the division is safe.
    float const fR = (fR1 + fD + fR2) * 0.5f;
    float const fMove = (fD + fR2 - fR) / fD;
    a_rFirst.center.x += fDx * fMove;
    a_rFirst.center.y += fDy * fMove;
    a_rFirst.center.z += fDz * fMove;
    a_rFirst.radius = fR;
}

// Only the link to the animation and the time are reset. The interpolated key frames keep their
// last values, and the animation itself is not freed.
void KClearInterpolatorAnimation(LtAnimInterpolator* a_pInterpolator)
{
    if (a_pInterpolator)
    {
        a_pInterpolator->activeAnim = nullptr;
        a_pInterpolator->currentTime = 0.0f;
        a_pInterpolator->nextKeyFrame = nullptr;
    }
}

namespace
{
LtAnimInterpolator* AnimatedInterpolator(LpHAnimHierarchy* a_pHierarchy)
{
    return a_pHierarchy ? a_pHierarchy->interpolator : nullptr;
}

LtAnimAnimation* AnimatedPlaying(LpHAnimHierarchy* a_pHierarchy)
{
    LtAnimInterpolator* pInterpolator = AnimatedInterpolator(a_pHierarchy);
    return pInterpolator ? pInterpolator->activeAnim : nullptr;
}

// The interpolator set to the animation at the time; an animation it refuses
// leaves it as it was.
void AnimatedPlayAt(LpHAnimHierarchy* a_pHierarchy, LtAnimAnimation* a_pAnimation, float a_fTime)
{
    LtAnimInterpolator* pInterpolator = AnimatedInterpolator(a_pHierarchy);
    if (!pInterpolator)
    {
        return;
    }
    if (!a_pAnimation)
    {
        KClearInterpolatorAnimation(pInterpolator);
        return;
    }
    // The time is set only once the animation is accepted; otherwise the old animation would be
    // moved to a time meant for the new one.
    if (LtAnimInterpolatorSetCurrentAnim(pInterpolator, a_pAnimation))
    {
        LtAnimInterpolatorSetCurrentTime(pInterpolator, a_fTime);
    }
}

// The output is filled even when false is returned: without stored data it is a sphere of the
// fallback radius at the origin. ComputeAnimatedBoundingSphereBoundary relies on this and ignores
// the result for the main animation.
bool AnimatedStoredSphere(CAnimation* a_pAnimation, LwSphere* a_pOut)
{
    CAnimation::CKExtendedAnimationData const* pData = a_pAnimation ? a_pAnimation->GetExtendedData() : nullptr;
    if (!pData)
    {
        a_pOut->center = {0.0f, 0.0f, 0.0f};
        a_pOut->radius = CAnimatedNode::c_fNoAnimationRadius;
        return false;
    }
    a_pOut->center = {pData->m_vCenter.x, pData->m_vCenter.y, pData->m_vCenter.z};
    a_pOut->radius = pData->m_fRadius;
    return true;
}

// Without a time source the step is 0, so blends stand still rather than fail.
float AnimatedDelta(IKTime* a_pTime)
{
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}

bool AnimatedClockRuns(IKTime* a_pTime)
{
    return a_pTime && a_pTime->GetState() == IKTime::eRunning;
}
}  // namespace

// The names block comes from realloc, so it goes back through free. The hierarchies are released
// in Destroy, not here.
CAnimatedNode::~CAnimatedNode()
{
    std::free(m_pBoneNames);
}

void CAnimatedNode::Destroy()
{
    if (m_pHierarchy)
    {
        // The interpolator lets go of its animation before the hierarchy is destroyed, since the
        // node does not own the animation.
        KClearInterpolatorAnimation(m_pHierarchy->interpolator);
    }
    if (m_pHierarchyFrame)
    {
        DestroyHierarchy(m_pHierarchy, m_pHierarchyFrame);
        m_pHierarchyFrame = nullptr;
    }
    // Cleared even when there was no hierarchy frame: a hierarchy handed in through
    // AttachHierarchyToNode without one is dropped here, not destroyed.
    m_pHierarchy = nullptr;
    if (m_pBlendHierarchy)
    {
        KClearInterpolatorAnimation(m_pBlendHierarchy->interpolator);
        // The blend hierarchy is a copy that hangs from no frame of the skeleton, so destroying
        // the frame tree does not reach it.
        LpHAnimHierarchyDestroy(m_pBlendHierarchy);
        m_pBlendHierarchy = nullptr;
    }
    m_pFirstBoneChild = nullptr;
    CNode::Destroy();
}

// The read order is the file form: base node, first bone child, an animation number if the node
// updates itself, skeleton, names. The result is 1 on success and 0 on the first failed read.
int CAnimatedNode::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_fTime = m_fAnimTime = 0.0f;
    m_pNextAnimation = m_pCurrentAnimation = nullptr;
    m_fBlendDuration = m_fBlendTime = 0.0f;
    m_u32LoadedAnimation = c_u32NoAnimation;
    if (CNode::Load(a_pFile, a_eType) != 1 || !KReadTypedReference(a_pFile, m_pFirstBoneChild, CSGLeaf::c_uIdent))
    {
        return 0;
    }
    // The flag decides whether these four bytes exist in the file, so the test has to come after
    // the base class has loaded. PostLoad turns the number into an animation.
    if ((m_ui32Flags & eFlagAutoUpdatable) && !KFileReadExact(a_pFile, &m_u32LoadedAnimation, 4))
    {
        return 0;
    }
    // A slot loaded again (its stream read once more) keeps the skeleton it
    // has: its skins and blend hierarchy were made from it. The bytes are
    // read all the same.
    LwFrame* pRoot = nullptr;
    LpHAnimHierarchy* pHierarchy = nullptr;
    // On a repeated load the parent is null, so the temporary tree is never linked below the
    // node's frame and can be destroyed whole a few lines on.
    if (!LoadHierarchy(a_pFile, m_pHierarchyFrame ? nullptr : m_pFrame, pRoot, pHierarchy))
    {
        return 0;
    }
    if (m_pHierarchyFrame)
    {
        DestroyHierarchy(pHierarchy, pRoot);
    }
    else
    {
        m_pHierarchyFrame = pRoot;
        m_pHierarchy = pHierarchy;
    }
    // A failure in the names still leaves the new skeleton with the node, and Destroy releases it.
    return LoadNames(a_pFile) ? 1 : 0;
}

// Success with both outputs null means that there is no skeleton. False means a broken read, and
// then nothing is left allocated for the caller to release.
bool CAnimatedNode::LoadHierarchy(IKFile* a_pFile, LwFrame* a_pParent, LwFrame*& a_rpRoot,
                                  LpHAnimHierarchy*& a_rpHierarchy)
{
    a_rpRoot = nullptr;
    a_rpHierarchy = nullptr;
    int32_t i32Bones = 0;
    if (!KFileReadExact(a_pFile, &i32Bones, 4))
    {
        return false;
    }
    // The count only tells whether a frame list follows. The skeleton's real size comes from the
    // stream.
    if (i32Bones < 1)
    {
        return true;
    }
    // A file without stream cannot hold the chunk: the loader's end offset
    // skips it, and the node has no skeleton.
    if (!a_pFile->m_pLwStream)
    {
        return true;
    }
    lwFrameList list = {nullptr, 0};
    if (!LwStreamFindChunk(a_pFile->m_pLwStream, lwID_FRAMELIST, nullptr, nullptr) ||
        !_lwFrameListStreamRead(a_pFile->m_pLwStream, &list))
    {
        return false;
    }
    if (list.frameCount < 1)
    {
        _lwFrameListDeinitialize(&list);
        return false;
    }
    // Only the first frame's tree is the skeleton: any other root of the list
    // would be left to no one.
    LwFrame* pRoot = list.frames[0];
    // Counting down looks at frames later in the list before a root is destroyed. Going up, a
    // destroyed root would take its children along and the loop would then read freed frames.
    for (LwInt32 i = list.frameCount - 1; i > 0; --i)
    {
        if (!LwFrameGetParent(list.frames[i]))
        {
            LwFrameDestroyHierarchy(list.frames[i]);
        }
    }
    // This gives back the list's array, not the frames: pRoot is still used below.
    _lwFrameListDeinitialize(&list);
    // Until it is linked the tree belongs to no one, so a failed link has to destroy it here.
    if (a_pParent && !LwFrameAddChildNoUpdate(a_pParent, pRoot))
    {
        LwFrameDestroyHierarchy(pRoot);
        return false;
    }
    a_rpRoot = pRoot;
    // The root frame alone is asked for the hierarchy. It can yield null while the frame exists,
    // which is why other methods test m_pHierarchy and m_pHierarchyFrame separately.
    a_rpHierarchy = LpHAnimFrameGetHierarchy(pRoot);
    return true;
}

// Mirrors LoadHierarchy: a bone count, then the frame list only if the count is not 0.
bool CAnimatedNode::SaveHierarchy(IKFile* a_pFile, LwFrame* a_pRoot, LpHAnimHierarchy* a_pHierarchy)
{
    int32_t i32Bones = a_pHierarchy && a_pRoot ? a_pHierarchy->nodeCount : 0;
    if (a_pFile->Write(&i32Bones, 4) != 4)
    {
        return false;
    }
    if (i32Bones == 0)
    {
        return true;
    }
    if (!a_pFile->m_pLwStream)
    {
        return false;
    }
    // Written alone: the parent frame is not the skeleton's.
    LwFrame* pParent = LwFrameGetParent(a_pRoot);
    if (pParent)
    {
        LwFrameRemoveChild(a_pRoot);
    }
    lwFrameList list;
    _lwFrameListInitialize(&list, a_pRoot);
    bool bWritten = _lwFrameListStreamWrite(&list, a_pFile->m_pLwStream) != nullptr;
    _lwFrameListDeinitialize(&list);
    // The link to the parent is restored whether or not the write succeeded, so a failed save does
    // not leave the skeleton cut off from the node.
    if (pParent)
    {
        LwFrameAddChild(pParent, a_pRoot);
    }
    return bWritten;
}

// Reads a count and that many strings into one block of fixed-size slots. The count is checked in
// 64 bits against the bytes left, because doubling a large count in 32 bits could wrap to a small
// number and pass.
bool CAnimatedNode::LoadNames(IKFile* a_pFile)
{
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return false;
    }
    // Each name takes two bytes at least: a count the file cannot hold is bad data.
    if (u32Count > 0 && (KFileBytesLeft(a_pFile) < 0 || uint64_t(KFileBytesLeft(a_pFile)) < uint64_t(u32Count) * 2))
    {
        return false;
    }
    // The block only grows. A count of 20 over a capacity of 0 allocates 21 slots, while a later
    // count of 5 reuses them.
    if (m_ui32BoneNamesCapacity < u32Count || !m_pBoneNames)
    {
        uint32_t const u32Slots = m_ui32BoneNamesCapacity < u32Count ? u32Count + 1 : m_ui32BoneNamesCapacity;
        char* pNames = static_cast<char*>(std::realloc(m_pBoneNames, size_t(u32Slots) * c_uBoneNameSize));
        // After a failed realloc the old block is still valid, so m_pBoneNames and the capacity
        // change only after this test.
        if (!pNames)
        {
            return false;
        }
        m_pBoneNames = pNames;
        m_ui32BoneNamesCapacity = u32Slots;
    }
    m_ui32NbBoneNames = 0;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (a_pFile->ReadString(m_pBoneNames + size_t(i) * c_uBoneNameSize, int(c_uBoneNameSize)) == 0)
        {
            return false;
        }
        // Counted up name by name, so that after a failed read GetBoneName gives out only slots
        // that were read in full.
        m_ui32NbBoneNames = i + 1;
    }
    return true;
}

// The pointer leads into the shared block. Another LoadNames may overwrite or move it, so callers
// should not keep it across a load.
char const* CAnimatedNode::GetBoneName(unsigned a_uIndex) const
{
    return a_uIndex < m_ui32NbBoneNames ? m_pBoneNames + size_t(a_uIndex) * c_uBoneNameSize : nullptr;
}

int CAnimatedNode::PostLoad(ESerializationType a_eType)
{
    int const iResult = CNode::PostLoad(a_eType);
    if (m_ui32Flags & eFlagHasBlendHierarchy)
    {
        // Without a main skeleton (none in the data, or a clone not linked
        // yet) there is nothing to copy the blend hierarchy from.
        if (!m_pBlendHierarchy && m_pHierarchy)
        {
            m_pBlendHierarchy =
                LpHAnimHierarchyCreateFromHierarchy(m_pHierarchy, hAnimHierarchyLocalSpace, c_i32BlendKeyFrameSize);
        }
        // Loaded flags may carry a blend kind from when they were saved, but the new blend
        // hierarchy has no animation to blend from.
        SetBlendingKind(eBlendNone);
    }
    else
    {
        m_pBlendHierarchy = nullptr;
    }
    // Animation numbers and skins are linked only for a level load. If the manager or the number
    // is absent, the next animation is null and GetCurrentAnimDuration falls back to 1.
    if (a_eType == eSerializationLevel)
    {
        if (m_ui32Flags & eFlagAutoUpdatable)
        {
            CAnimationManager* pManager = g_pYellowPages ? g_pYellowPages->GetAnimationManager() : nullptr;
            m_pNextAnimation = pManager && m_u32LoadedAnimation != c_u32NoAnimation
                                   ? pManager->GetAnimation(m_u32LoadedAnimation)
                                   : nullptr;
            m_u32LoadedAnimation = c_u32NoAnimation;
        }
        for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
        {
            if (pGeometry->m_pAtomic)
            {
                LpSkinAtomicSetHAnimHierarchy(pGeometry->m_pAtomic, m_pHierarchy);
            }
        }
    }
    return iResult;
}

// The kind shares m_ui32Flags with the node's other flags, which are kept. The value is not
// masked, so it must fit the field or it would spill into its neighbours.
void CAnimatedNode::SetBlendingKind(uint32_t a_u32Kind)
{
    m_ui32Flags = (m_ui32Flags & ~uint32_t(eFlagBlendKindMask)) | (a_u32Kind << eFlagBlendKindShift);
}

// A hard cut: any running blend is dropped. The skeleton does not change until the next
// UpdateHierarchy takes over the animation and PoseSkeleton runs.
void CAnimatedNode::SetNextAnimation(CAnimation* a_pAnimation, float a_fTime)
{
    SetBlendingKind(eBlendNone);
    m_pNextAnimation = a_pAnimation;
    m_fTime = a_fTime;
}

// Starts a timed change to another animation. It must run while the old animation is still on the
// main interpolator, because that is what gets handed to the blend hierarchy; the new one replaces
// it there in the next PoseSkeleton.
void CAnimatedNode::BlendNextAnimation(CAnimation* a_pAnimation, EAnimationBlendingType a_eKind, float a_fDuration,
                                       float a_fTime)
{
    // Cleared first, so that when nothing is playing or the blend hierarchy is absent the call
    // ends as a plain cut.
    SetBlendingKind(eBlendNone);
    LtAnimAnimation* pPlaying = AnimatedPlaying(m_pHierarchy);
    // Kinds 1 and 2 pose from the blend hierarchy: without one there is nothing to blend from.
    bool const bNeedsBlendHierarchy = a_eKind == eBlendFromFrozenPose || a_eKind == eBlendFromPrevious;
    if (pPlaying && (!bNeedsBlendHierarchy || m_pBlendHierarchy))
    {
        SetBlendingKind(a_eKind);
        m_fBlendDuration = a_fDuration;
        m_fBlendTime = 0.0f;
        if (a_eKind == eBlendFromPrevious)
        {
            // The old animation goes on in the blend hierarchy from the time it had reached, and
            // PoseSkeleton keeps advancing it there.
            AnimatedPlayAt(m_pBlendHierarchy, pPlaying, m_pHierarchy->interpolator->currentTime);
        }
        else if (a_eKind == eBlendFromFrozenPose)
        {
            // The animation only, not its time; then the frozen pose, which is
            // what blends (setting an animation resets the key frames).
            LtAnimInterpolator* pBlend = m_pBlendHierarchy->interpolator;
            // The frozen pose needs no animation to be shown, but the bounding sphere does: the
            // active animation here is the one whose stored sphere is merged in during the blend.
            if (pBlend->activeAnim != pPlaying)
            {
                float const fKeep = pBlend->currentTime;
                if (LtAnimInterpolatorSetCurrentAnim(pBlend, pPlaying))
                {
                    pBlend->currentTime = fKeep;
                }
            }
            LpHAnimHierarchyCopy(m_pBlendHierarchy, m_pHierarchy);
        }
    }
    m_pNextAnimation = a_pAnimation;
    m_fTime = a_fTime;
}

// Both interpolators are set at once to the given times, and PoseSkeleton does not advance them in
// this mode. The caller therefore has to call again for each change of pose.
void CAnimatedNode::BlendAnimationsManual(CAnimation* a_pA, CAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                                          float a_fWeight)
{
    SetBlendingKind(eBlendManual);
    m_pNextAnimation = a_pA;
    m_fTime = a_fTimeA;
    AnimatedPlayAt(m_pHierarchy, a_pA, a_fTimeA);
    AnimatedPlayAt(m_pBlendHierarchy, a_pB, a_fTimeB);
    // In manual mode this field holds the weight itself, not a time. 1 shows the first animation
    // alone and 0 the second.
    m_fBlendTime = a_fWeight;
}

float CAnimatedNode::GetCurrentAnimDuration() const
{
    // The fallback of 1 gives UpdateHierarchy a divisor other than 0 when there is no animation.
    return m_pNextAnimation ? m_pNextAnimation->duration : 1.0f;
}

// Index 0 asks for the current animation; other values ask for the one on the blend hierarchy,
// whether or not a blend is running.
bool CAnimatedNode::GetAnimationBoundingSphere(LwSphere* a_pOut, unsigned a_uWhich) const
{
    CAnimation* pAnimation =
        a_uWhich == 0 ? m_pCurrentAnimation : CAnimation::Of(AnimatedPlaying(m_pBlendHierarchy));
    return AnimatedStoredSphere(pAnimation, a_pOut);
}

unsigned CAnimatedNode::GetNbBones() const
{
    // Only the low byte counts, so there are at most 255 bones, in keeping with the one-byte bone
    // index of the leaves.
    return m_pHierarchy ? unsigned(m_pHierarchy->nodeCount) & 0xFFu : 0u;
}

// Null means that the bone cannot be used, and the callers then hang the child from the node
// itself. The matrix is relative to the node, so it still has to be multiplied by the node's world
// matrix.
LwMatrix const* CAnimatedNode::GetNodeRelativeBoneMatrix(unsigned a_uBone) const
{
    if (!m_pHierarchy || !m_pHierarchy->matrices || a_uBone >= GetNbBones())
    {
        return nullptr;
    }
    return &m_pHierarchy->matrices[a_uBone];
}

void CAnimatedNode::AttachToBone(unsigned a_uBone, CSGLeaf* a_pLeaf)
{
    // As for the ordinary children (a bone of this node included among the
    // lists a leaf is taken off, its frame off its parent's).
    if (!TakeLeaf(a_pLeaf))
    {
        return;
    }
    // The leaf goes in behind the first child of the same bone, or at the head if there is none.
    // Children of one bone thus stay side by side: adding another leaf for bone 3 to 3, 5 gives 3,
    // 3, 5. PlaceBoneChildren uses this to share one product.
    CSGLeaf** ppLink = &m_pFirstBoneChild;
    for (CSGLeaf* p = m_pFirstBoneChild; p; p = p->m_pNext)
    {
        if (p->m_ui8BoneIndex == a_uBone)
        {
            ppLink = &p->m_pNext;
            break;
        }
    }
    a_pLeaf->m_pNext = *ppLink;
    *ppLink = a_pLeaf;
    a_pLeaf->m_pParent = this;
    a_pLeaf->m_ui8BoneIndex = uint8_t(a_uBone);
    // The host is optional and is told last, when parent, list and bone index already agree.
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnBranchAttachChild(*this, *a_pLeaf, int(a_uBone));
    }
}

void CAnimatedNode::DetachFromBone(CSGLeaf* a_pLeaf)
{
    // Walking the links rather than the leaves lets the head be removed like any other entry.
    for (CSGLeaf** ppLink = &m_pFirstBoneChild; *ppLink; ppLink = &(*ppLink)->m_pNext)
    {
        if (*ppLink == a_pLeaf)
        {
            *ppLink = a_pLeaf->m_pNext;
            a_pLeaf->m_pNext = nullptr;
            break;
        }
    }
    a_pLeaf->m_pParent = nullptr;
    // This index tells DetachChild which list a leaf is on, so it must be reset when the leaf
    // leaves the bone list.
    a_pLeaf->m_ui8BoneIndex = c_u8NoBone;
    if (IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get())
    {
        pHost->OnBranchDetachChild(*this, *a_pLeaf);
    }
}

void CAnimatedNode::DetachChild(CSGLeaf* a_pLeaf)
{
    if (a_pLeaf->m_ui8BoneIndex == c_u8NoBone)
    {
        CSGBranch::DetachChild(a_pLeaf);
    }
    else
    {
        DetachFromBone(a_pLeaf);
    }
}

unsigned CAnimatedNode::GetHotSpots(CSGLeaf** a_ppOut, unsigned a_uMax)
{
    // Ordinary children come first and share the room in the output: bone children fill only what
    // is left of a_uMax.
    unsigned uFound = CSGBranch::GetHotSpots(a_ppOut, a_uMax);
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild && uFound < a_uMax; pChild = pChild->m_pNext)
    {
        if (pChild->m_ui32Flags & eFlagHotSpot)
        {
            a_ppOut[uFound++] = pChild;
        }
    }
    return uFound;
}

bool CAnimatedNode::UpdateSceneGraph(bool a_bForce)
{
    bool const bRecomputed = InternalUpdateWorldMatrix(a_bForce);
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateSceneGraph(bRecomputed);
    }
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext)
    {
        // Always forced: a new pose can move a bone while the node's own matrix stays the same.
        pChild->UpdateSceneGraph(true);
    }
    return bRecomputed;
}

// Brings one child's world matrix up to date outside the frame's normal pass. The call climbs to
// the root first, so each matrix is written before the level below multiplies by it.
void CAnimatedNode::ChildWorldMatrixUpdate(CSGLeaf* a_pChild)
{
    if (m_pParent)
    {
        m_pParent->ChildWorldMatrixUpdate(this);
    }
    else
    {
        // At the top there is nothing above to multiply by, so local and world are the same.
        LwMatrixCopy(&m_pFrame->worldMatrix, &m_pFrame->localMatrix);
        m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeWorldDirty);
    }
    // The bone matrices are used only once UpdateAndExtract has recorded a render frame. Before
    // that they may hold no pose, and the child is placed from the node.
    LwMatrix const* pBone = a_pChild->m_ui8BoneIndex != c_u8NoBone && m_ui16LastRenderFrame != 0
                                ? GetNodeRelativeBoneMatrix(a_pChild->m_ui8BoneIndex)
                                : nullptr;
    LwMatrix& mChild = a_pChild->m_pFrame->worldMatrix;
    if (pBone)
    {
        LwMatrix mBracket;
        LwMatrixMultiply(&mBracket, pBone, &m_pFrame->worldMatrix);
        // The product reads from the left: child local, then bone, then node world.
        // PlaceBoneChildren uses the same order and the two must agree.
        LwMatrixMultiply(&mChild, &a_pChild->m_pFrame->localMatrix, &mBracket);
    }
    else
    {
        LwMatrixMultiply(&mChild, &a_pChild->m_pFrame->localMatrix, &m_pFrame->worldMatrix);
    }
    a_pChild->m_pFrame->object.internalFlags &= LwUInt8(~frameSubtreeWorldDirty);
}

// Gives the world sphere through a_pSphere and the frustum result as return value, where 0 counts
// as out of view. Without a camera the result is 0 too.
int CAnimatedNode::ComputeAnimatedBoundingSphereBoundary(LwSphere* a_pSphere) const
{
    LwSphere sphere;
    AnimatedStoredSphere(m_pCurrentAnimation, &sphere);
    if (GetBlendingKind() != eBlendNone)
    {
        LwSphere second;
        // The second sphere is merged only if it has stored data; otherwise the fallback radius
        // would swell the result.
        if (AnimatedPlaying(m_pBlendHierarchy) && GetAnimationBoundingSphere(&second, 1))
        {
            KMergeSpheres(sphere, second);
        }
    }
    CVector3 vCenter;
    CVector3 const vLocal(sphere.center.x, sphere.center.y, sphere.center.z);
    ConvertLocalToWorldBoundingSphere(vCenter, a_pSphere->radius, vLocal, sphere.radius);
    a_pSphere->center = {vCenter.x, vCenter.y, vCenter.z};
    return g_spLwCamera ? LwCameraFrustumTestSphere(g_spLwCamera, a_pSphere) : 0;
}

// Mixes the blend hierarchy's key frames into the main ones, bone by bone. A weight of 0 is the
// blend pose and 1 the main pose.
void CAnimatedNode::BlendHierarchiesKeyFrames(float a_fWeight)
{
    if (!m_pHierarchy || !m_pBlendHierarchy)
    {
        return;
    }
    LtAnimInterpolator* pMain = m_pHierarchy->interpolator;
    LtAnimInterpolator* pBlend = m_pBlendHierarchy->interpolator;
    unsigned const uBones = GetNbBones();
    // Each main bone needs a partner in the blend hierarchy, or the loop would read past its key
    // frames.
    if (!pMain || !pBlend || unsigned(pBlend->nodeCount) < uBones)
    {
        return;
    }
    for (unsigned i = 0; i < uBones; ++i)
    {
        void* pOut = _ltAnimInterpolatorFrame(pMain, LwInt32(i));
        // The main key frame is both input and output, so the result is where the matrix update
        // looks for it.
        LpHAnimKeyFrameBlend(pOut, _ltAnimInterpolatorFrame(pBlend, LwInt32(i)), pOut, a_fWeight);
    }
}

bool CAnimatedNode::PoseSkeleton(IKTime* a_pTime)
{
    if (!m_pHierarchy || !m_pHierarchy->interpolator)
    {
        return false;
    }
    LtAnimInterpolator* pMain = m_pHierarchy->interpolator;
    // Kept in a local because the kind may be reset below while the old one still decides the
    // branch.
    uint32_t const u32Kind = GetBlendingKind();
    if (u32Kind == eBlendManual)
    {
        if (m_pBlendHierarchy)
        {
            BlendHierarchiesKeyFrames(m_fBlendTime);
        }
    }
    else
    {
        if (pMain->activeAnim != m_pCurrentAnimation)
        {
            AnimatedPlayAt(m_pHierarchy, m_pCurrentAnimation, 0.0f);
        }
        // The interpolator is moved by the difference, not restarted. When a two second animation
        // wraps from 1.9 to 0.1, the difference is -1.8 and it runs backwards.
        float const fDifference = m_fAnimTime - pMain->currentTime;
        if (fDifference != 0.0f && pMain->activeAnim)
        {
            if (fDifference < 0.0f)
            {
                LtAnimInterpolatorSubAnimTime(pMain, -fDifference);
            }
            else
            {
                LtAnimInterpolatorAddAnimTime(pMain, fDifference);
            }
        }
        if (u32Kind == eBlendFromFrozenPose || u32Kind == eBlendFromPrevious)
        {
            // The blend has its own clock, taken from the game step and not from m_fTime. It
            // advances only in frames in which the skeleton is posed.
            float const fDelta = AnimatedDelta(a_pTime);
            m_fBlendTime += fDelta;
            // With a duration of 0.5 and steps of 0.25 the weights are 0.5 and 1.0; the third step
            // passes the end, clears the kind and leaves the pure main pose.
            if (m_fBlendTime > m_fBlendDuration)
            {
                m_fBlendTime = m_fBlendDuration;
                SetBlendingKind(eBlendNone);
                if (m_pBlendHierarchy)
                {
                    KClearInterpolatorAnimation(m_pBlendHierarchy->interpolator);
                }
            }
            else if (m_pBlendHierarchy)
            {
                // Only the previous animation moves on. Advancing the frozen one would replace the
                // pose copied by BlendNextAnimation.
                if (u32Kind == eBlendFromPrevious && m_pBlendHierarchy->interpolator->activeAnim)
                {
                    LtAnimInterpolatorAddAnimTime(m_pBlendHierarchy->interpolator, fDelta);
                }
                // A duration of 0 can get here when the step is 0 as well; the weight of 1 then
                // avoids dividing 0 by 0.
                BlendHierarchiesKeyFrames(m_fBlendDuration > 0.0f ? m_fBlendTime / m_fBlendDuration : 1.0f);
            }
        }
    }
    // The bone matrices come from the main key frames, so this has to follow all moving and
    // blending.
    LpHAnimHierarchyUpdateMatrices(m_pHierarchy);
    return true;
}

// Writes the world matrices of the bone children directly, as the bone is not part of their
// frames' own parent chain.
void CAnimatedNode::PlaceBoneChildren(bool a_bPosed)
{
    LwMatrix const& mNode = m_pFrame->worldMatrix;
    LwMatrix mBracket;
    int iBracketBone = -1;  // the bone whose product mBracket holds
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext)
    {
        if (pChild->IsHidden())
        {
            continue;
        }
        LwFrame* pFrame = pChild->m_pFrame;
        // A bone the skeleton lacks hangs the child from the node itself.
        LwMatrix const* pBone = a_bPosed ? GetNodeRelativeBoneMatrix(pChild->m_ui8BoneIndex) : nullptr;
        if (pBone)
        {
            // Neighbours on the same bone reuse the product, which is why AttachToBone keeps them
            // together.
            if (iBracketBone != pChild->m_ui8BoneIndex)
            {
                LwMatrixMultiply(&mBracket, pBone, &mNode);
                iBracketBone = pChild->m_ui8BoneIndex;
            }
            LwMatrixMultiply(&pFrame->worldMatrix, &pFrame->localMatrix, &mBracket);
        }
        else
        {
            LwMatrixMultiply(&pFrame->worldMatrix, &pFrame->localMatrix, &mNode);
        }
        pFrame->object.internalFlags |= frameHierarchyWorldDirty;
        for (LwFrame* pBelow = pFrame->firstChild; pBelow; pBelow = pBelow->nextSibling)
        {
            pBelow->object.internalFlags |= frameSubtreeWorldDirty | frameSubtreeObjectsDirty;
        }
        // The child's matrix has just been written and must not be recomputed without the bone, so
        // its own mark is cleared while the frames below stay marked to follow it.
        pFrame->object.internalFlags &= LwUInt8(~frameSubtreeWorldDirty);
    }
}

int CAnimatedNode::UpdateHierarchy(IAccumulator** a_ppAccumulators, IKTime* a_pTime, LwSphere* a_pSphere)
{
    // A node that is not self-updating, or whose clock is held, stays at the time it was given.
    if ((m_ui32Flags & eFlagAutoUpdatable) && !(m_ui32Flags & eFlagClockHeld) && AnimatedClockRuns(a_pTime))
    {
        m_fTime += AnimatedDelta(a_pTime);
    }
    float const fDuration = GetCurrentAnimDuration();
    // Only the derived time wraps; m_fTime runs on. With a duration of 2, a time of 5 gives 5 - 2
    // * 2 = 1. A time equal to the duration is not wrapped on its first pass, so the last pose can
    // be reached.
    m_fAnimTime = m_fTime > fDuration ? m_fTime - std::trunc(m_fTime / fDuration) * fDuration : m_fTime;
    // The change takes effect here, ahead of the sphere test and the posing, since both read the
    // current animation.
    m_pCurrentAnimation = m_pNextAnimation;

    int const iSeen = ComputeAnimatedBoundingSphereBoundary(a_pSphere);
    // Posing is skipped for a node out of view unless its flag asks for it. The bone children are
    // then placed from the node itself.
    bool const bPosed = (iSeen != 0 || (m_ui32Flags & eFlagPoseOutOfView)) && PoseSkeleton(a_pTime);

    PlaceBoneChildren(bPosed);
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext)
    {
        // Brings the frames under the child up to date from the matrix just placed, before the
        // child reads them. Children are updated even if this node is out of view.
        LwFrameGetLTM(pChild->m_pFrame);
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
    {
        pChild->UpdateAndExtract(a_ppAccumulators, a_pTime);
    }
    return iSeen;
}

void CAnimatedNode::UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime)
{
    if (IsHidden())
    {
        return;
    }
    LwSphere sphere;
    if (UpdateHierarchy(a_ppAccumulators, a_pTime, &sphere) == 0)
    {
        return;
    }
    for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        if (LpAtomic* pAtomic = pGeometry->m_pAtomic)
        {
            // Each atomic takes the sphere of the whole animation. The first flag is cleared so
            // that it is not replaced by a computed one, the second set because the world sphere
            // depends on it.
            pAtomic->boundingSphere = sphere;
            pAtomic->interpolator.flags &= ~LwInt32(InterpolatorDirtySphere);
            pAtomic->object.object.internalFlags |= AtomicWorldSphereDirty;
        }
    }
    if (ExtractGeometries(a_ppAccumulators, a_pTime))
    {
        // Recorded only when geometry was really extracted; ChildWorldMatrixUpdate reads it to
        // decide whether to trust the bones.
        m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    }
}

// Swaps the skeleton the node and its skins use. The former hierarchy is not destroyed and the
// blend hierarchy is not remade, so both remain the caller's concern.
void CAnimatedNode::AttachHierarchyToNode(LpHAnimHierarchy* a_pHierarchy, bool a_bForce, bool a_bToFrame)
{
    if (a_pHierarchy == m_pHierarchy && !a_bForce)
    {
        return;
    }
    m_pHierarchy = a_pHierarchy;
    if (a_bToFrame && m_pHierarchyFrame)
    {
        AttachHierarchyToFrame(m_pHierarchyFrame, a_pHierarchy);
    }
    for (CGeometry* pGeometry = m_pFirstGeometry; pGeometry; pGeometry = pGeometry->m_pNext)
    {
        // Only skin geometries hold a link to the hierarchy, and the class test is what permits
        // the cast.
        if (pGeometry->IsKindOfClass(CSkinGeometry::c_uIdent))
        {
            static_cast<CSkinGeometry*>(pGeometry)->AttachHierarchyToSkin(a_pHierarchy);
        }
    }
}

// The hierarchy argument is unused because it goes with its frame. A null frame is accepted, which
// Load needs when a repeated read found no skeleton.
void CAnimatedNode::DestroyHierarchy(LpHAnimHierarchy*, LwFrame* a_pFrame)
{
    if (a_pFrame)
    {
        // The bones' frames hang below the root: the whole tree goes, the
        // hierarchy with its base frame.
        LwFrameDestroyHierarchy(a_pFrame);
    }
}

void CAnimatedNode::DetachHierarchy(LpHAnimHierarchy* a_pHierarchy)
{
    if (a_pHierarchy)
    {
        LpHAnimHierarchyDetach(a_pHierarchy);
    }
}

// This is the link LoadHierarchy follows when it asks the root frame for its hierarchy.
void CAnimatedNode::AttachHierarchyToFrame(LwFrame* a_pFrame, LpHAnimHierarchy* a_pHierarchy)
{
    LpHAnimFrameSetHierarchy(a_pFrame, a_pHierarchy);
}
