// The emitter base: emission over time and its carry, durations, bursts,
// the draws of one particle, the bounded work and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// Drives the emitter base through a small setting and emitter pair that exist just for these
// tests. The test emitter logs the interpolation record of every particle it is asked for, so a
// test counts particles and checks their factors by reading that log. The fixture ties settings,
// emitter and a generator with a fixed seed together, which makes the draws repeatable. Tests set
// fields on the fixture's settings, then call StartEmitIfNeeded for bursts and durations or Run
// for one timed update. The last tests leave the fixture aside and check the setting's stored form
// and the generator shared between threads.
class qCEmitBaseTestSetting : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qCEmitBaseTestSetting, qI3dParticleEmitterSetting, 918400011)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
};

// Places every particle at the origin and logs its interpolation record.
class qCEmitBaseTestEmitter : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qCEmitBaseTestEmitter, qI3dParticleEmitter, 918400012)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject& a_ro, qSEmitLerp const& a_roLerp) override
    {
        m_vLerps.push_back(a_roLerp);
        // The size, life, angle, spin and key are drawn inside this call, since nothing else here
        // touches the generator. The second vector ends up as the particle's speed, which
        // OneEmitDrawsInOrder reads back.
        return &_FinishParticle(a_ro, qCVec3(1, 2, 3), qCVec3(0, 1, 0));
    }
    std::vector<qSEmitLerp> m_vLerps;
};

// Defined outside the class because it names the emitter, which is declared after the setting.
qIMetaClass* qCEmitBaseTestSetting::GetRuntimeClass() const { return qCTRegisterClass<qCEmitBaseTestEmitter>::MetaClass(); }

struct qSEmitFixture
{
    qSEmitFixture()
    {
        m_oSettings.m_oLife = qCFloatInterval{5.0f, 5.0f};
        // The tests change m_oSettings after this call and expect the emitter to follow, so the
        // emitter has to work on this very object.
        m_oEmitter.SetSettings(m_oSettings);
        m_oRandom.m_uSeed = 1;
        // A generator of its own keeps each fixture apart from ms_oSharedRandom, whose state
        // depends on what drew from it before.
        m_oEmitter.SetRandom(&m_oRandom);
    }
    unsigned int Run(float a_fDt)
    {
        // The time is new on every call and advanced once, so whatever must last between updates,
        // such as the carry and the elapsed duration, has to live in the emitter.
        qSTime o;
        o.Increment(a_fDt);
        // Cleared first, so the returned size counts this update alone.
        m_oEmitter.m_vLerps.clear();
        m_oEmitter.EmitIfNeeded(m_oObject, o);
        return static_cast<unsigned int>(m_oEmitter.m_vLerps.size());
    }
    qCEmitBaseTestSetting m_oSettings;
    qCEmitBaseTestEmitter m_oEmitter;
    qCParticlesEmitter3dObject m_oObject;
    qCRandom m_oRandom;
};
} // namespace

qIMPLEMENT_CLASS(qCEmitBaseTestSetting);
qIMPLEMENT_CLASS(qCEmitBaseTestEmitter);

