// The graphics module's frame on a tree of 9331 nodes six levels deep (1 +
// 6 + ... + 7776), 5 % of them moved per frame, beside OpenSceneGraph 3.6.5
// updating the same tree of matrix transforms (a traversal composing every
// world matrix, as its cull does); the scene graph's update at 1 % moved
// beside a forced full recompute; and the sorted accumulators beside
// std::stable_sort of the same keys spliced into a list.
#include <benchmark/benchmark.h>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KRandomTree_bench.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace
{
// SRenderWorld, built on first use, holds the engine's node tree and an OSG tree grown in step
// with it. Three benchmarks share it, so the moves of one stay in the tree for the next. The
// accumulator half works on objects cached by RenderKeyed: a timed iteration adds or links them,
// reads the head and takes them out again, because the next iteration uses the same objects.
constexpr int c_iBranching = 6;
constexpr int c_iDepth = 6;

// The game engine with its graphics module on the null device, a root node
// under the renderer, and the tree below it; the same tree of OSG transforms.
struct SRenderWorld
{
    CKTestWorld m_World;
    CKParams m_Params;
    CKGraphic m_Graphic;
    CRenderer* m_pRenderer = nullptr;
    std::unique_ptr<CSGRootNode> m_pRoot;  // made once the library runs
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::vector<LwMatrix> m_Poses;  // the local matrices a move chooses from
    osg::ref_ptr<osg::Group> m_pOsgRoot = new osg::Group;
    // Plain pointers: the OSG parents hold the references, so these stay valid only while the tree
    // under m_pOsgRoot is kept whole.
    std::vector<osg::MatrixTransform*> m_OsgNodes;

    SRenderWorld()
    {
        // Set before the module starts, so the scene library uses these memory functions from the
        // beginning; the destructor withdraws them only after DestroyModule.
        CKGraphic::SetSceneLibMemory(&g_oCountingLwMemory);
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        if (m_Graphic.InitializeModule(&m_Params) == 1)
        {
            m_pRenderer = m_Graphic.CreateRender(&m_Params);
        }
        m_pRoot.reset(new CSGRootNode);
        m_pRenderer->m_pRootNode = m_pRoot.get();
        std::mt19937 rng(5);
        for (int i = 0; i < 64; ++i)
        {
            m_Poses.push_back(KRandomTreeLocal(rng));
        }
        Grow(m_pRoot.get(), m_pOsgRoot.get(), 1, rng);
        // A forced update and one whole frame here keep first-time work out of the timed loops.
        m_pRoot->UpdateSceneGraph(true);
        m_Graphic.Update(nullptr);
    }
    // The order matters: the renderer lets go of the root before the root is freed, nodes and root
    // go while the module still runs, and the memory functions are withdrawn last.
    ~SRenderWorld()
    {
        m_pRoot->DetachAllChilds();
        m_pRenderer->m_pRootNode = nullptr;
        m_Nodes.clear();
        m_pRoot.reset();
        m_Graphic.DestroyModule();
        m_World.m_pPages->SetGraphicModule(nullptr);
        CKGraphic::SetSceneLibMemory(nullptr);
    }
    // Recurses in pre-order and gives a CNode and its OSG twin the same local matrix, so
    // m_Nodes[i] and m_OsgNodes[i] match as built. Starting at level 1 and stopping at 6 makes
    // five levels below the root: 6 + 36 + 216 + 1,296 + 7,776 = 9,330 nodes, or 9,331 with the
    // root.
    void Grow(CSGBranch* a_pParent, osg::Group* a_pOsgParent, int a_iLevel, std::mt19937& a_rRng)
    {
        if (a_iLevel >= c_iDepth)
        {
            return;
        }
        for (int i = 0; i < c_iBranching; ++i)
        {
            CNode* pNode = m_Nodes.emplace_back(new CNode).get();
            LwMatrix const m = KRandomTreeLocal(a_rRng);
            pNode->LocalMatrix() = m;
            a_pParent->AttachChild(pNode);
            osg::ref_ptr<osg::MatrixTransform> pOsg = new osg::MatrixTransform(KRandomTreeToPeer(m));
            a_pOsgParent->addChild(pOsg);
            m_OsgNodes.push_back(pOsg.get());
            Grow(pNode, pOsg.get(), a_iLevel + 1, a_rRng);
        }
    }
};

SRenderWorld& TheRenderWorld()
{
    static SRenderWorld s_World;
    return s_World;
}

// OSG's per-frame matrix work without drawing: every world matrix composed
// down the tree, as the cull traversal composes its model-view matrices.
class CRenderOsgWorldVisitor : public osg::NodeVisitor
{
public:
    // The deepest path here has five transforms, so sixteen slots keep the stack from reallocating
    // during a traversal.
    CRenderOsgWorldVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) { m_Stack.reserve(16); }
    void apply(osg::MatrixTransform& a_rNode) override
    {
        // This may refer into m_Stack, so it is good only until the push_back, which is handed a
        // product already computed.
        osg::Matrixd const& parent = m_Stack.empty() ? m_Identity : m_Stack.back();
        // OSG multiplies row vectors, so the local matrix stands left of the parent's, and row 3
        // holds the translation that m_dSum samples.
        m_Stack.push_back(a_rNode.getMatrix() * parent);
        m_dSum += m_Stack.back()(3, 0);
        traverse(a_rNode);
        // Popping after the children gives the next sibling its own parent's matrix again.
        m_Stack.pop_back();
    }
    osg::Matrixd m_Identity;
    std::vector<osg::Matrixd> m_Stack;
    double m_dSum = 0.0;
};

