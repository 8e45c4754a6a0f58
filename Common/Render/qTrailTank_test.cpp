// The trail tank: tail clipping and texture coordinates of the ribbon mesh,
// bounds upkeep as points leave, trail recycling, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Common/Math/qTriangleMesh.h"
#include "Common/Render/qParticleTank.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Drives the tank through its public calls and checks the resulting vertices, boxes, lists and
// stored bytes. Points come from this helper, whose default side of (0, 1, 0) makes a ribbon reach
// one unit above and below its centre; speed is left at its default. The tests with case tables
// build a fresh tank or trail for each row, so rows do not affect each other. The storage tests
// save a tank, load the bytes into another one and compare, or alter the bytes first and expect a
// refusal.
qCTrailPoint _qTrailTestPoint(qCVec3 const& a_vPos, float a_fLife, qCColor const& a_cColor = qCColor(),
                              qCVec3 const& a_vSide = qCVec3(0, 1, 0))
{
    qCTrailPoint o;
    o.m_v3Pos = a_vPos;
    o.m_fLife = a_fLife;
    o.m_cColor = a_cColor;
    o.m_v3Side = a_vSide;
    return o;
}
} // namespace

// Checks the first pair of vertices, where clipping happens, against a table, and the other two
// points against values that clipping must not change. In the third row, lives -0.25 and 0.75 give
// -0.25 / -1 = 0.25, so the pair sits at x = 0.5 with three quarters of red and one quarter of
// blue.
TEST(qCTrailTank, RibbonTailClipAndTextureCoordinates)
{
    // The alphas differ as well, so the blend shows in all channels but green.
    qCColor const cRed(1, 0, 0, 1), cBlue(0, 0, 1, 0);
    struct qSCase
    {
        float m_fLife0, m_fLife1;
        qCVec3 m_vFirstPos;                 // of the first pair's centre
        float m_fFirstU;
        qCColor m_cFirst;
    };
    // Points at x = 0, 2, 4 with lifetime 2; the third point has life 1.
    qSCase const aCases[] = {
        {-0.5f, 0.5f, qCVec3(1, 0, 0), 0.0f, qCColor(0.5f, 0, 0.5f, 0.5f)},   // life crosses 0 halfway
        {-0.5f, -0.5f, qCVec3(0, 0, 0), 0.0f, cRed},                          // equal lives: the first point
        {-0.25f, 0.75f, qCVec3(0.5f, 0, 0), 0.0f, qCColor(0.75f, 0, 0.25f, 0.75f)},
        {0.0f, 0.5f, qCVec3(0, 0, 0), 0.0f, cRed},                            // not below -1e-7: no clip
        {-1e-8f, 0.5f, qCVec3(0, 0, 0), -0.5e-8f, cRed},
        {1.0f, 0.5f, qCVec3(0, 0, 0), 0.5f, cRed},
    };
    for (qSCase const& r : aCases)
    {
        // Adds the row's index to a failure message.
        SCOPED_TRACE(&r - aCases);
        qCTrailTank oTank;
        qCTrail& rTrail = *oTank.AddTrail();
        rTrail.m_fLifeTime = 2.0f;
        rTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), r.m_fLife0, cRed, qCVec3(0, 1, 0)));
        rTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(2, 0, 0), r.m_fLife1, cBlue, qCVec3(0, 1, 0)));
        // The side turns to z here, so the head's edges lie at z = 2 and -2 and widen the box in
        // that axis.
        rTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(4, 0, 0), 1.0f, cBlue, qCVec3(0, 0, 2)));
        qSTriangleMesh oMesh;
        oMesh.AddVertices(3);               // what was there goes
        qCBox3 oBox;
        oTank.BuildTriangleMesh(oMesh, oBox);
        // ASSERT stops the test on a wrong count, before the vertex reads below could run past the
        // data.
        ASSERT_EQ(oMesh.GetNbVertices(), 6u);
        ASSERT_EQ(oMesh.GetNbTriangles(), 8u);   // two segments, both faces
        qSVertex const* v = oMesh.m_vVertices.GetData();
        EXPECT_EQ(v[0].m_v3Position, r.m_vFirstPos + qCVec3(0, 1, 0));   // top then bottom
        EXPECT_EQ(v[1].m_v3Position, r.m_vFirstPos - qCVec3(0, 1, 0));
        EXPECT_FLOAT_EQ(v[0].m_v2TexCoord.m_fX, r.m_fFirstU);
        EXPECT_EQ(v[0].m_v2TexCoord.m_fY, 1.0f);
        EXPECT_EQ(v[1].m_v2TexCoord.m_fY, 0.0f);
        EXPECT_EQ(v[0].m_cColor, r.m_cFirst);
        EXPECT_EQ(v[1].m_cColor, r.m_cFirst);
        // Lifetime is 2, so life 0.5 gives 0.25; the second point keeps its own coordinate even
        // when the tail before it is clipped.
        EXPECT_FLOAT_EQ(v[2].m_v2TexCoord.m_fX, r.m_fLife1 / 2.0f);
        EXPECT_EQ(v[2].m_v3Position, qCVec3(2, 1, 0));
        EXPECT_EQ(v[4].m_v3Position, qCVec3(4, 0, 2));   // the head: u = life / lifetime
        EXPECT_EQ(v[5].m_v3Position, qCVec3(4, 0, -2));
        EXPECT_FLOAT_EQ(v[4].m_v2TexCoord.m_fX, 0.5f);
        EXPECT_EQ(v[5].m_cColor, cBlue);
        // The minimum x is 0 in every row, even where the ribbon starts at 1, because the box
        // comes from the points and not from the clipped vertices.
        EXPECT_EQ(oBox.m_v3Min, qCVec3(0, -1, -2));
        EXPECT_EQ(oBox.m_v3Max, qCVec3(4, 1, 2));
    }
}

