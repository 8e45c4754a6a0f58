// Test help for kinematic chains: an animated node over a hierarchy of the
// test's own (its frame at the origin), whose pose being built the tests set
// and read, and key-rotation grids kept alive by the rig. Tests only.
#pragma once

#include <cmath>
#include <vector>

#include "K/KBasic/CQuaternion.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"

namespace kchain
{
// Hierarchy flags: three bones in a line (root > arm > forearm), or the
// animated-node fixture's root with two leaves.
inline constexpr LwInt32 c_aiLineFlags[3] = {0, 0, hAnimNodePop};
inline constexpr LwInt32 c_aiForkFlags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};
inline constexpr LwInt32 c_aiIds[3] = {10, 20, 30};

struct SChainNode
{
    explicit SChainNode(LwInt32 const* a_piFlags = c_aiForkFlags)
    {
        m_Node.m_pHierarchy = LpHAnimHierarchyCreate(3, a_piFlags, c_aiIds, hAnimHierarchyLocalSpace, 48);
        LwMatrixSetIdentity(LwFrameGetMatrix(m_Node.m_pFrame));  // the node's own frame
        for (int b = 0; b < 3; ++b)
        {
            Key(b)->q = {{0, 0, 0}, 1};
            Key(b)->t = {b == 0 ? 0.0f : 1.0f, 0.0f, 0.0f};
        }
        LpHAnimHierarchyUpdateMatrices(m_Node.m_pHierarchy);
    }
    ~SChainNode()
    {
        LpHAnimHierarchyDestroy(m_Node.m_pHierarchy);
        m_Node.m_pHierarchy = nullptr;
        m_Node.Destroy();
    }
    SChainNode(SChainNode const&) = delete;
    SChainNode& operator=(SChainNode const&) = delete;

    LpHAnimInterpKeyFrame* Key(int a_iBone)
    {
        return static_cast<LpHAnimInterpKeyFrame*>(_ltAnimInterpolatorFrame(m_Node.m_pHierarchy->interpolator, a_iBone));
    }
    CQuaternion Rotation(int a_iBone) { return CQuaternion(Key(a_iBone)->q); }

    CAnimatedNode m_Node;
};

// A unit quaternion of a_fDegrees about a_vAxis (normalised here).
inline CQuaternion AxisRotation(CVector3 a_vAxis, float a_fDegrees)
{
    float const fLength = std::sqrt(a_vAxis.x * a_vAxis.x + a_vAxis.y * a_vAxis.y + a_vAxis.z * a_vAxis.z);
    float const h = a_fDegrees * 3.14159265358979f / 360.0f;
    float const s = std::sin(h) / fLength;
    return CQuaternion(a_vAxis.x * s, a_vAxis.y * s, a_vAxis.z * s, std::cos(h));
}
}  // namespace kchain
