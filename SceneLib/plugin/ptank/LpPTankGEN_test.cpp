// Generic tank instancing on the null device: the quad geometry, what each
// render writes (and for how many particles), parked particles, every
// position variant against hand-computed quads, the texture-coordinate and
// colour mappings, the camera's axes, and the blend states around the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/plugin/ptank/LpPTankTestHost.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"

namespace {

// Repeats the module's c_fGENKilled, which is local to its source file, so the two have to change
// together.
constexpr LwV3d c_GENKilled = {-666.0f, -666.0f, -666.0f};
// At a quarter turn the sine is 1 and the cosine practically 0, so the expected corners can be
// worked out by swapping axes.
constexpr float c_fGENHalfPi = 1.57079632679f;

// Checks what creation alone produces, before any render: the format chosen from the data flags,
// the index pattern, the shared material and the initial vertex contents.
TEST_F(LpPTankTest, GenericGeometryHoldsFourVerticesAndTwoTrianglesAParticle) {
    struct Case {
        LwUInt32 m_uFlags;
        LwInt32 m_iGeometryFlags;
    };
    // The last two values differ only in 0x08, the prelit bit: with normals it appears for
    // particle, vertex and constant vertex colours but not for the constant particle colour.
    const Case aCases[] = {
        {lpPTANKDFLAGPOSITION, 0x0E},
        {lpPTANKDFLAGPRTNORMAL, 0x76},
        {lpPTANKDFLAGPRTNORMAL | lpPTANKDFLAGPRTCOLOR, 0x7E},
        {lpPTANKDFLAGPRTNORMAL | lpPTANKDFLAGVTXCOLOR, 0x7E},
        {lpPTANKDFLAGPRTNORMAL | lpPTANKDFLAGCNSVTXCOLOR, 0x7E},
        {lpPTANKDFLAGPRTNORMAL | lpPTANKDFLAGCNSPRTCOLOR, 0x76},
    };
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.m_uFlags);
        LpAtomic *pTank = LpPTankAtomicCreate(3, c.m_uFlags, 0);
        ASSERT_NE(pTank, nullptr);
        const LpGeometry *g = pTank->geometry;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->flags, c.m_iGeometryFlags);
        // Three particles give 3 * 4 vertices and 3 * 2 triangles.
        EXPECT_EQ(g->vertexCount, 12);
        EXPECT_EQ(g->triangleCount, 6);
        EXPECT_EQ(g->referenceCount, 1);  // the atomic's only
        EXPECT_EQ(g->morphTargets[0].boundingSphere.radius, 1.0f);
        ASSERT_EQ(g->materialList.count, 1);
        const LpMaterial *m = g->materialList.materials[0];
        EXPECT_EQ(m->surfaceProperties.ambient, 0.3f);
        EXPECT_EQ(m->surfaceProperties.specular, 1.0f);
        EXPECT_EQ(m->surfaceProperties.diffuse, 1.0f);
        for (LwUInt16 i = 0; i < 3; ++i) {
            const LpGeometryTriangle &a = g->triangles[2 * i], &b = g->triangles[2 * i + 1];
            const LwUInt16 v = LwUInt16(4 * i);
            // Particle 2 starts at vertex 8, so its triangles must be (10, 9, 8) and (11, 10, 8).
            EXPECT_EQ(a.vertexIndices[0], v + 2);
            EXPECT_EQ(a.vertexIndices[1], v + 1);
            EXPECT_EQ(a.vertexIndices[2], v);
            EXPECT_EQ(b.vertexIndices[0], v + 3);
            EXPECT_EQ(b.vertexIndices[1], v + 2);
            EXPECT_EQ(b.vertexIndices[2], v);
            EXPECT_EQ(a.materialIndex, 0);
            EXPECT_EQ(b.materialIndex, 0);
        }
        const LwTexCoords aCorners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (LwInt32 v = 0; v < 12; ++v) {
            EXPECT_EQ(g->texCoords[0][v].u, aCorners[v % 4].u) << v;
            EXPECT_EQ(g->texCoords[0][v].v, aCorners[v % 4].v) << v;
            EXPECT_EQ(g->morphTargets[0].vertexPositions[v].x, 0.0f);
            // The colour and normal arrays exist only in some of the formats, so each is checked
            // where present.
            if (g->preLitColors) {
                EXPECT_EQ(g->preLitColors[v].alpha, 255);
                EXPECT_EQ(g->preLitColors[v].red, 0);
            }
            if (g->morphTargets[0].normals) {
                EXPECT_EQ(g->morphTargets[0].normals[v].x, 1.0f);
            }
        }
        LpPTankAtomicDestroy(pTank);
    }
    // The largest generic tank.
    LpAtomic *pLargest = LpPTankAtomicCreate(lpPTANKGENMAXCOUNT, lpPTANKDFLAGPOSITION, 0);
    ASSERT_NE(pLargest, nullptr);
    // That is four times 16383 particles; the highest index, 65531, still fits the 16-bit triangle
    // indices.
    EXPECT_EQ(pLargest->geometry->vertexCount, 65532);
    LpPTankAtomicDestroy(pLargest);
}

