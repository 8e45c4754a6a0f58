// The static mesh, its go state and the lightmap object: reflection rows,
// stored forms in text and binary with every older minor, scale exchange
// with the component, go states and script methods on a registered scene.
#include "Common/Game/qStaticMeshGO.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGoGraph.h"
#include "Common/Game/qAnimatedMeshGo.h"
#include "Common/Game/qStaticMesh_testutil.h"
#include "Common/Render/q3dAnimGraphicObject.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResourceCooking.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Creates the object through its registered metaclass, so T must be a registered class. The tests
// pair each call with StaticMeshDelete for the same T.
template <class T>
T* StaticMeshNew()
{
    // The template keyword is required because the metaclass expression depends on T; without it
    // the < would be parsed as a comparison.
    return qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
}

// Hands the object back to the metaclass that created it instead of using delete, so T has to be
// the type that was passed to StaticMeshNew.
template <class T>
void StaticMeshDelete(T* a_p)
{
    qCTRegisterClass<T>::ms_pMetaClass->DestroyObject(a_p);
}

// Counts the object's scale hand-overs to its component.
class qCStaticMeshCountingGo : public qCStaticMeshGO
{
    qDECLARE_CLASS(qCStaticMeshCountingGo, qCStaticMeshGO, 921590)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // _ScaleChanged ends in this virtual call, so counting here sees hand-overs started by either
    // side. The call to the base must stay: it passes the scale on to the component, whose
    // callback produces the next hand-over.
    void _SetScale(qCVec3 const& a_v) override
    {
        ++m_uCalls;
        qCStaticMeshGO::_SetScale(a_v);
    }
    // Runs on until a test sets it back to 0, so reset it before measuring another exchange.
    unsigned int m_uCalls = 0;
};
}   // namespace
// Registers the class so that StaticMeshNew can find its metaclass.
qIMPLEMENT_CLASS(qCStaticMeshCountingGo);

// Pins the reflected identity of five classes: id, label, version, superclass, and the exact ids
// of their own fields and methods. Adding or removing a reflected member, or raising a version,
// has to be matched in this table.
TEST(qCStaticMeshGO, ReflectionRows)
{
    struct qSRow
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szLabel;
        // Only the minor is listed; the loop compares it together with major 1, so 12 stands for
        // version 1.12.
        unsigned short uMinor;
        qIMetaClass const* pSuper;
        // A class's own fields only. The animated mesh lists none although its superclass lists
        // four.
        std::vector<unsigned int> vuFields;
        std::vector<unsigned int> vuMethods;
    };
    qSRow const aRows[] = {
        {qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass, 5722, "Static mesh", 12, qCTRegisterClass<qCGameObject>::ms_pMetaClass,
         {44146327, 137238694, 137238700, 245680563},
         {61484805, 61484806, 61484807, 107621205, 107621206, 107621207, 107621208, 107621209, 107621210, 107621211,
          107621212}},
        {qCTRegisterClass<qCGoStateStaticMesh>::ms_pMetaClass, 112459609, "Static Mesh State", 2,
         qCTRegisterClass<qIGoState>::ms_pMetaClass,
         {112034429, 239197295, 137238915, 137238916, 137238917, 137238918},
         {}},
        {qCTRegisterClass<qCLightmapGO>::ms_pMetaClass, 15722, "Lightmaps", 9, qCTRegisterClass<qCGameObject>::ms_pMetaClass,
         {2322}, {51100771}},
        {qCTRegisterClass<qCAnimatedMeshGo>::ms_pMetaClass, 112459610, "Animated mesh", 0,
         qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass, {}, {64149927, 64149928}},
        {qCTRegisterClass<qCAnimatedMeshGoState>::ms_pMetaClass, 47116, "mesh state", 0,
         qCTRegisterClass<qCGoStateStaticMesh>::ms_pMetaClass, {137238908, 137238909, 137238910}, {}},
    };
    for (qSRow const& r : aRows)
    {
        ASSERT_NE(r.pClass, nullptr);
        SCOPED_TRACE(r.szLabel);
        EXPECT_EQ(r.pClass->GetId(), r.uId);
        EXPECT_STREQ(r.pClass->GetLabel().m_sz, r.szLabel);
        EXPECT_EQ(qGetClassInfo(*r.pClass), qSClassInfo(1, r.uMinor));
        EXPECT_EQ(r.pClass->GetSuperClass(), r.pSuper);
        // The false argument leaves inherited members out, here and in the lookups below.
        qCTVector<qIMetaField const*, qCBasicAllocator, 0> vpFields;
        r.pClass->GetFields(vpFields, false);
        // The count catches an extra field and the lookups catch an absent one; together they
        // prove the set is exactly the listed one.
        EXPECT_EQ(vpFields.GetLength(), r.vuFields.size());
        for (unsigned int u : r.vuFields)
            EXPECT_NE(r.pClass->FindField(u, false), nullptr) << u;
        qCTVector<qIMetaMethod const*, qCBasicAllocator, 0> vpMethods;
        r.pClass->GetMethods(vpMethods, false);
        EXPECT_EQ(vpMethods.GetLength(), r.vuMethods.size());
        for (unsigned int u : r.vuMethods)
            EXPECT_NE(r.pClass->FindMethod(u, false), nullptr) << u;
    }
    // Labels and categories the editor shows.
    qIMetaClass const& roMesh = *qCTRegisterClass<qCStaticMeshGO>::ms_pMetaClass;
    EXPECT_STREQ(roMesh.FindField(44146327, false)->GetLabel().m_sz, "Receives decals");
    EXPECT_STREQ(roMesh.FindField(245680563, false)->GetCategory().m_sz, "Cooking");
    EXPECT_STREQ(qCTRegisterClass<qCLightmapGO>::ms_pMetaClass->FindField(2322, false)->GetLabel().m_sz, "Lightmap Settings");
    EXPECT_EQ(roMesh.FindMethod(61484807, false)->GetArgumentsCount(), 3u);
    EXPECT_EQ(roMesh.FindMethod(107621206, false)->GetArgumentsCount(), 1u);
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(*qCTRegisterClass<qCLightmapGO>::ms_pMetaClass) ==
                qGameObjectMetaClassCategory::Render());
}

