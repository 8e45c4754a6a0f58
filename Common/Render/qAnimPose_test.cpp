// Poses and the nodes that make them: world poses from local ones, copying
// and (weighted) blending, binding bones to tracks by name, the evaluation
// node's sampling and root motion, and the play node's clock.
#include "Common/Render/qLocalAnimPose.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimCtrl.h"
#include "Common/Render/qAnimPlayNode.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace
{
// Each component is compared on its own with a tolerance of 1e-5, and the label tells which step
// of a table or loop failed.
void _qAnimPoseExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
}

// Only the keys are filled in; the root bone and root motion keep their constructed values, so a
// test that needs them sets them afterwards.
qCLocalAnimPose _qAnimPoseOf(std::initializer_list<qCAnimKeyTr> a_lKeys)
{
    qCLocalAnimPose o;
    for (qCAnimKeyTr const& r : a_lKeys)
        o.m_vKeys.AddParam(r);
    return o;
}

qSTime _qAnimPoseFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}
}  // namespace

// The child is listed before its parent, so a plain walk by index would use the root's matrix
// before it was computed. The later part covers key counts that do not fit the skeleton and a null
// skeleton.
TEST(qCLocalAnimPose, WorldPoseFollowsTheParentFirstOrder)
{
    // Bone 0 is the child of bone 1: the order, not the index, decides.
    qCTResourcePtr<qCSkeleton> pSkeleton =
        qAnimRigSkeleton({{"Child", 1, qCVec3(0, 0, 0)}, {"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}});
    qCLocalAnimPose oLocal = _qAnimPoseOf({qAnimRigKey(qCVec3(0, 1, 0)), qAnimRigKey(qCVec3(0, 1, 0), 1.5707964f)});
    // A quaternion holds half the angle, so 0.25 here is a turn of 0.5 about y, which is why the
    // matrix row below is compared with the sine and cosine of 0.5.
    oLocal.m_qRootMotionRotation = qCQuaternion(0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f));
    oLocal.m_v3RootMotionTranslation = qCVec3(3, 0, 4);
    qCWorldAnimPose oWorld;
    // A new box is inside out, minimum above maximum, so that it holds no point until a pose is
    // computed.
    EXPECT_EQ(oWorld.m_oBox.m_v3Min.m_fX, FLT_MAX);
    EXPECT_EQ(oWorld.m_oBox.m_v3Max.m_fX, -FLT_MAX);
    oLocal.ComputeWorldPose(oWorld, pSkeleton);
    ASSERT_EQ(oWorld.m_vMatrices.GetLength(), 2u);
    _qAnimPoseExpectNear(oWorld.m_vMatrices[1].GetTranslation(), qCVec3(0, 1, 0), "root");
    // The root's quarter turn about z takes the child's (0, 1, 0) to (-1, 0, 0).
    _qAnimPoseExpectNear(oWorld.m_vMatrices[0].GetTranslation(), qCVec3(-1, 1, 0), "child");
    // The box spans the two bone positions, (0, 1, 0) and (-1, 1, 0). The root motion translation
    // (3, 0, 4) is not part of it.
    _qAnimPoseExpectNear(oWorld.m_oBox.m_v3Min, qCVec3(-1, 1, 0), "box min");
    _qAnimPoseExpectNear(oWorld.m_oBox.m_v3Max, qCVec3(0, 1, 0), "box max");
    _qAnimPoseExpectNear(oWorld.m_oRootMotion.GetTranslation(), qCVec3(3, 0, 4), "root motion");
    // The root motion stays in its own matrix: the bone positions above are the same as they would
    // be without it.
    _qAnimPoseExpectNear(oWorld.m_oRootMotion.GetRow(2), qCVec3(std::sin(0.5f), 0, std::cos(0.5f)), "root motion turn");

    // A two-bone chain, each bone one unit up: (0, 1, 0) then (0, 2, 0), box y 1..2.
    qCTResourcePtr<qCSkeleton> pChain = qAnimRigSkeleton({{"A", qCBone::c_uNone, qCVec3()}, {"B", 0, qCVec3()}});
    qCLocalAnimPose const oUp = _qAnimPoseOf({qAnimRigKey(qCVec3(0, 1, 0)), qAnimRigKey(qCVec3(0, 1, 0))});
    oUp.ComputeWorldPose(oWorld, *pChain);
    ASSERT_EQ(oWorld.m_vMatrices.GetLength(), 2u);
    _qAnimPoseExpectNear(oWorld.m_vMatrices[1].GetTranslation(), qCVec3(0, 2, 0), "chain");
    EXPECT_FLOAT_EQ(oWorld.m_oBox.m_v3Min.m_fY, 1.0f);
    EXPECT_FLOAT_EQ(oWorld.m_oBox.m_v3Max.m_fY, 2.0f);

    struct
    {
        char const* szWhat;
        qCLocalAnimPose oPose;
    } const aEmpty[] = {
        {"no keys", qCLocalAnimPose()},
        {"fewer keys than bones", _qAnimPoseOf({qAnimRigKey(qCVec3())})},
        {"more keys than bones", _qAnimPoseOf({qAnimRigKey(qCVec3()), qAnimRigKey(qCVec3()), qAnimRigKey(qCVec3())})},
    };
    for (auto const& c : aEmpty)
    {
        // The world pose is filled with two matrices first, so the count of 0 shows that the next
        // call emptied it and did not merely leave it empty.
        oUp.ComputeWorldPose(oWorld, *pChain);
        c.oPose.ComputeWorldPose(oWorld, *pChain);
        EXPECT_EQ(oWorld.m_vMatrices.GetLength(), 0u) << c.szWhat;
    }
    // Filled once more for the same reason before the call with a null skeleton pointer.
    oUp.ComputeWorldPose(oWorld, qCTResourcePtr<qCSkeleton>());
    EXPECT_EQ(oWorld.m_vMatrices.GetLength(), 0u) << "no skeleton";
}

TEST(qCLocalAnimPose, CopyAndBlends)
{
    // The first pose is all zeros, so each blended value below is simply the second pose's value
    // times the blend factor.
    qCLocalAnimPose oA = _qAnimPoseOf({qAnimRigKey(qCVec3(0, 0, 0)), qAnimRigKey(qCVec3(0, 0, 0))});
    qCLocalAnimPose oB = _qAnimPoseOf({qAnimRigKey(qCVec3(2, 0, 0), 1.0f), qAnimRigKey(qCVec3(0, 4, 0), 1.0f)});
    oA.m_uRootBone = 0;
    oB.m_uRootBone = 0;
    oB.m_v3RootMotionTranslation = qCVec3(0, 0, 8);
    oB.m_qRootMotionRotation = qCQuaternion(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f));

    qCLocalAnimPose oCopy;
    // The 7 is a marker: it differs from the source's root bone 0 and shows that CopyFrom does not
    // touch this field. The multi-blend node depends on knowing this, as it copies the root bone
    // by hand.
    oCopy.m_uRootBone = 7;
    oCopy.CopyFrom(oB);
    EXPECT_EQ(oCopy.m_uRootBone, 7u);
    ASSERT_EQ(oCopy.m_vKeys.GetLength(), 2u);
    EXPECT_TRUE(oCopy.m_vKeys[1] == oB.m_vKeys[1]);
    EXPECT_TRUE(oCopy.m_qRootMotionRotation == oB.m_qRootMotionRotation);
    _qAnimPoseExpectNear(oCopy.m_v3RootMotionTranslation, qCVec3(0, 0, 8), "copied root motion");

    qCLocalAnimPose oMix;
    oMix.m_uRootBone = 5;
    // A quarter of the way gives 2 x 0.25 = 0.5 in x and 8 x 0.25 = 2 for the root motion. Both
    // turns go from 0 to 1 radian, so they reach 0.25, whose half angle is the 0.125 used in the
    // sines. The target starts without keys and is given two by the call, while its root bone
    // marker 5 survives.
    oMix.Lerp(oA, oB, 0.25f);
    ASSERT_EQ(oMix.m_vKeys.GetLength(), 2u);
    EXPECT_EQ(oMix.m_uRootBone, 5u);
    _qAnimPoseExpectNear(oMix.m_vKeys[0].m_v3Translation, qCVec3(0.5f, 0, 0), "mixed translation");
    EXPECT_NEAR(oMix.m_vKeys[0].m_qRotation.m_fZ, std::sin(0.125f), 1e-5f);
    _qAnimPoseExpectNear(oMix.m_v3RootMotionTranslation, qCVec3(0, 0, 2), "mixed root motion");
    EXPECT_NEAR(oMix.m_qRootMotionRotation.m_fY, std::sin(0.125f), 1e-5f);

    // In place: this pose as a.
    qCLocalAnimPose oInPlace;
    oInPlace.CopyFrom(oA);
    // The target is also the first input, so each value must be read before it is overwritten. The
    // multi-blend node's Compute blends its inputs in this way. Half of 4 gives the 2 below.
    oInPlace.Lerp(oInPlace, oB, 0.5f);
    _qAnimPoseExpectNear(oInPlace.m_vKeys[1].m_v3Translation, qCVec3(0, 2, 0), "in place");

    // Weighted: a weight of 0 keeps a at any t, a weight of 1 follows t.
    float afWeights[2] = {0.0f, 1.0f};
    qCTBuffer<float> const aWeights(afWeights, 2);
    for (float fT : {0.0f, 0.3f, 1.0f})
    {
        qCLocalAnimPose oWeighted;
        // The target gets its two keys before the weighted blend, unlike the plain blend above,
        // which starts from an empty pose.
        oWeighted.m_vKeys.SetLength(2, false);
        // A marker no blend of these inputs can produce, so the zero below shows that the root
        // motion was really written.
        oWeighted.m_v3RootMotionTranslation = qCVec3(9, 9, 9);
        oWeighted.Lerp(oA, oB, fT, aWeights);
        _qAnimPoseExpectNear(oWeighted.m_vKeys[0].m_v3Translation, qCVec3(0, 0, 0), "weight 0");
        EXPECT_NEAR(oWeighted.m_vKeys[0].m_qRotation.m_fZ, 0.0f, 1e-6f);
        _qAnimPoseExpectNear(oWeighted.m_vKeys[1].m_v3Translation, qCVec3(0, 4.0f * fT, 0), "weight 1");
        // The root bone 0 has weight 0: its root motion stays a's.
        _qAnimPoseExpectNear(oWeighted.m_v3RootMotionTranslation, qCVec3(0, 0, 0), "root weight 0");
    }
    // Different root bones: the root motion is left as it was.
    oB.m_uRootBone = 1;
    qCLocalAnimPose oOther;
    oOther.m_vKeys.SetLength(2, false);
    oOther.m_v3RootMotionTranslation = qCVec3(9, 9, 9);
    // Even at a factor of 1 the marker stays, because the inputs name root bones 0 and 1 and there
    // is no single bone whose weight could apply.
    oOther.Lerp(oA, oB, 1.0f, aWeights);
    _qAnimPoseExpectNear(oOther.m_v3RootMotionTranslation, qCVec3(9, 9, 9), "other root bones");
}

// Cut after the last colon, the bones read Hips, Spine, Tail and an empty name, and the tracks
// read Spine, Hips, Spine and an empty name. The doubled Spine is there to show that the starting
// index decides which duplicate wins.
TEST(qCSkeletonToAnimMapping, BonesFindTracksAfterTheLastColonFromTheirOwnIndex)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton(
        {{"Hips", qCBone::c_uNone, qCVec3()}, {"A:B:Spine", 0, qCVec3()}, {"Tail", 0, qCVec3()}, {"Arm:", 0, qCVec3()}});
    qCTResourcePtr<qCAnimation> pAnimation =
        qAnimRigAnimation({{"Rig:Spine", {}}, {"Rig:Hips", {}}, {"Spine", {}}, {"X:", {}}});
    qCSkeletonToAnimMapping oMap;
    EXPECT_TRUE(oMap.Bind(pAnimation, pSkeleton));
    EXPECT_EQ(oMap.m_pAnimation.Get(), pAnimation.Get());
    EXPECT_EQ(oMap.m_pSkeleton.Get(), pSkeleton.Get());
    struct
    {
        // Bone 0 tries track 0 (Spine), then finds Hips at 1. Bone 1 starts at track 1 (Hips) and
        // finds Spine at 2, never looking at the equal name in track 0. Bone 2 tries 2, 3, 0, 1
        // and ends with c_uNone.
        unsigned int uBone, uTrack;
        char const* szWhy;
    } const aCases[] = {
        {0, 1, "Hips binds to Rig:Hips"},
        {1, 2, "from its own index 1: Rig:Spine (0) is passed for Spine (2), then wraps"},
        {2, qCSkeletonToAnimMapping::c_uNone, "no track"},
        {3, 3, "both cut to an empty name"},
    };
    ASSERT_EQ(oMap.m_vuBoneToTrack.GetLength(), 4u);
    for (auto const& c : aCases)
        EXPECT_EQ(oMap.m_vuBoneToTrack[c.uBone], c.uTrack) << c.szWhy;

    // An animation that exists but has no tracks still gives one entry per bone; the earlier
    // matches must not survive the new binding.
    EXPECT_TRUE(oMap.Bind(qAnimRigAnimation({}), pSkeleton));
    ASSERT_EQ(oMap.m_vuBoneToTrack.GetLength(), 4u);
    EXPECT_EQ(oMap.m_vuBoneToTrack[0], qCSkeletonToAnimMapping::c_uNone) << "no tracks";
    // No animation at all: still one entry per bone, none driven.
    EXPECT_TRUE(oMap.Bind(qCTResourcePtr<qCAnimation>(), pSkeleton));
    ASSERT_EQ(oMap.m_vuBoneToTrack.GetLength(), 4u);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(oMap.m_vuBoneToTrack[u], qCSkeletonToAnimMapping::c_uNone) << "no animation";
    // Clear drops the two resource pointers as well as the table, so the mapping no longer holds
    // either resource.
    oMap.Clear();
    EXPECT_EQ(oMap.m_vuBoneToTrack.GetLength(), 0u);
    EXPECT_EQ(oMap.m_pSkeleton.Get(), nullptr);
    EXPECT_EQ(oMap.m_pAnimation.Get(), nullptr);
}

