// The line and wall queries: each mesh class on its own (meshes built in
// memory), the ranking of wall contacts, and the collision service over a
// loaded level with two sectors, overlapping klusters, meshes listed in two
// klusters and a ground that follows a scene node.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KCore/KTestMeshes.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "SceneLib/src/LwTestHost.h"

namespace linequery
{
using Faces = std::vector<std::array<uint16_t, 3>>;

// [x0, x0 + 10] x [z0, z0 + 10] at height y, two faces facing +y sharing the
// diagonal from (x0, z0) to (x0 + 10, z0 + 10).
kwn::SMeshData Square(float a_fX0, float a_fY, float a_fZ0, uint16_t a_u16Flags = 0x3)
{
    // Winding order gives the facing: for face {0, 1, 2} the cross product of (0, 0, 10) and (10,
    // 0, 10) points along +y. Points with z - z0 greater than x - x0 fall in face 0, the others in
    // face 1, so with x0 = z0 = 0 the point (3, 6) is over face 0 and (7, 2) over face 1. The
    // expected face indices in the tests rest on this.
    kwn::SMeshData d;
    d.m_Vertices = {{a_fX0, a_fY, a_fZ0}, {a_fX0, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0 + 10}, {a_fX0 + 10, a_fY, a_fZ0}};
    d.m_Faces = {{0, 1, 2}, {0, 2, 3}};
    d.m_vMin = {a_fX0, a_fY, a_fZ0};
    d.m_vMax = {a_fX0 + 10, a_fY, a_fZ0 + 10};
    d.m_u16Flags = a_u16Flags;
    return d;
}

// A wall frame: local x along world y, the local normal y along world a_fNormalX * x.
CMatrix34 WallWorld(float a_fX, float a_fNormalX)
{
    // A local point (x, y, z) lands at world (a_fX + a_fNormalX * y, x, -a_fNormalX * z). With
    // a_fX = 8 and a_fNormalX = 1 the local point (3, 4, 6) becomes (12, 3, -6).
    CMatrix34 m;
    m.right = {0, 1, 0};
    m.up = {a_fNormalX, 0, 0};
    m.at = {0, 0, -a_fNormalX};  // keeps the frame a rotation
    m.pos = {a_fX, 0, 0};
    return m;
}

// The world box of the local vertices, and a wall's matrices.
void PlaceWall(kwn::SMeshData& a_rData, CMatrix34 const& a_World)
{
    // The vertices stay local; the matrices carry the placement. The box, in contrast, is rebuilt
    // in world space from the transformed vertices, replacing the local box that Square filled in.
    a_rData.m_World = a_World;
    a_rData.m_Inverted.GetInverseOfMatrix(a_World);
    CBBox box;
    for (CVector3 const& v : a_rData.m_Vertices)
    {
        CVector3 w;
        a_World.TransformPoints(&w, &v, 1);
        box.AddPoint(w);
    }
    a_rData.m_vMin = box.m_vMin;
    a_rData.m_vMax = box.m_vMax;
}

// A mesh of class T holding a_Data's faces and vertices in a block of its own.
template <class T>
std::unique_ptr<T> MakeMesh(kwn::SMeshData const& a_Data)
{
    auto p = std::make_unique<T>();
    // Block layout: the vertices at 12 bytes each, then the faces at 6 bytes each, with the face
    // part rounded up to a multiple of 4. Two faces take 12 bytes as they are; three take 18 and
    // are padded to 20.
    size_t const uVertexBytes = a_Data.m_Vertices.size() * 12;
    size_t const uFaceBytes = (a_Data.m_Faces.size() * 6 + 3) & ~size_t(3);
    // calloc zeroes the padding after an odd number of faces, which the copies below do not write.
    auto* pBlock = static_cast<uint8_t*>(std::calloc(1, uVertexBytes + uFaceBytes));
    std::memcpy(pBlock, a_Data.m_Vertices.data(), uVertexBytes);
    std::memcpy(pBlock + uVertexBytes, a_Data.m_Faces.data(), a_Data.m_Faces.size() * 6);
    p->m_pVertices = reinterpret_cast<CVector3*>(pBlock);
    p->m_pFaces = reinterpret_cast<SCollisionFace*>(pBlock + uVertexBytes);
    p->m_ui16NbVertices = uint16_t(a_Data.m_Vertices.size());
    p->m_ui16NbFaces = uint16_t(a_Data.m_Faces.size());
    p->m_oBBox.m_vMin = a_Data.m_vMin;
    p->m_oBBox.m_vMax = a_Data.m_vMax;
    p->m_ui16Flags = a_Data.m_u16Flags;
    // The matrix members belong to walls, so this branch has to be discarded at compile time for
    // the other mesh types. The data must have gone through PlaceWall first, and an engine must be
    // alive, because the matrices are taken from the scene library's pool.
    if constexpr (std::is_base_of_v<CWall, T>)
    {
        p->m_pWorldMatrix = CMatrix34::CreateMatrix(&a_Data.m_World);
        p->m_pInvertedWorldMatrix = CMatrix34::CreateMatrix(&a_Data.m_Inverted);
    }
    return p;
}

// A plain mesh that counts how often its line test is entered and then answers like the base
// class. A test can put it in a kluster's list to see how many times one query reaches it.
class CCountingMesh : public CCollisionMesh
{
public:
    bool FindLineIntersection(CLine const& a_Line, CLineCollisionDatas& a_rResult, bool a_bOneSided) const override
    {
        ++m_iCalls;
        return CCollisionMesh::FindLineIntersection(a_Line, a_rResult, a_bOneSided);
    }
    // Mutable because the counted method is const.
    mutable int m_iCalls = 0;
};

// The same counting for walls, on the contact test by position. The re-test on a known face and
// the line test are not counted.
class CCountingWall : public CWall
{
public:
    bool GetWallContact(CWallContactDatasInOut& a_rInOut, CVector3 const& a_vPoint, float a_fTolerance) const override
    {
        ++m_iCalls;
        return CWall::GetWallContact(a_rInOut, a_vPoint, a_fTolerance);
    }
    mutable int m_iCalls = 0;
};

// The direction is the whole segment, not a unit vector: a fraction t stands for origin + t *
// direction, with 1 at the end point. From y = 4 with direction y = -8, the plane y = 0 is met at
// 0.5.
CLine Line(CVector3 a_vOrigin, CVector3 a_vDirection)
{
    CLine line;
    line.m_vOrigin = a_vOrigin;
    line.m_vDirection = a_vDirection;
    return line;
}

// ---- Meshes on their own ------------------------------------------------------------------

// The same segments, given in each mesh's own frame, against a plain mesh,
// a ground and a wall standing at x = 8: plain meshes keep 1e-5 inside their
// triangles and the segment, grounds and walls reach 1e-5 beyond.
// The wall matrices come from the scene library's pool.
class CLineIntersectionTest : public ::testing::Test
{
protected:
    // Has to exist before a wall is made, since MakeMesh draws the wall's two matrices from the
    // pool. As a fixture member it also outlives the meshes, which are locals of the test body.
    LwTestEngine m_Engine;
};

// Runs one table of segments against three meshes with the same triangles. The table has one
// expected fraction for the plain mesh and another shared by the ground and the wall, so the rows
// where the two differ show the tolerance at work.
TEST_F(CLineIntersectionTest, PlainMeshesStayInsideGroundsAndWallsReachBeyond)
{
    kwn::SMeshData wallData = Square(0, 0, 0);
    PlaceWall(wallData, WallWorld(8, 1));
    std::unique_ptr<CCollisionMesh> const pPlain = MakeMesh<CCollisionMesh>(Square(0, 0, 0));
    std::unique_ptr<CGround> const pGround = MakeMesh<CGround>(Square(0, 0, 0));
    std::unique_ptr<CWall> const pWall = MakeMesh<CWall>(wallData);
    for (ICollisionMesh* pMesh : {static_cast<ICollisionMesh*>(pPlain.get()), static_cast<ICollisionMesh*>(pGround.get()),
                                  static_cast<ICollisionMesh*>(pWall.get())})
    {
        // Boxes with a margin, so that the triangles' bounds decide at their borders.
        pMesh->m_oBBox.m_vMin = {pMesh->m_oBBox.m_vMin.x - 1, pMesh->m_oBBox.m_vMin.y - 1, pMesh->m_oBBox.m_vMin.z - 1};
        pMesh->m_oBBox.m_vMax = {pMesh->m_oBBox.m_vMax.x + 1, pMesh->m_oBBox.m_vMax.y + 1, pMesh->m_oBBox.m_vMax.z + 1};
    }
    CVector3 vNormal;
    // The local normal is +y, so turning the unit y vector into the world shows which way the wall
    // faces. The one-sided rows depend on that side being right.
    pWall->m_pWorldMatrix->TransformVectors(&vNormal, &g_unitYVector, 1);
    ASSERT_NEAR(vNormal.x, 1.0f, 1e-6f) << "the wall faces +x";
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vOrigin, m_vDirection;  // in the mesh's frame
        bool m_bOneSided;
        float m_fBefore;                   // the result's fraction on entry
        // A candidate has to be closer than the fraction already in the result. FLT_MAX lets any
        // hit on the segment through, while 0.3 shuts out the hit at 0.5.
        float m_fPlain;                    // -1: no hit
        // Expected fraction for the ground and the wall, with -1 again for no hit. Zero cannot
        // mark a miss, because a segment starting on the surface is a real hit at 0.
        float m_fLoose;
        int32_t m_i32Face;
    };
    // On the diagonal the plain mesh rejects both triangles, since the point is not 1e-5 inside
    // either; the loose meshes accept both and report face 0, the first in order. The border row
    // lies 5e-6 outside, within the 1e-5 reach, and the next row 0.01 outside, beyond it.
    // One-sided drops hits from the back: the second row is one-sided too, comes from above and
    // still hits.
    Case const cases[] = {
        {"inside the first face", {3, 4, 6}, {0, -8, 0}, false, FLT_MAX, 0.5f, 0.5f, 0},
        {"inside the second face", {7, 4, 2}, {0, -8, 0}, true, FLT_MAX, 0.5f, 0.5f, 1},
        {"on the shared diagonal", {5, 4, 5}, {0, -8, 0}, false, FLT_MAX, -1, 0.5f, 0},
        {"just outside the border", {-0.000005f, 4, 5}, {0, -8, 0}, false, FLT_MAX, -1, 0.5f, 0},
        {"well outside the border", {-0.01f, 4, 5}, {0, -8, 0}, false, FLT_MAX, -1, -1, -1},
        {"ending on the surface", {3, 4, 6}, {0, -4, 0}, false, FLT_MAX, -1, 1.0f, 0},
        {"starting on the surface", {3, 0, 6}, {0, -4, 0}, false, FLT_MAX, -1, 0.0f, 0},
        {"stopping short", {3, 4, 6}, {0, -3, 0}, false, FLT_MAX, -1, -1, -1},
        {"from the back, two-sided", {3, -4, 6}, {0, 8, 0}, false, FLT_MAX, 0.5f, 0.5f, 0},
        {"from the back, one-sided", {3, -4, 6}, {0, 8, 0}, true, FLT_MAX, -1, -1, -1},
        {"in the plane", {3, 0, 6}, {1, 0, 0}, false, FLT_MAX, -1, -1, -1},
        {"a closer hit already", {3, 4, 6}, {0, -8, 0}, false, 0.3f, -1, -1, -1},
        {"off the box", {30, 4, 30}, {0, -8, 0}, false, FLT_MAX, -1, -1, -1},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        for (ICollisionMesh const* pMesh : {static_cast<ICollisionMesh const*>(pPlain.get()),
                                            static_cast<ICollisionMesh const*>(pGround.get()),
                                            static_cast<ICollisionMesh const*>(pWall.get())})
        {
            bool const bPlain = pMesh == pPlain.get();
            SCOPED_TRACE(bPlain ? "plain" : pMesh == pGround.get() ? "ground" : "wall");
            CLine line = Line(c.m_vOrigin, c.m_vDirection);
            // A mesh with a world matrix expects a world segment, so the row's local segment is
            // moved there first. The origin takes the translation and the direction does not. For
            // the wall, {3, 4, 6} with {0, -8, 0} becomes {12, 3, -6} with {-8, 0, 0}, which meets
            // x = 8 at 0.5 as in the local frame.
            if (CMatrix34 const* pWorld = pMesh->GetWorldMatrix())
            {
                pWorld->TransformPoints(&line.m_vOrigin, &c.m_vOrigin, 1);
                pWorld->TransformVectors(&line.m_vDirection, &c.m_vDirection, 1);
            }
            CLineCollisionDatas result;
            result.m_fFraction = c.m_fBefore;
            float const fWant = bPlain ? c.m_fPlain : c.m_fLoose;
            bool const bHit = pMesh->FindLineIntersection(line, result, c.m_bOneSided);
            EXPECT_EQ(bHit, fWant >= 0);
            if (fWant >= 0)
            {
                EXPECT_NEAR(result.m_fFraction, fWant, 1e-5f);
                EXPECT_EQ(result.m_pMesh, pMesh);
                EXPECT_EQ(result.m_i32FaceIndex, c.m_i32Face);
            }
            else
            {
                EXPECT_EQ(result.m_fFraction, c.m_fBefore) << "the result untouched";
                // The mesh and face were not set before the call, so null and -1 are the values a
                // fresh result starts with.
                EXPECT_EQ(result.m_pMesh, nullptr);
                EXPECT_EQ(result.m_i32FaceIndex, -1);
            }
        }
    }
}

