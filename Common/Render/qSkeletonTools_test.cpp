// The skeleton's whole-pose tools on a recording renderer: bind pose, poses
// (also shorter than the bones), an animation at a time, onion paths, the
// blend node's colours, an animation's box and soft skinning without a
// prepared binding.
#include "Common/Render/qSkeleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qTriangleMesh.h"
#include "Common/Math/qVertexLayer.h"
#include "Common/Render/qAnimBlendNode.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace
{
// Arrows and frames logged as one line each instead of their polylines.
class qCSkeletonToolsRenderer : public qCRecordingImRenderer
{
public:
    // Appends one entry per call, so a pose drawing gives three entries per bone (segment, frame,
    // name) and the tests can find a bone's part by index. The colour goes into the text because
    // the expected lines compare it.
    void DrawArrow(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fSize, qCImDrawOpt const& a_o) const override
    {
        m_vDrawn.push_back({"Arrow " + V(a_vFrom) + " " + V(a_vTo) + " size " + F(a_fSize) + " " + C(a_o.m_cColor), a_o, {}});
    }
    // Logs the matrix, both lengths and the option's colour. In the expected lines the frames stay
    // white whatever colour the bones are drawn in.
    void DrawMatrix(qCMatrix4 const& a_m, float a_fLength, float a_fArrow, qCImDrawOpt const& a_o) const override
    {
        m_vDrawn.push_back({"Frame " + M(a_m) + " " + F(a_fLength) + " " + F(a_fArrow) + " " + C(a_o.m_cColor), a_o, {}});
    }
};

// Root at the origin, Mid one up, Tip one more up.
qCTResourcePtr<qCSkeleton> _qToolsChain()
{
    // Positions are local to the parent, so Tip's bind position in the world is (0, 2, 0), the sum
    // of the two steps up.
    return qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}, {"Mid", 0, qCVec3(0, 1, 0)}, {"Tip", 1, qCVec3(0, 1, 0)}});
}

// The root slides along x, one unit a second, for 1 s.
qCTResourcePtr<qCAnimation> _qToolsSlide()
{
    // Tracks are tied to bones by name. Mid and Tip hold one key each, equal to their local bind
    // offset, so they keep their place above the root and share its x at each time.
    return qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))}, {1.0f, qAnimRigKey(qCVec3(1, 0, 0))}}},
                              {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}}},
                              {"Tip", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}}}});
}

// A pure translation along x: a default matrix is the identity, and row 3 is the translation row.
qCMatrix4 _qToolsAt(float a_fX)
{
    qCMatrix4 m;
    m.SetRow(3, qCVec3(a_fX, 0, 0));
    return m;
}
}  // namespace

