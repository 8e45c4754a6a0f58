/*
 * Checks the camera and its modifiers from three sides: the geometry they compute, their
 * registration and copying through reflection, and their stored form. View and projection matrices
 * are compared with glm's, while frustum, fade, shake and debug-drawing results are compared with
 * values worked out by hand or with the same noise function. Modifiers are driven either through a
 * root's Update, which tests fading and removal, or by a direct Apply, which tests the blend
 * alone. The serialization tests save and reload in text and binary, then cut the data or make the
 * serializer fail at a chosen value. The reflection tests depend on the start-up environment
 * registered below, which gtest sets up before it runs the tests.
 */
#include "Common/Basis/qCamera.h"

#include "Common/Kernel/qGlobalFunction_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qMathSerialize_testutil.h"
#include "Common/Math/qPerlinNoise.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <string>

qIMPLEMENT_CLASS(qCMathSerTestHolder);

namespace
{
// The camera classes are reflected: the start-up phases build their meta-classes.
testing::Environment* const s_pStartUp = testing::AddGlobalTestEnvironment(new qCUtilitiesStartUp);

// glm stores columns of column-vector matrices: the same 16 floats as our
// rows of row-vector matrices.
void ExpectSameFloats(qCMatrix4 const& a_m, glm::mat4 const& a_g, char const* a_szWhat)
{
    float const* const pfG = glm::value_ptr(a_g);
    // The tolerance is absolute for entries up to 1 in size and relative above that: an expected
    // 0.5 may be off by 2e-4, an expected 100 by 2e-2. Translation and depth terms get large
    // enough to need the relative part.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a_m.m_af[i / 4][i % 4], pfG[i], 2e-4f * std::max(1.0f, std::fabs(pfG[i]))) << a_szWhat << " " << i;
}

glm::vec3 G(qCVec3 const& a_v)
{
    return {a_v.m_fX, a_v.m_fY, a_v.m_fZ};
}
} // namespace

TEST(qCCamera, MatricesMatchTheReferenceLookAtAndPerspective)
{
    // The rows vary one difficulty each: an oblique view, a square viewport straight down -Z, a 90
    // degree field of view off the origin, and an up vector along Z instead of Y. In the last row
    // the view direction is (0, 3, 1), so that up is still not parallel to it.
    struct Case
    {
        qCVec3 m_vPos, m_vTarget, m_vUp;
        float m_fFov, m_fNear, m_fFar;
        qCUInt2 m_vViewport;
    } const aCases[] = {
        {{100, 30, 80}, {0, 0, 0}, {0, 1, 0}, 70, 0.1f, 5000, {1280, 720}},
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}, 45, 1, 100, {800, 800}},
        {{-3, 2, 1}, {4, -1, 7}, {0, 1, 0}, 90, 0.5f, 50, {1024, 768}},
        {{1, 2, 3}, {1, 5, 4}, {0, 0, 1}, 60, 0.2f, 300, {640, 480}},
    };
    for (Case const& c : aCases)
    {
        qCCamera oCamera;
        oCamera.SetPos(c.m_vPos);
        // The position has to be set first, because passing true measures the distance to the
        // target from the current position.
        oCamera.SetLookAt(c.m_vTarget, true);
        oCamera.SetRequiredUp(c.m_vUp);
        oCamera.SetHeightFovInDegree(c.m_fFov);
        oCamera.SetNear(c.m_fNear);
        oCamera.SetFar(c.m_fFar);
        qCMatrix4 mView, mProjection, mViewProjection;
        oCamera.ComputeViewMatrix(mView);
        oCamera.ComputeProjectionMatrix(c.m_vViewport, mProjection, false, false);
        oCamera.ComputeViewProjectionMatrix(c.m_vViewport, mViewProjection, false, false);
        glm::mat4 const gView = glm::lookAtRH(G(c.m_vPos), G(c.m_vTarget), G(c.m_vUp));
        // The NO variant maps depth to -1..1, which is the camera's own range; glm's ZO variant
        // would differ in the third column of our matrix. glm takes radians, the camera degrees.
        glm::mat4 const gProjection =
            glm::perspectiveRH_NO(glm::radians(c.m_fFov), float(c.m_vViewport.m_uX) / float(c.m_vViewport.m_uY),
                                  c.m_fNear, c.m_fFar);
        ExpectSameFloats(mView, gView, "view");
        ExpectSameFloats(mProjection, gProjection, "projection");
        // glm multiplies column vectors, so the view stands on the right. Transposed, that is view
        // times projection for row vectors, and the two storage orders cancel the transposition.
        ExpectSameFloats(mViewProjection, gProjection * gView, "view-projection");
    }
}