TEST(qCTrailTank, ATrailWithoutLifetimeGivesItsRibbonFiniteTextureCoordinates)
{
    // An owner's lifetime of 0 (a persistence of 0 in data): every point is
    // expired, at coordinate 0, instead of a division by zero in the vertices.
    qCTrailTank oTank;
    qCTrail& rTrail = *oTank.AddTrail();
    rTrail.m_fLifeTime = 0.0f;
    // Lives 0.5 and 0 would give infinity and NaN if divided by the zero lifetime. Neither is
    // below the clip threshold, so both pass through the ordinary loop with an inverse lifetime of
    // 0.
    rTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), 0.5f));
    rTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(1, 0, 0), 0.0f));
    qSTriangleMesh oMesh;
    qCBox3 oBox;
    oTank.BuildTriangleMesh(oMesh, oBox);
    ASSERT_EQ(oMesh.GetNbVertices(), 4u);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(oMesh.m_vVertices[u].m_v2TexCoord.m_fX, 0.0f) << u;
}

// Two drawable trails follow two that are too short, so the test sees both the skipping and the
// offsets between strips.
TEST(qCTrailTank, MeshSkipsShortTrailsAndJoinsTheBounds)
{
    qCTrailTank oTank;
    oTank.AddTrail();                                                       // no point
    // Placed far out at x = 50: if this trail joined the bounds, the maximum x below would not be
    // 1.
    oTank.AddTrail()->InsertLastPoint(_qTrailTestPoint(qCVec3(50, 0, 0), 1.0f));   // one point
    qCTrail& rA = *oTank.AddTrail();
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), 1.0f));
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(1, 0, 0), 1.0f));
    qCTrail& rB = *oTank.AddTrail();
    rB.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, -3), 1.0f));
    rB.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 5), 0.5f));
    qSTriangleMesh oMesh;
    qCBox3 oBox;
    oTank.BuildTriangleMesh(oMesh, oBox);
    ASSERT_EQ(oMesh.GetNbVertices(), 8u);
    EXPECT_EQ(oMesh.m_vVertices[4].m_v3Position, qCVec3(0, 1, -3));   // the second strip follows the first
    // The first strip has one segment of four triangles on vertices 0 to 3, so triangle 4 opens
    // the second strip and must index from vertex 4.
    EXPECT_EQ(oMesh.m_vTriangles[4].m_auIndices[0], 4u);
    EXPECT_EQ(oBox.m_v3Min, qCVec3(0, -1, -3));
    EXPECT_EQ(oBox.m_v3Max, qCVec3(1, 1, 5));
    oTank.ClearAllTrails();
    // Builds into the mesh that still holds eight vertices, so an empty tank has to shrink it to
    // none.
    oTank.BuildTriangleMesh(oMesh, oBox);
    EXPECT_EQ(oMesh.GetNbVertices(), 0u);
    // The box was also filled by the earlier build; a minimum above the maximum shows that it was
    // reset.
    EXPECT_GT(oBox.m_v3Min.m_fX, oBox.m_v3Max.m_fX);   // empty
}

