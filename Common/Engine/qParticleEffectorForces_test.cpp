// The force and motion effectors on hand-filled tanks: one table per kind
// from its edge cases, the random kicks' threshold and draw counts, and the
// stored forms of older minors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffector_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Builds the transform with the turned x, y and z axes in rows 0 to 2 and the translation in row
// 3. With the quarter turn below, row 0 is close to (0, 1, 0), so a local force along x comes out
// along y.
qCMatrix4 _qForcesMatrix(qCQuaternion const& a_q, qCVec3 const& a_vTranslation)
{
    qCVec3 vRight, vUp, vAt;
    a_q.ComputeBase(vRight, vUp, vAt);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(0, vRight);
    m.SetRow(1, vUp);
    m.SetRow(2, vAt);
    m.SetRow(3, a_vTranslation);
    return m;
}

// The same turn takes y to -x. The components are rounded to float, so results that pass through
// it are compared with a tolerance, not for equality.
qCQuaternion const s_qForcesQuarterTurnZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);   // x to y

// Compares each axis on its own, so a failure names the component that is off. Tests whose results
// go through larger values pass a wider tolerance.
void _qForcesExpectVec(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTolerance);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTolerance);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTolerance);
}

// The generator's state after a_u bare steps.
uint32_t _qForcesStepped(uint32_t a_uState, unsigned int a_u)
{
    // The product and sum wrap modulo 2^32, which the unsigned type makes well defined. Comparing
    // the result with a rig's seed tells exactly how many draws an effector took.
    for (unsigned int i = 0; i < a_u; ++i)
        a_uState = a_uState * 214013u + 2531011u;
    return a_uState;
}

// A state whose next draw is a_uDraw.
uint32_t _qForcesStateBeforeDraw(unsigned int a_uDraw)
{
    // Tries states from 0 upwards until one step yields the draw, read from bits 16 to 30 of the
    // new state. a_uDraw must be at most 32767: the mask keeps 15 bits, so a larger value never
    // matches and the loop has no other exit.
    for (uint32_t u = 0;; ++u)
        if (((_qForcesStepped(u, 1) >> 16) & 0x7FFFu) == a_uDraw)
            return u;
}
} // namespace

// The change in speed is -k * d, with d running from the centre to the particle and k = force * dt
// * |d|^2. For d = (2, 0, 0) and dt 0.5, k = 1 * 0.5 * 4 = 2 and the speed becomes (-4, 0, 0). The
// cap applies to the length of the resulting speed and keeps its direction: (0, 300, 400) has
// length 500 and is scaled by 0.2.
TEST(qC3dParticleEffectorGravityPoint, PullsByTheCubeOfTheDistanceAroundAnUnrotatedPoint)
{
    struct qSCase
    {
        char const* m_szName;
        float m_fForce;
        qCVec3 m_vPos;
        qCVec3 m_vSpeed;
        qCVec3 m_vExpected;
    };
    // Centre: translation (1, 0, 0) of a quarter turn, plus the point (0, 1, 0), not turned: (1, 1, 0).
    qSCase const aCases[] = {
        {"at the centre nothing changes", 1.0f, qCVec3(1, 1, 0), qCVec3(3, 0, 0), qCVec3(3, 0, 0)},
        {"d = (2, 0, 0), dt 0.5: k = 2, speed - 2d", 1.0f, qCVec3(3, 1, 0), qCVec3(0, 0, 0), qCVec3(-4, 0, 0)},
        {"a negative force pushes", -1.0f, qCVec3(3, 1, 0), qCVec3(0, 0, 0), qCVec3(4, 0, 0)},
        {"capped at 100", 1000.0f, qCVec3(1, 1, 3), qCVec3(0, 0, 0), qCVec3(0, 0, -100)},
        {"a fast particle at the centre is capped too", 1.0f, qCVec3(1, 1, 0),
         qCVec3(0, 300, 400), qCVec3(0, 60, 80)},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorGravityPointSettings, qC3dParticleEffectorGravityPoint> o(1, 0.5f);
        o.m_oSettings.m_fForce = r.m_fForce;
        o.m_oSettings.m_v3PointPosition = qCVec3(0, 1, 0);
        // If the point were turned as well, (0, 1, 0) would become (-1, 0, 0) and the centre would
        // fall on (0, 0, 0), so the particles placed at (1, 1, 0) would no longer keep their
        // direction or stay at rest.
        o.m_oRuntime.SetTransform(_qForcesMatrix(s_qForcesQuarterTurnZ, qCVec3(1, 0, 0)));
        o.P(0).m_v3Pos = r.m_vPos;
        o.P(0).m_v3Speed = r.m_vSpeed;
        o.Run();
        _qForcesExpectVec(o.P(0).m_v3Speed, r.m_vExpected, 1e-3f);
        // The effector changes only the speed; moving the particle is not its job, so the position
        // must match bit for bit.
        EXPECT_EQ(o.P(0).m_v3Pos, r.m_vPos);
    }
}

