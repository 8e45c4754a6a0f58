// Platforms: who attaches (contact with the surface from above, nobody else),
// the platforming context's list, moves handed to riders in order, detaching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Physics/qPhysics_testutil.h"
#include "Common/Physics/qPlatform.h"

namespace
{
// A rider that records the moves it is handed.
class qCPlatformTestRider : public qIPlatformAttachable
{
public:
    explicit qCPlatformTestRider(char const* a_szName) : m_sName(a_szName) {}
    // Uses the physics log, so a line such as "b (1 2 3)" shows who was moved, by how much and in
    // what order.
    void MoveWithPlatform(qCVec3 const& a_v) override { g_vsPhysicsTestLog.push_back(m_sName + " " + PhysicsTestVec(a_v)); }
    std::string m_sName;
};
} // namespace

// The table changes one condition at a time, then two points compete for one rider.
TEST(Platform, AttachOnlyFromAboveTheSurfaceAndOnlyOnce)
{
    qCPhysicsTestWorld oWorld;
    qIStaticBox* const pSurface = oWorld.CreateStaticBox(qCPhysicFilter::DefaultStatic, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    qIStaticBox* const pOtherSurface = oWorld.CreateStaticBox(qCPhysicFilter::DefaultStatic, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    qIStaticBox* const pStranger = oWorld.CreateStaticBox(qCPhysicFilter::DefaultStatic, qCVec3(1.0f, 1.0f, 1.0f), nullptr);
    struct Row
    {
        char const* szCase;
        bool bPhysicObject;
        qIPhysicObject* pTouched;
        float fNormalY;
        bool bAttached;
    };
    // 0.4 against 0.40001 pins the strict comparison; the stranger, touched with a perfect normal,
    // pins the check on which object is touched.
    Row const aRows[] = {
        {"no physical object", false, pSurface, 1.0f, false},
        {"normal y exactly 0.4", true, pSurface, 0.4f, false},
        {"normal y above 0.4", true, pSurface, 0.40001f, true},
        {"another object", true, pStranger, 1.0f, false},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szCase);
        // New context, rider and point in each round, so no attachment carries over from the row
        // before.
        qCPlatformingSceneContext oContext;
        qCPlatformTestRider oRider("rider");
        qIStaticBox* const pBody = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(0.5f, 0.5f, 0.5f), nullptr);
        // The body exists in every row; only the rider's link to it is missing in the first, so
        // the contact alone must not be enough.
        oRider.m_pPhysicObject = r.bPhysicObject ? pBody : nullptr;
        oWorld.m_vContacts = {{pBody, r.pTouched, qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.0f, r.fNormalY, 0.0f)}};
        oContext.RegisterAttachable(oRider);
        qCPlatformAttachPoint oPoint;
        oPoint.m_pPhysicObject = pSurface;
        oPoint.m_pContext = &oContext;
        oPoint.CheckAttach();
        // Both sides of the link are checked, since Attach has to set the rider's point and the
        // point's list together.
        EXPECT_EQ(oRider.m_pAttachPoint == &oPoint, r.bAttached);
        EXPECT_EQ(oPoint.m_vpAttached.GetLength(), r.bAttached ? 1u : 0u);
        // Also runs in the rows where nothing was attached, where it must do nothing.
        oRider.Detach();
        EXPECT_EQ(oRider.m_pAttachPoint, nullptr);
        EXPECT_EQ(oPoint.m_vpAttached.GetLength(), 0u);
        oWorld.DestroyStaticBox(pBody);
    }
    // Two points touching one rider: the first to check takes it, the other
    // skips it until it leaves.
    qCPlatformingSceneContext oContext;
    qCPlatformTestRider oRider("rider");
    qIStaticBox* const pBody = oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(0.5f, 0.5f, 0.5f), nullptr);
    oRider.m_pPhysicObject = pBody;
    // The rider touches both surfaces at once, so only the order of the checks decides who gets
    // it.
    oWorld.m_vContacts = {{pBody, pSurface, qCVec3(), qCVec3(0.0f, 1.0f, 0.0f)},
                          {pBody, pOtherSurface, qCVec3(), qCVec3(0.0f, 1.0f, 0.0f)}};
    oContext.RegisterAttachable(oRider);
    qCPlatformAttachPoint oFirst, oSecond;
    oFirst.m_pPhysicObject = pSurface;
    oSecond.m_pPhysicObject = pOtherSurface;
    oFirst.m_pContext = oSecond.m_pContext = &oContext;
    oFirst.CheckAttach();
    oSecond.CheckAttach();
    EXPECT_EQ(oRider.m_pAttachPoint, &oFirst);
    EXPECT_EQ(oSecond.m_vpAttached.GetLength(), 0u);
    // The rider already has a point, so it is skipped before its contacts are asked for.
    oFirst.CheckAttach();
    EXPECT_EQ(oFirst.m_vpAttached.GetLength(), 1u) << "never twice";
    // Off the first surface: the rider's own check lets go, the second takes it.
    oWorld.m_vContacts.erase(oWorld.m_vContacts.begin());
    // Only the contact with the other surface is left, so the test against the first point fails
    // and the rider detaches itself.
    oRider.CheckPlatformDetach();
    EXPECT_EQ(oRider.m_pAttachPoint, nullptr);
    EXPECT_EQ(oFirst.m_vpAttached.GetLength(), 0u);
    oSecond.CheckAttach();
    EXPECT_EQ(oRider.m_pAttachPoint, &oSecond);
    // The rider must be free before the next check, or its null point below would prove nothing
    // about the missing surface.
    oRider.Detach();
    // Without a surface nothing is asked.
    qCPlatformAttachPoint oBare;
    oBare.m_pContext = &oContext;
    oBare.CheckAttach();
    EXPECT_EQ(oRider.m_pAttachPoint, nullptr);
    oWorld.DestroyStaticBox(pBody);
    oWorld.DestroyStaticBox(pSurface);
    oWorld.DestroyStaticBox(pOtherSurface);
    oWorld.DestroyStaticBox(pStranger);
}

