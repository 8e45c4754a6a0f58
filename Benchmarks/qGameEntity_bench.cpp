// The entity core beside plain peers, in one run:
// - a frame of 1,000 entities x 12 components that joined the three phases
//   (pre-update, three fixed steps, post-update), beside one virtual call per
//   component and phase over a flat array;
// - 200 entities x 10 components spawned and despawned, beside new/delete of
//   the same objects and a vector push/erase;
// - SafeActivate/SafeDeactivate pairs on a component whose activity value has
//   two listeners, beside a direct call and two std::function calls.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Kernel/qGlobalFunction.h"

namespace
{
// Each phase callback and listener adds 0 or 1 here, and most benchmarks pass the sum to
// DoNotOptimize, so the compiler must keep those calls. It is shared by all the benchmarks and not
// reset between them; its value is not a result.
unsigned long long g_uBenchWork = 0;

class qCBenchCpntSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCBenchCpntSettings, qIEntityCpntSettings, 920990)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // Only declared here: the body creates a qCBenchCpnt, whose class is not yet complete at this
    // point.
    qIEntityCpnt* NewCpnt() const override;
    int m_iPriority = 0;
    bool m_bJoin = true;
};

// Copies priority and join flag from its settings when constructed, so connecting and
// disconnecting work with the same values even if the settings change later.
class qCBenchCpnt : public qIEntityCpnt
{
    qDECLARE_CLASS(qCBenchCpnt, qIEntityCpnt, 920991)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    explicit qCBenchCpnt(qCBenchCpntSettings const& a_ro) : qIEntityCpnt(a_ro), m_iPriority(a_ro.m_iPriority), m_bJoin(a_ro.m_bJoin) {}
    void InternActivate() override
    {
        if (!m_bJoin)
            return;
        ConnectToPreUpdate(m_iPriority);
        ConnectToStepUpdate(m_iPriority);
        ConnectToPostUpdate(m_iPriority);
    }
    void InternDeactivate() override
    {
        // Must test the same flag as InternActivate, so that only phases that were connected get
        // disconnected, and under the same priority.
        if (!m_bJoin)
            return;
        DisconnectToPreUpdate(m_iPriority);
        DisconnectToStepUpdate(m_iPriority);
        DisconnectToPostUpdate(m_iPriority);
    }
    void PreUpdate(qSTime const& a_ro) override { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
    void StepUpdate(qSTime const& a_ro) override { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
    void PostUpdate(qSTime const& a_ro) override { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
    int m_iPriority;
    bool m_bJoin;
};

qIEntityCpnt* qCBenchCpntSettings::NewCpnt() const { return new qCBenchCpnt(*this); }

// A scene with an entity context and settings of N auto-activated components
// spread over three priorities.
struct qSBenchWorld
{
    qSBenchWorld(unsigned int a_uCpnts, bool a_bJoin)
    {
        // Classes are built once, after every registration of the program ran.
        static bool const s_bStarted = (qCGlobalFunction::Sort(), qCGlobalFunction::InvokeAll(true), true);
        (void)s_bStarted;
        m_pContext = qCTRegisterClass<qCEntitySceneContext>::MetaClass()->CreateObjectPtrT<qCEntitySceneContext>();
        m_oScene.AddSceneContext(*m_pContext);
        m_pContext->PreGameStart();
        for (unsigned int u = 0; u < a_uCpnts; ++u)
        {
            qCBenchCpntSettings* const p = qCTRegisterClass<qCBenchCpntSettings>::MetaClass()->CreateObjectPtrT<qCBenchCpntSettings>();
            p->m_bAutoActivate = true;
            // Gives priorities 0, 100, 200, 0 and so on: 12 components put four on each priority,
            // 10 put four on 0 and three on each of the others.
            p->m_iPriority = static_cast<int>(u % 3) * 100;
            p->m_bJoin = a_bJoin;
            m_oSettings.m_vpCpntSettings.AddParam(p);
        }
        // Runs once the list of component settings is complete; the destructor makes the matching
        // OnGameUnregister call.
        m_oSettings.OnGameRegister();
    }
    // Undoes the constructor in its body, while the settings and the scene still exist, since
    // members are destroyed only afterwards. The context goes through the scene it was added to,
    // so it needs no delete here.
    ~qSBenchWorld()
    {
        m_pContext->PostGameStop();
        m_oSettings.OnGameUnregister();
        m_oScene.DestroySceneContext(*m_pContext);
    }
    // All entities of a world are built from the same settings and share one spawn data object.
    qCEntity* Spawn()
    {
        qCEntity* const p = m_pContext->CreateNewEntity(m_oSettings);
        m_pContext->GrabSpawner().AddSpawnableObject(*p, m_oData);
        return p;
    }

    qCGameScene m_oScene;
    qCEntitySceneContext* m_pContext;
    qCEntitySettings m_oSettings;
    qCEntitySpawnData m_oData;
};

// Spawning happens before the timed loop. With 1,000 entities of 12 components and five callbacks
// each (one pre, three steps, one post), a frame stands for 60,000 component calls.
void BM_qEntityFrame(benchmark::State& a_rState)
{
    qSBenchWorld oWorld(12, true);
    for (unsigned int u = 0; u < 1000; ++u)
        oWorld.Spawn();
    qSTime t;
    for (auto _ : a_rState)
    {
        t.Increment(0.1f);
        oWorld.m_pContext->PreGameUpdate(t);        // pre, steps 0.04, 0.04, 0.02, post
    }
    benchmark::DoNotOptimize(g_uBenchWork);
}
BENCHMARK(BM_qEntityFrame)->Unit(benchmark::kMicrosecond);

// Two kinds alternate in the peer's array, so its calls stay virtual.
struct qSBenchPeerCpnt
{
    // The peers are deleted through unique_ptr to this base, so the destructor has to be virtual.
    virtual ~qSBenchPeerCpnt() = default;
    __attribute__((noinline)) virtual void PreUpdate(qSTime const& a_ro) { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
    __attribute__((noinline)) virtual void StepUpdate(qSTime const& a_ro) { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
    __attribute__((noinline)) virtual void PostUpdate(qSTime const& a_ro) { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 0.0f); }
};
// Only PreUpdate differs between the two kinds; step and post calls reach the base functions for
// both. The other threshold gives the override a body of its own.
struct qSBenchPeerCpnt2 : qSBenchPeerCpnt
{
    __attribute__((noinline)) void PreUpdate(qSTime const& a_ro) override { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_fDelta > 1.0f); }
};

void BM_PeerVirtualFrame(benchmark::State& a_rState)
{
    std::vector<std::unique_ptr<qSBenchPeerCpnt>> v;
    // 12,000 objects match 1,000 entities x 12 components. Even indices get the derived kind and
    // odd ones the base, 6,000 of each.
    for (unsigned int u = 0; u < 12000; ++u)
        v.push_back(u % 2 ? std::make_unique<qSBenchPeerCpnt>() : std::make_unique<qSBenchPeerCpnt2>());
    qSTime t;
    for (auto _ : a_rState)
    {
        t.Increment(0.1f);
        for (auto& p : v)
            p->PreUpdate(t);
        // Three passes mirror the three fixed steps that the entity frame makes out of 0.1.
        for (int s = 0; s < 3; ++s)
            for (auto& p : v)
                p->StepUpdate(t);
        for (auto& p : v)
            p->PostUpdate(t);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(g_uBenchWork);
}
BENCHMARK(BM_PeerVirtualFrame)->Unit(benchmark::kMicrosecond);

// The argument decides whether components join the phases: with 0 they skip connecting and
// disconnecting, with 1 they do both, so the gap between the two results is the cost of joining.
// Spawning and despawning are both timed.
void BM_qEntitySpawnDespawn(benchmark::State& a_rState)
{
    qSBenchWorld oWorld(10, a_rState.range(0) != 0);
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < 200; ++u)
            oWorld.Spawn();
        // Empties the world inside the loop, so each iteration starts again without the previous
        // 200 entities.
        oWorld.m_pContext->GrabSpawner().DespawnAll();
    }
}
BENCHMARK(BM_qEntitySpawnDespawn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PeerNewDeletePushErase(benchmark::State& a_rState)
{
    struct qSPeerEntity
    {
        std::vector<qSBenchPeerCpnt*> m_vp;
    };
    std::vector<qSPeerEntity*> vEntities;
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < 200; ++u)
        {
            qSPeerEntity* const p = new qSPeerEntity();
            for (unsigned int c = 0; c < 10; ++c)
                p->m_vp.push_back(new qSBenchPeerCpnt());
            // Inserting at the front shifts every pointer already there: 0 + 1 + ... + 199 =
            // 19,900 moves for 200 entities. Erasing from the front below shifts as many again.
            vEntities.insert(vEntities.begin(), p);
        }
        while (!vEntities.empty())
        {
            qSPeerEntity* const p = vEntities.front();
            vEntities.erase(vEntities.begin());
            for (qSBenchPeerCpnt* c : p->m_vp)
                delete c;
            delete p;
        }
    }
}
BENCHMARK(BM_PeerNewDeletePushErase)->Unit(benchmark::kMicrosecond);

struct qSBenchListener
{
    void On(qCEntityValueUnion const& a_ro) { g_uBenchWork += static_cast<unsigned long long>(a_ro.m_bValue); }
};

void BM_qEntitySafeActivatePairs(benchmark::State& a_rState)
{
    qSBenchWorld oWorld(1, false);
    // The world's constructor set this flag to true; it is cleared before Spawn, so the loop's own
    // calls drive the activation.
    oWorld.m_oSettings.m_vpCpntSettings[0]->m_bAutoActivate = false;
    qCEntity* const p = oWorld.Spawn();
    qIEntityCpnt* const pCpnt = p->m_vpCpnts[0];
    qSBenchListener a, b;
    pCpnt->m_oIsActiveValue.Add(&a, &qSBenchListener::On);
    pCpnt->m_oIsActiveValue.Add(&b, &qSBenchListener::On);
    for (auto _ : a_rState)
        for (unsigned int u = 0; u < 1000000; ++u)
        {
            // Each pair returns the component to where it began, so all passes do the same work.
            // One iteration is a million pairs, so 1 ms reported means 1 ns per pair.
            qIEntityCpnt::SafeActivate(pCpnt);
            qIEntityCpnt::SafeDeactivate(pCpnt);
        }
    benchmark::DoNotOptimize(g_uBenchWork);
}
BENCHMARK(BM_qEntitySafeActivatePairs)->Unit(benchmark::kMillisecond);

struct qSBenchDirect
{
    bool m_bOn = false;
    // Kept out of line, so the direct call is really made and not folded into the loop.
    __attribute__((noinline)) void Set(bool a_b) { m_bOn = a_b; }
};

void BM_PeerDirectCallTwoFunctions(benchmark::State& a_rState)
{
    qSBenchDirect o;
    qSBenchListener a, b;
    std::function<void(qCEntityValueUnion const&)> const fA = [&a](qCEntityValueUnion const& v) { a.On(v); };
    std::function<void(qCEntityValueUnion const&)> const fB = [&b](qCEntityValueUnion const& v) { b.On(v); };
    for (auto _ : a_rState)
        for (unsigned int u = 0; u < 1000000; ++u)
        {
            // Follows the order of a change and its notifications: set the state, then tell both
            // listeners. A pair makes six calls and raises the counter by 2, as vOn adds 1 per
            // listener and vOff adds 0.
            o.Set(true);
            qCEntityValueUnion const vOn(true);
            fA(vOn);
            fB(vOn);
            o.Set(false);
            qCEntityValueUnion const vOff(false);
            fA(vOff);
            fB(vOff);
        }
    benchmark::DoNotOptimize(g_uBenchWork);
}
BENCHMARK(BM_PeerDirectCallTwoFunctions)->Unit(benchmark::kMillisecond);
} // namespace

qIMPLEMENT_CLASS(qCBenchCpntSettings);
qIMPLEMENT_CLASS(qCBenchCpnt);
