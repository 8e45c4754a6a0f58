// The light and sub-effect particle renderers: lights handed to lit particles
// up to the maximum, sub-emitters per slot following particles by serial, the
// spare list, stops, the bound on nested sub-effects and their stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qC3dLightParticleRenderer.h"
#include "Common/Engine/qC3dSubParticleRenderer.h"
#include "Common/Engine/qI3dMeshParticleRenderer.h"
#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticleRenderer_testutil.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

namespace
{
// An emitter object on a node of a graph whose effect holds one renderer of kind T.
template <class TSettings, class TRuntime>
struct qSLightSubFixture
{
    // The setting must be in the set before SynchronizeRuntimePool, which makes the effect's
    // renderer from it; Renderer() relies on that renderer being entry 0.
    qSLightSubFixture()
    {
        m_pSettings = static_cast<TSettings*>(qCTRegisterClass<TSettings>::MetaClass()->CreateObject());
        m_oSettings.m_oRenderSettings.AddSetting(*m_pSettings);
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_pNode = new qCMatrix3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNode);
        // No frame update runs in these tests, so the world transform is computed by hand.
        m_pNode->ComputeWorldTransform();
        m_pNode->AttachObject(m_oObject);
    }
    // Members are destroyed in reverse order, the graph before the object. The renderer's lights
    // or nested emitters and the object itself therefore have to leave the graph here, while its
    // nodes still exist.
    ~qSLightSubFixture()
    {
        Renderer().ClearAll();
        m_pNode->DetachAllObject();
    }
    // The cast is unchecked: TRuntime has to be the class that TSettings names in GetRuntimeClass.
    TRuntime& Renderer() { return static_cast<TRuntime&>(m_oObject.m_oEffect.m_oRenderers.Get(0)); }
    qCParticleTank& Tank() { return *m_oObject.m_pTank; }
    // The returned reference points into m_vSprites, so finish with it before the next Add, which
    // may grow the array and move its elements. The size of 0.5 is a half size: the particle is 1
    // wide.
    qCParticleTankSprite& Add(qCVec3 const& a_v, qCColor const& a_c)
    {
        qCParticleTankSprite& r = Tank().m_vSprites[Tank().RequestParticle(a_v, 0.5f)];
        r.m_fLife = 1.0f;
        r.m_cColor = a_c;
        return r;
    }

    // Declared before the object so that it outlives the effect, whose renderer reads these
    // settings through a pointer. A test can thus change m_pSettings after the constructor and see
    // the change at the next render.
    qC3dParticleEffectSetting m_oSettings;
    TSettings* m_pSettings = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCSceneGraph m_oGraph;
    // Handed to the graph by AttachChild; the fixture does not delete it.
    qCMatrix3dGraphNode* m_pNode = nullptr;
};
using qSLightFixture = qSLightSubFixture<qC3dLightParticleRendererSettings, qC3dLightParticleRenderer>;
using qSSubFixture = qSLightSubFixture<qC3dSubParticleRendererSettings, qC3dSubParticleRenderer>;

// Counts the lights in use: the pool also holds detached ones, so its length alone does not tell.
unsigned int _qLightSubAttached(qC3dLightParticleRenderer const& a_ro)
{
    unsigned int n = 0;
    for (unsigned int u = 0; u < a_ro.m_vpLights.GetLength(); ++u)
        n += a_ro.m_vpLights[u]->GetParent() != nullptr ? 1u : 0u;
    return n;
}
} // namespace

