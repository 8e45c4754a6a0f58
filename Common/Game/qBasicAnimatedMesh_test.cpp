// The basic animated mesh: its settings' reflection rows and stored form, the
// resources they hold while registered, and the mesh an owner builds from
// them on a real scene: nodes, 3D object, first pose, scale, attachment and
// the per-frame pose.
#include "Common/Game/qBasicAnimatedMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qMeshTestTree_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
std::string BasicMeshStr(qCTStr<char> const& a_rs) { return a_rs.m_sz ? a_rs.m_sz : ""; }

// Where a bone's origin lands in model space.
qCVec3 BasicMeshBoneAt(qCWorldAnimPose const& a_roPose, unsigned int a_uBone) { return a_roPose.m_vMatrices[a_uBone].GetRow(3); }

void BasicMeshExpectNear(qCVec3 const& a_vActual, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    EXPECT_NEAR(a_vActual.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_vActual.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_vActual.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
}

// The tip of the strip's skeleton when Mid (at (0, 1, 0)) turns by the
// angle about z: Mid's own offset to Tip, (0, 1, 0), turned by Mid's rotation.
qCVec3 BasicMeshTipAfterMidTurn(float a_fDegrees)
{
    qCMatrix4 m;
    m.SetOrientation(qCSkinnedStripFixture::ZTurn(a_fDegrees, qCVec3(0.0f, 0.0f, 0.0f)).m_qRotation);
    return qCVec3(0.0f, 1.0f, 0.0f) + m.GetRow(1);
}

// The strip, the square, and an animation whose pose at 0 is not the rest
// pose (Mid already turned by 40 degrees, 80 at 1 s), in a tree; one scene.
class BasicMeshOnScene : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oTree.WriteStrip("Strip.qgeo"));
        ASSERT_TRUE(m_oTree.WriteSquare("Square.qgeo", 1.0f));
        qCSkinnedStripFixture::tKeysPerBone const oKeys = {
            {"Mid", {{0.0f, qCSkinnedStripFixture::ZTurn(40.0f, qCSkinnedStripFixture::BindTranslation(1))},
                     {1.0f, qCSkinnedStripFixture::ZTurn(80.0f, qCSkinnedStripFixture::BindTranslation(1))}}}};
        ASSERT_TRUE(qCSkinnedStripFixture::WriteAnimation(m_oTree.m_oTree, "Anims/Lean.qanm", oKeys, qSAnimationKeyFormat::Plain));
    }
    void TearDown() override
    {
        m_pMesh.reset();
        if (m_bRegistered)
            m_oSettings.OnGameUnregister();
    }
    void Register()
    {
        m_oSettings.OnGameRegister();
        m_bRegistered = true;
    }
    qCBasicAnimatedMesh& Build()
    {
        m_pMesh.reset(m_oSettings.NewObject());
        m_pMesh->Init(m_oScene);
        return *m_pMesh;
    }
    unsigned int WorldChildren() { return m_oScene.GrabSceneGraph().GrabRootNode().m_oChildren.GetLength(); }

    qCMeshTestTree m_oTree;
    qCGameScene m_oScene;
    qCBasicAnimatedMeshSettings m_oSettings;
    bool m_bRegistered = false;
    std::unique_ptr<qCBasicAnimatedMesh> m_pMesh;
};
}   // namespace

