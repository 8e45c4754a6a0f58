// The billboard renderer: own primitive or merger by count, pre-warm and the
// render settings' switch; nothing without a material or when culled; the
// matrix and box of each space; shadow flags; the stored form at each minor.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qParticlesMerger.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Stands in for the real culler with one switch for boxes, and remembers the last box it was asked
// about. The handler below hands it to Render, so a test can both force culling and see which box
// was tested.
class qCBillboardTestCuller : public qIRenderCuller
{
public:
    void Setup(qCMatrix4 const&, qCFrustum const&, qCVec3 const&, float, float) override {}
    bool IsBoxCulled(qCBox3 const& a_ro) const override
    {
        m_oAsked = a_ro;
        return m_bCullAll;
    }
    bool IsConeCulled(qCVec3 const&, qCVec3 const&, float, float) const override { return false; }
    bool IsSphereCulled(qCVec3 const&, float) const override { return false; }
    bool m_bCullAll = false;
    // Mutable because IsBoxCulled is const and still has to record its argument.
    mutable qCBox3 m_oAsked;
};

class qCBillboardTestHandler : public qCTestPrimitiveHandler
{
public:
    // A non-null culler makes Render take its culling branch on each draw.
    qIRenderCuller const* GetCuller() const override { return &m_oCuller; }
    qCBillboardTestCuller m_oCuller;
};

// An emitter object on a moved node with one billboard renderer and a
// holder material; the tank is filled by hand.
struct qSBillboardFixture
{
    qSBillboardFixture()
    {
        m_oSettings.m_oEmitSettings.AddSetting(*static_cast<qIRsSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject()));
        m_pRenderer = static_cast<qI3dBillboardParticleRendererSettings*>(
            qCTRegisterClass<qI3dBillboardParticleRendererSettings>::MetaClass()->CreateObject());
        m_oSettings.m_oRenderSettings.AddSetting(*m_pRenderer);
        // Called after both settings are added, because the runtime renderer that Renderer()
        // returns is made from them.
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_pNode = new qCMatrix3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNode);
        qCMatrix4 m = qCMatrix4::Identity;
        // Row 3 holds the translation, so the node sits at x = 10 and local positions move by that
        // much.
        m.SetRow(3, qCVec3(10, 0, 0));
        m_pNode->SetLocalTransform(m);
        // Render uses the world transform, which has to be computed after the local one is set.
        m_pNode->ComputeWorldTransform();
        m_pNode->AttachObject(m_oObject);
        // The renderer settings have no material of their own, so this one is what Render falls
        // back on.
        m_oObject.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
        m_oObject.m_bLocalSpace = true;
    }
    // The object is a member of this fixture, so it is detached while node and object both still
    // exist.
    ~qSBillboardFixture() { m_pNode->DetachAllObject(); }
    // The x positions repeat 0, 1, 2, so three or more particles span 0 to 2 along x. With zero
    // sizes the box is exactly that span.
    void Fill(unsigned int a_uCount)
    {
        m_oObject.m_pTank->ClearParticles();
        m_oObject.m_pTank->SetMaxParticleSize(0.0f);
        for (unsigned int u = 0; u < a_uCount; ++u)
            m_oObject.m_pTank->RequestParticle(qCVec3(float(u % 3), 0, 0), 0.0f);
    }
    qI3dBillboardParticleRenderer& Renderer()
    {
        // The cast and the index hold because the constructor adds exactly one renderer setting, a
        // billboard one.
        return static_cast<qI3dBillboardParticleRenderer&>(m_oObject.m_oEffect.m_oRenderers.Get(0));
    }
    // Primitives of its own, then the merger's.
    std::pair<size_t, size_t> Draw()
    {
        // Handler and merger are both emptied first, so the counts belong to this draw alone.
        m_oHandler.m_vPrimitives.clear();
        m_oGraph.ClearParticlesMerger();
        m_oObject.InsertToPipeline2(m_oHandler, *m_pNode);
        size_t const uOwn = m_oHandler.m_vPrimitives.size();
        // The merger adds to the same handler, so its share is the growth since uOwn: one
        // primitive before and one after gives {1, 0}, none before and one after gives {0, 1}.
        m_oGraph.GetParticlesMerger()->InsertPrimitives(m_oHandler);
        return {uOwn, m_oHandler.m_vPrimitives.size() - uOwn};
    }

    qC3dParticleEffectSetting m_oSettings;
    qI3dBillboardParticleRendererSettings* m_pRenderer = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCSceneGraph m_oGraph;
    qCMatrix3dGraphNode* m_pNode = nullptr;
    qCBillboardTestHandler m_oHandler;
};
} // namespace