TEST(qCSkeletonTools, BindPoseAndPoseDrawings)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = _qToolsChain();
    qCSkeletonToolsRenderer oRenderer;
    // The world matrix moves the whole drawing by 10 along x. Root has no parent, so its segment
    // runs from the origin to its own position and has no length here. Mid's name sits at y 0.5,
    // halfway between y 0 and y 1.
    pSkeleton->ImRDrawBindPose(oRenderer, _qToolsAt(10), qColors::Red);
    EXPECT_EQ(oRenderer.Log(),
              "LineWC (10|0|0) (10|0|0) w1 c(1 0 0 1) [WDT s1]\n"
              "Frame at (10|0|0) 0.1 0.01 c(1 1 1 1)\n"
              "Text \"Root\" (10|0|0) size 1 c(1 0 0 1)\n"
              "LineWC (10|0|0) (10|1|0) w1 c(1 0 0 1) [WDT s1]\n"
              "Frame at (10|1|0) 0.1 0.01 c(1 1 1 1)\n"
              "Text \"Mid\" (10|0.5|0) size 1 c(1 0 0 1)\n"
              "LineWC (10|1|0) (10|2|0) w1 c(1 0 0 1) [WDT s1]\n"
              "Frame at (10|2|0) 0.1 0.01 c(1 1 1 1)\n"
              "Text \"Tip\" (10|1.5|0) size 1 c(1 0 0 1)\n");
    oRenderer.Clear();
    // Same drawing in white with no world offset: three bones times three entries make nine.
    pSkeleton->DebugDraw(oRenderer, qCDebugDrawInfo());
    EXPECT_EQ(oRenderer.m_vDrawn.size(), 9u);
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, "LineWC (0|0|0) (0|0|0) w1 c(1 1 1 1) [WDT s1]");

    // A pose of two matrices for three bones: the first two only.
    qCTVector<qCMatrix4> vPose;
    // Pose matrices are already in skeleton space and are not multiplied by the parent's. With the
    // world at 10, Root lands at 11 and Mid at 12; treated as local matrices they would put Mid at
    // 13.
    vPose.AddParam(_qToolsAt(1));
    vPose.AddParam(_qToolsAt(2));
    oRenderer.Clear();
    pSkeleton->ImRDrawMatrices(oRenderer, vPose, _qToolsAt(10), qColors::Green);
    EXPECT_EQ(oRenderer.Log(),
              "Arrow (10|0|0) (11|0|0) size 0.01 c(0 1 0 1)\n"
              "Frame at (11|0|0) 0.1 0.01 c(1 1 1 1)\n"
              "Text \"Root\" (10.5|0|0) size 1 c(0 1 0 1)\n"
              "Arrow (11|0|0) (12|0|0) size 0.01 c(0 1 0 1)\n"
              "Frame at (12|0|0) 0.1 0.01 c(1 1 1 1)\n"
              "Text \"Mid\" (11.5|0|0) size 1 c(0 1 0 1)\n");

    // A bone whose parent the pose does not reach stops the drawing, even
    // before a later bone the pose would reach.
    qCTResourcePtr<qCSkeleton> pOdd =
        qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3()}, {"Late", 2, qCVec3()}, {"Arm", 0, qCVec3()}});
    vPose.AddParam(_qToolsAt(3));
    vPose.SetLength(2, false);
    oRenderer.Clear();
    // The pose is back to two matrices. Late is bone 1 and has a matrix, but its parent is bone 2,
    // one past the end of the pose, so there is no start point for its arrow. Only Root's three
    // entries are logged.
    pOdd->ImRDrawMatrices(oRenderer, vPose, qCMatrix4::Identity, qColors::Green);
    EXPECT_EQ(oRenderer.m_vDrawn.size(), 3u) << oRenderer.Log();

    // At a time: the sampled pose; an animation that drives no bone draws nothing.
    oRenderer.Clear();
    pSkeleton->ImRDrawAtTime(oRenderer, qCMatrix4::Identity, _qToolsSlide(), 0.5f, qColors::Blue);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 9u);
    // Entry 6 is the first of the third bone, Tip. At 0.5 s the root is at x 0.5, so Tip's arrow
    // runs from Mid at (0.5, 1, 0) to (0.5, 2, 0).
    EXPECT_EQ(oRenderer.m_vDrawn[6].m_sLine, "Arrow (0.5|1|0) (0.5|2|0) size 0.01 c(0 0 1 1)");
    oRenderer.Clear();
    // No track name matches a bone, so there is no pose to draw, and the bind pose is not drawn in
    // its place.
    pSkeleton->ImRDrawAtTime(oRenderer, qCMatrix4::Identity, qAnimRigAnimation({{"Other", {{0.0f, qAnimRigKey(qCVec3())}}}}),
                             0.5f, qColors::Blue);
    EXPECT_EQ(oRenderer.Log(), "");
}