TEST(qCBasicAnimatedMeshSettings, ReflectionRowsAndDefaults)
{
    qCMetaClass const* const pClass =
        dynamic_cast<qCMetaClass const*>(qCTRegisterClass<qCBasicAnimatedMeshSettings>::ms_pMetaClass);
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->GetId(), 205162755u);
    EXPECT_EQ(pClass->GetVersion(), qMakeClassVersion(1, 0));
    EXPECT_STREQ(pClass->GetLabel().m_sz, "Basic Animated Mesh Settings");
    EXPECT_EQ(pClass->GetSuperClass(), qCTRegisterClass<qISerializable>::ms_pMetaClass);
    struct qSRow
    {
        unsigned int uId;
        char const* szName;
        char const* szLabel;
    };
    for (qSRow const r : {qSRow{47338839, "m_rGeometryRef", "Geometry"}, qSRow{1451278, "m_rMaterialRef", "Material"},
                          qSRow{1679278, "m_oAnimDictionary", "Anim dictionary"},
                          qSRow{1675578, "m_fUniformScale", "Uniform Scale"}})
    {
        qIMetaAttribute const* const p = pClass->FindAttribute(r.uId, false);
        ASSERT_NE(p, nullptr) << r.uId;
        EXPECT_STREQ(p->GetName().m_sz, r.szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.szLabel);
    }
    // The scale attribute reads the field itself.
    qCBasicAnimatedMeshSettings o;
    o.m_fUniformScale = 3.25f;
    unsigned long const uOffset = pClass->FindAttribute(1675578, false)->m_uOffset;
    EXPECT_EQ(*reinterpret_cast<float const*>(reinterpret_cast<char const*>(&o) + uOffset), 3.25f);

    qIMetaClass const* const pMesh = qCTRegisterClass<qCBasicAnimatedMesh>::MetaClass();
    ASSERT_NE(pMesh, nullptr);
    EXPECT_EQ(pMesh->GetId(), 205162758u);

    // Made as a loader makes it: through the class.
    auto* const p = pClass->CreateObjectPtrT<qCBasicAnimatedMeshSettings>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_rGeometryRef.IsEmpty());
    EXPECT_TRUE(p->m_rMaterialRef.IsEmpty());
    EXPECT_EQ(p->m_fUniformScale, 1.0f);
    ASSERT_EQ(p->m_oAnimDictionary.m_vEntries.GetLength(), 1u);
    EXPECT_EQ(BasicMeshStr(p->m_oAnimDictionary.m_vEntries[0].m_sKey), "Static");
    EXPECT_TRUE(p->m_oAnimDictionary.HasEntry("Static"_qs));
    qISerializer::_DestroyObject(p);
}

// Geometry, material, the dictionary as an object of its own, the scale;
// read back the same in text and binary, and refused when cut short.
TEST(qCBasicAnimatedMeshSettings, StoredFormRoundTrips)
{
    qCBasicAnimatedMeshSettings o;
    o.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    o.m_rMaterialRef.Set("Materials"_qs, "Skin.mat.ot"_qs);
    o.AddAnimEntry("Wave"_qs);
    o.m_oAnimDictionary.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Still.qanm"_qs);
    o.m_fUniformScale = 0.75f;
    std::string const sText = qTestSaveText(o);
    ASSERT_NE(sText.find("[205162755](1.0)"), std::string::npos) << sText;
    size_t const uRefs = sText.find("s|=Models\ns|=Strip.qgeo\ns|=Materials\ns|=Skin.mat.ot\n");
    size_t const uDictionary = sText.find("s|=Static\ns|=\ns|=Anims\ns|=Still.qanm\n");
    size_t const uScale = sText.find("f|=0.75\n");
    ASSERT_NE(uRefs, std::string::npos) << sText;
    ASSERT_NE(uDictionary, std::string::npos) << sText;
    ASSERT_NE(uScale, std::string::npos) << sText;
    EXPECT_LT(uRefs, uDictionary);
    EXPECT_LT(uDictionary, uScale);

    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCBasicAnimatedMeshSettings oRead;
        oRead.RemoveAnimEntry("Static"_qs);
        oRead.AddAnimEntry("Old"_qs);
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, oRead) : qTestLoadText(sText, oRead));
        EXPECT_TRUE(oRead.m_rGeometryRef == o.m_rGeometryRef);
        EXPECT_TRUE(oRead.m_rMaterialRef == o.m_rMaterialRef);
        ASSERT_EQ(oRead.m_oAnimDictionary.m_vEntries.GetLength(), 2u);
        EXPECT_EQ(BasicMeshStr(oRead.m_oAnimDictionary.m_vEntries[0].m_sKey), "Static");
        EXPECT_EQ(BasicMeshStr(oRead.m_oAnimDictionary.m_vEntries[1].m_sKey), "Wave");
        EXPECT_FALSE(oRead.m_oAnimDictionary.HasEntry("Old"_qs));
        EXPECT_EQ(oRead.m_fUniformScale, 0.75f);
        if (bBinary)
            EXPECT_EQ(qTestSaveBinary(oRead), vBinary);
        else
            EXPECT_EQ(qTestSaveText(oRead), sText);
    }
    for (size_t uDrop = 1; uDrop <= 12; ++uDrop)
    {
        std::vector<unsigned char> const vCut(vBinary.begin(), vBinary.end() - static_cast<long>(uDrop));
        qCBasicAnimatedMeshSettings oCut;
        EXPECT_FALSE(qTestLoadBinary(vCut, oCut)) << uDrop;
    }
}