// The expected positions are gathered in slot order while the tank is filled, then compared with
// the lights by index.
TEST(qC3dLightParticleRenderer, LightsGoToTheLitParticlesUpToTheMaximum)
{
    // Black has full alpha, so the case shows that the three colour channels decide whether a
    // particle is lit.
    qCColor const cRed(1, 0, 0, 1), cBlack(0, 0, 0, 1);
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uCount;
        unsigned int m_uBlackEvery;         // 0: none black
        unsigned int m_uDeadEvery;          // holes in a tank that keeps them; 0: none
        unsigned int m_uLights, m_uAttached;
    };
    // The pool size comes from the living count and the maximum, before colour is looked at. Of 4
    // living particles, slots 0 and 2 are black: 4 lights are made and 2 attached. Of 6 particles,
    // slots 0, 2 and 4 are killed: 3 live, so 3 lights are made and attached.
    qSCase const aCases[] = {
        {"30 lit, maximum 10: lights 0 to 9", 30, 0, 0, 10, 10},
        {"black particles get none", 4, 2, 0, 4, 2},
        {"lit particles behind holes keep their lights", 6, 0, 2, 3, 3},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSLightFixture o;
        std::vector<qCVec3> vLit;
        for (unsigned int u = 0; u < r.m_uCount; ++u)
        {
            // The test for a zero interval comes first, since a modulo by 0 is undefined. Counting
            // starts at slot 0, so an interval of 2 picks 0, 2, 4.
            bool const bBlack = r.m_uBlackEvery && u % r.m_uBlackEvery == 0;
            o.Add(qCVec3(float(u), 1, 0), bBlack ? cBlack : cRed);
            if (!bBlack && !(r.m_uDeadEvery && u % r.m_uDeadEvery == 0))
                vLit.push_back(qCVec3(float(u), 1, 0));
        }
        if (r.m_uDeadEvery)
        {
            // Set before the kills so that the tank keeps its holes. A compacting tank would move
            // later particles into the freed slots, and neither the kill indices nor the order of
            // vLit would hold.
            o.Tank().m_iCompact = 0;
            for (unsigned int u = 0; u < r.m_uCount; u += r.m_uDeadEvery)
                o.Tank().KillParticle(u);
        }
        for (int iPass = 0; iPass < 2; ++iPass)   // a second pass changes nothing
            o.Renderer().RenderToSceneGraph(*o.m_pNode, o.m_oObject);
        qC3dLightParticleRenderer const& rR = o.Renderer();
        // Fatal on a mismatch, because the loop below indexes the lights.
        ASSERT_EQ(rR.m_vpLights.GetLength(), r.m_uLights);
        EXPECT_EQ(_qLightSubAttached(rR), r.m_uAttached);
        // Light j follows the j-th lit particle; world-space tanks hang their lights under the root.
        for (unsigned int j = 0; j < r.m_uAttached; ++j)
        {
            EXPECT_EQ(rR.m_vpLights[j]->GetTranslation(), vLit[j]) << j;
            EXPECT_EQ(rR.m_vpLights[j]->GetParent(), &o.m_oGraph.GrabRootNode()) << j;
        }
    }
}

// Each setting is given a value other than its default, so a field that is not copied to the light
// shows up.
TEST(qC3dLightParticleRenderer, LightValuesStopsAndSpace)
{
    qSLightFixture o;
    o.m_pSettings->m_fRadiusFactor = 3.0f;
    o.m_pSettings->m_fInnerRadiusRatio = 0.25f;
    o.m_pSettings->m_fDiffuseIntensity = 2.0f;
    o.m_pSettings->m_fAmbientIntensity = 0.5f;
    o.m_pSettings->m_bDeferred = false;
    // One channel above 0 is enough to make the particle lit.
    qCParticleTankSprite& r = o.Add(qCVec3(1, 2, 3), qCColor(0, 0, 0.5f, 1));
    // With the scale of 2 the reach is 3 * 1 * 2 = 6, and the inner radius a quarter of it, 1.5.
    r.m_fSizeScale = 2.0f;
    // The parent is chosen on each render call, so the flag has to be set before it.
    o.m_oObject.m_bLocalSpace = true;
    o.Renderer().RenderToSceneGraph(*o.m_pNode, o.m_oObject);
    ASSERT_EQ(o.Renderer().m_vpLights.GetLength(), 1u);
    qC3dOmniLight const& rLight = *o.Renderer().m_vpLights[0];
    EXPECT_EQ(rLight.GetParent(), o.m_pNode);          // local space: under the emitter's node
    EXPECT_FLOAT_EQ(rLight.m_fDistMax, 3.0f * 1.0f * 2.0f);   // factor, width, scale
    EXPECT_FLOAT_EQ(rLight.m_fDistMin, 0.25f * rLight.m_fDistMax);
    EXPECT_EQ(rLight.m_fDiffuseIntensity, 2.0f);
    EXPECT_EQ(rLight.m_fAmbientIntensity, 0.5f);
    EXPECT_FALSE(rLight.m_bDeferred);
    EXPECT_EQ(rLight.m_cColor, qCColor(0, 0, 0.5f, 1));
    EXPECT_FALSE(o.Renderer().UpdateCanBeMultithreaded());

    // A soft stop leaves the lights to the particles still living; Update releases them once the
    // tank is empty.
    o.Renderer().Stop(false);
    EXPECT_EQ(o.Renderer().m_vpLights.GetLength(), 1u);
    o.Renderer().Update(o.Tank(), qSTime());             // living particles: kept
    EXPECT_EQ(o.Renderer().m_vpLights.GetLength(), 1u);
    o.Tank().KillParticle(0);
    o.Renderer().Update(o.Tank(), qSTime());             // an empty tank releases them
    EXPECT_EQ(o.Renderer().m_vpLights.GetLength(), 0u);
    // The renderer must be able to build its lights again after a release.
    o.Add(qCVec3(), qCColor(1, 1, 1, 1));
    o.Renderer().RenderToSceneGraph(*o.m_pNode, o.m_oObject);
    o.Renderer().Stop(true);
    EXPECT_EQ(o.Renderer().m_vpLights.GetLength(), 0u);
    // In local space the light was a child of this node, so an empty child list shows that
    // ClearAll detached it as well as dropping the pointer.
    EXPECT_EQ(o.m_pNode->m_oChildren.GetLength(), 0u);
}