TEST(qCCamera, EdgeCases)
{
    // The steps below share this one camera, so each starts from what the ones before it left: the
    // position set first is still in use when the view is turned downwards, and the fog stays on
    // once enabled.
    qCCamera oCamera;
    // Position equal to the target: identity rotation placed at the position.
    oCamera.SetPos({1, 2, 3});
    oCamera.SetLookAt({1, 2, 3}, true);
    // The measured distance is 0 here, and the floor of 1e-7 keeps it above zero for whatever
    // divides by it.
    EXPECT_FLOAT_EQ(oCamera.m_fDistanceToTarget, 1e-7f);
    qCMatrix4 mWorld;
    oCamera.ComputeInvertedViewMatrix(mWorld);
    EXPECT_EQ(mWorld.GetRow(0), qCVec3::UnitX);
    EXPECT_EQ(mWorld.GetRow(2), qCVec3::UnitZ);
    EXPECT_EQ(mWorld.GetTranslation(), qCVec3(1, 2, 3));
    // Looking straight down: the flat direction is X.
    oCamera.SetLookAt({1, -5, 3}, true);
    // The position is still (1, 2, 3), so the direction is (0, -7, 0). Its horizontal part has
    // length 0 and cannot be normalised, hence the fixed fallback.
    EXPECT_EQ(oCamera.GetAtDirFlat(), qCVec3::UnitX);
    // No aspect override on 1280 x 720; a minimised (zero-height) viewport counts as 1.
    oCamera.SetLookAt({0, 0, 0}, true);
    qCMatrix4 mWide, mSquare, mMinimised;
    oCamera.ComputeProjectionMatrix({1280, 720}, mWide, false, false);
    oCamera.ComputeProjectionMatrix({720, 720}, mSquare, false, false);
    // Width over height would divide by zero here; with the aspect taken as 1 the result must
    // equal the square viewport's exactly.
    oCamera.ComputeProjectionMatrix({1280, 0}, mMinimised, false, false);
    // The first diagonal entry is cot(fov / 2) / aspect, so with the same field of view the square
    // to wide ratio is the wide aspect itself, 1280 / 720 = 1.7778.
    EXPECT_NEAR(mSquare.m_af[0][0] / mWide.m_af[0][0], 1.7777778f, 1e-5f);
    EXPECT_EQ(mMinimised.m_af[0][0], mSquare.m_af[0][0]);
    EXPECT_TRUE(std::isfinite(mMinimised.m_af[0][0]));
    // The fog end shortens the far distance only when asked and enabled.
    oCamera.m_oFog.m_bEnabled = true;
    // Both distances are defaults: the fog ends at 400 and the far plane is at 5000, and the
    // smaller one wins.
    EXPECT_EQ(oCamera.GetBestFarUsingFog(), 400.0f);
    // A forced matrix is the view until the position is set again.
    qCMatrix4 mForced;
    // With row vectors the translation sits in the last row, which is what GetTranslation is
    // compared with below.
    mForced.SetRow(3, {5, 6, 7});
    oCamera.SetForcedMatrix(mForced);
    qCMatrix4 mView;
    oCamera.ComputeViewMatrix(mView);
    EXPECT_EQ(mView.GetTranslation(), qCVec3(5, 6, 7));
    oCamera.SetPos({0, 0, 10});
    EXPECT_FALSE(oCamera.m_bForced);
}

// The frustum's near plane is where the camera's near distance is: a point
// just beyond it is inside, one just before it outside.
TEST(qCCamera, TheFrustumsNearPlaneIsAtTheNearDistance)
{
    // From the origin looking down -Z, a point's depth is simply -z, so the near and far distances
    // can be read directly off the test points.
    qCCamera oCamera;
    oCamera.SetPos({0, 0, 0});
    oCamera.SetLookAt({0, 0, -1}, true);
    oCamera.SetNear(1.0f);
    oCamera.SetFar(100.0f);
    qCFrustum oFrustum;
    oCamera.ComputeFrustum(oFrustum, {800, 600});
    // The plane normals point outwards: a point is outside as soon as its projection on one normal
    // exceeds that plane's distance. The 1e-5 of slack counts points on a plane as inside despite
    // rounding.
    auto const pfInside = [&](qCVec3 const& p) {
        for (qCPlane const& roPlane : oFrustum.m_aPlanes)
            if (roPlane.m_v3Normal.Dot(p) > roPlane.m_fDistance + 1e-5f)
                return false;
        return true;
    };
    // This point tells the depth conventions apart. A near plane taken at depth 0 of a -1..1
    // projection would lie at 2 * 1 * 100 / (1 + 100) = 1.98, and a point at 1.2 would wrongly
    // fall outside.
    EXPECT_TRUE(pfInside({0, 0, -1.2f}));
    EXPECT_FALSE(pfInside({0, 0, -0.8f}));
    EXPECT_TRUE(pfInside({0, 0, -99.0f}));
    EXPECT_FALSE(pfInside({0, 0, -101.0f}));
}

