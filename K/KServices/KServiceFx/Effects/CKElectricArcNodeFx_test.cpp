// The electric arc: its shape, branch, texture bands and alpha against a
// reference worked from the same draws, its frame facing the camera, its
// geometry check and its data's curve.
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace arctest
{
constexpr float c_fDt = 0.125f;  // exact in binary: timers add up exactly
constexpr float c_fTolerance = 1e-5f;
LwV3d const c_vUntouched{9.0f, 9.0f, 9.0f};
LwTexCoords const c_UvUntouched{7.0f, 7.0f};

class CArcCamera : public TKTestClass<1, 3, CKSrvCamera>
{
public:
    CSGLeaf* GetTarget() override { return nullptr; }
    void SetTarget(CSGLeaf*, float, bool) override {}
    void SetInputConfig(uint8_t) override {}
    void Destroy() override {}
    unsigned MessageProc(unsigned short, void*) override { return 1; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile*, ESerializationType) override { return 1; }
    int PostLoad(ESerializationType) override { return 1; }
    void SetDefaultState(bool) override {}
    void Start() override {}
    void Restart() override {}
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime*) override {}
};

// A geometry of a_uVertices vertices (texture set 1 unless a_bTextured is
// false) whose positions and coordinates start at the "untouched" values.
void MakeMesh(CGeometry& a_rGeometry, unsigned a_uVertices, bool a_bTextured = true)
{
    a_rGeometry.m_pAtomic = LpAtomicCreate();
    LwUInt32 const uFormat = GeometryPositions | GeometryPrelit | (a_bTextured ? GeometryTextured : 0);
    LpGeometry* pMesh = LpGeometryCreate(LwInt32(a_uVertices), 1, uFormat);
    for (unsigned i = 0; i < a_uVertices; ++i)
    {
        pMesh->morphTargets[0].vertexPositions[i] = c_vUntouched;
        if (a_bTextured)
        {
            pMesh->texCoords[0][i] = c_UvUntouched;
        }
    }
    LpGeometryTriangleSetVertexIndices(pMesh, &pMesh->triangles[0], 0, 0, 0);
    LpAtomicSetGeometry(a_rGeometry.m_pAtomic, pMesh, 0);
    LpGeometryDestroy(pMesh);
}

// An arc of n segments and m branch segments over a node whose first
// geometry has a_uVertices vertices (the arc's count by default) and whose
// second holds the two quads; the camera looks along +z with +x right.
struct SArcScene
{
    SArcScene(uint8_t a_u8N, uint8_t a_u8M, uint8_t a_u8Bands, int a_iVertices = -1, bool a_bTextured = true)
    {
        w.m_World.m_pPages->SetServiceCamera(&camera);
        arc.m_u8SegmentCount = a_u8N;
        arc.m_u8BranchSegmentCount = a_u8M;
        arc.m_u8BandCount = a_u8Bands;
        MakeMesh(quads, CKElectricArcNodeFx::c_uQuadVertices);
        MakeMesh(main, a_iVertices >= 0 ? unsigned(a_iVertices) : arc.GetVertexCount(), a_bTextured);
        node.AttachGeometry(&quads);
        node.AttachGeometry(&main);
        arc.m_pNode = &node;
        arc.PostLoad(eSerializationLevel);
        data.m_fLifetime = 10.0f;
        data.m_fHalfWidth = 0.1f;
        data.m_fSplitAmplitude = 0.2f;
        data.m_fRebuildPeriod = 0.3f;  // rebuilt at the third update
        data.m_fBranchLength = 0.5f;
        data.m_fBranchWidthFactor = 0.5f;
        data.m_fBranchJitterFactor = 0.25f;
        data.m_u8TextureBand = 2;
        data.m_fFadeInSpeed = 300.0f;  // 37 a frame
        data.m_fFadeOutSpeed = 255.0f;
        arc.SetFxData(&data);
    }
    ~SArcScene()
    {
        node.DetachAllGeometries();
        main.Destroy();
        quads.Destroy();
        node.Destroy();
        w.m_World.m_pPages->SetServiceCamera(nullptr);
    }
    LpGeometry* Mesh(CGeometry& a_rGeometry) { return a_rGeometry.FindLpGeometry(); }
    LwV3d Vertex(unsigned a_u) { return Mesh(main)->morphTargets[0].vertexPositions[a_u]; }
    LwTexCoords Uv(CGeometry& a_rGeometry, unsigned a_u) { return Mesh(a_rGeometry)->texCoords[0][a_u]; }
    bool Hidden() const { return (node.m_ui32Flags & CSGLeaf::eFlagHidden) != 0; }
    void Update(unsigned a_uFrames = 1)
    {
        for (unsigned i = 0; i < a_uFrames; ++i)
        {
            arc.UpdateFx(&clock);
        }
    }

