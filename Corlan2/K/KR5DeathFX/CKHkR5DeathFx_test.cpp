/*
 * Drives the death effect hook through whole deaths, with a recording outlet in place of the live
 * services and a hand-set clock in place of real time. The fixture configures one hook. A test
 * wakes it with LifeAwaked, advances it with Frames and then reads what reached the outlet: the
 * log, the effects taken, started or given back, the camera and the time scale. Timing tests count
 * frames of 0.125 s, so a new duration or interval in the fixture shifts their frame numbers. The
 * last two tests leave the fixture aside and check how the hook's record is read from a memory
 * file.
 */
#include "Corlan2/K/KR5DeathFX/CKHkR5DeathFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Corlan2/K/KR5DeathFX/KTestR5DeathFx.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestAnimated.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCamera/CKCamera.h"

namespace
{
using kdeathfx::CKTestDeathOutlet;

float Dot(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return a_vA.x * a_vB.x + a_vA.y * a_vB.y + a_vA.z * a_vB.z;
}

// A death of 3 s: arcs every 0.25 s until 1 s, the fade to black until 1.5 s,
// at a quarter of the game's speed, in frames of 0.125 s; the view looks down
// +z from a camera plane at z = -5.
class CKHkR5DeathFxTest : public ::testing::Test
{
protected:
    // The times are multiples of 0.125 and so exact in binary. Sums of frame deltas therefore hit
    // thresholds such as 1.0 and 3.0 exactly, and the tests can tell "at the limit" from "past it"
    // without a tolerance.
    CKHkR5DeathFxTest()
    {
        m_Fx.m_pOutlet = &m_Outlet;
        m_Fx.fArcInterval = 0.25f;
        m_Fx.fFadeStartTime = 1.0f;
        m_Fx.fFadeEndTime = 1.5f;
        m_Fx.fDuration = 3.0f;
        m_Fx.fTimeScale = 0.25f;
        m_Fx.ui8WeatherPreset = 4;
        m_Fx.pWakeFx = &m_WakeData;
        m_Outlet.m_vGround = CVector3(1.0f, 0.0f, 2.0f);
        m_Outlet.m_vHead = CVector3(1.0f, 2.0f, 2.0f);
        m_Outlet.m_View.m_vPlaneNormal = CVector3(0.0f, 0.0f, 1.0f);
        m_Outlet.m_View.m_fPlaneOffset = 5.0f;
        // The scaled clock runs at the effect's time scale; the effect must not read it.
        m_Clock.m_afDeltas[IKTime::eGame] = 0.03125f;
        m_Clock.m_afDeltas[IKTime::ePlay] = 0.125f;
    }
    // Destroy runs in the destructor's body, while the outlet, the wake data and the clock still
    // exist. m_WakeData and m_Clock are declared after m_Fx, so they would already be gone by the
    // time m_Fx's own destructor ran.
    ~CKHkR5DeathFxTest() override { m_Fx.Destroy(); }

    // Advances the hook by a_iCount updates of 0.125 s unscaled time: Frames(8) is 1.0 s,
    // Frames(24) the full 3 s.
    void Frames(int a_iCount)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_Fx.Update(&m_Clock);
        }
    }
    // Walks the hook's own linked list, so it counts arcs still held, not arcs ever started.
    unsigned ArcCount() const
    {
        unsigned uCount = 0;
        for (CKHkR5DeathFx::SArc const* p = m_Fx.ArcList; p; p = p->m_pNext)
        {
            ++uCount;
        }
        return uCount;
    }
    // How far along the ray from the head the point lies past the camera plane.
    float BeyondPlane(CVector3 const& a_vPoint, CVector3 const& a_vRay) const
    {
        // Dividing the signed plane distance by the slope turns it into a length along the ray,
        // and the signs cancel for a ray towards -z. With slope -0.5, a point at z = -6.5 has
        // plane distance -1.5, giving 3. The ray must not be parallel to the plane, or the slope
        // is zero.
        float const fLength = std::sqrt(Dot(a_vRay, a_vRay));
        float const fSlope = Dot(m_Outlet.m_View.m_vPlaneNormal, a_vRay) / fLength;
        return (Dot(m_Outlet.m_View.m_vPlaneNormal, a_vPoint) + m_Outlet.m_View.m_fPlaneOffset) / fSlope;
    }
    // Counts effects passed to StartEffect, which hands no node back; nodes the hook keeps are
    // recorded in m_Taken instead.
    unsigned Started(IKFxData const* a_pData) const
    {
        unsigned uCount = 0;
        for (IKFxData const* p : m_Outlet.m_Started)
        {
            uCount += p == a_pData;
        }
        return uCount;
    }

    CKTestDeathOutlet m_Outlet;
    CKHkR5DeathFx m_Fx;
    CKFlashFxData m_WakeData;
    kgl::CTestAnimClock m_Clock;
};