// Saves objects holding non-default values, loads them into fresh ones in both formats and
// compares. The animated mesh stands in for the static mesh too, since it derives from it and
// stores the inherited values.
TEST(qCStaticMeshGO, EveryClassRoundTripsInTextAndBinary)
{
    qCAnimatedMeshGo* const p = StaticMeshNew<qCAnimatedMeshGo>();
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    // A unit quaternion: 0.6 squared plus 0.8 squared is 0.36 + 0.64 = 1.
    p->SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    p->m_bReceivesDecals = true;
    p->m_bSaveRuntimePosition = true;
    // An explicit false is a different value from the default state, so a value lost on the way
    // would show up.
    p->m_bIgnoredByMerge = qCTriBool(false);
    p->Ui_GetGeoCpt().m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    p->Ui_GetGeoCpt().m_vSlidingUvSpeed = qCVec2(0.5f, 0.0f);
    p->m_rrAnim.Set("Anims"_qs, "Bend.qanm"_qs);
    p->m_fSpeed = -2.0f;
    p->m_bPlayOnStart = true;
    std::string const sText = qTestSaveText(*p);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(*p);
    for (bool const bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary ? "binary" : "text");
        qCAnimatedMeshGo* const q = StaticMeshNew<qCAnimatedMeshGo>();
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vBinary, *q) : qTestLoadText(sText, *q)) << sText;
        EXPECT_EQ(q->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(q->GetInitialRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        EXPECT_TRUE(q->m_bReceivesDecals);
        EXPECT_TRUE(q->m_bSaveRuntimePosition);
        // Never set on p, so it must stay false next to the position flag, which is true; swapping
        // the two in Serialize would fail here.
        EXPECT_FALSE(q->m_bSaveRuntimeOrientation);
        EXPECT_TRUE(q->m_bIgnoredByMerge == qCTriBool(false));
        EXPECT_TRUE(q->GetGeoCpt().m_rrGeometry == p->GetGeoCpt().m_rrGeometry);
        EXPECT_EQ(q->GetGeoCpt().m_vSlidingUvSpeed.m_fX, 0.5f);
        EXPECT_TRUE(q->m_rrAnim == p->m_rrAnim);
        EXPECT_EQ(q->m_fSpeed, -2.0f);
        EXPECT_TRUE(q->m_bPlayOnStart);
        StaticMeshDelete(q);
    }
    // The object's own geometry reference is written empty.
    EXPECT_NE(sText.find("s|=\ns|=\nf|=1\nf|=2\nf|=3\n"), std::string::npos) << sText;
    // Deleted only now because the loop compares each loaded copy with p's references.
    StaticMeshDelete(p);

    qCAnimatedMeshGoState oState;
    oState.m_bSelfIllumActivated = qCTriBool(true);
    oState.m_bVisible = false;
    oState.m_bSaveRuntimeOrientation = true;
    oState.m_qRuntimeOrientation = qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f);
    // The position flag stays unset, yet the value is expected back below. The flag is stored
    // ahead of the value and does not decide whether the value is stored; it matters when the
    // state is applied to an object.
    oState.m_v3RuntimePosition = qCVec3(4.0f, 5.0f, 6.0f);
    oState.m_rrAnim.Set("Anims"_qs, "Bend.qanm"_qs);
    oState.m_fAnimTime = 0.75f;
    oState.m_bHilightActive = true;
    std::string const sState = qTestSaveText(oState);
    std::vector<unsigned char> const vState = qTestSaveBinary(oState);
    for (bool const bBinary : {false, true})
    {
        qCAnimatedMeshGoState o;
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vState, o) : qTestLoadText(sState, o)) << sState;
        EXPECT_TRUE(o.m_bSelfIllumActivated == qCTriBool(true));
        EXPECT_FALSE(o.m_bVisible);
        EXPECT_FALSE(o.m_bSaveRuntimePosition);
        EXPECT_TRUE(o.m_bSaveRuntimeOrientation);
        EXPECT_EQ(o.m_qRuntimeOrientation, qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
        EXPECT_EQ(o.m_v3RuntimePosition, qCVec3(4.0f, 5.0f, 6.0f));
        EXPECT_TRUE(o.m_rrAnim == oState.m_rrAnim);
        EXPECT_EQ(o.m_fAnimTime, 0.75f);
        EXPECT_TRUE(o.m_bHilightActive);
    }
    qCAnimatedMeshGoState oCut;
    // Ends the text just before the animation time, so the load runs out of items and has to
    // report failure instead of keeping a default.
    EXPECT_FALSE(qTestLoadText(sState.substr(0, sState.rfind("f|=0.75")), oCut));

    qCLightmapGO* const pLightmap = StaticMeshNew<qCLightmapGO>();
    pLightmap->SetGoName("Bake"_qs);
    std::string const sLightmap = qTestSaveText(*pLightmap);
    std::vector<unsigned char> const vLightmap = qTestSaveBinary(*pLightmap);
    for (bool const bBinary : {false, true})
    {
        qCLightmapGO* const q = StaticMeshNew<qCLightmapGO>();
        ASSERT_TRUE(bBinary ? qTestLoadBinary(vLightmap, *q) : qTestLoadText(sLightmap, *q)) << sLightmap;
        EXPECT_STREQ(q->GetGoName().m_sz, "Bake");
        q->ComputeLightmap();
        // Comparing the whole saved text also covers the baking settings, which are not checked
        // one by one.
        EXPECT_EQ(qTestSaveText(*q), sLightmap);        // the method changes nothing
        StaticMeshDelete(q);
    }
    StaticMeshDelete(pLightmap);
}