TEST(qCCameraModifier, LinearFadesInAndOutAndIsDroppedWhenOut)
{
    qCCamera oCamera;
    // A plain modifier's Apply does nothing, so it can serve as the root that passes time and
    // weight down to its children.
    qCCameraModifier oRoot;
    qCDecalCameraModifier oDecal;
    oDecal.m_eMode = qECameraTransitionMode::Linear;
    oDecal.m_fDuration = 0.5f;
    oDecal.Start(oRoot, false);
    qSTime t;
    // A step of 0.25 s is half of the 0.5 s duration, so the linear weight goes 0.5, 1 on the way
    // in and 0.5, 0 on the way out.
    t.m_fDelta = 0.25f;
    oRoot.Update(t, oCamera, 1.0f);
    EXPECT_FLOAT_EQ(oDecal.m_fWeight, 0.5f);
    oRoot.Update(t, oCamera, 1.0f);
    EXPECT_FLOAT_EQ(oDecal.m_fWeight, 1.0f);
    // Without the at-once flag, stopping just reverses the fade. The modifier stays in the tree
    // and keeps being applied with a shrinking weight until an update brings it to 0.
    oDecal.StopAndRemove(false);
    oRoot.Update(t, oCamera, 1.0f);
    EXPECT_FLOAT_EQ(oDecal.m_fWeight, 0.5f);
    EXPECT_TRUE(oRoot.HasModifier(oDecal));
    oRoot.Update(t, oCamera, 1.0f);
    EXPECT_FLOAT_EQ(oDecal.m_fWeight, 0.0f);
    EXPECT_FALSE(oRoot.HasModifier(oDecal));  // removed in the update that brought it to 0
}

TEST(qCCameraModifier, NoneNeverFadesAndAChildUnderAWeightZeroParentAdvancesUnapplied)
{
    qCCamera oCamera;
    qCCameraModifier oRoot, oSilent;
    qCDecalCameraModifier oNone, oChild;
    oNone.m_vOffset = {1, 0, 0};
    oNone.Start(oRoot, false);
    oNone.StopAndRemove(false);
    qSTime t;
    t.m_fDelta = 0.1f;
    oRoot.Update(t, oCamera, 1.0f);
    // Without a transition the weight is 1 even though the modifier was started not fully in and
    // then stopped. Removal therefore cannot be judged by the weight: it goes by the transition
    // time.
    EXPECT_EQ(oNone.m_fWeight, 1.0f);
    EXPECT_FALSE(oRoot.HasModifier(oNone));  // its time was already 0
    // Under a parent of weight 0.
    oSilent.m_fWeight = 0.0f;
    oChild.m_vOffset = {0, 1, 0};
    oChild.m_eMode = qECameraTransitionMode::EaseIn;
    oChild.m_fDuration = 1.0f;
    oChild.Start(oSilent, false);
    // The offset of (0, 1, 0) would show in the camera if the child were applied. The weight
    // handed down is 1 x 0, so it must not be, whatever the child's own weight.
    qCVec3 const vBefore = oCamera.m_vPos;
    oSilent.Update(t, oCamera, 1.0f);
    EXPECT_EQ(oCamera.m_vPos, vBefore);
    EXPECT_FLOAT_EQ(oChild.m_fTime, 0.1f);
    // Ease-in follows 1 - cos(x * pi / 2), with x the elapsed share of the duration. At x = 0.1
    // that is about 0.0123, well below the 0.1 a linear fade would give.
    EXPECT_NEAR(oChild.m_fWeight, 1.0f - std::cos(0.1f * 3.14159265f / 2), 1e-6f);
}

TEST(qCCameraModifier, EachKindAppliesByItsWeight)
{
    for (float w : {0.5f, 1.0f})
    {
        qCCamera oCamera;
        oCamera.SetPos({0, 0, 0});
        oCamera.SetLookAt({0, 0, -10}, true);
        qCPositionCameraModifier oPosition;
        oPosition.m_vPos = {10, 0, 0};
        oPosition.m_vTarget = {10, 0, -10};
        oPosition.m_fFovY = 30;
        // Apply is called directly, so w is the whole blend factor; the modifier's own weight and
        // transition, which Update would bring in, play no part. At w = 0.5 the position reaches X
        // = 5 and the field of view 50.
        oPosition.Apply(qSTime(), oCamera, w);
        EXPECT_FLOAT_EQ(oCamera.m_vPos.m_fX, 10 * w);
        EXPECT_FLOAT_EQ(oCamera.m_fFovY, 70 + (30 - 70) * w);
        qCNearFarCameraModifier oNearFar;
        oNearFar.m_oNearFar.m_fMin = 1.1f;
        oNearFar.m_oNearFar.m_fMax = 1000;
        oNearFar.Apply(qSTime(), oCamera, w);
        // Both distances move from the camera's defaults toward the interval: at half weight near
        // is 0.6 and far is 3000.
        EXPECT_FLOAT_EQ(oCamera.m_fNear, 0.1f + (1.1f - 0.1f) * w);
        EXPECT_FLOAT_EQ(oCamera.m_fFar, 5000 + (1000 - 5000) * w);
        qCFogCameraModifier oFog;
        oFog.m_oFogNearFar = qCFloatInterval();
        oFog.m_oFogNearFar.m_fMin = 0;
        oFog.m_oFogNearFar.m_fMax = 100;
        oFog.m_cFogColor = qCColor(0, 0, 0, 1);
        oFog.Apply(qSTime(), oCamera, w);
        // The switch cannot be blended, so the fog is already on at half weight, while its end
        // (250 at w = 0.5) and its colour move gradually.
        EXPECT_TRUE(oCamera.m_oFog.m_bEnabled);
        EXPECT_FLOAT_EQ(oCamera.m_oFog.m_fFar, 400 + (100 - 400) * w);
        EXPECT_FLOAT_EQ(oCamera.m_oFog.m_cColor.m_fR, 1 - w);
        qCDecalCameraModifier oDecal;
        oDecal.m_vOffset = {0, 4, 0};
        // The position modifier above has already moved the target, so the decal's shift is
        // measured from the value just before its Apply.
        qCVec3 const vTarget = oCamera.m_vTarget;
        oDecal.Apply(qSTime(), oCamera, w);
        EXPECT_FLOAT_EQ(oCamera.m_vTarget.m_fY, vTarget.m_fY + 4 * w);
    }
}

