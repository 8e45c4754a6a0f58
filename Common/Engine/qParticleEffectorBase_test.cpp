// What every effector kind shares: the active switch, empty tanks, fresh
// particles, margins through the list, the constant-colour traverser, seeded
// effects repeating bit for bit, and the shared generator under many
// emitters updating on workers at once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/Engine/qEngineParticleEffectors.h"
#include "Common/Engine/qParticleEffectorForces.h"
#include "Common/Engine/qParticleEffectorLooks.h"
#include "Common/Engine/qParticleEffectorTurns.h"
#include "Common/Engine/qParticleEffector_testutil.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qTaskScheduler.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
template <class T>
T& _qBaseNew()
{
    // The object is made through its registered metaclass. Where it goes into a settings list, the
    // tests leave it there and do not destroy it themselves.
    return *static_cast<T*>(qCTRegisterClass<T>::MetaClass()->CreateObject());
}

// Counts what a traversal visits.
class qCBaseCountingTraverser : public qIRsRuntimeTraverser
{
public:
    // The comma expression counts first and then returns true, so this traverser never ends a
    // traversal early.
    bool Traverse(qIRsRuntime&) override { return ++m_uVisits, true; }
    unsigned int m_uVisits = 0;
};

// An effect of one point emitter (seed given, 20 per second, life 1.5) and
// the effectors given, on an emitter object.
struct qSBaseEffectRun
{
    // Sets up the settings only. Tests add and adjust their effectors between this constructor and
    // Start, because Start binds the runtimes to the settings as they stand then.
    explicit qSBaseEffectRun(unsigned int a_uSeed)
    {
        m_pEmitter = &_qBaseNew<qC3dParticleEmitterPointSettings>();
        m_pEmitter->m_oLife = qCFloatInterval{1.5f, 1.5f};
        m_pEmitter->m_fEmissionRate = 20.0f;
        m_pEmitter->m_vSpeedMean = qCVec3(0, 0, 1);
        m_oSettings.m_oEmitSettings.AddSetting(*m_pEmitter);
        m_oSettings.m_uSeed = a_uSeed;
    }
    void Start()
    {
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_oObject.SetAllowAutoEmit(true);
        m_oTime.Increment(0.1f);
        m_oObject.StartEmit(m_oTime);
    }
    // Emit, effectors, integrate, at 1/30 s.
    void Frames(int a_i)
    {
        // Emission comes first so that the effectors meet a new particle before integration has
        // taken anything from its life. That is what the kinds acting at emission go by; with
        // integration ahead of UpdateTank they would miss it.
        qIPartEffectorCtx oCtx;
        oCtx.m_oTime.m_fDelta = 1.0f / 30.0f;
        for (int i = 0; i < a_i; ++i)
        {
            m_oObject.m_oEffect.AutoEmit(m_oObject, oCtx.m_oTime);
            m_oObject.m_oEffect.UpdateTank(*m_oObject.m_pTank, oCtx);
            m_oObject.m_pTank->UpdateParticlePositionAndLife(oCtx.m_oTime);
        }
    }
    std::vector<unsigned char> Records() const
    {
        qCParticleTank const& r = *m_oObject.m_pTank;
        // Copies the raw bytes of the living particles, which fill the first m_uLivingCount slots,
        // so two runs can be compared bit for bit. The check for an empty vector avoids taking
        // slot 0 of a tank that may have none.
        std::vector<unsigned char> v(r.m_uLivingCount * sizeof(qCParticleTankSprite));
        if (!v.empty())
            std::memcpy(v.data(), &r.m_vSprites[0], v.size());
        return v;
    }

    // Declared before the object so that it is destroyed after it: the effect's runtimes are bound
    // to these settings.
    qC3dParticleEffectSetting m_oSettings;
    qC3dParticleEmitterPointSettings* m_pEmitter = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qSTime m_oTime;
};
} // namespace

