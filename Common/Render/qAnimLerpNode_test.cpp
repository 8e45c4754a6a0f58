// Lerp, auto-lerp and multi-blend nodes over fixed-pose inputs that count
// their updates: which inputs run, what the output shows, how the stack of
// fading inputs moves and drops.
#include "Common/Render/qAnimLerpNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Kernel/qTime.h"
#include "Common/Render/qAnimMultiBlendNode.h"

namespace
{
// A two-bone pose translated by (x, 0, 0) on every bone.
class qCLerpFixedNode : public qIAnimNode
{
public:
    explicit qCLerpFixedNode(float a_fX, bool a_bEmpty = false) : m_fX(a_fX), m_bEmpty(a_bEmpty) {}
    void Update(qSTime const&) override { ++m_iUpdates; }
    void Compute(qCLocalAnimPose& a_rPose) override
    {
        ++m_iComputes;
        // An input says it has no pose by emptying the keys; the lerp node tests the key count for
        // this.
        a_rPose.m_vKeys.SetLength(m_bEmpty ? 0 : 2, false);
        for (qCAnimKeyTr& r : a_rPose.m_vKeys)
            r.m_v3Translation = qCVec3(m_fX, 0.0f, 0.0f);
        a_rPose.m_uRootBone = 0;
    }
    float m_fX;
    bool m_bEmpty;
    int m_iUpdates = 0;
    int m_iComputes = 0;
};

qSTime _qLerpFrame(float a_fDelta)
{
    qSTime o;
    o.m_fDelta = a_fDelta;
    return o;
}

// The x of each bone, "-" for no pose.
std::string _qLerpXs(qCLocalAnimPose const& a_ro)
{
    if (a_ro.m_vKeys.GetLength() == 0)
        return "-";
    std::string s;
    for (qCAnimKeyTr const& r : a_ro.m_vKeys)
    {
        char ac[16];
        // Three significant digits hide the rounding of the blend: 5.371 prints as 5.37.
        std::snprintf(ac, sizeof(ac), "%s%.3g", s.empty() ? "" : " ", static_cast<double>(r.m_v3Translation.m_fX));
        s += ac;
    }
    return s;
}
}  // namespace

TEST(qCAnimLerpNode, InputsRunAndMixByTheRatio)
{
    // With A at 0 and B at 10, the printed x is ten times B's share: ratio 0.25 gives 2.5, and
    // ratio 0.5 with bone weights 0 and 1 gives 0 and 5.
    struct
    {
        char const* szWhat;
        float fRatio;
        bool bWeighted, bEmptyB, bNoB;
        int iUpdatesA, iUpdatesB, iComputesA, iComputesB;
        char const* szOut;
    } const aCases[] = {
        {"ratio 0: A alone", 0.0f, false, false, false, 1, 0, 1, 0, "0 0"},
        {"ratio 1: B alone", 1.0f, false, false, false, 0, 1, 0, 1, "10 10"},
        {"ratio 0.25", 0.25f, false, false, false, 1, 1, 1, 1, "2.5 2.5"},
        {"weighted ratio 1: weight 0 shows A", 1.0f, true, false, false, 1, 1, 1, 1, "0 10"},
        {"weighted ratio 0.5", 0.5f, true, false, false, 1, 1, 1, 1, "0 5"},
        {"weighted ratio 0: A computes directly, both run", 0.0f, true, false, false, 1, 1, 1, 0, "0 0"},
        {"B gives no pose", 0.5f, false, true, false, 1, 1, 1, 1, "-"},
        {"no input B: nothing runs", 0.5f, false, false, true, 0, 0, 0, 0, "-"},
    };
    for (auto const& c : aCases)
    {
        // New inputs for each case start the counters at 0, so the expected counts are those of
        // one Update and one Compute.
        qCLerpFixedNode oA(0.0f), oB(10.0f, c.bEmptyB);
        qCAnimLerpNode oNode;
        oNode.m_pA = &oA;
        oNode.m_pB = c.bNoB ? nullptr : &oB;
        oNode.m_fRatio = c.fRatio;
        oNode.m_bWeighted = c.bWeighted;
        // Filled in the unweighted cases too, where they must have no effect: ratio 0.25 shows 2.5
        // on both bones although bone 0 has weight 0.
        oNode.m_vfWeights.AddParam(0.0f);
        oNode.m_vfWeights.AddParam(1.0f);
        oNode.Update(_qLerpFrame(0.1f));
        qCLocalAnimPose oPose;
        // Two keys beforehand, so that "-" proves the node emptied the pose and did not just leave
        // it alone.
        oPose.m_vKeys.SetLength(2, false);
        oNode.Compute(oPose);
        EXPECT_EQ(oA.m_iUpdates, c.iUpdatesA) << c.szWhat;
        EXPECT_EQ(oB.m_iUpdates, c.iUpdatesB) << c.szWhat;
        EXPECT_EQ(oA.m_iComputes, c.iComputesA) << c.szWhat;
        EXPECT_EQ(oB.m_iComputes, c.iComputesB) << c.szWhat;
        EXPECT_EQ(_qLerpXs(oPose), c.szOut) << c.szWhat;
    }
}