TEST(qCSkeletonTools, OnionSamplesEveryTenthAndTheEnd)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = _qToolsChain();
    qCSkeletonToolsRenderer oRenderer;
    // Samples fall at 0, 0.1, 0.2 and then at the end, 0.25, so the last step is shorter than the
    // others. Four points give three segments per bone, logged bone by bone: Root at y 0, Mid at y
    // 1, Tip at y 2.
    pSkeleton->ImRDrawAnimOnion(oRenderer, _qToolsAt(10), _qToolsSlide(), 0.0f, 0.25f, qColors::Yellow);
    EXPECT_EQ(oRenderer.Log(),
              "LineWC (10|0|0) (10.1|0|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.1|0|0) (10.2|0|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.2|0|0) (10.25|0|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10|1|0) (10.1|1|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.1|1|0) (10.2|1|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.2|1|0) (10.25|1|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10|2|0) (10.1|2|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.1|2|0) (10.2|2|0) w1 c(1 1 0 1) [WDT s1]\n"
              "LineWC (10.2|2|0) (10.25|2|0) w1 c(1 1 0 1) [WDT s1]\n");
    // An end equal to the start, or before it, leaves no path to draw.
    for (float fEnd : {0.0f, -1.0f})
    {
        oRenderer.Clear();
        pSkeleton->ImRDrawAnimOnion(oRenderer, qCMatrix4::Identity, _qToolsSlide(), 0.0f, fEnd, qColors::Yellow);
        EXPECT_EQ(oRenderer.Log(), "") << fEnd;
    }
    // A range far past what a tenth can step still ends.
    oRenderer.Clear();
    // Floats near 1e9 are 64 apart, so adding 0.1 to such a time gives the same time back. A walk
    // that relied on the time alone passing the end would never finish.
    pSkeleton->ImRDrawAnimOnion(oRenderer, qCMatrix4::Identity, _qToolsSlide(), 1e9f, 2e9f, qColors::Yellow);
    EXPECT_EQ(oRenderer.m_vDrawn.size(), 3u);
}

// A damaged duration of 1e9 s: the root slides one unit a second all along.
// Both walks stop at their cap of 6000 samples (ten minutes) instead of
// computing millions of poses; the onion is counted point by point.
TEST(qCSkeletonTools, ADamagedDurationIsSampledWithinTheCap)
{
    // Keeps only the point count and the last point of each polyline, which is enough to check the
    // cap without logging thousands of segments.
    class qCCountingRenderer : public qCRecordingImRenderer
    {
    public:
        // An empty polyline adds a count but no last point, so the two vectors share an index per
        // bone only while every polyline has points.
        void DrawLine3d(qCTBuffer<qCVec3 const> const& a_avPoints, qCImDrawOpt const&) const override
        {
            m_vuPoints.push_back(a_avPoints.GetLength());
            if (a_avPoints.GetLength())
                m_vLast.push_back(a_avPoints[a_avPoints.GetLength() - 1]);
        }
        // Mutable because the draw calls are const.
        mutable std::vector<unsigned int> m_vuPoints;
        mutable std::vector<qCVec3> m_vLast;
    };
    constexpr float c_fDamaged = 1e9f;
    qCTResourcePtr<qCSkeleton> pSkeleton = _qToolsChain();
    qCTResourcePtr<qCAnimation> pLong = qAnimRigAnimation({{"Root", {{0.0f, qAnimRigKey(qCVec3(0, 0, 0))},
                                                                    {c_fDamaged, qAnimRigKey(qCVec3(c_fDamaged, 0, 0))}}},
                                                           {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}}},
                                                           {"Tip", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0))}}}});
    // Checks that the late key really sets the duration; with a short one the walks below would
    // end before the cap. 1e9 is exact as a float, so equality holds.
    ASSERT_EQ(pLong->m_fDuration, c_fDamaged);

    qCCountingRenderer oRenderer;
    pSkeleton->ImRDrawAnimOnion(oRenderer, qCMatrix4::Identity, pLong, 0.0f, pLong->m_fDuration, qColors::Yellow);
    ASSERT_EQ(oRenderer.m_vuPoints.size(), 3u);
    for (unsigned int u = 0; u < 3; ++u)
    {
        // Each bone is one polyline. Sample 5999 is the last, at 599.9 s, and x equals the time
        // for a root moving one unit a second. Mid and Tip have the same x because they ride on
        // the root. The cap wins over the rule that the last sample lies at the end time.
        EXPECT_EQ(oRenderer.m_vuPoints[u], 6000u) << "bone " << u;
        EXPECT_NEAR(oRenderer.m_vLast[u].m_fX, 599.9f, 0.01f) << "bone " << u;
    }

    qCBox3 oBox;
    pSkeleton->ComputeAnimBox(*pLong, oBox);
    EXPECT_EQ(oBox.m_v3Min.m_fX, 0.0f);
    EXPECT_NEAR(oBox.m_v3Max.m_fX, 599.9f, 0.01f) << "the last of 6000 samples";
}