// Each axis of the shake alone, at a frequency of 0 so that the noise is read
// at the axis's fixed phase; the camera looks down -Z from (0, 0, 10).
TEST(qCCameraModifier, NoiseMovesAlongTheCameraAxesAndTurnsAboutThePosition)
{
    // The expected values come from the same noise function that drives the shake. What is tested
    // is thus which phase and amplitude each axis uses, not the noise itself.
    auto const N = [](float a_f) { return qCPerlinNoise1d::InterpolatedNoise25(a_f); };
    qSTime t;
    t.m_fTime = 3.0f;
    auto const MakeCamera = []
    {
        // Apply changes the camera in place, so each check takes a fresh one. In this pose the
        // camera's own axes coincide with the world axes, and offsets along them can be compared
        // with world coordinates directly.
        qCCamera oCamera;
        oCamera.SetPos({0, 0, 10});
        oCamera.SetLookAt({0, 0, 0}, true);
        return oCamera;
    };
    for (float w : {0.5f, 1.0f})
    {
        SCOPED_TRACE(w);
        // Position: X, Y, Z of the camera's frame at phases 50, 0 and 10.
        qCNoiseCameraModifier oMove;
        oMove.m_vPosAmplitude = {2, 3, 4};
        qCCamera oCamera = MakeCamera();
        oMove.Apply(t, oCamera, w);
        qCVec3 const vOffset = qCVec3(N(50) * 2, N(0) * 3, N(10) * 4) * w;
        EXPECT_NEAR(oCamera.m_vPos.m_fX, vOffset.m_fX, 1e-5f);
        EXPECT_NEAR(oCamera.m_vPos.m_fY, vOffset.m_fY, 1e-5f);
        EXPECT_NEAR(oCamera.m_vPos.m_fZ, 10 + vOffset.m_fZ, 1e-5f);
        // The target shifts by the same offset as the position, so a position shake does not turn
        // the view.
        EXPECT_NEAR(oCamera.m_vTarget.m_fX, vOffset.m_fX, 1e-5f);
        EXPECT_NEAR(oCamera.m_vTarget.m_fZ, vOffset.m_fZ, 1e-5f);
        EXPECT_EQ(oCamera.m_vRequiredUp, qCVec3(0, 1, 0));

        // Yaw at phase 50 turns the target about the position, keeping its distance.
        qCNoiseCameraModifier oYaw;
        oYaw.m_vRotAmplitude = {0, 1, 0};
        oYaw.m_vRotFrequency = {5, 0, 7};   // no amplitude on those axes: no effect
        oCamera = MakeCamera();
        oYaw.Apply(t, oCamera, w);
        // The yaw reads the noise at phase 50, as the X movement does, with amplitude 1, so this
        // is the angle in radians.
        float const fYaw = N(50) * w;
        qCVec3 const vDir = oCamera.m_vTarget - oCamera.m_vPos;
        EXPECT_NEAR(vDir.GetNorm(), 10.0f, 1e-4f);
        // Turning (0, 0, -1) by the yaw about Y gives (-sin, 0, -cos), a heading of minus the yaw.
        // Sending both sides through atan2 wraps them alike, so no angle differs by a full turn.
        EXPECT_NEAR(std::atan2(vDir.m_fX, -vDir.m_fZ), std::atan2(std::sin(-fYaw), std::cos(fYaw)), 1e-5f);
        EXPECT_NEAR(vDir.m_fY, 0.0f, 1e-5f);
        EXPECT_EQ(oCamera.m_vRequiredUp, qCVec3(0, 1, 0));

        // Roll at phase 131 turns the up vector about the view direction.
        qCNoiseCameraModifier oRoll;
        oRoll.m_vRotAmplitude = {0, 0, 1};
        oCamera = MakeCamera();
        oRoll.Apply(t, oCamera, w);
        float const fRoll = N(131) * w;
        qCVec3 const vUp = oCamera.m_vRequiredUp;
        EXPECT_NEAR(vUp.GetNorm(), 1.0f, 1e-5f);
        // The rolled up vector is the old one times the cosine, plus a sideways part times the
        // sine. Up cross direction is (0, 1, 0) x (0, 0, -1) = (-1, 0, 0), and its negative makes
        // a positive roll lean toward +X.
        EXPECT_NEAR(vUp.m_fY, std::cos(fRoll), 1e-5f);
        EXPECT_NEAR(vUp.m_fX, std::sin(fRoll), 1e-5f);   // - normalize(up x dir) sin, with dir = -Z
        EXPECT_NEAR(vUp.m_fZ, 0.0f, 1e-5f);
    }

    // An up along the view has no plane to roll in: it is kept as it was.
    qCNoiseCameraModifier oRoll;
    oRoll.m_vRotAmplitude = {0, 0, 1};
    qCCamera oCamera = MakeCamera();
    // The view direction is (0, 0, -1), so its cross product with this up is zero and normalising
    // it would give no usable axis.
    oCamera.SetRequiredUp({0, 0, 1});
    oRoll.Apply(t, oCamera, 1.0f);
    EXPECT_EQ(oCamera.m_vRequiredUp, qCVec3(0, 0, 1));

    // The frame time's total seconds drive the noise.
    qCNoiseCameraModifier oTimed;
    oTimed.m_vPosAmplitude = {1, 0, 0};
    oTimed.m_vPosFrequency = {0.5f, 0, 0};
    oCamera = MakeCamera();
    oTimed.Apply(t, oCamera, 1.0f);
    // The noise argument is frequency times seconds plus the axis's phase: 0.5 * 3 + 50 = 51.5.
    EXPECT_NEAR(oCamera.m_vPos.m_fX, N(0.5f * 3.0f + 50), 1e-5f);
}

