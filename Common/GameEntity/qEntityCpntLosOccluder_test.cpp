// The line-of-sight occluder component: its outline placed at the entity's
// position and heading, static or following, the circle that blocks
// nothing, leaving the tree, old data; and one registration table of every
// class of the perception files.
#include "Common/GameEntity/qEntityCpntGpn_testutil.h"

#include "Common/GameEntity/qEntityCpntGpnAutoDetect.h"
#include "Common/GameEntity/qEntityCpntGpnDetectorInLos.h"
#include "Common/GameEntity/qEntityCpntLosOccluder.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Serialization/qObjectFile_testutil.h"

#include <cmath>

namespace qEntityCpntLosOccluderTest
{
// A world with one "Block" entity at the origin that carries the occluder "Occ". Cast sends a ray
// through the scene's occluder tree, so the tests check what really blocks sight and not just the
// component's fields. The pointers are not freed here.
struct OccluderField
{
    OccluderField(int a_iShape, bool a_bDynamic, qCVec3 const& a_vFacing = qCVec3::UnitZ) : m_oWorld(false, true)
    {
        qCEntitySettings& ro = m_oWorld.AddKind("Block");
        m_pSettings = qCGpnTestWorld::AddCpnt<qCEntityCpntLosOccluderSettings>(ro, "Occ");
        // The settings are filled in before Start because nothing here calls UpdateMesh: the
        // outline is rebuilt from them at registration.
        m_pSettings->m_eShape = a_iShape;
        m_pSettings->m_bDynamic = a_bDynamic;
        // Unturned and centred on the origin, this spans -1 to 1 in X and -2 to 2 in Z; the
        // expected hits below follow from these halves.
        m_pSettings->m_v2RectangleSize = qCVec2(2.0f, 4.0f);
        m_oWorld.Start();
        m_pEntity = m_oWorld.Spawn(ro, qCVec3(), a_vFacing);
        m_pOccluder = qCGpnTestWorld::Cpnt<qCEntityCpntLosOccluder>(*m_pEntity, "Occ");
    }
    // Where a ray in X and Z stops, from a to b.
    qCVec2 Cast(qCVec2 const& a_vFrom, qCVec2 const& a_vTo)
    {
        qCLosRayCastTraverser o;
        o.Init(m_oWorld.m_pLos->m_oOccluderNodeTree);
        o.m_v2Origin = a_vFrom;
        // The direction is the whole way to the end and not a unit vector, so a ray that meets
        // nothing returns a_vTo.
        o.m_v2Dir = a_vTo - a_vFrom;
        o.UpdateAgent();
        qCVec2 v;
        o.RayCast(v);
        o.Destroy();
        // Rounds to a thousandth so that hits can be compared exactly: -1.99996 becomes -2. Adding
        // 0.0f turns a negative zero into a plain one.
        return qCVec2(std::round(v.m_fX * 1000.0f) / 1000.0f + 0.0f, std::round(v.m_fY * 1000.0f) / 1000.0f + 0.0f);
    }

    qCGpnTestWorld m_oWorld;
    qCEntityCpntLosOccluderSettings* m_pSettings;
    qCEntity* m_pEntity;
    qCEntityCpntLosOccluder* m_pOccluder;
};
} // namespace qEntityCpntLosOccluderTest

using namespace qEntityCpntLosOccluderTest;