namespace
{
// The nested effect: a point emitter whose start puts three particles at once
// and that emits nothing over time, so each restart adds three particles.
void _qSubBurstOfThree(qC3dSubParticleRendererSettings& a_ro)
{
    qC3dParticleEmitterPointSettings* const p = static_cast<qC3dParticleEmitterPointSettings*>(
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
    // With no emission over time, the nested living count stays a multiple of 3 and tells how
    // often the emitter was started.
    p->m_uEmissionBurst = 3;
    p->m_fEmissionRate = 0.0f;
    a_ro.m_oParticleSetting.m_oEmitSettings.AddSetting(*p);
}

// Turns the nested living count into a number of starts: 3 particles are one start, 6 are two.
// This holds only while no nested particle has died. The slot must hold an emitter.
unsigned int _qSubStarted(qC3dSubParticleRenderer const& a_ro, unsigned int a_uSlot)
{
    return a_ro.m_vpEmitters[a_uSlot]->m_pTank->m_uLivingCount / 3;
}
} // namespace

// The tank is changed between renders and no time passes, so a change in the start count comes
// from the renderer's matching of particles to slots.
TEST(qC3dSubParticleRenderer, EmittersFollowSlotsBySerial)
{
    qSSubFixture o;
    _qSubBurstOfThree(*o.m_pSettings);
    qCParticleTank& rTank = o.Tank();
    // With equal rand keys, a renderer that compared keys could not tell these particles apart;
    // their serials differ.
    for (float f : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
        o.Add(qCVec3(f, 0, 0), qCColor(1, 1, 1, 1)).m_uRandKey = 7;   // equal rand keys
    qCTestPrimitiveHandler oHandler;
    qC3dSubParticleRenderer& rR = o.Renderer();
    auto const fnRender = [&] { return rR.Render(oHandler, *o.m_pNode, o.m_oObject); };
    EXPECT_TRUE(fnRender());
    // The nested emitters sit on the node as objects of their own; the parent's handler receives
    // no primitive although Render returns true.
    EXPECT_TRUE(oHandler.m_vPrimitives.empty());
    ASSERT_EQ(rR.m_vpEmitters.GetLength(), 5u);
    for (unsigned int u = 0; u < 5; ++u)
    {
        SCOPED_TRACE(u);
        ASSERT_NE(rR.m_vpEmitters[u], nullptr);
        EXPECT_EQ(_qSubStarted(rR, u), 1u);             // new particles, equal keys: each restarted
        EXPECT_EQ(rR.m_vSerials[u], rTank.GetParticleSerial(u));
        EXPECT_TRUE(rR.m_vpEmitters[u]->GetAllowAutoEmit());
        EXPECT_EQ(rR.m_vpEmitters[u]->GetNode(), o.m_pNode);
        // The address is compared, not the contents: the copies lie in an array, and a pointer
        // taken before the array grew could point to freed storage.
        EXPECT_EQ(rR.m_vpEmitters[u]->m_pParentParticle, &rR.m_vParentCopies[u]);
        EXPECT_EQ(rR.m_vParentCopies[u].m_v3Pos, qCVec3(float(u), 0, 0));
    }
    fnRender();                                         // nothing new: nothing restarts
    EXPECT_EQ(_qSubStarted(rR, 0), 1u);

    // The kill moves slot 4's particle into slot 1: that slot's emitter
    // follows it without a restart; slot 4 now follows nothing.
    unsigned int const uMoved = rTank.GetParticleSerial(4);
    // The serial was read before the kill because slot 4 no longer holds that particle afterwards.
    // Five living particles become four, in slots 0 to 3.
    rTank.KillParticle(1);
    fnRender();
    EXPECT_EQ(rR.m_vSerials[1], uMoved);
    EXPECT_EQ(_qSubStarted(rR, 1), 1u);
    // Slot 1 now carries position 4: the parent copy is refreshed even though the emitter is not
    // restarted.
    EXPECT_EQ(rR.m_vParentCopies[1].m_v3Pos, qCVec3(4, 0, 0));
    // Serial 0 stands for no particle; the emission test at the end of the file checks that living
    // particles do not get it.
    EXPECT_EQ(rR.m_vSerials[4], 0u);
    EXPECT_FALSE(rR.m_vpEmitters[4]->GetAllowAutoEmit());
    // A new particle in slot 4 restarts that slot's emitter.
    o.Add(qCVec3(9, 0, 0), qCColor(1, 1, 1, 1));
    fnRender();
    // The emitter stayed in slot 4 with its first 3 particles, so the new burst makes 6, which
    // counts as two starts.
    EXPECT_EQ(_qSubStarted(rR, 4), 2u);
    EXPECT_TRUE(rR.m_vpEmitters[4]->GetAllowAutoEmit());
    EXPECT_FALSE(rR.UpdateCanBeMultithreaded());
}

// One emitter is followed by its address from a slot to the spare list and back, then the three
// ways to stop are tried in rising strength.
TEST(qC3dSubParticleRenderer, ShrinkingSlotsSpareEmittersForReuse)
{
    qSSubFixture o;
    _qSubBurstOfThree(*o.m_pSettings);
    qCParticleTank& rTank = o.Tank();
    for (float f : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
        o.Add(qCVec3(f, 0, 0), qCColor(1, 1, 1, 1));
    qCTestPrimitiveHandler oHandler;
    qC3dSubParticleRenderer& rR = o.Renderer();
    rR.Render(oHandler, *o.m_pNode, o.m_oObject);
    // Kept to recognise the emitter of slot 4, the fifth one, after it has left the slot array.
    qCParticlesEmitter3dObject* const pFourth = rR.m_vpEmitters[4];
    // The slots shrink from 5 to 3: the emitters of slots 3 and 4 are spared, detached.
    rTank.m_vSprites.SetLength(3, true);
    // The sprite array was shortened directly, so the tank's own count has to be brought in line
    // by hand.
    rTank.m_uLivingCount = 3;
    rR.Render(oHandler, *o.m_pNode, o.m_oObject);
    ASSERT_EQ(rR.m_vpEmitters.GetLength(), 3u);
    ASSERT_EQ(rR.m_vpSpareEmitters.GetLength(), 2u);
    // Slot 3 was spared before slot 4, which puts slot 4's emitter last, where the next reuse
    // takes it.
    EXPECT_EQ(rR.m_vpSpareEmitters[1], pFourth);
    EXPECT_EQ(pFourth->GetNode(), nullptr);
    // The next new particle takes the last spare, attached again and restarted.
    o.Add(qCVec3(7, 0, 0), qCColor(1, 1, 1, 1));
    rR.Render(oHandler, *o.m_pNode, o.m_oObject);
    ASSERT_EQ(rR.m_vpEmitters.GetLength(), 4u);
    // The new particle lies in slot 3, yet gets the emitter that served slot 4: spares are not
    // tied to a slot.
    EXPECT_EQ(rR.m_vpEmitters[3], pFourth);
    EXPECT_EQ(pFourth->GetNode(), o.m_pNode);
    EXPECT_EQ(rR.m_vpSpareEmitters.GetLength(), 1u);
    // A spared emitter keeps its nested particles, so the restart brings them from 3 to 6.
    EXPECT_EQ(_qSubStarted(rR, 3), 2u);
    // An empty tank stops emission everywhere; a soft stop keeps everything.
    rTank.ClearParticles();
    rR.Update(rTank, qSTime());
    // Emission is off but the emitters remain in their slots, as the count of 4 below shows.
    EXPECT_FALSE(rR.m_vpEmitters[0]->GetAllowAutoEmit());
    rR.Stop(false);
    EXPECT_EQ(rR.m_vpEmitters.GetLength(), 4u);
    // A hard stop releases all; the next particle gets a new emitter.
    rR.Stop(true);
    // Slots, spares and serials are emptied together, so no serial is left to match against a
    // missing emitter.
    EXPECT_EQ(rR.m_vpEmitters.GetLength(), 0u);
    EXPECT_EQ(rR.m_vpSpareEmitters.GetLength(), 0u);
    EXPECT_EQ(rR.m_vSerials.GetLength(), 0u);
    o.Add(qCVec3(), qCColor(1, 1, 1, 1));
    rR.Render(oHandler, *o.m_pNode, o.m_oObject);
    ASSERT_EQ(rR.m_vpEmitters.GetLength(), 1u);
    EXPECT_NE(rR.m_vpEmitters[0], nullptr);
    // A single start shows that the emitter is new; one kept from before would still count its
    // earlier burst.
    EXPECT_EQ(_qSubStarted(rR, 0), 1u);
}

namespace
{
// Sub-effect settings nested a_uDepth deep, each inside the previous one's effect.
qC3dSubParticleRendererSettings* _qSubNested(unsigned int a_uDepth)
{
    qC3dSubParticleRendererSettings* const pTop = static_cast<qC3dSubParticleRendererSettings*>(
        qCTRegisterClass<qC3dSubParticleRendererSettings>::MetaClass()->CreateObject());
    qC3dSubParticleRendererSettings* p = pTop;
    // The top settings are level 1, so a depth of 3 adds two inner ones.
    for (unsigned int u = 1; u < a_uDepth; ++u)
    {
        qC3dSubParticleRendererSettings* const pInner = static_cast<qC3dSubParticleRendererSettings*>(
            qCTRegisterClass<qC3dSubParticleRendererSettings>::MetaClass()->CreateObject());
        // Each inner object belongs to the level above once added; the caller destroys just the
        // returned top.
        p->m_oParticleSetting.m_oRenderSettings.AddSetting(*pInner);
        p = pInner;
    }
    return pTop;
}
} // namespace

// Depths 1 to 5 lie on both sides of c_uMaxNesting, and both stored forms are tried because the
// limit has to hold in each. Saving has no such limit here: the chains that are too deep are
// written normally and refused on load.
TEST(qC3dSubParticleRenderer, NestingDeeperThanThreeFailsTheLoad)
{
    for (unsigned int uDepth = 1; uDepth <= 5; ++uDepth)
        for (bool bBinary : {true, false})
        {
            SCOPED_TRACE(testing::Message() << uDepth << (bBinary ? " binary" : " text"));
            qC3dSubParticleRendererSettings* const p = _qSubNested(uDepth);
            p->m_bForceAttachToWorld = true;
            std::string const s = bBinary ? SaveBinary(*p) : SaveText(*p);
            // The saved bytes are all the load needs, so the source chain can go first. It is
            // destroyed through the metaclass that created it.
            qCTRegisterClass<qC3dSubParticleRendererSettings>::MetaClass()->DestroyObject(p);
            qC3dSubParticleRendererSettings oLoaded;
            bool const bLoaded = LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oLoaded);
            EXPECT_EQ(bLoaded, uDepth <= qC3dSubParticleRendererSettings::c_uMaxNesting);
            if (bLoaded)
            {
                EXPECT_TRUE(oLoaded.m_bForceAttachToWorld);
                // The chain came back whole.
                unsigned int uFound = 1;
                // Counting starts at 1 for the loaded top and adds one per step down, until a
                // level holds no renderer settings. A chain of 3 takes two steps and gives 3.
                for (qC3dSubParticleRendererSettings const* pAt = &oLoaded;
                     pAt->m_oParticleSetting.m_oRenderSettings.GetCount() == 1; ++uFound)
                    pAt = dynamic_cast<qC3dSubParticleRendererSettings const*>(
                        &pAt->m_oParticleSetting.m_oRenderSettings.Get(0));
                EXPECT_EQ(uFound, uDepth);
            }
        }
    // Minor 0 had no world switch.
    qC3dSubParticleRendererSettings oSettings;
    // Set to true so that the text holds two equal bool lines in a row, the pattern that the edit
    // below looks for.
    oSettings.m_bForceAttachToWorld = true;
    std::string const s = SaveText(oSettings);
    // Makes a minor 0 text: the version is lowered and one of the two bool lines dropped. Both
    // read b|=1, so it does not matter which one goes.
    std::string const s0 = Replace(Replace(s, "[114442595](1.1)", "[114442595](1.0)"), "b|=1\nb|=1\n", "b|=1\n");
    // Guards the edit: had neither pattern been found, the load below would read a minor 1 text.
    ASSERT_NE(s0, s);
    qC3dSubParticleRendererSettings oLoaded0;
    ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s0.data()), s0.size(), oLoaded0)) << s0;
    // The saved object had the switch on; a text without it must leave it off.
    EXPECT_FALSE(oLoaded0.m_bForceAttachToWorld);
}