TEST(qCAnimAutoLerpNode, RatioFollowsItsTargetAtTheLerpTime)
{
    qCLerpFixedNode oA(0.0f), oB(10.0f);
    qCAnimAutoLerpNode oNode;
    EXPECT_EQ(oNode.m_oFollower.m_fSpeed, 1.0f);
    // A full swing in 0.5 s is a speed of 2 per second, so a frame of 0.1 s moves the ratio by
    // 0.2.
    oNode.SetAutoLerpTime(0.5f);
    oNode.m_oFollower.m_fTarget = 1.0f;
    oNode.Update(_qLerpFrame(0.1f));
    EXPECT_EQ(oNode.m_fRatio, 0.0f) << "no inputs: the ratio is not taken";
    oNode.m_pA = &oA;
    oNode.m_pB = &oB;
    // Starts at 0.4, not 0.2: the update without inputs had already moved the follower to 0.2, and
    // only the ratio did not take it. The second 1.0 checks that the value stops at the target.
    float const afExpected[] = {0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float f : afExpected)
    {
        oNode.Update(_qLerpFrame(0.1f));
        EXPECT_NEAR(oNode.m_fRatio, f, 1e-5f);
    }
    EXPECT_EQ(oNode.m_fRatio, 1.0f) << "reached after 0.5 s and kept";
}

// No lerp time, or one too short for a finite rate, snaps the ratio to its
// target, a zero frame delta included, and a later update keeps it there.
TEST(qCAnimAutoLerpNode, NoLerpTimeSnapsToTheTarget)
{
    // The last time is above 0 and so is divided, but 1 / 1e-45 is beyond the range of float and
    // becomes infinity, the same speed as for no time.
    for (float fTime : {0.0f, -1.0f, 1e-45f})
    {
        SCOPED_TRACE(fTime);
        qCLerpFixedNode oA(0.0f), oB(10.0f);
        qCAnimAutoLerpNode oNode;
        oNode.m_pA = &oA;
        oNode.m_pB = &oB;
        oNode.SetAutoLerpTime(fTime);
        oNode.m_oFollower.m_fTarget = 1.0f;
        oNode.Update(_qLerpFrame(0.0f));
        EXPECT_EQ(oNode.m_fRatio, 1.0f);
        oNode.Update(_qLerpFrame(0.1f));
        EXPECT_EQ(oNode.m_fRatio, 1.0f);
        // The snap must work downwards as well, from a ratio already at rest on its old target.
        oNode.m_oFollower.m_fTarget = 0.0f;
        oNode.Update(_qLerpFrame(0.1f));
        EXPECT_EQ(oNode.m_fRatio, 0.0f);
    }
}

