// Hedge-hop trail: record checks, head points, the history growing and
// sliding along a scripted path, the Bezier vertices, the alpha ramp and the
// fade, the rising and spreading control points, the atomic's sphere and a
// model too small to draw on; data round trip.
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace trailtest
{
constexpr float c_fDt = 0.125f;

// A trail record: the node reference (none), v, n.
kwn::Bytes TrailRecord(uint32_t a_uV, uint32_t a_uN)
{
    return kgl::FxWrite([&](IKFile* f) {
        uint32_t const au[2] = {a_uV, a_uN};
        return KWriteReference(f, nullptr) && f->Write(au, 8) == 8;
    });
}

// A reserved trail (v = 8, n = 4 unless told) on a node at (10, 2, 3) whose
// model holds a_uModelVertices prelit vertices of alpha 4.
struct STrailWorld
{
    explicit STrailWorld(uint32_t a_uModelVertices = 16, uint32_t a_uV = 8, uint32_t a_uN = 4)
    {
        if (!g_pScratchPad)
        {
            g_pScratchPad = m_pOwnPad = std::malloc(c_uScratchPadSize);
        }
        m_Geometry.m_pAtomic = LpAtomicCreate();
        LpGeometry* pMesh = LpGeometryCreate(LwInt32(a_uModelVertices), 1, GeometryPrelit | GeometryPositions);
        for (uint32_t v = 0; v < a_uModelVertices; ++v)
        {
            pMesh->preLitColors[v] = LwRGBA{1, 2, 3, 4};
            LpGeometryGetMorphTarget(pMesh, 0)->vertexPositions[v] = {0.0f, 0.0f, 0.0f};
        }
        LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
        LpAtomicSetGeometry(m_Geometry.m_pAtomic, pMesh, 0);
        LpGeometryDestroy(pMesh);
        m_Node.AttachGeometry(&m_Geometry);
        CMatrix34 m;
        m.right.x = m.up.y = m.at.z = 1.0f;
        m.flags = lwMATRIXTYPEORTHONORMAL;
        m.pos = {10.0f, 2.0f, 3.0f};
        m_Node.SetLocalMatrix(&m);
        m_Node.UpdateSceneGraph(true);

        // Flat: no lean, no rise above the head height, no spreading at this width.
        m_Data.m_fPointSpacing = 3.0f;  // 1 between points with n = 4
        m_Data.m_fHalfWidth = 1.0f;
        m_Data.m_fHeadHeight = 2.0f;
        m_Data.m_fTailHeight = 2.0f;
        m_Data.m_fLargestWidth = 1.0f;
        m_Data.m_fFadeSpeed = 680.0f;  // 85 a frame

        m_iLoaded = kgl::FxRead(TrailRecord(a_uV, a_uN),
                                [&](IKFile* f) { return m_Trail.Load(f, eSerializationLevel); });
        m_Trail.m_pNode = &m_Node;
        m_Trail.PostLoad(eSerializationLevel);
        m_Trail.SetFxData(&m_Data);
        m_Trail.m_u8State |= IKFx::eStateReserved;
        m_Trail.SetFxOwner(&m_Owner);
        m_Trail.StartFx();
    }
    ~STrailWorld()
    {
        m_Trail.Destroy();
        m_Node.DetachAllGeometries();
        m_Node.Destroy();
        m_Geometry.Destroy();
        if (m_pOwnPad)
        {
            std::free(m_pOwnPad);
            g_pScratchPad = nullptr;
        }
    }
    void Move(float a_fX) { m_Trail.SetTrailPositions(CVector3(a_fX, 0.0f, 0.0f), g_unitXVector, &m_Owner); }
    LpGeometry* Model() { return m_Geometry.FindLpGeometry(); }
    CVector3 Vertex(uint32_t a_u) { return LpGeometryGetMorphTarget(Model(), 0)->vertexPositions[a_u]; }
    int Alpha(uint32_t a_u) { return Model()->preLitColors[a_u].alpha; }

    void* m_pOwnPad = nullptr;
    kgl::CGraphicWorld m_W;
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
    CGeometry m_Geometry;
    CNode m_Node;
    CKHedgeHopTrailFxData m_Data;
    CKHedgeHopTrailFxData m_Owner;  // any object can own an effect
    CKHedgeHopTrailNodeFx m_Trail;
    int m_iLoaded = 0;
};

// The Bezier curve of a_Points at t, in Bernstein form.
CVector3 Bezier(std::vector<CVector3> const& a_Points, float a_fT)
{
    size_t const uDegree = a_Points.size() - 1;
    CVector3 v;
    double dBinomial = 1.0;
    for (size_t i = 0; i <= uDegree; ++i)
    {
        double const dWeight = dBinomial * std::pow(a_fT, double(i)) * std::pow(1.0 - a_fT, double(uDegree - i));
        v.x += float(dWeight * a_Points[i].x);
        v.y += float(dWeight * a_Points[i].y);
        v.z += float(dWeight * a_Points[i].z);
        dBinomial = dBinomial * double(uDegree - i) / double(i + 1);
    }
    return v;
}

void ExpectNear(CVector3 const& a_vGot, CVector3 const& a_vWant)
{
    EXPECT_NEAR(a_vGot.x, a_vWant.x, 1e-5f);
    EXPECT_NEAR(a_vGot.y, a_vWant.y, 1e-5f);
    EXPECT_NEAR(a_vGot.z, a_vWant.z, 1e-5f);
}

TEST(CKHedgeHopTrailNodeFxTest, RecordsWhoseCountsTheRibbonsCannotUseFailTheirLoad)
{
    struct SCase
    {
        uint32_t m_uV, m_uN;
        int m_iResult;
    };
    SCase const aCases[] = {
        {8, 4, 1}, {4, 2, 1},                    // the smallest ribbon and history
        {2, 4, 0}, {3, 4, 0},                    // the alpha ramp would divide by zero
        {7, 4, 0}, {0, 4, 0}, {1, 4, 0},         // odd or below 2
        {8, 0, 0}, {8, 1, 0},                    // the spacing would divide by zero
        {8, CKHedgeHopTrailNodeFx::c_u32MaxPoints, 1},
        {8, CKHedgeHopTrailNodeFx::c_u32MaxPoints + 1, 0},
        {8, 0xFFFFFFFF, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "v " << c.m_uV << " n " << c.m_uN);
        CKHedgeHopTrailNodeFx trail;
        EXPECT_EQ(kgl::FxRead(TrailRecord(c.m_uV, c.m_uN), [&](IKFile* f) { return trail.Load(f, eSerializationLevel); }),
                  c.m_iResult);
        EXPECT_EQ(trail.m_pControlPoints != nullptr, c.m_iResult == 1);
        trail.Destroy();
    }
    // Cut inside the counts.
    kwn::Bytes cut = TrailRecord(8, 4);
    cut.resize(cut.size() - 1);
    CKHedgeHopTrailNodeFx trail;
    EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return trail.Load(f, eSerializationLevel); }), 0);
}

