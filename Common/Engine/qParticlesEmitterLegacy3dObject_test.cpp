// The legacy emitter object: emission from its points by rate, carry and
// node space, the draws of one particle in order, rates and steps from bad
// data, the shared generator under parallel draws, the modifiers, the
// mean-and-bias views and the holder list's insertion.
#include "Common/Engine/qParticlesEmitterLegacy3dObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
// Counts its updates.
class qCLegacyTestModifier : public qI3dParticleEffector
{
    qDECLARE_CLASS(qCLegacyTestModifier, qI3dParticleEffector, 921680101)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCLegacyTestModifier() = default;
    qCLegacyTestModifier(qCLegacyTestModifier const&) = default;
    void UpdateTank(qCParticleTank&, qIPartEffectorCtx const& a_roCtx) override
    {
        ++m_uUpdates;
        // Kept so a test can see that the emitter hands its modifiers a context without a world
        // matrix.
        m_bHadMatrix = a_roCtx.m_pWorldMatrix != nullptr;
    }
    unsigned int m_uUpdates = 0;
    bool m_bHadMatrix = false;
};

class qCLegacyTestRenderer;
class qCLegacyTestRendererSetting : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qCLegacyTestRendererSetting, qI3dParticleRendererSetting, 921680102)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
};

class qCLegacyTestRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qCLegacyTestRenderer, qI3dParticleRenderer, 921680103)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Counts and hands nothing to the handler, so a primitive found there must have come from the
    // holder's own drawing.
    bool Render(qIDrawPrimitiveHandler&, qI3dGraphNode&, qCParticlesEmitter3dObject&) override
    {
        ++m_uRenders;
        return true;
    }
    unsigned int m_uRenders = 0;
};

// Defined after the renderer because it needs that class complete and registered. The effect asks
// the setting for this class when it builds its runtime renderer.
qIMetaClass* qCLegacyTestRendererSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCLegacyTestRenderer>::MetaClass();
}

// Sets the delta alone, the one field of the time that the emission reads.
qSTime Step(float a_fDt)
{
    qSTime t;
    t.m_fDelta = a_fDt;
    return t;
}

// A quarter turn about z, then a move to (1, 2, 3).
qCMatrix4 TurnedAndMoved()
{
    qCMatrix4 m;
    // Sine and cosine of 45 degrees, half of the 90 degree turn: X goes to Y and Y to -X.
    m.SetOrientation(qCQuaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    return m;
}

struct qSLegacyFixture
{
    qSLegacyFixture()
    {
        // Puts the shared generator back to state 1, so each fixture starts the same sequence
        // whatever ran before it.
        _qResetParticleEmitterGenerators();
        m_oNode.m_mLocal = TurnedAndMoved();
        // The emission reads the world transform, so a change of m_mLocal has no effect until this
        // call. The object is not tied to the node here; tests that need node space set
        // m_pReferenceNode themselves.
        m_oNode.ComputeWorldTransform();
    }
    unsigned int Living() const { return m_oObject.GetLivingParticleCount(); }
    qCParticleTankSprite const& Particle(unsigned int a_u) const { return m_oObject.GetParticle(a_u); }

    qCParticlesEmitterLegacy3dObject m_oObject;
    qCMatrix3dGraphNode m_oNode;
};
} // namespace

qIMPLEMENT_CLASS(qCLegacyTestModifier);
qIMPLEMENT_CLASS(qCLegacyTestRendererSetting);
qIMPLEMENT_CLASS(qCLegacyTestRenderer);

