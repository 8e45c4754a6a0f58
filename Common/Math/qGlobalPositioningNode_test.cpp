/*
 * Checks one positioning node in sequence: its defaults, the ground box derived from position and
 * radius, removal from a quad tree, then distance and contact point. The steps share the node, so
 * later expectations rest on the position and radius set earlier.
 */
#include "Common/Math/qGlobalPositioningNode.h"

#include <gtest/gtest.h>

#include <string>

TEST(qCGlobalPositioningNode, RecordDefaultsPositionRemovalAndContactPoint)
{
    qCGlobalPositioningNode o;
    EXPECT_EQ(o.m_v3Facing, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(o.m_bPositionValid || o.m_bRadiusValid || o.m_bVelocityValid || o.m_bFacingValid);

    qCBasicQuadTree2 oTree;
    oTree.SetRootBounding(qCBox2(qCVec2(-10.0f, -10.0f), qCVec2(10.0f, 10.0f)));
    o.m_v3Position = qCVec3(2.0f, 7.0f, 3.0f);
    o.m_fRadius = 1.0f;
    o.UpdatePosition();
    // Spans x 2 ± 1 and z 3 ± 1; the height 7 plays no part.
    EXPECT_EQ(o.m_oBounding, qCBox2(qCVec2(1.0f, 2.0f), qCVec2(3.0f, 4.0f)));
    o.Activate();
    oTree.AddAgent(o);

    struct qSListener
    {
        std::string m_s;
        void Removed(qCGlobalPositioningNode const& a_ro) { m_s += a_ro.m_bActive ? "removed-active " : "removed "; }
    } oListener;
    o.m_oRemovedSignal.Add(&oListener, &qSListener::Removed);
    o.RemoveFromGpnRoot();
    // The listener sees m_bActive already false, so the flag must be cleared before the signal
    // fires.
    EXPECT_EQ(oListener.m_s, "removed ");
    EXPECT_EQ(o.m_pTree, nullptr);
    EXPECT_EQ(o.m_oRemovedSignal.GetCount(), 0u);
    o.m_oRemovedSignal.Add(&oListener, &qSListener::Removed);
    o.RemoveFromGpnRoot();                              // in no tree: left alone
    EXPECT_EQ(oListener.m_s, "removed ");
    EXPECT_EQ(o.m_oRemovedSignal.GetCount(), 1u);

    // Offsets 3 in x and 4 in z give 5, less the radius 1; y is ignored.
    EXPECT_FLOAT_EQ(o.GetDistanceX0Z(qCVec3(5.0f, -40.0f, 7.0f)), 4.0f);
    qCVec3 vPos, vNormal;
    o.ComputeColPosNorm(qCVec3(-5.0f, 0.0f, 3.0f), vPos, vNormal);
    EXPECT_EQ(vPos, qCVec3(1.0f, 7.0f, 3.0f));
    EXPECT_EQ(vNormal, qCVec3(-1.0f, 0.0f, 0.0f));
    o.ComputeColPosNorm(qCVec3(2.0f, -9.0f, 3.0f), vPos, vNormal);   // straight below: along +Z
    EXPECT_EQ(vPos, qCVec3(2.0f, 7.0f, 2.0f));
    EXPECT_EQ(vNormal, qCVec3(0.0f, 0.0f, -1.0f));
}