TEST(qI3dParticleEmitter, EmissionOverTime)
{
    {
        SCOPED_TRACE("rate 10: 0.1 s apart whatever dt");
        for (float fDt : {0.016f, 0.05f, 0.25f})
        {
            qSEmitFixture o;
            unsigned int n = 0;
            // About one second in all: 20 updates at 0.05 or 4 at 0.25. The tolerance of 1 takes
            // up rounding and a particle that falls on either end of the second.
            for (int i = 0; i < int(std::lround(1.0f / fDt)); ++i)
                n += o.Run(fDt);
            EXPECT_NEAR(float(n), 10.0f, 1.0f) << fDt;
        }
        qSEmitFixture o;
        EXPECT_EQ(o.Run(0.25f), 3u);         // at 0, 0.1, 0.2; the carry is 0.05
        // The next particle is due at 0.3, which is 0.05 past the end of the update: the carry is
        // the wait left for the next update.
        EXPECT_NEAR(o.m_oEmitter.m_fEmissionCarry, 0.05f, 1e-6f);
        EXPECT_FALSE(o.m_oEmitter.m_vLerps[1].m_bLast);
        EXPECT_TRUE(o.m_oEmitter.m_vLerps[2].m_bLast);
        // The step is 0.1 s over the 0.25 s update, 0.4. The first record already expects two
        // steps, 0.8, so k counts from 1 here; the second would reach 1.2 and is capped at 1.
        EXPECT_FLOAT_EQ(o.m_oEmitter.m_vLerps[0].m_fFactor, 0.8f);   // min((k + 1) step, 1), step 0.4
        EXPECT_FLOAT_EQ(o.m_oEmitter.m_vLerps[1].m_fFactor, 1.0f);
    }
    {
        SCOPED_TRACE("rate at or below 1e-7 keeps the carry");
        // 1e-7 itself still counts as no emission, and so does NaN.
        for (float fRate : {0.0f, 1e-7f, -3.0f, std::nanf("")})
        {
            qSEmitFixture o;
            o.m_oEmitter.m_fEmissionCarry = 0.03f;
            o.m_oSettings.m_fEmissionRate = fRate;
            EXPECT_EQ(o.Run(0.1f), 0u);
            // Compared exactly: the carry must be left alone, not recomputed to something close.
            EXPECT_EQ(o.m_oEmitter.m_fEmissionCarry, 0.03f);
        }
    }
    {
        SCOPED_TRACE("duration 0.45 at dt 0.1: five emitting updates");
        qSEmitFixture o;
        o.m_oSettings.m_fEmissionDuration = 0.45f;
        o.m_oEmitter.StartEmitIfNeeded(o.m_oObject, qSTime());
        std::vector<bool> v;
        for (int i = 0; i < 7; ++i)
            v.push_back(o.Run(0.1f) != 0);
        // The fifth update starts at 0.4, still inside 0.45, and emits; the sixth starts at 0.5
        // and does not. The start of an update decides, not its end.
        EXPECT_EQ(v, (std::vector<bool>{true, true, true, true, true, false, false}));
        // A second start begins the duration anew, so emission resumes.
        o.m_oEmitter.StartEmitIfNeeded(o.m_oObject, qSTime());
        EXPECT_NE(o.Run(0.1f), 0u);
    }
    {
        SCOPED_TRACE("an endless rate or a NaN duration or life is bounded");
        qSEmitFixture o;
        o.m_oSettings.m_fEmissionRate = INFINITY;
        EXPECT_EQ(o.Run(0.1f), qI3dParticleEmitter::c_uMaxEmitsPerUpdate);
        // No backlog stays behind when the cap cuts an update short.
        EXPECT_EQ(o.m_oEmitter.m_fEmissionCarry, 0.0f);
        o.m_oSettings.m_fEmissionRate = 10.0f;
        // One NaN end is enough to stop emission. The carry is 0 and the rate 10 again, so a
        // particle would otherwise be due at once.
        o.m_oSettings.m_oLife = qCFloatInterval{std::nanf(""), 1.0f};
        EXPECT_EQ(o.Run(0.1f), 0u);
        // A valid life again, so the NaN duration is the sole cause of the next zero.
        o.m_oSettings.m_oLife = qCFloatInterval{1.0f, 1.0f};
        o.m_oSettings.m_fEmissionDuration = std::nanf("");
        o.m_oEmitter.StartEmitIfNeeded(o.m_oObject, qSTime());
        EXPECT_EQ(o.Run(0.1f), 0u);
    }
}

