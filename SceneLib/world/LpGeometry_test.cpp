/*
 * Exercises the geometry object of the world plugin: creation, morph targets, locking, transforms,
 * sorting by material, and its stream chunk. Most stream tests follow one path: build a geometry,
 * unlock it so that it has meshes, write it to a byte vector, read that back, and compare fields
 * or whole chunks. Malformed input is made by overwriting single words of a valid chunk, so the
 * offsets in the tests depend on the exact layout of the structure. The tests share the engine's
 * last error and the counters of the test memory host, so an error must be taken before the step
 * whose own error is checked.
 */
#include "SceneLib/world/LpGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/world/LpTestGeometry.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// Gives each test a freshly opened and started engine. The world plugin is attached before the
// engine opens, and a failed assertion here keeps the test body from running.
struct LpGeometryTest : ::testing::Test {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    void SetUp() override {
        ASSERT_TRUE(LpWorldPluginAttach());
        ASSERT_TRUE(m_engine.Open() && m_engine.Start());
        // Discards any error left by start-up, so the first error a test takes is one it caused
        // itself.
        LwTakeErrorCode();
    }
};

// Copies the word out with memcpy, so the offset needs no alignment. There is no bounds check: uAt
// + 4 must not pass the end of the bytes.
LwUInt32 WordGeometry(const Bytes &bytes, size_t uAt) {
    LwUInt32 u;
    std::memcpy(&u, &bytes[uAt], 4);
    return u;
}

// Overwrites four bytes in place. The length and the sizes held in the chunk headers stay as they
// were, so a patch changes one value and nothing around it.
void SetWordGeometry(Bytes &bytes, size_t uAt, LwUInt32 u) { std::memcpy(&bytes[uAt], &u, 4); }

// Where the structure's payload begins in a written geometry chunk.
constexpr size_t kStruct = 24;

// The bytes come back empty when the writer refuses the geometry; tests check emptiness for that.
// A written chunk starts with two headers of 12 bytes, the geometry's and its structure's, which
// gives the payload offset 24.
Bytes Chunk(const LpGeometry *pGeometry) {
    return Written([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); });
}

// Returns null when the reader refuses the chunk. Otherwise the caller owns the geometry and has
// to destroy it.
LpGeometry *ReadGeometryChunk(const Bytes &bytes) { return LwTestReadChunk(bytes, lpID_GEOMETRY, LpGeometryStreamRead); }

// Vertices on a line (x = index), triangles given as (v0, v1, v2, material).
LpGeometry *Made(LwInt32 iVertices, const std::vector<std::array<LwUInt16, 4>> &triangles, int iMaterials,
                 LwUInt32 uFormat = 0) {
    // The format must not name GeometryNative: such a geometry has neither triangles nor
    // positions, and the loops below write to both. The result has no mesh header until the test
    // unlocks it.
    LpGeometry *pGeometry = LpGeometryCreate(iVertices, LwInt32(triangles.size()), uFormat);
    if (!pGeometry) {
        return nullptr;
    }
    LpTestGeometryAddMaterials(pGeometry, iMaterials);
    for (size_t t = 0; t < triangles.size(); ++t) {
        LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[t], triangles[t][0], triangles[t][1],
                                           triangles[t][2]);
        // The index is stored as given, without a check against iMaterials, so a test can pass
        // 0xFFFF for a triangle without material.
        pGeometry->triangles[t].materialIndex = triangles[t][3];
    }
    for (LwInt32 v = 0; v < iVertices; ++v) {
        pGeometry->morphTargets[0].vertexPositions[v] = LwV3d{float(v), 0.0f, 0.0f};
    }
    return pGeometry;
}

// Refusals come first, then the largest vertex count, then how the format word decides the
// coordinate sets and the flags that are kept.
TEST_F(LpGeometryTest, CreationCountsSetsAndRefusals) {
    EXPECT_EQ(geometryModule, 1);  // the module keeps only its count of open instances
    // One vertex more than the largest count accepted, 65535, which is created further down. This
    // refusal reports the world plugin's own error code, not one of the engine's.
    EXPECT_EQ(LpGeometryCreate(65536, 1, 0), nullptr);
    LwError error;
    LwErrorGet(&error);
    EXPECT_EQ(error.m_iPluginID, lpWORLDPLUGINID);
    EXPECT_EQ(error.m_iErrorCode, lpWORLDERRORTOOMANYVERTICES);
    // Negative counts are refused without setting an error: the code taken after both is still
    // E_LW_NOERROR.
    EXPECT_EQ(LpGeometryCreate(-1, 1, 0), nullptr);
    EXPECT_EQ(LpGeometryCreate(3, -1, 0), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    EXPECT_EQ(LpGeometryCreate(3, 1, 0x00090000), nullptr);  // nine sets against eight pointers
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);

    LpGeometry *pLarge = LpGeometryCreate(65535, 1, 0);
    ASSERT_NE(pLarge, nullptr);
    EXPECT_EQ(pLarge->morphTargetCount, 1);
    // A new triangle starts with material index 0xFFFF, which means no material. Unlocking refuses
    // such a triangle as soon as the geometry has a material list.
    EXPECT_EQ(pLarge->triangles[0].materialIndex, 0xFFFF);
    EXPECT_EQ(pLarge->meshHeader, nullptr);
    LpGeometryDestroy(pLarge);

    struct Case {
        LwUInt32 m_uFormat;
        LwInt32 m_iSets;
        LwInt32 m_iFlags;
    };
    // A set count given from bit 16 up wins over the textured flags, and the flag is then made to
    // agree with it: 0x00030000 gives three sets and GeometryTextured2, while a count of 1 beside
    // GeometryTextured2 gives one set and GeometryTextured. Without a count the flag decides, one
    // set or two. The bit 0x04000000 passes through unchanged.
    for (const Case &test : {Case{0x00030000, 3, GeometryTextured2}, Case{GeometryTextured, 1, GeometryTextured},
                             Case{GeometryTextured2, 2, GeometryTextured2},
                             Case{0x00010000 | GeometryTextured2 | GeometryPrelit | 0x04000000, 1,
                                  GeometryTextured | GeometryPrelit | 0x04000000}}) {
        LpGeometry *pGeometry = Made(3, {{0, 1, 2, 0}}, 1, test.m_uFormat);
        ASSERT_NE(pGeometry, nullptr);
        EXPECT_EQ(pGeometry->texCoordSetCount, test.m_iSets);
        EXPECT_EQ(pGeometry->flags, test.m_iFlags);
        // The getter counts sets from 1, while the texCoords array filled below counts from 0. All
        // eight pointers are tried, and those past the set count must be null.
        for (LwInt32 s = 1; s <= 8; ++s) {
            EXPECT_EQ(LpGeometryGetVertexTexCoords(pGeometry, s) != nullptr, s <= test.m_iSets);
        }
        for (LwInt32 s = 0; s < test.m_iSets; ++s) {
            for (LwInt32 v = 0; v < 3; ++v) {
                pGeometry->texCoords[s][v] = LwTexCoords{float(s), float(v)};
            }
        }
        if (pGeometry->preLitColors) {
            // Three vertices at four bytes of colour each make the 12 bytes.
            std::memset(pGeometry->preLitColors, 7, 12);
        }
        ASSERT_TRUE(LpGeometryUnlock(pGeometry));
        const Bytes chunk = Chunk(pGeometry);
        // The first word of the structure joins the flags with the set count shifted up by 16, the
        // same form that creation accepts.
        EXPECT_EQ(WordGeometry(chunk, kStruct), LwUInt32(test.m_iFlags) | (LwUInt32(test.m_iSets) << 16));
        // The reported stream size leaves out the chunk's own header of 12 bytes.
        EXPECT_EQ(chunk.size(), 12 + LpGeometryStreamGetSize(pGeometry));
        LpGeometry *pRead = ReadGeometryChunk(chunk);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->texCoordSetCount, test.m_iSets);
        EXPECT_EQ(pRead->flags, test.m_iFlags);
        // Comparing whole chunks also covers the fields that no expectation names.
        EXPECT_EQ(Chunk(pRead), chunk);
        LpGeometryDestroy(pRead);
        LpGeometryDestroy(pGeometry);
    }
}