TEST(qEntityCpntLosOccluder, RectangleFollowsPositionAndHeading)
{
    // The second component is world Z: the ray runs along +Z through the origin and stops at the
    // first edge it meets.
    qCVec2 const vFrom(0.0f, -5.0f), vTo(0.0f, 5.0f);
    {
        OccluderField f(qSLosOccluderShape::Rectangle, true);
        EXPECT_EQ(f.Cast(vFrom, vTo), qCVec2(0.0f, -2.0f));
        // A quarter turn: the 2 wide side now lies across the ray.
        f.m_pEntity->SetOrientation(qCQuaternion::FromAtAndUp(qCVec3::UnitX, qCVec3::UnitY));
        // A dynamic occluder takes up the new orientation in its step update, so the world must
        // step before the next cast.
        f.m_oWorld.Step();
        EXPECT_EQ(f.Cast(vFrom, vTo), qCVec2(0.0f, -1.0f));
        f.m_pEntity->SetPosition(qCVec3(0.0f, 0.0f, 3.0f));
        f.m_oWorld.Step();
        // The centre is now at Z 3 and the half depth along the ray is 1, so the near edge is at
        // 2.
        EXPECT_EQ(f.Cast(vFrom, vTo), qCVec2(0.0f, 2.0f));
        // Deactivated: nothing left in the tree.
        qIEntityCpnt::SafeDeactivate(f.m_pOccluder);
        EXPECT_EQ(f.Cast(vFrom, vTo), vTo);
        EXPECT_EQ(f.m_pOccluder->m_oOccluder.m_vNodes.GetLength(), 0u);
        // Activation computes the placement afresh from the entity, still at Z 3, so the ray is
        // blocked again without a step.
        qIEntityCpnt::SafeActivate(f.m_pOccluder);
        EXPECT_EQ(f.Cast(vFrom, vTo), qCVec2(0.0f, 2.0f));
    }
    // Started facing +X: turned from the start.
    OccluderField g(qSLosOccluderShape::Rectangle, false, qCVec3::UnitX);
    EXPECT_EQ(g.Cast(vFrom, vTo), qCVec2(0.0f, -1.0f));
    // Static: it stays where it was at activation.
    g.m_pEntity->SetPosition(qCVec3(10.0f, 0.0f, 0.0f));
    g.m_pEntity->SetOrientation(qCQuaternion::Identity);
    g.m_oWorld.Step();
    // Had the move been followed, the ray would reach its end at 5; had only the turn been
    // followed, it would stop at -2. Staying at -1 rules out both.
    EXPECT_EQ(g.Cast(vFrom, vTo), qCVec2(0.0f, -1.0f));
}

TEST(qEntityCpntLosOccluder, CircleAndUnknownShapesBlockNothing)
{
    // 7 is outside the enumeration; the settings keep it as it is and UpdateMesh adds no edge for
    // it.
    for (int iShape : {static_cast<int>(qSLosOccluderShape::Circle), 7})
    {
        SCOPED_TRACE(iShape);
        OccluderField f(iShape, true);
        EXPECT_EQ(f.m_pSettings->m_oEdgeMesh.m_vEdges.GetLength(), 0u);
        EXPECT_EQ(f.Cast(qCVec2(0.0f, -5.0f), qCVec2(0.0f, 5.0f)), qCVec2(0.0f, 5.0f));
        // A step with an empty outline must not create nodes either.
        f.m_oWorld.Step();
        EXPECT_EQ(f.m_pOccluder->m_oOccluder.m_vNodes.GetLength(), 0u);
    }
    // A NaN size gives an outline whose segments meet nothing; nothing loops or indexes out.
    OccluderField f(qSLosOccluderShape::Rectangle, true);
    f.m_pSettings->m_v2RectangleSize = qCVec2(std::nanf(""), 4.0f);
    // Registration is already past, so a size changed now reaches the outline through this call.
    f.m_pSettings->UpdateMesh();
    f.m_oWorld.Step();
    // One node per edge: the count depends on the edges, not on their coordinates.
    EXPECT_EQ(f.m_pOccluder->m_oOccluder.m_vNodes.GetLength(), 4u);
    EXPECT_EQ(qSLosOccluderShape::GetLabel(1).m_sz, std::string("Rectangle"));
    // 2 is Count, the first value past the named shapes.
    EXPECT_EQ(qSLosOccluderShape::GetLabel(2).GetLength(), 0u);
}

TEST(qEntityCpntLosOccluder, StoredSettingsAtEachMinor)
{
    qCEntityCpntLosOccluderSettings* const pSource =
        qCTRegisterClass<qCEntityCpntLosOccluderSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLosOccluderSettings>();
    // These values differ from the defaults (false, circle, 1, 8 and 1 by 1), so a field that is
    // not restored shows up where it is compared below.
    pSource->m_bDynamic = true;
    pSource->m_eShape = qSLosOccluderShape::Rectangle;
    pSource->m_fCircleRadius = 3.0f;
    pSource->m_uCircleSegments = 12;
    pSource->m_v2RectangleSize = qCVec2(2.0f, 4.0f);
    for (unsigned int uMinor : {0u, 1u})
    {
        std::string s;
        {
            // The inner scope ends before the load, so the older minor is in force for the save
            // alone.
            qSGpnTestOlderMinor<qCEntityCpntLosOccluderSettings> oOlder(uMinor);
            s = qTestSaveText(*pSource);
        }
        qCEntityCpntLosOccluderSettings* const p =
            qCTRegisterClass<qCEntityCpntLosOccluderSettings>::MetaClass()->CreateObjectPtrT<qCEntityCpntLosOccluderSettings>();
        ASSERT_TRUE(qTestLoadText(s, *p));
        // The source flag is true in both rounds; at minor 0 it is not written, and the loaded
        // object keeps the default false.
        EXPECT_EQ(p->m_bDynamic, uMinor >= 1);
        EXPECT_EQ(p->m_eShape, qSLosOccluderShape::Rectangle);
        EXPECT_EQ(p->m_uCircleSegments, 12u);
        EXPECT_EQ(p->m_v2RectangleSize, qCVec2(2.0f, 4.0f));
        // The outline is not stored: registration rebuilds it.
        EXPECT_EQ(p->m_oEdgeMesh.m_vEdges.GetLength(), 0u);
        qCEntitySettings oOwner;
        p->OnGameRegister(oOwner);
        // The constructor built the outline for the default circle, which has no edge; rebuilding
        // with the loaded rectangle gives its four sides.
        EXPECT_EQ(p->m_oEdgeMesh.m_vEdges.GetLength(), 4u);
        p->OnGameUnregister(oOwner);
        qISerializer::_DestroyObject(p);
    }
    qISerializer::_DestroyObject(pSource);
}