TEST(qCSkeletonTools, BlendNodeColours)
{
    // With a single bone each drawn skeleton logs exactly one name, so the colour list below has
    // one item per skeleton drawn. The Mid and Tip tracks find no bone here.
    qCTResourcePtr<qCSkeleton> pSkeleton = qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3()}});
    qCTResourcePtr<qCAnimation> pSlide = _qToolsSlide();
    qCAnimBlendNode oNode;
    qCSkeletonToolsRenderer oRenderer;
    oNode.DebugDraw(oRenderer, qCDebugDrawInfo(), qCMatrix4::Identity);
    EXPECT_EQ(oRenderer.Log(), "") << "no skeleton";
    // Picks the lines that start with Text and cuts them from the colour on, since names carry the
    // skeleton's colour and frames are logged white. It then clears the recorder, so each call
    // reports only what was drawn since the last one.
    auto const Colours = [&]
    {
        std::string s;
        for (auto const& r : oRenderer.m_vDrawn)
            if (r.m_sLine.rfind("Text", 0) == 0)
                s += r.m_sLine.substr(r.m_sLine.find("c(")) + " ";
        oRenderer.Clear();
        return s;
    };
    oNode.SetSkeleton(pSkeleton);
    oNode.DebugDraw(oRenderer, qCDebugDrawInfo(), qCMatrix4::Identity);
    EXPECT_EQ(Colours(), "c(1 1 1 1) ") << "idle: the bind pose";
    qSTime oTime;
    oTime.m_fDelta = 0.1f;
    oNode.BlendAnimation(qCAnimationPlay(pSlide, qCAnimPlayParam::Loop), 0.0f);
    // The update has to come between starting the animation and drawing, so that the node has a
    // pose for it.
    oNode.Update(oTime);
    oNode.DebugDraw(oRenderer, qCDebugDrawInfo(), qCMatrix4::Identity);
    EXPECT_EQ(Colours(), "c(1 0 0 1) c(1 1 1 1) ") << "playing: red, then the bind pose";
    // With a blend value of 1 and a single step of 0.1 the fade is still under way, so both
    // animations and their mix are drawn, this time without the white bind pose.
    oNode.BlendAnimation(qCAnimationPlay(pSlide, qCAnimPlayParam::Default), 1.0f);
    oNode.Update(oTime);
    oNode.DebugDraw(oRenderer, qCDebugDrawInfo(), qCMatrix4::Identity);
    EXPECT_EQ(Colours(), "c(0 0 1 1) c(0 1 0 1) c(1 1 0 1) ") << "fading: source, current, blend";
}