TEST(qI3dBillboardParticleRenderer, OwnPrimitiveOrMerger)
{
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uCount;
        bool m_bPreWarm, m_bMerging;
        size_t m_uOwn, m_uMerged;
    };
    // The first two rows sit on either side of the default threshold of 50. The pre-warm and
    // merging rows use 3 particles, which would be merged if it were not for the switch under
    // test.
    qSCase const aCases[] = {
        {"50 particles: a primitive of its own", 50, false, true, 1, 0},
        {"49 particles: the merger", 49, false, true, 0, 1},
        {"pre-warmed: never merged", 3, true, true, 1, 0},
        {"merging off in the render settings", 3, false, false, 1, 0},
        {"an empty tank: nothing", 0, false, true, 0, 0},
    };
    qSBillboardFixture o;
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        o.Fill(r.m_uCount);
        // Written to the settings after the runtime pool was made; Render reads the flag through
        // the effect's settings on each draw.
        o.m_oSettings.m_bPreWarm = r.m_bPreWarm;
        qCRenderSettings::Grab().m_bBillboardParticleMerging = r.m_bMerging;
        EXPECT_EQ(o.Draw(), std::make_pair(r.m_uOwn, r.m_uMerged));
        // The render settings are shared by the whole program, so the switch is put back for later
        // rows and tests.
        qCRenderSettings::Grab().m_bBillboardParticleMerging = true;
        if (r.m_uOwn == 1)
        {
            qCDrawPrimitive const& rP = o.m_oHandler.m_vPrimitives[0];
            // The primitive must refer to the object's tank and material and the renderer's own
            // box, which the address comparisons show.
            EXPECT_EQ(static_cast<qCParticleRenderData const*>(rP.m_pParticleData)->m_pTank, o.m_oObject.m_pTank.Get());
            EXPECT_EQ(rP.m_pMaterial, o.m_oObject.m_pMaterial.Get());
            EXPECT_EQ(rP.m_pWorldBox, &o.Renderer().m_oWorldBox);
        }
    }
    // A graph whose merger is not the particle merger: small tanks draw on their own.
    struct qSOtherMerger : qIParticlesMerger
    {
        void ClearParticles() override {}
        void InsertPrimitives(qIDrawPrimitiveHandler&) override {}
    } oOther;
    qIParticlesMerger* const pKept = o.m_oGraph.GetParticlesMerger();
    // The graph now points at a local object, so the kept merger has to be restored before this
    // test ends.
    o.m_oGraph.SetParticlesMerger(&oOther);
    o.Fill(3);
    o.m_oHandler.m_vPrimitives.clear();
    o.m_oObject.InsertToPipeline2(o.m_oHandler, *o.m_pNode);
    // Three particles are far below the threshold, but the merger cannot take them, so one
    // primitive appears at once.
    EXPECT_EQ(o.m_oHandler.m_vPrimitives.size(), 1u);
    o.m_oGraph.SetParticlesMerger(pKept);
    // The renderer answers the insertion only for a primitive of its own.
    o.Fill(3);
    // The merger took the three particles, yet the answer is false because nothing was inserted
    // into the handler.
    EXPECT_FALSE(o.Renderer().Render(o.m_oHandler, *o.m_pNode, o.m_oObject));
    o.Fill(60);
    EXPECT_TRUE(o.Renderer().Render(o.m_oHandler, *o.m_pNode, o.m_oObject));
}

