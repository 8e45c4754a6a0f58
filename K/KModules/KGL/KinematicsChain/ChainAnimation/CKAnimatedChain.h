// The animated chain (13, 6): turns a target into a horizontal and a vertical
// aim angle and takes each driven bone's rotation from a grid of key
// rotations indexed by those angles, blending towards it at a limited,
// accelerating angular speed, and back to the animation when it stops. The
// grids, the reference bone and the animation weight are given by code, not
// by the file; the chain never owns its grids.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/KinematicsChain/IKKinematicsChain.h"

class CAnimatedNode;
struct LpHAnimHierarchy;

// A grid of key rotations: [bone][vertical index][horizontal index].
struct CKeyFrameDatas
{
    CQuaternion*** m_pppKeyFrames = nullptr;
};

class CKAnimatedChain : public IKKinematicsChain
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 6);

    enum EFlag : uint16_t
    {
        eFlagActive = 1u << 0,
        eFlagSmooth = 1u << 1,
        eFlagBlendBack = 1u << 2,
        eFlagAnglesGiven = 1u << 3,
        eFlagDirection = 1u << 4,
        eFlagReached = 1u << 5,
        eFlagSecondGrid = 1u << 6,
        eFlagWithAnimation = 1u << 7,
        eFlagFirstUpdate = 1u << 8,
        eFlagClamped = 1u << 9,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKKinematicsChain::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 6; }
    void Destroy() override;  // bones, angle tables, result and final rotations freed
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Next chain, bone count, node, bones, table size, both tables; 0 on bad data.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same rows

    unsigned GetBoneNumInHierarchy(unsigned a_uIndex) const override;  // 0 past the bones
    void UpdateChain(IKTime* a_pTime) override;

    void InitValues(uint8_t a_u8TableSize);  // tables of zeros when the size changes; identity results
    void SetNewKeyFrameDatas(CKeyFrameDatas& a_rDatas) { m_pppKeyFrames = a_rDatas.m_pppKeyFrames; }
    void SetNewKeyFrameDatas(CQuaternion*** a_pppKeyFrames) { m_pppKeyFrames = a_pppKeyFrames; }
    void SetNewKeyFrameDatasForInterpolation(CKeyFrameDatas& a_rDatas) { m_pppSecondKeyFrames = a_rDatas.m_pppKeyFrames; }
    // A chain that cannot be evaluated (see IsUsable) stays inactive.
    void Activate(bool a_bOn);
    void SetTarget(float a_fHorizontal, float a_fVertical);
    void SetTarget(CVector3 const& a_vTarget);
    void SetTarget(CVector3 const& a_vTarget, bool a_bSmooth);
    void SetTargetByDirection(CVector3 const& a_vDirection, bool a_bSmooth);
    void SetBlendSpeed(float a_fSpeed) { m_fBaseSpeed = a_fSpeed; }
    float GetBlendSpeed() const { return m_fBaseSpeed; }
    void SetBlendSpeedUp(float a_fAcceleration) { m_fAcceleration = a_fAcceleration; }
    float GetBlendSpeedUp() const { return m_fAcceleration; }
    void InitializeChainPosition(float a_fHorizontal, float a_fVertical);
    static void GetInterKey(CQuaternion const& a_q1, CQuaternion const& a_q2, CQuaternion& a_rOut, float a_fT);

    // One axis of the grid: the table's segment holding a_fAngle and the
    // fraction along it; an angle outside is clamped and sets bit 9.
    void FindTableIndex(std::vector<float> const& a_Table, float& a_rfAngle, unsigned& a_ruIndex, float& a_rfFraction);
    // The result rotations at the target angles (clamped to the tables).
    void EvaluateGrid();
    void ComputeTargetAngles();
    // Bones, aim and reference within the hierarchy, a grid, tables and
    // result arrays: what an update needs.
    bool IsUsable() const;

    CAnimatedNode* m_pNode = nullptr;
    LpHAnimHierarchy* m_pHierarchy = nullptr;
    uint8_t m_u8ReferenceBone = 0;
    int8_t m_i8AimBone = -1;  // -1: the first driven bone
    std::vector<uint32_t> m_Bones;
    std::vector<float> m_HorizontalAngles;
    std::vector<float> m_VerticalAngles;
    float m_afTargetAngles[2] = {0.0f, 0.0f};  // horizontal, vertical, degrees
    CVector3 m_vTarget;
    float m_afCurrentAngles[2] = {0.0f, 0.0f};
    CQuaternion*** m_pppKeyFrames = nullptr;
    CQuaternion*** m_pppSecondKeyFrames = nullptr;
    std::vector<CQuaternion> m_ResultRotations;  // empty until InitValues
    std::vector<CQuaternion> m_FinalRotations;
    float m_fAcceleration = 0.0f;
    float m_fCurrentSpeed = 50.0f;
    float m_fBaseSpeed = 50.0f;
    float m_fMinSpeed = 0.0f;
    float m_fMaxSpeed = 2.0f;
    float m_fSecondSetWeight = 0.0f;
    float m_fAnimationWeight = 0.0f;
    uint16_t m_u16Flags = 0;

private:
    CQuaternion* BoneRotation(unsigned a_uIndex) const;  // the pose being built this frame
    // The new speed and the fraction l of the way the current angles move;
    // true when the step covers the distance (the angles then arrive).
    bool StepAngles(float a_fDelta, float& a_rfFraction);
};
