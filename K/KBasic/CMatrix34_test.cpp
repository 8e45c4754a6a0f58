// Matrix operations against the scene library calls they wrap, the engine's
// own rotations, and the 64-byte record in files.
#include "K/KBasic/CMatrix34.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "K/KCore/KTestFile.h"
#include "SceneLib/src/LwTestHost.h"

namespace
{
// Compares the matrix class with direct calls of the scene library and with values worked out by
// hand. The fixture holds a running library for each test, and tests that call the library first
// assert that it started. Sample and Other supply two different rigid transforms, and the helpers
// compare rows within a tolerance or records bit by bit. Later tests cover the rotations written
// in the class, strided vertex data, pool allocation and the file record.
struct CMatrix34Test : ::testing::Test
{
    LwTestEngine m_engine;
};

// An eps of 0 demands equal values; it is used where a row or position must be copied or left
// alone rather than computed.
void ExpectV(LwV3d const& a_v, float x, float y, float z, float eps = 2e-3f)
{
    EXPECT_NEAR(a_v.x, x, eps);
    EXPECT_NEAR(a_v.y, y, eps);
    EXPECT_NEAR(a_v.z, z, eps);
}

// A turn about z with cosine 0.8 and sine 0.6. The position is not zero, so a test can see whether
// an operation moved it.
CMatrix34 Sample()
{
    CMatrix34 m;
    m.right = {0.8f, 0.6f, 0.0f};
    m.up = {-0.6f, 0.8f, 0.0f};
    m.at = {0.0f, 0.0f, 1.0f};
    m.pos = {1.0f, 2.0f, 3.0f};
    m.flags = lwMATRIXTYPEORTHONORMAL;
    return m;
}

// A quarter turn about x that differs from Sample in every row and in the position, so a swapped
// operand order shows in the result.
CMatrix34 Other()
{
    CMatrix34 m;
    m.right = {1.0f, 0.0f, 0.0f};
    m.up = {0.0f, 0.0f, 1.0f};
    m.at = {0.0f, -1.0f, 0.0f};
    m.pos = {-4.0f, 0.5f, 2.0f};
    m.flags = lwMATRIXTYPEORTHONORMAL;
    return m;
}

// Compares flags and pad words too, for cases where the record must be untouched. This works
// because the constructor zeroes the whole record.
bool SameBytes(LwMatrix const& a_mA, LwMatrix const& a_mB)
{
    return std::memcmp(&a_mA, &a_mB, sizeof(LwMatrix)) == 0;
}

// Rows and flags; the library's products leave the pad words undefined.
bool SameRows(LwMatrix const& a_mA, LwMatrix const& a_mB)
{
    // The comparison is bitwise, so even 0 and -0 differ; a wrapper must reach the same arithmetic
    // as the call it wraps.
    auto Same = [](LwV3d const& a_vA, LwV3d const& a_vB) { return std::memcmp(&a_vA, &a_vB, sizeof(LwV3d)) == 0; };
    return Same(a_mA.right, a_mB.right) && Same(a_mA.up, a_mB.up) && Same(a_mA.at, a_mB.at) &&
           Same(a_mA.pos, a_mB.pos) && a_mA.flags == a_mB.flags;
}

TEST_F(CMatrix34Test, WrappedOperationsEqualTheirLibraryCall)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CVector3 const vAxis(1, 2, 3), vScale(2, 3, 4);
    CMatrix34 const mOther = Other();
    struct Case
    {
        char const* m_szName;
        std::function<void(CMatrix34&)> m_Ours;
        std::function<void(LwMatrix&)> m_Library;
    };
    const Case cases[] = {
        {"Transform", [&](CMatrix34& m) { m.Transform(mOther); },
         [&](LwMatrix& m) { LwMatrixTransform(&m, &mOther, lwCOMBINEPOSTCONCAT); }},
        {"PreTransform", [&](CMatrix34& m) { m.PreTransform(mOther); },
         [&](LwMatrix& m) { LwMatrixTransform(&m, &mOther, lwCOMBINEPRECONCAT); }},
        {"Scale", [&](CMatrix34& m) { m.Scale(vScale); },
         [&](LwMatrix& m) { LwMatrixScale(&m, &vScale, lwCOMBINEPRECONCAT); }},
        {"SetRotationFromAxisAngle", [&](CMatrix34& m) { m.SetRotationFromAxisAngle(vAxis, 33.0f); },
         [&](LwMatrix& m) { LwMatrixRotate(&m, &vAxis, 33.0f, lwCOMBINEREPLACE); }},
        {"SetRotationFromOneMinusCosSin", [&](CMatrix34& m) { m.SetRotationFromOneMinusCosSin({0, 1, 0}, 0.5f, 0.866f); },
         [&](LwMatrix& m) {
             LwV3d v = {0, 1, 0};
             LwMatrixRotateOneMinusCosineSine(&m, &v, lwCOMBINEREPLACE, 0.5f, 0.866f);
         }},
        {"MultiplyMatrix", [&](CMatrix34& m) { m.MultiplyMatrix(m, mOther); },
         [&](LwMatrix& m) {
             // The library side needs its own copy, since a product may not write into its
             // operand. The class side passes m as both destination and operand to prove that it
             // copies internally.
             LwMatrix a = m;
             LwMatrixMultiply(&m, &a, &mOther);
         }},
        {"GetInverseOfMatrix", [&](CMatrix34& m) { m.GetInverseOfMatrix(m); },
         [&](LwMatrix& m) {
             LwMatrix a = m;
             LwMatrixInvert(&m, &a);
         }},
        {"OrthoNormalize", [&](CMatrix34& m) { m.OrthoNormalize(); }, [&](LwMatrix& m) { LwMatrixOrthoNormalize(&m, &m); }},
    };
    for (Case const& c : cases)
    {
        // Both sides start from identical records, so a difference can only come from the
        // operation.
        CMatrix34 mOurs = Sample();
        LwMatrix mLibrary = Sample();
        c.m_Ours(mOurs);
        c.m_Library(mLibrary);
        EXPECT_TRUE(SameRows(mOurs, mLibrary)) << c.m_szName;
    }
}

