// The point emitter: its cube of spread, speeds, the interpolation back along
// the path, world-space placement on a moved node, copies and stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// The tests change m_oSettings after SetSettings and expect the next Emit to follow: the emitter
// holds the settings by address, as CopiesAndStoredForm checks through GetSettings. The settings
// and the generator must therefore stay where they are while the emitter is in use.
struct qSPointFixture
{
    qSPointFixture()
    {
        // Equal ends fix the life at 5, yet the random draw for it is still taken, as the counts
        // in DrawsPerParticle show.
        m_oSettings.m_oLife = qCFloatInterval{5.0f, 5.0f};
        m_oSettings.m_fRandomRadius = 0.5f;
        m_oSettings.m_vSpeedMean = qCVec3(0, 3, 0);
        m_oSettings.m_vSpeedBias = qCVec3(1, 0.5f, 1);
        m_oEmitter.SetSettings(m_oSettings);
        // A private generator with a fixed seed makes each fixture repeat the same particles,
        // whatever other tests have drawn from the shared one.
        m_oRandom.m_uSeed = 7;
        m_oEmitter.SetRandom(&m_oRandom);
        m_oObject.m_bLocalSpace = true;
    }
    qC3dParticleEmitterPointSettings m_oSettings;
    qC3dParticleEmitterPoint m_oEmitter;
    qCParticlesEmitter3dObject m_oObject;
    qCRandom m_oRandom;
};
} // namespace

TEST(qC3dParticleEmitterPoint, SpreadAndSpeeds)
{
    qSPointFixture o;
    for (int i = 0; i < 200; ++i)
    {
        // The record lies in the object's tank, so it is read within this pass, before a further
        // Emit can grow the tank.
        qCParticleTankSprite const& r = *o.m_oEmitter.Emit(o.m_oObject, qI3dParticleEmitter::qSEmitLerp());
        for (float f : {r.m_v3Pos.m_fX, r.m_v3Pos.m_fY, r.m_v3Pos.m_fZ})
            EXPECT_LE(std::fabs(f), 0.5f);
        // Mean 3 with bias 0.5 puts the y speed between 2.5 and 3.5: the bias is the largest
        // distance from the mean to either side, not the whole width.
        EXPECT_GE(r.m_v3Speed.m_fY, 2.5f);
        EXPECT_LE(r.m_v3Speed.m_fY, 3.5f);
    }
    // A cube, not a ball: some corners lie outside the inscribed sphere.
    unsigned int uOutside = 0;
    for (unsigned int u = 0; u < o.m_oObject.m_pTank->m_uLivingCount; ++u)
    {
        qCVec3 const& v = o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos;
        // The comparison adds 1 or 0. The limit is the squared radius, 0.5 * 0.5 = 0.25: a
        // particle at (0.4, 0.4, 0.4) gives 0.48 and counts, one at (0.2, 0.2, 0.2) gives 0.12 and
        // does not.
        uOutside += v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ > 0.25f;
    }
    EXPECT_GT(uOutside, 0u);
    // The same seed gives bit-identical records.
    qSPointFixture o2;
    for (int i = 0; i < 200; ++i)
        o2.m_oEmitter.Emit(o2.m_oObject, qI3dParticleEmitter::qSEmitLerp());
    // The raw bytes are compared, so a field that Emit left unset would show up here as well as a
    // different random value.
    EXPECT_EQ(std::memcmp(&o.m_oObject.m_pTank->m_vSprites[0], &o2.m_oObject.m_pTank->m_vSprites[0],
                          200 * sizeof(qCParticleTankSprite)),
              0);
}

TEST(qC3dParticleEmitterPoint, InterpolationGoesBackAlongThePath)
{
    qSPointFixture o;
    // Without the random cube a particle's x comes from the emitter's path alone, so it can be
    // compared with exact positions below.
    o.m_oSettings.m_fRandomRadius = 0.0f;
    o.m_oSettings.m_bInterpolateBetweenFrames = true;
    o.m_oSettings.m_fEmissionRate = 100.0f;
    qSTime oTime;
    oTime.Increment(0.1f);                  // ten a frame
    o.m_oEmitter.EmitIfNeeded(o.m_oObject, oTime);   // first frame: nothing to go back to
    unsigned int const uFirst = o.m_oObject.m_pTank->m_uLivingCount;
    // m_vPreviousPos starts at the largest float in each component, which stands for no position.
    // If the first update took it as the start of a path, these x values would be far from 0.
    for (unsigned int u = 0; u < uFirst; ++u)
        EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos.m_fX, 0.0f);
    o.m_oEmitter.m_mTransform.SetRow(3, qCVec3(1, 0, 0));   // moved 1 m
    o.m_oEmitter.EmitIfNeeded(o.m_oObject, oTime);
    unsigned int const uAll = o.m_oObject.m_pTank->m_uLivingCount;
    // At least three new particles are needed for the order check to mean something, and the reads
    // at uFirst and uAll - 1 rely on there being some.
    ASSERT_GT(uAll, uFirst + 2);
    // The k-th of the update goes back by min((k + 1) step, 1) of the path:
    // spread between the two positions, the last at the previous one.
    float fPrevious = 2.0f;
    for (unsigned int u = uFirst; u < uAll; ++u)
    {
        float const fX = o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos.m_fX;
        EXPECT_GE(fX, 0.0f);
        EXPECT_LE(fX, fPrevious);           // the factor stops at 1
        fPrevious = fX;
    }
    // The first new particle goes back 0.2 of the way from x = 1 to x = 0, which gives 0.8; at ten
    // particles a frame that is two steps of 0.1. This one needs a tolerance for rounding, while
    // the last has its factor held at exactly 1 and must land on 0.
    EXPECT_NEAR(o.m_oObject.m_pTank->m_vSprites[uFirst].m_v3Pos.m_fX, 0.8f, 1e-5f);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[uAll - 1].m_v3Pos.m_fX, 0.0f);
}

TEST(qC3dParticleEmitterPoint, WorldSpaceOnAMovedNode)
{
    qSPointFixture o;
    o.m_oSettings.m_fRandomRadius = 0.0f;
    // With no bias the speed is the mean itself, so the turned speed can be compared exactly.
    o.m_oSettings.m_vSpeedBias = qCVec3();
    qCSceneGraph oGraph;
    qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
    oGraph.GrabRootNode().AttachChild(*pNode);
    pNode->AttachObject(o.m_oObject);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(0, qCVec3(0, 1, 0));           // a quarter turn, then 5 along z
    m.SetRow(1, qCVec3(-1, 0, 0));
    m.SetRow(3, qCVec3(0, 0, 5));
    pNode->SetLocalTransform(m);
    // World-space emission goes through the node's world transform, so that is worked out after
    // the local one is set and before the first Emit.
    pNode->ComputeWorldTransform();
    for (bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        o.m_oObject.m_bLocalSpace = bLocal;
        qCParticleTankSprite const& r = *o.m_oEmitter.Emit(o.m_oObject, qI3dParticleEmitter::qSEmitLerp());
        EXPECT_EQ(r.m_v3Pos, bLocal ? qCVec3(0, 0, 0) : qCVec3(0, 0, 5));
        // Rows are the images of the axes: y goes to (-1, 0, 0), so the speed (0, 3, 0) becomes
        // (-3, 0, 0). The translation of 5 along z applies to the position and not to the speed.
        // In local space the node changes neither.
        EXPECT_EQ(r.m_v3Speed, bLocal ? qCVec3(0, 3, 0) : qCVec3(-3, 0, 0));
    }
    // The object belongs to the fixture, not to the graph. oGraph was declared later and is
    // destroyed first, so the object is taken off the node before that.
    pNode->DetachAllObject();
}

