/*
 * Checks the sphere and cylinder shapes and the placed extent against values worked out by hand.
 * The bounding tests start from an inverted box, so what they read back comes from the shape
 * alone, while the extent test starts from a single point to show that earlier content is kept.
 * Drawing goes through a recording renderer whose text line reveals the order of the matrix
 * product. The last two tests send the placed extent through a save and load, then feed it a
 * scripted list of values to fix the stream order and the failure on short input.
 */
#include "Common/Math/qShapes3d.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Common/Kernel/qRandom.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qMathSerialize_testutil.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qMetaClass.h"

namespace
{
qCBox3 Shapes3dTest_Empty()
{
    // The minimum lies above the maximum, so the first Extend takes over the shape's bounds whole
    // and no corner of the starting box survives.
    return qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}
qCMatrix4 Shapes3dTest_Translation(qCVec3 const& a_v)
{
    // Row 3 holds the translation and rows 0 to 2 the axes, which is why the tests below scale by
    // overwriting those first rows.
    qCMatrix4 m;
    m.SetRow(3, a_v);
    return m;
}
} // namespace

TEST(qCSphere3dShape, BoundsIgnoreScaleAndAreThePlacedCentrePlusTheRadius)
{
    qCBox3 b = Shapes3dTest_Empty();
    qCSphere3dShape().ExtendBounding(b);
    // A default sphere has its centre at the origin and radius 0, so its box shrinks to one point.
    EXPECT_EQ(b, qCBox3(qCVec3(), qCVec3()));
    EXPECT_EQ(qCSphere3dShape().m_uShapeType, 1882830u);

    b = Shapes3dTest_Empty();
    qCSphere3dShape(Shapes3dTest_Translation(qCVec3(0.0f, 5.0f, 0.0f)), qCSphere(qCVec3(1.0f, 0.0f, 0.0f), 2.0f)).ExtendBounding(b);
    EXPECT_EQ(b, qCBox3(qCVec3(-1.0f, 3.0f, -2.0f), qCVec3(3.0f, 7.0f, 2.0f)));

    // Row 0 is stretched to 3, so the centre (1, 0, 0) lands on (3, 0, 0) while the radius stays
    // 1: x runs from 2 to 4, not from 0 to 6.
    qCMatrix4 mScaled = Shapes3dTest_Translation(qCVec3());
    mScaled.SetRow(0, qCVec3(3.0f, 0.0f, 0.0f));
    b = Shapes3dTest_Empty();
    qCSphere3dShape(mScaled, qCSphere(qCVec3(1.0f, 0.0f, 0.0f), 1.0f)).ExtendBounding(b);
    EXPECT_EQ(b, qCBox3(qCVec3(2.0f, -1.0f, -1.0f), qCVec3(4.0f, 1.0f, 1.0f)));
}

TEST(qCCylinder3dShape, BoundsComeFromThePlacedCylinder)
{
    qCCylinder oCylinder;
    oCylinder.m_fRadius = 1.0f;
    oCylinder.m_fTop = 2.0f;
    oCylinder.m_fBottom = -1.0f;
    qCBox3 b = Shapes3dTest_Empty();
    qCCylinder3dShape o(Shapes3dTest_Translation(qCVec3(10.0f, 0.0f, 0.0f)), oCylinder);
    EXPECT_EQ(o.m_uShapeType, 887u);
    // The axis runs along Y: the radius 1 around x = 10 gives 9 to 11, and bottom and top give y
    // from -1 to 2.
    o.ExtendBounding(b);
    EXPECT_NEAR(b.m_v3Min.m_fX, 9.0f, 1e-5f);
    EXPECT_NEAR(b.m_v3Max.m_fX, 11.0f, 1e-5f);
    EXPECT_NEAR(b.m_v3Min.m_fY, -1.0f, 1e-5f);
    EXPECT_NEAR(b.m_v3Max.m_fY, 2.0f, 1e-5f);
}

TEST(qI3dShape, DrawUsesParentTimesPlacementWithThePlacementFirst)
{
    qCMatrix4 mRotate;
    // A quaternion takes the sine and cosine of half the angle, hence 0.7853982, a quarter of pi,
    // for a quarter turn.
    mRotate.SetOrientation(qCQuaternion(0.0f, std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)));   // 90 degrees about Y
    qCSphere3dShape const oShape(mRotate, qCSphere(qCVec3(1.0f, 0.0f, 0.0f), 0.5f));
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qColors::Red;
    // With the two matrices swapped the centre would first move to (1, 0, 10) and then turn to
    // (10, 0, -1), so the recorded position tells the orders apart.
    oShape.Draw3dInfo(Shapes3dTest_Translation(qCVec3(0.0f, 0.0f, 10.0f)), oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
    // The centre (1, 0, 0) turned to (0, 0, -1), then moved by (0, 0, 10).
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, 20), "Sphere at (0|0|9) ro");
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_oOptions.m_cColor, qColors::Red);
}