TEST_F(CMatrix34Test, OrientationKeepsThePositionAndRotateAroundTurnsIt)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CVector3 const vAxis(0, 1, 0);
    LwMatrix mTurn;
    // The reference turn has position zero, because replacing writes the whole matrix.
    LwMatrixRotate(&mTurn, &vAxis, 90.0f, lwCOMBINEREPLACE);

    CMatrix34 m = Sample();
    m.SetOrientation(vAxis, 90.0f);
    ExpectV(m.pos, 1, 2, 3, 0);
    ExpectV(m.right, mTurn.right.x, mTurn.right.y, mTurn.right.z, 1e-6f);

    m = Sample();
    // The plain library call also moves the position, so only the rows of this reference are
    // compared.
    LwMatrix mLibrary = Sample();
    LwMatrixRotate(&mLibrary, &vAxis, 90.0f, lwCOMBINEPOSTCONCAT);
    m.Rotate(vAxis, 90.0f);
    ExpectV(m.pos, 1, 2, 3, 0);
    ExpectV(m.up, mLibrary.up.x, mLibrary.up.y, mLibrary.up.z, 1e-6f);

    // About the centre (1, 0, 0): the position (1, 2, 3) is 3 along z from
    // it, and a quarter turn about y takes z to x.
    m = Sample();
    m.RotateAround({1, 0, 0}, vAxis, 90.0f);
    // This is the position less the centre. The quarter turn makes it (3, 2, 0), so the matrix
    // should end near (4, 2, 0).
    LwV3d vRel = {0, 2, 3}, vTurned;
    LwV3dTransformVector(&vTurned, &vRel, &mTurn);
    ExpectV(m.pos, vTurned.x + 1, vTurned.y, vTurned.z);
    ExpectV(m.right, mLibrary.right.x, mLibrary.right.y, mLibrary.right.z, 1e-6f);

    m = Sample();
    m.RotateAroundAt(90.0f);  // about its own at row, (0, 0, 1)
    ExpectV(m.pos, 1, 2, 3, 0);
    // A turn about the at row leaves that row where it was, while right and up go round it.
    ExpectV(m.at, 0, 0, 1);
}

