// The engine light in a scene: only its omni light shows by default, each
// component follows its own visible-on-start flag, the object's visibility
// and its position setters never reach the lights, the rotation turns only
// the spot and the directional light, and its picking box.
#include "Common/Game/qLightGo.h"

#include <gtest/gtest.h>

#include "Common/Game/qLight_testutil.h"

namespace
{
// Runs the engine light through registration in a scene fixture and compares the components and
// their render lights with what was set on the object. The tests add an object, change its flags
// or transform, register, and then count the visible render lights or read back positions and
// rotations. Values are set both before and after registration, because the two take different
// paths to the lights.
class EngineLight : public qCLightSceneFixture
{
};

// Exact comparison, since the rotation should be copied and not recomputed. The negated
// quaternion, though it is the same rotation, counts as different.
bool EngineLightSameRot(qCQuaternion const& a_q, qCQuaternion const& a_qExpected)
{
    return a_q.m_fX == a_qExpected.m_fX && a_q.m_fY == a_qExpected.m_fY && a_q.m_fZ == a_qExpected.m_fZ &&
           a_q.m_fW == a_qExpected.m_fW;
}
} // namespace

TEST_F(EngineLight, EachComponentShowsByItsOwnFlagAndANewOneShowsItsOmniOnly)
{
    struct
    {
        bool m_bSpotOnStart;   // set before registration; false: left as built
        bool m_bDirOnStart;
        // The omni always adds one, so both flags set give 1 + 1 + 1 = 3.
        unsigned int m_uRenderLights;
    } const aCases[] = {{false, false, 1}, {true, false, 2}, {true, true, 3}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_uRenderLights);
        qCLightGo& ro = Add<qCLightGo>("Engine");
        // Only a true case writes the flag, so a false case checks the value the constructor left.
        if (r.m_bSpotOnStart)
            ro.m_oSpotLight.m_bVisibleOnStart = true;
        if (r.m_bDirOnStart)
            ro.m_oDirectionalLight.m_bVisibleOnStart = true;
        Register();
        EXPECT_EQ(RenderLightCount(), r.m_uRenderLights);
        EXPECT_TRUE(ro.m_oOmniLight.GetVisible());
        EXPECT_EQ(ro.m_oSpotLight.GetVisible(), r.m_bSpotOnStart);
        EXPECT_EQ(ro.m_oDirectionalLight.GetVisible(), r.m_bDirOnStart);
        // The count must be back at zero here, or lights of this case would be counted in the
        // next.
        Unregister();
        EXPECT_EQ(RenderLightCount(), 0u);
        // The object leaves the level before it is destroyed, so the next Register sees only the
        // new engine light.
        m_oLevel.RemoveGameObject(ro);
        qISerializer::_DestroyObject(&ro);
    }
}

TEST_F(EngineLight, HidingTheObjectAndItsCurrentSettersLeaveTheLightsAlone)
{
    qCLightGo& ro = Add<qCLightGo>("Engine");
    ro.m_oSpotLight.m_bVisibleOnStart = true;
    ro.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    Register();
    ASSERT_EQ(RenderLightCount(), 2u);
    ro.SetVisible(false);
    EXPECT_FALSE(ro.IsVisible());
    EXPECT_TRUE(ro.m_oOmniLight.GetVisible());
    EXPECT_TRUE(ro.m_oSpotLight.GetVisible());
    EXPECT_EQ(RenderLightCount(), 2u);

    // A unit quaternion, as 0.36 + 0.64 = 1, with a turn about Y only.
    qCQuaternion const qTurn(0.0f, 0.6f, 0.0f, 0.8f);
    ro.SetPos(qCVec3(9.0f, 9.0f, 9.0f));
    ro.SetRot(qTurn);
    // The current position and rotation still read as the initial ones: SetPos and SetRot change
    // nothing that the getters return.
    EXPECT_EQ(ro.GetPos(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(EngineLightSameRot(ro.GetRot(), qCQuaternion::Identity));
    EXPECT_EQ(ro.m_oOmniLight.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ro.m_oSpotLight.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(EngineLightSameRot(ro.m_oSpotLight.m_oLight.m_qRotation, qCQuaternion::Identity));
}

TEST_F(EngineLight, RegistrationPlacesTheLightsAndTheRotationTurnsOnlySpotAndDirectional)
{
    qCLightGo& ro = Add<qCLightGo>("Engine");
    qCQuaternion const qTurn(0.0f, 0.6f, 0.0f, 0.8f);
    // Stored before registration, as a level file would: registration places them.
    ro.m_v3InitialPos = qCVec3(4.0f, 5.0f, 6.0f);
    ro.m_qInitialRot = qTurn;
    Register();
    EXPECT_EQ(ro.m_oOmniLight.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(ro.m_oSpotLight.GetTranslation(), qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(ro.m_oDirectionalLight.m_v3Translation, qCVec3(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(EngineLightSameRot(ro.m_oSpotLight.m_qOrientation, qTurn));
    EXPECT_TRUE(EngineLightSameRot(ro.m_oDirectionalLight.m_qOrientation, qTurn));

    qCQuaternion const qOther(0.6f, 0.0f, 0.0f, 0.8f);
    ro.SetInitialRot(qOther);
    EXPECT_TRUE(EngineLightSameRot(ro.GetInitialRot(), qOther));
    // Reads the render light's own rotation, not the component's copy, to show that the setter
    // reaches a registered light at once.
    EXPECT_TRUE(EngineLightSameRot(ro.m_oSpotLight.m_oLight.m_qRotation, qOther));
    EXPECT_TRUE(EngineLightSameRot(ro.m_oDirectionalLight.m_oLight.m_qRotation, qOther));
    EXPECT_TRUE(EngineLightSameRot(ro.m_oOmniLight.m_oLight.m_qRotation, qCQuaternion::Identity));

    ro.SetInitialPos(qCVec3(-1.0f, 0.0f, 2.0f));
    EXPECT_EQ(ro.m_oOmniLight.GetTranslation(), qCVec3(-1.0f, 0.0f, 2.0f));
    EXPECT_EQ(ro.m_oSpotLight.GetTranslation(), qCVec3(-1.0f, 0.0f, 2.0f));
    EXPECT_EQ(ro.m_oDirectionalLight.m_v3Translation, qCVec3(-1.0f, 0.0f, 2.0f));

    qCOBox3 oBox;
    ro.GetWorldOBox(oBox);
    qCBox3 oWorld;
    oBox.ComputeWorldBox(oWorld);
    // The box follows the last initial position, -1 - 0.25 = -1.25 in x, and stays aligned to the
    // axes although the object is rotated.
    EXPECT_EQ(oWorld.m_v3Min, qCVec3(-1.25f, -0.25f, 1.75f));
    EXPECT_EQ(oWorld.m_v3Max, qCVec3(-0.75f, 0.25f, 2.25f));
}
