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
inline std::vector<LwInt32> LineFlags(int a_iBones)
{
    std::vector<LwInt32> flags(size_t(a_iBones), 0);
    flags.back() = hAnimNodePop;
    return flags;
}

// Hierarchy flags: three bones in a line (root > arm > forearm), or the
// animated-node fixture's root with two leaves.
inline constexpr LwInt32 c_aiLineFlags[3] = {0, 0, hAnimNodePop};
inline constexpr LwInt32 c_aiForkFlags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};
inline constexpr LwInt32 c_aiIds[3] = {10, 20, 30};

// Bones after the first sit one unit along x from their parent.
struct SChainNode
{
    explicit SChainNode(LwInt32 const* a_piFlags = c_aiForkFlags) : SChainNode(std::vector<LwInt32>(a_piFlags, a_piFlags + 3)) {}
    // A line of a_iBones bones (each the child of the one before).
    explicit SChainNode(int a_iBones) : SChainNode(LineFlags(a_iBones)) {}
    explicit SChainNode(std::vector<LwInt32> const& a_Flags)
    {
        std::vector<LwInt32> ids;
        for (size_t i = 0; i < a_Flags.size(); ++i)
        {
            ids.push_back(LwInt32(10 * (i + 1)));
        }
        m_Node.m_pHierarchy = LpHAnimHierarchyCreate(LwInt32(a_Flags.size()), a_Flags.data(), ids.data(),
                                                     hAnimHierarchyLocalSpace, 48);
        LwMatrixSetIdentity(LwFrameGetMatrix(m_Node.m_pFrame));  // the node's own frame
        for (int b = 0; b < int(a_Flags.size()); ++b)
        {
            Key(b)->rotation = {{0, 0, 0}, 1};
            Key(b)->translation = {b == 0 ? 0.0f : 1.0f, 0.0f, 0.0f};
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
    CQuaternion Rotation(int a_iBone) { return CQuaternion(Key(a_iBone)->rotation); }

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
