/*
 * Compares the results of the root's queries with brute-force formulas over seeded nodes, then
 * pins down walk order, flag lists, boundary cases and lifetimes. In the comparison, the fixture
 * owns the nodes and files them in a split tree, _qGpnSet turns a result list into a set and
 * catches repeats, and Oracle builds the expected set from a predicate without touching the tree.
 * The later tests place a few nodes by hand, so that the order in which one cell offers them
 * decides the ties. The last two destroy a node while it is filed, and a root before the
 * traversers that were using it.
 */
#include "Common/Math/qGlobalPositioningNodeRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
// 200 seeded nodes in a root of (-1000, -1000)-(1000, 1000), some without a
// valid position or radius, re-formed once as a frame would.
struct qSGpnRootFixture
{
    qCGlobalPositioningNodeRoot m_oRoot;
    // The tree refers to nodes by address, so each is allocated on its own and stays put when the
    // vector grows. Declared after the root, the nodes are destroyed first, while the root still
    // exists.
    std::vector<std::unique_ptr<qCGlobalPositioningNode>> m_vpNodes;

    explicit qSGpnRootFixture(unsigned int a_uCount = 200)
    {
        m_oRoot.SetRootBounding(qCBox2(qCVec2(-1000.0f, -1000.0f), qCVec2(1000.0f, 1000.0f)));
        // The fixed seed gives the same nodes on each run of a build, so a failure can be
        // repeated.
        std::mt19937 oRandom(1234);
        std::uniform_real_distribution<float> oPos(-120.0f, 120.0f), oY(-3.0f, 3.0f), oRadius(0.0f, 6.0f);
        for (unsigned int u = 0; u < a_uCount; ++u)
        {
            auto p = std::make_unique<qCGlobalPositioningNode>();
            p->m_v3Position = qCVec3(oPos(oRandom), oY(oRandom), oPos(oRandom));
            // The periods 7, 5 and 9 share no factor, so missing positions, zero radii and missing
            // radii also occur together: node 10 has neither a valid position nor a radius above
            // 0.
            p->m_bPositionValid = u % 7 != 3;
            p->m_fRadius = u % 5 == 0 ? 0.0f : oRadius(oRandom);
            p->m_bRadiusValid = u % 9 != 4;
            p->m_uFlags = static_cast<uint32_t>(oRandom()) & 0xFu;
            // Filed before the pointer is moved into the vector. The move changes the owner, not
            // the node's address.
            m_oRoot.AddGpn(*p);
            m_vpNodes.push_back(std::move(p));
        }
        // Forms the cells now, so that the queries run on a split tree.
        m_oRoot._UpdateTreeForm(m_oRoot.m_oRoot, 0);
    }

    // Asks the predicate about each node in turn. A node filed in the wrong cell therefore shows
    // up as a difference between the two sets.
    template <class F> std::set<qCGlobalPositioningNode const*> Oracle(F const& a_f) const
    {
        std::set<qCGlobalPositioningNode const*> o;
        for (auto const& p : m_vpNodes)
            if (a_f(*p))
                o.insert(p.get());
        return o;
    }
};

// a_uFrom skips entries that were in the list before the query. It must not exceed the length,
// since the subtraction below is unsigned.
std::set<qCGlobalPositioningNode const*> _qGpnSet(qCGpnConstPtrVector const& a_v, unsigned int a_uFrom = 0)
{
    std::set<qCGlobalPositioningNode const*> o;
    for (unsigned int u = a_uFrom; u < a_v.GetLength(); ++u)
        o.insert(a_v[u]);
    // A set drops repeats silently, so the sizes are compared to expose a node reported twice.
    EXPECT_EQ(o.size(), a_v.GetLength() - a_uFrom) << "a node reported twice";
    return o;
}

