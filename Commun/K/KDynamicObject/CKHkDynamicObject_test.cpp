// The dynamic object: registration and record (curve counts checked against
// the bytes left), keyed curves, the axis selectors, and its frame: spin,
// translation (once, back and forth, again from the start, by curve) or the
// turn around the pivot, and the scale applied last.
#include "Commun/K/KDynamicObject/CKHkDynamicObject.h"

#include <gtest/gtest.h>

#include <cmath>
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
