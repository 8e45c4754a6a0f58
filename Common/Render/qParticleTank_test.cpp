// The particle vertex builder: quads per orientation, pivot and rotation,
// sprite-sheet cells, the rebuild test of each mode, which particles are
// listed and in what order, the index forms and the 16-bit limit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Common/Render/qParticleTank.h"
#include "Common/Render/qRenderModule_testutil.h"

namespace
{
// Camera matrix: rows X, Y, Z, then the eye.
qCMatrix4 _qParticleCamera(qCVec3 const& a_vX, qCVec3 const& a_vY, qCVec3 const& a_vZ, qCVec3 const& a_vEye)
{
    // Row 3 holds the eye, apart from the three axis rows, so a test can move the camera without
    // turning it, or turn it without moving it.
    qCMatrix4 m;
    m.SetRow(0, a_vX);
    m.SetRow(1, a_vY);
    m.SetRow(2, a_vZ);
    m.SetRow(3, a_vEye);
    return m;
}

// The axes match the world's and the eye is at z = 5, so expected corners are plain X and Y
// offsets and a particle on the z axis lies 5 - z from the eye.
qCMatrix4 const c_oParticleFront = _qParticleCamera(qCVec3(1, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(0, 0, 5));

// Compares with a tolerance because a quarter turn given as a float leaves tiny remainders where
// the expected corner has an exact 0.
void _qExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-5f) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 1e-5f) << a_szWhat;
}
} // namespace

class qCParticleBuildTest : public ::testing::Test
{
protected:
    // Appends one sprite and raises the living count with it, since the builder is driven by the
    // count and not by the array length alone. The reference points into the tank's array, so
    // finish with it before adding again.
    qCParticleTankSprite& Add(qCVec3 const& a_vPos)
    {
        m_oTank.m_vSprites.AddParam(qCParticleTankSprite());
        qCParticleTankSprite& r = m_oTank.m_vSprites[m_oTank.m_vSprites.GetLength() - 1];
        r.m_v3Pos = a_vPos;
        // A life above zero is what marks the slot as living once the tank is not compact; the
        // listing test sets it to 0 to take a slot out.
        r.m_fLife = 1.0f;
        ++m_oTank.m_uLivingCount;
        return r;
    }
    // Builds with room for exactly the living count; answers the count written.
    unsigned int Build(qCMatrix4 const& a_roCamera, bool a_bTriangleList = true)
    {
        // Both arrays are refilled on each call, so nothing from an earlier build can satisfy a
        // check. A particle takes four vertices and either six indices (two triangles) or four (a
        // quad); an index left at 0xFFFFFFFF was not written.
        m_vVertices.assign(4 * m_oTank.m_uLivingCount, qCParticlesInterlacedVertex());
        m_vIndices.assign((a_bTriangleList ? 6 : 4) * m_oTank.m_uLivingCount, 0xFFFFFFFFu);
        return m_oModule.RebuildParticleBuffer32(m_oPrimitive, m_vVertices.data(), m_vIndices.data(), a_roCamera,
                                                 a_bTriangleList);
    }

    // Members are constructed in this order: the log before the module that receives it, then the
    // tank, its render data and the primitive, each before the one that points at it. Keep the
    // order when adding members.
    qSRenderCallLog m_oLog;
    qCRecordingRenderModule m_oModule{m_oLog};
    qCParticleTank m_oTank;
    qCParticleRenderData m_oData{&m_oTank};
    qCDrawPrimitive m_oPrimitive = [this]
    {
        qCDrawPrimitive o;
        o.m_pParticleData = &m_oData;
        return o;
    }();
    std::vector<qCParticlesInterlacedVertex> m_vVertices;
    std::vector<unsigned int> m_vIndices;
};