// The formulas, in double and written apart from the code under test.
double _qGpnDx(qCGlobalPositioningNode const& n, qCVec3 const& p) { return double(n.m_v3Position.m_fX) - p.m_fX; }
// The cast comes before the subtraction, so the difference itself is formed in double.
double _qGpnDz(qCGlobalPositioningNode const& n, qCVec3 const& p) { return double(n.m_v3Position.m_fZ) - p.m_fZ; }

// The node's circle only has to touch the ring: at distance 18 with radius 3 it reaches 21 and
// passes a minimum of 20. Only the ring form asks for a valid position.
bool _qGpnOracleAround(qCGlobalPositioningNode const& n, qCVec3 const& p, double a_dMin, double a_dMax, bool a_bIgnore)
{
    double const r = a_bIgnore ? 0.0 : n.m_fRadius;
    double const dx = _qGpnDx(n, p), dz = _qGpnDz(n, p), d = std::sqrt(dx * dx + dz * dz);
    if (a_dMin > 0.0)
        return n.m_bPositionValid && d + r >= a_dMin && d - r <= a_dMax;
    return d <= a_dMax + r;
}

// Accepts a node whose circle touches the cone, after ruling out those wholly beyond dmax or short
// of dmin.
bool _qGpnOracleCone(qCGlobalPositioningNode const& n, qCVec3 const& a, qCVec3 const& dir, double dmin, double dmax,
                     double half, bool ignore)
{
    if (dmax == 0.0)
        return false;
    double const r = ignore ? 0.0 : n.m_fRadius;
    double const dx = _qGpnDx(n, a), dz = _qGpnDz(n, a), d = std::hypot(dx, dz);
    if (d - r > dmax || d + r < dmin)
        return false;
    // A centre on the apex has no angle, and a circle around the apex touches the cone whatever
    // its angle, so both are accepted before the division by d.
    if (d <= 3e-6 || r > d)
        return true;
    // The clamp keeps rounding from pushing the cosine past 1, where acos would return NaN.
    double const fAngle = std::acos(std::clamp((dx * dir.m_fX + dz * dir.m_fZ) / (d * std::hypot(dir.m_fX, dir.m_fZ)), -1.0, 1.0));
    if (fAngle < half)
        return true;
    // The nearest point of the cone's edge segment [dmin, dmax] to the centre.
    double const phi = fAngle - half, along = std::cos(phi) * d, across = std::sin(phi) * d;
    // The centre is put in the frame of the cone's edge and clamped to the segment. With d 10 and
    // phi 0.1, along is 9.95 and across 0.998, so a radius of 1 just reaches the edge.
    double const t = std::clamp(along, dmin, dmax);
    // The second part admits an exact touch beside the segment, which the strict comparison leaves
    // out.
    return (along - t) * (along - t) + across * across < r * r || (t == along && across <= r);
}

// Works in the line's own frame. Start and end must differ, because the direction is divided by
// the length.
bool _qGpnOracleLine(qCGlobalPositioningNode const& n, qCVec3 const& s, qCVec3 const& e, double w, bool ignore)
{
    double const r = ignore ? 0.0 : n.m_fRadius;
    double const ex = double(e.m_fX) - s.m_fX, ez = double(e.m_fZ) - s.m_fZ, len = std::hypot(ex, ez);
    double const ux = ex / len, uz = ez / len;
    double const rx = _qGpnDx(n, s), rz = _qGpnDz(n, s);
    double const along = rx * ux + rz * uz, side = rz * ux - rx * uz;
    // Distance to the rectangle [0, len] x [-w/2, w/2] in the line's frame.
    double const da = along < 0.0 ? -along : along > len ? along - len : 0.0;
    // How far the centre lies outside the strip sideways, 0 within it. With length 10 and width 2,
    // a centre at along 13 and side 5 is 3 and 4 outside, so a radius of 5 is needed to touch.
    double const ds = std::max(0.0, std::fabs(side) - w / 2.0);
    // A node with almost no radius is tested as a point in the rectangle, borders included.
    if (r < 0.001)
        return along >= -r && along <= len + r && std::fabs(side) <= w / 2.0 + r;
    return da * da + ds * ds <= r * r;
}
} // namespace