TEST(CKHedgeHopTrailNodeFxTest, HeadPointsLeanOutwardEitherSideOfThePath)
{
    STrailWorld s;
    s.m_Data.m_fLeanAngle = 30.0f;
    s.m_Data.m_fHalfWidth = 0.5f;
    s.m_Data.m_fHeadHeight = 2.0f;
    // Heading +z: the side vector is (-1, 0, 0).
    s.m_Trail.SetTrailPositions(CVector3(1.0f, 5.0f, 2.0f), g_unitZVector, &s.m_Owner);
    float const fSin = std::sin(30.0f * 0.01745329f), fCos = std::cos(30.0f * 0.01745329f);
    ExpectNear(s.m_Trail.m_avHead[0][0], CVector3(0.5f, 5.0f, 2.0f));
    ExpectNear(s.m_Trail.m_avHead[0][1], CVector3(0.5f - 2.0f * fSin, 5.0f + 2.0f * fCos, 2.0f));
    ExpectNear(s.m_Trail.m_avHead[1][0], CVector3(1.5f, 5.0f, 2.0f));
    ExpectNear(s.m_Trail.m_avHead[1][1], CVector3(1.5f + 2.0f * fSin, 5.0f + 2.0f * fCos, 2.0f));
    // The first call fills the whole history of both ribbons.
    for (unsigned j = 0; j < 2; ++j)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(s.m_Trail.Edge(j, 0)[k], s.m_Trail.m_avHead[j][0]);
            EXPECT_EQ(s.m_Trail.Edge(j, 1)[k], s.m_Trail.m_avHead[j][1]);
        }
        EXPECT_EQ(s.m_Trail.m_au32Fill[j], 2u);
    }
    // Another owner, or none, moves nothing.
    s.m_Trail.SetTrailPositions(CVector3(9.0f, 9.0f, 9.0f), g_unitZVector, &s.m_Data);
    s.m_Trail.SetTrailPositions(CVector3(9.0f, 9.0f, 9.0f), g_unitZVector, nullptr);
    ExpectNear(s.m_Trail.m_avHead[0][0], CVector3(0.5f, 5.0f, 2.0f));
}