TEST_F(qCParticleBuildTest, QuadsFollowTheOrientationPivotAndRotation)
{
    struct qSCase
    {
        char const* m_szName;
        qCMatrix4 m_oCamera;
        // A plain function pointer is enough because the setters capture nothing; each one changes
        // only the fields its case is about.
        void (*m_pfSet)(qCParticleTankSprite&);
        qCVec3 m_vCentre, m_vU, m_vV, m_vNormal;   // corners: centre -U-V, +U-V, +U+V, -U+V
    };
    qSCase const aCases[] = {
        {"facing the camera: U = -s X, V = -s2 Y", c_oParticleFront,
         [](qCParticleTankSprite& r)
         {
             // With half sizes 1 and 0.5, U is -1 times the camera's X row and V is -0.5 times its
             // Y row. The first corner, centre - U - V, is therefore (2, 2.5, 0).
             r.m_v3Pos = qCVec3(1, 2, 0);
             r.m_v2HalfSize = qCVec2(1.0f, 0.5f);
         },
         qCVec3(1, 2, 0), qCVec3(-1, 0, 0), qCVec3(0, -0.5f, 0), qCVec3(0, 0, 1)},
        {"facing a turned camera",
         _qParticleCamera(qCVec3(0, 1, 0), qCVec3(-1, 0, 0), qCVec3(0, 0, 1), qCVec3(0, 0, 5)),
         [](qCParticleTankSprite& r) { r.m_v2HalfSize = qCVec2(1.0f, 0.5f); }, qCVec3(0, 0, 0), qCVec3(0, -1, 0),
         qCVec3(0.5f, 0, 0), qCVec3(0, 0, 1)},
        {"along a direction, at the camera: (0, 0, 1) to the camera",
         _qParticleCamera(qCVec3(1, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, 1), qCVec3(0, 0, 0)),
         [](qCParticleTankSprite& r)
         {
             // In this mode U is the side axis times the first half size, and V is the direction
             // to the camera crossed with the side axis, times the second. The sprite sits on the
             // eye, where that direction has no length, so (0, 0, 1) stands in: (0, 0, 1) x (1, 0,
             // 0) = (0, 1, 0), times 0.5.
             r.m_uOrientMode = 1;
             r.m_v3SideAxis = qCVec3(1, 0, 0);
             r.m_v2HalfSize = qCVec2(2.0f, 0.5f);
         },
         qCVec3(0, 0, 0), qCVec3(2, 0, 0), qCVec3(0, 0.5f, 0), qCVec3(0, 0, 1)},
        {"along a direction, away from the camera", c_oParticleFront,
         [](qCParticleTankSprite& r)
         {
             r.m_uOrientMode = 1;
             // The eye is 4 units straight ahead, which gives the direction (0, 0, 1). Crossed
             // with the side axis (0, 1, 0) it is (-1, 0, 0), and times 3 that is the expected V.
             r.m_v3Pos = qCVec3(0, 0, 1);
             r.m_v3SideAxis = qCVec3(0, 1, 0);
             r.m_v2HalfSize = qCVec2(2.0f, 3.0f);
         },
         qCVec3(0, 0, 1), qCVec3(0, 2, 0), qCVec3(-3, 0, 0), qCVec3(0, 0, 1)},
        {"given axes: U = side, V = up, normal up x side", c_oParticleFront,
         [](qCParticleTankSprite& r)
         {
             r.m_uOrientMode = 2;
             r.m_v3UpAxis = qCVec3(0, 1, 0);
             // The length of 2 is deliberate: it must survive into U and into the normal, (0, 1,
             // 0) x (2, 0, 0) = (0, 0, -2), so neither may be normalized in this mode.
             r.m_v3SideAxis = qCVec3(2, 0, 0);
         },
         qCVec3(0, 0, 0), qCVec3(2, 0, 0), qCVec3(0, 1, 0), qCVec3(0, 0, -2)},
        {"pivot moves the centre by 2p U + 2q V", c_oParticleFront,
         [](qCParticleTankSprite& r)
         {
             r.m_v3Pos = qCVec3(1, 2, 0);
             r.m_v2HalfSize = qCVec2(1.0f, 0.5f);
             // The shift is 2 * 0.5 * U + 2 * 1 * V = (-1, 0, 0) + (0, -1, 0), which takes the
             // centre from (1, 2, 0) to (0, 1, 0).
             r.m_v2PivotOffset = qCVec2(0.5f, 1.0f);
         },
         qCVec3(0, 1, 0), qCVec3(-1, 0, 0), qCVec3(0, -0.5f, 0), qCVec3(0, 0, 1)},
        {"rotation after the pivot", c_oParticleFront,
         [](qCParticleTankSprite& r)
         {
             r.m_v3Pos = qCVec3(1, 2, 0);
             r.m_v2HalfSize = qCVec2(1.0f, 0.5f);
             r.m_v2PivotOffset = qCVec2(0.5f, 0.0f);
             // A quarter turn makes the new U equal to -V and the new V equal to the old U. The
             // pivot must use the unturned U, giving the centre (0, 2, 0); turning first would
             // give (1, 2.5, 0).
             r.m_fAngle = 1.5707963f;
         },
         qCVec3(0, 2, 0), qCVec3(0, 0.5f, 0), qCVec3(-1, 0, 0), qCVec3(0, 0, 1)},
    };
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_szName);
        // The array and the count are separate, so both are reset; a count left over would make
        // Build size its arrays for particles that are gone.
        m_oTank.m_vSprites.Clear();
        m_oTank.m_uLivingCount = 0;
        qCParticleTankSprite& r = Add(qCVec3());
        r.m_cColor = qCColor(0.25f, 0.5f, 0.75f, 0.5f);
        // Runs after the colour and the defaults from Add are in place, so a case overrides only
        // what it names.
        rCase.m_pfSet(r);
        ASSERT_EQ(Build(rCase.m_oCamera), 1u);
        // The order must match the builder's and the first four entries of the UV table, because
        // position and UV are checked under the same index. In the first case the corners are (2,
        // 2.5), (0, 2.5), (0, 1.5) and (2, 1.5).
        qCVec3 const avCorners[4] = {rCase.m_vCentre - rCase.m_vU - rCase.m_vV, rCase.m_vCentre + rCase.m_vU - rCase.m_vV,
                                     rCase.m_vCentre + rCase.m_vU + rCase.m_vV, rCase.m_vCentre - rCase.m_vU + rCase.m_vV};
        for (unsigned int c = 0; c < 4; ++c)
        {
            _qExpectNear(m_vVertices[c].m_v3Position, avCorners[c], "corner");
            _qExpectNear(m_vVertices[c].m_v3Normal, rCase.m_vNormal, "normal");
            EXPECT_EQ(m_vVertices[c].m_v2Uv, c_av2ParticleUvs[c]);
            EXPECT_EQ(m_vVertices[c].m_cColor, qCColor(0.25f, 0.5f, 0.75f, 0.5f));
            EXPECT_EQ(m_vVertices[c].m_fUnused, 0.0f);
        }
    }
}

