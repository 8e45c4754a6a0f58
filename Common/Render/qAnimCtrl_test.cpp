// The bone controllers: the fixed offset from the parent, the wobble about
// the bind pose, the aim at a target, with and without an owner, and bones
// outside the skeleton or the pose.
#include "Common/Render/qAnimCtrl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimRig_testutil.h"

namespace
{
class qCBoneCtrlTestOwner : public qIBoneCtrlOwner
{
public:
    qCVec3 GetBoneCtrlOffset() const override { return m_vOffset; }
    qCMatrix4 const& GetBoneCtrlWorldMatrix() const override { return m_mWorld; }
    qCVec3 m_vOffset{0.0f, 0.0f, 0.0f};
    qCMatrix4 m_mWorld = qCMatrix4::Identity;
};

void ExpectMatrix(qCMatrix4 const& a_m, qCMatrix4 const& a_mExpected)
{
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_NEAR(a_m.m_af[r][c], a_mExpected.m_af[r][c], 1e-5f) << r << "," << c;
}

qCMatrix4 Rows(qCVec3 const& a_vX, qCVec3 const& a_vY, qCVec3 const& a_vZ, qCVec3 const& a_vT)
{
    qCMatrix4 m;
    m.SetRow(0, a_vX);
    m.SetRow(1, a_vY);
    m.SetRow(2, a_vZ);
    m.SetRow(3, a_vT);
    return m;
}

// Root at the origin, "arm" one up, "hand" one along x from it.
qCTResourcePtr<qCSkeleton> Rig()
{
    return qAnimRigSkeleton({{"root", qCBone::c_uNone, {0.0f, 0.0f, 0.0f}},
                             {"arm", 0, {0.0f, 1.0f, 0.0f}},
                             {"hand", 1, {1.0f, 0.0f, 0.0f}}});
}
} // namespace

TEST(qCFixedBoneCtrl, TheParentsPlacePlusTheOwnersOffsetWithoutRotation)
{
    qCMatrix4 aPose[3];
    aPose[1] = Rows({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {3.0f, 4.0f, 5.0f});
    aPose[2] = Rows({2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {9.0f, 9.0f, 9.0f});
    qCTBuffer<qCMatrix4> const oPose(aPose, 3);
    qCFixedBoneCtrl o;
    o.m_pSkeleton = Rig();
    o.m_uBone = 2;
    EXPECT_FALSE(o.IsLocal());
    EXPECT_FALSE(o.PrecomputeWorldMatrix());
    // No owner: no offset.
    ExpectMatrix(o.GetMatrix(oPose), Rows(qCVec3::UnitX, qCVec3::UnitY, qCVec3::UnitZ, {3.0f, 4.0f, 5.0f}));
    qCBoneCtrlTestOwner oOwner;
    oOwner.m_vOffset = qCVec3(0.5f, 0.0f, -1.0f);
    o.m_pOwner = &oOwner;
    ExpectMatrix(o.GetMatrix(oPose), Rows(qCVec3::UnitX, qCVec3::UnitY, qCVec3::UnitZ, {3.5f, 4.0f, 4.0f}));
    // A root bone, a bone past the skeleton, a parent past the pose: unchanged.
    qCMatrix4 const mKept = o.m_mMatrix;
    for (unsigned int uBone : {0u, 3u})
    {
        o.m_uBone = uBone;
        ExpectMatrix(o.GetMatrix(oPose), mKept);
    }
    o.m_uBone = 2;
    ExpectMatrix(o.GetMatrix(qCTBuffer<qCMatrix4>(aPose, 1)), mKept);
}

TEST(qCRotateBoneCtrl, WobblesAboutZBeforeTheBindPose)
{
    qCRotateBoneCtrl o;
    o.m_pSkeleton = Rig();
    o.m_uBone = 2;
    EXPECT_TRUE(o.IsLocal());
    qCTBuffer<qCMatrix4> const oNoPose;
    struct Row
    {
        float fTime;
        float fAngle;
    } const aRows[] = {{0.0f, 0.3f}, {0.1f, 0.3f * std::cos(1.5f)}, {float(M_PI) / 15.0f, -0.3f}};
    for (Row const& r : aRows)
    {
        qSTime t;
        t.m_fDelta = 123.0f;                // the delta is not what counts
        t.m_fTime = r.fTime;
        o.Update(t);
        float const s = std::sin(r.fAngle), c = std::cos(r.fAngle);
        // The turn, then the hand's bind translation (1, 0, 0).
        ExpectMatrix(o.GetMatrix(oNoPose), Rows({c, s, 0.0f}, {-s, c, 0.0f}, qCVec3::UnitZ, {1.0f, 0.0f, 0.0f}));
    }
}

TEST(qCBoneCtrlLookAt, TurnsThePoseToTheTargetAndKeepsItOnTheBone)
{
    qCMatrix4 aPose[2];
    aPose[1].SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    qCTBuffer<qCMatrix4> const oPose(aPose, 2);
    qCBoneCtrlLookAt o;
    o.m_uBone = 1;
    EXPECT_FALSE(o.IsLocal());
    EXPECT_TRUE(o.PrecomputeWorldMatrix());
    // A target along +x from the bone: the rotation facing +x with +y up, the
    // translation kept.
    o.m_vTarget = qCVec3(5.0f, 2.0f, 3.0f);
    qCMatrix4 mExpected;
    mExpected.SetOrientation(qCQuaternion::FromAtAndUp(qCVec3::UnitX, qCVec3::UnitY));
    mExpected.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    ExpectMatrix(o.GetMatrix(oPose), mExpected);
    EXPECT_NEAR(o.m_mMatrix.GetRow(2).m_fX, 1.0f, 1e-6f);   // the at row points at the target

    // The owner's frame: moved by (10, 0, 0), the same world target is now behind.
    qCBoneCtrlTestOwner oOwner;
    oOwner.m_mWorld.SetRow(3, qCVec3(10.0f, 0.0f, 0.0f));
    o.m_pOwner = &oOwner;
    EXPECT_NEAR(o.GetMatrix(oPose).GetRow(2).m_fX, -1.0f, 1e-6f);

    // A target on the bone keeps the pose's rotation.
    aPose[1] = Rows({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 2.0f, 3.0f});
    o.m_pOwner = nullptr;
    o.m_vTarget = qCVec3(1.0f, 2.0f, 3.0f);
    ExpectMatrix(o.GetMatrix(oPose), aPose[1]);
    // An owner matrix without inverse keeps it too; a bone past the pose leaves the matrix.
    oOwner.m_mWorld = Rows(qCVec3::Null, qCVec3::Null, qCVec3::Null, qCVec3::Null);
    o.m_pOwner = &oOwner;
    o.m_vTarget = qCVec3(5.0f, 2.0f, 3.0f);
    ExpectMatrix(o.GetMatrix(oPose), aPose[1]);
    o.m_uBone = 2;
    ExpectMatrix(o.GetMatrix(oPose), aPose[1]);
}