TEST(qC3dParticleEmitterPoint, CopiesAndStoredForm)
{
    qSPointFixture o;
    // The carry and the previous position are running state rather than settings. A copy must keep
    // both to go on emitting where its source stood, without a jump in rate or path.
    o.m_oEmitter.m_fEmissionCarry = 0.25f;
    o.m_oEmitter.m_vPreviousPos = qCVec3(1, 2, 3);
    qC3dParticleEmitterPoint* const p = static_cast<qC3dParticleEmitterPoint*>(
        qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass()->CopyCreateObject(&o.m_oEmitter));
    EXPECT_EQ(p->m_fEmissionCarry, 0.25f);
    EXPECT_EQ(p->m_vPreviousPos, qCVec3(1, 2, 3));
    // The copy refers to the same settings object as its source; the settings are not duplicated,
    // so a later change to them concerns both emitters.
    EXPECT_EQ(p->GetSettings(), &o.m_oSettings);
    qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass()->DestroyObject(p);

    o.m_oSettings.m_vLocalOffset = qCVec3(0, 1, 0);
    o.m_oSettings.m_bInterpolateBetweenFrames = true;
    std::string const s = SaveBinary(o.m_oSettings);
    // A new settings object has zero vectors, radius 0 and interpolation off, so each value
    // checked below can only have come from the stored bytes.
    qC3dParticleEmitterPointSettings oLoaded;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_vSpeedMean, qCVec3(0, 3, 0));
    EXPECT_EQ(oLoaded.m_vLocalOffset, qCVec3(0, 1, 0));
    EXPECT_TRUE(oLoaded.m_bInterpolateBetweenFrames);
    EXPECT_EQ(oLoaded.m_fRandomRadius, 0.5f);
}

// Box, cylinder and sphere emitters.

namespace
{
// One emitter of a kind with its own seeded generator, on an object whose
// particles stay local unless a test says otherwise.
template <class TSettings, class TRuntime>
struct qSShapeFixture
{
    // The box and the sphere keep their own copy of the extent or radius. A test that changes it
    // in m_oSettings afterwards has to call OnSettingsChanged before Emit; the cylinder has no
    // such copy and reads its radius and height from the settings.
    qSShapeFixture()
    {
        m_oSettings.m_oLife = qCFloatInterval{5.0f, 5.0f};
        m_oEmitter.SetSettings(m_oSettings);
        m_oRandom.m_uSeed = 11;
        m_oEmitter.SetRandom(&m_oRandom);
        m_oObject.m_bLocalSpace = true;
    }
    qCParticleTankSprite const& Emit() { return *m_oEmitter.Emit(m_oObject, qI3dParticleEmitter::qSEmitLerp()); }
    // Steps the generator took for one particle.
    unsigned int StepsOfOneEmit()
    {
        // The count is found by replay: a copy of the generator from before the Emit is stepped
        // until its state equals the state the Emit left. A box particle, for example, needs 11
        // steps.
        qCRandom oFollower = m_oRandom;
        Emit();
        for (unsigned int u = 0; u < 64; ++u)
        {
            // The states are compared before stepping, so an Emit that drew nothing from this
            // generator gives 0.
            if (oFollower.m_uSeed == m_oRandom.m_uSeed)
                return u;
            oFollower.GetInt(1);
        }
        // No match within 64 comparisons. The value differs from the expected counts, and being
        // odd it also fails the even-number check made for the disc.
        return 0xFFFFFFFFu;
    }
    TSettings m_oSettings;
    TRuntime m_oEmitter;
    qCParticlesEmitter3dObject m_oObject;
    qCRandom m_oRandom;
};

typedef qSShapeFixture<qC3dParticleEmitterBoxSettings, qC3dParticleEmitterBox> qSBoxFixture;
typedef qSShapeFixture<qC3dParticleEmitterCylinderSettings, qC3dParticleEmitterCylinder> qSCylinderFixture;
typedef qSShapeFixture<qC3dParticleEmitterSphereSettings, qC3dParticleEmitterSphere> qSSphereFixture;

// The cylinder's axis is y, so the distance from it leaves y out.
float _qShapesAxisDistance(qCVec3 const& a_v) { return std::sqrt(a_v.m_fX * a_v.m_fX + a_v.m_fZ * a_v.m_fZ); }
float _qShapesLength(qCVec3 const& a_v) { return std::sqrt(a_v.GetSquareNorm()); }
} // namespace

TEST(qC3dParticleEmitterShapes, DrawsPerParticle)
{
    // Position and speed draws, then size, life, angle, angle speed and the key.
    qSBoxFixture oBox;
    EXPECT_EQ(oBox.StepsOfOneEmit(), 6u + 5u);
    qSCylinderFixture oRim;
    oRim.m_oSettings.m_bCorrolarPosition = true;
    EXPECT_EQ(oRim.StepsOfOneEmit(), 3u + 5u);
    qSSphereFixture oSurface;
    EXPECT_EQ(oSurface.StepsOfOneEmit(), 2u + 5u);
    qSSphereFixture oInside;
    oInside.m_oSettings.m_bOnSurface = false;
    EXPECT_EQ(oInside.StepsOfOneEmit(), 3u + 5u);
    // Radius 0: the auxiliary generator gives the direction.
    qSSphereFixture oCentre;
    // The sphere works from the emitter's own radius, so setting it here is enough without
    // OnSettingsChanged. The cylinder below has to be given its radius in the settings.
    oCentre.m_oEmitter.m_fRadius = 0.0f;
    // The auxiliary generator is a separate static one, so the direction costs the private
    // generator nothing and the five common draws remain.
    EXPECT_EQ(oCentre.StepsOfOneEmit(), 0u + 5u);
    qSCylinderFixture oAxis;
    oAxis.m_oSettings.m_fRadius = 0.0f;
    EXPECT_EQ(oAxis.StepsOfOneEmit(), 0u + 5u);
    // Inside the disc: a pair, again while outside the unit circle, then the height.
    qSCylinderFixture oDisc;
    for (int i = 0; i < 50; ++i)
    {
        unsigned int const u = oDisc.StepsOfOneEmit();
        // One pair, the height and the five common draws make 8. Each rejected pair adds 2, so one
        // retry gives 10 and two give 12; an odd count would mean a draw outside this pattern.
        EXPECT_TRUE(u >= 8u && u % 2u == 0u) << u;
    }
}

