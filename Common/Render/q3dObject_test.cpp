// 3D objects and graphic objects: bounds validity and its renderability
// reports, world bounds, the primitives a graphic object hands over (overrides,
// extra sets, flags), geometries without meshes or with broken boxes, and the
// transformed-node factory.
#include "Common/Render/q3dObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMesh.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
// Builds small scenes in memory and checks what a graphic object reports about its bounds and what
// it hands to a primitive handler. The helpers make geometries mesh by mesh, and the scene struct
// hangs one object under one node of a graph. Bounds tests change a box, run StepRun where the
// world box has to be refreshed, then compare world boxes and render cache lists. Pipeline tests
// call InsertToPipeline directly and read the primitives the test handler collected, mostly
// comparing pointers. The last test goes through the node factory with two geometries it fills
// itself.
qCTResourcePtr<qCMaterial> _q3dObjMaterial()
{
    return qCMaterial::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
        qCRscRequest(4u));
}

// A geometry of unit-box meshes, each with its own material.
qCTResourcePtr<qCGeometry> _q3dObjGeometry(unsigned int a_uMeshes)
{
    qCTResourcePtr<qCGeometry> p = qCGeometry::Request(
        qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
        qCRscRequest(0u));
    for (unsigned int i = 0; i < a_uMeshes; ++i)
    {
        qCTResourcePtr<qCMesh> pMesh = qCMesh::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer = qCMeshBuffer::RequestDynamic(qCRscRequest(0u));
        pMesh->m_pMeshBuffer->LoadDefault();
        // Follows LoadDefault because the box is worked out from the buffer's contents.
        pMesh->m_pMeshBuffer->RecomputeBBox();
        pMesh->m_pMaterial = _q3dObjMaterial();
        // The mesh joins once its buffer, box and material are in place. The tests count on the
        // result: a geometry with one mesh makes an object renderable, one with zero meshes does
        // not.
        p->_AddMesh(pMesh);
    }
    return p;
}

// A graph with one node and one graphic object on it, detached again at the end.
struct qS3dObjScene
{
    // Declared ahead of m_oNode, whose initialiser takes the log: members are built in declaration
    // order and destroyed in reverse, so the log also outlives the node.
    qSTestSceneLog m_oLog;
    qCSceneGraph m_oGraph;
    qCTestNode m_oNode{m_oLog, "N"};
    qCGraphic3dObject m_oObject;
    qS3dObjScene()
    {
        m_oGraph.GrabRootNode().AttachChild(m_oNode);
        m_oNode.AttachObject(m_oObject);
    }
    ~qS3dObjScene()
    {
        // The destructor body runs while all members are still alive, so object and node are
        // unlinked before either is destroyed.
        m_oNode.DetachAllObject();
        m_oGraph.GrabRootNode().DetachAllChildren(false);
    }
    // Length of render cache list 2, where the object shows up while it is renderable. While its
    // bounds are invalid the first test finds it in list 5 instead.
    unsigned int Listed() const { return m_oGraph.GetRenderCache().GetList(2).GetLength(); }
};
} // namespace