// A tank of 6 with per-particle positions, colours and two texture pairs,
// particle i at (i, 0, 0) with colour (i, 0, 0, 255).
struct GENTank {
    // Owned by the struct: created in the constructor and destroyed with it, so a test that stops
    // at a failed ASSERT still releases the tank.
    LpAtomic *m_pTank;
    explicit GENTank(LwInt32 iMax, LwUInt32 uExtra = 0) {
        m_pTank = LpPTankAtomicCreate(
            iMax, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTCOLOR | lpPTANKDFLAGVTX2TEXCOORDS | uExtra, 0);
        std::vector<LwV3d> positions;
        std::vector<LwRGBA> colors;
        for (LwInt32 i = 0; i < iMax; ++i) {
            positions.push_back({float(i), 0.0f, 0.0f});
            // Red is i + 1 rather than i, so that even particle 0 can be told from an array that
            // ClearColors has zeroed.
            colors.push_back({LwUInt8(i + 1), 0, 0, 255});
        }
        LpPTankFill(m_pTank, lpPTANKDFLAGPOSITION, positions);
        LpPTankFill(m_pTank, lpPTANKDFLAGPRTCOLOR, colors);
        LpPTankPiece piece;
        LpPTankAtomicLock(m_pTank, &piece, lpPTANKDFLAGVTX2TEXCOORDS, lpPTANKLOCKFORWRITE);
        for (LwInt32 i = 0; i < iMax; ++i) {
            // Each stride step leads to one particle's block of two pairs. The stride comes from
            // the lock, so the loop also works when uExtra asks for another layout.
            auto *p = reinterpret_cast<LwTexCoords *>(static_cast<LwUInt8 *>(piece.data) + i * piece.stride);
            // Only the first u varies with the particle, which is enough to show that each quad
            // reads its own block.
            p[0] = {0.1f * float(i), 0.2f};
            p[1] = {0.3f, 0.4f};
        }
        LpPTankAtomicUnlock(m_pTank);
    }
    ~GENTank() { LpPTankAtomicDestroy(m_pTank); }
    LwV3d *Positions() const { return LpPTankTestPositions(m_pTank); }
    LwRGBA *Colors() const { return m_pTank->geometry->preLitColors; }
    // A particle counts as parked only if all four corners hold the value. Exact comparison works
    // because the value is stored as it is and never computed.
    bool Killed(LwInt32 i) const {
        for (LwInt32 v = 4 * i; v < 4 * i + 4; ++v) {
            const LwV3d &p = Positions()[v];
            if (p.x != c_GENKilled.x || p.y != c_GENKilled.y || p.z != c_GENKilled.z) {
                return false;
            }
        }
        return true;
    }
    // Writes straight into the geometry and not through the tank's lock, so the tank does not take
    // it for a change. Any red seen after the next render was therefore written by that render.
    void ClearColors() const {
        for (LwInt32 v = 0; v < m_pTank->geometry->vertexCount; ++v) {
            Colors()[v] = {0, 0, 0, 0};
        }
    }
};

