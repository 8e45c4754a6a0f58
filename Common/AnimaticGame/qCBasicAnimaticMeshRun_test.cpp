// The basic animatic mesh made from its settings: bind pose, overrides and
// colour at Init, scales, shadows, and nothing left or done after Destroy or
// on a mesh that is not animated.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Common/AnimaticGame/qCBasicAnimaticMesh.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dObject.h"
#include "Common/Render/qGfxId.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Render/qShaderParamSet.h"

namespace
{
class BasicMeshRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oTree.WriteStrip("Strip.qgeo"));
        ASSERT_TRUE(m_oTree.WriteSquare("Square.qgeo", 1.0f));
        m_oSettings.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Strip.qgeo"_qs);
        m_oSettings.m_rrMaterial = qCTResourceRef<qCMaterial>("Models"_qs, "Skin.mat.ot"_qs);
        m_oSettings.m_fBaseScale = 2.5f;
    }
    void TearDown() override
    {
        // The mesh goes first because it points at the settings and shows the resources they
        // loaded. The tests that already unregistered the settings come through here again.
        m_pMesh.reset();
        m_oSettings.OnGameUnregister();
    }
    qCBasicAnimaticMesh& Make()
    {
        // The order matters: the settings request their resources, then the mesh is made, then
        // Init builds the 3D object from them. A test calling this twice resets the mesh and
        // unregisters the settings in between.
        m_oSettings.OnGameRegister();
        m_pMesh.reset(m_oSettings.NewObject());
        m_pMesh->Init(m_oScene, m_oLevel);
        return *m_pMesh;
    }

    qCMeshTestTree m_oTree;
    qCGameScene m_oScene;
    qCGameLevel m_oLevel;
    qCBasicAnimaticMeshSettings m_oSettings;
    std::unique_ptr<qCBasicAnimaticMesh> m_pMesh;
};
}   // namespace

TEST(qCBasicAnimaticMesh, ClassRows)
{
    qIMetaClass const& ro = *qCTRegisterClass<qCBasicAnimaticMesh>::MetaClass();
    EXPECT_EQ(ro.GetId(), 207501313u);
    // The class is declared over qCNullClass, so it has no super class to report.
    EXPECT_EQ(ro.GetSuperClass(), nullptr);
    // The switch is static and shared by every mesh, so this holds only while each test that turns
    // it on also turns it off again.
    EXPECT_FALSE(qCBasicAnimaticMesh::m_bLowPerfShadowEnable);
}