TEST_F(CMatrix34Test, UniAxisOrientationWritesTheRowsInRadians)
{
    // These are taken in radians, so a setter that read 0.5 as degrees would fail every row that
    // holds them.
    float const c = std::cos(0.5f), s = std::sin(0.5f);
    struct Case
    {
        EMatrix34Axis m_eAxis;
        LwV3d m_vRight, m_vUp, m_vAt;
    };
    const Case cases[] = {
        {eMatrix34AxisZ, {c, s, 0}, {-s, c, 0}, {0, 0, 1}},
        {eMatrix34AxisY, {c, 0, -s}, {0, 1, 0}, {s, 0, c}},
        {eMatrix34AxisX, {1, 0, 0}, {0, c, s}, {0, -s, c}},
    };
    for (Case const& k : cases)
    {
        CMatrix34 m = Sample();
        m.flags = lwMATRIXINTERNALIDENTITY | 1;
        // A marker in a pad word shows that the setter writes none of the padding.
        m.pad3 = 77;
        m.SetOrientationUniAxis(k.m_eAxis, 0.5f);
        ExpectV(m.right, k.m_vRight.x, k.m_vRight.y, k.m_vRight.z, 1e-6f);
        ExpectV(m.up, k.m_vUp.x, k.m_vUp.y, k.m_vUp.z, 1e-6f);
        ExpectV(m.at, k.m_vAt.x, k.m_vAt.y, k.m_vAt.z, 1e-6f);
        ExpectV(m.pos, 1, 2, 3, 0);
        EXPECT_EQ(m.flags, 3u) << "type 3, identity mark cleared";
        EXPECT_EQ(m.pad3, 77u);
    }
}

TEST_F(CMatrix34Test, SetLocalRowsKeepRightCrossUpEqualAt)
{
    ASSERT_TRUE(m_engine.m_bStart);
    using Setter = bool (CMatrix34::*)(CVector3 const&, CVector3 const&);
    struct Case
    {
        char const* m_szName;
        Setter m_pSet;
        LwV3d LwMatrix::*m_pA;
        LwV3d LwMatrix::*m_pB;
    };
    const Case cases[] = {
        {"RightUp", &CMatrix34::SetLocalRightWithRespectToUp, &LwMatrix::right, &LwMatrix::up},
        {"RightAt", &CMatrix34::SetLocalRightWithRespectToAt, &LwMatrix::right, &LwMatrix::at},
        {"UpRight", &CMatrix34::SetLocalUpWithRespectToRight, &LwMatrix::up, &LwMatrix::right},
        {"UpAt", &CMatrix34::SetLocalUpWithRespectToAt, &LwMatrix::up, &LwMatrix::at},
        {"AtRight", &CMatrix34::SetLocalAtWithRespectToRight, &LwMatrix::at, &LwMatrix::right},
        {"AtUp", &CMatrix34::SetLocalAtWithRespectToUp, &LwMatrix::at, &LwMatrix::up},
    };
    // vA is unit, but vB is slightly longer than 1 and has a dot product of 0.06 with vA, so a
    // setter that stored B unchanged would fail the perpendicular check.
    CVector3 const vA(0.6f, 0.0f, 0.8f), vB(0.1f, 1.0f, 0.0f);
    for (Case const& k : cases)
    {
        CMatrix34 m = Sample();
        ASSERT_TRUE((m.*k.m_pSet)(vA, vB)) << k.m_szName;
        // Row A must arrive exactly as given; the other two are derived from it.
        ExpectV(m.*k.m_pA, vA.x, vA.y, vA.z, 0);
        LwV3d vCross;
        LwV3dCrossProduct(&vCross, &m.right, &m.up);
        // The same handedness is required of all six setters, whichever pair of rows they are
        // given.
        ExpectV(vCross, m.at.x, m.at.y, m.at.z);
        EXPECT_NEAR(LwV3dDotProduct(&(m.*k.m_pA), &(m.*k.m_pB)), 0.0f, 2e-3f) << k.m_szName;
        EXPECT_GT(LwV3dDotProduct(&(m.*k.m_pB), &vB), 0.0f) << k.m_szName << ": B keeps its side";
        ExpectV(m.pos, 1, 2, 3, 0);
        EXPECT_EQ(m.flags & 3u, 3u);

        // Parallel vectors: refused, nothing changed.
        CMatrix34 mParallel = Sample();
        // The second vector is twice vA, so the cross product vanishes and the setter must refuse.
        EXPECT_FALSE((mParallel.*k.m_pSet)(vA, CVector3(1.2f, 0.0f, 1.6f))) << k.m_szName;
        EXPECT_TRUE(SameBytes(mParallel, Sample())) << k.m_szName;
    }
}

