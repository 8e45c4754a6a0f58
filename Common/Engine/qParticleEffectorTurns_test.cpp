// The orientation and spin effectors on hand-filled tanks: one table per
// kind from its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/Engine/qParticleEffector_testutil.h"

namespace
{
// Compares axis by axis with EXPECT, so a failure names the component that is off and the rest of
// the case still runs.
void _qTurnsExpectVec(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance = 1e-5f)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTolerance);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTolerance);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTolerance);
}
} // namespace

// Each row gets a new rig with one particle whose sizes and side axis differ from what the
// effector would write, so both a change and its absence show.
TEST(qC3dParticleEffectorOrientWithSpeed, StretchesAlongTheSpeedByMultiplyingTheSizes)
{
    struct qSCase
    {
        char const* m_szName;
        float m_fSpeedRatio;
        qCVec3 m_vSpeed;
        unsigned int m_uMode;
        qCVec3 m_vSide;                     // from (0, 0, 1)
        qCVec2 m_vHalfSize;                 // from (2, 3), aspect 0.5
    };
    // Row one: the speed (3, 4, 0) has length 5, so the side is (0.6, 0.8, 0), the half width 2 *
    // 5 * 2 = 20 and the half height 3 * 0.5 = 1.5. At rest there is no direction to normalize, so
    // the old side has to survive.
    qSCase const aCases[] = {
        {"moving: along the speed, width by speed and ratio", 2.0f, qCVec3(3, 4, 0), 1, qCVec3(0.6f, 0.8f, 0), qCVec2(20, 1.5f)},
        {"at rest: mode 1, side kept, width 0", 2.0f, qCVec3(0, 0, 0), 1, qCVec3(0, 0, 1), qCVec2(0, 1.5f)},
        {"barely moving counts as rest", 2.0f, qCVec3(1e-6f, 0, 0), 1, qCVec3(0, 0, 1), qCVec2(0, 1.5f)},
        {"ratio 0: nothing at all", 0.0f, qCVec3(3, 4, 0), 0, qCVec3(0, 0, 1), qCVec2(2, 3)},
        {"a negative ratio: nothing either", -1.0f, qCVec3(3, 4, 0), 0, qCVec3(0, 0, 1), qCVec2(2, 3)},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorOrientWithSpeedSettings, qC3dParticleEffectorOrientWithSpeed> o;
        o.m_oSettings.m_fSpeedRatio = r.m_fSpeedRatio;
        o.m_oSettings.m_fAspectRatio = 0.5f;
        // The rig's constructor has already bound the default settings. This effector holds its
        // own copies of both ratios, so changed settings must be bound again before Run.
        o.Bind();
        o.P(0).m_v3Speed = r.m_vSpeed;
        o.P(0).m_v3SideAxis = qCVec3(0, 0, 1);
        o.P(0).m_v2HalfSize = qCVec2(2, 3);
        o.Run();
        EXPECT_EQ(o.P(0).m_uOrientMode, r.m_uMode);
        _qTurnsExpectVec(o.P(0).m_v3SideAxis, r.m_vSide);
        EXPECT_NEAR(o.P(0).m_v2HalfSize.m_fX, r.m_vHalfSize.m_fX, 1e-5f);
        EXPECT_NEAR(o.P(0).m_v2HalfSize.m_fY, r.m_vHalfSize.m_fY, 1e-5f);
    }
}