// An entry is added only under a new name and removed only when present.
TEST(qCBasicAnimatedMeshSettings, AddAndRemoveAnimEntries)
{
    qCBasicAnimatedMeshSettings o;
    o.AddAnimEntry("Static"_qs);
    EXPECT_EQ(o.m_oAnimDictionary.m_vEntries.GetLength(), 1u);
    o.AddAnimEntry("Run"_qs);
    o.AddAnimEntry("Run"_qs);
    ASSERT_EQ(o.m_oAnimDictionary.m_vEntries.GetLength(), 2u);
    o.RemoveAnimEntry("Walk"_qs);
    EXPECT_EQ(o.m_oAnimDictionary.m_vEntries.GetLength(), 2u);
    o.RemoveAnimEntry("Static"_qs);
    ASSERT_EQ(o.m_oAnimDictionary.m_vEntries.GetLength(), 1u);
    EXPECT_EQ(BasicMeshStr(o.m_oAnimDictionary.m_vEntries[0].m_sKey), "Run");
}

// Registration loads the geometry (default request) and the dictionary's
// animations; unregistration lets them go and keeps the references.
TEST_F(BasicMeshOnScene, SettingsHoldResourcesOnlyWhileRegistered)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    m_oSettings.m_oAnimDictionary.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Lean.qanm"_qs);
    EXPECT_EQ(m_oSettings.m_oAnimDictionary.ResolveEntry("Static"_qs).Get(), nullptr);
    Register();
    ASSERT_NE(m_oSettings.m_rGeometryRef.GetResource(), nullptr);
    EXPECT_EQ(m_oSettings.m_rGeometryRef.GetResource()->m_oRequest, qCRscRequest::Default);
    EXPECT_EQ(m_oSettings.m_rMaterialRef.GetResource(), nullptr);
    ASSERT_NE(m_oSettings.m_oAnimDictionary.ResolveEntry("Static"_qs).Get(), nullptr);
    m_oSettings.OnGameUnregister();
    m_bRegistered = false;
    EXPECT_EQ(m_oSettings.m_rGeometryRef.GetResource(), nullptr);
    EXPECT_EQ(m_oSettings.m_oAnimDictionary.ResolveEntry("Static"_qs).Get(), nullptr);
    EXPECT_EQ(BasicMeshStr(m_oSettings.m_rGeometryRef.m_sStreamId), "Strip.qgeo");
}

// What Init builds from the geometry: nodes always, the mesh node under the
// root node; no 3D object for an empty reference, a plain one without
// bones, an animated one with them; the override of sub-mesh 0 is the mesh's.
TEST_F(BasicMeshOnScene, InitBuildsNodesAndTheObjectTheGeometryCallsFor)
{
    struct qSCase
    {
        char const* szStream;   // null: empty reference
        bool bObject;
        bool bAnimated;
    };
    for (qSCase const c : {qSCase{nullptr, false, false}, qSCase{"Square.qgeo", true, false}, qSCase{"Strip.qgeo", true, true}})
    {
        SCOPED_TRACE(c.szStream ? c.szStream : "empty");
        if (m_bRegistered)
            m_oSettings.OnGameUnregister();
        m_oSettings.m_rGeometryRef = c.szStream ? qCTResourceRef<qCGeometry>("Models"_qs, qCTStr<char>(c.szStream))
                                                : qCTResourceRef<qCGeometry>();
        Register();
        qCBasicAnimatedMesh& ro = Build();
        EXPECT_EQ(ro.m_pScene, &m_oScene);
        ASSERT_NE(ro.m_pRootNode, nullptr);
        ASSERT_NE(ro.m_pMeshNode, nullptr);
        EXPECT_EQ(ro.m_pMeshNode->GetParent(), ro.m_pRootNode);
        EXPECT_EQ(ro.m_pRootNode->GetParent(), nullptr);
        EXPECT_EQ(ro.m_p3dObject != nullptr, c.bObject);
        EXPECT_EQ(ro.m_bAnimated, c.bAnimated);
        EXPECT_EQ(dynamic_cast<qCAnimGraphic3dObject*>(ro.m_p3dObject) != nullptr, c.bAnimated);
        if (!ro.m_p3dObject)
            continue;
        EXPECT_EQ(ro.m_p3dObject->GetGeometry(), m_oSettings.m_rGeometryRef.GetResource());
        EXPECT_EQ(ro.m_p3dObject->GetOverrides().m_apOverrides[0], &ro.m_oMaterialOverride);
        EXPECT_EQ(ro.m_oMaterialOverride.m_pMaterial.Get(), nullptr);
        // Not in a graph until attached.
        EXPECT_EQ(ro.m_p3dObject->GetNode(), nullptr);
    }
}

