// Test help for blends: a node whose skeleton plays an animation and has a
// blend hierarchy, so that a blend really starts (a bare node only takes the
// next animation). Tests only.
#pragma once

#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/tool/anim/LtAnim.h"

namespace kgl
{
class CTestBlendingNode
{
public:
    explicit CTestBlendingNode(CAnimatedNode& a_rNode) : m_rNode(a_rNode)
    {
        m_pRoot = MakeTestSkeleton();
        m_pHierarchy = LpHAnimFrameGetHierarchy(m_pRoot);
        m_pPlaying = MakeTestSkeletonAnimation(1.0f, 10.0f, 0.0f);
        LtAnimInterpolatorSetCurrentAnim(m_pHierarchy->interpolator, m_pPlaying);
        m_pBlend = LpHAnimHierarchyCreate(3, c_aiTestBoneFlags, c_aiTestBoneIds, hAnimHierarchyLocalSpace, 48);
        m_rNode.m_pHierarchy = m_pHierarchy;
        m_rNode.m_pBlendHierarchy = m_pBlend;
    }
    ~CTestBlendingNode()
    {
        m_rNode.m_pHierarchy = nullptr;
        m_rNode.m_pBlendHierarchy = nullptr;
        LpHAnimHierarchyDestroy(m_pBlend);
        CAnimatedNode::DestroyHierarchy(m_pHierarchy, m_pRoot);
        LtAnimAnimationDestroy(m_pPlaying);
    }
    CTestBlendingNode(CTestBlendingNode const&) = delete;
    CTestBlendingNode& operator=(CTestBlendingNode const&) = delete;

    CAnimatedNode& m_rNode;
    LwFrame* m_pRoot = nullptr;
    LpHAnimHierarchy* m_pHierarchy = nullptr;
    LpHAnimHierarchy* m_pBlend = nullptr;
    CAnimation* m_pPlaying = nullptr;
};
}  // namespace kgl
