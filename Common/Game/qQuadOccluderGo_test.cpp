// Quad occluders: reflection and stored form, their place in the occlusion
// context's list over the lifecycle, and the plane sets the context leaves in
// its culler for a view.
#include "Common/Game/qQuadOccluderGo.h"

#include <cmath>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// A box-shaped view of half size 100 round the origin, the eye at the origin.
qCFrustum _qOccluderFrustum()
{
    // Six axis directions at the same distance make the view symmetric. A quad at x = 20 with half
    // width 4 reaches x = 24 and is well inside; the one at x = 500 spans 496 to 504 and is
    // outside.
    qCFrustum o;
    qCVec3 const av[6] = {qCVec3(-1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0),
                          qCVec3(0, -1, 0), qCVec3(0, 0, -1), qCVec3(0, 0, 1)};
    for (unsigned int i = 0; i < 6; ++i)
        o.m_aPlanes[i] = qCPlane(av[i], 100.0f);
    return o;
}

// A scene holding an occlusion context made from its class id, as level data makes it.
struct qSOccluderScene
{
    qSOccluderScene()
    {
        // If the class is not registered the pointer stays null, and each test using this scene
        // asserts on it before going further.
        qIMetaClass const* const p = qCMetaClassLister::GrabInstance().FindMetaClass(199702224);
        m_pContext = p ? static_cast<qCOcclusionSceneContext*>(p->CreateObject()) : nullptr;
        if (m_pContext)
            m_oScene.AddSceneContext(*m_pContext);
    }
    ~qSOccluderScene()
    {
        // Occluders declared after this object are destroyed before it, so their destructors still
        // find a live context to leave.
        if (m_pContext)
            m_oScene.DestroySceneContext(*m_pContext);
    }
    void Setup()
    {
        // The culler calls back into _CullerSetup from here, which is what fills the occlusion
        // sets. The eye at the origin lets the tests find points behind or in front of a quad by
        // scaling its centre.
        m_pContext->GrabCuller().Setup(qCMatrix4(), _qOccluderFrustum(), qCVec3(0.0f), 0.1f, 100.0f);
    }

    qCLogicTestScene m_oScene;
    qCOcclusionSceneContext* m_pContext = nullptr;
};

void _qOccluderPlace(qCQuadOccluderGo& a_ro, qCVec3 const& a_vPos, float a_fHalfX, float a_fHalfY)
{
    // The half size is a plain field, so it is set first; SetInitialPos then computes world bounds
    // that include it.
    a_ro.m_v2HalfSize = qCVec2(a_fHalfX, a_fHalfY);
    a_ro.SetInitialPos(a_vPos);
}
} // namespace

TEST(qCQuadOccluderGo, ReflectsItsClassPropertyAndAttribute)
{
    qCMetaClass const& r = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCQuadOccluderGo>::MetaClass());
    EXPECT_EQ(qCQuadOccluderGo::c_uClassId, 199702632u);
    EXPECT_STREQ(r.GetLabel().m_sz, "Quad occluder");
    EXPECT_EQ(r.GetVersion(), qMakeClassVersion(1, 1));
    EXPECT_EQ(r.GetSuperClass(), qCTRegisterClass<qCMatrixGo>::MetaClass());
    EXPECT_EQ(qIGameObject::GetMetaClassCategory(r), qGameObjectMetaClassCategory::Render());
    qIMetaField const* const pHalf = r.FindField(36002770, false);
    ASSERT_NE(pHalf, nullptr);
    EXPECT_STREQ(pHalf->GetName().m_sz, "m_v2HalfSize");
    EXPECT_EQ(pHalf->m_oUnit.m_pCompute, &qCUnit::M);
    qIMetaProperty const* const pActive = r.FindProperty(199716896, false);
    ASSERT_NE(pActive, nullptr);
    EXPECT_STREQ(pActive->GetName().m_sz, "_UiGetActiveInEdition/_UiSetActiveInEdition");
    qCQuadOccluderGo o;
    // Turning about Y alone keeps the quad upright.
    qCAxisFreedom const oFree = o.GetRotFreedom();
    EXPECT_FALSE(oFree.IsFree(qAxis3d::PosX));
    EXPECT_TRUE(oFree.IsFree(qAxis3d::PosY));
    EXPECT_FALSE(oFree.IsFree(qAxis3d::PosZ));
    EXPECT_EQ(o.m_v2HalfSize, qCVec2(4.0f, 2.0f));
    // This default also decides what minor 0 data loads as.
    EXPECT_TRUE(o._UiGetActiveInEdition());
    qIMetaClass const* const pContext = qCMetaClassLister::GrabInstance().FindMetaClass(199702224);
    ASSERT_NE(pContext, nullptr);
    EXPECT_EQ(pContext->GetSuperClass(), qCTRegisterClass<qIGameSceneContext>::MetaClass());
}