TEST(qCGlobalPositioningNodeRoot, EveryQueryMatchesABruteForceOracle)
{
    qSGpnRootFixture f;
    // In an unsplit tree a single cell would hold all the nodes, and a wrong choice of cells could
    // not show.
    ASSERT_NE(f.m_oRoot.m_oRoot.m_pSubCells, nullptr) << "the tree should have split";
    // Y is not 0, so the height query shows that its limits are offsets: -1 to 0.5 means node Y
    // from -0.5 to 1.0.
    qCVec3 const p(10.0f, 0.5f, -20.0f);
    for (bool bIgnore : {false, true})
    {
        SCOPED_TRACE(bIgnore ? "radius ignored" : "radius counted");
        qCGpnConstPtrVector v;
        v.Add() = nullptr;                              // results are appended, never cleared
        f.m_oRoot.GetAllGpnAroundPos(v, nullptr, p, 40.0f, bIgnore);
        EXPECT_EQ(v[0], nullptr);
        EXPECT_EQ(_qGpnSet(v, 1), f.Oracle([&](auto const& n) { return _qGpnOracleAround(n, p, 0.0, 40.0, bIgnore); }));

        v.Clear();
        f.m_oRoot.GetAllGpnAroundPos(v, nullptr, p, 20.0f, 60.0f, bIgnore);
        EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) { return _qGpnOracleAround(n, p, 20.0, 60.0, bIgnore); }));
        // Checked on the reported nodes directly, so the rule does not rest on the oracle alone.
        for (qCGlobalPositioningNode const* pNode : _qGpnSet(v))
            EXPECT_TRUE(pNode->m_bPositionValid);

        v.Clear();
        f.m_oRoot.GetAllGpnAroundPos(v, nullptr, p, 10.0f, 80.0f, -1.0f, 0.5f, bIgnore);
        EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) {
                      double const dy = double(n.m_v3Position.m_fY) - p.m_fY;
                      return n.m_bPositionValid && dy >= -1.0 && dy <= 0.5 && _qGpnOracleAround(n, p, 10.0, 80.0, bIgnore);
                  }));

        qCVec3 const vDir(0.6f, 0.0f, 0.8f);
        // About 17 and 69 degrees to each side, a narrow and a wide cone.
        for (float fHalf : {0.3f, 1.2f})
        {
            v.Clear();
            f.m_oRoot.GetAllGpnInCone(v, nullptr, p, vDir, 5.0f, 90.0f, fHalf, bIgnore);
            EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) { return _qGpnOracleCone(n, p, vDir, 5.0, 90.0, fHalf, bIgnore); }))
                << fHalf;
        }

        qCVec3 const vEnd(-60.0f, 0.0f, 70.0f);
        v.Clear();
        // A width of 16 reaches 8 to each side of the line.
        f.m_oRoot.GetAllGpnInLine(v, nullptr, p, vEnd, 16.0f, bIgnore);
        EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) { return _qGpnOracleLine(n, p, vEnd, 16.0, bIgnore); }));

        qCMatrix4 m = qCMatrix4::Identity;
        // Row 3 carries the translation, which is why the oracles below subtract the same point.
        m.SetRow(3, qCVec3(-30.0f, 0.0f, 25.0f));
        v.Clear();
        // A node counts only when its sphere lies wholly inside: radius 6 at distance 30 needs 36
        // and fails against 35. The around-position queries accept a mere touch.
        f.m_oRoot.GetAllGpnInExtent(v, nullptr, qCExtentUnion(35.0f), m, bIgnore);
        EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) {
                      qCVec3 const d = n.m_v3Position - qCVec3(-30.0f, 0.0f, 25.0f);
                      double const dd = std::sqrt(double(d.m_fX) * d.m_fX + double(d.m_fY) * d.m_fY + double(d.m_fZ) * d.m_fZ);
                      return bIgnore ? dd <= 35.0 : dd + n.m_fRadius <= 35.0;
                  }));
        v.Clear();
        // The three numbers are half sizes, and Y takes part here too: nodes lie up to 3 above or
        // below, while the box allows 2.
        f.m_oRoot.GetAllGpnInExtent(v, nullptr, qCExtentUnion(qCVec3(30.0f, 2.0f, 10.0f)), m, bIgnore);
        EXPECT_EQ(_qGpnSet(v), f.Oracle([&](auto const& n) {
                      qCVec3 const d = n.m_v3Position - qCVec3(-30.0f, 0.0f, 25.0f);
                      float const r = bIgnore ? 0.0f : n.m_fRadius;
                      return std::fabs(d.m_fX) + r <= 30.0f && std::fabs(d.m_fY) + r <= 2.0f && std::fabs(d.m_fZ) + r <= 10.0f;
                  }));
    }

    // The closest: the least edge distance below the limit, the valid flags not read.
    double dBest = 50.0;
    // Edge distances, so the least one is negative when the point lies inside a node's circle.
    for (auto const& pNode : f.m_vpNodes)
        dBest = std::min(dBest, std::hypot(_qGpnDx(*pNode, p), _qGpnDz(*pNode, p)) - pNode->m_fRadius);
    qCGlobalPositioningNode const* pClosest = nullptr;
    float fDistance = 50.0f;
    f.m_oRoot.GetClosestGpnFromPos(pClosest, fDistance, nullptr, p);
    ASSERT_NE(pClosest, nullptr);
    EXPECT_NEAR(fDistance, dBest, 1e-4);
    // Ties the returned node to the returned distance, so a right number with the wrong node would
    // fail.
    EXPECT_NEAR(pClosest->GetDistanceX0Z(p), dBest, 1e-4);
}