    kgl::CGraphicWorld w;
    CArcCamera camera;
    kgl::CFxClock clock{IKTime::eRunning, c_fDt, c_fDt, c_fDt};
    CNode node;
    CGeometry main, quads;
    CKElectricArcFxData data;
    CKElectricArcNodeFx arc;
};

float Draw()
{
    return float(KRand() & 0xFFFF);
}

// The arc's vertices worked from the formulas: the main arc's points at
// t = k/n split sideways by the curve plus a draw, the ends on the axis; the
// branch from the point of the branch index along its direction, jittered
// along (-dz, dy, -dx). a_afBase is the curve's value at each t.
std::vector<CVector3> ReferenceShape(CKElectricArcFxData const& a_Data, unsigned a_uN, unsigned a_uM,
                                     unsigned a_uBranchIndex, std::vector<float> const& a_afBase)
{
    bool const bSymmetric = a_Data.m_u8Flags & CKElectricArcFxData::eFlagSymmetricJitter;
    float const fHalf = a_Data.m_fHalfWidth, fA = a_Data.m_fSplitAmplitude;
    std::vector<CVector3> out;
    CVector3 vPoint(0.0f, 0.0f, -0.5f), vBranch, vDir;
    float fT = 0.0f;
    for (unsigned i = 0; i < a_uN; ++i)
    {
        out.push_back({vPoint.x + fHalf, 0.0f, vPoint.z});
        out.push_back({vPoint.x - fHalf, 0.0f, vPoint.z});
        fT += 1.0f / float(a_uN);
        float const fR = Draw();
        float const fSplit = bSymmetric ? a_afBase[i] + fA - 2.0f * fA * fR / 65535.0f
                                        : a_afBase[i] + fA * (1.0f - fR * 3.0518044e-05f);
        CVector3 const vNext(fSplit, 0.0f, -0.5f + fT);
        if (i + 1 == a_uBranchIndex)
        {
            vBranch = vNext;
            float const fDx = vNext.x - vPoint.x, fDz = vNext.z - vPoint.z;
            float const fLength = std::sqrt(fDx * fDx + fDz * fDz);
            vDir = CVector3(fDx / fLength, 0.0f, fDz / fLength);
        }
        vPoint = vNext;
    }
    out.push_back({fHalf, 0.0f, 0.5f});
    out.push_back({-fHalf, 0.0f, 0.5f});
    if (a_uM)
    {
        float const fL = Draw() / 65535.0f * a_Data.m_fBranchLength;
        float const fStep = fL / float(a_uM), fJ = fL * a_Data.m_fBranchJitterFactor;
        float const fW = fHalf * a_Data.m_fBranchWidthFactor;
        CVector3 const vN(-vDir.z, vDir.y, -vDir.x);
        CVector3 vQ = vBranch;
        for (unsigned j = 0; j <= a_uM; ++j)
        {
            out.push_back({vQ.x + fW * vN.x, vQ.y + fW * vN.y, vQ.z + fW * vN.z});
            out.push_back({vQ.x - fW * vN.x, vQ.y - fW * vN.y, vQ.z - fW * vN.z});
            float const fR = Draw();
            float const fU = bSymmetric ? 1.0f - fR * 3.0518044e-05f : fR / 65535.0f;
            vQ = CVector3(vQ.x + fStep * vDir.x + fU * fJ * vN.x, vQ.y + fStep * vDir.y + fU * fJ * vN.y,
                          vQ.z + fStep * vDir.z + fU * fJ * vN.z);
        }
    }
    return out;
}