void BM_KGLRender(benchmark::State& a_rState)
{
    SRenderWorld& w = TheRenderWorld();
    a_rState.counters["allocations/frame"] = KRandomTreeFrames(a_rState, w);
    a_rState.counters["nodes"] = double(w.m_Nodes.size());
}
BENCHMARK(BM_KGLRender)->Unit(benchmark::kMicrosecond);

void BM_OsgUpdate(benchmark::State& a_rState)
{
    SRenderWorld& w = TheRenderWorld();
    // 9,330 / 20 = 466 picks; a node may be picked twice, so at most 466 nodes move.
    size_t const uMoved = w.m_OsgNodes.size() / 20;
    std::mt19937 rng(9);
    std::vector<osg::Matrixd> poses;
    for (LwMatrix const& m : w.m_Poses)
    {
        poses.push_back(KRandomTreeToPeer(m));
    }
    CRenderOsgWorldVisitor visitor;
    for (auto _ : a_rState)
    {
        for (size_t i = 0; i < uMoved; ++i)
        {
            w.m_OsgNodes[rng() % w.m_OsgNodes.size()]->setMatrix(poses[rng() % poses.size()]);
        }
        w.m_pOsgRoot->accept(visitor);
        benchmark::DoNotOptimize(visitor.m_dSum);
    }
}
BENCHMARK(BM_OsgUpdate)->Unit(benchmark::kMicrosecond);