TEST(qCParticlesEmitterLegacy3dObject, RatesCarriesAndNodeSpace)
{
    float const fInf = std::numeric_limits<float>::infinity();
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // uLiving and fCarry are the state after the last update. At 4 per second, 0.3 s emits at 0
    // and 0.25 and carries 0.5 - 0.3 = 0.2. The zero rate never advances the due time, so three
    // steps of 0.5 leave -1.5. At the cap the due time is set to the step, which gives 0.
    struct Row
    {
        char const* szCase;
        qCFloatInterval oRate;
        float fDt;
        unsigned int uUpdates;
        unsigned int uLiving;
        float fCarry;
    } const aRows[] = {
        {"4 per second for 0.5 s: due at 0 and 0.25", {4.0f, 4.0f}, 0.5f, 1, 2, 0.0f},
        {"4 per second for 0.3 s: the next due 0.2 s into the next update", {4.0f, 4.0f}, 0.3f, 1, 2, 0.2f},
        {"a zero rate: nothing, the carry drops by dt", {0.0f, 0.0f}, 0.5f, 3, 0, -1.5f},
        {"a negative rate from data ends the loop", {-5.0f, -5.0f}, 0.5f, 1, 0, -0.5f},
        {"a NaN rate from data ends the loop", {fNaN, fNaN}, 0.5f, 1, 0, -0.5f},
        {"a rate too high for one update stops at the cap and drops the rest", {1e9f, 1e9f}, 0.5f, 1, 65536, 0.0f},
        {"an infinite interval draws NaN: nothing", {fInf, fInf}, 0.5f, 1, 0, -0.5f},
        {"an infinite step: capped, the carry stays finite", {4.0f, 4.0f}, fInf, 1, 65536, 0.0f},
        {"a NaN step emits nothing and keeps a finite carry", {4.0f, 4.0f}, fNaN, 1, 0, 0.0f},
    };
    for (Row const& r : aRows)
    {
        SCOPED_TRACE(r.szCase);
        // A fresh object per row, since both the carry and the living count would otherwise run on
        // into the next case.
        qSLegacyFixture o;
        o.m_oObject.m_oParticlesPerSecond = r.oRate;
        qSParticlesEmitterEmitPoint& rPoint = o.m_oObject.AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), true);
        for (unsigned int u = 0; u < r.uUpdates; ++u)
            o.m_oObject._EmitFromEmitPoints(Step(r.fDt));
        EXPECT_EQ(o.Living(), r.uLiving);
        // A NaN carry fails this comparison too, so the rows with infinite and NaN steps really
        // check that it stays finite.
        EXPECT_NEAR(rPoint.m_fCarry, r.fCarry, 1e-6f);
    }

    // Node space on and off: the rotation applies only to points in node space.
    struct Place
    {
        // In node space (1, 0, 0) turns to (0, 1, 0) and moves to (1, 3, 3), while the speed (0,
        // 2, 0) turns to (-2, 0, 0) and is not moved. With both flags off the point only shifts to
        // (2, 2, 3) and the speed stays.
        bool bPosInNodeSpace, bSpeedInNodeSpace;
        qCVec3 vPos, vSpeed;
    } const aPlaces[] = {{true, true, {1.0f, 3.0f, 3.0f}, {-2.0f, 0.0f, 0.0f}},
                         {false, false, {2.0f, 2.0f, 3.0f}, {0.0f, 2.0f, 0.0f}}};
    for (Place const& r : aPlaces)
    {
        qSLegacyFixture o;
        o.m_oObject.m_pReferenceNode = &o.m_oNode;
        o.m_oObject.m_oParticlesPerSecond = qCFloatInterval(1.0f, 1.0f);
        qSParticlesEmitterEmitPoint& rPoint = o.m_oObject.AddEmitPoint(qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 2.0f, 0.0f), true);
        rPoint.m_bPosInNodeSpace = r.bPosInNodeSpace;
        rPoint.m_bSpeedInNodeSpace = r.bSpeedInNodeSpace;
        // At 1 per second the first particle is due at 0 and the next at 1, so a step of 0.1 gives
        // exactly one.
        o.m_oObject._EmitFromEmitPoints(Step(0.1f));
        ASSERT_EQ(o.Living(), 1u);
        for (int i = 0; i < 3; ++i)
        {
            // Reads the components by index from m_fX on, which relies on X, Y and Z lying next to
            // each other in the vector.
            EXPECT_NEAR((&o.Particle(0).m_v3Pos.m_fX)[i], (&r.vPos.m_fX)[i], 1e-5f) << r.bPosInNodeSpace << i;
            EXPECT_NEAR((&o.Particle(0).m_v3Speed.m_fX)[i], (&r.vSpeed.m_fX)[i], 1e-5f) << r.bSpeedInNodeSpace << i;
        }
    }
}

