// The particle effect: pool synchronization and call order, seeds, pre-warm,
// the stored form at each minor version, the margin and the reflected copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/Engine/qI3dBillboardParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/qParticleSample_testutil.h"
#include "Common/Render/qRenderResource_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// The three runtime classes below append to this one log as they are created and called, so a test
// checks an order of calls by comparing the whole vector. A test clears it right before the action
// it looks at, otherwise the entries of the fixture's setup would be compared too.
std::vector<std::string> s_vEffectLog;
// Test emitters draw from this generator until they are given another. No test sets it back, so
// its state moves on from one start to the next, which the seed 0 check relies on.
qCRandom s_oEffectTestShared{1};

class qCEffectTestEmitter;
class qCEffectTestEffector;
class qCEffectTestRenderer;

class qCEffectTestEmitterSetting : public qI3dParticleEmitterSetting
{
    qDECLARE_CLASS(qCEffectTestEmitterSetting, qI3dParticleEmitterSetting, 918400001)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
    // Calls the settings root directly and passes over the emitter setting's own Serialize, so the
    // stored record holds the emission rate and none of the other emitter fields. The hand-written
    // text below matches this with the single line f|=25 for this class.
    bool Serialize(qISerializer& s) override { return qIRsSettings::Serialize(s) && s.Serialize(m_fEmissionRate, ""); }
};

// Emits one particle per call at a random x.
class qCEffectTestEmitter : public qI3dParticleEmitter
{
    qDECLARE_CLASS(qCEffectTestEmitter, qI3dParticleEmitter, 918400002)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEffectTestEmitter()
    {
        // Set here so that the pointer is usable even if the emitter is asked to emit before
        // SetRandom was called.
        m_pRandom = &s_oEffectTestShared;
        s_vEffectLog.push_back("new emitter");
    }
    // A null generator means the shared one, so m_pRandom is never null and EmitIfNeeded can use
    // it unchecked.
    void SetRandom(qCRandom* a_p) override { m_pRandom = a_p ? a_p : &s_oEffectTestShared; }
    qCParticleTankSprite* Emit(qCParticlesEmitter3dObject&, qSEmitLerp const&) override { return nullptr; }
    void StartEmitIfNeeded(qCParticlesEmitter3dObject&, qSTime const&) override { s_vEffectLog.push_back("start"); }
    // Ignores the time passed in and makes exactly one particle and one log entry per call. The
    // number of "emit" entries is therefore the number of emission steps, which is how the
    // pre-warm test counts them. Each particle takes one draw, so its x position exposes the state
    // of the generator.
    void EmitIfNeeded(qCParticlesEmitter3dObject& a_ro, qSTime const&) override
    {
        s_vEffectLog.push_back("emit");
        unsigned int const u = a_ro.m_pTank->RequestParticle(qCVec3(m_pRandom->GetFloat(0.0f, 1.0f), 0, 0), 0.1f);
        a_ro.m_pTank->m_vSprites[u].m_fLife = 1.5f;
    }
    void Stop(bool) override { s_vEffectLog.push_back("stop emitter"); }
    // Logs the question as well as answering it, so that a test can see whether and how often the
    // effect asked. The answer is the public switch m_bParallel, which CallOrders turns off.
    bool UpdateCanBeMultithreaded() const override
    {
        s_vEffectLog.push_back("mt emitter");
        return m_bParallel;
    }
    bool m_bParallel = true;
};

class qCEffectTestEffectorSetting : public qI3dParticleEffectorSetting
{
    qDECLARE_CLASS(qCEffectTestEffectorSetting, qI3dParticleEffectorSetting, 918400003)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
    // Doubling makes the effector's part visible in the margin: an emitter margin of 2 has to come
    // out of the effect as 4.
    float ModifyParticlesHalfSizeMargin(float a_f) const override { return a_f * 2.0f; }
};

class qCEffectTestEffector : public qI3dParticleEffector
{
    qDECLARE_CLASS(qCEffectTestEffector, qI3dParticleEffector, 918400004)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEffectTestEffector() { s_vEffectLog.push_back("new effector"); }
    void UpdateTank(qCParticleTank&, qIPartEffectorCtx const&) override { s_vEffectLog.push_back("effector"); }
    void Stop(bool) override { s_vEffectLog.push_back("stop effector"); }
};

