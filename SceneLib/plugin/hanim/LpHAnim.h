// Hierarchical animation: skeletons of nodes listed depth first, whose
// parent relations are coded by push and pop flags, animated through an
// interpolator of the animation toolkit into an array of node matrices and,
// optionally, the matrices of linked frames. Adds a frame extension (node id
// and hierarchy) streamed as chunk 0x11E, and the standard keyframe scheme 1.
#pragma once

#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/tool/anim/LtAnim.h"
#include "SceneLib/tool/anim/LtQuat.h"

constexpr LwUInt32 lwID_HANIMPLUGIN = 0x11E;
constexpr LwInt32 lpHANIMSTREAMVERSION = 0x100;
constexpr LwInt32 lpHANIMSTACKSIZE = 32;        // its first entry is the base: 31 pushes at most
constexpr LwInt32 lpHANIMMAXINTERPSIZE = 1024;  // the largest interpolated keyframe a stream may ask for

enum LpHAnimHierarchyFlag : LwInt32 {
    hAnimHierarchySubHierarchy = 0x0001,
    hAnimHierarchyNoMatrices = 0x0002,
    hAnimHierarchyUpdateLocal = 0x1000,
    hAnimHierarchyUpdateWorld = 0x2000,
    hAnimHierarchyLocalSpace = 0x4000,
};

enum LpHAnimNodeFlag : LwInt32 {
    hAnimNodePop = 0x1,   // after this node the parent returns to the one the last push saved
    hAnimNodePush = 0x2,  // the parent is saved before this node becomes the parent of what follows
};

struct LpHAnimNode {
    LwInt32 id;
    LwInt32 index;
    LwInt32 flags;
    LwFrame *frame;
};

struct LpHAnimHierarchy {
    LwInt32 flags;
    LwInt32 nodeCount;
    LwMatrixTag *matrices;  // 16-aligned inside matrixBlock
    void *matrixBlock;
    LpHAnimNode *nodes;
    LwFrame *baseFrame;
    LpHAnimHierarchy *mainHierarchy;
    LwInt32 rootParentIndex;  // sub-hierarchies: the main's index of their first node's parent, or -1
    LtAnimInterpolator *interpolator;
};

// The frame extension.
struct LpHAnimFrameRecord {
    LwInt32 id;                   // -1: no node
    LpHAnimHierarchy *hierarchy;  // the hierarchy whose baseFrame this frame is
};

struct LpHAnimGlobals {
    LwInt32 frameOffset;  // of the extension in every frame
    LwFreeList *hierarchyFreeList;
};
extern LpHAnimGlobals LpHAnimAtomicGlobals;

// Standard keyframe (scheme 1).
struct LpHAnimKeyFrame {
    LpHAnimKeyFrame *prevFrame;
    LwReal time;
    LtQuat rotation;
    LwV3d translation;
};
static_assert(sizeof(LpHAnimKeyFrame) == 40, "a standard keyframe is 40 bytes");

// Interpolated keyframe, shared with the compressed scheme: the game strides 48.
struct alignas(8) LpHAnimInterpKeyFrame {
    LpHAnimKeyFrame *fromKeyFrame;
    LpHAnimKeyFrame *toKeyFrame;
    LtQuat rotation;
    LwV3d translation;
};
static_assert(sizeof(LpHAnimInterpKeyFrame) == 48, "an interpolated keyframe is 48 bytes");

LwBool LpHAnimPluginAttach();
void LpHAnimHierarchySetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwInt32 LpHAnimFrameGetID(LwFrame *pFrame);
LwBool LpHAnimFrameSetID(LwFrame *pFrame, LwInt32 iId);
LpHAnimHierarchy *LpHAnimFrameGetHierarchy(LwFrame *pFrame);
LwBool LpHAnimFrameSetHierarchy(LwFrame *pFrame, LpHAnimHierarchy *pHierarchy);  // its old base frame lets it go

// A maximum interpolated keyframe size below 48 is taken as 48.
LpHAnimHierarchy *LpHAnimHierarchyCreate(LwInt32 iNumNodes, const LwInt32 *pNodeFlags, const LwInt32 *pNodeIDs,
                                         LwInt32 iFlags, LwInt32 iMaxInterpSize);
LpHAnimHierarchy *LpHAnimHierarchyCreateFromHierarchy(LpHAnimHierarchy *pSource, LwInt32 iFlags, LwInt32 iMaxInterpSize);
// Cut from a hierarchy without matrices, a sub-hierarchy has none either.
LpHAnimHierarchy *LpHAnimHierarchyCreateSubHierarchy(LpHAnimHierarchy *pMain, LwInt32 iFirstNode, LwInt32 iFlags,
                                                     LwInt32 iMaxInterpSize);  // -1: the main interpolator's
