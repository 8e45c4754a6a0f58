// The scene graph's step over 100,000 nodes (one object each), 1 % of them
// dirty a frame and 10,000 renderability changes a frame from 4 worker
// threads, beside a contiguous parent-index array doing the same matrix
// products and box transforms; and the frustum culler's box test over
// 1,000,000 boxes beside an inline six-plane loop.
#include <benchmark/benchmark.h>

#include <cstdint>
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

// Node i hangs under node (i - 1) / 8; node 0 under the root. Nodes are
// allocated in the order the step walks them, as a level loaded subtree by
// subtree would lay them out; the peer's array is in the order it walks too.
void _qBenchAllocate(unsigned int a_uNode, std::vector<qCBasic3dGraphNode*>& a_rvpNodes,
                     std::vector<qI3dObject*>& a_rvpObjects)
{
    qCBox3 const oBox(qCVec3(-0.5f), qCVec3(0.5f));
    a_rvpNodes[a_uNode] = new qCBasic3dGraphNode;
    a_rvpNodes[a_uNode]->SetTranslation(qCVec3(float(a_uNode % 7), float(a_uNode % 5), 0.0f));
    qCGraphic3dObject* const pObject = new qCGraphic3dObject;
    pObject->SetLocalBounds(oBox);
    a_rvpObjects[a_uNode] = pObject;
    // Newest first in a child list: the last child attached is walked first.
    for (unsigned int c = c_uBenchFanOut; c >= 1; --c)
    {
        unsigned int const uChild = a_uNode * c_uBenchFanOut + c;
        if (uChild < c_uBenchNodes)
            _qBenchAllocate(uChild, a_rvpNodes, a_rvpObjects);
    }
}

void BM_SceneGraphStep(benchmark::State& a_roState)
{
    qCSceneGraph oGraph;
    std::vector<qCBasic3dGraphNode*> vpNodes(c_uBenchNodes);
    std::vector<qI3dObject*> vpObjects(c_uBenchNodes);
    qCBox3 const oBox(qCVec3(-0.5f), qCVec3(0.5f));
    _qBenchAllocate(0, vpNodes, vpObjects);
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
        std::thread aThreads[c_uBenchThreads];
        for (unsigned int t = 0; t < c_uBenchThreads; ++t)
            aThreads[t] = std::thread([&, t] {
                unsigned int const uPer = c_uBenchChanges / c_uBenchThreads;
                for (unsigned int k = 0; k < uPer; ++k)
                {
                    qI3dObject& r = *vpObjects[(uBase + t * uPer + k) % c_uBenchNodes];
                    r.SetLocalBounds(r.HasLocalBounds() ? oInvalid : oBox);
                }
            });
        for (std::thread& r : aThreads)
            r.join();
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
        std::thread aThreads[c_uBenchThreads];
        for (unsigned int t = 0; t < c_uBenchThreads; ++t)
            aThreads[t] = std::thread([&, t] {
                unsigned int const uPer = c_uBenchChanges / c_uBenchThreads;
                for (unsigned int k = 0; k < uPer; ++k)
                {
                    unsigned int const u = (uBase + t * uPer + k) % c_uBenchNodes;
                    vbValid[u] = !vbValid[u];
                }
            });
        for (std::thread& r : aThreads)
            r.join();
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
