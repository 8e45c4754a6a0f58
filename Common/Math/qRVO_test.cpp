/*
 * Exercises the avoidance from node lists to chosen velocities: which nodes become obstacles, how
 * the grid is placed and scored, how ties, unreachable cells and bad numbers end, and what is
 * drawn. Most scenes go through one fixture that owns the nodes, hands the settings over first,
 * then the scaled velocities, then the obstacles, and last asks for the best velocity. The later
 * tests call the grid methods directly, with cells that do not exist or a grid placed by hand. A
 * second, plain scorer recomputes each cell from the cost formulas and serves as the reference for
 * the grid scoring in randomly built but repeatable scenes.
 */
#include "Common/Math/qRVO.h"

#include <gtest/gtest.h>

#include "Common/Math/qGeometry.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Math/qMathSerialize_testutil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The result keeps a pointer to the settings and each obstacle a pointer to its node, so the
// fixture holds them together and they live as long as the result that reads them.
struct qSRVOFixture
{
    qCRVOSettings m_oSettings;
    qCRVOResult m_oResult;
    // Nodes are held by pointer because m_vpFound and the obstacles keep their addresses: growing
    // this vector moves the pointers, while the nodes stay where they are.
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> m_vpNodes;
    qCGpnConstPtrVector m_vpFound;

    // Returns the node so that a test can spoil or extend it before Run. Position and radius are
    // marked valid here because a node lacking either flag is no obstacle.
    qCGlobalPositioningNode& Add(qCVec3 const& a_v, float a_fRadius)
    {
        m_vpNodes.push_back(std::make_unique<qCGlobalPositioningNode>());
        qCGlobalPositioningNode& r = *m_vpNodes.back();
        r.m_v3Position = a_v;
        r.m_bPositionValid = r.m_bRadiusValid = true;
        r.m_fRadius = a_fRadius;
        m_vpFound.Add() = &r;
        return r;
    }
    // The settings go in first, since each velocity setter multiplies by the scale it reads from
    // them. The current velocity equals the target, so both distance costs pull towards the same
    // cell. The agent's radius is 0.5 throughout, and its position stays whatever the test wrote
    // before the call.
    qCVec3 Run(qCVec3 const& a_vTarget, float a_fMax)
    {
        m_oResult.SetSettings(m_oSettings);
        m_oResult.m_fRadius = 0.5f;
        m_oResult.SetTargetVelocity(a_vTarget);
        m_oResult.SetCurrentVelocity(a_vTarget);
        m_oResult.SetVelocityMax(a_fMax);
        m_oResult.ComputeObstacles(m_vpFound);
        return m_oResult.ComputeBestVelocity();
    }
};
} // namespace