TEST(qEntityCpntPerception, RegistrationOfEveryClass)
{
    // Each row ties a class id to its parent's id, name and label. The ids are what stored files
    // refer to. Most settings derive from 207651625, while the "InLos" pair has the detector's own
    // two classes as parents.
    struct
    {
        unsigned int m_uId, m_uParentId;
        char const* m_szName;
        char const* m_szLabel;      // null: unlabelled
        int m_iPriority;            // settings only; -1 for the others
    } const aCases[] = {
        {263640329, 56891785, "qCGpnSceneContext", nullptr, -1},
        {266401134, 1941868, "qCGpnIdPicker", "Gpn Picker", -1},
        {261823389, 207651625, "qCEntityCpntGpnSettings", "Global Positioning Node (GPN)", 500},
        {261823385, 207651628, "qCEntityCpntGpn", nullptr, -1},
        {232213736, 207651625, "qCEntityCpntGpnDetectorSettings", "Gpn Detector", 0},
        {232213733, 207651628, "qCEntityCpntGpnDetector", nullptr, -1},
        {263984147, 232213736, "qCEntityCpntGpnDetectorInLosSettings", "Gpn Detector LOS (obsolete)", 0},
        {263984144, 232213733, "qCEntityCpntGpnDetectorInLos", nullptr, -1},
        {271608801, 207651625, "qCEntityCpntGpnAutoDetectSettings", "Gpn Auto Detect", 0},
        {271608807, 207651628, "qCEntityCpntGpnAutoDetect", nullptr, -1},
        {263644522, 56891785, "qCLosSceneContext", nullptr, -1},
        {263659645, 207651625, "qCEntityCpntLineOfSightSettings", "Line of sight", 500},
        {263659647, 207651628, "qCEntityCpntLineOfSight", nullptr, -1},
        {263639467, 207651625, "qCEntityCpntLosOccluderSettings", "Line of sight Occluder", 500},
        {263639471, 207651628, "qCEntityCpntLosOccluder", nullptr, -1},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(r.m_uId));
        // The cast also gives null when the id belongs to another kind of type. A failed assertion
        // leaves the whole test, so the later rows are not checked.
        ASSERT_NE(pClass, nullptr);
        EXPECT_STREQ(pClass->GetName().m_sz, r.m_szName);
        ASSERT_NE(pClass->GetSuperClass(), nullptr);
        EXPECT_EQ(pClass->GetSuperClass()->GetId(), r.m_uParentId);
        if (r.m_szLabel)
        {
            EXPECT_STREQ(pClass->GetLabel().m_sz, r.m_szLabel);
        }
        // Rows with -1 are not created: component classes such as the occluder refuse construction
        // by reflection.
        if (r.m_iPriority >= 0)
        {
            qIEntityCpntSettings* const p = pClass->CreateObjectPtrT<qIEntityCpntSettings>();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetPriority(), r.m_iPriority);
            // None of the settings listed may start its component by default.
            EXPECT_FALSE(p->GetDefaultAutoActivate());
            qISerializer::_DestroyObject(p);
        }
    }
    // Checks both ends of the range, 0 and 4, then 5 as the first value outside it.
    EXPECT_STREQ(qSGpnDetectionType::GetLabel(0).m_sz, "Around position");
    EXPECT_STREQ(qSGpnDetectionType::GetLabel(4).m_sz, "Best Facing");
    EXPECT_EQ(qSGpnDetectionType::GetLabel(5).GetLength(), 0u);
    EXPECT_STREQ(qIcons::Eye.m_sz, "Editor/Icon/Eye.png");
}