// The mesh starts in its bind pose; every entry of the object's own set is
// the mesh's override; an extra set only with an extra material; white colour.
TEST_F(BasicMeshRun, InitBuildsBindPoseOverridesAndColour)
{
    for (bool const bExtra : {false, true})
    {
        SCOPED_TRACE(bExtra ? "extra material" : "no extra material");
        // Set before Make, because registration is what loads the extra material. The second pass
        // starts from settings that were unregistered at the end of the first.
        m_oSettings.m_rrExtraMaterial =
            bExtra ? qCTResourceRef<qCMaterial>("Models"_qs, "Glow.mat.ot"_qs) : qCTResourceRef<qCMaterial>();
        qCBasicAnimaticMesh& ro = Make();
        // The class asks for 16-byte alignment, and the mesh that NewObject allocates has to
        // honour it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&ro) % 16u, 0u);
        EXPECT_EQ(ro.m_pScene, &m_oScene);
        ASSERT_TRUE(ro.IsAnimated());
        qCAnimGraphic3dObject const* const pObject = dynamic_cast<qCAnimGraphic3dObject const*>(ro.GetObject());
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(ro.m_oModelNode.GetParent(), &ro.m_oRootNode);
        for (float const f : {ro.GetScale().m_fX, ro.GetScale().m_fY, ro.GetScale().m_fZ})
            EXPECT_EQ(f, 2.5f);

        // Bind pose: each bone one unit above its parent.
        qCWorldAnimPose const& roDrawn = pObject->GetDrawnPose();
        ASSERT_EQ(roDrawn.m_vMatrices.GetLength(), 3u);
        for (unsigned int u = 0; u < 3; ++u)
        {
            // Row 3 is the bone's position, so bones 0, 1 and 2 are expected at heights 0, 1 and
            // 2.
            qCVec3 const v = roDrawn.m_vMatrices[u].GetRow(3);
            EXPECT_NEAR(v.m_fX, 0.0f, 1e-5f);
            EXPECT_NEAR(v.m_fY, float(u), 1e-5f) << "bone " << u;
            EXPECT_NEAR(v.m_fZ, 0.0f, 1e-5f);
            // A first element of 1 means that the bone's X axis is not turned.
            EXPECT_NEAR(roDrawn.m_vMatrices[u].m_af[0][0], 1.0f, 1e-5f);
        }
        // The auxiliary pose has its three matrices after Init, although m_bUpdateAuxWorldPose is
        // off by default.
        ASSERT_EQ(ro.m_oAuxWorldPose.m_vMatrices.GetLength(), 3u);

        qCMaterialOverrideSet const& roSet = pObject->GetOverrides();
        // The entries are addresses of a member of the mesh, so the object depends on the mesh
        // staying where it is; the mesh cannot be copied.
        for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
            EXPECT_EQ(roSet.m_apOverrides[u], &ro.m_oMaterialOverride) << "entry " << u;
        EXPECT_NE(ro.m_oMaterialOverride.m_pMaterial.Get(), nullptr);
        ASSERT_EQ(pObject->m_vExtraOverrides.GetLength(), bExtra ? 1u : 0u);
        if (bExtra)
        {
            for (unsigned int u = 0; u < qCMaterialOverrideSet::c_uCount; ++u)
                EXPECT_EQ(pObject->m_vExtraOverrides[0].m_apOverrides[u], &ro.m_oExtraMaterialOverride) << "entry " << u;
        }

        ASSERT_NE(ro.m_pColorParam, nullptr);
        // The colour is the only parameter in the override's pixel set. The set owns it, and
        // m_pColorParam is a second pointer to the same object, which the lookup by name must find
        // as well.
        ASSERT_EQ(ro.m_oMaterialOverride.m_oPxParams.GetParamCount(), 1u);
        EXPECT_EQ(ro.m_oMaterialOverride.m_oPxParams.GetParam(0), ro.m_pColorParam);
        EXPECT_EQ(ro.m_pColorParam->GetValueColor(), qCColor(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(ro.m_oMaterialOverride.m_oPxParams._FindParam(qCGfxId("u_color"_qs)), ro.m_pColorParam);
        ro.SetColor(qCColor(0.5f, 0.25f, 0.0f, 1.0f));
        EXPECT_EQ(ro.m_pColorParam->GetValueColor(), qCColor(0.5f, 0.25f, 0.0f, 1.0f));
        // The mesh is released before its settings, and both before the next pass changes the
        // extra material.
        m_pMesh.reset();
        m_oSettings.OnGameUnregister();
    }
}

TEST_F(BasicMeshRun, ScalesAndShadows)
{
    qCBasicAnimaticMesh& ro = Make();
    // The factor applies to the settings' base scale of 2.5, not to the current scale: 2 gives 5
    // even though the row before left 0.001. Factor 0 gives 0, -1 gives -2.5 and 0.0002 gives
    // 0.0005, and all three are raised to 0.001.
    struct
    {
        float m_fFactor;
        float m_fExpected;
    } const aScales[] = {{0.0f, 0.001f}, {2.0f, 5.0f}, {-1.0f, 0.001f}, {0.0002f, 0.001f}};
    for (auto const& c : aScales)
    {
        SCOPED_TRACE(c.m_fFactor);
        ro.MultiplyBaseScale(c.m_fFactor);
        EXPECT_FLOAT_EQ(ro.GetScale().m_fX, c.m_fExpected);
        EXPECT_FLOAT_EQ(ro.GetScale().m_fY, c.m_fExpected);
        EXPECT_FLOAT_EQ(ro.GetScale().m_fZ, c.m_fExpected);
    }

    // The shadow is lost only when the global switch and the settings' flag are both on; either
    // one alone leaves it.
    struct
    {
        bool m_bSwitch;
        bool m_bNoShadow;
        bool m_bCasts;
    } const aShadows[] = {{false, false, true}, {false, true, true}, {true, false, true}, {true, true, false}};
    for (auto const& c : aShadows)
    {
        SCOPED_TRACE(testing::Message() << c.m_bSwitch << c.m_bNoShadow);
        qCBasicAnimaticMesh::m_bLowPerfShadowEnable = c.m_bSwitch;
        // Changed after the mesh was made, and still seen by it, because the mesh reads the
        // settings through its pointer.
        m_oSettings.m_bNoShadowInLowPerf = c.m_bNoShadow;
        // Starts from the opposite of the expected state, so the update has to set the flag in
        // some rows and clear it in others, and doing nothing fails in every row.
        ro.m_oModelNode.SetFlag(qI3dGraphNode::FlagCastsShadow, !c.m_bCasts);
        ro.UpdateShadowSettings();
        EXPECT_EQ(ro.m_oModelNode.HasFlag(qI3dGraphNode::FlagCastsShadow), c.m_bCasts);
    }
    // The switch outlives this test, and ClassRows expects to find it off.
    qCBasicAnimaticMesh::m_bLowPerfShadowEnable = false;
}

// Destroy leaves no colour parameter, named-event callable, context or
// object; a mesh without bones (or destroyed) reports no finished animatic
// and its pose updates do nothing.
TEST_F(BasicMeshRun, DestroyedOrStillMeshDoesNothing)
{
    qCBasicAnimaticMesh& ro = Make();
    // Both are checked while set, so that finding them gone below is the work of Destroy.
    EXPECT_TRUE(ro.m_oPlayer.m_oAnimaticSet.m_oNamedEventCall.IsSet());
    EXPECT_TRUE(ro.m_oPlayer.m_oAnimaticSet.IsCinematicContextSet());
    ro.Destroy();
    EXPECT_EQ(ro.m_pColorParam, nullptr);
    EXPECT_EQ(ro.m_oMaterialOverride.m_oPxParams.GetParamCount(), 0u);
    EXPECT_FALSE(ro.m_oPlayer.m_oAnimaticSet.m_oNamedEventCall.IsSet());
    EXPECT_FALSE(ro.m_oPlayer.m_oAnimaticSet.IsCinematicContextSet());
    EXPECT_EQ(ro.GetObject(), nullptr);
    EXPECT_EQ(ro.m_oModelNode.GetParent(), nullptr);
    EXPECT_EQ(ro.m_pScene, nullptr);
    // The colour parameter is null by now, so the call has to return without touching it.
    ro.SetColor(qCColor(0.0f, 0.0f, 0.0f, 1.0f));

    // The destructor also has to cope with a mesh that Destroy has already emptied.
    m_pMesh.reset();
    m_oSettings.OnGameUnregister();
    m_oSettings.m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Square.qgeo"_qs);
    qCBasicAnimaticMesh& roStill = Make();
    EXPECT_FALSE(roStill.IsAnimated());
    ASSERT_NE(roStill.GetObject(), nullptr);
    EXPECT_EQ(dynamic_cast<qCAnimGraphic3dObject*>(roStill.GetObject()), nullptr);
    // The null entry stands for a second round on the same mesh after Destroy. The first round
    // runs while it still has its object without bones, and both must give the same answers.
    for (qCBasicAnimaticMesh* p : {&roStill, static_cast<qCBasicAnimaticMesh*>(nullptr)})
    {
        if (!p)
        {
            roStill.Destroy();
            p = &roStill;
        }
        EXPECT_FALSE(p->IsAnimaticFinished(0.0f));
        // Even a long look-ahead must not make a mesh with nothing to play count as finished.
        EXPECT_FALSE(p->IsAnimaticFinished(10.0f));
        qSTime oTime;
        oTime.Increment(0.5f);
        p->UpdateLocalAnimPose(oTime);
        p->UpdateWorldAnimPose(oTime);
        // Poses without a single matrix or key show that the updates returned before preparing
        // anything.
        EXPECT_EQ(p->m_oWorldPose.m_vMatrices.GetLength(), 0u);
        EXPECT_EQ(p->m_oLocalPose.m_vKeys.GetLength(), 0u);
    }
}

namespace
{
struct BasicMeshEventListener
{
    // Keeps the name id of each event in order of arrival, so a test can check both how many came
    // and which.
    void OnEvent(qCGameNamedEvent const& a_ro) { m_vuNames.push_back(a_ro.m_oName.m_uId); }
    std::vector<unsigned int> m_vuNames;
};
}   // namespace

// An empty lent group changes nothing (no draw from nothing); a group with
// an alternate becomes current. Named events of the mesh's animatics reach
// every connected callable in order.
TEST_F(BasicMeshRun, EmptyGroupBlendsNothingAndEventsReachTheSignal)
{
    qCBasicAnimaticMesh& ro = Make();
    qCExternalAnimaticsGroup oPlayed, oEmpty;
    oPlayed.m_sName = "Bend"_qs;
    oEmpty.m_sName = "Nothing"_qs;
    // The alternate has no animation set, and the group can still become current: having an
    // alternate is what counts here.
    oPlayed.AddAlternate();
    ASSERT_EQ(oEmpty.GetAlternatesCount(), 0u);
    ASSERT_EQ(oPlayed.GetAlternatesCount(), 1u);
    ro.AddAnimatic(oPlayed);
    ro.AddAnimatic(oEmpty);
    qCAnimPlayParam const oParam(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);

    // Tried first with nothing current and again below with oPlayed current, since an empty group
    // must leave either state as it is.
    ro.BlendAnimatic(oEmpty, oParam, 0.2f);
    EXPECT_EQ(ro.GetCurAnimatic(), nullptr);
    EXPECT_FALSE(ro.IsCurAnimatic(oEmpty));
    ro.BlendAnimatic(oPlayed, oParam, 0.2f);
    EXPECT_EQ(ro.GetCurAnimatic(), &oPlayed);
    EXPECT_TRUE(ro.IsCurAnimatic(oPlayed));
    ro.BlendAnimatic(oEmpty, oParam, 0.2f);
    EXPECT_EQ(ro.GetCurAnimatic(), &oPlayed) << "the empty group left the current one alone";
    EXPECT_FALSE(ro.IsCurAnimatic(oEmpty));

    BasicMeshEventListener oFirst, oSecond;
    ro.m_oNamedEventSignal.Add(&oFirst, &BasicMeshEventListener::OnEvent);
    ro.m_oNamedEventSignal.Add(&oSecond, &BasicMeshEventListener::OnEvent);
    qCGameNamedEvent const oEvent("Footstep"_qs);
    // The event enters at the animatic set and passes through the mesh's callable to the signal,
    // so the whole path is exercised and not just the signal.
    ro.m_oPlayer.m_oAnimaticSet.OnGameNamedEvent(oEvent);
    ASSERT_EQ(oFirst.m_vuNames.size(), 1u);
    ASSERT_EQ(oSecond.m_vuNames.size(), 1u);
    EXPECT_EQ(oFirst.m_vuNames[0], oEvent.m_oName.m_uId);
    ro.Destroy();
    // Both listeners are still connected to the signal. The count stays at 1 because Destroy
    // removed the callable that leads from the set to the mesh.
    ro.m_oPlayer.m_oAnimaticSet.OnGameNamedEvent(oEvent);
    EXPECT_EQ(oFirst.m_vuNames.size(), 1u) << "no callable left after Destroy";
    // The groups are lent locals that end with this body, while the mesh lives until TearDown, so
    // they must be taken out first.
    ro.RemoveAnimatic(oEmpty);
    ro.RemoveAnimatic(oPlayed);
}

// The debug line mid-fade (outgoing name and time, fade, current with its
// speed) and after the fade (current only); nothing on a destroyed mesh.
TEST_F(BasicMeshRun, AnimInfoLineMidFadeAndAfter)
{
    ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree.m_oTree, "Anims/Bend.qanm", qCSkinnedStripFixture::Bend(),
                                                      qSAnimationKeyFormat::Plain));
    ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree.m_oTree, "Anims/Sway.qanm", qCSkinnedStripFixture::Sway(),
                                                      qSAnimationKeyFormat::Plain));
    qCBasicAnimaticMesh& ro = Make();
    qCExternalAnimaticsGroup oBend, oSway;
    oBend.AddAlternate()->m_rrAnimation.Set("Anims"_qs, "Bend.qanm"_qs);
    oSway.AddAlternate()->m_rrAnimation.Set("Anims"_qs, "Sway.qanm"_qs);
    // Half speed makes the animation's time differ from the clock and brings the speed factor into
    // the printed line.
    oSway.GetAlternate(0)->m_fPlaySpeed = 0.5f;
    for (qCExternalAnimaticsGroup* p : {&oBend, &oSway})
    {
        // The animations are loaded here by hand, and each must be present before its group is
        // lent to the mesh.
        p->GetAlternate(0)->m_rrAnimation.Load();
        ASSERT_NE(p->GetAlternate(0)->m_rrAnimation.GetResource(), nullptr);
        ro.AddAnimatic(*p);
    }
    qCAnimPlayParam const oParam(true, qSRootMotion::None, 0.0f, 1.0f, qCAnimPlayParam::c_fNoEvent);
    qCRecordingImRenderer oRecorder;
    ro.ImDrawAnimInfo(oRecorder);
    EXPECT_EQ(oRecorder.Log(), "") << "nothing plays yet";

    qSTime oTime;
    // With no fade Bend is current at once, and the next update takes it to 0.25 s. Sway then
    // starts with a fade of 0.5 s.
    ro.BlendAnimatic(oBend, oParam, 0.0f);
    oTime.Increment(0.25f);
    ro.UpdateLocalAnimPose(oTime);
    ro.BlendAnimatic(oSway, oParam, 0.5f);
    oTime.Increment(0.2f);
    ro.UpdateLocalAnimPose(oTime);

    // Builds the record of one text draw: at the origin, because the root node was not moved, with
    // size 0.2 and in white.
    auto const Line = [](std::string const& a_sText) {
        return "Text \"" + a_sText + "\" " + qCRecordingImRenderer::V(qCVec3(0.0f, 0.0f, 0.0f)) + " size " +
               qCRecordingImRenderer::F(0.2f) + " " + qCRecordingImRenderer::C(qCColor(1.0f, 1.0f, 1.0f, 1.0f)) + "\n";
    };
    ro.ImDrawAnimInfo(oRecorder);
    // Bend ran 0.25 + 0.2 = 0.45 s, the fade is 0.20 s into its 0.50 s, and Sway at half speed has
    // reached 0.2 * 0.5 = 0.10 s.
    EXPECT_EQ(oRecorder.Log(), Line("Bend.qanm : 0.45/1.00 > 0.20/0.50 > Sway.qanm(x0.50) : 0.10/1.00"));
    oRecorder.Clear();
    // The fade has now had 0.2 + 0.4 = 0.6 s, more than its 0.5 s, so Bend drops out of the line.
    // Sway stands at 0.6 * 0.5 = 0.30 s.
    oTime.Increment(0.4f);
    ro.UpdateLocalAnimPose(oTime);
    ro.ImDrawAnimInfo(oRecorder);
    EXPECT_EQ(oRecorder.Log(), Line("Sway.qanm(x0.50) : 0.30/1.00"));

    oRecorder.Clear();
    ro.Destroy();
    ro.ImDrawAnimInfo(oRecorder);
    EXPECT_EQ(oRecorder.Log(), "");
    // Taking the groups out still has to work after Destroy, and has to happen before these locals
    // end.
    ro.RemoveAnimatic(oSway);
    ro.RemoveAnimatic(oBend);
}
