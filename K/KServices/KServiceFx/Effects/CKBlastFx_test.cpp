// Fire ball, explosion and shock wave: texture scroll, orientation, fades and
// the particles that follow, impulse firing through the service, debris,
// sound and the pool sphere, the shock wave's curves and growth; the data
// and node records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceProjectiles/KTestProjectiles.h"

namespace
{
// Drives the fire ball, explosion and shock wave effects frame by frame on a fake graphics host
// and compares positions, alpha, particles, sounds and collision spheres with values worked out by
// hand. SBlastWorld holds the shared world and reserves an effect directly, without the service's
// pools; one fixture for each effect adds its data. An effect needs its node and data before it
// starts, and the explosion and the shock wave need a separate launch after that. The last tests
// save and load the records and run the effects through real pools.
constexpr float c_fFrame = 0.125f;  // exact in binary: the steps below add up exactly

using CBlastOwner = TKTestClass<12, 900, IKSerializable>;

// Compares component by component, so each axis may be off by the tolerance on its own.
bool Same(LwV3d const& a_A, CVector3 const& a_B, float a_fTolerance = 1e-5f)
{
    return std::fabs(a_A.x - a_B.x) <= a_fTolerance && std::fabs(a_A.y - a_B.y) <= a_fTolerance &&
           std::fabs(a_A.z - a_B.z) <= a_fTolerance;
}

// The graphics module on the null device with a host that logs the particle
// entities, the effect and collision services in the yellow pages, the
// common sector root, and an effect node whose first geometry has a
// texture matrix.
struct SBlastWorld
{
    // Links material, geometry and node so that the effects find a texture matrix to scroll and a
    // colour to fade.
    SBlastWorld()
    {
        m_Host.m_Settings["Spark"] = true;
        // Pool spheres are attached under this root once a blast is launched.
        m_W.m_World.m_pPages->SetCommunSectorRootNode(&m_Root);
        m_Collision.InitializeService();
        m_Material.SetFirstPassTransformMatrix(&m_Texture);
        m_Geometry.m_pMaterial = &m_Material;
        m_Node.m_pFirstGeometry = &m_Geometry;
        m_Geometry.m_Color.alpha = 255;
    }
    // The linked objects are members of this fixture, so the links are cut before the members are
    // destroyed. The destructors of the derived fixtures run earlier and have already stopped
    // their effects, which returns the spheres before the collision service goes.
    ~SBlastWorld()
    {
        m_Node.m_pFirstGeometry = nullptr;
        m_Geometry.m_pMaterial = nullptr;
        m_Collision.Destroy();
        m_W.m_World.m_pPages->SetCommunSectorRootNode(nullptr);
    }
    // Gives the emitter the model the host knows and hides it, so that a test can see the effect
    // show it.
    CParticlesNodeFx& Emitter(CParticlesNodeFx& a_rEmitter)
    {
        std::strncpy(a_rEmitter.m_szModelName, "Spark", sizeof a_rEmitter.m_szModelName - 1);
        a_rEmitter.m_ui32Flags |= CSGLeaf::eFlagHidden;
        return a_rEmitter;
    }
    // Does by hand what a reserved start through the service amounts to. Node, data, state and
    // owner are set before StartFx, because the fire ball refuses to start without a node and the
    // setters called later accept only the owner of a reservation.
    template <class TFx>
    void Reserve(TFx& a_rFx, IKFxData* a_pData)
    {
        a_rFx.m_pNode = &m_Node;
        a_rFx.SetFxData(a_pData);
        a_rFx.SetServiceState(IKFx::eStateReserved);
        a_rFx.SetFxOwner(&m_Owner);
        a_rFx.StartFx();
    }
    uint8_t Alpha() const { return m_Geometry.m_Color.alpha; }

    kgl::CGraphicWorld m_W;
    kgl::CFxHost m_Host;
    kgl::CFxClock m_Clock{IKTime::eRunning, c_fFrame, c_fFrame, c_fFrame};
    // Its pools stay empty in most tests; the effects reach its impulse emitters through the
    // yellow pages.
    CKSrvFx m_Fx;
    CKSrvCollision m_Collision;
    CSGSectorRoot m_Root;
    CNode m_Node;
    CGeometry m_Geometry;
    CMaterial m_Material;
    // The effects write their texture scroll into the position of this matrix.
    CMatrix34 m_Texture;
    CBlastOwner m_Owner, m_Other;
};

// A fire ball reserved by the world's owner, its data fading in and out by
// 127.5 alpha units a frame.
struct SFireBall : SBlastWorld
{
    SFireBall()
    {
        m_Data.m_fXZScale = m_Data.m_fYScale = 1.0f;
        // 1020 alpha units a second × 0.125 s = 127.5 a frame.
        m_Data.m_fFadeInSpeed = m_Data.m_fFadeOutSpeed = 1020.0f;
        m_Ball.m_pEmitter = &Emitter(m_Particles);
    }
    void Start()
    {
        Reserve(m_Ball, &m_Data);
        // Drops the calls logged so far, so that a test sees only those made after the start.
        m_Host.TakeCalls();
    }
    // One service frame: the ball's update, then the service clears the fired flags.
    void Frame()
    {
        m_Ball.UpdateFx(&m_Clock);
        m_Fx.Update(&m_Clock);
    }

    CKFireBallFxData m_Data;
    CKFireBallNodeFx m_Ball;
    CParticlesNodeFx m_Particles;
};
}  // namespace

// A coordinate is reset once it is greater than one, so exactly 1.0 lasts for a frame. The reset
// goes to 0 and does not keep the remainder: U passes from 1.0 to 1.25 and becomes 0, not 0.25.
TEST(CKFireBallNodeFxTest, TheTextureScrollWrapsOnlyPastOne)
{
    SFireBall s;
    s.m_Data.m_fUSpeed = 2.0f;  // 0.25 a frame
    s.m_Data.m_fVSpeed = 4.0f;  // 0.5 a frame
    s.Start();
    float const afU[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.25f};
    float const afV[] = {0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f};
    for (size_t i = 0; i < std::size(afU); ++i)
    {
        s.Frame();
        // Exact comparison is possible because the steps of 0.25 and 0.5 have no rounding error.
        EXPECT_EQ(s.m_Texture.pos.x, afU[i]) << i;
        EXPECT_EQ(s.m_Texture.pos.y, afV[i]) << i;
    }
    s.m_Ball.StopFx();
}