TEST(qCCameraModifier, TheNoiseStoresItsFourVectorsUnnamed)
{
    using namespace qMathSerTest;
    // The twelve values all differ, so a swapped vector or component would show up in the stored
    // words.
    qCNoiseCameraModifier oSaved;
    oSaved.m_vPosAmplitude = {1, 2, 3};
    oSaved.m_vPosFrequency = {4, 5, 6};
    oSaved.m_vRotAmplitude = {0.25f, 0.5f, 0.75f};
    oSaved.m_vRotFrequency = {7, 8, 9};
    std::string const sBinary = _Save(oSaved, true);
    std::string const sWords = qSWords().F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).F32(0.25f).F32(0.5f).F32(0.75f)
                                   .F32(7).F32(8).F32(9).m_s;
    // The saved data holds more than the object's own values, so the twelve words are searched for
    // as one unbroken run.
    EXPECT_NE(sBinary.find(sWords), std::string::npos);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCNoiseCameraModifier oLoaded;
        ASSERT_TRUE(_Load(bBinary ? sBinary : _Save(oSaved, false), oLoaded, bBinary));
        EXPECT_EQ(oLoaded.m_vPosAmplitude, oSaved.m_vPosAmplitude);
        EXPECT_EQ(oLoaded.m_vPosFrequency, oSaved.m_vPosFrequency);
        EXPECT_EQ(oLoaded.m_vRotAmplitude, oSaved.m_vRotAmplitude);
        EXPECT_EQ(oLoaded.m_vRotFrequency, oSaved.m_vRotFrequency);
    }
    // A serializer failing at each value stops there.
    for (unsigned int uFailAt = 0; uFailAt < 12; ++uFailAt)
    {
        qCFailingSerializer oFailing;
        oFailing.m_bSaving = false;
        oFailing.m_uFailAt = uFailAt;
        qCNoiseCameraModifier oLoaded;
        EXPECT_FALSE(oLoaded.Serialize(oFailing, "")) << uFailAt;
        EXPECT_EQ(oFailing.m_uCalls, uFailAt + 1);
    }
}