TEST(qCQuadOccluderGo, RoundTripsAndKeepsActiveInEditionInMinorZeroData)
{
    qCQuadOccluderGo o;
    o.SetGoName("Wall"_qs);
    // A unit quaternion, since 0.36 + 0.64 = 1.
    o.SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    o.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // Both values are exact in binary floating point, so the comparisons after loading can be
    // exact.
    o.m_v2HalfSize = qCVec2(3.5f, 1.25f);
    // The opposite of the default, so a load that skipped the flag would show up as true.
    o._UiSetActiveInEdition(false);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        qCQuadOccluderGo oBack;
        ASSERT_TRUE(qUiLoadObject(bBinary ? SaveBinary(o) : SaveText(o), oBack, bBinary));
        EXPECT_STREQ(oBack.GetGoName().m_sz, "Wall");
        EXPECT_EQ(oBack.m_v2HalfSize, qCVec2(3.5f, 1.25f));
        EXPECT_FALSE(oBack._UiGetActiveInEdition());
        EXPECT_EQ(oBack.GetInitialMatrix().GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    }
    // Minor 0 has no flag: the text without its last boolean.
    std::string const sText = SaveText(o);
    // Only the version in the header changes here; the flag's text has to go as well, or the data
    // would not match minor 0.
    std::string sMinor0 = Replace(sText, "qCQuadOccluderGo[199702632](1.1)", "qCQuadOccluderGo[199702632](1.0)");
    // The flag is written last, so the last false boolean in the text is this one. Its five
    // characters, line end included, are erased below.
    size_t const uFlag = sMinor0.rfind("b|=0\n");
    ASSERT_NE(uFlag, std::string::npos);
    // Proves that the version text was found and replaced.
    ASSERT_NE(sMinor0, sText);
    sMinor0.erase(uFlag, 5);
    qCQuadOccluderGo oOld;
    ASSERT_TRUE(qUiLoadObject(sMinor0, oOld, false)) << sMinor0;
    EXPECT_EQ(oOld.m_v2HalfSize, qCVec2(3.5f, 1.25f));
    // The saved object held false, so true can only be the fresh object's default, left alone by
    // the load.
    EXPECT_TRUE(oOld._UiGetActiveInEdition());
}

TEST(qCQuadOccluderGo, BoundsAreThinAndThePickingBoxIsDeep)
{
    qCQuadOccluderGo o;
    // The rotation survives the placement below, which sets only the size and position.
    o.SetInitialRot(qCQuaternion(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));   // a quarter turn about Y
    _qOccluderPlace(o, qCVec3(10.0f, 0.0f, 0.0f), 3.0f, 2.0f);
    qCBox3 oLocal;
    o.ComputeLocalBounding(oLocal);
    EXPECT_EQ(oLocal.m_v3Min, qCVec3(-3.0f, -2.0f, -0.01f));
    EXPECT_EQ(oLocal.m_v3Max, qCVec3(3.0f, 2.0f, 0.01f));
    // The world bounds follow the matrix: local Z lies along world X.
    qCBox3 const& rWorld = o.GetWorldBounds();
    // The 0.02 depth now lies along world X and the width of 2 * 3 = 6 along world Z, while the
    // near face sits at 10 - 0.01 = 9.99. The turn brings rounding, hence the tolerance.
    EXPECT_NEAR(rWorld.m_v3Max.m_fX - rWorld.m_v3Min.m_fX, 0.02f, 1e-5f);
    EXPECT_NEAR(rWorld.m_v3Max.m_fZ - rWorld.m_v3Min.m_fZ, 6.0f, 1e-5f);
    EXPECT_NEAR(rWorld.m_v3Min.m_fX, 9.99f, 1e-5f);
    qCOBox3 oPick;
    o.GetWorldOBox(oPick);
    // The picking box stays in local space with the matrix beside it, so its corners show no
    // rotation and compare exactly.
    EXPECT_EQ(oPick.m_b3Box.m_v3Min, qCVec3(-3.0f, -2.0f, -0.51f));
    EXPECT_EQ(oPick.m_b3Box.m_v3Max, qCVec3(3.0f, 2.0f, 0.51f));
    EXPECT_EQ(oPick.m_m4Transform.GetTranslation(), qCVec3(10.0f, 0.0f, 0.0f));
    qCRecordingImRenderer oRenderer;
    o.DebugDraw(oRenderer, qCDebugDrawInfo());
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
    // Drawing uses the thin box, not the deep picking one.
    EXPECT_NE(oRenderer.m_vDrawn[0].m_sLine.find("OBox (-3|-2|-0.01) (3|2|0.01) at (10|0|0)"), std::string::npos)
        << oRenderer.m_vDrawn[0].m_sLine;
}