class qCEffectTestRendererSetting : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qCEffectTestRendererSetting, qI3dParticleRendererSetting, 918400005)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
};

class qCEffectTestRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qCEffectTestRenderer, qI3dParticleRenderer, 918400006)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEffectTestRenderer() { s_vEffectLog.push_back("new renderer"); }
    bool Render(qIDrawPrimitiveHandler&, qI3dGraphNode&, qCParticlesEmitter3dObject&) override
    {
        s_vEffectLog.push_back("draw");
        return m_bDraws;
    }
    void Update(qCParticleTank const&, qSTime const&) override { s_vEffectLog.push_back("renderer"); }
    // Logged as "render", apart from the "renderer" of Update and the "draw" of Render, so the
    // pre-warm test can count this call alone.
    void RenderToSceneGraph(qI3dGraphNode&, qCParticlesEmitter3dObject&) override { s_vEffectLog.push_back("render"); }
    void Stop(bool) override { s_vEffectLog.push_back("stop renderer"); }
    bool m_bDraws = true;
};

// These three tie each setting to the runtime class that pool synchronization creates for it. They
// are defined here because the runtime classes are only forward-declared at the point where the
// settings are written.
qIMetaClass* qCEffectTestEmitterSetting::GetRuntimeClass() const { return qCTRegisterClass<qCEffectTestEmitter>::MetaClass(); }
qIMetaClass* qCEffectTestEffectorSetting::GetRuntimeClass() const { return qCTRegisterClass<qCEffectTestEffector>::MetaClass(); }
qIMetaClass* qCEffectTestRendererSetting::GetRuntimeClass() const { return qCTRegisterClass<qCEffectTestRenderer>::MetaClass(); }

unsigned int _qEffectCount(char const* a_sz)
{
    unsigned int n = 0;
    // Compares whole entries, so counting "render" does not pick up "renderer". Each match adds 1
    // through the conversion of bool to unsigned int.
    for (std::string const& s : s_vEffectLog)
        n += s == a_sz;
    return n;
}

template <class T>
T& _qEffectNew()
{
    // Creation goes through the registered metaclass rather than new. Callers pass the reference
    // on to AddSetting and do not destroy the object themselves.
    return *static_cast<T*>(qCTRegisterClass<T>::MetaClass()->CreateObject());
}

// An effect of one emitter (life [1, 2]), one effector and one renderer, bound to an object.
struct qSEffectFixture
{
    qSEffectFixture()
    {
        // Cleared before anything is created, so that after construction the log holds just the
        // "new ..." entries of this fixture and nothing from an earlier test.
        s_vEffectLog.clear();
        m_oSettings.m_oEmitSettings.AddSetting(_qEffectNew<qCEffectTestEmitterSetting>());
        m_oSettings.m_oEffectorSettings.AddSetting(_qEffectNew<qCEffectTestEffectorSetting>());
        m_oSettings.m_oRenderSettings.AddSetting(_qEffectNew<qCEffectTestRendererSetting>());
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
    }
    // Declared before the object on purpose of lifetime: members are destroyed in reverse order,
    // so the effect inside m_oObject, which points at these settings, goes first.
    qC3dParticleEffectSetting m_oSettings;
    qCParticlesEmitter3dObject m_oObject;
    qSTime m_oTime;
};
} // namespace

qIMPLEMENT_CLASS(qCEffectTestEmitterSetting);
qIMPLEMENT_CLASS(qCEffectTestEmitter);
qIMPLEMENT_CLASS(qCEffectTestEffectorSetting);
qIMPLEMENT_CLASS(qCEffectTestEffector);
qIMPLEMENT_CLASS(qCEffectTestRendererSetting);
qIMPLEMENT_CLASS(qCEffectTestRenderer);

