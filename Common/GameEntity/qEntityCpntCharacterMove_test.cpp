// The character-move component fed by a publisher: starting, accelerating,
// braking to a stop, teleports, look-at input, the ratio and rate values, and
// its stored form at every minor.
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qEntityCpntLogic_testutil.h"

#include <cmath>
#include <map>

namespace qEntityCpntCharacterMoveTest
{
using tWorld = qCEntityLogicWorld;

// Publishers S (steering) and L (look-at), recorders I and W (idle and move
// links), then M; the probe hears M's five values.
struct qSMoveRig
{
    tWorld m_oWorld;
    qCEntityCpntCharacterMoveSettings* m_pSettings = nullptr;

    qSMoveRig()
    {
        m_oWorld.Add<qCEntityTestPublisherSettings>("S");
        m_oWorld.Add<qCEntityTestPublisherSettings>("L");
        m_oWorld.Rec("I");
        m_oWorld.Rec("W");
        // The settings are kept at hand so that a test can change them before Start; the speed
        // limits are published on activation and would miss a later change.
        m_pSettings = m_oWorld.Add<qCEntityCpntCharacterMoveSettings>("M");
        qEntityLogicPick(m_pSettings->m_oSteeringValuePicker, "S", qCEntityTestPublisher::c_iValueId);
        qEntityLogicPick(m_pSettings->m_oLookAtValuePicker, "L", qCEntityTestPublisher::c_iValueId);
        qEntityLogicPick(m_pSettings->m_oLinkToIdleState, "I");
        qEntityLogicPick(m_pSettings->m_oLinkToMoveState, "W");
        // The five ids are consecutive, from c_iMinSpeedValueId to c_iSpeedRatioValueId.
        for (int i = 263038138; i <= 263038142; ++i)
            m_oWorld.Listen("M", i);
    }
    qCEntityCpntCharacterMove& Start()
    {
        m_oWorld.Start();
        m_oWorld.On("M");
        return *Move();
    }
    qCEntityCpntCharacterMove* Move() { return m_oWorld.CpntT<qCEntityCpntCharacterMove>("M"); }
    // Publishing only changes what M's listener holds; the component acts on it at its next step.
    void Steer(qCVec3 const& a_v) { m_oWorld.CpntT<qCEntityTestPublisher>("S")->Publish(qCEntityValueUnion(a_v)); }
    void Look(qCVec3 const& a_v) { m_oWorld.CpntT<qCEntityTestPublisher>("L")->Publish(qCEntityValueUnion(a_v)); }
    void Steps(int a_iCount)
    {
        // The expected numbers in the tests rest on this step of 0.04 s: an acceleration of 5
        // under a steering of 1 adds 5 * 0.04 = 0.2 to the speed.
        for (int i = 0; i < a_iCount; ++i)
            m_oWorld.Frame(0.04f);
    }
    qCVec3 const& Position() const { return m_oWorld.m_pEntity->GetPosition(); }
    // The last value heard of each of M's ids, by its last digits.
    std::map<std::string, std::string> Last()
    {
        std::map<std::string, std::string> m;
        for (std::string const& s : tWorld::Take())
        {
            size_t const uEq = s.find('=');
            // An entry such as "M.263038141=0.5" becomes key "263038141" and value "0.5"; those of
            // the recorders are skipped. A later entry overwrites an earlier one. An id that was
            // not heard reads as an empty string, so comparing it with a number fails.
            if (s.rfind("M.", 0) == 0 && uEq != std::string::npos)
                m[s.substr(2, uEq - 2)] = s.substr(uEq + 1);
        }
        return m;
    }
};
} // namespace qEntityCpntCharacterMoveTest

using namespace qEntityCpntCharacterMoveTest;