// The same values are loaded from texts of minors 0, 1 and 2, some edited from a real save and
// some written by hand. The edited ones cannot show two fields swapped in both saving and loading;
// the hand-written ones can.
TEST(qC3dLightParticleRenderer, StoredFormAtEachMinor)
{
    qC3dLightParticleRendererSettings oSettings;
    // The floats are sums of powers of two, so they survive the text form exactly and can be
    // compared with EXPECT_EQ.
    oSettings.m_fDiffuseIntensity = 2.5f;
    oSettings.m_fAmbientIntensity = 0.125f;
    oSettings.m_fRadiusFactor = 4.0f;
    oSettings.m_fInnerRadiusRatio = 0.5f;
    oSettings.m_iMaxLightCount = 7;
    // Differs from the default of true, so a false after loading proves that the field was read.
    oSettings.m_bDeferred = false;
    std::string const s = SaveText(oSettings);
    struct qSCase
    {
        char const* m_szName;
        std::string m_sData;
        bool m_bDeferred;
    };
    // In the minor 0 edit the dropped bool goes before the first float, and the deferred line is
    // found by the 7 in front of it. In the hand-written texts the leading b|=1 is the part the
    // base class reads; for minor 0 the b|=0 after it is the dropped bool.
    qSCase const aCases[] = {
        {"minor 2", s, false},
        {"minor 1: the same fields", Replace(s, "[114431041](1.2)", "[114431041](1.1)"), false},
        // Minor 0: a dropped bool before the floats, no deferred switch (default on).
        {"minor 0", Replace(Replace(Replace(s, "[114431041](1.2)", "[114431041](1.0)"), "f|=", "b|=0\nf|="), "i|=7\nb|=0\n", "i|=7\n"),
         true},
        // Written by hand, each field a value of its own: two fields read in each other's place fail.
        {"by hand, minor 2",
         qRendererSettingsText("qC3dLightParticleRendererSettings[114431041](1.2)",
                               "b|=1\nf|=2.5\nf|=0.125\nf|=4\nf|=0.5\ni|=7\nb|=0\n"),
         false},
        {"by hand, minor 0",
         qRendererSettingsText("qC3dLightParticleRendererSettings[114431041](1.0)",
                               "b|=1\nb|=0\nf|=2.5\nf|=0.125\nf|=4\nf|=0.5\ni|=7\n"),
         true},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // A fresh object per case, so no value from the case before can hide a field that was not
        // read.
        qC3dLightParticleRendererSettings oLoaded;
        ASSERT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(r.m_sData.data()), r.m_sData.size(), oLoaded))
            << r.m_sData;
        EXPECT_EQ(oLoaded.m_fDiffuseIntensity, 2.5f);
        EXPECT_EQ(oLoaded.m_fAmbientIntensity, 0.125f);
        EXPECT_EQ(oLoaded.m_fRadiusFactor, 4.0f);
        EXPECT_EQ(oLoaded.m_fInnerRadiusRatio, 0.5f);
        EXPECT_EQ(oLoaded.m_iMaxLightCount, 7);
        EXPECT_EQ(oLoaded.m_bDeferred, r.m_bDeferred);
    }
}