TEST(qI3dParticleEffector, AnInactiveSettingIsSkippedUntilItsRuntimeIsBoundAgain)
{
    qSBaseEffectRun o(3);
    qC3dParticleEffectorColorConstantSettings& rColor = _qBaseNew<qC3dParticleEffectorColorConstantSettings>();
    rColor.m_oColor = qCColor(0, 1, 0, 1);
    o.m_oSettings.m_oEffectorSettings.AddSetting(rColor);
    // Switched off before Start, so the runtime is bound as inactive and the particles keep their
    // white colour.
    rColor.UiSetActive(false);
    o.Start();
    o.Frames(3);
    ASSERT_GT(o.m_oObject.m_pTank->m_uLivingCount, 0u);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[0].m_cColor, qCColor(1, 1, 1, 1));
    // Reaches the setting alone. The runtime took over the switch when it was bound, so the next
    // frame still leaves the particles white until the pool is synchronized again.
    rColor.UiSetActive(true);
    o.Frames(1);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[0].m_cColor, qCColor(1, 1, 1, 1));   // not bound again yet
    o.m_oSettings.SynchronizeRuntimePool(o.m_oObject.m_oEffect);
    o.Frames(1);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[0].m_cColor, qCColor(0, 1, 0, 1));
}

// Every kind on a tank of dead slots: the slots, the runtime's bytes and its
// generator stay as they were.
TEST(qI3dParticleEffector, AnEmptyTankLeavesEveryKindAndTheTankUntouched)
{
    // The ids of the runtime classes under test, looked up in the class registry one by one. A new
    // effector kind is covered only once its id is added here.
    unsigned int const aRuntimeIds[] = {156240221, 114445293, 114445393, 136130730, 136144771, 79641358, 114622424,
                                        116200107, 202770252, 5808,      5806,      136803775, 216731617, 124445311,
                                        116197422, 198106935, 101923401, 143407324, 198072454, 79640254, 136144769,
                                        79641469,  156241221, 34614276,  36436845,  5811};
    // The two old ramp kinds are given these through a plain pointer, so they are declared outside
    // the loop and outlive the runtimes.
    qCColorRamp oColors;
    qCFloatRamp oSizes;
    for (unsigned int uId : aRuntimeIds)
    {
        SCOPED_TRACE(uId);
        qCMetaClass const* const pClass =
            dynamic_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(uId));
        ASSERT_NE(pClass, nullptr);
        qI3dParticleEffector* const pRuntime = static_cast<qI3dParticleEffector*>(pClass->CreateObject());
        qI3dParticleEffectorSetting* pSettings = nullptr;
        // Bind each to settings of its pair, found among the settings classes.
        qCTVector<qIMetaClass const*> vp;
        qCTRegisterClass<qI3dParticleEffectorSetting>::MetaClass()->ComputeInheritedClasses(vp, true);
        for (unsigned int uClass = 0; uClass < vp.GetLength(); ++uClass)
        {
            qCMetaClass const* const pc = static_cast<qCMetaClass const*>(vp[uClass]);
            // A class without a default constructor function cannot be created here, so it is
            // passed over.
            if (!pc->m_pfDefaultConstruct)
                continue;
            qI3dParticleEffectorSetting* const ps = static_cast<qI3dParticleEffectorSetting*>(pc->CreateObject());
            // The pairing can only be asked of an instance, so one of each settings class is
            // created and questioned. The first match is kept until the end of the iteration; the
            // others are destroyed at once.
            if (ps->GetRuntimeClass() == pClass)
            {
                pSettings = ps;
                break;
            }
            pc->DestroyObject(ps);
        }
        if (pSettings)
            pRuntime->SetSettings(*pSettings);
        else if (uId == 34614276)
            static_cast<qC3dParticleEffectorColorRampOld*>(pRuntime)->m_pRamp = &oColors;
        else if (uId == 36436845)
            static_cast<qC3dParticleEffectorSizeRampOld*>(pRuntime)->m_pRamp = &oSizes;
        // m_uSeed is the running state of the generator, not just its start. One draw would turn
        // 11 into 11 * 214013 + 2531011 = 4885154, so finding 11 at the end means that nothing was
        // drawn.
        qCRandom oRandom{11u, false};
        pRuntime->SetRandom(&oRandom);
        qCParticleTank oTank;
        // Filled and then emptied again, so the slots hold leftover particles with a speed of (1,
        // 2, 3). An effector that went by the slots and not by the living count would change these
        // bytes.
        for (int i = 0; i < 4; ++i)
            oTank.m_vSprites[oTank.RequestParticle()].m_v3Speed = qCVec3(1, 2, 3);
        for (int i = 0; i < 4; ++i)
            oTank.KillParticle(0);
        ASSERT_EQ(oTank.m_uLivingCount, 0u);
        std::vector<unsigned char> const vTank(reinterpret_cast<unsigned char const*>(&oTank.m_vSprites[0]),
                                               reinterpret_cast<unsigned char const*>(&oTank.m_vSprites[0]) + 4 * sizeof(qCParticleTankSprite));
        // The size is taken from the metaclass because pRuntime has the base type, and sizeof
        // would leave out the fields of the derived class.
        size_t const uSize = pClass->GetObjectSizeAndAlign().m_uSize;
        // Taken after the settings and the generator are bound, since binding writes to the
        // runtime. From here on only UpdateTank runs before the comparison.
        std::vector<unsigned char> const vBefore(reinterpret_cast<unsigned char const*>(pRuntime),
                                                 reinterpret_cast<unsigned char const*>(pRuntime) + uSize);
        qCParticleTankSprite oParent;
        qIPartEffectorCtx oCtx;
        // A real time step and a parent particle are supplied, so that an effector cannot pass
        // just because it had no time or no parent to work with.
        oCtx.m_oTime.m_fDelta = 0.5f;
        oCtx.m_pParentParticle = &oParent;
        for (bool bCompact : {true, false})
        {
            // Set by hand to run both values of the flag over the same tank.
            oTank.m_iCompact = bCompact ? 1 : 0;
            pRuntime->UpdateTank(oTank, oCtx);
        }
        EXPECT_EQ(std::memcmp(vBefore.data(), pRuntime, uSize), 0);
        EXPECT_EQ(std::memcmp(vTank.data(), &oTank.m_vSprites[0], vTank.size()), 0);
        EXPECT_EQ(oRandom.m_uSeed, 11u);
        EXPECT_TRUE(pRuntime->UpdateCanBeMultithreaded());
        // The runtime goes before the settings it is bound to. The settings are destroyed through
        // their own metaclass, as only their base type is known here.
        pClass->DestroyObject(pRuntime);
        if (pSettings)
            pSettings->GetMetaClass()->DestroyObject(pSettings);
    }
}