TEST(qCEntityCpntCharacterMove, StartsAcceleratesBrakesAndStops)
{
    qSMoveRig r;
    r.m_pSettings->m_fMinMoveSpeed = 1.0f;
    // Limits of 1 and 3 make the ratio (speed - 1) / 2, and references of 2 and 6 make the blended
    // reference 2 + 4 * ratio, which keeps the expected rates short decimals.
    r.m_pSettings->m_fMaxMoveSpeed = 3.0f;
    r.m_pSettings->m_fMoveAcceleration = 5.0f;
    r.m_pSettings->m_fSlowMoveAnimSpeed = 2.0f;
    r.m_pSettings->m_fFastMoveAnimSpeed = 6.0f;
    qCEntityCpntCharacterMove& m = r.Start();
    std::map<std::string, std::string> v = r.Last();
    EXPECT_EQ(v["263038138"], "1");
    EXPECT_EQ(v["263038139"], "3");
    EXPECT_EQ(v["263038140"], "0");
    EXPECT_TRUE(r.m_oWorld.Cpnt("I")->IsActivated());

    // Zero steering never moves the entity.
    r.Steps(20);
    // The speed share stays at 0, under the default starting threshold of 0.5.
    EXPECT_FALSE(m.IsMoving());
    EXPECT_EQ(r.Position().m_fZ, 0.0f);
    EXPECT_EQ(r.Position().m_fX, 0.0f);

    // A push of 1 along +Z: the first step starts it at the minimum speed.
    r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
    r.Steps(1);
    EXPECT_TRUE(m.IsMoving());
    EXPECT_EQ(m.m_fCurSpeed, 1.0f);
    // The starting step sets the velocity but leaves the position alone; the check of z after the
    // next step depends on that.
    EXPECT_FLOAT_EQ(r.m_oWorld.m_pEntity->GetVelocity().m_fZ, 1.0f);
    EXPECT_FALSE(r.m_oWorld.Cpnt("I")->IsActivated());
    EXPECT_TRUE(r.m_oWorld.Cpnt("W")->IsActivated());
    r.Last();
    // Then 0.2 m/s more per step: 1.2 after one step, ratio 0.1, rate 1.2 / 2.4.
    r.Steps(1);
    v = r.Last();
    EXPECT_FLOAT_EQ(m.m_fCurSpeed, 1.2f);
    EXPECT_EQ(v["263038142"], "0.1");
    EXPECT_EQ(v["263038141"], "0.5");
    // One step's worth of travel after two steps with steering: the first only changed the state,
    // the second moved at the speed it had just reached.
    EXPECT_NEAR(r.Position().m_fZ, 1.2f * 0.04f, 1e-6f);
    // From 1.2, nine steps of 0.2 reach 3; the others show that the speed is held there.
    r.Steps(12);
    v = r.Last();
    // An exact comparison works because the clamp assigns the maximum itself.
    EXPECT_EQ(m.m_fCurSpeed, 3.0f);
    EXPECT_EQ(v["263038142"], "1");
    EXPECT_EQ(v["263038141"], "0.5");                            // 3 / 6
    EXPECT_EQ(r.Position().m_fX, 0.0f);

    // Reversed steering slows it to the minimum, then stops it.
    r.Steer(qCVec3(0.0f, 0.0f, -1.0f));
    // Steering straight against the travel gives a speed share of -1 and no turn, so the character
    // slows without swerving: 3 - 5 * 0.2 = 2.
    r.Steps(5);
    EXPECT_TRUE(m.IsMoving());
    EXPECT_NEAR(m.m_fCurSpeed, 2.0f, 1e-5f);
    r.Steps(4);
    EXPECT_NEAR(m.m_fCurSpeed, 1.2f, 1e-5f);
    // The push is already below the stopping threshold of -0.5, but the speed is still above the
    // minimum, so it goes on moving.
    EXPECT_TRUE(m.IsMoving());
    r.Last();
    r.Steps(1);                                                 // the minimum reached: it stops
    v = r.Last();
    EXPECT_FALSE(m.IsMoving());
    // In this step the update publishes a rate from the speed first, and the exit of StateMove
    // then publishes 1. The map keeps the later value.
    EXPECT_EQ(v["263038141"], "1");
    EXPECT_EQ(v["263038142"], "0");
    EXPECT_EQ(v["263038140"], "0");
    EXPECT_EQ(r.m_oWorld.m_pEntity->GetVelocity().GetSquareNorm(), 0.0f);
    EXPECT_TRUE(r.m_oWorld.Cpnt("I")->IsActivated());
    EXPECT_FALSE(r.m_oWorld.Cpnt("W")->IsActivated());
    // Still pushed backward, the standing character starts again the other way.
    r.Steps(1);
    EXPECT_TRUE(m.IsMoving());
    // Starting looks at the length of the push, 1, whatever its direction; the heading of (0, 0,
    // -1) is pi, and its cosine turns the minimum speed into -1 along z.
    EXPECT_FLOAT_EQ(r.m_oWorld.m_pEntity->GetVelocity().m_fZ, -1.0f);
}

