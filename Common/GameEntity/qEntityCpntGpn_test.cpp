// The positioning-node context and component: roots made on demand, named
// roots and their debug-draw flags, the per-frame reshape, node placement,
// radius and flags from values (with more pickers than bits), attach and
// detach, and the stored settings at each minor.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include <functional>

#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace qEntityCpntGpnTest
{
// Builds small worlds of entities, drives them by spawning, moving, publishing values and
// stepping, and compares each component's positioning node with worked numbers. The order is
// fixed: a kind gets its component settings first, Start registers the kinds, and Spawn then makes
// entities whose components are looked up by name. Tests read the node through the component and
// the roots through the scene context. The debug-draw flag manager is a singleton shared by all of
// them, so a test that names custom root ids unregisters those ids before it ends.
qCDebugDrawFlagsMgr& GpnFlags() { return **qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer(); }

// Walks the whole key list instead of looking the key up, so a flag registered twice shows as 2
// where a lookup would find just one.
unsigned int GpnFlagCount(int a_iKey)
{
    unsigned int u = 0;
    for (int i : GpnFlags().m_viKeys)
        u += i == a_iKey ? 1u : 0u;
    return u;
}

// Receiver for a node's removed signal. It ignores which node was removed and counts the calls, so
// a test can tell one removal from none or two.
struct GpnRemovals
{
    unsigned int m_uCount = 0;
    void Heard(qCGlobalPositioningNode const&) { ++m_uCount; }
};

// An attach raises this count by one and a detach lowers it, which lets tests see membership
// without walking the tree.
unsigned int GpnRootAgents(qCGlobalPositioningNodeRoot const& a_ro) { return a_ro.m_uAgentCount; }
} // namespace qEntityCpntGpnTest

using namespace qEntityCpntGpnTest;