// Two bones look alike but behave differently: Free has no track at all and keeps the key already
// in the pose, while Bare has a track without keys and gets its bind pose.
TEST(qCAnimEvalNode, SamplesBoundTracksAndKeepsUndrivenBones)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton(
        {{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}, {"Mid", 0, qCVec3(0, 1, 0)}, {"Free", 1, qCVec3(0, 1, 0)}, {"Bare", 1, qCVec3(5, 0, 0)}});
    qCTResourcePtr<qCAnimation> pAnimation = qAnimRigAnimation({
        {"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.0f, qAnimRigKey(qCVec3(2, 0, 0))}}},
        {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}, {1.0f, qAnimRigKey(qCVec3(0, 3, 0))}}},
        {"Bare", {}},                       // no keys: the local bind pose
    });
    qCAnimEvalNode oNode;
    oNode.SetSkeleton(pSkeleton);
    // The pose starts with a key so that the count of 0 shows it being emptied by Compute.
    qCLocalAnimPose oPose = _qAnimPoseOf({qAnimRigKey(qCVec3(1, 1, 1))});
    oNode.Compute(oPose);
    EXPECT_EQ(oPose.m_vKeys.GetLength(), 0u) << "skeleton without animation";

    oNode.SetAnimation(pAnimation);
    // Setting, removing and setting again shows that the bone table follows each change: the
    // removal must undrive bone 0, and the next call must bind it anew.
    oNode.SetAnimation(qCTResourcePtr<qCAnimation>());
    EXPECT_EQ(oNode.GetTrackIdFromBoneId(0), qCSkeletonToAnimMapping::c_uNone);
    oNode.SetAnimation(pAnimation);
    EXPECT_EQ(oNode.GetTrackIdFromBoneId(1), 1u);
    EXPECT_EQ(oNode.GetTrackIdFromBoneId(2), qCSkeletonToAnimMapping::c_uNone);

    // Three keys for four bones: Compute has to add the missing one without losing the third,
    // whose 7s mark a key that no track may overwrite. The 9s must be replaced by sampled values.
    oPose = _qAnimPoseOf({qAnimRigKey(qCVec3(9, 9, 9)), qAnimRigKey(qCVec3(9, 9, 9)), qAnimRigKey(qCVec3(7, 7, 7))});
    // Half way between the keys the root is at 2 x 0.5 = 1 in x, and Mid, going from 1 to 3, is at
    // 2 in y.
    oNode.m_fTime = 0.5f;
    oNode.Compute(oPose);
    ASSERT_EQ(oPose.m_vKeys.GetLength(), 4u);
    _qAnimPoseExpectNear(oPose.m_vKeys[0].m_v3Translation, qCVec3(1, 0, 0), "root sampled");
    _qAnimPoseExpectNear(oPose.m_vKeys[1].m_v3Translation, qCVec3(0, 2, 0), "mid sampled");
    _qAnimPoseExpectNear(oPose.m_vKeys[2].m_v3Translation, qCVec3(7, 7, 7), "no track: the key stays");
    _qAnimPoseExpectNear(oPose.m_vKeys[3].m_v3Translation, qCVec3(5, 0, 0), "a track without keys: bind pose");
    EXPECT_EQ(oPose.m_uRootBone, 0u);

    // One-shot forms: looping, the world pose untouched when nothing is sampled.
    qCLocalAnimPose oOnce;
    // The animation lasts 1, so 1.5 wraps to 0.5 and gives the same Mid position as above; a
    // clamped time would give 3.
    qCAnimEvalNode::ComuteLocalPoseOnce(*pSkeleton, *pAnimation, 1.5f, oOnce);
    ASSERT_EQ(oOnce.m_vKeys.GetLength(), 4u);
    _qAnimPoseExpectNear(oOnce.m_vKeys[1].m_v3Translation, qCVec3(0, 2, 0), "looped once");
    qCWorldAnimPose oWorld;
    // Mid's world position adds its parent's: (1, 0, 0) + (0, 2, 0) = (1, 2, 0).
    qCAnimEvalNode::ComuteWorldPoseOnce(*pSkeleton, *pAnimation, 0.5f, oWorld);
    ASSERT_EQ(oWorld.m_vMatrices.GetLength(), 4u);
    _qAnimPoseExpectNear(oWorld.m_vMatrices[1].GetTranslation(), qCVec3(1, 2, 0), "world once");
    // oWorld is deliberately reused: its four matrices from the call before are what must still be
    // there.
    qCAnimEvalNode::ComuteWorldPoseOnce(*pSkeleton, *qAnimRigAnimation({}), 0.5f, oWorld);
    EXPECT_EQ(oWorld.m_vMatrices.GetLength(), 4u) << "an animation driving nothing leaves the pose";
}