TEST(qCCamera, ClassesAreRegisteredUnderTheirIdsAndParents)
{
    // Kept apart because it is also the parent expected of each of the five kinds below.
    qIMetaClass* const pModifier = qCTRegisterClass<qCCameraModifier>::MetaClass();
    struct
    {
        qIMetaClass* pClass;
        unsigned int uId;
        char const* szName;
        qIMetaClass* pParent;
    } const aCases[] = {
        {qCTRegisterClass<qCCamera>::MetaClass(), 5775, "qCCamera", nullptr},
        {qCTRegisterClass<qCFogSettings>::MetaClass(), 5777, "qCFogSettings", nullptr},
        {pModifier, 110886456, "qCCameraModifier", nullptr},
        {qCTRegisterClass<qCNoiseCameraModifier>::MetaClass(), 110886478, "qCNoiseCameraModifier", pModifier},
        {qCTRegisterClass<qCPositionCameraModifier>::MetaClass(), 115762287, "qCPositionCameraModifier", pModifier},
        {qCTRegisterClass<qCNearFarCameraModifier>::MetaClass(), 173020085, "qCNearFarCameraModifier", pModifier},
        {qCTRegisterClass<qCDecalCameraModifier>::MetaClass(), 115886478, "qCDecalCameraModifier", pModifier},
        {qCTRegisterClass<qCFogCameraModifier>::MetaClass(), 201973452, "qCFogCameraModifier", pModifier},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        ASSERT_NE(c.pClass, nullptr);
        // The lookup by id must return the very same object, not merely an equal one, since
        // meta-classes are compared by address.
        EXPECT_EQ(qCMetaClassLister::GrabInstance().TryFindMetaClass(c.uId), c.pClass);
        EXPECT_STREQ(c.pClass->GetName().m_sz, c.szName);
        EXPECT_STREQ(c.pClass->GetLabel().m_sz, c.szName);   // no label of their own
        EXPECT_EQ(c.pClass->GetSuperClass(), c.pParent);
        // Only the modifier base is abstract. Each kind declares its own empty StaticConstructor;
        // otherwise name lookup would find the base's, and the kind would be set up like it.
        EXPECT_EQ(c.pClass->HasFlag(qIMetaItem::c_uFlagAbstract), c.pClass == pModifier);
    }

    // Objects tell their own class, through the base too.
    qCFogCameraModifier oFog;
    qCCameraModifier const& roAsBase = oFog;
    // Both calls are virtual, so a reference to the base must still report the derived class.
    EXPECT_EQ(roAsBase.GetMetaClass()->GetId(), 201973452u);
    EXPECT_EQ(roAsBase.GetClassId(), 201973452u);
    EXPECT_EQ(qCCamera().GetMetaClass()->GetId(), 5775u);
}

TEST(qCCamera, TheKindsAndTheCameraCopyThroughReflectionButNotAPlainModifier)
{
    qCCameraModifier oChild;
    qCPositionCameraModifier oSource;
    oSource.m_vPos = qCVec3(1, 2, 3);
    oSource.m_fFovY = 45.0f;
    oSource.m_eMode = qECameraTransitionMode::EaseOut;
    oSource.AddModifier(oChild);
    // Plain bytes with the class's size and alignment: the meta-class constructs the copy in
    // place. No destructor runs on its own, so DestructObject has to be called once the checks are
    // done.
    alignas(qCPositionCameraModifier) unsigned char abCopy[sizeof(qCPositionCameraModifier)];
    qIMetaClass const& roPosition = *oSource.GetMetaClass();
    roPosition.CopyConstructObject(abCopy, &oSource);
    qCPositionCameraModifier& roCopy = *reinterpret_cast<qCPositionCameraModifier*>(abCopy);
    EXPECT_EQ(roCopy.m_vPos, qCVec3(1, 2, 3));
    EXPECT_EQ(roCopy.m_fFovY, 45.0f);
    EXPECT_EQ(roCopy.m_eMode, qECameraTransitionMode::EaseOut);
    // The list holds plain pointers, so the copy refers to the same child object. That child has
    // to outlive both parents.
    EXPECT_TRUE(roCopy.HasModifier(oChild));   // the child list is copied too
    roPosition.DestructObject(abCopy);

    qCCamera oCamera;
    oCamera.SetPos(qCVec3(4, 5, 6));
    // A value inside the nested fog settings, changed from its default of 400, shows that the copy
    // reaches the camera's members too.
    oCamera.m_oFog.m_fFar = 77.0f;
    alignas(qCCamera) unsigned char abCamera[sizeof(qCCamera)];
    qIMetaClass const& roCamera = *oCamera.GetMetaClass();
    roCamera.CopyConstructObject(abCamera, &oCamera);
    EXPECT_EQ(reinterpret_cast<qCCamera*>(abCamera)->m_vPos, qCVec3(4, 5, 6));
    EXPECT_EQ(reinterpret_cast<qCCamera*>(abCamera)->m_oFog.m_fFar, 77.0f);
    roCamera.DestructObject(abCamera);

    qIMetaClass const& roModifier = *oChild.GetMetaClass();
    alignas(qCCameraModifier) unsigned char abModifier[sizeof(qCCameraModifier)];
    // A death test runs its statement in a separate process, so the expected abort does not end
    // this test, and the buffer here stays unconstructed.
    EXPECT_DEATH(roModifier.CopyConstructObject(abModifier, &oChild), "");
    EXPECT_DEATH(roModifier.DefaultConstructObject(abModifier), "");
}