TEST(qI3dParticleEmitter, Bursts)
{
    struct qSCase
    {
        unsigned int m_uBurst, m_uBias, m_uMin, m_uMax;
    };
    // The bias adds 0 up to and including its own value: burst 5 with bias 3 gives 5 to 8. The
    // last row asks for four billion and must stop at 65536.
    qSCase const aCases[] = {{5, 3, 5, 8}, {0, 0, 0, 0}, {4000000000u, 0, 65536, 65536}};
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_uBurst);
        std::vector<unsigned int> vSeen;
        for (unsigned int uSeed = 1; uSeed < 40; ++uSeed)
        {
            qSEmitFixture o;
            o.m_oSettings.m_uEmissionBurst = r.m_uBurst;
            o.m_oSettings.m_uEmissionBurstBias = r.m_uBias;
            o.m_oRandom.m_uSeed = uSeed;
            o.m_oEmitter.StartEmitIfNeeded(o.m_oObject, qSTime());
            unsigned int const n = static_cast<unsigned int>(o.m_oEmitter.m_vLerps.size());
            EXPECT_GE(n, r.m_uMin);
            EXPECT_LE(n, r.m_uMax);
            // Burst particles carry factor 0, unlike the timed ones, whose factors grow along the
            // update.
            for (auto const& rLerp : o.m_oEmitter.m_vLerps)
                EXPECT_EQ(rLerp.m_fFactor, 0.0f);
            vSeen.push_back(n);
            // One seed is enough for the capped burst; each further one would emit 65536 particles
            // again.
            if (r.m_uBurst > 1000)
                break;
        }
        // Holds for the first row alone: over 39 seeds the count must really vary, not just stay
        // in range.
        if (r.m_uMax > r.m_uMin && r.m_uMax < 100)
        {
            EXPECT_NE(*std::min_element(vSeen.begin(), vSeen.end()), *std::max_element(vSeen.begin(), vSeen.end()));
        }
    }
    // The bias draw steps the generator even when the bias is 0.
    qSEmitFixture o;
    o.m_oEmitter.StartEmitIfNeeded(o.m_oObject, qSTime());
    EXPECT_NE(o.m_oRandom.m_uSeed, 1u);
}

TEST(qI3dParticleEmitter, OneEmitDrawsInOrder)
{
    qSEmitFixture o;
    o.m_oSettings.m_oSize = qCFloatInterval{0.0f, 2.0f};
    o.m_oSettings.m_oLife = qCFloatInterval{1.0f, 3.0f};
    o.m_oSettings.m_oRotAngle = qCFloatInterval{0.0f, 4.0f};
    o.m_oSettings.m_oRotSpeed = qCFloatInterval{0.0f, 8.0f};
    o.m_oSettings.m_cInitialColor = qCColor(0.5f, 0.25f, 1.0f, 1.0f);
    // A second generator with the fixture's seed repeats the draws in the expected order: size,
    // life, angle, spin, key. The ranges differ, so a swapped pair shows up as wrong values.
    qCRandom oExpected;
    oExpected.m_uSeed = 1;
    float const fSize = oExpected.GetFloat(0.0f, 2.0f);
    float const fLife = oExpected.GetFloat(1.0f, 3.0f);
    float const fAngle = oExpected.GetFloat(0.0f, 4.0f);
    float const fSpin = oExpected.GetFloat(0.0f, 8.0f);
    unsigned int const uKey = static_cast<unsigned int>(oExpected.GetInt(32767));
    qCParticleTankSprite const& r = *o.m_oEmitter.Emit(o.m_oObject, qI3dParticleEmitter::qSEmitLerp());
    EXPECT_EQ(r.m_v2HalfSize, qCVec2(fSize / 2.0f, fSize / 2.0f));
    EXPECT_EQ(r.m_fLife, fLife);
    EXPECT_EQ(r.m_fLifeTime, fLife);
    EXPECT_EQ(r.m_fAngle, fAngle);
    EXPECT_EQ(r.m_fAngleSpeed, fSpin);
    EXPECT_EQ(r.m_uRandKey, uKey);
    EXPECT_LT(r.m_uRandKey, 32768u);
    EXPECT_EQ(r.m_v3Speed, qCVec3(0, 1, 0));
    EXPECT_EQ(r.m_cColor, qCColor(0.5f, 0.25f, 1.0f, 1.0f));
    // Equal end states show that one particle takes these five draws and no more.
    EXPECT_EQ(o.m_oRandom.m_uSeed, oExpected.m_uSeed);
}