TEST(qC3dParticleEmitterShapes, Placement)
{
    constexpr int c_iCount = 400;
    qCMatrix4 mMoved = qCMatrix4::Identity;
    mMoved.SetRow(3, qCVec3(1, 2, 3));
    {
        SCOPED_TRACE("box of extent 0: at the emitter's translation; the extent waits for OnSettingsChanged");
        qSBoxFixture o;
        o.m_oSettings.m_oExtent = qCBox3(qCVec3(0, 0, 0), qCVec3(0, 0, 0));
        o.m_oEmitter.m_mTransform = mMoved;
        // The settings already hold an empty extent, but the emitter still uses the -1 to 1 box it
        // had, so the particle lies off the translation. Once OnSettingsChanged has run, the
        // position is exact.
        EXPECT_NE(o.Emit().m_v3Pos, qCVec3(1, 2, 3));
        o.m_oEmitter.OnSettingsChanged();
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(o.Emit().m_v3Pos, qCVec3(1, 2, 3));
        o.m_oSettings.m_oExtent = qCBox3(qCVec3(-1, 0, 0), qCVec3(1, 0, 0));
        o.m_oSettings.m_vSpeedMean = qCVec3(0, 4, 0);
        o.m_oSettings.m_vSpeedBias = qCVec3(0, 1, 0);
        o.m_oEmitter.OnSettingsChanged();
        for (int i = 0; i < c_iCount; ++i)
        {
            qCParticleTankSprite const& r = o.Emit();
            // The emitter stands at x = 1 and the extent reaches 1 to each side, so x lies between
            // 0 and 2. The extent has no size along y, which keeps y at exactly 2.
            EXPECT_LE(std::fabs(r.m_v3Pos.m_fX - 1.0f), 1.0f);
            EXPECT_EQ(r.m_v3Pos.m_fY, 2.0f);
            // Mean 4 and bias 1 allow y speeds from 3 to 5.
            EXPECT_GE(r.m_v3Speed.m_fY, 3.0f);
            EXPECT_LE(r.m_v3Speed.m_fY, 5.0f);
        }
    }
    {
        SCOPED_TRACE("cylinder rim of radius 2: at 2 from the axis, within half the height");
        qSCylinderFixture o;
        o.m_oSettings.m_bCorrolarPosition = true;
        o.m_oSettings.m_fRadius = 2.0f;
        o.m_oSettings.m_fHeight = 3.0f;
        o.m_oSettings.m_vSpeed = qCVec3(0, 1, 0);
        float fHighest = 0.0f;
        for (int i = 0; i < c_iCount; ++i)
        {
            qCParticleTankSprite const& r = o.Emit();
            EXPECT_NEAR(_qShapesAxisDistance(r.m_v3Pos), 2.0f, 1e-5f);
            // The height is centred on the emitter: 3 in all means at most 1.5 up or down.
            EXPECT_LE(std::fabs(r.m_v3Pos.m_fY), 1.5f);
            fHighest = std::fmax(fHighest, std::fabs(r.m_v3Pos.m_fY));
            // T turns about the axis: from +x toward -z.
            EXPECT_NEAR(r.m_v3Speed.m_fX, r.m_v3Pos.m_fZ / 2.0f, 1e-5f);
            // The speed's second component turns about the axis at unit length on the rim. At (2,
            // 0, 0) the two checks ask for x speed 0 and z speed -1; at (0, 0, 2) they ask for x
            // speed 1 and z speed 0.
            EXPECT_NEAR(r.m_v3Speed.m_fZ, -r.m_v3Pos.m_fX / 2.0f, 1e-5f);
            EXPECT_EQ(r.m_v3Speed.m_fY, 0.0f);
        }
        // The bound above would also hold if the particles stayed near the middle; this one makes
        // sure that the draws reach most of the height.
        EXPECT_GT(fHighest, 1.2f);
    }
    {
        SCOPED_TRACE("cylinder disc: inside the radius, speed straight out from the axis");
        qSCylinderFixture o;
        o.m_oSettings.m_fRadius = 2.0f;
        o.m_oSettings.m_vSpeed = qCVec3(1, 0, 0);
        float fNearest = 2.0f;
        for (int i = 0; i < c_iCount; ++i)
        {
            qCParticleTankSprite const& r = o.Emit();
            EXPECT_LE(_qShapesAxisDistance(r.m_v3Pos), 2.0f + 1e-5f);
            fNearest = std::fmin(fNearest, _qShapesAxisDistance(r.m_v3Pos));
            // Inside the disc the outward direction is the position divided by the radius and is
            // not brought to unit length. A particle at distance 1 of radius 2 therefore gets half
            // the set speed, and the full speed is reached at the rim.
            EXPECT_NEAR(r.m_v3Speed.m_fX * 2.0f, r.m_v3Pos.m_fX, 1e-5f);
            EXPECT_NEAR(r.m_v3Speed.m_fZ * 2.0f, r.m_v3Pos.m_fZ, 1e-5f);
            EXPECT_EQ(r.m_v3Speed.m_fY, 0.0f);
        }
        // The inner quarter of the radius covers 1/16 of the disc, so 400 particles should put
        // some there; if they all lay on the rim, this would fail.
        EXPECT_LT(fNearest, 0.5f);
    }
    {
        SCOPED_TRACE("sphere on the surface of radius 2, speed N along the direction");
        qSSphereFixture o;
        o.m_oSettings.m_fRadius = 2.0f;
        o.m_oSettings.m_vSpeed = qCVec3(1, 0, 0);
        // The radius was changed after SetSettings, so the emitter has to take it over before the
        // length checks against 2.
        o.m_oEmitter.OnSettingsChanged();
        for (int i = 0; i < c_iCount; ++i)
        {
            qCParticleTankSprite const& r = o.Emit();
            EXPECT_NEAR(_qShapesLength(r.m_v3Pos), 2.0f, 1e-5f);
            EXPECT_NEAR(_qShapesLength(r.m_v3Speed), 1.0f, 1e-5f);
        }
    }
    {
        SCOPED_TRACE("sphere inside: distances uniform from 0 to the radius");
        qSSphereFixture o;
        o.m_oSettings.m_bOnSurface = false;
        o.m_oSettings.m_fRadius = 2.0f;
        o.m_oEmitter.OnSettingsChanged();
        double dSum = 0.0;
        for (int i = 0; i < 4000; ++i)
        {
            float const f = _qShapesLength(o.Emit().m_v3Pos);
            EXPECT_LE(f, 2.0f + 1e-5f);
            dSum += f;
        }
        // A distance drawn evenly from 0 to 2 averages 1. Filling the volume evenly would average
        // 1.5, since the outer shells hold more space, so this check tells the two apart.
        // Particles are thus denser toward the centre.
        EXPECT_NEAR(dSum / 4000.0, 1.0, 0.05);
    }
}