TEST(qEntityCpntGpn, NodeComponentEdgeCases)
{
    struct qSCase
    {
        char const* m_szWhat;
        // Gets the world before Start, so the case can still add kinds and components.
        std::function<void(qCGpnTestWorld&)> m_fCheck;
    };
    qSCase const aCases[] = {
        {"an unnamed root is made at the first node, with the current box and no flag",
         [](qCGpnTestWorld& w) {
             // Set while root 2000 does not exist yet: the root made at the spawn below has to
             // pick this box up from the context.
             qCBox2 const oBox(qCVec2(-50.0f, -60.0f), qCVec2(70.0f, 80.0f));
             w.m_pGpn->SetGpnRootBounding(oBox);
             qCEntitySettings& ro = w.AddGpnKind("Enemy", 1.0f, 2000);
             w.Start();
             // Registering the kind is not enough to make its root; the first attached node does
             // that.
             EXPECT_EQ(w.m_pGpn->GetGpnRoot(2000), nullptr);
             w.Spawn(ro, qCVec3(1.0f, 0.0f, 2.0f));
             // A failed ASSERT returns from this lambda alone, so the loop still runs the
             // remaining cases.
             qCGlobalPositioningNodeRoot* const p = w.m_pGpn->GetGpnRoot(2000);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(GpnRootAgents(*p), 1u);
             EXPECT_EQ(p->m_oRoot.m_oBox, oBox);
             EXPECT_FALSE(GpnFlags().IsFlagRegistered(2000));
         }},
        {"flag pickers true, false, true give 5",
         [](qCGpnTestWorld& w) {
             qCEntitySettings& ro = w.AddGpnKind("Flagged", 1.0f);
             // Index 0 is the "Gpn" component because AddGpnKind adds it first to a fresh kind;
             // the cast relies on that order.
             qCEntityCpntGpnSettings* const p = static_cast<qCEntityCpntGpnSettings*>(ro.m_vpCpntSettings[0]);
             for (bool b : {true, false, true})
                 p->m_vFlagPickers.Add().SetOwnerAndDefaultValue(p, b);
             w.Start();
             qCEntity* const pEntity = w.Spawn(ro, qCVec3());
             // Picker i drives bit i: true, false, true give 1 + 0 + 4 = 5.
             EXPECT_EQ(qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn")->GetGpn().m_uFlags, 5u);
         }},
        {"a second attach adds nothing",
         [](qCGpnTestWorld& w) {
             qCEntitySettings& ro = w.AddGpnKind("Twice", 1.0f);
             w.Start();
             qCEntityCpntGpn* const p = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*w.Spawn(ro, qCVec3()), "Gpn");
             // The spawn has already attached the node through auto-activation, so even this first
             // explicit call must change nothing.
             p->AttachGpn();
             p->AttachGpn();
             EXPECT_EQ(GpnRootAgents(*w.m_pGpn->GetGpnRoot(0)), 1u);
             // One detach undoes three attaches: attaching is a state, not a nested count.
             p->DetachGpn();
             EXPECT_EQ(GpnRootAgents(*w.m_pGpn->GetGpnRoot(0)), 0u);
             EXPECT_FALSE(p->GetGpn().m_bActive);
         }},
        {"a radius change reaches the node at once and the tree at the next step",
         [](qCGpnTestWorld& w) {
             qCEntitySettings& ro = w.AddGpnKind("Growing", 1.0f);
             // Added after "Gpn", which therefore stays at index 0 for the cast below.
             qCEntityTestPublisherSettings* const pPub = w.AddCpnt<qCEntityTestPublisherSettings>(ro, "Pub");
             (void)pPub;
             qCEntityCpntGpnSettings* const p = static_cast<qCEntityCpntGpnSettings*>(ro.m_vpCpntSettings[0]);
             // The picker finds its source by component name and value id. Until "Pub" publishes,
             // the default radius of 1 holds.
             p->m_oRadiusPicker.m_oCpntId.SetName("Pub"_qs);
             p->m_oRadiusPicker.m_iValueId = qCEntityTestPublisher::c_iValueId;
             w.Start();
             qCEntity* const pEntity = w.Spawn(ro, qCVec3(10.0f, 0.0f, 20.0f));
             qCEntityCpntGpn* const pGpn = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn");
             qCGlobalPositioningNode const& rNode = pGpn->GetGpn();
             // The box is the position plus and minus the radius in X and Z: 10 ± 1 gives 9 to 11,
             // 20 ± 1 gives 19 to 21.
             EXPECT_EQ(rNode.m_oBounding, qCBox2(qCVec2(9.0f, 19.0f), qCVec2(11.0f, 21.0f)));
             qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion(3.0f));
             EXPECT_EQ(rNode.m_fRadius, 3.0f);
             // The radius is already 3, but the box still has the extents of radius 1: publishing
             // alone does not move the node in the tree.
             EXPECT_EQ(rNode.m_oBounding, qCBox2(qCVec2(9.0f, 19.0f), qCVec2(11.0f, 21.0f)));
             w.Step();
             // The step rebuilds the box from the new radius: 10 ± 3 gives 7 to 13, 20 ± 3 gives
             // 17 to 23.
             EXPECT_EQ(rNode.m_oBounding, qCBox2(qCVec2(7.0f, 17.0f), qCVec2(13.0f, 23.0f)));
         }},
        {"a root of zero size is never reshaped",
         [](qCGpnTestWorld& w) {
             // Both corners are equal, so the box has no area to divide. It is set before the
             // spawns so that the root is made with it.
             w.m_pGpn->SetGpnRootBounding(qCBox2(qCVec2(5.0f, 5.0f), qCVec2(5.0f, 5.0f)));
             qCEntitySettings& ro = w.AddGpnKind("Crowd", 0.1f);
             w.Start();
             // Forty nodes at X 0 to 39, enough for a split once the box has a size, as the last
             // check of this case proves.
             for (int i = 0; i < 40; ++i)
                 w.Spawn(ro, qCVec3(static_cast<float>(i), 0.0f, 0.0f));
             w.m_pGpn->UpdateAllGpnRoot();
             EXPECT_EQ(w.m_pGpn->GetGpnRoot(0)->m_oRoot.m_pSubCells, nullptr);
             // The same crowd in a real box is split.
             w.m_pGpn->SetGpnRootBounding(qCBox2(qCVec2(-100.0f, -100.0f), qCVec2(100.0f, 100.0f)));
             // No node was added since the first update, so the new box alone makes the
             // difference, and it must reach a root that already exists.
             w.m_pGpn->UpdateAllGpnRoot();
             EXPECT_NE(w.m_pGpn->GetGpnRoot(0)->m_oRoot.m_pSubCells, nullptr);
         }},
        {"a repeated root id keeps its first label and first name",
         [](qCGpnTestWorld& w) {
             w.m_pGpn->AddGpnRootCustomId(1000, "Hero"_qs, 0, nullptr);
             w.m_pGpn->AddGpnRootCustomId(1000, "Other"_qs, 0, nullptr);
             // The flag's label is "GPN - " followed by the root's name; the second call must not
             // overwrite it.
             EXPECT_STREQ(GpnFlags()._FindFlag(1000)->m_sName.m_sz, "GPN - Hero");
             EXPECT_EQ(GpnFlagCount(1000), 1u);
             EXPECT_STREQ(w.m_pGpn->GetGpnRootIdName(1000).m_sz, "Hero");
             EXPECT_EQ(w.m_pGpn->m_vCustomIds.GetLength(), 3u);
             // The manager outlives this world, and a later test names root 1000 again and checks
             // its label.
             GpnFlags().UnregisterFlag(1000);
         }},
        {"the name queries of an unnamed id",
         [](qCGpnTestWorld& w) {
             // Static storage keeps the labels valid after the call, even if the context holds on
             // to the pointer.
             static qCTStr<char> s_asLabels[2] = {"Flying"_qs, "Boss"_qs};
             w.m_pGpn->AddGpnRootCustomId(3000, "Bonus"_qs, 2, s_asLabels);
             qCGpnSceneContext const& r = *w.m_pGpn;
             // Id 0 has a name although this case never added one for it.
             EXPECT_STREQ(r.GetGpnRootIdName(0).m_sz, "Default");
             // Id 7 was never added. Each query must answer with a harmless default: "(None)", a
             // count of 0, a null pointer or an empty element.
             EXPECT_STREQ(r.GetGpnRootIdName(7).m_sz, "(None)");
             EXPECT_EQ(r.GetGpnRootElementFlagsNumber(7), 0u);
             EXPECT_EQ(r.GetGpnRootElementFlagsLabel(7), nullptr);
             EXPECT_EQ(r.GetGpnRootElement(7).m_sName.GetLength(), 0u);
             EXPECT_EQ(r.GetGpnRootElement(7).m_psFlagsLabels, nullptr);
             EXPECT_STREQ(r.GetGpnRootElementOneFlagLabel(7, 0).m_sz, "(None)");
             EXPECT_EQ(r.GetGpnRootElementFlagsNumber(3000), 2u);
             // Labels are indexed from 0, so with two of them index 1 is the last and index 2 is
             // already out of range.
             EXPECT_STREQ(r.GetGpnRootElementOneFlagLabel(3000, 1).m_sz, "Boss");
             EXPECT_STREQ(r.GetGpnRootElementOneFlagLabel(3000, 2).m_sz, "(None)");   // past the labels
             // The editor's root-id value names its id through a context, when it has one.
             qCGpnIdPicker oPicker;
             oPicker.m_iGpnRootId = 3000;
             qCTString<char> sAlone, sNamed, sUnnamed;
             // Without a context the picker cannot look the name up. The check below asks only
             // that the text differs from "Bonus", not what it is.
             oPicker.BuildShortName(sAlone);
             oPicker.m_pGpnSceneContext = w.m_pGpn;
             oPicker.BuildShortName(sNamed);
             oPicker.m_iGpnRootId = 7;
             oPicker.BuildShortName(sUnnamed);
             EXPECT_STRNE(sAlone.m_sz, "Bonus");
             EXPECT_STREQ(sNamed.m_sz, "Bonus");
             EXPECT_STREQ(sUnnamed.m_sz, "(None)");
             qCGpnIdPicker oLoaded;
             // The picker holds 7 by now, not 3000, so 7 is the id expected back from the saved
             // text.
             ASSERT_TRUE(qTestLoadText(qTestSaveText(oPicker), oLoaded));
             EXPECT_EQ(oLoaded.m_iGpnRootId, 7);
             GpnFlags().UnregisterFlag(3000);
         }},
        {"a node's owner leads back to its component and entity",
         [](qCGpnTestWorld& w) {
             qCEntitySettings& ro = w.AddGpnKind("Owned", 1.0f);
             w.Start();
             qCEntity* const pEntity = w.Spawn(ro, qCVec3());
             qCEntityCpntGpn* const p = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn");
             // ASSERT, because the next line calls through the returned pointer.
             ASSERT_EQ(qCEntityCpntGpn::FromGpn(p->GetGpn()), p);
             EXPECT_EQ(qCEntityCpntGpn::FromGpn(p->GetGpn())->GetEntity(), pEntity);
             qCGlobalPositioningNode oStranger;
             int iOther = 0;
             // The owner carries its class beside its address. This one names another component
             // class, so FromGpn must answer null from the class and not treat the int as a
             // component.
             oStranger.m_oOwner = qCTypedPtr(&iOther, qCTRegisterClass<qCEntityCpntPicker>::ms_pMetaClass);
             EXPECT_EQ(qCEntityCpntGpn::FromGpn(oStranger), nullptr);
         }},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        // A fresh world for each case, so roots, boxes and entities never carry over; its
        // destructor despawns the entities before the contexts go.
        qCGpnTestWorld w;
        r.m_fCheck(w);
    }
}