// Opens its own engine instead of using the fixture, because the geometry plugin has to be
// registered before Open, and the fixture has already opened the engine when a test body begins.
TEST(LpGeometryPluginTest, ConstructorFailureReleasesTheGeometry) {
    LwTestEngine engine{lwENGINEFLAG_FREELISTSOFF, false};
    ASSERT_TRUE(LpWorldPluginAttach());
    // Static, so that the constructor below can read it without capturing: only a lambda without
    // captures converts to a plain function pointer.
    static bool s_bRefuse = false;
    ASSERT_GE(LpGeometryRegisterPlugin(
                  4, 0xF3, [](void *p, LwInt32, LwInt32) { return s_bRefuse ? nullptr : p; }, nullptr, nullptr),
              0);
    ASSERT_TRUE(engine.Open() && engine.Start());
    const size_t uLive = LwTestMemory::s_Live.size();
    s_bRefuse = true;
    EXPECT_EQ(LpGeometryCreate(3, 1, GeometryPrelit), nullptr);
    // A null from the plugin constructor makes the whole creation fail, and every block allocated
    // on the way must have been released by then.
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    s_bRefuse = false;
    // With the constructor accepting again, the same call succeeds, so the earlier refusal left
    // nothing behind that blocks a new geometry.
    LpGeometry *pGeometry = LpGeometryCreate(3, 1, GeometryPrelit);
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_TRUE(LpGeometryValidatePlugins(pGeometry));
    LpGeometryDestroy(pGeometry);
}