TEST(qCTrailTank, BoundsRecomputeOnlyWhenABorderPointLeaves)
{
    struct qSCase
    {
        float m_fFirstX;                    // the first point; the others at x = 0 and 1
        bool m_bRecycle;                    // RecycleFirstPointToLast with a point at x = 0.5, else RemoveFirstPoint
        float m_fMinX, m_fMaxX;
    };
    qSCase const aCases[] = {
        {-2.0f, false, 0.0f, 1.0f},         // the minimum leaves: recomputed
        {0.5f, false, 0.0f, 1.0f},          // an inner point: kept (already tight)
        {-2.0f, true, 0.0f, 1.0f},          // recomputed with the appended point
        {0.5f, true, 0.0f, 1.0f},
    };
    // The first point has the smaller side, so its y and z edges at 0.5 stay off the faces at 1
    // and its x alone decides whether it touches the border.
    qCVec3 const vSmall(0, 0.5f, 0.5f), vLarge(0, 1, 1);
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(&r - aCases);
        qCTrail oTrail;
        oTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(r.m_fFirstX, 0, 0), 1.0f, qCColor(), vSmall));
        oTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), 1.0f, qCColor(), vLarge));
        oTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(1, 0, 0), 1.0f, qCColor(), vLarge));
        // A stale box shows which path ran: only a recompute restores it.
        oTrail.m_oBounds.m_v3Max.m_fZ = 7.0f;
        if (r.m_bRecycle)
            oTrail.RecycleFirstPointToLast(_qTrailTestPoint(qCVec3(0.5f, 0, 0), 1.0f, qCColor(), vSmall));
        else
            oTrail.RemoveFirstPoint();
        ASSERT_EQ(oTrail.m_vPoints.GetLength(), r.m_bRecycle ? 3u : 2u);
        EXPECT_EQ(oTrail.m_oBounds.m_v3Min.m_fX, r.m_fMinX);
        EXPECT_EQ(oTrail.m_oBounds.m_v3Max.m_fX, r.m_fMaxX);
        // 1 is the true maximum, restored by a recompute; 7 is the planted value, which survives
        // when the inner point leaves and the box is merely kept or extended.
        EXPECT_EQ(oTrail.m_oBounds.m_v3Max.m_fZ, r.m_fFirstX < 0.0f ? 1.0f : 7.0f);
    }
    // The point that defined the maximum is recycled: the new one extends the recomputed box.
    qCTrail oTrail;
    oTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(9, 0, 0), 1.0f));
    oTrail.InsertLastPoint(_qTrailTestPoint(qCVec3(1, 0, 0), 1.0f));
    // The box reached x = 9 only through the leaving point. Recomputed over 1 and 2 it must end at
    // 2, which also shows that the new point was appended before the recompute.
    oTrail.RecycleFirstPointToLast(_qTrailTestPoint(qCVec3(2, 0, 0), 1.0f));
    EXPECT_EQ(oTrail.m_oBounds.m_v3Max.m_fX, 2.0f);
    EXPECT_EQ(oTrail.m_vPoints[1].m_v3Pos.m_fX, 2.0f);
}