TEST(qC3dParticleEffect, CallOrders)
{
    qSEffectFixture o;
    // The fixture adds emitter, effector and renderer in that order, yet the runtimes are created
    // effector first. The order comes from the synchronization and not from the calls to
    // AddSetting.
    EXPECT_EQ(s_vEffectLog, (std::vector<std::string>{"new effector", "new emitter", "new renderer"}));
    qC3dParticleEffect& rEffect = o.m_oObject.m_oEffect;
    EXPECT_EQ(rEffect.GetSettings(), &o.m_oSettings);
    // The emitter pool is the typed pool under its own name.
    static_assert(std::is_same_v<decltype(rEffect.m_oEmitters), qC3dParticleEmitterRtPool>);
    static_assert(std::is_base_of_v<qCTRsRuntimePool<qI3dParticleEmitter>, qC3dParticleEmitterRtPool>);
    // Matching classes keep their runtimes.
    qIRsRuntime* const pEmitter = rEffect.m_oEmitters.m_vpRuntimes[0];
    // A second synchronization with unchanged settings must reuse the runtime. The pointer is
    // compared because a new runtime of the same class would look alike in every other way.
    o.m_oSettings.SynchronizeRuntimePool(rEffect);
    EXPECT_EQ(rEffect.m_oEmitters.m_vpRuntimes[0], pEmitter);

    s_vEffectLog.clear();
    rEffect.UpdateTank(*o.m_oObject.m_pTank, qIPartEffectorCtx());
    rEffect.Stop(false);
    // The first two entries come from UpdateTank, which runs the effectors before it updates the
    // renderers and leaves the emitters alone. The other three come from Stop, which begins with
    // the emitters, unlike creation and traversal, which begin with the effectors.
    EXPECT_EQ(s_vEffectLog, (std::vector<std::string>{"effector", "renderer", "stop emitter", "stop effector",
                                                      "stop renderer"}));

    struct qCLogTraverser : qIRsRuntimeTraverser
    {
        bool Traverse(qIRsRuntime& a_ro) override
        {
            m_v.push_back(a_ro.GetClassId());
            return true;
        }
        std::vector<unsigned int> m_v;
    } oTraverser;
    EXPECT_TRUE(rEffect.TraverseRuntimes(oTraverser));
    EXPECT_EQ(oTraverser.m_v, (std::vector<unsigned int>{918400004, 918400002, 918400006}));

    // Inactive: no start, no emission; the stop still reaches everything.
    rEffect.SetActive(false);
    s_vEffectLog.clear();
    rEffect.StartEmit(o.m_oObject, o.m_oTime);
    rEffect.AutoEmit(o.m_oObject, o.m_oTime);
    rEffect.Emit(o.m_oObject, o.m_oTime);
    EXPECT_TRUE(s_vEffectLog.empty());
    rEffect.Stop(true);
    // One stop entry for each of the three runtimes, although the effect is inactive.
    EXPECT_EQ(s_vEffectLog.size(), 3u);

    // The first refusal ends the question.
    static_cast<qCEffectTestEmitter&>(rEffect.m_oEmitters.Get(0)).m_bParallel = false;
    s_vEffectLog.clear();
    EXPECT_FALSE(rEffect.UpdateCanBeMultithreaded());
    EXPECT_EQ(s_vEffectLog, (std::vector<std::string>{"mt emitter"}));

    // The runtime's own switch decides emission; the setting's does not reach it.
    rEffect.SetActive(true);
    // The effect itself was made active again just before. Without that its own switch would
    // already hold back the emission, and the count of 0 would say nothing about the runtime's
    // switch.
    rEffect.m_oEmitters.Get(0).UiSetActive(false);
    s_vEffectLog.clear();
    rEffect.Emit(o.m_oObject, o.m_oTime);
    EXPECT_EQ(_qEffectCount("emit"), 0u);
}

TEST(qC3dParticleEffect, SeedsRepeatTheirParticles)
{
    auto fnRun = [](unsigned int a_uSeed)
    {
        qSEffectFixture o;
        // The fixture has already synchronized the pool by now, so a seed written here can take
        // effect no earlier than StartEmit.
        o.m_oSettings.m_uSeed = a_uSeed;
        std::vector<float> v;
        for (int iStart = 0; iStart < 2; ++iStart)
        {
            // Emptied before each start so that slots 0 and 1 hold the two particles of this
            // start. The result is four x values: indices 0 and 1 from the first start, 2 and 3
            // from the second.
            o.m_oObject.m_pTank->ClearParticles();
            o.m_oObject.m_oEffect.StartEmit(o.m_oObject, o.m_oTime);
            o.m_oObject.m_oEffect.Emit(o.m_oObject, o.m_oTime);
            o.m_oObject.m_oEffect.Emit(o.m_oObject, o.m_oTime);
            for (unsigned int u = 0; u < 2; ++u)
                v.push_back(o.m_oObject.m_pTank->m_vSprites[u].m_v3Pos.m_fX);
        }
        return v;
    };
    std::vector<float> const v7 = fnRun(7);
    EXPECT_EQ(std::memcmp(v7.data(), v7.data() + 2, 2 * sizeof(float)), 0);   // each start repeats
    EXPECT_EQ(fnRun(7), v7);
    // Seed 0 means unseeded. The four values are then successive draws of one running sequence, so
    // the second pair differs from the first, where seed 7 begins its sequence anew at each start.
    std::vector<float> const v0 = fnRun(0);
    EXPECT_NE(std::memcmp(v0.data(), v0.data() + 2, 2 * sizeof(float)), 0);  // the shared generator runs on
}