// The kinds that act at emission see a particle as fresh in the update of
// its emission only.
TEST(qI3dParticleEffector, AFreshParticleCountsInItsEmissionUpdateOnly)
{
    qCParticleTankSprite oParent;
    oParent.m_v3Speed = qCVec3(0, 5, 0);
    qTEffectorRig<qC3dParticleEffectorApplyParentSpeedSettings, qC3dParticleEffectorApplyParentSpeed> oSpeed(1, 0.1f);
    oSpeed.m_oCtx.m_pParentParticle = &oParent;
    qTEffectorRig<qC3dParticleEffectorRandomOrientSettings, qC3dParticleEffectorRandomOrient> oTurn(1, 0.1f);
    oTurn.m_oSettings.m_v3AngleMax = qCVec3(1, 1, 1);
    oSpeed.Run();
    oTurn.Run();
    EXPECT_EQ(oSpeed.P(0).m_v3Speed, qCVec3(0, 5, 0));
    qCVec3 const vSide = oTurn.P(0).m_v3SideAxis;
    EXPECT_NEAR(vSide.GetNorm(), 1.0f, 1e-5f);
    oSpeed.Age();
    oTurn.Age();
    // A marked speed for the second run: had the parent's speed been applied again, the y
    // component would no longer be 0.
    oSpeed.P(0).m_v3Speed = qCVec3(1, 0, 0);
    oSpeed.Run();
    oTurn.Run();
    EXPECT_EQ(oSpeed.P(0).m_v3Speed, qCVec3(1, 0, 0));
    // Compared exactly, because even a tiny further turn would mean that the particle was still
    // taken as fresh.
    EXPECT_EQ(oTurn.P(0).m_v3SideAxis, vSide);
}