TEST(qCGlobalPositioningNodeRoot, WalkOrderFromTheQueryCell)
{
    qSGpnRootFixture f;
    // A kept traverser: its query agent stays filed, so its cell can be read.
    qCGpnAroundPosTraverser o;
    o.m_v3Position = qCVec3(-60.0f, 0.0f, -60.0f);
    o.m_fRadiusMax = 30.0f;
    o.Init(f.m_oRoot);
    // Read straight after Init, while the agent is filed; the expected order below starts from
    // this cell.
    qCBasicQuadTree2Cell const* const pCell = o.m_oQueryAgent.m_pCell;
    ASSERT_NE(pCell, nullptr);
    // If the query sat in the root cell there would be no parents to climb, and half of the order
    // would go untested.
    ASSERT_NE(pCell->m_pParent, nullptr) << "the query should sit below the root";

    std::vector<qCGlobalPositioningNode const*> vWant;
    // Takes one cell's active agents in list order and applies the same radius test as the
    // traverser, so vWant holds the sequence and not just the members.
    auto const visitOwn = [&](qCBasicQuadTree2Cell const& c) {
        for (qCBasicQuadTree2Agent* p = c.m_oActiveAgents.GetFirst(); !c.m_oActiveAgents.IsEnd(p); p = p->GetNext())
        {
            auto const* pNode = static_cast<qCGlobalPositioningNode const*>(p);
            if (pNode->GetProximityX0Z(o.m_v3Position, o.m_fRadiusMax, false))
                vWant.push_back(pNode);
        }
    };
    // A std::function, because the lambda has to call itself. A cell's own agents come before its
    // sub-cells, which follow from 0 to 3.
    std::function<void(qCBasicQuadTree2Cell const&)> visitSubtree = [&](qCBasicQuadTree2Cell const& c) {
        visitOwn(c);
        if (c.m_pSubCells)
            for (unsigned int q = 0; q < 4; ++q)
                visitSubtree(c.m_pSubCells[q]);
    };
    visitSubtree(*pCell);
    // The cells above add only their own agents. Their other sub-cells are not visited.
    for (qCBasicQuadTree2Cell const* p = pCell->m_pParent; p; p = p->m_pParent)
        visitOwn(*p);
    // With fewer than three nodes the comparison would say little about order.
    ASSERT_GT(vWant.size(), 2u);

    qCGpnConstPtrVector v;
    o.GetAllGpn(v);
    ASSERT_EQ(v.GetLength(), vWant.size());
    for (unsigned int u = 0; u < v.GetLength(); ++u)
        EXPECT_EQ(v[u], vWant[u]) << u;

    // The same traverser, its fields rewritten, answers as the root function and never reports its agent.
    o.m_v3Position = qCVec3(40.0f, 0.0f, 30.0f);
    o.m_fRadiusMax = 55.0f;
    // GpnFound reads the new position and radius at once, but the query agent keeps its old box
    // until this call, and the walk would otherwise search the former region.
    o.UpdateAgent();
    v.Clear();
    o.GetAllGpn(v);
    qCGpnConstPtrVector vRoot;
    f.m_oRoot.GetAllGpnAroundPos(vRoot, nullptr, o.m_v3Position, 55.0f, false);
    EXPECT_EQ(_qGpnSet(v), _qGpnSet(vRoot));
    // The addresses are compared as void pointers because the list holds nodes while the query
    // agent is a plain agent.
    for (unsigned int u = 0; u < v.GetLength(); ++u)
        EXPECT_NE(static_cast<void const*>(v[u]), static_cast<void const*>(&o.m_oQueryAgent));
    o.Destroy();
    EXPECT_EQ(o.m_oQueryAgent.m_pTree, nullptr);
}