// Minors 0 to 12 built from the current form: the older items inserted after
// the initial rotation, the later ones cut. The old geometry reference names
// "Old.qgeo"; the embedded component (minors 9 on) names "Rock.qgeo".
TEST(qCStaticMeshGO, OlderMinorsHandTheirFieldsToTheComponent)
{
    qCStaticMeshGO* const p = StaticMeshNew<qCStaticMeshGO>();
    p->SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
    qCGoCptGeometry& roCpt = p->Ui_GetGeoCpt();
    roCpt.m_rrGeometry.Set("Models"_qs, "Rock.qgeo"_qs);
    // The component's own values differ from those in the old items, \"Own\" against \"Glow\" and
    // 0.25 against 0.5, so each check below shows which source won.
    roCpt.m_sRenderPassName = "Own";
    roCpt.m_vSlidingUvSpeed = qCVec2(0.25f, 0.0f);
    p->m_bReceivesDecals = true;
    p->m_bSaveRuntimePosition = true;
    p->m_bSaveRuntimeOrientation = true;
    p->m_bIgnoredByMerge = qCTriBool(true);
    std::string const s = qTestSaveText(*p);
    StaticMeshDelete(p);

    // The anchor for cutting the text: the empty geometry reference as two strings, the initial
    // position 1, 2, 3 and the identity rotation 0, 0, 0, 1.
    std::string const sRotation = "s|=\ns|=\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n";
    size_t const uRotationEnd = s.find(sRotation);
    ASSERT_NE(uRotationEnd, std::string::npos) << s;
    size_t const uAfter = uRotationEnd + sRotation.size();
    size_t const uCptStart = s.find("=C", uAfter);
    // Takes the first closing brace after the component's start, plus 2 to include the brace and
    // its line break. The two asserts below confirm the cut by checking what lies before and after
    // the component.
    size_t const uCptEnd = s.find("}\n", uCptStart) + 2;
    ASSERT_EQ(s.substr(uAfter, uCptStart - uAfter), "b|=1\n");
    // What follows the component: the two run-time flags, the merge setting and the object's
    // closing brace. A new stored field changes this tail, and the assembly in the loop must then
    // change with it.
    ASSERT_EQ(s.substr(uCptEnd), "b|=1\nb|=1\nu|=1\n}\n");
    // Drops the minor from the header so that the loop can append its own: for minor 7, \"](1.\"
    // becomes \"](1.7\" in front of the closing bracket.
    std::string const sHead = qTestReplace(s.substr(0, uRotationEnd), "qCStaticMeshGO[5722](1.12)", "qCStaticMeshGO[5722](1.");
    std::string const sComponent = s.substr(uCptStart, uCptEnd - uCptStart);

    // Each pass assembles the text a given minor would hold, in stored order, so the order of the
    // blocks below matters as much as their conditions.
    for (unsigned int uMinor = 0; uMinor <= 12; ++uMinor)
    {
        SCOPED_TRACE("minor " + std::to_string(uMinor));
        std::string sOld = qTestReplace(sHead, "](1.", "](1." + std::to_string(uMinor));
        sOld += "s|=Models\ns|=Old.qgeo\nf|=1\nf|=2\nf|=3\nf|=0\nf|=0\nf|=0\nf|=1\n";
        // These items end with minor 10. Minors 9 and 10 therefore carry both them and the
        // component, and the checks below expect the component's values to win.
        if (uMinor <= 10)
        {
            if (uMinor >= 1)
                sOld += "f|=2\nf|=2\nf|=2\n";
            if (uMinor >= 2)
                sOld += "b|=1\n";
            if (uMinor >= 3)
                sOld += "s|=Anims\ns|=A.qanm\n";
            if (uMinor >= 4)
                sOld += "s|=Anims\ns|=B.qanm\n";
            if (uMinor >= 5)
                sOld += "f|=0.5\nf|=-1\n";
            if (uMinor >= 6)
                sOld += "s|=Glow\n";
            if (uMinor >= 7)
                sOld += "b|=0\n";
        }
        // Stands outside the block above because the decal flag is still stored in the current
        // form.
        if (uMinor >= 8)
            sOld += "b|=1\n";
        if (uMinor >= 9)
            sOld += sComponent;
        if (uMinor >= 10)
            sOld += "b|=1\nb|=1\n";
        // Minor 11 adds no item of its own; it only drops the old ones. The merge setting starts
        // with minor 12.
        if (uMinor >= 12)
            sOld += "u|=1\n";
        sOld += "}\n";

        qCStaticMeshGO* const q = StaticMeshNew<qCStaticMeshGO>();
        ASSERT_TRUE(qTestLoadText(sOld, *q)) << sOld;
        qCGoCptGeometry const& c = q->GetGeoCpt();
        // Minor 9 is the first with an embedded component; below it the old items are the only
        // source of the component's values.
        bool const bOld = uMinor < 9;
        EXPECT_EQ(q->GetInitialPos(), qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_STREQ(c.m_rrGeometry.m_sStreamId.m_sz, bOld ? "Old.qgeo" : "Rock.qgeo");
        // Minor 0 stores no scale and keeps 1, minors 1 to 8 hand over 2, and from 9 on the
        // component's own 1 holds, even though 9 and 10 still contain the 2.
        float const fScale = bOld && uMinor >= 1 ? 2.0f : 1.0f;
        EXPECT_EQ(c.m_vScale, qCVec3(fScale, fScale, fScale));
        EXPECT_STREQ(c.m_sRenderPassName.m_sz, bOld ? (uMinor >= 6 ? "Glow" : "") : "Own");
        qCVec2 const vSpeed = bOld ? (uMinor >= 5 ? qCVec2(0.5f, -1.0f) : qCVec2(0.0f, 0.0f)) : qCVec2(0.25f, 0.0f);
        EXPECT_EQ(c.m_vSlidingUvSpeed.m_fX, vSpeed.m_fX);
        EXPECT_EQ(c.m_vSlidingUvSpeed.m_fY, vSpeed.m_fY);
        // The item added in minor 7 is written as 0 and becomes self-illumination on with both
        // shadow flags off. Earlier minors lack it, and in 9 and 10 the component's own flags
        // override it.
        bool const bUnlit = uMinor == 7 || uMinor == 8;
        EXPECT_EQ(c.m_bSelfIllum, bUnlit);
        EXPECT_EQ(c.m_bCastsShadow, !bUnlit);
        EXPECT_EQ(c.m_bReceivesShadow, !bUnlit);
        EXPECT_EQ(q->m_bReceivesDecals, uMinor >= 8);
        EXPECT_EQ(q->m_bSaveRuntimePosition, uMinor >= 10);
        EXPECT_EQ(q->m_bSaveRuntimeOrientation, uMinor >= 10);
        // Before minor 12 nothing is read into it, so it has to keep the default state, which is
        // neither true nor false.
        EXPECT_TRUE(q->m_bIgnoredByMerge == (uMinor >= 12 ? qCTriBool(true) : qCTriBool()));
        StaticMeshDelete(q);

        // Cut inside the last item: the read fails.
        qCStaticMeshGO* const pCut = StaticMeshNew<qCStaticMeshGO>();
        // The text ends right after the letter f of the last line reading f|=1. For minor 0 that
        // is the fourth number of the rotation.
        EXPECT_FALSE(qTestLoadText(sOld.substr(0, sOld.rfind("f|=1\n") + 1), *pCut));
        StaticMeshDelete(pCut);
    }
}

TEST(qCGoStateStaticMesh, StoredFormAtEveryMinor)
{
    qCGoStateStaticMesh o;
    o.m_bVisible = false;
    o.m_bSelfIllumActivated = qCTriBool(false);
    o.m_bSaveRuntimePosition = true;
    o.m_v3RuntimePosition = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_bSaveRuntimeOrientation = true;
    o.m_qRuntimeOrientation = qCQuaternion(0.0f, 0.0f, 0.6f, 0.8f);
    std::string const s = qTestSaveText(o);
    // Points just past the opening brace. The comparison below takes 40 characters: eight items of
    // five characters each, counting the line break.
    size_t const uBody = s.find("{\n") + 2;
    // Visibility, self-illumination, then position and orientation behind their flags.
    ASSERT_EQ(s.substr(uBody, 40), "b|=0\nu|=0\nb|=1\nf|=1\nf|=2\nf|=3\nb|=1\nf|=0\n");
    for (unsigned int uMinor = 0; uMinor <= 2; ++uMinor)
    {
        SCOPED_TRACE(uMinor);
        // The replacement is as long as the original, so uBody still marks the start of the body
        // in the changed text.
        std::string const sHead = qTestReplace(s, "(1.2)", "(1." + std::to_string(uMinor) + ")");
        std::string const sOld = uMinor == 2 ? sHead : sHead.substr(0, uBody) + (uMinor == 1 ? "b|=0\nu|=0\n}\n" : "b|=0\n}\n");
        qCGoStateStaticMesh l;
        ASSERT_TRUE(qTestLoadText(sOld, l)) << sOld;
        // Stored since minor 0. The member's default is true, so false proves it was read at each
        // minor.
        EXPECT_FALSE(l.m_bVisible);
        EXPECT_TRUE(l.m_bSelfIllumActivated == (uMinor >= 1 ? qCTriBool(false) : qCTriBool()));
        EXPECT_EQ(l.m_bSaveRuntimePosition, uMinor >= 2);
        // Items an older form lacks must leave the fresh object's defaults in place: flags off, a
        // null position and the identity orientation.
        EXPECT_EQ(l.m_v3RuntimePosition, uMinor >= 2 ? qCVec3(1.0f, 2.0f, 3.0f) : qCVec3::Null);
        EXPECT_EQ(l.m_bSaveRuntimeOrientation, uMinor >= 2);
        EXPECT_EQ(l.m_qRuntimeOrientation, uMinor >= 2 ? qCQuaternion(0.0f, 0.0f, 0.6f, 0.8f) : qCQuaternion::Identity);
    }
    qCGoStateStaticMesh oCut;
    // Cuts just before the last number of the orientation, so even one absent component must fail
    // the load.
    EXPECT_FALSE(qTestLoadText(s.substr(0, s.rfind("f|=0.8")), oCut)) << s;
}

TEST(qCStaticMeshGO, ScaleGoesThroughTheConstraintAndTheExchangeEnds)
{
    qCStaticMeshCountingGo* const p = StaticMeshNew<qCStaticMeshCountingGo>();
    qCGoCptGeometry& c = p->Ui_GetGeoCpt();
    // The object's setter: made uniform, handed over once, the component's
    // callback answering with the value it already has.
    p->SetScale(qCVec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(c.m_vScale, qCVec3(2.0f, 2.0f, 2.0f));
    // Hand-over 1 gives the component (2, 2, 2), which changes it and triggers its callback; the
    // callback leads to hand-over 2 with the same value, and an unchanged scale calls back no
    // more.
    EXPECT_EQ(p->m_uCalls, 2u);
    p->SetScale(qCVec3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(p->m_uCalls, 2u);                          // unchanged: nothing handed over

    // The component's setter: its callback reaches the object, which answers
    // with the uniform scale; that change calls back once more, and the
    // unchanged answer ends the exchange.
    p->m_uCalls = 0;
    c.SetScale(qCVec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(c.m_vScale, qCVec3(5.0f, 5.0f, 5.0f));
    // The component first takes (5, 6, 7) and calls back; hand-over 1 answers with (5, 5, 5), that
    // change calls back again, and hand-over 2 repeats (5, 5, 5) without effect.
    EXPECT_EQ(p->m_uCalls, 2u);

    // Without the constraint the scale is taken as it is.
    c.m_bConstrainedUniformScale = false;
    p->m_uCalls = 0;
    // A mesh has a single scale, kept in the component. The initial-scale setter forwards to
    // SetScale and both getters read the same member.
    p->SetInitialScale(qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p->GetScale(), qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p->GetInitialScale(), qCVec3(1.0f, 2.0f, 3.0f));
    // The lowest finite float on each axis, so the clamp in _ScaleChanged leaves finite scales
    // alone, negative ones included.
    EXPECT_EQ(p->GetScaleMin(), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    StaticMeshDelete(p);
}


TEST_F(qCStaticMeshSceneTest, RegistrationPlacesTheNodeAtTheInitialTransform)
{
    qCStaticMeshGO* const p = Add<qCStaticMeshGO>("Box.qgeo");
    p->SetInitialPos(qCVec3(3.0f, 0.0f, -1.0f));
    p->SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    // Registration sets the current transform from the initial one and so overwrites this. Code
    // that wants a starting place must use SetInitialPos.
    p->SetPos(qCVec3(9.0f, 9.0f, 9.0f));                 // before registration: not kept
    Register();
    qCBasic3dGraphNode const* const pNode = p->GetGeoCpt().GetNode();
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(p->GetPos(), qCVec3(3.0f, 0.0f, -1.0f));
    EXPECT_EQ(p->GetRot(), qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    // Registration has to bring the component's node along too, not just the object's own position
    // and rotation.
    EXPECT_EQ(pNode->m_vTranslation, qCVec3(3.0f, 0.0f, -1.0f));
    EXPECT_EQ(pNode->m_qRotation, qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    // Moving the object moves the node.
    p->SetPos(qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(pNode->m_vTranslation, qCVec3(0.0f, 1.0f, 0.0f));
    // The meshes for the editor.
    qCTVector<qCMesh*> const vpMeshes = p->UiGetMeshes();
    ASSERT_EQ(vpMeshes.GetLength(), 1u);
    EXPECT_STREQ(vpMeshes[0]->m_sName.m_sz, "Box");
    qCTString<char> sName;
    p->BuildShortName(sName);
    EXPECT_STREQ(sName.m_sz, "Box.qgeo");
}

TEST_F(qCStaticMeshSceneTest, WithoutGeometryTheWorldBoxIsAPointAtTheInitialPosition)
{
    qCStaticMeshGO* const pEmpty = Add<qCStaticMeshGO>(nullptr);
    pEmpty->SetInitialPos(qCVec3(4.0f, 5.0f, 6.0f));
    // A rotation that must not show up in the result: the point box takes the initial position
    // only.
    pEmpty->SetInitialRot(qCQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
    qCStaticMeshGO* const pBox = Add<qCStaticMeshGO>("Box.qgeo");
    pBox->SetInitialPos(qCVec3(-2.0f, 0.0f, 0.0f));
    Register();
    // Filled with a large box and, on the next line, a wrong first row, so that anything
    // GetWorldOBox fails to overwrite makes a check fail.
    qCOBox3 o(qCMatrix4::Identity, qCBox3(qCVec3(-9.0f), qCVec3(9.0f)));
    o.m_m4Transform.SetRow(0, qCVec3(0.0f, 2.0f, 0.0f));
    pEmpty->GetWorldOBox(o);
    EXPECT_EQ(o.m_b3Box.m_v3Min, qCVec3::Null);
    EXPECT_EQ(o.m_b3Box.m_v3Max, qCVec3::Null);
    EXPECT_EQ(o.m_m4Transform.GetRow(0), qCVec3(1.0f, 0.0f, 0.0f));   // identity orientation
    EXPECT_EQ(o.m_m4Transform.GetRow(3), qCVec3(4.0f, 5.0f, 6.0f));
    // With a geometry: the component's box at the node.
    pBox->GetWorldOBox(o);
    // The box stays in local space and the matrix carries the position. With row 3 at x = -2 and a
    // local minimum of -0.5, the world minimum is x = -2.5.
    EXPECT_EQ(o.m_b3Box.m_v3Min, qCVec3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(o.m_m4Transform.GetRow(3), qCVec3(-2.0f, 0.0f, 0.0f));
}

TEST_F(qCStaticMeshSceneTest, GoStateRoundTripAndSelfIllumination)
{
    qCStaticMeshGO* const p = Add<qCStaticMeshGO>("Box.qgeo");
    p->SetInitialPos(qCVec3(1.0f, 0.0f, 0.0f));
    Register();
    qCGoCptGeometry& c = p->Ui_GetGeoCpt();
    ASSERT_EQ(p->GetGoStateType(), qCTRegisterClass<qCGoStateStaticMesh>::ms_pMetaClass);

    // Script toggles, each reaching the node.
    struct qSStep
    {
        // The steps run in order on one object: the toggles start from off and give on, then off,
        // and the last step leaves self-illumination off for what follows.
        void (qCStaticMeshGO::*pfMethod)();
        bool bSelfIllum;
    };
    for (qSStep const& r : {qSStep{&qCStaticMeshGO::Sc_ToggleSelfIllum, true}, qSStep{&qCStaticMeshGO::Sc_ToggleSelfIllum, false},
                            qSStep{&qCStaticMeshGO::Sc_ActivateSelfIllum, true},
                            qSStep{&qCStaticMeshGO::Sc_DeactivateSelfIllum, false}})
    {
        (p->*r.pfMethod)();
        EXPECT_EQ(c.m_bSelfIllum, r.bSelfIllum);
        // The component's flag and the node's flag are separate copies, so a method that changed
        // only one of them would be caught.
        EXPECT_EQ(c.GetNode()->HasFlag(qI3dGraphNode::FlagSelfIlluminated), r.bSelfIllum);
    }

    // Saved: hidden, self-illuminated, the moved position and rotation.
    p->m_bSaveRuntimePosition = true;
    // These flags have to travel into the saved state, because loading goes by the state's flags,
    // not the object's.
    p->m_bSaveRuntimeOrientation = true;
    p->Sc_HideMesh();
    p->Sc_ActivateSelfIllum();
    p->SetPos(qCVec3(7.0f, 0.0f, 0.0f));
    p->SetRot(qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
    qCGoStateStaticMesh oState;
    p->SaveGoState(oState);
    EXPECT_FALSE(oState.m_bVisible);
    EXPECT_TRUE(oState.m_bSelfIllumActivated == qCTriBool(true));
    EXPECT_EQ(oState.m_v3RuntimePosition, qCVec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(oState.m_qRuntimeOrientation, qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));
    // Passing the state through its text form means the load below works only with what is really
    // stored.
    qCGoStateStaticMesh oLoaded;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oState), oLoaded));

    // Undoes each saved value first, so the checks after LoadGoState can pass only if the load
    // restored them.
    p->Sc_ShowMesh();
    p->Sc_DeactivateSelfIllum();
    p->SetPos(qCVec3(1.0f, 0.0f, 0.0f));
    p->SetRot(qCQuaternion::Identity);
    p->LoadGoState(oLoaded);
    EXPECT_FALSE(p->Sc_IsMeshVisible());
    EXPECT_FALSE(c.GetNode()->IsVisible());
    EXPECT_TRUE(c.m_bSelfIllum);
    EXPECT_EQ(c.GetNode()->m_vTranslation, qCVec3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.GetNode()->m_qRotation, qCQuaternion(0.6f, 0.0f, 0.0f, 0.8f));

    // Default leaves self-illumination as it is; unset flags leave the transform.
    p->SetPos(qCVec3(2.0f, 0.0f, 0.0f));
    // Its flags are off while the object's are still on, and the mesh stays at x = 2 instead of
    // jumping to the state's null position.
    qCGoStateStaticMesh oDefault;
    p->LoadGoState(oDefault);
    EXPECT_TRUE(c.m_bSelfIllum);
    // Visibility has no default state to leave it alone: a fresh state says visible, so loading it
    // shows the mesh that was hidden before.
    EXPECT_TRUE(p->Sc_IsMeshVisible());
    EXPECT_EQ(c.GetNode()->m_vTranslation, qCVec3(2.0f, 0.0f, 0.0f));
    p->Sc_DeactivateSelfIllum();
    // The same load with self-illumination off. Only both cases together tell leaving the flag
    // alone from setting it to a fixed value.
    p->LoadGoState(oDefault);
    EXPECT_FALSE(c.m_bSelfIllum);
    // Visibility toggles through the scripts reach the node too.
    p->Sc_ToggleVisibility();
    // The mesh was visible again after the default state was loaded, so one toggle hides it.
    EXPECT_FALSE(c.GetNode()->IsVisible());
    p->Sc_SetMeshVisible(true);
    EXPECT_TRUE(c.GetNode()->IsVisible());
}

TEST_F(qCStaticMeshSceneTest, PlaysOnlyOnASkinnedGeometry)
{
    qCStaticMeshGO* const pBox = Add<qCStaticMeshGO>("Box.qgeo");
    qCStaticMeshGO* const pStrip = Add<qCStaticMeshGO>("Strip.qgeo");
    Register();
    Start();
    ASSERT_EQ(pBox->_GetAnimGraphic(), nullptr);
    // The box does have a 3D object; _GetAnimGraphic gives null because that object is not
    // animated, not because it is absent.
    ASSERT_NE(pBox->GetGeoCpt().GetGraphic3dObject(), nullptr);
    pBox->Sc_PlayAnimOnce("Anims/Bend.qanm", 0.0f, 1.0f);   // no skeleton: nothing, and no failure
    EXPECT_EQ(pBox->_GetAnimGraphic(), nullptr);

    qCAnimGraphic3dObject* const pGraphic = pStrip->_GetAnimGraphic();
    ASSERT_NE(pGraphic, nullptr);
    struct qSCase
    {
        void (qCStaticMeshGO::*pfPlay)(qCTString<char>, float, float);
        char const* szName;
        bool bPlays;
        // Not looked at when bPlays is false, since the loop moves on before checking it.
        bool bLoop;
    };
    // Sc_PlayAnim forwards to Sc_PlayAnimLoop, which is why its row expects looping. The last row
    // names an animation that cannot be found and must play nothing.
    for (qSCase const& r : {qSCase{&qCStaticMeshGO::Sc_PlayAnimOnce, "Anims/Bend.qanm", true, false},
                            qSCase{&qCStaticMeshGO::Sc_PlayAnimLoop, "Anims/Long.qanm", true, true},
                            qSCase{&qCStaticMeshGO::Sc_PlayAnim, "Anims/Bend.qanm", true, true},
                            qSCase{&qCStaticMeshGO::Sc_PlayAnimOnce, "Anims/Missing.qanm", false, false}})
    {
        SCOPED_TRACE(r.szName);
        // Without this the animation of the previous row would still be current, and the row that
        // plays nothing would appear to play.
        pStrip->_ClearAnim();
        ASSERT_EQ(pGraphic->m_oBlendNode.GetCurAnimation(), nullptr);
        (pStrip->*r.pfPlay)(r.szName, 0.0f, 0.5f);
        qCAnimation const* const pPlayed = pGraphic->m_oBlendNode.GetCurAnimation();
        EXPECT_EQ(pPlayed != nullptr, r.bPlays);
        if (!pPlayed)
            continue;
        qCTString<char> sName;
        pPlayed->BuildShortName(sName);
        // Skips the six characters of \"Anims/\", so \"Anims/Bend.qanm\" is searched for as
        // \"Bend.qanm\" within the short name.
        EXPECT_NE(std::string(sName.m_sz).find(r.szName + 6), std::string::npos) << sName.m_sz;
        EXPECT_EQ(pGraphic->m_oBlendNode.m_oCur.m_oParam.m_bLoop, r.bLoop);
        // The speed argument of the script call must arrive unchanged in the play parameters,
        // whichever of the methods started it.
        EXPECT_EQ(pGraphic->m_oBlendNode.m_oCur.m_oParam.m_fSpeed, 0.5f);
        EXPECT_EQ(pGraphic->m_oBlendNode.m_oCur.m_oParam.m_fEventTime, -FLT_MAX);
    }
}
