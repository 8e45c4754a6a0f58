// The dynamic object: registration and record (curve counts checked against
// the bytes left), keyed curves, the axis selectors, and its frame: spin,
// translation (once, back and forth, again from the start, by curve) or the
// turn around the pivot, and the scale applied last.
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Commun/K/KDynamicObject/KTestDynamicObject.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kdynamictest
{
namespace
{
using D = CKHkDynamicObject;
using kdynamic::SDynamicData;

struct SDyn
{
    int Load()
    {
        m_D.m_pLeaf = &m_Node;
        CKTestMemFile out;
        kdynamic::WriteDynamicObject(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const i = m_O.Load(&in, eSerializationLevel);
        if (i == 1)
        {
            m_O.PostLoad(eSerializationLevel);
            m_O.Start();
        }
        return i;
    }
    void Frame(float a_fDt)
    {
        m_Clock.Step(a_fDt);
        m_O.Update(&m_Clock);
    }
    CVector3 Position() const { return CVector3(m_Node.LocalMatrix().pos); }
    kgl::CGraphicWorld m_G;
    ksl::CTestClock m_Clock;
    CSGLeaf m_Node;
    SDynamicData m_D;
    D m_O;
};

TEST(CKHkDynamicObjectTest, LoadsItsRecordAndChecksEachCurveCountAgainstTheBytesLeft)
{
    SDyn w;
    w.m_D.m_u32Flags = D::eDistanceCurve | D::eAngleCurve | D::ePivotCurve;
    w.m_D.m_Distances = {{0, 0}, {1, 2}};
    w.m_D.m_Angles = {{0, 0}};
    w.m_D.m_Matrix.pos = LwV3d{1, 2, 3};
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_O.m_DistanceCurve.m_u32Count, 2u);
    EXPECT_EQ(w.m_O.m_AngleCurve.m_u32Count, 1u);
    EXPECT_EQ(w.m_O.m_PivotCurve.m_u32Count, 0u);
    ASSERT_NE(w.m_O.m_pInitialMatrix, nullptr);
    EXPECT_EQ(CVector3(w.m_O.m_pInitialMatrix->pos), CVector3(1, 2, 3));
    // A count beyond the bytes left (the largest too) fails before any array is sized.
    for (int iCurve = 0; iCurve < 3; ++iCurve)
    {
        for (int64_t i64Count : {int64_t(1000), int64_t(0xFFFFFFFF)})
        {
            SDyn b;
            b.m_D = w.m_D;
            b.m_D.m_ai64Counts[iCurve] = i64Count;
            EXPECT_EQ(b.Load(), 0) << iCurve << " " << i64Count;
            EXPECT_EQ(b.m_O.m_pInitialMatrix, nullptr);
            EXPECT_EQ(b.m_O.m_DistanceCurve.m_pKeys, nullptr);
        }
    }
    CKTestMemFile out;
    kdynamic::WriteDynamicObject(&out, w.m_D);
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); uCut += 2)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        D o;
        EXPECT_EQ(o.Load(&in, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(o.m_pInitialMatrix, nullptr) << uCut;
    }
}

// The object's own fields written by hand, a value of its own in each, once
// with the three rates and once with the three curves in their place: two
// fields read in each other's place fail here. A value, key or matrix entry
// that is not a number fails the load (an angle fed by it would stay so).
TEST(CKHkDynamicObjectTest, EveryFieldOfItsRecordLandsInItsOwnPlaceAndOnlyFiniteValuesLoad)
{
    kgl::CGraphicWorld g;
    CSGLeaf node;
    // Direction (3), speed, length, curve duration, spin speed, spin duration,
    // pivot (3), pivot axis (3), pivot speed, pivot duration, scale; then the
    // matrix's right, up, at and position.
    std::vector<float> const values = {0.5f,  1.5f,  2.5f,  3.25f, 4.5f,  5.75f, 6.5f,  7.25f, 8.0f,  9.0f,  10.0f,
                                       0.25f, 0.5f,  0.75f, 11.5f, 12.25f, 1.75f, 21.0f, 22.0f, 23.0f, 24.0f, 25.0f,
                                       26.0f, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f};
    // With the curves: each rate's place holds a curve of two keys of its own.
    std::vector<std::vector<float>> const curves = {{0.0f, 1.0f, 2.0f, 3.0f}, {0.1f, 4.0f, 0.2f, 5.0f},
                                                    {0.3f, 6.0f, 0.4f, 7.0f}};
    size_t const aRatePlaces[3] = {3, 6, 14};  // speed, spin speed, pivot speed
    auto const write = [&](uint32_t a_u32Flags, std::vector<float> const& a_Values,
                           std::vector<std::vector<float>> const& a_Curves) {
        CKTestMemFile file;
        bool bOk = ktesthook::WriteHookBasics(&file, &node) && kdynamic::PutDynamic(&file, a_u32Flags);
        for (size_t i = 0; i < 17; ++i)
        {
            size_t const c = size_t(std::find(aRatePlaces, aRatePlaces + 3, i) - aRatePlaces);
            if (c < 3 && (a_u32Flags & (D::eDistanceCurve << c)))
            {
                bOk = bOk && kdynamic::PutDynamic(&file, uint32_t(a_Curves[c].size() / 2));
                for (float f : a_Curves[c])
                {
                    bOk = bOk && kdynamic::PutDynamic(&file, f);
                }
            }
            else
            {
                bOk = bOk && kdynamic::PutDynamic(&file, a_Values[i]);
            }
        }
        for (size_t r = 0; r < 4; ++r)
        {
            for (size_t c = 0; c < 3; ++c)
            {
                bOk = bOk && kdynamic::PutDynamic(&file, a_Values[17 + 3 * r + c]);
            }
            bOk = bOk && kdynamic::PutDynamic(&file, uint32_t(0));
        }
        EXPECT_TRUE(bOk);
        return file.m_Bytes;
    };
    uint32_t const u32Curves = D::eDistanceCurve | D::eAngleCurve | D::ePivotCurve;
    for (uint32_t u32Flags : {0u, u32Curves})
    {
        std::vector<unsigned char> const bytes = write(u32Flags, values, curves);
        CKTestMemFile in(bytes);
        D o;
        ASSERT_EQ(o.Load(&in, eSerializationLevel), 1) << u32Flags;
        EXPECT_EQ(in.m_uPosition, bytes.size());
        EXPECT_EQ(o.m_u32Flags2, u32Flags);
        EXPECT_EQ(o.m_vDirection, CVector3(0.5f, 1.5f, 2.5f));
        EXPECT_EQ(o.m_fSpeed, u32Flags ? 0.0f : 3.25f);
        EXPECT_EQ(o.m_fLength, 4.5f);
        EXPECT_EQ(o.m_fCurveDuration, 5.75f);
        EXPECT_EQ(o.m_fSpinSpeed, u32Flags ? 0.0f : 6.5f);
        EXPECT_EQ(o.m_fSpinDuration, 7.25f);
        EXPECT_EQ(o.m_vPivot, CVector3(8.0f, 9.0f, 10.0f));
        EXPECT_EQ(o.m_vPivotAxis, CVector3(0.25f, 0.5f, 0.75f));
        EXPECT_EQ(o.m_fPivotSpeed, u32Flags ? 0.0f : 11.5f);
        EXPECT_EQ(o.m_fPivotDuration, 12.25f);
        EXPECT_EQ(o.m_fScale, 1.75f);
        ASSERT_NE(o.m_pInitialMatrix, nullptr);
        EXPECT_EQ(CVector3(o.m_pInitialMatrix->right), CVector3(21.0f, 22.0f, 23.0f));
        EXPECT_EQ(CVector3(o.m_pInitialMatrix->up), CVector3(24.0f, 25.0f, 26.0f));
        EXPECT_EQ(CVector3(o.m_pInitialMatrix->at), CVector3(27.0f, 28.0f, 29.0f));
        EXPECT_EQ(CVector3(o.m_pInitialMatrix->pos), CVector3(30.0f, 31.0f, 32.0f));
        D::SCurve const* const apCurves[3] = {&o.m_DistanceCurve, &o.m_AngleCurve, &o.m_PivotCurve};
        for (size_t c = 0; c < 3; ++c)
        {
            ASSERT_EQ(apCurves[c]->m_u32Count, u32Flags ? 2u : 0u) << c;
            for (uint32_t k = 0; k < apCurves[c]->m_u32Count; ++k)
            {
                EXPECT_EQ(apCurves[c]->m_pKeys[k].m_fTime, curves[c][2 * k]) << c << " " << k;
                EXPECT_EQ(apCurves[c]->m_pKeys[k].m_fValue, curves[c][2 * k + 1]) << c << " " << k;
            }
        }
    }
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::vector<float> v = values;
        v[i] = i % 2 ? fNaN : -INFINITY;
        std::vector<unsigned char> const bytes = write(0, v, curves);
        CKTestMemFile in(bytes);
        D o;
        EXPECT_EQ(o.Load(&in, eSerializationLevel), 0) << "value " << i;
        EXPECT_EQ(o.m_pInitialMatrix, nullptr) << i;
    }
    for (size_t c = 0; c < 3; ++c)
    {
        for (size_t k = 0; k < 4; ++k)
        {
            std::vector<std::vector<float>> bad = curves;
            bad[c][k] = fNaN;
            std::vector<unsigned char> const bytes = write(u32Curves, values, bad);
            CKTestMemFile in(bytes);
            D o;
            EXPECT_EQ(o.Load(&in, eSerializationLevel), 0) << "curve " << c << " key entry " << k;
        }
    }
}

