// The scene graph's step over 100,000 nodes (one object each), 1 % of them
// dirty a frame and 10,000 renderability changes a frame from 4 worker
// threads, beside a contiguous parent-index array doing the same matrix
// products and box transforms, and beside a floor: plain code holding the
// data the graph's types must carry and following the graph's rules, which
// tells how much of the gap to the array is the graph's own and how much is
// its data; and the frustum culler's box test over 1,000,000 boxes beside an
// inline six-plane loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/Kernel/qTime.h"
#include "Common/Math/qPlane.h"
#include "Common/Render/qRenderCuller.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
constexpr unsigned int c_uBenchNodes = 100000;
constexpr unsigned int c_uBenchDirty = c_uBenchNodes / 100;
constexpr unsigned int c_uBenchChanges = 10000;
constexpr unsigned int c_uBenchThreads = 4;
constexpr unsigned int c_uBenchFanOut = 8;

uint32_t _qBenchNext(uint32_t& a_ruSeed)
{
    a_ruSeed = a_ruSeed * 1664525u + 1013904223u;
    return a_ruSeed >> 8;
}

// The frame's worker phase, alike for every contender: 4 threads, each
// changing its share of the 10,000 consecutive indices from a_uBase.
template <class F>
void _qBenchWorkers(uint32_t a_uBase, F const& a_rfChange)
{
    std::thread aThreads[c_uBenchThreads];
    for (unsigned int t = 0; t < c_uBenchThreads; ++t)
        aThreads[t] = std::thread([&, t] {
            unsigned int const uPer = c_uBenchChanges / c_uBenchThreads;
            for (unsigned int k = 0; k < uPer; ++k)
                a_rfChange((a_uBase + t * uPer + k) % c_uBenchNodes);
        });
    for (std::thread& r : aThreads)
        r.join();
}

// Node i hangs under node (i - 1) / 8; node 0 under the root. Nodes are
// laid out in the order the step walks them, as a level loaded subtree by
// subtree would be: a node, then its children's subtrees newest first (the
// last child attached is walked first).
void _qBenchWalkOrder(unsigned int a_uNode, std::vector<unsigned int>& a_rvuOrder)
{
    a_rvuOrder.push_back(a_uNode);
    for (unsigned int c = c_uBenchFanOut; c >= 1; --c)
        if (a_uNode * c_uBenchFanOut + c < c_uBenchNodes)
            _qBenchWalkOrder(a_uNode * c_uBenchFanOut + c, a_rvuOrder);
}

void BM_SceneGraphStep(benchmark::State& a_roState)
{
    qCSceneGraph oGraph;
    std::vector<qCBasic3dGraphNode*> vpNodes(c_uBenchNodes);
    std::vector<qI3dObject*> vpObjects(c_uBenchNodes);
    qCBox3 const oBox(qCVec3(-0.5f), qCVec3(0.5f));
    std::vector<unsigned int> vuOrder;
    _qBenchWalkOrder(0, vuOrder);
    for (unsigned int u : vuOrder)
    {
        vpNodes[u] = new qCBasic3dGraphNode;
        vpNodes[u]->SetTranslation(qCVec3(float(u % 7), float(u % 5), 0.0f));
        qCGraphic3dObject* const pObject = new qCGraphic3dObject;
        pObject->SetLocalBounds(oBox);
        vpObjects[u] = pObject;
    }
    for (unsigned int i = 0; i < c_uBenchNodes; ++i)
    {
        vpNodes[i]->AttachObject(*vpObjects[i]);
        if (i == 0)
            oGraph.GrabRootNode().AttachChild(*vpNodes[i]);
        else
            vpNodes[(i - 1) / c_uBenchFanOut]->AttachChild(*vpNodes[i]);
    }
    oGraph.StepRun(qSTime());
    uint32_t uSeed = 7;
    qCBox3 const oInvalid(qCVec3(1.0f), qCVec3(-1.0f));
    for (auto _ : a_roState)
    {
        for (unsigned int i = 0; i < c_uBenchDirty; ++i)
            vpNodes[_qBenchNext(uSeed) % c_uBenchNodes]->SetWorldDirty();
        uint32_t const uBase = _qBenchNext(uSeed);
        _qBenchWorkers(uBase, [&](unsigned int u) {
            qI3dObject& r = *vpObjects[u];
            r.SetLocalBounds(r.HasLocalBounds() ? oInvalid : oBox);
        });
        oGraph.StepRun(qSTime());
    }
    benchmark::DoNotOptimize(vpNodes[c_uBenchNodes - 1]->GetWorldTransform());
    oGraph.GrabRootNode().DestroyAllChildren();
}
BENCHMARK(BM_SceneGraphStep)->Unit(benchmark::kMillisecond);