TEST_F(qCParticleBuildTest, SpriteFramesPickTheirCell)
{
    struct qSCase
    {
        float m_fFrame;
        unsigned int m_uColumns, m_uRows;
        // The expected values are (column + 1) / columns and row / rows, with column and row being
        // the remainder and quotient of the whole frame by the columns. Frame 5 on a 4 x 4 sheet
        // is column 1, row 1, giving 2 / 4 = 0.5 and 1 / 4 = 0.25.
        float m_fU0, m_fV0;                 // the first corner's UV, (1, 0) before the cell
    };
    qSCase const aCases[] = {
        {0.0f, 4, 4, 1.0f, 0.0f},           // frame 0: unchanged
        {5.0f, 4, 4, 0.5f, 0.25f},          // column 1, row 1
        {5.9f, 4, 4, 0.5f, 0.25f},          // the whole part
        {2.0f, 4, 2, 0.75f, 0.0f},          // column 2, row 0
        {3.0f, 0, 0, 1.0f, 3.0f},           // no columns or rows: one cell
        {1e30f, 4, 4, 1.0f, 268435455.75f}, // a frame past any sheet stays finite
    };
    Add(qCVec3());
    for (qSCase const& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_fFrame);
        m_oTank.m_vSprites[0].m_fSubImage = rCase.m_fFrame;
        m_oData.m_uSheetColumns = rCase.m_uColumns;
        m_oData.m_uSheetRows = rCase.m_uRows;
        ASSERT_EQ(Build(c_oParticleFront), 1u);
        EXPECT_FLOAT_EQ(m_vVertices[0].m_v2Uv.m_fX, rCase.m_fU0);
        // Rows are not wrapped at the sheet's end: frame 3 on a single cell gives V = 3. The value
        // for 1e30 corresponds to a frame held at 4294967295, whose row 1073741823 divided by 4 is
        // 268435455.75.
        EXPECT_FLOAT_EQ(m_vVertices[0].m_v2Uv.m_fY, rCase.m_fV0);
        // The first corner is already compared with finite numbers, so this looks at the one
        // diagonally across.
        EXPECT_TRUE(std::isfinite(m_vVertices[2].m_v2Uv.m_fX) && std::isfinite(m_vVertices[2].m_v2Uv.m_fY));
    }
}