TEST(qCAnimMultiBlendNode, StackTable)
{
    qCLerpFixedNode oA(0.0f), oB(10.0f), oC(20.0f);
    // Lists the entries from oldest to newest as a letter and a weight. Inputs are told apart by
    // address, so the letters also show which node an entry refers to.
    auto const Names = [&](qCAnimMultiBlendNode const& a_ro)
    {
        std::string s;
        for (qCAnimBlendingEntry const* p : a_ro.m_vpEntries)
        {
            char ac[32];
            std::snprintf(ac, sizeof(ac), "%s%c%.3g", s.empty() ? "" : " ",
                          p->m_pNode == &oA ? 'A' : (p->m_pNode == &oB ? 'B' : 'C'), static_cast<double>(p->m_fWeight));
            s += ac;
        }
        return s;
    };
    // The rows run in order on one node, each from the stack the row before left; inserting or
    // changing one alters what the later rows must expect.
    struct
    {
        char const* szWhat;
        char cNode;                         // '-': an update of 0.25 s instead of a BlendTo
        // Seconds to full weight: an update of 0.25 s adds 0.125 at a fade of 2 and 0.5 at a fade
        // of 0.5. Update rows do not read it.
        float fFade;
        char const* szStack;
        // Each entry is blended by its weight over the result of those before it: B1 C0.25 gives
        // 10 + 0.25 * (20 - 10) = 12.5. In the row that starts from 6.25, B at 0.625 leads to
        // 8.594, and A at 0.375 brings that down to 5.371.
        char const* szOut;
    } const aSteps[] = {
        {"first input", 'B', 1.0f, "B0", "10 10"},
        {"a newer one (a single entry computed at 1)", 'C', 1.0f, "B1 C0", "10 10"},
        {"update: the oldest is forced to 1", '-', 0.0f, "B1 C0.25", "12.5 12.5"},
        {"A at once drops the rest", 'A', 0.0f, "A1", "0 0"},
        {"B on top", 'B', 2.0f, "A1 B0", "0 0"},
        {"update", '-', 0.0f, "A1 B0.125", "1.25 1.25"},
        {"the newest again: only the rate", 'B', 0.5f, "A1 B0.125", "1.25 1.25"},
        {"update at the new rate", '-', 0.0f, "A1 B0.625", "6.25 6.25"},
        // Until the next update forces B to 1 the chain starts from the last result (6.25).
        {"A back on top with its share under B", 'A', 1.0f, "B0.625 A0.375", "5.37 5.37"},
        {"update", '-', 0.0f, "B1 A0.625", "3.75 3.75"},
        {"update: A reaches 1", '-', 0.0f, "B1 A0.875", "1.25 1.25"},
        {"update", '-', 0.0f, "B1 A1", "0 0"},
        {"update: B is hidden and dropped", '-', 0.0f, "A1", "0 0"},
    };
    qCAnimMultiBlendNode oNode;
    qCLocalAnimPose oPose;
    oNode.Compute(oPose);
    EXPECT_EQ(_qLerpXs(oPose), "-") << "no entries: the empty result";
    for (auto const& c : aSteps)
    {
        if (c.cNode == '-')
            oNode.Update(_qLerpFrame(0.25f));
        else
        {
            qIAnimNode& r = c.cNode == 'A' ? static_cast<qIAnimNode&>(oA) : (c.cNode == 'B' ? oB : oC);
            qCAnimBlendingEntry* const p = oNode.BlendTo(r, c.fFade);
            // BlendTo must return the top entry whether the input is new, already the newest, or
            // brought back up from lower in the stack.
            EXPECT_EQ(p, oNode.m_vpEntries[oNode.m_vpEntries.GetLength() - 1]) << c.szWhat;
        }
        EXPECT_EQ(Names(oNode), c.szStack) << c.szWhat;
        oNode.Compute(oPose);
        EXPECT_EQ(_qLerpXs(oPose), c.szOut) << c.szWhat;
    }
    qCAnimMultiBlendNode const oCopy(oNode);
    // Equal letters also mean the copy refers to the same input nodes: the entries are duplicated,
    // the inputs are not.
    EXPECT_EQ(Names(oCopy), Names(oNode));
    EXPECT_NE(oCopy.m_vpEntries[0], oNode.m_vpEntries[0]) << "the copy owns its own entries";
}