// The peer: parents before children in one array; a node is recomputed when
// it or its parent was, every box transformed, flags written by the threads.
void BM_ParentIndexArrayStep(benchmark::State& a_roState)
{
    std::vector<unsigned int> vuParent(c_uBenchNodes);
    std::vector<qCMatrix4> vmLocal(c_uBenchNodes), vmWorld(c_uBenchNodes);
    std::vector<qCBox3> voLocal(c_uBenchNodes, qCBox3(qCVec3(-0.5f), qCVec3(0.5f))), voWorld(c_uBenchNodes);
    std::vector<uint8_t> vbDirty(c_uBenchNodes, 1), vbChanged(c_uBenchNodes, 0), vbValid(c_uBenchNodes, 1);
    for (unsigned int i = 0; i < c_uBenchNodes; ++i)
    {
        vuParent[i] = i == 0 ? 0 : (i - 1) / c_uBenchFanOut;
        vmLocal[i].SetRow(3, qCVec3(float(i % 7), float(i % 5), 0.0f));
    }
    uint32_t uSeed = 7;
    for (auto _ : a_roState)
    {
        for (unsigned int i = 0; i < c_uBenchDirty; ++i)
            vbDirty[_qBenchNext(uSeed) % c_uBenchNodes] = 1;
        uint32_t const uBase = _qBenchNext(uSeed);
        _qBenchWorkers(uBase, [&](unsigned int u) { vbValid[u] = !vbValid[u]; });
        for (unsigned int i = 0; i < c_uBenchNodes; ++i)
        {
            bool const bChanged = vbDirty[i] || (i != 0 && vbChanged[vuParent[i]]);
            vbChanged[i] = bChanged;
            if (bChanged)
            {
                if (i == 0)
                    vmWorld[i] = vmLocal[i];
                else
                    vmWorld[i].Mul(vmWorld[vuParent[i]], vmLocal[i]);
                vbDirty[i] = 0;
            }
            voWorld[i].Transform(vmWorld[i], voLocal[i].m_v3Min, voLocal[i].m_v3Max);
        }
        benchmark::DoNotOptimize(voWorld.data());
    }
}
BENCHMARK(BM_ParentIndexArrayStep)->Unit(benchmark::kMillisecond);

// The floor: the least the graph's rules ask of any implementation, in plain
// code. Nodes and objects carry the data the graph's types must hold (links
// to parent, siblings, children and objects; world transform, flags and the
// basic node's rotation, scale and translation; an object's two list links,
// graph, node, boxes, flags and a graphic object's geometry and override
// sets), one virtual call per kind, laid out in walk order. The walk has the
// graph's rules: a node is recomputed when dirty or under a recomputed
// parent, children first, then every object's world box. Workers hand
// renderability changes to one mutex-guarded list once each; the main thread
// applies them by moving objects between intrusive lists.
struct SFloorObject;

struct SFloorNode
{
    virtual ~SFloorNode() = default;
    virtual void ComputeWorld()
    {
        qCMatrix4 mLocal;
        mLocal.SetOrientation(m_qRotation, m_vScale);
        mLocal.SetRow(3, m_vTranslation);
        if (m_pParent)
            m_mWorld.Mul(m_pParent->m_mWorld, mLocal);
        else
            m_mWorld = mLocal;
    }
    SFloorNode* m_pNext = nullptr;
    SFloorNode* m_pPrevious = nullptr;
    void* m_pOwner = nullptr;
    void* m_pGraph = nullptr;
    SFloorNode* m_pParent = nullptr;
    SFloorNode* m_pFirstChild = nullptr;
    SFloorNode* m_pLastChild = nullptr;
    unsigned int m_uChildren = 0;
    SFloorObject* m_pFirstObject = nullptr;
    SFloorObject* m_pLastObject = nullptr;
    unsigned int m_uObjects = 0;
    qCMatrix4 m_mWorld;
    uint8_t m_uFlags = 1;   // world-dirty
    qCQuaternion m_qRotation;
    qCVec3 m_vScale = qCVec3(1.0f);
    qCVec3 m_vTranslation = qCVec3(0.0f);
};

struct SFloorObject
{
    virtual ~SFloorObject() = default;
    virtual unsigned int GetKind() const { return 5803; }
    SFloorObject* m_pNext = nullptr;        // in the node's list
    SFloorObject* m_pPrevious = nullptr;
    void* m_pOwner = nullptr;
    SFloorObject* m_pListNext = nullptr;    // in the render lists
    SFloorObject* m_pListPrevious = nullptr;
    unsigned int m_uList = 0;
    void* m_pGraph = nullptr;
    SFloorNode* m_pNode = nullptr;
    qCBox3 m_oLocal, m_oWorld;
    bool m_bInvalid = false, m_bWorldChanged = false, m_bRenderable = true, m_bListed = true, m_bPending = false;
    void* m_pGeometry = nullptr;
    qCTVector<void*> m_vExtraSets;
    void* m_pOwnSet = nullptr;
};

