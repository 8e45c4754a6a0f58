// The trail renderer: one emit point per live particle, a new particle in a
// slot ends the old ribbon at once, sides from the velocity (kept at rest),
// world or local space, an empty tank clears everything, nothing without a
// material; its settings' stored form at each minor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Engine/qC3dTrailParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticleRenderer_testutil.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// The trail object's mesh buffer waits in its library once released; it goes
// before the program's teardown of the meta-classes its meshes need.
struct qSTrailRendererFlush
{
    ~qSTrailRendererFlush() { g_oMeshBufferLibrary.FlushPendingResources(); }
};

// An emitter object on a node moved by (10, 0, 0) with one trail renderer;
// the tank is filled by hand.
struct qSTrailRendererFixture
{
    // The settings must be in the list before SynchronizeRuntimePool, which creates the renderer
    // that Renderer() later fetches.
    qSTrailRendererFixture()
    {
        m_pSettings = static_cast<qC3dTrailParticleRendererSettings*>(
            qCTRegisterClass<qC3dTrailParticleRendererSettings>::MetaClass()->CreateObject());
        m_oSettings.m_oRenderSettings.AddSetting(*m_pSettings);
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_pNode = new qCMatrix3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNode);
        qCMatrix4 m = qCMatrix4::Identity;
        m.SetRow(3, qCVec3(10, 0, 0));
        m_pNode->SetLocalTransform(m);
        // Render reads the node's world transform, and no scene traversal runs in these tests, so
        // it is computed by hand.
        m_pNode->ComputeWorldTransform();
        m_pNode->AttachObject(m_oObject);
        m_oObject.m_pTank->SetMaxParticleSize(0.0f);
    }
    // The emitter object is a member and dies before the graph does, so it is detached first;
    // otherwise the node would keep a pointer to a destroyed object.
    ~qSTrailRendererFixture() { m_pNode->DetachAllObject(); }
    qC3dTrailParticleRenderer& Renderer()
    {
        // Index 0 is the trail renderer, as the fixture adds a single setting.
        return static_cast<qC3dTrailParticleRenderer&>(m_oObject.m_oEffect.m_oRenderers.Get(0));
    }
    void SetMaterial()
    {
        // Fills the resource pointer directly and leaves the reference m_rrMaterial empty. Render
        // looks only at the pointer, so no material file is needed.
        m_pSettings->m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            g_oMaterialLibrary.GetDefaultRscRequest());
    }
    unsigned int Add(qCVec3 const& a_vPos, qCVec3 const& a_vSpeed, float a_fHalfSize = 0.5f)
    {
        // The request takes just position and half size, so the speed is written into the sprite
        // afterwards. The returned slot index is what Point() expects.
        unsigned int const u = m_oObject.m_pTank->RequestParticle(a_vPos, a_fHalfSize);
        m_oObject.m_pTank->m_vSprites[u].m_v3Speed = a_vSpeed;
        return u;
    }
    // One frame in the order the renderer relies on: Update first, then Render. The handler is
    // emptied in between, so its primitives come from this frame alone.
    void Frame(float a_fDt)
    {
        qSTime o;
        o.m_fDelta = a_fDt;
        Renderer().Update(*m_oObject.m_pTank, o);
        m_oHandler.m_vPrimitives.clear();
        Renderer().Render(m_oHandler, *m_pNode, m_oObject);
    }
    // Valid only for slots the renderer has already seen in Render; the result is null where a
    // slot has no emit point.
    qCTrailEmitPoint* Point(unsigned int a_u) { return Renderer().m_vpEmitPoints[a_u]; }

    // Members are destroyed in reverse order of declaration, so standing first lets the trail
    // object release its mesh buffer before the flush runs.
    qSTrailRendererFlush m_oFlush;          // destroyed last
    qCSceneGraph m_oGraph;
    qC3dParticleEffectSetting m_oSettings;
    qC3dTrailParticleRendererSettings* m_pSettings = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCMatrix3dGraphNode* m_pNode = nullptr;
    qCTestPrimitiveHandler m_oHandler;
};
} // namespace