// A wall at x = 8 facing +x whose first face lies 3 in front of the other
// two and covers half of them.
class CWallContactMeshTest : public ::testing::Test
{
protected:
    CWallContactMeshTest()
    {
        kwn::SMeshData data = Square(0, 0, 0);
        // Vertices 4 to 6 form a triangle at local y = 3 over the half where z is greater than x.
        // Its face goes in at the front of the list, so it becomes face 0 and the two faces of the
        // square move to 1 and 2.
        data.m_Vertices.insert(data.m_Vertices.end(), {{0, 3, 0}, {0, 3, 10}, {10, 3, 10}});
        data.m_Faces.insert(data.m_Faces.begin(), {4, 5, 6});
        PlaceWall(data, WallWorld(8, 1));
        m_pWall = MakeMesh<CWall>(data);
        // Same geometry and placement, but in a block of its own, so its faces have other
        // addresses. The re-test needs this to tell a face of one wall from a face of the other.
        m_pOther = MakeMesh<CWall>(data);
    }
    // Takes a point in the wall's frame to the world. It serves both walls, as they share one
    // placement.
    CVector3 World(CVector3 const& a_vLocal) const
    {
        CVector3 v;
        m_pWall->m_pWorldMatrix->TransformPoints(&v, &a_vLocal, 1);
        return v;
    }
    // Declared before the walls, so it is constructed before the constructor body makes them and
    // destroyed after them. Their matrices come from the pool it sets up.
    LwTestEngine m_Engine;
    std::unique_ptr<CWall> m_pWall, m_pOther;
};