TEST(qC3dParticleEffectorForceOrient, FixedAxesScaledByTheSizeOrKeptFromEmission)
{
    // Identity, every update: side (-w, 0, 0), up (0, 0, h), following the size.
    {
        qTEffectorRig<qC3dParticleEffectorForceOrientSettings, qC3dParticleEffectorForceOrient> o(2);
        // Life below the life time of 1 is what marks a particle as already emitted.
        o.P(1).m_fLife = 0.5f;              // not fresh: the same
        o.P(1).m_v2HalfSize = qCVec2(2, 3);
        o.Run();
        for (unsigned int u = 0; u < 2; ++u)
        {
            EXPECT_EQ(o.P(u).m_uOrientMode, 2u);
            // The expected axes are built from each particle's own half size, so particle 0 covers
            // the default size and particle 1 covers (2, 3).
            _qTurnsExpectVec(o.P(u).m_v3SideAxis, qCVec3(-o.P(u).m_v2HalfSize.m_fX, 0, 0));
            _qTurnsExpectVec(o.P(u).m_v3UpAxis, qCVec3(0, 0, o.P(u).m_v2HalfSize.m_fY));
        }
    }
    // Local on init: a particle keeps the frame of its emission when the transform turns.
    qTEffectorRig<qC3dParticleEffectorForceOrientSettings, qC3dParticleEffectorForceOrient> o(1, 0.1f);
    o.m_oSettings.m_bLocalOnInit = true;
    o.Bind();
    o.Run();
    _qTurnsExpectVec(o.P(0).m_v3SideAxis, qCVec3(-1, 0, 0));
    // Takes 0.1 off the life so that the next Run no longer sees particle 0 as fresh; otherwise it
    // would take the turned frame.
    o.Age();
    // The rows hold the images of the axes: row 0 sends x to (0, 1, 0), row 1 sends y to (-1, 0,
    // 0).
    qCMatrix4 m = qCMatrix4::Identity;     // a quarter turn about z: x to y
    m.SetRow(0, qCVec3(0, 1, 0));
    m.SetRow(1, qCVec3(-1, 0, 0));
    o.m_oRuntime.SetTransform(m);
    // Requested after Age, so it is still at full life in the next Run. The request may move the
    // slots, so particles are reached by index through P and no reference is kept across it.
    unsigned int const uNew = o.m_oTank.RequestParticle();
    o.P(uNew) = qCParticleTankSprite();
    o.P(uNew).m_fLife = o.P(uNew).m_fLifeTime = 1.0f;
    o.P(0).m_v2HalfSize = qCVec2(4, 5);     // grown since: rescaled, direction kept
    o.Run();
    _qTurnsExpectVec(o.P(0).m_v3SideAxis, qCVec3(-4, 0, 0));
    _qTurnsExpectVec(o.P(0).m_v3UpAxis, qCVec3(0, 0, 5));
    EXPECT_EQ(o.P(uNew).m_uOrientMode, 2u);
    // Right is now (0, 1, 0), so the side is its negative at half width 1; up lies on the turn's
    // axis and stays.
    _qTurnsExpectVec(o.P(uNew).m_v3SideAxis, qCVec3(0, -1, 0));
    _qTurnsExpectVec(o.P(uNew).m_v3UpAxis, qCVec3(0, 0, 1));
}