// The force adds force * dt to the speed: 2 * 0.5 = 1 along x, or along y once turned.
TEST(qC3dParticleEffectorForceField, LocalForceTurnsWithTheTransformOnlyAfterSetTransform)
{
    struct qSCase
    {
        char const* m_szName;
        bool m_bLocal;
        bool m_bRebindAfterTransform;
        qCVec3 m_vExpected;                 // speed after one update of dt 0.5 from rest
    };
    qSCase const aCases[] = {
        {"world force ignores the turn", false, false, qCVec3(1, 0, 0)},
        {"local force turns with it", true, false, qCVec3(0, 1, 0)},
        {"a rebinding brings the untransformed force back", true, true, qCVec3(1, 0, 0)},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorForceFieldSettings, qC3dParticleEffectorForceField> o(2, 0.5f);
        o.m_oSettings.m_v3Force = qCVec3(2, 0, 0);
        o.m_oSettings.m_bLocal = r.m_bLocal;
        // The settings are bound before the transform is set, because binding puts the
        // untransformed force in place. In the other order the local case would lose its turn,
        // which is what the third case shows on purpose.
        o.Bind();
        // The translation is not zero so that a force wrongly treated as a point would show up in
        // the result.
        o.m_oRuntime.SetTransform(_qForcesMatrix(s_qForcesQuarterTurnZ, qCVec3(5, 5, 5)));
        if (r.m_bRebindAfterTransform)
            o.Bind();
        o.Run();
        // Both particles are checked, so an effector that stops after the first record fails.
        for (unsigned int u = 0; u < 2; ++u)
            _qForcesExpectVec(o.P(u).m_v3Speed, r.m_vExpected);
    }
}

// Faulty data must not reach an int cast: an average of 0 gives an infinite
// ratio, NaN a NaN one.
TEST(qC3dParticleEffectorRandomForce, KickThresholdIsClampedAndNaNGivesNone)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct qSCase
    {
        float m_fAverage;
        float m_fDt;
        int m_iExpected;
    };
    // The values fit dt / average * 32767, cut to an integer and held within 0 to 32768. Half the
    // average gives 16383.5 and so 16383; twice the average gives 65534 and so 32768. The upper
    // limit is one above the largest draw, so that a draw below the threshold is certain there. 0
    // / 0 is NaN and gives 0, like a negative ratio.
    qSCase const aCases[] = {
        {0.25f, 0.25f, 32767},  {0.25f, 0.5f, 32768},  {0.5f, 0.25f, 16383}, {0.0f, 0.1f, 32768},
        {fNaN, 0.1f, 0},        {-1.0f, 0.1f, 0},      {0.25f, 0.0f, 0},     {0.25f, fNaN, 0},
        {fInf, 0.1f, 0},        {1e-30f, 0.1f, 32768}, {0.0f, 0.0f, 0},
    };
    for (qSCase const& r : aCases)
    {
        qC3dParticleEffectorRandomForceSettings o;
        o.m_fAverageTime = r.m_fAverage;
        EXPECT_EQ(o.ComputeKickThreshold(r.m_fDt), r.m_iExpected) << r.m_fAverage << " " << r.m_fDt;
    }
}