TEST(qC3dParticleEmitterShapes, RadiusZeroTakesTheAuxiliaryDirectionsTheSameEachRun)
{
    auto fnRun = []()
    {
        // The auxiliary generators are static and keep running from one emitter to the next.
        // Without this reset the second run would start from other directions, although both
        // fixtures are rebuilt with the same seed.
        _qResetParticleEmitterGenerators();
        std::vector<float> v;
        qSSphereFixture oSphere;
        oSphere.m_oSettings.m_fRadius = 0.0f;
        oSphere.m_oSettings.m_vSpeed = qCVec3(1, 0, 0);
        oSphere.m_oEmitter.OnSettingsChanged();
        qSCylinderFixture oCylinder;
        oCylinder.m_oSettings.m_fRadius = 0.0f;
        oCylinder.m_oSettings.m_vSpeed = qCVec3(0, 0, 1);
        for (int i = 0; i < 20; ++i)
        {
            qCParticleTankSprite const& r = oSphere.Emit();
            EXPECT_EQ(r.m_v3Pos, qCVec3(0, 0, 0));
            // Position 0 gives no direction of its own, so the auxiliary vector supplies one. The
            // length of 1 shows that it is normalized before the set speed is applied.
            EXPECT_NEAR(_qShapesLength(r.m_v3Speed), 1.0f, 1e-5f);
            v.push_back(r.m_v3Speed.m_fX);
            qCParticleTankSprite const& rC = oCylinder.Emit();
            // With radius 0 the cylinder's particles start at the centre, with no spread along the
            // height either; this agrees with DrawsPerParticle, which finds no height draw.
            EXPECT_EQ(rC.m_v3Pos, qCVec3(0, 0, 0));
            v.push_back(rC.m_v3Speed.m_fY);
        }
        return v;
    };
    std::vector<float> const v = fnRun();
    // The shared emitter generator runs on between the runs; the reset brings both back.
    qI3dParticleEmitter::ms_oSharedRandom.GetInt(5);
    EXPECT_EQ(fnRun(), v);
    // Both kinds start from state 1 and serve 20 directions each, so equal states mean that they
    // take the same number of steps for a direction.
    EXPECT_EQ(qC3dParticleEmitterSphere::ms_oAuxRandom.m_oRandom.m_uSeed, qC3dParticleEmitterCylinder::ms_oAuxRandom.m_oRandom.m_uSeed);
    _qResetParticleEmitterGenerators();
    EXPECT_EQ(qI3dParticleEmitter::ms_oSharedRandom.m_uSeed, 1u);
    EXPECT_EQ(qC3dParticleEmitterPoint::ms_oAuxRandom.m_oRandom.m_uSeed, 1u);
    // The reset brings back the state but must leave the generator in concurrent mode.
    EXPECT_TRUE(qC3dParticleEmitterSphere::ms_oAuxRandom.m_oRandom.m_bConcurrent);
}

TEST(qC3dParticleEmitterShapes, WorldSpaceSphereOnAMovedNodeAndBoxes)
{
    qSSphereFixture o;
    o.m_oSettings.m_fRadius = 0.5f;
    o.m_oEmitter.OnSettingsChanged();
    qCSceneGraph oGraph;
    qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
    oGraph.GrabRootNode().AttachChild(*pNode);
    pNode->AttachObject(o.m_oObject);
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(0, 0, 5));
    pNode->SetLocalTransform(m);
    pNode->ComputeWorldTransform();
    o.m_oObject.m_bLocalSpace = false;
    for (int i = 0; i < 50; ++i)
    {
        qCParticleTankSprite const& r = o.Emit();
        // The emitter itself has not moved, so the sphere is centred on the node's translation, 5
        // along z.
        EXPECT_NEAR(_qShapesLength(r.m_v3Pos - qCVec3(0, 0, 5)), 0.5f, 1e-5f);
    }
    pNode->DetachAllObject();

    // Runtime boxes around the emitter's place; settings boxes around the origin.
    qCMatrix4 mAt = qCMatrix4::Identity;
    mAt.SetRow(3, qCVec3(1, 0, 0));
    o.m_oEmitter.m_mTransform = mAt;
    // The minimum lies above the maximum, so this box is empty: merging bounds into it gives those
    // bounds alone, with no share of the origin.
    qCBox3 oBox = qCBox3(qCVec3(3.4e38f), qCVec3(-3.4e38f));
    o.m_oEmitter.GetWorldBox(oBox);
    // A radius of 0.5 around x = 1 gives 0.5 to 1.5, and -0.5 to 0.5 on the other two axes.
    EXPECT_EQ(oBox, qCBox3(qCVec3(0.5f, -0.5f, -0.5f), qCVec3(1.5f, 0.5f, 0.5f)));
    qSBoxFixture oB;
    oB.m_oEmitter.m_mTransform = mAt;
    qCBox3 oBoxB = qCBox3(qCVec3(3.4e38f), qCVec3(-3.4e38f));
    oB.m_oEmitter.GetWorldBox(oBoxB);
    EXPECT_EQ(oBoxB, qCBox3(qCVec3(0, -1, -1), qCVec3(2, 1, 1)));
    qCOBox3 oOriented;
    oB.m_oSettings.ComputeWorldBoxAt(mAt, oOriented);
    // The oriented box keeps the extent in the emitter's frame and carries the matrix beside it,
    // so the translation must not appear in m_b3Box as well.
    EXPECT_EQ(oOriented.m_b3Box, oB.m_oSettings.m_oExtent);
    EXPECT_EQ(oOriented.m_m4Transform, mAt);
    qSCylinderFixture oC;
    oC.m_oSettings.m_fRadius = 2.0f;
    oC.m_oSettings.ComputeWorldBoxAt(mAt, oOriented);
    EXPECT_EQ(oOriented.m_b3Box, qCBox3(qCVec3(-2, -2, -2), qCVec3(2, 2, 2)));
}