// The search settles on the first face in list order that covers the point seen along the local
// normal, and then checks the distance to that face alone. A nearer face further down the list
// does not get a turn.
TEST_F(CWallContactMeshTest, TheFirstFaceOverThePointDecides)
{
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vLocal;
        bool m_bContact;
        int m_iFace;
        int32_t m_i32State;
        float m_fDistance;
        float m_fPlane;  // the projection's local y
    };
    // State 0 means on the plane or in front, 1 behind; the distance is positive in both. At {3,
    // 0.2, 6} face 0 covers the point but lies 2.8 away, so there is no contact although the face
    // at y = 0 is 0.2 away. At {3, 2.9, 6} the same face is 0.1 away and the point is behind it. A
    // distance equal to the tolerance still counts.
    Case const cases[] = {
        {"on the plane", {7, 0, 3}, true, 2, 0, 0, 0},
        {"in front", {7, 0.3f, 3}, true, 2, 0, 0.3f, 0},
        {"behind", {7, -0.3f, 3}, true, 2, 1, 0.3f, 0},
        {"at the tolerance", {7, -0.5f, 3}, true, 2, 1, 0.5f, 0},
        {"beyond the tolerance", {7, 0.6f, 3}, false, 0, 0, 0, 0},
        {"under the far first face, near the second", {3, 0.2f, 6}, false, 0, 0, 0, 0},
        {"near the first face, behind it", {3, 2.9f, 6}, true, 0, 1, 0.1f, 3},
        {"over no face", {20, 0, 3}, false, 0, 0, 0, 0},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CWallContactDatasInOut record;
        // Set to a value other than the default 0, so that the check at the end of the loop can
        // tell that this method leaves the flip alone.
        record.m_i32Flip = 1;
        bool const bContact = m_pWall->GetWallContact(record, World(c.m_vLocal), 0.5f);
        EXPECT_EQ(bContact, c.m_bContact);
        if (!bContact)
        {
            EXPECT_EQ(record.m_pMesh, nullptr) << "the record untouched";
            // State 3 is that of an empty record: no wall found.
            EXPECT_EQ(record.m_i32State, 3);
            continue;
        }
        EXPECT_EQ(record.m_pMesh, m_pWall.get());
        EXPECT_EQ(record.m_pFace, &m_pWall->m_pFaces[c.m_iFace]);
        EXPECT_NEAR(record.m_v3Normal.y, 1.0f, 1e-6f) << "local";
        EXPECT_EQ(record.m_i32State, c.m_i32State);
        EXPECT_NEAR(record.m_fDistance, c.m_fDistance, 1e-5f);
        EXPECT_NEAR(record.m_v3Projection.x, c.m_vLocal.x, 1e-5f);
        EXPECT_NEAR(record.m_v3Projection.y, c.m_fPlane, 1e-5f) << "moved onto the plane, no offset";
        EXPECT_NEAR(record.m_v3Projection.z, c.m_vLocal.z, 1e-5f);
        EXPECT_EQ(record.m_i32Flip, 1) << "the flip is the service's";
    }
}

// The re-test takes the mesh, face and normal from an earlier record instead of searching the list
// again. It refuses when the record belongs to another wall, when the face pointer is null or not
// in this wall's block, and when the point has left the face.
TEST_F(CWallContactMeshTest, TheFaceReTestReadsOnlyItsOwnFace)
{
    CWallContactDatasInOut record;
    // Fills the record with face 2, the half of the square where x is greater than z. The calls
    // below start from this record.
    ASSERT_TRUE(m_pWall->GetWallContact(record, World({7, 0.3f, 3}), 0.5f));
    record.m_v3Normal = {0.6f, 0.8f, 0};  // the stored normal is the one used
    EXPECT_TRUE(m_pWall->GetWallContactOnFace(record, World({7, -0.2f, 3}), 3.0f));
    EXPECT_EQ(record.m_i32State, 1);
    // The plane goes through a corner of the face at x = 10, y = 0 with the replaced normal: 0.6 *
    // (7 - 10) + 0.8 * y = 0 gives y = 2.25. The point moves along local y onto it, not along the
    // tilted normal. From -0.2 the distance is 2.45, which is why the call above needs a tolerance
    // as wide as 3.
    EXPECT_NEAR(record.m_v3Projection.y, -(7 - 10) * 0.6f / 0.8f, 1e-5f);
    EXPECT_NEAR(record.m_fDistance, -(7 - 10) * 0.6f / 0.8f + 0.2f, 1e-5f);
    EXPECT_EQ(record.m_pFace, &m_pWall->m_pFaces[2]);
    EXPECT_FALSE(m_pWall->GetWallContactOnFace(record, World({3, 0, 6}), 0.5f)) << "over another face";
    EXPECT_FALSE(m_pOther->GetWallContactOnFace(record, World({7, 0, 3}), 0.5f)) << "the record names another wall";
    CWallContactDatasInOut foreign = record;
    // Naming the right wall is not enough: m_pFace still points into the block of m_pWall, so the
    // re-test has to refuse it.
    foreign.m_pMesh = m_pOther.get();
    EXPECT_FALSE(m_pOther->GetWallContactOnFace(foreign, World({7, 0, 3}), 0.5f)) << "a face of another block";
    foreign.m_pFace = nullptr;
    EXPECT_FALSE(m_pOther->GetWallContactOnFace(foreign, World({7, 0, 3}), 0.5f));
}