TEST(qEntityCpntGpn, NodeFollowsTheLocatorAndLeavesItsRoot)
{
    qCGpnTestWorld w;
    qCEntitySettings& ro = w.AddGpnKind("Walker", 0.5f, 1000);
    qCEntityCpntGpnSettings* const p = static_cast<qCEntityCpntGpnSettings*>(ro.m_vpCpntSettings[0]);
    // An offset that lifts and stretches: the facing is the matrix's Z row, not normalised.
    p->m_oLocator.m_m4Offset.SetRow(2, qCVec3(0.0f, 0.0f, 2.0f));
    // Row 3 is the translation: an entity at (3, 0, 4) has its node at (3, 1, 4).
    p->m_oLocator.m_m4Offset.SetRow(3, qCVec3(0.0f, 1.0f, 0.0f));
    w.Start();
    // Facing X turns the entity's Z axis onto world X, so the offset's Z row (0, 0, 2) comes out
    // as (2, 0, 0), with its length of 2 kept.
    qCEntity* const pEntity = w.Spawn(ro, qCVec3(3.0f, 0.0f, 4.0f), qCVec3::UnitX);
    pEntity->SetVelocity(qCVec3(1.0f, 0.0f, 0.0f));
    qCEntityCpntGpn* const pGpn = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn");
    qCGlobalPositioningNode const& rNode = pGpn->GetGpn();
    EXPECT_EQ(rNode.m_v3Position, qCVec3(3.0f, 1.0f, 4.0f));
    EXPECT_TRUE(rNode.m_bPositionValid && rNode.m_bFacingValid && rNode.m_bVelocityValid);
    EXPECT_NEAR(rNode.m_v3Facing.m_fX, 2.0f, 1e-5f);
    EXPECT_NEAR(rNode.m_v3Facing.m_fZ, 0.0f, 1e-5f);
    pEntity->SetPosition(qCVec3(-3.0f, 0.0f, 4.0f));
    w.Step();
    EXPECT_EQ(rNode.m_v3Position, qCVec3(-3.0f, 1.0f, 4.0f));
    EXPECT_EQ(rNode.m_v3Velocity, qCVec3(1.0f, 0.0f, 0.0f));
    // Radius 0.5 around X -3 and Z 4 gives -3.5 to -2.5 and 3.5 to 4.5; the height plays no part
    // in the box.
    EXPECT_EQ(rNode.m_oBounding, qCBox2(qCVec2(-3.5f, 3.5f), qCVec2(-2.5f, 4.5f)));

    // Deactivated: out of the root, its removal heard; active again: back in.
    GpnRemovals oRemovals;
    // Connected after the spawn, so only removals from here on are counted.
    pGpn->GrabGpn().m_oRemovedSignal.Add(&oRemovals, &GpnRemovals::Heard);
    qIEntityCpnt::SafeDeactivate(pGpn);
    EXPECT_EQ(GpnRootAgents(*w.m_pGpn->GetGpnRoot(1000)), 0u);
    EXPECT_EQ(oRemovals.m_uCount, 1u);
    pEntity->SetPosition(qCVec3(0.0f, 0.0f, 0.0f));
    w.Step();
    EXPECT_EQ(rNode.m_v3Position, qCVec3(-3.0f, 1.0f, 4.0f));   // no step while inactive
    qIEntityCpnt::SafeActivate(pGpn);
    EXPECT_EQ(GpnRootAgents(*w.m_pGpn->GetGpnRoot(1000)), 1u);
    // No step ran since the activation, so activating must itself refresh the position: the
    // entity's (0, 0, 0) plus the lift of 1.
    EXPECT_EQ(rNode.m_v3Position, qCVec3(0.0f, 1.0f, 0.0f));
}