// The ball's up axis is turned to the stored direction, which is the opposite of the given one. In
// the first row up becomes (0, 0, 1), right stays (1, 0, 0), and at follows as right × up = (0,
// -1, 0). With a direction along right that product would vanish, so at is kept and right becomes
// up × at = (0, -1, 0).
TEST(CKFireBallNodeFxTest, ADirectionTurnsTheUpAxisKeepingRightOrAtWhenAlongRight)
{
    struct SRow
    {
        char const* m_szCase;
        // The movement passed in, followed by the stored vector and the three axes expected after
        // one frame.
        CVector3 m_vGiven;
        bool m_bNormalised;
        CVector3 m_vStored, m_vRight, m_vUp, m_vAt;
    };
    // Component of a unit vector halfway between two axes: (0, -3, -3) is negated and scaled to
    // (0, 0.7071, 0.7071).
    float const fHalf = std::sqrt(0.5f);
    SRow const aRows[] = {
        // Stored negated; across the right axis: up turns, right stays.
        {"across right", {0, 0, -1}, false, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"normalised", {0, -3, -3}, false, {0, fHalf, fHalf}, {1, 0, 0}, {0, fHalf, fHalf}, {0, -fHalf, fHalf}},
        // Exactly along right: the at axis stays, up becomes the direction.
        {"along right", {-1, 0, 0}, false, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        // The normalised form stores the vector as given, only negated.
        {"taken as normalised", {0, 0, -2}, true, {0, 0, 2}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szCase);
        SFireBall s;
        s.Start();
        // The result depends on the right and at axes the node already has, so each row starts
        // from the identity.
        s.m_Node.SetLocalMatrixToIdentity();
        if (row.m_bNormalised)
        {
            s.m_Ball.SetNormalizedMovingDirection(row.m_vGiven, &s.m_Owner);
        }
        else
        {
            s.m_Ball.SetMovingDirection(row.m_vGiven, &s.m_Owner);
        }
        // The setter only stores the direction; the node turns in the next update. In the last row
        // the stored length is 2, yet the axes still come out with length 1.
        EXPECT_TRUE(Same(s.m_Ball.m_vDirection, row.m_vStored));
        s.Frame();
        LwMatrix const& m = s.m_Node.LocalMatrix();
        EXPECT_TRUE(Same(m.right, row.m_vRight)) << m.right.x << " " << m.right.y << " " << m.right.z;
        EXPECT_TRUE(Same(m.up, row.m_vUp)) << m.up.x << " " << m.up.y << " " << m.up.z;
        EXPECT_TRUE(Same(m.at, row.m_vAt)) << m.at.x << " " << m.at.y << " " << m.at.z;
        s.m_Ball.StopFx();
    }
    // Squared length exactly 1 is kept as given; a caller other than the owner changes nothing.
    SFireBall s;
    s.Start();
    s.m_Ball.SetMovingDirection(CVector3(0.6f, 0.8f, 0.0f), &s.m_Owner);
    // Compared without tolerance: dividing by a computed length could change the last bits, and
    // that must not happen here.
    EXPECT_TRUE(s.m_Ball.m_vDirection == CVector3(-0.6f, -0.8f, -0.0f));
    s.m_Ball.SetMovingDirection(CVector3(0, 0, 5), &s.m_Other);
    s.m_Ball.SetNormalizedMovingDirection(CVector3(0, 0, 5), &s.m_Other);
    EXPECT_TRUE(s.m_Ball.m_vDirection == CVector3(-0.6f, -0.8f, -0.0f));
    s.m_Ball.StopFx();
}

// Follows the alpha up to 255, where the particles take over, and back down to the stop. The ball
// stays on its leaf throughout the fade-in, while the particles start to follow only later.
TEST(CKFireBallNodeFxTest, FullAlphaStartsTheFollowingParticlesAndTheFadeOutStopsThem)
{
    SFireBall s;
    CNode leaf;
    leaf.LocalMatrix().pos = {1.0f, 2.0f, 3.0f};
    s.Start();
    EXPECT_FALSE(s.m_Node.IsHidden());
    // The start leaves the reservation in place and adds the fade-in bit next to it; options and
    // service state share one byte.
    EXPECT_EQ(s.m_Ball.m_u8State, IKFx::eStateReserved | CKFireBallNodeFx::eFadingIn);
    s.m_Ball.SetLeaf(&leaf, &s.m_Owner);
    struct SFrame
    {
        uint8_t m_u8Alpha;
        bool m_bFollows;
    };
    // 127.5 a frame, truncated; past 255 the particles are shown, switched on and follow.
    SFrame const aIn[] = {{127, false}, {254, false}, {255, true}, {255, true}};
    // Each step starts from the truncated byte: 0 + 127.5 gives 127, then 127 + 127.5 gives 254
    // and not 255, and only the third frame reaches 255.
    for (size_t i = 0; i < std::size(aIn); ++i)
    {
        SCOPED_TRACE(i);
        // Moved in each frame, so a position that was merely left over from the frame before would
        // show.
        leaf.LocalMatrix().pos = {1.0f, 2.0f + float(i), 3.0f};
        s.Frame();
        EXPECT_EQ(s.Alpha(), aIn[i].m_u8Alpha);
        EXPECT_TRUE(Same(s.m_Node.LocalMatrix().pos, CVector3(1.0f, 2.0f + float(i), 3.0f)));
        EXPECT_EQ(!s.m_Particles.IsHidden(), aIn[i].m_bFollows);
        EXPECT_EQ((s.m_Ball.m_u8State & CKFireBallNodeFx::eFollow) != 0, aIn[i].m_bFollows);
        if (i == 2)
        {
            // The entity appears at the origin, as the emitter has not been moved to the ball yet
            // when it is switched on.
            EXPECT_EQ(s.m_Host.TakeCalls(), (std::vector<std::string>{"has settings go", "vfx Spark", "components",
                                                                         "spawn 1 at 0 0 0 dir 0 0 1", "activate 1"}));
        }
    }
    // Following starts a frame after full alpha: the position of frame 3 only.
    EXPECT_TRUE(Same(s.m_Particles.LocalMatrix().pos, CVector3(1.0f, 5.0f, 3.0f)));

    // A caller that does not hold the reservation cannot start the fade-out, so the next frame
    // still shows 255.
    s.m_Ball.StartFadeOff(&s.m_Other);
    s.Frame();
    EXPECT_EQ(s.Alpha(), 255);
    s.m_Ball.StartFadeOff(&s.m_Owner);
    s.Frame();
    EXPECT_EQ(s.Alpha(), 127);
    // Following ends with the first frame of the fade-out, although the ball itself is still
    // visible.
    EXPECT_FALSE(s.m_Ball.m_u8State & CKFireBallNodeFx::eFollow);
    s.Frame();  // 127 - 127.5 < 0: stopped
    EXPECT_EQ(s.Alpha(), 0);
    // The ball has stopped but still belongs to its owner, who has to give it up before it counts
    // as free.
    EXPECT_EQ(s.m_Ball.m_u8State, IKFx::eStateReserved | IKFx::eStateStopped);
    EXPECT_TRUE(s.m_Node.IsHidden());
    EXPECT_TRUE(s.m_Particles.IsHidden());
    EXPECT_EQ(s.m_Host.TakeCalls(), (std::vector<std::string>{"deactivate 1"}));
    // The stop lets go of the leaf, so the leaf can be destroyed afterwards.
    EXPECT_EQ(s.m_Ball.m_pLeaf, nullptr);
    leaf.Destroy();
}

// Replaces the ball's own emitter with an impulse emitter of the service, fired in each frame in
// which the ball follows. The hot spot supplies the position: the carrier at height i plus the
// offset of 1 gives i + 1.
TEST(CKFireBallNodeFxTest, InImpulseModeTheServiceEmitterFiresAtTheHotSpotOnlyWhileFollowing)
{
    struct SRow
    {
        uint32_t m_u32Index;
        bool m_bFires;
    };
    // Past the service's impulse emitters (one) nothing fires: 0xFFFFFFFF reads as -1.
    for (SRow const& row : {SRow{50, true}, SRow{51, false}, SRow{0xFFFFFFFF, false}})
    {
        SCOPED_TRACE(row.m_u32Index);
        SFireBall s;
        CParticlesNodeFx impulse;
        s.m_Fx.m_u32ImpulseEmitterCount = 1;
        // Zeroed memory, so the fired flag starts at 0 without being set.
        s.m_Fx.m_pImpulseEmitters = static_cast<CKSrvFx::CImpulseEmitter*>(std::calloc(1, sizeof(CKSrvFx::CImpulseEmitter)));
        s.m_Fx.m_pImpulseEmitters[0].m_pEmitter = &impulse;
        // Index 50 is the service's entry 0, the one that exists; 51 would be entry 1, past the
        // count of one.
        s.m_Ball.m_u32ImpulseIndex = row.m_u32Index;
        // Set before the start, which changes the service bits but keeps this option.
        s.m_Ball.m_u8State |= CKFireBallNodeFx::eImpulseMode;
        CNode carrier;
        carrier.LocalMatrix().pos = {4.0f, 0.0f, 0.0f};
        carrier.UpdateSceneGraph(true);
        CSGHotSpot spot;
        spot.m_pNode = &carrier;
        spot.m_v3Offset = CVector3(0.0f, 1.0f, 0.0f);
        s.Start();
        s.m_Ball.SetHotSpot(&spot, &s.m_Owner);
        // Frames 0-2 fade in (full at the end of frame 2), 3-4 follow,
        // the fade-out's first frame still places before it ends the following.
        std::vector<bool> const abFired = {false, false, false, true, true, true, false};
        for (size_t i = 0; i < abFired.size(); ++i)
        {
            SCOPED_TRACE(i);
            if (i == 5)
            {
                // Called before the update of frame 5. That frame still fires, then clears the
                // following, so frame 6 is the first without a shot.
                s.m_Ball.StartFadeOff(&s.m_Owner);
            }
            carrier.LocalMatrix().pos = {4.0f, float(i), 0.0f};
            carrier.UpdateSceneGraph(true);
            // Updates the ball alone, so that the fired flag can be read before the service clears
            // it at the end of the loop.
            s.m_Ball.UpdateFx(&s.m_Clock);
            EXPECT_TRUE(Same(s.m_Node.LocalMatrix().pos, CVector3(4.0f, float(i) + 1.0f, 0.0f)));
            bool const bFired = s.m_Fx.m_pImpulseEmitters[0].m_u8Fired != 0;
            EXPECT_EQ(bFired, row.m_bFires && abFired[i]);
            if (bFired)
            {
                EXPECT_TRUE(Same(impulse.LocalMatrix().pos, CVector3(4.0f, float(i) + 1.0f, 0.0f)));
                EXPECT_TRUE(impulse.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
            }
            s.m_Fx.Update(&s.m_Clock);
        }
        // The ball's own emitter is never shown in impulse mode.
        EXPECT_TRUE(s.m_Particles.IsHidden());
        s.m_Ball.StopFx();
        carrier.Destroy();
    }
}

// Covers both ways a ball can lack its node: the start leaves it free, and one forced into the
// running state is stopped by its first update.
TEST(CKFireBallNodeFxTest, WithoutANodeItDoesNotStartAndItsUpdateStopsIt)
{
    SFireBall s;
    s.m_Ball.m_u8State = IKFx::c_u8Free;
    s.m_Ball.StartFx();
    EXPECT_EQ(s.m_Ball.m_u8State, IKFx::c_u8Free);
    // State 0 is running without a reservation, so the stop that follows makes the ball free at
    // once.
    s.m_Ball.m_u8State = 0;
    s.m_Ball.UpdateFx(&s.m_Clock);
    EXPECT_TRUE(s.m_Ball.IsFree());
}

namespace
{
// A debris launcher that records every projectile fired.
class CDebrisLauncher : public kprojectiles::CTestProjectileType
{
public:
    // What one call to FireFrom was given, kept in firing order.
    struct SShot
    {
        CVector3 m_vFrom, m_vDirection;
        float m_fSpeed;
    };
    // Debris are fired without an owner and without a matrix; both are checked on each shot.
    void FireFrom(CVector3 const& a_vFrom, CVector3 const& a_vDirection, float a_fSpeed, IKSerializable* a_pOwner,
                  CMatrix34* a_pMatrix) override
    {
        EXPECT_EQ(a_pOwner, nullptr);
        EXPECT_EQ(a_pMatrix, nullptr);
        m_Shots.push_back({a_vFrom, a_vDirection, a_fSpeed});
    }
    std::vector<SShot> m_Shots;
};

struct SExplosion : SBlastWorld
{
    SExplosion()
    {
        // The blast ends once its radius is greater than 4.0 - 0.5 = 3.5.
        m_Data.m_fRadiusMargin = 0.5f;
        // 2.0 × 0.125 s closes a quarter of the remaining distance to the largest radius in each
        // frame.
        m_Data.m_fGrowthRate = 2.0f;
        m_Data.m_fHalfAngle = 0.75f;
        m_Data.m_fLargestRadius = 4.0f;
        m_Data.m_fDebrisSpeed = 10.0f;
        m_Data.m_fDebrisJitter = 3.0f;
        m_Blast.m_apEmitters[0] = &Emitter(m_aParticles[0]);
        m_Blast.m_apEmitters[1] = &Emitter(m_aParticles[1]);
    }
    // Stops the blast while the collision service of the base fixture still exists, so that its
    // sphere can go back to the pool.
    ~SExplosion() { m_Blast.StopFx(); }
    // Position and bounding values are set between the reservation and the launch, as the launch
    // builds the sphere from them. The setters need the owner of the reservation, so they cannot
    // come first.
    void Launch(CVector3 const& a_vAt, IKSerializable* a_pBoundingOwner)
    {
        Reserve(m_Blast, &m_Data);
        m_Blast.SetEffectPosition(a_vAt, &m_Owner);
        m_Blast.SetBoundingOwner(a_pBoundingOwner, &m_Owner);
        m_Blast.SetBoundingOwnerType(2, &m_Owner);
        m_Blast.SetBoundingPropertiesFlags(584, &m_Owner);
        // Keeps the log free of calls made before the launch.
        m_Host.TakeCalls();
        m_Blast.LaunchExplosion(&m_Owner);
    }

    CKExplosionFxData m_Data;
    CKExplosionNodeFx m_Blast;
    CParticlesNodeFx m_aParticles[2];
    CBlastOwner m_Target;
};
}  // namespace

// Repeats the random draws of the launch to predict each shot, then follows the sphere from its
// set-up through its growth to its return. The order and number of draws matter: one more or one
// fewer in the effect would shift the shots after it.
TEST(CKExplosionNodeFxTest, DebrisFlyAlongTheConeAndRaiseTheBlastWhoseSphereGrowsThere)
{
    SExplosion s;
    CDebrisLauncher launcher;
    s.m_Blast.m_pDebrisLauncher = &launcher;
    s.m_Data.m_u32DebrisCount = 3;
    // The expected shots from the same draws: r for the cone angle, a new r
    // for the turn about y, whose value also sets the speed's jitter.
    std::srand(133);
    std::vector<CDebrisLauncher::SShot> expected;
    CVector3 vAt(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 3; ++i)
    {
        // The low 16 bits of a draw, scaled to between 0 and the half angle of 0.75.
        float const fA = 0.75f * float(KRand() & 0xFFFF) / 65535.0f;
        // Drawn once and used twice, for the turn about y and for the speed below.
        float const fR = float(KRand() & 0xFFFF);
        float const fB = 6.28318530718f * fR / 65535.0f;
        // The position rises before each shot, so the first leaves from y = 2.1 and the third from
        // 2.3.
        vAt.y += 0.1f;
        // The angle from the cone is measured from the y axis. The speed runs from 10 + 3 = 13 at
        // a draw of 0 down to about 10 - 3 = 7 at 65535.
        expected.push_back({vAt, {std::sin(fB) * std::sin(fA), std::cos(fA), std::cos(fB) * std::sin(fA)},
                            10.0f + 3.0f * (1.0f - fR * 3.0518044e-05f)});
    }
    // Back to the same seed, so that the launch sees the draws used above.
    std::srand(133);
    s.Launch(CVector3(1.0f, 2.0f, 3.0f), &s.m_Target);
    // Has to stop the test on a wrong count, as the loop below indexes three shots.
    ASSERT_EQ(launcher.m_Shots.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(launcher.m_Shots[i].m_vFrom, expected[i].m_vFrom));
        EXPECT_TRUE(Same(launcher.m_Shots[i].m_vDirection, expected[i].m_vDirection));
        EXPECT_NEAR(launcher.m_Shots[i].m_fSpeed, expected[i].m_fSpeed, 1e-5f);
    }
    // The three steps of 0.1 stay in the effect's own position: 2.0 + 0.3.
    CVector3 const vRaised(1.0f, 2.3f, 3.0f);
    EXPECT_TRUE(Same(s.m_Blast.GetEffectPosition(), vRaised));

    // The pool sphere, set up at the launch position under the common root.
    CKDynamicBoundingSphere* pVolume = s.m_Blast.m_Sphere.m_pVolume;
    ASSERT_NE(pVolume, nullptr);
    EXPECT_EQ(s.m_Collision.m_ui8ProjectilesInUse, 1);
    EXPECT_EQ(pVolume->m_fRadius, 0.1f);
    EXPECT_EQ(pVolume->m_ui8BVFlags & 0x2C, 0x2C);
    EXPECT_EQ(pVolume->m_pOwner, &s.m_Target);
    EXPECT_EQ(pVolume->m_ui8BVType, 2);
    EXPECT_EQ(pVolume->m_ui16BVProperties, 584);
    EXPECT_EQ(pVolume->m_pParent, &s.m_Root);
    // Still the launch height of 2.0: the sphere does not share the rise caused by the debris
    // until the first update.
    EXPECT_TRUE(Same(pVolume->m_v3CurrentPosition, CVector3(1.0f, 2.0f, 3.0f)));
    // Growth: r += (largest - r) × rate × dt, the sphere at the raised position.
    float fRadius = 0.1f;
    for (int i = 0; i < 3; ++i)
    {
        s.m_Blast.UpdateFx(&s.m_Clock);
        // From 0.1 this gives 0.1 + 3.9 × 0.25 = 1.075, then 1.80625 and then about 2.355. The
        // growth slows down as the largest radius comes near.
        fRadius += (4.0f - fRadius) * 2.0f * c_fFrame;
        EXPECT_FLOAT_EQ(s.m_Blast.m_fRadius, fRadius);
        EXPECT_FLOAT_EQ(pVolume->m_fRadius, fRadius);
        EXPECT_TRUE(Same(pVolume->LocalMatrix().pos, vRaised));
    }
    // Past largest - margin it stops: free, the volume back, the node still shown.
    for (int i = 0; i < 20 && !s.m_Blast.IsFree(); ++i)
    {
        // The limit of 20 turns a blast that never stops into a failed check instead of an endless
        // loop. With these values the threshold of 3.5 is passed in the eighth update.
        s.m_Blast.UpdateFx(&s.m_Clock);
    }
    // Though it was reserved, the explosion is free as soon as it stops; its owner does not have
    // to give it back. The shock wave differs in this.
    EXPECT_TRUE(s.m_Blast.IsFree());
    EXPECT_GT(s.m_Blast.m_fRadius, 3.5f);
    EXPECT_EQ(s.m_Blast.m_Sphere.m_pVolume, nullptr);
    EXPECT_EQ(pVolume->m_pParent, nullptr);
    EXPECT_EQ(pVolume->m_ui8BVFlags & (CKSrvCollision::c_u8FlagProjectileInUse | 4), 0);
    EXPECT_FALSE(s.m_Node.IsHidden());
    // The count of spheres in use falls only in this pass; returning a sphere clears its flag but
    // leaves the count alone.
    s.m_Collision.FindProjectilesCollisions();
    EXPECT_EQ(s.m_Collision.m_ui8ProjectilesInUse, 0);
}

// With a margin of 0 the threshold equals the largest radius. The radius is capped there and never
// gets beyond it, so the blast runs until its owner releases it.
TEST(CKExplosionNodeFxTest, AZeroMarginNeverStopsAndAnEmptyPoolGivesNoSphere)
{
    SExplosion s;
    s.m_Data.m_fRadiusMargin = 0.0f;
    s.m_Data.m_fGrowthRate = 16.0f;  // twice the way each frame: capped at the largest radius
    // Takes sphere after sphere until the pool gives null, so the launch below finds none left and
    // has to go on without one.
    while (s.m_Collision.GetProjectile())
    {
    }
    s.Launch(CVector3(), &s.m_Target);
    EXPECT_EQ(s.m_Blast.m_Sphere.m_pVolume, nullptr);
    for (int i = 0; i < 200; ++i)
    {
        s.m_Blast.UpdateFx(&s.m_Clock);
    }
    EXPECT_EQ(s.m_Blast.m_fRadius, 4.0f);
    // The mask drops the blast's own option bits, so that the reservation can be compared alone.
    EXPECT_EQ(s.m_Blast.m_u8State & IKFx::c_u8ServiceBits, IKFx::eStateReserved);
    s.m_Blast.ReleaseFx(&s.m_Owner);
    EXPECT_TRUE(s.m_Blast.IsFree());
}

// Checks what a launch sets off at once: both emitters, the first sound and the vibration. It then
// repeats the launch in impulse mode, where emitters of the service are fired in place of the
// blast's own.
TEST(CKExplosionNodeFxTest, TheLaunchFiresTheEmittersPlaysSoundZeroAndStartsTheVibration)
{
    SExplosion s;
    CKSound sound;
    // A looping sound, to show that the launch replaces the flags: afterwards overlap is the only
    // one set.
    sound.SetFlags(CKSound::eFlagLoop);
    CKSoundDictionaryID sounds;
    sounds.m_ppSounds = new CKSound*[1]{&sound};
    sounds.m_u32Count = 1;
    CKVibrationData vibration;
    s.m_Data.m_pSounds = &sounds;
    s.m_Data.m_pVibration = &vibration;
    // The option byte turns the first emitter a quarter turn about x at the start.
    s.m_Data.m_u8Options = CKExplosionFxData::c_u8OptionTurnFirst;
    // Reserved without a launch first, so that the turn can be seen as the work of the start. Up
    // goes from (0, 1, 0) to (0, 0, 1) for the first emitter and stays for the second.
    s.Reserve(s.m_Blast, &s.m_Data);
    EXPECT_TRUE(Same(s.m_aParticles[0].LocalMatrix().up, CVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Same(s.m_aParticles[1].LocalMatrix().up, CVector3(0.0f, 1.0f, 0.0f)));
    // Not the owner: nothing.
    s.m_Blast.LaunchExplosion(&s.m_Other);
    EXPECT_FALSE(s.m_Blast.m_u8State & CKExplosionNodeFx::eLaunched);
    // Unchanged flags show that the refused launch did not touch the sound either.
    EXPECT_EQ(sound.GetFlags(), uint32_t(CKSound::eFlagLoop));

    s.Launch(CVector3(5.0f, 6.0f, 7.0f), nullptr);
    EXPECT_TRUE(s.m_Blast.m_u8State & CKExplosionNodeFx::eLaunched);
    EXPECT_EQ(s.m_Blast.m_Sphere.m_pVolume, nullptr);  // no bounding owner, no sphere
    for (CParticlesNodeFx& emitter : s.m_aParticles)
    {
        EXPECT_FALSE(emitter.IsHidden());
        EXPECT_TRUE(emitter.m_ui32Flags & CParticlesNodeFx::eFlagImpulse);
        EXPECT_TRUE(Same(emitter.LocalMatrix().pos, CVector3(5.0f, 6.0f, 7.0f)));
    }
    // Each fired once (its entity made where the frame's world matrix last was).
    EXPECT_EQ(s.m_Host.TakeCalls(),
              (std::vector<std::string>{"has settings go", "vfx Spark", "components", "spawn 1 at 0 0 0 dir 0 0 1",
                                        "impulse 1", "has settings go", "vfx Spark", "components",
                                        "spawn 2 at 0 0 0 dir 0 0 1", "impulse 2"}));
    EXPECT_EQ(sound.GetFlags(), uint32_t(CKSound::eFlagOverlap));
    EXPECT_TRUE(Same(sound.m_vPosition, CVector3(5.0f, 6.0f, 7.0f)));
    // The vibration is tied to the effect itself and not to the owner of the reservation.
    EXPECT_EQ(vibration.m_pOwner, &s.m_Blast);
    // Ends the first run before the same blast is set up again in impulse mode.
    s.m_Blast.StopFx();

    // Impulse mode: the service's two impulse emitters fire at the position instead.
    CParticlesNodeFx aImpulses[2];
    s.m_Fx.m_u32ImpulseEmitterCount = 2;
    s.m_Fx.m_pImpulseEmitters = static_cast<CKSrvFx::CImpulseEmitter*>(std::calloc(2, sizeof(CKSrvFx::CImpulseEmitter)));
    s.m_Fx.m_pImpulseEmitters[0].m_pEmitter = &aImpulses[0];
    s.m_Fx.m_pImpulseEmitters[1].m_pEmitter = &aImpulses[1];
    // Crossed on purpose: the first slot names service entry 1 and the second entry 0. Both have
    // to fire at the blast's position.
    s.m_Blast.m_au32ImpulseIndices[0] = 51;
    s.m_Blast.m_au32ImpulseIndices[1] = 50;
    s.m_Blast.m_u8State |= CKExplosionNodeFx::eImpulseMode;
    // Hides the emitter and also clears the impulse flag left from the first launch.
    s.m_aParticles[0].m_ui32Flags = CSGLeaf::eFlagHidden;
    s.Launch(CVector3(-1.0f, 0.0f, 2.0f), nullptr);
    EXPECT_TRUE(s.m_aParticles[0].IsHidden());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(s.m_Fx.m_pImpulseEmitters[i].m_u8Fired, 1);
        EXPECT_TRUE(Same(aImpulses[i].LocalMatrix().pos, CVector3(-1.0f, 0.0f, 2.0f)));
    }
    sounds.Destroy();
}

namespace
{
struct SShockWave : SBlastWorld
{
    SShockWave()
    {
        // Sixteen frames of 0.125 s.
        m_Data.m_fDuration = 2.0f;
        m_Data.m_fUSpeed = 4.0f;  // 0.5 a frame
        // Keys are pairs of time and value, with time as a fraction of the duration: radius 1 at
        // 0.25 and 3 at 0.5. SetKeys takes the number of pairs, not of floats.
        float const afRadius[] = {0.0f, 1.0f, 0.5f, 3.0f};
        float const afHeight[] = {0.25f, 2.0f, 0.75f, 4.0f};
        float const afAlpha[] = {0.0f, 200.0f};
        m_Data.m_Radius.SetKeys(afRadius, 2);
        m_Data.m_Height.SetKeys(afHeight, 2);
        m_Data.m_Alpha.SetKeys(afAlpha, 1);
        // The sphere closes 4.0 × 0.125 = half of its remaining distance to radius 1 in each
        // frame: 0.1, 0.55, 0.775.
        m_Data.m_fLargestSphereRadius = 1.0f;
        m_Data.m_fSphereGrowthRate = 4.0f;
        // Called by hand, because this data is filled in here and not loaded from a level.
        m_Data.PostLoad(eSerializationLevel);
    }
    // Returns the sphere while the collision service of the base fixture is still there.
    ~SShockWave() { m_Wave.StopFx(); }
    // The same order as for the explosion: reserve, set the values as the owner, then launch.
    void Launch(IKSerializable* a_pBoundingOwner)
    {
        Reserve(m_Wave, &m_Data);
        m_Wave.SetStartPoint(CVector3(2.0f, 0.0f, -1.0f), &m_Owner);
        m_Wave.SetBoundingOwner(a_pBoundingOwner, &m_Owner);
        m_Wave.SetBoundingOwnerType(1, &m_Owner);
        m_Wave.SetBoundingPropertiesFlags(580, &m_Owner);
        m_Wave.LaunchShockWave(&m_Owner);
    }

    CKShockWaveFxData m_Data;
    CKShockWaveNodeFx m_Wave;
    CBlastOwner m_Target;
};
}  // namespace

// A curve is read at elapsed time divided by duration. At 0.75 s of 2 s that is 0.375, halfway
// between the keys at 0.25 and 0.5, so the radius is halfway from 1 to 3, which is 2. At 0.4 s it
// is 0.2, before the first key, and the last key's value 2 applies.
TEST(CKShockWaveNodeFxTest, CurvesInterpolateWithinTheirKeysAndTakeTheLastKeyOutside)
{
    CKShockWaveFxData data;
    data.m_fDuration = 2.0f;
    float const afRadius[] = {0.25f, 1.0f, 0.5f, 3.0f, 0.75f, 2.0f};
    data.m_Radius.SetKeys(afRadius, 3);
    float const afHeight[] = {0.5f, 8.0f};
    // One pair, at 0.5 with the value 8.
    data.m_Height.SetKeys(afHeight, 1);
    data.m_Alpha.SetKeys(afHeight, 1);
    // Both multipliers are set from the beginning, yet the rows below expect plain curve values,
    // as no flag bit is set yet.
    data.m_fRadiusMultiplier = 10.0f;
    data.m_fHeightMultiplier = 100.0f;
    struct SRow
    {
        float m_fElapsed, m_fRadius;
    };
    // x = elapsed / duration: before the first key and from the last on, the last key's value.
    SRow const aRows[] = {{0.0f, 2.0f}, {0.4f, 2.0f}, {0.5f, 1.0f}, {0.75f, 2.0f}, {1.25f, 2.5f},
                          {1.5f, 2.0f}, {1.9f, 2.0f}, {4.0f, 2.0f}};
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_fElapsed);
        EXPECT_FLOAT_EQ(data.GetScaleRay(row.m_fElapsed), row.m_fRadius);
        // One key: constant, whatever the time.
        EXPECT_EQ(data.GetScaleHeight(row.m_fElapsed), 8.0f);
        EXPECT_EQ(data.GetScaleAlpha(row.m_fElapsed), 8.0f);
    }
    // The multipliers apply only with their flag bits (2: height, 4: radius).
    data.m_u8Flags = CKShockWaveFxData::c_u8FlagHeightMultiplier;
    // 8 × 100; the radius next to it stays unscaled because its own bit is clear.
    EXPECT_EQ(data.GetScaleHeight(0.0f), 800.0f);
    EXPECT_EQ(data.GetScaleRay(0.5f), 1.0f);
    // Assigned and not added, so the height goes back to its plain value.
    data.m_u8Flags = CKShockWaveFxData::c_u8FlagRadiusMultiplier;
    EXPECT_EQ(data.GetScaleHeight(0.0f), 8.0f);
    EXPECT_EQ(data.GetScaleRay(0.5f), 10.0f);
    EXPECT_EQ(data.GetScaleAlpha(0.0f), 8.0f);
}