TEST(qCSkeletonTools, AnimationBoxAndSkinningWithoutABinding)
{
    qCTResourcePtr<qCSkeleton> pSkeleton = _qToolsChain();
    // Starts from a box far from the bones. A minimum of 0 afterwards shows that the result
    // replaces the old box and does not grow it.
    qCBox3 oBox(qCVec3(-7, -7, -7), qCVec3(-7, -7, -7));
    pSkeleton->ComputeAnimBox(*_qToolsSlide(), oBox);
    // Samples 0, 0.1, ... 0.9, then a hair above 1 that wraps to the start:
    // the root never reaches x = 1.
    EXPECT_NEAR(oBox.m_v3Max.m_fX, 0.9f, 1e-5f);
    EXPECT_EQ(oBox.m_v3Min.m_fX, 0.0f);
    EXPECT_EQ(oBox.m_v3Min.m_fY, 0.0f);
    // The height comes from Tip, two steps of 1 above the root, which stays at y 0.
    EXPECT_EQ(oBox.m_v3Max.m_fY, 2.0f);

    qCBox3 const oUntouched(qCVec3(-7, -7, -7), qCVec3(-7, -7, -7));
    struct
    {
        char const* szWhat;
        qCTResourcePtr<qCAnimation> pAnimation;
        float fDuration;
    } aCases[] = {
        {"duration + 0.1 not above 0", _qToolsSlide(), -0.2f},
        {"drives no bone", qAnimRigAnimation({{"Other", {{0.0f, qAnimRigKey(qCVec3(5, 5, 5))}}}}), 1.0f},
    };
    for (auto& c : aCases)
    {
        // Overrides the duration after building. With -0.2 the limit is -0.1, so not even time 0
        // is sampled; with 1.0 the samples run, but none of them yields a pose.
        c.pAnimation->m_fDuration = c.fDuration;
        qCBox3 o = oUntouched;
        pSkeleton->ComputeAnimBox(*c.pAnimation, o);
        EXPECT_TRUE(o == oUntouched) << c.szWhat;
    }

    // Skinning a strip on Mid bent a quarter turn about z, without a binding.
    qCTResourcePtr<qCSkeleton> pRig =
        qAnimRigSkeleton({{"Root", qCBone::c_uNone, qCVec3(0, 0, 0)}, {"Mid", 0, qCVec3(0, 1, 0)}});
    qCTResourcePtr<qCAnimation> pBend = qAnimRigAnimation(
        {{"Root", {{0.0f, qAnimRigKey(qCVec3())}}}, {"Mid", {{0.0f, qAnimRigKey(qCVec3(0, 1, 0), 1.5707964f)}}}});
    qSTriangleMesh oSource, oTarget;
    // The expected position below holds only if this prefixed name is bound to the bone Mid.
    oSource.m_vsBoneNames.AddParam(qCTString<char>("Skin:Mid"));
    oSource.AddVertices(1);
    // The target needs its vertex beforehand, as only the smaller of the two vertex counts is
    // skinned.
    oTarget.AddVertices(1);
    auto* pLayer = oSource.AddVertexLayerT<qCSkinningVertexLayer>(qIVertexLayer::c_sNameSkinning);
    oSource.m_vVertices[0].m_v3Position = qCVec3(0, 2, 0);
    oSource.m_vVertices[0].m_v3Normal = qCVec3(1, 0, 0);
    // The index points into the mesh's own bone names, not into the skeleton, where Mid is bone 1.
    pLayer->m_vtData[0].m_auIndices[0] = 0;
    pLayer->m_vtData[0].m_afWeights[0] = 1.0f;
    // Like the other whole-animation tools, it leaves the skeleton as it is.
    qCSkeleton const& roRig = *pRig;
    roRig.SoftSkinMeshNoCache(oSource, oTarget, 0.0f, pBend);
    // The inverse bind pose takes (0, 2, 0) to (0, 1, 0) relative to Mid, the quarter turn makes
    // it (-1, 0, 0), and Mid's position brings it to (-1, 1, 0). The normal only turns, from x to
    // y.
    EXPECT_NEAR(oTarget.m_vVertices[0].m_v3Position.m_fX, -1.0f, 1e-5f);
    EXPECT_NEAR(oTarget.m_vVertices[0].m_v3Position.m_fY, 1.0f, 1e-5f);
    EXPECT_NEAR(oTarget.m_vVertices[0].m_v3Normal.m_fY, 1.0f, 1e-5f);
    // Without an animation the bind pose is used, which cancels the inverse bind pose and puts the
    // vertex back at y 2.
    roRig.SoftSkinMeshNoCache(oSource, oTarget, 0.0f, qCTResourcePtr<qCAnimation>());
    EXPECT_NEAR(oTarget.m_vVertices[0].m_v3Position.m_fY, 2.0f, 1e-5f) << "no animation: at rest";
}
