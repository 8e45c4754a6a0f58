// Inverse-kinematics chains: mode setters, the aim-at iteration budget, the
// reach solver on a two-bone arm, joint limits, inactive and paused chains,
// orientation angles, the file form and chains that cannot be solved.
#include "K/KModules/KGL/KinematicsChain/InverseCinematique/CKIKChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KinematicsChain/KTestChain.h"

namespace
{
using kchain::AxisRotation;

// A chain over bones 1 .. a_iJoints of a line of a_iJoints + 1 bones (base
// bone 0 at the origin, each bone one unit further along x), every joint
// free unless locked, effector length 1.
struct SIKRig
{
    // Joint j drives bone j + 1, so the hierarchy needs one bone more than the chain has joints.
    // With the default two joints there are three bones, pivots at x = 1 and x = 2, and the
    // effector at x = 3. A locked rig keeps each joint's default range of 0 to 0 with its limits
    // on, which pins every rotation at zero.
    explicit SIKRig(int a_iJoints = 2, bool a_bLocked = false) : m_Node(a_iJoints + 1)
    {
        m_Chain.m_pNode = &m_Node.m_Node;
        m_Chain.m_pHierarchy = m_Node.m_Node.m_pHierarchy;
        m_Chain.m_u32BaseBone = 0;
        m_Chain.m_Configs.resize(1);
        CIKConfig& config = m_Chain.m_Configs[0];
        config.m_Joints.resize(size_t(a_iJoints));
        for (CJoint& joint : config.m_Joints)
        {
            // A default CJoint has all three flags set over empty ranges, so a free joint needs
            // them cleared explicitly.
            joint.m_u8LimitX = joint.m_u8LimitY = joint.m_u8LimitZ = a_bLocked ? 1 : 0;
        }
        config.m_u8FirstJoint = 0;
        // An index, not a count: with two joints the effector hangs on joint 1.
        config.m_u8EndJoint = uint8_t(a_iJoints - 1);
        config.m_fEffectorLength = 1.0f;
        m_Chain.m_Joints.resize(size_t(a_iJoints));
        for (int j = 0; j < a_iJoints; ++j)
        {
            m_Chain.m_Joints[size_t(j)].m_u32Bone = uint32_t(j + 1);
            // Both pointers go straight into the hierarchy's matrix array. Since the bones form a
            // line, the parent of joint j is bone j, which for joint 0 is the base bone.
            m_Chain.m_Joints[size_t(j)].m_pMatrix = &m_Node.m_Node.m_pHierarchy->matrices[j + 1];
            m_Chain.m_Joints[size_t(j)].m_pParentMatrix = &m_Node.m_Node.m_pHierarchy->matrices[j];
        }
        // A fresh chain has a limit of 0, with which the reach solver turns nothing.
        m_Chain.m_u8MaxIterations = 50;
    }
    // Copies the rotation of every bone, the base bone included, so that a comparison also notices
    // a change outside the chain's joints.
    std::vector<CQuaternion> Pose()
    {
        std::vector<CQuaternion> pose;
        for (int b = 0; b < m_Node.m_Node.m_pHierarchy->nodeCount; ++b)
        {
            pose.push_back(m_Node.Rotation(b));
        }
        return pose;
    }
    // The order of these members matters: they are destroyed from the last to the first, so the
    // chain goes before the node whose hierarchy it points into, and the world outlives both.
    kwn::CLoadingWorld m_World;
    kchain::SChainNode m_Node;
    CKIKChain m_Chain;
    kgl::CTestAnimClock m_Clock{0.1f};
};

// Compares bytes, not values within a tolerance, so even a rotation rewritten with a rounding
// difference counts as touched.
bool SamePose(std::vector<CQuaternion> const& a_A, std::vector<CQuaternion> const& a_B)
{
    for (size_t i = 0; i < a_A.size(); ++i)
    {
        if (std::memcmp(&a_A[i], &a_B[i], sizeof(CQuaternion)) != 0)
        {
            return false;
        }
    }
    return a_A.size() == a_B.size();
}
}  // namespace