TEST_F(qCParticleBuildTest, RebuildModes)
{
    Add(qCVec3());
    // A tilt about X of roughly 2.6 degrees: the up and front rows each change by about 0.0447 in
    // one component, which lies between the two tolerances tried below.
    qCMatrix4 const oTurned = _qParticleCamera(qCVec3(1, 0, 0), qCVec3(0, 0.999f, 0.0447f), qCVec3(0, -0.0447f, 0.999f),
                                               qCVec3(0, 0, 5));
    qCMatrix4 oMoved = c_oParticleFront;
    oMoved.SetRow(3, qCVec3(3, 0, 5));      // only the eye moves: the axes do not
    struct qSStep
    {
        int m_iMode;
        float m_fTolerance;
        bool m_bCounterChanged;
        qCMatrix4 const* m_pCamera;
        bool m_bRebuild;
    };
    qSStep const aSteps[] = {
        {0, 0.0f, false, &c_oParticleFront, true},   // every frame
        {1, 0.0f, false, &oTurned, false},           // counter unchanged: whatever the camera does
        {1, 0.0f, true, &c_oParticleFront, true},
        {1, 0.0f, false, &c_oParticleFront, false},  // recorded
        {2, 0.0f, false, &c_oParticleFront, false},
        {2, 0.0f, false, &oMoved, false},
        {2, 0.0f, false, &oTurned, true},            // no tolerance: any axis change
        {2, 0.0f, true, &c_oParticleFront, true},
        {2, 0.1f, false, &oTurned, false},           // within the tolerance (0.0447 < 0.1)
        {2, 0.01f, false, &oTurned, true},
    };
    Build(c_oParticleFront);                // records the axes
    // The steps share one tank and build on each other, so their order matters and a new step can
    // change what later ones expect.
    for (qSStep const& r : aSteps)
    {
        SCOPED_TRACE(&r - aSteps);
        m_oTank.m_iRebuildMode = r.m_iMode;
        m_oTank.m_fCamMoveTolerance = r.m_fTolerance;
        // The flag adds 1 or 0, so the counter differs from the last recorded one only in the
        // steps that ask for it.
        m_oTank.m_uRebuildCounter += r.m_bCounterChanged;
        // No build runs between the steps. The fourth can answer false only because the query in
        // the third recorded the counter itself.
        EXPECT_EQ(m_oModule.ParticleBufferNeedRebuild(m_oPrimitive, *r.m_pCamera), r.m_bRebuild);
    }
    EXPECT_EQ(m_oTank.m_uLastBuiltCounter, m_oTank.m_uRebuildCounter);
    // The build records the axes it used.
    Build(oTurned);
    _qExpectNear(m_oTank.m_v3LastCamFront, oTurned.GetRow(2), "front");
    _qExpectNear(m_oTank.m_v3LastCamUp, oTurned.GetRow(1), "up");
    // The tolerance is still 0.01 from the last step and the counter is already recorded, so the
    // answer depends on the axes the build has just stored.
    m_oTank.m_iRebuildMode = 2;
    EXPECT_FALSE(m_oModule.ParticleBufferNeedRebuild(m_oPrimitive, oTurned));
}