// Behind a wall outranks in front; behind, deeper wins; in front, nearer
// wins; a crossing gives way to a point behind a wall only.
TEST(CWallRankingTest, CandidatesRankIntoBestAndSecond)
{
    // The two fields the ranking compares. State 0 is in front, 1 behind, 2 a crossing and 3 an
    // empty record.
    struct SRec
    {
        int32_t m_i32State;
        float m_fDistance;
    };
    struct Case
    {
        SRec m_Best, m_Second, m_Candidate;
        char m_cBest, m_cSecond;  // 'b', 's' or 'c': which record ends where
    };
    // A candidate that takes the best place pushes the old best down into second, whatever was
    // there: a crossing as best with {1, 0.2} second, met by {1, 0.1}, ends as the candidate with
    // the crossing behind it. A candidate that loses to the best is compared with the second by
    // the same order. On a tie the records already held stay.
    Case const cases[] = {
        {{3, 0}, {3, 0}, {0, 1}, 'c', 'b'},       {{3, 0}, {3, 0}, {1, 1}, 'c', 'b'},
        {{0, 2}, {3, 0}, {0, 1}, 'c', 'b'},       {{0, 1}, {3, 0}, {0, 2}, 'b', 'c'},
        {{0, 1}, {0, 1.5f}, {0, 2}, 'b', 's'},    {{0, 1}, {0, 1}, {0, 1}, 'b', 's'},
        {{0, 0.1f}, {3, 0}, {1, 0.5f}, 'c', 'b'}, {{1, 0.5f}, {3, 0}, {1, 0.8f}, 'c', 'b'},
        {{1, 0.8f}, {3, 0}, {1, 0.5f}, 'b', 'c'}, {{1, 0.8f}, {1, 0.6f}, {1, 0.5f}, 'b', 's'},
        {{1, 0.5f}, {0, 0.3f}, {0, 0.1f}, 'b', 'c'}, {{1, 0.5f}, {0, 0.3f}, {0, 0.4f}, 'b', 's'},
        {{2, 0}, {3, 0}, {0, 0.1f}, 'b', 'c'},    {{2, 0}, {3, 0}, {1, 0.1f}, 'c', 'b'},
        {{2, 0}, {1, 0.2f}, {1, 0.1f}, 'c', 'b'}, {{0, 1}, {2, 0}, {0, 2}, 'b', 's'},
    };
    // The cases check only where a record ends up, so each carries its index 0, 1 or 2 in the
    // fraction, a field that does not take part in the ranking.
    CWallContactDatasInOut aFor[3];  // tags: their fractions
    for (Case const& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "best " << c.m_Best.m_i32State << "/" << c.m_Best.m_fDistance << ", second "
                                        << c.m_Second.m_i32State << "/" << c.m_Second.m_fDistance << ", candidate "
                                        << c.m_Candidate.m_i32State << "/" << c.m_Candidate.m_fDistance);
        SRec const recs[3] = {c.m_Best, c.m_Second, c.m_Candidate};
        for (int i = 0; i < 3; ++i)
        {
            aFor[i].m_i32State = recs[i].m_i32State;
            aFor[i].m_fDistance = recs[i].m_fDistance;
            aFor[i].m_fFraction = float(i);
        }
        // Copies, because the ranking rewrites best and second in place.
        CWallContactDatasInOut best = aFor[0], second = aFor[1];
        CKSrvCollision::ChangeWallDatasIfNecessary(aFor[2], best, second);
        auto Tag = [](char a_c) { return a_c == 'b' ? 0.0f : a_c == 's' ? 1.0f : 2.0f; };
        EXPECT_EQ(best.m_fFraction, Tag(c.m_cBest));
        EXPECT_EQ(second.m_fFraction, Tag(c.m_cSecond));
    }
}

// ---- The service over a level ---------------------------------------------------------------

enum EMesh
{
    eFlat,     // ground [0, 10]^2 at 0, flags 0x3, kluster A
    eShared,   // ground [0, 10]^2 at -2, flags 0x5, klusters A and B
    eRoof,     // ground [0, 10]^2 at 3, kluster B
    eMoving,   // ground under the node, kluster B
    eStream,   // ground [30, 40] x [0, 10] at 1, sector 1
    eWallEast, // wall at x = 8 facing +x, kluster A
    eWallWest, // wall at x = 2 facing -x, klusters A and B
    ePlain,    // plain mesh [0, 10]^2 at 1, klusters A and B
    eMeshCount,
    // Equal to the count, so it indexes the extra last slot of m_apMeshes, which stays null. A row
    // that expects no mesh can then be compared through the same lookup as the others.
    eNoMesh = eMeshCount,
};

// Writes a small level file in the constructor and reads it back in Import, which each test calls
// first. The tests then reach klusters and meshes through the pointers that Import collects, not
// through the source objects used for writing.
class CLineCollisionTest : public ::testing::Test
{
protected:
    CLineCollisionTest()
    {
        kwn::Logging() = false;
        // The modules, the level and the game loop are registered before anything is loaded, as
        // the level is read through this world.
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        pPages->SetGraphicModule(&m_Graphic);
        pPages->SetCurrentLevel(&m_Level);
        pPages->SetGameLoop(&m_Loop);
        m_Loop.SetGameManager(&m_Game);
        Write();
    }
    ~CLineCollisionTest() override
    {
        // The loaded objects go first, while the modules are still registered, and the
        // registrations are cleared after that. m_W is the first member and so is destroyed last;
        // without the clearing its pages would still point at members already gone.
        m_W.m_Loading.UnloadStream(-1);
        m_Level.Destroy();
        CKYellowPages* pPages = m_W.m_World.m_pPages;
        m_Loop.SetGameManager(nullptr);
        pPages->SetGameLoop(nullptr);
        pPages->SetCurrentLevel(nullptr);
        pPages->SetGraphicModule(nullptr);
        kwn::Logging() = true;
    }
    // A quarter turn about y plus a shift, so that a moving ground tested in its own frame gives
    // wrong answers unless both the origin and the direction are transformed. The ground's
    // surface, local y = 0, lies at world y = 2.
    static CMatrix34 NodeWorld()
    {
        CMatrix34 m;
        m.SetRotationFromAxisAngle(g_unitYVector, 90);
        m.pos = {0, 2, 30};
        return m;
    }