TEST(qI3dParticleEffector, MarginsPassThroughEverySettingInListOrder)
{
    struct qSCase
    {
        char const* m_szName;
        // The order of the kinds is the order in the effector list, and each setting gets the
        // margin left by the one before. The emitter starts it at 2, its largest size. For {2, 1,
        // 0} the ramp makes it 10, the constant replaces that with 3, and the gravity point hands
        // 3 on.
        std::vector<int> m_vKinds;          // 0 gravity point, 1 size constant 3, 2 size ramp max 5 aspect 2
        float m_fMargin;
    };
    qSCase const aCases[] = {
        {"no size kind: the emitters' margin", {0}, 2.0f},
        {"size constant replaces it", {0, 1}, 3.0f},
        {"the last size kind wins: ramp", {1, 2}, 10.0f},
        {"the last size kind wins: constant", {2, 1, 0}, 3.0f},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qC3dParticleEffectSetting oSettings;
        qC3dParticleEmitterPointSettings& rEmitter = _qBaseNew<qC3dParticleEmitterPointSettings>();
        rEmitter.m_oSize = qCFloatInterval{1.0f, 2.0f};
        oSettings.m_oEmitSettings.AddSetting(rEmitter);
        for (int iKind : r.m_vKinds)
        {
            if (iKind == 0)
                oSettings.m_oEffectorSettings.AddSetting(_qBaseNew<qC3dParticleEffectorGravityPointSettings>());
            else if (iKind == 1)
            {
                qC3dParticleEffectorSizeConstantSettings& rs = _qBaseNew<qC3dParticleEffectorSizeConstantSettings>();
                rs.m_fSize = 3.0f;
                oSettings.m_oEffectorSettings.AddSetting(rs);
            }
            else
            {
                qC3dParticleEffectorSizeRampSettings& rs = _qBaseNew<qC3dParticleEffectorSizeRampSettings>();
                // The margin of the ramp is its largest size times the aspect ratio, 5 * 2 = 10,
                // whatever margin came in.
                rs.m_oSizeOverTime.SetOrInsertAt(0.5f, 5.0f);
                rs.m_fAspectRatio = 2.0f;
                oSettings.m_oEffectorSettings.AddSetting(rs);
            }
        }
        EXPECT_FLOAT_EQ(oSettings.ComputeParticlesHalfSizeMargin(), r.m_fMargin);
    }
}

TEST(qC3dParticleEffectorConstantColorTraverser, RecoloursOnlyColourConstantsAndVisitsEveryRuntime)
{
    qSBaseEffectRun o(5);
    // The colour ramp stands between two constants, so the traverser has to recognise the kind of
    // each runtime and carry on past one that does not fit. The pool keeps the order of the list,
    // so indices 0 and 2 are the constants.
    o.m_oSettings.m_oEffectorSettings.AddSetting(_qBaseNew<qC3dParticleEffectorColorConstantSettings>());
    o.m_oSettings.m_oEffectorSettings.AddSetting(_qBaseNew<qC3dParticleEffectorColorRampSettings>());
    o.m_oSettings.m_oEffectorSettings.AddSetting(_qBaseNew<qC3dParticleEffectorColorConstantSettings>());
    o.Start();
    qCParticleTankSprite oBefore;
    qC3dParticleEffectorConstantColorTraverser oRecolour(qCColor(0, 0, 1, 0.5f));
    EXPECT_TRUE(o.m_oObject.m_oEffect.TraverseRuntimes(oRecolour));
    qCTRsRuntimePool<qI3dParticleEffector>& rPool = o.m_oObject.m_oEffect.m_oEffectors;
    EXPECT_EQ(static_cast<qC3dParticleEffectorColorConstant&>(rPool.Get(0)).m_cColor, qCColor(0, 0, 1, 0.5f));
    EXPECT_EQ(static_cast<qC3dParticleEffectorColorConstant&>(rPool.Get(2)).m_cColor, qCColor(0, 0, 1, 0.5f));
    EXPECT_EQ(o.m_oSettings.m_oEffectorSettings.Get(0).GetClassId(), 136144772u);
    EXPECT_EQ(static_cast<qC3dParticleEffectorColorConstantSettings&>(o.m_oSettings.m_oEffectorSettings.Get(0)).m_oColor,
              qCColor(1, 0, 0, 1));         // settings untouched
    // Every runtime of the effect answered true: a counter after it sees as many.
    qCBaseCountingTraverser oCount;
    EXPECT_TRUE(o.m_oObject.m_oEffect.TraverseRuntimes(oCount));
    EXPECT_EQ(oCount.m_uVisits, 4u);        // three effectors and the emitter
    // A binding brings the settings' colour back.
    o.m_oSettings.SynchronizeRuntimePool(o.m_oObject.m_oEffect);
    // Synchronizing writes the settings' colour into the runtime again, so a recolouring lasts
    // only until the next binding.
    EXPECT_EQ(static_cast<qC3dParticleEffectorColorConstant&>(rPool.Get(2)).m_cColor, qCColor(1, 0, 0, 1));
    (void)oBefore;
}