TEST(qI3dObject, BoundsValidityDecidesRenderabilityAndTheCacheListing)
{
    qS3dObjScene o;
    EXPECT_FALSE(o.m_oObject.IsRenderable());   // no geometry: the inverted box
    EXPECT_EQ(o.m_oObject.GetLocalBounds(), c_oInvertedBox3);
    EXPECT_EQ(o.m_oObject.GetWorldBounds(), c_oInvertedBox3);
    EXPECT_EQ(o.Listed(), 0u);

    o.m_oObject.SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    EXPECT_TRUE(o.m_oObject.IsRenderable());
    // No StepRun has happened since the box was set, so SetLocalBounds itself has to update the
    // cache listing.
    EXPECT_EQ(o.Listed(), 1u);
    // Y and z still run from -1 to 1; x alone goes from 2 down to 1. One reversed axis is enough
    // to make the whole box invalid.
    o.m_oObject.SetLocalBounds(qCBox3(qCVec3(2.0f, -1.0f, -1.0f), qCVec3(1.0f)));   // min x > max x
    EXPECT_FALSE(o.m_oObject.IsRenderable());
    EXPECT_EQ(o.m_oObject.GetWorldBounds(), c_oInvertedBox3);
    EXPECT_EQ(o.Listed(), 0u);
    // The object has changed lists, not left the cache.
    EXPECT_EQ(o.m_oGraph.GetRenderCache().GetList(5).GetLength(), 1u);
    o.m_oObject.SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    EXPECT_TRUE(o.m_oObject.IsRenderable());
    EXPECT_EQ(o.Listed(), 1u);
    o.m_oObject.InvertLocalBounds();
    EXPECT_FALSE(o.m_oObject.IsRenderable());
    EXPECT_FALSE(o.m_oObject.HasLocalBounds());
    EXPECT_EQ(o.Listed(), 0u);

    // Broken numbers from a file count as invalid: never a NaN world box.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    // In none of the three boxes is a minimum greater than its maximum: comparisons with NaN are
    // false, 0 > inf is false and -inf > 0 is false. A check of the corner order alone would
    // accept them all, so validity must also require finite numbers.
    for (qCBox3 const& b : {qCBox3(qCVec3(fNaN, 0, 0), qCVec3(1.0f)), qCBox3(qCVec3(0.0f), qCVec3(1, fInf, 1)),
                            qCBox3(qCVec3(-fInf), qCVec3(0.0f))})
    {
        o.m_oObject.SetLocalBounds(b);
        EXPECT_FALSE(o.m_oObject.IsRenderable());
        // The step is what refreshes world boxes, so it gives a bad number its chance to spread
        // before the check.
        o.m_oGraph.StepRun(qSTime());
        EXPECT_EQ(o.m_oObject.GetWorldBounds(), c_oInvertedBox3);
    }
    qCTResourcePtr<qCGeometry> const pBroken = _q3dObjGeometry(1);
    // The mesh stays sound and just the geometry's combined box is broken. It is changed before
    // SetGeometry, so the object meets the NaN when it takes the geometry.
    pBroken->m_oBox.m_v3Max.m_fY = fNaN;
    o.m_oObject.SetGeometry(pBroken);
    EXPECT_FALSE(o.m_oObject.IsRenderable());
    EXPECT_EQ(o.Listed(), 0u);
    // A sound geometry makes the object renderable again, so the earlier bad boxes leave no
    // lasting state behind.
    o.m_oObject.SetGeometry(_q3dObjGeometry(1));
    EXPECT_TRUE(o.m_oObject.IsRenderable());
    o.m_oObject.RemoveGeometry();
    EXPECT_FALSE(o.m_oObject.IsRenderable());
    EXPECT_EQ(o.m_oObject.GetGeometry(), nullptr);
}