TEST(qCFogSettings, ItsFourMembersAreReflectedByLabel)
{
    qCMetaClass const& roFog = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCFogSettings>::MetaClass());
    struct
    {
        char const* szName;
        char const* szLabel;
        std::size_t uOffset;
        qIMetaType const* pType;
    } const aCases[] = {
        {"m_bEnabled", "Enabled", offsetof(qCFogSettings, m_bEnabled), qTGetNativeMetaClass<bool>()},
        {"m_fNear", "Near", offsetof(qCFogSettings, m_fNear), qTGetNativeMetaClass<float>()},
        {"m_fFar", "Far", offsetof(qCFogSettings, m_fFar), qTGetNativeMetaClass<float>()},
        {"m_cColor", "Color", offsetof(qCFogSettings, m_cColor), qCTRegisterClass<qCColor>::MetaClass()},
    };
    // Fatal, because the loop below indexes four attributes. Their order is that of registration
    // (enabled, near, far, colour), which differs from both the declaration and the stored order.
    ASSERT_EQ(roFog.GetAttributes().GetLength(), 4u);
    for (unsigned int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(aCases[i].szName);
        qIMetaAttribute const& ro = *roFog.GetAttributes()[i];
        EXPECT_STREQ(ro.GetName().m_sz, aCases[i].szName);
        EXPECT_STREQ(ro.GetLabel().m_sz, aCases[i].szLabel);
        EXPECT_EQ(ro.GetAttributeOffset(0), aCases[i].uOffset);
        EXPECT_EQ(ro.GetType(), aCases[i].pType);
        EXPECT_EQ(roFog.FindAttribute(ro.GetId(), false), &ro);
    }

    // Written through reflection, the member changes and nothing else.
    qCFogSettings oFog;
    float fNear = 12.5f;
    qCVariant oValue;
    oValue.Construct(&fNear, *qTGetNativeMetaClass<float>(), false);
    // Index 1 is the near distance in the registration order checked above.
    EXPECT_TRUE(roFog.GetAttributes()[1]->SetValue(&oFog, oValue, 0xFFFFFFFFu, 0));
    EXPECT_EQ(oFog.m_fNear, 12.5f);
    EXPECT_EQ(oFog.m_fFar, 400.0f);
}

namespace
{
// These values differ from the defaults and are exact in binary, so they survive text and binary
// unchanged and can be compared without a tolerance.
qCFogSettings _SomeFog()
{
    qCFogSettings oFog;
    oFog.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.125f);
    oFog.m_fNear = 12.5f;
    oFog.m_fFar = 80.0f;
    oFog.m_bEnabled = true;
    return oFog;
}

void _ExpectFog(qCFogSettings const& a_ro, qCFogSettings const& a_roExpected)
{
    EXPECT_EQ(a_ro.m_cColor, a_roExpected.m_cColor);
    EXPECT_EQ(a_ro.m_fNear, a_roExpected.m_fNear);
    EXPECT_EQ(a_ro.m_fFar, a_roExpected.m_fFar);
    EXPECT_EQ(a_ro.m_bEnabled, a_roExpected.m_bEnabled);
}
} // namespace

TEST(qCFogSettings, StoresAVersionThenColourStartEndAndEnabledUnnamed)
{
    using namespace qMathSerTest;
    qCFogSettings oSaved = _SomeFog();

    std::string const sText = _Save(oSaved, false);
    // The colour keeps its own layout (named channels) inside the unnamed fields.
    EXPECT_EQ(_TextPayload(sText), "u|=0\nf|r=0.25\nf|g=0.5\nf|b=0.75\nf|a=0.125\nf|=12.5\nf|=80\nb|=1\n");
    std::string const sBinary = _Save(oSaved, true);
    std::string const sWords = qSWords().U32(0).F32(0.25f).F32(0.5f).F32(0.75f).F32(0.125f).F32(12.5f).F32(80.0f).m_s;
    // Seven 4-byte words are followed by the flag as a single byte, 29 bytes in all.
    EXPECT_EQ(_BinaryPayload(sBinary, sWords.size() + 1), sWords + std::string(1, '\1'));

    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCFogSettings oLoaded;
        ASSERT_TRUE(_Load(bBinary ? sBinary : sText, oLoaded, bBinary));
        _ExpectFog(oLoaded, oSaved);
    }

    // The version word is read and not looked at.
    std::string sVersion7 = sBinary;
    // Searching for the whole run of words, instead of a lone zero, makes sure the byte changed
    // below belongs to this record's version.
    size_t const uVersion = sVersion7.find(sWords);
    ASSERT_NE(uVersion, std::string::npos);
    sVersion7[uVersion] = 7;
    qCFogSettings oLoaded;
    ASSERT_TRUE(_Load(sVersion7, oLoaded, true));
    _ExpectFog(oLoaded, oSaved);
}

