// The graphics module's frame over 200 animated nodes of 32 bones each, half
// of them in view (the others keep their time but are not posed), beside the
// scene library alone advancing and posing the same 200 hierarchies
// (AddAnimTime, then UpdateMatrices), all of them and the half in view. The
// frame must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/tool/anim/LtAnimTestHost.h"

namespace
{
constexpr int c_iNodes = 200;
constexpr int c_iBones = 32;
constexpr float c_fDelta = 1.0f / 60.0f;

// The three deltas are set once here and stay at a sixtieth of a second, so a frame advances the
// animations by the same step however long it took to run.
class CAnimatedClock : public IKTime
{
public:
    CAnimatedClock()
    {
        m_i32State = eRunning;
        m_afDeltas[eGame] = m_afDeltas[ePlay] = m_afDeltas[eReal] = c_fDelta;
    }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
};

// A chain of 32 bones, local-space matrices.
LpHAnimHierarchy* AnimatedSkeleton()
{
    std::vector<LwInt32> flags(c_iBones, 0), ids(c_iBones);
    for (int i = 0; i < c_iBones; ++i)
    {
        ids[size_t(i)] = i + 1;
    }
    return LpHAnimHierarchyCreate(c_iBones, flags.data(), ids.data(), hAnimHierarchyLocalSpace, 48);
}

// Three keys a bone over 2 s.
LtAnimAnimation* AnimatedClip()
{
    std::vector<TestKey> keys;
    // Keys go in time by time and bone by bone, so key k of bone b lands at index k * 32 + b. The
    // first field gives the index of the same bone's previous key, or -1 at time 0: bone 5 at k =
    // 2 is key 69 and points back to key 37. The key times 0, 1 and 2 span the 2 s passed to
    // StandardAnimation.
    for (int k = 0; k < 3; ++k)
    {
        for (int b = 0; b < c_iBones; ++b)
        {
            keys.push_back({k == 0 ? -1 : (k - 1) * c_iBones + b, float(k),
                            AxisAngle(0.2f * float(b), 1.0f, 0.3f, 15.0f * float(k + b % 5)),
                            LwV3d{0.1f * float(b), 0.05f * float(k), 0.0f}});
        }
    }
    return StandardAnimation(keys, 2.0f);
}

struct SAnimatedWorld
{
    CKTestWorld m_World;
    CKParams m_Params;
    CKGraphic m_Graphic;
    CRenderer* m_pRenderer = nullptr;
    std::unique_ptr<CSGRootNode> m_pRoot;
    std::vector<std::unique_ptr<CAnimatedNode>> m_Nodes;
    LtAnimAnimation* m_pClip = nullptr;
    std::vector<LpHAnimHierarchy*> m_Peers;  // the same skeletons, posed by the library alone
    std::vector<LwFrame*> m_PeerFrames;
    CAnimatedClock m_Clock;