TEST(qC3dTrailParticleRenderer, NothingWithoutAMaterialAndNeverOnWorkers)
{
    qSTrailRendererFixture o;
    o.Add(qCVec3(0, 0, 0), qCVec3(1, 0, 0));
    o.Frame(0.1f);
    EXPECT_TRUE(o.m_oHandler.m_vPrimitives.empty());
    // Render returned before sizing its vectors, so not even an empty slot entry exists.
    EXPECT_EQ(o.Renderer().m_vpEmitPoints.GetLength(), 0u);
    EXPECT_FALSE(o.Renderer().UpdateCanBeMultithreaded());
    // One renderer that refuses worker threads is enough to keep the whole effect off them.
    EXPECT_FALSE(o.m_oObject.m_oEffect.UpdateCanBeMultithreaded());
}

TEST(qC3dTrailParticleRenderer, EmitPointsFollowTheSlots)
{
    qSTrailRendererFixture o;
    o.SetMaterial();
    o.m_pSettings->m_fPersistence = 3.0f;
    o.m_pSettings->m_fSegmentLengthMax = 0.25f;
    o.m_pSettings->m_fSizeFactor = 2.0f;
    // A front along z makes the expected sides easy to work out: motion along x gives a side along
    // y, and motion along y gives one along x.
    o.m_pSettings->m_v3TrailFront = qCVec3(0, 0, 1);
    o.m_oObject.m_bLocalSpace = true;
    unsigned int const uA = o.Add(qCVec3(1, 0, 0), qCVec3(2, 0, 0), 0.5f);      // side along -y
    unsigned int const uB = o.Add(qCVec3(0, 1, 0), qCVec3(0, 0, 0), 0.25f);     // at rest
    unsigned int const uC = o.Add(qCVec3(0, 0, 1), qCVec3(0, 3, 0), 0.0f);      // no size
    o.m_oObject.m_pTank->m_vSprites[uA].m_cColor = qCColor(1, 0, 0, 0.5f);
    o.Frame(0.1f);                          // the first update precedes any point
    ASSERT_EQ(o.Renderer().m_vpEmitPoints.GetLength(), 3u);
    ASSERT_NE(o.Point(uA), nullptr);
    ASSERT_NE(o.Point(uB), nullptr);
    // A half size of 0 gives a width of 0, which Render treats like a dead particle.
    EXPECT_EQ(o.Point(uC), nullptr);
    qCTrailEmitPoint const& rA = *o.Point(uA);
    // The node sits at x = 10, so a transformed position would read (11, 0, 0).
    EXPECT_EQ(rA.m_v3Pos, qCVec3(1, 0, 0));   // local space: unchanged
    EXPECT_EQ(rA.m_fSegmentLength, 0.25f);
    EXPECT_EQ(rA.m_fLife, 3.0f);
    EXPECT_EQ(rA.m_cColor, qCColor(1, 0, 0, 0.5f));
    // (2, 0, 0) x (0, 0, 1) = (0, -2, 0): unit, times size 1 and factor 2.
    EXPECT_EQ(rA.m_v3Side, qCVec3(0, -2, 0));
    // The cross product of a zero velocity is zero, so (0, 1, 0) is simply the side a fresh emit
    // point starts with.
    EXPECT_EQ(o.Point(uB)->m_v3Side, qCVec3(0, 1, 0)) << "at rest the side stays";
    EXPECT_EQ(o.Renderer().m_vuSerials[uA], o.m_oObject.m_pTank->GetParticleSerial(uA));
    // The points were made in Render, after this frame's Update had already run, so the trails
    // have no geometry to submit yet.
    EXPECT_TRUE(o.m_oHandler.m_vPrimitives.empty()) << "no vertex before the next update";

    o.Frame(0.1f);
    // Both trails share one mesh and one material, hence a single primitive for two particles.
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 1u);
    // Addresses are compared, not values: a local-space trail must be drawn with the emitter
    // node's own matrix.
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pWorldMatrix, &o.m_pNode->GetWorldTransform());
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pMaterial, o.m_pSettings->m_pMaterial.Get());
    // Two trails for three particles, since the one without size never got an emit point.
    EXPECT_EQ(o.Renderer().m_oTrailObject.m_oTank.GetTrailCount(), 2u);

    // A particle at rest keeps the side it had; a moving one turns it.
    o.m_oObject.m_pTank->m_vSprites[uB].m_v3Speed = qCVec3(0, 1, 0);
    o.Frame(0.1f);
    // (0, 1, 0) x (0, 0, 1) = (1, 0, 0), and the width 0.25 * 2 = 0.5 times the factor 2 gives
    // length 1.
    EXPECT_EQ(o.Point(uB)->m_v3Side, qCVec3(1, 0, 0));
    o.m_oObject.m_pTank->m_vSprites[uB].m_v3Speed = qCVec3(0, 1e-3f, 0);   // |w|^2 = 1e-6: too small
    o.Frame(0.1f);
    // The squared length 1e-6 lies below the threshold of 3e-6, so the side from the frame before
    // survives.
    EXPECT_EQ(o.Point(uB)->m_v3Side, qCVec3(1, 0, 0));
}

