// The point emitter: its cube of spread, speeds, the interpolation back along
// the path, world-space placement on a moved node, copies and stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
struct qSPointFixture
{
    qSPointFixture()
    {
        m_oSettings.m_oLife = qCFloatInterval{5.0f, 5.0f};
        m_oSettings.m_fRandomRadius = 0.5f;
        m_oSettings.m_vSpeedMean = qCVec3(0, 3, 0);
        m_oSettings.m_vSpeedBias = qCVec3(1, 0.5f, 1);
        m_oEmitter.SetSettings(m_oSettings);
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
        qCParticleTankSprite const& r = *o.m_oEmitter.Emit(o.m_oObject, qI3dParticleEmitter::qSEmitLerp());
        for (float f : {r.m_v3Pos.m_fX, r.m_v3Pos.m_fY, r.m_v3Pos.m_fZ})
            EXPECT_LE(std::fabs(f), 0.5f);
        EXPECT_GE(r.m_v3Speed.m_fY, 2.5f);
        EXPECT_LE(r.m_v3Speed.m_fY, 3.5f);
    }
    // A cube, not a ball: some corners lie outside the inscribed sphere.
    unsigned int uOutside = 0;
    for (unsigned int u = 0; u < o.m_oObject.m_pTank->m_uLivingCount; ++u)
    {
        qCVec3 const& v = o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos;
        uOutside += v.m_fX * v.m_fX + v.m_fY * v.m_fY + v.m_fZ * v.m_fZ > 0.25f;
    }
    EXPECT_GT(uOutside, 0u);
    // The same seed gives bit-identical records.
    qSPointFixture o2;
    for (int i = 0; i < 200; ++i)
        o2.m_oEmitter.Emit(o2.m_oObject, qI3dParticleEmitter::qSEmitLerp());
    EXPECT_EQ(std::memcmp(&o.m_oObject.m_pTank->m_vSprites[0], &o2.m_oObject.m_pTank->m_vSprites[0],
                          200 * sizeof(qCParticleTankSprite)),
              0);
}

TEST(qC3dParticleEmitterPoint, InterpolationGoesBackAlongThePath)
{
    qSPointFixture o;
    o.m_oSettings.m_fRandomRadius = 0.0f;
    o.m_oSettings.m_bInterpolateBetweenFrames = true;
    o.m_oSettings.m_fEmissionRate = 100.0f;
    qSTime oTime;
    oTime.Increment(0.1f);                  // ten a frame
    o.m_oEmitter.EmitIfNeeded(o.m_oObject, oTime);   // first frame: nothing to go back to
    unsigned int const uFirst = o.m_oObject.m_pTank->m_uLivingCount;
    for (unsigned int u = 0; u < uFirst; ++u)
        EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos.m_fX, 0.0f);
    o.m_oEmitter.m_mTransform.SetRow(3, qCVec3(1, 0, 0));   // moved 1 m
    o.m_oEmitter.EmitIfNeeded(o.m_oObject, oTime);
    unsigned int const uAll = o.m_oObject.m_pTank->m_uLivingCount;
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
    EXPECT_NEAR(o.m_oObject.m_pTank->m_vSprites[uFirst].m_v3Pos.m_fX, 0.8f, 1e-5f);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[uAll - 1].m_v3Pos.m_fX, 0.0f);
}

TEST(qC3dParticleEmitterPoint, WorldSpaceOnAMovedNode)
{
    qSPointFixture o;
    o.m_oSettings.m_fRandomRadius = 0.0f;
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
    pNode->ComputeWorldTransform();
    for (bool bLocal : {true, false})
    {
        SCOPED_TRACE(bLocal);
        o.m_oObject.m_bLocalSpace = bLocal;
        qCParticleTankSprite const& r = *o.m_oEmitter.Emit(o.m_oObject, qI3dParticleEmitter::qSEmitLerp());
        EXPECT_EQ(r.m_v3Pos, bLocal ? qCVec3(0, 0, 0) : qCVec3(0, 0, 5));
        EXPECT_EQ(r.m_v3Speed, bLocal ? qCVec3(0, 3, 0) : qCVec3(-3, 0, 0));
    }
    pNode->DetachAllObject();
}

TEST(qC3dParticleEmitterPoint, CopiesAndStoredForm)
{
    qSPointFixture o;
    o.m_oEmitter.m_fEmissionCarry = 0.25f;
    o.m_oEmitter.m_vPreviousPos = qCVec3(1, 2, 3);
    qC3dParticleEmitterPoint* const p = static_cast<qC3dParticleEmitterPoint*>(
        qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass()->CopyCreateObject(&o.m_oEmitter));
    EXPECT_EQ(p->m_fEmissionCarry, 0.25f);
    EXPECT_EQ(p->m_vPreviousPos, qCVec3(1, 2, 3));
    EXPECT_EQ(p->GetSettings(), &o.m_oSettings);
    qCTRegisterClass<qC3dParticleEmitterPoint>::MetaClass()->DestroyObject(p);

    o.m_oSettings.m_vLocalOffset = qCVec3(0, 1, 0);
    o.m_oSettings.m_bInterpolateBetweenFrames = true;
    std::string const s = SaveBinary(o.m_oSettings);
    qC3dParticleEmitterPointSettings oLoaded;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
    EXPECT_EQ(oLoaded.m_vSpeedMean, qCVec3(0, 3, 0));
    EXPECT_EQ(oLoaded.m_vLocalOffset, qCVec3(0, 1, 0));
    EXPECT_TRUE(oLoaded.m_bInterpolateBetweenFrames);
    EXPECT_EQ(oLoaded.m_fRandomRadius, 0.5f);
}