// Follows the data of single targets by value while the array around them grows and shrinks, then
// makes an allocation fail in the middle of an add.
TEST_F(LpGeometryTest, MorphTargetsKeepTheirDataWhenAddedAndRemoved) {
    LpGeometry *pGeometry = LpGeometryCreate(4, 0, GeometryNormals);
    LpMorphTarget *pFirst = &pGeometry->morphTargets[0];
    for (LwInt32 v = 0; v < 4; ++v) {
        pFirst->vertexPositions[v] = LwV3d{float(v), 1.0f, 2.0f};
        pFirst->normals[v] = LwV3d{0.0f, float(v), 0.0f};
    }
    pFirst->boundingSphere = LwSphere{{1, 2, 3}, 4};
    // Returns the index of the first target added: 1, as one existed before. Adding allocates
    // memory, so the targets are fetched again by index afterwards instead of through pFirst.
    EXPECT_EQ(LpGeometryAddMorphTargets(pGeometry, 2), 1);
    ASSERT_EQ(LpGeometryGetNumMorphTargets(pGeometry), 3);
    for (LwInt32 m = 0; m < 3; ++m) {
        LpMorphTarget *pTarget = LpGeometryGetMorphTarget(pGeometry, m);
        EXPECT_EQ(pTarget->ownerGeometry, pGeometry);
        ASSERT_NE(pTarget->vertexPositions, nullptr);
        ASSERT_NE(pTarget->normals, nullptr);
        for (LwInt32 v = 0; v < 4; ++v) {
            // Target 0 keeps its z of 2, and the others get 10 * m + v, so a value tells which
            // target it came from: vertex 3 of target 2 holds 23.
            pTarget->vertexPositions[v].z = m == 0 ? pTarget->vertexPositions[v].z : float(10 * m + v);
        }
    }
    const LpMorphTarget *pKept = LpGeometryGetMorphTarget(pGeometry, 0);
    EXPECT_EQ(pKept->boundingSphere.radius, 4.0f);
    // An added target starts with an empty sphere; it does not take over the one set on target 0.
    EXPECT_EQ(pGeometry->morphTargets[1].boundingSphere.radius, 0.0f);
    for (LwInt32 v = 0; v < 4; ++v) {
        EXPECT_EQ(pKept->vertexPositions[v].x, float(v));
        EXPECT_EQ(pKept->vertexPositions[v].z, 2.0f);
        EXPECT_EQ(pKept->normals[v].y, float(v));
    }
    ASSERT_EQ(LpGeometryRemoveMorphTarget(pGeometry, 1), pGeometry);
    ASSERT_EQ(pGeometry->morphTargetCount, 2);
    // Removing target 1 moves target 2 down into its place, and its data comes along: the 23 is
    // now found at index 1.
    EXPECT_EQ(pGeometry->morphTargets[1].vertexPositions[3].z, 23.0f);
    EXPECT_EQ(pGeometry->morphTargets[0].normals[3].y, 3.0f);
    // Two targets remain, so index 2 is one past the end and is refused.
    EXPECT_EQ(LpGeometryRemoveMorphTarget(pGeometry, 2), nullptr);
    EXPECT_TRUE(LpGeometryRemoveMorphTarget(pGeometry, 0));
    EXPECT_EQ(LpGeometryRemoveMorphTarget(pGeometry, 0), nullptr);  // the last one stays
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
    EXPECT_EQ(pGeometry->morphTargets[0].vertexPositions[3].z, 23.0f);

    // Makes the very next allocation fail. The setting has to go back to 0 right after the call,
    // or it would stay armed for the allocations that follow.
    LwTestMemory::s_iFailAt = LwTestMemory::s_iCount + 1;
    EXPECT_EQ(LpGeometryAddMorphTarget(pGeometry), -1);
    LwTestMemory::s_iFailAt = 0;
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOMEM);
    // A failed add leaves the geometry as it was, still with its one target.
    EXPECT_EQ(pGeometry->morphTargetCount, 1);
    LpGeometryDestroy(pGeometry);

    // A native geometry keeps no vertex arrays in its targets, even when its format names normals.
    LpGeometry *pNative = LpGeometryCreate(4, 0, GeometryNative | GeometryNormals);
    EXPECT_EQ(LpGeometryAddMorphTarget(pNative), 1);
    EXPECT_EQ(pNative->morphTargets[1].vertexPositions, nullptr);
    EXPECT_EQ(pNative->morphTargets[1].normals, nullptr);
    LpGeometryDestroy(pNative);
}

// The flags may be set to any word after creation: the morph targets keep the
// layout their block was made with, and the writer either writes a chunk that
// reads back or refuses, never one shorter than its header or through null.
TEST_F(LpGeometryTest, FlagsSetAfterCreationChangeNeitherLayoutNorChunk) {
    // m_uCreate is the format at creation. m_iToggle is applied later by exclusive or, so it sets
    // a clear bit and clears a set one. m_bWrites tells whether the writer is expected to produce
    // a chunk.
    struct Case {
        const char *m_pName;
        LwUInt32 m_uCreate;
        LwInt32 m_iToggle;
        bool m_bWrites;
    };
    // The two refused cases are those whose new flags promise arrays that creation never made: the
    // colours, or the triangles and positions that a native geometry goes without.
    const Case aCases[] = {
        {"normals named", 0, GeometryNormals, true},
        {"normals dropped", GeometryNormals, GeometryNormals, true},
        {"colours named", 0, GeometryPrelit, false},
        {"native bit set", GeometryTextured, GeometryNative, true},
        {"native bit cleared", GeometryNative | GeometryTextured, GeometryNative, false},
    };
    for (const Case &test : aCases) {
        SCOPED_TRACE(test.m_pName);
        LpGeometry *pGeometry = LpGeometryCreate(3, 1, test.m_uCreate);
        ASSERT_NE(pGeometry, nullptr);
        LpTestGeometryAddMaterials(pGeometry, 1);
        if (pGeometry->triangles) {
            pGeometry->triangles[0] = LpGeometryTriangle{{0, 1, 2}, 0};
        }
        ASSERT_EQ(LpGeometryAddMorphTargets(pGeometry, 1), 1);
        // Noted before the flags change. What creation laid out, and not the later flags, is the
        // measure for the checks further down.
        const bool bPositions = pGeometry->morphTargets[1].vertexPositions != nullptr;
        const bool bNormals = pGeometry->morphTargets[1].normals != nullptr;
        for (LwInt32 m = 0; m < 2 && bPositions; ++m) {
            for (LwInt32 v = 0; v < 3; ++v) {
                pGeometry->morphTargets[m].vertexPositions[v] = LwV3d{float(10 * m + v), 0.0f, 0.0f};
                if (bNormals) {
                    pGeometry->morphTargets[m].normals[v] = LwV3d{0.0f, float(20 * m + v), 0.0f};
                }
            }
        }
        // From here on the flags disagree with the layout. The add and the remove that follow must
        // still move the targets by the layout they were made with.
        LpGeometrySetFlags(pGeometry, LpGeometryGetFlags(pGeometry) ^ test.m_iToggle);
        ASSERT_EQ(LpGeometryAddMorphTargets(pGeometry, 1), 2);
        ASSERT_EQ(LpGeometryRemoveMorphTarget(pGeometry, 0), pGeometry);
        // The former target 1, moved down by the removal, so its x values are 10, 11, 12 and its
        // normals' y values 20, 21, 22.
        const LpMorphTarget &kept = pGeometry->morphTargets[0];
        EXPECT_EQ(kept.vertexPositions != nullptr, bPositions);
        EXPECT_EQ(kept.normals != nullptr, bNormals);
        for (LwInt32 v = 0; v < 3 && bPositions; ++v) {
            EXPECT_EQ(kept.vertexPositions[v].x, float(10 + v));
            EXPECT_EQ(pGeometry->morphTargets[1].ownerGeometry, pGeometry);
            if (bNormals) {
                EXPECT_EQ(kept.normals[v].y, float(20 + v));
            }
        }
        ASSERT_TRUE(LpGeometryUnlock(pGeometry));
        // Clears whatever the steps before raised, so that the code taken below is the writer's.
        LwTakeErrorCode();
        const Bytes chunk = Chunk(pGeometry);
        if (test.m_bWrites) {
            EXPECT_EQ(chunk.size(), size_t(LpGeometryStreamGetSize(pGeometry)) + 12);
            LpGeometry *pRead = ReadGeometryChunk(chunk);
            EXPECT_NE(pRead, nullptr);
            if (pRead) {
                LpGeometryDestroy(pRead);
            }
        } else {
            EXPECT_TRUE(chunk.empty());
            EXPECT_EQ(LwTakeErrorCode(), E_LW_BADPARAM);
        }
        LpGeometryDestroy(pGeometry);
    }
}