TEST(CKHkR5DeathFx, IdentsAndTheFactoryRow)
{
    CKHkR5DeathFx fx;
    // 17026 is 266 * 64 + 2, the same pair 2 and 266 that the factory call below passes.
    EXPECT_EQ(CKHkR5DeathFx::c_uIdent, 17026u);
    EXPECT_TRUE(fx.IsKindOfClass(17026u));
    EXPECT_TRUE(fx.IsKindOfClass(IKR5DeathHook::c_uIdent));
    EXPECT_TRUE(fx.IsKindOfClass(eIdentIKHook));
    EXPECT_FALSE(fx.IsKindOfClass(KMakeIdent(2, 265)));
    kgl::CGraphicWorld graphic;  // a factory holding the registered classes
    IKBaseClass* pMade = InternKCreateClassTI(2, 266);
    // The cast gives null both for a missing factory row and for an object of another class, so
    // one check covers both.
    EXPECT_NE(dynamic_cast<CKHkR5DeathFx*>(pMade), nullptr);
    KDeleteClass(pMade);
}

TEST_F(CKHkR5DeathFxTest, WakingSlowsTheGameSwitchesTheWeatherAndMarksTheCamera)
{
    // Set before waking because LifeAwaked samples the leader's ground position into
    // vFallPosition, which later places the camera for a fall.
    m_Outlet.m_vGround = CVector3(4.0f, 0.5f, -3.0f);
    m_Fx.LifeAwaked();
    EXPECT_TRUE(m_Fx.IsDeathFxActive());
    EXPECT_EQ(m_Fx.ui8DeathFxFlags, CKHkR5DeathFx::eActive);
    EXPECT_EQ(m_Outlet.m_fTimeScale, 0.25f);
    // Comparing the whole log, not just its last entry, also proves that waking sends nothing else
    // to the screen or the weather.
    EXPECT_EQ(m_Outlet.m_Log, std::vector<std::string>{"preset 4 in 1.500000"});
    EXPECT_EQ(m_Outlet.m_u32CameraFlags, 0x8u);
    EXPECT_EQ(m_Outlet.m_Taken, std::vector<IKFxData*>{&m_WakeData});
    EXPECT_NE(m_Fx.pWakeFxNode, nullptr);
    EXPECT_EQ(m_Fx.vFallPosition.x, 4.0f);
    EXPECT_EQ(m_Fx.vFallPosition.z, -3.0f);
}

TEST_F(CKHkR5DeathFxTest, WithoutAHeroGroupWakingDoesNothing)
{
    m_Outlet.m_bHeroGroup = false;
    m_Fx.LifeAwaked();
    EXPECT_FALSE(m_Fx.IsDeathFxActive());
    EXPECT_EQ(m_Outlet.m_fTimeScale, 1.0f);
    EXPECT_TRUE(m_Outlet.m_Log.empty());
    // 40 frames are 5 s, well past the 3 s duration, so no stage of the effect may begin late on a
    // hook that never became active.
    Frames(40);
    EXPECT_TRUE(m_Outlet.m_Taken.empty());
}