// Each Compute measures the motion since the time of the Compute before it, so the steps share one
// node and one pose and their order matters.
TEST(qCAnimEvalNode, RootMotionExtractsPlanarDeltasAndLeavesTheRootKey)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton({{"Rig:Root", qCBone::c_uNone, qCVec3()}});
    // From (0, 0, 0) facing +z to (2, 6, 4) turned a quarter about y.
    qCAnimKeyTr oEnd = qAnimRigKey(qCVec3(2, 6, 4));
    // The sine and cosine take half the angle: 0.7853982 is an eighth of a turn, which makes a
    // quarter turn.
    oEnd.m_qRotation = qCQuaternion(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f));
    qCTResourcePtr<qCAnimation> pAnimation = qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3())}, {1.0f, oEnd}}}});
    qCAnimEvalNode oNode;
    oNode.SetSkeleton(pSkeleton);
    oNode.SetAnimation(pAnimation);
    oNode.m_uRootMotion = qSRootMotion::XY;
    // The scale applies to the translation but not to the turn: half way the root has moved (1, 3,
    // 2), which gives (0.5, 0, 1) after dropping y and scaling, while the turn is the full 45
    // degrees.
    oNode.m_fRootMotionScale = 0.5f;
    qCLocalAnimPose oPose;
    struct
    {
        float fTime;
        qCVec3 vTranslation;
        float fTurn;                        // half the root motion's turn about y (45 degrees a half)
        char const* szWhat;
    } const aSteps[] = {
        {0.0f, qCVec3(0, 0, 0), 0.0f, "first compute at the previous time: identity"},
        {0.5f, qCVec3(0.5f, 0, 1), 0.7853982f * 0.5f, "half way, scaled, no vertical motion"},
        {0.5f, qCVec3(0, 0, 0), 0.0f, "the same time again: identity"},
        {1.0f, qCVec3(0.5f, 0, 1), 0.7853982f * 0.5f, "the second half"},
    };
    // The last step expects the same translation as the second although the root has turned by 45
    // degrees in between, so the movement is not expressed in the turned root's own directions.
    for (auto const& c : aSteps)
    {
        oNode.m_fTime = c.fTime;
        oNode.Compute(oPose);
        ASSERT_EQ(oPose.m_vKeys.GetLength(), 1u) << c.szWhat;
        _qAnimPoseExpectNear(oPose.m_v3RootMotionTranslation, c.vTranslation, c.szWhat);
        EXPECT_NEAR(oPose.m_qRootMotionRotation.m_fY, std::sin(c.fTurn), 1e-5f) << c.szWhat;
        _qAnimPoseExpectNear(oPose.m_vKeys[0].m_v3Translation, qCVec3(0, 0, 0), "the root key is not written");
        EXPECT_EQ(oPose.m_uRootBone, 0u);
    }
    // A jump in time after a reset extracts nothing; mode 0 samples the root.
    oNode.m_fTime = 0.2f;
    // Going from 1.0 back to 0.2 would otherwise count as a step of -0.8 and move the root
    // backwards. The reset makes the current time the new start.
    oNode.ResetRootMotion();
    oNode.Compute(oPose);
    _qAnimPoseExpectNear(oPose.m_v3RootMotionTranslation, qCVec3(0, 0, 0), "after a reset");
    oNode.m_uRootMotion = 7;                // any other value: none
    // With no extraction the root key takes the whole sampled movement, unscaled and with its
    // vertical part: half of (2, 6, 4) is (1, 3, 2).
    oNode.m_fTime = 0.5f;
    // A leftover value that Compute has to set back to zero, so a pose used again does not repeat
    // old root motion.
    oPose.m_v3RootMotionTranslation = qCVec3(1, 1, 1);
    oNode.Compute(oPose);
    _qAnimPoseExpectNear(oPose.m_vKeys[0].m_v3Translation, qCVec3(1, 3, 2), "mode none samples the root");
    _qAnimPoseExpectNear(oPose.m_v3RootMotionTranslation, qCVec3(0, 0, 0), "mode none: identity root motion");
}