// The node reads the world matrix of the entity's node each step; under a
// clean parent it computes only the two rows it needs. Whatever the parent,
// it must agree with the full world matrix, scale and parent included.
TEST(qEntityCpntGpn, NodeAgreesWithTheEntityNodesWorldMatrix)
{
    // Says what the entity's node hangs from. DirtyPlatform differs from Platform only in that its
    // parent is moved after the last world update.
    enum EParent { SceneRoot, Platform, DirtyPlatform, PlatformUnderRoot, NoParent };
    struct SCase
    {
        char const* m_szWhat;
        EParent m_eParent;
        qCVec3 m_vScale;
    };
    SCase const aCases[] = {
        {"under the scene root, scaled", SceneRoot, qCVec3(1.0f, 2.0f, 3.0f)},
        {"under a turned and moved platform", Platform, qCVec3(1.0f, 1.0f, 1.0f)},
        {"under a platform moved since its last update", DirtyPlatform, qCVec3(0.5f, 1.0f, 2.0f)},
        {"under a platform in the scene", PlatformUnderRoot, qCVec3(1.0f, 1.0f, 1.5f)},
        {"with no parent", NoParent, qCVec3(2.0f, 2.0f, 2.0f)},
    };
    for (SCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szWhat);
        qCGpnTestWorld w;
        qCEntitySettings& ro = w.AddGpnKind("Rider", 0.5f);
        w.Start();
        // A unit direction off the axes (0.36 + 0.64 = 1), so a swapped or missing matrix term
        // would change the result.
        qCEntity* const pEntity = w.Spawn(ro, qCVec3(3.0f, 0.0f, 4.0f), qCVec3(0.6f, 0.0f, 0.8f));
        qCBasic3dGraphNode& roNode = pEntity->m_oNode;
        qCBasic3dGraphNode oPlatform;
        oPlatform.SetRotation(qCQuaternion::FromAtAndUp(qCVec3(0.8f, 0.0f, -0.6f), qCVec3::UnitY));
        oPlatform.SetTranslation(qCVec3(5.0f, 1.0f, -2.0f));
        // A spawned entity's node starts under the scene root; the other cases first take it out
        // of there.
        if (r.m_eParent != SceneRoot)
            roNode.DetachFromParent();
        if (r.m_eParent == PlatformUnderRoot)
            w.m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(oPlatform);
        if (r.m_eParent != SceneRoot && r.m_eParent != NoParent)
            oPlatform.AttachChild(roNode);
        // Brings the platform's world transform up to date. The dirty case then moves it again
        // without a second update, so a stale parent transform would show up in the comparison.
        oPlatform.ForceUpdateWorldTransformRec();
        if (r.m_eParent == DirtyPlatform)
            oPlatform.SetTranslation(qCVec3(-1.0f, 0.0f, 7.0f));
        roNode.SetScale(r.m_vScale);
        pEntity->SetPosition(qCVec3(-2.0f, 0.5f, 1.0f));
        w.Step();
        // The reference value: a locator set up empty on the same node, computing the whole matrix
        // instead of selected rows.
        qCWorldLocator oFull;
        oFull.InitEmpty(roNode);
        qCMatrix4 m;
        oFull.ComputeWorldMatrix(m);
        qCGlobalPositioningNode const& rGpn = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn")->GetGpn();
        EXPECT_EQ(rGpn.m_v3Position, m.GetTranslation());
        // The row is compared as it stands, so scale in the matrix must appear in the facing too.
        EXPECT_EQ(rGpn.m_v3Facing, m.GetRow(2));
        // The platform is a local that dies at the end of this pass, before the world does, so
        // both links are undone while both ends still exist.
        if (r.m_eParent != SceneRoot && r.m_eParent != NoParent)
            roNode.DetachFromParent();
        oPlatform.DetachFromParent();
    }
}