TEST(qC3dParticleEffect, PreWarm)
{
    struct qSCase
    {
        char const* m_szName;
        bool m_bEmitterSettingActive;
        bool m_bTankHolds;
        // m_uSteps is the expected number of both emitter and effector calls, since one pre-warm
        // step runs each once. 23 fits the middle of the life interval: 1.5 s * 15 steps per
        // second = 22.5, taken up to a whole step. m_uRenders counts RenderToSceneGraph, which
        // runs once after the steps and not once per step.
        unsigned int m_uSteps, m_uRenders;
    };
    qSCase const aCases[] = {
        {"life [1, 2]: 23 steps of 1/15 s", true, false, 23, 1},
        {"a tank that holds particles: none", true, true, 0, 0},
        {"every emitter inactive: none, one render", false, false, 0, 1},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSEffectFixture o;
        qCSceneGraph oGraph;
        // RenderToSceneGraph is handed a graph node, so the object is put on one for the render
        // count. The 60 s case after the loop has no graph and checks the steps alone.
        oGraph.GrabRootNode().AttachObject(o.m_oObject);
        o.m_oSettings.m_bPreWarm = true;
        // Changed after the fixture bound the runtimes, so the emitter runtime has not been told.
        // That the third case expects no steps shows that pre-warm looks at the settings here.
        o.m_oSettings.m_oEmitSettings.Get(0).m_bActive = r.m_bEmitterSettingActive;
        if (r.m_bTankHolds)
            o.m_oObject.m_pTank->RequestParticle();
        s_vEffectLog.clear();
        o.m_oObject.m_oEffect.StartEmit(o.m_oObject, o.m_oTime);
        EXPECT_EQ(_qEffectCount("emit"), r.m_uSteps);
        EXPECT_EQ(_qEffectCount("effector"), r.m_uSteps);
        EXPECT_EQ(_qEffectCount("render"), r.m_uRenders);
        // The graph was declared after the fixture and is destroyed before it, while the attached
        // object is a member of the fixture. Taking the object off first leaves the graph with no
        // reference to it.
        oGraph.GrabRootNode().DetachAllObject();
    }
    // A life beyond reason is cut at 60 s.
    qSEffectFixture o;
    o.m_oSettings.m_bPreWarm = true;
    // Without a limit this life would ask for about 1.5e31 steps. Cut at 60 s it is 60 * 15 = 900.
    o.m_oSettings.m_oEmitSettings.Get(0).m_oLife = qCFloatInterval{1e30f, 1e30f};
    s_vEffectLog.clear();
    o.m_oObject.m_oEffect.StartEmit(o.m_oObject, o.m_oTime);
    EXPECT_EQ(_qEffectCount("emit"), 900u);
}