void ExpectVertices(SArcScene& a_s, std::vector<CVector3> const& a_Expected)
{
    for (unsigned i = 0; i < a_Expected.size(); ++i)
    {
        LwV3d const v = a_s.Vertex(i);
        EXPECT_NEAR(v.x, a_Expected[i].x, c_fTolerance) << "vertex " << i;
        EXPECT_NEAR(v.y, a_Expected[i].y, c_fTolerance) << "vertex " << i;
        EXPECT_NEAR(v.z, a_Expected[i].z, c_fTolerance) << "vertex " << i;
    }
}

void ExpectRow(LwV3d const& a_v, CVector3 const& a_Expected, char const* a_szRow)
{
    EXPECT_NEAR(a_v.x, a_Expected.x, c_fTolerance) << a_szRow;
    EXPECT_NEAR(a_v.y, a_Expected.y, c_fTolerance) << a_szRow;
    EXPECT_NEAR(a_v.z, a_Expected.z, c_fTolerance) << a_szRow;
}

float const c_afKeys[] = {0.0f, 0.0f, 0.5f, 0.2f, 1.0f, 0.0f};  // position, offset

TEST(CKElectricArcNodeFxTest, ShapeBranchBandsAndAlphaFollowTheFormulasOverTheSameDraws)
{
    // The curve's values at t = 1/4 .. 4/4: between keys, then past the last pair (its last key).
    std::vector<float> const afBase = {0.1f, 0.2f, 0.1f, 0.0f};
    for (uint8_t u8Flags : {uint8_t(CKElectricArcFxData::eFlagOffsetCurve),
                            uint8_t(CKElectricArcFxData::eFlagOffsetCurve | CKElectricArcFxData::eFlagSymmetricJitter)})
    {
        SCOPED_TRACE(int(u8Flags));
        SArcScene s(4, 2, 4);
        s.data.m_u8Flags = u8Flags;
        s.data.m_Curve.SetKeys(c_afKeys, 3);

        std::srand(17);
        s.arc.StartFx();
        EXPECT_FALSE(s.Hidden());
        std::vector<CVector3> const atStart = [&] {
            std::vector<CVector3> v;
            for (unsigned i = 0; i < s.arc.GetVertexCount(); ++i)
            {
                v.push_back(s.Vertex(i));
            }
            return v;
        }();
        s.Update(3);  // the branch index at the first, the rebuild at the third

        // The same draws: the start's shape (no branch point yet: the branch
        // at the origin without direction), the branch index, the rebuild.
        std::srand(17);
        std::vector<CVector3> const startShape = ReferenceShape(s.data, 4, 2, 0xFFFF, afBase);
        unsigned const uIndex = unsigned(float(4 - 2) * Draw() / 65535.0f + 1.0f);
        std::vector<CVector3> const rebuilt = ReferenceShape(s.data, 4, 2, uIndex, afBase);
        EXPECT_EQ(s.arc.m_u16BranchIndex, uIndex);
        ASSERT_EQ(atStart.size(), startShape.size());
        for (unsigned i = 0; i < atStart.size(); ++i)
        {
            EXPECT_NEAR(atStart[i].x, startShape[i].x, c_fTolerance) << i;
            EXPECT_NEAR(atStart[i].z, startShape[i].z, c_fTolerance) << i;
        }
        ExpectVertices(s, rebuilt);
        // The ends stay on the axis at z = -0.5 and +0.5.
        EXPECT_EQ(s.Vertex(0).z, -0.5f);
        EXPECT_EQ(s.Vertex(8).z, 0.5f);
        EXPECT_EQ(s.Vertex(8).x, 0.1f);
        EXPECT_EQ(s.Vertex(9).x, -0.1f);

        // Band 2 of 4: pairs alternate v = 0.25 (even) and 0.5 (odd), u = 0 and 1.
        for (unsigned k = 0; k < 8; ++k)
        {
            unsigned const uPair = k < 5 ? k : k - 5;  // main arc pairs, then the branch's
            float const fV = (uPair & 1) ? 0.5f : 0.25f;
            EXPECT_EQ(s.Uv(s.main, 2 * k).u, 0.0f) << k;
            EXPECT_EQ(s.Uv(s.main, 2 * k + 1).u, 1.0f) << k;
            EXPECT_EQ(s.Uv(s.main, 2 * k).v, fV) << k;
            EXPECT_EQ(s.Uv(s.main, 2 * k + 1).v, fV) << k;
        }
        LwTexCoords const aQuad[] = {{0.0f, 0.25f}, {0.0f, 0.5f}, {1.0f, 0.25f}, {1.0f, 0.5f}};
        for (unsigned i = 0; i < 8; ++i)
        {
            EXPECT_EQ(s.Uv(s.quads, i).u, aQuad[i % 4].u) << i;
            EXPECT_EQ(s.Uv(s.quads, i).v, aQuad[i % 4].v) << i;
        }
        // Three frames of fading in, on every geometry, now transparent.
        EXPECT_EQ(s.arc.m_u8Alpha, 111);
        for (CGeometry* p : {&s.main, &s.quads})
        {
            EXPECT_EQ(p->m_Color.alpha, 111);
            EXPECT_TRUE(p->m_ui32RenderingFlags & CGeometry::c_u32AlphaBit);
        }
        // Pausing leaves it visible.
        s.arc.PauseFx();
        EXPECT_FALSE(s.Hidden());
    }
}