struct SFloorGraph
{
    SFloorObject* m_apList[2] = {};   // 0 renderable, 1 not
    std::mutex m_oLock;
    std::vector<SFloorObject*> m_vpPending;

    void Link(SFloorObject& o, unsigned int l)
    {
        o.m_uList = l;
        o.m_pListPrevious = nullptr;
        o.m_pListNext = m_apList[l];
        if (m_apList[l])
            m_apList[l]->m_pListPrevious = &o;
        m_apList[l] = &o;
    }
    void Unlink(SFloorObject& o)
    {
        (o.m_pListPrevious ? o.m_pListPrevious->m_pListNext : m_apList[o.m_uList]) = o.m_pListNext;
        if (o.m_pListNext)
            o.m_pListNext->m_pListPrevious = o.m_pListPrevious;
    }
    void SetBounds(SFloorObject& o, qCBox3 const& b)   // from a worker
    {
        bool const bInvalid = !(b.m_v3Min.m_fX <= b.m_v3Max.m_fX && b.m_v3Min.m_fY <= b.m_v3Max.m_fY
                                && b.m_v3Min.m_fZ <= b.m_v3Max.m_fZ);
        o.m_oLocal = b;
        o.m_bWorldChanged = true;
        if (bInvalid == o.m_bInvalid)
            return;
        o.m_bInvalid = bInvalid;
        o.m_bRenderable = !bInvalid;
        std::lock_guard<std::mutex> oGuard(m_oLock);
        if (!o.m_bPending)
        {
            o.m_bPending = true;
            m_vpPending.push_back(&o);
        }
    }
    void Apply()
    {
        std::lock_guard<std::mutex> oGuard(m_oLock);
        for (SFloorObject* p : m_vpPending)
        {
            p->m_bPending = false;
            if (p->m_bRenderable == p->m_bListed)
                continue;
            p->m_bListed = p->m_bRenderable;
            Unlink(*p);
            Link(*p, p->m_bRenderable ? 0 : 1);
        }
        m_vpPending.clear();
    }
    static void Walk(SFloorNode& n, bool bParentChanged)
    {
        bool const bChanged = bParentChanged || (n.m_uFlags & 1);
        if (bChanged)
        {
            n.ComputeWorld();
            n.m_uFlags &= uint8_t(~1);
        }
        for (SFloorNode* p = n.m_pFirstChild; p; p = p->m_pNext)
            Walk(*p, bChanged);
        for (SFloorObject* p = n.m_pFirstObject; p; p = p->m_pNext)
        {
            p->m_bWorldChanged = false;
            if (p->m_bInvalid)
                p->m_oWorld = qCBox3(qCVec3(3.4028235e38f), qCVec3(-3.4028235e38f));
            else
                p->m_oWorld.Transform(n.m_mWorld, p->m_oLocal.m_v3Min, p->m_oLocal.m_v3Max);
        }
    }
};

void BM_FloorGraphStep(benchmark::State& a_roState)
{
    std::vector<unsigned int> vuOrder;
    _qBenchWalkOrder(0, vuOrder);
    std::vector<SFloorNode> voNodes(c_uBenchNodes);
    std::vector<SFloorObject> voObjects(c_uBenchNodes);
    std::vector<SFloorNode*> vpNodes(c_uBenchNodes);
    std::vector<SFloorObject*> vpObjects(c_uBenchNodes);
    for (unsigned int k = 0; k < c_uBenchNodes; ++k)
    {
        vpNodes[vuOrder[k]] = &voNodes[k];
        vpObjects[vuOrder[k]] = &voObjects[k];
    }
    SFloorGraph oGraph;
    qCBox3 const oBox(qCVec3(-0.5f), qCVec3(0.5f));
    for (unsigned int i = 0; i < c_uBenchNodes; ++i)
    {
        SFloorNode& n = *vpNodes[i];
        n.m_vTranslation = qCVec3(float(i % 7), float(i % 5), 0.0f);
        SFloorObject& o = *vpObjects[i];
        o.m_oLocal = oBox;
        o.m_pNode = &n;
        n.m_pFirstObject = n.m_pLastObject = &o;
        n.m_uObjects = 1;
        oGraph.Link(o, 0);
        if (i == 0)
            continue;
        SFloorNode& rParent = *vpNodes[(i - 1) / c_uBenchFanOut];
        n.m_pParent = &rParent;
        n.m_pNext = rParent.m_pFirstChild;
        if (rParent.m_pFirstChild)
            rParent.m_pFirstChild->m_pPrevious = &n;
        else
            rParent.m_pLastChild = &n;
        rParent.m_pFirstChild = &n;
        ++rParent.m_uChildren;
    }
    SFloorGraph::Walk(*vpNodes[0], false);
    uint32_t uSeed = 7;
    qCBox3 const oInvalid(qCVec3(1.0f), qCVec3(-1.0f));
    for (auto _ : a_roState)
    {
        for (unsigned int i = 0; i < c_uBenchDirty; ++i)
            vpNodes[_qBenchNext(uSeed) % c_uBenchNodes]->m_uFlags |= 1;
        uint32_t const uBase = _qBenchNext(uSeed);
        _qBenchWorkers(uBase, [&](unsigned int u) {
            SFloorObject& r = *vpObjects[u];
            oGraph.SetBounds(r, r.m_bInvalid ? oBox : oInvalid);
        });
        oGraph.Apply();
        SFloorGraph::Walk(*vpNodes[0], false);
    }
    benchmark::DoNotOptimize(vpNodes[c_uBenchNodes - 1]->m_mWorld);
}
BENCHMARK(BM_FloorGraphStep)->Unit(benchmark::kMillisecond);