TEST(qCRVOResult, ObstaclesFromNodes)
{
    qSRVOFixture f;
    f.m_oResult.m_v3Position = qCVec3(1.0f, 0.0f, 1.0f);
    f.Add(qCVec3(4.0f, 0.0f, 1.0f), 1.0f);
    // Without the Y difference this node is at distance zero, so no direction from agent to node
    // exists on the ground plane and it has to be left out.
    f.Add(qCVec3(1.0f, 2.0f, 1.0f), 1.0f);              // on the agent's position (Y apart)
    f.Add(qCVec3(1.0f, 0.0f, 5.0f), 1.0f).m_bRadiusValid = false;
    f.Add(qCVec3(1.0f, 0.0f, 5.0f), 1.0f).m_bPositionValid = false;
    f.Run(qCVec3(0.0f, 0.0f, 1.0f), 2.0f);
    ASSERT_EQ(f.m_oResult.m_uObstacleCount, 1u);
    qCRVOObstacle const& o = f.m_oResult.m_aObstacles[0];
    EXPECT_EQ(o.m_v3Direction, qCVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(o.m_v3Perpendicular, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(o.m_fRadius, 1.5f);
    // The node is 3 away and the radii add up to 1.5, so half the cone is asin(1.5 / 3), 30
    // degrees, and the full angle 60.
    EXPECT_FLOAT_EQ(o.m_fOpeningAngle, 2.0f * std::asin(0.5f));
    // The sign makes the side cost fall on the side the target does not take. With -1, a velocity
    // (1, 0, 1) gives min(2, -2), cut to 0, while (1, 0, -1) gives min(2, 2), cut to 1.
    EXPECT_EQ(o.m_fSideSign, -1.0f);                    // the target passes on the node's left

    qSRVOFixture g;
    // One node more than the array holds: the surplus one is dropped without a failure, and the
    // hundredth in list order still gets the last slot.
    for (unsigned int u = 0; u < 101; ++u)
        g.Add(qCVec3(static_cast<float>(u) + 3.0f, 0.0f, 0.0f), 0.5f);
    g.Run(qCVec3(1.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(g.m_oResult.m_uObstacleCount, 100u);
    EXPECT_EQ(g.m_oResult.m_aObstacles[99].m_pNode, g.m_vpNodes[99].get());
}

TEST(qCRVOResult, ChoosesVelocities)
{
    {
        qSRVOFixture f;                                 // no neighbour: the target, in the caller's units
        f.m_oSettings.m_fVelocityScale = 2.0f;
        EXPECT_EQ(f.Run(qCVec3(0.5f, 0.0f, 1.0f), 3.0f), qCVec3(0.5f, 0.0f, 1.0f));
        // The stored target is twice the caller's because of the scale of 2, while the returned
        // velocity and GetVelocityMax are divided back.
        EXPECT_EQ(f.m_oResult.m_v3TargetVelocity, qCVec3(1.0f, 0.0f, 2.0f));
        EXPECT_FLOAT_EQ(f.m_oResult.GetVelocityMax(), 3.0f);
    }
    {
        qSRVOFixture f;                                 // a node straight ahead: the choice turns aside
        // Keeping the target would touch after (2 - 1) / 2 = 0.5, well inside the 1.5 horizon.
        // Either side is an acceptable way round, hence the absolute value below.
        f.Add(qCVec3(0.0f, 0.0f, 2.0f), 0.5f);
        qCVec3 const v = f.Run(qCVec3(0.0f, 0.0f, 2.0f), 2.0f);
        EXPECT_GT(std::fabs(v.m_fX), 0.2f) << v.m_fX << " " << v.m_fZ;
        EXPECT_EQ(v.m_fY, 0.0f);
        EXPECT_EQ(f.m_oResult.m_v3BestVelocity, v);
    }
    {
        qSRVOFixture f;                                 // every cell out of reach: the first cell
        // With a single pass the answer is a cell centre of the first grid, so it can be computed
        // by hand; further passes would shift it.
        f.m_oSettings.m_uAdaptiveIteration = 1;
        f.m_oSettings.m_fBiasRatio = 0.5f;
        f.Add(qCVec3(0.0f, 0.0f, 5.0f), 0.5f);
        qCVec3 const v = f.Run(qCVec3(100.0f, 0.0f, 0.0f), 1.0f);
        // The cell size is 2 x 1 / 7 x 0.5, about 0.143, and the grid's centre is half the target,
        // x = 50. The reach is only 1 plus one cell, so no cell can be scored and the choice falls
        // back to index 0, the corner at column -3 and row -3.
        float const s = 2.0f / 7.0f * 0.5f;
        EXPECT_NEAR(v.m_fX, 50.0f - 3.0f * s, 1e-4f);
        EXPECT_NEAR(v.m_fZ, -3.0f * s, 1e-5f);
        for (qCRVOResultCell const& c : f.m_oResult.m_vSamples[0].m_vCells)
            EXPECT_TRUE(c.m_bInvalid);
    }
    {
        qSRVOFixture f;                                 // equal totals: the lowest index
        f.m_oSettings = qCRVOSettings();
        f.m_oSettings.m_uAdaptiveIteration = 1;
        // With these weights at zero, and the remaining one zero by default, each scored cell
        // totals 0 and the index alone decides.
        f.m_oSettings.m_fPenetrationWeight = f.m_oSettings.m_fTOIWeight = f.m_oSettings.m_fSideWeight = 0.0f;
        f.m_oSettings.m_fDVelWeight = f.m_oSettings.m_fDCurVelWeight = 0.0f;
        f.Add(qCVec3(0.0f, 0.0f, 5.0f), 0.5f);
        qCVec3 const v = f.Run(qCVec3(), 1.0f);
        // The cells are 0.2 wide, so the first one lies at (-0.6, -0.6), about 0.85 out. That is
        // within the reach of 1 + 0.2, so it wins as a scored cell and not as the fallback of the
        // case above.
        float const s = 2.0f / 7.0f * 0.7f;
        EXPECT_NEAR(v.m_fX, -3.0f * s, 1e-6f);
        EXPECT_NEAR(v.m_fZ, -3.0f * s, 1e-6f);
    }
    struct
    {
        float m_fBias;
        qCVec3 m_vCentre;
        // The bias ratio slides the grid between two extremes: at 1 it is centred on the agent and
        // spans the full speed range, at 0 it shrinks to a point on the wanted velocity. The
        // centre is the position plus (1 - bias) x target and the cell size 2 x max / n x bias.
        float m_fSize;
    } const aBias[] = {{1.0f, qCVec3(1.0f, 0.5f, 1.0f), 2.0f * 2.0f / 7.0f}, {0.0f, qCVec3(2.0f, 0.5f, 1.0f), 0.0f}};
    for (auto const& c : aBias)
    {
        qSRVOFixture f;
        f.m_oSettings.m_fBiasRatio = c.m_fBias;
        f.m_oResult.m_v3Position = qCVec3(1.0f, 0.5f, 1.0f);
        // A node is needed even though its effect is not tested: without obstacles the target is
        // returned before a grid matters.
        f.Add(qCVec3(1.0f, 0.0f, 5.0f), 0.5f);
        f.Run(qCVec3(1.0f, 0.0f, 0.0f), 2.0f);
        EXPECT_EQ(f.m_oResult.m_vSamples[0].m_v3Center, c.m_vCentre) << c.m_fBias;
        EXPECT_FLOAT_EQ(f.m_oResult.m_vSamples[0].m_fCellSize, c.m_fSize) << c.m_fBias;
    }
    // Below 0.01 of relative speed nothing is met, even overlapping; above it the way out costs.
    for (float fSpeed : {0.005f, 0.5f})
    {
        qSRVOFixture f;
        // A ratio of 0 collapses the grid, so cell 0 stands for exactly the target velocity.
        f.m_oSettings.m_fBiasRatio = 0.0f;
        f.m_oSettings.m_uAdaptiveIteration = 1;
        // The centres are 0.5 apart and the radii add up to 1.5, so the two overlap from the
        // start. Moving away at 0.5, the agent is out after (1.5 - 0.5) / 0.5 = 2, which the
        // default weight of 20 turns into a cost of 40.
        f.Add(qCVec3(0.5f, 0.0f, 0.0f), 1.0f);
        f.Run(qCVec3(-fSpeed, 0.0f, 0.0f), 1.0f);
        qCRVOResultCell const& c = f.m_oResult.m_vSamples[0].m_vCells[0];
        ASSERT_FALSE(c.m_bInvalid);
        EXPECT_EQ(c.m_fPenetrationCost > 0.0f, fSpeed > 0.01f) << fSpeed;
    }
}

// A neighbour publishing what is not a number is an unusable node (bad
// radius or position) or a still one (bad velocity): one such node must not
// turn every cell's total into a NaN and the choice into the grid's corner.
TEST(qCRVOResult, NeighboursThatAreNotNumbers)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    qCVec3 const vAhead(0.0f, 0.0f, 2.5f), vBeside(1.5f, 0.0f, 1.0f);
    // Runs the same scene with or without the second node, which the callback may alter before the
    // obstacles are built. The node ahead is there in both, so there is a real choice to disturb.
    auto const fRun = [&](auto const& a_fBeside, bool a_bWithBeside, unsigned int& a_ruObstacles)
    {
        qSRVOFixture f;
        f.Add(vAhead, 0.5f);
        if (a_bWithBeside)
            a_fBeside(f.Add(vBeside, 0.5f));
        qCVec3 const v = f.Run(qCVec3(0.0f, 0.0f, 2.0f), 2.0f);
        a_ruObstacles = f.m_oResult.m_uObstacleCount;
        return v;
    };
    struct
    {
        char const* m_szName;
        qCVec3 m_vVelocity;                             // published as valid
        float m_fRadius;
        qCVec3 m_vPosition;
        // Selects the scene to compare with: true means the same node without a velocity, false
        // means a scene in which the node was never added.
        bool m_bStill;                                  // else no node at all
    } const aCases[] = {
        {"velocity x NaN", qCVec3(fNaN, 0.0f, 0.0f), 0.5f, vBeside, true},
        {"velocity z infinite", qCVec3(0.0f, 0.0f, -fInf), 0.5f, vBeside, true},
        {"radius NaN", qCVec3(), fNaN, vBeside, false},
        {"radius infinite", qCVec3(), fInf, vBeside, false},
        {"position infinite", qCVec3(), 0.5f, qCVec3(fInf, 0.0f, 1.0f), false},
    };
    for (auto const& c : aCases)
    {
        unsigned int uObstacles = 0, uExpectedObstacles = 0;
        qCVec3 const v = fRun(
            [&](qCGlobalPositioningNode& n)
            {
                n.m_bVelocityValid = true;
                n.m_v3Velocity = c.m_vVelocity;
                n.m_fRadius = c.m_fRadius;
                n.m_v3Position = c.m_vPosition;
            },
            true, uObstacles);
        qCVec3 const vExpected = fRun([](qCGlobalPositioningNode& n) { n.m_bVelocityValid = false; }, c.m_bStill, uExpectedObstacles);
        EXPECT_EQ(uObstacles, uExpectedObstacles) << c.m_szName;
        EXPECT_EQ(v, vExpected) << c.m_szName << ": " << v.m_fX << " " << v.m_fZ;
    }
}

TEST(qCRVOResultSample, CellIndicesRoundTrip)
{
    // An odd and an even side, since they centre differently: 7 cells run from -3 to 3, but 8 run
    // from -3 to 4, the offset being 3 in both.
    for (unsigned int n : {7u, 8u})
    {
        qCRVOResultSample o;
        o.SetCellSideCount(n);
        ASSERT_EQ(o.m_vCells.GetLength(), n * n);
        EXPECT_EQ(o.m_iOffsetX, static_cast<int>((n - 1) / 2));
        for (unsigned int u = 0; u < n * n; ++u)
        {
            int x, y;
            o.GetCellCoord(u, x, y);
            EXPECT_TRUE(o.IsCoordValid(x, y));
            EXPECT_EQ(o.GetCellIndex(x, y), u);
        }
        // The three checks step just past the lower end in x, just past the upper end in y, and
        // onto the last valid column, so a bound off by one in either direction shows.
        EXPECT_FALSE(o.IsCoordValid(-o.m_iOffsetX - 1, 0));
        EXPECT_FALSE(o.IsCoordValid(0, static_cast<int>(n) - o.m_iOffsetY));
        EXPECT_TRUE(o.IsCoordValid(static_cast<int>(n) - 1 - o.m_iOffsetX, 0));
    }
}

TEST(qCRVOSettings, LoadedValuesStayUsable)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        char const* m_szName;
        // Counts are given as doubles so that one script can carry them beside fractions, negative
        // numbers and NaN.
        double m_dCount, m_dIterations, m_dScale, m_dBias;
        unsigned int m_uCount, m_uIterations;
        float m_fScale, m_fBias;
    } const aCases[] = {
        {"as stored", 5, 2, 1.5, 0.25, 5, 2, 1.5f, 0.25f},
        {"zeros", 0, 0, 0, 0, 2, 1, 0.1f, 0.0f},
        {"one cell", 1, 1, 0.05, -0.5, 2, 1, 0.1f, -0.5f},
        {"huge", 4294967295.0, 4294967295.0, fNaN, fNaN, 64, 16, 0.1f, 0.7f},
        {"infinite ratio", 7, 3, 1, -std::numeric_limits<double>::infinity(), 7, 3, 1.0f, 0.7f},
    };
    for (auto const& c : aCases)
    {
        qCRVOSettings o;
        // The stored order differs from the order of the members: cell count, bias ratio,
        // iterations and scale come last, in that sequence. Files depend on it, so swapping two
        // reads would fail here.
        qMathSerTest::qCScriptedLoader oLoader{1, 2, 3, 4, 5, fNaN, c.m_dCount, c.m_dBias, c.m_dIterations, c.m_dScale};
        ASSERT_TRUE(o.Serialize(oLoader)) << c.m_szName;
        EXPECT_EQ(o.m_fPenetrationWeight, 1.0f);         // table order
        EXPECT_EQ(o.m_fTOIWeight, 2.0f);
        EXPECT_EQ(o.m_fSideWeight, 3.0f);
        EXPECT_EQ(o.m_fDVelWeight, 4.0f);
        EXPECT_EQ(o.m_fDCurVelWeight, 5.0f);
        EXPECT_EQ(o.m_fDNormVelWeight, 0.0f);            // read as NaN: its default
        EXPECT_EQ(o.m_fBiasRatio, c.m_fBias) << c.m_szName;
        EXPECT_EQ(o.m_uCellSideCount, c.m_uCount) << c.m_szName;
        EXPECT_EQ(o.m_uAdaptiveIteration, c.m_uIterations) << c.m_szName;
        EXPECT_EQ(o.m_fVelocityScale, c.m_fScale) << c.m_szName;
        // And a computation on them runs.
        qCRVOResult oResult;
        oResult.SetSettings(o);
        qCGlobalPositioningNode oNode;
        oNode.m_bPositionValid = oNode.m_bRadiusValid = true;
        oNode.m_v3Position = qCVec3(0.0f, 0.0f, 2.0f);
        qCGpnConstPtrVector v;
        v.Add() = &oNode;
        oResult.ComputeObstacles(v);
        // The distance costs divide by the maximum speed, so zero has to be answered before any
        // cell is scored, even with an obstacle ahead.
        oResult.SetVelocityMax(0.0f);                   // no room: the target stands
        oResult.SetTargetVelocity(qCVec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(oResult.ComputeBestVelocity(), qCVec3(0.0f, 0.0f, 1.0f)) << c.m_szName;
        oResult.SetVelocityMax(1.0f);
        oResult.ComputeBestVelocity();
        // There is one grid per refinement pass, so the clamped iteration count also bounds the
        // memory taken.
        EXPECT_EQ(oResult.m_vSamples.GetLength(), c.m_uIterations);
    }
    qCRVOSettings o;
    // Three values where ten are due: the failed read has to reach the caller.
    qMathSerTest::qCScriptedLoader oShort{1, 2, 3};
    EXPECT_FALSE(o.Serialize(oShort));
}

// A cell index past the grid, a grid never sized and a computer without
// settings score and draw nothing rather than reach past the cells.
TEST(qCRVOResult, CellsThatDoNotExist)
{
    qSRVOFixture f;
    f.m_oSettings.m_uCellSideCount = 3;
    f.m_oSettings.m_uAdaptiveIteration = 1;
    f.Add(qCVec3(0.0f, 0.0f, 2.0f), 0.5f);
    f.Run(qCVec3(0.0f, 0.0f, 1.0f), 1.0f);
    qCRVOResultSample& r = f.m_oResult.m_vSamples[0];
    ASSERT_EQ(r.m_vCells.GetLength(), 9u);
    qCRVOResultSample oUnsized;
    qCRecordingImRenderer oRenderer;
    // The indices are the first one past the nine cells, the one after, and the largest unsigned
    // value, which would pass a signed bound check as -1.
    for (unsigned int uIndex : {9u, 10u, 0xFFFFFFFFu})
    {
        f.m_oResult.ComputeResultSampleCell(r, uIndex);
        r.DebugDrawCell(oRenderer, uIndex, 0.0f);
        f.m_oResult.ComputeResultSampleCell(oUnsized, uIndex);
    }
    // Index 0 is already past the end here. Turning an index into column and row divides by the
    // side count, which is 0 for this grid.
    oUnsized.DebugDrawCell(oRenderer, 0, 0.0f);
    f.m_oResult.ComputeResultSampleCell(oUnsized, 0);
    EXPECT_EQ(oRenderer.Log(), "");

    qCRVOResult oBare;                                  // no settings: the grid keeps its state
    // Run has scored these cells, so they are reset to invalid first; otherwise the loop below
    // could not tell whether the bare result touched them.
    r.ClearResult();
    oBare.ComputeResultSample(r);
    oBare.ComputeResultSampleCell(r, 4);
    for (qCRVOResultCell const& c : r.m_vCells)
        EXPECT_TRUE(c.m_bInvalid);
}

TEST(qCRVOResult, DebugDrawing)
{
    qSRVOFixture f;
    // With n = 2 the offset is 0, so the columns and rows are 0 and 1 and the grid reaches from
    // its centre to the positive side. The centre is (0, 0, 0.3) and the cells are 0.7 wide, which
    // puts cell 2 exactly on the target (0, 0, 1).
    f.m_oSettings.m_uCellSideCount = 2;
    f.m_oSettings.m_uAdaptiveIteration = 1;
    f.Add(qCVec3(0.0f, 0.0f, 2.0f), 0.5f);
    f.Run(qCVec3(0.0f, 0.0f, 1.0f), 1.0f);
    qCRecordingImRenderer oRenderer;
    // Green is a cell's total over the highest total: 1.05 / 1.485 gives 0.70711 for cells 0 and
    // 3. The target and best arrows share their points, because the target's own cell is the
    // cheapest.
    f.m_oResult.DebugDraw(oRenderer);
    f.m_oResult.DebugDrawObstacle(oRenderer, f.m_oResult.m_aObstacles[0]);
    // Four cells of n = 2 (the one heading at the node, impact at t = 1, is the
    // red one and the choice), the target and best arrows, the reach circle,
    // then the obstacle's 60-degree cone and combined circle.
    EXPECT_EQ(oRenderer.Log(),
        "Quad (0.35|-0.1|0.65)uv0,0 (0.35|-0.1|-0.05)uv1,0 (-0.35|-0.1|-0.05)uv1,1 (-0.35|-0.1|0.65)uv0,1 c(0 0.70711 0 1) [WDT s1]\n"
        "Quad (1.05|-0.1|0.65)uv0,0 (1.05|-0.1|-0.05)uv1,0 (0.35|-0.1|-0.05)uv1,1 (0.35|-0.1|0.65)uv0,1 c(0 1 0 1) [WDT s1]\n"
        "Quad (0.35|-0.1|1.35)uv0,0 (0.35|-0.1|0.65)uv1,0 (-0.35|-0.1|0.65)uv1,1 (-0.35|-0.1|1.35)uv0,1 c(0.83333 0 0 1) [WDT s1]\n"
        "Quad (1.05|-0.1|1.35)uv0,0 (1.05|-0.1|0.65)uv1,0 (0.35|-0.1|0.65)uv1,1 (0.35|-0.1|1.35)uv0,1 c(0 0.70711 0 1) [WDT s1]\n"
        "LineWC (0.025|0|0) (0.025|0|0.5) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (0.025|0|0.5) (0.25|0|0.5) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (0.25|0|0.5) (0|0|1) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (0|0|1) (-0.25|0|0.5) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (-0.25|0|0.5) (-0.025|0|0.5) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (-0.025|0|0.5) (-0.025|0|0) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (-0.025|0|0) (0.025|0|0) w1 c(0 1 1 1) [WDT s1]\n"
        "LineWC (0.025|0|0) (0.025|0|0.5) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (0.025|0|0.5) (0.25|0|0.5) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (0.25|0|0.5) (0|0|1) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (0|0|1) (-0.25|0|0.5) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-0.25|0|0.5) (-0.025|0|0.5) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-0.025|0|0.5) (-0.025|0|0) w1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-0.025|0|0) (0.025|0|0) w1 c(1 0 0 1) [WDT s1]\n"
        "Circle (0|0|0) r1 axes (1|0|-1)(1|0|1) c(1 1 1 1) [WDT s1]\n"
        "LineWC (0|0|0) (-50|0|86.603) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-50|0|86.603) (-44.229|0|89.687) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-44.229|0|89.687) (-38.268|0|92.388) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-38.268|0|92.388) (-32.144|0|94.693) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-32.144|0|94.693) (-25.882|0|96.593) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-25.882|0|96.593) (-19.509|0|98.079) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-19.509|0|98.079) (-13.053|0|99.144) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-13.053|0|99.144) (-6.5403|0|99.786) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (-6.5403|0|99.786) (0|0|100) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (0|0|100) (6.5403|0|99.786) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (6.5403|0|99.786) (13.053|0|99.144) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (13.053|0|99.144) (19.509|0|98.079) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (19.509|0|98.079) (25.882|0|96.593) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (25.882|0|96.593) (32.144|0|94.693) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (32.144|0|94.693) (38.268|0|92.388) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (38.268|0|92.388) (44.229|0|89.687) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (44.229|0|89.687) (50|0|86.603) w0.1 c(1 0 0 1) [WDT s1]\n"
        "LineWC (50|0|86.603) (0|0|0) w0.1 c(1 0 0 1) [WDT s1]\n"
        "Circle (0|0|2) r1 axes (1|0|-1)(1|0|1) c(1 0 0 1) [WDT s1]\n");
}

// The plain scoring of one cell, obstacle by obstacle through the sweep
// function, as the cost formulas read: the grid scoring must match it to the
// bit, however it is computed.
namespace qRVOPlainScoring
{
float LengthXZ(qCVec3 const& a_v) { return std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fZ * a_v.m_fZ); }

// Works from the obstacles ComputeObstacles stored and the sample's size and centre, so these must
// be set before. It leaves m_fMaxCost alone.
void ScoreCell(qCRVOResult const& a_ro, qCRVOResultSample& a_roSample, unsigned int a_uIndex)
{
    qCRVOResultCell& rCell = a_roSample.m_vCells[a_uIndex];
    rCell.Clear();
    int x, y;
    a_roSample.GetCellCoord(a_uIndex, x, y);
    qCVec3 const c = a_roSample.ComputeCellPosition(x, y);
    qCVec3 const& p = a_ro.m_v3Position;
    qCVec3 const vFlatPos(p.m_fX, 0.0f, p.m_fZ);
    // A cell may stick out of the speed circle by one cell size before it is dropped. The early
    // return leaves the cleared state: invalid, with zero costs.
    if (LengthXZ(c - vFlatPos) > a_roSample.m_fCellSize + a_ro.m_fVelocityMax)
        return;
    // T begins at the horizon, so an impact later than 1.5 costs the same as none. T keeps the
    // nearest impact, while P and S add up over the obstacles.
    float T = 1.5f, P = 0.0f, S = 0.0f;
    for (unsigned int k = 0; k < a_ro.m_uObstacleCount; ++k)
    {
        qCRVOObstacle const& o = a_ro.m_aObstacles[k];
        qCGlobalPositioningNode const& n = *o.m_pNode;
        // A cell is a point in the world, so its velocity is its offset from the agent. Against a
        // moving node it becomes 2c - node - current, which shares the avoidance between both.
        // With the agent at 1 and the node at -1 on one axis, keeping c = 1 gives 2, their true
        // closing speed.
        qCVec3 v(c.m_fX - p.m_fX, 0.0f, c.m_fZ - p.m_fZ);
        // A velocity that is not finite counts as none.
        if (n.m_bVelocityValid && std::isfinite(n.m_v3Velocity.m_fX) && std::isfinite(n.m_v3Velocity.m_fY)
            && std::isfinite(n.m_v3Velocity.m_fZ))
            v = v * 2.0f - n.m_v3Velocity - a_ro.m_v3CurrentVelocity;
        v.m_fY = 0.0f;
        float t0 = 0.0f, t1 = 0.0f;
        qCVec3 const vNode(n.m_v3Position.m_fX, 0.0f, n.m_v3Position.m_fZ);
        if (qGeometryXZ::SweepCircleCircle(vFlatPos, a_ro.m_fRadius, v, vNode, n.m_fRadius, t0, t1))
        {
            // An entry ahead counts as an impact. A negative entry with a positive exit means the
            // two overlap now, and the time to get out is the cost. With both negative the contact
            // is over and costs nothing.
            if (t0 >= 0.0f)
                T = std::min(T, t0);
            else if (t1 > 0.0f)
                P += t1;
        }
        float const fAlong = 2.0f * o.m_v3Direction.Dot(v);
        float const fAcross = 2.0f * o.m_fSideSign * o.m_v3Perpendicular.Dot(v);
        S += std::clamp(std::min(fAlong, fAcross), 0.0f, 1.0f);
    }
    // The mean keeps the side cost between 0 and its weight whatever the crowd. The count can be
    // zero when the nodes were unusable, and 0 / 0 would make the total a NaN.
    if (a_ro.m_uObstacleCount)
        S /= static_cast<float>(a_ro.m_uObstacleCount);
    qCRVOSettings const& s = *a_ro.m_pSettings;
    // Two velocities inside the speed circle differ by at most its diameter, so the distance costs
    // stay within their weights there. The maximum speed must be above zero.
    float const fTwoMax = 2.0f * a_ro.m_fVelocityMax;
    rCell.m_fPenetrationCost = P * s.m_fPenetrationWeight;
    // Falls linearly from the full weight for contact now to 0 at the horizon: an impact at 1
    // gives 0.5 / 1.5 x 2.5 = 0.83333.
    rCell.m_fTOICost = ((1.5f - T) / 1.5f) * s.m_fTOIWeight;
    rCell.m_fSideCost = S * s.m_fSideWeight;
    rCell.m_fDVelCost = LengthXZ(c - (p + a_ro.m_v3TargetVelocity)) / fTwoMax * s.m_fDVelWeight;
    rCell.m_fDCurVelCost = LengthXZ(c - (p + a_ro.m_v3CurrentVelocity)) / fTwoMax * s.m_fDCurVelWeight;
    // Compares speeds alone, so a cell pointing elsewhere at the wanted speed costs nothing here.
    rCell.m_fDNormVelCost =
        std::fabs(LengthXZ(a_ro.m_v3TargetVelocity) - LengthXZ(c - p)) / a_ro.m_fVelocityMax * s.m_fDNormVelWeight;
    // The order of the sum is part of the reference: float addition rounds at each step, so
    // another grouping could differ in the last bit.
    rCell.m_fTotalCost = rCell.m_fPenetrationCost + rCell.m_fTOICost + rCell.m_fSideCost + rCell.m_fDVelCost
        + rCell.m_fDCurVelCost + rCell.m_fDNormVelCost;
    rCell.m_bInvalid = false;
}

// Two NaNs count as the same, which == would deny. Zero and minus zero also count as the same,
// since the comparison is by value.
bool SameBits(float a_f, float a_g) { return (std::isnan(a_f) && std::isnan(a_g)) || a_f == a_g; }

bool SameCell(qCRVOResultCell const& a, qCRVOResultCell const& b)
{
    return a.m_bInvalid == b.m_bInvalid && SameBits(a.m_fPenetrationCost, b.m_fPenetrationCost)
        && SameBits(a.m_fTOICost, b.m_fTOICost) && SameBits(a.m_fSideCost, b.m_fSideCost)
        && SameBits(a.m_fDVelCost, b.m_fDVelCost) && SameBits(a.m_fDCurVelCost, b.m_fDCurVelCost)
        && SameBits(a.m_fDNormVelCost, b.m_fDNormVelCost) && SameBits(a.m_fTotalCost, b.m_fTotalCost);
}
} // namespace qRVOPlainScoring

// Seeded scenes of 1 to 15 nodes (whole and partial groups of four) at small,
// unit and huge scales, nodes almost on the agent, nodes without velocity,
// velocities cancelling the agent's, and NaN or infinite velocities and
// radii: every cell's costs equal the plain scoring's (NaN where it has NaN).
TEST(qCRVOResult, GridScoringMatchesThePlainFormulas)
{
    // The seed is fixed, so a scene number in a failure message leads to the same scene on the
    // next run. Drawing one more random number anywhere changes the scenes after it.
    std::mt19937 g(12345);
    std::uniform_real_distribution<float> U(-1.0f, 1.0f);
    unsigned int uCells = 0, uDifferent = 0;
    for (int iScene = 0; iScene < 3000; ++iScene)
    {
        qCRVOSettings oSettings;
        oSettings.m_uCellSideCount = 3 + iScene % 6;
        qCRVOResult o;
        o.SetSettings(oSettings);
        // Scenes divisible by 7 are tiny, and those divisible by 11 but not by 7 are huge, to
        // bring out rounding that unit scale would hide.
        float const fScale = iScene % 7 == 0 ? 1e-3f : (iScene % 11 == 0 ? 1e6f : 1.0f);
        o.m_v3Position = qCVec3(U(g) * 10, U(g), U(g) * 10);
        o.m_fRadius = std::fabs(U(g)) * fScale;
        // The added 0.01 keeps the maximum speed off zero, which the costs divide by.
        o.SetVelocityMax(std::fabs(U(g)) * 4 * fScale + 0.01f);
        o.SetCurrentVelocity(qCVec3(U(g) * 3, U(g), U(g) * 3) * fScale);
        o.SetTargetVelocity(qCVec3(U(g) * 3, U(g), U(g) * 3) * fScale);
        // Created at full length before any address is taken, so the pointers collected below stay
        // valid.
        std::vector<qCGlobalPositioningNode> vNodes(1 + iScene % 15);
        qCGpnConstPtrVector vp;
        for (qCGlobalPositioningNode& n : vNodes)
        {
            n.m_v3Position = o.m_v3Position + qCVec3(U(g) * 4, U(g), U(g) * 4) * fScale;
            if (iScene % 13 == 0)
                n.m_v3Position = o.m_v3Position + qCVec3(U(g) * 1e-4f, 0, U(g) * 1e-4f);
            n.m_bPositionValid = n.m_bRadiusValid = true;
            n.m_bVelocityValid = U(g) > -0.3f;
            n.m_fRadius = std::fabs(U(g)) * fScale;
            n.m_v3Velocity = qCVec3(U(g) * 3, U(g), U(g) * 3) * fScale;
            // Cancels the current velocity in 2c - node - current, leaving 2c, so a cell near the
            // agent has almost no relative speed.
            if (iScene % 17 == 0)
                n.m_v3Velocity = o.m_v3CurrentVelocity * -1.0f;
            if (iScene % 19 == 0 && U(g) > 0.5f)
                n.m_v3Velocity.m_fX = std::nanf("");
            if (iScene % 23 == 0 && U(g) > 0.5f)
                n.m_v3Velocity.m_fZ = INFINITY;
            // Such a node is refused as an obstacle, so a scene can end with fewer obstacles than
            // nodes, or none.
            if (iScene % 29 == 0 && U(g) > 0.5f)
                n.m_fRadius = INFINITY;
            vp.Add() = &n;
        }
        o.ComputeObstacles(vp);
        qCRVOResultSample& r = o.m_vSamples[0];
        // The grid is placed by hand because ComputeBestVelocity, which would do it, is not
        // called. The factor 0.3 in the next line is 1 minus the default bias ratio of 0.7.
        r.m_fCellSize = 2.0f * o.m_fVelocityMax / static_cast<float>(r.m_uCellSideCount) * oSettings.m_fBiasRatio;
        r.m_v3Center = o.m_v3Position + o.m_v3TargetVelocity * 0.3f;
        // Copied after placing and before scoring, so both scorers start from the same cells and
        // the same geometry.
        qCRVOResultSample oPlain = r;
        o.ComputeResultSample(r);
        for (unsigned int u = 0; u < oPlain.m_vCells.GetLength(); ++u, ++uCells)
        {
            qRVOPlainScoring::ScoreCell(o, oPlain, u);
            qCRVOResultCell const& a = oPlain.m_vCells[u];
            qCRVOResultCell const& b = r.m_vCells[u];
            // The counter goes up for each differing cell, but only the first five are printed, so
            // a broad failure stays readable.
            if (!qRVOPlainScoring::SameCell(a, b) && uDifferent++ < 5)
                ADD_FAILURE() << "scene " << iScene << " cell " << u << ": penetration " << a.m_fPenetrationCost << "/"
                              << b.m_fPenetrationCost << ", time of impact " << a.m_fTOICost << "/" << b.m_fTOICost
                              << ", side " << a.m_fSideCost << "/" << b.m_fSideCost;
            // A single cell scores as the whole grid does.
            if (u == iScene % oPlain.m_vCells.GetLength())
            {
                qCRVOResultSample oOne = r;
                o.ComputeResultSampleCell(oOne, u);
                EXPECT_TRUE(qRVOPlainScoring::SameCell(oOne.m_vCells[u], b)) << iScene;
            }
        }
    }
    EXPECT_EQ(uDifferent, 0u) << "of " << uCells << " cells";
}