TEST(qCEntityCpntCharacterMove, EdgeCases)
{
    // A case changes the settings before the component starts, then drives it and checks the
    // result.
    struct qSCase
    {
        char const* m_szName;
        std::function<void(qCEntityCpntCharacterMoveSettings&)> m_fSetUp;
        std::function<void(qSMoveRig&, qCEntityCpntCharacterMove&)> m_fCheck;
    };
    qSCase const aCases[] = {
        {"min = max publishes a ratio of 1 and uses the fast reference",
         [](qCEntityCpntCharacterMoveSettings& s) {
             // The range of speeds is 0, so the ratio cannot be divided out and the branch with
             // the fixed ratio of 1 runs.
             s.m_fMinMoveSpeed = s.m_fMaxMoveSpeed = 2.0f;
             s.m_fSlowMoveAnimSpeed = 1.0f;
             s.m_fFastMoveAnimSpeed = 4.0f;
         },
         [](qSMoveRig& r, qCEntityCpntCharacterMove&) {
             r.Steer(qCVec3(1.0f, 0.0f, 0.0f));
             // The first step starts the movement and the next two publish: the speed is held at
             // 2, and 2 / 4 gives the rate of 0.5.
             r.Steps(3);
             std::map<std::string, std::string> v = r.Last();
             EXPECT_EQ(v["263038142"], "1");
             EXPECT_EQ(v["263038141"], "0.5");
         }},
        {"a reference anim speed of 0 publishes a rate of 0, not infinity",
         [](qCEntityCpntCharacterMoveSettings& s) { s.m_fSlowMoveAnimSpeed = s.m_fFastMoveAnimSpeed = 0.0f; },
         [](qSMoveRig& r, qCEntityCpntCharacterMove&) {
             r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
             // The default limits are both 1, so the fast reference is used as it stands; being 0,
             // it takes the zero-divisor path of _PublishAnimRate.
             r.Steps(3);
             EXPECT_EQ(r.Last()["263038141"], "0");
         }},
        {"look-at (0, 0, 0) clears the static look-at, 1e-9 sets it",
         [](qCEntityCpntCharacterMoveSettings&) {},
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             // Far below the 1e-6 limit of the heading function, yet not equal to zero, so it
             // counts as a look-at along +X.
             r.Look(qCVec3(1e-9f, 0.0f, 0.0f));
             r.Steps(1);
             EXPECT_TRUE(m.m_bHasStaticLookAt);
             EXPECT_FLOAT_EQ(m.m_fStaticLookAtAngle, 1.5707964f);
             r.Look(qCVec3(0.0f, 0.0f, 0.0f));
             r.Steps(1);
             EXPECT_FALSE(m.m_bHasStaticLookAt);
             // The y of 5 has no part in the heading, which is taken from x and z.
             r.Look(qCVec3(-1.0f, 5.0f, 0.0f));                 // x < 0 with z = 0: -pi/2
             r.Steps(1);
             EXPECT_FLOAT_EQ(m.m_fStaticLookAtAngle, -1.5707964f);
         }},
        {"a standing character turns toward its look-at heading and stays put",
         [](qCEntityCpntCharacterMoveSettings&) {},
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             r.Look(qCVec3(1.0f, 0.0f, 0.0f));
             // 100 steps are 4 seconds, enough for the default turn settings to bring the angle
             // within 1e-3 of the target.
             r.Steps(100);
             EXPECT_NEAR(m.m_oCurAngle.m_fCurAngle, 1.5707964f, 1e-3f);
             EXPECT_NEAR(r.m_oWorld.m_pEntity->GetOrientation().ComputeAtXZAngle(), 1.5707964f, 1e-3f);
             EXPECT_EQ(r.Position().GetSquareNorm(), 0.0f);
         }},
        {"a teleport while moving zeroes the speed and snaps the heading",
         [](qCEntityCpntCharacterMoveSettings& s) { s.m_fMaxMoveSpeed = 4.0f; },
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
             // One step to start and four that add 0.04 each under the default acceleration of 1
             // give a speed of 1.16, so the zero after the teleport is a real change.
             r.Steps(5);
             ASSERT_GT(m.m_fCurSpeed, 1.0f);
             // The quaternion holds the sine and cosine of half the angle, so 0.5 here is a yaw of
             // 1 rad.
             r.m_oWorld.m_pEntity->Teleport(qCVec3(5.0f, 0.0f, 5.0f), qCQuaternion(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f)));
             // No step has run since the teleport: the signal handler alone has reset the speed
             // and both angles.
             EXPECT_EQ(m.m_fCurSpeed, 0.0f);
             EXPECT_NEAR(m.m_oCurAngle.m_fCurAngle, 1.0f, 1e-5f);
             EXPECT_NEAR(m.m_oCurAngle.m_fTargetAngle, 1.0f, 1e-5f);
             EXPECT_TRUE(m.IsMoving());
             r.Steps(1);                                        // clamped back to the minimum, then accelerated
             EXPECT_TRUE(m.IsMoving());
             // Starting from 0 the update reaches only 0.04, which the lower clamp lifts to 1.
             EXPECT_GE(m.m_fCurSpeed, 1.0f);
         }},
        {"a lifted entity is put back on the ground y = 0",
         [](qCEntityCpntCharacterMoveSettings& s) { s.m_bSliceVerticalRaycast = true; },
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             // With slicing on, activation has put the ticket in the waiting list of the entity's
             // context.
             EXPECT_TRUE(m.m_oGroundTicket.IsListed());
             // SetPosition is used here and not Teleport, so the height has to be put right by the
             // step itself.
             r.m_oWorld.m_pEntity->SetPosition(qCVec3(1.0f, 7.0f, 0.0f));
             // Whether or not the ticket grants a fresh look in these steps, the height is 0: the
             // forced call on entering StateStatic has already stored it.
             r.Steps(2);
             EXPECT_EQ(r.Position().m_fY, 0.0f);
             r.m_oWorld.Off("M");
             EXPECT_FALSE(m.m_oGroundTicket.IsListed());
         }},
        {"a steering or look-at that is not a number counts as none, and the character goes on",
         [](qCEntityCpntCharacterMoveSettings&) {},
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
             r.Steps(3);
             ASSERT_TRUE(m.IsMoving());
             float const fNan = std::nanf("");
             float const fInf = INFINITY;
             // Only x is bad, but the whole vector is dropped, so this step sees no push rather
             // than one along z.
             r.Steer(qCVec3(fNan, 0.0f, 1.0f));
             r.Look(qCVec3(fInf, 0.0f, 0.0f));
             r.Steps(1);
             // The infinite look-at was turned into zero, which clears the flag.
             EXPECT_FALSE(m.m_bHasStaticLookAt);
             r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
             r.Look(qCVec3(1.0f, 0.0f, 0.0f));
             r.Steps(3);
             EXPECT_TRUE(std::isfinite(m.m_fCurSpeed));
             EXPECT_TRUE(std::isfinite(m.m_oCurAngle.m_fCurAngle));
             EXPECT_TRUE(std::isfinite(r.Position().m_fX) && std::isfinite(r.Position().m_fZ));
             // Without a push the character keeps its speed of 1, so the step with bad input also
             // moves it by 0.04. That makes six moving steps in all, about 0.24.
             EXPECT_GT(r.Position().m_fZ, 0.1f);
             EXPECT_TRUE(std::isfinite(r.m_oWorld.m_pEntity->GetOrientation().m_fW));
             // A standing character ignores them the same way.
             r.Steer(qCVec3(0.0f, 0.0f, -1.0f));
             // Both limits default to 1, so the speed is at the minimum already and one backward
             // push is enough to stop.
             r.Steps(1);                                        // at the minimum speed: it stops
             ASSERT_FALSE(m.IsMoving());
             // Counted as zero, the push has length 0, below the 0.5 needed to start.
             r.Steer(qCVec3(0.0f, fNan, 0.0f));
             r.Look(qCVec3(fNan, 0.0f, 1.0f));
             r.Steps(2);
             EXPECT_FALSE(m.IsMoving());
             EXPECT_TRUE(std::isfinite(m.m_oCurAngle.m_fCurAngle));
         }},
        {"deactivation leaves the move state and stops the entity",
         [](qCEntityCpntCharacterMoveSettings&) {},
         [](qSMoveRig& r, qCEntityCpntCharacterMove& m) {
             r.Steer(qCVec3(0.0f, 0.0f, 1.0f));
             r.Steps(2);
             r.m_oWorld.Off("M");
             EXPECT_FALSE(m.IsMoving());
             // The exit of StateMove, called by the deactivation, switches off the linked move
             // component.
             EXPECT_FALSE(r.m_oWorld.Cpnt("W")->IsActivated());
             EXPECT_EQ(r.m_oWorld.m_pEntity->GetVelocity().GetSquareNorm(), 0.0f);
             // A copy is needed: Position returns a reference, and comparing that with itself
             // later would prove nothing.
             qCVec3 const p = r.Position();
             // The component is no longer connected to the step, so these frames must leave the
             // entity where it stands.
             r.Steps(3);
             EXPECT_EQ(r.Position().m_fZ, p.m_fZ);
         }},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // A new rig for each case, so that no speed, heading or setting carries over from the one
        // before.
        qSMoveRig r;
        c.m_fSetUp(*r.m_pSettings);
        qCEntityCpntCharacterMove& m = r.Start();
        // Discards the values published on activation, leaving the check with what its own steps
        // produce.
        r.Last();
        c.m_fCheck(r, m);
    }
}