// One draw decides per particle, and it kicks when it is strictly below the threshold. At dt =
// average the threshold is 32767, so a draw of 32766 kicks and 32767 does not.
TEST(qC3dParticleEffectorRandomForce, KicksBelowTheThresholdWithFourMoreDrawsAndNoTimeFactor)
{
    struct qSCase
    {
        char const* m_szName;
        float m_fAverage;
        float m_fDt;
        unsigned int m_uFirstDraw;
        bool m_bKicked;
    };
    qSCase const aCases[] = {
        {"dt = 2 average: even the top draw kicks", 0.25f, 0.5f, 32767, true},
        {"dt = average: the top draw does not", 0.25f, 0.25f, 32767, false},
        {"dt = average: one below the top does", 0.25f, 0.25f, 32766, true},
        {"average 0 from data: every draw kicks", 0.0f, 0.1f, 32767, true},
        {"average NaN from data: none", std::numeric_limits<float>::quiet_NaN(), 0.1f, 0, false},
        {"half the average: a low draw kicks", 0.5f, 0.25f, 16382, true},
        {"half the average: the threshold itself does not", 0.5f, 0.25f, 16383, false},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorRandomForceSettings, qC3dParticleEffectorRandomForce> o(1, r.m_fDt);
        o.m_oSettings.m_fAverageTime = r.m_fAverage;
        o.m_oSettings.m_v3Force = qCVec3(0, 0, 1);
        o.m_oSettings.m_fRotationSpeed = 2.0f;
        // Choosing the state from the wanted first draw puts each case exactly on one side of the
        // threshold instead of leaving it to chance.
        uint32_t const uStart = _qForcesStateBeforeDraw(r.m_uFirstDraw);
        o.m_oRandom.m_uSeed = uStart;
        o.P(0).m_v3Speed = qCVec3(1, 0, 0);
        o.Run();
        // Bias 0: the kick is the force itself, whatever dt is.
        _qForcesExpectVec(o.P(0).m_v3Speed, r.m_bKicked ? qCVec3(1, 0, 1) : qCVec3(1, 0, 0));
        // The rotation speed is added whole as well: 2 at dt 0.5, 0.25 and 0.1 alike.
        EXPECT_FLOAT_EQ(o.P(0).m_fAngleSpeed, r.m_bKicked ? 2.0f : 0.0f);
        // A particle without a kick costs one step of the generator, a kicked one five. A
        // different count would shift the draws of the particles that follow and change the look
        // of an effect with the same seed.
        EXPECT_EQ(o.m_oRandom.m_uSeed, _qForcesStepped(uStart, r.m_bKicked ? 5 : 1));
    }
}

// Here the threshold is 32768, above every possible draw, so no particle may be missed whatever
// the seed.
TEST(qC3dParticleEffectorRandomForce, EveryParticleKickedWhenTheStepIsTwiceTheAverage)
{
    qTEffectorRig<qC3dParticleEffectorRandomForceSettings, qC3dParticleEffectorRandomForce> o(500, 0.5f);
    o.m_oSettings.m_fAverageTime = 0.25f;
    o.m_oSettings._UiSetForceBias(qCVec3(1, -3, 0));   // y clamped to 0
    EXPECT_EQ(o.m_oSettings._UiGetForceBias(), qCVec3(1, 0, 0));
    o.m_oSettings.m_v3Force = qCVec3(0, 5, 0);
    o.Run();
    for (unsigned int u = 0; u < 500; ++u)
    {
        // The y bias was clamped to 0, so y must be the force alone. The x bias of 1 may spread x
        // by at most 1 to either side.
        EXPECT_FLOAT_EQ(o.P(u).m_v3Speed.m_fY, 5.0f) << u;
        EXPECT_LE(std::fabs(o.P(u).m_v3Speed.m_fX), 1.0f) << u;
    }
    // 500 particles at five draws each make 2500 steps from the rig's starting seed, 7.
    EXPECT_EQ(o.m_oRandom.m_uSeed, _qForcesStepped(7u, 500 * 5));
}