// No root is needed: TestFlag reads only the node's flags and the traverser's own words.
TEST(qCGlobalPositioningNodeRoot, FlagTests)
{
    qCGlobalPositioningNode oNode;
    struct
    {
        char const* m_szName;
        std::vector<qCTriBool::EType> m_vAnd, m_vOr;
        uint32_t m_uFlags;
        bool m_bPass;
    } const aCases[] = {
        {"no lists", {}, {}, 0x5, true},
        {"all Default switches the test on and passes", {qCTriBool::Default, qCTriBool::Default}, {}, 0x3, true},
        {"required bit set", {qCTriBool::True}, {}, 0x1, true},
        {"required bit missing", {qCTriBool::True}, {}, 0x2, false},
        {"required bit clear", {qCTriBool::Default, qCTriBool::False}, {}, 0x1, true},
        {"required clear bit set", {qCTriBool::Default, qCTriBool::False}, {}, 0x2, false},
        {"and-only filter passes the any-of test", {qCTriBool::True}, {qCTriBool::Default}, 0x1, true},
        {"any-of one matches", {}, {qCTriBool::True, qCTriBool::True}, 0x2, true},
        {"any-of none matches", {}, {qCTriBool::True, qCTriBool::True}, 0x4, false},
        {"any-of a False matches a clear bit", {}, {qCTriBool::True, qCTriBool::False}, 0x0, true},
    };
    for (auto const& c : aCases)
    {
        qCGpnTraverser o;
        qCTVector<qCTriBool> vAnd, vOr;
        for (auto e : c.m_vAnd)
            vAnd.Add() = qCTriBool(e);
        for (auto e : c.m_vOr)
            vOr.Add() = qCTriBool(e);
        // This traverser is given only the lists that have elements, so the other side keeps its
        // untouched defaults.
        if (!c.m_vAnd.empty())
            o.SetAndFlags(vAnd);
        if (!c.m_vOr.empty())
            o.SetOrFlags(vOr);
        oNode.m_uFlags = c.m_uFlags;
        EXPECT_EQ(o.TestFlag(oNode), c.m_bPass) << c.m_szName;
        // Both lists given, empty ones too, in either order: an empty list
        // must not switch off the other's test.
        qCGpnTraverser oOrFirst, oAndFirst;
        // With the required list {True} and an empty any-of list, the count must stay 1 in both
        // orders. Were it taken from the last list set, oAndFirst would end at 0 and pass a node
        // that lacks the bit.
        oOrFirst.SetOrFlags(vOr);
        oOrFirst.SetAndFlags(vAnd);
        oAndFirst.SetAndFlags(vAnd);
        oAndFirst.SetOrFlags(vOr);
        EXPECT_EQ(oOrFirst.TestFlag(oNode), c.m_bPass) << c.m_szName << ", any-of list first";
        EXPECT_EQ(oAndFirst.TestFlag(oNode), c.m_bPass) << c.m_szName << ", required list first";
    }
}