TEST_F(LpPTankTest, FirstRenderWritesEveryParticlesDataAndTheActivePositions) {
    GENTank t(6);
    // Two active out of six separates the two counts: positions go to particles 0 and 1, while
    // colours and texture coordinates go to all six.
    LpPTankAtomicSetActiveParticlesCount(t.m_pTank, 2);
    ASSERT_EQ(LpAtomicRender(t.m_pTank), t.m_pTank);
    for (LwInt32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Killed(i), i >= 2);
        for (LwInt32 v = 4 * i; v < 4 * i + 4; ++v) {
            // Checked for the inactive particles too; were they skipped, raising the count later
            // would show them with their initial colours.
            EXPECT_EQ(t.Colors()[v].red, i + 1);
        }
        // The source pairs are a = (0.1 * i, 0.2) and b = (0.3, 0.4), so vertex 0 takes u from a
        // and v from b.
        const LwTexCoords *uv = t.m_pTank->geometry->texCoords[0] + 4 * i;
        // (ua, vb), (ub, vb), (ub, va), (ua, va)
        EXPECT_FLOAT_EQ(uv[0].u, 0.1f * float(i));
        EXPECT_FLOAT_EQ(uv[0].v, 0.4f);
        EXPECT_FLOAT_EQ(uv[1].u, 0.3f);
        EXPECT_FLOAT_EQ(uv[1].v, 0.4f);
        EXPECT_FLOAT_EQ(uv[2].u, 0.3f);
        EXPECT_FLOAT_EQ(uv[2].v, 0.2f);
        EXPECT_FLOAT_EQ(uv[3].u, 0.1f * float(i));
        EXPECT_FLOAT_EQ(uv[3].v, 0.2f);
    }
    // Particle 1 sits around (1, 0, 0) with the constant size (1, 1).
    LpPTankExpectV3(t.Positions()[4], {1.5f, -0.5f, 0.0f}, "particle 1");
    // The flags are used up by the render, so that the next one rewrites only what changes in
    // between.
    EXPECT_EQ(_lpPTankAtomicRecord(t.m_pTank)->instanceFlags, 0u);
}

TEST_F(LpPTankTest, LoweringTheCountParksParticlesAndRaisingItWritesThemAgain) {
    GENTank t(10);
    LpPTankAtomicSetActiveParticlesCount(t.m_pTank, 10);
    LpAtomicRender(t.m_pTank);
    // Lowering the count from 10 to 4 parks particles 4 to 9, that is vertices 16 to 39.
    LpPTankAtomicSetActiveParticlesCount(t.m_pTank, 4);
    LpAtomicRender(t.m_pTank);
    for (LwInt32 i = 0; i < 10; ++i) {
        EXPECT_EQ(t.Killed(i), i >= 4) << i;
    }
    // Nothing has to unpark a particle explicitly: the position step rewrites all active ones at
    // each instancing and so replaces the parked corners.
    LpPTankAtomicSetActiveParticlesCount(t.m_pTank, 10);
    LpAtomicRender(t.m_pTank);
    for (LwInt32 i = 0; i < 10; ++i) {
        EXPECT_FALSE(t.Killed(i)) << i;
        // The first corner is c - k - h with h = (-0.5, 0, 0) and k = (0, 0.5, 0), so particle 3
        // starts at (3.5, -0.5, 0).
        LpPTankExpectV3(t.Positions()[4 * i], {float(i) + 0.5f, -0.5f, 0.0f}, std::to_string(i));
    }
}

