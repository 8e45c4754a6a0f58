// Benchmarks only: the random local transforms of the graphics-module
// benchmarks' node trees, the same transform for the scene-graph peer, and
// the frames they time: a twentieth of the nodes moved, then the module's update.
#pragma once

#include <benchmark/benchmark.h>
#include <osg/Matrixd>

#include <random>

#include "Benchmarks/KAllocationCount_bench.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "SceneLib/src/plcore/LwMatrix.h"

inline LwMatrix KRandomTreeLocal(std::mt19937& a_rRng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    LwMatrix m = {};
    LwV3d axis = {u(a_rRng), u(a_rRng), u(a_rRng) + 2.0f};
    LwMatrixRotate(&m, &axis, u(a_rRng) * 90.0f, lwCOMBINEREPLACE);
    m.pos = {u(a_rRng), u(a_rRng), u(a_rRng)};
    return m;
}

inline osg::Matrixd KRandomTreeToPeer(LwMatrix const& a_m)
{
    return osg::Matrixd(a_m.right.x, a_m.right.y, a_m.right.z, 0, a_m.up.x, a_m.up.y, a_m.up.z, 0, a_m.at.x, a_m.at.y,
                        a_m.at.z, 0, a_m.pos.x, a_m.pos.y, a_m.pos.z, 1);
}

// Runs the timed frames over a world holding m_Nodes, m_Poses and m_Graphic;
// answers the allocations a frame made.
template <class TWorld>
double KRandomTreeFrames(benchmark::State& a_rState, TWorld& a_rWorld)
{
    size_t const uMoved = a_rWorld.m_Nodes.size() / 20;
    std::mt19937 rng(9);
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        for (size_t i = 0; i < uMoved; ++i)
        {
            CNode& node = *a_rWorld.m_Nodes[rng() % a_rWorld.m_Nodes.size()];
            CMatrix34 const m(a_rWorld.m_Poses[rng() % a_rWorld.m_Poses.size()]);
            node.SetLocalMatrix(&m);
        }
        long lBefore = g_lCountedAllocations;
        a_rWorld.m_Graphic.Update(nullptr);
        lAllocations += g_lCountedAllocations - lBefore;
        ++lFrames;
    }
    return lFrames ? double(lAllocations) / double(lFrames) : 0.0;
}