TEST(CKIKChainTest, ModeSettersAndTheAimAtBudget)
{
    struct Case
    {
        float m_fTime, m_fSpeed;
    };
    // The speed is the reciprocal of the time, held to at most 10: 0.5 gives 2 and 0.25 gives 4,
    // while 0.05 would give 20 and is cut to 10. The time 0.1 lands exactly on the cap.
    for (Case c : {Case{0.05f, 10.0f}, Case{0.5f, 2.0f}, Case{0.1f, 10.0f}, Case{0.25f, 4.0f}})
    {
        CKIKChain chain;
        chain.SetIKReachMode(CKIKChain::eAnimationMode1, c.m_fTime, 0.01f, 99.0f);
        EXPECT_FLOAT_EQ(chain.GetBlendSpeed(), c.m_fSpeed) << c.m_fTime;
        EXPECT_EQ(chain.m_u32IKMode, 2u);
        EXPECT_EQ(chain.m_eAnimationMode, CKIKChain::eAnimationMode1);
        EXPECT_EQ(chain.m_fTolerance, 0.01f);
    }
    CKIKChain chain;
    // Unlike the reach setter, this one takes the blend speed as given, and its middle argument
    // ends up as the tolerance.
    chain.SetIKAimAtMode(CKIKChain::eAnimationMode0, 0.5f, 3.0f);
    EXPECT_EQ(chain.m_u32IKMode, 0u);
    EXPECT_EQ(chain.m_fTolerance, 0.5f);
    EXPECT_EQ(chain.GetBlendSpeed(), 3.0f);
    chain.SetIKOrientateMode(CKIKChain::eAnimationMode0, 4.0f);
    EXPECT_EQ(chain.m_u32IKMode, 4u);
    EXPECT_EQ(chain.GetBlendSpeed(), 4.0f);

    // Locked joints never align: the solver runs its whole budget.
    for (auto [iJoints, uBudget] : {std::pair{3, 48u}, std::pair{7, 49u}, std::pair{1, 50u}, std::pair{2, 50u}})
    {
        // The budget is a whole multiple of the joint count: 16 x 3 = 48, 7 x 7 = 49, while 1 and
        // 2 divide 50 evenly.
        EXPECT_EQ(CKIKChain::AimAtIterations(unsigned(iJoints)), uBudget);
        SIKRig rig(iJoints, true);
        // The locked chain stays straight along x from (1, 0, 0), and this target lies off that
        // line, so no iteration can bring them together and end the solve early.
        EXPECT_FALSE(rig.m_Chain.IKAimAtSolverCCD(CVector3(1, 5, 2)));
        EXPECT_EQ(rig.m_Chain.m_uLastIterations, uBudget) << iJoints << " joints";
    }
}

TEST(CKIKChainTest, ATwoBoneArmReachesAReachableTargetAndZeroIterationsTouchNothing)
{
    SIKRig rig;
    CKIKChain& chain = rig.m_Chain;
    // A joint within 0.999 of its aim turns no more: the solver settles a few
    // hundredths away (0.045 a unit of lever), so the tolerance is a tenth of a unit.
    chain.m_fTolerance = 0.01f;
    // No target has been set yet, so the distance is taken to the default one at the origin, which
    // makes it equal to the effector's x.
    EXPECT_NEAR(chain.GetDistanceEndEffectorToTarget(), 3.0f, 1e-5f) << "the effector starts at (3, 0, 0)";

    chain.m_u8MaxIterations = 0;
    std::vector<CQuaternion> const before = rig.Pose();
    EXPECT_FALSE(chain.IKSolverCCD(CVector3(2, 1, 0)));
    EXPECT_TRUE(SamePose(rig.Pose(), before));

    chain.m_u8MaxIterations = 50;
    // The pose is not reset between targets, so the second and third solves start from an arm
    // already bent. All three targets are within the two units the arm can span from its first
    // pivot at (1, 0, 0): they are about 1.41, 1.22 and 1.34 away.
    for (CVector3 target : {CVector3(2, 1, 0), CVector3(1.5f, 0.5f, 1), CVector3(1, -1.2f, 0.6f)})
    {
        chain.SetTarget(target);
        EXPECT_TRUE(chain.IKSolverCCD(target)) << target.x << " " << target.y << " " << target.z;
        // Stopping below the limit shows that the solver ended because it arrived, not because it
        // ran out.
        EXPECT_LT(chain.m_uLastIterations, 50u);
        // The library's own matrices put the effector there too.
        LpHAnimHierarchyUpdateMatrices(rig.m_Node.m_Node.m_pHierarchy);
        LwMatrix const& forearm = rig.m_Node.m_Node.m_pHierarchy->matrices[2];
        // The effector sits one effector length, here 1, along the right axis of the end joint's
        // bone, so position plus right axis gives it without using the chain's own m_vEndEffector.
        CVector3 const effector(forearm.pos.x + forearm.right.x, forearm.pos.y + forearm.right.y,
                                forearm.pos.z + forearm.right.z);
        float const fX = effector.x - target.x, fY = effector.y - target.y, fZ = effector.z - target.z;
        // This is a squared distance, so 0.01 allows a gap of 0.1.
        EXPECT_LE(fX * fX + fY * fY + fZ * fZ, 0.01f);
    }
    // Out of reach: the budget runs out and the solve fails.
    EXPECT_FALSE(chain.IKSolverCCD(CVector3(6, 0, 0)));
}