TEST(qCFogSettings, ATruncatedRecordIsRefused)
{
    using namespace qMathSerTest;
    qCFogSettings oSaved = _SomeFog();
    std::string const sBinary = _Save(oSaved, true);
    // Seven words, one byte for the flag and a 4-byte end marker, 33 bytes. The cuts start right
    // before the first value and go on byte by byte until just one byte is missing, so what
    // precedes the record stays whole.
    size_t const uRecord = 4 * 7 + 1 + 4;   // the values and the end marker
    for (size_t uCut = sBinary.size() - uRecord; uCut < sBinary.size(); ++uCut)
    {
        qCFogSettings oLoaded;
        EXPECT_FALSE(_Load(sBinary.substr(0, uCut), oLoaded, true)) << uCut;
    }

    std::string const sText = _Save(oSaved, false);
    std::string const sPayload = _TextPayload(sText);
    size_t const uPayload = sText.find(sPayload);
    ASSERT_NE(uPayload, std::string::npos);
    // The search starts before the payload's final newline, so the first cut drops the last line
    // alone. Each further pass drops one more line, until just the version line is left.
    for (size_t uEnd = sPayload.rfind('\n', sPayload.size() - 2); uEnd != std::string::npos && uEnd > 0;
         uEnd = sPayload.rfind('\n', uEnd - 1))
    {
        qCFogSettings oLoaded;
        // The closing brace is put back, so the text is still well formed and the load must fail
        // on the missing values themselves.
        std::string const sCut = sText.substr(0, uPayload) + sPayload.substr(0, uEnd + 1) + "}\n";
        EXPECT_FALSE(_Load(sCut, oLoaded, false)) << sCut;
    }

    // A serializer failing at each value stops there: nothing after it is asked for.
    for (unsigned int uFailAt = 0; uFailAt < 8; ++uFailAt)
    {
        qCFailingSerializer oFailing;
        oFailing.m_bSaving = false;
        oFailing.m_uFailAt = uFailAt;
        qCFogSettings oLoaded;
        EXPECT_FALSE(oLoaded.Serialize(oFailing, "")) << uFailAt;
        EXPECT_EQ(oFailing.m_uCalls, uFailAt + 1);
    }
}

TEST(qCCamera, DebugDrawShowsTwoYellowArrowsAndTheViewFrustum)
{
    qCCamera oCamera;
    oCamera.SetPos(qCVec3(0, 0, 0));
    // The distance to the target is left alone, but the second arrow still has to reach the target
    // itself, 4 units away.
    oCamera.SetLookAt(qCVec3(0, 0, 4), false);
    // At 90 degrees the half height equals the distance, so the corners lie at 1 on the near plane
    // and 2 on the far one; the 16:9 shape makes the half widths 1.7778 and 3.5556.
    oCamera.SetHeightFovInDegree(90.0f);
    oCamera.SetNear(1.0f);
    oCamera.SetFar(2.0f);
    qCRecordingImRenderer oRenderer;
    oRenderer.m_v3ViewPos = qCVec3(0, 10, 1);           // 10 from the first tip: a head of 0.06
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_fSize = 2;
    oCamera.DebugDraw(oRenderer, oInfo);
    // Each arrow takes 21 lines, and the frustum's outline of 16 points takes 15. So the second
    // arrow starts at index 21 and the frustum at 42.
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 21u + 21u + 15u);
    std::string const sTail = " w2 c(1 1 0 1) [WDT s2]";
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, "LineWC (0|0|0) (0|0|1)" + sTail);
    EXPECT_NEAR(1.0f - oRenderer.m_vDrawn[1].m_vPoints[1].m_fZ, 0.06f, 1e-6f);
    EXPECT_EQ(oRenderer.m_vDrawn[21].m_sLine, "LineWC (0|0|0) (0|0|4)" + sTail);
    // The head is capped by the viewer's distance from the tip. From (0, 10, 1) to (0, 0, 4) that
    // is sqrt(100 + 9), which gives a head of about 0.063 instead of the full 0.3.
    EXPECT_NEAR(4.0f - oRenderer.m_vDrawn[22].m_vPoints[1].m_fZ, 0.02f * 0.3f * std::sqrt(109.0f), 1e-6f);
    // The frustum's 16-point outline: near corners at 1, far ones at 2, 16:9.
    EXPECT_EQ(oRenderer.m_vDrawn[42].m_sLine, "LineWC (1.7778|1|1) (-1.7778|1|1)" + sTail);
    // Four lines close the near rectangle, and the fifth runs from its first corner out to the
    // matching far corner.
    EXPECT_EQ(oRenderer.m_vDrawn[46].m_sLine, "LineWC (1.7778|1|1) (3.5556|2|2)" + sTail);
    EXPECT_EQ(oRenderer.m_vDrawn[56].m_sLine, "LineWC (3.5556|-2|2) (1.7778|-1|1)" + sTail);

    // Looking at itself: no arrow, the frustum up +Y.
    oRenderer.Clear();
    oCamera.SetLookAt(qCVec3(0, 0, 0), false);
    oCamera.DebugDraw(oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 15u);
    // With no direction to the target the camera keeps the identity rotation and looks down -Z, so
    // the near corners are now at z = -1.
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine, "LineWC (1.7778|1|-1) (-1.7778|1|-1)" + sTail);
}