    SAnimatedWorld()
    {
        // Comes before InitializeModule so that what the library allocates for the module is
        // counted too. The destructor takes these functions away last, after DestroyModule, so
        // that blocks from CountingLwMalloc still go back through CountingLwFree.
        CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        if (m_Graphic.InitializeModule(&m_Params) == 1)
        {
            m_pRenderer = m_Graphic.CreateRender(&m_Params);
        }
        m_pRoot.reset(new CSGRootNode);
        m_pRenderer->m_pRootNode = m_pRoot.get();
        m_Graphic.Update(nullptr);
        m_pClip = AnimatedClip();
        if (CAnimation::CKExtendedAnimationData* pSphere = CAnimation::Of(m_pClip)->GetExtendedData())
        {
            pSphere->m_fRadius = 1.0f;
        }
        LwMatrix const& mCamera = *LwFrameGetLTM(LwCameraGetFrame(g_spLwCamera));
        for (int i = 0; i < c_iNodes; ++i)
        {
            CAnimatedNode* pNode = m_Nodes.emplace_back(new CAnimatedNode).get();
            pNode->m_ui32Flags = CSGLeaf::eFlagAutoUpdatable;
            LwFrame* pSkeletonFrame = LwFrameCreate();
            LpHAnimFrameSetHierarchy(pSkeletonFrame, AnimatedSkeleton());
            LwFrameAddChild(pNode->m_pFrame, pSkeletonFrame);
            pNode->m_pHierarchyFrame = pSkeletonFrame;
            pNode->AttachHierarchyToNode(LpHAnimFrameGetHierarchy(pSkeletonFrame), true, false);
            // Every other node behind the camera: out of view, not posed.
            float const fAhead = (i % 2 ? -1.0f : 1.0f) * (5.0f + float(i % 20));
            // fAhead is the signed distance along the camera's view axis: node 4 sits 9 units
            // ahead and node 5 sits 10 units behind. The even nodes lie 5 to 23 units ahead, and a
            // small x offset of 0 to 0.6 is added.
            CMatrix34 m;
            m.right.x = m.up.y = m.at.z = 1.0f;
            m.flags = lwMATRIXTYPEORTHONORMAL;
            m.pos = {mCamera.pos.x + mCamera.at.x * fAhead + float(i % 7) * 0.1f, mCamera.pos.y + mCamera.at.y * fAhead,
                     mCamera.pos.z + mCamera.at.z * fAhead};
            pNode->SetLocalMatrix(&m);
            m_pRoot->AttachChild(pNode);
            // Start offsets run from 0 to 1.99 s, within the 2 s clip, so the nodes sit at
            // different points of it. The peer made below gets the same clip and the same offset.
            pNode->SetNextAnimation(static_cast<CAnimation*>(m_pClip), 0.01f * float(i));

            LwFrame* pPeerFrame = LwFrameCreate();
            LpHAnimFrameSetHierarchy(pPeerFrame, AnimatedSkeleton());
            LpHAnimHierarchy* pPeer = LpHAnimFrameGetHierarchy(pPeerFrame);
            LpHAnimHierarchySetCurrentAnim(pPeer, m_pClip);
            LpHAnimHierarchyAddAnimTime(pPeer, 0.01f * float(i));
            m_Peers.push_back(pPeer);
            m_PeerFrames.push_back(pPeerFrame);
        }
        // One whole frame runs here with the clock, so that work needed only on a first frame is
        // over before a benchmark starts counting.
        m_pRoot->UpdateSceneGraph(true);
        m_Graphic.Update(&m_Clock);
    }
    ~SAnimatedWorld()
    {
        // The nodes belong to m_Nodes and the root to m_pRoot, so the links are cut first: the
        // children leave the root and the renderer lets go of it before either is deleted.
        m_pRoot->DetachAllChilds();
        m_pRenderer->m_pRootNode = nullptr;
        for (auto& pNode : m_Nodes)
        {
            pNode->Destroy();
        }
        m_Nodes.clear();
        m_pRoot.reset();
        for (LwFrame* pFrame : m_PeerFrames)
        {
            LwFrameDestroy(pFrame);
        }
        // The nodes and the peers share this clip, so it is destroyed after all of them.
        LtAnimAnimationDestroy(m_pClip);
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        CKGraphic::SetSceneLibMemory(nullptr);
    }
};

// Built on the first call and shared by both benchmarks. Google Benchmark may call a benchmark
// function several times while it settles the iteration count, and a world built inside it would
// be set up again on each call. The animations therefore carry on from wherever the last run left
// them.
SAnimatedWorld& TheAnimatedWorld()
{
    static SAnimatedWorld s_World;
    return s_World;
}

void BM_AnimatedNodesFrame(benchmark::State& a_rState)
{
    SAnimatedWorld& w = TheAnimatedWorld();
    long lAllocations = 0, lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        w.m_Graphic.Update(&w.m_Clock);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    int iPosed = 0;
    for (auto const& pNode : w.m_Nodes)
    {
        iPosed += pNode->m_pHierarchy->interpolator->activeAnim ? 1 : 0;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    a_rState.counters["posed nodes"] = double(iPosed);
}
BENCHMARK(BM_AnimatedNodesFrame)->Unit(benchmark::kMicrosecond);

void BM_SceneLibraryPose(benchmark::State& a_rState)
{
    SAnimatedWorld& w = TheAnimatedWorld();
    // The count comes from Arg, 200 or 100, and must not exceed the number of peers, as the loop
    // indexes m_Peers without a check. With 100, peers 0 to 99 are stepped.
    size_t const uCount = size_t(a_rState.range(0));
    for (auto _ : a_rState)
    {
        for (size_t i = 0; i < uCount; ++i)
        {
            LpHAnimHierarchyAddAnimTime(w.m_Peers[i], c_fDelta);
            LpHAnimHierarchyUpdateMatrices(w.m_Peers[i]);
        }
        benchmark::DoNotOptimize(w.m_Peers.back()->matrices[c_iBones - 1].pos.x);
    }
}
// All 200, and the 100 the frame poses (the in-view half).
BENCHMARK(BM_SceneLibraryPose)->Arg(c_iNodes)->Arg(c_iNodes / 2)->Unit(benchmark::kMicrosecond);
}  // namespace