TEST(CKIKChainTest, AConstraintClampsAnAxisOnlyWhileItsLimitIsSet)
{
    struct Case
    {
        uint8_t m_u8Limit;
        float m_fMin, m_fMax, m_fIn, m_fOut;
    };
    // In the crossed case 40 exceeds the maximum of 30 and becomes 30. The minimum is not applied
    // after that, or the result would be 50.
    Case const cases[] = {
        {1, -30, 30, 40, 30},   // above the maximum
        {0, -30, 30, 40, 40},   // no limit on X
        {1, -30, 30, -45, -30}, // below the minimum
        {1, -30, 30, 10, 10},
        {1, 50, 30, 40, 30},    // crossed limits: the maximum is tested first
    };
    for (Case const& c : cases)
    {
        CJoint joint;
        joint.m_u8LimitX = c.m_u8Limit;
        joint.m_u8LimitY = joint.m_u8LimitZ = 0;
        joint.m_fMinX = c.m_fMin;
        joint.m_fMaxX = c.m_fMax;
        // Y and Z carry non-zero angles while their ranges are still 0 to 0, so clamping an axis
        // whose flag is clear would pull them to 0 and show up below.
        CVector3 const in(c.m_fIn, 10.0f, 5.0f);
        CQuaternion q;
        q.EulerToQuaternion(&in);
        joint.AdjustToConstraint(&q);
        CVector3 out;
        q.QuatToEuler(&out);
        EXPECT_NEAR(out.x, c.m_fOut, 1e-3) << c.m_fIn;
        EXPECT_NEAR(out.y, 10.0f, 1e-3);
        EXPECT_NEAR(out.z, 5.0f, 1e-3);
    }
}