TEST(qC3dParticleEmitterShapes, CopiesAndStoredForms)
{
    qSBoxFixture oBox;
    // This extent differs from the one in the settings, so the check below tells whether the copy
    // took the emitter's own value or went back to the settings.
    oBox.m_oEmitter.m_oExtent = qCBox3(qCVec3(0, 0, 0), qCVec3(1, 2, 3));
    qC3dParticleEmitterBox* const pBox = static_cast<qC3dParticleEmitterBox*>(
        qCTRegisterClass<qC3dParticleEmitterBox>::MetaClass()->CopyCreateObject(&oBox.m_oEmitter));
    EXPECT_EQ(pBox->m_oExtent, oBox.m_oEmitter.m_oExtent);
    EXPECT_EQ(pBox->GetSettings(), &oBox.m_oSettings);
    qCTRegisterClass<qC3dParticleEmitterBox>::MetaClass()->DestroyObject(pBox);
    qSSphereFixture oSphere;
    oSphere.m_oEmitter.m_fRadius = 7.0f;
    qC3dParticleEmitterSphere* const pSphere = static_cast<qC3dParticleEmitterSphere*>(
        qCTRegisterClass<qC3dParticleEmitterSphere>::MetaClass()->CopyCreateObject(&oSphere.m_oEmitter));
    EXPECT_EQ(pSphere->m_fRadius, 7.0f);
    qCTRegisterClass<qC3dParticleEmitterSphere>::MetaClass()->DestroyObject(pSphere);

    oBox.m_oSettings.m_oExtent = qCBox3(qCVec3(-2, 0, 0), qCVec3(2, 1, 1));
    oBox.m_oSettings.UiSetSpeedBias(qCVec3(-1, 2, 3));
    // The Ui setter raises the negative x to 0, while SetSpeedBias stores what it is given. The -1
    // also has to survive saving and loading, so neither of those steps may clamp.
    EXPECT_EQ(oBox.m_oSettings.m_vSpeedBias, qCVec3(0, 2, 3));
    oBox.m_oSettings.SetSpeedBias(qCVec3(-1, 2, 3));
    EXPECT_EQ(oBox.m_oSettings.m_vSpeedBias, qCVec3(-1, 2, 3));
    {
        std::string const s = SaveBinary(oBox.m_oSettings);
        qC3dParticleEmitterBoxSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_oExtent, oBox.m_oSettings.m_oExtent);
        EXPECT_EQ(oLoaded.m_vSpeedBias, qCVec3(-1, 2, 3));
    }
    qSCylinderFixture oCylinder;
    oCylinder.m_oSettings.m_vSpeed = qCVec3(1, 2, 3);
    oCylinder.m_oSettings.m_fRadius = 4.0f;
    oCylinder.m_oSettings.m_fHeight = 5.0f;
    oCylinder.m_oSettings.UiSetCorrolarPosition(true);
    {
        std::string const s = SaveText(oCylinder.m_oSettings);
        qC3dParticleEmitterCylinderSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_EQ(oLoaded.m_vSpeed, qCVec3(1, 2, 3));
        EXPECT_EQ(oLoaded.m_fRadius, 4.0f);
        EXPECT_EQ(oLoaded.m_fHeight, 5.0f);
        EXPECT_TRUE(oLoaded.GetCorrolarPosition());
    }
    // Sphere: minor 0 carries a vec3 before the speed, read and dropped.
    oSphere.m_oSettings.m_vSpeed = qCVec3(1, 2, 3);
    oSphere.m_oSettings.m_fRadius = 6.0f;
    oSphere.m_oSettings.m_bOnSurface = false;
    std::string const s = SaveText(oSphere.m_oSettings);
    // The sphere's own fields as they end the text: the three speed components, the radius and the
    // surface flag.
    std::string const sTail = "f|=1\nf|=2\nf|=3\nf|=6\nb|=0\n";
    // Both pieces must be present in the saved text, because the minor 0 form is made by replacing
    // them.
    ASSERT_NE(s.find("qC3dParticleEmitterSphereSettings[79622928](1.1)"), std::string::npos) << s;
    ASSERT_NE(s.find(sTail), std::string::npos) << s;
    for (bool bMinor0 : {false, true})
    {
        SCOPED_TRACE(bMinor0);
        std::string s0 = s;
        // The older form is built from the current one by lowering the version and putting three
        // values of 9 ahead of the tail. If the loader failed to skip them, the speed would come
        // back as (9, 9, 9) and the fields after it would be shifted.
        if (bMinor0)
            s0 = Replace(Replace(s0, "qC3dParticleEmitterSphereSettings[79622928](1.1)",
                                 "qC3dParticleEmitterSphereSettings[79622928](1.0)"),
                         sTail, "f|=9\nf|=9\nf|=9\n" + sTail);
        qC3dParticleEmitterSphereSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s0.data()), s0.size(), oLoaded)) << s0;
        EXPECT_EQ(oLoaded.m_vSpeed, qCVec3(1, 2, 3));
        EXPECT_EQ(oLoaded.m_fRadius, 6.0f);
        EXPECT_FALSE(oLoaded.m_bOnSurface);
    }
}