TEST(qCGlobalPositioningNodeRoot, EdgeCases)
{
    qCGlobalPositioningNodeRoot oRoot;
    oRoot.SetRootBounding(qCBox2(qCVec2(-100.0f, -100.0f), qCVec2(100.0f, 100.0f)));
    qCGlobalPositioningNode aNodes[4];
    // Node 0 is on the origin and the other three are exactly 5 away, the last as a 3-4-5
    // triangle. The ties this makes are settled by the order of offering.
    qCVec3 const aAt[4] = {{0, 0, 0}, {0, 0, 5}, {5, 0, 0}, {3, 0, 4}};
    for (unsigned int u = 0; u < 4; ++u)
    {
        aNodes[u].m_v3Position = aAt[u];
        aNodes[u].m_bPositionValid = u != 3;
        oRoot.AddGpn(aNodes[u]);
    }
    qCGpnConstPtrVector v;
    oRoot.GetAllGpnAroundPos(v, nullptr, qCVec3(), 1.0f, false);
    ASSERT_EQ(v.GetLength(), 1u);                       // standing on the query point
    EXPECT_EQ(v[0], &aNodes[0]);
    v.Clear();
    oRoot.GetAllGpnAroundPos(v, nullptr, qCVec3(), 6.0f, false);
    EXPECT_EQ(v.GetLength(), 4u);                       // a plain radius takes an invalid position
    v.Clear();
    oRoot.GetAllGpnAroundPos(v, nullptr, qCVec3(), 1.0f, 6.0f, false);
    EXPECT_EQ(_qGpnSet(v), (std::set<qCGlobalPositioningNode const*>{&aNodes[1], &aNodes[2]}));   // a ring: valid only

    // One cell, newest first: nodes 3, 2, 1, 0 are offered in that order.
    // The best facing skips node 0 on the point; nodes 1 and 2 score the same
    // (5 away, 45 degrees off), node 3 scores more but fails the flags.
    qCBestFacingGpnTraverser oFacing;
    oFacing.m_fDistanceMax = 10.0f;
    oFacing.m_fAngleMax = 2.0f;
    oFacing.m_v3Direction = qCVec3(1.0f, 0.0f, 1.0f);
    qCTVector<qCTriBool> vAnd;
    vAnd.Add() = qCTriBool(true);
    oFacing.SetAndFlags(vAnd);
    // Node 3 is left out, so it fails the required bit until its flag is set below.
    for (unsigned int u = 0; u < 3; ++u)
        aNodes[u].m_uFlags = 1;
    oFacing.Init(oRoot);
    // Nodes 1 and 2 both score about 1.107. Node 2 is offered first, and an equal score does not
    // replace it.
    EXPECT_EQ(oFacing.GetBestGpn(), &aNodes[2]);
    // The flags are read from the node during each walk, so the change counts without filing the
    // node again. Node 3 is 0.142 off the direction and scores 0.5 + 0.929, about 1.43.
    aNodes[3].m_uFlags = 1;
    EXPECT_EQ(oFacing.GetBestGpn(), &aNodes[3]);
    oFacing.Destroy();

    // The closest: a limit of 0 finds nothing and leaves the distance.
    qCGlobalPositioningNode const* pOut = &aNodes[3];
    float fDistance = 0.0f;
    // The running best starts at 0, and node 0 at distance 0 is not strictly below it.
    oRoot.GetClosestGpnFromPos(pOut, fDistance, nullptr, qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pOut, &aNodes[3]);
    EXPECT_EQ(fDistance, 0.0f);
    oRoot.GetClosestGpnFromPos(pOut, fDistance, nullptr, qCVec3(), -1.0f, 1.0f);
    EXPECT_EQ(pOut, nullptr);                           // the height form always writes
    // Nodes 1, 2 and 3 all lie 5 away from the origin: the first offered is kept.
    fDistance = 100.0f;
    // Node 0 is offered last, yet its distance 0 beats the 5 already held.
    oRoot.GetClosestGpnFromPos(pOut, fDistance, nullptr, qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pOut, &aNodes[0]);
    aNodes[0].RemoveFromGpnRoot();
    // The previous call left 0 in the variable, and as a limit that would find nothing.
    fDistance = 100.0f;
    oRoot.GetClosestGpnFromPos(pOut, fDistance, nullptr, qCVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(fDistance, 5.0f);
    // With node 0 gone three equal distances remain, and the newest node is offered first.
    EXPECT_EQ(pOut, &aNodes[3]);

    // Cones and lines.
    qCGlobalPositioningNode n;
    // This node is never filed: the shape tests need no root. It lies 1 behind the apex, and its
    // radius of 2 covers the apex.
    n.m_v3Position = qCVec3(0.0f, 0.0f, -1.0f);
    n.m_fRadius = 2.0f;
    EXPECT_FALSE(n.IsInCone(qCVec3(), qCVec3(0, 0, 1), 0.0f, 0.0f, 0.5f, false));   // distance max 0
    EXPECT_TRUE(n.IsInCone(qCVec3(), qCVec3(0, 0, 1), 0.0f, 5.0f, 0.1f, false));    // the apex inside the node
    // The circle reaches at most 1 + 2 = 3 from the apex, short of 3.5.
    EXPECT_FALSE(n.IsInCone(qCVec3(), qCVec3(0, 0, 1), 3.5f, 5.0f, 0.1f, false));   // but not past d + r
    n.m_v3Position = qCVec3(0.5f, 0.0f, 3.0f);
    n.m_fRadius = 0.0f;
    EXPECT_TRUE(n.IsInLine(qCVec3(0, 0, 1), qCVec3(0, 0, 1), 1.0f, false) == false);   // length 0 uses (0, 1): along 2 > 0
    // The node is 0.5 to the side: a width of 1.1 allows 0.55 and takes it, while 0.9 allows 0.45
    // and does not.
    EXPECT_TRUE(n.IsInLine(qCVec3(0, 0, 0), qCVec3(0, 0, 5), 1.1f, false));
    EXPECT_FALSE(n.IsInLine(qCVec3(0, 0, 0), qCVec3(0, 0, 5), 0.9f, false));
    n.m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(n.IsInLine(qCVec3(0, 0, 0), qCVec3(0, 0, 5), 1.0f, false));     // a point on the start
    n.m_v3Position = qCVec3(0.3f, 0.0f, 1.0f);
    // The node is level with the start, so along is 0, and 0.3 to the side is within the half
    // width of 0.5.
    EXPECT_TRUE(n.IsInLine(qCVec3(0, 0, 1), qCVec3(0, 0, 1), 1.0f, false));     // a zero-length line, across (0, 1)
}

TEST(qCGlobalPositioningNode, DestroyedInItsRootLeavesIt)
{
    qCGlobalPositioningNodeRoot oRoot;
    oRoot.SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(10.0f, 10.0f)));
    struct qCListener
    {
        int m_iDestroyed = 0;
        // Counts only while the node still has a tree, so a signal sent after the node left its
        // root would leave the count at 0.
        void OnDestroyed(qCGlobalPositioningNode const& a_ro) { m_iDestroyed += a_ro.m_pTree != nullptr; }
    } oListener;
    {
        // The inner scope ends the node's life while the root lives on, so its destructor has to
        // take it out of the tree.
        qCGlobalPositioningNode oNode;
        oNode.m_oDestroyedSignal.Add(qCTCall1<qCGlobalPositioningNode const&, void>(&oListener, &qCListener::OnDestroyed));
        oRoot.AddGpn(oNode);
    }
    EXPECT_EQ(oListener.m_iDestroyed, 1);               // heard while still filed
    qCGpnConstPtrVector v;
    oRoot.GetAllGpn(v, nullptr);
    EXPECT_EQ(v.GetLength(), 0u);
    // Looks at the list itself, so the check does not depend on the walk skipping a stale entry.
    EXPECT_TRUE(oRoot.m_oRoot.m_oActiveAgents.IsEmpty());
}