// The draws of one particle, in order, replayed on a generator of the same
// start: rate, speed spread, the unused second spread, position spread,
// size, random key, angle speed, life.
TEST(qCParticlesEmitterLegacy3dObject, OneParticleDrawsInItsOrderAndFillsItsRecord)
{
    // No reference node is set, so position and speed are compared as drawn, without a turn or a
    // move.
    qSLegacyFixture o;
    qCParticlesEmitterLegacy3dObject& e = o.m_oObject;
    e.m_oParticlesPerSecond = qCFloatInterval(2.0f, 3.0f);
    e.m_oSize = qCFloatInterval(0.5f, 1.0f);
    e.m_oLife = qCFloatInterval(2.0f, 4.0f);
    e.m_cColor = qCColor(0.5f, 0.25f, 1.0f, 0.75f);
    qSParticlesEmitterEmitPoint& rPoint = e.AddEmitPoint(qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), true);
    // Different widths per component, so a swapped axis or a swapped spread shows up in the
    // comparison.
    rPoint.m_vSpeedSpread = qCVec3(1.0f, 2.0f, 3.0f);
    // One component that is not zero is enough to cost all three draws.
    rPoint.m_vSecondSpread = qCVec3(0.0f, 0.0f, 1.0f);
    rPoint.m_vPositionSpread = qCVec3(4.0f, 5.0f, 6.0f);
    rPoint.m_fHeightRatio = 2.0f;
    rPoint.m_fRotSpeedMean = 1.0f;
    rPoint.m_fRotSpeedBias = 0.5f;
    // Rates from 2 to 3 leave at least 0.33 s between particles, so this step emits one and the
    // loop ends without drawing another rate.
    e._EmitFromEmitPoints(Step(0.1f));
    ASSERT_EQ(o.Living(), 1u);

    // The replay must take the draws in the emission's order: one for the rate, nine for the three
    // spreads, then one each for size, key, angle speed and life. Moving a draw in _EmitFromPoint
    // means moving it here.
    qCRandom g{1u};
    float const fRate = g.GetFloat(2.0f, 3.0f);
    qCVec3 vSpeed(0.0f, 1.0f, 0.0f);
    // Written with the same float operations as the emission, so the results below can be compared
    // for equality and not just nearness.
    vSpeed.m_fX += 1.0f * g.GetFloat(-0.5f, 0.5f);
    vSpeed.m_fY += 2.0f * g.GetFloat(-0.5f, 0.5f);
    vSpeed.m_fZ += 3.0f * g.GetFloat(-0.5f, 0.5f);
    for (int i = 0; i < 3; ++i)
        (void)g.GetFloat(-0.5f, 0.5f);
    qCVec3 vPos(1.0f, 0.0f, 0.0f);
    vPos.m_fX += 4.0f * g.GetFloat(-0.5f, 0.5f);
    vPos.m_fY += 5.0f * g.GetFloat(-0.5f, 0.5f);
    vPos.m_fZ += 6.0f * g.GetFloat(-0.5f, 0.5f);
    float const w = g.GetFloat(0.5f, 1.0f);
    unsigned int const uKey = unsigned(g.GetInt(0x7FFF));
    float const fAngleSpeed = g.GetFloatAround(1.0f, 0.5f);
    float const fLife = g.GetFloat(2.0f, 4.0f);
    // Equal states mean equal numbers of steps: an additional or missing draw is caught here even
    // if the record happened to match.
    EXPECT_EQ(qCParticlesEmitterLegacy3dObject::ms_oRandom.m_uSeed, g.m_uSeed);   // 15 draws, no more

    qCParticleTankSprite const& r = o.Particle(0);
    EXPECT_EQ(r.m_v3Speed, vSpeed);
    EXPECT_EQ(r.m_v3Pos, vPos);
    EXPECT_EQ(r.m_v2HalfSize, qCVec2(w, 2.0f * w));
    EXPECT_EQ(r.m_cColor, e.m_cColor);
    EXPECT_EQ(r.m_uRandKey, uKey);
    EXPECT_EQ(r.m_fAngle, 0.0f);
    EXPECT_EQ(r.m_fAngleSpeed, fAngleSpeed);
    EXPECT_EQ(r.m_fLife, fLife);
    EXPECT_EQ(r.m_fLifeTime, fLife);
    EXPECT_EQ(r.m_v3UpAxis, qCVec3(0.0f, 0.0f, 0.0f));
    // The due time started at 0 and advanced by one gap of the drawn rate, from which the step of
    // 0.1 is taken.
    EXPECT_NEAR(rPoint.m_fCarry, 1.0f / fRate - 0.1f, 1e-6f);
}