TEST(qC3dParticleEmitterShapes, DebugDrawGoldens)
{
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(1, 2, 3));
    qCDebugDrawInfo oInfo;
    oInfo.m_oDefaultOptions.m_cColor = qCColor(0, 1, 0, 1);
    qCRecordingImRenderer oRecorder;
    // The kinds' own draws; of an arrow only its shaft, the first of its lines.
    auto fnLines = [&oRecorder]()
    {
        std::string s;
        bool bInArrow = false;
        for (qCRecordingImRenderer::qSPrimitive const& r : oRecorder.m_vDrawn)
        {
            // rfind with position 0 can match only at the start, so this asks whether the text
            // begins with LineWC.
            bool const bLine = r.m_sLine.rfind("LineWC", 0) == 0;
            if (!bLine || !bInArrow)
                s += r.m_sLine + "\n";
            // Any other primitive ends the arrow. Two arrows drawn one after the other would count
            // as one, so the expected texts here have at most one arrow in a row.
            bInArrow = bLine;
        }
        // Clearing the recorder makes each call return just what was drawn since the last one.
        oRecorder.Clear();
        return s;
    };
    std::string const sIcon = "Icon Editor/Icon/particle-16.png ";
    std::string const sOpt = "c(0 1 0 1) [WDT s1]\n";
    qC3dParticleEmitterBoxSettings oBox;
    oBox.m_oExtent = qCBox3(qCVec3(0, 0, 0), qCVec3(2, 2, 2));
    oBox.m_vSpeedMean = qCVec3(0, 5, 0);
    oBox.DebugDrawAt(m, oRecorder, oInfo);
    // The icon sits at the middle of the extent, (1, 1, 1), moved by (1, 2, 3) to (2, 3, 4). The
    // arrow starts there and is 1 long although the speed is 5: it shows the direction, not the
    // size.
    EXPECT_EQ(fnLines(), sIcon + "(2|3|4) size 0 c(1 1 1 1)\n"
                             + "OBox (0|0|0) (2|2|2) at (1|2|3) " + sOpt
                             + "LineWC (2|3|4) (2|4|4) w1 " + sOpt);
    oBox.m_vSpeedMean = qCVec3(0, 0.001f, 0);   // too short for a direction: no arrow
    oBox.DebugDrawAt(m, oRecorder, oInfo);
    EXPECT_EQ(fnLines(), sIcon + "(2|3|4) size 0 c(1 1 1 1)\n" + "OBox (0|0|0) (2|2|2) at (1|2|3) " + sOpt);

    qC3dParticleEmitterCylinderSettings oCylinder;
    oCylinder.m_fRadius = 2.0f;
    oCylinder.DebugDrawAt(m, oRecorder, oInfo);
    EXPECT_EQ(fnLines(), sIcon + "(1|2|3) size 0 c(1 1 1 1)\n" + "Cylinder (0|0|0) r2 top 1 bottom -1 at (1|2|3) " + sOpt);
    oCylinder.m_fRadius = 0.0f;
    oCylinder.DebugDrawAt(m, oRecorder, oInfo);
    EXPECT_EQ(fnLines(), sIcon + "(1|2|3) size 0 c(1 1 1 1)\n");

    qC3dParticleEmitterPointSettings oPoint;
    oPoint.m_vLocalOffset = qCVec3(0, 1, 0);
    oPoint.m_fRandomRadius = 0.5f;
    oPoint.m_vSpeedMean = qCVec3(3, 0, 0);
    // Offset (0, 1, 0) moved by (1, 2, 3) puts the icon, the circles and the start of the arrow at
    // (1, 3, 3). The arrow again has length 1, for a speed of 3.
    oPoint.DebugDrawAt(m, oRecorder, oInfo);
    std::string const sCircles = "Circle (1|3|3) r0.5 axes (0|-1|1)(0|1|1) " + sOpt
                                 + "Circle (1|3|3) r0.5 axes (1|0|-1)(1|0|1) " + sOpt
                                 + "Circle (1|3|3) r0.5 axes (-1|1|0)(1|1|0) " + sOpt;
    EXPECT_EQ(fnLines(), sIcon + "(1|3|3) size 0 c(1 1 1 1)\n" + sCircles + "LineWC (1|3|3) (2|3|3) w1 " + sOpt);

    // The runtime draws its settings at its transform, then the node's.
    qSSphereFixture o;
    o.m_oSettings.m_fRadius = 0.5f;
    o.m_oEmitter.m_mTransform.SetRow(3, qCVec3(0, 1, 0));
    qCMatrix3dGraphNode oNode;
    oNode.SetLocalTransform(m);
    oNode.ComputeWorldTransform();
    o.m_oEmitter.DebugDraw(oRecorder, oInfo, &oNode);
    // The emitter's (0, 1, 0) taken through the node's (1, 2, 3) gives (1, 3, 3), the centre of
    // the point's drawing above, and the radius is 0.5 too, so the same three circles are
    // expected.
    EXPECT_EQ(fnLines(), sIcon + "(1|3|3) size 0 c(1 1 1 1)\n" + sCircles);
    o.m_oEmitter.DebugDraw(oRecorder, oInfo, nullptr);
    // Without a node the emitter's own transform is the only one applied. This check reads the
    // recorder directly and not through fnLines, so the recorder has to be cleared by hand
    // afterwards.
    EXPECT_EQ(oRecorder.m_vDrawn.at(0).m_sLine, sIcon + "(0|1|0) size 0 c(1 1 1 1)");
    oRecorder.Clear();
    o.m_oSettings.m_fRadius = 0.0f;
    o.m_oEmitter.DebugDraw(oRecorder, oInfo, nullptr);
    EXPECT_EQ(fnLines(), sIcon + "(0|1|0) size 0 c(1 1 1 1)\n");
}

namespace
{
struct qSShapesSeriesCase
{
    bool m_bShared;                         // the concurrent shared generator, not a private one
    bool m_bWorld;                          // a world-space effect on a turned, moved node
    bool m_bCompact;                        // else dead slots stay where they are, as holes
};

// Runs one update's series of a kind's own loop and of the one-Emit-per-
// particle loop from equal starts; everything they leave must be the same.
// Three updates grow the tank a slot at a time; then 30 particles die (the
// slots stay, as in a running tank) and two more updates fill the free slots
// or holes first and grow again.
template <class TSettings, class TRuntime, class TSetup>
void _qShapesSeriesMatch(TSetup a_fnSetup, qSShapesSeriesCase const& a_roCase)
{
    // Index 0 runs the kind's own loop and index 1 the base class loop; the arrays below use the
    // same index.
    qSShapeFixture<TSettings, TRuntime> aFix[2];
    qCSceneGraph aGraph[2];
    float at[2] = {0.0f, 0.0f};
    unsigned int au[2] = {0, 0};
    uint32_t auState[2] = {0, 0};
    // A 1/30 s update with a particle each 1/1000 s gives about 33 particles. The step passed on
    // is fPeriod / fDt = 0.03, one particle's share of the update.
    float const fDt = 1.0f / 30.0f, fPeriod = 1.0f / 1000.0f;
    for (unsigned int k = 0; k < 2; ++k)
    {
        a_fnSetup(aFix[k].m_oSettings, aFix[k].m_oEmitter);
        aFix[k].m_oEmitter.OnSettingsChanged();
        aFix[k].m_oObject.m_pTank->m_iCompact = a_roCase.m_bCompact ? 1 : 0;
        if (a_roCase.m_bShared)
        {
            // Without a private generator the emitter uses the shared one. The reset is made for
            // each of the two runs, because the first leaves the shared state far from its start.
            aFix[k].m_oEmitter.SetRandom(nullptr);
            _qResetParticleEmitterGenerators();
        }
        qCMatrix3dGraphNode* pNode = nullptr;
        if (a_roCase.m_bWorld)
        {
            pNode = new qCMatrix3dGraphNode();
            aGraph[k].GrabRootNode().AttachChild(*pNode);
            pNode->AttachObject(aFix[k].m_oObject);
            aFix[k].m_oObject.m_bLocalSpace = false;
        }
        for (unsigned int uUpdate = 0; uUpdate < 5; ++uUpdate)   // each goes on from the one before
        {
            if (pNode)
            {
                qCMatrix4 m;
                m.SetRotation(qCVec3(0.3f, 0.7f * float(uUpdate), -0.2f));
                m.SetRow(3, qCVec3(1.0f, -2.0f * float(uUpdate), 3.0f));
                pNode->SetLocalTransform(m);
                pNode->ComputeWorldTransform();
            }
            if (uUpdate == 3)
            {
                // This kills slots 0, 2, 4 and so on up to 58. About 100 particles live by now and
                // about 70 are left at the end, so the indices stay in range even when the tank
                // closes its gaps.
                for (unsigned int u = 0; u < 30; ++u)
                    ASSERT_FALSE(aFix[k].m_oObject.m_pTank->KillParticle(2 * u));
            }
            // The emitter moves 0.25 along x for each update, which gives the point's
            // interpolation a path to go back along.
            aFix[k].m_oEmitter.m_mTransform.SetRow(3, qCVec3(0.25f * float(uUpdate), 0.0f, -0.5f));
            // The time drops by one update and is passed by reference, so what the series leaves
            // over is carried into the next update and affects when its first particle is due.
            at[k] -= fDt;
            // The qualified call bypasses the override and runs the base loop on the same kind of
            // emitter, which in turn calls that kind's Emit for each particle.
            au[k] += k == 0 ? aFix[k].m_oEmitter._EmitSeries(aFix[k].m_oObject, at[k], fPeriod, fPeriod / fDt, fDt)
                            : aFix[k].m_oEmitter.qI3dParticleEmitter::_EmitSeries(aFix[k].m_oObject, at[k], fPeriod,
                                                                                   fPeriod / fDt, fDt);
        }
        // The state is read inside the loop because the second run resets the shared generator and
        // would wipe out the first run's result.
        auState[k] = aFix[k].m_oEmitter.GetRandom()->m_uSeed;
        if (pNode)
            pNode->DetachAllObject();
    }
    // Five updates of about 33 particles make about 166, so this guards against a match between
    // two nearly empty runs.
    EXPECT_GT(au[0], 150u);
    EXPECT_EQ(au[0], au[1]);
    // The bits are compared, not the values, so a difference in rounding or in the sign of a zero
    // fails.
    EXPECT_EQ(std::memcmp(&at[0], &at[1], sizeof(float)), 0);
    EXPECT_EQ(auState[0], auState[1]);
    qCParticleTank const& r0 = *aFix[0].m_oObject.m_pTank;
    qCParticleTank const& r1 = *aFix[1].m_oObject.m_pTank;
    // Fewer living than emitted confirms that the kills took effect and the later updates met free
    // slots.
    EXPECT_LT(r0.m_uLivingCount, au[0]);
    ASSERT_EQ(r0.m_uLivingCount, r1.m_uLivingCount);
    ASSERT_EQ(r0.m_vSprites.GetLength(), r1.m_vSprites.GetLength());
    // The length covers all slots, dead ones included, so the two loops must also leave the holes
    // alike.
    EXPECT_EQ(std::memcmp(&r0.m_vSprites[0], &r1.m_vSprites[0], r0.m_vSprites.GetLength() * sizeof(qCParticleTankSprite)),
              0);
    EXPECT_EQ(std::memcmp(&r0.m_oBox, &r1.m_oBox, sizeof(qCBox3)), 0);
}
} // namespace