TEST_F(CMatrix34Test, LookAtAndMap)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CMatrix34 m = Sample();
    m.pos = {0, 0, 0};
    // Looking along z with y as the hint: right is y cross z, which is x, and up is z cross x,
    // which is y again.
    m.LookAt({0, 0, 5}, {0, 1, 0});
    ExpectV(m.at, 0, 0, 1);
    ExpectV(m.right, 1, 0, 0);
    ExpectV(m.up, 0, 1, 0);

    // Equal directions and a null target leave the matrix as it is.
    CMatrix34 mSame = Sample();
    // Lengths do not matter: both vectors normalise to x, the cosine is 1 and no turn is made.
    mSame.Map({1, 0, 0}, {2, 0, 0});
    EXPECT_TRUE(SameBytes(mSame, Sample()));
    mSame.Map({1, 0, 0}, g_nullVector);
    EXPECT_TRUE(SameBytes(mSame, Sample()));

    struct Case
    {
        CVector3 m_vFrom, m_vTo;
    };
    // The first and last rows have cosine 0 and take the general formula. The two opposite pairs
    // start along x and along z, so each uses a different choice of perpendicular axis.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {-3, 0, 0}},  // opposite: a half turn about a perpendicular axis
        {{0, 0, 2}, {0, 0, -1}},
        {{1, 1, 0}, {0, 0, 1}},
    };
    for (Case const& k : cases)
    {
        CMatrix34 mMap;
        mMap.right = {1, 0, 0};
        mMap.up = {0, 1, 0};
        mMap.at = {0, 0, 1};
        mMap.pos = {7, 8, 9};
        // The identity mark is set on purpose, so the last check can see Map clear it.
        mMap.flags = lwMATRIXTYPEORTHONORMAL | lwMATRIXINTERNALIDENTITY;
        mMap.Map(k.m_vFrom, k.m_vTo);
        LwV3d vFrom, vTo, vOut;
        LwV3dNormalize(&vFrom, &k.m_vFrom);
        LwV3dNormalize(&vTo, &k.m_vTo);
        // Transforming as a vector leaves the position out, so the result is just where the turn
        // sends the from direction.
        LwV3dTransformVector(&vOut, &vFrom, &mMap);
        ExpectV(vOut, vTo.x, vTo.y, vTo.z);
        ExpectV(mMap.pos, 7, 8, 9, 0);
        EXPECT_EQ(mMap.flags & lwMATRIXINTERNALIDENTITY, 0u);
    }
}