TEST_F(CKHkR5DeathFxTest, ArcsComeEveryIntervalOfUnscaledTimeAndEndBeyondTheCameraPlane)
{
    srand(7);
    m_Fx.LifeAwaked();
    Frames(2);  // 0.25 s of real time, not past the interval
    EXPECT_EQ(ArcCount(), 0u);
    // The test draws the two random factors itself and then seeds again, so the hook's next frame
    // draws the same pair. This holds as long as the hook takes k1 before k2 and draws nothing
    // else ahead of them in that frame.
    srand(7);
    float const fK1 = float(KRand() & 0xFFFF) / 65535.0f;
    float const fK2 = float(KRand() & 0xFFFF) / 65535.0f;
    srand(7);
    // The third frame brings the timer to 0.375 s, past the 0.25 s interval. The timer then
    // restarts from zero and does not carry the 0.125 s over, so with these frames arcs come 0.375
    // s apart.
    Frames(1);
    ASSERT_EQ(ArcCount(), 1u);
    EXPECT_EQ(Started(&m_Fx.ArcFlashFx), 1u);
    EXPECT_EQ(m_Fx.fArcTimer, 0.0f);
    // v = U - 0.5 k1 F + (0.5 - k2) R with the view's default axes.
    CVector3 vDirection(0.5f - fK2, 1.0f, -0.5f * fK1);
    float const fLength = std::sqrt(Dot(vDirection, vDirection));
    CVector3 const& vEnd = m_Fx.ArcList->m_vEnd;
    // The head is at (1, 2, 2), so this is the ray from the head to the arc's far end. The cosine
    // check below compares directions and leaves the length to BeyondPlane.
    CVector3 const vRay(vEnd.x - 1.0f, vEnd.y - 2.0f, vEnd.z - 2.0f);
    float const fRay = std::sqrt(Dot(vRay, vRay));
    EXPECT_NEAR(Dot(vRay, vDirection) / (fRay * fLength), 1.0f, 1e-5f);
    EXPECT_NEAR(BeyondPlane(vEnd, vRay), 3.0f, 1e-4f);
    // The arc is handed over running from the far end to the head, not the other way round.
    EXPECT_EQ(m_Outlet.m_vArcFrom.z, vEnd.z);
    EXPECT_EQ(m_Outlet.m_vArcTo.y, 2.0f);  // the head
    Frames(3);
    EXPECT_EQ(ArcCount(), 2u);
}

TEST_F(CKHkR5DeathFxTest, AnArcParallelToThePlaneEndsThreeUnitsOut)
{
    // The direction is at right angles to the normal, so the ray never meets the plane and a
    // division by the slope would fail. The end is then 3 units along the direction from the
    // start: y goes from 2 to 5.
    CVector3 const vEnd = CKHkR5DeathFx::ArcFarEnd(CVector3(1.0f, 2.0f, 3.0f), CVector3(0.0f, 1.0f, 0.0f),
                                                   CVector3(0.0f, 0.0f, 1.0f), 5.0f);
    EXPECT_EQ(vEnd.x, 1.0f);
    EXPECT_EQ(vEnd.y, 5.0f);
    EXPECT_EQ(vEnd.z, 3.0f);
}

TEST_F(CKHkR5DeathFxTest, WithoutAFreeArcNodeAnIntervalPassesWithoutArcOrFlash)
{
    m_Fx.LifeAwaked();
    // The nodes run out after waking, so the wake effect already has its node and just the arc's
    // request fails. The flash depends on that request and must not start alone.
    m_Outlet.m_uFreeNodes = 0;
    Frames(3);
    EXPECT_EQ(ArcCount(), 0u);
    EXPECT_EQ(Started(&m_Fx.ArcFlashFx), 0u);
    EXPECT_EQ(m_Fx.fArcTimer, 0.0f);  // the interval is spent all the same
}

TEST_F(CKHkR5DeathFxTest, ArcsFollowTheHeadAndEndedOnesAreUnlocked)
{
    m_Fx.LifeAwaked();
    Frames(3);
    Frames(3);
    ASSERT_EQ(ArcCount(), 2u);
    // New arcs go to the front of the list, so the second entry is the older one.
    IKFx* pOlder = m_Fx.ArcList->m_pNext->m_pNode;
    m_Outlet.m_vHead = CVector3(1.0f, 2.0f, 0.0f);
    // Marks the node as ended for the outlet. The next update should drop its list entry and
    // unlock the node, while the other arc stays.
    m_Outlet.m_Freed.push_back(pOlder);
    Frames(1);
    ASSERT_EQ(ArcCount(), 1u);
    EXPECT_EQ(m_Outlet.m_UnLocked, std::vector<IKFx*>{pOlder});
    // The remaining arc now starts from the moved head and still ends 3 units out.
    EXPECT_EQ(m_Outlet.m_vArcTo.z, 0.0f);
    CVector3 const& vEnd = m_Fx.ArcList->m_vEnd;
    EXPECT_NEAR(BeyondPlane(vEnd, CVector3(vEnd.x - 1.0f, vEnd.y - 2.0f, vEnd.z)), 3.0f, 1e-4f);
    // Every entry comes back: a full run of arcs never runs out of blocks.
    for (int i = 0; i < 6; ++i)
    {
        m_Outlet.m_Freed.push_back(m_Fx.ArcList ? m_Fx.ArcList->m_pNode : nullptr);
        Frames(1);
    }
    EXPECT_LE(ArcCount(), 1u);
}