// The mesh header is derived from the triangles' materials. Locking the polygons drops it, and
// unlocking builds it again only when it is gone.
TEST_F(LpGeometryTest, LockingDropsTheMeshHeaderAndUnlockingRebuildsIt) {
    LpGeometry *pGeometry = Made(4, {{0, 1, 2, 0}, {1, 2, 3, 1}}, 2);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    ASSERT_NE(pGeometry->meshHeader, nullptr);
    EXPECT_EQ(pGeometry->meshHeader->meshCount, 2);
    EXPECT_EQ(pGeometry->lockFlags, 0);
    // Neither of these bits is the polygon lock, so the header survives, and both bits stay
    // recorded in the lock flags.
    LpGeometryLock(pGeometry, GeometryLockVertices | 0x0800);
    EXPECT_NE(pGeometry->meshHeader, nullptr);
    pGeometry->triangles[1].materialIndex = 0;
    LpGeometryUnlock(pGeometry);  // a header exists: the change does not reach the meshes
    EXPECT_EQ(pGeometry->meshHeader->meshCount, 2);
    LpGeometryLock(pGeometry, GeometryLockPolygons);
    EXPECT_EQ(pGeometry->meshHeader, nullptr);
    // Lock flags add up over successive calls.
    EXPECT_EQ(pGeometry->lockFlags, GeometryLockVertices | 0x0800 | GeometryLockPolygons);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    // Both triangles now use material 0, so the rebuilt header holds a single mesh.
    EXPECT_EQ(pGeometry->meshHeader->meshCount, 1);
    // Unlocking rebuilt the header but did not clear the lock flags; they cannot be used to tell
    // whether a geometry is unlocked.
    EXPECT_EQ(pGeometry->lockFlags, GeometryLockVertices | 0x0800 | GeometryLockPolygons);

    LpGeometryLock(pGeometry, GeometryLockPolygons);
    pGeometry->triangles[0].materialIndex = 0xFFFF;
    // A failed unlock returns null and leaves the geometry without a mesh header, though it can be
    // repaired and unlocked again, as done below.
    EXPECT_EQ(LpGeometryUnlock(pGeometry), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(),
                 "All triangles in a geometry must have materials assigned to unlock the geometry");
    EXPECT_EQ(pGeometry->meshHeader, nullptr);
    // Setting a material by pointer stores its index in the geometry's list, here 1. The triangles
    // then use materials 1 and 0, hence two meshes again.
    LpGeometryTriangleSetMaterial(pGeometry, &pGeometry->triangles[0], pGeometry->materialList.materials[1]);
    EXPECT_EQ(pGeometry->triangles[0].materialIndex, 1);
    EXPECT_EQ(LpGeometryTriangleGetMaterial(pGeometry, &pGeometry->triangles[0]), pGeometry->materialList.materials[1]);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    EXPECT_EQ(pGeometry->meshHeader->meshCount, 2);
    LpGeometryDestroy(pGeometry);

    LpGeometry *pBare = Made(3, {{0, 1, 2, 0xFFFF}}, 0);  // no materials: the message, an empty header
    ASSERT_TRUE(LpGeometryUnlock(pBare));
    EXPECT_EQ(pBare->meshHeader->meshCount, 0);
    LpGeometryDestroy(pBare);
}

// With vertices at x = 0 and x = 2 the centre is 1, and the radius comes out slightly above the
// exact 1.
TEST_F(LpGeometryTest, BoundingSpheresAndTransforms) {
    LpGeometry *pGeometry = Made(2, {}, 0);
    pGeometry->morphTargets[0].vertexPositions[1] = LwV3d{2.0f, 0.0f, 0.0f};
    LwSphere sphere;
    LpMorphTargetCalcBoundingSphere(&pGeometry->morphTargets[0], &sphere);
    EXPECT_EQ(sphere.center.x, 1.0f);
    EXPECT_EQ(sphere.center.y, 0.0f);
    EXPECT_EQ(sphere.center.z, 0.0f);
    EXPECT_FLOAT_EQ(sphere.radius, 1.001f);

    LwMatrixTag matrix;
    LwMatrixSetIdentity(&matrix);
    matrix.pos = LwV3d{0.0f, 5.0f, 0.0f};
    // The position just written makes the matrix something other than the identity, so the flags
    // set by LwMatrixSetIdentity must not stay.
    matrix.flags = 0;
    ASSERT_EQ(LpGeometryTransform(pGeometry, &matrix), pGeometry);
    EXPECT_EQ(pGeometry->morphTargets[0].vertexPositions[1].y, 5.0f);
    // The transform moves the vertices and recomputes the stored sphere, which creation had not
    // filled from these positions.
    EXPECT_EQ(pGeometry->morphTargets[0].boundingSphere.center.y, 5.0f);
    // Both lock bits are left set, even though this geometry has no normals. The polygon bit is
    // not among them, as the triangles do not change.
    EXPECT_EQ(pGeometry->lockFlags, GeometryLockVertices | GeometryLockNormals);
    LpGeometryDestroy(pGeometry);

    // A space geometry takes its radius exactly as given and already has a mesh header, without an
    // unlock by the caller.
    LpGeometry *pSpace = LpGeometryCreateSpace(3.0f);
    ASSERT_NE(pSpace, nullptr);
    EXPECT_EQ(pSpace->morphTargets[0].boundingSphere.radius, 3.0f);
    EXPECT_NE(pSpace->meshHeader, nullptr);
    LpGeometryDestroy(pSpace);
}