// Follows three trails through release and reuse. Release alone does not make a trail available:
// it must also have no points, and taking it must unlink it and reset its values without creating
// another trail.
TEST(qCTrailTank, RecyclingTakesOnlyEmptyReleasedTrails)
{
    qCTrailTank oTank;
    // Nothing has been released yet, so this falls through to a new trail.
    qCTrail* const pFading = oTank.AddOrRecycleTrail();
    pFading->InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), 0.5f));
    pFading->m_fLifeTime = 3.0f;
    oTank.RecycleTrail(*pFading);
    EXPECT_EQ(oTank.m_lRecycled.GetFirst(), pFading);
    // Only a fading trail is released: a new one.
    qCTrail* const pNew = oTank.AddOrRecycleTrail();
    EXPECT_NE(pNew, pFading);
    EXPECT_EQ(oTank.GetTrailCount(), 2u);
    // Released trails join at the front; an emptied one is taken and reset.
    qCTrail* const pEmpty = oTank.AddTrail();
    // Both values differ from the 1 that reuse restores, so a missing reset would show.
    pEmpty->m_fLifeTime = 4.0f;
    pEmpty->m_fDrag = 0.0f;
    oTank.RecycleTrail(*pEmpty);
    EXPECT_EQ(oTank.m_lRecycled.GetFirst(), pEmpty);
    pFading->RemoveAllPoints();
    // Released while empty and given a point afterwards, so it is at the front of the list but not
    // free. The list now runs pNew, pEmpty, pFading, and the search has to step over pNew.
    oTank.RecycleTrail(*pNew);
    pNew->InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), 0.5f));
    EXPECT_EQ(oTank.AddOrRecycleTrail(), pEmpty);   // the first empty from the front
    EXPECT_FALSE(pEmpty->IsLinked());
    EXPECT_EQ(pEmpty->m_fLifeTime, 1.0f);
    EXPECT_EQ(pEmpty->m_fDrag, 1.0f);
    // pFading was emptied while linked, which is enough to make it available. Only pNew stays in
    // the list.
    EXPECT_EQ(oTank.AddOrRecycleTrail(), pFading);
    EXPECT_EQ(oTank.m_lRecycled.GetLength(), 1u);
    // Still three: both reuses returned existing trails.
    EXPECT_EQ(oTank.GetTrailCount(), 3u);
    oTank.RemoveTrail(*pNew);               // out of the recycle list too
    EXPECT_EQ(oTank.m_lRecycled.GetLength(), 0u);
    EXPECT_EQ(oTank.GetTrailCount(), 2u);
}