TEST(qI3dParticleEmitterSetting, MarginsAndBias)
{
    qCEmitBaseTestSetting o;
    o.m_oSize = qCFloatInterval{2.0f, 4.0f};
    EXPECT_FLOAT_EQ(o.ComputeParticlesHalfSizeMargin(), 4.0f);
    o.m_oRotAngle = qCFloatInterval{0.0f, 0.1f};
    // The largest size is 4. Once the particle may be rotated, the margin grows by the square root
    // of 2 to cover its corners: 4 * 1.414214 = 5.656854.
    EXPECT_FLOAT_EQ(o.ComputeParticlesHalfSizeMargin(), 5.656854f);
    o.UiSetEmissionBurstBias(40000);
    EXPECT_EQ(o.m_uEmissionBurstBias, 32766u);
}
TEST(qI3dParticleEmitterSetting, StoredFormByMinor)
{
    qCEmitBaseTestSetting oDefault;
    std::string const sText = SaveText(oDefault);
    // Keeps what precedes the object's body, including the class version that the loop rewrites to
    // make the loader take the older paths.
    std::string const sHeader = sText.substr(0, sText.find("Object=C0"));
    struct qSCase
    {
        char const* m_szMinor;
        char const* m_szBody;
        float m_fSpeedMin, m_fSpeedMax, m_fAngleMin, m_fAngleMax;
        unsigned int m_uBias;
        bool m_bAutoEmit;
    };
    // Bodies list values in stored order. Minor 3 reads its last three floats without using them.
    // In minor 5 they become an angle of 0.2 either way and a speed of 1 plus or minus 0.5, so 0.5
    // to 1.5. Minor 8 limits a bias of 40000 to 32766, while minor 10 keeps it and adds the angle
    // range. The second bool is the auto emit flag; the first is 1 in every row.
    qSCase const aCases[] = {
        {"0", "f|=10\nb|=1\n", 0, 0, 0, 0, 0, false},
        {"3", "f|=10\nb|=1\nu|=0\nf|=1\nf|=2\nf|=9\nf|=9\nf|=9\n", 0, 0, 0, 0, 0, false},
        {"5", "f|=10\nb|=1\nu|=0\nf|=1\nf|=2\nf|=0.2\nf|=1\nf|=0.5\n", 0.5f, 1.5f, -0.2f, 0.2f, 0, false},
        {"8", "f|=10\nb|=1\nu|=0\nf|=1\nf|=2\nu|=40000\nf|=0\nb|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=3\nf|=4\n",
         3, 4, 0, 0, 32766, true},
        {"10", "f|=10\nb|=1\nu|=0\nf|=1\nf|=2\nu|=40000\nf|=0\nb|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=1\nf|=3\nf|=4\nf|=5\nf|=6\n",
         3, 4, 5, 6, 40000, true},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szMinor);
        std::string const s = Replace(sHeader, "[79480026](1.10)", std::string("[79480026](1.") + r.m_szMinor + ")")
                              + "Object=C0\n{\n" + r.m_szBody + "}\n";
        qCEmitBaseTestSetting oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded)) << s;
        EXPECT_FLOAT_EQ(oLoaded.m_oRotSpeed.m_fMin, r.m_fSpeedMin);
        EXPECT_FLOAT_EQ(oLoaded.m_oRotSpeed.m_fMax, r.m_fSpeedMax);
        EXPECT_FLOAT_EQ(oLoaded.m_oRotAngle.m_fMin, r.m_fAngleMin);
        EXPECT_FLOAT_EQ(oLoaded.m_oRotAngle.m_fMax, r.m_fAngleMax);
        EXPECT_EQ(oLoaded.m_uEmissionBurstBias, r.m_uBias);
        EXPECT_EQ(oLoaded.m_bAutoEmit, r.m_bAutoEmit);
    }
}

TEST(qI3dParticleEmitter, TheSharedGeneratorStaysAGeneratorUnderConcurrentDraws)
{
    // Every draw of every thread takes exactly one step: the end state is the
    // state after all the steps in a row, whatever the interleaving.
    qCRandom& rShared = qI3dParticleEmitter::ms_oSharedRandom;
    ASSERT_TRUE(rShared.m_bConcurrent);
    // Read, not reset: the generator is static, and earlier tests may have moved it.
    uint32_t const uStart = rShared.m_uSeed;
    constexpr int c_iThreads = 4, c_iDraws = 50000;
    std::vector<std::thread> vThreads;
    for (int i = 0; i < c_iThreads; ++i)
        vThreads.emplace_back(
            [&rShared]
            {
                for (int k = 0; k < c_iDraws; ++k)
                    (void)rShared.GetInt(32767);
            });
    // All threads must be done before the seed is read. A step lost between two threads would
    // leave it short of the 200000 sequential ones.
    for (std::thread& r : vThreads)
        r.join();
    qCRandom oSequential;
    oSequential.m_uSeed = uStart;
    for (int k = 0; k < c_iThreads * c_iDraws; ++k)
        (void)oSequential.GetInt(32767);
    EXPECT_EQ(rShared.m_uSeed, oSequential.m_uSeed);
}