// Each word packs two 16-bit values, the first in the high half: v0 with v1, then v2 with the
// material. Vertices 1, 2, 3 and material 4 give 0x00010002 and 0x00030004. The triangles start 16
// bytes into the structure, after its four leading words.
TEST_F(LpGeometryTest, TrianglesAreStoredAsTwoWords) {
    LpGeometry *pGeometry = Made(4, {{1, 2, 3, 4}}, 5);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    const Bytes chunk = Chunk(pGeometry);
    EXPECT_EQ(WordGeometry(chunk, kStruct + 16), 0x00010002u);
    EXPECT_EQ(WordGeometry(chunk, kStruct + 20), 0x00030004u);
    LpGeometry *pRead = ReadGeometryChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    LwUInt16 a, b, c;
    LpGeometryTriangleGetVertexIndices(pRead, &pRead->triangles[0], &a, &b, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(pRead->triangles[0].materialIndex, 4);
    EXPECT_EQ(pRead->materialList.count, 5);
    LpGeometryDestroy(pRead);
    LpGeometryDestroy(pGeometry);
}

TEST_F(LpGeometryTest, FullGeometryRewritesByteForByte) {
    LpGeometry *pGeometry = LpTestGeometryFull();
    ASSERT_NE(pGeometry, nullptr);
    const Bytes chunk = Chunk(pGeometry);
    ASSERT_EQ(chunk.size(), 12 + LpGeometryStreamGetSize(pGeometry));
    // The size field of the structure's header: 16 bytes of leading words, 28 of colours, 8 for
    // each of the 14 coordinate pairs and 3 triangles, and for each of two targets a record of 24
    // with 7 positions and 7 normals of 12. That is 16 + 28 + 136 + 384 = 564.
    EXPECT_EQ(WordGeometry(chunk, kStruct - 8), 16u + 4 * 7 + 8 * (2 * 7 + 3) + 2 * (24 + 2 * 12 * 7));
    LpGeometry *pRead = ReadGeometryChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->morphTargetCount, 2);
    EXPECT_EQ(pRead->morphTargets[1].vertexPositions[5].z, 5.0f);
    EXPECT_EQ(pRead->preLitColors[4].red, 4);
    EXPECT_NE(pRead->meshHeader, nullptr);
    // Only the low byte of the mesh flags is compared; the bits above it are left out of the
    // check.
    EXPECT_EQ(pRead->meshHeader->flags & 0xFF, pGeometry->meshHeader->flags & 0xFF);
    EXPECT_EQ(Chunk(pRead), chunk);
    LwInt32 iBytes = 0;
    LpGeometryChunkInfo info;
    LwTestReadChunk(chunk, lpID_GEOMETRY, [&](LwStream *s) { return _lpGeometryChunkInfoRead(s, &info, &iBytes); });
    EXPECT_EQ(info.numMorphTargets, 2);
    EXPECT_EQ(info.numVertices, 7);
    // The info reader counts the structure's payload plus its header of 12 bytes, not the whole
    // geometry chunk.
    EXPECT_EQ(iBytes, LwInt32(WordGeometry(chunk, kStruct - 8)) + 12);
    LpGeometryDestroy(pRead);
    LpGeometryDestroy(pGeometry);
}

TEST_F(LpGeometryTest, NativeGeometriesWriteNoVertexData) {
    LpGeometry *pGeometry = LpGeometryCreate(4, 2, GeometryNative | GeometryPrelit | GeometryNormals | GeometryTextured);
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_EQ(pGeometry->triangles, nullptr);
    EXPECT_EQ(pGeometry->morphTargets[0].vertexPositions, nullptr);
    LpGeometryAddMorphTarget(pGeometry);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    const Bytes chunk = Chunk(pGeometry);
    // Besides the four leading words only the two target records of 24 bytes are written, 64 bytes
    // in all; triangles, colours and coordinates are absent although the format names them.
    EXPECT_EQ(WordGeometry(chunk, kStruct - 8), 16u + 24 * 2);
    LpGeometry *pRead = ReadGeometryChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(Chunk(pRead), chunk);
    LpGeometryDestroy(pRead);
    LpGeometryDestroy(pGeometry);
}

TEST_F(LpGeometryTest, OverlappingMaterialRangesAreWrittenNeverAndReadWithAnError) {
    // Material 0 uses vertices 0 to 5, material 1 uses 3 to 8 of 9: 6 + 6 > 9.
    LpGeometry *pUnsorted = Made(9, {{0, 1, 5, 0}, {3, 7, 8, 1}}, 2);
    // Starts as true, so the false checked below must have been stored by the call.
    LwBool bSorted = 1;
    ASSERT_TRUE(LpGeometryIsCorrectlySorted(pUnsorted, &bSorted));
    EXPECT_FALSE(bSorted);
    // Overlapping ranges do not stop an unlock; it is the writer that refuses them.
    ASSERT_TRUE(LpGeometryUnlock(pUnsorted));
    EXPECT_TRUE(Chunk(pUnsorted).empty());
    EXPECT_EQ(LwTakeErrorCode(), E_LX_MESHES_RANGES_OVERLAP);
    LpTestGeometryAddMaterials(pUnsorted, 1);  // a material no triangle uses changes nothing
    ASSERT_TRUE(LpGeometryIsCorrectlySorted(pUnsorted, &bSorted));
    EXPECT_FALSE(bSorted);

    LpGeometry *pSorted = Made(9, {{0, 1, 5, 0}, {6, 7, 8, 1}}, 3);
    ASSERT_TRUE(LpGeometryIsCorrectlySorted(pSorted, &bSorted));
    EXPECT_TRUE(bSorted);
    LpGeometryLock(pSorted, GeometryLockPolygons);  // no mesh sub-chunk: the reader unlocks
    Bytes chunk = Chunk(pSorted);
    ASSERT_FALSE(chunk.empty());
    // Skips the four leading words and the first triangle, which lands on the first word of the
    // second triangle.
    const size_t uSecond = kStruct + 16 + 8;
    ASSERT_EQ(WordGeometry(chunk, uSecond), 0x00060007u);
    // Changes v0 from 6 to 3 and keeps v1 at 7. Material 1 then spans vertices 3 to 8, which gives
    // the same overlap as in pUnsorted.
    SetWordGeometry(chunk, uSecond, 0x00030007u);
    LpGeometry *pRead = ReadGeometryChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    // The overlap is reported as an error, yet the geometry is still returned, so a caller that
    // looks at the pointer alone does not notice it.
    EXPECT_EQ(LwTakeErrorCode(), E_LX_MESHES_RANGES_OVERLAP);
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find(" type lwSTREAMMEMORY]"), std::string::npos);
    EXPECT_EQ(pRead->triangles[1].vertexIndices[0], 3);
    LpGeometryDestroy(pRead);
    LpGeometryDestroy(pSorted);
    LpGeometryDestroy(pUnsorted);
}