TEST(qCParticlesEmitterLegacy3dObject, OrientAlongSpeedGivesAxesAndMovesThePosition)
{
    qSLegacyFixture o;
    // With an identity node the rows are the plain axes, so the expected vectors can be worked out
    // by hand. The fixture has already computed the turned transform, hence the second call.
    o.m_oNode.m_mLocal = qCMatrix4::Identity;
    o.m_oNode.ComputeWorldTransform();
    qCParticlesEmitterLegacy3dObject& e = o.m_oObject;
    e.m_pReferenceNode = &o.m_oNode;
    e.m_oParticlesPerSecond = qCFloatInterval(1.0f, 1.0f);
    e.m_oSize = qCFloatInterval(0.5f, 0.5f);
    // Half width 0.5 and ratio 2 give an up axis of length 0.5 and a side axis of length 1. For
    // speed along Y, up cross Z points along +X; for the particle at rest, up lies on X and the
    // cross product points along -Y.
    struct Row
    {
        qCVec3 vSpeed;
        qCVec3 vUp, vSide;
    } const aRows[] = {{{0.0f, 2.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                       // No speed: along the node's X axis; the side is then along -Y.
                       {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}};
    for (Row const& r : aRows)
    {
        // Without this the particle of the previous row would still sit at index 0, the one read
        // below.
        e.ClearParticles();
        qSParticlesEmitterEmitPoint& rPoint = e.AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), r.vSpeed, true);
        rPoint.m_bOrientAlongSpeed = true;
        rPoint.m_fHeightRatio = 2.0f;
        e._EmitFromEmitPoints(Step(0.1f));
        ASSERT_EQ(o.Living(), 1u);
        qCParticleTankSprite const& p = o.Particle(0);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR((&p.m_v3UpAxis.m_fX)[i], (&r.vUp.m_fX)[i], 1e-6f) << i;
            EXPECT_NEAR((&p.m_v3SideAxis.m_fX)[i], (&r.vSide.m_fX)[i], 1e-6f) << i;
            // The point lies at the origin, so the position is just half of up plus half of side.
            EXPECT_NEAR((&p.m_v3Pos.m_fX)[i], 0.5f * ((&r.vUp.m_fX)[i] + (&r.vSide.m_fX)[i]), 1e-6f) << i;
        }
        // Leaves the next row with its own point alone; after the last row the list is empty,
        // which the two checks below use.
        e.RemoveEmitPoint(rPoint);
    }
    EXPECT_EQ(e.GetEmitPointCount(), 0u);
    EXPECT_EQ(e.m_pPointCursor, nullptr);
}