LpHAnimHierarchy *LpHAnimHierarchyDestroy(LpHAnimHierarchy *pHierarchy);  // null
LpHAnimHierarchy *LpHAnimHierarchySetFlags(LpHAnimHierarchy *pHierarchy, LwInt32 iFlags);
LwInt32 LpHAnimHierarchyGetFlags(const LpHAnimHierarchy *pHierarchy);
LpHAnimHierarchy *LpHAnimHierarchyAttach(LpHAnimHierarchy *pHierarchy);
LpHAnimHierarchy *LpHAnimHierarchyAttachFrameIndex(LpHAnimHierarchy *pHierarchy, LwInt32 iIndex);
LpHAnimHierarchy *LpHAnimHierarchyDetach(LpHAnimHierarchy *pHierarchy);
LpHAnimHierarchy *LpHAnimHierarchyDetachFrameIndex(LpHAnimHierarchy *pHierarchy, LwInt32 iIndex);  // no node: nothing
LwInt32 LpHAnimIDGetIndex(const LpHAnimHierarchy *pHierarchy, LwInt32 iId);  // -1 when no node has it
LwMatrixTag *LpHAnimHierarchyGetMatrixArray(LpHAnimHierarchy *pHierarchy);
LwBool LpHAnimHierarchyUpdateMatrices(LpHAnimHierarchy *pHierarchy);
LwBool LpHAnimHierarchyCopy(LpHAnimHierarchy *pDst, const LpHAnimHierarchy *pSrc);  // false: the source is smaller

LwBool LpHAnimHierarchySetKeyFrameCallBacks(LpHAnimHierarchy *pHierarchy, LwInt32 iSchemeId);
LtAnimAnimation *LpHAnimHierarchyGetCurrentAnim(const LpHAnimHierarchy *pHierarchy);
LwBool LpHAnimHierarchySetCurrentAnim(LpHAnimHierarchy *pHierarchy, LtAnimAnimation *pAnimation);  // false when refused
LwBool LpHAnimHierarchySetCurrentAnimTime(LpHAnimHierarchy *pHierarchy, LwReal fTime);
LwBool LpHAnimHierarchyAddAnimTime(LpHAnimHierarchy *pHierarchy, LwReal fTime);
LwBool LpHAnimHierarchySubAnimTime(LpHAnimHierarchy *pHierarchy, LwReal fTime);
LwBool LpHAnimHierarchyBlend(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2, LwReal fAlpha);
LwBool LpHAnimHierarchyAddTogether(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2);
LwBool LpHAnimHierarchyBlendSubHierarchy(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pIn1, LpHAnimHierarchy *pIn2,
                                         LwReal fAlpha);
LwBool LpHAnimHierarchyAddSubHierarchy(LpHAnimHierarchy *pOut, LpHAnimHierarchy *pMain, LpHAnimHierarchy *pSub);
void LpHAnimHierarchySetAnimCallBack(LpHAnimHierarchy *pHierarchy, LtAnimCallBack fpCallBack, LwReal fTime, void *pData);
void LpHAnimHierarchySetAnimLoopCallBack(LpHAnimHierarchy *pHierarchy, LtAnimCallBack fpCallBack, void *pData);

// The standard scheme's callbacks.
void LpHAnimKeyFrameApply(void *pMatrix, void *pInterpolated);
void LpHAnimKeyFrameInterpolate(void *pOut, void *pA, void *pB, LwReal fTime, void *pSchemeData);
void LpHAnimKeyFrameBlend(void *pOut, void *pIn1, void *pIn2, LwReal fAlpha);
void LpHAnimKeyFrameAdd(void *pOut, void *pIn1, void *pIn2);
void LpHAnimKeyFrameMulRecip(void *pKeyFrame, void *pReference);
LtAnimAnimation *LpHAnimKeyFrameStreamRead(LwStream *pStream, LtAnimAnimation *pAnimation);
LwBool LpHAnimKeyFrameStreamWrite(const LtAnimAnimation *pAnimation, LwStream *pStream);
LwInt32 LpHAnimKeyFrameStreamGetSize(const LtAnimAnimation *pAnimation);
extern const LtAnimSchemeInfo lpHAnimStandardScheme;

// Spherical interpolation shared by both keyframe schemes: rotation of
// weight u between a and b (b negated in place when the two lie on opposite
// sides), translation lerped.
void _lpHAnimSlerp(LtQuat *pOut, const LtQuat *pA, LtQuat *pB, LwReal fU);
LwReal _lpHAnimAcos(LwReal x);  // single-precision arc cosine, square roots by _lwSqrt
LwReal _lpHAnimSin(LwReal x);   // odd polynomial, 0..pi without reduction