TEST(qI3dObject, WorldBoundsFollowTheNodeAndTheRootsObjectsOnlyWhenMarked)
{
    qS3dObjScene o;
    o.m_oObject.SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    // The x range -1 to 1 moved by 10 gives 9 to 11; y and z keep their values.
    o.m_oNode.SetTranslation(qCVec3(10.0f, 0.0f, 0.0f));
    o.m_oGraph.StepRun(qSTime());
    EXPECT_EQ(o.m_oObject.GetWorldBounds(), qCBox3(qCVec3(9.0f, -1.0f, -1.0f), qCVec3(11.0f, 1.0f, 1.0f)));
    // A clean node under a clean parent is not recomputed; its objects' bounds are.
    o.m_oObject.m_oLocalBounds = qCBox3(qCVec3(0.0f), qCVec3(2.0f));
    // The box was written straight into the field, bypassing SetLocalBounds, and the node has not
    // moved. The step must still turn 0 to 2 on x into 10 to 12.
    o.m_oGraph.StepRun(qSTime());
    EXPECT_EQ(o.m_oObject.GetWorldBounds(), qCBox3(qCVec3(10.0f, 0.0f, 0.0f), qCVec3(12.0f, 2.0f, 2.0f)));
    // Only one corner moving still reaches the world box.
    o.m_oObject.m_oLocalBounds.m_v3Max.m_fZ = 5.0f;
    o.m_oGraph.StepRun(qSTime());
    EXPECT_EQ(o.m_oObject.GetWorldBounds(), qCBox3(qCVec3(10.0f, 0.0f, 0.0f), qCVec3(12.0f, 2.0f, 5.0f)));

    // Declared after the scene, so it is destroyed first; it has to be detached by hand at the end
    // of the test, because the scene's destructor clears its own node's objects and not the
    // root's.
    qCGraphic3dObject oOnRoot;
    qI3dGraphNode& roRoot = o.m_oGraph.GrabRootNode();
    roRoot.AttachObject(oOnRoot);
    oOnRoot.SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    o.m_oGraph.StepRun(qSTime());
    EXPECT_EQ(oOnRoot.GetWorldBounds(), qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    oOnRoot.m_oLocalBounds = qCBox3(qCVec3(0.0f), qCVec3(3.0f));   // not marked changed
    o.m_oGraph.StepRun(qSTime());
    // The local box already reads 0 to 3, but the world box keeps -1 to 1. Under the root, a
    // direct write to the field has no effect until SetLocalBounds marks the change.
    EXPECT_EQ(oOnRoot.GetWorldBounds(), qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    oOnRoot.SetLocalBounds(qCBox3(qCVec3(0.0f), qCVec3(3.0f)));     // marked
    o.m_oGraph.StepRun(qSTime());
    EXPECT_EQ(oOnRoot.GetWorldBounds(), qCBox3(qCVec3(0.0f), qCVec3(3.0f)));
    roRoot.DetachObject(oOnRoot);
}

// An object whose own set was never asked for draws exactly as one whose set
// holds 32 nulls, with and without an extra set, below and past slot 32.
TEST(qCGraphic3dObject, AnOwnSetNeverMadeDrawsAsASetOfNulls)
{
    struct Row
    {
        unsigned int m_uMeshes;
        bool m_bExtra;
    };
    // The mesh counts lie around the 32 override slots: 1 is well inside, 32 fills them exactly,
    // and 34 leaves meshes 32 and 33 without a slot.
    Row const aRows[] = {{1, false}, {1, true}, {32, false}, {34, false}, {34, true}};
    // Two separate configurations, so that the pointer in a primitive tells whether its lights
    // came from the handler or from the extra override.
    qCRenderLightConfig oHandlerLights(4), oExtraLights(4);
    qCMaterialOverride oExtra;
    oExtra.m_pLightConfig = &oExtraLights;
    for (Row const& r : aRows)
    {
        // Fresh scenes for each row, so extra sets added in one row do not pile up in the next.
        qS3dObjScene oNever, oNulls;
        // Both objects share one geometry; otherwise the mesh and material pointers compared below
        // could not match.
        qCTResourcePtr<qCGeometry> const pGeometry = _q3dObjGeometry(r.m_uMeshes);
        oNever.m_oObject.SetGeometry(pGeometry);
        oNulls.m_oObject.SetGeometry(pGeometry);
        // Asking for the own set here, and not on oNever, is the one difference between the two
        // objects.
        qCMaterialOverrideSet& roNulls = oNulls.m_oObject.GrabOverrides();
        for (qCMaterialOverride* p : roNulls.m_apOverrides)
            ASSERT_EQ(p, nullptr);
        for (qCMaterialOverride* p : oNever.m_oObject.GetOverrides().m_apOverrides)
            ASSERT_EQ(p, nullptr);
        if (r.m_bExtra)
        {
            qCMaterialOverrideSet oSet;
            oSet.m_apOverrides[0] = &oExtra;
            oNever.m_oObject.m_vExtraOverrides.AddParam(oSet);
            oNulls.m_oObject.m_vExtraOverrides.AddParam(oSet);
        }
        qCTestPrimitiveHandler oFromNever, oFromNulls;
        oFromNever.m_pLights = oFromNulls.m_pLights = &oHandlerLights;
        oNever.m_oObject.InsertToPipeline(oFromNever, oNever.m_oNode);
        oNulls.m_oObject.InsertToPipeline(oFromNulls, oNulls.m_oNode);
        std::vector<qCDrawPrimitive> const& a = oFromNever.m_vPrimitives;
        std::vector<qCDrawPrimitive> const& b = oFromNulls.m_vPrimitives;
        // An extra set doubles the output: 34 meshes give 34 primitives without it and 68 with it.
        ASSERT_EQ(a.size(), r.m_uMeshes * (r.m_bExtra ? 2u : 1u));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].m_pMeshData, b[i].m_pMeshData) << r.m_uMeshes << " " << i;
            EXPECT_EQ(a[i].m_pMaterial, b[i].m_pMaterial) << r.m_uMeshes << " " << i;
            EXPECT_EQ(a[i].m_pMaterialOverride, b[i].m_pMaterialOverride) << r.m_uMeshes << " " << i;
            EXPECT_EQ(a[i].m_pLightConfig, b[i].m_pLightConfig) << r.m_uMeshes << " " << i;
            EXPECT_EQ(a[i].m_bUnlit, b[i].m_bUnlit) << r.m_uMeshes << " " << i;
            EXPECT_EQ(a[i].m_bCastShadows, b[i].m_bCastShadows) << r.m_uMeshes << " " << i;
        }
        // The extra layer's override shows up only where the own layer has none.
        if (r.m_bExtra)
        {
            // Layers are interleaved per mesh: index 0 is mesh 0 in the own layer, index 1 is mesh
            // 0 in the extra layer, whose slot 0 holds oExtra.
            EXPECT_EQ(a[1].m_pMaterialOverride, &oExtra);
        }
        EXPECT_EQ(a[0].m_pMaterialOverride, nullptr);
    }
}