TEST(CKIKChainTest, InactivePausedOrUnsolvableChainsLeaveTheBonesAsAnimated)
{
    SIKRig rig;
    CKIKChain& chain = rig.m_Chain;
    chain.SetIKReachMode(CKIKChain::eAnimationMode0, 0.5f, 0.01f, 0.0f);
    chain.SetTarget(CVector3(2, 1, 0));
    // A bone turned away from identity makes a chain that merely resets its joints fail the
    // comparison too, not just one that solves.
    rig.m_Node.Key(1)->rotation = AxisRotation(CVector3(0, 0, 1), 10.0f);  // the animation's pose
    std::vector<CQuaternion> const animated = rig.Pose();
    chain.UpdateChain(&rig.m_Clock);
    EXPECT_TRUE(SamePose(rig.Pose(), animated)) << "inactive";
    chain.Activate(true);
    ASSERT_EQ(chain.m_u8Active, 1);
    rig.m_Clock.m_i32State = IKTime::ePaused;
    chain.UpdateChain(&rig.m_Clock);
    EXPECT_TRUE(SamePose(rig.Pose(), animated)) << "paused";
    rig.m_Clock.m_i32State = IKTime::eRunning;
    chain.UpdateChain(&rig.m_Clock);
    EXPECT_FALSE(SamePose(rig.Pose(), animated)) << "running and active: solved";
    // The solver's success is kept as a float, 1 for a target reached.
    EXPECT_EQ(chain.m_fLastResult, 1.0f);

    struct Case
    {
        char const* m_szName;
        void (*m_fpBreak)(CKIKChain&);
    };
    // Each case breaks one condition of IsUsable. The rig has bones 0 to 2 and joints 0 and 1, so
    // 3 and 2 are the first indices out of range.
    Case const cases[] = {
        {"a joint bone past the hierarchy", [](CKIKChain& c) { c.m_Joints[1].m_u32Bone = 3, c.m_Joints[1].m_pMatrix = nullptr; }},
        {"an end joint outside the joints", [](CKIKChain& c) { c.m_Configs[0].m_u8EndJoint = 2; }},
        {"a first joint after the end", [](CKIKChain& c) { c.m_Configs[0].m_u8FirstJoint = 1, c.m_Configs[0].m_u8EndJoint = 0; }},
        {"a base bone past the hierarchy", [](CKIKChain& c) { c.m_u32BaseBone = 3; }},
        {"no configuration", [](CKIKChain& c) { c.m_Configs.clear(); }},
    };
    for (Case const& c : cases)
    {
        SIKRig broken;
        c.m_fpBreak(broken.m_Chain);
        broken.m_Chain.SetIKReachMode(CKIKChain::eAnimationMode0, 0.5f, 1e-4f, 0.0f);
        broken.m_Chain.SetTarget(CVector3(2, 1, 0));
        broken.m_Chain.Activate(true);
        EXPECT_EQ(broken.m_Chain.m_u8Active, 0) << c.m_szName;
        std::vector<CQuaternion> const pose = broken.Pose();
        // Activate has just refused the chain, so the flag is forced on to show that UpdateChain
        // checks usability itself and does not rely on Activate having done so.
        broken.m_Chain.m_u8Active = 1;
        broken.m_Chain.UpdateChain(&broken.m_Clock);
        EXPECT_TRUE(SamePose(broken.Pose(), pose)) << c.m_szName;
        EXPECT_EQ(broken.m_Chain.GetDistanceEndEffectorToTarget(), 0.0f) << c.m_szName;
    }
}

TEST(CKIKChainTest, BoneConstraintsFindTheirJointByBone)
{
    SIKRig rig;
    CKIKChain& chain = rig.m_Chain;
    std::vector<CIKConfig> const before = chain.m_Configs;
    // These setters take bone numbers, not joint indices, and a bone that no joint drives changes
    // nothing.
    chain.SetBoneConstraint_X(0, -5, 5);  // the base bone: no joint
    chain.SetBoneConstraint_Y(7, -5, 5);
    for (size_t j = 0; j < 2; ++j)
    {
        // The 24 bytes are the six floats from m_fMinX to m_fMaxZ, which lie next to each other in
        // CJoint. The limit flags are not compared.
        EXPECT_EQ(std::memcmp(&chain.m_Configs[0].m_Joints[j].m_fMinX, &before[0].m_Joints[j].m_fMinX, 24), 0);
    }
    // Bone 2 belongs to joint 1 and bone 1 to joint 0, so a setter that took the number for a
    // joint index would write to the wrong place.
    chain.SetBoneConstraint_X(2, -5, 5);
    chain.SetBoneConstraint_Z(1, -7, 8);
    EXPECT_EQ(chain.GetJointByIndex(1)->m_fMinX, -5.0f);
    EXPECT_EQ(chain.GetJointByIndex(1)->m_fMaxX, 5.0f);
    EXPECT_EQ(chain.GetJointByIndex(0)->m_fMinZ, -7.0f);
    EXPECT_EQ(chain.GetJointByIndex(0)->m_fMaxZ, 8.0f);
    EXPECT_EQ(chain.GetJointByIndex(0)->m_fMaxX, 0.0f);
    EXPECT_EQ(chain.GetJointByIndex(2), nullptr);
    EXPECT_EQ(chain.GetBoneNumInHierarchy(1), 2u);
}