// Saves one tank in both forms and checks what comes back and what is dropped: positions, sides,
// colours, lives and the tank's box return, while speed, lifetime and recycle state do not.
TEST(qCTrailTank, RoundTripsTextAndBinary)
{
    qCTrailTank oTank;
    // Set by hand and unrelated to the points, so it can only come back equal if it is stored and
    // not recomputed.
    oTank.m_oBounds = qCBox3(qCVec3(-1, -2, -3), qCVec3(4, 5, 6));
    qCTrail& rA = *oTank.AddTrail();
    qCTrailPoint oPoint = _qTrailTestPoint(qCVec3(1, 2, 3), 0.25f, qCColor(0.5f, 0.25f, 0.125f, 1), qCVec3(0, 0, 0.5f));
    // Not zero, so that the loaded zero proves the speed was left out.
    oPoint.m_v3Speed = qCVec3(9, 9, 9);
    rA.InsertLastPoint(oPoint);
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(2, 2, 3), -0.75f));
    rA.m_fLifeTime = 3.0f;
    oTank.AddTrail();                       // an empty trail keeps its place
    qCTrail& rC = *oTank.AddTrail();
    rC.InsertLastPoint(_qTrailTestPoint(qCVec3(7, 0, 0), 1.0f));
    // A released trail is saved like the others, as saving walks all the tank's trails; the loaded
    // copy is not linked.
    oTank.RecycleTrail(rC);
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        std::string const s = bBinary ? SaveBinary(oTank) : SaveText(oTank);
        qCTrailTank oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_oBounds, oTank.m_oBounds);
        ASSERT_EQ(oLoaded.GetTrailCount(), 3u);
        EXPECT_EQ(oLoaded.m_lRecycled.GetLength(), 0u);   // drawn until cleared
        qCTrail const& rLoaded = oLoaded.GrabTrail(0);
        ASSERT_EQ(rLoaded.m_vPoints.GetLength(), 2u);
        EXPECT_EQ(rLoaded.m_vPoints[0].m_v3Pos, oPoint.m_v3Pos);
        EXPECT_EQ(rLoaded.m_vPoints[0].m_v3Side, oPoint.m_v3Side);
        EXPECT_EQ(rLoaded.m_vPoints[0].m_cColor, oPoint.m_cColor);
        EXPECT_EQ(rLoaded.m_vPoints[0].m_fLife, 0.25f);
        EXPECT_EQ(rLoaded.m_vPoints[0].m_v3Speed, qCVec3(0, 0, 0));   // not stored
        EXPECT_EQ(rLoaded.m_vPoints[1].m_fLife, -0.75f);
        // The saved trail had 3; a loaded one keeps the value a new trail starts with.
        EXPECT_EQ(rLoaded.m_fLifeTime, 1.0f);
        // The saved box grew point by point and the loaded one was computed after reading, so
        // equality shows that both ways agree.
        EXPECT_EQ(rLoaded.m_oBounds, rA.m_oBounds);
        EXPECT_EQ(oLoaded.GrabTrail(1).m_vPoints.GetLength(), 0u);
        EXPECT_EQ(oLoaded.GrabTrail(2).m_vPoints[0].m_v3Pos, qCVec3(7, 0, 0));
        // The texts match although lifetime and speed differ, since neither is written.
        EXPECT_EQ(SaveText(oLoaded), SaveText(oTank));
    }
}