// The animation lasts 1, so the expected times can be worked out directly: 0.9 + 0.3 = 1.2 wraps
// to 0.2, 0.1 - 0.3 = -0.2 wraps to 0.8, and without looping 0.1 - 0.6 stops at 0.
TEST(qCAnimPlayNode, ClockTable)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3()}});
    qCTResourcePtr<qCAnimation> pAnimation =
        qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3())}, {1.0f, qAnimRigKey(qCVec3(1, 0, 0))}}}});
    struct
    {
        char const* szWhat;
        bool bLoop;
        float fSpeed, fStart, fDelta, fExpected;
        // True only for looping cases that wrapped or met a time that is not finite. Landing
        // exactly on 1.0 stays there and counts as no wrap, and the NaN step goes through the
        // clamped branch, which sets 0 without a reset.
        bool bReset;                        // the root-motion start moved to the new time
    } const aCases[] = {
        {"loop past the end", true, 1.0f, 0.9f, 0.3f, 0.2f, true},
        {"loop backwards past the start", true, -1.0f, 0.1f, 0.3f, 0.8f, true},
        {"loop within", true, 1.0f, 0.2f, 0.3f, 0.5f, false},
        {"loop lands on the end", true, 1.0f, 0.5f, 0.5f, 1.0f, false},
        {"loop, a huge step ends", true, 1.0f, 0.0f, 1e9f, -1.0f, true},
        {"loop, an infinite step", true, 1.0f, 0.5f, INFINITY, 0.0f, true},
        {"clamped at the end", false, 1.0f, 0.9f, 0.3f, 1.0f, false},
        {"clamped at the start", false, -2.0f, 0.1f, 0.3f, 0.0f, false},
        {"clamped, a NaN step", false, 1.0f, 0.5f, NAN, 0.0f, false},
        {"speed 0.5", false, 0.5f, 0.0f, 0.5f, 0.25f, false},
    };
    for (auto const& c : aCases)
    {
        // A new node for each case, so no time or root motion start carries over from the one
        // before.
        qCAnimPlayNode oNode;
        oNode.SetSkeleton(pSkeleton);
        oNode.SetAnimation(pAnimation);
        oNode.m_uRootMotion = qSRootMotion::XY;
        oNode.m_bLoop = c.bLoop;
        oNode.m_fSpeed = c.fSpeed;
        oNode.m_fTime = c.fStart;
        // The root motion start is set to the start time, so after Update it tells whether a reset
        // happened: it is either still this value or equal to the new time.
        oNode.m_fPreviousTime = c.fStart;
        oNode.Update(_qAnimPoseFrame(c.fDelta));
        // A negative expected time means that the exact value is not predicted: after a step of
        // 1e9 rounding decides where in the period the clock lands, and only the range checks
        // below apply.
        if (c.fExpected >= 0.0f)
        {
            EXPECT_NEAR(oNode.m_fTime, c.fExpected, 1e-5f) << c.szWhat;
        }
        EXPECT_GE(oNode.m_fTime, 0.0f) << c.szWhat;
        EXPECT_LE(oNode.m_fTime, 1.0f) << c.szWhat;
        EXPECT_EQ(oNode.m_fPreviousTime, c.bReset ? oNode.m_fTime : c.fStart) << c.szWhat;
        if (c.bReset)
        {
            // Nothing extracted across the wrap.
            qCLocalAnimPose oPose;
            // Start and current time are equal after the reset, so the movement is exactly 0. For
            // the first case, measuring from 0.9 to 0.2 would give -0.7 in x.
            oNode.Compute(oPose);
            EXPECT_EQ(oPose.m_v3RootMotionTranslation.m_fX, 0.0f) << c.szWhat;
        }
    }
    // Nothing without an animation or with a duration not above 1e-7.
    qCAnimPlayNode oIdle;
    oIdle.m_fTime = 0.5f;
    // GetDuration is 0 without an animation, and Update returns before it changes the time.
    oIdle.Update(_qAnimPoseFrame(0.3f));
    EXPECT_EQ(oIdle.m_fTime, 0.5f);
    EXPECT_EQ(oIdle.GetDuration(), 0.0f);
    // The only key is at time 0, so the duration is 0 here too. The early return also keeps the
    // loop from wrapping by a period of zero.
    oIdle.SetAnimation(qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3())}}}}));
    oIdle.Update(_qAnimPoseFrame(0.3f));
    EXPECT_EQ(oIdle.m_fTime, 0.5f);
}