TEST(qCEntityCpntCharacterMove, SteeringSplitAndHeadings)
{
    struct qSCase
    {
        // A row gives the velocity and the steering, then the two shares expected from them. In
        // the fourth, a square of 1e-6 lies under the limit of 3e-6, so the length of the steering
        // is used; in the last, (0, 3, 4) has length 5 and the speed share is 3 / 5 = 0.6.
        qCVec3 m_vVelocity, m_vSteering;
        float m_fSpeed, m_fTurn;
    } const aCases[] = {
        {{0, 0, 0}, {3, 5, 4}, 5.0f, 0.0f},                    // standing: the XZ length, no turn
        {{0, 0, 2}, {1, 0, 1}, 1.0f, -1.0f},                   // (vx sz - vz sx) / |v|
        {{0, 0, 2}, {0, 1, 0}, 0.0f, 0.0f},
        {{0.001f, 0, 0}, {1, 0, 0}, 1.0f, 0.0f},               // |v|^2 = 1e-6: counts as zero
        {{0, 3, 4}, {0, 1, 0}, 0.6f, 0.0f},                    // the speed uses the 3D direction
    };
    qSMoveRig r;
    qCEntityCpntCharacterMove& m = r.Start();
    for (auto const& c : aCases)
    {
        // The velocity is set by hand and ApplySteering called directly; no step runs in between,
        // so neither state can change the velocity or clear the shares.
        r.m_oWorld.m_pEntity->SetVelocity(c.m_vVelocity);
        m.ApplySteering(c.m_vSteering);
        EXPECT_FLOAT_EQ(m.m_fSpeedSteering, c.m_fSpeed);
        EXPECT_FLOAT_EQ(m.m_fTurnSteering, c.m_fTurn);
    }
    struct
    {
        // The row with z = 1e-7 falls under the 1e-6 limit and gets exactly -pi/2, and (0, 0)
        // takes the positive side. The row (0, -1) goes through atan2 and gives pi.
        float m_fX, m_fZ, m_fHeading;
    } const aHeadings[] = {{0, 1, 0.0f}, {1, 0, 1.5707964f}, {-1, 0, -1.5707964f}, {0, 0, 1.5707964f},
                           {-1, 1e-7f, -1.5707964f}, {0, -1, 3.1415927f}, {1, 1, 0.7853982f}};
    for (auto const& h : aHeadings)
        EXPECT_FLOAT_EQ(qEntityComputeHeadingXZ(h.m_fX, h.m_fZ), h.m_fHeading) << h.m_fX << ", " << h.m_fZ;
}