// A round trip would still pass if saving and loading swapped the same two fields; a fixed text
// does not.
TEST(qCTrailTank, AHandWrittenFileLoadsEachFieldInItsPlace)
{
    // Every value its own, so that two fields read in each other's place fail.
    std::string const s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                          "*Class0=qCTrailTank[5715](1.0)<[6070]\n*Class1=qIResource[6070](1.1)<[126890]\n"
                          "*Class2=qIApiObject[126890](1.0)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                          "*Objects=0\nObject=C0\n{\n"
                          "f|=-1\nf|=-2\nf|=-3\nf|=4\nf|=5\nf|=6\n"          // bounds
                          "u|=2\n"                                              // trails
                          "u|Vector.Length=1\n"
                          "f|=1\nf|=2\nf|=3\n"                                 // position
                          "f|=7\nf|=8\nf|=9\n"                                 // side
                          "f|r=0.5\nf|g=0.25\nf|b=0.125\nf|a=0.75\n"
                          "f|=0.375\n"                                          // life
                          "u|Vector.Length=0\n}\n";
    qCTrailTank oTank;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oTank)) << s;
    // Taken as written, although the point's edge at x = 1 + 7 = 8 lies outside it: loading does
    // not fit the tank's box to the points.
    EXPECT_EQ(oTank.m_oBounds, qCBox3(qCVec3(-1, -2, -3), qCVec3(4, 5, 6)));
    ASSERT_EQ(oTank.GetTrailCount(), 2u);
    ASSERT_EQ(oTank.GrabTrail(0).m_vPoints.GetLength(), 1u);
    qCTrailPoint const& r = oTank.GrabTrail(0).m_vPoints[0];
    EXPECT_EQ(r.m_v3Pos, qCVec3(1, 2, 3));
    EXPECT_EQ(r.m_v3Side, qCVec3(7, 8, 9));
    EXPECT_EQ(r.m_cColor, qCColor(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(r.m_fLife, 0.375f);
    EXPECT_EQ(oTank.GrabTrail(1).m_vPoints.GetLength(), 0u);
}

// Edits the counts in a valid text, then tries non-finite values and shortened input. A refused
// load must leave no trails, and whatever did load must still build a mesh.
TEST(qCTrailTank, LoadingRefusesImpossibleCounts)
{
    qCTrailTank oTank;
    qCTrail& rA = *oTank.AddTrail();
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(1, 2, 3), 0.25f));
    // Taken while the tank has one trail with one point, so both counts read 1 and the
    // replacements below can find them.
    std::string const sText = SaveText(oTank);
    struct qSCase
    {
        char const* m_szFrom;
        char const* m_szTo;
        bool m_bLoads;
    };
    // 1000001 is one above the limit and 4294967295 is the largest 32-bit count. Lowering a count
    // to 0 still loads, even though the point's values then remain unread.
    qSCase const aCases[] = {
        {"u|=1\n", "u|=0\n", true},
        {"u|=1\n", "u|=1000001\n", false},
        {"u|=1\n", "u|=4294967295\n", false},
        {"u|Vector.Length=1\n", "u|Vector.Length=1000001\n", false},
        {"u|Vector.Length=1\n", "u|Vector.Length=4294967295\n", false},
        {"u|Vector.Length=1\n", "u|Vector.Length=0\n", true},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szTo);
        std::string const s = Replace(sText, r.m_szFrom, r.m_szTo);
        // If the pattern no longer occurred in the text, the row would load the unchanged form and
        // test nothing.
        ASSERT_NE(s, sText);
        qCTrailTank oLoaded;
        EXPECT_EQ(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded), r.m_bLoads);
        if (!r.m_bLoads)
        {
            // Holds for both kinds of count: a bad trail count is refused after the old trails are
            // cleared, and a bad point count clears the trails added so far.
            EXPECT_EQ(oLoaded.GetTrailCount(), 0u);
        }
        qSTriangleMesh oMesh;
        qCBox3 oBox;
        oLoaded.BuildTriangleMesh(oMesh, oBox);   // whatever loaded builds
    }
    // Non-finite values load as they are (the binary form keeps them) and still build.
    float const fNan = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(fInf, -fInf, fNan), fNan));
    rA.InsertLastPoint(_qTrailTestPoint(qCVec3(0, 0, 0), -fInf));
    std::string const sBinary = SaveBinary(oTank);
    {
        qCTrailTank oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBinary.data()), sBinary.size(), oLoaded));
        ASSERT_EQ(oLoaded.GrabTrail(0).m_vPoints.GetLength(), 3u);
        EXPECT_TRUE(std::isnan(oLoaded.GrabTrail(0).m_vPoints[1].m_fLife));
        qSTriangleMesh oMesh;
        qCBox3 oBox;
        oLoaded.BuildTriangleMesh(oMesh, oBox);
        // Three points give six vertices whatever their values, as clipping replaces the first
        // pair and does not drop it. The positions themselves are not checked.
        EXPECT_EQ(oMesh.GetNbVertices(), 6u);
    }
    // Every cut of the binary form answers without reading past it.
    for (size_t u = 0; u < sBinary.size(); ++u)
    {
        qCTrailTank oLoaded;
        EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(sBinary.data()), u, oLoaded)) << u;
    }
}
