// The service's smoothing, springs, freeze, securing and anti-twist steps on
// a service whose cameras the test sets up.
#include <gtest/gtest.h>

#include <cmath>

#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/KCameraMath.h"
#include "K/KServices/KServiceCamera/KTestCamera.h"

namespace
{
using namespace KCam;

class CameraSmoothTest : public ::testing::Test
{
protected:
    CameraSmoothTest()
    {
        m_Service.SetSceneOutput(&m_Output);
        m_Service.m_pActiveCamera = &m_Track;
    }
    // Internal and calculation cameras at the origin looking along +z at 10.
    void LookAlongZ()
    {
        for (CKSrvCamera::SCameraView* p : {&m_Service.m_InternalCamera, &m_Service.m_CalculationCamera})
        {
            p->m_vPosition = g_nullVector;
            p->m_vTarget = {0, 0, 10};
            p->m_vAxisX = g_unitXVector;
            p->m_vAxisY = g_unitYVector;
            p->m_vAxisZ = g_unitZVector;
            p->m_fFieldOfView = 90.0f;
        }
    }

    kwn::CLoadingWorld m_W;
    kcamera::CQuietOutput m_Output;
    CKSrvCameraService m_Service;
    CKCamera m_Track;
};

// Stiffness 100 and no friction along x: from rest toward an error of 1 the
// offsets after the frame tell the sub-steps apart (one step of 0.05 would give 0.25).
TEST_F(CameraSmoothTest, SmoothTargetIntegratesInSubStepsOfAtMostTwoHundredths)
{
    struct SCase
    {
        float m_fDt;
        float m_fOffset;
        float m_fVelocity;
    };
    SCase const cases[] = {
        {0.02f, 0.04f, 2.0f},            // one step
        {0.03f, 0.0696f, 2.96f},         // 0.02, 0.01
        {0.05f, 0.166416f, 4.8016f},     // 0.02, 0.02, 0.01
    };
    for (SCase const& c : cases)
    {
        LookAlongZ();
        m_Service.m_avSmoothStiffness[4] = {100.0f, 0.0f, 0.0f};
        m_Service.m_avSmoothFriction[4] = {0.0f, 0.0f, 0.0f};
        m_Service.m_vSmoothTargetVelocity = g_nullVector;
        m_Service.m_CalculationCamera.m_vTarget = {1, 0, 10};
        m_Service.SmoothTarget(4, c.m_fDt);
        EXPECT_NEAR(m_Service.m_CalculationCamera.m_vTarget.x, c.m_fOffset, 1e-5) << c.m_fDt;
        EXPECT_NEAR(m_Service.m_CalculationCamera.m_vTarget.z, 10.0f, 1e-5) << "z starts at the previous distance";
        EXPECT_NEAR(m_Service.m_vSmoothTargetVelocity.x, c.m_fVelocity, 1e-4) << c.m_fDt;
    }
}

TEST_F(CameraSmoothTest, ErrorsInsideTheDeadBandOnlyLetTheVelocityDecay)
{
    LookAlongZ();
    m_Service.m_avSmoothStiffness[0] = {100.0f, 100.0f, 100.0f};
    m_Service.m_avSmoothFriction[0] = {10.0f, 10.0f, 10.0f};
    m_Service.m_vSmoothCameraVelocity = {0.0f, 1.0f, 0.0f};
    m_Service.m_CalculationCamera.m_vPosition = {0.0f, 0.0005f, 0.0f};  // y error under 0.001
    m_Service.SmoothCamera(0, 0.02f);
    EXPECT_NEAR(m_Service.m_vSmoothCameraVelocity.y, 0.8f, 1e-6);
    EXPECT_NEAR(m_Service.m_CalculationCamera.m_vPosition.y, 0.016f, 1e-6);
}

TEST_F(CameraSmoothTest, ZeroFrameTimeKeepsTheTargetAtThePreviousDistanceAndTheCameraOnTheInternalOne)
{
    LookAlongZ();
    m_Service.m_InternalCamera.m_vTarget = {0, 0, 7};
    m_Service.m_CalculationCamera.m_vTarget = {3, 4, 20};
    m_Service.m_CalculationCamera.m_vPosition = {1, 2, 3};
    m_Service.SmoothTarget(0, 0.0f);
    m_Service.SmoothCamera(0, 0.0f);
    EXPECT_EQ(m_Service.m_CalculationCamera.m_vTarget, CVector3(0, 0, 7));
    EXPECT_EQ(m_Service.m_CalculationCamera.m_vPosition, g_nullVector);
}

// One step of each spring from a value and a velocity: the three springs
// differ only in stiffness, friction and the clamp.
TEST_F(CameraSmoothTest, SpringsStepWithTheirStiffnessFrictionAndClamp)
{
    struct SCase
    {
        char const* m_szName;
        float m_fK, m_fC, m_fMax;
        float m_fX0, m_fV0, m_fDt;
        float m_fX, m_fV;
    };
    SCase const cases[] = {
        {"ground", 25, 5, 1e6f, 1.0f, 0.0f, 0.1f, 0.75f, -2.5f},
        {"ground at rest", 25, 5, 1e6f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f},
        {"ground moving from rest", 25, 5, 1e6f, 0.0f, 2.0f, 0.1f, 0.1f, 1.0f},
        {"securing clamps to 0.1", 25, 5, 0.1f, 0.5f, 0.0f, 0.1f, 0.1f, -1.25f},
        {"securing clamps to 0", 25, 5, 0.1f, 0.01f, -5.0f, 0.1f, 0.0f, -2.525f},
        {"freeze with the track's spring", 40, 2, 1e5f, 2.0f, 1.0f, 0.05f, 1.845f, -3.1f},
    };
    for (SCase const& c : cases)
    {
        CKSrvCamera::SSpring spring;
        spring.m_fVelocity = c.m_fV0;
        float const fX = spring.Step(c.m_fX0, c.m_fK, c.m_fC, c.m_fDt, c.m_fMax);
        EXPECT_NEAR(fX, c.m_fX, 1e-5) << c.m_szName;
        EXPECT_NEAR(spring.m_fValue, c.m_fX, 1e-5) << c.m_szName;
        EXPECT_NEAR(spring.m_fVelocity, c.m_fV, 1e-5) << c.m_szName;
    }
}

// A jump freezes the target's height; after landing the spring brings it up,
// and the freeze ends (bit 16 cleared, target on the reference) only once bit 0
// is clear and the spring's value is 0.01 or less.
TEST_F(CameraSmoothTest, FreezeHoldsTheHeightAndEndsOnlyAfterLandingAndTheSpringSettles)
{
    CSGLeaf leaf;
    m_Service.m_pTargetLeaf = &leaf;
    m_Service.m_fFreezeStiffness = 25.0f;
    m_Service.m_fFreezeFriction = 10.0f;
    m_Service.m_vFreezeDirection = g_unitYVector;
    m_Service.m_vFreezeBase = g_nullVector;
    m_Service.m_vFreezeReference = g_nullVector;
    m_Service.m_u32Flags = CKSrvCamera::eFlagTargetFrozen | CKSrvCamera::eFlagFreezeSpring;

    // In the air: the targeted position stays on the frozen plane.
    for (float fHeight : {1.0f, 2.0f, 0.5f})
    {
        CVector3 p{1, fHeight, 0};
        m_Service.ApplyTargetObjectifConstraint(0.02f, p);
        EXPECT_EQ(p, CVector3(1, 0, 0));
        EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagFreezeSpring);
    }
    // Landed higher: the height follows through the spring until it settles.
    m_Service.m_u32Flags &= ~CKSrvCamera::eFlagTargetFrozen;
    int iFrames = 0;
    float fPrevious = 0.0f;
    for (; iFrames < 500 && (m_Service.m_u32Flags & CKSrvCamera::eFlagFreezeSpring); ++iFrames)
    {
        CVector3 p{2, 0.5f, 0};
        m_Service.ApplyTargetObjectifConstraint(0.02f, p);
        if (m_Service.m_u32Flags & CKSrvCamera::eFlagFreezeSpring)
        {
            EXPECT_GT(m_Service.m_FreezeSpring.m_fValue, 0.01f);
            EXPECT_GE(p.y, fPrevious);
            EXPECT_LT(p.y, 0.5f);
            fPrevious = p.y;
        }
        else
        {
            EXPECT_EQ(p, CVector3(2, 0.5f, 0)) << "snapped to the reference";
            EXPECT_EQ(m_Service.m_FreezeSpring.m_fValue, 0.0f);
            EXPECT_EQ(m_Service.m_FreezeSpring.m_fVelocity, 0.0f);
        }
    }
    EXPECT_GT(iFrames, 2);
    EXPECT_LT(iFrames, 500);
    // Without a target leaf nothing happens.
    m_Service.m_pTargetLeaf = nullptr;
    m_Service.m_u32Flags = CKSrvCamera::eFlagTargetFrozen;
    CVector3 p{5, 5, 5};
    m_Service.ApplyTargetObjectifConstraint(0.02f, p);
    EXPECT_EQ(p, CVector3(5, 5, 5));
}