TEST_F(qCParticleBuildTest, ListedParticlesAndIndices)
{
    // Each particle carries its z in the red channel, which reaches the vertices unchanged and so
    // reveals the order in which particles were written.
    for (float fZ : {1.0f, -3.0f, 2.0f, -1.0f})
        Add(qCVec3(0, 0, fZ)).m_cColor.m_fR = fZ;
    auto fnOrder = [this]
    {
        std::vector<float> v;
        // Reads the first vertex of each quad, as all four carry the same colour.
        for (unsigned int k = 0; k < m_vVertices.size() / 4; ++k)
            v.push_back(m_vVertices[4 * k].m_cColor.m_fR);
        return v;
    };
    // Storage order; triangle lists and quads.
    ASSERT_EQ(Build(c_oParticleFront), 4u);
    // The second particle is the one to look at, because its base vertex 4 shows whether the
    // offset is added; the first would pass without it.
    EXPECT_EQ(fnOrder(), (std::vector<float>{1.0f, -3.0f, 2.0f, -1.0f}));
    EXPECT_EQ(std::vector<unsigned int>(m_vIndices.begin() + 6, m_vIndices.begin() + 12),
              (std::vector<unsigned int>{4, 5, 6, 4, 6, 7}));
    ASSERT_EQ(Build(c_oParticleFront, false), 4u);
    EXPECT_EQ(std::vector<unsigned int>(m_vIndices.begin() + 4, m_vIndices.begin() + 8),
              (std::vector<unsigned int>{4, 5, 6, 7}));

    // By distance to the eye at z = 5, farthest first.
    m_oData.m_uSortMode = qCParticleRenderData::c_uSortByDistance;
    ASSERT_EQ(Build(c_oParticleFront), 4u);
    // The squared distances are 64, 36, 16 and 9 for z = -3, -1, 1 and 2.
    EXPECT_EQ(fnOrder(), (std::vector<float>{-3.0f, -1.0f, 1.0f, 2.0f}));

    // Not compact: the living slots wherever they are, sorted or not, and
    // never more than the living count (the caller's arrays hold no more).
    m_oTank.m_iCompact = 0;
    m_oTank.m_vSprites[0].m_fLife = 0.0f;
    // Lowered by hand to match the slot just taken out, since changing a life does not touch the
    // count.
    m_oTank.m_uLivingCount = 3;
    m_oData.m_uSortMode = 0;
    ASSERT_EQ(Build(c_oParticleFront), 3u);
    EXPECT_EQ(fnOrder(), (std::vector<float>{-3.0f, 2.0f, -1.0f}));
    m_oData.m_uSortMode = qCParticleRenderData::c_uSortByDistance;
    ASSERT_EQ(Build(c_oParticleFront), 3u);
    EXPECT_EQ(fnOrder(), (std::vector<float>{-3.0f, -1.0f, 2.0f}));
    m_oTank.m_uLivingCount = 2;             // three slots live: one more than counted
    for (unsigned int uSort : {0u, qCParticleRenderData::c_uSortByDistance})
    {
        m_oData.m_uSortMode = uSort;
        // The arrays now hold two particles, so a builder that went by the living slots would
        // write a third one past their end.
        ASSERT_EQ(Build(c_oParticleFront), 2u);
    }
    // A compact count beyond the slots lists the slots only.
    m_oTank.m_iCompact = 1;
    m_oData.m_uSortMode = 0;
    m_oTank.m_uLivingCount = 6;
    // All four slots are listed, including slot 0 whose life is still 0: a compact tank goes by
    // count and does not look at the life.
    EXPECT_EQ(Build(c_oParticleFront), 4u);
}

TEST_F(qCParticleBuildTest, SixteenBitIndicesStopAt16384Particles)
{
    // 16384 particles use 65536 vertices, so the last index is 65535, the largest an unsigned
    // short holds. One more particle would need index 65539.
    for (unsigned int uCount : {16384u, 16385u})
    {
        SCOPED_TRACE(uCount);
        m_oTank.m_vSprites.Clear();
        m_oTank.m_vSprites.SetLength(uCount, true);
        for (unsigned int u = 0; u < uCount; ++u)
            m_oTank.m_vSprites[u] = qCParticleTankSprite();
        m_oTank.m_uLivingCount = uCount;
        std::vector<qCParticlesInterlacedVertex> vVertices(4 * uCount);
        // The fill value 7 shows whether anything was written at the end of the array; a complete
        // build of this size leaves a far larger number there.
        std::vector<unsigned short> vIndices(6 * uCount, 7);
        unsigned int const uWritten =
            m_oModule.RebuildParticleBuffer16(m_oPrimitive, vVertices.data(), vIndices.data(), c_oParticleFront, true);
        if (uCount == 16384)
        {
            EXPECT_EQ(uWritten, 16384u);
            EXPECT_EQ(vIndices.back(), 65535u);   // 4n - 1
        }
        else
        {
            // The build is refused as a whole rather than cut down to the particles that would
            // fit.
            EXPECT_EQ(uWritten, 0u);            // would wrap past 65535
            EXPECT_EQ(vIndices.back(), 7u);
        }
    }
}
