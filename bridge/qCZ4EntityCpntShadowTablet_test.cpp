// The shadow tablet: its node under the scene's 3D root, hidden until
// active; laid on the ground with its opacity, colour and scale following the
// entity's height; hidden at the origin when no ground is found; its
// transform marked changed only on a real change.
#include "bridge/qCZ4EntityCpntShadowTablet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "bridge/qCZ4EntityCpntShadowTabletSettings.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
struct qCZ4ShadowTabletTest : qCZ4MirrorCpntTest
{
    qCZ4EntityCpntShadowTablet* SpawnTablet(bool a_bAuto)
    {
        if (!m_pSettings)
        {
            m_pSettings = AddCpnt<qCZ4EntityCpntShadowTabletSettings>("Shadow", a_bAuto);
            Begin();
        }
        m_pEntity = Spawn(nullptr);
        return m_pEntity ? Cpnt<qCZ4EntityCpntShadowTablet>(*m_pEntity, "Shadow") : nullptr;
    }
    qCZ4EntityCpntShadowTabletSettings* m_pSettings = nullptr;
    qCEntity* m_pEntity = nullptr;
};
} // namespace

TEST_F(qCZ4ShadowTabletTest, InitAndLinkHangTheNodeHiddenUnderTheScenesRoot)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNode().GetParent(), &m_oScene.m_oSceneGraph.GrabRootNode());
    EXPECT_FALSE(p->GetNode().IsVisible());
    EXPECT_EQ(p->GetGraphic(), nullptr) << "no geometry named";
    ASSERT_NE(p->GetColorParam(), nullptr);
    qCColor const c = p->GetColorParam()->GetValueColor();
    EXPECT_EQ(qCVec4(c), qCVec4(0.0f, 0.0f, 0.0f, 1.0f)) << "the settings' colour, black";
    EXPECT_EQ(p->GetOverride().m_pMaterial.Get(), nullptr) << "no material named";

    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(p->GetNode().IsVisible());
    qIEntityCpnt::SafeDeactivate(p);
    EXPECT_FALSE(p->GetNode().IsVisible());
    m_pEntity->Despawn(true);
    EXPECT_EQ(m_oScene.m_oSceneGraph.GrabRootNode().m_oChildren.GetLength(), 0u) << "Destroy detached it";

    // An empty colour name: no colour parameter.
    m_pSettings->m_sColorParamName = ""_qs;
    qCZ4EntityCpntShadowTablet* const pNoColour = SpawnTablet(false);
    ASSERT_NE(pNoColour, nullptr);
    EXPECT_EQ(pNoColour->GetColorParam(), nullptr);
    pNoColour->PlaceOnGround(qCVec3(0.0f, -1.0f, 0.0f));
    EXPECT_TRUE(pNoColour->GetNode().IsVisible());
    m_pEntity->Despawn(true);
}