TEST_F(CKHkR5DeathFxTest, TheFadeToBlackThenHoldsBlackWithTheLastFlashUntilTheEnd)
{
    m_Fx.LifeAwaked();
    IKFx* pWake = m_Fx.pWakeFxNode;
    // Eight frames reach exactly 1.0 s, and the fade needs a time past its start. It begins on the
    // ninth frame, at 1.125 s, and its length is the end time less the start time: 1.5 - 1.0 = 0.5
    // s.
    Frames(8);  // 1.0 s: not yet past the fade start
    EXPECT_EQ(m_Outlet.m_Log.size(), 1u);
    Frames(1);
    ASSERT_EQ(m_Outlet.m_Log.size(), 2u);
    EXPECT_EQ(m_Outlet.m_Log[1], "colorize 00000000 mode 1 to FF000000 over 0.500000");
    EXPECT_EQ(m_Fx.ui8DeathFxFlags, CKHkR5DeathFx::eActive | CKHkR5DeathFx::eFadeStarted);
    // Counts the wake effect as well as the arcs, which does not matter because just the change
    // over the next frames is checked.
    unsigned const uArcs = unsigned(m_Outlet.m_Taken.size());
    Frames(3);  // still fading: nothing new, and no more arcs
    EXPECT_EQ(m_Outlet.m_Log.size(), 2u);
    EXPECT_EQ(m_Outlet.m_Taken.size(), uArcs);
    m_Outlet.m_bColorizing = false;  // the colorizer reports the fade done
    Frames(1);
    ASSERT_EQ(m_Outlet.m_Log.size(), 3u);
    EXPECT_EQ(m_Outlet.m_Log[2], "colorize FF000000 mode 0 to FFFFFFFF over 1.000000");
    EXPECT_EQ(m_Fx.ui8DeathFxFlags, CKHkR5DeathFx::eActive | CKHkR5DeathFx::eFadeStarted |
                                        CKHkR5DeathFx::eFadeComplete);
    EXPECT_EQ(Started(&m_Fx.FinalFlashFx), 1u);
    // The time scale and the wake effect are given back when black is reached, not at the end of
    // the death; the hook itself stays active until 3 s.
    EXPECT_EQ(m_Outlet.m_fTimeScale, 1.0f);
    EXPECT_EQ(m_Outlet.m_Released, std::vector<IKFx*>{pWake});
    EXPECT_EQ(m_Fx.pWakeFxNode, nullptr);
    // The colorizer reports idle once more. The eFadeComplete bit is already set, so this must not
    // bring a second final flash.
    m_Outlet.m_bColorizing = false;
    Frames(10);  // 2.875 s: the last flash comes once
    EXPECT_EQ(Started(&m_Fx.FinalFlashFx), 1u);
    EXPECT_TRUE(m_Fx.IsDeathFxActive());
    // Frame 24 reaches 3.0 s exactly, and here reaching the limit is enough, unlike the arc
    // interval and the fade start, which must be passed.
    Frames(1);  // 3.0 s
    EXPECT_FALSE(m_Fx.IsDeathFxActive());
}