// With the flag true the particles age and die as usual; with it false the effector keeps all
// three alive past their life of 1.
TEST(qC3dParticleEffectorForcePosition, PinsAndWithoutHealingKeepsParticlesAlive)
{
    for (bool bHeal : {true, false})
    {
        SCOPED_TRACE(bHeal);
        qTEffectorRig<qC3dParticleEffectorForcePositionSettings, qC3dParticleEffectorForcePosition> o(3, 0.25f);
        o.m_oSettings.m_v3PointPosition = qCVec3(0, 0, 1);
        o.m_oSettings.m_bHealWhileUpdated = bHeal;
        o.m_oRuntime.SetTransform(_qForcesMatrix(qCQuaternion(), qCVec3(2, 0, 0)));
        // Eight steps of 0.25 make 2 seconds. Each turn runs the effector before the tank ages, so
        // the position is checked on particles that were updated in that same step.
        for (int i = 0; i < 8; ++i)         // twice the life
        {
            o.Run();
            // Once the tank is empty, record 0 is no longer a living particle and its position
            // means nothing.
            if (o.m_oTank.m_uLivingCount)
            {
                EXPECT_EQ(o.P(0).m_v3Pos, qCVec3(2, 0, 1));
            }
            o.Age();
        }
        EXPECT_EQ(o.m_oTank.m_uLivingCount, bHeal ? 0u : 3u);
    }
}

// A speed keeps its direction and is scaled to the norm: (3, 4, 0) has length 5 and is doubled to
// reach 10. Below a squared length between 1e-6 and 4e-6 the direction is given up and +z is used,
// which also avoids dividing by zero at rest.
TEST(qC3dParticleEffectorForceSpeedNorm, SetsTheNormAndSendsParticlesAtRestUpZ)
{
    struct qSCase
    {
        qCVec3 m_vSpeed;
        qCVec3 m_vExpected;
    };
    qSCase const aCases[] = {
        {qCVec3(0, 0, 0), qCVec3(0, 0, 10)},
        {qCVec3(3, 4, 0), qCVec3(6, 8, 0)},
        {qCVec3(0.001f, 0, 0), qCVec3(0, 0, 10)},    // squared 1e-6: too small for a direction
        {qCVec3(0, -0.002f, 0), qCVec3(0, -10, 0)},  // squared 4e-6
    };
    for (qSCase const& r : aCases)
    {
        qTEffectorRig<qC3dParticleEffectorForceSpeedNormSettings, qC3dParticleEffectorForceSpeedNorm> o;
        o.m_oSettings.m_fNorm = 10.0f;
        o.P(0).m_v3Speed = r.m_vSpeed;
        o.Run();
        _qForcesExpectVec(o.P(0).m_v3Speed, r.m_vExpected, 1e-4f);
    }
}

// Each chosen axis is multiplied by 1 - k, with k = force * dt, and never goes below a factor of
// 0. Without that limit, k = 6 * 0.5 = 3 would turn a speed of 2 into -4.
TEST(qC3dParticleEffectorDamping, StopsInsteadOfReversingAndDampsEveryAxisByDefault)
{
    qC3dParticleEffectorDampingSettings const oDefault;
    // The three flags must start out true, so that fresh settings damp in all directions.
    EXPECT_TRUE(oDefault.m_bApplyX && oDefault.m_bApplyY && oDefault.m_bApplyZ);
    struct qSCase
    {
        char const* m_szName;
        float m_fForce;
        float m_fDt;
        bool m_bX, m_bY, m_bZ;
        qCVec3 m_vExpected;                 // from (2, 4, -6)
    };
    qSCase const aCases[] = {
        {"k = 0: nothing", 0.0f, 0.5f, true, true, true, qCVec3(2, 4, -6)},
        {"k = 0.5 on every axis", 1.0f, 0.5f, true, true, true, qCVec3(1, 2, -3)},
        {"k = 3: the damped axes stop", 6.0f, 0.5f, true, false, true, qCVec3(0, 4, 0)},
        {"k = 1 exactly: stop", 2.0f, 0.5f, false, true, false, qCVec3(2, 0, -6)},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorDampingSettings, qC3dParticleEffectorDamping> o(1, r.m_fDt);
        o.m_oSettings.m_fForce = r.m_fForce;
        o.m_oSettings.m_bApplyX = r.m_bX;
        o.m_oSettings.m_bApplyY = r.m_bY;
        o.m_oSettings.m_bApplyZ = r.m_bZ;
        o.P(0).m_v3Speed = qCVec3(2, 4, -6);
        o.Run();
        _qForcesExpectVec(o.P(0).m_v3Speed, r.m_vExpected);
    }
}