TEST(CKHedgeHopTrailNodeFxTest, AScriptedPathGrowsThenSlidesTheHistoryAndTheVerticesFollowTheCurves)
{
    STrailWorld s;
    ASSERT_EQ(s.m_iLoaded, 1);
    ASSERT_TRUE(s.m_Trail.CanDraw());
    s.Move(0.0f);
    // Half a spacing a frame: the head drags point 0 until the first segment
    // reaches the spacing, then the history grows; once full it slides.
    struct SFrame
    {
        float m_afX[4];  // bottom points' x, head first
        uint32_t m_uFill;
    };
    SFrame const aFrames[] = {
        {{0.5f, 0.0f, 0.0f, 0.0f}, 2}, {{1.0f, 0.0f, 0.0f, 0.0f}, 2}, {{1.5f, 1.0f, 0.0f, 0.0f}, 3},
        {{2.0f, 1.0f, 0.0f, 0.0f}, 3}, {{2.5f, 2.0f, 1.0f, 0.0f}, 4}, {{3.0f, 2.0f, 1.0f, 0.0f}, 4},
        {{3.5f, 2.5f, 1.5f, 0.5f}, 5}, {{4.0f, 3.0f, 2.0f, 1.0f}, 5},
    };
    for (size_t f = 0; f < std::size(aFrames); ++f)
    {
        SCOPED_TRACE(testing::Message() << "frame " << f + 1);
        s.Move(0.5f * float(f + 1));
        s.m_Trail.UpdateFx(&s.m_Clock);
        for (unsigned j = 0; j < 2; ++j)
        {
            float const fZ = j == 0 ? 1.0f : -1.0f;
            std::vector<CVector3> bottom, top;
            for (uint32_t k = 0; k < 4; ++k)
            {
                bottom.emplace_back(aFrames[f].m_afX[k], 0.0f, fZ);
                top.emplace_back(aFrames[f].m_afX[k], 2.0f, fZ);
                EXPECT_EQ(s.m_Trail.Edge(j, 0)[k], bottom.back()) << "ribbon " << j << " point " << k;
                EXPECT_EQ(s.m_Trail.Edge(j, 1)[k], top.back()) << "ribbon " << j << " point " << k;
            }
            EXPECT_EQ(s.m_Trail.m_au32Fill[j], aFrames[f].m_uFill);
            for (uint32_t k = 0; k < 4; ++k)
            {
                ExpectNear(s.Vertex(8 * j + k), Bezier(bottom, float(k) / 3.0f));
                ExpectNear(s.Vertex(8 * j + 4 + k), Bezier(top, float(k) / 3.0f));
            }
        }
    }
    // The atomic's sphere: the node's world position, radius 300000.
    LwSphere const& sphere = s.m_Geometry.m_pAtomic->boundingSphere;
    EXPECT_EQ(CVector3(sphere.center), CVector3(10.0f, 2.0f, 3.0f));
    EXPECT_EQ(sphere.radius, 300000.0f);
    EXPECT_TRUE(s.m_Geometry.m_pAtomic->object.object.internalFlags & AtomicWorldSphereDirty);
}

