// Benchmarks only: the random local transforms of the graphics-module
// benchmarks' node trees, and the same transform for the scene-graph peer.
#pragma once

#include <osg/Matrixd>

#include <random>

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