TEST(qCQuadOccluderGo, IsInTheContextListWhileItsModeSays)
{
    qSOccluderScene o;
    ASSERT_NE(o.m_pContext, nullptr);
    qCQuadOccluderGo oEdition, oGame;
    // Done before the occluder has a scene, so it changes the flag and nothing else.
    oGame._UiSetActiveInEdition(false);
    o.m_oScene.Add(oEdition);
    o.m_oScene.Add(oGame);
    // A reference to the live list, so the later checks see each change without fetching it again.
    qCTVector<qCQuadOccluderGo*> const& rv = o.m_pContext->GetOccluders();
    ASSERT_EQ(rv.GetLength(), 1u);
    EXPECT_EQ(rv[0], &oEdition);
    EXPECT_EQ(oEdition.GetContext(), o.m_pContext);
    EXPECT_EQ(oGame.GetContext(), nullptr);
    oGame.GameStart();
    // Already listed since it entered the scene, so starting the game must not add it a second
    // time.
    oEdition.GameStart();
    ASSERT_EQ(rv.GetLength(), 2u);
    // Entries are appended, which puts the game-only occluder after the edition one.
    EXPECT_EQ(rv[1], &oGame);
    oGame.GameStop();
    // Stopping the game takes out only what starting it put in.
    oEdition.GameStop();
    ASSERT_EQ(rv.GetLength(), 1u);
    EXPECT_EQ(rv[0], &oEdition);
    // Switched in the editor: off leaves at once, on joins at once, once.
    oEdition._UiSetActiveInEdition(false);
    EXPECT_EQ(rv.GetLength(), 0u);
    oEdition._UiSetActiveInEdition(true);
    // The repeated value returns early, so the list keeps a single entry.
    oEdition._UiSetActiveInEdition(true);
    EXPECT_EQ(rv.GetLength(), 1u);
    oEdition.OnGameUnregister();
    EXPECT_EQ(rv.GetLength(), 0u);
    EXPECT_EQ(oEdition.GetContext(), nullptr);
}

TEST(qCQuadOccluderGo, WithoutAContextNothingRegisters)
{
    qCLogicTestScene oScene;
    qCQuadOccluderGo oEdition, oGame;
    // One occluder of each mode covers both ways in: entering the scene and starting the game.
    // Neither finds a context, so both pointers stay null and removal has nothing to undo.
    oGame._UiSetActiveInEdition(false);
    oScene.Start(oEdition);
    oScene.Start(oGame);
    EXPECT_EQ(oEdition.GetContext(), nullptr);
    EXPECT_EQ(oGame.GetContext(), nullptr);
    oScene.Remove(oEdition);
    oScene.Remove(oGame);
}