TEST_F(CKHkR5DeathFxTest, SleepingClearsTheScreenWeatherScaleAndCamera)
{
    m_Fx.LifeAwaked();
    IKFx* pWake = m_Fx.pWakeFxNode;
    // 12 frames are 1.5 s with the colorizer still running, so sleep interrupts the fade. The wake
    // node and the slowed time are still held at that point, and LifeAsleeped has to give both
    // back.
    Frames(12);
    m_Fx.LifeAsleeped();
    EXPECT_FALSE(m_Fx.IsDeathFxActive());
    std::vector<std::string> const expected{"preset 4 in 1.500000", "colorize 00000000 mode 1 to FF000000 over 0.500000",
                                            "colorize cleared", "preset 4 out 0.200000"};
    EXPECT_EQ(m_Outlet.m_Log, expected);
    EXPECT_EQ(m_Outlet.m_fTimeScale, 1.0f);
    EXPECT_EQ(m_Outlet.m_u32CameraFlags, 0u);
    EXPECT_EQ(m_Outlet.m_Released, std::vector<IKFx*>{pWake});
    EXPECT_EQ(m_Fx.fElapsed, 0.0f);
}

TEST_F(CKHkR5DeathFxTest, ASecondWakeStartsWithAnEmptyArcListAndZeroTimes)
{
    m_Fx.LifeAwaked();
    Frames(6);
    ASSERT_EQ(ArcCount(), 2u);
    // Newest first, as the list is linked; the comparison below therefore also fixes the order in
    // which the nodes are unlocked.
    std::vector<IKFx*> const held{m_Fx.ArcList->m_pNode, m_Fx.ArcList->m_pNext->m_pNode};
    m_Fx.LifeAsleeped();
    m_Fx.LifeAwaked();
    EXPECT_EQ(ArcCount(), 0u);
    EXPECT_EQ(m_Outlet.m_UnLocked, held) << "the nodes of the earlier run go back to the service";
    EXPECT_EQ(m_Fx.fElapsed, 0.0f);
    EXPECT_EQ(m_Fx.fArcTimer, 0.0f);
    EXPECT_EQ(m_Fx.ui8DeathFxFlags, CKHkR5DeathFx::eActive);
    Frames(3);
    EXPECT_EQ(ArcCount(), 1u);
}