TEST_F(LpPTankTest, AConstantMatrixChangeRewritesFlaggedDataForEveryParticle) {
    GENTank t(6);
    LpPTankAtomicSetActiveParticlesCount(t.m_pTank, 3);
    // Uses up the flags of the first render, so that the later ones carry only the changes made
    // below.
    LpAtomicRender(t.m_pTank);
    // A colour change alone: the active particles only.
    t.ClearColors();
    LpPTankPiece piece;
    // Locking for write is enough to flag the colours, even though no value changes; the step then
    // copies the stored colours again.
    LpPTankAtomicLock(t.m_pTank, &piece, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE);
    LpPTankAtomicUnlock(t.m_pTank);
    LpAtomicRender(t.m_pTank);
    for (LwInt32 i = 0; i < 6; ++i) {
        // Particles 0 to 2 show 1, 2 and 3 again, while the inactive ones keep the cleared 0.
        EXPECT_EQ(t.Colors()[4 * i].red, i < 3 ? i + 1 : 0) << i;
    }
    // With the constant matrix set too: every particle, positions still the active ones.
    t.ClearColors();
    LpPTankAtomicLock(t.m_pTank, &piece, lpPTANKDFLAGPRTCOLOR, lpPTANKLOCKFORWRITE);
    LpPTankAtomicUnlock(t.m_pTank);
    LwMatrix m;
    LwMatrixSetIdentity(&m);
    // The tank was not created with the constant-matrix flag, so its axes do not come from this
    // matrix. The change only widens the pass from the 3 active particles to all 6.
    LpPTankAtomicSetConstantMatrix(t.m_pTank, &m);
    // A marker in the first corner of inactive particle 5, vertex 20. It survives only if the
    // position step stops at the active count and nothing is parked again.
    t.Positions()[4 * 5] = {7.0f, 7.0f, 7.0f};
    // The same kind of marker for an array whose data was not flagged, to show that widening the
    // count does not add arrays to the pass.
    t.m_pTank->geometry->texCoords[0][4 * 5].u = 9.0f;
    LpAtomicRender(t.m_pTank);
    for (LwInt32 i = 0; i < 6; ++i) {
        EXPECT_EQ(t.Colors()[4 * i].red, i + 1) << i;
    }
    EXPECT_EQ(t.Positions()[4 * 5].x, 7.0f);
    // Texture coordinates were not flagged: left as they were.
    EXPECT_EQ(t.m_pTank->geometry->texCoords[0][4 * 5].u, 9.0f);
}

// One particle of a tank with the given flags; no camera update is running,
// so the axes are the identity's: R = (-1, 0, 0), U = (0, 1, 0).
struct GENPositionCase {
    // The position, size, rotation and matrix fields are copied into the tank's particle data only
    // where m_uFlags asks for them; the constants are set in every case. m_aWant lists the corners
    // in vertex order, so a wrong winding fails as well as a wrong place.
    const char *m_pName;
    LwUInt32 m_uFlags;
    LwV3d m_Position;
    LwV2d m_Size;
    float m_fRotation;
    LwMatrix m_Matrix;
    LwV2d m_ConstantSize;
    LwV2d m_Center;
    float m_fConstantRotation;
    LwV3d m_aWant[4];
};

// The position steps read only right, up and pos, so the at axis can be the same for all cases.
LwMatrix GENMatrix(LwV3d right, LwV3d up, LwV3d pos) {
    LwMatrix m = {};
    m.right = right;
    m.up = up;
    m.at = {0, 0, 1};
    m.pos = pos;
    return m;
}