TEST(qEntityCpntGpn, WithoutAContextTheNodeIsInNoRootButStillMoves)
{
    // No positioning context: m_pGpn stays null, so the test looks at the node's own tree pointer
    // instead of asking for a root.
    qCGpnTestWorld w(false);
    qCEntitySettings& ro = w.AddGpnKind("Lonely", 1.0f);
    w.Start();
    qCEntity* const pEntity = w.Spawn(ro, qCVec3());
    qCEntityCpntGpn* const p = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn");
    EXPECT_EQ(p->GetGpn().m_pTree, nullptr);
    pEntity->SetPosition(qCVec3(2.0f, 0.0f, 0.0f));
    // The step must update the position even though there is no tree to move the node in.
    w.Step();
    EXPECT_EQ(p->GetGpn().m_v3Position, qCVec3(2.0f, 0.0f, 0.0f));
}

// Forty pickers: the listeners must not move after they connect (the
// sanitizer build sees a dangling one), and bits past 31 are ignored.
TEST(qEntityCpntGpn, FortyFlagPickersKeepTheirListenersAndOnlyThirtyTwoBits)
{
    qCGpnTestWorld w;
    qCEntitySettings& ro = w.AddGpnKind("Many", 1.0f);
    qCEntityCpntGpnSettings* const p = static_cast<qCEntityCpntGpnSettings*>(ro.m_vpCpntSettings[0]);
    w.AddCpnt<qCEntityTestPublisherSettings>(ro, "Pub");
    for (int i = 0; i < 40; ++i)
    {
        qCEntityCpntValuePicker& r = p->m_vFlagPickers.Add();
        r.SetOwnerAndDefaultValue(p, false);
        // Odd pickers below 32 and all from 32 up follow "Pub"; even ones below 32 stay at false.
        if (i % 2 == 1 || i >= 32)
        {
            r.m_oCpntId.SetName("Pub"_qs);
            r.m_iValueId = qCEntityTestPublisher::c_iValueId;
        }
    }
    w.Start();
    qCEntity* const pEntity = w.Spawn(ro, qCVec3());
    qCEntityCpntGpn* const pGpn = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*pEntity, "Gpn");
    EXPECT_EQ(pGpn->GetGpn().m_uFlags, 0u);
    qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion(true));
    // Bits 1, 3, up to 31 give 0xAAAAAAAA. If pickers 32 to 39 wrapped round to bits 0 to 7, the
    // result would be 0xAAAAAAFF.
    EXPECT_EQ(pGpn->GetGpn().m_uFlags, 0xAAAAAAAAu);
    qCGpnTestWorld::Cpnt<qCEntityTestPublisher>(*pEntity, "Pub")->Publish(qCEntityValueUnion(false));
    // Publishing false has to clear the bits again, so flags cannot merely be added up.
    EXPECT_EQ(pGpn->GetGpn().m_uFlags, 0u);
}