// Scene teardown may free a root before the traversers kept across frames:
// they then find nothing, re-form their region without it, and serve a new root.
TEST(qIGpnTraverser, AKeptTraverserOutlivesItsRoot)
{
    // Held by pointer so that the root can be freed in mid-test, ahead of the node and the
    // traversers.
    auto pRoot = std::make_unique<qCGlobalPositioningNodeRoot>();
    pRoot->SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(10.0f, 10.0f)));
    qCGlobalPositioningNode oNode;
    oNode.m_bPositionValid = true;
    pRoot->AddGpn(oNode);
    qCGpnTraverser oAll;                                // the region: the root box
    qCClosestGpnTraverser oClosest;                     // no limit: the root box too
    qCGpnAroundPosTraverser oAround;
    oAround.m_fRadiusMax = 5.0f;
    for (qIGpnTraverser* p : std::initializer_list<qIGpnTraverser*>{&oAll, &oClosest, &oAround})
        p->Init(*pRoot);
    qCGpnConstPtrVector v;
    oAll.GetAllGpn(v);
    ASSERT_EQ(v.GetLength(), 1u);
    // Taken out before the root is freed, so the node can be filed in the second root later.
    pRoot->RemoveGpn(oNode);
    pRoot.reset();
    // For oAll and oClosest this leads to SetDefaultAgentBounding, which must not read the freed
    // root; their agents no longer belong to a tree, so their boxes stay as they were. oAround
    // forms its square from its own fields.
    for (qIGpnTraverser* p : std::initializer_list<qIGpnTraverser*>{&oAll, &oClosest, &oAround})
        p->UpdateAgent();
    oAll.GetAllGpn(v);
    oAround.GetAllGpn(v);
    // The one entry is from the walk made while the root was alive. The vector was not cleared, so
    // a further node from either call would raise the count.
    EXPECT_EQ(v.GetLength(), 1u);
    EXPECT_EQ(oClosest.GetBestGpn(), nullptr);

    qCGlobalPositioningNodeRoot oOther;
    oOther.SetRootBounding(qCBox2(qCVec2(-20.0f, -20.0f), qCVec2(20.0f, 20.0f)));
    // X 15 lies outside the first root's box of -10 to 10, so the node is found only if the region
    // was formed anew from the second root.
    oNode.m_v3Position = qCVec3(15.0f, 0.0f, 0.0f);
    oOther.AddGpn(oNode);
    // No Destroy in between: Init itself drops the link to the freed root before it files the
    // agent in the new one.
    oAll.Init(oOther);
    EXPECT_EQ(oAll.m_oQueryAgent.m_oBounding, oOther.m_oRoot.m_oBox);
    v.Clear();
    oAll.GetAllGpn(v);
    ASSERT_EQ(v.GetLength(), 1u);
    EXPECT_EQ(v[0], &oNode);
    oAll.Destroy();
    oOther.RemoveGpn(oNode);
}