TEST(CKHedgeHopTrailNodeFxTest, TopsRiseToTheirCapsAndNarrowRibbonsSpreadApart)
{
    // n = 3, tops 1 above their bottoms, ribbons 2 apart. Caps from the tail:
    // 4, then halved down to the head height 1; rise 8 x 0.125 = 1 a frame.
    // Width targets 1, 2, then 4 held at 3: only point 2 spreads, by 4 x 0.5 x 0.125.
    struct SCase
    {
        uint32_t m_uFill;
        float m_afTopY[3];
        float m_afZ[3];  // ribbon 0's; ribbon 1's is its negation
    };
    SCase const aCases[] = {
        {3, {1.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.25f}},
        {2, {2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 1.25f}},  // point 2 unrecorded: it takes point 1's
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_uFill);
        STrailWorld s(24, 8, 3);
        s.m_Data.m_fRiseSpeed = 8.0f;
        s.m_Data.m_fTailHeight = 4.0f;
        s.m_Data.m_fHeightDecay = 50.0f;
        s.m_Data.m_fHeadHeight = 1.0f;
        s.m_Data.m_fSpreadSpeed = 4.0f;
        s.m_Data.m_fWidthGrowth = 100.0f;
        s.m_Data.m_fLargestWidth = 3.0f;
        for (unsigned j = 0; j < 2; ++j)
        {
            float const fZ = j == 0 ? 1.0f : -1.0f;
            for (uint32_t k = 0; k < 3; ++k)
            {
                s.m_Trail.Edge(j, 0)[k] = CVector3(float(k), 0.0f, fZ);
                s.m_Trail.Edge(j, 1)[k] = CVector3(float(k), 1.0f, fZ);
            }
            s.m_Trail.m_au32Fill[j] = c.m_uFill;
        }
        s.m_Trail.UpdateControlPointsPosition(c_fDt);
        for (uint32_t k = 0; k < 3; ++k)
        {
            float const fX = float(std::min(k, c.m_uFill - 1));
            EXPECT_EQ(s.m_Trail.Edge(0, 0)[k], CVector3(fX, 0.0f, c.m_afZ[k])) << k;
            EXPECT_EQ(s.m_Trail.Edge(0, 1)[k], CVector3(fX, c.m_afTopY[k], c.m_afZ[k])) << k;
            EXPECT_EQ(s.m_Trail.Edge(1, 0)[k], CVector3(fX, 0.0f, -c.m_afZ[k])) << k;
            EXPECT_EQ(s.m_Trail.Edge(1, 1)[k], CVector3(fX, c.m_afTopY[k], -c.m_afZ[k])) << k;
        }
    }
}

TEST(CKHedgeHopTrailNodeFxTest, TheAlphaRampFadesOnceRecordingStopsUntilRibbonOneIsClear)
{
    STrailWorld s;
    s.Move(0.0f);
    int const aiRamp[] = {255, 170, 85, 0};
    for (uint32_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ(s.Alpha(k), aiRamp[k % 4]) << k;
    }
    // Ribbon 0 kept opaque: the fade ends on ribbon 1's alphas alone.
    for (uint32_t k = 0; k < 8; ++k)
    {
        s.Model()->preLitColors[k].alpha = 255;
    }
    s.m_Geometry.SetAlpha(100);
    s.m_Trail.ActivateTrail(false);
    EXPECT_EQ(s.m_Trail.m_u8TrailFlags, CKHedgeHopTrailNodeFx::c_u8Fading);
    struct SFrame
    {
        int m_aiRibbon1[4];
        int m_iRibbon0;
        bool m_bStopped;
    };
    SFrame const aFrames[] = {
        {{170, 85, 0, 0}, 170, false},
        {{85, 0, 0, 0}, 85, false},
        {{0, 0, 0, 0}, 0, true},
    };
    for (size_t f = 0; f < std::size(aFrames); ++f)
    {
        SCOPED_TRACE(f);
        s.m_Trail.UpdateFx(&s.m_Clock);
        for (uint32_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(s.Alpha(8 + k), aFrames[f].m_aiRibbon1[k]);
            EXPECT_EQ(s.Alpha(12 + k), aFrames[f].m_aiRibbon1[k]);
            EXPECT_EQ(s.Alpha(k), aFrames[f].m_iRibbon0);
        }
        EXPECT_EQ((s.m_Trail.m_u8State & IKFx::eStateStopped) != 0, aFrames[f].m_bStopped);
    }
    // Stopped: hidden, the fading flag left set, the geometry opaque again.
    EXPECT_EQ(s.m_Trail.m_u8State, IKFx::eStateStopped | IKFx::eStateReserved);
    EXPECT_EQ(s.m_Trail.m_u8TrailFlags, CKHedgeHopTrailNodeFx::c_u8Fading);
    EXPECT_TRUE(s.m_Node.IsHidden());
    EXPECT_EQ(s.m_Geometry.m_Color.alpha, 255);
    EXPECT_FALSE(s.m_Geometry.m_ui32RenderingFlags & CGeometry::c_u32AlphaBit);
    // A start records again with an empty history.
    s.m_Trail.StartFx();
    EXPECT_EQ(s.m_Trail.m_u8TrailFlags, CKHedgeHopTrailNodeFx::c_u8Recording);
    EXPECT_FALSE(s.m_Node.IsHidden());
    EXPECT_EQ(s.m_Trail.m_au32Fill[0], 0u);

    // Below one alpha unit a frame nothing fades.
    s.m_Data.m_fFadeSpeed = 7.0f;
    s.Move(0.0f);
    s.m_Trail.ActivateTrail(false);
    s.m_Trail.UpdateFx(&s.m_Clock);
    EXPECT_EQ(s.Alpha(8), 255);
    EXPECT_FALSE(s.m_Trail.m_u8State & IKFx::eStateStopped);
}