TEST(qCOExtentUnion, BoundsRandomPointsAndPenetration)
{
    qCMatrix4 mScaled = Shapes3dTest_Translation(qCVec3(5.0f, 0.0f, 0.0f));
    qCOExtentUnion const oBox(qCExtentUnion(qCVec3(1.0f, 1.0f, 1.0f)), mScaled);
    // The starting box is the single point (3, 0, 0), outside the extent's half size of 1, so the
    // expected maximum x of 3 can only come from the earlier content.
    qCOBox3 oBounds(qCMatrix4::Identity, qCBox3(qCVec3(3.0f, 0.0f, 0.0f), qCVec3(3.0f, 0.0f, 0.0f)));
    oBox.ComputeBounding(oBounds);
    EXPECT_EQ(oBounds.m_b3Box, qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(3.0f, 1.0f, 1.0f)));   // the point kept
    EXPECT_EQ(oBounds.m_m4Transform.GetTranslation(), qCVec3(5.0f, 0.0f, 0.0f));

    qCExtentUnion oCone;
    oCone.SetCone(0.5f, 2.0f);
    qCRandom oRandom;
    // Starting at nines shows that the call really writes the result, even for the kind that draws
    // no point.
    qCVec3 v(9.0f, 9.0f, 9.0f);
    qCOExtentUnion(oCone, mScaled).ComputeRandomPoint(v, oRandom);
    EXPECT_EQ(v, qCVec3(5.0f, 0.0f, 0.0f));

    // The matrix was a plain translation up to here; oBox keeps its own copy, so these rows affect
    // only oScaled.
    mScaled.SetRow(0, qCVec3(2.0f, 0.0f, 0.0f));
    mScaled.SetRow(1, qCVec3(0.0f, 2.0f, 0.0f));
    mScaled.SetRow(2, qCVec3(0.0f, 0.0f, 2.0f));
    qCOExtentUnion const oScaled(qCExtentUnion(qCVec3(1.0f, 1.0f, 1.0f)), mScaled);
    qCVec3 vNormal;
    // World x 6.8 becomes (6.8 - 5) / 2 = 0.9 in local space, which is 0.1 inside the face at 1.
    // The local normal (1, 0, 0) comes back doubled, hence the length 2.
    float const fDepth = oScaled.ComputePenetrationAndNormalOrthogonal(qCVec3(6.8f, 0.0f, 0.0f), vNormal);
    EXPECT_NEAR(fDepth, 0.1f, 1e-5f);
    EXPECT_NEAR(vNormal.GetNorm(), 2.0f, 1e-5f);
    qCOExtentUnion const oUnit(qCExtentUnion(qCVec3(1.0f, 1.0f, 1.0f)), Shapes3dTest_Translation(qCVec3(5.0f, 0.0f, 0.0f)));
    oUnit.ComputePenetrationAndNormalOrthonormal(qCVec3(5.9f, 0.0f, 0.0f), vNormal);
    EXPECT_NEAR(vNormal.GetNorm(), 1.0f, 1e-5f);
    EXPECT_NEAR(vNormal.m_fX, 1.0f, 1e-5f);
}

TEST(qCOExtentUnion, RoundTripsTheExtentThenThePlacementAndRegistersWithoutKindBits)
{
    qCExtentUnion oExtent;
    oExtent.SetCylinder(2.0f, 3.0f);
    qCOExtentUnion oSaved(oExtent, Shapes3dTest_Translation(qCVec3(1.0f, 2.0f, 3.0f)));
    // Both stream forms must bring back the same extent and placement.
    for (bool bBinary : {false, true})
    {
        qCOExtentUnion oLoaded;
        ASSERT_TRUE(qMathSerTest::_Load(qMathSerTest::_Save(oSaved, bBinary), oLoaded, bBinary));
        EXPECT_EQ(oLoaded.m_oExtent.m_eKind, qSExtent::Cylinder);
        EXPECT_EQ(oLoaded.m_oExtent.m_fCylinderRadius, 2.0f);
        EXPECT_EQ(oLoaded.m_oExtent.m_fCylinderHalfHeight, 3.0f);
        EXPECT_EQ(oLoaded.m_m4Placement.GetTranslation(), qCVec3(1.0f, 2.0f, 3.0f));
    }

    qIMetaClass const* const p = qCTRegisterClass<qCOExtentUnion>::ms_pMetaClass;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetId(), 8430u);
    EXPECT_STREQ(p->GetName().m_sz, "qCOExtentUnion");
    EXPECT_EQ(p->GetFlags() & 0x60u, 0u);
    // qCNullClass, named as the base in the class declaration, shows up as no superclass at all.
    EXPECT_EQ(p->GetSuperClass(), nullptr);
}

TEST(qCOExtentUnion, AStreamHoldsTheExtentThenThePlacementRowByRow)
{
    // Layout 1, kind 2 (cylinder), its radius and half height, then the sixteen matrix values.
    qMathSerTest::qCScriptedLoader oLoader({1, 2, 0.5, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    qCOExtentUnion oRead;
    ASSERT_TRUE(oRead.Serialize(oLoader, "Value"));
    EXPECT_EQ(oRead.m_oExtent.m_eKind, qSExtent::Cylinder);
    EXPECT_EQ(oRead.m_oExtent.m_fCylinderRadius, 0.5f);
    EXPECT_EQ(oRead.m_oExtent.m_fCylinderHalfHeight, 4.0f);
    // Element [r][c] receives 4r + c + 1, so row 2, column 1 holds 10; a transposed read would put
    // 7 there.
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            EXPECT_EQ(oRead.m_m4Placement.m_af[r][c], float(4 * r + c + 1)) << r << " " << c;
    // The script ends after three of the sixteen matrix values, when the extent has already been
    // read successfully, so the failure must come from the placement.
    qMathSerTest::qCScriptedLoader oShort({1, 2, 0.5, 4, 1, 2, 3});
    EXPECT_FALSE(qCOExtentUnion().Serialize(oShort, "Value")) << "a placement cut short fails the whole";
}