// Copy construction and assignment differ on purpose of these checks: the first zeroes the root
// offset and the second keeps it, so swapping one for the other in calling code changes the
// result.
TEST(qCAnimPlayParam, SharedValuesAndTheRootOffsetOnCopy)
{
    struct
    {
        qCAnimPlayParam const* p;
        bool bLoop;
    } const aCases[] = {{&qCAnimPlayParam::Default, false}, {&qCAnimPlayParam::Loop, true}};
    for (auto const& c : aCases)
    {
        EXPECT_EQ(c.p->m_bLoop, c.bLoop);
        EXPECT_EQ(c.p->m_eRootMotion, qSRootMotion::None);
        EXPECT_EQ(c.p->m_fStartTime, 0.0f);
        EXPECT_EQ(c.p->m_fSpeed, 1.0f);
        // The lowest finite float, so the shared values' event time lies before any start time in
        // ordinary use.
        EXPECT_EQ(c.p->m_fEventTime, -3.4028235e38f);
        EXPECT_EQ(c.p->m_v3RootOffset.m_fX, 0.0f);
    }
    // The arguments are loop, root motion mode, start time, speed and event time, in that order.
    // The last three are all floats, so a mix-up would compile.
    qCAnimPlayParam oSource(true, qSRootMotion::XY, 0.5f, -2.0f, 0.25f);
    oSource.m_v3RootOffset = qCVec3(1, 2, 3);
    qCAnimPlayParam const oCopy(oSource);
    EXPECT_EQ(oCopy.m_v3RootOffset.m_fY, 0.0f) << "the copy constructor zeroes the root offset";
    EXPECT_EQ(oCopy.m_eRootMotion, qSRootMotion::XY);
    EXPECT_EQ(oCopy.m_fSpeed, -2.0f);
    qCAnimPlayParam oAssigned = qCAnimPlayParam::Default;
    // Assigned in a separate statement because writing it as an initialiser would call the copy
    // constructor and lose the offset.
    oAssigned = oSource;
    EXPECT_EQ(oAssigned.m_v3RootOffset.m_fY, 2.0f) << "assignment copies it";
    EXPECT_EQ(oAssigned.m_fEventTime, 0.25f);

    qCTResourcePtr<qCAnimation> pAnimation = qAnimRigAnimation({});
    // Building a play from parameters drops the root offset just as copying them does, so an
    // offset has to be set on the play afterwards.
    qCAnimationPlay const oPlay(pAnimation, oSource);
    EXPECT_EQ(oPlay.m_v3RootOffset.m_fZ, 0.0f);
    // The addresses are compared, not the animations: the play refers to the caller's own resource
    // pointer, which therefore has to outlive it.
    EXPECT_EQ(&oPlay.GetAnimation(), &pAnimation);
    // A copied play keeps the start time and leads to the same animation.
    qCAnimationPlay const oPlayCopy(oPlay);
    EXPECT_EQ(oPlayCopy.m_fStartTime, 0.5f);
    EXPECT_EQ(oPlayCopy.GetAnimation().Get(), pAnimation.Get());
}