TEST(qEntityCpntGpn, ContextRegistersItsFlagsOnceAndSearchesEveryRoot)
{
    qCGpnTestWorld w;
    // A second context alive at the same time shares the flag manager and must not register the
    // draw flag again.
    qCGpnTestWorld w2;
    EXPECT_EQ(GpnFlagCount(qCGpnSceneContext::c_iDrawQuadTreeFlag), 1u);
    EXPECT_STREQ(GpnFlags()._FindFlag(qCGpnSceneContext::c_iDrawQuadTreeFlag)->m_sName.m_sz, "Draw QuadTree");
    for (int i : {1000, 2000, 3000, 4000})
        w.m_pGpn->AddGpnRootCustomId(i, i == 1000 ? "Hero"_qs : "X"_qs, 0, nullptr);
    w2.m_pGpn->AddGpnRootCustomId(1000, "Hero"_qs, 0, nullptr);
    EXPECT_EQ(GpnFlagCount(1000), 1u);
    EXPECT_STREQ(GpnFlags()._FindFlag(1000)->m_sName.m_sz, "GPN - Hero");
    // No node was spawned, so naming an id makes its root at once, unlike an unnamed id. The last
    // of the four is asked for, so the search cannot stop at the first.
    EXPECT_NE(w.m_pGpn->GetGpnRoot(4000), nullptr);
    for (int i : {1000, 2000, 3000, 4000})
        GpnFlags().UnregisterFlag(i);
    // A missing root: removal does nothing.
    qCGlobalPositioningNode oNode;
    w.m_pGpn->RemoveGpn(99, oNode);
    // The removal must not make the missing root either.
    EXPECT_EQ(w.m_pGpn->GetGpnRoot(99), nullptr);
}