TEST(qC3dParticleEffect, StoredFormAtEachMinor)
{
    qSEffectFixture o;
    // All three values differ from the constructed ones, which are false, 0 and true as the minor
    // 1 load below shows. A field that was not stored or not read would therefore be noticed.
    o.m_oSettings.m_bPreWarm = true;
    o.m_oSettings.m_uSeed = 9;
    o.m_oSettings.m_bUseLocalTransform = false;
    std::string const s = SaveText(o.m_oSettings);
    {
        qC3dParticleEffectSetting oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded));
        EXPECT_TRUE(oLoaded.m_bPreWarm);
        EXPECT_EQ(oLoaded.m_uSeed, 9u);
        EXPECT_FALSE(oLoaded.m_bUseLocalTransform);
        ASSERT_EQ(oLoaded.m_oEmitSettings.GetCount(), 1u);
        // Loading has to hook each setting up to the list that now holds it. The pointer must be
        // the list inside oLoaded, not the one the text was saved from.
        EXPECT_EQ(oLoaded.m_oEmitSettings.m_vpSettings[0]->m_pListener, &oLoaded.m_oEmitSettings);
        EXPECT_EQ(oLoaded.m_oEffectorSettings.GetCount(), 1u);
        EXPECT_EQ(oLoaded.m_oRenderSettings.GetCount(), 1u);
    }
    // The last three fields are dropped for minor 1; minor 0 also has a bool first.
    std::string const sTail = "b|=1\nu|=9\nb|=0\n";
    // Makes sure that the text really ends its fields this way, pre-warm, seed and local transform
    // in this order. If the form changed, the cut below would no longer produce a minor 1 record.
    ASSERT_NE(s.find(sTail), std::string::npos) << s;
    // Turns the saved text into an older one by lowering the class version from 1.4 to 1.1 and
    // removing the fields that version does not have. Both must change together, because the
    // version tells the reader which fields to expect.
    std::string const s1 = Replace(Replace(s, "qC3dParticleEffectSetting[81621757](1.4)", "qC3dParticleEffectSetting[81621757](1.1)"), sTail, "");
    {
        qC3dParticleEffectSetting oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s1.data()), s1.size(), oLoaded));
        // Fields absent from the older form keep their constructed values, while the lists ahead
        // of them still load.
        EXPECT_FALSE(oLoaded.m_bPreWarm);
        EXPECT_EQ(oLoaded.m_uSeed, 0u);
        EXPECT_TRUE(oLoaded.m_bUseLocalTransform);
        EXPECT_EQ(oLoaded.m_oEmitSettings.GetCount(), 1u);
    }
}

TEST(qC3dParticleEffect, AListOfAnotherKindFailsTheLoad)
{
    qC3dParticleEffectSetting oForeign;
    // AddSetting accepts a renderer setting in the emitter list, so the mismatch only comes to
    // light when the saved form is read back. Both forms must refuse it, and the target list must
    // end up empty rather than hold the foreign setting.
    oForeign.m_oEmitSettings.AddSetting(_qEffectNew<qCEffectTestRendererSetting>());
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(oForeign) : SaveText(oForeign);
        qC3dParticleEffectSetting oLoaded;
        EXPECT_FALSE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded)) << bBinary;
        EXPECT_EQ(oLoaded.m_oEmitSettings.GetCount(), 0u);
    }
}

TEST(qC3dParticleEffect, MarginAndCopy)
{
    qSEffectFixture o;
    qI3dParticleEmitterSetting& rEmitter = o.m_oSettings.m_oEmitSettings.Get(0);
    rEmitter.m_oSize = qCFloatInterval{1.0f, 2.0f};
    EXPECT_FLOAT_EQ(o.m_oSettings.ComputeParticlesHalfSizeMargin(), 4.0f);   // the effector doubles it
    rEmitter.m_oRotAngle = qCFloatInterval{0.0f, 1.0f};
    // A rotated square reaches out to its corner, so any rotation angle brings in the factor
    // sqrt(2). The largest size 2 becomes 2 * 1.4142135 = 2.828, and the effector doubles that to
    // 5.657.
    EXPECT_FLOAT_EQ(o.m_oSettings.ComputeParticlesHalfSizeMargin(), 2.0f * 2.0f * 1.4142135f);

    // The copy points at the same settings object but has runtimes of its own, so the two effects
    // share configuration and no running state.
    qC3dParticleEffect const oCopy(o.m_oObject.m_oEffect);
    EXPECT_EQ(oCopy.GetSettings(), &o.m_oSettings);
    ASSERT_EQ(oCopy.m_oEmitters.GetCount(), 1u);
    EXPECT_NE(oCopy.m_oEmitters.m_vpRuntimes[0], o.m_oObject.m_oEffect.m_oEmitters.m_vpRuntimes[0]);
}

// Adds nothing to the base; it only gives the sample test its own suite name on top of the
// resource tree setup.
class qC3dParticleEffectSampleTest : public qCRenderResourceTreeTest
{
};