TEST(CKIKChainTest, OrientationAnglesOfTheFirstBoneTowardsTheTarget)
{
    SIKRig rig;
    CKIKChain& chain = rig.m_Chain;  // the first joint's bone at (1, 0, 0), facing +z
    struct Case
    {
        CVector3 m_vTarget;
        float m_fX, m_fY;
    };
    // Angles are measured from the pivot at (1, 0, 0), not from the origin. The last target is
    // offset by (5, 0, 1), and the arctangent of 5 / 1 is 78.69 degrees.
    Case const cases[] = {
        {{1, 0, 5}, 0, 0},     // straight ahead
        {{1, 5, 5}, -45, 0},   // above: negated
        {{1, -5, 5}, 45, 0},
        {{6, 0, 5}, 0, 45},    // towards +x
        {{-4, 0, 5}, 0, -45},
        {{6, 0, 1}, 0, 78.69f},
    };
    for (Case const& c : cases)
    {
        chain.SetTarget(c.m_vTarget);
        EXPECT_NEAR(chain.GetXAngleFromBone(), c.m_fX, 1e-2) << c.m_vTarget.x << " " << c.m_vTarget.y;
        EXPECT_NEAR(std::fabs(chain.GetYAngleFromBone()), std::fabs(c.m_fY), 1e-2) << c.m_vTarget.x;
        // The sign is checked apart from the size, and where 0 is expected the angle must not be
        // above it.
        EXPECT_EQ(chain.GetYAngleFromBone() > 0, c.m_fY > 0) << c.m_vTarget.x;
    }
    // Solved and clamped by joint 0's limits.
    chain.m_Configs[0].m_Joints[0].m_u8LimitX = 1;
    chain.m_Configs[0].m_Joints[0].m_fMinX = -20;
    chain.m_Configs[0].m_Joints[0].m_fMaxX = 20;
    chain.SetTarget(CVector3(1, 5, 5));
    // The X angle towards this target is -45, which the minimum raises to -20 before the rotation
    // is written to bone 1's key frame. Y is unlimited in this rig and is 0 here anyway.
    chain.IKSolverOrientation(CVector3(1, 5, 5));
    CVector3 euler;
    rig.m_Node.Rotation(1).QuatToEuler(&euler);
    EXPECT_NEAR(euler.x, -20.0f, 1e-3);
}