TEST_F(CMatrix34Test, StridedTransformsMatchPackedOnes)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CMatrix34 const m = Sample();
    CVector3 const aIn[3] = {{1, 0, 0}, {0, 2, 0}, {3, 4, 5}};
    CVector3 aPoints[3], aVectors[3];
    // These packed results are the reference for the strided calls. The first input becomes (1.8,
    // 2.6, 3) as a point and (0.8, 0.6, 0) as a vector, which has no position added.
    m.TransformPoints(aPoints, aIn, 3);
    m.TransformVectors(aVectors, aIn, 3);
    // Input records are 16 bytes and output records 20, so neither matches the packed size and the
    // element-by-element path runs. The -1 fillers would show up if more than three floats were
    // copied.
    float afIn[3][4] = {{1, 0, 0, -1}, {0, 2, 0, -1}, {3, 4, 5, -1}};
    float afOut[3][5] = {};
    m.TransformPointsStride(afOut, 20, afIn, 16, 3);
    for (int i = 0; i < 3; ++i)
    {
        ExpectV({afOut[i][0], afOut[i][1], afOut[i][2]}, aPoints[i].x, aPoints[i].y, aPoints[i].z, 0);
        EXPECT_EQ(afOut[i][3], 0.0f) << "nothing written past the vector";
    }
    m.TransformVectorsStride(afOut, 20, afIn, 16, 3);
    for (int i = 0; i < 3; ++i)
    {
        ExpectV({afOut[i][0], afOut[i][1], afOut[i][2]}, aVectors[i].x, aVectors[i].y, aVectors[i].z, 0);
    }
    // Strides of 12 on both sides take the single library call instead.
    CVector3 aPacked[3];
    m.TransformPointsStride(aPacked, 12, aIn, 12, 3);
    ExpectV(aPacked[2], aPoints[2].x, aPoints[2].y, aPoints[2].z, 0);
}

TEST_F(CMatrix34Test, PoolMatricesAndTheirForms)
{
    ASSERT_TRUE(m_engine.m_bStart);
    // The numbers run on across the rows, so a row read from the wrong offset is seen at once. The
    // fourth column has no place in the matrix record.
    float const af16[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    CMatrix34* pFrom16 = CMatrix34::CreateMatrix(af16);
    ASSERT_NE(pFrom16, nullptr);
    ExpectV(pFrom16->up, 4, 5, 6, 0);
    ExpectV(pFrom16->pos, 10, 11, 12, 0);
    // These rows are not perpendicular, so no type may be claimed.
    EXPECT_EQ(pFrom16->flags & lwMATRIXTYPEMASK, 0u);
    CMatrix34 const mSample = Sample();
    CMatrix34* pCopy = CMatrix34::CreateMatrix(&mSample);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_TRUE(SameBytes(*pCopy, mSample));
    CMatrix34* pNew = CMatrix34::CreateMatrix();
    ASSERT_NE(pNew, nullptr);
    ExpectV(pNew->right, 1, 0, 0, 0);
    // Pool matrices are returned while the fixture's library is still running.
    CMatrix34::DestroyMatrix(pNew);
    CMatrix34::DestroyMatrix(pCopy);
    CMatrix34::DestroyMatrix(pFrom16);
}

TEST_F(CMatrix34Test, SaveLoadSaveIsByteIdenticalAndPrefixesFail)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CMatrix34 m = Sample();
    CKTestMemFile first;
    // Saving recomputes the type in m before writing, so the loaded copy must reach the same flags
    // when it is saved in turn.
    ASSERT_EQ(m.SaveMatrix(&first), 1);
    ASSERT_EQ(first.m_Bytes.size(), 64u);
    CKTestMemFile reader(first.m_Bytes);
    CMatrix34 mLoaded;
    ASSERT_EQ(mLoaded.LoadMatrix(&reader), 1);
    CKTestMemFile second;
    ASSERT_EQ(mLoaded.SaveMatrix(&second), 1);
    EXPECT_EQ(first.m_Bytes, second.m_Bytes);

    KForEachStrictPrefix(first.m_Bytes, [](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
        CKTestMemFile file(std::move(a_Bytes));
        // The target holds real values, so a partial overwrite would be seen. A failed matrix load
        // keeps the old contents instead of clearing them.
        CMatrix34 mTarget = Other();
        EXPECT_EQ(mTarget.LoadMatrix(&file), 0) << a_uLength;
        EXPECT_TRUE(SameBytes(mTarget, Other())) << a_uLength;
    });
}
}  // namespace