TEST(CKHedgeHopTrailNodeFxTest, AModelWithoutTheRibbonsVerticesRunsAndDrawsNothing)
{
    // 2v - 1 vertices: one short.
    STrailWorld s(15);
    ASSERT_EQ(s.m_iLoaded, 1);
    EXPECT_FALSE(s.m_Trail.CanDraw());
    s.Move(0.0f);
    for (int f = 1; f <= 3; ++f)
    {
        s.Move(0.5f * float(f));
        s.m_Trail.UpdateFx(&s.m_Clock);
    }
    EXPECT_EQ(s.m_Trail.Edge(0, 0)[1], CVector3(1.0f, 0.0f, 1.0f)) << "the history still runs";
    for (uint32_t k = 0; k < 15; ++k)
    {
        EXPECT_EQ(s.Vertex(k), CVector3()) << k;
        EXPECT_EQ(s.Alpha(k), 4) << k;
    }
    // With nothing drawn there is nothing to fade: it stops at its next update.
    s.m_Trail.ActivateTrail(false);
    s.m_Trail.UpdateFx(&s.m_Clock);
    EXPECT_TRUE(s.m_Trail.m_u8State & IKFx::eStateStopped);

    // A leaf with no model at all.
    CSGLeaf leaf;
    CKHedgeHopTrailNodeFx bare;
    ASSERT_EQ(kgl::FxRead(TrailRecord(8, 4), [&](IKFile* f) { return bare.Load(f, eSerializationLevel); }), 1);
    bare.m_pNode = &leaf;
    bare.PostLoad(eSerializationLevel);
    EXPECT_FALSE(bare.CanDraw());
    bare.SetFxData(&s.m_Data);
    bare.StartFx();
    bare.UpdateFx(&s.m_Clock);
    bare.StopFx();
    EXPECT_TRUE(leaf.IsHidden());
    bare.Destroy();
    leaf.Destroy();
}

TEST(CKHedgeHopTrailNodeFxTest, DataRoundTrip)
{
    CKHedgeHopTrailFxData data, back;
    data.m_u8Unique = 1;
    data.m_u8Variant = 4;
    data.m_Color = CColor{1, 2, 3, 4};
    float const afValues[12] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f};
    float* apFields[12] = {&data.m_fRiseSpeed,   &data.m_fPointSpacing, &data.m_fHalfWidth,
                           &data.m_fTailHeight,  &data.m_fHeightDecay,  &data.m_fFadeSpeed,
                           &data.m_fLargestWidth, &data.m_fSpreadSpeed, &data.m_fUnused,
                           &data.m_fLeanAngle,   &data.m_fWidthGrowth,  &data.m_fHeadHeight};
    for (unsigned i = 0; i < 12; ++i)
    {
        *apFields[i] = afValues[i];
    }
    kwn::Bytes bytes = kgl::FxWrite([&](IKFile* f) { return data.Save(f, eSerializationLevel) == 1; });
    ASSERT_EQ(bytes.size(), 6u + 13u * 4u);
    // The file order is the table's: the colour, then the twelve floats.
    EXPECT_EQ(std::memcmp(bytes.data() + 6, &data.m_Color, 4), 0);
    for (unsigned i = 0; i < 12; ++i)
    {
        EXPECT_EQ(std::memcmp(bytes.data() + 10 + 4 * i, &afValues[i], 4), 0) << i;
    }
    EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return back.Load(f, eSerializationLevel); }), 1);
    kwn::Bytes again = kgl::FxWrite([&](IKFile* f) { return back.Save(f, eSerializationLevel) == 1; });
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(back.m_u8Unique, 1);
    EXPECT_EQ(back.m_u8Variant, 4);
    // Every cut fails.
    for (size_t uCut = 1; uCut < bytes.size(); ++uCut)
    {
        kwn::Bytes cut(bytes.begin(), bytes.begin() + long(uCut));
        CKHedgeHopTrailFxData partial;
        EXPECT_EQ(kgl::FxRead(cut, [&](IKFile* f) { return partial.Load(f, eSerializationLevel); }), 0) << uCut;
    }
}
}  // namespace trailtest