// Runs one wave through its whole life. Unlike the explosion it ends by time and not by the size
// of its sphere, and it stays reserved after the stop.
TEST(CKShockWaveNodeFxTest, ALaunchedWaveGrowsFadesAndScrollsUntilItsDurationThenKeepsItsReservation)
{
    SShockWave s;
    // PostLoad prepares the first geometry through the node, so the node has to be set before it.
    s.m_Wave.m_pNode = &s.m_Node;
    EXPECT_EQ(s.m_Wave.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(s.m_Geometry.m_ui32RenderingFlags & 0x3F, 0x2Fu);
    s.m_Node.m_ui32Flags |= CSGLeaf::eFlagHidden;
    s.Reserve(s.m_Wave, &s.m_Data);
    EXPECT_TRUE(s.m_Node.IsHidden());  // shown only at launch
    // Reserving and starting are not enough: until the launch an update moves neither time nor
    // texture.
    s.m_Wave.UpdateFx(&s.m_Clock);     // not launched: nothing
    EXPECT_EQ(s.m_Texture.pos.x, 0.0f);
    s.Launch(&s.m_Target);
    EXPECT_FALSE(s.m_Node.IsHidden());
    CKDynamicBoundingSphere* pVolume = s.m_Wave.m_Sphere.m_pVolume;
    ASSERT_NE(pVolume, nullptr);
    // The wave keeps its own copy of the sphere's radius, and the two have to stay equal in each
    // frame.
    EXPECT_EQ(s.m_Wave.m_fSphereRadius, 0.1f);
    EXPECT_EQ(pVolume->m_fRadius, 0.1f);
    EXPECT_EQ(pVolume->m_ui8BVFlags & 0x2C, 0x2C);
    EXPECT_EQ(pVolume->m_pOwner, &s.m_Target);
    EXPECT_EQ(pVolume->m_ui8BVType, 1);
    EXPECT_EQ(pVolume->m_ui16BVProperties, 580);
    EXPECT_EQ(pVolume->m_pParent, &s.m_Root);
    EXPECT_TRUE(Same(pVolume->m_v3PreviousPosition, CVector3(2.0f, 0.0f, -1.0f)));
    float fSphere = 0.1f;
    // Sixteen frames of 0.125 s make the 2 s: the sixteenth stops it.
    for (int i = 1; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        s.m_Wave.UpdateFx(&s.m_Clock);
        float const fElapsed = float(i) * c_fFrame;
        // In frame 4, for example, 0.5 s is a quarter of the duration, and halfway between the
        // keys at 0 and 0.5 the radius is 2.
        float const fRadius = s.m_Data.GetScaleRay(fElapsed);
        LwMatrix const& m = s.m_Node.LocalMatrix();
        EXPECT_FLOAT_EQ(m.right.x, fRadius);
        // The first three frames lie before the first height key at 0.25 and so take the last
        // value, 4. The fourth lands on that key and drops to 2.
        EXPECT_FLOAT_EQ(m.up.y, s.m_Data.GetScaleHeight(fElapsed));
        EXPECT_FLOAT_EQ(m.at.z, fRadius);
        EXPECT_TRUE(Same(m.pos, CVector3(2.0f, 0.0f, -1.0f)));
        EXPECT_EQ(s.Alpha(), 200);
        // The scroll simply adds up, reaching 7.5 in frame 15, where the fire ball would have gone
        // back to 0.
        EXPECT_EQ(s.m_Texture.pos.x, 0.5f * float(i));  // no wrap
        fSphere = std::min(1.0f, fSphere + (1.0f - fSphere) * 4.0f * c_fFrame);
        EXPECT_FLOAT_EQ(pVolume->m_fRadius, fSphere);
        EXPECT_FLOAT_EQ(s.m_Wave.m_fSphereRadius, fSphere);
    }
    s.m_Wave.UpdateFx(&s.m_Clock);
    // The duration has been reached: the wave is stopped, but its owner still holds it.
    EXPECT_EQ(s.m_Wave.m_u8State & IKFx::c_u8ServiceBits, IKFx::eStateReserved | IKFx::eStateStopped);
    EXPECT_TRUE(s.m_Node.IsHidden());
    EXPECT_EQ(s.m_Wave.m_Sphere.m_pVolume, nullptr);
    EXPECT_EQ(pVolume->m_pParent, nullptr);
    s.m_Collision.FindProjectilesCollisions();
    EXPECT_EQ(s.m_Collision.m_ui8ProjectilesInUse, 0);
}

// The override is written into the data at launch, not kept inside the wave, so the data object is
// changed for whoever else uses it. The first update is at 0.0625 of the duration, before the
// second key: the radius curve gives 1.25 there, and times 3 that is 3.75.
TEST(CKShockWaveNodeFxTest, ARadiusOverrideSetsTheRadiusMultiplierAndItsBit)
{
    SShockWave s;
    s.m_Wave.m_bRadiusOverride = true;
    s.m_Wave.m_fRadiusOverride = 3.0f;
    s.Launch(nullptr);
    EXPECT_EQ(s.m_Data.m_fRadiusMultiplier, 3.0f);
    EXPECT_EQ(s.m_Data.m_u8Flags, CKShockWaveFxData::c_u8FlagRadiusMultiplier);
    EXPECT_EQ(s.m_Wave.m_Sphere.m_pVolume, nullptr);  // no bounding owner
    s.m_Wave.UpdateFx(&s.m_Clock);
    EXPECT_FLOAT_EQ(s.m_Node.LocalMatrix().right.x, 3.0f * s.m_Data.m_Radius.ValueAt(c_fFrame / 2.0f));
}

namespace
{
// Returns the bytes of a level save; a result other than 1 from Save counts as a failed write.
kwn::Bytes Saved(IKSerializable& a_Object)
{
    return kgl::FxWrite([&](IKFile* f) { return a_Object.Save(f, eSerializationLevel) == 1; });
}

// Adds a result of its own to that of Load: -2 when loading succeeded but left bytes unread.
// Without it, a Load that skipped the last fields could pass.
int Loaded(IKSerializable& a_Object, kwn::Bytes const& a_Bytes)
{
    return kgl::FxRead(a_Bytes, [&](IKFile* f) {
        int const iResult = a_Object.Load(f, eSerializationLevel);
        return iResult == 1 && KFileBytesLeft(f) != 0 ? -2 : iResult;  // all read
    });
}
}  // namespace

// Saves each object, loads the bytes into a second one and saves that again. Equal bytes cover the
// fields not compared one by one, and the single checks make sure the values came back in the
// right fields.
TEST(CKBlastFxTest, DataAndFireBallNodeRecordsRoundTrip)
{
    SBlastWorld w;
    CKFireBallFxData ball, ballBack;
    // Each field gets a value of its own, so that two fields read in the wrong order show up.
    ball.m_u8Variant = 2;
    ball.m_fVSpeed = 1.5f;
    ball.m_fUSpeed = -0.5f;
    ball.m_fXZScale = 2.0f;
    ball.m_fYScale = 3.0f;
    ball.m_fFadeInSpeed = 400.0f;
    ball.m_fFadeOutSpeed = 600.0f;
    kwn::Bytes const ballBytes = Saved(ball);
    ASSERT_EQ(Loaded(ballBack, ballBytes), 1);
    EXPECT_EQ(ballBack.m_u8Variant, 2);
    EXPECT_EQ(Saved(ballBack), ballBytes);
    EXPECT_EQ(ballBack.m_fVSpeed, 1.5f);
    EXPECT_EQ(ballBack.m_fFadeOutSpeed, 600.0f);

    // The node: node, emitter, impulse index and options as raw references.
    CParticlesNodeFx emitter;
    CKFireBallNodeFx node, nodeBack;
    node.m_pNode = &w.m_Node;
    node.m_pEmitter = &emitter;
    node.m_u32ImpulseIndex = 0xFFFFFFFF;
    // The option and the free bit share the state byte; both are present after the load.
    node.m_u8State = CKFireBallNodeFx::eImpulseMode | IKFx::c_u8Free;
    kwn::Bytes const nodeBytes = Saved(node);
    ASSERT_EQ(Loaded(nodeBack, nodeBytes), 1);
    EXPECT_EQ(nodeBack.m_pNode, &w.m_Node);
    EXPECT_EQ(nodeBack.m_pEmitter, &emitter);
    EXPECT_EQ(nodeBack.m_u32ImpulseIndex, 0xFFFFFFFFu);
    EXPECT_EQ(nodeBack.m_u8State, CKFireBallNodeFx::eImpulseMode | IKFx::c_u8Free);
    EXPECT_EQ(Saved(nodeBack), nodeBytes);
    // After loading: additive blending on the first geometry (of a blending material), no leaf.
    w.m_Material.m_ui32Flags |= CMaterial::eFlagBlending;
    // A leftover pointer, set so that PostLoad has something to clear.
    nodeBack.m_pLeaf = &w.m_Node;
    EXPECT_EQ(nodeBack.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(w.m_Geometry.GetBlendMode(), CMaterial::eBlendAdditive);
    EXPECT_EQ(nodeBack.m_pLeaf, nullptr);
    // An emitter reference of another kind fails the node.
    CKFireBallNodeFx wrong;
    wrong.m_pNode = &w.m_Node;
    // The pointer is only written as a reference and never used as an emitter. It lets the file
    // name an object that is not one.
    wrong.m_pEmitter = reinterpret_cast<CParticlesNodeFx*>(static_cast<IKSerializable*>(&w.m_Owner));
    EXPECT_EQ(Loaded(nodeBack, Saved(wrong)), 0);
    // nodeBack held a valid emitter from the load above; the failed load must not leave it in
    // place.
    EXPECT_EQ(nodeBack.m_pEmitter, nullptr);

    CKSoundDictionaryID sounds;
    CKVibrationData vibration;
    CKExplosionFxData blast, blastBack;
    blast.m_fRadiusMargin = 0.25f;
    blast.m_fGrowthRate = 3.0f;
    blast.m_fHalfAngle = 0.5f;
    blast.m_fLargestRadius = 6.0f;
    blast.m_u32DebrisCount = 7;
    blast.m_fDebrisSpeed = 12.0f;
    blast.m_fDebrisJitter = 2.0f;
    blast.m_pSounds = &sounds;
    blast.m_pVibration = &vibration;
    kwn::Bytes const blastBytes = Saved(blast);
    ASSERT_EQ(Loaded(blastBack, blastBytes), 1);
    EXPECT_EQ(Saved(blastBack), blastBytes);
    EXPECT_EQ(blastBack.m_u32DebrisCount, 7u);
    EXPECT_EQ(blastBack.m_pSounds, &sounds);
    EXPECT_EQ(blastBack.m_pVibration, &vibration);
    EXPECT_EQ(blastBack.m_fLargestRadius, 6.0f);

    CKShockWaveFxData wave, waveBack;
    wave.m_fDuration = 1.5f;
    wave.m_fUSpeed = 0.25f;
    float const afKeys[] = {0.0f, 1.0f, 0.5f, 2.0f, 1.0f, 0.5f};
    // The three curves share one array but have different lengths, so a count read for the wrong
    // curve shows up. Alpha starts one pair further on and has the single key 2 at 0.5.
    wave.m_Radius.SetKeys(afKeys, 3);
    wave.m_Height.SetKeys(afKeys, 2);
    wave.m_Alpha.SetKeys(afKeys + 2, 1);
    wave.m_u8Flags = 6;
    wave.m_fLargestSphereRadius = 5.0f;
    wave.m_fSphereGrowthRate = 1.5f;
    kwn::Bytes const waveBytes = Saved(wave);
    ASSERT_EQ(Loaded(waveBack, waveBytes), 1);
    EXPECT_EQ(Saved(waveBack), waveBytes);
    EXPECT_EQ(waveBack.m_Radius.m_u32Count, 3u);
    // With a single key the value is the same at any time, also before the key's own time.
    EXPECT_EQ(waveBack.m_Alpha.ValueAt(0.0f), 2.0f);
    EXPECT_EQ(waveBack.m_u8Flags, 6);
    EXPECT_EQ(waveBack.m_fSphereGrowthRate, 1.5f);
}

// Overwrites one key count at a time in a valid record. A curve needs at least one key, and its
// count must fit what is left of the file.
TEST(CKBlastFxTest, AShockWaveCurveWithoutKeysOrBeyondTheFileFailsItsData)
{
    CKTestWorld w;
    CKShockWaveFxData wave;
    wave.m_fDuration = 1.0f;
    float const afKey[] = {0.0f, 1.0f};
    wave.m_Radius.SetKeys(afKey, 1);
    wave.m_Height.SetKeys(afKey, 1);
    wave.m_Alpha.SetKeys(afKey, 1);
    kwn::Bytes const good = Saved(wave);
    // 14 bytes come before the radius count. Each curve here takes 4 bytes for its count and 8 for
    // its one key, so the height count is at 26 and the alpha count at 38.
    size_t const uRadiusCount = 4 + 1 + 1 + 8;  // header, duration and u speed
    struct SRow
    {
        char const* m_szCase;
        size_t m_uAt;  // of the count to replace
        uint32_t m_u32Count;
    };
    SRow const aRows[] = {{"radius 0", uRadiusCount, 0},
                          {"height 0", uRadiusCount + 12, 0},
                          {"alpha 0", uRadiusCount + 24, 0},
                          {"radius all ones", uRadiusCount, 0xFFFFFFFF},
                          {"alpha past the end", uRadiusCount + 24, 2}};
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_szCase);
        kwn::Bytes bytes = good;
        // Copied as bytes because none of these offsets is a multiple of four. The length of the
        // record stays the same.
        std::memcpy(&bytes[row.m_uAt], &row.m_u32Count, 4);
        CKShockWaveFxData back;
        EXPECT_EQ(Loaded(back, bytes), 0);
        // Curves read before the bad one are emptied too: a wrong alpha count also removes the
        // radius and height keys.
        EXPECT_EQ(back.m_Radius.m_u32Count + back.m_Height.m_u32Count + back.m_Alpha.m_u32Count, 0u);
        EXPECT_EQ(back.m_Radius.m_pfKeys, nullptr);
    }
    CKShockWaveFxData back;
    // The untouched record loads, so the failures above come from the changed counts.
    EXPECT_EQ(Loaded(back, good), 1);
}