TEST(qCGraphic3dObject, OverridesExtraSetsAndLightConfigurations)
{
    qS3dObjScene o;
    qCTResourcePtr<qCGeometry> const pGeometry = _q3dObjGeometry(34);
    o.m_oObject.SetGeometry(pGeometry);
    qCRenderLightConfig oHandlerLights(4), oOverrideLights(4);
    qCTestPrimitiveHandler oHandler;
    oHandler.m_pLights = &oHandlerLights;
    qCMaterialOverride oNoMaterial, oWithMaterial, oExtra;
    oNoMaterial.m_pLightConfig = &oOverrideLights;
    oWithMaterial.m_pMaterial = _q3dObjMaterial();
    // The slots cover the separate cases: slot 0 has lights but no material, slot 1 a material but
    // no lights, and slot 31 is the last one there is.
    o.m_oObject.GrabOverrides().m_apOverrides[0] = &oNoMaterial;
    o.m_oObject.GrabOverrides().m_apOverrides[1] = &oWithMaterial;
    o.m_oObject.GrabOverrides().m_apOverrides[31] = &oWithMaterial;

    o.m_oObject.InsertToPipeline(oHandler, o.m_oNode);
    ASSERT_EQ(oHandler.m_vPrimitives.size(), 34u);
    // A reference to the handler's vector, so the checks after each later clear and insert see the
    // new contents.
    std::vector<qCDrawPrimitive> const& v = oHandler.m_vPrimitives;
    for (unsigned int i = 0; i < 34; ++i)
    {
        EXPECT_EQ(v[i].m_pMeshData, pGeometry->m_vpMeshes[i]->m_pMeshBuffer.Get()) << i;
        // Addresses are compared, not values: a primitive points at the node's matrix and the
        // object's box, so both must outlive it.
        EXPECT_EQ(v[i].m_pWorldMatrix, &o.m_oNode.GetWorldTransform());
        EXPECT_EQ(v[i].m_pWorldBox, &o.m_oObject.GetWorldBounds());
    }
    // A null-material override: the mesh's material with the override's lights.
    EXPECT_EQ(v[0].m_pMaterial, pGeometry->m_vpMeshes[0]->m_pMaterial.Get());
    EXPECT_EQ(v[0].m_pLightConfig, &oOverrideLights);
    EXPECT_EQ(v[0].m_pMaterialOverride, &oNoMaterial);
    EXPECT_EQ(v[1].m_pMaterial, oWithMaterial.m_pMaterial.Get());
    EXPECT_EQ(v[1].m_pLightConfig, nullptr);     // the override's own (none)
    EXPECT_EQ(v[2].m_pMaterial, pGeometry->m_vpMeshes[2]->m_pMaterial.Get());
    EXPECT_EQ(v[2].m_pLightConfig, &oHandlerLights);
    EXPECT_EQ(v[31].m_pMaterialOverride, &oWithMaterial);
    for (unsigned int i : {32u, 33u})       // past the override slots: no override at all
    {
        EXPECT_EQ(v[i].m_pMaterialOverride, nullptr) << i;
        EXPECT_EQ(v[i].m_pMaterial, pGeometry->m_vpMeshes[i]->m_pMaterial.Get()) << i;
        EXPECT_EQ(v[i].m_pLightConfig, &oHandlerLights) << i;
    }

    // One extra set: every mesh twice, own set first; a layer without an
    // override starts again from the handler's lights.
    qCMaterialOverrideSet oSet;
    oSet.m_apOverrides[1] = &oExtra;
    o.m_oObject.m_vExtraOverrides.AddParam(oSet);
    oHandler.m_vPrimitives.clear();
    o.m_oObject.InsertToPipeline(oHandler, o.m_oNode);
    // 34 meshes times two layers. The index is 2 * mesh + layer, so v[3] is mesh 1 in the extra
    // layer.
    ASSERT_EQ(v.size(), 68u);
    EXPECT_EQ(v[0].m_pMaterialOverride, &oNoMaterial);
    EXPECT_EQ(v[1].m_pMaterialOverride, nullptr);
    EXPECT_EQ(v[1].m_pLightConfig, &oHandlerLights);   // not oNoMaterial's lights
    EXPECT_EQ(v[2].m_pMaterialOverride, &oWithMaterial);
    EXPECT_EQ(v[3].m_pMaterialOverride, &oExtra);
    // oExtra has no material, so the mesh's own comes back; the material that oWithMaterial put in
    // v[2] must not carry over into the next layer.
    EXPECT_EQ(v[3].m_pMaterial, pGeometry->m_vpMeshes[1]->m_pMaterial.Get());

    // A geometry whose mesh count is zero hands nothing, and asks for the lights only.
    o.m_oObject.SetGeometry(_q3dObjGeometry(0));
    EXPECT_FALSE(o.m_oObject.IsRenderable());
    // Cleared first, since the 68 primitives of the previous run would otherwise hide whether this
    // one added any.
    oHandler.m_vPrimitives.clear();
    o.m_oObject.InsertToPipeline(oHandler, o.m_oNode);
    EXPECT_TRUE(v.empty());
}