// Legacy objects update on workers at once: every draw of the shared
// generator takes exactly one step, none is lost.
TEST(qCParticlesEmitterLegacy3dObject, TheSharedGeneratorStepsOncePerDrawFromParallelUpdates)
{
    // This test has no fixture, so it brings the generator to its known start itself.
    _qResetParticleEmitterGenerators();
    EXPECT_TRUE(qCParticlesEmitterLegacy3dObject::ms_oRandom.m_bConcurrent);
    EXPECT_EQ(qCParticlesEmitterLegacy3dObject::ms_oRandom.m_uSeed, 1u);
    constexpr unsigned int c_uThreads = 4, c_uUpdates = 50;
    std::vector<qCParticlesEmitterLegacy3dObject*> vObjects;
    for (unsigned int u = 0; u < c_uThreads; ++u)
    {
        vObjects.push_back(new qCParticlesEmitterLegacy3dObject());
        // 100 per second over steps of 0.25 s gives 25 particles per update, the 25 in the
        // expected total below.
        vObjects.back()->m_oParticlesPerSecond = qCFloatInterval(100.0f, 100.0f);
        // The short life does not matter to the count: nothing calls UpdateTank, so no particle
        // ages and the living count equals the number emitted.
        vObjects.back()->m_oLife = qCFloatInterval(0.01f, 0.01f);
        vObjects.back()->AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), true);
    }
    std::vector<std::thread> vThreads;
    for (unsigned int u = 0; u < c_uThreads; ++u)
        vThreads.emplace_back([p = vObjects[u]] {
            // Each thread works on its own object, with its own tank and points; the generator is
            // the state they share.
            for (unsigned int k = 0; k < c_uUpdates; ++k)
                p->_EmitFromEmitPoints(Step(0.25f));
        });
    unsigned int uDraws = 0;
    for (unsigned int u = 0; u < c_uThreads; ++u)
    {
        // Joined before the count is read and the object deleted, since the thread writes to that
        // tank until it ends.
        vThreads[u].join();
        // Five draws a particle: rate, size, key, angle speed, life.
        uDraws += vObjects[u]->GetLivingParticleCount() * 5;
        delete vObjects[u];
    }
    // 4 threads x 50 updates x 25 particles x 5 draws = 25000.
    EXPECT_EQ(uDraws, c_uThreads * c_uUpdates * 25 * 5);
    // The threads may interleave in any order, but the state after a given number of steps is the
    // same. A lost step would leave the shared generator behind this one, which takes one step per
    // GetBool.
    qCRandom g{1u};
    for (unsigned int u = 0; u < uDraws; ++u)
        (void)g.GetBool();
    EXPECT_EQ(qCParticlesEmitterLegacy3dObject::ms_oRandom.m_uSeed, g.m_uSeed);
    // Later tests must not inherit the state these threads left.
    _qResetParticleEmitterGenerators();
    EXPECT_EQ(qCParticlesEmitterLegacy3dObject::ms_oRandom.m_uSeed, 1u);
}

TEST(qCParticlesEmitterLegacy3dObject, ActiveModifiersRunOnlyWithParticlesAndTime)
{
    qSLegacyFixture o;
    qCParticlesEmitterLegacy3dObject& e = o.m_oObject;
    // Made through the metaclass because the emitter's destructor destroys its modifiers that way;
    // adding them to the list below hands them over.
    qCLegacyTestModifier* const pOn = qCTRegisterClass<qCLegacyTestModifier>::MetaClass()->CreateObjectPtrT<qCLegacyTestModifier>();
    qCLegacyTestModifier* const pOff = qCTRegisterClass<qCLegacyTestModifier>::MetaClass()->CreateObjectPtrT<qCLegacyTestModifier>();
    pOff->m_bActive = false;
    e.m_vpModifiers.AddParam(pOn);
    e.m_vpModifiers.AddParam(pOff);
    qC3dParticleEffectorForceField* const pForce = e.AddModifierForceField(qCVec3(0.0f, -10.0f, 0.0f));
    e.UpdateTank(Step(0.1f));
    EXPECT_EQ(pOn->m_uUpdates, 0u);         // no particle yet
    e.m_oParticlesPerSecond = qCFloatInterval(1.0f, 1.0f);
    e.AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), true);
    // Goes through the public Emit, so the base emission runs as well; the count of 1 shows that
    // it adds nothing here.
    e.Emit(Step(0.1f));
    ASSERT_EQ(o.Living(), 1u);
    e.UpdateTank(Step(0.0f));
    EXPECT_EQ(pOn->m_uUpdates, 0u);         // time stands still
    // The first update in which both conditions hold, particles and a step above 0.
    e.UpdateTank(Step(0.1f));
    EXPECT_EQ(pOn->m_uUpdates, 1u);
    EXPECT_FALSE(pOn->m_bHadMatrix);
    EXPECT_EQ(pOff->m_uUpdates, 0u);
    // One update of 0.1 s under a force of -10 takes the speed from 0 to -1; had the step of 0 or
    // the empty tank counted, pOn would show more updates.
    EXPECT_NEAR(o.Particle(0).m_v3Speed.m_fY, -1.0f, 1e-6f);
    EXPECT_EQ(pForce->m_v3Force, qCVec3(0.0f, -10.0f, 0.0f));
}