// The editor's properties, in order, each in its category under its field
// name, reading the member it names.
TEST(qCEntityCpntCharacterMove, EditorPropertiesByCategory)
{
    // The rows stand in the order of registration in StaticConstructor, because the loop pairs
    // them with the attributes by index. A property added or moved there has to be added or moved
    // here too.
    struct
    {
        char const* m_szName;
        char const* m_szCategory;
    } const aRows[] = {
        {"m_fMinMoveSpeed", "Locomotion"},        {"m_fMaxMoveSpeed", "Locomotion"},
        {"m_fMoveAcceleration", "Locomotion"},    {"m_fMoveTurningSpeed", "Locomotion"},
        {"m_oTurnSettings", "Locomotion"},        {"m_bOrientWithSpeed", "Look At Input"},
        {"m_bStrafe", "Look At Input"},           {"m_oLookAtValuePicker", "Look At Input"},
        {"m_oSteeringValuePicker", "Steering Input"}, {"m_fStaticToMoveSteering", "Steering Input"},
        {"m_fMoveToStaticSteering", "Steering Input"}, {"m_oGraphicObject", "Anims"},
        {"m_fSlowMoveAnimSpeed", "Anims"},        {"m_fFastMoveAnimSpeed", "Anims"},
        {"m_oLinkToIdleState", "Anims"},          {"m_oLinkToMoveState", "Anims"},
        {"m_bSliceVerticalRaycast", "Perfs"},
    };
    qCMetaClass const& ro = *static_cast<qCMetaClass const*>(qCTRegisterClass<qCEntityCpntCharacterMoveSettings>::MetaClass());
    auto const& vp = ro.GetAttributes();
    // An assertion that ends the test, since the loop below indexes aRows up to the number of
    // attributes.
    ASSERT_EQ(vp.GetLength(), std::size(aRows));
    for (unsigned int u = 0; u < vp.GetLength(); ++u)
    {
        EXPECT_STREQ(vp[u]->GetName().m_sz, aRows[u].m_szName) << u;
        EXPECT_STREQ(vp[u]->GetCategory().m_sz, aRows[u].m_szCategory) << aRows[u].m_szName;
    }
    // Each reads its own member: the speeds are told apart by value.
    qCEntityCpntCharacterMoveSettings* const p = ro.CreateObjectPtrT<qCEntityCpntCharacterMoveSettings>();
    // Four different values, none of them the default of 1, so an attribute registered with the
    // offset of another speed would read the wrong number.
    p->m_fMinMoveSpeed = 2.0f;
    p->m_fMaxMoveSpeed = 3.0f;
    p->m_fMoveAcceleration = 4.0f;
    p->m_fMoveTurningSpeed = 6.0f;
    float const afExpected[] = {2.0f, 3.0f, 4.0f, 6.0f};
    // The first four rows are the speeds, in the order of afExpected: minimum, maximum,
    // acceleration, turning.
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCVariant oValue;
        vp[u]->_GetValue(p, oValue, 0xFFFFFFFFu, 0);
        EXPECT_EQ(oValue.GetValue<float>(), afExpected[u]) << aRows[u].m_szName;
    }
    // The object was made through the metaclass and belongs to the test, which has to destroy it.
    qISerializer::_DestroyObject(p);
}