// The entity stands at the origin: a ground at -h puts it h above.
TEST_F(qCZ4ShadowTabletTest, OpacityColourAndScaleFollowTheHeightBetweenTheBounds)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(true);
    ASSERT_NE(p, nullptr);
    m_pSettings->m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.8f);
    m_pSettings->m_vSize = qCVec3(2.0f, 1.0f, 4.0f);
    m_pSettings->m_vOffset = qCVec3(5.0f, 0.5f, 5.0f);
    struct
    {
        char const* m_szWhat;
        float m_fLowest, m_fHighest, m_fGroundY;
        float m_fOpacity, m_fScale;   // at the lowest 1 and 1, at the highest 0 and 3 (but the first row)
    } const aRows[] = {
        {"defaults, 1.5 above", 0.0f, 3.0f, -2.0f, 1.0f, 1.0f},
        {"halfway", 0.0f, 3.0f, -2.0f, 0.5f, 2.0f},
        {"below the lowest", 0.0f, 3.0f, 1.0f, 1.0f, 1.0f},
        {"above the highest", 0.0f, 3.0f, -10.0f, 0.0f, 3.0f},
        {"equal heights, at them", 2.0f, 2.0f, -2.5f, 1.0f, 1.0f},
        {"equal heights, above", 2.0f, 2.0f, -3.0f, 0.0f, 3.0f},
        {"equal heights, below", 2.0f, 2.0f, -1.0f, 1.0f, 1.0f},
    };
    bool bFirst = true;
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_szWhat);
        m_pSettings->m_fLowestHeight = r.m_fLowest;
        m_pSettings->m_fHighestHeight = r.m_fHighest;
        m_pSettings->m_fOpacityAtHighest = bFirst ? 1.0f : 0.0f;
        m_pSettings->m_fScaleAtHighest = bFirst ? 1.0f : 3.0f;
        bFirst = false;
        p->PlaceOnGround(qCVec3(1.0f, r.m_fGroundY, 2.0f));
        EXPECT_EQ(p->GetShadowPosition(), qCVec3(1.0f, r.m_fGroundY + 0.5f, 2.0f)) << "the offset's y only";
        EXPECT_FLOAT_EQ(p->GetHeight(), -(r.m_fGroundY + 0.5f));
        EXPECT_FLOAT_EQ(p->GetOpacityFactor(), r.m_fOpacity);
        EXPECT_FLOAT_EQ(p->GetScaleFactor(), r.m_fScale);
        EXPECT_FALSE(std::isnan(p->GetScaleFactor()));
        qCColor const c = p->GetColorParam()->GetValueColor();
        EXPECT_EQ(qCVec4(c), qCVec4(0.25f, 0.5f, 0.75f, 0.8f * r.m_fOpacity));
        EXPECT_EQ(p->GetNode().GetTranslation(), p->GetShadowPosition());
        EXPECT_EQ(p->GetNode().m_vScale, qCVec3(2.0f * r.m_fScale, r.m_fScale, 4.0f * r.m_fScale));
        EXPECT_EQ(p->GetNode().m_qRotation, qCQuaternion::Identity);
        EXPECT_TRUE(p->GetNode().IsVisible());
    }
    m_pEntity->Despawn(true);
}

TEST_F(qCZ4ShadowTabletTest, TheTransformIsMarkedChangedOnlyOnARealChange)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(true);
    ASSERT_NE(p, nullptr);
    m_pSettings->m_fScaleAtHighest = 2.0f;
    unsigned int const uLinked = p->GetTransformChanges();
    p->PlaceOnGround(qCVec3(0.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 2) << "position and scale";
    p->PlaceOnGround(qCVec3(0.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 2) << "at rest: nothing";
    p->PlaceOnGround(qCVec3(1.0f, -1.5f, 0.0f));
    EXPECT_EQ(p->GetTransformChanges(), uLinked + 3) << "moved sideways: the position only";
    m_pEntity->Despawn(true);
}

// No level is loaded: the collision service finds no ground.
TEST_F(qCZ4ShadowTabletTest, NoGroundHidesAtTheOriginAndAnInactiveShadowIsNotPlaced)
{
    qCZ4EntityCpntShadowTablet* const p = SpawnTablet(false);
    ASSERT_NE(p, nullptr);
    p->PlaceOnGround(qCVec3(3.0f, -1.0f, 4.0f));
    m_oScene.Frame();
    EXPECT_EQ(p->GetShadowPosition(), qCVec3(3.0f, -1.0f, 4.0f)) << "inactive: not placed";
    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(p->GetNode().IsVisible());
    m_oScene.Frame();
    EXPECT_EQ(p->GetShadowPosition(), qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(p->GetNode().IsVisible());
    qIEntityCpnt::SafeDeactivate(p);
    qIEntityCpnt::SafeActivate(p);
    EXPECT_TRUE(p->GetNode().IsVisible()) << "reactivated: shown again";
    m_pEntity->Despawn(true);
}