TEST(qC3dTrailParticleRenderer, ANewParticleInASlotEndsTheOldRibbonAtOnce)
{
    qSTrailRendererFixture o;
    o.SetMaterial();
    o.m_oObject.m_bLocalSpace = true;
    o.Add(qCVec3(0, 0, 0), qCVec3(1, 0, 0));
    // The first frame creates the emit point, the second gives its trail geometry.
    o.Frame(0.1f);
    o.Frame(0.1f);
    qCTrailGraphic3dObject const& rObject = o.Renderer().m_oTrailObject;
    ASSERT_EQ(rObject.m_oTank.GetTrailCount(), 1u);
    EXPECT_EQ(rObject.m_oTank.GrabTrail(0).m_vPoints.GetLength(), 2u);
    // The same particle, moved: the same emit point.
    qCTrailEmitPoint* const pFirst = o.Point(0);
    o.m_oObject.m_pTank->m_vSprites[0].m_v3Pos = qCVec3(0.5f, 0, 0);
    o.Frame(0.1f);
    // The serial is unchanged, so the point is moved and not replaced.
    EXPECT_EQ(o.Point(0), pFirst);
    // Killed and taken again within one frame: another particle in slot 0.
    o.m_oObject.m_pTank->KillParticle(0);
    // The test depends on the freed slot being handed out again. No frame runs between the kill
    // and the request, so the renderer never sees the slot dead and can only notice the change by
    // its serial.
    ASSERT_EQ(o.m_oObject.m_pTank->RequestParticle(qCVec3(5, 0, 0), 0.5f), 0u);
    o.Frame(0.1f);
    ASSERT_NE(o.Point(0), nullptr);
    EXPECT_EQ(o.Point(0)->m_v3Pos, qCVec3(5, 0, 0));
    EXPECT_EQ(o.Renderer().m_vuSerials[0], o.m_oObject.m_pTank->GetParticleSerial(0));
    // A soft removal would have put the old trail into the recycle list.
    EXPECT_EQ(rObject.m_oTank.m_lRecycled.GetLength(), 0u) << "removed hard, not left to fade";
    ASSERT_EQ(rObject.m_oTank.GetTrailCount(), 1u);
    // The replacement point was made in Render, so its trail has no vertex until Update runs once
    // more.
    EXPECT_EQ(rObject.m_oTank.GrabTrail(0).m_vPoints.GetLength(), 0u) << "a ribbon of its own from the next update";
    o.Frame(0.1f);
    // The new ribbon begins at the new particle's place, with nothing left from the one near the
    // origin.
    EXPECT_EQ(rObject.m_oTank.GrabTrail(0).m_vPoints[0].m_v3Pos, qCVec3(5, 0, 0));
}

TEST(qC3dTrailParticleRenderer, WorldSpaceTransformsAndDrawsUnderTheRoot)
{
    qSTrailRendererFixture o;
    o.SetMaterial();
    o.m_oObject.m_bLocalSpace = false;
    o.Add(qCVec3(1, 2, 3), qCVec3(1, 0, 0));
    o.Frame(0.1f);
    ASSERT_NE(o.Point(0), nullptr);
    // The node's offset of 10 along x is applied: (1, 2, 3) becomes (11, 2, 3).
    EXPECT_EQ(o.Point(0)->m_v3Pos, qCVec3(11, 2, 3));
    o.Frame(0.1f);
    ASSERT_EQ(o.m_oHandler.m_vPrimitives.size(), 1u);
    // The points already hold world positions, so the root's matrix is used; the emitter node's
    // would add the offset again.
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pWorldMatrix, &o.m_oGraph.GrabRootNode().GetWorldTransform());
}

