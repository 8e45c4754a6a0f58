// The geometry animated component on a real scene: its animation held only
// while registered, its animated 3D object, and bone matrices read from the
// drawn pose, in model space and through the node's world matrix.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoCptGeometry.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qLocalAnimPose.h"

namespace
{
// A marker matrix: a turn about x by the angle, at the translation.
qCMatrix4 GeoAnimMarker(float a_fRadians, qCVec3 const& a_vAt)
{
    qCQuaternion q;
    q.SetFromEuler(qCVec3(a_fRadians, 0.0f, 0.0f));
    qCMatrix4 m;
    m.SetOrientation(q);
    m.SetRow(3, a_vAt);
    return m;
}

void GeoAnimExpectNear(qCMatrix4 const& a_mActual, qCMatrix4 const& a_mExpected)
{
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_NEAR(a_mActual.m_af[r][c], a_mExpected.m_af[r][c], 1e-5f) << "row " << r << " column " << c;
}

// The strip and its bend in a tree; the component on a placed owner in a scene.
class GeoAnimOnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oTree.WriteStrip("Strip.qgeo"));
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree.m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                          qSAnimationKeyFormat::Plain));
        m_oCpt.m_rrGeometry.Set("Models"_qs, "Strip.qgeo"_qs);
        m_oCpt.m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
        m_oOwner.AddExistingComponent(m_oCpt, "Geometry"_qs);
        m_oOwner.SetInitialPos(qCVec3(3.0f, 0.0f, -1.0f));
        m_qOwner.SetFromEuler(qCVec3(0.0f, 0.0f, 1.5707964f));
        m_oOwner.SetInitialRot(m_qOwner);
        m_oOwner.SetScene(&m_oScene);
    }
    void TearDown() override
    {
        if (m_oOwner.IsGameRegistered())
            m_oOwner.OnGameUnregister();
        m_oOwner.SetScene(nullptr);
    }

    qCMeshTestTree m_oTree;
    qCGameScene m_oScene;
    qCPosRotGo m_oOwner;
    qCGoCptGeometryAnim m_oCpt;
    qCQuaternion m_qOwner;
};
}   // namespace

TEST_F(GeoAnimOnScene, AnimationAndAnimatedObjectOnlyWhileRegistered)
{
    EXPECT_EQ(m_oCpt.GetAnim3dObject(), nullptr);
    m_oOwner.OnGameRegister();
    ASSERT_NE(m_oCpt.m_rrGeometry.GetResource(), nullptr);
    EXPECT_EQ(m_oCpt.GetMeshCount(), 1u);
    ASSERT_NE(m_oCpt.m_rrAnimation.GetResource(), nullptr);
    EXPECT_FLOAT_EQ(m_oCpt.m_rrAnimation.GetResource()->m_fDuration, 1.0f);
    ASSERT_NE(m_oCpt.GetAnim3dObject(), nullptr);
    EXPECT_EQ(m_oCpt.GrabAnim3dObject(), m_oCpt.GetGraphic3dObject());
    EXPECT_EQ(m_oCpt.GetAnim3dObject()->m_pSkeleton->GetBoneCount(), 3u);
    m_oOwner.OnGameUnregister();
    EXPECT_EQ(m_oCpt.m_rrAnimation.GetResource(), nullptr);
    EXPECT_EQ(m_oCpt.GetAnim3dObject(), nullptr);
    EXPECT_STREQ(m_oCpt.m_rrAnimation.m_sStreamId.m_sz, "Bend.qanm") << "the reference stays";

    // A geometry without bones gives no animated object.
    ASSERT_TRUE(m_oTree.WriteSquare("Square.qgeo", 1.0f));
    m_oCpt.m_rrGeometry.Set("Models"_qs, "Square.qgeo"_qs);
    m_oOwner.OnGameRegister();
    EXPECT_NE(m_oCpt.GetGraphic3dObject(), nullptr);
    EXPECT_EQ(m_oCpt.GetAnim3dObject(), nullptr);
    qCMatrix4 m = GeoAnimMarker(0.5f, qCVec3(7.0f, 7.0f, 7.0f));
    EXPECT_FALSE(m_oCpt.ComputeBoneMatrixLocal("Mid"_qs, m));
    GeoAnimExpectNear(m, GeoAnimMarker(0.5f, qCVec3(7.0f, 7.0f, 7.0f)));
}