TEST(CKHkDynamicObjectTest, KeyedCurvesInterpolateBetweenKeysAndGiveZeroOutside)
{
    D::SKey aKeys[3] = {{1.0f, 10.0f}, {2.0f, 20.0f}, {4.0f, 0.0f}};
    D::SCurve c;
    c.m_pKeys = aKeys;
    c.m_u32Count = 3;
    struct SCase
    {
        float m_fTime;
        float m_fValue;
    };
    for (SCase const& s : {SCase{0.99f, 0.0f}, SCase{1.0f, 10.0f}, SCase{1.5f, 15.0f}, SCase{2.0f, 20.0f},
                           SCase{3.0f, 10.0f}, SCase{4.0f, 0.0f}, SCase{4.01f, 0.0f}})
    {
        EXPECT_FLOAT_EQ(c.Evaluate(s.m_fTime), s.m_fValue) << s.m_fTime;
    }
    c.m_u32Count = 1;
    EXPECT_EQ(c.Evaluate(1.0f), 0.0f) << "fewer than two keys";
    c.m_pKeys = nullptr;
    c.m_u32Count = 0;
}

TEST(CKHkDynamicObjectTest, AxisSelectorsTurnedByTheMatrixAtRest)
{
    SDyn w;
    // At rest turned a quarter about z: x goes to y, y to -x.
    w.m_D.m_Matrix.right = LwV3d{0, 1, 0};
    w.m_D.m_Matrix.up = LwV3d{-1, 0, 0};
    ASSERT_EQ(w.Load(), 1);
    float const h = 0.70710678f;
    float const t = 0.57735027f;
    CVector3 const aWant[8] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {-h, h, 0}, {-h, 0, h}, {0, h, h}, {-t, t, t}, {-1, 0, 0}};
    for (uint32_t u = 0; u < 8; ++u)
    {
        CVector3 const v = w.m_O.AxisOfSelector(u);
        EXPECT_NEAR(v.x, aWant[u].x, 1e-6) << u;
        EXPECT_NEAR(v.y, aWant[u].y, 1e-6) << u;
        EXPECT_NEAR(v.z, aWant[u].z, 1e-6) << u;
    }
    // The pivot's selector counts only with bit 12.
    for (uint32_t u32Bits : {0u, 1u << 11, 1u << 12, 3u << 11})
    {
        SDyn s;
        s.m_D.m_u32Flags = u32Bits;
        s.m_D.m_vPivotAxis = CVector3(0, 0, 1);
        ASSERT_EQ(s.Load(), 1);
        CVector3 const vWant = (u32Bits & (1u << 12)) ? s.m_O.AxisOfSelector(u32Bits >> 11) : CVector3(0, 0, 1);
        EXPECT_EQ(s.m_O.m_vPivotAxis, vWant) << u32Bits;
    }
}

