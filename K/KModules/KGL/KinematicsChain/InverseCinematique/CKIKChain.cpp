// The inverse-kinematics chain's file form, its joints' matrices and pivots,
// the reach, aim-at and orientation solvers and the per-frame modes.
#include "K/KModules/KGL/KinematicsChain/InverseCinematique/CKIKChain.h"

#include <algorithm>
#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/tool/anim/LtQuat.h"

// Bends a run of an animated node's bones so that an effector point beyond the last one meets, or
// points at, a target. Load reads the joints and their configurations and links each joint to the
// hierarchy's matrices; Activate turns the chain on if IsUsable passes, and UpdateChain then runs
// the solver of the current mode. The two iterative solvers write into the interpolator's frames,
// then call UpdateMatrices and UpdatePosition in that order, because pivots and effector are read
// from the matrices. m_qFinal carries rotations from one frame to the next in the modes that blend
// or continue.
K_REGISTER_CLASS(CKIKChain, 13, 5, 1);

namespace ikchain
{
constexpr float c_fRadToDeg = 180.0f / 3.14159265358979f;
constexpr unsigned c_uConfigJointBytes = 27;  // three limit flags, six limits
constexpr unsigned c_uConfigTailBytes = 18;   // first, end, effector length, vector

float Dot(CVector3 const& a, CVector3 const& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
CVector3 Sub(CVector3 const& a, CVector3 const& b)
{
    return CVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
CVector3 Scaled(CVector3 const& a, float f)
{
    return CVector3(a.x * f, a.y * f, a.z * f);
}
// The order of the operands sets the sign: x cross y gives +z, y cross x gives -z. The solvers
// pass effector first and target second, and swapping them would turn the joint away from the
// target.
CVector3 Cross(CVector3 const& a, CVector3 const& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// A zero vector stays zero.
CVector3 Unit(CVector3 const& a)
{
    float const f = std::sqrt(Dot(a, a));
    return f > 0.0f ? Scaled(a, 1.0f / f) : a;
}
float Acos(float a_fCos)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The result is in degrees.
    return std::acos(std::clamp(a_fCos, -1.0f, 1.0f)) * c_fRadToDeg;
}

// A world direction turned into a bone matrix's own axes, normalised.
CVector3 ToBoneSpace(LwMatrix const& a_m, CVector3 const& a_v)
{
    CMatrix34 inverse;
    inverse.GetInverseOfMatrix(CMatrix34(a_m));
    CVector3 out;
    inverse.TransformVectors(&out, &a_v, 1);
    // Unit length lets callers use the dot product of two results directly as a cosine.
    return Unit(out);
}

void Clamp(float& a_rf, float a_fMin, float a_fMax)
{
    if (a_rf > a_fMax)
    {
        a_rf = a_fMax;
    }
    else if (a_rf < a_fMin)
    {
        a_rf = a_fMin;
    }
}
}  // namespace ikchain

using namespace ikchain;

// Works in degrees, one axis at a time. An axis whose flag is 0 passes through whatever its stored
// limits are; with the x flag set and limits -45 to 45, an x of 60 becomes 45.
void CJoint::AdjustToConstraintInOrientationMode(CVector3& a_rDegrees) const
{
    if (m_u8LimitX)
    {
        Clamp(a_rDegrees.x, m_fMinX, m_fMaxX);
    }
    if (m_u8LimitY)
    {
        Clamp(a_rDegrees.y, m_fMinY, m_fMaxY);
    }
    if (m_u8LimitZ)
    {
        Clamp(a_rDegrees.z, m_fMinZ, m_fMaxZ);
    }
}

// Limits are kept per Euler axis, so the quaternion goes to degrees, is clamped there and is
// rebuilt in place. The round trip takes place even when no limit flag is set.
void CJoint::AdjustToConstraint(CQuaternion* a_pRotation) const
{
    CVector3 degrees;
    a_pRotation->QuatToEuler(&degrees);
    AdjustToConstraintInOrientationMode(degrees);
    a_pRotation->EulerToQuaternion(&degrees);
}

void CKIKChain::Initialize()
{
    m_Joints.clear();
    // One default configuration keeps index 0 valid, so GetJointByIndex and IsUsable have an entry
    // to look at before anything is loaded.
    m_Configs.assign(1, CIKConfig());
    m_u8CurrentConfig = 0;
    m_pNode = nullptr;
    m_pHierarchy = nullptr;
}

void CKIKChain::Destroy()
{
    m_Joints = {};
    m_Configs = {};
}

int CKIKChain::RecursiveRegistration(ESerializationType)
{
    // Registers this chain alone; m_pNode and m_pNext are not passed on here. Having no saving
    // interface is not an error, and the result is still 1.
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

int CKIKChain::Load(IKFile* a_pFile, ESerializationType)
{
    // Old joints and links go first, so a load that fails leaves no configurations and no
    // hierarchy, and IsUsable then refuses the chain.
    Destroy();
    m_pNode = nullptr;
    m_pHierarchy = nullptr;
    m_u8CurrentConfig = 0;
    m_u8Active = 0;
    uint8_t u8Joints = 0, u8Configs = 0;
    if (!KReadReferenceOfKind(a_pFile, m_pNext, IKKinematicsChain::c_uIdent, false) ||
        !KReadReferenceOfKind(a_pFile, m_pNode, CAnimatedNode::c_uIdent, false) ||
        !KFileReadExact(a_pFile, &u8Joints, 1) || !KFileReadExact(a_pFile, &m_u32BaseBone, 4) ||
        !KFileReadExact(a_pFile, &u8Configs, 1))
    {
        return 0;
    }
    // Bytes still to come after the header: the configurations, a 4-byte bone index per joint and
    // the final iteration count. One configuration with three joints needs 27 * 3 + 18 + 4 * 3 + 1
    // = 112 bytes. Checking this before the resizes keeps a short file from causing large
    // allocations, and is why the reads below do not test their results.
    uint64_t const u64Need = uint64_t(u8Configs) * (c_uConfigJointBytes * u8Joints + c_uConfigTailBytes) + 4u * u8Joints + 1;
    if (u64Need > uint64_t(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    m_Configs.resize(u8Configs);
    for (CIKConfig& config : m_Configs)
    {
        config.m_Joints.resize(u8Joints);
        for (CJoint& joint : config.m_Joints)
        {
            KFileReadExact(a_pFile, &joint.m_u8LimitX, 1);
            KFileReadExact(a_pFile, &joint.m_u8LimitY, 1);
            KFileReadExact(a_pFile, &joint.m_u8LimitZ, 1);
            // The file holds the six limits as one block, minimum before maximum for x, then y,
            // then z. Save builds the same order.
            float afLimits[6];
            KFileReadExact(a_pFile, afLimits, 24);
            joint.m_fMinX = afLimits[0], joint.m_fMaxX = afLimits[1];
            joint.m_fMinY = afLimits[2], joint.m_fMaxY = afLimits[3];
            joint.m_fMinZ = afLimits[4], joint.m_fMaxZ = afLimits[5];
        }
        KFileReadExact(a_pFile, &config.m_u8FirstJoint, 1);
        KFileReadExact(a_pFile, &config.m_u8EndJoint, 1);
        KFileReadExact(a_pFile, &config.m_fEffectorLength, 4);
        KFileReadExact(a_pFile, &config.m_vVector, 12);
    }
    m_Joints.resize(u8Joints);
    for (SJointRecord& joint : m_Joints)
    {
        KFileReadExact(a_pFile, &joint.m_u32Bone, 4);
    }
    KFileReadExact(a_pFile, &m_u8MaxIterations, 1);
    // The matrices belong to the node's hierarchy, so the node must already have one here;
    // otherwise the joints stay unlinked. LinkJoints' result can be dropped because IsUsable tests
    // the links again.
    m_pHierarchy = m_pNode ? m_pNode->m_pHierarchy : nullptr;
    LinkJoints();
    return 1;
}

// Walks the joints from the base bone outwards and gives each the matrix of the one before it as
// parent. With base bone 2 and joints on bones 3 and 4, the first joint's parent is matrix 2 and
// the second's is matrix 3. The joints must therefore be stored parent first. The pointers lead
// into the hierarchy's matrix array, so linking must be repeated if that array is replaced.
bool CKIKChain::LinkJoints()
{
    // A missing hierarchy or matrix array counts as zero bones, which makes every index test below
    // fail without touching a null pointer.
    uint32_t const u32Count = m_pHierarchy && m_pHierarchy->matrices ? uint32_t(m_pHierarchy->nodeCount) : 0;
    LwMatrix const* pParent = m_u32BaseBone < u32Count ? &m_pHierarchy->matrices[m_u32BaseBone] : nullptr;
    bool bAll = pParent != nullptr;
    for (SJointRecord& joint : m_Joints)
    {
        // A bone the hierarchy lacks links nothing: the chain is then unusable.
        joint.m_pMatrix = joint.m_u32Bone < u32Count ? &m_pHierarchy->matrices[joint.m_u32Bone] : nullptr;
        joint.m_pParentMatrix = pParent;
        joint.m_qFinal = CQuaternion();
        bAll = bAll && joint.m_pMatrix;
        pParent = joint.m_pMatrix;
    }
    return bAll;
}

// Must write the fields in the order Load reads them, with both counts as single bytes. Each
// configuration needs at least as many joints as m_Joints, since that count drives the inner loop.
// After a failed write, bOk skips the writes that follow.
int CKIKChain::Save(IKFile* a_pFile, ESerializationType)
{
    uint8_t const u8Joints = uint8_t(m_Joints.size()), u8Configs = uint8_t(m_Configs.size());
    bool bOk = KWriteReference(a_pFile, m_pNext) && KWriteReference(a_pFile, m_pNode) &&
               a_pFile->Write(&u8Joints, 1) == 1 && a_pFile->Write(&m_u32BaseBone, 4) == 4 &&
               a_pFile->Write(&u8Configs, 1) == 1;
    for (CIKConfig const& config : m_Configs)
    {
        for (size_t i = 0; bOk && i < u8Joints; ++i)
        {
            CJoint const& joint = config.m_Joints[i];
            float const afLimits[6] = {joint.m_fMinX, joint.m_fMaxX, joint.m_fMinY,
                                       joint.m_fMaxY, joint.m_fMinZ, joint.m_fMaxZ};
            bOk = a_pFile->Write(&joint.m_u8LimitX, 1) == 1 && a_pFile->Write(&joint.m_u8LimitY, 1) == 1 &&
                  a_pFile->Write(&joint.m_u8LimitZ, 1) == 1 && a_pFile->Write(afLimits, 24) == 24;
        }
        bOk = bOk && a_pFile->Write(&config.m_u8FirstJoint, 1) == 1 && a_pFile->Write(&config.m_u8EndJoint, 1) == 1 &&
              a_pFile->Write(&config.m_fEffectorLength, 4) == 4 && a_pFile->Write(&config.m_vVector, 12) == 12;
    }
    for (SJointRecord const& joint : m_Joints)
    {
        bOk = bOk && a_pFile->Write(&joint.m_u32Bone, 4) == 4;
    }
    return bOk && a_pFile->Write(&m_u8MaxIterations, 1) == 1 ? 1 : 0;
}

unsigned CKIKChain::GetBoneNumInHierarchy(unsigned a_uIndex) const
{
    // An index past the end gives 0, which is also a valid bone index, so callers cannot tell the
    // two apart.
    return a_uIndex < m_Joints.size() ? m_Joints[a_uIndex].m_u32Bone : 0;
}

// The gate for the solvers and UpdateChain, which index joints, configurations and frames without
// further checks. The configuration index is tested before Config() is called, and the joint range
// must satisfy first <= end < joint count.
bool CKIKChain::IsUsable() const
{
    if (!m_pHierarchy || !m_pHierarchy->interpolator || !m_pHierarchy->matrices || m_Joints.empty() ||
        m_u8CurrentConfig >= m_Configs.size() || m_u32BaseBone >= uint32_t(m_pHierarchy->nodeCount))
    {
        return false;
    }
    CIKConfig const& config = Config();
    if (config.m_Joints.size() != m_Joints.size() || config.m_u8EndJoint >= m_Joints.size() ||
        config.m_u8FirstJoint > config.m_u8EndJoint)
    {
        return false;
    }
    return std::all_of(m_Joints.begin(), m_Joints.end(), [this](SJointRecord const& j) {
        return j.m_pMatrix && j.m_pParentMatrix && j.m_u32Bone < uint32_t(m_pHierarchy->nodeCount);
    });
}

CJoint* CKIKChain::GetJointByIndex(unsigned a_uIndex)
{
    if (m_u8CurrentConfig >= m_Configs.size() || a_uIndex >= m_Configs[m_u8CurrentConfig].m_Joints.size())
    {
        return nullptr;
    }
    return &m_Configs[m_u8CurrentConfig].m_Joints[a_uIndex];
}

// Turning on an unusable chain leaves it off. Turning on a usable one resets the remembered
// rotations of the driven range, so blending does not start from an earlier run's pose.
void CKIKChain::Activate(bool a_bOn)
{
    m_u8Active = a_bOn && IsUsable() ? 1 : 0;
    if (m_u8Active)
    {
        for (unsigned j = Config().m_u8FirstJoint; j <= Config().m_u8EndJoint; ++j)
        {
            m_Joints[j].m_qFinal = CQuaternion();
        }
    }
}

void CKIKChain::Activate(bool a_bOn, unsigned char a_ucConfiguration)
{
    if (a_ucConfiguration < m_Configs.size())
    {
        // Chosen before the IsUsable test below, because that test examines the current
        // configuration. An index out of range keeps the old one. This overload leaves m_qFinal
        // alone.
        m_u8CurrentConfig = a_ucConfiguration;
    }
    m_u8Active = a_bOn && IsUsable() ? 1 : 0;
}

void CKIKChain::SetIKReachMode(E_ANIMATION_MODE a_eMode, float a_fTime, float a_fTolerance, float)
{
    m_u32IKMode = eModeReach;
    m_eAnimationMode = a_eMode;
    // Turns a duration into a rate: 0.5 gives 2. Durations of 0.1 or less give 10, which also
    // avoids dividing by zero.
    m_fBlendSpeed = a_fTime > 0.1f ? 1.0f / a_fTime : 10.0f;
    // Reach compares this with a squared distance, so 0.04 accepts an effector within 0.2 of the
    // target.
    m_fTolerance = a_fTolerance;
}

void CKIKChain::SetIKAimAtMode(E_ANIMATION_MODE a_eMode, float a_fValue, float a_fBlendSpeed)
{
    m_u32IKMode = eModeAimAt;
    m_eAnimationMode = a_eMode;
    m_fTolerance = a_fValue;
    m_fBlendSpeed = a_fBlendSpeed;
}

void CKIKChain::SetIKOrientateMode(E_ANIMATION_MODE a_eMode, float a_fBlendSpeed)
{
    m_u32IKMode = eModeOrientate;
    m_eAnimationMode = a_eMode;
    m_fBlendSpeed = a_fBlendSpeed;
}

// Changes the first joint that drives the bone, in the current configuration alone; an unknown
// bone changes nothing. The limit flags stay as they are, so a new range takes effect only on an
// axis whose flag is already set. a_iAxis must be 0, 1 or 2, as it indexes the table unchecked.
void CKIKChain::SetConstraint(unsigned a_uBone, int a_iAxis, float a_fMin, float a_fMax)
{
    for (size_t j = 0; j < m_Joints.size(); ++j)
    {
        CJoint* pJoint = m_Joints[j].m_u32Bone == a_uBone ? GetJointByIndex(unsigned(j)) : nullptr;
        if (!pJoint)
        {
            continue;
        }
        float* apfLimits[3][2] = {{&pJoint->m_fMinX, &pJoint->m_fMaxX},
                                  {&pJoint->m_fMinY, &pJoint->m_fMaxY},
                                  {&pJoint->m_fMinZ, &pJoint->m_fMaxZ}};
        *apfLimits[a_iAxis][0] = a_fMin;
        *apfLimits[a_iAxis][1] = a_fMax;
        return;
    }
}

void CKIKChain::SetBoneConstraint_X(unsigned a_uBone, float a_fMin, float a_fMax)
{
    SetConstraint(a_uBone, 0, a_fMin, a_fMax);
}
void CKIKChain::SetBoneConstraint_Y(unsigned a_uBone, float a_fMin, float a_fMax)
{
    SetConstraint(a_uBone, 1, a_fMin, a_fMax);
}
void CKIKChain::SetBoneConstraint_Z(unsigned a_uBone, float a_fMin, float a_fMax)
{
    SetConstraint(a_uBone, 2, a_fMin, a_fMax);
}

// Returns a pointer into the interpolator's current frame, not a copy, so writing through it
// changes the pose. Matrices do not follow until UpdateMatrices runs.
CQuaternion* CKIKChain::BoneRotation(unsigned a_uJoint) const
{
    auto* pFrame = static_cast<LpHAnimInterpKeyFrame*>(
        _ltAnimInterpolatorFrame(m_pHierarchy->interpolator, LwInt32(m_Joints[a_uJoint].m_u32Bone)));
    return static_cast<CQuaternion*>(&pFrame->rotation);
}

// Recomputes matrices from the given joint to the end joint. The order must run outwards, since
// each product uses the parent matrix just written by the step before. The parent of the starting
// joint must already be up to date.
void CKIKChain::UpdateMatrices(unsigned a_uJoint)
{
    for (unsigned j = a_uJoint; j <= Config().m_u8EndJoint; ++j)
    {
        SJointRecord& joint = m_Joints[j];
        LwMatrix local;
        LpHAnimKeyFrameApply(&local, _ltAnimInterpolatorFrame(m_pHierarchy->interpolator, LwInt32(joint.m_u32Bone)));
        LwMatrixMultiply(joint.m_pMatrix, &local, joint.m_pParentMatrix);
    }
}

void CKIKChain::UpdatePosition(unsigned a_uJoint)
{
    // A joint turns its bone about the bone's own origin: that is its pivot.
    for (size_t j = a_uJoint; j < m_Joints.size(); ++j)
    {
        m_Joints[j].m_vPoint = CVector3(m_Joints[j].m_pMatrix->pos);
    }
    // The effector comes from the end bone's matrix too, so it is refreshed together with the
    // pivots.
    UpdateEndEffector();
}

void CKIKChain::UpdateEndEffector()
{
    // The effector lies the effector length beyond the end joint, along the
    // end bone's own offset from its parent, in the end bone's frame.
    SJointRecord const& end = m_Joints[Config().m_u8EndJoint];
    auto const* pFrame = static_cast<LpHAnimInterpKeyFrame const*>(
        _ltAnimInterpolatorFrame(m_pHierarchy->interpolator, LwInt32(end.m_u32Bone)));
    // Only the direction of the bone's offset counts: a translation of (0, 3, 4) with effector
    // length 10 gives (0, 6, 8). A zero translation puts the effector on the bone's origin.
    CVector3 const o = Scaled(Unit(CVector3(pFrame->translation)), Config().m_fEffectorLength);
    CVector3 out;
    CMatrix34(*end.m_pMatrix).TransformPoints(&out, &o, 1);
    m_vEndEffector = out;
}

// Rebuilds matrices and pivots from joint 0 before measuring, so it reflects the current frame
// rotations. The result is a plain distance, unlike the squared one in Reach. An unusable chain
// gives 0, the same as a target that is met.
float CKIKChain::GetDistanceEndEffectorToTarget()
{
    if (!IsUsable())
    {
        return 0.0f;
    }
    UpdateMatrices(0);
    UpdatePosition(0);
    CVector3 const d = Sub(m_vEndEffector, m_vTarget);
    return std::sqrt(Dot(d, d));
}

unsigned CKIKChain::AimAtIterations(unsigned a_uSpan)
{
    // Rounds 50 down to whole sweeps over the span, so each joint gets the same number of turns: a
    // span of 3 gives 48, a span of 7 gives 49. A span above 50 gives 0, and so does an empty one,
    // which also avoids a modulo by zero.
    return a_uSpan ? 50 - 50 % a_uSpan : 0;
}

// Turns one joint at a time, from the end joint back to the first and round again, so that the
// effector swings towards the target about that joint's pivot. It starts from whatever rotations
// the frames hold. The result is true when the distance test stops the loop before the iteration
// limit.
bool CKIKChain::Reach(CVector3 const& a_vTarget, bool a_bConstrained)
{
    m_uLastIterations = 0;
    if (m_u8MaxIterations == 0 || !IsUsable())
    {
        return false;
    }
    unsigned const uFirst = Config().m_u8FirstJoint, uEnd = Config().m_u8EndJoint;
    UpdateMatrices(uFirst);
    UpdatePosition(uFirst);
    unsigned j = uEnd, uIterations = 0;
    auto Far = [&] {
        CVector3 const d = Sub(m_vEndEffector, a_vTarget);
        return Dot(d, d) > m_fTolerance;
    };
    while (uIterations < m_u8MaxIterations && Far())
    {
        SJointRecord const& joint = m_Joints[j];
        CVector3 const e = ToBoneSpace(*joint.m_pMatrix, Sub(m_vEndEffector, joint.m_vPoint));
        CVector3 const t = ToBoneSpace(*joint.m_pMatrix, Sub(a_vTarget, joint.m_vPoint));
        float const fCos = Dot(e, t);
        // Near 1 or -1 the two directions are almost parallel and their cross product is too short
        // to give a reliable axis, so the joint is left as it is. The bound 0.999 is about 2.6
        // degrees. A skipped joint still uses up an iteration.
        if (fCos > -0.999f && fCos < 0.999f)
        {
            CVector3 const axis = Unit(Cross(e, t));
            CQuaternion* pRotation = BoneRotation(j);
            LtQuatRotate(pRotation, &axis, Acos(fCos), 1);
            if (a_bConstrained)
            {
                // Clamped before the matrices are rebuilt, so the next joint works from the
                // limited pose and can make up for what this one could not do.
                Config().m_Joints[j].AdjustToConstraint(pRotation);
            }
            // This joint and those further out have moved, while joints nearer the base have not,
            // so rebuilding from j is enough.
            UpdateMatrices(j);
            UpdatePosition(j);
        }
        j = j == uFirst ? uEnd : j - 1;
        ++uIterations;
    }
    m_uLastIterations = uIterations;
    return uIterations < m_u8MaxIterations;
}

bool CKIKChain::IKSolverCCD(CVector3 const& a_vTarget)
{
    return Reach(a_vTarget, true);
}

bool CKIKChain::IKSolverCCDWithoutConstraint(CVector3 const& a_vTarget)
{
    return Reach(a_vTarget, false);
}

// Uses the same joint sweep as Reach, but tests direction instead of distance, as seen from each
// joint's pivot. Limits apply at every turn, and the iteration count comes from AimAtIterations
// rather than m_u8MaxIterations.
bool CKIKChain::IKAimAtSolverCCD(CVector3 const& a_vTarget)
{
    m_uLastIterations = 0;
    if (!IsUsable())
    {
        return false;
    }
    unsigned const uFirst = Config().m_u8FirstJoint, uEnd = Config().m_u8EndJoint;
    unsigned const uIterations = AimAtIterations(uEnd - uFirst + 1);
    UpdateMatrices(uFirst);
    UpdatePosition(uFirst);
    unsigned j = uEnd;
    auto Cosine = [&](unsigned a_uJoint) {
        SJointRecord const& joint = m_Joints[a_uJoint];
        return Dot(ToBoneSpace(*joint.m_pMatrix, Sub(m_vEndEffector, joint.m_vPoint)),
                   ToBoneSpace(*joint.m_pMatrix, Sub(a_vTarget, joint.m_vPoint)));
    };
    for (unsigned uIteration = 1; uIteration <= uIterations; ++uIteration)
    {
        m_uLastIterations = uIteration;
        SJointRecord const& joint = m_Joints[j];
        CVector3 const e = ToBoneSpace(*joint.m_pMatrix, Sub(m_vEndEffector, joint.m_vPoint));
        CVector3 const t = ToBoneSpace(*joint.m_pMatrix, Sub(a_vTarget, joint.m_vPoint));
        float const fCos = Dot(e, t);
        // A looser bound than in Reach: 0.995 is about 5.7 degrees.
        if (fCos > -0.995f && fCos < 0.995f)
        {
            CVector3 const axis = Unit(Cross(e, t));
            CQuaternion* pRotation = BoneRotation(j);
            LtQuatRotate(pRotation, &axis, Acos(fCos), 1);
            Config().m_Joints[j].AdjustToConstraint(pRotation);
            UpdateMatrices(j);
            UpdatePosition(j);
        }
        else if (uIteration >= 7 && j == uEnd)
        {
            return true;
        }
        j = j == uFirst ? uEnd : j - 1;
    }
    // Measured afresh, since the last turns may have moved the end joint. A cosine of 0.98 is
    // about 11.5 degrees off the line to the target.
    return std::fabs(Cosine(uEnd)) >= 0.98f;
}

CVector3 CKIKChain::OrientationAngles() const
{
    CVector3 angles(GetXAngleFromBone(), GetYAngleFromBone(), 0.0f);
    Config().m_Joints[0].AdjustToConstraintInOrientationMode(angles);
    return angles;
}

// The first joint's bone and the target are both taken in node space.
float CKIKChain::GetXAngleFromBone() const
{
    LwMatrix const& b = *m_Joints[Config().m_u8FirstJoint].m_pMatrix;
    CVector3 const right = Unit(CVector3(b.right));
    CVector3 d = Sub(m_vTarget, CVector3(b.pos));
    // Removing the part along the right axis leaves the direction in the plane of at and up, so
    // sideways offset does not affect this angle. With the bone on the world axes and an offset of
    // (5, 1, 1), (0, 1, 1) remains, which is 45 degrees and comes back as -45 because it lies on
    // the up side.
    d = Unit(Sub(d, Scaled(right, Dot(d, right))));
    float fX = Acos(Dot(Unit(CVector3(b.at)), d));
    // Written as a negated test so that a NaN becomes 0 as well.
    if (!(fX > 0.0f))
    {
        fX = 0.0f;
    }
    return Dot(CVector3(b.up), d) > 0.0f ? -fX : fX;
}

float CKIKChain::GetYAngleFromBone() const
{
    LwMatrix const& b = *m_Joints[Config().m_u8FirstJoint].m_pMatrix;
    // Dropping y from both directions leaves the heading alone. With at along +z and the target
    // towards +x the result is +90.
    CVector3 const at = Unit(CVector3(b.at.x, 0.0f, b.at.z));
    CVector3 const d = Sub(m_vTarget, CVector3(b.pos));
    CVector3 const flat = Unit(CVector3(d.x, 0.0f, d.z));
    float const fCos = Dot(at, flat);
    if (fCos >= 1.0f)
    {
        return 0.0f;
    }
    float const fY = Acos(fCos);
    return Cross(at, flat).y < 0.0f ? -fY : fY;  // positive turning from at towards the target about +y
}

// Aims at m_vTarget and uses the first bone's matrix as it stands, so both must be current. It
// writes the rotation only; the matrices still hold the old pose afterwards.
void CKIKChain::IKSolverOrientation(CVector3 const&)
{
    if (!IsUsable())
    {
        return;
    }
    CVector3 const angles = OrientationAngles();
    BoneRotation(Config().m_u8FirstJoint)->EulerToQuaternion(&angles);
}

// Must run after the node's animation, whose rotations it overrides. If time is not running, or
// the chain is inactive or unusable, the animated pose stays untouched.
void CKIKChain::UpdateChain(IKTime* a_pTime)
{
    if (!a_pTime || a_pTime->GetState() != IKTime::eRunning || !m_u8Active || !IsUsable())
    {
        return;
    }
    float const fDelta = a_pTime->GetDelta(IKTime::eGame);
    unsigned const uFirst = Config().m_u8FirstJoint, uEnd = Config().m_u8EndJoint;
    if (m_u32IKMode == 0 || m_u32IKMode == 1)
    {
        if (m_eAnimationMode == eAnimationMode0)
        {
            // Starts from last frame's result instead of the animated pose, so the motion carries
            // on from where it was.
            for (unsigned j = 0; j < m_Joints.size(); ++j)
            {
                *BoneRotation(j) = m_Joints[j].m_qFinal;
            }
            UpdateMatrices(uFirst);
            UpdatePosition(uFirst);
            // Kept before solving, to measure how far the solution would move the effector this
            // frame.
            CVector3 const vRemembered = m_vEndEffector;
            m_fLastResult = IKAimAtSolverCCD(m_vTarget) ? 1.0f : 0.0f;
            CVector3 const d = Sub(vRemembered, m_vEndEffector);
            float const fDistance2 = Dot(d, d), fStep = m_fBlendSpeed * fDelta, fStep2 = fStep * fStep;
            if (fDistance2 > fStep2)
            {
                // The weight is a ratio of squares: a distance of 2 with a step of 1 gives 0.25,
                // not 0.5.
                float const fWeight = std::min(1.0f, fStep2 / fDistance2);
                for (unsigned j = 0; j < m_Joints.size(); ++j)
                {
                    // Copied first, because Slerp writes its result into the same frame rotation
                    // it would otherwise read.
                    CQuaternion const solved = *BoneRotation(j);
                    BoneRotation(j)->Slerp(solved, m_Joints[j].m_qFinal, fWeight);
                }
            }
            for (unsigned j = 0; j < m_Joints.size(); ++j)
            {
                m_Joints[j].m_qFinal = *BoneRotation(j);
            }
        }
        else
        {
            m_fLastResult = IKAimAtSolverCCD(m_vTarget) ? 1.0f : 0.0f;
        }
    }
    else if (m_u32IKMode == 2 || m_u32IKMode == 3)
    {
        if (m_eAnimationMode == eAnimationMode0)
        {
            // Here eAnimationMode0 solves afresh from the animated pose and the other mode
            // continues from m_qFinal, the reverse of the aim-at branch.
            m_fLastResult = IKSolverCCD(m_vTarget) ? 1.0f : 0.0f;
        }
        else
        {
            for (unsigned j = uFirst; j <= uEnd; ++j)
            {
                *BoneRotation(j) = m_Joints[j].m_qFinal;
            }
            m_fLastResult = IKSolverCCD(m_vTarget) ? 1.0f : 0.0f;
            for (unsigned j = uFirst; j <= uEnd; ++j)
            {
                // Keeping the result lets a solve that ran out of iterations go on next frame from
                // where it stopped.
                m_Joints[j].m_qFinal = *BoneRotation(j);
            }
        }
    }
    else if (m_u32IKMode == eModeOrientate && m_eAnimationMode == eAnimationMode0)
    {
        // OrientationAngles reads the first bone's matrix, so it must match this frame's animation
        // first.
        UpdateMatrices(uFirst);
        CVector3 const target = OrientationAngles();
        CVector3 current;
        m_Joints[uFirst].m_qFinal.QuatToEuler(&current);
        CVector3 const d = Sub(target, current);
        // The step is in degrees: a blend speed of 1 and a delta of 0.02 allow 2 degrees.
        float const fDistance = std::sqrt(Dot(d, d)), fStep = m_fBlendSpeed * 100.0f * fDelta;
        // All three angles move by the same fraction: 10 degrees away with a step of 2 covers a
        // fifth. Within one step the angles land exactly on the target, which also avoids dividing
        // by a zero distance.
        current = fDistance > fStep ? CVector3(current.x + d.x * fStep / fDistance, current.y + d.y * fStep / fDistance,
                                               current.z + d.z * fStep / fDistance)
                                    : target;
        CQuaternion q;
        q.EulerToQuaternion(&current);
        *BoneRotation(uFirst) = q;
        m_Joints[uFirst].m_qFinal = q;
    }
    // The solvers refresh matrices only up to the end joint; this brings the rest of the
    // hierarchy, such as bones attached beyond it, in line with the new rotations.
    LpHAnimHierarchyUpdateMatrices(m_pHierarchy);
}