// The angle from the camera's forward axis to the target after securing.
float ViewAngleTo(CKSrvCamera const& a_Service, CVector3 const& a_vTarget)
{
    CKSrvCamera::SCameraView const& c = a_Service.m_CalculationCamera;
    CVector3 const f = Normalized(Sub(c.m_vTarget, c.m_vPosition));
    return std::acos(std::clamp(Dot(f, Normalized(Sub(a_vTarget, c.m_vPosition))), -1.0f, 1.0f));
}

// Far targets, so that the securing spring's 0.1 of easing does not show in the angles.
TEST_F(CameraSmoothTest, SecuringTurnsTheViewUntilTheTargetSitsOnTheMargin)
{
    struct SCase
    {
        char const* m_szName;
        CVector3 m_vTarget;
        float m_fAngle;  // from the forward axis to the target afterwards
    };
    // fov 90, ratio 0.75, margins 200 each side (at depth 500, half width 500, half height 375).
    SCase const cases[] = {
        {"behind: on the upper limit", {0, 0, -500}, std::atan2(175.0f, 500.0f)},
        {"right: on the right limit", {1000, 0, 500}, std::atan2(300.0f, 500.0f)},
        {"below: on the lower limit", {0, -800, 500}, std::atan2(175.0f, 500.0f)},
        {"inside: no turn", {100, 50, 500}, std::atan2(std::sqrt(100.0f * 100.0f + 50.0f * 50.0f), 500.0f)},
    };
    for (SCase const& c : cases)
    {
        LookAlongZ();
        m_Service.m_CalculationCamera.m_vTarget = {0, 0, 500};
        m_Service.m_vSecuringFilterTarget = m_Service.m_CalculationCamera.m_vTarget;
        m_Service.m_SecuringSpring.Zero();
        for (int i = 0; i < 10; ++i)
        {
            m_Service.m_afMarginRight[i] = m_Service.m_afMarginLeft[i] = 200.0f;
            m_Service.m_afMarginUp[i] = m_Service.m_afMarginDown[i] = 200.0f;
        }
        m_Service.SecuritizeTarget(3, c.m_vTarget, g_nullVector, 0.02f);
        EXPECT_NEAR(ViewAngleTo(m_Service, c.m_vTarget), c.m_fAngle, 2e-3) << c.m_szName;
        EXPECT_EQ(m_Service.m_CalculationCamera.m_vPosition, g_nullVector) << "only the target moves";
        EXPECT_EQ(m_Service.m_vSecuringFilterTarget, m_Service.m_CalculationCamera.m_vTarget);
    }
}