// Positions are replaced, not offset: particle 1 starts at (4, 5, 6) and ends where the others do.
// The turn plays no part, so the comparison can be exact.
TEST(qC3dParticleEffectorMoveToOrigin, EveryParticleAtTheTranslation)
{
    qTEffectorRig<qC3dParticleEffectorMoveToOriginSettings, qC3dParticleEffectorMoveToOrigin> o(3);
    o.P(1).m_v3Pos = qCVec3(4, 5, 6);
    o.m_oRuntime.SetTransform(_qForcesMatrix(s_qForcesQuarterTurnZ, qCVec3(1, 2, 3)));
    o.Run();
    for (unsigned int u = 0; u < 3; ++u)
        EXPECT_EQ(o.P(u).m_v3Pos, qCVec3(1, 2, 3)) << u;
}

// The parent's speed times the factor, (2, 4, 6), replaces the particle's own speed or is added to
// it. It must be applied once only, since adding it at each update would speed the particle up
// without end.
TEST(qC3dParticleEffectorApplyParentSpeed, FreshParticlesOfASubEffectOnly)
{
    qCParticleTankSprite oParent;
    oParent.m_v3Speed = qCVec3(1, 2, 3);
    struct qSCase
    {
        char const* m_szName;
        bool m_bParent;
        bool m_bAdd;
        bool m_bFresh;
        qCVec3 m_vExpected;                 // from (10, 0, 0), factor 2
    };
    qSCase const aCases[] = {
        {"no parent: nothing", false, false, true, qCVec3(10, 0, 0)},
        {"reset", true, false, true, qCVec3(2, 4, 6)},
        {"add", true, true, true, qCVec3(12, 4, 6)},
        {"an older particle is left alone", true, false, false, qCVec3(10, 0, 0)},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorApplyParentSpeedSettings, qC3dParticleEffectorApplyParentSpeed> o;
        o.m_oSettings.m_bAdd = r.m_bAdd;
        o.m_oSettings.m_fFactor = 2.0f;
        // The context holds a plain pointer, so the parent is declared outside the loop and
        // outlives each rig.
        o.m_oCtx.m_pParentParticle = r.m_bParent ? &oParent : nullptr;
        o.P(0).m_v3Speed = qCVec3(10, 0, 0);
        // A particle counts as fresh while its life equals its lifetime; lowering the life alone
        // makes it an older one.
        if (!r.m_bFresh)
            o.P(0).m_fLife = 0.5f;
        o.Run();
        EXPECT_EQ(o.P(0).m_v3Speed, r.m_vExpected);
    }
}

