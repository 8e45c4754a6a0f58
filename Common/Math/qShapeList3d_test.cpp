/*
 * Checks the shape list from adding to freeing, then its bounds and its drawing. Shapes are placed
 * by a quarter-turn frame, whose effect on corners and offsets can be worked out by hand. Bounds
 * are collected into a box the test prepares, inside out to see the list's own extent or already
 * filled to see what is added. Drawing goes to a recording renderer, whose log shows both the
 * order of the shapes and the combined frames.
 */
#include "Common/Math/qShapeList3d.h"

#include <gtest/gtest.h>

#include "Common/Math/qImRenderer_testutil.h"

#include <cfloat>

namespace
{
// Rows hold the images of the axes and row 3 the position, so (2, 1, 1) becomes (1, 1, -2) plus
// a_v.
qCMatrix4 _qShapeListQuarterTurnAt(qCVec3 const& a_v)
{
    // A quarter turn about Y: X goes to -Z, Z goes to X.
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(0, qCVec3(0.0f, 0.0f, -1.0f));
    m.SetRow(2, qCVec3(1.0f, 0.0f, 0.0f));
    m.SetRow(3, a_v);
    return m;
}
} // namespace

TEST(qC3dShapeList, OrderOwnershipAndClear)
{
    qC3dShapeList o;
    o.Clear();                                          // nothing to do
    EXPECT_EQ(o.GetLength(), 0u);
    qCBox3dShape* const pBox = o.AddBox(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    qCMesh3dShape* const pMesh = o.AddEmptyMesh();
    // New shapes go to the front, so the box added first ends up last.
    EXPECT_EQ(o.GetFirst(), pMesh);
    EXPECT_EQ(o.GetLast(), pBox);
    EXPECT_EQ(pBox->GetOwner(), &o);
    // The box, sphere and cylinder shapes carry the class id of the geometry they hold, while the
    // mesh shape has a constant of its own.
    EXPECT_EQ(pBox->m_uShapeType, 42244338u);
    EXPECT_EQ(pMesh->m_uShapeType, 48514439u);
    EXPECT_EQ(o.AddSphere()->m_uShapeType, 1882830u);
    EXPECT_EQ(o.AddCylinder()->m_uShapeType, 887u);
    EXPECT_EQ(o.GetLength(), 4u);
    // From here on pBox and pMesh point to freed memory and must not be used.
    o.Clear();
    EXPECT_EQ(o.GetLength(), 0u);
    EXPECT_EQ(o.GetLast(), nullptr);
    // Left filled: the destructor frees them (the leak checker of the sanitizer build watches).
    o.AddBox();
    // Declared after the list and so destroyed before it: the shape in the list must not depend on
    // this mesh when the list's destructor runs.
    qSTriangleMesh oMesh;
    oMesh.m_vVertices.Add().m_v3Position = qCVec3(1.0f, 2.0f, 3.0f);
    o.AddMesh(qCMatrix4::Identity, oMesh);
}

TEST(qC3dShapeList, Bounds)
{
    struct
    {
        char const* m_szName;
        qCMatrix4 m_m;
        qCBox3 m_oBox;
        qCBox3 m_oWant;
    } const aCases[] = {
        {"rotated frame: the box of the turned corners", _qShapeListQuarterTurnAt(qCVec3(10.0f, 0.0f, 0.0f)),
         qCBox3(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(2.0f, 1.0f, 1.0f)), qCBox3(qCVec3(10.0f, 0.0f, -2.0f), qCVec3(11.0f, 1.0f, 0.0f))},
        {"default box: the frame's origin only", _qShapeListQuarterTurnAt(qCVec3(5.0f, 6.0f, 7.0f)), qCBox3(),
         qCBox3(qCVec3(5.0f, 6.0f, 7.0f), qCVec3(5.0f, 6.0f, 7.0f))},
    };
    // In the first row X from 0 to 2 turns into Z from 0 to -2, and Z from 0 to 1 into X from 0 to
    // 1, which the offset moves to 10 to 11.
    for (auto const& c : aCases)
    {
        qC3dShapeList o;
        o.AddBox(c.m_m, c.m_oBox);
        // Inside out, so the result is exactly what the list contributes.
        qCBox3 oBounds(qCVec3(FLT_MAX), qCVec3(-FLT_MAX));
        o.ExtendBounding(oBounds);
        EXPECT_EQ(oBounds, c.m_oWant) << c.m_szName;
    }
    qC3dShapeList o;
    qCBox3 oBounds(qCVec3(1.0f), qCVec3(2.0f));
    o.ExtendBounding(oBounds);
    EXPECT_EQ(oBounds, qCBox3(qCVec3(1.0f), qCVec3(2.0f)));   // empty list: untouched
    o.AddEmptyMesh();
    o.ExtendBounding(oBounds);
    EXPECT_EQ(oBounds, qCBox3(qCVec3(1.0f), qCVec3(2.0f)));   // a mesh without vertices adds nothing
    qSTriangleMesh oMesh;
    oMesh.m_vVertices.Add().m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    oMesh.m_vVertices.Add().m_v3Position = qCVec3(3.0f, 4.0f, 1.0f);
    // The vertices span (1, 0, 0) to (3, 4, 1). Placed, X is the old Z, 0 to 1, and Z is 10 less
    // the old X, 7 to 9. Joined with the box from 1 to 2 this gives (0, 0, 1) to (2, 4, 9).
    o.AddMesh(_qShapeListQuarterTurnAt(qCVec3(0.0f, 0.0f, 10.0f)), oMesh);
    o.ExtendBounding(oBounds);
    EXPECT_EQ(oBounds, qCBox3(qCVec3(0.0f, 0.0f, 1.0f), qCVec3(2.0f, 4.0f, 9.0f)));
}

TEST(qC3dShapeList, DrawsEachShapeInTheListFrame)
{
    qC3dShapeList o;
    o.AddBox(qCBox3(qCVec3(0.0f), qCVec3(1.0f, 2.0f, 3.0f)));
    qSTriangleMesh oMesh;
    oMesh.m_vVertices.Add().m_v3Position = qCVec3(1.0f, 0.0f, 0.0f);
    o.AddMesh(_qShapeListQuarterTurnAt(qCVec3(0.0f, 1.0f, 0.0f)), oMesh);
    qCMatrix4 mFrame = qCMatrix4::Identity;
    mFrame.SetRow(3, qCVec3(5.0f, 0.0f, 0.0f));
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    // Walks from the front, so the mesh, added last, is logged before the box.
    for (qI3dShape* p = o.GetFirst(); !o.IsEnd(p); p = p->GetNext())
        p->Draw3dInfo(mFrame, oRenderer, oInfo);
    // The local frame first, then the list's: the mesh turned and lifted, both moved along X.
    EXPECT_EQ(oRenderer.Log(), "Mesh 1 vertices at (5|1|0) rows (0|0|-1)(0|1|0)(1|0|0) c(1 1 1 1) [WDT s1]\n"
                               "OBox (0|0|0) (1|2|3) at (5|0|0) c(1 1 1 1) [WDT s1]\n");
}