TEST(qCParticlesEmitterLegacy3dObject, MeanAndBiasViewsAndModifierParameters)
{
    qCParticlesEmitterLegacy3dObject e;
    EXPECT_EQ(e.m_oSize, qCFloatInterval(0.5f, 0.5f));
    EXPECT_EQ(e.m_oLife, qCFloatInterval(1.0f, 5.0f));
    EXPECT_EQ(e.m_oParticlesPerSecond, qCFloatInterval(100.0f, 100.0f));
    // From the default life of [1, 5]: (1 + 5) / 2 = 3 and (5 - 1) / 2 = 2.
    EXPECT_FLOAT_EQ(e.UIGetParticleLifeTimeMean(), 3.0f);
    EXPECT_FLOAT_EQ(e.UIGetParticleLifeTimeBias(), 2.0f);
    // Asks for 0 and gets the floor, so the interval becomes [0.499, 0.501] around an unchanged
    // mean.
    e.UISetParticleSizeBias(0.0f);
    EXPECT_NEAR(e.UIGetParticleSizeBias(), 0.001f, 1e-7f);
    EXPECT_FLOAT_EQ(e.UIGetParticleSizeMean(), 0.5f);
    // The bias of 2 read above is kept, hence 8 to 12.
    e.UISetParticleLifeTimeMean(10.0f);
    EXPECT_EQ(e.m_oLife, qCFloatInterval(8.0f, 12.0f));
    e.UISetParticlePerSecondBias(5.0f);
    EXPECT_EQ(e.m_oParticlesPerSecond, qCFloatInterval(95.0f, 105.0f));

    qCColorRamp oColors;
    qCFloatRamp oSizes;
    // The modifiers store one over the life: 4 gives 0.25, and below 2 gives 0.5 and 0.5 gives 2.
    qC3dParticleModSizeWithLifeOld* const pSmaller = e.AddModifierSizeWithLife(4.0f, 0.25f);
    EXPECT_FLOAT_EQ(pSmaller->m_fInvLife, 0.25f);
    EXPECT_FLOAT_EQ(pSmaller->m_fAspectRatio, 1.0f);
    EXPECT_FLOAT_EQ(pSmaller->m_fSize, 0.25f);
    qC3dParticleEffectorColorRampOld* const pColors = e.AddModifierColorRamp(2.0f, &oColors);
    EXPECT_EQ(pColors->m_pRamp, &oColors);
    EXPECT_FLOAT_EQ(pColors->m_fInvLife, 0.5f);
    qC3dParticleEffectorSizeRampOld* const pSizes = e.AddModifierSizeRamp(0.5f, &oSizes);
    EXPECT_EQ(pSizes->m_pRamp, &oSizes);
    EXPECT_FLOAT_EQ(pSizes->m_fInvLife, 2.0f);
    EXPECT_FLOAT_EQ(pSizes->m_fSize, 1.0f);
    ASSERT_NE(e.AddModifierFadeWithLife(3.0f), nullptr);
    // Size, colour ramp, size ramp and fade: one entry for each call.
    EXPECT_EQ(e.m_vpModifiers.GetLength(), 4u);
    // Points go in front; the cursor follows the first.
    qSParticlesEmitterEmitPoint& rA = e.AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), false);
    qSParticlesEmitterEmitPoint& rB = e.AddEmitPoint(qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(e.m_pPointCursor, &rB);
    EXPECT_EQ(rA.m_pOwner, &e);
    // Both points were added inactive, so this shows the flag reaching the whole list and not just
    // the cursor's point.
    e.ActiveAllPoints(true);
    EXPECT_TRUE(rA.m_bActive && rB.m_bActive);
    // Removes the point the cursor names, the case in which it has to move on to the next one.
    e.RemoveEmitPoint(rB);
    EXPECT_EQ(e.m_pPointCursor, &rA);
}