TEST_F(qC3dParticleEffectSampleTest, DefaultSphereBillboardSetupLoadsTheSampleMaterial)
{
    qAddParticleSampleSources(m_oTree.Path());
    Scan();
    ASSERT_TRUE(qWriteParticleSample());
    {
        // Lives in an inner block so that the settings, and with them their hold on the material,
        // are gone before the libraries are flushed at the end of the test.
        qC3dParticleEffectSetting oSettings;
        oSettings.CreateDefaultSphereBillboardSetup();
        ASSERT_EQ(oSettings.m_oEmitSettings.GetCount(), 1u);
        qC3dParticleEmitterPointSettings const* const pPoint =
            dynamic_cast<qC3dParticleEmitterPointSettings const*>(&oSettings.m_oEmitSettings.Get(0));
        ASSERT_NE(pPoint, nullptr);
        EXPECT_EQ(pPoint->m_fRandomRadius, 0.25f);
        EXPECT_EQ(pPoint->m_oSize.m_fMin, 0.25f);
        EXPECT_EQ(pPoint->m_oSize.m_fMax, 0.5f);
        EXPECT_EQ(pPoint->m_vSpeedMean, qCVec3(0, 0, 5));
        EXPECT_EQ(pPoint->m_vSpeedBias, qCVec3(1, 1, 1));
        EXPECT_EQ(pPoint->m_fEmissionRate, 10.0f);   // the rest as constructed
        ASSERT_EQ(oSettings.m_oRenderSettings.GetCount(), 1u);
        qI3dBillboardParticleRendererSettings const* const pBillboard =
            dynamic_cast<qI3dBillboardParticleRendererSettings const*>(&oSettings.m_oRenderSettings.Get(0));
        ASSERT_NE(pBillboard, nullptr);
        EXPECT_TRUE(pBillboard->m_bActive);
        ASSERT_NE(pBillboard->m_pMaterial.Get(), nullptr);
        EXPECT_EQ(pBillboard->m_pMaterial->m_uAlphaMode, qCMaterial::AlphaMode::Additive);
        EXPECT_TRUE(pBillboard->m_pMaterial->m_bUsesVertexColor);
    }
    g_oMaterialLibrary.FlushPendingResources();
    g_oTextureLibrary.FlushPendingResources();
}

// Written by hand, each field a value of its own: minor 0 carries a dropped
// bool before the lists, minor 4 the three switches after them. The lists
// hold settings of different kinds, so two lists read in each other's place
// fail the load.
TEST(qC3dParticleEffect, AHandWrittenEffectLoadsFieldByField)
{
    // The class table gives each class an index C0 to C12 with its id, version and parent, and
    // (1.MINOR) is filled in per case. The three settings are stored as separate objects ahead of
    // the effect, which refers to them by number. The last brace stays open for the effect's
    // fields.
    std::string const sClasses = R"(//QPROJECT qCTextSaver
//V1.12
//FLAGS=0
*Classes=13
*Class0=qC3dParticleEffectSetting[81621757](1.MINOR)<[79609644]
*Class1=qIRsSettings[79609644](1.0)<[1941868]
*Class2=qISerializable[1941868](1.0)
*Class3=qCParticleModifiersSettings[79443520](1.0)<[79610629]
*Class4=qIRsSettingsGroup[79610629](1.0)<[1941868]
*Class5=qCEffectTestEffectorSetting[918400003](1.0)<[79442090]
*Class6=qI3dParticleEffectorSetting[79442090](1.0)<[79609644]
*Class7=qCParticleEmittersSettings[79479851](1.0)<[79610629]
*Class8=qCEffectTestEmitterSetting[918400001](1.0)<[79480026]
*Class9=qI3dParticleEmitterSetting[79480026](1.10)<[79609644]
*Class10=qCParticleRenderersSettings[79644586](1.0)<[79610629]
*Class11=qCEffectTestRendererSetting[918400005](1.0)<[79644801]
*Class12=qI3dParticleRendererSetting[79644801](1.0)<[79609644]
*Objects=3
*SingleObject0=C5
*SingleObject1=C8
*SingleObject2=C11
SingleObject0=C5
{
b|=0
}
SingleObject1=C8
{
f|=25
}
SingleObject2=C11
{
b|=0
}
Object=C0
{
)";
    // The lists come in the order effectors, emitters, renderers, and &0, &1 and &2 point at the
    // single objects of the matching kind.
    std::string const sLists = R"(=C3
{
u|Vector.Length=1
Vector[0]=&0
}
=C7
{
u|Vector.Length=1
Vector[0]=&1
}
=C10
{
u|Vector.Length=1
Vector[0]=&2
}
)";
    struct qSCase
    {
        char const* m_szMinor;
        // The head goes before the lists and the tail after them. Minor 0 fills only the head and
        // minor 4 only the tail.
        char const* m_szHead;
        char const* m_szTail;
        bool m_bPreWarm;
        unsigned int m_uSeed;
        bool m_bLocal;
    };
    qSCase const aCases[] = {
        {"0", "b|=1\n", "", false, 0, true},
        {"4", "", "b|=1\nu|=9\nb|=0\n", true, 9, false},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szMinor);
        // The pieces are put together in the order they are read, and the final brace closes the
        // one that sClasses left open.
        std::string const s =
            Replace(sClasses, "(1.MINOR)", std::string("(1.") + r.m_szMinor + ")") + r.m_szHead + sLists + r.m_szTail + "}\n";
        qC3dParticleEffectSetting oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded)) << s;
        ASSERT_EQ(oLoaded.m_oEffectorSettings.GetCount(), 1u);
        EXPECT_FALSE(oLoaded.m_oEffectorSettings.Get(0).m_bActive);
        ASSERT_EQ(oLoaded.m_oEmitSettings.GetCount(), 1u);
        EXPECT_EQ(oLoaded.m_oEmitSettings.Get(0).m_fEmissionRate, 25.0f);
        ASSERT_EQ(oLoaded.m_oRenderSettings.GetCount(), 1u);
        EXPECT_FALSE(oLoaded.m_oRenderSettings.Get(0).m_bActive);
        // In the minor 0 case the leading bool is 1 in the text and pre-warm must still be false,
        // which shows that the old value is read past and not stored as pre-warm.
        EXPECT_EQ(oLoaded.m_bPreWarm, r.m_bPreWarm);
        EXPECT_EQ(oLoaded.m_uSeed, r.m_uSeed);
        EXPECT_EQ(oLoaded.m_bUseLocalTransform, r.m_bLocal);
    }
}