// The first pose: the "Static" animation at time 0 when the entry resolves,
// else the rest pose (no entry, or an entry naming nothing loadable).
TEST_F(BasicMeshOnScene, FirstPoseIsTheStaticAnimationAtZeroElseTheRestPose)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    struct qSCase
    {
        char const* szWhat;
        bool bEntry;
        char const* szAnimation;   // of the entry; null: none
        float fMidDegrees;
    };
    for (qSCase const c : {qSCase{"resolving", true, "Lean.qanm", 40.0f}, qSCase{"entry naming nothing", true, nullptr, 0.0f},
                           qSCase{"entry naming a missing file", true, "Missing.qanm", 0.0f},
                           qSCase{"no entry", false, nullptr, 0.0f}})
    {
        SCOPED_TRACE(c.szWhat);
        if (m_bRegistered)
            m_oSettings.OnGameUnregister();
        m_oSettings.RemoveAnimEntry("Static"_qs);
        if (c.bEntry)
        {
            m_oSettings.AddAnimEntry("Static"_qs);
            if (c.szAnimation)
                m_oSettings.m_oAnimDictionary.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, qCTStr<char>(c.szAnimation));
        }
        Register();
        qCBasicAnimatedMesh& ro = Build();
        ASSERT_TRUE(ro.m_bAnimated);
        auto* const pObject = dynamic_cast<qCAnimGraphic3dObject*>(ro.m_p3dObject);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(ro.m_oLocalPose.m_vKeys.GetLength(), 3u);
        EXPECT_EQ(ro.GetCurAnimation(), ro.m_pStaticAnimation.Get());
        EXPECT_EQ(ro.m_pStaticAnimation.Get() != nullptr, c.szAnimation && std::string(c.szAnimation) == "Lean.qanm");
        qCWorldAnimPose const* const apPoses[3] = {&ro.m_aoWorldPoses[0], &ro.m_aoWorldPoses[1], &pObject->GetDrawnPose()};
        for (qCWorldAnimPose const* pPose : apPoses)
        {
            ASSERT_EQ(pPose->m_vMatrices.GetLength(), 3u);
            BasicMeshExpectNear(BasicMeshBoneAt(*pPose, 0), qCVec3(0.0f, 0.0f, 0.0f), "Root");
            BasicMeshExpectNear(BasicMeshBoneAt(*pPose, 1), qCVec3(0.0f, 1.0f, 0.0f), "Mid");
            BasicMeshExpectNear(BasicMeshBoneAt(*pPose, 2), BasicMeshTipAfterMidTurn(c.fMidDegrees), "Tip");
        }
        // The object draws the mesh's own first pose, lent.
        EXPECT_EQ(&pObject->GetDrawnPose(), &ro.m_aoWorldPoses[0]);
    }
}