TEST(qC3dTrailParticleRenderer, EmptyTankOrFewerSlotsReleaseSoftly)
{
    qSTrailRendererFixture o;
    o.SetMaterial();
    o.m_oObject.m_pTank->m_iCompact = 0;    // slots stay where they are
    o.Add(qCVec3(0, 0, 0), qCVec3(1, 0, 0));
    o.Add(qCVec3(0, 1, 0), qCVec3(1, 0, 0));
    o.Frame(0.1f);
    o.Frame(0.1f);
    // Both particles are alive and sized, so each holds a point before the removals start.
    ASSERT_EQ(o.Renderer().m_oTrailObject.GetEmitPointCount(), 2u);
    // A dead particle's trail fades in the recycle list.
    o.m_oObject.m_pTank->KillParticle(1);
    o.Frame(0.1f);
    // The slot itself remains because compaction is off; only its point and serial are reset.
    EXPECT_EQ(o.Point(1), nullptr);
    EXPECT_EQ(o.Renderer().m_vuSerials[1], 0u);
    // In contrast to a slot taken over by a new particle, a plain death hands the trail to the
    // recycle list.
    EXPECT_EQ(o.Renderer().m_oTrailObject.m_oTank.m_lRecycled.GetLength(), 1u);
    // Fewer slots: the extra emit points go softly.
    o.m_oObject.m_pTank->m_vSprites.SetLength(1, true);
    o.Frame(0.1f);
    // The renderer's vector follows the sprite count down to one entry.
    EXPECT_EQ(o.Renderer().m_vpEmitPoints.GetLength(), 1u);
    // An empty tank clears every emit point; the trails fade.
    o.m_oObject.m_pTank->ClearParticles();
    o.Frame(0.1f);
    // Update sees no living particle and clears the vectors; Render then finds no sprites and adds
    // nothing back.
    EXPECT_EQ(o.Renderer().m_vpEmitPoints.GetLength(), 0u);
    EXPECT_EQ(o.Renderer().m_oTrailObject.GetEmitPointCount(), 0u);
    // Equal counts mean that every trail still held is a fading one.
    EXPECT_EQ(o.Renderer().m_oTrailObject.m_oTank.m_lRecycled.GetLength(),
              o.Renderer().m_oTrailObject.m_oTank.GetTrailCount());
}

TEST(qC3dTrailParticleRenderer, SettingsStoredFormAtEachMinor)
{
    qC3dTrailParticleRendererSettings o;
    // Each value differs from its default, so a field that was not stored or read would show up.
    o.m_fSegmentLengthMax = 2.5f;
    o.m_v3TrailFront = qCVec3(1, 0, 0);
    o.m_fPersistence = 4.0f;
    o.m_fSizeFactor = 0.75f;
    // Belongs to the base setting, which is stored ahead of the trail's own fields.
    o.m_bActive = false;
    for (bool bBinary : {false, true})
    {
        // The same checks run on the text and on the binary form.
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        qC3dTrailParticleRendererSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_fSegmentLengthMax, 2.5f);
        EXPECT_EQ(oLoaded.m_v3TrailFront, qCVec3(1, 0, 0));
        EXPECT_EQ(oLoaded.m_fPersistence, 4.0f);
        EXPECT_EQ(oLoaded.m_fSizeFactor, 0.75f);
        EXPECT_FALSE(oLoaded.m_bActive);
        EXPECT_TRUE(oLoaded.m_rrMaterial.IsEmpty());
        // With an empty reference the load after reading leaves the material null.
        EXPECT_EQ(oLoaded.m_pMaterial.Get(), nullptr);
    }
    // Minor 0 ends before the size factor, which keeps its default.
    std::string sText = SaveText(o);
    // The reader decides by the minor in the class header whether a size factor follows, so the
    // header and the value line have to change together.
    sText = Replace(sText, "qC3dTrailParticleRendererSettings[133007409](1.1)", "qC3dTrailParticleRendererSettings[133007409](1.0)");
    // 0.75 is used for no other field, so the replacement removes the size factor's line and
    // nothing else.
    sText = Replace(sText, "f|=0.75\n", "");
    qC3dTrailParticleRendererSettings oOld;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sText.data()), sText.size(), oOld));
    EXPECT_EQ(oOld.m_fPersistence, 4.0f);
    // 1.0 is the member's default, not the 0.75 that was saved.
    EXPECT_EQ(oOld.m_fSizeFactor, 1.0f);

    // Written by hand, each value its own: two fields read in each other's place fail.
    std::string const sHand = qRendererSettingsText(
        "qC3dTrailParticleRendererSettings[133007409](1.1)",
        "b|=0\ns|=nowhere\ns|=Materials\\none.mat.ot\nf|=2.5\nf|=1\nf|=0.5\nf|=0.25\nf|=4\nf|=0.75\n");
    qC3dTrailParticleRendererSettings oHand;
    // In stored order: the active flag, the material's archive and path, the segment length 2.5,
    // the front's three components 1, 0.5 and 0.25, the persistence 4 and the size factor 0.75.
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sHand.data()), sHand.size(), oHand)) << sHand;
    EXPECT_FALSE(oHand.m_bActive);
    // The reference keeps the archive name it was read with, so it can be stored again unchanged.
    EXPECT_STREQ(oHand.m_rrMaterial.m_sArchiveId.m_sz, "nowhere");
    EXPECT_EQ(oHand.m_fSegmentLengthMax, 2.5f);
    EXPECT_EQ(oHand.m_v3TrailFront, qCVec3(1, 0.5f, 0.25f));
    EXPECT_EQ(oHand.m_fPersistence, 4.0f);
    EXPECT_EQ(oHand.m_fSizeFactor, 0.75f);
}