TEST(CKHkDynamicObjectTest, TranslationsByTheirBitsAndAPivotTurnOnlyWithoutTranslation)
{
    struct SCase
    {
        char const* m_szName;
        uint32_t m_u32Flags;
        std::vector<float> m_Xs;  // after each frame of 0.5 s at 1 a second over a length of 2
    };
    SCase const cases[] = {
        {"once: stays at the far end", D::eTranslate, {0.5f, 1.0f, 1.5f, 2.0f, 2.0f, 2.0f}},
        {"back and forth", D::eTranslate | D::eBackAndForth, {0.5f, 1.0f, 1.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f, 0.5f}},
        {"again from the start", D::eTranslate | D::eRestart, {0.5f, 1.0f, 1.5f, 0.0f, 0.5f}},
        {"translate and pivot: translates only", D::eTranslate | D::ePivot, {0.5f, 1.0f, 1.5f, 2.0f}},
    };
    for (SCase const& c : cases)
    {
        SDyn w;
        w.m_D.m_u32Flags = c.m_u32Flags;
        w.m_D.m_vPivot = CVector3(0, 0, 5);
        w.m_D.m_Matrix.pos = LwV3d{0, 1, 0};
        ASSERT_EQ(w.Load(), 1);
        for (size_t i = 0; i < c.m_Xs.size(); ++i)
        {
            w.Frame(0.5f);
            EXPECT_FLOAT_EQ(w.Position().x, c.m_Xs[i]) << c.m_szName << " " << i;
            EXPECT_FLOAT_EQ(w.Position().y, 1.0f) << c.m_szName;
            EXPECT_FLOAT_EQ(w.Position().z, 0.0f) << c.m_szName;
        }
    }
    // By curve: inside the duration the curve's value; at the end as the bits say.
    struct SCurveCase
    {
        uint32_t m_u32Flags;
        std::vector<float> m_Xs;  // frames of 0.25 s over a curve 0 -> 2 in 1 s
    };
    for (SCurveCase const& c :
         {SCurveCase{D::eTranslate | D::eDistanceCurve, {0.5f, 1.0f, 1.5f, 2.0f, 2.0f}},
          SCurveCase{D::eTranslate | D::eDistanceCurve | D::eBackAndForth, {0.5f, 1.0f, 1.5f, 2.0f, 1.5f, 1.0f}},
          SCurveCase{D::eTranslate | D::eDistanceCurve | D::eRestart, {0.5f, 1.0f, 1.5f, 0.0f, 0.5f}}})
    {
        SDyn w;
        w.m_D.m_u32Flags = c.m_u32Flags;
        w.m_D.m_Distances = {{0.0f, 0.0f}, {1.0f, 2.0f}};
        ASSERT_EQ(w.Load(), 1);
        for (size_t i = 0; i < c.m_Xs.size(); ++i)
        {
            w.Frame(0.25f);
            EXPECT_FLOAT_EQ(w.Position().x, c.m_Xs[i]) << c.m_u32Flags << " " << i;
        }
    }
    // The pivot alone: the node turns around (0, 0, 5) about y, 45 degrees a second.
    SDyn w;
    w.m_D.m_u32Flags = D::ePivot;
    w.m_D.m_vPivot = CVector3(0, 0, 5);
    ASSERT_EQ(w.Load(), 1);
    w.Frame(2.0f);
    EXPECT_NEAR(w.Position().x, -5.0f, 1e-4);
    EXPECT_NEAR(w.Position().z, 5.0f, 1e-4);
    EXPECT_NEAR(w.m_Node.LocalMatrix().at.x, 1.0f, 1e-5) << "turned with it";
}