// Each kind emits an update's particles in a loop of its own; the records,
// the box, the generator and the time left match one Emit call per particle,
// with a private generator and with the shared concurrent one.
TEST(qC3dParticleEmitterShapes, EachKindsSeriesMatchesOneEmitAtATime)
{
    // Each entry gives shared, world and compact. The four compact cases pair both generators with
    // both spaces; the two with holes take private with local and shared with world.
    qSShapesSeriesCase const aCases[] = {{false, false, true}, {true, false, true}, {false, true, true},
                                         {true, true, true},   {false, false, false}, {true, true, false}};
    for (qSShapesSeriesCase const& rCase : aCases)
    {
        SCOPED_TRACE(std::string(rCase.m_bShared ? "shared generator" : "private generator")
                     + (rCase.m_bWorld ? ", world space on a node" : ", local space")
                     + (rCase.m_bCompact ? ", compact" : ", with holes"));
        _qShapesSeriesMatch<qC3dParticleEmitterPointSettings, qC3dParticleEmitterPoint>(
            [](qC3dParticleEmitterPointSettings& s, qC3dParticleEmitterPoint&)
            {
                s.m_fRandomRadius = 0.5f;
                s.m_vSpeedMean = qCVec3(0, 3, 0);
                s.m_vSpeedBias = qCVec3(1, 0.5f, 1);
                s.m_bInterpolateBetweenFrames = true;
                // The intervals are given real width so that each draw leaves its mark in the
                // record. With equal ends, a loop that drew size and angle in another order could
                // still match.
                s.m_oSize = qCFloatInterval{0.1f, 0.3f};
                s.m_oRotAngle = qCFloatInterval{-1.0f, 1.0f};
                s.m_oRotSpeed = qCFloatInterval{0.5f, 2.0f};
                s.m_oLife = qCFloatInterval{1.0f, 2.0f};
                s.m_cInitialColor = qCColor(0.25f, 0.5f, 0.75f, 0.5f);
            },
            rCase);
        // No spread (no position draws) and no interpolation, from an offset.
        _qShapesSeriesMatch<qC3dParticleEmitterPointSettings, qC3dParticleEmitterPoint>(
            [](qC3dParticleEmitterPointSettings& s, qC3dParticleEmitterPoint&)
            {
                s.m_vLocalOffset = qCVec3(0.5f, -1.0f, 2.0f);
                s.m_vSpeedMean = qCVec3(-1, 2, 0.5f);
                s.m_vSpeedBias = qCVec3(0.25f, 0, 2);
                // The larger end comes first here, so the two loops also have to agree on a
                // reversed interval.
                s.m_oSize = qCFloatInterval{0.4f, 0.2f};
            },
            rCase);
        _qShapesSeriesMatch<qC3dParticleEmitterBoxSettings, qC3dParticleEmitterBox>(
            [](qC3dParticleEmitterBoxSettings& s, qC3dParticleEmitterBox&)
            {
                s.m_oExtent = qCBox3(qCVec3(-2, 0, -1), qCVec3(2, 1, 1));
                s.m_vSpeedMean = qCVec3(1, 2, 0);
                s.m_vSpeedBias = qCVec3(0.5f, 0.5f, 0.5f);
            },
            rCase);
        _qShapesSeriesMatch<qC3dParticleEmitterCylinderSettings, qC3dParticleEmitterCylinder>(
            [](qC3dParticleEmitterCylinderSettings& s, qC3dParticleEmitterCylinder&)
            {
                // The disc is the default placement, and its rejected pairs make the number of
                // draws vary from particle to particle. One draw too many or too few in the series
                // would shift the particles after it.
                s.m_vSpeed = qCVec3(1, 0.5f, 2);
                s.m_fRadius = 1.5f;
            },
            rCase);
        _qShapesSeriesMatch<qC3dParticleEmitterSphereSettings, qC3dParticleEmitterSphere>(
            [](qC3dParticleEmitterSphereSettings& s, qC3dParticleEmitterSphere&)
            {
                s.m_vSpeed = qCVec3(1, 0, 0.5f);
                s.m_fRadius = 0.5f;
                s.m_bOnSurface = false;
            },
            rCase);
        // On the surface (no radius draw) and without speed.
        _qShapesSeriesMatch<qC3dParticleEmitterSphereSettings, qC3dParticleEmitterSphere>(
            [](qC3dParticleEmitterSphereSettings& s, qC3dParticleEmitterSphere&)
            {
                s.m_vSpeed = qCVec3(0, 0, 0);
                s.m_fRadius = 2.0f;
                s.m_bOnSurface = true;
            },
            rCase);
    }
}