    // Sector 0 ([-50, 50]^3): kluster A ([0, 10] x [-5, 5] x [0, 10]), then
    // kluster B ([-50, 50] x [-50, 10] x [-50, 50]), which holds A. Sector 1
    // (x in [20, 50]), the current streamed one: one kluster.
    void Write()
    {
        IKSerializable* pS0 = &m_aSectorSource[0];
        IKSerializable* pS1 = &m_aSectorSource[1];
        // Builds the record of one sector; a_pKlusters is the first kluster of its list, and the
        // others follow through their next pointers.
        auto Sector = [this](uint16_t a_u16Number, IKSerializable* a_pKlusters, float const (&a_afBox)[6]) {
            kwn::SSectorData data;
            data.m_pRoot = &m_Graphic.m_aRoots[a_u16Number];
            data.m_u16Number = a_u16Number;
            data.m_pMeshHead = a_pKlusters;
            std::copy(a_afBox, a_afBox + 6, data.m_afBox);
            return kwn::SObject(&m_aSectorSource[a_u16Number], kwn::SectorData(data));
        };
        kwn::SLevelClass roots(11, 2, 0);
        roots.m_Level = {{&m_Graphic.m_aRoots[0]}, {&m_Graphic.m_aRoots[1]}};
        kwn::SLevelClass sectors(12, 4);
        // Each box lists its maximum corner first, then its minimum: sector 1 runs from x = 20 to
        // x = 50. It lies inside sector 0's box, so a point such as (35, 4, 5) is in both.
        float const afBox0[6] = {50, 50, 50, -50, -50, -50}, afBox1[6] = {50, 50, 50, 20, -50, -50};
        sectors.m_Level = {Sector(0, &m_aKlusterSource[0], afBox0), Sector(1, &m_aKlusterSource[2], afBox1)};
        kwn::SLevelClass level(12, 5, 0);
        level.m_Level = {{&m_Level, kwn::LevelData({pS0, pS1}, 1, 0)}};

        // In the order of EMesh, since the enum indexes this array, m_aSources and m_apMeshes
        // alike.
        kwn::SMeshData meshes[eMeshCount] = {Square(0, 0, 0, 0x3), Square(0, -2, 0, 0x5), Square(0, 3, 0, 0x3),
                                             Square(0, 0, 0, 0x3), Square(30, 1, 0, 0x3), Square(-5, 0, -10),
                                             Square(-5, 0, 0), Square(0, 1, 0)};
        meshes[eMoving].m_vMin = meshes[eMoving].m_vMax = {};  // its world box comes from the node
        meshes[eMoving].m_vLocalMin = {0, 0, 0};
        meshes[eMoving].m_vLocalMax = {10, 0, 10};
        meshes[eMoving].m_pNode = &m_NodeSource;
        // The east frame negates local z, so its square spans z from -10 to 0 where the west one
        // spans 0 to 10. Both walls then cover world y from -5 to 5 and z from 0 to 10.
        PlaceWall(meshes[eWallEast], WallWorld(8, 1));
        PlaceWall(meshes[eWallWest], WallWorld(2, -1));
        for (int i = 0; i < eMeshCount; ++i)
        {
            meshes[i].m_pSector = i == eStream ? pS1 : pS0;
        }
        kwn::SLevelClass plain(12, 14), grounds(12, 18), movingGrounds(12, 19), walls(12, 20);
        plain.m_Level = {{&m_aSources[ePlain], kwn::CollisionMeshData(meshes[ePlain])}};
        for (int i : {eFlat, eShared, eRoof, eStream})
        {
            grounds.m_Level.push_back({&m_aSources[i], kwn::GroundData(meshes[i])});
        }
        movingGrounds.m_Level = {{&m_aSources[eMoving], kwn::DynamicGroundData(meshes[eMoving])}};
        walls.m_Level = {{&m_aSources[eWallEast], kwn::WallData(meshes[eWallEast])},
                         {&m_aSources[eWallWest], kwn::WallData(meshes[eWallWest])}};
        // Turns mesh indices into the addresses of the source objects, by which the written
        // records refer to each other. The order given is the order in the kluster's list, and
        // Import relies on it when it picks meshes by position.
        auto Of = [this](std::vector<int> a_Which) {
            std::vector<IKSerializable*> out;
            for (int i : a_Which)
            {
                out.push_back(&m_aSources[i]);
            }
            return out;
        };
        kwn::SLevelClass klusters(12, 66);
        // Kluster 0 names kluster 1 as its next, which makes A the first of sector 0, and B ends
        // the list. eShared, eWallWest and ePlain appear in both, so a query that visits A and B
        // comes across them twice.
        klusters.m_Level = {
            {&m_aKlusterSource[0], kwn::MeshKlusterData(Of({eFlat, eShared}), Of({eWallEast, eWallWest}), Of({ePlain}),
                                                        &m_aKlusterSource[1], {0, -5, 0}, {10, 5, 10})},
            {&m_aKlusterSource[1], kwn::MeshKlusterData(Of({eRoof, eShared, eMoving}), Of({eWallWest}), Of({ePlain}),
                                                        nullptr, {-50, -50, -50}, {50, 10, 50})},
            {&m_aKlusterSource[2], kwn::MeshKlusterData(Of({eStream}), {}, {}, nullptr, {20, -50, -50}, {50, 50, 50})}};
        kwn::SLevelClass nodes(11, 5);
        nodes.m_Level = {{&m_NodeSource}};
        kwn::CLevelWriter writer({roots, sectors, level, plain, grounds, movingGrounds, walls, klusters, nodes});
        m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    }

    // The level read, sector 1 current and loaded, the active lists built.
    void Import()
    {
        // The assertions here return from this method only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
        ASSERT_EQ(m_Level.m_ui32NbSectors, 2u);
        m_Level.m_i32CurrentSector = 1;
        m_Level.GetSector(1)->SetLoaded(true);
        m_apKlusters[0] = m_Level.GetSector(0)->m_pMeshKlusters;
        m_apKlusters[1] = m_apKlusters[0]->m_pNext;
        m_apKlusters[2] = m_Level.GetSector(1)->m_pMeshKlusters;
        CKMeshKluster& a = *m_apKlusters[0];
        CKMeshKluster& b = *m_apKlusters[1];
        // The positions follow the lists given to MeshKlusterData: B holds the roof, the shared
        // ground and the moving one, hence 0, 1 and 2.
        m_apMeshes[eFlat] = a.m_ppGrounds[0];
        m_apMeshes[eShared] = a.m_ppGrounds[1];
        m_apMeshes[eRoof] = b.m_ppGrounds[0];
        m_apMeshes[eMoving] = b.m_ppGrounds[2];
        m_apMeshes[eStream] = m_apKlusters[2]->m_ppGrounds[0];
        m_apMeshes[eWallEast] = a.m_ppWalls[0];
        m_apMeshes[eWallWest] = a.m_ppWalls[1];
        m_apMeshes[ePlain] = static_cast<ICollisionMesh*>(a.m_ppOthers[0]);
        // The same pointer in both klusters shows that a mesh listed twice was loaded as one
        // object. The tests on visiting a mesh once per query depend on it.
        ASSERT_EQ(b.m_ppGrounds[1], m_apMeshes[eShared]);
        ASSERT_EQ(b.m_ppWalls[0], m_apMeshes[eWallWest]);
        ASSERT_EQ(b.m_ppOthers[0], a.m_ppOthers[0]);
        auto* pMoving = dynamic_cast<CDynamicGround*>(m_apMeshes[eMoving]);
        ASSERT_NE(pMoving, nullptr);
        // The node has to be placed before PreSectorLoaded runs, because the moving ground's world
        // box is derived from the node and MovingCentre reads that box afterwards.
        pMoving->m_pNode->WorldMatrix() = NodeWorld();
        m_Level.GetSector(0)->PreSectorLoaded(0);
        m_Level.GetSector(1)->PreSectorLoaded(1);
    }
    // Taken from the box, so the rows aimed at the moving ground do not have to work out where the
    // quarter turn puts it. The height is left at 0 and callers supply their own y.
    CVector3 MovingCentre() const
    {
        CBBox const& box = m_apMeshes[eMoving]->m_oBBox;
        return {(box.m_vMin.x + box.m_vMax.x) / 2, 0, (box.m_vMin.z + box.m_vMax.z) / 2};
    }