// The drawn pose: the lent one while set, else the object's own. A bone the
// skeleton lacks, or one past the pose's matrices, leaves the output alone.
TEST_F(GeoAnimOnScene, BoneMatrixLocalReadsTheDrawnPose)
{
    m_oOwner.OnGameRegister();
    qCAnimGraphic3dObject* const pObject = m_oCpt.GrabAnim3dObject();
    ASSERT_NE(pObject, nullptr);
    qCWorldAnimPose oOwn, oLent, oShort;
    for (unsigned int u = 0; u < 3; ++u)
    {
        oOwn.m_vMatrices.AddParam(GeoAnimMarker(0.1f * float(u + 1), qCVec3(float(u), 1.0f, 0.0f)));
        oLent.m_vMatrices.AddParam(GeoAnimMarker(-0.2f * float(u + 1), qCVec3(0.0f, float(u), 5.0f)));
    }
    oShort.m_vMatrices.AddParam(GeoAnimMarker(0.3f, qCVec3(9.0f, 9.0f, 9.0f)));
    pObject->m_oWorldPose.m_vMatrices = oOwn.m_vMatrices;

    qCMatrix4 const mUntouched = GeoAnimMarker(1.0f, qCVec3(-4.0f, -4.0f, -4.0f));
    struct qSCase
    {
        char const* szWhat;
        qCWorldAnimPose const* pLent;
        char const* szBone;
        qCWorldAnimPose const* pExpectedPose;   // null: false, output untouched
        unsigned int uIndex;
    };
    for (qSCase const c : {qSCase{"own pose, Mid", nullptr, "Mid", &oOwn, 1}, qSCase{"own pose, Root", nullptr, "Root", &oOwn, 0},
                           qSCase{"lent pose, Tip", &oLent, "Tip", &oLent, 2}, qSCase{"missing bone", nullptr, "Tail", nullptr, 0},
                           qSCase{"empty name", &oLent, "", nullptr, 0}, qSCase{"past the pose", &oShort, "Tip", nullptr, 0},
                           qSCase{"within the short pose", &oShort, "Root", &oShort, 0}})
    {
        SCOPED_TRACE(c.szWhat);
        if (c.pLent)
            pObject->UpdateManualWorldPose(*c.pLent);
        else
            pObject->ClearManualPose();
        qCMatrix4 m = mUntouched;
        EXPECT_EQ(m_oCpt.ComputeBoneMatrixLocal(qCTStr<char>(c.szBone), m), c.pExpectedPose != nullptr);
        GeoAnimExpectNear(m, c.pExpectedPose ? c.pExpectedPose->m_vMatrices[c.uIndex] : mUntouched);
    }
    pObject->ClearManualPose();
}

// Unregistered: no node, false. Registered: the bone's matrix followed by the
// node's world transform (the owner's initial place and turn).
TEST_F(GeoAnimOnScene, BoneMatrixInWorldGoesThroughTheNode)
{
    qCMatrix4 const mUntouched = GeoAnimMarker(1.0f, qCVec3(-4.0f, -4.0f, -4.0f));
    qCMatrix4 m = mUntouched;
    EXPECT_FALSE(m_oCpt.ComputeBoneMatrixInWorld("Mid"_qs, m));
    GeoAnimExpectNear(m, mUntouched);

    m_oOwner.OnGameRegister();
    qCAnimGraphic3dObject* const pObject = m_oCpt.GrabAnim3dObject();
    ASSERT_NE(pObject, nullptr);
    qCMatrix4 const mBone = GeoAnimMarker(0.4f, qCVec3(0.5f, 1.0f, 0.25f));
    qCWorldAnimPose oPose;
    for (unsigned int u = 0; u < 3; ++u)
        oPose.m_vMatrices.AddParam(u == 1 ? mBone : qCMatrix4::Identity);
    pObject->UpdateManualWorldPose(oPose);
    m_oCpt.GetNode()->ForceUpdateWorldTransformRec();

    // Each bone row turned by the owner, the translation placed by it too.
    qCMatrix4 mExpected;
    for (unsigned int r = 0; r < 3; ++r)
        mExpected.SetRow(r, m_qOwner.TransformVector(mBone.GetRow(r)));
    mExpected.SetRow(3, m_qOwner.TransformVector(mBone.GetRow(3)) + qCVec3(3.0f, 0.0f, -1.0f));
    ASSERT_TRUE(m_oCpt.ComputeBoneMatrixInWorld("Mid"_qs, m));
    GeoAnimExpectNear(m, mExpected);
    m = mUntouched;
    EXPECT_FALSE(m_oCpt.ComputeBoneMatrixInWorld("Tail"_qs, m));
    GeoAnimExpectNear(m, mUntouched);
    pObject->ClearManualPose();
}