TEST(qEntityCpntGpn, DebugDrawIsAWhiteOrDarkGrayCircle)
{
    qCGpnTestWorld w;
    qCEntitySettings& ro = w.AddGpnKind("Drawn", 2.0f);
    static_cast<qCEntityCpntGpnSettings*>(ro.m_vpCpntSettings[0])->m_bDebugDraw = true;
    w.Start();
    qCEntityCpntGpn* const p = qCGpnTestWorld::Cpnt<qCEntityCpntGpn>(*w.Spawn(ro, qCVec3(1.0f, 2.0f, 3.0f)), "Gpn");
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo const oInfo;
    p->DebugDraw(oRenderer, oInfo);
    // An inactive component is still drawn, only in another colour: 0.25 grey in place of white.
    qIEntityCpnt::SafeDeactivate(p);
    p->DebugDraw(oRenderer, oInfo);
    // The log keeps both calls, so one string checks the colours and their order. Centre and
    // radius are those of the spawn, unchanged by the deactivation.
    EXPECT_EQ(oRenderer.Log(), "Circle (1|2|3) r2 axes (1|0|-1)(1|0|1) c(1 1 1 1) [WDT s1]\n"
                               "Circle (1|2|3) r2 axes (1|0|-1)(1|0|1) c(0.25 0.25 0.25 1) [WDT s1]\n");
}

TEST(qEntityCpntGpn, StoredSettingsAtEachMinor)
{
    // Made through the meta-class, and so given back through _DestroyObject, not with delete.
    qCEntityCpntGpnSettings* const pSource =
        qCTRegisterClass<qCEntityCpntGpnSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnSettings>();
    pSource->m_iGpnRootId = 2000;
    pSource->m_oRadiusPicker.m_oDefaultValue.SetValue(2.5f);
    pSource->m_oLocator.m_sLocatorName = "Head"_qs;
    for (bool b : {true, false})
        pSource->m_vFlagPickers.Add().SetOwnerAndDefaultValue(pSource, b);
    std::string const sMinor1 = qTestSaveText(*pSource);
    std::string sMinor0;
    {
        // Lowers the class's minor for this block only; it is restored at the closing brace,
        // before the loop below loads anything.
        qSGpnTestOlderMinor<qCEntityCpntGpnSettings> oOlder(0);
        sMinor0 = qTestSaveText(*pSource);
    }
    qISerializer::_DestroyObject(pSource);
    // Minor 0 has no flag pickers, so its text loads with 0 of them and minor 1 with 2. Root id,
    // radius and locator name must survive at both.
    for (auto const& [s, uFlags] : {std::pair{sMinor0, 0u}, std::pair{sMinor1, 2u}})
    {
        qCEntityCpntGpnSettings* const p =
            qCTRegisterClass<qCEntityCpntGpnSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntGpnSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        EXPECT_EQ(p->m_iGpnRootId, 2000);
        EXPECT_EQ(p->m_oRadiusPicker.m_oDefaultValue.m_fValue, 2.5f);
        EXPECT_STREQ(p->m_oLocator.m_sLocatorName.m_sz, "Head");
        // ASSERT, because the block below indexes the first picker.
        ASSERT_EQ(p->m_vFlagPickers.GetLength(), uFlags);
        if (uFlags)
        {
            EXPECT_TRUE(p->m_vFlagPickers[0].m_oDefaultValue.m_bValue);
        }
        qISerializer::_DestroyObject(p);
    }
}