// Four cases cross whether the death camera is already current with whether the leader fell. A
// current camera follows a ground death and is left alone in a fall. One that is not current is
// placed and switched to, with the time and kind of that death.
TEST_F(CKHkR5DeathFxTest, TheDeathCameraByKindOfDeath)
{
    CKCamera camera;
    m_Fx.pDeathCamera = &camera;
    m_Fx.vGroundCameraOffset = CVector3(1.0f, 2.0f, 3.0f);
    m_Fx.vFallCameraOffset = CVector3(0.5f, 4.0f, -0.5f);
    m_Fx.vCameraTargetOffset = CVector3(0.0f, 1.0f, 0.0f);
    m_Fx.fGroundCameraSwitchTime = 0.75f;
    m_Fx.ui8GroundCameraSwitchKind = 2;
    m_Fx.fFallCameraSwitchTime = 1.25f;
    m_Fx.ui8FallCameraSwitchKind = 3;
    m_Outlet.m_View.m_vCameraPosition = CVector3(0.0f, 10.0f, 0.0f);
    // An up axis of half length shows which heights scale with it. The target offset does, 1 * 0.5
    // = 0.5, and so does the fall offset, 10 + 4 * 0.5 = 12 from the view camera's height. The
    // ground camera's height does not: 0 + 2 = 2.
    m_Outlet.m_View.m_vUp = CVector3(0.0f, 0.5f, 0.0f);
    struct SCase
    {
        char const* m_pName;
        bool m_bCurrent;
        bool m_bFell;
        CVector3 m_vPosition;
        bool m_bTarget;
        CVector3 m_vTarget;
        float m_fSwitchTime;  // -1: no switch
        uint8_t m_u8Kind;
    };
    // Leader on the ground at (1, 0, 2), woken at (7, 1, 9); R = x, F = z.
    SCase const aCases[] = {
        {"ground, current", true, false, {0.0f, 2.0f, -1.0f}, true, {1.0f, 0.5f, 2.0f}, -1.0f, 0},
        {"fall, current", true, true, {}, false, {}, -1.0f, 0},
        {"fall, not current", false, true, {7.5f, 12.0f, 8.5f}, true, {7.0f, 1.5f, 9.0f}, 1.25f, 3},
        {"ground, not current", false, false, {0.0f, 2.0f, -1.0f}, false, {}, 0.75f, 2},
    };
    // Ground deaths subtract the offset along R and F from the leader's present position: 1 - 1 =
    // 0 and 2 - 3 = -1. Falls add it to the position kept at waking: 7 + 0.5 = 7.5 and 9 - 0.5 =
    // 8.5.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        m_Outlet.m_vGround = CVector3(7.0f, 1.0f, 9.0f);
        m_Fx.LifeAwaked();
        m_Outlet.m_vGround = CVector3(1.0f, 0.0f, 2.0f);
        m_Outlet.m_pCurrentCamera = c.m_bCurrent ? &camera : nullptr;
        m_Outlet.m_bFell = c.m_bFell;
        // An impossible position, a cleared target flag and a null next camera let the checks
        // below tell "not called" from "called with the old values".
        m_Outlet.m_vCameraPosition = CVector3(-99.0f, -99.0f, -99.0f);
        m_Outlet.m_bTargetSet = false;
        m_Outlet.m_pNextCamera = nullptr;
        Frames(1);
        bool const bPlaced = c.m_bCurrent ? !c.m_bFell : true;
        if (bPlaced)
        {
            EXPECT_NEAR(m_Outlet.m_vCameraPosition.x, c.m_vPosition.x, 1e-5f);
            EXPECT_NEAR(m_Outlet.m_vCameraPosition.y, c.m_vPosition.y, 1e-5f);
            EXPECT_NEAR(m_Outlet.m_vCameraPosition.z, c.m_vPosition.z, 1e-5f);
        }
        else
        {
            EXPECT_EQ(m_Outlet.m_vCameraPosition.x, -99.0f);
        }
        EXPECT_EQ(m_Outlet.m_bTargetSet, c.m_bTarget);
        if (c.m_bTarget)
        {
            EXPECT_NEAR(m_Outlet.m_vCameraTarget.x, c.m_vTarget.x, 1e-5f);
            EXPECT_NEAR(m_Outlet.m_vCameraTarget.y, c.m_vTarget.y, 1e-5f);
            EXPECT_NEAR(m_Outlet.m_vCameraTarget.z, c.m_vTarget.z, 1e-5f);
        }
        if (c.m_fSwitchTime < 0.0f)
        {
            EXPECT_EQ(m_Outlet.m_pNextCamera, nullptr);
        }
        else
        {
            EXPECT_EQ(m_Outlet.m_pNextCamera, &camera);
            EXPECT_EQ(m_Outlet.m_fSwitchTime, c.m_fSwitchTime);
            EXPECT_EQ(m_Outlet.m_u8SwitchKind, c.m_u8Kind);
        }
        // Puts the hook to sleep so that the next case wakes it afresh and samples the fall
        // position again.
        m_Fx.LifeAsleeped();
    }
}

TEST_F(CKHkR5DeathFxTest, TheGroundCameraDropsTheAxesHeightsWithoutRescalingThem)
{
    // A tilted view: the level parts of R and F are shorter than a unit, and
    // the offsets scale with them.
    CKCamera camera;
    m_Fx.pDeathCamera = &camera;
    m_Fx.vGroundCameraOffset = CVector3(1.0f, 2.0f, 3.0f);
    m_Outlet.m_View.m_vRight = CVector3(0.6f, 0.8f, 0.0f);
    m_Outlet.m_View.m_vForward = CVector3(0.0f, -0.6f, 0.8f);
    m_Fx.LifeAwaked();
    m_Outlet.m_vGround = CVector3(1.0f, 0.0f, 2.0f);
    m_Outlet.m_pCurrentCamera = &camera;
    m_Outlet.m_bFell = false;
    Frames(1);
    // 1 - 1 * 0.6 = 0.4 for x and 2 - 3 * 0.8 = -0.4 for z. Axes rescaled to unit length after
    // dropping their heights would give 0 and -1.
    EXPECT_NEAR(m_Outlet.m_vCameraPosition.x, 0.4f, 1e-5f);
    EXPECT_NEAR(m_Outlet.m_vCameraPosition.y, 2.0f, 1e-5f);
    EXPECT_NEAR(m_Outlet.m_vCameraPosition.z, -0.4f, 1e-5f);
}