TEST_F(CameraSmoothTest, AntiTwistEngagesOnlyWhenLookingSteeplyAndThenLimitsTheRightAxisTurn)
{
    m_Service.m_fAntiTwistSpeed = 1.0f;  // rad/s: 0.1 in a frame of 0.1 s
    float const fHeading = 1.0471976f;   // the right axis turned by 60 degrees in one frame
    for (float fForwardY : {-0.8f, -0.95f, 0.95f})
    {
        float const fH = std::sqrt(1.0f - fForwardY * fForwardY);
        CKSrvCamera::SCameraView& c = m_Service.m_CalculationCamera;
        c.m_vPosition = {0, 10, 0};
        c.m_vAxisZ = {std::sin(fHeading) * fH, fForwardY, std::cos(fHeading) * fH};
        c.m_vAxisX = {std::cos(fHeading), 0.0f, -std::sin(fHeading)};
        c.m_vAxisY = Cross(c.m_vAxisZ, c.m_vAxisX);
        c.m_vTarget = AddScaled(c.m_vPosition, c.m_vAxisZ, 5.0f);
        m_Service.m_vCurrentRight = g_unitXVector;
        m_Service.m_u32Flags = 0;
        m_Service.ApplyAntiTwistSystemOnCalculationCamera(0.1f);
        float const fTurn = std::acos(std::clamp(Dot(c.m_vAxisX, g_unitXVector), -1.0f, 1.0f));
        if (std::fabs(fForwardY) <= 0.866f)
        {
            EXPECT_FALSE(m_Service.m_u32Flags & CKSrvCamera::eFlagAntiTwist);
            EXPECT_NEAR(fTurn, fHeading, 1e-5);
            continue;
        }
        EXPECT_TRUE(m_Service.m_u32Flags & CKSrvCamera::eFlagAntiTwist) << fForwardY;
        EXPECT_NEAR(fTurn, 0.1f, 1e-4) << fForwardY;
        EXPECT_NEAR(Length(Sub(c.m_vTarget, c.m_vPosition)), 5.0f, 1e-4);
        EXPECT_NEAR(Dot(Normalized(Sub(c.m_vTarget, c.m_vPosition)), c.m_vAxisZ), 1.0f, 1e-5);
    }
    // A running switch or a track that opts out clears the bit and changes nothing.
    m_Service.m_u32Flags = CKSrvCamera::eFlagAntiTwist | CKSrvCamera::eFlagSwitchTransition;
    CVector3 const vBefore = m_Service.m_CalculationCamera.m_vAxisX;
    m_Service.ApplyAntiTwistSystemOnCalculationCamera(0.1f);
    EXPECT_EQ(m_Service.m_u32Flags, uint32_t(CKSrvCamera::eFlagSwitchTransition));
    EXPECT_EQ(m_Service.m_CalculationCamera.m_vAxisX, vBefore);
}
}  // namespace