// The owner's frame: the local pose advances with the time, the world pose
// follows and is what the object draws; a switch to another play is heard.
TEST_F(BasicMeshOnScene, PerFrameUpdateAdvancesThePose)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    m_oSettings.m_oAnimDictionary.m_vEntries[0].m_rrAnimation.Set("Anims"_qs, "Lean.qanm"_qs);
    Register();
    qCBasicAnimatedMesh& ro = Build();
    auto* const pObject = dynamic_cast<qCAnimGraphic3dObject*>(ro.m_p3dObject);
    ASSERT_NE(pObject, nullptr);
    qSTime t;
    t.SetCurrent(0.5f);
    ro.UpdateLocalAnimPose(t);
    ro.UpdateWorldAnimPose(t);
    BasicMeshExpectNear(BasicMeshBoneAt(pObject->GetDrawnPose(), 2), BasicMeshTipAfterMidTurn(60.0f), "Tip at 0.5 s");
    EXPECT_FALSE(ro.IsAnimationFinished(0.0f)) << "looped";

    // At half speed the next half second moves it by a quarter of the turn.
    ro.SetAnimSpeedMultiplier(0.5f);
    t.SetCurrent(1.0f);
    ro.UpdateLocalAnimPose(t);
    ro.UpdateWorldAnimPose(t);
    BasicMeshExpectNear(BasicMeshBoneAt(pObject->GetDrawnPose(), 2), BasicMeshTipAfterMidTurn(70.0f), "Tip at half speed");

    // Set at a time: the pose there on the next update.
    ro.SetAnimTime(0.25f);
    ro.SetAnimSpeedMultiplier(0.0f);
    t.SetCurrent(1.5f);
    ro.UpdateLocalAnimPose(t);
    ro.UpdateWorldAnimPose(t);
    BasicMeshExpectNear(BasicMeshBoneAt(pObject->GetDrawnPose(), 2), BasicMeshTipAfterMidTurn(50.0f), "Tip set at 0.25 s");

    // A play once, not looped, finishes; an empty animation changes nothing.
    qCTResourcePtr<qCAnimation> const pLean = ro.m_pStaticAnimation;
    ro.SetAnimation(qCTResourcePtr<qCAnimation>(), false);
    EXPECT_TRUE(ro.IsCurAnimationStatic());
    ro.SetStaticAnimation();
    ro.BlendAnimation(pLean, 0.0f, false, 1.0f);
    t.SetCurrent(3.0f);
    ro.UpdateLocalAnimPose(t);
    EXPECT_TRUE(ro.IsCurAnimationAndFinished(pLean.Get(), 0.0f));
}

// Scale 1 leaves the mesh node at its identity scale; another one scales it
// uniformly, and the world transform of the mesh node shows it once attached.
TEST_F(BasicMeshOnScene, UniformScaleSetsTheMeshNodeOnlyWhenNotOne)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Square.qgeo"_qs);
    Register();
    for (float const fScale : {1.0f, 2.5f, 0.5f})
    {
        SCOPED_TRACE(fScale);
        m_oSettings.m_fUniformScale = fScale;
        qCBasicAnimatedMesh& ro = Build();
        EXPECT_EQ(ro.m_pRootNode->m_vScale.m_fX, 1.0f);
        EXPECT_EQ(ro.m_pMeshNode->m_vScale.m_fX, fScale);
        EXPECT_EQ(ro.m_pMeshNode->m_vScale.m_fY, fScale);
        EXPECT_EQ(ro.m_pMeshNode->m_vScale.m_fZ, fScale);
        ro.AttachToWorld();
        qCMatrix4 const& m = ro.m_pMeshNode->GetWorldTransform();
        EXPECT_NEAR(m.m_af[0][0], fScale, 1e-6f);
        EXPECT_NEAR(m.m_af[1][1], fScale, 1e-6f);
        EXPECT_NEAR(m.m_af[2][2], fScale, 1e-6f);
        ro.Detach();
    }
}