// Ids and minors are part of the stored form, so a change here means that saved files are read
// differently.
TEST(qParticleRendererKinds, Registration)
{
    struct qSCase
    {
        qIMetaClass* m_pClass;
        unsigned int m_uId;
        qIMetaClass* m_pSuper;
        char const* m_szLabel;              // null: not checked
        unsigned int m_uMinor;              // 0xFFFFFFFF: not checked
        bool m_bCopyable;
        qIMetaClass* m_pRuntime;            // the settings' runtime class; null for runtimes
    };
    qIMetaClass* const pSettingsBase = qCTRegisterClass<qI3dParticleRendererSetting>::MetaClass();
    qIMetaClass* const pRuntimeBase = qCTRegisterClass<qI3dParticleRenderer>::MetaClass();
    // The settings classes are expected without a copy constructor and the runtime classes with
    // one. The mesh settings must stay the first row, as the attribute check after the loop uses
    // it.
    qSCase const aCases[] = {
        {qCTRegisterClass<qI3dMeshParticleRendererSettings>::MetaClass(), 79652064, pSettingsBase,
         "Mesh spawner renderer", 4, false, qCTRegisterClass<qI3dMeshParticleRenderer>::MetaClass()},
        {qCTRegisterClass<qI3dMeshParticleRenderer>::MetaClass(), 79652066, pRuntimeBase, nullptr, 0xFFFFFFFF, true,
         nullptr},
        {qCTRegisterClass<qC3dLightParticleRendererSettings>::MetaClass(), 114431041, pSettingsBase, "Light", 2, false,
         qCTRegisterClass<qC3dLightParticleRenderer>::MetaClass()},
        {qCTRegisterClass<qC3dLightParticleRenderer>::MetaClass(), 114431039, pRuntimeBase, nullptr, 0xFFFFFFFF, true,
         nullptr},
        {qCTRegisterClass<qC3dSubParticleRendererSettings>::MetaClass(), 114442595, pSettingsBase, "Sub particle Fx", 1,
         false, qCTRegisterClass<qC3dSubParticleRenderer>::MetaClass()},
        {qCTRegisterClass<qC3dSubParticleRenderer>::MetaClass(), 114442598, pRuntimeBase, nullptr, 0xFFFFFFFF, true,
         nullptr},
    };
    for (qSCase const& r : aCases)
    {
        ASSERT_NE(r.m_pClass, nullptr);
        SCOPED_TRACE(r.m_uId);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_EQ(r.m_pClass->GetSuperClass(), r.m_pSuper);
        if (r.m_szLabel)
        {
            // Compared as a string object, so the characters count and not the pointers.
            EXPECT_EQ(r.m_pClass->GetLabel(), qCTStr<char>(r.m_szLabel));
        }
        if (r.m_uMinor != 0xFFFFFFFF)
        {
            // The metaclass gives the version as one packed number; qSClassInfo splits it to reach
            // the minor.
            EXPECT_EQ(qSClassInfo(r.m_pClass->GetVersion()).m_uMinor, r.m_uMinor);
        }
        // The copy function is a member of the concrete metaclass, hence the cast; null means the
        // class cannot be copied through reflection.
        EXPECT_EQ(static_cast<qCMetaClass*>(r.m_pClass)->m_pfCopyConstruct != nullptr, r.m_bCopyable);
        if (r.m_pRuntime)
        {
            // GetRuntimeClass is a virtual method, so an object is needed to ask it. The metaclass
            // that made the object also destroys it.
            qIRsSettings* const p = static_cast<qIRsSettings*>(r.m_pClass->CreateObject());
            EXPECT_EQ(p->GetRuntimeClass(), r.m_pRuntime);
            r.m_pClass->DestroyObject(p);
        }
    }
    // The mesh renderer's four user flags are an attribute an editor shows.
    auto const& rvAttributes = static_cast<qCMetaClass*>(aCases[0].m_pClass)->GetAttributes();
    qIMetaAttribute const* pFlags = nullptr;
    // Attributes are searched by name rather than by position, so adding others does not break the
    // test.
    for (unsigned int u = 0; u < rvAttributes.GetLength(); ++u)
        if (qCTStr<char>(rvAttributes[u]->GetName()).Equals("m_aShaderUserFlag"_qs))
            pFlags = rvAttributes[u];
    // Fatal, since the label is read through the pointer next.
    ASSERT_NE(pFlags, nullptr);
    EXPECT_STREQ(pFlags->GetLabel().m_sz, "Shader user flags");
}