namespace
{
// The base emitter fields written by hand, each a value of its own.
char const* const c_szEmitterBaseBody =
    "f|=11\nb|=0\nu|=3\nf|=1.5\nf|=2.5\nu|=4\nf|=0.75\nb|=0\nf|=0.125\nf|=0.25\nf|=0.375\nf|=0.625\n"
    "f|=5\nf|=6\nf|=7\nf|=8\nf|=9\nf|=10\n";

// Each stored number differs from its neighbours, so two fields read in the wrong order are
// caught. The rotation speed is stored before the angle, and the burst bias comes after the life.
// The fractions are exact in binary, which allows plain equality.
void _qExpectEmitterBase(qI3dParticleEmitterSetting const& a_ro)
{
    EXPECT_EQ(a_ro.m_fEmissionRate, 11.0f);
    EXPECT_FALSE(a_ro.m_bActive);
    EXPECT_EQ(a_ro.m_uEmissionBurst, 3u);
    EXPECT_EQ(a_ro.m_oLife.m_fMin, 1.5f);
    EXPECT_EQ(a_ro.m_oLife.m_fMax, 2.5f);
    EXPECT_EQ(a_ro.m_uEmissionBurstBias, 4u);
    EXPECT_EQ(a_ro.m_fEmissionDuration, 0.75f);
    EXPECT_FALSE(a_ro.m_bAutoEmit);
    EXPECT_EQ(a_ro.m_cInitialColor.m_fR, 0.125f);
    EXPECT_EQ(a_ro.m_cInitialColor.m_fG, 0.25f);
    EXPECT_EQ(a_ro.m_cInitialColor.m_fB, 0.375f);
    EXPECT_EQ(a_ro.m_cInitialColor.m_fA, 0.625f);
    EXPECT_EQ(a_ro.m_oSize.m_fMin, 5.0f);
    EXPECT_EQ(a_ro.m_oSize.m_fMax, 6.0f);
    EXPECT_EQ(a_ro.m_oRotSpeed.m_fMin, 7.0f);
    EXPECT_EQ(a_ro.m_oRotSpeed.m_fMax, 8.0f);
    EXPECT_EQ(a_ro.m_oRotAngle.m_fMin, 9.0f);
    EXPECT_EQ(a_ro.m_oRotAngle.m_fMax, 10.0f);
}

// The class table as the saver writes it, then a hand-written body.
template <class T>
std::string _qHandWrittenEmitterFile(char const* a_szVersionFrom, char const* a_szVersionTo, char const* a_szTail)
{
    // The object's own values do not reach the result: the text is cut before Object=C0, which
    // leaves the class table for the hand-written body to follow.
    T oDefault;
    std::string const sText = SaveText(oDefault);
    std::string const sHeader = Replace(sText.substr(0, sText.find("Object=C0")), a_szVersionFrom, a_szVersionTo);
    return sHeader + "Object=C0\n{\n" + c_szEmitterBaseBody + a_szTail + "}\n";
}
} // namespace

// The base fields and each kind's own, in their stored order; the point's
// minor 0 carries a vec3 before its radius, read and dropped.
TEST(qC3dParticleEmitterShapes, HandWrittenStoredFormsLoadFieldByField)
{
    {
        std::string const s = _qHandWrittenEmitterFile<qC3dParticleEmitterBoxSettings>(
            "", "", "f|=-1\nf|=-2\nf|=-3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\nf|=10\nf|=11\nf|=12\n");
        qC3dParticleEmitterBoxSettings o;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), o)) << s;
        _qExpectEmitterBase(o);
        // The extent is stored as minimum then maximum, followed by the mean and the bias of the
        // speed; the running numbers show at once which component went astray.
        EXPECT_EQ(o.m_oExtent, qCBox3(qCVec3(-1, -2, -3), qCVec3(4, 5, 6)));
        EXPECT_EQ(o.m_vSpeedMean, qCVec3(7, 8, 9));
        EXPECT_EQ(o.m_vSpeedBias, qCVec3(10, 11, 12));
    }
    {
        std::string const s = _qHandWrittenEmitterFile<qC3dParticleEmitterCylinderSettings>(
            "", "", "f|=1\nf|=2\nf|=3\nf|=4\nf|=5\nb|=1\n");
        qC3dParticleEmitterCylinderSettings o;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), o)) << s;
        _qExpectEmitterBase(o);
        EXPECT_EQ(o.m_vSpeed, qCVec3(1, 2, 3));
        // The stored order is radius then height, the reverse of the order in which the class
        // declares them.
        EXPECT_EQ(o.m_fRadius, 4.0f);
        EXPECT_EQ(o.m_fHeight, 5.0f);
        EXPECT_TRUE(o.m_bCorrolarPosition);
    }
    struct qSPointCase
    {
        char const* m_szMinor;
        char const* m_szTail;
        qCVec3 m_vMean, m_vBias, m_vOffset;
        bool m_bInterpolate;
    };
    // Minor 4 stores radius, mean, bias, offset and the interpolation flag. Minor 0 ends after the
    // dropped vector and the radius, so the other expected values are those of a newly built
    // object.
    qSPointCase const aPoints[] = {
        {"(1.4)", "f|=0.5\nf|=1\nf|=2\nf|=3\nf|=4\nf|=5\nf|=6\nf|=7\nf|=8\nf|=9\nb|=1\n", qCVec3(1, 2, 3),
         qCVec3(4, 5, 6), qCVec3(7, 8, 9), true},
        {"(1.0)", "f|=9\nf|=9\nf|=9\nf|=0.5\n", qCVec3(), qCVec3(), qCVec3(), false},
    };
    for (qSPointCase const& r : aPoints)
    {
        SCOPED_TRACE(r.m_szMinor);
        std::string const s = _qHandWrittenEmitterFile<qC3dParticleEmitterPointSettings>(
            "qC3dParticleEmitterPointSettings[79481082](1.4)",
            (std::string("qC3dParticleEmitterPointSettings[79481082]") + r.m_szMinor).c_str(), r.m_szTail);
        // A new object for each case matters for minor 0: the fields it lacks must show their
        // initial values and not those loaded for minor 4.
        qC3dParticleEmitterPointSettings o;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), o)) << s;
        _qExpectEmitterBase(o);
        EXPECT_EQ(o.m_fRandomRadius, 0.5f);
        EXPECT_EQ(o.m_vSpeedMean, r.m_vMean);
        EXPECT_EQ(o.m_vSpeedBias, r.m_vBias);
        EXPECT_EQ(o.m_vLocalOffset, r.m_vOffset);
        EXPECT_EQ(o.m_bInterpolateBetweenFrames, r.m_bInterpolate);
    }
}