// A seeded effect gives its effectors its own generator: two runs match bit
// for bit whatever the shared generators did in between.
TEST(qI3dParticleEffector, SeedSevenRunsTwiceBitEqualWithRandomForceAndOrientation)
{
    auto const fnRun = [](unsigned int a_uSeed) {
        qSBaseEffectRun o(a_uSeed);
        qC3dParticleEffectorRandomForceSettings& rForce = _qBaseNew<qC3dParticleEffectorRandomForceSettings>();
        rForce.m_fAverageTime = 0.1f;
        rForce.m_v3ForceBias = qCVec3(2, 2, 2);
        rForce.m_fRotationSpeedBias = 3.0f;
        o.m_oSettings.m_oEffectorSettings.AddSetting(rForce);
        qC3dParticleEffectorRandomOrientSettings& rTurn = _qBaseNew<qC3dParticleEffectorRandomOrientSettings>();
        rTurn.m_v3AngleMax = qCVec3(3, 3, 3);
        o.m_oSettings.m_oEffectorSettings.AddSetting(rTurn);
        o.Start();
        // 40 frames of 1/30 s are 1.33 s, shorter than the life of 1.5 s, so no particle has died
        // yet. At 20 per second about 26 are due, which the check for more than 20 below relies
        // on.
        o.Frames(40);
        return o.Records();
    };
    std::vector<unsigned char> const v = fnRun(7);
    ASSERT_GT(v.size(), 20 * sizeof(qCParticleTankSprite));
    // The kicks and turns happened: spins and sideways speeds appear.
    qCParticleTankSprite const* const p = reinterpret_cast<qCParticleTankSprite const*>(v.data());
    unsigned int uSpinning = 0;
    for (size_t u = 0; u < v.size() / sizeof(qCParticleTankSprite); ++u)
        uSpinning += p[u].m_fAngleSpeed != 0.0f && p[u].m_v3SideAxis.GetSquareNorm() > 0.5f;
    EXPECT_GT(uSpinning, 5u);
    // Moves both shared generators on between the seeded runs. If any emitter or effector drew
    // from them in spite of the seed, the second run would come out different.
    qI3dParticleEffector::ms_oSharedRandom.GetInt(100);
    qI3dParticleEmitter::ms_oSharedRandom.GetInt(100);
    EXPECT_EQ(fnRun(7), v);
    // Unseeded, the shared generator's place decides: runs differ.
    std::vector<unsigned char> const v0 = fnRun(0);
    qI3dParticleEffector::ms_oSharedRandom.GetInt(100);
    EXPECT_NE(fnRun(0), v0);
    // Despite its name this also puts the effectors' shared generator back to its starting state
    // of 1, as the next two checks confirm.
    _qResetParticleEmitterGenerators();
    EXPECT_EQ(qI3dParticleEffector::ms_oSharedRandom.m_uSeed, 1u);
    EXPECT_TRUE(qI3dParticleEffector::ms_oSharedRandom.m_bConcurrent);
}