// The scene graph's own update: 1 % moved, unforced, beside every world matrix recomputed.
void BM_UpdateSceneGraph(benchmark::State& a_rState)
{
    SRenderWorld& w = TheRenderWorld();
    bool const bForced = a_rState.range(0) != 0;
    size_t const uMoved = w.m_Nodes.size() / 100;
    std::mt19937 rng(3);
    for (auto _ : a_rState)
    {
        // The 9,330 / 100 = 93 picks are made with the clock paused, so only UpdateSceneGraph is
        // timed; BM_OsgUpdate times its moves too.
        a_rState.PauseTiming();
        for (size_t i = 0; i < uMoved; ++i)
        {
            CNode& node = *w.m_Nodes[rng() % w.m_Nodes.size()];
            CMatrix34 const m(w.m_Poses[rng() % w.m_Poses.size()]);
            node.SetLocalMatrix(&m);
        }
        a_rState.ResumeTiming();
        benchmark::DoNotOptimize(w.m_pRoot->UpdateSceneGraph(bForced));
    }
    a_rState.SetLabel(bForced ? "full recompute" : "1% moved, unforced");
}
BENCHMARK(BM_UpdateSceneGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Accumulators ---------------------------------------------------------------------

class CRenderKeyed : public IRendableObject
{
public:
    void Render(IKTime*) override {}
    void ComputeSortingCoef(ESortingOrder) override { m_fSortingCoef = m_fKey; }
    float m_fKey = 0.0f;
};

// Keeps one set of objects and rebuilds it only when the count changes; the fixed seed gives the
// same keys for the same count. A rebuild frees the old objects, so pointers to them must not be
// kept across a call with another count. For 100 objects the keys run from 0 to 25, about four
// objects a key.
std::vector<CRenderKeyed>& RenderKeyed(size_t a_uCount)
{
    static std::vector<CRenderKeyed> s_Objects;
    if (s_Objects.size() != a_uCount)
    {
        s_Objects = std::vector<CRenderKeyed>(a_uCount);
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> key(0, int(a_uCount) / 4);  // repeated keys: stability matters
        for (CRenderKeyed& o : s_Objects)
        {
            o.m_fKey = float(key(rng));
        }
    }
    return s_Objects;
}

// Kind by argument: 0 A (no priority parent), 1 F, 2 G.
void BM_Accumulator(benchmark::State& a_rState)
{
    std::vector<CRenderKeyed>& objects = RenderKeyed(size_t(a_rState.range(1)));
    std::unique_ptr<IAccumulator> pAccumulator;
    switch (a_rState.range(0))
    {
    case 0: pAccumulator.reset(new CAccumulatorA); break;
    case 1: pAccumulator.reset(new CAccumulatorF); break;
    default: pAccumulator.reset(new CAccumulatorG); break;
    }
    for (auto _ : a_rState)
    {
        for (CRenderKeyed& o : objects)
        {
            pAccumulator->AddRendableObject(&o);
        }
        benchmark::DoNotOptimize(pAccumulator->GetFirst());
        // The same objects are added again in the next iteration, so the accumulator has to let go
        // of them first.
        pAccumulator->Clear();
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * a_rState.range(1));
}
BENCHMARK(BM_Accumulator)->ArgsProduct({{0, 1, 2}, {100, 1000, 5000}});

void BM_StableSortSplice(benchmark::State& a_rState)
{
    std::vector<CRenderKeyed>& objects = RenderKeyed(size_t(a_rState.range(0)));
    std::vector<IRendableObject*> order;
    order.reserve(objects.size());
    for (auto _ : a_rState)
    {
        order.clear();
        for (CRenderKeyed& o : objects)
        {
            o.ComputeSortingCoef(IRendableObject::eSortingByCoefficient);
            order.push_back(&o);
        }
        std::stable_sort(order.begin(), order.end(), [](IRendableObject const* a, IRendableObject const* b) {
            // Larger coefficients come first and equal ones keep their order: keys 2, 5, 2 give 5,
            // then the first 2, then the second.
            return a->m_fSortingCoef > b->m_fSortingCoef;
        });
        IRendableObject* pHead = nullptr;
        // Linking from the back leaves order[0] as the head and null behind the last object.
        for (size_t i = order.size(); i-- > 0;)
        {
            order[i]->m_pAccumulatorNext = pHead;
            pHead = order[i];
        }
        benchmark::DoNotOptimize(pHead);
        // Leaves the shared objects unlinked for their next user; it is timed, as Clear is in
        // BM_Accumulator.
        for (IRendableObject* p : order)
        {
            p->m_pAccumulatorNext = nullptr;
        }
    }
    a_rState.SetItemsProcessed(int64_t(a_rState.iterations()) * a_rState.range(0));
}
BENCHMARK(BM_StableSortSplice)->Arg(100)->Arg(1000)->Arg(5000);
}  // namespace