// A point handed to an object that does not own it is refused: unlinking it
// from the wrong list would leave both lists pointing at a freed point.
TEST(qCParticlesEmitterLegacy3dObject, AnotherObjectsPointIsNotRemoved)
{
    qCParticlesEmitterLegacy3dObject oOwner;
    qCParticlesEmitterLegacy3dObject oOther;
    qSParticlesEmitterEmitPoint& rPoint = oOwner.AddEmitPoint(qCVec3(1.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), true);
    // The other object gets a point of its own, so that its list is not empty and a wrong removal
    // would show in its count.
    oOther.AddEmitPoint(qCVec3(2.0f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 0.0f), true);
    // Reports a warning and returns; the test relies on that level letting execution go on.
    oOther.RemoveEmitPoint(rPoint);
    EXPECT_EQ(oOther.GetEmitPointCount(), 1u);
    ASSERT_EQ(oOwner.GetEmitPointCount(), 1u);
    EXPECT_EQ(oOwner.m_pPointCursor, &rPoint);
    // Reads the point itself, to show that it still holds its values after the refused call.
    EXPECT_EQ(rPoint.m_vPosition, qCVec3(1.0f, 0.0f, 0.0f));
    // The same point is accepted by its owner, so the refusal hangs on m_pOwner and not on the
    // point's state.
    oOwner.RemoveEmitPoint(rPoint);
    EXPECT_EQ(oOwner.GetEmitPointCount(), 0u);
    EXPECT_EQ(oOwner.m_pPointCursor, nullptr);
}

// Installed after the holder's own function: this class draws through its
// effect's renderers, any other holder as before.
TEST(qCParticlesEmitterLegacy3dObject, TheHolderListDrawsItThroughItsRenderers)
{
    // The range covers both installations, the holder's and this class's. Finding the legacy
    // function in the slot shows that it was set last.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities - 1, qSGlobalFunctionPriority::Utilities);
    EXPECT_EQ(qCSceneGraphRenderCache::GetInsertFunction(4), &qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache);
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Utilities - 1, qSGlobalFunctionPriority::Utilities);
    // Empty only if this class gives the slot back to the holder first and the holder then clears
    // it; the reverse order would leave the holder's function there.
    EXPECT_EQ(qCSceneGraphRenderCache::GetInsertFunction(4), nullptr);

    qSLegacyFixture o;
    qC3dParticleEffectSetting oSettings;
    oSettings.m_oRenderSettings.AddSetting(
        *qCTRegisterClass<qCLegacyTestRendererSetting>::MetaClass()->CreateObjectPtrT<qCLegacyTestRendererSetting>());
    // Builds the runtime renderer from the setting's GetRuntimeClass. The cast below depends on it
    // being the single renderer in the effect.
    oSettings.SynchronizeRuntimePool(o.m_oObject.m_oEffect);
    qCLegacyTestRenderer& rRenderer = static_cast<qCLegacyTestRenderer&>(o.m_oObject.m_oEffect.m_oRenderers.Get(0));
    qCTestPrimitiveHandler oHandler;
    // Called directly, because the slot in the render cache was just cleared.
    qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache(o.m_oObject, oHandler, o.m_oNode);
    EXPECT_EQ(rRenderer.m_uRenders, 0u);    // no particle
    o.m_oObject.RequestParticle();
    qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache(o.m_oObject, oHandler, o.m_oNode);
    EXPECT_EQ(rRenderer.m_uRenders, 1u);
    // The object went through its renderer alone; had it also been drawn as a holder, a primitive
    // would be here.
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());

    // A plain holder has another class id, so the same function must pass it on to the holder's
    // drawing.
    qCPartHolder3dObject oHolder;
    oHolder.CreateOrSetDefaultMaterial(qCTResourcePtr<qCTexture>());
    oHolder.RequestParticle();
    qCParticlesEmitterLegacy3dObject::_InsertFromRenderCache(oHolder, oHandler, o.m_oNode);
    // The holder adds its primitive only with a material, and whether the default one can be made
    // depends on the test's surroundings, so both outcomes are accepted.
    EXPECT_EQ(oHandler.m_vPrimitives.size(), oHolder.m_pMaterial.Get() ? 1u : 0u);
    // Still 1: drawing the plain holder did not touch the legacy object's renderer.
    EXPECT_EQ(rRenderer.m_uRenders, 1u);
}