// Vertex 4 is used by both materials, so the sorted copy holds it twice and grows from five
// vertices to six. The remap table gives the source vertex for each new one.
TEST_F(LpGeometryTest, SortingCopiesSharedVerticesPerMaterial) {
    LpGeometry *pSource = Made(5, {{0, 1, 4, 0}, {2, 3, 4, 1}}, 2, GeometryPrelit | GeometryTextured);
    for (LwInt32 v = 0; v < 5; ++v) {
        pSource->preLitColors[v] = LwRGBA{LwUInt8(10 + v), 0, 0, 255};
        pSource->texCoords[0][v] = LwTexCoords{float(v), 0.0f};
    }
    ASSERT_TRUE(LpGeometryUnlock(pSource));
    // Static for the same reason as the flag in the plugin test: the callback cannot capture.
    static std::vector<LwUInt16> s_remap;
    s_remap.clear();
    LpGeometry *pSorted = LpGeometrySortByMaterial(pSource, [](LpGeometry *, LpGeometry *p, LwUInt16 *pRemap, LwUInt16 n) {
        // Copies the table into storage owned by the test, so the checks below do not depend on
        // how long the callback's pointer stays valid.
        s_remap.assign(pRemap, pRemap + n);
        return p;
    });
    ASSERT_NE(pSorted, nullptr);
    EXPECT_EQ(pSorted->vertexCount, 6);
    EXPECT_EQ(s_remap, (std::vector<LwUInt16>{0, 1, 4, 2, 3, 4}));
    for (LwInt32 k = 0; k < 6; ++k) {
        EXPECT_EQ(pSorted->morphTargets[0].vertexPositions[k].x, float(s_remap[size_t(k)]));
        EXPECT_EQ(pSorted->preLitColors[k].red, 10 + s_remap[size_t(k)]);
        EXPECT_EQ(pSorted->texCoords[0][k].u, float(s_remap[size_t(k)]));
    }
    // The second triangle was 2, 3, 4 and becomes 3, 4, 5; its last corner is the second copy of
    // source vertex 4.
    EXPECT_EQ(pSorted->triangles[1].vertexIndices[2], 5);
    EXPECT_EQ(pSorted->materialList.materials[1], pSource->materialList.materials[1]);
    // The materials are shared and not copied: one reference belongs to the source and one to the
    // sorted geometry.
    EXPECT_EQ(pSource->materialList.materials[1]->referenceCount, 2);
    EXPECT_NE(pSorted->meshHeader, nullptr);
    LwBool bSorted = 0;
    LpGeometryIsCorrectlySorted(pSorted, &bSorted);
    EXPECT_TRUE(bSorted);
    EXPECT_EQ(pSource->vertexCount, 5);
    LpGeometryDestroy(pSorted);

    // A triangle naming a vertex past the source's (left unfilled, or edited so) is refused.
    const size_t uLive = LwTestMemory::s_Live.size();
    // 5 is the first index past the five vertices, and 60000 lies far beyond them. Both must be
    // refused without leaving a block allocated.
    for (LwUInt16 uPast : {LwUInt16(5), LwUInt16(60000)}) {
        pSource->triangles[1].vertexIndices[0] = uPast;
        EXPECT_EQ(LpGeometrySortByMaterial(pSource, nullptr), nullptr) << uPast;
        EXPECT_EQ(LwTakeErrorCode(), E_LW_RANGE);
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    }
    LpGeometryDestroy(pSource);
}

// The reader learns the vertex ranges of the first materials while it splits
// the triangles, and asks the check itself past them: both ways, and a run
// of one material cut by another, tell the same.
TEST_F(LpGeometryTest, ReadTellsUnsortedGeometriesWhateverTheirMaterialIndices) {
    // Each base also uses the index after it, so the pairs lie below 64, across it (63 and 64) and
    // from 64 up.
    for (LwUInt16 uBase : {0, 1, 62, 63, 64, 70}) {
        for (bool bUnsorted : {false, true}) {
            SCOPED_TRACE(std::to_string(uBase) + (bUnsorted ? " unsorted" : " sorted"));
            // Material base over vertices 0-5 in two runs around one of base + 1
            // over 6-8, or over 3-8 when unsorted: 6 + 6 > 9.
            LpGeometry *pGeometry =
                Made(9, {{0, 1, 2, uBase}, {6, 7, 8, LwUInt16(uBase + 1)}, {3, 4, 5, uBase}}, uBase + 2);
            // Sorted even for the unsorted case, since the writer refuses overlapping ranges; the
            // overlap is patched into the bytes afterwards.
            LpGeometry *pSorted = LpGeometrySortByMaterial(pGeometry, nullptr);
            ASSERT_NE(pSorted, nullptr);
            LpGeometryDestroy(pGeometry);
            // Drops the mesh header, so the chunk carries no mesh sub-chunk and the reader has to
            // unlock the geometry itself.
            LpGeometryLock(pSorted, GeometryLockPolygons);
            Bytes chunk = Chunk(pSorted);
            ASSERT_FALSE(chunk.empty());
            LpGeometryDestroy(pSorted);
            LwTakeErrorCode();
            // The sorted copy keeps the triangles' order; its second triangle is material base + 1's.
            const size_t uSecond = kStruct + 16 + 8;
            if (bUnsorted) {
                // Keeps v1 in the low half and puts 3 into the high half as v0, which pulls the
                // start of material base + 1 down from 6 to 3.
                SetWordGeometry(chunk, uSecond, (WordGeometry(chunk, uSecond) & 0xFFFF) | (3u << 16));
            }
            LpGeometry *pRead = ReadGeometryChunk(chunk);
            ASSERT_NE(pRead, nullptr);
            EXPECT_EQ(LwTakeErrorCode(), bUnsorted ? E_LX_MESHES_RANGES_OVERLAP : E_LW_NOERROR);
            LpGeometryDestroy(pRead);
        }
    }
}