// Effects keep their option bits in the same byte as the service's state. Listing, starting and
// stopping may change only the service's part, and the test for a free effect has to ignore the
// options.
TEST(CKBlastFxTest, ThePoolsKeepTheKindsOptionsAndHandTheirEffectsOutWhenFree)
{
    SBlastWorld w;
    CKFireBallNodeFx ball;
    ball.m_pNode = &w.m_Node;
    // Options without the free bit, so that the bit found after PostLoad must have been set there.
    ball.m_u8State = CKFireBallNodeFx::eImpulseMode | CKFireBallNodeFx::eOnHotSpot;  // as loaded
    CKExplosionNodeFx blast;
    blast.m_u8State = CKExplosionNodeFx::eImpulseMode;
    auto& rPools = w.m_Fx;
    rPools.m_u8MappingCount = 2;
    // Zeroed, so the pool variants below are 0 and match the default variant of the two data
    // objects.
    rPools.m_pMapping = static_cast<CKSrvFx::CMappingindex*>(std::calloc(2, sizeof(CKSrvFx::CMappingindex)));
    IKFx* apFx[2] = {&ball, &blast};
    unsigned const auIdents[2] = {CKFireBallNodeFx::c_uIdent, CKExplosionNodeFx::c_uIdent};
    for (int i = 0; i < 2; ++i)
    {
        CKSrvFx::CMappingindex& rEntry = rPools.m_pMapping[i];
        rEntry.m_u32Ident = auIdents[i];
        rEntry.m_u8PoolCount = 1;
        rEntry.m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
        rEntry.m_pPools[0].m_u8Count = 1;
        rEntry.m_pPools[0].m_ppInstances = static_cast<IKFx**>(std::calloc(1, sizeof(IKFx*)));
        rEntry.m_pPools[0].m_ppInstances[0] = apFx[i];
    }
    // Builds the pooled list from the hand-made table and adds the free bit to both effects.
    ASSERT_EQ(rPools.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(ball.m_u8State, CKFireBallNodeFx::eImpulseMode | CKFireBallNodeFx::eOnHotSpot | IKFx::c_u8Free);
    EXPECT_EQ(blast.m_u8State, CKExplosionNodeFx::eImpulseMode | IKFx::c_u8Free);
    CKFireBallFxData ballData;
    CKExplosionFxData blastData;
    EXPECT_EQ(rPools.StartReservedEffect(&ballData, &w.m_Owner), &ball);
    EXPECT_EQ(rPools.StartReservedEffect(&blastData, &w.m_Owner), &blast);
    EXPECT_TRUE(ball.m_u8State & CKFireBallNodeFx::eImpulseMode);
    EXPECT_EQ(blast.m_u8State, CKExplosionNodeFx::eImpulseMode | IKFx::eStateReserved);
    // Stopped by themselves, with their options still set: free again, and no longer updated.
    blast.StopFx();
    EXPECT_TRUE(blast.IsFree());
    EXPECT_TRUE(blast.m_u8State & CKExplosionNodeFx::eImpulseMode);
    // Handed out a second time, which shows that the option bit does not make the blast look busy.
    EXPECT_EQ(rPools.StartEffect(&blastData, &w.m_Owner), &blast);
    rPools.Stop();
    // The ball was still reserved; stopping the service ends that without asking its owner.
    EXPECT_TRUE(ball.IsFree());
    EXPECT_TRUE(blast.IsFree());
    EXPECT_TRUE(ball.m_u8State & CKFireBallNodeFx::eImpulseMode);
}