// Attach hangs the root node under the given node with the object on the
// mesh node, transforms up to date; Detach and Destroy leave the graph as it
// was. Destroy without Detach takes the mesh out first: nothing freed stays
// linked (the sanitizers see a double free or a stale link otherwise).
TEST_F(BasicMeshOnScene, AttachDetachAndDestroyLeaveTheGraphAsBefore)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    Register();
    qCBasic3dGraphNode* const pHolder = new qCBasic3dGraphNode();
    m_oScene.GrabSceneGraph().GrabRootNode().AttachChild(*pHolder);
    pHolder->SetTranslation(qCVec3(2.0f, 0.0f, -3.0f));
    unsigned int const uBefore = WorldChildren();

    struct qSCase
    {
        char const* szWhat;
        bool bUnderHolder;
        bool bDetachFirst;
    };
    for (qSCase const c : {qSCase{"world, detached", false, true}, qSCase{"holder, detached", true, true},
                           qSCase{"world, not detached", false, false}, qSCase{"holder, not detached", true, false}})
    {
        SCOPED_TRACE(c.szWhat);
        qCBasicAnimatedMesh& ro = Build();
        if (c.bUnderHolder)
            ro.Attach(*pHolder);
        else
            ro.AttachToWorld();
        qI3dGraphNode& rParent = c.bUnderHolder ? static_cast<qI3dGraphNode&>(*pHolder) : m_oScene.GrabSceneGraph().GrabRootNode();
        EXPECT_EQ(ro.m_pRootNode->GetParent(), &rParent);
        EXPECT_EQ(ro.m_p3dObject->GetNode(), ro.m_pMeshNode);
        EXPECT_EQ(ro.m_pMeshNode->GetSceneGraph(), &m_oScene.GrabSceneGraph());
        EXPECT_FALSE(ro.m_pMeshNode->IsWorldDirty());
        BasicMeshExpectNear(ro.m_pMeshNode->GetWorldTransform().GetRow(3),
                            c.bUnderHolder ? qCVec3(2.0f, 0.0f, -3.0f) : qCVec3(0.0f, 0.0f, 0.0f), "mesh node");
        EXPECT_EQ(WorldChildren(), uBefore + (c.bUnderHolder ? 0u : 1u));
        EXPECT_EQ(pHolder->m_oChildren.GetLength(), c.bUnderHolder ? 1u : 0u);
        EXPECT_TRUE(ro.IsVisible());
        ro.SetVisible(false);
        EXPECT_FALSE(ro.IsVisible());
        EXPECT_FALSE(ro.m_pMeshNode->IsVisibleInGraph());
        ro.SetVisible(true);
        if (c.bDetachFirst)
        {
            ro.Detach();
            EXPECT_EQ(ro.m_pRootNode->GetParent(), nullptr);
            EXPECT_EQ(ro.m_p3dObject->GetNode(), nullptr);
        }
        ro.Destroy();
        EXPECT_EQ(ro.m_pRootNode, nullptr);
        EXPECT_EQ(ro.m_pMeshNode, nullptr);
        EXPECT_EQ(ro.m_p3dObject, nullptr);
        EXPECT_EQ(ro.m_pScene, nullptr);
        EXPECT_EQ(WorldChildren(), uBefore);
        EXPECT_EQ(pHolder->m_oChildren.GetLength(), 0u);
        // The graph still walks cleanly.
        m_oScene.GrabSceneGraph().ForceUpdateAllNodes();
        m_pMesh.reset();
    }
    pHolder->DetachFromParent();
    delete pHolder;
}

// The blend state as text: nothing while not animated or not playing; the
// current play with its time, duration and speed; a blend with its source.
TEST_F(BasicMeshOnScene, AnimInfoTextFollowsTheBlendState)
{
    m_oSettings.m_rGeometryRef.Set("Models"_qs, "Strip.qgeo"_qs);
    m_oSettings.RemoveAnimEntry("Static"_qs);
    Register();
    qCBasicAnimatedMesh& ro = Build();
    qCTString<char> s;
    ro.BuildAnimInfoText(s);
    EXPECT_EQ(s.GetLength(), 0u) << "not playing";

    qCTResourcePtr<qCAnimation> const pLean =
        qCAnimation::Request(qCResourceRef("Anims"_qs, "Lean.qanm"_qs, qCTRegisterClass<qCAnimation>::MetaClass(), false),
                             qCRscRequest::Default);
    ASSERT_NE(pLean.Get(), nullptr);
    qCTString<char> sName;
    pLean->BuildShortName(sName);
    std::string const sLean = BasicMeshStr(sName);
    ro.SetAnimation(pLean, true);
    qSTime t;
    t.SetCurrent(0.25f);
    ro.UpdateLocalAnimPose(t);
    ro.BuildAnimInfoText(s);
    EXPECT_EQ(BasicMeshStr(s), sLean + " : 0.25/1.00");

    ro.BlendAnimation(pLean, 0.5f, true, 2.0f);
    ro.BuildAnimInfoText(s);
    std::string const sText = BasicMeshStr(s);
    EXPECT_NE(sText.find(" > 0.00/0.50 > "), std::string::npos) << sText;
    EXPECT_NE(sText.find("(x2.00) : 0.00/1.00"), std::string::npos) << sText;
}
