// Test help for animated nodes, clones and spawn pools: the three-bone
// skeleton (a root with two leaves) written as a frame list on the file's
// stream, writers of the node records as their Loads read them (their Saves
// write nothing), animations of that skeleton with their stored spheres,
// and a double-precision reference of the poses. Tests, benchmarks and the
// ".KWN" harness rows only.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/KTestGeometry.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace kgl
{
inline constexpr LwInt32 c_aiTestBoneIds[3] = {10, 20, 30};
inline constexpr LwInt32 c_aiTestBoneFlags[3] = {0, hAnimNodePush | hAnimNodePop, hAnimNodePop};

// A clock the test drives: state and the three deltas.
class CTestAnimClock : public IKTime
{
public:
    explicit CTestAnimClock(float a_fDelta = 0.0f)
    {
        m_i32State = eRunning;
        SetDelta(a_fDelta);
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void SetDelta(float a_fDelta)
    {
        m_afDeltas[eGame] = m_afDeltas[ePlay] = m_afDeltas[eReal] = a_fDelta;
    }
};

// The skeleton's frames R (10) > A (20), B (30), R carrying the hierarchy
// (local-space matrices: bones relative to the node).
inline LwFrame* MakeTestSkeleton()
{
    LwFrame* pRoot = LwFrameCreate();
    LwFrame* pA = LwFrameCreate();
    LwFrame* pB = LwFrameCreate();
    LwFrameAddChild(pRoot, pB);
    LwFrameAddChild(pRoot, pA);
    LpHAnimFrameSetID(pRoot, c_aiTestBoneIds[0]);
    LpHAnimFrameSetID(pA, c_aiTestBoneIds[1]);
    LpHAnimFrameSetID(pB, c_aiTestBoneIds[2]);
    LpHAnimFrameSetHierarchy(
        pRoot, LpHAnimHierarchyCreate(3, c_aiTestBoneFlags, c_aiTestBoneIds, hAnimHierarchyLocalSpace, 48));
    return pRoot;
}

// The skeleton part as LoadHierarchy reads it: the bone count, then (count
// >= 1) the frame list on the file's stream.
inline bool WriteTestSkeleton(IKFile* a_pFile, int32_t a_i32Bones = 3)
{
    if (a_pFile->Write(&a_i32Bones, 4) != 4)
    {
        return false;
    }
    if (a_i32Bones < 1)
    {
        return true;
    }
    LwFrame* pRoot = MakeTestSkeleton();
    bool const bWritten = WithFileStream(a_pFile, [pRoot](LwStream* a_pStream) {
        lwFrameList list;
        _lwFrameListInitialize(&list, pRoot);
        bool const bOk = _lwFrameListStreamWrite(&list, a_pStream) != nullptr;
        _lwFrameListDeinitialize(&list);
        return bOk;
    });
    LwFrameDestroyHierarchy(pRoot);
    return bWritten;
}

inline bool WriteTestBoneNames(IKFile* a_pFile, std::vector<std::string> const& a_Names)
{
    uint32_t u32Count = uint32_t(a_Names.size());
    if (a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (std::string const& s : a_Names)
    {
        if (!WriteTestName(a_pFile, s))
        {
            return false;
        }
    }
    return true;
}

// The node part (leaf, branch, node) with no parent, children or geometries.
inline bool WriteTestNodePart(IKFile* a_pFile, uint32_t a_u32Flags, IKSerializable* a_pFirstGeometry = nullptr)
{
    LwMatrix m = {};
    m.right.x = m.up.y = m.at.z = 1.0f;
    m.flags = lwMATRIXTYPEORTHONORMAL;
    uint8_t const u8Bone = 255;
    return a_pFile->Write(&m, sizeof m) == sizeof m && KWriteReference(a_pFile, nullptr) &&
           a_pFile->Write(&a_u32Flags, 4) == 4 && a_pFile->Write(&u8Bone, 1) == 1 &&
           KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
           KWriteReference(a_pFile, a_pFirstGeometry);
}

struct SAnimatedNodeData
{
    uint32_t m_u32Flags = 0;
    uint32_t m_u32Animation = 0xFFFFFFFFu;  // written with flag 0x001
    int32_t m_i32Bones = 3;
    std::vector<std::string> m_Names = {"root", "left"};
};

inline bool WriteTestAnimatedNode(IKFile* a_pFile, SAnimatedNodeData const& a_Data)
{
    return WriteTestNodePart(a_pFile, a_Data.m_u32Flags) && KWriteReference(a_pFile, nullptr) &&
           (!(a_Data.m_u32Flags & 1) || a_pFile->Write(&a_Data.m_u32Animation, 4) == 4) &&
           WriteTestSkeleton(a_pFile, a_Data.m_i32Bones) && WriteTestBoneNames(a_pFile, a_Data.m_Names);
}

// An animation of the skeleton: each bone turns about y by a_fRate degrees a
// second from a_fStart and moves along x; keys every second; its sphere
// (a_fRadius about (a_fCx, 0, 0)) in the extended data, when there is room.
inline CAnimation* MakeTestSkeletonAnimation(float a_fDuration, float a_fRate, float a_fStart, float a_fRadius = 1.0f,
                                             float a_fCx = 0.0f)
{
    int const iKeys = int(std::ceil(a_fDuration)) + 1;
    std::vector<TestKey> keys;
    for (int k = 0; k < iKeys; ++k)
    {
        for (int b = 0; b < 3; ++b)
        {
            LwInt32 iPrev = k == 0 ? -1 : LwInt32((k - 1) * 3 + b);
            float const fT = std::fmin(float(k), a_fDuration);
            keys.push_back({iPrev, fT, AxisAngle(0.0f, 1.0f, 0.0f, a_fStart + a_fRate * fT),
                            LwV3d{float(b) + 0.5f * fT, 0.25f * fT, 0.0f}});
        }
    }
    CAnimation* pAnimation = CAnimation::Of(StandardAnimation(keys, a_fDuration));
    if (CAnimation::CKExtendedAnimationData* pData = pAnimation ? pAnimation->GetExtendedData() : nullptr)
    {
        pData->m_fRadius = a_fRadius;
        pData->m_vCenter = CVector3(a_fCx, 0.0f, 0.0f);
    }
    return pAnimation;
}

// Row-vector matrices in double precision.
struct SAnimRef
{
    double m[4][3] = {};
};

inline SAnimRef AnimRefMul(SAnimRef const& a_A, SAnimRef const& a_B)
{
    SAnimRef o;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            o.m[i][j] = a_A.m[i][0] * a_B.m[0][j] + a_A.m[i][1] * a_B.m[1][j] + a_A.m[i][2] * a_B.m[2][j] +
                        (i == 3 ? a_B.m[3][j] : 0.0);
        }
    }
    return o;
}

inline SAnimRef AnimRefOf(LwMatrix const& a_m)
{
    return {{{a_m.right.x, a_m.right.y, a_m.right.z},
             {a_m.up.x, a_m.up.y, a_m.up.z},
             {a_m.at.x, a_m.at.y, a_m.at.z},
             {a_m.pos.x, a_m.pos.y, a_m.pos.z}}};
}

// One bone's local pose: a turn about y of a_dDegrees and its position.
inline SAnimRef AnimRefBone(double a_dDegrees, double a_dX, double a_dY)
{
    double const h = a_dDegrees * 3.14159265358979323846 / 360.0;
    double const y = std::sin(h), w = std::cos(h);
    return {{{1 - 2 * y * y, 0, -2 * w * y}, {0, 1, 0}, {2 * w * y, 0, 1 - 2 * y * y}, {a_dX, a_dY, 0}}};
}

// The three bones' matrices of MakeTestSkeletonAnimation(rate, start) at a
// time, blended towards (weight 1) from another pose (weight 0).
struct SAnimRefPose
{
    double m_dRate = 0.0;
    double m_dStart = 0.0;
    double m_dTime = 0.0;
};

inline std::vector<SAnimRef> AnimRefBones(SAnimRefPose const& a_To, SAnimRefPose const& a_From, double a_dWeight)
{
    std::vector<SAnimRef> locals;
    for (int b = 0; b < 3; ++b)
    {
        auto Angle = [](SAnimRefPose const& p) { return p.m_dStart + p.m_dRate * p.m_dTime; };
        double const dAngle = (1 - a_dWeight) * Angle(a_From) + a_dWeight * Angle(a_To);
        double const dTime = (1 - a_dWeight) * a_From.m_dTime + a_dWeight * a_To.m_dTime;
        locals.push_back(AnimRefBone(dAngle, b + 0.5 * dTime, 0.25 * dTime));
    }
    return {locals[0], AnimRefMul(locals[1], locals[0]), AnimRefMul(locals[2], locals[0])};
}
}  // namespace kgl