TEST_F(CKHkR5DeathFxTest, WithoutADeathCameraTheScreenAndArcsStillRun)
{
    m_Fx.LifeAwaked();
    // On the ninth frame the arc timer would be past its interval again, but the fade starts
    // instead, so the count stays at two.
    Frames(9);  // arcs at 0.375 and 0.75 s, the fade from 1.125 s
    EXPECT_EQ(m_Outlet.m_pNextCamera, nullptr);
    EXPECT_EQ(ArcCount(), 2u);
    EXPECT_EQ(m_Outlet.m_Log.size(), 2u);
}

// The game manager's Dead state lasts while the hook's active bit is set.
TEST_F(CKHkR5DeathFxTest, TheGameManagerReadsTheActiveBit)
{
    CKR5GameManager manager;
    manager.m_pDeathHook = &m_Fx;
    EXPECT_FALSE(manager.IsDeathHookActive());
    m_Fx.LifeAwaked();
    EXPECT_TRUE(manager.IsDeathHookActive());
    Frames(23);  // 2.875 s
    EXPECT_TRUE(manager.IsDeathHookActive());
    Frames(1);  // the duration
    EXPECT_FALSE(manager.IsDeathHookActive());
    m_Fx.LifeAwaked();
    m_Fx.LifeAsleeped();
    EXPECT_FALSE(manager.IsDeathHookActive());
    // The hook belongs to the fixture, so the manager lets go of it before it is destroyed.
    manager.m_pDeathHook = nullptr;
}

TEST(CKHkR5DeathFx, TheRecordLoadsAndEveryShortReadFails)
{
    CKCamera camera;
    CKFlashFxData wake;
    CKHkR5DeathFx written;
    written.FinalFlashFx.m_fFadeSpeed = 2.5f;
    written.ElectricArcFx.m_fLifetime = 0.75f;
    written.fArcInterval = 0.3f;
    written.fFadeEndTime = 2.0f;
    written.fTimeScale = 0.2f;
    written.fDuration = 4.0f;
    written.fFadeStartTime = 1.5f;
    written.ui8WeatherPreset = 6;
    written.ui8GroundCameraSwitchKind = 2;
    written.vGroundCameraOffset = CVector3(1.0f, 2.0f, 3.0f);
    written.fFallCameraSwitchTime = 0.5f;
    written.vCameraTargetOffset = CVector3(0.0f, 1.5f, 0.0f);
    CKTestMemFile file;
    ASSERT_TRUE(kdeathfx::WriteDeathFxRecord(&file, written, &camera, &wake));
    CKTestMemFile in(file.m_Bytes);
    CKHkR5DeathFx read;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    // The position must equal the file's size: a record read too short would leave bytes behind
    // for whatever is loaded next.
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(read.FinalFlashFx.m_fFadeSpeed, 2.5f);
    EXPECT_EQ(read.ElectricArcFx.m_fLifetime, 0.75f);
    EXPECT_EQ(read.fArcInterval, 0.3f);
    EXPECT_EQ(read.fFadeEndTime, 2.0f);
    EXPECT_EQ(read.fTimeScale, 0.2f);
    EXPECT_EQ(read.fDuration, 4.0f);
    EXPECT_EQ(read.fFadeStartTime, 1.5f);
    EXPECT_EQ(read.ui8WeatherPreset, 6);
    EXPECT_EQ(read.pDeathCamera, &camera);
    EXPECT_EQ(read.ui8GroundCameraSwitchKind, 2);
    EXPECT_EQ(read.vGroundCameraOffset.z, 3.0f);
    EXPECT_EQ(read.fFallCameraSwitchTime, 0.5f);
    EXPECT_EQ(read.vCameraTargetOffset.y, 1.5f);
    EXPECT_EQ(read.pWakeFx, &wake);
    // Tries each proper prefix of the record, from empty to one byte short. Load must return 0 for
    // all of them, and Destroy must cope with a hook that was filled just in part.
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKHkR5DeathFx cutFx;
        EXPECT_EQ(cutFx.Load(&cut, eSerializationLevel), 0) << "cut at " << uCut;
        cutFx.Destroy();
    }
    // References of another kind read as null: the camera where the effect goes and back.
    CKTestMemFile swapped;
    ASSERT_TRUE(kdeathfx::WriteDeathFxRecord(&swapped, written, &wake, &camera));
    CKTestMemFile swappedIn(swapped.m_Bytes);
    CKHkR5DeathFx nulled;
    // A reference of the wrong kind is not a read error: Load still returns 1 and leaves the
    // pointer null.
    ASSERT_EQ(nulled.Load(&swappedIn, eSerializationLevel), 1);
    EXPECT_EQ(nulled.pDeathCamera, nullptr);
    EXPECT_EQ(nulled.pWakeFx, nullptr);
    written.Destroy();
    read.Destroy();
    nulled.Destroy();
}