    kwn::CLoadingWorld m_W;
    kwn::CGraphic m_Graphic;
    kwn::CGameManager m_Game;
    CKGameLoop m_Loop;
    CKLevel m_Level;
    CKSrvCollision m_Service;
    CKSector m_aSectorSource[2];
    CKMeshKluster m_aKlusterSource[3];
    // Their addresses serve as identities while writing; the content comes from the mesh data.
    // That is why one array of grounds can also stand for the walls and the plain mesh.
    CGround m_aSources[eMeshCount];
    CSGMovable m_NodeSource;
    CKMeshKluster* m_apKlusters[3] = {};
    ICollisionMesh* m_apMeshes[eMeshCount + 1] = {};
};

// The kluster holding the origin is searched first and a hit there ends the query, even if another
// kluster has a closer one. Only after a miss do the other klusters get their turn.
TEST_F(CLineCollisionTest, TheStartKlusterFirstThenEveryOtherKlusterTheSegmentMeets)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    CVector3 const vMoving = MovingCentre();
    // Each mask pair is include, then exclude. eFlat has flags 0x3 and eShared 0x5, so include 4
    // skips the first and takes the second, {1, 4} admits both by bit 1 but drops eShared by bit
    // 4, and 8 matches neither.
    CMasksOfGrdTypeForTests const include2{2, 0}, include4{4, 0}, exclude4{1, 4}, include8{8, 0};
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vOrigin, m_vDirection;
        // Bits choosing the kinds to test: 1 for grounds, 2 for walls, 4 for plain meshes.
        uint32_t m_u32Meshes;
        bool m_bOneSided;
        CMasksOfGrdTypeForTests const* m_pMasks;
        int m_iMesh;
        float m_fFraction;
        uint8_t m_u8Sector;
    };
    // From (3, 4, 6) down by 8 the roof at y = 3 would be met at 0.125, but it is listed in B; the
    // origin is in A, whose ground at 0 answers with 0.5. From x = 12 the origin is in B alone, so
    // B's west wall at 10/12 wins over the east wall at 4/12. With a reach of 8 the segment ends
    // at x = 4, B misses, and A's east wall is found at 0.5.
    Case const cases[] = {
        {"origin in no kluster, though it crosses meshes", {3, 20, 6}, {0, -40, 0}, 7, false, nullptr, eNoMesh, 0, 0},
        {"a start-kluster hit ends the query", {3, 4, 6}, {0, -8, 0}, 1, false, nullptr, eFlat, 0.5f, 0},
        {"the start kluster misses: the next one", {3, 2, 6}, {0, 2, 0}, 1, false, nullptr, eRoof, 0.5f, 0},
        {"masks: the lower ground", {3, 4, 6}, {0, -8, 0}, 1, false, &include4, eShared, 0.75f, 0},
        {"masks: include", {3, 4, 6}, {0, -8, 0}, 1, false, &include2, eFlat, 0.5f, 0},
        {"masks: exclude", {3, 4, 6}, {0, -8, 0}, 1, false, &exclude4, eFlat, 0.5f, 0},
        {"masks no ground meets", {3, 4, 6}, {0, -8, 0}, 1, false, &include8, eNoMesh, 0, 0},
        {"from below, two-sided", {3, -1, 6}, {0, 2, 0}, 1, false, nullptr, eFlat, 0.5f, 0},
        {"from below, one-sided", {3, -1, 6}, {0, 2, 0}, 1, true, nullptr, eNoMesh, 0, 0},
        {"ending on a ground", {3, 4, 6}, {0, -4, 0}, 1, false, nullptr, eFlat, 1.0f, 0},
        {"ending on a plain mesh", {3, 4, 6}, {0, -3, 0}, 4, false, nullptr, eNoMesh, 0, 0},
        {"through the plain mesh", {3, 4, 6}, {0, -6, 0}, 4, false, nullptr, ePlain, 0.5f, 0},
        {"plain meshes ignore masks", {3, 4, 6}, {0, -6, 0}, 4, false, &include8, ePlain, 0.5f, 0},
        {"only the chosen kinds", {3, 4, 6}, {0, -8, 0}, 2, false, nullptr, eNoMesh, 0, 0},
        {"a wall of the other kluster", {12, 1, 5}, {-8, 0, 0}, 2, false, nullptr, eWallEast, 0.5f, 0},
        {"walls ignore masks", {12, 1, 5}, {-8, 0, 0}, 2, false, &include8, eWallEast, 0.5f, 0},
        {"the start kluster's wall, though the other's is closer", {12, 1, 5}, {-12, 0, 0}, 2, false, nullptr,
         eWallWest, 10.0f / 12, 0},
        {"the streamed sector", {35, 4, 5}, {0, -8, 0}, 1, false, nullptr, eStream, 0.375f, 1},
        {"the moving ground", {vMoving.x, 4, vMoving.z}, {0, -4, 0}, 1, false, nullptr, eMoving, 0.5f, 0},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CLineCollisionDatas result;
        // A value no sector here has, so the rows without a hit can check that the query itself
        // brings the field back to 0.
        result.m_ui8Sector = 7;
        bool const bHit = m_Service.FindLineCollision(Line(c.m_vOrigin, c.m_vDirection), result, c.m_u32Meshes,
                                                      c.m_bOneSided, c.m_pMasks);
        EXPECT_EQ(bHit, c.m_iMesh != eNoMesh);
        EXPECT_EQ(result.m_pMesh, m_apMeshes[c.m_iMesh]);
        if (c.m_iMesh == eNoMesh)
        {
            EXPECT_EQ(result.m_fFraction, FLT_MAX);
            EXPECT_EQ(result.m_i32FaceIndex, -1);
            EXPECT_EQ(result.m_ui8Sector, 0);
            continue;
        }
        EXPECT_NEAR(result.m_fFraction, c.m_fFraction, 1e-5f);
        EXPECT_EQ(result.m_ui8Sector, c.m_u8Sector);
        EXPECT_GE(result.m_i32FaceIndex, 0);
    }
}

TEST_F(CLineCollisionTest, InactiveGroundsAreNeverHit)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    // Clearing the bit after Import leaves the active list as it was, so the query has to look at
    // the flag too. The segment then goes on to the ground at y = -2: 6 of 8 units, or 0.75.
    m_apMeshes[eFlat]->m_ui16Flags &= uint16_t(~ICollisionMesh::c_ui16FlagActive);  // still in the active list
    CLineCollisionDatas result;
    EXPECT_TRUE(m_Service.FindLineCollision(Line({3, 4, 6}, {0, -8, 0}), result, 1, false, nullptr));
    EXPECT_EQ(result.m_pMesh, m_apMeshes[eShared]);
    EXPECT_NEAR(result.m_fFraction, 0.75f, 1e-5f);
}