TEST(qCParticleTankSerialEmission, EmittedParticlesEachGetTheirOwnSerial)
{
    // Every emitter kind's series and the start's burst take slots through
    // their own paths: each particle they make carries a fresh serial.
    qC3dParticleEffectSetting oSettings;
    qC3dParticleEmitterPointSettings* const pPoint = static_cast<qC3dParticleEmitterPointSettings*>(
        qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
    // In the 0.1 s step this rate gives about 30 particles and the sphere's 200 about 20. With the
    // burst of 4 that is some 54, comfortably above the 40 asserted below.
    pPoint->m_fEmissionRate = 300.0f;
    pPoint->m_uEmissionBurst = 4;
    oSettings.m_oEmitSettings.AddSetting(*pPoint);
    qC3dParticleEmitterSphereSettings* const pSphere = static_cast<qC3dParticleEmitterSphereSettings*>(
        qCTRegisterClass<qC3dParticleEmitterSphereSettings>::MetaClass()->CreateObject());
    pSphere->m_fEmissionRate = 200.0f;
    oSettings.m_oEmitSettings.AddSetting(*pSphere);
    // A fixed seed keeps the run repeatable.
    oSettings.m_uSeed = 7;
    qCParticlesEmitter3dObject oObject;
    oSettings.SynchronizeRuntimePool(oObject.m_oEffect);
    qSTime oTime;
    // The burst is made here at time 0; the clock moves on before Emit, which needs elapsed time
    // to produce a series.
    oObject.m_oEffect.StartEmit(oObject, oTime);
    oTime.Increment(0.1f);
    oObject.m_oEffect.Emit(oObject, oTime);
    qCParticleTank& rTank = *oObject.m_pTank;
    ASSERT_GT(rTank.m_uLivingCount, 40u);
    // Freed slots are taken again by the series' own path.
    while (rTank.m_uLivingCount > 10)
        rTank.KillParticle(0);
    // From the 10 left, a second step of the same length leads to about 60, so most of the serials
    // checked below belong to reused slots.
    oTime.Increment(0.1f);
    oObject.m_oEffect.Emit(oObject, oTime);
    ASSERT_GT(rTank.m_uLivingCount, 40u);
    std::vector<unsigned int> vSeen;
    // Living particles are taken to fill the first slots, which holds as long as the tank compacts
    // on a kill.
    for (unsigned int u = 0; u < rTank.m_uLivingCount; ++u)
    {
        unsigned int const uSerial = rTank.GetParticleSerial(u);
        EXPECT_NE(uSerial, 0u) << u;
        // Compares with the serials seen so far, so a duplicate is reported at the later of its
        // two slots.
        for (unsigned int uOther : vSeen)
            EXPECT_NE(uSerial, uOther) << u;
        vSeen.push_back(uSerial);
    }
}
