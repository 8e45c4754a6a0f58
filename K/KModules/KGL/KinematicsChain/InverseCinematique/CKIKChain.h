// The inverse-kinematics chain (13, 5): a run of consecutive bones of an
// animated node whose animated rotations are corrected each frame by cyclic
// coordinate descent, so that an end effector reaches a target (reach), the
// chain points at it (aim at), or the first bone faces it (orientate). Each
// joint has Euler limits; a chain holds several configurations of limits and
// uses one at a time. Rotations are read and written in the hierarchy's
// interpolated key frames, the pose being built this frame.
#pragma once

#include <cstdint>
#include <vector>

#include "K/KBasic/CQuaternion.h"
#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/KinematicsChain/IKKinematicsChain.h"
#include "SceneLib/src/plcore/LwMatrix.h"

class CAnimatedNode;
struct LpHAnimHierarchy;

// One joint's limits, degrees; an axis is clamped only while its flag is set.
class CJoint
{
public:
    virtual ~CJoint() = default;
    void AdjustToConstraint(CQuaternion* a_pRotation) const;  // through Euler angles; the maximum tested first
    void AdjustToConstraintInOrientationMode(CVector3& a_rDegrees) const;

    float m_fMinX = 0.0f, m_fMaxX = 0.0f, m_fMinY = 0.0f, m_fMaxY = 0.0f, m_fMinZ = 0.0f, m_fMaxZ = 0.0f;
    uint8_t m_u8LimitX = 1, m_u8LimitY = 1, m_u8LimitZ = 1;
};

class CIKConfig
{
public:
    virtual ~CIKConfig() = default;

    std::vector<CJoint> m_Joints;  // one per joint of the chain
    uint8_t m_u8FirstJoint = 0;
    uint8_t m_u8EndJoint = 0;  // carries the end effector
    float m_fEffectorLength = 0.1f;
    CVector3 m_vVector;  // read and kept; no solver reads it
};

class CKIKChain : public IKKinematicsChain
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 5);

    enum E_ANIMATION_MODE : uint32_t
    {
        eAnimationMode0 = 0,
        eAnimationMode1 = 1,
    };
    enum EIKMode : uint32_t
    {
        eModeAimAt = 0,
        eModeReach = 2,
        eModeOrientate = 4,
    };

    struct SJointRecord
    {
        CVector3 m_vPoint;  // the joint's pivot, node space
        uint32_t m_u32Bone = 0;
        LwMatrix* m_pMatrix = nullptr;              // the bone's, in the hierarchy's array
        LwMatrix const* m_pParentMatrix = nullptr;  // the previous joint's bone, or the base bone
        CQuaternion m_qFinal;
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKKinematicsChain::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 5; }
    void Destroy() override;  // joints and configurations freed
    int RecursiveRegistration(ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // 0 on bad data, nothing kept
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // the same layout

    unsigned GetBoneNumInHierarchy(unsigned a_uIndex) const override;  // 0 past the joints
    void UpdateChain(IKTime* a_pTime) override;
    virtual void Initialize();

    CJoint* GetJointByIndex(unsigned a_uIndex);  // the current configuration's; null past the joints
    void SetTarget(CVector3 const& a_vTarget) { m_vTarget = a_vTarget; }
    // A chain that cannot be solved (see IsUsable) stays inactive.
    void Activate(bool a_bOn);
    void Activate(bool a_bOn, unsigned char a_ucConfiguration);
    void SetIKReachMode(E_ANIMATION_MODE a_eMode, float a_fTime, float a_fTolerance, float a_fIgnored);
    void SetIKAimAtMode(E_ANIMATION_MODE a_eMode, float a_fValue, float a_fBlendSpeed);
    void SetIKOrientateMode(E_ANIMATION_MODE a_eMode, float a_fBlendSpeed);
    void SetBlendSpeed(float a_fSpeed) { m_fBlendSpeed = a_fSpeed; }
    float GetBlendSpeed() const { return m_fBlendSpeed; }
    float GetDistanceEndEffectorToTarget();
    void SetBoneConstraint_X(unsigned a_uBone, float a_fMin, float a_fMax);
    void SetBoneConstraint_Y(unsigned a_uBone, float a_fMin, float a_fMax);
    void SetBoneConstraint_Z(unsigned a_uBone, float a_fMin, float a_fMax);

    bool IKSolverCCD(CVector3 const& a_vTarget);
    bool IKSolverCCDWithoutConstraint(CVector3 const& a_vTarget);
    bool IKAimAtSolverCCD(CVector3 const& a_vTarget);
    void IKSolverOrientation(CVector3 const& a_vTarget);
    float GetXAngleFromBone() const;
    float GetYAngleFromBone() const;
    static unsigned AimAtIterations(unsigned a_uSpan);  // the largest multiple of the span not above 50

    void UpdateMatrices(unsigned a_uJoint);
    void UpdatePosition(unsigned a_uJoint);
    void UpdateEndEffector();
    // Joints and base bone within the hierarchy, the configuration's first
    // and end joints within the joints and in order.
    bool IsUsable() const;

    CAnimatedNode* m_pNode = nullptr;
    LpHAnimHierarchy* m_pHierarchy = nullptr;
    uint32_t m_u32BaseBone = 0;
    uint8_t m_u8CurrentConfig = 0;
    std::vector<CIKConfig> m_Configs;
    std::vector<SJointRecord> m_Joints;
    CVector3 m_vEndEffector;
    uint8_t m_u8Active = 0;
    E_ANIMATION_MODE m_eAnimationMode = eAnimationMode0;
    uint32_t m_u32IKMode = eModeAimAt;
    CVector3 m_vTarget;
    float m_fTolerance = 0.0f;
    uint8_t m_u8MaxIterations = 0;
    float m_fBlendSpeed = 0.0f;
    float m_fLastResult = 0.0f;
    unsigned m_uLastIterations = 0;  // run by the last solve

private:
    CIKConfig const& Config() const { return m_Configs[m_u8CurrentConfig]; }
    CQuaternion* BoneRotation(unsigned a_uJoint) const;
    bool Reach(CVector3 const& a_vTarget, bool a_bConstrained);
    void SetConstraint(unsigned a_uBone, int a_iAxis, float a_fMin, float a_fMax);
    CVector3 OrientationAngles() const;  // (x, y, 0) clamped by the first joint's limits
    bool LinkJoints();
};