TEST(CKIKChainTest, TheFileFormRoundTripsAndBoundsItsCountsByTheBytesLeft)
{
    SIKRig rig;
    CKIKChain next;
    CKTestMemFile file;  // raw references: the objects' addresses
    uint8_t const u8Joints = 2, u8Configs = 2, u8Max = 17;
    uint32_t const u32Base = 0;
    KWriteReference(&file, &next);
    KWriteReference(&file, &rig.m_Node.m_Node);
    file.Write(&u8Joints, 1);
    file.Write(&u32Base, 4);
    file.Write(&u8Configs, 1);
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < 2; ++j)
        {
            // The values differ by joint and by configuration, so a field read from the wrong
            // place or the wrong record gives a wrong number below.
            uint8_t const au8Limits[3] = {1, 0, uint8_t(c)};
            float const afLimits[6] = {-10.0f * float(j + 1), 10, -20, 20, -30, float(c)};
            file.Write(au8Limits, 3);
            file.Write(afLimits, 24);
        }
        uint8_t const au8Joints[2] = {0, 1};
        float const afTail[4] = {0.5f + float(c), 1, 2, 3};
        file.Write(au8Joints, 2);
        file.Write(afTail, 16);
    }
    uint32_t const au32Bones[2] = {1, 2};
    file.Write(au32Bones, 8);
    file.Write(&u8Max, 1);
    kwn::Bytes const written = file.m_Bytes;
    // A joint takes 3 flag bytes and 6 floats, 27 in all, and a configuration adds 18 for two
    // indices, the effector length and the vector. The total is 175 bytes.
    EXPECT_EQ(written.size(), 8 + 8 + 1 + 4 + 1 + 2 * (27 * 2 + 18) + 4 * 2 + 1u);

    CKIKChain chain;
    // Set beforehand so that the check after loading proves that Load switches the chain off.
    chain.m_u8Active = 1;
    file.Seek(0, IKFile::eSeekBegin);
    ASSERT_EQ(chain.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.Tell(), int(written.size()));
    EXPECT_EQ(chain.m_u8Active, 0);
    EXPECT_EQ(chain.m_pNext, &next);
    EXPECT_EQ(chain.m_pHierarchy, rig.m_Node.m_Node.m_pHierarchy);
    EXPECT_EQ(chain.m_u8MaxIterations, 17);
    ASSERT_EQ(chain.m_Configs.size(), 2u);
    EXPECT_EQ(chain.m_Configs[1].m_fEffectorLength, 1.5f);
    EXPECT_EQ(chain.m_Configs[1].m_vVector.z, 3.0f);
    EXPECT_EQ(chain.GetJointByIndex(1)->m_fMinX, -20.0f);
    EXPECT_EQ(chain.GetJointByIndex(0)->m_u8LimitZ, 0);
    {
        // Every field of the first configuration's first joint, in its place.
        CJoint const* pJoint = chain.GetJointByIndex(0);
        EXPECT_EQ(pJoint->m_u8LimitX, 1);
        EXPECT_EQ(pJoint->m_u8LimitY, 0);
        EXPECT_EQ(pJoint->m_fMinX, -10.0f);
        EXPECT_EQ(pJoint->m_fMaxX, 10.0f);
        EXPECT_EQ(pJoint->m_fMinY, -20.0f);
        EXPECT_EQ(pJoint->m_fMaxY, 20.0f);
        EXPECT_EQ(pJoint->m_fMinZ, -30.0f);
        EXPECT_EQ(pJoint->m_fMaxZ, 0.0f);
        EXPECT_EQ(chain.m_Configs[1].m_Joints[0].m_u8LimitZ, 1);
        EXPECT_EQ(chain.m_Configs[1].m_Joints[0].m_fMaxZ, 1.0f);
        EXPECT_EQ(chain.m_Configs[0].m_u8FirstJoint, 0);
        EXPECT_EQ(chain.m_Configs[0].m_u8EndJoint, 1);
        EXPECT_EQ(chain.m_Configs[0].m_fEffectorLength, 0.5f);
        EXPECT_EQ(chain.m_Configs[0].m_vVector, CVector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(chain.GetBoneNumInHierarchy(0), 1u);
        EXPECT_EQ(chain.GetBoneNumInHierarchy(1), 2u);
    }
    // The file holds bone numbers only, so these pointers show that Load linked each joint to its
    // matrix and to its parent's, with the base bone standing as the parent of joint 0.
    EXPECT_EQ(chain.m_Joints[1].m_pMatrix, &rig.m_Node.m_Node.m_pHierarchy->matrices[2]);
    EXPECT_EQ(chain.m_Joints[1].m_pParentMatrix, &rig.m_Node.m_Node.m_pHierarchy->matrices[1]);
    EXPECT_EQ(chain.m_Joints[0].m_pParentMatrix, &rig.m_Node.m_Node.m_pHierarchy->matrices[0]);
    chain.Activate(true, 1);
    EXPECT_EQ(chain.m_u8CurrentConfig, 1);
    EXPECT_EQ(chain.GetJointByIndex(0)->m_u8LimitZ, 1);
    // An index past the configurations is ignored and the current one stays selected.
    chain.Activate(true, 2);
    EXPECT_EQ(chain.m_u8CurrentConfig, 1) << "no third configuration";
    EXPECT_TRUE(chain.IsKindOfClass(333) && chain.IsKindOfClass(269) && chain.IsKindOfClass(12));

    CKTestMemFile saved;
    ASSERT_EQ(chain.Save(&saved, eSerializationLevel), 1);
    // The chain is now active on configuration 1, yet the bytes match the original, so neither
    // state is part of the file.
    EXPECT_EQ(saved.m_Bytes, written);
    // Tries each proper prefix, from 0 to 174 bytes, on a chain that starts out loaded, so every
    // possible cut must be refused.
    for (size_t n = 0; n < written.size(); ++n)
    {
        CKTestMemFile cut(kwn::Bytes(written.begin(), written.begin() + long(n)));
        EXPECT_EQ(chain.Load(&cut, eSerializationLevel), 0) << n;
    }
    // The failed loads also dropped what the earlier successful one had filled in.
    EXPECT_TRUE(chain.m_Configs.empty() && chain.m_Joints.empty());
    // Initialize gives a chain without configurations a single one, but creates no joints.
    chain.Initialize();
    EXPECT_EQ(chain.m_Configs.size(), 1u);
    EXPECT_TRUE(chain.m_Joints.empty());
}