TEST(qC3dParticleEffectorRandomOrient, ThreeDrawsPerTurnedParticleAndTheMinimumWhenTheRangeIsInverted)
{
    struct qSCase
    {
        char const* m_szName;
        qCVec3 m_vMin, m_vMax;
        bool m_bStartOnly;
        bool m_bFresh;
        bool m_bTurned;
    };
    // Every minimum here lies above its maximum, so the result is exact whatever is drawn, and the
    // axes can be compared with a quaternion built from the minimum.
    qSCase const aCases[] = {
        {"an inverted range gives the minimum", qCVec3(0.5f, 0.25f, 1.0f), qCVec3(0, 0, 0), true, true, true},
        {"an older particle with start only: untouched", qCVec3(0.5f, 0.25f, 1.0f), qCVec3(0, 0, 0), true, false, false},
        {"an older particle without start only: turned", qCVec3(0.5f, 0.25f, 1.0f), qCVec3(0, 0, 0), false, false, true},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qTEffectorRig<qC3dParticleEffectorRandomOrientSettings, qC3dParticleEffectorRandomOrient> o;
        o.m_oSettings.m_v3AngleMin = r.m_vMin;
        o.m_oSettings.m_v3AngleMax = r.m_vMax;
        o.m_oSettings.m_bOnStartOnly = r.m_bStartOnly;
        if (!r.m_bFresh)
            o.P(0).m_fLife = 0.5f;
        // A value no unit axis can have, so an untouched particle is recognizable.
        o.P(0).m_v3SideAxis = qCVec3(7, 7, 7);
        o.P(0).m_v2HalfSize = qCVec2(2, 3);
        o.Run();
        qCQuaternion q;
        q.SetFromEuler(r.m_vMin);
        _qTurnsExpectVec(o.P(0).m_v3SideAxis, r.m_bTurned ? -q.ComputeRight() : qCVec3(7, 7, 7));
        if (r.m_bTurned)
            _qTurnsExpectVec(o.P(0).m_v3UpAxis, q.ComputeUp());
        EXPECT_EQ(o.P(0).m_uOrientMode, 0u);
        EXPECT_EQ(o.P(0).m_v2HalfSize, qCVec2(2, 3));
        // Starts from the rig's own seed, 7, and steps once per expected draw. Equal seeds at the
        // end prove the number of draws: three for a turned particle, none for a skipped one.
        qCRandom oExpected{7u, false};
        for (int i = 0; i < (r.m_bTurned ? 3 : 0); ++i)
            oExpected.GetInt(1);
        EXPECT_EQ(o.m_oRandom.m_uSeed, oExpected.m_uSeed);
    }
    // A real range: the drawn angles stay inside it.
    qTEffectorRig<qC3dParticleEffectorRandomOrientSettings, qC3dParticleEffectorRandomOrient> o(50);
    o.m_oSettings.m_v3AngleMax = qCVec3(0, 0, 1.5f);
    o.Run();
    for (unsigned int u = 0; u < 50; ++u)
    {
        EXPECT_NEAR(o.P(u).m_v3SideAxis.GetNorm(), 1.0f, 1e-5f);
        // A turn about z keeps the right axis in the xy plane, whatever angle was drawn.
        EXPECT_NEAR(o.P(u).m_v3SideAxis.m_fZ, 0.0f, 1e-5f);   // about z only
    }
}

TEST(qC3dParticleEffectorSelfRotate, AddsItsSpeedOnTopOfEachParticlesSpin)
{
    struct qSCase
    {
        float m_fSpeed, m_fAcceleration;
        float m_fAngle, m_fAngleSpeed;      // after the effector and the tank, dt 0.5, own spin 1
    };
    // Row two shows the order: the effector raises the spin to 1 + 2 * 0.5 = 2, then the tank adds
    // 2 * 0.5 = 1 to the angle. Row three: -2 * 0.5 = -1 from the effector, spin 1 - 4 * 0.5 = -1,
    // then -0.5 from the tank, in all -1.5.
    qSCase const aCases[] = {
        {3.1415927f, 0.0f, 3.1415927f * 0.5f + 0.5f, 1.0f},   // the defaults: pi per second
        {0.0f, 2.0f, 1.0f, 2.0f},
        {-2.0f, -4.0f, -1.0f - 0.5f, -1.0f},
    };
    for (qSCase const& r : aCases)
    {
        qTEffectorRig<qC3dParticleEffectorSelfRotateSettings, qC3dParticleEffectorSelfRotate> o(1, 0.5f);
        o.m_oSettings.m_fSpeed = r.m_fSpeed;
        o.m_oSettings.m_fAcceleration = r.m_fAcceleration;
        o.Bind();
        o.P(0).m_fAngleSpeed = 1.0f;
        o.Run();
        // Has to follow Run: the tank integrates the spin that the effector has just changed. The
        // other way round, row two would end at an angle of 0.5.
        o.Age();
        EXPECT_NEAR(o.P(0).m_fAngle, r.m_fAngle, 1e-5f) << r.m_fSpeed;
        EXPECT_NEAR(o.P(0).m_fAngleSpeed, r.m_fAngleSpeed, 1e-6f) << r.m_fSpeed;
    }
    EXPECT_FLOAT_EQ(qC3dParticleEffectorSelfRotateSettings().m_fSpeed, 3.1415927f);
}