constexpr unsigned int c_uBenchBoxes = 1000000;

std::vector<qCBox3> const& _qBenchBoxes()
{
    static std::vector<qCBox3> const s_v = [] {
        std::vector<qCBox3> v;
        uint32_t uSeed = 99;
        for (unsigned int i = 0; i < c_uBenchBoxes; ++i)
        {
            qCVec3 const c(float(_qBenchNext(uSeed) % 4000) / 100.0f - 20.0f,
                           float(_qBenchNext(uSeed) % 4000) / 100.0f - 20.0f,
                           float(_qBenchNext(uSeed) % 4000) / 100.0f - 20.0f);
            v.emplace_back(c - qCVec3(0.5f), c + qCVec3(0.5f));
        }
        return v;
    }();
    return s_v;
}

qCFrustum _qBenchFrustum()
{
    qCFrustum o;
    qCVec3 const av[6] = {qCVec3(-1, 0, 0), qCVec3(1, 0, 0), qCVec3(0, 1, 0),
                          qCVec3(0, -1, 0), qCVec3(0, 0, -1), qCVec3(0, 0, 1)};
    for (unsigned int i = 0; i < 6; ++i)
        o.m_aPlanes[i] = qCPlane(av[i], 10.0f);
    return o;
}

void BM_FrustumCullerBoxes(benchmark::State& a_roState)
{
    std::vector<qCBox3> const& v = _qBenchBoxes();
    qCFrustumRenderCuller oCuller;
    oCuller.Setup(qCMatrix4(), _qBenchFrustum(), qCVec3(0.0f), 0.1f, 100.0f);
    qIRenderCuller const& roCuller = oCuller;   // through the interface, as the view layer calls it
    for (auto _ : a_roState)
    {
        unsigned int uCulled = 0;
        for (qCBox3 const& b : v)
            uCulled += roCuller.IsBoxCulled(b);
        benchmark::DoNotOptimize(uCulled);
    }
}
BENCHMARK(BM_FrustumCullerBoxes)->Unit(benchmark::kMillisecond);

// The peer: the nearest corner along each normal against the plane, inline.
void BM_InlineSixPlaneBoxes(benchmark::State& a_roState)
{
    std::vector<qCBox3> const& v = _qBenchBoxes();
    qCFrustum const oFrustum = _qBenchFrustum();
    for (auto _ : a_roState)
    {
        unsigned int uCulled = 0;
        for (qCBox3 const& b : v)
        {
            bool bOut = false;
            for (unsigned int i = 0; i < 6 && !bOut; ++i)
            {
                qCVec3 const& n = oFrustum.m_aPlanes[i].m_v3Normal;
                float const x = n.m_fX >= 0.0f ? b.m_v3Min.m_fX : b.m_v3Max.m_fX;
                float const y = n.m_fY >= 0.0f ? b.m_v3Min.m_fY : b.m_v3Max.m_fY;
                float const z = n.m_fZ >= 0.0f ? b.m_v3Min.m_fZ : b.m_v3Max.m_fZ;
                bOut = n.m_fX * x + n.m_fY * y + n.m_fZ * z > oFrustum.m_aPlanes[i].m_fDistance;
            }
            uCulled += bOut;
        }
        benchmark::DoNotOptimize(uCulled);
    }
}
BENCHMARK(BM_InlineSixPlaneBoxes)->Unit(benchmark::kMillisecond);
} // namespace