TEST(qCGraphic3dObject, ShadowAndLightingFlagsFromTheNodeAndTheMaterial)
{
    qS3dObjScene o;
    qCTResourcePtr<qCGeometry> const pGeometry = _q3dObjGeometry(1);
    o.m_oObject.SetGeometry(pGeometry);
    // A reference into the geometry the object already holds, so each row's edits take effect at
    // the next InsertToPipeline without setting the geometry again.
    qCMaterial& roMaterial = *pGeometry->m_vpMeshes[0]->m_pMaterial;
    qCTestPrimitiveHandler oHandler;
    using T = qCTriBool;
    // Inputs first, the three expected flags last. Casting needs the node's flag and a material
    // set to True, or to Default with an opaque alpha mode: Blend casts under True but not under
    // Default. Receiving needs the node's flag and a material not set to False, whatever the alpha
    // mode. Unlit follows if either the node or the material is self-illuminated.
    struct qSCase
    {
        bool m_bNodeCasts, m_bNodeReceives, m_bNodeSelfLit;
        T::EType m_eCasts, m_eReceives;
        unsigned int m_uAlpha;
        bool m_bUnlitMaterial;
        bool m_bCasts, m_bReceives, m_bUnlit;
    } const aCases[] = {
        {true, true, false, T::Default, T::Default, qCMaterial::AlphaMode::Opaque, false, true, true, false},
        {true, true, false, T::Default, T::Default, qCMaterial::AlphaMode::Blend, false, false, true, false},
        {true, true, false, T::Default, T::Default, qCMaterial::AlphaMode::Binary, false, false, true, false},
        {true, true, false, T::True, T::True, qCMaterial::AlphaMode::Blend, false, true, true, false},
        {true, true, false, T::False, T::False, qCMaterial::AlphaMode::Opaque, false, false, false, false},
        {false, true, false, T::True, T::Default, qCMaterial::AlphaMode::Opaque, false, false, true, false},
        {false, false, false, T::True, T::True, qCMaterial::AlphaMode::Opaque, false, false, false, false},
        {true, false, false, T::Default, T::Default, qCMaterial::AlphaMode::Opaque, false, true, false, false},
        {true, true, true, T::Default, T::Default, qCMaterial::AlphaMode::Opaque, false, true, true, true},
        {true, true, false, T::Default, T::Default, qCMaterial::AlphaMode::Opaque, true, true, true, true},
    };
    int iRow = 0;
    for (qSCase const& r : aCases)
    {
        // Every input is written again for each row, so no row depends on the one before it.
        o.m_oNode.SetFlag(qI3dGraphNode::FlagCastsShadow, r.m_bNodeCasts);
        o.m_oNode.SetFlag(qI3dGraphNode::FlagReceivesShadow, r.m_bNodeReceives);
        o.m_oNode.SetFlag(qI3dGraphNode::FlagSelfIlluminated, r.m_bNodeSelfLit);
        roMaterial.m_oCastsShadows = T(r.m_eCasts);
        roMaterial.m_oReceivesShadows = T(r.m_eReceives);
        roMaterial.m_uAlphaMode = r.m_uAlpha;
        roMaterial.m_bSelfIlluminated = r.m_bUnlitMaterial;
        oHandler.m_vPrimitives.clear();
        o.m_oObject.InsertToPipeline(oHandler, o.m_oNode);
        ASSERT_EQ(oHandler.m_vPrimitives.size(), 1u);
        qCDrawPrimitive const& p = oHandler.m_vPrimitives[0];
        EXPECT_EQ(p.m_bCastShadows, r.m_bCasts) << "row " << iRow;
        EXPECT_EQ(p.m_bReceiveShadows, r.m_bReceives) << "row " << iRow;
        EXPECT_EQ(p.m_bUnlit, r.m_bUnlit) << "row " << iRow;
        ++iRow;
    }
}