TEST(CKElectricArcNodeFxTest, OneSegmentIsStraightAndNoBranchWritesNoBranchVertex)
{
    // n = 1, m = 0: two pairs on the axis; the mesh's vertices past them stay as they were.
    SArcScene s(1, 0, 1, 6);
    s.data.m_fSplitAmplitude = 0.4f;
    s.data.m_u8TextureBand = 1;
    s.arc.StartFx();
    s.Update(4);
    ExpectVertices(s, {{0.1f, 0.0f, -0.5f}, {-0.1f, 0.0f, -0.5f}, {0.1f, 0.0f, 0.5f}, {-0.1f, 0.0f, 0.5f}});
    for (unsigned i = 4; i < 6; ++i)
    {
        EXPECT_EQ(s.Vertex(i).x, c_vUntouched.x) << i;
        EXPECT_EQ(s.Uv(s.main, i).u, c_UvUntouched.u) << i;
    }
    EXPECT_EQ(s.Uv(s.main, 3).v, 1.0f);  // band 1 of 1: pair 1 at q = 1
    // The branch index drawn is truncate(1 - r / 65535): 0 unless r is 0.
    EXPECT_LE(s.arc.m_u16BranchIndex, 1);
}

TEST(CKElectricArcNodeFxTest, FacesTheCameraScalesAlongItsLengthAndWidensWithFlagBit3)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vEnd;
        uint8_t m_u8Flags;
        CVector3 m_vRight, m_vUp, m_vAt;
    };
    // From (0, 0, 0); the camera's right (1, 0, 0), at (0, 0, 1).
    SCase const aCases[] = {
        {"up the screen", {0.0f, 3.0f, 0.0f}, 0, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 3.0f, 0.0f}},
        // Along the camera's right: R and D negated, U kept.
        {"along the right", {3.0f, 0.0f, 0.0f}, 0, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-3.0f, 0.0f, 0.0f}},
        {"widened", {3.0f, 0.0f, 0.0f}, CKElectricArcFxData::eFlagWidenWithLength, {0.0f, 3.0f, 0.0f},
         {0.0f, 0.0f, 1.0f}, {-3.0f, 0.0f, 0.0f}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SArcScene s(4, 2, 4);
        TKTestClass<12, 900, IKSerializable> owner, other;
        s.data.m_u8Flags = c.m_u8Flags;
        s.arc.m_u8State = IKFx::eStateStopped | IKFx::eStateReserved;
        s.arc.SetFxOwner(&owner);
        s.arc.SetArcPositions(CVector3(5.0f, 5.0f, 5.0f), CVector3(6.0f, 6.0f, 6.0f), &other);  // not its owner
        EXPECT_EQ(s.arc.m_vEnd, CVector3(0.0f, 0.0f, 1.0f));
        s.arc.SetArcEndPosition(c.m_vEnd, &owner);
        s.arc.StartFx();
        s.Update();
        LwMatrix const& m = s.node.LocalMatrix();
        ExpectRow(m.right, c.m_vRight, "right");
        ExpectRow(m.up, c.m_vUp, "up");
        ExpectRow(m.at, c.m_vAt, "at");
        ExpectRow(m.pos, CVector3(c.m_vEnd.x * 0.5f, c.m_vEnd.y * 0.5f, c.m_vEnd.z * 0.5f), "position");
    }
}