TEST(Platform, ContextListsEachAttachableOnce)
{
    qCPlatformingSceneContext oContext;
    qCPlatformTestRider oA("a"), oB("b");
    oContext.RegisterAttachable(oA);
    // The same address again adds nothing: three registrations leave two entries.
    oContext.RegisterAttachable(oA);
    oContext.RegisterAttachable(oB);
    ASSERT_EQ(oContext.m_vpAttachables.GetLength(), 2u);
    EXPECT_EQ(oContext.m_vpAttachables[0], &oA);
    qCPlatformTestRider oStranger("c");
    // Removing one that was never registered leaves the list as it is.
    oContext.UnregisterAttachable(oStranger);
    EXPECT_EQ(oContext.m_vpAttachables.GetLength(), 2u);
    oContext.UnregisterAttachable(oA);
    ASSERT_EQ(oContext.m_vpAttachables.GetLength(), 1u);
    EXPECT_EQ(oContext.m_vpAttachables[0], &oB);
}

TEST(Platform, MoveHandsTheMovementToEachRiderInOrder)
{
    // The log is shared by the whole process and may hold lines of earlier tests.
    g_vsPhysicsTestLog.clear();
    qCPlatformAttachPoint oPoint;
    oPoint.Move(qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(g_vsPhysicsTestLog.empty());
    qCPlatformTestRider oA("a"), oB("b");
    // b goes first although a was declared first, so the expected log can only come from
    // attachment order.
    oPoint.Attach(oB);
    oPoint.Attach(oA);
    EXPECT_EQ(oA.m_pAttachPoint, &oPoint);
    oPoint.Move(qCVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(g_vsPhysicsTestLog, (std::vector<std::string>{"b (1 2 3)", "a (1 2 3)"}));
    // The copy lists both riders while they still point at oPoint. It was declared last and so is
    // destroyed first, while the riders exist, and leaves their links alone.
    qCPlatformAttachPoint const oCopy(oPoint);
    EXPECT_EQ(oCopy.m_vpAttached.GetLength(), 2u);
    oPoint.Detach(oB);
    EXPECT_EQ(oB.m_pAttachPoint, nullptr);
    ASSERT_EQ(oPoint.m_vpAttached.GetLength(), 1u);
    EXPECT_EQ(oPoint.m_vpAttached[0], &oA);
    // oPoint outlives the riders here, and its destructor reads each listed rider, so the list
    // must be empty by then.
    oA.Detach();
}

TEST(Platform, APointThatGoesLetsItsRidersGo)
{
    // The platform's component goes with its level while riders still stand
    // on it: they must not keep the point, or their next detach writes into
    // freed memory.
    qCPlatformTestRider oRider("rider"), oElsewhere("elsewhere");
    qCPlatformAttachPoint oOther;
    oOther.Attach(oElsewhere);
    {
        // On the heap, so the test picks the moment the point goes.
        qCPlatformAttachPoint* const pPoint = new qCPlatformAttachPoint;
        pPoint->Attach(oRider);
        pPoint->m_vpAttached.Add() = &oElsewhere;   // listed here, riding another point
        // Holds the same two entries past the delete; at the end of the block its destructor finds
        // that neither rider points at it.
        qCPlatformAttachPoint const oCopy(*pPoint);
        delete pPoint;
        EXPECT_EQ(oRider.m_pAttachPoint, nullptr);
        EXPECT_EQ(oElsewhere.m_pAttachPoint, &oOther) << "a rider of another point keeps it";
    }
    // With no point left, both calls must return without touching the freed one.
    oRider.Detach();
    oRider.CheckPlatformDetach();
    EXPECT_EQ(oRider.m_pAttachPoint, nullptr);
    oElsewhere.Detach();
    EXPECT_EQ(oOther.m_vpAttached.GetLength(), 0u);
}