// TEST_F takes the fixture's class name as the suite name, so the empty subclass gives these tests
// a suite of their own on top of the shared resource tree.
class qCTransformedNodeTest : public qCRenderResourceTreeTest
{
};

TEST_F(qCTransformedNodeTest, AGraphicObjectOnlyForAGeometryWithMeshes)
{
    AddSource("Models/Cube.qgeo");
    AddSource("Models/Empty.qgeo");
    Scan();
    qCResourceRef const oCube(qCTStr<char>("Models"), qCTStr<char>("Cube.qgeo"),
                              qCTRegisterClass<qCGeometry>::MetaClass(), false);
    qCResourceRef const oEmpty(qCTStr<char>("Models"), qCTStr<char>("Empty.qgeo"),
                               qCTRegisterClass<qCGeometry>::MetaClass(), false);
    // Held beforehand, so the factory's request finds these very resources;
    // their contents are set here rather than read.
    qCTResourcePtr<qCGeometry> const pCube = qCGeometry::Request(oCube, qCRscRequest::Default);
    qCTResourcePtr<qCGeometry> const pEmpty = qCGeometry::Request(oEmpty, qCRscRequest::Default);
    ASSERT_TRUE(pCube.Get() && pEmpty.Get());
    // Clears whatever the requests may have loaded, so the mesh counts asserted below come from
    // this test alone.
    pCube->Unload();
    pEmpty->Unload();
    // The temporary geometry lives until the end of the full expression, so its mesh is still
    // valid while _AddMesh runs.
    pCube->_AddMesh(_q3dObjGeometry(1)->m_vpMeshes[0]);
    ASSERT_EQ(pCube->GetMeshCount(), 1u);
    ASSERT_EQ(pEmpty->GetMeshCount(), 0u);

    // Pairs a reference with the number of objects expected on the node. The default-constructed
    // reference stands for no geometry: it still yields a node, just an empty one.
    struct qSCase
    {
        qCResourceRef m_oRef;
        unsigned int m_uObjects;
    } const aCases[] = {{oCube, 1u}, {oEmpty, 0u}, {qCResourceRef(), 0u}};
    for (qSCase const& r : aCases)
    {
        qCBasic3dGraphNode* const pNode = qCBasic3dGraphNode::CreateTransfomed3dNode(r.m_oRef);
        ASSERT_NE(pNode, nullptr);
        // The node comes back unattached, so this test has to hand it to DestroyTransfomed3dNode
        // itself at the end of each pass.
        EXPECT_EQ(pNode->GetParent(), nullptr);
        ASSERT_EQ(pNode->m_oObjects.GetLength(), r.m_uObjects);
        if (r.m_uObjects)
        {
            // The cast is unchecked: the length assertion above guarantees an element, and its
            // type rests on the factory attaching a graphic object.
            qCGraphic3dObject const* const pObject = static_cast<qCGraphic3dObject const*>(pNode->m_oObjects.GetFirst());
            // The same address proves the factory's request found the geometry held here and did
            // not make a second one.
            EXPECT_EQ(pObject->GetGeometry(), pCube.Get());
            EXPECT_EQ(pObject->GetLocalBounds(), pCube->m_oBox);
        }
        qCBasic3dGraphNode::DestroyTransfomed3dNode(*pNode);
    }
    pCube->Unload();
}