TEST(qC3dTrailParticleRenderer, Registration)
{
    struct qSRow
    {
        qCMetaClass* m_pClass;
        unsigned int m_uId;
        qIMetaClass* m_pSuper;
        unsigned int m_uMinor;
        char const* m_szLabel;
    };
    // The renderer's StaticConstructor is empty, so its row expects minor 0 and the class name as
    // label, while the settings set both themselves.
    qSRow const aRows[] = {
        {static_cast<qCMetaClass*>(qCTRegisterClass<qC3dTrailParticleRendererSettings>::MetaClass()), 133007409,
         qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass(), 1, "Trail Fx"},
        {static_cast<qCMetaClass*>(qCTRegisterClass<qC3dTrailParticleRenderer>::MetaClass()), 133007405,
         qCTRegisterClass<qI3dParticleRenderer>::MetaClass(), 0, "qC3dTrailParticleRenderer"},
    };
    for (qSRow const& r : aRows)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_EQ(r.m_pClass->GetSuperClass(), r.m_pSuper);
        EXPECT_EQ(qSClassInfo(r.m_pClass->GetVersion()).m_uMinor, r.m_uMinor);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        // Objects can be created through the meta-class, as the fixture does. The deleted copy
        // constructors leave the copy entry null.
        EXPECT_NE(r.m_pClass->m_pfDefaultConstruct, nullptr);
        EXPECT_EQ(r.m_pClass->m_pfCopyConstruct, nullptr) << "copies trap";
    }
    qC3dTrailParticleRendererSettings oSettings;
    // This link is how a setting names the renderer class that plays it.
    EXPECT_EQ(oSettings.GetRuntimeClass(), qCTRegisterClass<qC3dTrailParticleRenderer>::MetaClass());
    // The property is registered under its getter and setter names joined by a slash, and that is
    // the key to look up.
    EXPECT_NE(qCTRegisterClass<qC3dTrailParticleRendererSettings>::MetaClass()->FindPropertyByName(
                  "Ui_GetMaterial/Ui_SetMaterial", false),
              nullptr);
    // The four values an editor shows beside the material, each with its unit.
    struct qSAttribute
    {
        char const* m_szName;
        // Compared by address with the unit object, so a null here also checks that an attribute
        // carries no unit.
        qCUnit const* m_pUnit;              // null: none
    };
    qSAttribute const aAttributes[] = {{"m_fSegmentLengthMax", &qCUnit::M},
                                       {"m_v3TrailFront", nullptr},
                                       {"m_fPersistence", &qCUnit::M},
                                       {"m_fSizeFactor", &qCUnit::Ratio}};
    auto const& rvAttributes = aRows[0].m_pClass->GetAttributes();
    for (qSAttribute const& r : aAttributes)
    {
        SCOPED_TRACE(r.m_szName);
        qIMetaAttribute const* pFound = nullptr;
        for (unsigned int u = 0; u < rvAttributes.GetLength(); ++u)
            if (qCTStr<char>(rvAttributes[u]->GetName()).Equals(qCTStr<char>(r.m_szName)))
                pFound = rvAttributes[u];
        // Stops the test before the unit is read through a null pointer when a name is not
        // registered.
        ASSERT_NE(pFound, nullptr);
        EXPECT_EQ(pFound->m_oUnit.m_pCompute, r.m_pUnit);
    }
}
