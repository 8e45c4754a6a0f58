// The particle holder: bounds after killing, the primitive and its flags,
// the holder list's insertion, the default material and the stored form.
#include <gtest/gtest.h>

#include <string>

#include "Common/Render/qPartHolder3dObject.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Render/qShaderParam.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Saves and loads a holder through its Serialize, as its game object does.
class qCHolderTestFile : public qISerializable
{
    qDECLARE_CLASS(qCHolderTestFile, qISerializable, 917364021)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCHolderTestFile() = default;
    qCHolderTestFile(qCHolderTestFile const&) = delete;
    bool Serialize(qISerializer& s) override { return m_oHolder.Serialize(s, ""); }
    qCPartHolder3dObject m_oHolder;
};
} // namespace
qIMPLEMENT_CLASS(qCHolderTestFile);

TEST(qCPartHolder3dObject, BoundsFollowTheTank)
{
    qCPartHolder3dObject o;
    o.SetMaxParticleSize(0.0f);
    o.RequestParticle(qCVec3(0, 0, 0), 0.0f);
    o.RequestParticle(qCVec3(2, 0, 0), 0.0f);
    o.RecomputeParticlesBounding();
    EXPECT_EQ(o.GetLocalBounds().m_v3Max, qCVec3(2, 0, 0));
    o.KillParticle(1);                      // not the last: unchanged until recomputed
    EXPECT_EQ(o.GetLocalBounds().m_v3Max, qCVec3(2, 0, 0));
    EXPECT_EQ(o.GetLivingParticleCount(), 1u);
    o.KillParticle(0);
    EXPECT_FALSE(o.HasLocalBounds());
}

TEST(qCPartHolder3dObject, PrimitiveFlags)
{
    struct qSCase
    {
        unsigned int m_uAlpha;
        qCTriBool m_oCasts, m_oReceives;
        bool m_bNodeCasts, m_bNodeReceives, m_bSelfLit;
        bool m_bCasts, m_bReceives, m_bUnlit;
    };
    qSCase const aCases[] = {
        {0, qCTriBool::Default, qCTriBool::Default, true, true, false, true, true, false},
        {4, qCTriBool::Default, qCTriBool::Default, true, true, false, false, true, false},   // blended: no shadow
        {4, qCTriBool::True, qCTriBool::Default, true, true, false, true, true, false},
        {0, qCTriBool::False, qCTriBool::False, true, true, false, false, false, false},
        {0, qCTriBool::True, qCTriBool::True, false, false, true, false, false, true},        // the node decides
        {0, qCTriBool::Default, qCTriBool::Default, true, false, true, true, false, true},
    };
    qCSceneGraph oGraph;
    qSTestSceneLog oLog;
    qCTestNode oNode(oLog, "N");
    oGraph.GrabRootNode().AttachChild(oNode);
    qCPartHolder3dObject o;
    oNode.AttachObject(o);
    qCTestPrimitiveHandler oHandler;
    o.InsertToPipeline(oHandler, oNode);    // empty and no material: nothing
    o.SetMaxParticleSize(0.5f);             // left at -1 the box of one particle is inside out
    o.RequestParticle(qCVec3(1, 0, 0), 0.5f);
    o.RecomputeParticlesBounding();
    o.InsertToPipeline(oHandler, oNode);    // no material: nothing
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());
    o.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    ASSERT_NE(o.m_pMaterial.Get(), nullptr);
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(&r - aCases);
        o.m_pMaterial->m_uAlphaMode = r.m_uAlpha;
        o.m_pMaterial->m_oCastsShadows = r.m_oCasts;
        o.m_pMaterial->m_oReceivesShadows = r.m_oReceives;
        o.m_pMaterial->m_bSelfIlluminated = r.m_bSelfLit;
        oNode.SetFlag(qI3dGraphNode::FlagCastsShadow, r.m_bNodeCasts);
        oNode.SetFlag(qI3dGraphNode::FlagReceivesShadow, r.m_bNodeReceives);
        oHandler.m_vPrimitives.clear();
        o.InsertToPipeline(oHandler, oNode);
        ASSERT_EQ(oHandler.m_vPrimitives.size(), 1u);
        qCDrawPrimitive const& rP = oHandler.m_vPrimitives[0];
        EXPECT_EQ(rP.m_bCastShadows, r.m_bCasts);
        EXPECT_EQ(rP.m_bReceiveShadows, r.m_bReceives);
        EXPECT_EQ(rP.m_bUnlit, r.m_bUnlit);
        EXPECT_EQ(static_cast<qCParticleRenderData const*>(rP.m_pParticleData)->m_pTank, o.m_pTank.Get());
        EXPECT_EQ(rP.m_pWorldMatrix, &oNode.GetWorldTransform());
        EXPECT_EQ(rP.m_pMaterial, o.m_pMaterial.Get());
    }
    // Through the render cache's holder list.
    qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(4);
    qCSceneGraphRenderCache::SetInsertFunction(4, &qCPartHolder3dObject::_InsertFromRenderCache);
    oHandler.m_vPrimitives.clear();
    oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    EXPECT_EQ(oHandler.m_vPrimitives.size(), 1u);
    qCSceneGraphRenderCache::SetInsertFunction(4, pfKept);
    oNode.DetachAllObject();
}