TEST(CKElectricArcNodeFxTest, FadesOutFromOneSecondBeforeItsEndAndStopsThere)
{
    struct SCase
    {
        float m_fFadeIn;
        std::vector<uint8_t> m_Alphas;  // after each update from the start, until it stops
    };
    SCase const aCases[] = {
        // Full at once; from 1 s (elapsed 1.0 neither rises nor falls) 31 less a frame.
        {2040.0f, {255, 255, 255, 255, 255, 255, 255, 255, 224, 193, 162, 131, 100, 69, 38}},
        // Slower in: 12 a frame up to 84, then down to 0 and kept there, never wrapping.
        {100.0f, {12, 24, 36, 48, 60, 72, 84, 84, 53, 22, 0, 0, 0, 0, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fFadeIn);
        SArcScene s(4, 2, 4);
        s.data.m_fLifetime = 2.0f;
        s.data.m_fFadeInSpeed = c.m_fFadeIn;
        s.arc.StartFx();
        EXPECT_EQ(s.arc.m_fFadeOutStart, 1.0f);
        for (uint8_t u8Alpha : c.m_Alphas)
        {
            s.Update();
            EXPECT_EQ(s.arc.m_u8Alpha, u8Alpha);
            EXPECT_EQ(s.main.m_Color.alpha, u8Alpha);
            EXPECT_FALSE(s.Hidden());
        }
        s.Update();  // elapsed 2.0: the end
        EXPECT_TRUE(s.arc.m_u8State & IKFx::eStateStopped);
        EXPECT_TRUE(s.Hidden());
    }
}

TEST(CKElectricArcNodeFxTest, ABandPastTheNodesCountOrNoBandsKeepThePreviousCoordinates)
{
    SArcScene s(4, 2, 4);
    s.data.m_u8TextureBand = 4;
    s.arc.StartFx();
    EXPECT_EQ(s.Uv(s.main, 0).v, 0.75f);
    s.arc.StopFx();
    s.data.m_u8TextureBand = 5;
    s.arc.StartFx();
    EXPECT_EQ(s.Uv(s.main, 0).v, 0.75f);
    EXPECT_EQ(s.Uv(s.main, 2).v, 1.0f);
    EXPECT_EQ(s.arc.m_u8CurrentBand, 4);

    // A texture of no bands with data band 0: nothing to divide by, nothing written.
    SArcScene none(4, 2, 0);
    none.data.m_u8TextureBand = 0;
    none.arc.StartFx();
    none.Update(3);
    for (unsigned i = 0; i < none.arc.GetVertexCount(); ++i)
    {
        EXPECT_EQ(none.Uv(none.main, i).u, c_UvUntouched.u) << i;
        EXPECT_EQ(none.Uv(none.main, i).v, c_UvUntouched.v) << i;
    }
    EXPECT_EQ(none.Uv(none.quads, 0).v, c_UvUntouched.v);
    EXPECT_NE(none.Vertex(0).z, c_vUntouched.z);  // the shape is still drawn
}

TEST(CKElectricArcNodeFxTest, AGeometryShortOfTheArcsVerticesRunsAndDrawsNothing)
{
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8M;
        int m_iVertices;
        bool m_bTextured;
        bool m_bFits;
    };
    SCase const aCases[] = {
        {"one vertex short", 2, 15, true, false},
        {"the branch's vertices missing", 2, 10, true, false},
        {"no texture coordinates", 2, 16, false, false},
        {"no branch: 2(n + 1)", 0, 10, true, true},
        {"exactly 2(n + 1) + 2(m + 1)", 2, 16, true, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SArcScene s(4, c.m_u8M, 4, c.m_iVertices, c.m_bTextured);
        EXPECT_EQ(s.arc.m_bGeometryFits, c.m_bFits);
        s.arc.StartFx();
        s.Update(4);
        EXPECT_EQ(s.Vertex(0).z == c_vUntouched.z, !c.m_bFits);
        EXPECT_EQ(s.arc.m_u8Alpha, 148);  // it runs all the same
        EXPECT_FALSE(s.arc.m_u8State & IKFx::eStateStopped);
    }
    // A node without geometry, or none at all.
    SArcScene s(4, 2, 4);
    s.node.DetachAllGeometries();
    s.arc.PostLoad(eSerializationLevel);
    EXPECT_FALSE(s.arc.m_bGeometryFits);
    s.arc.SetFxData(&s.data);
    s.arc.StartFx();
    s.Update(2);
    s.arc.m_pNode = nullptr;
    s.arc.StartFx();
    s.Update(2);
    EXPECT_EQ(s.arc.m_u8Alpha, 74);
}

TEST(CKElectricArcNodeFxTest, DataReadsItsFieldsAndACurveOnlyWithFlagBit2)
{
    struct SCase
    {
        char const* m_szName;
        uint8_t m_u8Flags;
        std::vector<uint32_t> m_Curve;  // count, then the keys' bits
        int m_iResult;
        uint32_t m_u32Keys;
    };
    auto Bits = [](float a_f) {
        uint32_t u;
        std::memcpy(&u, &a_f, 4);
        return u;
    };
    SCase const aCases[] = {
        {"no curve", 0, {}, 1, 0},
        {"flag without the count", 4, {}, 0, 0},
        {"no keys", 4, {0}, 0, 0},
        {"two keys", 4, {2, Bits(0.0f), Bits(1.0f), Bits(1.0f), Bits(3.0f)}, 1, 2},
        {"fewer keys than counted", 4, {3, Bits(0.0f), Bits(1.0f), Bits(1.0f), Bits(3.0f)}, 0, 0},
        {"a count past any file", 4, {0xFFFFFFFFu, 0, 0}, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        kwn::Bytes const bytes = kgl::FxWrite([&](IKFile* f) {
            CKElectricArcFxData fields;
            fields.m_fLifetime = 1.5f;
            fields.m_fFadeOutSpeed = 51.0f;
            fields.m_u8TextureBand = 3;
            fields.m_u8Flags = c.m_u8Flags;
            // The header from the data's base writer; the fields by hand.
            bool bOk = fields.IKFxData::Save(f, eSerializationLevel) == 1;
            float const afFields[] = {1.5f, 0, 0, 0, 0, 0, 0, 0};
            uint8_t const u8Band = 3;
            float const afFades[] = {0.0f, 51.0f};
            bOk = bOk && f->Write(afFields, 32) == 32 && f->Write(&u8Band, 1) == 1 && f->Write(afFades, 8) == 8 &&
                  f->Write(&c.m_u8Flags, 1) == 1;
            for (uint32_t u : c.m_Curve)
            {
                bOk = bOk && f->Write(&u, 4) == 4;
            }
            return bOk;
        });
        CKElectricArcFxData data;
        EXPECT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return data.Load(f, eSerializationLevel); }), c.m_iResult);
        EXPECT_EQ(data.m_Curve.m_u32Count, c.m_u32Keys);
        EXPECT_EQ(data.m_Curve.m_pfKeys != nullptr, c.m_u32Keys != 0);
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(data.m_fLifetime, 1.5f);
            EXPECT_EQ(data.m_u8TextureBand, 3);
            EXPECT_EQ(data.m_fFadeOutSpeed, 51.0f);
        }
        if (c.m_u32Keys)
        {
            // Between the keys, then at and past the last: the last key's value.
            EXPECT_EQ(data.GetCurSize(0.5f), 2.0f);
            EXPECT_EQ(data.GetCurSize(1.0f), 3.0f);
            EXPECT_EQ(data.GetCurSize(-1.0f), 3.0f);
        }
    }
}
}  // namespace arctest