// The emitter list's box: one setting fills it itself, at the matrix; more
// give the union of their world boxes under the identity; none, an empty box.
TEST(qC3dParticleEffect, EmitterListWorldBox)
{
    qCMatrix4 mAt = qCMatrix4::Identity;
    // Row 3 holds the translation, so the emitters sit at x = 10.
    mAt.SetRow(3, qCVec3(10, 0, 0));
    auto fnPoint = [](float a_fRadius)
    {
        qC3dParticleEmitterPointSettings& r = _qEffectNew<qC3dParticleEmitterPointSettings>();
        r.m_fRandomRadius = a_fRadius;
        return &r;
    };
    qC3dParticleEffectSetting oSettings;
    // Starts out with a real box and a matrix other than the identity, so the empty result below
    // can only come from the call having overwritten both.
    qCOBox3 oBox(mAt, qCBox3(qCVec3(1, 1, 1), qCVec3(2, 2, 2)));
    oSettings.ComputeWorldBoxAt(mAt, oBox);
    EXPECT_EQ(oBox.m_m4Transform, qCMatrix4::Identity);
    // The empty box is turned inside out, with the largest float as minimum and its negative as
    // maximum. Joining any ordinary box to it gives that box back.
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(3.402823466e+38f), qCVec3(-3.402823466e+38f)));

    oSettings.m_oEmitSettings.AddSetting(*fnPoint(1.0f));
    oSettings.ComputeWorldBoxAt(mAt, oBox);
    EXPECT_EQ(oBox.m_m4Transform, mAt);
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(-1, -1, -1), qCVec3(1, 1, 1)));

    oSettings.m_oEmitSettings.AddSetting(*fnPoint(2.0f));
    oSettings.ComputeWorldBoxAt(mAt, oBox);
    EXPECT_EQ(oBox.m_m4Transform, qCMatrix4::Identity);
    // At x = 10 the radius 1 covers 9 to 11 and the radius 2 covers 8 to 12, so the union is 8 to
    // 12 in x and -2 to 2 in y and z. These are world coordinates, hence the identity matrix.
    EXPECT_EQ(oBox.m_b3Box, qCBox3(qCVec3(8, -2, -2), qCVec3(12, 2, 2)));
}