TEST(qI3dBillboardParticleRenderer, NothingWithoutAMaterialOrWhenCulled)
{
    qSBillboardFixture o;
    // Sixty particles would give a primitive of their own, so an empty result comes from the
    // culler or the missing material and not from the count.
    o.Fill(60);
    o.m_oHandler.m_oCuller.m_bCullAll = true;
    EXPECT_EQ(o.Draw(), std::make_pair(size_t(0), size_t(0)));
    o.m_oHandler.m_oCuller.m_bCullAll = false;
    // The renderer settings have no material either, so Render finds none and stops.
    o.m_oObject.m_pMaterial = qCTResourcePtr<qCMaterial>();
    EXPECT_EQ(o.Draw(), std::make_pair(size_t(0), size_t(0)));
    // The settings' own material serves without the holder's.
    qCPartHolder3dObject oOther;
    oOther.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    // The pointer is set directly, without a reference, because only the choice between the two
    // materials is tested.
    o.m_pRenderer->m_pMaterial = oOther.m_pMaterial;
    EXPECT_EQ(o.Draw(), std::make_pair(size_t(1), size_t(0)));
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pMaterial, oOther.m_pMaterial.Get());
    // Lets go of the material before oOther, which made it, leaves scope.
    o.m_pRenderer->m_pMaterial = qCTResourcePtr<qCMaterial>();
}

TEST(qI3dBillboardParticleRenderer, MatrixAndBoxOfEachSpace)
{
    qSBillboardFixture o;
    o.Fill(60);
    qCBox3 const oTank = o.m_oObject.m_pTank->GetBBox();
    // Checks the starting box from Fill, on which the expected numbers below rest.
    ASSERT_EQ(oTank, qCBox3(qCVec3(0, 0, 0), qCVec3(2, 0, 0)));
    // Local space: the node's matrix and the tank's box moved by it.
    o.Draw();
    // Compares addresses: the primitive must use the node's matrix itself.
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pWorldMatrix, &o.m_pNode->GetWorldTransform());
    // The tank's 0 to 2 along x plus the node's 10 gives 10 to 12.
    EXPECT_EQ(o.Renderer().m_oWorldBox, qCBox3(qCVec3(10, 0, 0), qCVec3(12, 0, 0)));
    // The box used for culling must be the one the primitive is drawn with.
    EXPECT_EQ(o.m_oHandler.m_oCuller.m_oAsked, o.Renderer().m_oWorldBox);
    // World space: the identity object itself and the tank's own box.
    o.m_oObject.m_bLocalSpace = false;
    o.Draw();
    // An equal matrix at another address would not do, because the merger recognizes the identity
    // by its address.
    EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_pWorldMatrix, &qCMatrix4::Identity);
    EXPECT_EQ(o.Renderer().m_oWorldBox, oTank);
    // Merged: local particles arrive moved by the node, world ones as they are.
    for (bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        o.m_oObject.m_bLocalSpace = bLocal;
        o.Fill(3);
        o.m_oHandler.m_vPrimitives.clear();
        // Empties the merger between the two passes, so the batch holds just the three particles
        // of the current one.
        o.m_oGraph.ClearParticlesMerger();
        o.m_oObject.InsertToPipeline2(o.m_oHandler, *o.m_pNode);
        qCParticlesMerger const& rMerger = *static_cast<qCParticlesMerger const*>(o.m_oGraph.GetParticlesMerger());
        qCParticleTank const& rBatch = *rMerger.m_lMerges.GetFirst()->m_pTank;
        ASSERT_EQ(rBatch.m_uLivingCount, 3u);
        // The second particle has x = 1: moved by the node it arrives at 11, in world space it
        // stays at 1.
        EXPECT_EQ(rBatch.m_vSprites[1].m_v3Pos, qCVec3(bLocal ? 11.0f : 1.0f, 0, 0));
    }
}