// The moving ground and a wall answer in their own frames the fraction of
// the world segment.
TEST_F(CLineCollisionTest, MovingGroundsAndWallsAnswerTheWorldFraction)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    auto* pMoving = static_cast<CDynamicGround*>(m_apMeshes[eMoving]);
    for (int iTurn = 0; iTurn < 2; ++iTurn)
    {
        SCOPED_TRACE(iTurn);
        // Read again on each turn, since the box follows the node. The segment falls from y = 5 by
        // 4, so the surface at 2 is met at 3/4 and, after the move, the one at 3 at 2/4.
        CVector3 const v = MovingCentre();
        // Slanted, so that the direction has to turn with the node; the surface at y 2 (then 3).
        CLine const line = Line({v.x - 4, 5, v.z + 0.5f}, {8, -4, 0});
        CLineCollisionDatas result;
        ASSERT_TRUE(pMoving->FindLineIntersection(line, result, true));
        EXPECT_NEAR(result.m_fFraction, iTurn == 0 ? 0.75f : 0.5f, 1e-5f);
        // The node moves up by one: the ground follows on its next update.
        CMatrix34 m = NodeWorld();
        m.pos.y = 3;
        pMoving->m_pNode->WorldMatrix() = m;
        pMoving->Update(uint8_t(50 + iTurn));  // no kluster toggle
    }
    // The west wall at x = 2 faces -x, its back the corridor.
    struct Case
    {
        CVector3 m_vOrigin, m_vDirection;
        bool m_bOneSided, m_bHit;
    };
    // All three segments reach x = 2 after 2 of their 2.5 units, at 0.8. The first comes from the
    // side the wall faces and passes one-sided; the others come from behind, where only the
    // two-sided query hits. The miss leaves the fraction at its initial FLT_MAX.
    for (Case const& c : {Case{{0, 1, 5}, {2.5f, 0.5f, 0}, true, true}, Case{{4, 1, 5}, {-2.5f, 0.5f, 0}, false, true},
                          Case{{4, 1, 5}, {-2.5f, 0.5f, 0}, true, false}})
    {
        SCOPED_TRACE(testing::Message() << c.m_vOrigin.x << (c.m_bOneSided ? " one-sided" : " two-sided"));
        CLineCollisionDatas result;
        EXPECT_EQ(m_apMeshes[eWallWest]->FindLineIntersection(Line(c.m_vOrigin, c.m_vDirection), result, c.m_bOneSided),
                  c.m_bHit);
        EXPECT_NEAR(result.m_fFraction, c.m_bHit ? 0.8f : FLT_MAX, 1e-5f);
    }
}

// Every mesh is tested at most once per query, however many klusters list it.
TEST_F(CLineCollisionTest, AMeshInTwoKlustersIsTestedOnce)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    std::unique_ptr<CCountingMesh> const pSpy = MakeMesh<CCountingMesh>(Square(0, 1, 0));
    IKSerializable* pSaved = m_apKlusters[0]->m_ppOthers[0];
    // The counting mesh replaces the plain mesh in both lists, so that each kluster still offers
    // the same object.
    m_apKlusters[0]->m_ppOthers[0] = m_apKlusters[1]->m_ppOthers[0] = pSpy.get();
    CLineCollisionDatas result;
    // The segment stops at y = 2, above the mesh at y = 1. The miss matters: a hit in the first
    // kluster would end the query before the second one offered the mesh again.
    EXPECT_FALSE(m_Service.FindLineCollision(Line({3, 4, 6}, {0, -2, 0}), result, 4, false, nullptr));
    EXPECT_EQ(pSpy->m_iCalls, 1);
    // The query's id is stamped on the mesh when it is tested, and a mesh already bearing the
    // current id is passed over. A later query has another id, so the mesh is tested afresh.
    EXPECT_EQ(pSpy->m_ui16RayId, m_Service.m_ui16CurrentRayId);
    EXPECT_TRUE(m_Service.FindLineCollision(Line({3, 4, 6}, {0, -6, 0}), result, 4, false, nullptr));
    EXPECT_EQ(pSpy->m_iCalls, 2) << "again in the next query";
    EXPECT_EQ(result.m_pMesh, pSpy.get());
    // The counting mesh dies with this test body, before the fixture unloads the level, so the
    // lists must hold the loaded mesh again by then.
    m_apKlusters[0]->m_ppOthers[0] = m_apKlusters[1]->m_ppOthers[0] = pSaved;
}

// ---- Wall contact through the service --------------------------------------------------------