// Structures that must be refused, each a patch of a valid chunk.
TEST_F(LpGeometryTest, MalformedStructuresAreRefused) {
    LpGeometry *pGeometry = Made(3, {{0, 1, 2, 0}}, 1);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    const Bytes seed = Chunk(pGeometry);
    LpGeometryDestroy(pGeometry);
    // A second seed, native, for the case that needs a structure without triangles.
    pGeometry = LpGeometryCreate(3, 1, GeometryNative);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    const Bytes native = Chunk(pGeometry);
    LpGeometryDestroy(pGeometry);
    // The record starts with the sphere's four words, then one word for positions at 16 and one
    // for normals at 20. In the native seed no triangle precedes it, so there it starts at kStruct
    // + 16.
    const size_t uRecord = kStruct + 16 + 8;  // the morph target's record
    struct Case {
        const char *m_pName;
        size_t m_uAt;
        LwUInt32 m_uWord;
        bool m_bNative = false;
    };
    // Each case replaces one word. For the vertex index, 0x00010003 sets v1 to 3 where three
    // vertices allow at most 2. The last two set the material half of the triangle's second word:
    // 0xFFFF for none, and 1 where the list holds only material 0.
    for (const Case &test : {Case{"nine sets", kStruct, 0x00090000},
                             Case{"a vertex index at the count", kStruct + 16, 0x00010003},
                             Case{"normals the geometry lacks", uRecord + 20, 1},
                             Case{"more vertices than indices hold", kStruct + 8, 70000},
                             Case{"more triangles than the structure holds", kStruct + 4, 0x10000000},
                             Case{"morph targets beyond the structure", kStruct + 12, 0x7FFFFFFF},
                             Case{"a native geometry with positions", kStruct + 16 + 16, 1, true},
                             Case{"a structure longer than the stream", kStruct - 8, 0xFFFFFF00},
                             Case{"no morph target", kStruct + 12, 0},
                             Case{"a negative morph-target count", kStruct + 12, 0xFFFFFFFF},
                             // The seed carries its mesh sub-chunk: the unlock does not see these.
                             Case{"a triangle without material beside a mesh sub-chunk", kStruct + 20, 0x0002FFFF},
                             Case{"a triangle past the material list beside a mesh sub-chunk", kStruct + 20,
                                  0x00020001}}) {
        Bytes bytes = test.m_bNative ? native : seed;
        SetWordGeometry(bytes, test.m_uAt, test.m_uWord);
        // Counted before each read, so that a refusal half-way through must release everything it
        // had allocated.
        const size_t uLive = LwTestMemory::s_Live.size();
        EXPECT_EQ(ReadGeometryChunk(bytes), nullptr) << test.m_pName;
        const LwInt32 iError = LwTakeErrorCode();
        // Either code is accepted, since a wrong size may be caught by a check or only when the
        // stream runs out.
        EXPECT_TRUE(iError == E_LW_READ || iError == E_LW_ENDOFSTREAM) << test.m_pName << " " << iError;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << test.m_pName;
    }
    pGeometry = ReadGeometryChunk(seed);
    ASSERT_NE(pGeometry, nullptr);
    LpGeometryLock(pGeometry, GeometryLockPolygons);
    pGeometry->triangles[0].materialIndex = 0xFFFF;
    const Bytes bytes = Chunk(pGeometry);  // one material: written without the check, and without a mesh sub-chunk
    LpGeometryDestroy(pGeometry);
    // Without a mesh sub-chunk the reader must unlock, and the triangle without material makes
    // that fail, so the whole read is refused.
    EXPECT_EQ(ReadGeometryChunk(bytes), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_READ);
}

// A native geometry carries no triangles: its count, whatever it says, sizes
// nothing (a stream of a few hundred bytes once asked for 42 GB through it).
TEST_F(LpGeometryTest, NativeTriangleCountSizesNothing) {
    LpGeometry *pGeometry = LpGeometryCreate(3, 1, GeometryNative);
    ASSERT_TRUE(LpGeometryUnlock(pGeometry));
    Bytes bytes = Chunk(pGeometry);
    LpGeometryDestroy(pGeometry);
    SetWordGeometry(bytes, kStruct + 4, 0x69000003);
    // Marks the end of the request log, so that the loop below looks only at allocations made from
    // the read onwards.
    const size_t uFirst = LwTestMemory::s_Requests.size();
    pGeometry = ReadGeometryChunk(bytes);
    ASSERT_NE(pGeometry, nullptr);
    // The count is kept as the stream gives it, although no triangle array stands behind it.
    EXPECT_EQ(pGeometry->triangleCount, 0x69000003);
    for (size_t i = uFirst; i < LwTestMemory::s_Requests.size(); ++i) {
        // Ties each single request to the length of the input, so an allocation sized by the
        // patched count would exceed the limit at once.
        EXPECT_LT(LwTestMemory::s_Requests[i].m_uSize, 64 * bytes.size()) << i;
    }
    LpGeometryDestroy(pGeometry);
}