TEST(qCOcclusionSceneContext, KeepsThePlaneSetsOfTheOccludersTheViewSees)
{
    struct qSQuad
    {
        qCVec3 m_vPos;
        float m_fHalfX, m_fHalfY;
    };
    // Shadows widen with distance from the eye: a quad of half size 4 by 2 at z = 10 covers 8 by 4
    // at z = 20, so the 1 by 1 quad there is hidden in either registration order. In the last case
    // the third quad misses the set at index 1, removes index 0 and is appended, which leaves
    // quads 1 and 2.
    struct qSCase
    {
        char const* m_szName;
        std::vector<qSQuad> m_vQuads;                   // in registration order
        std::vector<unsigned int> m_vKept;              // the quads whose sets stay, in order
    } const aCases[] = {
        {"one occluder", {{qCVec3(0, 0, 10), 4, 2}}, {0}},
        {"the second in the first's shadow", {{qCVec3(0, 0, 10), 4, 2}, {qCVec3(0, 0, 20), 1, 1}}, {0}},
        {"a later large one removes the small one", {{qCVec3(0, 0, 20), 1, 1}, {qCVec3(0, 0, 10), 4, 2}}, {1}},
        {"side by side both stay", {{qCVec3(-20, 0, 10), 4, 2}, {qCVec3(20, 0, 10), 4, 2}}, {0, 1}},
        {"outside the view", {{qCVec3(500, 0, 10), 4, 2}}, {}},
        {"a degenerate quad", {{qCVec3(0, 0, 10), 0, 0}, {qCVec3(0, 0, 20), 1, 1}}, {1}},
        {"a removal, then the newest", {{qCVec3(0, 0, 20), 1, 1}, {qCVec3(-20, 0, 10), 4, 2}, {qCVec3(0, 0, 10), 4, 2}}, {1, 2}},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSOccluderScene o;
        ASSERT_NE(o.m_pContext, nullptr);
        // Sized once and never grown: the occluders cannot be copied, and the context keeps their
        // addresses.
        std::vector<qCQuadOccluderGo> vGos(r.m_vQuads.size());
        for (size_t i = 0; i < vGos.size(); ++i)
        {
            _qOccluderPlace(vGos[i], r.m_vQuads[i].m_vPos, r.m_vQuads[i].m_fHalfX, r.m_vQuads[i].m_fHalfY);
            o.m_oScene.Add(vGos[i]);
        }
        o.Setup();
        qCPlanesetsRenderCuller const& rCuller = o.m_pContext->GrabCuller();
        // The boxes must match the sets in number and order, because the loop below uses k for
        // both.
        ASSERT_EQ(rCuller.m_vOcclusionSets.GetLength(), r.m_vKept.size());
        ASSERT_EQ(o.m_pContext->GetOccluderBoxes().GetLength(), r.m_vKept.size());
        for (size_t k = 0; k < r.m_vKept.size(); ++k)
        {
            qCQuadOccluderGo const& roKept = vGos[r.m_vKept[k]];
            EXPECT_EQ(o.m_pContext->GetOccluderBoxes()[k].m_v3Min, roKept.GetWorldBounds().m_v3Min) << k;
            // Four edges and the quad itself bound a rectangle's shadow.
            EXPECT_EQ(rCuller.m_vOcclusionSets[k].m_uCount, 5u);
            // A small box right behind the kept occluder is hidden; one in front is not.
            qCVec3 const vBehind = roKept.GetWorldBounds().GetCenter() * 1.5f;
            EXPECT_TRUE(rCuller.IsBoxCulled(qCBox3(vBehind - qCVec3(0.1f), vBehind + qCVec3(0.1f)))) << k;
            // Half way to the quad, in front of its plane, where its shadow has not begun.
            qCVec3 const vFront = roKept.GetWorldBounds().GetCenter() * 0.5f;
            EXPECT_FALSE(rCuller.IsBoxCulled(qCBox3(vFront - qCVec3(0.1f), vFront + qCVec3(0.1f)))) << k;
        }
        // With the list empty, the next setup has to drop the sets left by the previous one.
        for (qCQuadOccluderGo& ro : vGos)
            ro.OnGameUnregister();
        o.Setup();
        EXPECT_EQ(o.m_pContext->GrabCuller().m_vOcclusionSets.GetLength(), 0u) << "cleared at every setup";
    }
}

TEST(qCOcclusionSceneContext, OccludersThatMoveAreFollowedAtTheNextSetup)
{
    qSOccluderScene o;
    ASSERT_NE(o.m_pContext, nullptr);
    qCQuadOccluderGo oWall;
    _qOccluderPlace(oWall, qCVec3(0, 0, 10), 4, 2);
    o.m_oScene.Add(oWall);
    // Centred on z = 15, between the wall's two positions at z = 10 and z = 20.
    qCBox3 const oBehind(qCVec3(-0.1f, -0.1f, 14.9f), qCVec3(0.1f, 0.1f, 15.1f));
    o.Setup();
    EXPECT_TRUE(o.m_pContext->GrabCuller().IsBoxCulled(oBehind));
    oWall.SetInitialPos(qCVec3(0, 0, 20));
    // The culler keeps the sets of the last setup, so the move shows only after this call. The
    // wall is now behind the box and can no longer hide it.
    o.Setup();
    EXPECT_FALSE(o.m_pContext->GrabCuller().IsBoxCulled(oBehind));
    oWall.OnGameUnregister();
}