TEST_F(CLineCollisionTest, WallContactTracksTheSideOfTheWallsNearTheNewPosition)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    struct SWant
    {
        int m_iMesh;
        int32_t m_i32State;
        int32_t m_i32Flip;
        float m_fDistance;
    };
    struct Case
    {
        char const* m_szWhat;
        CVector3 m_vOrigin, m_vDirection;
        float m_fTolerance;
        // With 1, the side is judged from where the segment started: starting behind a wall sets
        // the flip, and the reported side is then reversed. With 0 the plain geometric side is
        // reported and the flip stays 0.
        uint8_t m_u8Crossing;
        SWant m_Best, m_Second;
    };
    SWant const none{eNoMesh, 3, 0, 0};
    // From 7.9 to 8.1 the end is 0.1 in front of the east wall, but the start was behind it:
    // tracked, this gives flip 1 and state 1. From 7.9 to 7.8 the mover stays behind, so the
    // reversal gives state 0. From 7.5 to 9 the end is 1 away, beyond the tolerance, and the wall
    // is found by the segment instead, as state 2. In the corridor with tolerance 6, x = 7.8 is
    // 5.8 behind the west wall and 0.2 behind the east one, and the deeper ranks first.
    Case const cases[] = {
        {"on the plane", {9, 1, 5}, {-1, 0, 0}, 0.5f, 0, {eWallEast, 0, 0, 0}, none},
        {"in front", {9, 1, 5}, {-0.8f, 0, 0}, 0.5f, 0, {eWallEast, 0, 0, 0.2f}, none},
        {"beyond the tolerance", {9, 1, 5}, {-0.2f, 0, 0}, 0.5f, 0, none, none},
        {"behind one wall", {7.9f, 1, 5}, {-0.1f, 0, 0}, 0.5f, 0, {eWallEast, 1, 0, 0.2f}, none},
        {"behind both: the deeper best", {7.9f, 1, 5}, {-0.1f, 0, 0}, 6, 0, {eWallWest, 1, 0, 5.8f},
         {eWallEast, 1, 0, 0.2f}},
        {"crossed, in front, tracked", {7.9f, 1, 5}, {0.2f, 0, 0}, 0.5f, 1, {eWallEast, 1, 1, 0.1f}, none},
        {"crossed, in front, untracked", {7.9f, 1, 5}, {0.2f, 0, 0}, 0.5f, 0, {eWallEast, 0, 0, 0.1f}, none},
        {"crossed, behind, tracked", {8.1f, 1, 5}, {-0.2f, 0, 0}, 0.5f, 1, {eWallEast, 1, 0, 0.1f}, none},
        {"not crossed, behind, tracked", {7.9f, 1, 5}, {-0.1f, 0, 0}, 0.5f, 1, {eWallEast, 0, 1, 0.2f}, none},
        {"crossed too far, through the back", {7.5f, 1, 5}, {1.5f, 0, 0}, 0.5f, 1, {eWallEast, 2, 1, 0}, none},
        {"crossed too far, untracked", {7.5f, 1, 5}, {1.5f, 0, 0}, 0.5f, 0, {eWallEast, 2, 0, 0}, none},
        {"crossed too far, through the front", {8.5f, 1, 5}, {-1.5f, 0, 0}, 0.5f, 1, {eWallEast, 2, 0, 0}, none},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CWallContactDatasIn in;
        in.m_Line = Line(c.m_vOrigin, c.m_vDirection);
        in.m_fTolerance = c.m_fTolerance;
        in.m_ui8CrossingFlag = c.m_u8Crossing;
        CWallContactDatasInOut best, second;
        best.m_i32Flip = second.m_i32Flip = 1;  // state 3: both cleared first
        m_Service.FindWallContact(&in, &best, &second, 1);
        // Both records go through the same checks. An empty one is compared by mesh, state and
        // flip alone.
        for (auto const& [pRecord, pWant] : {std::pair{&best, &c.m_Best}, std::pair{&second, &c.m_Second}})
        {
            SCOPED_TRACE(pRecord == &best ? "best" : "second");
            EXPECT_EQ(pRecord->m_pMesh, m_apMeshes[pWant->m_iMesh]);
            EXPECT_EQ(pRecord->m_i32State, pWant->m_i32State);
            EXPECT_EQ(pRecord->m_i32Flip, pWant->m_i32Flip);
            if (pWant->m_i32State != 3)
            {
                EXPECT_NEAR(pRecord->m_fDistance, pWant->m_fDistance, 1e-5f);
                EXPECT_NE(pRecord->m_pFace, nullptr);
            }
        }
        if (best.m_i32State == 2)
        {
            // The three rows with state 2 cross x = 8 after 0.5 of their 1.5 units, so one value
            // fits them all.
            EXPECT_NEAR(best.m_fFraction, 1.0f / 3, 1e-5f);
            // The crossing point (8, 1, 5) in the wall's frame, and the face's local normal.
            EXPECT_NEAR(best.m_v3Projection.x, 1, 1e-5f);
            EXPECT_NEAR(best.m_v3Projection.y, 0, 1e-5f);
            EXPECT_NEAR(best.m_v3Projection.z, -5, 1e-5f);
            EXPECT_NEAR(best.m_v3Normal.y, 1, 1e-5f);
        }
    }
}

// A record kept across entries: the wall found is re-tested first, and with
// the flip set the side it reports is reversed.
TEST_F(CLineCollisionTest, AReTestWithTheFlipReportsTheSideReversed)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    CWallContactDatasIn in;
    // Crosses the east wall from behind to 0.1 in front, which sets the flip and reports the point
    // as behind.
    in.m_Line = Line({7.9f, 1, 5}, {0.2f, 0, 0});
    in.m_fTolerance = 0.5f;
    in.m_ui8CrossingFlag = 1;
    CWallContactDatasInOut best, second;
    m_Service.FindWallContact(&in, &best, &second, 1);
    ASSERT_EQ(best.m_pMesh, m_apMeshes[eWallEast]);
    ASSERT_EQ(best.m_i32Flip, 1);
    ASSERT_EQ(best.m_i32State, 1);
    struct Case
    {
        float m_fEndX;
        int32_t m_i32State;
        float m_fDistance;
    };
    // With the flip kept, 8.2 lies in front but is reported behind, 7.7 lies behind but is
    // reported in front, and 8.4 is reported behind again. The distances stay the plain ones to x
    // = 8.
    for (Case const& c : {Case{8.2f, 1, 0.2f}, Case{7.7f, 0, 0.3f}, Case{8.4f, 1, 0.4f}})
    {
        SCOPED_TRACE(c.m_fEndX);
        // A zero direction makes the origin the tested position and rules out a crossing, so the
        // side can only come from the flip in the record.
        in.m_Line = Line({c.m_fEndX, 1, 5}, {0, 0, 0});
        m_Service.FindWallContact(&in, &best, &second, 1);
        EXPECT_EQ(best.m_pMesh, m_apMeshes[eWallEast]);
        EXPECT_EQ(best.m_i32State, c.m_i32State);
        EXPECT_EQ(best.m_i32Flip, 1);
        EXPECT_NEAR(best.m_fDistance, c.m_fDistance, 1e-5f);
    }
    in.m_Line = Line({9, 1, 5}, {0, 0, 0});  // beyond the tolerance: both cleared
    m_Service.FindWallContact(&in, &best, &second, 1);
    EXPECT_EQ(best.m_pMesh, nullptr);
    EXPECT_EQ(best.m_i32State, 3);
    EXPECT_EQ(best.m_i32Flip, 0);
}

TEST_F(CLineCollisionTest, AWallInTwoKlustersIsExaminedOncePerEntry)
{
    ASSERT_NO_FATAL_FAILURE(Import());
    // The same square and frame as eWallWest, whose place the counting wall takes in both lists:
    // second in kluster A, first in B.
    kwn::SMeshData data = Square(-5, 0, 0);
    PlaceWall(data, WallWorld(2, -1));
    std::unique_ptr<CCountingWall> const pSpy = MakeMesh<CCountingWall>(data);
    CWall* pSaved = m_apKlusters[0]->m_ppWalls[1];
    m_apKlusters[0]->m_ppWalls[1] = m_apKlusters[1]->m_ppWalls[0] = pSpy.get();
    CWallContactDatasIn aIn[2];
    // Ends at x = 2.2, which is 0.2 behind the wall at 2 that faces -x, and well out of reach of
    // the east wall.
    aIn[0].m_Line = Line({2.3f, 1, 5}, {-0.1f, 0, 0});
    aIn[0].m_fTolerance = 0.5f;
    aIn[1] = aIn[0];
    CWallContactDatasInOut aBest[2], aSecond[2];
    // The three arrays run in parallel, one element per entry. Two identical entries give two
    // calls: the wall is skipped when the second kluster offers it within an entry, but not when
    // the next entry begins.
    m_Service.FindWallContact(aIn, aBest, aSecond, 2);
    EXPECT_EQ(pSpy->m_iCalls, 2) << "once for each entry";
    for (CWallContactDatasInOut const& best : aBest)
    {
        EXPECT_EQ(best.m_pMesh, pSpy.get());
        EXPECT_EQ(best.m_i32State, 1) << "inside the corridor, behind the wall";
        EXPECT_NEAR(best.m_fDistance, 0.2f, 1e-5f);
    }
    // Put back before the counting wall is destroyed at the end of this body, so the fixture
    // unloads the klusters with their own wall.
    m_apKlusters[0]->m_ppWalls[1] = m_apKlusters[1]->m_ppWalls[0] = pSaved;
}
}  // namespace linequery