TEST(qCPartHolder3dObject, DefaultMaterial)
{
    qCPartHolder3dObject o;
    o.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    qCMaterial* const pMaterial = o.m_pMaterial.Get();
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->m_uFaceCulling, 0u);
    EXPECT_EQ(pMaterial->m_uAlphaMode, 4u);
    qCTextureShaderParam* const p = pMaterial->m_oParams.FindOrAddParamTexture(qCGfxId("u_diffuse"));
    EXPECT_TRUE(p->m_bModified);
    EXPECT_FALSE(pMaterial->m_bLocked);
    // A second call keeps the material.
    o.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    EXPECT_EQ(o.m_pMaterial.Get(), pMaterial);
    qCPartHolder3dObject oOther;
    oOther.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    EXPECT_NE(oOther.m_pMaterial.Get(), pMaterial);     // each holder its own
}

TEST(qCPartHolder3dObject, StoredFormKeepsTheMaterial)
{
    qCHolderTestFile oFile;
    oFile.m_oHolder.RequestParticle(qCVec3(3, 0, 0), 0.5f);
    oFile.m_oHolder.SetMaxParticleSize(0.0f);
    std::string const s = SaveText(oFile);
    qCHolderTestFile oLoaded;
    oLoaded.m_oHolder.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    qCMaterial* const pMaterial = oLoaded.m_oHolder.m_pMaterial.Get();
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_oHolder.GetLivingParticleCount(), 1u);
    EXPECT_EQ(oLoaded.m_oHolder.GetLocalBounds().m_v3Min, qCVec3(3, 0, 0));
    EXPECT_EQ(oLoaded.m_oHolder.m_pMaterial.Get(), pMaterial);
}

// Written by hand: the format word and the resource reference are read and
// dropped, then the tank from its own format word on.
TEST(qCPartHolder3dObject, AHandWrittenHolderLoadsFieldByField)
{
    std::string const sText = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=2
*Class0=qCHolderTestFile[917364021](1.0)<[1941868]
*Class1=qISerializable[1941868](1.0)
*Objects=0
Object=C0
{
u|=7
s|=samples
s|=Materials/default_particle.mat.ot
u|=8
u|=9
f|=0.25
i|=1
i|=1
u|=6
u|=1
u|=0
f|=3
f|=4
f|=5
f|=0
f|=0
f|=0
f|=0
f|=0
f|=0
f|=0
f|=0
f|=0
f|=1
f|=1
f|=1
f|=1
f|=0.5
f|=0.5
f|=0
f|=0
f|=1
f|=2
f|=2
f|=0
f|=0
f|=0
}
)";
    qCHolderTestFile oLoaded;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sText.data()), sText.size(), oLoaded));
    qCPartHolder3dObject const& r = oLoaded.m_oHolder;
    EXPECT_EQ(r.m_pMaterial.Get(), nullptr);    // the reference names nothing that is loaded
    EXPECT_EQ(r.m_pTank->m_uHeaderWord, 9u);
    EXPECT_EQ(r.m_pTank->m_fMaxParticleSize, 0.25f);
    EXPECT_EQ(r.m_pTank->m_iRebuildMode, 1);
    EXPECT_EQ(r.m_pTank->m_uSlotCountWord, 6u);
    ASSERT_EQ(r.GetLivingParticleCount(), 1u);
    EXPECT_EQ(r.GetParticle(0).m_v3Pos, qCVec3(3, 4, 5));
    EXPECT_EQ(r.GetParticle(0).m_fLife, 2.0f);
    EXPECT_EQ(r.GetLocalBounds(), qCBox3(qCVec3(2.75f, 3.75f, 4.75f), qCVec3(3.25f, 4.25f, 5.25f)));
}