// Two thousand unseeded emitters with random force on three workers draw
// from the shared effector generator at once: the thread sanitizer build
// runs this too, and the generator's state stays one of its own sequence.
TEST(qI3dParticleEffector, TwoThousandUnseededEmittersWithRandomForceInTheParallelStep)
{
    // The replay at the end counts from state 1, so the generator must be there before the first
    // draw.
    _qResetParticleEmitterGenerators();
    g_oMainTaskScheduler.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(5), false, true), 3);
    unsigned long long uUpdates = 0;
    {
        constexpr unsigned int c_uCount = 2000;
        // Serves as the holder of one set of settings that all the emitters below are bound to.
        // Its own emitter object is never started. Seed 0 leaves the effectors on the shared
        // generator.
        qSBaseEffectRun o(0);
        o.m_pEmitter->m_fEmissionRate = 30.0f;
        qC3dParticleEffectorRandomForceSettings& rForce = _qBaseNew<qC3dParticleEffectorRandomForceSettings>();
        rForce.m_fAverageTime = 0.05f;      // every particle kicked at dt 0.1
        // Each kick adds 1 to the speed in y, which makes that speed a count of the kicks a
        // particle has received.
        rForce.m_v3Force = qCVec3(0, 1, 0);
        o.m_oSettings.m_oEffectorSettings.AddSetting(rForce);
        qCSceneGraph oGraph;
        oGraph.SetEditorMode();
        std::vector<qCParticlesEmitter3dObject*> vp;
        qSTime oTime;
        oTime.Increment(0.1f);
        for (unsigned int u = 0; u < c_uCount; ++u)
        {
            qCParticlesEmitter3dObject* const p = new qCParticlesEmitter3dObject();
            o.m_oSettings.SynchronizeRuntimePool(p->m_oEffect);
            qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
            oGraph.GrabRootNode().AttachChild(*pNode);
            pNode->AttachObject(*p);
            p->SetAllowAutoEmit(true);
            p->StartEmit(oTime);
            vp.push_back(p);
        }
        qIScheduleStep* const pStep = oGraph.GrabScheduler()->FindSingleStepByPriorityAndId(-19200, 250691914u);
        ASSERT_NE(pStep, nullptr);          // the parallel step: effectors allow workers
        // Every run passes the same time with a step of 0.1 s. Five runs make 0.5 s, well under
        // the life of 1.5 s, so no particle dies and the living ones account for every draw. More
        // runs or a shorter life would break the count below.
        for (int i = 0; i < 5; ++i)
            oGraph.GrabScheduler()->Run(oTime);
        // Each effector update of a particle is one draw and a kick four more;
        // every particle is kicked at each update it has seen.
        unsigned long long uKicked = 0, uLiving = 0;
        for (qCParticlesEmitter3dObject* p : vp)
            for (unsigned int u = 0; u < p->m_pTank->m_uLivingCount; ++u, ++uLiving)
            {
                qCParticleTankSprite const& r = p->m_pTank->m_vSprites[u];
                // The age divided by the step gives the number of updates seen. Adding 0.5 rounds
                // it, so an age of 0.2999 gives 3.499 and thus 3, where plain truncation would
                // give 2.
                unsigned long long const uSeen =
                    static_cast<unsigned long long>((r.m_fLifeTime - r.m_fLife) / 0.1f + 0.5f);
                uUpdates += uSeen;
                uKicked += r.m_v3Speed.m_fY >= static_cast<float>(uSeen) - 1e-3f;
            }
        EXPECT_GT(uLiving, c_uCount * 5u);
        EXPECT_EQ(uKicked, uLiving);
        // Each object is taken off its node before it is deleted, so the graph keeps no pointer to
        // it. This also happens while the settings that its effect is bound to still exist.
        for (qCParticlesEmitter3dObject* p : vp)
        {
            p->GetNode()->DetachAllObject();
            delete p;
        }
    }
    g_oMainTaskScheduler.WaitforAllAndTerminate();
    g_oParticleTankLibrary.FlushPendingResources();
    // No draw was lost or doubled under the concurrent updates.
    uint32_t uState = 1u;
    // Replays the generator step by step from its starting state, with five draws per update: one
    // for the update and four for the kick. The 32-bit overflow is part of the sequence. A draw
    // lost between workers would leave the real state at an earlier place than this one.
    for (unsigned long long i = 0; i < uUpdates * 5; ++i)
        uState = uState * 214013u + 2531011u;
    EXPECT_EQ(qI3dParticleEffector::ms_oSharedRandom.m_uSeed, uState);
    // Puts the shared generators back, so that later tests in the same process do not depend on
    // how far this one moved them.
    _qResetParticleEmitterGenerators();
}