TEST(CKHkDynamicObjectTest, SpinsFromItsRestEachFrameAndScalesLast)
{
    SDyn w;
    w.m_D.m_u32Flags = D::eSpin | (1u << D::eSpinAxisShift);  // about y
    w.m_D.m_fSpinSpeed = 90.0f;
    w.m_D.m_fScale = 2.0f;
    ASSERT_EQ(w.Load(), 1);
    w.Frame(1.0f);
    LwMatrix const& m = w.m_Node.LocalMatrix();
    EXPECT_NEAR(m.at.x, 2.0f, 1e-5) << "a quarter turn, twice as long";
    EXPECT_NEAR(m.right.z, -2.0f, 1e-5);
    EXPECT_NEAR(m.up.y, 2.0f, 1e-5);
    w.Frame(1.0f);
    EXPECT_NEAR(m.at.z, -2.0f, 1e-5) << "from the rest, not from the last frame: scaled once";
    // Past the spin's duration the spin time starts again; a curve gives the angle.
    SDyn c;
    c.m_D.m_u32Flags = D::eSpin | D::eAngleCurve | (1u << D::eSpinAxisShift);
    c.m_D.m_Angles = {{0.0f, 0.0f}, {2.0f, 180.0f}};
    c.m_D.m_fSpinDuration = 2.0f;
    ASSERT_EQ(c.Load(), 1);
    c.Frame(1.0f);
    EXPECT_NEAR(c.m_Node.LocalMatrix().at.x, 1.0f, 1e-5) << "90 degrees at 1 s";
    c.Frame(1.5f);
    EXPECT_NEAR(c.m_Node.LocalMatrix().at.z, 1.0f, 1e-5) << "2.5 s passed the duration: time 0, angle 0";
    c.m_O.SectorNowInvalid();
    EXPECT_EQ(c.m_Node.LocalMatrix().at.z, 1.0f);
}
}  // namespace
}  // namespace kdynamictest