TEST(CKHkR5DeathFx, EachRecordFieldComesFromItsOwnPlace)
{
    // The tail laid out by hand, one value a field, so that two fields read
    // in each other's place fail.
    CKCamera camera;
    CKFlashFxData wake;
    CKHkR5DeathFx descriptions;
    CKTestMemFile file;
    // The hook basics and the three effect descriptions come first in the record, in this order;
    // the numbered values follow directly after them.
    ASSERT_TRUE(khero::WriteHookBasics(&file, nullptr, nullptr, 0, nullptr, 0) &&
                descriptions.FinalFlashFx.Save(&file, eSerializationLevel) &&
                descriptions.ArcFlashFx.Save(&file, eSerializationLevel) &&
                descriptions.ElectricArcFx.Save(&file, eSerializationLevel));
    // A failed ASSERT_TRUE returns from the lambda, not from the test, so writing would go on. The
    // size and value checks below still run.
    auto const F = [&](float a_f) { ASSERT_TRUE(khero::PutValue(&file, a_f)); };
    auto const B = [&](uint8_t a_u8) { ASSERT_TRUE(khero::PutValue(&file, a_u8)); };
    // The comma operator runs its operands from left to right, so the values land in the file in
    // the order they are written here.
    F(1.0f), F(2.0f), F(3.0f), F(4.0f), F(5.0f), B(6);
    ASSERT_TRUE(KWriteReference(&file, &camera));
    // 12, 13 and 14 lie between the ground camera offset and the fall switch time. No expectation
    // reads them, but without them 15 would not land in fFallCameraSwitchTime.
    F(7.0f), B(8), F(9.0f), F(10.0f), F(11.0f), F(12.0f), F(13.0f), F(14.0f), F(15.0f), B(16);
    F(17.0f), F(18.0f), F(19.0f), F(20.0f), F(21.0f), F(22.0f);
    ASSERT_TRUE(KWriteReference(&file, &wake));
    CKTestMemFile in(file.m_Bytes);
    CKHkR5DeathFx read;
    ASSERT_EQ(read.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(read.fArcInterval, 1.0f);
    EXPECT_EQ(read.fFadeEndTime, 2.0f);
    EXPECT_EQ(read.fTimeScale, 3.0f);
    EXPECT_EQ(read.fDuration, 4.0f);
    EXPECT_EQ(read.fFadeStartTime, 5.0f);
    EXPECT_EQ(read.ui8WeatherPreset, 6);
    EXPECT_EQ(read.pDeathCamera, &camera);
    EXPECT_EQ(read.fGroundCameraSwitchTime, 7.0f);
    EXPECT_EQ(read.ui8GroundCameraSwitchKind, 8);
    EXPECT_EQ(read.vGroundCameraOffset.x, 9.0f);
    EXPECT_EQ(read.vGroundCameraOffset.y, 10.0f);
    EXPECT_EQ(read.vGroundCameraOffset.z, 11.0f);
    EXPECT_EQ(read.fFallCameraSwitchTime, 15.0f);
    EXPECT_EQ(read.ui8FallCameraSwitchKind, 16);
    EXPECT_EQ(read.vFallCameraOffset.x, 17.0f);
    EXPECT_EQ(read.vFallCameraOffset.y, 18.0f);
    EXPECT_EQ(read.vFallCameraOffset.z, 19.0f);
    EXPECT_EQ(read.vCameraTargetOffset.x, 20.0f);
    EXPECT_EQ(read.vCameraTargetOffset.y, 21.0f);
    EXPECT_EQ(read.vCameraTargetOffset.z, 22.0f);
    EXPECT_EQ(read.pWakeFx, &wake);
    descriptions.Destroy();
    read.Destroy();
}
}  // namespace