TEST(CKIKChainTest, ModesCarryTheirSolutionOrStepTowardsTheOrientation)
{
    // Reach, animation mode 1: the solution carries over to the next frame,
    // whatever the animation poses there.
    SIKRig rig;
    CKIKChain& chain = rig.m_Chain;
    chain.SetIKReachMode(CKIKChain::eAnimationMode1, 0.5f, 0.01f, 0.0f);
    chain.SetTarget(CVector3(2, 1, 0));
    chain.Activate(true);
    chain.UpdateChain(&rig.m_Clock);
    EXPECT_EQ(chain.m_fLastResult, 1.0f);
    EXPECT_GT(chain.m_uLastIterations, 0u);
    std::vector<CQuaternion> const solved = rig.Pose();
    // Both joints are put back to identity, as a new animation frame would do. If the chain
    // started from these key frames it would have to iterate again.
    rig.m_Node.Key(1)->rotation = CQuaternion();  // the next frame's animation
    rig.m_Node.Key(2)->rotation = CQuaternion();
    chain.UpdateChain(&rig.m_Clock);
    EXPECT_EQ(chain.m_uLastIterations, 0u) << "already there";
    EXPECT_TRUE(SamePose(rig.Pose(), solved));

    // Orientate: the first joint's Euler angles step by blend speed x 100 x dt.
    SIKRig turn;
    turn.m_Chain.SetIKOrientateMode(CKIKChain::eAnimationMode0, 1.0f);
    turn.m_Chain.SetTarget(CVector3(1, 5, 5));  // x = -45
    turn.m_Chain.Activate(true);
    // A step is 1 x 100 x 0.1 = 10 degrees. After -40 only 5 degrees remain, so the angle stops at
    // -45 instead of overshooting, and then holds.
    for (float fExpected : {-10.0f, -20.0f, -30.0f, -40.0f, -45.0f, -45.0f})
    {
        // The angle advances although the key frame is cleared each time, so its progress has to
        // be remembered by the chain and not read back from the bone.
        turn.m_Node.Key(1)->rotation = CQuaternion();  // each frame's animation faces ahead
        turn.m_Chain.UpdateChain(&turn.m_Clock);
        CVector3 euler;
        turn.m_Node.Rotation(1).QuatToEuler(&euler);
        EXPECT_NEAR(euler.x, fExpected, 1e-3);
        EXPECT_NEAR(euler.y, 0.0f, 1e-3);
    }

    // Aim at, animation mode 0: the bones start from the last finals and end in them.
    SIKRig aim;
    aim.m_Chain.SetIKAimAtMode(CKIKChain::eAnimationMode0, 0.0f, 100.0f);
    // The target is straight above the first pivot, so the chain has to swing a quarter turn away
    // from its rest direction along x.
    aim.m_Chain.SetTarget(CVector3(1, 3, 0));
    aim.m_Chain.Activate(true);
    aim.m_Node.Key(1)->rotation = AxisRotation(CVector3(0, 1, 0), 30.0f);  // overwritten by the finals
    aim.m_Chain.UpdateChain(&aim.m_Clock);
    EXPECT_EQ(aim.m_Chain.m_fLastResult, 1.0f);
    for (int j = 0; j < 2; ++j)
    {
        // Joint j is compared with bone j + 1, byte for byte, because the stored final and the key
        // frame must hold the very same rotation.
        EXPECT_EQ(std::memcmp(&aim.m_Chain.m_Joints[size_t(j)].m_qFinal, &aim.m_Node.Key(j + 1)->rotation, sizeof(CQuaternion)), 0);
    }
}