TEST(qI3dBillboardParticleRenderer, ShadowFlagsFollowTheNode)
{
    qSBillboardFixture o;
    o.Fill(60);
    qCMaterial& rMaterial = *o.m_oObject.m_pMaterial;
    rMaterial.m_uAlphaMode = 0;
    // The material is made to cast, so the node's flag alone decides the outcome in each row.
    rMaterial.m_oCastsShadows = qCTriBool::True;
    struct qSCase
    {
        bool m_bNodeCasts, m_bNodeReceives, m_bCasts, m_bReceives;
    };
    // The second and third rows switch off one node flag at a time, which shows that casting and
    // receiving do not affect each other.
    qSCase const aCases[] = {{true, true, true, true}, {false, true, false, true}, {true, false, true, false}};
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(&r - aCases);
        o.m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, r.m_bNodeCasts);
        o.m_pNode->SetFlag(qI3dGraphNode::FlagReceivesShadow, r.m_bNodeReceives);
        o.Draw();
        EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_bCastShadows, r.m_bCasts);
        EXPECT_EQ(o.m_oHandler.m_vPrimitives[0].m_bReceiveShadows, r.m_bReceives);
    }
    // The merge key carries the same flags; casts separates batches.
    o.Fill(3);
    o.m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, true);
    // Cleared once for both insertions, so the two tanks meet in the same merger and could share a
    // batch.
    o.m_oGraph.ClearParticlesMerger();
    o.m_oObject.InsertToPipeline2(o.m_oHandler, *o.m_pNode);
    o.m_pNode->SetFlag(qI3dGraphNode::FlagCastsShadow, false);
    // The same object again with only the cast flag changed. Receiving is still off from the last
    // row, so it does not separate the batches.
    o.m_oObject.InsertToPipeline2(o.m_oHandler, *o.m_pNode);
    qCParticlesMerger const& rMerger = *static_cast<qCParticlesMerger const*>(o.m_oGraph.GetParticlesMerger());
    unsigned int uBatches = 0;
    for (auto it = rMerger.m_lMerges.GetFirst(); !it.IsEnd(); it.Next())
        uBatches += it->m_pTank->m_uLivingCount != 0;
    EXPECT_EQ(uBatches, 2u);
}

TEST(qI3dBillboardParticleRenderer, StoredFormAtEachMinorAndCopy)
{
    qI3dBillboardParticleRendererSettings oSettings;
    oSettings.m_bActive = false;
    // Names a material that cannot be found, so the test covers a reference that reads well but
    // loads nothing.
    oSettings.m_rrMaterial = qCTResourceRef<qCMaterial>("nowhere"_qs, "Materials/none.mat.ot"_qs);
    std::string const s = SaveText(oSettings);
    {
        qI3dBillboardParticleRendererSettings oLoaded;
        // The missing material must not make the read fail.
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded)) << s;
        EXPECT_FALSE(oLoaded.m_bActive);
        EXPECT_EQ(oLoaded.m_rrMaterial, oSettings.m_rrMaterial);
        EXPECT_EQ(oLoaded.m_pMaterial.Get(), nullptr);   // nothing to load: the holder's serves
    }
    // Minor 0: a texture reference in its place, read and dropped; and the former class name.
    std::string s0 = Replace(s, "qI3dBillboardParticleRendererSettings[79647733](1.1)",
                             "qI3dParticleRendererBillboardSettings[79647733](1.0)");
    // Makes sure that the replacement found its text; otherwise the current form would be read a
    // second time.
    ASSERT_NE(s0, s);
    qI3dBillboardParticleRendererSettings oLoaded0;
    // Only the header was edited, so the reference still in the body is read as the old texture
    // reference.
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s0.data()), s0.size(), oLoaded0)) << s0;
    EXPECT_FALSE(oLoaded0.m_bActive);
    // Empty although the text holds a reference, which shows that it was read and dropped.
    EXPECT_TRUE(oLoaded0.m_rrMaterial.IsEmpty());

    qI3dBillboardParticleRenderer oRuntime;
    oRuntime.SetSettings(oSettings);
    // SetSettings carries the active switch over from the settings to the runtime object.
    EXPECT_FALSE(oRuntime.m_bActive);
    oRuntime.m_oWorldBox = qCBox3(qCVec3(1, 2, 3), qCVec3(4, 5, 6));
    // The copy is made through reflection, as opposed to a direct call of the copy constructor.
    qI3dBillboardParticleRenderer* const p = static_cast<qI3dBillboardParticleRenderer*>(
        qCTRegisterClass<qI3dBillboardParticleRenderer>::MetaClass()->CopyCreateObject(&oRuntime));
    EXPECT_EQ(p->m_oWorldBox, oRuntime.m_oWorldBox);
    EXPECT_FALSE(p->m_bActive);
    // The copy points at the same settings object and does not get its own.
    EXPECT_EQ(p->GetSettings(), &oSettings);
    // An object created through the meta class is destroyed through it as well.
    qCTRegisterClass<qI3dBillboardParticleRenderer>::MetaClass()->DestroyObject(p);
}