TEST_F(LpPTankTest, EveryPositionVariantMatchesItsHandComputedQuad) {
    // S and R also serve in the loop below, both as tests on the case's flags and as the kind of
    // data to fill.
    constexpr LwUInt32 P = lpPTANKDFLAGPOSITION, S = lpPTANKDFLAGSIZE, R = lpPTANKDFLAG2DROTATE,
                       C = lpPTANKDFLAGCNSCENTER, I = lpPTANKDFLAGINTERLEAVED;
    const LwMatrix none = {};
    // Half the axes are h = (1, 0, 0) and k = (0, 2, 0) around (1, 1, 1), so the matrix case
    // starts at c - k + h = (2, -1, 1). The centre (0.5, 0.25) first moves c to (2, 2, 1), which
    // gives (3, 0, 1).
    const LwMatrix M = GENMatrix({2, 0, 0}, {0, 4, 0}, {1, 1, 1});
    // Take rotation with particle size and centre: the quarter turn gives X = (0, -1, 0) and Y =
    // (-1, 0, 0), the size (2, 4) gives h = (0, -1, 0) and k = (-2, 0, 0), and the centre (1, 0)
    // moves c to (0, -1, 0). The first corner c - k - h is (2, 0, 0). The interleaved case repeats
    // the quad before it, since only the strides differ.
    const GENPositionCase aCases[] = {
        {"particle size", P | S, {1, 2, 3}, {0.5f, 2}, 0, none, {1, 1}, {0, 0}, 0,
         {{1.25f, 1, 3}, {0.75f, 1, 3}, {0.75f, 3, 3}, {1.25f, 3, 3}}},
        {"particle size, interleaved", P | S | I, {1, 2, 3}, {0.5f, 2}, 0, none, {1, 1}, {0, 0}, 0,
         {{1.25f, 1, 3}, {0.75f, 1, 3}, {0.75f, 3, 3}, {1.25f, 3, 3}}},
        {"constant size", P, {0, 0, 0}, {0, 0}, 0, none, {2, 4}, {0, 0}, 0,
         {{1, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {1, 2, 0}}},
        {"constant size, centre", P | C, {0, 0, 0}, {0, 0}, 0, none, {2, 4}, {1, 0.5f}, 0,
         {{0, -1.5f, 0}, {-2, -1.5f, 0}, {-2, 2.5f, 0}, {0, 2.5f, 0}}},
        {"particle size, centre", P | S | C, {0, 0, 0}, {2, 2}, 0, none, {1, 1}, {1, 0}, 0,
         {{0, -1, 0}, {-2, -1, 0}, {-2, 1, 0}, {0, 1, 0}}},
        {"rotation, constant size", P | R, {0, 0, 0}, {0, 0}, c_fGENHalfPi, none, {2, 2}, {0, 0}, 0,
         {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}},
        {"rotation, constant size, centre", P | R | C, {0, 0, 0}, {0, 0}, c_fGENHalfPi, none, {2, 2}, {1, 0}, 0,
         {{1, 0, 0}, {1, -2, 0}, {-1, -2, 0}, {-1, 0, 0}}},
        {"rotation, particle size", P | R | S, {0, 0, 0}, {2, 4}, c_fGENHalfPi, none, {1, 1}, {0, 0}, 0,
         {{2, 1, 0}, {2, -1, 0}, {-2, -1, 0}, {-2, 1, 0}}},
        {"rotation, particle size, centre", P | R | S | C, {0, 0, 0}, {2, 4}, c_fGENHalfPi, none, {1, 1}, {1, 0}, 0,
         {{2, 0, 0}, {2, -2, 0}, {-2, -2, 0}, {-2, 0, 0}}},
        {"constant rotation", P | lpPTANKDFLAGCNS2DROTATE, {0, 0, 0}, {0, 0}, 0, none, {2, 2}, {0, 0}, c_fGENHalfPi,
         {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}},
        {"matrix", lpPTANKDFLAGMATRIX, {0, 0, 0}, {0, 0}, 0, M, {1, 1}, {0, 0}, 0,
         {{2, -1, 1}, {0, -1, 1}, {0, 3, 1}, {2, 3, 1}}},
        {"matrix, centre", lpPTANKDFLAGMATRIX | C, {0, 0, 0}, {0, 0}, 0, M, {1, 1}, {0.5f, 0.25f}, 0,
         {{3, 0, 1}, {1, 0, 1}, {1, 4, 1}, {3, 4, 1}}},
        {"constant matrix", P | lpPTANKDFLAGCNSMATRIX, {0, 0, 0}, {0, 0}, 0,
         GENMatrix({0, 0, 1}, {0, 1, 0}, {0, 0, 0}), {2, 2}, {0, 0}, 0,
         {{0, -1, -1}, {0, -1, 1}, {0, 1, 1}, {0, 1, -1}}},
    };
    for (const GENPositionCase &c : aCases) {
        SCOPED_TRACE(c.m_pName);
        LpAtomic *pTank = LpPTankAtomicCreate(2, c.m_uFlags, 0);
        ASSERT_NE(pTank, nullptr);
        // A tank with per-particle matrices takes its places from them, and these cases ask for no
        // separate positions.
        if (c.m_uFlags & lpPTANKDFLAGMATRIX) {
            LpPTankFill(pTank, lpPTANKDFLAGMATRIX, std::vector<LwMatrix>{c.m_Matrix});
        } else {
            LpPTankFill(pTank, lpPTANKDFLAGPOSITION, std::vector<LwV3d>{c.m_Position});
        }
        if (c.m_uFlags & S) {
            LpPTankFill(pTank, S, std::vector<LwV2d>{c.m_Size});
        }
        if (c.m_uFlags & R) {
            LpPTankFill(pTank, R, std::vector<float>{c.m_fRotation});
        }
        // All constants are set even where the flags do not use them. Most cases pass a zero
        // constant matrix, which would collapse the quad to a point if setup read it without its
        // flag.
        LpPTankAtomicSetConstantSize(pTank, &c.m_ConstantSize);
        LpPTankAtomicSetConstantCenter(pTank, &c.m_Center);
        LpPTankAtomicSetConstantRotate(pTank, c.m_fConstantRotation);
        LpPTankAtomicSetConstantMatrix(pTank, &c.m_Matrix);
        LpPTankAtomicSetActiveParticlesCount(pTank, 1);
        LpAtomicRender(pTank);
        for (int v = 0; v < 4; ++v) {
            LpPTankExpectV3(LpPTankTestPositions(pTank)[v], c.m_aWant[v], "vertex " + std::to_string(v));
        }
        LpPTankAtomicDestroy(pTank);
    }
}

// The other position tests run without a camera and see identity axes; this one proves that the
// axes come from the frame of the current camera.
TEST_F(LpPTankTest, BillboardsFaceTheCameraBeingUpdated) {
    // The camera's frame turned a quarter about z: right (0, 1, 0), up (-1, 0, 0).
    LwFrame *pFrame = LwFrameCreate();
    const LwV3d z = {0, 0, 1};
    LwFrameRotate(pFrame, &z, 90.0f, lwCOMBINEREPLACE);
    LwCamera *pCamera = LwCameraSetFrame(LwCameraCreate(), pFrame);
    LpAtomic *pTank = LpPTankAtomicCreate(1, lpPTANKDFLAGPOSITION, 0);
    LpPTankFill(pTank, lpPTANKDFLAGPOSITION, std::vector<LwV3d>{{0, 0, 0}});
    // With a size of 2 the half axes are R and U themselves, which keeps the corners whole
    // numbers.
    const LwV2d size = {2, 2};
    LpPTankAtomicSetConstantSize(pTank, &size);
    LpPTankAtomicSetActiveParticlesCount(pTank, 1);
    // The render has to happen between the begin and the end of the update, because setup asks for
    // the current camera.
    ASSERT_EQ(LwCameraBeginUpdate(pCamera), pCamera);
    LpAtomicRender(pTank);
    LwCameraEndUpdate(pCamera);
    // R = (0, -1, 0), U = (-1, 0, 0): c - R - U first.
    LpPTankExpectV3(LpPTankTestPositions(pTank)[0], {1, 1, 0}, "vertex 0");
    // The second corner is c - U + R = (1, 0, 0) + (0, -1, 0), and the third is c + U + R = (-1,
    // -1, 0).
    LpPTankExpectV3(LpPTankTestPositions(pTank)[1], {1, -1, 0}, "vertex 1");
    LpPTankExpectV3(LpPTankTestPositions(pTank)[2], {-1, -1, 0}, "vertex 2");
    LpPTankAtomicDestroy(pTank);
    LwCameraDestroy(pCamera);
    LwFrameDestroy(pFrame);
}

// Each source entry is distinct, so a swapped or repeated vertex shows up in the comparison.
TEST_F(LpPTankTest, TextureCoordinateAndColourStepsMapTheirSources) {
    // The constant-pairs case uses just the first two entries, a = (0.1, 0.2) and b = (0.3, 0.4),
    // and expects (0.1, 0.4) at vertex 0. The cases with four pairs expect the entries unchanged
    // and in order.
    const LwTexCoords aPairs[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    const LwRGBA aColors[4] = {{10, 0, 0, 1}, {20, 0, 0, 2}, {30, 0, 0, 3}, {40, 0, 0, 4}};
    struct Case {
        const char *m_pName;
        LwUInt32 m_uFlags;
        LwTexCoords m_aUV[4];
        LwUInt8 m_aRed[4];
    };
    const Case aCases[] = {
        {"constant pairs, constant colour", lpPTANKDFLAGCNSVTX2TEXCOORDS,
         {{0.1f, 0.4f}, {0.3f, 0.4f}, {0.3f, 0.2f}, {0.1f, 0.2f}}, {10, 10, 10, 10}},
        {"four constant pairs, constant vertex colours", lpPTANKDFLAGCNSVTX4TEXCOORDS | lpPTANKDFLAGCNSVTXCOLOR,
         {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}, {10, 20, 30, 40}},
        {"four pairs, vertex colours", lpPTANKDFLAGVTX4TEXCOORDS | lpPTANKDFLAGVTXCOLOR,
         {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}, {10, 20, 30, 40}},
    };
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.m_pName);
        LpAtomic *pTank = LpPTankAtomicCreate(2, lpPTANKDFLAGPOSITION | c.m_uFlags, 0);
        // Sets every constant regardless of the case, so the result depends on the step chosen
        // from the flags. The first case has no colour flag and falls back to the single constant
        // colour, red 10 on all vertices.
        LpPTankAtomicSetConstantColor(pTank, &aColors[0]);
        LpPTankAtomicSetConstantVtxColor(pTank, aColors);
        LpPTankAtomicSetConstantVtx4TexCoords(pTank, aPairs);
        if (c.m_uFlags & lpPTANKDFLAGVTX4TEXCOORDS) {
            LpPTankPiece uv, colors;
            ASSERT_TRUE(LpPTankAtomicLock(pTank, &uv, lpPTANKDFLAGVTX4TEXCOORDS, lpPTANKLOCKFORWRITE));
            ASSERT_TRUE(LpPTankAtomicLock(pTank, &colors, lpPTANKDFLAGVTXCOLOR, lpPTANKLOCKFORWRITE));
            for (int i = 0; i < 2; ++i) {
                // One stride covers a whole block of four entries, so a single copy per particle
                // fills all its vertices.
                std::memcpy(static_cast<LwUInt8 *>(uv.data) + i * uv.stride, aPairs, sizeof aPairs);
                std::memcpy(static_cast<LwUInt8 *>(colors.data) + i * colors.stride, aColors, sizeof aColors);
            }
        }
        LpPTankAtomicSetActiveParticlesCount(pTank, 1);
        LpAtomicRender(pTank);
        const LpGeometry *g = pTank->geometry;
        for (int i = 0; i < 2; ++i) {  // all maxCount on the first render
            for (int v = 0; v < 4; ++v) {
                EXPECT_FLOAT_EQ(g->texCoords[0][4 * i + v].u, c.m_aUV[v].u) << v;
                EXPECT_FLOAT_EQ(g->texCoords[0][4 * i + v].v, c.m_aUV[v].v) << v;
                EXPECT_EQ(g->preLitColors[4 * i + v].red, c.m_aRed[v]) << v;
            }
        }
        LpPTankAtomicDestroy(pTank);
    }
    // Per-particle normals go to all four vertices.
    LpAtomic *pTank = LpPTankAtomicCreate(1, lpPTANKDFLAGPOSITION | lpPTANKDFLAGPRTNORMAL, 0);
    // Differs from the (1, 0, 0) written at creation, so a z of -1 can only come from the normal
    // step.
    LpPTankFill(pTank, lpPTANKDFLAGPRTNORMAL, std::vector<LwV3d>{{0, 0, -1}});
    LpPTankAtomicSetActiveParticlesCount(pTank, 1);
    LpAtomicRender(pTank);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(pTank->geometry->morphTargets[0].normals[v].z, -1.0f) << v;
    }
    LpPTankAtomicDestroy(pTank);
}