// Written by hand, each field its own value, so reading two of them in the
// wrong order fails: pre-lit colours, two coordinate sets, a triangle, a morph
// target with positions and normals, then a list of one material.
TEST_F(LpGeometryTest, AHandWrittenChunkFillsEachField) {
    using lwmalformed::AppendWords;
    using lwmalformed::RealWord;
    // Used as the third word of every chunk header below, after the type and the payload size.
    constexpr LwUInt32 kStamp = 0x1C020065;
    Bytes structure;
    AppendWords(structure, {0x00020098, 1, 3, 1});  // pre-lit, normals, two sets; 1 triangle, 3 vertices, 1 target
    for (LwUInt8 u = 1; u <= 12; ++u) {
        structure.push_back(u);  // colours (1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12)
    }
    // Twelve values are two sets of three (u, v) pairs, positive in the first set and negative in
    // the second, so swapped sets would show.
    for (float f : {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, -0.5f, -1.5f, -2.5f, -3.5f, -4.5f, -5.5f}) {
        AppendWords(structure, {RealWord(f)});
    }
    AppendWords(structure, {0x00020000, 0x00010000});  // vertices 2, 0, 1; material 0
    // The sphere, centre (1, 2, 3) and radius 4, then the words that announce positions and
    // normals.
    AppendWords(structure, {RealWord(1.0f), RealWord(2.0f), RealWord(3.0f), RealWord(4.0f), 1, 1});
    for (int i = 0; i < 18; ++i) {
        AppendWords(structure, {RealWord(float(10 + i))});  // positions 10 to 18, normals 19 to 27
    }
    Bytes chunk;
    // The outer size adds the structure's header and payload, the material list's header and its
    // 84 bytes, and the header of the empty extension. The structure is 180 bytes long, so the sum
    // is 12 + 180 + 12 + 84 + 12 = 300.
    AppendWords(chunk, {15, LwUInt32(12 + structure.size() + 12 + 84 + 12), kStamp, 1, LwUInt32(structure.size()),
                        kStamp});
    chunk.insert(chunk.end(), structure.begin(), structure.end());
    // The list's 84 bytes are a structure of 12 + 8 and one material of 12 + 52. The material's 52
    // are a structure of 12 + 28 and an empty extension of 12. The last header is the geometry's
    // own empty extension. A change to any part has to be carried into each size that encloses it.
    AppendWords(chunk, {8, 84, kStamp, 1, 8, kStamp, 1, 0xFFFFFFFF, 7, 52, kStamp, 1, 28, kStamp, 0, 0xFF1E140A, 0, 0,
                        RealWord(1.0f), RealWord(1.0f), RealWord(1.0f), 3, 0, kStamp, 3, 0, kStamp});

    LpGeometry *pRead = ReadGeometryChunk(chunk);
    ASSERT_NE(pRead, nullptr);
    // The set count has been taken out of the first word: 0x00020098 is split into flags 0x98 and
    // two sets.
    EXPECT_EQ(pRead->flags, 0x98);
    EXPECT_EQ(pRead->texCoordSetCount, 2);
    ASSERT_EQ(pRead->vertexCount, 3);
    ASSERT_EQ(pRead->triangleCount, 1);
    ASSERT_EQ(pRead->morphTargetCount, 1);
    EXPECT_EQ(pRead->preLitColors[0].red, 1);
    EXPECT_EQ(pRead->preLitColors[0].alpha, 4);
    EXPECT_EQ(pRead->preLitColors[2].blue, 11);
    EXPECT_EQ(pRead->texCoords[0][0].u, 0.5f);
    EXPECT_EQ(pRead->texCoords[0][0].v, 1.5f);
    EXPECT_EQ(pRead->texCoords[0][2].v, 5.5f);
    EXPECT_EQ(pRead->texCoords[1][0].u, -0.5f);
    EXPECT_EQ(pRead->texCoords[1][2].v, -5.5f);
    const LpGeometryTriangle &triangle = pRead->triangles[0];
    EXPECT_EQ(triangle.vertexIndices[0], 2);
    EXPECT_EQ(triangle.vertexIndices[1], 0);
    EXPECT_EQ(triangle.vertexIndices[2], 1);
    EXPECT_EQ(triangle.materialIndex, 0);
    const LpMorphTarget &target = pRead->morphTargets[0];
    EXPECT_EQ(target.boundingSphere.center.x, 1.0f);
    EXPECT_EQ(target.boundingSphere.center.z, 3.0f);
    EXPECT_EQ(target.boundingSphere.radius, 4.0f);
    EXPECT_EQ(target.vertexPositions[0].x, 10.0f);
    EXPECT_EQ(target.vertexPositions[2].z, 18.0f);
    EXPECT_EQ(target.normals[0].x, 19.0f);
    EXPECT_EQ(target.normals[2].z, 27.0f);
    ASSERT_EQ(pRead->materialList.count, 1);
    // In memory the colour word 0xFF1E140A is the bytes 0A, 14, 1E, FF, and green is the second of
    // them.
    EXPECT_EQ(pRead->materialList.materials[0]->color.green, 0x14);
    // The extension was empty, so these meshes come from the unlock done by the reader: one
    // triangle, three indices.
    ASSERT_NE(pRead->meshHeader, nullptr);
    EXPECT_EQ(pRead->meshHeader->totalIndexCount, 3u);
    // Written back, the structure is as written here (the extension gains the mesh).
    const Bytes written = Chunk(pRead);
    // Makes sure that the range copied on the next line lies within the written bytes.
    ASSERT_GE(written.size(), 24 + structure.size());
    EXPECT_EQ(Bytes(written.begin() + 24, written.begin() + 24 + LwInt32(structure.size())), structure);
    LpGeometryDestroy(pRead);
}

}  // namespace