// The test is on the distance along the normal, with 0 counted as a hit. The particle at (7, -4,
// 3) therefore stops although it is far from the plane's point.
TEST(qC3dParticleEffectorCollisionPlane, StopsParticlesOnOrBehindThePlane)
{
    struct qSCase
    {
        char const* m_szName;
        qCVec3 m_vPos;
        bool m_bStopped;
    };
    // The plane: point (0, 0, 1) turned a quarter about z and moved by (0, 0, 2), so z = 3, normal +z.
    qSCase const aCases[] = {
        {"exactly on the plane", qCVec3(7, -4, 3), true},
        {"behind it", qCVec3(0, 0, 2.5f), true},
        {"in front", qCVec3(0, 0, 3.01f), false},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorCollisionPlaneSettings, qC3dParticleEffectorCollisionPlane> o;
        o.m_oSettings.m_v3Position = qCVec3(0, 0, 1);
        o.m_oRuntime.SetTransform(_qForcesMatrix(s_qForcesQuarterTurnZ, qCVec3(0, 0, 2)));
        o.P(0).m_v3Pos = r.m_vPos;
        o.P(0).m_v3Speed = qCVec3(1, 1, -1);
        o.P(0).m_fAngleSpeed = 2.0f;
        o.P(0).m_fAngle = 0.5f;
        o.Run();
        // The whole speed goes to zero, including the part along the plane; nothing bounces or
        // slides.
        EXPECT_EQ(o.P(0).m_v3Speed, r.m_bStopped ? qCVec3(0, 0, 0) : qCVec3(1, 1, -1));
        EXPECT_EQ(o.P(0).m_fAngleSpeed, r.m_bStopped ? 0.0f : 2.0f);
        // Only the two speeds are cleared. A particle behind the plane is not moved back onto it,
        // and its angle and life stay as they were.
        EXPECT_EQ(o.P(0).m_v3Pos, r.m_vPos);
        EXPECT_EQ(o.P(0).m_fAngle, 0.5f);
        EXPECT_EQ(o.P(0).m_fLife, 1.0f);
    }
}

// The extent is measured from the centre to a face, so (1, 1, 1) is a box two units wide. The
// border differs by shape: a face of the box counts as outside, the surface of the sphere as
// inside. The point (0, 0.8, 0.8) lies within such a box but beyond the sphere, its squared length
// being 1.28.
TEST(qC3dParticleEffectorConstraintZone, SendsParticlesOutsideBackAndAFaceIsOutside)
{
    struct qSCase
    {
        char const* m_szName;
        qCExtentUnion m_oExtent;
        qCVec3 m_vPos;                      // in the zone's frame, which sits at (10, 0, 0)
        bool m_bPushed;
    };
    qSCase const aCases[] = {
        {"inside the box", qCExtentUnion(qCVec3(1, 1, 1)), qCVec3(0.5f, 0, 0), false},
        {"on a face of the box: outside", qCExtentUnion(qCVec3(1, 1, 1)), qCVec3(1, 0, 0), true},
        {"beyond the box", qCExtentUnion(qCVec3(1, 1, 1)), qCVec3(0, -2, 0), true},
        {"on the sphere: inside", qCExtentUnion(1.0f), qCVec3(0, 1, 0), false},
        {"beyond the sphere", qCExtentUnion(1.0f), qCVec3(0, 0.8f, 0.8f), true},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorConstraintZoneSettings, qC3dParticleEffectorConstraintZone> o(1, 0.5f);
        o.m_oSettings.m_oExtent = r.m_oExtent;
        o.m_oRuntime.SetTransform(_qForcesMatrix(qCQuaternion(), qCVec3(10, 0, 0)));
        qCVec3 const vWorld = r.m_vPos + qCVec3(10, 0, 0);
        o.P(0).m_v3Pos = vWorld;
        o.P(0).m_v3Speed = qCVec3(2, 0, 0);
        o.Run();
        // A particle outside is set back by speed * dt = 2 * 0.5 = 1 along x, undoing one step of
        // movement. It is not projected onto the zone: the one at y = -2 is still outside
        // afterwards.
        EXPECT_EQ(o.P(0).m_v3Pos, r.m_bPushed ? vWorld - qCVec3(1, 0, 0) : vWorld);
        // The speed is reversed on the way out, so the next movement carries the particle back the
        // way it came.
        EXPECT_EQ(o.P(0).m_v3Speed, r.m_bPushed ? qCVec3(-2, 0, 0) : qCVec3(2, 0, 0));
    }
}