// The saved render callback of the test: the frame's world matrix it sees.
struct GENDraw {
    // Static members, because the saved callback is a plain function that receives just the atomic
    // and has no other place to leave its findings.
    static inline LwMatrix s_Seen = {};
    static inline std::vector<std::pair<LwInt32, LwInt32>> s_SetsBefore;
    static LpAtomic *Saved(LpAtomic *pAtomic) {
        s_Seen = LpAtomicGetFrame(pAtomic)->worldMatrix;
        // A copy of the list as it stands during the draw, so that later restores do not appear in
        // it.
        s_SetsBefore = LpPTankRenderStates::s_Sets;
        return pAtomic;
    }
};

TEST_F(LpPTankTest, BlendStatesAndAnIdentityWorldMatrixHoldOnlyDuringTheDraw) {
    LpPTankRenderStates states;
    LpAtomic *pTank = LpPTankAtomicCreate(1, lpPTANKDFLAGMATRIX, 0);
    LpPTankFill(pTank, lpPTANKDFLAGMATRIX, std::vector<LwMatrix>{GENMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 0})});
    LwFrame *pFrame = LwFrameCreate();
    const LwV3d move = {5, 6, 7};
    LwFrameTranslate(pFrame, &move, lwCOMBINEREPLACE);
    // Brings the world matrix up to date before the first render, so that the stored matrix
    // already holds the translation (5, 6, 7).
    LwFrameGetLTM(pFrame);
    LpAtomicSetFrame(pTank, pFrame);
    // Replaces the real draw by the recorder, which sits where the render callback calls out
    // between setting and restoring the states.
    _lpPTankAtomicRecord(pTank)->savedRenderCallBack = GENDraw::Saved;
    LpPTankAtomicSetActiveParticlesCount(pTank, 1);
    LpPTankAtomicSetBlendModes(pTank, 2, 9);
    // The values found before the draw, source 5 and destination 6, differ from the tank's own 2
    // and 9, so a restore cannot be mistaken for a set.
    LpPTankRenderStates::s_Values = {{lwRENDERSTATESRCBLEND, 5}, {lwRENDERSTATEDESTBLEND, 6}};

    // Vertex alpha off: the states are neither set nor restored; the true matrix draws.
    LpPTankAtomicSetVertexAlpha(pTank, 0);
    LpAtomicRender(pTank);
    EXPECT_TRUE(LpPTankRenderStates::s_Sets.empty());
    // The draw still took place, and with the frame's own translation.
    EXPECT_EQ(GENDraw::s_Seen.pos.x, 5.0f);

    LpPTankAtomicSetVertexAlpha(pTank, 1);
    LpAtomicRender(pTank);
    // Order matters in this comparison: the callback sets the destination first and the source
    // second.
    const std::vector<std::pair<LwInt32, LwInt32>> setsDuring = {{lwRENDERSTATEDESTBLEND, 9},
                                                                  {lwRENDERSTATESRCBLEND, 2}};
    EXPECT_EQ(GENDraw::s_SetsBefore, setsDuring);
    std::vector<std::pair<LwInt32, LwInt32>> all = setsDuring;
    // The restores follow in the same order with the values read beforehand, which makes four sets
    // in total.
    all.push_back({lwRENDERSTATEDESTBLEND, 6});
    all.push_back({lwRENDERSTATESRCBLEND, 5});
    EXPECT_EQ(LpPTankRenderStates::s_Sets, all);
    // The per-particle matrix already places the quad, so the translation of 5 must be gone while
    // drawing.
    EXPECT_EQ(GENDraw::s_Seen.pos.x, 0.0f);
    EXPECT_EQ(GENDraw::s_Seen.right.x, 1.0f);
    // Masking first means that every bit of the mask has to be set, while the other flag bits are
    // free.
    EXPECT_EQ(GENDraw::s_Seen.flags & 0x20003u, 0x20003u);
    const LwMatrix *pAfter = LwFrameGetLTM(pFrame);
    // After the render the frame must report its true place again, or later users of it would see
    // the identity.
    EXPECT_EQ(pAfter->pos.x, 5.0f);
    EXPECT_EQ(pAfter->pos.z, 7.0f);
    LpPTankAtomicDestroy(pTank);
    LwFrameDestroy(pFrame);
}

}  // namespace
